// Level loading: the actor table from the level's actor records and the
// collision shapes with their type-2 actors, including data that is cut
// short or malformed and a table that fills up.
#include <string>
#include <vector>

#include "world/shape_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the low byte first and keeps just the low 16 bits, so a negative value goes out in two's
// complement: -2 becomes FE FF, and 65535 becomes FF FF. Whether it comes back signed is up to the
// reader.
void put16(Bytes& out, jint v) {
  out.push_back(uint8_t(v & 0xFF));
  out.push_back(uint8_t((v >> 8) & 0xFF));
}

// Actor records: a count byte and the values, little-endian.
Bytes actorRecords(const std::vector<std::vector<jint>>& records) {
  Bytes out;
  for (const auto& r : records) {
    // The count is a single byte and is followed by two bytes per value, so a record of 6 values
    // takes 13 bytes. The byte offsets expected in the log messages are worked out from this.
    out.push_back(uint8_t(r.size()));
    for (jint v : r) put16(out, v);
  }
  return out;
}

// One shape for shapeEntry. The points are absolute pixels, and values must hold exactly as many
// entries as the V passed along with it; shapeEntry doesn't check this, and a mismatch would shift
// all that follows.
struct ShapeSrc {
  std::vector<jint> values;
  std::vector<std::pair<jint, jint>> points;
};

// A shape entry: N, V, then per shape V values, M and the points.
Bytes shapeEntry(const std::vector<ShapeSrc>& shapes, jint v) {
  // The header is 4 bytes. A shape with 2 values and 2 points then takes 4 + 2 + 8 = 14 bytes, so
  // a second shape after it starts at byte 18.
  Bytes out;
  put16(out, jint(shapes.size()));
  put16(out, v);
  for (const ShapeSrc& s : shapes) {
    for (jint x : s.values) put16(out, x);
    put16(out, jint(s.points.size()));
    for (auto [x, y] : s.points) {
      put16(out, x);
      put16(out, y);
    }
  }
  return out;
}

// A null array gives an empty vector, so a comparison fails cleanly instead of crashing. It also
// makes null and empty look alike: where that matters, the test checks the pointer itself.
std::vector<jint> elems(const ShortArray* a) {
  std::vector<jint> v;
  for (jint i = 0; a && i < a->m_length; ++i) v.push_back((*a)[i]);
  return v;
}
std::vector<jint> elems(const IntArray* a) {
  std::vector<jint> v;
  for (jint i = 0; a && i < a->m_length; ++i) v.push_back((*a)[i]);
  return v;
}

}  // namespace

// Feeds byte data built in memory to the loaders: actors through s_levelActorData, shapes straight
// to loadShapesFromEntry. Shape actors are appended to the table loadActors has just filled, so a
// test that uses both calls loadActors first.
class LevelLoadTest : public ShapeTest {
 protected:
  void SetUp() override {
    ShapeTest::SetUp();
    cGame::s_level = 0;
    cGame::s_realTimeLevel = 0;
  }
  void loadActors(const Bytes& data) {
    cGame::s_levelActorData = byteArray(data);
    cGame::loadLevelActors();
  }
  // Takes a position in the table, not an id: with ids from 1 up without gaps, id 650 is at
  // position 649.
  static cActor* entry(jint i) { return static_cast<cActor*>(cGame::s_actors->get(i)); }
  // Type 3 props with ids 1 .. n.
  static std::vector<std::vector<jint>> props(jint n) {
    std::vector<std::vector<jint>> r;
    // The six values are type, id, x, y, flags and extra flags. Consecutive ids let a test predict
    // the id the next shape actor gets, n + 1.
    for (jint id = 1; id <= n; ++id) r.push_back({3, id, 10 * id, 20, 0, 0});
    return r;
  }
};

TEST_F(LevelLoadTest, ActorsAreCreatedByTypeAndSortedById) {
  // The ids are deliberately out of order, so the table order checked below can come only from the
  // sort. The last record has two values beyond the usual six, which must survive in m_record.
  loadActors(actorRecords({
      {3, 6, 65535, 20, 1, 4},  // x and y are 0 to 65535
      {1, 2, 100, 50, 0, 0},
      {14, 4, 0, 0, 0, 0},
      {21, 1, 0, 0, 0, 0},
      {16, 9, 0, 0, 0, 0},  // skipped type
      {36, 5, 0, 0, 0, 0},
      {4, 3, 0, 0, 0, 0, 0, 77},
  }));
  ASSERT_EQ(tableIds(), (std::vector<jint>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(cGame::s_actorIdBase, 1);
  EXPECT_EQ(entry(0)->classId(), kClass_cEnemy);
  EXPECT_EQ(entry(1)->classId(), kClass_cHero);
  EXPECT_EQ(entry(2)->classId(), kClass_cEnemy);
  EXPECT_EQ(entry(3)->classId(), kClass_cEnemy);
  EXPECT_EQ(entry(4)->classId(), kClass_cSubmarine);
  EXPECT_EQ(entry(5)->classId(), kClass_cActor);
  EXPECT_EQ(cGame::s_hero, static_cast<cHero*>(entry(1)));
  EXPECT_EQ(cGame::s_altPlayer, entry(3));
  EXPECT_EQ(cGame::s_type21Actor, entry(0));
  EXPECT_EQ(elems(entry(2)->m_record), (std::vector<jint>{4, 3, 0, 0, 0, 0, 0, 77}));
  // x is read unsigned and turned into 8.8 fixed point: 65535 * 256 = 16776960. Read as signed it
  // would be -1, giving -256.
  EXPECT_EQ(entry(5)->m_x, 65535 * 256);
  EXPECT_EQ(entry(5)->m_y, 20 * 256);
  EXPECT_EQ(entry(5)->m_flags, 1);
  EXPECT_EQ(entry(5)->m_extraFlags, 4);
  EXPECT_EQ(listIds(cActor::kListAll).size(), 6u);
  EXPECT_EQ(cGame::getActorById(9), nullptr);
}

TEST_F(LevelLoadTest, OnlySkippedTypesGiveAnEmptyTableAndTheLevelsSpriteSlots) {
  struct Case {
    jint level;
    bool realTime;
    jlong slots;
  };
  for (const Case& c : {Case{0, false, 0xA105}, Case{1, true, 0x202084}, Case{5, false, 0xA005}}) {
    SCOPED_TRACE(c.level);
    cGame::s_level = c.level;
    cGame::s_realTimeLevel = c.realTime;
    // Both fields start from values the load must treat differently: with no actor in the table
    // there is no lowest id, so the base stays 37, while the slot mask, with every bit set
    // beforehand, must be replaced rather than added to.
    cGame::s_actorIdBase = 37;
    cGame::s_usedSpriteSlots = -1;
    // Two values, type and id, are enough for these records, since they are skipped by their type.
    loadActors(actorRecords({{16, 1}, {17, 2}, {26, 3}, {27, 4}, {50, 5}, {59, 6}, {60, 7}}));
    EXPECT_EQ(cGame::s_actorCount, 0);
    EXPECT_EQ(cGame::s_actorIdBase, 37);
    EXPECT_EQ(cGame::s_hero, nullptr);
    EXPECT_TRUE(listIds(cActor::kListAll).empty());
    EXPECT_EQ(cGame::s_usedSpriteSlots, c.slots);
  }
}

TEST_F(LevelLoadTest, BadOrCutRecordsStopReadingAndKeepEarlierOnes) {
  // Two records of 13 bytes each, so the bad one starts at byte 26, the offset the log must name.
  const Bytes two = actorRecords({{3, 1, 0, 0, 0, 0}, {3, 2, 0, 0, 0, 0}});
  struct Case {
    const char* name;
    Bytes tail;
    bool goodAfter;  // a good record follows, which is not read either
    const char* log;
  };
  // The count is a signed byte, hence 0x80 reads as -128. In the cut cases the count asks for more
  // than is there: 6 values need 12 bytes and 6 follow, 2 values need 4 and 3 follow.
  const Case cases[] = {
      {"zero count", {0, 1, 0, 3, 0}, true, "has count 0"},
      {"negative count", {0x80, 3, 0, 3, 0}, true, "has count -128"},
      {"count byte only", {6}, false, "cut short"},
      {"values missing", {6, 3, 0, 3, 0, 0, 0}, false, "cut short"},
      {"half a value", {2, 3, 0, 3}, false, "cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes data = two;
    data.insert(data.end(), c.tail.begin(), c.tail.end());
    if (c.goodAfter) {
      Bytes more = actorRecords({{3, 3, 0, 0, 0, 0}});
      data.insert(data.end(), more.begin(), more.end());
    }
    // Every case logs the same byte offset, so a line left from the case before would satisfy the
    // check.
    log.clear();
    loadActors(data);
    EXPECT_EQ(tableIds(), (std::vector<jint>{1, 2}));
    EXPECT_EQ(listIds(cActor::kListAll).size(), 2u);
    EXPECT_TRUE(log.contains(std::string("cGame::loadLevelActors: ") + "record at byte 26")) << c.name;
    EXPECT_TRUE(log.contains(c.log));
  }
}

TEST_F(LevelLoadTest, TheTableStopsAt650Actors) {
  loadActors(actorRecords(props(651)));
  EXPECT_EQ(cGame::s_actorCount, 650);
  EXPECT_EQ(cGame::s_actorIdBase, 1);
  ASSERT_NE(cGame::getActorById(650), nullptr);
  EXPECT_EQ(entry(649)->m_id, 650);
  EXPECT_EQ(cGame::getActorById(651), nullptr);
  // No actor is left in the lists without a table entry.
  EXPECT_EQ(listIds(cActor::kListAll).size(), 650u);
  EXPECT_TRUE(log.contains("cGame::loadLevelActors: the actor table is full (650 entries)"));

  // A full table takes no shape, and the shape is not kept either.
  log.clear();
  Rooted<ByteArray> e = byteArray(shapeEntry({{{1}, {{0, 0}, {10, 0}}}}, 1));
  EXPECT_EQ(cGame::loadShapesFromEntry(e), 0);
  EXPECT_EQ(cGame::s_shapeCount, 0);
  EXPECT_EQ(cGame::s_actorCount, 650);
  EXPECT_TRUE(log.contains("cGame::loadCollisionShapes: the actor table is full"));

  // With one entry free the first of two shapes is kept.
  loadActors(actorRecords(props(649)));
  Rooted<ByteArray> e2 = byteArray(shapeEntry({{{1}, {{0, 0}, {10, 0}}}, {{2}, {{5, 5}}}}, 1));
  EXPECT_EQ(cGame::loadShapesFromEntry(e2), 1);
  EXPECT_EQ(cGame::s_actorCount, 650);
  EXPECT_EQ(entry(649)->m_id, 650);
  EXPECT_EQ(entry(649)->m_type, 2);
}

TEST_F(LevelLoadTest, ShapesAndTheirActorsContinueTheTable) {
  loadActors(actorRecords(props(3)));
  Rooted<ByteArray> e = byteArray(shapeEntry(
      {
          {{7, 8, 9}, {{100, 200}, {140, 200}, {140, 180}}},
          {{0, 0, 5}, {{50, 60}}},  // a single point
      },
      3));
  ASSERT_EQ(cGame::loadShapesFromEntry(e), 2);
  EXPECT_EQ(cGame::s_shapeCount, 2);
  ASSERT_NE(cGame::s_shapeValues, nullptr);
  // The tables get 500 entries plus the N of the header, here 2.
  EXPECT_EQ(cGame::s_shapeValues->m_length, 502);
  EXPECT_EQ(cGame::s_shapePoints->m_length, 502);
  EXPECT_EQ(cGame::s_shapeAngles->m_length, 502);
  // V = 3 keeps the third value.
  EXPECT_EQ(cGame::shapeValue(0), 9);
  EXPECT_EQ(cGame::shapeValue(1), 5);

  // Points are stored relative to the shape's first point, in 8.8: (140, 180) less (100, 200) is
  // (40, -20). Each angle belongs to a segment between neighbouring points, so three points give
  // two angles and a single point gives none.
  EXPECT_EQ(elems(cGame::shapePoints(0)), (std::vector<jint>{0, 0, 40 * 256, 0, 40 * 256, -20 * 256}));
  EXPECT_EQ(elems(cGame::shapeAngles(0)),
            (std::vector<jint>{cGame::atan2(40 * 256, 0), cGame::atan2(0, -20 * 256)}));
  EXPECT_EQ(elems(cGame::shapePoints(1)), (std::vector<jint>{0, 0}));
  ASSERT_NE(cGame::shapeAngles(1), nullptr);
  EXPECT_EQ(cGame::shapeAngles(1)->m_length, 0);

  // Ids one and two above the highest, at the table's end in that order.
  ASSERT_EQ(tableIds(), (std::vector<jint>{1, 2, 3, 4, 5}));
  // The last four values are the box's left, top, width and height around the first point, a pixel
  // wider on each side: x 0..40 becomes -1 with width 42, y -20..0 becomes -21 with height 22. The
  // value before them is the shape's index.
  EXPECT_EQ(elems(entry(3)->m_record), (std::vector<jint>{2, 4, 100, 200, 0x800, 2, 0, 0, -1, -21, 42, 22}));
  // The single point: a 2 x 2 box at (-1, -1).
  EXPECT_EQ(elems(entry(4)->m_record), (std::vector<jint>{2, 5, 50, 60, 0x800, 2, 0, 1, -1, -1, 2, 2}));
  EXPECT_EQ(entry(3)->classId(), kClass_cActor);
  EXPECT_EQ(entry(3)->m_x, 100 * 256);
  EXPECT_EQ(entry(3)->m_flags & 0x800, 0x800);
  EXPECT_EQ(cGame::getActorById(5), entry(4));
  EXPECT_EQ(listIds(cActor::kListAll).size(), 5u);
}

TEST_F(LevelLoadTest, MalformedShapeEntriesKeepTheShapesReadBefore) {
  const ShapeSrc good{{1, 2}, {{0, 0}, {20, 0}}};
  // Builds an entry whose header claims n shapes of v values, followed by the good shape and then
  // the raw tail as shape 1. The first 4 bytes of g are dropped because they are its own header.
  // The good shape has 2 values, so v must be 2 for it to be read properly.
  auto entryOf = [&](jint n, jint v, const Bytes& tail) {
    Bytes out;
    put16(out, n);
    put16(out, v);
    Bytes g = shapeEntry({good}, 2);
    out.insert(out.end(), g.begin() + 4, g.end());
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
  };
  Bytes wide;
  // Two values, M = 2 and the points (-32768, 0) and (32767, 0). Each coordinate fits 16 bits, but
  // the box between them is 65535 wide before it is widened.
  for (jint x : {1, 2, 2, -32768, 0, 32767, 0}) put16(wide, x);
  Bytes many;
  for (jint x : {1, 2, 8193}) put16(many, x);
  // Appends all 8193 points as zeros, so the shape is refused for its count and not because the
  // data ends early.
  many.resize(many.size() + 8193 * 4);
  struct Case {
    const char* name;
    Bytes data;
    jint shapes;
    jint tableSize;
    const char* log;
  };
  // tableSize follows the N in the header, not the shapes kept: N = 4 gives 504 although one shape
  // is read. A refused header leaves the plain 500.
  const Case cases[] = {
      {"header cut", {2, 0, 2}, 0, 500, "has no header"},
      {"negative N", {0xFE, 0xFF, 2, 0}, 0, 500, "gives -2 shapes"},
      {"negative V", {1, 0, 0xFF, 0xFF, 0, 0}, 0, 500, "of -1 values"},
      {"M = 0", entryOf(2, 2, {1, 0, 2, 0, 0, 0}), 1, 502, "shape 1 has 0 points"},
      {"negative M", entryOf(2, 2, {1, 0, 2, 0, 0xFF, 0xFF}), 1, 502, "shape 1 has -1 points"},
      {"values cut", entryOf(2, 2, {1, 0, 2}), 1, 502, "shape 1 at byte 18 is cut short"},
      {"points cut", entryOf(3, 2, {1, 0, 2, 0, 2, 0, 5, 0, 5, 0, 6}), 1, 503, "points of shape 1 are cut short"},
      {"N beyond the data", entryOf(4, 2, {}), 1, 504, "shape 1 at byte 18 is cut short"},
      {"box wider than 16 bits", entryOf(2, 2, wide), 1, 502, "box of shape 1 does not fit"},
      {"8192 segments", entryOf(2, 2, many), 1, 502, "shape 1 has 8193 points"},
  };
  // This shape is well formed; the ids are what run out. After actor 32766 the good shape takes
  // 32767, and the next would need 32768, past a signed 16-bit value.
  const Case idCase{"id past 32767", entryOf(2, 2, {1, 0, 2, 0, 1, 0, 0, 0, 0, 0}), 1, 502,
                    "the id 32768 of shape 1 does not fit"};
  // Holds pointers, not copies, because the loop recognises the id case by its address.
  std::vector<const Case*> all;
  for (const Case& c : cases) all.push_back(&c);
  all.push_back(&idCase);
  for (const Case* cp : all) {
    const Case& c = *cp;
    SCOPED_TRACE(c.name);
    // Two level actors; the id case's second one has id 32766.
    loadActors(actorRecords({{3, 1, 0, 0, 0, 0}, {3, cp == &idCase ? 32766 : 2, 0, 0, 0, 0}}));
    log.clear();
    Rooted<ByteArray> e = byteArray(c.data);
    EXPECT_EQ(cGame::loadShapesFromEntry(e), c.shapes);
    EXPECT_EQ(cGame::s_shapeCount, c.shapes);
    ASSERT_NE(cGame::s_shapeValues, nullptr);
    ASSERT_NE(cGame::s_shapePoints, nullptr);
    ASSERT_NE(cGame::s_shapeAngles, nullptr);
    EXPECT_EQ(cGame::s_shapePoints->m_length, c.tableSize);
    // A refused shape leaves nothing behind: no actor, no points.
    EXPECT_EQ(cGame::s_actorCount, 2 + c.shapes);
    EXPECT_EQ(listIds(cActor::kListAll).size(), size_t(2 + c.shapes));
    // The index just past the kept shapes, where the refused one would have gone.
    EXPECT_EQ(cGame::shapePoints(c.shapes), nullptr);
    if (c.shapes == 1) {
      EXPECT_EQ(elems(cGame::shapePoints(0)), (std::vector<jint>{0, 0, 20 * 256, 0}));
    }
    EXPECT_TRUE(log.contains(c.log)) << (log.lines().empty() ? "" : log.lines().back());
  }
}

TEST_F(LevelLoadTest, ASegmentCountOf8191AndNoValuesAreAccepted) {
  Bytes data;
  // 8192 points make 8191 segments, the largest count accepted: one point more is refused in the
  // malformed cases. V = 0 means M comes right after the header, and the shape's value reads as 0.
  for (jint x : {1, 0, 8192}) put16(data, x);
  for (jint k = 0; k < 8192; ++k) {
    // The points run in rows of 100. The last, k = 8191, is (91, 81), so x reaches 99 and y 81.
    put16(data, k % 100);
    put16(data, k / 100);
  }
  Rooted<ByteArray> e = byteArray(data);
  ASSERT_EQ(cGame::loadShapesFromEntry(e), 1);
  EXPECT_EQ(cGame::shapeValue(0), 0);
  EXPECT_EQ(cGame::shapeAngles(0)->m_length, 8191);
  // Box from (0, 0) to (99, 81), widened by a pixel.
  EXPECT_EQ(elems(entry(0)->m_record), (std::vector<jint>{2, 1, 0, 0, 0x800, 2, 0, 0, -1, -1, 101, 83}));
}

TEST_F(LevelLoadTest, AnUnreadableShapeEntryLeavesNoShapesAndEmptyTables) {
  loadActors(actorRecords(props(2)));
  Rooted<ByteArray> e = byteArray(shapeEntry({{{1}, {{0, 0}, {10, 0}}}}, 1));
  // Loads a shape first, so that the failed load below has something to clear away.
  ASSERT_EQ(cGame::loadShapesFromEntry(e), 1);
  loadActors(actorRecords(props(2)));
  log.clear();
  // The test archive holds no shape pack.
  cGame::loadCollisionShapes();
  EXPECT_TRUE(log.contains("cGame::loadCollisionShapes: shape entry 0 cannot be read; no shapes"));
  EXPECT_EQ(cGame::s_shapeCount, 0);
  ASSERT_NE(cGame::s_shapeValues, nullptr);
  ASSERT_NE(cGame::s_shapePoints, nullptr);
  ASSERT_NE(cGame::s_shapeAngles, nullptr);
  EXPECT_EQ(cGame::shapePoints(0), nullptr);
  EXPECT_EQ(cGame::s_actorCount, 2);
}

TEST_F(LevelLoadTest, SortingAnEmptyTableKeepsTheIdBase) {
  cGame::s_actorIdBase = 12;
  // An empty table has no lowest id to take the base from.
  cGame::sortActorsById(0);
  EXPECT_EQ(cGame::s_actorIdBase, 12);
  EXPECT_EQ(cGame::s_actorCount, 0);
}

// The runtime started over an archive that holds a shape pack (pool text
// 152 named "/shapes"): level 0 takes entry 0, level 2 entry 1.
class ShapePackTest : public LevelLoadTest {
 protected:
  void SetUp() override {
    // Calls SpriteTest's setup directly, skipping those of LevelLoadTest and ShapeTest, so the
    // actor table and the level fields are set here. The archive must be complete before start()
    // runs over it.
    SpriteTest::SetUp();
    std::vector<ArchiveEntry> files =
        writePack("/shapes", {PackEntrySource::plain(shapeEntry({{{4}, {{10, 10}, {30, 10}}}}, 1)),
                              PackEntrySource::plain(shapeEntry({{{5}, {{0, 0}}}, {{6}, {{1, 1}}}}, 1))});
    std::vector<std::string> pool = poolStrings();
    pool[152] = "/shapes";
    files.push_back(poolEntry(pool));
    writeArchive(files);
    start();
    publishBehaviourTables();
    installCosTable();
    cGame::s_actors = ObjectArray::create(0, cGame::kActorTableSize);
    cGame::s_level = 0;
    cGame::s_realTimeLevel = 0;
  }
};

TEST_F(ShapePackTest, TheShapeEntryIsReadAgainOnEveryLoad) {
  for (jint round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    loadActors(actorRecords(props(1)));
    cGame::loadCollisionShapes();
    ASSERT_EQ(cGame::s_shapeCount, 1);
    EXPECT_EQ(cGame::shapeValue(0), 4);
    EXPECT_EQ(elems(cGame::shapePoints(0)), (std::vector<jint>{0, 0, 20 * 256, 0}));
    // The same ids in both rounds show that a reload replaces the shape and its actor; if it added
    // to them, the count would reach 2.
    EXPECT_EQ(tableIds(), (std::vector<jint>{1, 2}));
  }
  cGame::s_level = 2;
  loadActors(actorRecords(props(1)));
  cGame::loadCollisionShapes();
  // Level 2's entry has two shapes where level 0's has one, so data kept from the earlier rounds
  // would show in the count.
  EXPECT_EQ(cGame::s_shapeCount, 2);
  EXPECT_EQ(cGame::shapeValue(1), 6);
  EXPECT_EQ(tableIds(), (std::vector<jint>{1, 2, 3}));
}
