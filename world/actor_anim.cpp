// Actor animation: the animation player made over the sprite of the
// actor's type, the per-tick animation step with the motion taken from the
// frame offsets, and the animation change with its per-type substitutions.
//
// Indices that come from sprite data (an animation beyond the sprite's
// animation table, a frame id beyond its frames) mean "no frame": nothing
// is stepped, measured or painted for them and no exception is raised.
// Game thread only.
#include <cstdint>

#include "game/cgame.h"
#include "gamelib/anim_player.h"
#include "gamelib/sprite.h"
#include "platform/log.h"
#include "runtime/array.h"
#include "runtime/translated.h"
#include "world/actor.h"
#include "world/hero.h"

namespace {

constexpr jint kTypeHero = 1;
constexpr jint kTypeFlyer = 14;
constexpr jint kTypeSwitch = 21;
// Game key 2: down.
constexpr jint kKeyDown = 2;
// x = 500 pixels (8.8) and the distance of one animation step from it.
constexpr jint kFlyerCentre = 128000;
// Motion constants 156 and 157: 450 and 550 pixels.
constexpr jint kSwitchLeftConstant = 156;
constexpr jint kSwitchRightConstant = 157;


template <class A>
bool holds(const A* a, jint i) {
  return !isNullRef(a) && a->m_data && i >= 0 && i < a->m_length;
}

jint absWrap(jint v) { return v < 0 ? wrapNeg(v) : v; }

// VXLibPlayer::setAnim, for an animation the player's sprite does not hold
// as well: the player then takes its number, frame 0, with nothing to show
// (the frame count of such an animation cannot be read).
void startAnim(VXLibPlayer* p, jint anim, jint loops) {
  Bsprite* s = p->m_sprite;
  if (anim < 0 || (!isNullRef(s) && holds(s->m_animFrameCount, anim))) {
    p->setAnim(anim, loops);
    return;
  }
  if (!p->m_done && anim == p->m_anim) return;
  p->m_anim = anim;
  p->m_frame = 0;
  p->m_time = 0;
  p->m_loops = wrapSub(loops, 1);
  p->m_done = 0;
}

}  // namespace

// ------------------------------------------------------------ frames

bool cActor::findAnimFrame(Bsprite* sprite, jint anim, jint aframe, jint* index, jint* frame) {
  if (isNullRef(sprite)) return false;
  ShortArray* firsts = sprite->m_animFirstFrame;
  ByteArray* counts = sprite->m_animFrameCount;
  if (!holds(firsts, anim) || !holds(counts, anim)) return false;
  if (aframe < 0 || aframe >= (jint((*counts)[anim]) & 0xFF)) return false;
  const jint i = wrapAdd((*firsts)[anim], aframe);
  ByteArray* frames = sprite->m_aframeFrame;
  ByteArray* flags = sprite->m_aframeFlags;
  if (!holds(frames, i) || !holds(flags, i) || !holds(sprite->m_aframeX, i) || !holds(sprite->m_aframeY, i))
    return false;
  const jint f = (jint((*frames)[i]) & 0xFF) | (jint((*flags)[i]) & 0xC0) << 2;
  if (!holds(sprite->m_frameModuleCount, f)) return false;
  if (index) *index = i;
  if (frame) *frame = f;
  return true;
}

bool cActor::hasAnimFrame() const {
  const VXLibPlayer* p = m_anim;
  if (isNullRef(p) || p->m_anim < 0) return false;
  return findAnimFrame(p->m_sprite, p->m_anim, p->m_frame, nullptr, nullptr);
}

// ------------------------------------------------------------ player

Bsprite* cActor::createAnimPlayer() {
  const jint slot = cGame::getTypeSprite(m_type, 0);
  if (slot < 0) return nullptr;
  if (slot < 64) cGame::s_usedSpriteSlots |= jlong(uint64_t(1) << slot);
  Bsprite* sprite = cGame::levelSprite(slot);
  if (!sprite) return nullptr;
  VXLibPlayer* player = VXLibPlayer::VXLibPlayer_sprite(sprite, wrapAdd(m_x, 128) >> 8, wrapAdd(m_y, 128) >> 8);
  if (!player) {
    logPrintf("cActor::createAnimPlayer: no memory for the player of an actor of type %d", int(m_type));
    return nullptr;
  }
  m_anim = player;
  player->m_flags = recordValue(kRecFlags) & 3;
  if (recordLength() > kRecAnim) startAnim(player, recordValue(kRecAnim), -1);
  return sprite;
}

// ------------------------------------------------------------- steps

void cActor::refreshAnimOffsets() {
  m_animOffsetX = wrapShl(getAnimMoveX(), 8);
  m_animOffsetY = wrapShl(getAnimMoveY(), 8);
}

void cActor::updateAnimation() {
  if (hasFlag(kFlagAnimMotion)) refreshAnimOffsets();
  VXLibPlayer* p = m_anim;
  // An actor without a player has nothing to step; a player on an
  // animation the sprite does not hold has no frame to step through.
  if (isNullRef(p)) return;
  if (p->m_anim >= 0 && !hasAnimFrame()) return;
  p->update(cGame::s_frameMs);
}

void cActor::animateList(jint list) {
  cActor* a = listHead(list);
  while (a) {
    cActor* next = a->nextInList(list);
    a->updateAnimation();
    a = next;
  }
}

void cActor::setAnim(jint anim, jint loops) {
  if (hasFlag(kFlagAnimMotion)) {
    if (!isNullRef(m_anim) && anim == m_anim->m_anim) {
      refreshAnimOffsets();
    } else {
      m_animOffsetX = 0;
      m_animOffsetY = 0;
    }
  }
  jint chosen = anim;
  switch (m_type) {
    case kTypeHero: {
      jint h = cHero::s_aimIndex;
      switch (m_state) {
        case 108:
          if (h == 4) h = 3;
          chosen = wrapAdd(h, 45);
          break;
        case 113: chosen = wrapAdd(wrapMul(h, 2), 30); break;
        case 114: chosen = wrapAdd(wrapMul(h, 2), 31); break;
        case 115:
        case 117: chosen = wrapAdd(wrapMul(h, 2), 11); break;
        case 116:
        case 118: chosen = wrapAdd(wrapMul(h, 2), 12); break;
        default: break;
      }
      break;
    }
    case kTypeFlyer: {
      const jint d = absWrap(wrapSub(m_x, kFlyerCentre));
      if (anim == 0)
        chosen = wrapSub((cGame::isKeyDown(kKeyDown) ? 9 : 0) + 6, wrapMul(d, 6) / kFlyerCentre);
      else if (anim == 7)
        chosen = wrapSub(8, d / kFlyerCentre);
      break;
    }
    case kTypeSwitch:
      if (anim == 0) {
        const bool inside =
            m_x > cGame::motionConstant(kSwitchLeftConstant) && m_x < cGame::motionConstant(kSwitchRightConstant);
        chosen = inside ? 1 : 0;
        loops = -1;
      }
      break;
    default: break;
  }
  // Without a player there is no animation to set.
  if (isNullRef(m_anim)) return;
  startAnim(m_anim, chosen, loops);
}
