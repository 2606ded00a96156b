// cEnemy's creation, constructor body and statics (statics set-up step 12).
#include "world/enemy.h"

#include "game/cgame.h"
#include "runtime/object_manager.h"

jlong cEnemy::s_finishTimer = 0;
jboolean cEnemy::s_bossRetreating = 0;
jint cEnemy::s_angle20 = 0;
jint cEnemy::s_angle160 = 0;
jboolean cEnemy::s_droneWave = 0;

Object* cEnemy::initHeader(void* block) { return constructObject<cEnemy>(block, kClassId); }

bool cEnemy::init() {
  m_energy = m_fullEnergy = m_contactDamage = m_scoreValue = m_hitTimer = 0;
  const bool ok = cActor::init();
  m_hitTimer = -1;
  return ok;
}

cEnemy* cEnemy::createFromRecord(jint type, jint list, ShortArray* record) {
  auto* e = newObject<cEnemy>(kClassId);
  bool ok = e && e->init();
  return static_cast<cEnemy*>(finishCreate(e, ok, "cEnemy", type, list, record));
}

void cEnemy::clinit() {
  s_finishTimer = 3000;
  s_bossRetreating = 0;
  s_angle20 = cGame::s_angleUnits * 20 / 360;
  s_angle160 = cGame::s_angleUnits * 160 / 360;
}

void cEnemy::clearStatics() {
  s_finishTimer = 0;
  s_bossRetreating = 0;
  s_angle20 = s_angle160 = 0;
  s_droneWave = 0;
}
