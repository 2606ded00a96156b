// The special objects (exits, checkpoints, hero triggers, pair switches,
// front zones, walls, darkness, docks, texts), triggers, camera zones,
// pick-ups, race pick-ups, props, platforms, gates and the orbiter, with
// the corner and range tests.
//
// The fixture: a hero (id 1) at (1000, 1000) px with the standing box
// (-20, -90)..(20, 0), energy 100 of 100, followed by the camera; level 2;
// wide camera bounds; six level counters. Objects are made from records
// (type, id, x, y, flags 0, extra 0, then values 6 on), set up by type,
// active and with their world box at their position.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "runtime/exceptions.h"
#include "world/actor_fixture.h"

namespace {

// Positions, boxes and velocities are fixed point with 8 fraction bits, so 1 px is 256 units and
// 100 px/s is 25600. Records and camera targets hold whole pixels and are not scaled by this.
constexpr jint kPx = 256;

// Holds the shared world for the tests below. Most tests call one actor's update or type routine
// directly, so no frame loop runs and an actor moves only where a test or the called routine moves
// it.
class TriggersTest : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    installCosTable();
    // A fixed seed keeps random values, such as the letter speeds of the scattered text, the same
    // from run to run.
    cGame::setRandomSeed(3);
    cGame::s_level = 2;
    cGame::s_realTimeLevel = 0;
    cGame::s_cameraZone = nullptr;
    cGame::s_cameraMode = 0;
    // These bounds lie far outside the coordinates used here, so a clamped camera target in a zone
    // test comes from the zone's own edges and not from the level's limits.
    cGame::s_cameraMinX = cGame::s_cameraMinY = -100000;
    cGame::s_cameraMaxX = cGame::s_cameraMaxY = 100000;
    cGame::s_levelCounters = IntArray::create(6);
    ASSERT_NE(cGame::s_levelCounters, nullptr);
    // The sprite has to be installed before the hero is added, because the hero must already have
    // its animation when initByType runs; the check on m_anim stops the test otherwise.
    installSpriteForType(1);
    hero = static_cast<cHero*>(add(1, 1, 1000, 1000));
    ASSERT_NE(hero, nullptr);
    ASSERT_FALSE(isNullRef(hero->m_anim));
    hero->initByType();
    hero->m_maxEnergy = 100;
    hero->m_energy = 100;
    setBox(hero, -20, -90, 20, 0);
    cGame::s_cameraActor = hero;
  }

  // These statics outlive the fixture and would still point at this test's objects when the next
  // one starts. They are cleared before the base class tears down its own part.
  void TearDown() override {
    cGame::s_levelCounters = nullptr;
    cGame::s_cameraActor = nullptr;
    cGame::s_cameraZone = nullptr;
    cGame::s_texts = nullptr;
    cActor::s_textFxSpeeds = nullptr;
    cHero::s_gunRefill = nullptr;
    cHero::s_vehicle = nullptr;
    ActorTest::TearDown();
  }

  // An object of the type from a record whose values from 6 on are given.
  cActor* object(jint type, jint id, jint x, jint y, std::initializer_list<jint> from6 = {}) {
    // The six leading values fill indexes 0 to 5, so the first value of from6 lands at record
    // index 6, the second at 7 and so on. Each value is narrowed to 16 bits, which limits
    // coordinates and ids to -32768..32767.
    std::vector<jint> v = {type, id, x, y, 0, 0};
    v.insert(v.end(), from6.begin(), from6.end());
    ShortArray* r = ShortArray::create(jint(v.size()));
    EXPECT_NE(r, nullptr);
    if (!r) return nullptr;
    for (size_t i = 0; i < v.size(); ++i) (*r)[jint(i)] = jshort(v[i]);
    cActor* a = add(r);
    EXPECT_NE(a, nullptr);
    // A failed creation is recorded without ending the test, so a caller has to check for null
    // before it uses the result.
    if (!a) return nullptr;
    a->initByType();
    a->activate();
    a->updateWorldBox(0, 0, false);
    return a;
  }

  // Takes the box in pixels relative to the actor's position and stores it in fixed point. The
  // world box is derived from it and must be refreshed here, or overlap tests would still see the
  // old one.
  static void setBox(cActor* a, jint l, jint t, jint r, jint b) {
    (*a->m_collisionBox)[0] = l * kPx;
    (*a->m_collisionBox)[1] = t * kPx;
    (*a->m_collisionBox)[2] = r * kPx;
    (*a->m_collisionBox)[3] = b * kPx;
    a->updateWorldBox(0, 0, false);
  }
  // Writing the position alone would leave the world box at the old place, so it is recomputed
  // with no displacement. The hero moved to (120, 120) then has its box at (100, 30)..(140, 120).
  static void moveTo(cActor* a, jint x, jint y) {
    a->m_x = x * kPx;
    a->m_y = y * kPx;
    a->updateWorldBox(0, 0, false);
  }
  static jint counter(jint i) { return (*cGame::s_levelCounters)[i]; }
  // Removal is read from a flag on the actor itself, so a test can still ask about an actor after
  // the update that removed it.
  static bool removed(const cActor* a) { return a->hasFlag(cActor::kFlagRemoved); }
  static bool active(const cActor* a) { return a->hasFlag(cActor::kFlagActive); }

  cHero* hero = nullptr;
};

// ------------------------------------------------------------ isBetween

TEST_F(TriggersTest, IsBetweenEitherOrderBoundsIncluded) {
  // The bounds a and b may come in either order: 7 lies between 10 and 5 as well as between 5 and
  // 10. Both ends count, so the range 3..3 still holds the value 3.
  struct Case {
    jint a, b, v;
    bool in;
  } cases[] = {
      {10, 5, 7, true}, {5, 10, 7, true}, {5, 10, 11, false}, {5, 10, 5, true},
      {5, 10, 10, true}, {10, 5, 4, false}, {3, 3, 3, true},  {-5, 5, -6, false},
  };
  for (const Case& c : cases) EXPECT_EQ(cGame::isBetween(c.a, c.b, c.v), c.in) << c.a << " " << c.b << " " << c.v;
}

// ------------------------------------------------------- corner test

TEST_F(TriggersTest, CornersMeetEdgeAlongMoveOrByPosition) {
  cActor* a = object(3, 40, 100, 100);
  ASSERT_NE(a, nullptr);
  setBox(a, -10, -20, 10, 0);
  Rooted<IntArray> box = IntArray::of({200 * kPx, 50 * kPx, 300 * kPx, 150 * kPx});
  // The actor's corners lie 10 px to either side of x, at y for the bottom and y - 20 for the top.
  // In the first moving case the right bottom corner goes from (190, 140) to (220, 160) and passes
  // y 150 at x 205, inside 200..300, so it meets the bottom edge. From y 100 the same move ends at
  // y 120, inside the box but short of that edge. topCorners picks the pair of corners and
  // topStrip the edge.
  struct Case {
    jint x, y, moveX, moveY;
    bool topCorners, topStrip, meets;
  } cases[] = {
      // Standing still: a corner inside the box.
      {195, 100, 0, 0, false, false, true},   // right bottom corner (205, 100)
      {185, 100, 0, 0, false, false, false},  // both corners left of it
      {195, 170, 0, 0, true, false, true},    // right top corner (205, 150)
      // Moving on both axes: only the one-unit strip along an edge counts.
      {180, 140, 30, 20, false, false, true},  // bottom corners cross y 150
      {180, 100, 30, 20, false, false, false}, // inside, but far from the strip
      {180, 60, 30, 20, true, true, true},     // top corners cross y 50
      {180, 100, 30, 20, true, true, false},
  };
  for (const Case& c : cases) {
    moveTo(a, c.x, c.y);
    a->m_moveX = c.moveX * kPx;
    a->m_moveY = c.moveY * kPx;
    EXPECT_EQ(a->cornersMeetEdge(box, c.topCorners, c.topStrip), c.meets)
        << c.x << "," << c.y << " move " << c.moveX << "," << c.moveY;
  }
}

// ------------------------------------------------------------ triggers

// A type 10 trigger at (100, 100), 50 x 50 px: values 6 width, 7 height, 8
// condition, 9 count, 10-12 watched, 13 acted upon, 16 action; and an
// inactive target far away.
class TriggerTest : public TriggersTest {
 protected:
  cActor* trigger(jint id, jint condition, jint count, jint w0, jint w1, jint w2, jint target, jint action) {
    return object(10, id, 100, 100, {50, 50, condition, count, w0, w1, w2, target, 0, 0, action});
  }
  // The target starts inactive, so finding it active later shows that the trigger fired. It stands
  // at (5000, 5000), well away from the trigger's 100..150 px square.
  cActor* target(jint id) {
    cActor* t = object(3, id, 5000, 5000);
    if (t) t->deactivate(false);
    return t;
  }
};

TEST_F(TriggerTest, CountedConditionFiresOnTheCountPlusFirstHoldingUpdate) {
  // The actors of the first pass stay in the table, so the count is added to the ids to keep them
  // apart: 10, 20 and 30 in the first pass, 12, 22 and 32 in the second.
  for (jint count : {0, 2}) {
    SCOPED_TRACE(count);
    cActor* t = target(20 + count);
    cActor* watched = object(3, 30 + count, 0, 0);
    cActor* trig = trigger(10 + count, 1, count, 30 + count, 0, 0, 20 + count, 0);
    ASSERT_TRUE(t && watched && trig);
    // Holding and not holding updates alternate; only holding ones count.
    jint holding = 0;
    for (int i = 0; i < 12 && active(trig); ++i) {
      // The watched actor is outside on even passes and inside on odd ones. With a count of 2 the
      // record value goes to 1 at i = 1 and to 0 at i = 3, and the trigger fires at i = 5, the
      // third holding update. Updates spent outside neither lower the count nor reset it.
      const bool inside = i % 2 == 1;
      moveTo(watched, inside ? 120 : 10, inside ? 120 : 10);
      trig->update();
      if (inside) ++holding;
      if (active(trig)) {
        EXPECT_FALSE(active(t));
        EXPECT_EQ(trig->recordValue(9), count - holding);
      }
    }
    EXPECT_EQ(holding, count + 1);
    EXPECT_TRUE(removed(trig));
    EXPECT_TRUE(active(t));
  }
}

TEST_F(TriggerTest, HeroWithoutEnergyDoesNotHoldConditionOne) {
  cActor* t = target(20);
  cActor* trig = trigger(10, 1, 0, 1, 0, 0, 20, 0);
  ASSERT_TRUE(t && trig);
  moveTo(hero, 120, 120);
  // The hero (id 1) is the watched actor and stands inside, so its energy alone decides. At 0 the
  // trigger neither fires nor lowers its count; a single point of energy is enough to fire it.
  hero->m_energy = 0;
  trig->update();
  EXPECT_TRUE(active(trig));
  EXPECT_EQ(trig->recordValue(9), 0);
  hero->m_energy = 1;
  trig->update();
  EXPECT_TRUE(removed(trig));
  EXPECT_TRUE(active(t));
}

TEST_F(TriggerTest, ConditionFourWaitsForWatchedActorsToGo) {
  // With nothing to wait for the count runs out at once.
  {
    // With no watched ids the condition holds from the start. The count of 1 takes the first
    // update to run down and the second one fires.
    cActor* trig = trigger(10, 4, 1, 0, 0, 0, 0, 5);
    ASSERT_NE(trig, nullptr);
    trig->update();
    EXPECT_TRUE(active(trig));
    trig->update();
    EXPECT_TRUE(removed(trig));
  }
  // Watched: a live level actor holds it; removed or spawned ones do not;
  // a missing id is passed over.
  cActor* a = object(3, 31, 0, 0);
  cActor* b = object(3, 32, 0, 0);
  // Both actors have to be gone before this fires, so letting go of the first changes nothing
  // while the second still holds it. Id 99 belongs to no actor; if a missing id held the trigger,
  // it could not fire at the end.
  cActor* trig = object(10, 11, 100, 100, {50, 50, 4, 0, 31, 32, 99, 0, 0, 0, 5});
  ASSERT_TRUE(a && b && trig);
  trig->update();
  EXPECT_TRUE(active(trig));
  a->deactivate(true);
  trig->update();
  EXPECT_TRUE(active(trig));
  b->setFlags(cActor::kFlagSpawned);
  trig->update();
  EXPECT_TRUE(removed(trig));
}

TEST_F(TriggerTest, FiringActsOnTheIdsByAction) {
  struct Case {
    jint action;
    bool active, removed, noActivation;
  } cases[] = {
      {0, true, false, false},  // enabled
      {2, false, true, true},   // removed, left alone by the activation
      {1, false, false, true},  // deactivated, left alone by the activation
      {5, true, false, false},  // nothing
  };
  jint id = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    cActor* t = object(3, id, 5000, 5000);
    ASSERT_NE(t, nullptr);
    // For action 0 the target has to start inactive, or enabling it would change nothing that
    // could be seen. For the other actions it starts active, so that deactivation and removal
    // show, and action 5 shows that it is left as it was.
    if (c.action == 0) t->deactivate(false);
    // Condition 4 with no watched ids and a count of 0 fires on the first update, which leaves the
    // action as the only thing that varies. The trigger's id is the target's plus 100, so the two
    // cannot collide.
    cActor* trig = trigger(id + 100, 4, 0, 0, 0, 0, id, c.action);
    ++id;
    ASSERT_NE(trig, nullptr);
    trig->update();
    ASSERT_TRUE(removed(trig));
    EXPECT_EQ(active(t), c.active);
    EXPECT_EQ(removed(t), c.removed);
    EXPECT_EQ(t->hasFlag(cActor::kFlagNoActivationList), c.noActivation);
  }
}

TEST_F(TriggerTest, CameraConditionsWaitForAFreeCameraAndGround) {
  // Condition 0 needs a camera that is not held and fires even with the hero in the air. Condition
  // 7 needs the ground as well. The cinematic flag on the hero is what counts as a held camera.
  struct Case {
    jint condition;
    bool held, onGround, fires;
  } cases[] = {
      {0, false, false, true}, {0, true, true, false}, {7, false, false, false},
      {7, false, true, true},  {7, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.condition << " held " << c.held << " ground " << c.onGround);
    cActor* trig = trigger(10, c.condition, 0, 0, 0, 0, 0, 5);
    ASSERT_NE(trig, nullptr);
    moveTo(hero, 120, 120);
    if (c.held)
      hero->setFlags(cActor::kFlagCinematic);
    else
      hero->clearFlags(cActor::kFlagCinematic);
    hero->setFlags(cActor::kFlagStands);
    // A ground id of -1 means that the hero stands on nothing. The 7 is just some id that is not
    // negative.
    hero->m_groundId = c.onGround ? 7 : -1;
    trig->update();
    EXPECT_EQ(removed(trig), c.fires);
    // A trigger that is not counted keeps its count.
    EXPECT_EQ(trig->recordValue(9), 0);
    // The next pass creates a trigger with the same id 10, and a pass that did not fire leaves its
    // trigger in place, so it is taken out of the table here.
    cGame::removeActor(trig);
  }
}

// -------------------------------------------------------- camera zones

class CameraZoneTest : public TriggersTest {
 protected:
  // A zone at (x, y) px, w x h, mode, offset, edge bits.
  cActor* zone(jint id, jint x, jint y, jint w, jint h, jint mode, jint offX = 0, jint offY = 0, jint edges = 0) {
    // Width and height become values 6 and 7, the mode value 8, the offsets 9 and 10, and the edge
    // bits value 12; value 11 stays 0. The edge bits are 1 for left, 2 for top, 4 for right and 8
    // for bottom, and they can be combined.
    return object(11, id, x, y, {w, h, mode, offX, offY, 0, edges});
  }
};

TEST_F(CameraZoneTest, EnteringASecondZoneResetsTheFirst) {
  cActor* outer = zone(50, 0, 0, 3000, 3000, 0);
  cActor* inner = zone(51, 500, 500, 500, 500, 0);
  ASSERT_TRUE(outer && inner);
  moveTo(hero, 100, 100);
  outer->update();
  inner->update();
  EXPECT_EQ(outer->m_state, 194);
  EXPECT_EQ(inner->m_state, 0);
  EXPECT_EQ(cGame::s_cameraZone, outer);
  // The point (600, 600) lies in both zones. The outer zone keeps control through its own update,
  // and it is the inner zone's update that takes the camera and puts the outer one back to state
  // 0. At most one zone is therefore in state 194 after both have run.
  moveTo(hero, 600, 600);
  outer->update();
  EXPECT_EQ(outer->m_state, 194);
  inner->update();
  EXPECT_EQ(outer->m_state, 0);
  EXPECT_EQ(inner->m_state, 194);
  EXPECT_EQ(cGame::s_cameraZone, inner);
  EXPECT_EQ(cGame::s_cameraMode, 2);
}

TEST_F(CameraZoneTest, NoZoneTakesAHeldCamera) {
  cActor* z = zone(50, 0, 0, 3000, 3000, 0);
  ASSERT_NE(z, nullptr);
  // The hero stands inside the zone, so the cinematic flag is the only thing that keeps the zone
  // from taking the camera.
  hero->setFlags(cActor::kFlagCinematic);
  z->update();
  EXPECT_EQ(z->m_state, 0);
  EXPECT_EQ(cGame::s_cameraZone, nullptr);
}

TEST_F(CameraZoneTest, ModeFourKeepsClampingAfterTheCameraActorLeft) {
  // Mode 4 is compared with mode 0 on the same moves. Once the hero has left for (100, 100), the
  // mode 4 zone stays in control and its left and top walls hold the target at (2000, 1500). The
  // mode 0 zone gives up control, and the target follows the hero to the left of 2000.
  for (jint mode : {4, 0}) {
    SCOPED_TRACE(mode);
    cGame::s_cameraZone = nullptr;
    cGame::s_cameraMode = 0;
    // Walls on the left and at the top of a zone far right and down.
    cActor* z = zone(jint(60 + mode), 2000, 1500, 1000, 800, mode, 0, 0, 1 | 2);
    ASSERT_NE(z, nullptr);
    moveTo(hero, 2500, 1900);
    z->update();
    ASSERT_EQ(cGame::s_cameraZone, z);
    moveTo(hero, 100, 100);
    z->update();
    cGame::updateCamera();
    if (mode == 4) {
      EXPECT_EQ(z->m_state, 194);
      EXPECT_EQ(cGame::s_cameraZone, z);
      EXPECT_EQ(cGame::s_cameraTargetX, 2000);
      EXPECT_EQ(cGame::s_cameraTargetY, 1500);
    } else {
      EXPECT_EQ(z->m_state, 0);
      EXPECT_EQ(cGame::s_cameraZone, nullptr);
      EXPECT_EQ(cGame::s_cameraMode, 2);
      EXPECT_LT(cGame::s_cameraTargetX, 2000);
    }
    cGame::removeActor(z);
  }
}

TEST_F(CameraZoneTest, TargetIsOffsetThenKeptInsideByEdgeBits) {
  // The zone spans x 1000..2000 and y 1000..1800 px; the hero is inside,
  // its own target is computed first for the expectation.
  struct Case {
    // The target is the view's upper left corner and the view is 640 x 480 px. A right wall at
    // 2000 therefore stops the target at 1360 and a bottom wall at 1800 stops it at 1320, while
    // left and top walls stop it at the zone's own edge, 1000. The marker -1 works because the
    // fixed targets wanted here are all positive.
    jint offX, offY, edges;
    jint heroX, heroY;
    jint wantX, wantY;  // -1: the followed target plus the offset
  } cases[] = {
      {0, 0, 0, 1100, 1100, -1, -1},
      {50, -30, 0, 1500, 1500, -1, -1},
      {-500, 0, 1, 1100, 1500, 1000, -1},   // left wall
      {500, 0, 4, 1900, 1500, 2000 - 640, -1},  // right wall
      {0, -500, 2, 1500, 1100, -1, 1000},   // top wall
      {0, 500, 8, 1500, 1700, -1, 1800 - 480},  // bottom wall
  };
  jint id = 70;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "edges " << c.edges << " offset " << c.offX << "," << c.offY);
    cGame::s_cameraZone = nullptr;
    cActor* z = zone(id++, 1000, 1000, 1000, 800, 0, c.offX, c.offY, c.edges);
    ASSERT_NE(z, nullptr);
    moveTo(hero, c.heroX, c.heroY);
    // The followed target has to be read before the zone takes control, because the zone
    // overwrites the same two statics with the offset and clamped values.
    cGame::updateCameraTarget();
    const jint baseX = cGame::s_cameraTargetX, baseY = cGame::s_cameraTargetY;
    z->update();  // takes control
    z->update();  // in control: computes the target
    ASSERT_EQ(z->m_state, 194);
    EXPECT_EQ(cGame::s_cameraTargetX, c.wantX < 0 ? baseX + c.offX : c.wantX);
    EXPECT_EQ(cGame::s_cameraTargetY, c.wantY < 0 ? baseY + c.offY : c.wantY);
    // The camera step computes the same target while the zone is in control.
    const jint zx = cGame::s_cameraTargetX, zy = cGame::s_cameraTargetY;
    // The camera step has to compute the target afresh and not add the offset to the last result.
    // With an offset of 50, a second addition would end at the base plus 100.
    cGame::updateCamera();
    EXPECT_EQ(cGame::s_cameraTargetX, zx);
    EXPECT_EQ(cGame::s_cameraTargetY, zy);
    cGame::removeActor(z);
  }
}

// ---------------------------------------------------------- pick-ups

class PickupTest : public TriggersTest {
 protected:
  // A pick-up showing animation kind, overlapping the hero unless away.
  cActor* pickup(jint id, jint kind, bool away = false) {
    installSpriteForType(12);
    // The hero's box is (980, 910)..(1020, 1000). A pick-up at (1000, 980) with its 20 px box
    // covers (990, 970)..(1010, 990), fully inside it, while one at (3000, 3000) is far out of
    // reach.
    cActor* p = object(12, id, away ? 3000 : 1000, away ? 3000 : 980);
    if (!p) return nullptr;
    EXPECT_FALSE(isNullRef(p->m_anim));
    // The animation number is what tells the kinds apart, so setting it chooses the effect. State
    // 0 marks a pick-up that can still be taken, and taking it sets state 20.
    if (!isNullRef(p->m_anim)) p->m_anim->m_anim = kind;
    setBox(p, -10, -10, 10, 10);
    p->m_state = 0;
    return p;
  }
};

TEST_F(PickupTest, EachKindGivesItsEffectAndPointsOnce) {
  struct Case {
    jint kind;
    jint lives, energy, gunBonus, shots, points;
  } cases[] = {
      {0, 1, 50, 0, 0, 1000}, {1, 0, 54, 0, 0, 20}, {2, 0, 100, 0, 0, 1000},
      {3, 0, 50, 250, 0, 50}, {4, 0, 50, 0, 1, 300}, {9, 0, 50, 0, 0, 0},
  };
  jint id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    cHero::s_lives = cHero::s_gunBonus = cHero::s_specialShots = 0;
    // Half energy tells the kinds apart: kind 1 adds 4 and gives 54, kind 2 fills up to the
    // maximum of 100, and the others leave 50. Kind 9 gives nothing but is still taken.
    hero->m_energy = 50;
    (*cGame::s_levelCounters)[3] = 0;
    cActor* p = pickup(id++, c.kind);
    ASSERT_NE(p, nullptr);
    p->update();
    EXPECT_EQ(p->m_state, 20);
    // Taken: nothing more on a later update.
    p->updatePickup();
    EXPECT_EQ(cHero::s_lives, c.lives);
    EXPECT_EQ(hero->m_energy, c.energy);
    EXPECT_EQ(cHero::s_gunBonus, c.gunBonus);
    EXPECT_EQ(cHero::s_specialShots, c.shots);
    EXPECT_EQ(counter(3), c.points);
    cGame::removeActor(p);
  }
}

TEST_F(PickupTest, NothingWithoutOverlap) {
  cActor* p = pickup(100, 0, true);
  ASSERT_NE(p, nullptr);
  cHero::s_lives = 0;
  p->update();
  EXPECT_EQ(p->m_state, 0);
  EXPECT_EQ(cHero::s_lives, 0);
}

TEST_F(PickupTest, CollectedGunRefillFreesTheNextDropOnly) {
  cActor* drop = pickup(100, 3);
  ASSERT_NE(drop, nullptr);
  // The static remembers the one gun refill that is out. Collecting that very actor clears it;
  // collecting another pick-up of the same kind, as below, has to leave it alone.
  cHero::s_gunRefill = drop;
  drop->update();
  EXPECT_EQ(cHero::s_gunRefill, nullptr);

  cActor* other = pickup(101, 3);
  cActor* stillOut = pickup(102, 3, true);
  ASSERT_TRUE(other && stillOut);
  cHero::s_gunRefill = stillOut;
  other->update();
  EXPECT_EQ(other->m_state, 20);
  EXPECT_EQ(cHero::s_gunRefill, stillOut);
}

TEST_F(PickupTest, MovingPickupHomesOnTheHero) {
  struct Case {
    // A moving pick-up gains 40 px/s per update on each axis towards the hero at (1000, 1000), and
    // the speed is held within 400 either way. In the second case x goes from 390 to 350, while y
    // would go from -390 to -430 and is held at -400. A pick-up at rest or under gravity keeps its
    // velocity.
    jint x, y, vx, vy;  // px, px/s
    bool gravity;
    jint wantVx, wantVy;
  } cases[] = {
      {900, 900, 100, 0, false, 140, 40},      // hero right of and below it
      {1100, 1100, 390, -390, false, 350, -400},  // left and above; clamped
      {900, 900, 0, 0, false, 0, 0},           // at rest: no homing
      {900, 900, 100, 0, true, 100, 0},        // falling: no homing
  };
  jint id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(id);
    cActor* p = pickup(id++, 0, true);
    ASSERT_NE(p, nullptr);
    // Both places used here are close to the hero but do not overlap its box, so the pick-up is
    // not taken and its velocity can be read after the update.
    moveTo(p, c.x, c.y);
    p->m_velX = c.vx * kPx;
    p->m_velY = c.vy * kPx;
    if (c.gravity) p->setFlags(cActor::kFlagGravity);
    p->updatePickup();
    EXPECT_EQ(p->m_velX, c.wantVx * kPx);
    EXPECT_EQ(p->m_velY, c.wantVy * kPx);
    cGame::removeActor(p);
  }
}

// ----------------------------------------------------- race pick-ups

class RacePickupTest : public TriggersTest {
 protected:
  void SetUp() override {
    TriggersTest::SetUp();
    craft = create(record(14, 2, 500, 500));
    rival = create(record(21, 3, 2000, 2000));
    ASSERT_TRUE(craft && rival);
    // The parameter arrays are filled in by hand. The craft keeps its coins at index 0, its shield
    // at 1 and its boost at 2; the rival has one entry, its boost at index 0, so index 0 means
    // different things for the two.
    craft->m_params = IntArray::create(4);
    rival->m_params = IntArray::create(1);
    ASSERT_TRUE(craft->m_params && rival->m_params);
    setBox(craft, -10, -10, 10, 10);
    setBox(rival, -10, -10, 10, 10);
    cGame::s_altPlayer = craft;
    cGame::s_type21Actor = rival;
  }
  void TearDown() override {
    cGame::s_altPlayer = nullptr;
    cGame::s_type21Actor = nullptr;
    TriggersTest::TearDown();
  }
  cActor* pickup(jint id, jint kind, cActor* at) {
    installSpriteForType(20);
    // The actor's position is fixed point and the record wants pixels, hence the division. The
    // pick-up's 10 px box then lies inside the 20 px box of the actor it is placed on.
    cActor* p = object(20, id, at->m_x / kPx, at->m_y / kPx);
    if (!p) return nullptr;
    EXPECT_FALSE(isNullRef(p->m_anim));
    if (!isNullRef(p->m_anim)) p->m_anim->m_anim = kind;
    setBox(p, -5, -5, 5, 5);
    return p;
  }
  cActor* craft = nullptr;
  cActor* rival = nullptr;
};

TEST_F(RacePickupTest, CoinGivesALifeAtExactlyFifty) {
  struct Case {
    // The life comes when the count becomes exactly 50: 49 + 1 gives one, while 48 + 1 and 50 + 1
    // give none. A test for 50 or more would hand out another life with each later coin.
    jint coins, lives;
  } cases[] = {{48, 0}, {49, 1}, {50, 0}};
  jint id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coins);
    (*craft->m_params)[0] = c.coins;
    cHero::s_lives = 0;
    (*cGame::s_levelCounters)[3] = 0;
    cActor* p = pickup(id++, 0, craft);
    ASSERT_NE(p, nullptr);
    p->update();
    EXPECT_EQ((*craft->m_params)[0], c.coins + 1);
    EXPECT_EQ(cHero::s_lives, c.lives);
    EXPECT_EQ(counter(3), 50);
    EXPECT_TRUE(removed(p));
  }
}

TEST_F(RacePickupTest, BoostAndShieldForTheCraftOnlyBoostForTheRival) {
  cActor* boost = pickup(100, 1, craft);
  cActor* shield = pickup(101, 2, craft);
  ASSERT_TRUE(boost && shield);
  boost->update();
  shield->update();
  EXPECT_EQ((*craft->m_params)[2], 3000);
  EXPECT_EQ((*craft->m_params)[1], 1);
  EXPECT_EQ(counter(3), 1300);
  EXPECT_TRUE(removed(boost) && removed(shield));

  cActor* rivalBoost = pickup(102, 1, rival);
  cActor* rivalShield = pickup(103, 2, rival);
  ASSERT_TRUE(rivalBoost && rivalShield);
  rivalBoost->update();
  // The rival passes over the shield and leaves it in place for the craft. Its boost adds no
  // points either, so the counter still shows the 1300 that the craft earned.
  rivalShield->update();
  EXPECT_EQ((*rival->m_params)[0], 3000);
  EXPECT_TRUE(removed(rivalBoost));
  EXPECT_FALSE(removed(rivalShield));
  EXPECT_EQ(counter(3), 1300);
}

// ------------------------------------------------------ type 5 objects

TEST_F(TriggersTest, ExitFiresForTheHeroOnTheGroundOrOnLevelNine) {
  struct Case {
    jint level;
    bool onGround, fires;
  } cases[] = {{2, true, true}, {2, false, false}, {9, false, true}};
  jint id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "level " << c.level << " ground " << c.onGround);
    cGame::s_level = c.level;
    cActor* exit = object(5, id++, 900, 900, {200, 200, 0});
    ASSERT_NE(exit, nullptr);
    hero->setBehaviourState(0);
    // The hero starts mirrored so that the exit's turning it back can be seen. State and facing
    // are set again in each pass because an exit that fired has changed both.
    hero->setFlipX(true);
    hero->setFlags(cActor::kFlagStands);
    // On level 2 the exit needs the hero on the ground, and on level 9 it fires in the air too.
    // The hero's place at (1000, 1000) is inside the exit's 900..1100 square in all three cases.
    hero->m_groundId = c.onGround ? 7 : -1;
    exit->update();
    EXPECT_EQ(removed(exit), c.fires);
    EXPECT_EQ(hero->m_state == 136, c.fires);
    EXPECT_EQ(hero->isMirrored(), !c.fires);
    cGame::removeActor(exit);
  }
}

TEST_F(TriggersTest, RealTimeExitWaitsForTheCraftAtItsBottom) {
  cGame::s_realTimeLevel = 1;
  cActor* craft = object(3, 2, 500, 5000);
  cActor* exit = object(5, 100, 0, 0, {1000, 100, 0});
  ASSERT_TRUE(craft && exit);
  // On a real-time level the exit looks at this actor and not at the hero. The craft is first far
  // below the exit, at y 5000, and then on its bottom edge at y 100.
  cGame::s_altPlayer = craft;
  exit->update();
  EXPECT_FALSE(removed(exit));
  moveTo(craft, 500, 100);
  exit->update();
  EXPECT_TRUE(removed(exit));
  cGame::s_altPlayer = nullptr;
}

TEST_F(TriggersTest, CheckpointSavesOnceForAFreeHero) {
  Rooted<ByteArray> block = ByteArray::create(cGame::kSaveBlockSize);
  ASSERT_NE(block.get(), nullptr);
  cGame::s_saveBlock = block.get();
  // The id 300 does not fit in one byte, so reading it back intact shows that both bytes were
  // stored. The block reads 0 while the hero is held, which shows that the refused update wrote no
  // id.
  cActor* cp = object(5, 300, 900, 900, {200, 200, 1});
  ASSERT_NE(cp, nullptr);
  hero->setFlags(cActor::kFlagHeldInactive);
  cp->update();
  EXPECT_TRUE(active(cp));
  EXPECT_EQ(cGame::getShort(block, cGame::kCheckpointIdByte), 0);
  hero->clearFlags(cActor::kFlagHeldInactive);
  cp->update();
  EXPECT_TRUE(removed(cp));
  EXPECT_EQ(cGame::getShort(block, cGame::kCheckpointIdByte), 300);
  cGame::s_saveBlock = nullptr;
}

TEST_F(TriggersTest, DarknessHidesTheBackdropWhileTheCameraIsInside) {
  cGame::s_backdropHidden = 0;
  cActor* dark = object(5, 100, 0, 0, {200, 200, 8});
  ASSERT_NE(dark, nullptr);
  dark->update();
  EXPECT_FALSE(cGame::s_backdropHidden);
  // The hero is the camera's actor. It starts at (1000, 1000), outside the 200 px square at the
  // origin, and this brings it inside.
  moveTo(hero, 100, 100);
  dark->update();
  EXPECT_TRUE(cGame::s_backdropHidden);
  cGame::s_backdropHidden = 0;
}

TEST_F(TriggersTest, DockTakesAVehicleStrictlyInsideItHorizontally) {
  cActor* dock = object(5, 100, 1000, 1000, {200, 100, 10});
  ASSERT_NE(dock, nullptr);
  cActor* sub = create(record(36, 101, 0, 0));
  ASSERT_NE(sub, nullptr);
  // The cast below is unchecked, so the class of the created actor is confirmed first.
  ASSERT_EQ(sub->classId(), cSubmarine::kClassId);
  cHero::s_vehicle = static_cast<cSubmarine*>(sub);
  struct Case {
    jint left, right;  // the vehicle's box in world pixels, y 1040..1060
    bool docks;
  } cases[] = {
      {1050, 1150, true}, {1000, 1150, false}, {1050, 1200, false}, {950, 1050, false}, {1300, 1400, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.left << ".." << c.right);
    sub->m_state = 0;
    // With the vehicle at the origin, its relative box is also its world box, so the table's
    // values can be used as they are. The dock spans x 1000..1200; a box that touches either side
    // at 1000 or 1200 does not dock.
    sub->m_x = 0;
    sub->m_y = 0;
    setBox(sub, c.left, 1040, c.right, 1060);
    dock->update();
    EXPECT_EQ(sub->m_state == 144, c.docks);
  }
}

// Kinds 3 and 4 test the hero's position, kind 9 the hero's box: messages
// 31 (slippery ground), 33 (water at the object's top) and 38 (updraft).
TEST_F(TriggersTest, HeroTriggersSendTheirMessages) {
  struct Case {
    // At y 950 the hero's position is below the object, whose bottom is at 900, but its box still
    // covers 860..950. That is why kind 9 sends its message there and kinds 3 and 4 do not. At y
    // 1100 the box starts at 1010 and kind 9 is silent too.
    jint kind, heroY;
    jint flag;
    bool sent;
  } cases[] = {
      {3, 850, cActor::kFlagSlippery, true}, {3, 950, cActor::kFlagSlippery, false},
      {4, 850, cActor::kFlagInWater, true},  {4, 950, cActor::kFlagInWater, false},
      {9, 850, cActor::kFlagUpdraft, true},  {9, 950, cActor::kFlagUpdraft, true},
      {9, 1100, cActor::kFlagUpdraft, false},
  };
  jint id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " hero y " << c.heroY);
    // 900..1100 x 800..900 px.
    cActor* t = object(5, id++, 900, 800, {200, 100, c.kind});
    ASSERT_NE(t, nullptr);
    // The flags of an earlier pass would make a missing message look as if it had been sent, so
    // they are cleared first.
    hero->clearFlags(cActor::kFlagSlippery | cActor::kFlagInWater | cActor::kFlagUpdraft);
    hero->m_savedY = 0x7FFFFFFF;
    moveTo(hero, 1000, c.heroY);
    t->update();
    EXPECT_EQ(hero->hasFlag(c.flag), c.sent);
    // The water's surface comes from the object's top.
    if (c.kind == 4 && c.sent) {
      EXPECT_EQ(hero->m_savedY, 800 * kPx + cGame::motionConstant(35));
    }
    cGame::removeActor(t);
  }
}

// A ledge hangs the hero facing it by the top of its box: message 30 with
// the ledge's near edge and top.
TEST_F(TriggersTest, LedgeHangsTheHeroFacingIt) {
  struct Case {
    jint x, value9;
    bool faceLeft, hangs;
    jint edgeX;
  } cases[] = {
      {960, 0, true, true, 960},     // left of the hero: its left edge
      {1010, 1, false, true, 1040},  // right of the hero: its right edge
      {960, 0, false, false, 0},     // the hero faces away
  };
  jint id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << " " << c.faceLeft);
    cActor* ledge = object(5, id++, c.x, 900, {30, 20, 2, c.value9});
    ASSERT_NE(ledge, nullptr);
    // A hero still hanging from the previous case would be in state 131 already, so state, speed
    // and saved position are reset before each ledge is tried.
    hero->setBehaviourState(0);
    hero->m_velY = 0;
    hero->m_savedX = hero->m_savedY = -1;
    hero->setFlipX(c.faceLeft);
    // The top of the hero's box is then at y 910, within the ledge's 900..920, so height is right
    // in all cases and only side and facing decide.
    moveTo(hero, 1000, 1000);
    ledge->update();
    EXPECT_EQ(hero->m_state == 131, c.hangs);
    if (c.hangs) {
      EXPECT_EQ(hero->m_savedX, c.edgeX * kPx);
      EXPECT_EQ(hero->m_savedY, 900 * kPx);
    }
    cGame::removeActor(ledge);
  }
}

TEST_F(TriggersTest, PairSwitchSwapsOncePerVisit) {
  cActor* a = object(3, 10, 0, 0);
  cActor* b = object(3, 11, 0, 0);
  cActor* sw = object(5, 100, 900, 900, {200, 200, 5});
  ASSERT_TRUE(a && b && sw);
  ASSERT_NE(sw->m_params, nullptr);
  ASSERT_GE(sw->m_params->m_length, 5);
  // The pair (id, segment, id, segment); the hero walks on the linked one.
  (*sw->m_params)[0] = 10;
  (*sw->m_params)[1] = 11;
  (*sw->m_params)[2] = 11;
  (*sw->m_params)[3] = 10;
  (*sw->m_params)[4] = 0;
  auto visit = [&](bool inside) {
    moveTo(hero, inside ? 1000 : 2000, 1000);
    hero->m_state = 1;
    hero->m_velX = 100 * kPx;
    // A swap changes which segment is the linked one, so the hero is put on the current one before
    // each update. Without this a second swap could fail to happen just because the hero stood on
    // the wrong segment.
    hero->m_groundId = (*sw->m_params)[3];
    sw->update();
  };
  int swaps = 0;
  jint first = (*sw->m_params)[0];
  auto countSwap = [&] {
    // Swaps are counted after each update because two of them would cancel out: id 10 becomes 11
    // and then 10 again, and a look at the end alone would miss both.
    if ((*sw->m_params)[0] != first) {
      ++swaps;
      first = (*sw->m_params)[0];
    }
  };
  // Three updates in a row inside the zone make a single visit. Parameter 4 is set by the swap and
  // blocks further ones until an update finds the hero outside and clears it.
  for (int i = 0; i < 3; ++i) {
    visit(true);
    countSwap();
  }
  EXPECT_EQ(swaps, 1);
  EXPECT_EQ((*sw->m_params)[4], 1);
  visit(false);
  countSwap();
  EXPECT_EQ((*sw->m_params)[4], 0);
  visit(true);
  countSwap();
  EXPECT_EQ(swaps, 2);
}

TEST_F(TriggersTest, WallHoldsTheHeroOnceEntered) {
  cActor* wall = object(5, 100, 900, 900, {200, 200, 7});
  ASSERT_NE(wall, nullptr);
  // The wall has to ignore a hero that has not been inside yet. Once an update has seen the hero
  // inside it goes to state 1, and from then on a hero past the right edge is put back at 900 +
  // 200 = 1100. It is the position that is held there, not the box, which reaches on to 1120.
  moveTo(hero, 1300, 1000);  // beyond the right edge, never entered
  wall->update();
  EXPECT_EQ(hero->m_x, 1300 * kPx);
  moveTo(hero, 1000, 1000);
  wall->update();
  EXPECT_EQ(wall->m_state, 1);
  moveTo(hero, 1300, 1000);
  wall->update();
  EXPECT_EQ(hero->m_x, 1100 * kPx);
}

TEST_F(TriggersTest, FrontZoneFollowsTheHerosOverlap) {
  cActor* fz = object(5, 100, 900, 900, {200, 200, 6});
  ASSERT_NE(fz, nullptr);
  cHero::s_inFrontZone = 0;
  fz->update();
  EXPECT_TRUE(cHero::s_inFrontZone);
  // The zone's edges are published in whole pixels, unlike the fixed-point boxes they are compared
  // with elsewhere.
  EXPECT_EQ(cActor::s_frontZoneLeft, 900);
  EXPECT_EQ(cActor::s_frontZoneTop, 900);
  EXPECT_EQ(cActor::s_frontZoneRight, 1100);
  EXPECT_EQ(cActor::s_frontZoneBottom, 1100);
  moveTo(hero, 3000, 3000);
  fz->update();
  EXPECT_FALSE(cHero::s_inFrontZone);
}

TEST_F(TriggersTest, TextPageOpensTheTutorialOrAFollowUp) {
  struct Case {
    // Value 10 picks what the page leads to: 0 nothing more, 1 the tutorial, and 3 a follow-up,
    // which is stored as the next page. On difficulty 2 the object is still removed but opens
    // nothing, so the text id keeps the -1 set before the update.
    jint difficulty, value10;
    jint pageNext;
    bool tutorial, opens;
  } cases[] = {
      {1, 0, 0, false, true},
      {1, 1, 0, true, true},
      {1, 3, 3, false, true},
      {2, 3, 0, false, false},  // the hard game shows no pages
  };
  jint id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.difficulty << " " << c.value10);
    cGame::s_difficulty = c.difficulty;
    cGame::s_pageTextId = -1;
    cActor* page = object(5, id++, 0, 0, {10, 10, 13, 4, c.value10});
    ASSERT_NE(page, nullptr);
    page->update();
    EXPECT_TRUE(removed(page));
    if (c.opens) {
      EXPECT_EQ(cGame::s_pageTextId, 106);
      EXPECT_EQ(cGame::s_pageNext, c.pageNext);
      EXPECT_EQ(bool(cActor::s_tutorialPage), c.tutorial);
    } else {
      EXPECT_EQ(cGame::s_pageTextId, -1);
    }
  }
}

TEST_F(TriggersTest, ScrollingTextScrollsOutThenEnds) {
  // No texts: the text is empty and its states still run.
  cActor* t = object(5, 100, 0, 0, {10, 10, 12, -1, -1});
  ASSERT_NE(t, nullptr);
  t->update();
  EXPECT_EQ(t->m_state, 1);
  EXPECT_EQ(cGame::s_loadingStep, 448);
  int updates = 0;
  // The position falls from 448 to -2, which is 450 / 5 = 90 updates, and one more removes the
  // object. The limit of 200 ends the loop should the text not finish.
  while (!removed(t) && updates < 200) {
    t->update();
    ++updates;
  }
  EXPECT_EQ(updates, 91);  // 448 to -2 in steps of 5, then the end
  EXPECT_EQ(cGame::s_loadingStep, -2);
}

// Texts the pack does not hold read as empty in the behaviour and in the
// paint: nothing is raised.
TEST_F(TriggersTest, ScatteredTextBeyondTheTextsIsEmpty) {
  // The array is held by a root because creating the string below allocates, and a collection
  // could otherwise free it before the static refers to it.
  Rooted<ObjectArray> texts = ObjectArray::create(0, 133);
  ASSERT_NE(texts.get(), nullptr);
  texts->set(132, String::newFromCString("abc"));
  cGame::s_texts = texts.get();
  struct Case {
    // Value 9 of 2 selects text 132, the last entry, with its three letters. The values 5 and -200
    // select places past the end and before the start, and both have to give an empty text with no
    // letter speeds.
    jint value9, letters;
  } cases[] = {{2, 3}, {5, 0}, {-200, 0}};
  jint id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value9);
    cActor* t = object(5, id++, 0, 0, {10, 10, 14, c.value9});
    ASSERT_NE(t, nullptr);
    t->update();
    ASSERT_EQ(getPendingException(), nullptr);
    ASSERT_EQ(t->m_state, 1);
    ASSERT_NE(cActor::s_textFxSpeeds, nullptr);
    ASSERT_EQ(cActor::s_textFxSpeeds->m_length, c.letters);
    for (jint i = 0; i < c.letters; ++i) {
      EXPECT_GE((*cActor::s_textFxSpeeds)[i], 5);
      EXPECT_LE((*cActor::s_textFxSpeeds)[i], 10);
    }
    // Shown (the paint counts the steps on half the frames), then falling
    // apart for eleven updates.
    int frames = 0;
    while (t->m_state == 1 && frames < 100) {
      // The frame counter has to move on, since the paint uses it to decide whether a step is
      // counted. The update then sees the counted steps and leaves state 1.
      cGame::s_frameCounter = frames++;
      t->paint();
      ASSERT_EQ(getPendingException(), nullptr);
      t->update();
    }
    ASSERT_EQ(t->m_state, 3);
    EXPECT_EQ(cActor::s_textFxStep, 0);
    int updates = 0;
    while (!removed(t) && updates < 100) {
      t->paint();
      ASSERT_EQ(getPendingException(), nullptr);
      t->update();
      ++updates;
    }
    EXPECT_EQ(updates, 11);
    EXPECT_EQ(cActor::s_textFxSpeeds, nullptr);
  }
}

// --------------------------------------------------------------- props

TEST_F(TriggersTest, PropWakesWhenTheHeroEntersItsZone) {
  installSpriteForType(22);
  // Zone: 100 px left of the prop, 200 x 200.
  cActor* prop = object(22, 100, 2000, 1000, {0, -100, -100, 200, 200});
  ASSERT_NE(prop, nullptr);
  ASSERT_FALSE(isNullRef(prop->m_anim));
  prop->setAnim(0, -1);
  // The zone reaches from 1900 to 2100 px across. At x 1800 the hero's box ends at 1820 and the
  // prop sleeps on; at 1950 the hero is inside and animation 1 starts.
  moveTo(hero, 1800, 1000);
  prop->update();
  EXPECT_EQ(prop->m_anim->m_anim, 0);
  moveTo(hero, 1950, 1000);
  prop->update();
  EXPECT_EQ(prop->m_anim->m_anim, 1);
}

TEST_F(TriggersTest, HardGameRemovesPropsShowingSixToThirteen) {
  installSpriteForType(22);
  cGame::s_difficulty = 2;
  // With the hero far from the prop's zone, the prop does not wake, so the animation set below is
  // the one the removal test sees. The values 5 and 14 lie just outside the removed range, 6 and
  // 13 on its ends.
  moveTo(hero, 5000, 5000);
  jint id = 100;
  for (jint anim : {5, 6, 13, 14}) {
    SCOPED_TRACE(anim);
    cActor* prop = object(22, id++, 2000, 1000, {0, -100, -100, 200, 200});
    ASSERT_TRUE(prop && !isNullRef(prop->m_anim));
    prop->m_anim->m_anim = anim;
    prop->updateZoneAnimation();
    EXPECT_EQ(removed(prop), anim >= 6 && anim <= 13);
  }
}

// ----------------------------------------------------------- platforms

class PlatformTest : public TriggersTest {
 protected:
  // A platform at (x, 500) px: values 7 travel, 8 kind, 9 partner.
  cActor* platform(jint id, jint kind, jint partner, jint travel = -100) {
    cActor* p = object(29, id, 1000, 500, {0, travel, kind, partner});
    // From state 0 the first update picks the resting state for the platform's kind: 229 for kind
    // 1 and 233 for kind 2.
    if (p) p->m_state = 0;
    return p;
  }
  // A rider is recognised by the ground id, not by position, so the hero need not be placed on the
  // platform. Null stands for stepping off.
  void standOn(const cActor* p) { hero->m_groundId = p ? p->m_id : -1; }
};

TEST_F(PlatformTest, KindOneRampsTheCarryThenRises) {
  cActor* p = platform(100, 1, 0);
  ASSERT_NE(p, nullptr);
  p->updatePlatform();
  EXPECT_EQ(p->m_state, 229);
  standOn(p);
  p->updatePlatform();
  ASSERT_EQ(p->m_state, 230);
  EXPECT_EQ((*p->m_params)[0], -200 * kPx);
  // The carry speed in parameter 0 grows from 200 to 400 px/s upwards, by one step per update. The
  // number of updates is 200 px/s divided by the step and rounded up, so a step of 20 px/s takes
  // 10. The last step is cut so that it ends at exactly 400.
  const jint step = cActor::distanceThisFrame(400 * kPx);
  ASSERT_GT(step, 0);
  p->updatePlatform();
  EXPECT_EQ((*p->m_params)[0], -200 * kPx - step);
  int updates = 1;
  while (p->m_state == 230 && updates < 100) {
    p->updatePlatform();
    ++updates;
  }
  EXPECT_EQ(updates, (200 * kPx + step - 1) / step);
  EXPECT_EQ((*p->m_params)[0], -400 * kPx);
  EXPECT_EQ(p->m_state, 231);
  p->updatePlatform();
  EXPECT_EQ(p->m_velY, -100 * kPx);
  // The test moves the platform itself, since the routine sets only its velocity. The top is the
  // home height plus the travel, 500 - 100 = 400, and there it stops.
  moveTo(p, 1000, 400);  // at the top
  p->updatePlatform();
  EXPECT_EQ(p->m_velY, 0);
  // The hero steps off: back to rest, sinking home.
  standOn(nullptr);
  p->updatePlatform();
  EXPECT_EQ(p->m_state, 229);
  p->updatePlatform();
  EXPECT_EQ(p->m_velY, 40 * kPx);
  moveTo(p, 1000, 500);
  p->updatePlatform();
  EXPECT_EQ(p->m_velY, 0);
}

TEST_F(PlatformTest, LeavingWhileStartingStopsIt) {
  cActor* p = platform(100, 1, 0);
  ASSERT_NE(p, nullptr);
  p->updatePlatform();
  standOn(p);
  p->updatePlatform();
  ASSERT_EQ(p->m_state, 230);
  // The hero's ground id still names the platform here. A held hero is treated as one that has
  // stepped off, so the start is broken off.
  hero->setFlags(cActor::kFlagHeldInactive);
  p->updatePlatform();
  EXPECT_EQ(p->m_state, 229);
}

TEST_F(PlatformTest, KindZeroFreesItsHiddenPartnerAfterASecond) {
  cActor* partner = object(29, 101, 3000, 500, {0, 0, 1, 0});
  cActor* p = platform(100, 0, 101);
  ASSERT_TRUE(partner && p);
  p->updatePlatform();
  EXPECT_TRUE(partner->hasFlag(cActor::kFlagHeldInactive));
  EXPECT_TRUE(partner->hasFlag(cActor::kFlagHidden));
  standOn(p);
  for (int i = 0; i < 100 && p->m_state != 232; ++i) p->updatePlatform();
  ASSERT_EQ(p->m_state, 232);
  // 1000 ms at 50 ms an update, counted by the state clock.
  int updates = 0;
  while (p->m_state == 232 && updates < 100) {
    // The state clock is advanced by hand because the platform's routine is called directly,
    // without the actor update that keeps the clock. At 50 ms a pass, the 20th reaches 1000 ms.
    p->m_stateTime += cGame::s_frameMs;
    p->updatePlatform();
    ++updates;
  }
  EXPECT_EQ(updates, 20);
  EXPECT_EQ(p->m_state, 229);
  EXPECT_FALSE(partner->hasFlag(cActor::kFlagHeldInactive));
  EXPECT_EQ((*partner->m_params)[0], 1);
}

TEST_F(PlatformTest, KindTwoLiftsWithItsPartner) {
  cActor* partner = platform(101, 2, 100);
  cActor* p = platform(100, 2, 101);
  ASSERT_TRUE(partner && p);
  p->updatePlatform();
  partner->updatePlatform();
  ASSERT_EQ(p->m_state, 233);
  ASSERT_EQ(partner->m_state, 233);
  standOn(p);
  // The rider on one platform starts both: this single update moves the pair to state 234, though
  // the partner's own routine has not run again. The lift then rises at 120 px/s to y 400, comes
  // down at 200 px/s and rests at 500.
  p->updatePlatform();
  EXPECT_EQ(p->m_state, 234);
  EXPECT_EQ(partner->m_state, 234);
  p->updatePlatform();
  EXPECT_EQ(p->m_velY, -120 * kPx);
  moveTo(p, 1000, 400);
  p->updatePlatform();
  EXPECT_EQ(p->m_state, 235);
  p->updatePlatform();
  EXPECT_EQ(p->m_velY, 200 * kPx);
  moveTo(p, 1000, 500);
  p->updatePlatform();
  EXPECT_EQ(p->m_state, 233);
}

// ---------------------------------------------------------------- gates

TEST_F(TriggersTest, LeverFindsItsGateAndTheGateMovesByTheLever) {
  installSpriteForType(30);
  cActor* gate = object(30, 100, 1000, 500, {0, 0, 101});
  cActor* lever = object(30, 101, 800, 500, {0, 1, 100});
  ASSERT_TRUE(gate && lever);
  gate->m_state = 0;
  lever->m_state = 0;
  // Gate and lever name each other by id in value 8, and value 7 is 0 for the gate and 1 for the
  // lever. Each looks up its partner in its own update and keeps it in m_link, so both have to run
  // once before the gate can follow the lever.
  lever->updateGate();
  EXPECT_EQ(lever->m_link, gate);
  EXPECT_EQ(lever->m_state, 238);
  ASSERT_FALSE(isNullRef(lever->m_anim));
  EXPECT_EQ((*lever->m_params)[1], lever->m_anim->m_sprite->getAnimFrameCount(1));
  gate->updateGate();
  EXPECT_EQ(gate->m_link, lever);
  EXPECT_EQ(gate->m_state, 240);

  (*lever->m_params)[1] = 4;
  struct Case {
    // The lever's frame count is set to 4, so frame 3 is its last. In state 241 the gate rises at
    // 100 px/s while the lever is still moving, at 40 once it shows its last frame, and stops 160
    // px above home, at y 340. In state 242 it drops at 600 px/s until it is back at 500.
    jint state, y, leverFrame, velY;
  } cases[] = {
      {241, 500, 2, -100}, {241, 400, 3, -40}, {241, 340, 3, 0},  // 160 px up: stopped
      {242, 400, 0, 600},  {242, 500, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.state << " y " << c.y);
    gate->m_state = c.state;
    moveTo(gate, 1000, c.y);
    // An odd starting velocity shows that the gate writes a zero itself when it stops, rather than
    // leaving a zero that was there before.
    gate->m_velY = 12345;
    lever->m_anim->m_frame = c.leverFrame;
    gate->updateGate();
    EXPECT_EQ(gate->m_velY, c.velY * kPx);
  }
}

// ------------------------------------------------------ the type switch

// The actor update runs the routine of the actor's type after the clock.
TEST_F(TriggersTest, UpdateRunsTheRoutineOfTheType) {
  installSpriteForType(12);
  cActor* boss = object(12, 90, 0, 0);
  ASSERT_NE(boss, nullptr);
  // The orbiter reads the parameters of the actor it is linked to, so the boss needs its array
  // before the loop. The other types are given the same link, which their first step does not
  // depend on.
  boss->m_params = IntArray::create(8);
  ASSERT_NE(boss->m_params, nullptr);
  struct Case {
    jint type;
    std::initializer_list<jint> from6;
    jint state, after;
  } cases[] = {
      {29, {0, 0, 1, 0}, 0, 229},   // platform at rest
      {29, {0, 0, 2, 0}, 0, 233},   // lift at rest
      {30, {0, 0, 0}, 0, 240},      // gate
      {30, {0, 1, 0}, 0, 238},      // lever
      {53, {0, 0, 0, 0}, 284, 285}, // orbiter in place
      {35, {0, 0, 0, 10, 10}, 0, 245},  // wave trigger (level objects)
  };
  jint id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    cActor* a = object(c.type, id++, 5000, 5000, c.from6);
    ASSERT_NE(a, nullptr);
    a->m_state = c.state;
    a->m_link = boss;
    // The orbiter counts as in place when its own angle equals the boss's parameter 2, so the two
    // are made equal for it to go from 284 to 285.
    if (c.type == 53) (*a->m_params)[0] = (*boss->m_params)[2];
    a->update();
    EXPECT_EQ(a->m_state, c.after);
  }
}

// ------------------------------------------------------------- orbiter

TEST_F(TriggersTest, OrbiterInPlaceStartsTheBossAttack) {
  // A stand-in for the boss with a player and the boss's eight parameters.
  installSpriteForType(12);
  cActor* boss = object(12, 100, 1000, 500);
  cActor* orb = object(53, 101, 1000, 500, {0, 0, 0, 30});
  ASSERT_TRUE(boss && orb);
  ASSERT_FALSE(isNullRef(boss->m_anim));
  boss->m_params = IntArray::create(8);
  ASSERT_NE(boss->m_params, nullptr);
  orb->m_link = boss;
  orb->m_state = 284;
  (*boss->m_params)[2] = 40;
  (*orb->m_params)[0] = 30;
  // With its angle at 30 and the boss's parameter at 40 the orbiter is not in place and keeps
  // waiting. When the two are equal it moves on to state 285.
  orb->updateOrbiter();
  EXPECT_EQ(orb->m_state, 284);
  (*orb->m_params)[0] = 40;
  orb->updateOrbiter();
  EXPECT_EQ(orb->m_state, 285);

  (*boss->m_params)[7] = 1;  // busy
  orb->updateOrbiter();
  EXPECT_NE(boss->m_state, 166);
  (*boss->m_params)[7] = 0;
  (*boss->m_params)[2] = cEnemy::s_angle20;
  // The boss faces the other way first, so that the turn made by the attack can be seen. The
  // attack starts once parameter 7 no longer says busy and parameter 2 holds the angle set above.
  boss->setFlipX(false);
  orb->updateOrbiter();
  EXPECT_EQ(boss->m_state, 166);
  EXPECT_TRUE(boss->isMirrored());
}

}  // namespace
