// The area hit, the two target searches and the view tests.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "world/actor_fixture.h"
#include "world/hit_record.h"

namespace {

constexpr jint kPx = 256;

// An actor that records the damage it receives; with removeOnHit it is
// removed by its own damage message.
class Target : public cActor {
 public:
  void handleMessage(cActor* sender, jint message, jint a, jint b, jint c) override {
    if (message == 0) {
      hits().push_back({m_id, c});
      EXPECT_EQ(a, sender->m_x);
      EXPECT_EQ(b, sender->m_y);
      if (removeOnHit) deactivate(true);
      if (unlinkOnHit) {
        unlinkOnHit->removeFromList(kListActive);
        unlinkOnHit = nullptr;
      }
    }
    cActor::handleMessage(sender, message, a, b, c);
  }
  bool removeOnHit = false;
  cActor* unlinkOnHit = nullptr;  // taken out of list 3 by the next damage message
};

// An attacker whose bounds (slot 8) are a fixed world rectangle.
class Striker : public cActor {
 public:
  IntArray* getBounds() override {
    if (isNullRef(s_scratchRect)) s_scratchRect = IntArray::create(4);
    for (jint k = 0; k < 4; ++k) (*s_scratchRect)[k] = bounds[k];
    return s_scratchRect;
  }
  jint bounds[4] = {0, 0, 100 * kPx, 100 * kPx};
};

jint bit(jint type) { return jint(1u << (type & 31)); }

class AreaHitTest : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    installCosTable();
    hits().clear();
    cGame::s_level = 2;
    cGame::s_cameraActor = nullptr;
    cHero::s_aimDegrees = -1;
    cGame::s_viewRect = IntArray::create(4);
    setBox(cGame::s_viewRect, 0, 0, 640, 480);
  }
  void TearDown() override {
    hits().clear();
    ActorTest::TearDown();
  }

  // An empty world for the next case of a table.
  static void fresh() {
    cGame::clearActorTable();
    hits().clear();
    cGame::s_level = 2;
    cGame::s_cameraActor = nullptr;
    cHero::s_aimDegrees = -1;
    cActor::setHitTypes(0, 0, 0, 0);
  }
  // Into the actor table without the fixture's bookkeeping of types 1, 14
  // and 21 (the targets of type 1 are no cHero).
  static void toTable(cActor* a) {
    EXPECT_TRUE(cGame::appendActor(a));
    cGame::sortActorsById(0);
  }
  static void setBox(IntArray* box, jint l, jint t, jint r, jint b) {
    (*box)[0] = l * kPx;
    (*box)[1] = t * kPx;
    (*box)[2] = r * kPx;
    (*box)[3] = b * kPx;
  }
  template <class T>
  static T* make(jint type, jint id, jint x, jint y) {
    auto* a = newObject<T>(cActor::kClassId);
    const bool ok = a && a->init();
    cActor* made = cActor::finishCreate(a, ok, "test actor", type, cActor::kListAll, record(type, id, x, y));
    EXPECT_NE(made, nullptr);
    if (made) toTable(made);
    return static_cast<T*>(made);
  }
  // An active target (list 3, ordered by the priority given) with a box
  // relative to its position, pixels.
  static Target* target(jint type, jint id, jint x, jint y, jint priority, std::initializer_list<jint> box = {-5, -5, 5, 5}) {
    Target* t = make<Target>(type, id, x, y);
    if (!t) return nullptr;
    const jint* b = box.begin();
    setBox(t->m_collisionBox, b[0], b[1], b[2], b[3]);
    t->m_priority = priority;
    t->activate();
    return t;
  }
  static Striker* striker(jint type) { return make<Striker>(type, 90, 50, 50); }

  // A plain actor at (x, y) pixels with a box and its world box.
  static cActor* plain(jint type, jint id, jint x, jint y) {
    cActor* a = cActor::createFromRecord(type, cActor::kListAll, record(type, id, x, y));
    EXPECT_NE(a, nullptr);
    if (!a) return nullptr;
    toTable(a);
    setBox(a->m_collisionBox, -10, -10, 10, 10);
    a->updateWorldBox(0, 0, false);
    return a;
  }
  // The actor at distance px and the given degrees (y upward) from (x, y).
  static cActor* at(jint type, jint id, cActor* from, double degrees, double dist = 100) {
    const double r = degrees * M_PI / 180;
    return plain(type, id, (from->m_x >> 8) + jint(std::lround(dist * std::cos(r))),
                 (from->m_y >> 8) - jint(std::lround(dist * std::sin(r))));
  }
  // The paint list made of the actors, head first.
  static void paintList(std::initializer_list<cActor*> actors) {
    cActor::clearList(cActor::kListPaint);
    for (auto it = std::rbegin(actors); it != std::rend(actors); ++it) (*it)->insertIntoList(cActor::kListPaint);
  }
  // The hero at (0, 0) in the state, facing left or right, its box and
  // world box set.
  static cHero* hero(jint state, bool faceLeft = false) {
    installSpriteForType(1);
    auto* h = static_cast<cHero*>(add(1, 1, 1000, 1000));
    EXPECT_NE(h, nullptr);
    if (!h) return nullptr;
    h->m_state = state;
    if (faceLeft) h->setFlipX(true);
    setBox(h->m_collisionBox, -10, -60, 10, 0);
    h->updateWorldBox(0, 0, false);
    EXPECT_EQ(h->isMirrored(), faceLeft);
    return h;
  }
  static void allTypes() { cActor::setHitTypes(-1, -1, -1, -1); }
};

// ------------------------------------------------------------ area hit

TEST_F(AreaHitTest, HeavyDamageBecomesFiftyFromTheFirstType32TargetOn) {
  struct Case {
    jint damage;
    std::vector<jint> types;  // in list order, ids 1, 2, 3
    std::vector<Hit> expected;
  } cases[] = {
      {300, {4, 32, 9}, {{1, 300}, {2, 50}, {3, 50}}},
      {300, {32, 4, 9}, {{1, 50}, {2, 50}, {3, 50}}},
      {300, {4, 9, 32}, {{1, 300}, {2, 300}, {3, 50}}},
      {120, {4, 32, 9}, {{1, 120}, {2, 120}, {3, 120}}},
  };
  for (const Case& c : cases) {
    fresh();
    Striker* x = striker(4);
    for (jint i = 0; i < 3; ++i) target(c.types[size_t(i)], i + 1, 20 + 20 * i, 50, i + 1);
    cActor::setHitTypes(bit(4) | bit(9), bit(32), 0, 0);
    cActor* last = x->hitActorsInBounds(c.damage);
    EXPECT_EQ(hits(), c.expected) << c.damage << " first type " << c.types[0];
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->m_id, 3);
    EXPECT_EQ(cActor::s_hitTypes0 | cActor::s_hitTypes1 | cActor::s_hitTypes2 | cActor::s_hitTypes3, 0)
        << "the filter is cleared";
  }
}

TEST_F(AreaHitTest, WhoIsHit) {
  struct Case {
    const char* what;
    jint attackerType;
    jint targetType;
    std::function<void(Target*)> change;
    bool hit;
  } cases[] = {
      {"inside", 4, 4, [](Target*) {}, true},
      {"type not in the filter", 4, 5, [](Target*) {}, false},
      {"box touching the bounds' right edge", 4, 4, [](Target* t) { t->m_x = 105 * kPx; }, true},
      {"box one pixel past it", 4, 4, [](Target* t) { t->m_x = 106 * kPx; }, false},
      {"the world box is not used", 4, 4,
       [](Target* t) {
         t->m_x = 200 * kPx;
         setBox(t->m_worldCollisionBox, 0, 0, 300, 300);
       },
       false},
      {"dying 20", 4, 4, [](Target* t) { t->m_state = 20; }, false},
      {"dying 21", 4, 4, [](Target* t) { t->m_state = 21; }, false},
      {"dying 22", 4, 4, [](Target* t) { t->m_state = 22; }, false},
      {"removed", 4, 4, [](Target* t) { t->m_state = -2; }, false},
      {"hidden", 4, 4, [](Target* t) { t->setFlags(cActor::kFlagHidden); }, false},
      {"type 48 in state 0", 4, 48, [](Target* t) { t->m_state = 0; }, false},
      {"type 48 in state 1", 4, 48, [](Target* t) { t->m_state = 1; }, true},
      {"zero box, position inside", 4, 4, [](Target* t) { setBox(t->m_collisionBox, 0, 0, 0, 0); }, true},
      {"zero box, position outside", 4, 4,
       [](Target* t) {
         setBox(t->m_collisionBox, 0, 0, 0, 0);
         t->m_y = 101 * kPx;
       },
       false},
      {"hero pulling up, attacker type 8", 8, 1, [](Target* t) { t->m_state = 123; }, false},
      {"hero pulled up, attacker type 8", 8, 1, [](Target* t) { t->m_state = 122; }, false},
      {"hero lowering, attacker type 8", 8, 1, [](Target* t) { t->m_state = 124; }, false},
      {"hero hanging, attacker type 8", 8, 1, [](Target* t) { t->m_state = 119; }, true},
      {"hero pulling up, attacker type 4", 4, 1, [](Target* t) { t->m_state = 123; }, true},
  };
  for (const Case& c : cases) {
    fresh();
    Striker* x = striker(c.attackerType);
    Target* t = target(c.targetType, 1, 50, 50, 1);
    ASSERT_NE(t, nullptr);
    t->m_state = 3;
    c.change(t);
    cActor::setHitTypes(bit(1) | bit(4), bit(48), 0, 0);
    cActor* last = x->hitActorsInBounds(20);
    EXPECT_EQ(last == t, c.hit) << c.what;
    EXPECT_EQ(hits().size(), c.hit ? 1u : 0u) << c.what;
  }
}

TEST_F(AreaHitTest, TheAttackerIsNotItsOwnTargetAndAnEmptyFilterHitsNothing) {
  auto* x = make<Target>(4, 1, 50, 50);
  ASSERT_NE(x, nullptr);
  setBox(x->m_collisionBox, -5, -5, 5, 5);
  x->activate();
  Target* other = target(4, 2, 60, 60, 1);
  cActor::setHitTypes(bit(4), 0, 0, 0);
  // cActor's bounds for type 4 are left as the last user wrote them.
  cActor::s_scratchRect = IntArray::create(4);
  setBox(cActor::s_scratchRect, 0, 0, 100, 100);
  EXPECT_EQ(x->hitActorsInBounds(7), other);
  EXPECT_EQ(hits(), (std::vector<Hit>{{2, 7}}));
  hits().clear();
  EXPECT_EQ(x->hitActorsInBounds(7), nullptr) << "the filter was cleared by the first call";
  EXPECT_TRUE(hits().empty());
}

TEST_F(AreaHitTest, ATargetRemovedByItsDamageCountsAndTheWalkGoesOn) {
  Striker* x = striker(4);
  Target* first = target(4, 1, 20, 50, 1);
  Target* second = target(4, 2, 40, 50, 2);
  ASSERT_NE(first, nullptr);
  first->removeOnHit = true;
  second->removeOnHit = true;
  cActor::setHitTypes(bit(4), 0, 0, 0);
  EXPECT_EQ(x->hitActorsInBounds(9), second);
  EXPECT_EQ(hits(), (std::vector<Hit>{{1, 9}, {2, 9}}));
  EXPECT_FALSE(first->isInList(cActor::kListActive));
  EXPECT_FALSE(second->isInList(cActor::kListActive));
}

TEST_F(AreaHitTest, AListChangedDuringOrBetweenWalksIsWalkedByItsLiveLinks) {
  Striker* x = striker(4);
  Target* t[5];
  for (jint i = 0; i < 4; ++i) {
    t[i] = target(4, i + 1, 20 + 20 * i, 50, i + 1);
    ASSERT_NE(t[i], nullptr);
  }
  auto walk = [&] {
    hits().clear();
    cActor::setHitTypes(bit(4), 0, 0, 0);
    x->hitActorsInBounds(5);
    std::vector<jint> ids;
    for (const Hit& h : hits()) ids.push_back(h.id);
    return ids;
  };
  EXPECT_EQ(walk(), (std::vector<jint>{1, 2, 3, 4}));
  // The first target takes the second out of the list: the walk had taken
  // the second before the message, hits it and ends at its cleared link.
  t[0]->unlinkOnHit = t[1];
  EXPECT_EQ(walk(), (std::vector<jint>{1, 2}));
  EXPECT_EQ(walk(), (std::vector<jint>{1, 3, 4})) << "the order after the removal";
  t[4] = target(4, 5, 30, 50, 2);
  ASSERT_NE(t[4], nullptr);
  EXPECT_EQ(walk(), (std::vector<jint>{1, 5, 3, 4})) << "the order after an insertion";
}

// ------------------------------------------------------- target searches

TEST_F(AreaHitTest, TargetInAimByFacingAndAim) {
  struct Case {
    bool faceLeft;
    jint aim;
    double degrees;
    bool accepted;
  } cases[] = {
      // No aim: straight ahead +-40 degrees, 180 facing left.
      {true, -1, 145, true},  {true, -1, 180, true},   {true, -1, 215, true},   {true, -1, 90, false},
      {true, -1, 125, false}, {true, -1, 235, false},  {true, -1, 0, false},    {false, -1, 30, true},
      {false, -1, 330, true}, {false, -1, 180, false},
      // Aim 10: up to 50, and no wrap-around to 355.
      {false, 10, 50, true},  {false, 10, 0, true},    {false, 10, 355, false}, {false, 10, 60, false},
      // Aim 0 wraps: 30 and 350 both.
      {false, 0, 30, true},   {false, 0, 350, true},   {false, 0, 60, false},   {false, 0, 300, false},
      {true, 90, 125, true},  {true, 90, 140, false},  {true, 270, 300, true},  {true, 270, 320, false},
  };
  for (const Case& c : cases) {
    fresh();
    cHero* h = hero(113, c.faceLeft);
    ASSERT_NE(h, nullptr);
    cActor* t = at(4, 5, h, c.degrees);
    paintList({t});
    cHero::s_aimDegrees = c.aim;
    cActor::setHitTypes(bit(4), 0, 0, 0);
    EXPECT_EQ(h->findTargetInAim() == t, c.accepted) << c.degrees << " aim " << c.aim << " left " << c.faceLeft;
    EXPECT_NEAR(cHero::s_candidateDegrees, std::fmod(c.degrees, 360), 2.0) << c.degrees;
    EXPECT_EQ(cActor::s_hitTypes0, bit(4)) << "the filter stays set";
  }
}

TEST_F(AreaHitTest, TargetInAimPassesOverSomeTypesWhileShooting) {
  struct Case {
    const char* what;
    jint type;
    std::function<void(cActor*)> change;
    bool accepted;
  } cases[] = {
      {"an ordinary target", 4, [](cActor*) {}, true},
      {"a hero", 1, [](cActor*) {}, false},
      {"type 16", 16, [](cActor*) {}, false},
      {"type 60 in the air", 60, [](cActor*) {}, false},
      {"type 60 standing", 60,
       [](cActor* t) {
         t->setFlags(cActor::kFlagStands);
         t->m_groundId = 3;
       },
       true},
      {"type 48 in state 0", 48, [](cActor* t) { t->m_state = 0; }, false},
      {"type 48 in state 2", 48, [](cActor* t) { t->m_state = 2; }, true},
      {"type 58 on a launch pad", 58, [](cActor* t) { t->m_link = plain(59, 9, 0, 0); }, false},
      {"type 58 linked to another type", 58, [](cActor* t) { t->m_link = plain(4, 9, 0, 0); }, true},
  };
  for (const Case& c : cases) {
    fresh();
    cHero* h = hero(115);
    ASSERT_NE(h, nullptr);
    cActor* t = at(c.type, 5, h, 0);
    t->m_state = 1;
    c.change(t);
    paintList({t});
    allTypes();
    EXPECT_EQ(h->findTargetInAim() == t, c.accepted) << c.what;
  }
}

TEST_F(AreaHitTest, TargetInAimOutsideTheShootStatesAndForOtherSearchers) {
  cHero* h = hero(0);
  ASSERT_NE(h, nullptr);
  cActor* behind = at(16, 5, h, 180);
  cActor* ahead = at(4, 6, h, 0);
  paintList({behind, ahead});
  allTypes();
  EXPECT_EQ(h->findTargetInAim(), behind) << "no angle and type test outside 113, 115, 117";
  h->m_state = 117;
  EXPECT_EQ(h->findTargetInAim(), ahead) << "the first acceptable one";
  cActor* searcher = plain(9, 7, 1000, 1000);
  paintList({h, behind, ahead});
  EXPECT_EQ(searcher->findTargetInAim(), h) << "any other searcher takes the head at once";
  cActor::setHitTypes(0, 0, 0, 0);
  EXPECT_EQ(searcher->findTargetInAim(), nullptr);
  EXPECT_EQ(h->findNearestTarget(), nullptr);
}

TEST_F(AreaHitTest, OnLevels5And6BothSearchesSkipTargetsFarAboveOrBelow) {
  struct Case {
    jint level;
    jint dy;  // target's centre below the hero's, px
    bool accepted;
  } cases[] = {{5, 169, true}, {5, 170, false}, {6, -170, false}, {6, -100, true}, {4, 400, true}};
  for (const Case& c : cases) {
    fresh();
    cGame::s_level = c.level;
    cHero* h = hero(113);
    ASSERT_NE(h, nullptr);
    // The hero's box centre is 30 px above its position, the target's at it.
    cActor* t = plain(4, 5, 1000, 1000 - 30 + c.dy);
    paintList({t});
    allTypes();
    cHero::s_aimDegrees = -1;
    h->m_state = 0;
    EXPECT_EQ(h->findTargetInAim() == t, c.accepted) << "aim, level " << c.level << " dy " << c.dy;
    EXPECT_EQ(h->findNearestTarget() == t, c.accepted) << "nearest, level " << c.level << " dy " << c.dy;
  }
}

TEST_F(AreaHitTest, NearestTargetByPriorityThenDistance) {
  struct Spec {
    jint type;
    jint distance;  // px to the right of the camera actor (negative: left)
    jint value11;
  };
  struct Case {
    const char* what;
    std::vector<Spec> targets;  // list order, ids 11, 12, ...
    jint expected;
  } cases[] = {
      {"50 beats a nearer 41", {{41, 10, 0}, {4, 500, 0}}, 12},
      {"a nearer 41 does not replace 50", {{4, 500, 0}, {41, 10, 0}}, 11},
      {"47 with value 11 (49) beats 47 without (48)", {{47, 10, 0}, {47, 300, 1}}, 12},
      {"41 (49) beats 47 without value 11 (48)", {{47, 10, 0}, {41, 300, 0}}, 12},
      {"the nearer among equals", {{4, 100, 0}, {9, 50, 0}}, 12},
      {"the nearer among equals, other order", {{9, 50, 0}, {4, 100, 0}}, 11},
      {"a tie keeps the earlier", {{4, 100, 0}, {9, -100, 0}}, 11},
  };
  for (const Case& c : cases) {
    fresh();
    cHero* h = hero(0);
    ASSERT_NE(h, nullptr);
    std::vector<cActor*> made;
    for (size_t i = 0; i < c.targets.size(); ++i) {
      const Spec& s = c.targets[i];
      ShortArray* r = record(s.type, jint(11 + i), 1000 + s.distance, 1000, 0, 0, 0, {0, 0, 0, 0, s.value11});
      cActor* t = cActor::createFromRecord(s.type, cActor::kListAll, r);
      ASSERT_NE(t, nullptr);
      toTable(t);
      made.push_back(t);
    }
    cActor::clearList(cActor::kListPaint);
    for (auto it = made.rbegin(); it != made.rend(); ++it) (*it)->insertIntoList(cActor::kListPaint);
    allTypes();
    cActor* best = h->findNearestTarget();
    ASSERT_NE(best, nullptr) << c.what;
    EXPECT_EQ(best->m_id, c.expected) << c.what;
  }
}

TEST_F(AreaHitTest, NearestTargetIsMeasuredFromTheCameraActor) {
  cHero* h = hero(0);
  ASSERT_NE(h, nullptr);
  cGame::s_cameraActor = nullptr;
  cActor* camera = plain(3, 4, 2000, 1000);
  cActor* nearHero = plain(4, 5, 1100, 1000);
  cActor* nearCamera = plain(4, 6, 1850, 1000);
  paintList({nearHero, nearCamera});
  allTypes();
  EXPECT_EQ(h->findNearestTarget(), nearHero) << "without a camera actor, from the searcher";
  cGame::s_cameraActor = camera;
  EXPECT_EQ(h->findNearestTarget(), nearCamera);
}

TEST_F(AreaHitTest, AHangingOrCarriedHeroMeasuresFrom90PixelsLower) {
  cHero* h = hero(0);
  ASSERT_NE(h, nullptr);
  cGame::s_cameraActor = h;
  cActor* below = plain(4, 5, 1000, 1090);
  cActor* above = plain(4, 6, 1000, 940);
  paintList({below, above});
  allTypes();
  EXPECT_EQ(h->findNearestTarget(), above) << "standing: 60 px against 90 px";
  for (jint state : {119, 134}) {
    h->m_state = state;
    EXPECT_EQ(h->findNearestTarget(), below) << "state " << state << ": 0 px against 150 px";
  }
}

TEST_F(AreaHitTest, NearestTargetWhileShootingKeepsNearTheAimAndSkipsType48AtRest) {
  struct Case {
    jint aim;
    double degrees;
    bool accepted;
  } cases[] = {{90, 105, true}, {90, 75, true}, {90, 120, false}, {0, 350, true}, {0, 15, true}, {0, 330, false}, {0, 35, false}, {-1, 200, true}};
  for (const Case& c : cases) {
    fresh();
    cHero* h = hero(113);
    ASSERT_NE(h, nullptr);
    cActor* t = at(4, 5, h, c.degrees);
    paintList({t});
    allTypes();
    cHero::s_aimDegrees = c.aim;
    EXPECT_EQ(h->findNearestTarget() == t, c.accepted) << "aim " << c.aim << " at " << c.degrees;
  }
  fresh();
  cHero* h = hero(113);
  cActor* resting = at(48, 5, h, 0, 50);
  cActor* other = at(4, 6, h, 0, 200);
  resting->m_state = 0;
  paintList({resting, other});
  allTypes();
  EXPECT_EQ(h->findNearestTarget(), other);
  h->m_state = 0;
  EXPECT_EQ(h->findNearestTarget(), resting) << "outside the shoot states type 48 counts";
}

// ---------------------------------------------------------- view tests

TEST_F(AreaHitTest, OutsideViewByMargin) {
  // Without an animation the box last left in s_scratchBoxA is tested as
  // it is (not moved by the position).
  cActor* a = plain(3, 5, 300, 300);
  ASSERT_NE(a, nullptr);
  a->m_anim = nullptr;
  struct Case {
    jint margin;
    jint l, t, r, b;  // the box left in s_scratchBoxA, px
    bool outside;
  } cases[] = {
      {0, -20, 100, 0, 120, false},   // touches the left edge
      {0, -20, 100, -1, 120, true},
      {0, 640, 470, 660, 490, false}, // touches the right edge
      {0, 641, 470, 660, 490, true},
      {0, 100, 480, 120, 500, false}, // touches the bottom
      {40, -60, 100, -30, 120, false},
      {40, -90, 100, -41, 120, true},
      {40, 100, -70, 120, -40, false},
      {40, 100, 521, 120, 560, true},
  };
  for (const Case& c : cases) {
    setBox(cActor::s_scratchBoxA, c.l, c.t, c.r, c.b);
    EXPECT_EQ(a->isOutsideView(c.margin), c.outside) << c.margin << " " << c.l << "," << c.t;
  }
}

TEST_F(AreaHitTest, OutsideViewVerticallyMovesBothLimitsDown) {
  cActor* a = plain(3, 5, 300, 300);
  ASSERT_NE(a, nullptr);
  a->m_anim = nullptr;
  cGame::s_viewRect = IntArray::create(4);
  setBox(cGame::s_viewRect, 0, 1000, 640, 1480);
  struct Case {
    jint t, b;  // px
    bool outside;
  } cases[] = {
      {950, 1030, true},    // bottom 30 px below the view's top
      {950, 1050, false},   // bottom 50 px below it
      {1510, 1600, false},  // top 30 px below the view's bottom
      {1521, 1600, true},   // top 41 px below it
      {1100, 1200, false},
  };
  for (const Case& c : cases) {
    setBox(cActor::s_scratchBoxA, 5000, c.t, 5100, c.b);
    EXPECT_EQ(a->isOutsideViewVertically(40), c.outside) << c.t << ".." << c.b << " (x is not tested)";
  }
}

TEST_F(AreaHitTest, ViewTestsTakeTheFrameBoxOfAnAnimatedActor) {
  cActor* a = plain(3, 5, 640, 100);
  ASSERT_NE(a, nullptr);
  a->m_anim = VXLibPlayer::VXLibPlayer_sprite(testSprite(), 0, 0);
  ASSERT_NE(a->m_anim, nullptr);
  a->m_anim->setAnim(0, 0);
  // Animation 0's first frame is the 4 x 4 box at the position.
  setBox(cActor::s_scratchBoxA, -1000, -1000, -900, -900);
  EXPECT_FALSE(a->isOutsideView(0)) << "left edge on the view's right edge";
  EXPECT_EQ((*cActor::s_scratchBoxA)[0], 640 * kPx);
  EXPECT_EQ((*cActor::s_scratchBoxA)[3], 104 * kPx);
  a->m_x = 641 * kPx;
  EXPECT_TRUE(a->isOutsideView(0));
  EXPECT_FALSE(a->isOutsideView(1));
  a->m_y = -45 * kPx;
  EXPECT_TRUE(a->isOutsideViewVertically(0)) << "bottom at -41 px above the top";
}

}  // namespace
