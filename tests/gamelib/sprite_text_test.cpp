#include "gamelib/sprite_text.h"

#include "device/graphics.h"
#include "device/image.h"
#include "gamelib/sprite.h"
#include "gamelib/sprite_fixture.h"
#include "gamelib/sprite_paint.h"
#include "tools/charmap_writer.h"

namespace {

using Graphics = javax_microedition_lcdui_Graphics;
using Image = javax_microedition_lcdui_Image;

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

struct Line {
  jint end, width, style;
  bool operator==(const Line& o) const { return end == o.end && width == o.width && style == o.style; }
};

class SpriteTextTest : public SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    std::vector<std::string> pool = poolStrings();
    pool[44] = "\n";
    writeArchive({poolEntry(pool)});
    start();
  }
  // Objects live on the stack only (the collector scans it), so each test
  // keeps its font and screen in locals.
  Bsprite* makeFont() {
    Bsprite* font = loadSprite(fontSource());
    ShortArray* map = ShortArray::create(11);
    const jshort values[] = {1, 'a', 2, 0, 3, 'b', 3, ' ', 4, '_', 5};
    for (jint i = 0; i < 11; ++i) (*map)[i] = values[i];
    font->setCharMap(map);
    font->m_charSpacing = 1;
    return font;
  }

  // A font: frame 0 the metric markers (baseline 6, line height 8, line
  // spacing 2), frame 1 the unknown character (blue), 2 'a' (red), 3 'b'
  // (green), 4 the space (width 3), 5 '_'. Every glyph is a 3 x 5 block
  // with an advance of 4 (the x of the frame's first, empty, module).
  static SpriteSource fontSource() {
    SpriteSource s;
    s.flags = 0;
    s.modules = {SpriteModule::box(0, 0), SpriteModule::rect(kBlue, 3, 5, true), SpriteModule::rect(kRed, 3, 5, true),
                 SpriteModule::rect(kGreen, 3, 5, true), SpriteModule::rect(0xFF808080, 3, 1, true)};
    s.frameModules = {{0, 0, -6, 0}, {0, 0, 2, 0}, {0, 0, 4, 0}};
    auto glyph = [&](uint16_t module) {
      s.frames.push_back({2, int16_t(s.frameModules.size()), 0, {0, 0, 4, 5}});
      s.frameModules.push_back({0, 4, 0, 0});
      s.frameModules.push_back({module, 0, 0, 0});
    };
    s.frames.push_back({3, 0, 0, {0, 0, 1, 1}});
    glyph(1);
    glyph(2);
    glyph(3);
    s.frames.push_back({1, int16_t(s.frameModules.size()), 0, {0, 0, 3, 1}});
    s.frameModules.push_back({0, 3, 0, 0});
    glyph(4);
    return s;
  }

  struct Screen {
    Image* image;
    Graphics* g;
  };
  static Screen newScreen() {
    Image* image = Image::createImageWithSize(480, 640);
    return {image, image->getGraphics()};
  }
  // Pixels of colour on the screen; their box in game coordinates (the
  // painter turns game (x, y) onto screen (480 - y - 1, x)).
  static int count(const Screen& screen, uint32_t colour, int* minX = nullptr, int* maxX = nullptr) {
    IntArray* rgb = IntArray::create(480);
    int n = 0, lo = 1 << 30, hi = -1;
    for (int sy = 0; sy < 640; ++sy) {
      screen.image->getRGB(rgb, 0, 480, 0, sy, 480, 1);
      for (int sx = 0; sx < 480; ++sx)
        if (uint32_t((*rgb)[sx]) == colour) {
          ++n;
          lo = std::min(lo, sy);
          hi = std::max(hi, sy);
        }
    }
    if (minX) *minX = lo;
    if (maxX) *maxX = hi;
    return n;
  }
  static std::vector<Line> linesOf(ShortArray* t) {
    std::vector<Line> out;
    for (jint l = 0; t && l < (*t)[0]; ++l) out.push_back({(*t)[1 + 3 * l], (*t)[2 + 3 * l], (*t)[3 + 3 * l]});
    return out;
  }

};


std::vector<jshort> pairsOf(Object* bucket) {
  auto* a = static_cast<ShortArray*>(bucket);
  return std::vector<jshort>(a->elements(), a->elements() + a->m_length);
}

TEST_F(SpriteTextTest, CharacterMapBucketsAndRuns) {
  Bsprite* font = makeFont();
  EXPECT_EQ(font->getCharFrame('a'), 2);
  EXPECT_EQ(font->m_spaceWidth, 3);
  EXPECT_EQ(font->m_lineHeight, 8);

  // The content kit writes the same layout.
  EXPECT_EQ(writeCharMap({{'b', 10}, {'a', 11}, {'d', 12}}, 2),
            (std::vector<int16_t>{2, 'b', 10, 'a', 11, 0, 1, 'd', 12}));
  ShortArray* map = ShortArray::create(9);
  const jshort values[] = {2, 'b', 10, 'a', 11, 0, 1, 'd', 12};
  for (jint i = 0; i < 9; ++i) (*map)[i] = values[i];
  Bsprite* s = loadSprite(fontSource());
  s->setCharMap(map);
  ASSERT_EQ(s->m_charMapBuckets, 2);
  EXPECT_EQ(pairsOf(s->m_charMap->get(0)), (std::vector<jshort>{'b', 10, 'd', 12}));
  EXPECT_EQ(pairsOf(s->m_charMap->get(1)), (std::vector<jshort>{'a', 11}));

  // No buckets, too few pairs, or a run naming no bucket: refused or cut,
  // never a division by zero or a read past the map.
  const std::vector<std::vector<jshort>> bad = {{0, 'a', 1}, {3, 'a', 1}, {1, 'a', 2, 5, 1, 'b', 3}, {1, 'a', 2, 0, 9}};
  for (const auto& b : bad) {
    ShortArray* m = ShortArray::create(jint(b.size()));
    for (size_t i = 0; i < b.size(); ++i) (*m)[jint(i)] = b[i];
    Bsprite* t = loadSprite(fontSource());
    t->setCharMap(m);
    EXPECT_EQ(t->getCharFrame('b'), 1);
  }
}

TEST_F(SpriteTextTest, MeasureCountsBoldSpacesAndLines) {
  Bsprite* font = makeFont();
  const struct {
    const char* text;
    jint width, height;
  } cases[] = {
      {"ab", 9, 8},  {"a\\^bb", 16, 8}, {"a b", 12, 8}, {"ab\na", 9, 18}, {"\x02\x03", 3, 8}, {"\x01\x05z", 4, 8},
      {"", 0, 8},
  };
  for (const auto& c : cases) {
    font->measureText(str(c.text), nullptr);
    EXPECT_EQ(ASprite::s_textWidth, c.width) << c.text;
    EXPECT_EQ(ASprite::s_textHeight, c.height) << c.text;
  }
  ASprite::s_textWidth = -7;
  font->measureText(nullptr, nullptr);
  EXPECT_EQ(ASprite::s_textWidth, -7);
}

TEST_F(SpriteTextTest, WrapTextLines) {
  Bsprite* font = makeFont();
  EXPECT_EQ(linesOf(font->wrapText(str("abc def"), 15)), (std::vector<Line>{{4, 15, 0}, {7, 15, 0}}));
  EXPECT_EQ(linesOf(font->wrapText(str("abc def"), 16)), (std::vector<Line>{{4, 15, 0}, {7, 15, 0}}));
  EXPECT_EQ(linesOf(font->wrapText(str("abcdefghij"), 10)), (std::vector<Line>{{10, 50, 0}}));
  EXPECT_EQ(linesOf(font->wrapText(str("a\nb"), 100)), (std::vector<Line>{{1, 5, 0}, {3, 5, 0}}));
  // Bold from the escape on carries its style into the next line.
  EXPECT_EQ(linesOf(font->wrapText(str("\\^ab ab"), 12)),
            (std::vector<Line>{{5, 12, 0}, {7, 12, SpriteText::kStyleBold}}));

  // 300 words that each need their own line: the table stops at 199 lines,
  // the last one holding the rest of the text.
  std::string many;
  for (int i = 0; i < 300; ++i) many += "ab ";
  const std::vector<Line> lines = linesOf(font->wrapText(str(many.c_str()), 10));
  ASSERT_EQ(lines.size(), size_t(SpriteText::kMaxLines));
  EXPECT_EQ(lines[197].end, 198 * 3);
  EXPECT_EQ(lines.back().end, jint(many.size()));

  EXPECT_EQ(text(font->wrapTextToString(str("abc def"), 15)), "abc \ndef");
  EXPECT_EQ(text(font->wrapTextToString(str("a\nb"), 100)), "a\nb");
}

TEST_F(SpriteTextTest, DrawStringAnchorsAndBold) {
  Bsprite* font = makeFont();
  Screen s = newScreen();
  int lo, hi;
  font->drawString(s.g, str("ab"), 100, 50, SpriteText::kAnchorRight, 0);
  EXPECT_EQ(count(s, kRed, &lo), 15);
  EXPECT_EQ(count(s, kGreen, nullptr, &hi), 15);
  EXPECT_EQ(lo, 91);  // width 9 ends at x = 100
  EXPECT_EQ(hi, 98);

  s = newScreen();
  font->drawString(s.g, str("ab"), 100, 50, SpriteText::kAnchorHCenter, 0);
  count(s, kRed, &lo);
  EXPECT_EQ(lo, 96);

  s = newScreen();
  font->drawString(s.g, str("a\\^b\\^a"), 0, 50, 0, 0);  // bold b: drawn twice, one pixel wider
  count(s, kGreen, &lo, &hi);
  EXPECT_EQ(count(s, kGreen), 20);
  EXPECT_EQ(hi - lo, 3);
  count(s, kRed, nullptr, &hi);
  EXPECT_EQ(hi, 13);  // the second a starts at 11 (5 + 6)
  EXPECT_EQ(font->m_bold, 0);
}

TEST_F(SpriteTextTest, WrappedTextLetterLimitCountsFromTheFirstShownLine) {
  Bsprite* font = makeFont();
  ShortArray* lines = font->wrapText(str("abab abab"), 20);
  ASSERT_EQ(linesOf(lines).size(), 2u);
  Screen s = newScreen();
  font->drawWrappedText(s.g, str("abab abab"), lines, 10, 100, 1, -1, 0, 3);
  EXPECT_EQ(count(s, kRed), 30);  // "aba" of the second line only
  EXPECT_EQ(count(s, kGreen), 15);
  EXPECT_EQ(ASprite::s_textLimit, -1);
  EXPECT_EQ(ASprite::s_textStart, -1);

  s = newScreen();
  font->drawWrappedText(s.g, str("abab abab"), lines, 10, 100, 0, 999, 0, -1);
  EXPECT_EQ(count(s, kRed), 60);
  EXPECT_EQ(count(s, kGreen), 60);
}

TEST_F(SpriteTextTest, FrameCodesNamingNoFrameDrawNothing) {
  Bsprite* font = makeFont();
  Screen s = newScreen();
  font->drawString(s.g, str("\x02\x7F" "a"), 0, 50, 0, 0);
  int lo;
  EXPECT_EQ(count(s, kRed, &lo), 15);
  EXPECT_EQ(lo, 1);  // advanced as frame 0 (advance 0) + spacing
  EXPECT_EQ(takePending(), -1);
}

}  // namespace
