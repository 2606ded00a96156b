// Whole program runs: WinMain over the headless layer in a child process
// started fresh (a scenario of this binary, child_process.h), with the test
// MIDlet, driven through the layer's event injection from a thread of the
// child. Each run reports its failed checks and how often the teardown ran
// on its standard error.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "host/child_process.h"
#include "platform/audio.h"
#include "platform/png_fixture.h"
#include "platform/font.h"
#include "platform/shell.h"
#include "platform/video.h"
#include "runtime/application.h"
#include "runtime/host/options.h"
#include "runtime/host/winmain.h"
#include "shell_fixture.h"

using namespace plat;
using namespace hosttest;
using childrun::ChildOptions;
using childrun::ChildResult;
using childrun::runScenario;

namespace {

// ------------------------------------------------------------ helpers

#define CHECK(cond) checks().expect((cond), #cond)

void expectClean(const ChildResult& r) {
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("teardowns: 1 shutdowns: 1"), std::string::npos) << r.output;
}

// The desktop window point that shows screen point (x, y).
bool windowPointFor(int x, int y, int* wx, int* wy) {
  int ww = 0, wh = 0;
  hostWindowSize(&ww, &wh);
  for (int py = 0; py < wh; ++py) {
    for (int px = 0; px < ww; ++px) {
      int sx, sy;
      windowToScreen(px, py, ww, wh, screenWidth(), screenHeight(), &sx, &sy);
      if (sx == x && sy == y) {
        *wx = px;
        *wy = py;
        return true;
      }
    }
  }
  return false;
}

bool tapAt(int x, int y, bool withMove = false) {
  int wx, wy;
  if (!windowPointFor(x, y, &wx, &wy)) return false;
  bool ok = injectMouseButton(wx, wy, true);
  if (withMove) ok = injectMouseMotion(wx + 1, wy) && ok;
  return injectMouseButton(wx, wy, false) && ok;
}

// Waits for the game to be painting, with the window active.
void waitForFrames() {
  if (waitFor([] { return recorder().count("paint") >= 2; })) return;
  checks().fail("the game never painted");
  PostMessageW(mainWindow(), WM_CLOSE, 0, 0);  // end the run
}

bool waitForEvent(const std::string& event, int n = 1) {
  if (waitFor([&] { return recorder().count(event) >= n; })) return true;
  checks().fail("no \"" + event + "\" (" + std::to_string(n) + ") came");
  return false;
}

// Ends the game the normal way and lets the program finish.
void finish() { endGame(); }

std::vector<std::string> keyEvents() {
  std::vector<std::string> out;
  for (const auto& e : recorder().events())
    if (e.rfind("press ", 0) == 0 || e.rfind("release ", 0) == 0) out.push_back(e);
  return out;
}

// A child run of the named scenario of this file.
ChildResult runRun(const std::string& scenario, ChildOptions options = {}) {
  return runScenario(scenario, options);
}

// ------------------------------------------------------------- endings

CHILD_SCENARIO(NothingToRun) { return runProgram([] {}, idleMidletClass()); }

TEST(ProgramRun, WithNothingToRunItLogsAndEndsCleanly) {
  ChildResult r = runRun("NothingToRun");
  expectClean(r);
  EXPECT_NE(r.output.find("Application::startApp: the MIDlet shows nothing and runs no thread; nothing to run"),
            std::string::npos)
      << r.output;
}

CHILD_SCENARIO(NoMidletClass) {
  static const MidletClass none = {[]() -> javax_microedition_midlet_MIDlet* { return nullptr; }, nullptr,
                                   nullptr};
  return runProgram([] {}, &none);
}

TEST(ProgramRun, WithoutAMidletClassItLogsAndEndsCleanly) {
  ChildResult r = runRun("NoMidletClass");
  expectClean(r);
  EXPECT_NE(r.output.find("the MIDlet cannot be made; nothing to run"), std::string::npos) << r.output;
}

CHILD_SCENARIO(EndAndCloseInOnePass) {
  config().closeWindowWhenEnding = true;
  return runProgram([] {
    waitForFrames();
    finish();
  });
}

TEST(ProgramRun, MidletEndingAndWindowClosingInOnePassTearDownOnce) { expectClean(runRun("EndAndCloseInOnePass")); }

// The window closes while the game thread collects from its paint, frame
// after frame: the end must not stop that thread inside a collection
// (holding the collection lock the end then waits for).
CHILD_SCENARIO(CloseWhileCollecting) {
  config().collectInPaint = true;
  config().frameSleepMs = 0;
  return runProgram([] {
    waitForFrames();
    waitForEvent("paint", 20);
    injectWindowEvent(HostWindowEvent::Close);
    std::this_thread::sleep_for(std::chrono::seconds(20));
    checks().fail("the process did not end after the window closed");
  });
}

TEST(ProgramRun, ClosingTheWindowWhileTheGameCollectsEndsCleanly) {
  for (int run = 0; run < 6; ++run) {
    SCOPED_TRACE(run);
    ChildOptions o;
    o.timeoutMs = 15000;
    ChildResult r = runRun("CloseWhileCollecting", o);
    ASSERT_FALSE(r.timedOut) << "the end waited for ever\n" << r.output;
    expectClean(r);
  }
}

CHILD_SCENARIO(CloseWithLogFile) {
  g_logToFile = 1;
  g_logFilePath = getenv("HOST_TEST_LOG");
  return runProgram([] {
    waitForFrames();
    injectWindowEvent(HostWindowEvent::Close);
    // The window path ends the process from the pump.
    std::this_thread::sleep_for(std::chrono::seconds(20));
    checks().fail("the process did not end after the window closed");
  });
}

TEST(ProgramRun, ClosingTheWindowTearsDownAndTheLogFileHoldsItAll) {
  const std::string log = std::filesystem::temp_directory_path() / ("host_log_" + std::to_string(getpid()) + ".txt");
  { std::ofstream(log) << "an older run's log that must go\n"; }
  ChildOptions o;
  o.env = {{"HOST_TEST_LOG", log}};
  ChildResult r = runRun("CloseWithLogFile", o);
  expectClean(r);
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  std::filesystem::remove(log);
  const std::string s = text.str();
  EXPECT_EQ(s.find("an older run"), std::string::npos) << "truncated at the start";
  EXPECT_NE(s.find("new MemoryManagers"), std::string::npos) << s;
  EXPECT_NE(s.find("Application::close"), std::string::npos) << s;
  const std::string last = "shutdownShell: the device is given back\n";
  ASSERT_GE(s.size(), last.size());
  EXPECT_EQ(s.substr(s.size() - last.size()), last) << "the teardown's last line is in the file";
  EXPECT_EQ(r.output.find("new MemoryManagers"), std::string::npos) << "nothing went to standard output";
}

// -------------------------------------------------------------- input

CHILD_SCENARIO(FireKeys) {
  return runProgram([] {
    waitForFrames();
    for (const char* key : {"Return", "Up", "Down", "Left", "Right"}) {
      injectKey(key, true);
      injectKey(key, false);
    }
    waitFor([] { return keyEvents().size() >= 10; });
    std::vector<std::string> want;
    for (int i = 0; i < 5; ++i) {
      want.push_back("press -999");
      want.push_back("release -999");
    }
    checks().expect(keyEvents() == want, "ten fire events, press then release");
    // The soft keys and the number pad through the same table.
    injectKey("F1", true);
    injectKey("Keypad 7", false);
    waitFor([] { return keyEvents().size() >= 12; });
    std::vector<std::string> k = keyEvents();
    checks().expect(k.size() == 12 && k[10] == "press -6" && k[11] == "release 55", "soft key and digit");
    finish();
  });
}

TEST(ProgramRun, EnterAndTheArrowsArriveAsFireOnPressAndRelease) { expectClean(runRun("FireKeys")); }

CHILD_SCENARIO(VolumeKeys) {
  return runProgram([] {
    waitForFrames();
    waveOutSetVolume(nullptr, 60000);
    injectKey("F6", true);
    injectKey("F6", false);
    bool up = waitFor([] {
      uint32_t v = 0;
      waveOutGetVolume(nullptr, &v);
      return (v & 0xFFFF) == 65535;
    });
    CHECK(up);
    waveOutSetVolume(nullptr, 5000);
    injectKey("F7", true);
    injectKey("F7", false);
    bool down = waitFor([] {
      uint32_t v = 0;
      waveOutGetVolume(nullptr, &v);
      return (v & 0xFFFF) == 0;
    });
    CHECK(down);
    injectKey("A", true);  // a marker behind them
    waitFor([] { return !keyEvents().empty(); });
    checks().expect(keyEvents() == std::vector<std::string>{"press 65"}, "only the marker reached the game");
    finish();
  });
}

TEST(ProgramRun, VolumeKeysChangeTheVolumeAndNeverReachTheGame) { expectClean(runRun("VolumeKeys")); }

CHILD_SCENARIO(SystemKeys) {
  return runProgram([] {
    waitForFrames();
    HWND w = mainWindow();
    for (WPARAM key : {WPARAM(VK_F4), WPARAM(VK_F3), WPARAM(VK_ESCAPE)}) {
      PostMessageW(w, WM_KEYDOWN, key, 1);
      PostMessageW(w, WM_KEYUP, key, LPARAM(0xC0000001u));
    }
    // The first key-up minimises the window: the focus goes.
    waitForEvent("hideNotify");
    CHECK(waitFor([] { return GetForegroundWindow() == nullptr; }));
    // The rest of the focus loss follows the game's pause.
    CHECK(waitFor([] { return shellState().taskBarVisible && !shellState().allKeys; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));  // three 200 ms steps aside
    checks().expect(keyEvents().empty(), "no system key reached the game");
    // Back in front: the MIDlet and the game are started again.
    injectWindowEvent(HostWindowEvent::FocusGained);
    waitForEvent("showNotify", 2);
    CHECK(shellState().allKeys);
    CHECK(!shellState().taskBarVisible);
    finish();
  });
}

TEST(ProgramRun, AllKeysModeHandsTheEndKeyToTheSystemAndSteps) { expectClean(runRun("SystemKeys")); }

CHILD_SCENARIO(PenUpAfterFocusLoss) {
  return runProgram([] {
    waitForFrames();
    injectWindowEvent(HostWindowEvent::FocusLost);
    waitForEvent("hideNotify");
    CHECK(recorder().count("pauseApp") == 1);
    injectWindowEvent(HostWindowEvent::FocusGained);
    waitForEvent("showNotify", 2);
    CHECK(tapAt(100, 50, true));  // pressed, moved, released
    CHECK(tapAt(10, 20));         // pressed, released
    waitFor([] { return recorder().matching("pointer").size() >= 3; });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<std::string> want = {"pointerPressed 100 50", "pointerPressed 10 20", "pointerReleased 10 20"};
    checks().expect(recorder().matching("pointer") == want, "the move and the first pen-up are dropped");
    finish();
  });
}

TEST(ProgramRun, AfterAFocusLossTheFirstPenUpIsDroppedAndMovesIgnored) { expectClean(runRun("PenUpAfterFocusLoss")); }

CHILD_SCENARIO(SmallScreenTaps) {
  setScreenSize(240, 320);
  return runProgram([] {
    waitForFrames();
    CHECK(tapAt(100, 50, true));
    waitFor([] { return recorder().matching("pointer").size() >= 3; });
    std::vector<std::string> want = {"pointerPressed 200 100", "pointerDragged 202 100", "pointerReleased 200 100"};
    std::vector<std::string> got = recorder().matching("pointer");
    checks().expect(got.size() == 3 && got[0] == want[0] && got[2] == want[2],
                    "a tap at (100, 50) arrives at (200, 100)");
    finish();
  });
}

TEST(ProgramRun, OnASmallScreenTapsArriveInVirtualCoordinates) { expectClean(runRun("SmallScreenTaps")); }

// -------------------------------------------- orientation and power

struct Language {
  const char* locale;
  const char16_t* wait;
};

// The wait text the child's language gives (its LANG, set by the test).
CHILD_SCENARIO(TurnAndBack) {
  const std::u16string wait = std::strncmp(getenv("LANG") ? getenv("LANG") : "", "de", 2) == 0
                                  ? u"Bitte warten"
                                  : u"Please wait";
  installTextRecorder();
  return runProgram([wait] {
    waitForFrames();
    // The device is held turned and the program cannot turn it back.
    setOrientationLocked(true);
    simulateOrientationChange(DMDO_90);
    waitForEvent("hideNotify");
    CHECK(waitFor([] { return !drawnTexts().empty(); }));
    std::vector<DrawnText> texts = drawnTexts();
    if (!texts.empty()) {
      const DrawnText& t = texts.back();
      checks().expect(t.text == wait, "the shell's wait text");
      CHECK(t.colour == RGB(255, 0, 0));
      CHECK(t.bkMode == TRANSPARENT);
      CHECK(t.format == DT_CENTER);
      CHECK(t.rect.left == 0 && t.rect.top == 320 && t.rect.right == 480 && t.rect.bottom == 640);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Black, with red where the text went (a look between the fill and
    // the text of one pass is taken again).
    CHECK(waitFor([] {
      std::vector<uint16_t> screen = screenSnapshot();
      return screen[0] == 0 && screen[100 * 480 + 300] == 0 && screen[320 * 480 + 240] == 0xF800;
    }));
    CHECK(recorder().count("pauseApp") == 1);  // once, though redrawn every pass
    CHECK(drawnTexts().size() > texts.size());
    // Turned back: the next pass resumes.
    setOrientationLocked(false);
    const int paints = recorder().count("paint");
    simulateOrientationChange(DMDO_0);
    waitForEvent("showNotify", 2);
    CHECK(waitFor([paints] { return recorder().count("paint") > paints + 2; }));
    finish();
  });
}

class OrientationRun : public ::testing::TestWithParam<Language> {};

TEST_P(OrientationRun, TurningPausesAndShowsTheWaitScreenAndTurningBackResumes) {
  ChildOptions o;
  o.env = {{"LANG", GetParam().locale}};
  o.unsetEnv = {"LC_ALL", "LC_MESSAGES"};
  expectClean(runRun("TurnAndBack", o));
}

constexpr int kNoFont = 77;

CHILD_SCENARIO(WaitScreenFont) {
  if (!installGdiText()) return kNoFont;
  return runProgram([] {
    waitForFrames();
    setOrientationLocked(true);
    simulateOrientationChange(DMDO_270);
    waitForEvent("hideNotify");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Taken again when the look fell between a pass's fill and its text.
    bool shown = waitFor([] {
      std::vector<uint16_t> screen = screenSnapshot();
      int red = 0, other = 0, redAbove = 0, left = 480, right = 0;
      for (int y = 0; y < 640; ++y) {
        for (int x = 0; x < 480; ++x) {
          const uint16_t p = screen[size_t(y) * 480 + x];
          if (p == 0xF800) {
            ++red;
            redAbove += y < 320;
            left = std::min(left, x);
            right = std::max(right, x);
          } else if (p != 0) {
            ++other;
          }
        }
      }
      // Monochrome red glyphs on black, in the lower half, centred.
      return red > 50 && other == 0 && redAbove == 0 && std::abs((left + right) / 2 - 240) <= 3;
    });
    CHECK(shown);
    setOrientationLocked(false);
    simulateOrientationChange(DMDO_0);
    waitForEvent("showNotify", 2);
    finish();
  });
}

TEST(ProgramRun, TheWaitScreenShowsTheTextInRedOnBlackWithTheSystemFont) {
  ChildResult r = runRun("WaitScreenFont");
  if (r.exitCode == kNoFont) GTEST_SKIP() << "the system font is not installed";
  expectClean(r);
}

INSTANTIATE_TEST_SUITE_P(Languages, OrientationRun,
                         ::testing::Values(Language{"C", u"Please wait"}, Language{"de_DE.UTF-8", u"Bitte warten"}),
                         [](const auto& info) { return std::string(info.param.locale[0] == 'C' ? "English" : "German"); });

CHILD_SCENARIO(PowerTransitions) {
  enableDesktopPowerEvents(true);
  return runProgram([] {
    waitForFrames();
    CHECK(simulatePowerTransition(POWER_STATE_SUSPEND, u"suspend") == 1);
    waitForEvent("hideNotify");
    // The main loop's orientation check (the orientation is right) does
    // not end a power pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    CHECK(recorder().count("showNotify") == 1);
    CHECK(simulatePowerTransition(POWER_STATE_IDLE, u"idle") == 1);  // paused already
    CHECK(simulatePowerTransition(POWER_STATE_ON, u"on") == 1);
    waitForEvent("showNotify", 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    CHECK(recorder().count("pauseApp") == 1);
    // A continue after a stop the process could not see: away and back.
    raise(SIGCONT);
    waitForEvent("showNotify", 3);
    CHECK(recorder().count("pauseApp") == 2);
    finish();
  });
}

TEST(ProgramRun, PowerTransitionsAndATerminalStopPauseAndResume) { expectClean(runRun("PowerTransitions")); }

// ---------------------------------------------------- single instance

// The first run: behind another window, it says so in a file, then waits
// for a second start to bring it to the front.
CHILD_SCENARIO(FirstInstance) {
  return runProgram(
      [] {
        waitForFrames();
        injectWindowEvent(HostWindowEvent::FocusLost);
        waitForEvent("hideNotify");
        { std::ofstream(std::string(getenv("XDG_RUNTIME_DIR")) + "/first-is-behind") << "1"; }
        // The second start asks this one to come to the front.
        waitForEvent("showNotify", 2);
        finish();
      },
      testMidletClass(), false);
}

TEST(ProgramRun, ASecondStartBringsTheFirstToTheFrontAndEndsWithZero) {
  // One folder (runtime folder, single-instance locks) for both runs.
  char tmpl[] = "/tmp/host_second_start_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  ChildOptions o;
  o.folder = tmpl;
  std::future<ChildResult> first = std::async(std::launch::async, [o] { return runRun("FirstInstance", o); });
  const std::string ready = std::string(tmpl) + "/runtime/first-is-behind";
  const bool behind = waitFor([&] { return std::filesystem::exists(ready); }, 30000);
  EXPECT_TRUE(behind);
  // The second start is the program itself.
  ChildOptions second = o;
  second.args = {"--headless", "--data", childrun::demoDataFolder()};
  ChildResult r2 = childrun::runChild(childrun::programPath(), second);
  EXPECT_EQ(r2.exitCode, 0) << r2.output;
  EXPECT_NE(r2.output.find("WinMain: the program runs already; it was asked to come to the front"), std::string::npos)
      << r2.output;
  EXPECT_EQ(r2.output.find("video: SDL video driver"), std::string::npos) << "the second start opens no window";
  ChildResult r1 = first.get();
  expectClean(r1);
  std::error_code ec;
  std::filesystem::remove_all(tmpl, ec);
}

// --------------------------------------------------------- frame PNG

struct FrameCase {
  int screenW, screenH;
  const char* name;
};

// The switches come as the program's (argv); the screen size from the
// environment.
CHILD_SCENARIO(FramePng) {
  setScreenSize(atoi(getenv("HOST_TEST_SCREEN_W")), atoi(getenv("HOST_TEST_SCREEN_H")));
  HostOptions options;
  if (!parseHostOptions(argc, argv, &options, nullptr)) return 3;
  applyHostOptions(options);
  // Green, with red at the device's top-left and blue at its
  // bottom-right.
  config().background = 0x00FF00;
  config().boxes = {{0, 0, 120, 40, 0xFF0000}, {400, 600, 80, 40, 0x0000FF}};
  return runProgram([] {});  // the frame limit closes the window
}

class FramePngRun : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FramePngRun, TheWrittenFrameShowsTheScreenUprightAndScaled) {
  const FrameCase c = GetParam();
  const std::string png = std::filesystem::temp_directory_path() /
                          ("host_frame_" + std::string(c.name) + "_" + std::to_string(getpid()) + ".png");
  std::filesystem::remove(png);
  ChildOptions o;
  o.args = {"--headless", "--frames", "5", "--frame-png", png};
  o.env = {{"HOST_TEST_SCREEN_W", std::to_string(c.screenW)}, {"HOST_TEST_SCREEN_H", std::to_string(c.screenH)}};
  ChildResult r = runRun("FramePng", o);
  expectClean(r);
  PngImage image;
  ASSERT_TRUE(readPng(png, &image)) << r.output;
  // Landscape: height x width of the screen.
  EXPECT_EQ(image.width, c.screenH);
  EXPECT_EQ(image.height, c.screenW);
  std::filesystem::remove(png);
  // Expected colours at points given in device (480 x 640) coordinates:
  // device (dx, dy) is screen (dx s, dy s) and shows at (dy s, W - 1 - dx s).
  const double s = c.screenW / 480.0;
  struct Probe {
    int dx, dy;
    uint8_t r, g, b;
  } probes[] = {
      {4, 4, 255, 0, 0},     {110, 34, 255, 0, 0},  {130, 10, 0, 255, 0}, {4, 50, 0, 255, 0},
      {476, 636, 0, 0, 255}, {406, 606, 0, 0, 255}, {390, 620, 0, 255, 0}, {240, 320, 0, 255, 0},
  };
  for (const Probe& p : probes) {
    const int lx = int(p.dy * s), ly = c.screenW - 1 - int(p.dx * s);
    const uint8_t* px = image.at(lx, ly);
    EXPECT_EQ(px[0], p.r) << p.dx << "," << p.dy;
    EXPECT_EQ(px[1], p.g) << p.dx << "," << p.dy;
    EXPECT_EQ(px[2], p.b) << p.dx << "," << p.dy;
  }
  // The game's origin (the device's top-right) is the view's top-left.
  const uint8_t* corner = image.at(0, 0);
  EXPECT_EQ(corner[1], 255) << "green at the top-left of the view";
}

// The program itself: the frame limit's PNG is checked at the exit that
// the window path takes after its teardown.
TEST(ProgramRun, TheProgramWritesTheFramePngAndEndsWithZero) {
  const std::string png =
      std::filesystem::temp_directory_path() / ("host_program_frame_" + std::to_string(getpid()) + ".png");
  std::filesystem::remove(png);
  ChildOptions o;
  o.args = {"--headless", "--frames", "3", "--frame-png", png, "--data", childrun::demoDataFolder()};
  ChildResult r = childrun::runChild(childrun::programPath(), o);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.output.find("the frame PNG was not written"), std::string::npos) << r.output;
  PngImage image;
  EXPECT_TRUE(readPng(png, &image)) << r.output;
  EXPECT_EQ(image.width, 640);
  std::filesystem::remove(png);
}

INSTANTIATE_TEST_SUITE_P(Screens, FramePngRun,
                         ::testing::Values(FrameCase{480, 640, "device"}, FrameCase{240, 320, "small"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
