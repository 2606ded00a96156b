// Actor motion: the distance and acceleration terms at the frame step, the
// motion step (gravity and its per-type variants, frozen actors, motion
// from the animation, the orbit of turning platforms), the hero's
// displacement with its slide and carry, and the velocity, angle and
// facing operations.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "runtime/exceptions.h"
#include "world/actor_fixture.h"

namespace {

class ActorMotionTest : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    // The game's quarter-wave cosine, 256 = 1.0.
    IntArray* t = IntArray::create(65);
    ASSERT_NE(t, nullptr);
    for (jint i = 0; i <= 64; ++i) (*t)[i] = jint(std::lround(256.0 * std::cos(M_PI / 2 * i / 64)));
    cGame::s_cosTable = t;
    sprite = testSprite();
    ASSERT_NE(sprite.get(), nullptr);
  }
  void TearDown() override {
    sprite = nullptr;
    cGame::s_level = 0;
    cHero::s_diveHeld = 0;
    ActorTest::TearDown();
  }

  // An actor of the type with a 10 x 10 px collision box and no velocity.
  cActor* mover(jint type = 3, jint id = 1, jint flags = 0) {
    cActor* a = add(type, id, 100, 100, flags);
    EXPECT_NE(a, nullptr);
    if (!a) return nullptr;
    setBox(a, -5, -10, 5, 0);
    return a;
  }
  static void setBox(cActor* a, jint l, jint t, jint r, jint b) {
    (*a->m_collisionBox)[0] = l * 256;
    (*a->m_collisionBox)[1] = t * 256;
    (*a->m_collisionBox)[2] = r * 256;
    (*a->m_collisionBox)[3] = b * 256;
  }
  // The actor given its own player on the test sprite at (anim, frame).
  VXLibPlayer* givePlayer(cActor* a, jint anim = 0, jint frame = 0, Bsprite* s = nullptr) {
    VXLibPlayer* p = VXLibPlayer::VXLibPlayer_sprite(s ? s : sprite.get(), 0, 0);
    EXPECT_NE(p, nullptr);
    a->m_anim = p;
    p->m_anim = anim;
    p->m_frame = frame;
    return p;
  }
  static IntArray* ints(std::initializer_list<jint> v) {
    IntArray* a = IntArray::create(jint(v.size()));
    jint i = 0;
    for (jint x : v) (*a)[i++] = x;
    return a;
  }
  static jint cosOf(jint a) { return cGame::cos(a); }

  Rooted<Bsprite> sprite;
};

// ------------------------------------------------------- frame terms

TEST_F(ActorMotionTest, DistanceAtAVelocityFollowsTheFrameFactor) {
  struct Case {
    jint factor, velocity, expected;
  };
  const Case cases[] = {
      {12, 25600, 1200},   // 100 px/s at the fixed 50 ms step: 4.6875 px
      {10, 25600, 1000},   // a measured 40 ms frame
      {12, -25600, -1200},
      {12, 10, 0},         // (120 + 128) >> 8
      {12, 11, 1},         // (132 + 128) >> 8
      {12, -11, -1},       // (-132 + 128) >> 8: -4 shifted arithmetically
      // The product is taken in 64 bits: 12 x INT_MAX does not wrap.
      {12, INT_MAX, jint((12LL * INT_MAX + 128) >> 8)},
      {12, INT_MIN, jint((12LL * INT_MIN + 128) >> 8)},
  };
  for (const Case& c : cases) {
    cGame::s_frameFactor = c.factor;
    EXPECT_EQ(cActor::distanceThisFrame(c.velocity), c.expected) << c.velocity;
  }
}

TEST_F(ActorMotionTest, AccelerationTermAndAccelerationKeep32Bits) {
  // Gravity 2000 px/s² over 50 ms: ((2500 x 512000) >> 1) / 10^6 = 640.
  EXPECT_EQ(cActor::accelTerm(512000), 640);
  EXPECT_EQ(cActor::displacement(25600, 512000), 1840);
  // Negative accelerations truncate toward zero after the shift.
  EXPECT_EQ(cActor::accelTerm(-512000), -640);
  // 2500 x 10^6 wraps in 32 bits; the wrapped product is the result.
  const jint wrapped = jint(uint32_t(2500u * 1000000u));
  EXPECT_EQ(cActor::accelTerm(1000000), (wrapped >> 1) / 1000000);
  EXPECT_LT(cActor::accelTerm(1000000), 0);

  cActor* a = mover();
  a->m_velX = 100;
  a->accelerateX(512000);  // 512000 x 50 / 1000
  EXPECT_EQ(a->m_velX, 100 + 25600);
  a->accelerateY(-1999);  // -99950 / 1000 truncates to -99
  EXPECT_EQ(a->m_velY, -99);
}

// ------------------------------------------------------- motion step

TEST_F(ActorMotionTest, GravityFromRestAcceleratesBeforeTheDistance) {
  cActor* a = mover(3, 1, cActor::kFlagGravity);
  EXPECT_EQ(cGame::motionConstant(1), 512000);
  a->updateMotion();
  EXPECT_EQ(a->m_accelY, 512000);
  EXPECT_EQ(a->m_velY, 25600);
  EXPECT_EQ(a->m_moveY, 1840);
  EXPECT_EQ(a->m_moveX, 0);
  // The world box covers the start and the end position.
  EXPECT_EQ((*a->m_worldCollisionBox)[1], (100 - 10) * 256);
  EXPECT_EQ((*a->m_worldCollisionBox)[3], 100 * 256 + 1840);
  a->applyMotion();
  EXPECT_EQ(a->m_y, 100 * 256 + 1840);
  // Second tick: velocity 51200, distance 2400 + 640.
  a->updateMotion();
  EXPECT_EQ(a->m_velY, 51200);
  EXPECT_EQ(a->m_moveY, 3040);
}

TEST_F(ActorMotionTest, VelocityWithoutAccelerationMovesByItsDistance) {
  cActor* a = mover();
  a->m_velX = 25600;
  a->m_velY = -25600;
  a->updateMotion();
  EXPECT_EQ(a->m_moveX, 1200);
  EXPECT_EQ(a->m_moveY, -1200);
  EXPECT_EQ(a->m_velX, 25600);
  cGame::s_frameFactor = 10;
  a->updateMotion();
  EXPECT_EQ(a->m_moveX, 1000);
  // An x acceleration changes the velocity first.
  a->m_accelX = -512000;
  cGame::s_frameFactor = 12;
  a->updateMotion();
  EXPECT_EQ(a->m_velX, 0);
  EXPECT_EQ(a->m_moveX, -640);
}

TEST_F(ActorMotionTest, FrozenActorKeepsItsDisplacementAndPosition) {
  cActor* a = mover(3, 1, cActor::kFlagFixed | cActor::kFlagGravity);
  a->m_moveX = 77;
  a->m_moveY = -33;
  a->m_velX = 25600;
  const jint x = a->m_x, y = a->m_y;
  a->updateMotion();
  EXPECT_EQ(a->m_moveX, 77);
  EXPECT_EQ(a->m_moveY, -33);
  EXPECT_EQ(a->m_accelY, 0);
  EXPECT_EQ(a->m_velX, 25600);
  a->applyMotion();
  EXPECT_EQ(a->m_x, x);
  EXPECT_EQ(a->m_y, y);
  a->clearFlags(cActor::kFlagFixed);
  a->applyMotion();
  EXPECT_EQ(a->m_x, x + 77);
  EXPECT_EQ(a->m_y, y - 33);
}

TEST_F(ActorMotionTest, GravityVariantsByTypeLevelAndAnimation) {
  Bsprite* slot13 = installSprite(13);
  ASSERT_NE(slot13, nullptr);
  struct Case {
    const char* what;
    jint type, anim;
    bool slot13Sprite, level8Dive;
    jint expectedAccel;
  };
  const Case cases[] = {
      {"plain", 3, 0, false, false, 512000},
      {"type 58 on animation 4", 58, 4, false, false, 512000 * 2 / 3},
      {"type 58 on animation 3", 58, 3, false, false, 512000},
      {"type 61, sprite 13, animation 7", 61, 7, true, false, 256000},
      {"type 61, sprite 13, animation 6", 61, 6, true, false, 512000},
      {"type 61, another sprite, animation 7", 61, 7, false, false, 512000},
      {"type 58 on level 8 with the dive key", 58, 4, false, true, 512000 * 2 / 3},
  };
  jint id = 10;
  for (const Case& c : cases) {
    cGame::s_level = c.level8Dive ? 8 : 0;
    cHero::s_diveHeld = c.level8Dive;
    cActor* a = mover(c.type, id++, cActor::kFlagGravity);
    givePlayer(a, c.anim, 0, c.slot13Sprite ? slot13 : nullptr);
    a->updateMotion();
    EXPECT_EQ(a->m_accelY, c.expectedAccel) << c.what;
  }
}

TEST_F(ActorMotionTest, HeroGravityOnLevel8DiveAndCarriedFlag) {
  cActor* hero = add(1, 1, 100, 100, cActor::kFlagGravity | 0x2000);
  ASSERT_NE(hero, nullptr);
  ASSERT_EQ(hero->classId(), cHero::kClassId);
  hero->updateMotion();
  EXPECT_EQ(hero->m_accelY, 512000);
  EXPECT_FALSE(hero->hasFlag(0x2000));

  cGame::s_level = 8;
  hero->setFlags(0x2000);
  hero->updateMotion();
  EXPECT_EQ(hero->m_accelY, 512000);  // the dive key is not held
  cHero::s_diveHeld = 1;
  hero->updateMotion();
  EXPECT_EQ(hero->m_accelY, 5 * 512000);
  cGame::s_level = 7;
  hero->updateMotion();
  EXPECT_EQ(hero->m_accelY, 512000);
}

TEST_F(ActorMotionTest, MotionFromTheAnimationAddsTheOffsetChange) {
  cActor* a = mover(3, 1, cActor::kFlagAnimMotion);
  VXLibPlayer* p = givePlayer(a, 0, 1);  // animation frame 1: offset (3, -2)
  a->m_velX = 25600;
  a->updateMotion();
  EXPECT_EQ(a->m_moveX, 1200 + 3 * 256);
  EXPECT_EQ(a->m_moveY, -2 * 256);
  // The offset stored by the animation update is subtracted.
  a->m_animOffsetX = 3 * 256;
  a->m_animOffsetY = -2 * 256;
  a->updateMotion();
  EXPECT_EQ(a->m_moveX, 1200);
  EXPECT_EQ(a->m_moveY, 0);
  // Mirrored, x is negated (y never is).
  p->m_flags = 1;
  a->m_animOffsetX = 0;
  a->m_animOffsetY = 0;
  a->updateMotion();
  EXPECT_EQ(a->m_moveX, 1200 - 3 * 256);
  EXPECT_EQ(a->m_moveY, -2 * 256);
  // Without the flag the animation does not move the actor.
  a->clearFlags(cActor::kFlagAnimMotion);
  a->updateMotion();
  EXPECT_EQ(a->m_moveX, 1200);
  EXPECT_EQ(a->m_moveY, 0);
}

TEST_F(ActorMotionTest, AnimationOffsetOutsideTheSpriteIsZero) {
  cActor* a = mover();
  EXPECT_EQ(a->getAnimMoveX(), 0);  // no player
  VXLibPlayer* p = givePlayer(a, 2, 0);
  EXPECT_EQ(a->getAnimMoveX(), -5);
  EXPECT_EQ(a->getAnimMoveY(), 4);
  struct Case {
    jint anim, frame;
  };
  // -1 no animation; 4 and 200 past the animation table; frame 9 of
  // animation 0 past the animation-frame table.
  const Case cases[] = {{-1, 0}, {4, 0}, {200, 0}, {0, 9}, {3, -1}};
  for (const Case& c : cases) {
    p->m_anim = c.anim;
    p->m_frame = c.frame;
    EXPECT_EQ(a->getAnimMoveX(), 0) << c.anim << "/" << c.frame;
    EXPECT_EQ(a->getAnimMoveY(), 0) << c.anim << "/" << c.frame;
    EXPECT_EQ(getPendingException(), nullptr);
  }
  p->m_anim = 0;
  p->m_sprite = nullptr;
  EXPECT_EQ(a->getAnimMoveX(), 0);
}

// ------------------------------------------------------------ hero

TEST_F(ActorMotionTest, HeroSlidesAndIsCarriedByWhatItStandsOn) {
  cActor* belt = add(29, 20, 0, 0);
  cActor* turner = add(53, 21, 0, 0);
  cActor* box = add(3, 22, 0, 0);
  ASSERT_TRUE(belt && turner && box);
  belt->m_params = ints({25600});
  belt->m_moveX = 999;  // not used: the belt's speed is its parameter 0
  belt->m_moveY = 300;
  turner->m_moveX = 4000;
  turner->m_moveY = -500;
  box->m_moveX = 111;
  box->m_moveY = 222;

  cActor* a = add(1, 1, 100, 100, cActor::kFlagStands);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->classId(), cHero::kClassId);
  auto* hero = static_cast<cHero*>(a);
  hero->m_velX = 25600;
  hero->m_slideVelX = -51200;
  hero->m_slideAccelX = 512000;
  hero->m_velY = 25600;

  struct Case {
    jint groundId;
    jint flags;
    jint expectedX, expectedY;
  };
  const jint slide = -2400 + 640;
  const Case cases[] = {
      {-1, cActor::kFlagStands, 1200 + slide, 1200},           // in the air
      {20, cActor::kFlagStands, 1200 + slide + 1200, 1200 + 300},  // on the belt
      {21, cActor::kFlagStands, 1200 + slide, 1200 - 500},     // on the turning platform
      {22, cActor::kFlagStands, 1200 + slide, 1200},           // on another actor
      {20, 0, 1200 + slide, 1200},                             // not standing without flag 0x400
      {77, cActor::kFlagStands, 1200 + slide, 1200},           // no actor with that id
  };
  for (const Case& c : cases) {
    hero->m_groundId = c.groundId;
    hero->m_flags = c.flags;
    a->updateMotion();
    EXPECT_EQ(hero->m_moveX, c.expectedX) << c.groundId;
    EXPECT_EQ(hero->m_moveY, c.expectedY) << c.groundId;
    // The slide pair is the hero control's; the motion leaves it alone.
    EXPECT_EQ(hero->m_slideVelX, -51200);
    EXPECT_EQ(hero->m_velX, 25600);
  }
}

// ----------------------------------------------------------- orbit

TEST_F(ActorMotionTest, OrbitCirclesTheCentreAtTheRecordRadius) {
  // Record value 7 radius 10 px, value 8 step 16 units per frame.
  cActor* p = add(record(53, 5, 0, 0, 0, 0, 0, {10, 16}));
  ASSERT_NE(p, nullptr);
  const jint cx = 1000 * 256, cy = 500 * 256;
  p->m_params = ints({-300, cx, cy});  // -300 normalises to 212
  p->m_x = cx + 2560;
  p->m_y = cy;
  p->updateMotion();
  const jint angle = 212 + 16;
  EXPECT_EQ((*p->m_params)[0], angle);
  const jint ex = cx + jint((jlong(2560) * cosOf(angle) + 128) >> 8);
  const jint ey = cy + jint((jlong(2560) * cosOf(64 - angle) + 128) >> 8);
  EXPECT_EQ(p->m_moveX, ex - p->m_x);
  EXPECT_EQ(p->m_moveY, ey - p->m_y);

  // The step is per frame: the frame time does not scale it.
  cGame::s_frameMs = 20;
  cGame::s_frameFactor = 5;
  p->updateMotion();
  EXPECT_EQ((*p->m_params)[0], angle + 16);
  cGame::s_frameMs = 50;
  cGame::s_frameFactor = 12;

  // Angle 0 at radius 10 px is exactly 10 px right of the centre.
  (*p->m_params)[0] = 256 - 16;
  p->updateMotion();
  EXPECT_EQ((*p->m_params)[0], 256);
  EXPECT_EQ(p->m_moveX, cx + 2560 - p->m_x);
  EXPECT_EQ(p->m_moveY, cy - p->m_y);

  // State 285 and other types do not orbit; their velocity moves them.
  p->m_state = 285;
  p->m_velX = 25600;
  p->updateMotion();
  EXPECT_EQ((*p->m_params)[0], 256);
  EXPECT_EQ(p->m_moveX, 1200);
  cActor* other = add(record(54, 6, 0, 0, 0, 0, 0, {10, 16}));
  other->m_params = ints({0, cx, cy});
  other->updateMotion();
  EXPECT_EQ((*other->m_params)[0], 0);
  EXPECT_EQ(other->m_moveX, 0);
}

TEST_F(ActorMotionTest, TurningPlatformStopsAtThePartnersAngle) {
  ASSERT_EQ(cEnemy::s_angle20, 14);
  ASSERT_EQ(cEnemy::s_angle160, 113);
  cActor* partner = add(54, 9, 0, 0);
  ASSERT_NE(partner, nullptr);
  struct Case {
    const char* what;
    jint state, step, partnerAngle, start;
    std::vector<jint> angles;  // parameter 0 after each tick
  };
  const Case cases[] = {
      {"negative step stops at 14", 284, -5, 14, 24, {19, 14, 14, 14}},
      {"stops at 113", 284, -7, 113, 127, {120, 113, 113}},
      {"positive step never stops", 284, 5, 14, 4, {9, 14, 19, 24}},
      {"no stop angle for another value", 284, -5, 50, 24, {19, 14, 9, 4}},
      {"only in state 284", 283, -5, 14, 24, {19, 14, 9}},
  };
  jint id = 30;
  for (const Case& c : cases) {
    cActor* p = add(record(53, id++, 0, 0, 0, 0, 0, {10, c.step}));
    ASSERT_NE(p, nullptr);
    p->m_params = ints({c.start, 0, 0});
    p->m_state = c.state;
    p->m_link = partner;
    partner->m_params = ints({0, 0, c.partnerAngle});
    for (size_t k = 0; k < c.angles.size(); ++k) {
      p->updateMotion();
      EXPECT_EQ((*p->m_params)[0], c.angles[k]) << c.what << " tick " << k;
    }
  }
}

TEST_F(ActorMotionTest, MissingParametersOrPlayerAreSkippedSteps) {
  cActor* p = add(record(53, 5, 0, 0, 0, 0, 0, {10, 16}));
  ASSERT_NE(p, nullptr);
  p->m_params = nullptr;
  p->m_velX = 25600;
  log.clear();
  p->updateMotion();  // no orbit without parameters: the velocity moves it
  EXPECT_EQ(p->m_moveX, 1200);
  EXPECT_TRUE(log.contains("NullPointer"));
  p->m_params = ints({7});  // too short for the centre
  p->updateMotion();
  EXPECT_EQ((*p->m_params)[0], 7);
  EXPECT_EQ(p->m_moveX, 1200);

  p->m_anim = nullptr;
  log.clear();
  p->setAngle(180);
  EXPECT_EQ(p->m_angle, 128);
  EXPECT_TRUE(log.contains("NullPointer"));
  EXPECT_FALSE(p->isMirrored());
  EXPECT_EQ(getPendingException(), nullptr);
}

// ------------------------------------------------------- velocities

TEST_F(ActorMotionTest, VelocityAndAccelerationByAngle) {
  cActor* a = mover();
  a->setVelocityByAngle(25600, 64);
  EXPECT_EQ(a->m_speed, 25600);
  EXPECT_EQ(a->m_velX, 0);
  EXPECT_EQ(a->m_velY, 25600);
  a->setVelocityByAngle(25600, 128);
  EXPECT_EQ(a->m_velX, -25600);
  // The shift truncates toward minus infinity: 3 x -256 >> 8 = -3, and
  // 1 x cos(100) >> 8 = -1 for any negative cosine.
  a->setVelocityByAngle(1, 100);
  EXPECT_EQ(a->m_velX, -1);
  EXPECT_EQ(a->m_velY, 0);  // sin(100) is positive and below 256

  a->setAccelByAngle(512000, 192);
  EXPECT_EQ(a->m_accelX, 0);
  EXPECT_EQ(a->m_accelY, -512000);
  EXPECT_EQ(a->m_speed, 1);  // unchanged

  a->setMotionByAngle(1000, 2000, 0);
  EXPECT_EQ(a->m_speed, 1000);
  EXPECT_EQ(a->m_velX, 1000);
  EXPECT_EQ(a->m_accelX, 2000);
  EXPECT_EQ(a->m_velY, 0);
  EXPECT_EQ(a->m_accelY, 0);

  a->m_angle = 128;
  a->setSpeed(500);
  EXPECT_EQ(a->m_velX, -500);
  EXPECT_EQ(a->m_speed, 500);

  EXPECT_EQ(cActor::vectorX(1000, 0), 1000);
  EXPECT_EQ(cActor::vectorY(1000, 192), -1000);
  EXPECT_EQ(cActor::sinOf(64), 256);
}

TEST_F(ActorMotionTest, PointAtDistanceRoundsWith64BitProducts) {
  cActor::pointAtDistance(2560, 0, 100, -100);
  EXPECT_EQ((*cActor::s_pair)[0], 100 + 2560);
  EXPECT_EQ((*cActor::s_pair)[1], -100);
  // 2^30 x 256 overflows 32 bits; the 64-bit product gives 2^30.
  cActor::pointAtDistance(1 << 30, 0, 5, 0);
  EXPECT_EQ((*cActor::s_pair)[0], 5 + (1 << 30));
  cActor::pointAtDistance(1 << 30, 128, 0, 0);
  EXPECT_EQ((*cActor::s_pair)[0], -(1 << 30));
  // +128 before the shift: 1 x 181 (cos 32) + 128 = 309 >> 8 = 1.
  cActor::pointAtDistance(1, 32, 0, 0);
  EXPECT_EQ((*cActor::s_pair)[0], (cosOf(32) + 128) >> 8);
  EXPECT_EQ((*cActor::s_pair)[0], 1);
}

TEST_F(ActorMotionTest, ClampVelocityLimitsEachComponent) {
  cActor* a = mover();
  struct Case {
    jint speed, angle, velX, velY, expectedX, expectedY;
  };
  const Case cases[] = {
      {0, 0, 5000, -7000, 0, 0},            // speed 0 zeroes both
      {0, 37, -5000, 7000, 0, 0},
      {25600, 0, 30000, 300, 25600, 0},     // a zero component stays 0
      {25600, 0, -30000, -300, -25600, 0},
      {25600, 128, 30000, 0, 25600, 0},     // |cos| is taken
      {25600, 64, 100, -30000, 0, -25600},
      {25600, 0, 1000, 0, 1000, 0},         // within the limit: unchanged
  };
  for (const Case& c : cases) {
    a->m_velX = c.velX;
    a->m_velY = c.velY;
    a->clampVelocity(c.speed, c.angle);
    EXPECT_EQ(a->m_velX, c.expectedX) << c.speed << "@" << c.angle;
    EXPECT_EQ(a->m_velY, c.expectedY) << c.speed << "@" << c.angle;
  }
}

TEST_F(ActorMotionTest, StopMotionClearsVelocityAndAcceleration) {
  cActor* a = mover();
  a->m_velX = 1;
  a->m_velY = 2;
  a->m_accelX = 3;
  a->m_accelY = 4;
  a->m_speed = 5;
  a->stopMotion();
  EXPECT_EQ(a->m_velX, 0);
  EXPECT_EQ(a->m_velY, 0);
  EXPECT_EQ(a->m_accelX, 0);
  EXPECT_EQ(a->m_accelY, 0);
  EXPECT_EQ(a->m_speed, 5);
}

// ------------------------------------------------------ angle, facing

TEST_F(ActorMotionTest, SetAngleFromDegreesAndFacing) {
  cActor* a = mover();
  VXLibPlayer* p = givePlayer(a);
  struct Case {
    jint degrees, angle;
    bool mirrored;
  };
  const Case cases[] = {
      {90, 64, true},   {-90, -64, false}, {450, 320, false}, {0, 0, false},
      {180, 128, true}, {270, 192, true},  {271, 192, true},  {272, 193, false},
      {89, 63, false},  {-180, -128, false},
  };
  for (const Case& c : cases) {
    p->m_flags = c.mirrored ? 0 : 1;  // the opposite, so a change shows
    a->setAngle(c.degrees);
    EXPECT_EQ(a->m_angle, c.angle) << c.degrees;
    EXPECT_EQ(a->isMirrored(), c.mirrored) << c.degrees;
  }
}

TEST_F(ActorMotionTest, FlipBitsOfThePlayer) {
  cActor* a = mover();
  VXLibPlayer* p = givePlayer(a);
  p->m_flags = 4;
  a->setFlipX(true);
  a->setFlipY(true);
  EXPECT_EQ(p->m_flags, 7);
  a->toggleFlipX();
  EXPECT_EQ(p->m_flags, 6);
  a->setFlipY(false);
  EXPECT_EQ(p->m_flags, 4);
  a->toggleFlipX();
  EXPECT_TRUE(a->isMirrored());
  a->setFlags(0x30);
  a->clearFlags(0x10);
  EXPECT_TRUE(a->hasFlag(0x20));
  EXPECT_FALSE(a->hasFlag(0x10));
}

TEST_F(ActorMotionTest, FaceHeroWithOwnVelocityFlipsOnlyTheSign) {
  cActor* hero = add(1, 1, 50, 0);
  ASSERT_NE(hero, nullptr);
  cActor* a = mover(3, 2);
  VXLibPlayer* p = givePlayer(a);
  a->m_angle = 37;
  a->m_velX = 3000;
  a->m_velY = 1234;
  a->setSpeed(-1);
  EXPECT_EQ(a->m_speed, -1);
  EXPECT_EQ(a->m_velX, 3000);
  EXPECT_EQ(a->m_velY, 1234);

  EXPECT_EQ(a->faceHero(), 0);  // the hero (50 px) is left of 100 px
  EXPECT_EQ(a->m_velX, -3000);
  EXPECT_EQ(a->m_velY, 1234);
  EXPECT_EQ(a->m_angle, 37);
  EXPECT_TRUE(a->isMirrored());
  a->faceHero();
  EXPECT_EQ(a->m_velX, -3000);

  hero->m_x = 200 * 256;
  a->faceHero();
  EXPECT_EQ(a->m_velX, 3000);
  EXPECT_FALSE(a->isMirrored());

  // With a speed the angle turns and the velocity is left alone.
  a->m_speed = 100;
  hero->m_x = 0;
  a->faceHero();
  EXPECT_EQ(a->m_angle, 128);
  EXPECT_EQ(a->m_velX, 3000);
  EXPECT_TRUE(a->isMirrored());
  hero->m_x = a->m_x;  // not left: faces right
  a->faceHero();
  EXPECT_EQ(a->m_angle, 0);
  EXPECT_FALSE(a->isMirrored());
  EXPECT_EQ(p->m_flags & 1, 0);

  cActor* b = mover(3, 3);
  givePlayer(b);
  b->m_x = a->m_x - 1;
  a->faceActor(b);
  EXPECT_TRUE(a->isMirrored());
  b->m_x = a->m_x;
  a->faceActor(b);
  EXPECT_FALSE(a->isMirrored());
}

}  // namespace
