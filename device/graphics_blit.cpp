// The renderer's image copies: drawRegion (and drawImage over it) with the
// eight transforms, the anchor, the clip trim and one copy loop per source
// pixel type, and drawRGB with its 32-bit source.
//
// A copy is described by a BlitDescription: the source rows, where the
// first source pixel lands and how the destination moves per source pixel
// and per source row. The general loop follows the description pixel by
// pixel; when source and target are distinct buffers the loop is chosen by
// the steps: rows that run forwards or backwards in memory (transforms 0-3)
// get loops the compiler vectorises, and transposing copies (4-7) go in
// 8 x 8 tiles, transposed in SSE2 registers where available, so that the
// destination is written in runs of eight pixels rather than a pixel per
// row. Every loop gives the same pixels as the general one.
#include <algorithm>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "classlib/string.h"
#include "device/graphics.h"
#include "device/graphics_internal.h"
#include "platform/log.h"
#include "runtime/application.h"

using Graphics = javax_microedition_lcdui_Graphics;
using Image = javax_microedition_lcdui_Image;

namespace {

void logCheck(const char* message) {
  logPrintf("%s", message);
  printStackTrace();
}

struct OpaqueCopy {
  uint16_t operator()(uint16_t, uint16_t s) const { return s; }
#if defined(__SSE2__)
  static __m128i apply(const uint16_t*, __m128i s) { return s; }
#endif
};

struct KeyedCopy {
  uint16_t operator()(uint16_t d, uint16_t s) const { return s == Image::kColourKey ? d : s; }
#if defined(__SSE2__)
  // The destination is read only where the source holds the key.
  static __m128i apply(const uint16_t* d, __m128i s) {
    const __m128i key = _mm_cmpeq_epi16(s, _mm_set1_epi16(int16_t(Image::kColourKey)));
    const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    return _mm_or_si128(_mm_and_si128(key, old), _mm_andnot_si128(key, s));
  }
#endif
};

// ARGB4444 onto RGB565: weight = alpha nibble x 17, source fields widened
// by shifts, then the line rule (so even an opaque pixel may come out one
// step short of its source value).
struct Argb4444Blend {
  uint16_t operator()(uint16_t d, uint16_t s) const {
    const jint weight = jint(s >> 12) * 17;
    return LineBlend::blendLine(d, jint((s >> 8) & 0xF) << 1, jint((s >> 4) & 0xF) << 2, jint(s & 0xF) << 1,
                                weight);
  }
};

template <class Op>
constexpr bool kHasVectorForm =
#if defined(__SSE2__)
    !std::is_same_v<Op, Argb4444Blend>;
#else
    false;
#endif

// Any description, one pixel at a time. Also right for source and target
// in the same buffer (the pixels are visited in source order).
template <class Op>
void blitPixels(const BlitDescription<uint16_t>& b, jint row0, jint rows, jint col0, jint cols, Op op) {
  for (jint r = row0; r < row0 + rows; ++r) {
    uint16_t* d = b.destination + ptrdiff_t(r) * b.rowStep;
    const uint16_t* s = b.source + ptrdiff_t(r) * b.sourcePitch;
    for (jint i = col0; i < col0 + cols; ++i) {
      uint16_t* p = d + ptrdiff_t(i) * b.pixelStep;
      *p = op(*p, s[i]);
    }
  }
}

// Transforms 0 and 1: the destination runs forward with the source.
template <class Op>
void blitForward(const BlitDescription<uint16_t>& b, Op op) {
  for (jint r = 0; r < b.height; ++r) {
    uint16_t* __restrict d = b.destination + ptrdiff_t(r) * b.rowStep;
    const uint16_t* __restrict s = b.source + ptrdiff_t(r) * b.sourcePitch;
    for (jint i = 0; i < b.width; ++i) d[i] = op(d[i], s[i]);
  }
}

// Transforms 2 and 3: the destination runs backwards.
template <class Op>
void blitBackward(const BlitDescription<uint16_t>& b, Op op) {
  const jint n = b.width;
  for (jint r = 0; r < b.height; ++r) {
    uint16_t* __restrict d = b.destination + ptrdiff_t(r) * b.rowStep - (n - 1);
    const uint16_t* __restrict s = b.source + ptrdiff_t(r) * b.sourcePitch;
    for (jint i = 0; i < n; ++i) d[n - 1 - i] = op(d[n - 1 - i], s[i]);
  }
}

#if defined(__SSE2__)
// Eight rows of eight 16-bit pixels become eight columns.
inline void transpose8x8(__m128i v[8]) {
  const __m128i a0 = _mm_unpacklo_epi16(v[0], v[1]), a1 = _mm_unpackhi_epi16(v[0], v[1]);
  const __m128i a2 = _mm_unpacklo_epi16(v[2], v[3]), a3 = _mm_unpackhi_epi16(v[2], v[3]);
  const __m128i a4 = _mm_unpacklo_epi16(v[4], v[5]), a5 = _mm_unpackhi_epi16(v[4], v[5]);
  const __m128i a6 = _mm_unpacklo_epi16(v[6], v[7]), a7 = _mm_unpackhi_epi16(v[6], v[7]);
  const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
  const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
  const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
  const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
  v[0] = _mm_unpacklo_epi64(b0, b4);
  v[1] = _mm_unpackhi_epi64(b0, b4);
  v[2] = _mm_unpacklo_epi64(b1, b5);
  v[3] = _mm_unpackhi_epi64(b1, b5);
  v[4] = _mm_unpacklo_epi64(b2, b6);
  v[5] = _mm_unpackhi_epi64(b2, b6);
  v[6] = _mm_unpacklo_epi64(b3, b7);
  v[7] = _mm_unpackhi_epi64(b3, b7);
}

inline __m128i reverse8(__m128i v) {
  v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
  v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
  return _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2));
}
#endif

// Transforms 4 to 7: source rows become destination columns. The copy goes
// in tiles of 8 x 8 source pixels, so that each destination row gets runs
// of eight neighbouring pixels instead of one pixel per source row.
template <class Op>
void blitTransposed(const BlitDescription<uint16_t>& b, Op op) {
  constexpr jint kTile = 8;
  const jint fullRows = b.height / kTile * kTile, fullCols = b.width / kTile * kTile;
  for (jint r0 = 0; r0 < fullRows; r0 += kTile) {
    for (jint c0 = 0; c0 < fullCols; c0 += kTile) {
      if constexpr (kHasVectorForm<Op>) {
#if defined(__SSE2__)
        __m128i v[kTile];
        for (jint k = 0; k < kTile; ++k)
          v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.source + ptrdiff_t(r0 + k) * b.sourcePitch + c0));
        transpose8x8(v);
        for (jint j = 0; j < kTile; ++j) {
          // Source column c0 + j, rows r0 .. r0 + 7, land on eight
          // neighbours, upwards or downwards in memory.
          uint16_t* p = b.destination + ptrdiff_t(c0 + j) * b.pixelStep + ptrdiff_t(r0) * b.rowStep;
          __m128i run = v[j];
          if (b.rowStep < 0) {
            p -= kTile - 1;
            run = reverse8(run);
          }
          _mm_storeu_si128(reinterpret_cast<__m128i*>(p), Op::apply(p, run));
        }
#endif
      } else {
        blitPixels(b, r0, kTile, c0, kTile, op);
      }
    }
    if (fullCols < b.width) blitPixels(b, r0, kTile, fullCols, b.width - fullCols, op);
  }
  if (fullRows < b.height) blitPixels(b, fullRows, b.height - fullRows, 0, b.width, op);
}

template <class Op>
void blit16(const BlitDescription<uint16_t>& b, bool distinct, Op op) {
  if (!distinct) {
    blitPixels(b, 0, b.height, 0, b.width, op);
  } else if (b.pixelStep == 1) {
    blitForward(b, op);
  } else if (b.pixelStep == -1) {
    blitBackward(b, op);
  } else if (b.rowStep == 1 || b.rowStep == -1) {
    blitTransposed(b, op);
  } else {
    blitPixels(b, 0, b.height, 0, b.width, op);
  }
}

// Opaque sources: rows that run forward are moved as whole rows (memmove,
// so an image drawn onto itself moves like one block per row).
void copy16(const BlitDescription<uint16_t>& b, bool distinct) {
  if (b.pixelStep == 1) {
    for (jint r = 0; r < b.height; ++r)
      std::memmove(b.destination + ptrdiff_t(r) * b.rowStep, b.source + ptrdiff_t(r) * b.sourcePitch,
                   size_t(b.width) * 2);
    return;
  }
  blit16(b, distinct, OpaqueCopy());
}

// drawRGB's rows: op(destination pixel, source pixel) -> new pixel, or the
// pixel unchanged.
template <class Op>
void blit32(const BlitDescription<jint>& b, Op op) {
  for (jint r = 0; r < b.height; ++r) {
    uint16_t* d = b.destination + ptrdiff_t(r) * b.rowStep;
    const jint* s = b.source + ptrdiff_t(r) * b.sourcePitch;
    for (jint i = 0; i < b.width; ++i) {
      uint16_t* p = d + ptrdiff_t(i) * b.pixelStep;
      *p = op(*p, uint32_t(s[i]));
    }
  }
}

}  // namespace

void Graphics::drawImage(Image* img, jint x, jint y, jint anchor) {
  if (isNullRef(img)) {
    logCheck("drawRegion pSrc");
    return;
  }
  drawRegion(img, 0, 0, img->getWidth(), img->getHeight(), kTransNone, x, y, anchor);
}

void Graphics::drawRegion(Image* src, jint xSrc, jint ySrc, jint width, jint height, jint transform, jint xDest,
                          jint yDest, jint anchor) {
  if (s_drawObserver) [[unlikely]]
    reportDraw(kOpDrawRegion, src, xSrc, ySrc, width, height, transform, xDest, yDest, anchor);
  if (isNullRef(src)) {
    logCheck("drawRegion pSrc");
    return;
  }
  if (transform < 0 || transform > 7) {
    logCheck("drawRegion transform");
    return;
  }
  if (width <= 0 || height <= 0) return;
  // Which destination axis each source axis feeds, and which run backwards.
  const bool swap = transform >= 4;
  const bool flipX = transform == 2 || transform == 3 || transform == 5 || transform == 7;
  const bool flipY = transform == 1 || transform == 3 || transform == 6 || transform == 7;
  const int64_t boxW = swap ? height : width, boxH = swap ? width : height;
  int64_t left = xDest, top = yDest;
  if (anchor & kAnchorHCenter)
    left -= boxW >> 1;
  else if (anchor & kAnchorRight)
    left -= boxW;
  if (anchor & kAnchorVCenter)
    top -= boxH >> 1;
  else if (anchor & kAnchorBottom)
    top -= boxH;
  left += m_translateX;
  top += m_translateY;

  PixelView16 target = targetPixels();
  int64_t cx1, cy1, cx2, cy2;
  if (!effectiveClip(target, &cx1, &cy1, &cx2, &cy2)) return;
  // The box offsets that land inside the clip.
  const int64_t ox0 = std::max<int64_t>(0, cx1 - left), ox1 = std::min<int64_t>(boxW, cx2 - left);
  const int64_t oy0 = std::max<int64_t>(0, cy1 - top), oy1 = std::min<int64_t>(boxH, cy2 - top);
  if (ox0 >= ox1 || oy0 >= oy1) return;
  // Back to source offsets: the trim moves the region's start only where
  // the trimmed pixels are those at the start for this transform.
  const int64_t sx0 = flipX ? boxW - ox1 : ox0, sx1 = flipX ? boxW - ox0 : ox1;
  const int64_t sy0 = flipY ? boxH - oy1 : oy0, sy1 = flipY ? boxH - oy0 : oy1;
  int64_t u0 = swap ? sy0 : sx0, u1 = swap ? sy1 : sx1;  // source columns
  int64_t v0 = swap ? sx0 : sy0, v1 = swap ? sx1 : sy1;  // source rows

  // The source checks, on the trimmed region; what reaches outside the
  // source is cut off.
  const jint srcW = src->getWidth(), srcH = src->getHeight();
  const int64_t xs = int64_t(xSrc) + u0, ys = int64_t(ySrc) + v0;
  if (xs < 0) logCheck("drawRegion x_src");
  if (xs + (u1 - u0) > srcW) logCheck("drawRegion x_src");
  if (ys < 0) logCheck("drawRegion y_src");
  if (ys + (v1 - v0) > srcH) logCheck("drawRegion y_src");
  if (src->m_pixelType < 0 || src->m_pixelType > Image::kARGB4444) {
    logCheck("m_pixelType");
    return;
  }
  PixelView16 source = src->pixels16();
  if (!source) return;
  u0 = std::max<int64_t>(u0, -int64_t(xSrc));
  u1 = std::min<int64_t>(u1, int64_t(std::min(srcW, source.width)) - xSrc);
  v0 = std::max<int64_t>(v0, -int64_t(ySrc));
  v1 = std::min<int64_t>(v1, int64_t(std::min(srcH, source.height)) - ySrc);
  if (u0 >= u1 || v0 >= v1) return;

  // Where source pixel (u0, v0) lands, and the steps.
  const int64_t ox = swap ? (flipX ? height - 1 - v0 : v0) : (flipX ? width - 1 - u0 : u0);
  const int64_t oy = swap ? (flipY ? width - 1 - u0 : u0) : (flipY ? height - 1 - v0 : v0);
  BlitDescription<uint16_t> b;
  b.width = jint(u1 - u0);
  b.height = jint(v1 - v0);
  b.source = source.row(jint(ySrc + v0)) + (xSrc + u0);
  b.sourcePitch = source.pitch;
  b.destination = target.row(jint(top + oy)) + (left + ox);
  b.pixelStep = swap ? (flipY ? -target.pitch : target.pitch) : (flipX ? -1 : 1);
  b.rowStep = swap ? (flipX ? -1 : 1) : (flipY ? -target.pitch : target.pitch);
  const bool distinct = source.data != target.data;
  switch (src->m_pixelType) {
    case Image::kRGB565: copy16(b, distinct); break;
    case Image::kKeyedRGB565: blit16(b, distinct, KeyedCopy()); break;
    default: blit16(b, distinct, Argb4444Blend()); break;
  }
}

void Graphics::drawRGB(IntArray* rgbData, jint offset, jint scanlength, jint x, jint y, jint width, jint height,
                       jboolean processAlpha) {
  if (s_drawObserver) [[unlikely]]
    reportDraw(kOpDrawRGB, rgbData, offset, scanlength, x, y, width, height, processAlpha ? 1 : 0);
  if (isNullRef(rgbData) || rgbData->classId() != kClass_IntArray) {
    logCheck("drawRGB rgbData");
    return;
  }
  PixelView16 target = targetPixels();
  const int64_t x0 = int64_t(x) + m_translateX, y0 = int64_t(y) + m_translateY;
  Rect r;
  if (!clipSpan(target, x0, y0, width, height, &r)) return;
  // The indices the drawn pixels read must all lie inside the array.
  const int64_t c0 = r.x - x0, r0 = r.y - y0;
  const int64_t firstRow = r0 * scanlength, lastRow = (r0 + r.h - 1) * int64_t(scanlength);
  const int64_t lowest = offset + c0 + std::min(firstRow, lastRow);
  const int64_t highest = offset + c0 + r.w - 1 + std::max(firstRow, lastRow);
  if (!rgbData->m_data || lowest < 0 || highest >= rgbData->m_length) {
    logCheck("drawRGB length");
    return;
  }
  BlitDescription<jint> b;
  b.width = r.w;
  b.height = r.h;
  b.source = rgbData->elements() + (offset + c0 + firstRow);
  b.sourcePitch = scanlength;
  b.destination = target.row(r.y) + r.x;
  b.pixelStep = 1;
  b.rowStep = target.pitch;
  if (!isNullRef(m_target) && m_target->m_pixelType == Image::kARGB4444) {
    blit32(b, [](uint16_t, uint32_t p) { return argb4444(p >> 24, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); });
  } else if (processAlpha) {
    blit32(b, [](uint16_t d, uint32_t p) -> uint16_t {
      const uint32_t a = p >> 24;
      if (a == 0xFF) return toRGB565(p);
      if (a == 0) return d;
      const uint16_t s = toRGB565(p);
      return LineBlend::blendLine(d, s >> 11, (s >> 5) & 0x3F, s & 0x1F, jint(a));
    });
  } else {
    blit32(b, [](uint16_t, uint32_t p) { return toRGB565(p); });
  }
}
