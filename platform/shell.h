// Shell and system services: full-screen mode and the task bar, screen
// metrics, display orientation, power notifications, the user's language,
// special folders, message boxes, the browser and the single-instance lock.
#pragma once
#include <string>

#include "platform/window.h"
#include "platform/wintypes.h"

namespace plat {

// --- Full-screen mode ---
constexpr DWORD SHFS_SHOWTASKBAR = 0x01;
constexpr DWORD SHFS_HIDETASKBAR = 0x02;
constexpr DWORD SHFS_SHOWSIPBUTTON = 0x04;
constexpr DWORD SHFS_HIDESIPBUTTON = 0x08;
constexpr DWORD SHFS_SHOWSTARTICON = 0x10;
constexpr DWORD SHFS_HIDESTARTICON = 0x20;
// Records what the device would show (the desktop window is not made
// full-screen): the task bar (also FindWindowW(u"HHTaskBar", nullptr)), the
// input-panel button and the start icon. FALSE for a handle that is not a
// window of this process.
BOOL SHFullScreen(HWND hwnd, DWORD flags);
struct ShellState {
  bool taskBarVisible;
  bool sipButtonVisible;
  bool startIconVisible;
  bool allKeys;  // AllKeys (window.h)
};
ShellState shellState();

// --- Metrics ---
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
// The device screen's size (video.h, setScreenSize); 0 for other indices.
int GetSystemMetrics(int index);
constexpr UINT SPI_GETWORKAREA = 48;
constexpr UINT SPI_GETPLATFORMTYPE = 257;
// SPI_GETPLATFORMTYPE: writes the platform type (setPlatformType; u"Linux"
// by default, so the runtime stops threads cooperatively) into the wide
// buffer pv of param bytes; FALSE when it does not fit. SPI_GETWORKAREA:
// the whole screen (pv is a RECT*; there is no task bar to leave out).
// Other actions: FALSE.
BOOL SystemParametersInfoW(UINT action, UINT param, void* pv, UINT winIni);
// The platform type setting: u"PocketPC" makes the runtime stop threads by
// suspending them. Null or empty restores u"Linux"; at most 79 units are
// kept.
void setPlatformType(LPCWSTR type);

// --- The program's module ---
// The device path of the running program: the install folder (paths.h)
// and the host program's file name, "\Program Files\Vantorix\Skarnwold
// Pik\skarnwold-pik". Writes at most size units, terminator included (cut
// to fit); returns the units written without the terminator, 0 on failure.
DWORD GetModuleFileNameW(HINSTANCE module, LPWSTR path, DWORD size);

// --- Standard output on a log file ---
// Reopens standard output on a host file (created or truncated, "w+"); a
// previous redirection is flushed and closed first. False, with standard
// output unchanged, when the file cannot be made.
bool redirectStandardOutput(const char* hostPath);
// Flushes the log file and gives standard output back to where it went
// before the first redirection. Nothing without a redirection.
void restoreStandardOutput();
bool standardOutputRedirected();

// --- Display orientation ---
// The emulated screen keeps its size in every orientation; orientation is a
// setting that the host reads, sets and is told about.
constexpr DWORD DMDO_0 = 0;
constexpr DWORD DMDO_90 = 1;
constexpr DWORD DMDO_180 = 2;
constexpr DWORD DMDO_270 = 4;
constexpr DWORD DM_DISPLAYORIENTATION = 0x00800000;
constexpr DWORD CDS_TEST = 0x00000002;
constexpr DWORD CDS_RESET = 0x40000000;
constexpr LONG DISP_CHANGE_SUCCESSFUL = 0;
constexpr LONG DISP_CHANGE_FAILED = -1;
constexpr LONG DISP_CHANGE_BADMODE = -2;
constexpr LONG DISP_CHANGE_BADPARAM = -5;
struct DEVMODEW {
  WORD dmSize;  // sizeof(DEVMODEW), checked
  DWORD dmFields;
  DWORD dmDisplayOrientation;
};
// With DM_DISPLAYORIENTATION in dmFields: CDS_TEST writes the current
// orientation into mode; otherwise (CDS_RESET or 0) sets it. A change posts
// WM_SETTINGCHANGE to every top-level window. device and param must be
// null; hwnd is ignored.
LONG ChangeDisplaySettingsEx(LPCWSTR device, DEVMODEW* mode, HWND hwnd, DWORD flags,
                             void* param);
// Test hooks: the user turns the device (posts WM_SETTINGCHANGE when the
// orientation changes); a locked orientation refuses every change through
// ChangeDisplaySettingsEx (DISP_CHANGE_FAILED), not through this hook.
// Both reset with resetShellForTests.
bool simulateOrientationChange(DWORD orientation);
void setOrientationLocked(bool locked);

// --- Power notifications through message queues ---
struct MSGQUEUEOPTIONS {
  DWORD dwSize;  // sizeof(MSGQUEUEOPTIONS), checked
  DWORD dwFlags;
  DWORD dwMaxMessages;  // 0: no limit
  DWORD cbMaxMessage;   // bytes; more than 0
  BOOL bReadAccess;
};
constexpr DWORD MSGQUEUE_NOPRECOMMIT = 0x1;
constexpr DWORD MSGQUEUE_ALLOW_BROKEN = 0x2;
constexpr DWORD MSGQUEUE_MSGALERT = 0x1;  // ReadMsgQueue flags output
constexpr DWORD PBT_TRANSITION = 0x00000001;
constexpr DWORD POWER_NOTIFY_ALL = 0xFFFFFFFF;
constexpr DWORD POWER_STATE_ON = 0x00010000;
constexpr DWORD POWER_STATE_IDLE = 0x00100000;
constexpr DWORD POWER_STATE_SUSPEND = 0x00200000;
constexpr DWORD POWER_STATE_UNATTENDED = 0x00400000;
// The layout of one power message: kind, power-state flags, the byte length
// of the state name (terminator included), then the name.
struct POWER_BROADCAST {
  DWORD Message;
  DWORD Flags;
  DWORD Length;
  WCHAR SystemPowerState[1];
};
constexpr DWORD kPowerBroadcastHeaderBytes = 12;
// Named queues are not supported (name must be null or empty); null on bad
// options.
HANDLE CreateMsgQueue(LPCWSTR name, const MSGQUEUEOPTIONS* options);
BOOL CloseMsgQueue(HANDLE queue);
// Reads the oldest message into buffer (size bytes), waiting up to
// timeoutMs (0: no wait, 0xFFFFFFFF: forever). FALSE when none came or the
// buffer is too small (the message then stays).
BOOL ReadMsgQueue(HANDLE queue, void* buffer, DWORD size, DWORD* bytesRead, DWORD timeoutMs,
                  DWORD* flags);
// Power messages of the kinds in `flags` (PBT_TRANSITION...) go to queue.
HANDLE RequestPowerNotifications(HANDLE queue, DWORD flags);
BOOL StopPowerNotifications(HANDLE request);
// Test hook: the device changes power state; every requesting queue gets a
// PBT_TRANSITION message unless it is full. Returns how many got it.
int simulatePowerTransition(DWORD powerStateFlags, LPCWSTR stateName);
// The desktop's own suspend and resume as power transitions. While
// enabled, a terminal stop (SIGTSTP, Ctrl+Z) stops the process as usual
// and a continue (SIGCONT) afterwards delivers POWER_STATE_SUSPEND
// (u"suspend") then POWER_STATE_ON (u"on") to the requesting queues; a stop
// that could not be seen (SIGSTOP) delivers the same pair on continue. The
// transitions are delivered by the next ReadMsgQueue (the signal handlers
// only set flags). The desktop window's background/foreground events do
// the same where SDL reports them (video.cpp). Off by default; the program
// turns it on.
void enableDesktopPowerEvents(bool enable);
// Delivers the transitions that the signal handlers noted (ReadMsgQueue
// does this itself). Returns how many transitions were delivered.
int deliverDesktopPowerEvents();

// --- Language ---
// The user's language from the locale: LC_ALL, then LC_MESSAGES, then LANG
// (the first one set and not empty). The language part ("de" of
// "de_DE.UTF-8") gives the primary language id (low 10 bits) with the
// default sublanguage 1 above it: de 0x0407, fr 0x040C, cs 0x0405. Unknown
// languages, "C", "POSIX" and no locale give English (0x0409).
LANGID GetUserDefaultUILanguage();
LANGID languageIdForLocale(const char* locale);

// --- Folders ---
constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_APPDATA = 0x001A;
constexpr int CSIDL_PROGRAM_FILES = 0x0026;
// The device's own path of a special folder (the program keeps device
// paths; the file layer maps them): u"\\Program Files", u"\\My Documents",
// u"\\Application Data". path holds MAX_PATH units. FALSE for other
// folders. create is ignored (the folders always exist on the device).
BOOL SHGetSpecialFolderPath(HWND hwnd, LPWSTR path, int csidl, BOOL create);
// The XDG folder that stands for a special folder on this machine:
// CSIDL_PROGRAM_FILES and CSIDL_APPDATA -> $XDG_DATA_HOME/skarnwold (or
// ~/.local/share/skarnwold), CSIDL_PERSONAL -> $XDG_DOCUMENTS_DIR or
// $HOME. Made (mode 0700) when create is set. "" for other folders or when
// no home is known.
std::string hostFolder(int csidl, bool create);
// $XDG_RUNTIME_DIR when set and absolute, else /tmp/<uid> (made with mode
// 0700). "" when the folder is not a directory owned by this user.
std::string userRuntimeFolder();

// --- Message boxes: written to the log as "caption: text" ---
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDYES = 6;
// Returns the first button of the box's type (IDOK, IDABORT, IDYES, IDRETRY).
int MessageBoxW(HWND hwnd, LPCWSTR text, LPCWSTR caption, UINT type);

// --- Browser ---
// True for an http:// or https:// address (scheme in any case) with a host
// part and no spaces or control characters.
bool isBrowsableUrl(const std::string& url);
// Opens url in the desktop's browser: "xdg-open <url>" through
// posix_spawnp, no shell. False (with a log line) for an address that is
// not browsable or when the program cannot be started.
bool openInBrowser(LPCWSTR url);
// Test hook: replaces the spawn (argv is null-terminated: "xdg-open", url).
// Null restores posix_spawnp.
using SpawnFunction = bool (*)(const char* const* argv, void* context);
void setSpawnFunction(SpawnFunction spawn, void* context);

// --- Single instance ---
// A lock file <runtime folder>/<key>.lock (flock, so a second acquire fails
// even inside one process) and beside it a datagram socket <key>.sock on
// which the holder receives bring-to-front requests.
struct InstanceLock;  // opaque
enum class InstanceStatus { Acquired, Running, Failed };
// The key of a window class and title: both reduced to letters, digits,
// '-' and '_', joined, with a hash of the exact texts.
std::string instanceKey(LPCWSTR className, LPCWSTR title);
// Acquired: the lock is held until releaseInstanceLock. Running: another
// holder exists and was asked to come to the front; null. Failed: no
// runtime folder or the lock file cannot be made; null.
InstanceLock* acquireInstanceLock(const char* key, InstanceStatus* status);
void releaseInstanceLock(InstanceLock* lock);
// True once per request received since the last call (never waits).
bool takeFrontRequest(InstanceLock* lock);
// Whether someone holds the lock (this process included).
bool instanceRunning(const char* key);
// Asks the holder to come to the front; false when nobody listens.
bool sendFrontRequest(const char* key);

// Tests: shows the task bar, input button and start icon again, puts the
// orientation back to DMDO_0 unlocked, restores the default spawn and the
// platform type.
void resetShellForTests();

}  // namespace plat
