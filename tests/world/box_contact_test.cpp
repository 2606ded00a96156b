// Collision boxes by type and box contacts between actors: landings,
// hits from below, one-way platforms, side contacts and the mover's own
// side, equal motion, boxes that never correct the vertical move, the two
// passes of one resolution iteration, shape candidates with their whole
// segment index, the carry by moving platforms, and settling a new actor
// on the box or shape below it.
#include <gtest/gtest.h>

#include <array>

#include "world/shape_fixture.h"

namespace {

using Box = std::array<jint, 4>;

constexpr jint kPx = 256;

class BoxContactTest : public ShapeTest {
 protected:
  void SetUp() override {
    ShapeTest::SetUp();
    SpriteSource src = testSpriteSource();
    // Frame 1's collision rectangle (-4, -6, 6 x 6) is narrower than its
    // bounding box (-4, -6, 8 x 6), so the two sources of a box differ.
    src.collisionRects = {{0, 0, 4, 4}, {-10, -20, 20, 20}, {-4, -6, 6, 6}};
    src.frames[0].rectCount = 2;
    sprite = loadSprite(src);
    ASSERT_NE(sprite.get(), nullptr);
    cActor::s_touchCount = 0;
    cActor::s_carryXDone = 0;
  }
  void TearDown() override {
    sprite = nullptr;
    ShapeTest::TearDown();
  }

  static Box px(jint l, jint t, jint r, jint b) { return {l * kPx, t * kPx, r * kPx, b * kPx}; }
  static void set(IntArray* a, const Box& b) {
    for (jint k = 0; k < 4; ++k) (*a)[k] = b[size_t(k)];
  }
  static Box get(IntArray* a) { return {(*a)[0], (*a)[1], (*a)[2], (*a)[3]}; }

  VXLibPlayer* givePlayer(cActor* a, jint anim, jint frame, jint flags = 0) {
    VXLibPlayer* p = VXLibPlayer::VXLibPlayer_sprite(sprite.get(), 0, 0);
    EXPECT_NE(p, nullptr);
    a->m_anim = p;
    p->m_anim = anim;
    p->m_frame = frame;
    p->m_flags = flags;
    return p;
  }

  // An actor of type at (x, y) px with the relative box (px) and this
  // frame's displacement, its world box swept over it.
  cActor* place(jint type, jint id, jint x, jint y, const Box& box, jint moveX = 0, jint moveY = 0,
                jint flags = 0) {
    cActor* a = add(type, id, x, y, flags);
    EXPECT_NE(a, nullptr);
    if (!a) return nullptr;
    set(a->m_collisionBox, box);
    a->m_moveX = moveX;
    a->m_moveY = moveY;
    a->m_contactId = a->m_groundId = -1;
    a->m_contactBits = 0;
    a->updateWorldBox(moveX, moveY, false);
    return a;
  }
  // A standing mover (type 3, flag 0x400), 20 x 20 px above its position.
  cActor* mover(jint x, jint y, jint moveX, jint moveY, jint id = 10) {
    return place(3, id, x, y, px(-10, -20, 10, 0), moveX, moveY, cActor::kFlagStands);
  }
  // A resting 100 x 20 px block whose top is at y px.
  cActor* block(jint type, jint id, jint x, jint top, jint moveX = 0, jint moveY = 0) {
    return place(type, id, x, top, px(-50, 0, 50, 20), moveX, moveY);
  }
  static void touch(std::initializer_list<jint> entries) {
    jint n = 0;
    for (jint e : entries) (*cActor::s_touched)[n++] = e;
    cActor::s_touchCount = n;
  }
  static jint boxEntry(cActor* other, jint kind) { return kind | other->m_id << 16 | 0x2000; }
  static jint segmentEntry(cActor* owner, jint segment) { return segment | owner->m_id << 16 | 0x8000; }
  // A flat floor at y = 300 px of 45 points 20 px apart from x = 0:
  // segment k runs from 20 k to 20 k + 20 px.
  static cActor* longFloor() {
    std::vector<Pt> points;
    for (jint i = 0; i < 45; ++i) points.push_back({20 * i, 300});
    return addShapeOwner(points);
  }

  Rooted<Bsprite> sprite;
};

// ------------------------------------------------------------ box by type

TEST_F(BoxContactTest, CollisionBoxByType) {
  struct Case {
    jint type;
    std::initializer_list<jint> params;  // record values 7 on
    jint anim;                           // record value 6
    Box expected;
  };
  const Case cases[] = {
      {2, {0, -5, -6, 30, 40}, 0, px(-5, -6, 25, 34)},
      {5, {7}, 12, px(0, 0, 12, 7)},
      {10, {9}, 3, px(0, 0, 3, 9)},
      {11, {2}, 4, px(0, 0, 4, 2)},
      {8, {}, 0, px(-40, -50, 40, 0)},
      {9, {}, 0, px(-36, -120, 36, 0)},
      {15, {}, 0, px(-20, -20, 20, 20)},
      {37, {}, 0, px(-20, -20, 20, 20)},
      {18, {-8, -16, 24, 32}, 0, px(-8, -16, 16, 16)},
      {24, {}, 0, px(-20, -40, 20, 0)},
      {29, {0, 2}, 0, px(-40, -80, 30, 0)},
      {29, {0, 1}, 0, px(-40, -80, 40, 0)},
      {32, {}, 0, px(-40, -120, 40, 0)},
      {38, {}, 0, px(-60, -100, 60, 0)},
  };
  jint id = 100;
  for (const Case& c : cases) {
    cActor* a = add(record(c.type, id++, 500, 400, 0, 0, c.anim, c.params));
    ASSERT_NE(a, nullptr);
    a->updateCollisionBox();
    EXPECT_EQ(get(a->m_collisionBox), c.expected) << "type " << c.type;
  }

  // The world box is placed at the position and swept over the move.
  cActor* a = add(record(8, id++, 500, 400));
  a->m_moveX = 3 * kPx;
  a->m_moveY = -2 * kPx;
  a->updateCollisionBox();
  EXPECT_EQ(get(a->m_worldCollisionBox), px(460, 348, 543, 400));

  // Type 6 takes its parameters as stored (8.8, set up from its record).
  cActor* six = add(record(6, id++, 100, 200, 0, 0, 0, {0, 5, 0, 0, 30, 40, 60}));
  ASSERT_NE(six, nullptr);
  six->initByType();
  ASSERT_NE(six->m_params, nullptr);
  const IntArray& p = *six->m_params;
  EXPECT_EQ(get(six->m_collisionBox), (Box{p[5], p[1], p[6], p[2]}));
  EXPECT_EQ(get(six->m_collisionBox), px(130, 205, 160, 240));
}

TEST_F(BoxContactTest, FrameBoxesByType) {
  // Animation 0, frame 1: bounding box (-4, -6, 8 x 6), collision
  // rectangle (-4, -6, 6 x 6), offset (3, -2).
  struct Case {
    jint type;
    Box expected;
  };
  const Case cases[] = {
      {7, px(-1, -8, 7, -2)},   {30, px(-1, -8, 7, -2)}, {3, px(-1, -8, 7, -2)},
      {36, px(-1, -8, 5, -2)},  {40, px(-1, -8, 5, -2)},
      {43, px(-1, -16, 7, 1)},  // 8 px higher at the top, 3 px lower at the bottom
  };
  jint id = 100;
  for (const Case& c : cases) {
    cActor* a = add(c.type, id++, 50, 50);
    ASSERT_NE(a, nullptr);
    givePlayer(a, 0, 1);
    a->updateCollisionBox();
    EXPECT_EQ(get(a->m_collisionBox), c.expected) << "type " << c.type;
  }
  // Without an animation the box stays as it was, type 43's too (it does
  // not grow with every call).
  for (jint type : {7, 36, 43}) {
    cActor* a = add(type, id++, 50, 50);
    ASSERT_NE(a, nullptr);
    a->m_anim = nullptr;
    set(a->m_collisionBox, px(-3, -4, 5, 6));
    a->updateCollisionBox();
    a->updateCollisionBox();
    EXPECT_EQ(get(a->m_collisionBox), px(-3, -4, 5, 6)) << "type " << type;
  }
}

// ----------------------------------------------------------- landings

TEST_F(BoxContactTest, FallingOntoAPlatformLandsOneUnitAboveIt) {
  // A type-2 box of kind 2 (stood on only) from its record: 100 x 20 px,
  // top at 300 px.
  cActor* plat = add(record(2, 5, 400, 300, cActor::kFlagContactKind, 0, 0, {0, -50, 0, 100, 20}));
  ASSERT_NE(plat, nullptr);
  plat->updateCollisionBox();
  plat->m_contactKind = 2;
  // Bottom at 295 px, falling 8 px this frame at 300 px/s.
  cActor* a = mover(400, 295, 0, 8 * kPx);
  a->m_velY = 300 * kPx;
  touch({boxEntry(plat, 2)});

  EXPECT_FALSE(a->resolveContacts());
  EXPECT_EQ(a->m_moveY, 5 * kPx - 1);
  EXPECT_EQ(a->m_y + a->m_moveY + (*a->m_collisionBox)[3], (*plat->m_worldCollisionBox)[1] - 1);
  EXPECT_EQ(a->m_velY, 300 * kPx);  // the landing keeps the speed
  EXPECT_EQ(a->m_contactBits & 0xFFFF, 0x2000 | 8);
  EXPECT_EQ(a->m_groundId, 5);
  EXPECT_EQ(a->m_contactId, 5);
  EXPECT_TRUE(a->hasFlag(0x2000));  // carried
  // The world box now ends at the corrected position.
  EXPECT_EQ((*a->m_worldCollisionBox)[3], (*plat->m_worldCollisionBox)[1] - 1);
}

TEST_F(BoxContactTest, MovingPlatformsCatchTheMover) {
  struct Case {
    const char* what;
    jint platformType, platMoveY, moverY, moverMoveY;
  };
  const Case cases[] = {
      // Rising 5 px under a resting mover whose feet are 3 px above it.
      {"a rising block lifts it", 3, -5 * kPx, 197, 0},
      // Sinking 10 px while the mover, 4 px above, falls 11 px: the
      // relative motion alone (1 px) would not reach it, the platform's
      // own motion does, and type 29 carries it down.
      {"a sinking carrier takes it along", 29, 10 * kPx, 196, 11 * kPx},
  };
  jint id = 20;
  for (const Case& c : cases) {
    cActor* b = block(c.platformType, id++, 400, 200, 0, c.platMoveY);
    cActor* a = mover(400, c.moverY, 0, c.moverMoveY, id++);
    touch({boxEntry(b, 15)});
    a->resolveContacts();
    // Feet one unit above the platform's top at the end of the frame.
    EXPECT_EQ(a->m_y + a->m_moveY + (*a->m_collisionBox)[3], b->m_y + b->m_moveY - 1) << c.what;
    EXPECT_EQ(a->m_groundId, b->m_id) << c.what;
  }
}

TEST_F(BoxContactTest, JumpingIntoABoxFromBelowStopsTheRise) {
  cActor* b = block(3, 5, 400, 200);  // bottom at 220 px
  // Top at 226 px, rising 10 px at 400 px/s.
  cActor* a = mover(400, 246, 0, -10 * kPx);
  a->m_velY = -400 * kPx;
  touch({boxEntry(b, 15)});

  a->resolveContacts();
  EXPECT_EQ(a->m_moveY, -6 * kPx + 1);  // top one unit below the bottom
  EXPECT_EQ(a->m_velY, 0);
  EXPECT_EQ(a->m_contactBits & 0xF, 2);  // recorded as a ceiling
  EXPECT_EQ(a->m_groundId, -1);
  EXPECT_EQ(a->m_contactId, 5);
  EXPECT_FALSE(a->hasFlag(0x2000));
}

TEST_F(BoxContactTest, OneWayPlatformIsOnlyStoodOn) {
  struct Case {
    const char* what;
    jint x, y, moveX, moveY;
  };
  // Kind 2 block, top 200, bottom 220, left 350, right 450.
  const Case cases[] = {
      {"from below", 400, 246, 0, -10 * kPx},
      {"from the side", 335, 215, 8 * kPx, 0},
      {"from the side while falling", 335, 215, 8 * kPx, 2 * kPx},
  };
  jint id = 20;
  for (const Case& c : cases) {
    cActor* b = block(3, id++, 400, 200);
    cActor* a = mover(c.x, c.y, c.moveX, c.moveY, id++);
    a->m_velY = c.moveY * 20;
    touch({boxEntry(b, 2)});
    a->resolveContacts();
    EXPECT_EQ(a->m_moveX, c.moveX) << c.what;
    EXPECT_EQ(a->m_moveY, c.moveY) << c.what;
    EXPECT_EQ(a->m_velY, c.moveY * 20) << c.what;
    EXPECT_EQ(a->m_contactBits & 0xF, 0) << c.what;
    EXPECT_EQ(a->m_groundId, -1) << c.what;
  }
}

TEST_F(BoxContactTest, SideContactsNameTheMoversOwnSide) {
  struct Case {
    const char* what;
    jint x, moveX, playerFlags, otherFlags, expectedBits;
  };
  // A wall block (left 350, right 450 px); the mover's box is 20 px wide.
  const Case cases[] = {
      {"moving right, facing right", 335, 8 * kPx, 0, 0, 4},
      {"moving right, facing left", 335, 8 * kPx, 1, 0, 1},
      {"moving left, facing left", 465, -8 * kPx, 1, 0, 4},
      {"moving left, facing right", 465, -8 * kPx, 0, 0, 1},
      {"into a mirrored wall", 335, 8 * kPx, 0, 1, 4},
  };
  jint id = 20;
  for (const Case& c : cases) {
    cActor* b = block(3, id++, 400, 200);
    b->m_flags |= c.otherFlags;
    cActor* a = mover(c.x, 215, c.moveX, 0, id++);
    givePlayer(a, -1, 0, c.playerFlags);
    // A kind that lets only one side of the wall through shows which one
    // was hit: without the mirror bit its left side is its back.
    const bool leftSide = c.moveX > 0;
    const bool back = (c.otherFlags & 1) ? !leftSide : leftSide;
    const jint wrongSide = back ? 4 : 1;
    touch({boxEntry(b, wrongSide)});
    a->resolveContacts();
    EXPECT_EQ(a->m_moveX, c.moveX) << c.what << ", wrong side";

    touch({boxEntry(b, 5)});
    a->resolveContacts();
    // The leading edge stops one unit short of the wall.
    const jint expected = leftSide ? (350 - 345) * kPx - 1 : (450 - 455) * kPx + 1;
    EXPECT_EQ(a->m_moveX, expected) << c.what;
    EXPECT_EQ(a->m_contactBits & 0xF, c.expectedBits) << c.what;
  }
}

TEST_F(BoxContactTest, EqualVerticalMotionGivesNoVerticalContact) {
  // The mover rides a platform that sinks exactly as fast as it falls, its
  // bottom already inside the platform's box.
  cActor* b = block(3, 5, 400, 200, 0, 3 * kPx);
  cActor* a = mover(400, 201, 0, 3 * kPx);
  touch({boxEntry(b, 15)});
  a->resolveContacts();
  EXPECT_EQ(a->m_moveY, 3 * kPx);
  EXPECT_EQ(a->m_contactBits & 0xF, 0);
  EXPECT_EQ(a->m_groundId, -1);
}

TEST_F(BoxContactTest, TypeThirtyNeverCorrectsTheVerticalMove) {
  cActor* b = block(30, 5, 400, 300);
  cActor* a = mover(400, 295, 0, 8 * kPx);
  touch({boxEntry(b, 15)});
  a->resolveContacts();
  EXPECT_EQ(a->m_moveY, 8 * kPx);  // not corrected...
  EXPECT_EQ(a->m_groundId, 5);     // ...though it is a landing
  EXPECT_EQ(a->m_contactBits & 0xF, 8);

  // Its sides still stop a mover.
  cActor* wall = block(30, 7, 400, 100);
  cActor* c = mover(335, 115, 8 * kPx, 0, 11);
  touch({boxEntry(wall, 15)});
  c->resolveContacts();
  EXPECT_EQ(c->m_moveX, 5 * kPx - 1);
}

TEST_F(BoxContactTest, BackwardPassHandlesWhatACorrectionBroughtIntoReach) {
  // The mover (x 100 px, 20 px wide) creeps right into Q (left 105 px),
  // which pushes it out to the left; only then does it reach P (right
  // 88 px), which the forward pass skipped.
  cActor* p = place(3, 5, 78, 100, px(-10, -20, 10, 0));
  cActor* q = place(3, 6, 115, 100, px(-10, -20, 10, 0));
  cActor* a = mover(100, 100, 1 * kPx, 0);
  ASSERT_FALSE(cActor::sweptBoxesOverlap(a->m_worldCollisionBox, p->m_worldCollisionBox));
  touch({boxEntry(p, 15), boxEntry(q, 15)});

  EXPECT_FALSE(a->resolveContacts());
  // The pass back visits Q, then P last: the left edge ends one unit
  // right of P's right edge, and P is the contact recorded last.
  EXPECT_EQ(a->m_x + a->m_moveX + (*a->m_collisionBox)[0], (*p->m_worldCollisionBox)[2] + 1);
  EXPECT_EQ(a->m_contactId, 5);
}

TEST_F(BoxContactTest, MissingOrBoxlessCandidatesAreSkipped) {
  cActor* b = block(3, 5, 400, 300);
  cActor* a = mover(400, 295, 0, 8 * kPx);
  // An id that names no actor, and a box contact without the marker bit.
  touch({15 | 77 << 16 | 0x2000, 15 | 5 << 16});
  EXPECT_FALSE(a->resolveContacts());
  EXPECT_EQ(a->m_moveY, 8 * kPx);
  EXPECT_EQ(a->m_contactId, -1);
  // A mover without width takes part in no contact.
  set(a->m_collisionBox, px(0, -20, 0, 0));
  a->updateWorldBox(0, 8 * kPx, false);
  touch({boxEntry(b, 15)});
  EXPECT_FALSE(a->resolveContacts());
  EXPECT_EQ(a->m_moveY, 8 * kPx);
  EXPECT_EQ(a->m_contactId, -1);
}

TEST_F(BoxContactTest, ShapeCandidatesKeepTheWholeSegmentIndex) {
  // A 10 px wide mover above segment 40 (800 to 820 px), falling 8 px.
  cActor* a = place(3, 10, 810, 295, px(-5, -20, 5, 0), 0, 8 * kPx, cActor::kFlagStands);
  a->m_velY = 300 * kPx;
  cActor* floor = longFloor();
  ASSERT_NE(floor, nullptr);
  // Segment 8 (40 & 31) lies far to the left: that candidate changes
  // nothing.
  touch({segmentEntry(floor, 8)});
  EXPECT_FALSE(a->resolveContacts());
  EXPECT_EQ(a->m_moveY, 8 * kPx);
  EXPECT_EQ(a->m_groundId, -1);

  touch({segmentEntry(floor, 40)});
  EXPECT_FALSE(a->resolveContacts());
  EXPECT_EQ(a->m_moveY, 5 * kPx - 128);  // half a pixel above the floor
  EXPECT_EQ(a->m_velY, 0);
  EXPECT_EQ(a->m_groundId, floor->m_id);
  EXPECT_EQ(a->m_contactBits >> 16, 40);
}

// ------------------------------------------------------------ carrying

TEST_F(BoxContactTest, CarriedByMovingPlatforms) {
  struct Case {
    const char* what;
    jint moverType, platformType, platMoveX, platMoveY;
    jint expectedX, expectedY;  // after two carries from (10, 20)
  };
  const Case cases[] = {
      {"type 29 moves it down with it", 3, 29, 7, 5, 10, 25},
      {"type 29 moves it up with it", 3, 29, 7, -5, 10, 15},
      {"type 53 carries the hero across once per tick", 1, 53, 7, 5, 17, 25},
      {"type 53 never lifts the hero", 1, 53, 7, -5, 17, 20},
      {"type 53 carries only the hero", 3, 53, 7, 5, 10, 20},
      {"others carry nothing", 1, 3, 7, 5, 10, 20},
  };
  jint id = 20;
  for (const Case& c : cases) {
    cActor::s_carryXDone = 0;
    cActor* plat = add(c.platformType, id++);
    cActor* a = add(c.moverType, id++);
    ASSERT_NE(plat, nullptr);
    ASSERT_NE(a, nullptr);
    plat->m_moveX = c.platMoveX;
    plat->m_moveY = c.platMoveY;
    a->m_moveX = 10;
    a->m_moveY = 20;
    a->clearFlags(0x2000);
    EXPECT_EQ(a->carryBy(plat), 0);
    a->m_moveY = 20;  // the landing correction replaces it before each carry
    EXPECT_EQ(a->carryBy(plat), 0);
    EXPECT_EQ(a->m_moveX, c.expectedX) << c.what;
    EXPECT_EQ(a->m_moveY, c.expectedY) << c.what;
    EXPECT_TRUE(a->hasFlag(0x2000)) << c.what;
    if (c.moverType == 1) cGame::s_hero = nullptr;
  }
}

// ------------------------------------------------------------ settling

TEST_F(BoxContactTest, SettlingOverEmptySpaceLeavesTheActor) {
  // The hero's feet at 100 px, its probe reaching 264 px; the box's top is
  // at 265 px.
  cActor* far = add(record(2, 5, 400, 265, cActor::kFlagContactKind, 0, 0, {0, -50, 0, 100, 20}));
  ASSERT_NE(far, nullptr);
  far->updateCollisionBox();
  far->m_contactKind = 15;
  cActor* a = place(1, 10, 400, 100, px(-10, -40, 10, 0), 3 * kPx, 4 * kPx, cActor::kFlagStands);
  a->m_contactBits = 0x10008;
  a->m_groundId = 9;
  a->settleOnGround();
  EXPECT_EQ(a->m_x, 400 * kPx);
  EXPECT_EQ(a->m_y, 100 * kPx);
  EXPECT_EQ(a->m_moveX, 3 * kPx);
  EXPECT_EQ(a->m_moveY, 4 * kPx);
  // The contact record rolled over as before the collision iterations.
  EXPECT_EQ(a->m_prevContactBits, 0x10008);
  EXPECT_EQ(a->m_prevContactHigh, 1);
  EXPECT_EQ(a->m_prevGroundId, 9);
  EXPECT_EQ(a->m_groundId, -1);
  EXPECT_EQ(a->m_contactBits, 0);
  EXPECT_EQ(cActor::s_touchCount, 0);
}

TEST_F(BoxContactTest, HeroSettlesOntoABoxBelow) {
  // Its top 100 px below the hero's feet, kind 2.
  cActor* plat = add(record(2, 5, 400, 300, cActor::kFlagContactKind, 0, 0, {0, -50, 0, 100, 20}));
  ASSERT_NE(plat, nullptr);
  plat->updateCollisionBox();
  plat->m_contactKind = 2;
  cActor* hero = place(1, 10, 400, 200, px(-10, -40, 10, 0), 0, 0, cActor::kFlagStands);
  ASSERT_EQ(hero, cGame::s_hero);
  hero->settleOnGround();
  EXPECT_EQ(hero->m_y + (*hero->m_collisionBox)[3], 300 * kPx - 1);
  EXPECT_EQ(hero->m_x, 400 * kPx);
  EXPECT_EQ(hero->m_groundId, 5);
  EXPECT_TRUE(hero->isOnGround());

  // Another actor is not offered the hero's kind: it stays.
  cActor* other = mover(400, 200, 0, 0, 11);
  other->settleOnGround();
  EXPECT_EQ(other->m_y, 200 * kPx);
  EXPECT_EQ(other->m_groundId, -1);
}

TEST_F(BoxContactTest, StandingActorSettlesOntoAShapeBelow) {
  cActor* a = place(3, 10, 810, 200, px(-5, -20, 5, 0), 0, 0, cActor::kFlagStands);
  cActor* floor = longFloor();
  ASSERT_NE(floor, nullptr);
  a->settleOnGround();
  EXPECT_EQ(a->m_y, 300 * kPx - 128);
  EXPECT_EQ(a->m_x, 810 * kPx);
  EXPECT_EQ(a->m_groundId, floor->m_id);
  EXPECT_EQ(a->m_contactBits >> 16, 40);

  // Without flag 0x400 the shape is not offered: the actor stays.
  cActor* b = place(3, 20, 810, 200, px(-5, -20, 5, 0));
  b->settleOnGround();
  EXPECT_EQ(b->m_y, 200 * kPx);
  EXPECT_EQ(b->m_groundId, -1);
}

}  // namespace
