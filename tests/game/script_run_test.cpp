// The program played on the demo data in child processes with the fixed
// step and a fresh user data folder: the input scripts of tests/scripts,
// checked in the picture of their last frame, and the level-complete
// board's save of the furthest level, read back by a second run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "game/cgame.h"
#include "game/demo_play.h"
#include "host/child_process.h"
#include "platform/png_fixture.h"
#include "runtime/host/program_main.h"
#include "runtime/host/winmain.h"

namespace {

using demoplay::kStateGameplay;
using demoplay::kStateLoading;
using demoplay::kStateTitle;
constexpr jint kStateLevelComplete = 19;

// Once the title runs, level 0 is loaded as the level-complete board starts
// a level; after ten frames of play the level is complete (state 19), and
// the script's fire key leaves the board for level 1.
CHILD_SCENARIO(LevelZeroCompleted) {
  setFrameHook([](uint64_t) {
    static bool entered = false, done = false;
    static int played = 0;
    if (!entered && cGame::s_state == kStateTitle) {
      entered = true;
      demoplay::enterLevelAsTheBoardDoes(0);
    }
    if (!done && cGame::s_state == kStateGameplay && ++played == 10) {
      done = true;
      cGame::setState(kStateLevelComplete);
      childrun::reportValue("complete", 1);
    }
    if (done && cGame::s_state == kStateLoading) childrun::reportValue("next", cGame::s_level);
  });
  return programMain(argc, argv);
}

// The furthest level of the saved progress as the title sees it.
CHILD_SCENARIO(SavedFurthestLevel) {
  setFrameHook([](uint64_t) {
    static bool reported = false;
    if (!reported && cGame::s_state == kStateTitle) {
      reported = true;
      childrun::reportValue("furthest", cGame::getByte(cGame::s_saveBlock, cGame::kSaveLevelByte));
    }
  });
  return programMain(argc, argv);
}

using childrun::ChildOptions;
using childrun::ChildResult;

// Runs scripts/<name> for frames frames; the last frame's picture in *image.
void playScript(const std::string& name, int frames, PngImage* image) {
  const std::string png = demoplay::scratchFolder("script_run") + "/" + name + ".png";
  ChildResult r = childrun::runChild(childrun::programPath(),
                                     demoplay::playOptions(frames, std::string(TEST_SCRIPTS_FOLDER) + "/" + name, png));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  ASSERT_TRUE(readPng(png, image)) << png;
  std::filesystem::remove_all(std::filesystem::path(png).parent_path());
  ASSERT_EQ(image->width, 640);
  ASSERT_EQ(image->height, 480);
}

uint32_t rgbAt(const PngImage& image, int x, int y) {
  const uint8_t* p = image.at(x, y);
  return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

}  // namespace

TEST(ScriptRun, TheInGameMenuOpensOverLevelZeroFromATapOnTheTopRightCorner) {
  PngImage image;
  playScript("ingame_menu.keys", 520, &image);
  if (HasFatalFailure()) return;
  // The menu's box: a black border, a white fill.
  EXPECT_EQ(rgbAt(image, 27, 240), 0x000000u);
  EXPECT_EQ(rgbAt(image, 40, 240), 0xFFFFFFu);
  // The HUD stays above it: the lives picture (the hero's face, drawn in
  // skin and cap colours, outlined) at (5, 30).
  int lit = 0;
  for (int y = 30; y < 60; ++y)
    for (int x = 5; x < 39; ++x) {
      const uint32_t c = rgbAt(image, x, y);
      const int r = int(c >> 16), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
      if (r > 0xD0 && g < 0x60 && b < 0x60) ++lit;  // the cap's red
    }
  EXPECT_GT(lit, 40) << "no lives picture at (5, 30)";
}

TEST(ScriptRun, TheLevelCompleteBoardSavesTheFurthestLevelInTheRecordStore) {
  const std::string dir = demoplay::scratchFolder("board_save");
  std::filesystem::create_directories(dir + "/home");
  const std::string keys = dir + "/keys.txt";
  {
    // Fire held now and then long after the board has opened.
    std::string script;
    for (int frame = 300; frame <= 420; frame += 20)
      script += std::to_string(frame) + " key 5 down\n" + std::to_string(frame + 2) + " key 5 up\n";
    demoplay::writeScript(keys, script);
  }
  ChildOptions o = demoplay::playOptions(440, keys);
  o.folder = dir + "/home";
  ChildResult first = childrun::runScenario("LevelZeroCompleted", o);
  ASSERT_EQ(first.exitCode, 0) << first.output;
  ASSERT_EQ(first.value("complete"), "1") << "level 0 never played\n" << first.output;
  ASSERT_EQ(first.value("next"), "1") << first.output;

  // A fresh start in the same user folder reads level 1 back.
  o.args = demoplay::playOptions(200).args;
  ChildResult second = childrun::runScenario("SavedFurthestLevel", o);
  ASSERT_EQ(second.exitCode, 0) << second.output;
  EXPECT_EQ(second.value("furthest"), "1") << second.output;
  std::filesystem::remove_all(dir);
}
