// Windows and messages: window classes, the one message queue of the
// process, window procedures, activation, and the key and stylus input that
// the host window receives from the desktop (video.h makes the desktop
// window and turns its events into the messages below).
//
// What the host sees:
// - One screen of the device's size (GetSystemMetrics, shell.h; 480 x 640
//   by default). Top-level windows cover it; stylus messages carry screen
//   coordinates, already mapped back from the desktop window (video.h).
// - One queue for the whole process. PeekMessageW on the thread that made
//   the first window also pumps the desktop's events into it. Messages come
//   out in the order they were posted; WM_QUIT (PostQuitMessage) comes when
//   no other matching message is waiting, whatever the filter; WM_PAINT
//   comes last while a window is invalid (InvalidateRect) and stays until
//   the window is validated (DefWindowProcW, ValidateRect).
// - Activation: SetForegroundWindow, a bring-to-front request from a second
//   start, or the desktop giving focus post WM_ACTIVATE (wParam WA_ACTIVE)
//   then WM_SETFOCUS; minimising, hiding or the desktop taking focus away
//   post WM_ACTIVATE (WA_INACTIVE) then WM_KILLFOCUS; the window losing the
//   activation is told before the one gaining it. These messages are
//   measured against what each window was last told (the ones PeekMessageW
//   removed), not against the previous request: a change that undoes one
//   still waiting takes the waiting messages back, so the focus taken and
//   handed back before the next pump posts nothing, and after any burst of
//   changes each window has at most one WM_ACTIVATE and one focus message
//   waiting, both telling the state at the end of the burst. Closing the
//   desktop window posts WM_CLOSE.
// - Keys (table in video.h) go to the active window: WM_KEYDOWN (repeats
//   while held, lParam bit 30 set) and WM_KEYUP (lParam bits 30 and 31).
//   The stylus is the left mouse button: WM_LBUTTONDOWN, WM_MOUSEMOVE while
//   it is held, WM_LBUTTONUP; lParam = MAKELPARAM(x, y) in screen
//   coordinates, wParam MK_LBUTTON while down.
// - Every top-level window publishes its class and title in the user's
//   runtime folder (shell.h, single instance), so that FindWindowW in a
//   second process finds it; SetForegroundWindow on what it found asks the
//   running process to come to the front. Creating a window whose class and
//   title another process holds fails (and asks that process to come to the
//   front).
#pragma once
#include "platform/wintypes.h"

namespace plat {

struct Window;  // opaque
using HWND = Window*;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// PostMessageW target: every top-level window of the process.
inline HWND const HWND_BROADCAST = reinterpret_cast<HWND>(uintptr_t(0xFFFF));

// Message ids.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_WININICHANGE = 0x001A;
constexpr UINT WM_SETTINGCHANGE = WM_WININICHANGE;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_USER = 0x0400;

// WM_ACTIVATE wParam (nothing else is ever set in it).
constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;
// Stylus message wParam while the stylus touches.
constexpr WPARAM MK_LBUTTON = 0x0001;

// Virtual key codes.
constexpr int VK_RETURN = 0x0D;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_LWIN = 0x5B;
constexpr int VK_RWIN = 0x5C;
constexpr int VK_NUMPAD0 = 0x60;  // VK_NUMPAD0 + n for digit n
constexpr int VK_NUMPAD9 = 0x69;
constexpr int VK_F1 = 0x70;  // VK_F1 + n - 1 for Fn
constexpr int VK_F2 = 0x71;
constexpr int VK_F3 = 0x72;
constexpr int VK_F4 = 0x73;
constexpr int VK_F6 = 0x75;
constexpr int VK_F7 = 0x76;
constexpr int VK_F8 = 0x77;
constexpr int VK_F9 = 0x78;
constexpr int VK_PROCESSKEY = 0xE5;
// Digits and letters are their ASCII codes ('0'..'9', 'A'..'Z').

// Window styles and class styles (stored; the window always covers the
// screen).
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;

// PeekMessageW
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;

// keybd_event
constexpr DWORD KEYEVENTF_KEYUP = 0x0002;

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;  // GetTickCount when posted
  POINT pt;    // stylus position when posted (screen coordinates)
};

struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  void* hIcon;
  void* hCursor;
  void* hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};

// Classes: 0 when the class has no name or procedure, or exists already.
ATOM RegisterClassW(const WNDCLASSW* wc);
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);

// Creates a window of a registered class. The window procedure gets
// WM_CREATE (lParam 0) before this returns; -1 from it makes creation fail.
// A top-level window also brings up the desktop window (video.h) and takes
// the single-instance lock of its class and title. Null on failure.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, void* menu, HINSTANCE instance,
                     void* param);
// Sends WM_DESTROY, then forgets the window (and its waiting messages).
BOOL DestroyWindow(HWND hwnd);
// WM_CLOSE: DestroyWindow; WM_PAINT: validates; everything else: 0.
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// hwnd null: any message; a window: its messages (and WM_QUIT).
// min == max == 0: every message id, else min..max.
BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT min, UINT max, UINT removeFlags);
// This layer has no character input, so no character messages are made;
// TRUE for key messages, FALSE for others.
BOOL TranslateMessage(const MSG* msg);
// Calls the window procedure of msg->hwnd (0 for thread messages).
LRESULT DispatchMessageW(const MSG* msg);
// Any thread. hwnd null posts a thread message; HWND_BROADCAST posts to
// every top-level window.
BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The next PeekMessageW that finds nothing else returns WM_QUIT(exitCode).
void PostQuitMessage(int exitCode);

// Handles may carry the lowest bit set (the device's way of also bringing
// owned windows forward); it is ignored.
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
BOOL ShowWindow(HWND hwnd, int command);
BOOL IsWindowVisible(HWND hwnd);
// The window always covers the screen; the rectangle is only recorded.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
// Sends WM_PAINT when the window is invalid.
BOOL UpdateWindow(HWND hwnd);
// hwnd null: every window. The rectangle and erase flag are not used
// (the whole window is invalidated).
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
// A window of this process, then one published by another process, then
// the device's task bar ("HHTaskBar", whose visibility SHFullScreen and
// ShowWindow change). title null matches any title.
HWND FindWindowW(LPCWSTR className, LPCWSTR title);

// The virtual key of the last key message that PeekMessageW removed for
// this window (there is no input method here, so it is never VK_PROCESSKEY).
UINT ImmGetVirtualKey(HWND hwnd);
// All-keys mode: the flag is kept (queryable through shellState, shell.h);
// the desktop window receives the keys of the table either way.
BOOL AllKeys(BOOL all);
bool allKeysMode();
// Hands a key to "the system": posted to the active window of this process
// if there is one, otherwise dropped.
void keybd_event(BYTE vk, BYTE scan, DWORD flags, uintptr_t extraInfo);

}  // namespace plat
