// The scene paint: the background's off-screen image per level, the tile
// layers in their order, the ring backdrop of the real-time levels with
// its phase and bucket cache, the front zone's scenery over the hero and
// the cell index of tile layer 3.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <set>
#include <vector>

#include "actor_fixture.h"
#include "classlib/string.h"
#include "device/graphics.h"
#include "device/image.h"
#include "gamelib/tiles.h"
#include "tools/charmap_writer.h"
#include "tools/tilemap_writer.h"

namespace {

using Graphics = javax_microedition_lcdui_Graphics;
using Image = javax_microedition_lcdui_Image;
using T = VXLibPlayerTiles;

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kYellow = 0xFFFF00, kCyan = 0x00FFFF, kWhite = 0xFFFFFF;
constexpr uint32_t kGround = 0x50C040;

class ScenePaintTest : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    screen = Image::createImageWithSize(480, 640);
    ASSERT_NE(screen, nullptr);
    cGame::s_graphics = screen->getGraphics();
    ASSERT_NE(cGame::s_graphics, nullptr);
    ASSERT_NE(cGame::s_levelLayerEntries, nullptr);
    ASSERT_NE(cGame::s_tileSets, nullptr);
    cGame::s_realTimeLevel = 0;
    cGame::s_cameraX = cGame::s_cameraY = 0;
    cGame::s_layerBobY = 0;
    T::tileSystemInit(640, 480, 40, 40);
    for (jint layer : {0, 2, 3, 4}) T::tileLayerInit(layer, 0);
  }
  void TearDown() override {
    cGame::s_graphics = nullptr;
    ActorTest::TearDown();
  }

  // Which of the layers 0, 2, 3, 4 the level has (its entries, -1 none).
  static void setLayers(jint level, std::set<jint> layers) {
    cGame::s_level = level;
    for (jint l = 0; l < 5; ++l) (*cGame::s_levelLayerEntries)[level * 5 + l] = layers.count(l) ? 0 : -1;
  }
  // A one-tile set: module 0 a 40 x 40 block of colour.
  Bsprite* tile(uint32_t colour) {
    SpriteSource s;
    s.modules.push_back(SpriteModule::rect(0xFF000000u | colour, 40, 40, true));
    return loadSprite(s);
  }
  // Layer of w x h cells over a one-tile set of colour; cells for which
  // filled(c, r) is false are empty.
  void loadLayer(jint layer, int w, int h, uint32_t colour, bool (*filled)(int, int) = nullptr) {
    TileMapSource map;
    map.width = w;
    map.height = h;
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) map.cells.push_back(!filled || filled(c, r) ? 0 : 0xFFFF);
    Bsprite* tiles = tile(colour);
    T::tileLayerInit(layer, 0);
    T::tileLayerLoad(layer, byteArray(writeTileMapHeader(map)), byteArray(writeTileMapCells(map)), nullptr, tiles, 0,
                     16, 0, 0);
    cGame::s_tileSets->set(layer, tiles);
  }

  // A colour as a 16-bit image gives it back.
  static uint32_t shown(uint32_t rgb) {
    Image* image = Image::createImageWithSize(1, 1);
    Graphics* g = image->getGraphics();
    g->setColor(jint(rgb));
    g->fillRect(0, 0, 1, 1);
    return pixel(image, 0, 0);
  }
  static uint32_t pixel(Image* image, jint x, jint y) {
    IntArray* rgb = IntArray::create(1);
    image->getRGB(rgb, 0, 1, x, y, 1, 1);
    return uint32_t((*rgb)[0]);
  }
  // The colour at game pixel (gx, gy): the sprite painter turns game (x,
  // y) onto image pixel (480 - y - 1, x).
  static uint32_t at(Image* image, jint gx, jint gy) { return pixel(image, 480 - gy - 1, gx); }
  void fill(uint32_t rgb) {
    cGame::s_graphics->setColor(jint(rgb));
    cGame::s_graphics->fillRect(0, 0, 480, 640);
  }

  static bool nothingPending() { return getPendingException() == nullptr; }

  Image* screen = nullptr;
};

// ------------------------------------------------------------ background

// Level 0 fills its off-screen image with the ground colour and paints
// layer 0 over it; level 9 fills it black. Once; later frames only draw
// the image.
TEST_F(ScenePaintTest, BufferedBackgroundPaintedOnceThenDrawn) {
  struct Case {
    jint level;
    bool layer0;
    uint32_t open;  // the colour where layer 0 has no tile
  };
  for (const Case& c : {Case{0, true, kGround}, Case{9, false, 0x000000}}) {
    SCOPED_TRACE(c.level);
    cGame::s_backdropImage = nullptr;
    cGame::s_backdropGraphics = nullptr;
    setLayers(c.level, c.layer0 ? std::set<jint>{0} : std::set<jint>{});
    loadLayer(0, 1, 1, kRed);  // one tile at game (0..40, 0..40)
    fill(kBlue);
    cGame::paintLevel();
    EXPECT_TRUE(cGame::s_backdropBuffered);
    ASSERT_NE(cGame::s_backdropImage, nullptr);
    EXPECT_FALSE(cGame::s_backdropDirty);
    EXPECT_EQ(at(cGame::s_backdropImage, 200, 200), shown(c.open));
    EXPECT_EQ(at(screen, 200, 200), shown(c.open));
    EXPECT_EQ(at(screen, 10, 10), shown(c.layer0 ? kRed : c.open));

    // The image is drawn as it stands: neither filled nor repainted.
    Image* image = cGame::s_backdropImage;
    cGame::s_backdropGraphics->setColor(jint(kWhite));
    cGame::s_backdropGraphics->fillRect(0, 0, 480, 640);
    fill(kBlue);
    cGame::paintLevel();
    EXPECT_EQ(cGame::s_backdropImage, image);
    EXPECT_EQ(at(screen, 200, 200), shown(kWhite));
    EXPECT_EQ(at(screen, 10, 10), shown(kWhite));
  }
}

// Level 8 and the real-time levels have no off-screen image: layer 0 goes
// straight into the frame every frame and nothing clears the frame first.
TEST_F(ScenePaintTest, UnbufferedLevelsPaintLayer0EveryFrame) {
  struct Case {
    jint level;
    bool realTime;
  };
  for (const Case& c : {Case{8, false}, Case{3, true}}) {
    SCOPED_TRACE(c.level);
    cGame::s_realTimeLevel = c.realTime;
    setLayers(c.level, {0, 2});
    loadLayer(0, 1, 1, kRed);
    loadLayer(2, 2, 1, kYellow, [](int col, int) { return col == 1; });
    fill(kBlue);
    cGame::paintLevel();
    EXPECT_FALSE(cGame::s_backdropBuffered);
    EXPECT_EQ(cGame::s_backdropImage, nullptr);
    EXPECT_EQ(at(screen, 10, 10), shown(kRed));
    EXPECT_EQ(at(screen, 50, 10), shown(kYellow));
    EXPECT_EQ(at(screen, 200, 200), shown(kBlue));
    // A change of layer 0 shows in the next frame.
    loadLayer(0, 1, 1, kCyan);
    cGame::paintLevel();
    EXPECT_EQ(at(screen, 10, 10), shown(kCyan));
  }
}

// A hidden background is black in the frame; the image waits, still to be
// painted, until the background shows again. The other layers are painted.
TEST_F(ScenePaintTest, HiddenBackgroundIsBlack) {
  setLayers(0, {0, 2});
  loadLayer(0, 1, 1, kRed);
  loadLayer(2, 2, 1, kYellow, [](int col, int) { return col == 1; });
  cGame::s_backdropHidden = 1;
  fill(kBlue);
  cGame::paintLevel();
  EXPECT_EQ(at(screen, 10, 10), shown(0));
  EXPECT_EQ(at(screen, 200, 200), shown(0));
  EXPECT_EQ(at(screen, 50, 10), shown(kYellow));
  EXPECT_TRUE(cGame::s_backdropDirty);
  cGame::s_backdropHidden = 0;
  cGame::paintLevel();
  EXPECT_EQ(at(screen, 10, 10), shown(kRed));
  EXPECT_EQ(at(screen, 200, 200), shown(kGround));
  EXPECT_FALSE(cGame::s_backdropDirty);
}

// Layers 2, 3 and 4 in that order with the actors between 3 and 4, each
// layer only when the level has it (a layer's map left from another level
// is not painted).
TEST_F(ScenePaintTest, TileLayersInOrderAndOnlyThoseTheLevelHas) {
  loadLayer(2, 3, 1, kRed);
  loadLayer(3, 2, 1, kYellow);
  loadLayer(4, 1, 1, kCyan);
  // The view for the paint pass; two active actors of the test sprite
  // (4 x 4 pixels of dark colours), one under layer 4's tile.
  IntArray* view = cGame::s_viewRect;
  ASSERT_NE(view, nullptr);
  (*view)[0] = (*view)[1] = 0;
  (*view)[2] = 640 << 8;
  (*view)[3] = 480 << 8;
  installSprite(9);  // type 13's slot
  cActor* covered = add(13, 1, 10, 20);
  cActor* open = add(13, 2, 130, 20);
  ASSERT_TRUE(covered && open);
  covered->activate();
  open->activate();
  struct Case {
    std::set<jint> layers;
    uint32_t cell0, cell1, cell2;
  };
  const Case cases[] = {
      {{2, 3, 4}, kCyan, kYellow, kRed},
      {{2, 4}, kCyan, kRed, kRed},
      {{3}, kYellow, kYellow, kBlue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layers.size());
    setLayers(8, c.layers);
    fill(kBlue);
    cGame::paintLevel();
    EXPECT_EQ(at(screen, 5, 5), shown(c.cell0));
    EXPECT_EQ(at(screen, 50, 10), shown(c.cell1));
    EXPECT_EQ(at(screen, 90, 10), shown(c.cell2));
    // The actor under layer 4 shows only without it; the other always.
    const uint32_t underFour = at(screen, 11, 21);
    if (c.layers.count(4)) EXPECT_EQ(underFour, shown(kCyan));
    else EXPECT_NE(underFour, shown(c.cell0));
    EXPECT_NE(at(screen, 131, 21), shown(kBlue));
  }
}

// The real-time player's end states show game text 134 (states 197, 200)
// or 135 (198, 199) centred on the view with the third font.
TEST_F(ScenePaintTest, RealTimeMessagesByThePlayersState) {
  // A font whose 'a' is a red and 'b' a green 3 x 5 block (frame 0 the
  // metric markers, frame 1 the unknown character).
  SpriteSource src;
  src.flags = 0;
  src.modules = {SpriteModule::box(0, 0), SpriteModule::rect(0xFF0000FF, 3, 5, true),
                 SpriteModule::rect(0xFFFF0000, 3, 5, true), SpriteModule::rect(0xFFFFFF00, 3, 5, true)};
  src.frameModules = {{0, 0, -6, 0}, {0, 0, 2, 0}, {0, 0, 4, 0}};
  src.frames.push_back({3, 0, 0, {0, 0, 1, 1}});
  for (uint16_t module : {1, 2, 3}) {
    src.frames.push_back({2, int16_t(src.frameModules.size()), 0, {0, 0, 4, 5}});
    src.frameModules.push_back({0, 4, 0, 0});
    src.frameModules.push_back({module, 0, 0, 0});
  }
  Bsprite* font = loadSprite(src);
  const std::vector<int16_t> pairs = writeCharMap({{u'a', 2}, {u'b', 3}}, 1);
  ShortArray* map = ShortArray::create(jint(pairs.size()));
  ASSERT_NE(map, nullptr);
  for (size_t i = 0; i < pairs.size(); ++i) (*map)[jint(i)] = pairs[i];
  font->setCharMap(map);
  ASSERT_EQ(font->getCharFrame('a'), 2);
  ASSERT_EQ(font->getCharFrame('b'), 3);
  ASSERT_NE(cGame::s_fonts, nullptr);
  cGame::s_fonts->set(2, font);
  cGame::s_texts = ObjectArray::create(0, 136);
  ASSERT_NE(cGame::s_texts, nullptr);
  cGame::s_texts->set(134, String::newFromCString("a"));
  cGame::s_texts->set(135, String::newFromCString("b"));

  cGame::s_realTimeLevel = 1;
  setLayers(3, {});
  cActor* player = add(12, 1);
  ASSERT_NE(player, nullptr);
  cGame::s_altPlayer = player;
  // Pixels of colour on the whole screen, and within 8 px of (320, 240).
  auto count = [&](uint32_t rgb, bool nearCentre) {
    int n = 0;
    for (jint gx = 0; gx < 640; ++gx)
      for (jint gy = 0; gy < 480; ++gy)
        if ((!nearCentre || (std::abs(gx - 320) <= 8 && std::abs(gy - 240) <= 8)) && at(screen, gx, gy) == shown(rgb))
          ++n;
    return n;
  };
  struct Case {
    jint state;
    uint32_t colour;  // 0: no message
  };
  for (const Case& c : {Case{196, 0}, Case{197, kRed}, Case{198, kYellow}, Case{199, kYellow}, Case{200, kRed},
                        Case{201, 0}}) {
    SCOPED_TRACE(c.state);
    player->m_state = c.state;
    fill(0);
    cGame::paintLevel();
    const int red = count(kRed, false), yellow = count(kYellow, false);
    if (c.colour == 0) {
      EXPECT_EQ(red + yellow, 0);
    } else {
      EXPECT_EQ(c.colour == kRed ? yellow : red, 0);
      EXPECT_EQ(count(c.colour, true), 15);  // the whole glyph, at the centre
    }
  }
}

// ---------------------------------------------------------- ring backdrop

class RingTest : public ScenePaintTest {
 protected:
  void SetUp() override {
    ScenePaintTest::SetUp();
    cGame::s_realTimeLevel = 1;
    cGame::s_state = 14;
    installSprite(21);
    player = add(12, 1);
    ASSERT_NE(player, nullptr);
    player->m_y = 400000;  // below 1200 px: blue
    cGame::s_altPlayer = player;
    cGame::s_ringSpeed = 48;
    cGame::s_ringPhase = 0;
    ramp = IntArray::create(cGame::kRingRampSize);
    ASSERT_NE(ramp, nullptr);
    cGame::s_ringRamp = ramp;
    // A 4 x 2 template: pixel (0, 0) alpha 255, (1, 0) alpha 1, the rest 0
    // (their colour bits set, which the ring ignores).
    setTemplate(4, 2, {0xFF123456, 0x01123456, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0, 0, 0});
    fill(0);
  }
  static void setTemplate(jint w, jint h, std::vector<uint32_t> pixels) {
    IntArray* t = IntArray::create(jint(pixels.size()));
    ASSERT_NE(t, nullptr);
    for (size_t i = 0; i < pixels.size(); ++i) (*t)[jint(i)] = jint(pixels[i]);
    cGame::s_ringTemplate = t;
    cGame::s_ringWidth = w;
    cGame::s_ringHeight = h;
  }
  // The ramp opaque at the given entries, transparent elsewhere.
  void opaqueAt(std::initializer_list<jint> entries) {
    for (jint i = 0; i < cGame::kRingRampSize; ++i) (*ramp)[i] = 0;
    for (jint e : entries) (*ramp)[e] = 255;
  }
  // The template's pixel (tx, ty) in each of the four copies around (280,
  // 320): itself top-left of the point, mirrored right of it, turned 180
  // below right, flipped below left.
  std::vector<uint32_t> copies(jint tx, jint ty) {
    const jint w = cGame::s_ringWidth, h = cGame::s_ringHeight;
    return {pixel(screen, 280 - w + tx, 320 - h + ty), pixel(screen, 280 + w - 1 - tx, 320 - h + ty),
            pixel(screen, 280 + w - 1 - tx, 320 + h - 1 - ty), pixel(screen, 280 - w + tx, 320 + h - 1 - ty)};
  }
  static std::vector<uint32_t> four(uint32_t rgb) { return std::vector<uint32_t>(4, shown(rgb)); }

  cActor* player = nullptr;
  IntArray* ramp = nullptr;
};

// The ramp is indexed by alpha + phase mod 306, alpha 0 stays transparent,
// and the four copies are mirror images about the point (280, 320).
TEST_F(RingTest, RampByAlphaAndPhaseInFourMirroredCopies) {
  cGame::s_ringPhase = 100;  // 148 after this frame
  opaqueAt({(255 + 148) % 306, 148});
  cGame::paintRingBackdrop();
  EXPECT_EQ(cGame::s_ringPhase, 148);
  EXPECT_EQ(copies(0, 0), four(0x0000C0));
  EXPECT_EQ(copies(1, 0), four(0));  // ramp entry 149 is transparent
  EXPECT_EQ(copies(2, 0), four(0));  // alpha 0 is not looked up (entry 148 is opaque)
  EXPECT_EQ(copies(0, 1), four(0));
  EXPECT_EQ(pixel(screen, 280 - 5, 320 - 2), shown(0));  // left of the copies
}

// Colour and speed by the player's depth, the phase only in the gameplay
// state, and no ring without its sprite or in the player's end states.
TEST_F(RingTest, ColourSpeedPhaseAndWhenNothingIsDrawn) {
  for (jint e = 0; e < cGame::kRingRampSize; ++e) (*ramp)[e] = 255;
  struct Case {
    const char* what;
    jint y, state, gameState;
    bool sprite;
    jint wantPhase, wantSpeed;
    uint32_t colour;  // 0: nothing drawn
  };
  const Case cases[] = {
      {"deep: blue, speed kept", 307201, 0, 14, true, 300 + 48 - 306, 48, 0x0000C0},
      {"shallow: white, speed 100", 307200, 0, 14, true, 300 + 100 - 306, 100, 0xFFFFFF},
      {"not in gameplay", 0, 0, 13, true, 300, 100, 0xFFFFFF},
      {"end state 196", 0, 196, 14, true, 300, 48, 0},
      {"end state 201", 0, 201, 14, true, 300, 48, 0},
      {"state 202", 0, 202, 14, true, 300 + 100 - 306, 100, 0xFFFFFF},
      {"no sprite 21", 0, 0, 14, false, 300, 48, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cGame::s_levelSprites->set(21, c.sprite ? testSprite() : nullptr);
    cGame::s_ringCache = ObjectArray::create(0, cGame::kRingBuckets);
    cGame::s_ringPhase = 300;
    cGame::s_ringSpeed = 48;
    cGame::s_state = c.gameState;
    player->m_y = c.y;
    player->m_state = c.state;
    fill(0);
    cGame::paintRingBackdrop();
    EXPECT_EQ(cGame::s_ringPhase, c.wantPhase);
    EXPECT_EQ(cGame::s_ringSpeed, c.wantSpeed);
    EXPECT_EQ(copies(0, 0), four(c.colour));
  }
}

// The phase stays in 0..305 however long the ring turns (the images
// depend on it mod 306 only); each bucket of 31 keeps the image its first
// frame made.
TEST_F(RingTest, PhaseStaysReducedAndBucketsKeepTheirFirstImage) {
  cGame::s_ringSpeed = 10;
  opaqueAt({(255 + 10) % 306});
  cGame::paintRingBackdrop();  // phase 10, bucket 0
  Image* first = cGame::s_ringImage;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(cGame::s_ringCache->get(0), first);
  EXPECT_EQ(copies(0, 0), four(0x0000C0));
  fill(0);
  cGame::paintRingBackdrop();  // phase 20: entry 275 is transparent, but bucket 0 is made
  EXPECT_EQ(cGame::s_ringImage, first);
  EXPECT_EQ(copies(0, 0), four(0x0000C0));
  cGame::paintRingBackdrop();  // 30
  cGame::paintRingBackdrop();  // 40, bucket 1
  EXPECT_NE(cGame::s_ringImage, first);
  EXPECT_EQ(cGame::s_ringCache->get(1), cGame::s_ringImage);

  cGame::s_ringSpeed = 100;
  player->m_y = 0;
  for (int frame = 0; frame < 5000; ++frame) {
    cGame::paintRingBackdrop();
    ASSERT_GE(cGame::s_ringPhase, 0);
    ASSERT_LT(cGame::s_ringPhase, 306);
  }
  EXPECT_EQ(cGame::s_ringPhase, (40 + 5000 * 100) % 306);
}

// A template larger than the 40,960-entry work buffer, or one whose pixels
// are fewer than its size, is not drawn; one filling the buffer is.
TEST_F(RingTest, TemplateMustFitTheWorkBuffer) {
  for (jint e = 0; e < cGame::kRingRampSize; ++e) (*ramp)[e] = 255;
  struct Case {
    jint w, h, pixels;
    bool drawn;
  };
  for (const Case& c : {Case{205, 200, 205 * 200, false}, Case{256, 160, 256 * 160, true},
                        Case{4, 2, 7, false}}) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    setTemplate(c.w, c.h, std::vector<uint32_t>(size_t(c.pixels), 0xFF000000u));
    cGame::s_ringCache = ObjectArray::create(0, cGame::kRingBuckets);
    cGame::s_ringImage = nullptr;
    fill(0);
    cGame::paintRingBackdrop();
    EXPECT_EQ(cGame::s_ringImage != nullptr, c.drawn);
    EXPECT_EQ(cGame::s_ringCache->get(cGame::s_ringPhase / 31) != nullptr, c.drawn);
    EXPECT_EQ(pixel(screen, 279, 319), shown(c.drawn ? 0x0000C0 : 0));
    EXPECT_TRUE(nothingPending());
  }
}

// ------------------------------------------------------- scenery, cells

// Cells of layer 3 (5 x 4): -1 left of, above, right of and below the
// map, and for a level without layer 3 even when a map is loaded.
TEST_F(ScenePaintTest, TileIndexOfLayer3) {
  loadLayer(3, 5, 4, kYellow);
  setLayers(0, {3});
  struct Case {
    jint x, y, index;
  };
  const Case cases[] = {{-1, 0, -1},  {0, -1, -1},  {0, 0, 0},    {39, 39, 0},  {40, 0, 1},   {199, 0, 4},
                        {200, 0, -1}, {0, 159, 15}, {0, 160, -1}, {85, 45, 7},  {199, 159, 19}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    EXPECT_EQ(cGame::getTileIndexAt(c.x, c.y), c.index);
  }
  setLayers(0, {2});
  EXPECT_EQ(cGame::getTileIndexAt(40, 0), -1);
}

// The zone's cells are repainted from layers 2 and 3: layer 3's tile over
// layer 2's, cell 0 skipped, cells outside the zone untouched; a layer the
// level does not have is not painted, and without layer 3 nothing is.
TEST_F(ScenePaintTest, SceneryOverHeroPaintsTheZonesCells) {
  loadLayer(2, 5, 3, kRed);
  loadLayer(3, 5, 3, kYellow, [](int col, int row) { return col == 1 && row == 1; });
  cActor::s_frontZoneLeft = 10;
  cActor::s_frontZoneRight = 79;  // columns 0 and 1
  cActor::s_frontZoneTop = 0;
  cActor::s_frontZoneBottom = 40;  // rows 0 and 1
  cGame::s_cameraX = 0;
  struct Case {
    std::set<jint> layers;
    uint32_t c00, c10, c01, c11;
  };
  const Case cases[] = {
      {{2, 3}, kBlue, kRed, kRed, kYellow},
      {{3}, kBlue, kBlue, kBlue, kYellow},  // layer 2's map is left from another level
      {{2}, kBlue, kBlue, kBlue, kBlue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layers.size());
    setLayers(0, c.layers);
    fill(kBlue);
    cGame::paintSceneryOverHero(nullptr, cGame::s_graphics);
    EXPECT_EQ(at(screen, 20, 20), shown(c.c00));
    EXPECT_EQ(at(screen, 60, 20), shown(c.c10));
    EXPECT_EQ(at(screen, 20, 60), shown(c.c01));
    EXPECT_EQ(at(screen, 60, 60), shown(c.c11));
    EXPECT_EQ(at(screen, 100, 20), shown(kBlue));  // column 2
    EXPECT_EQ(at(screen, 20, 100), shown(kBlue));  // row 2
  }
  // The tiles sit relative to the camera.
  setLayers(0, {2, 3});
  cGame::s_cameraX = 20;
  fill(kBlue);
  cGame::paintSceneryOverHero(nullptr, cGame::s_graphics);
  EXPECT_EQ(at(screen, 25, 20), shown(kRed));
  EXPECT_EQ(at(screen, 65, 20), shown(kBlue));
}

// The hero's paint repaints the scenery over it while it is in a front
// zone.
TEST_F(ScenePaintTest, HeroPaintRepaintsTheFrontZone) {
  installSpriteForType(1);
  cHero* hero = static_cast<cHero*>(add(1, 1, 50, 10));
  ASSERT_NE(hero, nullptr);
  ASSERT_NE(hero->m_anim, nullptr);
  setLayers(0, {2, 3});
  loadLayer(2, 5, 3, kRed, [](int col, int row) { return col == 1 && row == 0; });
  loadLayer(3, 5, 3, kYellow, [](int, int) { return false; });
  cActor::s_frontZoneLeft = 40;
  cActor::s_frontZoneRight = 60;
  cActor::s_frontZoneTop = cActor::s_frontZoneBottom = 0;
  for (bool inZone : {false, true}) {
    SCOPED_TRACE(inZone);
    cHero::s_inFrontZone = inZone;
    fill(kBlue);
    hero->paint();
    const uint32_t overHero = at(screen, 51, 11);
    if (inZone) {
      EXPECT_EQ(overHero, shown(kRed));
    } else {
      EXPECT_NE(overHero, shown(kRed));
      EXPECT_NE(overHero, shown(kBlue)) << "the hero is painted";
    }
  }
}

}  // namespace
