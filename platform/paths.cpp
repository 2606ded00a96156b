// The mapping of device paths onto host files (see paths.h).
#include "platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>

#include "platform/tempdir.h"

namespace plat {

namespace {

std::mutex g_mutex;
std::string g_installFolder;   // guarded by g_mutex; empty: the default
std::string g_userDataFolder;  // guarded by g_mutex; empty: none

// The folder of the running program, "" when it cannot be read.
std::string programFolder() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  std::string path(buf, size_t(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string defaultInstallFolder() {
#ifdef PLAT_DEMO_DATA_FOLDER
  return PLAT_DEMO_DATA_FOLDER;
#else
  std::string folder = programFolder();
  return folder.empty() ? std::string("data") : folder + "/data";
#endif
}

// A folder setting without trailing slashes ("/" stays "/").
std::string trimFolder(const std::string& folder) {
  std::string f = folder;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  return f;
}

bool isSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

char16_t lowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; }

// Whether path starts with the folder (letters in any case, either
// separator) followed by a separator; *rest receives what follows it.
bool stripFolder(std::u16string_view path, std::u16string_view folder, std::u16string_view* rest) {
  if (path.size() <= folder.size()) return false;
  for (size_t i = 0; i < folder.size(); ++i) {
    char16_t p = path[i], f = folder[i];
    if (isSeparator(f) ? !isSeparator(p) : lowerAscii(p) != lowerAscii(f)) return false;
  }
  if (!isSeparator(path[folder.size()])) return false;
  *rest = path.substr(folder.size() + 1);
  return true;
}

void appendUtf8(std::string& out, char16_t c) {
  if (c < 0x80) {
    out += char(c);
  } else {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  }
}

// The parts of a relative device path as a host path relative to a folder
// ("a\b" -> "a/b"); false when a part is refused.
bool relativeHostPath(std::u16string_view rest, std::string* out) {
  std::string mapped;
  size_t partStart = 0;
  for (size_t i = 0; i <= rest.size(); ++i) {
    if (i == rest.size() || isSeparator(rest[i])) {
      std::u16string_view part = rest.substr(partStart, i - partStart);
      if (part.empty() || part == u"." || part == u"..") return false;
      if (i < rest.size()) mapped += '/';
      partStart = i + 1;
      continue;
    }
    char16_t c = rest[i];
    if (c < 0x20 || c == 0x7F || c > 0xFF) return false;
    appendUtf8(mapped, c);
  }
  *out = mapped;
  return true;
}

bool fileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

}  // namespace

void setInstallFolder(const std::string& hostFolder) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_installFolder = trimFolder(hostFolder);
}

std::string installFolder() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_installFolder.empty()) g_installFolder = trimFolder(defaultInstallFolder());
  return g_installFolder;
}

void setUserDataFolder(const std::string& hostFolder) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_userDataFolder = trimFolder(hostFolder);
}

std::string userDataFolder() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_userDataFolder;
}

bool mapDevicePath(std::u16string_view devicePath, PathAccess access, std::string* hostPath) {
  if (!hostPath) return false;
  std::u16string_view rest;
  if (stripFolder(devicePath, u"\\temp", &rest)) {
    // The temporary folder holds names only; its own mapping checks them.
    for (char16_t c : rest)
      if (c == 0) return false;
    return mapTempPath(std::u16string(devicePath).c_str(), hostPath);
  }
  if (!stripFolder(devicePath, kDeviceInstallFolder, &rest)) return false;
  std::string relative;
  if (!relativeHostPath(rest, &relative)) return false;
  std::string userData = userDataFolder();
  std::string installed = installFolder() + "/" + relative;
  if (userData.empty()) {
    *hostPath = installed;
    return true;
  }
  std::string personal = userData + "/" + relative;
  *hostPath = access == PathAccess::Write || fileExists(personal) ? personal : installed;
  return true;
}

bool mapDevicePath(const char16_t* devicePath, PathAccess access, std::string* hostPath) {
  if (!devicePath) return false;
  return mapDevicePath(std::u16string_view(devicePath), access, hostPath);
}

bool mapDevicePathUtf8(std::string_view devicePath, PathAccess access, std::string* hostPath) {
  // Decoded to units; anything above 0xFF is refused by the mapping anyway,
  // so only one- and two-byte forms need to be exact here.
  std::u16string units;
  for (size_t i = 0; i < devicePath.size();) {
    uint8_t b = uint8_t(devicePath[i]);
    if (b < 0x80) {
      units += char16_t(b);
      i += 1;
    } else if (b >= 0xC2 && b <= 0xDF && i + 1 < devicePath.size() && (uint8_t(devicePath[i + 1]) & 0xC0) == 0x80) {
      units += char16_t(((b & 0x1F) << 6) | (uint8_t(devicePath[i + 1]) & 0x3F));
      i += 2;
    } else {
      return false;
    }
  }
  return mapDevicePath(std::u16string_view(units), access, hostPath);
}

FILE* openDeviceFile(std::u16string_view devicePath, const char* mode) {
  if (!mode || !*mode) return nullptr;
  std::string m(mode);
  PathAccess access = m[0] == 'r' && m.find('+') == std::string::npos ? PathAccess::Read : PathAccess::Write;
  std::string host;
  if (!mapDevicePath(devicePath, access, &host)) return nullptr;
  FILE* f = fopen(host.c_str(), mode);
  if (!f) return nullptr;
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
    fclose(f);
    errno = EISDIR;
    return nullptr;
  }
  return f;
}

}  // namespace plat
