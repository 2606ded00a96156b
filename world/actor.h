// cActor (class id 118): every thing that lives in a level. Its fields,
// its virtual slots 6 to 15 (the subclasses cHero and cSubmarine add slot
// 16), the five intrusive actor lists, creation from a level actor record
// and the per-type set-up, the flags, facing, boxes and queries, and the
// class's statics (set by cActor::clinit, statics set-up step 3).
//
// Units: positions, boxes and displacements are 8.8 fixed-point pixels;
// velocities 8.8 pixels per second, accelerations per second squared;
// angles 0..255 per turn.
//
// The record is the actor's level actor record, a short[]: value 0 type, 1
// id, 2 x, 3 y, 4 flags, 5 extra flags, 6 animation, 7 and on the type's
// parameters. Every read goes through recordValue, which gives 0 for a
// value past the end of a short record and for a missing record (callers
// whose step must be skipped without a record test hasRecord first).
//
// The operations are spread over several files: actor.cpp (slots of this
// file's own, flags, boxes, queries), actor_init.cpp (creation, init,
// initFromRecord, initByType, clinit), actor_lists.cpp (the lists and the
// actor table of cGameWorld), actor_state.cpp (behaviour states and
// messages), actor_anim.cpp and actor_paint.cpp (animation and paint),
// actor_motion.cpp and actor_geometry.cpp (motion, boxes in the world).
#pragma once
#include "runtime/object.h"
#include "runtime/types.h"

class BoolArray;
class IntArray;
class ObjectArray;
class ShortArray;
class VXLibPlayer;
class javax_microedition_lcdui_Graphics;

class cActor : public Object {
 public:
  static constexpr jint kClassId = kClass_cActor;

  // The five actor lists.
  static constexpr jint kListCount = 5;
  static constexpr jint kListUnused = 0;
  static constexpr jint kListAll = 1;
  static constexpr jint kListActivation = 2;
  static constexpr jint kListActive = 3;
  static constexpr jint kListPaint = 4;

  // Flag bits of m_flags.
  static constexpr jint kFlagHidden = 0x8;
  static constexpr jint kFlagNoActivationList = 0x20;
  static constexpr jint kFlagAlwaysActive = 0x80;
  static constexpr jint kFlagAnimMotion = 0x100;
  static constexpr jint kFlagStands = 0x400;
  static constexpr jint kFlagFixed = 0x800;
  static constexpr jint kFlagGravity = 0x1000;
  static constexpr jint kFlagContactKind = 0x4000;
  static constexpr jint kFlagSlippery = 0x8000;
  static constexpr jint kFlagInWater = 0x10000;
  static constexpr jint kFlagSwappedOut = 0x20000;
  static constexpr jint kFlagType29Or53 = 0x40000;
  static constexpr jint kFlagUpdraft = 0x100000;
  static constexpr jint kFlagHero = 0x800000;
  static constexpr jint kFlagPaintFirst = 0x1000000;
  static constexpr jint kFlagActive = 0x2000000;
  static constexpr jint kFlagRemoved = 0x4000000;
  static constexpr jint kFlagHeldInactive = 0x8000000;
  static constexpr jint kFlagCinematic = 0x40000000;
  static constexpr jint kFlagSpawned = jint(0x80000000u);
  // Extra flag: the actor carries a collision shape.
  static constexpr jint kExtraFlagShape = 0x2;

  // State events (slot 9) and the removed state.
  static constexpr jint kEventChooseTable = 3;
  static constexpr jint kEventEnter = 10;
  static constexpr jint kEventLeave = 18;
  static constexpr jint kStateRemoved = -2;

  // Record values.
  static constexpr jint kRecType = 0;
  static constexpr jint kRecId = 1;
  static constexpr jint kRecX = 2;
  static constexpr jint kRecY = 3;
  static constexpr jint kRecFlags = 4;
  static constexpr jint kRecExtraFlags = 5;
  static constexpr jint kRecAnim = 6;

  // Draw keys.
  static constexpr jint kDrawKeyDefault = 50;

  // ------------------------------------------------------------ slots
  // Slot 5: the parts of IActorType (129), IConst (130) and IDef (131);
  // null for every other id.
  void* getInterface(jint classId) override;
  // Slot 6: one update. cActor's: the state clock.
  virtual void update();
  // Slot 7: m_angle from degrees, facing from the angle.
  virtual void setAngle(jint degrees);
  // Slot 8: the actor's bounds into s_scratchRect; returns it.
  virtual IntArray* getBounds();
  // Slot 9: a state event (3 choose table, 10 enter, 18 leave).
  virtual void onStateEvent(cActor* sender, jint event, jint a, jint b, jint state);
  // Slot 10: a message.
  virtual void handleMessage(cActor* sender, jint message, jint a, jint b, jint c);
  // Slot 11: paints the actor.
  virtual void paint();
  // Slot 12: contact of the mover (this actor) with segment of owner's
  // shape: its four box corners swept along the displacement, which is
  // corrected to stand on, slide along, hang under or stop at the segment
  // (actor_shapes.cpp); true asks the collision loop for another iteration.
  virtual jboolean collideShape(cActor* mover, cActor* owner, jint segment);
  // Slot 13: on the ground, the vertical speed that keeps a walker on a
  // descending slope (actor_shapes.cpp).
  virtual void followSlope();
  // Slot 14: stops the actor's motion.
  virtual void stopMotion();
  // Slot 15: m_collisionBox by type, then the world box (actor_contacts.cpp).
  virtual void updateCollisionBox();

  // --------------------------------------------------------- fields
  // The parts of the three method-less interfaces.
  EmptyInterfacePart m_IActorType;
  EmptyInterfacePart m_IConst;
  EmptyInterfacePart m_IDef;

  jint m_id;
  jint m_state;
  ShortArray* m_record;
  jint m_x;
  jint m_y;
  jint m_animOffsetX;
  jint m_animOffsetY;
  jint m_moveX;
  jint m_moveY;
  jint m_velX;
  jint m_velY;
  jint m_accelX;
  jint m_accelY;
  jint m_speed;
  jint m_nextState;
  jint m_prevState;
  jint m_angle;
  jint m_priority;
  cActor* m_link;
  jint m_stateTime;
  jint m_stateStartFrame;
  jint m_behaviourTable;
  jint m_behaviourRow;
  IntArray* m_collisionBox;
  IntArray* m_worldCollisionBox;
  IntArray* m_scratchBox;
  jint m_contactKind;
  jint m_contactBits;
  jint m_contactId;
  jint m_groundId;
  jint m_prevGroundId;
  jint m_prevContactBits;
  jint m_prevContactId;
  jint m_prevContactHigh;
  ObjectArray* m_next;
  ObjectArray* m_prev;
  BoolArray* m_inList;
  jint m_type;
  jint m_flags;
  jint m_extraFlags;
  IntArray* m_params;
  VXLibPlayer* m_anim;

  // --------------------------------------------------------- statics
  static ObjectArray* s_lists;  // cActor[5]: the list heads
  static jint s_hitTypes0;
  static jint s_hitTypes1;
  static jint s_hitTypes2;
  static jint s_hitTypes3;
  static cActor* s_lastHit;
  static IntArray* s_scratchRect;      // int[4]
  static cActor* s_tempActor2;
  static ObjectArray* s_images;        // Image[5][10]
  static IntArray* s_typeFlags60;      // int[60]; nothing reads it
  static IntArray* s_pair;             // int[2]
  static IntArray* s_dirX;             // int[4] {128, -128, 128, -128}
  static IntArray* s_dirY;             // int[4] {-128, -128, 128, 128}
  static ShortArray* s_dirSign;        // short[4] {1, 1, -1, -1}
  // Working values of the shape-end search.
  static cActor* s_shapeEndActor;
  static jint s_shapeEndSegment;
  static cActor* s_shapeOwner;
  static jint s_shapeIndex;
  static IntArray* s_shapePointList;
  static jint s_shapePointY;
  static IntArray* s_scratchBoxA;      // int[4]
  static IntArray* s_scratchBoxB;      // int[4]
  static IntArray* s_touched;          // int[20]
  static jint s_touchCount;
  static jint s_contactPasses;
  static cActor* s_tempActor;

  // ------------------------------------------------ creation, set-up
  static Object* initHeader(void* block);
  // A new cActor: init, initFromRecord (type, record), inserted into list.
  // Null (logged) when the object heap cannot hold the actor or its
  // arrays; the caller skips it.
  static cActor* createFromRecord(jint type, jint list, ShortArray* record);
  // The constructor body: registers the ten reference fields (once per
  // class), then the first values (new boxes and list arrays; states,
  // angle, behaviour indices and contact ids -1; everything else 0).
  // false when an array could not be had.
  bool init();
  // Type, record, id, position, flags, the animation player, the camera.
  void initFromRecord(jint type, ShortArray* record);
  // The per-type set-up.
  void initByType();
  // The angle type 37 takes from a random r in 0..255: (r + 64) / 2 below
  // 128, else (r + 192) / 2.
  static jint foldRandomAngle(jint r);
  // Finishes a creator: initFromRecord and the insertion, or null when
  // init failed (logged with the class's name).
  static cActor* finishCreate(cActor* actor, bool initOk, const char* className, jint type, jint list,
                              ShortArray* record);

  // ---------------------------------------------------------- record
  // Whether the actor has a record.
  bool hasRecord() const;
  // Record value n as a signed 16-bit number; 0 past the end of the record
  // and without a record.
  jint recordValue(jint n) const;
  // The same for any record.
  static jint recordValueOf(const ShortArray* record, jint n);
  // The record's length; 0 without a record.
  jint recordLength() const;

  // ------------------------------------------------------------ lists
  // Inserts the actor at its ordered place; nothing when it is already in
  // the list or the list number is outside 0..4.
  void insertIntoList(jint list);
  // Unlinks the actor; nothing when it is not in the list.
  void removeFromList(jint list);
  void removeFromAllLists();
  // Whether the actor is in the list.
  bool isInList(jint list) const;
  // The actor's neighbours in the list (null at the ends).
  cActor* nextInList(jint list) const;
  cActor* prevInList(jint list) const;
  // The head of the list; null when empty.
  static cActor* listHead(jint list);
  // Removes the head until the list is empty.
  static void clearList(jint list);
  // The first actor of the list whose id is id; null when none.
  static cActor* findInList(jint id, jint list);
  // Whether this actor goes after other when inserted into list.
  bool sortsAfter(cActor* other, jint list);
  // Paint (slot 11) of every actor of the list from the head.
  static void paintList(jint list);

  // ---- list versions (actor_lists.cpp)
  // s_listVersion[list] changes with every insertion into, removal from
  // and clear of that list, so a copy of a list's order taken at one
  // version is the list's order for as long as the version stays the
  // same. A change takes the next value of s_listStamp, which counts on
  // across resets: no version value is ever given twice, except 0, the
  // version of an empty list after the statics' set-up or clear.
  static uint64_t s_listVersion[kListCount];
  static uint64_t s_listStamp;
  // Every list's version to 0 (by clinit and clearStatics, which empty
  // the list heads).
  static void resetListVersions();

  // ---------------------------------------------------- flags, facing
  bool hasFlag(jint mask) const { return (m_flags & mask) != 0; }
  bool hasExtraFlag(jint mask) const { return (m_extraFlags & mask) != 0; }
  // Bit 0 of the player's flip flags; false without a player.
  bool isMirrored() const;
  // -value when mirrored, else value.
  jint facingSign(jint value) const;
  void capSpeedX(jint max);
  // State 20, 21 or 22.
  bool isDying() const;

  // ------------------------------------------------ boxes, rectangles
  // m_scratchBox = rel placed at the position; returns m_scratchBox (null
  // when either box is missing).
  IntArray* toWorldBox(IntArray* rel);
  // The box moved by the position in place; returns it.
  IntArray* offsetBox(IntArray* box);
  // Edges that touch overlap; false when either box is missing.
  static bool boxesOverlap(IntArray* a, IntArray* b);
  // The current animation frame's bounding box relative to the actor, 8.8,
  // into dest (pixels into s_scratchBoxA). Nothing is written when the
  // actor has no player, sprite or animation, or when the sprite data's
  // indices are out of range.
  void getAnimFrameRect(IntArray* dest);
  // Null without a player or animation; else getAnimFrameRect, dest.
  IntArray* getAnimFrameRectIfAny(IntArray* dest);

  // ---------------------------------------------------------- queries
  jint getDrawKey();
  static jint approxDistance(jint dx, jint dy);
  bool isHeroWithin(jint dist) const;
  cActor* findNearestAbove();
  bool isHeroWalkingOnLinked();
  void placeAt(cActor* other, bool liftByOwnTop, bool onTop);
  // Whether the type is in the hit-type set (s_hitTypes0..3).
  static bool isHitType(jint type);

  // Every static above to 0 or null.
  static void clearStatics();
  static Object** const* staticRoots(jint* count);
  // Statics set-up step 3.
  static void clinit();

  // ---- behaviour states and messages (actor_state.cpp)
  // The bare state change (events 18 and 10 around it).
  void setState(jint state);
  // The state change with the behaviour row's animation step.
  void setBehaviourState(jint state);
  // The state clock, first in every update.
  void updateStateClock();
  // Column of the current behaviour row (0 state, 1 animation, 2 duration
  // ms, 3 speed px/s, 4 next state); 0 (logged) when the actor has no row
  // or the tables do not hold it.
  jint getBehaviourValue(jint column);
  // Index of the first row of the actor's table for the state; -1 without
  // a table or such a row.
  jint findBehaviourRow(jint state);
  // Inactive or removed to active: into list 3, message 6. Nothing when
  // already active or held inactive.
  void activate();
  // Active to inactive (remove false) or removed (remove true): messages 7
  // and 8, out of list 3 and, for a spawned actor, out of the actor table.
  void deactivate(bool remove);

  // ---- animation and paint (actor_anim.cpp, actor_paint.cpp)
  // Creates the animation player over the sprite of the type's sprite slot
  // (the slot is marked used even when its sprite is not loaded); returns
  // that sprite, or null when the actor gets no player.
  class Bsprite* createAnimPlayer();
  // One animation step: with flag 0x100 the frame offsets into
  // m_animOffsetX and m_animOffsetY, then the player advanced by the
  // tick's game milliseconds.
  void updateAnimation();
  // updateAnimation of every actor of the list, from the head.
  static void animateList(jint list);
  // The animation change with the per-type substitutions (loops 1 once,
  // 0 or -1 for ever).
  void setAnim(jint anim, jint loops);
  // m_animOffsetX and m_animOffsetY from the current animation frame's
  // offsets (8.8, x negated while mirrored).
  void refreshAnimOffsets();
  // Whether the player shows a frame that the sprite's tables hold: a
  // player with a sprite, an animation >= 0, the animation frame and its
  // frame inside the tables. Without one nothing is painted or measured.
  bool hasAnimFrame() const;
  // The animation frame index of (anim, aframe) of sprite and its frame
  // id, when both lie inside the sprite's tables; false otherwise.
  static bool findAnimFrame(class Bsprite* sprite, jint anim, jint aframe, jint* index, jint* frame);
  // The paint list (4) rebuilt from the visible active actors, then
  // painted from the head.
  static void paintPass();
  // Player position in the side view and in the perspective view.
  void placeAnimPlayer();
  void projectPerspective();

  // ---- motion and geometry (actor_motion.cpp, actor_geometry.cpp)
  // Motion (actor_motion.cpp). D(v) = (frame factor x v + 128) >> 8 with a
  // 64-bit product; H(a) = ((ms x ms x a) >> 1) / 1000000, 32-bit wrapping.
  // The motion step: gravity, displacement, orbit, animation motion, then
  // the world box widened by the displacement. Nothing with flag 0x800.
  void updateMotion();
  // The orbit step of type 53 (nothing for other types and in state 285).
  void updateOrbit();
  // Unless flag 0x800: the position moved by the displacement.
  void applyMotion();
  // Sine of the angle: cGame::cos (64 - angle).
  static jint sinOf(jint angle);
  // m_speed = speed; velocity (speed x cos, speed x sin) >> 8.
  void setVelocityByAngle(jint speed, jint angle);
  // Acceleration (accel x cos, accel x sin) >> 8; m_speed unchanged.
  void setAccelByAngle(jint accel, jint angle);
  void setMotionByAngle(jint speed, jint accel, jint angle);
  // speed >= 0: setVelocityByAngle (speed, m_angle); else only m_speed.
  void setSpeed(jint speed);
  static jint vectorX(jint length, jint angle);
  static jint vectorY(jint length, jint angle);
  // s_pair = (x, y) + (distance x (cos, sin) + 128) >> 8, 64-bit products.
  static void pointAtDistance(jint distance, jint angle, jint x, jint y);
  // Velocity += accel x frame ms / 1000 (32-bit product).
  void accelerateX(jint accel);
  void accelerateY(jint accel);
  // D(velocity) and D(velocity) + H(accel) of the current frame.
  static jint distanceThisFrame(jint velocity);
  static jint accelTerm(jint accel);
  static jint displacement(jint velocity, jint accel);
  // Velocity limited to the components of (speed, angle) in magnitude.
  void clampVelocity(jint speed, jint angle);
  void setFlags(jint bits) { m_flags |= bits; }
  void clearFlags(jint bits) { m_flags &= ~bits; }
  // Mirror bit 0 (horizontal) or 1 (vertical) of the player on or off.
  void setFlipX(bool on);
  void setFlipY(bool on);
  void toggleFlipX();
  // The current animation frame's offset in pixels (x negated while
  // mirrored); 0 without a player, sprite or animation, or when the sprite
  // data's indices are out of range.
  jint getAnimMoveX();
  jint getAnimMoveY();
  // Turns toward cGame::s_hero; 0.
  jint faceHero();
  void faceActor(cActor* other);

  // Geometry (actor_geometry.cpp). Boxes are int[4] (left, top, right,
  // bottom) in 8.8 with edges included.
  // m_worldCollisionBox = m_collisionBox at the position (unless keep),
  // widened by (dx, dy); all 0 for a box of zero width or height.
  void updateWorldBox(jint dx, jint dy, bool keep);
  // Overlap of two world boxes; false when either has zero width.
  static bool sweptBoxesOverlap(IntArray* a, IntArray* b);
  static bool boxOverlapsRect(IntArray* box, jint left, jint top, jint right, jint bottom);
  static bool boxContainsPoint(jint x, jint y, IntArray* box);
  // Collision rectangle rectIndex of the current (or the given) animation
  // frame, mirrored as the player, plus the current frame's offset, into
  // out in 8.8. out is left as it was when there is no such frame; the
  // result tells whether out was written.
  bool getCurrentFrameBox(jint rectIndex, IntArray* out);
  bool getAnimFrameBox(jint anim, jint aframe, jint rectIndex, IntArray* out);
  // Centres collision rectangle 1 of animation 0, frame 0 on (x, y); the
  // actor stays where it is when that frame does not exist.
  void placeByReferenceBox(jint x, jint y);
  // Flag 0x400 and m_groundId >= 0.
  bool isOnGround() const { return hasFlag(kFlagStands) && m_groundId >= 0; }

  // ---- collision shapes and slopes (actor_shapes.cpp)
  // The shape an owner carries is named by its record value 7: -1 when the
  // owner has no record holding value 7.
  static jint shapeIndexOf(const cActor* owner);
  // That shape's points (x, y pairs in 8.8 relative to the owner), its
  // value bits, and the angle & 255 of its segment k: null, 0 and false
  // when the index names no loaded shape or the table lacks the entry.
  static IntArray* shapePointsOf(const cActor* owner);
  static jint shapeValueOf(const cActor* owner);
  static bool segmentAngleOf(const cActor* owner, jint k, jint* angle);
  // The extent of the collision iterations: the first edge of the world
  // collision box (left, right, top, bottom) that lies outside
  // s_scratchBoxA is copied into it, true; false when the box lies inside
  // or once s_contactPasses exceeds 4.
  bool extendContactExtent();
  // Set-up of type 5 with record value 8 = 2: m_params [0] and [1] = the
  // owner and the near-horizontal segment at a shape point inside this
  // actor's box (a later shape overwrites; 0x200 shapes are passed over).
  void attachToGroundSegment();
  // Set-up of type 5 with value 8 = 5 and of level objects: the owner and
  // segment of a 0x20 mark into m_params [0] and [1] (its flag 0x20000
  // cleared), of a 0x40 mark into [2] and [3] (flag 0x20000 set).
  void attachToShapeMarks();
  // Records standing on segment of the owner with that id (list 1), lifts
  // the actor 80 px, probes 160 px down with slot 12 and applies the
  // motion. Nothing when list 1 has no such owner.
  void snapToSegment(jint ownerId, jint segment);
  // From the end of the segment stood on in the previous frame onto the
  // next one, of the same shape or of one whose end point lies there: true
  // when the actor then stands; otherwise false and the actor unchanged.
  bool walkOntoNextSegment();
  // False in states 2 and 132, else walkOntoNextSegment.
  bool walkOntoNextSegmentChecked();
  // Whether touchesShapeSegment finds the segment touching box; when it
  // does, the candidate (segment | owner id << 16 | 0x8000) is added unless
  // the owner is m_contactId.
  bool touchSegment(IntArray* box, cActor* owner, jint segment);
  // m_params (id A, segment A, id B, segment B) of two shape owners: A
  // swapped out (0x20000), B in, the pair exchanged, the hero snapped onto
  // B's segment. Nothing unless both are in list 1.
  void swapPair();

  // ---- collision boxes and contact resolution (actor_contacts.cpp)
  // One resolution iteration over the candidates of s_touched, forward
  // then backward: shape segments go to slot 12, box contacts to
  // collideBox. true asks the caller for another gather-and-resolve
  // iteration.
  jboolean resolveContacts();
  // The box contact of this mover with other, whose sides are solid as
  // kindMask says: the displacement corrected, the vertical speed stopped
  // by a ceiling, the carry of a landing, the contact recorded. 0.
  jint collideBox(cActor* other, jint kindMask);
  // The carry of a mover that landed on other (types 29 and 53), and the
  // carried flag 0x2000. 0.
  jint carryBy(cActor* other);
  // A new actor placed on the box or shape up to 160 px below it; it stays
  // where it is over empty space.
  void settleOnGround();
  // Set once the hero took a type 53 platform's horizontal motion in this
  // tick; the update pass clears it at the start of each tick.
  static jboolean s_carryXDone;

  // ---- update pass, contacts and spawning (actor_update.cpp,
  // actor_spawn.cpp)
  // Touched-list entries: kind or segment | id << 16 | marker.
  static constexpr jint kTouchedActor = 0x2000;
  static constexpr jint kTouchedSegment = 0x8000;
  // A shape segment's index in a touched entry (the markers start above).
  static constexpr jint kSegmentMask = 0x1FFF;
  // The touched list keeps at most this many entries.
  static constexpr jint kTouchedMax = 19;
  // Results of respondToShapeContact: a solid contact, no contact (pass
  // through), handled (the caller does not record it), follow the surface.
  static constexpr jint kResponseSolid = 1;
  static constexpr jint kResponsePass = 4;
  static constexpr jint kResponseHandled = 5;
  static constexpr jint kResponseFollow = 6;
  // The update pass over a list (the world step passes list 3): motion,
  // contacts and each actor's update, gated by priority (below 200
  // contacts, below 10000 motion, up to 10000 the update).
  static void updatePass(jint list);
  // The contact record moved to its previous-frame twins and cleared.
  void rollContactRecord();
  // The actor-against-actor contact pass of this actor (the mover).
  void contactPass();
  // The contact kind of other for this actor; 0 none.
  jint getContactKind(cActor* other);
  // The contact test run again for the actor touched in the previous
  // frame (segment -1: the whole shape); 1 when it touches.
  jint touchByKind(cActor* other, jint kind, jint segment);
  // Shape tests of a world box against owner's shape (the touching
  // segments are added to the touched list unless owner is this actor's
  // contact); false for an owner without a loaded shape.
  bool touchesShape(IntArray* box, cActor* owner);
  bool touchesShapeSegment(IntArray* box, cActor* owner, jint segment);
  // other as a contact candidate of the given kind when the swept world
  // boxes overlap: a shape owner adds its touching segments, any other
  // actor its box.
  void addContactCandidate(cActor* other, jint kind);
  // The contact record.
  void recordContact(jint id, jint bits, jint high);
  void addContactBits(jint bits);
  void setContactHigh(jint value);
  static void addTouched(jint value);
  // The response of the hero, the submarine and type 64 to a contact
  // (kind 1 box, 5 shape); kResponse* above.
  jint respondToShapeContact(cActor* owner, jint kind, jint bits, jint a, jint b, jboolean flag);
  jint respondAsHero(cActor* owner, jint bits, jint a, jint b);
  // The shape whose start (atStart) or end point lies at (x, y), other than
  // excludeId's, into s_shapeEndActor and s_shapeEndSegment.
  static bool findShapeEnd(jint excludeId, jint x, jint y, bool atStart);
  // Behaviour queries: the camera zone's walls (true when x was moved), the
  // camera's actor inside this actor's box, y on the line of m_params.
  bool keepInsideArena();
  bool containsCameraTarget();
  void followLineY();
  // Run-time actors; null (logged) when the actor table is full or the
  // heap cannot hold the actor.
  static cActor* spawn(jint type, jint spriteSlot, jint x, jint y);
  static cActor* spawnEffect(jint x, jint y, jint anim);
  static cActor* spawnType24(jint x, jint y, jint value7, jint value8, jint value9, jint value10, jint value11);
  // A type 20 actor's effect on removal (into s_tempActor).
  void spawnPickupEffect();

  // ---- checkpoint records (game/checkpoint.cpp)
  // The actor's record in a checkpoint: flags, extra flags, x, y (4 bytes
  // each), angle (2), and with an animation player its animation (2).
  static constexpr jint kStateRecordSize = 18;
  static constexpr jint kStateRecordAnimSize = 20;
  // Size of this actor's record; 0 for a spawned actor (flag bit 31).
  jint stateRecordSize() const;
  // Writes the record at pos and returns the position after it; a
  // spawned actor writes nothing.
  jint saveState(class ByteArray* buf, jint pos);
  // Reads the record at pos back (the animation number is stepped over,
  // only the mirror bits come from the flags); an actor saved active is
  // activated unless it was saved removed. Returns the position after it.
  jint loadState(class ByteArray* buf, jint pos);

  // ---- area hits (area_hits.cpp)
  // The type filter set to the four words at once (types 0-31, 32-63,
  // 64-95, 96-127), so no word is left over from an earlier request.
  static void setHitTypes(jint w0, jint w1, jint w2, jint w3);
  // Every actor of list 3 in the filter whose collision box meets this
  // actor's bounds (slot 8) gets message 0 with the damage (300 becomes 50
  // from the first type-32 target on); the filter is cleared afterwards.
  // The last actor hit, or null.
  cActor* hitActorsInBounds(jint damage);
  // The first actor of list 4 in the filter that the searcher accepts (the
  // hero in a shoot state: within 40 degrees of its aim); the filter is
  // left set. Null when none.
  cActor* findTargetInAim();
  // The actor of list 4 in the filter with the highest priority, the
  // nearest to the camera actor among equals; the filter is left set.
  cActor* findNearestTarget();
  // Priority of a target type for findNearestTarget: 50, 49 for type 41
  // and a type 47 with record value 11 set, 48 for other type 47s.
  jint targetPriority() const;
  // Whether the actor's frame box lies outside the view widened by margin
  // pixels; and the vertical-only test with both limits moved down.
  bool isOutsideView(jint margin);
  bool isOutsideViewVertically(jint margin);

  // ---- level reset (world/level_reset.cpp)
  // The transition effect of the door in use; null when no door is in use
  // (emptied and rooted by cGame's level-reset statics group).
  static cActor* s_doorEffect;

  // ---- scene paint (scene_paint.cpp)
  // The front zone the hero is in, world pixels (written by the front-zone
  // level object; the scenery repaint over the hero reads it).
  static jint s_frontZoneLeft;
  static jint s_frontZoneRight;
  static jint s_frontZoneTop;
  static jint s_frontZoneBottom;

  // ---- level-text effect (game/text_draw.cpp)
  // The scattered level text: its game-text number, the step counted up
  // while it shows and falls apart, and one downward speed per character
  // (int[], null when none).
  static jint s_textFxText;
  static jint s_textFxStep;
  static class IntArray* s_textFxSpeeds;
  static void clearTextFxStatics();
  static Object** const* textFxStaticRoots(jint* count);

  // ---- text pages (game/front_end.cpp)
  // The text page opened by a level object is the tutorial's.
  static jboolean s_tutorialPage;

  // ---- level objects and effects (level_objects.cpp)
  // The per-type routines of cActor::update for water zones (6), line
  // platforms (7), doors (18), race obstacles (19), droppers (24), wave
  // triggers (35), refill stations (40), carriers (42), short-lived
  // objects (43), thrown objects (58), effects (61, with the hero's
  // special shot and its beam), wave droppers (63) and falling hazards
  // (64). Each runs once per world step after the state clock.
  void updateWaterZone();
  void updateThrownObject();
  void updateObstacle();
  void updateEffect();
  void updateDoor();
  void updateWaveTrigger();
  void updateWaveDropper();
  void updateFallingHazard();
  void updateLinePlatform();
  void updateRefillStation();
  void updateCarrier();
  void updateType43();
  // Subtypes 0-4 (record value 9) and the run-time drops.
  void updateDropper();
  // A wave trigger's wave sequence runs (one at a time); cleared by the
  // level reset and at the end of the sequence.
  static jboolean s_waveRunning;
  static void clearLevelObjectStatics();

  // ---- zones (enemy_behaviours.cpp)
  // The actor's zone from its record into s_scratchBoxA, returned (8.8):
  // left = (value 2 + value 7) << 8, top = (value 3 + value 8) << 8, right
  // = left + (value 9 << 8), bottom = top + (value 10 << 8).
  IntArray* getZoneBox();

  // ---- exits, checkpoints, triggers, camera zones, pick-ups and gates
  // (triggers.cpp)
  // The per-type routines of cActor::update: special objects by the kind
  // of record value 8 (5), triggers (10), camera zones (11), pick-ups (12),
  // race pick-ups (20), props that wake near the hero (22), platforms that
  // carry the hero (29), levers and gates (30), the final boss's orbiting
  // partner (53).
  void updateSpecial();
  void updateTrigger();
  void updateCameraZone();
  void updatePickup();
  void updateRacePickup();
  void updateZoneAnimation();
  void updatePlatform();
  void updateGate();
  void updateOrbiter();
  // The target of a camera zone in control: the followed actor's target,
  // moved by the zone's offset (record values 9, 10) and kept inside the
  // zone by its edge bits (record value 12). The camera step runs it for
  // the zone in control.
  void applyCameraZoneTarget();
  // Whether the left or the right corner of this actor's collision box (top
  // corners or bottom corners) meets box: along this frame's move against a
  // one-unit strip of box's bottom (or top, topStrip) edge when the actor
  // moves on both axes, else by lying inside it.
  bool cornersMeetEdge(IntArray* box, bool topCorners, bool topStrip);
  // The scattered text of a kind-14 object, painted by the actor paint.
  void paintScatteredText();
};

// Registers the actor classes' header initialisers, statics groups and
// class initialisers (steps 3, 4 and 12) and the world's cGame statics.
void registerWorldClasses();
