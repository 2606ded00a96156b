/*
 * Applies alpha, grey, glint, scale and blend effects to blocks of ARGB pixels on their way to the
 * screen. The effect word has one bit per effect, and applyPixelEffects runs the first enabled one
 * in its fixed order, reading the block from one buffer and writing to another. A returned array
 * is left for the caller to draw, with its size and alpha flag in the s_effectBlock statics, while
 * null hands back no block, as after scaling, which draws by itself. The work buffers are shared,
 * so a block must be used before the next call that fills them.
 */
#include "gamelib/effects.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "classlib/string.h"
#include "device/graphics.h"
#include "device/image.h"
#include "gamelib/screen_draw.h"
#include "gamelib/sprite.h"
#include "platform/log.h"
#include "runtime/array.h"
#include "runtime/statics.h"
#include "runtime/translated.h"

jboolean cGameEffects::s_effectsAllowed = 0;
jboolean cGameEffects::s_spriteEffectsAllowed = 0;
jint cGameEffects::s_effectBits = 0;
ObjectArray* cGameEffects::s_effectParams = nullptr;
jboolean cGameEffects::s_effectBlockAlpha = 0;
jint cGameEffects::s_effectBlockWidth = 0;
jint cGameEffects::s_effectBlockHeight = 0;
javax_microedition_lcdui_Image* cGameEffects::s_frameImage = nullptr;
jint cGameEffects::s_screenEffectRequests = 0;
jint cGameEffects::s_screenEffectActive = 0;
javax_microedition_lcdui_Image* cGameEffects::s_colorTile = nullptr;
jint cGameEffects::s_colorTileColor = 0;
IntArray* cGameEffects::s_colorTilePixels = nullptr;

namespace {

constexpr uint32_t kMagenta = 0xFF00FF;

// A null array counts as empty, so boundedCount cuts the work on it to nothing.
jint length(const IntArray* a) { return isNullRef(a) ? 0 : a->m_length; }

// Pixel a times pixel b's alpha, >> 8, with a's colour: the "multiply"
// alpha rule of every effect. alpha is the effect's alpha.
uint32_t withScaledAlpha(uint32_t pixel, uint32_t alpha) {
  // The shift divides by 256 and not by 255, so full alpha on an opaque pixel gives (255 * 255) >>
  // 8 = 254, and alpha 128 gives 127.
  uint32_t a = (alpha * (pixel >> 24)) >> 8;
  return (a << 24) | (pixel & 0xFFFFFF);
}

// The effect's parameter array, or null (logged as a failed null check).
IntArray* paramsOf(jint effect) {
  if (!nullCheck(cGameEffects::s_effectParams)) return nullptr;
  if (!Array::checkIndex(cGameEffects::s_effectParams, effect)) return nullptr;
  Object* p = cGameEffects::s_effectParams->get(effect);
  if (!nullCheck(p)) return nullptr;
  return static_cast<IntArray*>(p);
}

// Element i of an effect's parameters: the checked access of translated
// code (a short array raises ArrayIndexOutOfBoundsException, gives 0).
jint param(IntArray* p, jint i) { return Array::get32(p, i); }

// A w x h block must lie inside each array it is read from or written to;
// false (logged) otherwise, with what named.
bool blockFits(const char* what, jint w, jint h, const IntArray* a) {
  // The product is 64-bit so that a huge block cannot wrap to a small one. Once this test has
  // passed, w * h also fits a jint.
  int64_t n = int64_t(w) * int64_t(h);
  if (w > 0 && h > 0 && !isNullRef(a) && n <= a->m_length) return true;
  logPrintf("%s: block %d x %d does not fit its buffer", what, w, h);
  return false;
}

enum class Blend { kAdditive, kLighten };

// Adds each channel in its own place and caps it at that channel's mask, so that no carry reaches
// the next one: blue 0x80 + 0x90 = 0x110 becomes 0xFF. The alpha byte of the result is 0, so the
// block has to be drawn as opaque.
uint32_t blendAdditive(uint32_t s, uint32_t d) {
  uint32_t r = std::min((s & 0xFF0000) + (d & 0xFF0000), 0xFF0000u);
  uint32_t g = std::min((s & 0xFF00) + (d & 0xFF00), 0xFF00u);
  uint32_t b = std::min((s & 0xFF) + (d & 0xFF), 0xFFu);
  return r | g | b;
}

// Brightens d in proportion to itself: d 64 with s 32 gives 64 + (2048 >> 6) = 96. A black
// destination stays black whatever the source is, and results above 255 are capped.
uint32_t lightenChannel(uint32_t d, uint32_t s) { return std::min(255u, d + ((d * s) >> 6)); }

uint32_t blendLighten(uint32_t s, uint32_t d) {
  uint32_t r = lightenChannel((d >> 16) & 0xFF, (s >> 16) & 0xFF);
  uint32_t g = lightenChannel((d >> 8) & 0xFF, (s >> 8) & 0xFF);
  uint32_t b = lightenChannel(d & 0xFF, s & 0xFF);
  return (r << 16) | (g << 8) | b;
}

// The walk shared by both blends (see the header). Every index is tested
// against its array: the walk stops at the first one outside, and dst's
// length bounds the number of pixels, so steps that never reach rowEnd end
// too.
void blendWalk(Blend mode, IntArray* src, jint srcBase, jint srcCol, jint srcRowStep, IntArray* dst, jint rowStart,
               jint rowStep, jint rowEnd, jint lastCol, jint colStep) {
  if (!nullCheck(src) || !nullCheck(dst)) return;
  // An empty row would never advance the destination index, and that index is what ends a walk
  // whose steps miss rowEnd.
  if (lastCol < 0) return;
  DataHeapPin pin;
  const jint* s = src->elements();
  jint* d = dst->elements();
  const int64_t srcLen = src->m_length;
  const int64_t dstLen = dst->m_length;
  int64_t i = 0;
  int64_t base = srcBase;
  // Tests for inequality, so rows may run in either direction. The row number only counts: the
  // destination is filled from index 0 without gaps, and the source position comes from base.
  for (jint r = rowStart; r != rowEnd; r = wrapAdd(r, rowStep)) {
    int64_t index = base + srcCol;
    for (jint c = 0; c <= lastCol; ++c) {
      // Pixels blended before this point keep their new values, as nothing is rolled back.
      if (i >= dstLen || index < 0 || index >= srcLen) {
        logPrintf("cGame::blit: pixel %lld outside its buffer", static_cast<long long>(i >= dstLen ? i : index));
        return;
      }
      uint32_t sp = uint32_t(s[index]);
      uint32_t dp = uint32_t(d[i]);
      d[i] = jint(mode == Blend::kAdditive ? blendAdditive(sp, dp) : blendLighten(sp, dp));
      ++i;
      index += colStep;
    }
    base += srcRowStep;
  }
}

// count limited to both arrays (logged when it had to be cut).
jint boundedCount(const char* what, jint count, const IntArray* src, const IntArray* dst) {
  // A negative count passes through unchanged, and the callers' loops, which run down from count -
  // 1, then do nothing.
  jint bound = std::min(length(src), length(dst));
  if (count > bound) {
    logPrintf("%s: %d pixels for buffers of %d", what, count, bound);
    return bound;
  }
  return count;
}

// The source start, start column, column step and row step that read a
// w x h block so that the destination, filled row by row, holds it turned
// by t (1 flip x, 2 flip y, 4 then rotate 90 degrees clockwise).
struct Walk {
  // A pixel's source index is base + row * rowStep + col + column * colStep, with row and column
  // counted in the destination.
  jint base, col, colStep, rowStep;
};
// For a 3 x 2 block holding 0 1 2 over 3 4 5, t = 1 reads 2 1 0 and then 5 4 3. With t = 4 lastRow
// is 3, and the steps of -3 and 1 read 3 0, 4 1 and 5 2, which is the block turned clockwise. With
// bit 4 set the destination has h columns and w rows, and the caller must size its loops to match.
Walk walkFor(jint t, jint w, jint h) {
  const jint lastRow = wrapMul(h - 1, w);
  switch (t & 7) {
    default:
    case 0: return {0, 0, 1, w};
    case 1: return {0, w - 1, -1, w};
    case 2: return {lastRow, 0, 1, wrapNeg(w)};
    case 3: return {lastRow, w - 1, -1, wrapNeg(w)};
    case 4: return {0, lastRow, wrapNeg(w), 1};
    case 5: return {w - 1, lastRow, wrapNeg(w), -1};
    case 6: return {0, 0, w, 1};
    case 7: return {w - 1, 0, w, -1};
  }
}

}  // namespace

// ------------------------------------------------------------ effect word

void cGameEffects::enableEffect(jint effect, jboolean resetParams) {
  jint bit = wrapShl(1, effect);
  s_effectBits |= bit;
  // Takes every screen effect out of the word and not just the one being enabled. The request
  // below is noted all the same for effects 0 to 4.
  if (!s_effectsAllowed && (bit & kScreenEffectMask) != 0) s_effectBits &= ~kScreenEffectMask;
  if (effect >= 0 && effect <= 4) s_screenEffectRequests |= bit;
  if (resetParams) resetEffectParams(effect);
}

jboolean cGameEffects::isEffectEnabled(jint effect) { return (s_effectBits & wrapShl(1, effect)) != 0 ? 1 : 0; }

void cGameEffects::requestScreenEffect(jint n) { s_screenEffectRequests |= wrapShl(1, n); }

jboolean cGameEffects::isScreenEffectActive() {
  // A request that is still waiting counts as active too.
  return (s_screenEffectActive != 0 || s_screenEffectRequests != 0) ? 1 : 0;
}

// Mode 1 forces the multiply rule off and mode 2 forces it on. Any other value, such as the -1
// that several default tables put in slot 0, leaves the choice to the caller's flag.
jboolean cGameEffects::resolveAlphaMode(jboolean flag, jint mode) {
  if (mode == 1) return 0;
  if (mode == 2) return 1;
  return flag ? 1 : 0;
}

void cGameEffects::resetEffectParams(jint effect) {
  // {slot, value} pairs per effect.
  struct Slot {
    jint index, value;
  };
  // A table need not cover all slots. This one sets slot 4 alone, and the others keep what the
  // game last stored there.
  static constexpr Slot k0[] = {{4, 250}};
  static constexpr Slot k1[] = {{3, 250}};
  static constexpr Slot k7[] = {{0, -1}, {1, -1}, {2, 0}};
  static constexpr Slot k8[] = {{0, -1}, {1, 0}, {2, 40}, {3, 0xFFFFFF}, {4, 0}, {5, 8}};
  static constexpr Slot k9[] = {{0, 172}, {1, 104}, {2, 2},   {3, 0},    {4, 0},   {5, 0},   {6, 256}, {7, 512},
                                {8, 4},   {9, 4},   {10, 16}, {11, 112}, {12, 64}, {13, 72}, {14, 3}};
  static constexpr Slot k10[] = {{0, -1}, {1, 255}};
  static constexpr Slot k11[] = {{0, -1}, {1, 100}, {2, -1}};
  const Slot* slots = nullptr;
  size_t count = 0;
  // Takes the table by reference to the array, because sizeof on a pointer would not give the
  // number of slots.
  auto pick = [&](const auto& table) {
    slots = table;
    count = sizeof(table) / sizeof(table[0]);
  };
  switch (effect) {
    case 0: pick(k0); break;
    case 1: pick(k1); break;
    case 7: pick(k7); break;
    case 8: pick(k8); break;
    case 9: pick(k9); break;
    case 10: pick(k10); break;
    case 11: pick(k11); break;
    // An effect without a table keeps its parameters as they are.
    default: return;
  }
  IntArray* p = paramsOf(effect);
  if (!p) return;
  // The highest slot is last in every table.
  if (slots[count - 1].index >= p->m_length) {
    logPrintf("cGame::resetEffectParams: %d parameters for effect %d", p->m_length, effect);
    return;
  }
  for (size_t i = 0; i < count; ++i) p->elements()[slots[i].index] = slots[i].value;
}

// --------------------------------------------------------------- pipeline

IntArray* cGameEffects::applyPixelEffects(javax_microedition_lcdui_Graphics* g, IntArray* pixels, jint x, jint y,
                                          jint w, jint h, jint transform, jboolean keyMagenta, jboolean alphaFlag) {
  // Set before the checks, so these describe the incoming block until an effect replaces them.
  s_effectBlockAlpha = keyMagenta ? 1 : 0;
  s_effectBlockWidth = w;
  s_effectBlockHeight = h;
  if (!nullCheck(pixels)) return nullptr;
  // Every effect below works on a w x h block in one work buffer and writes
  // one of the same size into the other.
  if (!blockFits("cGame::applyPixelEffects", w, h, pixels) ||
      !blockFits("cGame::applyPixelEffects", w, h, ASprite::workBuffer())) {
    return nullptr;
  }
  // The effects in this mask work on pixels that are already turned. Bit 4 trades width for
  // height, so a 20 x 10 block goes on as 10 x 20, and the statics tell the caller the new size.
  if ((s_effectBits & kTransformingEffectMask) != 0) {
    if (transform & 4) {
      std::swap(w, h);
      s_effectBlockWidth = w;
      s_effectBlockHeight = h;
    }
    pixels = ASprite::transformPixels(pixels, w, h, transform);
    if (!pixels) return nullptr;
  }
  // Picks the work buffer that does not hold the input, so that screen pixels or scaled rows
  // written to it cannot overwrite source pixels still to be read.
  IntArray* out = (pixels == ASprite::s_workBuffer) ? ASprite::workBuffer2() : ASprite::workBuffer();
  if (!out) {
    logPrintf("cGame::applyPixelEffects: no work buffer");
    return nullptr;
  }
  const jint count = w * h;  // fits: checked against the buffers above

  if (isEffectEnabled(kEffectScale)) {
    IntArray* p = paramsOf(kEffectScale);
    // Without parameters the block goes back unchanged, so it can still be drawn plain. The
    // effects below do the same.
    if (!p) return pixels;
    jboolean multiply = resolveAlphaMode(alphaFlag, param(p, 0));
    jint percent = param(p, 1);
    jint alpha = param(p, 2);
    // Nothing to change, so the block is handed back as it is. Running the scaler would not be
    // neutral, since it adds one column and one row even at 100 percent.
    if (percent == 100 && alpha == -1) return pixels;
    drawScaledPixels(g, pixels, out, x, y, w, h, percent, alpha, keyMagenta, multiply);
    // The scaled picture has another size and may have been drawn in several batches, so there is
    // no block to return.
    return nullptr;
  }
  if (isEffectEnabled(kEffectAlpha)) {
    IntArray* p = paramsOf(kEffectAlpha);
    if (!p) return pixels;
    jboolean multiply = resolveAlphaMode(alphaFlag, param(p, 0));
    return applyAlphaEffect(pixels, out, count, param(p, 1), keyMagenta, multiply);
  }
  if (isEffectEnabled(kEffectGray)) {
    IntArray* p = paramsOf(kEffectGray);
    if (!p) return pixels;
    jboolean multiply = resolveAlphaMode(alphaFlag, param(p, 0));
    return applyGrayEffect(pixels, out, count, param(p, 2), param(p, 1), keyMagenta, multiply);
  }
  if (isEffectEnabled(kEffectGlint)) {
    IntArray* p = paramsOf(kEffectGlint);
    if (!p) return pixels;
    jboolean multiply = resolveAlphaMode(alphaFlag, param(p, 0));
    return applyGlintEffect(g, pixels, out, x, y, w, h, transform, multiply);
  }
  // The two blends share one call. If both bits are set, the additive one is used.
  bool additive = isEffectEnabled(kEffectAdditive);
  bool lighten = isEffectEnabled(kEffectLighten);
  if (additive || lighten) return blendPixelsOnScreen(g, pixels, out, x, y, w, h, transform, additive, lighten, 1);
  // Reached when none of the effects tested above is enabled.
  return nullptr;
}

IntArray* cGameEffects::applyEffectsToImage(javax_microedition_lcdui_Graphics* g,
                                            javax_microedition_lcdui_Image* img, jint x, jint y, jint w, jint h,
                                            jint transform, jboolean keyMagenta, jboolean alphaFlag) {
  if (!nullCheck(img)) return nullptr;
  IntArray* buffer = ASprite::workBuffer();
  // Checked before getRGB, which packs the image's top-left w x h pixels into the buffer without
  // gaps, the layout applyPixelEffects expects.
  if (!blockFits("cGame::applyEffectsToImage", w, h, buffer)) return nullptr;
  img->getRGB(buffer, 0, w, 0, 0, w, h);
  return applyPixelEffects(g, buffer, x, y, w, h, transform, keyMagenta, alphaFlag);
}

// ------------------------------------------------------------ RGB helpers

void cGameEffects::drawPixels(javax_microedition_lcdui_Graphics* g, IntArray* pixels, jint offset, jint scan, jint x,
                              jint y, jint w, jint h, jboolean alpha) {
  if (!nullCheck(g)) return;
  jint tx = g->getTranslateX();
  jint ty = g->getTranslateY();
  // Moves the translation out of the Graphics and into the coordinates, then puts it back. With a
  // translation of 5, x 10 lands on 15 either way.
  g->translate(wrapNeg(tx), wrapNeg(ty));
  g->drawRGB(pixels, offset, scan, wrapAdd(x, tx), wrapAdd(y, ty), w, h, alpha);
  g->translate(tx, ty);
}

void cGameEffects::readScreenPixels(IntArray* dst, jint offset, jint scan, jint x, jint y, jint w, jint h) {
  // When effects are not allowed, or there is no frame image, dst keeps its old contents and the
  // caller is not told.
  if (!s_effectsAllowed) return;
  if (!nullCheck(s_frameImage)) return;
  s_frameImage->getRGB(dst, offset, scan, x, y, w, h);
}

IntArray* cGameEffects::blendPixelsOnScreen(javax_microedition_lcdui_Graphics* g, IntArray* src, IntArray* dst,
                                            jint x, jint y, jint w, jint h, jint transform, jboolean additive,
                                            jboolean lighten, jboolean readBack) {
  // The size on screen. Bit 4 of the transform swaps the sides, while w and h go on describing the
  // source layout.
  jint dw = (transform & 4) ? h : w;
  jint dh = (transform & 4) ? w : h;
  if (dw <= 0 || dh <= 0) return src;
  if (!nullCheck(g) || !nullCheck(src) || !nullCheck(dst)) return src;
  if (!blockFits("cGame::blendPixelsOnScreen", w, h, src) || !blockFits("cGame::blendPixelsOnScreen", w, h, dst)) {
    return src;
  }
  // The visible part: the block cut to the clip on every side.
  const int64_t cx = g->getClipX(), cy = g->getClipY();
  const int64_t cr = cx + g->getClipWidth(), cb = cy + g->getClipHeight();
  const int64_t left = std::max<int64_t>(x, cx), top = std::max<int64_t>(y, cy);
  const int64_t right = std::min<int64_t>(int64_t(x) + dw, cr), bottom = std::min<int64_t>(int64_t(y) + dh, cb);
  // With nothing visible the source is returned unblended, and the block statics are left alone.
  if (right <= left || bottom <= top) return src;
  const jint vw = jint(right - left), vh = jint(bottom - top);
  // How much of the block the clip hides: a block at x -5 with the clip starting at 0 has skipLeft
  // 5. Both are at least 0, since left and top are maxima with x and y.
  const jint skipLeft = jint(left - x), skipTop = jint(top - y);

  if (readBack) {
    readScreenPixels(dst, 0, vw, jint(left), jint(top), vw, vh);
    // From compact rows to the rows of the full block, last row first so
    // that no row is overwritten before it has moved.
    DataHeapPin pin;
    jint* d = dst->elements();
    for (jint r = vh - 1; r >= 0; --r) {
      // With dw 10, vw 6 and skipLeft 4, row 1 moves from index 6 to 14 and row 0 from 0 to 4. The
      // second move overlaps itself, which is why this is memmove and not memcpy.
      std::memmove(d + (int64_t(skipTop) + r) * dw + skipLeft, d + int64_t(r) * vw, size_t(vw) * sizeof(jint));
    }
  }
  // Only the source is read in turned order. The destination already holds the screen's pixels in
  // screen order, so it is walked straight through.
  Walk walk = walkFor(transform, w, h);
  if (additive) {
    blitAdditive(src, walk.base, walk.col, walk.rowStep, dst, 0, 1, dh, dw - 1, walk.colStep);
  } else if (lighten) {
    blitLighten(src, walk.base, walk.col, walk.rowStep, dst, 0, 1, dh, dw - 1, walk.colStep);
  }
  // The blended pixels have alpha 0, so drawing them with alpha would make them vanish.
  s_effectBlockAlpha = 0;
  s_effectBlockWidth = dw;
  s_effectBlockHeight = dh;
  return dst;
}

void cGameEffects::drawScaledPixels(javax_microedition_lcdui_Graphics* g, IntArray* src, IntArray* dst, jint x,
                                    jint y, jint w, jint h, jint percent, jint alpha, jboolean keyMagenta,
                                    jboolean multiplyAlpha) {
  if (!nullCheck(src) || !nullCheck(dst)) return;
  if (w <= 0 || h <= 0) return;
  // Always one more than the scaled size, so that even 0 percent leaves a pixel: w 40 at 50
  // percent gives 21 columns.
  const int64_t ow = int64_t(w) * percent / 100 + 1;
  const int64_t oh = int64_t(h) * percent / 100 + 1;
  if (ow <= 0 || oh <= 0) return;
  // Whole rows per batch; a row wider than the output buffer cannot be
  // drawn at all.
  const int64_t rowsPerBatch = dst->m_length / ow;
  if (rowsPerBatch < 1) {
    logPrintf("cGame::drawScaledPixels: scaled row of %lld pixels", static_cast<long long>(ow));
    return;
  }
  const jint outW = jint(ow);
  // Without an effect alpha the pixels keep their own, and keyMagenta is then what decides whether
  // that alpha is used.
  const bool drawAlpha = alpha >= 0 || keyMagenta;
  const uint32_t a = uint32_t(alpha);
  int64_t drawn = 0;  // rows drawn so far
  int64_t inBatch = 0;
  for (int64_t r = 0; r < oh; ++r) {
    {
      // The pin lasts for one row only, so it is released before drawPixels is called.
      DataHeapPin pin;
      const jint* s = src->elements();
      jint* d = dst->elements() + inBatch * outW;
      const int64_t srcLen = src->m_length;
      // Multiplies before dividing, so the index stays below h for every r below oh. With h 10 and
      // oh 6 the source rows are 0, 1, 3, 5, 6 and 8.
      const int64_t rowBase = (r * h / oh) * w;
      for (int64_t c = 0; c < ow; ++c) {
        int64_t index = rowBase + c * w / ow;
        uint32_t p = (index >= 0 && index < srcLen) ? uint32_t(s[index]) : 0;
        if (alpha >= 0) {
          // The multiply rule comes first, so with it a magenta pixel is not keyed out but keeps
          // its colour and gets the scaled alpha.
          if (multiplyAlpha) {
            p = withScaledAlpha(p, a);
          } else if (keyMagenta && (p & 0xFFFFFF) == kMagenta) {
            p = 0;
          } else {
            p = (p & 0xFFFFFF) | (a << 24);
          }
        }
        d[c] = jint(p);
      }
    }
    if (++inBatch == rowsPerBatch) {
      // The rows already drawn give the batch its place below y. The buffer is then filled again
      // from its start.
      drawPixels(g, dst, 0, outW, x, wrapAdd(y, jint(drawn)), outW, jint(inBatch), drawAlpha);
      drawn += inBatch;
      inBatch = 0;
    }
  }
  // Draws the last batch, which is not full unless oh is a multiple of rowsPerBatch.
  if (inBatch > 0) drawPixels(g, dst, 0, outW, x, wrapAdd(y, jint(drawn)), outW, jint(inBatch), drawAlpha);
}

// Draws the source block itself and returns a second one, a band of colour whose alpha falls off
// from its centre, for the caller to draw on top. Both loops over the block leave the source
// unchanged.
IntArray* cGameEffects::applyGlintEffect(javax_microedition_lcdui_Graphics* g, IntArray* src, IntArray* dst, jint x,
                                         jint y, jint w, jint h, jint /*transform*/, jboolean multiplyAlpha) {
  IntArray* p = paramsOf(kEffectGlint);
  if (!p || !nullCheck(src) || !nullCheck(dst)) return nullptr;
  if (!blockFits("cGame::applyGlintEffect", w, h, src) || !blockFits("cGame::applyGlintEffect", w, h, dst)) {
    return nullptr;
  }
  const int64_t bw = param(p, 2);
  int64_t d = param(p, 1);
  // Slot 1 is then the x of the band's centre in the same coordinates as x, and is turned into a
  // column of the block. Centre 200, width 20 and block x 150 give 200 - 10 - 150 = 40.
  if (param(p, 4) != 0) d = d - bw / 2 - x;
  const uint32_t colour = uint32_t(param(p, 3)) & 0xFFFFFF;
  const jint shift = param(p, 5) & 31;
  // The alpha at the band's centre: a shift of 8 gives 255.
  const int64_t full = (int64_t(1) << shift) - 1;
  const int64_t half = bw / 2;

  // Has to come before the pin and the loop, since the returned block holds only the overlay.
  drawPixels(g, src, 0, w, x, y, w, h, 1);

  DataHeapPin pin;
  const jint* s = src->elements();
  jint* o = dst->elements();
  for (jint row = 0; row < h; ++row) {
    for (jint j = 0; j < w; ++j) {
      const int64_t i = int64_t(row) * w + j;
      uint32_t sp = uint32_t(s[i]);
      // Starts with alpha 0, so pixels outside the band, or over transparent source pixels, stay
      // invisible.
      uint32_t out = colour;
      // Both ends are excluded, so a width of 1 or less lets no column through and the divisions
      // by half never see 0.
      if (d < j && j < d + bw && (sp >> 24) != 0) {
        int64_t dist = j - d - half;
        if (dist < 0) dist = -dist;
        int64_t a = multiplyAlpha ? ((full - (dist << shift) / half) * int64_t(sp >> 24)) >> 8
                                  : full - ((dist << shift) - 1) / half;
        // At the far edge of an odd-width band the ramp passes zero; a
        // negative alpha would wrap to an opaque pixel.
        a = std::clamp<int64_t>(a, 0, 255);
        out = colour | (uint32_t(a) << 24);
      }
      o[i] = jint(out);
    }
  }
  s_effectBlockAlpha = 1;
  return dst;
}

// Draws a smooth line as pairs of neighbouring pixels that share the alpha by how close the line
// runs to each. The pairs go through the start of the work buffer, so whatever was stored there is
// lost.
void cGameEffects::drawAlphaLine(javax_microedition_lcdui_Graphics* g, jint x0, jint y0, jint x1, jint y1, jint rgb,
                                 jint alpha0, jint alpha1) {
  if (!nullCheck(g)) return;
  IntArray* buffer = ASprite::workBuffer();
  if (!buffer) return;
  const uint32_t colour = uint32_t(rgb) & 0xFFFFFF;
  int64_t dx = int64_t(x1) - x0;
  int64_t dy = int64_t(y1) - y0;
  // The comparison is strict, so an exact diagonal runs along y.
  const bool alongX = (dy < 0 ? -dy : dy) < (dx < 0 ? -dx : dx);
  // Along the major axis from the lower end; the minor coordinate and the
  // alpha run in 16.16 fixed point, the position starting one step ahead.
  int64_t m0 = alongX ? x0 : y0, m1 = alongX ? x1 : y1;
  int64_t n0 = alongX ? y0 : x0, n1 = alongX ? y1 : x1;
  int64_t a0 = alpha0, a1 = alpha1;
  if (m0 > m1) {
    std::swap(m0, m1);
    std::swap(n0, n1);
    // The alphas swap with the ends, so that each end keeps its own.
    std::swap(a0, a1);
  }
  const int64_t span = m1 - m0;
  if (span == 0) return;  // a single point: no step to take
  const int64_t step = ((n1 - n0) * 65536) / span;
  const int64_t alphaStep = ((a1 - a0) * 65536) / span;
  // For a line from (0, 0) to (4, 2) the step is 32768, half a pixel, and the first pair sits at
  // rows 0 and 1 with frac 0x8000.
  int64_t pos = n0 * 65536 + step;
  int64_t alpha = a0 * 65536;
  // Stops before m1, so the far end of the major axis gets no pair of its own.
  for (int64_t m = m0; m < m1; ++m) {
    const uint32_t frac = uint32_t(pos & 0xFFFF);
    const int64_t a = alpha >> 16;
    // The two weights add up to nearly 255. With alpha 200 and frac 0x8000, near is (200 * 127) >>
    // 8 = 99 and far is (200 * 128) >> 8 = 100.
    const uint32_t near = uint32_t((a * ((0xFFFF - frac) >> 8)) >> 8);
    const uint32_t far = uint32_t((a * (frac >> 8)) >> 8);
    {
      DataHeapPin pin;
      jint* b = buffer->elements();
      b[0] = jint(colour | (near << 24));
      b[1] = jint(colour | (far << 24));
    }
    const jint minor = jint(pos >> 16);
    // The pair lies across the line's main direction: one above the other for a flat line, side by
    // side for a steep one. The scan length equals the width in both.
    if (alongX) {
      drawPixels(g, buffer, 0, 1, jint(m), minor, 1, 2, 1);
    } else {
      drawPixels(g, buffer, 0, 2, minor, jint(m), 2, 1, 1);
    }
    pos += step;
    alpha += alphaStep;
  }
}

// ---------------------------------------------------------------- kernels

void cGameEffects::blitAdditive(IntArray* src, jint srcBase, jint srcCol, jint srcRowStep, IntArray* dst,
                                jint rowStart, jint rowStep, jint rowEnd, jint lastCol, jint colStep) {
  blendWalk(Blend::kAdditive, src, srcBase, srcCol, srcRowStep, dst, rowStart, rowStep, rowEnd, lastCol, colStep);
}

void cGameEffects::blitLighten(IntArray* src, jint srcBase, jint srcCol, jint srcRowStep, IntArray* dst,
                               jint rowStart, jint rowStep, jint rowEnd, jint lastCol, jint colStep) {
  blendWalk(Blend::kLighten, src, srcBase, srcCol, srcRowStep, dst, rowStart, rowStep, rowEnd, lastCol, colStep);
}

// From the last pixel to the first. Without an alpha (alpha < 0): factor
// below 1 makes G and B equal to R; above 254 leaves the pixels alone and
// returns src; otherwise G and B move toward R: G' = R + (((G - R) x
// factor) >> 8). With an alpha each pixel becomes grey (R, R, R) with that
// alpha (times the pixel's alpha >> 8 with multiplyAlpha; pixels with R and
// B 0xFF, whatever their green, become 0 with keyMagenta).
IntArray* cGameEffects::applyGrayEffect(IntArray* src, IntArray* dst, jint count, jint factor, jint alpha,
                                        jboolean keyMagenta, jboolean multiplyAlpha) {
  // The caller has to go on with the returned array, since dst is not written in this case.
  if (alpha < 0 && factor > 254) return src;
  if (!nullCheck(src) || !nullCheck(dst)) return dst;
  count = boundedCount("cGame::applyGrayEffect", count, src, dst);
  // Without an effect alpha the flag set by the caller stays, as the pixels keep their own alpha
  // byte.
  if (alpha >= 0) s_effectBlockAlpha = 1;
  DataHeapPin pin;
  const jint* s = src->elements();
  jint* d = dst->elements();
  const uint32_t a = uint32_t(alpha);
  for (jint i = count - 1; i >= 0; --i) {
    const uint32_t p = uint32_t(s[i]);
    const uint32_t r = (p >> 16) & 0xFF;
    uint32_t out;
    if (alpha < 0) {
      if (factor < 1) {
        // Multiplying by 257 copies red into the two lower bytes: 0x40 becomes 0x4040.
        out = (p & 0xFFFF0000) | (r * 257);
      } else {
        const jint ri = jint(r);
        const jint gi = jint((p >> 8) & 0xFF);
        const jint bi = jint(p & 0xFF);
        // Signed, because green or blue may lie below red. R 200, G 100 and factor 128 give 200 +
        // ((-100 * 128) >> 8) = 150.
        const uint32_t g2 = uint32_t(ri + (((gi - ri) * factor) >> 8)) & 0xFF;
        const uint32_t b2 = uint32_t(ri + (((bi - ri) * factor) >> 8)) & 0xFF;
        out = (p & 0xFFFF0000) | (g2 << 8) | b2;
      }
    } else if (multiplyAlpha) {
      // Here red goes into all three colour bytes, 0x40 giving 0x404040, and as this never passes
      // 24 bits the sum cannot disturb the alpha.
      out = (((a * (p >> 24)) >> 8) << 24) + r * 0x010101;
    } else if (keyMagenta && (p & 0xFF00FF) == kMagenta) {
      out = 0;
    } else {
      out = (a << 24) + r * 0x010101;
    }
    d[i] = jint(out);
  }
  return dst;
}

IntArray* cGameEffects::applyAlphaEffect(IntArray* src, IntArray* dst, jint count, jint alpha, jboolean keyMagenta,
                                         jboolean multiplyAlpha) {
  // A negative alpha becomes 0, fully transparent. Unlike in applyGrayEffect it does not mean that
  // the effect has no alpha.
  const uint32_t a = uint32_t(std::clamp(alpha, 0, 255));
  if (!nullCheck(src) || !nullCheck(dst)) return dst;
  count = boundedCount("cGame::applyAlphaEffect", count, src, dst);
  {
    DataHeapPin pin;
    const jint* s = src->elements();
    jint* d = dst->elements();
    for (jint i = count - 1; i >= 0; --i) {
      const uint32_t p = uint32_t(s[i]);
      uint32_t out;
      if (multiplyAlpha) {
        out = withScaledAlpha(p, a);
      } else if (keyMagenta && (p & 0xFFFFFF) == kMagenta) {
        out = 0;
      } else {
        out = (p & 0xFFFFFF) | (a << 24);
      }
      d[i] = jint(out);
    }
  }
  // Each pixel now carries an alpha that matters, including the zeroed magenta ones, so the block
  // must be drawn with alpha.
  s_effectBlockAlpha = 1;
  return dst;
}

jint cGameEffects::greyFromRed(jint pixel) {
  uint32_t p = uint32_t(pixel);
  // The rule applyGrayEffect uses for a factor below 1, for a single colour: 0x80402010 becomes
  // 0x80404040, with the alpha kept.
  return jint((p & 0xFFFF0000) | (((p >> 16) & 0xFF) * 257));
}

javax_microedition_lcdui_Image* cGameEffects::getColorTile(jint argb) {
  // Only the last colour is cached. The null test is needed because the stored colour starts at 0,
  // which would match a request for 0 before there is a tile.
  if (argb == s_colorTileColor && !isNullRef(s_colorTile)) return s_colorTile;
  s_colorTileColor = argb;
  // Borrows the work buffer if there is one and overwrites its first 256 pixels, so do not call
  // this while a block there is still wanted. Storing the array in a rooted static keeps a newly
  // made one alive while the image is created.
  IntArray* buffer = isNullRef(ASprite::s_workBuffer) ? IntArray::create(256) : ASprite::s_workBuffer;
  s_colorTilePixels = buffer;
  if (!buffer) {
    logPrintf("cGame::getColorTile: no pixel buffer");
    // With the tile dropped, the next call tries again even for the same colour.
    s_colorTile = nullptr;
    return nullptr;
  }
  {
    DataHeapPin pin;
    std::fill_n(buffer->elements(), 256, argb);
  }
  // The last argument asks for the alpha of argb to be kept, so a translucent colour gives a
  // translucent tile.
  s_colorTile = javax_microedition_lcdui_Image::createRGBImage(buffer, 16, 16, 1);
  return s_colorTile;
}

// ---------------------------------------------------------------- statics

void cGameEffects::clearStatics() {
  // A cleared state forbids effects. They become allowed again through clinitDefaults, which calls
  // this first and then sets the two flags.
  s_effectsAllowed = 0;
  s_spriteEffectsAllowed = 0;
  s_effectBits = 0;
  s_effectParams = nullptr;
  s_effectBlockAlpha = 0;
  s_effectBlockWidth = 0;
  s_effectBlockHeight = 0;
  s_frameImage = nullptr;
  s_screenEffectRequests = 0;
  s_screenEffectActive = 0;
  s_colorTile = nullptr;
  s_colorTileColor = 0;
  s_colorTilePixels = nullptr;
}

void cGameEffects::clinitDefaults() {
  clearStatics();
  s_effectsAllowed = 1;
  s_spriteEffectsAllowed = 1;
}

Object** const* cGameEffects::staticRoots(int* count) {
  // Covers just the fields that hold objects. A reference static added to this struct needs an
  // entry here, or the collector may free what it points to.
  static Object** const kRoots[] = {
      reinterpret_cast<Object**>(&s_effectParams),
      reinterpret_cast<Object**>(&s_frameImage),
      reinterpret_cast<Object**>(&s_colorTile),
      reinterpret_cast<Object**>(&s_colorTilePixels),
  };
  *count = static_cast<int>(sizeof(kRoots) / sizeof(kRoots[0]));
  return kRoots;
}

// ------------------------------------------------------- sprite overlay

void Bsprite::paintImageRGB(javax_microedition_lcdui_Graphics* g, jint module, javax_microedition_lcdui_Image* img,
                            jint mode, jint x, jint y, jint w, jint h, jint flags) {
  if (!nullCheck(img)) return;
  IntArray* buffer = ASprite::workBuffer();
  if (!blockFits("Bsprite::paintImageRGB", w, h, buffer)) return;
  // Packs the region at w pixels per row from index 0, replacing what the shared work buffer held.
  img->getRGB(buffer, 0, w, x, y, w, h);
  paintModuleRGB(g, module, buffer, mode, x, y, w, h, flags);
}

void registerEffectsClasses() {
  registerStaticFieldGroup({"cGameEffects", cGameEffects::staticRoots, cGameEffects::clearStatics});
  // Passes on to the screen drawing's registration, so one call by the runtime's setup covers
  // both.
  registerScreenDrawClasses();
}
