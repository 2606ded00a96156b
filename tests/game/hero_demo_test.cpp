// The hero on the demo data. Its sprites as level 0 loads them: every
// animation the hero's states play, the collision rectangles its swing,
// whip and shots read, and the special shot's beams by aim. And as the
// player sees it: the whole program (a child process on the built
// data.bar) is taken from the title screen into level 0 by the game's own
// loading path, the script holds the right key for 20 frames and then
// jumps, and the captured frames show the hero's red suit further right
// after the walk and higher during the jump.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "device/graphics.h"
#include "device/image.h"
#include "game/cgame.h"
#include "gamelib/sprite.h"
#include "game/demo_play.h"
#include "host/child_process.h"
#include "host/host_fixture.h"
#include "platform/png.h"
#include "platform/png_fixture.h"
#include "runtime/host/program_main.h"
#include "runtime/host/winmain.h"
#include "world/demo_level_load.h"
#include "world/hero.h"

namespace {

using childrun::ChildResult;
using Graphics = javax_microedition_lcdui_Graphics;
using Image = javax_microedition_lcdui_Image;

using demoplay::kStateGameplay;
using demoplay::kStateTitle;

// Once the title screen runs, level 0 is loaded and played as the level
// complete screen starts the next level: the level, loading phase 1,
// target state 14, then state 4. After every frame of play: the frame, the
// camera (its y with the layers' bob), the hero's world position and its
// state.
CHILD_SCENARIO(HeroDemoPlay) {
  setFrameHook([](uint64_t frame) {
    static bool entered = false;
    if (!entered && cGame::s_state == kStateTitle) {
      entered = true;
      demoplay::enterLevelAsTheBoardDoes(0);
      childrun::reportValue("entered", (long long)frame);
    }
    if (cGame::s_state != kStateGameplay || !cGame::s_hero) return;
    std::ostringstream line;
    line << frame << ' ' << cGame::s_cameraX << ' ' << cGame::s_cameraY + cGame::s_layerBobY << ' '
         << (cGame::s_hero->m_x >> 8) << ' ' << (cGame::s_hero->m_y >> 8) << ' ' << cGame::s_hero->m_state;
    childrun::reportValue("play", line.str());
  });
  return programMain(argc, argv);
}

struct Play {
  int camX, camY, heroX, heroY;
};

// The hero's suit red (0xE02828 as the 16-bit screen gives it back).
constexpr demoplay::ColourBand kSuit = {{0xD8, 0x20, 0x20}, {0xE8, 0x30, 0x30}};

}  // namespace

TEST(HeroDemo, WalksRightForTwentyFramesThenJumpsUpInTheCapturedFrames) {
  const std::string dir = demoplay::scratchFolder("hero_demo");
  // Frames of the script: with the fixed step, play starts some 40 frames
  // before kStill (after the start-up, the title and the level's loading
  // screen); the right key ('6', game key 4) is held for 20 frames, then
  // the jump key ('2', game key 1) is pressed.
  constexpr int kStill = 250, kWalk = kStill + 1, kWalked = kWalk + 20, kPeak = kWalked + 6;
  const std::string still = dir + "/still.png", walked = dir + "/walked.png", peak = dir + "/peak.png";
  {
    std::FILE* f = std::fopen((dir + "/keys.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "%d png %s\n%d key 6 down\n%d key 6 up\n%d png %s\n%d key 2 down\n%d key 2 up\n%d png %s\n",
                 kStill, still.c_str(), kWalk, kWalked, kWalked, walked.c_str(), kWalked + 1, kWalked + 3, kPeak,
                 peak.c_str());
    std::fclose(f);
  }
  ChildResult r =
      childrun::runScenario("HeroDemoPlay", demoplay::playOptions(kPeak + 2, dir + "/keys.txt", dir + "/last.png"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  ASSERT_FALSE(r.value("entered").empty()) << "the title screen never ran\n" << r.output;

  // Every scripted frame lies in play.
  std::map<int, Play> play;
  for (const std::string& v : r.values("play")) {
    std::istringstream in(v);
    int frame = 0;
    Play p{};
    in >> frame >> p.camX >> p.camY >> p.heroX >> p.heroY;
    play[frame] = p;
  }
  for (int frame : {kStill, kWalk, kWalked, kPeak})
    ASSERT_TRUE(play.count(frame)) << "frame " << frame << " is not in play; play began at "
                                   << (play.empty() ? -1 : play.begin()->first) << "\n" << r.output;

  // The suit's centre in world pixels, from each picture and its frame's
  // camera.
  auto world = [&](const std::string& png, int frame, double* wx, double* wy) {
    PngImage image;
    ASSERT_TRUE(readPng(png, &image)) << png;
    ASSERT_EQ(image.width, 640);
    double x = 0, y = 0;
    ASSERT_TRUE(demoplay::bandCentre(image, kSuit, 40, &x, &y)) << "no hero in " << png;
    *wx = x + play[frame].camX;
    *wy = y + play[frame].camY;
  };
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  world(still, kStill, &x0, &y0);
  world(walked, kWalked, &x1, &y1);
  world(peak, kPeak, &x2, &y2);
  // The pictures agree with the hero's own position (its suit is drawn
  // around it, above its feet).
  EXPECT_NEAR(x0, play[kStill].heroX, 12);
  EXPECT_NEAR(y0, play[kStill].heroY - 44, 12);
  // Right by a walk's worth, on the same floor.
  EXPECT_GT(x1 - x0, 60) << x0 << " -> " << x1;
  EXPECT_NEAR(y1, y0, 6);
  // Then up, not back.
  EXPECT_LT(y2, y1 - 30) << y1 << " -> " << y2;
  EXPECT_GE(x2, x1 - 4);
  std::filesystem::remove_all(dir);
}

namespace {

// The background of the test pictures: no sprite colour is black.
constexpr uint32_t kBackground = 0x000000;

// Level 0 loaded from the built data.bar, as the loading screen loads it.
class HeroSpriteTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    std::filesystem::copy_file(std::filesystem::path(DEMO_DATA_FOLDER) / "data.bar", folder / "data.bar");
    start();
    demo::startUp();
    ASSERT_TRUE(demo::loadLevel());
    hero = cGame::levelSprite(0);
    ASSERT_NE(hero, nullptr);
  }
  // Collision rectangle index of an animation frame: {x, y, w, h} relative
  // to the anchor, facing right (all 0 when the frame has no such one).
  std::vector<jint> rect(Bsprite* s, jint anim, jint frame, jint index) {
    IntArray* r = IntArray::create(4);
    s->getAnimFrameCollisionRect(anim, frame, index, r, 0, false);
    return {(*r)[0], (*r)[1], (*r)[2], (*r)[3]};
  }
  static bool empty(const std::vector<jint>& r) { return r[2] == 0; }

  struct Screen {
    Image* image;
    Graphics* g;
  };
  static Screen newScreen() {
    Image* image = Image::createImageWithSize(480, 640);
    Graphics* g = image->getGraphics();
    g->setColor(kBackground);
    g->fillRect(0, 0, 480, 640);
    return {image, g};
  }
  // The colour at game pixel (gx, gy): the painter turns game (x, y) onto
  // the portrait screen's (480 - y - 1, x).
  static uint32_t at(const Screen& s, jint gx, jint gy) {
    IntArray* rgb = IntArray::create(1);
    s.image->getRGB(rgb, 0, 1, 480 - gy - 1, gx, 1, 1);
    return uint32_t((*rgb)[0]) & 0xFFFFFF;
  }
  // The landscape view (640 x 480, as the window shows it) as a PNG.
  static void writePng(const Screen& s, const std::string& path) {
    std::vector<uint8_t> out;
    for (jint y = 0; y < 480; ++y)
      for (jint x = 0; x < 640; ++x)
        for (int k : {16, 8, 0}) out.push_back(uint8_t(at(s, x, y) >> k));
    ASSERT_TRUE(plat::writeRgbPng(path.c_str(), 640, 480, out.data()));
  }

  Bsprite* hero = nullptr;
};

}  // namespace

TEST_F(HeroSpriteTest, EveryAnimationTheHeroPlaysHasFramesAndTheRectanglesItsAttacksRead) {
  // Animations 0 to 63 all exist (the states', the aimed attacks', the
  // somersault's 6 and 7, the lost life's 62 and 55, the split figure's 61
  // and 63).
  for (jint anim = 0; anim < 64; ++anim) EXPECT_GE(hero->getAnimFrameCount(anim), 1) << anim;

  // Per animation: the least frame count, and on which frames rectangles
  // 0 and 1 are not empty ("all", "one" of them, "none").
  struct Case {
    jint anim;
    jint minFrames;
    const char* rect0;
    const char* rect1;
  };
  const Case cases[] = {
      {40, 2, "all", "none"},                                                // swinging on a hook
      {45, 3, "all", "one"},  {46, 3, "all", "one"},  {47, 3, "all", "one"},  // the whip by aim
      {48, 3, "all", "one"},  {49, 3, "all", "one"},                          // and in the air
      {30, 3, "all", "none"}, {34, 3, "all", "none"}, {38, 3, "all", "none"}, // shooting by aim
      {11, 3, "all", "none"}, {15, 3, "all", "none"}, {19, 3, "all", "none"}, // and hanging
      {31, 1, "none", "none"}, {12, 1, "none", "none"},                       // their ends
      {0, 1, "none", "none"},  {2, 2, "none", "none"},                        // standing, walking
      {10, 1, "none", "none"}, {51, 1, "none", "none"},                       // hanging, crouching
  };
  for (const Case& c : cases) {
    const jint n = hero->getAnimFrameCount(c.anim);
    EXPECT_GE(n, c.minFrames) << c.anim;
    int with0 = 0, with1 = 0;
    for (jint f = 0; f < n; ++f) {
      with0 += !empty(rect(hero, c.anim, f, 0));
      with1 += !empty(rect(hero, c.anim, f, 1));
    }
    auto count = [n](const char* what) { return std::string(what) == "all" ? n : std::string(what) == "one" ? 1 : 0; };
    EXPECT_EQ(with0, count(c.rect0)) << "rectangle 0 of animation " << c.anim;
    EXPECT_EQ(with1, count(c.rect1)) << "rectangle 1 of animation " << c.anim;
  }

  // Where they lie: the swing's body hangs below the hands (the anchor);
  // the whip's tip on its crack frame lies inside its reach, out along the
  // aim; the muzzle lies out along the aim from the shoulder (about 53 px
  // above the feet standing, 27 px below the hands hanging).
  for (jint f = 0; f < hero->getAnimFrameCount(40); ++f) {
    const std::vector<jint> r = rect(hero, 40, f, 0);
    EXPECT_GE(r[1], -8) << f;
    EXPECT_GT(r[1] + r[3], 40) << f;
  }
  // Aim directions (x ahead, y up) by aim index.
  const double aims[5][2] = {{0, 1}, {0.71, 0.71}, {1, 0}, {0.71, -0.71}, {0, -1}};
  // The angle in degrees between the direction from (ox, oy) to the centre
  // of r and aim index k (y of r grows downward).
  auto offAim = [&aims](const std::vector<jint>& r, double ox, double oy, int k) {
    const double dx = r[0] + r[2] / 2.0 - ox, dy = oy - (r[1] + r[3] / 2.0);
    const double dot = (dx * aims[k][0] + dy * aims[k][1]) / std::hypot(dx, dy);
    return std::acos(std::clamp(dot, -1.0, 1.0)) * 180 / M_PI;
  };
  for (jint aim = 0; aim < 4; ++aim) {
    const jint anim = 45 + aim;
    int cracks = 0;
    for (jint f = 0; f < hero->getAnimFrameCount(anim); ++f) {
      const std::vector<jint> reach = rect(hero, anim, f, 0), tip = rect(hero, anim, f, 1);
      if (empty(tip)) continue;
      ++cracks;
      EXPECT_GE(tip[0], reach[0]);
      EXPECT_LE(tip[0] + tip[2], reach[0] + reach[2]);
      EXPECT_GE(tip[1], reach[1]);
      EXPECT_LE(tip[1] + tip[3], reach[1] + reach[3]);
      // The ground whip's down diagonal cracks above the feet, so it
      // points lower than ahead but not fully down the diagonal.
      EXPECT_LT(offAim(tip, 3, -54, aim), aim == 3 ? 30 : 15) << "whip " << anim;
      EXPECT_LT(tip[1] + tip[3], 0) << "whip " << anim;
    }
    EXPECT_EQ(cracks, 1) << anim;
  }
  for (jint aim = 0; aim < 5; ++aim)
    for (jint f = 0; f < 3; ++f) {
      EXPECT_LT(offAim(rect(hero, 30 + 2 * aim, f, 0), 3, -52, aim), 12) << "shot " << aim << " frame " << f;
      EXPECT_LT(offAim(rect(hero, 11 + 2 * aim, f, 0), 3, 27, aim), 12) << "hanging shot " << aim << " frame " << f;
    }

  // Two sheets of every animation's first frame (0-31, 32-63), for the eye.
  for (jint half = 0; half < 2; ++half) {
    Screen sheet = newScreen();
    for (jint k = 0; k < 32; ++k)
      hero->paintAnimFrame(sheet.g, half * 32 + k, 0, 40 + (k % 8) * 80, 100 + (k / 8) * 120, 0);
    const std::string png = testing::TempDir() + "hero_sheet" + std::to_string(half) + ".png";
    writePng(sheet, png);
    RecordProperty("sheet" + std::to_string(half), png);
  }
}

TEST_F(HeroSpriteTest, TheEffectSlotsHoldTheImpactsAndTheBeamsPointTheirAim) {
  Bsprite* impacts = cGame::levelSprite(13);
  Bsprite* beams = cGame::levelSprite(15);
  ASSERT_NE(impacts, nullptr);
  ASSERT_NE(beams, nullptr);
  // Impacts 0 and 1, dust 2, the door's 3 and 4, sparks 5, cartridges 7,
  // debris 8, bubbles 9 to 15.
  for (jint anim = 0; anim <= 15; ++anim) EXPECT_GE(impacts->getAnimFrameCount(anim), 1) << anim;

  // The last frame of beam k, painted at game (320, 240), reaches 150 px
  // out along its aim (index 0 up, 1 up and ahead, 2 ahead, 3 down and
  // ahead, 4 down) and not the other way.
  const jint dirs[5][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}};
  for (jint k = 0; k < 5; ++k) {
    const jint n = beams->getAnimFrameCount(k);
    ASSERT_GE(n, 1) << k;
    Screen s = newScreen();
    beams->paintAnimFrame(s.g, k, n - 1, 320, 240, 0);
    const jint reach = (dirs[k][0] && dirs[k][1]) ? 106 : 150;
    EXPECT_NE(at(s, 320 + dirs[k][0] * reach, 240 + dirs[k][1] * reach), kBackground) << "beam " << k;
    EXPECT_EQ(at(s, 320 - dirs[k][0] * reach, 240 - dirs[k][1] * reach), kBackground)
        << "beam " << k;
  }
}
