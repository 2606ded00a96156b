// Actors made at run time: spawn (a new actor appended to the actor table,
// set up by type, active at once and for good), the effect and dropper
// spawners built on it, and the pick-up effect of a type 20 actor that is
// removed.
//
// The actor table has 650 entries for the level's, the shapes' and the
// spawned actors. A spawn into a full table creates nothing: it is logged
// and the result is null, which every spawner treats as a failed step.
//
// Game thread only.
#include "game/cgame.h"
#include "gamelib/anim_player.h"
#include "gamelib/sprite.h"
#include "platform/log.h"
#include "runtime/array.h"
#include "runtime/object_manager.h"
#include "runtime/translated.h"
#include "world/actor.h"
#include "world/enemy.h"
#include "world/game_world.h"

namespace {

constexpr jint kTypeText = 5;
constexpr jint kTypeSpawnedEnemy = 65;
constexpr jint kTypeEffect = 61;
constexpr jint kTypeSmallEffect = 12;
constexpr jint kTypeDropper = 24;
constexpr jint kEffectSlot = 7;
constexpr jint kDropperSlot = 22;
constexpr jint kPickupEffectSlot = 16;
constexpr jint kPickupEffectAnim = 3;

// The record of a spawned text object: 11 values, value 8 = 14, value 9 = 2.
constexpr jint kTextRecordLength = 11;
// The record a dropper spawner gives its actor: 12 values.
constexpr jint kDropperRecordLength = 12;


// The player switched to anim from frame 0, endless, unless it is already
// showing anim and not done.
void showEndless(VXLibPlayer* p, jint anim) {
  if (!nullCheck(p)) return;
  if (!p->m_done && p->m_anim == anim) return;
  p->m_anim = anim;
  p->m_frame = 0;
  p->m_time = 0;
  p->m_loops = -2;
  p->m_done = 0;
}

}  // namespace

cActor* cActor::spawn(jint type, jint spriteSlot, jint x, jint y) {
  ObjectArray* table = cGame::s_actors;
  const jint count = cGame::s_actorCount;
  if (isNullRef(table) || !table->m_data || count < 0 || count >= table->m_length) {
    logPrintf("cActor::spawn: the actor table is missing or full (%d entries); no actor of type %d", int(count),
              int(type));
    return nullptr;
  }

  ShortArray* record = nullptr;
  if (type == kTypeText) {
    record = ShortArray::create(kTextRecordLength);
    if (!record || !record->m_data) {
      logPrintf("cActor::spawn: no memory for the record of an actor of type %d", int(type));
      return nullptr;
    }
    (*record)[8] = 14;
    (*record)[9] = 2;
  }
  cActor* a = nullptr;
  bool ok = false;
  if (type == kTypeSpawnedEnemy) {
    auto* e = newObject<cEnemy>(cEnemy::kClassId);
    ok = e && e->init();
    a = e;
  } else {
    a = newObject<cActor>(kClassId);
    ok = a && a->init();
  }
  if (!ok) {
    logPrintf("cActor::spawn: no memory for an actor of type %d", int(type));
    return nullptr;
  }
  a->m_record = record;

  a->m_id = wrapAdd(count, cGame::s_actorIdBase);
  if (!cGame::appendActor(a)) return nullptr;
  a->m_type = type;
  if (spriteSlot != -1) {
    a->m_anim = VXLibPlayer::VXLibPlayer_sprite(cGame::levelSprite(spriteSlot), wrapAdd(x, 128) >> 8, wrapAdd(y, 128) >> 8);
    if (!a->m_anim) logPrintf("cActor::spawn: no memory for the player of an actor of type %d", int(type));
  }
  a->setFlags(kFlagSpawned | kFlagNoActivationList);
  a->m_x = x;
  a->m_y = y;
  a->initByType();
  a->updateCollisionBox();
  a->activate();
  a->setBehaviourState(0);
  a->insertIntoList(kListAll);
  a->setFlags(kFlagAlwaysActive);
  return a;
}

cActor* cActor::spawnEffect(jint x, jint y, jint anim) {
  cActor* a = spawn(kTypeSmallEffect, kEffectSlot, x, y);
  if (!a) return nullptr;
  showEndless(a->m_anim, anim);
  a->updateCollisionBox();
  a->setFlags(kFlagStands | kFlagGravity);
  return a;
}

cActor* cActor::spawnType24(jint x, jint y, jint value7, jint value8, jint value9, jint value10, jint value11) {
  cActor* a = spawn(kTypeDropper, kDropperSlot, x, y);
  if (!a) return nullptr;
  ShortArray* record = ShortArray::create(kDropperRecordLength);
  if (record && record->m_data) {
    (*record)[kRecId] = jshort(a->m_id);
    (*record)[7] = jshort(value7);
    (*record)[8] = jshort(value8);
    (*record)[9] = jshort(value9);
    (*record)[10] = jshort(value10);
    (*record)[11] = jshort(value11);
    a->m_record = record;
    a->initByType();
  } else {
    logPrintf("cActor::spawnType24: no memory for the record; the dropper stays without one");
  }
  a->m_x = x;
  a->m_y = y;
  showEndless(a->m_anim, 0);
  a->updateCollisionBox();
  a->setFlags(kFlagStands | kFlagGravity);
  return a;
}

void cActor::spawnPickupEffect() {
  s_tempActor = spawn(kTypeEffect, kPickupEffectSlot, m_x, m_y);
  cActor* effect = s_tempActor;
  if (!effect) return;
  effect->setAnim(kPickupEffectAnim, 1);
  effect->updateCollisionBox();
}
