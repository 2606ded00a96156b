// Painting sprites: modules on the screen (shapes, the image path through
// the caches, the decoder and the pool), frame modules, frames and
// animation frames with their transforms composed, and measuring by a
// paint pass that draws nothing.
#include "gamelib/sprite_paint.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "classlib/string.h"
#include "device/graphics.h"
#include "device/image.h"
#include "gamelib/anim_player.h"
#include "gamelib/draw_log.h"
#include "gamelib/effects.h"
#include "gamelib/screen_draw.h"
#include "gamelib/sprite.h"
#include "platform/log.h"
#include "runtime/thread_state.h"
#include "runtime/translated.h"

using Graphics = javax_microedition_lcdui_Graphics;
using Image = javax_microedition_lcdui_Image;

namespace {

// The transform tables of the class initialiser, used when its arrays are
// missing (before the set-up has run).
constexpr jint kFlipX[8] = {1, 0, 3, 2, 6, 7, 4, 5};
constexpr jint kFlipY[8] = {2, 3, 0, 1, 5, 4, 7, 6};
constexpr jint kRotate[8] = {4, 5, 6, 7, 3, 2, 1, 0};
constexpr jint kToMidp[8] = {0, 2, 1, 3, 5, 7, 4, 6};

// table[t & 7] of a transform table (the static's, else the constant one).
jint lookup(IntArray* table, const jint (&fallback)[8], jint t) {
  if (!isNullRef(table) && table->m_data && table->m_length >= 8) return (*table)[t & 7];
  return fallback[t & 7];
}

// t followed by the table's operation; bits above 2 are kept.
jint compose(IntArray* table, const jint (&fallback)[8], jint t) { return (t & ~7) | lookup(table, fallback, t); }

// Element i of an ObjectArray, or null when the array is missing or i lies
// outside it.
Object* elementAt(ObjectArray* a, jint i) {
  if (isNullRef(a) || !a->m_data || i < 0 || i >= a->m_length) return nullptr;
  Object* o = a->get(i);
  return isNullRef(o) ? nullptr : o;
}

// The cache entry (palette, module) of a cache (Object[palette] of
// Object[module]), or null.
Object* cacheEntry(ObjectArray* cache, jint palette, jint module) {
  Object* element = elementAt(cache, palette);
  if (!element || element->classId() != kClass_ObjectArray) return nullptr;
  return elementAt(static_cast<ObjectArray*>(element), module);
}

// Element reads of the sprite's tables: straight from the elements when
// the index lies inside the array, else the checked access (which logs a
// missing table or raises java_lang_ArrayIndexOutOfBoundsException).
// Only the checked accesses can raise, so the pending test after a group
// of reads runs only when one of them was taken (the common path stays
// free of it).
thread_local bool t_checkedRead = false;
// a[i] is an element of a table of the expected type.
template <class A>
bool holds(A* a, jint i) {
  return a && a->m_data && uint32_t(i) < uint32_t(a->m_length) && a->classId() == A::kClassId;
}
template <class A>
bool inRange(A* a, jint i) {
  if (holds(a, i)) [[likely]]
    return true;
  t_checkedRead = true;
  return false;
}
jint s8(ByteArray* a, jint i) { return inRange(a, i) ? jint((*a)[i]) : Array::get8(a, i); }
jint u8(ByteArray* a, jint i) { return s8(a, i) & 0xFF; }
jint s16(ShortArray* a, jint i) { return inRange(a, i) ? jint((*a)[i]) : Array::get16(a, i); }
jint u16(ShortArray* a, jint i) { return s16(a, i) & 0xFFFF; }
jint s32(IntArray* a, jint i) { return inRange(a, i) ? (*a)[i] : Array::get32(a, i); }

// CHECK_PENDING after reads through the helpers above.
#define CHECK_READS(position, ...)      \
  do {                                  \
    if (t_checkedRead) {                \
      t_checkedRead = false;            \
      CHECK_PENDING(position, ##__VA_ARGS__); \
    }                                   \
  } while (0)

bool effectOn(jint effect) { return (cGameEffects::s_effectBits >> effect) & 1; }

// Parameter index of an effect; the default of the effect's reset when its
// array is missing or too short.
jint effectParam(jint effect, jint index, jint fallback) {
  Object* params = elementAt(cGameEffects::s_effectParams, effect);
  if (!params || params->classId() != kClass_IntArray) return fallback;
  auto* p = static_cast<IntArray*>(params);
  if (!p->m_data || index >= p->m_length) return fallback;
  return (*p)[index];
}

// The per-module effect pipeline runs for this paint.
bool pipelineActive() {
  return cGameEffects::s_spriteEffectsAllowed && (cGameEffects::s_effectBits & cGameEffects::kModuleEffectMask);
}

// v x percent / 100, truncated toward zero, kept to 32 bits.
jint scaled(jint v, jint percent) { return jint(int64_t(v) * percent / 100); }

// Green and blue replaced by red.
jint greyed(jint colour) {
  const jint r = (colour >> 16) & 0xFF;
  return jint((uint32_t(colour) & 0xFFFF0000u) | uint32_t(r) << 8 | uint32_t(r));
}

jint withAlpha(jint colour, jint alpha) { return jint((uint32_t(colour) & 0xFFFFFFu) | uint32_t(alpha) << 24); }

// The common case of Bsprite::paintImageModule, for an unscaled module:
// no stamp to check, and the module either skipped (empty, outside the
// clip, no image data) or drawn from its cached image without RGB caching
// or the effect pipeline. Returns false, having changed nothing, when
// paintImageModule must run in full.
inline bool paintCachedImage(Bsprite* s, Graphics* g, jint module, jint x, jint y, jint t, jint W, jint H) {
  if (s->m_currentPalette == s->m_stampPalette && !isNullRef(s->m_moduleStamps)) return false;
  if (W <= 0 || H <= 0) return true;
  const int64_t cx = g->getClipX(), cy = g->getClipY();
  const int64_t cw = g->getClipWidth(), ch = g->getClipHeight();
  if (x + int64_t(W) < cx || y + int64_t(H) < cy || x >= cx + cw || y >= cy + ch) return true;
  if (!(s->m_flags & (Bsprite::kFlagImages | Bsprite::kFlagPixelData))) return true;
  if (s->m_cacheFlags & 1) return false;
  auto* img = static_cast<Image*>(cacheEntry(s->m_imageCache, s->m_currentPalette, module));
  if (!img || img->classId() != kClass_javax_microedition_lcdui_Image || pipelineActive()) return false;
  const jint code = lookup(ASprite::s_transformToMidp, kToMidp, t);
  if (code != 0)
    g->drawRegion(img, 0, 0, img->m_width, img->m_height, code, x, y, 0);
  else
    g->drawImage(img, x, y, 0);
  return true;
}

// Bsprite::paintModule's body: the turn onto the portrait screen.
void paintModuleTurned(Bsprite* sprite, Graphics* g, jint module, jint x, jint y, jint t) {
  // The common case, an image module whose tables hold it, painted with no
  // remap table, measuring or scale effect: its size and kind are read once
  // here and the image path is entered directly, as paintModuleOnScreen
  // would after the same reads.
  if (sprite->m_currentRemap < 0 && !isNullRef(g) && ASprite::s_measureMode != 1 &&
      !effectOn(cGameEffects::kEffectScale) && holds(sprite->m_moduleKind, module) &&
      holds(sprite->m_moduleWidth, module) && holds(sprite->m_moduleHeight, module) &&
      (*sprite->m_moduleKind)[module] == Bsprite::kImage) [[likely]] {
    const jint w = jint((*sprite->m_moduleWidth)[module]) & 0xFFFF;
    const jint h = jint((*sprite->m_moduleHeight)[module]) & 0xFFFF;
    const jint turned = lookup(ASprite::s_transformRotate, kRotate, t);
    const jint W = (turned & 4) ? h : w, H = (turned & 4) ? w : h;
    const jint screenX = wrapSub(wrapSub(kSpriteScreenTurn, (t & 4) ? w : h), y);
    if (!paintCachedImage(sprite, g, module, screenX, x, turned, W, H))
      sprite->paintImageModule(g, module, screenX, x, turned, w, h, W, H, -1);
    return;
  }
  const jint e = (t & 4) ? u16(sprite->m_moduleWidth, module) : u16(sprite->m_moduleHeight, module);
  CHECK_READS(1);
  sprite->paintModuleOnScreen(g, module, wrapSub(wrapSub(kSpriteScreenTurn, e), y), x,
                              lookup(ASprite::s_transformRotate, kRotate, t));
}

// A frame painted in the common case: every frame module an image module
// drawn from its cached image by paintModuleTurned, with no remap table,
// measuring, scale or module effects, stamps or RGB caching. What stays the
// same from module to module (the sprite's tables and their types, the
// frame's range of frame modules, the transform tables, the clip, the
// palette's image cache) is read and checked once for the frame; each
// module then reads its table elements directly and paints exactly what
// paintFrameModule and paintModuleTurned would. A module that leaves this
// case (another kind, an index outside the module tables, no cached image)
// goes the general way, after which the frame's state is read again.
class FramePainter {
 public:
  // False when the frame does not fit the common case as a whole.
  bool prepare(Bsprite* s, Graphics* g, jint frame, jint count, jint flags) {
    if (isNullRef(g) || ASprite::s_measureMode == 1 || s->m_currentRemap >= 0 ||
        ASprite::modulePainter() != paintModuleTurned || s->classId() != Bsprite::kClassId)
      return false;
    if (effectOn(cGameEffects::kEffectScale) || pipelineActive()) return false;
    if ((s->m_currentPalette == s->m_stampPalette && !isNullRef(s->m_moduleStamps)) || (s->m_cacheFlags & 1) ||
        !(s->m_flags & (Bsprite::kFlagImages | Bsprite::kFlagPixelData)))
      return false;
    if (!holds(s->m_frameFirstModule, frame)) return false;
    m_first = (*s->m_frameFirstModule)[frame];
    const jint last = m_first + count - 1;  // count is 1..255
    m_fmId = s->m_fmoduleId;
    m_fmFlags = s->m_fmoduleFlags;
    m_fmX = s->m_fmoduleX;
    m_fmY = s->m_fmoduleY;
    if (m_first < 0 || !holds(m_fmId, m_first) || !holds(m_fmId, last) || !holds(m_fmFlags, m_first) ||
        !holds(m_fmFlags, last) || !holds(m_fmX, m_first) || !holds(m_fmX, last) || !holds(m_fmY, m_first) ||
        !holds(m_fmY, last))
      return false;
    m_sprite = s;
    m_g = g;
    // Module ids below m_moduleLimit lie inside the kind and size tables.
    m_kind = s->m_moduleKind;
    m_width = s->m_moduleWidth;
    m_height = s->m_moduleHeight;
    m_moduleLimit = holds(m_kind, 0) && holds(m_width, 0) && holds(m_height, 0)
                        ? uint32_t(std::min({m_kind->m_length, m_width->m_length, m_height->m_length}))
                        : 0;
    if (flags & 1) resolve(ASprite::s_transformFlipX, kFlipX, m_flipX);
    if (flags & 2) resolve(ASprite::s_transformFlipY, kFlipY, m_flipY);
    resolve(ASprite::s_transformRotate, kRotate, m_rotate);
    resolve(ASprite::s_transformToMidp, kToMidp, m_toMidp);
    m_clipX = g->getClipX();
    m_clipY = g->getClipY();
    m_clipW = g->getClipWidth();
    m_clipH = g->getClipHeight();
    // The current palette's images: ids below m_cacheLimit lie inside.
    Object* modules = elementAt(s->m_imageCache, s->m_currentPalette);
    m_modules = modules && modules->classId() == kClass_ObjectArray ? static_cast<ObjectArray*>(modules) : nullptr;
    m_cacheLimit = m_modules && m_modules->m_data ? uint32_t(m_modules->m_length) : 0;
    return true;
  }

  // Paints frame module fm of the prepared frame; true when it went the
  // general way (the frame's state must be read again).
  bool paint(jint frame, jint fm, jint x, jint y, jint flags) {
    const jint i = m_first + fm;
    const jint b = jint((*m_fmFlags)[i]) & 0xFF;
    const jint id = (jint((*m_fmId)[i]) & 0xFF) | (b & 0xC0) << 2;
    if (uint32_t(id) >= m_moduleLimit || (*m_kind)[id] != Bsprite::kImage) {
      m_sprite->paintFrameModule(m_g, frame, fm, x, y, flags);
      return true;
    }
    jint dx = (*m_fmX)[i];
    jint dy = (*m_fmY)[i];
    const jint mw = jint((*m_width)[id]) & 0xFFFF;
    const jint mh = jint((*m_height)[id]) & 0xFFFF;
    // paintFrameModule: the frame's flags on the module's offset and
    // transform.
    const jint w = (b & 4) ? mh : mw, h = (b & 4) ? mw : mh;
    jint t = b;
    if (flags & 1) {
      t = (t & ~7) | m_flipX[t & 7];
      dx = wrapNeg(wrapAdd(dx, w));
    }
    if (flags & 2) {
      t = (t & ~7) | m_flipY[t & 7];
      dy = wrapNeg(wrapAdd(dy, h));
    }
    if (flags & 4) {
      t = (t & ~7) | m_rotate[t & 7];
      const jint ndx = wrapNeg(wrapAdd(dy, h));
      dy = dx;
      dx = ndx;
    }
    t &= 0x0F;
    const jint gx = wrapAdd(x, dx), gy = wrapAdd(y, dy);
    // paintModuleTurned: the turn onto the portrait screen.
    const jint turned = m_rotate[t & 7];
    const jint W = (turned & 4) ? mh : mw, H = (turned & 4) ? mw : mh;
    const jint sx = wrapSub(wrapSub(kSpriteScreenTurn, (t & 4) ? mw : mh), gy), sy = gx;
    // paintCachedImage.
    if (W <= 0 || H <= 0) return false;
    if (sx + int64_t(W) < m_clipX || sy + int64_t(H) < m_clipY || sx >= m_clipX + m_clipW || sy >= m_clipY + m_clipH)
      return false;
    // A freed entry's class is not the image class either.
    Object* entry = uint32_t(id) < m_cacheLimit ? m_modules->get(id) : nullptr;
    if (!entry || entry->classId() != kClass_javax_microedition_lcdui_Image) {
      m_sprite->paintImageModule(m_g, id, sx, sy, turned, mw, mh, W, H, -1);
      return true;
    }
    auto* img = static_cast<Image*>(entry);
    const jint code = m_toMidp[turned & 7];
    if (code != 0)
      m_g->drawRegion(img, 0, 0, img->m_width, img->m_height, code, sx, sy, 0);
    else
      m_g->drawImage(img, sx, sy, 0);
    return false;
  }

 private:
  // The eight entries lookup() would give.
  static void resolve(IntArray* table, const jint (&fallback)[8], jint (&out)[8]) {
    const jint* from = !isNullRef(table) && table->m_data && table->m_length >= 8 ? table->elements() : fallback;
    std::memcpy(out, from, sizeof out);
  }

  Bsprite* m_sprite = nullptr;
  Graphics* m_g = nullptr;
  jint m_first = 0;
  ByteArray* m_fmId = nullptr;
  ByteArray* m_fmFlags = nullptr;
  ShortArray* m_fmX = nullptr;
  ShortArray* m_fmY = nullptr;
  ByteArray* m_kind = nullptr;
  ShortArray* m_width = nullptr;
  ShortArray* m_height = nullptr;
  uint32_t m_moduleLimit = 0;
  jint m_flipX[8], m_flipY[8], m_rotate[8], m_toMidp[8];
  int64_t m_clipX = 0, m_clipY = 0, m_clipW = 0, m_clipH = 0;
  ObjectArray* m_modules = nullptr;
  uint32_t m_cacheLimit = 0;
};

// The loader's measurer: the box of the frame painted at (0, 0).
void measureFrame(Bsprite* sprite, IntArray* rect, jint frame) { sprite->getFrameRect(rect, frame, 0, 0, 0); }

}  // namespace

// ------------------------------------------------------- one module

void Bsprite::paintModuleOnScreen(Graphics* g, jint module, jint x, jint y, jint t) {
  if (m_currentRemap >= 0) {
    Object* table = elementAt(m_remapTables, m_currentRemap);
    if (table && table->classId() == kClass_ShortArray) {
      module = Array::get16(static_cast<ShortArray*>(table), module);
      CHECK_PENDING(1);
    }
  }
  const jint w = u16(m_moduleWidth, module), h = u16(m_moduleHeight, module);
  const jint kind = s8(m_moduleKind, module);
  CHECK_READS(2);
  jint W = (t & 4) ? h : w, H = (t & 4) ? w : h;
  const bool scale = effectOn(cGameEffects::kEffectScale);
  const jint percent = scale ? effectParam(cGameEffects::kEffectScale, 1, 100) : 100;

  if (kind != kImage && !isNullRef(g)) {
    const jint moduleColour = s32(m_moduleColor, module);
    CHECK_READS(3);
    const bool grey = effectOn(cGameEffects::kEffectGray);
    const bool alphaEffect = effectOn(cGameEffects::kEffectAlpha);
    const jint A = alphaEffect ? effectParam(cGameEffects::kEffectAlpha, 1, 255) : 255;
    const jint colour = grey ? greyed(moduleColour) : moduleColour;
    g->setColor(colour);
    if (scale) {
      W = scaled(W, percent);
      H = scaled(H, percent);
    }
    switch (kind) {
      case kRect:
        if (alphaEffect)
          cGameDraw::drawRectAA(g, x, y, W - 1, H - 1, withAlpha(moduleColour, A));
        else
          g->drawRect(x, y, W - 1, H - 1);
        break;
      case kFillRect: {
        const uint32_t alpha = uint32_t(moduleColour) >> 24;
        jint tile;
        if (alpha == 0xFF || alpha == 0) {
          if (!alphaEffect) {
            g->fillRect(x, y, W, H);
            break;
          }
          tile = withAlpha(moduleColour, A);
        } else {
          tile = grey ? greyed(moduleColour) : moduleColour;
        }
        if (cGameEffects::getColorTile(tile)) cGameDraw::fillRectWithTile(g, x, y, W, H);
        break;
      }
      case kArc:
      case kFillArc: {
        const jint p = findModuleParams(module);
        if (p < 0) break;
        jint start = Array::get16(m_moduleParams, p);
        jint arc = Array::get16(m_moduleParams, p + 1);
        CHECK_PENDING(4);
        if (t & 1) start = 90 - start;
        if (t & 2) {
          start = -start;
          arc = -arc;
        }
        if (t & 4) start = start - 90;
        if (kind == kArc)
          g->drawArc(x, y, W, H, start, arc);
        else
          g->fillArc(x, y, W, H, start, arc);
        break;
      }
      case kTriangle:
      case kFillTriangle: {
        const jint p = findModuleParams(module);
        if (p < 0) break;
        const jint x2 = wrapAdd(x, Array::get16(m_moduleParams, p));
        const jint y2 = wrapAdd(y, Array::get16(m_moduleParams, p + 1));
        const jint x3 = wrapAdd(x, Array::get16(m_moduleParams, p + 2));
        const jint y3 = wrapAdd(y, Array::get16(m_moduleParams, p + 3));
        CHECK_PENDING(5);
        if (kind == kTriangle) {
          g->drawLine(x, y, x2, y2);
          g->drawLine(x2, y2, x3, y3);
          g->drawLine(x, y, x3, y3);
        } else {
          g->fillTriangle(x, y, x2, y2, x3, y3);
        }
        break;
      }
      default:  // the empty box and unknown kinds paint nothing
        break;
    }
    return;
  }

  if (s_measureMode == 1) {
    s_measureMinX = std::min(s_measureMinX, x);
    s_measureMinY = std::min(s_measureMinY, y);
    s_measureMaxX = std::max(s_measureMaxX, wrapAdd(x, W));
    s_measureMaxY = std::max(s_measureMaxY, wrapAdd(y, H));
    return;
  }
  if (isNullRef(g) || kind != kImage) return;
  paintImageModule(g, module, x, y, t, w, h, W, H, scale ? percent : -1);
}

void Bsprite::paintImageModule(Graphics* g, jint module, jint x, jint y, jint t, jint w, jint h, jint W, jint H,
                               jint percent) {
  // Rebuild check of the stamped modules.
  if (m_currentPalette == m_stampPalette && !isNullRef(m_moduleStamps)) {
    const jint stamp = Array::get8(m_moduleStamps, module);
    CHECK_PENDING(1);
    if (stamp != m_stamp) {
      const jbyte saved = s_gcAroundLoads;
      s_gcAroundLoads = 0;
      buildModuleImages(m_currentPalette, module, module, -1);
      s_gcAroundLoads = saved;
      Array::set8(m_moduleStamps, module, m_stamp);
      CHECK_PENDING(2);
    }
  }
  if (W <= 0 || H <= 0) return;
  {
    // Modules wholly outside the clip are skipped before any cache or
    // decoding work.
    const int64_t cx = g->getClipX(), cy = g->getClipY();
    const int64_t cw = g->getClipWidth(), ch = g->getClipHeight();
    const int64_t sw = percent >= 0 ? int64_t(W) * percent / 100 : W;
    const int64_t sh = percent >= 0 ? int64_t(H) * percent / 100 : H;
    if (x + sw < cx || y + sh < cy || x >= cx + cw || y >= cy + ch) return;
  }
  if (!(m_flags & (kFlagImages | kFlagPixelData))) return;

  auto* img = static_cast<Image*>(cacheEntry(m_imageCache, m_currentPalette, module));
  if (img && img->classId() != kClass_javax_microedition_lcdui_Image) img = nullptr;
  // The RGB entry is looked up only where it is used: RGB caching, or no
  // cached image.
  IntArray* rgb = nullptr;
  if ((m_cacheFlags & 1) || !img) {
    rgb = static_cast<IntArray*>(cacheEntry(m_rgbCache, m_currentPalette, module));
    if (rgb && rgb->classId() != kClass_IntArray) rgb = nullptr;
  }
  const bool effects = pipelineActive();

  // Draws a pixel block (the module's, or the pipeline's output) with the
  // screen transform.
  auto drawBlock = [&](IntArray* pixels) {
    jint bw = w, bh = h, bt = t;
    jboolean alpha = m_hasTransparency;
    if (effects) {
      pixels = cGameEffects::applyPixelEffects(g, pixels, x, y, w, h, t, m_hasTransparency, m_hasAlpha);
      if (!pixels) return;
      bt = 0;
      bw = cGameEffects::s_effectBlockWidth;
      bh = cGameEffects::s_effectBlockHeight;
      alpha = cGameEffects::s_effectBlockAlpha;
    }
    cGameDraw::drawPixelsTransformed(g, pixels, 0, bw, x, y, bw, bh, alpha, 0, bt);
  };
  // Draws an image of the module in its own orientation.
  auto drawImage = [&](Image* image) {
    if (effects) {
      IntArray* pixels =
          cGameEffects::applyEffectsToImage(g, image, x, y, w, h, t, m_hasTransparency, m_hasAlpha);
      if (pixels)
        cGameDraw::drawPixelsTransformed(g, pixels, 0, cGameEffects::s_effectBlockWidth, x, y,
                                         cGameEffects::s_effectBlockWidth, cGameEffects::s_effectBlockHeight,
                                         cGameEffects::s_effectBlockAlpha, 0, 0);
      return;
    }
    const jint code = lookup(s_transformToMidp, kToMidp, t);
    if (code != 0)
      g->drawRegion(image, 0, 0, image->m_width, image->m_height, code, x, y, 0);
    else
      g->drawImage(image, x, y, 0);
  };

  if (m_cacheFlags & 1) {
    if (!rgb) rgb = decodeModule(module);
    if (rgb) drawBlock(rgb);
    return;
  }
  if (img) {
    drawImage(img);
    return;
  }
  if (!rgb) rgb = decodeModule(module);
  if (!rgb) return;
  if (m_cachePool < 0) {
    drawBlock(rgb);
    return;
  }
  // The lazily built image always holds the module's own pixels: the
  // effects are applied to it when it is drawn, so the cached image never
  // keeps one paint's effect output.
  ensurePaletteCache(m_currentPalette);
  IntArray* own = m_hasTransparency ? ownModulePixels(rgb, int64_t(w) * h) : rgb;
  if (!own) return;
  img = Image::createRGBImage(own, w, h, m_hasTransparency);
  if (!img) return;
  cacheModuleImage(module, img);
  drawImage(img);
}

// ------------------------------------------------ frames and animations

void Bsprite::paintFrameModule(Graphics* g, jint frame, jint fm, jint x, jint y, jint flags) {
  const jint i = wrapAdd(s16(m_frameFirstModule, frame), fm);
  CHECK_READS(1);
  const jint b = u8(m_fmoduleFlags, i);
  const jint id = u8(m_fmoduleId, i) | (b & 0xC0) << 2;
  jint dx = s16(m_fmoduleX, i);
  jint dy = s16(m_fmoduleY, i);
  CHECK_READS(2);
  jint m = id;
  if (m_currentRemap >= 0) {
    Object* table = elementAt(m_remapTables, m_currentRemap);
    if (table && table->classId() == kClass_ShortArray) {
      m = Array::get16(static_cast<ShortArray*>(table), id);
      CHECK_PENDING(3);
    }
  }
  jint w = u16(m_moduleWidth, m), h = u16(m_moduleHeight, m);
  CHECK_READS(4);
  if (b & 4) std::swap(w, h);
  jint t = b;
  if (flags & 1) {
    t = compose(s_transformFlipX, kFlipX, t);
    dx = wrapNeg(wrapAdd(dx, w));
  }
  if (flags & 2) {
    t = compose(s_transformFlipY, kFlipY, t);
    dy = wrapNeg(wrapAdd(dy, h));
  }
  if (flags & 4) {
    t = compose(s_transformRotate, kRotate, t);
    const jint ndx = wrapNeg(wrapAdd(dy, h));
    dy = dx;
    dx = ndx;
  }
  if (effectOn(cGameEffects::kEffectScale)) {
    const jint percent = effectParam(cGameEffects::kEffectScale, 1, 100);
    dx = scaled(dx, percent);
    dy = scaled(dy, percent);
  }
  paintModule(g, id, wrapAdd(x, dx), wrapAdd(y, dy), t & 0x0F);
}

void Bsprite::paintFrame(Graphics* g, jint frame, jint x, jint y, jint flags, jint, jint) {
  const DrawLogScope logged(DrawLog::kFrame, this, g, frame, x, y, flags);
  const jint count = u8(m_frameModuleCount, frame);
  CHECK_READS(1);
  // CHECK_PENDING(2) after every module, with the thread's state looked up
  // once for the frame.
  ThreadState* thread = currentThreadState();
  FramePainter painter;
  bool common = count > 0 && painter.prepare(this, g, frame, count, flags);
  for (jint fm = 0; fm < count; ++fm) {
    if (!common)
      paintFrameModule(g, frame, fm, x, y, flags);
    else if (painter.paint(frame, fm, x, y, flags))
      common = painter.prepare(this, g, frame, count, flags);
    if (thread->m_pendingException) [[unlikely]] {
      thread->m_exceptionPosition = 2;
      return;
    }
  }
}

void Bsprite::paintAnimFrame(Graphics* g, jint anim, jint aframe, jint x, jint y, jint flags, jint, jint) {
  const DrawLogScope logged(DrawLog::kAnimFrame, this, g, anim, aframe, x, y, flags);
  const jint i = wrapAdd(Array::get16(m_animFirstFrame, anim), aframe);
  CHECK_PENDING(1);
  const jint own = Array::get8(m_aframeFlags, i) & 0xFF;
  const jint frame = (Array::get8(m_aframeFrame, i) & 0xFF) | (own & 0xC0) << 2;
  jint dx = Array::get16(m_aframeX, i);
  jint dy = Array::get16(m_aframeY, i);
  CHECK_PENDING(2);
  jint t = own & 0x0F;
  if (flags & 1) {
    t = compose(s_transformFlipX, kFlipX, t);
    dx = wrapNeg(dx);
  }
  if (flags & 2) {
    t = compose(s_transformFlipY, kFlipY, t);
    dy = wrapNeg(dy);
  }
  if (flags & 4) {
    t = compose(s_transformRotate, kRotate, t);
    const jint ndx = wrapNeg(dy);
    dy = dx;
    dx = ndx;
  }
  paintFrame(g, frame, wrapAdd(x, dx), wrapAdd(y, dy), t);
}

// ----------------------------------------------------------- measuring

namespace {

// Measuring mode for one paint pass; the mode is left again on every way
// out, a pending exception's included.
class Measurement {
 public:
  Measurement() {
    ASprite::s_measureMode = 1;
    ASprite::s_measureMinX = INT_MAX;
    ASprite::s_measureMinY = INT_MAX;
    ASprite::s_measureMaxX = INT_MIN;
    ASprite::s_measureMaxY = INT_MIN;
  }
  ~Measurement() { ASprite::s_measureMode = 0; }
  Measurement(const Measurement&) = delete;
  Measurement& operator=(const Measurement&) = delete;

  static void store(IntArray* rect) {
    if (!nullCheck(rect) || !Array::checkIndex(rect, 3)) return;
    (*rect)[0] = ASprite::s_measureMinX;
    (*rect)[1] = ASprite::s_measureMinY;
    (*rect)[2] = ASprite::s_measureMaxX;
    (*rect)[3] = ASprite::s_measureMaxY;
  }
};

}  // namespace

void Bsprite::getFrameRect(IntArray* rect, jint frame, jint x, jint y, jint flags) {
  Measurement measuring;
  paintFrame(nullptr, frame, x, y, flags, 0, 0);
  Measurement::store(rect);
}

void Bsprite::getAnimFrameRect(IntArray* rect, jint anim, jint aframe, jint x, jint y, jint flags) {
  Measurement measuring;
  paintAnimFrame(nullptr, anim, aframe, x, y, flags, 0, 0);
  Measurement::store(rect);
}

// ------------------------------------------------------ pixel blocks

IntArray* ASprite::transformPixels(IntArray* src, jint w, jint h, jint t) {
  if ((t & 7) == 0) return src;
  if (!nullCheck(src)) return nullptr;
  IntArray* dst = src == s_workBuffer ? workBuffer2() : workBuffer();
  if (isNullRef(dst)) return nullptr;
  const int64_t n = int64_t(w) * h;
  if (w <= 0 || h <= 0 || n > src->m_length || n > dst->m_length || !src->m_data || !dst->m_data) {
    logPrintf("ASprite::transformPixels: a block of %d x %d does not fit its buffers", int(w), int(h));
    return nullptr;
  }
  // Source size: the result's, or its transpose with the rotate bit.
  const jint sw = (t & 4) ? h : w, sh = (t & 4) ? w : h;
  DataHeapPin pin;
  const jint* s = src->elements();
  jint* d = dst->elements();
  for (jint sy = 0; sy < sh; ++sy) {
    for (jint sx = 0; sx < sw; ++sx) {
      jint rx, ry;
      switch (t & 7) {
        case 1: rx = sw - 1 - sx; ry = sy; break;
        case 2: rx = sx; ry = sh - 1 - sy; break;
        case 3: rx = sw - 1 - sx; ry = sh - 1 - sy; break;
        case 4: rx = sh - 1 - sy; ry = sx; break;
        case 5: rx = sh - 1 - sy; ry = sw - 1 - sx; break;
        case 6: rx = sy; ry = sx; break;
        default: rx = sy; ry = sw - 1 - sx; break;
      }
      d[ptrdiff_t(ry) * w + rx] = s[ptrdiff_t(sy) * sw + sx];
    }
  }
  return dst;
}

void Bsprite::paintModuleRGB(Graphics* g, jint module, IntArray* pixels, jint mode, jint x, jint y, jint w, jint h,
                             jint transform) {
  auto* source = static_cast<IntArray*>(cacheEntry(m_rgbCache, 0, module));
  if (!source || source->classId() != kClass_IntArray) return;
  IntArray* block =
      cGameEffects::blendPixelsOnScreen(g, source, pixels, x, y, w, h, transform, mode == 2, mode == 3, false);
  if (isNullRef(block) || !nullCheck(g)) return;
  g->drawRGB(block, 0, w, x, y, w, h, false);
}

// -------------------------------------------------------- registration

void registerSpritePaintClasses() {
  ASprite::setModulePainter(paintModuleTurned);
  ASprite::setFrameMeasurer(measureFrame);
  registerAnimPlayerClasses();
}
