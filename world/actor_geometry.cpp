// Boxes in the world: the world collision box widened over the frame's
// displacement, the box overlap and containment tests, the collision
// rectangles of animation frames, placement by a reference rectangle, the
// ground test, and the camera view tests of world boxes.
//
// Boxes are int[4] (left, top, right, bottom) in 8.8 pixels with edges
// included. Sprite indices come from the sprite's data: an animation,
// animation frame or frame that its tables do not hold is no frame (the
// box is left as it was), never a pending exception. Game thread only; no
// allocation.
#include "game/cgame.h"
#include "gamelib/anim_player.h"
#include "gamelib/sprite.h"
#include "runtime/array.h"
#include "runtime/exceptions.h"
#include "runtime/translated.h"
#include "world/actor.h"

namespace {

constexpr jint kViewBandDepth = 480 * 256;

// The four values of a box; false (nothing read) for a missing box or one
// shorter than four values. A missing box is logged as a failed null check.
bool readBox(IntArray* box, jint out[4]) {
  if (!nullCheck(box) || box->m_length < 4) return false;
  for (jint k = 0; k < 4; ++k) out[k] = (*box)[k];
  return true;
}

bool overlaps(const jint a[4], jint left, jint top, jint right, jint bottom) {
  return !(a[2] < left || right < a[0] || a[3] < top || bottom < a[1]);
}

// Whether the sprite's tables hold animation frame aframe of animation anim
// and the frame it shows, so that the sprite's collision-rectangle read
// cannot go past them.
bool holdsAnimFrame(const Bsprite* s, jint anim, jint aframe) {
  ShortArray* firsts = s->m_animFirstFrame;
  if (isNullRef(firsts) || anim < 0 || anim >= firsts->m_length) return false;
  const jint i = wrapAdd((*firsts)[anim], aframe);
  ByteArray* frames = s->m_aframeFrame;
  ByteArray* flags = s->m_aframeFlags;
  if (i < 0 || isNullRef(frames) || isNullRef(flags) || i >= frames->m_length || i >= flags->m_length)
    return false;
  const jint frame = jint(uint8_t((*frames)[i])) | (jint(uint8_t((*flags)[i])) & 0xC0) << 2;
  ShortArray* collisionFirsts = s->m_frameFirstCollision;
  // Without collision data the sprite writes nothing: no rectangle.
  if (isNullRef(collisionFirsts)) return false;
  return frame + 1 < collisionFirsts->m_length;
}

}  // namespace

// --------------------------------------------------------- world box

void cActor::updateWorldBox(jint dx, jint dy, bool keep) {
  jint rel[4];
  IntArray* world = m_worldCollisionBox;
  if (!readBox(m_collisionBox, rel) || !nullCheck(world) || world->m_length < 4) return;
  if (rel[2] == rel[0] || rel[3] == rel[1]) {
    for (jint k = 0; k < 4; ++k) (*world)[k] = 0;
    return;
  }
  if (!keep) {
    (*world)[0] = wrapAdd(m_x, rel[0]);
    (*world)[1] = wrapAdd(m_y, rel[1]);
    (*world)[2] = wrapAdd(m_x, rel[2]);
    (*world)[3] = wrapAdd(m_y, rel[3]);
  }
  if (dx < 0)
    (*world)[0] = wrapAdd((*world)[0], dx);
  else
    (*world)[2] = wrapAdd((*world)[2], dx);
  if (dy < 0)
    (*world)[1] = wrapAdd((*world)[1], dy);
  else
    (*world)[3] = wrapAdd((*world)[3], dy);
}

// ------------------------------------------------------- box tests

bool cActor::sweptBoxesOverlap(IntArray* a, IntArray* b) {
  jint p[4], q[4];
  if (!readBox(a, p) || !readBox(b, q)) return false;
  if (p[2] == p[0] || q[2] == q[0]) return false;
  return overlaps(p, q[0], q[1], q[2], q[3]);
}

bool cActor::boxOverlapsRect(IntArray* box, jint left, jint top, jint right, jint bottom) {
  jint p[4];
  if (!readBox(box, p)) return false;
  return overlaps(p, left, top, right, bottom);
}

bool cActor::boxContainsPoint(jint x, jint y, IntArray* box) {
  jint p[4];
  if (!readBox(box, p)) return false;
  return p[0] <= x && x <= p[2] && p[1] <= y && y <= p[3];
}

// ------------------------------------------------ animation-frame boxes

bool cActor::getCurrentFrameBox(jint rectIndex, IntArray* out) {
  VXLibPlayer* p = m_anim;
  if (isNullRef(p) || p->m_anim < 0) return false;
  return getAnimFrameBox(p->m_anim, p->m_frame, rectIndex, out);
}

bool cActor::getAnimFrameBox(jint anim, jint aframe, jint rectIndex, IntArray* out) {
  VXLibPlayer* p = m_anim;
  if (isNullRef(p) || isNullRef(p->m_sprite)) return false;
  if (!nullCheck(out) || out->m_length < 4) return false;
  Bsprite* s = p->m_sprite;
  if (!holdsAnimFrame(s, anim, aframe)) return false;

  jint saved[4];
  for (jint k = 0; k < 4; ++k) saved[k] = (*out)[k];
  const bool pendingBefore = getPendingException() != nullptr;
  s->getAnimFrameCollisionRect(anim, aframe, rectIndex, out, p->m_flags, false);
  if (!pendingBefore && getPendingException() != nullptr) {
    // The sprite's rectangle table is shorter than its frames say.
    clearPendingException();
    for (jint k = 0; k < 4; ++k) (*out)[k] = saved[k];
    return false;
  }

  const jint x = wrapAdd((*out)[0], getAnimMoveX());
  const jint y = wrapAdd((*out)[1], getAnimMoveY());
  const jint right = wrapAdd(x, (*out)[2]);
  const jint bottom = wrapAdd(y, (*out)[3]);
  (*out)[0] = wrapShl(x, 8);
  (*out)[1] = wrapShl(y, 8);
  (*out)[2] = wrapShl(right, 8);
  (*out)[3] = wrapShl(bottom, 8);
  return true;
}

void cActor::placeByReferenceBox(jint x, jint y) {
  IntArray* box = s_scratchBoxA;
  // Without the reference frame the scratch box would still hold another
  // query's values: the actor is not moved.
  if (!getAnimFrameBox(0, 0, 1, box)) return;
  m_x = wrapSub(x, wrapAdd((*box)[0], (*box)[2]) >> 1);
  m_y = wrapSub(y, wrapAdd((*box)[1], (*box)[3]) >> 1);
}

// ------------------------------------------------------------ view tests

bool cGameWorld::isBoxInView(IntArray* box) { return isBoxNearView(box, 0); }

bool cGameWorld::isBoxNearView(IntArray* box, jint margin) {
  jint b[4], v[4];
  if (!readBox(box, b) || !readBox(cGame::s_viewRect, v)) return false;
  return overlaps(b, wrapSub(v[0], margin), wrapSub(v[1], margin), wrapAdd(v[2], margin), wrapAdd(v[3], margin));
}

bool cGameWorld::isBoxInViewBand(IntArray* box) {
  jint b[4], v[4];
  if (!readBox(box, b) || !readBox(cGame::s_viewRect, v)) return false;
  return v[1] < b[3] && b[1] < wrapAdd(v[3], kViewBandDepth);
}
