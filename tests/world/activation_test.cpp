// The activation pass (near actors activated, far ones deactivated, the
// flags that override the distance), its near test, and switching actors
// by id.
#include <gtest/gtest.h>

#include <vector>

#include "actor_fixture.h"
#include "tools/level_writer.h"

namespace {

class ActivationTest : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    setCamera(0, 0);
  }

  // The camera's corner at (x, y) pixels and its 640 x 480 view in 8.8.
  static void setCamera(jint x, jint y) {
    cGame::s_cameraX = x;
    cGame::s_cameraY = y;
    IntArray* v = cGame::s_viewRect;
    ASSERT_NE(v, nullptr);
    (*v)[0] = x << 8;
    (*v)[1] = y << 8;
    (*v)[2] = (x + 640) << 8;
    (*v)[3] = (y + 480) << 8;
  }
  // A plain level actor whose position is (x, y) in 8.8.
  static cActor* plainAt(jint id, jint x, jint y) {
    cActor* a = add(12, id);
    EXPECT_NE(a, nullptr);
    if (a) {
      a->m_x = x;
      a->m_y = y;
    }
    return a;
  }
  static bool active(cActor* a) { return a->hasFlag(cActor::kFlagActive) && a->isInList(cActor::kListActive); }
  static bool inactive(cActor* a) { return !a->hasFlag(cActor::kFlagActive) && !a->isInList(cActor::kListActive); }
};

// The view centre is (320, 240) px; positions round to the nearest pixel.
constexpr jint kNear = (320 + 600) << 8;
constexpr jint kFar = (320 + 5000) << 8;

// Distance against the flags in one pass.
TEST_F(ActivationTest, FlagsAndDistanceDecideThePass) {
  struct Case {
    const char* what;
    jint flags;
    jint x;
    bool activeBefore;
    bool wantActive;
    bool wantNearList;
  };
  const Case cases[] = {
      {"plain near", 0, kNear, false, true, true},
      {"plain far", 0, kFar, true, false, false},
      {"always active far", cActor::kFlagAlwaysActive, kFar, false, true, false},
      {"held inactive near", cActor::kFlagHeldInactive, kNear, true, false, false},
      {"excluded near, active", cActor::kFlagNoActivationList, kNear, true, true, false},
      {"excluded near, inactive", cActor::kFlagNoActivationList, kNear, false, false, false},
      {"removed near", cActor::kFlagRemoved, kNear, false, false, false},
      {"excluded far", cActor::kFlagNoActivationList, kFar, true, false, false},
  };
  jint id = 1;
  std::vector<cActor*> actors;
  for (const Case& c : cases) {
    cActor* a = plainAt(id++, c.x, 240 << 8);
    ASSERT_NE(a, nullptr);
    if (c.activeBefore) a->activate();
    a->m_flags |= c.flags;
    actors.push_back(a);
  }
  cGame::updateActivation();
  for (size_t i = 0; i < actors.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_TRUE(cases[i].wantActive ? active(actors[i]) : inactive(actors[i]));
    EXPECT_EQ(actors[i]->isInList(cActor::kListActivation), cases[i].wantNearList);
  }
}

// Flag 0x80 far away activates, 0x8000000 near the view deactivates, in
// every pass, whatever switched the actor in between.
TEST_F(ActivationTest, AlwaysActiveAndHeldInactiveHoldEveryPass) {
  cActor* always = plainAt(1, kFar, 240 << 8);
  cActor* held = plainAt(2, kNear, 240 << 8);
  ASSERT_TRUE(always && held);
  always->m_flags |= cActor::kFlagAlwaysActive;
  for (int pass = 0; pass < 3; ++pass) {
    SCOPED_TRACE(pass);
    always->deactivate(false);
    held->m_flags &= ~cActor::kFlagHeldInactive;
    held->activate();
    held->m_flags |= cActor::kFlagHeldInactive;
    ASSERT_TRUE(inactive(always));
    ASSERT_TRUE(active(held));
    cGame::updateActivation();
    EXPECT_TRUE(active(always));
    EXPECT_TRUE(inactive(held));
  }
}

// City-block distance from the view centre below 1200 px is near; the
// position is rounded to the nearest pixel first.
TEST_F(ActivationTest, NearMeansBelow1200CityBlockPixels) {
  setCamera(1000, 2000);  // centre (1320, 2240)
  struct Case {
    jint x, y;
    bool near;
  };
  const Case cases[] = {
      {(1320 + 1199) << 8, 2240 << 8, true},
      {(1320 + 1200) << 8, 2240 << 8, false},
      {(1320 - 1199) << 8, 2240 << 8, true},
      {(1320 - 1200) << 8, 2240 << 8, false},
      {(1320 + 600) << 8, (2240 - 599) << 8, true},
      {(1320 + 600) << 8, (2240 + 600) << 8, false},
      {((1320 + 1199) << 8) + 127, 2240 << 8, true},   // rounds to 1199
      {((1320 + 1199) << 8) + 128, 2240 << 8, false},  // rounds to 1200
      {1320 << 8, (2240 + 1199) << 8, true},
      {1320 << 8, (2240 + 1200) << 8, false},
  };
  cActor* a = plainAt(1, 0, 0);
  ASSERT_NE(a, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.x >> 8) << ", " << (c.y >> 8));
    a->m_x = c.x;
    a->m_y = c.y;
    EXPECT_EQ(cGame::isActorNearView(a), c.near);
    a->deactivate(false);
    cGame::updateActivation();
    EXPECT_EQ(active(a), c.near);
  }
}

// A collision-shape actor is near while its world box meets the view
// widened by 1200 px, wherever its origin lies.
TEST_F(ActivationTest, ShapeActorNearByItsBox) {
  cActor* shape = add(2, 5);
  ASSERT_NE(shape, nullptr);
  shape->m_x = 3000 << 8;  // 2680 px from the view centre
  shape->m_y = 240 << 8;
  IntArray* box = IntArray::create(4);
  ASSERT_NE(box, nullptr);
  shape->m_collisionBox = box;
  // The widened view's right edge is 640 + 1200 = 1840 px: the box's left
  // edge 3000 + left reaches it at left = -1160 (edges included).
  struct Case {
    jint left, top, bottom;
    bool near;
  };
  const Case cases[] = {
      {-1160, -100, 100, true},
      {-1159, -100, 100, false},
      {-5000, -100, 100, true},  // larger than the view, origin far away
      // The widened view's top is -1200 px: the box's bottom 240 + bottom
      // reaches it at bottom = -1440.
      {-5000, -2000, -1440, true},
      {-5000, -2000, -1441, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << ", " << c.top << ", " << c.bottom);
    (*box)[0] = c.left << 8;
    (*box)[1] = c.top << 8;
    (*box)[2] = 100 << 8;
    (*box)[3] = c.bottom << 8;
    EXPECT_EQ(cGame::isActorNearView(shape), c.near);
    shape->deactivate(false);
    cGame::updateActivation();
    EXPECT_EQ(active(shape), c.near);
  }
}

// Switching by id: only level actors (not spawned), enable not for shapes;
// ids of nothing, and ids naming a cinematic, give null and change nothing.
TEST_F(ActivationTest, EnableAndDisableById) {
  const std::vector<uint8_t> cinematics = writeCinematics({{77, {}}});
  cGame::loadCinematics(cinematics.data(), jint(cinematics.size()));
  ASSERT_EQ(cGame::findCinematicIndex(77), 0);
  cActor* plain = plainAt(3, kFar, 0);
  cActor* shape = add(2, 4);
  cActor* spawned = plainAt(6, kFar, 0);
  ASSERT_TRUE(plain && shape && spawned);
  spawned->m_flags |= cActor::kFlagSpawned;
  spawned->activate();

  for (jint id : {0, -3, 99, 77, 4, 6}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(cGame::enableById(id), nullptr);
  }
  EXPECT_TRUE(inactive(plain));
  EXPECT_TRUE(inactive(shape));
  EXPECT_EQ((*cGame::s_cinematicFrames)[0], 0);  // 77 names a cinematic: started

  EXPECT_EQ(cGame::enableById(3), plain);
  EXPECT_TRUE(active(plain));

  const std::vector<jint> activeBefore = listIds(cActor::kListActive);
  for (jint id : {0, -3, 99, 77, 6}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(cGame::disableById(id, true), nullptr);
  }
  EXPECT_EQ(listIds(cActor::kListActive), activeBefore);
  EXPECT_FALSE(spawned->hasFlag(cActor::kFlagRemoved));
  EXPECT_EQ(cGame::getActorById(6), spawned);

  EXPECT_EQ(cGame::disableById(3, false), plain);
  EXPECT_TRUE(inactive(plain));
  EXPECT_FALSE(plain->hasFlag(cActor::kFlagRemoved));
  EXPECT_EQ(cGame::disableById(4, true), shape);  // a shape can be switched off
  EXPECT_TRUE(shape->hasFlag(cActor::kFlagRemoved));
  EXPECT_EQ(cGame::getActorById(4), shape);  // a level actor stays in the table
}

}  // namespace
