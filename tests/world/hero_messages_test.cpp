// The hero's messages and state events: the damage by sender type,
// difficulty and level, the blink that blocks a second blow (shorter in
// the water states), the blow that cuts the hero in two, the knock-back
// and the slide it leaves, lifts, carriers, hooks, water, slippery ground,
// updrafts, boarding, free movement; the enter and leave actions; the
// energy clamp; the contact responses (touching, the push away, the
// bounce) through the shape and box contacts that call them; the grabs
// and the throw that ends them (ground collisions back on every way out,
// the throw stopped by walls and the world's sides).
#include <climits>
#include <vector>

#include "world/hero_fixture.h"

namespace {

class HeroMessagesTest : public HeroTest {
 protected:
  void TearDown() override {
    cGame::s_level = 0;
    cGame::s_difficulty = 1;
    cHero::s_freeMove = 0;
    cHero::s_invulnerable = 0;
    cGame::s_blockingCinematics = 0;
    cGame::s_pauseRequested = 0;
    HeroTest::TearDown();
  }

  // An actor of type at (dx, dy) px from the hero's start, in the table
  // and list 1.
  cActor* other(jint type, jint id, jint dx = 0, jint dy = 0) {
    cActor* a = add(type, id, kStartX + dx, kStartY + dy);
    EXPECT_NE(a, nullptr);
    return a;
  }

  // The hero standing on the floor at its start in state 0, full energy,
  // no blink.
  void fresh() {
    hero->m_energy = 100;
    hero->m_invulnerableTime = -1;
    hero->m_link = nullptr;
    hero->setBehaviourState(0);
    hero->m_x = kStartX * kPx;
    hero->m_y = kStartY * kPx - kPx / 2;
    hero->setFlags(cActor::kFlagStands);
    hero->m_groundId = floor->m_id;
  }

  static jint mc(jint n) { return cGame::motionConstant(n); }
};

// ------------------------------------------------------------- damage

TEST_F(HeroMessagesTest, SurfaceBlowScalesByDifficultyAndLevel) {
  cActor* surface = other(2, 50);
  ASSERT_NE(surface, nullptr);
  struct Case {
    jint difficulty, level, damage, energyAfter;
  };
  const Case cases[] = {
      {1, 2, 10, 90}, {1, 8, 10, 95}, {1, 9, 10, 95}, {1, 9, 7, 96},  // half, toward minus infinity
      {2, 2, 10, 80}, {2, 8, 10, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << " level " << c.level);
    fresh();
    cGame::s_difficulty = c.difficulty;
    cGame::s_level = c.level;
    hero->handleMessage(surface, 0, 0, 0, c.damage);
    EXPECT_EQ(hero->m_energy, c.energyAfter);
    EXPECT_EQ(hero->m_state, 5);
    EXPECT_EQ(hero->m_invulnerableTime, 1000);
    // While the blink runs the surface does nothing.
    hero->setBehaviourState(0);
    hero->handleMessage(surface, 0, 0, 0, c.damage);
    EXPECT_EQ(hero->m_energy, c.energyAfter);
    EXPECT_EQ(hero->m_state, 0);
  }
}

TEST_F(HeroMessagesTest, SecondBlowIgnoredDuringBlinkExceptLateInWater) {
  cActor* foe = other(3, 50, 100, 0);
  ASSERT_NE(foe, nullptr);
  fresh();
  hero->handleMessage(foe, 0, 0, 0, 10);
  EXPECT_EQ(hero->m_energy, 90);
  EXPECT_EQ(hero->m_state, 5);
  EXPECT_EQ(hero->m_invulnerableTime, 1000);
  hero->setBehaviourState(0);
  hero->handleMessage(foe, 0, 0, 0, 10);
  EXPECT_EQ(hero->m_energy, 90);
  EXPECT_EQ(hero->m_state, 0);

  // Swimming: ignored while more than 500 ms of the blink are left, taken
  // after 500 ms.
  hero->setBehaviourState(132);
  for (int i = 0; i < 10; ++i) hero->updateInvulnerability();  // 500 ms
  EXPECT_EQ(hero->m_invulnerableTime, 500);
  hero->handleMessage(foe, 0, 0, 0, 10);
  EXPECT_EQ(hero->m_energy, 90);
  hero->updateInvulnerability();
  hero->handleMessage(foe, 0, 0, 0, 10);
  EXPECT_EQ(hero->m_energy, 80);
  EXPECT_EQ(hero->m_invulnerableTime, 1000);

  // Grabbers' blows are never blocked.
  cActor* grabber = other(41, 51, 30, -10);
  ASSERT_NE(grabber, nullptr);
  fresh();
  hero->m_invulnerableTime = 700;
  hero->handleMessage(grabber, 0, 0, 0, 10);
  EXPECT_EQ(hero->m_energy, 90);
  EXPECT_EQ(hero->m_state, 128);
  EXPECT_EQ(hero->m_invulnerableTime, -1);
  EXPECT_EQ(hero->m_x, grabber->m_x);
  EXPECT_EQ(hero->m_y, grabber->m_y);
  EXPECT_FALSE(hero->isMirrored());
}

TEST_F(HeroMessagesTest, BlowsIgnoredWhenGuarded) {
  cActor* foe = other(3, 50);
  ASSERT_NE(foe, nullptr);
  struct Case {
    const char* name;
    jint state;
    bool invulnerable, freeMove, heldByCinematic;
  };
  const Case cases[] = {
      {"debug invulnerability", 0, true, false, false},
      {"free movement", 0, false, true, false},
      {"swinging", 106, false, false, false},
      {"dying", 20, false, false, false},
      {"cut in two", 21, false, false, false},
      {"held by a running cinematic", 0, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    hero->m_state = c.state;
    cHero::s_invulnerable = c.invulnerable;
    cHero::s_freeMove = c.freeMove;
    cGame::s_blockingCinematics = c.heldByCinematic ? 1 : 0;
    if (c.heldByCinematic) hero->setFlags(cActor::kFlagCinematic);
    hero->handleMessage(foe, 0, 0, 0, 10);
    EXPECT_EQ(hero->m_energy, 100);
    EXPECT_EQ(hero->m_state, c.state);
    hero->clearFlags(cActor::kFlagCinematic);
  }
  cHero::s_invulnerable = 0;
  cHero::s_freeMove = 0;
  cGame::s_blockingCinematics = 0;
  // A blow without a sender counts as an ordinary one.
  fresh();
  hero->handleMessage(nullptr, 0, 0, 0, 10);
  EXPECT_EQ(hero->m_energy, 90);
  EXPECT_EQ(hero->m_state, 5);
}

TEST_F(HeroMessagesTest, BlowOutcomeBySenderAndPosture) {
  struct Case {
    const char* name;
    jint senderType;
    jint state;       // the hero's state before the blow
    bool inAir;
    jint expectState;
  };
  const Case cases[] = {
      {"grabber while hanging", 8, 119, true, 125},
      {"grabber on the ground", 8, 0, false, 5},
      {"feller", 32, 0, false, 127},
      {"feller in the air", 32, 3, true, 127},
      {"plain blow in the air", 3, 3, true, 3},
      {"machine", 3, 138, false, 5},
      {"effect playing animation 6", 61, 0, false, 0},
      {"plain blow on the ground", 3, 1, false, 5},
  };
  jint id = 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cActor* s = other(c.senderType, id++, 200, 0);
    ASSERT_NE(s, nullptr);
    if (c.senderType == 61) {
      s->m_anim = VXLibPlayer::VXLibPlayer_sprite(cGame::levelSprite(0), 0, 0);
      ASSERT_NE(s->m_anim, nullptr);
      s->m_anim->setAnim(6, -1);
    }
    fresh();
    hero->m_state = c.state;
    if (c.inAir) hero->m_groundId = -1;
    ASSERT_EQ(hero->isOnGround(), !c.inAir);
    hero->handleMessage(s, 0, 0, 0, 10);
    EXPECT_EQ(hero->m_energy, 90);
    EXPECT_EQ(hero->m_state, c.expectState);
  }

  // A smasher throws the hero away from itself at 2400 px/s.
  cActor* smasher = other(47, 90, 200, 0);
  ASSERT_NE(smasher, nullptr);
  fresh();
  hero->handleMessage(smasher, 0, 0, 0, 10);
  EXPECT_EQ(hero->m_state, 5);
  EXPECT_EQ(hero->m_velX, -2400 * kPx);

  // A stunner in its state 150 with record value 11 = 1 stuns for 1000 ms.
  cActor* stunner = add(record(4, 91, kStartX + 200, kStartY, 0, 0, 0, {0, 0, 0, 0, 1}));
  ASSERT_NE(stunner, nullptr);
  stunner->m_state = 150;
  fresh();
  hero->handleMessage(stunner, 0, 0, 0, 10);
  EXPECT_EQ(hero->m_state, 126);
  EXPECT_EQ(hero->m_invulnerableTime, 0);

  // A floater below a swimmer pushes it up; above it, nothing.
  cActor* floater = other(58, 92, 0, 50);
  ASSERT_NE(floater, nullptr);
  fresh();
  hero->m_groundId = -1;
  hero->m_state = 133;
  hero->m_velY = 0;
  hero->handleMessage(floater, 0, 0, 0, 10);
  EXPECT_EQ(hero->m_velY, -600 * kPx);
  EXPECT_EQ(hero->m_state, 133);
}

TEST_F(HeroMessagesTest, CutInTwo) {
  cActor* cutter = other(48, 50, 100, 0);
  ASSERT_NE(cutter, nullptr);
  fresh();
  const jint before = cGame::s_actorCount;
  hero->handleMessage(cutter, 0, 0, 0, 10);
  EXPECT_EQ(hero->m_energy, 0);
  EXPECT_EQ(hero->m_state, 21);
  EXPECT_TRUE(hero->hasFlag(cActor::kFlagHidden));
  EXPECT_EQ(hero->m_invulnerableTime, -1);
  ASSERT_EQ(cGame::s_actorCount, before + 2);
  auto* first = static_cast<cActor*>(cGame::s_actors->get(before));
  auto* second = static_cast<cActor*>(cGame::s_actors->get(before + 1));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(second, cActor::s_tempActor);
  struct Half {
    cActor* a;
    jint anim, velX;
  };
  for (const Half& h : {Half{first, 63, -300 * kPx}, Half{second, 61, 300 * kPx}}) {
    EXPECT_EQ(h.a->m_type, 61);
    EXPECT_EQ(h.a->m_anim->m_anim, h.anim);
    EXPECT_EQ(h.a->m_velX, h.velX);
    EXPECT_EQ(h.a->m_velY, -600 * kPx);
    EXPECT_EQ(h.a->m_accelY, 2000 * kPx);
    EXPECT_FALSE(h.a->hasFlag(cActor::kFlagGravity));
    EXPECT_EQ(h.a->m_x, hero->m_x);
  }
  // The halves fly; 2000 ms later the hero is dead.
  steps(39);
  EXPECT_EQ(hero->m_state, 21);
  step();
  EXPECT_EQ(hero->m_state, 20);
}

// --------------------------------------------------- other messages

TEST_F(HeroMessagesTest, KnockBackAndTheSlideItLeaves) {
  cActor* right = other(3, 50, 100, 0);
  cActor* left = other(3, 51, -100, 0);
  ASSERT_TRUE(right && left);
  fresh();
  hero->handleMessage(left, 37, 0, 0, 0);
  EXPECT_EQ(hero->m_state, 5);
  EXPECT_EQ(hero->m_velX, 600 * kPx);
  EXPECT_EQ(hero->m_slideVelX, 600 * kPx);
  EXPECT_EQ(hero->m_slideAccelX, -200 * kPx);

  fresh();
  hero->handleMessage(right, 37, 0, 0, 0);
  EXPECT_EQ(hero->m_state, 5);
  EXPECT_EQ(hero->m_velX, -600 * kPx);
  EXPECT_EQ(hero->m_velY, -1200 * kPx);
  EXPECT_EQ(hero->m_slideVelX, -600 * kPx);
  EXPECT_EQ(hero->m_slideAccelX, 200 * kPx);
  // Off slippery ground the slide brakes by 800 px/s^2: 40 px/s a tick.
  hero->clearFlags(cActor::kFlagSlippery);
  for (int i = 0; i < 14; ++i) hero->updateSlide();
  EXPECT_EQ(hero->m_slideVelX, -40 * kPx);
  EXPECT_EQ(hero->m_slideAccelX, 800 * kPx);
  hero->updateSlide();
  EXPECT_EQ(hero->m_slideVelX, 0);
  hero->updateSlide();
  EXPECT_EQ(hero->m_slideVelX, 0);
  EXPECT_EQ(hero->m_slideAccelX, 0);
}

TEST_F(HeroMessagesTest, EnvironmentMessagesAndTheirReset) {
  fresh();
  hero->m_savedY = INT_MAX;
  hero->handleMessage(nullptr, 31, 0, 0, 0);
  hero->handleMessage(nullptr, 38, 0, 0, 0);
  hero->handleMessage(nullptr, 33, 0, 300 * kPx, 0);
  hero->handleMessage(nullptr, 33, 0, 400 * kPx, 0);  // a lower surface keeps the higher
  EXPECT_TRUE(hero->hasFlag(cActor::kFlagSlippery));
  EXPECT_TRUE(hero->hasFlag(cActor::kFlagUpdraft));
  EXPECT_TRUE(hero->hasFlag(cActor::kFlagInWater));
  EXPECT_EQ(hero->m_savedY, (300 + 90) * kPx);

  cActor::s_carryXDone = 1;
  hero->resetEnvironment();
  EXPECT_FALSE(hero->hasFlag(cActor::kFlagSlippery | cActor::kFlagUpdraft | cActor::kFlagInWater));
  EXPECT_EQ(hero->m_savedY, INT_MAX);
  EXPECT_FALSE(cActor::s_carryXDone);
  // Without water the saved position stays (state 131 needs it).
  hero->m_savedY = 1234;
  hero->resetEnvironment();
  EXPECT_EQ(hero->m_savedY, 1234);
  // The update pass does the same at its start.
  hero->setFlags(cActor::kFlagInWater | cActor::kFlagSlippery);
  cActor::updatePass(cActor::kListActive);
  EXPECT_FALSE(hero->hasFlag(cActor::kFlagSlippery));
  EXPECT_EQ(hero->m_savedY, INT_MAX);

  hero->handleMessage(nullptr, 39, 0, 0, 0);
  EXPECT_EQ(hero->m_state, 137);
  EXPECT_FALSE(hero->hasFlag(cActor::kFlagStands | cActor::kFlagGravity));
}

TEST_F(HeroMessagesTest, FreeMovementIgnoresEveryMessage) {
  cActor* foe = other(3, 50, 100, 0);
  ASSERT_NE(foe, nullptr);
  fresh();
  cHero::s_freeMove = 1;
  for (jint m : {0, 30, 31, 33, 34, 35, 36, 37, 38, 39}) hero->handleMessage(foe, m, 0, 0, 10);
  EXPECT_EQ(hero->m_state, 0);
  EXPECT_EQ(hero->m_energy, 100);
  EXPECT_EQ(hero->m_flags & (cActor::kFlagSlippery | cActor::kFlagUpdraft | cActor::kFlagInWater), 0);
  EXPECT_EQ(hero->m_link, nullptr);
}

TEST_F(HeroMessagesTest, LiftCarriesOffAndBringsBackOntoItsSegment) {
  // The lift: a box (-40, -80)..(40, 0) px, its parameters naming the
  // floor's segment 0.
  cActor* lift = other(7, 50, 300, -500);
  ASSERT_NE(lift, nullptr);
  lift->m_params = IntArray::create(2);
  ASSERT_NE(lift->m_params, nullptr);
  (*lift->m_params)[0] = floor->m_id;
  (*lift->m_params)[1] = 0;
  setBoxPx(lift, -40, -80, 40, 0);

  fresh();
  hero->m_velY = -1;  // rising: not taken
  const jint backX = (kStartX - 120) * kPx, backY = (kStartY - 50) * kPx;
  hero->handleMessage(lift, 30, backX, backY, 0);
  EXPECT_EQ(hero->m_state, 0);

  hero->m_velY = 0;
  hero->handleMessage(lift, 30, backX, backY, 0);
  EXPECT_EQ(hero->m_state, 131);
  EXPECT_EQ(hero->m_link, lift);
  EXPECT_EQ(hero->m_x, lift->m_x);
  EXPECT_EQ(hero->m_y, lift->m_y - (*hero->m_collisionBox)[1]);
  EXPECT_FALSE(hero->hasFlag(cActor::kFlagGravity));
  // Taken only once.
  hero->handleMessage(lift, 30, 0, 0, 0);
  EXPECT_EQ(hero->m_savedX, backX);

  // The row ends: back at the given position, on the floor.
  hero->setBehaviourState(0);
  EXPECT_EQ(hero->m_link, nullptr);
  EXPECT_EQ(hero->m_x, backX);
  EXPECT_EQ(hero->m_groundId, floor->m_id);
  EXPECT_LE(hero->m_y, kStartY * kPx);
  EXPECT_GT(hero->m_y, (kStartY - 1) * kPx);
}

TEST_F(HeroMessagesTest, CarrierHookAndLetGo) {
  cActor* carrier = other(3, 50, 400, -600);
  ASSERT_NE(carrier, nullptr);
  setBoxPx(carrier, -30, -40, 30, 10);
  fresh();
  hero->handleMessage(carrier, 34, 0, 0, 0);
  EXPECT_EQ(hero->m_state, 135);
  EXPECT_EQ(hero->m_link, carrier);
  EXPECT_FALSE(hero->hasFlag(cActor::kFlagStands));
  // Hanging box (top 0): the hero hangs right below the carrier's box.
  EXPECT_EQ((*hero->m_collisionBox)[1], 0);
  EXPECT_EQ(hero->m_x, carrier->m_x);

  // Let go into a jump: link cleared, -1060 px/s; the drop below the
  // carrier's hang is taken back by 120 px.
  const jint y = hero->m_y;
  hero->handleMessage(carrier, 35, 0, 0, 2);
  EXPECT_EQ(hero->m_link, nullptr);
  EXPECT_EQ(hero->m_state, 2);
  EXPECT_EQ(hero->m_velY, -1060 * kPx);
  EXPECT_EQ(hero->m_y, y + 120 * kPx);
  EXPECT_TRUE(hero->hasFlag(cActor::kFlagStands));

  // A hook catches only the whip.
  cActor* hook = other(15, 51, -200, -700);
  ASSERT_NE(hook, nullptr);
  fresh();
  hero->handleMessage(hook, 36, 0, 0, 0);
  EXPECT_EQ(hero->m_state, 0);
  EXPECT_EQ(hero->m_link, nullptr);
  hero->m_state = 111;
  hero->handleMessage(hook, 36, 0, 0, 0);
  EXPECT_EQ(hero->m_state, 106);
  EXPECT_EQ(hero->m_link, hook);
  EXPECT_EQ(hero->m_x, hook->m_x);
}

// ------------------------------------------------------- state events

TEST_F(HeroMessagesTest, EnterActions) {
  fresh();
  cHero::s_recoilTime = 300;
  hero->setBehaviourState(2);
  EXPECT_EQ(hero->m_velY, -1000 * kPx);
  EXPECT_EQ(cHero::s_recoilTime, 0);
  EXPECT_EQ((*hero->m_collisionBox)[1], -120 * kPx);

  fresh();
  hero->setBehaviourState(132);
  EXPECT_EQ(hero->m_velY, -200 * kPx);
  EXPECT_FALSE(hero->hasFlag(cActor::kFlagGravity));

  fresh();
  hero->setBehaviourState(129);
  EXPECT_FALSE(hero->hasFlag(cActor::kFlagStands));
  hero->setFlipX(true);
  const jint x = hero->m_x;
  hero->setBehaviourState(130);
  EXPECT_EQ(hero->m_x, x - 50 * kPx);
  EXPECT_EQ(hero->m_velX, -600 * kPx);
  // Leaving 130: 40 px up, then settled on the floor.
  hero->setFlipX(false);
  hero->setBehaviourState(0);
  EXPECT_TRUE(hero->hasFlag(cActor::kFlagStands));
  EXPECT_EQ(hero->m_groundId, floor->m_id);

  fresh();
  hero->setBehaviourState(121);
  EXPECT_TRUE(hero->hasFlag(cActor::kFlagAnimMotion));
  hero->setBehaviourState(3);
  EXPECT_FALSE(hero->hasFlag(cActor::kFlagAnimMotion));

  // Entering a state that is not an air state stops the hero.
  fresh();
  hero->m_velX = 123;
  hero->setBehaviourState(101);
  EXPECT_EQ(hero->m_velX, 0);

  // The behaviour table and the energy from the HUD's copy.
  cHero::s_energy = 42;
  hero->m_behaviourTable = 7;
  hero->onStateEvent(hero, cActor::kEventChooseTable, 0, 0, 1);
  EXPECT_EQ(hero->m_behaviourTable, 0);
  EXPECT_EQ(hero->m_energy, 42);
}

TEST_F(HeroMessagesTest, LeaveActions) {
  fresh();
  cHero::s_glideRequested = 1;
  hero->m_state = 105;
  hero->setBehaviourState(3);
  EXPECT_FALSE(cHero::s_glideRequested);

  cActor* foe = other(3, 50, 100, 0);
  ASSERT_NE(foe, nullptr);
  cHero::s_target = foe;
  hero->m_state = 113;
  hero->setBehaviourState(114);
  EXPECT_EQ(cHero::s_target, nullptr);

  // The level exit's row ends: the level is complete without the menu.
  cGame::s_nextState = -1;
  fresh();
  hero->m_state = 136;
  hero->setBehaviourState(0);
  EXPECT_TRUE(cGame::s_pauseRequested);
  EXPECT_EQ(cGame::s_nextState, 19);
  EXPECT_TRUE(hero->hasFlag(cActor::kFlagHidden));
}

TEST_F(HeroMessagesTest, EnergyStaysInItsRange) {
  struct Case {
    jint start, delta, expect;
  };
  const Case cases[] = {{50, -20, 30}, {10, -30, 0}, {90, 20, 100}, {50, INT_MIN, 0}, {50, INT_MAX, 100}};
  for (const Case& c : cases) {
    hero->m_energy = c.start;
    hero->addEnergy(c.delta);
    EXPECT_EQ(hero->m_energy, c.expect) << c.start << " + " << c.delta;
  }
  // Negative damage heals up to the maximum.
  fresh();
  hero->m_energy = 95;
  hero->handleMessage(nullptr, 0, 0, 0, -10);
  EXPECT_EQ(hero->m_energy, 100);
}

// --------------------------------------------------- contact responses

TEST_F(HeroMessagesTest, PushAwayAndBounceByAngle) {
  // (dx, dy) of the segment; a = atan2 mod 128.
  struct Case {
    jint dx, dy;
    jint pushVelX;     // px/s
    jint bounceVelX;   // px/s (no key)
    bool recoil;
  };
  const Case cases[] = {
      {100, 0, -400, 0, false},     // a = 0
      {100, 100, -400, 400, true},  // a = 32
      {0, 100, 400, -400, true},    // a = 64
      {-100, 100, 400, -400, true}, // a = 96
      {-100, 10, 400, 0, false},    // a = 124
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
    fresh();
    cHero::s_recoilTime = -1;
    hero->pushAway(c.dx * kPx, c.dy * kPx);
    EXPECT_EQ(hero->m_velX, c.pushVelX * kPx);
    EXPECT_EQ(cHero::s_recoilTime, 200);

    fresh();
    cHero::s_recoilTime = -1;
    cHero::s_stopInAir = 0;
    hero->bounce(c.dx * kPx, c.dy * kPx);
    EXPECT_EQ(hero->m_state, 2);
    EXPECT_EQ(hero->m_velX, c.bounceVelX * kPx);
    EXPECT_EQ(cHero::s_recoilTime, c.recoil ? 200 : 0);
    EXPECT_EQ(hero->m_velY, -600 * kPx);
    EXPECT_TRUE(cHero::s_stopInAir);
  }
  // A direction key adds 300 px/s its way; a jump key bounces higher.
  fresh();
  hold({9});
  applyKeys();
  cHero::s_stopInAir = 0;
  hero->bounce(100 * kPx, 0);
  EXPECT_EQ(hero->m_velX, 300 * kPx);
  EXPECT_EQ(hero->m_velY, -1100 * kPx);
  EXPECT_FALSE(cHero::s_stopInAir);
}

TEST_F(HeroMessagesTest, ShapeAndBoxContactsCallTheResponses) {
  cActor* surface = other(2, 50);
  ASSERT_NE(surface, nullptr);
  // A bouncy surface landed on: the bounce.
  fresh();
  hero->m_velY = 10;
  EXPECT_EQ(hero->respondToShapeContact(surface, 5, 0x100 | 8, 100 * kPx, 0, 1), cActor::kResponseHandled);
  EXPECT_EQ(hero->m_state, 2);
  EXPECT_EQ(hero->m_velY, -600 * kPx);
  // Rising into it from the side: no bounce.
  fresh();
  hero->m_velY = -10;
  hero->respondToShapeContact(surface, 5, 0x100 | 8, 100 * kPx, 0, 1);
  EXPECT_EQ(hero->m_state, 0);
  // Harmful from below: hurt, thrown down and pushed off the segment.
  fresh();
  cHero::s_recoilTime = -1;
  EXPECT_EQ(hero->respondToShapeContact(surface, 5, 0x1000 | 4, 0, 100 * kPx, 1), cActor::kResponsePass);
  EXPECT_EQ(hero->m_state, 5);
  EXPECT_EQ(hero->m_velX, 400 * kPx);
  EXPECT_EQ(cHero::s_recoilTime, 200);

  // Box contacts: landing on a platform (flag 0x40000) ends a fall.
  cActor* platform = other(29, 51, 0, 10);
  cActor* lever = other(30, 52, 0, 10);
  ASSERT_TRUE(platform && lever);
  platform->setFlags(cActor::kFlagType29Or53);
  fresh();
  hero->setBehaviourState(3);
  EXPECT_EQ(hero->respondToShapeContact(platform, 1, 2 | 0x2000, 0, 0, 1), 1);
  EXPECT_EQ(hero->m_state, 101);
  // On a lever's top: hurt by 5 x difficulty and thrown up.
  cGame::s_difficulty = 2;
  fresh();
  hero->respondToShapeContact(lever, 1, 2 | 0x2000, 0, 0, 1);
  EXPECT_EQ(hero->m_energy, 90);
  EXPECT_EQ(hero->m_velY, -900 * kPx);
  // Under it: only in its state 242, and without the throw.
  fresh();
  hero->respondToShapeContact(lever, 1, 8 | 0x2000, 0, 0, 1);
  EXPECT_EQ(hero->m_energy, 100);
  lever->m_state = 242;
  hero->respondToShapeContact(lever, 1, 8 | 0x2000, 0, 0, 1);
  EXPECT_EQ(hero->m_energy, 90);
  EXPECT_EQ(hero->m_velY, 0);
}

}  // namespace

// ----------------------------------------------------- grabs and throws

namespace {

class HeroGrabTest : public HeroMessagesTest {
 protected:
  void TearDown() override {
    cGame::s_worldWidth = 0;
    HeroMessagesTest::TearDown();
  }
  // Steps until the hero is back in state 0 (at most n frames); false
  // when it never gets there.
  bool stepsUntilStanding(int n) {
    for (int i = 0; i < n; ++i) {
      step();
      if (hero->m_state == 0 || hero->m_state == 20) break;
    }
    return hero->m_state == 0;
  }
  // A vertical wall from the floor 300 px up at world x (pixels).
  cActor* wallAt(jint x) {
    cActor* w = addShapeOwner({{x, kStartY}, {x, kStartY - 300}});
    if (w) w->activate();
    return w;
  }
  // The hero's world collision box's left and right edges (8.8).
  jint boxLeft() const { return hero->m_x + (*hero->m_collisionBox)[0]; }
  jint boxRight() const { return hero->m_x + (*hero->m_collisionBox)[2]; }
};

// A grabbing enemy lifts the hero off the ground collisions; whatever ends
// the grab early, the hero stands on the floor again afterwards instead of
// falling through it.
TEST_F(HeroGrabTest, EveryWayOutOfAGrabRestoresTheGroundCollisions) {
  cActor* beetle = other(41, 50);
  cActor* guard = other(38, 51);
  cActor* vulture = other(32, 52, 100, 0);
  ASSERT_TRUE(beetle && guard && vulture);
  struct Case {
    const char* name;
    cActor* grabber;
    jint heldState;  // the grab state the way out starts from
    jint message;    // sent by the vulture: 0 a blow, 37 the knock-back
    jint expectState;
  };
  const Case cases[] = {
      {"blow while grabbed facing right", beetle, 128, 0, 127},
      {"blow in the second phase", beetle, 8, 0, 127},
      {"blow while grabbed facing left", guard, 129, 0, 127},
      {"knock-back while grabbed", beetle, 128, 37, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    hero->handleMessage(c.grabber, 0, 0, 0, 10);
    ASSERT_EQ(hero->m_state, c.grabber == beetle ? 128 : 129);
    if (c.heldState != hero->m_state) hero->setBehaviourState(c.heldState);
    // Held: no ground collisions while the grab lasts.
    EXPECT_FALSE(hero->hasFlag(cActor::kFlagStands));
    hero->handleMessage(vulture, c.message, 0, 0, 10);
    ASSERT_EQ(hero->m_state, c.expectState);
    EXPECT_TRUE(hero->hasFlag(cActor::kFlagStands));
    // The row plays out and the hero stands on the floor, alive.
    ASSERT_TRUE(stepsUntilStanding(60));
    EXPECT_TRUE(hero->isOnGround());
    EXPECT_EQ(hero->m_groundId, floor->m_id);
    EXPECT_GT(hero->m_y, (kStartY - 2) * kPx);
    EXPECT_LE(hero->m_y, kStartY * kPx);
  }
}

// The normal chain keeps the hero held until the throw.
TEST_F(HeroGrabTest, TheGrabChainStaysHeldUntilTheThrow) {
  cActor* beetle = other(41, 50);
  ASSERT_NE(beetle, nullptr);
  fresh();
  hero->handleMessage(beetle, 0, 0, 0, 10);
  ASSERT_EQ(hero->m_state, 128);
  std::vector<jint> seen;
  for (int i = 0; i < 80 && hero->m_state != 0; ++i) {
    if (seen.empty() || seen.back() != hero->m_state) seen.push_back(hero->m_state);
    if (hero->m_state == 128 || hero->m_state == 8) {
      EXPECT_FALSE(hero->hasFlag(cActor::kFlagStands));
    }
    step();
  }
  EXPECT_EQ(seen, (std::vector<jint>{128, 8, 130}));
  EXPECT_EQ(hero->m_state, 0);
  EXPECT_TRUE(hero->isOnGround());
}

// The throw (state 130: 50 px at once after the guard's grab, then 600
// px/s for 800 ms) stops at walls and inside the world.
TEST_F(HeroGrabTest, TheThrowStopsAtWallsAndTheWorldsEdges) {
  struct Case {
    const char* name;
    jint grabberType;  // 38 throws left with the 50 px step, 41 right
    jint grabberX;     // world pixels
    jint wallX;        // -1: no wall
    jint worldWidth;   // pixels
    jint expectX;      // where the hero comes to rest, pixels (-1: see below)
  };
  const Case cases[] = {
      // In the open: 50 px at once, then the flight's 16 ticks.
      {"open floor", 38, kStartX, -1, 4000, kStartX - 50 - 450},
      // The wall 10 px behind the hero's box: the 50 px step meets it.
      {"wall within the step", 38, kStartX, kStartX - 30, 4000, -1},
      // The wall 200 px away: the flight meets it.
      {"wall within the flight", 38, kStartX, kStartX - 200, 4000, -1},
      {"wall to the right", 41, kStartX, kStartX + 200, 4000, -1},
      // No wall at the world's left edge: the hero ends inside the world.
      {"left edge of the world", 38, 100, -1, 4000, 20},
      {"right edge of the world", 41, 3800, -1, 4000, 3980},
  };
  // A shape owner takes the id after the highest: the grabbers' ids leave
  // room for the walls.
  jint id = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cGame::s_worldWidth = c.worldWidth;
    cActor* grabber = other(c.grabberType, id, c.grabberX - kStartX, 0);
    id += 10;
    ASSERT_NE(grabber, nullptr);
    cActor* wall = c.wallX >= 0 ? wallAt(c.wallX) : nullptr;
    fresh();
    hero->handleMessage(grabber, 0, 0, 0, 10);
    ASSERT_EQ(hero->m_state, c.grabberType == 38 ? 129 : 128);
    bool thrown = false;
    for (int i = 0; i < 80 && hero->m_state != 0; ++i) {
      step();
      if (hero->m_state == 130) {
        thrown = true;
        // Never beyond the wall, even for a frame.
        if (wall && c.wallX < c.grabberX) {
          EXPECT_GE(boxLeft(), c.wallX * kPx);
        }
        if (wall && c.wallX > c.grabberX) {
          EXPECT_LE(boxRight(), c.wallX * kPx);
        }
      }
    }
    EXPECT_TRUE(thrown);
    ASSERT_EQ(hero->m_state, 0);
    if (c.expectX >= 0) {
      EXPECT_EQ(hero->m_x, c.expectX * kPx);
    } else if (c.wallX < c.grabberX) {
      // Against the wall, within a pixel.
      EXPECT_GE(boxLeft(), c.wallX * kPx);
      EXPECT_LE(boxLeft(), (c.wallX + 1) * kPx);
    } else {
      EXPECT_LE(boxRight(), c.wallX * kPx);
      EXPECT_GE(boxRight(), (c.wallX - 1) * kPx);
    }
    // On the floor afterwards.
    EXPECT_TRUE(hero->isOnGround());
    EXPECT_EQ(hero->m_groundId, floor->m_id);
    if (wall) wall->deactivate(true);
  }
}

}  // namespace
