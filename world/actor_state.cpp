// Behaviour states and messages: the state change and the behaviour-row
// step that follows it, the per-update state clock, the reads of the
// published behaviour tables, cActor's state events (slot 9) and messages
// (slot 10), and activation and deactivation.
//
// A behaviour table is a list of rows {state, animation, duration ms,
// speed px/s, next state}; cGame::s_behaviourTables[m_behaviourTable] is
// the actor's table and m_behaviourRow the row of its current state.
// Animation values below 0 are special: -1 none, -2 hide, -3 show, -4 keep
// the current animation. A duration of 0 means "until the animation has
// played once" (or for ever when the row has no next state); a negative
// duration ends the state at the first clock tick.
//
// A missing partner actor, record, parameter array or player is a failed
// step: it is logged as a failed null check and skipped, and the operation
// goes on with its next step. Record values are read through the one record
// accessor, so a value past the end of a short record reads as 0.
//
// Game thread only.
#include "game/cgame.h"
#include "gamelib/anim_player.h"
#include "platform/log.h"
#include "runtime/array.h"
#include "runtime/translated.h"
#include "world/actor.h"
#include "world/hero.h"
#include "world/submarine.h"

jint cGameWorld::s_cameraMode = 0;
cActor* cGameWorld::s_cameraZone = nullptr;

void cGameWorld::clearStateStatics() {
  s_cameraMode = 0;
  s_cameraZone = nullptr;
}

Object** const* cGameWorld::stateStaticRoots(jint* count) {
  static Object** const kRoots[] = {reinterpret_cast<Object**>(&s_cameraZone)};
  *count = jint(sizeof(kRoots) / sizeof(kRoots[0]));
  return kRoots;
}

namespace {

// Actor types with a behaviour of their own in the tables below.
constexpr jint kTypeRemovalBound = 5;  // stays active with record value 8 = 2
constexpr jint kTypeCameraZone = 11;
constexpr jint kTypeHurtForwarder = 15;
constexpr jint kTypeLever = 30;
constexpr jint kTypeHitSwitch = 39;
constexpr jint kTypeStation = 40;
constexpr jint kTypeLaunched = 58;
constexpr jint kTypeLaunchPad = 59;
constexpr jint kTypeNeverDeactivated = 51;
constexpr jint kTypePickup = 20;  // leaves an effect when removed

// Messages.
constexpr jint kMsgHit = 0;
constexpr jint kMsgActivated = 6;
constexpr jint kMsgDeactivated = 7;
constexpr jint kMsgRemoved = 8;
constexpr jint kMsgZoneReleased = 20;
constexpr jint kMsgHeroDrop = 35;
constexpr jint kMsgHeroHurt = 36;
constexpr jint kMsgTaken = 100;
constexpr jint kMsgReleased = 101;
constexpr jint kMsgThrown = 102;

// Behaviour-table animation values.
constexpr jint kAnimNone = -1;
constexpr jint kAnimHide = -2;
constexpr jint kAnimShow = -3;
constexpr jint kAnimKeep = -4;

// Motion values of the behaviours, 8.8 (pixels x 256).
constexpr jint kPx = 256;
constexpr jint kRiseMargin = 160 * kPx;     // 160 px
constexpr jint kRiseSpeed = -100 * kPx;     // -100 px/s
constexpr jint kPadLaunchSpeed = 200 * kPx; // 200 px/s
constexpr jint kLaunchSpeed = 400 * kPx;    // 400 px/s
constexpr jint kHeldSpeed = 100 * kPx;      // 100 px/s
constexpr jint kHeldAccel = 400 * kPx;      // 400 px/s^2
constexpr jint kThrowSpeed = 400 * kPx;     // 400 px/s
constexpr jint kThrowBrake = 800 * kPx;     // 800 px/s^2
constexpr jint kAngleRight = 128;
constexpr jint kAngleLeft = 256;

// The level in which a type 5 actor with record value 8 = 0 stays active.
constexpr jint kKeepZeroLevel = 9;

// Behaviour table chosen by state event 3 for an actor type; -1 keeps the
// actor's own value.
jint tableForType(jint type) {
  switch (type) {
    case 7: return 4;
    case 12: return 5;
    case 24: return 12;
    case 29: return 17;
    case 30: return 16;
    case 35: return 18;
    case 36: return 21;
    case 39: return 22;
    case 42: return 23;
    default: return -1;
  }
}

// Record value n of the actor into out; false (logged, nothing read) when
// the actor has no record. Past the end of a short record the value is 0.
bool readRecord(const cActor* actor, jint n, jint* out) {
  if (!nullCheck(actor->m_record)) return false;
  *out = actor->recordValue(n);
  return true;
}

// Whether element i of the actor's parameters exists; a missing array is
// logged as a failed null check, a shorter one logged and skipped (the
// behaviour's step does not apply to an actor without that parameter).
bool hasParam(const cActor* actor, jint i) {
  IntArray* p = actor->m_params;
  if (!nullCheck(p)) return false;
  if (i >= 0 && i < p->m_length) return true;
  logPrintf("cActor: type %d has no parameter %d; step skipped", int(actor->m_type), int(i));
  return false;
}

// Element i of the actor's parameters into out; false (nothing read) when
// it does not exist.
bool readParam(const cActor* actor, jint i, jint* out) {
  if (!hasParam(actor, i)) return false;
  *out = (*actor->m_params)[i];
  return true;
}

// The row of a published behaviour table; null when the tables, the table
// or the row do not exist (a missing array is logged).
ShortArray* behaviourRowOf(jint table, jint row) {
  ObjectArray* tables = cGame::s_behaviourTables;
  if (!nullCheck(tables)) return nullptr;
  if (table < 0 || table >= tables->m_length) return nullptr;
  auto* rows = static_cast<ObjectArray*>(tables->get(table));
  if (!nullCheck(rows)) return nullptr;
  if (row < 0 || row >= rows->m_length) return nullptr;
  auto* r = static_cast<ShortArray*>(rows->get(row));
  return nullCheck(r) ? r : nullptr;
}

// setBehaviourState on another actor (the partner, a linked id); a missing
// actor is a failed step.
void setBehaviourStateOn(cActor* actor, jint state) {
  if (nullCheck(actor)) actor->setBehaviourState(state);
}

// Whether a type 5 actor stays active through its deactivation: record
// value 8 = 2, or 0 in level 9, while it is active.
bool keepsActive(const cActor* actor) {
  if (actor->m_type == kTypeNeverDeactivated) return true;
  if (actor->m_type != kTypeRemovalBound || !actor->hasFlag(cActor::kFlagActive)) return false;
  jint v8 = 0;
  if (!readRecord(actor, 8, &v8)) return false;
  return v8 == 2 || (v8 == 0 && cGame::s_level == kKeepZeroLevel);
}

}  // namespace

// ------------------------------------------------------------ table reads

jint cActor::findBehaviourRow(jint state) {
  if (m_behaviourTable < 0) return -1;
  ObjectArray* tables = cGame::s_behaviourTables;
  if (!nullCheck(tables)) return -1;
  if (m_behaviourTable >= tables->m_length) return -1;
  auto* rows = static_cast<ObjectArray*>(tables->get(m_behaviourTable));
  if (!nullCheck(rows)) return -1;
  for (jint r = 0; r < rows->m_length; ++r) {
    auto* row = static_cast<ShortArray*>(rows->get(r));
    if (!isNullRef(row) && row->m_length > 0 && (*row)[0] == state) return r;
  }
  return -1;
}

jint cActor::getBehaviourValue(jint column) {
  ShortArray* row = behaviourRowOf(m_behaviourTable, m_behaviourRow);
  if (!row) return 0;
  if (column < 0 || column >= row->m_length) return 0;
  return (*row)[column];
}

// ------------------------------------------------------------ state change

void cActor::setState(jint state) {
  const jint oldState = m_state;
  onStateEvent(this, kEventLeave, 0, 0, oldState);
  m_stateTime = 0;
  m_stateStartFrame = cGame::s_frameCounter;
  // A queued state wins over the argument; the queue is left as it is.
  const jint newState = m_nextState != -1 ? m_nextState : state;
  m_behaviourRow = findBehaviourRow(newState);
  if (m_behaviourRow < 0) {
    setVelocityByAngle(0, m_angle);
  } else {
    const jint p = jint(uint32_t(getBehaviourValue(3)) << 8);
    if (p < 0) {
      m_speed = p;
    } else {
      setVelocityByAngle(p, m_angle);
    }
  }
  m_prevState = oldState;
  m_state = newState;
  onStateEvent(this, kEventEnter, 0, 0, newState);
}

void cActor::setBehaviourState(jint state) {
  m_nextState = -1;
  setState(state);
  if (m_behaviourRow >= 0) {
    const jint anim = getBehaviourValue(1);
    const jint duration = getBehaviourValue(2);
    const jint next = getBehaviourValue(4);
    const jint loops = (duration < 0 || (duration == 0 && next != -1)) ? 1 : -1;
    if (anim == kAnimHide) {
      setFlags(kFlagHidden);
    } else if (hasFlag(kFlagHidden) && anim != kAnimNone) {
      // A hidden actor gets the animation but stays hidden, even for -3.
      setAnim(anim, loops);
    } else if (anim == kAnimShow) {
      clearFlags(kFlagHidden);
    } else if (anim == kAnimKeep) {
      // The current animation goes on.
    } else {
      setAnim(anim, loops);
    }
  }
  if (m_state == kStateRemoved) {
    if (m_behaviourRow < 0) setFlags(kFlagHidden);
    deactivate(true);
  }
}

void cActor::updateStateClock() {
  m_stateTime = wrapAdd(m_stateTime, cGame::s_frameMs);
  bool over;
  const jint duration = m_behaviourRow >= 0 ? getBehaviourValue(2) : 0;
  if (duration != 0) {
    over = m_stateTime >= duration;
  } else {
    VXLibPlayer* p = m_anim;
    over = !isNullRef(p) && (p->m_anim < 0 || (p->m_loops >= 0 && p->m_done));
  }
  if (!over) return;
  jint next = m_nextState;
  if (next == -1 && m_behaviourRow >= 0) next = getBehaviourValue(4);
  if (next != -1) setBehaviourState(next);
}

// ------------------------------------------------------------ slot 9

void cActor::onStateEvent(cActor*, jint event, jint, jint, jint state) {
  if (event == kEventChooseTable) {
    const jint table = tableForType(state);
    if (table >= 0) m_behaviourTable = table;
    return;
  }
  if (event == kEventLeave) {
    if (state == 239) setBehaviourStateOn(m_link, 242);
    return;
  }
  if (event != kEventEnter) return;
  switch (state) {
    case 159: {
      stopMotion();
      cHero* hero = cGame::s_hero;
      if (nullCheck(hero) && hero->m_link == this) hero->handleMessage(this, kMsgHeroDrop, 0, 0, 3);
      setFlags(kFlagGravity);
      break;
    }
    case 214: {
      jint lo = 0;
      jint hi = 0;
      if (!readRecord(this, 10, &lo) || !readRecord(this, 11, &hi)) break;
      if (!hasParam(this, 0)) break;
      const jint value = cGame::getRandom(lo, hi);
      (*m_params)[0] = value;
      break;
    }
    case 239:
      setBehaviourStateOn(m_link, 241);
      break;
    case 241: {
      jint y3 = 0;
      if (!readRecord(this, 3, &y3)) break;
      if (m_y > wrapSub(jint(uint32_t(y3) << 8), kRiseMargin)) m_velY = kRiseSpeed;
      break;
    }
    case 245:
      setFlags(kFlagHidden);
      break;
    case 246:
      clearFlags(kFlagHidden);
      break;
    case 272:
      setFlags(kFlagGravity);
      clearFlags(kFlagContactKind);
      break;
    case kStateRemoved:
      if (m_type == kTypePickup) spawnPickupEffect();
      break;
    default:
      break;
  }
}

// ------------------------------------------------------------ slot 10

void cActor::handleMessage(cActor* sender, jint message, jint, jint, jint) {
  switch (message) {
    case kMsgHit:
      switch (m_type) {
        case kTypeHurtForwarder: {
          cHero* hero = cGame::s_hero;
          if (nullCheck(hero)) hero->handleMessage(this, kMsgHeroHurt, 0, 0, 0);
          break;
        }
        case kTypeLever: {
          jint v7 = 0;
          if (!readRecord(this, 7, &v7) || v7 != 1) break;
          if (nullCheck(m_anim)) m_anim->setAnim(2, 1);
          setBehaviourState(239);
          break;
        }
        case kTypeHitSwitch: {
          if (m_state == 268) break;
          setBehaviourState(268);
          for (jint n = 7; n <= 9; ++n) {
            jint id = 0;
            if (!readRecord(this, n, &id)) break;
            if (id > 0) {
              s_tempActor = cGame::getActorById(id);
              setBehaviourStateOn(s_tempActor, 272);
            }
          }
          jint id10 = 0;
          if (readRecord(this, 10, &id10) && id10 > 0) {
            s_tempActor = cGame::getActorById(id10);
            setBehaviourStateOn(s_tempActor, 276);
          }
          break;
        }
        case kTypeStation: {
          if (m_state != 262) break;
          setBehaviourState(263);
          m_link = sender;
          if (!nullCheck(sender)) break;
          sender->m_link = this;
          jint v7 = 0;
          if (!readRecord(this, 7, &v7)) break;
          cSubmarine::s_timeMax = wrapAdd(wrapSub(wrapMul(v7, 1000), wrapMul(cGame::s_difficulty, 10000)), 10000);
          break;
        }
        case kTypeLaunched: {
          cActor* link = m_link;
          if (!isNullRef(sender) && sender == cGame::s_hero && !isNullRef(link) && link->m_type == kTypeLaunchPad) {
            link->m_velX = kPadLaunchSpeed;
            link->m_link = nullptr;
            m_link = nullptr;
            setFlags(kFlagStands);
          }
          if (hasFlag(kFlagStands)) {
            if (nullCheck(sender)) m_velX = sender->facingSign(kLaunchSpeed);
            m_velY = -kLaunchSpeed;
          }
          setFlipY(true);
          clearFlags(kFlagStands);
          setFlags(kFlagGravity);
          break;
        }
        default:
          break;
      }
      break;
    case kMsgDeactivated:
      if (m_type != kTypeCameraZone) break;
      setBehaviourState(0);
      if (cGame::s_cameraZone == this) {
        handleMessage(this, kMsgZoneReleased, 0, 0, 0);
        cGame::s_cameraMode = 2;
        cGame::s_cameraZone = nullptr;
      }
      break;
    case kMsgTaken:
    case kMsgReleased: {
      jint held = 0;
      if (!readParam(this, 4, &held) || held != 1) break;
      setVelocityByAngle(kHeldSpeed, m_angle);
      setAccelByAngle(message == kMsgTaken ? kHeldAccel : 0, m_angle);
      break;
    }
    case kMsgThrown: {
      jint held = 0;
      if (!readParam(this, 4, &held) || held != 0 || !isNullRef(cHero::s_target)) break;
      setBehaviourState(158);
      if (nullCheck(sender)) m_angle = sender->isMirrored() ? kAngleLeft : kAngleRight;
      cHero* hero = cGame::s_hero;
      if (nullCheck(hero)) {
        m_velX = wrapNeg(hero->facingSign(kThrowSpeed));
        m_accelX = hero->facingSign(kThrowBrake);
      }
      break;
    }
    default:
      break;
  }
}

// ------------------------------------------------------ activation

void cActor::activate() {
  if (hasFlag(kFlagActive) || hasFlag(kFlagHeldInactive)) return;
  setFlags(kFlagActive);
  clearFlags(kFlagRemoved);
  insertIntoList(kListActive);
  if (hasFlag(kFlagStands)) clearFlags(kFlagNoActivationList);
  handleMessage(this, kMsgActivated, 0, 0, 0);
}

void cActor::deactivate(bool remove) {
  if (hasFlag(kFlagActive)) {
    handleMessage(this, kMsgDeactivated, 0, 0, 0);
    // Taken out of list 3 unless it is one that stays; removeFromList does
    // nothing for an actor that is flagged active but was never listed.
    if (!keepsActive(this)) removeFromList(kListActive);
  }
  if (remove) {
    setFlags(kFlagRemoved);
    handleMessage(this, kMsgRemoved, 0, 0, 0);
    if (hasFlag(kFlagSpawned)) cGame::removeActor(this);
  }
  if (!keepsActive(this)) clearFlags(kFlagActive);
}
