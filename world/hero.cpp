// cHero's creation, constructor body and statics (statics set-up step 4).
// The messages and state events are in hero_messages.cpp, the collisions
// in hero_collide.cpp.
#include "world/hero.h"

#include "runtime/object_manager.h"
#include "world/submarine.h"

// Builds hero objects and keeps the state that belongs to the hero as a whole in statics. Creation
// runs from createFromRecord through init and clearFields to cActor::init, and finishCreate
// settles the result. The statics are emptied by clearStatics, given their starting values by
// clinit and reported by staticRoots.
jint cHero::s_energy = 0;
jint cHero::s_gunEnergy = 0;
jint cHero::s_gunBonus = 0;
cActor* cHero::s_gunRefill = nullptr;
jint cHero::s_specialShots = 0;
jint cHero::s_lives = 0;
cActor* cHero::s_shotEffect = nullptr;
cActor* cHero::s_hitEffect = nullptr;
cActor* cHero::s_target = nullptr;
jint cHero::s_aimDegrees = 0;
jint cHero::s_aimIndex = 0;
jint cHero::s_candidateDegrees = 0;
jint cHero::s_fireHoldTime = 0;
jint cHero::s_airFireTime = 0;
jint cHero::s_jumpHoldFrames = 0;
jint cHero::s_jumpKey = 0;
jint cHero::s_recoilTime = 0;
cSubmarine* cHero::s_vehicle = nullptr;
jboolean cHero::s_reducedMode = 0;
jboolean cHero::s_wallTouched = 0;
jboolean cHero::s_diveHeld = 0;
jboolean cHero::s_stopInAir = 0;
jboolean cHero::s_fullAirSpeed = 0;
jboolean cHero::s_freeMove = 0;
jboolean cHero::s_invulnerable = 0;
jboolean cHero::s_fireArmed = 0;
jboolean cHero::s_somersault = 0;
jboolean cHero::s_glideRequested = 0;
jboolean cHero::s_inFrontZone = 0;

Object* cHero::initHeader(void* block) { return constructObject<cHero>(block, kClassId); }

void cHero::clearFields() {
  registerFields(static_cast<Object*>(this), &m_record, &m_link, &m_collisionBox, &m_worldCollisionBox, &m_scratchBox,
                 &m_next, &m_prev, &m_inList, &m_params, &m_anim);
  m_energy = m_maxEnergy = 0;
  m_savedX = m_savedY = 0;
  m_slideVelX = m_slideAccelX = m_slideImpulse = 0;
  m_invulnerableTime = 0;
}

bool cHero::init() {
  // Runs before cActor::init, so whatever that sets is not wiped by the zeroing here.
  clearFields();
  const bool ok = cActor::init();
  // Replaces the 0 from clearFields, even when cActor::init failed; ok still carries the failure
  // to the caller.
  m_invulnerableTime = -1;
  return ok;
}

cHero* cHero::createFromRecord(jint type, jint list, ShortArray* record) {
  auto* h = newObject<cHero>(kClassId);
  // The && keeps init from being called on a null h; finishCreate then gets ok as false.
  bool ok = h && h->init();
  return static_cast<cHero*>(finishCreate(h, ok, "cHero", type, list, record));
}

void cHero::clinit() {
  // Must run after clearStatics, which would put this 1500, the 4 lives and s_fireArmed back to 0.
  // Statics not named here, such as s_energy and s_vehicle, keep the value they had.
  s_gunEnergy = 1500;
  s_lives = 4;
  s_fireArmed = 1;
  s_diveHeld = s_stopInAir = s_fullAirSpeed = s_freeMove = s_invulnerable = 0;
  s_shotEffect = s_hitEffect = s_target = nullptr;
}

void cHero::clearStatics() {
  s_energy = s_gunEnergy = s_gunBonus = s_specialShots = s_lives = 0;
  s_gunRefill = nullptr;
  s_shotEffect = s_hitEffect = s_target = nullptr;
  s_aimDegrees = s_aimIndex = s_candidateDegrees = 0;
  s_fireHoldTime = s_airFireTime = s_jumpHoldFrames = s_jumpKey = s_recoilTime = 0;
  s_vehicle = nullptr;
  s_reducedMode = s_wallTouched = s_diveHeld = s_stopInAir = s_fullAirSpeed = 0;
  s_freeMove = s_invulnerable = s_fireArmed = s_somersault = s_glideRequested = s_inFrontZone = 0;
}

Object** const* cHero::staticRoots(jint* count) {
  // The five reference statics of the class, the same ones clearStatics sets to null; the numeric
  // statics need no entry.
  static Object** const kRoots[] = {
      reinterpret_cast<Object**>(&s_shotEffect),
      reinterpret_cast<Object**>(&s_hitEffect),
      reinterpret_cast<Object**>(&s_target),
      reinterpret_cast<Object**>(&s_vehicle),
      reinterpret_cast<Object**>(&s_gunRefill),
  };
  *count = jint(sizeof kRoots / sizeof kRoots[0]);
  return kRoots;
}
