// Checkpoints: the layout written behind the stored bytes, which ids count
// as a checkpoint, the hero and camera values that come back (bounds past
// 16 bits included), the actor records (spawned actors, removed and active
// ones, the animation stepped over), the camera afterwards, and a block
// too small for the level, whose writes and reads stop at its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "game/cgame.h"
#include "gamelib/tiles.h"
#include "tools/level_writer.h"
#include "world/actor_fixture.h"

namespace {

using T = VXLibPlayerTiles;

class CheckpointTest : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    installCosTable();
    cGame::s_saveBlock = ByteArray::create(cGame::kSaveBlockSize);
    ASSERT_NE(cGame::s_saveBlock, nullptr);
    cGame::s_level = 2;
    cGame::s_realTimeLevel = 0;
    T::tileSystemInit(640, 480, 40, 40);
    for (jint layer : {0, 2, 3, 4}) T::tileLayerInit(layer, 0);
    auto* layer3 = static_cast<IntArray*>(T::s_tileLayerParams->get(3));
    ASSERT_NE(layer3, nullptr);
    (*layer3)[T::kLayerWidth] = 4000;
    (*layer3)[T::kLayerHeight] = 2000;
    hero = static_cast<cHero*>(add(1, 1, 300, 400));
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(cGame::s_hero, hero);
  }

  static ByteArray* block() { return cGame::s_saveBlock; }
  static jint byteAt(jint pos) { return jint(uint8_t((*block())[pos])); }
  static void setId(jint lo, jint hi) {
    (*block())[11] = jbyte(lo);
    (*block())[12] = jbyte(hi);
  }
  // A player over the test sprite showing anim, with the mirror bits.
  void givePlayer(cActor* a, jint anim, jint mirror) {
    a->m_anim = VXLibPlayer::VXLibPlayer_sprite(testSprite(), 0, 0);
    ASSERT_NE(a->m_anim, nullptr);
    a->m_anim->m_anim = anim;
    a->m_anim->m_flags = mirror;
  }

  cHero* hero = nullptr;
  LogCapture log;
};

TEST_F(CheckpointTest, LevelStartWritesOnlyIdDifficultyAndFurthestLevel) {
  cGame::s_difficulty = 2;
  cHero::s_gunEnergy = 77;
  cGame::putByte(block(), 7, 5);
  cGame::putShort(block(), 11, 300);
  cGame::saveCheckpoint(0);
  EXPECT_EQ(cGame::getShort(block(), 11), 0);
  EXPECT_EQ(byteAt(10), 2);
  EXPECT_EQ(byteAt(7), 5) << "level 2 is below the furthest level";
  EXPECT_EQ(byteAt(13), 0) << "nothing of the level is written";
  cGame::putByte(block(), 7, 255);
  cGame::saveCheckpoint(-4);
  EXPECT_EQ(byteAt(7), 2) << "-1 (none reached) is raised to the level";
  EXPECT_EQ(cGame::getShort(block(), 11), -4);
}

TEST_F(CheckpointTest, LayoutWithAndWithoutCinematics) {
  cActor* zone = add(0, 9);
  cActor* marker = add(0, 10);
  marker->m_x = 0xABCD;
  ASSERT_EQ(zone->m_anim, nullptr);
  cHero::s_reducedMode = 1;
  cHero::s_gunEnergy = 0x1234;
  hero->m_energy = 200;
  cGame::s_cameraZone = zone;
  cGame::s_cameraMinX = -1;
  cGame::s_cameraMaxX = 40000;
  cGame::s_cameraMinY = 7;
  cGame::s_cameraMaxY = 0x10203;
  hero->m_flags = 0x2000001;
  hero->m_extraFlags = 0x55;
  hero->m_x = 0x12345;
  hero->m_y = -256;
  hero->m_angle = -3;
  givePlayer(hero, 3, 0);

  for (jint n : {0, 3}) {
    SCOPED_TRACE(n);
    cGame::s_cinematicFlags = n ? ByteArray::create(n) : nullptr;
    for (jint i = 0; i < n; ++i) (*cGame::s_cinematicFlags)[i] = jbyte(0x10 + i);
    cGame::saveCheckpoint(9);
    EXPECT_EQ(cGame::getShort(block(), 11), 9);
    for (jint i = 0; i < n; ++i) EXPECT_EQ(byteAt(13 + i), 0x10 + i);
    // Without cinematics the hero fields start at 13.
    const jint p = 13 + n;
    EXPECT_EQ(byteAt(p), 1);
    EXPECT_EQ(cGame::getShort(block(), p + 1), 0x1234);
    EXPECT_EQ(byteAt(p + 3), 200);
    EXPECT_EQ(cGame::getShort(block(), p + 4), 9);
    EXPECT_EQ(cGame::getInt(block(), p + 6), -1);
    EXPECT_EQ(cGame::getInt(block(), p + 10), 40000);
    EXPECT_EQ(cGame::getInt(block(), p + 14), 7);
    EXPECT_EQ(cGame::getInt(block(), p + 18), 0x10203);
    // The hero's record (entry 0, with its player), then the zone's.
    const jint r = p + 22;
    EXPECT_EQ(cGame::getInt(block(), r), 0x2000001);
    EXPECT_EQ(cGame::getInt(block(), r + 4), 0x55);
    EXPECT_EQ(cGame::getInt(block(), r + 8), 0x12345);
    EXPECT_EQ(cGame::getInt(block(), r + 12), -256);
    EXPECT_EQ(cGame::getShort(block(), r + 16), -3);
    EXPECT_EQ(cGame::getShort(block(), r + 18), 3);
    // The zone has no player: 18 bytes, so the marker's x is at 20 + 18 + 8.
    EXPECT_EQ(cGame::getInt(block(), r + 20 + 18 + 8), 0xABCD);
  }
}

TEST_F(CheckpointTest, OnlyPositiveIdsAreCheckpoints) {
  hero->m_energy = 90;
  cGame::saveCheckpoint(1);
  struct Case {
    jint lo, hi;
    bool restores;
  } cases[] = {{0x00, 0x80, false}, {0xFF, 0xFF, false}, {0x00, 0x00, false}, {0x01, 0x00, true},
               {0xFF, 0x7F, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lo << " " << c.hi);
    hero->m_energy = 33;
    setId(c.lo, c.hi);
    cGame::restoreCheckpoint();
    EXPECT_EQ(hero->m_energy, c.restores ? 90 : 33);
  }
}

TEST_F(CheckpointTest, HeroAndCameraValuesComeBack) {
  cActor* zone = add(0, 9);
  cActor* other = add(0, 4);
  hero->m_energy = 200;
  cHero::s_gunEnergy = -2;
  cHero::s_reducedMode = 1;
  cGame::s_cameraZone = zone;
  cGame::s_cameraMinX = -40000;
  cGame::s_cameraMaxX = 40000;
  cGame::s_cameraMinY = 3;
  cGame::s_cameraMaxY = 70000;
  hero->m_x = 3000 << 8;
  hero->m_y = 2000 << 8;
  cGame::saveCheckpoint(12);

  hero->m_energy = 5;
  cHero::s_gunEnergy = 50;
  cHero::s_reducedMode = 0;
  cGame::s_cameraZone = nullptr;
  cGame::s_cameraActor = other;
  cGame::s_cameraMode = 1;
  cGame::s_cameraX = cGame::s_cameraY = 0;
  hero->m_x = hero->m_y = 0;
  hero->m_behaviourTable = 4;
  cGame::restoreCheckpoint();

  EXPECT_EQ(hero->m_energy, -56) << "one byte, read back signed";
  EXPECT_EQ(cHero::s_gunEnergy, -2);
  EXPECT_EQ(cHero::s_reducedMode, 1);
  EXPECT_EQ(hero->m_behaviourTable, 0);
  EXPECT_EQ(hero->m_state, 0);
  EXPECT_EQ(cGame::s_cameraMinX, -40000);
  EXPECT_EQ(cGame::s_cameraMaxX, 40000);
  EXPECT_EQ(cGame::s_cameraMinY, 3);
  EXPECT_EQ(cGame::s_cameraMaxY, 70000);
  // The camera follows the hero again, in follow mode, with the zone in
  // control in state 194.
  EXPECT_EQ(cGame::s_cameraActor, hero);
  EXPECT_EQ(cGame::s_cameraMode, 0);
  EXPECT_EQ(cGame::s_cameraZone, zone);
  EXPECT_EQ(zone->m_state, 194);
  // The camera step snapped to its target (a follow step would move at a
  // limited speed from where the camera was).
  EXPECT_EQ(cGame::s_cameraX, std::clamp(cGame::s_cameraTargetX, -40000, 40000));
  EXPECT_EQ(cGame::s_cameraY, std::clamp(cGame::s_cameraTargetY, 3, 70000));
  EXPECT_EQ(hero->m_x, 3000 << 8);
  EXPECT_GT(cGame::s_cameraX, 2000) << "near the hero, far from where the camera was";
}

TEST_F(CheckpointTest, ActorRecordsOnRestore) {
  cActor* removed = add(0, 5);
  cActor* active = add(0, 6);
  cActor* idle = add(0, 7);
  cActor* spawnedEarly = cActor::spawn(0, -1, 0, 0);
  ASSERT_NE(spawnedEarly, nullptr);
  cActor* last = add(0, 30);
  removed->m_flags = cActor::kFlagRemoved | cActor::kFlagActive | 0x10;
  active->m_flags = cActor::kFlagActive | 0x1;
  active->m_x = 1000 << 8;
  givePlayer(active, 2, 0);
  idle->m_flags = 0x40;
  last->m_y = 77 << 8;
  cGame::s_cinematicFlags = ByteArray::create(2);
  (*cGame::s_cinematicFlags)[0] = 0x07;
  (*cGame::s_cinematicFlags)[1] = 0x02;
  cGame::saveCheckpoint(30);

  // Changes after the save, and an actor spawned after it.
  for (cActor* a : {removed, active, idle, last}) a->m_flags = 0;
  active->m_x = 0;
  last->m_y = 0;
  active->m_anim->m_anim = 0;
  active->m_anim->m_flags = 2;
  cActor* spawnedLate = cActor::spawn(0, -1, 0, 0);
  ASSERT_NE(spawnedLate, nullptr);
  (*cGame::s_cinematicFlags)[0] = 0;
  (*cGame::s_cinematicFlags)[1] = 0;
  cGame::restoreCheckpoint();

  // The cinematic flags as saved, bit 1 cleared.
  EXPECT_EQ((*cGame::s_cinematicFlags)[0], 0x05);
  EXPECT_EQ((*cGame::s_cinematicFlags)[1], 0x00);

  // Spawned actors are gone from the table and the lists.
  for (cActor* s : {spawnedEarly, spawnedLate}) {
    for (jint i = 0; i < cGame::s_actorCount; ++i) EXPECT_NE(cGame::s_actors->get(i), s);
    for (jint list = 0; list < cActor::kListCount; ++list) EXPECT_FALSE(s->isInList(list));
  }
  EXPECT_EQ(tableIds(), (std::vector<jint>{1, 5, 6, 7, 30}));
  // Saved removed: its flags back, not activated.
  EXPECT_EQ(removed->m_flags, cActor::kFlagRemoved | cActor::kFlagActive | 0x10);
  EXPECT_FALSE(removed->isInList(cActor::kListActive));
  // Saved active: activated again into the active list.
  EXPECT_EQ(active->m_flags, cActor::kFlagActive | 0x1);
  EXPECT_TRUE(active->isInList(cActor::kListActive));
  EXPECT_EQ(active->m_x, 1000 << 8);
  // The animation number is stepped over; the mirror bits come from the
  // flags.
  EXPECT_EQ(active->m_anim->m_anim, 0);
  EXPECT_EQ(active->m_anim->m_flags & 3, 1);
  EXPECT_EQ(idle->m_flags, 0x40);
  EXPECT_FALSE(idle->isInList(cActor::kListActive));
  // The records after the spawned actor's place line up.
  EXPECT_EQ(last->m_y, 77 << 8);
}

TEST_F(CheckpointTest, ASpawnedActorAtEntryZeroDoesNotStopTheRestore) {
  cGame::clearActorTable();
  cActor* first = cActor::spawn(0, -1, 0, 0);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(cGame::s_actors->get(0), first);
  cActor* second = cActor::spawn(0, -1, 0, 0);
  ASSERT_NE(second, nullptr);
  cGame::putShort(block(), 11, 3);
  cGame::restoreCheckpoint();
  // The removal leaves entry 0 (it never searches it) but takes the rest.
  EXPECT_EQ(cGame::s_actorCount, 1);
  EXPECT_EQ(cGame::s_actors->get(0), first);
  EXPECT_EQ(cGame::s_actors->get(1), nullptr);
}

TEST_F(CheckpointTest, ALevelTooLargeForTheBlockStopsAtItsEnd) {
  // 19,000 cinematics: the actor records start at 19,035; 81 records of 18
  // bytes fit before 20,493, the 82nd does not.
  const jint n = 19000;
  cGame::s_cinematicFlags = ByteArray::create(n);
  ASSERT_NE(cGame::s_cinematicFlags, nullptr);
  std::vector<cActor*> actors;
  for (jint id = 2; id <= 100; ++id) {
    cActor* a = add(0, id);
    ASSERT_NE(a, nullptr);
    a->m_x = id << 8;
    actors.push_back(a);
  }
  hero->m_x = 555;
  ASSERT_EQ(hero->m_anim, nullptr);
  ASSERT_EQ(actors[0]->m_anim, nullptr);
  cGame::saveCheckpoint(2);
  EXPECT_EQ(getPendingException(), nullptr);
  EXPECT_TRUE(log.contains("would pass the save block's end"));
  EXPECT_EQ(block()->m_length, cGame::kSaveBlockSize);
  // The last record written ends inside the block: hero + 80 actors.
  EXPECT_EQ(cGame::getInt(block(), 19035 + 80 * 18 + 8), 81 << 8);

  for (cActor* a : actors) a->m_x = 0;
  hero->m_x = 0;
  log.clear();
  cGame::restoreCheckpoint();
  EXPECT_EQ(getPendingException(), nullptr);
  EXPECT_TRUE(log.contains("would pass the save block's end"));
  EXPECT_EQ(hero->m_x, 555);
  EXPECT_EQ(actors[79]->m_x, 81 << 8) << "the last record inside the block is read";
  EXPECT_EQ(actors[80]->m_x, 0) << "the record that would pass the end is not";

  // With no room even for the hero fields, only the id is written.
  cGame::s_cinematicFlags = ByteArray::create(20470);
  log.clear();
  cGame::saveCheckpoint(3);
  EXPECT_EQ(getPendingException(), nullptr);
  EXPECT_EQ(cGame::getShort(block(), 11), 3);
  EXPECT_TRUE(log.contains("leave no room"));
  cGame::restoreCheckpoint();
  EXPECT_EQ(getPendingException(), nullptr);
}

// The restart after a lost life puts the level back to its checkpoint and
// refills the hero; a restart from the beginning, or one without a
// checkpoint, writes the level-start checkpoint again. Both load the
// options from the block.
TEST_F(CheckpointTest, RestartRestoresTheCheckpointOrStartsAfresh) {
  ASSERT_NE(cGame::s_levelShapeEntries, nullptr);
  (*cGame::s_levelShapeEntries)[2] = -1;
  cGame::s_levelActorData = byteArray(
      writeLevelActorRecords({{1, 1, 1000, 580, 0, 0}, {3, 2, 200, 500, 0, 0}, {3, 3, 1800, 500, 0, 0}}));
  struct Case {
    const char* name;
    bool fromCheckpoint;
    jint id;
    bool restored;
  } cases[] = {
      {"from the checkpoint", true, 2, true},
      {"from the beginning", false, 2, false},
      {"no checkpoint saved", true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cGame::restartLevel(false);
    cActor* prop = cGame::getActorById(2);
    ASSERT_NE(prop, nullptr);
    ASSERT_NE(cGame::s_hero, nullptr);
    prop->m_x = 1234 << 8;
    cGame::s_hero->m_energy = 40;
    cGame::s_difficulty = 2;
    cGame::saveCheckpoint(c.id);
    cGame::s_difficulty = 1;

    cGame::restartLevel(c.fromCheckpoint);
    prop = cGame::getActorById(2);
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(prop->m_x, (c.restored ? 1234 : 200) << 8);
    if (c.restored) {
      EXPECT_EQ(cGame::s_hero->m_energy, 100) << "refilled, not the saved 40";
    }
    EXPECT_EQ(cGame::s_difficulty, 2);
    EXPECT_EQ(cGame::getShort(block(), 11), c.restored ? 2 : 0);
    EXPECT_EQ(getPendingException(), nullptr);
  }
}

}  // namespace
