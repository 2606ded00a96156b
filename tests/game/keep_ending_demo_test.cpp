// The last level and the ending on the demo data, in a child process on
// the built data.bar with the fixed step: the keep's exit stays shut while
// the keeper lives (nobody can walk past the final boss to the end), and
// the ending segment of the whole game (tests/scripts/whole_game/
// 10_ending.keys) leads from level 9's complete board through the credits
// and the promotion offer to a main menu painted afresh.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/cgame.h"
#include "game/demo_play.h"
#include "game/whole_game.h"
#include "host/child_process.h"
#include "platform/png_fixture.h"
#include "runtime/host/program_main.h"
#include "runtime/host/winmain.h"
#include "world/actor.h"
#include "world/hero.h"

namespace {

constexpr jint kStateMainMenu = 6, kStateCredits = 18, kStateLevelComplete = 19, kStatePromotionOffer = 30;
constexpr jint kLastLevel = 9;
constexpr jint kExitId = 18, kKeeperId = 14;
constexpr jint kFlagActive = 0x2000000;
// The frame of the title on which KEEP_MODE=board puts level 9's board.
constexpr int kBoardFrame = 200;

// KEEP_MODE=exit: level 9 is loaded as the previous board loads it and, on
// the first frame of play, the hero is put inside the exit's box; every
// frame of play reports "frame exit-active keeper-state". KEEP_MODE=board:
// level 9's complete board replaces the title at kBoardFrame. Both report
// every change of state as "frame state".
CHILD_SCENARIO(KeepEnding) {
  setFrameHook([](uint64_t frame) {
    static const std::string mode = std::getenv("KEEP_MODE") ? std::getenv("KEEP_MODE") : "";
    static jint lastState = -1;
    static bool started = false, placed = false;
    if (!started && cGame::s_state == demoplay::kStateTitle) {
      if (mode == "exit") {
        started = true;
        demoplay::enterLevelAsTheBoardDoes(kLastLevel);
      } else if (mode == "board" && frame == uint64_t(kBoardFrame)) {
        started = true;
        demoplay::showBoardOf(kLastLevel);
      }
    }
    if (cGame::s_state != lastState)
      childrun::reportValue("path", std::to_string(frame) + " " + std::to_string(cGame::s_state));
    lastState = cGame::s_state;
    if (mode != "exit" || cGame::s_state != demoplay::kStateGameplay || !cGame::s_hero) return;
    if (!placed) {
      placed = true;
      cGame::s_hero->m_x = 1860 << 8;
      cGame::s_hero->m_y = 430 << 8;
    }
    cActor* exit = cGame::getActorById(kExitId);
    cActor* keeper = cGame::getActorById(kKeeperId);
    childrun::reportValue("play", std::to_string(frame) + " " +
                                      std::to_string(exit && (exit->m_flags & kFlagActive) ? 1 : 0) + " " +
                                      std::to_string(keeper ? keeper->m_state : -99));
  });
  return programMain(argc, argv);
}

// The states of a "path" report in order, without their frames.
std::vector<int> statesOf(const childrun::ChildResult& r) {
  std::vector<int> out;
  for (const std::string& p : r.values("path")) out.push_back(std::stoi(p.substr(p.find(' ') + 1)));
  return out;
}

bool inOrder(const std::vector<int>& states, const std::vector<int>& wanted) {
  size_t k = 0;
  for (int s : states)
    if (k < wanted.size() && s == wanted[k]) ++k;
  return k == wanted.size();
}

// Pixels of the picture in the rectangle [x0, x1) x [y0, y1) that are
// brighter than dark grey in every channel (text and buttons, not the
// black screen).
long brightPixels(const PngImage& image, int x0, int y0, int x1, int y1) {
  long n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint8_t* p = image.at(x, y);
      if (p[0] > 0x60 && p[1] > 0x60 && p[2] > 0x60) ++n;
    }
  return n;
}

uint32_t rgbAt(const PngImage& image, int x, int y) {
  const uint8_t* p = image.at(x, y);
  return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

}  // namespace

// With the keeper alive, a hero standing in the exit's box does not end the
// level: the exit waits, inactive, for the trigger that the keeper's
// removal fires. (Walking straight past the keeper used to complete the
// last level without the fight.)
TEST(KeepDemo, TheExitStaysShutWhileTheKeeperLives) {
  childrun::ChildOptions o = demoplay::playOptions(420);
  o.env.push_back({"KEEP_MODE", "exit"});
  const childrun::ChildResult r = childrun::runScenario("KeepEnding", o);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::vector<std::string> play = r.values("play");
  ASSERT_GE(play.size(), 200u) << "too little play:\n" << r.output;
  for (const std::string& line : play) {
    int frame = 0, active = 0, keeper = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d %d %d", &frame, &active, &keeper), 3) << line;
    EXPECT_EQ(active, 0) << "the exit is active at frame " << frame;
    EXPECT_GE(keeper, 0) << "the keeper is gone at frame " << frame;
  }
  for (int s : statesOf(r)) EXPECT_NE(s, kStateLevelComplete) << "the level completed with the keeper alive";
}

// The ending segment from level 9's board: fire -> the credits scrolling
// (their picture shows text in the middle of the screen, none at the top)
// -> the right soft key -> the promotion offer (its question and its two
// buttons) -> "No" -> the main menu, whose picture shows the menu and
// nothing of the offer behind it.
TEST(EndingDemo, TheLastBoardLeadsThroughTheCreditsAndTheOfferToACleanMainMenu) {
  wholegame::Segment ending;
  ASSERT_NO_THROW(ending = wholegame::readSegment(std::string(TEST_SCRIPTS_FOLDER) + "/whole_game/10_ending.keys"));
  // The board shows from frame kBoardFrame: the segment starts on the next.
  wholegame::Segment title{"title", kBoardFrame, {}};
  // The main menu captured once it is settled, at the segment's last frame.
  ending.lines.push_back(std::to_string(ending.length) + " png menu.png");
  const std::vector<wholegame::Segment> parts = {title, ending};

  const std::string dir = demoplay::scratchFolder("keep_ending");
  const std::string keys = dir + "/keys.txt";
  std::ofstream(keys) << wholegame::compose(parts, dir);
  childrun::ChildOptions o = demoplay::playOptions(wholegame::totalFrames(parts), keys);
  o.env.push_back({"KEEP_MODE", "board"});
  const childrun::ChildResult r = childrun::runScenario("KeepEnding", o);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::vector<int> states = statesOf(r);
  ASSERT_FALSE(states.empty());
  EXPECT_TRUE(inOrder(states, {kStateLevelComplete, kStateCredits, kStatePromotionOffer, kStateMainMenu}))
      << r.output;
  EXPECT_EQ(states.back(), kStateMainMenu) << r.output;

  PngImage credits, offer, menu;
  ASSERT_TRUE(readPng(dir + "/credits.png", &credits));
  ASSERT_TRUE(readPng(dir + "/offer.png", &offer));
  ASSERT_TRUE(readPng(dir + "/menu.png", &menu));
  // Credits: the lines are in the screen's middle band, the top is clear.
  EXPECT_GT(brightPixels(credits, 100, 180, 540, 420), 2000);
  EXPECT_EQ(brightPixels(credits, 0, 0, 640, 150), 0);
  // The offer: the question above two buttons of the menu's blue.
  EXPECT_GT(brightPixels(offer, 60, 238, 580, 266), 1000);
  EXPECT_EQ(rgbAt(offer, 150, 325), 0x94BAF7u);
  EXPECT_EQ(rgbAt(offer, 150, 393), 0x94BAF7u);
  // The main menu: its rows are painted; left of them, where the offer's
  // question began, the screen is black (no stale pixels of the offer).
  EXPECT_EQ(rgbAt(menu, 150, 212), rgbAt(offer, 150, 325)) << "no menu row";
  EXPECT_EQ(brightPixels(menu, 40, 236, 98, 270), 0) << "the offer shows through the main menu";
  std::filesystem::remove_all(dir);
}
