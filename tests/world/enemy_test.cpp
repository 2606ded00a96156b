// cEnemy: the set-up from the enemy tables, the damage message with its
// reactions by type, the update's hit timer, and the effects of entering
// and leaving states.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "world/enemy_fixture.h"

namespace {

// Drives single enemies through damage messages, updates and behaviour-state changes, then
// compares their fields and the actors they spawn with expected values. The tests get enemies that
// are already set up, in state 0 and active, and often write the state, timer or record values
// directly to reach the case they want. Calls on the enemy itself isolate one effect, while the
// world step is used where movement or animation has to play out. Score, hero energy, language and
// the actor table are shared, so tests compare differences, deactivate earlier spawns or put
// values back. Positions and velocities are in 1/256 px, hence the factor here.
constexpr jint kPx = 256;

// A hero at (2000, 1000) px; enemies go beside it.
constexpr jint kEnemyX = 2100;
// An enemy here is 100 px right of the hero and inside the view, so it must be mirrored to face
// him, and rules that ask for a visible enemy are met without further set-up.
constexpr jint kEnemyY = 1000;

}  // namespace

class EnemyClassTest : public EnemyTest {
 public:
  // Sets the global difficulty as a side effect. EXPECT only records a null enemy and goes on, so
  // callers need their own ASSERT before they use the pointer. Repeated calls put new enemies on
  // the same spot and leave the earlier ones in the world.
  cEnemy* enemy(jint type, jint difficulty = 1, std::initializer_list<jint> params = {}) {
    cEnemy* e = makeEnemy(type, kEnemyX, kEnemyY, difficulty, params);
    EXPECT_NE(e, nullptr);
    return e;
  }
  // Delivers the message directly, so its effects can be checked as soon as this returns. The
  // sender's position goes along in 1/256 px, or 0, 0 when there is no sender.
  static void hit(cEnemy* e, jint damage, cActor* sender = nullptr) {
    e->handleMessage(sender, cEnemy::kMsgDamage, sender ? sender->m_x : 0, sender ? sender->m_y : 0, damage);
  }
  // An actor of the type that sends a hit, standing at x px.
  cActor* sender(jint type, jint x = 2000) {
    // Ids run from 50 up through a counter that starts again with each test object. Up to 50
    // senders fit below the enemies' ids, which start at 100.
    cActor* a = add(type, 50 + jint(m_senders++), x, 1000);
    EXPECT_NE(a, nullptr);
    return a;
  }
  // The box holds left, top, right, bottom. The sum is taken in 64 bits so that two large
  // coordinates cannot overflow: edges at 2080 and 2120 px (532480 and 542720) give 537600, which
  // is 2100 px.
  static jint centreX(const cActor* a) { return jint((int64_t((*a->m_worldCollisionBox)[0]) + (*a->m_worldCollisionBox)[2]) >> 1); }
  // This differs from the actor's own y, which lies at the feet: a box from 910 to 1000 px has its
  // centre at 955 px. Effects placed on the body are compared with this value.
  static jint centreY(const cActor* a) { return jint((int64_t((*a->m_worldCollisionBox)[1]) + (*a->m_worldCollisionBox)[3]) >> 1); }

 private:
  int m_senders = 0;
};

// ------------------------------------------------------------ set-up

TEST_F(EnemyClassTest, SetUpReadsTheTableOfTheDifficultyAndChoosesTheBehaviourTable) {
  struct Case {
    jint type, difficulty, language;
    jint energy, damage, score, table;
  };
  const Case cases[] = {
      {9, 1, 0, 1000, 5, 3000, 3},    // difficulty 1: the first table
      {9, 2, 0, 2500, 10, 3000, 3},   // every other difficulty: the second
      {9, 0, 0, 2500, 10, 3000, 3},
      {65, 1, 0, 30, 5, 0, 29},
      {65, 3, 0, 50, 10, 0, 29},
      {32, 1, 0, 900, 5, 10000, 15},
      {32, 1, 1, 700, 5, 10000, 15},  // the short languages start with 700
      {32, 2, 5, 700, 10, 10000, 15},
      {32, 1, 3, 900, 5, 10000, 15},
      {4, 1, 1, 50, 5, 50, 1},
      {51, 2, 0, 2000, 0, 10000, 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " difficulty " + std::to_string(c.difficulty) + " language " +
                 std::to_string(c.language));
    // Must come before the enemy is created, because the set-up picks type 32's starting energy by
    // language: 900 for 0 and 3, but 700 for 1 and 5. Type 4 with language 1 still starts with its
    // plain 50.
    cGame::s_language = c.language;
    cEnemy* e = enemy(c.type, c.difficulty);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_energy, c.energy);
    // The full energy is the starting value, so it follows the difficulty and language too.
    EXPECT_EQ(e->m_fullEnergy, c.energy);
    EXPECT_EQ(e->m_contactDamage, c.damage);
    EXPECT_EQ(e->m_scoreValue, c.score);
    EXPECT_EQ(e->m_behaviourTable, c.table);
    EXPECT_EQ(e->m_state, 0);
    // Any value below 0 lets a hit in, so a fresh enemy can be hurt at once.
    EXPECT_EQ(e->m_hitTimer, -1);
  }
}

TEST_F(EnemyClassTest, TheCraftCarriesTheHerosEnergyAndTypesWithoutATableKeepTheirs) {
  // Coming back from the pause screen keeps the hero's statics as they are.
  const jint previous = cGame::s_previousState;
  cGame::s_previousState = 19;
  cHero::s_energy = 77;
  cEnemy* craft = enemy(14);
  // Put back before the assertion, because a failing ASSERT leaves the test at once and would hand
  // the value 19 on to the tests after it.
  cGame::s_previousState = previous;
  ASSERT_NE(craft, nullptr);
  // The current energy comes from the hero's 77, while the full energy stays at 100.
  EXPECT_EQ(craft->m_energy, 77);
  EXPECT_EQ(craft->m_fullEnergy, 100);
  EXPECT_EQ(craft->m_behaviourTable, 9);

  cEnemy* plain = enemy(28);
  ASSERT_NE(plain, nullptr);
  // -1 stands for no behaviour table. That makes type 28 a bare enemy, which the timer and state
  // tests below rely on.
  EXPECT_EQ(plain->m_behaviourTable, -1);
  EXPECT_EQ(plain->m_energy, 300);
}

// ------------------------------------------------------------ damage

TEST_F(EnemyClassTest, DamageByType) {
  struct Case {
    std::string name;
    jint type;
    // Runs after the set-up and before the hit, so it can overwrite the state, timer or record
    // values the set-up has just stored. Null means the enemy is hit as created.
    std::function<void(EnemyClassTest*, cEnemy*)> prepare;
    jint damage;
    jint senderType;  // -1: no sender
    jint energy, state, scoreGain, hitTimer;
  };
  // Two rows traced: type 4 starts with 50, so a hit of 50 leaves 0, enters state 20, adds 50 to
  // the score and leaves the timer at -1. A hit of 10 leaves 40, enters 5, adds nothing and starts
  // the timer at 500.
  const Case cases[] = {
      {"a hit that leaves exactly 0 kills and scores", 4, nullptr, 50, -1, 0, 20, 50, -1},
      {"a surviving hit hurts and protects 500 ms", 4, nullptr, 10, -1, 40, 5, 0, 500},
      {"a dying one changes nothing", 4, [](EnemyClassTest*, cEnemy* e) { e->m_state = 21; }, 50, -1, 50, 21, 0, -1},
      {"a running hit timer refuses the hit", 4, [](EnemyClassTest*, cEnemy* e) { e->m_hitTimer = 0; }, 50, -1, 50,
       0, 0, 0},
      {"type 38 keeps its energy and turns to the sender", 38, nullptr, 100, 4, 300, 18, 0, 500},
      {"type 38 leaves the timer alone while the hero shoots", 38,
       [](EnemyClassTest*, cEnemy*) { cGame::s_hero->m_state = 113; }, 100, 4, 300, 18, 0, -1},
      {"type 47 keeps its energy, state 177 with value 11 = 1", 47, nullptr, 99, -1, 100, 177, 0, -1},
      {"type 41 dies to a type 42 without losing energy or scoring", 41, nullptr, 1, 42, 300, 20, 0, -1},
      {"type 41 is only hurt by another sender", 41, nullptr, 10, 4, 290, 5, 0, 500},
      {"type 65 is removed on its killing hit", 65, nullptr, 30, -1, 0, -2, 0, -1},
      {"the craft's killing hit sends it to 5", 14, nullptr, 100, -1, 0, 5, 0, -1},
      {"the craft's shield refuses the hit", 14, [](EnemyClassTest*, cEnemy* e) { (*e->m_params)[3] = 1; }, 100, -1,
       100, 0, 0, -1},
      {"type 51 refuses hits in 165-167", 51, [](EnemyClassTest*, cEnemy* e) { e->m_state = 166; }, 100, -1, 2000,
       166, 0, -1},
      {"type 51 refuses hits while its partner is in 284", 51,
       [](EnemyClassTest* t, cEnemy* e) {
         // The partner is reached through the link, and only its state matters here, so any actor
         // with state 284 written into it will do.
         e->m_link = t->sender(53);
         e->m_link->m_state = 284;
       },
       100, -1, 2000, 0, 0, -1},
      {"type 21 in state 2 inside the view is hurt", 21, [](EnemyClassTest*, cEnemy* e) { e->m_state = 2; }, 10, -1,
       9990, 5, 0, 500},
      {"type 21 above the view only loses energy", 21,
       [](EnemyClassTest*, cEnemy* e) {
         // With its feet on the view's top edge the body lies above the view. State 2 alone is
         // then not enough for the hurt reaction, though the energy still falls.
         e->m_state = 2;
         e->m_y = (*cGame::s_viewRect)[1];
       },
       10, -1, 9990, 2, 0, -1},
      {"type 21 outside state 2 only loses energy", 21, nullptr, 10, -1, 9990, 0, 0, -1},
      {"type 32 is protected for 10 s", 32, nullptr, 150, -1, 700, 5, 0, 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The craft carries the hero's energy, so its rows need this at 100. The hero's state is reset
    // as well, because one type 38 row leaves him in 113 and later rows would run with him
    // shooting.
    cHero::s_energy = 100;
    cGame::s_hero->m_state = 0;
    // The list fills the record from value 7 on, so its fifth entry is value 11, the one type 47's
    // row needs to be 1.
    cEnemy* e = enemy(c.type, 1, c.type == 47 ? std::initializer_list<jint>{0, 0, 0, 0, 1} : std::initializer_list<jint>{});
    ASSERT_NE(e, nullptr);
    if (c.prepare) c.prepare(this, e);
    cActor* from = c.senderType >= 0 ? sender(c.senderType, 2000) : nullptr;
    // Read just before the hit, since the score keeps growing from row to row and only this row's
    // gain counts.
    const jint before = score();
    hit(e, c.damage, from);
    EXPECT_EQ(e->m_energy, c.energy);
    EXPECT_EQ(e->m_state, c.state);
    EXPECT_EQ(score() - before, c.scoreGain);
    EXPECT_EQ(e->m_hitTimer, c.hitTimer);
  }
  cGame::s_hero->m_state = 0;
}

TEST_F(EnemyClassTest, TheScoreIsAddedOnceAndTheRemovedEnemyIgnoresLaterHits) {
  // A type 4 enemy killed, then removed; later hits (continuous fire, the
  // special shot's beam over the last paint list) must not kill it again.
  cEnemy* e = enemy(4);
  ASSERT_NE(e, nullptr);
  const jint before = score();
  // Type 4 starts with 50, so this brings it to exactly 0, which already counts as killed.
  hit(e, 50);
  ASSERT_EQ(e->m_state, 20);
  // State 20 refuses the hit; otherwise the score would be added a second time.
  hit(e, 30);
  EXPECT_EQ(e->m_state, 20);
  // Its dying row ends with the animation and removes it.
  for (int i = 0; i < 40 && e->m_state != cActor::kStateRemoved; ++i) step();
  // The loop before this gives up after 40 steps, so a dying row that does not end fails here
  // instead of hanging the test.
  ASSERT_EQ(e->m_state, cActor::kStateRemoved);
  ASSERT_TRUE(e->hasFlag(cActor::kFlagRemoved));
  // A second death would spawn more effects, so their number has to stay the same along with the
  // state and the score.
  const size_t effectsBefore = spawned(61).size();
  hit(e, 30);
  EXPECT_EQ(e->m_state, cActor::kStateRemoved);
  EXPECT_EQ(score() - before, 50);
  EXPECT_EQ(spawned(61).size(), effectsBefore);

  // The removed flag alone refuses the hit too; so does state -2 alone.
  cEnemy* flagged = enemy(4);
  ASSERT_NE(flagged, nullptr);
  // The flag is set without touching the state, which proves that it refuses the hit by itself.
  // The unchanged energy of 50 shows the refusal comes before any subtraction.
  flagged->setFlags(cActor::kFlagRemoved);
  hit(flagged, 50);
  EXPECT_EQ(flagged->m_energy, 50);
  EXPECT_EQ(flagged->m_state, 0);
  cEnemy* stateOnly = enemy(4);
  ASSERT_NE(stateOnly, nullptr);
  // The reverse case: the state is written directly, so the removed flag is not set through a
  // state change.
  stateOnly->m_state = cActor::kStateRemoved;
  hit(stateOnly, 50);
  EXPECT_EQ(stateOnly->m_energy, 50);
  EXPECT_EQ(score() - before, 50);

  // The final boss stays in the active list when removed: a later hit
  // must not bring it back to 20.
  cEnemy* boss = enemy(51);
  ASSERT_NE(boss, nullptr);
  // Far more than the boss's 2000, so one hit kills it; the timer would refuse a second one
  // straight after a surviving hit.
  hit(boss, 5000);
  ASSERT_EQ(boss->m_state, 20);
  boss->setBehaviourState(cActor::kStateRemoved);
  // If the boss had left the active list, the hit below would no longer test the case described
  // above.
  ASSERT_TRUE(boss->isInList(cActor::kListActive));
  // Read again here because the boss's own death has added to the score since the first reading.
  const jint afterBoss = score();
  hit(boss, 5000);
  EXPECT_EQ(boss->m_state, cActor::kStateRemoved);
  EXPECT_EQ(score(), afterBoss);
}

TEST_F(EnemyClassTest, TheHitTimerFallsEveryUpdateAndLetsTheNextHitInOncePastZero) {
  // Type 28 has no routine: its update is the state clock and the timer.
  cEnemy* e = enemy(28);
  ASSERT_NE(e, nullptr);
  hit(e, 10);
  ASSERT_EQ(e->m_energy, 290);
  ASSERT_EQ(e->m_hitTimer, 500);
  // The timer falls by 50 ms per update: 500 - 9 * 50 = 50, so the next hit is refused.
  for (int i = 0; i < 9; ++i) e->update();  // 450 ms
  hit(e, 10);
  EXPECT_EQ(e->m_energy, 290);
  e->update();  // exactly 0: still protected
  EXPECT_EQ(e->m_hitTimer, 0);
  hit(e, 10);
  EXPECT_EQ(e->m_energy, 290);
  // The eleventh update since the hit takes the timer from 0 to -50. Only a value below 0 lets a
  // hit in, so protection lasts one update longer than the 500 ms.
  e->update();
  EXPECT_EQ(e->m_hitTimer, -50);
  hit(e, 10);
  EXPECT_EQ(e->m_energy, 280);

  // Without hits it keeps falling below -1.
  cEnemy* idle = enemy(28);
  ASSERT_NE(idle, nullptr);
  for (int i = 0; i < 3; ++i) idle->update();
  // There is no lower stop: three updates of 50 ms take -1 to -151.
  EXPECT_EQ(idle->m_hitTimer, -1 - 3 * cGame::s_frameMs);
}

TEST_F(EnemyClassTest, TypesWithoutARoutineRunOnlyTheClockAndTheTimer) {
  for (jint type : {28, 31, 44, 45, 46}) {
    SCOPED_TRACE("type " + std::to_string(type));
    cEnemy* e = enemy(type);
    ASSERT_NE(e, nullptr);
    // Velocities that are not 0 would show up as a changed position if the update moved these
    // types.
    e->m_velX = 123;
    e->m_velY = -45;
    // Taken after the set-up, so the checks cover only what the one update changes.
    const jint x = e->m_x, y = e->m_y, state = e->m_state, time = e->m_stateTime, flags = e->m_flags;
    e->update();
    EXPECT_EQ(e->m_stateTime, time + cGame::s_frameMs);
    EXPECT_EQ(e->m_hitTimer, -1 - cGame::s_frameMs);
    EXPECT_EQ(e->m_x, x);
    EXPECT_EQ(e->m_y, y);
    EXPECT_EQ(e->m_velX, 123);
    EXPECT_EQ(e->m_velY, -45);
    EXPECT_EQ(e->m_state, state);
    EXPECT_EQ(e->m_flags, flags);
  }
}

TEST_F(EnemyClassTest, TheGrabberIsProtectedFor10sOrUntilItHasLeftTheView) {
  // Held in the view (its update alone moves nothing): 10 s of protection.
  cEnemy* held = enemy(32);
  ASSERT_NE(held, nullptr);
  // 900 - 150 = 750, which entering state 5 rounds down to 700.
  hit(held, 150);
  ASSERT_EQ(held->m_energy, 700);
  for (int i = 0; i < 200; ++i) held->update();  // 10000 ms: the timer at 0
  ASSERT_EQ(held->m_state, 5);
  hit(held, 100);
  EXPECT_EQ(held->m_energy, 700);
  // One more update takes the timer from 0 to -50, and the next hit lands: 700 - 100 = 600, which
  // is already a full hundred.
  held->update();
  hit(held, 100);
  EXPECT_EQ(held->m_energy, 600);

  // Flying off: the routine ends the protection once it is above the view.
  cEnemy* g = enemy(32);
  ASSERT_NE(g, nullptr);
  hit(g, 150);
  // Refused, since the first hit has just started the protection; the energy stays at 700.
  hit(g, 150);
  EXPECT_EQ(g->m_energy, 700);
  int n = 0;
  while (g->m_state == 5 && n < 200) {
    step();
    ++n;
  }
  // 200 steps of 50 ms are the whole 10 s. Leaving state 5 sooner means that the negative timer
  // checked below comes from the routine and not from the time running out.
  EXPECT_LT(n, 200);
  EXPECT_EQ(g->m_state, 12);
  EXPECT_LT(g->m_hitTimer, 0);
  hit(g, 150);
  // 700 - 150 = 550, rounded down to 500 as state 5 is entered again.
  EXPECT_EQ(g->m_energy, 500);
  EXPECT_EQ(g->m_state, 5);
}

TEST_F(EnemyClassTest, TheSpecialShotsSparkShowsEvenOnAShieldedCraftButNeverOnType25) {
  cActor* shot = sender(61);
  ASSERT_NE(shot, nullptr);
  // The spark depends on the sender being this very actor, not on its type.
  cHero::s_shotEffect = shot;

  cEnemy* craft = enemy(14);
  ASSERT_NE(craft, nullptr);
  (*craft->m_params)[3] = 1;
  const jint energy = craft->m_energy;
  hit(craft, 40, shot);
  EXPECT_EQ(craft->m_energy, energy);  // the shield holds
  std::vector<cActor*> sparks = spawned(61);
  // The shot is of type 61 too, but it was placed by the test and lacks the spawned flag, so only
  // the spark is counted.
  ASSERT_EQ(sparks.size(), 1u);
  EXPECT_EQ(cActor::s_tempActor, sparks[0]);
  EXPECT_EQ(sparks[0]->m_x, centreX(craft));
  EXPECT_EQ(sparks[0]->m_y, centreY(craft));
  ASSERT_NE(sparks[0]->m_anim, nullptr);
  EXPECT_EQ(sparks[0]->m_anim->m_anim, 5);
  EXPECT_EQ(sparks[0]->m_anim->m_loops, 0);  // played once

  cEnemy* chaser = enemy(25);
  ASSERT_NE(chaser, nullptr);
  hit(chaser, 10, shot);
  // Still the craft's one spark; the hit itself costs type 25 its energy all the same.
  EXPECT_EQ(spawned(61).size(), 1u);
  EXPECT_EQ(chaser->m_energy, 40);

  // Another sender makes no spark.
  cEnemy* other = enemy(4);
  ASSERT_NE(other, nullptr);
  // The same type as the shot, but not the actor held in the static, so no spark appears.
  hit(other, 10, sender(61));
  EXPECT_EQ(spawned(61).size(), 1u);
  // The static would otherwise keep pointing at this test's actor after the test has ended.
  cHero::s_shotEffect = nullptr;
}

TEST_F(EnemyClassTest, SurvivingHitsOfTheBruteAndTheGrabber) {
  cEnemy* brute = enemy(9);
  ASSERT_NE(brute, nullptr);
  brute->m_velY = 0;
  hit(brute, 100);
  // Record value 0 adds up the damage taken: 100 here, then 100 + 30 = 130 after the second hit.
  EXPECT_EQ((*brute->m_params)[0], 100);
  EXPECT_EQ(brute->m_velY, -600 * kPx);
  EXPECT_EQ(brute->m_state, 0);
  // Ends the 500 ms protection by hand, or the second hit would be refused.
  brute->m_hitTimer = -1;
  brute->m_velY = 50;
  brute->m_state = 12;
  hit(brute, 30);
  EXPECT_EQ((*brute->m_params)[0], 130);
  EXPECT_EQ(brute->m_velY, 50);  // only a standing one hops
  EXPECT_EQ(brute->m_state, 187);
  EXPECT_EQ(brute->m_hitTimer, 500);

  // Type 32: its energy rounded down to hundreds on entering 5, the
  // animation by the hundreds left, endless.
  struct Case {
    jint language, damage, energy, anim;
  };
  // The animation is a base minus the hundreds left, and the base goes with the starting energy:
  // 13 for 900, 11 for 700. So 900 - 150 = 750 becomes 700 and animation 6, 700 - 150 = 550
  // becomes 500 and again 6, and 700 - 10 = 690 becomes 600 and 5.
  for (const Case& c : {Case{0, 150, 700, 13 - 7}, Case{1, 150, 500, 11 - 5}, Case{4, 10, 600, 11 - 6}}) {
    SCOPED_TRACE("language " + std::to_string(c.language));
    cGame::s_language = c.language;
    cEnemy* g = enemy(32);
    ASSERT_NE(g, nullptr);
    hit(g, c.damage);
    EXPECT_EQ(g->m_state, 5);
    EXPECT_EQ(g->m_energy, c.energy);
    ASSERT_NE(g->m_anim, nullptr);
    EXPECT_EQ(g->m_anim->m_anim, c.anim);
    EXPECT_LT(g->m_anim->m_loops, 0);
    EXPECT_EQ(g->m_hitTimer, 10000);
    EXPECT_EQ(g->m_velY, -400 * kPx);
    EXPECT_FALSE(g->hasFlag(cActor::kFlagGravity | cActor::kFlagStands));
  }
}

TEST_F(EnemyClassTest, TheGuardTurnsToItsSender) {
  cEnemy* g = enemy(38);
  ASSERT_NE(g, nullptr);
  // A speed other than 0 lets the check below show that the hit stops the guard.
  g->m_velX = 500;
  hit(g, 10, sender(4, 2500));  // from the right
  EXPECT_FALSE(g->isMirrored());
  EXPECT_EQ(g->m_velX, 0);
  g->m_hitTimer = -1;
  // 1500 px is left of the guard at 2100 px, so it turns to the mirrored side. The timer had to be
  // cleared first, as the hit before it started the protection.
  hit(g, 10, sender(4, 1500));  // from the left
  EXPECT_TRUE(g->isMirrored());
  // Without a sender it keeps its facing.
  g->m_hitTimer = -1;
  hit(g, 10);
  EXPECT_TRUE(g->isMirrored());
  EXPECT_EQ(g->m_energy, 300);
}

// ------------------------------------------------------------ events

TEST_F(EnemyClassTest, TheGrabberDropsInNearTheHero) {
  cEnemy* g = enemy(32);
  ASSERT_NE(g, nullptr);
  const jint hx = cGame::s_hero->m_x;
  const jint top = (*cGame::s_hero->m_worldCollisionBox)[1];
  // Each extreme starts at a value the draws can only widen: the x pair at the hero, the y pair at
  // the opposite ends of the allowed range.
  jint minX = hx, maxX = hx, minY = top, maxY = top - 320 * kPx;
  for (int i = 0; i < 40; ++i) {
    // Hidden and falling again before each entry, so every round proves that state 4 itself shows
    // the grabber and clears its speed.
    g->setFlags(cActor::kFlagHidden);
    g->m_velY = 77;
    g->setBehaviourState(4);
    EXPECT_FALSE(g->hasFlag(cActor::kFlagHidden));
    EXPECT_TRUE(g->hasFlag(cActor::kFlagStands));
    EXPECT_TRUE(g->hasFlag(cActor::kFlagGravity));
    EXPECT_GE(g->m_x, hx - 120 * kPx);
    EXPECT_LT(g->m_x, hx + 120 * kPx);
    EXPECT_GE(g->m_y, top - 320 * kPx);
    EXPECT_LT(g->m_y, top);
    EXPECT_EQ(g->m_velY, 0);
    // The speed equals the distance to the hero: a grabber dropped 100 px to his right gets -100
    // px, one to his left a positive speed.
    EXPECT_EQ(g->m_velX, hx - g->m_x);
    minX = std::min(minX, g->m_x);
    maxX = std::max(maxX, g->m_x);
    minY = std::min(minY, g->m_y);
    maxY = std::max(maxY, g->m_y);
  }
  // The draws spread over both sides of the hero and over the height.
  EXPECT_LT(minX, hx - 40 * kPx);
  // With one random draw per round a single result proves little; over 40 rounds a constant or
  // one-sided position would fail these limits.
  EXPECT_GT(maxX, hx + 40 * kPx);
  EXPECT_LT(minY, top - 200 * kPx);
  EXPECT_GT(maxY, top - 120 * kPx);
}

TEST_F(EnemyClassTest, DeathsThrowDebrisFragmentsAndExplosions) {
  cEnemy* crawler = enemy(8);
  ASSERT_NE(crawler, nullptr);
  // Entering 20 directly skips the damage message, so only the state's own effects are seen.
  crawler->setBehaviourState(20);
  std::vector<cActor*> debris = spawned(61);
  ASSERT_EQ(debris.size(), 6u);
  // The order matters: three pieces with animation 5 come first, then three with 4. The comparison
  // by index works because spawned() keeps the actor table's order.
  const jint anims[] = {5, 5, 5, 4, 4, 4};
  for (size_t i = 0; i < debris.size(); ++i) {
    SCOPED_TRACE("debris " + std::to_string(i));
    cActor* d = debris[i];
    ASSERT_NE(d->m_anim, nullptr);
    EXPECT_EQ(d->m_anim->m_anim, anims[i]);
    EXPECT_LT(d->m_anim->m_loops, 0);
    EXPECT_EQ(d->m_x, crawler->m_x);
    EXPECT_EQ(d->m_y, crawler->m_y);
    EXPECT_TRUE(d->hasFlag(cActor::kFlagGravity));
    EXPECT_GE(d->m_velX, -500 * kPx);
    EXPECT_LT(d->m_velX, 500 * kPx);
    EXPECT_GE(d->m_velY, -800 * kPx);
    EXPECT_LT(d->m_velY, 0);
  }
  EXPECT_EQ(cActor::s_tempActor, debris.back());
  // spawned() leaves out removed actors, so clearing these lets the next count of type 61 hold
  // only the trap's parts.
  for (cActor* d : debris) d->deactivate(true);

  cEnemy* trap = enemy(48);
  ASSERT_NE(trap, nullptr);
  trap->setBehaviourState(20);
  std::vector<cActor*> parts = spawned(61);
  ASSERT_EQ(parts.size(), 6u);
  // The blast is the first part spawned and stays reachable here; the five fragments follow it in
  // the list.
  cActor* blast = cActor::s_tempActor2;
  ASSERT_NE(blast, nullptr);
  EXPECT_EQ(blast, parts[0]);
  EXPECT_EQ(blast->m_x, centreX(trap));
  EXPECT_EQ(blast->m_y, centreY(trap));
  EXPECT_EQ(blast->m_anim->m_anim, 5);
  EXPECT_EQ(blast->m_anim->m_loops, 0);  // played once
  for (size_t i = 1; i < parts.size(); ++i) {
    SCOPED_TRACE("fragment " + std::to_string(i));
    cActor* f = parts[i];
    EXPECT_GE(f->m_anim->m_anim, 0);
    EXPECT_LT(f->m_anim->m_anim, 2);
    EXPECT_EQ((*f->m_params)[0], 1);
    EXPECT_TRUE(f->hasFlag(cActor::kFlagGravity | cActor::kFlagStands));
  }
  for (cActor* p : parts) p->deactivate(true);

  // Type 37 explodes on leaving 20; type 9 leaves a text effect at the
  // view's centre.
  cEnemy* circler = enemy(37);
  ASSERT_NE(circler, nullptr);
  // Written directly, so the entry effects of 20 do not run and the one effect found comes from
  // leaving it.
  circler->m_state = 20;
  circler->setBehaviourState(21);
  ASSERT_EQ(spawned(61).size(), 1u);
  EXPECT_EQ(spawned(61)[0]->m_x, centreX(circler));

  cEnemy* brute = enemy(9);
  ASSERT_NE(brute, nullptr);
  brute->m_state = 20;
  brute->setBehaviourState(21);
  std::vector<cActor*> texts = spawned(5);
  ASSERT_EQ(texts.size(), 1u);
  IntArray* v = cGame::s_viewRect;
  // For the view (1680, 600)..(2320, 1080) this is x 2000 and, below, y 840.
  EXPECT_EQ(texts[0]->m_x, ((*v)[0] + (*v)[2]) >> 1);
  EXPECT_EQ(texts[0]->m_y, ((*v)[1] + (*v)[3]) >> 1);
  EXPECT_EQ(texts[0]->m_anim, nullptr);
}

TEST_F(EnemyClassTest, TheCrawlersPickupOnlyForAHurtHero) {
  cEnemy* crawler = enemy(8);
  ASSERT_NE(crawler, nullptr);
  cGame::s_hero->m_energy = cGame::s_hero->m_maxEnergy;
  crawler->setBehaviourState(5);
  EXPECT_TRUE(spawned(12).empty());
  // One point below the maximum is enough. Entering 5 again while already in it still runs the
  // entry effects.
  cGame::s_hero->m_energy = cGame::s_hero->m_maxEnergy - 1;
  crawler->setBehaviourState(5);
  std::vector<cActor*> pickups = spawned(12);
  ASSERT_EQ(pickups.size(), 1u);
  EXPECT_EQ(pickups[0]->m_anim->m_anim, 1);
  EXPECT_LT(pickups[0]->m_anim->m_loops, 0);
  EXPECT_GE(pickups[0]->m_velX, -200 * kPx);
  EXPECT_LT(pickups[0]->m_velX, 200 * kPx);
  EXPECT_GE(pickups[0]->m_velY, -200 * kPx);
  EXPECT_LT(pickups[0]->m_velY, 200 * kPx);
}

TEST_F(EnemyClassTest, LeavingState163ArmedReleasesFiveDrones) {
  cEnemy* boss = enemy(51);
  ASSERT_NE(boss, nullptr);
  boss->m_state = 163;
  // Unarmed: leaving 163 must then release nothing.
  cEnemy::s_droneWave = 0;
  boss->setBehaviourState(164);
  EXPECT_TRUE(spawned(65).empty());

  // The first change moved the boss to 164, so it has to be put back for a second leaving of 163.
  boss->m_state = 163;
  cEnemy::s_droneWave = 1;
  boss->setBehaviourState(164);
  // Disarmed again at once, because the static outlives this test.
  cEnemy::s_droneWave = 0;
  std::vector<cActor*> drones = spawned(65);
  ASSERT_EQ(drones.size(), 5u);
  bool anglesDiffer = false;
  for (cActor* d : drones) {
    EXPECT_EQ(d->classId(), kClass_cEnemy);
    EXPECT_EQ(d->m_x, boss->m_x);
    EXPECT_EQ(d->m_y, boss->m_y);
    ASSERT_NE(d->m_anim, nullptr);
    EXPECT_EQ(d->m_anim->m_anim, 2);
    EXPECT_LT(d->m_anim->m_loops, 0);
    EXPECT_GE(d->m_angle, 0);
    // A full turn is 256 units, with 64 pointing down and 192 up.
    EXPECT_LT(d->m_angle, 256);
    // Record value 0 starts as a copy of the drone's angle.
    EXPECT_EQ((*d->m_params)[0], d->m_angle);
    anglesDiffer = anglesDiffer || d->m_angle != drones[0]->m_angle;
  }
  // The angles are random and two may coincide, so only one that differs from the first is asked
  // for.
  EXPECT_TRUE(anglesDiffer);
}

TEST_F(EnemyClassTest, TheBrutesRockFallsOnlyOnceItsAnimationIsDone) {
  cEnemy* brute = enemy(9);
  ASSERT_NE(brute, nullptr);
  brute->m_anim->setAnim(3, -1);  // endless: not done
  brute->m_state = 187;
  brute->setBehaviourState(0);
  EXPECT_TRUE(spawned(58).empty());

  // Writes a finished animation straight into the player, so no steps are needed to play it out.
  brute->m_anim->m_loops = 1;
  brute->m_anim->m_done = 1;
  brute->m_state = 187;
  cGame::s_cameraY = 600;
  brute->setBehaviourState(0);
  std::vector<cActor*> rocks = spawned(58);
  ASSERT_EQ(rocks.size(), 1u);
  cActor* rock = rocks[0];
  EXPECT_EQ(cActor::s_tempActor, rock);
  const jint hx = cGame::s_hero->m_x;
  EXPECT_GE(rock->m_x, hx - 40 * kPx);
  EXPECT_LT(rock->m_x, hx + 40 * kPx);
  // The camera's y is in px, unlike the rock's: 80 px above 600 is 520 px, or 133120 units.
  EXPECT_EQ(rock->m_y, (600 - 80) * kPx);
  EXPECT_EQ(rock->m_velY, -200 * kPx);
  EXPECT_EQ(rock->m_anim->m_anim, 4);
}

TEST_F(EnemyClassTest, EnteringAndLeavingStatesOfAnyType) {
  // The rows for state 211 depend on the width: 220 px lies near the left edge, 2780 px equally
  // far from the right one, and 1500 px is the middle.
  cGame::s_worldWidth = 3000;
  struct Case {
    std::string name;
    jint type, from, to;
    std::function<void(cEnemy*)> prepare;
    std::function<void(cEnemy*)> check;
  };
  // In the first row the angle goes half the way from 200 to 64: (64 - 200) >> 1 is -68, which
  // gives 132.
  const Case cases[] = {
      {"leaving 152 turns half-way down", 28, 152, 0, [](cEnemy* e) { e->m_angle = 200; },
       [](cEnemy* e) { EXPECT_EQ(e->m_angle, 200 + ((64 - 200) >> 1)); }},
      {"leaving 177 hides", 28, 177, 0, nullptr, [](cEnemy* e) { EXPECT_TRUE(e->hasFlag(cActor::kFlagHidden)); }},
      {"leaving 239 hides", 28, 239, 0, nullptr, [](cEnemy* e) { EXPECT_TRUE(e->hasFlag(cActor::kFlagHidden)); }},
      {"leaving 2 stops the rival", 21, 2, 0, [](cEnemy* e) { e->m_velX = 999; },
       [](cEnemy* e) { EXPECT_EQ(e->m_velX, 0); }},
      {"entering 0 turns type 47 about", 47, 1, 0, [](cEnemy* e) { e->setFlipX(false); },
       [](cEnemy* e) { EXPECT_TRUE(e->isMirrored()); }},
      {"entering 1 starts type 9 walking", 9, 0, 1, [](cEnemy* e) { e->setFlipX(true); },
       [](cEnemy* e) { EXPECT_EQ(e->m_velX, -100 * kPx); }},
      {"entering 12 points type 4 up", 4, 0, 12, nullptr, [](cEnemy* e) { EXPECT_EQ(e->m_angle, 192); }},
      {"entering 12 hides type 32", 32, 0, 12, [](cEnemy* e) { e->clearFlags(cActor::kFlagHidden); },
       [](cEnemy* e) { EXPECT_TRUE(e->hasFlag(cActor::kFlagHidden)); }},
      {"entering 20 makes type 49 fall", 49, 0, 20, nullptr,
       [](cEnemy* e) { EXPECT_TRUE(e->hasFlag(cActor::kFlagGravity | cActor::kFlagStands)); }},
      {"entering 178 shows", 28, 0, 178, [](cEnemy* e) { e->setFlags(cActor::kFlagHidden); },
       [](cEnemy* e) { EXPECT_FALSE(e->hasFlag(cActor::kFlagHidden)); }},
      {"entering 186 faces the hero", 28, 0, 186, [](cEnemy* e) { e->setFlipX(false); },
       [](cEnemy* e) { EXPECT_TRUE(e->isMirrored()); }},  // the hero is on its left
      {"entering 188 stops", 28, 0, 188, [](cEnemy* e) { e->m_velX = 5; }, [](cEnemy* e) { EXPECT_EQ(e->m_velX, 0); }},
      {"entering 198 jumps to the player", 28, 0, 198,
       [](cEnemy* e) {
         e->setFlipX(true);
         // The player's position is in px, so the enemy's must come out multiplied by 256.
         e->m_anim->m_x = 1234;
         e->m_anim->m_y = 567;
       },
       [](cEnemy* e) {
         EXPECT_FALSE(e->isMirrored());
         EXPECT_EQ(e->m_x, 1234 * kPx);
         EXPECT_EQ(e->m_y, 567 * kPx);
       }},
      {"entering 204 jumps up", 28, 0, 204, nullptr, [](cEnemy* e) { EXPECT_EQ(e->m_velY, -900 * kPx); }},
      {"entering 205 stops falling", 28, 0, 205,
       [](cEnemy* e) {
         e->m_velY = 7;
         e->m_accelY = 8;
       },
       [](cEnemy* e) {
         EXPECT_EQ(e->m_velY, 0);
         EXPECT_EQ(e->m_accelY, 0);
       }},
      {"entering 211 near the left edge faces right", 28, 0, 211,
       [](cEnemy* e) {
         // Facing left beforehand shows that the nearby edge overrides the facing.
         e->setFlipX(true);
         e->m_x = 220 * kPx;
       },
       [](cEnemy* e) { EXPECT_EQ(e->m_velX, 600 * kPx); }},
      {"entering 211 near the right edge faces left", 28, 0, 211, [](cEnemy* e) { e->m_x = 2780 * kPx; },
       [](cEnemy* e) { EXPECT_EQ(e->m_velX, -600 * kPx); }},
      {"entering 211 in between keeps the facing", 28, 0, 211,
       [](cEnemy* e) {
         // The same facing away from the edges is kept, so the speed is negative here.
         e->setFlipX(true);
         e->m_x = 1500 * kPx;
       },
       [](cEnemy* e) { EXPECT_EQ(e->m_velX, -600 * kPx); }},
      {"entering 242 counts down", 65, 0, 242, [](cEnemy* e) { (*e->m_params)[0] = 3; },
       [](cEnemy* e) { EXPECT_EQ((*e->m_params)[0], 2); }},
      {"entering 245 rises", 28, 0, 245, [](cEnemy* e) { e->setFlags(cActor::kFlagStands); },
       [](cEnemy* e) {
         EXPECT_EQ(e->m_velY, -400 * kPx);
         EXPECT_FALSE(e->hasFlag(cActor::kFlagStands));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cEnemy* e = enemy(c.type);
    ASSERT_NE(e, nullptr);
    e->m_state = c.from;
    e->m_behaviourTable = -1;  // no row: the event's effect alone
    // Runs after the state and table are written, so a row can still change anything the events
    // read.
    if (c.prepare) c.prepare(e);
    // Both halves of a state change are sent by hand, leaving first. The rows for leaving
    // therefore also enter 0, and most rows for entering also leave 0.
    e->onStateEvent(e, cActor::kEventLeave, 0, 0, c.from);
    e->onStateEvent(e, cActor::kEventEnter, 0, 0, c.to);
    c.check(e);
  }
}

TEST_F(EnemyClassTest, EnteringState238ComesBackInsideTheView) {
  cEnemy* e = enemy(47, 1, {0, 0, 0, 0, 1});
  ASSERT_NE(e, nullptr);
  IntArray* v = cGame::s_viewRect;
  // 80 px above its record's y; only one that stands settles on the floor.
  for (bool stands : {false, true}) {
    SCOPED_TRACE(stands ? "standing" : "not standing");
    // The flag is not cleared again, so the loop has to take the case without it first.
    if (stands) e->setFlags(cActor::kFlagStands);
    for (int i = 0; i < 10; ++i) {
      e->setFlags(cActor::kFlagHidden);
      const jint before = e->m_x;  // it faces the hero from where it was
      e->onStateEvent(e, cActor::kEventEnter, 0, 0, 238);
      EXPECT_FALSE(e->hasFlag(cActor::kFlagHidden));
      // The new x is drawn at random with a margin of 20 px on both sides: 1700 to 2300 px for the
      // fixture's view.
      EXPECT_GE(e->m_x, (*v)[0] + 20 * kPx);
      EXPECT_LT(e->m_x, (*v)[2] - 20 * kPx);
      // Standing, it ends within 1 px of the floor at 1000 px; otherwise it stays at 920 px.
      if (stands)
        EXPECT_NEAR(e->m_y, kEnemyY * kPx, kPx);
      else
        EXPECT_EQ(e->m_y, (kEnemyY - 80) * kPx);
      // The facing follows the old place, not the new one: an enemy that moves from 2100 to 1800
      // px is mirrored, although the hero at 2000 px is now on its right.
      EXPECT_EQ(e->isMirrored(), cGame::s_hero->m_x < before);
    }
  }
}
