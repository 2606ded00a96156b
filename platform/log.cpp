// The log: one formatted text and a newline per call, written in one piece
// to standard output (or to log.txt in the program folder in the LOG_TO_FILE build).
#include "platform/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace plat {
namespace {

struct LogState {
  // Recursive: a sink may log. Held while the sink runs, so that once
  // setLogSink returns the old sink is no longer being called.
  std::recursive_mutex mutex;
  LogSink sink = nullptr;
  void* ctx = nullptr;
  std::string folder = ".";
  bool opened = false;
};

LogState& state() {
  static LogState s;
  return s;
}

#ifdef LOG_TO_FILE
// Caller holds the mutex.
void openLogFile(LogState& s) {
  if (s.opened) return;
  s.opened = true;
  std::string path = s.folder.empty() ? std::string("log.txt") : s.folder + "/log.txt";
  // freopen closes stdout even when it fails; check the file can be made
  // first so that a bad folder keeps the log on standard output.
  FILE* probe = std::fopen(path.c_str(), "w");
  if (!probe) {
    std::fprintf(stderr, "logPrintf: cannot open %s; logging to standard output\n",
                 path.c_str());
    return;
  }
  std::fclose(probe);
  std::fflush(stdout);
  if (!std::freopen(path.c_str(), "w", stdout)) {
    std::fprintf(stderr, "logPrintf: cannot reopen standard output on %s\n", path.c_str());
  }
}
#endif

}  // namespace

void setLogFolder(const char* folder) {
  LogState& s = state();
  std::lock_guard<std::recursive_mutex> g(s.mutex);
  s.folder = (folder && *folder) ? folder : ".";
}

void setLogSink(LogSink sink, void* ctx) {
  LogState& s = state();
  std::lock_guard<std::recursive_mutex> g(s.mutex);
  s.sink = sink;
  s.ctx = sink ? ctx : nullptr;
}

}  // namespace plat

void logPrintf(const char* fmt, ...) {
  using namespace plat;
  // One spare byte for the newline after a line that fills the buffer.
  char line[kLogBufferSize + 1];
  int n = -1;
  if (fmt) {
    va_list ap;
    va_start(ap, fmt);
    n = std::vsnprintf(line, kLogBufferSize, fmt, ap);
    va_end(ap);
  }
  size_t len;
  if (n < 0) {
    std::snprintf(line, kLogBufferSize, "logPrintf: cannot format \"%.64s\"", fmt ? fmt : "(null)");
    len = std::strlen(line);
  } else {
    // vsnprintf cuts at kLogBufferSize - 1 characters and terminates.
    len = size_t(n) < size_t(kLogBufferSize) ? size_t(n) : size_t(kLogBufferSize) - 1;
  }
  // The text as formatted, then one newline (printf with "%s\n"): a text
  // that ends in a newline of its own is followed by an empty line.
  LogState& s = state();
  std::lock_guard<std::recursive_mutex> g(s.mutex);
#ifdef LOG_TO_FILE
  openLogFile(s);
#endif
  if (s.sink) s.sink(line, s.ctx);
  line[len] = '\n';
  flockfile(stdout);
  std::fwrite(line, 1, len + 1, stdout);
  std::fflush(stdout);
  funlockfile(stdout);
}
