// cHero (class id 121): the player's actor. Its own fields follow cActor's;
// it overrides slots 6, 8, 9, 10, 12, 13 and 15 and adds slot 16. The
// hero's statics (statics set-up step 4) are static members here.
#pragma once
#include "world/actor.h"

class cSubmarine;

class cHero : public cActor {
 public:
  static constexpr jint kClassId = kClass_cHero;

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
  static jint s_gunRefill;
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

  // Statics set-up step 4.
  static void clinit();
  static void clearStatics();
  static Object** const* staticRoots(jint* count);
};
