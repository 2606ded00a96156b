// What the shell tests share: a test MIDlet and canvas that record every
// call the host makes on them, a headless desktop in a private runtime
// folder, an in-process host (window, display, runtime) for the frame-cycle
// tests, and the child side of whole program runs: WinMain in a child
// process started fresh (child_process.h, a scenario of the test binary),
// driven from a thread of its own through the layer's event injection.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "device/canvas.h"
#include "device/midlet.h"
#include "platform/gdi.h"
#include "platform/window.h"
#include "runtime/application.h"
#include "runtime/interfaces.h"

namespace hosttest {

// ------------------------------------------------------------- recording

// Calls seen by the test classes, as text ("press -999", "pointerPressed
// 200 100", "startApp", "paint"), in order; any thread.
class Recorder {
 public:
  void add(const std::string& event);
  std::vector<std::string> events() const;
  int count(const std::string& event) const;
  // Events starting with prefix, in order.
  std::vector<std::string> matching(const std::string& prefix) const;
  void clear();

 private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_events;
};
Recorder& recorder();

// Log lines (any thread).
Recorder& logLines();
void captureLog();

// The behaviour of the test classes.
struct TestConfig {
  // startApp makes the canvas current and (when gameThread) starts a
  // thread that repaints until destroyApp or endGame.
  bool makeCanvas = true;
  bool gameThread = true;
  // paint fills the whole screen with background, then the rectangles.
  uint32_t background = 0x00FF00;
  struct Box {
    int x, y, w, h;
    uint32_t colour;
  };
  std::vector<Box> boxes;
  // The game loop's sleep between frames.
  int frameSleepMs = 10;
  // When set, the game loop ends, calls notifyDestroyed and posts WM_CLOSE
  // to the main window in the same moment (both endings in one pass).
  bool closeWindowWhenEnding = false;
  // When set, key and pointer events are recorded with the frame they
  // reach and the tick count: "press 53 frame 10 tick 100360", the frame
  // being the next to be shown (presentedFrameCount() + 1).
  bool recordFrames = false;
  // When set, every paint ends with an immediate collection, as a game
  // that collects from its paint does.
  bool collectInPaint = false;
};
TestConfig& config();
// Asks the game loop to end (it then calls notifyDestroyed).
void endGame();

class TestCanvas : public javax_microedition_lcdui_Canvas, public java_lang_Runnable {
 public:
  ~TestCanvas() override;
  void* getInterface(jint classId) override;
  void keyPressed(jint code) override;
  void keyReleased(jint code) override;
  void pointerPressed(jint x, jint y) override;
  void pointerReleased(jint x, jint y) override;
  void pointerDragged(jint x, jint y) override;
  void showNotify() override;
  void hideNotify() override;
  void paint(javax_microedition_lcdui_Graphics* g) override;
  void run() override;

  // The screen graphics' state when paint began.
  static std::atomic<int> s_paintTranslateX, s_paintTranslateY;
  static std::atomic<int> s_paintClipW, s_paintClipH;
  static std::atomic<uint32_t> s_paintColour;
  static std::atomic<int> s_destroyed;
  // Between hideNotify and showNotify paint draws nothing (as the game
  // does while paused).
  static std::atomic<bool> s_hidden;
};

class TestMidlet : public javax_microedition_midlet_MIDlet {
 public:
  ~TestMidlet() override;
  void startApp() override;
  void pauseApp() override;
  void destroyApp(jboolean unconditional) override;

  TestCanvas* m_canvas;
  static std::atomic<int> s_destroyed;
};

// The class the host makes (setMidletClassOverride).
const MidletClass* testMidletClass();
// A class whose startApp shows nothing and starts nothing.
const MidletClass* idleMidletClass();

// Records what DrawTextW is asked to draw and paints the text rectangle's
// first row in the text colour, so that the screen shows where it went.
struct DrawnText {
  std::u16string text;
  plat::RECT rect;
  plat::UINT format;
  plat::COLORREF colour;
  int bkMode;
};
std::vector<DrawnText> drawnTexts();
void installTextRecorder();

// ------------------------------------------------------------- fixtures

// A private runtime folder (single-instance locks) and SDL's offscreen
// video; undone by the destructor.
class HeadlessDesktop {
 public:
  HeadlessDesktop();
  ~HeadlessDesktop();

 private:
  std::string m_dir;
  std::string m_oldRuntimeDir;
  bool m_hadRuntimeDir = false;
};

// The host brought up in this process as WinMain does (window, "GDI"
// display, ApplicationImpl::init with the test MIDlet, start-up messages
// dispatched), without the main loop; the tests pump with pump().
class InProcessHost : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Dispatches every waiting message to the window procedure.
  void pump();
  // Before init: the display is open and its buffer can be prepared.
  virtual void beforeInit() {}

  HeadlessDesktop* m_desktop = nullptr;
  ApplicationImpl* impl = nullptr;
  Application* app = nullptr;
};

// ------------------------------------------------ program runs (child side)

// What a program run's driver thread sees: checks that fail are collected
// and reported by the child at its exit.
class Checks {
 public:
  void fail(const std::string& what);
  void expect(bool condition, const std::string& what) {
    if (!condition) fail(what);
  }
  bool ok() const;
  std::string report() const;

 private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_failures;
};
Checks& checks();

// Polls condition every 5 ms for up to timeoutMs; false on timeout.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000);

// In the child process (a scenario, child_process.h): the headless
// desktop, the given MIDlet, the log captured, then WinMain on this thread
// while driver runs on another. The child ends
// (from WinMain's return or from the window path's exitProcess) with 0
// only when WinMain's code is 0 and no check failed; the failures and the
// counts of the teardown's log lines go to standard error.
// With ownRuntimeFolder false the child keeps the runtime folder it was
// given (two program runs that must meet).
int runProgram(const std::function<void()>& driver, const MidletClass* midlet = testMidletClass(),
               bool ownRuntimeFolder = true);

// The main window as another thread finds it.
plat::HWND mainWindow();

}  // namespace hosttest
