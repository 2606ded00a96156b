// The level's cinematics: loading from the cinematics writer's bytes, data
// that is cut short or has negative counts, the sprite slots of kind-3
// tracks, resetting, finding by id and stopping; then running them: keys
// and interpolation, the camera, commands, restarts and kind-3 actors;
// and the cinematic lines of a level's text source.
#include <algorithm>
#include <vector>

#include "gamelib/sound.h"
#include "runtime/runtime_fixture.h"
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

// ------------------------------------------------------------- running

namespace {

using Cmd = CinematicCommand;

class CinematicRunTest : public CinematicsTest {
 protected:
  static constexpr jint kPx = 256;
  void SetUp() override {
    CinematicsTest::SetUp();
    if (HasFatalFailure()) return;
    cGame::s_cameraX = cGame::s_cameraY = 0;
    cGame::s_hero = nullptr;
  }
  // Loads the cinematics and starts the first one.
  static void loadAndStart(const std::vector<CinematicSource>& c) {
    load(writeCinematics(c));
    cGame::startCinematic(0);
  }
  static jint frame(jint i = 0) { return (*cGame::s_cinematicFrames)[i]; }
  static jint flags(jint i = 0) { return (*cGame::s_cinematicFlags)[i]; }
  static jint target(jint i, jint t) {
    const Bytes b = trackBytes(i, t);
    return jint(b[2] | b[3] << 8);
  }
};

// A kind-2 track with moves at frames 0 and 10: the actor jumps to the
// first key, then covers 1/10, 1/9, ... of the rest, lands exactly on the
// second key at frame 10 and the cinematic stops in that frame.
TEST_F(CinematicRunTest, ActorJumpsToTheFirstKeyAndLandsOnTheSecondAtItsFrame) {
  cActor* a = add(3, 5, 900, 900);
  ASSERT_NE(a, nullptr);
  a->setFlags(cActor::kFlagHidden);
  loadAndStart({{7, {{2, 5, {{0, {Cmd::move(11, 100, 50)}}, {10, {Cmd::move(11, 107, 20)}}}}}}});
  EXPECT_TRUE(a->hasFlag(cActor::kFlagCinematic));
  EXPECT_EQ(cGame::runCinematics(), 1);
  EXPECT_FALSE(a->hasFlag(cActor::kFlagHidden));  // shown from the first frame
  EXPECT_EQ(a->m_x, 100 * kPx);
  EXPECT_EQ(a->m_y, 50 * kPx);
  // Frame 1: a tenth of the 7 px and -30 px left, truncated towards zero.
  cGame::runCinematics();
  EXPECT_EQ(a->m_x, 100 * kPx + 7 * kPx / 10);
  EXPECT_EQ(a->m_y, 50 * kPx - 30 * kPx / 10);
  // Frame 2: a ninth of what is left.
  const jint x1 = a->m_x;
  cGame::runCinematics();
  EXPECT_EQ(a->m_x, x1 + (107 * kPx - x1) / 9);
  for (jint f = 3; f <= 9; ++f) {
    EXPECT_EQ(cGame::runCinematics(), 1);
    EXPECT_EQ(frame(), f + 1);
    EXPECT_NE(a->m_x, 107 * kPx) << f;
  }
  EXPECT_EQ(cGame::runCinematics(), 1);
  EXPECT_EQ(a->m_x, 107 * kPx);
  EXPECT_EQ(a->m_y, 20 * kPx);
  EXPECT_EQ(frame(), -2);
  EXPECT_EQ(flags(), 4);
  EXPECT_FALSE(a->hasFlag(cActor::kFlagCinematic));
  EXPECT_EQ(cGame::runCinematics(), 0);
}

// The camera track: mode 1 from the start and in every frame, opcode 12
// names the point the camera centres on, the stop gives mode 2.
TEST_F(CinematicRunTest, CameraTrackHoldsTheCameraUntilTheStop) {
  cGame::s_cameraX = 100;
  cGame::s_cameraY = 40;
  loadAndStart({{3, {{1, 0, {{0, {Cmd::move(12, 420, 280)}}, {4, {Cmd::move(12, 460, 360)}}}}}}});
  EXPECT_EQ(cGame::s_cameraMode, 1);
  cGame::runCinematics();
  EXPECT_EQ(cGame::s_cameraX, 100);
  EXPECT_EQ(cGame::s_cameraY, 40);
  cGame::s_cameraMode = 0;  // a frame sets it again
  cGame::runCinematics();
  EXPECT_EQ(cGame::s_cameraMode, 1);
  EXPECT_EQ(cGame::s_cameraX, 100 + 40 / 4);
  EXPECT_EQ(cGame::s_cameraY, 40 + 80 / 4);
  cGame::runCinematics();
  cGame::runCinematics();
  cGame::runCinematics();
  EXPECT_EQ(cGame::s_cameraX, 140);
  EXPECT_EQ(cGame::s_cameraY, 120);
  EXPECT_EQ(frame(), -2);
  EXPECT_EQ(cGame::s_cameraMode, 2);
}

// A kind-2 track whose actor does not exist is skipped: its later steps do
// not keep the cinematic running; another track's commands still run.
TEST_F(CinematicRunTest, MissingActorTrackIsSkipped) {
  cActor* other = add(3, 6);
  ASSERT_NE(other, nullptr);
  loadAndStart({{1,
                 {{2, 99, {{0, {Cmd::move(11, 1, 1)}}, {40, {Cmd::move(11, 2, 2)}}}},
                  {2, 6, {{0, {}}, {2, {Cmd::flags(23, 0x10)}}}}}}});
  cGame::runCinematics();
  cGame::runCinematics();
  EXPECT_EQ(frame(), 2);
  EXPECT_FALSE(other->hasFlag(0x10));
  cGame::runCinematics();
  EXPECT_TRUE(other->hasFlag(0x10));
  EXPECT_EQ(frame(), -2);
}

// Commands act only at their step's frame: not again in later frames, and
// not late for a step the cinematic has passed.
TEST_F(CinematicRunTest, CommandsRunOnlyAtTheirFrame) {
  cActor* a = add(3, 5);
  ASSERT_NE(a, nullptr);
  loadAndStart({{1,
                 {{2, 5,
                   {{0, {Cmd::flags(23, 0x10)}},
                    {1, {Cmd::flags(23, 0x200)}},
                    {3, {Cmd::flags(23, 0x20000)}},
                    {6, {Cmd::flags(24, 0x10)}}}}}}});
  cGame::runCinematics();  // frame 0
  EXPECT_TRUE(a->hasFlag(0x10));
  EXPECT_FALSE(a->hasFlag(0x200));
  a->clearFlags(0x10);
  cGame::runCinematics();  // frame 1
  EXPECT_FALSE(a->hasFlag(0x10));
  EXPECT_TRUE(a->hasFlag(0x200));
  a->clearFlags(0x200);
  // Frame 3 is skipped: the counter moves past it.
  cGame::runCinematics();  // frame 2
  (*cGame::s_cinematicFrames)[0] = 4;
  cGame::runCinematics();  // frame 4
  cGame::runCinematics();  // frame 5
  EXPECT_FALSE(a->hasFlag(0x10 | 0x200 | 0x20000));
  a->setFlags(0x10);
  cGame::runCinematics();  // frame 6
  EXPECT_FALSE(a->hasFlag(0x10));
  EXPECT_EQ(frame(), -2);
}

// Stopped, a cinematic starts again by its id from frame 0 with every
// cursor at the first step; a running one is left alone; nothing starts
// while the hero's energy is 0.
TEST_F(CinematicRunTest, RestartsFromFrameZeroByIdAndNotWithoutEnergy) {
  cActor* a = add(3, 5);
  ASSERT_NE(a, nullptr);
  load(writeCinematics({{12, {{2, 5, {{0, {Cmd::move(11, 10, 0)}}, {1, {Cmd::flags(23, 0x10)}},
                                       {2, {Cmd::move(11, 30, 0)}}}}}}}));
  EXPECT_EQ(cGame::enableById(12), nullptr);
  EXPECT_EQ(frame(), 0);
  cGame::runCinematics();
  cGame::runCinematics();
  EXPECT_EQ(cGame::enableById(12), nullptr);  // running: unchanged
  EXPECT_EQ(frame(), 2);
  cGame::runCinematics();
  ASSERT_EQ(frame(), -2);
  EXPECT_EQ(a->m_x, 30 * kPx);
  a->clearFlags(0x10);
  cGame::enableById(12);
  EXPECT_EQ(frame(), 0);
  EXPECT_EQ(flags(), 5);
  cGame::runCinematics();
  EXPECT_EQ(a->m_x, 10 * kPx);
  cGame::runCinematics();
  EXPECT_TRUE(a->hasFlag(0x10));

  cActor* hero = add(1, 1);
  ASSERT_NE(hero, nullptr);
  static_cast<cHero*>(hero)->m_energy = 0;
  cGame::resetCinematicStates();
  cGame::startCinematic(0);
  EXPECT_EQ(frame(), -1);
  EXPECT_EQ(flags(), 0);
  static_cast<cHero*>(hero)->m_energy = 1;
  cGame::startCinematic(0);
  EXPECT_EQ(frame(), 0);
}

// Flag masks: bit 0x800000 stands for the hidden flag 8, in both
// directions; opcode 22 switches the animation from its first frame.
TEST_F(CinematicRunTest, FlagMasksAndAnimationSwitch) {
  installSprite(cGame::getTypeSprite(39, 0));
  cActor* a = add(39, 5);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->m_anim, nullptr);
  a->m_anim->setAnim(0, 0);
  a->m_anim->m_frame = 1;
  loadAndStart({{1, {{2, 5, {{0, {Cmd::flags(23, 0x00800000), Cmd::animation(22, 3)}},
                             {1, {Cmd::flags(23, 0x00800010)}},
                             {2, {Cmd::flags(24, 0x00800000)}}}}}}});
  a->clearFlags(cActor::kFlagHero);
  cGame::runCinematics();
  EXPECT_TRUE(a->hasFlag(cActor::kFlagHidden));
  EXPECT_FALSE(a->hasFlag(cActor::kFlagHero));
  EXPECT_EQ(a->m_anim->m_anim, 3);
  EXPECT_EQ(a->m_anim->m_frame, 0);
  EXPECT_EQ(a->m_anim->m_loops, -2);
  cGame::runCinematics();
  EXPECT_TRUE(a->hasFlag(0x10 | cActor::kFlagHidden));
  EXPECT_FALSE(a->hasFlag(cActor::kFlagHero));
  // Not active: the cinematic advances its animation (50 ms a frame).
  EXPECT_EQ(a->m_anim->m_time, 50);
  a->setFlags(cActor::kFlagHero);
  cGame::runCinematics();
  EXPECT_FALSE(a->hasFlag(cActor::kFlagHidden));
  EXPECT_TRUE(a->hasFlag(cActor::kFlagHero | 0x10));
}

// Opcode 34: mode 0 activates, mode 1 deactivates and keeps the actor out
// of near activation; the actor found becomes the subject of the rest of
// the frame.
TEST_F(CinematicRunTest, ActivationCommandSwitchesActorsAndTheSubject) {
  cActor* on = add(3, 8);
  cActor* off = add(3, 9);
  ASSERT_TRUE(on && off);
  off->activate();
  loadAndStart({{1, {{0, 0, {{0, {Cmd::activation(8, 0), Cmd::flags(23, 0x10), Cmd::activation(9, 1),
                                   Cmd::move(11, 44, 0)}}}}}}});
  cGame::runCinematics();
  EXPECT_TRUE(on->hasFlag(cActor::kFlagActive));
  EXPECT_TRUE(on->hasFlag(0x10));
  EXPECT_FALSE(off->hasFlag(cActor::kFlagActive));
  EXPECT_TRUE(off->hasFlag(cActor::kFlagNoActivationList));
  EXPECT_EQ(off->m_x, 44 * kPx);
  EXPECT_EQ(on->m_x, 0);
}

// Opcode 37 stops effect channel 1 and plays sounds 0..16 only; negative
// numbers go to the game's sound call, which plays nothing.
TEST_F(CinematicRunTest, SoundCommandStopsChannelOneAndPlaysOnlyKnownSounds) {
  VXLibPlayerSound::initSound(17);
  cGame::s_soundOn = 1;
  IntArray* buf = IntArray::create(6);
  ASSERT_NE(buf, nullptr);
  auto drain = [&](jint channel) {
    std::vector<std::pair<jint, jint>> out;  // command, sound
    for (;;) {
      VXLibPlayerSound::dequeueSoundCommand(channel, buf);
      if ((*buf)[5] < 1) break;
      if ((*buf)[0] != VXLibPlayerSound::kCmdCancelled) out.push_back({(*buf)[0], (*buf)[1]});
    }
    return out;
  };
  struct Case {
    jint sound;
    bool plays;
  };
  for (const Case c : {Case{17, false}, Case{18, false}, Case{-1, false}, Case{16, true}}) {
    SCOPED_TRACE(c.sound);
    for (jint ch = 0; ch < 3; ++ch) drain(ch);
    loadAndStart({{1, {{0, 0, {{0, {Cmd::sound(c.sound)}}}}}}});
    cGame::runCinematics();
    const auto cmds = drain(cGame::kEffectChannel);
    ASSERT_FALSE(cmds.empty());
    EXPECT_EQ(cmds.front().first, VXLibPlayerSound::kCmdStop);
    const bool played = std::any_of(cmds.begin(), cmds.end(), [](auto& p) { return p.first == VXLibPlayerSound::kCmdPlay; });
    EXPECT_EQ(played, c.plays);
    EXPECT_TRUE(drain(0).empty());
    EXPECT_TRUE(drain(2).empty());
  }
  // Sound effects off: nothing at all.
  cGame::s_soundOn = 0;
  loadAndStart({{1, {{0, 0, {{0, {Cmd::sound(3)}}}}}}});
  cGame::runCinematics();
  EXPECT_TRUE(drain(cGame::kEffectChannel).empty());
}

// A kind-3 track: the start makes a run-time actor for the slot's sprite,
// held at once, and puts its id into the target; the first move places it;
// the stop removes it and puts the slot back.
TEST_F(CinematicRunTest, SpriteTrackSpawnsAHeldActorAndTheStopRemovesIt) {
  installSprite(7);
  ASSERT_NE(add(3, 1), nullptr);  // run-time ids follow the level's
  cGame::s_cameraX = 1000;
  cGame::s_cameraY = 2000;
  loadAndStart({{1, {{3, 7, {{0, {Cmd::move(11, 50, 60)}}, {3, {Cmd::move(11, 80, 60)}}}}}}});
  const jint id = target(0, 0);
  cActor* a = cGame::getActorById(id);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->m_type, 61);
  EXPECT_TRUE(a->hasFlag(cActor::kFlagSpawned));
  EXPECT_TRUE(a->hasFlag(cActor::kFlagCinematic));
  EXPECT_EQ(a->m_x, (1000 + 320) * kPx);
  EXPECT_EQ(a->m_y, (2000 + 240) * kPx);
  ASSERT_NE(a->m_anim, nullptr);
  EXPECT_EQ(a->m_anim->m_sprite, cGame::levelSprite(7));
  // The update pass leaves a held actor alone.
  cActor::updatePass(cActor::kListActive);
  EXPECT_FALSE(a->hasFlag(cActor::kFlagRemoved));
  cGame::runCinematics();
  EXPECT_EQ(a->m_x, 50 * kPx);
  EXPECT_EQ(a->m_y, 60 * kPx);
  for (int i = 0; i < 3; ++i) cGame::runCinematics();
  EXPECT_EQ(a->m_x, 80 * kPx);
  EXPECT_EQ(frame(), -2);
  EXPECT_EQ(cGame::getActorById(id), nullptr);
  EXPECT_EQ(target(0, 0), 7);
  // Started again: a new actor for the same slot.
  cGame::startCinematic(0);
  cActor* b = cGame::getActorById(target(0, 0));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->m_anim->m_sprite, cGame::levelSprite(7));
}

// A reset while a kind-3 track runs puts the slot back too, so the next
// start does not read the old actor's id as a slot.
TEST_F(CinematicRunTest, ResetPutsTheSpriteSlotBack) {
  installSprite(7);
  ASSERT_NE(add(3, 1), nullptr);
  loadAndStart({{1, {{3, 7, {{0, {}}, {50, {}}}}}}});
  ASSERT_NE(target(0, 0), 7);
  cGame::resetCinematicStates();
  EXPECT_EQ(target(0, 0), 7);
  cGame::clearActorTable();
  cGame::s_actors = ObjectArray::create(0, cGame::kActorTableSize);
  cGame::s_actorCount = 0;
  ASSERT_NE(add(3, 1), nullptr);
  cGame::startCinematic(0);
  cActor* a = cGame::getActorById(target(0, 0));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->m_anim->m_sprite, cGame::levelSprite(7));
}

// A slot without a loaded sprite: the diagnostic with pool text 182 and the
// slot, no actor, and the track drives nothing, not even a level actor
// whose id equals the slot.
TEST_F(CinematicRunTest, SpriteTrackWithoutSpriteHasNoSubject) {
  cActor* level = add(3, 9, 5, 5);
  ASSERT_NE(level, nullptr);
  LogCapture log;
  loadAndStart({{1, {{3, 9, {{0, {Cmd::move(11, 70, 70), Cmd::flags(23, 0x10)}}}}}}});
  EXPECT_TRUE(log.contains("#1829")) << (log.lines().empty() ? "" : log.lines().back());
  EXPECT_EQ(cGame::s_actorCount, 1);
  cGame::runCinematics();
  EXPECT_EQ(level->m_x, 5 * kPx);
  EXPECT_FALSE(level->hasFlag(0x10 | cActor::kFlagCinematic));
  EXPECT_EQ(frame(), -2);
  EXPECT_EQ(target(0, 0), 9);
}

// The world step runs the cinematics after the actors and keeps the count
// of running ones.
TEST_F(CinematicRunTest, WorldStepRunsTheCinematics) {
  cActor* a = add(3, 5);
  ASSERT_NE(a, nullptr);
  loadAndStart({{1, {{2, 5, {{0, {Cmd::move(11, 12, 0)}}, {2, {}}}}}}});
  cGame::updateLevel();
  EXPECT_EQ(cGame::s_blockingCinematics, 1);
  EXPECT_EQ(a->m_x, 12 * kPx);
  cGame::updateLevel();
  cGame::updateLevel();
  EXPECT_EQ(frame(), -2);
  cGame::updateLevel();
  EXPECT_EQ(cGame::s_blockingCinematics, 0);
}

}  // namespace

// ------------------------------------------------------- text sources

namespace {

// A level source's cinematic lines, one per track or an item a line,
// become the writer's cinematics: here a camera pan and a gate opened at
// its end, then run by the game.
TEST_F(CinematicRunTest, TextSourceLinesBecomeCinematics) {
  cActor* gate = add(3, 21);
  ASSERT_NE(gate, nullptr);
  const std::vector<CinematicSource> c = readCinematicText(
      "# the pan\n"
      "cinematic 40 track 1 @0 move 12 320 240 @4 move 12 0x168 280 sound -1\n"
      "\n"
      "cinematic 41\n"
      "cinematic 40 track 2 21 @4 activate 21 0 flags 23 0x00800010 command 36 1 2 3 4 5 6 7 8\n"
      "cinematic 41\n"
      "  track 0\n"
      "    step 1\n"
      "      anim 22 7\n"
      "    @2\n");
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].id, 40);
  ASSERT_EQ(c[0].tracks.size(), 2u);
  EXPECT_EQ(c[0].tracks[1].kind, 2);
  EXPECT_EQ(c[0].tracks[1].target, 21);
  ASSERT_EQ(c[0].tracks[0].steps.size(), 2u);
  ASSERT_EQ(c[0].tracks[0].steps[1].commands.size(), 2u);
  EXPECT_EQ(c[0].tracks[0].steps[1].commands[0].operands, (Bytes{0x68, 0x01, 0x18, 0x01}));
  EXPECT_EQ(c[0].tracks[0].steps[1].commands[1].operands, (Bytes{0xFF, 0xFF}));
  ASSERT_EQ(c[0].tracks[1].steps[0].commands.size(), 3u);
  EXPECT_EQ(c[0].tracks[1].steps[0].commands[1].operands, (Bytes{0x10, 0, 0x80, 0}));
  EXPECT_EQ(c[0].tracks[1].steps[0].commands[2].operands, (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(c[1].id, 41);
  ASSERT_EQ(c[1].tracks.size(), 1u);
  ASSERT_EQ(c[1].tracks[0].steps.size(), 2u);
  EXPECT_EQ(c[1].tracks[0].steps[0].commands[0].opcode, 22);
  EXPECT_TRUE(c[1].tracks[0].steps[1].commands.empty());
  loadAndStart(c);
  for (int f = 0; f < 5; ++f) cGame::runCinematics();
  EXPECT_EQ(cGame::s_cameraX, 40);
  EXPECT_EQ(cGame::s_cameraY, 40);
  EXPECT_TRUE(gate->hasFlag(cActor::kFlagActive));
  EXPECT_TRUE(gate->hasFlag(0x10 | cActor::kFlagHidden));
  EXPECT_EQ(frame(), -2);
}

TEST_F(CinematicRunTest, TextSourceRefusesWhatItCannotWrite) {
  const char* const bad[] = {
      "cinematic\n",                               // no id
      "cinematic 40000\n",                         // id too wide
      "cinematic 1 walk 1\n",                      // not a track
      "cinematic 1 track\n",                       // no kind
      "cinematic 1 track 2\n",                     // kind 2 without its actor
      "cinematic 1 track 1 5\n",                   // a number where a step belongs
      "cinematic 1 track 1 move 11 1 1\n",         // a command before any step
      "cinematic 1 track 1 @x\n",                  // a step without a frame
      "cinematic 1 track 1 @0 move 22 1 1\n",      // not a move opcode
      "cinematic 1 track 1 @0 move 11 1\n",        // a number short
      "cinematic 1 track 1 @0 move 11 1 1 1\n",    // a number too many
      "cinematic 1 track 1 @0 anim 22 256\n",
      "cinematic 1 track 1 @0 flags 23 0x100000000\n",
      "cinematic 1 track 1 @0 command 36 1 2\n",   // 8 operand bytes
      "cinematic 1 track 1 @0 command 37 1 256\n",
      "cinematic 1 track 1 @0 sound 40000\n",
      "cinematic 1 track 1 @0 jump 3\n",
      "cinematic 1\nstep 0\n",                    // a step before any track
      "cinematic 1\ntrack 1\nmove 11 1 1\n",      // a command before any step
      "track 1\n",                                 // a track before any cinematic
      "actor 1 1 0 0 0 0\n",                       // not a cinematic line
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_THROW(readCinematicText(text), std::invalid_argument);
  }
  try {
    readCinematicText("cinematic 1\n\n# note\ncinematic 1 track 1 @0 anim 22 300\n");
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("line 4"), std::string::npos) << e.what();
  }
  // A level source reader passes its own lines on.
  CinematicTextReader reader;
  EXPECT_FALSE(reader.readLine("actor 1 1 0 0 0 0", 1));
  EXPECT_FALSE(reader.readLine("", 2));
  EXPECT_TRUE(reader.readLine("cinematic 3", 3));
  EXPECT_EQ(reader.cinematics().size(), 1u);
  // Steps out of frame order are the writer's to refuse.
  EXPECT_THROW(writeCinematics(readCinematicText("cinematic 1 track 0 @5 @5\n")), std::invalid_argument);
}

}  // namespace
