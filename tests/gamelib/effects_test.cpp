// Pixel effects: the blend, grey and alpha kernels with their channel
// cases, the effect word, the colour tile, and the pipeline's scale, glint
// and screen blends drawn into small RGB565 images.
#include "gamelib/effects.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "device/graphics_fixture.h"
#include "gamelib/cgame_shared.h"
#include "gamelib/sprite.h"
#include "platform/png.h"

namespace {

using E = cGameEffects;

class EffectsTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    ASprite::clearStatics();
    cGameShared::clearStatics();
    E::clinitDefaults();
    // Parameter arrays of 16 slots for every effect, with the defaults.
    E::s_effectParams = ObjectArray::create(kClass_IntArray, E::kEffectCount);
    for (jint i = 0; i < E::kEffectCount; ++i) {
      E::s_effectParams->set(i, IntArray::create(16));
      E::resetEffectParams(i);
    }
  }
  void TearDown() override {
    E::clearStatics();
    ASprite::clearStatics();
    cGameShared::clearStatics();
    GraphicsTest::TearDown();
  }

  static IntArray* params(jint effect) { return static_cast<IntArray*>(E::s_effectParams->get(effect)); }
  static void setParam(jint effect, jint i, jint v) { params(effect)->elements()[i] = v; }
  static std::vector<uint32_t> values(IntArray* a, jint n = -1) {
    if (n < 0) n = a->m_length;
    return std::vector<uint32_t>(reinterpret_cast<uint32_t*>(a->elements()),
                                 reinterpret_cast<uint32_t*>(a->elements()) + n);
  }
  static IntArray* filled(jint n, uint32_t v) {
    IntArray* a = IntArray::create(n);
    for (jint i = 0; i < n; ++i) a->elements()[i] = jint(v);
    return a;
  }
  // Pixels of the image that differ from the background inside a box.
  static int countChanged(Image* img, uint16_t background = 0) {
    int n = 0;
    PixelView16 v = img->pixels16();
    for (jint y = 0; y < v.height; ++y)
      for (jint x = 0; x < v.width; ++x) n += v.row(y)[x] != background;
    return n;
  }
  // The bounding box {x1, y1, x2, y2} (exclusive) of the changed pixels.
  static std::vector<int> changedBox(Image* img, uint16_t background = 0) {
    PixelView16 v = img->pixels16();
    int x1 = v.width, y1 = v.height, x2 = 0, y2 = 0;
    for (jint y = 0; y < v.height; ++y)
      for (jint x = 0; x < v.width; ++x)
        if (v.row(y)[x] != background) {
          x1 = std::min(x1, int(x));
          y1 = std::min(y1, int(y));
          x2 = std::max(x2, int(x) + 1);
          y2 = std::max(y2, int(y) + 1);
        }
    return {x1, y1, x2, y2};
  }
};

// -------------------------------------------------------------- kernels

TEST_F(EffectsTest, BlendKernelsCapEachChannelAndClearAlpha) {
  struct Case {
    const char* name;
    bool additive;
    uint32_t src, dst, expected;
  };
  const Case cases[] = {
      {"additive 128 + 160", true, 0xFF808080, 0xFFA0A0A0, 0x00FFFFFF},
      {"additive 128 + 16", true, 0xFF808080, 0xFF101010, 0x00909090},
      {"additive mixed", true, 0x00FF0010, 0x80020304, 0x00FF0314},
      {"lighten 100 by 64", false, 0xFF404040, 0xFF646464, 0x00C8C8C8},
      {"lighten 100 by 255", false, 0xFFFFFFFF, 0xFF646464, 0x00FFFFFF},
      {"lighten by 0 keeps", false, 0xFF000000, 0xFF123456, 0x00123456},
  };
  for (const Case& c : cases) {
    IntArray* src = ints({c.src});
    IntArray* dst = ints({c.dst});
    if (c.additive) {
      E::blitAdditive(src, 0, 0, 1, dst, 0, 1, 1, 0, 1);
    } else {
      E::blitLighten(src, 0, 0, 1, dst, 0, 1, 1, 0, 1);
    }
    EXPECT_EQ(uint32_t(dst->elements()[0]), c.expected) << c.name;
  }
}

TEST_F(EffectsTest, BlendWalkStopsAtTheBuffersEnds) {
  // A walk that leaves src after two pixels, and one whose rows never
  // reach rowEnd: both stop inside the arrays.
  IntArray* src = ints({0x10, 0x20, 0x30});
  IntArray* dst = ints({0, 0, 0, 0});
  E::blitAdditive(src, 0, 1, 0, dst, 0, 1, 3, 3, 1);
  EXPECT_EQ(values(dst), (std::vector<uint32_t>{0x20, 0x30, 0, 0}));
  EXPECT_TRUE(log.contains("outside its buffer"));
  IntArray* dst2 = ints({0, 0, 0, 0, 0});
  E::blitAdditive(src, 0, 0, 0, dst2, 0, 0, 1, 0, 1);  // row step 0
  EXPECT_EQ(values(dst2), (std::vector<uint32_t>{0x10, 0x10, 0x10, 0x10, 0x10}));
}

TEST_F(EffectsTest, GreyEffectWithoutAlpha) {
  const uint32_t pixel = 0xFF123456;  // R 18, G 52, B 86
  IntArray* src = ints({pixel, 0x80C86432});
  // Factor 0: full grey, alpha kept.
  IntArray* dst = ints({0, 0});
  EXPECT_EQ(E::applyGrayEffect(src, dst, 2, 0, -1, 0, 0), dst);
  EXPECT_EQ(values(dst), (std::vector<uint32_t>{0xFF121212, 0x80C8C8C8}));
  // A middle factor: G' = R + (((G - R) x 128) >> 8), also when G < R.
  IntArray* mid = ints({0, 0});
  E::applyGrayEffect(src, mid, 2, 128, -1, 0, 0);
  // 18 + (34 x 128 >> 8) = 35, 18 + (68 x 128 >> 8) = 52;
  // 200 + (-100 x 128 >> 8) = 150, 200 + (-150 x 128 >> 8) = 125.
  EXPECT_EQ(values(mid), (std::vector<uint32_t>{0xFF122334, 0x80C8967D}));
  // Factor 255: src returned, dst untouched.
  IntArray* untouched = ints({7, 7});
  EXPECT_EQ(E::applyGrayEffect(src, untouched, 2, 255, -1, 0, 0), src);
  EXPECT_EQ(values(untouched), (std::vector<uint32_t>{7, 7}));
  EXPECT_EQ(values(src), (std::vector<uint32_t>{pixel, 0x80C86432}));
  EXPECT_FALSE(E::s_effectBlockAlpha);
}

TEST_F(EffectsTest, GreyEffectWithAlphaAndItsMagentaKey) {
  IntArray* src = ints({0xFFFF00FF, 0xFFFF01FF, 0x80400000});
  IntArray* dst = ints({0, 0, 0});
  E::applyGrayEffect(src, dst, 3, 0, 0x90, 1, 0);
  // The grey key ignores green: (255, 1, 255) is keyed too.
  EXPECT_EQ(values(dst), (std::vector<uint32_t>{0, 0, 0x90404040}));
  EXPECT_TRUE(E::s_effectBlockAlpha);
  E::applyGrayEffect(src, dst, 3, 0, 0x80, 1, 1);  // multiplied alpha wins over the key
  EXPECT_EQ(values(dst), (std::vector<uint32_t>{0x7FFFFFFF, 0x7FFFFFFF, 0x40404040}));
}

TEST_F(EffectsTest, AlphaEffectClampsAndKeysExactMagenta) {
  IntArray* src = ints({0x12FF00FF, 0xFFFF01FF, 0x80102030});
  IntArray* dst = ints({0, 0, 0});
  E::applyAlphaEffect(src, dst, 3, 300, 1, 0);
  EXPECT_EQ(values(dst), (std::vector<uint32_t>{0, 0xFFFF01FF, 0xFF102030}));
  EXPECT_TRUE(E::s_effectBlockAlpha);
  E::applyAlphaEffect(src, dst, 3, -5, 0, 0);
  EXPECT_EQ(values(dst), (std::vector<uint32_t>{0x00FF00FF, 0x00FF01FF, 0x00102030}));
  E::applyAlphaEffect(src, dst, 3, 128, 0, 1);  // 128 x a >> 8
  EXPECT_EQ(values(dst), (std::vector<uint32_t>{0x09FF00FF, 0x7FFF01FF, 0x40102030}));
}

TEST_F(EffectsTest, KernelCountsAreBoundedByTheirArrays) {
  IntArray* src = ints({0xFF010203, 0xFF040506});
  IntArray* dst = ints({0});
  E::applyAlphaEffect(src, dst, 40960, 10, 0, 0);
  EXPECT_EQ(values(dst), (std::vector<uint32_t>{0x0A010203}));
  E::applyGrayEffect(src, dst, 40960, 0, -1, 0, 0);
  EXPECT_EQ(values(dst), (std::vector<uint32_t>{0xFF010101}));
}

// --------------------------------------------------- word and parameters

TEST_F(EffectsTest, EnableEffectPermissionsAndRequests) {
  E::enableEffect(3, 0);
  EXPECT_EQ(E::s_effectBits, 0x8);
  EXPECT_EQ(E::s_screenEffectRequests, 0x8);
  EXPECT_TRUE(E::isScreenEffectActive());

  E::s_effectsAllowed = 0;
  E::s_effectBits = 0x27F | 0x800;
  E::enableEffect(5, 0);
  EXPECT_EQ(E::s_effectBits, 0x800);  // every bit of 0x27F cleared, 11 kept
  E::enableEffect(10, 0);             // not a screen effect: allowed
  EXPECT_TRUE(E::isEffectEnabled(10));
}

TEST_F(EffectsTest, ResetParamsWritesDefaults) {
  setParam(8, 2, 99);
  E::enableEffect(8, 1);
  EXPECT_EQ(values(params(8), 6), (std::vector<uint32_t>{0xFFFFFFFF, 0, 40, 0xFFFFFF, 0, 8}));
  E::resetEffectParams(9);
  EXPECT_EQ(values(params(9), 15), (std::vector<uint32_t>{172, 104, 2, 0, 0, 0, 256, 512, 4, 4, 16, 112, 64, 72, 3}));
  // A parameter array too short for the slots is left alone.
  E::s_effectParams->set(9, ints({5, 5}));
  E::resetEffectParams(9);
  EXPECT_EQ(values(params(9)), (std::vector<uint32_t>{5, 5}));
  EXPECT_TRUE(log.contains("resetEffectParams"));
}

TEST_F(EffectsTest, ColorTileIsKeptPerColour) {
  Image* a = E::getColorTile(int(0x80FF0000));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->getWidth(), 16);
  EXPECT_EQ(E::getColorTile(int(0x80FF0000)), a);
  Image* b = E::getColorTile(int(0xFF00FF00));
  EXPECT_NE(b, a);
  IntArray* back = IntArray::create(256);
  b->getRGB(back, 0, 16, 0, 0, 16, 16);
  EXPECT_EQ(uint32_t(back->elements()[255]), 0xFF00FF00u);
  // Without the shared work buffer the tile has its own 256 ints.
  EXPECT_EQ(E::s_colorTilePixels->m_length, 256);
}

// ------------------------------------------------------------- pipeline

TEST_F(EffectsTest, ScaleDrawsTheScaledBlock) {
  struct Case {
    jint percent, alpha;
    int side;  // of the drawn block; 0 = nothing drawn, pixels returned
  };
  const Case cases[] = {{50, -1, 6}, {100, 128, 11}, {100, -1, 0}, {200, -1, 21}};
  for (const Case& c : cases) {
    Image* img = image(40, 40);
    Graphics* g = Graphics::create(img);
    IntArray* pixels = filled(100, 0xFFFFFFFF);
    E::s_effectBits = 1 << E::kEffectScale;
    setParam(11, 1, c.percent);
    setParam(11, 2, c.alpha);
    IntArray* r = E::applyPixelEffects(g, pixels, 3, 4, 10, 10, 0, 0, 0);
    if (c.side == 0) {
      EXPECT_EQ(r, pixels);
      EXPECT_EQ(countChanged(img), 0);
    } else {
      EXPECT_EQ(r, nullptr) << c.percent;
      EXPECT_EQ(changedBox(img), (std::vector<int>{3, 4, 3 + c.side, 4 + c.side})) << c.percent;
      EXPECT_EQ(countChanged(img), c.side * c.side) << c.percent;
    }
  }
}

TEST_F(EffectsTest, ScaleRunsBeforeAlphaAndTransformsFirst) {
  Image* img = image(40, 40);
  Graphics* g = Graphics::create(img);
  // A 2 x 1 block: white, red. Rotated (t 4) it is one column.
  IntArray* pixels = ints({0xFFFFFFFF, 0xFFFF0000});
  E::s_effectBits = (1 << E::kEffectScale) | (1 << E::kEffectAlpha);
  setParam(11, 2, 255);  // 100 percent with an alpha: drawn 2 x 3
  setParam(10, 1, 0);    // alpha 0 would hide everything if it ran
  EXPECT_EQ(E::applyPixelEffects(g, pixels, 0, 0, 2, 1, 4, 0, 0), nullptr);
  EXPECT_EQ(E::s_effectBlockWidth, 1);
  EXPECT_EQ(E::s_effectBlockHeight, 2);
  EXPECT_EQ(changedBox(img), (std::vector<int>{0, 0, 2, 3}));
  EXPECT_EQ(px(img, 0, 0), 0xFFFF);
  EXPECT_EQ(px(img, 0, 2), 0xF800);
}

TEST_F(EffectsTest, ScaleRowsWiderThanTheBufferAreRefused) {
  Image* img = image(8, 8);
  Graphics* g = Graphics::create(img);
  IntArray* pixels = filled(4, 0xFFFFFFFF);
  IntArray* small = IntArray::create(16);
  E::drawScaledPixels(g, pixels, small, 0, 0, 2, 2, 1000, -1, 0, 0);  // rows of 21 > 16
  EXPECT_EQ(countChanged(img), 0);
  EXPECT_TRUE(log.contains("scaled row"));
  // Batches of whole rows: 16 / 5 = 3 rows per batch, 5 rows drawn.
  E::drawScaledPixels(g, pixels, small, 0, 0, 2, 2, 200, -1, 0, 0);
  EXPECT_EQ(countChanged(img), 25);
}

TEST_F(EffectsTest, OversizedBlocksAreRefused) {
  Image* img = image(8, 8);
  Graphics* g = Graphics::create(img);
  IntArray* pixels = IntArray::create(ASprite::kWorkBufferSize + 10);
  E::s_effectBits = 1 << E::kEffectAlpha;
  EXPECT_EQ(E::applyPixelEffects(g, pixels, 0, 0, 41, 1000, 0, 0, 0), nullptr);
  EXPECT_TRUE(log.contains("does not fit"));
}

TEST_F(EffectsTest, GlintBandAlphas) {
  struct Case {
    bool multiply;
    uint32_t centre, tenOff;
  };
  const Case cases[] = {{false, 255, 128}, {true, 254, 126}};
  for (const Case& c : cases) {
    Image* img = image(64, 4);
    Graphics* g = Graphics::create(img);
    IntArray* src = filled(64, 0xFF000000);
    src->elements()[5] = 0x00FFFFFF;  // transparent: no glint
    IntArray* dst = IntArray::create(64);
    setParam(8, 1, 0);  // band from column 0, 40 wide, centre 20
    setParam(8, 3, 0x00FF00);
    IntArray* r = E::applyGlintEffect(g, src, dst, 0, 0, 64, 1, 0, c.multiply);
    ASSERT_EQ(r, dst);
    EXPECT_TRUE(E::s_effectBlockAlpha);
    EXPECT_EQ(uint32_t(dst->elements()[20]), (c.centre << 24) | 0x00FF00) << c.multiply;
    EXPECT_EQ(uint32_t(dst->elements()[30]) >> 24, c.tenOff) << c.multiply;
    EXPECT_EQ(uint32_t(dst->elements()[0]), 0x00FF00u);   // the band's start is outside
    EXPECT_EQ(uint32_t(dst->elements()[5]), 0x00FF00u);   // transparent source pixel
    EXPECT_EQ(uint32_t(dst->elements()[45]), 0x00FF00u);  // past the band
  }
}

TEST_F(EffectsTest, GlintEdgeOfAnOddBandStaysTransparent) {
  Image* img = image(64, 1);
  Graphics* g = Graphics::create(img);
  IntArray* src = filled(64, 0xFF000000);
  IntArray* dst = IntArray::create(64);
  setParam(8, 1, 0);
  setParam(8, 2, 41);
  E::applyGlintEffect(g, src, dst, 0, 0, 64, 1, 0, 1);
  // dist 20 of a half width 20: the ramp reaches -1, clamped to 0.
  EXPECT_EQ(uint32_t(dst->elements()[40]) >> 24, 0u);
}

// The eight orientations of the blend against transformPixels' mapping:
// source (x, y) of a SW x SH block lands at the given place of the result.
TEST_F(EffectsTest, BlendWalksApplyAllEightTransforms) {
  const jint sw = 3, sh = 2;
  auto place = [&](jint t, jint x, jint y, jint* rx, jint* ry) {
    switch (t) {
      case 0: *rx = x, *ry = y; break;
      case 1: *rx = sw - 1 - x, *ry = y; break;
      case 2: *rx = x, *ry = sh - 1 - y; break;
      case 3: *rx = sw - 1 - x, *ry = sh - 1 - y; break;
      case 4: *rx = sh - 1 - y, *ry = x; break;
      case 5: *rx = sh - 1 - y, *ry = sw - 1 - x; break;
      case 6: *rx = y, *ry = x; break;
      case 7: *rx = y, *ry = sw - 1 - x; break;
    }
  };
  Image* img = image(16, 16);
  Graphics* g = Graphics::create(img);
  for (jint t = 0; t < 8; ++t) {
    IntArray* src = IntArray::create(sw * sh);
    for (jint i = 0; i < sw * sh; ++i) src->elements()[i] = i + 1;
    IntArray* dst = IntArray::create(sw * sh);
    ASSERT_EQ(E::blendPixelsOnScreen(g, src, dst, 0, 0, sw, sh, t, 1, 0, 0), dst);
    const jint rw = (t & 4) ? sh : sw;
    EXPECT_EQ(E::s_effectBlockWidth, rw);
    std::vector<uint32_t> expected(sw * sh);
    for (jint y = 0; y < sh; ++y)
      for (jint x = 0; x < sw; ++x) {
        jint rx = 0, ry = 0;
        place(t, x, y, &rx, &ry);
        expected[ry * rw + rx] = uint32_t(y * sw + x + 1);
      }
    EXPECT_EQ(values(dst), expected) << "transform " << t;
  }
}

TEST_F(EffectsTest, BlendReadsTheVisibleScreenBackIntoPlace) {
  Image* frame = image(8, 4);
  for (jint x = 0; x < 8; ++x) setPx(frame, x, 0, uint16_t(0x0841 * (x + 1)));  // distinct greys
  E::s_frameImage = frame;
  IntArray* screenRow = IntArray::create(8);
  frame->getRGB(screenRow, 0, 8, 0, 0, 8, 1);

  Graphics* g = Graphics::create(frame);
  g->setClip(1, 0, 7, 4);
  // A 4 x 1 block at x -1: the clip cuts two columns off its left.
  IntArray* src = ints({0, 0, 0x010101, 0x020202});
  IntArray* dst = filled(4, 0x55);
  ASSERT_EQ(E::blendPixelsOnScreen(g, src, dst, -1, 0, 4, 1, 0, 1, 0, 1), dst);
  EXPECT_EQ(uint32_t(dst->elements()[2]), (uint32_t(screenRow->elements()[1]) & 0xFFFFFF) + 0x010101);
  EXPECT_EQ(uint32_t(dst->elements()[3]), (uint32_t(screenRow->elements()[2]) & 0xFFFFFF) + 0x020202);
  EXPECT_FALSE(E::s_effectBlockAlpha);
  // Nothing visible: the source comes back.
  EXPECT_EQ(E::blendPixelsOnScreen(g, src, dst, -10, 0, 4, 1, 0, 1, 0, 1), src);
}

TEST_F(EffectsTest, AlphaLineDrawsOnePairPerStep) {
  Image* img = image(16, 16);
  Graphics* g = Graphics::create(img);
  E::drawAlphaLine(g, 0, 0, 10, 5, 0xFFFFFF, 255, 255);
  for (jint x = 0; x < 16; ++x) {
    int lit = 0;
    for (jint y = 0; y < 16; ++y) lit += px(img, x, y) != 0;
    EXPECT_EQ(lit > 0, x < 10) << x;
    EXPECT_LE(lit, 2) << x;
  }
  // The position starts one step ahead: at x 0 the rows 0 and 1 (y 0.5).
  EXPECT_NE(px(img, 0, 0), 0);
  EXPECT_NE(px(img, 0, 1), 0);
  // A zero-length line draws nothing and does not divide by zero.
  Image* dot = image(4, 4);
  E::drawAlphaLine(Graphics::create(dot), 1, 1, 1, 1, 0xFFFFFF, 255, 255);
  EXPECT_EQ(countChanged(dot), 0);
}

// A picture of the effects together, for a look: a white block scaled to
// 300 percent, a glint over a grey bar, an alpha rectangle outline.
TEST_F(EffectsTest, PictureOfTheEffects) {
  Image* img = image(96, 64, 0x2104);
  Graphics* g = Graphics::create(img);
  IntArray* block = filled(100, 0xFFC0C0FF);
  block->elements()[0] = 0xFFFF0000;
  E::drawScaledPixels(g, block, IntArray::create(4096), 2, 2, 10, 10, 300, -1, 0, 0);
  IntArray* bar = filled(60 * 10, 0xFF808080);
  setParam(8, 1, 10);
  IntArray* overlay = E::applyGlintEffect(g, bar, IntArray::create(600), 34, 40, 60, 10, 0, 0);
  E::drawPixels(g, overlay, 0, 60, 34, 40, 60, 10, 1);
  E::drawAlphaLine(g, 40, 4, 90, 30, 0x00FF00, 255, 40);
  // Checked pixels: the scaled block's red corner covers 4 x 4, the
  // glint's centre (column 30 of the bar) is white, the bar outside the
  // band grey.
  EXPECT_EQ(px(img, 2, 2), 0xF800);
  EXPECT_EQ(px(img, 5, 5), 0xF800);
  EXPECT_EQ(px(img, 6, 6), toRGB565(0xC0C0FF));
  EXPECT_EQ(px(img, 34 + 30, 41), 0xFFFF);
  EXPECT_EQ(px(img, 35, 41), toRGB565(0x808080));
  const char* path = std::getenv("EFFECTS_PNG");
  if (path && *path) {
    std::vector<uint8_t> rgb;
    PixelView16 v = img->pixels16();
    for (jint y = 0; y < v.height; ++y)
      for (jint x = 0; x < v.width; ++x) {
        uint16_t p = v.row(y)[x];
        rgb.push_back(uint8_t((p >> 11) << 3));
        rgb.push_back(uint8_t(((p >> 5) & 0x3F) << 2));
        rgb.push_back(uint8_t((p & 0x1F) << 3));
      }
    EXPECT_TRUE(plat::writeRgbPng(path, 96, 64, rgb.data()));
  }
}

}  // namespace
