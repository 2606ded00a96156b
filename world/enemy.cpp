// cEnemy's creation, constructor body and statics (statics set-up step 12),
// its update, its damage message and its state events.
#include "world/enemy.h"

#include "game/cgame.h"
#include "game/tables.h"
#include "gamelib/anim_player.h"
#include "platform/log.h"
#include "runtime/array.h"
#include "runtime/object_manager.h"
#include "runtime/translated.h"
#include "world/hero.h"

jlong cEnemy::s_finishTimer = 0;
jboolean cEnemy::s_bossRetreating = 0;
jint cEnemy::s_angle20 = 0;
jint cEnemy::s_angle160 = 0;
jboolean cEnemy::s_droneWave = 0;

Object* cEnemy::initHeader(void* block) { return constructObject<cEnemy>(block, kClassId); }

// The fields are zeroed before cActor::init runs and the timer gets its start value after it.
// ignoresDamage refuses hits while m_hitTimer is 0 or more, so the final -1 is what makes a new
// enemy hittable before its first update.
bool cEnemy::init() {
  m_energy = m_fullEnergy = m_contactDamage = m_scoreValue = m_hitTimer = 0;
  const bool ok = cActor::init();
  m_hitTimer = -1;
  return ok;
}

// init runs only when the allocation gave an object. finishCreate gets the pointer together with
// the combined result, so both kinds of failure end there.
cEnemy* cEnemy::createFromRecord(jint type, jint list, ShortArray* record) {
  auto* e = newObject<cEnemy>(kClassId);
  bool ok = e && e->init();
  return static_cast<cEnemy*>(finishCreate(e, ok, "cEnemy", type, list, record));
}

// Needs cGame::s_angleUnits to be set already. Multiplying before dividing keeps the fraction:
// with 256 units to a circle, 20 degrees become 5120 / 360 = 14 and 160 degrees become 113, while
// 20 / 360 alone would be 0.
void cEnemy::clinit() {
  s_finishTimer = 3000;
  s_bossRetreating = 0;
  s_angle20 = cGame::s_angleUnits * 20 / 360;
  s_angle160 = cGame::s_angleUnits * 160 / 360;
}

// Leaves zeros, not the start values: clinit has to run again before the finish timer and the two
// angles hold usable numbers.
void cEnemy::clearStatics() {
  s_finishTimer = 0;
  s_bossRetreating = 0;
  s_angle20 = s_angle160 = 0;
  s_droneWave = 0;
}

// ------------------------------------------------------------ behaviour
//
// The update, the damage message and the state events. Positions and
// velocities are 8.8 (pixels x 256); the pixel values below are stored that
// way. A missing partner, player, record or parameter array is a failed
// step: logged as a failed null check and skipped.

namespace {

constexpr jint kPx = 256;

// Sprite slots of the actors the enemies spawn.
constexpr jint kSlotDebris = 5;
constexpr jint kSlotPickup = 7;
constexpr jint kSlotRock = 8;
constexpr jint kSlotExplosion = 13;
constexpr jint kSlotDrone = 35;
constexpr jint kSlotFragment = 39;

// Spawned types.
constexpr jint kTypeTextEffect = 5;
constexpr jint kTypePickup = 12;
constexpr jint kTypeRock = 58;
constexpr jint kTypeEffect = 61;
constexpr jint kTypeDrone = 65;

// Enemy types with rules of their own here.
constexpr jint kTypeSwooper = 4;
constexpr jint kTypeCrawler = 8;
constexpr jint kTypeBrute = 9;
constexpr jint kTypeCraft = 14;
constexpr jint kTypeRival = 21;
constexpr jint kTypeChaser = 25;
constexpr jint kTypeGrabber = 32;
constexpr jint kTypeCircler = 37;
constexpr jint kTypeGuard = 38;
constexpr jint kTypeSentry = 41;
constexpr jint kTypeSentryBreaker = 42;
constexpr jint kTypeAmbusher = 47;
constexpr jint kTypeTrap = 48;
constexpr jint kTypeLauncher = 49;
constexpr jint kTypeFinalBoss = 51;

// States.
constexpr jint kStateHurt = 5;
constexpr jint kStateDying = 20;
constexpr jint kStateBossPartnerGuard = 284;

// The type 32 enemy's energy in languages 1, 2, 4 and 5.
constexpr jint kGrabberEnergyShort = 700;

// Sound of the final boss's death and of leaving state 250.
constexpr jint kSoundBlast = 9;

// Hit timers, ms.
constexpr jint kHitTimer = 500;
constexpr jint kGrabberHitTimer = 10000;

// Decides two things that belong together: the 700 energy in setUpFromTables and the animation
// base 11 instead of 13 in handleMessage. Changing the set of languages shifts both.
bool grabberLanguage() {
  const jint l = cGame::s_language;
  return l == 1 || l == 2 || l == 4 || l == 5;
}

// The centre of the actor's world collision box into (x, y); the
// position when the box is missing.
void boxCentre(const cActor* a, jint* x, jint* y) {
  // Elements 0 and 2 are the horizontal edges, 1 and 3 the vertical ones. The edges are added in
  // 64 bits, so large coordinates cannot overflow before the halving: edges 2560 and 7680 give
  // 5120, pixel 20.
  IntArray* b = a->m_worldCollisionBox;
  if (isNullRef(b) || !b->m_data || b->m_length < 4) {
    *x = a->m_x;
    *y = a->m_y;
    return;
  }
  *x = jint((int64_t((*b)[0]) + (*b)[2]) >> 1);
  *y = jint((int64_t((*b)[1]) + (*b)[3]) >> 1);
}

// The player's animation once (loops 1) or endless (-1); a missing player
// is a failed step.
void playAnim(cActor* a, jint anim, jint loops) {
  if (nullCheck(a->m_anim)) a->m_anim->setAnim(anim, loops);
}

// Spawns an explosion (type 61, slot 13, animation 5 once) at the centre
// of the actor's world collision box; null when nothing was spawned.
cActor* spawnExplosion(const cActor* at) {
  jint x = 0;
  jint y = 0;
  boxCentre(at, &x, &y);
  cActor* e = cActor::spawn(kTypeEffect, kSlotExplosion, x, y);
  if (e) playAnim(e, 5, 1);
  return e;
}

// Velocities of thrown debris and fragments.
void throwDebris(cActor* d) {
  // Pieces fly to either side but start level or upwards, since negative y is up; the gravity flag
  // then brings them down.
  d->m_velX = cGame::getRandom(-500 * kPx, 500 * kPx);
  d->m_velY = cGame::getRandom(-800 * kPx, 0);
  d->setFlags(cActor::kFlagGravity);
}

// False means nothing was written. The length check matters because the parameter array belongs to
// the actor passed in, which may be a freshly spawned one of another type.
bool setParam(cActor* a, jint i, jint value) {
  IntArray* p = a->m_params;
  if (!nullCheck(p)) return false;
  if (i < 0 || i >= p->m_length) {
    logPrintf("cEnemy: type %d has no parameter %d; step skipped", int(a->m_type), int(i));
    return false;
  }
  (*p)[i] = value;
  return true;
}

void addParam(cActor* a, jint i, jint delta) {
  IntArray* p = a->m_params;
  if (!nullCheck(p)) return;
  if (i < 0 || i >= p->m_length) {
    logPrintf("cEnemy: type %d has no parameter %d; step skipped", int(a->m_type), int(i));
    return;
  }
  (*p)[i] = wrapAdd((*p)[i], delta);
}

// The view rectangle's value n (0 left, 1 top, 2 right, 3 bottom; 8.8);
// false without the rectangle.
bool viewValue(jint n, jint* out) {
  // On failure *out is left untouched, so callers preset their variables and use them only after a
  // true result. n itself is not checked and must be 0 to 3.
  IntArray* v = cGame::s_viewRect;
  if (!nullCheck(v) || v->m_length < 4) return false;
  *out = (*v)[n];
  return true;
}

// Behaviour table chosen by state event 3 for an enemy type; -1 keeps the
// enemy's own value.
jint tableForEnemy(jint type) {
  // Type 37 has an update of its own but no entry here, so it keeps the table it already had.
  switch (type) {
    case 4: return 1;
    case 8: return 2;
    case 9: return 3;
    case 14: return 9;
    case 21: return 11;
    case 23: return 10;
    case 25: return 13;
    case 32: return 15;
    case 38: return 19;
    case 41: return 20;
    case 47: return 24;
    case 48: return 27;
    case 49: return 25;
    case 51: return 28;
    case 52: return 30;
    case 65: return 29;
    default: return -1;
  }
}

}  // namespace

// ------------------------------------------------------------ slot 6

void cEnemy::update() {
  updateStateClock();
  switch (m_type) {
    case 4: updateSwooper(); break;
    case 8: updateCrawler(); break;
    case 9: updateBrute(); break;
    case 14: updateCraft(); break;
    case 21: updateRival(); break;
    case 23: updateWeakPoint(); break;
    case 25: updateChaser(); break;
    case 32: updateGrabber(); break;
    case 37: updateCircler(); break;
    case 38: updateGuard(); break;
    case 41: updateSentry(); break;
    case 47: updateAmbusher(); break;
    case 48: updateTrap(); break;
    case 49: updateLauncher(); break;
    case 51: updateFinalBoss(); break;
    case 52: updateSprayer(); break;
    case 65: updateDrone(); break;
    default: break;
  }
  // Runs for every type, also those without a case above. A timer of 500 with 40 ms frames still
  // stands at 20 after 12 updates and reaches -20 at the 13th, when hits count again.
  m_hitTimer = wrapSub(m_hitTimer, cGame::s_frameMs);
}

// ------------------------------------------------------------ slot 10

bool cEnemy::ignoresDamage() const {
  // A removed enemy can still be reached by continuous fire and by the
  // special shot's beam over the last paint list; it must not die again.
  if (m_state == kStateRemoved || hasFlag(kFlagRemoved)) return true;
  // Zero still protects; only a negative timer lets a hit through.
  return isDying() || m_hitTimer >= 0;
}

// c is the damage. The checks run from general to particular: first those that drop the hit, then
// the energy loss and death, and last the reaction of a type that survived. A hit dropped early
// costs no energy and sets no timer.
void cEnemy::handleMessage(cActor* sender, jint message, jint, jint, jint c) {
  if (message != kMsgDamage) return;
  if (ignoresDamage()) return;

  // The special shot's spark, shown even when the hit is ignored below.
  if (!isNullRef(sender) && sender == cHero::s_shotEffect && m_type != kTypeChaser) {
    s_tempActor = spawnExplosion(this);
  }

  // A parameter 3 above zero shields this type. Without the array, or with a shorter one, the hit
  // lands.
  if (m_type == kTypeCraft && !isNullRef(m_params) && m_params->m_length > 3 && (*m_params)[3] > 0) return;

  // A hit from this partner type kills at once whatever energy is left, and returns before the
  // score is added to the level counters.
  if (m_type == kTypeSentry && !isNullRef(sender) && sender->m_type == kTypeSentryBreaker) {
    setBehaviourState(kStateDying);
    return;
  }

  // The boss takes no damage in states 165 to 167 or while its linked partner is in state 284.
  // Without a link only its own states protect it.
  if (m_type == kTypeFinalBoss) {
    if (m_state >= 165 && m_state <= 167) return;
    if (!isNullRef(m_link) && m_link->m_state == kStateBossPartnerGuard) return;
  }

  m_energy = wrapSub(m_energy, c);
  if (m_energy <= 0) {
    m_energy = 0;
    // Running out of energy does not mean the same state for all: the craft goes to state 5, the
    // drone is removed without a dying phase, and the others enter state 20.
    const jint state = m_type == kTypeCraft ? kStateHurt : m_type == kTypeDrone ? kStateRemoved : kStateDying;
    setBehaviourState(state);
    IntArray* counters = cGame::s_levelCounters;
    if (nullCheck(counters) && counters->m_length > 2) (*counters)[2] = wrapAdd((*counters)[2], m_scoreValue);
    return;
  }

  switch (m_type) {
    case kTypeBrute:
      // Parameter 0 adds up the damage taken. The upward kick is given only when there is no
      // vertical speed, so hits in mid-air do not launch it again.
      addParam(this, 0, c);
      if (m_velY == 0) m_velY = -600 * kPx;
      if (m_state == 12) setBehaviourState(187);
      m_hitTimer = kHitTimer;
      break;
    case kTypeRival: {
      jint top = 0;
      jint bottom = 0;
      // Only in state 2 and strictly between the view's top and bottom does it react. Elsewhere
      // the energy is still lost, but the state stays and no timer starts, so the next hit can
      // count at once.
      if (m_state == 2 && viewValue(1, &top) && viewValue(3, &bottom) && top < m_y && m_y < bottom) {
        setBehaviourState(kStateHurt);
        m_hitTimer = kHitTimer;
      }
      break;
    }
    case kTypeGrabber:
      setBehaviourState(kStateHurt);
      // The animation follows the hundreds of energy left: 650 gives 11 - 6 = 5 in the
      // short-energy languages and 13 - 6 = 7 in the others.
      playAnim(this, wrapSub(grabberLanguage() ? 11 : 13, m_energy / 100), -1);
      m_hitTimer = kGrabberHitTimer;
      break;
    case kTypeGuard:
      // Energy is refilled after each survived hit, so damage does not add up: a single hit must
      // take the full energy to kill.
      m_energy = m_fullEnergy;
      // A hit without a sender keeps the facing.
      if (!isNullRef(sender)) setFlipX(sender->m_x < m_x);
      m_velX = 0;
      setBehaviourState(18);
      {
        cHero* hero = cGame::s_hero;
        // While the player is in a shoot state the timer stays negative, so the following shot
        // lands too. A missing player counts as not shooting.
        if (isNullRef(hero) || !cHero::isShootState(hero->m_state)) m_hitTimer = kHitTimer;
      }
      break;
    case kTypeAmbusher:
      // Refilled as for the guard. Only an enemy whose record value 11 is 1 answers the hit with
      // state 177, and no hit timer is started.
      m_energy = m_fullEnergy;
      if (recordValue(11) == 1) setBehaviourState(177);
      break;
    default:
      setBehaviourState(kStateHurt);
      m_hitTimer = kHitTimer;
      break;
  }
}

// ------------------------------------------------------------ slot 9

void cEnemy::onStateEvent(cActor*, jint event, jint, jint, jint state) {
  switch (event) {
    case kEventChooseTable: setUpFromTables(); break;
    case kEventLeave: onLeaveState(state); break;
    case kEventEnter: onEnterState(state); break;
    default: break;
  }
}

// The scan does not stop at a match, so the last row for the type wins; with no row the numbers
// stay as they were. The overrides for single types must follow the scan, or the table would
// replace them.
void cEnemy::setUpFromTables() {
  ObjectArray* table = DENEMY::tableFor(cGame::s_difficulty);
  if (nullCheck(table)) {
    for (jint i = 0; i < table->m_length; ++i) {
      auto* row = static_cast<ShortArray*>(table->get(i));
      if (isNullRef(row) || row->m_length < DENEMY::kColumns || (*row)[DENEMY::kType] != m_type) continue;
      m_energy = m_fullEnergy = (*row)[DENEMY::kEnergy];
      m_contactDamage = (*row)[DENEMY::kContactDamage];
      m_scoreValue = (*row)[DENEMY::kScore];
    }
  }
  if (m_type == kTypeGrabber && grabberLanguage()) m_energy = m_fullEnergy = kGrabberEnergyShort;
  m_state = 0;
  const jint t = tableForEnemy(m_type);
  if (t >= 0) m_behaviourTable = t;
  // Only the current energy is taken from the player; m_fullEnergy keeps the table's value.
  if (m_type == kTypeCraft) m_energy = cHero::s_energy;
}

void cEnemy::onLeaveState(jint state) {
  switch (state) {
    case 2:
      if (m_type == kTypeRival) m_velX = 0;
      break;
    case kStateDying:
      if (m_type == kTypeBrute) {
        jint l = 0, t = 0, r = 0, b = 0;
        if (viewValue(0, &l) && viewValue(1, &t) && viewValue(2, &r) && viewValue(3, &b))
          s_tempActor = spawn(kTypeTextEffect, -1, jint((int64_t(l) + r) >> 1), jint((int64_t(t) + b) >> 1));
      } else if (m_type == kTypeCircler) {
        s_tempActor = spawnExplosion(this);
      }
      break;
    case 152:
      // Halves the distance to angle 64 each time the state is left: 0 becomes 32, then 48.
      m_angle = wrapAdd(m_angle, wrapSub(64, m_angle) >> 1);
      break;
    case 163:
      if (!s_droneWave) break;
      for (int i = 0; i < 5; ++i) {
        cActor* d = spawn(kTypeDrone, kSlotDrone, m_x, m_y);
        s_tempActor = d;
        if (!d) continue;
        playAnim(d, 2, -1);
        d->updateCollisionBox();
        // This restarts the spawning enemy's own state time, not the drone's.
        m_stateTime = 0;
        const jint angle = cGame::getRandom(0, 256);
        d->m_angle = angle;
        setParam(d, 0, angle);
      }
      break;
    case 177:
    case 239:
      // Undone on entering state 178 or 238, which clear the flag again.
      setFlags(kFlagHidden);
      break;
    case 187: {
      VXLibPlayer* p = m_anim;
      // The rock falls only if the animation played to its end; leaving the state early drops
      // none.
      if (!nullCheck(p) || !p->isAnimDone()) break;
      cHero* hero = cGame::s_hero;
      if (!nullCheck(hero)) break;
      const jint x = wrapAdd(hero->m_x, cGame::getRandom(-40 * kPx, 40 * kPx));
      // The camera is in whole pixels and is shifted to 8.8 first. The rock starts 80 pixels above
      // the view's top: camera y 100 gives 25600 - 20480 = 5120, pixel 20.
      const jint y = wrapSub(wrapShl(cGame::s_cameraY, 8), 80 * kPx);
      cActor* rock = spawn(kTypeRock, kSlotRock, x, y);
      s_tempActor = rock;
      if (!rock) break;
      playAnim(rock, 4, -1);
      rock->m_velY = -200 * kPx;
      rock->updateCollisionBox();
      break;
    }
    case 250:
      cGame::playSound(kSoundBlast);
      break;
    default:
      break;
  }
}

void cEnemy::onEnterState(jint state) {
  switch (state) {
    case 0:
      // Turns round on each entry, so the facing alternates from one round to the next.
      if (m_type == kTypeAmbusher) setFlipX(!isMirrored());
      break;
    case 1:
      if (m_type == kTypeBrute) m_velX = facingSign(100 * kPx);
      break;
    case 4:
      if (m_type == kTypeGrabber) dropInNearHero();
      break;
    case kStateHurt:
      if (m_type == kTypeCrawler) {
        cHero* hero = cGame::s_hero;
        // The pickup appears only while the player is short of energy; at full energy the hit
        // gives nothing.
        if (!nullCheck(hero) || hero->m_energy >= hero->m_maxEnergy) break;
        cActor* p = spawn(kTypePickup, kSlotPickup, m_x, m_y);
        s_tempActor = p;
        if (!p) break;
        playAnim(p, 1, -1);
        p->updateCollisionBox();
        p->m_velX = cGame::getRandom(-200 * kPx, 200 * kPx);
        p->m_velY = cGame::getRandom(-200 * kPx, 200 * kPx);
      } else if (m_type == kTypeGrabber) {
        clearFlags(kFlagGravity | kFlagStands);
        m_velX = 0;
        m_velY = -400 * kPx;
        // Rounds down to whole hundreds, so even a hit of 1 at 700 leaves 699 and is stored as
        // 600. The animation chosen in handleMessage is the same before and after the rounding.
        m_energy = m_energy / 100 * 100;
      }
      break;
    case 12:
      // The grabber stays hidden from here until dropInNearHero shows it again in state 4.
      if (m_type == kTypeSwooper) m_angle = 192;
      else if (m_type == kTypeGrabber) setFlags(kFlagHidden);
      break;
    case kStateDying:
      switch (m_type) {
        case kTypeCrawler:
          // Three pieces use animation 5 and three use 4. A failed spawn loses that piece only.
          for (int i = 0; i < 6; ++i) {
            cActor* d = spawn(kTypeEffect, kSlotDebris, m_x, m_y);
            s_tempActor = d;
            if (!d) continue;
            playAnim(d, i < 3 ? 5 : 4, -1);
            d->updateCollisionBox();
            throwDebris(d);
          }
          break;
        case kTypeTrap:
          // The explosion has a static of its own because the fragment loop below overwrites
          // s_tempActor.
          s_tempActor2 = spawnExplosion(this);
          if (s_tempActor2) s_tempActor2->updateCollisionBox();
          for (int i = 0; i < 5; ++i) {
            cActor* f = spawn(kTypeEffect, kSlotFragment, m_x, m_y);
            s_tempActor = f;
            if (!f) continue;
            playAnim(f, cGame::getRandom(0, 2), -1);
            f->setFlags(kFlagStands);
            f->updateCollisionBox();
            setParam(f, 0, 1);
            throwDebris(f);
          }
          break;
        case kTypeLauncher:
          setFlags(kFlagGravity | kFlagStands);
          break;
        case kTypeFinalBoss:
          cGame::playSound(kSoundBlast);
          break;
        default:
          break;
      }
      break;
    case 153:
      setAngle(225);
      break;
    case 178:
      clearFlags(kFlagHidden);
      break;
    case 185:
      setParam(this, 1, 0);
      break;
    case 186:
      faceHero();
      break;
    case 188:
    case 250:
      m_velX = 0;
      break;
    case 198:
    case 199:
    case 200:
      setFlipX(false);
      // The position comes from the animation player, in whole pixels, and replaces the actor's
      // own.
      if (nullCheck(m_anim)) {
        m_x = wrapShl(m_anim->m_x, 8);
        m_y = wrapShl(m_anim->m_y, 8);
      }
      break;
    case 204:
      // The minus applies before the shift, so this is -900 pixels in 8.8.
      m_velY = -(1800 * kPx) >> 1;
      break;
    case 205:
    case 206:
      m_accelY = 0;
      m_velY = 0;
      break;
    case 211:
      // Near a side edge it is turned inwards; in between it keeps its facing. In a world 1000
      // pixels wide the limits are 220 and 780. The facing must be settled first, as facingSign
      // takes the dash direction from it.
      if (m_x <= 220 * kPx)
        setFlipX(false);
      else if (m_x >= wrapSub(wrapShl(cGame::s_worldWidth, 8), 220 * kPx))
        setFlipX(true);
      m_velX = facingSign(600 * kPx);
      break;
    case 238: {
      clearFlags(kFlagHidden);
      faceHero();
      jint l = 0, r = 0;
      if (viewValue(0, &l) && viewValue(2, &r)) m_x = cGame::getRandom(wrapAdd(l, 20 * kPx), wrapSub(r, 20 * kPx));
      // The mask reads the stored short as unsigned, so -25536 means height 40000. Both
      // coordinates must be set before settleOnGround looks for the floor.
      if (nullCheck(m_record)) m_y = wrapSub(wrapShl(recordValue(kRecY) & 0xFFFF, 8), 80 * kPx);
      settleOnGround();
      break;
    }
    case 242:
    case 243:
    case 244:
      // One is taken off at each entry to any of these three states, not per frame.
      addParam(this, 0, -1);
      break;
    case 245:
      m_velY = -400 * kPx;
      clearFlags(kFlagStands);
      break;
    default:
      break;
  }
}

// Without a player the enemy still becomes visible and subject to gravity, but keeps its place and
// speed. Without the player's box only the height is kept.
void cEnemy::dropInNearHero() {
  clearFlags(kFlagHidden);
  setFlags(kFlagStands | kFlagGravity);
  cHero* hero = cGame::s_hero;
  if (!nullCheck(hero)) return;
  const jint hx = hero->m_x;
  m_x = cGame::getRandom(wrapSub(hx, 120 * kPx), wrapAdd(hx, 120 * kPx));
  IntArray* box = hero->m_worldCollisionBox;
  if (nullCheck(box) && box->m_length >= 4) {
    const jint top = (*box)[1];
    m_y = cGame::getRandom(wrapSub(top, 320 * kPx), top);
  }
  m_velY = 0;
  // The speed equals the horizontal distance to the player: 100 pixels to the left gives +25600,
  // and a nearer start gives a slower approach. It must be worked out after m_x is chosen; the
  // 64-bit product cannot overflow.
  m_velX = jint(int64_t(wrapSub(hx, m_x)) * 1000 / 1000);
}
