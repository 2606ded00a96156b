// The pair switch and the pair reset (type 5, values 8 = 5 and 11) run as
// the level update runs them: a pit whose crust (mark 0x20) gives way to
// the pit floor (mark 0x40) under a hero walking on the crust inside the
// switch's box, once per visit, and a reset that lays the crust again.
//
// The member the hero must walk on is the pair's active one, whose id is
// the switch's parameter 0; the segment numbers in parameters 1 and 3 are
// small and name no shape owner, so a switch that took a segment number
// for an id would never swap.
#include <gtest/gtest.h>

#include "world/shape_fixture.h"

namespace {

constexpr jint kPx = 256;
constexpr jint kSwitchId = 60;
constexpr jint kResetId = 61;

class PairSwitchTest : public ShapeTest {
 protected:
  void SetUp() override {
    ShapeTest::SetUp();
    // The level's own actors first (ids from 1 up), then the shapes.
    hero = static_cast<cHero*>(add(1, 1, 330, 479));
    ASSERT_NE(hero, nullptr);
    setBoxPx(hero, -10, -60, 10, 0);
    sw = add(record(5, kSwitchId, 320, 470, 0, 0, 40, {60, 5}));
    reset = add(record(5, kResetId, 410, 300, 0, 0, 20, {180, 11, kSwitchId}));
    ASSERT_NE(sw, nullptr);
    ASSERT_NE(reset, nullptr);
    crust = addShapeOwner({{280, 480}, {340, 480}, {400, 480}}, 0x20);
    floor = addShapeOwner({{280, 520}, {340, 520}, {400, 520}}, 0x40);
    ASSERT_NE(crust, nullptr);
    ASSERT_NE(floor, nullptr);
    sw->initByType();
    reset->initByType();
    ASSERT_NE(sw->m_params, nullptr);
    ASSERT_EQ(sw->m_params->m_length, 5);
    // The segments are 0: no actor has that id.
    ASSERT_EQ(param(1), 0);
    ASSERT_EQ(param(3), 0);
    ASSERT_NE(crust->m_id, 0);
  }

  jint param(jint i) const { return (*sw->m_params)[i]; }

  // The hero at (x, y) px in state, moving at velX, standing on ground.
  void heroAt(jint x, jint y, jint state, jint velX, cActor* ground) {
    hero->m_x = x * kPx;
    hero->m_y = y * kPx;
    hero->m_moveX = hero->m_moveY = 0;
    hero->updateWorldBox(0, 0, false);
    hero->m_state = state;
    hero->m_velX = velX;
    hero->m_groundId = ground ? ground->m_id : -1;
  }

  bool crustHolds() const {
    return !crust->hasFlag(cActor::kFlagSwappedOut) && floor->hasFlag(cActor::kFlagSwappedOut) &&
           param(0) == crust->m_id && param(2) == floor->m_id;
  }

  cHero* hero = nullptr;
  cActor* sw = nullptr;
  cActor* reset = nullptr;
  cActor* crust = nullptr;
  cActor* floor = nullptr;
};

TEST_F(PairSwitchTest, TheCrustGivesWayOncePerVisitAndTheResetLaysItAgain) {
  ASSERT_TRUE(crustHolds()) << "set-up: the 0x20 member active, the 0x40 member passed through";

  // Walking on the crust inside the box: the pair swaps and the hero is put
  // onto the pit floor.
  heroAt(330, 479, 1, 100 * kPx, crust);
  sw->updateSpecial();
  EXPECT_TRUE(crust->hasFlag(cActor::kFlagSwappedOut));
  EXPECT_FALSE(floor->hasFlag(cActor::kFlagSwappedOut));
  EXPECT_EQ(param(0), floor->m_id);
  EXPECT_EQ(param(2), crust->m_id);
  EXPECT_EQ(param(4), 1);
  EXPECT_EQ(hero->m_groundId, floor->m_id);
  EXPECT_GT(hero->m_y >> 8, 500) << "dropped onto the floor 40 px down";

  // Still inside the box, now walking on the floor (the active member):
  // no second swap during this visit.
  heroAt(335, 519, 1, 100 * kPx, floor);
  sw->updateSpecial();
  EXPECT_EQ(param(0), floor->m_id);
  EXPECT_FALSE(floor->hasFlag(cActor::kFlagSwappedOut));

  // Out of the box the visit ends; the next one would swap again.
  heroAt(390, 519, 1, 100 * kPx, floor);
  sw->updateSpecial();
  EXPECT_EQ(param(4), 0);
  EXPECT_EQ(param(0), floor->m_id);

  // The reset leaves the pair alone while the hero is outside its box ...
  heroAt(380, 519, 0, 0, floor);
  reset->updateSpecial();
  EXPECT_EQ(param(0), floor->m_id);
  // ... and lays the crust again once the hero overlaps it (jumping out).
  heroAt(415, 400, 3, 100 * kPx, nullptr);
  reset->updateSpecial();
  EXPECT_TRUE(crustHolds());
}

// Inside the box on the crust, but not walking on it: nothing swaps.
TEST_F(PairSwitchTest, NoSwapUnlessTheHeroWalksOnTheActiveMember) {
  struct Case {
    const char* what;
    jint state, velX;
    bool onCrust;  // else on the passed-through floor
  };
  const Case cases[] = {
      {"standing still", 1, 0, true},
      {"in another state (landing)", 101, 100 * kPx, true},
      {"on the member passed through", 1, 100 * kPx, false},
  };
  for (const Case& c : cases) {
    heroAt(330, 479, c.state, c.velX, c.onCrust ? crust : floor);
    sw->updateSpecial();
    EXPECT_TRUE(crustHolds()) << c.what;
    EXPECT_EQ(param(4), 0) << c.what;
  }
}

}  // namespace
