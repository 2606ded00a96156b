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

  // ---- the enemy class: update, damage, state events (enemy.cpp)
  // Message 0 (damage; c the damage, sender may be null) is the only one
  // an enemy reacts to.
  static constexpr jint kMsgDamage = 0;
  // Slot 6: the state clock, the routine of the type, the hit timer
  // lowered by the frame time.
  void update() override;
  // Slot 9: event 3 (set-up from the enemy table and the behaviour table
  // by type; state is the type), 10 (entering state) and 18 (leaving it).
  void onStateEvent(cActor* sender, jint event, jint a, jint b, jint state) override;
  // Slot 10: damage, death and score, the reaction of a surviving hit.
  void handleMessage(cActor* sender, jint message, jint a, jint b, jint c) override;
  // Whether damage is refused before anything else: dying (20-22),
  // removed (state -2 or flag 0x4000000), or the hit timer running.
  bool ignoresDamage() const;
  // onStateEvent split by event: 3, 18 and 10.
  void setUpFromTables();
  void onLeaveState(jint state);
  void onEnterState(jint state);
  // Entering state 4 as type 32: placed at random near the hero, falling.
  void dropInNearHero();

  // ---- enemy behaviours (enemy_behaviours.cpp)
  // The routine of each enemy type, run by update after the state clock.
  void updateSwooper();    // type 4
  void updateCrawler();    // type 8
  void updateBrute();      // type 9 (with the gun refill)
  void updateWeakPoint();  // type 23
  void updateChaser();     // type 25
  void updateGrabber();    // type 32 (with the reinforcements)
  void updateCircler();    // type 37
  void updateGuard();      // type 38
  void updateSentry();     // type 41
  void updateAmbusher();   // type 47
  void updateTrap();       // type 48
  void updateLauncher();   // type 49
  void updateFinalBoss();  // type 51 (phases, flames)
  void updateSprayer();    // type 52
  void updateDrone();      // type 65

  // ---- the real-time race (race.cpp)
  // Type 14, the craft the player steers on a real-time level
  // (cGame::s_altPlayer): shield, steering, boost, brake, cruise, finish.
  void updateCraft();
  // Type 21, the rival racer (cGame::s_type21Actor): dodging, turning
  // marks, launch, cruise, catch-up, boost, finish, bump.
  void updateRival();
};
