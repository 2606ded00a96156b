// Whole-file replacement through a temporary file and a rename (see
// rms_files.h).
#include "platform/rms_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/log.h"
#include "platform/paths.h"

namespace plat {

namespace {

std::atomic<ReplaceFaultHook> g_hook{nullptr};
std::atomic<void*> g_hookContext{nullptr};

ReplaceFault faultAt(ReplaceStep step) {
  ReplaceFaultHook hook = g_hook.load(std::memory_order_acquire);
  return hook ? hook(step, g_hookContext.load(std::memory_order_acquire)) : ReplaceFault::None;
}

// Writes all n bytes, going on after short writes and interrupted calls.
bool writeAll(int fd, const unsigned char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (w == 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

// Syncs the folder that holds path, so that the rename itself survives a
// power loss. Best effort: the new content is already in place.
void syncFolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? std::string(".") : (slash == 0 ? "/" : path.substr(0, slash));
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void setReplaceFaultHook(ReplaceFaultHook hook, void* context) {
  g_hookContext.store(context, std::memory_order_release);
  g_hook.store(hook, std::memory_order_release);
}

bool replaceDeviceFile(std::u16string_view devicePath, const void* data, size_t size) {
  if (size > 0 && !data) return false;
  std::string host;
  if (!mapDevicePath(devicePath, PathAccess::Write, &host)) return false;
  // A folder is never replaced (the device could not open it as a file).
  struct stat st;
  if (::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;

  ReplaceFault fault = faultAt(ReplaceStep::Create);
  if (fault != ReplaceFault::None) return false;
  std::string temp = host + ".tmp-XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    logPrintf("replaceDeviceFile: cannot make a temporary file beside %s (errno %d)", host.c_str(), errno);
    return false;
  }
  auto failed = [&](const char* what) {
    int err = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    logPrintf("replaceDeviceFile: %s failed for %s (errno %d); the old file is kept", what, host.c_str(), err);
    return false;
  };
  // A killed process leaves its temporary file behind; its descriptor is
  // closed by the system.
  auto abandoned = [&]() {
    if (fd >= 0) ::close(fd);
    return false;
  };

  const auto* bytes = static_cast<const unsigned char*>(data);
  fault = faultAt(ReplaceStep::Write);
  if (fault != ReplaceFault::None) {
    writeAll(fd, bytes, size / 2);
    if (fault == ReplaceFault::Abandon) return abandoned();
    errno = EIO;
    return failed("writing");
  }
  if (!writeAll(fd, bytes, size)) return failed("writing");

  fault = faultAt(ReplaceStep::Sync);
  if (fault == ReplaceFault::Abandon) return abandoned();
  if (fault == ReplaceFault::Fail) errno = EIO;
  if (fault == ReplaceFault::Fail || ::fsync(fd) != 0) return failed("syncing");

  fault = faultAt(ReplaceStep::Close);
  if (fault == ReplaceFault::Abandon) return abandoned();
  int closed = ::close(fd);
  fd = -1;
  if (fault == ReplaceFault::Fail) {
    errno = EIO;
    closed = -1;
  }
  if (closed != 0) return failed("closing");

  fault = faultAt(ReplaceStep::Rename);
  if (fault == ReplaceFault::Abandon) return abandoned();
  if (fault == ReplaceFault::Fail) errno = EIO;
  if (fault == ReplaceFault::Fail || ::rename(temp.c_str(), host.c_str()) != 0) return failed("renaming");
  syncFolderOf(host);
  return true;
}

}  // namespace plat
