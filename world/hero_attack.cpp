// The hero's whip and gun: the attack keys by posture (ground, hanging,
// carried, air), the whip step of states 108 and 111, the aiming and the
// start of a shot when an attack state is entered, and the shooting step
// of the shoot states 113, 115 and 117.
//
// Keys: 5 fire (the whip on the ground and in the air), 6 second fire (the
// gun); direction keys 1 up, 2 down, 3 left, 4 right, 7 / 9 the upper and
// 13 / 15 the lower diagonals. Ammunition: gun energy or special shots
// left. A special shot is drawn (and its damage dealt) by an effect actor
// of type 61; without special shots the gun fires continuously while the
// key is held, drains the gun energy and damages the target every frame.
//
// cHero::s_fireArmed: a special shot disarms the fire, releasing both fire
// keys arms it again, so every special shot needs its own press.
//
// Game thread only.
#include "game/cgame.h"
#include "game/tables.h"
#include "gamelib/anim_player.h"
#include "runtime/array.h"
#include "world/actor.h"
#include "world/hero.h"

namespace {

constexpr jint kKeyUp = 1;
constexpr jint kKeyDown = 2;
constexpr jint kKeyLeft = 3;
constexpr jint kKeyRight = 4;
constexpr jint kKeyFire = 5;
constexpr jint kKeyGun = 6;
constexpr jint kKeyUpLeft = 7;
constexpr jint kKeyUpRight = 9;
constexpr jint kKeyDownLeft = 13;
constexpr jint kKeyDownRight = 15;

constexpr jint kStateWhip = 108;
constexpr jint kStateAirWhip = 111;
constexpr jint kStateShoot = 113;
constexpr jint kStateShootEnd = 114;
constexpr jint kStateHangShoot = 115;
constexpr jint kStateHangShootEnd = 116;
constexpr jint kStateCarriedShoot = 117;
constexpr jint kStateCarriedShootEnd = 118;

constexpr jint kTypeEffect = 61;
constexpr jint kImpactSlot = 13;
constexpr jint kShotSlot = 15;
constexpr jint kTypeLever = 30;  // aimed at only with record value 7 set

// Sounds and the actors' second channel.
constexpr jint kActorChannel = 2;
constexpr jint kSoundSpecialShot = 13;
constexpr jint kSoundGun = 14;
constexpr jint kSoundWhip = 15;

constexpr jint kMsgDamage = 0;
constexpr jint kWhipDamage = 50;
constexpr jint kGunDamage = 30;
// The air whip starts only while key 5 has been held less than this, ms.
constexpr jint kAirWhipWindow = 200;
// A cartridge every this many frames of continuous fire.
constexpr jint kCartridgePeriod = 10;
// Motion constants: the cartridge's spawn height above the box bottom
// (40 px) and its speed (50 px/s).
constexpr jint kCartridgeHeightConstant = 43;
constexpr jint kCartridgeSpeedConstant = 44;
// Animations of the effects: the whip's impact, the gun's impact, the
// special shot without a target, the cartridge.
constexpr jint kAnimWhipImpact = 1;
constexpr jint kAnimGunImpact = 0;
constexpr jint kAnimShotLevel = 2;
constexpr jint kAnimCartridge = 7;

bool box4(const IntArray* box) { return !isNullRef(box) && box->m_data && box->m_length >= 4; }

bool hasAmmunition() { return cHero::s_gunEnergy > 0 || cHero::s_specialShots > 0; }

bool keyDown(jint key) { return cGame::isKeyDown(key) != 0; }

bool isShoot(jint state) { return cHero::isShootState(state); }

// The effect actor played once (endless for loops 0).
void playOn(cActor* effect, jint anim, jint loops) {
  if (effect) effect->setAnim(anim, loops);
}

// Collision rectangle rect of the hero's current frame into box (8.8,
// relative to the hero); false when the frame has none. The box is
// cleared first so that nothing left in it passes for a rectangle.
bool frameRect(cHero* hero, jint rect, IntArray* box) {
  if (!box4(box)) return false;
  for (jint k = 0; k < 4; ++k) (*box)[k] = 0;
  return hero->getCurrentFrameBox(rect, box);
}

}  // namespace

// ---------------------------------------------------------------- input

void cHero::attackInput() {
  if (hasFlag(kFlagInWater)) return;
  switch (m_state) {
    case 8: case 106: case 125: case 127: case 128: case 129: case 130: case 131: case 136: case 138:
      return;
    default:
      break;
  }
  if (isOnGround()) {
    groundAttackInput();
  } else if (isHanging(this)) {
    hangAttackInput();
  } else if (inCarriedState(this)) {
    carriedAttackInput();
  } else {
    airAttackInput();
  }
}

void cHero::groundAttackInput() {
  const bool fire = keyDown(kKeyFire);
  const bool gun = keyDown(kKeyGun);
  if (fire || gun) {
    s_fireHoldTime = wrapAdd(s_fireHoldTime, cGame::s_frameMs);
    if (s_fireArmed && !isAttacking(this) && s_fireHoldTime >= 2 && hasAmmunition()) {
      if (gun) {
        setBehaviourState(kStateShoot);
      } else {
        setBehaviourState(kStateWhip);
        cGame::playSoundOnChannel(kActorChannel, kSoundWhip, 0);
      }
      turnByKeys(true, true);
      if (s_specialShots >= 0 && !isNullRef(s_shotEffect)) s_fireArmed = 0;
    }
    return;
  }
  if (m_state == kStateShoot) {
    setBehaviourState(kStateShootEnd);
  } else if (s_fireHoldTime > 0 && s_fireArmed && m_state != 107 && m_state != kStateWhip && m_state != 109) {
    cGame::playSoundOnChannel(kActorChannel, kSoundWhip, 0);
  }
  s_fireHoldTime = 0;
  s_fireArmed = 1;
}

void cHero::hangAttackInput() {
  if (s_fireArmed) {
    if (keyDown(kKeyGun) && hasAmmunition()) {
      const bool special = s_specialShots > 0;
      setBehaviourState(kStateHangShoot);
      turnByKeys(true, true);
      if (special) s_fireArmed = 0;
    } else if (m_state == kStateHangShoot) {
      setBehaviourState(kStateHangShootEnd);
    }
  }
  if (!keyDown(kKeyFire) && !keyDown(kKeyGun)) s_fireArmed = 1;
}

void cHero::carriedAttackInput() {
  const bool fire = keyDown(kKeyFire);
  const bool gun = keyDown(kKeyGun);
  if (s_fireArmed) {
    if ((fire || gun) && hasAmmunition()) {
      if (gun) {
        const bool special = s_specialShots > 0;
        setBehaviourState(kStateCarriedShoot);
        if (special) s_fireArmed = 0;
      }
    } else if (m_state == kStateCarriedShoot) {
      setBehaviourState(kStateCarriedShootEnd);
    }
  }
  if (!fire && !gun) s_fireArmed = 1;
}

void cHero::airAttackInput() {
  if (!keyDown(kKeyFire)) {
    s_airFireTime = 0;
    return;
  }
  s_airFireTime = wrapAdd(s_airFireTime, cGame::s_frameMs);
  if (s_airFireTime < kAirWhipWindow && m_state != 110 && m_state != kStateAirWhip) {
    setBehaviourState(kStateAirWhip);
    cGame::playSoundOnChannel(kActorChannel, kSoundWhip, 0);
  }
}

// ----------------------------------------------------------------- whip

void cHero::whipStep() {
  // All four words: a target search may have left type 65 in the filter.
  setHitTypes(kWhipTypes0, kWhipTypes1, 0, 0);
  hitActorsInBounds(kWhipDamage);
  if (!isNullRef(s_hitEffect)) return;
  IntArray* box = s_scratchBoxB;
  if (!frameRect(this, 1, box) || (*box)[0] == (*box)[2]) return;
  cActor* effect = spawn(kTypeEffect, kImpactSlot, wrapAdd(m_x, (*box)[0]), wrapAdd(m_y, (*box)[1]));
  s_hitEffect = effect;
  playOn(effect, kAnimWhipImpact, 1);
}

// --------------------------------------------------------------- aiming

void cHero::aimByKeys(bool noDownDiagonals) {
  struct Aim {
    jint key;
    jint degrees;
    bool downDiagonal;
  };
  static constexpr Aim kAims[] = {
      {kKeyUpLeft, 135, false}, {kKeyUpRight, 45, false},  {kKeyUp, 90, false},    {kKeyLeft, 180, false},
      {kKeyRight, 0, false},    {kKeyDownLeft, 225, true}, {kKeyDown, 270, false}, {kKeyDownRight, 315, true},
  };
  for (const Aim& a : kAims) {
    if (a.downDiagonal && noDownDiagonals) continue;
    if (keyDown(a.key)) {
      s_aimDegrees = a.degrees;
      return;
    }
  }
}

jint cHero::aimIndexOf(jint degrees) {
  const jint turned = wrapAdd(degrees, 90) % 360;
  const jint d = 180 - turned;
  return ((d < 0 ? -d : d) + 22) / 45;
}

void cHero::startAttackAim(jint state) {
  const bool shoot = isShoot(state);
  s_aimDegrees = -1;
  aimByKeys(state == kStateWhip);
  if (s_aimDegrees == -1) {
    if (state == kStateWhip) {
      setHitTypes(kWhipTypes0, kWhipTypes1, kTargetTypes2, 0);
    } else {
      setHitTypes(kShotTypes0, kShotTypes1, kTargetTypes2, 0);
    }
    s_target = findNearestTarget();
    cActor* t = s_target;
    if (isNullRef(t)) {
      s_aimDegrees = 0;
    } else if (!(t->m_type == kTypeLever && t->recordValue(7) == 0)) {
      setFlipX(t->m_x < m_x);
      IntArray* own = m_worldCollisionBox;
      IntArray* their = t->m_worldCollisionBox;
      if (box4(own) && box4(their)) {
        const jint dx = wrapSub(t->m_x, m_x);
        const jint theirSum = wrapAdd((*their)[1], (*their)[3]);
        const jint dy = state == kStateWhip ? wrapSub(wrapAdd((*own)[1], (*own)[3]), theirSum) >> 1
                                            : wrapSub((*own)[1], theirSum >> 1);
        s_aimDegrees = wrapMul(cGame::atan2(dx, dy), 360) >> 8;
      }
    }
  } else if (shoot) {
    setHitTypes(kShotTypes0, kShotTypes1, kTargetTypes2, 0);
    aimByKeys(false);
    s_target = findTargetInAim();
  }
  s_aimIndex = aimIndexOf(s_aimDegrees);
  if (!shoot) return;
  if (s_specialShots > 0) {
    // One special shot effect at a time: while one is out, none is made
    // and no shot is spent.
    if (!isNullRef(s_shotEffect)) return;
    cActor* effect = spawn(kTypeEffect, kShotSlot, m_x, m_y);
    if (!effect) return;
    cGame::playSound(kSoundSpecialShot);
    s_shotEffect = effect;
    playOn(effect, isNullRef(s_target) ? kAnimShotLevel : s_aimIndex, 1);
    effect->setFlipX(isMirrored());
    s_specialShots = wrapSub(s_specialShots, 1);
  } else {
    cGame::playSoundOnChannel(kActorChannel, kSoundGun, 0);
  }
}

// ------------------------------------------------------------- shooting

void cHero::shootingStep() {
  if (!isNullRef(s_shotEffect) && !isNullRef(m_anim)) {
    const jint frame = m_anim->m_frame;
    IntArray* box = s_scratchBoxB;
    if (frame == 0) {
      if (frameRect(this, 0, box)) {
        s_shotEffect->m_x = wrapAdd(m_x, (*box)[0]);
        s_shotEffect->m_y = wrapAdd(m_y, (*box)[1]);
      }
    } else if (frame >= 2) {
      const jint next = getBehaviourValue(4);
      if (next != -1) setBehaviourState(next);
    }
  }
  if (s_specialShots > 0 || !s_fireArmed) return;
  // Continuous fire.
  jint energy = wrapSub(s_gunEnergy, cGame::getRandom(1, 3));
  s_gunEnergy = energy < 0 ? 0 : energy;
  if (cActor* t = s_target; !isNullRef(t)) {
    t->handleMessage(this, kMsgDamage, m_x, m_y, kGunDamage);
    IntArray* tb = t->m_worldCollisionBox;
    if (isNullRef(s_hitEffect) && box4(tb)) {
      const jint cx = jint((int64_t((*tb)[0]) + (*tb)[2]) >> 1);
      const jint cy = jint((int64_t((*tb)[1]) + (*tb)[3]) >> 1);
      cActor* effect = spawn(kTypeEffect, kImpactSlot, cx, cy);
      s_hitEffect = effect;
      playOn(effect, kAnimGunImpact, 1);
    }
  }
  if (cGame::s_frameCounter % kCartridgePeriod != 0) return;
  IntArray* own = m_worldCollisionBox;
  if (!box4(own)) return;
  const jint height = cGame::motionConstant(kCartridgeHeightConstant);
  const jint speed = cGame::motionConstant(kCartridgeSpeedConstant);
  cActor* cartridge = spawn(kTypeEffect, kImpactSlot, m_x, wrapSub((*own)[3], height));
  s_tempActor = cartridge;
  if (!cartridge) return;
  playOn(cartridge, kAnimCartridge, 0);
  cartridge->m_velX = wrapNeg(facingSign(wrapAdd(speed, cGame::getRandom(wrapNeg(speed), speed))));
  cartridge->m_velY = wrapNeg(speed);
  cartridge->updateCollisionBox();
  cartridge->setFlags(kFlagGravity | kFlagStands);
  cartridge->setFlipX(isMirrored());
}
