#include "gamelib/tiles.h"

#include <functional>

#include "device/graphics.h"
#include "device/image.h"
#include "gamelib/cgame_shared.h"
#include "gamelib/sprite.h"
#include "gamelib/sprite_fixture.h"
#include "platform/png.h"
#include "tools/tilemap_writer.h"

namespace {

using Graphics = javax_microedition_lcdui_Graphics;
using Image = javax_microedition_lcdui_Image;
using T = VXLibPlayerTiles;

uint32_t colourOf(int module) { return 0xFF000000u | uint32_t(module * 12) << 16 | uint32_t(255 - module * 12) << 8 | 0x40; }

class TilesTest : public SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    startRuntime();
    T::clinitDefaults();
    T::tileSystemInit(640, 480, 40, 40);
  }

  // A module-only tile set: module i a 40 x 40 block of colourOf(i).
  Bsprite* moduleTiles(int n = 24) {
    SpriteSource s;
    for (int i = 0; i < n; ++i) s.modules.push_back(SpriteModule::rect(colourOf(i), 40, 40, true));
    return loadSprite(s);
  }
  // Loads layer from a map whose cell (c, r) is cell(c, r).
  void loadLayer(jint layer, int w, int h, Bsprite* tiles, int xMode, int yMode, int origin = 16,
                 bool buffered = false, std::function<int(int, int)> cell = [](int c, int) { return c; }) {
    TileMapSource map;
    map.width = w;
    map.height = h;
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) map.cells.push_back(uint16_t(cell(c, r)));
    T::tileLayerInit(layer, buffered);
    T::tileLayerLoad(layer, byteArray(writeTileMapHeader(map)), byteArray(writeTileMapCells(map)), nullptr, tiles,
                     buffered, origin, xMode, yMode);
  }
  static IntArray* params(jint layer) { return static_cast<IntArray*>(T::s_tileLayerParams->get(layer)); }

  struct Screen {
    Image* image;
    Graphics* g;
  };
  static Screen newScreen() {
    Image* image = Image::createImageWithSize(480, 640);
    return {image, image->getGraphics()};
  }
  // The colour at game pixel (gx, gy): the painter turns game (x, y) onto
  // screen (480 - y - 1, x).
  static uint32_t at(const Screen& s, int gx, int gy) {
    IntArray* rgb = IntArray::create(1);
    s.image->getRGB(rgb, 0, 1, 480 - gy - 1, gx, 1, 1);
    return uint32_t((*rgb)[0]);
  }
  // A colour as the 16-bit screen gives it back.
  static uint32_t onScreen(uint32_t argb) {
    Image* image = Image::createImageWithSize(1, 1);
    Graphics* g = image->getGraphics();
    g->setColor(jint(argb & 0xFFFFFF));
    g->fillRect(0, 0, 1, 1);
    IntArray* rgb = IntArray::create(1);
    image->getRGB(rgb, 0, 1, 0, 0, 1, 1);
    return uint32_t((*rgb)[0]);
  }
  static void writePng(const Screen& s, const std::string& path) {
    IntArray* rgb = IntArray::create(480);
    std::vector<uint8_t> out;
    for (int y = 0; y < 640; ++y) {
      s.image->getRGB(rgb, 0, 480, 0, y, 480, 1);
      for (int x = 0; x < 480; ++x)
        for (int k : {16, 8, 0}) out.push_back(uint8_t(uint32_t((*rgb)[x]) >> k));
    }
    plat::writeRgbPng(path.c_str(), 480, 640, out.data());
  }
};

TEST_F(TilesTest, PositionsClampAndMeasureFromTheBottom) {
  Bsprite* tiles = moduleTiles();
  loadLayer(2, 20, 12, tiles, 0, 0);
  EXPECT_TRUE(T::tileLayerHasFlags(2, T::TILE_CLAMP_X | T::TILE_CLAMP_Y));
  EXPECT_FALSE(T::tileLayerHasFlags(2, T::TILE_WRAP_X | T::TILE_BUFFERED));
  EXPECT_EQ((*params(2))[T::kLayerWidth], 800);
  T::tileLayerSetPosition(2, 500, 0);
  EXPECT_EQ((*params(2))[T::kScrollX], 160);
  T::tileLayerSetPosition(2, -5, 900);
  EXPECT_EQ((*params(2))[T::kScrollX], 0);
  EXPECT_EQ((*params(2))[T::kScrollY], 0);  // 480 high: no room to scroll

  loadLayer(3, 20, 24, tiles, 0, 0, 32, false, [](int c, int r) { return r * 20 + c; });
  T::tileLayerSetPosition(3, 0, 0);
  EXPECT_EQ((*params(3))[T::kScrollY], 480);
  // The row is converted like a pixel position: 960 - 470 - 480 = row 10.
  EXPECT_EQ(T::tileLayerGetTile(3, 1, 470), 10 * 20 + 1);
  EXPECT_EQ(T::tileLayerGetTile(3, 1, 0), T::kEmptyCell);
  EXPECT_EQ(T::tileLayerGetTile(3, 20, 0), T::kEmptyCell);
  EXPECT_EQ(T::tileLayerGetCell(3, 1, 0), 0);  // no flag array

  T::tileLayerSetFlags(3, T::TILE_Y_FROM_BOTTOM, 0);
  EXPECT_EQ(T::tileLayerGetTile(3, 2, 1), 22);
  EXPECT_EQ(T::tileLayerGetTile(3, 2, 99), T::kEmptyCell);
}

TEST_F(TilesTest, UnbufferedLayerScrolledByAFewPixels) {
  Bsprite* tiles = moduleTiles();
  loadLayer(2, 20, 12, tiles, 0, 0);
  T::tileLayerSetPosition(2, 20, 0);
  Screen s = newScreen();
  T::tileLayerPaint(s.g, 0, 0, 2);
  writePng(s, ::testing::TempDir() + "tiles_scrolled.png");  // for looking at
  // 17 columns: column c covers game x 40c - 20 .. 40c + 19.
  for (int gx = 0; gx < 640; gx += 5)
    for (int gy : {0, 239, 479}) ASSERT_EQ(at(s, gx, gy), onScreen(colourOf((gx + 20) / 40))) << gx << "," << gy;
  EXPECT_EQ(at(s, 639, 10), onScreen(colourOf(16)));
}

TEST_F(TilesTest, RepeatingLayerWrapsToTheMapEnd) {
  Bsprite* tiles = moduleTiles();
  loadLayer(0, 20, 12, tiles, 1, 1);
  T::tileLayerSetPosition(0, -100, -10);
  Screen s = newScreen();
  T::tileLayerPaint(s.g, 0, 0, 0);
  // x = -100: the first column drawn is map width - 3, starting at -20.
  EXPECT_EQ(at(s, 0, 20), onScreen(colourOf(17)));
  EXPECT_EQ(at(s, 20, 20), onScreen(colourOf(18)));
  EXPECT_EQ(at(s, 100, 20), onScreen(colourOf(0)));
  EXPECT_EQ(at(s, 639, 20), onScreen(colourOf((639 - 100) / 40)));
}

TEST_F(TilesTest, EmptyCellsFlagsAndShortArraysAreSafe) {
  Bsprite* tiles = moduleTiles();
  TileMapSource map;
  map.width = 20;
  map.height = 12;
  map.cells.assign(240, 0xFFFF);
  map.cells[0] = 3;
  map.flags.assign(240, 0);
  map.flags[0] = 2;
  Bytes cells = writeTileMapCells(map);
  cells.resize(cells.size() - 3);  // odd length: the last cell lacks its second byte
  Bytes flags = writeTileMapFlags(map);
  flags.resize(10);                // fewer flags than cells
  T::tileLayerInit(2, 0);
  T::tileLayerLoad(2, byteArray(writeTileMapHeader(map)), byteArray(cells), byteArray(flags), tiles, 0, 16, 0, 0);
  EXPECT_EQ(T::tileLayerGetCell(2, 0, 0), 2);
  EXPECT_EQ(T::tileLayerGetCell(2, 15, 0), 0);
  EXPECT_EQ(T::tileLayerGetTile(2, 19, 11), T::kEmptyCell);
  Screen s = newScreen();
  T::tileLayerPaint(s.g, 0, 0, 2);
  EXPECT_EQ(at(s, 10, 10), onScreen(colourOf(3)));
  EXPECT_EQ(at(s, 50, 10), 0xFF000000u);
  EXPECT_EQ(takePending(), -1);

  // A clamped layer narrower than the view scrolls to a negative x: the
  // cells left of the map are skipped, not read at negative indices.
  loadLayer(3, 4, 3, tiles, 0, 0);
  T::tileLayerSetPosition(3, 30, 0);
  EXPECT_LT((*params(3))[T::kScrollX], 0);
  Screen s2 = newScreen();
  T::tileLayerPaint(s2.g, 0, 0, 3);
  EXPECT_EQ(at(s2, 480 + 10, 360 + 10), onScreen(colourOf(0)));  // the map sits at (480, 360)
  EXPECT_EQ(at(s2, 10, 10), 0xFF000000u);
  EXPECT_EQ(takePending(), -1);
}

TEST_F(TilesTest, DrawTileAtUsesTheGameTilesetsAndCamera) {
  Bsprite* tiles = moduleTiles();
  loadLayer(2, 20, 12, tiles, 0, 0, 16, false, [](int c, int r) { return (c + r) % 24; });
  cGameShared::s_tileSets = ObjectArray::create(0, 5);
  cGameShared::s_tileSets->set(2, tiles);
  cGameShared::s_cameraX = 40;
  cGameShared::s_cameraY = 0;
  Screen s = newScreen();
  T::drawTileAt(s.g, 2, 120, 80);  // cell (3, 2), drawn at (80, 80)
  EXPECT_EQ(at(s, 85, 85), onScreen(colourOf(5)));
  EXPECT_EQ(at(s, 125, 85), 0xFF000000u);
  cGameShared::s_tileSets = nullptr;
}

TEST_F(TilesTest, BufferedLayerRedrawsOnlyNewStrips) {
  Bsprite* tiles = moduleTiles();
  loadLayer(1, 40, 30, tiles, 0, 0, 16, true);
  IntArray* p = params(1);
  EXPECT_EQ((*p)[T::kBufferWidth], 680);
  EXPECT_EQ((*p)[T::kBufferHeight], 520);
  T::tileLayerPaint(nullptr, 0, 0, 1);
  EXPECT_EQ((*p)[T::kHeldFirstColumn], 0);
  EXPECT_EQ((*p)[T::kHeldLastColumn], 16);
  EXPECT_EQ((*p)[T::kHeldLastRow], 12);
  T::tileLayerSetPosition(1, 10, 0);
  Screen s = newScreen();
  T::tileLayerPaint(s.g, 0, 0, 1);
  EXPECT_EQ((*p)[T::kHeldFirstColumn], 0);
  T::tileLayerSetPosition(1, 45, 0);
  T::tileLayerPaint(s.g, 0, 0, 1);
  EXPECT_EQ((*p)[T::kHeldFirstColumn], 1);
  EXPECT_EQ((*p)[T::kHeldLastColumn], 17);
  // Loaded again without a new buffer slot: the held block is forgotten
  // and the buffer of the right size reused.
  Object* buffer = static_cast<ObjectArray*>(T::s_tileLayerBuffers->get(1))->get(0);
  TileMapSource map{2, 2, {0, 1, 2, 3}, {}};
  T::tileLayerLoad(1, byteArray(writeTileMapHeader(map)), byteArray(writeTileMapCells(map)), nullptr, tiles, 1, 16, 0,
                   0);
  EXPECT_EQ(static_cast<ObjectArray*>(T::s_tileLayerBuffers->get(1))->get(0), buffer);
  EXPECT_EQ((*params(1))[T::kHeldFirstColumn], -1);
}

}  // namespace
