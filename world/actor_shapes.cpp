// Collision shapes and slopes: the segment intersection, the shape contact
// of a mover's four box corners with one segment of a shape (ground,
// ceiling, wall, one-way ground), the extent of a mover's collision
// iterations, the attachment of actors to shape segments at set-up,
// snapping onto a segment, walking from the end of one segment onto the
// next (also onto another shape), slope following, and the swap of a pair
// of shape owners. The shape statics of the level live here too.
//
// A shape is named by its owner's record value 7. An owner without a
// record, an index outside the loaded shapes, a missing point or angle
// array, and a segment whose end point lies past the points give no
// contact, attach nothing and walk nowhere.
//
// Positions and displacements are 8.8 pixels; angles 0..255 per turn. The
// arithmetic wraps at 32 bits except where 64-bit products are named (the
// intersection, the slide along a surface). Game thread only; no
// allocation.
#include "game/cgame.h"
#include "runtime/array.h"
#include "runtime/translated.h"
#include "world/actor.h"
#include "world/game_world.h"
#include "world/hero.h"

jint cGameWorld::s_shapeCount = 0;
IntArray* cGameWorld::s_shapeValues = nullptr;
ObjectArray* cGameWorld::s_shapePoints = nullptr;
ObjectArray* cGameWorld::s_shapeAngles = nullptr;
jint cGameWorld::s_intersectX = 0;
jint cGameWorld::s_intersectY = 0;

namespace {

constexpr jint kPixel = 256;
// The probe of snapping and walking: lifted 80 px, then 160 px down.
constexpr jint kProbeLift = 80 * kPixel;
constexpr jint kProbeDepth = 160 * kPixel;

// Shape value bits.
constexpr jint kOneWay = 0x10;
constexpr jint kMarkFirst = 0x20;
constexpr jint kMarkSecond = 0x40;
constexpr jint kNoWalls = 0x100;
constexpr jint kNoGroundAttach = 0x200;
// Contact word bits.
constexpr jint kShapeContact = 0x8000;
constexpr jint kSideGround = 8;
constexpr jint kSideCeiling = 2;
constexpr jint kSideFront = 4;
constexpr jint kSideBack = 1;
constexpr jint kContactShapeKind = 5;

constexpr jint kRecShape = 7;
constexpr jint kTypeSubmarine = 36;
// Steepness half-widths around the vertical: 40 degrees for top corners,
// 20 for bottom corners; "near horizontal" within 30 degrees.
constexpr jint kSteepTop = 256 * 40 / 360;
constexpr jint kSteepBottom = 256 * 20 / 360;
constexpr jint kFlatLimit = 256 * 30 / 360;
// Results of respondToShapeContact.
constexpr jint kPassThrough = 4;
constexpr jint kHandled = 5;
constexpr jint kFollowSurface = 6;
constexpr jint kNotSlowed = 3;

bool readBox(IntArray* box, jint out[4]) {
  if (isNullRef(box) || !box->m_data || box->m_length < 4) return false;
  for (jint k = 0; k < 4; ++k) out[k] = (*box)[k];
  return true;
}

// Element i of a per-corner table; 0 when the table is missing.
jint cornerValue(IntArray* table, jint i) {
  if (isNullRef(table) || !table->m_data || i < 0 || i >= table->m_length) return 0;
  return (*table)[i];
}

// Truncating 64-bit division (the one overflowing quotient wraps).
jlong divide64(jlong n, jlong d) { return d == -1 ? wrapSub64(0, n) : n / d; }

// (v x trig + 128) >> 8 with the product in 64 bits; the low 32 bits.
jint scaleBy(jint v, jint trig) { return jint(uint32_t(uint64_t(wrapAdd64(wrapMul64(v, trig), 128) >> 8))); }

// The rounded quotient of the intersection: (num + offset) / f, the offset
// half of f towards num's side.
jint roundedQuotient(jlong num, jlong f) {
  const jlong offset = cGame::sameSignLong(num, f) ? f >> 1 : wrapSub64(0, f) >> 1;
  return jint(uint32_t(uint64_t(divide64(wrapAdd64(num, offset), f))));
}

bool nearHorizontal(jint angle) {
  const jint a = angle & 255;
  return !(kFlatLimit < a && a < 128 - kFlatLimit) && !(128 + kFlatLimit < a && a < 256 - kFlatLimit);
}

// Whether segment k (points k and k + 1) lies inside the point list.
bool holdsSegment(const IntArray* points, jint k) { return k >= 0 && jlong(k) * 2 + 3 < jlong(points->m_length); }

void setParam(cActor* a, jint i, jint value) {
  IntArray* p = a->m_params;
  if (!nullCheck(p) || !p->m_data || i < 0 || i >= p->m_length) return;
  (*p)[i] = value;
}

// What a corner's contact with one segment works with.
struct CornerHit {
  cActor* mover;
  cActor* owner;
  jint value;  // the shape's value bits
  jint base;   // value without its low 4 bits, plus 0x8000
  jint w;      // the segment's angle & 255
  jint segment;
  jint segDx, segDy;
  jint corner;  // 0 left-bottom, 1 right-bottom, 2 left-top, 3 right-top
  jint cx, cy;  // the corner at the start of the move
  jint ix, iy;  // where its path meets the segment
};

void stopIfSubmarine(cActor* m) {
  if (m->m_type != kTypeSubmarine) return;
  m->m_moveX = 0;
  m->m_moveY = 0;
}

// Ground or ceiling: the corner lands on the hit point, slides along the
// segment by the horizontal motion left (bottom corners only) and keeps
// half a pixel off it. True ends the shape contact with a request for
// another iteration.
bool groundContact(const CornerHit& h) {
  cActor* m = h.mover;
  const bool top = h.corner >= 2;
  if ((h.value & kOneWay) && wrapSub(m->m_moveY, h.owner->m_moveY) < 0 && m->m_prevGroundId < 0) return false;

  const jint w = h.w;
  jint rest = wrapSub(wrapAdd(h.cx, m->m_moveX), h.ix);
  jint c;
  if (rest > 0)
    c = (64 < w && w < 192) ? w + 128 : w;
  else if (rest < 0)
    c = (w < 64 || w > 192) ? w : w - 128;
  else
    c = w;
  c += 256;
  if (top) rest = 0;

  const jint cosC = cGame::cos(c);
  const jint sinC = cActor::sinOf(c);
  const jint gapY = cornerValue(cActor::s_dirY, h.corner);
  jint newDx = wrapSub(wrapAdd(h.ix, scaleBy(rest, cosC)), h.cx);
  jint newDy = wrapAdd(wrapAdd(wrapSub(h.iy, h.cy), scaleBy(rest, sinC)), gapY);
  const jint bits = h.base | (top ? kSideCeiling : kSideGround);
  m->updateWorldBox(newDx, newDy, false);

  const jint r = m->respondToShapeContact(h.owner, kContactShapeKind, bits, h.segDx, h.segDy, true);
  if (r == kFollowSurface) {
    // A step up: exactly one pixel along the segment.
    newDx = wrapSub(wrapAdd(h.ix, cosC), h.cx);
    newDy = wrapAdd(wrapAdd(wrapSub(h.iy, h.cy), sinC), gapY);
    m->updateWorldBox(newDx, newDy, false);
    if (m->extendContactExtent() && m->m_type == kTypeSubmarine) {
      stopIfSubmarine(m);
      return true;
    }
  }
  if (r == kPassThrough) return false;
  if (r != kNotSlowed && r != kFollowSurface) {
    if ((!top && m->m_velY > 0) || (top && m->m_velY < 0)) m->m_velY = 0;
  }
  m->m_moveX = newDx;
  m->m_moveY = newDy;
  m->updateWorldBox(newDx, newDy, false);
  if (r != kHandled) m->recordContact(h.owner->m_id, bits, h.segment);
  m->m_angle = (w < 64 || w > 192) ? w : w - 128;
  if (m->extendContactExtent() && m->m_type == kTypeSubmarine) {
    stopIfSubmarine(m);
    return true;
  }
  return false;
}

// Wall: the corner stops half a pixel off the segment and slides along it
// by the vertical motion left. Not recorded. True ends the shape contact
// with a request for another iteration.
bool wallContact(const CornerHit& h) {
  cActor* m = h.mover;
  const jint w = h.w;
  const jint rest = wrapSub(wrapAdd(h.cy, m->m_moveY), h.iy);
  jint down;
  if (rest > 0)
    down = w < 128 ? w : w + 128;
  else if (rest < 0)
    down = w < 128 ? w : w - 128;
  else
    down = w;
  down += 256;

  const bool rightCorner = (h.corner & 1) != 0;
  const bool facing = m->isMirrored() ? !rightCorner : rightCorner;
  const jint bits = h.base | (facing ? kSideFront : kSideBack);
  m->updateWorldBox(m->m_moveX, m->m_moveY, false);
  const jint r = m->respondToShapeContact(h.owner, kContactShapeKind, bits, h.segDx, h.segDy, true);

  const jint cosD = cGame::cos(down);
  const jint sinD = cActor::sinOf(down);
  const jint gapX = cornerValue(cActor::s_dirX, h.corner);
  if (r == kFollowSurface) {
    m->m_moveX = wrapAdd(wrapSub(wrapAdd(h.ix, cosD), h.cx), gapX);
    m->m_moveY = wrapAdd(wrapSub(h.iy, h.cy), sinD);
  } else if (r != kPassThrough) {
    m->m_moveX = wrapAdd(wrapSub(wrapAdd(h.ix, scaleBy(rest, cosD)), h.cx), gapX);
    m->m_moveY = wrapAdd(wrapSub(h.iy, h.cy), scaleBy(rest, sinD));
  }
  if (m->extendContactExtent()) {
    stopIfSubmarine(m);
    return true;
  }
  return false;
}

}  // namespace

// ------------------------------------------------------- shape tables

IntArray* cGameWorld::shapePoints(jint index) {
  if (index < 0 || index >= s_shapeCount) return nullptr;
  ObjectArray* t = s_shapePoints;
  if (isNullRef(t) || !t->m_data || index >= t->m_length) return nullptr;
  auto* points = static_cast<IntArray*>(t->get(index));
  if (isNullRef(points) || (points->m_length > 0 && !points->m_data)) return nullptr;
  return points;
}

IntArray* cGameWorld::shapeAngles(jint index) {
  if (index < 0 || index >= s_shapeCount) return nullptr;
  ObjectArray* t = s_shapeAngles;
  if (isNullRef(t) || !t->m_data || index >= t->m_length) return nullptr;
  auto* angles = static_cast<IntArray*>(t->get(index));
  if (isNullRef(angles) || (angles->m_length > 0 && !angles->m_data)) return nullptr;
  return angles;
}

jint cGameWorld::shapeValue(jint index) {
  IntArray* v = s_shapeValues;
  if (index < 0 || index >= s_shapeCount || isNullRef(v) || !v->m_data || index >= v->m_length) return 0;
  return (*v)[index];
}

void cGameWorld::clearShapeStatics() {
  s_shapeCount = 0;
  s_shapeValues = nullptr;
  s_shapePoints = nullptr;
  s_shapeAngles = nullptr;
  s_intersectX = 0;
  s_intersectY = 0;
}

Object** const* cGameWorld::shapeStaticRoots(jint* count) {
  static Object** const kRoots[] = {
      reinterpret_cast<Object**>(&s_shapeValues),
      reinterpret_cast<Object**>(&s_shapePoints),
      reinterpret_cast<Object**>(&s_shapeAngles),
  };
  *count = jint(sizeof kRoots / sizeof kRoots[0]);
  return kRoots;
}

jint cActor::shapeIndexOf(const cActor* owner) {
  if (isNullRef(owner) || owner->recordLength() <= kRecShape) return -1;
  return owner->recordValue(kRecShape);
}

IntArray* cActor::shapePointsOf(const cActor* owner) { return cGame::shapePoints(shapeIndexOf(owner)); }

jint cActor::shapeValueOf(const cActor* owner) { return cGame::shapeValue(shapeIndexOf(owner)); }

bool cActor::segmentAngleOf(const cActor* owner, jint k, jint* angle) {
  IntArray* angles = cGame::shapeAngles(shapeIndexOf(owner));
  if (!angles || k < 0 || k >= angles->m_length) return false;
  *angle = (*angles)[k] & 255;
  return true;
}

// --------------------------------------------------------- intersection

jint cGameWorld::intersectSegments(jint x1, jint y1, jint x2, jint y2, jint x3, jint y3, jint x4, jint y4) {
  const jint ax = wrapSub(x2, x1);
  const jint bx = wrapSub(x3, x4);
  jint lo = x1 < x2 ? x1 : x2;
  jint hi = x1 < x2 ? x2 : x1;
  if (bx > 0) {
    if (hi < x4 || x3 < lo) return 0;
  } else if (hi < x3 || x4 < lo) {
    return 0;
  }
  const jint ay = wrapSub(y2, y1);
  const jint by = wrapSub(y3, y4);
  lo = y1 < y2 ? y1 : y2;
  hi = y1 < y2 ? y2 : y1;
  if (by > 0) {
    if (hi < y4 || y3 < lo) return 0;
  } else if (hi < y3 || y4 < lo) {
    return 0;
  }

  const jint cx = wrapSub(x1, x3);
  const jint cy = wrapSub(y1, y3);
  const jlong f = wrapSub64(wrapMul64(ay, bx), wrapMul64(ax, by));
  const jlong d = wrapSub64(wrapMul64(by, cx), wrapMul64(bx, cy));
  const jlong e = wrapSub64(wrapMul64(ax, cy), wrapMul64(ay, cx));
  if (f > 0) {
    if (d < 0 || d > f || e < 0 || e > f) return 0;
  } else if (d > 0 || d < f || e > 0 || e < f) {
    return 0;
  }
  if (f == 0) return -1;

  s_intersectX = wrapAdd(x1, roundedQuotient(wrapMul64(d, ax), f));
  s_intersectY = wrapAdd(y1, roundedQuotient(wrapMul64(d, ay), f));
  return 1;
}

// -------------------------------------------------------- shape contact

jboolean cActor::collideShape(cActor* mover, cActor* owner, jint segment) {
  cActor* m = mover;
  if (isNullRef(m) || isNullRef(owner)) return 0;
  IntArray* points = shapePointsOf(owner);
  if (!points || points->m_length < 4 || !holdsSegment(points, segment)) return 0;
  jint w = 0;
  if (!segmentAngleOf(owner, segment, &w)) return 0;

  CornerHit h;
  h.mover = m;
  h.owner = owner;
  h.value = shapeValueOf(owner);
  h.base = (h.value & ~0xF) | kShapeContact;
  h.w = w;
  h.segment = segment;
  const jint x1 = (*points)[2 * segment], y1 = (*points)[2 * segment + 1];
  const jint x2 = (*points)[2 * segment + 2], y2 = (*points)[2 * segment + 3];
  h.segDx = wrapSub(x2, x1);
  h.segDy = wrapSub(y2, y1);
  const jint wx1 = wrapAdd(owner->m_x, x1), wy1 = wrapAdd(owner->m_y, y1);
  const jint wx2 = wrapAdd(owner->m_x, x2), wy2 = wrapAdd(owner->m_y, y2);
  const bool ownerMoves = owner->m_moveX != 0 || owner->m_moveY != 0;

  for (jint i = 0; i < 4; ++i) {
    const bool top = i >= 2;
    // A one-way ground never meets a mover's top corners.
    if (top && (h.value & kOneWay)) break;
    jint box[4];
    if (!readBox(m->m_collisionBox, box)) return 0;
    h.corner = i;
    h.cx = wrapAdd(m->m_x, (i & 1) ? box[2] : box[0]);
    h.cy = wrapAdd(m->m_y, top ? box[1] : box[3]);
    jint sx = h.cx, sy = h.cy;
    if (ownerMoves) {
      sx = wrapAdd(sx, owner->m_moveX);
      sy = wrapAdd(sy, owner->m_moveY);
    }
    const jint ex = wrapAdd(h.cx, m->m_moveX), ey = wrapAdd(h.cy, m->m_moveY);
    if (cGame::intersectSegments(wx1, wy1, wx2, wy2, sx, sy, ex, ey) == 1) {
      h.ix = cGame::s_intersectX;
      h.iy = cGame::s_intersectY;
      const jint t = top ? kSteepTop : kSteepBottom;
      const bool steep = (64 - t < w && w < 64 + t) || (192 - t < w && w < 192 + t);
      if ((h.value & kNoWalls) || !steep) {
        if (groundContact(h)) return 1;
      } else if (wallContact(h)) {
        return 1;
      }
    }
    m->updateWorldBox(m->m_moveX, m->m_moveY, false);
  }
  return 0;
}

bool cActor::extendContactExtent() {
  if (s_contactPasses > 4) return false;
  jint box[4], seen[4];
  IntArray* extent = s_scratchBoxA;
  if (!readBox(m_worldCollisionBox, box) || !readBox(extent, seen)) return false;
  if (box[0] < seen[0]) {
    (*extent)[0] = box[0];
  } else if (box[2] > seen[2]) {
    (*extent)[2] = box[2];
  } else if (box[1] < seen[1]) {
    (*extent)[1] = box[1];
  } else if (box[3] > seen[3]) {
    (*extent)[3] = box[3];
  } else {
    return false;
  }
  return true;
}

// ------------------------------------------------------------- set-up

void cActor::attachToGroundSegment() {
  updateCollisionBox();
  IntArray* box = toWorldBox(m_collisionBox);
  for (cActor* s = listHead(kListAll); s; s = s->nextInList(kListAll)) {
    if (!s->hasExtraFlag(kExtraFlagShape)) continue;
    IntArray* points = shapePointsOf(s);
    if (!points || points->m_length < 4) return;
    if (shapeValueOf(s) & kNoGroundAttach) continue;
    const jint n = points->m_length / 2;
    for (jint j = 0; j < n; ++j) {
      const jint x = wrapAdd(s->m_x, (*points)[2 * j]);
      const jint y = wrapAdd(s->m_y, (*points)[2 * j + 1]);
      if (!boxContainsPoint(x, y, box)) continue;
      jint seg = -1, angle = 0;
      if (j < n - 1 && segmentAngleOf(s, j, &angle) && nearHorizontal(angle))
        seg = j;
      else if (j > 0 && segmentAngleOf(s, j - 1, &angle) && nearHorizontal(angle))
        seg = j - 1;
      if (seg < 0) continue;
      setParam(this, 0, s->m_id);
      setParam(this, 1, seg);
      break;
    }
  }
}

void cActor::attachToShapeMarks() {
  updateCollisionBox();
  IntArray* box = toWorldBox(m_collisionBox);
  for (cActor* s = listHead(kListAll); s; s = s->nextInList(kListAll)) {
    if (!s->hasExtraFlag(kExtraFlagShape)) continue;
    IntArray* points = shapePointsOf(s);
    if (!points || points->m_length < 4) return;
    const jint value = shapeValueOf(s);
    if (!(value & (kMarkFirst | kMarkSecond))) continue;
    const jint n = points->m_length / 2;
    for (jint j = 0; j < n; ++j) {
      const jint x = wrapAdd(s->m_x, (*points)[2 * j]);
      const jint y = wrapAdd(s->m_y, (*points)[2 * j + 1]);
      if (!boxContainsPoint(x, y, box)) continue;
      const jint seg = j > 0 ? j - 1 : 0;
      if (value & kMarkFirst) {
        setParam(this, 0, s->m_id);
        setParam(this, 1, seg);
        s->clearFlags(kFlagSwappedOut);
      } else {
        setParam(this, 2, s->m_id);
        setParam(this, 3, seg);
        s->setFlags(kFlagSwappedOut);
      }
      break;
    }
  }
}

// -------------------------------------------------- snapping, walking

void cActor::snapToSegment(jint ownerId, jint segment) {
  cActor* owner = findInList(ownerId, kListAll);
  if (!owner) return;
  recordContact(owner->m_id, (shapeValueOf(owner) & ~7) | kShapeContact | kSideGround, segment);
  m_y = wrapSub(m_y, kProbeLift);
  m_moveX = 0;
  m_moveY = wrapAdd(m_moveY, kProbeDepth);
  updateWorldBox(m_moveX, m_moveY, false);
  collideShape(this, owner, segment);
  applyMotion();
}

bool cActor::walkOntoNextSegment() {
  if (isOnGround() || m_prevGroundId < 0) return false;
  cActor* owner = findInList(m_prevGroundId, kListAll);
  if (!owner || !owner->hasExtraFlag(kExtraFlagShape)) return false;
  IntArray* points = shapePointsOf(owner);
  if (!points || points->m_length < 4) return false;
  const jint n = points->m_length / 2;
  const jint k = m_prevContactHigh;
  if (k < 0 || k >= n - 1) return false;

  const jint ax = (*points)[2 * k], ay = (*points)[2 * k + 1];
  const jint bx = (*points)[2 * k + 2], by = (*points)[2 * k + 3];
  const bool hasPrev = k > 0;
  const jint prevX = hasPrev ? (*points)[2 * k - 2] : 0;
  const bool hasNext = k + 2 < n;
  const jint nextX = hasNext ? (*points)[2 * k + 4] : 0;

  // The segment to continue on: k - 1 or k + 1 of this shape, or the first
  // segment of a shape starting at B, or the last of one ending at A.
  enum class Next { kNone, kPrev, kNext, kStartAtB, kEndAtA } next = Next::kNone;
  if (m_moveX > 0) {
    if (ax < bx)
      next = hasNext ? (nextX > bx ? Next::kNext : Next::kNone) : Next::kStartAtB;
    else if (ax > bx)
      next = hasPrev ? (prevX > ax ? Next::kPrev : Next::kNone) : Next::kEndAtA;
  } else if (m_moveX < 0) {
    if (ax > bx)
      // Without a next point its x counts as 0: the search runs only when
      // B lies right of the owner's origin.
      next = nextX < bx ? (hasNext ? Next::kNext : Next::kStartAtB) : Next::kNone;
    else if (ax < bx)
      next = hasPrev ? (prevX < ax ? Next::kPrev : Next::kNone) : Next::kEndAtA;
  }

  cActor* target = owner;
  jint seg = -1;
  switch (next) {
    case Next::kNone:
      return false;
    case Next::kPrev:
      seg = k - 1;
      break;
    case Next::kNext:
      seg = k + 1;
      break;
    case Next::kStartAtB:
    case Next::kEndAtA: {
      const bool atStart = next == Next::kStartAtB;
      const jint x = wrapAdd(owner->m_x, atStart ? bx : ax);
      const jint y = wrapAdd(owner->m_y, atStart ? by : ay);
      if (!findShapeEnd(owner->m_id, x, y, atStart)) return false;
      target = s_shapeEndActor;
      seg = s_shapeEndSegment;
      if (isNullRef(target)) return false;
      break;
    }
  }

  const jint savedY = m_y, savedMoveX = m_moveX, savedMoveY = m_moveY;
  jint savedWorld[4];
  const bool haveWorld = readBox(m_worldCollisionBox, savedWorld);
  m_y = wrapSub(m_y, kProbeLift);
  m_moveX = 0;
  m_moveY = wrapAdd(m_moveY, kProbeDepth);
  updateWorldBox(m_moveX, m_moveY, false);
  collideShape(this, target, seg);
  if (isOnGround()) {
    applyMotion();
    return true;
  }
  m_y = savedY;
  m_moveX = savedMoveX;
  m_moveY = savedMoveY;
  if (haveWorld)
    for (jint i = 0; i < 4; ++i) (*m_worldCollisionBox)[i] = savedWorld[i];
  return false;
}

bool cActor::walkOntoNextSegmentChecked() {
  if (m_state == 2 || m_state == 132) return false;
  return walkOntoNextSegment();
}

bool cActor::touchSegment(IntArray* box, cActor* owner, jint segment) {
  if (isNullRef(owner) || !touchesShapeSegment(box, owner, segment)) return false;
  if (owner->m_id != m_contactId) addTouched(jint(uint32_t(segment) | uint32_t(owner->m_id) << 16 | kShapeContact));
  return true;
}

// -------------------------------------------------------------- slopes

void cActor::followSlope() {
  if (!isOnGround()) return;
  const jint t = cGame::tan(m_angle);
  const jint p = wrapMul(t, m_velX);
  if (p >= kPixel) m_velY = wrapAdd(m_velY, p >> 8);
}

// ------------------------------------------------------------ the pair

void cActor::swapPair() {
  IntArray* p = m_params;
  if (isNullRef(p) || !p->m_data || p->m_length < 4) return;
  cActor* a = findInList((*p)[0], kListAll);
  cActor* b = findInList((*p)[2], kListAll);
  if (!a || !b) return;
  a->setFlags(kFlagSwappedOut);
  b->clearFlags(kFlagSwappedOut);
  const jint segA = (*p)[1], segB = (*p)[3];
  (*p)[0] = b->m_id;
  (*p)[1] = segB;
  (*p)[2] = a->m_id;
  (*p)[3] = segA;
  cHero* hero = cGame::s_hero;
  if (!isNullRef(hero)) hero->snapToSegment((*p)[0], (*p)[1]);
}
