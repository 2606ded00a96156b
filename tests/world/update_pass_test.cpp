// The update pass and its priority gates, cActor's update, the contact
// pass with its kinds and shape tests, the contact record, the contact
// response to shapes, the shape-end search, the behaviour queries and
// spawning.
#include <climits>
#include <string>
#include <vector>

#include "world/actor_fixture.h"
#include "world/shape_fixture.h"

namespace {

// Positions, boxes and velocities are held in units of 1/256 px, while record coordinates and the
// x and y given to add() are whole pixels. Tests multiply by this whenever they write m_x, m_y or
// a box directly.
constexpr jint kPx = 256;

// The messages an actor got: "M<message>:c<c>".
std::vector<std::string>& seen() {
  // All recorders share this one list, so a test that reuses an actor over several cases must
  // clear it between them or it will see the messages of earlier cases.
  static std::vector<std::string> s;
  return s;
}

// Wraps a real actor class without changing its behaviour: each message is noted and then passed
// on to Base, so a test sees both what arrived and what it did to the actor.
template <class Base>
class Recording : public Base {
 public:
  void handleMessage(cActor* sender, jint message, jint a, jint b, jint c) override {
    // Noted before Base runs, so messages that Base causes in turn would follow this one in the
    // list. Only message and c are kept; a, b and the sender are not.
    seen().push_back("M" + std::to_string(message) + ":c" + std::to_string(c));
    Base::handleMessage(sender, message, a, b, c);
  }
};
using RecHero = Recording<cHero>;

// The engine keeps its level, trigger, camera and contact state in statics, which outlive a single
// test. The fixture sets those these tests depend on to known values before each one.
class UpdatePassTest : public ShapeTest {
 protected:
  void SetUp() override {
    // The base set-up runs first, so that the values written below are the ones the test starts
    // from.
    ShapeTest::SetUp();
    seen().clear();
    // Level 2 is the plain case for the hero's shape response: the bounce off harmful ground has
    // its full speed, where level 9 divides it by four.
    cGame::s_level = 2;
    cGame::s_realTimeLevel = 0;
    cGame::s_triggerPulse = 0;
    cGame::s_triggerPulseFrames = 0;
    cGame::s_cameraZone = nullptr;
    cActor::s_touchCount = 0;
    cSubmarine::s_hitWall = 0;
    cHero::s_wallTouched = 0;
  }
  void TearDown() override {
    seen().clear();
    ShapeTest::TearDown();
  }

  // The actor's relative collision box in pixels and its world box at its
  // position, not widened.
  static void setBox(cActor* a, jint l, jint t, jint r, jint b) {
    (*a->m_collisionBox)[0] = l * kPx;
    (*a->m_collisionBox)[1] = t * kPx;
    (*a->m_collisionBox)[2] = r * kPx;
    (*a->m_collisionBox)[3] = b * kPx;
    // The contact tests read the world box and not m_x and m_y, so a test that moves an actor must
    // refresh its box again afterwards.
    a->updateWorldBox(0, 0, false);
  }
  // A type-1 cHero that records its messages, in list 1 and the table.
  static RecHero* hero(jint id = 1, jint x = 0, jint y = 0) {
    ShortArray* r = record(1, id, x, y);
    auto* h = newObject<RecHero>(RecHero::kClassId);
    // A failed allocation skips init(), and the combined result goes to finishCreate(), which
    // decides whether an actor comes back.
    const bool ok = h && h->init();
    cActor* made = cActor::finishCreate(h, ok, "RecHero", 1, cActor::kListAll, r);
    // The helper returns a value, so it can't use the ASSERT macros, which return void. It records
    // the failure and returns null; callers must check the pointer themselves.
    EXPECT_NE(made, nullptr);
    if (made) addToTable(made);
    return static_cast<RecHero*>(made);
  }
  // An active actor (in list 3) of the record's type with its priority.
  static cActor* active(jint type, jint id, jint x = 0, jint y = 0, std::initializer_list<jint> params = {}) {
    cActor* a = add(type, id, x, y, 0, params);
    EXPECT_NE(a, nullptr);
    if (!a) return nullptr;
    // The priority is copied from the type table here and decides what the pass does with the
    // actor. Actors made with add() alone stay inactive, which some tests rely on.
    a->m_priority = TypePriorityTable::lookup(type);
    a->activate();
    return a;
  }
  // Reads just the first s_touchCount entries. Setting the count to 0 therefore empties the list,
  // even though old values stay in the array behind it.
  static std::vector<jint> touched() {
    std::vector<jint> t;
    for (jint i = 0; i < cActor::s_touchCount; ++i) t.push_back((*cActor::s_touched)[i]);
    return t;
  }
};

// ------------------------------------------------------------ the pass

TEST_F(UpdatePassTest, PriorityGatesMotionContactsAndUpdate) {
  // Type 2 has priority 10001, type 10 10000, type 12 50.
  cActor* shape = active(2, 10, 0, 0);
  cActor* still = active(10, 11, 0, 0);
  cActor* mover = active(12, 12, 0, 0);
  cActor* held = active(12, 13, 0, 0);
  cActor* inactive = add(12, 14, 0, 0);
  ASSERT_TRUE(shape && still && mover && held && inactive);
  // Given the same priority as the mover, so that the missing active flag is the reason it is left
  // alone and not its priority.
  inactive->m_priority = 50;
  inactive->insertIntoList(cActor::kListActive);  // listed, but not flagged active
  held->setFlags(cActor::kFlagCinematic);
  for (cActor* a : {shape, still, mover, held, inactive}) {
    a->m_velX = 100 * kPx;  // 100 px/s: 1200 units in a 50 ms tick
    a->setFlags(cActor::kFlagStands);
    // A marker below 0x10000 that shows whether the contact record was touched: it stays for
    // actors that are skipped and moves to the previous-frame field for the one that is processed.
    a->m_contactBits = 0x1234;
    a->m_stateTime = 0;
  }
  EXPECT_EQ(shape->m_priority, 10001);
  EXPECT_EQ(still->m_priority, 10000);

  cActor::updatePass(cActor::kListActive);

  // 10001: skipped entirely.
  EXPECT_EQ(shape->m_x, 0);
  // The state clock runs in the actor's own update, so 0 shows that update was not reached, while
  // 50 below shows one full tick.
  EXPECT_EQ(shape->m_stateTime, 0);
  EXPECT_EQ(shape->m_contactBits, 0x1234);
  // 10000: updated, never moved or tested.
  EXPECT_EQ(still->m_x, 0);
  EXPECT_EQ(still->m_stateTime, 50);
  EXPECT_EQ(still->m_contactBits, 0x1234);
  // 50: moved, its record rolled, updated.
  EXPECT_EQ(mover->m_x, 1200);
  EXPECT_EQ(mover->m_stateTime, 50);
  // Before looking for new contacts the pass moves the current bits to the previous-frame fields
  // and clears them, with -1 as the id for no contact. The high half of 0x1234 is 0, so
  // m_prevContactHigh becomes 0.
  EXPECT_EQ(mover->m_prevContactBits, 0x1234);
  EXPECT_EQ(mover->m_prevContactHigh, 0x1234 >> 16);
  EXPECT_EQ(mover->m_contactBits, 0);
  EXPECT_EQ(mover->m_contactId, -1);
  // Nothing was in the mover's way, so one round of the contact pass was enough. The falling-actor
  // test below allows up to six.
  EXPECT_EQ(cActor::s_contactPasses, 1);
  // Held by a cinematic or not active: nothing.
  for (cActor* a : {held, inactive}) {
    EXPECT_EQ(a->m_x, 0);
    EXPECT_EQ(a->m_stateTime, 0);
    EXPECT_EQ(a->m_contactBits, 0x1234);
  }
}

TEST_F(UpdatePassTest, HeroPerStepBitsResetOutsideRealTimeLevels) {
  RecHero* h = hero();
  ASSERT_NE(h, nullptr);
  // The first three are per-step bits that the pass clears. Gravity is added as a control, since
  // it is a lasting flag and must survive the same reset.
  const jint bits = cActor::kFlagInWater | cActor::kFlagUpdraft | cActor::kFlagSlippery | cActor::kFlagGravity;
  h->setFlags(bits);
  // 77 is an arbitrary value that differs from the reset value INT_MAX, so the test can tell
  // whether the field was written.
  h->m_savedY = 77;
  cActor::s_carryXDone = true;
  // The hero was not activated here, yet its fields are reset: the pass does this for the hero
  // itself, apart from updating the members of the list.
  cActor::updatePass(cActor::kListActive);
  EXPECT_EQ(h->m_savedY, INT_MAX);
  EXPECT_EQ(h->m_flags & bits, cActor::kFlagGravity);
  EXPECT_FALSE(cActor::s_carryXDone);

  // Without 0x10000 the saved y stays; on a real-time level nothing resets.
  h->m_savedY = 77;
  // The first pass left just the gravity bit set, so this one finds nothing that would trigger a
  // reset of the saved y.
  cActor::updatePass(cActor::kListActive);
  EXPECT_EQ(h->m_savedY, 77);
  cGame::s_realTimeLevel = 1;
  // The bits have to be set again because the first pass cleared them; otherwise the check that a
  // real-time level keeps them would prove nothing.
  h->setFlags(bits);
  cActor::s_carryXDone = true;
  cActor::updatePass(cActor::kListActive);
  EXPECT_EQ(h->m_flags & bits, bits);
  EXPECT_EQ(h->m_savedY, 77);
  EXPECT_TRUE(cActor::s_carryXDone);
}

TEST_F(UpdatePassTest, UpdateRunsTheTriggerPulseAndTheHitSwitch) {
  cActor* trigger = active(13, 20);
  cActor* sw = active(39, 21);
  cActor* idle = add(13, 22);
  ASSERT_TRUE(trigger && sw && idle);
  cGame::s_triggerPulse = 1;
  // Each update of the trigger adds one to the frame counter while the pulse is on. Updates 1 to
  // 20 bring it to 20 with the pulse still on; the 21st clears both.
  for (int i = 0; i < 20; ++i) trigger->update();
  EXPECT_EQ(cGame::s_triggerPulseFrames, 20);
  EXPECT_TRUE(cGame::s_triggerPulse);
  trigger->update();
  EXPECT_EQ(cGame::s_triggerPulseFrames, 0);
  EXPECT_FALSE(cGame::s_triggerPulse);
  // With the pulse off the counter must stay at 0, or the next pulse would start part way and end
  // early.
  trigger->update();
  EXPECT_EQ(cGame::s_triggerPulseFrames, 0);
  // An actor that is not active does nothing, not even its clock.
  cGame::s_triggerPulse = 1;
  idle->update();
  EXPECT_EQ(cGame::s_triggerPulseFrames, 0);
  EXPECT_EQ(idle->m_stateTime, 0);

  // An update moves the switch to state 267, but one already in 268 is left there, so later
  // updates don't undo that state.
  sw->update();
  EXPECT_EQ(sw->m_state, 267);
  sw->setBehaviourState(268);
  sw->update();
  EXPECT_EQ(sw->m_state, 268);
}

// ------------------------------------------------------ contact pass

TEST_F(UpdatePassTest, ContactKinds) {
  RecHero* h = hero();
  ASSERT_NE(h, nullptr);
  // One mover and other pair. Flags on both sides replace m_flags entirely, so no flag set at
  // creation can affect the result.
  struct Case {
    jint type;
    jint value7;
    jint flags;
    jint extra;
    jint contactKind;
    bool hero;
    jint moverFlags;
    jint expected;
  };
  // The 0x4000 flag on the other actor goes before its type: the hero gets 7 from a type-12 actor
  // because m_contactKind is 7, and 0 from a type-2 shape whose m_contactKind is 0. Without that
  // flag the shape gives 13, for hero and plain mover alike, provided the mover has 0x400.
  const Case cases[] = {
      {29, 0, 0, 0, 0, true, 0, 2},
      {53, 0, 0, 0, 0, true, 0, 2},
      {30, 0, 0, 0, 0, true, 0, 15},
      {30, 1, 0, 0, 0, true, 0, 0},
      {43, 0, 0, 0, 0, true, 0, 5},
      {12, 0, 0x4000, 0, 7, true, 0, 7},
      // A zero kind means no contact, shape or not.
      {2, 0, 0x4000, 2, 0, true, 0x400, 0},
      {2, 0, 0, 2, 0, true, 0x400, 13},
      {2, 0, 0, 2, 0, false, 0x400, 13},
      {2, 0, 0, 2, 0, false, 0, 0},
      {43, 0, 0, 0, 0, false, 0x400, 0},
      {12, 0, 0x4000, 0, 7, false, 0x400, 0},
  };
  cActor* plain = add(12, 2);
  ASSERT_NE(plain, nullptr);
  // Ids start at 10 to stay clear of the hero's 1 and the plain mover's 2.
  jint id = 10;
  for (const Case& c : cases) {
    cActor* other = add(record(c.type, id++, 0, 0, 0, c.extra, 0, {c.value7}));
    ASSERT_NE(other, nullptr);
    other->m_flags = c.flags;
    other->m_contactKind = c.contactKind;
    // The cast gives both arms of the conditional the same pointer type.
    cActor* mover = c.hero ? static_cast<cActor*>(h) : plain;
    mover->m_flags = c.moverFlags;
    EXPECT_EQ(mover->getContactKind(other), c.expected) << "type " << c.type << " hero " << c.hero;
  }
}

TEST_F(UpdatePassTest, TouchedListKeepsNineteenDistinctEntries) {
  // Values 0 to 18 fill the list and the rest are dropped without an error. Adding 3 afterwards
  // changes nothing, but a full list alone would explain that.
  for (jint v = 0; v < 25; ++v) cActor::addTouched(v);
  cActor::addTouched(3);
  EXPECT_EQ(cActor::s_touchCount, 19);
  // Cutting the count to 2 leaves the entries 0 and 1 and makes room again, so here it is the
  // duplicate check that refuses the 1.
  cActor::s_touchCount = 2;
  cActor::addTouched(1);
  EXPECT_EQ(touched(), (std::vector<jint>{0, 1}));
}

TEST_F(UpdatePassTest, HeroTouchingOneActorTwiceGetsOneEntry) {
  RecHero* h = hero(1, 100, 100);
  cActor* box = active(43, 5, 110, 100);
  ASSERT_TRUE(h && box);
  h->activate();
  setBox(h, -10, -20, 10, 0);
  setBox(box, -10, -10, 10, 10);
  // Naming the box as the previous contact gives the pass two reasons to test it: first as last
  // frame's contact, then as an active actor. The list must still hold it once.
  h->m_prevContactId = box->m_id;
  h->m_prevContactHigh = 0;
  h->contactPass();
  // An entry packs the other actor's id into the high half, and 0x2000 marks a box contact. Shape
  // contacts carry 0x8000 instead, with the segment number in the low bits.
  EXPECT_EQ(touched(), (std::vector<jint>{5 | 5 << 16 | 0x2000}));

  // Out of reach: nothing.
  cActor::s_touchCount = 0;
  // The box now covers 190 to 210 px and the hero 90 to 110 px, so they are apart in x.
  box->m_x = 200 * kPx;
  box->updateWorldBox(0, 0, false);
  h->contactPass();
  EXPECT_TRUE(touched().empty());
}

TEST_F(UpdatePassTest, ShapeSegmentsTouchedByAMover) {
  // Three segments along y = 100 px from x = 0 to 300 px.
  cActor* floor = addShapeOwner({{0, 100}, {100, 100}, {200, 100}, {300, 100}});
  ASSERT_NE(floor, nullptr);
  const jint id = floor->m_id;
  cActor* mover = active(12, id + 1, 150, 100);
  ASSERT_NE(mover, nullptr);
  floor->activate();
  mover->setFlags(cActor::kFlagStands);
  // Placed at (150, 100), the box covers x 140 to 160 px with its bottom edge exactly on the line.
  // It lies within segment 1, which runs from 100 to 200 px.
  setBox(mover, -10, -20, 10, 0);
  mover->contactPass();
  EXPECT_EQ(touched(), (std::vector<jint>{1 | id << 16 | 0x8000}));

  // At a joint both segments touch; the current contact is not added again.
  cActor::s_touchCount = 0;
  // The box now covers x 90 to 110 px and so spans the joint at 100 px between segments 0 and 1.
  mover->m_x = 100 * kPx;
  mover->updateWorldBox(0, 0, false);
  mover->contactPass();
  EXPECT_EQ(touched(), (std::vector<jint>{0 | id << 16 | 0x8000, 1 | id << 16 | 0x8000}));
  cActor::s_touchCount = 0;
  // An owner that is already the current contact still counts as touched, but gets no new entry,
  // which keeps a contact already dealt with from being queued again.
  mover->m_contactId = id;
  EXPECT_TRUE(mover->touchesShape(mover->m_worldCollisionBox, floor));
  EXPECT_TRUE(touched().empty());

  // The segment touched in the previous frame is tested again first, and
  // found once; one out of reach is not.
  cActor::s_touchCount = 0;
  mover->m_contactId = -1;
  mover->m_x = 150 * kPx;
  mover->updateWorldBox(0, 0, false);
  mover->m_prevContactId = id;
  mover->m_prevContactHigh = 1;
  mover->contactPass();
  EXPECT_EQ(touched(), (std::vector<jint>{1 | id << 16 | 0x8000}));
  // With a segment number, touchByKind() tests that one alone: segment 2 starts at 200 px, beyond
  // the box's right edge at 160. With -1 it searches the whole shape and finds segment 1, which is
  // already in the list.
  EXPECT_EQ(mover->touchByKind(floor, 13, 2), 0);
  EXPECT_EQ(mover->touchByKind(floor, 13, -1), 1);
  EXPECT_EQ(touched(), (std::vector<jint>{1 | id << 16 | 0x8000}));

  // The owner's frame motion widens the segment; a segment past the shape
  // and a shape index outside the loaded shapes touch nothing.
  cActor::s_touchCount = 0;
  mover->m_contactId = -1;
  // The box's bottom is now 10 px above the line. An owner motion of -20 px stretches the
  // segment's reach to 80 to 100 px, which meets the box at 70 to 90; +20 px stretches it the
  // other way.
  mover->m_y = 90 * kPx;
  mover->updateWorldBox(0, 0, false);
  EXPECT_FALSE(mover->touchesShapeSegment(mover->m_worldCollisionBox, floor, 1));
  floor->m_moveY = -20 * kPx;
  EXPECT_TRUE(mover->touchesShapeSegment(mover->m_worldCollisionBox, floor, 1));
  floor->m_moveY = 20 * kPx;  // moving down, away from the mover above
  EXPECT_FALSE(mover->touchesShapeSegment(mover->m_worldCollisionBox, floor, 1));
  // The upward motion is put back so that segment 1 would be touched. The failures below then come
  // from the bad indices and not from distance.
  floor->m_moveY = -20 * kPx;
  EXPECT_FALSE(mover->touchesShapeSegment(mover->m_worldCollisionBox, floor, 3));
  EXPECT_FALSE(mover->touchesShapeSegment(mover->m_worldCollisionBox, floor, -1));
  (*floor->m_record)[7] = jshort(cGame::s_shapeCount);
  // Record value 7 is the owner's shape index. Valid ones run from 0 to s_shapeCount - 1, so the
  // count itself is the first one out of range and must be refused before any points are read.
  EXPECT_FALSE(mover->touchesShapeSegment(mover->m_worldCollisionBox, floor, 1));
  EXPECT_FALSE(mover->touchesShape(mover->m_worldCollisionBox, floor));
  EXPECT_TRUE(touched().empty());
}

TEST_F(UpdatePassTest, FallingActorComesToRestOnAShapeFloor) {
  cActor* floor = addShapeOwner({{0, 100}, {100, 100}, {200, 100}});
  ASSERT_NE(floor, nullptr);
  floor->activate();
  cActor* mover = active(12, floor->m_id + 1, 150, 90);
  ASSERT_NE(mover, nullptr);
  mover->setFlags(cActor::kFlagStands | cActor::kFlagGravity);
  setBox(mover, -10, -20, 10, 0);
  // Runs the full pass and not contactPass() alone, because coming to rest needs gravity, motion,
  // contact search, response and the contact record together. Twenty rounds also show that the
  // actor stays put after landing.
  for (int i = 0; i < 20; ++i) cActor::updatePass(cActor::kListActive);
  // The resting place is half a pixel above the line: 25600 - 128 = 25472 units.
  EXPECT_EQ(mover->m_y, 100 * kPx - 128);
  EXPECT_EQ(mover->m_x, 150 * kPx);
  EXPECT_EQ(mover->m_groundId, floor->m_id);
  EXPECT_EQ(mover->m_contactId, floor->m_id);
  // Bit 8 marks a contact that the actor stands on; it is what makes the floor's id the ground id.
  EXPECT_NE(mover->m_contactBits & 8, 0);
  EXPECT_TRUE(mover->isOnGround());
  EXPECT_GE(cActor::s_contactPasses, 1);
  EXPECT_LE(cActor::s_contactPasses, 6);
  // The floor itself (priority 10001) never moved.
  EXPECT_EQ(floor->m_y, 100 * kPx);
}

// ---------------------------------------------------- contact record

TEST_F(UpdatePassTest, ContactRecord) {
  struct Case {
    jint groundBefore;
    jint bits;
    jint high;
    jint expectBits;  // with 0x00770000 there before
    jint expectGround;
  };
  // First row traced: 0x2408 is a box contact, so 0x400 is dropped and 8 becomes 2, giving 0x2002
  // and no ground. In the second, 2 becomes 8, so actor 9 becomes the ground. In the fourth,
  // ground 7 is held, so 0x8084 adds just its 4 to the old 0x770000.
  const Case cases[] = {
      // A box contact is turned to the mover's side: 8 and 2 swap, 0x1E00
      // goes.
      {-1, 0x2000 | 8 | 0x400, 0, 0x2000 | 2, -1},
      {-1, 0x2000 | 2 | 0x200, 4, 0x40000 | 0x2000 | 8, 9},
      // Standing on a shape sets the ground and the high half.
      {-1, 0x8000 | 8, 3, 0x30000 | 0x8000 | 8, 9},
      // While on ground only the low four bits are added...
      {7, 0x8000 | 4 | 0x80, 3, 0x770000 | 4, 7},
      // ... unless it is itself a standing contact.
      {7, 0x8000 | 8, 3, 0x30000 | 0x8000 | 8, 9},
      // Ground 0 is no ground.
      {0, 0x8000 | 4, 5, 0x50000 | 0x8000 | 4, 0},
  };
  cActor* a = add(12, 2);
  ASSERT_NE(a, nullptr);
  for (const Case& c : cases) {
    // recordContact() builds on what is already there, so each row starts again from the same bits
    // and contact id.
    a->m_groundId = c.groundBefore;
    a->m_contactBits = 0x770000;
    a->m_contactId = -1;
    a->recordContact(9, c.bits, c.high);
    EXPECT_EQ(a->m_contactBits, c.expectBits) << std::hex << c.bits;
    EXPECT_EQ(a->m_groundId, c.expectGround) << std::hex << c.bits;
    // The contact id is taken over in each row, even where the ground stays with actor 7.
    EXPECT_EQ(a->m_contactId, 9);
  }
  // The last row left m_groundId at 0. isOnGround() says yes to that id once kFlagStands is set,
  // although recordContact() did not treat 0 as ground, so the two can't be swapped for each
  // other.
  a->setFlags(cActor::kFlagStands);
  EXPECT_TRUE(a->isOnGround());
}

// --------------------------------------------------- shape response

TEST_F(UpdatePassTest, HeroShapeResponses) {
  RecHero* h = hero(1);
  cActor* owner = add(2, 50);
  cActor* carrier = add(29, 51);
  ASSERT_TRUE(h && owner && carrier);
  struct Case {
    const char* name;
    jint level;
    jint state;
    jint bits;
    jint velY;
    jint moveX;
    jint ground;  // id of what the hero stands on, -1 none
    jint result;
    jint expectState;
    jint expectVelY;
    bool linked;
    bool hit;
  };
  // Upward speeds are negative. This is 900 px/s, as 900 * 256 = 230400, and the shift by 2 used
  // for level 9 gives -57600, or 225 px/s.
  const jint up = -230400;
  // Result 4 lets the hero pass and 1 holds him. For the one-way wall, 0x404 with a motion of +10
  // gives 4 and with -10 gives 1; 0x800 is the same rule for leftward motion. The ledge row needs
  // a hero who is not rising, has the edge above him and is not carried.
  const Case cases[] = {
      {"ledge", 2, 1, 0x200 | 2, 0, 0, -1, 1, 120, 0, true, false},
      {"ledge rising", 2, 1, 0x200 | 2, -10, 0, -1, 4, 1, -10, false, false},
      {"ledge not under", 2, 1, 0x200 | 8, 0, 0, -1, 4, 1, 0, false, false},
      {"ledge from a carrier", 2, 1, 0x200 | 2, 0, 0, 51, 4, 1, 0, false, false},
      {"harmful top", 2, 1, 0x80 | 8, 500, 0, -1, 5, 5, up, false, true},
      {"harmful top level 9", 9, 1, 0x80 | 8, 500, 0, -1, 5, 5, up >> 2, false, true},
      {"harmful top level 8", 8, 1, 0x80 | 8, 500, 0, -1, 5, 1, 500, false, true},
      {"harmful top while hurt", 2, 5, 0x80 | 8, 500, 0, -1, 5, 5, 500, false, true},
      {"harmful side", 2, 1, 0x80 | 4, 500, 0, -1, 5, 5, up, false, true},
      {"harmful side level 9", 9, 1, 0x80 | 1, 500, 0, -1, 5, 5, up >> 2, false, true},
      {"harmful underside", 2, 1, 0x80 | 2, 500, 0, -1, 5, 1, 500, false, false},
      {"harmful from below", 2, 1, 0x1000 | 2, -500, 0, -1, 4, 5, -up, false, true},
      {"harmful from below, on top", 2, 1, 0x1000 | 8, 500, 0, -1, 4, 1, 500, false, false},
      {"bouncy top", 2, 1, 0x100 | 8, 0, 0, -1, 5, 2, -153600, false, false},
      {"bouncy under", 2, 1, 0x100 | 2, 0, 0, -1, 4, 1, 0, false, false},
      {"one-way wall passed", 2, 1, 0x400 | 4, 0, 10, -1, 4, 1, 0, false, false},
      {"one-way wall held", 2, 1, 0x400 | 4, 0, -10, -1, 1, 1, 0, false, false},
      {"one-way wall leftwards", 2, 1, 0x800 | 1, 0, -10, -1, 4, 1, 0, false, false},
      // (The state change without a behaviour row stops the hero.)
      {"landing from a jump", 2, 3, 8, 100, 0, -1, 1, 101, 0, false, false},
      {"plain floor", 2, 1, 8, 100, 0, -1, 1, 1, 100, false, false},
      {"under a carrier", 2, 1, 2, 0, 0, 51, 4, 1, 0, false, false},
  };
  for (const Case& c : cases) {
    seen().clear();
    cGame::s_level = c.level;
    // The state is written directly, so that none of the steps of a state change run before the
    // response under test.
    h->m_state = c.state;
    h->m_velY = c.velY;
    h->m_moveX = c.moveX;
    h->m_groundId = c.ground;
    h->m_link = nullptr;
    // Blinking: the hero ignores the blows; the response's own steps show.
    h->m_invulnerableTime = 1000;
    // The second argument is the contact kind; 5 takes the hero's shape branch, and the next test
    // shows what other kinds do.
    EXPECT_EQ(h->respondToShapeContact(owner, 5, c.bits, 0, 0, 1), c.result) << c.name;
    EXPECT_EQ(h->m_state, c.expectState) << c.name;
    EXPECT_EQ(h->m_velY, c.expectVelY) << c.name;
    EXPECT_EQ(h->m_link == owner, c.linked) << c.name;
    // Compares the whole list, so a second blow or a different message fails as well. The blow is
    // sent even while the hero ignores it.
    EXPECT_EQ(seen(), c.hit ? std::vector<std::string>{"M0:c10"} : std::vector<std::string>{}) << c.name;
  }
}

TEST_F(UpdatePassTest, HeroResponseBranchesByKindAndState) {
  RecHero* h = hero(1);
  cActor* owner = add(2, 50);
  cActor* shapeGround = addShapeOwner({{0, 0}, {100, 0}});
  ASSERT_TRUE(h && owner && shapeGround);
  h->m_state = 1;
  // Box contacts give cHero::touchActor's result, 1.
  EXPECT_EQ(h->respondToShapeContact(owner, 1, 0x80 | 8, 0, 0, 1), 1);
  EXPECT_EQ(h->m_state, 1);
  // A dying hero, or any other kind: 1.
  h->m_state = 21;
  EXPECT_EQ(h->respondToShapeContact(owner, 5, 0x80 | 8, 0, 0, 1), 1);
  h->m_state = 1;
  EXPECT_EQ(h->respondToShapeContact(owner, 13, 0x80 | 8, 0, 0, 1), 1);
  // An owner swapped out: passed through.
  owner->setFlags(cActor::kFlagSwappedOut);
  EXPECT_EQ(h->respondToShapeContact(owner, 5, 8, 0, 0, 1), 4);
  // Cleared again, since the flag would make the cases below pass through too.
  owner->clearFlags(cActor::kFlagSwappedOut);

  // A wall while walking; on a shape ground and rising, follow the slope.
  h->m_groundId = -1;
  EXPECT_EQ(h->respondToShapeContact(owner, 5, 4, 0, 0, 1), 1);
  EXPECT_TRUE(cHero::s_wallTouched);
  // The result depends on what the hero stands on as well as on the wall: with a shape as ground
  // and a negative m_moveY it is 6, and with no vertical motion the same wall gives 1.
  h->setFlags(cActor::kFlagStands);
  h->m_groundId = shapeGround->m_id;
  h->m_moveY = -5;
  EXPECT_EQ(h->respondToShapeContact(owner, 5, 4, 0, 0, 1), 6);
  h->m_moveY = 0;
  EXPECT_EQ(h->respondToShapeContact(owner, 5, 4, 0, 0, 1), 1);

  // Landing while sliding from the air keeps the impulse.
  h->m_groundId = -1;
  // Having no ground in this frame or the last is what counts as arriving from the air. The
  // falling speed 3333 then becomes the slide impulse.
  h->m_prevGroundId = -1;
  h->setFlags(cActor::kFlagSlippery);
  h->m_velY = 3333;
  EXPECT_EQ(h->respondToShapeContact(owner, 5, 8, 0, 0, 1), 1);
  EXPECT_EQ(h->m_slideImpulse, 3333);
  // With a previous ground this is no landing, so the new speed 1 must not replace the stored
  // 3333.
  h->m_prevGroundId = 4;
  h->m_velY = 1;
  h->respondToShapeContact(owner, 5, 8, 0, 0, 1);
  EXPECT_EQ(h->m_slideImpulse, 3333);
}

TEST_F(UpdatePassTest, SubmarineAndFallingHazardResponses) {
  cActor* owner = add(2, 50);
  cActor* sub = add(36, 60);
  cActor* hazard = add(64, 61);
  cActor* other = add(12, 62);
  ASSERT_TRUE(owner && sub && hazard && other);
  // Both are non-zero so that the test can see the wall stop the submarine on both axes.
  sub->m_moveX = 300;
  sub->m_moveY = -200;
  EXPECT_EQ(sub->respondToShapeContact(owner, 5, 4, 3, -7, 1), 4);
  EXPECT_TRUE(cSubmarine::s_hitWall);
  // The two direction values are the fourth and fifth arguments, stored unchanged for later use.
  EXPECT_EQ(cSubmarine::s_wallDirX, 3);
  EXPECT_EQ(cSubmarine::s_wallDirY, -7);
  EXPECT_EQ(sub->m_moveX, 0);
  EXPECT_EQ(sub->m_moveY, 0);
  EXPECT_EQ(sub->respondToShapeContact(owner, 1, 4, 3, -7, 1), 1);

  // A type-64 actor falls past a bouncy top and a plain side, still in state 0. The floor contact
  // with 0x400 stops it and puts it in state 259.
  EXPECT_EQ(hazard->respondToShapeContact(owner, 5, 8 | 0x100, 0, 0, 1), 4);
  EXPECT_EQ(hazard->respondToShapeContact(owner, 5, 4, 0, 0, 1), 4);
  EXPECT_EQ(hazard->m_state, 0);
  EXPECT_EQ(hazard->respondToShapeContact(owner, 5, 8 | 0x400, 0, 0, 1), 1);
  EXPECT_EQ(hazard->m_state, 259);

  EXPECT_EQ(other->respondToShapeContact(owner, 5, 0x80 | 8, 0, 0, 1), 1);
}

// -------------------------------------------------- shape-end search

TEST_F(UpdatePassTest, ShapeEndSearch) {
  // The third point of the first shape is also the first point of the second, at (100, 20) px;
  // this shared point is what the search looks for. The third shape fills the last place in the
  // table.
  cActor* a = addShapeOwner({{0, 0}, {50, 0}, {100, 20}});
  cActor* b = addShapeOwner({{100, 20}, {200, 20}});
  cActor* last = addShapeOwner({{300, 0}, {400, 0}});
  ASSERT_TRUE(a && b && last);
  const jint ida = a->m_id, idb = b->m_id, indexA = shapeIndexOf(a);
  // The end of a is the start of b.
  EXPECT_TRUE(cActor::findShapeEnd(ida, 100 * kPx, 20 * kPx, true));
  EXPECT_EQ(cActor::s_shapeEndActor, b);
  EXPECT_EQ(cActor::s_shapeEndSegment, 0);
  EXPECT_TRUE(cActor::findShapeEnd(idb, 100 * kPx, 20 * kPx, false));
  EXPECT_EQ(cActor::s_shapeEndActor, a);
  // Three points make two segments, so the end of the first shape belongs to segment 1.
  EXPECT_EQ(cActor::s_shapeEndSegment, 1);
  // One pixel off in y is already no match.
  EXPECT_FALSE(cActor::findShapeEnd(ida, 100 * kPx, 21 * kPx, true));
  // The last entry of the table is never examined.
  EXPECT_FALSE(cActor::findShapeEnd(0, 300 * kPx, 0, true));
  EXPECT_FALSE(cActor::findShapeEnd(0, 400 * kPx, 0, false));
  // A shape owner with no loaded shape ends the search, as does one
  // missing from list 1.
  (*a->m_record)[7] = jshort(-1);
  // The damaged owner comes before the one that would match, and the search stops there and
  // doesn't go on to it. Id 0 leaves no owner out.
  EXPECT_FALSE(cActor::findShapeEnd(0, 100 * kPx, 20 * kPx, true));
  (*a->m_record)[7] = jshort(indexA);
  a->removeFromList(cActor::kListAll);
  EXPECT_FALSE(cActor::findShapeEnd(0, 100 * kPx, 20 * kPx, true));
  // The same owner does no harm when it is the one left out, because it is skipped before its
  // shape and its list are checked.
  EXPECT_TRUE(cActor::findShapeEnd(ida, 100 * kPx, 20 * kPx, true));
}

// ----------------------------------------------------- behaviour queries

TEST_F(UpdatePassTest, KeepInsideArena) {
  // The zone spans 100..500 px by 100..300 px.
  cActor* zone = add(record(11, 70, 100, 100, 0, 0, 0, {0, 4, 0, 0, 0, 15}));
  cActor* a = add(12, 71);
  ASSERT_TRUE(zone && a);
  setBox(zone, 0, 0, 400, 200);
  struct Case {
    jint walls;
    jint x, y;  // the actor's box is (-10, -10, 10, 10) around it
    bool result;
    jint expectX, expectY;
  };
  // Walls are bits: 14 lacks bit 1, so x stays at 95 past the left edge, and 10 lacks bit 4, so x
  // stays at 495 past the right. A held actor is put with its box against the wall, 100 + 10 = 110
  // or 500 - 10 = 490. The result tells of a correction in x alone; one in y still gives false.
  const Case cases[] = {
      {15, 95, 200, true, 110, 200},   {15, 495, 200, true, 490, 200},  {15, 300, 95, false, 300, 110},
      {15, 300, 295, false, 300, 290}, {15, 300, 200, false, 300, 200}, {14, 95, 95, false, 95, 110},
      {10, 495, 200, false, 495, 200},
  };
  for (const Case& c : cases) {
    (*zone->m_record)[12] = jshort(c.walls);
    // The queries find the zone through this static, so it must be set before the call.
    cGame::s_cameraZone = zone;
    a->m_x = c.x * kPx;
    a->m_y = c.y * kPx;
    // Comes after the position is set, because it also rebuilds the world box there.
    setBox(a, -10, -10, 10, 10);
    EXPECT_EQ(a->keepInsideArena(), c.result) << c.walls << " " << c.x << "," << c.y;
    EXPECT_EQ(a->m_x, c.expectX * kPx) << c.walls << " " << c.x << "," << c.y;
    EXPECT_EQ(a->m_y, c.expectY * kPx) << c.walls << " " << c.x << "," << c.y;
  }
  // Without a zone, or with a zone of another kind: nothing.
  a->m_x = 0;
  setBox(a, -10, -10, 10, 10);
  (*zone->m_record)[8] = 3;
  // At x = 0 the actor is far outside the zone and would be moved if the zone counted, so an
  // unchanged x shows that it was ignored.
  EXPECT_FALSE(a->keepInsideArena());
  cGame::s_cameraZone = nullptr;
  EXPECT_FALSE(a->keepInsideArena());
  EXPECT_EQ(a->m_x, 0);
}

TEST_F(UpdatePassTest, CameraTargetAndLineQueries) {
  cActor* zone = add(12, 80, 100, 100);
  cActor* target = add(12, 81, 110, 100);
  ASSERT_TRUE(zone && target);
  // The box covers 100 to 110 px. A target at 110 is still inside, and one unit, 1/256 px, further
  // is outside.
  setBox(zone, 0, 0, 10, 10);
  cGame::s_cameraActor = target;
  EXPECT_TRUE(zone->containsCameraTarget());  // on the right edge
  target->m_x += 1;
  EXPECT_FALSE(zone->containsCameraTarget());
  cGame::s_cameraActor = nullptr;
  EXPECT_FALSE(zone->containsCameraTarget());

  cActor* line = add(12, 82);
  ASSERT_NE(line, nullptr);
  // The params are the line's two end points, x before y. Half way along, at x = 100 px, y rises
  // by 100 * 50 / 200 = 25 px to 125 px.
  line->m_params = IntArray::of({0, 100 * kPx, 200 * kPx, 150 * kPx});
  line->m_x = 100 * kPx;
  line->followLineY();
  EXPECT_EQ(line->m_y, 100 * kPx + 100 * kPx * 50 / 200);
  // A vertical line: y stays.
  line->m_params = IntArray::of({50 * kPx, 0, 50 * kPx, 300 * kPx});
  line->m_y = 1234;
  // The line has no width here, so the slope formula would divide by zero; y must be left as it
  // was.
  line->followLineY();
  EXPECT_EQ(line->m_y, 1234);

  struct Level {
    jint level;
    bool is8, is8Or9, is5Or6;
  };
  for (const Level& l : {Level{8, true, true, false}, Level{9, false, true, false}, Level{5, false, false, true},
                         Level{6, false, false, true}, Level{7, false, false, false}}) {
    cGame::s_level = l.level;
    EXPECT_EQ(cGame::isLevel8(), l.is8) << l.level;
    EXPECT_EQ(cGame::isLevel8Or9(), l.is8Or9) << l.level;
    EXPECT_EQ(cGame::isLevel5Or6(), l.is5Or6) << l.level;
  }
}

// ------------------------------------------------------------ spawning

TEST_F(UpdatePassTest, SpawnedTextObject) {
  // The ids 7 and 9 leave a gap at 8. The spawned actor gets 10, so the new id follows the highest
  // one in use and gaps are not filled.
  add(12, 7);
  add(12, 9);
  const jint before = cGame::s_actorCount;
  cActor* a = cActor::spawn(5, -1, 10 * kPx, 20 * kPx);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->m_id, 10);  // the next free id
  // The record's id value stays 0 although the actor's own id is 10, so for actors made this way
  // the id must be read from m_id. spawnType24() does write it into the record.
  EXPECT_EQ(a->recordValue(1), 0);
  EXPECT_EQ(a->recordLength(), 11);
  EXPECT_EQ(a->recordValue(8), 14);
  EXPECT_EQ(a->recordValue(9), 2);
  EXPECT_EQ(a->m_type, 5);
  EXPECT_EQ(a->m_x, 10 * kPx);
  EXPECT_EQ(a->m_y, 20 * kPx);
  EXPECT_EQ(a->m_anim, nullptr);
  EXPECT_EQ(a->m_state, 0);
  const jint flags =
      cActor::kFlagSpawned | cActor::kFlagNoActivationList | cActor::kFlagAlwaysActive | cActor::kFlagActive;
  EXPECT_EQ(a->m_flags & flags, flags);
  EXPECT_TRUE(a->isInList(cActor::kListAll));
  EXPECT_TRUE(a->isInList(cActor::kListActive));
  EXPECT_EQ(cGame::s_actorCount, before + 1);
  EXPECT_EQ(cGame::getActorById(10), a);
  EXPECT_EQ(a->m_priority, 49);

  // Type 65 is an enemy.
  cActor* e = cActor::spawn(65, -1, 0, 0);
  ASSERT_NE(e, nullptr);
  // spawn() picks the class from the type, so the caller gets a cEnemy through a plain cActor
  // pointer.
  EXPECT_EQ(e->classId(), cEnemy::kClassId);
  EXPECT_EQ(e->m_id, 11);
}

TEST_F(UpdatePassTest, SpawnIntoAFullTableCreatesNothing) {
  cActor* filler = add(12, 1);
  ASSERT_NE(filler, nullptr);
  // Starts at 1 because add() already put the filler in slot 0. One actor in each slot is enough,
  // since it is the lack of a free slot that matters.
  for (jint i = 1; i < cGame::kActorTableSize; ++i) cGame::s_actors->set(i, filler);
  cGame::s_actorCount = cGame::kActorTableSize;
  // The lists are compared as well as the table: a spawn that fails must not leave an actor linked
  // into a list while no table slot holds it.
  const std::vector<jint> list1 = listIds(cActor::kListAll);
  const std::vector<jint> list3 = listIds(cActor::kListActive);
  EXPECT_EQ(cActor::spawn(12, -1, 0, 0), nullptr);
  EXPECT_EQ(cActor::spawnEffect(0, 0, 1), nullptr);
  EXPECT_EQ(cActor::spawnType24(0, 0, 1, 2, 3, 4, 5), nullptr);
  EXPECT_EQ(cGame::s_actorCount, cGame::kActorTableSize);
  for (jint i = 0; i < cGame::kActorTableSize; ++i) EXPECT_EQ(cGame::s_actors->get(i), filler);
  EXPECT_EQ(listIds(cActor::kListAll), list1);
  EXPECT_EQ(listIds(cActor::kListActive), list3);
}

TEST_F(UpdatePassTest, EffectAndDropperSpawners) {
  // Both sprites must be there before the spawns, as the checks below expect each actor to have an
  // animation.
  installSprite(7);
  installSprite(22);
  cActor* fx = cActor::spawnEffect(5 * kPx, 6 * kPx, 1);
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(fx->m_type, 12);
  ASSERT_NE(fx->m_anim, nullptr);
  EXPECT_EQ(fx->m_anim->m_anim, 1);
  EXPECT_EQ(fx->m_anim->m_loops, -2);
  // Animation positions are whole pixels, so 5 * 256 units become 5.
  EXPECT_EQ(fx->m_anim->m_x, 5);
  EXPECT_EQ(fx->m_flags & (cActor::kFlagStands | cActor::kFlagGravity), cActor::kFlagStands | cActor::kFlagGravity);

  cActor* d = cActor::spawnType24(7 * kPx, 8 * kPx, 11, 12, 3, 14, 15);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->m_type, 24);
  EXPECT_EQ(d->recordLength(), 12);
  EXPECT_EQ(d->recordValue(1), d->m_id);
  EXPECT_EQ(d->recordValue(6), 0);
  const jint values[] = {11, 12, 3, 14, 15};
  // The five trailing arguments land in order in record values 7 to 11. The third of them, 3, is
  // therefore value 9, the subtype.
  for (jint n = 7; n <= 11; ++n) EXPECT_EQ(d->recordValue(n), values[n - 7]) << n;
  // Set up again with its record: subtype 3 hides it and gives gravity.
  EXPECT_TRUE(d->hasFlag(cActor::kFlagHidden));
  EXPECT_EQ(d->m_x, 7 * kPx);
  EXPECT_EQ(d->m_y, 8 * kPx);
  ASSERT_NE(d->m_anim, nullptr);
  EXPECT_EQ(d->m_anim->m_anim, 0);
  EXPECT_EQ(d->m_anim->m_loops, -2);
}

TEST_F(UpdatePassTest, PickUpLeavesAnEffectWhenRemoved) {
  installSprite(16);
  cActor* pickup = active(20, 90, 40, 50);
  ASSERT_NE(pickup, nullptr);
  // The extra 3 units can't be held in a record's whole pixels. Finding 10243 in the effect shows
  // that it gets the pick-up's exact position after it is made.
  pickup->m_x = 40 * kPx + 3;
  const jint before = cGame::s_actorCount;
  // State -2 removes the actor; for a pick-up this also spawns the effect, which can be reached
  // through s_tempActor.
  pickup->setBehaviourState(-2);
  cActor* fx = cActor::s_tempActor;
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(fx->m_type, 61);
  EXPECT_EQ(fx->m_x, 40 * kPx + 3);
  EXPECT_EQ(fx->m_y, 50 * kPx);
  ASSERT_NE(fx->m_anim, nullptr);
  EXPECT_EQ(fx->m_anim->m_anim, 3);
  EXPECT_EQ(fx->m_anim->m_loops, 0);
  // The count grows by one and does not stay level, so the removed pick-up keeps its place in the
  // table and is merely inactive.
  EXPECT_EQ(cGame::s_actorCount, before + 1);
  EXPECT_FALSE(pickup->hasFlag(cActor::kFlagActive));

  // Other types leave nothing.
  cActor::s_tempActor = nullptr;
  cActor* plain = active(12, 91);
  ASSERT_NE(plain, nullptr);
  const jint withPlain = cGame::s_actorCount;
  plain->setBehaviourState(-2);
  EXPECT_EQ(cActor::s_tempActor, nullptr);
  EXPECT_EQ(cGame::s_actorCount, withPlain);
}

}  // namespace
