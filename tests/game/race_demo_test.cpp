// The races on the demo data, played by the whole program: a child process
// on the built data.bar with the fixed step, taken from the title screen
// into a race level by the game's own loading path (as the level complete
// screen enters the next level).
//
// What each race level loads: the sprites its actors and their spawns draw
// with, with every animation the game picks for them, and the course.
//
// The start as the player sees it: with the right key held, the violet
// craft moves right in the captured frames and the orange rival shows
// above it once it has launched. The end of each race: both racers are
// moved near the finish once the craft cruises; racing on wins the level
// (level complete), braking lets the rival finish first and loses a life.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/cgame.h"
#include "gamelib/sprite.h"
#include "game/demo_play.h"
#include "host/child_process.h"
#include "host/host_fixture.h"
#include "platform/png_fixture.h"
#include "runtime/array.h"
#include "runtime/host/program_main.h"
#include "runtime/host/winmain.h"
#include "world/demo_level_load.h"
#include "world/enemy.h"

namespace {

using childrun::ChildOptions;
using childrun::ChildResult;

using demoplay::kStateGameplay;
using demoplay::kStateTitle;
constexpr jint kStateLifeLost = 15, kStateLevelComplete = 19;
constexpr jint kCourseLength = 36000;
// Frames of play before RACE_FINISH moves the racers: the craft, held at
// the start until the rival is 240 px up, has reached its cruise speed.
constexpr uint64_t kMoveAfter = 80;

// Enters level RACE_LEVEL once the title screen runs. With RACE_FINISH
// set, both racers are moved to y = RACE_FINISH px (each keeping its x)
// kMoveAfter frames into play. After every frame from the level's loading
// on: the frame, the game state, and the craft's and the rival's x, y (px)
// and states.
CHILD_SCENARIO(RaceDemoPlay) {
  setFrameHook([](uint64_t frame) {
    static bool entered = false, moved = false;
    static uint64_t playFrom = 0;
    static const char* levelText = std::getenv("RACE_LEVEL");
    static const char* finishText = std::getenv("RACE_FINISH");
    if (!entered && cGame::s_state == kStateTitle) {
      entered = true;
      const jint level = levelText ? jint(std::atoi(levelText)) : 1;
      demoplay::enterLevelAsTheBoardDoes(level);
      childrun::reportValue("entered", (long long)frame);
    }
    cActor* craft = cGame::s_altPlayer;
    cActor* rival = cGame::s_type21Actor;
    if (!entered || !craft || !rival) return;
    if (playFrom == 0 && cGame::s_state == kStateGameplay) playFrom = frame;
    if (finishText && !moved && playFrom != 0 && frame >= playFrom + kMoveAfter && craft->m_state == 1) {
      moved = true;
      craft->m_y = rival->m_y = jint(std::atoi(finishText)) * 256;
      childrun::reportValue("moved", (long long)frame);
    }
    std::ostringstream line;
    line << frame << ' ' << cGame::s_state << ' ' << (craft->m_x >> 8) << ' ' << (craft->m_y >> 8) << ' '
         << craft->m_state << ' ' << (rival->m_x >> 8) << ' ' << (rival->m_y >> 8) << ' ' << rival->m_state;
    childrun::reportValue("race", line.str());
  });
  return programMain(argc, argv);
}

struct Frame {
  int frame = 0, state = 0;
  int craftX = 0, craftY = 0, craftState = 0;
  int rivalX = 0, rivalY = 0, rivalState = 0;
};

std::vector<Frame> frames(const ChildResult& r) {
  std::vector<Frame> out;
  for (const std::string& v : r.values("race")) {
    std::istringstream in(v);
    Frame f;
    in >> f.frame >> f.state >> f.craftX >> f.craftY >> f.craftState >> f.rivalX >> f.rivalY >> f.rivalState;
    out.push_back(f);
  }
  return out;
}

// A compact account of a run for failure messages: every frame where the
// game state or a racer's state changed.
std::string path(const std::vector<Frame>& run) {
  std::ostringstream out;
  const Frame* last = nullptr;
  for (const Frame& f : run) {
    if (!last || f.state != last->state || f.craftState != last->craftState || f.rivalState != last->rivalState)
      out << "frame " << f.frame << ": game " << f.state << ", craft " << f.craftState << " at y " << f.craftY
          << ", rival " << f.rivalState << " at y " << f.rivalY << "\n";
    last = &f;
  }
  return out.str();
}

// The colours the race sprites are told apart by (as the 16-bit screen
// gives them back): the craft's violet hull (0xB030D0) and the rival's
// orange one (0xF07818). Nothing else on a race level is near either.
constexpr demoplay::ColourBand kViolet = {{0xA0, 0x20, 0xC0}, {0xC0, 0x40, 0xE0}};
constexpr demoplay::ColourBand kOrange = {{0xE0, 0x68, 0x08}, {0xFF, 0x88, 0x28}};

ChildResult runRace(int level, const std::string& keys, int frameCount, const std::string& finish = "") {
  ChildOptions o = demoplay::playOptions(frameCount, keys);
  o.env = {{"RACE_LEVEL", std::to_string(level)}};
  if (!finish.empty()) o.env.push_back({"RACE_FINISH", finish});
  return childrun::runScenario("RaceDemoPlay", o);
}

}  // namespace

TEST(RaceDemo, TheCraftSteersRightAndTheRivalLaunchesAboveItInTheFirstFrames) {
  const std::string dir = demoplay::scratchFolder("race_demo_start");
  // The right key ('6', game key 4) is held from before the level starts;
  // every frame around the start of play is captured (play starts near
  // frame 210 with the fixed step).
  constexpr int kFirst = 180, kLast = 250;
  std::string script = "150 key 6 down\n";
  for (int f = kFirst; f <= kLast; ++f) script += std::to_string(f) + " png " + dir + "/f" + std::to_string(f) + ".png\n";
  demoplay::writeScript(dir + "/keys.txt", script);
  ChildResult r = runRace(1, dir + "/keys.txt", kLast + 1);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::vector<Frame> run = frames(r);

  // The first frame of play, and the racers there: both at the start.
  int start = -1;
  for (const Frame& f : run)
    if (f.state == kStateGameplay) {
      start = f.frame;
      EXPECT_EQ(f.craftY, kCourseLength);
      EXPECT_EQ(f.rivalY, kCourseLength);
      break;
    }
  ASSERT_GE(start, kFirst) << path(run);
  ASSERT_LE(start + 9, kLast) << path(run);

  auto picture = [&](int frame) {
    PngImage image;
    EXPECT_TRUE(readPng(dir + "/f" + std::to_string(frame) + ".png", &image)) << frame;
    return image;
  };
  double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0, rx0 = 0, ry0 = 0, rx1 = 0, ry1 = 0;
  // The picture of a frame shows what the frame before it left (the first
  // frame of play still shows the loading screen).
  const PngImage first = picture(start + 1), later = picture(start + 9);
  ASSERT_TRUE(demoplay::bandCentre(first, kViolet, 200, &cx0, &cy0)) << "no craft at the start";
  ASSERT_TRUE(demoplay::bandCentre(later, kViolet, 200, &cx1, &cy1)) << "no craft 8 frames on";
  ASSERT_TRUE(demoplay::bandCentre(first, kOrange, 100, &rx0, &ry0)) << "no rival at the start";
  ASSERT_TRUE(demoplay::bandCentre(later, kOrange, 15, &rx1, &ry1)) << "no rival 8 frames on";
  // Side by side at the start, the rival on the left.
  EXPECT_LT(rx0, cx0 - 20);
  EXPECT_NEAR(ry0, cy0, 40);
  // The craft went right (by then up the tunnel's right wall); the rival,
  // launched up the course while the craft still waits on the start line,
  // shows well above it, nearer the tunnel's centre.
  EXPECT_GT(cx1, cx0 + 20) << cx0 << " -> " << cx1;
  EXPECT_LT(ry1, cy0 - 60) << "rival at " << ry1 << ", craft at " << cy0;
  EXPECT_LT(ry1, ry0 - 60);
  // The pictures stay for a look when something failed.
  if (!HasFailure()) std::filesystem::remove_all(dir);
}

TEST(RaceDemo, EachRaceIsWonByRacingOnAndLostByBrakingNearTheFinish) {
  const std::string dir = demoplay::scratchFolder("race_demo_finish");
  demoplay::writeScript(dir + "/cruise.txt", "# no keys\n");
  // The brake ('8', game key 2) held from before the level starts.
  demoplay::writeScript(dir + "/brake.txt", "150 key 8 down\n");
  for (int level : {1, 4, 7}) {
    SCOPED_TRACE("level " + std::to_string(level));
    {
      ChildResult r = runRace(level, dir + "/cruise.txt", 700, "1100");
      ASSERT_EQ(r.exitCode, 0) << r.output;
      ASSERT_FALSE(r.value("moved").empty()) << "the craft never reached its cruise speed\n" << path(frames(r));
      const std::vector<Frame> run = frames(r);
      // The craft crosses the finish first (the rival still on the course),
      // leaves the view (200), waits (197) and the level is complete.
      const Frame* won = nullptr;
      bool waited = false, complete = false;
      for (const Frame& f : run) {
        if (!won && f.craftState == 200) won = &f;
        waited = waited || (won && f.craftState == 197);
        complete = complete || (waited && f.state == kStateLevelComplete);
        if (f.craftState == 199) {
          ADD_FAILURE() << "lost at frame " << f.frame << "\n" << path(run);
          break;
        }
      }
      ASSERT_NE(won, nullptr) << path(run);
      EXPECT_GE(won->rivalY, 1);
      EXPECT_TRUE(waited) << path(run);
      EXPECT_TRUE(complete) << path(run);
    }
    {
      ChildResult r = runRace(level, dir + "/brake.txt", 900, "1100");
      ASSERT_EQ(r.exitCode, 0) << r.output;
      const std::vector<Frame> run = frames(r);
      // Braking, the craft is passed; the rival finishes (removed) before
      // the craft crosses the line, which loses (199) and costs a life.
      int rivalOut = -1, lost = -1, lifeLost = -1;
      for (const Frame& f : run) {
        if (rivalOut < 0 && f.rivalState == -2) rivalOut = f.frame;
        if (lost < 0 && f.craftState == 199) lost = f.frame;
        if (lost >= 0 && lifeLost < 0 && f.state == kStateLifeLost) lifeLost = f.frame;
        if (f.craftState == 200) {
          ADD_FAILURE() << "won at frame " << f.frame << "\n" << path(run);
          break;
        }
      }
      ASSERT_GE(rivalOut, 0) << path(run);
      ASSERT_GE(lost, 0) << path(run);
      EXPECT_LT(rivalOut, lost);
      EXPECT_GE(lifeLost, lost) << path(run);
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(RaceDemo, AWholeRaceIsWonStraightOnTheFirstCourseAndLostOnTheSlalom) {
  // No keys at all: the craft races straight up its starting lane. Level
  // 1 keeps that lane clear and puts its boosts in it; level 7's mine
  // walls stand across it, so the craft is hit again and again.
  const std::string dir = demoplay::scratchFolder("race_demo_whole");
  demoplay::writeScript(dir + "/none.txt", "# no keys\n");
  {
    ChildResult r = runRace(1, dir + "/none.txt", 2400);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::vector<Frame> run = frames(r);
    const Frame* won = nullptr;
    const Frame* complete = nullptr;
    for (const Frame& f : run) {
      if (!won && f.craftState == 200) won = &f;
      if (won && !complete && f.state == kStateLevelComplete) complete = &f;
    }
    ASSERT_NE(won, nullptr) << path(run);
    EXPECT_GE(won->rivalY, 1) << path(run);
    EXPECT_NE(complete, nullptr) << path(run);
    // The whole course takes more than a minute (36000 px at 400 px/s,
    // less the boosts).
    EXPECT_GT(won->frame - run.front().frame, 60 * 25) << path(run);
  }
  {
    ChildResult r = runRace(7, dir + "/none.txt", 2400);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::vector<Frame> run = frames(r);
    bool hurt = false, lifeLost = false;
    for (const Frame& f : run) {
      hurt = hurt || f.craftState == 5;
      lifeLost = lifeLost || f.state == kStateLifeLost;
      ASSERT_NE(f.craftState, 200) << "won at frame " << f.frame << "\n" << path(run);
    }
    EXPECT_TRUE(hurt) << path(run);
    EXPECT_TRUE(lifeLost) << path(run);
  }
  std::filesystem::remove_all(dir);
}

namespace {

// A race level loaded from the built data.bar by the loading screen's own
// steps.
class RaceLevelTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    std::filesystem::copy_file(std::filesystem::path(DEMO_DATA_FOLDER) / "data.bar", folder / "data.bar");
    start();
    demo::startUp();
  }
  bool load(jint level) {
    cGame::s_level = level;
    cGame::s_realTimeLevel = 1;
    cGame::s_loadingPhase = cGame::kPhaseLevel;
    cGame::startLoadingPhase();
    for (int step = 0; step < 10000 && !cGame::s_loadingDone; ++step) cGame::loadStep();
    return cGame::s_loadingDone;
  }
  // The least frame count over animations [first, last] of a loaded slot
  // (0 when the slot or an animation is missing).
  static jint leastFrames(jint slot, jint first, jint last) {
    Bsprite* s = cGame::levelSprite(slot);
    if (!s) return 0;
    jint least = 1 << 30;
    for (jint a = first; a <= last; ++a) least = std::min(least, s->getAnimFrameCount(a));
    return least;
  }
};

}  // namespace

TEST_F(RaceLevelTest, EachRaceLoadsItsRacersCourseAndEveryPictureTheyShow) {
  for (jint level : {1, 4, 7}) {
    SCOPED_TRACE("level " + std::to_string(level));
    ASSERT_TRUE(load(level));
    // The racers on the start line, within the course.
    cActor* craft = cGame::s_altPlayer;
    cActor* rival = cGame::s_type21Actor;
    ASSERT_NE(craft, nullptr);
    ASSERT_NE(rival, nullptr);
    EXPECT_EQ(craft->m_y, kCourseLength * 256);
    EXPECT_EQ(rival->m_y, kCourseLength * 256);
    // Both have a collision box (the pick-ups and the finish read it).
    for (cActor* a : {craft, rival}) {
      IntArray* box = a->m_collisionBox;
      ASSERT_NE(box, nullptr);
      EXPECT_LT((*box)[0], (*box)[2]);
      EXPECT_LT((*box)[1], (*box)[3]);
    }
    int mines = 0, pickups[3] = {0, 0, 0};
    for (jint i = 0; i < cGame::s_actorCount; ++i) {
      auto* a = static_cast<cActor*>(cGame::s_actors->get(i));
      if (!a || (a->m_type != 19 && a->m_type != 20)) continue;
      EXPECT_GE(a->m_x, 0);
      EXPECT_LE(a->m_x, 1000 * 256);
      EXPECT_GT(a->m_y, 0);
      EXPECT_LT(a->m_y, kCourseLength * 256);
      ASSERT_NE(a->m_anim, nullptr) << "type " << a->m_type << " without a sprite";
      if (a->m_type == 19) {
        ++mines;
        EXPECT_EQ(a->m_anim->m_anim, 0);
      } else {
        ASSERT_GE(a->m_anim->m_anim, 0);
        ASSERT_LE(a->m_anim->m_anim, 2) << "a pick-up of no kind";
        ++pickups[a->m_anim->m_anim];
      }
    }
    EXPECT_GT(mines, 30);
    EXPECT_GT(pickups[0], 30);
    EXPECT_GE(pickups[1], 3);
    EXPECT_GE(pickups[2], 3);

    // Sprites: the craft's racing animations by lane, braking and hit
    // (0 to 15), the rival's (0 to 2), the mine's four cached frames, the
    // pick-up kinds, the shield (13: 6) and the mine's burst (13: 0, 8).
    EXPECT_GE(leastFrames(10, 0, 15), 1);
    EXPECT_GE(leastFrames(17, 0, 2), 1);
    EXPECT_EQ(leastFrames(14, 0, 0), 4);
    EXPECT_GE(leastFrames(16, 0, 2), 1);
    EXPECT_GE(leastFrames(13, 0, 0), 1);
    EXPECT_GE(leastFrames(13, 6, 8), 1);
    // The racing pictures lean further over lane by lane towards the
    // edge: the middle lane's picture is wider than tall, the edge's
    // taller than wide.
    Bsprite* crafts = cGame::levelSprite(10);
    ASSERT_NE(crafts, nullptr);
    IntArray* r = IntArray::create(4);
    auto size = [&](jint anim) {
      crafts->getAnimFrameCollisionRect(anim, 0, 0, r, 0, false);
      return std::pair<jint, jint>((*r)[2], (*r)[3]);
    };
    EXPECT_GT(size(6).first, size(6).second);
    EXPECT_LT(size(1).first, size(1).second);

    // The ring template: one quarter of a round backdrop (its far corner
    // clear), within the decoder's work buffer.
    IntArray* ring = cGame::s_ringTemplate;
    ASSERT_NE(ring, nullptr);
    const jint w = cGame::s_ringWidth, h = cGame::s_ringHeight;
    EXPECT_LE(int64_t(w) * h, ASprite::kWorkBufferSize);
    EXPECT_EQ(uint32_t((*ring)[0]) >> 24, 0u);
    int rings = 0;
    for (jint i = 0; i < w * h; ++i) rings += (uint32_t((*ring)[i]) >> 24) != 0;
    EXPECT_GT(rings, w * h / 10);
  }
}
