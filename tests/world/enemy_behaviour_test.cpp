// The enemies' behaviour routines, run through cEnemy::update on the hero's
// fixture level: the patrol's turning points, the boss's attack changes and
// gun refill, the final boss's phases, the drone's turn, the reinforcements,
// the launcher's drones, the weak point's target, the other types' main
// states, and the routines' going on when a spawn yields nothing.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tools/level_writer.h"
#include "world/enemy_fixture.h"

// Each test makes an enemy with makeEnemy, sets its state, place or working values by hand, calls
// update and reads the fields back. Since update applies no motion, a test that needs an enemy
// elsewhere writes m_x or m_y itself, and velocities are checked as numbers. Results are exact
// because the tests pick the clock: a time stored before an update is one frame, 50 ms, short of
// what the routine sees. FinalBossTest and WeakPointTest add a linked partner on top of this. The
// closing patrol test uses the fixture's step instead, so there the enemy really travels.
class EnemyBehaviourTest : public EnemyTest {
 protected:
  // One frame of the enemy alone: its update (state clock, routine, hit
  // timer), then its animation step, without motion.
  static void update(cEnemy* e) {
    // The counter goes up before the routine runs, so a test that stores 299 has its routine work
    // on frame 300.
    cGame::s_frameCounter += 1;
    e->update();
    e->updateAnimation();
  }
  // A hit of the given damage, the protection of an earlier hit lifted.
  static void hit(cEnemy* e, jint damage) {
    e->m_hitTimer = -1;
    // The message is handled at once, not on the next update: a killing hit already shows state 20
    // when this returns, and the brute's damage count already includes the points.
    e->handleMessage(nullptr, cEnemy::kMsgDamage, 0, 0, damage);
  }
  // The view rectangle is left, top, right, bottom in the same 8.8 world units as m_x and m_y, so
  // entries can be compared with positions directly.
  static jint viewTop() { return (*cGame::s_viewRect)[1]; }
};

// ---------------------------------------------------------------- zone

TEST_F(EnemyBehaviourTest, TheZoneIsTheRecordsOffsetAndSizeFromTheLevelPosition) {
  // The braces hold the zone's x and y offset, then its width and height, in pixels. From the
  // level position (100, 200) the left edge is 100 + 10 = 110 and the top 200 - 20 = 180; the
  // right is 110 + 30 = 140 and the bottom 180 + 40 = 220.
  cActor* a = add(record(22, 60, 100, 200, 0, 0, 0, {10, -20, 30, 40}));
  ASSERT_NE(a, nullptr);
  IntArray* z = a->getZoneBox();
  // The result is a scratch array shared by the class, not one the actor owns, so its values have
  // to be read before the scratch box is written again.
  ASSERT_EQ(z, cActor::s_scratchBoxA);
  EXPECT_EQ((std::vector<jint>{(*z)[0], (*z)[1], (*z)[2], (*z)[3]}),
            (std::vector<jint>{110 * kPx, 180 * kPx, 140 * kPx, 220 * kPx}));
}

// -------------------------------------------------------------- type 4

TEST_F(EnemyBehaviourTest, TheSwooperTurnsOnlyBeyondEightyPixelsFromHome) {
  struct Case {
    jint offset;  // from home, 8.8
    bool mirroredBefore;
    bool mirroredAfter;
  };
  // The limit itself does not turn the swooper: at exactly 80 px it keeps its direction, and one
  // 8.8 unit (1/256 px) further it turns back. The row at offset 0 shows that it keeps flying left
  // through home instead of being turned to a fixed side.
  const Case cases[] = {
      {80 * kPx, false, false},      {80 * kPx + 1, false, true}, {-80 * kPx, true, true},
      {-80 * kPx - 1, true, false}, {0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    // Home x 1700 px; its zone (an empty box at home) never holds the hero.
    cEnemy* e = makeEnemy(4, 1700, 800);
    ASSERT_NE(e, nullptr);
    // Home stays at the place where the enemy was made; moving m_x afterwards is what creates the
    // distance from it.
    e->m_x = 1700 * kPx + c.offset;
    e->setFlipX(c.mirroredBefore);
    update(e);
    EXPECT_EQ(e->m_state, 0);
    EXPECT_EQ(e->isMirrored(), c.mirroredAfter);
    // The velocity already follows the new facing in the update that turns it; mirrored means
    // leftwards, hence the negative sign.
    EXPECT_EQ(e->m_velX, c.mirroredAfter ? -200 * kPx : 200 * kPx);
    e->deactivate(true);
  }
}

TEST_F(EnemyBehaviourTest, TheSwooperFollowsAHeroInItsZoneAndSwoopsWithinEightyPixels) {
  // Zone (1600, 800)..(2400, 1100) px holds the hero at (2000, 1000).
  cEnemy* e = makeEnemy(4, 1700, 800, 1, {-100, 0, 800, 300});
  ASSERT_NE(e, nullptr);
  update(e);
  EXPECT_EQ(e->m_state, 1);
  // This is 81 px short of the hero at x 2000, so the swooper goes on following. At 1920 the gap
  // is exactly 80 px, which already counts as near enough to swoop.
  e->m_x = 1919 * kPx;
  update(e);
  EXPECT_EQ(e->m_state, 1);
  EXPECT_FALSE(e->isMirrored());  // faces the hero on its right
  e->m_x = 1920 * kPx;
  update(e);
  EXPECT_EQ(e->m_state, 152);
}

// -------------------------------------------------------------- type 9

TEST_F(EnemyBehaviourTest, TheBruteChangesAttackAfterExactly250PointsAndCountsAgain) {
  struct Case {
    jint attack;
    jint next;
  };
  for (const Case c : {Case{185, 1}, Case{187, 186}}) {
    SCOPED_TRACE(c.attack);
    cEnemy* e = makeEnemy(9, 1700, 1000);
    ASSERT_NE(e, nullptr);
    // Energy far above the damage dealt keeps the brute alive, so the state can change through the
    // damage count alone.
    e->m_energy = 100000;
    e->setBehaviourState(c.attack);
    // 200 + 49 = 249 leaves the attack as it is; one more point makes 250 and changes it. The
    // count then restarts from 0, which the last hit of 7 shows.
    hit(e, 200);
    hit(e, 49);
    update(e);
    EXPECT_EQ(e->m_state, c.attack);
    EXPECT_EQ((*e->m_params)[0], 249);
    hit(e, 1);
    update(e);
    EXPECT_EQ(e->m_state, c.next);
    EXPECT_EQ((*e->m_params)[0], 0);
    hit(e, 7);
    EXPECT_EQ((*e->m_params)[0], 7);
    e->deactivate(true);
  }
}

TEST_F(EnemyBehaviourTest, TheGunRefillComesOnlyForALowGunWithNoneOutAndNoBonus) {
  struct Case {
    const char* name;
    jint gunEnergy;
    bool refillOut;
    jint bonus;
    bool refill;
  };
  // One row meets all the conditions and the others break one each. 100 is still low and 101 is
  // not; the last row has an empty gun, so that only the pending bonus can hold the refill back.
  const Case cases[] = {
      {"gun energy 100", 100, false, 0, true},
      {"gun energy 101", 101, false, 0, false},
      {"a refill already out", 100, true, 0, false},
      {"a bonus pending", 0, false, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cEnemy* e = makeEnemy(9, 1700, 1000);
    ASSERT_NE(e, nullptr);
    e->setBehaviourState(12);
    cActor* out = c.refillOut ? cActor::spawnEffect(0, 0, 3) : nullptr;
    cHero::s_gunRefill = out;
    cHero::s_gunEnergy = c.gunEnergy;
    cHero::s_gunBonus = c.bonus;
    // Counted after the refill already out has been made, and with whatever earlier rows left
    // behind, so the comparison sees just what this update spawns.
    const size_t before = spawned(12).size();
    update(e);
    if (c.refill) {
      ASSERT_EQ(spawned(12).size(), before + 1);
      cActor* r = spawned(12).back();
      EXPECT_EQ(cHero::s_gunRefill, r);
      // The refill starts at the upper edge of the view, whatever the brute's own height.
      EXPECT_EQ(r->m_y, viewTop());
      // Above the side of its frame that faces the hero (on its right).
      EXPECT_GT(r->m_x, e->m_x);
      EXPECT_EQ(r->m_anim->m_anim, 3);
    } else {
      EXPECT_EQ(spawned(12).size(), before);
      EXPECT_EQ(cHero::s_gunRefill, out);
    }
    e->deactivate(true);
  }
}

TEST_F(EnemyBehaviourTest, TheGunRefillFallsOnTheHerosSideOfTheBrute) {
  cHero::s_gunEnergy = 0;
  cHero::s_gunBonus = 0;
  cEnemy* e = makeEnemy(9, 2300, 1000);  // the hero is on its left
  ASSERT_NE(e, nullptr);
  e->setBehaviourState(12);
  // A refill still recorded as out would suppress the new one, so the pointer is cleared before
  // the update.
  cHero::s_gunRefill = nullptr;
  update(e);
  ASSERT_NE(cHero::s_gunRefill, nullptr);
  EXPECT_LT(cHero::s_gunRefill->m_x, e->m_x);
}

TEST_F(EnemyBehaviourTest, TheDyingBruteExplodesOnEvenFrameCountsAndNeverWithoutAFrameTime) {
  struct Case {
    jint frameMs;
    jint stateTime;  // after the update's clock
    bool explodes;
  };
  // The frame count is the state time divided by the frame time: 100 / 50 = 2 is even and
  // explodes, 150 / 50 = 3 and 50 / 50 = 1 are odd and do not. With a frame time of 0 there is no
  // count to take, and the routine has to get through without dividing by it.
  const Case cases[] = {{50, 100, true}, {50, 150, false}, {50, 0 + 50, false}, {0, 100, false}, {0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.frameMs << " ms, " << c.stateTime);
    cEnemy* e = makeEnemy(9, 1700, 1000);
    ASSERT_NE(e, nullptr);
    e->setBehaviourState(20);
    cGame::s_frameMs = c.frameMs;
    // The update adds the frame time before the routine looks at the clock, so one frame is taken
    // off here: 100 - 50 = 50 is stored and the routine sees 100.
    e->m_stateTime = c.stateTime - c.frameMs;
    // Cleared so that an explosion left from an earlier row cannot pass for this one.
    cActor::s_tempActor2 = nullptr;
    const size_t before = spawned(61).size();
    update(e);
    EXPECT_EQ(e->m_state, 20);
    EXPECT_EQ(spawned(61).size(), before + (c.explodes ? 1 : 0));
    if (c.explodes) {
      ASSERT_NE(cActor::s_tempActor2, nullptr);
      // The box is left, top, right, bottom. The explosion may lie anywhere in it, edges included,
      // so the test checks a range and not a point.
      const IntArray* b = e->m_worldCollisionBox;
      EXPECT_GE(cActor::s_tempActor2->m_x, (*b)[0]);
      EXPECT_LE(cActor::s_tempActor2->m_x, (*b)[2]);
      EXPECT_GE(cActor::s_tempActor2->m_y, (*b)[1]);
      EXPECT_LE(cActor::s_tempActor2->m_y, (*b)[3]);
    }
    e->deactivate(true);
  }
}

// ------------------------------------------------------------- type 51

class FinalBossTest : public EnemyBehaviourTest {
 protected:
  static constexpr jint kPartnerId = 90;
  // The partner is added before the boss because the boss's first update looks it up by the id in
  // the boss's record and links the two both ways. The full energy of 2000 is asserted since the
  // marks used below, 1700, 1400 and 1100, are steps of 300 down from it.
  void SetUp() override {
    EnemyBehaviourTest::SetUp();
    partner = add(53, kPartnerId, 1800, 900);
    ASSERT_NE(partner, nullptr);
    boss = makeEnemy(51, 1700, 1000, 1, {kPartnerId});
    ASSERT_NE(boss, nullptr);
    ASSERT_EQ(boss->m_fullEnergy, 2000);
    update(boss);
    ASSERT_EQ(boss->m_link, partner);
    ASSERT_EQ(partner->m_link, boss);
  }
  // Entry 0 of the boss's working values is the energy mark that brings on the next phase, and
  // entry 1 counts the phases begun.
  jint mark() const { return (*boss->m_params)[0]; }
  jint phases() const { return (*boss->m_params)[1]; }
  // The partner back at rest, so that the next phase calls it again.
  void partnerAtRest() { partner->m_state = 0; }

  cActor* partner = nullptr;
  cEnemy* boss = nullptr;
};

TEST_F(FinalBossTest, OneBigHitChangesOnePhaseAndIsSetBackToTheCrossedMark) {
  EXPECT_EQ(mark(), 1700);
  hit(boss, 1000);  // from 2000 past the marks 1700, 1400 and 1100
  // The hit leaves 2000 - 1000 = 1000, below three marks, yet one phase starts: the energy is
  // raised to the first mark, 1700, and the mark moves down by 300 to 1400. The lower marks have
  // to be reached again by later hits.
  update(boss);
  EXPECT_EQ(boss->m_energy, 1700);
  EXPECT_EQ(mark(), 1400);
  EXPECT_EQ(phases(), 1);
  EXPECT_EQ(boss->m_state, 163);
  EXPECT_EQ(partner->m_state, 284);
  EXPECT_EQ((*boss->m_params)[2], cEnemy::s_angle160);
  EXPECT_FALSE(cEnemy::s_droneWave);
  partnerAtRest();
  // The partner is at rest and could be called again, but 1700 is above the new mark of 1400, so a
  // further update starts nothing.
  update(boss);
  EXPECT_EQ(boss->m_energy, 1700);
  EXPECT_EQ(phases(), 1);

  // The second phase aims the other way and mirrors the boss.
  hit(boss, 300);
  // 1700 - 300 = 1400 lands exactly on the mark, and reaching it is enough to start the phase.
  update(boss);
  EXPECT_EQ(boss->m_energy, 1400);
  EXPECT_EQ(phases(), 2);
  EXPECT_EQ((*boss->m_params)[2], cEnemy::s_angle20);
  EXPECT_TRUE(boss->isMirrored());
}

TEST_F(FinalBossTest, AKillingHitComesBackUntilTheMarkIsBelowZero) {
  // The hit puts the boss into state 20 straight away; the next update takes that back, because a
  // mark has been crossed, and starts a phase at 1700 as for a smaller hit.
  hit(boss, 5000);
  EXPECT_EQ(boss->m_state, 20);
  update(boss);
  EXPECT_EQ(boss->m_energy, 1700);
  EXPECT_EQ(mark(), 1400);
  EXPECT_EQ(boss->m_state, 163);

  partnerAtRest();
  boss->m_state = 0;
  (*boss->m_params)[0] = -200;
  // With the mark at -200 the energy, which ends at 0 and not at 1700 - 5000 = -3300, does not
  // reach it. No phase starts, so state 20 stands.
  hit(boss, 5000);
  ASSERT_EQ(boss->m_state, 20);
  update(boss);
  EXPECT_EQ(boss->m_energy, 0);
  EXPECT_EQ(boss->m_state, 20);
  EXPECT_EQ(mark(), -200);
}

TEST_F(FinalBossTest, TheFlameAttacksOfAPhaseEndWithTheCountdownToThePartnersRest) {
  hit(boss, 300);
  update(boss);  // phase 1: one attack of one flame
  ASSERT_EQ((*boss->m_params)[3], 1);
  boss->setBehaviourState(167);
  const size_t before = spawned(61).size();
  update(boss);
  EXPECT_EQ(spawned(61).size(), before + 1);
  update(boss);
  EXPECT_EQ(spawned(61).size(), before + 1);  // one set of flames an attack
  // The limit of 20 updates keeps an attack that does not end from hanging the test; the assertion
  // after the loop then fails instead.
  for (int i = 0; i < 20 && boss->m_state == 167; ++i) update(boss);
  // Its only attack done: back to 0, and the count of frames has begun.
  ASSERT_EQ(boss->m_state, 0);
  EXPECT_EQ((*boss->m_params)[4], 1);
  EXPECT_EQ((*boss->m_params)[7], 2);
  partner->m_state = 285;
  // The count stands at 2, so 28 updates bring it to 30 with the partner still in 285. The update
  // after that sends the partner to rest and clears the count.
  for (int i = 0; i < 28; ++i) update(boss);
  EXPECT_EQ(partner->m_state, 285);
  EXPECT_EQ((*boss->m_params)[7], 30);
  update(boss);
  EXPECT_EQ(partner->m_state, 0);
  EXPECT_EQ((*boss->m_params)[7], 0);
}

TEST_F(EnemyBehaviourTest, AFinalBossWithoutItsPartnerKeepsItsPhaseMarks) {
  cEnemy* boss = makeEnemy(51, 1700, 1000, 1, {77});  // no actor 77
  ASSERT_NE(boss, nullptr);
  update(boss);
  EXPECT_EQ(boss->m_link, nullptr);
  hit(boss, 300);
  update(boss);
  EXPECT_EQ((*boss->m_params)[1], 1);
  EXPECT_EQ(boss->m_state, 163);
  // The phase began although there was no partner to call. Further updates must not begin it
  // again: the energy of 1700 stays above the lowered mark of 1400.
  for (int i = 0; i < 3; ++i) update(boss);
  EXPECT_EQ((*boss->m_params)[1], 1);
  EXPECT_EQ((*boss->m_params)[0], 1400);
  EXPECT_EQ(boss->m_energy, 1700);
}

// ------------------------------------------------------------- type 65

TEST_F(EnemyBehaviourTest, TheDroneTurnsSixteenUnitsEveryUpdateEvenWhenAimed) {
  struct Case {
    jint target;
    jint angle;
    jint after;
  };
  // Angles have 256 units to the circle and turn the shorter way by a fixed 16, overshooting a
  // near target: 100 becomes 116 for a target of 110. Sums wrap: 10 - 16 = -6 is 250, and 250 + 16
  // = 266 is 10. A target 128 units ahead, exactly half a circle (228 from 100), is turned to
  // upwards; 129 ahead goes downwards, and so does a difference of 0.
  const Case cases[] = {
      {100, 100, 84},  // aimed: it still turns
      {110, 100, 116}, {90, 100, 84}, {250, 10, 250}, {10, 250, 10}, {228, 100, 116}, {229, 100, 84},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.target << " from " << c.angle);
    cEnemy* d = makeEnemy(65, 1700, 600);
    ASSERT_NE(d, nullptr);
    d->m_stateTime = 100;  // no re-aiming on this update
    d->m_angle = c.angle;
    (*d->m_params)[0] = c.target;
    update(d);
    EXPECT_EQ(d->m_angle, c.after);
    EXPECT_EQ((*d->m_params)[0], c.target);
    d->deactivate(true);
  }
}

TEST_F(EnemyBehaviourTest, TheDroneReAimsAtTheHeroAfter800Ms) {
  cEnemy* d = makeEnemy(65, 1700, 955);  // on the hero's left
  ASSERT_NE(d, nullptr);
  auto centreY = [](const cActor* a) {
    return (double((*a->m_worldCollisionBox)[1]) + (*a->m_worldCollisionBox)[3]) / 2;
  };
  // The expected direction runs from box centre to box centre vertically and between the positions
  // horizontally. World y grows downwards, so positive degrees point down, as the drone's units
  // do.
  const double toHero =
      std::atan2(centreY(hero) - centreY(d), double(hero->m_x) - d->m_x) * 180 / M_PI;
  // The new target may scatter around the hero, so twenty re-aims are each checked against a
  // range.
  for (int i = 0; i < 20; ++i) {
    d->m_stateTime = 800;
    (*d->m_params)[0] = -1;
    update(d);
    EXPECT_EQ(d->m_stateTime, 0);
    // The target was set to -1 before the update, so a value from 0 to 255 proves that a new one
    // was stored.
    const jint t = (*d->m_params)[0];
    ASSERT_GE(t, 0);
    ASSERT_LT(t, 256);
    // Within 75 degrees (and the rounding of the units) of the hero.
    double off = std::fabs(t * 360.0 / 256 - toHero);
    // Folds the difference to the shorter way round: 350 degrees apart is really 10.
    if (off > 180) off = 360 - off;
    // One unit is 360 / 256, about 1.4 degrees, so the 3 degrees above 75 leave room for about two
    // units of rounding.
    EXPECT_LE(off, 78) << t;
  }
}

// ------------------------------------------------------------- type 32

TEST_F(EnemyBehaviourTest, TheGrabberCallsEachReinforcementOnceARetreat) {
  cEnemy* g = makeEnemy(32, 2000, 800);
  ASSERT_NE(g, nullptr);
  ASSERT_GT(g->m_energy, 0);
  // Puts the grabber into its retreat at a height inside the view. Its position is written by
  // hand, so the world collision box has to be brought along before the next update.
  auto retreat = [&](jint stateTime) {
    g->m_state = 5;
    g->m_stateTime = stateTime;
    g->m_y = 800 * kPx;
    g->updateCollisionBox();
  };
  retreat(450);
  update(g);  // 500 ms: not yet
  EXPECT_TRUE(spawned(24).empty());
  update(g);
  // The second update reaches 550 ms, past the limit of 500 that the first one only met. Both
  // helpers come in the same update, one at either side edge of the view, and record value 7 gives
  // their direction inwards: 1 from the left, -1 from the right.
  std::vector<cActor*> r = spawned(24);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0]->m_x, (*cGame::s_viewRect)[0]);
  EXPECT_EQ(r[0]->recordValue(7), 1);
  EXPECT_EQ(r[1]->m_x, (*cGame::s_viewRect)[2]);
  EXPECT_EQ(r[1]->recordValue(7), -1);
  for (cActor* a : r) {
    EXPECT_EQ(a->m_link, g);
    EXPECT_EQ(a->m_state, 218);
  }
  EXPECT_TRUE(cEnemy::s_bossRetreating);
  update(g);
  update(g);
  EXPECT_EQ(spawned(24).size(), 2u);

  // Out of the view at the top: hidden again, and the next retreat calls
  // both once more.
  g->m_y = 500 * kPx;
  g->updateCollisionBox();
  g->m_hitTimer = 5000;
  update(g);
  EXPECT_EQ(g->m_state, 12);
  // The routine sets the timer to -1 and the update then takes one frame time off it, which gives
  // -1 - 50 = -51. The 5000 stored before shows that the old protection does not carry over.
  EXPECT_EQ(g->m_hitTimer, -1 - cGame::s_frameMs);
  EXPECT_FALSE(cEnemy::s_bossRetreating);
  // 600 ms is already past the limit, so a single update calls both helpers and the total goes
  // from 2 to 4.
  retreat(600);
  update(g);
  EXPECT_EQ(spawned(24).size(), 4u);
}

TEST_F(EnemyBehaviourTest, AGrabberWithoutEnergyLeavingTheViewIsRemovedAndScores) {
  cEnemy* g = makeEnemy(32, 2000, 500);
  ASSERT_NE(g, nullptr);
  g->m_state = 5;
  g->m_energy = 0;
  // Late enough for reinforcements to be due, so the empty list at the end shows that a grabber
  // without energy calls none.
  g->m_stateTime = 600;
  const jint before = score();
  update(g);
  EXPECT_EQ(g->m_state, cActor::kStateRemoved);
  EXPECT_EQ(score(), before + g->m_scoreValue);
  EXPECT_TRUE(spawned(24).empty());
}

// ------------------------------------------------------------- type 49

TEST_F(EnemyBehaviourTest, TheLauncherReleasesADroneOnComingIntoViewThenOnePerSecond) {
  cEnemy* l = makeEnemy(49, 2200, 900);
  ASSERT_NE(l, nullptr);
  update(l);
  EXPECT_EQ(l->m_state, 12);
  ASSERT_EQ(spawned(65).size(), 1u);
  EXPECT_EQ(l->m_stateTime, 0);
  cActor* d = spawned(65)[0];
  // The start angle lies in the half circle from 0 to 127, which points downwards because y grows
  // downwards. The target equals the angle, so the drone has no other direction to seek until it
  // re-aims.
  EXPECT_GE(d->m_angle, 0);
  EXPECT_LT(d->m_angle, 128);
  EXPECT_EQ((*d->m_params)[0], d->m_angle);
  EXPECT_EQ(d->m_x, l->m_x);

  // The interval has to be exceeded: 950 + 50 = 1000 releases nothing, 1050 does, and the clock
  // then restarts at 0.
  l->m_stateTime = 950;
  update(l);  // 1000 ms
  EXPECT_EQ(spawned(65).size(), 1u);
  update(l);  // 1050 ms
  EXPECT_EQ(spawned(65).size(), 2u);
  EXPECT_EQ(l->m_stateTime, 0);

  // State 5 releases drones by the same clock as state 12; 1000 + 50 is past the second.
  l->m_state = 5;
  l->m_stateTime = 1000;
  update(l);
  EXPECT_EQ(spawned(65).size(), 3u);

  // Out of view: back to waiting, and no drone however long it waits.
  l->m_state = 12;
  l->m_x = 5000 * kPx;
  l->updateCollisionBox();
  update(l);
  EXPECT_EQ(l->m_state, 0);
  l->m_stateTime = 5000;
  update(l);
  EXPECT_EQ(spawned(65).size(), 3u);
}

// ------------------------------------------------------------- type 23

class WeakPointTest : public EnemyBehaviourTest {
 protected:
  static constexpr jint kTargetId = 92;
  static constexpr jint kCinematicId = 600;
  void SetUp() override {
    EnemyBehaviourTest::SetUp();
    partner = makeEnemy(28, 1700, 1000);
    ASSERT_NE(partner, nullptr);
    target = add(13, kTargetId, 1500, 1000);
    ASSERT_NE(target, nullptr);
    cGame::s_triggerPulse = 0;
  }
  // The record names the target first and the partner second. The check in here is an EXPECT
  // because ASSERT macros need a function returning void; callers therefore assert the result
  // themselves before using it.
  cEnemy* weakPoint(jint targetId) {
    cEnemy* w = makeEnemy(23, 1750, 900, 1, {targetId, partner->m_id});
    EXPECT_NE(w, nullptr);
    return w;
  }
  cEnemy* partner = nullptr;
  cActor* target = nullptr;
};

TEST_F(WeakPointTest, HealsWhileThePartnerRestsAndEnablesItsTargetOnEveryUpdateOnceDestroyed) {
  cEnemy* w = weakPoint(kTargetId);
  ASSERT_NE(w, nullptr);
  ASSERT_GT(w->m_fullEnergy, 0);
  // State 0 is the partner's rest. The weak point, with no energy left and in state 5, has to come
  // back to state 0 with full energy and leave the target inactive.
  partner->m_state = 0;
  w->m_energy = 0;
  w->m_state = 5;
  update(w);
  EXPECT_EQ(w->m_link, partner);
  EXPECT_EQ(w->m_state, 0);
  EXPECT_EQ(w->m_energy, w->m_fullEnergy);
  EXPECT_FALSE(target->hasFlag(cActor::kFlagActive));

  partner->m_state = 1;
  w->m_energy = 0;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // The target is switched off and the pulse cleared before each pass, so every pass proves a
    // fresh activation and not the remains of the first.
    target->deactivate(false);
    ASSERT_FALSE(target->hasFlag(cActor::kFlagActive));
    cGame::s_triggerPulse = 0;
    update(w);
    EXPECT_TRUE(target->hasFlag(cActor::kFlagActive));
    EXPECT_TRUE(cGame::s_triggerPulse);
  }
}

TEST_F(WeakPointTest, ADestroyedWeakPointStartsItsStoppedCinematicAgain) {
  CinematicTrack plain{0, 0, {{0, {}}, {100, {}}}};
  const std::vector<uint8_t> data = writeCinematics({{kCinematicId, {plain}}});
  cGame::clearCinematicStatics();
  cGame::loadCinematics(data.data(), jint(data.size()));
  ASSERT_EQ(cGame::findCinematicIndex(kCinematicId), 0);
  // A negative frame number marks a cinematic that is not running.
  auto running = [] { return (*cGame::s_cinematicFrames)[0] >= 0; };
  ASSERT_FALSE(running());

  // The same record value that named an actor in the test above now holds a cinematic's id, and
  // the weak point starts that cinematic.
  cEnemy* w = weakPoint(kCinematicId);
  ASSERT_NE(w, nullptr);
  partner->m_state = 1;
  w->m_energy = 0;
  update(w);
  EXPECT_TRUE(running());
  cGame::stopCinematic(0);
  ASSERT_FALSE(running());
  // The weak point acts on its target on every update while destroyed, so a cinematic stopped in
  // between starts again one update later.
  update(w);
  EXPECT_TRUE(running());
}

// -------------------------------------------------------------- type 8

TEST_F(EnemyBehaviourTest, TheCrawlerWaitsAtTheEdgesOfItsZoneUntilTheHeroIsStrictlyInside) {
  // Zone x from 1400 to 1800 px; the hero, at 2000, is outside it.
  struct Case {
    jint x;      // px
    jint moveX;  // px
    jint state;
  };
  // The crawler judges the place this frame's motion would take it to. 1790 + 20 = 1810 and 1410 -
  // 20 = 1390 lie outside 1400 to 1800 and make it wait, while 1790 + 10 = 1800 is on the edge and
  // still allowed.
  const Case cases[] = {{1790, 20, 12}, {1790, 10, 1}, {1410, -20, 12}, {1410, 20, 1}, {1800, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << " moving " << c.moveX);
    cEnemy* e = makeEnemy(8, 1500, 1000, 1, {-100, 0, 400});
    ASSERT_NE(e, nullptr);
    e->setBehaviourState(1);
    e->m_x = c.x * kPx;
    e->m_moveX = c.moveX * kPx;
    update(e);
    EXPECT_EQ(e->m_state, c.state);
    EXPECT_EQ(e->m_velX, c.state == 1 ? 200 * kPx : e->m_velX);
    e->deactivate(true);
  }
  cEnemy* e = makeEnemy(8, 1500, 1000, 1, {-100, 0, 400});
  ASSERT_NE(e, nullptr);
  e->setBehaviourState(12);
  hero->m_x = 1800 * kPx;  // on the edge: not inside
  update(e);
  EXPECT_EQ(e->m_state, 12);
  EXPECT_EQ(e->m_velX, 0);
  // One 8.8 unit inside the edge is enough to set the crawler walking again.
  hero->m_x = 1800 * kPx - 1;
  update(e);
  EXPECT_EQ(e->m_state, 1);
}

// ------------------------------------------------------------- type 25

TEST_F(EnemyBehaviourTest, TheChaserDashesFasterUntilPastItsTargetThenSlowsToANewDash) {
  // Zone (1600, 900)..(2400, 1100) px holds the hero.
  cEnemy* e = makeEnemy(25, 1700, 955, 1, {-100, -55, 800, 200});
  ASSERT_NE(e, nullptr);
  update(e);
  ASSERT_EQ(e->m_state, 1);
  ASSERT_EQ(e->m_speed, 0);
  update(e);  // a new dash at the hero's centre
  const jint heroCentre = ((*hero->m_worldCollisionBox)[1] + (*hero->m_worldCollisionBox)[3]) >> 1;
  EXPECT_EQ((*e->m_params)[0], hero->m_x);
  EXPECT_EQ((*e->m_params)[1], heroCentre);
  EXPECT_EQ(e->m_speed, 100 * kPx);
  // Twelve updates are more than enough to go from 100 px/s to the limit, so this also checks that
  // the speed stays there.
  for (int i = 0; i < 12; ++i) update(e);
  EXPECT_EQ(e->m_speed, 1000 * kPx);  // capped

  // Past the target on the right while moving right: it slows down, to 0.
  e->m_x = hero->m_x + 10 * kPx;
  // Slowing takes 200 px/s off per update: 1000 to 800 here, then 600, 400, 200 and 0 in the next
  // four.
  update(e);
  EXPECT_EQ(e->m_speed, 800 * kPx);
  for (int i = 0; i < 4; ++i) update(e);
  EXPECT_EQ(e->m_speed, 0);
  update(e);  // the next dash: back towards the hero, on its left
  EXPECT_TRUE(e->isMirrored());
  EXPECT_EQ(e->m_speed, 100 * kPx);
}

TEST_F(EnemyBehaviourTest, TheChaserGoesWhenTheBackdropIsHiddenAndExplodesWhenDestroyed) {
  cEnemy* e = makeEnemy(25, 1700, 955);
  ASSERT_NE(e, nullptr);
  cGame::s_backdropHidden = 1;
  update(e);
  EXPECT_EQ(e->m_state, cActor::kStateRemoved);
  EXPECT_TRUE(spawned(61).empty());
  // Shown again before the second chaser is made, which would otherwise be removed for the hidden
  // backdrop and not for having been destroyed.
  cGame::s_backdropHidden = 0;

  cEnemy* d = makeEnemy(25, 1700, 955);
  ASSERT_NE(d, nullptr);
  d->setBehaviourState(20);
  update(d);
  EXPECT_EQ(d->m_state, cActor::kStateRemoved);
  ASSERT_EQ(spawned(61).size(), 1u);
  EXPECT_EQ(spawned(61)[0], cActor::s_tempActor);
  EXPECT_EQ(spawned(61)[0]->m_anim->m_anim, 5);
}

// ------------------------------------------------------------- type 37

TEST_F(EnemyBehaviourTest, TheCirclerTurnsSixUnitsAnUpdateAndFallsToItsEnd) {
  // The angle wraps within 256 units: 3 - 6 = -3 becomes 253, while 6 - 6 gives a plain 0.
  for (const auto& [before, after] : {std::pair{100, 94}, std::pair{3, 253}, std::pair{6, 0}}) {
    SCOPED_TRACE(before);
    cEnemy* e = makeEnemy(37, 1700, 700);
    ASSERT_NE(e, nullptr);
    e->m_angle = before;
    update(e);
    EXPECT_EQ(e->m_angle, after);
    EXPECT_EQ(e->m_speed, 100 * kPx);
    e->deactivate(true);
  }
  cEnemy* e = makeEnemy(37, 1700, 700);
  ASSERT_NE(e, nullptr);
  e->setBehaviourState(5);
  // The fall ends one state per update: from 5 to 20, then from 20 to removed.
  update(e);
  EXPECT_EQ(e->m_state, 20);
  update(e);
  EXPECT_EQ(e->m_state, cActor::kStateRemoved);
}

// ------------------------------------------------------------- type 38

TEST_F(EnemyBehaviourTest, TheGuardWalksItsZoneFasterOnTheEasyDifficulty) {
  struct Case {
    jint difficulty;
    jint x;  // px; zone x from 1400 to 1800
    bool mirroredBefore;
    bool mirrored;
    jint speed;
  };
  // Difficulty 1 walks at 120 px/s and 2 at 100. The guard turns only beyond an edge, one pixel
  // outside in these rows; at exactly 1800 it walks on. A guard inside its zone keeps the way it
  // faces.
  const Case cases[] = {
      {1, 1801, false, true, 120}, {2, 1801, false, true, 100}, {1, 1399, true, false, 120},
      {2, 1600, true, true, 100},  {1, 1800, false, false, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.difficulty << " at " << c.x);
    cEnemy* e = makeEnemy(38, 1500, 1000, c.difficulty, {-100, -100, 400, 100});
    ASSERT_NE(e, nullptr);
    e->setBehaviourState(1);
    e->m_x = c.x * kPx;
    e->setFlipX(c.mirroredBefore);
    update(e);
    EXPECT_EQ(e->m_state, 1);
    EXPECT_EQ(e->isMirrored(), c.mirrored);
    EXPECT_EQ(e->m_velX, (c.mirrored ? -c.speed : c.speed) * kPx);
    e->deactivate(true);
  }
}

// ------------------------------------------------------------- type 41

TEST_F(EnemyBehaviourTest, TheSentryStrikesAtATouchingHeroExceptRightAfterAStunOrAHit) {
  struct Case {
    const char* name;
    jint prevState;
    jint stateTime;  // after the update's clock
    jint heroState;
    jint state;
  };
  // State 8 as the previous state holds the strike back up to and including 500 ms; the next
  // frame, at 550, lets it through. A hero in state 5 is left alone even when the time is right.
  const Case cases[] = {
      {"touched", 12, 50, 0, 4},
      {"500 ms after a stun", 8, 500, 0, 12},
      {"550 ms after a stun", 8, 550, 0, 4},
      {"the hero is being hit", 12, 50, 5, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hero->m_state = c.heroState;
    hero->m_invulnerableTime = 1000;  // the strike itself is not under test
    cEnemy* e = makeEnemy(41, 2000, 1000);
    ASSERT_NE(e, nullptr);
    e->m_state = 12;
    e->m_prevState = c.prevState;
    e->m_stateTime = c.stateTime - cGame::s_frameMs;
    // The sentry starts mirrored, so finding it unmirrored after the strike shows that the strike
    // turned it to the hero.
    e->setFlipX(true);
    update(e);
    EXPECT_EQ(e->m_state, c.state);
    if (c.state == 4) {
      EXPECT_FALSE(e->isMirrored());
    }
    e->deactivate(true);
  }
}

// ------------------------------------------------------------- type 47

TEST_F(EnemyBehaviourTest, TheAmbusherWaitsByItsRecordValue) {
  // Record value 11 = 0: out after 500 ms.
  cEnemy* timed = makeEnemy(47, 1700, 1000, 1, {0, 0, 0, 0, 0});
  ASSERT_NE(timed, nullptr);
  // 400 + 50 = 450 still waits and the second update reaches 500. Here the limit itself is enough,
  // unlike the grabber's 500 ms, which must be exceeded.
  timed->m_stateTime = 400;
  update(timed);
  EXPECT_EQ(timed->m_state, 0);
  update(timed);
  EXPECT_EQ(timed->m_state, 175);

  // Record value 11 = 1: shows itself facing a hero in its zone ...
  cEnemy* lurker = makeEnemy(47, 2200, 1000, 1, {-400, -200, 600, 300, 1});
  ASSERT_NE(lurker, nullptr);
  // The zone runs from 2200 - 400 = 1800 to 2400 px and holds the hero at 2000, who is on the
  // ambusher's left, hence the mirrored figure.
  update(lurker);
  EXPECT_EQ(lurker->m_state, 178);
  EXPECT_TRUE(lurker->isMirrored());
  // ... else it goes to 2, which it leaves for 177.
  cEnemy* far = makeEnemy(47, 2200, 1000, 1, {500, 0, 10, 10, 1});
  ASSERT_NE(far, nullptr);
  update(far);
  EXPECT_EQ(far->m_state, 2);
  update(far);
  EXPECT_EQ(far->m_nextState, 177);
}

// ------------------------------------------------------------- type 48

TEST_F(EnemyBehaviourTest, TheTrapSpringsOnAHeroInItsZoneAndHurtsWithItsAnimationsRectangle) {
  // Its zone holds the hero but its rectangle, 500 px away, does not reach.
  cEnemy* missing = makeEnemy(48, 1500, 1000, 1, {400, -100, 200, 100});
  ASSERT_NE(missing, nullptr);
  update(missing);
  EXPECT_EQ(missing->m_state, 4);
  EXPECT_EQ(hero->m_energy, 100);

  // Sprung at the hero: the blow of a trap cuts the hero in two.
  cEnemy* t = makeEnemy(48, 2000, 1000, 1, {-50, -100, 100, 100});
  ASSERT_NE(t, nullptr);
  update(t);
  EXPECT_EQ(t->m_state, 4);
  EXPECT_EQ(hero->m_state, 21);
  EXPECT_EQ(hero->m_energy, 0);

  // Without the hero in its zone it rests, then goes on after 4000 ms.
  cEnemy* idle = makeEnemy(48, 1500, 1000, 1, {0, 0, 10, 10});
  ASSERT_NE(idle, nullptr);
  // The first update makes 3950 and rests; the second reaches 4000, which is enough to go on.
  idle->m_stateTime = 3900;
  update(idle);
  EXPECT_EQ(idle->m_state, 0);
  update(idle);
  EXPECT_EQ(idle->m_state, 182);
}

// ------------------------------------------------------------- type 49

TEST_F(EnemyBehaviourTest, AShotDownLauncherOutOfViewGoesWithThreeExplosions) {
  cEnemy* l = makeEnemy(49, 1500, 900);  // left of the view
  ASSERT_NE(l, nullptr);
  l->setBehaviourState(20);
  const IntArray* b = l->m_worldCollisionBox;
  // The edges are copied before the update because b points at the launcher's own box, which the
  // update may rewrite.
  const jint left = (*b)[0], top = (*b)[1], right = (*b)[2], bottom = (*b)[3];
  update(l);
  EXPECT_EQ(l->m_state, cActor::kStateRemoved);
  std::vector<cActor*> fx = spawned(61);
  ASSERT_EQ(fx.size(), 3u);
  EXPECT_EQ(std::pair(fx[0]->m_x, fx[0]->m_y), std::pair((left + right) >> 1, (top + bottom) >> 1));
  EXPECT_EQ(std::pair(fx[1]->m_x, fx[1]->m_y), std::pair(left, bottom));
  EXPECT_EQ(std::pair(fx[2]->m_x, fx[2]->m_y), std::pair(right, bottom));
}

// ------------------------------------------------------------- type 52

TEST_F(EnemyBehaviourTest, TheSprayerThrowsAFragmentEveryThirdFrameTheWayItFaces) {
  cEnemy* s = makeEnemy(52, 1700, 1000);
  ASSERT_NE(s, nullptr);
  s->setBehaviourState(4);
  s->setFlipX(true);
  cGame::s_frameCounter = 299;  // the next update is frame 300
  // The updates run on frames 300, 301 and 302, of which only 300 divides by three, so exactly one
  // fragment is due.
  for (int i = 0; i < 3; ++i) update(s);
  std::vector<cActor*> f = spawned(61);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_TRUE(f[0]->isMirrored());
  // The fragment's speed is a range, from 100 px/s up to just under 300, and its sign follows the
  // mirrored sprayer to the left.
  EXPECT_LE(f[0]->m_velX, -100 * kPx);
  EXPECT_GT(f[0]->m_velX, -300 * kPx);
  EXPECT_TRUE(f[0]->hasFlag(cActor::kFlagGravity));
  EXPECT_TRUE(f[0]->hasFlag(cActor::kFlagStands));
  EXPECT_GE(f[0]->m_anim->m_anim, 0);
  EXPECT_LT(f[0]->m_anim->m_anim, 2);
}

// -------------------------------------------------------------- type 9

TEST_F(EnemyBehaviourTest, TheBruteTouchingTheHeroStopsUnlessItIsDying) {
  // The brute stands right on the hero in both rows; with no energy left, the touch must not pull
  // it out of its dying into 188.
  for (const auto& [energy, touched] : {std::pair{100, true}, std::pair{0, false}}) {
    SCOPED_TRACE(energy);
    cEnemy* e = makeEnemy(9, 2000, 1000);
    ASSERT_NE(e, nullptr);
    e->setBehaviourState(1);
    e->m_energy = energy;
    update(e);
    EXPECT_EQ(e->m_state == 188, touched);
    e->deactivate(true);
  }
}

// ------------------------------------------------- riding and clinging

TEST_F(EnemyBehaviourTest, TheSwooperRidesAStandingHeroItStrikesOnlyWhenItsRecordSaysSo) {
  // The flag is record value 11, the fifth value in the braces. The strike of state 150 leads to
  // riding, 151, when it is 1, and otherwise back to 12.
  for (const auto& [ride, state] : {std::pair{1, 151}, std::pair{0, 12}}) {
    SCOPED_TRACE(ride);
    hero->m_invulnerableTime = 1000;
    cEnemy* e = makeEnemy(4, 2000, 960, 1, {0, 0, 0, 0, ride});
    ASSERT_NE(e, nullptr);
    e->setBehaviourState(150);
    update(e);
    EXPECT_EQ(e->m_state, state);
    e->deactivate(true);
  }
  cEnemy* e = makeEnemy(4, 2000, 960, 1, {0, 0, 0, 0, 1});
  ASSERT_NE(e, nullptr);
  e->setBehaviourState(151);
  hero->m_x += 30 * kPx;
  hero->setFlipX(true);
  // Fills the hero's scratch box with its collision box at the new place. Entry 1 is the top edge,
  // where the rider has to sit, with the hero's x and facing.
  hero->toWorldBox(hero->m_collisionBox);
  update(e);
  EXPECT_EQ(e->m_x, hero->m_x);
  EXPECT_EQ(e->m_y, (*hero->m_scratchBox)[1]);
  EXPECT_TRUE(e->isMirrored());
}

TEST_F(EnemyBehaviourTest, TheCrawlerClingsToAHeroHangingInState125) {
  struct Case {
    jint heroState;
    jint hitTimer;
    jint state;
  };
  // 125 is a hanging state; 119 hangs too but is not the one; a running
  // hit timer keeps the crawler from scanning.
  for (const Case c : {Case{125, -1, 170}, Case{119, -1, 172}, Case{125, 100, 172}}) {
    SCOPED_TRACE(::testing::Message() << c.heroState << ", timer " << c.hitTimer);
    hero->m_state = c.heroState;
    hero->m_invulnerableTime = 1000;
    cEnemy* e = makeEnemy(8, 2000, 1000);
    ASSERT_NE(e, nullptr);
    // State 172 is where the scan for a hanging hero happens; 170 means that the crawler has taken
    // hold, and the other rows must stay in 172.
    e->setBehaviourState(172);
    // The routine alone: the update's clock would end the attack row.
    e->m_hitTimer = c.hitTimer;
    e->updateCrawler();
    EXPECT_EQ(e->m_state, c.state);
    e->deactivate(true);
  }
}

// ------------------------------------------------------------- type 32

TEST_F(EnemyBehaviourTest, TheHiddenGrabberWaitsAtTheViewCentreForThreeSeconds) {
  cEnemy* g = makeEnemy(32, 1500, 700);
  ASSERT_NE(g, nullptr);
  update(g);
  ASSERT_EQ(g->m_state, 12);
  EXPECT_TRUE(g->hasFlag(cActor::kFlagAlwaysActive));
  // A leftover velocity is put in to show that waiting at the centre clears it.
  g->m_velY = 300 * kPx;
  update(g);
  const IntArray* v = cGame::s_viewRect;
  EXPECT_EQ(g->m_x, ((*v)[0] + (*v)[2]) >> 1);
  EXPECT_EQ(g->m_y, ((*v)[1] + (*v)[3]) >> 1);
  EXPECT_EQ(g->m_velY, 0);
  // 2950 ms still waits; the next update reaches 3000, and the limit itself is enough.
  g->m_stateTime = 2900;
  update(g);
  EXPECT_EQ(g->m_state, 12);
  update(g);
  EXPECT_EQ(g->m_state, 4);
}

// ------------------------------------------------ spawns yielding nothing

TEST_F(EnemyBehaviourTest, RoutinesGoOnWhenTheActorTableIsFull) {
  // The enemies are made first, while the table still has room, and then put where their next
  // update is due to spawn something.
  cEnemy* launcher = makeEnemy(49, 2200, 900);
  cEnemy* grabber = makeEnemy(32, 2000, 800);
  cEnemy* sprayer = makeEnemy(52, 1700, 1000);
  ASSERT_TRUE(launcher && grabber && sprayer);
  grabber->m_state = 5;
  grabber->m_stateTime = 600;
  sprayer->setBehaviourState(4);
  cHero::s_gunEnergy = 0;
  cHero::s_gunBonus = 0;
  cHero::s_gunRefill = nullptr;
  cEnemy* brute = makeEnemy(9, 1700, 1000);
  ASSERT_NE(brute, nullptr);
  brute->setBehaviourState(12);

  // The table is made to look full by raising the count to its length. The real count is kept and
  // put back after the updates, so later code does not walk over entries that hold no actor.
  const jint count = cGame::s_actorCount;
  cGame::s_actorCount = cGame::s_actors->m_length;  // nothing more fits
  cGame::s_frameCounter = 299;
  update(sprayer);  // frame 300: a fragment is due
  update(launcher);
  update(grabber);
  update(brute);
  cGame::s_actorCount = count;

  EXPECT_EQ(launcher->m_state, 12);
  // The clock restarts as if a drone had gone out, so a failed release waits for the next
  // interval. In the same way both of the grabber's marks are set, and it does not try again in
  // this retreat.
  EXPECT_EQ(launcher->m_stateTime, 0);
  EXPECT_EQ((*grabber->m_params)[0], 1);
  EXPECT_EQ((*grabber->m_params)[1], 1);
  EXPECT_EQ(cHero::s_gunRefill, nullptr);
  EXPECT_EQ(cActor::s_tempActor, nullptr);
  EXPECT_EQ(cGame::s_actorCount, count);
}

// ------------------------------------------------------- in the world

TEST_F(EnemyBehaviourTest, ThePatrolOfTheWorldStepsStaysAroundHomeAndTurnsBothWays) {
  cEnemy* e = makeEnemy(4, 1700, 800);  // its empty zone never holds the hero
  ASSERT_NE(e, nullptr);
  jint lowest = e->m_x, highest = e->m_x;
  int turns = 0;
  bool left = e->isMirrored();
  // 200 steps of 50 ms at 200 px/s cover about 2000 px. With some 160 to 180 px between turns that
  // is around eleven turns, well above the four required.
  for (int i = 0; i < 200; ++i) {
    step();
    ASSERT_EQ(e->m_state, 0);
    lowest = std::min(lowest, e->m_x);
    highest = std::max(highest, e->m_x);
    if (e->isMirrored() != left) ++turns;
    left = e->isMirrored();
  }
  // 200 px/s: 10 px a step, so at most one step past either turning point.
  EXPECT_GE(lowest, (1700 - 80 - 10) * kPx);
  // The lower bound allows one 10 px step of overshoot, and this strict one demands that the
  // turning point was really passed: the leftmost x lies from 1610 to just under 1620 px.
  EXPECT_LT(lowest, (1700 - 80) * kPx);
  EXPECT_LE(highest, (1700 + 80 + 10) * kPx);
  EXPECT_GT(highest, (1700 + 80) * kPx);
  EXPECT_GE(turns, 4);
}
