// Internal links between the window, graphics, DirectDraw and video parts
// of the layer. Not for use outside platform/.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/window.h"

namespace plat::detail {

// --- The device screen (video.cpp) ---
// Guards the screen's pixels and every GDI and DirectDraw object.
std::recursive_mutex& screenMutex();
// The screen's pixels (width x height, no padding), made on first use.
// Caller holds screenMutex. Stays valid until videoShutdown frees it, which
// it does not do while pinned.
uint16_t* screenPixels();
void pinScreen();
void unpinScreen();
// The screen changed in a way the player sees: counts a frame and has the
// desktop window refreshed at the next pump. Caller holds screenMutex.
void screenPresented();

// --- The desktop window (video.cpp) ---
struct HostEvent {
  enum Kind {
    KeyDown,
    KeyUp,
    PenDown,
    PenMove,
    PenUp,
    FocusGained,
    FocusLost,
    Minimized,
    Restored,
    Close
  } kind;
  int vk = 0;  // keys
  bool repeat = false;
  int x = 0, y = 0;  // stylus, screen coordinates
};
using HostEventSink = void (*)(const HostEvent& event);

// Starts SDL video when needed and makes the desktop window. False, with a
// log line, when neither the desktop nor the headless drivers work.
bool videoOpenWindow(const std::string& titleUtf8, bool visible);
void videoCloseWindow();
void videoShowWindow(bool show);
void videoMinimizeWindow();
// Un-minimises, shows and raises the desktop window.
void videoRaiseWindow();
// On the SDL thread: pumps the desktop's events into sink and refreshes
// the desktop window when the screen changed. Elsewhere: nothing.
void videoPump(HostEventSink sink);

// True once per frame limit reached (setFrameLimit): the window part then
// asks the window shown on the desktop to close.
bool takeFrameLimitClose();

// --- Shell (shell.cpp) ---
bool desktopPowerEventsEnabled();

// --- Windows (window.cpp) ---
bool isWindow(HWND hwnd);
// Destroys every window and class without sending messages and empties the
// queue (videoShutdown).
void windowsReset();

// --- Pixel copies (gdi.cpp) ---
struct Surface565 {
  uint16_t* pixels;
  int width;
  int height;
  int pitch;  // bytes per row
};
// Copies sw x sh pixels at (sx, sy) of src onto w x h pixels at (x, y) of
// dst, stretching; dst is clipped, the source rectangle must lie inside
// src (checked by the callers). halftone averages, otherwise the nearest
// source pixel is taken. src and dst may be the same surface.
void stretch565(const Surface565& dst, int x, int y, int w, int h, const Surface565& src, int sx,
                int sy, int sw, int sh, bool halftone);

}  // namespace plat::detail
