// The window procedure of the one full-screen window and the input,
// focus, power and display-orientation handling it drives (UI thread).
//
// Keys become the displayable's keyPressed/keyReleased with the codes of
// translateKeyCode; the stylus becomes pointerPressed/pointerDragged/
// pointerReleased in 480 x 640 screen coordinates; gaining and losing the
// focus start and pause the MIDlet and show and hide the displayable;
// power transitions and a display orientation other than the native one
// pause and resume the application (Application::pauseApp/resumeApp,
// counted by m_paused). While the orientation is wrong every main-loop pass
// shows a wait screen and asks for the native orientation again.
#pragma once
#include <cstdint>

#include "platform/wintypes.h"
#include "platform/window.h"

// Key codes delivered to the displayable for Enter and the arrows.
constexpr int kKeyFire = -999;
constexpr int kKeySoftLeft = -6;
constexpr int kKeySoftRight = -7;
// Bytes of one power message as read from the queue.
constexpr int kPowerMessageBytes = 536;
// The volume keys' step of the left level.
constexpr uint32_t kVolumeStep = 6553;

// --- Globals of the window procedure ---
extern uint8_t g_windowActive;
// Set on focus loss: stylus moves are ignored and the next pen-up dropped.
extern uint8_t g_swallowPenUp;
// The orientation the program runs in: the native one (DMDO_0).
extern int32_t g_wantedOrientation;
// The orientation to give back at the end or on focus loss.
extern int32_t g_savedOrientation;
// The program just changed the orientation after a setting change.
extern uint8_t g_recaptureOrientation;
extern plat::HANDLE g_powerQueue;
extern plat::HANDLE g_powerNotifications;
// 480 / physical width and 640 / physical height (1.0 until the focus
// first comes).
extern float g_pointerScaleX;
extern float g_pointerScaleY;
// The application's pause was made by the orientation check (which then
// ends it when the orientation is right again; a power pause it leaves to
// the power's return).
extern uint8_t g_orientationPaused;

plat::LRESULT MainWndProc(plat::HWND window, plat::UINT message, plat::WPARAM wParam,
                          plat::LPARAM lParam);

// Enter and the arrows -999, the number pad '0'..'9', F1 -6, F2 -7, F8 '*',
// F9 '#'; every other code itself.
int translateKeyCode(int virtualKey);
// Physical to virtual coordinates, per axis whose factor is not 1.0:
// floor(v x factor + 0.5), the single-precision product widened to double,
// plus 0.5, narrowed to single.
void scalePointer(int* x, int* y);

void getDisplayOrientation(int32_t* orientation);
void setDisplayOrientation(int32_t orientation);
// 1 when the orientation is the native one (painting unblocked, and an
// application that this check paused resumed); 0 when the wait screen was
// shown (the application paused, painting blocked until the orientation is
// right, the native orientation asked for).
int checkDisplayOrientation();
// The black screen with the shell's "Please wait" in red, centred in the
// lower half.
void drawWaitScreen();

void startPowerNotifications();
void stopPowerNotifications();
// Reads every waiting power message: ON resumes a paused application; IDLE,
// SUSPEND or UNATTENDED pause a running one.
void processPowerMessages();
