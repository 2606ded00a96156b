// The renderer's text: drawString, drawSubstring, drawChar and drawChars in
// the system font, placed by the anchor.
//
// The glyphs go straight into the target's pixels, cut to the text's box,
// the clip and the target: no buffer of the text's size is made, so a long
// text costs no memory. The system font is monochrome, so every pixel the
// text touches gets exactly the text colour and every other pixel keeps
// its value (as if the text were drawn on the key colour 0x00F81F and
// copied without the key pixels).
#include <algorithm>

#include "classlib/string.h"
#include "device/font.h"
#include "device/graphics.h"
#include "platform/font.h"
#include "platform/log.h"
#include "runtime/application.h"

using Graphics = javax_microedition_lcdui_Graphics;

namespace {

// The text key: the background the text is drawn on before the copy that
// skips it (red 0, green 0xF8, blue 0x1F).
constexpr uint32_t kTextKey = 0x00F81F;

// The top-left corner of a w x h text box with baseline position a for
// the anchor at (x, y); later rules win. Without a horizontal bit the box
// starts at x and without a vertical bit at y, as for anchor 0.
void anchorText(jint anchor, jint x, jint y, int64_t w, int64_t h, int64_t a, int64_t* left, int64_t* top) {
  *left = x;
  *top = y;
  if (anchor & kAnchorRight) *left = int64_t(x) - w;
  if (anchor & kAnchorHCenter) *left = int64_t(x) - (w >> 1);
  if (anchor & kAnchorBottom) *top = int64_t(y) - h;
  if (anchor & kAnchorBaseline) *top = int64_t(y) - a;
}

// Draws count units (read under the caller's pin) of the system font with
// their box at (left, top) in target pixels, cut to the box, g's clip and
// the target.
void renderText(Graphics* g, plat::HFONT font, const jchar* units, jint count, int64_t left, int64_t top, int64_t w,
                int64_t h, uint32_t rgb) {
  if (isNullRef(g->m_target)) return;
  PixelView16 view = g->m_target->pixels16();
  if (!view) return;
  const int64_t x0 = std::max<int64_t>({left, g->m_clipX1, 0});
  const int64_t y0 = std::max<int64_t>({top, g->m_clipY1, 0});
  const int64_t x1 = std::min<int64_t>({left + w, g->m_clipX2, view.width});
  const int64_t y1 = std::min<int64_t>({top + h, g->m_clipY2, view.height});
  if (x0 >= x1 || y0 >= y1) return;
  const plat::RECT clip{plat::LONG(x0), plat::LONG(y0), plat::LONG(x1), plat::LONG(y1)};
  plat::TextTarget target{view.data,
                          view.width,
                          view.height,
                          int(view.pitch * 2),
                          plat::RGB(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)),
                          plat::COLORREF(kTextKey),
                          plat::TRANSPARENT};
  // The box reaches inside the target, so left and top lie within a width
  // or a height of it.
  plat::textOut(font, target, int(left), int(top), &clip, reinterpret_cast<const char16_t*>(units), count);
}

// Draws count units (read under the caller's pin) with the anchor.
void drawUnits(Graphics* g, const jchar* units, jint count, jint x, jint y, jint anchor) {
  if (count <= 0) return;
  const uint32_t rgb = g->m_colour & 0xFFFFFF;
  if (rgb == kTextKey) return;
  plat::HFONT font = plat::GetSystemFont();
  if (!font) return;
  const SystemFontMetrics m = systemFontMetrics();
  const int64_t w = systemTextWidth(units, count), h = m.height, a = m.ascent;
  if (w <= 0 || h <= 0) return;
  int64_t left, top;
  anchorText(anchor, x, y, w, h, a, &left, &top);
  renderText(g, font, units, count, left + g->m_translateX, top + g->m_translateY, w, h, rgb);
}

}  // namespace

void Graphics::drawString(String* str, jint x, jint y, jint anchor) {
  if (isNullRef(str)) return;
  drawSubstring(str, 0, str->length(), x, y, anchor);
}

void Graphics::drawSubstring(String* str, jint offset, jint len, jint x, jint y, jint anchor) {
  if (s_drawObserver) [[unlikely]]
    reportDraw(kOpDrawSubstring, str, offset, len, x, y, anchor);
  if (isNullRef(str)) return;
  const jint length = str->length();
  if (length == 0 || offset < 0 || len <= 0 || int64_t(offset) + len > length) return;
  drawUnits(this, str->units() + offset, len, x, y, anchor);
}

void Graphics::drawChar(jchar ch, jint x, jint y, jint anchor) {
  if (s_drawObserver) [[unlikely]]
    reportDraw(kOpDrawChar, nullptr, ch, x, y, anchor);
  drawUnits(this, &ch, 1, x, y, anchor);
}

void Graphics::drawChars(CharArray* data, jint offset, jint length, jint x, jint y, jint anchor) {
  if (s_drawObserver) [[unlikely]]
    reportDraw(kOpDrawChars, data, offset, length, x, y, anchor);
  if (isNullRef(data)) return;
  if (offset < 0 || length < 0 || int64_t(offset) + length > data->m_length) {
    logPrintf("drawChars range");
    printStackTrace();
    return;
  }
  if (!data->m_data) return;
  drawUnits(this, data->elements() + offset, length, x, y, anchor);
}
