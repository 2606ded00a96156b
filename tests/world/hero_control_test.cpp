// The hero's control: jump timing and air speeds, turning and walking,
// crouching, gliding and the fall limits, falling out of the world, the
// blink after a hit, free movement, the state sets, and the jump counter's
// first value.
#include <string>
#include <vector>

#include "world/hero_fixture.h"

namespace {

class HeroControlTest : public HeroTest {
 protected:
  // A fresh fixture for the next case of a table.
  void restart() {
    TearDown();
    SetUp();
  }
  // Frames until the hero is in state, at most limit; -1 when it never is.
  int stepsUntilState(jint state, int limit) {
    for (int i = 1; i <= limit; ++i) {
      step();
      if (hero->m_state == state) return i;
    }
    return -1;
  }
};

constexpr jint kJump = -1000 * 256;

// ------------------------------------------------------------ jumping

TEST_F(HeroControlTest, JumpKeyTiming) {
  // keys[i] is whether key 1 is down on frame i + 1; the jump starts on
  // frame `at` (0: not within the frames given), long or short.
  struct Case {
    const char* name;
    std::vector<bool> keys;
    int at;
    bool full;
  };
  const Case cases[] = {
      {"held four frames", {true, true, true, true}, 4, true},
      {"released on frame 2", {true, false}, 2, false},
      {"released on frame 3", {true, true, false}, 3, false},
      {"released on frame 4", {true, true, true, false, false, false}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    cHero::s_jumpHoldFrames = -1;  // as every state outside the ground states leaves it
    int started = 0;
    for (size_t i = 0; i < c.keys.size(); ++i) {
      if (c.keys[i])
        hold({1});
      else
        release();
      step();
      if (hero->m_state == 2) {
        started = int(i) + 1;
        EXPECT_EQ(hero->m_velY, kJump);
        EXPECT_EQ(bool(cHero::s_fullAirSpeed), c.full);
        break;
      }
      EXPECT_TRUE(hero->isOnGround());
    }
    EXPECT_EQ(started, c.at);
    if (c.at == 0) {
      // The counter stays at 2: the next press jumps on its first frame.
      EXPECT_EQ(cHero::s_jumpHoldFrames, 2);
      hold({1});
      step();
      EXPECT_EQ(hero->m_state, 2);
      EXPECT_EQ(hero->m_velY, kJump);
      EXPECT_TRUE(cHero::s_fullAirSpeed);
    }
  }
}

TEST_F(HeroControlTest, AirSpeedOnceNoDirectionKeyIsHeld) {
  // Walking right into the jump, then every key up in the air.
  struct Case {
    const char* name;
    std::vector<std::vector<jint>> frames;  // keys down per frame up to the jump
    jint speed;                             // px/s in the air afterwards
    bool somersault;
  };
  const Case cases[] = {
      {"hop", {{4, 1}, {4}}, 200, false},
      {"long jump", {{4, 1}, {4, 1}, {4, 1}, {4, 1}}, 300, false},
      {"somersault", {{9}, {9}, {9}, {9}}, 400, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    for (const auto& keys : c.frames) {
      hold(keys);
      step();
    }
    ASSERT_EQ(hero->m_state, 2);
    EXPECT_EQ(bool(cHero::s_somersault), c.somersault);
    release();
    steps(3);
    EXPECT_TRUE(cHero::isAirState(hero->m_state));
    EXPECT_FALSE(facesLeft());
    EXPECT_EQ(velXPx(), c.speed);
  }
}

// ------------------------------------------------------- walk, crouch

TEST_F(HeroControlTest, TurningFirstThenWalking) {
  for (jint key : {3, 4}) {
    SCOPED_TRACE(key);
    restart();
    hero->setFlipX(key == 4);  // facing away from the key
    const jint x0 = hero->m_x;
    hold({key});
    step();
    EXPECT_EQ(facesLeft(), key == 3);
    EXPECT_EQ(hero->m_state, 0);
    EXPECT_EQ(hero->m_velX, 0);
    step();
    EXPECT_EQ(hero->m_state, 1);
    EXPECT_EQ(hero->m_x, x0);
    step();
    const jint sign = key == 3 ? -1 : 1;
    EXPECT_EQ(velXPx(), sign * 400);
    const jint x1 = hero->m_x;
    step();
    EXPECT_EQ(hero->m_x - x1, cActor::distanceThisFrame(sign * 400 * kPx));
  }
}

TEST_F(HeroControlTest, CrouchAndStandUp) {
  hold({2});
  step();
  EXPECT_EQ(hero->m_state, 104);
  EXPECT_GT(stepsUntilState(102, 10), 0);
  steps(8);
  EXPECT_EQ(hero->m_state, 102);
  release();
  step();
  EXPECT_EQ(hero->m_state, 103);
  EXPECT_GT(stepsUntilState(0, 10), 0);
  EXPECT_TRUE(hero->isOnGround());
}

TEST_F(HeroControlTest, NoCrouchInReducedMode) {
  hero->m_behaviourTable = 5;
  hero->setReducedMode(1);
  EXPECT_TRUE(cHero::s_reducedMode);
  EXPECT_EQ(hero->m_behaviourTable, 0);
  hold({2});
  for (int i = 0; i < 8; ++i) {
    step();
    EXPECT_EQ(hero->m_state, 0);
  }
  // Walking in reduced mode goes at 200 px/s.
  hold({4});
  steps(3);
  EXPECT_EQ(hero->m_state, 1);
  EXPECT_EQ(velXPx(), 200);
}

// -------------------------------------------------------- glide, fall

TEST_F(HeroControlTest, FallsAndGlidesWithTheirSpeedLimits) {
  struct Case {
    const char* name;
    jint level;
    bool pressJump;
    bool reduced;
    jint state;
    jint limit;  // px/s
  };
  const Case cases[] = {
      {"plain fall", 2, false, false, 3, 600},
      {"glide on a jump press", 2, true, false, 105, 100},
      {"no glide in reduced mode", 2, true, true, 3, 600},
      {"every fall a glide on level 8", 8, false, false, 105, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    cGame::s_level = c.level;
    hero->setReducedMode(c.reduced);
    hero->m_y = (kStartY - 3000) * kPx;
    step();
    EXPECT_EQ(hero->m_state, c.level == 8 ? 105 : 3);
    if (c.pressJump) {
      hold({1});
      step();
      release();
    }
    steps(40);
    EXPECT_EQ(hero->m_state, c.state);
    EXPECT_EQ(velYPx(), c.limit);
    if (c.state == 105) {
      // The down key dives while held.
      hold({2});
      step();
      EXPECT_TRUE(cHero::s_diveHeld);
      release();
      step();
      EXPECT_FALSE(cHero::s_diveHeld);
    }
  }
}

TEST_F(HeroControlTest, UpdraftLifts) {
  for (jint state : {0, 3, 106}) {
    SCOPED_TRACE(state);
    restart();
    hero->m_y = (kStartY - 300) * kPx;
    hero->m_groundId = -1;  // in the air
    hero->setBehaviourState(state);
    hero->setFlags(cActor::kFlagUpdraft);
    updateOnly();
    // Leaving the swing sets its own rise.
    EXPECT_EQ(velYPx(), state == 106 ? -300 : -700);
    EXPECT_FALSE(hero->hasFlag(cActor::kFlagGravity));
    EXPECT_EQ(hero->m_state, 3);  // the swing ends; the others fall
  }
}

TEST_F(HeroControlTest, DeathBelowTheWorldUnlessACameraZoneIsSet) {
  struct Case {
    jint topBelowEdge;  // 8.8 below the world's bottom edge
    bool zone;
    bool dies;
  };
  const Case cases[] = {{256, false, true}, {160, false, false}, {161, false, true}, {256, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.topBelowEdge);
    SCOPED_TRACE(c.zone);
    restart();
    cActor* zone = c.zone ? add(11, 50) : nullptr;
    cGame::s_cameraZone = zone;
    hero->m_y = cGame::s_worldHeight * kPx + c.topBelowEdge + 90 * kPx;
    hero->m_velY = 0;
    hero->updateWorldBox(0, 0, false);
    ASSERT_EQ((*hero->m_worldCollisionBox)[1], cGame::s_worldHeight * kPx + c.topBelowEdge);
    cGame::s_stateChangeRequested = 0;
    updateOnly();
    EXPECT_EQ(hero->m_state == 20, c.dies);
    if (c.dies) {
      // State 20 asks for the lost-life state.
      updateOnly();
      EXPECT_TRUE(cGame::s_stateChangeRequested);
      EXPECT_EQ(cGame::s_nextState, 15);
    }
    cGame::s_cameraZone = nullptr;
  }
}

TEST_F(HeroControlTest, NoEnergyMeansDeath) {
  hero->m_energy = 0;
  step();
  EXPECT_EQ(hero->m_state, 20);
  EXPECT_EQ(cHero::s_energy, 0);
}

// ------------------------------------------------------------- blink

TEST_F(HeroControlTest, BlinksOnEvenFramesWhileInvulnerable) {
  hero->m_invulnerableTime = 1000;
  std::string seen;
  for (int i = 0; i < 22; ++i) {
    updateOnly();
    seen += hero->hasFlag(cActor::kFlagHidden) ? (cGame::s_frameCounter % 2 == 0 ? 'H' : '!') : '.';
  }
  // Hidden on even frames only, for 1000 ms (the 20th tick reaches 0).
  EXPECT_EQ(seen.find('!'), std::string::npos) << seen;
  EXPECT_EQ(seen.substr(19), "...") << seen;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 'H'), 10) << seen;

  // A hit state shows the hero at once.
  hero->m_invulnerableTime = 1000;
  cGame::s_frameCounter = 9;
  updateOnly();  // frame 10: hidden
  ASSERT_TRUE(hero->hasFlag(cActor::kFlagHidden));
  hero->setBehaviourState(127);
  cHero::s_recoilTime = -1;
  updateOnly();
  EXPECT_FALSE(hero->hasFlag(cActor::kFlagHidden));
}

// ------------------------------------------------------- free movement

TEST_F(HeroControlTest, FreeMovementMovesByTheStepAndNothingElse) {
  cSubmarine* sub = static_cast<cSubmarine*>(add(36, 60, 500, 500));
  ASSERT_NE(sub, nullptr);
  cHero::s_vehicle = sub;
  cHero::s_freeMove = 1;
  hero->clearFlags(cActor::kFlagGravity);
  // The update stops the motion first.
  hero->m_velX = 5000;
  hero->m_velY = -5000;
  hold({4});
  const jint x0 = hero->m_x;
  updateOnly();
  EXPECT_EQ(hero->m_x - x0, 10239);
  EXPECT_EQ(hero->m_velX, 0);
  EXPECT_EQ(hero->m_velY, 0);
  // Then through the world steps: the step and nothing else.
  struct Case {
    std::vector<jint> keys;
    jint dx, dy;
  };
  const Case cases[] = {
      {{4}, 10239, 0}, {{3}, -10239, 0}, {{1}, 0, -10239}, {{2}, 0, 10239}, {{3, 1}, -10239, 0}, {{}, 0, 0},
  };
  for (const Case& c : cases) {
    hold(c.keys);
    const jint x = hero->m_x, y = hero->m_y, state = hero->m_state;
    step();
    EXPECT_EQ(hero->m_x - x, c.dx);
    EXPECT_EQ(hero->m_y - y, c.dy);
    EXPECT_EQ(hero->m_velX, 0);
    EXPECT_EQ(hero->m_state, state);
    EXPECT_EQ(sub->m_x, hero->m_x);
    EXPECT_EQ(sub->m_y, hero->m_y);
  }
  // Messages have no effect.
  cActor* enemy = add(4, 61, 2000, 1000);
  ASSERT_NE(enemy, nullptr);
  const jint state = hero->m_state;
  hero->handleMessage(enemy, 0, 0, 0, 30);
  hero->handleMessage(enemy, 37, 0, 0, 0);
  EXPECT_EQ(hero->m_energy, 100);
  EXPECT_EQ(hero->m_state, state);
  EXPECT_EQ(hero->m_velX, 0);
  EXPECT_EQ(hero->m_velY, 0);
  cHero::s_freeMove = 0;
  cHero::s_vehicle = nullptr;
}

// ------------------------------------------------------------ state sets

TEST_F(HeroControlTest, StateSetsInBothForms) {
  using Pred = bool (*)(jint);
  using ActorPred = bool (*)(const cActor*);
  struct Set {
    const char* name;
    Pred state;
    ActorPred actor;
    std::vector<jint> members;
  };
  const Set sets[] = {
      {"ground control", cHero::isGroundControlState, cHero::inGroundControlState,
       {0, 1, 101, 102, 103, 104, 107, 108, 109}},
      {"air", cHero::isAirState, cHero::inAirState, {2, 3, 110, 111, 112, 130, 132, 133}},
      {"shoot", cHero::isShootState, cHero::inShootState, {113, 115, 117}},
      {"attacking", nullptr, cHero::isAttacking, {107, 108, 109, 110, 111, 112}},
      {"hit", cHero::isHitState, cHero::inHitState, {5, 8, 125, 126, 127, 128, 129}},
      {"crouch", cHero::isCrouchState, cHero::inCrouchState, {102, 103, 104}},
      {"carried", cHero::isCarriedState, cHero::inCarriedState, {117, 118, 134, 135}},
      {"hang", cHero::isHangState, cHero::isHanging, {115, 116, 119, 120, 121, 122, 123, 124, 125}},
      {"hang or carry", cHero::isHangOrCarryState, cHero::isHangingOrCarried,
       {115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 134, 135}},
  };
  for (const Set& s : sets) {
    for (jint st = -2; st <= 140; ++st) {
      const bool member = std::find(s.members.begin(), s.members.end(), st) != s.members.end();
      hero->m_state = st;
      if (s.state) {
        EXPECT_EQ(s.state(st), member) << s.name << " " << st;
      }
      EXPECT_EQ(s.actor(hero), member) << s.name << " " << st;
    }
    EXPECT_FALSE(s.actor(nullptr)) << s.name;
  }
}

TEST_F(HeroControlTest, JumpAndDirectionKeyQueries) {
  struct Case {
    std::vector<jint> keys;
    jint jumpKey;        // pressedJumpKey
    int turnPlain;       // turnByKeys(0, 0): -1 left, 1 right, 0 none
    int turnUp;          // (1, 0)
    int turnDown;        // (0, 1)
  };
  const Case cases[] = {
      {{}, -1, 0, 0, 0},          {{1}, 1, 0, 0, 0},         {{9, 7}, 7, 0, -1, 0},
      {{9, 1}, 1, 0, 1, 0},       {{13}, -1, 0, 0, -1},      {{15}, -1, 0, 0, 1},
      {{3, 4}, -1, -1, -1, -1},   {{4, 7}, 7, 1, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    release();
    applyKeys();  // every key released, then up
    applyKeys();
    hold(c.keys);
    applyKeys();
    cHero::s_jumpKey = 42;
    EXPECT_EQ(cHero::pressedJumpKey(), c.jumpKey);
    EXPECT_EQ(cHero::s_jumpKey, c.jumpKey == -1 ? 42 : c.jumpKey);
    EXPECT_EQ(cHero::isJumpKeyDown(), c.jumpKey != -1);
    EXPECT_EQ(cHero::isJumpKeyPressed(), c.jumpKey != -1);
    const int turns[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    const int expect[3] = {c.turnPlain, c.turnUp, c.turnDown};
    for (int t = 0; t < 3; ++t) {
      for (bool startLeft : {false, true}) {
        hero->setFlipX(startLeft);
        const bool turned = hero->turnByKeys(turns[t][0], turns[t][1]);
        EXPECT_EQ(turned, expect[t] != 0) << t;
        EXPECT_EQ(facesLeft(), expect[t] == 0 ? startLeft : expect[t] < 0) << t;
      }
    }
    // Held on: down, no longer pressed.
    applyKeys();
    EXPECT_FALSE(cHero::isJumpKeyPressed());
    EXPECT_EQ(cHero::isJumpKeyDown(), c.jumpKey != -1);
  }
}

// ------------------------------------------------ hanging, carried

// An actor that records the messages it gets.
class Recorder : public cActor {
 public:
  void handleMessage(cActor*, jint message, jint, jint, jint) override { got.push_back(message); }
  std::vector<jint> got;
};

TEST_F(HeroControlTest, HangControl) {
  // The bar the hero hangs from, 100 px wide, above the hero's hanging box.
  auto place = [&](jint barX) {
    cActor* bar = add(12, 10, barX, 595);
    EXPECT_NE(bar, nullptr);
    setBoxPx(bar, -50, -5, 50, 5);
    hero->m_x = kStartX * kPx;
    hero->m_y = 600 * kPx;
    hero->m_link = bar;
    hero->setBehaviourState(119);
    hero->setFlipX(false);
    return bar;
  };
  // Past either end of the bar the hero drops beside it.
  for (jint barX : {2100, 1900}) {
    SCOPED_TRACE(barX);
    restart();
    place(barX);
    updateOnly();
    EXPECT_EQ(hero->m_state, 3);
    EXPECT_EQ(hero->m_x, (barX == 2100 ? 2050 - 20 : 1950 + 20) * kPx);
  }
  restart();
  place(kStartX);
  // Key 3 facing right only turns; held on, hand over hand.
  hold({3});
  updateOnly();
  EXPECT_TRUE(facesLeft());
  EXPECT_EQ(hero->m_state, 119);
  updateOnly();
  EXPECT_EQ(hero->m_state, 121);
  EXPECT_TRUE(hero->hasFlag(cActor::kFlagAnimMotion));
  // Key 1: pulling up, then pulled up; released: lowered, hanging again.
  hold({1});
  step();
  EXPECT_EQ(hero->m_state, 123);
  EXPECT_GT(stepsUntilState(122, 10), 0);
  steps(3);
  EXPECT_EQ(hero->m_state, 122);
  release();
  step();
  EXPECT_EQ(hero->m_state, 124);
  EXPECT_GT(stepsUntilState(119, 10), 0);
  EXPECT_EQ(hero->m_velY, 0);
  // Key 2 lets go.
  hold({2});
  step();
  EXPECT_EQ(hero->m_state, 3);
}

TEST_F(HeroControlTest, CarriedBelowTheCarrierAndLettingGo) {
  struct Case {
    const char* name;
    std::vector<jint> keys;
    jint state;                // after the frame
    std::vector<jint> carrier; // messages the carrier got
    jint velX;                 // px/s
  };
  const Case cases[] = {
      {"no key", {}, 134, {}, 0},
      {"jump straight", {1}, 2, {101}, 0},
      {"jump diagonally", {9}, 2, {101}, 300},
      {"drop", {2}, 3, {101}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    auto* carrier = newObject<Recorder>(cActor::kClassId);
    ASSERT_TRUE(carrier && carrier->init());
    ASSERT_NE(cActor::finishCreate(carrier, true, "Recorder", 12, cActor::kListAll, record(12, 10, 2000, 500)),
              nullptr);
    addToTable(carrier);
    setBoxPx(carrier, -30, -20, 30, 20);
    hero->m_link = carrier;
    hero->setBehaviourState(134);
    hero->setFlipX(true);
    hold(c.keys);
    updateOnly();
    EXPECT_EQ(hero->m_state, c.state);
    EXPECT_EQ(carrier->got, c.carrier);
    EXPECT_EQ(velXPx(), c.velX);
    // Attached below the carrier before the keys turn it: the carrier's x
    // + the box middle + 8 px (facing left); its y + its box bottom. A drop
    // adds 1 px to the 120 px of leaving the carried posture.
    EXPECT_EQ(hero->m_x, 2008 * kPx);
    if (c.state != 2) {
      EXPECT_EQ(hero->m_y, (c.state == 3 ? 640 * kPx + 256 : 520 * kPx));
    }
    if (c.state != 134) {
      EXPECT_EQ(hero->m_link, nullptr);
    }
  }
}

// ------------------------------------------------------------- water

TEST_F(HeroControlTest, SwimmingUpStopsAtTheSurface) {
  const jint surface = 900 * kPx;
  hero->m_y = 960 * kPx;
  hero->m_savedY = surface + 90 * kPx;  // as message 33 leaves it
  hold({7});
  for (int i = 0; i < 3; ++i) {
    hero->setFlags(cActor::kFlagInWater);
    updateOnly();
    EXPECT_EQ(hero->m_state, 132);
    EXPECT_FALSE(hero->hasFlag(cActor::kFlagGravity));
    EXPECT_TRUE(facesLeft());
    EXPECT_EQ(velXPx(), -200);
    hero->applyMotion();
  }
  // Reaching the surface: held there.
  hero->m_y = surface - 5 * kPx;
  hero->setFlags(cActor::kFlagInWater);
  updateOnly();
  EXPECT_EQ(hero->m_y, surface);
  EXPECT_EQ(hero->m_velY, 0);
  EXPECT_EQ(hero->m_moveY, 0);
  // Without keys in water: 133; out of the water: standing again.
  release();
  hero->m_velY = 0;
  hero->setFlags(cActor::kFlagInWater);
  updateOnly();
  EXPECT_EQ(hero->m_state, 133);
  hero->clearFlags(cActor::kFlagInWater);
  updateOnly();
  EXPECT_EQ(hero->m_state, 0);
}

// ------------------------------------------- recoil, dying, machines

TEST_F(HeroControlTest, RecoilHoldsTheKnockedDownHero) {
  hero->setBehaviourState(127);
  cHero::s_recoilTime = 100;
  hero->m_velX = 1000;
  for (jint left : {50, 0, -50}) {
    updateOnly();
    EXPECT_EQ(cHero::s_recoilTime, left);
    EXPECT_EQ(hero->m_velX, 1000);
  }
  updateOnly();
  EXPECT_EQ(hero->m_velX, 0);
  EXPECT_EQ(cHero::s_recoilTime, -50);
}

TEST_F(HeroControlTest, CutInTwoDiesAfterTwoSeconds) {
  hero->setBehaviourState(21);
  for (int i = 0; i < 39; ++i) updateOnly();
  EXPECT_EQ(hero->m_state, 21);
  EXPECT_EQ(hero->m_energy, 100);
  updateOnly();
  EXPECT_EQ(hero->m_state, 20);
  EXPECT_EQ(hero->m_energy, 0);
}

TEST_F(HeroControlTest, MachineRunsOnTheFireKey) {
  cActor* machine = add(12, 10, 2100, 1000);
  ASSERT_NE(machine, nullptr);
  VXLibPlayerSound::initSound(17);
  cGame::s_soundOn = 1;
  hero->setBehaviourState(138);
  hero->m_link = machine;
  updateOnly();
  EXPECT_NE(machine->m_state, 280);
  hold({5});
  updateOnly();
  EXPECT_EQ(machine->m_state, 280);
  EXPECT_EQ(cGame::s_lastSound, 16);
  // Without a link nothing is touched.
  hero->m_link = nullptr;
  updateOnly();
  EXPECT_EQ(hero->m_state, 138);
}

TEST_F(HeroControlTest, ReducedModeSkipsTheAttacks) {
  for (bool reduced : {false, true}) {
    SCOPED_TRACE(reduced);
    restart();
    hero->setReducedMode(reduced);
    cHero::s_gunEnergy = 1000;
    hold({5});
    step();
    EXPECT_EQ(hero->m_state, reduced ? 0 : 108);
  }
}

// ------------------------------------------------------------- mends

// The statics' first jump counter (0) with no jump key pressed yet must
// not throw the standing hero upward.
TEST_F(HeroControlTest, StandingHeroWithoutAJumpPressStaysDown) {
  cHero::s_jumpHoldFrames = 0;
  cHero::s_jumpKey = 0;
  steps(4);
  EXPECT_EQ(hero->m_state, 0);
  EXPECT_TRUE(hero->isOnGround());
  EXPECT_GE(hero->m_velY, 0);
  EXPECT_EQ((hero->m_y + 128) / kPx, kStartY);
}

}  // namespace
