// Collision shapes and slopes: the segment intersection, the shape contact
// of a mover's corners (ground, ceiling, one-way ground, walls and the
// steepness limits), the checks on the shape index and the segment, slope
// following, snapping onto a segment, walking onto the next segment and
// across shapes, the set-up attachments of type 5 and the pair swap.
#include <gtest/gtest.h>

#include "world/shape_fixture.h"

namespace {

constexpr jint kPx = 256;

class ShapeContactTest : public ShapeTest {
 protected:
  void TearDown() override {
    cGame::s_level = 0;
    ShapeTest::TearDown();
  }

  // A plain actor (type 3: no contact response of its own) at (x, y) px
  // with the box (l, t, r, b) px, in the actor table and list 1.
  cActor* mover(jint id, jint x, jint y, jint l = -5, jint t = -10, jint r = 5, jint b = 0, jint type = 3) {
    cActor* a = add(type, id, x, y);
    EXPECT_NE(a, nullptr);
    if (!a) return nullptr;
    a->m_moveX = a->m_moveY = 0;
    setBoxPx(a, l, t, r, b);
    return a;
  }

  // What the update pass does before a mover's first collision iteration:
  // the displacement in the world box, the box kept as the examined extent,
  // the contact record rolled.
  static void beginCollision(cActor* m, jint moveX, jint moveY) {
    m->m_moveX = moveX;
    m->m_moveY = moveY;
    m->updateWorldBox(moveX, moveY, false);
    for (jint k = 0; k < 4; ++k) (*cActor::s_scratchBoxA)[k] = (*m->m_worldCollisionBox)[k];
    cActor::s_touchCount = 0;
    cActor::s_contactPasses = 0;
    m->m_prevContactBits = m->m_contactBits;
    m->m_prevContactHigh = m->m_contactBits >> 16;
    m->m_prevContactId = m->m_contactId;
    m->m_prevGroundId = m->m_groundId;
    m->m_contactBits = 0;
    m->m_contactId = -1;
    m->m_groundId = -1;
  }

  // A point (dx, dy) px from the origin, about len px away, whose segment
  // angle (cGame::atan2 of the 8.8 differences) is angle.
  static Pt pointAtAngle(jint angle, jint len) {
    for (jint dx = 0; dx <= len; ++dx)
      for (jint dy = 1; dy <= len; ++dy)
        if (dx * dx + dy * dy >= (len - 3) * (len - 3) && dx * dx + dy * dy <= len * len &&
            cGame::atan2(dx * kPx, dy * kPx) == angle)
          return {dx, dy};
    ADD_FAILURE() << "no point at angle " << angle;
    return {0, len};
  }
};

// ------------------------------------------------------- intersection

TEST_F(ShapeContactTest, SegmentIntersection) {
  struct Case {
    jint x1, y1, x2, y2, x3, y3, x4, y4;
    jint result, x, y;
  };
  const Case cases[] = {
      {0, 0, 10, 10, 0, 10, 10, 0, 1, 5, 5},     // crossing diagonals
      {0, 0, 10, 0, 0, 1, 10, 1, 0, 0, 0},       // parallel
      {0, 0, 10, 0, 5, 0, 20, 0, -1, 0, 0},      // collinear, overlapping
      {0, 0, 10, 10, 20, 0, 30, 10, 0, 0, 0},    // apart
      {0, 0, 10, 0, 10, -5, 10, 5, 1, 10, 0},    // meeting at an end point
      {0, 0, 10, 0, 3, -1, 4, 1, 1, 4, 0},       // 3.5 rounds away from 0
      {0, 0, -10, 0, -3, -1, -4, 1, 1, -4, 0},   // -3.5 likewise
      {0, 0, 10, 0, 3, 1, 4, 5, 0, 0, 0},        // the path stops short
      // A 2000 px segment 30000 px out, crossed half-way by a 200 px path;
      // its products exceed 32 bits.
      {30000 * kPx, 30000 * kPx, 32000 * kPx, 31000 * kPx, 31000 * kPx, 30400 * kPx, 31000 * kPx, 30600 * kPx, 1,
       31000 * kPx, 30500 * kPx},
  };
  for (const Case& c : cases) {
    cGame::s_intersectX = cGame::s_intersectY = 12345;
    const jint r = cGame::intersectSegments(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4);
    EXPECT_EQ(r, c.result) << c.x1 << "," << c.y1 << " " << c.x3 << "," << c.y3;
    if (r == 1) {
      EXPECT_EQ(cGame::s_intersectX, c.x);
      EXPECT_EQ(cGame::s_intersectY, c.y);
    } else {
      EXPECT_EQ(cGame::s_intersectX, 12345) << "no point is written without a crossing";
    }
  }
}

// ------------------------------------------------------ shape contacts

// The mover of each case: id 1 at (x, y) px with the box (-5, -10, 5, 0)
// px; the shape's owner gets id 2.
TEST_F(ShapeContactTest, CornerContacts) {
  struct Case {
    const char* name;
    std::vector<Pt> points;
    jint value, segment;
    jint ownerMoveY;
    jint x, y, moveX, moveY, velY;
    bool stoodOnIt;
    // Expected: the recorded contact bits (0: none), the displacement and
    // the vertical speed after the contact, the angle (-1: unchanged).
    jint bits, moveXOut, moveYOut, velYOut, angle;
  };
  const Case cases[] = {
      {"falling onto flat ground", {{0, 100}, {50, 100}, {200, 100}}, 0, 1, 0,
       100, 98, 0, 5 * kPx, 25600, false, 0x8008, 0, 2 * kPx - 128, 0, 0},
      {"sliding along flat ground", {{0, 100}, {200, 100}}, 0, 0, 0,
       100, 98, 4 * kPx, 4 * kPx, 25600, false, 0x8008, 4 * kPx, 2 * kPx - 128, 0, 0},
      {"head against a ceiling", {{0, 100}, {200, 100}}, 0, 0, 0,
       100, 112, 0, -5 * kPx, -25600, false, 0x8002, 0, -2 * kPx + 128, 0, 0},
      {"one-way ground passes a jump from below", {{0, 100}, {200, 100}}, 0x10, 0, 0,
       100, 103, 0, -5 * kPx, -25600, false, 0, 0, -5 * kPx, -25600, -1},
      {"one-way ground is no ceiling, even for one that stood on it", {{0, 100}, {200, 100}}, 0x10, 0, 0,
       100, 112, 0, -5 * kPx, -25600, true, 0, 0, -5 * kPx, -25600, -1},
      {"one-way ground holds a mover that stood on it", {{0, 100}, {200, 100}}, 0x10, 0, 0,
       100, 101, 0, -2 * kPx, -6400, true, 0x8018, 0, -kPx - 128, -6400, 0},
      {"one-way ground rising with the mover on it", {{0, 100}, {200, 100}}, 0x10, 0, -2 * kPx,
       100, 102, 0, -2 * kPx - 160, -6400, true, 0x8018, 0, -2 * kPx - 128, -6400, 0},
      {"one-way ground rising under a mover that did not stand", {{0, 100}, {200, 100}}, 0x10, 0, -2 * kPx,
       100, 102, 0, -2 * kPx - 160, -6400, false, 0, 0, -2 * kPx - 160, -6400, -1},
      {"falling along a wall", {{300, 0}, {300, 200}}, 0, 0, 0,
       293, 100, 4 * kPx, 6 * kPx, 25600, false, 0, 2 * kPx - 128, 6 * kPx, 25600, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cGame::clearActorTable();
    cGame::s_actorIdBase = 0;
    cActor* m = mover(1, c.x, c.y);
    cActor* owner = addShapeOwner(c.points, c.value);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(owner, nullptr);
    ASSERT_EQ(owner->m_id, 2);
    owner->m_moveY = c.ownerMoveY;
    m->m_velY = c.velY;
    m->m_angle = -1;
    m->m_groundId = c.stoodOnIt ? owner->m_id : -1;
    m->m_contactBits = c.stoodOnIt ? (c.segment << 16) | 0x8008 : 0;
    beginCollision(m, c.moveX, c.moveY);

    EXPECT_FALSE(m->collideShape(m, owner, c.segment));
    EXPECT_EQ(m->m_moveX, c.moveXOut);
    EXPECT_EQ(m->m_moveY, c.moveYOut);
    EXPECT_EQ(m->m_velY, c.velYOut);
    EXPECT_EQ(m->m_angle, c.angle);
    if (c.bits) {
      EXPECT_EQ(m->m_contactBits & 0xFFFF, c.bits);
      EXPECT_EQ(m->m_contactBits >> 16, c.segment);
      EXPECT_EQ(m->m_contactId, owner->m_id);
      EXPECT_EQ(m->m_groundId, (c.bits & 8) ? owner->m_id : -1);
    } else {
      EXPECT_EQ(m->m_contactBits, 0);
      EXPECT_EQ(m->m_contactId, -1);
      EXPECT_EQ(m->m_groundId, -1);
    }
    // The world box follows the corrected displacement.
    EXPECT_EQ((*m->m_worldCollisionBox)[3], m->m_y + (m->m_moveY > 0 ? m->m_moveY : 0));
    // Applied, a landing leaves the bottom half a pixel above the segment.
    if (c.bits == 0x8008) {
      m->applyMotion();
      EXPECT_EQ(m->m_y, owner->m_y - 128);
    }
  }
}

// The hero's responses steer the corner contact: a harmful surface is
// handled by the response (the correction stands, nothing is recorded), a
// one-way wall lets it through untouched, and a wall met while rising on
// shape ground is followed by one pixel.
TEST_F(ShapeContactTest, ResponsesSteerTheCorrection) {
  struct Case {
    const char* name;
    std::vector<Pt> points;
    jint value;
    bool onShapeGround;
    jint x, y, moveX, moveY, velY;
    jint moveXOut, moveYOut;
    bool recorded;
  };
  const Case cases[] = {
      {"landing on a harmful surface", {{0, 100}, {200, 100}}, 0x80, false,
       100, 98, 0, 5 * kPx, 25600, 0, 2 * kPx - 128, false},
      {"running into a wall that lets it pass", {{300, 0}, {300, 200}}, 0x400, false,
       293, 100, 4 * kPx, -2 * kPx, -2560, 4 * kPx, -2 * kPx, false},
      {"rising into a wall while on shape ground", {{300, 0}, {300, 200}}, 0, true,
       293, 100, 4 * kPx, -2 * kPx, -2560, 2 * kPx - 128, 0, false},
      {"rising into a wall in the air", {{300, 0}, {300, 200}}, 0, false,
       293, 100, 4 * kPx, -2 * kPx, -2560, 2 * kPx - 128, -2 * kPx, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cGame::clearActorTable();
    cGame::s_actorIdBase = 0;
    cActor* hero = mover(1, c.x, c.y, -5, -10, 5, 0, 1);
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(hero->classId(), cHero::kClassId);
    cActor* floor = addShapeOwner({{0, 100}, {600, 100}});
    cActor* owner = addShapeOwner(c.points, c.value);
    ASSERT_NE(owner, nullptr);
    hero->m_flags |= cActor::kFlagStands;
    hero->m_velY = c.velY;
    beginCollision(hero, c.moveX, c.moveY);
    if (c.onShapeGround) hero->m_groundId = floor->m_id;
    // Blinking: the surface's blow is ignored, its response throws the hero.
    static_cast<cHero*>(hero)->m_invulnerableTime = 1000;

    hero->collideShape(hero, owner, 0);
    EXPECT_EQ(hero->m_moveX, c.moveXOut);
    EXPECT_EQ(hero->m_moveY, c.moveYOut);
    EXPECT_EQ(hero->m_contactId == owner->m_id, c.recorded);
    if (c.value & 0x80) {
      EXPECT_EQ(hero->m_state, 5) << "hit";
      EXPECT_LT(hero->m_velY, 0) << "thrown up by the response, not stopped by the landing";
      EXPECT_EQ(hero->m_angle, 0);
    }
  }
}

// Steepness: within 20 degrees of the vertical a segment is a wall for a
// bottom corner, within 40 degrees for a top corner.
TEST_F(ShapeContactTest, SteepSegmentsAreWalls) {
  struct Case {
    jint angle;
    bool topCorner;
    jint value;
    bool wall;
  };
  const Case cases[] = {
      {60, false, 0, true}, {60, true, 0, true}, {40, false, 0, false}, {40, true, 0, true},
      {60, false, 0x100, false},  // a shape without walls
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "angle " << c.angle << (c.topCorner ? " top" : " bottom"));
    cGame::clearActorTable();
    cGame::s_actorIdBase = 0;
    // The mover moves 10 px right from x = 298 with a 30 px tall box; only
    // its right corner at y = 110 reaches the segment, which runs from
    // (300, 100) about 35 px down to the right.
    cActor* m = c.topCorner ? mover(1, 298, 140, -20, -30, 0, 0) : mover(1, 298, 110, -20, -30, 0, 0);
    const Pt d = pointAtAngle(c.angle, 35);
    cActor* owner = addShapeOwner({{300, 100}, {300 + d.x, 100 + d.y}}, c.value);
    ASSERT_NE(owner, nullptr);
    ASSERT_EQ((*static_cast<IntArray*>(cGame::s_shapeAngles->get(shapeIndexOf(owner))))[0], c.angle);
    m->m_angle = -1;
    beginCollision(m, 10 * kPx, 0);
    const jint cornerX = m->m_x, cornerY = 110 * kPx;
    ASSERT_EQ(cGame::intersectSegments(owner->m_x, owner->m_y, owner->m_x + d.x * kPx, owner->m_y + d.y * kPx, cornerX,
                                       cornerY, cornerX + 10 * kPx, cornerY),
              1);
    const jint ix = cGame::s_intersectX;

    EXPECT_FALSE(m->collideShape(m, owner, 0));
    if (c.wall) {
      EXPECT_EQ(m->m_contactId, -1) << "a wall contact is not recorded";
      EXPECT_EQ(m->m_angle, -1);
      EXPECT_EQ(m->m_moveX, ix - cornerX - 128) << "stops half a pixel off the wall";
      EXPECT_EQ(m->m_moveY, 0);
    } else {
      EXPECT_EQ(m->m_contactId, owner->m_id);
      EXPECT_EQ(m->m_contactBits & 0xFFFF, c.value | 0x8000 | (c.topCorner ? 2 : 8));
      EXPECT_EQ(m->m_angle, c.angle);
    }
  }
}

// A correction that pushes the mover's box beyond the space examined so
// far asks for another iteration, at most five times over.
TEST_F(ShapeContactTest, WallPushingOutOfTheExaminedSpaceAsksForAnotherIteration) {
  cActor* m = mover(1, 293, 100);
  cActor* owner = addShapeOwner({{300, 0}, {300, 200}});
  ASSERT_NE(owner, nullptr);
  beginCollision(m, 4 * kPx, 6 * kPx);
  // The extent seen so far ends above the mover's new bottom.
  (*cActor::s_scratchBoxA)[3] -= 3 * kPx;
  EXPECT_TRUE(m->collideShape(m, owner, 0));
  EXPECT_EQ((*cActor::s_scratchBoxA)[3], (*m->m_worldCollisionBox)[3]) << "the extent grows to the box";
  // Past five iterations the correction stands without a request.
  beginCollision(m, 4 * kPx, 6 * kPx);
  (*cActor::s_scratchBoxA)[3] -= 3 * kPx;
  cActor::s_contactPasses = 5;
  EXPECT_FALSE(m->collideShape(m, owner, 0));
}

// A shape index outside the loaded shapes, a missing shape, an owner
// without record, a too short shape and a segment without its end point
// give no contact and change nothing.
TEST_F(ShapeContactTest, MissingShapesAndSegmentsGiveNoContact) {
  cActor* m = mover(1, 100, 98);
  cActor* owner = addShapeOwner({{0, 100}, {200, 100}});
  cActor* single = addShapeOwner({{0, 100}});
  cActor* bare = add(3, 9, 0, 100);
  ASSERT_NE(owner, nullptr);
  ASSERT_NE(single, nullptr);
  ASSERT_NE(bare, nullptr);
  bare->m_extraFlags = cActor::kExtraFlagShape;
  bare->m_record = nullptr;
  struct Case {
    const char* name;
    cActor* owner;
    jint recordShape;  // written into record value 7 when >= -1
    jint segment;
  };
  const Case cases[] = {
      {"index past the loaded shapes", owner, 2, 0},
      {"index far past the tables", owner, 30000, 0},
      {"negative index", owner, -1, 0},
      {"owner without record", bare, -2, 0},
      {"shape of one point", single, -2, 0},
      {"segment whose end point is missing", owner, -2, 1},
      {"negative segment", owner, -2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const jint saved = c.owner->recordValue(7);
    if (c.recordShape >= -1) (*c.owner->m_record)[7] = jshort(c.recordShape);
    m->m_velY = 25600;
    beginCollision(m, 0, 5 * kPx);
    EXPECT_FALSE(m->collideShape(m, c.owner, c.segment));
    EXPECT_EQ(m->m_moveY, 5 * kPx);
    EXPECT_EQ(m->m_velY, 25600);
    EXPECT_EQ(m->m_contactId, -1);
    if (c.owner->m_record) (*c.owner->m_record)[7] = jshort(saved);
  }
  // The same mover and segment with the shape in place: it lands.
  beginCollision(m, 0, 5 * kPx);
  m->collideShape(m, owner, 0);
  EXPECT_EQ(m->m_contactId, owner->m_id);
}

// ------------------------------------------------------------- slopes

TEST_F(ShapeContactTest, FollowSlopeAddsTheSpeedThatKeepsAWalkerDown) {
  struct Case {
    jint angle, velX;
    bool onGround;
    jint added;
  };
  const Case cases[] = {
      {0, 25600, true, 0},       // flat
      {32, 25600, true, 25600},  // right, down a slope descending right
      {32, -25600, true, 0},     // left, up that slope
      {96, -25600, true, 25600}, // left, down a slope descending left
      {32, 25600, false, 0},     // in the air
      {32, 1, true, 1},          // p = 256, the least that adds
      {16, 1, true, 0},          // tan 105: p below 256
  };
  cActor* m = mover(1, 100, 100);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "angle " << c.angle << " velX " << c.velX);
    m->m_flags = c.onGround ? cActor::kFlagStands : 0;
    m->m_groundId = c.onGround ? 5 : -1;
    m->m_angle = c.angle;
    m->m_velX = c.velX;
    m->m_velY = 1000;
    m->followSlope();
    EXPECT_EQ(m->m_velY, 1000 + c.added);
  }
}

// ----------------------------------------------------------- snapping

TEST_F(ShapeContactTest, SnapToSegment) {
  cActor* m = mover(1, 100, 100);
  m->m_flags |= cActor::kFlagStands;
  cActor* near = addShapeOwner({{0, 150}, {200, 150}}, 0x40);
  cActor* far = addShapeOwner({{0, 1000}, {200, 1000}});
  ASSERT_NE(near, nullptr);
  ASSERT_NE(far, nullptr);

  // Within reach: lifted 80 px, probed 160 px down onto the segment.
  m->m_moveY = 2 * kPx;
  m->m_velY = 25600;
  m->snapToSegment(near->m_id, 0);
  EXPECT_EQ(m->m_y, 150 * kPx - 128);
  EXPECT_EQ(m->m_groundId, near->m_id);
  EXPECT_EQ(m->m_contactBits, 0x8048 | (0 << 16));
  EXPECT_EQ(m->m_velY, 0);

  // Out of reach: the contact is recorded, and lift and probe both apply.
  m->m_y = 100 * kPx;
  m->m_moveY = 2 * kPx;
  m->m_contactBits = 0;
  m->m_groundId = -1;
  m->snapToSegment(far->m_id, 0);
  EXPECT_EQ(m->m_y, (100 - 80 + 160 + 2) * kPx);
  EXPECT_EQ(m->m_groundId, far->m_id);
  EXPECT_EQ(m->m_contactBits & 0xFFFF, 0x8008);

  // No owner with that id: nothing.
  m->m_y = 100 * kPx;
  m->snapToSegment(77, 0);
  EXPECT_EQ(m->m_y, 100 * kPx);
}

// ------------------------------------------------------------ walking

class WalkTest : public ShapeContactTest {
 protected:
  // A walker that stood on segment k of owner in the previous frame and
  // stands on nothing now, moving by (moveX, 1 px).
  static void stoodOn(cActor* m, cActor* owner, jint k, jint moveX) {
    m->m_flags |= cActor::kFlagStands;
    m->m_prevGroundId = owner->m_id;
    m->m_prevContactHigh = k;
    m->m_groundId = -1;
    m->m_contactId = -1;
    m->m_contactBits = 0;
    m->m_moveX = moveX;
    m->m_moveY = kPx;
    m->updateWorldBox(m->m_moveX, m->m_moveY, false);
  }
};

TEST_F(WalkTest, RightOffTheLastSegmentOntoTheShapeStartingAtItsEnd) {
  cActor* m = mover(1, 102, 99);
  m->m_y = 100 * kPx - 128;
  cActor* a = addShapeOwner({{0, 100}, {100, 100}});
  cActor* b = addShapeOwner({{100, 100}, {200, 100}});
  // The last entry of the table is never searched: a third shape after B.
  ASSERT_NE(addShapeOwner({{500, 500}, {600, 500}}), nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  stoodOn(m, a, 0, 3 * kPx);

  EXPECT_TRUE(m->walkOntoNextSegment());
  EXPECT_EQ(m->m_groundId, b->m_id);
  EXPECT_EQ(m->m_contactBits >> 16, 0) << "segment 0 of the new shape";
  EXPECT_EQ(m->m_y, 100 * kPx - 128) << "lifted 80 px, probed down onto it";
  EXPECT_EQ(m->m_moveX, 0);
}

TEST_F(WalkTest, ToTheNeighbouringSegmentOfTheSameShape) {
  struct Case {
    const char* name;
    std::vector<Pt> points;
    jint k, moveX, x;
    jint segment;  // the segment landed on; -1 none
  };
  const Case cases[] = {
      {"right, onto k + 1", {{0, 100}, {100, 100}, {200, 110}}, 0, 3 * kPx, 102, 1},
      {"left, onto k - 1", {{0, 100}, {100, 100}, {200, 110}}, 1, -3 * kPx, 98, 0},
      {"right where the shape turns back", {{0, 100}, {100, 100}, {50, 110}}, 0, 3 * kPx, 102, -1},
      {"left on a leftward segment, onto k + 1", {{200, 100}, {100, 100}, {0, 100}}, 0, -3 * kPx, 98, 1},
      {"vertical segment", {{100, 0}, {100, 100}, {200, 100}}, 0, 3 * kPx, 102, -1},
      {"onto a steep k + 1: a wall, no ground", {{0, 100}, {100, 100}, {200, 600}}, 0, 3 * kPx, 102, -1},
      {"no horizontal motion", {{0, 100}, {100, 100}, {200, 100}}, 0, 0, 102, -1},
      {"k past the shape", {{0, 100}, {100, 100}, {200, 100}}, 2, 3 * kPx, 102, -1},
      {"k far past the shape", {{0, 100}, {100, 100}, {200, 100}}, 30000, 3 * kPx, 102, -1},
      {"negative k", {{0, 100}, {100, 100}, {200, 100}}, -1, 3 * kPx, 102, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cGame::clearActorTable();
    cGame::s_actorIdBase = 0;
    cActor* m = mover(1, c.x, 99);
    m->m_y = 100 * kPx - 128;
    cActor* owner = addShapeOwner(c.points);
    ASSERT_NE(owner, nullptr);
    stoodOn(m, owner, c.k, c.moveX);
    const jint y = m->m_y, moveX = m->m_moveX, moveY = m->m_moveY;
    const bool landed = m->walkOntoNextSegment();
    EXPECT_EQ(landed, c.segment >= 0);
    if (landed) {
      EXPECT_EQ(m->m_groundId, owner->m_id);
      EXPECT_EQ(m->m_contactBits >> 16, c.segment);
    } else {
      EXPECT_EQ(m->m_y, y) << "unchanged when no ground is found";
      EXPECT_EQ(m->m_moveX, moveX);
      EXPECT_EQ(m->m_moveY, moveY);
      EXPECT_EQ(m->m_groundId, -1);
    }
  }
}

// Walking left off a last segment that runs to the left looks for a shape
// starting at its end point only when that point lies right of the
// owner's origin (its x is compared with a missing next point's 0).
TEST_F(WalkTest, LeftOffALeftwardLastSegmentSearchesOnlyRightOfTheOrigin) {
  struct Case {
    const char* name;
    std::vector<Pt> points;
    jint k;
    bool lands;
  };
  const Case cases[] = {
      {"end point right of the origin", {{0, 100}, {300, 100}, {200, 100}}, 1, true},
      {"end point left of the origin", {{300, 100}, {200, 100}}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cGame::clearActorTable();
    cGame::s_actorIdBase = 0;
    cActor* m = mover(1, 198, 99);
    m->m_y = 100 * kPx - 128;
    cActor* a = addShapeOwner(c.points);
    cActor* b = addShapeOwner({{200, 100}, {100, 100}});
    ASSERT_NE(addShapeOwner({{500, 500}, {600, 500}}), nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    stoodOn(m, a, c.k, -3 * kPx);
    EXPECT_EQ(m->walkOntoNextSegment(), c.lands);
    EXPECT_EQ(m->m_groundId, c.lands ? b->m_id : -1);
  }
}

TEST_F(WalkTest, NothingWhileOnGroundOrInTheCheckedStates) {
  cActor* m = mover(1, 102, 99);
  m->m_y = 100 * kPx - 128;
  cActor* a = addShapeOwner({{0, 100}, {100, 100}, {200, 100}});
  ASSERT_NE(a, nullptr);
  stoodOn(m, a, 0, 3 * kPx);
  m->m_groundId = a->m_id;
  EXPECT_FALSE(m->walkOntoNextSegment()) << "on the ground";
  stoodOn(m, a, 0, 3 * kPx);
  m->m_prevGroundId = -1;
  EXPECT_FALSE(m->walkOntoNextSegment()) << "stood on nothing";
  for (jint state : {2, 132}) {
    stoodOn(m, a, 0, 3 * kPx);
    m->m_state = state;
    EXPECT_FALSE(m->walkOntoNextSegmentChecked()) << state;
  }
  stoodOn(m, a, 0, 3 * kPx);
  m->m_state = 1;
  EXPECT_TRUE(m->walkOntoNextSegmentChecked());
  EXPECT_EQ(m->m_contactBits >> 16, 1);
}

// ------------------------------------------------------------- set-up

TEST_F(ShapeContactTest, Type5AttachesToANearHorizontalSegment) {
  // The type 5 object: box (0, 0, 20, 20) px at (95, 90) (record values 6
  // and 7), value 8 = 2.
  cActor* flatAndSteep = nullptr;
  {
    ASSERT_NE(mover(1, 0, 0), nullptr);
    flatAndSteep = addShapeOwner({{0, 100}, {100, 100}, {110, 0}});    // segment 0 flat, 1 steep
    ASSERT_NE(addShapeOwner({{100, 95}, {300, 95}}, 0x200), nullptr);  // points ignored
  }
  cActor* obj = add(record(5, 50, 95, 90, 0, 0, 20, {20, 2}));
  ASSERT_NE(obj, nullptr);
  obj->initByType();
  ASSERT_NE(obj->m_params, nullptr);
  ASSERT_EQ(obj->m_params->m_length, 2);
  EXPECT_EQ((*obj->m_params)[0], flatAndSteep->m_id);
  EXPECT_EQ((*obj->m_params)[1], 0) << "point 1's own segment is steep: the one before it";

  // A later shape with a point inside overwrites the earlier one; a shape
  // index that names no loaded shape ends the search.
  cActor* later = addShapeOwner({{50, 105}, {105, 105}});
  obj->initByType();
  EXPECT_EQ((*obj->m_params)[0], later->m_id);
  EXPECT_EQ((*obj->m_params)[1], 0);
  (*later->m_record)[7] = 999;  // now names no loaded shape: the search ends before it
  obj->initByType();
  EXPECT_EQ((*obj->m_params)[0], flatAndSteep->m_id);
}

TEST_F(ShapeContactTest, Type5AttachesToShapeMarksAndSwapsThePair) {
  cHero* hero = static_cast<cHero*>(add(1, 1, 150, 100));
  ASSERT_NE(hero, nullptr);
  setBoxPx(hero, -5, -10, 5, 0);
  cActor* first = addShapeOwner({{0, 100}, {50, 100}, {150, 100}}, 0x20);
  cActor* second = addShapeOwner({{120, 105}, {200, 105}, {300, 105}}, 0x40);
  cActor* unmarked = addShapeOwner({{100, 100}, {130, 100}});
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(unmarked, nullptr);
  first->setFlags(cActor::kFlagSwappedOut);
  // The object's box (40, 90)-(130, 110) px holds point 1 of first, point
  // 0 of second and a point of the unmarked shape.
  cActor* obj = add(record(5, 60, 40, 90, 0, 0, 90, {20, 5}));
  ASSERT_NE(obj, nullptr);
  obj->initByType();
  ASSERT_NE(obj->m_params, nullptr);
  ASSERT_EQ(obj->m_params->m_length, 5);
  EXPECT_EQ((*obj->m_params)[0], first->m_id);
  EXPECT_EQ((*obj->m_params)[1], 0) << "point 1: segment 0";
  EXPECT_EQ((*obj->m_params)[2], second->m_id);
  EXPECT_EQ((*obj->m_params)[3], 0) << "point 0: segment 0";
  EXPECT_FALSE(first->hasFlag(cActor::kFlagSwappedOut));
  EXPECT_TRUE(second->hasFlag(cActor::kFlagSwappedOut));

  // The swap: first out, second in, the pair exchanged, the hero put onto
  // second's segment.
  obj->swapPair();
  EXPECT_TRUE(first->hasFlag(cActor::kFlagSwappedOut));
  EXPECT_FALSE(second->hasFlag(cActor::kFlagSwappedOut));
  EXPECT_EQ((*obj->m_params)[0], second->m_id);
  EXPECT_EQ((*obj->m_params)[1], 0);
  EXPECT_EQ((*obj->m_params)[2], first->m_id);
  EXPECT_EQ((*obj->m_params)[3], 0);
  EXPECT_EQ(hero->m_groundId, second->m_id);
  EXPECT_EQ(hero->m_contactBits & 0xFFFF, 0x8048);

  // Unless both members are in list 1, nothing happens.
  second->removeFromList(cActor::kListAll);
  obj->swapPair();
  EXPECT_EQ((*obj->m_params)[0], second->m_id);
  EXPECT_FALSE(second->hasFlag(cActor::kFlagSwappedOut));
}

// Segment indices above 31 survive the candidate list: segment 40 of a
// 45-point shape is the one that collides.
TEST_F(ShapeContactTest, SegmentFortyOfAFortyFivePointShapeCollides) {
  cActor* m = mover(1, 405, 98, -3, -10, 3, 0);
  std::vector<Pt> points;
  for (jint j = 0; j < 45; ++j) points.push_back({10 * j, 100});
  cActor* owner = addShapeOwner(points);
  ASSERT_NE(owner, nullptr);
  m->m_velY = 25600;
  beginCollision(m, 0, 5 * kPx);
  EXPECT_TRUE(m->touchesShape(m->m_worldCollisionBox, owner));
  ASSERT_EQ(cActor::s_touchCount, 1);
  EXPECT_EQ((*cActor::s_touched)[0], 40 | owner->m_id << 16 | 0x8000);
  EXPECT_FALSE(m->resolveContacts());
  EXPECT_EQ(m->m_contactBits >> 16, 40);
  EXPECT_EQ(m->m_moveY, 2 * kPx - 128);
  EXPECT_EQ(m->m_velY, 0);
}

TEST_F(ShapeContactTest, TouchSegmentAddsACandidateOncePerOwner) {
  cActor* m = mover(1, 100, 98);
  cActor* owner = addShapeOwner({{0, 100}, {200, 100}, {300, 300}});
  ASSERT_NE(owner, nullptr);
  beginCollision(m, 0, 5 * kPx);
  EXPECT_TRUE(m->touchSegment(m->m_worldCollisionBox, owner, 0));
  EXPECT_TRUE(m->touchSegment(m->m_worldCollisionBox, owner, 0));
  EXPECT_FALSE(m->touchSegment(m->m_worldCollisionBox, owner, 1)) << "segment 1 lies right of the box";
  ASSERT_EQ(cActor::s_touchCount, 1);
  EXPECT_EQ((*cActor::s_touched)[0], 0 | owner->m_id << 16 | 0x8000);
  // Touching the owner already in contact: touched, not added.
  cActor::s_touchCount = 0;
  m->m_contactId = owner->m_id;
  EXPECT_TRUE(m->touchSegment(m->m_worldCollisionBox, owner, 0));
  EXPECT_EQ(cActor::s_touchCount, 0);
}

}  // namespace
