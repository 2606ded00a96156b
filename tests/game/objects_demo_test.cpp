// The level objects on the demo data, as the player sees them: the whole
// program (a child process on the built data.bar) enters demo level 8 by
// the game's own loading path, the hero walks into the trigger that starts
// the level's camera pan, and the captured frames show the tiles shifted
// by the pan's offset once the camera rests on the track's key. Meanwhile
// the moat's water zone throws its fish up and the pan's fish (a run-time
// actor made for a sprite slot) swims across. And on level 5 the hero
// boards the submarine, refills it at the station and leaves it in the
// dock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "game/cgame.h"
#include "game/demo_play.h"
#include "host/child_process.h"
#include "platform/png_fixture.h"
#include "runtime/array.h"
#include "runtime/host/program_main.h"
#include "runtime/host/winmain.h"
#include "world/actor.h"
#include "world/hero.h"
#include "world/submarine.h"

namespace {

using childrun::ChildResult;

using demoplay::kStateGameplay;
using demoplay::kStateTitle;
constexpr jint kPanLevel = 8, kPanCinematic = 50, kSubmarineLevel = 5;
// The pan's key: the camera position the track reaches and rests on.
constexpr int kKeyX = 260, kKeyY = 120;
constexpr jint kTypeThrown = 58, kTypeEffect = 61, kTypeSubmarine = 36, kTypeStation = 40;

// Once the title screen runs, the level is loaded as the level complete
// screen starts the next level: the level, loading phase 1, target state
// 14, then state 4.
void enterLevelFromTitle(jint level, uint64_t frame) {
  static bool entered = false;
  if (entered || cGame::s_state != kStateTitle) return;
  entered = true;
  demoplay::enterLevelAsTheBoardDoes(level);
  childrun::reportValue("entered", (long long)frame);
}

// Level 8 with its pan. After every frame of play: the frame, the
// camera, the hero's world position, the pan's frame counter, and the
// thrown objects (count, and the highest one's y) and the pan's own actor
// (a type-61 actor held by the cinematic; its x, or -1).
CHILD_SCENARIO(ObjectsDemoPan) {
  setFrameHook([](uint64_t frame) {
    enterLevelFromTitle(kPanLevel, frame);
    if (cGame::s_state != kStateGameplay || !cGame::s_hero) return;
    const jint index = cGame::findCinematicIndex(kPanCinematic);
    const jint panFrame = index >= 0 && cGame::s_cinematicFrames ? (*cGame::s_cinematicFrames)[index] : INT_MIN;
    int thrown = 0, thrownTop = INT_MAX, held = -1;
    for (jint i = 0; i < cGame::s_actorCount; ++i) {
      auto* a = static_cast<cActor*>(cGame::s_actors->get(i));
      if (!a) continue;
      if (a->m_type == kTypeThrown) {
        ++thrown;
        if ((a->m_y >> 8) < thrownTop) thrownTop = a->m_y >> 8;
      }
      if (a->m_type == kTypeEffect && a->hasFlag(cActor::kFlagCinematic)) held = a->m_x >> 8;
    }
    std::ostringstream line;
    line << frame << ' ' << cGame::s_cameraX << ' ' << cGame::s_cameraY + cGame::s_layerBobY << ' '
         << (cGame::s_hero->m_x >> 8) << ' ' << (cGame::s_hero->m_y >> 8) << ' ' << panFrame << ' ' << thrown << ' '
         << (thrown ? thrownTop : -1) << ' ' << held;
    childrun::reportValue("play", line.str());
  });
  return programMain(argc, argv);
}

// Level 5 with its submarine: after every frame from the level's loading
// on, the frame, the game state, the hero's position and state, the
// submarine's position, state and steering, whether the hero drives it,
// the time left, the camera's x and the refill station's state (-1: no
// station any more).
CHILD_SCENARIO(ObjectsDemoSubmarine) {
  setFrameHook([](uint64_t frame) {
    enterLevelFromTitle(kSubmarineLevel, frame);
    if (cGame::s_level != kSubmarineLevel || !cGame::s_hero) return;
    cSubmarine* sub = nullptr;
    int station = -1;
    for (jint i = 0; i < cGame::s_actorCount; ++i) {
      auto* a = static_cast<cActor*>(cGame::s_actors->get(i));
      if (a && a->m_type == kTypeSubmarine) sub = static_cast<cSubmarine*>(a);
      if (a && a->m_type == kTypeStation) station = a->m_state;
    }
    if (!sub) return;
    std::ostringstream line;
    line << frame << ' ' << cGame::s_state << ' ' << (cGame::s_hero->m_x >> 8) << ' ' << (cGame::s_hero->m_y >> 8)
         << ' ' << cGame::s_hero->m_state << ' ' << (sub->m_x >> 8) << ' ' << (sub->m_y >> 8) << ' ' << sub->m_state
         << ' ' << sub->m_steerAngle << ' ' << (cHero::s_vehicle == sub ? 1 : 0) << ' ' << cSubmarine::s_timeLeft
         << ' ' << cGame::s_cameraX << ' ' << station;
    childrun::reportValue("sub", line.str());
  });
  return programMain(argc, argv);
}

struct Play {
  int camX = 0, camY = 0, heroX = 0, heroY = 0, panFrame = 0, thrown = 0, thrownTop = 0, held = -1;
};

}  // namespace

TEST(ObjectsDemo, TriggerPansTheCameraAndTheCapturedTilesShiftByTheTracksOffset) {
  const std::string dir = demoplay::scratchFolder("objects_demo");
  // With the fixed step, play starts some 40 frames before kWalk; the
  // right key ('6') is held from kWalk on until the hero is well into the
  // trigger; a picture every kEvery frames.
  constexpr int kFirst = 200, kWalk = 260, kStop = 268, kLast = 420, kEvery = 4;
  static_assert((kWalk - kFirst) % kEvery == 0 && (kStop - kFirst) % kEvery == 0);
  {
    std::FILE* f = std::fopen((dir + "/keys.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    for (int n = kFirst; n <= kLast; n += kEvery) {
      if (n == kWalk) std::fprintf(f, "%d key 6 down\n", n);
      if (n == kStop) std::fprintf(f, "%d key 6 up\n", n);
      std::fprintf(f, "%d png %s/f%d.png\n", n, dir.c_str(), n);
    }
    std::fclose(f);
  }
  ChildResult r =
      childrun::runScenario("ObjectsDemoPan", demoplay::playOptions(kLast + 2, dir + "/keys.txt", dir + "/last.png"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  ASSERT_FALSE(r.value("entered").empty()) << "the title screen never ran\n" << r.output;

  std::map<int, Play> play;
  for (const std::string& v : r.values("play")) {
    std::istringstream in(v);
    int frame = 0;
    Play p;
    in >> frame >> p.camX >> p.camY >> p.heroX >> p.heroY >> p.panFrame >> p.thrown >> p.thrownTop >> p.held;
    play[frame] = p;
  }
  // The captured frames: every one in play, the key pressed after play began.
  ASSERT_FALSE(play.empty()) << r.output;
  ASSERT_LT(play.begin()->first, kWalk - 10) << "play began at " << play.begin()->first << "\n" << r.output;
  for (int n = kFirst; n <= kLast; n += kEvery) {
    if (n < play.begin()->first) continue;
    ASSERT_TRUE(play.count(n) && play.count(n - 1)) << "frame " << n << " is not in play\n" << r.output;
  }
  // A picture whose frame and the one before have the camera at (x, y):
  // the picture shows the camera there whichever of the two it was made
  // after. Pan frame counters: -1 never started, -2 stopped.
  auto steadyAt = [&](int x, int y, bool started) {
    for (int n = kFirst; n <= kLast; n += kEvery) {
      if (!play.count(n) || !play.count(n - 1)) continue;
      const Play& a = play[n - 1];
      const Play& b = play[n];
      if (a.camX == x && b.camX == x && a.camY == y && b.camY == y && (b.panFrame != -1) == started) return n;
    }
    return -1;
  };
  const Play& before = play[kWalk - 1];
  ASSERT_EQ(before.panFrame, -1) << "the pan began before the hero walked";
  const int still = steadyAt(before.camX, before.camY, false);
  const int key = steadyAt(kKeyX, kKeyY, true);
  ASSERT_GT(still, 0) << "no picture before the pan with the camera at rest\n" << r.output;
  ASSERT_GT(key, 0) << "the camera never rested on the pan's key (" << kKeyX << ", " << kKeyY << ")\n" << r.output;
  // The pan ran (and was still running at its key), and stopped by the last
  // frame, the camera following the hero again.
  EXPECT_GE(play[key].panFrame, 40);
  EXPECT_EQ(play.rbegin()->second.panFrame, -2);
  EXPECT_NE(play.rbegin()->second.camX, kKeyX);

  PngImage a, b;
  ASSERT_TRUE(readPng(dir + "/f" + std::to_string(still) + ".png", &a));
  ASSERT_TRUE(readPng(dir + "/f" + std::to_string(key) + ".png", &b));
  ASSERT_EQ(a.width, 640);
  ASSERT_EQ(b.width, 640);
  // Screen parts that do not scroll: the HUD's top band and the touch pad
  // and buttons; and the hero (where it stands in either picture).
  auto overlay = [](int x, int y) {
    return y < 80 || (x >= 60 && x < 240 && y >= 240 && y < 410) || (x >= 420 && y >= 360);
  };
  auto heroAt = [](const Play& p, int x, int y) {
    const int hx = p.heroX - p.camX, hy = p.heroY - p.camY;
    return x >= hx - 40 && x < hx + 40 && y >= hy - 110 && y < hy + 10;
  };
  const Play& pa = play[still];
  const Play& pb = play[key];
  const int dx = pb.camX - pa.camX, dy = pb.camY - pa.camY;
  ASSERT_GT(dx, 100);
  // Over B's pixels whose world point A shows too, where A shows scenery
  // (not the black sky): the share equal at B's position shifted by the
  // camera's move, and the share equal at the same screen position.
  long scenery = 0, shifted = 0, unshifted = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const int ax = x + dx, ay = y + dy;
      if (ax < 0 || ay < 0 || ax >= 640 || ay >= 480) continue;
      if (overlay(x, y) || overlay(ax, ay) || heroAt(pb, x, y) || heroAt(pa, ax, ay) || heroAt(pa, x, y)) continue;
      const uint8_t* pA = a.at(ax, ay);
      if (pA[0] < 16 && pA[1] < 16 && pA[2] < 16) continue;
      ++scenery;
      const uint8_t* pB = b.at(x, y);
      const uint8_t* pU = a.at(x, y);
      if (std::equal(pA, pA + 3, pB)) ++shifted;
      if (std::equal(pU, pU + 3, pB)) ++unshifted;
    }
  ASSERT_GT(scenery, 10000) << "too little scenery to compare";
  const double shiftedShare = double(shifted) / double(scenery), unshiftedShare = double(unshifted) / double(scenery);
  EXPECT_GT(shiftedShare, 0.98) << "pictures f" << still << " and f" << key << " in " << dir;
  EXPECT_LT(unshiftedShare, shiftedShare - 0.2) << "the tiles did not move on the screen";

  // Placed objects run meanwhile: the moat's water zone throws fish that
  // rise and fall back, and the pan's own actor swims right while the pan
  // holds it and is gone after the stop.
  int thrownFrames = 0, highest = INT_MAX, lowest = INT_MIN, heldFirst = -1, heldLast = -1;
  for (const auto& [frame, p] : play) {
    if (p.thrown > 0) {
      ++thrownFrames;
      highest = std::min(highest, p.thrownTop);
      lowest = std::max(lowest, p.thrownTop);
    }
    if (p.held >= 0) {
      if (heldFirst < 0) heldFirst = p.held;
      heldLast = p.held;
    }
  }
  EXPECT_GT(thrownFrames, 10);
  EXPECT_LT(highest, 490 - 40) << "no fish rose above the water's surface";
  EXPECT_GT(lowest, 490) << "no fish fell back into the water";
  EXPECT_GT(heldLast, heldFirst + 300) << "the pan's actor did not swim across";
  EXPECT_EQ(play.rbegin()->second.held, -1);
  std::filesystem::remove_all(dir);
}

namespace {

struct SubFrame {
  int state = 0, heroX = 0, heroY = 0, heroState = 0, subX = 0, subY = 0, subState = 0, steer = 0, driving = 0,
      timeLeft = 0, camX = 0, station = 0;
};

// The submarine's yellow hull (0xF0C828 as the 16-bit screen gives it
// back).
constexpr demoplay::ColourBand kHull = {{0xE6, 0xBE, 0x1C}, {0xFA, 0xD2, 0x34}};

}  // namespace

// Level 5: the hero dismisses the level's text page, walks off the shore
// into the waiting submarine, steers it from straight up to the right,
// drives it over the refill station, which fills its time, and on into the
// dock, where the hero gets out.
TEST(ObjectsDemo, TheHeroBoardsTheSubmarineSteersItRefillsItAndLeavesItInTheDock) {
  const std::string dir = demoplay::scratchFolder("objects_sub");
  // The text page shows from the level's first frames of play (some 30
  // before kDismiss); key 5 closes it; '6' (game key 4) walks right, then
  // steers right by 10 a frame for six frames; '5' (game key 5) drives.
  constexpr int kDismiss = 230, kWalk = 240, kWalked = 254, kSteer = 262, kSteered = 268, kDrive = 272,
                kDriving = 282, kDriven = 292, kStop = 400, kLast = 440;
  {
    std::FILE* f = std::fopen((dir + "/keys.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f,
                 "%d key 5 down\n%d key 5 up\n%d key 6 down\n%d key 6 up\n%d key 6 down\n%d key 6 up\n"
                 "%d key 5 down\n%d png %s/driving.png\n%d png %s/driven.png\n%d key 5 up\n",
                 kDismiss, kDismiss + 2, kWalk, kWalked, kSteer, kSteered, kDrive, kDriving, dir.c_str(), kDriven,
                 dir.c_str(), kStop);
    std::fclose(f);
  }
  ChildResult r = childrun::runScenario("ObjectsDemoSubmarine",
                                        demoplay::playOptions(kLast, dir + "/keys.txt", dir + "/last.png"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::map<int, SubFrame> at;
  for (const std::string& v : r.values("sub")) {
    std::istringstream in(v);
    int frame = 0;
    SubFrame f;
    in >> frame >> f.state >> f.heroX >> f.heroY >> f.heroState >> f.subX >> f.subY >> f.subState >> f.steer >>
        f.driving >> f.timeLeft >> f.camX >> f.station;
    at[frame] = f;
  }
  for (int frame : {kDismiss - 1, kWalk, kSteer - 1, kSteered + 1, kDriving, kDriven, kLast - 1})
    ASSERT_TRUE(at.count(frame)) << "frame " << frame << " was not reported\n" << r.output;
  // The level's text page (state 26) was up, and the key closed it.
  EXPECT_EQ(at[kDismiss - 1].state, 26);
  EXPECT_EQ(at[kWalk].state, 14);

  // Boarded before the steering: the hero drives (state 137), the
  // submarine waits no more (142), pointing up (192), its time running
  // down from 30000 ms.
  const SubFrame& boarded = at[kSteer - 1];
  EXPECT_EQ(boarded.driving, 1);
  EXPECT_EQ(boarded.subState, 142);
  EXPECT_EQ(boarded.heroState, 137);
  EXPECT_EQ(boarded.steer, 192);
  EXPECT_LT(boarded.timeLeft, 30000);
  EXPECT_LT(at[kDriven].timeLeft, boarded.timeLeft);
  // Six frames of key 4: 60 units clockwise, to just short of right.
  EXPECT_EQ(at[kSteered + 1].steer, 252);
  // Driving moves it right, the hero with it.
  EXPECT_GT(at[kDriven].subX, at[kDriving].subX + 40);
  EXPECT_EQ(at[kDriven].heroX, at[kDriven].subX);
  // So the pictures show: the yellow hull further right in the world
  // (the camera follows it).
  PngImage driving, driven;
  ASSERT_TRUE(readPng(dir + "/driving.png", &driving));
  ASSERT_TRUE(readPng(dir + "/driven.png", &driven));
  double x0 = 0, x1 = 0;
  ASSERT_TRUE(demoplay::bandCentre(driving, kHull, 200, &x0)) << "no submarine in driving.png";
  ASSERT_TRUE(demoplay::bandCentre(driven, kHull, 200, &x1)) << "no submarine in driven.png";
  x0 += at[kDriving].camX;
  x1 += at[kDriven].camX;
  EXPECT_GT(x1 - x0, 40) << x0 << " -> " << x1;
  EXPECT_NEAR(x1, at[kDriven].subX, 20);

  // Over the refill station the submarine stops (143) and fills its time
  // up to the station's 40 s (its value 7 x 1000 - difficulty 1 x 10000 +
  // 10000), five times faster than it runs out; then the station bursts
  // (-2) and the submarine drives on.
  int refillFirst = 0, refillLast = 0, most = 0;
  for (const auto& [frame, f] : at) {
    if (f.subState == 143) {
      if (!refillFirst) refillFirst = frame;
      refillLast = frame;
      EXPECT_EQ(f.station, 263) << "frame " << frame;
    }
    most = std::max(most, f.timeLeft);
  }
  ASSERT_GT(refillFirst, kDriven) << "the submarine never refilled\n" << r.output;
  EXPECT_EQ(most, 40000);
  const SubFrame& filling = at[refillFirst + 1];
  const SubFrame& filled = at[refillFirst + 2];
  const SubFrame& driving1 = at[kDriving];
  const SubFrame& driving2 = at[kDriving + 1];
  EXPECT_EQ(filled.timeLeft - filling.timeLeft, 5 * (driving1.timeLeft - driving2.timeLeft));
  EXPECT_EQ(at[refillLast + 2].subState, 142);
  EXPECT_LT(at[refillLast + 2].station, 0) << "the station is still there";

  // In the dock (x 880 to 1040) the hero got out: the submarine stays
  // empty (145) and the hero is on its own feet again.
  const SubFrame& docked = at[kLast - 1];
  EXPECT_EQ(docked.subState, 145);
  EXPECT_EQ(docked.driving, 0);
  EXPECT_GT(docked.subX, 880);
  EXPECT_LT(docked.subX, 1040);
  EXPECT_NE(docked.heroState, 137);
  std::filesystem::remove_all(dir);
}
