// The camera step: following, snapping, shaking, the view rectangle, the
// bob of levels 5 and 6 and the tile layers' scroll.
#include <gtest/gtest.h>

#include <vector>

#include "actor_fixture.h"
#include "gamelib/tiles.h"

namespace {

using T = VXLibPlayerTiles;

class CameraTest : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    ASSERT_NE(cGame::s_levelLayerEntries, nullptr);
    ASSERT_NE(cGame::s_viewRect, nullptr);
    cGame::clearCameraStatics();
    cGame::s_level = 0;
    cGame::s_realTimeLevel = 0;
    cGame::s_cameraMode = 0;
    cGame::s_cameraActor = nullptr;
    cGame::s_cameraSnap = false;
    cGame::s_cameraX = cGame::s_cameraY = 0;
    cGame::s_cameraMinX = cGame::s_cameraMinY = 0;
    cGame::s_cameraMaxX = cGame::s_cameraMaxY = 10000;
    cGame::s_worldWidth = cGame::s_worldHeight = 10640;
    cGame::s_layerBobY = 0;
    cGame::s_layerBobDir = -1;
    cGame::s_backdropSwingDir = 1;
    cGame::s_frameCounter = 0;
    T::tileSystemInit(640, 480, 40, 40);
    ASSERT_TRUE(T::s_tileLayersReady);
    for (jint layer : {0, 2, 3, 4}) T::tileLayerInit(layer, 0);
    setLayerSize(0, 640, 480);
  }

  static IntArray* params(jint layer) { return static_cast<IntArray*>(T::s_tileLayerParams->get(layer)); }
  static void setLayerSize(jint layer, jint w, jint h) {
    ASSERT_NE(params(layer), nullptr);
    (*params(layer))[T::kLayerWidth] = w;
    (*params(layer))[T::kLayerHeight] = h;
  }
  static jint scrollX(jint layer) { return (*params(layer))[T::kScrollX]; }
  static jint scrollY(jint layer) { return (*params(layer))[T::kScrollY]; }

  // The camera at (x, y) with the target there too and no speed.
  static void restAt(jint x, jint y) {
    cGame::s_cameraX = cGame::s_cameraTargetX = x;
    cGame::s_cameraY = cGame::s_cameraTargetY = y;
    cGame::s_cameraSpeedX = cGame::s_cameraSpeedY = 0;
  }
};

// With no followed actor the target stays where it is; a target one pixel
// away is reached in one step, an equal one gives limit and speed 0.
TEST_F(CameraTest, SmallDistancesWithoutFollowedActor) {
  struct Case {
    jint dx, wantLimit, wantSpeed;
  };
  for (const Case& c : {Case{1, 1, 1}, Case{0, 0, 0}, Case{-1, 1, -1}}) {
    SCOPED_TRACE(c.dx);
    restAt(100, 100);
    cGame::s_cameraTargetX = 100 + c.dx;
    cGame::updateCamera();
    EXPECT_EQ(cGame::s_cameraTargetX, 100 + c.dx);  // not recomputed
    EXPECT_EQ(cGame::s_cameraMaxSpeedX, c.wantLimit);
    EXPECT_EQ(cGame::s_cameraSpeedX, c.wantSpeed);
    EXPECT_EQ(cGame::s_cameraX, 100 + c.dx);
    EXPECT_EQ(cGame::s_cameraMaxSpeedY, 0);
    EXPECT_EQ(cGame::s_cameraSpeedY, 0);
    EXPECT_EQ(cGame::s_cameraY, 100);
  }
}

// Following the hero 300 px to the right at the fixed step: the speed
// grows by 4 per step, the camera never passes the target and comes to
// rest exactly on it.
TEST_F(CameraTest, FollowsHeroAndRestsOnTarget) {
  cActor* hero = add(1, 5, 2000, 2000);
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(cGame::s_cameraActor, hero);
  cGame::s_cameraSnap = false;
  cGame::updateCameraTarget();
  EXPECT_EQ(cGame::s_cameraMaxSpeedX, 112);
  EXPECT_EQ(cGame::s_cameraMaxSpeedY, 112);
  // Facing right the target leads the hero by 40 px: its x is hero x +
  // 40 - 320.
  EXPECT_EQ(cGame::s_cameraTargetX, 2000 + 40 - 320);
  const jint tx = cGame::s_cameraTargetX, ty = cGame::s_cameraTargetY;
  restAt(tx - 300, ty);

  std::vector<jint> speeds;
  for (int step = 0; step < 200 && !(cGame::s_cameraX == tx && cGame::s_cameraSpeedX == 0); ++step) {
    cGame::updateCamera();
    speeds.push_back(cGame::s_cameraSpeedX);
    ASSERT_LE(cGame::s_cameraX, tx) << "step " << step;
    EXPECT_EQ(cGame::s_cameraTargetX, tx);
    EXPECT_EQ(cGame::s_cameraY, ty);
  }
  ASSERT_GE(speeds.size(), 5u);
  EXPECT_EQ((std::vector<jint>(speeds.begin(), speeds.begin() + 5)), (std::vector<jint>{4, 8, 12, 16, 20}));
  EXPECT_EQ(cGame::s_cameraX, tx);
  EXPECT_EQ(cGame::s_cameraSpeedX, 0);
  // At rest it stays.
  cGame::updateCamera();
  EXPECT_EQ(cGame::s_cameraX, tx);
}

// The target by followed actor: the hero leads by 40 px in its facing
// direction and centres on its position in state 137; the real-time player
// asks for a snap and centres on (0, 0) in states 196 to 201.
TEST_F(CameraTest, TargetByFollowedActor) {
  ASSERT_NE(installSpriteForType(1), nullptr);
  cActor* hero = add(1, 5, 2000, 2000);
  cActor* alt = add(14, 6, 3000, 4000);
  ASSERT_NE(hero, nullptr);
  ASSERT_NE(alt, nullptr);
  ASSERT_EQ(cGame::s_altPlayer, alt);
  cGame::s_cameraActor = hero;
  cGame::s_cameraSnap = false;
  cGame::updateCameraTarget();
  const jint facingRightX = cGame::s_cameraTargetX, heroTargetY = cGame::s_cameraTargetY;
  EXPECT_EQ(facingRightX, 2000 + 40 - 320);

  ASSERT_NE(hero->m_anim, nullptr);
  hero->m_anim->m_flags |= 1;
  ASSERT_TRUE(hero->isMirrored());
  cGame::updateCameraTarget();
  EXPECT_EQ(cGame::s_cameraTargetX, 2000 - 40 - 320);
  EXPECT_EQ(cGame::s_cameraTargetY, heroTargetY);

  hero->m_state = 137;
  cGame::updateCameraTarget();
  EXPECT_EQ(cGame::s_cameraTargetX, 2000 - 320);
  EXPECT_EQ(cGame::s_cameraTargetY, 2000 - 100 - 240);
  EXPECT_FALSE(cGame::s_cameraSnap);

  cGame::s_cameraActor = alt;
  cGame::s_cameraMaxSpeedX = 20;
  cGame::updateCameraTarget();
  EXPECT_TRUE(cGame::s_cameraSnap);
  EXPECT_EQ(cGame::s_cameraMaxSpeedX, 20);
  EXPECT_EQ(cGame::s_cameraMaxSpeedY, 40);
  EXPECT_EQ(cGame::s_cameraTargetX, 0);  // -320 clamped to the bounds
  EXPECT_EQ(cGame::s_cameraTargetY, 4000 - 300 - 240);
  alt->m_state = 196;
  cGame::updateCameraTarget();
  EXPECT_EQ(cGame::s_cameraTargetY, 0);
}

// Moving up with the hero's head (120 px above it) less than 80 px below
// the view's top edge, speed y goes straight to minus the limit.
TEST_F(CameraTest, HeroHeadNearTopMovesAtFullSpeed) {
  cActor* hero = add(1, 5, 2000, 2000);
  ASSERT_NE(hero, nullptr);
  cGame::s_cameraSnap = false;
  cGame::updateCameraTarget();
  const jint tx = cGame::s_cameraTargetX, ty = cGame::s_cameraTargetY;
  const jint head = 2000 - 120 - 80;
  struct Case {
    jint cameraY, wantSpeed;
  };
  // |d| at most twice 112: the limit is |d| / 2.
  for (const Case& c : {Case{head + 1, -((head + 1 - ty) / 2)}, Case{head, -17}}) {
    SCOPED_TRACE(c.cameraY);
    ASSERT_LT(ty, c.cameraY);
    ASSERT_LE(c.cameraY - ty, 224);
    restAt(tx, c.cameraY);
    cGame::s_cameraTargetY = ty;
    cGame::updateCamera();
    EXPECT_EQ(cGame::s_cameraSpeedY, c.wantSpeed);
    EXPECT_EQ(cGame::s_cameraY, c.cameraY + c.wantSpeed);
  }
}

// A snap jumps to the target and leaves speed y at the jump distance; the
// next step clamps it by the new limit.
TEST_F(CameraTest, SnapLeavesJumpAsSpeedY) {
  cActor* other = add(3, 5, 2000, 2000);
  ASSERT_NE(other, nullptr);
  cGame::s_cameraActor = other;
  cGame::updateCameraTarget();
  EXPECT_EQ(cGame::s_cameraMaxSpeedX, 40);
  EXPECT_EQ(cGame::s_cameraTargetX, 2000 - 320);
  EXPECT_EQ(cGame::s_cameraTargetY, 2000 + 20 - 240);
  const jint tx = cGame::s_cameraTargetX, ty = cGame::s_cameraTargetY;
  restAt(tx + 700, ty - 500);
  cGame::s_cameraSpeedX = 9;
  cGame::s_cameraSnap = true;
  cGame::updateCamera();
  EXPECT_FALSE(cGame::s_cameraSnap);
  EXPECT_EQ(cGame::s_cameraX, tx);
  EXPECT_EQ(cGame::s_cameraY, ty);
  EXPECT_EQ(cGame::s_cameraSpeedX, 0);
  EXPECT_EQ(cGame::s_cameraSpeedY, 500);
  cGame::updateCamera();
  EXPECT_EQ(cGame::s_cameraSpeedY, 0);
  EXPECT_EQ(cGame::s_cameraY, ty);
}

// The target is clamped to the camera bounds, and so is the camera.
TEST_F(CameraTest, TargetAndCameraClamped) {
  cActor* other = add(3, 5, 10, 20000);
  ASSERT_NE(other, nullptr);
  cGame::s_cameraActor = other;
  cGame::s_cameraSnap = true;
  cGame::updateCamera();
  EXPECT_EQ(cGame::s_cameraTargetX, 0);
  EXPECT_EQ(cGame::s_cameraTargetY, 10000);
  EXPECT_EQ(cGame::s_cameraX, 0);
  EXPECT_EQ(cGame::s_cameraY, 10000);
  IntArray* v = cGame::s_viewRect;
  EXPECT_EQ((*v)[0], 0);
  EXPECT_EQ((*v)[1], 10000 * 256);
  EXPECT_EQ((*v)[2], 639 * 256);
  EXPECT_EQ((*v)[3], 10479 * 256);
}

// Shake 4: offsets -4, 3, -3, 2, -2, 1, -1, 0, then it ends; a second
// shake is refused until the first one's duration has run out.
TEST_F(CameraTest, ShakeSequenceAndRefusal) {
  restAt(500, 500);
  cGame::startCameraShake(4, 1000);
  EXPECT_EQ(cGame::s_shakeSign, 1);
  std::vector<jint> xs, ys;
  for (int i = 0; i < 8; ++i) {
    const jint before = cGame::s_cameraX;
    cGame::updateCamera();
    xs.push_back(cGame::s_shakeX);
    ys.push_back(cGame::s_shakeY);
    // The offset is added to the position after the follow step.
    EXPECT_EQ(cGame::s_cameraX, before + cGame::s_cameraSpeedX + cGame::s_shakeX);
  }
  const std::vector<jint> want = {-4, 3, -3, 2, -2, 1, -1, 0};
  EXPECT_EQ(xs, want);
  EXPECT_EQ(ys, want);
  EXPECT_EQ(cGame::s_shakeSign, 0);
  EXPECT_EQ(cGame::s_shakeTimer, 1000 - 8 * 50);

  cGame::startCameraShake(6, 100);
  EXPECT_EQ(cGame::s_shakeSign, 0);
  for (int i = 0; i < 12; ++i) cGame::updateCamera();
  EXPECT_EQ(cGame::s_shakeTimer, 0);
  cGame::startCameraShake(6, 100);
  EXPECT_EQ(cGame::s_shakeSign, 1);
  EXPECT_EQ(cGame::s_shakeX, 6);
  EXPECT_EQ(cGame::s_shakeTimer, 100);
  // A running shake is not restarted.
  cGame::updateCamera();
  cGame::s_shakeTimer = 0;
  cGame::startCameraShake(9, 100);
  EXPECT_EQ(cGame::s_shakeX, -6);
}

// Level 5: at camera y 10 the bob is 0; in range it steps by 3 and turns
// at +20 and -20; layers 2 to 4 scroll with it, the background swings on
// even steps between 0 and 40.
TEST_F(CameraTest, BobAndSwingOnLevel5) {
  cGame::s_level = 5;
  cGame::s_cameraMode = 1;  // the camera stays where the test puts it
  cGame::s_worldHeight = 2000;
  cGame::s_cameraX = 70;
  cGame::s_cameraY = 10;
  cGame::s_layerBobY = 7;
  cGame::updateCamera();
  EXPECT_EQ(cGame::s_layerBobY, 0);
  EXPECT_EQ(cGame::s_layerBobDir, -1);

  cGame::s_cameraY = 100;
  std::vector<jint> bob;
  for (int i = 0; i < 22; ++i) {
    cGame::updateCamera();
    bob.push_back(cGame::s_layerBobY);
    for (jint layer : {2, 3, 4}) {
      EXPECT_EQ(scrollX(layer), 70);
      EXPECT_EQ(scrollY(layer), 100 + cGame::s_layerBobY);
    }
  }
  const std::vector<jint> want = {-3, -6,  -9,  -12, -15, -18, -20, -17, -14, -11, -8,
                                  -5, -2,  1,   4,   7,   10,  13,  16,  19,  20,  17};
  EXPECT_EQ(bob, want);

  // Below world height - 500 the bob stops again.
  cGame::s_cameraY = 1500;
  cGame::updateCamera();
  EXPECT_EQ(cGame::s_layerBobY, 0);

  // The swing: x stays on odd frames, moves 3 on even ones, turns at 40.
  (*params(0))[T::kScrollX] = 36;
  cGame::s_backdropSwingDir = 1;
  cGame::s_frameCounter = 1;
  cGame::updateCamera();
  EXPECT_EQ(scrollX(0), 36);
  cGame::s_frameCounter = 2;
  cGame::updateCamera();
  EXPECT_EQ(scrollX(0), 39);
  cGame::updateCamera();
  EXPECT_EQ(scrollX(0), 40);
  EXPECT_EQ(cGame::s_backdropSwingDir, -1);
  cGame::updateCamera();
  EXPECT_EQ(scrollX(0), 37);
  EXPECT_EQ(scrollY(0), 0);
}

// On a real-time level the view is 1000 pixels wide and the background
// scrolls with the player's vertical speed.
TEST_F(CameraTest, RealTimeViewIs1000Wide) {
  cGame::s_realTimeLevel = 1;
  restAt(200, 300);
  cGame::updateCamera();
  IntArray* v = cGame::s_viewRect;
  EXPECT_EQ((*v)[0], 200 * 256);
  EXPECT_EQ((*v)[2], (200 + 999) * 256);
  EXPECT_EQ((*v)[3], (300 + 479) * 256);

  // The background moves on by half the real-time player's vertical step:
  // rr(256000 x 12) = 12000, (6000 + 128) >> 8 = 23 pixels.
  cActor* alt = add(14, 6, 100, 100);
  ASSERT_NE(alt, nullptr);
  cGame::s_cameraActor = nullptr;
  alt->m_velY = 256000;
  (*params(0))[T::kScrollX] = 25;
  (*params(0))[T::kScrollY] = 9;
  cGame::updateCamera();
  EXPECT_EQ(scrollX(0), 48);
  EXPECT_EQ(scrollY(0), 0);
}

// The background's vertical parallax on other levels: none for a layer at
// most 480 high or a ratio of 0, else camera y x (H - 480) / (W - 480).
TEST_F(CameraTest, BackgroundParallax) {
  struct Case {
    jint worldWidth, layerHeight, cameraY, wantY;
  };
  for (const Case& c : {Case{1280, 480, 300, 0}, Case{1280, 400, 300, 0}, Case{1280, 880, 100, 50},
                        Case{1280, 880, 300, 150}, Case{2480, 980, 333, 83}, Case{481, 10000, 300, 0}}) {
    SCOPED_TRACE(testing::Message() << c.worldWidth << " " << c.layerHeight << " " << c.cameraY);
    setLayerSize(0, 640, c.layerHeight);
    (*params(0))[T::kScrollX] = 25;
    cGame::s_worldWidth = c.worldWidth;
    restAt(0, c.cameraY);
    cGame::updateCamera();
    EXPECT_EQ(scrollX(0), 0);
    EXPECT_EQ(scrollY(0), c.wantY);
    EXPECT_EQ(scrollY(3), c.cameraY);
  }
}

}  // namespace
