// The hero's per-frame update (slot 6): the hidden mode's level skip and
// debug keys, free movement, the state clock, the step of each behaviour
// state, then water, slide, updraft, fall check, attacks, jumps, slope,
// shooting, the arena walls, the fall out of the world, the blink after a
// hit and the energy test. Also the state sets, the jump and direction
// keys, walking and crouching, jumps, air control, water, hanging, being
// carried, and reduced mode.
//
// Game keys: 1 up, 2 down, 3 left, 4 right, 5 fire, 6 second fire, 7
// up-left, 9 up-right, 13 down-left, 15 down-right. The hero faces left
// while its player is mirrored; a value "signed by facing" is negated then.
// Velocities are 8.8 px/s and come from the motion constants.
//
// Game thread only; nothing here allocates except the console line of the
// free-movement key.
#include "classlib/io_print.h"
#include "classlib/string.h"
#include "classlib/system.h"
#include "game/cgame.h"
#include "runtime/array.h"
#include "runtime/constant_pool.h"
#include "runtime/translated.h"
#include "world/hero.h"
#include "world/submarine.h"

namespace {

// The hidden mode: the state the level skip requests, the debug keys and
// the pool text written when free movement is toggled.
constexpr jint kLevelCompleteState = 19;
constexpr jint kKeyInvulnerable = 16;
constexpr jint kKeyFreeMove = 17;
constexpr jint kFreeMoveString = 72;

// Motion constants.
constexpr jint kJumpSpeedConstant = 4;       // -1000 px/s
constexpr jint kWalkConstant = 13;           // 400 px/s
constexpr jint kAirConstant = 14;            // 300 px/s
constexpr jint kHopAirConstant = 15;         // 200 px/s
constexpr jint kSomersaultConstant = 16;     // 400 px/s
constexpr jint kReducedWalkConstant = 17;    // 200 px/s
constexpr jint kFallLimitConstant = 23;      // 600 px/s
constexpr jint kGlideLimitConstant = 24;     // 100 px/s
constexpr jint kSwimConstant = 26;           // 200 px/s
constexpr jint kHangStepConstant = 34;       // 20 px
constexpr jint kSurfaceConstant = 35;        // 90 px
constexpr jint kCarryLeftConstant = 39;      // 8 px
constexpr jint kCarryRightConstant = 40;     // 4 px
constexpr jint kCarrierLeftConstant = 41;    // -11 px
constexpr jint kUpdraftConstant = 48;        // -700 px/s

// Game keys.
constexpr jint kKeyUp = 1;
constexpr jint kKeyDown = 2;
constexpr jint kKeyLeft = 3;
constexpr jint kKeyRight = 4;
constexpr jint kKeyFire = 5;
constexpr jint kKeyUpLeft = 7;
constexpr jint kKeyUpRight = 9;
constexpr jint kKeyDownLeft = 13;
constexpr jint kKeyDownRight = 15;

// Messages.
constexpr jint kMsgReleased = 101;
constexpr jint kMsgThrown = 102;

// One free-movement step: 40 px less 1/256.
constexpr jint kFreeMoveStep = 40 * 256 - 1;
// The margin below the world's bottom edge, 8.8, past which the hero is lost.
constexpr jint kFellOutMargin = 160;
// The game state of a lost life.
constexpr jint kGameStateLifeLost = 15;
// The machine's working state and its sound.
constexpr jint kMachineState = 280;
constexpr jint kMachineSound = 16;
// The ms after which a hero cut in two is dead.
constexpr jint kCutInTwoMs = 1999;

jint mc(jint n) { return cGame::motionConstant(n); }
bool down(jint key) { return cGame::isKeyDown(key); }

bool in(jint v, jint lo, jint hi) { return v >= lo && v <= hi; }

// The hero's or another actor's collision box at its position into its
// scratch box; null when a box is missing.
IntArray* worldBoxOf(cActor* a) {
  if (isNullRef(a) || isNullRef(a->m_collisionBox) || a->m_collisionBox->m_length < 4) return nullptr;
  IntArray* out = a->toWorldBox(a->m_collisionBox);
  return isNullRef(out) || out->m_length < 4 ? nullptr : out;
}

}  // namespace

// ------------------------------------------------------------ state sets

bool cHero::isGroundControlState(jint s) { return s == 0 || s == 1 || in(s, 101, 104) || in(s, 107, 109); }
bool cHero::isAirState(jint s) { return s == 2 || s == 3 || in(s, 110, 112) || s == 130 || s == 132 || s == 133; }
bool cHero::isShootState(jint s) { return s == 113 || s == 115 || s == 117; }
bool cHero::isHitState(jint s) { return s == 5 || s == 8 || in(s, 125, 129); }
bool cHero::isCrouchState(jint s) { return in(s, 102, 104); }
bool cHero::isCarriedState(jint s) { return s == 117 || s == 118 || s == 134 || s == 135; }
bool cHero::isHangState(jint s) { return s == 115 || s == 116 || in(s, 119, 125); }
bool cHero::isHangOrCarryState(jint s) { return isHangState(s) || isCarriedState(s); }

bool cHero::inGroundControlState(const cActor* a) { return nullCheck(a) && isGroundControlState(a->m_state); }
bool cHero::inAirState(const cActor* a) { return nullCheck(a) && isAirState(a->m_state); }
bool cHero::inShootState(const cActor* a) { return nullCheck(a) && isShootState(a->m_state); }
bool cHero::isAttacking(const cActor* a) { return nullCheck(a) && in(a->m_state, 107, 112); }
bool cHero::inHitState(const cActor* a) { return nullCheck(a) && isHitState(a->m_state); }
bool cHero::inCrouchState(const cActor* a) { return nullCheck(a) && isCrouchState(a->m_state); }
bool cHero::inCarriedState(const cActor* a) { return nullCheck(a) && isCarriedState(a->m_state); }
bool cHero::isHanging(const cActor* a) { return nullCheck(a) && isHangState(a->m_state); }
bool cHero::isHangingOrCarried(const cActor* a) { return nullCheck(a) && isHangOrCarryState(a->m_state); }

// ------------------------------------------------------------------ keys

jint cHero::pressedJumpKey() {
  for (jint k : {kKeyUp, kKeyUpLeft, kKeyUpRight}) {
    if (down(k)) {
      s_jumpKey = k;
      return k;
    }
  }
  return -1;
}

bool cHero::isJumpKeyPressed() {
  return cGame::isKeyPressed(kKeyUp) || cGame::isKeyPressed(kKeyUpLeft) || cGame::isKeyPressed(kKeyUpRight);
}

bool cHero::isJumpKeyDown() { return down(kKeyUp) || down(kKeyUpLeft) || down(kKeyUpRight); }

bool cHero::turnByKeys(bool withUpDiagonals, bool withDownDiagonals) {
  if (down(kKeyLeft) || (withUpDiagonals && down(kKeyUpLeft)) || (withDownDiagonals && down(kKeyDownLeft))) {
    setFlipX(true);
    return true;
  }
  if (down(kKeyRight) || (withUpDiagonals && down(kKeyUpRight)) || (withDownDiagonals && down(kKeyDownRight))) {
    setFlipX(false);
    return true;
  }
  return false;
}

void cHero::setReducedMode(jboolean on) {
  s_reducedMode = on != 0;
  m_behaviourTable = 0;
}

// --------------------------------------------------------------- update

void cHero::update() {
  // The level skip: the hidden mode's key sequence completes the level.
  if (cGame::checkCheatSequence()) {
    cGame::s_pauseRequested = 1;
    cGame::setState(kLevelCompleteState);
  }
  // The debug keys of the hidden mode.
  if (cGame::s_hiddenMode) {
    if (cGame::isKeyReleased(kKeyInvulnerable)) s_invulnerable = !s_invulnerable;
    if (cGame::isKeyReleased(kKeyFreeMove)) {
      s_freeMove = !s_freeMove;
      auto* out = static_cast<java_io_PrintStream*>(java_lang_System::s_out);
      String* line = getStringConstant(kFreeMoveString);
      if (!isNullRef(out) && !isNullRef(line)) out->printlnString(line);
      if (s_freeMove && isNullRef(s_vehicle)) {
        setBehaviourState(0);
        clearFlags(kFlagGravity);
      }
    }
  }
  if (s_freeMove) {
    freeMoveStep();
    return;
  }

  setFlags(kFlagGravity);
  s_energy = m_energy;
  updateStateClock();

  // The per-state step; the recoil, state 137 and the states of the hero
  // leaving play end the update in it.
  const jint ms = cGame::s_frameMs;
  switch (m_state) {
    case 0:
    case 101:
      walkInput();
      break;
    case 1: {
      const jint v = mc(s_reducedMode ? kReducedWalkConstant : kWalkConstant);
      m_velX = facingSign(v);
      walkInput();
      capSpeedX(v);
      break;
    }
    case 2:
      if (m_velY >= 0) setBehaviourState(3);
      turnByKeys(true, false);
      airControl();
      break;
    case 3:
      turnByKeys(true, false);
      airControl();
      if (!s_reducedMode && isJumpKeyPressed()) s_glideRequested = 1;
      break;
    case 5:
      if (isOnGround()) {
        m_velX = 0;
      } else {
        turnByKeys(true, false);
        airControl();
      }
      break;
    case 20:
      cGame::setState(kGameStateLifeLost);
      break;
    case 21:
      if (m_stateTime > kCutInTwoMs) {
        addEnergy(wrapNeg(m_energy));
        setBehaviourState(20);
      }
      break;
    case 102:
    case 104:
      turnByKeys(false, true);
      walkInput();
      break;
    case 105:
      m_velX = turnByKeys(true, false) ? facingSign(mc(kAirConstant)) : 0;
      s_diveHeld = down(kKeyDown);
      break;
    case 106:
      updateCollisionBox();
      break;
    case 108:
    case 111:
      whipStep();
      break;
    case 115:
    case 116:
    case 119:
    case 120:
    case 121:
    case 122:
    case 123:
    case 124:
      hangControl();
      break;
    case 117:
    case 134:
    case 135:
      carriedStep();
      break;
    case 118:
      attachBelowCarrier();
      break;
    case 125:
    case 126:
    case 127:
    case 128:
    case 129:
      if (s_recoilTime >= 0) {
        s_recoilTime = wrapSub(s_recoilTime, ms);
        return;
      }
      m_velX = 0;
      break;
    case 133:
      if (turnByKeys(true, false)) m_velX = facingSign(mc(kWalkConstant));
      if (m_velX != 0) setFlipX(m_velX < 0);
      break;
    case 137:
      clearFlags(kFlagGravity);
      turnByKeys(false, false);
      return;
    case 138:
      if (!isNullRef(m_link) && down(kKeyFire)) {
        m_link->setBehaviourState(kMachineState);
        cGame::playSound(kMachineSound);
      }
      break;
    default:
      break;
  }

  if (isDying()) return;
  if (!s_reducedMode) {
    waterControl();
    updateSlide();
  }
  s_wallTouched = 0;
  updraftCheck();
  fallCheck();
  if (!s_reducedMode) attackInput();
  jumpInput();
  followSlope();
  if (isShootState(m_state)) shootingStep();
  keepInsideArena();
  checkFellOut();
  updateInvulnerability();
  if (m_energy < 1) setBehaviourState(20);
}

// ------------------------------------------------------ walk and crouch

void cHero::startWalking() {
  if (isOnGround() && m_state != 1) setBehaviourState(1);
}

void cHero::walkInput() {
  if (down(kKeyLeft)) {
    if (!isMirrored()) {
      setFlipX(true);
      crouchControl();
      return;
    }
    startWalking();
  } else if (down(kKeyRight)) {
    if (isMirrored()) {
      setFlipX(false);
      crouchControl();
      return;
    }
    startWalking();
  } else {
    crouchControl();
  }
}

void cHero::crouchControl() {
  if (!isOnGround()) return;
  if (m_state == 102) {
    if (cGame::isKeyUp(kKeyDown)) setBehaviourState(103);
    return;
  }
  if (s_reducedMode || cGame::isKeyUp(kKeyDown)) {
    if (m_state != 0 && m_state != 101) setBehaviourState(0);
    return;
  }
  turnByKeys(false, true);
  setBehaviourState(104);
}

// ----------------------------------------------------------------- jumps

void cHero::jumpInput() {
  if (!isGroundControlState(m_state)) {
    s_jumpHoldFrames = -1;
    return;
  }
  const jint k = pressedJumpKey();
  if (s_jumpHoldFrames > 1) {
    if (k == -1) return;
    startJump(k);
    // The rise belongs to a jump that started; startJump refuses any key
    // but 1, 7 and 9.
    if (m_state == 2) {
      m_velY = mc(kJumpSpeedConstant);
      s_fullAirSpeed = 1;
    }
  } else if (s_jumpHoldFrames >= 0 && cGame::isKeyUp(s_jumpKey)) {
    // A counter left from before any press (the statics' first value) has
    // no jump key; it starts nothing.
    startJump(s_jumpKey);
    if (m_state == 2) {
      m_velY = mc(kJumpSpeedConstant);
      s_fullAirSpeed = 0;
    }
  }
  if (k != -1) s_jumpHoldFrames = wrapAdd(s_jumpHoldFrames, 1);
}

void cHero::startJump(jint key) {
  if (key != kKeyUp && key != kKeyUpLeft && key != kKeyUpRight) return;
  setBehaviourState(2);
  s_somersault = 0;
  if (key == kKeyUpLeft) setFlipX(true);
  if (key == kKeyUpRight) setFlipX(false);
  if (key == kKeyUp) return;
  if (s_reducedMode) {
    m_velX = facingSign(mc(kAirConstant));
  } else {
    m_velX = facingSign(mc(kSomersaultConstant));
    setAnim(6, -1);
    s_somersault = 1;
  }
}

// ---------------------------------------------------------- air and fall

void cHero::airControl() {
  if (s_recoilTime >= 0) {
    s_recoilTime = wrapSub(s_recoilTime, cGame::s_frameMs);
    return;
  }
  const jint full = mc(s_somersault ? kSomersaultConstant : kAirConstant);
  const bool sideways = down(kKeyLeft) || down(kKeyRight);
  if (sideways || down(kKeyUpLeft) || down(kKeyUpRight)) {
    m_velX = facingSign(full);
    if (sideways) {
      if (s_stopInAir)
        s_stopInAir = 0;
      else
        s_fullAirSpeed = 1;
    }
  } else if (m_velX != 0) {
    if (s_stopInAir)
      m_velX = 0;
    else if (s_fullAirSpeed)
      m_velX = facingSign(full);
    else
      m_velX = facingSign(mc(kHopAirConstant));
  }
  if (m_state == 3 && s_somersault && !s_reducedMode) {
    s_stopInAir = 0;
    setAnim(7, -1);
  }
}

void cHero::fallCheck() {
  const jint s = m_state;
  if (isHangOrCarryState(s) || s == 8 || s == 106 || in(s, 128, 131) || s == 138) {
    clearFlags(kFlagGravity);
    m_accelY = 0;
    m_velY = 0;
  } else if (!isOnGround() && s != 2 && !in(s, 110, 112) && !in(s, 127, 129) && s != 132 && s != 133 &&
             !(s == 5 && m_velY < 0)) {
    if (s_glideRequested) {
      if (m_state != 105) setBehaviourState(105);
    } else if (walkOntoNextSegment()) {
      // Still on the shape it walked along.
    } else if (cGame::isLevel8()) {
      if (m_state != 105) setBehaviourState(105);
    } else {
      if (m_state != 3) setBehaviourState(3);
      if (m_state == 3 && s_somersault) setAnim(7, -1);
    }
  }
  if (m_state == 105) {
    const jint limit = mc(kGlideLimitConstant);
    if (m_velY > limit) m_velY = limit;
  } else if (m_state != 5) {
    const jint limit = mc(kFallLimitConstant);
    if (m_velY > limit) m_velY = limit;
  }
}

void cHero::updraftCheck() {
  if (!hasFlag(kFlagUpdraft)) return;
  clearFlags(kFlagGravity);
  m_velY = mc(kUpdraftConstant);
  if (m_state == 106) setBehaviourState(3);
}

// ----------------------------------------------------------------- water

void cHero::waterControl() {
  if (!hasFlag(kFlagInWater)) {
    if (m_state == 132 || m_state == 133) setBehaviourState(0);
    return;
  }
  const bool swimUp = isJumpKeyDown() || (s_wallTouched && (down(kKeyLeft) || down(kKeyRight)));
  if (swimUp) {
    const bool keepRising = m_state == 132 && m_invulnerableTime >= 1 && (m_velY ^ m_accelY) < 0;
    if (!keepRising) setBehaviourState(132);
    clearFlags(kFlagGravity);
    m_velX = turnByKeys(true, false) ? facingSign(mc(kSwimConstant)) : 0;
    const jint surface = mc(kSurfaceConstant);
    if (wrapAdd(m_y, surface) <= m_savedY) {
      m_moveY = 0;
      m_accelY = 0;
      m_velY = 0;
      m_y = wrapSub(m_savedY, surface);
    }
    return;
  }
  const jint s = m_state;
  if ((s == 0 || s == 3 || s == 132 || s == 133) && m_velY >= 0) {
    setBehaviourState(133);
    m_velX = turnByKeys(true, false) ? facingSign(mc(kAirConstant)) : 0;
    if (isOnGround()) {
      const jint a = ((m_angle % 128) + 128 + 128) % 128;  // (angle + 256) mod 128, never negative
      setFlipX(a > 64);
      if (turnByKeys(true, false)) setBehaviourState(1);
    }
  }
}

// --------------------------------------------------------------- hanging

void cHero::hangControl() {
  cActor* link = m_link;
  if (!isNullRef(link)) {
    IntArray* w = worldBoxOf(this);
    const jint wl = w ? (*w)[0] : 0, wr = w ? (*w)[2] : 0;
    IntArray* l = worldBoxOf(link);
    if (w && l) {
      if (wr < (*l)[0]) {
        m_x = wrapSub((*l)[0], mc(kHangStepConstant));
        setBehaviourState(3);
        return;
      }
      if ((*l)[2] < wl) {
        m_x = wrapAdd((*l)[2], mc(kHangStepConstant));
        setBehaviourState(3);
        return;
      }
    }
  }
  if (down(kKeyLeft)) {
    if (!isMirrored())
      setFlipX(true);
    else if (m_state != 121)
      setBehaviourState(121);
    return;
  }
  if (down(kKeyRight)) {
    if (isMirrored())
      setFlipX(false);
    else if (m_state != 121)
      setBehaviourState(121);
    return;
  }
  if (down(kKeyDown)) {
    setBehaviourState(3);
  } else if (down(kKeyUp)) {
    if (m_state != 122) setBehaviourState(123);
  } else if (m_state == 122) {
    setBehaviourState(124);
  } else if (m_state != 120 && m_state != 123 && m_state != 124) {
    setBehaviourState(119);
  }
}

// --------------------------------------------------------------- carried

void cHero::attachBelowCarrier() {
  cActor* carrier = m_link;
  if (isNullRef(carrier)) return;
  placeAt(carrier, false, false);
  const jint own = mc(isMirrored() ? kCarryLeftConstant : kCarryRightConstant);
  const jint theirs = carrier->isMirrored() ? mc(kCarrierLeftConstant) : 0;
  m_x = wrapAdd(m_x, wrapAdd(own, theirs));
}

void cHero::carriedStep() {
  attachBelowCarrier();
  turnByKeys(true, false);
  cActor* carrier = m_link;
  if (isJumpKeyDown()) {
    if (down(kKeyUpLeft) || down(kKeyUpRight)) m_velX = facingSign(mc(kAirConstant));
    if (!isNullRef(carrier)) carrier->handleMessage(this, kMsgReleased, 0, 0, 0);
    handleMessage(this, kMsgLetGo, 0, 0, 2);
  } else if (down(kKeyDown)) {
    if (!isNullRef(carrier)) carrier->handleMessage(this, kMsgReleased, 0, 0, 0);
    handleMessage(this, kMsgLetGo, 0, 0, 3);
    m_y = wrapAdd(m_y, 256);
  } else if (m_state == 117 && !isNullRef(carrier)) {
    carrier->handleMessage(this, kMsgThrown, 0, 0, 0);
  }
}

// ------------------------------------------------- fall-out, blink, debug

void cHero::checkFellOut() {
  if (!isNullRef(cGame::s_cameraZone)) return;
  IntArray* box = m_worldCollisionBox;
  if (isNullRef(box) || box->m_length < 4) return;
  const jlong bottomEdge = jlong(cGame::s_worldHeight) * 256 + kFellOutMargin;
  if (jlong((*box)[1]) > bottomEdge) setBehaviourState(20);
}

void cHero::updateInvulnerability() {
  if (m_invulnerableTime < 0 || isHitState(m_state)) {
    if (!isDying()) clearFlags(kFlagHidden);
    return;
  }
  m_invulnerableTime = wrapSub(m_invulnerableTime, cGame::s_frameMs);
  if (m_invulnerableTime > 0 && cGame::s_frameCounter % 2 == 0)
    setFlags(kFlagHidden);
  else
    clearFlags(kFlagHidden);
}

void cHero::freeMoveStep() {
  stopMotion();
  if (down(kKeyLeft))
    m_x = wrapSub(m_x, kFreeMoveStep);
  else if (down(kKeyRight))
    m_x = wrapAdd(m_x, kFreeMoveStep);
  else if (down(kKeyUp))
    m_y = wrapSub(m_y, kFreeMoveStep);
  else if (down(kKeyDown))
    m_y = wrapAdd(m_y, kFreeMoveStep);
  cSubmarine* vehicle = s_vehicle;
  if (!isNullRef(vehicle)) {
    vehicle->m_x = m_x;
    vehicle->m_y = m_y;
  }
}
