// The submarine: boarding, steering, thrust and drag, the bounce off walls
// and the hull, the time limit and sinking, refilling at a station,
// getting out, the bubbles and the paint's animations.
#include <vector>

#include "device/graphics.h"
#include "device/image.h"
#include "gamelib/sprite_paint.h"
#include "world/hero_fixture.h"

namespace {

using Graphics = javax_microedition_lcdui_Graphics;
using Image = javax_microedition_lcdui_Image;

constexpr jint kSubId = 60;
constexpr jint kKeyLeft = 3;
constexpr jint kKeyRight = 4;
constexpr jint kKeyFire = 5;

class SubmarineTest : public HeroTest {
 protected:
  // The submarine's sprite: 75 animations (the hull's 3..10 and the
  // thrusters' 11..74 among them) of three animation frames of one time
  // unit, all showing frame 0, whose collision rectangles 0 (the box) and 1
  // (the bounds) are both (-40, -30) .. (40, 30).
  static SpriteSource submarineSpriteSource() {
    std::vector<uint8_t> pixels(16, 5);
    SpriteSource s = imageSprite({{4, 4}}, {pixels}, 0x1600);
    s.flags |= 0x8000 | 0x400;
    s.frameModules = {{0, -2, -2, 0}};
    s.collisionRects = {{-40, -30, 80, 60}, {-40, -30, 80, 60}};
    SpriteFrame f;
    f.moduleCount = 1;
    f.firstModule = 0;
    f.rectCount = 2;
    f.box = {-2, -2, 4, 4};
    s.frames = {f};
    for (int a = 0; a < 75; ++a) {
      for (int k = 0; k < 3; ++k) s.animFrames.push_back({0, 1, 0, 0, 0});
      s.anims.push_back({3, int16_t(3 * a)});
    }
    return s;
  }

  void SetUp() override {
    HeroTest::SetUp();
    if (HasFatalFailure()) return;
    Bsprite* sprite = loadSprite(submarineSpriteSource());
    ASSERT_NE(sprite, nullptr);
    sprite->buildModuleImages(0, 0, -1, -1);
    cGame::s_levelSprites->set(cGame::getTypeSprite(36, 0), sprite);
    cSubmarine::s_timeLeft = cSubmarine::s_timeMax = 0;
    cSubmarine::s_hitWall = 0;
    cSubmarine::s_thrusterAnim = nullptr;
    cHero::s_vehicle = nullptr;
    cHero::s_invulnerable = 0;
    cGame::s_timerShown = 0;
  }

  // A submarine at (x, y) px with a 80 x 60 box around its position, set
  // up and active in state 0.
  cSubmarine* addSub(jint x, jint y) {
    auto* s = static_cast<cSubmarine*>(add(36, kSubId, x, y));
    EXPECT_NE(s, nullptr);
    if (!s) return nullptr;
    s->initByType();
    s->m_priority = TypePriorityTable::lookup(36);
    s->activate();
    s->setBehaviourState(0);
    setBoxPx(s, -40, -30, 40, 30);
    return s;
  }
  // A submarine the hero has boarded (state 142, heading up, at rest).
  cSubmarine* boarded() {
    cSubmarine* s = addSub(kStartX, kStartY - 40);
    if (!s) return nullptr;
    s->update();  // 0 -> 141
    s->update();  // the hero overlaps: 142
    EXPECT_EQ(s->m_state, cSubmarine::kStateDriving);
    return s;
  }
  // One update of the submarine alone on the held keys, and its
  // animation.
  void tick(cSubmarine* s) {
    applyKeys();
    cGame::s_frameCounter += 1;
    s->update();
    s->updateAnimation();
  }
};

TEST_F(SubmarineTest, WaitsThenTakesTheHeroIn) {
  cSubmarine* s = addSub(kStartX + 500, kStartY - 40);
  ASSERT_NE(s, nullptr);
  s->update();
  EXPECT_EQ(s->m_state, cSubmarine::kStateWaiting);
  EXPECT_EQ(s->m_hull, 20);
  EXPECT_EQ(s->m_steerAngle, 192);
  s->update();  // the hero is far away
  EXPECT_EQ(s->m_state, cSubmarine::kStateWaiting);
  EXPECT_EQ(cHero::s_vehicle, nullptr);
  s->m_x = (kStartX + 10) * kPx;
  s->update();
  EXPECT_EQ(s->m_state, cSubmarine::kStateDriving);
  EXPECT_EQ(hero->m_state, 137);
  EXPECT_EQ(hero->m_x, s->m_x);
  EXPECT_EQ(hero->m_y, s->m_y);
  EXPECT_TRUE(s->hasFlag(cActor::kFlagStands));
  EXPECT_EQ(cSubmarine::s_timeLeft, 30000);
  EXPECT_TRUE(cGame::s_timerShown);
  EXPECT_EQ(cHero::s_vehicle, s);
}

// Keys 3 and 4 turn by 10 a tick (3 wins when both are down), and every
// steering value lands in 0..255.
TEST_F(SubmarineTest, SteeringStaysWithinATurn) {
  cSubmarine* s = boarded();
  ASSERT_NE(s, nullptr);
  struct Case {
    jint start;
    std::vector<jint> keys;
    std::vector<jint> angles;
  };
  const Case cases[] = {
      {192, {kKeyLeft}, {182, 172, 162}},
      {5, {kKeyLeft}, {251, 241}},
      {250, {kKeyRight}, {4, 14}},
      {100, {kKeyLeft, kKeyRight}, {90}},
      {100, {}, {100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    s->m_steerAngle = c.start;
    hold(c.keys);
    for (jint expected : c.angles) {
      tick(s);
      EXPECT_EQ(s->m_steerAngle, expected);
    }
    release();
    applyKeys();
  }
  for (jint a : {-1, -256, -300, 256, 1000, -2147483647 - 1}) {
    s->setAngle(a);
    EXPECT_EQ(s->m_steerAngle, ((a % 256) + 256) % 256) << a;
  }
  s->m_steerAngle = 3;
  s->steerLeft(10);
  EXPECT_EQ(s->m_steerAngle, 249);
  s->steerRight(10);
  EXPECT_EQ(s->m_steerAngle, 3);
}

// A 50 ms tick with the fire key adds 25 px/s along the steering direction
// and drag takes 15 px/s off the speed; the speed stays within 0..400 px/s
// and the submarine coasts to a stop without the key.
TEST_F(SubmarineTest, ThrustDragAndSpeedLimits) {
  cSubmarine* s = boarded();
  ASSERT_NE(s, nullptr);
  s->m_steerAngle = 64;  // down
  s->accelerate();
  EXPECT_EQ(s->m_thrust, 25 * kPx);
  EXPECT_EQ(s->m_velX, 0);
  EXPECT_EQ(s->m_velY, 25 * kPx);
  EXPECT_EQ(s->m_heading, 64);
  EXPECT_EQ(s->m_speed, (246 * 25 * kPx) >> 8);
  const jint before = s->m_speed;
  s->decelerate();
  EXPECT_EQ(s->m_speed, before - 15 * kPx);

  // Fast already: the thrust cannot take the speed past 400 px/s.
  s->m_velX = 600 * kPx;
  s->m_velY = 0;
  s->m_steerAngle = 0;
  s->accelerate();
  EXPECT_EQ(s->m_speed, 400 * kPx);
  EXPECT_EQ(s->m_heading % 256, 0);
  s->applyHeading();
  EXPECT_EQ(s->m_velX, 400 * kPx);

  // Held for a while, then released: the thrust shows, the speed stays in
  // range and drag stops the submarine after speed / 15 px/s ticks.
  hold({kKeyFire});
  for (int i = 0; i < 100; ++i) {
    tick(s);
    ASSERT_LE(s->m_speed, 400 * kPx);
    ASSERT_EQ(s->m_thrust, 25 * kPx);
  }
  release();
  const jint speed = s->m_speed;
  ASSERT_GT(speed, 0);
  const jint ticks = (speed + 15 * kPx - 1) / (15 * kPx);
  for (jint i = 0; i < ticks - 1; ++i) tick(s);
  EXPECT_GT(s->m_speed, 0);
  EXPECT_EQ(s->m_thrust, 0);
  tick(s);
  EXPECT_EQ(s->m_speed, 0);
  EXPECT_EQ(s->m_velX, 0);
  EXPECT_EQ(s->m_velY, 0);
  tick(s);
  EXPECT_EQ(s->m_speed, 0);
}

// The bounce: the heading mirrored at the surface; a hit of 200 px/s or
// more across it costs one hull point (none while invulnerable), the last
// one sinks the submarine.
TEST_F(SubmarineTest, WallHitsBounceAndCostHullPoints) {
  cSubmarine* s = boarded();
  ASSERT_NE(s, nullptr);
  struct Case {
    const char* name;
    jint dirX, dirY;  // the surface's direction
    jint heading;
    jint speedPx;
    jint hullLost;
    jint newHeading;
  };
  const Case cases[] = {
      {"head-on floor at 300", 100, 0, 64, 300, 1, -64},
      {"head-on ceiling at 300", 100, 0, 192, 300, 1, -192},
      {"head-on wall at 300", 0, 100, 0, 300, 1, -128},
      {"head-on floor at 199", 100, 0, 64, 199, 0, -64},
      {"glancing floor at 300", 100, 0, 16, 300, 0, -16},
      {"surface pointing left", -100, 0, 64, 300, 1, -64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s->m_hull = 20;
    s->m_heading = c.heading;
    s->m_speed = c.speedPx * kPx;
    cSubmarine::s_hitWall = 1;
    cSubmarine::s_wallDirX = c.dirX;
    cSubmarine::s_wallDirY = c.dirY;
    s->bounceOffWall();
    EXPECT_EQ(s->m_hull, 20 - c.hullLost);
    EXPECT_EQ(s->m_heading, c.newHeading);
  }
  // Head-on into the floor: the vertical motion reversed, nothing sideways.
  s->m_heading = 64;
  s->m_speed = 300 * kPx;
  s->applyHeading();
  const jint down = s->m_velY;
  cSubmarine::s_hitWall = 1;
  cSubmarine::s_wallDirX = 100;
  cSubmarine::s_wallDirY = 0;
  s->bounceOffWall();
  EXPECT_EQ(s->m_velY, -down);
  EXPECT_EQ(s->m_velX, 0);
  // No wall contact: nothing.
  cSubmarine::s_hitWall = 0;
  s->m_hull = 20;
  s->bounceOffWall();
  EXPECT_EQ(s->m_hull, 20);
  // Invulnerable: no hull point lost.
  cHero::s_invulnerable = 1;
  s->m_heading = 64;
  cSubmarine::s_hitWall = 1;
  s->bounceOffWall();
  EXPECT_EQ(s->m_hull, 20);
  cHero::s_invulnerable = 0;
  // The last point: sinking.
  s->m_hull = 1;
  s->m_heading = 64;
  cSubmarine::s_hitWall = 1;
  s->bounceOffWall();
  EXPECT_EQ(s->m_hull, 0);
  EXPECT_EQ(s->m_state, cSubmarine::kStateSinking);
}

// Through the update pass: driven down onto the floor shape at 300 px/s,
// the contact stops the move, the next update bounces the submarine back
// up and the hull loses one point; the wall signal is cleared after each
// update.
TEST_F(SubmarineTest, DrivenOntoTheFloorBouncesBackUp) {
  cSubmarine* s = boarded();
  ASSERT_NE(s, nullptr);
  s->m_y = (kStartY - 60) * kPx;
  s->m_heading = 64;
  s->m_speed = 300 * kPx;
  s->applyHeading();
  bool bounced = false;
  for (int i = 0; i < 20 && !bounced; ++i) {
    step();
    EXPECT_FALSE(cSubmarine::s_hitWall);
    bounced = s->m_velY < 0;
  }
  ASSERT_TRUE(bounced);
  EXPECT_EQ(s->m_hull, 19);
  EXPECT_LE(s->m_y, (kStartY - 30) * kPx);
  const jint y = s->m_y;
  step();
  EXPECT_LT(s->m_y, y);
}

// The shape contact's corner snag: a correction of the displacement at a
// segment's end point signals a wall, (100, 0) for a vertical correction,
// (0, 100) for a horizontal one; no correction, no signal.
TEST_F(SubmarineTest, CornerSnagSignalsTheWall) {
  cSubmarine* s = addSub(300, 300);
  ASSERT_NE(s, nullptr);
  struct Case {
    const char* name;
    std::vector<Pt> segment;
    jint moveX, moveY;  // px
    bool hit;
    jint dirX, dirY;
  };
  // The box is (260, 270) .. (340, 330) before the move.
  const Case cases[] = {
      {"down onto a wall's top end", {{300, 350}, {300, 500}}, 0, 30, true, 100, 0},
      {"right onto a ledge's left end", {{360, 300}, {500, 300}}, 30, 0, true, 0, 100},
      {"nothing in the way", {{600, 600}, {700, 600}}, 30, 30, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cActor* owner = addShapeOwner(c.segment);
    ASSERT_NE(owner, nullptr);
    s->m_moveX = c.moveX * kPx;
    s->m_moveY = c.moveY * kPx;
    setBoxPx(s, -40, -30, 40, 30);
    cSubmarine::s_hitWall = 0;
    cSubmarine::s_wallDirX = cSubmarine::s_wallDirY = 0;
    s->collideSlope(s, owner, 0);
    EXPECT_EQ(bool(cSubmarine::s_hitWall), c.hit);
    EXPECT_EQ(cSubmarine::s_wallDirX, c.dirX);
    EXPECT_EQ(cSubmarine::s_wallDirY, c.dirY);
    if (c.hit) {
      EXPECT_TRUE(s->m_moveX != c.moveX * kPx || s->m_moveY != c.moveY * kPx);
    }
  }
}

// The time runs down by the tick's ms while driving (not while
// invulnerable); at 0 the submarine sinks, and once its sinking row has
// played the hero dies.
TEST_F(SubmarineTest, TimeRunsOutSinksAndTheHeroDies) {
  cSubmarine* s = boarded();
  ASSERT_NE(s, nullptr);
  cHero::s_invulnerable = 1;
  tick(s);
  EXPECT_EQ(cSubmarine::s_timeLeft, 30000);
  cHero::s_invulnerable = 0;
  for (int i = 0; i < 599; ++i) tick(s);
  EXPECT_EQ(cSubmarine::s_timeLeft, 50);
  EXPECT_EQ(s->m_state, cSubmarine::kStateDriving);
  tick(s);
  EXPECT_EQ(cSubmarine::s_timeLeft, 0);
  EXPECT_EQ(s->m_state, cSubmarine::kStateSinking);
  s->m_velX = 5 * kPx;
  for (int i = 0; i < 40 && s->m_state == cSubmarine::kStateSinking; ++i) {
    tick(s);
    EXPECT_EQ(s->m_velX, 0);
    EXPECT_EQ(hero->m_x, s->m_x);
  }
  ASSERT_EQ(s->m_state, cSubmarine::kStateSunk);
  tick(s);
  EXPECT_EQ(hero->m_state, 20);
}

// At a station: the submarine stops, the time grows five times as fast as
// it runs down up to the station's limit, then the station is released and
// the submarine leaves to the right at 200 px/s. Docking above the limit
// leaves at once with the time set to the limit.
TEST_F(SubmarineTest, RefillsAtAStationAndLeavesToTheRight) {
  cSubmarine* s = boarded();
  ASSERT_NE(s, nullptr);
  cActor* station = add(record(40, 70, kStartX, kStartY - 40, 0, 0, 0, {30}));
  ASSERT_NE(station, nullptr);
  station->initByType();
  station->activate();
  station->m_state = 262;
  setBoxPx(station, -50, -50, 50, 50);
  // Driving over it: the station notices the submarine.
  tick(s);
  EXPECT_EQ(station->m_state, 263);
  EXPECT_EQ(s->m_link, station);
  EXPECT_EQ(cSubmarine::s_timeMax, 30000 - 1 * 10000 + 10000);

  cSubmarine::s_timeMax = 20000;
  cSubmarine::s_timeLeft = 10000;
  s->setBehaviourState(cSubmarine::kStateRefilling);
  s->m_speed = 90 * kPx;
  s->m_velX = 90 * kPx;
  for (int i = 1; i < 40; ++i) {
    tick(s);
    ASSERT_EQ(cSubmarine::s_timeLeft, 10000 + i * 250);
    ASSERT_EQ(s->m_state, cSubmarine::kStateRefilling);
    ASSERT_EQ(s->m_velX, 0);
  }
  tick(s);
  EXPECT_EQ(cSubmarine::s_timeLeft, 20000);
  EXPECT_EQ(s->m_state, cSubmarine::kStateDriving);
  EXPECT_EQ(station->m_state, 264);
  EXPECT_EQ(s->m_speed, 200 * kPx);
  EXPECT_EQ(s->m_heading, 256);
  tick(s);
  EXPECT_GT(s->m_velX, 150 * kPx);
  EXPECT_EQ(s->m_velY, 0);

  cSubmarine::s_timeLeft = 25000;
  s->setBehaviourState(cSubmarine::kStateRefilling);
  tick(s);
  EXPECT_EQ(cSubmarine::s_timeLeft, 20000);
  EXPECT_EQ(s->m_state, cSubmarine::kStateDriving);
}

TEST_F(SubmarineTest, TheHeroGetsOut) {
  cSubmarine* s = boarded();
  ASSERT_NE(s, nullptr);
  s->m_speed = 100 * kPx;
  s->setBehaviourState(cSubmarine::kStateLeaving);
  tick(s);
  EXPECT_EQ(s->m_state, cSubmarine::kStateEmpty);
  EXPECT_EQ(s->m_speed, 0);
  EXPECT_FALSE(cGame::s_timerShown);
  EXPECT_EQ(cHero::s_vehicle, nullptr);
  EXPECT_EQ(hero->m_state, 0);
  EXPECT_TRUE(hero->hasFlag(cActor::kFlagStands | cActor::kFlagGravity));
  const jint x = s->m_x;
  hold({kKeyFire});
  tick(s);
  EXPECT_EQ(s->m_state, cSubmarine::kStateEmpty);
  EXPECT_EQ(s->m_x, x);
  EXPECT_EQ(s->m_speed, 0);
}

// Bubbles: on frames that are multiples of 15 only, an effect 90 px left
// of and 76 px above the submarine, rising at 160 px/s, drifting right at
// 100 px/s.
TEST_F(SubmarineTest, BubblesEveryFifteenFrames) {
  cSubmarine* s = boarded();
  ASSERT_NE(s, nullptr);
  cGame::s_frameCounter = 29;
  cActor::s_tempActor = nullptr;
  const jint count = cGame::s_actorCount;
  tick(s);  // frame 30
  cActor* b = cActor::s_tempActor;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(cGame::s_actorCount, count + 1);
  EXPECT_EQ(b->m_type, 61);
  EXPECT_EQ(b->m_x, s->m_x - 90 * kPx);
  EXPECT_EQ(b->m_y, s->m_y - 76 * kPx);
  EXPECT_EQ(b->m_velY, -160 * kPx);
  EXPECT_EQ(b->m_velX, 100 * kPx);
  EXPECT_GE(b->m_stateTime, 0);
  EXPECT_LT(b->m_stateTime, 400);
  for (int i = 0; i < 14; ++i) tick(s);  // frames 31 .. 44
  EXPECT_EQ(cGame::s_actorCount, count + 1);
  tick(s);  // 45
  EXPECT_EQ(cGame::s_actorCount, count + 2);
}

// The paint: the hull's damage animation (3 at 19 points, 7 at 10, 10 at
// 1; the sinking states keep theirs) and the thrusters' animation by the
// steering direction, with and without thrust, drawn at the box's right
// side last.
TEST_F(SubmarineTest, PaintShowsDamageAndThrusters) {
  registerSpritePaintClasses();
  Rooted<Image> screen = Image::createImageWithSize(480, 640);
  ASSERT_NE(screen.get(), nullptr);
  Rooted<Graphics> graphics = Graphics::create(screen);
  ASSERT_NE(graphics.get(), nullptr);
  cGame::s_graphics = graphics;
  cSubmarine* s = boarded();
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->m_anim, nullptr);
  struct Case {
    jint hull;
    jint anim;
  };
  for (const Case c : {Case{19, 3}, Case{10, 7}, Case{1, 10}}) {
    s->m_hull = c.hull;
    s->paint();
    EXPECT_EQ(s->m_anim->m_anim, c.anim) << c.hull;
  }
  s->m_hull = 20;
  s->m_anim->m_anim = 0;
  s->paint();
  EXPECT_EQ(s->m_anim->m_anim, 0);
  s->m_hull = 5;
  s->m_state = cSubmarine::kStateSinking;
  s->paint();
  EXPECT_EQ(s->m_anim->m_anim, 0);
  s->m_state = cSubmarine::kStateDriving;

  VXLibPlayer* thrusters = cSubmarine::s_thrusterAnim;
  ASSERT_NE(thrusters, nullptr);
  EXPECT_EQ(thrusters->m_sprite, s->m_anim->m_sprite);
  s->m_steerAngle = 192;
  s->m_thrust = 0;
  s->paint();
  EXPECT_EQ(thrusters->m_anim, 11 + (192 / 8 + 15) % 32);
  s->m_steerAngle = 0;
  s->m_thrust = 25 * kPx;
  s->paint();
  EXPECT_EQ(thrusters->m_anim, 43 + 15);
  EXPECT_EQ(cSubmarine::s_thrusterAnim, thrusters);
  EXPECT_EQ(thrusters->m_x, ((s->m_x + (*s->m_collisionBox)[2] + 128) >> 8) - cGame::s_cameraX);
  EXPECT_EQ(thrusters->m_y, ((s->m_y + 128) >> 8) - cGame::s_layerBobY - cGame::s_cameraY);
  cGame::s_graphics = nullptr;
}

}  // namespace
