// Font: the default font, the cache, the metrics and widths, the statics as
// collector roots; Graphics' text: anchors, translation, substrings and
// characters, monochrome colour and the text key, clipping to the clip and
// the target, long texts, and the promotion's band.
#include "device/font.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "classlib/hashtable.h"
#include "classlib/string.h"
#include "classlib/throwable.h"
#include "graphics_fixture.h"
#include "platform/font.h"
#include "platform/png.h"
#include "runtime/statics.h"

using Font = javax_microedition_lcdui_Font;

namespace {

constexpr uint16_t kBack = 0x1234;
constexpr uint16_t kWhite = 0xFFFF;

class FontTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    Font::clearStatics();
    runStaticInitializers(app);
    clearPendingException();
    sys = plat::GetSystemFont();
    ASSERT_NE(sys, nullptr);
    ASSERT_TRUE(plat::GetTextMetricsW(sys, &tm));
    log.clear();
  }
  void TearDown() override {
    releaseStatics(app);
    GraphicsTest::TearDown();
  }

  static String* str(const char16_t* text) {
    return String::newFromUnits(reinterpret_cast<const jchar*>(text), jint(std::char_traits<char16_t>::length(text)));
  }
  int width(const std::u16string& s) const {
    plat::SIZE size{};
    EXPECT_TRUE(plat::GetTextExtentPoint32W(sys, s.data(), int(s.size()), &size));
    return size.cx;
  }
  // The pixels of an image, spare ones included.
  static std::vector<uint16_t> pixels(Image* img) {
    PixelView16 v = img->pixels16();
    return std::vector<uint16_t>(v.data, v.data + v.pitch * v.height);
  }
  // What the text drawing must give: the text's box with its top-left at
  // (left, top), cut to clip and drawn in colour (RGB565 of 0xRRGGBB).
  void reference(Image* img, const std::u16string& s, int left, int top, plat::RECT clip, uint32_t rgb) const {
    PixelView16 v = img->pixels16();
    clip.left = std::max<int>({clip.left, left, 0});
    clip.top = std::max<int>({clip.top, top, 0});
    clip.right = std::min<int>({clip.right, left + width(s), v.width});
    clip.bottom = std::min<int>({clip.bottom, top + int(tm.tmHeight), v.height});
    if (clip.left >= clip.right || clip.top >= clip.bottom) return;
    plat::TextTarget t{v.data, v.width, v.height, int(v.pitch * 2),
                       plat::RGB(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)), 0, plat::TRANSPARENT};
    plat::textOut(sys, t, left, top, &clip, s.data(), int(s.size()));
  }
  static plat::RECT all() { return plat::RECT{-1 << 30, -1 << 30, 1 << 30, 1 << 30}; }
  // Bounding box of the pixels that are not kBack (x1, y1 inclusive).
  static bool ink(Image* img, int* x0, int* y0, int* x1, int* y1) {
    *x0 = *y0 = 1 << 30;
    *x1 = *y1 = -1;
    for (int y = 0; y < img->getHeight(); ++y)
      for (int x = 0; x < img->getWidth(); ++x)
        if (px(img, x, y) != kBack) {
          *x0 = std::min(*x0, x);
          *y0 = std::min(*y0, y);
          *x1 = std::max(*x1, x);
          *y1 = std::max(*y1, y);
        }
    return *x1 >= 0;
  }
  static int count(Image* img, uint16_t value) {
    int n = 0;
    for (int y = 0; y < img->getHeight(); ++y)
      for (int x = 0; x < img->getWidth(); ++x) n += px(img, x, y) == value;
    return n;
  }
  static Graphics* white(Image* img) {
    Graphics* g = img->getGraphics();
    g->setColor(0xFFFFFF);
    return g;
  }

  plat::HFONT sys = nullptr;
  plat::TEXTMETRICW tm{};
};

}  // namespace

// ------------------------------------------------------------------ Font

TEST_F(FontTest, DefaultFontAndCacheKeepOneFontPerRequest) {
  Font* def = Font::getDefaultFont();
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(Font::getDefaultFont(), def);
  EXPECT_EQ(Font::getFontBySpecifier(0), def);
  EXPECT_EQ(Font::getFontBySpecifier(1), def);
  EXPECT_EQ(getPendingException(), nullptr);
  EXPECT_EQ(Font::getFontBySpecifier(2), nullptr);
  ASSERT_NE(getPendingException(), nullptr);
  EXPECT_EQ(getPendingException()->classId(), kClass_java_lang_IllegalArgumentException);
  clearPendingException();

  Font* small = Font::getFont(0, 1, 8);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(Font::getFont(0, 1, 8), small);
  Font* plain = Font::getFont(0, 0, 0);
  ASSERT_NE(plain, nullptr);
  EXPECT_NE(plain, def);
  EXPECT_EQ(plain->getHeight(), def->getHeight());
  EXPECT_EQ(plain->getBaselinePosition(), def->getBaselinePosition());
  // The cache: a Hashtable of 4 buckets holding both requests.
  auto* cache = static_cast<java_util_Hashtable*>(Font::s_cache);
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->size(), 2);
  EXPECT_EQ(cache->m_threshold, 3);

  // Every font has the system font's metrics; the request is kept.
  struct Case {
    jint face, style, size;
  } cases[] = {{0, 0, 0}, {0, 1, 8}, {32, 2, 16}, {64, 4, 0}, {64, 7, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.face) + "/" + std::to_string(c.style) + "/" + std::to_string(c.size));
    Font* f = Font::getFont(c.face, c.style, c.size);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->getHeight(), tm.tmHeight);
    EXPECT_EQ(f->getBaselinePosition(), tm.tmAscent);
    EXPECT_EQ(f->getFace(), c.face);
    EXPECT_EQ(f->getStyle(), c.style);
    EXPECT_EQ(f->getSize(), c.size);
    EXPECT_EQ(f->isPlain(), c.style == 0);
    EXPECT_EQ(f->isBold(), (c.style & 1) != 0);
    EXPECT_EQ(f->isItalic(), (c.style & 2) != 0);
    EXPECT_EQ(f->isUnderlined(), (c.style & 4) != 0);
    EXPECT_EQ(f->classId(), kClass_javax_microedition_lcdui_Font);
  }

  // (0, 9, 0) has the key of (0, 1, 8): it gets a font of its own values,
  // and the cached one stays.
  Font* odd = Font::getFont(0, 9, 0);
  ASSERT_NE(odd, nullptr);
  EXPECT_NE(odd, small);
  EXPECT_EQ(odd->getStyle(), 9);
  EXPECT_EQ(odd->getSize(), 0);
  EXPECT_EQ(Font::getFont(0, 1, 8), small);
}

TEST_F(FontTest, StaticsAreCollectorRootsAndClearedAtRelease) {
  jint n = 0;
  Object** const* roots = fontStaticRoots(&n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(roots[0], &Font::s_defaultFont);
  EXPECT_EQ(roots[1], &Font::s_cache);
  // The set-up put them into the collector's root table.
  const std::vector<Object**>& table = getStaticClass()->rootTable();
  EXPECT_NE(std::find(table.begin(), table.end(), &Font::s_defaultFont), table.end());
  EXPECT_NE(std::find(table.begin(), table.end(), &Font::s_cache), table.end());

  ASSERT_NE(Font::getDefaultFont(), nullptr);
  ASSERT_NE(Font::getFont(64, 1, 16), nullptr);
  app->m_objectManager->gc(4);
  // Only the statics hold them now; they are still alive and cached.
  ASSERT_FALSE(isNullRef(Font::s_defaultFont));
  ASSERT_FALSE(isNullRef(Font::s_cache));
  EXPECT_EQ(Font::s_defaultFont->classId(), kClass_javax_microedition_lcdui_Font);
  EXPECT_EQ(static_cast<java_util_Hashtable*>(Font::s_cache)->size(), 1);
  Font* again = Font::getFont(64, 1, 16);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->getStyle(), 1);
  EXPECT_EQ(static_cast<java_util_Hashtable*>(Font::s_cache)->size(), 1);

  releaseStatics(app);
  EXPECT_EQ(Font::s_defaultFont, nullptr);
  EXPECT_EQ(Font::s_cache, nullptr);
  runStaticInitializers(app);  // for TearDown
}

TEST_F(FontTest, WidthsAreTheSystemFontsWhateverTheFont) {
  Font* def = Font::getDefaultFont();
  Font* bold = Font::getFont(0, 1, 16);
  ASSERT_TRUE(def && bold);
  String* s = str(u"Hello, Wide World");
  const int whole = width(u"Hello, Wide World");
  EXPECT_GT(whole, 0);
  EXPECT_EQ(def->stringWidth(s), whole);
  EXPECT_EQ(bold->stringWidth(s), whole);
  EXPECT_EQ(def->charWidth(u'W'), width(u"W"));
  EXPECT_EQ(def->substringWidth(s, 7, 4), width(u"Wide"));
  EXPECT_EQ(def->substringWidth(s, 0, 0), 0);
  CharArray* chars = s->toCharArray();
  ASSERT_NE(chars, nullptr);
  EXPECT_EQ(def->charsWidth(chars, 12, 5), width(u"World"));
  EXPECT_EQ(def->stringWidth(str(u"")), 0);
  EXPECT_EQ(getPendingException(), nullptr);

  // Ranges outside the text raise; nulls fail the null check.
  struct Range {
    jint offset, length;
  } bad[] = {{-1, 2}, {0, 18}, {17, 1}, {5, -1}, {0x7FFFFFFF, 2}};
  for (const Range& r : bad) {
    SCOPED_TRACE(std::to_string(r.offset) + "+" + std::to_string(r.length));
    EXPECT_EQ(def->substringWidth(s, r.offset, r.length), 0);
    ASSERT_NE(getPendingException(), nullptr);
    EXPECT_EQ(getPendingException()->classId(), kClass_java_lang_ArrayIndexOutOfBoundsException);
    clearPendingException();
    EXPECT_EQ(def->charsWidth(chars, r.offset, r.length), 0);
    ASSERT_NE(getPendingException(), nullptr);
    EXPECT_EQ(getPendingException()->classId(), kClass_java_lang_ArrayIndexOutOfBoundsException);
    clearPendingException();
  }
  log.clear();
  EXPECT_EQ(def->stringWidth(nullptr), 0);
  EXPECT_EQ(def->charsWidth(nullptr, 0, 1), 0);
  EXPECT_TRUE(log.contains("NullPointer"));
  EXPECT_EQ(getPendingException(), nullptr);
}

// ------------------------------------------------------------------ text

// Each anchor puts the text's box where the rules say; the drawn pixels
// are exactly those of the system font's glyphs in that box.
TEST_F(FontTest, AnchorsPlaceTheTextBox) {
  const std::u16string text = u"Anchor Hy";
  const int w = width(text), h = tm.tmHeight, a = tm.tmAscent;
  const int x = 80, y = 30;
  struct Case {
    const char* what;
    jint anchor;
    int left, top;
  } cases[] = {
      {"0 (top left)", 0, x, y},
      {"TOP|LEFT", kAnchorTop | kAnchorLeft, x, y},
      {"TOP|HCENTER", kAnchorTop | kAnchorHCenter, x - (w >> 1), y},
      {"TOP|RIGHT", kAnchorTop | kAnchorRight, x - w, y},
      {"BOTTOM|HCENTER (33)", kAnchorBottom | kAnchorHCenter, x - (w >> 1), y - h},
      {"BASELINE|HCENTER (65)", kAnchorBaseline | kAnchorHCenter, x - (w >> 1), y - a},
      {"BASELINE|RIGHT", kAnchorBaseline | kAnchorRight, x - w, y - a},
      {"BASELINE|LEFT", kAnchorBaseline | kAnchorLeft, x, y - a},
      {"HCENTER wins over RIGHT", kAnchorHCenter | kAnchorRight | kAnchorTop, x - (w >> 1), y},
      {"BASELINE wins over BOTTOM", kAnchorBaseline | kAnchorBottom | kAnchorLeft, x, y - a},
      {"no horizontal bit: LEFT", kAnchorBaseline, x, y - a},
      {"no vertical bit: TOP", kAnchorRight, x - w, y},
      {"VCENTER: as TOP", kAnchorVCenter | kAnchorLeft, x, y},
  };
  String* s = str(text.c_str());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image* got = image(161, 60, kBack);
    Image* want = image(161, 60, kBack);
    white(got)->drawString(s, x, y, c.anchor);
    reference(want, text, c.left, c.top, all(), 0xFFFFFF);
    EXPECT_EQ(pixels(got), pixels(want));
    int x0, y0, x1, y1;
    ASSERT_TRUE(ink(got, &x0, &y0, &x1, &y1));
    EXPECT_TRUE(x0 >= c.left && x1 < c.left + w && y0 >= c.top && y1 < c.top + h);
  }

  // HCENTER | BASELINE: capitals stand on row y - 1, the box's left edge
  // is x - w / 2; HCENTER | BOTTOM: the text's lowest row is above y.
  Image* img = image(161, 60, kBack);
  white(img)->drawString(str(u"HIH"), x, y, kAnchorHCenter | kAnchorBaseline);
  int x0, y0, x1, y1;
  ASSERT_TRUE(ink(img, &x0, &y0, &x1, &y1));
  EXPECT_EQ(y1, y - 1);
  EXPECT_GE(x0, x - (width(u"HIH") >> 1));
  EXPECT_LE(x0, x - (width(u"HIH") >> 1) + 2);
  img = image(161, 60, kBack);
  white(img)->drawString(str(u"gyp"), x, y, kAnchorHCenter | kAnchorBottom);
  ASSERT_TRUE(ink(img, &x0, &y0, &x1, &y1));
  EXPECT_LE(y1, y - 1);
  EXPECT_GE(y1, y - 3);
}

TEST_F(FontTest, TranslationMovesTheText) {
  Image* moved = image(101, 40, kBack);
  Image* direct = image(101, 40, kBack);
  Graphics* g = white(moved);
  g->translate(12, 9);
  g->drawString(str(u"Moved"), 3, 4, 0);
  white(direct)->drawString(str(u"Moved"), 15, 13, 0);
  EXPECT_EQ(pixels(moved), pixels(direct));
  EXPECT_GT(count(moved, kWhite), 0);
}

TEST_F(FontTest, SubstringsCharactersAndNothingCases) {
  String* s = str(u"0123456789");
  auto drawn = [&](auto draw) {
    Image* img = image(121, 30, kBack);
    draw(white(img));
    return pixels(img);
  };
  const std::vector<uint16_t> blank = drawn([](Graphics*) {});
  const std::vector<uint16_t> middle = drawn([&](Graphics* g) { g->drawString(str(u"234"), 5, 5, 0); });
  EXPECT_NE(middle, blank);
  EXPECT_EQ(drawn([&](Graphics* g) { g->drawSubstring(s, 2, 3, 5, 5, 0); }), middle);
  CharArray* chars = s->toCharArray();
  EXPECT_EQ(drawn([&](Graphics* g) { g->drawChars(chars, 2, 3, 5, 5, 0); }), middle);
  EXPECT_EQ(drawn([&](Graphics* g) { g->drawChar(u'7', 5, 5, 0); }),
            drawn([&](Graphics* g) { g->drawString(str(u"7"), 5, 5, 0); }));

  struct Nothing {
    const char* what;
    jint offset, len;
  } nothing[] = {{"past the end", 2, 30}, {"one past", 8, 3}, {"negative offset", -1, 3},
                 {"negative length", 3, -2}, {"empty", 4, 0}, {"overflowing", 5, 0x7FFFFFFF}};
  for (const Nothing& c : nothing) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(drawn([&](Graphics* g) { g->drawSubstring(s, c.offset, c.len, 5, 5, 0); }), blank);
    log.clear();
    EXPECT_EQ(drawn([&](Graphics* g) { g->drawChars(chars, c.offset, c.len, 5, 5, 0); }), blank);
    if (c.len != 0) {
      EXPECT_TRUE(log.contains("drawChars range"));
    }
  }
  EXPECT_EQ(drawn([&](Graphics* g) { g->drawString(str(u""), 5, 5, 0); }), blank);
  EXPECT_EQ(drawn([&](Graphics* g) { g->drawString(nullptr, 5, 5, 0); }), blank);
  EXPECT_EQ(drawn([&](Graphics* g) { g->drawChars(nullptr, 0, 1, 5, 5, 0); }), blank);
  EXPECT_EQ(getPendingException(), nullptr);
}

// Glyph pixels get exactly the colour, all others keep theirs; the key
// colour 0x00F81F draws nothing (its pixels equal the background key),
// while its neighbour 0x00F81E draws; the alpha byte is ignored.
TEST_F(FontTest, TextIsMonochromeAndTheKeyColourDrawsNothing) {
  struct Case {
    uint32_t colour;
    bool draws;
  } cases[] = {{0xFFFFFF, true}, {0xFF0000, true}, {0x00F81F, false}, {0x00F81E, true}, {0x102030, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    Image* img = image(81, 25, kBack);
    Graphics* g = img->getGraphics();
    g->setColor(jint(c.colour));
    g->drawString(str(u"Mono gy"), 2, 2, 0);
    const int inked = count(img, toRGB565(c.colour));
    EXPECT_EQ(inked > 0, c.draws);
    EXPECT_EQ(inked + count(img, kBack), 81 * 25);
  }
  // A new Graphics has colour 0 (alpha 0): the text is drawn black.
  Image* img = image(81, 25, kBack);
  img->getGraphics()->drawString(str(u"Black"), 2, 2, 0);
  EXPECT_GT(count(img, 0x0000), 0);
}

// The clip and the target's edges cut the text: nothing lands outside the
// clip, in a row's spare pixel or in a neighbouring row.
TEST_F(FontTest, TextIsCutToTheClipAndTheTarget) {
  const std::u16string text = u"Clipped WWW text";
  String* s = str(text.c_str());
  // Clip rectangle.
  Image* got = image(101, 40, kBack);
  Image* want = image(101, 40, kBack);
  Graphics* g = white(got);
  g->setClip(20, 8, 30, 9);
  g->drawString(s, 5, 5, 0);
  reference(want, text, 5, 5, plat::RECT{20, 8, 50, 17}, 0xFFFFFF);
  EXPECT_EQ(pixels(got), pixels(want));
  EXPECT_GT(count(got, kWhite), 0);

  // Every edge of an odd-width image (one spare pixel per row).
  struct Place {
    jint x, y, anchor;
  } places[] = {{-30, 3, 0}, {25, 3, 0}, {5, -9, 0}, {5, 15, 0}, {30, 20, kAnchorRight | kAnchorBottom},
                {-2000000000, 5, 0}, {2000000000, 5, kAnchorRight}, {0x7FFFFFFF, 0x7FFFFFFF, 0}};
  for (const Place& p : places) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    Image* edge = image(31, 20, kBack);
    Graphics* ge = white(edge);
    ge->translate(1, 1);
    ge->drawString(s, p.x - 1, p.y - 1, p.anchor);
    Image* ref = image(31, 20, kBack);
    const int w = width(text), h = tm.tmHeight;
    const int64_t left = (p.anchor & kAnchorRight) ? int64_t(p.x) - w : p.x;
    const int64_t top = (p.anchor & kAnchorBottom) ? int64_t(p.y) - h : p.y;
    if (left > -w && left < 31 && top > -h && top < 20) reference(ref, text, int(left), int(top), all(), 0xFFFFFF);
    EXPECT_EQ(pixels(edge), pixels(ref));
    PixelView16 v = edge->pixels16();
    for (jint y = 0; y < 20; ++y) EXPECT_EQ(v.row(y)[31], kBack) << "spare pixel of row " << y;
  }
}

// A text much wider than the target is drawn without a buffer of its size:
// only the visible part is touched.
TEST_F(FontTest, LongTextDrawsItsVisiblePart) {
  std::u16string text(300000, u'W');
  String* s = String::newFromUnits(reinterpret_cast<const jchar*>(text.data()), jint(text.size()));
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->length(), 300000);
  Image* img = image(61, 20, kBack);
  white(img)->drawString(s, 30, 0, kAnchorHCenter);
  // Centred on x 30: the middle of the run is visible across the image.
  int x0, y0, x1, y1;
  ASSERT_TRUE(ink(img, &x0, &y0, &x1, &y1));
  EXPECT_LE(x0, 2);
  EXPECT_GE(x1, 58);
  EXPECT_EQ(Font::getDefaultFont()->stringWidth(s), width(text));
}

// The promotion's band: a band from y - h - 5 to y + h - 5 and the text
// drawn with HCENTER | BASELINE at y lies inside it, its baseline too.
TEST_F(FontTest, PromotionBandHoldsTheBaselineText) {
  Image* page = image(640, 120, kBack);
  Graphics* g = page->getGraphics();
  Font* f = Font::getFont(0, 0, 8);
  ASSERT_NE(f, nullptr);
  const jint h = f->getHeight(), y = 60;
  g->setColor(0x000080);
  g->fillRect(0, y - h - 5, 640, 2 * h);
  g->setColor(0xFFFFFF);
  g->drawString(str(u"Visit the portal for more games"), 320, y, kAnchorHCenter | kAnchorBaseline);
  int top = 1 << 30, bottom = -1, lit = 0;
  for (int yy = 0; yy < 120; ++yy)
    for (int x = 0; x < 640; ++x)
      if (px(page, x, yy) == kWhite) {
        top = std::min(top, yy);
        bottom = std::max(bottom, yy);
        ++lit;
      }
  ASSERT_GT(lit, 0);
  EXPECT_GE(top, y - h - 5);
  EXPECT_LT(bottom, y + h - 5);
  EXPECT_GE(bottom, y);  // descenders reach below the baseline
  EXPECT_GT(h, 5);  // so that the baseline row y lies inside the band
  // The loading text: HCENTER | BOTTOM ends above its y.
  g->setColor(0xFFFFFF);
  g->drawString(str(u"Loading..."), 320, 110, kAnchorHCenter | kAnchorBottom);
  for (int x = 0; x < 640; ++x)
    for (int yy = 110; yy < 120; ++yy) EXPECT_EQ(px(page, x, yy), kBack);
}

// A frame with text in every anchor around marked points, written as a
// PNG to look at, and checked where the rules put the text.
TEST_F(FontTest, TestFramePng) {
  Image* frame = image(320, 120, 0x0000);
  Graphics* g = frame->getGraphics();
  g->setColor(0x203060);
  g->fillRect(0, 40, 320, 2 * tm.tmHeight);
  struct Text {
    const char16_t* text;
    jint x, y, anchor;
    uint32_t colour;
  } texts[] = {{u"TOP|LEFT", 10, 10, kAnchorTop | kAnchorLeft, 0xFFFFFF},
               {u"TOP|RIGHT", 310, 10, kAnchorTop | kAnchorRight, 0xFFFF00},
               {u"Baseline centred gy", 160, 60, kAnchorBaseline | kAnchorHCenter, 0xFFFFFF},
               {u"BOTTOM|HCENTER", 160, 110, kAnchorBottom | kAnchorHCenter, 0x00FF00},
               {u"\u00C4rger \u00FCber \u00DF", 10, 92, kAnchorBottom | kAnchorLeft, 0xFF4040}};
  for (const Text& t : texts) {
    g->setColor(jint(t.colour));
    g->drawString(str(t.text), t.x, t.y, t.anchor);
    g->setColor(0xFF00FF);  // the anchor point
    g->fillRect(t.x, t.y, 1, 1);
  }
  // Expected pixels: the baseline text's capital B stands on row 59.
  const int bw = width(u"Baseline centred gy");
  int bottomOfB = -1;
  for (int y = 40; y < 80; ++y)
    for (int x = 160 - (bw >> 1); x < 160 - (bw >> 1) + 8; ++x)
      if (px(frame, x, y) == kWhite) bottomOfB = y;
  EXPECT_EQ(bottomOfB, 59);
  // The right-anchored text ends before x 310.
  for (int y = 10; y < 10 + tm.tmHeight; ++y)
    for (int x = 310; x < 320; ++x)
      if (!(x == 310 && y == 10)) {
        EXPECT_NE(px(frame, x, y), toRGB565(0xFFFF00));
      }

  std::vector<uint8_t> rgb;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 320; ++x) {
      const uint16_t p = px(frame, x, y);
      rgb.push_back(uint8_t((p >> 11) << 3));
      rgb.push_back(uint8_t(((p >> 5) & 0x3F) << 2));
      rgb.push_back(uint8_t((p & 0x1F) << 3));
    }
  const std::string path = ::testing::TempDir() + "font_test_frame.png";
  EXPECT_TRUE(plat::writeRgbPng(path.c_str(), 320, 120, rgb.data()));
  std::printf("text frame: %s\n", path.c_str());
}
