// Device contexts, DIB sections, brushes, StretchBlt and FillRect.
#include "platform/gdi.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "platform/log.h"
#include "platform/region.h"
#include "platform/video.h"
#include "platform/video_internal.h"

namespace plat {

// One struct serves bitmaps, brushes and fonts; kind tells which fields count. Stock objects live
// inside GdiState, while the others come from the heap, are listed in GdiState::objects and end in
// DeleteObject.
struct GdiObject {
  enum class Kind { Bitmap, Brush, Font } kind;
  // DeleteObject refuses a stock object, and SelectObject leaves its selectedIn null, so one can
  // sit in several DCs at once.
  bool stock = false;
  // Bitmap
  int width = 0;
  int height = 0;
  int pitch = 0;  // bytes per row
  uint16_t* pixels = nullptr;
  // The memory DC that holds this bitmap, or null. SelectObject sets and clears it and DeleteDC
  // clears it. DeleteObject refuses while it is set, so a DC is not left pointing at freed pixels.
  DeviceContext* selectedIn = nullptr;
  // Brush
  COLORREF color = 0;
};

// A DC owns none of the objects it points to. Brush and font are kept so that SelectObject can
// hand back the previous one; FillRect takes its brush as an argument instead.
struct DeviceContext {
  enum class Kind { Window, Memory } kind;
  HWND hwnd = nullptr;  // window DCs; null for the whole screen
  GdiObject* bitmap = nullptr;  // memory DCs
  GdiObject* brush = nullptr;
  GdiObject* font = nullptr;
  int stretchMode = BLACKONWHITE;
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
};

namespace {

// With this cap the largest bitmap takes 32768 * 16384 = 536870912 bytes, so pitch and height fit
// an int.
constexpr int kMaxDibSide = 16384;

// The two sets hold the pointers that count as live handles. A handle is checked by looking it up
// here before anything reads through it.
struct GdiState {
  std::unordered_set<DeviceContext*> dcs;
  std::unordered_set<GdiObject*> objects;  // non-stock
  // Indexed by the stock constants, WHITE_BRUSH (0) to BLACK_BRUSH (4), so kGrey must keep that
  // order.
  GdiObject brushes[5];
  GdiObject systemFont{GdiObject::Kind::Font};
  uint16_t placeholderPixel = 0;
  // Shared by all new memory DCs, so that they have a surface before a real bitmap is selected.
  GdiObject placeholder{GdiObject::Kind::Bitmap};
  TextRasterizer rasterizer = nullptr;
  void* rasterizerContext = nullptr;

  GdiState() {
    static const COLORREF kGrey[5] = {RGB(255, 255, 255), RGB(192, 192, 192),
                                      RGB(128, 128, 128), RGB(64, 64, 64), RGB(0, 0, 0)};
    for (int i = 0; i < 5; ++i) {
      // kind has no default value in the struct, so it must be set for each array element.
      brushes[i].kind = GdiObject::Kind::Brush;
      brushes[i].stock = true;
      brushes[i].color = kGrey[i];
    }
    systemFont.stock = true;
    placeholder.stock = true;
    placeholder.width = 1;
    placeholder.height = 1;
    placeholder.pitch = 4;
    placeholder.pixels = &placeholderPixel;
  }
};

// Everything below runs with detail::screenMutex held.
GdiState& gdi() {
  static GdiState s;
  return s;
}

using Guard = std::lock_guard<std::recursive_mutex>;

// Searches by pointer value only, so a null or already deleted DC gives null without being read.
DeviceContext* liveDc(HDC hdc) {
  GdiState& g = gdi();
  return hdc && g.dcs.count(hdc) ? hdc : nullptr;
}

// Same lookup for objects. Stock ones are not in the set and are recognised by their address
// inside GdiState.
GdiObject* liveObject(HGDIOBJ o) {
  GdiState& g = gdi();
  if (!o) return nullptr;
  if (g.objects.count(o)) return o;
  for (auto& b : g.brushes)
    if (&b == o) return o;
  return o == &g.placeholder || o == &g.systemFont ? o : nullptr;
}

// The surface a DC draws on; false when it has none.
bool surfaceOf(DeviceContext* dc, detail::Surface565* out) {
  // A window DC covers the whole screen surface whatever its hwnd, so its coordinates are screen
  // coordinates. Screen rows have no padding.
  if (dc->kind == DeviceContext::Kind::Window) {
    *out = detail::Surface565{detail::screenPixels(), screenWidth(), screenHeight(),
                              screenWidth() * 2};
    return true;
  }
  GdiObject* b = dc->bitmap;
  if (!b || !b->pixels) return false;
  *out = detail::Surface565{b->pixels, b->width, b->height, b->pitch};
  return true;
}

// The pitch counts bytes, so the step is made on a byte pointer. With a width of 3 the pitch is 8,
// and row 2 starts at byte 16 rather than at pixel 6.
uint16_t* rowOf(const detail::Surface565& s, int y) {
  return reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(s.pixels) + size_t(y) * s.pitch);
}

void presentIfScreen(DeviceContext* dc) {
  if (dc->kind == DeviceContext::Kind::Window) detail::screenPresented();
}

}  // namespace

namespace detail {

// Scales a source rectangle into a destination rectangle by row copy, nearest pixel or averaging.
// Only the destination is clipped; the caller must make sure that the source rectangle lies inside
// its surface.
void stretch565(const Surface565& dst, int x, int y, int w, int h, const Surface565& srcIn, int sx,
                int sy, int sw, int sh, bool halftone) {
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
  // Same surface: copy the source first so that overlapping areas read the
  // pixels as they were.
  std::vector<uint16_t> copy;
  Surface565 src = srcIn;
  if (src.pixels == dst.pixels) {
    copy.resize(size_t(sw) * sh);
    for (int r = 0; r < sh; ++r)
      std::memcpy(&copy[size_t(r) * sw], rowOf(srcIn, sy + r) + sx, size_t(sw) * 2);
    // The copy holds just the source rectangle, tightly packed, so the offsets into it restart at
    // 0.
    src = Surface565{copy.data(), sw, sh, sw * 2};
    sx = sy = 0;
  }
  // Clipping limits which pixels are written but not the scale, since positions are still counted
  // from x and y. With x = -2, w = 10 and a surface 6 wide, dx runs 0 to 5 and j runs 2 to 7.
  const int x0 = std::max(x, 0), x1 = std::min(x + w, dst.width);
  const int y0 = std::max(y, 0), y1 = std::min(y + h, dst.height);
  if (x0 >= x1 || y0 >= y1) return;
  // At equal sizes each destination pixel matches one source pixel, so both modes would give this
  // same result and whole rows can be copied.
  if (w == sw && h == sh) {
    for (int dy = y0; dy < y1; ++dy)
      std::memcpy(rowOf(dst, dy) + x0, rowOf(src, sy + dy - y) + sx + (x0 - x),
                  size_t(x1 - x0) * 2);
    return;
  }
  for (int dy = y0; dy < y1; ++dy) {
    const int i = dy - y;
    uint16_t* out = rowOf(dst, dy);
    if (!halftone) {
      // Takes the source row under the centre of the destination row. From 4 rows to 2, i = 0
      // gives 4 / 4 = 1 and i = 1 gives 12 / 4 = 3. The result stays below sh, and the 64-bit
      // products avoid overflow.
      const uint16_t* in = rowOf(src, sy + int((int64_t(2 * i + 1) * sh) / (2 * int64_t(h))));
      for (int dx = x0; dx < x1; ++dx) {
        const int j = dx - x;
        out[dx] = in[sx + int((int64_t(2 * j + 1) * sw) / (2 * int64_t(w)))];
      }
      continue;
    }
    // The source pixels that the destination pixel covers (at least one).
    const int r0 = int(int64_t(i) * sh / h);
    // The end is rounded up, so a partly covered row counts in full. From 3 rows to 2, i = 0
    // covers rows 0 and 1, and i = 1 covers rows 1 and 2.
    const int r1 = std::max(r0 + 1, int((int64_t(i + 1) * sh + h - 1) / h));
    for (int dx = x0; dx < x1; ++dx) {
      const int j = dx - x;
      const int c0 = int(int64_t(j) * sw / w);
      const int c1 = std::max(c0 + 1, int((int64_t(j + 1) * sw + w - 1) / w));
      uint32_t r = 0, g = 0, b = 0, n = 0;
      for (int sr = r0; sr < r1; ++sr) {
        const uint16_t* in = rowOf(src, sy + sr) + sx;
        for (int sc = c0; sc < c1; ++sc) {
          uint16_t p = in[sc];
          r += p >> 11;
          g += (p >> 5) & 0x3F;
          b += p & 0x1F;
          ++n;
        }
      }
      // Adding n / 2 rounds to nearest: reds 1 and 2 give (3 + 1) / 2 = 2. An average cannot
      // exceed its channel's maximum, so the fields do not run into each other.
      out[dx] = uint16_t((((r + n / 2) / n) << 11) | (((g + n / 2) / n) << 5) | ((b + n / 2) / n));
    }
  }
}

}  // namespace detail

HDC GetDC(HWND hwnd) {
  if (hwnd && !detail::isWindow(hwnd)) return nullptr;
  Guard guard(detail::screenMutex());
  auto* dc = new DeviceContext{DeviceContext::Kind::Window};
  dc->hwnd = hwnd;
  dc->brush = &gdi().brushes[WHITE_BRUSH];
  dc->font = &gdi().systemFont;
  gdi().dcs.insert(dc);
  return dc;
}

int ReleaseDC(HWND hwnd, HDC hdc) {
  Guard guard(detail::screenMutex());
  DeviceContext* dc = liveDc(hdc);
  // The hwnd must be the one given to GetDC. A memory DC is refused here and goes through
  // DeleteDC.
  if (!dc || dc->kind != DeviceContext::Kind::Window || dc->hwnd != hwnd) return 0;
  gdi().dcs.erase(dc);
  delete dc;
  return 1;
}

HDC CreateCompatibleDC(HDC hdc) {
  Guard guard(detail::screenMutex());
  // The DC passed in is only checked; the new one takes no settings from it.
  if (hdc && !liveDc(hdc)) return nullptr;
  auto* dc = new DeviceContext{DeviceContext::Kind::Memory};
  dc->bitmap = &gdi().placeholder;
  dc->brush = &gdi().brushes[WHITE_BRUSH];
  dc->font = &gdi().systemFont;
  gdi().dcs.insert(dc);
  return dc;
}

BOOL DeleteDC(HDC hdc) {
  Guard guard(detail::screenMutex());
  DeviceContext* dc = liveDc(hdc);
  if (!dc || dc->kind != DeviceContext::Kind::Memory) return FALSE;
  // The bitmap outlives the DC. Clearing the link lets it be deleted or selected elsewhere.
  if (dc->bitmap && dc->bitmap->selectedIn == dc) dc->bitmap->selectedIn = nullptr;
  gdi().dcs.erase(dc);
  delete dc;
  return TRUE;
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits,
                         HANDLE section, DWORD) {
  // Cleared before any check, so every failure leaves a null pointer with the caller.
  if (bits) *bits = nullptr;
  Guard guard(detail::screenMutex());
  if (hdc && !liveDc(hdc)) return nullptr;
  if (!info || usage != DIB_RGB_COLORS || section) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize != sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biBitCount != 16) {
    logPrintf("CreateDIBSection: only 16-bit bitmaps are supported");
    return nullptr;
  }
  if (h.biCompression != BI_BITFIELDS || info->bmiColors[0] != 0xF800 ||
      info->bmiColors[1] != 0x07E0 || info->bmiColors[2] != 0x001F) {
    logPrintf("CreateDIBSection: only RGB565 (BI_BITFIELDS 0xF800, 0x07E0, 0x001F) is supported");
    return nullptr;
  }
  if (h.biHeight >= 0) {
    logPrintf("CreateDIBSection: only top-down bitmaps (negative height) are supported");
    return nullptr;
  }
  // Widened before the sign change, because the lowest LONG has no positive counterpart in its own
  // type. Zero was refused above, so the height is at least 1.
  const int64_t width = h.biWidth, height = -int64_t(h.biHeight);
  if (width < 1 || width > kMaxDibSide || height > kMaxDibSide) return nullptr;
  // Rounds the row up to a multiple of 4 bytes: width 3 gives (6 + 3) with the low two bits
  // cleared, which is 8.
  const int pitch = int((width * 2 + 3) & ~int64_t(3));
  auto* px = static_cast<uint16_t*>(lowCalloc(size_t(pitch) * size_t(height), 1));
  if (!px) {
    logPrintf("CreateDIBSection: out of memory for %lld x %lld", (long long)width,
              (long long)height);
    return nullptr;
  }
  auto* b = new GdiObject{GdiObject::Kind::Bitmap};
  b->width = int(width);
  b->height = int(height);
  b->pitch = pitch;
  b->pixels = px;
  gdi().objects.insert(b);
  if (bits) *bits = px;
  return b;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  Guard guard(detail::screenMutex());
  DeviceContext* dc = liveDc(hdc);
  GdiObject* o = liveObject(object);
  if (!dc || !o) return nullptr;
  if (o->kind == GdiObject::Kind::Brush) {
    GdiObject* old = dc->brush;
    dc->brush = o;
    return old;
  }
  if (o->kind == GdiObject::Kind::Font) {
    GdiObject* old = dc->font;
    dc->font = o;
    return old;
  }
  if (dc->kind != DeviceContext::Kind::Memory) return nullptr;
  // Must come before the next test, which would refuse a bitmap already selected into this very
  // DC.
  if (dc->bitmap == o) return o;
  if (!o->stock && o->selectedIn) return nullptr;  // in another DC
  GdiObject* old = dc->bitmap;
  // The stock placeholder has no link to clear, hence the comparison with dc.
  if (old && old->selectedIn == dc) old->selectedIn = nullptr;
  dc->bitmap = o;
  if (!o->stock) o->selectedIn = dc;
  return old;
}

BOOL DeleteObject(HGDIOBJ object) {
  Guard guard(detail::screenMutex());
  GdiObject* o = liveObject(object);
  if (!o || o->stock || o->selectedIn) return FALSE;
  gdi().objects.erase(o);
  if (o->pixels) lowFree(o->pixels);
  delete o;
  return TRUE;
}

HGDIOBJ GetStockObject(int which) {
  Guard guard(detail::screenMutex());
  if (which == SYSTEM_FONT) return &gdi().systemFont;
  if (which < WHITE_BRUSH || which > BLACK_BRUSH) return nullptr;
  return &gdi().brushes[which];
}

int SetStretchBltMode(HDC hdc, int mode) {
  Guard guard(detail::screenMutex());
  DeviceContext* dc = liveDc(hdc);
  if (!dc || mode < BLACKONWHITE || mode > HALFTONE) return 0;
  int old = dc->stretchMode;
  dc->stretchMode = mode;
  return old;
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw,
                int sh, DWORD rop) {
  Guard guard(detail::screenMutex());
  DeviceContext* d = liveDc(dst);
  DeviceContext* s = liveDc(src);
  if (!d || !s || rop != SRCCOPY || width <= 0 || height <= 0 || sw <= 0 || sh <= 0)
    return FALSE;
  detail::Surface565 ds, ss;
  if (!surfaceOf(d, &ds) || !surfaceOf(s, &ss)) return FALSE;
  // stretch565 reads the source unchecked, so a rectangle that sticks out is refused, not clipped.
  // The sums are 64-bit so that large values cannot wrap past the test.
  if (sx < 0 || sy < 0 || int64_t(sx) + sw > ss.width || int64_t(sy) + sh > ss.height)
    return FALSE;
  detail::stretch565(ds, x, y, width, height, ss, sx, sy, sw, sh, d->stretchMode == HALFTONE);
  presentIfScreen(d);
  return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  Guard guard(detail::screenMutex());
  DeviceContext* dc = liveDc(hdc);
  GdiObject* b = liveObject(brush);
  if (!dc || !rect || !b || b->kind != GdiObject::Kind::Brush) return 0;
  detail::Surface565 s;
  if (!surfaceOf(dc, &s)) return 0;
  const int x0 = std::max<LONG>(rect->left, 0), x1 = std::min<LONG>(rect->right, s.width);
  const int y0 = std::max<LONG>(rect->top, 0), y1 = std::min<LONG>(rect->bottom, s.height);
  const uint16_t c = rgb565(b->color);
  // The inner max turns a rectangle that is reversed or off the surface into an empty fill; a
  // reversed height skips the loop. The call still returns 1.
  for (int yy = y0; yy < y1; ++yy) std::fill(rowOf(s, yy) + x0, rowOf(s, yy) + std::max(x0, x1), c);
  presentIfScreen(dc);
  return 1;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  Guard guard(detail::screenMutex());
  DeviceContext* dc = liveDc(hdc);
  if (!dc) return 0xFFFFFFFF;  // CLR_INVALID
  COLORREF old = dc->textColor;
  dc->textColor = color;
  return old;
}

int SetBkMode(HDC hdc, int mode) {
  Guard guard(detail::screenMutex());
  DeviceContext* dc = liveDc(hdc);
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int old = dc->bkMode;
  dc->bkMode = mode;
  return old;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  Guard guard(detail::screenMutex());
  DeviceContext* dc = liveDc(hdc);
  if (!dc) return 0xFFFFFFFF;  // CLR_INVALID
  COLORREF old = dc->bkColor;
  dc->bkColor = color;
  return old;
}

void setTextRasterizer(TextRasterizer rasterizer, void* context) {
  Guard guard(detail::screenMutex());
  gdi().rasterizer = rasterizer;
  gdi().rasterizerContext = rasterizer ? context : nullptr;
}

int DrawTextW(HDC hdc, LPCWSTR text, int count, RECT* rect, UINT format) {
  Guard guard(detail::screenMutex());
  DeviceContext* dc = liveDc(hdc);
  GdiState& g = gdi();
  if (!dc || !text || !rect || !g.rasterizer) return 0;
  // Any negative count, not just -1, means up to the terminator.
  if (count < 0) count = int(wideLength(text));
  detail::Surface565 s;
  if (!surfaceOf(dc, &s)) return 0;
  TextTarget target{s.pixels, s.width, s.height, s.pitch, dc->textColor, dc->bkColor, dc->bkMode};
  int height = g.rasterizer(target, text, count, rect, format, g.rasterizerContext);
  // Measuring changes no pixels, so it does not present.
  if (!(format & DT_CALCRECT)) presentIfScreen(dc);
  return height;
}

int gdiLiveObjects() {
  Guard guard(detail::screenMutex());
  return int(gdi().dcs.size() + gdi().objects.size());
}

}  // namespace plat
