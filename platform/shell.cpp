// Shell and system services (see shell.h).
#include "platform/shell.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "platform/paths.h"
#include "platform/video.h"
#include "platform/video_internal.h"

// Emulates a handheld device's shell on Linux: settings are kept in process-wide state, and the
// rest is mapped to files, descriptors, signals, sockets and a spawned browser. Simple settings
// are atomics, while the platform type, the redirected output, the spawn hook and the power queues
// each have their own mutex. Power events run from a SIGCONT handler that only counts, through
// deliverDesktopPowerEvents and simulatePowerTransition, into the queues that ReadMsgQueue
// empties. The single-instance code derives a key, locks a file in the user's runtime folder, and
// binds its socket only once that lock is held.
extern char** environ;

namespace plat {
namespace {

std::atomic<bool> g_sipButton{true};
std::atomic<bool> g_startIcon{true};
std::atomic<DWORD> g_orientation{DMDO_0};
std::atomic<bool> g_orientationLocked{false};

// The valid values are single steps 0, 1, 2 and 4, so a range check would not do: 3 lies between
// them and is refused.
bool validOrientation(DWORD o) {
  return o == DMDO_0 || o == DMDO_90 || o == DMDO_180 || o == DMDO_270;
}

// Stores o and tells the windows when it changed.
void changeOrientation(DWORD o) {
  // The exchange stores and compares in one step, so setting the current orientation again posts
  // nothing, and of two threads setting the same new value only one posts.
  if (g_orientation.exchange(o) != o) PostMessageW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, 0);
}

}  // namespace

// --- Full-screen mode ---

BOOL SHFullScreen(HWND hwnd, DWORD flags) {
  if (!detail::isWindow(hwnd)) return FALSE;
  // The task bar is looked up by class on each call and its visibility lives in that window.
  // shellState reads it back from there, so no separate flag can drift from it.
  HWND taskBar = FindWindowW(u"HHTaskBar", nullptr);
  // For each pair the show bit is handled before the hide bit, so hide wins when both are set. A
  // pair with neither bit keeps its state.
  if (flags & SHFS_SHOWTASKBAR) ShowWindow(taskBar, SW_SHOW);
  if (flags & SHFS_HIDETASKBAR) ShowWindow(taskBar, SW_HIDE);
  if (flags & SHFS_SHOWSIPBUTTON) g_sipButton = true;
  if (flags & SHFS_HIDESIPBUTTON) g_sipButton = false;
  if (flags & SHFS_SHOWSTARTICON) g_startIcon = true;
  if (flags & SHFS_HIDESTARTICON) g_startIcon = false;
  return TRUE;
}

ShellState shellState() {
  // The values are read one after another without a common lock, so a concurrent SHFullScreen can
  // show up half applied.
  return ShellState{IsWindowVisible(FindWindowW(u"HHTaskBar", nullptr)) != FALSE, g_sipButton,
                    g_startIcon, allKeysMode()};
}

// --- Metrics ---

namespace {

constexpr char16_t kDefaultPlatformType[] = u"Linux";
std::mutex g_platformTypeMutex;
std::u16string g_platformType = kDefaultPlatformType;

// Returns a copy made under the lock, so the caller can go on using the text while setPlatformType
// replaces it.
std::u16string platformType() {
  std::lock_guard<std::mutex> g(g_platformTypeMutex);
  return g_platformType;
}

}  // namespace

void setPlatformType(LPCWSTR type) {
  std::lock_guard<std::mutex> g(g_platformTypeMutex);
  g_platformType = wideLength(type) ? std::u16string(type) : std::u16string(kDefaultPlatformType);
  // With the terminator a kept type needs at most 80 units, so a buffer of 160 bytes is enough for
  // SPI_GETPLATFORMTYPE.
  if (g_platformType.size() > 79) g_platformType.resize(79);
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
      return screenWidth();
    case SM_CYSCREEN:
      return screenHeight();
    default:
      return 0;
  }
}

BOOL SystemParametersInfoW(UINT action, UINT param, void* pv, UINT) {
  if (!pv) return FALSE;
  switch (action) {
    case SPI_GETPLATFORMTYPE: {
      std::u16string type = platformType();
      // param counts bytes, not units: the default "Linux" needs (5 + 1) * 2 = 12, so 11 fails and
      // leaves pv untouched.
      const size_t bytes = (type.size() + 1) * sizeof(char16_t);
      if (param < bytes) return FALSE;
      std::memcpy(pv, type.c_str(), bytes);
      return TRUE;
    }
    case SPI_GETWORKAREA:
      *static_cast<RECT*>(pv) = RECT{0, 0, screenWidth(), screenHeight()};
      return TRUE;
    default:
      return FALSE;
  }
}

// --- The program's module ---

DWORD GetModuleFileNameW(HINSTANCE, LPWSTR path, DWORD size) {
  if (!path || size == 0) return 0;
  // Used when the link of the running program cannot be read or yields an empty last part.
  std::string name = "skarnwold-pik";
  char buf[4096];
  // readlink writes no terminator, so the string below is built from the returned length n.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) {
    std::string exe(buf, size_t(n));
    size_t slash = exe.rfind('/');
    std::string base = slash == std::string::npos ? exe : exe.substr(slash + 1);
    if (!base.empty()) name = base;
  }
  std::u16string full = kDeviceInstallFolder;
  full += u'\\';
  full += fromUtf8(name.c_str());
  // The result comes from copyWide, which gets size as its limit, so a short buffer shortens the
  // path instead of failing the call.
  return DWORD(copyWide(path, size, full.c_str()));
}

// --- Standard output on a log file ---

namespace {
std::mutex g_stdoutMutex;
// -1 means not redirected; any other value is a descriptor owned here until restoreStandardOutput
// closes it.
int g_savedStdout = -1;  // the original standard output while redirected
}  // namespace

bool redirectStandardOutput(const char* hostPath) {
  if (!hostPath || !*hostPath) return false;
  std::lock_guard<std::mutex> g(g_stdoutMutex);
  // The file is opened before standard output is touched, so a path that cannot be opened changes
  // nothing.
  int fd = open(hostPath, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::fprintf(stderr, "redirectStandardOutput: cannot open %s: %s\n", hostPath,
                 std::strerror(errno));
    return false;
  }
  // Text still buffered by stdio belongs to the old destination and must leave before descriptor 1
  // is switched, or it would land in the new file.
  std::fflush(stdout);
  // Saved on the first redirection only: a second one would otherwise save the first log file as
  // the original. The copy is close-on-exec, so a started browser does not inherit it.
  if (g_savedStdout < 0) g_savedStdout = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  bool ok = dup2(fd, STDOUT_FILENO) >= 0;
  // Descriptor 1 now refers to the open file by itself, so the extra descriptor can go.
  close(fd);
  if (!ok) std::fprintf(stderr, "redirectStandardOutput: %s\n", std::strerror(errno));
  return ok;
}

void restoreStandardOutput() {
  std::lock_guard<std::mutex> g(g_stdoutMutex);
  if (g_savedStdout < 0) return;
  // Buffered text is pushed into the log and synced to disk while descriptor 1 still points there;
  // after dup2 it would go to the original output.
  std::fflush(stdout);
  fsync(STDOUT_FILENO);
  dup2(g_savedStdout, STDOUT_FILENO);
  close(g_savedStdout);
  g_savedStdout = -1;
}

bool standardOutputRedirected() {
  std::lock_guard<std::mutex> g(g_stdoutMutex);
  return g_savedStdout >= 0;
}

// --- Display orientation ---

LONG ChangeDisplaySettingsEx(LPCWSTR device, DEVMODEW* mode, HWND, DWORD flags, void* param) {
  if ((device && *device) || param || !mode || mode->dmSize != sizeof(DEVMODEW) ||
      !(mode->dmFields & DM_DISPLAYORIENTATION))
    return DISP_CHANGE_BADPARAM;
  // The query returns before the checks on the value and the lock, so it works while the
  // orientation is locked and whatever dmDisplayOrientation held on entry.
  if (flags & CDS_TEST) {
    mode->dmDisplayOrientation = g_orientation;
    return DISP_CHANGE_SUCCESSFUL;
  }
  if (!validOrientation(mode->dmDisplayOrientation)) return DISP_CHANGE_BADMODE;
  if (g_orientationLocked) return DISP_CHANGE_FAILED;
  changeOrientation(mode->dmDisplayOrientation);
  return DISP_CHANGE_SUCCESSFUL;
}

bool simulateOrientationChange(DWORD orientation) {
  if (!validOrientation(orientation)) return false;
  changeOrientation(orientation);
  return true;
}

void setOrientationLocked(bool locked) { g_orientationLocked = locked; }

// --- Power notifications ---

namespace {

// Each message is one complete byte block, oldest at the front. The owning PowerState's mutex
// guards the contents.
struct MsgQueue {
  DWORD maxMessages;
  DWORD maxBytes;
  std::deque<std::vector<uint8_t>> messages;
};

// Refers to its queue by number rather than by pointer, so a request may outlive the queue;
// simulatePowerTransition skips such a request.
struct PowerRequest {
  uintptr_t queue;
  DWORD flags;
};

// Handles are numbers that are never reused.
struct PowerState {
  std::mutex mutex;
  std::condition_variable arrived;
  // Queues and requests draw from this one counter, so a request's handle never matches a queue.
  // Starting above zero keeps a valid handle distinct from the null that reports failure.
  uintptr_t next = 0x1000;
  std::map<uintptr_t, std::unique_ptr<MsgQueue>> queues;
  std::map<uintptr_t, PowerRequest> requests;
};

PowerState& power() {
  // Built on first use, and C++ makes that first use thread-safe, so no caller depends on the
  // order of static initialisation.
  static PowerState s;
  return s;
}

uintptr_t handleValue(HANDLE h) { return reinterpret_cast<uintptr_t>(h); }

}  // namespace

HANDLE CreateMsgQueue(LPCWSTR name, const MSGQUEUEOPTIONS* options) {
  if ((name && *name) || !options || options->dwSize != sizeof(MSGQUEUEOPTIONS) ||
      options->cbMaxMessage == 0)
    return nullptr;
  PowerState& s = power();
  std::lock_guard<std::mutex> g(s.mutex);
  uintptr_t id = s.next++;
  s.queues[id] = std::make_unique<MsgQueue>(MsgQueue{options->dwMaxMessages,
                                                     options->cbMaxMessage, {}});
  return reinterpret_cast<HANDLE>(id);
}

BOOL CloseMsgQueue(HANDLE queue) {
  PowerState& s = power();
  std::lock_guard<std::mutex> g(s.mutex);
  // Erasing destroys the unread messages. Requests that name this queue stay until
  // StopPowerNotifications.
  if (!s.queues.erase(handleValue(queue))) return FALSE;
  s.arrived.notify_all();  // readers waiting on it give up
  return TRUE;
}

BOOL ReadMsgQueue(HANDLE queue, void* buffer, DWORD size, DWORD* bytesRead, DWORD timeoutMs,
                  DWORD* flags) {
  // Must come before the lock is taken: delivery goes through simulatePowerTransition, which locks
  // the same non-recursive mutex.
  deliverDesktopPowerEvents();
  if (bytesRead) *bytesRead = 0;
  if (flags) *flags = 0;
  if (!buffer) return FALSE;
  PowerState& s = power();
  std::unique_lock<std::mutex> g(s.mutex);
  const uintptr_t id = handleValue(queue);
  // A vanished queue counts as ready too; otherwise a reader waiting forever would sleep on after
  // CloseMsgQueue. The condition variable is shared by all queues, so the test looks at this queue
  // alone.
  auto ready = [&] {
    auto it = s.queues.find(id);
    return it == s.queues.end() || !it->second->messages.empty();
  };
  if (timeoutMs == 0xFFFFFFFF)
    s.arrived.wait(g, ready);
  else if (timeoutMs > 0)
    s.arrived.wait_for(g, std::chrono::milliseconds(timeoutMs), ready);
  // The lookup is repeated because the wait gives up the mutex, and the queue may have been closed
  // meanwhile. A timeout also ends here, with no message.
  auto it = s.queues.find(id);
  if (it == s.queues.end() || it->second->messages.empty()) return FALSE;
  const std::vector<uint8_t>& m = it->second->messages.front();
  if (m.size() > size) return FALSE;
  std::memcpy(buffer, m.data(), m.size());
  // m refers into the deque, so its size must be taken before pop_front destroys the message.
  if (bytesRead) *bytesRead = DWORD(m.size());
  it->second->messages.pop_front();
  return TRUE;
}

HANDLE RequestPowerNotifications(HANDLE queue, DWORD flags) {
  PowerState& s = power();
  std::lock_guard<std::mutex> g(s.mutex);
  // The queue must exist at this moment, and a request for no kind of message is refused.
  if (!s.queues.count(handleValue(queue)) || flags == 0) return nullptr;
  uintptr_t id = s.next++;
  s.requests[id] = PowerRequest{handleValue(queue), flags};
  return reinterpret_cast<HANDLE>(id);
}

BOOL StopPowerNotifications(HANDLE request) {
  PowerState& s = power();
  std::lock_guard<std::mutex> g(s.mutex);
  return s.requests.erase(handleValue(request)) ? TRUE : FALSE;
}

int simulatePowerTransition(DWORD powerStateFlags, LPCWSTR stateName) {
  const size_t nameUnits = wideLength(stateName) + 1;
  // The buffer starts zeroed and the name is copied without its terminator, so the last two bytes
  // end it. For u"on" nameUnits is 3: 12 header bytes plus 6 make 18, and Length is 6.
  std::vector<uint8_t> msg(kPowerBroadcastHeaderBytes + nameUnits * 2, 0);
  const DWORD header[3] = {PBT_TRANSITION, powerStateFlags, DWORD(nameUnits * 2)};
  std::memcpy(msg.data(), header, sizeof header);
  if (stateName) std::memcpy(msg.data() + kPowerBroadcastHeaderBytes, stateName, nameUnits * 2 - 2);
  PowerState& s = power();
  std::lock_guard<std::mutex> g(s.mutex);
  int delivered = 0;
  for (auto& [id, req] : s.requests) {
    if (!(req.flags & PBT_TRANSITION)) continue;
    // Delivery runs per request, so a queue with two matching requests gets the message twice and
    // counts twice.
    auto q = s.queues.find(req.queue);
    if (q == s.queues.end()) continue;
    MsgQueue& mq = *q->second;
    // A message longer than the queue's limit is dropped for that queue, not cut. u"suspend" takes
    // 12 + 16 = 28 bytes, so a queue with cbMaxMessage 24 gets none of it.
    if (msg.size() > mq.maxBytes) continue;
    if (mq.maxMessages && mq.messages.size() >= mq.maxMessages) continue;  // full: lost
    mq.messages.push_back(msg);
    ++delivered;
  }
  // Waiters of every queue share one condition variable, so all are woken and each checks its own
  // queue.
  s.arrived.notify_all();
  return delivered;
}

// --- The desktop's suspend and resume ---

namespace {

std::atomic<bool> g_desktopPower{false};
std::atomic<int> g_continued{0};
// The SIGCONT action in force before enabling; disabling puts it back.
struct sigaction g_previousCont;

// Runs in signal context, where locking, allocating and logging are not allowed. It therefore only
// counts, and the work waits for deliverDesktopPowerEvents.
void onContinue(int) { g_continued.fetch_add(1); }

}  // namespace

namespace detail {
bool desktopPowerEventsEnabled() { return g_desktopPower; }
}  // namespace detail

void enableDesktopPowerEvents(bool enable) {
  // Repeating the current setting does nothing. Without this, a second enable would save
  // onContinue itself as the previous action, and disabling could no longer restore the real one.
  if (g_desktopPower.exchange(enable) == enable) return;
  if (enable) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = &onContinue;
    sigemptyset(&sa.sa_mask);
    // System calls that the signal interrupts are restarted where the system permits it, instead
    // of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGCONT, &sa, &g_previousCont);
  } else {
    sigaction(SIGCONT, &g_previousCont, nullptr);
    // Continues noted but not yet delivered are dropped, so they do not surface after a later
    // enable.
    g_continued = 0;
  }
}

int deliverDesktopPowerEvents() {
  // Takes the whole count at once: three continues since the last call give one suspend/on pair.
  // The result 2 counts transitions, not messages, and is the same when no queue asked for them.
  if (g_continued.exchange(0) == 0) return 0;
  // A stop only shows when the process continues: the pair tells the
  // program that it was away.
  logPrintf("power: the process was stopped and continues");
  simulatePowerTransition(POWER_STATE_SUSPEND, u"suspend");
  simulatePowerTransition(POWER_STATE_ON, u"on");
  return 2;
}

// --- Language ---

LANGID languageIdForLocale(const char* locale) {
  // Primary language ids of the languages this program may meet.
  static const struct {
    const char* code;
    LANGID primary;
  } kLanguages[] = {
      {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06},
      {"de", 0x07}, {"el", 0x08}, {"en", 0x09}, {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C},
      {"he", 0x0D}, {"hu", 0x0E}, {"is", 0x0F}, {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12},
      {"nl", 0x13}, {"nb", 0x14}, {"no", 0x14}, {"nn", 0x14}, {"pl", 0x15}, {"pt", 0x16},
      {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1A}, {"sk", 0x1B}, {"sq", 0x1C}, {"sv", 0x1D},
      {"th", 0x1E}, {"tr", 0x1F}, {"id", 0x21}, {"uk", 0x22}, {"sl", 0x24}, {"et", 0x25},
      {"lv", 0x26}, {"lt", 0x27}, {"vi", 0x2A},
  };
  constexpr LANGID kEnglishUS = 0x0409;
  if (!locale) return kEnglishUS;
  std::string lang;
  // Keeps the part before the first separator and lowers A to Z by hand, independent of the C
  // locale. "pt_BR.UTF-8" gives "pt", primary id 0x16, and with 1 << 10 = 0x400 the result is
  // 0x0416.
  for (const char* p = locale; *p && *p != '_' && *p != '.' && *p != '@' && *p != '-'; ++p)
    lang += char(*p >= 'A' && *p <= 'Z' ? *p + 32 : *p);
  // The whole language part must match, so "deu" does not find "de" and falls through to English,
  // as "C" and "POSIX" do.
  for (const auto& l : kLanguages)
    if (lang == l.code) return LANGID((1 << 10) | l.primary);
  return kEnglishUS;
}

LANGID GetUserDefaultUILanguage() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    // The first variable with text decides, even if its language is unknown: LC_ALL=C gives
    // English although LANG names German.
    if (v && *v) return languageIdForLocale(v);
  }
  return languageIdForLocale(nullptr);
}

// --- Folders ---

namespace {

bool isDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// mkdir -p with mode 0700 for the parts that are missing.
bool makeFolders(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  // Each slash and the end of the path close one prefix: "/a/b" makes "/a" at pos 2 and "/a/b" at
  // pos 4. The scan starts at 1 so that the root's slash yields no empty name.
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos < path.size() && path[pos] != '/') continue;
    std::string part = path.substr(0, pos);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  // EEXIST is also reported when a plain file has the name, so the end result is checked once
  // more.
  return isDirectory(path);
}

// A relative value is treated like an unset one, so the folders built from it do not depend on the
// current directory.
std::string absoluteEnv(const char* name) {
  const char* v = std::getenv(name);
  return v && v[0] == '/' ? std::string(v) : std::string();
}

}  // namespace

BOOL SHGetSpecialFolderPath(HWND, LPWSTR path, int csidl, BOOL) {
  if (!path) return FALSE;
  const char16_t* folder = nullptr;
  switch (csidl) {
    case CSIDL_PROGRAM_FILES:
      folder = u"\\Program Files";
      break;
    case CSIDL_PERSONAL:
      folder = u"\\My Documents";
      break;
    case CSIDL_APPDATA:
      folder = u"\\Application Data";
      break;
    default:
      // The caller finds an empty string rather than old contents after a failure.
      path[0] = 0;
      return FALSE;
  }
  copyWide(path, MAX_PATH, folder);
  return TRUE;
}

std::string hostFolder(int csidl, bool create) {
  std::string folder;
  const std::string home = absoluteEnv("HOME");
  switch (csidl) {
    case CSIDL_PROGRAM_FILES:
    case CSIDL_APPDATA: {
      std::string data = absoluteEnv("XDG_DATA_HOME");
      if (data.empty() && !home.empty()) data = home + "/.local/share";
      if (!data.empty()) folder = data + "/skarnwold";
      break;
    }
    case CSIDL_PERSONAL:
      // Unlike the data folders, this one gets no program subfolder: it is the user's own
      // documents folder, or home itself.
      folder = absoluteEnv("XDG_DOCUMENTS_DIR");
      if (folder.empty()) folder = home;
      break;
    default:
      return "";
  }
  // A folder that cannot be made is only logged. The path is returned all the same, so a non-empty
  // result does not prove that the folder exists.
  if (!folder.empty() && create && !makeFolders(folder)) {
    logPrintf("hostFolder: cannot make %s: %s", folder.c_str(), std::strerror(errno));
  }
  return folder;
}

std::string userRuntimeFolder() {
  std::string dir = absoluteEnv("XDG_RUNTIME_DIR");
  if (!dir.empty() && isDirectory(dir)) return dir;
  dir = "/tmp/" + std::to_string(getuid());
  // EEXIST is accepted because an earlier run may have made the folder. The checks below then
  // decide whether the existing entry can be used.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return "";
  struct stat st;
  // Not a link, a folder, ours, and writable by nobody else.
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) {
    logPrintf("userRuntimeFolder: %s is not a folder of this user", dir.c_str());
    return "";
  }
  // An existing folder of this user with any group or other permission is narrowed to 0700; if
  // that fails, it is not used.
  if ((st.st_mode & 0077) && chmod(dir.c_str(), 0700) != 0) return "";
  return dir;
}

// --- Message boxes ---

int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
  logPrintf("%s: %s", toUtf8(caption).c_str(), toUtf8(text).c_str());
  // Nothing is shown and the call does not wait for an answer. The low four bits select the button
  // set, so icon bits drop out: 0x44 becomes 4, which answers IDYES.
  switch (type & 0xF) {
    case MB_ABORTRETRYIGNORE:
      return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO:
      return IDYES;
    case MB_RETRYCANCEL:
      return IDRETRY;
    default:
      return IDOK;
  }
}

// --- Browser ---

namespace {

std::mutex g_spawnMutex;
SpawnFunction g_spawn = nullptr;
void* g_spawnContext = nullptr;

bool spawnDetached(const char* const* argv) {
  pid_t pid;
  // posix_spawnp looks argv[0] up in PATH and returns its error code directly, which is why rc and
  // not errno is logged.
  int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ);
  if (rc != 0) {
    logPrintf("openInBrowser: cannot start %s: %s", argv[0], std::strerror(rc));
    return false;
  }
  // A child that has ended stays a zombie until it is waited for; the thread does that, so the
  // caller is not held up while the browser starter runs.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();  // reap it
  return true;
}

// Only s is lowered, so prefix must be given in lower case.
bool startsWithNoCase(const std::string& s, const char* prefix) {
  size_t n = std::strlen(prefix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool isBrowsableUrl(const std::string& url) {
  size_t rest;
  if (startsWithNoCase(url, "https://"))
    rest = 8;
  else if (startsWithNoCase(url, "http://"))
    rest = 7;
  else
    return false;
  if (rest >= url.size() || url[rest] == '/' || url[rest] == '?' || url[rest] == '#' ||
      url[rest] == '@' || url[rest] == ':')
    return false;
  // Read as unsigned so that UTF-8 bytes from 0x80 up pass; as signed characters they would be
  // negative and count as control characters.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F) return false;
  return true;
}

bool openInBrowser(LPCWSTR url) {
  const std::string address = toUtf8(url);
  if (!isBrowsableUrl(address)) {
    logPrintf("openInBrowser: refused \"%.200s\" (only http and https addresses)",
              address.c_str());
    return false;
  }
  const char* argv[] = {"xdg-open", address.c_str(), nullptr};
  // The lock is held through the call, so the hook and its context cannot be exchanged halfway. A
  // hook must therefore not call setSpawnFunction or openInBrowser itself, or it would deadlock.
  std::lock_guard<std::mutex> g(g_spawnMutex);
  return g_spawn ? g_spawn(argv, g_spawnContext) : spawnDetached(argv);
}

void setSpawnFunction(SpawnFunction spawn, void* context) {
  std::lock_guard<std::mutex> g(g_spawnMutex);
  g_spawn = spawn;
  g_spawnContext = spawn ? context : nullptr;
}

// --- Single instance ---

struct InstanceLock {
  // Holds the flock for as long as it is open.
  int fd = -1;
  // -1 when no socket could be bound: the lock still counts, but takeFrontRequest then always
  // returns false.
  int socket = -1;
  std::string socketPath;
};

namespace {

// The key becomes part of a file name, so neither '/' nor '.' is allowed and the result stays
// directly inside the runtime folder.
bool validKey(const char* key) {
  if (!key || !*key || std::strlen(key) > 128) return false;
  for (const char* p = key; *p; ++p) {
    char c = *p;
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
          c == '-' || c == '_'))
      return false;
  }
  return true;
}

std::string pathFor(const char* key, const char* suffix) {
  std::string dir = userRuntimeFolder();
  if (dir.empty()) return "";
  return dir + "/" + key + suffix;
}

bool socketAddress(const std::string& path, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  // sun_path must also hold the terminator, so a path exactly as long as the array is refused
  // rather than cut to a different name.
  if (path.empty() || path.size() >= sizeof addr->sun_path) return false;
  std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// limit is the total length of out, including what it already holds. It works on bytes, so a
// two-byte UTF-8 letter becomes two underscores.
void sanitiseInto(std::string& out, const std::string& text, size_t limit) {
  for (char c : text) {
    if (out.size() >= limit) break;
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '_';
    out += keep ? c : '_';
  }
}

}  // namespace

std::string instanceKey(LPCWSTR className, LPCWSTR title) {
  const std::string c = toUtf8(className), t = toUtf8(title);
  uint32_t hash = 2166136261u;  // FNV-1a over class, a separator, title
  auto mix = [&hash](unsigned char b) { hash = (hash ^ b) * 16777619u; };
  for (unsigned char b : c) mix(b);
  // The zero byte marks where the class ends, so "ab" with "c" and "a" with "bc" hash differently.
  mix(0);
  for (unsigned char b : t) mix(b);
  std::string key;
  sanitiseInto(key, c, 40);
  key += '-';
  // 81 is the total so far: at most 40 for the class, one dash, then the title. The tail adds 9,
  // so a key has at most 90 characters and passes validKey's limit of 128.
  sanitiseInto(key, t, 81);
  char tail[16];
  // The hash keeps apart texts that look alike once reduced or cut, such as "a b" and "a_b".
  std::snprintf(tail, sizeof tail, "-%08x", hash);
  return key + tail;
}

InstanceLock* acquireInstanceLock(const char* key, InstanceStatus* status) {
  InstanceStatus dummy;
  InstanceStatus& st = status ? *status : dummy;
  // Failed is set first, so every early return reports it without further code.
  st = InstanceStatus::Failed;
  if (!validKey(key)) return nullptr;
  const std::string lockPath = pathFor(key, ".lock");
  if (lockPath.empty()) return nullptr;
  // Close-on-exec matters for the lock: an flock belongs to the open file, so a child that
  // inherited it would keep the lock held after releaseInstanceLock.
  int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    logPrintf("acquireInstanceLock: cannot open %s: %s", lockPath.c_str(), std::strerror(errno));
    return nullptr;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved because close and logging may change errno. Only EWOULDBLOCK means another holder;
    // other errors stay Failed.
    int err = errno;
    close(fd);
    if (err == EWOULDBLOCK) {
      st = InstanceStatus::Running;
      sendFrontRequest(key);
    }
    return nullptr;
  }
  auto* lock = new InstanceLock;
  lock->fd = fd;
  lock->socketPath = pathFor(key, ".sock");
  sockaddr_un addr;
  if (socketAddress(lock->socketPath, &addr)) {
    lock->socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // bind fails if the name exists, so the old socket file must go first. This must not happen
    // before the flock succeeds, or a living holder would lose its socket.
    unlink(lock->socketPath.c_str());  // left by a holder that died; the lock is ours now
    if (lock->socket >= 0 &&
        bind(lock->socket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      logPrintf("acquireInstanceLock: no bring-to-front requests: %s", std::strerror(errno));
      close(lock->socket);
      lock->socket = -1;
    }
  }
  st = InstanceStatus::Acquired;
  return lock;
}

void releaseInstanceLock(InstanceLock* lock) {
  if (!lock) return;
  // The socket file is removed while the lock is still held; after the lock's release it could
  // already be the next holder's. The lock file itself stays, since removing it would let two
  // processes lock different files under one name.
  if (lock->socket >= 0) {
    close(lock->socket);
    unlink(lock->socketPath.c_str());
  }
  close(lock->fd);  // releases the flock
  delete lock;
}

bool takeFrontRequest(InstanceLock* lock) {
  if (!lock || lock->socket < 0) return false;
  bool asked = false;
  char buf[16];
  while (recv(lock->socket, buf, sizeof buf, MSG_DONTWAIT) >= 0) asked = true;
  return asked;
}

bool instanceRunning(const char* key) {
  if (!validKey(key)) return false;
  const std::string lockPath = pathFor(key, ".lock");
  if (lockPath.empty()) return false;
  // Opened without O_CREAT, so asking leaves no file behind; a missing file means that nobody
  // holds the lock.
  int fd = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  // This separate open conflicts with the holder's even within one process. If the trial lock
  // succeeds, the close below releases it again.
  bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}

bool sendFrontRequest(const char* key) {
  if (!validKey(key)) return false;
  sockaddr_un addr;
  if (!socketAddress(pathFor(key, ".sock"), &addr)) return false;
  int s = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  static const char kFront[] = "front";
  // The call does not block on a full receive queue; that, a missing socket file or one with no
  // listener makes it return false.
  bool sent = sendto(s, kFront, sizeof kFront - 1, MSG_DONTWAIT | MSG_NOSIGNAL,
                     reinterpret_cast<sockaddr*>(&addr), sizeof addr) >= 0;
  close(s);
  return sent;
}

void resetShellForTests() {
  ShowWindow(FindWindowW(u"HHTaskBar", nullptr), SW_SHOW);
  g_sipButton = true;
  g_startIcon = true;
  // Stored directly rather than through changeOrientation, so a reset posts no WM_SETTINGCHANGE.
  // Power queues, requests, desktop power events and redirected output are not reset here.
  g_orientation = DMDO_0;
  g_orientationLocked = false;
  setSpawnFunction(nullptr, nullptr);
  setPlatformType(nullptr);
}

}  // namespace plat
