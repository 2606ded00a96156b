// The whole program on the demo data, started as a child process as the
// host would be: the game's canvas, thread and state machine run the
// frames asked for, the frame is written, and the program ends cleanly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "game/cgame.h"
#include "host/child_process.h"
#include "platform/png_fixture.h"
#include "runtime/host/program_main.h"
#include "runtime/host/winmain.h"

namespace {

using childrun::ChildOptions;
using childrun::ChildResult;
using childrun::reportValue;

// The game's frame and state clocks after every presented frame (the hook
// runs on the presenting thread under the game lock).
CHILD_SCENARIO(GameFrames) {
  setFrameHook([](uint64_t frame) {
    reportValue("frame", (long long)frame);
    reportValue("s_frameCounter", cGame::s_frameCounter);
    reportValue("s_state", cGame::s_state);
    reportValue("s_stateFrames", cGame::s_stateFrames);
    reportValue("s_stateTime", cGame::s_stateTime);
  });
  return programMain(argc, argv);
}

// The game key 5's frame state after frames 9 to 14 and the frame clock.
CHILD_SCENARIO(GameKeys) {
  setFrameHook([](uint64_t frame) {
    if (frame < 9 || frame > 14) return;
    const char* state = cGame::isKeyPressed(5)    ? "pressed"
                        : cGame::isKeyReleased(5) ? "released"
                        : cGame::isKeyDown(5)     ? "held"
                                                  : "up";
    reportValue("key5", std::to_string(frame) + " " + state + " " + std::to_string(cGame::s_frameTime));
  });
  return programMain(argc, argv);
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

TEST(GameProgram, FiftyFramesRunAtTheFrameRateIntoTheSplashScreenAndEndCleanly) {
  const std::string png =
      (std::filesystem::temp_directory_path() / ("game_frames_" + std::to_string(getpid()) + ".png")).string();
  std::filesystem::remove(png);
  ChildOptions o;
  o.args = {"--headless", "--frames", "50", "--frame-png", png, "--data", childrun::demoDataFolder()};
  ChildResult r = childrun::runScenario("GameFrames", o);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(count(r.output, "Application::close"), 1) << r.output;
  EXPECT_EQ(count(r.output, "nothing to run"), 0) << r.output;
  EXPECT_GE(r.seconds, 1.9) << "at most 25 frames a second";
  // The limit closes the window from the message pump: a frame the game
  // thread was already painting may still be presented.
  const int lastFrame = std::stoi(r.value("frame"));
  EXPECT_GE(lastFrame, 50);
  EXPECT_LE(lastFrame, 51);
  EXPECT_GE(std::stoi(r.value("s_frameCounter")), 50);
  EXPECT_EQ(r.value("s_state"), "2") << "state 1 takes one tick, the splash screen lasts 140";
  const int frames = std::stoi(r.value("s_stateFrames"));
  EXPECT_GE(frames, 49);
  EXPECT_EQ(std::stoi(r.value("s_stateTime")), 50 * frames);
  PngImage image;
  ASSERT_TRUE(readPng(png, &image)) << r.output;
  EXPECT_EQ(image.width, 640);
  EXPECT_EQ(image.height, 480);
  for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {0, 479}, {639, 479}}) {
    const uint8_t* p = image.at(x, y);
    EXPECT_EQ(p[0] & p[1] & p[2], 255) << "the splash screen's white at " << x << ", " << y;
  }
  std::filesystem::remove(png);
}

TEST(GameProgram, AScriptedKeyReachesTheGameOnTheFramesItNamesInTwoRunsAlike) {
  char dir[] = "/tmp/game_keys_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string script = std::string(dir) + "/keys.txt";
  {
    std::FILE* f = std::fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("10 key 5 down\n12 key 5 up\n", f);
    std::fclose(f);
  }
  ChildOptions o;
  o.args = {"--headless", "--fixed-step", "--frames", "16", "--keys", script, "--data", childrun::demoDataFolder()};
  // Frame n paints at tick start + (n - 1) x 40.
  auto at = [](int frame, const char* state) {
    return std::to_string(frame) + " " + state + " " + std::to_string(100000 + (frame - 1) * 40);
  };
  const std::vector<std::string> want = {at(9, "up"),    at(10, "pressed"),  at(11, "held"),
                                         at(12, "released"), at(13, "up"), at(14, "up")};
  for (int round = 0; round < 2; ++round) {
    ChildResult r = childrun::runScenario("GameKeys", o);
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.values("key5"), want) << r.output;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
