// cHero (class id 121): the player's actor. Its own fields follow cActor's;
// it overrides slots 6, 8, 9, 10, 12, 13 and 15 and adds slot 16. The
// hero's statics (statics set-up step 4) are static members here.
#pragma once
#include "world/actor.h"

class cSubmarine;

class cHero : public cActor {
 public:
  static constexpr jint kClassId = kClass_cHero;
  // The messages the hero answers (handleMessage, hero_messages.cpp) from
  // the level objects that send them.
  static constexpr jint kMsgLift = 30;      // a ledge lifts the hero onto it
  static constexpr jint kMsgSlippery = 31;  // ground without grip
  static constexpr jint kMsgWater = 33;     // in water; p2 the surface
  static constexpr jint kMsgCarrier = 34;   // taken by a carrier
  static constexpr jint kMsgLetGo = 35;     // let go; p3 the state to take
  static constexpr jint kMsgHook = 36;
  static constexpr jint kMsgKnockBack = 37;
  static constexpr jint kMsgUpdraft = 38;   // lifted by an updraft
  static constexpr jint kMsgBoard = 39;     // boards a vehicle

  // Slot 16: the slope and corner handling after a shape contact.
  virtual jboolean collideSlope(cActor* mover, cActor* shapeActor, jint segment);

  // --------------------------------------------------------- fields
  jint m_energy;
  jint m_maxEnergy;
  jint m_savedX;
  jint m_savedY;
  jint m_slideVelX;
  jint m_slideAccelX;
  jint m_slideImpulse;
  // ms of invulnerability left after a hit; -1 none.
  jint m_invulnerableTime;

  // --------------------------------------------------------- statics
  static jint s_energy;
  static jint s_gunEnergy;
  static jint s_gunBonus;
  // The gun-energy pick-up the type 9 boss dropped; null when none is out.
  static cActor* s_gunRefill;
  static jint s_specialShots;
  static jint s_lives;
  static cActor* s_shotEffect;
  static cActor* s_hitEffect;
  static cActor* s_target;
  static jint s_aimDegrees;
  static jint s_aimIndex;
  static jint s_candidateDegrees;
  static jint s_fireHoldTime;
  static jint s_airFireTime;
  static jint s_jumpHoldFrames;
  static jint s_jumpKey;
  static jint s_recoilTime;
  static cSubmarine* s_vehicle;
  static jboolean s_reducedMode;
  static jboolean s_wallTouched;
  static jboolean s_diveHeld;
  static jboolean s_stopInAir;
  static jboolean s_fullAirSpeed;
  static jboolean s_freeMove;
  static jboolean s_invulnerable;
  static jboolean s_fireArmed;
  static jboolean s_somersault;
  static jboolean s_glideRequested;
  static jboolean s_inFrontZone;

  static Object* initHeader(void* block);
  // A new cHero: init, initFromRecord, inserted into list; null (logged)
  // when the heap cannot hold it.
  static cHero* createFromRecord(jint type, jint list, ShortArray* record);
  // The constructor body: cActor::init, own fields zero, then
  // m_invulnerableTime = -1.
  bool init();

  // ---- motion (actor_motion.cpp)
  // The hero's displacement of this frame (the slide term, velocity and
  // acceleration, the carry of the actor stood on); cActor::updateMotion
  // calls it for type 1 in place of the plain displacement.
  void updateMotion();

  // ---- messages and collisions (hero_messages.cpp, hero_collide.cpp)
  // Slot 8: the hero's bounds into cActor::s_scratchRect (the swing, whip
  // and shot ranges; top and bottom the view's outside 106, 108, 111).
  IntArray* getBounds() override;
  // Slot 9: enter (10) and leave (18) actions of the states, and the
  // behaviour table (3).
  void onStateEvent(cActor* sender, jint event, jint a, jint b, jint state) override;
  // Slot 10: damage (0), lifts, carriers, hooks, knock-back, water,
  // slippery ground, updrafts, the submarine. Ignored in free movement.
  void handleMessage(cActor* sender, jint message, jint a, jint b, jint c) override;
  // Slot 12: cActor's shape contact, then the vertex landing and (levels
  // 3, 5, 8, 9) the corner snag; the result is cActor's.
  jboolean collideShape(cActor* mover, cActor* owner, jint segment) override;
  // Slot 13: on the ground, the downhill part of the velocity and of the
  // slide velocity added to the vertical velocity.
  void followSlope() override;
  // Slot 15: the box by posture; a box growing upward only when the
  // stand-up test finds room (the move and contact record are kept).
  void updateCollisionBox() override;
  // The reference fields registered (the hero adds none to cActor's) and
  // the eight hero fields zeroed: the first two steps of init.
  void clearFields();
  // The slide on slippery ground and its braking off it (once per update).
  void updateSlide();
  // value negated for ground angles with ((angle + 256) mod 128) > 64.
  jint signBySlope(jint value) const;
  // The slide velocity from a landing speed: (3 x speed) >> 2 by slope.
  void setSlideFromSpeed(jint speed);
  // m_energy + delta clamped to 0 .. m_maxEnergy.
  void addEnergy(jint delta);
  // Contact responses called by respondToShapeContact.
  jint touchActor(cActor* other, jint kind, jint bits);
  void pushAway(jint dx, jint dy);
  void bounce(jint dx, jint dy);
  // Whether box meets the line at the top (atTop) or bottom of the hero's
  // box after this frame's horizontal move, the hero facing the side
  // faceLeft names; stops the hero in the air running into box.
  bool isAgainst(IntArray* box, bool faceLeft, bool atTop);
  // Where the hero goes when the swing ends: below the swing bounds,
  // beside a slope shape (flags 0x2000 / 0x4000) that the way there meets.
  void placeBesideSlope(jint x, jint y);
  // Moves the mover's displacement so its box stops at the corner of the
  // segment it crosses; true when it moved.
  jboolean snapToShapeCorner(cActor* mover, cActor* owner, jint segment);
  // Water level none, the environment flags cleared, the carry reset.
  void resetEnvironment();
  // Moves the hero by dx (8.8) at once as a move of this frame through the
  // contact iterations, so that walls and the ground stop it, then keeps
  // its box inside the world's width; the contact record stays as it was.
  void moveThroughContacts(jint dx);
  // Puts the hero's box back inside the world's horizontal range
  // (cGame::s_worldWidth; nothing while the width is unknown, 0).
  void keepInsideWorldWidth();

  // ---- control (hero_control.cpp)
  // Slot 6: the hero's per-frame update (cheat skip, debug keys, free
  // movement, the state clock, the per-state step, then water, slide,
  // updraft, fall check, attacks, jumps, slope, shooting, arena, fall-out,
  // blinking and the energy test).
  void update() override;
  // s_reducedMode = on; behaviour table 0.
  void setReducedMode(jboolean on);
  // The state sets: on a state number, and on an actor's current state.
  static bool isGroundControlState(jint state);  // 0, 1, 101-104, 107-109
  static bool inGroundControlState(const cActor* actor);
  static bool isAirState(jint state);  // 2, 3, 110-112, 130, 132, 133
  static bool inAirState(const cActor* actor);
  static bool isShootState(jint state);  // 113, 115, 117
  static bool inShootState(const cActor* actor);
  static bool isAttacking(const cActor* actor);  // 107-112
  static bool isHitState(jint state);  // 5, 8, 125-129
  static bool inHitState(const cActor* actor);
  static bool isCrouchState(jint state);  // 102-104
  static bool inCrouchState(const cActor* actor);
  static bool isCarriedState(jint state);  // 117, 118, 134, 135
  static bool inCarriedState(const cActor* actor);
  static bool isHangState(jint state);  // 115, 116, 119-125
  static bool isHanging(const cActor* actor);
  static bool isHangOrCarryState(jint state);
  static bool isHangingOrCarried(const cActor* actor);
  // The first of game keys 1, 7, 9 down (also into s_jumpKey); -1 none.
  static jint pressedJumpKey();
  // Key 1, 7 or 9 pressed this frame / down.
  static bool isJumpKeyPressed();
  static bool isJumpKeyDown();
  // Faces left on key 3 (7, 13 with the diagonals), right on 4 (9, 15);
  // false and the facing unchanged when none is down.
  bool turnByKeys(bool withUpDiagonals, bool withDownDiagonals);
  // State 1 when on the ground and not already walking.
  void startWalking();
  // The updraft step of the update on its own.
  void updraftCheck();
  // The routines of the update, in its order of use.
  void walkInput();
  void crouchControl();
  void jumpInput();
  void startJump(jint key);
  void airControl();
  void fallCheck();
  void waterControl();
  void hangControl();
  // States 117, 134 and 135: attached below the carrier m_link, jumps and
  // drops off it.
  void carriedStep();
  // Re-attached below the carrier m_link (nothing without one).
  void attachBelowCarrier();
  void checkFellOut();
  void updateInvulnerability();
  // Debug free movement: stopped, then moved 10239 by the first direction
  // key down; the vehicle follows.
  void freeMoveStep();

  // ---- attacks (hero_attack.cpp)
  // Type filter words of the whip, the whip's target search and the shot
  // target search (types 0-31, 32-63, 64-95, 96-127).
  static constexpr jint kWhipTypes0 = 0x4E818310;
  static constexpr jint kWhipTypes1 = 0x141FD2E1;
  static constexpr jint kShotTypes0 = 0x0E810310;
  static constexpr jint kShotTypes1 = 0x141FD261;
  static constexpr jint kTargetTypes2 = 2;
  // The attack keys of this frame by posture (update's attack step):
  // nothing in water and in the hurt and special states.
  void attackInput();
  void groundAttackInput();
  void hangAttackInput();
  void carriedAttackInput();
  void airAttackInput();
  // States 108 and 111, every frame: damage 50 to the whip types in the
  // bounds, the impact effect from frame rectangle 1.
  void whipStep();
  // On entering 108, 113, 115 or 117 (from onStateEvent): the aim by keys
  // or the nearest target, the aim index, and the shot's start.
  void startAttackAim(jint state);
  // States 113, 115 and 117, after followSlope: the special shot effect's
  // placement and end, or the continuous fire.
  void shootingStep();
  // s_aimDegrees from the first direction key down (7, 9, 1, 3, 4, 13, 2,
  // 15; 13 and 15 skipped with noDownDiagonals); unchanged with none.
  void aimByKeys(bool noDownDiagonals);
  // The animation index of an aim: 0 up, 1 the upper diagonals, 2 level,
  // 3 the lower diagonals, 4 down.
  static jint aimIndexOf(jint degrees);

  // Statics set-up step 4.
  static void clinit();
  static void clearStatics();
  static Object** const* staticRoots(jint* count);
};
