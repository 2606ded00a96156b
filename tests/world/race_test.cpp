// The race of the real-time levels: the craft the player steers (type 14)
// and its rival (type 21) on the 1000 x 36000 px course.
#include <gtest/gtest.h>

#include "world/enemy_fixture.h"

namespace {

constexpr jint kPx = 256;
constexpr jint kCourseLength = 36000 * kPx;

class RaceTest : public EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    cGame::s_level = 1;
    cGame::s_realTimeLevel = 1;
    craft = makeEnemy(14, 500, 100);
    rival = makeEnemy(21, 500, 100);
    ASSERT_NE(craft, nullptr);
    ASSERT_NE(rival, nullptr);
    ASSERT_EQ(cGame::s_altPlayer, craft);
    ASSERT_EQ(cGame::s_type21Actor, rival);
    craft->m_behaviourTable = 9;
    rival->m_behaviourTable = 11;
    ASSERT_FALSE(isNullRef(craft->m_params));
    ASSERT_EQ(craft->m_params->m_length, 4);
    ASSERT_FALSE(isNullRef(rival->m_params));
    // Both at the start, the view over it.
    placePx(craft, 400, 36000);
    placePx(rival, 600, 36000);
    craft->updateCollisionBox();
    rival->updateCollisionBox();
    setViewPx(180, 35600, 820, 36080);
    cGame::s_stateChangeRequested = 0;
    cGame::s_nextState = -1;
    cGame::s_musicToResume = -1;
    // One frame each into state 1.
    frame(craft);
    frame(rival);
    ASSERT_EQ(craft->m_state, 1);
    ASSERT_EQ(rival->m_state, 1);
  }

  static void placePx(cActor* a, jint x, jint y) {
    a->m_x = x * kPx;
    a->m_y = y * kPx;
  }
  static void setViewPx(jint left, jint top, jint right, jint bottom) {
    (*cGame::s_viewRect)[0] = left * kPx;
    (*cGame::s_viewRect)[1] = top * kPx;
    (*cGame::s_viewRect)[2] = right * kPx;
    (*cGame::s_viewRect)[3] = bottom * kPx;
  }
  static jint& param(cActor* a, jint i) { return (*a->m_params)[i]; }

  // One frame's keys and one update of a racer (the state clock, its
  // routine, the hit timer).
  void frame(cEnemy* e) {
    applyKeys();
    cGame::s_frameCounter += 1;
    e->update();
  }
  // A release of key 5 on the craft's next update.
  void releaseShieldKey() {
    hold({5});
    frame(craft);
    release();
    frame(craft);
  }

  // The live (not removed) type 61 actors spawned at run time.
  static std::vector<cActor*> liveShields() {
    std::vector<cActor*> out;
    for (cActor* a : spawned(61))
      if (a->m_state != cActor::kStateRemoved) out.push_back(a);
    return out;
  }

  cEnemy* craft = nullptr;
  cEnemy* rival = nullptr;
};

// ------------------------------------------------------------- shield

TEST_F(RaceTest, ShieldStartsOnlyWithOneLeftAndNoneRunning) {
  struct Case {
    const char* name;
    jint shields;
    jint shieldTime;  // ms left of a running shield
    jint shieldsAfter;
    jint timeAfter;
    bool newShield;
  };
  const Case cases[] = {
      {"one left, none running", 1, 0, 0, 5000 - 50, true},
      {"none left", 0, 0, 0, 0, false},
      {"one running", 2, 3000, 2, 3000 - 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    param(craft, 1) = c.shields;
    param(craft, 3) = c.shieldTime;
    cActor* before = craft->m_link;
    releaseShieldKey();
    EXPECT_EQ(param(craft, 1), c.shieldsAfter);
    EXPECT_EQ(param(craft, 3), c.timeAfter);
    if (c.newShield) {
      ASSERT_FALSE(isNullRef(craft->m_link));
      EXPECT_NE(craft->m_link, before);
      EXPECT_EQ(craft->m_link->m_type, 61);
      EXPECT_EQ(craft->m_link->m_x, craft->m_x);
      EXPECT_EQ(craft->m_link->m_y, craft->m_y);
    } else {
      EXPECT_EQ(craft->m_link, before);
    }
    // Clean slate for the next case.
    param(craft, 3) = 0;
    frame(craft);
    EXPECT_TRUE(isNullRef(craft->m_link));
    EXPECT_TRUE(liveShields().empty());
  }
}

TEST_F(RaceTest, ShieldRunsExactlyFiveSecondsOfGameTime) {
  for (jint ms : {50, 40, 33}) {
    SCOPED_TRACE(ms);
    cGame::s_frameMs = ms;
    param(craft, 1) = 1;
    hold({5});
    frame(craft);
    release();
    // Updates while the shield still guards the craft (time left > 0),
    // counting the release's own update; a hit after each is refused.
    craft->m_energy = 100;
    jint guarded = 0;
    jint elapsed = 0;
    do {
      frame(craft);
      elapsed += ms;
      if (param(craft, 3) > 0) {
        guarded += 1;
        craft->handleMessage(nullptr, cEnemy::kMsgDamage, 0, 0, 10);
      }
    } while (param(craft, 3) > 0 && elapsed < 10000);
    EXPECT_EQ(craft->m_energy, 100);
    EXPECT_LE(param(craft, 3), 0);
    // Ran out on the update that completed 5000 ms; from then on a hit
    // is taken.
    EXPECT_EQ(elapsed, (5000 + ms - 1) / ms * ms);
    EXPECT_EQ(guarded, (5000 + ms - 1) / ms - 1);
    craft->handleMessage(nullptr, cEnemy::kMsgDamage, 0, 0, 10);
    EXPECT_EQ(craft->m_energy, 90);
    EXPECT_EQ(craft->m_state, 5);
    craft->setBehaviourState(1);
    craft->m_hitTimer = -1;
    // The shield actor is still shown on that update, removed on the next.
    cActor* shield = craft->m_link;
    ASSERT_FALSE(isNullRef(shield));
    frame(craft);
    EXPECT_TRUE(isNullRef(craft->m_link));
    EXPECT_EQ(shield->m_state, cActor::kStateRemoved);
    param(craft, 3) = 0;
  }
}

TEST_F(RaceTest, ShieldReleasedAsTheOldOneRunsOutLeavesOneShield) {
  param(craft, 1) = 2;
  releaseShieldKey();
  cActor* first = craft->m_link;
  ASSERT_FALSE(isNullRef(first));
  // Time out, then key 5 released on the update that would take the old
  // shield away.
  param(craft, 3) = 0;
  hold({5});
  applyKeys();
  release();
  frame(craft);
  ASSERT_FALSE(isNullRef(craft->m_link));
  EXPECT_NE(craft->m_link, first);
  EXPECT_EQ(first->m_state, cActor::kStateRemoved);
  EXPECT_EQ(liveShields().size(), 1u);
  EXPECT_EQ(param(craft, 1), 0);
}

// ------------------------------------------------------ steering, clamps

TEST_F(RaceTest, CraftSteersWithKeysThreeAndFourAndStaysOnTheCourse) {
  struct Case {
    jint key;
    jint startX;  // px
    jint velX;    // px/s after the update
    jint x;       // px after the update
    bool mirrored;
  };
  const Case cases[] = {
      {3, 400, -900, 400, false},  // left
      {4, 400, 900, 400, false},   // right
      {0, 600, 0, 600, true},      // no key; mirrored from 500 px on
      {4, 1001, 0, 1000, true},    // past the right edge
      {3, -1, 0, 0, false},        // past the left edge
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.startX);
    placePx(craft, c.startX, 36000);
    if (c.key) hold({c.key});
    frame(craft);
    release();
    EXPECT_EQ(craft->m_velX, c.velX * kPx);
    EXPECT_EQ(craft->m_x, c.x * kPx);
    EXPECT_EQ(craft->isMirrored(), c.mirrored);
  }
}

// ------------------------------------------------------- vertical motion

TEST_F(RaceTest, CraftWaitsUntilTheRivalIsTwoHundredFortyPixelsUp) {
  struct Case {
    jint rivalUp;  // px above the start
    bool moves;
  };
  for (const Case& c : {Case{0, false}, Case{239, false}, Case{240, true}, Case{2000, true}}) {
    SCOPED_TRACE(c.rivalUp);
    craft->m_velY = -50 * kPx;
    craft->m_accelY = 0;
    rival->m_y = kCourseLength - c.rivalUp * kPx;
    frame(craft);
    if (c.moves) {
      EXPECT_EQ(craft->m_velY, -50 * kPx);
      EXPECT_EQ(craft->m_accelY, -200 * kPx);  // towards cruise speed
    } else {
      EXPECT_EQ(craft->m_velY, 0);
    }
  }
}

TEST_F(RaceTest, CruiseBrakeAndBoost) {
  rival->m_y = 1000 * kPx;
  struct Case {
    const char* name;
    jint boost;  // ms
    bool brake;
    jint velY;   // px/s before
    jint accelY; // px/s^2 after
    jint velAfter;
    jint ringSpeed;
  };
  // Ring speed: (128 - v) >> 11 without the boost, ((128 - v) >> 10) / 3
  // with it.
  const Case cases[] = {
      {"slower than cruise", 0, false, -300, -200, -300, (128 + 300 * kPx) >> 11},
      {"faster than cruise", 0, false, -500, 200, -500, (128 + 500 * kPx) >> 11},
      {"braking", 0, true, -400, 200, -400, (128 + 400 * kPx) >> 11},
      {"braking, already slow", 0, true, -50, 200, -100, (128 + 100 * kPx) >> 11},
      {"boost", 1000, false, -400, -200, -400, ((128 + 400 * kPx) >> 10) / 3},
      {"boost, too fast", 1000, true, -900, -200, -800, ((128 + 800 * kPx) >> 10) / 3},
      {"boost runs out", 50, false, -800, 200, -800, ((128 + 800 * kPx) >> 10) / 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    param(craft, 2) = c.boost;
    craft->m_velY = c.velY * kPx;
    craft->m_accelY = 12345;
    if (c.brake) hold({2});
    frame(craft);
    release();
    EXPECT_EQ(craft->m_accelY, c.accelY * kPx);
    EXPECT_EQ(craft->m_velY, c.velAfter * kPx);
    EXPECT_EQ(cGame::s_ringSpeed, c.ringSpeed);
    EXPECT_EQ(param(craft, 2), c.boost > 0 ? c.boost - 50 : 0);
  }
  // Exactly at cruise speed the acceleration is left alone.
  param(craft, 2) = 0;
  craft->m_velY = -400 * kPx;
  craft->m_accelY = 777;
  frame(craft);
  EXPECT_EQ(craft->m_accelY, 777);
}

TEST_F(RaceTest, BoostBlinksOnEvenFramesOnly) {
  rival->m_y = 1000 * kPx;
  param(craft, 2) = 1000;
  for (int i = 0; i < 4; ++i) {
    frame(craft);
    EXPECT_EQ(craft->hasFlag(cActor::kFlagHidden), (cGame::s_frameCounter & 1) == 0);
  }
  // The boost's last update shows the craft, on an even frame too.
  param(craft, 2) = 50;
  if ((cGame::s_frameCounter & 1) == 0) cGame::s_frameCounter += 1;  // the next is even
  frame(craft);
  EXPECT_FALSE(craft->hasFlag(cActor::kFlagHidden));
}

// -------------------------------------------------------------- finish

TEST_F(RaceTest, FinishLosesWhenTheRivalIsAlreadyBelowOne) {
  struct Case {
    jint craftY;  // 8.8
    jint rivalY;  // 8.8
    jint state;
    jint music;
  };
  const Case cases[] = {
      {0, 0, 199, 5},       // the rival is through
      {-300, -1, 199, 5},
      {0, 1, 200, -1},      // one unit short: the craft wins
      {-40, 256, 200, -1},
      {1, 0, 1, -1},        // not at the finish yet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.craftY << " " << c.rivalY);
    craft->setBehaviourState(1);
    cGame::s_musicToResume = -1;
    cGame::s_gaugePlayerY = cGame::s_gaugeChaserY = 12345;
    craft->m_y = c.craftY;
    rival->m_y = c.rivalY;
    frame(craft);
    EXPECT_EQ(craft->m_state, c.state);
    EXPECT_EQ(cGame::s_musicToResume, c.music);
    // Both positions reach the gauge in every case (entering 199 or 200
    // puts the craft where its player is drawn).
    EXPECT_EQ(cGame::s_gaugePlayerY, jlong(craft->m_y));
    EXPECT_EQ(cGame::s_gaugeChaserY, jlong(c.rivalY));
  }
}

TEST_F(RaceTest, FinishRemovesTheShield) {
  param(craft, 1) = 1;
  releaseShieldKey();
  cActor* shield = craft->m_link;
  ASSERT_FALSE(isNullRef(shield));
  rival->m_y = 100 * kPx;
  craft->m_y = 0;
  frame(craft);
  EXPECT_EQ(craft->m_state, 200);
  EXPECT_TRUE(isNullRef(craft->m_link));
  EXPECT_EQ(shield->m_state, cActor::kStateRemoved);
}

TEST_F(RaceTest, AfterTheFinish) {
  // Won: drifts up and right until its box is above the view, then the
  // won music and state 197; the gauge keeps the finish positions.
  setViewPx(0, 1000, 640, 1480);
  craft->setBehaviourState(200);
  placePx(craft, 300, 1100);
  craft->updateCollisionBox();
  cGame::s_gaugePlayerY = 77;
  frame(craft);
  EXPECT_EQ(craft->m_velX, 28800);
  EXPECT_EQ(craft->m_velY, -25600);
  EXPECT_EQ(craft->m_state, 200);
  EXPECT_EQ(cGame::s_gaugePlayerY, 77);
  placePx(craft, 300, 900);
  craft->updateCollisionBox();
  frame(craft);
  EXPECT_EQ(craft->m_state, 197);
  EXPECT_EQ(cGame::s_musicToResume, 6);
  EXPECT_TRUE(craft->hasFlag(cActor::kFlagHidden));
  EXPECT_FALSE(cGame::s_stateChangeRequested);

  // 197: the finish timer runs 3000 ms, then level complete, and it is
  // ready for the next race.
  ASSERT_EQ(cEnemy::s_finishTimer, 3000);
  cGame::s_pauseRequested = 0;
  int updates = 0;
  while (!cGame::s_stateChangeRequested && updates < 1000) {
    frame(craft);
    ++updates;
    EXPECT_EQ(craft->m_velX, -28800);
    EXPECT_EQ(craft->m_velY, 25600);
  }
  EXPECT_EQ(updates, 60);
  EXPECT_EQ(cGame::s_nextState, 19);
  EXPECT_TRUE(cGame::s_pauseRequested);
  EXPECT_EQ(cEnemy::s_finishTimer, 3000);
}

TEST_F(RaceTest, LostAndDestroyedCraftLoseALife) {
  // Lost: up and right; a life once its box is past the view's right edge.
  setViewPx(0, 1000, 640, 1480);
  craft->setBehaviourState(199);
  placePx(craft, 300, 1100);
  craft->updateCollisionBox();
  frame(craft);
  EXPECT_EQ(craft->m_velX, 28800);
  EXPECT_EQ(craft->m_velY, -25600);
  EXPECT_FALSE(cGame::s_stateChangeRequested);
  placePx(craft, 700, 1100);
  craft->updateCollisionBox();
  frame(craft);
  EXPECT_TRUE(cGame::s_stateChangeRequested);
  EXPECT_EQ(cGame::s_nextState, 15);

  // Hurt with no energy: destroyed next, and destroyed asks for a life.
  cGame::s_stateChangeRequested = 0;
  craft->setBehaviourState(5);
  craft->m_energy = 0;
  frame(craft);
  EXPECT_EQ(craft->m_nextState, 20);
  EXPECT_FALSE(cGame::s_stateChangeRequested);
  craft->setBehaviourState(20);
  frame(craft);
  EXPECT_TRUE(cGame::s_stateChangeRequested);
  EXPECT_EQ(cGame::s_nextState, 15);
}

TEST_F(RaceTest, CraftCarriesItsEnergyToTheHudAndTheKeySequenceFinishes) {
  craft->m_energy = 37;
  frame(craft);
  EXPECT_EQ(cHero::s_energy, 37);
  EXPECT_FALSE(cGame::s_stateChangeRequested);

  IntArray* seq = cGame::s_keySequence;
  ASSERT_FALSE(isNullRef(seq));
  ASSERT_GT(seq->m_length, 0);
  cGame::s_pauseRequested = 0;
  for (jint i = 0; i < seq->m_length; ++i) {
    hold({(*seq)[i]});
    frame(craft);
    release();
    frame(craft);
    if (i + 1 < seq->m_length) {
      EXPECT_FALSE(cGame::s_stateChangeRequested);
    }
  }
  EXPECT_TRUE(cGame::s_stateChangeRequested);
  EXPECT_EQ(cGame::s_nextState, 19);
  EXPECT_TRUE(cGame::s_pauseRequested);
}

// ------------------------------------------------------------- the rival

TEST_F(RaceTest, RivalTurnsOnlyOutsideTheMarks) {
  struct Case {
    jint x;  // 8.8
    bool mirroredBefore;
    bool mirroredAfter;
  };
  const Case cases[] = {
      {480 * kPx, true, false},  {480 * kPx + 1, true, true}, {480 * kPx + 1, false, false},
      {519 * kPx, false, false}, {519 * kPx, true, true},     {520 * kPx, false, true},
      {0, true, false},          {1000 * kPx, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    rival->m_x = c.x;
    rival->m_velX = 0;
    rival->m_stateTime = 0;
    rival->setFlipX(c.mirroredBefore);
    frame(rival);
    EXPECT_EQ(rival->isMirrored(), c.mirroredAfter);
    EXPECT_EQ(rival->m_x, c.x);
  }
  // Outside the course it is put back on it.
  rival->m_x = 1000 * kPx + 5;
  rival->m_velX = 100 * kPx;
  frame(rival);
  EXPECT_EQ(rival->m_x, 1000 * kPx);
  EXPECT_EQ(rival->m_velX, 0);
}

TEST_F(RaceTest, RivalDodgesObstaclesTowardsTheMiddleAndDrifts) {
  for (jint x : {300, 700}) {
    SCOPED_TRACE(x);
    const jint towardsMiddle = x > 500 ? -1 : 1;
    placePx(rival, x, 20000);
    rival->m_velX = 0;
    cActor* obstacle = create(19, 900 + x, x, 100);
    ASSERT_NE(obstacle, nullptr);
    placePx(obstacle, x, 19800);
    obstacle->insertIntoList(cActor::kListPaint);
    frame(rival);
    EXPECT_EQ(rival->m_velX, towardsMiddle * 1200 * kPx);
    EXPECT_EQ(rival->m_stateTime, 0);
    // Obstacle passed: the dodge ends once more than 99 ms have run (33 ms
    // frames: still at 99, over at 132).
    obstacle->removeFromList(cActor::kListPaint);
    cGame::s_frameMs = 33;
    for (int i = 0; i < 3; ++i) frame(rival);
    EXPECT_EQ(rival->m_velX, towardsMiddle * 1200 * kPx);
    frame(rival);
    EXPECT_EQ(rival->m_velX, 0);
    // Idle 2000 ms (60 frames are 1980 ms), then a drift of 600 px/s
    // towards the middle.
    for (int i = 0; i < 60; ++i) frame(rival);
    EXPECT_EQ(rival->m_velX, 0);
    frame(rival);
    EXPECT_EQ(rival->m_velX, towardsMiddle * 600 * kPx);
    cGame::s_frameMs = 50;
  }
  // A drift ends at a quarter of the course from either edge.
  struct Edge {
    jint x, velX;
    bool stops;
  };
  for (const Edge& e : {Edge{750, 600, true}, Edge{749, 600, false}, Edge{250, -600, true},
                        Edge{251, -600, false}}) {
    SCOPED_TRACE(e.x);
    placePx(rival, e.x, 20000);
    rival->m_velX = e.velX * kPx;
    rival->m_stateTime = 0;
    frame(rival);
    EXPECT_EQ(rival->m_velX, e.stops ? 0 : e.velX * kPx);
  }
}

TEST_F(RaceTest, RivalVerticalSpeed) {
  setViewPx(180, 20000, 820, 20480);
  struct Case {
    const char* name;
    jint y;  // px
    jint hitTimer;
    jint boost;
    jint velY;  // px/s
  };
  const Case cases[] = {
      {"launch", 36000 - 480, -1, 0, -1000},
      {"past the launch, far behind", 36000 - 481, -1, 0, -500},
      {"240 px below the view", 20480 + 240, -1, 0, -340},
      {"241 px below the view", 20480 + 241, -1, 0, -500},
      {"in the view", 20200, -1, 0, -340},
      {"stunned", 36000, 200, 1000, 0},
      {"boost", 20200, -1, 1000, -1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    placePx(rival, 500, c.y);
    rival->m_hitTimer = c.hitTimer;
    param(rival, 0) = c.boost;
    frame(rival);
    EXPECT_EQ(rival->m_velY, c.velY * kPx);
    EXPECT_EQ(param(rival, 0), c.boost > 0 && c.hitTimer <= 0 ? c.boost - 50 : c.boost);
  }
}

TEST_F(RaceTest, RivalLeavesAtTheFinishAndBumpsAwayFromTheCraft) {
  // Bump: the boxes meet, state 2, away from the craft.
  for (jint craftX : {480, 520}) {
    SCOPED_TRACE(craftX);
    rival->setBehaviourState(1);
    placePx(rival, 500, 20000);
    placePx(craft, craftX, 20010);
    setBoxPx(rival, -40, -80, 40, 0);
    setBoxPx(craft, -40, -80, 40, 0);
    frame(rival);
    EXPECT_EQ(rival->m_state, 2);
    EXPECT_EQ(rival->m_velX, (500 <= craftX ? -300 : 300) * kPx);
  }
  // Apart: it keeps racing.
  rival->setBehaviourState(1);
  placePx(craft, 500, 20100);
  setBoxPx(craft, -40, -80, 40, 0);
  frame(rival);
  EXPECT_EQ(rival->m_state, 1);

  // Finish: removed once y is below 1.
  rival->m_y = 1;
  frame(rival);
  EXPECT_EQ(rival->m_state, 1);
  rival->m_y = 0;
  frame(rival);
  EXPECT_EQ(rival->m_state, cActor::kStateRemoved);
}

// ---------------------------------------------------- a whole race

// The race through the update pass (motion, then the update), the view
// following the craft as the camera does: the craft leaves the start only
// after the rival's 240 px, both stay on the course, and the finish is
// decided by who is through first.
class WholeRaceTest : public RaceTest {
 protected:
  struct Outcome {
    jint craftState = -1;
    jint rivalYAtFinish = 0;
    jint rivalUpWhenCraftLeft = -1;  // px
    bool leftCourse = false;
    jint craftXBeforeFinish = 0;
    int frames = 0;
  };
  Outcome race(std::initializer_list<jint> keys) {
    Outcome o;
    hold(keys);
    const jint startY = craft->m_y;
    for (; o.frames < 20000 && craft->m_state == 1; ++o.frames) {
      setViewPx(0, craft->m_y / kPx - 400, 640, craft->m_y / kPx + 80);
      o.craftXBeforeFinish = craft->m_x;
      step();
      if (o.rivalUpWhenCraftLeft < 0 && craft->m_y != startY)
        o.rivalUpWhenCraftLeft = (kCourseLength - rival->m_y) / kPx;
      for (cActor* a : {static_cast<cActor*>(craft), static_cast<cActor*>(rival)})
        if (a->m_x < 0 || a->m_x > 1000 * kPx) o.leftCourse = true;
    }
    o.craftState = craft->m_state;
    o.rivalYAtFinish = rival->m_y;
    release();
    return o;
  }
};

TEST_F(WholeRaceTest, BrakingAllTheWayLosesToTheRival) {
  const Outcome o = race({2});
  EXPECT_EQ(o.craftState, 199);
  EXPECT_LT(o.rivalYAtFinish, 1);
  EXPECT_EQ(rival->m_state, cActor::kStateRemoved);
  EXPECT_GE(o.rivalUpWhenCraftLeft, 240);
  // Within two frames of the launch speed (47 px a frame).
  EXPECT_LE(o.rivalUpWhenCraftLeft, 240 + 2 * 47);
  EXPECT_FALSE(o.leftCourse);
  // The lost music.
  EXPECT_EQ(cGame::s_musicToResume, 5);
}

TEST_F(WholeRaceTest, SteeringIntoTheWallAtFullBoostStillFinishes) {
  param(craft, 2) = 60000;
  const Outcome o = race({4});
  EXPECT_EQ(o.craftState, 200);
  EXPECT_GE(o.rivalYAtFinish, 1);
  EXPECT_EQ(o.craftXBeforeFinish, 1000 * kPx);
  EXPECT_FALSE(o.leftCourse);
}

}  // namespace
