// The host shell's spine on the UI thread: the process entry, the one
// full-screen window, the start-up order (display, shell language,
// runtime), the main loop, and the two ways the program ends.
//
// Start-up (WinMain): the program folder; the log file when asked for; the
// single instance (a window of the same class and title in any process is
// brought to the front and the new start ends with 0); the new-handler; the
// window class and the window; the "GDI" display; the shell language; the
// runtime (ApplicationImpl::init, which makes and starts the MIDlet); then
// the main loop.
//
// Main loop (ApplicationImpl::run), while ApplicationImpl::m_running is
// set: power messages, window messages, the paint block cleared, the
// orientation check while active, Sleep(5), java_lang_Thread::sleep(5)
// (the UI thread's parking point for a collection).
//
// Endings: the MIDlet's notifyDestroyed clears m_running (the loop
// finishes its pass, tears down, WinMain returns 0); closing the window
// posts WM_QUIT, which the pump meets: teardown, shutdownShell, and the
// process ends with the quit code (exitProcess). The teardown and
// shutdownShell each run once whatever happens.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/gdi.h"
#include "platform/window.h"
#include "platform/wintypes.h"

class Application;

// The window identity, also the single-instance key.
inline constexpr char16_t kWindowClassName[] = u"VantorixClass";
inline constexpr char16_t kWindowTitle[] = u"Vantorix - Skarnwold Pik";

// SHFullScreen flags: hide (42) and show (21) the task bar, the input-panel
// button and the start icon.
constexpr plat::DWORD kFullScreenHide = 42;
constexpr plat::DWORD kFullScreenShow = 21;

// --- Shell globals ---
// The program's folder as the device names it, ending with a backslash.
extern char16_t g_moduleFolder[plat::MAX_PATH];
extern plat::HINSTANCE g_hInstance;
extern plat::HWND g_hwnd;
// The main window's DC, taken at window creation.
extern plat::HDC g_hdc;
// The running Application; null until ApplicationImpl::init has returned
// (input and focus changes before that are dropped).
extern Application* g_application;
// Standard output while it is redirected to the log file, else null.
extern std::FILE* g_logFile;
extern uint8_t g_shutdownDone;
// The input method's virtual key of the last key message the pump saw.
extern int g_imeVirtualKey;

// --- Switches of the shell (settings, with this build's values) ---
// 1: standard output goes to the log file (g_logFilePath, or "log.txt" in
// the program folder when that is empty), truncated at each start.
extern uint8_t g_logToFile;
extern std::string g_logFilePath;
// 1: the display smooths when it stretches.
extern uint8_t g_smoothing;
// 1: the window takes all hardware keys while it has the focus.
extern uint8_t g_allKeysMode;
// 1: the main loop re-checks the display orientation on every pass.
extern uint8_t g_enforceOrientation;

// The process entry. 0 after a normal run or when another instance was
// found; -1 when the window, the display or the runtime is not created. The
// window path does not return (exitProcess).
int WinMain(plat::HINSTANCE instance, plat::HINSTANCE previous, const char16_t* commandLine,
            int showCommand);
// Stores the instance, creates the full-screen window and brings it to the
// front; 1 on success, 0 when no window was created.
int InitInstance(plat::HINSTANCE instance, int showCommand);
// The executable's full device path cut after its last backslash.
void getModuleFolder(char16_t* folder);
// Dispatches every waiting message of the main window; on WM_QUIT tears
// down, gives the device back and ends the process with the quit code.
int pumpMessages();
// Gives the device back, once: power notifications off, the teardown, the
// saved display orientation, the log file closed, the window's DC
// released, the task bar shown, the screen repainted, the desktop window
// closed.
void shutdownShell();
// Registers the window class (style CS_HREDRAW | CS_VREDRAW, MainWndProc).
plat::ATOM registerWindowClass(plat::HINSTANCE instance);
// Reopens standard output on a file given by its device path (closing a
// previous log file); false when it cannot be made.
bool redirectLog(const char16_t* devicePath);
// Flushes and closes the log file (standard output goes back to where it
// went before).
void closeLogFile();

// How the process ends on WM_QUIT: flush the streams and end at once with
// the code (the other threads are stopped for good by then, so no static
// destructors run). Tests replace it; a replacement must not return.
using ProcessExit = void (*)(int code);
void setProcessExit(ProcessExit exit);
[[noreturn]] void exitProcess(int code);

// --- Around each frame the host presents (ApplicationImpl::presentFrame) ---
// hostBeforeFrame: on the presenting thread, before the displayable lock is
// taken: waits for the input script's events of the coming frame to be
// dispatched (platform/keyscript.h). hostAfterFrame: after the frame is
// shown, still under the displayable lock: the frame hook, if one is set.
void hostBeforeFrame();
void hostAfterFrame();
// A test aid: called by hostAfterFrame with the frame's number
// (plat::presentedFrameCount), on the presenting thread under the
// displayable lock, so it may read what the displayable's paint and key
// slots write. Null (the program's default) turns it off. Set it before
// WinMain.
using FrameHook = void (*)(uint64_t frame);
void setFrameHook(FrameHook hook);
