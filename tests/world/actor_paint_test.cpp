// Actor animation and paint: the player made from the type's sprite slot,
// the animation step and change with their per-type substitutions, the
// paint pass and its list, the side view and the perspective view of the
// real-time levels, the bounds rectangle, and the rendered and scaled RGB
// frames with their caches. One test writes the painted screen as a PNG
// (actor_paint_pass.png next to the test binary) and checks its pixels.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "classlib/string.h"
#include "device/graphics.h"
#include "device/image.h"
#include "gamelib/sprite_paint.h"
#include "platform/png.h"
#include "platform/png_fixture.h"
#include "world/actor_fixture.h"

namespace {

using Graphics = javax_microedition_lcdui_Graphics;
using Image = javax_microedition_lcdui_Image;

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;
constexpr uint32_t kClear = 0x00FF00FF;
constexpr uint32_t kKeyRead = 0xFFFF00FF;  // the key colour read back from an RGB565 image

std::vector<jint> ints(IntArray* a, jint n = -1) {
  std::vector<jint> v;
  if (!a || !a->m_data) return v;
  if (n < 0) n = a->m_length;
  for (jint i = 0; i < n && i < a->m_length; ++i) v.push_back((*a)[i]);
  return v;
}

class ActorPaintTest : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    screen = Image::createImageWithSize(480, 640);
    ASSERT_NE(screen.get(), nullptr);
    graphics = Graphics::create(screen);
    ASSERT_NE(graphics.get(), nullptr);
    cGame::s_graphics = graphics;
    cGame::s_realTimeLevel = 0;
    cGame::s_cameraX = cGame::s_cameraY = 0;
    cGame::s_layerBobY = 0;
    cGame::s_usedSpriteSlots = 0;
    setView(0, 0);
    cGame::s_scaledFrameBuffer = IntArray::create(cGame::kScaledFrameBufferSize);
    ASSERT_NE(cGame::s_scaledFrameBuffer, nullptr);
    registerSpritePaintClasses();
  }
  void TearDown() override {
    cGame::s_graphics = nullptr;
    screen = nullptr;
    graphics = nullptr;
    ActorTest::TearDown();
  }

  // The view rectangle of a camera at (x, y) pixels, 640 x 480, in 8.8.
  static void setView(jint x, jint y) {
    IntArray* v = cGame::s_viewRect;
    ASSERT_NE(v, nullptr);
    (*v)[0] = x << 8;
    (*v)[1] = y << 8;
    (*v)[2] = (x + 640) << 8;
    (*v)[3] = (y + 480) << 8;
  }
  // The game's quarter-wave cosine table: 65 entries, 256 = 1.0.
  static void installCosTable() {
    IntArray* t = IntArray::create(65);
    ASSERT_NE(t, nullptr);
    for (jint i = 0; i <= 64; ++i) (*t)[i] = jint(std::lround(256.0 * std::cos(i * 2.0 * M_PI / 256.0)));
    cGame::s_cosTable = t;
  }
  static void holdKey(jint key) {
    ByteArray* k = ByteArray::create(cGame::kKeyCount);
    ASSERT_NE(k, nullptr);
    (*k)[key] = 2;
    cGame::s_keyFrameState = k;
  }
  static void activate(cActor* a, jint priority = 0) {
    a->m_priority = priority;
    a->m_flags |= cActor::kFlagActive;
    a->insertIntoList(cActor::kListActive);
  }
  static bool nothingPending() { return getPendingException() == nullptr; }

  uint32_t px(jint x, jint y) const {
    DataHeapPin pin;
    const uint16_t v = screen->pixels16().row(y)[x];
    return 0xFF000000u | uint32_t((v >> 11) * 255 / 31) << 16 | uint32_t(((v >> 5) & 0x3F) * 255 / 63) << 8 |
           uint32_t((v & 0x1F) * 255 / 31);
  }
  int count(uint32_t colour, jint x = 0, jint y = 0, jint w = 480, jint h = 640) const {
    int n = 0;
    for (jint j = y; j < y + h; ++j)
      for (jint i = x; i < x + w; ++i) n += px(i, j) == colour;
    return n;
  }
  // The scaled frame's pixels, rows of the stored width.
  static std::vector<uint32_t> scaled() {
    std::vector<uint32_t> v;
    const jint w = (*cGame::s_scaledFrameSize)[0], h = (*cGame::s_scaledFrameSize)[1];
    for (jint i = 0; i < w * h; ++i) v.push_back(uint32_t((*cGame::s_scaledFrameBuffer)[i]));
    return v;
  }

  // ------------------------------------------------------------ sprites

  // A 4 x 4 image whose quadrants are red (top left), green (top right),
  // blue (bottom left) and white (bottom right), in landscape pixels.
  //   frame 0: the image at (0, 0); frame 1: the image at (0, 0) and at
  //   (8, 0), a gap of 4 between them.
  //   animations 0: frames 0, 1; 1: frame 1; 2: frame 0.
  static Bsprite* cornerSprite() {
    std::vector<uint8_t> idx(16);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) idx[size_t(y * 4 + x)] = uint8_t(1 + (x >= 2) + 2 * (y >= 2));
    SpriteSource s = imageSprite({{4, 4}}, {idx}, 0x1600, {{kClear, kRed, kGreen, kBlue, kWhite}});
    s.frameModules = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 8, 0, 0}};
    s.frames = {{1, 0, 0, {0, 0, 4, 4}}, {2, 1, 0, {0, 0, 12, 4}}};
    s.animFrames = {{0, 2, 0, 0, 0}, {1, 2, 0, 0, 0}, {1, 2, 0, 0, 0}, {0, 2, 0, 0, 0}};
    s.anims = {{2, 0}, {1, 2}, {1, 3}};
    Bsprite* sprite = loadSprite(s);
    if (sprite) sprite->buildModuleImages(0, 0, -1, -1);
    return sprite;
  }
  // A figure of 24 x 16 landscape pixels, standing on its anchor (frame 0:
  // the image at (-12, -16)): rows 0 and 1 white, columns 0-7 red, the
  // corner x >= 20, y >= 8 transparent, x >= 20, y 2-3 blue, the rest green.
  static uint32_t figurePixel(int x, int y) {
    if (y <= 1) return kWhite;
    if (x < 8) return kRed;
    if (x >= 20 && y >= 8) return kClear;
    if (x >= 20 && y < 4) return kBlue;
    return kGreen;
  }
  static Bsprite* figureSprite() {
    const std::vector<uint32_t> palette = {kClear, kRed, kGreen, kBlue, kWhite};
    std::vector<uint8_t> idx(24 * 16);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 24; ++x) {
        const uint32_t c = figurePixel(x, y);
        for (size_t k = 0; k < palette.size(); ++k)
          if (palette[k] == c) idx[size_t(y * 24 + x)] = uint8_t(k);
      }
    SpriteSource s = imageSprite({{24, 16}}, {idx}, 0x1600, {palette});
    s.frameModules = {{0, -12, -16, 0}};
    s.frames = {{1, 0, 0, {-12, -16, 24, 16}}};
    s.animFrames = {{0, 2, 0, 0, 0}};
    s.anims = {{1, 0}};
    Bsprite* sprite = loadSprite(s);
    if (sprite) sprite->buildModuleImages(0, 0, -1, -1);
    return sprite;
  }
  // One filled rectangle per frame (landscape w x h at (0, 0)), animation
  // 0 showing every frame in turn.
  static Bsprite* rectSprite(const std::vector<std::pair<uint16_t, uint16_t>>& sizes, uint32_t colour = kRed) {
    SpriteSource s;
    s.flags = 0x10 | 0x400;
    for (size_t i = 0; i < sizes.size(); ++i) {
      s.modules.push_back(SpriteModule::rect(colour, sizes[i].first, sizes[i].second, true));
      s.frameModules.push_back({uint16_t(i), 0, 0, 0});
      s.frames.push_back({1, int16_t(i), 0, {0, 0, sizes[i].first, sizes[i].second}});
      s.animFrames.push_back({uint16_t(i), 2, 0, 0, 0});
    }
    s.anims = {{uint8_t(sizes.size()), 0}};
    return loadSprite(s);
  }
  static void putSprite(jint slot, Bsprite* s) { cGame::s_levelSprites->set(slot, s); }

  // An actor of the type with a player over sprite on animation anim.
  static cActor* actorWith(jint type, jint id, Bsprite* sprite, jint x, jint y, jint anim = 0) {
    putSprite(cGame::getTypeSprite(type, 0), sprite);
    cActor* a = create(record(type, id, x, y, 0, 0, anim));
    EXPECT_NE(a, nullptr);
    if (a) {
      EXPECT_NE(a->m_anim, nullptr);
    }
    return a;
  }

  Rooted<Image> screen;
  Rooted<Graphics> graphics;
};

// -------------------------------------------------------------- player

TEST_F(ActorPaintTest, PlayerComesFromTheTypesSpriteSlotAndMarksIt) {
  // Type 0 has no sprite slot; types above 57 have no entry at all.
  for (jint type : {0, 2, 60}) {
    cActor* a = create(record(type, 1, 10, 10));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_anim, nullptr) << type;
  }
  EXPECT_EQ(cGame::s_usedSpriteSlots, 0);

  // Slot 7 (type 12) not loaded: marked, no player, never listed.
  cActor* unloaded = create(record(12, 2, 100, 100));
  ASSERT_NE(unloaded, nullptr);
  EXPECT_EQ(unloaded->m_anim, nullptr);
  EXPECT_EQ(cGame::s_usedSpriteSlots, jlong(1) << 7);
  activate(unloaded);
  cActor::paintPass();
  EXPECT_EQ(cActor::listHead(cActor::kListPaint), nullptr);

  // Loaded: the player at the position rounded to pixels, flip flags from
  // record value 4, the animation of value 6.
  Bsprite* sprite = installSprite(9);  // type 13
  cActor* a = create(record(13, 3, 100, 50, 0x0103, 0, 2));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->m_anim, nullptr);
  EXPECT_EQ(a->m_anim->m_sprite, sprite);
  EXPECT_EQ(a->m_anim->m_x, 100);
  EXPECT_EQ(a->m_anim->m_y, 50);
  EXPECT_EQ(a->m_anim->m_flags, 3);
  EXPECT_EQ(a->m_anim->m_anim, 2);
  EXPECT_LT(a->m_anim->m_loops, 0) << "endless";
  EXPECT_EQ(cGame::s_usedSpriteSlots, (jlong(1) << 7) | (jlong(1) << 9));
  EXPECT_EQ(a->createAnimPlayer(), sprite);

  // A record of six values leaves the player without an animation.
  cActor* shortRecord = create(record({13, 4, 10, 10, 0, 0}));
  ASSERT_NE(shortRecord, nullptr);
  ASSERT_NE(shortRecord->m_anim, nullptr);
  EXPECT_EQ(shortRecord->m_anim->m_anim, -1);
  EXPECT_TRUE(nothingPending());
}

TEST_F(ActorPaintTest, AnimationIndicesBeyondTheSpriteMeanNoFrame) {
  installSprite(9);
  // Animation 9 of a sprite of four: the player takes the number, with no
  // frame to step, measure or paint, and no exception is left pending.
  cActor* a = create(record(13, 1, 100, 100, 0x0100, 0, 9));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->m_anim, nullptr);
  EXPECT_TRUE(nothingPending());
  EXPECT_EQ(a->m_anim->m_anim, 9);
  EXPECT_FALSE(a->hasAnimFrame());
  a->m_animOffsetX = 77;
  for (int i = 0; i < 5; ++i) a->updateAnimation();
  EXPECT_TRUE(nothingPending());
  EXPECT_EQ(a->m_anim->m_frame, 0);
  EXPECT_EQ(a->m_animOffsetX, 0) << "no frame: offset 0";
  a->setAnim(12, -1);
  EXPECT_TRUE(nothingPending());
  EXPECT_EQ(a->m_anim->m_anim, 12);

  IntArray* rect = IntArray::create(4);
  for (jint i = 0; i < 4; ++i) (*rect)[i] = 5 + i;
  a->getAnimFrameRect(rect);
  EXPECT_EQ(ints(rect), (std::vector<jint>{5, 6, 7, 8})) << "rectangle unchanged";
  activate(a);
  cActor::paintPass();
  a->paint();
  EXPECT_TRUE(nothingPending());
  EXPECT_EQ(cActor::listHead(cActor::kListPaint), nullptr);
  EXPECT_EQ(count(0xFF000000u), 480 * 640) << "nothing painted";
  Bsprite* s = a->m_anim->m_sprite;
  EXPECT_EQ(cGame::renderFrameToRGB(s, 9, 0), nullptr);
  EXPECT_EQ(cGame::renderFrameToRGB(s, 0, 2), nullptr) << "frame 2 of a two-frame animation";
  EXPECT_EQ(cGame::renderFrameToRGB(s, -1, 0), nullptr);
  EXPECT_FALSE(cGame::paintScaledFrame(0, s, 9, 0, 0, 0, 0, 128));
  EXPECT_TRUE(nothingPending());
}

// ------------------------------------------------- animation change, step

TEST_F(ActorPaintTest, AnimationChangeSubstitutesByType) {
  installSpriteForType(1);
  installSpriteForType(14);
  installSpriteForType(21);
  installSpriteForType(13);
  struct Case {
    jint type, x, state, aim;
    bool keyDown;
    jint anim, expected;
  };
  const Case cases[] = {
      {14, 500, 0, 0, true, 0, 15},  {14, 0, 0, 0, false, 0, 0},    {14, 250, 0, 0, false, 0, 3},
      {14, 250, 0, 0, true, 0, 12},  {14, 500, 0, 0, false, 7, 8},  {14, 0, 0, 0, false, 7, 7},
      {14, 500, 0, 0, false, 3, 3},  {21, 500, 0, 0, false, 0, 1},  {21, 450, 0, 0, false, 0, 0},
      {21, 549, 0, 0, false, 0, 1},  {21, 0, 0, 0, false, 0, 0},    {21, 500, 0, 0, false, 2, 2},
      {1, 10, 108, 4, false, 0, 48}, {1, 10, 108, 2, false, 0, 47}, {1, 10, 113, 2, false, 0, 34},
      {1, 10, 114, 1, false, 0, 33}, {1, 10, 115, 0, false, 0, 11}, {1, 10, 117, 3, false, 0, 17},
      {1, 10, 116, 1, false, 0, 14}, {1, 10, 118, 4, false, 0, 20}, {1, 10, 1, 3, false, 5, 5},
      {13, 10, 108, 4, false, 2, 2},
  };
  jint id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << " x " << c.x << " state " << c.state << " aim "
                                      << c.aim << " key " << c.keyDown << " anim " << c.anim);
    cActor* a = create(record(c.type, id++, c.x, 10, 0, 0, 0));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->m_anim, nullptr);
    a->m_state = c.state;
    cHero::s_aimIndex = c.aim;
    cGame::s_keyFrameState = nullptr;
    if (c.keyDown) holdKey(2);
    a->m_anim->m_anim = -1;
    a->setAnim(c.anim, 1);
    EXPECT_EQ(a->m_anim->m_anim, c.expected);
    if (c.type == 21 && c.anim == 0)
      EXPECT_LT(a->m_anim->m_loops, 0) << "type 21's animation 0 is endless whatever loops says";
    else
      EXPECT_EQ(a->m_anim->m_loops, 0) << "plays once";
    EXPECT_EQ(cHero::s_aimIndex, c.aim) << "the aim index itself is not changed";
    EXPECT_TRUE(nothingPending());
  }
}

TEST_F(ActorPaintTest, SameAnimationStillPlayingIsLeftAlone) {
  cActor* a = actorWith(13, 1, testSprite(), 0, 0, 3);
  ASSERT_NE(a, nullptr);
  a->m_anim->setFrame(2);
  a->setAnim(3, -1);
  EXPECT_EQ(a->m_anim->m_frame, 2);
  a->setAnim(1, 1);
  EXPECT_EQ(a->m_anim->m_anim, 1);
  EXPECT_EQ(a->m_anim->m_frame, 0);
  // Done: the same animation starts again.
  a->m_anim->m_done = 1;
  a->m_anim->m_frame = 0;
  a->setAnim(1, 2);
  EXPECT_FALSE(a->m_anim->m_done);
  EXPECT_EQ(a->m_anim->m_loops, 1);
}

TEST_F(ActorPaintTest, AnimationStepTakesFrameOffsetsAndAdvancesByTheTick) {
  // Animation 0: frame 0 offset (0, 0), frame 1 offset (3, -2), each 2
  // units of 62 ms; ticks of 50 ms step the frame on the fourth call.
  cActor* a = actorWith(13, 1, testSprite(), 100, 100, 0);
  ASSERT_NE(a, nullptr);
  a->m_flags |= cActor::kFlagAnimMotion;
  cActor* still = create(record(13, 2, 100, 100, 0, 0, 0));
  ASSERT_NE(still, nullptr);
  activate(a, 1);
  for (int i = 0; i < 3; ++i) cActor::animateList(cActor::kListActive);
  EXPECT_EQ(a->m_anim->m_frame, 0);
  cActor::animateList(cActor::kListActive);
  EXPECT_EQ(a->m_anim->m_frame, 1);
  EXPECT_EQ(still->m_anim->m_frame, 0) << "not in list 3: not animated";
  EXPECT_EQ(a->m_animOffsetX, 0) << "the offsets are taken before the player advances";
  a->updateAnimation();
  EXPECT_EQ(a->m_animOffsetX, 3 << 8);
  EXPECT_EQ(a->m_animOffsetY, -2 << 8);
  a->m_anim->m_flags = 1;
  a->refreshAnimOffsets();
  EXPECT_EQ(a->m_animOffsetX, -3 << 8) << "x negated while mirrored";
  EXPECT_EQ(a->m_animOffsetY, -2 << 8);

  // The change: the same animation refreshes the offsets, another clears
  // them; without flag 0x100 they are not touched.
  a->m_animOffsetX = a->m_animOffsetY = 1;
  a->setAnim(0, -1);
  EXPECT_EQ(a->m_animOffsetX, -3 << 8);
  a->setAnim(2, -1);
  EXPECT_EQ(a->m_animOffsetX, 0);
  EXPECT_EQ(a->m_animOffsetY, 0);
  a->m_flags &= ~cActor::kFlagAnimMotion;
  a->m_animOffsetX = 9;
  a->setAnim(1, -1);
  a->updateAnimation();
  EXPECT_EQ(a->m_animOffsetX, 9);
}

// ---------------------------------------------------------- paint pass

TEST_F(ActorPaintTest, PaintPassListsVisibleActorsByDrawKey) {
  // Two actors of equal draw key at the same place: the later in list 3
  // goes before the other in list 4, so it is painted first (behind).
  Bsprite* red = rectSprite({{20, 20}}, kRed);
  Bsprite* green = rectSprite({{20, 20}}, kGreen);
  cActor* a = actorWith(12, 1, red, 100, 100);      // slot 7
  cActor* b = actorWith(15, 2, green, 100, 100);    // slot 11
  cActor* first = actorWith(13, 3, red, 300, 100);  // slot 9
  ASSERT_TRUE(a && b && first);
  first->m_flags |= cActor::kFlagPaintFirst;
  cActor* text = create(record(5, 4, 0, 0, 0, 0, 0, {0, 12}));
  cActor* otherText = create(record(5, 5, 0, 0, 0, 0, 0, {0, 7}));
  cActor* hidden = actorWith(13, 6, red, 400, 100);
  cActor* removed = actorWith(13, 7, red, 400, 100);
  cActor* held = actorWith(13, 8, red, 400, 100);
  cActor* noAnim = actorWith(13, 9, red, 400, 100);
  cActor* away = actorWith(13, 10, red, 700, 100);
  ASSERT_TRUE(text && otherText && hidden && removed && held && noAnim && away);
  hidden->m_flags |= cActor::kFlagHidden;
  removed->m_flags |= cActor::kFlagRemoved;
  held->m_flags |= cActor::kFlagHeldInactive;
  noAnim->m_anim->m_anim = -1;
  jint priority = 10;
  for (cActor* x : {a, b, first, text, otherText, hidden, removed, held, noAnim, away}) activate(x, priority++);

  cActor::paintPass();
  EXPECT_EQ(listIds(cActor::kListPaint), (std::vector<jint>{3, 4, 2, 1}));
  // Game (100..119, 100..119) is screen (360..379, 100..119): the red one
  // painted last covers the green one.
  EXPECT_EQ(count(kRed, 360, 100, 20, 20), 400);
  EXPECT_EQ(count(kGreen), 0);
  // Only the listed actors painted: a, b and the one with draw key 0.
  EXPECT_EQ(count(kRed), 800);

  // The list is rebuilt every pass.
  setView(200, 0);
  cActor::paintPass();
  EXPECT_EQ(listIds(cActor::kListPaint), (std::vector<jint>{3, 10, 4}));
  EXPECT_TRUE(nothingPending());
}

TEST_F(ActorPaintTest, SideViewPlacesThePlayerByCameraOffsetAndBob) {
  cActor* a = actorWith(13, 1, testSprite(), 0, 0);
  ASSERT_NE(a, nullptr);
  struct Case {
    jint x, y, cameraX, cameraY, offX, offY, bob;
    bool motion;
    jint px, py;
  };
  const Case cases[] = {
      {100 << 8, 50 << 8, 0, 0, 0, 0, 0, false, 100, 50},
      {(100 << 8) + 127, (50 << 8) + 128, 0, 0, 0, 0, 0, false, 100, 51},
      {300 << 8, 200 << 8, 120, 40, 0, 0, 0, false, 180, 160},
      {300 << 8, 200 << 8, 120, 40, 0, 0, -7, false, 180, 167},
      {300 << 8, 200 << 8, 0, 0, 3 << 8, -(2 << 8), 0, true, 297, 202},
      {300 << 8, 200 << 8, 0, 0, 3 << 8, -(2 << 8), 5, false, 300, 195},
  };
  for (const Case& c : cases) {
    a->m_x = c.x;
    a->m_y = c.y;
    cGame::s_cameraX = c.cameraX;
    cGame::s_cameraY = c.cameraY;
    a->m_animOffsetX = c.offX;
    a->m_animOffsetY = c.offY;
    cGame::s_layerBobY = c.bob;
    a->m_flags = c.motion ? cActor::kFlagAnimMotion : 0;
    a->placeAnimPlayer();
    EXPECT_EQ(a->m_anim->m_x, c.px) << c.x << " " << c.cameraX;
    EXPECT_EQ(a->m_anim->m_y, c.py) << c.y << " " << c.cameraY << " bob " << c.bob;
  }
}

// ------------------------------------------------ the real-time levels

TEST_F(ActorPaintTest, PerspectiveProjectsByAngleAndDistance) {
  installCosTable();
  cActor* a = actorWith(13, 1, testSprite(), 0, 0);
  ASSERT_NE(a, nullptr);
  setView(0, 100);
  // x 500 px: 270 degrees, angle 192 (cos 0, sin -256); 300 px below the
  // view top: r = 300 x 300 x 220 / 360000 = 55; x = 320, y = 200 + 55.
  a->m_x = 500 << 8;
  a->m_y = 400 << 8;
  a->projectPerspective();
  EXPECT_EQ(a->m_anim->m_x, 320);
  EXPECT_EQ(a->m_anim->m_y, 255);
  // x 0: 160 degrees, angle 113: cos -239, sin 92 (the table's 15 and 49).
  a->m_x = 0;
  a->projectPerspective();
  EXPECT_EQ(a->m_anim->m_x, 320 + ((55 * -239 + 128) >> 8));
  EXPECT_EQ(a->m_anim->m_y, 200 - ((55 * 92 + 128) >> 8));
  // At the view top the radius is 0.
  a->m_y = 100 << 8;
  a->projectPerspective();
  EXPECT_EQ(a->m_anim->m_x, 320);
  EXPECT_EQ(a->m_anim->m_y, 200);
}

TEST_F(ActorPaintTest, RealTimeLevelsDrawByDistanceBand) {
  installCosTable();
  cGame::s_realTimeLevel = 1;
  // A 200 x 160 frame (160 x 200 on the screen): at band 1 it is 1 x 1,
  // raised to 2 x 2.
  Bsprite* big = rectSprite({{200, 160}}, kRed);
  cActor* a = actorWith(19, 1, big, 500, 0);
  ASSERT_NE(a, nullptr);
  activate(a);
  struct Case {
    jint below;
    int redPixels;
  };
  // Less than 600 units below the view top: not drawn; then 2 x 2. At 255
  // bands 159 x 199, centred on device (62, 320) (projected to (320, 418)):
  // columns -17..141, 142 on the screen. At 256 bands the frame unscaled
  // at the projected (320, 420): device x -100..59, y 320..519.
  const Case cases[] = {{0, 0}, {599, 0}, {600, 4}, {600 * 255, 142 * 199}, {600 * 256, 60 * 200}};
  for (const Case& c : cases) {
    graphics->setColor(0);
    graphics->fillRect(0, 0, 480, 640);
    a->m_y = c.below;
    a->paint();
    EXPECT_EQ(count(kRed), c.redPixels) << c.below;
  }
  EXPECT_TRUE(nothingPending());
}

// ---------------------------------------------------------- bounds

TEST_F(ActorPaintTest, BoundsByType) {
  Bsprite* sprite = testSprite();
  IntArray* r = cActor::s_scratchRect;
  ASSERT_NE(r, nullptr);
  auto preset = [&] {
    for (jint i = 0; i < 4; ++i) (*r)[i] = -1;
  };
  // Type 9: the world collision box.
  cActor* box = create(record(9, 1, 10, 20));
  ASSERT_NE(box, nullptr);
  for (jint i = 0; i < 4; ++i) (*box->m_collisionBox)[i] = (i + 1) << 8;
  preset();
  EXPECT_EQ(box->getBounds(), r);
  EXPECT_EQ(ints(r), (std::vector<jint>{11 << 8, 22 << 8, 13 << 8, 24 << 8}));

  // Any other type: the frame rectangle at the position (animation 0, frame
  // 0: box (0, 0, 4, 4)); mirrored, left = -(x + w).
  cActor* a = actorWith(13, 2, sprite, 100, 50);
  ASSERT_NE(a, nullptr);
  preset();
  a->getBounds();
  EXPECT_EQ(ints(r), (std::vector<jint>{100 << 8, 50 << 8, 104 << 8, 54 << 8}));
  a->m_anim->m_flags = 1;
  a->getBounds();
  EXPECT_EQ(ints(r), (std::vector<jint>{96 << 8, 50 << 8, 100 << 8, 54 << 8}));
  // Without an animation the rectangle keeps what it held.
  a->m_anim->m_anim = -1;
  preset();
  a->getBounds();
  EXPECT_EQ(ints(r), std::vector<jint>(4, -1));

  // Type 51: collision rectangle 0 of its frame (animation 0, frame 1:
  // (-4, -6, 8, 6) plus the frame offset (3, -2)).
  cActor* c = create(record(51, 3, 200, 100));
  ASSERT_NE(c, nullptr);
  c->m_anim = VXLibPlayer::VXLibPlayer_sprite(sprite, 0, 0);
  c->m_anim->setAnim(0, -1);
  c->m_anim->setFrame(1);
  IntArray* frameBox = IntArray::create(4);
  ASSERT_TRUE(c->getCurrentFrameBox(0, frameBox));
  preset();
  c->getBounds();
  EXPECT_EQ(ints(r), (std::vector<jint>{(*frameBox)[0] + (200 << 8), (*frameBox)[1] + (100 << 8),
                                        (*frameBox)[2] + (200 << 8), (*frameBox)[3] + (100 << 8)}));

  // Type 61 as the hero's shot effect: half its height more above and
  // below (frame 1: box (-4, -6, 8, 6) with offset (3, -2)).
  cActor* shot = create(record(61, 4, 50, 50));
  ASSERT_NE(shot, nullptr);
  shot->m_anim = VXLibPlayer::VXLibPlayer_sprite(sprite, 0, 0);
  shot->m_anim->setAnim(0, -1);
  shot->m_anim->setFrame(1);
  shot->getBounds();
  const std::vector<jint> plain = {49 << 8, 42 << 8, 57 << 8, 48 << 8};
  EXPECT_EQ(ints(r), plain);
  cHero::s_shotEffect = shot;
  shot->getBounds();
  EXPECT_EQ(ints(r), (std::vector<jint>{49 << 8, 39 << 8, 57 << 8, 51 << 8}));
  cHero::s_shotEffect = nullptr;

  // The rectangle is made when missing.
  cActor::s_scratchRect = nullptr;
  IntArray* made = a->getBounds();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made, cActor::s_scratchRect);
  EXPECT_TRUE(nothingPending());
}

// ------------------------------------------------------ scaled frames

TEST_F(ActorPaintTest, FrameIsRenderedAsItLiesOnTheScreen) {
  Bsprite* s = cornerSprite();
  ASSERT_NE(s, nullptr);
  IntArray* info = cGame::renderFrameToRGB(s, 0, 0);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info, cGame::s_scaledFrameInfo);
  EXPECT_EQ(ints(info), (std::vector<jint>{0xFF00FF, 4, 4}));
  // Turned onto the portrait screen: the screen's top row is the landscape
  // left column read bottom to top.
  const std::vector<uint32_t> expected = {kBlue,  kBlue,  kRed,   kRed,   kBlue,  kBlue,  kRed,   kRed,
                                          kWhite, kWhite, kGreen, kGreen, kWhite, kWhite, kGreen, kGreen};
  EXPECT_EQ(work(16), expected);

  // Frame 1 (two images with a gap): 4 x 12 on the screen, the gap rows
  // holding the key colour.
  info = cGame::renderFrameToRGB(s, 0, 1);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(ints(info), (std::vector<jint>{0xFF00FF, 4, 12}));
  std::vector<uint32_t> rows = work(48);
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 4; ++c)
      if (r >= 4 && r < 8)
        EXPECT_EQ(rows[size_t(r * 4 + c)], kKeyRead) << r << " " << c;
      else
        EXPECT_EQ(rows[size_t(r * 4 + c)], expected[size_t((r % 4) * 4 + c)]) << r << " " << c;
}

TEST_F(ActorPaintTest, ScaledFrameMirrorsByFlagsAndKeysTheBackground) {
  Bsprite* s = cornerSprite();
  ASSERT_NE(s, nullptr);
  // 4 x 4 at scale 128: 2 x 2 from source columns and rows 0 and 2.
  struct Case {
    jint flags;
    std::vector<uint32_t> pixels;
  };
  const Case cases[] = {
      {0, {kBlue, kRed, kWhite, kGreen}},
      {1, {kRed, kBlue, kGreen, kWhite}},
      {2, {kWhite, kGreen, kBlue, kRed}},
      {3, {kGreen, kWhite, kRed, kBlue}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(cGame::paintScaledFrame(0, s, 0, 0, 0, 0, c.flags, 128)) << c.flags;
    EXPECT_EQ(ints(cGame::s_scaledFrameSize), (std::vector<jint>{2, 2}));
    EXPECT_EQ(scaled(), c.pixels) << "flags " << c.flags;
  }
  // The key colour becomes transparent 0x00FF00FF.
  ASSERT_TRUE(cGame::paintScaledFrame(0, s, 1, 0, 0, 0, 0, 256));
  EXPECT_EQ(ints(cGame::s_scaledFrameSize), (std::vector<jint>{4, 12}));
  std::vector<uint32_t> px = scaled();
  for (int r = 0; r < 12; ++r)
    EXPECT_EQ(px[size_t(r * 4)], (r >= 4 && r < 8) ? kClear : (r % 4 < 2 ? kBlue : kWhite)) << r;
  EXPECT_TRUE(nothingPending());
}

TEST_F(ActorPaintTest, ScaledFrameSizes) {
  // Landscape w x h frames are h x w on the screen.
  Bsprite* s = rectSprite({{4, 4}, {3, 1}, {256, 160}, {999, 41}, {1000, 41}});
  ASSERT_NE(s, nullptr);
  struct Case {
    jint frame, scale;
    bool produced;
    std::vector<jint> size;
  };
  const Case cases[] = {
      {0, 128, true, {2, 2}},       // 4 x 4 halved
      {0, 32, true, {2, 2}},        // 1 x 1, raised to 2 x 2
      {0, 31, false, {0, 0}},       // (31 x 4 + 128) >> 8 = 0: nothing
      {0, 0, false, {0, 0}},        // size 0: nothing
      {1, 256, true, {2, 3}},       // 1 x 3, width raised
      {2, 256, false, {160, 256}},  // 40,960 pixels: not drawn
      {3, 256, true, {41, 999}},    // 40,959 pixels
      {3, 128, true, {21, 500}},
      {4, 64, false, {0, 0}},       // 41,000 pixels: larger than the work buffer, never rendered
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bool(cGame::paintScaledFrame(0, s, 0, c.frame, 0, 0, 0, c.scale)), c.produced)
        << c.frame << " at " << c.scale;
    EXPECT_EQ(ints(cGame::s_scaledFrameSize), c.size) << c.frame << " at " << c.scale;
  }
  EXPECT_EQ(cGame::renderFrameToRGB(s, 0, 4), nullptr);
  ASSERT_NE(cGame::renderFrameToRGB(s, 0, 2), nullptr) << "exactly the work buffer's size";

  // A raised size fills the raised size: the second column repeats the
  // first, and a second row without a source row is transparent, whatever
  // the buffer held before.
  Bsprite* line = rectSprite({{3, 1}});
  ASSERT_NE(line, nullptr);
  for (jint i = 0; i < 64; ++i) (*cGame::s_scaledFrameBuffer)[i] = 0x12345678;
  ASSERT_TRUE(cGame::paintScaledFrame(0, line, 0, 0, 0, 0, 0, 256));
  EXPECT_EQ(ints(cGame::s_scaledFrameSize), (std::vector<jint>{2, 3}));
  EXPECT_EQ(scaled(), std::vector<uint32_t>(6, kRed)) << "width 1 raised: the column repeats";
  Bsprite* post = rectSprite({{1, 3}});
  ASSERT_NE(post, nullptr);
  ASSERT_TRUE(cGame::paintScaledFrame(0, post, 0, 0, 0, 0, 0, 256));
  EXPECT_EQ(ints(cGame::s_scaledFrameSize), (std::vector<jint>{3, 2}));
  EXPECT_EQ(scaled(), (std::vector<uint32_t>{kRed, kRed, kRed, kClear, kClear, kClear}));
  ASSERT_TRUE(cGame::paintScaledFrame(0, post, 0, 0, 0, 0, 2, 256));
  EXPECT_EQ(scaled(), (std::vector<uint32_t>{kClear, kClear, kClear, kRed, kRed, kRed})) << "flag 2";

  // Without the destination buffer nothing is produced.
  cGame::s_scaledFrameBuffer = nullptr;
  EXPECT_FALSE(cGame::paintScaledFrame(0, s, 0, 0, 0, 0, 0, 128));
  EXPECT_TRUE(nothingPending());
}

TEST_F(ActorPaintTest, CachesServeTypes19And20AndMissingEntriesRender) {
  Bsprite* corners = cornerSprite();
  Bsprite* other = rectSprite({{2, 2}, {2, 2}, {6, 2}}, kGreen);
  ASSERT_TRUE(corners && other);
  // Nothing loaded: no caches.
  cGame::buildScaledFrameCaches();
  EXPECT_EQ(cGame::s_frameCache14Pixels, nullptr);
  EXPECT_EQ(cGame::s_frameCache16Pixels, nullptr);

  putSprite(14, corners);
  putSprite(16, corners);
  cGame::buildScaledFrameCaches();
  ASSERT_NE(cGame::s_frameCache14Pixels, nullptr);
  ASSERT_EQ(cGame::s_frameCache14Pixels->m_length, 2);
  ASSERT_EQ(cGame::s_frameCache14Info->m_length, 2);
  EXPECT_EQ(ints(static_cast<IntArray*>(cGame::s_frameCache14Info->get(1))), (std::vector<jint>{0xFF00FF, 4, 12}));
  EXPECT_EQ(static_cast<IntArray*>(cGame::s_frameCache14Pixels->get(0))->m_length, 16);
  ASSERT_NE(cGame::s_frameCache16Pixels, nullptr);
  ASSERT_EQ(cGame::s_frameCache16Pixels->m_length, 3);
  for (jint anim = 0; anim < 3; ++anim) {
    auto* frames = static_cast<ObjectArray*>(cGame::s_frameCache16Pixels->get(anim));
    ASSERT_NE(frames, nullptr);
    EXPECT_EQ(frames->m_length, anim == 0 ? 2 : 1);
  }

  // The caches and the destination buffer are held by statics only: a
  // collection keeps them.
  collect();
  ASSERT_EQ(cGame::s_frameCache14Pixels->classId(), kClass_ObjectArray);
  ASSERT_EQ(cGame::s_scaledFrameBuffer->m_length, cGame::kScaledFrameBufferSize);

  // Kind 19 takes slot 14's animation 0, whatever sprite and animation it
  // is given.
  ASSERT_TRUE(cGame::paintScaledFrame(19, other, 2, 0, 0, 0, 0, 128));
  EXPECT_EQ(scaled(), (std::vector<uint32_t>{kBlue, kRed, kWhite, kGreen}));
  EXPECT_EQ(ints(cGame::s_scaledFrameInfo), (std::vector<jint>{0xFF00FF, 4, 4}));
  // Frame 2 has no entry: the given sprite's frame is rendered (6 x 2 is
  // 2 x 6 on the screen).
  ASSERT_TRUE(cGame::paintScaledFrame(19, other, 0, 2, 0, 0, 0, 256));
  EXPECT_EQ(ints(cGame::s_scaledFrameSize), (std::vector<jint>{2, 6}));
  EXPECT_EQ(scaled(), std::vector<uint32_t>(12, kGreen));
  // Kind 20: slot 16's animation and frame.
  ASSERT_TRUE(cGame::paintScaledFrame(20, other, 1, 0, 0, 0, 0, 256));
  EXPECT_EQ(ints(cGame::s_scaledFrameSize), (std::vector<jint>{4, 12}));
  ASSERT_TRUE(cGame::paintScaledFrame(20, other, 2, 0, 0, 0, 0, 128));
  EXPECT_EQ(scaled(), (std::vector<uint32_t>{kBlue, kRed, kWhite, kGreen}));
  // Animation 3 of kind 20 has no entry: rendered from the given sprite,
  // which has no animation 3 either: nothing.
  EXPECT_FALSE(cGame::paintScaledFrame(20, other, 3, 0, 0, 0, 0, 128));
  // An entry whose pixels were dropped renders the frame instead.
  static_cast<ObjectArray*>(cGame::s_frameCache16Pixels->get(0))->set(0, nullptr);
  ASSERT_TRUE(cGame::paintScaledFrame(20, other, 0, 0, 0, 0, 0, 256));
  EXPECT_EQ(scaled(), std::vector<uint32_t>(4, kGreen));
  EXPECT_TRUE(nothingPending());
}

TEST_F(ActorPaintTest, FarImagesAreCachedByBand) {
  installCosTable();
  cGame::s_realTimeLevel = 1;
  Bsprite* corners = cornerSprite();
  putSprite(14, corners);
  cGame::buildScaledFrameCaches();
  cActor* a = actorWith(19, 1, corners, 500, 0);
  ASSERT_NE(a, nullptr);
  // 128 bands (76,800 units) below the top: column 76800 / 15600 = 4, row
  // 1 + frame.
  a->m_y = 76800;
  a->paint();
  auto* row1 = static_cast<ObjectArray*>(cActor::s_images->get(1));
  ASSERT_NE(row1, nullptr);
  Object* image = row1->get(4);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(static_cast<Image*>(image)->getWidth(), 2);
  // Painted again: the same image.
  a->paint();
  EXPECT_EQ(row1->get(4), image);
  // Frame 1 goes to row 2; a type 19 frame above 3 has no row.
  a->m_anim->setFrame(1);
  a->paint();
  EXPECT_NE(static_cast<ObjectArray*>(cActor::s_images->get(2))->get(4), nullptr);
  // Type 20 on animation 0 uses row 0; on other animations nothing is kept.
  putSprite(16, corners);
  cGame::buildScaledFrameCaches();
  cActor* b = actorWith(20, 2, corners, 500, 0, 1);
  ASSERT_NE(b, nullptr);
  b->m_y = 76800;
  b->paint();
  EXPECT_EQ(static_cast<ObjectArray*>(cActor::s_images->get(0))->get(4), nullptr);
  b->setAnim(0, -1);
  b->paint();
  EXPECT_NE(static_cast<ObjectArray*>(cActor::s_images->get(0))->get(4), nullptr);
  EXPECT_TRUE(nothingPending());
}

TEST_F(ActorPaintTest, Types14And61AreProjectedWithoutScaling) {
  // Close to the view top, where other types are not drawn: type 14 (out of
  // states 197-200) and type 61 are projected and drawn whole.
  installCosTable();
  cGame::s_realTimeLevel = 1;
  Bsprite* square = rectSprite({{10, 10}}, kRed);
  cActor* flyer = actorWith(14, 1, square, 500, 0);
  cActor* effect = create(record(61, 2, 500, 0));
  ASSERT_TRUE(flyer && effect);
  effect->m_anim = VXLibPlayer::VXLibPlayer_sprite(square, 0, 0);
  effect->m_anim->setAnim(0, -1);
  for (cActor* a : {flyer, effect}) {
    graphics->setColor(0);
    graphics->fillRect(0, 0, 480, 640);
    a->m_y = 100;
    a->paint();
    EXPECT_EQ(a->m_anim->m_x, 320) << a->m_type;
    EXPECT_EQ(a->m_anim->m_y, 200) << a->m_type;
    EXPECT_EQ(count(kRed), 100) << a->m_type;
  }
  // In states 197-200 type 14 stands where the side view puts it.
  flyer->m_state = 198;
  flyer->m_y = 100 << 8;
  flyer->paint();
  EXPECT_EQ(flyer->m_anim->m_x, 500);
  EXPECT_EQ(flyer->m_anim->m_y, 100);
}

TEST_F(ActorPaintTest, MirroredFarImageIsTurnedHalfWayAndMovedByItsHeight) {
  installCosTable();
  cGame::s_realTimeLevel = 1;
  cActor* a = actorWith(19, 1, cornerSprite(), 400, 0);
  ASSERT_NE(a, nullptr);
  a->m_y = 76800;
  a->m_anim->m_flags = 1;
  a->projectPerspective();
  const jint x = 480 - a->m_anim->m_y, y = a->m_anim->m_x - 2;
  a->paint();
  // The 2 x 2 frame mirrored by the scaling (red, blue over green, white),
  // then drawn turned by 180 degrees centred on (480 - player y, player x -
  // its height).
  EXPECT_EQ(px(x - 1, y - 1), kWhite);
  EXPECT_EQ(px(x, y - 1), kGreen);
  EXPECT_EQ(px(x - 1, y), kBlue);
  EXPECT_EQ(px(x, y), kRed);
  EXPECT_EQ(count(0xFF000000u), 480 * 640 - 4);
}

// ------------------------------------------------------------ picture

TEST_F(ActorPaintTest, PaintPassPictureOfAMirroredAndAPerspectiveActor) {
  // A real-time level: a type 14 actor in state 197 drawn in the side view,
  // mirrored; a type 19 actor 128 bands below the view top projected and
  // drawn at half size.
  installCosTable();
  cGame::s_realTimeLevel = 1;
  Bsprite* figure = figureSprite();
  ASSERT_NE(figure, nullptr);
  cActor* side = actorWith(14, 1, figure, 200, 300);
  cActor* far = actorWith(19, 2, figure, 500, 300);
  ASSERT_TRUE(side && far);
  side->m_state = 197;
  side->m_anim->m_flags = 1;
  activate(side, 1);
  activate(far, 2);
  cActor::paintPass();
  EXPECT_EQ(listIds(cActor::kListPaint).size(), 2u);

  std::vector<uint8_t> rgb(size_t(480) * 640 * 3);
  for (jint y = 0; y < 640; ++y)
    for (jint x = 0; x < 480; ++x) {
      const uint32_t c = px(x, y);
      uint8_t* o = &rgb[(size_t(y) * 480 + x) * 3];
      o[0] = uint8_t(c >> 16), o[1] = uint8_t(c >> 8), o[2] = uint8_t(c);
    }
  // Next to the test binary, in the build folder.
  const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  const std::string path = (folder / "actor_paint_pass.png").string();
  ASSERT_TRUE(plat::writeRgbPng(path.c_str(), 480, 640, rgb.data()));
  PngImage back;
  ASSERT_TRUE(readPng(path, &back));
  ASSERT_EQ(back.width, 480);
  ASSERT_EQ(back.height, 640);
  EXPECT_EQ(back.rgb, rgb);
  auto at = [&](int x, int y) {
    const uint8_t* p = back.at(x, y);
    return 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  };

  // The side-view actor: player at (200, 300), the figure mirrored at game
  // x 188..211, y 284..299; game (gx, gy) is device (479 - gy, gx), and the
  // figure's pixel (x, y) lies at game (211 - x, 284 + y).
  int wrong = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) {
      const uint32_t want = figurePixel(x, y) == kClear ? 0xFF000000u : figurePixel(x, y);
      wrong += at(479 - (284 + y), 211 - x) != want;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(at(195, 188), kWhite);
  EXPECT_EQ(at(190, 211), kRed) << "red on the far side: mirrored";
  EXPECT_EQ(at(190, 188), kGreen);

  // The far actor: 300 px below the view top, x 500 px, projected to
  // (320, 255), device (225, 320); its 16 x 24 screen frame at half size is
  // 8 x 12, centred: device x 221..228, y 314..325, pixel (j, i) the
  // figure's (2i, 15 - 2j).
  wrong = 0;
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 8; ++j) {
      const uint32_t f = figurePixel(2 * i, 15 - 2 * j);
      wrong += at(221 + j, 314 + i) != (f == kClear ? 0xFF000000u : f);
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(at(228, 314), kWhite);
  EXPECT_EQ(at(222, 314), kRed);
  EXPECT_EQ(at(227, 325), kBlue);
  // Nothing else on the screen.
  int ink = 0;
  for (int y = 0; y < 640; ++y)
    for (int x = 0; x < 480; ++x) ink += at(x, y) != 0xFF000000u;
  int figureInk = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) figureInk += figurePixel(x, y) != kClear;
  int farInk = 0;
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 8; ++j) farInk += figurePixel(2 * i, 15 - 2 * j) != kClear;
  EXPECT_EQ(ink, figureInk + farInk);
  EXPECT_TRUE(nothingPending());
}

// A sprite font of two glyphs, 'a' a red and 'b' a green 3 x 5 block, each
// advancing 4 (frame 0 gives the metrics: baseline 6, line height 8).
Bsprite* abFont() {
  SpriteSource s;
  s.modules = {SpriteModule::box(0, 0), SpriteModule::rect(kRed, 3, 5, true), SpriteModule::rect(kGreen, 3, 5, true)};
  s.frameModules = {{0, 0, -6, 0}, {0, 0, 2, 0}, {0, 0, 4, 0}};
  s.frames.push_back({3, 0, 0, {0, 0, 1, 1}});
  for (uint16_t module : {1, 2}) {
    s.frames.push_back({2, int16_t(s.frameModules.size()), 0, {0, 0, 4, 5}});
    s.frameModules.push_back({0, 4, 0, 0});
    s.frameModules.push_back({module, 0, 0, 0});
  }
  std::vector<uint8_t> bytes = writeSprite(s);
  ByteArray* data = ByteArray::create(jint(bytes.size()));
  if (!data) return nullptr;
  std::memcpy(data->elements(), bytes.data(), bytes.size());
  auto* font = newObject<Bsprite>(Bsprite::kClassId);
  if (!font) return nullptr;
  font->init();
  if (!font->load(data, 0)) return nullptr;
  // One bucket: 'a' frame 1, then a run of one pair: 'b' frame 2.
  ShortArray* map = ShortArray::create(7);
  const jshort values[] = {1, 'a', 1, 0, 1, 'b', 2};
  for (jint i = 0; i < 7; ++i) (*map)[i] = values[i];
  font->setCharMap(map);
  font->m_charSpacing = 0;
  return font;
}

TEST_F(ActorPaintTest, ScrollingTextObjectDrawsTheWrappedTextInState1) {
  Bsprite* font = abFont();
  ASSERT_NE(font, nullptr);
  cGame::s_fonts->set(1, font);
  cGame::s_wrappedText = String::newFromCString("ab");
  cGame::s_textLines = font->wrapText(cGame::s_wrappedText, 620);
  ASSERT_NE(cGame::s_textLines, nullptr);
  cGame::s_loadingStep = 100;
  cActor* text = create(record(5, 1, 0, 0, 0, 0, 0, {0, 12}));
  cActor* other = create(record(5, 2, 0, 0, 0, 0, 0, {0, 7}));
  ASSERT_TRUE(text && other);
  // State 0 and other kinds draw nothing.
  text->paint();
  other->m_state = 1;
  other->paint();
  EXPECT_EQ(count(kRed) + count(kGreen), 0);
  // State 1: "ab" centred on x 320 at the scroll position 100: game x
  // 316..323, the glyphs at y 106..110 as the font places a line anchored
  // at its top; device x 369..373, y 316..323.
  text->m_state = 1;
  text->paint();
  EXPECT_EQ(count(kRed, 369, 316, 5, 3), 15);
  EXPECT_EQ(count(kGreen, 369, 320, 5, 3), 15);
  // The scroll position moves it.
  graphics->setColor(0);
  graphics->fillRect(0, 0, 480, 640);
  cGame::s_loadingStep = 50;
  text->paint();
  EXPECT_EQ(count(kRed, 419, 316, 5, 3), 15);
  EXPECT_EQ(count(kRed) + count(kGreen), 30);
  // Type 35 draws nothing though it has a player.
  cActor* nothing = actorWith(35, 3, rectSprite({{20, 20}}), 100, 100);
  ASSERT_NE(nothing, nullptr);
  nothing->paint();
  EXPECT_EQ(count(kRed) + count(kGreen), 30);
  EXPECT_TRUE(nothingPending());
}

}  // namespace
