// Demo level 0 from the built data.bar, loaded as the loading screen loads
// a level, one world step run and the first frame painted: the level's
// contents as the loaders leave them, and the frame's background colour,
// tiles and hero where the camera puts them. The frame is written as a PNG
// (demo_level0.png in the test's temporary folder) for inspection.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "device/graphics.h"
#include "device/image.h"
#include "host/host_fixture.h"
#include "platform/png.h"
#include "world/demo_level_load.h"
#include "world/hero.h"

namespace {

using Graphics = javax_microedition_lcdui_Graphics;
using Image = javax_microedition_lcdui_Image;

// Tiles of the demo's tile sets (frames in the order of levels/level0.txt's
// "tiles" lines).
constexpr jint kDirtTile = 1;        // tile set 0
constexpr jint kForestWallTile = 3;  // tile set 1
// Colours of the hero's figure: its suit and its belt.
constexpr uint32_t kSuit = 0xE02828, kBelt = 0xF8D030;

class DemoLevelTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    std::filesystem::copy_file(std::filesystem::path(DEMO_DATA_FOLDER) / "data.bar", folder / "data.bar");
    start();
    demo::startUp();
    ASSERT_TRUE(demo::loadLevel());
  }

  struct Screen {
    Image* image;
    Graphics* g;
  };
  static Screen newScreen() {
    Image* image = Image::createImageWithSize(480, 640);
    return {image, image->getGraphics()};
  }
  // The colour at game pixel (gx, gy) of the landscape view: the painter
  // turns game (x, y) onto screen (480 - y - 1, x).
  static uint32_t at(const Screen& s, jint gx, jint gy) {
    IntArray* rgb = IntArray::create(1);
    s.image->getRGB(rgb, 0, 1, 480 - gy - 1, gx, 1, 1);
    return uint32_t((*rgb)[0]) & 0xFFFFFF;
  }
  // A colour as the 16-bit screen gives it back.
  static uint32_t onScreen(uint32_t rgb) {
    Screen s = newScreen();
    s.g->setColor(jint(rgb));
    s.g->fillRect(0, 0, 1, 1);
    return at(s, 0, 479);
  }
  static void writePng(const Screen& s, const std::string& path) {
    IntArray* row = IntArray::create(480);
    std::vector<uint8_t> out;
    for (jint y = 0; y < 640; ++y) {
      s.image->getRGB(row, 0, 480, 0, y, 480, 1);
      for (jint x = 0; x < 480; ++x)
        for (int k : {16, 8, 0}) out.push_back(uint8_t(uint32_t((*row)[x]) >> k));
    }
    ASSERT_TRUE(plat::writeRgbPng(path.c_str(), 480, 640, out.data()));
  }
  // The 40 x 40 game-pixel square at (gx, gy) of a and b differ nowhere.
  static void expectSameSquare(const Screen& a, const Screen& b, jint gx, jint gy) {
    int differ = 0;
    for (jint y = gy; y < gy + 40; ++y)
      for (jint x = gx; x < gx + 40; ++x) differ += at(a, x, y) != at(b, x, y);
    EXPECT_EQ(differ, 0) << "square at game (" << gx << ", " << gy << ")";
  }
  // Game point of a world pixel in the frame just painted.
  static jint gameX(jint worldX) { return worldX - cGame::s_cameraX; }
  static jint gameY(jint worldY) { return worldY - cGame::s_cameraY - cGame::s_layerBobY; }
};

}  // namespace

TEST_F(DemoLevelTest, LoadersLeaveTheLevelOfTheSource) {
  // The maths pack: the quarter-wave cosine table and the sine beside it.
  ASSERT_NE(cGame::s_cosTable, nullptr);
  ASSERT_EQ(cGame::s_cosTable->m_length, 65);
  EXPECT_EQ((*cGame::s_cosTable)[0], 256);
  EXPECT_EQ((*cGame::s_cosTable)[32], 181);
  EXPECT_EQ((*cGame::s_cosTable)[64], 0);
  auto* sines = static_cast<IntArray*>(cGame::s_packArrayB);
  ASSERT_NE(sines, nullptr);
  ASSERT_EQ(sines->m_length, 65);
  EXPECT_EQ((*sines)[0], 0);
  EXPECT_EQ((*sines)[64], 256);

  // Layers 2 and 3 share tile set 0; layer 0 has tile set 1; 1 and 4 none.
  ASSERT_NE(demo::tileSet(0), nullptr);
  ASSERT_NE(demo::tileSet(2), nullptr);
  EXPECT_EQ(demo::tileSet(3), demo::tileSet(2));
  EXPECT_NE(demo::tileSet(0), demo::tileSet(2));
  EXPECT_EQ(demo::tileSet(1), nullptr);
  EXPECT_EQ(demo::tileSet(4), nullptr);
  // Layer 3 is 48 x 15 cells.
  EXPECT_EQ(cGame::s_worldWidth, 1920);
  EXPECT_EQ(cGame::s_worldHeight, 600);
  EXPECT_EQ(cGame::s_cameraMaxX, 1280);
  EXPECT_EQ(cGame::s_cameraMaxY, 120);

  // The hero, two props, the hook, a pick-up, the specials (checkpoint,
  // scattered text, exit, text page), a trigger by id and the plateau's
  // two enemies (a swooper and a rock crab), then the owners
  // of the nine shapes: the floor, the slope, the low ceiling, the plank,
  // the bar, the mushroom, the thorns and the world's two edge walls.
  ASSERT_EQ(cGame::s_actorCount, 21);
  std::vector<jint> types;
  for (jint i = 0; i < cGame::s_actorCount; ++i) {
    auto* a = static_cast<cActor*>(cGame::s_actors->get(i));
    EXPECT_EQ(a->m_id, i + 1);
    types.push_back(a->m_type);
  }
  EXPECT_EQ(types, (std::vector<jint>{1, 3, 3, 15, 12, 5, 5, 5, 5, 10, 4, 8, 2, 2, 2, 2, 2, 2, 2, 2, 2}));
  ASSERT_NE(cGame::s_hero, nullptr);
  EXPECT_EQ(cGame::s_hero->m_id, 1);
  EXPECT_EQ(cGame::s_cameraActor, cGame::s_hero);
  ASSERT_EQ(cGame::s_shapeCount, 9);
  // The shapes' bits: plain ground and walls, then one-way, ledge, bouncy
  // and harmful ground, then the plain edge walls.
  std::vector<jint> values;
  for (jint i = 0; i < 9; ++i) values.push_back((*cGame::s_shapeValues)[i]);
  EXPECT_EQ(values, (std::vector<jint>{0, 0, 0, 0x10, 0x200, 0x100, 0x80, 0, 0}));
  // The slope rises 80 px over 80 px from the floor's end: angle -32.
  IntArray* slope = cGame::shapePoints(1);
  ASSERT_NE(slope, nullptr);
  EXPECT_EQ(std::vector<jint>(&(*slope)[0], &(*slope)[0] + slope->m_length),
            (std::vector<jint>{0, 0, 80 * 256, -80 * 256, 1120 * 256, -80 * 256}));
  EXPECT_EQ((*cGame::shapeAngles(1))[0] & 255, 224);
  EXPECT_EQ(cGame::cinematicCount(), 0);

  // Every slot level 0 uses has its sprite; the hero plays one of them.
  EXPECT_EQ(uint64_t(cGame::s_usedSpriteSlots),
            (1u << 0) | (1u << 1) | (1u << 2) | (1u << 5) | (1u << 7) | (1u << 8) | (1u << 11) | (1u << 13) |
                (1u << 15));
  for (jint slot : {0, 1, 2, 5, 7, 8, 11, 13, 15}) EXPECT_NE(cGame::levelSprite(slot), nullptr) << slot;
  ASSERT_NE(cGame::s_hero->m_anim, nullptr);
  EXPECT_EQ(cGame::s_hero->m_anim->m_sprite, cGame::levelSprite(0));

  // The first world step snapped the camera onto the hero, clamped to the
  // world: the hero stands at x 200 on the floor at y 480.
  EXPECT_EQ(cGame::s_cameraX, 0);
  EXPECT_EQ(cGame::s_cameraY, 120);
}

TEST_F(DemoLevelTest, FirstFrameShowsBackgroundTilesAndHero) {
  // After the first step the hero is still falling the pixel onto the
  // floor; the figure checks below are made on its standing frame.
  cGame::s_hero->m_anim->setAnim(0, -1);
  Screen frame = newScreen();
  cGame::s_graphics = frame.g;
  cGame::paintLevel();
  const std::string png = testing::TempDir() + "demo_level0.png";
  writePng(frame, png);
  RecordProperty("frame", png);

  // Sky: nothing on any layer at game (100, 100), so the level's colour.
  EXPECT_EQ(at(frame, 100, 100), onScreen(0x50C040));
  EXPECT_EQ(at(frame, 600, 30), onScreen(0x50C040));

  // Known tiles, each compared with the tile painted alone: a dirt cell of
  // layer 3 (column 2, row 13) where the camera puts it, and a forest-wall
  // cell of the unscrolled background (column 1, row 8).
  Screen alone = newScreen();
  demo::tileSet(3)->paintFrame(alone.g, kDirtTile, gameX(2 * 40), gameY(13 * 40), 0);
  expectSameSquare(frame, alone, gameX(2 * 40), gameY(13 * 40));
  demo::tileSet(0)->paintFrame(alone.g, kForestWallTile, 40, 8 * 40, 0);
  expectSameSquare(frame, alone, 40, 8 * 40);

  // The hero's figure stands on its position: its suit 47 px and its belt
  // 35 px above its feet, on its middle column.
  const jint hx = gameX((cGame::s_hero->m_x + 128) >> 8), hy = gameY((cGame::s_hero->m_y + 128) >> 8);
  EXPECT_GT(hx, 150);
  EXPECT_LT(hx, 250);
  EXPECT_GT(hy, 330);
  EXPECT_LT(hy, 370);
  EXPECT_EQ(at(frame, hx, hy - 47), onScreen(kSuit));
  EXPECT_EQ(at(frame, hx, hy - 35), onScreen(kBelt));

  // The same frame with the hero hidden differs only inside the figure's
  // 36 x 92 box around it, and there in a good part of its pixels.
  cGame::s_hero->setFlags(cActor::kFlagHidden);
  Screen without = newScreen();
  cGame::s_graphics = without.g;
  cGame::paintLevel();
  int inside = 0, outside = 0;
  for (jint y = 0; y < 480; ++y)
    for (jint x = 0; x < 640; ++x) {
      if (at(frame, x, y) == at(without, x, y)) continue;
      const bool inBox = x >= hx - 18 && x < hx + 18 && y >= hy - 90 && y < hy + 2;
      (inBox ? inside : outside)++;
    }
  EXPECT_EQ(outside, 0);
  EXPECT_GT(inside, 36 * 92 / 3);
}
