/*
 * Exercises a log that notes drawing calls between start and stop and can draw them again later.
 * The helpers build small sprites, a font and a scrolling tile layer; each test draws them on a
 * 480 x 640 image, reads the log's entries and, where replay is tested, compares pixels. The two
 * replay tests clear the target first, so any matching pixel must come from the log. The remaining
 * tests cover which calls are noted, what happens when two logs overlap, and a log whose object
 * table is full.
 */
#include "gamelib/draw_log.h"

#include <vector>

#include "device/graphics.h"
#include "device/image.h"
#include "gamelib/sprite.h"
#include "gamelib/sprite_fixture.h"
#include "gamelib/tiles.h"
#include "tools/tilemap_writer.h"

namespace {

using Graphics = javax_microedition_lcdui_Graphics;
using Image = javax_microedition_lcdui_Image;
using T = VXLibPlayerTiles;
using Kind = DrawLog::Kind;

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

class DrawLogTest : public SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    startRuntime();
    T::clinitDefaults();
    T::tileSystemInit(640, 480, 40, 40);
  }

  // Layer 2 over a tile set of 40 x 40 blocks, cell (c, r) tile (c + r) % 8.
  Bsprite* loadLayer() {
    SpriteSource s;
    // The red part rises by 30 a tile while green falls by 30, so the eight tiles all differ: tile
    // 0 is 0xFF00F040, tile 7 is 0xFFD21E40. A layer replayed at the wrong scroll position
    // therefore shows up as differing pixels.
    for (uint32_t i = 0; i < 8; ++i)
      s.modules.push_back(SpriteModule::rect(0xFF000000u | (i * 30) << 16 | (240 - i * 30) << 8 | 0x40, 40, 40, true));
    Bsprite* tiles = loadSprite(s);
    TileMapSource map;
    // At 40 pixels a cell the map is 960 x 560, larger than the 640 x 480 given to tileSystemInit,
    // which leaves room for the scroll positions (20, 0) and (200, 40) used below.
    map.width = 24;
    map.height = 14;
    for (int r = 0; r < map.height; ++r)
      for (int c = 0; c < map.width; ++c) map.cells.push_back(uint16_t((c + r) % 8));
    T::tileLayerInit(2, false);
    T::tileLayerLoad(2, byteArray(writeTileMapHeader(map)), byteArray(writeTileMapCells(map)), nullptr, tiles, false,
                     16, 0, 0);
    return tiles;
  }
  // A figure of one 12 x 10 image module with two palettes: frame 0 the
  // module, animation 0 one frame of it moved by (3, 2).
  Bsprite* makeFigure() {
    std::vector<uint8_t> idx(12 * 10);
    // Indexes run from 1 to 15 and never reach 0. Pixel 40, for example, gives 13 + 3 = 16,
    // reduced to 1, so index 2. The second palette uses other colours, so painting with the wrong
    // palette changes the picture.
    for (size_t p = 0; p < idx.size(); ++p) idx[p] = uint8_t(1 + (p / 3 + p / 12) % 15);
    std::vector<uint32_t> second(16);
    for (uint32_t i = 0; i < 16; ++i) second[i] = 0xFF000000u | (255 - i * 9) << 8 | i * 13;
    SpriteSource s = imageSprite({{12, 10}}, {idx}, 0x1600, {testPalette(), second});
    s.frameModules = {{0, 0, 0, 0}};
    s.frames = {{1, 0, 0, {0, 0, 12, 10}}};
    s.animFrames = {{0, 1, 3, 2, 0}};
    s.anims = {{1, 0}};
    return loadSprite(s);
  }
  // A font: 'a' red, 'b' green, any other character blue, each a 3 x 5
  // block of rectangle modules with an advance of 4; space 3 wide.
  Bsprite* makeFont() {
    SpriteSource s;
    s.flags = 0;
    s.modules = {SpriteModule::box(0, 0), SpriteModule::rect(kBlue, 3, 5, true), SpriteModule::rect(kRed, 3, 5, true),
                 SpriteModule::rect(kGreen, 3, 5, true)};
    s.frameModules = {{0, 0, -6, 0}, {0, 0, 2, 0}, {0, 0, 4, 0}};
    s.frames.push_back({3, 0, 0, {0, 0, 1, 1}});
    for (uint16_t module = 1; module <= 3; ++module) {
      // The start index is read before the two modules are appended: frames 1, 2 and 3 begin at
      // modules 3, 5 and 7, and the space's frame 4 at 9.
      s.frames.push_back({2, int16_t(s.frameModules.size()), 0, {0, 0, 4, 5}});
      s.frameModules.push_back({0, 4, 0, 0});
      s.frameModules.push_back({module, 0, 0, 0});
    }
    s.frames.push_back({1, int16_t(s.frameModules.size()), 0, {0, 0, 3, 1}});
    s.frameModules.push_back({0, 3, 0, 0});
    Bsprite* font = loadSprite(s);
    ShortArray* map = ShortArray::create(9);
    // The numbers after 'a', 'b' and the space are the frames pushed above: 2 red, 3 green, 4 the
    // space. Changing the order of those frames means changing this table too.
    const jshort values[] = {1, 'a', 2, 0, 2, 'b', 3, ' ', 4};
    for (jint i = 0; i < 9; ++i) (*map)[i] = values[i];
    font->setCharMap(map);
    font->m_charSpacing = 1;
    return font;
  }

  static Graphics* newScreen() { return Image::createImageWithSize(480, 640)->getGraphics(); }
  static std::vector<jint> pixels(Graphics* g) {
    IntArray* rgb = IntArray::create(480 * 640);
    // Read from the target image, so the clip and translation of g do not limit what is compared.
    g->m_target->getRGB(rgb, 0, 480, 0, 0, 480, 640);
    return std::vector<jint>(rgb->elements(), rgb->elements() + rgb->m_length);
  }
  static void clear(Graphics* g) {
    // The clip is widened first because fillRect paints only inside it. The translation is not
    // reset, so a translated Graphics would be cleared off its origin.
    g->setClip(0, 0, 480, 640);
    g->setColor(0);
    g->fillRect(0, 0, 480, 640);
  }
  // Pixels that differ between two pictures of the same size.
  static size_t differing(const std::vector<jint>& a, const std::vector<jint>& b) {
    // A difference in length counts as differing pixels, so a short or empty picture cannot pass
    // as equal.
    size_t n = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n;
  }
  static std::vector<jint> kinds(const DrawLog& log) {
    std::vector<jint> k;
    // Graphics operations are shifted by 100 to keep them apart from the other kinds in one list
    // of numbers.
    for (const DrawLog::Entry& e : log.entries()) k.push_back(e.kind == Kind::kGraphics ? 100 + e.op : e.kind);
    return k;
  }
};

TEST_F(DrawLogTest, RecordsTheOutermostCallsWithTheirStateAndReplaysTheSamePixels) {
  Bsprite* tiles = loadLayer();
  Bsprite* figure = makeFigure();
  Bsprite* font = makeFont();
  ASSERT_NE(tiles, nullptr);
  // An image and a pixel buffer that the frame draws, the buffer then
  // reused for something else (as the work buffers are).
  IntArray* argb = IntArray::create(16 * 16);
  for (jint i = 0; i < 256; ++i) (*argb)[i] = jint(0xFF000000u | uint32_t(i) << 8 | uint32_t(255 - i));
  Image* image = Image::createRGBImage(argb, 16, 16, 0);
  IntArray* buffer = IntArray::create(10 * 6);
  for (jint i = 0; i < 60; ++i) (*buffer)[i] = jint(0xFFFFC000u + uint32_t(i));
  String* text = String::newFromCString("ab xa");

  Graphics* g = newScreen();
  clear(g);
  // Half a tile, so the recorded scroll position is not on a tile boundary.
  T::tileLayerSetPosition(2, 20, 0);
  DrawLog log;
  ASSERT_TRUE(log.start());
  EXPECT_TRUE(log.recording());
  // setColor, setClip and setPalette make no entries of their own; their effect is kept as state
  // of the drawing calls that follow.
  g->setColor(0x203040);
  g->fillRect(0, 0, 480, 100);
  T::tileLayerPaint(g, 0, 0, 2);
  figure->setPalette(1);
  figure->paintAnimFrame(g, 0, 0, 300, 200, 0);
  figure->setPalette(0);
  figure->paintFrame(g, 0, 340, 200, 1);
  font->drawText(g, text, nullptr, 100, 50, 0, 1);
  g->setClip(0, 0, 200, 300);
  g->setColor(0xFF00FF);
  g->drawLine(0, 0, 400, 600);
  g->drawRGB(buffer, 0, 10, 150, 150, 10, 6, 0);
  // Logged as kOpDrawRegion, which is why the expected list ends with that operation.
  g->drawImage(image, 60, 60, 0);
  ASSERT_TRUE(log.stop());
  EXPECT_FALSE(log.recording());
  const std::vector<jint> recorded = pixels(g);

  // One entry per call made here: the modules, frames and fills under the
  // layer, the figure and the text are theirs.
  EXPECT_EQ(kinds(log), (std::vector<jint>{100 + Graphics::kOpFillRect, Kind::kTileLayer, Kind::kAnimFrame,
                                           Kind::kFrame, Kind::kText, 100 + Graphics::kOpDrawLine,
                                           100 + Graphics::kOpDrawRGB, 100 + Graphics::kOpDrawRegion}));
  EXPECT_TRUE(log.complete());
  EXPECT_EQ(log.entries()[2].palette, 1);
  EXPECT_EQ(log.entries()[1].scrollX, 20);

  // The game moves on: the layer scrolls, palettes, colour and clip change,
  // the buffer is reused; the replay draws what the frame drew.
  for (jint i = 0; i < 60; ++i) (*buffer)[i] = 0;
  // Each change here would spoil a replay that used live state: the zeroed buffer requires the log
  // to hold its own copy of the pixels, and the 20 x 20 clip would cut away nearly the whole
  // picture.
  T::tileLayerSetPosition(2, 200, 40);
  figure->setPalette(1);
  font->setPalette(0);
  clear(g);
  g->setClip(10, 10, 20, 20);
  g->setColor(0x123456);
  log.replay();
  g->setClip(0, 0, 480, 640);
  EXPECT_EQ(differing(pixels(g), recorded), 0u);
  // What the replay set for its calls is put back.
  auto* params = static_cast<IntArray*>(T::s_tileLayerParams->get(2));
  EXPECT_EQ((*params)[T::kScrollX], 200);
  EXPECT_EQ(figure->m_currentPalette, 1);
  EXPECT_EQ(g->getColor(), jint(0xFF123456u));

  // Onto another screen, the same picture.
  Graphics* other = newScreen();
  clear(other);
  log.replayOnto(other);
  EXPECT_EQ(differing(pixels(other), recorded), 0u);
}

TEST_F(DrawLogTest, EveryGraphicsPrimitiveReplaysAsDrawn) {
  Graphics* g = newScreen();
  clear(g);
  CharArray* chars = CharArray::create(3);
  for (jint i = 0; i < 3; ++i) (*chars)[i] = jchar('x' + i);
  DrawLog log;
  ASSERT_TRUE(log.start());
  g->translate(7, 3);
  int colour = 0x102030;
  // Every call gets a new colour, starting with 0x2F4B67, so a colour replayed with the wrong call
  // is visible.
  auto next = [&] { g->setColor(colour += 0x1F2B37); };
  next(), g->fillRect(10, 10, 50, 30);
  next(), g->drawLine(5, 200, 300, 260);
  next(), g->drawRect(60, 60, 40, 25);
  next(), g->drawRoundRect(120, 60, 60, 40, 16, 16);
  next(), g->fillRoundRect(200, 60, 60, 40, 20, 20);
  next(), g->drawArc(20, 300, 80, 60, 0, 180);
  next(), g->fillArc(120, 300, 80, 60, 90, 270);
  next(), g->fillTriangle(250, 300, 300, 420, 210, 380);
  next(), g->drawString(String::newFromCString("Frame 12"), 30, 450, 0);
  next(), g->drawChar('Q', 200, 450, 0);
  next(), g->drawChars(chars, 1, 2, 260, 450, 0);
  ASSERT_TRUE(log.stop());
  const std::vector<jint> recorded = pixels(g);
  std::vector<jint> ops;
  // Expects the operations in the order of their constants, so the calls above must keep that
  // order. The two skipped ones are drawn in the previous test.
  for (jint op = Graphics::kOpFillRect; op <= Graphics::kOpDrawChars; ++op)
    if (op != Graphics::kOpDrawRegion && op != Graphics::kOpDrawRGB) ops.push_back(100 + op);
  EXPECT_EQ(kinds(log), ops);

  Graphics* other = newScreen();
  clear(other);
  log.replayOnto(other);
  EXPECT_EQ(differing(pixels(other), recorded), 0u);
  EXPECT_EQ(other->getTranslateX(), 0) << "the translation is the recorded call's only";
}

TEST_F(DrawLogTest, RecordsNothingOutsideItsRunNorWithoutAGraphics) {
  Bsprite* figure = makeFigure();
  Graphics* g = newScreen();
  DrawLog log;
  figure->paintFrame(g, 0, 10, 10, 0);
  ASSERT_TRUE(log.start());
  IntArray* rect = IntArray::create(4);
  figure->getFrameRect(rect, 0, 10, 10, 0);  // measuring paints into no Graphics
  figure->paintFrame(nullptr, 0, 10, 10, 0);
  g->fillRect(0, 0, 4, 4);
  ASSERT_TRUE(log.stop());
  figure->paintFrame(g, 0, 10, 10, 0);
  // Only the fill remains: the first and last paints fall outside the run, and the two calls
  // between have no Graphics to paint into.
  EXPECT_EQ(kinds(log), std::vector<jint>{100 + Graphics::kOpFillRect});
  // A second run starts empty; a log left installed uninstalls itself.
  ASSERT_TRUE(log.start());
  EXPECT_TRUE(log.entries().empty());
  {
    // Starting a second log displaces the first. When inner goes out of scope nothing is
    // reinstalled, so the fill after the block reaches neither log.
    DrawLog inner;
    ASSERT_TRUE(inner.start());
    g->fillRect(0, 0, 1, 1);
    EXPECT_EQ(inner.entries().size(), 1u);
    EXPECT_FALSE(log.recording()) << "the newest log records";
  }
  EXPECT_EQ(DrawLog::active(), nullptr);
  EXPECT_EQ(Graphics::s_drawObserver, nullptr);
  g->fillRect(0, 0, 1, 1);
  EXPECT_TRUE(log.entries().empty());
}

TEST_F(DrawLogTest, AFullObjectTableDropsTheEntryAndMarksTheLogIncomplete) {
  Bsprite* first = makeFigure();
  Bsprite* second = makeFigure();
  Graphics* g = newScreen();
  // Room for the Graphics and one sprite.
  DrawLog log(2);
  ASSERT_TRUE(log.start());
  first->paintFrame(g, 0, 10, 10, 0);
  first->paintFrame(g, 0, 30, 10, 0);
  // The table already holds g and first, so this third object finds no slot and its entry is
  // dropped. The repeated paint of first and the later fill need no new slot and are still
  // recorded.
  second->paintFrame(g, 0, 50, 10, 0);
  g->fillRect(0, 0, 2, 2);
  ASSERT_TRUE(log.stop());
  // stop still returns true after a dropped entry; complete is what reports the loss.
  EXPECT_FALSE(log.complete());
  EXPECT_EQ(kinds(log), (std::vector<jint>{Kind::kFrame, Kind::kFrame, 100 + Graphics::kOpFillRect}));
  // An entry refers to its sprite by a table reference, which object turns back into the pointer.
  EXPECT_EQ(log.object(log.entries()[1].source), first);
}

}  // namespace
