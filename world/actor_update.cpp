// The update pass over the active actors (motion, contacts and each
// actor's update, gated by priority), cActor's update (slot 6), the
// actor-against-actor contact pass with its contact kinds, the shape
// tests, the per-frame contact record, the contact response of the hero,
// the submarine and the falling hazard to collision shapes, the shape-end
// search of the segment walking, and the behaviour queries on arenas,
// the camera target and line platforms.
//
// A contact word's low bits are its sides (8 bottom: standing on it, 2 top,
// 1 and 4 the sides); 0x2000 marks an actor contact, 0x8000 a shape
// segment; bits 0x80 to 0x1000 come from the value of the shape touched.
// The touched list holds the candidates of the current mover (kind or
// segment | id << 16 | marker); the resolution of the box and shape code
// consumes it. A shape's index (record value 7 of its owner) is checked
// against the loaded shapes: an owner without a loaded shape touches
// nothing.
//
// Game thread only; no allocation.
#include <climits>
#include <initializer_list>

#include "game/cgame.h"
#include "runtime/array.h"
#include "runtime/translated.h"
#include "world/actor.h"
#include "world/game_world.h"
#include "world/hero.h"
#include "world/submarine.h"

jboolean cGameWorld::s_triggerPulse = 0;
jint cGameWorld::s_triggerPulseFrames = 0;

void cGameWorld::clearUpdateStatics() {
  s_triggerPulse = 0;
  s_triggerPulseFrames = 0;
}

bool cGameWorld::isLevel8() { return cGame::s_level == 8; }
bool cGameWorld::isLevel8Or9() { return cGame::s_level == 8 || cGame::s_level == 9; }
bool cGameWorld::isLevel5Or6() { return cGame::s_level == 5 || cGame::s_level == 6; }

namespace {

// Priorities: below 200 an actor gets contacts, below 10000 it moves, up to
// 10000 it is updated.
constexpr jint kPriorityContacts = 200;
constexpr jint kPriorityStill = 10000;

// Actor types.
constexpr jint kTypeHero = 1;
constexpr jint kTypeSpecial = 5;
constexpr jint kTypeWaterZone = 6;
constexpr jint kTypeLinePlatform = 7;
constexpr jint kTypeTriggerZone = 10;
constexpr jint kTypeCameraZone = 11;
constexpr jint kTypePickup = 12;
constexpr jint kTypeTrigger = 13;
constexpr jint kTypeDoor = 18;
constexpr jint kTypeObstacle = 19;
constexpr jint kTypeRacePickup = 20;
constexpr jint kTypeProp = 22;
constexpr jint kTypeDropper = 24;
constexpr jint kTypeCarrier = 29;
constexpr jint kTypeLever = 30;
constexpr jint kTypeWaveTrigger = 35;
constexpr jint kTypeSubmarine = 36;
constexpr jint kTypeHitSwitch = 39;
constexpr jint kTypeRefillStation = 40;
constexpr jint kTypeHeroCarrier = 42;
constexpr jint kTypeShortLived = 43;
constexpr jint kTypeOrbiter = 53;
constexpr jint kTypeThrownObject = 58;
constexpr jint kTypeEffect = 61;
constexpr jint kTypeWaveDropper = 63;
constexpr jint kTypeFallingHazard = 64;

// Contact kinds of the hero's partners.
constexpr jint kKindPlatform = 2;
constexpr jint kKindWalls = 5;
constexpr jint kKindSolid = 15;
constexpr jint kKindShape = 13;

// Contact response kinds: a box contact, a shape contact.
constexpr jint kContactBox = 1;
constexpr jint kContactShape = 5;

// Frames a trigger pulse lasts.
constexpr jint kTriggerPulseFrames = 20;

// The damage of a harmful surface and the hero's states it meets.
constexpr jint kSurfaceDamage = 10;
constexpr jint kStateHurt = 5;
constexpr jint kStateLedge = 120;
constexpr jint kStateLanding = 101;
constexpr jint kStateFallingHit = 259;
constexpr jint kStateSwitchIdle = 267;
// Motion constant 6: -900 px/s, the hero's bounce off a harmful surface.
constexpr jint kBounceConstant = 6;

bool box4(const IntArray* box) { return !isNullRef(box) && box->m_data && box->m_length >= 4; }

cActor* tableEntry(ObjectArray* t, jint i) {
  if (isNullRef(t) || !t->m_data || i < 0 || i >= t->m_length) return nullptr;
  Object* o = t->get(i);
  return isNullRef(o) ? nullptr : static_cast<cActor*>(o);
}

bool inState(jint state, std::initializer_list<jint> states) {
  for (jint s : states)
    if (s == state) return true;
  return false;
}

// The contact iterations of one mover: its world box kept in
// s_scratchBoxA, the candidate list emptied, the contact record rolled,
// then gather and resolve until the resolution asks for no other
// iteration. The shape contact asks again only while fewer than five
// iterations have completed, which bounds the loop.
void runContacts(cActor* a) {
  IntArray* start = cActor::s_scratchBoxA;
  if (box4(start) && box4(a->m_worldCollisionBox))
    for (jint k = 0; k < 4; ++k) (*start)[k] = (*a->m_worldCollisionBox)[k];
  cActor::s_touchCount = 0;
  a->rollContactRecord();
  cActor::s_contactPasses = 0;
  for (;;) {
    a->contactPass();
    const bool again = a->resolveContacts();
    cActor::s_contactPasses += 1;
    if (!again) break;
  }
}

}  // namespace

// ------------------------------------------------------------ the pass

void cActor::updatePass(jint list) {
  if (!cGame::s_realTimeLevel) {
    cHero* hero = cGame::s_hero;
    if (!isNullRef(hero)) hero->resetEnvironment();
    s_carryXDone = false;
  }
  for (cActor* a = listHead(list); a;) {
    cActor* next = a->nextInList(list);
    if (!a->hasFlag(kFlagCinematic) && a->hasFlag(kFlagActive)) {
      const jint p = a->m_priority;
      if (p < kPriorityStill) a->updateMotion();
      if (a->hasFlag(kFlagContactKind | kFlagStands) && !a->hasFlag(kFlagFixed) && p < kPriorityContacts)
        runContacts(a);
      if (p < kPriorityStill) a->applyMotion();
      if (p <= kPriorityStill) a->update();
    }
    a = next;
  }
}

void cActor::rollContactRecord() {
  m_prevContactBits = m_contactBits;
  m_prevContactHigh = m_contactBits >> 16;
  m_prevContactId = m_contactId;
  m_prevGroundId = m_groundId;
  m_contactBits = 0;
  m_contactId = -1;
  m_groundId = -1;
}

// ------------------------------------------------------------ slot 6

void cActor::update() {
  if (!hasFlag(kFlagActive)) return;
  updateStateClock();
  switch (m_type) {
    case kTypeTrigger:
      if (cGame::s_triggerPulse) {
        cGame::s_triggerPulseFrames += 1;
        if (cGame::s_triggerPulseFrames > kTriggerPulseFrames) {
          cGame::s_triggerPulseFrames = 0;
          cGame::s_triggerPulse = 0;
        }
      }
      break;
    case kTypeHitSwitch:
      if (m_state == 0) setBehaviourState(kStateSwitchIdle);
      break;
    // Exits, checkpoints, triggers, camera zones, pick-ups and gates
    // (triggers.cpp).
    case kTypeSpecial:
      updateSpecial();
      break;
    case kTypeTriggerZone:
      updateTrigger();
      break;
    case kTypeCameraZone:
      updateCameraZone();
      break;
    case kTypePickup:
      updatePickup();
      break;
    case kTypeRacePickup:
      updateRacePickup();
      break;
    case kTypeProp:
      updateZoneAnimation();
      break;
    case kTypeCarrier:
      updatePlatform();
      break;
    case kTypeLever:
      updateGate();
      break;
    case kTypeOrbiter:
      updateOrbiter();
      break;
    // Level objects and effects (level_objects.cpp).
    case kTypeWaterZone:
      updateWaterZone();
      break;
    case kTypeLinePlatform:
      updateLinePlatform();
      break;
    case kTypeDoor:
      updateDoor();
      break;
    case kTypeObstacle:
      updateObstacle();
      break;
    case kTypeDropper:
      updateDropper();
      break;
    case kTypeWaveTrigger:
      updateWaveTrigger();
      break;
    case kTypeRefillStation:
      updateRefillStation();
      break;
    case kTypeHeroCarrier:
      updateCarrier();
      break;
    case kTypeShortLived:
      updateType43();
      break;
    case kTypeThrownObject:
      updateThrownObject();
      break;
    case kTypeEffect:
      updateEffect();
      break;
    case kTypeWaveDropper:
      updateWaveDropper();
      break;
    case kTypeFallingHazard:
      updateFallingHazard();
      break;
    // Other types run the state clock only.
    default:
      break;
  }
}

// ------------------------------------------------------ contact pass

jint cActor::getContactKind(cActor* other) {
  if (isNullRef(other)) return 0;
  if (m_type == kTypeHero) {
    switch (other->m_type) {
      case kTypeCarrier:
      case kTypeOrbiter:
        return kKindPlatform;
      case kTypeLever:
        if (other->recordValue(7) == 0) return kKindSolid;
        break;
      case kTypeShortLived:
        return kKindWalls;
      default:
        break;
    }
    if (other->hasFlag(kFlagContactKind)) return other->m_contactKind;
  }
  if (hasFlag(kFlagStands) && other->hasExtraFlag(kExtraFlagShape)) return kKindShape;
  return 0;
}

void cActor::contactPass() {
  if (m_prevContactId > 0) {
    cActor* prev = cGame::getActorById(m_prevContactId);
    if (prev && prev != this) {
      const jint k = getContactKind(prev);
      if (k != 0) touchByKind(prev, k, m_prevContactHigh);
    }
  }
  for (cActor* b = listHead(kListActive); b; b = b->nextInList(kListActive)) {
    const jint k = getContactKind(b);
    if (k == 0 || b == this) continue;
    addContactCandidate(b, k);
  }
}

void cActor::addContactCandidate(cActor* b, jint kind) {
  if (!sweptBoxesOverlap(m_worldCollisionBox, b->m_worldCollisionBox)) return;
  if (b->hasExtraFlag(kExtraFlagShape)) {
    if (hasExtraFlag(kExtraFlagShape))
      touchesShape(b->m_worldCollisionBox, this);
    else
      touchesShape(m_worldCollisionBox, b);
  } else {
    addTouched(kind | wrapShl(b->m_id, 16) | kTouchedActor);
  }
}

jint cActor::touchByKind(cActor* other, jint kind, jint segment) {
  if (isNullRef(other)) return 0;
  if (!sweptBoxesOverlap(m_worldCollisionBox, other->m_worldCollisionBox)) return 0;
  if (!other->hasExtraFlag(kExtraFlagShape)) {
    addTouched(kind | wrapShl(other->m_id, 16) | kTouchedActor);
    return 1;
  }
  cActor* owner = hasExtraFlag(kExtraFlagShape) ? this : other;
  IntArray* box = owner == this ? other->m_worldCollisionBox : m_worldCollisionBox;
  if (segment == -1) return touchesShape(box, owner) ? 1 : 0;
  if (!touchesShapeSegment(box, owner, segment)) return 0;
  if (owner->m_id != m_contactId) addTouched((segment & kSegmentMask) | wrapShl(owner->m_id, 16) | kTouchedSegment);
  return 1;
}

// ------------------------------------------------------- shape tests

namespace {

// Whether segment i of points (owner's shape) touches box: the segment in
// world coordinates, widened by the owner's frame motion (a negative move
// extends the first end, a positive one the second), as a rectangle with
// edges included. False when the shape has no such segment.
bool segmentTouches(IntArray* box, const cActor* owner, IntArray* points, jint segment) {
  if (segment < 0 || int64_t(points->m_length) < 2 * int64_t(segment) + 4) return false;
  const jint i = 2 * segment;
  jint x1 = wrapAdd(owner->m_x, (*points)[i]);
  jint y1 = wrapAdd(owner->m_y, (*points)[i + 1]);
  jint x2 = wrapAdd(owner->m_x, (*points)[i + 2]);
  jint y2 = wrapAdd(owner->m_y, (*points)[i + 3]);
  if (owner->m_moveX < 0)
    x1 = wrapAdd(x1, owner->m_moveX);
  else
    x2 = wrapAdd(x2, owner->m_moveX);
  if (owner->m_moveY < 0)
    y1 = wrapAdd(y1, owner->m_moveY);
  else
    y2 = wrapAdd(y2, owner->m_moveY);
  return cActor::boxOverlapsRect(box, x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, x1 < x2 ? x2 : x1, y1 < y2 ? y2 : y1);
}

}  // namespace

bool cActor::touchesShape(IntArray* box, cActor* owner) {
  IntArray* points = shapePointsOf(owner);
  if (!points) return false;
  const jint segments = (points->m_length - 2) / 2;
  bool any = false;
  for (jint i = 0; i < segments; ++i) {
    if (!segmentTouches(box, owner, points, i)) continue;
    any = true;
    if (owner->m_id != m_contactId) addTouched((i & kSegmentMask) | wrapShl(owner->m_id, 16) | kTouchedSegment);
  }
  return any;
}

bool cActor::touchesShapeSegment(IntArray* box, cActor* owner, jint segment) {
  IntArray* points = shapePointsOf(owner);
  return points && segmentTouches(box, owner, points, segment);
}

// ---------------------------------------------------- contact record

void cActor::addTouched(jint value) {
  IntArray* t = s_touched;
  if (isNullRef(t) || !t->m_data) return;
  const jint count = s_touchCount < t->m_length ? s_touchCount : t->m_length;
  for (jint i = 0; i < count; ++i)
    if ((*t)[i] == value) return;
  if (count >= kTouchedMax || count >= t->m_length) return;
  (*t)[count] = value;
  s_touchCount = count + 1;
}

void cActor::addContactBits(jint bits) { m_contactBits |= bits; }

void cActor::setContactHigh(jint value) { m_contactBits = (m_contactBits & 0xFFFF) | wrapShl(value, 16); }

void cActor::recordContact(jint id, jint bits, jint high) {
  if (bits & kTouchedActor) {
    // A box contact reads from the other's side: its top is where the
    // mover stands.
    const jint sides = bits & 0xA;
    bits &= ~(0x1E00 | 0xA);
    if (sides & 8) bits |= 2;
    if (sides & 2) bits |= 8;
  }
  if ((bits & 0xE000) && (bits & 8)) {
    m_groundId = id;
    addContactBits(bits);
    setContactHigh(high);
  }
  if (m_groundId <= 0) {
    addContactBits(bits);
    setContactHigh(high);
  } else {
    addContactBits(bits & 0xF);
  }
  m_contactId = id;
}

// --------------------------------------------------- shape response

jint cActor::respondToShapeContact(cActor* owner, jint kind, jint bits, jint a, jint b, jboolean) {
  if (m_type == kTypeHero && !isDying()) {
    if (kind == kContactBox) {
      if (classId() != cHero::kClassId) return kResponseSolid;
      return static_cast<cHero*>(this)->touchActor(owner, kind, bits);
    }
    if (kind == kContactShape) return respondAsHero(owner, bits, a, b);
  }
  if (m_type == kTypeSubmarine && kind == kContactShape) {
    cSubmarine::s_hitWall = 1;
    cSubmarine::s_wallDirX = a;
    cSubmarine::s_wallDirY = b;
    m_moveX = 0;
    m_moveY = 0;
    return kResponsePass;
  }
  if (m_type == kTypeFallingHazard && kind == kContactShape) {
    if (!(bits & 8) || (bits & 0x380)) return kResponsePass;
    setBehaviourState(kStateFallingHit);
    return kResponseSolid;
  }
  return kResponseSolid;
}

namespace {

// A harmful surface hits the actor: message 0 from the shape's owner.
void hitBySurface(cActor* self, cActor* owner) { self->handleMessage(owner, 0, 0, 0, kSurfaceDamage); }

}  // namespace

// The hero's response to a shape contact (kind 5).
jint cActor::respondAsHero(cActor* owner, jint bits, jint a, jint b) {
  cHero* hero = classId() == cHero::kClassId ? static_cast<cHero*>(this) : nullptr;
  const bool top = (bits & 8) != 0;
  const bool under = (bits & 2) != 0;
  const bool side = (bits & 5) != 0;
  if (!isNullRef(owner) && owner->hasFlag(kFlagSwappedOut)) return kResponsePass;
  s_tempActor = cGame::getActorById(m_groundId);
  cActor* g = s_tempActor;

  if (bits & 0x100) {
    // A bouncy surface.
    if (top && m_velY >= 0 && hero) hero->bounce(a, b);
    return under ? kResponsePass : kResponseHandled;
  }
  if (bits & 0x200) {
    if ((g && g->m_type == kTypeCarrier) || !under || m_velY < 0) return kResponsePass;
    setBehaviourState(kStateLedge);
    m_link = owner;
    return kResponseSolid;
  }
  if ((bits & 0xC00) && side) {
    if ((m_moveX < 0 && (bits & 0x800)) || (m_moveX > 0 && (bits & 0x400))) return kResponsePass;
  }
  if (bits & 0x80) {
    // A harmful surface, landed on or run into: the same tail for both.
    if (!top && !side) return kResponseHandled;
    hitBySurface(this, owner);
    if (m_state == kStateHurt) return kResponseHandled;
    if (cGame::isLevel8()) return kResponseHandled;
    setBehaviourState(kStateHurt);
    const jint bounce = cGame::motionConstant(kBounceConstant);
    m_velY = cGame::isLevel8Or9() ? bounce >> 2 : bounce;
    return kResponseHandled;
  }
  if (bits & 0x1000) {
    if (top) return kResponsePass;
    hitBySurface(this, owner);
    setBehaviourState(kStateHurt);
    m_velY = wrapNeg(cGame::motionConstant(kBounceConstant));
    if (hero) hero->pushAway(a, b);
    return kResponsePass;
  }
  if (g && g->m_type == kTypeCarrier && (under || (top && g->m_velY < 0))) return kResponsePass;
  if (top) {
    if (inState(m_state, {3, 105, 111, 112})) {
      setBehaviourState(kStateLanding);
    } else if (hasFlag(kFlagSlippery) && m_prevGroundId < 0 && hero) {
      hero->m_slideImpulse = m_velY;
    }
  } else if (side) {
    if (m_state == 1 || m_state == 132) cHero::s_wallTouched = 1;
    if (isOnGround() && g && g->hasExtraFlag(kExtraFlagShape) && m_moveY < 0) return kResponseFollow;
  }
  return kResponseSolid;
}

// -------------------------------------------------- shape-end search

bool cActor::findShapeEnd(jint excludeId, jint x, jint y, bool atStart) {
  ObjectArray* t = cGame::s_actors;
  if (isNullRef(t) || !t->m_data) return false;
  const jint count = cGame::s_actorCount < t->m_length ? cGame::s_actorCount : t->m_length;
  // The last entry is not examined.
  for (jint i = 0; i <= count - 2; ++i) {
    cActor* a = tableEntry(t, i);
    if (!a || !a->hasExtraFlag(kExtraFlagShape) || a->m_id == excludeId) continue;
    s_shapeOwner = findInList(a->m_id, kListAll);
    if (!s_shapeOwner) return false;
    s_shapeIndex = s_shapeOwner->recordValue(7);
    s_shapePointList = shapePointsOf(s_shapeOwner);
    IntArray* points = s_shapePointList;
    if (!points || points->m_length < 4) return false;
    const jint n = points->m_length;
    const jint k = atStart ? 0 : n / 2 - 1;
    if (wrapAdd(s_shapeOwner->m_x, (*points)[2 * k]) == x && wrapAdd(s_shapeOwner->m_y, (*points)[2 * k + 1]) == y) {
      s_shapeEndSegment = atStart ? 0 : n / 2 - 2;
      s_shapeEndActor = s_shapeOwner;
      return true;
    }
  }
  return false;
}

// ----------------------------------------------------- behaviour queries

bool cActor::keepInsideArena() {
  cActor* zone = cGame::s_cameraZone;
  if (isNullRef(zone) || zone->recordValue(8) != 4) return false;
  IntArray* own = m_worldCollisionBox;
  IntArray* area = zone->m_worldCollisionBox;
  if (!nullCheck(own) || !nullCheck(area) || !box4(own) || !box4(area)) return false;
  const jint walls = zone->recordValue(12);
  const jint al = (*own)[0], at = (*own)[1], ar = (*own)[2], ab = (*own)[3];
  const jint zl = (*area)[0], zt = (*area)[1], zr = (*area)[2], zb = (*area)[3];
  if ((walls & 1) && al < zl) {
    m_x = wrapAdd(m_x, wrapSub(zl, al));
    return true;
  }
  if ((walls & 4) && zr < ar) {
    m_x = wrapAdd(m_x, wrapSub(zr, ar));
    return true;
  }
  if ((walls & 2) && at < zt) m_y = wrapAdd(m_y, wrapSub(zt, at));
  if ((walls & 8) && zb < ab) m_y = wrapAdd(m_y, wrapSub(zb, ab));
  return false;
}

bool cActor::containsCameraTarget() {
  cActor* target = cGame::s_cameraActor;
  if (isNullRef(target)) return false;
  return boxContainsPoint(target->m_x, target->m_y, toWorldBox(m_collisionBox));
}

void cActor::followLineY() {
  IntArray* p = m_params;
  if (!nullCheck(p) || p->m_length < 4) return;
  const jint x1 = (*p)[0], y1 = (*p)[1], x2 = (*p)[2], y2 = (*p)[3];
  const jint run = wrapAdd(wrapSub(x2, x1), 128) >> 8;
  // A vertical line has no slope to follow: y stays.
  if (run == 0) return;
  const jint rise = wrapAdd(wrapSub(y2, y1), 128) >> 8;
  const jint num = wrapMul(wrapSub(m_x, x1), rise);
  const jint q = (num == INT_MIN && run == -1) ? INT_MIN : num / run;
  m_y = wrapAdd(y1, q);
}
