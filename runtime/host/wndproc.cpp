/*
 * Turns window, display and power events into calls on the running MIDlet, and keeps the screen in
 * the orientation the game wants. MainWndProc handles the window messages, while the main loop
 * calls processPowerMessages and checkDisplayOrientation directly. Gaining the focus sets the
 * orientation, starts the MIDlet, computes the pointer scale and opens the power queue; losing it
 * pauses the MIDlet, restores the saved orientation and closes the queue. Key and pointer events
 * for the game are dropped while g_application is null. Power and orientation can each pause the
 * application, and g_orientationPaused tells the two apart.
 */
#include "runtime/host/wndproc.h"

#include <cmath>
#include <cstring>

#include "device/canvas.h"
#include "device/midlet.h"
#include "platform/audio.h"
#include "platform/gdi.h"
#include "platform/log.h"
#include "platform/shell.h"
#include "platform/thread.h"
#include "runtime/application.h"
#include "runtime/host/shell_services.h"
#include "runtime/host/winmain.h"
#include "runtime/object.h"

using namespace plat;

uint8_t g_windowActive = 0;
// Set on focus loss. While it is set, pen moves are dropped, and the next pen-up clears it without
// reaching the displayable.
uint8_t g_swallowPenUp = 0;
int32_t g_wantedOrientation = int32_t(DMDO_0);
// The orientation to give back to the device, read at window creation before this program changes
// it. Focus loss and shutdownShell both restore it.
int32_t g_savedOrientation = 0;
uint8_t g_recaptureOrientation = 0;
HANDLE g_powerQueue = nullptr;
HANDLE g_powerNotifications = nullptr;
float g_pointerScaleX = 1.0f;
float g_pointerScaleY = 1.0f;
// 1 while the current pause was made by checkDisplayOrientation, which resumes the application
// only in that case.
uint8_t g_orientationPaused = 0;

namespace {

// System keys (after translation) that the all-keys mode hands to the
// system: back, home, the logo keys, talk and end.
bool isSystemKey(int code) {
  return code == 27 || code == 36 || code == 91 || code == 92 || code == 114 || code == 115;
}

constexpr int kVolumeUpKey = 117;    // VK_F6
constexpr int kVolumeDownKey = 118;  // VK_F7

// Window handles leave the low bit clear. Setting it is the Windows Mobile convention that asks
// SetForegroundWindow to bring forward the windows this one owns as well.
HWND withLowBit(HWND window) { return reinterpret_cast<HWND>(uintptr_t(window) | 1); }

javax_microedition_lcdui_Displayable* currentDisplayable(Application* app) {
  return static_cast<javax_microedition_lcdui_Displayable*>(app->m_currentDisplayable);
}

// Start-up and teardown can leave either reference null, so both are tested before a focus change
// calls into them. Callers hold the displayable lock during the test and the calls that follow.
bool haveMidletAndDisplayable(Application* app) {
  return app && !isNullRef(app->m_midlet) && !isNullRef(app->m_currentDisplayable);
}

int keyCodeOf(WPARAM wParam) {
  int vk = int(wParam & 0xFF);
  // VK_PROCESSKEY says only that the input method took the key. The pump stores the real key in
  // g_imeVirtualKey just before it dispatches each message, so the value belongs to this one.
  if (wParam == WPARAM(VK_PROCESSKEY)) vk = g_imeVirtualKey;
  return translateKeyCode(vk);
}

enum class Pointer { Pressed, Dragged, Released };

void deliverPointer(Pointer kind, LPARAM lParam) {
  Application* app = g_application;
  if (!app) return;
  int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  if (g_pointerScaleX != 1.0f || g_pointerScaleY != 1.0f) scalePointer(&x, &y);
  // Taken before the displayable is tested and held through the call, so code that changes it
  // under the same lock cannot swap it in between.
  plat::Lock lock(ApplicationImpl::getInstance()->m_displayableLock);
  if (isNullRef(app->m_currentDisplayable)) return;
  javax_microedition_lcdui_Displayable* d = currentDisplayable(app);
  switch (kind) {
    case Pointer::Pressed:
      d->pointerPressed(x, y);
      break;
    case Pointer::Dragged:
      d->pointerDragged(x, y);
      break;
    case Pointer::Released:
      d->pointerReleased(x, y);
      break;
  }
}

// The window has the focus now (a focus message can be late: the state it
// announced may have changed again before it was dispatched).
bool hasFocusNow(HWND window) { return GetForegroundWindow() == window; }

void onSetFocus(HWND window) {
  // Coming forward follows the window's current state: when another window
  // took the foreground after this message was posted, taking it back would
  // undo the user's choice (and post a loss to that window and a gain to
  // this one again). The loss that is waiting then undoes the rest.
  if (hasFocusNow(window)) {
    SetForegroundWindow(withLowBit(window));
    SHFullScreen(window, kFullScreenHide);
    SHFullScreen(window, kFullScreenHide);
    ShowWindow(window, SW_SHOW);
  }
  if (g_allKeysMode == 1) AllKeys(TRUE);
  int32_t current = 0;
  getDisplayOrientation(&current);
  if (current != g_wantedOrientation) setDisplayOrientation(g_wantedOrientation);
  Application* app = g_application;
  // Focus messages also arrive while the window is being created, before WinMain has set
  // g_application. Screen, keys and power are still set up then; only the MIDlet calls are left
  // out.
  if (app) {
    plat::Lock lock(ApplicationImpl::getInstance()->m_displayableLock);
    if (haveMidletAndDisplayable(app)) {
      static_cast<javax_microedition_midlet_MIDlet*>(app->m_midlet)->startApp();
      currentDisplayable(app)->showNotify();
    }
  }
  // Read after the orientation is set, because a turn swaps width and height. The game's
  // coordinates are 480 by 640: a 240 by 320 screen gives 2.0 for both axes, and a 480 by 640
  // screen gives 1.0, which turns scaling off.
  g_pointerScaleX = 480.0f / float(GetSystemMetrics(SM_CXSCREEN));
  g_pointerScaleY = 640.0f / float(GetSystemMetrics(SM_CYSCREEN));
  startPowerNotifications();
}

void onKillFocus(HWND window) {
  // Comes first so that no power message is queued for a program that is stepping aside; the next
  // focus gain opens a new queue.
  stopPowerNotifications();
  Application* app = g_application;
  if (app) {
    plat::Lock lock(ApplicationImpl::getInstance()->m_displayableLock);
    if (haveMidletAndDisplayable(app)) {
      static_cast<javax_microedition_midlet_MIDlet*>(app->m_midlet)->pauseApp();
      currentDisplayable(app)->hideNotify();
    }
  }
  if (g_allKeysMode == 1) AllKeys(FALSE);
  g_swallowPenUp = 1;
  setDisplayOrientation(g_savedOrientation);
  // Stepping aside follows the window's current state too: when the focus
  // came back after this message was posted, minimising would take it away
  // again; the gain that is waiting starts everything again.
  if (!hasFocusNow(window)) {
    SHFullScreen(window, kFullScreenShow);
    ShowWindow(window, SW_MINIMIZE);
  }
}

void onSettingChange() {
  // A change made while another window is active is left alone, so the shell does not turn a
  // screen it has given up.
  if (!g_windowActive) return;
  int32_t current = 0;
  getDisplayOrientation(&current);
  if (g_recaptureOrientation) {
    g_recaptureOrientation = 0;
    g_savedOrientation = current;
  }
  if (current != g_wantedOrientation) {
    setDisplayOrientation(g_wantedOrientation);
    g_recaptureOrientation = 1;
  }
}

LRESULT onKeyDown(WPARAM wParam) {
  const int code = keyCodeOf(wParam);
  if (g_allKeysMode == 1 && isSystemKey(code)) return 0;
  if (code == kVolumeUpKey || code == kVolumeDownKey) return 0;  // they act on release
  if (Application* app = g_application) app->keyPressed(code);
  return 0;
}

LRESULT onKeyUp(HWND window, WPARAM wParam) {
  const int code = keyCodeOf(wParam);
  if (g_allKeysMode == 1 && isSystemKey(code)) {
    // The program steps aside, then the system gets the key.
    ShowWindow(window, SW_MINIMIZE);
    // Gives the window behind time to come forward, since keybd_event sends its input to whichever
    // window has the focus. The UI thread handles no messages meanwhile.
    sleepMs(200);
    // onKeyDown swallowed the press, so code 114 gets a new one here before the release that every
    // system key gets below.
    if (code == 114) keybd_event(BYTE(VK_F3), 0, 0, 0);
    keybd_event(BYTE(code), 0, KEYEVENTF_KEYUP, 0);
    return 0;
  }
  if (code == kVolumeUpKey || g_imeVirtualKey == kVolumeUpKey) {
    ApplicationImpl::getInstance()->volumeUp();
  } else if (code == kVolumeDownKey || g_imeVirtualKey == kVolumeDownKey) {
    ApplicationImpl::getInstance()->volumeDown();
  } else if (Application* app = g_application) {
    app->keyReleased(code);
  }
  return 0;
}

}  // namespace

LRESULT MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // Uses the handle passed in, because CreateWindowExW has not returned yet and g_hwnd is
      // still null.
      g_hdc = GetDC(window);
      getDisplayOrientation(&g_savedOrientation);
      return 0;
    case WM_DESTROY:
    case WM_CLOSE:
      // The pump meets the quit and ends the program; the window is not
      // destroyed first.
      PostQuitMessage(0);
      return 0;
    case WM_ACTIVATE: {
      const uint8_t active = wParam != 0 ? 1 : 0;
      // The state is kept twice: onSettingChange reads g_windowActive, and the main loop reads
      // m_active before its orientation check.
      g_windowActive = active;
      ApplicationImpl::getInstance()->m_active.store(active);
      return 0;
    }
    case WM_SETFOCUS:
      onSetFocus(window);
      return 0;
    case WM_KILLFOCUS:
      onKillFocus(window);
      return 0;
    case WM_WININICHANGE:
      onSettingChange();
      return 0;
    case WM_KEYDOWN:
      return onKeyDown(wParam);
    case WM_KEYUP:
      return onKeyUp(window, wParam);
    case WM_LBUTTONDOWN:
      deliverPointer(Pointer::Pressed, lParam);
      return 0;
    case WM_MOUSEMOVE:
      if (!g_swallowPenUp) deliverPointer(Pointer::Dragged, lParam);
      return 0;
    case WM_LBUTTONUP:
      if (g_swallowPenUp) {
        g_swallowPenUp = 0;
        return 0;
      }
      deliverPointer(Pointer::Released, lParam);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

int translateKeyCode(int virtualKey) {
  switch (virtualKey) {
    case VK_RETURN:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
      return kKeyFire;
    case VK_F1:
      return kKeySoftLeft;
    case VK_F2:
      return kKeySoftRight;
    case VK_F8:
      return '*';
    case VK_F9:
      return '#';
    default:
      break;
  }
  // Number pad digits become the characters '0' to '9', so VK_NUMPAD0 + 5 gives '5'. Keys without
  // a case of their own pass through unchanged.
  if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD9) return '0' + (virtualKey - VK_NUMPAD0);
  return virtualKey;
}

void scalePointer(int* x, int* y) {
  // Rounds to the nearest whole number, with halves going up: at factor 0.5, 5 becomes 3. A drag
  // can leave the window and turn negative, and floor keeps the rounding even there: at 0.6, -4
  // becomes -2.4 and then -2, where plain truncation would give -1.
  auto scale = [](int v, float factor) {
    const float product = float(v) * factor;
    const float rounded = float(double(product) + 0.5);
    return int(std::floor(rounded));
  };
  if (g_pointerScaleX != 1.0f) *x = scale(*x, g_pointerScaleX);
  if (g_pointerScaleY != 1.0f) *y = scale(*y, g_pointerScaleY);
}

// ------------------------------------------------------------ orientation

void getDisplayOrientation(int32_t* orientation) {
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  mode.dmFields = DM_DISPLAYORIENTATION;
  // CDS_TEST changes nothing on the screen; the call is made for the orientation it writes back
  // into mode. The structure starts zeroed, so if nothing is written the result is 0.
  ChangeDisplaySettingsEx(nullptr, &mode, nullptr, CDS_TEST, nullptr);
  *orientation = int32_t(mode.dmDisplayOrientation);
}

void setDisplayOrientation(int32_t orientation) {
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  // Names the orientation as the only field to apply, so the zeros in the rest of the structure
  // are ignored.
  mode.dmFields = DM_DISPLAYORIENTATION;
  mode.dmDisplayOrientation = DWORD(orientation);
  ChangeDisplaySettingsEx(nullptr, &mode, nullptr, CDS_RESET, nullptr);
}

// Returns 1 when the screen is as wanted and 0 when it had to be turned. The turn is confirmed
// only by a later call, so painting stays blocked until then.
int checkDisplayOrientation() {
  int32_t current = 0;
  getDisplayOrientation(&current);
  Application* app = g_application;
  if (current == g_wantedOrientation) {
    // Unblocked before the resume, so the game's first frame after it is not held back.
    ApplicationImpl::getInstance()->m_paintBlocked.store(0);
    // Only a pause made here ends here: a power pause waits for the power
    // to come back on.
    if (app && app->m_paused && g_orientationPaused) app->resumeApp();
    g_orientationPaused = 0;
    return 1;
  }
  // An application that is already paused, for instance by the power state, is left as it is and
  // the flag stays 0, so turning the screen back does not wake it.
  if (app && !app->m_paused) {
    app->pauseApp();
    g_orientationPaused = app->m_paused;
  }
  // Set before drawing, so that a game frame does not cover the wait text.
  ApplicationImpl::getInstance()->m_paintBlocked.store(1);
  drawWaitScreen();
  setDisplayOrientation(g_wantedOrientation);
  return 0;
}

void drawWaitScreen() {
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  // After a turn the screen's width and height have changed places, so the window is fitted again
  // before it is painted.
  MoveWindow(g_hwnd, 0, 0, width, height, FALSE);
  HDC dc = GetDC(g_hwnd);
  if (!dc) return;
  RECT screen{0, 0, width, height};
  FillRect(dc, &screen, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  SetTextColor(dc, RGB(255, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  // DT_CENTER centres only horizontally, so the text starts at the top of this rectangle: at y 160
  // on a screen 320 high.
  RECT lower{0, height / 2, width, height};
  DrawTextW(dc, getShellMessage(kShellMessagePleaseWait), -1, &lower, DT_CENTER);
  if (oldFont) SelectObject(dc, oldFont);
  ReleaseDC(g_hwnd, dc);
}

// ------------------------------------------------------------------ power

void startPowerNotifications() {
  // Each focus gain calls this, so a complete pair is kept and not opened twice.
  if (g_powerNotifications && g_powerQueue) return;
  // A half-made pair from an earlier attempt goes first.
  stopPowerNotifications();
  MSGQUEUEOPTIONS options{};
  options.dwSize = sizeof options;
  options.dwFlags = MSGQUEUE_NOPRECOMMIT;
  options.dwMaxMessages = 4;
  options.cbMaxMessage = kPowerMessageBytes;
  options.bReadAccess = TRUE;
  g_powerQueue = CreateMsgQueue(nullptr, &options);
  if (!g_powerQueue) return;
  g_powerNotifications = RequestPowerNotifications(g_powerQueue, PBT_TRANSITION);
  if (!g_powerNotifications) {
    CloseMsgQueue(g_powerQueue);
    g_powerQueue = nullptr;
  }
}

void stopPowerNotifications() {
  // Notifications stop before the queue closes, since they write into it. Cleared handles make a
  // second call harmless.
  if (g_powerNotifications) {
    StopPowerNotifications(g_powerNotifications);
    g_powerNotifications = nullptr;
  }
  if (g_powerQueue) {
    CloseMsgQueue(g_powerQueue);
    g_powerQueue = nullptr;
  }
}

void processPowerMessages() {
  if (!g_powerQueue) return;
  alignas(DWORD) uint8_t buffer[kPowerMessageBytes];
  DWORD bytes = 0, flags = 0;
  // The timeout of 0 makes the read return at once when the queue is empty, so the main loop does
  // not wait here.
  while (ReadMsgQueue(g_powerQueue, buffer, sizeof buffer, &bytes, 0, &flags)) {
    // The kind and the state take four bytes each, so a shorter message would leave part of them
    // unread from this buffer.
    if (bytes < 8) continue;
    DWORD kind, state;
    std::memcpy(&kind, buffer, 4);
    std::memcpy(&state, buffer + 4, 4);
    if (kind != PBT_TRANSITION) continue;
    Application* app = g_application;
    if (state & POWER_STATE_ON) {
      if (app && app->m_paused) {
        app->resumeApp();
        // The pause is over whoever made it, so the orientation check must not count it as its own
        // later.
        g_orientationPaused = 0;
      }
    } else if (state & (POWER_STATE_IDLE | POWER_STATE_SUSPEND | POWER_STATE_UNATTENDED)) {
      if (app && !app->m_paused) app->pauseApp();
    }
  }
}

// ----------------------------------------------------------------- volume

void ApplicationImpl::volumeUp() {
  uint32_t volume = 0;
  waveOutGetVolume(nullptr, &volume);
  // The low word is the left channel. Its new level is written to both halves, so the channels end
  // up equal: 0xFFFF on the left gives 0xFFFFFFFF.
  uint32_t left = volume & 0xFFFF;
  left = left >= 58981 ? 65535 : left + kVolumeStep;
  m_volume = left | (left << 16);
  waveOutSetVolume(nullptr, m_volume);
}

void ApplicationImpl::volumeDown() {
  uint32_t volume = 0;
  waveOutGetVolume(nullptr, &volume);
  uint32_t left = volume & 0xFFFF;
  // The value is unsigned, so subtracting a step from a smaller level would wrap to a huge number;
  // such levels go to 0.
  left = left <= kVolumeStep ? 0 : left - kVolumeStep;
  m_volume = left | (left << 16);
  waveOutSetVolume(nullptr, m_volume);
}
