// The behaviour routines of the enemy types, run by cEnemy::update after the
// state clock, and the zone an actor's record sets (cActor::getZoneBox,
// also used by the level objects).
//
// The behaviour table of each type gives its states' animations, durations,
// speeds and successors; a routine decides when to leave a state early,
// where to go, whom to hit and what to spawn. A state change is
// setBehaviourState; "m_state =" stores a state without its events.
//
// Units: positions 8.8 pixels, speeds 8.8 pixels per second (px() below),
// angles 0..255 per turn. A missing partner, record value, player or
// spawned actor makes the step that needs it do nothing; the routine goes
// on. Game thread only.
#include <algorithm>

#include "game/cgame.h"
#include "gamelib/anim_player.h"
#include "gamelib/sprite.h"
#include "runtime/array.h"
#include "world/enemy.h"
#include "world/game_world.h"
#include "world/hero.h"

namespace {

// Pixels (or pixels per second) as 8.8 values.
constexpr jint px(jint v) { return v * 256; }

// The hit-type filter of the scans on the hero: types 1 (the hero) and 31.
constexpr jint kHeroScanTypes0 = jint(0x80000002u);

// Actor types and sprite slots of what the routines spawn.
constexpr jint kTypeEffect = 61;
constexpr jint kTypeShot = 58;
constexpr jint kTypeDrone = 65;
constexpr jint kExplosionSlot = 13;
constexpr jint kShotSlot = 8;
constexpr jint kDroneSlot = 35;
constexpr jint kFlameSlot = 38;
constexpr jint kFragmentSlot = 39;
// The explosion's animation, played once.
constexpr jint kExplosionAnim = 5;

// Game states and sounds.
constexpr jint kGameStateLevelComplete = 19;
constexpr jint kSoundExplosion = 9;
constexpr jint kSoundBite = 16;

bool box4(const IntArray* box) { return !isNullRef(box) && box->m_data && box->m_length >= 4; }
jint edge(const IntArray* box, jint i) { return box4(box) ? (*box)[i] : 0; }

// Working value i of an actor; 0 (and nothing written) when the actor has
// no such value.
bool hasParam(const cActor* a, jint i) {
  return !isNullRef(a) && !isNullRef(a->m_params) && a->m_params->m_data && i >= 0 && i < a->m_params->m_length;
}
jint param(const cActor* a, jint i) { return hasParam(a, i) ? (*a->m_params)[i] : 0; }
void setParam(cActor* a, jint i, jint v) {
  if (hasParam(a, i)) (*a->m_params)[i] = v;
}

// Animation n once or endless on an actor's player (nothing without one).
void animOnce(cActor* a, jint anim) {
  if (!isNullRef(a) && !isNullRef(a->m_anim)) a->m_anim->setAnim(anim, 1);
}
void animEndless(cActor* a, jint anim) {
  if (!isNullRef(a) && !isNullRef(a->m_anim)) a->m_anim->setAnim(anim, -1);
}
// The player's frame count of its current animation; 0 without one.
jint currentFrameCount(const cActor* a) {
  VXLibPlayer* p = isNullRef(a) ? nullptr : a->m_anim;
  if (isNullRef(p) || isNullRef(p->m_sprite) || p->m_anim < 0) return 0;
  return p->m_sprite->getAnimFrameCount(p->m_anim);
}
// The player's animation has ended (true without a player's animation).
bool animDone(cActor* a) { return isNullRef(a->m_anim) || a->m_anim->isAnimDone(); }

cHero* hero() { return isNullRef(cGame::s_hero) ? nullptr : cGame::s_hero; }
IntArray* viewRect() { return box4(cGame::s_viewRect) ? cGame::s_viewRect : nullptr; }

// The hit scan on the hero: the hero and type 31 actors that meet the
// enemy's bounds get message 0 with its contact damage. The last one hit.
cActor* scanHero(cEnemy* e) {
  cActor::setHitTypes(kHeroScanTypes0, 0, 0, 0);
  return e->hitActorsInBounds(e->m_contactDamage);
}

// The hero's position lies in the enemy's zone (edges included).
bool heroInZone(cActor* a) {
  cHero* h = hero();
  return h && cActor::boxContainsPoint(h->m_x, h->m_y, a->getZoneBox());
}

// The vertical centre of an actor's world collision box.
jint boxCentreY(const cActor* a) {
  const IntArray* b = a->m_worldCollisionBox;
  return box4(b) ? wrapAdd((*b)[1], (*b)[3]) >> 1 : a->m_y;
}

// An explosion at (x, y): a type 61 effect of sprite slot 13 showing
// animation 5 once, kept in s_tempActor (or s_tempActor2); its box is
// updated when boxUpdated. Null when the spawn yielded nothing.
cActor* explosion(jint x, jint y, bool second, bool boxUpdated, jint anim = kExplosionAnim) {
  cActor* fx = cActor::spawn(kTypeEffect, kExplosionSlot, x, y);
  (second ? cActor::s_tempActor2 : cActor::s_tempActor) = fx;
  if (!fx) return nullptr;
  animOnce(fx, anim);
  if (boxUpdated) fx->updateCollisionBox();
  return fx;
}

}  // namespace

// ------------------------------------------------------------------ zone

IntArray* cActor::getZoneBox() {
  IntArray* box = s_scratchBoxA;
  if (!box4(box)) return nullptr;
  const jint left = wrapShl(wrapAdd(recordValue(kRecX), recordValue(7)), 8);
  const jint top = wrapShl(wrapAdd(recordValue(kRecY), recordValue(8)), 8);
  (*box)[0] = left;
  (*box)[1] = top;
  (*box)[2] = wrapAdd(left, wrapShl(recordValue(9), 8));
  (*box)[3] = wrapAdd(top, wrapShl(recordValue(10), 8));
  return box;
}

// -------------------------------------------------------------- type 4

void cEnemy::updateSwooper() {
  setVelocityByAngle(m_speed, m_angle);
  s_lastHit = nullptr;
  if (m_state == 0 || m_state == 1 || m_state == 12 || m_state == 150) s_lastHit = scanHero(this);
  cHero* h = hero();
  const jint heroBottom = h ? edge(h->m_worldCollisionBox, 3) : 0;
  switch (m_state) {
    case 0:
      if (heroInZone(this)) {
        setBehaviourState(1);
      } else {
        // Patrols around its home x, turning 80 px either side of it.
        const jint home = wrapShl(recordValue(kRecX), 8);
        if (m_x > wrapAdd(home, px(80)))
          setFlipX(true);
        else if (m_x < wrapSub(home, px(80)))
          setFlipX(false);
        m_velX = facingSign(px(200));
      }
      break;
    case 1:
      faceHero();
      if (isHeroWithin(px(80))) setBehaviourState(152);
      break;
    case 12:
      if (h && m_y < wrapSub(heroBottom, px(140))) setBehaviourState(1);
      break;
    case 150:
      if (s_lastHit && recordValue(11) == 1 && h && h->isOnGround())
        setBehaviourState(151);
      else if (h && m_y >= wrapSub(heroBottom, px(60)))
        setBehaviourState(12);
      break;
    case 151:
      // Rides on the hero: on top of the hero's last world box.
      if (!h) break;
      setFlipX(h->isMirrored());
      m_x = h->m_x;
      if (box4(h->m_scratchBox)) m_y = (*h->m_scratchBox)[1];
      break;
    case 153:
      if (isOutsideView(0)) setBehaviourState(kStateRemoved);
      break;
    default:
      break;
  }
}

// -------------------------------------------------------------- type 8

void cEnemy::updateCrawler() {
  setVelocityByAngle(m_speed, m_angle);
  s_lastHit = nullptr;
  cHero* h = hero();
  if (m_hitTimer < 0 && ((m_state == 1 && !cHero::isHanging(h)) || m_state == 172)) s_lastHit = scanHero(this);
  // The zone's horizontal edges.
  const jint left = wrapShl(wrapAdd(recordValue(kRecX), recordValue(7)), 8);
  const jint right = wrapShl(wrapAdd(wrapAdd(recordValue(kRecX), recordValue(7)), recordValue(9)), 8);
  switch (m_state) {
    case 0:
      if (cGame::isBoxInView(m_worldCollisionBox)) setBehaviourState(1);
      break;
    case 1:
      m_velX = px(200);
      faceHero();
      if (s_lastHit || isHeroWithin(px(40))) setBehaviourState(172);
      if ((m_moveX < 0 && wrapAdd(m_x, m_moveX) < left) || (m_moveX > 0 && wrapAdd(m_x, m_moveX) > right))
        setBehaviourState(12);
      break;
    case 5:
      m_velX = 0;
      break;
    case 12:
      m_velX = 0;
      if (h && left < h->m_x && h->m_x < right) setBehaviourState(1);
      break;
    case 172:
      if (s_lastHit && h && cHero::isHanging(h) && h->m_state == 125) setBehaviourState(170);
      break;
    case 170:
      placeAt(h, true, false);
      break;
    default:
      break;
  }
}

// -------------------------------------------------------------- type 9

void cEnemy::updateBrute() {
  // An always-active brute comes back into the update after its removal:
  // beaten, it neither touches the hero nor hands out gun refills.
  if (m_state == kStateRemoved) return;
  s_lastHit = scanHero(this);
  cHero* h = hero();
  if (s_lastHit && m_energy > 0) {
    setBehaviourState(188);
    if (h) h->handleMessage(this, 37, 0, 0, 0);
    return;
  }
  switch (m_state) {
    case 0:
      if (isOnGround()) setBehaviourState(12);
      break;
    case 1:
      // Pushed back at a wall of the camera zone: turns about.
      if (keepInsideArena()) {
        setFlipX(!isMirrored());
        m_velX = facingSign(px(100));
      }
      break;
    case 20: {
      // Explosions on the updates where the state time in frames is even;
      // a frame time of 0 gives no frame count, and no explosion.
      const jint ms = cGame::s_frameMs;
      if (ms == 0 || ((m_stateTime / ms) & 1) != 0) break;
      const IntArray* b = m_worldCollisionBox;
      const jint x = cGame::getRandom(edge(b, 0), edge(b, 2));
      const jint y = cGame::getRandom(edge(b, 1), edge(b, 3));
      explosion(x, y, true, true);
      cGame::playSound(kSoundExplosion);
      break;
    }
    case 185: {
      if (!isNullRef(m_anim) && m_anim->m_frame > 13 && param(this, 1) == 0) {
        cActor* shot = spawn(kTypeShot, kShotSlot, wrapAdd(m_x, facingSign(px(100))), wrapSub(m_y, px(90)));
        if (shot) {
          shot->m_velX = facingSign(px(500));
          shot->m_velY = -px(300);
          animEndless(shot, 5);
          shot->updateCollisionBox();
          shot->setFlags(kFlagStands);
        }
        setParam(this, 1, wrapAdd(param(this, 1), 1));
      }
      if (param(this, 0) >= 250) {
        setParam(this, 0, 0);
        setBehaviourState(1);
      }
      break;
    }
    case 187: {
      if (param(this, 0) >= 250) {
        setParam(this, 0, 0);
        setBehaviourState(186);
      }
      const jint count = currentFrameCount(this);
      if (count > 0 && !isNullRef(m_anim) && (m_anim->m_frame == count / 2 - 1 || m_anim->m_frame == count - 1))
        cGame::startCameraShake(3, 0);
      break;
    }
    default:
      break;
  }
  // Gun refill: a gun-energy pick-up at the view top, above the side of its
  // frame that faces the hero, while the hero's gun runs low and neither a
  // refill nor a bonus is pending.
  if (cHero::s_gunEnergy <= 100 && isNullRef(cHero::s_gunRefill) && cHero::s_gunBonus < 1) {
    jint offset = 0;
    if (box4(s_scratchBoxA)) {
      for (jint i = 0; i < 4; ++i) (*s_scratchBoxA)[i] = 0;
      if (IntArray* r = getAnimFrameRectIfAny(s_scratchBoxA))
        offset = (*r)[h && h->m_x < m_x ? 0 : 2];
    }
    IntArray* view = viewRect();
    cHero::s_gunRefill = spawnEffect(wrapAdd(m_x, offset), view ? (*view)[1] : 0, 3);
  }
}

// ------------------------------------------------------------- type 23

void cEnemy::updateWeakPoint() {
  if (isNullRef(m_link)) m_link = cGame::getActorById(recordValue(8));
  cActor* partner = isNullRef(m_link) ? nullptr : m_link;
  if (partner && partner->m_state == 0) {
    // Heals while the partner rests.
    m_state = 0;
    m_energy = m_fullEnergy;
  } else if (m_energy <= 0) {
    // On every update while destroyed: a target that was stopped (a
    // cinematic) starts again.
    cGame::enableById(recordValue(7));
    cGame::s_triggerPulse = 1;
  }
}

// ------------------------------------------------------------- type 25

void cEnemy::updateChaser() {
  setVelocityByAngle(m_speed, m_angle);
  if (cGame::s_backdropHidden) {
    setBehaviourState(kStateRemoved);
    return;
  }
  cHero* h = hero();
  switch (m_state) {
    case 0:
    case 5:
      if (heroInZone(this)) setBehaviourState(1);
      break;
    case 1: {
      if (!h) break;
      if (m_speed == 0) {
        // A new dash at the hero's centre.
        faceHero();
        const jint c = boxCentreY(h);
        m_angle = cGame::atan2(wrapSub(h->m_x, m_x), wrapSub(c, m_y));
        setParam(this, 0, h->m_x);
        setParam(this, 1, c);
      }
      const jint c = boxCentreY(h);
      const int64_t pastX = int64_t(wrapAdd(wrapSub(param(this, 0), m_x), 128) >> 8) * m_velX;
      const int64_t pastY = int64_t(wrapAdd(wrapSub(param(this, 1), c), 128) >> 8) * m_velY;
      if (pastX < 0 || pastY < 0)
        m_speed = std::max<jint>(0, wrapSub(m_speed, px(200)));
      else
        m_speed = wrapAdd(m_speed, px(100));
      m_speed = std::min<jint>(m_speed, px(1000));
      if (scanHero(this)) animOnce(this, 0);
      if (animDone(this)) animEndless(this, 1);
      if (!isNullRef(m_anim) && m_anim->m_anim == 0 && m_anim->m_frame == currentFrameCount(this) - 1)
        cGame::playSound(kSoundBite);
      break;
    }
    case 20: {
      cGame::playSoundOnChannel(1, kSoundExplosion, 0);
      const IntArray* b = m_worldCollisionBox;
      explosion(wrapAdd(edge(b, 0), edge(b, 2)) >> 1, boxCentreY(this), false, false);
      setBehaviourState(kStateRemoved);
      break;
    }
    default:
      break;
  }
}

// ------------------------------------------------------------- type 32

void cEnemy::updateGrabber() {
  cHero* h = hero();
  if ((m_state == 3 || m_state == 4 || m_state == 245 || m_state == 246) && !(h && h->m_state == 127)) {
    if (scanHero(this)) setBehaviourState(247);
  }
  IntArray* view = viewRect();
  switch (m_state) {
    case 0:
      setBehaviourState(12);
      setFlags(kFlagAlwaysActive);
      break;
    case 12:
      // Hidden, waiting at the view's centre.
      if (m_stateTime < 3000) {
        m_velY = 0;
        if (view) {
          m_x = wrapAdd((*view)[0], (*view)[2]) >> 1;
          m_y = wrapAdd((*view)[1], (*view)[3]) >> 1;
        }
      } else {
        setBehaviourState(4);
      }
      break;
    case 3:
      if (isOnGround())
        setBehaviourState(245);
      else if (isOutsideView(0))
        setBehaviourState(12);
      break;
    case 246:
      if (isOutsideView(0)) setBehaviourState(12);
      break;
    case 247:
      if (h) {
        m_x = h->m_x;
        m_y = boxCentreY(h);
      }
      break;
    case 5: {
      s_bossRetreating = 1;
      m_velY = -px(400);
      if ((cGame::s_frameCounter & 1) == 0)
        setFlags(kFlagHidden);
      else
        clearFlags(kFlagHidden);
      if (view && edge(m_worldCollisionBox, 3) <= (*view)[1]) {
        // Out of the view at the top: the protection ends.
        m_hitTimer = -1;
        s_bossRetreating = 0;
        if (m_energy == 0) {
          setBehaviourState(kStateRemoved);
          IntArray* counters = cGame::s_levelCounters;
          if (!isNullRef(counters) && counters->m_data && counters->m_length > 2)
            (*counters)[2] = wrapAdd((*counters)[2], m_scoreValue);
        } else {
          setBehaviourState(12);
          setParam(this, 0, 0);
          setParam(this, 1, 0);
        }
      }
      if (m_state == 5 && m_energy > 0 && m_stateTime > 500 && view) {
        // The reinforcements, one from each side once per retreat.
        const jint y = wrapSub((*view)[3], px(80));
        for (jint side = 0; side < 2; ++side) {
          if (param(this, side) >= 1) continue;
          cActor* r = spawnType24(side == 0 ? (*view)[0] : (*view)[2], y, side == 0 ? 1 : -1, 0, 3, 200, 0);
          s_tempActor = r;
          if (r) {
            r->settleOnGround();
            r->setBehaviourState(218);
            r->m_link = this;
          }
          setParam(this, side, 1);
        }
      }
      break;
    }
    default:
      break;
  }
}

// ------------------------------------------------------------- type 37

void cEnemy::updateCircler() {
  switch (m_state) {
    case 0:
      m_angle = (256 + m_angle - 6) % 256;
      setVelocityByAngle(px(100), m_angle);
      scanHero(this);
      break;
    case 3:
      if (isOnGround()) setBehaviourState(20);
      break;
    case 5:
      setBehaviourState(20);
      break;
    case 20:
      setBehaviourState(kStateRemoved);
      break;
    default:
      break;
  }
}

// ------------------------------------------------------------- type 38

void cEnemy::updateGuard() {
  switch (m_state) {
    case 0:
      setBehaviourState(1);
      break;
    case 1: {
      IntArray* zone = getZoneBox();
      if (zone && m_x > (*zone)[2])
        setFlipX(true);
      else if (zone && m_x < (*zone)[0])
        setFlipX(false);
      m_velX = facingSign(cGame::s_difficulty == 1 ? px(120) : px(100));
      if (scanHero(this)) {
        setFlipX(true);
        setBehaviourState(250);
      }
      break;
    }
    case 20:
      setBehaviourState(kStateRemoved);
      break;
    default:
      break;
  }
}

// ------------------------------------------------------------- type 41

void cEnemy::updateSentry() {
  switch (m_state) {
    case 0:
      setBehaviourState(12);
      break;
    case 5:
      m_energy = m_fullEnergy;
      break;
    case 12:
      // Not right after a stun; the hero's own hit state keeps it calm.
      if (m_prevState == 8 && m_stateTime <= 500) break;
      if (!cHero::inHitState(hero()) && scanHero(this)) {
        setFlipX(false);
        setBehaviourState(4);
      }
      break;
    case 20:
      explosion(m_x, boxCentreY(this), false, true);
      setBehaviourState(kStateRemoved);
      break;
    default:
      break;
  }
}

// ------------------------------------------------------------- type 47

void cEnemy::updateAmbusher() {
  if (m_state != kStateRemoved && m_state != 177) scanHero(this);
  switch (m_state) {
    case 0:
      if (recordValue(11) == 0) {
        if (m_stateTime >= 500) setBehaviourState(175);
      } else if (recordValue(11) == 1) {
        if (heroInZone(this)) {
          setBehaviourState(178);
          faceHero();
        } else {
          setBehaviourState(2);
        }
      }
      break;
    case 2:
      if (m_prevState == 0) m_nextState = 177;
      break;
    case 20:
      cGame::playSoundOnChannel(1, kSoundExplosion, 0);
      setBehaviourState(kStateRemoved);
      break;
    default:
      break;
  }
}

// ------------------------------------------------------------- type 48

void cEnemy::updateTrap() {
  if (m_state != 20 && heroInZone(this)) setBehaviourState(4);
  updateCollisionBox();
  cHero* h = hero();
  if (m_state == 4 && h) {
    // The animation's collision rectangle 0 hurts the hero.
    IntArray* r = s_scratchBoxA;
    if (box4(r) && getCurrentFrameBox(0, r) && (*r)[0] != (*r)[2] &&
        boxesOverlap(toWorldBox(r), h->m_worldCollisionBox))
      h->handleMessage(this, 0, m_x, m_y, m_contactDamage);
  }
  if (m_state == 0 && m_stateTime > 3999) setBehaviourState(182);
}

// ------------------------------------------------------------- type 49

namespace {

// A drone released by a launcher: animation 2 endless, a random direction
// from right through down to left; the launcher's state time restarts.
void releaseDrone(cEnemy* launcher) {
  cActor* d = cActor::spawn(kTypeDrone, kDroneSlot, launcher->m_x, launcher->m_y);
  cActor::s_tempActor = d;
  launcher->m_stateTime = 0;
  if (!d) return;
  animEndless(d, 2);
  d->updateCollisionBox();
  const jint angle = cGame::getRandom(0, 128);
  d->m_angle = angle;
  setParam(d, 0, angle);
}

}  // namespace

void cEnemy::updateLauncher() {
  if (m_state == 0 && cGame::isBoxInView(m_worldCollisionBox)) {
    setBehaviourState(12);
    releaseDrone(this);
  }
  if (m_state == 12 && !cGame::isBoxInView(m_worldCollisionBox)) setBehaviourState(0);
  if ((m_state == 12 || m_state == 5) && m_stateTime > 1000) releaseDrone(this);
  if (m_state == 20 && (isOutsideView(0) || isOnGround())) {
    const IntArray* b = m_worldCollisionBox;
    const jint l = edge(b, 0), t = edge(b, 1), r = edge(b, 2), bottom = edge(b, 3);
    cGame::playSoundOnChannel(1, kSoundExplosion, 0);
    setBehaviourState(kStateRemoved);
    explosion(wrapAdd(l, r) >> 1, wrapAdd(t, bottom) >> 1, false, false);
    explosion(l, bottom, false, false);
    explosion(r, bottom, false, false);
  }
}

// ------------------------------------------------------------- type 51

void cEnemy::updateFinalBoss() {
  // Working values: 0 the next phase mark, 1 phases begun, 2 the phase's
  // aim, 3 attacks in the phase, 4 attacks done, 5 flames per attack, 6 the
  // attack's flames are out, 7 frames since the phase's last attack.
  if (isNullRef(m_link)) {
    cActor* partner = cGame::getActorById(recordValue(7));
    if (partner) {
      m_link = partner;
      partner->m_link = this;
    }
    // The first mark, until the first phase has begun (a missing partner
    // must not keep moving it back).
    if (param(this, 1) == 0) setParam(this, 0, wrapSub(m_fullEnergy, 300));
  }
  cActor* partner = isNullRef(m_link) ? nullptr : m_link;

  switch (m_state) {
    case 0:
      setBehaviourState(162);
      break;
    case 162:
      s_droneWave = 1;
      faceHero();
      break;
    case 167: {
      IntArray* r = s_scratchRect;
      if (box4(r)) {
        for (jint i = 0; i < 4; ++i) (*r)[i] = 0;
        getBounds();
        if ((*r)[1] != (*r)[3] && (*r)[0] != (*r)[2] && param(this, 6) == 0) {
          const jint fx = (*r)[0];
          const jint fy = wrapAdd((*r)[3], m_y) >> 1;
          for (jint i = 0; i < param(this, 5); ++i) {
            cActor* flame = spawn(kTypeEffect, kFlameSlot, fx, fy);
            s_tempActor = flame;
            if (!flame) continue;
            animOnce(flame, 9);
            flame->setFlipX(isMirrored());
            flame->m_velX = flame->m_velY = 0;
            flame->updateCollisionBox();
          }
          setParam(this, 6, 1);
        }
      }
      if (animDone(this)) {
        setParam(this, 4, wrapAdd(param(this, 4), 1));
        setParam(this, 6, 0);
        if (param(this, 4) < param(this, 3)) {
          setBehaviourState(166);
        } else {
          setParam(this, 6, 1);
          setParam(this, 7, 1);
          setBehaviourState(0);
        }
      }
      break;
    }
    case kStateRemoved:
      // The boss stays active after its removal: the level is complete.
      cGame::setState(kGameStateLevelComplete);
      break;
    default:
      break;
  }

  if (param(this, 7) > 0) {
    setParam(this, 7, wrapAdd(param(this, 7), 1));
    if (param(this, 7) > 30) {
      if (partner) partner->setBehaviourState(0);
      setParam(this, 7, 0);
    }
  }

  // One phase change per update; the damage past the mark is cut off.
  if (hasParam(this, 7) && m_energy <= param(this, 0)) {
    m_energy = param(this, 0);
    setParam(this, 0, wrapSub(param(this, 0), 300));
    const jint begun = param(this, 1);
    setParam(this, 2, (begun & 1) ? s_angle20 : s_angle160);
    setParam(this, 5, 1);
    setParam(this, 3, std::min<jint>(begun / 2 + 1, 2));
    setParam(this, 4, 0);
    setParam(this, 6, 0);
    setParam(this, 7, 0);
    setParam(this, 1, wrapAdd(begun, 1));
    if (!(partner && (partner->m_state == 284 || partner->m_state == 285))) {
      setFlipX(param(this, 2) == s_angle20);
      if (partner) partner->setBehaviourState(284);
      setBehaviourState(163);
      s_droneWave = 0;
    }
  }
}

// ------------------------------------------------------------- type 52

void cEnemy::updateSprayer() {
  if (m_state == 4) {
    if (cGame::s_frameCounter % 3 != 0) return;
    cActor* f = spawn(kTypeEffect, kFragmentSlot, m_x, m_y);
    s_tempActor = f;
    if (!f) return;
    animEndless(f, cGame::getRandom(0, 2));
    f->setFlags(kFlagGravity | kFlagStands);
    f->setFlipX(isMirrored());
    f->m_velX = facingSign(cGame::getRandom(px(100), px(300)));
    f->updateCollisionBox();
  } else if (m_state == 20) {
    setBehaviourState(kStateRemoved);
  }
}

// ------------------------------------------------------------- type 65

void cEnemy::updateDrone() {
  m_speed = px(400);
  setVelocityByAngle(px(400), m_angle);
  bool aim = false;
  if (m_stateTime > 800) {
    m_stateTime = 0;
    aim = true;
  } else if (m_stateTime == 0 || m_angle == -1) {
    aim = true;
  }
  cHero* h = hero();
  if (aim && h) {
    // The direction to the hero, off by up to 75 degrees either way.
    const jint d = wrapMul(cGame::atan2(wrapSub(h->m_x, m_x), wrapSub(boxCentreY(h), boxCentreY(this))), 360) >> 8;
    const jint deg = (cGame::getRandom(d - 75, d + 75) + 360) % 360;
    setParam(this, 0, deg * 256 / 360);
  }
  // Turns by 16 units every update, even when aimed at the target.
  const jint t = param(this, 0);
  jint a = m_angle;
  if (t > a)
    a += (t - a <= 128) ? 16 : -16;
  else
    a -= (a - t <= 128) ? 16 : -16;
  m_angle = (256 + a) % 256;
  if (scanHero(this)) {
    setBehaviourState(kStateRemoved);
    explosion(m_x, m_y, false, false, 0);
  }
}
