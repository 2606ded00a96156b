#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "classlib/string.h"
#include "device/graphics.h"
#include "device/image.h"
#include "gamelib/anim_player.h"
#include "gamelib/cgame_shared.h"
#include "gamelib/effects.h"
#include "gamelib/sprite_fixture.h"
#include "gamelib/sprite_paint.h"
#include "device/font.h"
#include "platform/png.h"
#include "platform/png_fixture.h"

namespace {

using Graphics = javax_microedition_lcdui_Graphics;
using Image = javax_microedition_lcdui_Image;

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

class SpritePaintTest : public SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    startRuntime();
    screen = Image::createImageWithSize(480, 640);
    ASSERT_NE(screen, nullptr);
    g = Graphics::create(screen);
    ASSERT_NE(g, nullptr);
  }
  void TearDown() override {
    cGameEffects::clearStatics();
    SpriteTest::TearDown();
  }

  uint16_t px(jint x, jint y) const {
    DataHeapPin pin;
    return screen->pixels16().row(y)[x];
  }
  // Pixels of a screen rectangle equal to one RGB565 value.
  int countColour(jint x, jint y, jint w, jint h, uint16_t c) const {
    int n = 0;
    for (jint j = y; j < y + h; ++j)
      for (jint i = x; i < x + w; ++i) n += px(i, j) == c;
    return n;
  }
  // The bounding box of every non-black pixel: {x1, y1, x2, y2} exclusive.
  std::vector<jint> inkBox() const {
    jint x1 = INT_MAX, y1 = INT_MAX, x2 = INT_MIN, y2 = INT_MIN;
    for (jint y = 0; y < 640; ++y)
      for (jint x = 0; x < 480; ++x)
        if (px(x, y)) {
          x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x + 1), y2 = std::max(y2, y + 1);
        }
    return {x1, y1, x2, y2};
  }

  // Effect parameter arrays with the defaults, and the pipeline allowed.
  static void setUpEffects() {
    cGameEffects::s_spriteEffectsAllowed = 1;
    cGameEffects::s_effectsAllowed = 1;
    ObjectArray* params = ObjectArray::create(0, cGameEffects::kEffectCount);
    cGameEffects::s_effectParams = params;
    for (jint e = 0; e < cGameEffects::kEffectCount; ++e) params->set(e, IntArray::create(16));
    for (jint e = 0; e < cGameEffects::kEffectCount; ++e) cGameEffects::resetEffectParams(e);
  }
  static void setParam(jint effect, jint index, jint value) {
    (*static_cast<IntArray*>(cGameEffects::s_effectParams->get(effect)))[index] = value;
  }

  // A sprite of one image module w x h whose pixels are the given palette
  // indices (palette red, green, blue, white, magenta).
  static SpriteSource imageModule(uint16_t w, uint16_t h, const std::vector<uint8_t>& indices) {
    return imageSprite({{w, h}}, {indices}, 0x1600, {{kRed, kGreen, kBlue, kWhite, 0x00FF00FF}});
  }
  // One frame of one frame module over module 0.
  static void addFrame(SpriteSource& s, int16_t dx, int16_t dy, uint8_t transform = 0) {
    s.frameModules.push_back({0, dx, dy, transform});
    s.frames.push_back({1, int16_t(s.frameModules.size() - 1), 0, {}});
  }

  // Fixture members are not scanned by the collector: rooted.
  Rooted<Image> screen;
  Rooted<Graphics> g;
};

std::vector<jint> rectOf(IntArray* r) { return {(*r)[0], (*r)[1], (*r)[2], (*r)[3]}; }

}  // namespace

TEST_F(SpritePaintTest, ModuleIsTurnedOntoThePortraitScreen) {
  // A 10 x 20 module: top-left pixel red, the rest green.
  std::vector<uint8_t> idx(200, 1);
  idx[0] = 0;
  Bsprite* s = loadSprite(imageModule(10, 20, idx));
  s->paintModule(g, 0, 100, 50, 0);
  // Screen x 410..429, y 100..109 (transform 4: 20 wide, 10 high).
  EXPECT_EQ(inkBox(), (std::vector<jint>{410, 100, 430, 110}));
  // Turned clockwise: the module's top-left corner is the screen's top-right.
  EXPECT_EQ(px(429, 100), toRGB565(kRed));
  EXPECT_EQ(px(410, 100), toRGB565(kGreen));
  EXPECT_EQ(countColour(410, 100, 20, 10, toRGB565(kGreen)), 199);
  // Without a pool nothing is cached; the module was still drawn.
  EXPECT_EQ(s->m_imageCache, nullptr);
}

TEST_F(SpritePaintTest, FrameModuleAndAnimationOffsetsTable) {
  // Measured boxes are screen boxes: a module w x h at game (gx, gy) not
  // rotated on screen covers {480 - gy - e, gx, ...}.
  setUpEffects();
  IntArray* r = IntArray::create(4);
  struct Case {
    const char* what;
    uint16_t w, h;
    int16_t dx, dy;
    jint flags;
    jint scale;  // effect 11 percent, 0 = off
    bool anim;
    std::vector<jint> rect;
  };
  const Case cases[] = {
      // flags 1: dx 5 over a module 8 wide paints at x - 13 = 87.
      {"mirror x", 8, 4, 5, 0, 1, 0, false, {276, 87, 280, 95}},
      // flags 4: offset (5, 3) over a module 6 high becomes (-9, 5).
      {"rotate", 2, 6, 5, 3, 4, 0, false, {273, 91, 275, 97}},
      // flags 2: dy 1 over a module 4 high: -(1 + 4) = -5.
      {"mirror y", 4, 4, 0, 1, 2, 0, false, {480 - 4 - 195, 100, 480 - 195, 104}},
      // effect 11 at 50 percent: -7 becomes -3 (toward zero).
      {"scaled", 4, 4, -7, 0, 0, 50, false, {276, 97, 280, 101}},
      // an animation frame's offset (5, 3) with flags 1 lands at (x - 5,
      // y + 3); its frame module is mirrored too: -(0 + 4).
      {"anim mirror x", 4, 4, 5, 3, 1, 0, true, {273, 91, 277, 95}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SpriteSource src = imageModule(c.w, c.h, std::vector<uint8_t>(size_t(c.w) * c.h, 1));
    addFrame(src, c.anim ? 0 : c.dx, c.anim ? 0 : c.dy);
    if (c.anim) {
      src.animFrames.push_back({0, 1, c.dx, c.dy, 0});
      src.anims.push_back({1, 0});
    }
    Bsprite* s = loadSprite(src);
    cGameEffects::s_effectBits = c.scale ? 1 << 11 : 0;
    setParam(11, 1, c.scale);
    if (c.anim)
      s->getAnimFrameRect(r, 0, 0, 100, 200, c.flags);
    else
      s->getFrameRect(r, 0, 100, 200, c.flags);
    EXPECT_EQ(rectOf(r), c.rect);
    EXPECT_EQ(ASprite::s_measureMode, 0);
  }
  cGameEffects::s_effectBits = 0;
  // A frame without frame modules measures as the start values.
  SpriteSource empty = imageModule(1, 1, {0});
  empty.frames.push_back({0, 0, 0, {}});
  loadSprite(empty)->getFrameRect(r, 0, 0, 0, 0);
  EXPECT_EQ(rectOf(r), (std::vector<jint>{INT_MAX, INT_MAX, INT_MIN, INT_MIN}));
  EXPECT_EQ(getPendingException(), nullptr);
}

TEST_F(SpritePaintTest, LoaderMeasuresBoxesOfFlag0x1000OnTheScreen) {
  // Modules covering game x 0..30 and y 0..20 give {480 - 20, 0, 480, 30}
  // stored as x, y, w, h.
  SpriteSource src = imageModule(30, 20, std::vector<uint8_t>(600, 2));
  src.flags |= Bsprite::kFlagMeasureFrames | Bsprite::kFlagWideFrames;
  addFrame(src, 0, 0);
  Bsprite* s = loadSprite(src);
  EXPECT_EQ((std::vector<jint>{s->getFrameX(0), s->getFrameY(0), s->getFrameWidth(0), s->getFrameHeight(0)}),
            (std::vector<jint>{460, 0, 20, 30}));
}

TEST_F(SpritePaintTest, ShapesDrawThroughTheGraphics) {
  SpriteSource src;
  src.flags = 0x10;
  src.modules = {SpriteModule::rect(kRed, 10, 4), SpriteModule::rect(0x80FFFFFF, 20, 20, true),
                 SpriteModule::rect(0x0000FF00, 8, 8, true), SpriteModule::box(5, 5),
                 SpriteModule::triangle(kBlue, 10, 0, 0, 10, true)};
  Bsprite* s = loadSprite(src);
  // The outline rectangle 10 x 4: drawRect(x, y, 9, 3).
  s->paintModuleOnScreen(g, 0, 10, 10, 0);
  EXPECT_EQ(px(10, 10), toRGB565(kRed));
  EXPECT_EQ(px(19, 13), toRGB565(kRed));
  EXPECT_EQ(px(20, 10), 0);
  EXPECT_EQ(px(10, 14), 0);
  EXPECT_EQ(px(15, 11), 0);
  // Alpha 0x80: tiled with the colour tile (cut to the game Graphics'
  // clip), blended over black.
  cGameShared::s_graphics = g;
  s->paintModuleOnScreen(g, 1, 100, 100, 0);
  const uint16_t half = px(110, 110);
  EXPECT_NE(half, 0);
  EXPECT_NE(half, toRGB565(kWhite));
  EXPECT_EQ(countColour(100, 100, 20, 20, half), 400);
  EXPECT_EQ(px(120, 110), 0);
  cGameShared::s_graphics = nullptr;
  // Alpha 0: fillRect in the opaque colour.
  s->paintModuleOnScreen(g, 2, 200, 200, 0);
  EXPECT_EQ(countColour(200, 200, 8, 8, toRGB565(kGreen)), 64);
  // The empty box paints nothing; the triangle's offsets are not turned.
  s->paintModuleOnScreen(g, 3, 300, 300, 0);
  EXPECT_EQ(countColour(300, 300, 5, 5, 0), 25);
  s->paintModuleOnScreen(g, 4, 300, 400, 5);
  EXPECT_EQ(px(301, 401), toRGB565(kBlue));
  EXPECT_EQ(px(308, 408), 0);
  EXPECT_EQ(getPendingException(), nullptr);
}

TEST_F(SpritePaintTest, ImagePathSkipsClippedModulesAndPoolsBuiltImages) {
  Bsprite* s = loadSprite(imageModule(10, 10, std::vector<uint8_t>(100, 2)));
  ASprite::initImageCachePools(1);
  ASprite::initImageCachePool(0, 4);
  s->setImageCachePool(0);
  auto entry = [&] { return static_cast<ObjectArray*>(s->m_imageCache->get(0))->get(0); };
  g->setClip(100, 100, 50, 50);
  // Wholly left of the clip: nothing decoded, nothing cached.
  s->paintModuleOnScreen(g, 0, 89, 120, 0);
  EXPECT_EQ(ASprite::s_workBuffer, nullptr);
  EXPECT_EQ(entry(), nullptr);
  // Touching the clip: decoded, built, pooled and drawn.
  s->paintModuleOnScreen(g, 0, 95, 120, 0);
  Object* img = entry();
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(countColour(100, 120, 5, 10, toRGB565(kBlue)), 50);
  EXPECT_EQ(px(99, 120), 0);
  EXPECT_EQ((*static_cast<ShortArray*>(ASprite::s_cachePoolKeys->get(0)))[0], 0);
  // The cached image is used again.
  s->paintModuleOnScreen(g, 0, 120, 130, 3);
  EXPECT_EQ(entry(), img);
  EXPECT_EQ(countColour(120, 130, 10, 10, toRGB565(kBlue)), 100);
}

TEST_F(SpritePaintTest, ImageBuiltUnderAnEffectIsCachedPlain) {
  setUpEffects();
  Bsprite* s = loadSprite(imageModule(4, 4, std::vector<uint8_t>(16, 3)));
  ASprite::initImageCachePools(1);
  ASprite::initImageCachePool(0, 4);
  s->setImageCachePool(0);
  // First paint under effect 7 (full grey of white is white: use effect 10
  // at alpha 0x40 so the drawn pixels differ from the plain ones).
  cGameEffects::enableEffect(10, 0);
  setParam(10, 1, 0x40);
  s->paintModuleOnScreen(g, 0, 10, 10, 0);
  const uint16_t faded = px(11, 11);
  EXPECT_NE(faded, 0);
  EXPECT_NE(faded, toRGB565(kWhite));
  cGameEffects::s_effectBits = 0;
  // The cached image holds the module's own pixels.
  auto* img = static_cast<Image*>(static_cast<ObjectArray*>(s->m_imageCache->get(0))->get(0));
  ASSERT_NE(img, nullptr);
  IntArray* back = IntArray::create(16);
  img->getRGB(back, 0, 4, 0, 0, 4, 4);
  EXPECT_EQ(uint32_t((*back)[5]) & 0xFFFFFF, 0xFFFFFFu);
  s->paintModuleOnScreen(g, 0, 50, 50, 0);
  EXPECT_EQ(countColour(50, 50, 4, 4, toRGB565(kWhite)), 16);
}

TEST_F(SpritePaintTest, TransformPixelsMatchesDrawRegion) {
  // [A, B] with t 4 (W 1, H 2): one column, A on top; with t 7: B, A.
  IntArray* ab = IntArray::create(2);
  (*ab)[0] = 0xA;
  (*ab)[1] = 0xB;
  IntArray* out = ASprite::transformPixels(ab, 1, 2, 4);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out, ASprite::s_workBuffer);
  EXPECT_EQ((std::vector<jint>{(*out)[0], (*out)[1]}), (std::vector<jint>{0xA, 0xB}));
  out = ASprite::transformPixels(ab, 1, 2, 7);
  EXPECT_EQ((std::vector<jint>{(*out)[0], (*out)[1]}), (std::vector<jint>{0xB, 0xA}));
  EXPECT_EQ(ASprite::transformPixels(ab, 1, 2, 8), ab);

  // Every transform of a 3 x 2 block equals drawRegion with its code.
  const uint32_t colours[6] = {kRed, kGreen, kBlue, kWhite, 0xFF808080, 0xFFFF00FF - 0xFF};
  IntArray* block = IntArray::create(6);
  for (int i = 0; i < 6; ++i) (*block)[i] = jint(colours[i]);
  Image* src = Image::createRGBImage(block, 3, 2, 0);
  for (jint t = 1; t < 8; ++t) {
    SCOPED_TRACE(t);
    const jint w = t & 4 ? 2 : 3, h = t & 4 ? 3 : 2;
    IntArray* turned = ASprite::transformPixels(block, w, h, t);
    ASSERT_NE(turned, nullptr);
    g->drawRegion(src, 0, 0, 3, 2, (*ASprite::s_transformToMidp)[t], 0, 0, 0);
    for (jint y = 0; y < h; ++y)
      for (jint x = 0; x < w; ++x) EXPECT_EQ(px(x, y), toRGB565(uint32_t((*turned)[y * w + x])));
  }
  // The work buffer in, the other one out.
  EXPECT_EQ(ASprite::transformPixels(ASprite::s_workBuffer, 2, 1, 1), ASprite::s_workBuffer2);
  // Blocks that do not fit are refused.
  EXPECT_EQ(ASprite::transformPixels(block, 3, 3, 1), nullptr);
  EXPECT_EQ(ASprite::transformPixels(ASprite::s_workBuffer2, 300, 200, 2), nullptr);
  EXPECT_TRUE(log.contains("does not fit"));
}

TEST_F(SpritePaintTest, FontMetricsAndCharacterLookup) {
  SpriteSource src = imageModule(1, 1, {0});
  src.frameModules = {{0, 0, -9, 0}, {0, 0, 3, 0}, {0, 0, 5, 0}, {0, 6, 0, 0}};
  src.frames = {{3, 0, 0, {}}, {1, 3, 0, {}}};
  Bsprite* s = loadSprite(src);
  // Character map of 4 buckets: 'A' (65, bucket 1) frame 0, 'E' (69,
  // bucket 1) frame 7, ' ' (32, bucket 0) frame 1.
  s->m_charMapBuckets = 4;
  s->m_charMap = ObjectArray::create(0, 4);
  ShortArray* b0 = ShortArray::create(2);
  (*b0)[0] = 32, (*b0)[1] = 1;
  ShortArray* b1 = ShortArray::create(4);
  (*b1)[0] = 65, (*b1)[1] = 0, (*b1)[2] = 69, (*b1)[3] = 7;
  s->m_charMap->set(0, b0);
  s->m_charMap->set(1, b1);
  EXPECT_EQ(s->getCharFrame('A'), 0);
  EXPECT_EQ(s->getCharFrame('E'), 7);
  EXPECT_EQ(s->getCharFrame('I'), 1);  // absent from its bucket
  EXPECT_EQ(s->getCharFrame('B'), 1);  // empty bucket
  s->initFontMetrics();
  EXPECT_EQ(s->m_baseline, 9);
  EXPECT_EQ(s->getLineHeight(), 12);
  EXPECT_EQ(s->getLineSpacing(), 2);
  EXPECT_EQ(s->getSpaceWidth(), 6);
  s->m_textScale = 128;  // one half in 8.8
  EXPECT_EQ(s->getLineHeight(), 6);
  EXPECT_EQ(s->getSpaceWidth(), 3);

  IntArray* out = IntArray::create(5);
  EXPECT_EQ(s->findCharPositions(String::newFromCString("ab|c|d"), 1, 6, '|', out), 3);
  EXPECT_EQ((std::vector<jint>{(*out)[0], (*out)[1], (*out)[2], (*out)[3]}), (std::vector<jint>{0, 2, 4, 6}));
  // Too small an output array raises instead of writing past it.
  EXPECT_EQ(s->findCharPositions(String::newFromCString("||||"), 0, 4, '|', out), 4);
  EXPECT_NE(getPendingException(), nullptr);
}

TEST_F(SpritePaintTest, PictureOfAFrameAndAnAnimation) {
  // Frame 0: a 16 x 8 image (red top row, green below) with a blue 4 x 4
  // outline shape beside it; animation 0 shows frame 0 mirrored in x.
  std::vector<uint8_t> idx(128, 1);
  for (int i = 0; i < 16; ++i) idx[size_t(i)] = 0;
  SpriteSource src = imageModule(16, 8, idx);
  src.modules.push_back(SpriteModule::rect(kWhite, 4, 4, true));
  src.palettes.moduleData.push_back({});
  src.frameModules = {{0, 0, 0, 0}, {1, 20, 2, 0}};
  src.frames = {{2, 0, 0, {}}};
  src.animFrames = {{0, 1, 0, 0, 1}};
  src.anims = {{1, 0}};
  Bsprite* s = loadSprite(src);
  s->paintFrame(g, 0, 100, 100, 0);
  VXLibPlayer* p = VXLibPlayer::VXLibPlayer_sprite(s, 300, 100);
  p->setAnim(0, 0);
  cGameShared::s_graphics = g;
  p->render();
  cGameShared::s_graphics = nullptr;

  // Frame at game (100, 100): image at screen x 372..379, y 100..115, its
  // red top row on the right (x 379); the white box at game (120, 102):
  // screen x 374..377, y 120..123.
  EXPECT_EQ(countColour(379, 100, 1, 16, toRGB565(kRed)), 16);
  EXPECT_EQ(countColour(372, 100, 7, 16, toRGB565(kGreen)), 112);
  EXPECT_EQ(countColour(374, 120, 4, 4, toRGB565(kWhite)), 16);
  // Animation mirrored in x at game (300, 100): the image at game x
  // 284..299 (screen y 284..299), the box at game x 276..279.
  EXPECT_EQ(countColour(379, 284, 1, 16, toRGB565(kRed)), 16);
  EXPECT_EQ(countColour(374, 276, 4, 4, toRGB565(kWhite)), 16);

  // Text in the same frame: every yellow pixel lies inside the measured
  // box at its TOP|LEFT anchor.
  javax_microedition_lcdui_Font* font = javax_microedition_lcdui_Font::getDefaultFont();
  ASSERT_NE(font, nullptr);
  String* text = String::newFromCString("Pik 42");
  const jint textW = font->stringWidth(text), textH = font->getHeight();
  ASSERT_GT(textW, 0);
  g->setColor(0xFFFF00);
  g->drawString(text, 200, 600, 20);
  const uint16_t yellow = toRGB565(0xFFFFFF00);
  EXPECT_GT(countColour(200, 600, textW, textH, yellow), 20);
  EXPECT_EQ(countColour(0, 0, 480, 640, yellow), countColour(200, 600, textW, textH, yellow));

  std::vector<uint8_t> rgb(size_t(480) * 640 * 3);
  for (jint y = 0; y < 640; ++y)
    for (jint x = 0; x < 480; ++x) {
      const uint16_t v = px(x, y);
      uint8_t* o = &rgb[(size_t(y) * 480 + x) * 3];
      o[0] = uint8_t((v >> 8) & 0xF8), o[1] = uint8_t((v >> 3) & 0xFC), o[2] = uint8_t((v << 3) & 0xF8);
    }
  const std::string path = (root / "sprite_paint.png").string();
  EXPECT_TRUE(plat::writeRgbPng(path.c_str(), 480, 640, rgb.data()));
  if (const char* keep = getenv("SPRITE_PAINT_PNG")) plat::writeRgbPng(keep, 480, 640, rgb.data());

  // The written picture holds what was painted.
  PngImage back;
  ASSERT_TRUE(readPng(path, &back));
  ASSERT_EQ(back.width, 480);
  ASSERT_EQ(back.height, 640);
  EXPECT_EQ(back.rgb, rgb);
  const uint8_t* red = back.at(379, 100);
  EXPECT_EQ((std::vector<uint8_t>{red[0], red[1], red[2]}), (std::vector<uint8_t>{0xF8, 0, 0}));
}

TEST_F(SpritePaintTest, FramePaintsAsItsFrameModulesOneByOne) {
  // paintFrame reads the frame's tables once for the whole frame; it must
  // paint what paintFrameModule paints module by module: image modules in
  // every transform, a shape among them, modules cut by the clip, images
  // already cached and images built (and evicted from a small pool) in the
  // middle of the frame, under every frame flag.
  auto ramp = [](int w, int h) {
    std::vector<uint8_t> idx(size_t(w) * h);
    for (int i = 0; i < w * h; ++i) idx[size_t(i)] = uint8_t((i % w + 2 * (i / w)) % 4);
    return idx;
  };
  SpriteSource src = imageSprite({{6, 4}, {3, 7}, {1, 1}, {8, 5}}, {ramp(6, 4), ramp(3, 7), {}, ramp(8, 5)}, 0x1600,
                                 {{kRed, kGreen, kBlue, kWhite, 0x00FF00FF}});
  src.modules[2] = SpriteModule::rect(kWhite, 5, 3, true);
  src.palettes.moduleData[2].clear();
  for (uint8_t t = 0; t < 8; ++t) src.frameModules.push_back({uint16_t(t % 4 == 2 ? 3 : t % 4), int16_t(t * 9 - 30),
                                                               int16_t(t * 5 - 17), t});
  src.frameModules.push_back({2, 40, -12, 5});
  src.frames = {{9, 0, 0, {}}};

  ASprite::initImageCachePools(2);
  struct Side {
    Rooted<Image> screen;
    Rooted<Graphics> g;
    Rooted<Bsprite> sprite;
  };
  Side sides[2];
  for (jint i = 0; i < 2; ++i) {
    Side& side = sides[i];
    side.screen = Image::createImageWithSize(480, 640);
    side.g = Graphics::create(side.screen);
    side.sprite = loadSprite(src);
    ASSERT_NE(side.g, nullptr);
    ASprite::initImageCachePool(i, 2);
    side.sprite->setImageCachePool(i);
    side.sprite->buildModuleImages(0, 0, 0, -1);  // module 0 cached, the others built lazily
    side.g->setClip(40, 30, 330, 520);
  }
  auto pixels = [](Image* screen) {
    DataHeapPin pin;
    PixelView16 v = screen->pixels16();
    std::vector<uint16_t> out;
    for (jint y = 0; y < 640; ++y) out.insert(out.end(), v.row(y), v.row(y) + 480);
    return out;
  };
  for (jint flags = 0; flags < 8; ++flags) {
    SCOPED_TRACE(flags);
    for (jint step = 0; step < 3; ++step) {
      const jint x = 20 + flags * 70 + step * 3, y = 25 + step * 160;
      sides[0].sprite->paintFrame(sides[0].g, 0, x, y, flags);
      for (jint fm = 0; fm < 9; ++fm) sides[1].sprite->paintFrameModule(sides[1].g, 0, fm, x, y, flags);
    }
    ASSERT_EQ(getPendingException(), nullptr);
  }
  const std::vector<uint16_t> framed = pixels(sides[0].screen), oneByOne = pixels(sides[1].screen);
  EXPECT_GT(int(std::count_if(framed.begin(), framed.end(), [](uint16_t p) { return p != 0; })), 2000);
  EXPECT_EQ(framed, oneByOne);
  // The same modules ended up cached and pooled on both sides.
  for (jint m = 0; m < 4; ++m) {
    auto* a = static_cast<ObjectArray*>(sides[0].sprite->m_imageCache->get(0));
    auto* b = static_cast<ObjectArray*>(sides[1].sprite->m_imageCache->get(0));
    EXPECT_EQ(a->get(m) == nullptr, b->get(m) == nullptr) << m;
  }
  EXPECT_EQ(values(static_cast<Array*>(ASprite::s_cachePoolKeys->get(0))),
            values(static_cast<Array*>(ASprite::s_cachePoolKeys->get(1))));
}
