// cEnemy (class id 119): the actors that can be hurt and that hurt. Five
// own fields after cActor's; it overrides slots 6, 9 and 10. Its statics
// are set by statics set-up step 12.
#pragma once
#include "world/actor.h"

class cEnemy : public cActor {
 public:
  static constexpr jint kClassId = kClass_cEnemy;

  // --------------------------------------------------------- fields
  jint m_energy;
  jint m_fullEnergy;
  jint m_contactDamage;
  jint m_scoreValue;
  // Damage is ignored while it is 0 or more; -1 none.
  jint m_hitTimer;

  // --------------------------------------------------------- statics
  static jlong s_finishTimer;
  static jboolean s_bossRetreating;
  static jint s_angle20;
  static jint s_angle160;
  static jboolean s_droneWave;

  static Object* initHeader(void* block);
  // A new cEnemy: init, initFromRecord, inserted into list; null (logged)
  // when the heap cannot hold it.
  static cEnemy* createFromRecord(jint type, jint list, ShortArray* record);
  // The constructor body: own fields zero, cActor::init, m_hitTimer = -1.
  bool init();

  // Statics set-up step 12 (reads cGame::s_angleUnits of step 8).
  static void clinit();
  static void clearStatics();
};
