// cActor's interface lookup, the record accessor, flags and facing, boxes
// and the queries of the behaviours. The update (actor_update.cpp), the
// shape and slope slots (actor_shapes.cpp) and the collision box
// (actor_contacts.cpp) live with the code they belong to.
#include <cstdlib>

#include "game/cgame.h"
#include "game/tables.h"
#include "gamelib/anim_player.h"
#include "gamelib/sprite.h"
#include "runtime/array.h"
#include "world/actor.h"
#include "world/hero.h"

namespace {

// Element i of a four-element box; the box must have been checked.
jint& at(IntArray* box, jint i) { return (*box)[i]; }

bool box4(const IntArray* box) { return !isNullRef(box) && box->m_data && box->m_length >= 4; }

}  // namespace

// -------------------------------------------------------------- slots

void* cActor::getInterface(jint classId) {
  // The result points at a member of this actor, so it is valid only as long as the actor is.
  switch (classId) {
    case kClass_IActorType:
      return &m_IActorType;
    case kClass_IConst:
      return &m_IConst;
    case kClass_IDef:
      return &m_IDef;
    default:
      return nullptr;
  }
}

// ------------------------------------------------------------- record

bool cActor::hasRecord() const { return !isNullRef(m_record) && m_record->m_data; }

// A stored 0 and a missing value look the same to the caller; the record's length tells them
// apart.
jint cActor::recordValueOf(const ShortArray* record, jint n) {
  if (isNullRef(record) || !record->m_data || n < 0 || n >= record->m_length) return 0;
  return (*record)[n];
}

jint cActor::recordValue(jint n) const { return recordValueOf(m_record, n); }

jint cActor::recordLength() const { return hasRecord() ? m_record->m_length : 0; }

// ------------------------------------------------------ flags, facing

bool cActor::isMirrored() const { return !isNullRef(m_anim) && (m_anim->m_flags & 1) != 0; }

// Negated as unsigned, so that the smallest jint wraps to itself instead of overflowing.
jint cActor::facingSign(jint value) const { return isMirrored() ? jint(0u - uint32_t(value)) : value; }

// Limits only the speed in the facing direction. With max 512 a mirrored actor at -700 is set to
// -512, while at +700 it keeps its speed.
void cActor::capSpeedX(jint max) {
  if (!isMirrored()) {
    if (m_velX > max) m_velX = max;
  } else if (m_velX < jint(0u - uint32_t(max))) {
    m_velX = jint(0u - uint32_t(max));
  }
}

bool cActor::isDying() const { return m_state == 20 || m_state == 21 || m_state == 22; }

// -------------------------------------------------- boxes, rectangles

IntArray* cActor::toWorldBox(IntArray* rel) {
  IntArray* out = m_scratchBox;
  if (!box4(rel) || !box4(out)) return out;
  const uint32_t x = uint32_t(m_x), y = uint32_t(m_y);
  // All four edges are read before the first write, so rel may be m_scratchBox itself. The next
  // call on this actor overwrites the result.
  const jint l = at(rel, 0), t = at(rel, 1), r = at(rel, 2), b = at(rel, 3);
  at(out, 0) = jint(x + uint32_t(l));
  at(out, 1) = jint(y + uint32_t(t));
  at(out, 2) = jint(x + uint32_t(r));
  at(out, 3) = jint(y + uint32_t(b));
  return out;
}

// Changes the caller's array, so a second call on the same box adds the position again.
IntArray* cActor::offsetBox(IntArray* box) {
  if (!box4(box)) return box;
  at(box, 0) = jint(uint32_t(at(box, 0)) + uint32_t(m_x));
  at(box, 2) = jint(uint32_t(at(box, 2)) + uint32_t(m_x));
  at(box, 1) = jint(uint32_t(at(box, 1)) + uint32_t(m_y));
  at(box, 3) = jint(uint32_t(at(box, 3)) + uint32_t(m_y));
  return box;
}

bool cActor::boxesOverlap(IntArray* a, IntArray* b) {
  if (!box4(a) || !box4(b)) return false;
  // The boxes are apart when one ends before the other starts on either axis. A right edge at 512
  // meets a left edge at 512 but not one at 513.
  return !(at(a, 2) < at(b, 0) || at(b, 2) < at(a, 0) || at(a, 3) < at(b, 1) || at(b, 3) < at(a, 1));
}

void cActor::getAnimFrameRect(IntArray* dest) {
  VXLibPlayer* p = m_anim;
  if (isNullRef(p) || isNullRef(p->m_sprite)) return;
  Bsprite* s = p->m_sprite;
  ShortArray* firsts = s->m_animFirstFrame;
  ByteArray* frames = s->m_aframeFrame;
  ByteArray* flags = s->m_aframeFlags;
  ShortArray* ax = s->m_aframeX;
  ShortArray* ay = s->m_aframeY;
  Array* rects = s->m_frameRects;
  if (isNullRef(firsts) || !firsts->m_data || isNullRef(frames) || !frames->m_data || isNullRef(flags) ||
      !flags->m_data || isNullRef(ax) || !ax->m_data || isNullRef(ay) || !ay->m_data || isNullRef(rects) ||
      !rects->m_data)
    return;
  // Indices from the sprite data: out of range means no frame.
  const jint anim = p->m_anim;
  if (anim < 0 || anim >= firsts->m_length) return;
  // The player's frame counts from the animation's first entry. The sum is 64-bit so that it
  // cannot wrap before the range test.
  const int64_t af = int64_t((*firsts)[anim]) + p->m_frame;
  if (af < 0 || af >= frames->m_length || af >= flags->m_length || af >= ax->m_length || af >= ay->m_length) return;
  const jint aflags = uint8_t((*flags)[jint(af)]);
  // Bits 6 and 7 of the flags extend the one-byte frame number to ten bits: frame byte 5 with
  // flags 0x40 gives 5 + 256 = 261.
  const jint frame = jint(uint8_t((*frames)[jint(af)])) + ((aflags & 0xC0) << 2);
  if (int64_t(frame) * 4 + 3 >= rects->m_length) return;
  const jint x = s->getFrameX(frame) + (*ax)[jint(af)];
  const jint y = s->getFrameY(frame) + (*ay)[jint(af)];
  const jint w = s->getFrameWidth(frame);
  const jint h = s->getFrameHeight(frame);
  // A flip set in both the animation frame and the player cancels out.
  const jint flip = aflags ^ p->m_flags;
  // A flip mirrors the box about the actor's origin: x 4 and width 10 span 4 to 14, flipped -14 to
  // -4.
  const jint left = (flip & 1) ? -(x + w) : x;
  const jint top = (flip & 2) ? -(y + h) : y;
  const jint right = left + w;
  const jint bottom = top + h;
  // The pixel box is shared by all actors and is written even when dest cannot take the result;
  // the next measurement replaces it.
  if (IntArray* px = s_scratchBoxA; box4(px)) {
    at(px, 0) = left;
    at(px, 1) = top;
    at(px, 2) = right;
    at(px, 3) = bottom;
  }
  if (!box4(dest)) return;
  at(dest, 0) = left << 8;
  at(dest, 1) = top << 8;
  at(dest, 2) = right << 8;
  at(dest, 3) = bottom << 8;
}

IntArray* cActor::getAnimFrameRectIfAny(IntArray* dest) {
  // A non-null result says only that an animation is set: getAnimFrameRect may still leave dest as
  // it was.
  if (isNullRef(m_anim) || m_anim->m_anim < 0) return nullptr;
  getAnimFrameRect(dest);
  return dest;
}

// ------------------------------------------------------------ queries

jint cActor::getDrawKey() {
  // The first match decides, so the order of the tests matters: in a real-time level even the hero
  // is keyed by its y, and elsewhere the hero flag wins over kFlagPaintFirst.
  if (cGame::s_realTimeLevel) return m_y;
  if (hasFlag(kFlagHero)) return 100;
  if (hasFlag(kFlagPaintFirst)) return 0;
  if (m_type == 33 && !isNullRef(m_anim) && m_anim->m_frame == 0) return 49;
  switch (m_type) {
    case 29:
    case 53:
      return 48;
    case 30:
      return 49;
    case 36:
      return 101;
    default:
      return kDrawKeyDefault;
  }
}

// Estimates the length without a square root, as 246/256 of the longer leg plus 102/256 of the
// shorter. Legs of 300 and 400 give (98400 + 30600) >> 8 = 503, where the exact length is 500. The
// weighted sum is held in 32 bits, so the legs must be small enough to keep it below 2^31.
jint cActor::approxDistance(jint dx, jint dy) {
  const uint32_t a = dx < 0 ? 0u - uint32_t(dx) : uint32_t(dx);
  const uint32_t b = dy < 0 ? 0u - uint32_t(dy) : uint32_t(dy);
  const jint ja = jint(a), jb = jint(b);
  const jint hi = ja > jb ? ja : jb;
  const jint lo = ja > jb ? jb : ja;
  return jint(uint32_t(246) * uint32_t(hi) + uint32_t(102) * uint32_t(lo)) >> 8;
}

// Only the horizontal distance counts, and a distance of exactly dist is still within. dist is in
// 8.8 like the positions.
bool cActor::isHeroWithin(jint dist) const {
  cHero* hero = cGame::s_hero;
  if (isNullRef(hero)) return false;
  const int64_t d = int64_t(m_x) - hero->m_x;
  return (d < 0 ? -d : d) <= dist;
}

bool cActor::isHitType(jint type) {
  if (type < 0 || type >= 128) return false;
  const jint words[4] = {s_hitTypes0, s_hitTypes1, s_hitTypes2, s_hitTypes3};
  // Each word holds 32 types, lowest bit first: type 70 is bit 6 of word 2.
  return ((uint32_t(words[type >> 5]) >> (type & 31)) & 1u) != 0;
}

// The caller must have set the hit-type filter, which is only read here. Candidates must lie less
// than range away horizontally; among them the smallest vertical distance wins, and the earlier
// one in the paint list wins a tie.
cActor* cActor::findNearestAbove() {
  const jint range = cGameTables::motionConstant(50);
  cActor* best = nullptr;
  int64_t bestDist = 0;
  for (cActor* a = listHead(kListPaint); a; a = a->nextInList(kListPaint)) {
    // Y grows downward, so a larger m_y is below this actor; one at the same height still counts.
    if (!isHitType(a->m_type) || a->m_y > m_y) continue;
    const int64_t dx = int64_t(a->m_x) - m_x;
    if ((dx < 0 ? -dx : dx) >= range) continue;
    const int64_t dist = int64_t(m_y) - a->m_y;
    if (!best || dist < bestDist) {
      best = a;
      bestDist = dist;
    }
  }
  return best;
}

bool cActor::isHeroWalkingOnLinked() {
  if (isNullRef(m_params) || !m_params->m_data || m_params->m_length < 4) return false;
  // The pair's active member: (*m_params)[0] is its id ([1] and [3] are
  // segment numbers, [2] the member passed through).
  cActor* linked = findInList((*m_params)[0], kListAll);
  cHero* hero = cGame::s_hero;
  if (!linked || isNullRef(hero)) return false;
  // A hero standing still on the linked actor does not count: it must be in state 1 with some
  // horizontal speed.
  return hero->m_groundId == linked->m_id && hero->m_state == 1 && hero->m_velX != 0;
}

void cActor::placeAt(cActor* other, bool liftByOwnTop, bool onTop) {
  if (isNullRef(other) || !box4(m_collisionBox) || !box4(other->m_collisionBox)) return;
  IntArray* own = m_collisionBox;
  IntArray* theirs = other->m_collisionBox;
  m_x = jint(uint32_t(other->m_x) + uint32_t(jint(uint32_t(at(own, 0)) + uint32_t(at(own, 2))) >> 1));
  uint32_t y = uint32_t(other->m_y) + uint32_t(onTop ? at(theirs, 1) : at(theirs, 3));
  // Puts this actor's top edge, rather than its position, on the chosen edge of other. With that
  // edge at 1024 and an own top of -8192, y becomes 9216, and 9216 - 8192 is 1024 again.
  if (liftByOwnTop) y -= uint32_t(at(own, 1));
  m_y = jint(y);
}
