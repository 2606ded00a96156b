// The game canvas: construction, the game thread's start and run loop, the
// frame (paint), pause and resume, and the canvas slots.
#include "game/cgame.h"

#include "classlib/system.h"
#include "classlib/thread.h"
#include "classlib/throwable.h"
#include "device/display.h"
#include "device/graphics.h"
#include "device/image.h"
#include "device/midlet.h"
#include "game/cgame_internal.h"
#include "game/vanto_skpi.h"
#include "game/xpr.h"
#include "gamelib/anim_player.h"
#include "gamelib/sprite.h"
#include "platform/log.h"
#include "platform/sync.h"
#include "runtime/application.h"
#include "runtime/array.h"
#include "runtime/exceptions.h"
#include "runtime/object_manager.h"
#include "runtime/statics.h"
#include "runtime/translated.h"

using Graphics = javax_microedition_lcdui_Graphics;
using Image = javax_microedition_lcdui_Image;

namespace gameflow {

bool takeException(const char* where) {
  java_lang_Throwable* e = getPendingException();
  if (!e || !isInstanceOf(e, kClass_java_lang_Exception)) return false;
  logPrintf("%s: exception (class %d) caught", where, int(e->classId()));
  clearPendingException();
  return true;
}

Bsprite* fontAt(jint font) {
  ObjectArray* fonts = cGame::s_fonts;
  if (isNullRef(fonts) || !fonts->m_data || font < 0 || font >= fonts->m_length) return nullptr;
  Object* o = fonts->get(font);
  return !isNullRef(o) && o->classId() == kClass_Bsprite ? static_cast<Bsprite*>(o) : nullptr;
}

void setFontPalette(jint font, jint palette) {
  if (Bsprite* f = fontAt(font)) f->setPalette(palette);
}

String* gameText(jint id, const char* where) {
  String* s = cGame::getString(id);
  return takeException(where) ? nullptr : s;
}

}  // namespace gameflow

// ------------------------------------------------------------ the class

Object* cGame::initHeader(void* block) { return constructObject<cGame>(block, kClassId); }

cGame* cGame::create() { return newObject<cGame>(kClassId); }

void* cGame::getInterface(jint classId) {
  switch (classId) {
    case kClass_java_lang_Runnable:
      return static_cast<java_lang_Runnable*>(this);
    case kClass_IActor:
      return &m_IActor;
    case kClass_IConst:
      return &m_IConst;
    case kClass_IDef:
      return &m_IDef;
    default:
      return javax_microedition_lcdui_Canvas::getInterface(classId);
  }
}

plat::CriticalSection& cGame::gameLock() { return ApplicationImpl::getInstance()->m_displayableLock; }

jlong cGame::tickCount() { return java_lang_System::currentTimeMillis(); }

jint cGame::clamp(jint v, jint lo, jint hi) {
  jint r = v < lo ? lo : v;
  return r > hi ? hi : r;
}

void cGame::makeCurrent(javax_microedition_lcdui_Displayable* d) {
  if (!isNullRef(s_display) && !isNullRef(d)) s_display->setCurrent(d);
}

void cGame::init(VantoSKPI* midlet, javax_microedition_lcdui_Display* display) {
  registerFields(this, &m_touchRects, &m_image, &m_imageGraphics, &m_savedGraphics);
  m_touchRects = nullptr;
  m_image = nullptr;
  m_imageGraphics = nullptr;
  m_savedGraphics = nullptr;
  m_tileCount = m_tileWidth = m_tileHeight = 0;
  m_frameStart.store(0);
  s_instance = this;
  s_runStatus.store(-1);
  s_inPaint.store(1);
  s_midlet = midlet;
  s_display = display;
  if (!isNullRef(display)) display->setCurrent(this);
  cGameKeys::initKeyMap();
  const jlong now = tickCount();
  s_lastPaintTime = now;
  m_frameStart.store(now);
  m_image = Image::createImageWithSize(1, 1);
  if (nullCheck(m_image)) m_imageGraphics = m_image->getGraphics();
  m_tileCount = 8;
  m_tileWidth = 80;
  m_tileHeight = 60;
  resetStateMachine();
}

void cGame::start(cGame* game) {
  if (s_runStatus.load() >= 0) return;
  s_screenWidth = 480;
  s_screenHeight = 640;
  s_keyFrameState.store(ByteArray::create(kKeyCount));
  s_keyState.store(ByteArray::create(kKeyCount));
  setRandomSeed(tickCount());
  s_runStatus.store(0);
  auto* thread = newObject<java_lang_Thread>(java_lang_Thread::kClassId);
  if (!nullCheck(thread)) return;
  thread->initWithRunnable(game);
  thread->start();
}

void cGame::sizeChanged(jint w, jint h) {
  s_screenWidth = w;
  s_screenHeight = h;
}

// The host calls the key and pointer slots inside the game lock; the
// canvas takes it once more, so that a caller of its own (the touch input
// on the game thread) is inside it as well.
void cGame::keyPressed(jint keyCode) {
  plat::Lock lock(gameLock());
  cGameKeys::keyPressed(keyCode);
}
void cGame::keyReleased(jint keyCode) {
  plat::Lock lock(gameLock());
  cGameKeys::keyReleased(keyCode);
}
void cGame::pointerPressed(jint x, jint y) {
  plat::Lock lock(gameLock());
  cGameDraw::pointerPressed(x, y);
}
void cGame::pointerReleased(jint x, jint y) {
  plat::Lock lock(gameLock());
  cGameDraw::pointerReleased(x, y);
}
void cGame::pointerDragged(jint x, jint y) {
  plat::Lock lock(gameLock());
  cGameDraw::pointerDragged(x, y);
}

// ------------------------------------------------------------ run loop

void cGame::run() {
  makeCurrent(this);
  s_inPaint.store(0);
  while (s_runStatus.load() >= 0) {
    if (s_paused.load()) {
      const jlong now = tickCount();
      if (now < m_frameStart.load()) m_frameStart.store(now);
      java_lang_Thread::sleep(1);
    } else {
      repaint();
      serviceRepaints();
      s_redrawAll.store(0);
      const jlong now = tickCount();
      if (now < m_frameStart.load()) m_frameStart.store(now);
      const jlong rest = jlong(s_framePeriod) - (now - m_frameStart.load());
      java_lang_Thread::sleep(rest > 1 ? rest : 1);
      m_frameStart.store(tickCount());
    }
    if (getPendingException()) {
      // An exception of the loop ends the game; any other throwable leaves
      // the thread with it pending.
      if (!gameflow::takeException("cGame::run")) return;
      s_runStatus.store(-1);
    }
  }
  s_keyState.store(nullptr);
  s_keyFrameState.store(nullptr);
  s_stringTable = nullptr;
  javax_microedition_midlet_MIDlet::notifyDestroyed();
}

// --------------------------------------------------------------- paint

void cGame::updateFrameStep() {
  if (s_realTimeLevel) {
    s_frameFactor = s_frameMs * 256 / 1000;
  } else {
    s_frameMs = kFixedFrameMs;
    s_frameFactor = kFixedFrameFactor;
  }
}

namespace {

// The Graphics of the screen effects' off-screen image, made once per
// image; null without one.
Graphics* effectGraphics() {
  Image* img = cGame::s_frameImage;
  if (isNullRef(img)) return nullptr;
  if (cGame::s_effectGraphicsImage != img || isNullRef(cGame::s_effectGraphics)) {
    cGame::s_effectGraphics = img->getGraphics();
    cGame::s_effectGraphicsImage = img;
  }
  return isNullRef(cGame::s_effectGraphics) ? nullptr : cGame::s_effectGraphics;
}

// Reads parameter 4 of effect 1 and clears it; 0 without that slot.
jint takeOverlaySkip() {
  ObjectArray* params = cGame::s_effectParams;
  if (isNullRef(params) || params->m_length <= 1) return 0;
  Object* p = params->get(1);
  if (isNullRef(p) || p->classId() != kClass_IntArray) return 0;
  auto* a = static_cast<IntArray*>(p);
  if (a->m_length <= 4) return 0;
  const jint v = (*a)[4];
  (*a)[4] = 0;
  return v;
}

}  // namespace

void cGame::paint(Graphics* g) {
  plat::Lock lock(gameLock());
  // 1-2: the guard, tested and set inside the lock.
  s_screenGraphics = g;
  if (s_paused.load() || s_inPaint.load()) return;
  s_inPaint.store(1);
  // 3.
  updateKeyStates();
  // 4: the frame interval as a 32-bit difference, clamped to 0..1000.
  const jlong now = tickCount();
  const jint delta = jint(uint32_t(uint64_t(now) - uint64_t(s_lastPaintTime)));
  s_frameMs = clamp(delta, 0, kMaxFrameMs);
  s_frameTime = now;
  s_lastPaintTime = now;
  s_frameCounter = jint(uint32_t(s_frameCounter) + 1u);
  // 5: the drawing target.
  Graphics* target = g;
  bool offscreen = false;
  if (s_effectsAllowed && isScreenEffectActive()) {
    if (Graphics* eg = effectGraphics()) {
      target = eg;
      offscreen = true;
    }
  }
  s_graphics = target;
  s_frameGraphics = target;
  // 6-7.
  updateFrameStep();
  tick();
  // 8.
  if (!isNullRef(s_graphics)) s_graphics->setClip(0, 0, 480, 640);
  // 9: a throwable that escapes the tick ends the game; paint raises
  // nothing to its caller.
  if (java_lang_Throwable* e = getPendingException()) {
    logPrintf("cGame::paint: the tick raised (class %d); the game ends", int(e->classId()));
    clearPendingException();
    s_runStatus.store(-1);
  } else if (s_effectsAllowed) {
    // The frame drawn off-screen reaches the screen unless the overlay's
    // parameter asks to skip this one copy; the one-frame request is then
    // done.
    const jint skip = (s_effectBits & kScreenEffectMask) != 0 ? takeOverlaySkip() : 0;
    if (offscreen) {
      if (skip == 0 && !isNullRef(g)) g->drawImage(s_frameImage, 0, 0, 0);
      s_screenEffectRequests = 0;
    }
  }
  // 10.
  s_inPaint.store(0);
  s_screenGraphics = nullptr;
}

// ------------------------------------------------------ pause and resume

void cGame::hideNotify() {
  plat::Lock lock(gameLock());
  // A second pause (the host's pauseApp and hideNotify come in a pair)
  // changes nothing: channel 0 is already stopped and the recorded track
  // must survive for the resume.
  if (s_paused.load()) return;
  if (s_state == kStatePromotion && tickEntries().promotionSetPaused) tickEntries().promotionSetPaused(1);
  dispatchState(kMsgPause);
  bool failed = false;
  if (getPendingException()) {
    // An exception of the pause message is printed and the sound steps are
    // skipped; the game still becomes paused. Any other throwable goes on
    // to the caller.
    if (!gameflow::takeException("cGame::hideNotify")) return;
    failed = true;
  }
  if (!failed) {
    if (!VXLibPlayer::isSoundPlaying(kMusicChannel)) {
      s_musicToResume = -1;
      s_musicLoop = 0;
    }
    VXLibPlayer::stopAllSounds();
  }
  s_paused.store(1);
}

namespace {

// States in which a resume leaves the recorded track off.
bool musicStaysOff() {
  const jint s = cGame::s_state;
  if (s == 11 || s == 14 || s == 26) return true;
  return (s == 29 || s == 12) && cGame::s_previousState == 11;
}

}  // namespace

void cGame::showNotify() {
  plat::Lock lock(gameLock());
  if (s_state == kStatePromotion && tickEntries().promotionSetPaused) tickEntries().promotionSetPaused(0);
  dispatchState(kMsgResume);
  if (getPendingException()) {
    if (!gameflow::takeException("cGame::showNotify")) return;
  } else if (!musicStaysOff() && s_musicToResume != -1) {
    playMusic(s_musicToResume, s_musicLoop);
  }
  if (!s_paused.load()) return;
  const jlong now = tickCount();
  s_frameTime = now;
  s_lastPaintTime = now;
  m_frameStart.store(now);
  s_paused.store(0);
  makeCurrent(this);
  s_redrawAll.store(1);
  if (!s_inPaint.load()) repaint();
  resetKeys();
}

// ---------------------------------------------------------- registration

void registerGameClasses() {
  registerHeaderInitializer(kClass_cGame, sizeof(cGame), &cGame::initHeader);
  registerStaticFieldGroup({"cGame", cGame::staticRoots, cGame::clearStatics});
  registerStaticFieldGroup({"cGame saves", cGame::saveStaticRoots, cGame::clearSaveStatics});
  setClassInitializer(InitStep::kGame, cGame::clinit);
  registerLoadingClasses();
  registerMenuClasses();
  registerDialogClasses();
  registerFrontEndClasses();
  registerInGameClasses();
  registerHudClasses();
  registerTouchClasses();
  XPR::registerClass();
  XPR::registerScreen();
}
