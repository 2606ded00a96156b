/*
 * Steps one sprite animation through its frames by elapsed time and paints the current frame.
 * setAnim or setAnimRestart chooses the animation and its number of runs, update then moves the
 * frame, the loop count and the done flag, and render hands the frame to the sprite. Durations
 * come from the sprite's tables times s_animTimeUnit, so clinit has to run first: with a unit of 0
 * update never advances. While m_anim is negative, update and render return at once.
 */
#include "gamelib/anim_player.h"

#include "gamelib/cgame_shared.h"
#include "gamelib/effects.h"
#include "gamelib/sprite.h"
#include "runtime/array.h"
#include "runtime/object_manager.h"
#include "runtime/statics.h"
#include "runtime/translated.h"

jint VXLibPlayer::s_animTimeUnit = 0;

namespace {

// Parameter slot index of an effect's array; nothing when the table, the
// array or the slot is missing.
void setEffectParam(jint effect, jint index, jint value) {
  ObjectArray* params = cGameEffects::s_effectParams;
  if (isNullRef(params) || !params->m_data || effect >= params->m_length) return;
  Object* p = params->get(effect);
  // The class is checked before the cast, since the table holds plain object references.
  if (isNullRef(p) || p->classId() != kClass_IntArray) return;
  auto* a = static_cast<IntArray*>(p);
  if (a->m_data && index < a->m_length) (*a)[index] = value;
}

}  // namespace

// ------------------------------------------------------------ the class

void* VXLibPlayer::getInterface(jint classId) {
  if (classId == kClass_java_lang_Runnable) return static_cast<java_lang_Runnable*>(this);
  return Object::getInterface(classId);
}

void VXLibPlayer::run() { runSoundLoop(); }

Object* VXLibPlayer::initHeader(void* block) { return constructObject<VXLibPlayer>(block, kClassId); }

void VXLibPlayer::reset() {
  m_x = m_y = 0;
  m_flags = 0;
  m_sprite = nullptr;
  m_anim = -1;
  m_frame = 0;
  m_time = 0;
  m_loops = 1;
  m_done = 1;
  m_alpha = -1;
  m_scale = -1;
}

void VXLibPlayer::initFields() {
  m_x = m_y = m_flags = 0;
  m_sprite = nullptr;
  m_anim = m_frame = m_time = m_loops = 0;
  m_done = 0;
  m_alpha = m_scale = 0;
  registerFields(this, &m_sprite);
}

void VXLibPlayer::init() {
  registerFields(this, &m_sprite);
  reset();
}

void VXLibPlayer::initWithSprite(Bsprite* sprite, jint x, jint y) {
  init();
  m_sprite = sprite;
  m_x = x;
  m_y = y;
  setFrame(0);
  m_loops = -2;
  m_done = 0;
}

VXLibPlayer* VXLibPlayer::create() {
  auto* p = newObject<VXLibPlayer>(kClassId);
  if (p) p->init();
  return p;
}

VXLibPlayer* VXLibPlayer::VXLibPlayer_sprite(Bsprite* sprite, jint x, jint y) {
  auto* p = newObject<VXLibPlayer>(kClassId);
  if (p) p->initWithSprite(sprite, x, y);
  return p;
}

// ------------------------------------------------------ animation control

jint VXLibPlayer::getFrameCount() {
  if (m_anim < 0) return -1;
  if (!nullCheck(m_sprite)) return 0;
  return m_sprite->getAnimFrameCount(m_anim);
}

jint VXLibPlayer::getFrameDuration() {
  if (m_anim < 0 || !nullCheck(m_sprite)) return 0;
  // The tables run through all animations: a first frame of 10 and frame 2 read entry 12, and a
  // byte of 3 there lasts 3 * 62 = 186 ms.
  const jint i = wrapAdd(Array::get16(m_sprite->m_animFirstFrame, m_anim), m_frame);
  CHECK_PENDING(1, 0);
  const jint units = Array::get8(m_sprite->m_aframeTime, i) & 0xFF;
  CHECK_PENDING(2, 0);
  return wrapMul(units, s_animTimeUnit);
}

jint VXLibPlayer::setFrame(jint frame) {
  if (m_anim < 0) return -1;
  const jint count = getFrameCount();
  CHECK_PENDING(1, -1);
  // No caller passes a negative frame; it would index before the
  // animation's frames, so it starts the animation instead.
  if (frame < 0) frame = 0;
  // Wraps round, so frame 6 of 4 becomes 2; a count of 0 skips the division.
  if (count > 0 && frame >= count) frame %= count;
  m_frame = frame;
  m_time = 0;
  return frame;
}

void VXLibPlayer::setAnim(jint anim, jint loops) {
  // Asking again for the running animation changes nothing, not even its loop count; a finished
  // one starts over.
  if (!m_done && anim == m_anim) return;
  m_anim = anim;
  setFrame(0);
  // The stored number excludes the current run: 1 becomes 0, 3 becomes 2, and 0 becomes -1, which
  // is endless.
  m_loops = wrapSub(loops, 1);
  m_done = 0;
}

void VXLibPlayer::setAnimRestart(jint anim, jint loops, jboolean restart) {
  if (restart && (m_done || m_anim >= 0)) {
    // Dropping the number makes setAnim see a different animation, so it restarts even the one
    // that is running.
    m_anim = -1;
    setFrame(0);
    m_loops = 0;
    m_done = 0;
  }
  setAnim(anim, loops);
}

void VXLibPlayer::setSprite(Bsprite* sprite) {
  m_sprite = sprite;
  // The old animation number belongs to the previous sprite's tables, so it is dropped, and
  // nothing is painted until an animation is set again.
  if (m_done || m_anim >= 0) {
    m_anim = -1;
    setFrame(0);
    m_loops = -2;
    m_done = 0;
  }
}

jboolean VXLibPlayer::isAnimDone() {
  if (m_anim < 0) return 1;
  if (m_loops < 0) return 0;
  return m_done;
}

// ------------------------------------------------------ update and render

void VXLibPlayer::update(jint dt) {
  if (m_done || m_anim < 0) return;
  const jint d = getFrameDuration();
  CHECK_PENDING(1);
  // A frame of duration 0 stays for good, and its time does not grow either.
  if (d == 0) return;
  if (m_time >= d) {
    // The excess is carried into the next frame: 200 ms in a frame of 186 leaves 14.
    m_time = wrapSub(m_time, d);
    const jint count = getFrameCount();
    CHECK_PENDING(2);
    if (m_frame < count - 1) {
      ++m_frame;
    } else if (m_loops != 0) {
      // Negative counts are left alone, which keeps the animation endless.
      if (m_loops > 0) --m_loops;
      m_frame = 0;
    } else {
      // The last frame stays current, and render goes on painting it because it does not test
      // m_done.
      m_done = 1;
    }
  }
  m_time = wrapAdd(m_time, dt);
}

void VXLibPlayer::updateFrameTime() { update(cGameShared::s_frameMs); }

void VXLibPlayer::render() {
  if (m_anim < 0) return;
  // Scale takes precedence: with both set, alpha travels in slot 2 of the scale effect, and the
  // alpha effect is enabled only without a scale.
  if (m_scale != -1) {
    cGameEffects::enableEffect(cGameEffects::kEffectScale, 0);
    setEffectParam(cGameEffects::kEffectScale, 1, m_scale);
    if (m_alpha != -1) setEffectParam(cGameEffects::kEffectScale, 2, m_alpha);
  } else if (m_alpha != -1) {
    cGameEffects::enableEffect(cGameEffects::kEffectAlpha, 0);
    setEffectParam(cGameEffects::kEffectAlpha, 1, m_alpha);
  }
  if (nullCheck(m_sprite))
    m_sprite->paintAnimFrame(cGameShared::s_graphics, m_anim, m_frame, m_x, m_y, m_flags, 0, 0);
  // The effects end with this player's paint, a pending exception's
  // included.
  cGameEffects::s_effectBits &= ~kRenderEffectMask;
}

// ------------------------------------------------------------- statics

void VXLibPlayer::clinit() {
  s_animTimeUnit = 62;
  VXLibPlayerSound::clinitDefaults();
  VXLibPlayerTiles::clinitDefaults();
}

void VXLibPlayer::clearStatics() { s_animTimeUnit = 0; }

Object** const* VXLibPlayer::staticRoots(int* count) {
  *count = 0;
  // The class has no static object references to report.
  return nullptr;
}

void registerAnimPlayerClasses() {
  registerHeaderInitializer(kClass_VXLibPlayer, sizeof(VXLibPlayer), VXLibPlayer::initHeader);
  registerStaticFieldGroup({"VXLibPlayer animation", VXLibPlayer::staticRoots, VXLibPlayer::clearStatics});
  setClassInitializer(InitStep::kSoundPlayer, VXLibPlayer::clinit);
}
