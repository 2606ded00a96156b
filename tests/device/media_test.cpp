// The media players over the real wave-out device, Ogg decoder and media
// graph, played through the manual sink so that every sample, done
// notification and graph completion follows from the frames rendered here.
// WAV and MIDI files are written byte by byte; the Ogg file is
// tests/fixtures/tone.ogg (0.5 s of stereo at 22050 Hz).
#include "device/media.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "classlib/io_stream.h"
#include "fixtures/sound_bytes.h"
#include "classlib/library_fixture.h"
#include "device/media_clip.h"
#include "device/media_graph_player.h"
#include "device/media_wave.h"
#include "platform/audio.h"
#include "platform/mediagraph.h"
#include "platform/tempdir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using plat::audioRenderForTest;

const fs::path kOggFixture = sound_bytes::oggFixturePath();

// ------------------------------------------------------------ WAV files

using sound_bytes::le16;
using sound_bytes::le32;
using sound_bytes::midi;
using sound_bytes::tag;

// The fields go into the header as they stand, so a test can declare values that contradict the
// data. Left alone, they describe valid 16-bit mono PCM at the device rate, where one sample is
// one rendered frame.
struct WavSpec {
  uint16_t formatTag = 1;
  uint16_t channels = 1;
  uint32_t rate = 44100;
  uint16_t bits = 16;
  uint16_t blockAlign = 0;  // 0: channels x bits / 8
  Bytes data;
  // Declared size of the data chunk (default: its bytes).
  int64_t declaredData = -1;
  // Sizes above 16 append zero bytes to the format chunk. A size below 16 changes just the
  // declared number: the 16 bytes of fields are still written, so 14 yields a chunk that claims
  // less than it holds.
  uint32_t fmtSize = 16;
  // Inserted raw, so it has to contain complete chunks: tag, size, content and the pad byte after
  // an odd size.
  Bytes beforeData;  // chunks between the format and the data chunk
};

// With the defaults the layout is fixed: the format chunk starts at byte 12, the "data" tag at 36
// and the samples at 44. Tests that patch or cut the file by offset rely on these positions.
Bytes wav(const WavSpec& s) {
  Bytes b;
  tag(b, "RIFF");
  le32(b, 0);
  tag(b, "WAVE");
  tag(b, "fmt ");
  le32(b, s.fmtSize);
  le16(b, s.formatTag);
  le16(b, s.channels);
  le32(b, s.rate);
  // The size of one frame in bytes: 2 channels of 16 bits give 4, one channel of 24 bits gives 3.
  uint16_t align = s.blockAlign ? s.blockAlign : uint16_t(s.channels * s.bits / 8);
  le32(b, s.rate * align);
  le16(b, align);
  le16(b, s.bits);
  for (uint32_t i = 16; i < s.fmtSize; ++i) b.push_back(0);
  b.insert(b.end(), s.beforeData.begin(), s.beforeData.end());
  tag(b, "data");
  le32(b, s.declaredData >= 0 ? uint32_t(s.declaredData) : uint32_t(s.data.size()));
  b.insert(b.end(), s.data.begin(), s.data.end());
  // The RIFF size leaves out the tag and the size field themselves, hence 8 less than the file:
  // 100 samples make 244 bytes and a size of 236. It is patched in last because the length is not
  // known until the chunks are written. The copy takes the host's byte order, so it assumes a
  // little-endian machine.
  uint32_t riff = uint32_t(b.size() - 8);
  std::memcpy(b.data() + 4, &riff, 4);
  return b;
}

Bytes pcm16(const std::vector<int16_t>& samples) {
  Bytes b;
  // The cast keeps the bit pattern of negative samples, so -1 is stored as 0xFFFF.
  for (int16_t s : samples) le16(b, uint16_t(s));
  return b;
}

// A 16-bit mono WAV at the device rate whose sample i is value + i.
Bytes ramp(int frames, int16_t value = 1000) {
  std::vector<int16_t> s;
  // The sum is narrowed to 16 bits, so value + frames - 1 must stay within 32767 for the ramp to
  // rise without a jump. ramp(400, 10000) ends at 10399.
  for (int i = 0; i < frames; ++i) s.push_back(int16_t(value + i));
  WavSpec spec;
  spec.data = pcm16(s);
  return wav(spec);
}

// ----------------------------------------------------------- MIDI files


Bytes readFile(const fs::path& path) {
  // A file that cannot be opened yields an empty vector, not an error. Tests that depend on the
  // content therefore either check for emptiness or compare the bytes.
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string hostPath(const std::string& devicePath) {
  std::string host;
  // A failed mapping is recorded as a test failure, but the test goes on with whatever host then
  // holds.
  EXPECT_TRUE(plat::mapTempPath(devicePath.c_str(), &host));
  return host;
}

int peakOf(const std::vector<int16_t>& pcm) {
  int peak = 0;
  // Widened to int before abs, because 32768, the magnitude of -32768, does not fit in 16 bits. An
  // empty vector gives 0, the same as silence.
  for (int16_t s : pcm) peak = std::max(peak, std::abs(int(s)));
  return peak;
}

// Shared fixture: it builds Java-style streams and players from byte vectors and pulls audio out
// of the mixer by hand. Nothing is mixed until render asks for it, which lets the tests check a
// state between two exact frames.
class MediaTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    plat::AudioConfig c;
    c.sink = plat::AudioSink::Manual;
    // A fatal failure here also keeps the test body from running, so no test plays on a device
    // that did not open.
    ASSERT_TRUE(plat::audioInit(c));
    // Full volume in the low word, the half the tests check. The expected samples are exact values
    // such as 1000, and a lower volume would scale them down.
    plat::waveOutSetVolume(nullptr, 0xFFFF);
  }

  static ByteArray* byteArray(const Bytes& b) {
    ByteArray* a = ByteArray::create(jint(b.size()));
    // Skipped for an empty vector, whose data() may be null; memcpy does not accept a null pointer
    // even for 0 bytes.
    if (!b.empty()) std::memcpy(a->m_data, b.data(), b.size());
    return a;
  }
  static java_io_InputStream* stream(const Bytes& b) {
    auto* s = newObject<java_io_ByteArrayInputStream>(java_io_ByteArrayInputStream::kClassId);
    s->init(b.empty() ? ByteArray::create(0) : byteArray(b));
    return s;
  }
  static Object* make(const Bytes& b, const char* type) {
    // A null type is passed on as a null string, which makes the manager choose the player by the
    // first bytes of the data.
    return javax_microedition_media_Manager::createPlayer(stream(b), type ? str(type) : nullptr);
  }
  // A player of another class is reported as a non-fatal failure and comes back as null. Tests
  // that must end at that point add their own ASSERT_NE.
  template <class T>
  static T* makeAs(const Bytes& b, const char* type) {
    Object* o = make(b, type);
    T* p = dynamic_cast<T*>(o);
    EXPECT_NE(p, nullptr) << "the player is not of the expected class";
    return p;
  }
  // Left channel of frames rendered stereo frames.
  static std::vector<int16_t> render(size_t frames) {
    // The mixer writes interleaved left and right samples, so the buffer holds two values a frame.
    // Taking every second one gives a result whose index is the frame number: render(60)[59] is
    // the 60th frame.
    std::vector<int16_t> out(frames * 2);
    EXPECT_EQ(audioRenderForTest(out.data(), frames), frames);
    std::vector<int16_t> left;
    for (size_t i = 0; i < out.size(); i += 2) left.push_back(out[i]);
    return left;
  }
  // Returns both words of the volume. Callers mask with 0xFFFF to compare the low one.
  static uint32_t deviceVolume(SoundPlayerWAVE* p) {
    uint32_t v = 0;
    EXPECT_EQ(plat::waveOutGetVolume(p->m_device, &v), plat::MMSYSERR_NOERROR);
    return v;
  }
};

// ---------------------------------------------------------- createPlayer

TEST_F(MediaTest, CreatePlayerChoosesByTypeIgnoringCaseAndByMagic) {
  enum Kind { Wave, Ogg, Graph, Null };
  Bytes ogg = readFile(kOggFixture);
  // Stops at once if the fixture could not be read. An empty file would otherwise select a
  // NullPlayer and make the Ogg rows fail for a misleading reason.
  ASSERT_FALSE(ogg.empty());
  Bytes song = midi(20, 40);
  struct Case {
    const char* name;
    Bytes data;
    const char* type;
    Kind kind;
    const char* contentType;  // after realize
  };
  // A given type decides without regard to case, and the first four bytes decide when there is
  // none. Empty data gives a NullPlayer even with a playable type, and so does data of three bytes
  // without a type, which is too short for a signature.
  const std::vector<Case> cases = {
      {"wav by type", ramp(10), "audio/x-wav", Wave, "audio/x-wav"},
      {"wav by type in capitals", ramp(10), "AUDIO/X-WAV", Wave, "audio/x-wav"},
      {"RIFF magic", ramp(10), nullptr, Wave, "audio/x-wav"},
      {"ogg by type", ogg, "Audio/Ogg", Ogg, "audio/ogg"},
      {"OggS magic", ogg, nullptr, Ogg, "audio/ogg"},
      {"MThd magic", song, nullptr, Graph, "audio/midi"},
      {"midi by type", song, "audio/MIDI", Graph, "audio/midi"},
      {"amr by type", {'#', '!', 'A', 'M', 'R', '\n'}, "audio/amr", Graph, "audio/amr"},
      {"mpeg is not played", {'I', 'D', '3', 3, 0}, "audio/mpeg", Null, "audio/dummy"},
      {"no bytes", {}, "audio/x-wav", Null, "audio/dummy"},
      {"unknown magic", {'A', 'B', 'C', 'D', 'E'}, nullptr, Null, "audio/dummy"},
      {"fewer than four bytes", {'R', 'I', 'F'}, nullptr, Null, "audio/dummy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Object* o = make(c.data, c.type);
    ASSERT_NE(o, nullptr);
    switch (c.kind) {
      case Wave:
        EXPECT_NE(dynamic_cast<SoundPlayerWAVE*>(o), nullptr);
        // Guards the case where the Ogg player derives from the wave player: the cast above alone
        // would then accept either.
        EXPECT_EQ(dynamic_cast<SoundPlayerOGG*>(o), nullptr);
        EXPECT_EQ(o->classId(), kClass_javax_microedition_media_Player);
        break;
      case Ogg:
        EXPECT_NE(dynamic_cast<SoundPlayerOGG*>(o), nullptr);
        EXPECT_EQ(o->classId(), kClass_javax_microedition_media_Player);
        break;
      case Graph:
        EXPECT_NE(dynamic_cast<DShowPlayer*>(o), nullptr);
        EXPECT_EQ(o->classId(), kClass_javax_microedition_media_Player);
        break;
      case Null:
        EXPECT_NE(dynamic_cast<NullPlayer*>(o), nullptr);
        // The NullPlayer carries the plain object class id, unlike the other three kinds, yet
        // asPlayer below still finds its Player part.
        EXPECT_EQ(o->classId(), kClass_Object);
        break;
    }
    javax_microedition_media_Player* p = asPlayer(o);
    ASSERT_NE(p, nullptr);
    // A graph player reports 0 until its graph runs.
    EXPECT_EQ(p->getState(), c.kind == Graph ? 0 : kPlayerUnrealized);
    // A wave player throws from getContentType until it is realized. A graph player answers
    // straight from creation, so it is left alone here and its state stays 0.
    if (c.kind != Graph) p->realize();
    EXPECT_EQ(text(p->getContentType()), c.contentType);
    p->close();
  }
  // Without a stream, or with a locator instead of one, the result is null and not the NullPlayer
  // that unplayable data gets.
  EXPECT_EQ(javax_microedition_media_Manager::createPlayer(nullptr, str("audio/x-wav")), nullptr);
  EXPECT_EQ(javax_microedition_media_Manager::createPlayerFromLocator(str("file:///a.wav")), nullptr);
}

TEST_F(MediaTest, GraphPlayersWriteTheirFileWithTheTypesExtension) {
  struct Case {
    Bytes data;
    const char* type;
    const char* extension;
  };
  const Case cases[] = {
      {midi(20, 40), nullptr, "mid"},
      {{'#', '!', 'A', 'M', 'R', '\n'}, "audio/amr", "amr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    // Read before the player is made, because creating it advances the counter and puts the new
    // number into the file name. With a counter of 4 the next MIDI player writes \temp\sound5.mid.
    jint before = DShowPlayer::fileCounter();
    auto* p = makeAs<DShowPlayer>(c.data, c.type);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(DShowPlayer::fileCounter(), before + 1);
    std::string path = "\\temp\\sound" + std::to_string(before + 1) + "." + c.extension;
    EXPECT_EQ(p->m_path, path);
    std::string host = hostPath(path);
    EXPECT_EQ(fs::path(host).parent_path().string(), plat::tempFolder()) << "the private folder";
    EXPECT_EQ(readFile(host), c.data);
    p->close();
    EXPECT_FALSE(fs::exists(host)) << "close deletes the temporary file";
  }
  struct Ext {
    const char* type;
    const char* extension;
  };
  // Matching ignores case and covers the whole string: "AMR" without a prefix is accepted, while
  // "audio/midi/x" is not. A type without an extension yields the text "NULL", not a null pointer,
  // so the comparison is between strings.
  for (Ext e : {Ext{"audio/X-WAV", "wav"}, Ext{"audio/midi", "mid"}, Ext{"AMR", "amr"}, Ext{"audio/mpeg", "mp3"},
                Ext{"audio/aac", "aac"}, Ext{"audio/ogg", "NULL"}, Ext{"audio/midi/x", "NULL"}})
    EXPECT_STREQ(DShowPlayer::extensionFor(e.type), e.extension) << e.type;
}

// getInterface answers with the part for a class id, or null where the player lacks it. The
// static_casts below are unchecked, so each must name the type that belongs to the id asked for.
TEST_F(MediaTest, InterfacePartsAndControlsByName) {
  const jint all[] = {kClass_javax_microedition_media_Player, kClass_javax_microedition_media_Controllable,
                      kClass_javax_microedition_media_control_VolumeControl,
                      kClass_javax_microedition_media_control_TempoControl,
                      kClass_javax_microedition_media_control_RateControl};
  Object* wave = make(ramp(10), "audio/x-wav");
  Object* none = make({}, nullptr);
  Object* graph = make(midi(20, 40), nullptr);
  for (Object* o : {wave, none}) {
    for (jint id : all) EXPECT_NE(o->getInterface(id), nullptr) << id;
    EXPECT_EQ(o->getInterface(kClass_javax_microedition_media_control_MIDIControl), nullptr);
    EXPECT_EQ(o->getInterface(kClass_javax_microedition_media_Control), nullptr);
  }
  EXPECT_NE(graph->getInterface(kClass_javax_microedition_media_Player), nullptr);
  EXPECT_EQ(graph->getInterface(kClass_javax_microedition_media_Controllable),
            graph->getInterface(kClass_javax_microedition_media_Player))
      << "the Player part serves as the Controllable part";
  EXPECT_NE(graph->getInterface(kClass_javax_microedition_media_control_VolumeControl), nullptr);
  EXPECT_EQ(graph->getInterface(kClass_javax_microedition_media_control_RateControl), nullptr);
  EXPECT_EQ(graph->getInterface(kClass_javax_microedition_media_control_TempoControl), nullptr);

  // Calls through the parts reach the player.
  auto* ctl = static_cast<javax_microedition_media_Controllable*>(
      wave->getInterface(kClass_javax_microedition_media_Controllable));
  // Control names are matched without regard to case, and the answer is the player object itself.
  // An unsupported or null name gives null without raising anything.
  EXPECT_EQ(ctl->getControl(str("volumecontrol")), wave);
  EXPECT_EQ(ctl->getControl(str("RATECONTROL")), wave);
  EXPECT_EQ(ctl->getControl(str("TempoControl")), wave);
  EXPECT_EQ(ctl->getControl(str("MIDIControl")), nullptr);
  EXPECT_EQ(ctl->getControl(nullptr), nullptr);
  EXPECT_EQ(ctl->getControls(), nullptr);
  EXPECT_EQ(asPlayer(none)->getControl(str("Volumecontrol")), none);
  EXPECT_EQ(asPlayer(graph)->getControl(str("VOLUMECONTROL")), graph);
  EXPECT_EQ(asPlayer(graph)->getControl(str("RateControl")), nullptr);
  EXPECT_EQ(asPlayer(graph)->getControls(), nullptr);
  auto* tempo = static_cast<javax_microedition_media_control_TempoControl*>(
      wave->getInterface(kClass_javax_microedition_media_control_TempoControl));
  EXPECT_EQ(tempo->getMaxRate(), 200000);
  // Null and an object that is no player both give null, so callers can pass in any object and
  // test the result.
  EXPECT_EQ(asPlayer(nullptr), nullptr);
  EXPECT_EQ(asPlayer(str("not a player")), nullptr);
  for (Object* o : {wave, none, graph}) asPlayer(o)->close();
}

TEST_F(MediaTest, NullPlayerKeepsItsStateAndAnswersFixedValues) {
  Object* o = make({}, nullptr);
  javax_microedition_media_Player* p = asPlayer(o);
  struct Step {
    void (javax_microedition_media_Player::*op)();
    jint state;
  };
  // The steps run in this order on one player, so each expected state builds on the one before.
  // stop goes back from 400 to prefetched (300), and it takes deallocate to fall to realized
  // (200).
  const Step steps[] = {{&javax_microedition_media_Player::realize, 200},
                        {&javax_microedition_media_Player::prefetch, 300},
                        {&javax_microedition_media_Player::start, 400},
                        {&javax_microedition_media_Player::stop, 300},
                        {&javax_microedition_media_Player::deallocate, 200},
                        {&javax_microedition_media_Player::close, 0}};
  for (const Step& s : steps) {
    (p->*s.op)();
    EXPECT_EQ(p->getState(), s.state);
  }
  // The player is closed by now and still answers with fixed values. A closed wave player throws
  // from getDuration and getMediaTime instead.
  EXPECT_EQ(p->getDuration(), -1);
  EXPECT_EQ(p->getMediaTime(), -1);
  EXPECT_EQ(p->setMediaTime(5), -1);
  EXPECT_EQ(text(p->getContentType()), "audio/dummy");
  auto* v = static_cast<javax_microedition_media_control_VolumeControl*>(
      o->getInterface(kClass_javax_microedition_media_control_VolumeControl));
  EXPECT_EQ(v->getLevel(), -1);
  EXPECT_EQ(v->setLevel(50), 0);
  EXPECT_FALSE(v->isMuted());
  auto* t = static_cast<javax_microedition_media_control_TempoControl*>(
      o->getInterface(kClass_javax_microedition_media_control_TempoControl));
  EXPECT_EQ(t->getMinRate(), 0);
  EXPECT_EQ(t->getRate(), 0);
  EXPECT_EQ(t->setRate(100000), 0);
  EXPECT_EQ(t->setTempo(100000), -1);
  EXPECT_EQ(t->getTempo(), -1);
}

// --------------------------------------------------------------- WAVE

TEST_F(MediaTest, WavePlaysItsSamplesAndFinishesBackInPrefetched) {
  auto* p = makeAs<SoundPlayerWAVE>(ramp(100), "audio/x-wav");
  ASSERT_NE(p, nullptr);
  p->realize();
  EXPECT_EQ(p->getState(), kPlayerRealized);
  EXPECT_EQ(p->m_pSoundFileData, nullptr) << "the file copy is given back at realize";
  // 100 mono frames of 2 bytes each.
  EXPECT_EQ(p->m_pcmDataLength, 200);
  p->prefetch();
  EXPECT_EQ(p->getState(), kPlayerPrefetched);
  p->start();
  EXPECT_EQ(p->getState(), kPlayerStarted);

  // Renders part of the 100 frames so that the player can be observed in mid-sound. Frame i
  // carries 1000 + i, so a skipped or repeated frame would show in the last value.
  std::vector<int16_t> out = render(60);
  EXPECT_EQ(out[0], 1000);
  EXPECT_EQ(out[59], 1059);
  EXPECT_EQ(p->getState(), kPlayerStarted);
  // 60 / 44100 s is 1.36 ms. The result is 1000 microseconds, so the media time is cut to whole
  // milliseconds.
  EXPECT_EQ(p->getMediaTime(), 1000) << "60 frames are 1 ms";
  // 40 of the 100 frames are left, so index 39 is the final sample, 1099, and silence begins at
  // index 40. The end falls inside this call, and the done notification has changed the state by
  // the time it returns.
  out = render(50);
  EXPECT_EQ(out[39], 1099);
  EXPECT_EQ(out[40], 0);
  EXPECT_EQ(p->getState(), kPlayerPrefetched) << "the done notification";

  // A finished sound starts again from its beginning, its media time too.
  p->start();
  EXPECT_EQ(p->getState(), kPlayerStarted);
  EXPECT_EQ(p->getMediaTime(), 0);
  // Playing frame 0 again shows that start rewound the buffer and not just the clock.
  EXPECT_EQ(render(1)[0], 1000);
  p->stop();
  EXPECT_EQ(p->getState(), kPlayerPrefetched);
  // Checks for silence as well as state: samples 1001 to 1003 would come out here if stop left the
  // buffer queued.
  EXPECT_EQ(render(3), (std::vector<int16_t>{0, 0, 0}));
  p->deallocate();
  EXPECT_EQ(p->getState(), kPlayerRealized);
  p->close();
  EXPECT_EQ(p->getState(), kPlayerClosed);
}

TEST_F(MediaTest, StartRealizesAndPrefetchesFirst) {
  auto* p = makeAs<SoundPlayerWAVE>(ramp(10), "audio/x-wav");
  p->start();
  EXPECT_EQ(p->getState(), kPlayerStarted);
  EXPECT_EQ(render(1)[0], 1000);
  p->close();
}

TEST_F(MediaTest, LoopCountTakesEffectAtRealize) {
  enum When { Never, BeforeRealize, AfterRealize };
  struct Case {
    const char* name;
    When when;
    jint count;
    uint32_t headerLoops;
    int passes;  // played before the done notification
  };
  // A loop count of 0 or 1 in the header both play one pass. -1 becomes 0x7FFFFFFF, the largest
  // positive 32-bit value, so 5 passes are just a sample of an endless loop. The last row shows
  // that the count is copied into the header during realize: setting it afterwards leaves 0 there.
  const Case cases[] = {
      {"default plays once", Never, 0, 0, 1},
      {"3 passes", BeforeRealize, 3, 3, 3},
      {"0 gives 1", BeforeRealize, 0, 1, 1},
      {"-1 loops the largest count", BeforeRealize, -1, 0x7FFFFFFF, 5},
      {"after realize nothing changes", AfterRealize, -1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* p = makeAs<SoundPlayerWAVE>(ramp(50), "audio/x-wav");
    if (c.when == BeforeRealize) p->setLoopCount(c.count);
    p->realize();
    if (c.when == AfterRealize) p->setLoopCount(c.count);
    EXPECT_EQ(p->m_header.loops, c.headerLoops);
    // Both loop flags are set whatever the count, even when the sound plays a single time.
    EXPECT_EQ(p->m_header.flags & (plat::WHDR_BEGINLOOP | plat::WHDR_ENDLOOP),
              plat::WHDR_BEGINLOOP | plat::WHDR_ENDLOOP);
    p->start();
    for (int pass = 0; pass < c.passes; ++pass) {
      EXPECT_EQ(p->getState(), kPlayerStarted) << "pass " << pass;
      // Each call takes exactly one pass of 50 frames, so the first and last values prove that
      // passes join without a gap. The state is checked before the render, because the final pass
      // already brings the done notification with its last frame.
      std::vector<int16_t> out = render(50);
      EXPECT_EQ(out.front(), 1000);
      EXPECT_EQ(out.back(), 1049);
    }
    if (c.headerLoops == 0x7FFFFFFF) {
      EXPECT_EQ(p->getState(), kPlayerStarted) << "still looping";
    } else {
      EXPECT_EQ(p->getState(), kPlayerPrefetched);
      EXPECT_EQ(render(1)[0], 0);
    }
    p->close();
    EXPECT_EQ(render(1)[0], 0) << "close stops the loop";
  }
}

TEST_F(MediaTest, UnreadableWavStaysUnrealized) {
  // Starts from a valid file of four samples and changes one thing, so that each row fails for the
  // reason it names.
  auto with = [](auto change) {
    WavSpec s;
    s.data = pcm16({1, 2, 3, 4});
    change(s);
    return wav(s);
  };
  Bytes notRiff = ramp(10);
  notRiff[0] = 'X';
  Bytes notWave = ramp(10);
  // Byte 8 holds the form type, right after the RIFF tag and size.
  std::memcpy(notWave.data() + 8, "AVI ", 4);
  Bytes noData = ramp(10);
  // Byte 36 is the tag of the data chunk. Renamed, it becomes an unknown chunk that the reader
  // skips, and the file ends without any data.
  std::memcpy(noData.data() + 36, "junk", 4);
  Bytes cutFormat = ramp(0);
  // The fields of the format chunk occupy bytes 20 to 35, so 30 bytes leave 10 of the 16.
  cutFormat.resize(30);
  struct Case {
    const char* name;
    Bytes file;
    const char* logged;
  };
  // All rows but the last two are refused while the file is parsed. The 24-bit and float files are
  // well formed and get as far as opening the device. The 24-bit row has 6 bytes of data, two
  // whole frames of 3 bytes, so that its length is not the cause.
  const std::vector<Case> cases = {
      {"not RIFF", notRiff, "no RIFF signature"},
      {"not WAVE", notWave, "not a WAVE file"},
      {"no data chunk", noData, "no data chunk"},
      {"format chunk cut", cutFormat, "format chunk cut"},
      {"format chunk too short", with([](WavSpec& s) { s.fmtSize = 14; }), "shorter than 16"},
      {"0 channels", with([](WavSpec& s) { s.channels = 0; }), "0 channels"},
      {"0 bits", with([](WavSpec& s) { s.bits = 0; }), "0 bits"},
      {"0 rate", with([](WavSpec& s) { s.rate = 0; }), "0 samples per second"},
      {"empty data", with([](WavSpec& s) { s.data.clear(); }), "m_pcmDataLength <= 0"},
      {"24-bit samples: the device refuses", with([](WavSpec& s) { s.bits = 24; s.data.resize(6); }),
       "waveOutOpen failed"},
      {"float samples: the device refuses", with([](WavSpec& s) { s.formatTag = 3; }), "waveOutOpen failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each row, so that a message left by an earlier one cannot satisfy the check.
    log.clear();
    // The type is given because the row without a RIFF signature would otherwise be detected as
    // unknown and get a NullPlayer.
    auto* p = makeAs<SoundPlayerWAVE>(c.file, "audio/x-wav");
    p->start();
    EXPECT_EQ(p->getState(), kPlayerUnrealized);
    EXPECT_EQ(p->m_device, nullptr);
    EXPECT_TRUE(log.contains(c.logged)) << "log: " << (log.lines().empty() ? "" : log.lines().back());
    // The failure modes differ: the content type throws while the player is unrealized, whereas
    // media time and rate return -1.
    EXPECT_THROW(p->getContentType(), java_lang_IllegalStateException);
    EXPECT_EQ(p->getMediaTime(), -1);
    EXPECT_EQ(p->getRate(), -1);
    EXPECT_EQ(p->setRate(100000), -1);
    p->close();
  }
}

TEST_F(MediaTest, WavHeaderIsReadByItsChunksAndCheckedAgainstTheFile) {
  // The size field says 3, and a zero byte pads the chunk to an even length. A reader that skipped
  // just 3 bytes would look for the next tag one byte too early.
  Bytes list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};  // odd size, padded
  struct Case {
    const char* name;
    WavSpec spec;
    size_t cutFileTo;  // 0: whole file
    jint pcmBytes;
    jlong durationUs;
  };
  auto spec = [](uint16_t channels, uint32_t rate, uint16_t bits, size_t bytes) {
    WavSpec s;
    s.channels = channels;
    s.rate = rate;
    s.bits = bits;
    // Duration and length do not depend on the sample values; 0x80 is merely the mid level of
    // 8-bit audio.
    s.data.assign(bytes, 0x80);
    return s;
  };
  // Durations count whole frames and are cut to microseconds. 11025 / 2 is 5512 bytes, and 5512 /
  // 11025 s is 499,954.6, giving 499,954. In the last row 35 bytes hold 8 frames of 4 bytes, so 8
  // / 8000 s is 1000, although the stored length keeps all 35.
  std::vector<Case> cases = {
      {"mono 16-bit", spec(1, 8000, 16, 16000), 0, 16000, 1'000'000},
      {"stereo 16-bit: the channels count", spec(2, 22050, 16, 22050 * 4), 0, 22050 * 4, 1'000'000},
      {"8-bit mono", spec(1, 11025, 8, 11025 / 2), 0, 11025 / 2, 499'954},
      {"trailing partial frame", spec(2, 8000, 16, 8 * 4 + 3), 0, 35, 1000},
  };
  // 800 bytes are 400 frames, 50 ms at 8000 Hz. An 18-byte format chunk together with the list
  // moves the data away from byte 44, so the result is right only if the reader walks the chunks.
  Case extra{"a list chunk before the data, an 18-byte format", spec(1, 8000, 16, 800), 0, 800, 50'000};
  extra.spec.beforeData = list;
  extra.spec.fmtSize = 18;
  cases.push_back(extra);
  Case big{"data size past the end of the file", spec(1, 8000, 16, 800), 0, 800, 50'000};
  // Far more than the file holds. The length must come back as the 800 bytes present, or playback
  // would read past the end of the buffer.
  big.spec.declaredData = 0x7FFFFFF0;
  cases.push_back(big);
  // The opposite case: the header still declares 800 bytes, but only 400 follow its 44 bytes. 200
  // frames at 8000 Hz are 25 ms.
  Case cut{"file cut inside the data", spec(1, 8000, 16, 800), 44 + 400, 400, 25'000};
  cases.push_back(cut);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = wav(c.spec);
    if (c.cutFileTo) file.resize(c.cutFileTo);
    auto* p = makeAs<SoundPlayerWAVE>(file, nullptr);
    p->realize();
    ASSERT_EQ(p->getState(), kPlayerRealized);
    EXPECT_EQ(p->m_pcmDataLength, c.pcmBytes);
    EXPECT_EQ(p->m_header.bufferLength, uint32_t(c.pcmBytes));
    EXPECT_EQ(p->getDuration(), c.durationUs);
    EXPECT_EQ(p->m_format.channels, c.spec.channels);
    EXPECT_EQ(p->m_format.blockAlign, c.spec.channels * c.spec.bits / 8);
    EXPECT_EQ(p->m_format.avgBytesPerSec, c.spec.rate * p->m_format.blockAlign);
    p->close();
  }

  // The payload is what follows the data chunk's header, whatever comes
  // before it.
  WavSpec s;
  // The 12-byte list moves the samples from byte 44 to byte 56. A reader with a fixed offset would
  // play chunk bytes instead of 111.
  s.beforeData = list;
  s.data = pcm16({111, 222, 333});
  auto* p = makeAs<SoundPlayerWAVE>(wav(s), nullptr);
  p->start();
  // The fourth frame checks the length too: silence must follow the third sample directly.
  EXPECT_EQ(render(4), (std::vector<int16_t>{111, 222, 333, 0}));
  p->close();
}

TEST_F(MediaTest, MutedWaveDoesNotStart) {
  auto* p = makeAs<SoundPlayerWAVE>(ramp(10), "audio/x-wav");
  p->setMute(1);
  EXPECT_TRUE(p->isMuted());
  p->start();
  // start still realizes and prefetches a muted player and stops short of the last step. Clearing
  // the mute is followed by a new start here, which then succeeds.
  EXPECT_EQ(p->getState(), kPlayerPrefetched);
  EXPECT_EQ(render(1)[0], 0);
  p->setMute(0);
  p->start();
  EXPECT_EQ(p->getState(), kPlayerStarted);
  p->close();
}

TEST_F(MediaTest, VolumeLevelReachesTheDevice) {
  // The high first sample makes scaling easy to measure: at half volume 10000 becomes 5000.
  auto* p = makeAs<SoundPlayerWAVE>(ramp(400, 10000), "audio/x-wav");
  auto* v = static_cast<javax_microedition_media_control_VolumeControl*>(
      p->getInterface(kClass_javax_microedition_media_control_VolumeControl));
  // Before realize there is no device: only the level is kept, and
  // prefetch takes the level from the device's volume.
  EXPECT_EQ(v->setLevel(30), 100);
  EXPECT_EQ(v->getLevel(), 30);
  p->prefetch();
  ASSERT_TRUE(p->m_volumeSupported);
  EXPECT_EQ(v->getLevel(), 100);

  struct Case {
    jint level, stored;
    uint32_t low;
    int16_t sample;  // the first sample, 10000, at that volume
  };
  // Levels are limited to 0..100 and then scaled to 16 bits without rounding: 50 gives 65535 * 50
  // / 100 = 32767.5, stored as 32767. That turns 10000 into 4999.9, which is why the sample is
  // compared with a tolerance of 1.
  const Case cases[] = {{150, 100, 65535, 10000}, {50, 50, 32767, 5000}, {-5, 0, 0, 0}, {100, 100, 65535, 10000}};
  jint previous = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(v->setLevel(c.level), previous);
    // setLevel returns the level stored before, after limiting: the call that follows 150 returns
    // 100.
    previous = c.stored;
    EXPECT_EQ(v->getLevel(), c.stored);
    EXPECT_EQ(deviceVolume(p) & 0xFFFF, c.low);
    p->start();
    EXPECT_NEAR(render(1)[0], c.sample, 1) << "both channels at that volume";
    p->stop();
  }
  // Close gives the device back its volume of the prefetch.
  v->setLevel(10);
  uint32_t saved = p->m_savedDeviceVolume;
  // The device has been at level 10 since, so a full low word shows that setLevel leaves the value
  // saved at prefetch alone.
  EXPECT_EQ(saved & 0xFFFF, 0xFFFFu);
  p->close();
  EXPECT_EQ(p->m_device, nullptr);
}

TEST_F(MediaTest, RateControlSetsThePlaybackRate) {
  auto* p = makeAs<SoundPlayerWAVE>(ramp(8), "audio/x-wav");
  auto* r = static_cast<javax_microedition_media_control_RateControl*>(
      p->getInterface(kClass_javax_microedition_media_control_RateControl));
  EXPECT_EQ(r->getMinRate(), 50000);
  EXPECT_EQ(r->getMaxRate(), 200000);
  EXPECT_EQ(r->getRate(), -1) << "no device before realize";
  EXPECT_EQ(r->setRate(100000), -1);
  p->realize();
  EXPECT_EQ(r->getRate(), 100000);
  struct Case {
    jint rate;
    uint32_t fixed;
    jint readBack;
  };
  // 100000 is normal speed, and the device takes a fixed-point number in which 65536 is 1.0.
  // 150000 becomes 1.5 * 65536 = 98304. Values outside 50000..200000 are moved to the nearer limit
  // first, so 300000 is set as 2.0, 131072, and reads back as 200000.
  const Case cases[] = {{300000, 131072, 200000}, {25000, 32768, 50000}, {150000, 98304, 150000},
                        {100000, 65536, 100000}};
  jint previous = 100000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    EXPECT_EQ(r->setRate(c.rate), previous);
    uint32_t fixed = 0;
    ASSERT_EQ(plat::waveOutGetPlaybackRate(p->m_device, &fixed), plat::MMSYSERR_NOERROR);
    EXPECT_EQ(fixed, c.fixed);
    EXPECT_EQ(r->getRate(), c.readBack);
    previous = c.readBack;
  }
  // A negative rate is refused and not raised to the minimum. The next line shows that the old
  // rate is untouched: setTempo returns the previous 100000.
  EXPECT_EQ(r->setRate(-1), -1);
  EXPECT_EQ(p->setTempo(200000), 100000);
  EXPECT_EQ(p->getTempo(), 200000);
  // Twice the speed: every second sample.
  p->start();
  // 8 samples at double speed last 4 frames, and the fifth is silent. Since setTempo alone was
  // called, this also shows that tempo and rate drive the same playback rate.
  EXPECT_EQ(render(5), (std::vector<int16_t>{1000, 1002, 1004, 1006, 0}));
  p->close();
}

TEST_F(MediaTest, ClosedAndUnrealizedWaveRaiseWhereTheProfileSays) {
  auto* p = makeAs<SoundPlayerWAVE>(ramp(10), "audio/x-wav");
  EXPECT_THROW(p->getContentType(), java_lang_IllegalStateException);
  // Before realize the duration is 0 without an exception. The exception comes once the player is
  // closed.
  EXPECT_EQ(p->getDuration(), 0) << "known after realize";
  p->realize();
  EXPECT_EQ(text(p->getContentType()), "audio/x-wav");
  EXPECT_EQ(p->setMediaTime(0), 0);
  log.clear();
  // The position asked for is returned even though no seek takes place. The logged warning is the
  // sole sign of that.
  EXPECT_EQ(p->setMediaTime(5000), 5000);
  EXPECT_TRUE(log.contains("WARNING: setMediaTime(long64 now) not implemented for now > 0"));
  p->start();
  p->close();
  EXPECT_EQ(p->getState(), kPlayerClosed);
  EXPECT_EQ(render(1)[0], 0);
  EXPECT_THROW(p->getMediaTime(), java_lang_IllegalStateException);
  EXPECT_THROW(p->getDuration(), java_lang_IllegalStateException);
  EXPECT_THROW(p->getContentType(), java_lang_IllegalStateException);
  bool caught = false;
  // Catching by reference keeps the thrown object whole, so classId still names the subclass.
  try {
    p->getDuration();
  } catch (java_lang_RuntimeException& e) {
    caught = true;
    EXPECT_EQ(e.classId(), kClass_java_lang_IllegalStateException);
  }
  EXPECT_TRUE(caught) << "caught as its superclass";
  // Nothing brings a closed player back, and a second close is harmless.
  p->start();
  p->realize();
  EXPECT_EQ(p->getState(), kPlayerClosed);
  p->close();
  EXPECT_EQ(p->getState(), kPlayerClosed);
}

// ---------------------------------------------------------------- OGG

TEST_F(MediaTest, OggDecodesCompletelyAtRealizeAndPlays) {
  Bytes ogg = readFile(kOggFixture);
  // The count serves twice: creating and closing a player must move it by one, and live + 1 is the
  // number in the name of the temporary file checked below.
  jint live = SoundPlayerOGG::liveCount();
  auto* p = makeAs<SoundPlayerOGG>(ogg, "audio/ogg");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(SoundPlayerOGG::liveCount(), live + 1);
  p->realize();
  ASSERT_EQ(p->getState(), kPlayerRealized);
  // Stereo: 4 bytes a frame, four times the rate a second.
  EXPECT_EQ(p->m_format.formatTag, plat::WAVE_FORMAT_PCM);
  EXPECT_EQ(p->m_format.channels, 2);
  EXPECT_EQ(p->m_format.samplesPerSec, 22050u);
  EXPECT_EQ(p->m_format.bitsPerSample, 16);
  EXPECT_EQ(p->m_format.blockAlign, 4);
  EXPECT_EQ(p->m_format.avgBytesPerSec, 22050u * 4);
  // 11025 frames at 22050 Hz are half a second, and 4 bytes a frame make 44100 bytes of PCM.
  EXPECT_EQ(p->getDuration(), 500'000);
  EXPECT_EQ(p->m_pcmDataLength, 11025 * 4);
  EXPECT_EQ(p->m_tempPath, nullptr);
  EXPECT_EQ(p->m_vorbisFile.impl, nullptr) << "the decoder is closed within realize";
  EXPECT_FALSE(fs::exists(hostPath("\\temp\\sound" + std::to_string(live + 1) + ".ogg")));
  EXPECT_EQ(text(p->getContentType()), "audio/ogg");

  p->start();
  // 0.5 s at 22050 Hz are 22050 device frames.
  std::vector<int16_t> out = render(22050 - 10);
  EXPECT_GT(peakOf(out), 8000);
  EXPECT_EQ(p->getState(), kPlayerStarted);
  render(20);
  EXPECT_EQ(p->getState(), kPlayerPrefetched);
  p->close();
  EXPECT_EQ(SoundPlayerOGG::liveCount(), live);
  p->close();
  EXPECT_EQ(SoundPlayerOGG::liveCount(), live) << "a second close counts nothing";
}

TEST_F(MediaTest, OggThatCannotBeDecodedStaysUnrealized) {
  Bytes ogg = readFile(kOggFixture);
  Bytes header = ogg;
  header.resize(200);  // the set-up header is cut
  Bytes cut = ogg;
  cut.resize(ogg.size() * 2 / 3);  // the decoder refuses a file cut inside a page
  Bytes garbage = {'O', 'g', 'g', 'S'};
  garbage.resize(3000, 'x');
  // All three inputs still begin with OggS, so they are given an Ogg player without a type and
  // fail in the decoder, not in the choice of player. The temporary file must be gone after a
  // failed decode as well.
  for (const Bytes& b : {header, cut, garbage}) {
    jint live = SoundPlayerOGG::liveCount();
    auto* p = makeAs<SoundPlayerOGG>(b, nullptr);
    p->start();
    EXPECT_EQ(p->getState(), kPlayerUnrealized);
    EXPECT_EQ(p->m_tempPath, nullptr);
    EXPECT_FALSE(fs::exists(hostPath("\\temp\\sound" + std::to_string(live + 1) + ".ogg")));
    p->close();
  }
}

// -------------------------------------------------------- media graph

class GraphPlayerTest : public MediaTest {
 protected:
  // A started player of a 100 ms chord (20 ticks of 5 ms).
  DShowPlayer* started(Bytes file = midi(20, 20)) {
    auto* p = makeAs<DShowPlayer>(file, nullptr);
    if (!p) return nullptr;
    p->start();
    // Checks the player's own state field. getState is a different measure: it reads 0 whenever
    // the graph is not running.
    EXPECT_EQ(p->m_state, kPlayerStarted);
    return p;
  }
};

TEST_F(GraphPlayerTest, PlaysReportsTimesInMicrosecondsAndEnds) {
  auto* p = makeAs<DShowPlayer>(midi(100, 200), nullptr);  // 0.5 s chord, 1 s
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->getState(), 0);
  EXPECT_EQ(p->getDuration(), 0) << "below state 200";
  // Below realized, the graph player answers 0 for duration and media time and -1 for a seek,
  // without raising an exception.
  EXPECT_EQ(p->getMediaTime(), 0);
  EXPECT_EQ(p->setMediaTime(0), -1);
  p->realize();
  EXPECT_EQ(p->m_state, kPlayerRealized);
  EXPECT_EQ(p->getDuration(), 1'000'000);
  EXPECT_EQ(p->getState(), 0) << "the graph does not run";
  p->prefetch();
  EXPECT_EQ(p->m_state, kPlayerPrefetched);
  p->start();
  EXPECT_EQ(p->getState(), kPlayerStarted);
  // 4410 frames are a tenth of a second, hence the media time of 100,000 microseconds below.
  EXPECT_GT(peakOf(render(4410)), 2000);
  EXPECT_EQ(p->getMediaTime(), 100'000);
  EXPECT_EQ(p->getState(), kPlayerStarted);
  // The rest of the one-second song and 1024 frames more. The completion is posted when the mixer
  // asks for data after the end, so stopping exactly at the end would be too early. The media time
  // still reads the song's length, not the frames rendered.
  render(44100 - 4410 + 1024);
  EXPECT_EQ(p->getState(), 0) << "at its end the graph is not playing any more";
  EXPECT_EQ(p->getMediaTime(), 1'000'000);
  // Start at the end rewinds first.
  p->start();
  EXPECT_EQ(p->getState(), kPlayerStarted);
  EXPECT_GT(peakOf(render(4410)), 2000);
  EXPECT_EQ(p->getMediaTime(), 100'000);
  p->close();
}

TEST_F(GraphPlayerTest, StopReportsZeroAndStartGoesOnFromThere) {
  DShowPlayer* p = started(midi(100, 200));
  ASSERT_NE(p, nullptr);
  render(8820);
  p->stop();
  EXPECT_EQ(p->m_state, kPlayerStopped);
  EXPECT_EQ(p->getState(), 0);
  EXPECT_EQ(p->getMediaTime(), 200'000);
  // Silent frames rendered while stopped must not advance the position. The media time after the
  // next start is still 200,000.
  EXPECT_EQ(peakOf(render(4410)), 0);
  // The first stop already left the states in which stop acts, so this one changes nothing.
  p->stop();  // only in 300 and 400
  EXPECT_EQ(p->m_state, kPlayerStopped);
  p->start();
  EXPECT_EQ(p->getState(), kPlayerStarted);
  EXPECT_EQ(p->getMediaTime(), 200'000) << "not rewound";
  render(4410);
  EXPECT_EQ(p->getMediaTime(), 300'000);

  // setMediaTime seeks and leaves the graph paused.
  EXPECT_EQ(p->setMediaTime(50'000), 50'000);
  EXPECT_EQ(p->getMediaTime(), 50'000);
  EXPECT_EQ(p->getState(), 0);
  EXPECT_EQ(p->graphState(), plat::State_Paused);
  EXPECT_EQ(p->m_state, kPlayerStarted) << "the state field is not changed";
  p->close();
}

TEST_F(GraphPlayerTest, LoopThreadRewindsForEachPassAndEnds) {
  auto* p = makeAs<DShowPlayer>(midi(20, 20), nullptr);
  ASSERT_NE(p, nullptr);
  p->setLoopCount(1);
  // A count of 1 leaves the player unrealized too. A higher count realizes it at once, before any
  // start, and creates the thread.
  EXPECT_EQ(p->m_loopThreadId.load(), 0u) << "1 plays once without a thread";
  EXPECT_EQ(p->m_state, kPlayerUnrealized);
  p->setLoopCount(3);
  EXPECT_EQ(p->m_state, kPlayerRealized);
  EXPECT_NE(p->m_loopThreadId.load(), 0u);
  plat::ThreadHandle* first = p->m_loopThread;
  // The new count has no effect either: the frame limits at the end of the test fit 3 passes, not
  // 5.
  p->setLoopCount(5);
  EXPECT_EQ(p->m_loopThread, first) << "a running loop thread is kept";
  p->start();
  ASSERT_EQ(p->getState(), kPlayerStarted);

  // One pass is 100 ms, 4410 frames. The graph posts its completion when
  // the mixer asks for more after the end; the loop thread then rewinds,
  // often while the render still runs. Where it has not done so yet, a few
  // more (silent) frames let the completion out and the test waits.
  int frames = 0;
  bool ended = false;
  // The limit of ten passes ends the test if the loop thread never finishes; ended then stays
  // false and fails the check.
  while (frames < 10 * 4410) {
    render(441);
    frames += 441;
    // Three cases are told apart after each 10 ms step. A started player is in the middle of a
    // pass. One that is not started and has no loop thread has played the last pass. One that is
    // not started but still has a thread is between passes, waiting to be rewound.
    if (p->getState() == kPlayerStarted) continue;
    if (p->m_loopThreadId.load() == 0) {
      ended = true;  // the last pass has played
      break;
    }
    // These frames are not added to the count, so the limits below allow for silent frames around
    // each rewind only where they come from the 441-frame steps.
    render(64);
    ASSERT_TRUE(waitFor([&] { return p->getState() == kPlayerStarted; }, 5000))
        << "the loop thread rewinds; frames " << frames;
  }
  EXPECT_TRUE(ended);
  // 3 passes: 2 rewinds.
  EXPECT_GE(frames, 3 * 4410 - 441);
  EXPECT_LE(frames, 3 * 4410 + 4 * 441);
  render(4410);
  EXPECT_EQ(p->getState(), 0);
  p->close();
}

TEST_F(GraphPlayerTest, StopAndCloseEndAnEndlessLoopThread) {
  for (bool viaStop : {true, false}) {
    SCOPED_TRACE(viaStop ? "stop" : "close");
    auto* p = makeAs<DShowPlayer>(midi(20, 20), nullptr);
    p->setLoopCount(-1);
    ASSERT_NE(p->m_loopThread, nullptr);
    p->start();
    // One step longer than a pass, so a started player after this call means that the thread has
    // rewound the graph at least once.
    render(4410 + 441);
    ASSERT_TRUE(waitFor([&] { return p->getState() == kPlayerStarted; }, 5000)) << "looping";
    auto before = std::chrono::steady_clock::now();
    if (viaStop) {
      p->stop();
      EXPECT_EQ(p->m_state, kPlayerStopped);
      EXPECT_EQ(p->graphState(), plat::State_Stopped);
    } else {
      p->close();
      EXPECT_EQ(p->m_state, kPlayerClosed);
    }
    // Ending the thread must interrupt its waits. The time limit catches a stop or close that sits
    // out a long wait.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    EXPECT_EQ(p->m_loopThread, nullptr);
    EXPECT_EQ(p->m_loopParams, nullptr);
    EXPECT_EQ(p->m_loopThreadId.load(), 0u);
    // 8820 frames are two passes, long enough for a thread that survived to rewind and be heard.
    EXPECT_EQ(peakOf(render(8820)), 0);
    // A stopped player can be used again, while a closed one cannot, so just the first round
    // continues.
    if (viaStop) {
      // A new loop count starts a new thread; its waits work again.
      p->setLoopCount(2);
      EXPECT_NE(p->m_loopThread, nullptr);
      p->start();
      render(4410 + 441);
      EXPECT_TRUE(waitFor([&] { return p->getState() == kPlayerStarted; }, 5000)) << "rewound once more";
      p->close();
    }
  }
}

TEST_F(GraphPlayerTest, VolumeMapsLevelsOntoTheGraph) {
  auto* p = makeAs<DShowPlayer>(midi(20, 20), nullptr);
  auto* v = static_cast<javax_microedition_media_control_VolumeControl*>(
      p->getInterface(kClass_javax_microedition_media_control_VolumeControl));
  // The graph's volume is out of reach until realize, so the level is refused with -1 and reads as
  // 0.
  EXPECT_EQ(v->setLevel(50), -1) << "below state 200";
  EXPECT_EQ(v->getLevel(), 0);
  p->realize();
  EXPECT_EQ(v->getLevel(), 100);
  struct Case {
    jint level, stored;
    int32_t graph;
  };
  // The graph takes hundredths of a decibel, 2000 * log10(level / 100): 50 gives -602, 10 gives
  // -2000 and 100 gives 0. Level 0 has no logarithm and maps to -10000, the bottom of the scale.
  // 120 and -3 are limited to 100 and 0 first.
  const Case cases[] = {{50, 50, -602}, {10, 10, -2000}, {0, 0, -10000}, {120, 100, 0}, {-3, 0, -10000}};
  jint previous = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(v->setLevel(c.level), previous);
    previous = c.stored;
    // Starts at 1, above the top of the scale, so a call that reported success without writing a
    // value would be noticed.
    int32_t graph = 1;
    ASSERT_EQ(p->m_basicAudio->get_Volume(&graph), plat::S_OK);
    EXPECT_EQ(graph, c.graph);
    EXPECT_EQ(v->getLevel(), c.stored);
  }
  v->setLevel(50);
  v->setMute(1);
  EXPECT_TRUE(v->isMuted());
  v->setMute(0);
  EXPECT_FALSE(v->isMuted());
  // Muting must not overwrite the stored level, since unmuting has to bring back 50.
  EXPECT_EQ(v->getLevel(), 50);
  p->close();
}

TEST_F(GraphPlayerTest, PlayerWithoutAGraphFailsCleanly) {
  // The signature is intact, so the manager still picks a graph player. The graph then fails to
  // build during creation, which is why the error is in the log before any method is called.
  Bytes broken = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 0};  // division 0
  auto* p = makeAs<DShowPlayer>(broken, nullptr);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(log.contains("ERROR - Could not construct a filter graph that will play the specified file."));
  EXPECT_EQ(p->m_graphBuilder, nullptr);
  // Without a graph no loop thread is created: it would wait for a completion that cannot come.
  p->setLoopCount(5);
  EXPECT_EQ(p->m_loopThread, nullptr);
  p->realize();
  p->prefetch();
  p->start();
  // realize, prefetch and start each leave the state as it was; none raises an exception.
  EXPECT_EQ(p->m_state, kPlayerUnrealized);
  p->stop();
  EXPECT_EQ(p->getState(), 0);
  EXPECT_EQ(p->getDuration(), 0);
  EXPECT_EQ(p->getMediaTime(), 0);
  EXPECT_EQ(p->setMediaTime(0), -1);
  EXPECT_EQ(p->setLevel(10), -1);
  EXPECT_EQ(p->getLevel(), 0);
  p->setMute(1);
  EXPECT_FALSE(p->isMuted());
  EXPECT_EQ(text(p->getContentType()), "audio/midi");
  std::string host = hostPath(p->m_path);
  // The file is written before the graph is built from it, so it exists despite the failure. It
  // stays until close removes it.
  EXPECT_TRUE(fs::exists(host));
  p->close();
  p->close();
  EXPECT_FALSE(fs::exists(host));
  EXPECT_EQ(p->m_state, kPlayerClosed);
}

TEST_F(GraphPlayerTest, CompletingMembersAndTransitions) {
  DShowPlayer* p = started();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->graphState(), plat::State_Running);
  p->pause();
  EXPECT_EQ(p->m_state, kPlayerPaused);
  EXPECT_EQ(p->graphState(), plat::State_Paused);
  p->close();
  EXPECT_EQ(p->graphState(), 0);
  struct Case {
    jint from, to;
    bool allowed;
  };
  // Playback is reached one step at a time: 200 may go to 300 but not straight to 400, and 100 may
  // not skip to 300. The last row shows that 300 does not go back to 200.
  const Case cases[] = {{200, 300, true}, {100, 300, false}, {300, 400, true}, {200, 400, false},
                        {300, 500, true}, {400, 500, true},  {400, 600, true}, {200, 600, false},
                        {300, 200, false}};
  for (const Case& c : cases)
    EXPECT_EQ(DShowPlayer::transitionAllowed(c.from, c.to), c.allowed) << c.from << " -> " << c.to;
}

// ------------------------------------------------------ the collector

TEST_F(GraphPlayerTest, CollectorClosesPlayersItFrees) {
  auto* graph = makeAs<DShowPlayer>(midi(20, 20), nullptr);
  // Both players loop without end, so the silence checked after the collection cannot come from a
  // sound that merely ran out.
  graph->setLoopCount(-1);
  graph->start();
  std::string host = hostPath(graph->m_path);
  auto* wave = makeAs<SoundPlayerWAVE>(ramp(4000), "audio/x-wav");
  wave->setLoopCount(-1);
  wave->start();
  ASSERT_GT(peakOf(render(100)), 0);
  // The shutdown collection frees every object: the destructors close.
  app->m_objectManager->gc(ObjectManager::kGcShutdown);
  // The collection has freed the pool as well, so the fixture's pointer to it would dangle.
  m_pool = nullptr;
  EXPECT_EQ(app->m_objectManager->objectCount(), 0);
  EXPECT_FALSE(fs::exists(host));
  // 8820 frames are longer than one pass of either player, 4410 and 4000 frames, so a surviving
  // loop would be heard.
  EXPECT_EQ(peakOf(render(8820)), 0) << "nothing plays any more";
}

// -------------------------------------------------------- Manager rest

TEST_F(MediaTest, SupportedContentTypesAndProtocols) {
  ObjectArray* types = javax_microedition_media_Manager::getSupportedContentTypes(nullptr);
  ASSERT_NE(types, nullptr);
  std::vector<std::string> got;
  for (jint i = 0; i < types->m_length; ++i) got.push_back(text(static_cast<String*>(types->get(i))));
  // The order is compared as well. audio/mpeg is absent, in line with createPlayer, which gives it
  // a NullPlayer.
  EXPECT_EQ(got, (std::vector<std::string>{"audio/x-wav", "audio/ogg", "audio/midi", "audio/amr"}));
  EXPECT_NE(javax_microedition_media_Manager::getSupportedContentTypes(str("http")), types) << "a new array";
  ObjectArray* protocols = javax_microedition_media_Manager::getSupportedProtocols(str("audio/x-wav"));
  ASSERT_EQ(protocols->m_length, 1);
  EXPECT_EQ(text(static_cast<String*>(protocols->get(0))), "file");
}

// An input stream that says more is available than it delivers.
class ShortStream : public java_io_InputStream {
 public:
  jint read() override { return -1; }
  jint available() override { return m_claim; }
  // Ignores the requested length and returns the number of bytes copied. The target array must
  // therefore have room for all of m_bytes after off; here the claim of 1000 is meant to size it,
  // and the file takes 52.
  jint readRange(ByteArray* b, jint off, jint) override {
    jint n = jint(m_bytes.size());
    std::memcpy(static_cast<int8_t*>(b->m_data) + off, m_bytes.data(), m_bytes.size());
    return n;
  }
  // Has no initial value, so it must be set before the stream is handed to createPlayer.
  jint m_claim;
  Bytes m_bytes;
};

TEST_F(MediaTest, CreatePlayerKeepsOnlyTheBytesTheStreamDelivered) {
  auto* s = newObject<ShortStream>(kClass_java_io_InputStream);
  s->m_bytes = ramp(4);
  s->m_claim = 1000;
  auto* p = dynamic_cast<SoundPlayerWAVE*>(javax_microedition_media_Manager::createPlayer(s, nullptr));
  ASSERT_NE(p, nullptr);
  // 52 bytes, the 44 of the header and 4 samples, and not the claimed 1000. Keeping the claim
  // would count 948 bytes that were not delivered as part of the file.
  EXPECT_EQ(p->m_fileLength, jint(s->m_bytes.size()));
  p->start();
  EXPECT_EQ(render(5), (std::vector<int16_t>{1000, 1001, 1002, 1003, 0}));
  p->close();
}

// -------------------------------------------------------------- AudioClip

TEST_F(MediaTest, AudioClipMakesAPlayerAndChecksItsArguments) {
  // The clip class takes its type names and message texts from the string pool by index, so they
  // must be in place before the first clip is made.
  const std::pair<jint, const char*> texts[] = {{273, "audio/midi"},
                                                {274, "audio/x-wav"},
                                                {275, "audio/amr"},
                                                {276, "Illegal clip type: "},
                                                {277, "Illegal loop count: "},
                                                {278, "Illegal volume: "}};
  for (const auto& [index, t] : texts) m_pool->set(index, str(t));

  Bytes file = ramp(50);
  // Three foreign bytes come before the file. If the offset were ignored, the data would not start
  // with RIFF and the clip could not play as a wave.
  Bytes padded = {9, 9, 9};
  padded.insert(padded.end(), file.begin(), file.end());
  auto* clip = newObject<com_samsung_util_AudioClip>(com_samsung_util_AudioClip::kClassId);
  clip->initWithData(com_samsung_util_AudioClip::kTypeWave, byteArray(padded), 3, jint(file.size()));
  auto* wave = dynamic_cast<SoundPlayerWAVE*>(clip->m_player);
  ASSERT_NE(wave, nullptr);

  struct Bad {
    jint loop, volume;
    const char* message;
  };
  for (Bad b : {Bad{256, 1, "Illegal loop count: 256"}, Bad{-1, 1, "Illegal loop count: -1"},
                Bad{2, 6, "Illegal volume: 6"}, Bad{2, -1, "Illegal volume: -1"}}) {
    clip->play(b.loop, b.volume);
    // The clip leaves its exception pending instead of throwing it in C++. takePending fetches it,
    // and a class id of -1 means that there was none.
    Raised r = takePending();
    EXPECT_EQ(r.classId, kClass_java_lang_IllegalArgumentException);
    EXPECT_EQ(r.message, b.message);
    // Both arguments are checked before the player is touched, so a refused call leaves it
    // unrealized.
    EXPECT_EQ(wave->getState(), kPlayerUnrealized);
  }
  clip->play(3, 5);
  EXPECT_EQ(takePending().classId, -1);
  EXPECT_EQ(wave->getState(), kPlayerStarted);
  EXPECT_EQ(wave->m_header.loops, 3u);
  clip->pause();
  // Pausing a wave clip takes the player back to prefetched, the same state that stop gives.
  EXPECT_EQ(wave->getState(), kPlayerPrefetched);
  clip->resume();
  EXPECT_EQ(wave->getState(), kPlayerStarted);
  clip->stop();
  EXPECT_EQ(wave->getState(), kPlayerPrefetched);
  EXPECT_TRUE(com_samsung_util_AudioClip::isSupported());
  wave->close();

  auto* midiClip = newObject<com_samsung_util_AudioClip>(com_samsung_util_AudioClip::kClassId);
  Bytes song = midi(20, 40);
  midiClip->initWithData(com_samsung_util_AudioClip::kTypeMidi, byteArray(song), 0, jint(song.size()));
  EXPECT_NE(dynamic_cast<DShowPlayer*>(midiClip->m_player), nullptr);
  asPlayer(midiClip->m_player)->close();

  auto* bad = newObject<com_samsung_util_AudioClip>(com_samsung_util_AudioClip::kClassId);
  bad->initWithData(7, byteArray(file), 0, 4);
  Raised r = takePending();
  EXPECT_EQ(r.classId, kClass_java_lang_IllegalArgumentException);
  EXPECT_EQ(r.message, "Illegal clip type: 7");
  EXPECT_EQ(bad->m_player, nullptr);
  // The length alone fits the 144-byte array, but offset 10 plus 144 reaches past its end. The
  // range is checked as a sum, and no player is made.
  bad->initWithData(1, byteArray(file), 10, jint(file.size()));
  EXPECT_EQ(takePending().classId, kClass_java_lang_ArrayIndexOutOfBoundsException);
  EXPECT_EQ(bad->m_player, nullptr);

  auto* located = newObject<com_samsung_util_AudioClip>(com_samsung_util_AudioClip::kClassId);
  located->initWithLocator(1, str("file:///a.wav"));
  EXPECT_EQ(located->m_player, nullptr);
  located->stop();  // without a player: nothing
  EXPECT_EQ(takePending().classId, -1);
  // Not a class of the header-initialiser table: not made by id.
  EXPECT_EQ(newInstanceByClassId(kClass_com_samsung_util_AudioClip), nullptr);
}

// ------------------------------------------------- through a real sink

// The SDL device on its disk driver writes the mix to a file in real time:
// a WAV, an Ogg and a MIDI file play to their end through it.
TEST_F(MediaTest, PlaysEachKindToItsEndOnTheDiskDriver) {
  // The two variables must be set before audioInit, because SDL reads them when it opens the
  // device.
  std::string out = plat::tempFolder() + "/disk-audio.raw";
  ::setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  ::setenv("SDL_DISKAUDIODELAY", "5", 1);
  plat::AudioConfig c;
  // Replaces the manual sink chosen in SetUp. From here on frames are pulled in real time, so the
  // test waits for states instead of rendering.
  c.sink = plat::AudioSink::Sdl;
  c.sdlDriver = "disk";
  ASSERT_TRUE(plat::audioInit(c)) << "the disk driver";

  std::vector<int16_t> tone;
  // A tenth of a second of sine at about 702 Hz: 0.1 radian a sample at 44100 samples a second.
  // Its peak of 12000 lies well above the 8000 checked at the end.
  for (int i = 0; i < 4410; ++i) tone.push_back(int16_t(12000 * std::sin(i * 0.1)));
  WavSpec s;
  s.data = pcm16(tone);
  Object* players[] = {make(wav(s), nullptr), make(readFile(kOggFixture), nullptr), make(midi(40, 60), nullptr)};
  for (Object* o : players) {
    javax_microedition_media_Player* p = asPlayer(o);
    p->start();
    ASSERT_EQ(p->getState(), kPlayerStarted);
    // Each ends by itself in real time: the WAVE players come back to 300,
    // the graph player's state reads 0 at its end.
    EXPECT_TRUE(waitFor([&] { return p->getState() != kPlayerStarted; }, 10000));
    p->close();
  }
  // Shuts the device down before the file is read, so that no more is written to it during the
  // check.
  plat::audioShutdown();
  Bytes raw = readFile(out);
  std::vector<int16_t> samples(raw.size() / 2);
  std::memcpy(samples.data(), raw.data(), samples.size() * 2);
  EXPECT_GT(samples.size(), size_t(44100));  // at least 0.25 s of stereo
  EXPECT_GT(peakOf(samples), 8000) << "samples came out";
  fs::remove(out);
}

}  // namespace
