/*
 * Turns landscape game coordinates into calls on the portrait screen's Graphics and records
 * touches for the game. The rotated wrappers share gameGraphics, so a null game Graphics drops the
 * call with a log line. The pointer slots store raw screen coordinates in the atomics, then give
 * the turned point to the promotion's hit test and write the promotion's words through the
 * registered addresses. Those addresses are copied out under a lock for each touch, and the hit
 * test runs after the lock is released.
 */
#include "gamelib/screen_draw.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "device/font.h"
#include "device/graphics.h"
#include "device/image.h"
#include "gamelib/cgame_shared.h"
#include "gamelib/effects.h"
#include "gamelib/sprite.h"
#include "platform/log.h"
#include "runtime/array.h"
#include "runtime/statics.h"
#include "runtime/translated.h"

std::atomic<jbyte> cGameDraw::s_pointerDown{0};
std::atomic<jbyte> cGameDraw::s_pointerDragSync{0};
std::atomic<jbyte> cGameDraw::s_pointerUp{0};
std::atomic<jint> cGameDraw::s_pointerPressX{0};
std::atomic<jint> cGameDraw::s_pointerPressY{0};
std::atomic<jint> cGameDraw::s_pointerDragX{0};
std::atomic<jint> cGameDraw::s_pointerDragY{0};
std::atomic<jint> cGameDraw::s_pointerX{0};
std::atomic<jint> cGameDraw::s_pointerY{0};

namespace {

using Graphics = javax_microedition_lcdui_Graphics;
using Image = javax_microedition_lcdui_Image;

// The promotion's hooks; the pointer slots run on the UI thread (and the
// touch tests on the game thread), the registration at start-up.
std::mutex g_hooksLock;
PromotionPointerHooks g_hooks;

// Returning a copy lets the hit test run without the lock, so a hook may register new hooks
// without blocking on this non-recursive mutex.
PromotionPointerHooks currentHooks() {
  std::lock_guard<std::mutex> lock(g_hooksLock);
  return g_hooks;
}

void store(std::atomic<jint>* word, jint value) {
  if (word) word->store(value);
}

// The promotion's action for the screen point (x, y), tested as the game
// point (y, 480 - x).
jint promotionAction(const PromotionPointerHooks& hooks, jint x, jint y) {
  if (!hooks.getPointerAction) return 0;
  // The screen point (100, 200) is tested as the game point (200, 380).
  return hooks.getPointerAction(y, wrapSub(cGameDraw::kScreenWidth, x));
}

// A non-zero action of a press or drag: the promotion's pressed action,
// and in list mode its pressed selection.
void storePressedAction(const PromotionPointerHooks& hooks, jint action) {
  // A zero action leaves the pressed words as they are; a drag has already cleared pressedAction
  // by then.
  if (action == 0) return;
  store(hooks.pressedAction, action);
  if (hooks.listMode && hooks.listMode->load() != 0 && hooks.currentSelection) {
    store(hooks.pressedSelection, hooks.currentSelection->load());
  }
}

// The game Graphics, or null with the failed null check logged.
Graphics* gameGraphics() {
  Graphics* g = cGameShared::s_graphics;
  return nullCheck(g) ? g : nullptr;
}

// 480 - y - h of a game rectangle: its screen x.
jint screenX(jint y, jint h) { return wrapSub(wrapSub(cGameDraw::kScreenWidth, y), h); }

}  // namespace

void cGameDraw::setPromotionPointerHooks(const PromotionPointerHooks& hooks) {
  std::lock_guard<std::mutex> lock(g_hooksLock);
  g_hooks = hooks;
}

// ------------------------------------------------------- rotated wrappers

void cGameDraw::fillRectRotated(jint x, jint y, jint w, jint h) {
  if (Graphics* g = gameGraphics()) g->fillRect(screenX(y, h), x, h, w);
}

void cGameDraw::drawRectRotated(jint x, jint y, jint w, jint h) {
  if (Graphics* g = gameGraphics()) g->drawRect(screenX(y, h), x, h, w);
}

void cGameDraw::setClipRotated(jint x, jint y, jint w, jint h) {
  if (Graphics* g = gameGraphics()) g->setClip(screenX(y, h), x, h, w);
}

void cGameDraw::drawRoundRectRotated(jint x, jint y, jint w, jint h, jint arcW, jint arcH) {
  // The arc sizes trade places along with w and h, because the game's horizontal axis is the
  // screen's vertical one.
  if (Graphics* g = gameGraphics()) g->drawRoundRect(screenX(y, h), x, h, w, arcH, arcW);
}

void cGameDraw::fillRoundRectRotated(jint x, jint y, jint w, jint h, jint arcW, jint arcH) {
  if (Graphics* g = gameGraphics()) g->fillRoundRect(screenX(y, h), x, h, w, arcH, arcW);
}

void cGameDraw::drawLineRotated(jint x1, jint y1, jint x2, jint y2) {
  // A point has no height to subtract: the line (10, 20) to (30, 100) becomes (460, 10) to (380,
  // 30).
  if (Graphics* g = gameGraphics()) g->drawLine(wrapSub(kScreenWidth, y1), x1, wrapSub(kScreenWidth, y2), x2);
}

void cGameDraw::drawImageRotated(Image* img, jint x, jint y, jint anchor) {
  if (!nullCheck(img)) return;
  jint w = img->getWidth();
  jint h = img->getHeight();
  if (w <= 0 || h <= 0) return;
  if (Graphics* g = gameGraphics()) g->drawRegion(img, 0, 0, w, h, kTransRot90, screenX(y, h), x, anchor);
}

// ------------------------------------------------------------ other drawing

void cGameDraw::drawRegionClipped(Image* img, jint sx, jint sy, jint w, jint h, jint transform, jint x, jint y,
                                  jint anchor) {
  if (!nullCheck(img)) return;
  // The 64-bit sums cannot overflow for any jint input. A region with sx -4 and w 20 becomes left
  // 0, width 16, and what remains is still drawn at x, y. Without the cut, MIDP's drawRegion would
  // reject a region reaching beyond the image.
  int64_t left = sx, top = sy, width = w, height = h;
  if (left < 0) {
    width += left;
    left = 0;
  }
  if (top < 0) {
    height += top;
    top = 0;
  }
  width = std::min<int64_t>(width, int64_t(img->getWidth()) - left);
  height = std::min<int64_t>(height, int64_t(img->getHeight()) - top);
  if (width <= 0 || height <= 0) return;
  if (Graphics* g = gameGraphics()) {
    g->drawRegion(img, jint(left), jint(top), jint(width), jint(height), transform, x, y, anchor);
  }
}

void cGameDraw::drawPixelsTransformed(Graphics* g, IntArray* pixels, jint offset, jint scan, jint x, jint y, jint w,
                                      jint h, jboolean alpha, jint /*unused*/, jint transform) {
  if (transform != 0) {
    // Transforms 4 to 7 exchange the sides: a 10 x 20 block is drawn 20 x 10 with a scan of 20.
    if (transform & 4) std::swap(w, h);
    // The turned block starts the buffer it is written to and is w wide.
    pixels = ASprite::transformPixels(pixels, w, h, transform);
    if (!pixels) return;
    offset = 0;
    scan = w;
  }
  cGameEffects::drawPixels(g, pixels, offset, scan, x, y, w, h, alpha);
}

void cGameDraw::fillRectWithTile(Graphics* g, jint x, jint y, jint w, jint h) {
  Graphics* game = gameGraphics();
  if (!game || !nullCheck(g)) return;
  const int64_t cx = game->getClipX(), cy = game->getClipY();
  const int64_t cr = cx + game->getClipWidth(), cb = cy + game->getClipHeight();
  const int64_t left = std::max<int64_t>(cx, x), top = std::max<int64_t>(cy, y);
  const int64_t right = std::min<int64_t>(int64_t(x) + w, cr), bottom = std::min<int64_t>(int64_t(y) + h, cb);
  if (right <= left || bottom <= top) return;
  Image* tile = cGameEffects::s_colorTile;
  if (!nullCheck(tile)) return;
  // The clip is restored field for field, exactly as it was.
  const jint saved[4] = {game->m_clipX1, game->m_clipY1, game->m_clipX2, game->m_clipY2};
  // Tiles are laid whole from the top left corner and may overhang the right and bottom edges. A
  // width of 40 takes tiles at 0, 16 and 32, the last reaching 48, and this clip cuts the extra 8
  // when g is the game Graphics. The early returns all come before this line, so none leaves the
  // clip changed.
  game->setClip(jint(left), jint(top), jint(right - left), jint(bottom - top));
  for (int64_t tx = left; tx < right; tx += kTileSize) {
    for (int64_t ty = top; ty < bottom; ty += kTileSize) g->drawImage(tile, jint(tx), jint(ty), 0);
  }
  game->m_clipX1 = saved[0];
  game->m_clipY1 = saved[1];
  game->m_clipX2 = saved[2];
  game->m_clipY2 = saved[3];
}

void cGameDraw::drawRectAA(Graphics* g, jint x, jint y, jint w, jint h, jint argb) {
  const jint rgb = argb & 0xFFFFFF;
  // The unsigned cast keeps the shift from spreading the sign bit: 0x80FF0000 gives alpha 128, not
  // -128.
  const jint a = jint(uint32_t(argb) >> 24);
  const jint r = wrapAdd(x, w), b = wrapAdd(y, h);
  // For (10, 10, 20, 5) the four lines run (11, 10) to (30, 10), (10, 10) to (10, 15), (30, 15) to
  // (30, 10) and (31, 15) to (10, 15).
  cGameEffects::drawAlphaLine(g, wrapAdd(x, 1), y, r, y, rgb, a, a);
  cGameEffects::drawAlphaLine(g, x, y, x, b, rgb, a, a);
  cGameEffects::drawAlphaLine(g, r, b, r, y, rgb, a, a);
  cGameEffects::drawAlphaLine(g, wrapAdd(r, 1), b, x, b, rgb, a, a);
}

void cGameDraw::fillRectOn(Graphics* g, jint x, jint y, jint w, jint h) {
  if (nullCheck(g)) g->fillRect(x, y, w, h);
}

void cGameDraw::drawRectPlain(jint x, jint y, jint w, jint h) {
  if (Graphics* g = gameGraphics()) g->drawRect(x, y, w, h);
}

void cGameDraw::drawImageOn(Graphics* g, Image* img, jint x, jint y, jint anchor) {
  if (nullCheck(g)) g->drawImage(img, x, y, anchor);
}

void cGameDraw::getImagePixels(Image* img, IntArray* rgb, jint offset, jint scan, jint x, jint y, jint w, jint h) {
  if (nullCheck(img)) img->getRGB(rgb, offset, scan, x, y, w, h);
}

Image* cGameDraw::createImageFromBytes(ByteArray* data, jint offset, jint length) {
  return Image::createImageFromBytes(data, offset, length);
}

void cGameDraw::resetGraphics() {
  javax_microedition_lcdui_Font::getFont(0, 1, 8);
  // The clip is already in screen coordinates, 480 wide and 640 high, so it does not go through
  // setClipRotated.
  if (Graphics* g = gameGraphics()) g->setClip(0, 0, kScreenWidth, kScreenHeight);
}

// ------------------------------------------------------------ pointer slots

jint cGameDraw::pointerPressed(jint x, jint y) {
  s_pointerDown.store(1);
  s_pointerPressX.store(x);
  s_pointerPressY.store(y);
  s_pointerX.store(x);
  s_pointerY.store(y);
  PromotionPointerHooks hooks = currentHooks();
  jint action = promotionAction(hooks, x, y);
  storePressedAction(hooks, action);
  return action;
}

jint cGameDraw::pointerReleased(jint x, jint y) {
  s_pointerUp.store(1);
  s_pointerX.store(x);
  s_pointerY.store(y);
  PromotionPointerHooks hooks = currentHooks();
  jint action = promotionAction(hooks, x, y);
  // A release that hits nothing leaves releasedAction and flags 1 and 3 alone, while the pressed
  // words below are cleared either way.
  if (action != 0) {
    store(hooks.releasedAction, action);
    store(hooks.releaseFlag1, 1);
    store(hooks.releaseFlag3, 0);
  }
  store(hooks.pressedAction, 0);
  store(hooks.pressedAction2, 0);
  store(hooks.releaseFlag2, 0);
  return action;
}

jint cGameDraw::pointerDragged(jint x, jint y) {
  // While the sync flag is set the current position stands still; the drag position below follows
  // the finger regardless.
  if (s_pointerDragSync.load() == 0) {
    s_pointerX.store(x);
    s_pointerY.store(y);
  }
  s_pointerDragX.store(x);
  s_pointerDragY.store(y);
  PromotionPointerHooks hooks = currentHooks();
  // Clearing before the hit test means that dragging off a button leaves no pressed action behind.
  store(hooks.releasedAction, 0);
  store(hooks.pressedAction, 0);
  store(hooks.releaseFlag2, 0);
  jint action = promotionAction(hooks, x, y);
  storePressedAction(hooks, action);
  return action;
}

// ------------------------------------------------------------------ statics

void cGameDraw::clearStatics() {
  // The promotion's hooks are not touched here; only setPromotionPointerHooks replaces them.
  s_pointerDown.store(0);
  s_pointerDragSync.store(0);
  s_pointerUp.store(0);
  s_pointerPressX.store(0);
  s_pointerPressY.store(0);
  s_pointerDragX.store(0);
  s_pointerDragY.store(0);
  s_pointerX.store(0);
  s_pointerY.store(0);
}

void cGameDraw::clinitDefaults() { clearStatics(); }

Object** const* cGameDraw::staticRoots(int* count) {
  *count = 0;
  return nullptr;
}

void registerScreenDrawClasses() {
  // The null takes the place of the root list, since no static here refers to a collected object.
  registerStaticFieldGroup({"cGameDraw", nullptr, cGameDraw::clearStatics});
}
