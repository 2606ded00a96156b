// The Graphics state, the fills and the line-based primitives. The image
// copies (drawRegion, drawImage, drawRGB) are in graphics_blit.cpp.
//
// Coordinates are widened to 64 bits as soon as the translation is added,
// so that no sum of caller values can overflow; every loop then runs over
// a range already limited to the clip and the target's checked pixels.
#include "device/graphics.h"

#include <algorithm>
#include <cwchar>

#include "classlib/string.h"
#include "device/graphics_internal.h"
#include "platform/log.h"
#include "runtime/application.h"
#include "runtime/object_manager.h"
#include "runtime/translated.h"

using Graphics = javax_microedition_lcdui_Graphics;

namespace {

using alias32 = uint32_t __attribute__((may_alias));
static_assert(sizeof(wchar_t) == 4, "the long-row fill stores 32-bit words");
// Rows of at least this many pixels are filled by wmemset.
constexpr jint kLongRow = 64;

jint saturate(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return jint(v);
}

// The fill rule's per-colour constants: each field's share of the colour
// and the destination's weight.
struct FillBlend {
  // red, green and blue are already scaled to 5, 6 and 5 bits: shifting by 8 divides by 256 for
  // the alpha, and the further 3 or 2 bits reduce the field. keep is 256 - alpha, so at alpha 0
  // the destination comes through unchanged.
  uint32_t red, green, blue, keep;
  explicit FillBlend(uint32_t colour) {
    uint32_t a = colour >> 24;
    red = (((colour >> 16) & 0xFF) * a) >> 11;
    green = (((colour >> 8) & 0xFF) * a) >> 10;
    blue = ((colour & 0xFF) * a) >> 11;
    keep = 256 - a;
  }
  // Both shares are rounded down and their sum stays within the field (at most 31, 63 and 31), so
  // nothing carries into the neighbouring field and no mask is needed. Colour 0x80FF0000 over
  // white 0xFFFF: red is 15 + 15 = 30, green 31 + 0, blue 15 + 0.
  uint16_t operator()(uint16_t d) const {
    uint32_t r = ((uint32_t(d >> 11) * keep) >> 8) + red;
    uint32_t g = ((uint32_t((d >> 5) & 0x3F) * keep) >> 8) + green;
    uint32_t b = ((uint32_t(d & 0x1F) * keep) >> 8) + blue;
    return uint16_t((r << 11) | (g << 5) | b);
  }
};

}  // namespace

// ----------------------------------------------------------------- FillRect16

void FillRect16(uint16_t* destination, jint width, jint height, jint strideBytes, uint16_t colour) {
  if (height < 1) {
    logPrintf("FillRect16 h > 0");
    printStackTrace();
    return;
  }
  if (width < 1) return;
  auto* row = reinterpret_cast<uint8_t*>(destination);
  if ((reinterpret_cast<uintptr_t>(destination) & 3) == 0 && (width & 1) == 0) {
    // Two pixels per 32-bit store, eight pixels per group. Long rows go to
    // the C library's 32-bit fill (wchar_t is 32 bits here), which stores
    // the same words with the widest stores the machine has; rows that
    // follow each other without a gap are filled as one.
    const uint32_t pair = uint32_t(colour) | (uint32_t(colour) << 16);
    if (width >= kLongRow) {
      const size_t words = size_t(width) / 2;
      if (strideBytes == width * 2) {
        std::wmemset(reinterpret_cast<wchar_t*>(row), wchar_t(pair), words * size_t(height));
        return;
      }
      for (jint y = 0; y < height; ++y, row += strideBytes) std::wmemset(reinterpret_cast<wchar_t*>(row), wchar_t(pair), words);
      return;
    }
    // Width 22 gives 2 groups of four words and 3 more words: 11 words, or 22 pixels.
    const jint groups = width / 8;
    const jint rest = (width % 8) / 2;
    for (jint y = 0; y < height; ++y, row += strideBytes) {
      auto* w = reinterpret_cast<alias32*>(row);
      for (jint g = 0; g < groups; ++g, w += 4) {
        w[0] = pair;
        w[1] = pair;
        w[2] = pair;
        w[3] = pair;
      }
      for (jint i = 0; i < rest; ++i) w[i] = pair;
    }
    return;
  }
  for (jint y = 0; y < height; ++y, row += strideBytes) {
    auto* p = reinterpret_cast<uint16_t*>(row);
    for (jint i = 0; i < width; ++i) p[i] = colour;
  }
}

// ------------------------------------------------------------------ state

Graphics::DrawObserver Graphics::s_drawObserver = nullptr;

Object* Graphics::initHeader(void* block) { return constructObject<Graphics>(block, kClassId); }

void Graphics::initWithImage(javax_microedition_lcdui_Image* image) {
  registerFields(this, &m_target);
  // The fields get an empty state before the image is checked, so a null image leaves a Graphics
  // with no target and an empty clip.
  m_target = nullptr;
  m_colour = 0;
  m_clipX1 = m_clipY1 = m_clipX2 = m_clipY2 = 0;
  m_translateX = m_translateY = 0;
  m_target = image;
  if (!nullCheck(image)) return;
  m_clipX2 = image->getWidth();
  m_clipY2 = image->getHeight();
}

Graphics* Graphics::create(javax_microedition_lcdui_Image* image) {
  Graphics* g = newObject<Graphics>(kClassId);
  if (g) g->initWithImage(image);
  return g;
}

void Graphics::setColorRGB(jint red, jint green, jint blue) {
  if (red < 0 || red > 255) {
    logPrintf("setColor r");
    printStackTrace();
  }
  if (green < 0 || green > 255) {
    logPrintf("setColor g");
    printStackTrace();
  }
  if (blue < 0 || blue > 255) {
    logPrintf("setColor b");
    printStackTrace();
  }
  m_colour = 0xFF000000u | ((uint32_t(red) & 0xFF) << 16) | (uint32_t(green) << 8) | uint32_t(blue);
}

namespace {

// Sets the clip to (x1, y1)-(x2, y2), translated coordinates, cut to the
// target (to nothing without one).
void setClipInTarget(Graphics* g, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  jint tw = 0, th = 0;
  if (!isNullRef(g->m_target)) {
    tw = g->m_target->getWidth();
    th = g->m_target->getHeight();
  }
  // The lower bounds are raised to 0 and the upper ones cut to the target, but they are not put in
  // order: a rectangle outside the target or of negative size gives x1 >= x2 or y1 >= y2. That
  // stands for an empty clip, which effectiveClip rejects.
  g->m_clipX1 = saturate(std::max<int64_t>(x1, 0));
  g->m_clipY1 = saturate(std::max<int64_t>(y1, 0));
  g->m_clipX2 = saturate(std::min<int64_t>(x2, tw));
  g->m_clipY2 = saturate(std::min<int64_t>(y2, th));
}

}  // namespace

// Replaces the old clip, so it may grow again. The result is in target coordinates: x 5, width 20
// and translation 10 give 15 to 35 on a wide enough target.
void Graphics::setClip(jint x, jint y, jint width, jint height) {
  int64_t x1 = int64_t(x) + m_translateX;
  int64_t y1 = int64_t(y) + m_translateY;
  int64_t x2 = x1 + width;
  int64_t y2 = y1 + height;
  setClipInTarget(this, x1, y1, x2, y2);
}

// Intersects with the present clip, so it can only shrink it. The new rectangle is translated
// first because the stored clip is already in target coordinates.
void Graphics::clipRect(jint x, jint y, jint width, jint height) {
  int64_t nx = int64_t(x) + m_translateX;
  int64_t ny = int64_t(y) + m_translateY;
  int64_t x1 = std::max<int64_t>(m_clipX1, nx);
  int64_t y1 = std::max<int64_t>(m_clipY1, ny);
  int64_t x2 = std::min<int64_t>(m_clipX2, nx + width);
  int64_t y2 = std::min<int64_t>(m_clipY2, ny + height);
  setClipInTarget(this, x1, y1, x2, y2);
}

// -------------------------------------------------------------- clipping

bool Graphics::effectiveClip(const PixelView16& view, int64_t* x1, int64_t* y1, int64_t* x2, int64_t* y2) const {
  *x1 = std::max<int64_t>(m_clipX1, 0);
  *y1 = std::max<int64_t>(m_clipY1, 0);
  *x2 = std::min<int64_t>(m_clipX2, view.width);
  *y2 = std::min<int64_t>(m_clipY2, view.height);
  return view && *x1 < *x2 && *y1 < *y2;
}

// Cuts a span already translated to target coordinates. The left or top overhang is taken off the
// size before the start moves, then the far side is cut: x -3, w 10 in a clip of 0 to 5 gives w 7,
// then 5, at x 0. A zero or negative size ends as false, so a true result has at least one pixel
// and fits the jint fields.
bool Graphics::clipSpan(const PixelView16& view, int64_t x, int64_t y, int64_t w, int64_t h, Rect* out) const {
  int64_t cx1, cy1, cx2, cy2;
  if (!effectiveClip(view, &cx1, &cy1, &cx2, &cy2)) return false;
  if (x < cx1) {
    if (x + w < cx1) return false;
    w -= cx1 - x;
    x = cx1;
  }
  w = std::min(w, cx2 - x);
  if (w <= 0) return false;
  if (y < cy1) {
    if (y + h < cy1) return false;
    h -= cy1 - y;
    y = cy1;
  }
  h = std::min(h, cy2 - y);
  if (h <= 0) return false;
  *out = Rect{jint(x), jint(y), jint(w), jint(h)};
  return true;
}

// ------------------------------------------------------------------ fills

void Graphics::fillRectOn(const PixelView16& view, int64_t x, int64_t y, int64_t w, int64_t h) {
  Rect r;
  // The translation is added here, so callers such as the corner and span loops must pass
  // untranslated coordinates.
  if (!clipSpan(view, x + m_translateX, y + m_translateY, w, h, &r)) return;
  uint16_t* first = view.row(r.y) + r.x;
  if ((m_colour >> 24) == 0xFF) {
    // The pitch counts pixels while FillRect16 takes bytes, hence the factor 2.
    FillRect16(first, r.w, r.h, jint(view.pitch * 2), toRGB565(m_colour));
    return;
  }
  FillBlend blend(m_colour);
  for (jint yy = 0; yy < r.h; ++yy) {
    uint16_t* p = first + ptrdiff_t(yy) * view.pitch;
    for (jint i = 0; i < r.w; ++i) p[i] = blend(p[i]);
  }
}

void Graphics::fillRect(jint x, jint y, jint width, jint height) {
  if (s_drawObserver) [[unlikely]]
    reportDraw(kOpFillRect, nullptr, x, y, width, height);
  PixelView16 view = targetPixels();
  fillRectOn(view, x, y, width, height);
}

PixelView16 Graphics::targetPixels() const {
  if (isNullRef(m_target)) return PixelView16();
  return m_target->pixels16();
}

// ------------------------------------------------------------------ lines

void Graphics::drawLineOn(const PixelView16& view, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  int64_t cx1, cy1, cx2, cy2;
  if (!effectiveClip(view, &cx1, &cy1, &cx2, &cy2)) return;
  // Cohen-Sutherland in coordinates relative to the clip origin.
  const int64_t W = cx2 - cx1, H = cy2 - cy1;
  int64_t X1 = x1 + m_translateX - cx1, Y1 = y1 + m_translateY - cy1;
  int64_t X2 = x2 + m_translateX - cx1, Y2 = y2 + m_translateY - cy1;
  auto outcode = [W, H](int64_t X, int64_t Y) {
    int c = 0;
    if (Y < 0) c |= 1;
    if (Y >= H) c |= 2;
    if (X >= W) c |= 4;
    if (X < 0) c |= 8;
    return c;
  };
  int c1 = outcode(X1, Y1), c2 = outcode(X2, Y2);
  // Each step settles one edge of one end; the rounding of a crossing can
  // send a point across another edge, so the number of steps is bounded.
  for (int step = 0;; ++step) {
    if ((c1 | c2) == 0) break;
    if ((c1 & c2) != 0 || step >= 16) return;
    // With no shared bit, the chosen end breaks an edge that the other end respects, so dy is not
    // 0 for bits 1 and 2, nor dx for bits 4 and 8, and the divisions below are defined.
    int code = c1 ? c1 : c2;
    // The products may exceed 64 bits for coordinates far outside.
    const __int128 dx = X2 - X1, dy = Y2 - Y1;
    int64_t X, Y;
    if (code & 1) {
      X = int64_t(X1 - (dx * Y1) / dy);
      Y = 0;
    } else if (code & 2) {
      // The crossing is computed at H and the point then put on row H - 1, the last one inside. In
      // a 10 by 10 clip the line (0, 0)-(20, 20) first gets the end (10, 9), then, through the X
      // >= W case, (9, 9).
      X = int64_t(X1 + (dx * (H - Y1)) / dy);
      Y = H - 1;
    } else if (code & 4) {
      Y = int64_t(Y1 + (dy * (W - X1)) / dx);
      X = W - 1;
    } else {
      Y = int64_t(Y1 - (dy * X1) / dx);
      X = 0;
    }
    // Equal non-zero codes share a bit and have already returned, so this test tells which end was
    // moved. The outcode is computed afresh because the new point may still break another edge.
    if (code == c1) {
      X1 = X;
      Y1 = Y;
      c1 = outcode(X1, Y1);
    } else {
      X2 = X;
      Y2 = Y;
      c2 = outcode(X2, Y2);
    }
  }
  // Bresenham from the first point; every point lies inside the clip.
  int64_t x = X1 + cx1, y = Y1 + cy1;
  const int64_t ex = X2 + cx1, ey = Y2 + cy1;
  const int64_t adx = ex > x ? ex - x : x - ex, ady = ey > y ? ey - y : y - ey;
  const ptrdiff_t sx = ex >= x ? 1 : -1, sy = ey >= y ? view.pitch : -view.pitch;
  const bool xMajor = adx >= ady;
  const int64_t major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
  const ptrdiff_t majorStep = xMajor ? sx : sy, minorStep = xMajor ? sy : sx;
  uint16_t* p = view.row(jint(y)) + x;
  // Doubling the distances keeps the decision in whole numbers. (0, 0)-(4, 2) starts at err 0 and
  // paints (0, 0), (1, 1), (2, 1), (3, 2) and (4, 2), which is major + 1 pixels.
  int64_t err = 2 * minor - major;
  const bool opaque = (m_colour >> 24) == 0xFF;
  const uint16_t c565 = toRGB565(m_colour);
  const LineBlend blend(c565, jint(m_colour >> 24));
  for (int64_t i = 0; i <= major; ++i) {
    *p = opaque ? c565 : blend(*p);
    if (i == major) break;
    p += majorStep;
    if (err >= 0) {
      p += minorStep;
      err += 2 * minor - 2 * major;
    } else {
      err += 2 * minor;
    }
  }
}

void Graphics::drawLine(jint x1, jint y1, jint x2, jint y2) {
  if (s_drawObserver) [[unlikely]]
    reportDraw(kOpDrawLine, nullptr, x1, y1, x2, y2);
  PixelView16 view = targetPixels();
  drawLineOn(view, x1, y1, x2, y2);
}

void Graphics::drawRect(jint x, jint y, jint width, jint height) {
  if (s_drawObserver) [[unlikely]]
    reportDraw(kOpDrawRect, nullptr, x, y, width, height);
  PixelView16 view = targetPixels();
  // The far sides lie at x + width and y + height, so a 10 by 5 rectangle covers 11 by 6 pixels.
  const int64_t r = int64_t(x) + width, b = int64_t(y) + height;
  drawLineOn(view, x, y, r, y);
  drawLineOn(view, x, y, x, b);
  drawLineOn(view, r, y, r, b);
  drawLineOn(view, x, b, r, b);
}

void Graphics::outline(const PixelView16& view, int64_t left, int64_t top, int64_t right, int64_t bottom) {
  drawLineOn(view, left, top, right, top);
  drawLineOn(view, left, top, left, bottom);
  drawLineOn(view, right, top, right, bottom);
  drawLineOn(view, left, bottom, right, bottom);
}

// ------------------------------------------------------ rounded rectangles

void Graphics::drawRoundRect(jint x, jint y, jint width, jint height, jint arcWidth, jint /*arcHeight*/) {
  if (s_drawObserver) [[unlikely]]
    reportDraw(kOpDrawRoundRect, nullptr, x, y, width, height, arcWidth, 0);
  PixelView16 view = targetPixels();
  // Only arcWidth sets the radius, the same in both directions: arcWidth 10 gives 4, and 3 or less
  // gives 0, a square corner.
  const int64_t r = std::max<int64_t>(int64_t(arcWidth) - 2, 0) >> 1;
  const int64_t right = int64_t(x) + width - 1, bottom = int64_t(y) + height - 1;
  drawLineOn(view, x + r, y, right - r, y);
  drawLineOn(view, x + r, bottom, right - r, bottom);
  drawLineOn(view, x, y + r, x, bottom - r);
  drawLineOn(view, right, y + r, right, bottom - r);
  // Corner centres: top-left, top-right, bottom-left, bottom-right, each
  // with the signs of its own quadrant.
  const int64_t cxs[4] = {x + r, right - r, x + r, right - r};
  const int64_t cys[4] = {y + r, y + r, bottom - r, bottom - r};
  const int sxs[4] = {-1, 1, -1, 1};
  const int sys[4] = {-1, -1, 1, 1};
  auto plot = [&](int64_t px, int64_t py) {
    for (int c = 0; c < 4; ++c) fillRectOn(view, cxs[c] + sxs[c] * px, cys[c] + sys[c] * py, 1, 1);
  };
  plot(r, 0);
  plot(0, r);
  // Midpoint circle over one eighth, mirrored by swapping the two offsets. d tells whether the
  // next point keeps its row or moves in by one. For r 4 the steps plot (1, 4), (2, 3) and (3, 3),
  // each with its mirror, then cx meets cy.
  int64_t cx = 0, cy = r, d = 1 - r;
  while (cx < cy) {
    const bool diagonal = d >= 0;
    const int64_t before = cy;
    if (diagonal) --cy;
    plot(cx + 1, cy);
    plot(cy, cx + 1);
    d += diagonal ? 2 * (cx - before) + 5 : 2 * cx + 3;
    ++cx;
  }
}

void Graphics::fillRoundRect(jint x, jint y, jint width, jint height, jint arcWidth, jint /*arcHeight*/) {
  if (s_drawObserver) [[unlikely]]
    reportDraw(kOpFillRoundRect, nullptr, x, y, width, height, arcWidth, 0);
  PixelView16 view = targetPixels();
  const int64_t r = std::max<int64_t>(int64_t(arcWidth) - 2, 0) >> 1;
  const int64_t right = int64_t(x) + width - 1, bottom = int64_t(y) + height - 1;
  int64_t i = 0, k = 0, d = 1 - r;
  for (;;) {
    // The first outline lies r - i in from the left and k in from the top; the second has the two
    // insets swapped. As i and k follow the circle's octant, the lines fill the bands around the
    // middle, rounded corners included.
    outline(view, x + r - i, y + k, right - r + i, bottom - k);
    outline(view, x + k, y + r - i, right - k, bottom - r + i);
    // The octant is done when i reaches r - k; what remains is the middle, inset by r on each
    // side. With r 0 this happens in the first round.
    if (i >= r - k) {
      fillRectOn(view, x + r, y + r, int64_t(width) - 2 * r, int64_t(height) - 2 * r);
      return;
    }
    const bool diagonal = d >= 0;
    const int64_t cy = r - k;
    if (diagonal) ++k;
    d += diagonal ? 2 * (i - cy) + 5 : 2 * i + 3;
    ++i;
  }
}

// ------------------------------------------------------------------ arcs

namespace {

// angle above 360 -> (angle - 361) mod 360 + 1; negative values stay.
int64_t normaliseAngle(int64_t a) { return a > 360 ? (a - 361) % 360 + 1 : a; }

}  // namespace

void Graphics::arc(jint x, jint y, jint width, jint height, jint startAngle, jint arcAngle, bool fill) {
  const int64_t start = normaliseAngle(startAngle);
  // The sum uses the reduced start and is reduced again: start 90 with arcAngle 180 gives 270,
  // which selects the second and third quadrants. 360 stays 360, so start 0 with arcAngle 360
  // selects all four.
  const int64_t end = normaliseAngle(start + arcAngle);
  // Whole quadrants only: right-up, left-up, left-down, right-down.
  const bool q1 = start == 0 && end >= 90;
  const bool q2 = start <= 90 && end >= 180;
  const bool q3 = start <= 180 && end >= 270;
  const bool q4 = start <= 270 && end == 360;
  if (!q1 && !q2 && !q3 && !q4) return;
  PixelView16 view = targetPixels();
  const int64_t rx = width >> 1, ry = height >> 1;
  const int64_t cx = int64_t(x) + rx, cy = int64_t(y) + ry;
  auto plot = [&](int64_t px, int64_t py) {
    // A filled quadrant draws the row from the centre column out to px, hence px + 1 pixels; an
    // outline draws its end pixel alone.
    if (fill) {
      if (q1) fillRectOn(view, cx, cy - py, px + 1, 1);
      if (q2) fillRectOn(view, cx - px, cy - py, px + 1, 1);
      if (q3) fillRectOn(view, cx - px, cy + py, px + 1, 1);
      if (q4) fillRectOn(view, cx, cy + py, px + 1, 1);
    } else {
      if (q1) fillRectOn(view, cx + px, cy - py, 1, 1);
      if (q2) fillRectOn(view, cx - px, cy - py, 1, 1);
      if (q3) fillRectOn(view, cx - px, cy + py, 1, 1);
      if (q4) fillRectOn(view, cx + px, cy + py, 1, 1);
    }
  };
  // Midpoint ellipse. The decisions grow with the fourth power of the
  // radii, so they are kept in 128 bits; the initial values are the
  // rounded ones (round(n + a2 / 4) = n + floor((a2 + 2) / 4)).
  using wide = __int128;
  const wide a2 = wide(rx) * rx, b2 = wide(ry) * ry;
  int64_t px = 0, py = ry;
  wide p = b2 - a2 * ry + (a2 + 2) / 4;
  plot(px, py);
  // In this part the curve is flatter than 45 degrees, so px advances every time and p decides
  // whether py drops. The loop ends where the slope reaches 1.
  while (2 * b2 * px < 2 * a2 * py) {
    ++px;
    if (p < 0) {
      p += 2 * b2 * px + b2;
    } else {
      --py;
      p += 2 * b2 * px - 2 * a2 * py + b2;
    }
    plot(px, py);
  }
  // Restarts the decision for the steep part at the midpoint (px + 1/2, py - 1); b2 * (px * px +
  // px) + b2 / 4 is b2 times the square of px + 1/2 without fractions. From here py drops each
  // time, so the loop reaches row 0 and ends.
  p = b2 * (wide(px) * px + px) + (b2 + 2) / 4 + a2 * (wide(py - 1) * (py - 1)) - a2 * b2;
  while (py > 0) {
    --py;
    if (p > 0) {
      p += a2 - 2 * a2 * py;
    } else {
      ++px;
      p += 2 * b2 * px - 2 * a2 * py + a2;
    }
    plot(px, py);
  }
}

void Graphics::drawArc(jint x, jint y, jint width, jint height, jint startAngle, jint arcAngle) {
  if (s_drawObserver) [[unlikely]]
    reportDraw(kOpDrawArc, nullptr, x, y, width, height, startAngle, arcAngle);
  arc(x, y, width, height, startAngle, arcAngle, false);
}

void Graphics::fillArc(jint x, jint y, jint width, jint height, jint startAngle, jint arcAngle) {
  if (s_drawObserver) [[unlikely]]
    reportDraw(kOpFillArc, nullptr, x, y, width, height, startAngle, arcAngle);
  arc(x, y, width, height, startAngle, arcAngle, true);
}

// -------------------------------------------------------------- triangles

void Graphics::fillTriangle(jint x1, jint y1, jint x2, jint y2, jint x3, jint y3) {
  if (s_drawObserver) [[unlikely]]
    reportDraw(kOpFillTriangle, nullptr, x1, y1, x2, y2, x3, y3);
  int64_t ax = x1, ay = y1, bx = x2, by = y2, cx = x3, cy = y3;
  // Sorted by y; of equal y the earlier vertex stays first.
  if (ay > by) std::swap(ax, bx), std::swap(ay, by);
  if (by > cy) std::swap(bx, cx), std::swap(by, cy);
  if (ay > by) std::swap(ax, bx), std::swap(ay, by);
  // 8.8 slopes, truncated toward zero.
  const int64_t s12 = ay == by ? 0 : (bx - ax) * 256 / (by - ay);
  // A level edge gets slope 0 instead of a division by zero. An edge from (0, 0) to (1, 3) has 256
  // / 3 = 85.
  const int64_t s13 = ay == cy ? 0 : (cx - ax) * 256 / (cy - ay);
  const int64_t s23 = by == cy ? 0 : (cx - bx) * 256 / (cy - by);
  int64_t left = ax * 256, right = ax * 256;
  // With a level top edge the upper part has no rows, so both starting edges are set here, ordered
  // by x.
  if (ay == by) {
    left = ax * 256;
    right = bx * 256;
    if (ax >= bx) std::swap(left, right);
  }
  PixelView16 view = targetPixels();
  int64_t cx1, cy1, cx2, cy2;
  if (!effectiveClip(view, &cx1, &cy1, &cx2, &cy2)) return;
  // Rows outside the clip draw nothing; the edges there are only advanced,
  // which the loops below do in one step (left + n x slope).
  const int64_t firstVisible = cy1 - m_translateY, lastVisible = cy2 - 1 - m_translateY;
  // The shift rounds down and the right end is exclusive, so a span with equal ends paints
  // nothing.
  auto span = [&](int64_t row, int64_t l, int64_t r) { fillRectOn(view, l >> 8, row, (r >> 8) - (l >> 8), 1); };
  // Upper part, rows ay .. by - 1.
  {
    // Both edges leave the same vertex, so the smaller slope is the left one.
    const int64_t dl = std::min(s12, s13), dr = std::max(s12, s13);
    const int64_t from = std::max(ay, firstVisible), to = std::min(by - 1, lastVisible);
    for (int64_t row = from; row <= to; ++row) span(row, left + (row - ay) * dl, right + (row - ay) * dr);
    // Moves the edges on to row by even when the rows above were outside the clip, as the lower
    // part starts from there.
    left += (by - ay) * dl;
    right += (by - ay) * dr;
  }
  // Lower part, rows by .. cy inclusive.
  {
    // Now the edges run together toward the lowest vertex, so the left one has the larger slope.
    // For (0, 0), (10, 0), (0, 10) the slopes are 0 and -256, and row 5 paints 5 pixels from x 0.
    const int64_t dl = std::max(s23, s13), dr = std::min(s23, s13);
    const int64_t from = std::max(by, firstVisible), to = std::min(cy, lastVisible);
    for (int64_t row = from; row <= to; ++row) span(row, left + (row - by) * dl, right + (row - by) * dr);
  }
}
