// The level's tile sets, the reset of the per-level statics, the world
// step and the restart of a level from the data in memory.
#include <string>
#include <vector>

#include "gamelib/tiles.h"
#include "tools/level_writer.h"
#include "world/shape_fixture.h"

namespace {

using T = VXLibPlayerTiles;
using Bytes = std::vector<uint8_t>;

// Tile layer 3 of the fixture level: 50 x 25 cells, a world of 2000 x 1000.
constexpr jint kMapColumns = 50;
constexpr jint kMapRows = 25;

TileMapSource fixtureMap(int columns, int rows) {
  TileMapSource m;
  m.width = columns;
  m.height = rows;
  m.cells.assign(size_t(columns * rows), 0);
  return m;
}

}  // namespace

// The runtime over an archive with a tile-set pack (pool text 144, entry 0
// the actor test sprite of three frames, entry 1 a sprite of one module and
// no frames) and a shape pack (pool text 152, entry 0 one floor shape of
// value 7 from (0, 600) to (2000, 600)). Level 0 with tile layers 0 and 3
// loaded, actor data in memory of a hero (id 1) and two props (ids 2 and
// 3); there is no level pack, so nothing can read the level's data again.
class LevelRestartTest : public ShapeTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    std::vector<ArchiveEntry> files = writePack(
        "/tiles", {PackEntrySource::plain(writeSprite(testSpriteSource())), PackEntrySource::plain(oneModuleSprite())});
    std::vector<ArchiveEntry> shapes = writePack(
        "/shapes", {PackEntrySource::plain(writeShapeEntry({1, {{{7}, {{0, 600}, {2000, 600}}}}}))});
    files.insert(files.end(), shapes.begin(), shapes.end());
    std::vector<std::string> pool = poolStrings();
    pool[144] = "/tiles";
    pool[152] = "/shapes";
    files.push_back(poolEntry(pool));
    writeArchive(files);
    start();
    publishBehaviourTables();
    installCosTable();
    cGame::s_actors = ObjectArray::create(0, cGame::kActorTableSize);
    cGame::s_actorCount = 0;
    cGame::s_frameMs = cGame::kFixedFrameMs;
    cGame::s_frameFactor = cGame::kFixedFrameFactor;
    cGame::s_difficulty = 1;
    cGame::s_level = 0;
    cGame::s_realTimeLevel = 0;
    cGame::s_frameCounter = 1;
  }

  static Bytes oneModuleSprite() { return writeSprite(imageSprite({{2, 2}}, {{1, 2, 3, 4}}, 0x1600)); }

  // Tile layers 0 (repeating, 640 x 480) and 3 (the world) as the loading
  // step sets them up.
  void loadLayers() {
    T::tileSystemInit(640, 480, 40, 40);
    ASSERT_TRUE(T::s_tileLayersReady);
    Bsprite* tiles = testSprite();
    const TileMapSource back = fixtureMap(16, 12), world = fixtureMap(kMapColumns, kMapRows);
    T::tileLayerLoad(0, byteArray(writeTileMapHeader(back)), byteArray(writeTileMapCells(back)), nullptr, tiles, 0,
                     16, 1, 1);
    T::tileLayerLoad(3, byteArray(writeTileMapHeader(world)), byteArray(writeTileMapCells(world)), nullptr, tiles,
                     0, 16, 0, 0);
  }

  // The level phase's order after the tile layers: reset, actors, shapes,
  // per-type set-up, camera bounds, the first world step and the snap.
  void loadLevel(const Bytes& actorData) {
    loadLayers();
    cGame::resetLevelState(1);
    cGame::s_levelActorData = byteArray(actorData);
    cGame::loadLevelActors();
    cGame::loadCollisionShapes();
    for (jint i = 0; i < cGame::s_actorCount; ++i) static_cast<cActor*>(cGame::s_actors->get(i))->initByType();
    cGame::s_worldWidth = kMapColumns * 40;
    cGame::s_worldHeight = kMapRows * 40;
    cGame::s_cameraMaxX = cGame::s_worldWidth - 640;
    cGame::s_cameraMaxY = cGame::s_worldHeight - 480;
    cGame::updateLevel();
    cGame::s_cameraSnap = 1;
  }

  static Bytes heroAndProps() {
    return writeLevelActorRecords({{1, 1, 1000, 580, 0, 0}, {3, 2, 200, 500, 0, 0}, {3, 3, 1800, 500, 0, 0}});
  }

  static IntArray* params(jint layer) { return static_cast<IntArray*>(T::s_tileLayerParams->get(layer)); }
  static Bsprite* tileset(jint layer) { return static_cast<Bsprite*>(cGame::s_tileSets->get(layer)); }
};

// Layers naming one entry share one sprite: layer 3 layer 2's, layer 4
// layer 2's or else layer 3's; layer 0 always has its own, and a layer the
// level lacks is not loaded.
TEST_F(LevelRestartTest, TileSetsAreSharedByEntry) {
  struct Case {
    const char* name;
    jint entries[5];                 // layers 0 to 4 of the level
    jint frames[5];                  // frame count of each layer's sprite; -1 none
    std::vector<std::vector<jint>> same;  // groups of layers holding one object
  };
  const Case cases[] = {
      {"2, 3, 4 on one entry", {-1, -1, 0, 0, 0}, {-1, -1, 3, 3, 3}, {{2, 3, 4}}},
      {"4 on 3's entry, not 2's", {1, -1, 0, 1, 1}, {0, -1, 3, 0, 0}, {{3, 4}, {0}, {2}}},
      {"3 without 2, 4 on 3's", {0, -1, -1, 0, 0}, {3, -1, -1, 3, 3}, {{3, 4}, {0}}},
      {"4 on 2's entry past 3's", {-1, -1, 1, 0, 1}, {-1, -1, 0, 3, 0}, {{2, 4}, {3}}},
  };
  ASSERT_NE(cGame::s_tileSets, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (jint layer = 0; layer < 5; ++layer) {
      (*cGame::s_levelLayerEntries)[5 * 5 + layer] = c.entries[layer];
      cGame::s_tileSets->set(layer, nullptr);
    }
    cGame::s_level = 5;
    cGame::openPack(getStringConstant(144));
    cGame::loadLevelTilesets();
    cGame::closePack();
    for (jint layer = 0; layer < 5; ++layer) {
      SCOPED_TRACE(layer);
      if (c.frames[layer] < 0) {
        EXPECT_EQ(tileset(layer), nullptr);
        continue;
      }
      ASSERT_NE(tileset(layer), nullptr);
      EXPECT_EQ(tileset(layer)->getFrameCount(), c.frames[layer]);
      EXPECT_EQ(tileset(layer)->m_cachePool, 0);
    }
    // Each group is one object, and different groups are different ones.
    for (size_t g = 0; g < c.same.size(); ++g) {
      for (jint layer : c.same[g]) EXPECT_EQ(tileset(layer), tileset(c.same[g][0])) << "layer " << layer;
      for (size_t h = g + 1; h < c.same.size(); ++h) EXPECT_NE(tileset(c.same[g][0]), tileset(c.same[h][0]));
    }
  }
}

// An entry the pack lacks leaves that layer without a tile set; the other
// layers still load.
TEST_F(LevelRestartTest, AnUnreadableTileSetEntryLeavesOnlyThatLayerEmpty) {
  for (jint layer = 0; layer < 5; ++layer) (*cGame::s_levelLayerEntries)[5 * 5 + layer] = layer == 0 ? 9 : 0;
  cGame::s_level = 5;
  cGame::openPack(getStringConstant(144));
  cGame::loadLevelTilesets();
  cGame::closePack();
  EXPECT_EQ(tileset(0), nullptr);
  ASSERT_NE(tileset(2), nullptr);
  EXPECT_EQ(tileset(3), tileset(2));
  EXPECT_EQ(tileset(4), tileset(2));
}

// The world size and the camera bounds: tile layer 3's pixel size, the
// motion constants on real-time levels, both maxima 0 with clearBounds (the
// size is then left as it was).
TEST_F(LevelRestartTest, ResetSetsWorldSizeAndBounds) {
  loadLayers();
  struct Case {
    jint level;
    bool realTime;
    bool clearBounds;
    jint width, height, maxX, maxY;
  };
  const Case cases[] = {
      {0, false, false, 2000, 1000, 1360, 520},
      {1, true, false, 256000, 9216000, 256000 - 640, 9216000 - 480},
      {0, false, true, 77, 88, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << " " << c.clearBounds);
    cGame::s_level = c.level;
    cGame::s_realTimeLevel = c.realTime;
    cGame::s_worldWidth = 77;
    cGame::s_worldHeight = 88;
    cGame::s_cameraMinX = cGame::s_cameraMinY = 5;
    cGame::s_cameraMaxX = cGame::s_cameraMaxY = 99;
    cGame::resetLevelState(c.clearBounds);
    EXPECT_EQ(cGame::s_worldWidth, c.width);
    EXPECT_EQ(cGame::s_worldHeight, c.height);
    EXPECT_EQ(cGame::s_cameraMinX, 0);
    EXPECT_EQ(cGame::s_cameraMinY, 0);
    EXPECT_EQ(cGame::s_cameraMaxX, c.maxX);
    EXPECT_EQ(cGame::s_cameraMaxY, c.maxY);
  }
}

// Every per-level static the reset names goes back to its start value.
TEST_F(LevelRestartTest, ResetClearsThePerLevelStatics) {
  loadLayers();
  Rooted<cActor> a = create(3, 7);
  Rooted<cSubmarine> sub = static_cast<cSubmarine*>(create(36, 8));
  Rooted<IntArray> oldView = cGame::s_viewRect;
  Rooted<IntArray> oldCounters = IntArray::create(6);
  cGame::s_levelCounters = oldCounters;
  (*cGame::s_levelCounters)[0] = 1234;
  cGame::s_triggerPulse = 1;
  cGame::s_triggerPulseFrames = 9;
  cGame::s_ringPhase = 100;
  cGame::s_cameraActor = cGame::s_cameraZone = cActor::s_tempActor = cActor::s_tempActor2 = cActor::s_doorEffect = a;
  cHero::s_shotEffect = cHero::s_hitEffect = cHero::s_target = a;
  cHero::s_gunRefill = a;
  cGame::s_layerBobY = 12;
  cGame::s_layerBobDir = 1;
  cGame::s_backdropSwingDir = -1;
  T::tileLayerSetPosition(0, 30, 40);
  cGame::s_cameraX = cGame::s_cameraY = cGame::s_cameraTargetX = cGame::s_cameraTargetY = 50;
  cGame::s_shakeX = cGame::s_shakeY = 3;
  cGame::s_cameraMode = 1;
  cHero::s_inFrontZone = cHero::s_reducedMode = cGame::s_timerShown = 1;
  cSubmarine::s_thrusterAnim = VXLibPlayer::create();
  cHero::s_vehicle = sub;
  cGame::s_blockingCinematics = 2;

  cGame::resetLevelState(0);

  EXPECT_EQ(cGame::s_triggerPulse, 0);
  EXPECT_EQ(cGame::s_triggerPulseFrames, 0);
  EXPECT_EQ(cGame::s_ringPhase, 0);
  for (cActor* ref : {cGame::s_cameraActor, cGame::s_cameraZone, cActor::s_tempActor, cActor::s_tempActor2,
                      cActor::s_doorEffect, cHero::s_shotEffect, cHero::s_hitEffect, cHero::s_target})
    EXPECT_EQ(ref, nullptr);
  EXPECT_EQ(cHero::s_gunRefill, nullptr);
  EXPECT_EQ(cGame::s_layerBobY, 0);
  EXPECT_EQ(cGame::s_layerBobDir, -1);
  EXPECT_EQ(cGame::s_backdropSwingDir, 1);
  EXPECT_EQ((*params(0))[T::kScrollX], 0);
  EXPECT_EQ((*params(0))[T::kScrollY], 0);
  ASSERT_NE(cGame::s_viewRect, nullptr);
  EXPECT_NE(cGame::s_viewRect, oldView.get());
  EXPECT_EQ(cGame::s_viewRect->m_length, 4);
  for (jint v : {cGame::s_cameraX, cGame::s_cameraY, cGame::s_cameraTargetX, cGame::s_cameraTargetY, cGame::s_shakeX,
                 cGame::s_shakeY, cGame::s_cameraMode})
    EXPECT_EQ(v, 0);
  EXPECT_EQ(cHero::s_inFrontZone, 0);
  EXPECT_EQ(cHero::s_reducedMode, 0);
  EXPECT_EQ(cGame::s_timerShown, 0);
  EXPECT_EQ(cSubmarine::s_thrusterAnim, nullptr);
  EXPECT_EQ(cHero::s_vehicle, nullptr);
  ASSERT_NE(cGame::s_levelCounters, nullptr);
  EXPECT_NE(cGame::s_levelCounters, oldCounters.get());
  EXPECT_EQ(cGame::s_levelCounters->m_length, 6);
  EXPECT_EQ((*cGame::s_levelCounters)[0], 0);
  EXPECT_EQ(cGame::s_blockingCinematics, 0);
}

// The gun energy of a world step: +1 every 6 frames below 100, an empty gun
// back to 1 every 12 frames (after the recharge test, so 0 gives 1 and not
// 2), and a pending bonus handed over 2 units a step without a limit.
TEST_F(LevelRestartTest, WorldStepRefillsTheGun) {
  loadLevel(heroAndProps());
  struct Case {
    jint energy, bonus, frame, wantEnergy, wantBonus;
  };
  const Case cases[] = {
      {50, 0, 6, 51, 0},  {50, 0, 7, 50, 0},   {0, 0, 12, 1, 0},   {0, 0, 6, 0, 0},    {99, 0, 6, 100, 0},
      {100, 0, 6, 100, 0}, {50, 5, 1, 52, 3},  {100, 5, 1, 102, 3}, {50, 1, 6, 53, -1}, {0, 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.energy << " " << c.bonus << " " << c.frame);
    cHero::s_gunEnergy = c.energy;
    cHero::s_gunBonus = c.bonus;
    cGame::s_frameCounter = c.frame;
    cGame::updateLevel();
    EXPECT_EQ(cHero::s_gunEnergy, c.wantEnergy);
    EXPECT_EQ(cHero::s_gunBonus, c.wantBonus);
  }
}

// A world step advances the level clock by the frame time and moves the
// camera (the view rectangle follows it).
TEST_F(LevelRestartTest, WorldStepAdvancesClockAndCamera) {
  loadLevel(heroAndProps());
  const jint clock = (*cGame::s_levelCounters)[0];
  EXPECT_EQ(clock, cGame::kFixedFrameMs);  // the loading's first step
  cGame::s_frameMs = 37;
  cGame::s_cameraX = 0;
  cGame::updateLevel();
  EXPECT_EQ((*cGame::s_levelCounters)[0], clock + 37);
  EXPECT_GT(cGame::s_cameraX, 0);
  EXPECT_EQ((*cGame::s_viewRect)[0], cGame::s_cameraX * 256);
}

// A restart rebuilds the actors from the data in memory and the shapes from
// the shape pack, resets the scene and the cinematics, runs one world step
// and leaves the snap set, with the camera already on its target.
TEST_F(LevelRestartTest, RestartRebuildsFromMemoryAndSnapsTheCamera) {
  Bytes cinematic = writeCinematics({{40, {{2, 2, {{0, {}}, {30, {}}}}}}});
  cGame::loadCinematics(byteArray(cinematic));
  loadLevel(heroAndProps());
  ASSERT_EQ(tableIds(), (std::vector<jint>{1, 2, 3, 4}));
  ASSERT_EQ(cGame::s_shapeCount, 1);

  // Play on: the hero moves, an actor is removed, the shapes are lost, the
  // cinematic runs, the background is hidden, the camera moves.
  cGame::s_hero->m_x = 100 * 256;
  cGame::removeActor(static_cast<cActor*>(cGame::s_actors->get(2)));
  cGame::s_shapeCount = 0;
  cGame::s_shapeValues = nullptr;
  (*cGame::s_cinematicFrames)[0] = 12;
  cGame::s_backdropHidden = 1;
  cGame::s_cameraX = 3;
  cGame::s_cameraY = 4;
  cGame::s_cameraSnap = 0;
  cGame::s_levelCounters = IntArray::create(6);
  (*cGame::s_levelCounters)[0] = 99999;

  cGame::restartLevel(0);

  EXPECT_EQ(tableIds(), (std::vector<jint>{1, 2, 3, 4}));
  ASSERT_NE(cGame::s_hero, nullptr);
  EXPECT_EQ(cGame::s_hero, static_cast<cHero*>(cGame::s_actors->get(0)));
  EXPECT_EQ(cGame::s_hero->m_x, 1000 * 256);
  EXPECT_EQ(cGame::s_cameraActor, cGame::s_hero);
  ASSERT_EQ(cGame::s_shapeCount, 1);
  EXPECT_EQ(cGame::shapeValue(0), 7);
  auto* shapeActor = static_cast<cActor*>(cGame::s_actors->get(3));
  EXPECT_EQ(shapeActor->m_type, 2);
  EXPECT_EQ(shapeActor->recordValue(7), 0);
  EXPECT_EQ((*cGame::s_cinematicFrames)[0], -1);
  EXPECT_EQ(cGame::findCinematicIndex(40), 0);
  EXPECT_EQ(cGame::s_backdropHidden, 0);
  // One world step after the reset: the clock shows one frame.
  EXPECT_EQ((*cGame::s_levelCounters)[0], cGame::kFixedFrameMs);
  // The world size came back from tile layer 3.
  EXPECT_EQ(cGame::s_cameraMaxX, 1360);
  EXPECT_EQ(cGame::s_cameraMaxY, 520);
  // The hero's creation asked for a snap, the world step took it, and the
  // restart asks again for the first painted frame.
  EXPECT_EQ(cGame::s_cameraSnap, 1);
  EXPECT_EQ(cGame::s_cameraX, cGame::s_cameraTargetX);
  EXPECT_EQ(cGame::s_cameraY, cGame::s_cameraTargetY);
  EXPECT_EQ(cGame::s_cameraSpeedX, 0);
  EXPECT_GT(cGame::s_cameraX, 0);

  // The rebuilt actors went through their per-type set-up: the hero's
  // maximum energy is set there.
  EXPECT_EQ(cGame::s_hero->m_maxEnergy, 100);
}

// The sprite slots of kind-3 cinematic tracks, read with the cinematics
// before the actors, stay in the level's slot set when the actors load and
// at every restart; the next level's cinematics replace them.
TEST_F(LevelRestartTest, CinematicSpriteSlotsSurviveActorLoading) {
  cGame::loadCinematics(byteArray(writeCinematics({{40, {{3, 30, {{0, {}}}}}}, {41, {{3, 3, {{0, {}}}}}}})));
  loadLevel(heroAndProps());
  const jlong cinematic = (jlong(1) << 30) | (jlong(1) << 3);
  EXPECT_EQ(cGame::s_usedSpriteSlots & cinematic, cinematic);
  EXPECT_EQ(cGame::s_usedSpriteSlots & 0xA105, 0xA105);  // level 0's own slots

  cGame::restartLevel(0);
  EXPECT_EQ(cGame::s_usedSpriteSlots & cinematic, cinematic);

  cGame::loadCinematics(byteArray(writeCinematics({{40, {{2, 2, {{0, {}}}}}}})));
  cGame::loadLevelActors();
  EXPECT_EQ(cGame::s_usedSpriteSlots & cinematic, 0);
}
