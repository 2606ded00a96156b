// The behaviour routines of the level objects and effects, run by
// cActor::update after the state clock: water zones (6) and the objects
// they throw (58), line platforms (7), doors (18) and their transition
// effect, race obstacles (19), droppers (24) and their drops, wave
// triggers (35) with their wave droppers (63) and falling hazards (64),
// refill stations (40), carriers (42), short-lived objects (43) and the
// effects (61), among them the hero's special shot with its diagonal beam.
//
// Positions and velocities are 8.8 values (pixels x 256, pixels per second
// x 256); record values 2 and 3 are the level position in world pixels,
// the others pixels relative to it unless said. P0, P1,
// ... are the entries of m_params made by the per-type set-up; a missing
// entry reads as 0 and is not written, so an actor without its parameters
// does nothing harmful. A spawn that yields nothing (full actor table, no
// memory) is skipped.
//
// Game thread only.
#include <cstdint>
#include <initializer_list>

#include "classlib/random.h"
#include "game/cgame.h"
#include "gamelib/anim_player.h"
#include "gamelib/sprite.h"
#include "runtime/array.h"
#include "runtime/translated.h"
#include "world/actor.h"
#include "world/game_world.h"
#include "world/hero.h"
#include "world/submarine.h"

jboolean cActor::s_waveRunning = 0;

void cActor::clearLevelObjectStatics() { s_waveRunning = 0; }

namespace {

constexpr jint kPx = 256;

// Actor types.
constexpr jint kTypeWaterZone = 6;
constexpr jint kTypeCraft = 14;
constexpr jint kTypeRival = 21;
constexpr jint kTypeDropper = 24;
constexpr jint kTypeGrabber = 32;  // takes less from the beam; leads droppers
constexpr jint kTypeRunOver = 41;  // the one type a moving carrier hurts
constexpr jint kTypeThrown = 58;
constexpr jint kTypeEffect = 61;
constexpr jint kTypeWaveDropper = 63;
constexpr jint kTypeFallingHazard = 64;

// Sprite slots of the level sprite table.
constexpr jint kSlotThrown = 8;
constexpr jint kSlotSmallFx = 13;
constexpr jint kSlotWaiting = 18;
constexpr jint kSlotDrop = 22;
constexpr jint kSlotHazard = 28;
constexpr jint kSlotBurst = 38;
constexpr jint kSlotRoller = 39;
constexpr jint kNoSprite = -1;

// Messages.
constexpr jint kMsgDamage = 0;

constexpr jint kSoundBurst = 9;
constexpr jint kGameStateLevelComplete = 19;

// Loop settings of an effect's player: played once, endless.
constexpr jint kLoopOnce = 0;
constexpr jint kLoopEndless = -2;

// Water zone: the hero counts as in the water down to 90 px below the
// bottom edge; a thrown object appears 40 px above the top edge at 700 px/s
// upwards, once on clock 0 and then every 2000 ms, and sinks at 120 px/s.
constexpr jint kWaterDepthMargin = 90 * kPx;
constexpr jint kThrowInterval = 2000;
constexpr jint kThrowLift = 40 * kPx;
constexpr jint kThrowSpeed = -700 * kPx;
constexpr jint kSinkSpeed = 120 * kPx;
constexpr jint kLinkedViewMargin = 1280;
constexpr jint kFreeViewMargin = 320;

// Race obstacle: the burst pieces fly at 1000 to 2000 px/s.
constexpr jint kBurstSpeedMin = 1000 * kPx;
constexpr jint kBurstSpeedMax = 2000 * kPx;
constexpr jint kBurstPieces = 3;

// Effects.
constexpr jint kEffectDamage = 5;
constexpr jint kShotDamage = 300;
constexpr jint kShotDamageReduced = 50;
constexpr jint kRiseSpeed = -100 * kPx;
constexpr jint kDriftSpeed = 100 * kPx;
constexpr jint kSwaySpeed = 100 * kPx;
constexpr jint kStopAfterMs = 200;
constexpr jint kLeafStepMs = 400;
constexpr jint kRealTimeViewMargin = 100;

// Wave trigger and wave dropper: 700 ms between waves, a hazard every
// 150 ms, 40 px apart, 640 px a wave, six waves, 3000 ms before the end.
constexpr jint kWavePause = 700;
constexpr jint kDropInterval = 150;
constexpr jint kDropStep = 40 * kPx;
constexpr jint kWaveWidth = 640 * kPx;
constexpr jint kLastWave = 5;
constexpr jint kWaveEndMs = 3000;
constexpr jint kViewWidth = 640;

// Line platform.
constexpr jint kPlatformSpeed = 300 * kPx;
constexpr jint kAngleLeft = 256;
constexpr jint kAngleRight = 128;

// Refill station: bubbles 31 px right and 14 px up of its position.
constexpr jint kBubbleDx = 31 * kPx;
constexpr jint kBubbleDy = -14 * kPx;

// Carrier.
constexpr jint kCarrierSpeed = -300 * kPx;
constexpr jint kCarrierReturnSpeed = 600 * kPx;
constexpr jint kCarrierDamage = 50;

// Droppers.
constexpr jint kDropColumn = 40;
constexpr jint kSpanHeight = 80 * kPx;
constexpr jint kPairHalfGap = 10 * kPx;
constexpr jint kRollSpeed = 320 * kPx;
constexpr jint kHighDrop = 100 * kPx;
constexpr jint kDropperViewMargin = 80;

// A door the hero has just arrived at (ignored until the hero leaves it).
constexpr jint kFlagArrivedDoor = 0x20000000;

// The type filter words of a set of types (0..127).
struct TypeWords {
  jint w[4];
};
constexpr TypeWords typeWords(std::initializer_list<jint> types) {
  TypeWords t{{0, 0, 0, 0}};
  for (jint type : types) t.w[type >> 5] = jint(uint32_t(t.w[type >> 5]) | (1u << (type & 31)));
  return t;
}
constexpr bool inTypes(const TypeWords& t, jint type) {
  return type >= 0 && type < 128 && ((uint32_t(t.w[type >> 5]) >> (type & 31)) & 1u) != 0;
}
constexpr TypeWords kHeroTypes = typeWords({1, 31});
// The targets of the hero's special shot.
constexpr TypeWords kShotTargets = typeWords(
    {4, 8, 9, 16, 23, 25, 26, 27, 32, 37, 38, 41, 44, 46, 47, 48, 49, 50, 51, 52, 58, 60, 65});

bool box4(const IntArray* box) { return !isNullRef(box) && box->m_data && box->m_length >= 4; }
jint boxAt(const IntArray* box, jint i) { return box4(box) ? (*box)[i] : 0; }

bool hasP(const cActor* a, jint i) {
  const IntArray* p = a->m_params;
  return !isNullRef(p) && p->m_data && i >= 0 && i < p->m_length;
}
jint getP(const cActor* a, jint i) { return hasP(a, i) ? (*a->m_params)[i] : 0; }
void setP(cActor* a, jint i, jint v) {
  if (hasP(a, i)) (*a->m_params)[i] = v;
}

// A record value in pixels as an 8.8 position.
jint fixed(jint pixels) { return wrapShl(pixels, 8); }

// The damage that grows with the difficulty option: 5 per step.
jint difficultyDamage() { return wrapMul(cGame::s_difficulty, 5); }

// The area hit of the actor against exactly the given types; the last
// actor hit, or null.
cActor* hitScan(cActor* a, const TypeWords& types, jint damage) {
  cActor::setHitTypes(types.w[0], types.w[1], types.w[2], types.w[3]);
  return a->hitActorsInBounds(damage);
}

// Whether the player is done: no player or no animation, or a finite
// loop setting whose run has ended.
bool animDone(const cActor* a) {
  const VXLibPlayer* p = a->m_anim;
  if (isNullRef(p)) return true;
  return p->m_anim < 0 || (p->m_loops >= 0 && p->m_done);
}
jint animNumber(const cActor* a) { return isNullRef(a->m_anim) ? -1 : a->m_anim->m_anim; }

// The player switched to anim from frame 0, not done, with the loop
// counter set directly (0: played once, -2: endless).
void startPlayer(cActor* a, jint anim, jint loops) {
  VXLibPlayer* p = a->m_anim;
  if (isNullRef(p)) return;
  p->m_anim = anim;
  p->m_frame = 0;
  p->m_time = 0;
  p->m_loops = loops;
  p->m_done = 0;
}

// A run-time effect (type 61) drawn with sprite slot slot at (x, y), its
// player started as startPlayer says; kept in cActor::s_tempActor. Null
// when the spawn yields nothing.
cActor* spawnEffectActor(jint slot, jint anim, jint loops, jint x, jint y) {
  cActor* e = cActor::spawn(kTypeEffect, slot, x, y);
  cActor::s_tempActor = e;
  if (e) startPlayer(e, anim, loops);
  return e;
}

// Whether the actor's player draws the sprite loaded in the slot (an
// unloaded slot matches nothing).
bool drawnWith(const cActor* a, jint slot) {
  const VXLibPlayer* p = a->m_anim;
  if (isNullRef(p) || isNullRef(p->m_sprite)) return false;
  return p->m_sprite == cGame::levelSprite(slot);
}

// The next raw value of the game's generator; 0 without one (logged).
jint rawRandom() {
  java_util_Random* r = cGame::s_random;
  if (!nullCheck(r)) return 0;
  return r->nextInt();
}

// Back to the record position.
void backHome(cActor* a) {
  a->m_x = fixed(a->recordValue(cActor::kRecX));
  a->m_y = fixed(a->recordValue(cActor::kRecY));
}

// A drop of a dropper: a run-time type 24 actor of sprite slot 22 in the
// given state; null when the spawn yields nothing.
cActor* spawnDrop(jint x, jint y, jint state) {
  cActor* d = cActor::spawn(kTypeDropper, kSlotDrop, x, y);
  if (d) d->setBehaviourState(state);
  return d;
}

}  // namespace

// ---------------------------------------------------------- type 6

void cActor::updateWaterZone() {
  const jint p1 = getP(this, 1);
  const jint p2 = getP(this, 2);
  const jint p3 = getP(this, 3);
  const jint p4 = getP(this, 4);
  const jint p5 = getP(this, 5);
  const jint p6 = getP(this, 6);

  cHero* hero = cGame::s_hero;
  // A flat zone (top and bottom edge at one height) has no slope to scale
  // by: the hero is never in it.
  if (!isNullRef(hero) && p2 != p1) {
    const jlong hx = hero->m_x;
    const jlong hy = hero->m_y;
    if (p5 < hx && hx < p6 && p1 < hy && hy - kWaterDepthMargin < p2) {
      const jlong v = (jlong(p2) - hy) * (jlong(p3) - p5) / (jlong(p2) - p1);
      if (hx - p5 > v && jlong(p6) - hx > v) {
        hero->handleMessage(this, cHero::kMsgWater, 0, p1, 0);
        if (boxAt(hero->m_worldCollisionBox, 1) < p1 && hero->m_velY < 0) hero->m_velY = 0;
      }
    }
  }

  if (m_stateTime != 0 && m_stateTime < kThrowInterval) return;
  if (m_stateTime >= kThrowInterval) m_stateTime = 0;
  cActor* t = spawn(kTypeThrown, kSlotThrown, 0, 0);
  if (!t) return;
  startPlayer(t, cGame::getRandom(0, 4), kLoopEndless);
  t->m_x = cGame::getRandom(p3, p4);
  t->m_y = wrapSub(p1, kThrowLift);
  t->m_velY = kThrowSpeed;
  t->clearFlags(kFlagStands);
  t->m_link = this;
  t->updateCollisionBox();
}

// ---------------------------------------------------------- type 58

void cActor::updateThrownObject() {
  s_lastHit = hitScan(this, kHeroTypes, difficultyDamage());
  if (isOutsideView(isNullRef(m_link) ? kFreeViewMargin : kLinkedViewMargin)) {
    setBehaviourState(kStateRemoved);
    return;
  }
  cActor* zone = m_link;
  if (!isNullRef(zone) && zone->m_type == kTypeWaterZone) {
    if (m_y > getP(zone, 2)) {
      setFlags(kFlagGravity | kFlagStands);
      m_link = nullptr;
    } else if (m_y > getP(zone, 1)) {
      clearFlags(kFlagGravity);
      m_velY = kSinkSpeed;
    }
  }
  if (isOnGround()) {
    IntArray* box = m_worldCollisionBox;
    const jint cx = jint((jlong(boxAt(box, 0)) + boxAt(box, 2)) / 2);
    spawnEffectActor(kSlotSmallFx, 2, kLoopOnce, cx, boxAt(box, 3));
    m_velY = 0;
    clearFlags(kFlagStands);
  }
}

// ---------------------------------------------------------- type 19

void cActor::updateObstacle() {
  cActor* craft = cGame::s_altPlayer;
  cActor* rival = cGame::s_type21Actor;
  // The craft's and the rival's protection times keep them out of the
  // filter while they run.
  const bool craftShielded = !isNullRef(craft) && getP(craft, 2) > 0;
  const bool rivalShielded = !isNullRef(rival) && getP(rival, 0) > 0;
  TypeWords types{{0, 0, 0, 0}};
  if (!craftShielded) types.w[0] |= jint(1u << kTypeCraft);
  if (!rivalShielded) types.w[0] |= jint(1u << kTypeRival);
  s_lastHit = hitScan(this, types, difficultyDamage());
  if (isNullRef(s_lastHit) || s_lastHit != craft) return;

  setBehaviourState(kStateRemoved);
  cGame::playSound(kSoundBurst);
  for (jint i = 0; i < kBurstPieces; ++i) {
    cActor* piece = spawnEffectActor(kSlotSmallFx, 8, kLoopEndless, m_x, m_y);
    if (!piece) continue;
    jint vx = cGame::getRandom(kBurstSpeedMin, kBurstSpeedMax);
    if ((rawRandom() & 1) == 0) vx = wrapNeg(vx);
    piece->m_velX = vx;
  }
  cActor* flash = spawnEffectActor(kSlotSmallFx, 0, kLoopOnce, m_x, m_y);
  if (flash) flash->updateCollisionBox();
}

// ---------------------------------------------------------- type 61

void cActor::updateEffect() {
  cHero* hero = cGame::s_hero;
  if (this == s_doorEffect) {
    if (animNumber(this) == 4 && animDone(this)) {
      setBehaviourState(kStateRemoved);
      s_doorEffect = nullptr;
      if (!isNullRef(hero)) hero->clearFlags(kFlagHeldInactive);
    }
    return;
  }

  bool removed = false;
  const jint anim = animNumber(this);
  if (drawnWith(this, kSlotRoller)) {
    if (getP(this, 0) == 0) hitScan(this, kHeroTypes, kEffectDamage);
    if (animDone(this)) {
      setBehaviourState(kStateRemoved);
      removed = true;
    } else if (isOnGround()) {
      m_velX = 0;
      m_anim->setAnim(2, 1);
    }
  } else if (drawnWith(this, kSlotBurst)) {
    if (getP(this, 0) == 0) hitScan(this, kHeroTypes, kEffectDamage);
    if (animDone(this)) {
      setBehaviourState(kStateRemoved);
      removed = true;
    }
  } else if (drawnWith(this, kSlotSmallFx)) {
    if (anim == 7) {
      if (isOnGround()) {
        clearFlags(kFlagStands);
        m_velX = wrapNeg(facingSign(wrapAdd(cGame::getRandom(-kDriftSpeed / 2, kDriftSpeed / 2), kDriftSpeed / 2)));
        m_velY = kRiseSpeed;
      }
    } else if (anim == 8) {
      if (m_stateTime >= kStopAfterMs) m_velX = 0;
    } else if (anim >= 9 && anim <= 15) {
      if (anim <= 14 && m_stateTime >= kLeafStepMs) {
        m_anim->setAnim(anim + 1, -1);
        m_stateTime = 0;
      }
      // The 100 ms quarter of a 400 ms cycle: left in the middle two.
      const jint k = m_stateTime / 100 - (m_stateTime / 400) * 4;
      m_velX = (k == 1 || k == 2) ? -kSwaySpeed : kSwaySpeed;
    }
  } else if (drawnWith(this, kSlotDrop)) {
    if (anim == 6) hitScan(this, kHeroTypes, difficultyDamage());
  }

  const bool outside =
      cGame::s_realTimeLevel ? isOutsideViewVertically(kRealTimeViewMargin) : isOutsideView(kFreeViewMargin);
  if (removed || outside || animDone(this)) {
    if (!removed) setBehaviourState(kStateRemoved);
    if (cHero::s_shotEffect == this) cHero::s_shotEffect = nullptr;
    if (cHero::s_hitEffect == this) cHero::s_hitEffect = nullptr;
    return;
  }

  if (cHero::s_shotEffect != this) return;
  const TypeWords& set = kShotTargets;
  setHitTypes(set.w[0], set.w[1], set.w[2], set.w[3]);
  if (anim != 1 && anim != 3) {
    hitActorsInBounds(kShotDamage);
    return;
  }
  // The diagonal beam: every painted target ahead of the hero whose box
  // lies near the beam's line. Membership is tested against the set itself,
  // so a damage handler that runs a query of its own (and so changes the
  // filter) cannot shorten the walk.
  if (isNullRef(hero)) return;
  const bool mirrored = isMirrored();
  for (cActor* d = listHead(kListPaint); d;) {
    cActor* next = d->nextInList(kListPaint);
    if (d != this && inTypes(set, d->m_type) && (mirrored ? d->m_x < hero->m_x : d->m_x > hero->m_x)) {
      IntArray* box = d->m_worldCollisionBox;
      const jint top = boxAt(box, 1);
      const jint bottom = boxAt(box, 3);
      const jint dx = wrapSub(d->m_x, m_x);
      const jint dy = wrapSub(jint((jlong(top) + bottom) / 2), m_y);
      const jint t = jint(jlong(approxDistance(dx, dy)) * 2 / 3);
      const jint bx = mirrored ? wrapAdd(dx, t) : wrapSub(dx, t);
      const jint by = anim == 1 ? wrapAdd(dy, t) : wrapSub(dy, t);
      if (jlong(approxDistance(bx, by)) <= 2 * (jlong(bottom) - top))
        d->handleMessage(this, kMsgDamage, m_x, m_y, d->m_type == kTypeGrabber ? kShotDamageReduced : kShotDamage);
    }
    d = next;
  }
}

// ---------------------------------------------------------- type 18

void cActor::updateDoor() {
  cHero* hero = cGame::s_hero;
  if (isNullRef(hero)) return;
  const bool overlap = boxesOverlap(hero->m_worldCollisionBox, m_worldCollisionBox);
  const jint p0 = getP(this, 0);
  const jint destId = recordValue(11);
  const jint destX = recordValue(15);
  const jint destY = recordValue(16);
  const jint levelEnd = recordValue(18);
  if (p0 == 0) {
    const bool ready = (destId > 0 || (destX > 0 && destY > 0) || levelEnd == -1) && !hasFlag(kFlagArrivedDoor);
    if (!ready || !overlap) {
      if (!overlap) clearFlags(kFlagArrivedDoor);
      return;
    }
  }
  if (recordValue(13) != 0) return;

  if (isNullRef(s_doorEffect)) {
    if (p0 == 0 && (hero->isOnGround() || hero->m_velY <= 0)) return;
    cActor* e = spawnEffectActor(kSlotSmallFx, 3, kLoopOnce, hero->m_x, hero->m_y);
    if (!e) return;
    s_doorEffect = e;
    e->setFlags(kFlagAlwaysActive);
    hero->setFlags(kFlagHeldInactive);
    return;
  }
  cActor* effect = s_doorEffect;
  if (!animDone(effect)) return;

  if (levelEnd >= 0) {
    cGame::s_pauseRequested = 1;
    cGame::setState(kGameStateLevelComplete);
    setFlags(kFlagHidden);
    return;
  }

  jint x = fixed(destX);
  jint y = fixed(destY);
  jint zone = -1;
  cActor* dest = destId > 0 ? cGame::getActorById(destId) : nullptr;
  if (!isNullRef(dest)) {
    x = dest->m_x;
    y = dest->m_y;
    zone = dest->recordValue(12);
    dest->setFlags(kFlagArrivedDoor);
  }
  effect->m_x = x;
  effect->m_y = y;
  if (!isNullRef(effect->m_anim)) effect->m_anim->setAnim(4, 1);
  hero->m_x = x;
  hero->m_y = y;
  if (recordValue(14) == 1) hero->setReducedMode(1);
  hero->setBehaviourState(0);

  cActor* inControl = cGame::s_cameraZone;
  if (!isNullRef(inControl) && inControl->m_id != zone) inControl->deactivate(false);
  const jint ownZone = recordValue(12);
  if (ownZone != zone) {
    if (ownZone > 0) {
      cActor* z = cGame::getActorById(ownZone);
      if (!isNullRef(z)) z->deactivate(false);
    }
    if (zone > 0) {
      cActor* z = cGame::getActorById(zone);
      if (!isNullRef(z)) {
        z->activate();
        z->update();
      }
    }
  }
  cGame::s_cameraSnap = 1;
  cGame::updateCamera();
  cGame::updateActivation();
  if (p0 == 1) {
    setP(this, 0, 0);
    setFlags(kFlagHeldInactive);
  }
}

// ---------------------------------------------------------- type 35

void cActor::updateWaveTrigger() {
  switch (m_state) {
    case 0:
      setBehaviourState(245);
      break;
    case 245: {
      if (s_waveRunning) break;
      IntArray* zone = getZoneBox();
      cHero* hero = cGame::s_hero;
      if (isNullRef(hero) || !boxContainsPoint(hero->m_x, hero->m_y, zone)) break;
      setBehaviourState(246);
      setP(this, 0, 0);
      s_waveRunning = 1;
      break;
    }
    case 246: {
      if (getP(this, 0) != 0) break;
      cActor* w = spawn(kTypeWaveDropper, kNoSprite, m_x, m_y);
      if (w) {
        w->setFlags(kFlagAlwaysActive);
        w->m_params = IntArray::create(4);
        w->setBehaviourState(255);
      }
      setP(this, 0, 1);
      break;
    }
    default:
      break;
  }
}

// ---------------------------------------------------------- type 63

void cActor::updateWaveDropper() {
  switch (m_state) {
    case 255: {
      const jint wave = getP(this, 0);
      if (wave != 0 && m_stateTime < kWavePause) break;
      setP(this, 1, 0);
      jint x = wrapMul(cGame::s_cameraX, kPx);
      if ((wave & 1) == 0) x = wrapAdd(x, kViewWidth * kPx);
      setP(this, 2, x);
      setP(this, 3, 0);
      setBehaviourState(254);
      break;
    }
    case 254: {
      setP(this, 1, wrapAdd(getP(this, 1), cGame::s_frameMs));
      if (getP(this, 1) <= kDropInterval) break;
      const jint wave = getP(this, 0);
      cActor* h = spawn(kTypeFallingHazard, kSlotHazard, getP(this, 2), wrapMul(cGame::s_cameraY, kPx));
      if (h) {
        h->setAnim(2, -1);
        h->updateCollisionBox();
      }
      setP(this, 1, 0);
      setP(this, 3, wrapAdd(getP(this, 3), kDropStep));
      setP(this, 2, (wave & 1) != 0 ? wrapAdd(getP(this, 2), kDropStep) : wrapSub(getP(this, 2), kDropStep));
      if (getP(this, 3) > kWaveWidth) {
        setP(this, 0, wave + 1);
        setBehaviourState(wave + 1 > kLastWave ? 256 : 255);
      }
      break;
    }
    case 256:
      if (m_stateTime < kWaveEndMs) break;
      setBehaviourState(kStateRemoved);
      s_waveRunning = 0;
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------- type 64

void cActor::updateFallingHazard() {
  if (m_state == 0) {
    hitScan(this, kHeroTypes, difficultyDamage());
  } else if (m_state == 259) {
    spawnEffectActor(kSlotSmallFx, 0, kLoopOnce, m_x, m_y);
    setBehaviourState(kStateRemoved);
    cGame::playSound(kSoundBurst);
  }
}

// ---------------------------------------------------------- type 7

void cActor::updateLinePlatform() {
  const jint p0 = getP(this, 0);
  const jint p2 = getP(this, 2);
  const bool sloped = getP(this, 4) == 1;
  cHero* hero = cGame::s_hero;
  if (!isNullRef(hero) && hero->m_link != this && m_state != 159 &&
      hero->cornersMeetEdge(m_worldCollisionBox, true, false)) {
    hero->handleMessage(this, cHero::kMsgCarrier, 0, 0, 0);
    if (sloped && m_state != 157) setBehaviourState(157);
  }
  if (!sloped && m_state == 156 && isOutsideView(80)) backHome(this);

  switch (m_state) {
    case 157:
      followLineY();
      clampVelocity(kPlatformSpeed, m_angle);
      if ((p0 < p2 && m_x >= p2) || (p0 > p2 && m_x <= p2)) setBehaviourState(159);
      break;
    case 158:
      followLineY();
      clampVelocity(kPlatformSpeed, m_angle);
      if ((m_angle == kAngleLeft && m_velX <= 0) || (m_angle == kAngleRight && m_velX >= 0)) {
        setBehaviourState(156);
        stopMotion();
        break;
      }
      if (!cGame::isBetween(p0, p2, m_x)) setBehaviourState(159);
      break;
    case 159:
      if (!isOutsideView(160)) break;
      backHome(this);
      clearFlags(kFlagGravity);
      setBehaviourState(156);
      stopMotion();
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------- type 40

void cActor::updateRefillStation() {
  switch (m_state) {
    case 0:
      setBehaviourState(262);
      break;
    case 263: {
      cActor* sub = m_link;
      if (isNullRef(sub)) break;
      sub->setBehaviourState(143);
      IntArray* box = m_worldCollisionBox;
      sub->placeByReferenceBox(jint((jlong(boxAt(box, 0)) + boxAt(box, 2)) / 2),
                               jint((jlong(boxAt(box, 1)) + boxAt(box, 3)) / 2));
      break;
    }
    case 264:
      spawnEffectActor(kSlotSmallFx, 0, kLoopOnce, m_x, m_y);
      setBehaviourState(kStateRemoved);
      cGame::playSound(kSoundBurst);
      break;
    default:
      break;
  }
  cSubmarine::emitBubbles(wrapAdd(m_x, kBubbleDx), wrapAdd(m_y, kBubbleDy));
}

// ---------------------------------------------------------- type 42

namespace {

// A carrier without a rider, out of view: back home, waiting to come in
// again.
void resetCarrier(cActor* c) {
  if (!c->isOutsideView(0)) return;
  c->setBehaviourState(276);
  c->setFlipX(false);
  backHome(c);
  c->settleOnGround();
}

}  // namespace

void cActor::updateCarrier() {
  const jint homeX = recordValue(kRecX);
  switch (m_state) {
    case 0:
      setBehaviourState(275);
      setFlags(kFlagGravity | kFlagStands);
      settleOnGround();
      break;
    case 276:
      setBehaviourState(277);
      m_velX = kCarrierSpeed;
      break;
    case 277: {
      if (!isOnGround() || m_x > fixed(wrapAdd(homeX, recordValue(7)))) break;
      setBehaviourState(278);
      cActor* waiting = spawn(kTypeEffect, kSlotWaiting, m_x, wrapAdd(m_y, wrapMul(2, boxAt(m_collisionBox, 1))));
      if (waiting) {
        if (!isNullRef(waiting->m_anim)) waiting->m_anim->setAnim(8, -1);
        waiting->clearFlags(kFlagGravity);
      }
      m_link = waiting;
      stopMotion();
      break;
    }
    case 278: {
      cHero* hero = cGame::s_hero;
      if (isNullRef(hero) || !boxesOverlap(hero->m_worldCollisionBox, m_worldCollisionBox) || hero->isOnGround() ||
          hero->m_velY < 1)
        break;
      setBehaviourState(279);
      if (!isNullRef(m_link)) m_link->setBehaviourState(kStateRemoved);
      m_velX = kCarrierSpeed;
      m_link = hero;
      hero->setBehaviourState(138);
      hero->setFlipX(true);
      hero->m_link = this;
      break;
    }
    case 279:
    case 280: {
      cActor* rider = m_link;
      if (isNullRef(rider)) {
        resetCarrier(this);
        break;
      }
      rider->m_x = m_x;
      rider->m_y = m_y;
      if (m_x > fixed(wrapAdd(homeX, recordValue(8)))) break;
      setBehaviourState(281);
      setFlipX(true);
      m_velX = kCarrierReturnSpeed;
      rider->setFlipX(false);
      rider->setBehaviourState(0);
      rider->m_link = nullptr;
      m_link = nullptr;
      break;
    }
    case 281:
      resetCarrier(this);
      break;
    default:
      break;
  }
  if (m_state == 280) hitScan(this, typeWords({kTypeRunOver}), kCarrierDamage);
}

// ---------------------------------------------------------- type 43

void cActor::updateType43() {
  if (m_state == 0) {
    setBehaviourState(271);
  } else if (m_state == 272 && isOutsideView(0)) {
    setBehaviourState(kStateRemoved);
  }
}

// ---------------------------------------------------------- type 24

void cActor::updateDropper() {
  const jint ms = cGame::s_frameMs;
  // A drop (run-time, no record) only hurts: never while harmless (226),
  // in its first half while bursting (224, -2), always otherwise.
  if (hasFlag(kFlagSpawned) && !hasRecord()) {
    bool hurts = true;
    if (m_state == 226) {
      hurts = false;
    } else if (m_state == 224 || m_state == kStateRemoved) {
      VXLibPlayer* p = m_anim;
      const jint frame = isNullRef(p) ? 0 : p->m_frame;
      jint count = 0;
      if (!isNullRef(p) && !isNullRef(p->m_sprite) && p->m_anim >= 0) count = p->m_sprite->getAnimFrameCount(p->m_anim);
      hurts = frame <= count / 2;
    }
    if (hurts) s_tempActor = hitScan(this, kHeroTypes, difficultyDamage());
    return;
  }

  if (!isNullRef(m_link) && m_link->m_type == kTypeGrabber && isOutsideView(kDropperViewMargin)) {
    setBehaviourState(kStateRemoved);
    return;
  }
  const jint r7 = recordValue(7);
  const jint r8 = recordValue(8);
  const jint r10 = recordValue(10);
  const jint r11 = recordValue(11);
  auto countDown = [this, ms]() {
    setP(this, 0, wrapSub(getP(this, 0), ms));
    return getP(this, 0);
  };
  cHero* hero = cGame::s_hero;

  switch (recordValue(9)) {
    case 0:
      hitScan(this, kHeroTypes, difficultyDamage());
      if (m_state == 0) {
        setBehaviourState(214);
      } else if (m_state == 214 && countDown() <= 0) {
        setBehaviourState(215);
      }
      break;

    case 1: {
      if (countDown() >= 1) break;
      spawnDrop(wrapAdd(m_x, wrapMul(getP(this, 1), kPx)), m_y, 224);
      setP(this, 0, r10);
      const jint p1 = r7 < 1 ? getP(this, 1) - kDropColumn : getP(this, 1) + kDropColumn;
      setP(this, 1, p1);
      if (r7 < 1 ? p1 <= r7 : p1 >= r7) {
        setP(this, 1, 0);
        setP(this, 0, r11);
      }
      break;
    }

    case 2:
      if (m_state == 0) {
        setBehaviourState(216);
      } else if (m_state == 216) {
        if (isNullRef(hero)) break;
        const jlong right = jlong(m_x) + jlong(r7) * kPx;
        if (hero->m_x > m_x && hero->m_x < right && hero->m_y > jlong(m_y) - kSpanHeight && hero->m_y < m_y) {
          setBehaviourState(217);
          setP(this, 0, r11);
        }
      } else if (m_state == 217) {
        if (countDown() > 0) break;
        const jint mid = wrapAdd(m_x, wrapMul(r7 >> 1, kPx));
        const jint y = wrapAdd(m_y, wrapMul(getP(this, 1), kPx));
        spawnDrop(wrapSub(mid, kPairHalfGap), y, 224);
        spawnDrop(wrapAdd(mid, kPairHalfGap), y, 224);
        setP(this, 0, r10);
        setP(this, 1, getP(this, 1) - kDropColumn);
        if (getP(this, 1) <= r8) {
          setP(this, 1, 0);
          setBehaviourState(216);
        }
      }
      break;

    case 3: {
      const jint rollSpeed = r7 < 1 ? -kRollSpeed : kRollSpeed;
      auto dropWhileRolling = [&]() {
        if (countDown() >= 1) return;
        cActor* d = spawnDrop(m_x, m_y, 224);
        if (d) d->m_link = this;
        setP(this, 0, r10);
      };
      switch (m_state) {
        case 0:
          setBehaviourState(218);
          break;
        case 218: {
          bool start = hasFlag(kFlagSpawned);
          if (!start && !isNullRef(hero)) {
            const jlong x2 = jlong(m_x) + jlong(r7) * kPx;
            const jlong y2 = jlong(m_y) + jlong(r8) * kPx;
            const jlong left = x2 < m_x ? x2 : m_x;
            const jlong right = x2 < m_x ? m_x : x2;
            const jlong top = y2 < m_y ? y2 : m_y;
            const jlong bottom = y2 < m_y ? m_y : y2;
            start = hero->m_x > left && hero->m_x < right && hero->m_y > top && hero->m_y < bottom;
          }
          if (!start) break;
          setBehaviourState(219);
          spawnDrop(m_x, m_y, 226);
          setP(this, 0, r11);
          setFlags(kFlagAlwaysActive);
          break;
        }
        case 219:
          if (countDown() >= 1) break;
          setBehaviourState(220);
          m_velX = rollSpeed;
          followSlope();
          break;
        case 220:
          followSlope();
          dropWhileRolling();
          if (!isOnGround() && !walkOntoNextSegment()) {
            setBehaviourState(221);
            m_velX = rollSpeed;
            clearFlags(kFlagStands);
          }
          break;
        case 221:
          dropWhileRolling();
          if (!isOutsideView(0)) break;
          setBehaviourState(218);
          backHome(this);
          setFlags(kFlagStands);
          clearFlags(kFlagAlwaysActive);
          break;
        default:
          break;
      }
      break;
    }

    case 4:
      if (m_state == 0) {
        setBehaviourState(222);
      } else if (m_state == 222) {
        if (countDown() >= 1) break;
        const bool mirrored = cGame::getRandom(0, 100) < 51;
        const bool high = cGame::getRandom(0, 100) < 71;
        const bool again = cGame::getRandom(0, 100) < 31;
        const jint y = (getP(this, 1) & 1) != 0 ? wrapSub(m_y, kHighDrop) : m_y;
        cActor* d = spawnDrop(m_x, y, high ? 225 : 224);
        if (d && mirrored) d->setFlipX(true);
        if (again) {
          setP(this, 1, getP(this, 1) + 1);
          setP(this, 0, high ? 800 : 300);
        } else {
          setP(this, 1, 0);
          setP(this, 0, cGame::getRandom(r10, r11));
        }
      }
      break;

    default:
      break;
  }
}
