// The demo levels' exits can be reached and stood in, played on the built
// demo data in a child process with the fixed step.
//
// Level 0's exit (a type 5 kind 0 box at the right end of the plateau)
// fires only for a hero standing on the ground inside it. The hero is put
// down on the plateau inside the box, against the world's right edge,
// walking right: it must land on plain ground there, clear of the thorns
// before the exit, and the level must complete with the hero's energy
// untouched. A hero that overlaps the thorns there bounces off them, is
// hurt again and again and never stands, so the level cannot end.
#include <gtest/gtest.h>

#include <string>

#include "game/cgame.h"
#include "game/demo_play.h"
#include "host/child_process.h"
#include "runtime/host/program_main.h"
#include "runtime/host/winmain.h"
#include "world/actor.h"
#include "world/hero.h"

namespace {

using demoplay::kStateGameplay;
using demoplay::kStateTitle;
constexpr jint kStateLevelComplete = 19;
constexpr jint kPx = 256;

// The hero set down inside level 0's exit box (world x 1840 to 1920) a
// little above the plateau (y 400), at the frame play starts; reported:
// the first frame of the board and the hero's least energy until then.
CHILD_SCENARIO(LevelZeroExitStoodIn) {
  setFrameHook([](uint64_t frame) {
    static bool entered = false, placed = false, done = false;
    static jint leastEnergy = 1000;
    if (!entered && cGame::s_state == kStateTitle) {
      entered = true;
      demoplay::enterLevelAsTheBoardDoes(0);
      return;
    }
    if (done || cGame::s_level != 0) return;
    cHero* hero = cGame::s_hero;
    if (!placed && cGame::s_state == kStateGameplay && hero) {
      placed = true;
      hero->m_x = 1890 * kPx;
      hero->m_y = 380 * kPx;
      hero->m_velX = 0;
      hero->m_velY = 0;
      childrun::reportValue("placed", std::to_string(frame));
      return;
    }
    if (!placed) return;
    if (cHero::s_energy < leastEnergy) leastEnergy = cHero::s_energy;
    if (cGame::s_state == kStateLevelComplete) {
      done = true;
      childrun::reportValue("board", std::to_string(frame));
      childrun::reportValue("energy", std::to_string(leastEnergy));
    }
  });
  return programMain(argc, argv);
}

}  // namespace

TEST(DemoLevelExits, LevelZeroCompletesForAHeroStandingInItsExit) {
  // Right held from the start: the hero walks into the world's edge and
  // stays inside the box.
  const std::string dir = demoplay::scratchFolder("level0_exit");
  const std::string keys = dir + "/keys.txt";
  demoplay::writeScript(keys, "150 key 6 down\n");
  childrun::ChildResult r = childrun::runScenario("LevelZeroExitStoodIn", demoplay::playOptions(600, keys));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  ASSERT_FALSE(r.value("placed").empty()) << "level 0 never played\n" << r.output;
  const int placed = std::stoi(r.value("placed"));
  ASSERT_FALSE(r.value("board").empty()) << "no board by frame 600: the hero never stood in the exit\n" << r.output;
  // Landing, the walk-out and the board's pause take well under 4 s.
  EXPECT_LT(std::stoi(r.value("board")) - placed, 100);
  EXPECT_EQ(r.value("energy"), "100") << "the hero touched the thorns inside the exit";
}
