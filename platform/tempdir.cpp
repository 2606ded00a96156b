// The private temporary folder and the mapping of "\temp\..." onto it.
#include "platform/tempdir.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/log.h"

namespace plat {

namespace {

// Maps device paths under a temp root onto one private host folder. Paths with that prefix, in
// either character width, go through the same templates: a prefix test, a check of the name unit
// by unit, then the folder, which is made the first time it is needed. The folder's path and owner
// are shared under one mutex, and an exit handler deletes the folder again.
std::mutex g_mutex;
std::string g_folder;  // guarded by g_mutex; empty until made
bool g_cleanupRegistered = false;
pid_t g_owner = 0;     // the process that made the folder

void removeFolderAtExit() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // A forked child inherits the handler; only the maker removes the folder.
  if (g_folder.empty() || getpid() != g_owner) return;
  // With ec, remove_all reports filesystem failures instead of throwing; an exception leaving an
  // exit handler would call std::terminate.
  std::error_code ec;
  std::filesystem::remove_all(g_folder, ec);
  g_folder.clear();
}

template <typename Char>
bool isSeparator(Char c) {
  return c == Char('\\') || c == Char('/');
}

// Appends code unit c (at most 0xFFFF) to out as UTF-8.
void appendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

template <typename Char>
uint32_t unit(Char c) {
  // char may be signed: byte 0xE9 would widen to 0xFFFFFFE9 and fail the 0xFF limit in mapTemp, so
  // it goes through uint8_t first.
  if constexpr (sizeof(Char) == 1) {
    return uint8_t(c);
  } else {
    return uint32_t(c);
  }
}

template <typename Char>
bool startsWithTemp(const Char* path) {
  // "\temp\" (or "/temp/"), the folder name in any case.
  static const char kTemp[] = "temp";
  // Reading stops at the first mismatch, and a terminator matches nothing, so a short path is not
  // read past its end.
  if (!isSeparator(path[0])) return false;
  for (int i = 0; i < 4; ++i) {
    uint32_t c = unit(path[1 + i]);
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    if (c != uint32_t(kTemp[i])) return false;
  }
  return isSeparator(path[5]);
}

template <typename Char>
bool mapTemp(const Char* path, std::string* hostPath) {
  if (!path || !hostPath || !startsWithTemp(path)) return false;
  const Char* name = path + 6;
  std::string mapped;
  size_t length = 0;
  for (const Char* p = name; *p; ++p, ++length) {
    uint32_t c = unit(*p);
    // Refusing separators here and the two dot names below keeps the result a direct child of the
    // folder. Unit 0xE9 passes and is stored as C3 A9.
    if (isSeparator(*p) || c < 0x20 || c == 0x7F || c > 0xFF) return false;
    appendUtf8(mapped, c);
  }
  if (length == 0 || mapped == "." || mapped == "..") return false;
  std::string folder = tempFolder();
  if (folder.empty()) return false;
  *hostPath = folder + "/" + mapped;
  return true;
}

}  // namespace

std::string tempFolder() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_folder.empty()) return g_folder;
  const char* base = getenv("TMPDIR");
  if (!base || !*base) base = "/tmp";
  std::string pattern = std::string(base) + "/skarnwold-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    logPrintf("tempFolder: cannot make a folder from %s: %s", pattern.c_str(), strerror(errno));
    return std::string();
  }
  // mkdtemp has replaced the X's in place, so pattern now holds the real path.
  g_folder = pattern;
  g_owner = getpid();
  if (!g_cleanupRegistered) {
    g_cleanupRegistered = true;
    atexit(removeFolderAtExit);
  }
  return g_folder;
}

bool mapTempPath(const char* devicePath, std::string* hostPath) {
  return mapTemp(devicePath, hostPath);
}

bool mapTempPath(const char16_t* devicePath, std::string* hostPath) {
  return mapTemp(devicePath, hostPath);
}

bool resolveMediaPath(const char* path, std::string* hostPath) {
  if (!path || !hostPath) return false;
  // A refused name fails here and does not fall through to being opened as given.
  if (startsWithTemp(path)) return mapTemp(path, hostPath);
  *hostPath = path;
  return true;
}

bool resolveMediaPath(const char16_t* path, std::string* hostPath) {
  if (!path || !hostPath) return false;
  if (startsWithTemp(path)) return mapTemp(path, hostPath);
  std::string out;
  for (const char16_t* p = path; *p; ++p) {
    uint32_t c = *p;
    // p[1] is at worst the terminator, so looking ahead stays inside the string. D83D DE00 gives
    // 0x10000 + 0xF400 + 0x200 = 0x1F600, written as F0 9F 98 80.
    if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      uint32_t cp = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(p[1]) - 0xDC00);
      ++p;
      out += char(0xF0 | (cp >> 18));
      out += char(0x80 | ((cp >> 12) & 0x3F));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    } else {
      appendUtf8(out, c);
    }
  }
  *hostPath = out;
  return true;
}

}  // namespace plat
