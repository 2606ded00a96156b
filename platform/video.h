// The desktop side of the device screen: one SDL window (or SDL's offscreen
// video when headless), the device screen's pixels, frame capture, and
// synthetic desktop events for tests.
//
// Screen and window. The device screen is portrait, 480 x 640 RGB565 by
// default (setScreenSize). The game draws its landscape scenes turned by 90
// degrees onto it, so the desktop window shows the screen turned back: the
// window is landscape (640 x 480 at start, resizable) and shows the screen
// turned a quarter counter-clockwise, scaled with its aspect kept and
// centred with black bars. With W x H the screen size, screen pixel (dx, dy)
// appears at landscape pixel (dy, W - 1 - dx): the screen's top-left corner
// is at the bottom-left of the window, its top-right at the top-left (where
// the game's own origin is). Stylus points are mapped back the same way and
// clamped to the screen.
//
// Keyboard table: desktop keys -> the device's virtual keys (window.h), as
// WM_KEYDOWN / WM_KEYUP wParam. Keys not listed are not delivered (the
// device's system keys Escape, Home, F3, F4 and the logo keys stay with the
// desktop).
//
//   desktop key                     virtual key          the game gets
//   Return, keypad Enter            VK_RETURN (13)       -999 (fire)
//   Up, Down, Left, Right           VK_UP (38), VK_DOWN (40),
//                                   VK_LEFT (37), VK_RIGHT (39)  -999
//   F1                              VK_F1 (112)          -6 (left soft key)
//   F2                              VK_F2 (113)          -7 (right soft key)
//   F6, volume up key               VK_F6 (117)          device volume up
//   F7, volume down key             VK_F7 (118)          device volume down
//   F8                              VK_F8 (119)          '*'
//   F9                              VK_F9 (120)          '#'
//   keypad 0 .. 9                   VK_NUMPAD0..9 (96..105)  '0' .. '9'
//   0 .. 9 (top row, by position)   '0' .. '9' (48..57)  '0' .. '9'
//   A .. Z (by the keyboard layout) 'A' .. 'Z' (65..90)  unchanged
//
// The stylus is the left mouse button (touch screens give the same through
// SDL's touch-to-mouse events).
//
// Threads: the thread that creates the first window owns SDL; PeekMessageW
// pumps the desktop only on that thread. Presenting (gdi.h, ddraw.h) may
// happen on any thread; the desktop window is refreshed by the next pump.
#pragma once
#include <cstdint>
#include <vector>

namespace plat {

// Headless: SDL's offscreen video driver (dummy when offscreen is missing)
// and the null audio driver. Chosen by setHeadless(true), by the
// environment variable SKARNWOLD_HEADLESS set to anything but "" or "0",
// or when neither DISPLAY nor WAYLAND_DISPLAY is set. Also taken when the
// desktop's video cannot be opened. Decided when SDL starts.
void setHeadless(bool headless);
bool isHeadless();
// True once SDL video runs (after the first top-level window).
bool videoRunning();
// The name of the SDL video driver in use, or "" when not running.
const char* videoDriverName();
// Destroys every window and class, clears the message queue, closes SDL
// and frees the screen. GDI objects and DirectDraw objects are not touched.
void videoShutdown();

// The device screen size (GetSystemMetrics). Only before the screen exists
// (first GetDC, window or DirectDraw primary surface); false afterwards or
// for sizes outside 16..4096.
bool setScreenSize(int width, int height);
int screenWidth();
int screenHeight();

// Frames presented since start or the last videoShutdown (each StretchBlt
// or FillRect on a window DC, each unlock of or blit onto the DirectDraw
// primary surface).
uint64_t presentedFrameCount();
// A copy of the screen's RGB565 pixels, rows top to bottom, no padding.
std::vector<uint16_t> screenSnapshot();
// Writes the screen as the player sees it to an 8-bit RGB PNG: turned to
// landscape (height x width pixels, 640 x 480 by default, mapped as above)
// at the screen's own resolution, RGB565 expanded by repeating the top
// bits. False, with a log line, when the file cannot be written.
bool writeFramePng(const char* path);

// Runs a fixed number of frames: when the frame count reaches frames, the
// screen is written to pngPath (when not null or empty) as writeFramePng
// does, at once, on the presenting thread, and the next PeekMessageW on
// the SDL thread posts WM_CLOSE to the window shown on the desktop, as if
// the user had closed it. 0 frames turns it off. The count starts again
// from the call.
void setFrameLimit(uint64_t frames, const char* pngPath);
// Whether the last frame limit was reached (and its PNG written, when one
// was asked for: pngWritten). videoShutdown keeps the answer (the process
// reads it at its exit); setFrameLimit starts afresh.
bool frameLimitReached(bool* pngWritten = nullptr);

// The orientation of the device screen that a turn of the desktop's
// display gives (shell.h, DMDO_*): the quarter turns from the orientation
// the display had when the video started (SDL_DisplayOrientation values:
// 1 landscape, 2 landscape flipped, 3 portrait, 4 portrait flipped; 0
// unknown). Unknown orientations give DMDO_0. Where SDL reports a turn of
// the display, the screen's orientation follows it
// (simulateOrientationChange).
uint32_t orientationForDesktopTurn(int startOrientation, int nowOrientation);

// The desktop window's size in its own pixels (0 x 0 without a window),
// and resizing it (tests use it for the stylus mapping).
void hostWindowSize(int* width, int* height);
bool resizeHostWindow(int width, int height);
// The colour the desktop window shows at a point, as of the last refresh
// (a pump on the SDL thread); false outside the window or without one.
bool hostWindowPixel(int wx, int wy, uint8_t rgb[3]);
// Maps a desktop window point to a device screen point through the
// letter-boxing, scaling and turn described above. Pure.
void windowToScreen(int wx, int wy, int windowWidth, int windowHeight, int screenW, int screenH,
                    int* x, int* y);

// Synthetic desktop events, queued in SDL as if the desktop had sent them;
// the next PeekMessageW on the SDL thread turns them into messages. The
// window must exist. keyName is an SDL key name ("Return", "Up", "F1",
// "Keypad 0", "A", "VolumeUp"...); false for an unknown name.
bool injectKey(const char* keyName, bool down, bool repeat = false);
// Desktop window coordinates; button 1 is the left button (the stylus).
bool injectMouseButton(int wx, int wy, bool down, int button = 1);
bool injectMouseMotion(int wx, int wy);
enum class HostWindowEvent { FocusGained, FocusLost, Minimized, Restored, Close };
bool injectWindowEvent(HostWindowEvent event);

// Key names (injectKey's, any case): whether SDL knows the name, and
// whether the keyboard table above delivers that key to the device. Both
// work before SDL starts.
bool keyNameKnown(const char* keyName);
bool keyNameDelivered(const char* keyName);

}  // namespace plat
