// The hero's messages (slot 10: damage and its outcomes, lifts, carriers,
// hooks, knock-back, water, slippery ground, updrafts, the submarine), its
// state events (slot 9: what entering and leaving each state does, the
// behaviour table), the energy change, the contact responses that the
// shape and box contacts call (touching an actor, the push away from a
// wall, the bounce) and the per-pass reset of the environment flags.
//
// Velocities and positions are 8.8; the motion constants are read from the
// game's table (cGame::motionConstant, 8.8 values). A message that needs a
// sender's position does nothing without a sender; a damage message
// without one counts as a blow from an actor of no special type.
//
// Game thread only.
#include <climits>
#include <initializer_list>

#include "game/cgame.h"
#include "gamelib/anim_player.h"
#include "runtime/array.h"
#include "runtime/translated.h"
#include "world/actor.h"
#include "world/game_world.h"
#include "world/hero.h"

jboolean cGameWorld::s_pauseRequested = 0;

void cGameWorld::clearHeroMessageStatics() { s_pauseRequested = 0; }

namespace {

// Messages.
constexpr jint kMsgDamage = 0;
constexpr jint kMsgTaken = 100;

// Sender types with an outcome of their own.
constexpr jint kTypeShapeOwner = 2;
constexpr jint kTypeStunner = 4;
constexpr jint kTypeGrabber = 8;
constexpr jint kTypeCarrier = 29;
constexpr jint kTypeLever = 30;
constexpr jint kTypeFeller = 32;
constexpr jint kTypeGrabLeft = 38;
constexpr jint kTypeGrabRight = 41;
constexpr jint kTypeSmasher = 47;
constexpr jint kTypeCutter = 48;
constexpr jint kTypeFloater = 58;
constexpr jint kTypeEffect = 61;

// The state of an actor of type 4 whose blow stuns, and the animation of a
// type 61 effect whose blow changes no state.
constexpr jint kStunnerState = 150;
constexpr jint kHarmlessEffectAnim = 6;
// The state of a type 30 lever whose underside hurts.
constexpr jint kLeverHurtState = 242;

constexpr jint kSoundHit = 12;
constexpr jint kGameStateLevelComplete = 19;

// Milliseconds of invulnerability after a blow; the water states take a
// second blow once it is below the half.
constexpr jint kInvulnerableMs = 1000;
constexpr jint kWaterBlowMs = 500;
// Milliseconds without air control after a push away or a bounce.
constexpr jint kRecoilMs = 200;

constexpr jint kPixel = 256;
// State 130 ends 40 px higher, then settles on the ground.
constexpr jint kThrowLift = 40 * kPixel;

// Contact bits of a box contact (the other's convention): 2 on its top, 8
// into its underside.
constexpr jint kOnTop = 2;
constexpr jint kUnderside = 8;

jint mc(jint n) { return cGame::motionConstant(n); }

// The states of a grab that hold the hero without ground collisions.
bool isGrabState(jint state) { return state == 8 || state == 128 || state == 129; }

bool inStates(jint state, std::initializer_list<jint> states) {
  for (jint s : states)
    if (s == state) return true;
  return false;
}

jint boxValue(IntArray* box, jint i) {
  if (isNullRef(box) || !box->m_data || box->m_length < 4) return 0;
  return (*box)[i];
}

// A half of a hero cut in two: an endless animation of sprite slot 0,
// thrown sideways and up under its own vertical acceleration.
cActor* spawnHalf(jint x, jint y, jint anim, jint velX) {
  cActor* half = cActor::spawn(kTypeEffect, 0, x, y);
  if (!half) return nullptr;
  if (!isNullRef(half->m_anim)) half->m_anim->setAnim(anim, -1);
  half->clearFlags(cActor::kFlagGravity);
  half->m_velX = velX;
  half->m_velY = mc(59);
  half->m_accelY = mc(60);
  return half;
}

// The outcome of an accepted blow (step 7 of the damage), first match wins.
void blowOutcome(cHero* h, cActor* sender) {
  const jint type = sender ? sender->m_type : -1;
  const jint state = h->m_state;
  if (type == kTypeGrabber && (state == 115 || state == 116 || (state >= 119 && state <= 124))) {
    h->setBehaviourState(125);
  } else if (type == kTypeFeller) {
    h->setBehaviourState(127);
  } else if (type == kTypeGrabLeft) {
    h->setFlipX(true);
    h->setBehaviourState(129);
    h->m_invulnerableTime = -1;
    h->m_x = sender->m_x;
    h->m_y = sender->m_y;
  } else if (type == kTypeCutter) {
    h->setBehaviourState(21);
    h->m_energy = 0;
    const jint speed = mc(58);
    spawnHalf(h->m_x, h->m_y, 63, wrapNeg(speed));
    cActor::s_tempActor = spawnHalf(h->m_x, h->m_y, 61, speed);
    h->m_invulnerableTime = -1;
  } else if (type == kTypeGrabRight) {
    h->setFlipX(false);
    h->setBehaviourState(128);
    h->m_invulnerableTime = -1;
    h->m_x = sender->m_x;
    h->m_y = sender->m_y;
  } else if (state == 138 || state == 130) {
    h->setBehaviourState(5);
  } else if (!h->isOnGround()) {
    // No state change in the air; a floater pushes a swimmer up from below.
    if ((state == 132 || state == 133) && type == kTypeFloater && h->m_y <= sender->m_y) h->m_velY = mc(30);
  } else if (type == kTypeStunner && sender->recordValue(11) == 1 && sender->m_state == kStunnerState) {
    h->setBehaviourState(126);
    h->m_invulnerableTime = 0;
  } else if (type == kTypeSmasher) {
    h->setBehaviourState(5);
    const jint speed = mc(61);
    h->m_velX = h->m_x < sender->m_x ? wrapNeg(speed) : speed;
  } else if (type == kTypeEffect && !isNullRef(sender->m_anim) && sender->m_anim->m_anim == kHarmlessEffectAnim) {
    // Its blow costs energy but changes no state.
  } else {
    h->setBehaviourState(5);
  }
}

// Message 0: the blow of damage points from sender (null: no sender).
void takeBlow(cHero* h, cActor* sender, jint damage) {
  if (cHero::s_invulnerable || h->m_state == 106) return;
  const jint type = sender ? sender->m_type : -1;
  if (type == kTypeShapeOwner) {
    // A harmful surface: only outside the blink, scaled by the difficulty.
    if (h->m_invulnerableTime >= 0) return;
    h->setBehaviourState(5);
    cGame::playSound(kSoundHit);
    const jint difficulty = cGame::s_difficulty;
    jint delta;
    if (difficulty == 1)
      delta = cGame::isLevel8Or9() ? wrapNeg(damage) >> 1 : wrapNeg(damage);
    else
      delta = wrapNeg(wrapMul(difficulty, damage));
    h->addEnergy(delta);
    h->m_invulnerableTime = kInvulnerableMs;
    return;
  }
  if (h->m_state == 138 && !isNullRef(h->m_link)) h->m_link->m_link = nullptr;
  if (type == kTypeGrabRight || type == kTypeGrabLeft) h->m_invulnerableTime = -1;

  const jint state = h->m_state;
  if (state == 20 || state == 21 || state == 22) return;
  if (h->m_invulnerableTime >= 0 && !((state == 132 || state == 133) && h->m_invulnerableTime < kWaterBlowMs)) return;
  if (cGame::s_blockingCinematics > 0 && h->hasFlag(cActor::kFlagCinematic)) return;

  h->addEnergy(wrapNeg(damage));
  if (damage > 0) cGame::playSound(kSoundHit);
  h->m_invulnerableTime = kInvulnerableMs;
  blowOutcome(h, sender);
}

}  // namespace

// ------------------------------------------------------------ energy

void cHero::addEnergy(jint delta) {
  const jlong sum = jlong(m_energy) + delta;
  const jint max = m_maxEnergy > 0 ? m_maxEnergy : 0;
  m_energy = sum < 0 ? 0 : sum > max ? max : jint(sum);
}

// ------------------------------------------------------------ slot 10

void cHero::handleMessage(cActor* sender, jint message, jint p1, jint p2, jint p3) {
  if (s_freeMove) return;
  if (isNullRef(sender)) sender = nullptr;
  switch (message) {
    case kMsgDamage:
      takeBlow(this, sender, p3);
      break;
    case kMsgLift: {
      if (!sender || m_state == 131 || m_velY < 0) break;
      cActor* ground = cGame::getActorById(m_groundId);
      if (ground && ground->m_type == kTypeCarrier) break;
      setBehaviourState(131);
      IntArray* box = sender->m_collisionBox;
      m_x = wrapAdd(sender->m_x, wrapAdd(boxValue(box, 0), boxValue(box, 2)) / 2);
      m_y = wrapSub(sender->m_y, boxValue(m_collisionBox, 1));
      m_savedX = p1;
      m_savedY = p2;
      m_link = sender;
      break;
    }
    case kMsgSlippery:
      setFlags(kFlagSlippery);
      break;
    case kMsgWater: {
      setFlags(kFlagInWater);
      const jlong surface = jlong(p2) + mc(35);
      if (surface < m_savedY) m_savedY = jint(surface);
      break;
    }
    case kMsgCarrier:
      if (!sender || m_velY < 0) break;
      placeAt(sender, false, false);
      setBehaviourState(135);
      m_link = sender;
      sender->handleMessage(this, kMsgTaken, 0, 0, 0);
      break;
    case kMsgLetGo:
      m_link = nullptr;
      setBehaviourState(p3);
      if (p3 == 2) m_velY = mc(7);
      break;
    case kMsgHook:
      if (!sender || (m_state != 108 && m_state != 111)) break;
      m_link = sender;
      placeAt(sender, false, false);
      setBehaviourState(106);
      break;
    case kMsgKnockBack: {
      if (!sender) break;
      setBehaviourState(5);
      cGame::playSound(kSoundHit);
      const bool fromLeft = sender->m_x < m_x;
      const jint speed = mc(12);
      const jint brake = mc(32);
      m_velX = fromLeft ? speed : wrapNeg(speed);
      m_slideAccelX = fromLeft ? wrapNeg(brake) : brake;
      m_slideVelX = fromLeft ? speed : wrapNeg(speed);
      m_velY = mc(11);
      break;
    }
    case kMsgUpdraft:
      setFlags(kFlagUpdraft);
      break;
    case kMsgBoard:
      setBehaviourState(137);
      break;
    default:
      break;
  }
}

// ------------------------------------------------------------- slot 9

void cHero::onStateEvent(cActor*, jint event, jint, jint, jint state) {
  if (event == kEventChooseTable) {
    if (state == 1) {
      m_energy = s_energy;
      m_behaviourTable = 0;
    }
    return;
  }
  if (event == kEventLeave) {
    switch (state) {
      case 105:
        s_glideRequested = 0;
        break;
      case 106:
        m_link = nullptr;
        placeBesideSlope(m_x, m_y);
        m_velY = mc(10);
        break;
      case 113:
      case 115:
      case 117:
        s_target = nullptr;
        break;
      case 121:
        clearFlags(kFlagAnimMotion);
        break;
      case 130:
        // A throw that ran past the world's side ends inside it.
        keepInsideWorldWidth();
        setFlags(kFlagStands);
        m_y = wrapSub(m_y, kThrowLift);
        settleOnGround();
        break;
      case 131: {
        m_x = m_savedX;
        m_y = m_savedY;
        cActor* lift = m_link;
        if (!isNullRef(lift) && !isNullRef(lift->m_params) && lift->m_params->m_data && lift->m_params->m_length >= 2)
          snapToSegment((*lift->m_params)[0], (*lift->m_params)[1]);
        m_link = nullptr;
        break;
      }
      case 134:
      case 135:
        setFlags(kFlagStands);
        break;
      case 136:
        cGame::s_pauseRequested = 1;
        cGame::setState(kGameStateLevelComplete);
        setFlags(kFlagHidden);
        break;
      default:
        break;
    }
    return;
  }
  if (event != kEventEnter) return;
  // The grab (128, 129 and the held phase 8) takes the hero off the ground
  // collisions; whatever ends it other than its own chain (a blow, a
  // knock-back, a let-go) gives them back, so that the hero does not fall
  // through the ground.
  if (isGrabState(m_prevState) && !isGrabState(state)) setFlags(kFlagStands);
  switch (state) {
    case 1:
      setVelocityByAngle(facingSign(mc(s_reducedMode ? 17 : 13)), m_angle);
      break;
    case 2:
      m_velY = mc(4);
      s_recoilTime = 0;
      break;
    case 21:
      setFlags(kFlagHidden);
      break;
    case 108:
    case 113:
    case 115:
    case 117:
      startAttackAim(state);
      break;
    case 120:
      stopMotion();
      m_y = wrapAdd(m_y, boxValue(m_collisionBox, 1));
      break;
    case 121:
      setFlags(kFlagAnimMotion);
      break;
    case 128:
    case 129:
    case 134:
      clearFlags(kFlagStands);
      break;
    case 130:
      // Thrown: with the ground collisions back at once, so that the step
      // and the flight stop at walls instead of passing through them.
      setFlags(kFlagStands);
      if (m_prevState == 129) moveThroughContacts(facingSign(mc(19)));
      m_velX = facingSign(mc(18));
      break;
    case 131:
      clearFlags(kFlagGravity);
      break;
    case 132:
      clearFlags(kFlagGravity);
      stopMotion();
      m_velY = mc(25);
      break;
    case 135:
      m_y = wrapAdd(m_y, boxValue(m_collisionBox, 1));
      clearFlags(kFlagStands);
      break;
    case 137:
      clearFlags(kFlagStands | kFlagGravity);
      break;
    default:
      break;
  }
  if (isHangOrCarryState(m_prevState) && !isHangOrCarryState(state)) m_y = wrapAdd(m_y, mc(36));
  if (!isAirState(state)) stopMotion();
  updateCollisionBox();
}

// ------------------------------------------------- contact responses

jint cHero::touchActor(cActor* other, jint, jint bits) {
  if (isNullRef(other)) return 1;
  if ((bits & kOnTop) && other->hasFlag(kFlagType29Or53)) {
    if (inStates(m_state, {3, 105, 111, 112})) setBehaviourState(101);
  } else if (other->m_type == kTypeLever) {
    const jint damage = wrapMul(5, cGame::s_difficulty);
    if (bits & kOnTop) {
      handleMessage(this, kMsgDamage, m_x, m_y, damage);
      m_velY = mc(6);
    } else if ((bits & kUnderside) && other->m_state == kLeverHurtState) {
      handleMessage(this, kMsgDamage, m_x, m_y, damage);
    }
  }
  return 1;
}

void cHero::pushAway(jint dx, jint dy) {
  const jint a = cGame::atan2(dx, dy) & 127;
  const jint speed = mc(20);
  m_velX = a < 64 ? wrapNeg(speed) : speed;
  s_recoilTime = kRecoilMs;
}

void cHero::bounce(jint dx, jint dy) {
  const jint a = cGame::atan2(dx, dy) & 127;
  setBehaviourState(2);
  const jint speed = mc(20);
  if (a >= 14 && a < 64) {
    m_velX = speed;
    s_recoilTime = kRecoilMs;
  } else if (a >= 64 && a <= 114) {
    m_velX = wrapNeg(speed);
    s_recoilTime = kRecoilMs;
  }
  if (turnByKeys(true, false)) m_velX = wrapAdd(m_velX, facingSign(mc(14)));
  if (isJumpKeyDown()) {
    m_velY = mc(22);
  } else {
    m_velY = mc(21);
    s_stopInAir = 1;
  }
}

// ------------------------------------------------------- environment

void cHero::resetEnvironment() {
  if (hasFlag(kFlagInWater)) m_savedY = INT_MAX;
  clearFlags(kFlagUpdraft | kFlagInWater | kFlagSlippery);
  s_carryXDone = 0;
}
