// cSubmarine: creation, the update by state, its motion (thrust, drag,
// heading, the bounce off walls), the shape contact's wall signal, the
// bubbles and the paint with the two thrusters.
//
// Positions and velocities are 8.8 (pixels, pixels per second); angles
// 0..255 per turn, 0 right and 64 down. The motion constants are 8.8.
#include "world/submarine.h"

#include <cstdlib>

#include "game/cgame.h"
#include "gamelib/anim_player.h"
#include "gamelib/sprite.h"
#include "runtime/array.h"
#include "runtime/object_manager.h"
#include "runtime/translated.h"
#include "world/hero.h"

jint cSubmarine::s_timeLeft = 0;
jint cSubmarine::s_timeMax = 0;
VXLibPlayer* cSubmarine::s_thrusterAnim = nullptr;
jboolean cSubmarine::s_hitWall = 0;
jint cSubmarine::s_wallDirX = 0;
jint cSubmarine::s_wallDirY = 0;

namespace {

// Keys: steer left, steer right, thrust.
constexpr jint kKeyLeft = 3;
constexpr jint kKeyRight = 4;
constexpr jint kKeyFire = 5;
// Steering step per tick.
constexpr jint kSteerStep = 10;
// Pointing up: the steering direction on boarding.
constexpr jint kAngleUp = 192;
// Motion constants.
constexpr jint kThrustConstant = 78;   // 500 px/s2
constexpr jint kDragConstant = 79;     // -300 px/s2
constexpr jint kMaxSpeedConstant = 80; // 400 px/s
constexpr jint kLeaveConstant = 81;    // 200 px/s
constexpr jint kImpactConstant = 82;   // 200 px/s
constexpr jint kBubbleXConstant = 83;  // -90 px
constexpr jint kBubbleYConstant = 84;  // -76 px
constexpr jint kBubbleVYConstant = 85; // -160 px/s
constexpr jint kBubbleVXConstant = 86; // 100 px/s
// The hero's messages and states.
constexpr jint kMessageBoard = 39;
constexpr jint kHeroStateFree = 0;
constexpr jint kHeroStateDead = 20;
// The station's state once the submarine leaves it.
constexpr jint kStationReleased = 264;
// The hit scan for refill stations (type 40: word 1, bit 8), no damage.
constexpr jint kStationTypeBits = 1 << (40 - 32);
// Time refills five times as fast as it runs down.
constexpr jint kRefillRate = 5;
// A full turn: the heading of a submarine leaving a station (to the right).
constexpr jint kFullTurn = 256;
// Bubbles: every 15th frame, sprite slot 13, animation 9, a random time
// in state of 0..399 ms.
constexpr jint kBubblePeriod = 15;
constexpr jint kTypeEffect = 61;
constexpr jint kBubbleSlot = 13;
constexpr jint kBubbleAnim = 9;
constexpr jint kBubbleMaxTime = 400;
// Hull damage animations 3..10, and the thrusters' animations: 32
// directions from 11 without thrust and from 43 with it.
constexpr jint kFirstDamageAnim = 3;
constexpr jint kDamageAnimSteps = 8;
constexpr jint kThrusterIdle = 11;
constexpr jint kThrusterOn = 43;
// The thrusters sit 20 px along the steering direction's vertical part.
constexpr jint kThrusterLift = 20;

jint mc(jint n) { return cGame::motionConstant(n); }
bool keyDown(jint key) { return cGame::isKeyDown(key) != 0; }

// The hero moved onto the submarine's position.
void carryHero(cActor* sub) {
  cHero* hero = cGame::s_hero;
  if (isNullRef(hero)) return;
  hero->m_x = sub->m_x;
  hero->m_y = sub->m_y;
}

// The thrusters' player on anim, endless. An animation the sprite lacks is
// taken by number with nothing to show, as the actors' players do.
void showThrusters(VXLibPlayer* p, jint anim) {
  Bsprite* sprite = p->m_sprite;
  if (!isNullRef(sprite) && !isNullRef(sprite->m_animFrameCount) && anim >= 0 &&
      anim < sprite->m_animFrameCount->m_length) {
    p->setAnim(anim, 0);
    return;
  }
  if (!p->m_done && p->m_anim == anim) return;
  p->m_anim = anim;
  p->m_frame = 0;
  p->m_time = 0;
  p->m_loops = -1;
  p->m_done = 0;
}

// The thrusters' player shows a frame its sprite holds.
bool thrustersShow(VXLibPlayer* p) { return cActor::findAnimFrame(p->m_sprite, p->m_anim, p->m_frame, nullptr, nullptr); }

jint boxValue(IntArray* box, jint i) { return isNullRef(box) || !box->m_data || i >= box->m_length ? 0 : (*box)[i]; }

}  // namespace

Object* cSubmarine::initHeader(void* block) { return constructObject<cSubmarine>(block, kClassId); }

bool cSubmarine::init() {
  const bool ok = cActor::init();
  clearFields();
  return ok;
}

void cSubmarine::clearFields() { m_thrust = m_steerAngle = m_heading = m_hull = 0; }

cSubmarine* cSubmarine::createFromRecord(jint type, jint list, ShortArray* record) {
  auto* s = newObject<cSubmarine>(kClassId);
  bool ok = s && s->init();
  return static_cast<cSubmarine*>(finishCreate(s, ok, "cSubmarine", type, list, record));
}

// ------------------------------------------------------------ slots

void cSubmarine::setAngle(jint angle) {
  // Whole turns added to a negative angle first, so that any delta lands
  // in 0..255.
  const jint r = angle % 256;
  m_steerAngle = r < 0 ? r + 256 : r;
}

void cSubmarine::steerRight(jint delta) { setAngle(wrapAdd(m_steerAngle, delta)); }
void cSubmarine::steerLeft(jint delta) { setAngle(wrapSub(m_steerAngle, delta)); }

void cSubmarine::stopMotion() {
  cActor::stopMotion();
  m_thrust = 0;
  m_speed = 0;
}

jboolean cSubmarine::collideShape(cActor* mover, cActor* shapeActor, jint segment) {
  const jboolean r = cActor::collideShape(mover, shapeActor, segment);
  collideSlope(mover, shapeActor, segment);
  return r;
}

jboolean cSubmarine::collideSlope(cActor* mover, cActor* shapeActor, jint segment) {
  // The hero's corner snag (its one routine, which works on the mover
  // only); a correction of the displacement is a wall contact: a vertical
  // one against a floor or ceiling, a horizontal one against a wall.
  cHero* hero = cGame::s_hero;
  if (isNullRef(hero) || isNullRef(mover)) return 0;
  const jint moveX = mover->m_moveX;
  const jint moveY = mover->m_moveY;
  const jboolean moved = hero->snapToShapeCorner(mover, shapeActor, segment);
  if (mover->m_moveY != moveY) {
    s_hitWall = 1;
    s_wallDirX = 100;
    s_wallDirY = 0;
  }
  if (mover->m_moveX != moveX) {
    s_hitWall = 1;
    s_wallDirX = 0;
    s_wallDirY = 100;
  }
  return moved;
}

// ------------------------------------------------------------ update

void cSubmarine::update() {
  m_thrust = 0;
  updateStateClock();
  cHero* hero = cGame::s_hero;
  const jint ms = cGame::s_frameMs;
  switch (m_state) {
    case kStateNew:
      setBehaviourState(kStateWaiting);
      m_hull = kFullHull;
      m_steerAngle = kAngleUp;
      break;
    case kStateWaiting: {
      if (isNullRef(hero)) break;
      IntArray* heroBox = hero->toWorldBox(hero->m_collisionBox);
      IntArray* ownBox = toWorldBox(m_collisionBox);
      if (!boxesOverlap(heroBox, ownBox)) break;
      hero->handleMessage(this, kMessageBoard, 0, 0, 0);
      carryHero(this);
      setBehaviourState(kStateDriving);
      setFlags(kFlagStands);
      s_timeLeft = kBoardingTime;
      m_hull = kFullHull;
      m_steerAngle = kAngleUp;
      cGame::s_timerShown = 1;
      cHero::s_vehicle = this;
      break;
    }
    case kStateDriving:
      bounceOffWall();
      if (keyDown(kKeyLeft))
        setAngle(wrapSub(m_steerAngle, kSteerStep));
      else if (keyDown(kKeyRight))
        setAngle(wrapAdd(m_steerAngle, kSteerStep));
      if (keyDown(kKeyFire)) accelerate();
      decelerate();
      applyHeading();
      // Refill stations under the submarine notice it.
      setHitTypes(0, kStationTypeBits, 0, 0);
      hitActorsInBounds(0);
      carryHero(this);
      if (!cHero::s_invulnerable) {
        s_timeLeft = wrapSub(s_timeLeft, ms);
        if (s_timeLeft <= 0) setBehaviourState(kStateSinking);
      }
      break;
    case kStateRefilling:
      stopMotion();
      carryHero(this);
      if (keyDown(kKeyLeft))
        setAngle(wrapSub(m_steerAngle, kSteerStep));
      else if (keyDown(kKeyRight))
        setAngle(wrapAdd(m_steerAngle, kSteerStep));
      if (s_timeLeft < s_timeMax) {
        const int64_t grown = int64_t(s_timeLeft) + int64_t(kRefillRate) * ms;
        s_timeLeft = grown > s_timeMax ? s_timeMax : jint(grown);
      }
      // Reached (or already past on docking): full to the station's
      // limit, and off to the right.
      if (s_timeLeft >= s_timeMax) {
        s_timeLeft = s_timeMax;
        setBehaviourState(kStateDriving);
        if (!isNullRef(m_link)) m_link->setBehaviourState(kStationReleased);
        m_speed = mc(kLeaveConstant);
        m_heading = kFullTurn;
      }
      break;
    case kStateLeaving:
      stopMotion();
      cGame::s_timerShown = 0;
      cHero::s_vehicle = nullptr;
      if (!isNullRef(hero)) {
        hero->setBehaviourState(kHeroStateFree);
        hero->setFlags(kFlagStands | kFlagGravity);
      }
      setBehaviourState(kStateEmpty);
      break;
    case kStateEmpty:
      break;
    case kStateSinking:
      stopMotion();
      carryHero(this);
      break;
    case kStateSunk:
      if (!isNullRef(hero)) hero->setBehaviourState(kHeroStateDead);
      break;
    default:
      break;
  }
  s_hitWall = 0;
  emitBubbles(wrapAdd(m_x, mc(kBubbleXConstant)), wrapAdd(m_y, mc(kBubbleYConstant)));
}

// ------------------------------------------------------------ motion

void cSubmarine::accelerate() {
  m_thrust = jint(int64_t(cGame::s_frameMs) * mc(kThrustConstant) / 1000);
  m_velX = wrapAdd(m_velX, jint((int64_t(cGame::cos(m_steerAngle)) * m_thrust) >> 8));
  m_velY = wrapAdd(m_velY, jint((int64_t(cGame::cos(wrapSub(64, m_steerAngle))) * m_thrust) >> 8));
  const int64_t ax = std::llabs(int64_t(m_velX));
  const int64_t ay = std::llabs(int64_t(m_velY));
  const int64_t hi = ax > ay ? ax : ay;
  const int64_t lo = ax > ay ? ay : ax;
  const int64_t speed = (246 * hi + 102 * lo) >> 8;
  m_heading = cGame::atan2(m_velX, m_velY);
  const jint cap = mc(kMaxSpeedConstant);
  m_speed = speed > cap ? cap : jint(speed);
}

void cSubmarine::decelerate() {
  const jint drag = jint(int64_t(cGame::s_frameMs) * mc(kDragConstant) / 1000);
  m_speed = wrapAdd(m_speed, drag);
  if (m_speed < 0) m_speed = 0;
}

void cSubmarine::applyHeading() {
  m_velX = jint((int64_t(cGame::cos(m_heading)) * m_speed) >> 8);
  m_velY = jint((int64_t(cGame::cos(wrapSub(64, m_heading))) * m_speed) >> 8);
}

void cSubmarine::bounceOffWall() {
  if (!s_hitWall) return;
  jint a = cGame::atan2(s_wallDirX, s_wallDirY);
  if (a >= 64 && a <= 192) a -= 128;
  const int64_t impact = std::llabs(int64_t(m_speed) * cGame::cos(wrapSub(64, wrapSub(a, m_heading))));
  if ((impact >> 8) >= mc(kImpactConstant) && !cHero::s_invulnerable) {
    m_hull = wrapSub(m_hull, 1);
    if (m_hull <= 0) setBehaviourState(kStateSinking);
  }
  m_heading = wrapSub(wrapMul(2, a), m_heading);
  applyHeading();
}

void cSubmarine::emitBubbles(jint x, jint y) {
  if (cGame::s_frameCounter % kBubblePeriod != 0) return;
  s_tempActor = spawn(kTypeEffect, kBubbleSlot, x, y);
  cActor* bubble = s_tempActor;
  if (isNullRef(bubble)) return;
  bubble->setAnim(kBubbleAnim, 0);
  bubble->m_velY = mc(kBubbleVYConstant);
  bubble->m_velX = mc(kBubbleVXConstant);
  bubble->m_stateTime = cGame::getRandom(0, kBubbleMaxTime);
  bubble->updateCollisionBox();
}

// ------------------------------------------------------------- paint

void cSubmarine::createThrusterAnim() {
  if (isNullRef(m_anim) || isNullRef(m_anim->m_sprite)) return;
  VXLibPlayer* p = VXLibPlayer::VXLibPlayer_sprite(m_anim->m_sprite, 0, 0);
  if (isNullRef(p)) return;
  s_thrusterAnim = p;
  showThrusters(p, kThrusterOn);
}

void cSubmarine::paint() {
  if (m_state != kStateSinking && m_state != kStateSunk && m_hull < kFullHull)
    setAnim(kFirstDamageAnim + wrapMul(wrapSub(kFullHull, m_hull), kDamageAnimSteps) / kFullHull, 0);
  if (isNullRef(s_thrusterAnim)) createThrusterAnim();
  cActor::paint();
  VXLibPlayer* p = s_thrusterAnim;
  if (isNullRef(p)) return;
  // 32 directions: the steering direction in eighths, turned by 15.
  const jint direction = (m_steerAngle / 8 + 15) % 32;
  showThrusters(p, (m_thrust == 0 ? kThrusterIdle : kThrusterOn) + direction);
  const jint y = wrapSub(wrapSub(wrapSub(wrapAdd(m_y, 128) >> 8, cGame::s_layerBobY), cGame::s_cameraY),
                         wrapMul(kThrusterLift, cGame::cos(wrapSub(64, m_steerAngle))) >> 8);
  // A sprite without the thrusters' frames draws no thrusters.
  const bool shows = thrustersShow(p);
  p->m_y = y;
  p->m_x = wrapSub(wrapAdd(wrapAdd(m_x, boxValue(m_collisionBox, 0)), 128) >> 8, cGame::s_cameraX);
  if (shows) p->render();
  p->m_y = y;
  p->m_x = wrapSub(wrapAdd(wrapAdd(m_x, boxValue(m_collisionBox, 2)), 128) >> 8, cGame::s_cameraX);
  if (shows) {
    p->render();
    p->update(cGame::s_frameMs);
  }
}

// ----------------------------------------------------------- statics

void cSubmarine::clearStatics() {
  s_timeLeft = s_timeMax = 0;
  s_thrusterAnim = nullptr;
  s_hitWall = 0;
  s_wallDirX = s_wallDirY = 0;
}

Object** const* cSubmarine::staticRoots(jint* count) {
  static Object** const kRoots[] = {reinterpret_cast<Object**>(&s_thrusterAnim)};
  *count = 1;
  return kRoots;
}
