// Checkpoints: a snapshot of the level written into the save block behind
// its stored bytes, and the restore that puts the level back to it after
// a lost life.
//
// Layout from byte 10 (little-endian; n = the level's cinematics):
//   10        difficulty
//   11        checkpoint id, 16 bits signed (0 or below: none)
//   13        n cinematic flag bytes
//   p = 13+n  hero's reduced mode (1 on)
//   p + 1     gun energy, 16 bits
//   p + 3     hero's energy, low 8 bits (read back signed)
//   p + 4     id of the camera-zone actor, 16 bits (0 none)
//   p + 6     camera minimum x, maximum x, minimum y, maximum y, 32 bits
//             each: the bounds of wide and real-time levels pass 32767,
//             and the area never leaves memory, so they are kept whole
//   p + 22    one actor record per table entry not spawned at run time
//
// Reader and writer see the same actors in the same order (the restart
// rebuilds them from the level data first). Every field is checked to lie
// inside the block: what would pass its end is logged and neither written
// nor read, at the same place on both sides.
#include "game/cgame.h"
#include "gamelib/anim_player.h"
#include "platform/log.h"
#include "runtime/array.h"
#include "runtime/exceptions.h"
#include "runtime/translated.h"
#include "world/actor.h"
#include "world/hero.h"

namespace {

// Bytes of the hero and camera fields from p up to the first record.
constexpr jint kHeroFieldsSize = cGame::kCheckpointRecordsOffset;
// The camera-zone actor's state after a restore.
constexpr jint kZoneRestoredState = 194;
// Bit 1 of a cinematic's flag byte, cleared on restore.
constexpr jint kCinematicFlagBit1 = 2;

jint cinematicFlagCount() {
  ByteArray* flags = cGame::s_cinematicFlags;
  return isNullRef(flags) || !flags->m_data ? 0 : flags->m_length;
}

// Whether n bytes from pos lie inside the block.
bool fits(ByteArray* block, jint pos, jint n) {
  return !isNullRef(block) && pos >= 0 && n >= 0 && pos <= block->m_length - n;
}

cActor* actorAt(jint i) { return static_cast<cActor*>(cGame::s_actors->get(i)); }

}  // namespace

// ------------------------------------------------------------ records

jint cActor::stateRecordSize() const {
  if (hasFlag(kFlagSpawned)) return 0;
  return isNullRef(m_anim) ? kStateRecordSize : kStateRecordAnimSize;
}

jint cActor::saveState(ByteArray* buf, jint pos) {
  if (hasFlag(kFlagSpawned)) return pos;
  pos = cGame::putInt(buf, pos, m_flags);
  pos = cGame::putInt(buf, pos, m_extraFlags);
  pos = cGame::putInt(buf, pos, m_x);
  pos = cGame::putInt(buf, pos, m_y);
  pos = cGame::putShort(buf, pos, m_angle);
  if (!isNullRef(m_anim)) pos = cGame::putShort(buf, pos, m_anim->m_anim);
  return pos;
}

jint cActor::loadState(ByteArray* buf, jint pos) {
  if (hasFlag(kFlagSpawned)) return pos;
  const jint saved = cGame::getInt(buf, pos);
  m_flags = saved;
  m_extraFlags = cGame::getInt(buf, pos + 4);
  m_x = cGame::getInt(buf, pos + 8);
  m_y = cGame::getInt(buf, pos + 12);
  m_angle = cGame::getShort(buf, pos + 16);
  if (!isNullRef(m_anim)) {
    // The stored animation number is not applied: the behaviour state and
    // the per-type set-up chose the animation; only the mirror bits return.
    m_anim->m_flags = (m_anim->m_flags & ~3) | (saved & 3);
    pos += kStateRecordAnimSize;
  } else {
    pos += kStateRecordSize;
  }
  if (!(saved & kFlagRemoved)) {
    m_flags = saved;
    if (saved & kFlagActive) {
      clearFlags(kFlagActive);
      activate();
    }
  }
  m_flags = saved;
  return pos;
}

// --------------------------------------------------------------- save

void cGame::saveCheckpoint(jint id) {
  ByteArray* block = s_saveBlock;
  if (isNullRef(block)) {
    reportNullPointer();
    return;
  }
  putShort(block, kCheckpointIdByte, id);
  putByte(block, kSaveDifficultyByte, s_difficulty);
  if (id <= 0) {
    if (getByte(block, kSaveLevelByte) < s_level) putByte(block, kSaveLevelByte, s_level);
    return;
  }

  const jint n = cinematicFlagCount();
  jint pos = kCheckpointFlagsByte;
  if (!fits(block, pos, n) || !fits(block, pos + n, kHeroFieldsSize)) {
    logPrintf("cGame::saveCheckpoint: %d cinematics leave no room for the checkpoint; only its id written\n", n);
    return;
  }
  for (jint i = 0; i < n; ++i) pos = putByte(block, pos, (*s_cinematicFlags)[i]);

  cHero* hero = s_hero;
  pos = putByte(block, pos, cHero::s_reducedMode ? 1 : 0);
  pos = putShort(block, pos, cHero::s_gunEnergy);
  pos = putByte(block, pos, nullCheck(hero) ? hero->m_energy : 0);
  pos = putShort(block, pos, isNullRef(s_cameraZone) ? 0 : s_cameraZone->m_id);
  pos = putInt(block, pos, s_cameraMinX);
  pos = putInt(block, pos, s_cameraMaxX);
  pos = putInt(block, pos, s_cameraMinY);
  pos = putInt(block, pos, s_cameraMaxY);

  ObjectArray* table = s_actors;
  if (isNullRef(table) || !table->m_data) return;
  for (jint i = 0; i < s_actorCount && i < table->m_length; ++i) {
    cActor* a = actorAt(i);
    if (isNullRef(a)) continue;
    const jint size = a->stateRecordSize();
    if (!fits(block, pos, size)) {
      logPrintf("cGame::saveCheckpoint: the record of actor %d would pass the save block's end; it and the rest "
                "are not written\n",
                a->m_id);
      return;
    }
    pos = a->saveState(block, pos);
  }
}

// ------------------------------------------------------------- restore

void cGame::restoreCheckpoint() {
  ByteArray* block = s_saveBlock;
  if (isNullRef(block)) {
    reportNullPointer();
    return;
  }
  // 1. An id of 0 or below (byte 12 negative, or both bytes 0) is none.
  if (getShort(block, kCheckpointIdByte) <= 0) return;

  // 2. Every cinematic stopped.
  const jint n = cinematicFlagCount();
  for (jint i = 0; i < n; ++i) {
    (*s_cinematicFlags)[i] = jbyte((*s_cinematicFlags)[i] & ~kCinematicFlagBit1);
    stopCinematic(i);
  }

  // 3. The per-level statics, world size and camera bounds.
  resetLevelState(0);

  // 4. The active and activation lists emptied.
  cActor::clearList(cActor::kListActive);
  cActor::clearList(cActor::kListActivation);

  // 5. The cinematic flags as saved (bit 1 cleared).
  jint p = kCheckpointFlagsByte;
  const bool fieldsFit = fits(block, p, n) && fits(block, p + n, kHeroFieldsSize);
  if (fieldsFit) {
    for (jint i = 0; i < n; ++i) (*s_cinematicFlags)[i] = jbyte(getByte(block, p + i) & ~kCinematicFlagBit1);
  }
  p += n;

  // 6. Actors spawned at run time have no record: out of the table. The
  // entry that moves into the freed slot is looked at next.
  ObjectArray* table = s_actors;
  if (!isNullRef(table) && table->m_data) {
    jint i = 0;
    while (i < s_actorCount && i < table->m_length) {
      cActor* a = actorAt(i);
      if (!isNullRef(a) && a->hasFlag(cActor::kFlagSpawned)) {
        const jint before = s_actorCount;
        removeActor(a);
        // removeActor leaves entry 0 in the table: step past it then.
        if (s_actorCount < before) continue;
      }
      ++i;
    }
  }

  if (!fieldsFit) {
    logPrintf("cGame::restoreCheckpoint: %d cinematics leave no room for the checkpoint in the save block; "
              "the hero, camera and actors are left as the restart built them\n",
              n);
    return;
  }

  // 7. The hero back in state 0 with its table and reduced mode.
  cHero* hero = s_hero;
  cHero::s_reducedMode = getByte(block, p) == 1 ? 1 : 0;
  if (nullCheck(hero)) {
    hero->m_behaviourTable = 0;
    hero->setBehaviourState(0);
  }

  // 8. Energies.
  cHero::s_gunEnergy = getShort(block, p + 1);
  if (nullCheck(hero)) hero->m_energy = getByte(block, p + 3);

  // 9. The camera zone, looked up now, put back in step 13.
  s_cameraZone = nullptr;
  cActor* zone = getActorById(getShort(block, p + 4));

  // 10. Camera bounds.
  s_cameraMinX = getInt(block, p + 6);
  s_cameraMaxX = getInt(block, p + 10);
  s_cameraMinY = getInt(block, p + 14);
  s_cameraMaxY = getInt(block, p + 18);

  // 11. Each actor's record, in table order.
  if (s_actorCount > 0 && !isNullRef(table) && table->m_data) {
    jint pos = p + kHeroFieldsSize;
    for (jint i = 0; i < s_actorCount && i < table->m_length; ++i) {
      cActor* a = actorAt(i);
      if (isNullRef(a)) continue;
      const jint size = a->stateRecordSize();
      if (!fits(block, pos, size)) {
        logPrintf("cGame::restoreCheckpoint: the record of actor %d would pass the save block's end; it and the "
                  "rest keep their rebuilt state\n",
                  a->m_id);
        break;
      }
      pos = a->loadState(block, pos);
    }
  }

  // 12. The camera follows the hero again and snaps.
  if (!isNullRef(hero) && s_cameraActor != hero) s_cameraActor = hero;
  s_cameraSnap = 1;
  if (nullCheck(s_cameraActor)) s_cameraActor->setBehaviourState(0);
  updateCamera();

  // 13. The camera zone back in control, its state set directly.
  s_cameraZone = zone;
  if (!isNullRef(zone)) zone->m_state = kZoneRestoredState;
  s_cameraSnap = 1;
  s_cameraMode = 0;
  updateCamera();
}
