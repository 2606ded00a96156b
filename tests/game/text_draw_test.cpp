// Per-character text with a sprite font made by the content kit's font
// builder: centring, the travelling wave, the falling letters, and font
// text with a palette.
#include <optional>
#include <string>
#include <vector>

#include "device/graphics.h"
#include "device/image.h"
#include "game/cgame.h"
#include "gamelib/sprite_fixture.h"
#include "tools/font_builder.h"
#include "world/actor.h"

namespace {

using Image = javax_microedition_lcdui_Image;

// Glyphs 3 x 4 with a gap of 1 (advance 4), a space of 2; palette 0 red,
// palette 1 blue.
constexpr const char* kFont =
    "height 4\nbaseline 4\nspace 2\ngap 1\n"
    "palette FF0000\npalette 0000FF\n"
    "char A\n###\n###\n###\n###\n"
    "char B\n###\n#.#\n#.#\n###\n";

class TextDrawTest : public SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    startRuntime();
    const BuiltFont built = buildFont(parseFontSource(kFont));
    Bsprite* font = loadSprite(built.sprite);
    ShortArray* map = ShortArray::create(jint(built.charMap.size()));
    for (size_t i = 0; i < built.charMap.size(); ++i) (*map)[jint(i)] = built.charMap[i];
    font->setCharMap(map);
    ASSERT_NE(cGame::s_fonts, nullptr);
    cGame::s_fonts->set(2, font);
    screen = Image::createImageWithSize(480, 640);
    cGame::s_graphics = screen->getGraphics();
  }
  void TearDown() override {
    cGame::s_graphics = nullptr;
    screen = nullptr;
    SpriteTest::TearDown();
  }
  Bsprite* font() { return static_cast<Bsprite*>(cGame::s_fonts->get(2)); }

  void clear() {
    cGame::s_graphics->setColor(0);
    cGame::s_graphics->fillRect(0, 0, 480, 640);
  }
  // Colour of game pixel (x, y), 0xRRGGBB (game (x, y) is device (479 - y, x)).
  uint32_t at(jint x, jint y) {
    IntArray* rgb = IntArray::create(1);
    screen->getRGB(rgb, 0, 1, 479 - y, x, 1, 1);
    return uint32_t((*rgb)[0]) & 0xFFFFFF;
  }
  // The top inked row of game column x, searched over y 0..199.
  std::optional<jint> topOf(jint x) {
    for (jint y = 0; y < 200; ++y)
      if (at(x, y)) return y;
    return std::nullopt;
  }
  // Tops of the glyph columns of n characters starting at game x first,
  // each advance 4 apart (the middle column of each glyph).
  std::vector<jint> tops(jint first, int n) {
    std::vector<jint> out;
    for (int i = 0; i < n; ++i) out.push_back(topOf(first + 4 * i + 1).value_or(-999));
    return out;
  }
  int inked() {
    int n = 0;
    for (jint x = 0; x < 200; ++x)
      for (jint y = 0; y < 120; ++y) n += at(x, y) != 0;
    return n;
  }

  Rooted<Image> screen;
};

TEST_F(TextDrawTest, WavyTextIsCentredAndTravelsWithTheFrameCounter) {
  // "AAA" measures 12: it starts at 100 - 6; each character is centred on
  // y 50 (top 48) and moved by its wave offset.
  struct Case {
    jint amplitude, frameCounter;
    std::vector<jint> offsets;
  };
  const Case cases[] = {
      {0, 7, {0, 0, 0}},  {10, 3, {-2, 0, 2}},     {10, 9, {4, 4, 2}},
      {20, 5, {0, 2, 4}}, {20, 19, {-8, -10, -8}},  // shift 1, wrapping past 2a
      {-4, 3, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.amplitude << " at frame " << c.frameCounter);
    clear();
    cGame::s_frameCounter = c.frameCounter;
    cGame::drawWavyText(str("AAA"), 2, 100, 50, 26, c.amplitude);
    std::vector<jint> want;
    for (jint o : c.offsets) want.push_back(48 + o);
    EXPECT_EQ(tops(94, 3), want);
    EXPECT_EQ(at(93, 50 + c.offsets[0]), 0u) << "nothing left of the centred text";
    EXPECT_EQ(at(106, 50 + c.offsets[2]), 0u) << "nothing right of it";
  }
}

TEST_F(TextDrawTest, SpacesAdvanceByTheSpaceWidth) {
  clear();
  cGame::drawWavyText(str("A B"), 2, 100, 50, 0, 0);
  // Width 4 + 2 + 4 = 10: A at 95, B at 101.
  EXPECT_EQ(topOf(95), 48);
  EXPECT_EQ(topOf(99), std::nullopt);
  EXPECT_EQ(topOf(101), 48);
  EXPECT_EQ(at(102, 49), 0u) << "B's hollow middle";
  EXPECT_EQ(at(101, 48), 0xFF0000u);
}

TEST_F(TextDrawTest, PerCharStylesDrawPlainFallingOrNothing) {
  struct Case {
    jint style, step;
    std::vector<jint> speeds;
    std::vector<jint> tops;  // -999: nothing drawn
  };
  const Case cases[] = {
      {1, 3, {5, 6, 7}, {48, 48, 48}},       {3, 2, {5, 6, 7}, {58, 60, 62}},
      {3, 0, {5, 6, 7}, {48, 48, 48}},       {3, 1, {9}, {57, 48, 48}},  // characters without a speed stay put
      {2, 2, {5, 6, 7}, {-999, -999, -999}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " step " << c.step);
    clear();
    cActor::s_textFxStep = c.step;
    IntArray* speeds = IntArray::create(jint(c.speeds.size()));
    for (size_t i = 0; i < c.speeds.size(); ++i) (*speeds)[jint(i)] = c.speeds[i];
    cActor::s_textFxSpeeds = speeds;
    cGame::drawStringPerChar(str("AAA"), 2, 100, 50, 0, 0, c.style);
    EXPECT_EQ(tops(94, 3), c.tops);
  }
  cActor::s_textFxSpeeds = nullptr;
}

TEST_F(TextDrawTest, FontStringKeepsTheChosenPalette) {
  clear();
  cGame::drawFontString(2, 1, str("A"), 20, 30, 0);
  EXPECT_EQ(at(20, 30), 0x0000FFu);
  EXPECT_EQ(font()->m_currentPalette, 1);
  clear();
  cGame::drawFontString(2, 0, str("A"), 20, 30, 0);
  EXPECT_EQ(at(20, 30), 0xFF0000u);
}

TEST_F(TextDrawTest, MissingTextsAndFontsDrawNothing) {
  clear();
  cGame::drawWavyText(str(""), 2, 100, 50, 0, 10);
  cGame::drawWavyText(nullptr, 2, 100, 50, 0, 10);
  cGame::drawWavyText(str("A"), 1, 100, 50, 0, 10);  // font 1 not loaded
  cGame::drawWavyText(str("A"), 3, 100, 50, 0, 10);  // no font 3
  cGame::drawStringPerChar(str("A"), -1, 100, 50, 0, 0, 1);
  cGame::drawFontString(7, 0, str("A"), 100, 50, 0);
  EXPECT_EQ(inked(), 0);
  EXPECT_EQ(getPendingException(), nullptr);
}

}  // namespace
