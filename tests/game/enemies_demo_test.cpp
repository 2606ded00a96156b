// The enemies on the demo data, as the player meets them: the whole
// program (a child process on the built data.bar, fixed step) is taken from
// the title screen into an enemy level by the game's own loading path, as
// the level complete screen starts the next level. A frame hook reports the
// watched actors every frame of play; the captured frames show the
// swooper's magenta moving as it patrols.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/cgame.h"
#include "gamelib/sprite.h"
#include "host/host_fixture.h"
#include "game/demo_play.h"
#include "host/child_process.h"
#include "platform/png.h"
#include "platform/png_fixture.h"
#include "runtime/host/program_main.h"
#include "runtime/host/winmain.h"
#include "world/actor.h"
#include "world/demo_level_load.h"
#include "world/hero.h"

namespace {

using childrun::ChildOptions;
using childrun::ChildResult;

using demoplay::kStateGameplay;
using demoplay::kStateTitle;
constexpr jint kFlagActive = 0x2000000;

// DEMO_LEVEL names the level, DEMO_IDS the actor ids to watch (a comma
// list; DEMO_HERO, when set, the hero's starting x and y). After every frame of play, per watched actor: "frame id type state
// x y active".
CHILD_SCENARIO(EnemiesDemoPlay) {
  setFrameHook([](uint64_t frame) {
    static bool entered = false;
    static std::vector<int> ids;
    if (!entered && cGame::s_state == kStateTitle) {
      entered = true;
      std::istringstream list(std::getenv("DEMO_IDS") ? std::getenv("DEMO_IDS") : "");
      for (std::string id; std::getline(list, id, ',');) ids.push_back(std::stoi(id));
      demoplay::enterLevelAsTheBoardDoes(std::atoi(std::getenv("DEMO_LEVEL") ? std::getenv("DEMO_LEVEL") : "0"));
    }
    if (cGame::s_state != kStateGameplay || !cGame::s_hero) return;
    // DEMO_HERO "x y" (a look at a level's far part): the hero starts there.
    static bool placed = false;
    if (!placed && std::getenv("DEMO_HERO")) {
      std::istringstream at(std::getenv("DEMO_HERO"));
      int x = 0, y = 0;
      at >> x >> y;
      cGame::s_hero->m_x = x << 8;
      cGame::s_hero->m_y = y << 8;
    }
    placed = true;
    childrun::reportValue("camera", std::to_string(frame) + ' ' + std::to_string(cGame::s_cameraX) + ' ' +
                                        std::to_string(cGame::s_cameraY + cGame::s_layerBobY));
    for (int id : ids) {
      cActor* a = cGame::getActorById(id);
      if (!a) continue;
      std::ostringstream line;
      line << frame << ' ' << id << ' ' << a->m_type << ' ' << a->m_state << ' ' << (a->m_x >> 8) << ' '
           << (a->m_y >> 8) << ' ' << ((a->m_flags & kFlagActive) ? 1 : 0);
      childrun::reportValue("actor", line.str());
    }
  });
  return programMain(argc, argv);
}

struct Seen {
  int type, state, x, y;
  bool active;
};
// seen[id][frame]
using Sightings = std::map<int, std::map<int, Seen>>;

Sightings sightings(const ChildResult& r) {
  Sightings out;
  for (const std::string& v : r.values("actor")) {
    std::istringstream in(v);
    int frame = 0, id = 0, active = 0;
    Seen s{};
    in >> frame >> id >> s.type >> s.state >> s.x >> s.y >> active;
    s.active = active != 0;
    out[id][frame] = s;
  }
  return out;
}

ChildResult play(int level, const std::string& ids, int frames, const std::string& keys = "") {
  ChildOptions o = demoplay::playOptions(frames, keys);
  o.env = {{"DEMO_LEVEL", std::to_string(level)}, {"DEMO_IDS", ids}};
  return childrun::runScenario("EnemiesDemoPlay", o);
}

// The swooper's magenta (0xE818B8 as the 16-bit screen gives it back).
constexpr demoplay::ColourBand kMagenta = {{0xE0, 0x10, 0xB0}, {0xF0, 0x20, 0xC0}};

}  // namespace

// Level 2's swooper (id 10, home x 480) patrols over the floor while the
// hero stands at the start: the pictures show it move, and over the run it
// turns at its home's 80 px either side, going both ways.
TEST(EnemiesDemo, TheSwooperPatrolsAroundItsHomeInTheCapturedFrames) {
  const std::string dir = demoplay::scratchFolder("enemies_demo");
  constexpr int kFirst = 300, kSecond = kFirst + 8, kEnd = 420;
  const std::string first = dir + "/first.png", second = dir + "/second.png";
  {
    std::FILE* f = std::fopen((dir + "/keys.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "%d png %s\n%d png %s\n", kFirst, first.c_str(), kSecond, second.c_str());
    std::fclose(f);
  }
  ChildResult r = play(2, "10", kEnd, dir + "/keys.txt");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const Sightings seen = sightings(r);
  ASSERT_TRUE(seen.count(10)) << "the swooper was never seen in play\n" << r.output;
  const std::map<int, Seen>& swooper = seen.at(10);
  ASSERT_TRUE(swooper.count(kFirst) && swooper.count(kSecond) && swooper.count(kEnd - 1))
      << "play began at frame " << swooper.begin()->first << "\n" << r.output;

  // It patrols (state 0) and never leaves its beat: home 480 +- 80 px,
  // overshooting by at most a frame's move (200 px/s) at each turn.
  int lo = 1 << 20, hi = -(1 << 20), rightward = 0, leftward = 0;
  for (auto it = swooper.begin(); it != swooper.end(); ++it) {
    EXPECT_EQ(it->second.type, 4);
    EXPECT_EQ(it->second.state, 0) << "frame " << it->first;
    lo = std::min(lo, it->second.x);
    hi = std::max(hi, it->second.x);
    auto next = std::next(it);
    if (next != swooper.end()) {
      rightward += next->second.x > it->second.x;
      leftward += next->second.x < it->second.x;
    }
  }
  EXPECT_GE(lo, 480 - 80 - 12);
  EXPECT_LE(hi, 480 + 80 + 12);
  EXPECT_GT(hi - lo, 120) << "it should cover its beat within " << swooper.size() << " frames";
  EXPECT_GT(rightward, 0);
  EXPECT_GT(leftward, 0);

  // The pictures: its magenta moved by what its world position moved (the
  // camera stands still while the hero does).
  PngImage a, b;
  ASSERT_TRUE(readPng(first, &a)) << first;
  ASSERT_TRUE(readPng(second, &b)) << second;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_TRUE(demoplay::bandCentre(a, kMagenta, 30, &x0, &y0)) << "no swooper in " << first;
  ASSERT_TRUE(demoplay::bandCentre(b, kMagenta, 30, &x1, &y1)) << "no swooper in " << second;
  const int moved = swooper.at(kSecond).x - swooper.at(kFirst).x;
  ASSERT_GE(std::abs(moved), 20);
  EXPECT_NEAR(x1 - x0, moved, 8) << x0 << " -> " << x1;
  EXPECT_NEAR(y1, y0, 4);
  std::filesystem::remove_all(dir);
}

// Each boss level starts with its boss active in its opening states: the
// brute (level 2) on the ground waiting to be hit, the vulture (level 3)
// hidden over the view and then dropping in, the keeper (level 9) calling
// its drones.
TEST(EnemiesDemo, TheBossLevelsLoadWithTheirBossActive) {
  struct Case {
    int level, id, type;
    std::set<int> opening;  // states it must be in when play starts
    std::set<int> later;    // states seen during the run (at least one)
  };
  const Case cases[] = {
      {2, 19, 9, {0, 12}, {12}},
      {3, 21, 32, {0, 12}, {4, 3, 245}},
      {9, 14, 51, {0, 162}, {163}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    ChildResult r = play(c.level, std::to_string(c.id), 420);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const Sightings seen = sightings(r);
    ASSERT_TRUE(seen.count(c.id)) << "the boss was never seen in play\n" << r.output;
    const std::map<int, Seen>& boss = seen.at(c.id);
    const Seen& start = boss.begin()->second;
    EXPECT_EQ(start.type, c.type);
    EXPECT_TRUE(start.active) << "the boss is not active when play starts";
    EXPECT_TRUE(c.opening.count(start.state)) << "opening state " << start.state;
    bool later = false;
    for (const auto& [frame, s] : boss) {
      EXPECT_TRUE(s.active) << "frame " << frame;
      later = later || c.later.count(s.state);
    }
    EXPECT_TRUE(later) << "none of the later states in " << boss.size() << " frames";
  }
}

namespace {

// An enemy level loaded from the built data.bar, as the loading screen
// loads it.
class EnemySpriteTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    std::filesystem::copy_file(std::filesystem::path(DEMO_DATA_FOLDER) / "data.bar", folder / "data.bar");
    start();
  }
  bool load(jint level) {
    demo::startUp();
    cGame::s_level = level;
    return demo::loadLevel();
  }
  // Collision rectangle 0 of an animation frame: {x, y, w, h}.
  static std::vector<jint> rect(Bsprite* s, jint anim, jint frame) {
    IntArray* r = IntArray::create(4);
    s->getAnimFrameCollisionRect(anim, frame, 0, r, 0, false);
    return {(*r)[0], (*r)[1], (*r)[2], (*r)[3]};
  }
};

}  // namespace

// A level loads only its base slots, its own entry and the slots of the
// types placed on it: each enemy level holds every slot its enemies and
// what they spawn draw with (the pick-ups of slot 7 for the crawler's drop
// and the brute's gun refill, slot 8 for the brute's rocks and shots
// through a cinematic's kind-3 track, slot 22 for the vulture's diggers,
// slot 35 for the keeper's drones, 39 for the fragments, 13 for the
// explosions).
TEST_F(EnemySpriteTest, EachEnemyLevelLoadsTheSlotsItsEnemiesAndTheirSpawnsDrawWith) {
  const std::pair<jint, std::vector<jint>> levels[] = {
      {2, {1, 5, 6, 7, 8, 13, 20, 27, 31, 33}},
      {3, {7, 13, 22, 23, 24, 30, 36}},
      {9, {7, 13, 35, 37, 38, 39}},
  };
  for (const auto& [level, slots] : levels) {
    ASSERT_TRUE(load(level)) << "level " << level;
    for (jint slot : slots) EXPECT_NE(cGame::levelSprite(slot), nullptr) << "level " << level << " slot " << slot;
  }
}

// What the behaviours read from the pictures: the brute shoots once its
// animation 2 is past frame 13 and shakes the camera at half its stomp; the
// crawler's debris (animations 4 and 5) are pieces, not the crawler; the
// trap bites with collision rectangle 0 of its snapping frames; the keeper
// breathes its flames from rectangle 0 of its attack.
TEST_F(EnemySpriteTest, TheFramesTheBehavioursReadAreThere) {
  ASSERT_TRUE(load(2));
  Bsprite* brute = cGame::levelSprite(6);
  Bsprite* crawler = cGame::levelSprite(5);
  ASSERT_NE(brute, nullptr);
  ASSERT_NE(crawler, nullptr);
  EXPECT_GE(brute->getAnimFrameCount(2), 15);
  EXPECT_GE(brute->getAnimFrameCount(1), 4);
  const std::vector<jint> body = rect(crawler, 0, 0);
  for (jint piece : {4, 5}) {
    const std::vector<jint> r = rect(crawler, piece, 0);
    EXPECT_GT(r[2], 0) << "animation " << piece;
    EXPECT_LT(r[2] * r[3], body[2] * body[3] / 4) << "animation " << piece;
  }

  ASSERT_TRUE(load(9));
  Bsprite* trap = cGame::levelSprite(37);
  ASSERT_NE(trap, nullptr);
  ASSERT_GT(trap->getAnimFrameCount(3), 0);
  for (jint f = 0; f < trap->getAnimFrameCount(3); ++f) EXPECT_GT(rect(trap, 3, f)[2], 0) << "frame " << f;

  Bsprite* keeper = cGame::levelSprite(38);
  ASSERT_NE(keeper, nullptr);
  ASSERT_GT(keeper->getAnimFrameCount(7), 0);
  for (jint f = 0; f < keeper->getAnimFrameCount(7); ++f) EXPECT_GT(rect(keeper, 7, f)[2], 0) << "frame " << f;
  // The flame plays once: a few frames, the eye (animation 10) its own.
  EXPECT_GE(keeper->getAnimFrameCount(9), 3);
  EXPECT_NE(rect(keeper, 10, 0), rect(keeper, 0, 0));
}
