// The actor model: creation from records, the per-type set-up, the
// class statics after the real set-up, the five lists, the actor table,
// the record accessor, flags, boxes, frame rectangles and queries.
#include <memory>
#include <string>
#include <vector>

#include "stack_scrub.h"
#include "world/actor_fixture.h"

namespace {

using stack_scrub::deep;
using stack_scrub::scrubStack;

// Copies an array into a vector so that a whole array compares in one expectation. A null array,
// or one without data, gives an empty vector, so a later size or content check fails cleanly
// instead of reading through null.
std::vector<jint> ints(IntArray* a) {
  std::vector<jint> v;
  for (jint i = 0; a && a->m_data && i < a->m_length; ++i) v.push_back((*a)[i]);
  return v;
}

// A seed with which the next getRandom(0, 256) gives r.
jlong seedGiving(jint r) {
  // The search tries seeds upwards from 1 and draws once from each. That draw uses up the value
  // looked for, so the caller must set the returned seed again right before the draw it wants to
  // steer.
  for (jlong seed = 1; seed < 200000; ++seed) {
    cGame::setRandomSeed(seed);
    if (cGame::getRandom(0, 256) == r) return seed;
  }
  ADD_FAILURE() << "no seed gives " << r;
  return 0;
}

class ActorModelTest : public ActorTest {};

// ------------------------------------------------------------ creation

TEST_F(ActorModelTest, RecordValuesBecomeFieldsWithSignAndWidthAsRecorded) {
  // The same bits 0xFFFF are given for x and for the flags on purpose: the position is widened
  // without sign, the flags with sign. The extra flags 0x8002 have bit 15 set and so widen to
  // 0xFFFF8002.
  cActor* a = create(record(3, 7, 0xFFFF, 100, 0xFFFF, 0x8002, 0));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->classId(), kClass_cActor);
  EXPECT_EQ(a->m_type, 3);
  EXPECT_EQ(a->m_id, 7);
  EXPECT_EQ(a->m_x, 65535 << 8) << "x 0xFFFF is 65535 pixels, not -1";
  EXPECT_EQ(a->m_y, 100 << 8);
  EXPECT_EQ(uint32_t(a->m_flags), 0xFFFFFFFFu) << "flags 0xFFFF are sign-extended";
  EXPECT_EQ(uint32_t(a->m_extraFlags), 0xFFFF8002u);
  EXPECT_TRUE(a->hasFlag(cActor::kFlagSpawned));
  EXPECT_TRUE(a->isInList(cActor::kListAll));
  // Creation itself joins list 1, which is kListAll. The other four lists are joined by an
  // explicit insertion.
  for (jint l : {0, 2, 3, 4}) EXPECT_FALSE(a->isInList(l)) << l;
  // The first values of the fields the record does not give.
  EXPECT_EQ(a->m_state, 0);
  EXPECT_EQ(a->m_nextState, -1);
  EXPECT_EQ(a->m_prevState, -1);
  EXPECT_EQ(a->m_angle, -1);
  EXPECT_EQ(a->m_behaviourTable, -1);
  EXPECT_EQ(a->m_behaviourRow, -1);
  EXPECT_EQ(a->m_contactId, -1);
  EXPECT_EQ(a->m_groundId, -1);
  EXPECT_EQ(a->m_prevGroundId, -1);
  EXPECT_EQ(a->m_prevContactId, -1);
  // Four zeros also prove that the box was allocated, because a null array would come back from
  // ints as an empty vector.
  EXPECT_EQ(ints(a->m_collisionBox), std::vector<jint>(4, 0));
  EXPECT_EQ(ints(a->m_worldCollisionBox), std::vector<jint>(4, 0));
  // The two boxes must be separate arrays, or writing the world box would overwrite the relative
  // one.
  EXPECT_NE(a->m_collisionBox, a->m_worldCollisionBox);
  EXPECT_EQ(a->m_params, nullptr);
}

TEST_F(ActorModelTest, CreatorsMakeTheirClassesWithTheirFirstValues) {
  // The casts are unchecked. The class ids compared below are what confirms that types 1, 4 and 36
  // were routed to these three classes, while type 3 above gives a plain cActor.
  auto* hero = static_cast<cHero*>(create(record(1, 1, 10, 10)));
  auto* enemy = static_cast<cEnemy*>(create(record(4, 2, 10, 10)));
  auto* sub = static_cast<cSubmarine*>(create(record(36, 3, 10, 10)));
  ASSERT_TRUE(hero && enemy && sub);
  EXPECT_EQ(hero->classId(), kClass_cHero);
  EXPECT_EQ(enemy->classId(), kClass_cEnemy);
  EXPECT_EQ(sub->classId(), kClass_cSubmarine);
  EXPECT_EQ(hero->m_invulnerableTime, -1);
  EXPECT_EQ(hero->m_energy, 0);
  EXPECT_EQ(enemy->m_hitTimer, -1);
  EXPECT_EQ(enemy->m_energy, 0);
  EXPECT_EQ(sub->m_hull, 0);
  EXPECT_EQ(hero->m_nextState, -1) << "the subclasses run cActor::init";
  EXPECT_EQ(listIds(cActor::kListAll), (std::vector<jint>{1, 2, 3}));
  // Types 1 and 14 become the camera's actor and ask for a snap.
  EXPECT_EQ(cGame::s_cameraActor, hero);
  EXPECT_TRUE(cGame::s_cameraSnap);
  // Cleared by hand so that the next check can only pass if creating the type 14 actor asks for
  // the snap anew.
  cGame::s_cameraSnap = 0;
  cActor* craft = create(record(14, 4, 0, 0));
  EXPECT_EQ(cGame::s_cameraActor, craft);
  EXPECT_TRUE(cGame::s_cameraSnap);
  cGame::s_cameraSnap = 0;
  // Reading the same record again finds this actor already stored as the camera's, so no second
  // snap is requested.
  craft->initFromRecord(14, craft->m_record);
  EXPECT_FALSE(cGame::s_cameraSnap) << "already the camera's actor";
}

TEST_F(ActorModelTest, InterfaceLookupAnswersTheThreeInterfacesOnly) {
  cActor* a = create(3, 1);
  cActor* h = create(1, 2);
  ASSERT_TRUE(a && h);
  // The hero is tried beside the plain actor to show that a subclass answers through the same
  // lookup.
  for (cActor* x : {a, h}) {
    for (jint id : {kClass_IActorType, kClass_IConst, kClass_IDef}) {
      void* part = x->getInterface(id);
      ASSERT_NE(part, nullptr) << id;
      // An interface is answered with the address of a part inside the object, so it may lie at or
      // after the object's start but not before it.
      EXPECT_GE(static_cast<char*>(part), reinterpret_cast<char*>(x));
    }
    // IConst and IDef are distinct parts with distinct addresses, so one result cannot stand in
    // for the other.
    EXPECT_NE(x->getInterface(kClass_IConst), x->getInterface(kClass_IDef));
    EXPECT_EQ(x->getInterface(kClass_java_lang_Runnable), nullptr);
    EXPECT_EQ(x->getInterface(kClass_Object), nullptr);
    EXPECT_EQ(x->getInterface(kClass_IActor), nullptr);
  }
}

TEST_F(ActorModelTest, ExhaustedHeapMakesCreatorsReturnNullLogged) {
  // A chain of large, then small, objects holds the whole object heap.
  struct Filler : public Object {
    // Each filler points to the one made before it, so a single root on the newest object keeps
    // the whole chain reachable.
    Filler* m_next;
    char m_bytes[1];
  };
  struct Big : public Filler {
    char m_more[60000];
  };
  Rooted<Object> chain;
  auto fill = [&chain](bool big) {
    for (int i = 0; i < 1000000; ++i) {
      Filler* f = big ? newObject<Big>(kClass_Object) : newObject<Filler>(kClass_Object);
      if (!f) return;
      // The link has to be registered as a reference field, or the collector would not follow it
      // and the older fillers could be freed while the heap is meant to stay full.
      registerFields(f, &f->m_next);
      // The link is written before the root moves on. In the other order the older chain would be
      // lost as soon as chain took the new object.
      f->m_next = static_cast<Filler*>(chain.get());
      chain = f;
    }
  };
  // The records live on the same heap, so they are made before it is filled, and they are rooted
  // so that no collection in between takes them.
  Rooted<ShortArray> r1 = record(3, 1, 0, 0), r2 = record(1, 2, 0, 0), r3 = record(4, 3, 0, 0),
                     r4 = record(36, 4, 0, 0);
  // Large objects use up the heap quickly but may leave gaps of almost 60000 bytes, in which an
  // actor would still fit. The small objects of the second pass close those gaps.
  fill(true);
  fill(false);
  // Drops whatever the filling logged, so the messages checked below come from the four creators.
  log.clear();
  EXPECT_EQ(cActor::createFromRecord(3, 1, r1), nullptr);
  EXPECT_EQ(cHero::createFromRecord(1, 1, r2), nullptr);
  EXPECT_EQ(cEnemy::createFromRecord(4, 1, r3), nullptr);
  EXPECT_EQ(cSubmarine::createFromRecord(36, 1, r4), nullptr);
  EXPECT_TRUE(log.contains("cActor::createFromRecord: no memory"));
  EXPECT_TRUE(log.contains("cHero::createFromRecord: no memory"));
  EXPECT_TRUE(log.contains("cEnemy::createFromRecord: no memory"));
  EXPECT_TRUE(log.contains("cSubmarine::createFromRecord: no memory"));
  EXPECT_EQ(cActor::listHead(cActor::kListAll), nullptr) << "nothing half-made was listed";
  // Without its root the whole chain is garbage. The creation after the collection shows that the
  // failed attempts left the creators usable.
  chain = nullptr;
  collect();
  EXPECT_NE(cActor::createFromRecord(3, 1, record(3, 5, 0, 0)), nullptr);
}

// ------------------------------------------------------ per-type set-up

struct TypeCase {
  // The first entry is record value 7, so {0, 0, 3} puts 3 into value 9 and the fifth entry of the
  // type 47 rows is value 11.
  std::vector<jint> params;  // values 7 and on
  jint type;
  jint paramCount;           // -1: no parameter array
  // Compared with the complete flag word, so a bit set beyond these fails the case too.
  uint32_t flagsSet;
};

TEST_F(ActorModelTest, InitByTypeGivesEachTypeItsParametersAndFlags) {
  const TypeCase cases[] = {
      {{}, 6, 7, 0x1000000},
      {{}, 8, -1, 0x1000 | 0x400},
      {{}, 9, 2, 0x1000 | 0x400},
      {{}, 13, -1, 0x1000000},
      {{}, 14, 4, 0},
      {{}, 18, 1, 0},
      {{}, 21, 1, 0x80},
      {{0, 0, 0}, 24, 1, 0},
      {{0, 0, 1}, 24, 2, 0x8},
      {{0, 0, 2}, 24, 2, 0x8},
      {{0, 0, 3}, 24, 1, 0x8 | 0x1000 | 0x400},
      {{0, 0, 4}, 24, 2, 0x8},
      {{0, 0, 5}, 24, -1, 0},
      {{}, 25, 2, 0},
      {{}, 27, -1, 0x400},
      {{}, 29, 1, 0x4000 | 0x40000},
      {{0}, 30, 2, 0x4000},
      {{1}, 30, 2, 0},
      {{}, 32, 2, 0x8 | 0x1000 | 0x400},
      {{}, 43, -1, 0x4000},
      {{0, 0, 0, 0, 1}, 47, -1, 0x8},
      {{0, 0, 0, 0, 2}, 47, -1, 0},
      {{}, 51, 8, 0},
      {{}, 58, -1, 0x1000 | 0x400},
      {{}, 64, -1, 0x1000 | 0x400},
      {{}, 65, 1, 0x400},
      {{}, 66, -1, 0},
  };
  jint id = 1;
  for (const TypeCase& c : cases) {
    // The seven leading values are type, id, x = 10, y = 20 and three zeros. With the recorded
    // flags at 0, the flags found after set-up come from the set-up alone.
    std::vector<jint> v = {c.type, id++, 10, 20, 0, 0, 0};
    v.insert(v.end(), c.params.begin(), c.params.end());
    ShortArray* rec = ShortArray::create(jint(v.size()));
    for (size_t i = 0; i < v.size(); ++i) (*rec)[jint(i)] = jshort(v[i]);
    cActor* a = create(rec);
    ASSERT_NE(a, nullptr);
    a->initByType();
    SCOPED_TRACE("type " + std::to_string(c.type) + " value 9 " + std::to_string(cActor::recordValueOf(rec, 9)));
    if (c.paramCount < 0)
      EXPECT_EQ(a->m_params, nullptr);
    else
      EXPECT_EQ(ints(a->m_params).size(), size_t(c.paramCount));
    EXPECT_EQ(uint32_t(a->m_flags), c.flagsSet);
  }
}

TEST_F(ActorModelTest, TypeSixSevenAndFiftyThreeComputeTheirParameters) {
  // Type 6: seven parameters from the position and values 7 to 13; draw
  // key 0.
  cActor* six = create(record(6, 1, 100, 200, 0, 0, 0, {1, 2, 3, 4, 5, 6, 7}));
  ASSERT_NE(six, nullptr);
  six->initByType();
  // The sums show where each value goes: values 8 and 12 are added to y, values 7, 9, 11 and 13 to
  // x, and value 10 = 4 appears nowhere. For instance 200 + 2 = 202 pixels is stored as 202 << 8 =
  // 51712.
  EXPECT_EQ(ints(six->m_params), (std::vector<jint>{0, (200 + 2) << 8, (200 + 6) << 8, (100 + 1) << 8,
                                                   (100 + 3) << 8, (100 + 5) << 8, (100 + 7) << 8}));
  EXPECT_EQ(six->getDrawKey(), 0);

  // A short record: the values it lacks read as 0.
  cActor* shortSix = create(record(6, 2, 100, 200, 0, 0, 0, {1, 2}));
  ASSERT_NE(shortSix, nullptr);
  shortSix->initByType();
  // Values 7 and 8 are the only ones recorded, so the remaining sums fall back to the bare
  // position, such as 200 + 0 for value 12.
  EXPECT_EQ(ints(shortSix->m_params),
            (std::vector<jint>{0, (200 + 2) << 8, 200 << 8, (100 + 1) << 8, 100 << 8, 100 << 8, 100 << 8}));

  // Type 7: the two end points, whether it moves vertically, its angle.
  installCosTable();
  // Values 9 and 10 are offsets from the position to the second end point: 50 + 100 = 150 and 60 +
  // 0 = 60 pixels. The angle calculation needs the cosine table, which is why it is installed
  // first.
  cActor* seven = create(record(7, 3, 50, 60, 0, 0, 0, {0, 0, 100, 0}));
  ASSERT_NE(seven, nullptr);
  seven->initByType();
  EXPECT_EQ(ints(seven->m_params), (std::vector<jint>{50 << 8, 60 << 8, 150 << 8, 60 << 8, 0}));
  EXPECT_EQ(seven->m_angle, 0) << "along +x";
  cActor* down = create(record(7, 4, 0, 0, 0, 0, 0, {0, 0, 0, 40}));
  down->initByType();
  // The guard turns a missing parameter array into -1, an ordinary failure instead of a null
  // access.
  EXPECT_EQ(down->m_params ? (*down->m_params)[4] : -1, 1);
  // A full turn is 256 units, so a quarter turn from +x towards +y, which points down the screen,
  // is 64.
  EXPECT_EQ(down->m_angle, 64) << "along +y";

  // Type 53: value 9, the position before the lift by value 7.
  cActor* orbit = create(record(53, 5, 30, 40, 0, 0, 0, {-10, 0, 77}));
  ASSERT_NE(orbit, nullptr);
  orbit->initByType();
  // The parameters keep the recorded y of 40 pixels, while the actor itself is moved by value 7 to
  // 40 - 10 = 30. The copy must therefore be taken before the lift.
  EXPECT_EQ(ints(orbit->m_params), (std::vector<jint>{77, 30 << 8, 40 << 8}));
  EXPECT_EQ(orbit->m_y, 30 << 8);
  EXPECT_EQ(uint32_t(orbit->m_flags), 0x4000u | 0x80u | 0x40000u);
  EXPECT_EQ(orbit->getDrawKey(), 48);
}

TEST_F(ActorModelTest, TypeWithoutRecordIsSkippedWhereTheRecordIsNeeded) {
  // The type comes from the first argument, so a null record still gives an actor of type 24. Its
  // id is a record value and reads as 0.
  cActor* a = cActor::createFromRecord(24, 1, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->hasRecord());
  EXPECT_EQ(a->recordValue(9), 0);
  EXPECT_EQ(a->recordLength(), 0);
  EXPECT_EQ(a->m_id, 0);
  a->initByType();
  // This differs from a record whose value 9 is 0, which gives type 24 one parameter. The set-up
  // has to ask for the record itself, since recordValue returns 0 in both situations.
  EXPECT_EQ(a->m_params, nullptr) << "type 24 without a record gets nothing";
  EXPECT_EQ(a->m_flags, 0);
  // Index 2 is one past the end of a two-value record and -1 lies before its start. Both read as
  // 0, while a stored negative value keeps its sign.
  EXPECT_EQ(cActor::recordValueOf(record({5, 6}), 2), 0);
  EXPECT_EQ(cActor::recordValueOf(record({5, 6}), -1), 0);
  EXPECT_EQ(cActor::recordValueOf(record({5, -6}), 1), -6);
}

TEST_F(ActorModelTest, TypeThirtySevenFoldsARandomAngle) {
  // The four results fit 32 + r / 2 for r below 128 and 160 + (r - 128) / 2 from there: 10 gives
  // 32 + 5 = 37 and 200 gives 160 + 36 = 196. Random angles so fall into 32 to 95 or 160 to 223.
  EXPECT_EQ(cActor::foldRandomAngle(10), 37);
  EXPECT_EQ(cActor::foldRandomAngle(200), 196);
  EXPECT_EQ(cActor::foldRandomAngle(127), 95);
  EXPECT_EQ(cActor::foldRandomAngle(128), 160);
  for (jint r : {10, 200}) {
    // One value from each half is used, and r also serves as the actor's id.
    const jlong seed = seedGiving(r);
    cActor* a = create(record(37, r, 0, 0));
    ASSERT_NE(a, nullptr);
    // Set after the creation and directly before the set-up, so that the first draw inside
    // initByType is the one that gives r.
    cGame::setRandomSeed(seed);
    a->initByType();
    EXPECT_EQ(a->m_angle, r == 10 ? 37 : 196) << "r = " << r;
  }
}

TEST_F(ActorModelTest, PrioritiesComeFromTheTypePairs) {
  // List 3 ascends by priority, so types 2 and 10 land behind the ordinary 50 of type 3, and type
  // 29 with 49 lands just ahead of it.
  const std::pair<jint, jint> cases[] = {{3, 50}, {2, 10001}, {10, 10000}, {29, 49}};
  jint id = 1;
  for (auto [type, priority] : cases) {
    cActor* a = create(record(type, id++, 0, 0, 0x800, 2, 0, {0, 0, 0, 0, 0}));
    ASSERT_NE(a, nullptr);
    a->initByType();
    EXPECT_EQ(a->m_priority, priority) << "type " << type;
  }
}

TEST_F(ActorModelTest, OnlyAnActorWithAPlayerChoosesABehaviourTable) {
  installCosTable();
  // This actor is created before the sprite is installed, because the player is attached at
  // creation. Installing first would give it one as well.
  cActor* bare = create(record(29, 1, 0, 0));
  ASSERT_NE(bare, nullptr);
  ASSERT_EQ(bare->m_anim, nullptr) << "no sprite in the type's slot";
  bare->initByType();
  EXPECT_EQ(bare->m_behaviourTable, -1);

  installSpriteForType(29);
  cActor* played = create(record(29, 2, 0, 0));
  ASSERT_NE(played, nullptr);
  ASSERT_NE(played->m_anim, nullptr);
  // Frame and time start away from 0 so that the reset done by the set-up can be seen.
  played->m_anim->m_frame = 1;
  played->m_anim->m_time = 30;
  played->initByType();
  EXPECT_NE(played->m_behaviourTable, -1) << "state event 3 was sent";
  EXPECT_EQ(played->m_anim->m_frame, 0);
  EXPECT_EQ(played->m_anim->m_time, 0);
}

struct HeroStartCase {
  // The state the game came from decides how many hero statics survive the set-up: 15 keeps the
  // lives, 19 keeps all four, and 0 resets them.
  jint previousState;
  jint difficulty;
  jint lives, gunEnergy, specialShots, energy;  // after type 1's set-up
};

TEST_F(ActorModelTest, HeroSetUpKeepsLivesAfterALostLifeAndEverythingAfterALevel) {
  const HeroStartCase cases[] = {
      {0, 1, 4, 1500, 0, 100},
      {0, 2, 3, 1000, 0, 100},
      {15, 1, 2, 1500, 0, 100},  // a lost life: the lives stay
      {19, 1, 2, 7, 3, 9},       // a completed level: every hero static stays
  };
  for (const HeroStartCase& c : cases) {
    SCOPED_TRACE("previous state " + std::to_string(c.previousState) + " difficulty " +
                 std::to_string(c.difficulty));
    // Every case makes a new hero with id 1, so the previous one must leave the table, the lists
    // and s_hero first.
    cGame::clearActorTable();
    cActor::clearList(cActor::kListAll);
    cGame::s_previousState = c.previousState;
    cGame::s_difficulty = c.difficulty;
    // These four differ from every starting value in the cases, so a kept static cannot be
    // mistaken for a reset one. After state 15 the lives stay 2 while 7, 3 and 9 become 1500, 0
    // and 100.
    cHero::s_lives = 2;
    cHero::s_gunEnergy = 7;
    cHero::s_specialShots = 3;
    cHero::s_energy = 9;
    auto* hero = static_cast<cHero*>(add(1, 1));
    ASSERT_NE(hero, nullptr);
    hero->initByType();
    EXPECT_EQ(cHero::s_lives, c.lives);
    EXPECT_EQ(cHero::s_gunEnergy, c.gunEnergy);
    EXPECT_EQ(cHero::s_specialShots, c.specialShots);
    EXPECT_EQ(cHero::s_energy, c.energy);
    EXPECT_EQ(hero->m_maxEnergy, 100);
    // The static s_energy and the object's m_energy are separate: the static may already be 100
    // while the object still holds 0.
    EXPECT_EQ(hero->m_energy, 0) << "only level 8 fills the energy";
    EXPECT_TRUE(hero->hasFlag(cActor::kFlagHero));
    EXPECT_EQ(hero->getDrawKey(), 100);
  }
  // Type 14 leaves the special shots alone.
  cGame::s_previousState = 0;
  cGame::s_difficulty = 1;
  cHero::s_specialShots = 3;
  cActor* craft = add(14, 2);
  craft->initByType();
  EXPECT_EQ(cHero::s_specialShots, 3);
  // The last case above kept 2 lives and a gun energy of 7, so 4 and 1500 show that type 14 resets
  // these two as type 1 does.
  EXPECT_EQ(cHero::s_lives, 4);
  EXPECT_EQ(cHero::s_gunEnergy, 1500);
  // Level 8 fills the hero's energy to its maximum, even after state 19.
  cGame::s_previousState = 19;
  cGame::s_level = 8;
  cHero::s_energy = 5;
  // The hero from the loop's last case is still s_hero, because the table has not been cleared
  // since. State 19 alone would keep the energy of 5; level 8 overrides that.
  cGame::s_hero->initByType();
  EXPECT_EQ(cGame::s_hero->m_energy, 100);
  EXPECT_EQ(cHero::s_energy, 100);
}

TEST_F(ActorModelTest, StaticsSetUpGivesTheActorHeroAndEnemyStaticsTheirFirstValues) {
  // Nothing is set up in this body, so the values checked here are those the fixture leaves
  // behind.
  EXPECT_EQ(cHero::s_gunEnergy, 1500);
  EXPECT_EQ(cHero::s_lives, 4);
  EXPECT_TRUE(cHero::s_fireArmed);
  EXPECT_FALSE(cHero::s_diveHeld || cHero::s_stopInAir || cHero::s_fullAirSpeed || cHero::s_freeMove ||
               cHero::s_invulnerable);
  EXPECT_EQ(cEnemy::s_finishTimer, 3000);
  // Angles count 256 to the turn and are cut to whole units: 20 degrees is 20 * 256 / 360 = 14.2,
  // stored as 14, and 160 degrees is 113.8, stored as 113.
  EXPECT_EQ(cEnemy::s_angle20, 14);
  EXPECT_EQ(cEnemy::s_angle160, 113);
  EXPECT_FALSE(cEnemy::s_bossRetreating);
  ASSERT_NE(cActor::s_lists, nullptr);
  EXPECT_EQ(cActor::s_lists->m_length, 5);
  // The two arrays are read in pairs by index: (128, -128), (-128, -128), (128, 128) and (-128,
  // 128), the four diagonals.
  EXPECT_EQ(ints(cActor::s_dirX), (std::vector<jint>{128, -128, 128, -128}));
  EXPECT_EQ(ints(cActor::s_dirY), (std::vector<jint>{-128, -128, 128, 128}));
  ASSERT_NE(cActor::s_dirSign, nullptr);
  EXPECT_EQ(cActor::s_dirSign->m_length, 4);
  EXPECT_EQ((*cActor::s_dirSign)[2], -1);
  std::vector<jint> flags60(60, 0);
  for (jint i : {38, 43, 46, 51, 54, 58, 59}) flags60[size_t(i)] = 1;
  // All 60 entries are compared, so a flag set at an index outside the seven above fails as well.
  EXPECT_EQ(ints(cActor::s_typeFlags60), flags60);
  ASSERT_NE(cActor::s_images, nullptr);
  EXPECT_EQ(cActor::s_images->m_length, 5);
  auto* row = static_cast<ObjectArray*>(cActor::s_images->get(4));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->m_length, 10);
  // As ints gives an empty vector for null, these size checks also prove that the shared work
  // arrays exist.
  EXPECT_EQ(ints(cActor::s_touched).size(), 20u);
  EXPECT_EQ(ints(cActor::s_pair).size(), 2u);
  for (IntArray* box : {cActor::s_scratchRect, cActor::s_scratchBoxA, cActor::s_scratchBoxB})
    EXPECT_EQ(ints(box).size(), 4u);
  // The statics are roots: a collection keeps what they hold.
  IntArray* dirX = cActor::s_dirX;
  // The addresses are taken before the collection, so the checks after it ask about the same
  // objects and not about replacements.
  ObjectArray* images = cActor::s_images;
  collect();
  EXPECT_TRUE(app->m_objectManager->isRegistered(dirX));
  EXPECT_TRUE(app->m_objectManager->isRegistered(images));
  EXPECT_EQ(ints(cActor::s_dirX), (std::vector<jint>{128, -128, 128, -128}));
}

// --------------------------------------------------------------- lists

TEST_F(ActorModelTest, ListThreeAscendsByPriorityLaterFirstAmongEquals) {
  cActor* a = create(3, 1);
  cActor* b = create(3, 2);
  cActor* c = create(3, 3);
  cActor* d = create(3, 4);
  ASSERT_TRUE(a && b && c && d);
  a->m_priority = 50;
  b->m_priority = 10;
  c->m_priority = 50;
  d->m_priority = 60;
  // The place in the list is chosen at insertion, so the priorities must be assigned before this
  // loop.
  for (cActor* x : {a, b, c, d}) x->insertIntoList(cActor::kListActive);
  // Actor 1 (50) goes in first, 2 (10) goes before it, 3 (50) goes before its equal 1, and 4 (60)
  // goes to the end, which gives 2, 3, 1, 4.
  EXPECT_EQ(listIds(cActor::kListActive), (std::vector<jint>{2, 3, 1, 4}));
  // The backward helper reports its ids in forward order, so equal results mean that the previous
  // links agree with the next links.
  EXPECT_EQ(listIdsBackwards(cActor::kListActive), (std::vector<jint>{2, 3, 1, 4}));
  // Lists without an order append.
  EXPECT_EQ(listIds(cActor::kListAll), (std::vector<jint>{1, 2, 3, 4}));
  EXPECT_EQ(cActor::findInList(3, cActor::kListActive), c);
  EXPECT_EQ(cActor::findInList(9, cActor::kListActive), nullptr);
}

TEST_F(ActorModelTest, PaintListAscendsByDrawKeyLaterFirstAmongEquals) {
  cActor* plain = create(3, 1);
  cActor* hero = create(3, 2, 0, 0, 0x80);
  cActor* first = create(13, 3);
  cActor* plain2 = create(3, 4);
  cActor* low = create(29, 5);
  ASSERT_TRUE(plain && hero && first && plain2 && low);
  // The flags decide the draw key, so they must be in place before the actor enters the paint
  // list.
  hero->m_flags = cActor::kFlagHero;
  first->initByType();
  for (cActor* x : {plain, hero, first, plain2, low}) x->insertIntoList(cActor::kListPaint);
  // The keys are 0 for actor 3, 48 for type 29, 50 for the two plain actors and 100 for the hero.
  // Between the equal 50s, actor 4 was inserted later and comes first.
  EXPECT_EQ(listIds(cActor::kListPaint), (std::vector<jint>{3, 5, 4, 1, 2}));
}

TEST_F(ActorModelTest, RemovingHeadOnlyMemberAndMiddleKeepsTheLinksWhole) {
  cActor* a = create(3, 1);
  cActor* b = create(3, 2);
  cActor* c = create(3, 3);
  ASSERT_TRUE(a && b && c);
  a->removeFromList(cActor::kListAll);
  EXPECT_EQ(cActor::listHead(cActor::kListAll), b) << "the successor is the new head";
  EXPECT_EQ(b->prevInList(cActor::kListAll), nullptr);
  EXPECT_FALSE(a->isInList(cActor::kListAll));
  EXPECT_EQ(a->nextInList(cActor::kListAll), nullptr);
  c->removeFromList(cActor::kListAll);
  EXPECT_EQ(listIds(cActor::kListAll), (std::vector<jint>{2}));
  EXPECT_EQ(b->nextInList(cActor::kListAll), nullptr);
  b->removeFromList(cActor::kListAll);
  EXPECT_EQ(cActor::listHead(cActor::kListAll), nullptr) << "removing the only member empties the list";

  for (cActor* x : {a, b, c}) x->insertIntoList(2);
  // Removing the middle member has to join its neighbours in both directions, so the list is read
  // forwards and backwards below.
  b->removeFromList(2);
  EXPECT_EQ(listIds(2), (std::vector<jint>{1, 3}));
  EXPECT_EQ(listIdsBackwards(2), (std::vector<jint>{1, 3}));
  cActor::clearList(2);
  EXPECT_EQ(cActor::listHead(2), nullptr);
  // Clearing resets the membership of every member and not just the head. Otherwise these actors
  // would count as members and could not be inserted again.
  EXPECT_FALSE(a->isInList(2) || c->isInList(2));
}

TEST_F(ActorModelTest, DoubleInsertionAndNonMemberRemovalLeaveListsWhole) {
  cActor* a = create(3, 1);
  cActor* b = create(3, 2);
  cActor* c = create(3, 3);
  ASSERT_TRUE(a && b && c);
  // A second insertion would relink an actor that its neighbours already point to and break the
  // chain, so it must change nothing.
  b->insertIntoList(cActor::kListAll);  // already a member
  EXPECT_EQ(listIds(cActor::kListAll), (std::vector<jint>{1, 2, 3}));
  EXPECT_EQ(listIdsBackwards(cActor::kListAll), (std::vector<jint>{1, 2, 3}));
  a->insertIntoList(cActor::kListActive);
  // The unused links of b are null, just like those of a sole member. Removal has to check
  // membership, or it would empty the list that holds a.
  b->removeFromList(cActor::kListActive);  // not a member: the head stays
  EXPECT_EQ(listIds(cActor::kListActive), (std::vector<jint>{1}));
  // Lists outside 0..4 are refused.
  c->insertIntoList(5);
  c->insertIntoList(-1);
  c->removeFromList(7);
  EXPECT_EQ(listIds(cActor::kListAll), (std::vector<jint>{1, 2, 3}));
}

TEST_F(ActorModelTest, ActiveFlagFromARecordDoesNotLetDeactivationEmptyListThree) {
  cActor* active = create(3, 1);
  // The recorded 0xFFFF widens to all 32 bits, so the active flag is set although the actor was
  // never inserted into list 3.
  cActor* negative = create(record(3, 2, 0, 0, 0xFFFF));
  ASSERT_TRUE(active && negative);
  active->insertIntoList(cActor::kListActive);
  ASSERT_TRUE(negative->hasFlag(cActor::kFlagActive));
  ASSERT_FALSE(negative->isInList(cActor::kListActive));
  negative->removeFromList(cActor::kListActive);
  EXPECT_EQ(listIds(cActor::kListActive), (std::vector<jint>{1}));
  // Deactivation also runs on this flagged non-member, and it must leave the list's real member in
  // place.
  negative->deactivate(false);
  EXPECT_EQ(listIds(cActor::kListActive), (std::vector<jint>{1}));
  EXPECT_TRUE(active->isInList(cActor::kListActive));
}

// ---------------------------------------------------------------- table

TEST_F(ActorModelTest, TableSortsByIdAndFindsOnlyStoredIds) {
  for (jint id : {40, 10, 30, 20}) addToTable(create(3, id));
  EXPECT_EQ(tableIds(), (std::vector<jint>{10, 20, 30, 40}));
  // The base is the last id minus the count plus 1, here 37. With gaps it lies above three of the
  // stored ids, so the lookup cannot rely on id minus base alone and must still find 10, 20 and
  // 30.
  EXPECT_EQ(cGame::s_actorIdBase, 40 - 4 + 1);
  for (jint id : {10, 20, 30, 40}) {
    cActor* a = cGame::getActorById(id);
    ASSERT_NE(a, nullptr) << id;
    EXPECT_EQ(a->m_id, id);
  }
  // These ids lie below the table, in its gaps and above it. A neighbour's actor must not be
  // returned for any of them.
  for (jint id : {0, -5, 15, 25, 35, 41, 5, 1000}) EXPECT_EQ(cGame::getActorById(id), nullptr) << id;

  // Consecutive ids: the base is the first id.
  cGame::clearActorTable();
  for (jint id : {3, 1, 2, 4, 5}) addToTable(create(3, id));
  EXPECT_EQ(cGame::s_actorIdBase, 1);
  for (jint id = 1; id <= 5; ++id) EXPECT_EQ(cGame::getActorById(id)->m_id, id);
  EXPECT_EQ(cGame::getActorById(6), nullptr);

  // An empty table: sorting keeps the base, the lookup finds nothing.
  cGame::clearActorTable();
  // An arbitrary base that sorting an empty table must leave alone. Asking for 77 then aims
  // exactly at entry 0, which holds no actor.
  cGame::s_actorIdBase = 77;
  cGame::sortActorsById(0);
  EXPECT_EQ(cGame::s_actorIdBase, 77);
  EXPECT_EQ(cGame::getActorById(77), nullptr);
}

TEST_F(ActorModelTest, RemoveActorKeepsOrderNeverSearchesEntryZeroAndAlwaysUnlinks) {
  for (jint id = 1; id <= 5; ++id) addToTable(create(3, id));
  cActor* second = cGame::getActorById(2);
  second->insertIntoList(cActor::kListActive);
  cGame::removeActor(second);
  // Entry 1 is filled from the end, so 1, 2, 3, 4, 5 becomes 1, 5, 3, 4, and sorting restores 1,
  // 3, 4, 5. The lookup by id depends on that order.
  EXPECT_EQ(tableIds(), (std::vector<jint>{1, 3, 4, 5})) << "the last entry moved in, then the order came back";
  EXPECT_EQ(cGame::s_actorCount, 4);
  // The vacated entry is set to null, so no pointer to a moved actor stays behind the count.
  EXPECT_EQ(cGame::s_actors->get(4), nullptr);
  EXPECT_FALSE(second->isInList(cActor::kListAll) || second->isInList(cActor::kListActive));
  EXPECT_EQ(cGame::getActorById(2), nullptr);
  EXPECT_EQ(cGame::getActorById(5)->m_id, 5);

  // Entry 0 is not searched: the actor stays in the table but leaves the
  // lists.
  cActor* first = cGame::getActorById(1);
  cGame::removeActor(first);
  EXPECT_EQ(tableIds(), (std::vector<jint>{1, 3, 4, 5}));
  EXPECT_FALSE(first->isInList(cActor::kListAll));
  EXPECT_EQ(listIds(cActor::kListAll), (std::vector<jint>{3, 4, 5}));

  // Not in the table: still unlinked.
  cActor* stray = create(3, 99);
  stray->insertIntoList(cActor::kListPaint);
  cGame::removeActor(stray);
  EXPECT_EQ(tableIds(), (std::vector<jint>{1, 3, 4, 5}));
  EXPECT_FALSE(stray->isInList(cActor::kListAll) || stray->isInList(cActor::kListPaint));
  EXPECT_EQ(listIds(cActor::kListAll), (std::vector<jint>{3, 4, 5}));

  // Removing the last entry.
  cGame::removeActor(cGame::getActorById(5));
  EXPECT_EQ(tableIds(), (std::vector<jint>{1, 3, 4}));
  // Null is accepted and leaves the count at 3.
  cGame::removeActor(nullptr);
  EXPECT_EQ(cGame::s_actorCount, 3);
}

TEST_F(ActorModelTest, ClearActorTableEmptiesTableListsAndForgetsTheKeptActors) {
  add(1, 1);
  add(14, 2);
  add(21, 3);
  cActor* x = add(3, 4);
  x->insertIntoList(cActor::kListActive);
  ASSERT_NE(cGame::s_hero, nullptr);
  cGame::clearActorTable();
  EXPECT_EQ(cGame::s_actorCount, 0);
  // Each of the four entries used is nulled; resetting the count alone would leave the old
  // pointers in the table.
  for (jint i = 0; i < 4; ++i) EXPECT_EQ(cGame::s_actors->get(i), nullptr);
  for (jint l = 0; l < cActor::kListCount; ++l) EXPECT_EQ(cActor::listHead(l), nullptr) << l;
  EXPECT_EQ(cGame::s_hero, nullptr);
  EXPECT_EQ(cGame::s_altPlayer, nullptr);
  EXPECT_EQ(cGame::s_type21Actor, nullptr);
  // The actor's own membership is cleared as well, so it does not still claim a place in a list
  // that is now empty.
  EXPECT_FALSE(x->isInList(cActor::kListActive));
}

TEST_F(ActorModelTest, TableRefusesAnActorBeyondItsLastEntry) {
  // The count is raised without filling the table, which is enough because the refusal depends on
  // the count.
  cGame::s_actorCount = cGame::kActorTableSize;
  cActor* a = create(3, 1);
  EXPECT_FALSE(cGame::appendActor(a));
  EXPECT_EQ(cGame::s_actorCount, cGame::kActorTableSize);
  EXPECT_TRUE(log.contains("actor table"));
  // Put back because the entries below the raised count hold no actors, and any walk over the
  // table would take the count at its word.
  cGame::s_actorCount = 0;
}

// ----------------------------------------------------------- collection

constexpr uintptr_t kMask = 0x5A5A5A5Au;

TEST_F(ActorModelTest, CollectionKeepsListedActorsAndFreesAnUnlinkedOne) {
  // The addresses are kept XORed with kMask, so the vector holds nothing that looks like a pointer
  // to an actor and could keep it alive during the collection.
  std::vector<uintptr_t> made;
  // The actors are made inside a lambda so that no local of the test body refers to them. One
  // leftover pointer to actor 2 could be enough to keep it.
  deep([&made] {
    for (jint id = 1; id <= 3; ++id) {
      cActor* a = create(3, id);
      // A failed creation just ends the lambda; the size check after it then reports the
      // shortfall.
      if (!a) return;
      a->insertIntoList(cActor::kListActive);
      made.push_back(reinterpret_cast<uintptr_t>(a) ^ kMask);
    }
    cActor::findInList(2, cActor::kListAll)->removeFromAllLists();
  });
  ASSERT_EQ(made.size(), 3u);
  // Wipes stale stack contents left by the calls above, so it has to come directly before the
  // collection.
  scrubStack();
  collect();
  ObjectManager* om = app->m_objectManager;
  // A second XOR with the same mask restores the address, which is used for the question only and
  // is not followed.
  EXPECT_TRUE(om->isRegistered(reinterpret_cast<void*>(made[0] ^ kMask)));
  EXPECT_FALSE(om->isRegistered(reinterpret_cast<void*>(made[1] ^ kMask))) << "unlinked and unreferenced";
  EXPECT_TRUE(om->isRegistered(reinterpret_cast<void*>(made[2] ^ kMask)));
  EXPECT_EQ(listIds(cActor::kListAll), (std::vector<jint>{1, 3}));
  // All priorities are equal, so later insertions stand first: 3, 2, 1, and without actor 2 that
  // leaves 3, 1.
  EXPECT_EQ(listIds(cActor::kListActive), (std::vector<jint>{3, 1}));
  // What the listed actors refer to survived with them.
  for (cActor* a = cActor::listHead(cActor::kListAll); a; a = a->nextInList(cActor::kListAll)) {
    EXPECT_EQ(ints(a->m_collisionBox).size(), 4u);
    EXPECT_EQ(a->recordValue(cActor::kRecId), a->m_id);
  }
}

TEST_F(ActorModelTest, EveryActorClassRegistersItsTenReferenceFields) {
  for (cActor* a : {create(3, 1), create(4, 2), create(1, 3), create(36, 4)}) {
    ASSERT_NE(a, nullptr);
    ClassDescriptor* d = getClassDescriptor(a->classId());
    ASSERT_NE(d, nullptr);
    // The subclasses share the count of cActor, so none of them adds a reference of its own. A new
    // reference field must be registered and this number raised, or the collector will not follow
    // it.
    EXPECT_EQ(d->m_referenceCount, 10) << d->m_name;
  }
}

// State events a RecordingActor sent itself: (event, state).
std::vector<std::pair<jint, jint>>& recordedEvents() {
  // The vector is shared by the whole program run, so its user empties it before the set-up and
  // again at the end.
  static std::vector<std::pair<jint, jint>> events;
  return events;
}

// A cActor that records its state events.
class RecordingActor : public cActor {
 public:
  void onStateEvent(cActor* sender, jint event, jint a, jint b, jint state) override {
    // An event from another sender, or with a or b not 0, is dropped and would show up as missing
    // from the expected list. The base method is not called, so recording an event has no effect
    // on the actor.
    if (sender == this && a == 0 && b == 0) recordedEvents().push_back({event, state});
  }
};

TEST_F(ActorModelTest, SetUpOfAnActorWithAPlayerChoosesTableThenReentersItsState) {
  using Events = std::vector<std::pair<jint, jint>>;
  installCosTable();
  installSpriteForType(4);
  recordedEvents().clear();
  // Made as createFromRecord makes a cActor, with the recording slot 9.
  auto* a = newObject<RecordingActor>(kClass_cActor);
  ASSERT_NE(a, nullptr);
  // init gives the fields their first values, so it must run before the record's values are
  // written over them.
  ASSERT_TRUE(a->init());
  a->initFromRecord(4, record(4, 1, 0, 0));
  a->insertIntoList(cActor::kListAll);
  ASSERT_NE(a->m_anim, nullptr);
  // State 5 differs from type 4, so the number carried by each event shows whether it is the type
  // or the state.
  a->m_state = 5;
  a->initByType();
  const Events expected = {{cActor::kEventChooseTable, 4}, {cActor::kEventLeave, 5}, {cActor::kEventEnter, 5}};
  EXPECT_EQ(recordedEvents(), expected) << "event 3 carries the type, then the state is entered again";
  recordedEvents().clear();
}

TEST_F(ActorModelTest, TypesBeyondTheTypeSpriteTableGetNoPlayer) {
  // A sprite for type 4 is present, so the missing players below are due to the types themselves
  // and not to an empty set-up.
  installSpriteForType(4);
  const jlong slotsBefore = cGame::s_usedSpriteSlots;
  for (jint type : {58, 60, 64, 65}) {
    cActor* a = create(type, type);
    ASSERT_NE(a, nullptr) << type;
    EXPECT_EQ(a->m_anim, nullptr) << type;
    a->initByType();
    EXPECT_EQ(a->m_behaviourTable, -1);
    // Looking up a type beyond the table must end quietly, as a pending exception would surface in
    // some later, unrelated call.
    EXPECT_EQ(getPendingException(), nullptr);
  }
  EXPECT_EQ(cGame::s_usedSpriteSlots, slotsBefore);
}

TEST_F(ActorModelTest, OwnSlotsRunTheStateClockAndLeaveShapesSlopesAndBoxesAlone) {
  cActor* a = create(3, 1, 10, 10);
  ASSERT_NE(a, nullptr);
  (*a->m_collisionBox)[0] = -512;
  (*a->m_collisionBox)[3] = 256;
  // A recognisable speed, so that the slope code leaving it alone can be told from a reset to 0.
  a->m_velY = 7;
  a->initByType();  // runs slot 15
  EXPECT_EQ(ints(a->m_collisionBox), (std::vector<jint>{-512, 0, 0, 256}));
  // Without this flag the two updates would pass over the state clock and m_stateTime would not
  // advance.
  a->setFlags(cActor::kFlagActive);  // slot 6 runs for active actors only
  a->update();
  // Each update adds 50, so two updates give 100.
  EXPECT_EQ(a->m_stateTime, 50);
  a->update();
  EXPECT_EQ(a->m_stateTime, 100);
  EXPECT_FALSE(a->collideShape(a, create(2, 2), 0));
  a->followSlope();
  EXPECT_EQ(a->m_velY, 7);
}

// ------------------------------------------- boxes, frames and queries

TEST_F(ActorModelTest, AnimationFrameRectangleFollowsOffsetsAndFlips) {
  installSpriteForType(4);
  cActor* a = create(record(4, 1, 100, 100, 0, 0, 0));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->m_anim, nullptr);
  IntArray* dest = IntArray::create(4);
  struct Case {
    jint anim, frame, playerFlags;
    std::vector<jint> px;  // left, top, right, bottom in pixels
  };
  const Case cases[] = {
      {0, 0, 0, {0, 0, 4, 4}},
      {0, 1, 0, {-1, -8, 7, -2}},   // frame box (-4, -6, 8, 6) + offset (3, -2)
      {0, 1, 1, {-7, -8, 1, -2}},   // the player mirrored
      {1, 0, 0, {-4, -6, 4, 0}},    // the animation frame mirrored
      {1, 0, 1, {-4, -6, 4, 0}},    // both: not mirrored
      {2, 0, 0, {-5, -10, 7, -4}},  // flipped vertically: box (0, 0, 12, 6) + (-5, 4)
      {2, 0, 3, {-7, 4, 5, 10}},    // vertical flips cancel, mirrored by the player
  };
  // A frame box is x, y, width and height: -4 + 3 = -1 and -6 - 2 = -8, then plus 8 and 6 gives
  // the right edge 7 and the bottom -2. Mirroring negates and swaps the ends, so -1 to 7 becomes
  // -7 to 1. A vertical flip turns 4 to 10 into -10 to -4. A flip by the frame and one by the
  // player cancel.
  for (const Case& c : cases) {
    a->m_anim->m_anim = c.anim;
    a->m_anim->m_frame = c.frame;
    a->m_anim->m_flags = c.playerFlags;
    EXPECT_EQ(a->getAnimFrameRectIfAny(dest), dest);
    std::vector<jint> fixed;
    // Positions carry 8 fraction bits, so a pixel value of -8 is expected as -2048 in the
    // destination.
    for (jint v : c.px) fixed.push_back(v << 8);
    EXPECT_EQ(ints(dest), fixed) << "anim " << c.anim << " frame " << c.frame << " flags " << c.playerFlags;
    // The same rectangle stays behind in pixels in a shared static, which the next call
    // overwrites.
    EXPECT_EQ(ints(cActor::s_scratchBoxA), c.px);
  }
  // Indices the sprite does not hold: no frame, the rectangle unchanged,
  // no exception pending.
  const std::vector<jint> before = ints(dest);
  for (auto [anim, frame] : {std::pair{9, 0}, std::pair{0, 7}, std::pair{3, 200}}) {
    a->m_anim->m_anim = anim;
    a->m_anim->m_frame = frame;
    a->getAnimFrameRect(dest);
    EXPECT_EQ(ints(dest), before) << anim << "/" << frame;
    EXPECT_EQ(getPendingException(), nullptr);
  }
  // An animation index of -1 means that none is playing. The answer is then null instead of dest,
  // so callers have to test it, just as for an actor without a player.
  a->m_anim->m_anim = -1;
  EXPECT_EQ(a->getAnimFrameRectIfAny(dest), nullptr);
  cActor* bare = create(record(0, 2, 0, 0));
  ASSERT_EQ(bare->m_anim, nullptr);
  EXPECT_EQ(bare->getAnimFrameRectIfAny(dest), nullptr);
}

TEST_F(ActorModelTest, BoxesPlaceAndOverlapWithTouchingEdges) {
  cActor* a = create(3, 1, 10, 20);
  ASSERT_NE(a, nullptr);
  IntArray* rel = IntArray::create(4);
  (*rel)[0] = -256;
  (*rel)[1] = -512;
  (*rel)[2] = 256;
  (*rel)[3] = 0;
  // The result is the actor's own scratch box and not a new array, so the next call on the same
  // actor overwrites it. Its left edge is 10 * 256 - 256 = 2304, which is 9 pixels.
  EXPECT_EQ(a->toWorldBox(rel), a->m_scratchBox);
  EXPECT_EQ(ints(a->m_scratchBox), (std::vector<jint>{9 << 8, 18 << 8, 11 << 8, 20 << 8}));
  EXPECT_EQ(ints(rel), (std::vector<jint>{-256, -512, 256, 0})) << "the relative box stays";
  // Unlike toWorldBox this shifts the given box in place, so a second call would add the position
  // again.
  EXPECT_EQ(a->offsetBox(rel), rel);
  EXPECT_EQ(ints(rel), (std::vector<jint>{9 << 8, 18 << 8, 11 << 8, 20 << 8}));

  auto box = [](jint l, jint t, jint r, jint b) {
    IntArray* x = IntArray::create(4);
    (*x)[0] = l;
    (*x)[1] = t;
    (*x)[2] = r;
    (*x)[3] = b;
    return x;
  };
  IntArray* base = box(0, 0, 10, 10);
  // Edges are inclusive: a left edge of 10 meets the right edge of 10 and counts, while the box
  // starting at 11 further down does not.
  EXPECT_TRUE(cActor::boxesOverlap(base, box(10, 10, 20, 20))) << "touching corners overlap";
  EXPECT_TRUE(cActor::boxesOverlap(base, box(-5, 3, 0, 4)));
  EXPECT_FALSE(cActor::boxesOverlap(base, box(11, 0, 20, 10)));
  EXPECT_FALSE(cActor::boxesOverlap(base, box(0, -10, 10, -1)));
  EXPECT_FALSE(cActor::boxesOverlap(base, nullptr));

  // placeAt: centred on own box, on the other's top or bottom.
  cActor* other = create(3, 2, 100, 200);
  for (IntArray* b : {a->m_collisionBox, other->m_collisionBox}) ASSERT_NE(b, nullptr);
  (*a->m_collisionBox)[0] = -1024;
  (*a->m_collisionBox)[1] = -2048;
  (*a->m_collisionBox)[2] = 512;
  (*other->m_collisionBox)[1] = -5120;
  (*other->m_collisionBox)[3] = 256;
  a->placeAt(other, true, true);
  EXPECT_EQ(a->m_x, (100 << 8) - 256);
  // The tops are made to coincide. The other's top is 51200 - 5120 = 46080, and taking away the
  // own top of -2048 gives y = 48128.
  EXPECT_EQ(a->m_y, (200 << 8) - 5120 + 2048);
  a->placeAt(other, false, false);
  // Now the bottoms are used: 51200 + 256 = 51456, with the own bottom at 0.
  EXPECT_EQ(a->m_y, (200 << 8) + 256);
}

TEST_F(ActorModelTest, DrawKeyRulesInOrder) {
  struct Case {
    jint type, flags;
    bool realTime;
    jint key;
  };
  // The rows fix which rule wins. On a real-time level the key is the y position, even for the
  // hero flag. Otherwise 0x800000 gives 100 and beats 0x1000000, which gives 0 and in turn beats
  // the 101 of type 36. The remaining types have 48, 49 or the ordinary 50.
  const Case cases[] = {
      {3, 0, false, 50},        {3, 0x800000, false, 100}, {3, 0x1000000, false, 0},
      {3, 0x1800000, false, 100}, {29, 0, false, 48},      {53, 0, false, 48},
      {30, 0, false, 49},       {36, 0, false, 101},       {36, 0x1000000, false, 0},
      {3, 0x800000, true, 77 << 8},
  };
  for (const Case& c : cases) {
    cActor* a = create(c.type, 1, 0, 77);
    ASSERT_NE(a, nullptr);
    a->m_flags = c.flags;
    cGame::s_realTimeLevel = c.realTime;
    EXPECT_EQ(a->getDrawKey(), c.key) << "type " << c.type << " flags " << c.flags;
  }
  // The switch is a static, so it is turned off again or the type 33 keys below would be y
  // positions.
  cGame::s_realTimeLevel = 0;
  // Type 33 on its animation frame 0.
  installSpriteForType(33);
  cActor* door = create(33, 2);
  ASSERT_NE(door->m_anim, nullptr);
  door->m_anim->m_frame = 0;
  EXPECT_EQ(door->getDrawKey(), 49);
  door->m_anim->m_frame = 1;
  EXPECT_EQ(door->getDrawKey(), 50);
}

TEST_F(ActorModelTest, FacingSpeedCapAndQueries) {
  installSpriteForType(4);
  cActor* a = create(4, 1, 100, 100);
  ASSERT_NE(a->m_anim, nullptr);
  EXPECT_FALSE(a->isMirrored());
  EXPECT_EQ(a->facingSign(5), 5);
  a->m_velX = 900;
  a->capSpeedX(400);
  EXPECT_EQ(a->m_velX, 400);
  a->m_velX = -900;
  a->capSpeedX(400);
  EXPECT_EQ(a->m_velX, -900) << "not mirrored: only the rightward speed is capped";
  a->m_anim->m_flags = 1;
  EXPECT_TRUE(a->isMirrored());
  EXPECT_EQ(a->facingSign(5), -5);
  // The speed is still -900, and facing left the cap applies to leftward motion, so it becomes
  // -400.
  a->capSpeedX(400);
  EXPECT_EQ(a->m_velX, -400);
  // A mirror flag in the record mirrors the player.
  cActor* b = create(record(4, 2, 0, 0, 1));
  EXPECT_TRUE(b->isMirrored());

  // The dying states are exactly 20 to 22; 23 is checked just past the end.
  for (jint s : {20, 21, 22}) {
    a->m_state = s;
    EXPECT_TRUE(a->isDying()) << s;
  }
  a->m_state = 23;
  EXPECT_FALSE(a->isDying());

  // The estimate is (246 * longer + 102 * shorter) >> 8, without a square root. For (100, 0) that
  // is 24600 >> 8 = 96, slightly short of the true 100.
  EXPECT_EQ(cActor::approxDistance(100, 0), 96);
  // Signs do not matter and the longer side takes the larger weight: (9840 + 3060) >> 8 = 50.
  EXPECT_EQ(cActor::approxDistance(-30, 40), (246 * 40 + 102 * 30) >> 8);
  EXPECT_EQ(cActor::approxDistance(0, 0), 0);

  EXPECT_FALSE(a->isHeroWithin(1000)) << "no hero";
  cActor* hero = add(1, 9, 110, 0);
  ASSERT_EQ(cGame::s_hero, hero);
  // The horizontal distance alone counts: the two are 10 pixels apart in x and 100 in y. The limit
  // itself is still within reach, one unit less is not.
  EXPECT_TRUE(a->isHeroWithin(10 << 8));
  EXPECT_FALSE(a->isHeroWithin((10 << 8) - 1));
}

TEST_F(ActorModelTest, NearestAboveAmongHitTypesOfThePaintList) {
  cActor* self = create(3, 1, 100, 100);
  cActor* far = create(4, 2, 100, 40);
  cActor* near = create(4, 3, 110, 90);
  cActor* wide = create(4, 4, 400, 95);  // 300 px to the side: out of reach
  cActor* below = create(4, 5, 100, 120);
  cActor* otherType = create(5, 6, 100, 99);
  for (cActor* a : {self, far, near, wide, below, otherType}) a->insertIntoList(cActor::kListPaint);
  // One bit for each type: bit 4 admits type 4 and shuts out type 5, whose actor would otherwise
  // be nearest, 1 pixel above.
  cActor::s_hitTypes0 = 1 << 4;
  // Of the type 4 actors, one is below and one too far to the side. That leaves 60 and 10 pixels
  // above, and the smaller distance wins.
  EXPECT_EQ(self->findNearestAbove(), near);
  cActor::s_hitTypes0 = 0;
  EXPECT_EQ(self->findNearestAbove(), nullptr);
  cActor::s_hitTypes0 = 1 << 3;
  EXPECT_EQ(self->findNearestAbove(), self) << "the actor itself is not excluded";
  cActor::s_hitTypes0 = 0;
  // Types from 32 on use the second word, so type 33 is bit 1 there. Type 1 has the same bit
  // number in the first word and must not be confused with it.
  cActor::s_hitTypes1 = 1 << (33 - 32);
  EXPECT_TRUE(cActor::isHitType(33));
  EXPECT_FALSE(cActor::isHitType(1));
  // A type beyond both words is refused instead of being folded onto one of their bits.
  EXPECT_FALSE(cActor::isHitType(200));
}

TEST_F(ActorModelTest, HeroWalkingOnTheLinkedActor) {
  cActor* lift = create(3, 7);
  cActor* watcher = create(record(18, 8, 0, 0));
  watcher->m_params = IntArray::create(4);
  (*watcher->m_params)[0] = 7;  // the pair's active member; [1] and [3] are segments
  (*watcher->m_params)[3] = 8;
  EXPECT_FALSE(watcher->isHeroWalkingOnLinked()) << "no hero";
  cActor* hero = add(1, 1);
  // The answer needs the hero to stand on actor 7, be in state 1 and have a horizontal speed. The
  // checks that follow take away one condition at a time.
  hero->m_groundId = 7;
  hero->m_state = 1;
  hero->m_velX = 10;
  EXPECT_TRUE(watcher->isHeroWalkingOnLinked());
  hero->m_velX = 0;
  EXPECT_FALSE(watcher->isHeroWalkingOnLinked());
  hero->m_velX = 10;
  // The hero's ground id is still 7, but the actor can no longer be found, so the answer turns
  // false.
  lift->removeFromList(cActor::kListAll);
  EXPECT_FALSE(watcher->isHeroWalkingOnLinked()) << "the linked actor is searched in list 1";
  watcher->m_params = nullptr;
  // Without parameters there is no linked id to look for, and the answer is false instead of a
  // null access.
  EXPECT_FALSE(watcher->isHeroWalkingOnLinked());
}

}  // namespace
