// Text drawn character by character with the sprite fonts: the travelling
// wave of the level names and dialog buttons, the plain and falling letters
// of the scattered level text, and font text with a chosen palette; with
// the statics of the scattered text.
#include "classlib/string.h"
#include "game/cgame.h"
#include "game/cgame_internal.h"
#include "gamelib/sprite.h"
#include "gamelib/sprite_text.h"
#include "platform/log.h"
#include "runtime/array.h"
#include "runtime/exceptions.h"
#include "world/actor.h"

jint cActor::s_textFxText = 0;
jint cActor::s_textFxStep = 0;
IntArray* cActor::s_textFxSpeeds = nullptr;

void cActor::clearTextFxStatics() {
  s_textFxText = 0;
  s_textFxStep = 0;
  s_textFxSpeeds = nullptr;
}

Object** const* cActor::textFxStaticRoots(jint* count) {
  static Object** const kRoots[] = {reinterpret_cast<Object**>(&s_textFxSpeeds)};
  *count = 1;
  return kRoots;
}

namespace {

using gameflow::fontAt;

// Left edge and vertical centre of each character: the anchor every
// per-character draw uses.
constexpr jint kCharAnchor = 6;

jint scaled(const Bsprite* f, jint v) { return f->m_textScale < 0 ? v : jint((int64_t(f->m_textScale) * v) >> 8); }

// How far a character moves the pen: the space width for a space, else its
// glyph's advance (the x of its frame's first module), plus the spacing.
jint advanceOf(Bsprite* f, jchar c) {
  jint w = 0;
  if (c == ' ') {
    w = f->getSpaceWidth();
  } else {
    const jint frame = f->getCharFrame(c);
    if (frame >= 0 && frame < f->getFrameCount() && (Array::get8(f->m_frameModuleCount, frame) & 0xFF) > 0)
      w = scaled(f, f->getFrameModuleX(frame, 0));
    if (getPendingException()) {
      clearPendingException();
      w = 0;
    }
  }
  return jint(uint32_t(w) + uint32_t(f->getCharSpacing()));
}

// Walks the text centred on x, drawing character i at its pen position
// moved down by offset(i); a false draw(i) walks without drawing.
template <class Offset>
void drawPerChar(String* text, jint font, jint x, jint y, bool draw, Offset offset) {
  Bsprite* f = fontAt(font);
  if (!f || !text || text->length() == 0 || !cGame::s_graphics) return;
  f->measureText(text, nullptr);
  jint pen = jint(uint32_t(x) - uint32_t(ASprite::s_textWidth / 2));
  const jint n = text->length();
  for (jint i = 0; i < n; ++i) {
    const jchar c = text->charAt(i);
    if (draw) {
      String* one = text->substring(i, i + 1);
      if (one)
        f->drawText(cGame::s_graphics, one, nullptr, pen, jint(uint32_t(y) + uint32_t(offset(i))), kCharAnchor, 1);
      if (getPendingException()) return;
    }
    pen = jint(uint32_t(pen) + uint32_t(advanceOf(f, c)));
  }
}

}  // namespace

void cGame::drawWavyText(String* text, jint font, jint x, jint y, jint /*anchor*/, jint amplitude) {
  const jint a = amplitude;
  drawPerChar(text, font, x, y, true, [a](jint i) -> jint {
    if (a <= 0) return 0;
    const jint shift = a / 20;
    const jint base = shift < 32 ? jint(uint32_t(s_frameCounter) << shift) : 0;
    const int64_t span = 2 * int64_t(a);
    const int64_t p = int64_t(jint(uint32_t(base) + 2u * uint32_t(i))) % span;
    return jint((p > a ? span - p : p) - a / 2);
  });
}

void cGame::drawStringPerChar(String* text, jint font, jint x, jint y, jint /*unused1*/, jint /*unused2*/, jint style) {
  drawPerChar(text, font, x, y, style == 1 || style == 3, [style](jint i) -> jint {
    if (style != 3) return 0;
    IntArray* speeds = cActor::s_textFxSpeeds;
    if (!speeds || !speeds->m_data || i >= speeds->m_length) return 0;
    return jint(uint32_t(cActor::s_textFxStep) * uint32_t((*speeds)[i]));
  });
}

void cGame::drawFontString(jint font, jint palette, String* text, jint x, jint y, jint anchor) {
  Bsprite* f = fontAt(font);
  if (!f || !s_graphics) return;
  f->setPalette(palette);
  f->drawText(s_graphics, text, nullptr, x, y, anchor, 1);
}
