// The level's cinematics at run time: starting one and running every
// started one a frame per world step.
//
// A track is its record bytes (kind, reserved byte, target for kinds 2
// and 3, step count, steps) followed by a 2-byte cursor: the offset of
// the step the next frame starts its scan at. Each frame the scan reads
// the steps from the cursor; the commands of a step act only in the frame
// the step names, and the first move command of a step at or after the
// current frame is the key the subject heads for, reached exactly on the
// key's frame by moving 1/n of the remaining distance per frame.
//
// Commands may activate actors, which may allocate, so the track bytes are
// copied before a frame reads them and the cursor is written back through
// a fresh lookup of the track.
#include <cstdint>
#include <vector>

#include "classlib/string.h"
#include "game/cgame.h"
#include "gamelib/anim_player.h"
#include "platform/log.h"
#include "runtime/array.h"
#include "runtime/constant_pool.h"
#include "world/actor.h"
#include "world/game_world.h"
#include "world/hero.h"

namespace {

constexpr jint kKindCamera = 1;
constexpr jint kKindActor = 2;
constexpr jint kKindSprite = 3;
// The first step's offset within a track with and without a target field.
constexpr jint kFirstStepWithTarget = 6;
constexpr jint kFirstStepPlain = 4;
// Messages to the actor a kind-2 track takes.
constexpr jint kMessageHeld = 28;
// The run-time actor a kind-3 track drives, and the pool text of the
// diagnostic for a slot whose sprite is not loaded.
constexpr jint kTypeSpriteActor = 61;
constexpr jint kNoSpriteString = 182;
// The view is 640 x 480; opcode 12 names the point the camera centres on.
constexpr jint kViewHalfWidth = 320;
constexpr jint kViewHalfHeight = 240;
// Command opcodes.
constexpr jint kOpMoveCentre = 12;
constexpr jint kOpActivate = 34;
constexpr jint kOpSound = 37;
// Flag masks name the hidden flag 8 by this bit.
constexpr jint kMaskHidden = 0x00800000;
// Sounds 0..16 exist; a higher number is not played.
constexpr jint kSoundCount = 17;

bool isMove(jint opcode) {
  return opcode == 11 || opcode == kOpMoveCentre || opcode == 21 || opcode == 31 || opcode == 41;
}

jint cinematicTrackCount(jint index) {
  ObjectArray* tracks = cGame::s_cinematicTracks;
  if (isNullRef(tracks) || !tracks->m_data || index < 0 || index >= tracks->m_length) return 0;
  auto* list = static_cast<ObjectArray*>(tracks->get(index));
  return isNullRef(list) || !list->m_data ? 0 : list->m_length;
}

ByteArray* trackBytes(jint index, jint t) {
  if (t < 0 || t >= cinematicTrackCount(index)) return nullptr;
  auto* list = static_cast<ObjectArray*>(cGame::s_cinematicTracks->get(index));
  auto* bytes = static_cast<ByteArray*>(list->get(t));
  return isNullRef(bytes) || !bytes->m_data ? nullptr : bytes;
}

std::vector<uint8_t> copyOf(ByteArray* bytes) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes->elements());
  return std::vector<uint8_t>(p, p + bytes->m_length);
}

jint int16At(const std::vector<uint8_t>& b, size_t pos) { return jint(int16_t(uint16_t(b[pos] | b[pos + 1] << 8))); }
jint int32At(const std::vector<uint8_t>& b, size_t pos) {
  return jint(uint32_t(b[pos]) | uint32_t(b[pos + 1]) << 8 | uint32_t(b[pos + 2]) << 16 | uint32_t(b[pos + 3]) << 24);
}

void writeCursor(jint index, jint t, jint cursor) {
  ByteArray* bytes = trackBytes(index, t);
  if (!bytes || bytes->m_length < 2) return;
  (*bytes)[bytes->m_length - 2] = jbyte(cursor & 0xFF);
  (*bytes)[bytes->m_length - 1] = jbyte((cursor >> 8) & 0xFF);
}

// The id in a track's target field: kind 2 names a level actor (a signed
// record value), kind 3 holds the id of its run-time actor, which may lie
// above 32767.
jint targetOf(const std::vector<uint8_t>& b) {
  if (b.size() < 4) return 0;
  return b[0] == kKindSprite ? jint(b[2] | b[3] << 8) : int16At(b, 2);
}

// A flag mask of opcodes 23, 24, 43 and 44: bit 0x800000 stands for the
// hidden flag 8.
jint flagMask(jint mask) {
  if (mask & kMaskHidden) mask = (mask & ~kMaskHidden) | cActor::kFlagHidden;
  return mask;
}

// Opcodes 22 and 42: the subject's player switches to anim from its start,
// unless it already plays it.
void switchAnimation(cActor* subject, jint anim) {
  if (isNullRef(subject)) return;
  VXLibPlayer* p = subject->m_anim;
  if (isNullRef(p) || p->m_anim == anim) return;
  p->m_anim = anim;
  p->m_frame = 0;
  p->m_time = 0;
  p->m_loops = -2;
  p->m_done = 0;
}

void playCinematicSound(jint sound) {
  if (!cGame::s_soundOn) return;
  VXLibPlayer::queueSoundCommand(cGame::kEffectChannel, VXLibPlayer::kCmdStop, -1, -1, -1, -1);
  // Negative numbers go on to playSound, which plays nothing for them.
  if (sound < kSoundCount) cGame::playSound(sound);
}

// The diagnostic for a kind-3 slot without a loaded sprite: pool text 182
// and the slot.
void reportMissingSprite(jint slot) {
  String* prefix = getStringConstant(kNoSpriteString);
  const std::string text = isNullRef(prefix) ? std::string() : String::toCString(prefix);
  logPrintf("cGame::startCinematic: %s%d", text.c_str(), int(slot));
}

// The start of a kind-3 track: a run-time effect actor showing the sprite
// of the kept slot at the view centre, held at once (so that no update
// removes it before the first frame places it); its id goes into the
// target field, 0 (no actor) when there is none.
void startSpriteTrack(jint index, jint t) {
  const jint slot = cGame::cinematicKeptSlot(index, t);
  jint id = 0;
  if (slot >= 0 && cGame::levelSprite(slot)) {
    const jint x = (cGame::s_cameraX + kViewHalfWidth) * 256;
    const jint y = (cGame::s_cameraY + kViewHalfHeight) * 256;
    cActor* a = cActor::spawn(kTypeSpriteActor, slot, x, y);
    if (a) {
      a->setFlags(cActor::kFlagCinematic);
      id = a->m_id;
    }
  } else {
    reportMissingSprite(slot);
  }
  ByteArray* bytes = trackBytes(index, t);
  if (bytes && bytes->m_length >= 4) {
    (*bytes)[2] = jbyte(id & 0xFF);
    (*bytes)[3] = jbyte((id >> 8) & 0xFF);
  }
}

// One track of one frame f. finished is cleared when the track has steps
// after f.
void runTrack(jint index, jint t, jint f, bool* finished) {
  ByteArray* held = trackBytes(index, t);
  if (!held) return;
  const std::vector<uint8_t> b = copyOf(held);
  if (b.size() < 4) return;
  const jint kind = jint(int8_t(b[0]));
  const bool hasTarget = kind == kKindActor || kind == kKindSprite;
  if (hasTarget && b.size() < 6) return;

  bool camera = kind == kKindCamera;
  cActor* subject = nullptr;
  if (hasTarget) {
    subject = cGame::getActorById(targetOf(b));
    if (isNullRef(subject)) return;
    subject->setFlags(cActor::kFlagCinematic);
    if (f == 0) subject->clearFlags(cActor::kFlagHidden);
    // The update pass does not see an inactive actor: its animation runs
    // here.
    if (!subject->hasFlag(cActor::kFlagActive)) subject->updateAnimation();
  }

  const size_t end = b.size() - 2;
  size_t pos = size_t(jint(b[end] | b[end + 1] << 8));
  const size_t first = size_t(hasTarget ? kFirstStepWithTarget : kFirstStepPlain);
  if (pos < first) pos = first;
  jint cursor = -1;
  jint key = -1;
  jint targetX = 0, targetY = 0;
  jint lastFrame = -1;
  bool readAny = false;
  while (pos + 3 <= end) {
    const size_t stepStart = pos;
    const jint s = int16At(b, pos);
    const jint count = jint(int8_t(b[pos + 2]));
    pos += 3;
    readAny = true;
    lastFrame = s;
    if (f < s) {
      *finished = false;
      if (s == f + 1) cursor = jint(stepStart);
    }
    bool keyFound = false;
    for (jint c = 0; c < count && pos < end; ++c) {
      const jint op = jint(int8_t(b[pos]));
      const size_t operands = size_t(cGame::cinematicOperandSize(op));
      pos += 1;
      if (pos + operands > end) {
        pos = end;
        break;
      }
      if (isMove(op)) {
        if (s >= f) {
          targetX = int16At(b, pos);
          targetY = int16At(b, pos + 2);
          if (op == kOpMoveCentre) {
            targetX -= kViewHalfWidth;
            targetY -= kViewHalfHeight;
          }
          key = s;
          keyFound = true;
        }
      } else if (s == f) {
        switch (op) {
          case 22: case 42:
            switchAnimation(subject, b[pos]);
            break;
          case 23: case 43:
            if (!isNullRef(subject)) subject->setFlags(flagMask(int32At(b, pos)));
            break;
          case 24: case 44:
            if (!isNullRef(subject)) subject->clearFlags(flagMask(int32At(b, pos)));
            break;
          case kOpActivate: {
            const jint id = int16At(b, pos);
            const jint mode = int16At(b, pos + 2);
            cActor* a = cGame::getActorById(id);
            if (!isNullRef(a)) {
              if (mode == 0) {
                a->activate();
              } else if (mode == 1) {
                a->deactivate(false);
                a->setFlags(cActor::kFlagNoActivationList);
              }
            }
            subject = a;
            camera = false;
            break;
          }
          case kOpSound:
            playCinematicSound(int16At(b, pos));
            break;
          default:
            break;
        }
      }
      pos += operands;
    }
    if (keyFound) break;
  }
  // A step at this very frame with more after it keeps the track going.
  if (readAny && lastFrame == f && pos + 3 <= end) {
    *finished = false;
    if (int16At(b, pos) == f + 1) cursor = jint(pos);
  }
  if (cursor >= 0) writeCursor(index, t, cursor);

  if (kind == kKindCamera) cGame::s_cameraMode = 1;
  if (key < 0) return;
  const int64_t n = int64_t(key) - f + 1;
  if (camera) {
    cGame::s_cameraX = jint(cGame::s_cameraX + (int64_t(targetX) - cGame::s_cameraX) / n);
    cGame::s_cameraY = jint(cGame::s_cameraY + (int64_t(targetY) - cGame::s_cameraY) / n);
  } else if (!isNullRef(subject)) {
    subject->m_x = jint(subject->m_x + (int64_t(targetX) * 256 - subject->m_x) / n);
    subject->m_y = jint(subject->m_y + (int64_t(targetY) * 256 - subject->m_y) / n);
  }
}

}  // namespace

void cGameWorld::startCinematic(jint index) {
  ShortArray* frames = s_cinematicFrames;
  if (index < 0 || isNullRef(frames) || !frames->m_data || index >= frames->m_length) return;
  if (!isNullRef(s_hero) && s_hero->m_energy < 1) return;
  (*frames)[index] = 0;
  if (ByteArray* flags = s_cinematicFlags; !isNullRef(flags) && flags->m_data && index < flags->m_length)
    (*flags)[index] = jbyte((*flags)[index] | 1);
  const jint count = cinematicTrackCount(index);
  for (jint t = 0; t < count; ++t) {
    ByteArray* bytes = trackBytes(index, t);
    if (!bytes || bytes->m_length < 2) continue;
    const jint kind = (*bytes)[0];
    const bool hasTarget = kind == kKindActor || kind == kKindSprite;
    if (kind == kKindCamera) {
      s_cameraMode = 1;
    } else if (kind == kKindActor && bytes->m_length >= 4) {
      cActor* a = getActorById(targetOf(copyOf(bytes)));
      if (!isNullRef(a)) {
        a->setFlags(cActor::kFlagCinematic);
        a->handleMessage(nullptr, kMessageHeld, 0, 0, 0);
      }
    } else if (kind == kKindSprite) {
      startSpriteTrack(index, t);
    }
    writeCursor(index, t, hasTarget ? kFirstStepWithTarget : kFirstStepPlain);
  }
}

jint cGameWorld::runCinematics() {
  jint running = 0;
  const jint n = cinematicCount();
  for (jint i = 0; i < n; ++i) {
    ShortArray* frames = s_cinematicFrames;
    if (isNullRef(frames) || !frames->m_data || i >= frames->m_length) break;
    const jint f = (*frames)[i];
    if (f < 0) continue;
    ++running;
    (*frames)[i] = jshort(f + 1);
    bool finished = true;
    const jint tracks = cinematicTrackCount(i);
    for (jint t = 0; t < tracks; ++t) runTrack(i, t, f, &finished);
    if (finished) stopCinematic(i);
  }
  return running;
}
