// The hero's collisions: its collision box by posture with the stand-up
// test (slot 15), its bounds for hit scans and target searches (slot 8),
// its shape contact (slot 12) with the landing on a shape's vertex (slot
// 16) and the corner snag of levels 3, 5, 8 and 9, the placement beside a
// slope when the swing ends, slope following (slot 13), the slide on
// slippery ground, and the side test a pushed level object asks for.
//
// Boxes are int[4] (left, top, right, bottom) in 8.8 pixels with edges
// included; the relative collision box is m_collisionBox, the world box
// (widened by the frame's displacement) m_worldCollisionBox. Shapes are
// read through cActor's checked accessors: a shape without the segment
// asked for gives no contact and is never taken. Arithmetic wraps at 32
// bits.
//
// Game thread only; no allocation (getBounds makes cActor::s_scratchRect on
// its first use when the statics set-up has not).
#include "game/cgame.h"
#include "gamelib/anim_player.h"
#include "runtime/array.h"
#include "runtime/translated.h"
#include "world/actor.h"
#include "world/game_world.h"
#include "world/hero.h"

namespace {

constexpr jint kPixel = 256;

// Shape value bits: no vertex landing; the slope's side for the placement
// after a swing (0x2000 the hero goes to its left, 0x4000 to its right).
constexpr jint kNoVertexLanding = 0x100;
constexpr jint kSlopeLeft = 0x2000;
constexpr jint kSlopeRight = 0x4000;
constexpr jint kShapeContact = 0x8000;
constexpr jint kSideGround = 8;
constexpr jint kContactShapeKind = 5;

// Segments at most this close to a quarter mark (256 x 20 / 360 units)
// are too steep to land on their vertex.
constexpr jint kSteepHalfWidth = 256 * 20 / 360;

// The swing's animation: its frame's collision rectangle is the box.
constexpr jint kSwingAnim = 40;

bool box4(const IntArray* box) { return !isNullRef(box) && box->m_data && box->m_length >= 4; }

bool readBox(IntArray* box, jint out[4]) {
  if (!box4(box)) return false;
  for (jint k = 0; k < 4; ++k) out[k] = (*box)[k];
  return true;
}

bool contains(const jint b[4], jint x, jint y) { return b[0] <= x && x <= b[2] && b[1] <= y && y <= b[3]; }

jint mc(jint n) { return cGame::motionConstant(n); }

// Segment k of the owner's shape in world coordinates; false when the
// shape has fewer than two points or no segment k.
struct Segment {
  jint x1, y1, x2, y2;
};
bool worldSegment(const cActor* owner, jint k, Segment* s) {
  IntArray* points = cActor::shapePointsOf(owner);
  if (!points || points->m_length < 4 || k < 0 || jlong(k) * 2 + 3 >= jlong(points->m_length)) return false;
  s->x1 = wrapAdd(owner->m_x, (*points)[2 * k]);
  s->y1 = wrapAdd(owner->m_y, (*points)[2 * k + 1]);
  s->x2 = wrapAdd(owner->m_x, (*points)[2 * k + 2]);
  s->y2 = wrapAdd(owner->m_y, (*points)[2 * k + 3]);
  return true;
}

bool crosses(const Segment& s, jint x1, jint y1, jint x2, jint y2) {
  return cGame::intersectSegments(s.x1, s.y1, s.x2, s.y2, x1, y1, x2, y2) == 1;
}

// The hero's move and contact record, kept across a trial move through the
// contact passes and put back after it.
struct KeptContacts {
  jint moveX, moveY;
  jint record[7];
  explicit KeptContacts(const cHero* h)
      : moveX(h->m_moveX),
        moveY(h->m_moveY),
        record{h->m_contactBits,     h->m_contactId,     h->m_groundId,       h->m_prevGroundId,
               h->m_prevContactBits, h->m_prevContactId, h->m_prevContactHigh} {}
  void restore(cHero* h) const {
    h->m_moveX = moveX;
    h->m_moveY = moveY;
    h->m_contactBits = record[0];
    h->m_contactId = record[1];
    h->m_groundId = record[2];
    h->m_prevGroundId = record[3];
    h->m_prevContactBits = record[4];
    h->m_prevContactId = record[5];
    h->m_prevContactHigh = record[6];
  }
};

}  // namespace

// ------------------------------------------------------------ slot 15

void cHero::updateCollisionBox() {
  IntArray* box = m_collisionBox;
  if (!nullCheck(box) || !box4(box)) return;
  const jint t0 = (*box)[1];
  const jint half = mc(34);
  (*box)[0] = wrapNeg(half);
  (*box)[2] = half;
  const jint state = m_state;
  jint top, bottom;
  if (isHangOrCarryState(state)) {
    top = 0;
    bottom = (state >= 122 && state <= 124) ? mc(37) : mc(36);
  } else if (isCrouchState(state)) {
    top = wrapNeg(mc(38));
    bottom = 0;
  } else if (state == 2 || state == 3 || state == 105) {
    top = wrapNeg(mc(36));
    bottom = 0;
  } else if (state == 106 && !isNullRef(m_anim) && m_anim->m_anim == kSwingAnim && getCurrentFrameBox(0, box)) {
    return;
  } else {
    top = wrapNeg(mc(35));
    bottom = 0;
  }
  (*box)[1] = top;
  (*box)[3] = bottom;
  const jint t1 = top;
  if (state == 106 || t1 >= t0) return;

  // The box grows upward: the rise is tried as a move of the old box top
  // through the contact passes.
  (*box)[1] = t0;
  const jint rise = wrapSub(t1, t0);
  m_moveY = rise;
  updateWorldBox(m_moveX, rise, false);
  if (IntArray* extent = s_scratchBoxA; box4(extent) && box4(m_worldCollisionBox))
    for (jint k = 0; k < 4; ++k) (*extent)[k] = (*m_worldCollisionBox)[k];
  const KeptContacts kept(this);
  rollContactRecord();
  s_touchCount = 0;
  for (;;) {
    contactPass();
    const bool again = resolveContacts();
    s_contactPasses = wrapAdd(s_contactPasses, 1);
    if (!again) break;
  }
  // Blocked (the contacts changed the rise) the low box stays; either way
  // the move and the contact record are put back, so that a blocked test
  // leaves the hero standing where it stood instead of without its ground.
  if (m_moveY == rise || t0 == 0) (*box)[1] = t1;
  kept.restore(this);
}

// ------------------------------------------------ moves of the throw

void cHero::moveThroughContacts(jint dx) {
  const KeptContacts kept(this);
  // The step as this frame's displacement, resolved like a mover's in the
  // update pass: a wall or a slope in the way shortens or bends it.
  m_moveX = dx;
  m_moveY = 0;
  updateWorldBox(dx, 0, false);
  if (IntArray* extent = s_scratchBoxA; box4(extent) && box4(m_worldCollisionBox))
    for (jint k = 0; k < 4; ++k) (*extent)[k] = (*m_worldCollisionBox)[k];
  rollContactRecord();
  s_touchCount = 0;
  s_contactPasses = 0;
  for (;;) {
    contactPass();
    const bool again = resolveContacts();
    s_contactPasses = wrapAdd(s_contactPasses, 1);
    if (!again) break;
  }
  m_x = wrapAdd(m_x, m_moveX);
  m_y = wrapAdd(m_y, m_moveY);
  keepInsideWorldWidth();
  kept.restore(this);
  updateWorldBox(m_moveX, m_moveY, false);
}

void cHero::keepInsideWorldWidth() {
  jint box[4];
  if (cGame::s_worldWidth <= 0 || !readBox(m_collisionBox, box)) return;
  const jlong width = jlong(cGame::s_worldWidth) * kPixel;
  const jlong left = jlong(m_x) + box[0];
  const jlong right = jlong(m_x) + box[2];
  if (right - left > width) return;
  if (left < 0)
    m_x = jint(jlong(m_x) - left);
  else if (right > width)
    m_x = jint(jlong(m_x) - (right - width));
}

// ------------------------------------------------------------- slot 8

IntArray* cHero::getBounds() {
  if (isNullRef(s_scratchRect)) s_scratchRect = IntArray::create(4);
  IntArray* r = s_scratchRect;
  if (!nullCheck(r) || !box4(r)) return r;
  const jint state = m_state;
  const bool frameStates = state == 106 || state == 108 || state == 111;
  if (frameStates) {
    if (getCurrentFrameBox(0, r)) offsetBox(r);
    return r;
  }
  jint view[4];
  if (!readBox(cGame::s_viewRect, view)) return r;
  if (isShootState(state)) {
    if (isMirrored()) {
      (*r)[0] = view[0];
      (*r)[2] = m_x;
    } else {
      (*r)[0] = m_x;
      (*r)[2] = view[2];
    }
  }
  (*r)[1] = view[1];
  (*r)[3] = view[3];
  return r;
}

// --------------------------------------------------- slots 12 and 16

jboolean cHero::collideShape(cActor* mover, cActor* owner, jint segment) {
  const jboolean r = cActor::collideShape(mover, owner, segment);
  collideSlope(mover, owner, segment);
  const jint level = cGame::s_level;
  if (level == 3 || level == 5 || cGame::isLevel8Or9()) snapToShapeCorner(mover, owner, segment);
  return r;
}

jboolean cHero::collideSlope(cActor* mover, cActor* owner, jint segment) {
  if (isNullRef(mover) || isNullRef(owner) || mover->m_moveY <= 0) return 0;
  jint b[4];
  if (!readBox(mover->m_worldCollisionBox, b)) return 0;
  const jint value = shapeValueOf(owner);
  if (value & kNoVertexLanding) return 0;
  jint a = 0;
  Segment s;
  if (!worldSegment(owner, segment, &s) || !segmentAngleOf(owner, segment, &a)) return 0;
  if ((64 - kSteepHalfWidth < a && a < 64 + kSteepHalfWidth) || (192 - kSteepHalfWidth < a && a < 192 + kSteepHalfWidth))
    return 0;
  if (!crosses(s, b[0], b[3], b[2], b[3])) return 0;
  jint landY;
  if (contains(b, s.x1, s.y1))
    landY = s.y1;
  else if (contains(b, s.x2, s.y2))
    landY = s.y2;
  else
    return 0;

  const jint bits = (value & ~0xF) | kShapeContact | kSideGround;
  const jint r = mover->respondToShapeContact(owner, kContactShapeKind, bits, wrapSub(s.x2, s.x1),
                                              wrapSub(s.y2, s.y1), 1);
  mover->m_moveY = wrapAdd(mover->m_moveY, wrapSub(landY, b[3]));
  mover->updateWorldBox(mover->m_moveX, mover->m_moveY, false);
  if (r != kResponseHandled) mover->recordContact(owner->m_id, bits, segment);
  return 1;
}

jboolean cHero::snapToShapeCorner(cActor* mover, cActor* owner, jint segment) {
  if (isNullRef(mover) || isNullRef(owner)) return 0;
  Segment s;
  jint b[4];
  if (!worldSegment(owner, segment, &s) || !readBox(mover->m_worldCollisionBox, b)) return 0;
  jboolean moved = 0;

  // Vertically: the leading horizontal edge stops at the segment's end
  // point inside the box.
  bool corner = false;
  jint cx = 0;
  bool vertical = false;
  if (mover->m_moveY != 0) {
    const jint edge = mover->m_moveY < 0 ? b[1] : b[3];
    if (crosses(s, b[0], edge, b[2], edge)) {
      jint cy = 0;
      if (contains(b, s.x1, s.y1)) {
        corner = true;
        cx = s.x1;
        cy = s.y1;
      } else if (contains(b, s.x2, s.y2)) {
        corner = true;
        cx = s.x2;
        cy = s.y2;
      }
      if (corner) {
        mover->m_moveY = wrapAdd(mover->m_moveY, wrapSub(cy, edge));
        mover->updateWorldBox(mover->m_moveX, mover->m_moveY, false);
        moved = 1;
        vertical = true;
      }
    }
  }

  // Horizontally, with the box after the vertical step.
  jint b2[4];
  if (!readBox(mover->m_worldCollisionBox, b2)) return moved;
  jint ex1, ey1, ex2, ey2;
  if (mover->m_moveX < 0) {
    ex1 = ex2 = b2[0];
    ey1 = b2[1];
    ey2 = b2[3];
  } else if (mover->m_moveX > 0) {
    ex1 = ex2 = b2[2];
    ey1 = b2[1];
    ey2 = b2[3];
  } else if (vertical) {
    ex1 = b[0];
    ey1 = b2[1];
    ex2 = b[2];
    ey2 = b2[3];
  } else {
    return moved;
  }
  if (!crosses(s, ex1, ey1, ex2, ey2)) return moved;
  jint x;
  if (contains(b2, s.x1, s.y1))
    x = s.x1;
  else if (contains(b2, s.x2, s.y2))
    x = s.x2;
  else if (corner)
    x = cx;
  else
    return moved;
  mover->m_moveX = wrapAdd(mover->m_moveX, wrapSub(x, ex1));
  mover->updateWorldBox(mover->m_moveX, mover->m_moveY, false);
  return 1;
}

// ---------------------------------------------------- end of a swing

void cHero::placeBesideSlope(jint x, jint y) {
  jint r[4];
  if (!readBox(getBounds(), r)) return;
  jint px = wrapAdd(r[0], r[2]) / 2;
  const jint w = wrapSub(r[2], r[0]);
  const jint bottom = r[3];
  // The segment the hero touched last; a shape without it is not taken.
  const jint segment = jint(uint32_t(m_contactBits) >> 16);

  cActor* taken = nullptr;
  jint side = 0;
  Segment s{};
  for (cActor* a = listHead(kListAll); a; a = a->nextInList(kListAll)) {
    if (!a->hasExtraFlag(kExtraFlagShape)) continue;
    const jint value = shapeValueOf(a);
    const jint c = (value & kSlopeLeft) ? 1 : (value & kSlopeRight) ? 2 : 0;
    if (c == 0) continue;
    px = wrapAdd(px, c == 1 ? (w >> 1) : (wrapNeg(w) >> 1));
    if (worldSegment(a, segment, &s) && crosses(s, x, y, px, bottom)) {
      taken = a;
      side = c;
      break;
    }
  }
  if (!taken) {
    m_x = px;
    m_y = bottom;
    return;
  }
  // Away from the slope one pixel at a time until the way from (x, y) no
  // longer meets it. A way that starts on the segment meets it wherever
  // the probe goes: the walk stops after the level's width.
  const jint step = side == 1 ? -kPixel : kPixel;
  jint limit = cGame::s_worldWidth > 640 ? cGame::s_worldWidth : 640;
  while (limit-- > 0 && crosses(s, x, y, px, bottom)) px = wrapAdd(px, step);
  m_x = side == 1 ? wrapSub(px, w >> 1) : wrapAdd(px, w >> 1);
  m_y = bottom;
}

// ------------------------------------------------------------ slot 13

void cHero::followSlope() {
  if (!isOnGround() || m_state == 2 || m_state == 132) return;
  const jint t = cGame::tan(m_angle);
  const jint p = wrapMul(t, m_velX);
  if (p >= kPixel) m_velY = wrapAdd(m_velY, p >> 8);
  const jint q = wrapMul(t, m_slideVelX);
  if (q >= kPixel) m_velY = wrapAdd(m_velY, q >> 8);
}

// --------------------------------------------------------------- slide

jint cHero::signBySlope(jint value) const {
  return (wrapAdd(m_angle, 256) % 128) > 64 ? wrapNeg(value) : value;
}

void cHero::setSlideFromSpeed(jint speed) { m_slideVelX = signBySlope(wrapMul(3, speed) >> 2); }

void cHero::updateSlide() {
  if (m_slideImpulse != 0) {
    setSlideFromSpeed(m_slideImpulse);
    m_slideImpulse = 0;
  }
  const jint ms = cGame::s_frameMs;
  if (hasFlag(kFlagSlippery)) {
    switch (m_state) {
      case 0: case 107: case 108: case 109: case 113: case 114: case 133:
        m_slideAccelX = signBySlope(mc(32));
        m_slideVelX = wrapAdd(m_slideVelX, wrapMul(m_slideAccelX, ms) / 1000);
        break;
      default:
        m_slideAccelX = 0;
        m_slideVelX = 0;
        break;
    }
    return;
  }
  if (m_slideVelX > 0)
    m_slideAccelX = wrapNeg(mc(33));
  else if (m_slideVelX < 0)
    m_slideAccelX = mc(33);
  m_slideVelX = wrapAdd(m_slideVelX, wrapMul(m_slideAccelX, ms) / 1000);
  if ((m_slideVelX ^ m_slideAccelX) >= 0) {
    m_slideVelX = 0;
    m_slideAccelX = 0;
  }
}

// ------------------------------------------------------- pushed objects

bool cHero::isAgainst(IntArray* box, bool faceLeft, bool atTop) {
  if (isMirrored() != faceLeft) return false;
  jint w[4], o[4], rel[4];
  if (!readBox(m_worldCollisionBox, w) || !readBox(box, o) || !readBox(m_collisionBox, rel)) return false;
  if (!boxesOverlap(m_worldCollisionBox, box)) return false;
  const jint left = wrapAdd(wrapAdd(m_x, rel[0]), m_moveX);
  const jint right = wrapAdd(wrapAdd(m_x, rel[2]), m_moveX);
  const jint lineY = wrapAdd(m_y, atTop ? rel[1] : rel[3]);
  const bool against = boxOverlapsRect(box, left, lineY, right, wrapAdd(lineY, kPixel - 1));
  const bool reaching = faceLeft ? w[0] < o[2] : o[0] < w[2];
  if (reaching && !isOnGround()) m_velX = 0;
  return against;
}
