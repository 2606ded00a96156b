// The level's cinematics as data: loading from the cinematics writer's
// bytes, data that is cut short or has negative counts, the sprite slots of
// kind-3 tracks, resetting, finding by id and stopping.
#include <vector>

#include "tools/level_writer.h"
#include "world/actor_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

class CinematicsTest : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    cGame::clearCinematicStatics();
    cGame::s_usedSpriteSlots = 0;
    cGame::s_cameraMode = 0;
  }
  static void load(const Bytes& b) { cGame::loadCinematics(b.data(), jint(b.size())); }
  static std::vector<jint> ids() {
    std::vector<jint> v;
    for (jint i = 0; i < cGame::cinematicCount(); ++i) v.push_back((*cGame::s_cinematicIds)[i]);
    return v;
  }
  static Bytes trackBytes(jint i, jint t) {
    auto* list = static_cast<ObjectArray*>(cGame::s_cinematicTracks->get(i));
    auto* b = static_cast<ByteArray*>(list->get(t));
    Bytes v;
    for (jint k = 0; k < b->m_length; ++k) v.push_back(uint8_t((*b)[k]));
    return v;
  }
  static jint trackCount(jint i) { return static_cast<ObjectArray*>(cGame::s_cinematicTracks->get(i))->m_length; }
};

// Two cinematics: id 7 with a camera track and a kind-2 track; id 9 with a
// kind-3 track on slot 33 and a commands-only track.
std::vector<CinematicSource> sample() {
  CinematicTrack cam{1, 0, {{0, {CinematicCommand::move(12, 400, 300)}}, {10, {CinematicCommand::sound(3)}}}};
  CinematicTrack actor{2, 5, {{2, {CinematicCommand::animation(22, 4), CinematicCommand::flags(23, 0x10)}}}};
  CinematicTrack slot{3, 33, {{1, {CinematicCommand::raw(36, Bytes(8, 1))}}}};
  CinematicTrack plain{0, 0, {{0, {CinematicCommand::raw(50)}}, {4, {}}}};
  return {{7, {cam, actor}}, {9, {slot, plain}}};
}

TEST_F(CinematicsTest, LoadsTracksWithCursorRoomAndStates) {
  const Bytes data = writeCinematics(sample());
  load(data);
  ASSERT_EQ(ids(), (std::vector<jint>{7, 9}));
  ASSERT_EQ(trackCount(0), 2);
  ASSERT_EQ(trackCount(1), 2);
  // Tracks are the bytes from their kind to their last step, in order, with
  // two cursor bytes after each: together they rebuild the entry.
  Bytes rebuilt{data[0]};
  size_t pos = 1;
  for (jint i = 0; i < 2; ++i) {
    rebuilt.insert(rebuilt.end(), data.begin() + long(pos), data.begin() + long(pos) + 5);
    pos += 5;
    for (jint t = 0; t < 2; ++t) {
      Bytes tb = trackBytes(i, t);
      ASSERT_GE(tb.size(), 2u);
      EXPECT_EQ(tb[tb.size() - 2], 0);
      EXPECT_EQ(tb[tb.size() - 1], 0);
      rebuilt.insert(rebuilt.end(), tb.begin(), tb.end() - 2);
      pos += tb.size() - 2;
    }
  }
  EXPECT_EQ(rebuilt, data);
  EXPECT_EQ(trackBytes(0, 1)[0], 2);
  EXPECT_EQ(cGame::s_usedSpriteSlots, jlong(1) << 33);
  for (jint i = 0; i < 2; ++i) {
    EXPECT_EQ((*cGame::s_cinematicFrames)[i], -1);
    EXPECT_EQ((*cGame::s_cinematicFlags)[i], 0);
  }
  EXPECT_EQ(cGame::findCinematicIndex(9), 1);
  EXPECT_EQ(cGame::findCinematicIndex(7), 0);
  EXPECT_EQ(cGame::findCinematicIndex(5), -1);
}

TEST_F(CinematicsTest, FirstOfEqualIdsIsFound) {
  load(writeCinematics({{4, {}}, {4, {}}}));
  EXPECT_EQ(cGame::findCinematicIndex(4), 0);
}

TEST_F(CinematicsTest, SpriteSlotsOutsideTheTableAreRefused) {
  Bytes data = writeCinematics({{1, {{3, 2, {}}}}, {2, {{3, 40, {}}}}});
  data[8] = 41;  // first track's slot: after count, id, track count, reserved, kind, reserved
  load(data);
  EXPECT_EQ(ids(), (std::vector<jint>{1, 2}));
  EXPECT_EQ(cGame::s_usedSpriteSlots, jlong(1) << 40);
  Bytes neg = writeCinematics({{1, {{3, 0, {}}}}});
  neg[8] = 0xFF;
  neg[9] = 0xFF;
  cGame::s_usedSpriteSlots = 0;
  load(neg);
  EXPECT_EQ(cGame::cinematicCount(), 1);
  EXPECT_EQ(cGame::s_usedSpriteSlots, 0);
}

// Negative counts mean none; data cut anywhere keeps only the cinematics
// read whole before the cut, and reads nothing outside the entry.
TEST_F(CinematicsTest, NegativeCountsAndCutsKeepWhatWasReadBefore) {
  const Bytes whole = writeCinematics(sample());
  const Bytes first = writeCinematics({sample()[0]});
  const size_t firstEnd = first.size();  // same bytes as the first cinematic within whole
  // Every cut point inside the entry.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    Bytes part(whole.begin(), whole.begin() + long(cut));
    cGame::s_usedSpriteSlots = 0;
    load(part);
    if (cut < firstEnd)
      EXPECT_EQ(ids(), std::vector<jint>{});
    else
      EXPECT_EQ(ids(), std::vector<jint>{7});
    EXPECT_EQ(cGame::s_usedSpriteSlots, 0);
    EXPECT_EQ(cGame::s_cinematicFrames->m_length, cGame::cinematicCount());
  }
  struct Case {
    const char* name;
    Bytes data;
    std::vector<jint> ids;
    std::vector<jint> tracks;
  };
  const Case cases[] = {
      {"negative cinematic count", {0x80, 1, 0, 0, 0, 0}, {}, {}},
      {"negative track count", {2, 3, 0, 0xFF, 0, 0, 4, 0, 0, 0, 0}, {3, 4}, {0, 0}},
      {"negative step count", {1, 3, 0, 1, 0, 0, 0, 0, 0xFE, 0xFF}, {3}, {1}},
      {"negative command count", {1, 3, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0x80}, {3}, {1}},
      {"count beyond the data", {3, 3, 0, 0, 0, 0}, {3}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(c.data);
    ASSERT_EQ(ids(), c.ids);
    for (size_t i = 0; i < c.tracks.size(); ++i) EXPECT_EQ(trackCount(jint(i)), c.tracks[i]);
  }
  cGame::loadCinematics(static_cast<ByteArray*>(nullptr));
  EXPECT_EQ(cGame::cinematicCount(), 0);
  EXPECT_EQ(cGame::findCinematicIndex(0), -1);
}

TEST_F(CinematicsTest, LoadsFromAByteArray) {
  const Bytes data = writeCinematics(sample());
  ByteArray* a = ByteArray::create(jint(data.size()));
  ASSERT_NE(a, nullptr);
  for (size_t i = 0; i < data.size(); ++i) (*a)[jint(i)] = jbyte(data[i]);
  cGame::loadCinematics(a);
  EXPECT_EQ(ids(), (std::vector<jint>{7, 9}));
}

TEST_F(CinematicsTest, StopReleasesCameraAndActorsAndResetRestores) {
  cActor* held = add(3, 5);
  ASSERT_NE(held, nullptr);
  held->setFlags(cActor::kFlagCinematic);
  load(writeCinematics(sample()));
  // Not started: nothing happens.
  cGame::s_cameraMode = 1;
  cGame::stopCinematic(0);
  EXPECT_EQ((*cGame::s_cinematicFrames)[0], -1);
  EXPECT_EQ(cGame::s_cameraMode, 1);
  // Started (as the start would leave it).
  (*cGame::s_cinematicFrames)[0] = 3;
  (*cGame::s_cinematicFlags)[0] = 1;
  cGame::stopCinematic(0);
  EXPECT_EQ((*cGame::s_cinematicFrames)[0], -2);
  EXPECT_EQ((*cGame::s_cinematicFlags)[0], 4);
  EXPECT_EQ(cGame::s_cameraMode, 2);
  EXPECT_FALSE(held->hasFlag(cActor::kFlagCinematic));
  cGame::stopCinematic(-1);
  cGame::stopCinematic(2);
  cGame::resetCinematicStates();
  EXPECT_EQ((*cGame::s_cinematicFrames)[0], -1);
  EXPECT_EQ((*cGame::s_cinematicFlags)[0], 0);
}

}  // namespace
