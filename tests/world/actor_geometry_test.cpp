// Boxes in the world: the world collision box swept over the displacement,
// the box tests with their inclusive edges, the collision rectangles of
// animation frames (mirrored, offset, missing), placement by the reference
// rectangle, the ground test and the camera's view tests.
#include <gtest/gtest.h>

#include <array>

#include "runtime/exceptions.h"
#include "world/actor_fixture.h"

namespace {

using Box = std::array<jint, 4>;

// Checks the arithmetic that turns an actor's position, its sprite's collision rectangles and the
// view rectangle into boxes, and the yes-or-no tests made on those boxes. The set-up loads a
// variant of the test sprite; a test then makes a plain actor, gives it a player or a collision
// box where needed, and compares the result with edges worked out by hand. Boxes hold left, top,
// right and bottom, mostly in 8.8 fixed point, so "one unit" is 1/256 pixel. Several tests fill
// the target with marker values first, which shows whether a call wrote to it or left it alone.
class ActorGeometryTest : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    SpriteSource src = testSpriteSource();
    // Frame 0 gets a second collision rectangle (-10, -20, 20 x 20), the
    // reference rectangle of placement; frame 1's becomes (-4, -6, 6 x 6),
    // so that mirroring shows.
    src.collisionRects = {{0, 0, 4, 4}, {-10, -20, 20, 20}, {-4, -6, 6, 6}};
    // Frames take their rectangles from the table in order, so with a count of 2 frame 0 owns
    // indices 0 and 1, and frame 1's single rectangle moves from index 1 to index 2. The count and
    // the table must change together, or frame 1 would read frame 0's rectangle.
    src.frames[0].rectCount = 2;
    // Unlike testSprite(), this skips buildModuleImages: nothing here draws, only the frame and
    // rectangle tables matter.
    sprite = loadSprite(src);
    ASSERT_NE(sprite.get(), nullptr);
    out = IntArray::create(4);
    ASSERT_NE(out.get(), nullptr);
  }
  void TearDown() override {
    // Both references are dropped while the base fixture is still set up.
    sprite = nullptr;
    out = nullptr;
    ActorTest::TearDown();
  }

  // Type 3 has no case of its own in create(), so this gives a plain cActor. The arguments are
  // pixels, while the position is held in 8.8: 100 becomes 25600.
  cActor* actorAt(jint xPx, jint yPx, jint id = 1) {
    cActor* a = add(3, id, xPx, yPx);
    EXPECT_NE(a, nullptr);
    return a;
  }
  // The actor's m_anim is the player, the player's own m_anim is the animation number. The fields
  // are written directly and the player is never advanced, so the chosen frame stays current. A
  // second call replaces the actor's player.
  VXLibPlayer* givePlayer(cActor* a, jint anim = 0, jint frame = 0, jint flags = 0) {
    VXLibPlayer* p = VXLibPlayer::VXLibPlayer_sprite(sprite.get(), 0, 0);
    EXPECT_NE(p, nullptr);
    a->m_anim = p;
    p->m_anim = anim;
    p->m_frame = frame;
    p->m_flags = flags;
    return p;
  }
  static void set(IntArray* a, const Box& b) {
    for (jint k = 0; k < 4; ++k) (*a)[k] = b[size_t(k)];
  }
  static Box get(IntArray* a) { return {(*a)[0], (*a)[1], (*a)[2], (*a)[3]}; }
  static IntArray* box(const Box& b) {
    IntArray* a = IntArray::create(4);
    set(a, b);
    return a;
  }
  // Pixels to 8.8. Multiplying instead of shifting keeps negative coordinates well defined.
  static Box px(jint l, jint t, jint r, jint b) { return {l * 256, t * 256, r * 256, b * 256}; }

  // GoogleTest creates the test object on the heap, where a scan of the stacks would not find
  // these pointers, so both are held as roots.
  Rooted<Bsprite> sprite;
  Rooted<IntArray> out;
};

// ------------------------------------------------------------ world box

TEST_F(ActorGeometryTest, WorldBoxIsPlacedAndSweptOverTheDisplacement) {
  cActor* a = actorAt(100, 200);
  set(a->m_collisionBox, px(-10, -20, 10, 0));
  struct Case {
    jint dx, dy;
    Box expected;
  };
  const jint x = 100 * 256, y = 200 * 256;
  // A displacement moves only the edges it points towards: dx = -512 lowers the left edge by 512
  // and leaves the right one, dy = 768 lowers the bottom and leaves the top.
  const Case cases[] = {
      {0, 0, {x - 2560, y - 5120, x + 2560, y}},
      {-512, 768, {x - 2560 - 512, y - 5120, x + 2560, y + 768}},
      {512, -768, {x - 2560, y - 5120 - 768, x + 2560 + 512, y}},
  };
  for (const Case& c : cases) {
    a->updateWorldBox(c.dx, c.dy, false);
    EXPECT_EQ(get(a->m_worldCollisionBox), c.expected) << c.dx << "," << c.dy;
  }
  // keep: the box as it stands is widened again.
  a->updateWorldBox(-100, 100, true);
  // Builds on what the last case left: its -768 at the top and +512 at the right remain, and -100
  // and 100 are added at the left and bottom. A new case at the end of the table would change this
  // expectation.
  EXPECT_EQ(get(a->m_worldCollisionBox), (Box{x - 2560 - 100, y - 5120 - 768, x + 2560 + 512, y + 100}));
  // The sweep goes into the world box only; the relative box must stay as set.
  EXPECT_EQ(get(a->m_collisionBox), px(-10, -20, 10, 0));
}

// An empty relative box must yield all zeros, not a thin strip swept by the displacement, and must
// do so with keep set too. The 1, 2, 3, 4 written before each call prove that the old world box is
// really overwritten.
TEST_F(ActorGeometryTest, BoxWithoutWidthOrHeightHasAZeroWorldBox) {
  cActor* a = actorAt(100, 200);
  for (const Box& rel : {px(5, -20, 5, 0), px(-10, 3, 10, 3), Box{0, 0, 0, 0}}) {
    set(a->m_worldCollisionBox, {1, 2, 3, 4});
    set(a->m_collisionBox, rel);
    a->updateWorldBox(256, -256, false);
    EXPECT_EQ(get(a->m_worldCollisionBox), (Box{0, 0, 0, 0}));
    set(a->m_worldCollisionBox, {1, 2, 3, 4});
    a->updateWorldBox(256, -256, true);
    EXPECT_EQ(get(a->m_worldCollisionBox), (Box{0, 0, 0, 0}));
  }
  // Such an actor overlaps nothing, not even itself.
  EXPECT_FALSE(cActor::sweptBoxesOverlap(a->m_worldCollisionBox, a->m_worldCollisionBox));
}

// ------------------------------------------------------------ box tests

TEST_F(ActorGeometryTest, SweptBoxesOverlapWithInclusiveEdges) {
  const Box a = {0, 0, 100, 100};
  struct Case {
    Box b;
    bool expected;
  };
  // Width and height are treated differently: the box at x = 50 without width lies within a's
  // range and still does not count, while the one at y = 50 without height does.
  const Case cases[] = {
      {{100, 100, 200, 200}, true},   // corners touch
      {{101, 0, 200, 100}, false},    // one unit right
      {{-50, 101, 50, 150}, false},   // one unit below
      {{-50, -50, -1, 50}, false},    // one unit left
      {{20, -30, 40, 0}, true},       // top edge touches
      {{20, 20, 40, 40}, true},       // inside
      {{-10, -10, 200, 200}, true},   // around it
      {{50, 0, 50, 100}, false},      // zero width
      {{0, 50, 100, 50}, true},       // zero height counts
  };
  // Rooted because it is used across the allocation of a new rb in each round.
  Rooted<IntArray> ra = box(a);
  for (const Case& c : cases) {
    Rooted<IntArray> rb = box(c.b);
    EXPECT_EQ(cActor::sweptBoxesOverlap(ra, rb), c.expected) << c.b[0] << "," << c.b[1];
    // The swapped call shows that the result does not depend on the order, so a missing width is
    // noticed in either argument.
    EXPECT_EQ(cActor::sweptBoxesOverlap(rb, ra), c.expected) << c.b[0] << "," << c.b[1];
  }
  EXPECT_FALSE(cActor::sweptBoxesOverlap(ra, nullptr));
  EXPECT_EQ(getPendingException(), nullptr);
}

TEST_F(ActorGeometryTest, RectOverlapAndPointContainmentIncludeTheEdges) {
  Rooted<IntArray> b = box({-10, -20, 30, 40});
  struct Overlap {
    Box r;
    bool expected;
  };
  // The four numbers are edges, not a corner and a size. A rectangle without width or height
  // counts here, unlike in sweptBoxesOverlap.
  const Overlap overlaps[] = {
      {{30, 40, 50, 60}, true},   {{31, 0, 50, 10}, false}, {{-50, -50, -10, -20}, true},
      {{-50, -50, -11, 0}, false}, {{0, 41, 5, 50}, false},  {{0, -30, 5, -21}, false},
      {{0, 0, 0, 0}, true},  // a point inside
  };
  for (const Overlap& o : overlaps)
    EXPECT_EQ(cActor::boxOverlapsRect(b, o.r[0], o.r[1], o.r[2], o.r[3]), o.expected) << o.r[0] << "," << o.r[1];

  struct Point {
    jint x, y;
    bool expected;
  };
  const Point points[] = {{-10, -20, true}, {30, 40, true}, {-11, 0, false}, {31, 0, false},
                          {0, -21, false},  {0, 41, false}, {0, 0, true}};
  for (const Point& p : points)
    EXPECT_EQ(cActor::boxContainsPoint(p.x, p.y, b), p.expected) << p.x << "," << p.y;
  EXPECT_FALSE(cActor::boxContainsPoint(0, 0, nullptr));
  EXPECT_FALSE(cActor::boxOverlapsRect(nullptr, 0, 0, 0, 0));
}

// ------------------------------------------------- animation-frame boxes

TEST_F(ActorGeometryTest, CurrentFrameBoxIsMirroredAndOffset) {
  cActor* a = actorAt(100, 100);
  VXLibPlayer* p = givePlayer(a);
  struct Case {
    const char* what;
    jint anim, frame, flags, rect;
    Box expected;
  };
  // A mirror turns left into -(left + width) and negates the x offset: -(-4 + 6) - 3 = -5. A flip
  // does the same to top but keeps the y offset: -(-6 + 6) - 2 = -2. Rectangle 2 of frame 0 gives
  // zeros although the table has an index 2, because that entry belongs to frame 1.
  const Case cases[] = {
      {"frame 0", 0, 0, 0, 0, px(0, 0, 4, 4)},
      {"frame 0, rectangle 1", 0, 0, 0, 1, px(-10, -20, 10, 0)},
      // Animation frame 1: rectangle (-4, -6, 6 x 6) plus offset (3, -2).
      {"offset", 0, 1, 0, 0, px(-1, -8, 5, -2)},
      // Mirrored: x = 4 - 6 = -2, and the x offset is negated.
      {"mirrored", 0, 1, 1, 0, px(-5, -8, 1, -2)},
      // Flipped: y = 6 - 6 = 0.
      {"flipped", 0, 1, 2, 0, px(-1, -2, 5, 4)},
      // Animation frame 2 mirrors by itself; the player's mirror undoes it.
      {"frame's own mirror", 1, 0, 0, 0, px(-2, -6, 4, 0)},
      {"both mirrors", 1, 0, 1, 0, px(-4, -6, 2, 0)},
      {"frame 0 mirrored", 0, 0, 1, 0, px(-4, 0, 0, 4)},
      {"frame 0 flipped", 0, 0, 2, 0, px(0, -4, 4, 0)},
      // A rectangle the frame does not have is all 0, plus the offset.
      {"frame without rectangles", 2, 0, 0, 0, px(-5, 4, -5, 4)},
      {"rectangle 2 of frame 0", 0, 0, 0, 2, px(0, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    p->m_anim = c.anim;
    p->m_frame = c.frame;
    p->m_flags = c.flags;
    set(out, {9, 9, 9, 9});
    // A rectangle the frame lacks still counts as success; only a missing frame gives false.
    EXPECT_TRUE(a->getCurrentFrameBox(c.rect, out)) << c.what;
    EXPECT_EQ(get(out), c.expected) << c.what;
  }
  EXPECT_EQ(getPendingException(), nullptr);
}

TEST_F(ActorGeometryTest, GivenFrameBoxTakesTheCurrentFramesOffset) {
  cActor* a = actorAt(100, 100);
  givePlayer(a, 2, 0);  // current offset (-5, 4)
  // Asks for animation 0, frame 1, whose own offset (3, -2) is not used. The current frame lends
  // its offset (-5, 4) but not its flip: the top is -6 + 4 = -2, where a flipped rectangle would
  // start at 0 + 4 = 4.
  EXPECT_TRUE(a->getAnimFrameBox(0, 1, 0, out));
  EXPECT_EQ(get(out), px(-4 - 5, -6 + 4, 2 - 5, 4));
  givePlayer(a, 0, 0);  // offset (0, 0)
  EXPECT_TRUE(a->getAnimFrameBox(0, 1, 0, out));
  EXPECT_EQ(get(out), px(-4, -6, 2, 0));
}

TEST_F(ActorGeometryTest, MissingFrameLeavesTheBoxAsItWas) {
  cActor* a = actorAt(100, 100);
  const Box before = {1, 2, 3, 4};
  set(out, before);
  EXPECT_FALSE(a->getCurrentFrameBox(0, out));  // no player
  VXLibPlayer* p = givePlayer(a);
  struct Case {
    jint anim, frame;
  };
  // No animation; animations past the table; frames past the
  // animation-frame table.
  const Case cases[] = {{-1, 0}, {4, 0}, {30000, 0}, {0, 4}, {3, 7}, {0, -1}};
  for (const Case& c : cases) {
    p->m_anim = c.anim;
    p->m_frame = c.frame;
    EXPECT_FALSE(a->getCurrentFrameBox(0, out)) << c.anim << "/" << c.frame;
    EXPECT_EQ(get(out), before);
    EXPECT_EQ(getPendingException(), nullptr);
  }
  // Back to a valid current frame, so the next two failures come from the arguments alone.
  p->m_anim = 0;
  p->m_frame = 0;
  EXPECT_FALSE(a->getAnimFrameBox(9, 0, 0, out));
  EXPECT_FALSE(a->getAnimFrameBox(0, 9, 0, out));
  EXPECT_EQ(get(out), before);
  p->m_sprite = nullptr;
  EXPECT_FALSE(a->getCurrentFrameBox(0, out));
  EXPECT_EQ(get(out), before);
  EXPECT_EQ(getPendingException(), nullptr);
}

// The position is the wanted centre minus the rectangle's centre: 500 - (-10) = 510 px. With the
// offset (3, -2) the centre becomes (3, -12), giving 1000 - 3 = 997 and 500 + 12 = 512. The
// rectangle stays frame 0's even when the player shows another frame.
TEST_F(ActorGeometryTest, PlacementCentresTheReferenceRectangle) {
  cActor* a = actorAt(0, 0);
  VXLibPlayer* p = givePlayer(a, 3, 0);
  // Rectangle (-10, -20, 20 x 20), no offset: centre (0, -10 px).
  a->placeByReferenceBox(1000 * 256, 500 * 256);
  EXPECT_EQ(a->m_x, 1000 * 256);
  EXPECT_EQ(a->m_y, 510 * 256);
  EXPECT_EQ(get(cActor::s_scratchBoxA), px(-10, -20, 10, 0));
  // The current frame's offset (3, -2) moves the rectangle.
  p->m_frame = 1;
  a->placeByReferenceBox(1000 * 256, 500 * 256);
  EXPECT_EQ(a->m_x, 997 * 256);
  EXPECT_EQ(a->m_y, 512 * 256);
  // Without the reference frame the actor stays.
  a->m_anim = nullptr;
  set(cActor::s_scratchBoxA, px(-100, -100, 0, 0));
  // The scratch box now holds a leftover with its centre at (-50, -50) px; using it would put the
  // actor at (50, 50) px.
  a->placeByReferenceBox(0, 0);
  EXPECT_EQ(a->m_x, 997 * 256);
  EXPECT_EQ(a->m_y, 512 * 256);
}

// ------------------------------------------------------------- ground

TEST_F(ActorGeometryTest, OnGroundNeedsTheStandingFlagAndAGround) {
  cActor* a = actorAt(0, 0);
  struct Case {
    jint flags, groundId;
    bool expected;
  };
  // Ground id 0 is a valid ground and -1 means none. No actor 17 exists here, so the answer rests
  // on the stored id and not on finding that actor.
  const Case cases[] = {{cActor::kFlagStands, 0, true},
                        {cActor::kFlagStands, 17, true},
                        {cActor::kFlagStands, -1, false},
                        {0, 17, false},
                        {cActor::kFlagGravity, 17, false}};
  for (const Case& c : cases) {
    a->m_flags = c.flags;
    a->m_groundId = c.groundId;
    EXPECT_EQ(a->isOnGround(), c.expected) << c.flags << "/" << c.groundId;
  }
}

// --------------------------------------------------------- view tests

TEST_F(ActorGeometryTest, ViewTestsAgainstTheViewRectangle) {
  ASSERT_NE(cGame::s_viewRect, nullptr);
  // Camera at (100, 50) px: the view is 640 x 480 px.
  const Box view = px(100, 50, 739, 529);
  set(cGame::s_viewRect, view);
  struct Case {
    const char* what;
    Box b;
    bool inView;
  };
  const Case cases[] = {
      {"right edge on the view's left", {0, view[1], view[0], view[3]}, true},
      {"one unit left", {0, view[1], view[0] - 1, view[3]}, false},
      {"left edge on the view's right", {view[2], view[1], view[2] + 9, view[3]}, true},
      {"one unit right", {view[2] + 1, view[1], view[2] + 9, view[3]}, false},
      {"bottom on the view's top", {view[0], 0, view[2], view[1]}, true},
      {"one unit above", {view[0], 0, view[2], view[1] - 1}, false},
      {"one unit below", {view[0], view[3] + 1, view[2], view[3] + 9}, false},
      {"around the view", {0, 0, 1 << 20, 1 << 20}, true},
  };
  for (const Case& c : cases) {
    Rooted<IntArray> b = box(c.b);
    EXPECT_EQ(cGame::isBoxInView(b), c.inView) << c.what;
  }

  // Widened by the margin on every side.
  const jint m = 1200 * 256;
  struct Near {
    Box b;
    bool expected;
  };
  // The edges count here too: on the right the limit is 739 + 1200 = 1939 px, or 496384, and
  // 496385 is outside.
  const Near nears[] = {
      {{0, view[1], view[0] - m, view[3]}, true},
      {{0, view[1], view[0] - m - 1, view[3]}, false},
      {{view[2] + m, view[1], view[2] + m + 5, view[3]}, true},
      {{view[2] + m + 1, view[1], view[2] + m + 5, view[3]}, false},
      {{view[0], view[3] + m, view[2], view[3] + m}, true},
      {{view[0], view[3] + m + 1, view[2], view[3] + m + 2}, false},
      {{view[0], view[1] - m - 9, view[2], view[1] - m}, true},
  };
  for (const Near& n : nears) {
    Rooted<IntArray> b = box(n.b);
    EXPECT_EQ(cGame::isBoxNearView(b, m), n.expected) << n.b[0] << "," << n.b[1];
  }

  // The band: strict comparisons, x not tested.
  const jint deep = view[3] + 480 * 256;
  struct Band {
    const char* what;
    Box b;
    bool expected;
  };
  // The band runs from the view's top, 50 px, to 480 px below its bottom, 529 + 480 = 1009 px. A
  // box counts when its bottom is greater than 12800 and its top less than 258304, so touching
  // either limit is not enough, unlike in the two tests above.
  const Band bands[] = {
      {"bottom on the view's top", {0, 0, 10, view[1]}, false},
      {"bottom one unit below the top", {0, 0, 10, view[1] + 1}, true},
      {"top one unit above the band's end", {-(1 << 24), deep - 1, -(1 << 24) + 5, deep + 10}, true},
      {"top on the band's end", {0, deep, 10, deep + 10}, false},
      {"far to the right", {1 << 24, view[1], (1 << 24) + 5, view[3]}, true},
  };
  for (const Band& c : bands) {
    Rooted<IntArray> b = box(c.b);
    EXPECT_EQ(cGame::isBoxInViewBand(b), c.expected) << c.what;
  }

  EXPECT_FALSE(cGame::isBoxInView(nullptr));
  EXPECT_FALSE(cGame::isBoxInViewBand(nullptr));
  // Covers the whole test: the null boxes must give false without leaving an exception pending.
  EXPECT_EQ(getPendingException(), nullptr);
}

}  // namespace
