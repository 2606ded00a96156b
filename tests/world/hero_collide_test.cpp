// The hero's collisions: the box by posture and the stand-up test under a
// low ceiling, the bounds of the hit scans, the landing on a shape's
// vertex with its steepness and flag limits, the corner snag, the place
// beside a slope after a swing (a shape without the touched segment is not
// taken; a way that starts on the slope ends), slope following, the slide
// on and off slippery ground, and the side test of pushed objects.
#include <vector>

#include "world/hero_fixture.h"

namespace {

class HeroCollideTest : public HeroTest {
 protected:
  void TearDown() override {
    cGame::s_level = 0;
    HeroTest::TearDown();
  }

  // Box values in whole pixels.
  static std::vector<jint> boxPx(IntArray* box) {
    std::vector<jint> v;
    for (jint k = 0; k < 4; ++k) v.push_back((*box)[k] / kPx);
    return v;
  }

  // The hero's displacement of this frame and its world box widened by it,
  // as the update pass leaves them before the contacts.
  void moving(jint dxPx, jint dyPx) {
    hero->m_moveX = dxPx * kPx;
    hero->m_moveY = dyPx * kPx;
    hero->updateWorldBox(hero->m_moveX, hero->m_moveY, false);
  }
};

// -------------------------------------------------------- box, stand-up

TEST_F(HeroCollideTest, BoxByPosture) {
  struct Case {
    jint state;
    std::vector<jint> box;  // px
  };
  const Case cases[] = {
      {0, {-20, -90, 20, 0}},   {1, {-20, -90, 20, 0}},  {102, {-20, -60, 20, 0}}, {104, {-20, -60, 20, 0}},
      {2, {-20, -120, 20, 0}},  {3, {-20, -120, 20, 0}}, {105, {-20, -120, 20, 0}}, {119, {-20, 0, 20, 120}},
      {122, {-20, 0, 20, 60}},  {124, {-20, 0, 20, 60}}, {134, {-20, 0, 20, 120}}, {115, {-20, 0, 20, 120}},
      {133, {-20, -90, 20, 0}},
  };
  for (const Case& c : cases) {
    // A box taller than every posture's: each new one stands as computed.
    (*hero->m_collisionBox)[1] = -1000 * kPx;
    hero->m_state = c.state;
    hero->updateCollisionBox();
    EXPECT_EQ(boxPx(hero->m_collisionBox), c.box) << "state " << c.state;
  }
  // The swing's box is its frame's collision rectangle 0.
  hero->setBehaviourState(106);
  ASSERT_EQ(hero->m_anim->m_anim, 40);
  hero->updateCollisionBox();
  EXPECT_EQ(boxPx(hero->m_collisionBox), (std::vector<jint>{0, -80, 120, -40}));
}

TEST_F(HeroCollideTest, StandingUpNeedsRoom) {
  // Key 2 held: down into the crouch (104, then 102); released: 103 (still
  // the low box), then standing (0) with the standing box.
  auto crouchAndRise = [&] {
    hold({2});
    for (int i = 0; i < 10 && hero->m_state != 102; ++i) step();
    ASSERT_EQ(hero->m_state, 102);
    EXPECT_EQ((*hero->m_collisionBox)[1], -60 * kPx);
    release();
    step();
    EXPECT_EQ(hero->m_state, 103);
    EXPECT_EQ((*hero->m_collisionBox)[1], -60 * kPx);
    for (int i = 0; i < 10 && hero->m_state != 0; ++i) step();
    ASSERT_EQ(hero->m_state, 0);
  };
  const jint y = hero->m_y;
  crouchAndRise();
  EXPECT_EQ((*hero->m_collisionBox)[1], -90 * kPx);
  EXPECT_EQ(hero->m_y, y);

  // Under a ceiling 75 px up the rise is blocked: the box stays 60 high
  // and the hero stays where it stands.
  cActor* ceiling = addShapeOwner({{kStartX - 200, kStartY - 75}, {kStartX + 200, kStartY - 75}});
  ASSERT_NE(ceiling, nullptr);
  ceiling->activate();
  crouchAndRise();
  EXPECT_EQ((*hero->m_collisionBox)[1], -60 * kPx);
  steps(3);
  EXPECT_EQ(hero->m_state, 0);
  EXPECT_TRUE(hero->isOnGround());
  EXPECT_EQ(hero->m_y, y);
  EXPECT_EQ((*hero->m_collisionBox)[1], -60 * kPx);

  // Walking out from under it: the next posture change has room.
  hold({4});
  for (int i = 0; i < 40 && hero->m_x < (kStartX + 300) * kPx; ++i) step();
  release();
  for (int i = 0; i < 10 && hero->m_state != 0; ++i) step();
  EXPECT_EQ((*hero->m_collisionBox)[1], -90 * kPx);
}

// --------------------------------------------------------------- bounds

TEST_F(HeroCollideTest, BoundsOfTheScans) {
  const jint x = kStartX + 50;
  hero->m_x = x * kPx;
  hero->m_y = kStartY * kPx;
  hero->m_state = 113;
  IntArray* r = hero->getBounds();
  ASSERT_EQ(r, cActor::s_scratchRect);
  // The view is (kStartX - 320, kStartY - 400)..(kStartX + 320, kStartY + 80).
  EXPECT_EQ(boxPx(r), (std::vector<jint>{x, kStartY - 400, kStartX + 320, kStartY + 80}));
  hero->setFlipX(true);
  EXPECT_EQ(boxPx(hero->getBounds()), (std::vector<jint>{kStartX - 320, kStartY - 400, x, kStartY + 80}));
  // The whip: its frame's rectangle 0 at the hero.
  hero->setFlipX(false);
  hero->setBehaviourState(108);
  hero->m_x = x * kPx;
  hero->m_y = kStartY * kPx;
  EXPECT_EQ(boxPx(hero->getBounds()), (std::vector<jint>{x, kStartY - 80, x + 120, kStartY - 40}));
}

// ------------------------------------------------------- vertex landing

TEST_F(HeroCollideTest, VertexLandingBySteepnessAndFlags) {
  // Falling 30 px this frame from 200 px above the floor: the box bottom
  // sweeps 30 px. The segment's first point (10 px right, 20 px below the
  // box bottom's start) lies in the swept box, its second one below it.
  const jint x0 = kStartX, y0 = kStartY - 200;
  struct Case {
    const char* name;
    jint angle;
    jint value;
    jint moveY;
    bool lands;
  };
  const Case cases[] = {
      {"angle 40", 40, 0, 30, true},
      {"angle 60 (near vertical)", 60, 0, 30, false},
      {"angle 50", 50, 0, 30, true},
      {"angle 190 (near vertical)", 190, 0, 30, false},
      {"flag 0x100", 40, 0x100, 30, false},
      {"rising", 40, 0, -30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cActor* s = addShapeOwner({{x0 + 10, y0 + 20}, {x0 + 20, y0 + 50}}, c.value);
    ASSERT_NE(s, nullptr);
    setSegmentAngle(shapeIndexOf(s), 0, c.angle);
    hero->m_state = 0;
    hero->m_x = x0 * kPx;
    hero->m_y = y0 * kPx;
    hero->m_groundId = -1;
    hero->m_contactId = -1;
    moving(0, c.moveY);
    const jint before = hero->m_moveY;
    EXPECT_EQ(hero->collideSlope(hero, s, 0), c.lands ? 1 : 0);
    if (c.lands) {
      // The box bottom ends on the point.
      EXPECT_EQ(hero->m_moveY, 20 * kPx);
      EXPECT_EQ((*hero->m_worldCollisionBox)[3], (y0 + 20) * kPx);
      EXPECT_EQ(hero->m_groundId, s->m_id);
    } else {
      EXPECT_EQ(hero->m_moveY, before);
      EXPECT_EQ(hero->m_groundId, -1);
    }
  }
  // Both ends outside the box: no contact.
  cActor* s = addShapeOwner({{x0 - 40, y0 + 20}, {x0 + 40, y0 + 40}});
  ASSERT_NE(s, nullptr);
  setSegmentAngle(shapeIndexOf(s), 0, 10);
  hero->m_y = y0 * kPx;
  moving(0, 30);
  EXPECT_EQ(hero->collideSlope(hero, s, 0), 0);
  // No such segment: no contact.
  EXPECT_EQ(hero->collideSlope(hero, s, 1), 0);
}

TEST_F(HeroCollideTest, CornerSnag) {
  // Moving right 10 px and down 10 px; the segment's end point (25 px
  // right, 5 px up) lies inside the swept box and the segment crosses its
  // right edge, not its bottom one.
  const jint x0 = kStartX, y0 = kStartY - 100;
  cActor* s = addShapeOwner({{x0 + 25, y0 + 5}, {x0 + 60, y0 - 40}});
  ASSERT_NE(s, nullptr);
  hero->m_x = x0 * kPx;
  hero->m_y = y0 * kPx;
  moving(10, 10);
  EXPECT_EQ(hero->snapToShapeCorner(hero, s, 0), 1);
  // The right edge stops at the corner's x.
  EXPECT_EQ(hero->m_moveY, 10 * kPx);
  EXPECT_EQ(hero->m_moveX, 5 * kPx);
  // Standing still: nothing to snag.
  moving(0, 0);
  EXPECT_EQ(hero->snapToShapeCorner(hero, s, 0), 0);
  EXPECT_EQ(hero->m_moveX, 0);
  // Falling 10 px onto an end point 5 px below the box: the bottom edge
  // stops on it; the diagonal of a fall straight down misses the segment.
  cActor* t = addShapeOwner({{x0 + 25, y0 + 5}, {x0 + 30, y0 + 30}});
  ASSERT_NE(t, nullptr);
  hero->m_x = (x0 + 10) * kPx;
  moving(0, 10);
  EXPECT_EQ(hero->snapToShapeCorner(hero, t, 0), 1);
  EXPECT_EQ(hero->m_moveY, 5 * kPx);
  EXPECT_EQ(hero->m_moveX, 0);
}

TEST_F(HeroCollideTest, ShapeContactSnagsCornersOnTheirLevels) {
  // No corner of the box meets the segment on its way, so cActor's contact
  // does nothing; the segment crosses the swept box's right edge with its
  // first point inside: the corner snag stops the move 5 px short.
  const jint x0 = kStartX, y0 = kStartY - 100;
  cActor* s = addShapeOwner({{x0 + 25, y0 - 30}, {x0 + 60, y0 - 60}});
  ASSERT_NE(s, nullptr);
  struct Case {
    jint level, moveX;  // px
  };
  for (const Case& c : {Case{2, 10}, Case{3, 5}, Case{4, 10}, Case{5, 5}, Case{8, 5}, Case{9, 5}}) {
    cGame::s_level = c.level;
    hero->m_x = x0 * kPx;
    hero->m_y = y0 * kPx;
    moving(10, 10);
    EXPECT_EQ(hero->collideShape(hero, s, 0), 0) << "level " << c.level;
    EXPECT_EQ(hero->m_moveX, c.moveX * kPx) << "level " << c.level;
    EXPECT_EQ(hero->m_moveY, 10 * kPx) << "level " << c.level;
  }
}

// --------------------------------------------------- the end of a swing

class SwingEndTest : public HeroCollideTest {
 protected:
  static constexpr jint kX = kStartX, kY = kStartY - 300;
  // The hero swinging at (kX + dx, kY): its bounds (kX + dx, kY - 80)..(kX
  // + dx + 120, kY - 40) px.
  void swingingAt(jint dx) {
    hero->setBehaviourState(106);
    hero->m_x = (kX + dx) * kPx;
    hero->m_y = kY * kPx;
    std::vector<jint> r = boxPx(hero->getBounds());
    ASSERT_EQ(r, (std::vector<jint>{kX + dx, kY - 80, kX + dx + 120, kY - 40}));
  }
  // A slope shape (flag 0x2000: the hero goes to its left) whose segment 3
  // runs up the line x = kX + 150.
  cActor* slope() {
    cActor* s = addShapeOwner({{kX + 100, kY - 200},
                               {kX + 120, kY - 150},
                               {kX + 140, kY - 120},
                               {kX + 150, kY - 100},
                               {kX + 150, kY + 50}},
                              0x2000);
    EXPECT_NE(s, nullptr);
    return s;
  }
};

TEST_F(SwingEndTest, BesideTheSlopeThatTheWayMeets) {
  ASSERT_NE(slope(), nullptr);
  swingingAt(0);
  hero->m_contactBits = 3 << 16;
  // The probe (centre 60, moved 60 toward the slope's side) at 120: the
  // way to it stays left of the slope, so the hero goes below the probe.
  hero->placeBesideSlope(kX * kPx, kY * kPx);
  EXPECT_EQ(hero->m_x, (kX + 120) * kPx);
  EXPECT_EQ(hero->m_y, (kY - 40) * kPx);

  // From 100 px right the way to the probe (220) crosses it: the probe goes
  // back to 149 and the hero stands half its width left of it.
  swingingAt(100);
  hero->placeBesideSlope((kX + 100) * kPx, kY * kPx);
  EXPECT_EQ(hero->m_x, (kX + 149 - 60) * kPx);
  EXPECT_EQ(hero->m_y, (kY - 40) * kPx);
}

TEST_F(SwingEndTest, ShapeWithoutTheTouchedSegmentIsNotTaken) {
  // A two-point slope shape (segment 0 only) on the line of the other
  // slope's segment 3; the hero's touched segment is 3.
  cActor* twoPoints = addShapeOwner({{kX + 150, kY - 100}, {kX + 150, kY + 50}}, 0x2000);
  ASSERT_NE(twoPoints, nullptr);
  swingingAt(100);
  hero->m_contactBits = 3 << 16;
  hero->placeBesideSlope((kX + 100) * kPx, kY * kPx);
  // Not taken: below the shifted probe (160 + 60).
  EXPECT_EQ(hero->m_x, (kX + 220) * kPx);
  EXPECT_EQ(hero->m_y, (kY - 40) * kPx);

  // A later shape that has segment 3 is taken, the first one's shift kept.
  ASSERT_NE(slope(), nullptr);
  swingingAt(100);
  hero->placeBesideSlope((kX + 100) * kPx, kY * kPx);
  EXPECT_EQ(hero->m_x, (kX + 149 - 60) * kPx);
}

TEST_F(SwingEndTest, WayStartingOnTheSlopeEnds) {
  ASSERT_NE(slope(), nullptr);
  swingingAt(0);
  hero->m_contactBits = 3 << 16;
  cGame::s_worldWidth = 1000;
  // (kX + 150, kY) lies on segment 3: every way from it to a probe left of
  // the slope's line meets the slope at its start. The probe (120) walks
  // the level's width and stops.
  hero->placeBesideSlope((kX + 150) * kPx, kY * kPx);
  EXPECT_EQ(hero->m_x, (kX + 120 - 1000 - 60) * kPx);
  EXPECT_EQ(hero->m_y, (kY - 40) * kPx);
  cGame::s_worldWidth = 0;
}

// -------------------------------------------------------- slope, slide

TEST_F(HeroCollideTest, FollowSlopeAddsOnlyDownhill) {
  struct Case {
    const char* name;
    jint state, angle, velX, slideVelX;
    bool onGround;
    jint expectVelY;
  };
  const jint t = cGame::tan(16);  // about 0.41 in 8.8
  ASSERT_GT(t, 0);
  const jint v = 400 * kPx;
  const Case cases[] = {
      {"downhill walking", 1, 16, v, 0, true, (t * v) >> 8},
      {"uphill walking", 1, 16, -v, 0, true, 0},
      {"downhill slide", 0, 16, 0, v, true, (t * v) >> 8},
      {"both", 1, 16, v, v, true, 2 * ((t * v) >> 8)},
      {"in the air", 3, 16, v, 0, false, 0},
      {"jumping", 2, 16, v, 0, true, 0},
      {"swimming up", 132, 16, v, 0, true, 0},
  };
  for (const Case& c : cases) {
    hero->m_state = c.state;
    hero->m_angle = c.angle;
    hero->m_velX = c.velX;
    hero->m_slideVelX = c.slideVelX;
    hero->m_velY = 0;
    hero->m_groundId = c.onGround ? floor->m_id : -1;
    hero->followSlope();
    EXPECT_EQ(hero->m_velY, c.expectVelY) << c.name;
  }
}

TEST_F(HeroCollideTest, SlideOnAndOffSlipperyGround) {
  // On slippery ground in a standing state the slide gathers 200 px/s^2
  // signed by the slope (10 px/s a tick); walking stops it.
  hero->setFlags(cActor::kFlagSlippery);
  hero->m_state = 0;
  hero->m_angle = 0;
  hero->m_slideVelX = 0;
  hero->updateSlide();
  EXPECT_EQ(hero->m_slideAccelX, 200 * kPx);
  EXPECT_EQ(hero->m_slideVelX, 10 * kPx);
  hero->m_angle = 100;  // second half of the half turn: negated
  hero->updateSlide();
  EXPECT_EQ(hero->m_slideAccelX, -200 * kPx);
  EXPECT_EQ(hero->m_slideVelX, 0);
  hero->m_state = 1;
  hero->m_slideVelX = 50 * kPx;
  hero->updateSlide();
  EXPECT_EQ(hero->m_slideVelX, 0);
  EXPECT_EQ(hero->m_slideAccelX, 0);

  // A landing's speed becomes three quarters of it as slide, by slope.
  hero->clearFlags(cActor::kFlagSlippery);
  hero->m_angle = 0;
  hero->m_slideImpulse = 400 * kPx;
  hero->updateSlide();
  EXPECT_EQ(hero->m_slideImpulse, 0);
  EXPECT_EQ(hero->m_slideVelX, (300 - 40) * kPx);
  EXPECT_EQ(hero->m_slideAccelX, -800 * kPx);
  hero->m_angle = 200;
  hero->setSlideFromSpeed(400 * kPx);
  EXPECT_EQ(hero->m_slideVelX, -300 * kPx);
  EXPECT_EQ(hero->signBySlope(7), -7);
  hero->m_angle = 64;
  EXPECT_EQ(hero->signBySlope(7), 7);
}

// ------------------------------------------------------- pushed objects

TEST_F(HeroCollideTest, AgainstAPushedBox) {
  Rooted<IntArray> box(IntArray::create(4));
  ASSERT_NE(box.get(), nullptr);
  // A crate (pixels from the hero, standing with box -20..20 x -90..0).
  auto crate = [&](jint l, jint t, jint r, jint b) {
    (*box)[0] = (kStartX + l) * kPx;
    (*box)[1] = (kStartY + t) * kPx;
    (*box)[2] = (kStartX + r) * kPx;
    (*box)[3] = (kStartY + b) * kPx;
  };
  hero->m_x = kStartX * kPx;
  hero->m_y = kStartY * kPx;
  hero->m_moveX = 0;
  hero->updateWorldBox(0, 0, false);
  crate(15, -40, 60, 0);
  EXPECT_TRUE(hero->isAgainst(box.get(), false, false));
  EXPECT_FALSE(hero->isAgainst(box.get(), false, true));  // its top line is above the crate
  EXPECT_FALSE(hero->isAgainst(box.get(), true, false));  // facing the wrong way
  crate(15, -95, 60, -85);
  EXPECT_TRUE(hero->isAgainst(box.get(), false, true));
  crate(25, -40, 60, 0);  // not overlapping
  EXPECT_FALSE(hero->isAgainst(box.get(), false, false));
  // The line is the box after this frame's move: moving 10 px right, the
  // crate 5 px past the box edge is met.
  hero->m_moveX = 10 * kPx;
  hero->updateWorldBox(hero->m_moveX, 0, false);
  EXPECT_TRUE(hero->isAgainst(box.get(), false, false));

  // In the air, running into it stops the hero; on the ground it does not.
  hero->m_moveX = 0;
  crate(15, -40, 60, 0);
  hero->m_velX = 300 * kPx;
  hero->m_groundId = floor->m_id;
  hero->isAgainst(box.get(), false, false);
  EXPECT_EQ(hero->m_velX, 300 * kPx);
  hero->m_groundId = -1;
  hero->isAgainst(box.get(), false, false);
  EXPECT_EQ(hero->m_velX, 0);
}

}  // namespace
