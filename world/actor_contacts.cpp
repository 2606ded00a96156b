// Collision boxes and contact resolution: the relative collision box of
// each actor type (slot 15), one resolution iteration over the contact
// candidates gathered for the current mover, the box contact between two
// actors, the carry of a mover by the platform it landed on, and the
// settling of a newly started actor on what lies below it.
//
// Resolution changes only the mover's displacement (never its position),
// stops its vertical speed where a contact demands it and records the
// contact for the behaviours. Boxes are int[4] (left, top, right, bottom)
// in 8.8 pixels with edges included; arithmetic wraps at 32 bits. The
// candidate list, the scratch boxes and the carry flag are shared statics:
// one mover at a time, game thread only, no allocation.
#include <cstdint>

#include "game/cgame.h"
#include "game/tables.h"
#include "gamelib/maths.h"
#include "runtime/array.h"
#include "runtime/translated.h"
#include "world/actor.h"

jboolean cActor::s_carryXDone = 0;

namespace {

constexpr jint kTypeHero = 1;
constexpr jint kTypeShapeOwner = 2;
constexpr jint kTypeCarrier = 29;
// Type 30's box corrects only the horizontal move of those who touch it.
constexpr jint kTypeSideOnlyBox = 30;
constexpr jint kTypeOrbit = 53;

// Contact bits of a box contact, in the other actor's convention.
constexpr jint kLanding = 0x202;       // on its top, with the landing marker
constexpr jint kFromBelow = 0x408;     // into its bottom, with its marker
constexpr jint kBackSide = 0x1001;     // its back side, with its marker
constexpr jint kFrontSide = 0x804;     // its front side, with its marker
constexpr jint kVerticalBits = 0x2 | 0x8;
constexpr jint kSideBits = 0x1 | 0x4;
constexpr jint kBoxContact = cActor::kTouchedActor;
// Contact type of a box contact for the response.
constexpr jint kContactTypeBox = 1;
// Carried by a platform this tick (flag of m_flags).
constexpr jint kFlagCarried = 0x2000;
// The settling probe reaches 160 px down.
constexpr jint kSettleProbe = 160 * 256;
// Shape contact kind of a standing actor against a shape owner.
constexpr jint kKindShape = 13;
// Type 43's box grows by motion constants 207 (top) and 208 (bottom).
constexpr jint kRaiseTopConstant = 207;
constexpr jint kLowerBottomConstant = 208;

bool box4(const IntArray* box) { return !isNullRef(box) && box->m_data && box->m_length >= 4; }

jint absWrap(jint v) { return v < 0 ? wrapNeg(v) : v; }

// A box given in pixels, stored x 256.
void setPixels(IntArray* box, jint left, jint top, jint right, jint bottom) {
  (*box)[0] = wrapShl(left, 8);
  (*box)[1] = wrapShl(top, 8);
  (*box)[2] = wrapShl(right, 8);
  (*box)[3] = wrapShl(bottom, 8);
}

// Element i of the four-element box; the box was checked by box4.
jint at(IntArray* box, jint i) { return (*box)[i]; }

jint dirSign(jint edge) {
  ShortArray* s = cActor::s_dirSign;
  if (isNullRef(s) || !s->m_data || edge < 0 || edge >= s->m_length) return 0;
  return (*s)[edge];
}

}  // namespace

// ------------------------------------------------------ box by type

void cActor::updateCollisionBox() {
  IntArray* box = m_collisionBox;
  if (!nullCheck(box) || !box4(box)) return;
  auto r = [this](jint n) { return recordValue(n); };
  switch (m_type) {
    case 2:
      setPixels(box, r(8), r(9), wrapAdd(r(8), r(10)), wrapAdd(r(9), r(11)));
      break;
    case 5:
    case 10:
    case 11:
      setPixels(box, 0, 0, r(6), r(7));
      break;
    case 6:
      // Parameters 5, 1, 6 and 2 are already 8.8 values.
      if (nullCheck(m_params) && m_params->m_data && m_params->m_length >= 7) {
        (*box)[0] = (*m_params)[5];
        (*box)[1] = (*m_params)[1];
        (*box)[2] = (*m_params)[6];
        (*box)[3] = (*m_params)[2];
      }
      break;
    case 8:
      setPixels(box, -40, -50, 40, 0);
      break;
    case 9:
      setPixels(box, -36, -120, 36, 0);
      break;
    case 15:
    case 37:
      setPixels(box, -20, -20, 20, 20);
      break;
    case 18:
      setPixels(box, r(7), r(8), wrapAdd(r(7), r(9)), wrapAdd(r(8), r(10)));
      break;
    case 24:
      setPixels(box, -20, -40, 20, 0);
      break;
    case 29:
      setPixels(box, -40, -80, r(8) == 2 ? 30 : 40, 0);
      break;
    case 32:
      setPixels(box, -40, -120, 40, 0);
      break;
    case 36:
    case 40:
      getCurrentFrameBox(0, box);
      break;
    case 38:
      setPixels(box, -60, -100, 60, 0);
      break;
    case 43:
      // The frame's box, taller by 8 px at the top and 3 px at the bottom.
      // Without a frame the box stays as it was and does not grow again.
      if (getAnimFrameRectIfAny(box)) {
        (*box)[1] = wrapSub((*box)[1], cGame::motionConstant(kRaiseTopConstant));
        (*box)[3] = wrapAdd((*box)[3], cGame::motionConstant(kLowerBottomConstant));
      }
      break;
    default:
      // Types 7, 30 and every other: the current animation frame's bounding
      // box; left as it was without an animation.
      getAnimFrameRectIfAny(box);
      break;
  }
  updateWorldBox(m_moveX, m_moveY, false);
}

// ---------------------------------------------------------- resolution

jboolean cActor::resolveContacts() {
  IntArray* touched = s_touched;
  if (!nullCheck(touched) || !touched->m_data) return 0;
  jint n = s_touchCount;
  if (n > touched->m_length) n = touched->m_length;
  // Forward, then backward: a candidate that overlaps only after another
  // one's correction is still handled in this iteration.
  for (jint pass = 0; pass < 2; ++pass) {
    for (jint k = 0; k < n; ++k) {
      const jint entry = (*touched)[pass == 0 ? k : n - 1 - k];
      cActor* other = cGame::getActorById(entry >> 16);
      if (!other || !sweptBoxesOverlap(m_worldCollisionBox, other->m_worldCollisionBox)) continue;
      jint r = 0;
      // The whole segment index (bits 0 to 12), so that a shape of more
      // than 32 segments collides with the segment that was touched.
      if (entry & kTouchedSegment)
        r = collideShape(this, other, entry & kSegmentMask);
      else if (entry & kBoxContact)
        r = collideBox(other, entry & 0xFFFF);
      if (r != 0) return 1;
    }
  }
  return 0;
}

// --------------------------------------------------------- box contact

jint cActor::collideBox(cActor* other, jint kindMask) {
  if (isNullRef(other)) return 0;
  IntArray* own = m_collisionBox;
  IntArray* theirs = other->m_worldCollisionBox;
  if (!nullCheck(own) || !box4(own) || !nullCheck(theirs) || !box4(theirs)) return 0;

  const jint rdx = wrapSub(m_moveX, other->m_moveX);
  const jint rdy = wrapSub(m_moveY, other->m_moveY);
  const jint h = rdx < 0 ? 0 : 2;
  const jint v = rdy < 0 ? 1 : 3;
  jint bits = 0;
  jint corrX = 0, corrY = 0;

  bool vertical = false;
  if (rdy != 0) {
    // The displacement that puts the leading edge one unit outside the
    // other's opposite edge.
    corrY = wrapSub(wrapSub(wrapAdd(dirSign(v), at(theirs, 4 - v)), m_y), at(own, v));
    const jint need = absWrap(corrY);
    if (absWrap(rdy) >= need || absWrap(other->m_moveY) >= need) {
      vertical = true;
      bits |= rdy >= 0 ? kLanding : kFromBelow;
    }
  }
  if (rdx != 0) {
    corrX = wrapSub(wrapSub(wrapAdd(dirSign(h), at(theirs, 2 - h)), m_x), at(own, h));
    const jint need = absWrap(corrX);
    if (absWrap(rdx) >= need || absWrap(other->m_moveX) >= need ||
        (!vertical && cGameMaths::sameSign(wrapSub(m_x, other->m_x), corrX))) {
      // Without its mirror bit the other faces right: its left is its back.
      const bool back = (other->m_flags & 1) ? h == 0 : h == 2;
      bits |= back ? kBackSide : kFrontSide;
    }
  }

  jint allowed = bits & kindMask;
  const jint dy = (allowed & kVerticalBits) ? corrY : m_moveY;
  // A vertical contact takes precedence over the side correction.
  const jint dx = ((allowed & kSideBits) && !(allowed & kVerticalBits)) ? corrX : m_moveX;
  updateWorldBox(dx, dy, false);

  if (allowed & kSideBits) {
    const bool facing = isMirrored() ? h == 0 : h == 2;
    allowed = (allowed & ~kSideBits) | (facing ? 4 : 1);
  }

  const jint r = respondToShapeContact(other, kContactTypeBox, allowed | kBoxContact, 0, 0, 1);
  if (r != kResponsePass) {
    m_moveX = dx;
    if (other->m_type != kTypeSideOnlyBox) m_moveY = dy;
    if ((allowed & 8) && m_velY != 0) m_velY = 0;
    if (allowed & 2) {
      carryBy(other);
      updateWorldBox(m_moveX, m_moveY, false);
    }
    recordContact(other->m_id, allowed | kBoxContact, 0);
  }
  updateWorldBox(m_moveX, m_moveY, false);
  return 0;
}

// ------------------------------------------------------------ carrying

jint cActor::carryBy(cActor* other) {
  if (isNullRef(other)) return 0;
  if (other->m_type == kTypeCarrier) {
    m_moveY = wrapAdd(m_moveY, other->m_moveY);
  } else if (other->m_type == kTypeOrbit && m_type == kTypeHero) {
    // The platform's horizontal motion once per tick, however many
    // contacts the hero has with it.
    if (!s_carryXDone) {
      m_moveX = wrapAdd(m_moveX, other->m_moveX);
      s_carryXDone = 1;
    }
    if (other->m_moveY >= 0) m_moveY = wrapAdd(m_moveY, other->m_moveY);
  }
  m_flags |= kFlagCarried;
  return 0;
}

// ------------------------------------------------------------ settling

void cActor::settleOnGround() {
  const jint savedX = m_moveX, savedY = m_moveY;
  m_moveX = 0;
  m_moveY = wrapAdd(m_moveY, kSettleProbe);
  updateWorldBox(m_moveX, m_moveY, false);

  // The candidate list and the contact record as before the collision
  // iterations of the update pass.
  s_touchCount = 0;
  rollContactRecord();

  const bool hero = m_type == kTypeHero;
  for (cActor* b = listHead(kListAll); b; b = b->nextInList(kListAll)) {
    if (b->m_type != kTypeShapeOwner) continue;
    jint kind;
    if (hero && b->hasFlag(kFlagContactKind))
      kind = b->m_contactKind;
    else if (hasFlag(kFlagStands) && b->hasExtraFlag(kExtraFlagShape))
      kind = kKindShape;
    else
      continue;
    if (kind == 0 || b == this) continue;
    addContactCandidate(b, kind);
  }

  resolveContacts();
  if (isOnGround()) {
    applyMotion();
  } else {
    m_moveX = savedX;
    m_moveY = savedY;
  }
}
