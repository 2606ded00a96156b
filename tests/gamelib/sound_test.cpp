// The sound channels: command rings and their cancel rules, the executors
// run by updateSound over real players on the manual sink (every sample and
// done notification follows from the frames rendered here), loop counts of
// prefetched WAV and Ogg sounds, refused out-of-range requests, and
// stopAllSounds from another thread against the game thread's servicing.
#include "gamelib/sound.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "classlib/library_fixture.h"
#include "fixtures/sound_bytes.h"
#include "device/media.h"
#include "device/media_wave.h"
#include "gamelib/cgame_shared.h"
#include "gamelib/pack.h"
#include "platform/audio.h"
#include "runtime/statics.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using S = VXLibPlayerSound;

// Content-type table indices.
constexpr jint kWav = 0;
constexpr jint kOgg = 1;
constexpr jint kMidi = 2;

using sound_bytes::le16;
using sound_bytes::le32;
using sound_bytes::oggTone;
using sound_bytes::tag;
using sound_bytes::wav;

// A format-0 MIDI file: a chord of 20 ticks at 5 ms a tick (100 ms).
Bytes midi() { return sound_bytes::midi(20, 20); }

struct Command {
  jint type, sound, priority;
  bool operator==(const Command&) const = default;
};

class SoundTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    plat::AudioConfig c;
    c.sink = plat::AudioSink::Manual;
    ASSERT_TRUE(plat::audioInit(c));
    plat::waveOutSetVolume(nullptr, 0xFFFF);
    m_pool->set(cGamePacks::kEncodingString, str("UTF-8"));
    cGameShared::clearStatics();
    cGamePacks::clearStatics();
    S::clearStatics();
    registerSoundClasses();
    // What the set-up's step does.
    ClassInitializer clinit = classInitializer(InitStep::kSoundPlayer);
    ASSERT_NE(clinit, nullptr);
    clinit();
    int n = 0;
    Object** const* roots = S::staticRoots(&n);
    m_roots.assign(roots, roots + n);
    m_roots.push_back(reinterpret_cast<Object**>(&cGamePacks::s_stringTable));
    app->m_objectManager->setStaticRoots(m_roots.data(), int(m_roots.size()));
    ObjectArray* table = ObjectArray::create(0, 3);
    const char* types[] = {"audio/x-wav", "audio/ogg", "audio/midi"};
    for (jint i = 0; i < 3; ++i) table->set(i, bytes(Bytes(types[i], types[i] + std::strlen(types[i]))));
    cGamePacks::s_stringTable = table;
    log.clear();
  }
  void TearDown() override {
    closeAll();
    app->m_objectManager->setStaticRoots(nullptr, 0);
    S::clearStatics();
    cGamePacks::clearStatics();
    cGameShared::clearStatics();
    LibraryTest::TearDown();
  }

  static ByteArray* bytes(const Bytes& b) {
    ByteArray* a = ByteArray::create(jint(b.size()));
    if (!b.empty()) std::memcpy(a->m_data, b.data(), b.size());
    return a;
  }
  // initSound with one slot per sound, each loaded with prefetch.
  static void load(const std::vector<std::pair<Bytes, jint>>& sounds, bool prefetch = true) {
    S::initSound(jint(sounds.size()));
    ASSERT_TRUE(S::s_soundReady);
    for (size_t i = 0; i < sounds.size(); ++i)
      S::loadSound(bytes(sounds[i].first), sounds[i].second, jint(i), prefetch ? 1 : 0);
  }
  // Closes every player the channels and slots hold, so no device stays
  // open after the test.
  static void closeAll() {
    if (!S::s_soundReady) return;
    for (jint c = 0; c < S::s_channelCount; ++c)
      if (auto* p = asPlayer(S::s_channelPlayers->get(c))) p->close();
    for (jint s = 0; s < S::s_soundCount; ++s)
      if (auto* p = asPlayer(S::s_prefetchedPlayers->get(s))) p->close();
  }
  static std::vector<Command> pending(jint channel) {
    std::vector<Command> out;
    jint head = S::s_queueHead->elements()[channel];
    jint n = S::s_queueCount->elements()[channel];
    for (jint i = 0; i < n; ++i) {
      const jint* c = S::s_commandQueue->elements() + S::queueOffset(channel, S::queueSlot(head + i));
      out.push_back({c[0], c[1], c[2]});
    }
    return out;
  }
  static jint state(jint channel) { return S::s_channelState->elements()[channel]; }
  static Object* channelPlayer(jint channel) { return S::s_channelPlayers->get(channel); }
  static Object* prefetched(jint sound) { return S::s_prefetchedPlayers->get(sound); }
  static void play(jint channel, jint sound, jint priority, jint loops = 1) {
    S::queueSoundCommand(channel, S::kCmdPlay, sound, priority, 100, loops);
  }
  // Peak of the left channel over frames rendered frames.
  static int render(size_t frames) {
    std::vector<int16_t> out(frames * 2);
    EXPECT_EQ(plat::audioRenderForTest(out.data(), frames), frames);
    int peak = 0;
    for (size_t i = 0; i < out.size(); i += 2) peak = std::max(peak, std::abs(int(out[i])));
    return peak;
  }

  std::vector<Object**> m_roots;
};

// ------------------------------------------------------------------ queues

TEST_F(SoundTest, QueueingCancelsOlderCommandsOfTheSameKind) {
  load({{wav(100), kWav}});
  struct Case {
    const char* name;
    std::vector<Command> queued;    // type, sound (p1), priority (p2)
    std::vector<Command> expected;  // the ring afterwards
  };
  const std::vector<Case> cases = {
      {"a more important play cancels a lesser one", {{3, 3, 5}, {3, 4, 2}}, {{0, 3, 5}, {3, 4, 2}}},
      {"an equal priority cancels too", {{3, 3, 2}, {3, 4, 2}}, {{0, 3, 2}, {3, 4, 2}}},
      {"a lesser play keeps the more important one", {{3, 3, 2}, {3, 4, 5}}, {{3, 3, 2}, {3, 4, 5}}},
      {"prepare follows the priority rule", {{1, 3, 5}, {1, 4, 1}, {1, 5, 9}}, {{0, 3, 5}, {1, 4, 1}, {1, 5, 9}}},
      {"a second stop cancels the first", {{4, -1, -1}, {3, 1, 1}, {4, -1, -1}}, {{0, -1, -1}, {3, 1, 1}, {4, -1, -1}}},
      {"other kinds are not touched", {{5, -1, -1}, {6, -1, -1}, {2, -1, -1}}, {{5, -1, -1}, {6, -1, -1}, {2, -1, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Command& q : c.queued) S::queueSoundCommand(1, q.type, q.sound, q.priority, 100, 1);
    EXPECT_EQ(pending(1), c.expected);
    // Emptied without running anything.
    S::s_queueCount->elements()[1] = 0;
  }
}

TEST_F(SoundTest, FullRingKeepsTheNewestCommandOnceAndInOrder) {
  load({{wav(100), kWav}});
  // Eight prepares of rising priority number: none cancels another, so the
  // eighth finds seven live commands and the oldest goes (logged).
  for (jint i = 0; i < 8; ++i) S::queueSoundCommand(1, S::kCmdPrepare, i, i, -1, -1);
  EXPECT_TRUE(log.contains("queue full"));
  std::vector<Command> expected;
  for (jint i = 1; i < 8; ++i) expected.push_back({1, i, i});
  EXPECT_EQ(pending(1), expected);
  IntArray* out = IntArray::create(6);
  std::vector<jint> taken;
  for (;;) {
    S::dequeueSoundCommand(1, out);
    if (out->elements()[5] < 1) break;
    taken.push_back(out->elements()[1]);
  }
  EXPECT_EQ(taken, (std::vector<jint>{1, 2, 3, 4, 5, 6, 7})) << "the newest is taken once, last";

  // Cancelled commands make room first: nothing live is dropped.
  log.clear();
  S::queueSimpleCommand(2, S::kCmdStop);
  S::queueSimpleCommand(2, S::kCmdPause);
  S::queueSimpleCommand(2, S::kCmdStop);  // cancels the first
  for (jint i = 0; i < 5; ++i) S::queueSoundCommand(2, S::kCmdPrepare, i, i, -1, -1);
  EXPECT_FALSE(log.contains("queue full"));
  std::vector<Command> ring = pending(2);
  ASSERT_EQ(ring.size(), 7u);
  EXPECT_EQ(ring[0], (Command{5, -1, -1}));
  EXPECT_EQ(ring[1], (Command{4, -1, -1}));
  EXPECT_EQ(ring[6], (Command{1, 4, 4}));
}

TEST_F(SoundTest, NothingBeforeInitSoundAndOutOfRangeRequestsAreRefused) {
  // Before initSound.
  play(0, 0, 1);
  S::updateSound();
  S::stopAllSounds();
  S::setSoundVolume(50);
  EXPECT_EQ(S::s_masterVolume, 0);
  EXPECT_FALSE(S::isSoundPlaying(0));
  EXPECT_EQ(S::getChannelSound(0), -1);
  EXPECT_FALSE(S::isSoundLoaded(0));
  EXPECT_EQ(S::s_channelCount, 16);

  load({{wav(20000), kWav}});
  EXPECT_EQ(S::s_masterVolume, 100);
  play(0, 0, 1);
  S::updateSound();
  ASSERT_EQ(state(0), S::kChannelPlaying);
  Object* held = channelPlayer(0);
  for (jint channel : {-1, 16, 1000}) {
    SCOPED_TRACE(channel);
    play(channel, 0, 1);
    S::freeSoundChannel(channel);
    EXPECT_FALSE(S::isSoundPlaying(channel));
    EXPECT_EQ(S::getChannelSound(channel), -1);
  }
  // A play or prepare of a sound outside the slots leaves the channel as
  // it was (it does not free it first).
  play(0, 7, 0);
  S::queueSoundCommand(0, S::kCmdPrepare, -3, 0, -1, -1);
  S::updateSound();
  S::loadSound(bytes(wav(10)), kWav, 5, 1);
  EXPECT_EQ(getPendingException(), nullptr);
  EXPECT_EQ(channelPlayer(0), held);
  EXPECT_TRUE(S::isSoundPlaying(0));
  EXPECT_TRUE(log.contains("outside the 16 channels"));
  EXPECT_TRUE(log.contains("sound 7 is outside the 1 slots"));
  EXPECT_TRUE(log.contains("sound 5 is outside the 1 slots"));
}

// --------------------------------------------------------------- channels

TEST_F(SoundTest, PriorityDecidesWhichQueuedPlayIsHeard) {
  load({{wav(20000), kWav}, {wav(20000), kWav}, {wav(20000), kWav}, {wav(20000, 2000), kWav},
        {wav(20000, 3000), kWav}});
  // Priority 5 then 2: the first is cancelled, only sound 4 plays.
  play(1, 3, 5);
  play(1, 4, 2);
  S::updateSound();
  EXPECT_EQ(S::getChannelSound(1), 4);
  EXPECT_EQ(asPlayer(prefetched(3))->getState(), kPlayerPrefetched);
  EXPECT_EQ(render(1000), 3000);
  S::queueStop(1);
  S::updateSound();

  // Priority 2 then 5: both run; the second is refused while the first
  // plays.
  play(2, 3, 2);
  play(2, 4, 5);
  S::updateSound();
  EXPECT_EQ(S::getChannelSound(2), 3);
  EXPECT_EQ(S::s_channelPriority->elements()[2], 2);
  EXPECT_EQ(asPlayer(prefetched(4))->getState(), kPlayerPrefetched);
  EXPECT_EQ(render(1000), 2000);
}

TEST_F(SoundTest, ChannelLifecycleOverRealPlayers) {
  load({{wav(2000), kWav}, {wav(2000, 1234), kWav}});
  Object* first = prefetched(0);
  ASSERT_NE(asPlayer(first), nullptr);
  EXPECT_EQ(S::s_soundData->get(0), nullptr) << "the data slot is cleared by the prefetch";
  EXPECT_TRUE(S::isSoundLoaded(0));

  play(1, 0, 3);
  S::updateSound();
  EXPECT_EQ(state(1), S::kChannelPlaying);
  EXPECT_TRUE(S::isSoundPlaying(1));
  EXPECT_EQ(render(500), 8000);

  // The same sound again does not restart it.
  play(1, 0, 3);
  S::updateSound();
  jlong t = asPlayer(first)->getMediaTime();
  EXPECT_GT(t, 0) << "still where it was";

  // Pause and resume.
  S::queuePause(1);
  S::updateSound();
  EXPECT_EQ(state(1), S::kChannelPaused);
  EXPECT_FALSE(S::isSoundPlaying(1));
  EXPECT_EQ(render(200), 0);
  S::queueResume(1);
  S::updateSound();
  EXPECT_EQ(state(1), S::kChannelPlaying);
  EXPECT_EQ(render(200), 8000);

  // Ending by itself keeps state 2 until a command comes; then a lesser
  // play is not refused by the finished sound's priority.
  render(3000);
  EXPECT_FALSE(S::isSoundPlaying(1));
  EXPECT_EQ(state(1), S::kChannelPlaying);
  play(1, 1, 9);
  S::updateSound();
  EXPECT_EQ(S::getChannelSound(1), 1);
  EXPECT_EQ(render(200), 1234);

  // Free on a prefetched player stops it without closing it; the next play
  // uses it again.
  S::queueSimpleCommand(1, S::kCmdFree);
  S::updateSound();
  EXPECT_EQ(state(1), S::kChannelFree);
  EXPECT_EQ(S::getChannelSound(1), -1);
  EXPECT_EQ(channelPlayer(1), nullptr);
  EXPECT_EQ(asPlayer(prefetched(1))->getState(), kPlayerPrefetched);
  play(1, 1, 9);
  S::updateSound();
  EXPECT_EQ(channelPlayer(1), prefetched(1));
  EXPECT_TRUE(S::isSoundPlaying(1));

  // Stop then play in one tick: both run in order.
  S::queueStop(1);
  play(1, 0, 1);
  S::updateSound();
  EXPECT_EQ(S::getChannelSound(1), 0);
  EXPECT_TRUE(S::isSoundPlaying(1));
  S::stopAllSounds();
  EXPECT_EQ(state(1), S::kChannelReady);
  EXPECT_FALSE(S::isSoundPlaying(1));
}

TEST_F(SoundTest, PlayWhilePausedIsDroppedNotKept) {
  load({{wav(2000), kWav}});
  cGameShared::s_paused = 1;
  play(0, 0, 1);
  S::updateSound();
  EXPECT_EQ(state(0), S::kChannelFree);
  cGameShared::s_paused = 0;
  S::updateSound();
  EXPECT_EQ(state(0), S::kChannelFree);
  EXPECT_EQ(render(200), 0);
}

TEST_F(SoundTest, DataSoundsGetAPlayerOnFirstUseAndFreeClosesIt) {
  load({{wav(2000), kWav}, {Bytes(), kWav}}, /*prefetch=*/false);
  EXPECT_EQ(prefetched(0), nullptr);
  play(0, 0, 1);
  S::updateSound();
  Object* made = channelPlayer(0);
  ASSERT_NE(asPlayer(made), nullptr);
  EXPECT_TRUE(S::isSoundPlaying(0));
  S::queueSimpleCommand(0, S::kCmdFree);
  S::updateSound();
  EXPECT_EQ(asPlayer(made)->getState(), kPlayerClosed);

  // A slot without data leaves the channel free.
  S::s_soundData->set(1, nullptr);
  play(0, 1, 1);
  S::updateSound();
  EXPECT_EQ(state(0), S::kChannelFree);
}

// A prefetched WAV or Ogg player has its loop count fixed at load; a play
// with another count gets a player rebuilt for it. The loop counts of a
// play: 0 endless, n > 0 n passes.
TEST_F(SoundTest, PrefetchedSoundsPlayWithTheLoopCountOfThePlay) {
  const Bytes ogg = oggTone();
  ASSERT_FALSE(ogg.empty());
  struct Case {
    const char* name;
    Bytes data;
    jint type;
    size_t pass;  // frames of one pass at the device rate
  };
  const std::vector<Case> cases = {
      {"wav", wav(1000), kWav, 1000},
      {"ogg", ogg, kOgg, 22050},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    S::clearStatics();
    S::clinitDefaults();
    load({{c.data, c.type}});
    ASSERT_NE(S::s_rebuildData->get(0), nullptr);
    Object* loaded = prefetched(0);

    play(0, 0, 1, 0);  // endless
    S::updateSound();
    EXPECT_NE(prefetched(0), loaded) << "rebuilt for the endless count";
    EXPECT_EQ(asPlayer(loaded)->getState(), kPlayerClosed);
    EXPECT_EQ(channelPlayer(0), prefetched(0));
    render(c.pass * 3 + c.pass / 2);
    EXPECT_TRUE(S::isSoundPlaying(0)) << "still playing after three passes";
    EXPECT_GT(render(512), 0);

    // Stopped and played again endlessly: the same player serves.
    Object* endless = prefetched(0);
    S::queueStop(0);
    play(0, 0, 1, 0);
    S::updateSound();
    EXPECT_EQ(prefetched(0), endless);

    // Twice, then once.
    for (jint loops : {2, 1}) {
      SCOPED_TRACE(loops);
      S::queueStop(0);
      play(0, 0, 1, loops);
      S::updateSound();
      ASSERT_TRUE(S::isSoundPlaying(0));
      render(c.pass * size_t(loops) - c.pass / 4);
      EXPECT_TRUE(S::isSoundPlaying(0));
      render(c.pass / 2);
      EXPECT_FALSE(S::isSoundPlaying(0)) << "ended after its passes";
    }
    closeAll();
  }
}

TEST_F(SoundTest, MidiSoundPlaysToItsEnd) {
  load({{midi(), kMidi}});
  play(0, 0, 1, 1);
  S::updateSound();
  ASSERT_TRUE(S::isSoundPlaying(0));
  EXPECT_GT(render(2205), 1000) << "samples came out";
  render(4410);
  EXPECT_TRUE(waitFor([] {
    render(64);
    return !S::isSoundPlaying(0);
  }));
}

// ---------------------------------------------------------------- threads

TEST_F(SoundTest, StopAllSoundsFromAnotherThreadAgainstTheGameThread) {
  load({{wav(300), kWav}, {wav(300), kWav}, {wav(300), kWav}});
  std::atomic<bool> done{false};
  std::atomic<int> stops{0};
  startThread([&] {
    while (!done.load()) {
      S::stopAllSounds();
      stops.fetch_add(1);
    }
  });
  for (int i = 0; i < 100000 && (i < 3000 || stops.load() < 50); ++i) {
    play(i % 3, i % 3, 1);
    S::queueSimpleCommand(i % 3, i % 7 == 0 ? S::kCmdFree : S::kCmdPause);
    play(i % 3, (i + 1) % 3, 0, i % 4);
    S::updateSound();
    if (i % 64 == 0) render(256);
  }
  done = true;
  ASSERT_TRUE(waitDead(m_started.back()));
  EXPECT_EQ(getPendingException(), nullptr);
  for (jint c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    EXPECT_LE(S::s_queueCount->elements()[c], S::kRingSlots);
    jint st = state(c);
    javax_microedition_media_Player* p = asPlayer(channelPlayer(c));
    if (st == S::kChannelFree) {
      EXPECT_EQ(p, nullptr);
    } else {
      ASSERT_NE(p, nullptr);
      EXPECT_NE(p->getState(), kPlayerClosed) << "a channel never keeps a closed player";
    }
  }
  for (jint s = 0; s < 3; ++s) EXPECT_NE(asPlayer(prefetched(s))->getState(), kPlayerClosed);
}

}  // namespace
