// Actor motion: the per-tick motion step (gravity, velocity and
// acceleration turned into this frame's displacement, the orbit of the
// turning platforms, motion taken from the animation), the hero's
// displacement with its slide and the carry of what it stands on, and the
// velocity, angle and facing operations the behaviours steer actors with.
//
// All arithmetic wraps at 32 bits except the distance at a velocity and
// pointAtDistance, whose products are taken in 64 bits so that large
// velocities and radii do not overflow. Game thread only; no allocation.
#include <cstdint>

#include "game/cgame.h"
#include "gamelib/anim_player.h"
#include "gamelib/sprite.h"
#include "runtime/array.h"
#include "runtime/translated.h"
#include "world/actor.h"
#include "world/enemy.h"
#include "world/hero.h"

namespace {

constexpr jint kGravityConstant = 1;
constexpr jint kTypeHero = 1;
constexpr jint kTypeCarrier = 29;
constexpr jint kTypeOrbit = 53;
constexpr jint kTypeOrbitPartner = 54;
constexpr jint kTypeHeavyFaller = 58;
constexpr jint kTypeEffect = 61;
constexpr jint kOrbitFrozenState = 285;
constexpr jint kOrbitStoppingState = 284;
constexpr jint kSlowFallSprite = 13;
constexpr jint kSlowFallAnim = 7;
constexpr jint kHeavyFallAnim = 4;
constexpr jint kDiveLevel = 8;
constexpr jint kQuarterTurn = 64;

// Element i of an int array; false (nothing read) for a missing array or
// an index outside it. A missing array is logged as a failed null check.
bool readInt(IntArray* a, jint i, jint* out) {
  if (!nullCheck(a)) return false;
  if (i < 0 || i >= a->m_length) return false;
  *out = (*a)[i];
  return true;
}

jint absWrap(jint v) { return v < 0 ? wrapNeg(v) : v; }

// The animation frame the player shows (first frame of its animation plus
// its frame), or -1 when the player has no sprite or animation or the
// sprite's tables do not hold that index.
jint currentAnimFrame(const VXLibPlayer* p, Bsprite** sprite) {
  if (isNullRef(p)) return -1;
  Bsprite* s = p->m_sprite;
  if (isNullRef(s) || p->m_anim < 0) return -1;
  ShortArray* firsts = s->m_animFirstFrame;
  if (isNullRef(firsts) || p->m_anim >= firsts->m_length) return -1;
  const jint i = wrapAdd((*firsts)[p->m_anim], p->m_frame);
  if (i < 0) return -1;
  *sprite = s;
  return i;
}

// The distance and acceleration terms along one axis, as the motion step
// takes them: the velocity is accelerated first when there is an
// acceleration, then its distance is taken.
jint axisDisplacement(jint* velocity, jint accel) {
  if (accel != 0) {
    *velocity = wrapAdd(*velocity, wrapMul(accel, cGame::s_frameMs) / 1000);
    return cActor::displacement(*velocity, accel);
  }
  return cActor::distanceThisFrame(*velocity);
}

}  // namespace

// ---------------------------------------------------------- frame terms

jint cActor::distanceThisFrame(jint velocity) {
  const jlong d = wrapAdd64(wrapMul64(jlong(cGame::s_frameFactor), jlong(velocity)), 128);
  return jint(uint32_t(uint64_t(d >> 8)));
}

jint cActor::accelTerm(jint accel) {
  const jint ms = cGame::s_frameMs;
  return (wrapMul(wrapMul(ms, ms), accel) >> 1) / 1000000;
}

jint cActor::displacement(jint velocity, jint accel) {
  return wrapAdd(distanceThisFrame(velocity), accelTerm(accel));
}

void cActor::accelerateX(jint accel) { m_velX = wrapAdd(m_velX, wrapMul(accel, cGame::s_frameMs) / 1000); }

void cActor::accelerateY(jint accel) { m_velY = wrapAdd(m_velY, wrapMul(accel, cGame::s_frameMs) / 1000); }

// ---------------------------------------------------------- motion step

void cActor::updateMotion() {
  if (hasFlag(kFlagFixed)) return;

  if (hasFlag(kFlagGravity)) {
    jint g = cGame::motionConstant(kGravityConstant);
    if (m_type == kTypeHero) {
      clearFlags(0x2000);
      if (cGame::s_level == kDiveLevel && cHero::s_diveHeld) g = wrapMul(5, g);
    }
    VXLibPlayer* p = m_anim;
    if (m_type == kTypeHeavyFaller && !isNullRef(p) && p->m_anim == kHeavyFallAnim) g = wrapMul(2, g) / 3;
    if (m_type == kTypeEffect && !isNullRef(p) && p->m_anim == kSlowFallAnim) {
      Bsprite* slowFall = cGame::levelSprite(kSlowFallSprite);
      if (slowFall && p->m_sprite == slowFall) g >>= 1;
    }
    m_accelY = g;
  }

  if (m_type == kTypeHero && classId() == cHero::kClassId) {
    static_cast<cHero*>(this)->updateMotion();
  } else {
    m_moveX = axisDisplacement(&m_velX, m_accelX);
    m_moveY = axisDisplacement(&m_velY, m_accelY);
  }

  if (m_type == kTypeOrbit || m_type == kTypeOrbitPartner) updateOrbit();

  if (hasFlag(kFlagAnimMotion)) {
    m_moveX = wrapAdd(m_moveX, wrapSub(wrapShl(getAnimMoveX(), 8), m_animOffsetX));
    m_moveY = wrapAdd(m_moveY, wrapSub(wrapShl(getAnimMoveY(), 8), m_animOffsetY));
  }

  updateWorldBox(m_moveX, m_moveY, false);
}

void cHero::updateMotion() {
  const jint slide = displacement(m_slideVelX, m_slideAccelX);
  m_moveX = wrapAdd(axisDisplacement(&m_velX, m_accelX), slide);
  m_moveY = axisDisplacement(&m_velY, m_accelY);

  if (!isOnGround()) return;
  cActor* ground = cGame::getActorById(m_groundId);
  if (isNullRef(ground)) return;
  if (ground->m_type == kTypeCarrier) {
    jint speed = 0;
    readInt(ground->m_params, 0, &speed);
    m_moveX = wrapAdd(m_moveX, distanceThisFrame(speed));
    m_moveY = wrapAdd(m_moveY, ground->m_moveY);
  } else if (ground->m_type == kTypeOrbit) {
    m_moveY = wrapAdd(m_moveY, ground->m_moveY);
  }
}

void cActor::updateOrbit() {
  if (m_type != kTypeOrbit || m_state == kOrbitFrozenState) return;
  IntArray* params = m_params;
  if (!nullCheck(params) || params->m_length < 3) return;

  // Adding turns until the angle is not negative and then reducing it mod
  // 256 leaves its low eight bits.
  const jint old = (*params)[0] & 0xFF;
  jint angle = wrapAdd(old, recordValue(8));
  if (m_state == kOrbitStoppingState && !isNullRef(m_link)) {
    jint partner = 0;
    if (readInt(m_link->m_params, 2, &partner)) {
      jint stop = -1;
      bool hasStop = true;
      if (partner == cEnemy::s_angle160)
        stop = cEnemy::s_angle160;
      else if (partner == cEnemy::s_angle20)
        stop = cEnemy::s_angle20;
      else
        hasStop = false;
      if (hasStop && old >= stop && angle <= stop) angle = stop;
    }
  }
  (*params)[0] = angle;

  pointAtDistance(wrapShl(recordValue(7), 8), angle, (*params)[1], (*params)[2]);
  IntArray* pair = s_pair;
  if (isNullRef(pair) || pair->m_length < 2) return;
  m_moveX = wrapSub((*pair)[0], m_x);
  m_moveY = wrapSub((*pair)[1], m_y);
}

void cActor::applyMotion() {
  if (hasFlag(kFlagFixed)) return;
  m_x = wrapAdd(m_x, m_moveX);
  m_y = wrapAdd(m_y, m_moveY);
}

void cActor::stopMotion() {
  m_accelY = 0;
  m_accelX = 0;
  m_velY = 0;
  m_velX = 0;
}

// ------------------------------------------------------------- velocity

jint cActor::sinOf(jint angle) { return cGame::cos(wrapSub(kQuarterTurn, angle)); }

jint cActor::vectorX(jint length, jint angle) { return wrapMul(length, cGame::cos(angle)) >> 8; }

jint cActor::vectorY(jint length, jint angle) { return wrapMul(length, sinOf(angle)) >> 8; }

void cActor::setVelocityByAngle(jint speed, jint angle) {
  m_speed = speed;
  m_velX = vectorX(speed, angle);
  m_velY = vectorY(speed, angle);
}

void cActor::setAccelByAngle(jint accel, jint angle) {
  m_accelX = vectorX(accel, angle);
  m_accelY = vectorY(accel, angle);
}

void cActor::setMotionByAngle(jint speed, jint accel, jint angle) {
  setVelocityByAngle(speed, angle);
  setAccelByAngle(accel, angle);
}

void cActor::setSpeed(jint speed) {
  if (speed >= 0)
    setVelocityByAngle(speed, m_angle);
  else
    m_speed = speed;
}

void cActor::pointAtDistance(jint distance, jint angle, jint x, jint y) {
  const jlong dx = wrapAdd64(wrapMul64(jlong(distance), jlong(cGame::cos(angle))), 128) >> 8;
  const jlong dy = wrapAdd64(wrapMul64(jlong(distance), jlong(sinOf(angle))), 128) >> 8;
  IntArray* pair = s_pair;
  if (!nullCheck(pair) || pair->m_length < 2) return;
  (*pair)[0] = wrapAdd(x, jint(uint32_t(uint64_t(dx))));
  (*pair)[1] = wrapAdd(y, jint(uint32_t(uint64_t(dy))));
}

void cActor::clampVelocity(jint speed, jint angle) {
  const jint cx = absWrap(vectorX(speed, angle));
  const jint cy = absWrap(vectorY(speed, angle));
  if (m_velX > cx) m_velX = cx;
  if (m_velX < wrapNeg(cx)) m_velX = wrapNeg(cx);
  if (m_velY > cy) m_velY = cy;
  if (m_velY < wrapNeg(cy)) m_velY = wrapNeg(cy);
}

// ------------------------------------------------------ facing, angles

void cActor::setFlipX(bool on) {
  VXLibPlayer* p = m_anim;
  if (!nullCheck(p)) return;
  p->m_flags = on ? (p->m_flags | 1) : (p->m_flags & ~1);
}

void cActor::setFlipY(bool on) {
  VXLibPlayer* p = m_anim;
  if (!nullCheck(p)) return;
  p->m_flags = on ? (p->m_flags | 2) : (p->m_flags & ~2);
}

void cActor::toggleFlipX() {
  VXLibPlayer* p = m_anim;
  if (!nullCheck(p)) return;
  p->m_flags ^= 1;
}

jint cActor::getAnimMoveX() {
  Bsprite* s = nullptr;
  const jint i = currentAnimFrame(m_anim, &s);
  if (i < 0) return 0;
  ShortArray* xs = s->m_aframeX;
  if (isNullRef(xs) || i >= xs->m_length) return 0;
  const jint x = (*xs)[i];
  return (m_anim->m_flags & 1) ? -x : x;
}

jint cActor::getAnimMoveY() {
  Bsprite* s = nullptr;
  const jint i = currentAnimFrame(m_anim, &s);
  if (i < 0) return 0;
  ShortArray* ys = s->m_aframeY;
  if (isNullRef(ys) || i >= ys->m_length) return 0;
  return (*ys)[i];
}

void cActor::setAngle(jint degrees) {
  m_angle = wrapMul(degrees, 256) / 360;
  setFlipX(m_angle >= 64 && m_angle <= 192);
}

jint cActor::faceHero() {
  cActor* hero = cGame::s_hero;
  // A missing hero is a failed null check; its x then reads as 0.
  const jint heroX = nullCheck(hero) ? hero->m_x : 0;
  const bool heroLeft = heroX < m_x;
  if (m_speed < 0) {
    const jint v = absWrap(m_velX);
    m_velX = heroLeft ? wrapNeg(v) : v;
  } else {
    m_angle = heroLeft ? 128 : 0;
  }
  setFlipX(heroLeft);
  return 0;
}

void cActor::faceActor(cActor* other) {
  if (!nullCheck(other)) return;
  setFlipX(other->m_x < m_x);
}
