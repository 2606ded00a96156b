#include "runtime/host/winmain.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "classlib/thread.h"
#include "platform/keyscript.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/thread.h"
#include "platform/video.h"
#include "runtime/application.h"
#include "runtime/exceptions.h"
#include "runtime/host/display_device.h"
#include "runtime/host/shell_services.h"
#include "runtime/host/wndproc.h"
#include "runtime/object_manager.h"

using namespace plat;

char16_t g_moduleFolder[MAX_PATH] = {};
HINSTANCE g_hInstance = nullptr;
HWND g_hwnd = nullptr;
HDC g_hdc = nullptr;
Application* g_application = nullptr;
std::FILE* g_logFile = nullptr;
uint8_t g_shutdownDone = 0;
int g_imeVirtualKey = 0;

uint8_t g_logToFile = 0;
std::string g_logFilePath;
uint8_t g_smoothing = 0;
uint8_t g_allKeysMode = 1;
uint8_t g_enforceOrientation = 1;

namespace {

ProcessExit g_processExit = nullptr;
std::atomic<FrameHook> g_frameHook{nullptr};

HWND withLowBit(HWND window) { return reinterpret_cast<HWND>(uintptr_t(window) | 1); }

// Opens the log file: the host path given, or log.txt in the program
// folder (a device path, mapped like every other file).
bool openLogFile() {
  if (!g_logFilePath.empty()) {
    closeLogFile();
    if (!redirectStandardOutput(g_logFilePath.c_str())) return false;
    g_logFile = stdout;
    return true;
  }
  std::u16string path = g_moduleFolder;
  path += u"log.txt";
  return redirectLog(path.c_str());
}

}  // namespace

// ------------------------------------------------------------- the process

void setProcessExit(ProcessExit exit) { g_processExit = exit; }

void setFrameHook(FrameHook hook) { g_frameHook = hook; }

void hostBeforeFrame() { waitForKeyScript(); }

void hostAfterFrame() {
  if (FrameHook hook = g_frameHook.load()) hook(presentedFrameCount());
}

void exitProcess(int code) {
  if (g_processExit) g_processExit(code);
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}

void getModuleFolder(char16_t* folder) {
  char16_t path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  DWORD cut = 0;
  for (DWORD i = 0; i < n; ++i)
    if (path[i] == u'\\') cut = i + 1;
  path[cut] = 0;
  copyWide(folder, MAX_PATH, path);
}

bool redirectLog(const char16_t* devicePath) {
  std::string host;
  if (!mapDevicePath(devicePath, PathAccess::Write, &host)) {
    logPrintf("redirectLog: the log file %s cannot be mapped", toUtf8(devicePath).c_str());
    return false;
  }
  closeLogFile();
  if (!redirectStandardOutput(host.c_str())) return false;
  g_logFile = stdout;
  return true;
}

void closeLogFile() {
  if (!g_logFile) return;
  std::fflush(g_logFile);
  restoreStandardOutput();
  g_logFile = nullptr;
}

ATOM registerWindowClass(HINSTANCE instance) {
  WNDCLASSW wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = &MainWndProc;
  wc.hInstance = instance;
  wc.lpszClassName = kWindowClassName;
  return RegisterClassW(&wc);
}

int InitInstance(HINSTANCE instance, int showCommand) {
  g_hInstance = instance;
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  g_hwnd = CreateWindowExW(0, kWindowClassName, kWindowTitle, WS_VISIBLE, 0, 0, width, height,
                           nullptr, nullptr, instance, nullptr);
  if (!g_hwnd) return 0;
  SetForegroundWindow(withLowBit(g_hwnd));
  const BOOL full = SHFullScreen(g_hwnd, kFullScreenHide);
  logPrintf("\nInitInstance: SHFullscreen returned %d.", full ? 1 : 0);
  ShowWindow(g_hwnd, showCommand);
  UpdateWindow(g_hwnd);
  return 1;
}

int WinMain(HINSTANCE instance, HINSTANCE, const char16_t*, int showCommand) {
  // 1-2. The program folder and the log file.
  getModuleFolder(g_moduleFolder);
  if (g_logToFile == 1) openLogFile();

  // 3. One instance at a time.
  if (HWND running = FindWindowW(kWindowClassName, kWindowTitle)) {
    SetForegroundWindow(running);
    logPrintf("WinMain: the program runs already; it was asked to come to the front");
    closeLogFile();
    return 0;
  }

  // 4-6. The new-handler, the window class and the window.
  installNewHandler();
  registerWindowClass(instance);
  if (!InitInstance(instance, showCommand)) {
    logPrintf("WinMain: the window cannot be created");
    closeLogFile();
    return -1;
  }

  // 7-8. The display.
  if (!ApplicationImpl::getInstance()->openDisplay(u"GDI")) {
    shutdownShell();
    return -1;
  }
  if (g_smoothing == 1) ApplicationImpl::getInstance()->m_display->EnableSmoothing();

  // 9. The shell's language.
  shellLanguage(GetUserDefaultUILanguage() & 0x3FF);

  // 10-11. The runtime, the MIDlet and its start.
  ApplicationImpl* impl = ApplicationImpl::getInstance();
  if (!impl->init()) {
    shutdownShell();
    return -1;
  }
  g_application = impl->m_application;

  // 12. What arrived during start-up. A quit met here stays for the main
  // loop's pump, which ends the program with it.
  MSG msg;
  while (PeekMessageW(&msg, g_hwnd, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(int(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }

  // 13-15.
  SetForegroundWindow(withLowBit(g_hwnd));
  SHFullScreen(g_hwnd, kFullScreenHide);
  impl->run();
  shutdownShell();
  return 0;
}

int pumpMessages() {
  ApplicationImpl* impl = ApplicationImpl::getInstance();
  // The input script's events due by the next frame enter as desktop
  // events; this pump dispatches them.
  const uint64_t scripted = feedKeyScript();
  MSG msg;
  while (PeekMessageW(&msg, g_hwnd, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      impl->m_running.store(0);
      impl->destroy();
      shutdownShell();
      exitProcess(int(msg.wParam));
    }
    g_imeVirtualKey =
        msg.message == WM_KEYDOWN || msg.message == WM_KEYUP ? int(ImmGetVirtualKey(g_hwnd)) : 0;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  keyScriptDelivered(scripted);
  return 0;
}

void shutdownShell() {
  if (g_shutdownDone) return;
  g_shutdownDone = 1;
  stopPowerNotifications();
  ApplicationImpl::getInstance()->destroy();
  setDisplayOrientation(g_savedOrientation);
  logPrintf("shutdownShell: the device is given back");
  // After the teardown's last line.
  closeLogFile();
  if (g_hdc) {
    ReleaseDC(g_hwnd, g_hdc);
    g_hdc = nullptr;
  }
  if (HWND taskBar = FindWindowW(u"HHTaskBar", nullptr)) {
    ShowWindow(taskBar, SW_HIDE);
    ShowWindow(taskBar, SW_SHOW);
  }
  InvalidateRect(nullptr, nullptr, TRUE);
  // The desktop window goes with the device's window.
  videoShutdown();
  g_hwnd = nullptr;
  g_application = nullptr;
}

// --------------------------------------------------------------- main loop

namespace {

// A main-loop pass up to its sleeps.
void serveOnce(ApplicationImpl* impl) {
  processPowerMessages();
  pumpMessages();
  // A wait screen shown in the previous pass no longer blocks painting
  // unless the orientation is still wrong: the check clears the block
  // before it resumes, or keeps it while the wait screen stays (so that no
  // frame slips in between and overwrites the wait screen).
  if (impl->m_active.load() && g_enforceOrientation == 1)
    checkDisplayOrientation();
  else
    impl->m_paintBlocked.store(0);
}

}  // namespace

void ApplicationImpl::run() {
  while (m_running.load()) {
    serveOnce(this);
    sleepMs(5);
    // The UI thread's parking point for a collection that stops the world.
    java_lang_Thread::sleep(5);
  }
  m_running.store(0);
  destroy();
}

void ApplicationImpl::pumpOnce(uint32_t ms) {
  serveOnce(this);
  sleepMs(ms);
}

void ApplicationImpl::destroy() {
  if (m_destroyed) return;
  m_destroyed = true;
  m_running.store(0);
  // A thread waiting for scripted input goes on (no pump will come).
  stopKeyScript();
  // No collection may be under way on a thread that the stop below holds
  // for good: it would keep the collection lock the end needs.
  if (m_application && m_application->m_objectManager) m_application->m_objectManager->beginClosing();
  // No other runtime thread runs while the runtime is freed; the stopped
  // threads are never resumed.
  suspendThreads();
  closeRuntime();
}
