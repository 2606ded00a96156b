// Damage by area and the hero's target searches: the 128-bit type filter
// (cActor::s_hitTypes0..3, one bit per actor type 0..127), the area hit
// that sends message 0 to every filtered active actor whose collision box
// meets the attacker's bounds, the first target in the hero's aim and the
// best target by priority and distance among the painted actors, and the
// two view tests of the behaviours.
//
// The filter is a one-shot request: a caller sets it with setHitTypes
// right before its query. setHitTypes writes all four words, so a word left
// set by an earlier search (the target searches leave the filter as they
// found it) cannot add types to the next request. The area hit clears the
// filter when it is done.
//
// Game thread only; the filter and the scratch boxes are shared statics,
// so the queries do not nest.
#include <cstdint>
#include <vector>

#include "game/cgame.h"
#include "game/tables.h"
#include "gamelib/anim_player.h"
#include "runtime/array.h"
#include "world/actor.h"
#include "world/hero.h"

namespace {

constexpr jint kTypeHero = 1;
constexpr jint kTypeGrabber = 8;        // cannot reach a hero pulled up or pulling up
constexpr jint kTypeBlocker = 16;       // never a shot's target
constexpr jint kTypeHalfCost = 32;      // a damage of 300 against it (and after it) is 50
constexpr jint kTypePriority49 = 41;
constexpr jint kTypeRanked = 47;        // priority by its record value 11
constexpr jint kTypeCutter = 48;        // not a target while in state 0
constexpr jint kTypeGrounded = 60;      // a target only while standing on something
constexpr jint kTypeLaunched = 58;      // not a target while linked to a launch pad
constexpr jint kTypeLaunchPad = 59;

constexpr jint kMsgDamage = 0;
constexpr jint kBigDamage = 300;
constexpr jint kReducedDamage = 50;

// Motion constants: the lowered reference point of a hanging or carried
// hero (90 px) and the largest vertical distance of box centres on levels
// 5 and 6 (170 px).
constexpr jint kHangDropConstant = 35;
constexpr jint kLevelBandConstant = 45;

// The angle window of findTargetInAim and of findNearestTarget, degrees.
constexpr jint kAimWindow = 40;
constexpr jint kNearWindow = 22;

bool box4(const IntArray* box) { return !isNullRef(box) && box->m_data && box->m_length >= 4; }

// The type filter as it stands when a query starts: the words are read
// once, so a handler that runs a query of its own cannot change the set of
// the walk in progress.
struct TypeFilter {
  uint32_t words[4];
  TypeFilter()
      : words{uint32_t(cActor::s_hitTypes0), uint32_t(cActor::s_hitTypes1), uint32_t(cActor::s_hitTypes2),
              uint32_t(cActor::s_hitTypes3)} {}
  bool has(jint type) const { return type >= 0 && type < 128 && ((words[type >> 5] >> (type & 31)) & 1u) != 0; }
};

// The next actor of the list, read in place (the hot loop of the area hit
// walks every active actor); null at the end or without list arrays. A
// linked actor is reachable from the list heads, so the collector cannot
// have freed it: the freed-object test of the list code is left out here.
cActor* nextOf(const cActor* a, jint list) {
  ObjectArray* next = a->m_next;
  if (isNullRef(next) || !next->m_data || list >= next->m_length) return nullptr;
  return static_cast<cActor*>(next->get(list));
}

// The order of list 3 as the last complete area hit walked it, and the
// list version it was taken at. While cActor::s_listVersion[3] still has
// that value, the list holds exactly these actors in this order, and the
// walk reads them from here instead of following each actor's links (one
// chain of dependent loads per actor). The entries are raw pointers and no
// roots of the collector: they are used only while the version is
// unchanged, when every one of them is still linked in list 3 and so
// reachable from the list heads, which keeps it alive.
struct ActiveOrder {
  std::vector<cActor*> actors;
  uint64_t version = 0;
  bool valid = false;
  bool inUse = false;  // an area hit walks or records it
};
ActiveOrder g_activeOrder;

// Claims the stored order for one area hit unless another one (a query
// run by a handler during the walk) holds it; that one goes by the live
// links and leaves the stored order alone.
struct OrderClaim {
  const bool own = !g_activeOrder.inUse;
  OrderClaim() {
    if (own) g_activeOrder.inUse = true;
  }
  ~OrderClaim() {
    if (own) g_activeOrder.inUse = false;
  }
  OrderClaim(const OrderClaim&) = delete;
  OrderClaim& operator=(const OrderClaim&) = delete;
};

// One actor of the area hit: the tests, then the damage message (300
// becomes 50 from the first type-32 target on, for the rest of the walk).
// True when the actor was hit.
inline bool hitOne(cActor* attacker, cActor* t, IntArray* bounds, const TypeFilter& filter, jint& damage) {
  if (t == attacker || !filter.has(t->m_type)) return false;
  if (t->isDying() || t->m_state == cActor::kStateRemoved || t->hasFlag(cActor::kFlagHidden)) return false;
  if (attacker->m_type == kTypeGrabber && t->m_type == kTypeHero && t->m_state >= 122 && t->m_state <= 124)
    return false;
  if (t->m_type == kTypeCutter && t->m_state == 0) return false;
  if (!cActor::boxesOverlap(t->toWorldBox(t->m_collisionBox), bounds)) return false;
  if (t->m_type == kTypeHalfCost && damage == kBigDamage) damage = kReducedDamage;
  t->handleMessage(attacker, kMsgDamage, attacker->m_x, attacker->m_y, damage);
  return true;
}

bool inShootStateNumber(jint state) { return state == 113 || state == 115 || state == 117; }

// Degrees 0..360 from a to b, y upward: atan2 (b.x - a.x, a.y - b.y) x 360
// >> 8, kept in cHero::s_candidateDegrees.
jint degreesTo(const cActor* a, const cActor* b) {
  const jint dx = wrapSub(b->m_x, a->m_x);
  const jint dy = wrapSub(a->m_y, b->m_y);
  const jint h = wrapMul(cGame::atan2(dx, dy), 360) >> 8;
  cHero::s_candidateDegrees = h;
  return h;
}

// Levels 5 and 6: whether the centres of the two world collision boxes lie
// too far apart vertically (at least motion constant 45).
bool tooFarVertically(const cActor* hero, const cActor* target) {
  IntArray* t = target->m_worldCollisionBox;
  IntArray* x = hero->m_worldCollisionBox;
  if (!box4(t) || !box4(x)) return false;
  const int64_t d = (int64_t((*t)[1]) + (*t)[3]) - (int64_t((*x)[3]) + (*x)[1]);
  return ((d < 0 ? -d : d) >> 1) >= cGame::motionConstant(kLevelBandConstant);
}

// Types the hero's shot passes over in findTargetInAim.
bool notAShotTarget(const cActor* t) {
  switch (t->m_type) {
    case kTypeHero:
    case kTypeBlocker:
      return true;
    case kTypeGrounded:
      return !t->isOnGround();
    case kTypeCutter:
      return t->m_state == 0;
    case kTypeLaunched:
      return !isNullRef(t->m_link) && t->m_link->m_type == kTypeLaunchPad;
    default:
      return false;
  }
}

}  // namespace

void cActor::setHitTypes(jint w0, jint w1, jint w2, jint w3) {
  s_hitTypes0 = w0;
  s_hitTypes1 = w1;
  s_hitTypes2 = w2;
  s_hitTypes3 = w3;
}

cActor* cActor::hitActorsInBounds(jint damage) {
  getBounds();
  IntArray* bounds = s_scratchRect;
  const TypeFilter filter;
  cActor* last = nullptr;
  // The actor the walk by the live links starts at: the head, or where the
  // walk of the stored order had to stop; null when nothing is left.
  cActor* t = listHead(kListActive);
  std::vector<cActor*>* record = nullptr;
  uint64_t recordVersion = 0;
  ActiveOrder& order = g_activeOrder;
  const OrderClaim claim;
  const bool own = claim.own;
  if (own && order.valid && order.version == s_listVersion[kListActive]) {
    const size_t n = order.actors.size();
    cActor* const* actors = order.actors.data();
    t = nullptr;
    for (size_t k = 0; k < n; ++k) {
      cActor* current = actors[k];
      if (!hitOne(this, current, bounds, filter, damage)) continue;
      last = current;
      if (s_listVersion[kListActive] != order.version) {
        // The message changed the list: the walk goes on by the live
        // links from the actor that followed the target before it.
        order.valid = false;
        t = k + 1 < n ? actors[k + 1] : nullptr;
        break;
      }
    }
  } else if (own) {
    // The stored order is out of date: this walk records the list anew.
    order.valid = false;
    order.actors.clear();
    record = &order.actors;
    recordVersion = s_listVersion[kListActive];
  }
  while (t) {
    if (record) record->push_back(t);
    // Taken before the message: the target may leave the list.
    cActor* next = nextOf(t, kListActive);
    if (hitOne(this, t, bounds, filter, damage)) last = t;
    t = next;
  }
  // The recorded order is the list's when no message changed the list.
  if (record && s_listVersion[kListActive] == recordVersion) {
    order.version = recordVersion;
    order.valid = true;
  }
  setHitTypes(0, 0, 0, 0);
  return last;
}

cActor* cActor::findTargetInAim() {
  const bool byHero = m_type == kTypeHero;
  const bool shooting = byHero && inShootStateNumber(m_state);
  for (cActor* t = listHead(kListPaint); t; t = t->nextInList(kListPaint)) {
    if (!isHitType(t->m_type)) continue;
    if (!byHero) return t;
    if (shooting) {
      if (notAShotTarget(t)) continue;
      const jint a = cHero::s_aimDegrees != -1 ? cHero::s_aimDegrees : (isMirrored() ? 180 : 0);
      const jint h = degreesTo(this, t);
      if (a == 0) {
        if (h > kAimWindow && h < 360 - kAimWindow) continue;
      } else if (h > a + kAimWindow || h < a - kAimWindow) {
        // No wrap-around: an aim of 10 does not reach 355.
        continue;
      }
    }
    if (cGame::isLevel5Or6() && tooFarVertically(this, t)) continue;
    return t;
  }
  return nullptr;
}

jint cActor::targetPriority() const {
  if (m_type == kTypePriority49) return 49;
  if (m_type == kTypeRanked) return recordValue(11) != 0 ? 49 : 48;
  return 50;
}

cActor* cActor::findNearestTarget() {
  const bool byHero = m_type == kTypeHero;
  const bool shooting = byHero && inShootStateNumber(m_state);
  cActor* camera = isNullRef(cGame::s_cameraActor) ? this : cGame::s_cameraActor;
  const bool lowered = byHero && cHero::isHangingOrCarried(this);
  cActor* best = nullptr;
  jint bestDist = 0;
  jint bestPriority = 0;
  for (cActor* t = listHead(kListPaint); t; t = t->nextInList(kListPaint)) {
    if (!isHitType(t->m_type)) continue;
    if (byHero) {
      if (shooting) {
        if (t->m_type == kTypeCutter && t->m_state == 0) continue;
        const jint a = cHero::s_aimDegrees;
        if (a != -1) {
          const jint h = degreesTo(this, t);
          if (a == 0) {
            if (h > kNearWindow && h < 360 - kNearWindow) continue;
          } else if (h < a - kNearWindow || h > a + kNearWindow) {
            continue;
          }
        }
      }
      if (cGame::isLevel5Or6() && tooFarVertically(this, t)) continue;
    }
    const jint dx = wrapSub(camera->m_x, t->m_x);
    jint dy = wrapSub(camera->m_y, t->m_y);
    if (lowered) dy = wrapAdd(cGame::motionConstant(kHangDropConstant), dy);
    const jint dist = approxDistance(dx, dy);
    const jint priority = t->targetPriority();
    if (!best || (priority >= bestPriority && (dist < bestDist || priority > bestPriority))) {
      best = t;
      bestDist = dist;
      bestPriority = priority;
    }
  }
  return best;
}

bool cActor::isOutsideView(jint margin) {
  if (getAnimFrameRectIfAny(s_scratchBoxA)) offsetBox(s_scratchBoxA);
  IntArray* view = cGame::s_viewRect;
  IntArray* wide = s_scratchBoxB;
  if (!box4(view) || !box4(wide)) return false;
  const jint m = wrapMul(margin, 256);
  (*wide)[0] = wrapSub((*view)[0], m);
  (*wide)[1] = wrapSub((*view)[1], m);
  (*wide)[2] = wrapAdd((*view)[2], m);
  (*wide)[3] = wrapAdd((*view)[3], m);
  return !boxesOverlap(wide, s_scratchBoxA);
}

bool cActor::isOutsideViewVertically(jint margin) {
  if (getAnimFrameRectIfAny(s_scratchBoxA)) offsetBox(s_scratchBoxA);
  IntArray* view = cGame::s_viewRect;
  IntArray* box = s_scratchBoxA;
  if (!box4(view) || !box4(box)) return false;
  const jint m = wrapMul(margin, 256);
  return (*box)[3] < wrapAdd((*view)[1], m) || (*box)[1] > wrapAdd((*view)[3], m);
}
