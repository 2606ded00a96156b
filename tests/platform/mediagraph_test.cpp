// The media graph on MIDI files written here byte by byte and AMR-NB files
// encoded here, played through the manual sink so that positions and
// completion follow exactly from the frames mixed.
#include "platform/mediagraph.h"

#include <gtest/gtest.h>
#include <opencore-amrnb/interf_enc.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/sync.h"
#include "platform/tempdir.h"

namespace {

using namespace plat;
using Bytes = std::vector<uint8_t>;

// Times are counted in units of 100 ns, so the tenths and quarters of a second used below are
// whole numbers and can be compared exactly.
constexpr REFERENCE_TIME kSecond = 10'000'000;

// ------------------------------------------------------------ file makers

void put32(Bytes& b, uint32_t v) {
  // MIDI files store their numbers high byte first, so the shift starts at 24 and goes down.
  for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}
void put16(Bytes& b, uint16_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
void putVarLen(Bytes& b, uint32_t v) {
  // A MIDI variable-length number has 7 bits a byte, the highest group first, with bit 7 set on
  // each byte but the last. The groups are collected lowest first and written in reverse: 192
  // gives the groups 0x40, 0x01 and so the bytes 0x81 0x40. Four groups hold 28 bits; anything
  // above them is dropped.
  uint8_t groups[4];
  int n = 0;
  // The body runs before the test so that a delta of 0 still gives its one byte, 0x00.
  do {
    groups[n++] = uint8_t(v & 0x7F);
    v >>= 7;
  } while (v && n < 4);
  while (n-- > 0) b.push_back(uint8_t(groups[n] | (n ? 0x80 : 0)));
}

// A track: (delta, event bytes) pairs; the end-of-track event is added.
struct Ev {
  // Ticks since the event before it in the same track, not since the start.
  uint32_t delta;
  // Written as they stand, so a case can leave out the status byte or put in sysex and meta
  // events.
  Bytes bytes;
};
// `endDelta` is the gap between the last event and the end-of-track event. It lengthens a track
// without a sound, which is how the tests set a duration.
Bytes track(const std::vector<Ev>& events, uint32_t endDelta = 0) {
  Bytes body;
  for (const Ev& e : events) {
    putVarLen(body, e.delta);
    body.insert(body.end(), e.bytes.begin(), e.bytes.end());
  }
  putVarLen(body, endDelta);
  body.insert(body.end(), {0xFF, 0x2F, 0x00});
  Bytes chunk = {'M', 'T', 'r', 'k'};
  // The length covers the end-of-track event too, so it can be written only once the body is
  // complete.
  put32(chunk, uint32_t(body.size()));
  chunk.insert(chunk.end(), body.begin(), body.end());
  return chunk;
}
// The header takes 14 bytes: the track count is at offsets 10 and 11 and the division at 12 and
// 13. Tests below patch or cut the file at these offsets, so they depend on this layout.
Bytes midi(uint16_t format, uint16_t division, const std::vector<Bytes>& tracks) {
  Bytes file = {'M', 'T', 'h', 'd'};
  put32(file, 6);
  put16(file, format);
  put16(file, uint16_t(tracks.size()));
  put16(file, division);
  for (const Bytes& t : tracks) file.insert(file.end(), t.begin(), t.end());
  return file;
}
Bytes tempo(uint32_t usPerQuarter) {
  // The tempo is a 24-bit number of microseconds a quarter note, high byte first; 250000 plays
  // twice as fast as the default of 500000.
  return {0xFF, 0x51, 0x03, uint8_t(usPerQuarter >> 16), uint8_t(usPerQuarter >> 8), uint8_t(usPerQuarter)};
}

// One second at 120 beats a minute: a piano chord for half a second.
Bytes oneSecondSong() {
  // No tempo event, so a quarter of 96 ticks lasts 500000 us. The notes end at tick 96 (0.5 s) and
  // the track at tick 192 (1 s), which leaves half a second of silence for the seek and completion
  // tests.
  return midi(0, 96, {track({{0, {0xC0, 0x00}},
                             {0, {0x90, 60, 110}},
                             {0, {0x90, 64, 110}},
                             {96, {0x80, 60, 0}},
                             {0, {0x80, 64, 0}}},
                            96)});
}

// AMR-NB at 12.2 kbit/s of a 440 Hz tone, `frames` frames of 20 ms.
Bytes amr(int frames) {
  Bytes file = {'#', '!', 'A', 'M', 'R', '\n'};
  // The argument turns discontinuous transmission off, so each frame is coded as speech at the
  // full rate.
  void* enc = Encoder_Interface_init(0);
  short speech[160];
  unsigned char out[64];
  for (int f = 0; f < frames; ++f) {
    // The phase comes from the sample's index in the whole file, f * 160 + i, so the tone goes on
    // without a jump from frame to frame.
    for (int i = 0; i < 160; ++i)
      speech[i] = short(8000 * std::sin(2 * M_PI * 440 * (f * 160 + i) / 8000.0));
    // A frame at this rate is 244 bits plus a header byte, 32 bytes in all, well within `out`.
    int n = Encoder_Interface_Encode(enc, MR122, speech, out, 0);
    file.insert(file.end(), out, out + n);
  }
  Encoder_Interface_exit(enc);
  return file;
}

// Writes `bytes` to \temp\<name> and gives the device path.
std::u16string tempFile(const std::string& name, const Bytes& bytes) {
  std::string host;
  EXPECT_TRUE(mapTempPath(("\\temp\\" + name).c_str(), &host));
  // The stream is a temporary: it is flushed and closed at the end of this statement, before a
  // graph opens the file. An older file of the same name is replaced.
  std::ofstream(host, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              std::streamsize(bytes.size()));
  // Each char becomes one UTF-16 unit, which is right for ASCII names only.
  return u"\\temp\\" + std::u16string(name.begin(), name.end());
}

// ------------------------------------------------------------------ graph

struct Graph {
  // Five interfaces of one graph object, each holding a reference of its own. The reference counts
  // expected further down rely on there being exactly five.
  IGraphBuilder* builder = nullptr;
  IMediaControl* control = nullptr;
  IMediaEvent* events = nullptr;
  IMediaSeeking* seeking = nullptr;
  IBasicAudio* audio = nullptr;

  // The checks are EXPECT, here and in the helpers below, because gtest's ASSERT macros return
  // from the function and so work only where it returns void.
  Graph() {
    EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&builder)),
              S_OK);
    EXPECT_EQ(builder->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)), S_OK);
    EXPECT_EQ(builder->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events)), S_OK);
    EXPECT_EQ(builder->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)), S_OK);
    EXPECT_EQ(builder->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&audio)), S_OK);
  }
  ~Graph() {
    audio->Release();
    seeking->Release();
    events->Release();
    control->Release();
    builder->Release();
  }
  REFERENCE_TIME position() {
    // Starts at a value that is no valid position, so a call that leaves it unwritten shows in the
    // caller's comparison.
    REFERENCE_TIME t = -1;
    EXPECT_EQ(seeking->GetCurrentPosition(&t), S_OK);
    return t;
  }
  REFERENCE_TIME duration() {
    REFERENCE_TIME t = -1;
    EXPECT_EQ(seeking->GetDuration(&t), S_OK);
    return t;
  }
  OAFilterState state() {
    OAFilterState s = -1;
    EXPECT_EQ(control->GetState(100, &s), S_OK);
    return s;
  }
  // Takes a waiting event without waiting; false when there is none.
  bool takeComplete() {
    int32_t code;
    intptr_t p1, p2;
    // A timeout of 0 polls. An event that is returned also leaves the queue, so calling this twice
    // in a row shows whether a completion was reported once or twice.
    if (events->GetEvent(&code, &p1, &p2, 0) != S_OK) return false;
    EXPECT_EQ(code, EC_COMPLETE);
    EXPECT_EQ(p1, S_OK);
    // Each event successfully taken needs this call, which frees whatever its parameters hold.
    events->FreeEventParams(code, p1, p2);
    return true;
  }
  HRESULT seek(REFERENCE_TIME t) {
    // Moves the current position alone; the stop position stays as it was. `t` is a copy, so
    // nothing comes back to the caller.
    return seeking->SetPositions(&t, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
  }
};

int peakOf(const std::vector<int16_t>& pcm) {
  int peak = 0;
  // Widened to int first, since the absolute value of -32768 does not fit in 16 bits.
  for (int16_t s : pcm) peak = std::max(peak, std::abs(int(s)));
  return peak;
}

std::vector<int16_t> render(size_t frames) {
  // The output is interleaved stereo, two samples a frame. Graphs advance only through calls like
  // this one: 4410 frames move a running graph on by 0.1 s.
  std::vector<int16_t> out(frames * 2);
  EXPECT_EQ(audioRenderForTest(out.data(), frames), frames);
  return out;
}

class MediaGraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AudioConfig c;
    c.sink = AudioSink::Manual;
    ASSERT_TRUE(audioInit(c));
    // The frame counts in the tests are written for this rate, with 22050 frames for half a
    // second. At another rate they would all miss, so the test stops here.
    ASSERT_EQ(audioDeviceRate(), 44100u);
  }
};

TEST_F(MediaGraphTest, ComputesMidiDurationsThroughTheTempoMap) {
  struct Case {
    const char* name;
    Bytes file;
    REFERENCE_TIME duration;
  };
  // The expected times follow from ticks and tempo. In the format 1 case, 96 ticks at 250000 us
  // take 0.25 s and the next 96 at 1000000 us take 1 s, with the first track's tempo also timing
  // the second. In the SMPTE case 25 * 40 gives 1000 ticks a second, so 1500 ticks are 1.5 s
  // whatever the tempo. The running status case ends its note after 48 ticks, 0.25 s, with a
  // note-on of velocity 0 that has no status byte.
  const std::vector<Case> cases = {
      {"format 0 at the default tempo", oneSecondSong(), kSecond},
      {"format 1, tempo changes in the first track",
       midi(1, 96,
            {track({{0, tempo(250000)}, {96, tempo(1000000)}}, 96),
             track({{0, {0x90, 60, 100}}, {96, {0x80, 60, 0}}})}),
       kSecond / 4 + kSecond},
      {"SMPTE timing, 25 frames of 40 ticks", midi(0, uint16_t((-25 << 8) | 40), {track({}, 1500)}),
       kSecond * 3 / 2},
      {"running status", midi(0, 96, {track({{0, {0x90, 60, 100}}, {48, {60, 0}}})}), kSecond / 4},
      {"an unknown chunk between tracks is skipped",
       [] {
         // With no tracks this is the bare header, so the unknown chunk can go in before the track
         // that follows.
         Bytes f = midi(1, 96, {});
         f[11] = 1;  // one track
         // Four bytes of name, a length of 2 and two bytes of data; a reader must use the length
         // to find the real track behind them.
         f.insert(f.end(), {'X', 'Y', 'Z', 'W', 0, 0, 0, 2, 9, 9});
         Bytes t = track({{0, {0x90, 60, 100}}}, 192);
         f.insert(f.end(), t.begin(), t.end());
         return f;
       }(),
       kSecond},
      {"sysex and meta text do not break the track",
       midi(0, 96, {track({{0, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}},
                           {0, {0xFF, 0x01, 0x03, 'a', 'b', 'c'}},
                           {0, {0x90, 60, 100}}},
                          96)}),
       kSecond / 2},
      {"a broken track keeps what came before",
       [] {
         Bytes f = midi(0, 96, {track({{96, {0x90, 60, 100}}}, 96)});
         // The chunk still claims its full length, which now reaches past the end of the file. The
         // note at tick 96 survives, hence 0.5 s and not 1 s.
         f.resize(f.size() - 4);  // the last delta and the end of track are lost
         return f;
       }(),
       kSecond / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Graph g;
    ASSERT_EQ(g.builder->RenderFile(tempFile("duration.mid", c.file).c_str(), nullptr), S_OK);
    EXPECT_EQ(g.duration(), c.duration);
    REFERENCE_TIME stop = -1;
    // Until one is set, the stop position is the duration.
    EXPECT_EQ(g.seeking->GetStopPosition(&stop), S_OK);
    EXPECT_EQ(stop, c.duration);
    EXPECT_EQ(g.position(), 0);
  }
}

TEST_F(MediaGraphTest, RefusesFilesItCannotPlay) {
  struct Case {
    const char* name;
    Bytes file;
    HRESULT expected;
  };
  Bytes zeroDivision = oneSecondSong();
  // Offsets 12 and 13 are the division; 0 ticks a quarter would leave no way to turn ticks into
  // time.
  zeroDivision[12] = zeroDivision[13] = 0;
  Bytes shortHeader = oneSecondSong();
  // Twelve bytes keep the format and the track count but lose the division.
  shortHeader.resize(12);
  const std::vector<Case> cases = {
      {"a WAV file", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, VFW_E_UNSUPPORTED_STREAM},
      {"MP3 data", {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0}, VFW_E_UNSUPPORTED_STREAM},
      {"AMR wide-band", {'#', '!', 'A', 'M', 'R', '-', 'W', 'B', '\n', 0x3C}, VFW_E_UNSUPPORTED_STREAM},
      {"an empty file", {}, VFW_E_UNSUPPORTED_STREAM},
      {"MIDI without its header", shortHeader, VFW_E_INVALID_FILE_FORMAT},
      {"MIDI with division 0", zeroDivision, VFW_E_INVALID_FILE_FORMAT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Graph g;
    EXPECT_EQ(g.builder->RenderFile(tempFile("bad.bin", c.file).c_str(), nullptr), c.expected);
    // A refused file must leave the graph as if nothing had been rendered, so both queries fail
    // instead of reporting 0.
    REFERENCE_TIME t;
    EXPECT_EQ(g.seeking->GetDuration(&t), E_UNEXPECTED);
    EXPECT_EQ(g.seeking->GetCurrentPosition(&t), E_UNEXPECTED);
    // An empty graph still keeps its state and plays nothing.
    EXPECT_EQ(g.control->Run(), S_OK);
    EXPECT_EQ(g.state(), State_Running);
    EXPECT_EQ(peakOf(render(512)), 0);
    EXPECT_FALSE(g.takeComplete());
  }
  Graph g;
  EXPECT_EQ(g.builder->RenderFile(u"\\temp\\missing.mid", nullptr), E_FILENOTFOUND);
  // A name that the temp folder does not accept gives the same result as a missing file.
  EXPECT_EQ(g.builder->RenderFile(u"\\temp\\..", nullptr), E_FILENOTFOUND);
  EXPECT_EQ(g.builder->RenderFile(nullptr, nullptr), E_POINTER);
}

TEST_F(MediaGraphTest, MidiPlaysToItsEndAndCompletesOnce) {
  Graph g;
  ASSERT_EQ(g.builder->RenderFile(tempFile("song.mid", oneSecondSong()).c_str(), nullptr), S_OK);
  // A graph takes one file; a second one is refused, and the first must still play in the rest of
  // the test.
  EXPECT_EQ(g.builder->RenderFile(tempFile("song.mid", oneSecondSong()).c_str(), nullptr), E_UNEXPECTED);
  EXPECT_EQ(g.state(), State_Stopped);
  EXPECT_EQ(peakOf(render(4410)), 0);  // stopped: silent, not moving
  EXPECT_EQ(g.position(), 0);

  ASSERT_EQ(g.control->Run(), S_OK);
  EXPECT_EQ(g.state(), State_Running);
  // 22050 frames are exactly the half second for which the notes are held.
  auto chord = render(22050);
  EXPECT_GT(peakOf(chord), 2000);
  EXPECT_EQ(g.position(), kSecond / 2);
  EXPECT_FALSE(g.takeComplete());

  // Stops 10 frames short of the end at frame 44100, so an early completion would show; the next
  // block then crosses the end.
  render(22050 - 10);
  EXPECT_FALSE(g.takeComplete());
  render(4410);
  EXPECT_TRUE(g.takeComplete());
  EXPECT_FALSE(g.takeComplete());
  // At its end the graph still runs, with the position on the duration.
  EXPECT_EQ(g.state(), State_Running);
  EXPECT_EQ(g.position(), g.duration());
  // A further second past the end must not queue a second event. It also gives the released notes
  // time to fade.
  render(44100);
  EXPECT_FALSE(g.takeComplete());
  EXPECT_EQ(peakOf(render(4410)), 0);  // the release tail has died away

  // Run of a graph at its end completes again.
  ASSERT_EQ(g.control->Pause(), S_OK);
  ASSERT_EQ(g.control->Run(), S_OK);
  render(1024);
  EXPECT_TRUE(g.takeComplete());
}

TEST_F(MediaGraphTest, PauseStopAndSeekKeepTheirPositions) {
  Graph g;
  ASSERT_EQ(g.builder->RenderFile(tempFile("song.mid", oneSecondSong()).c_str(), nullptr), S_OK);
  ASSERT_EQ(g.control->Run(), S_OK);
  render(4410);
  ASSERT_EQ(g.control->Pause(), S_OK);
  EXPECT_EQ(g.state(), State_Paused);
  EXPECT_EQ(g.position(), kSecond / 10);
  // While paused, frames are still mixed but the graph adds nothing to them and its position
  // stands still.
  EXPECT_EQ(peakOf(render(4410)), 0);
  EXPECT_EQ(g.position(), kSecond / 10);

  ASSERT_EQ(g.control->Run(), S_OK);
  render(4410);
  ASSERT_EQ(g.control->Stop(), S_OK);
  EXPECT_EQ(g.state(), State_Stopped);
  EXPECT_EQ(g.position(), kSecond / 5);
  EXPECT_EQ(peakOf(render(4410)), 0);
  ASSERT_EQ(g.control->Run(), S_OK);  // goes on from where it stopped
  EXPECT_GT(peakOf(render(4410)), 2000);
  EXPECT_EQ(g.position(), kSecond * 3 / 10);

  // Seeking while running: the chord (before 0.5 s) or silence after it.
  ASSERT_EQ(g.seek(kSecond * 7 / 10), S_OK);
  EXPECT_EQ(g.position(), kSecond * 7 / 10);
  // Drops 50 ms, so that the notes cut off by the seek can fade before the level is measured.
  render(2205);
  EXPECT_LT(peakOf(render(4410)), 100);  // at most the last of the reverberation
  ASSERT_EQ(g.seek(kSecond / 10), S_OK);
  EXPECT_GT(peakOf(render(4410)), 2000);
  EXPECT_EQ(g.position(), kSecond / 5);

  // Positions are clamped to the stream; ReturnTime gives them back.
  REFERENCE_TIME t = 5 * kSecond;
  // 5 s lies past the end of the 1 s song, so the seek goes to 1 s and writes that back to `t`.
  ASSERT_EQ(g.seeking->SetPositions(&t, AM_SEEKING_AbsolutePositioning | AM_SEEKING_ReturnTime,
                                    nullptr, AM_SEEKING_NoPositioning),
            S_OK);
  EXPECT_EQ(t, kSecond);
  // Counted from the 1 s where the last seek ended: 1 s - 0.5 s = 0.5 s.
  t = -kSecond / 2;
  ASSERT_EQ(g.seeking->SetPositions(&t, AM_SEEKING_RelativePositioning, nullptr, AM_SEEKING_NoPositioning),
            S_OK);
  EXPECT_EQ(g.position(), kSecond / 2);
  // A null position is an error when its flag asks for a move; with NoPositioning null is
  // accepted.
  EXPECT_EQ(g.seeking->SetPositions(nullptr, AM_SEEKING_AbsolutePositioning, nullptr, 0), E_POINTER);
}

TEST_F(MediaGraphTest, LoopsByRewindingOnCompletion) {
  // What the players' loop thread does: on EC_COMPLETE pause, rewind, run.
  Graph g;
  ASSERT_EQ(g.builder->RenderFile(tempFile("song.mid", oneSecondSong()).c_str(), nullptr), S_OK);
  ASSERT_EQ(g.events->CancelDefaultHandling(EC_COMPLETE), S_OK);
  ASSERT_EQ(g.control->Run(), S_OK);
  int passes = 1;
  // Two completions need about 2 s of sound and 40 blocks give at least 4 s, so a lost completion
  // ends the loop and fails the count below instead of hanging.
  for (int block = 0; block < 40 && passes < 3; ++block) {
    render(4410);
    if (g.takeComplete()) {
      REFERENCE_TIME stop = 0, zero = 0;
      ASSERT_EQ(g.control->Pause(), S_OK);
      ASSERT_EQ(g.seeking->GetStopPosition(&stop), S_OK);
      // The stop position is written back unchanged while the current one returns to 0.
      ASSERT_EQ(g.seeking->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, &stop,
                                        AM_SEEKING_AbsolutePositioning),
                S_OK);
      ASSERT_EQ(g.control->Run(), S_OK);
      ++passes;
      EXPECT_GT(peakOf(render(4410)), 2000);  // the chord again
    }
  }
  EXPECT_EQ(passes, 3);
  EXPECT_EQ(g.events->RestoreDefaultHandling(EC_COMPLETE), S_OK);
}

TEST_F(MediaGraphTest, StopPositionEndsThePlayEarly) {
  Graph g;
  ASSERT_EQ(g.builder->RenderFile(tempFile("song.mid", oneSecondSong()).c_str(), nullptr), S_OK);
  REFERENCE_TIME stop = kSecond / 4;
  ASSERT_EQ(g.seeking->SetPositions(nullptr, AM_SEEKING_NoPositioning, &stop, AM_SEEKING_AbsolutePositioning),
            S_OK);
  ASSERT_EQ(g.control->Run(), S_OK);
  // 0.25 s is 11025 frames. The 1024 beyond it must not move the position, which rests on the stop
  // position and not on the duration.
  render(11025 + 1024);
  EXPECT_TRUE(g.takeComplete());
  EXPECT_EQ(g.position(), kSecond / 4);
}

TEST_F(MediaGraphTest, VolumeIsInHundredthsOfADecibel) {
  // On AMR, whose decoded samples are the same on every pass.
  Graph g;
  ASSERT_EQ(g.builder->RenderFile(tempFile("voice.amr", amr(25)).c_str(), nullptr), S_OK);
  // Not 0, so that the check below proves the call wrote the value.
  int32_t v = 1;
  ASSERT_EQ(g.audio->get_Volume(&v), S_OK);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(g.audio->put_Volume(50), E_INVALIDARG);  // levels above 0 dB are refused
  EXPECT_EQ(g.audio->put_Volume(-10001), E_INVALIDARG);
  ASSERT_EQ(g.control->Run(), S_OK);
  // The unattenuated peak over 0.2 s, against which each volume is measured.
  int full = peakOf(render(8820));
  ASSERT_GT(full, 2000);

  struct Case {
    int32_t volume;
    double ratio;
  };
  // The ratio is 10^(volume / 2000): -600 is -6 dB, or 10^-0.3 = 0.501, and -2000 is -20 dB, or
  // 0.1. At -10000, the lowest level, nothing is left to hear.
  for (Case c : {Case{0, 1.0}, Case{-600, 0.501}, Case{-2000, 0.1}, Case{-10000, 0.0}}) {
    SCOPED_TRACE(c.volume);
    ASSERT_EQ(g.audio->put_Volume(c.volume), S_OK);
    ASSERT_EQ(g.audio->get_Volume(&v), S_OK);
    EXPECT_EQ(v, c.volume);
    // Each pass must play the same samples as the reference, so it starts from 0 again; the
    // tolerance of 2 covers rounding.
    ASSERT_EQ(g.seek(0), S_OK);
    EXPECT_NEAR(peakOf(render(8820)), full * c.ratio, 2);
  }
}

TEST_F(MediaGraphTest, GetEventWaitsTimesOutAndCanBeAborted) {
  Graph g;
  int32_t code;
  intptr_t p1, p2;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(g.events->GetEvent(&code, &p1, &p2, 50), E_ABORT);
  // Slightly less than the 50 ms asked for, to allow for coarse timers.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));
  EXPECT_EQ(g.events->GetEvent(nullptr, &p1, &p2, 0), E_POINTER);

  HRESULT waited = S_OK;
  std::thread waiter([&] { waited = g.events->GetEvent(&code, &p1, &p2, kInfinite); });
  // Gives the thread time to enter its wait. If it comes late the result is the same, because the
  // abort stays in force until it is lifted.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  ASSERT_EQ(g.events->AbortWaits(true), S_OK);
  waiter.join();
  EXPECT_EQ(waited, E_ABORT);
  EXPECT_EQ(g.events->GetEvent(&code, &p1, &p2, kInfinite), E_ABORT);  // stays aborted
  // Lifts the abort; otherwise the wait for the completion below would end at once with E_ABORT.
  ASSERT_EQ(g.events->AbortWaits(false), S_OK);

  // A waiting thread gets the completion as soon as the mixer reaches it.
  ASSERT_EQ(g.builder->RenderFile(tempFile("short.mid", midi(0, 96, {track({}, 4)})).c_str(), nullptr), S_OK);
  ASSERT_EQ(g.control->Run(), S_OK);
  // A limit of 10 s, so that a missing event fails the test instead of blocking it. Whether the
  // wait or the mixing starts first does not matter, as the event is queued.
  std::thread completer([&] { waited = g.events->GetEvent(&code, &p1, &p2, 10000); });
  render(2048);
  completer.join();
  EXPECT_EQ(waited, S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  // 4 ticks are 20833 us, not a whole number of frames: at the end the
  // position still reads as the duration itself.
  EXPECT_EQ(g.duration(), 208330);
  EXPECT_EQ(g.position(), g.duration());
}

TEST_F(MediaGraphTest, HandsOutItsInterfacesAndCountsReferences) {
  void* p = nullptr;
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  // S_FALSE means that the thread was initialised already. It still counts as a success, so two
  // calls to CoUninitialize follow.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
  CoUninitialize();
  CoUninitialize();
  EXPECT_EQ(CoCreateInstance(0x1234, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, &p), E_CLASSNOTREG);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, 0x99, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);

  Graph g;
  IUnknown* unknown = nullptr;
  ASSERT_EQ(g.seeking->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  // COM identifies an object by its IUnknown pointer, so this must be the same whichever interface
  // is asked; here it equals the builder's.
  EXPECT_EQ(static_cast<void*>(unknown), static_cast<void*>(g.builder));
  EXPECT_EQ(unknown->AddRef(), 7u);  // five held by g, one by unknown, this one
  EXPECT_EQ(unknown->Release(), 6u);
  EXPECT_EQ(unknown->Release(), 5u);
  IBasicAudio* audio = nullptr;
  ASSERT_EQ(g.control->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&audio)), S_OK);
  // Asking through another interface leads to the same object and the same pointer.
  EXPECT_EQ(audio, g.audio);
  audio->Release();
  EXPECT_EQ(g.events->QueryInterface(0x77, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
}

TEST_F(MediaGraphTest, AmrDecodesTwentyMillisecondFrames) {
  struct Case {
    const char* name;
    Bytes file;
    int frames;
  };
  Bytes cut = amr(25);
  // One missing byte makes the 25th frame unusable, so 24 remain.
  cut.pop_back();  // the last frame is incomplete
  Bytes noData = amr(10);
  // 0x7C carries frame type 15, no data: a header byte with nothing behind it, which still stands
  // for 20 ms. 10 + 2 = 12 frames.
  noData.insert(noData.end(), {0x7C, 0x7C});  // two frames without speech
  Bytes badType = amr(10);
  badType.push_back(0x64);  // frame type 12 has no storage size
  Bytes more = amr(3);
  // Three good frames without their 6-byte magic. Without a size for the unknown frame their start
  // cannot be found, so the count stays at 10, not 13.
  badType.insert(badType.end(), more.begin() + 6, more.end());
  const std::vector<Case> cases = {
      {"25 frames", amr(25), 25},
      {"only the magic", amr(0), 0},
      {"a cut last frame is dropped", cut, 24},
      {"no-data frames count", noData, 12},
      {"an unknown frame type ends the sound", badType, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Graph g;
    ASSERT_EQ(g.builder->RenderFile(tempFile("voice.amr", c.file).c_str(), nullptr), S_OK);
    // 160 samples at 8 kHz each.
    EXPECT_EQ(g.duration(), c.frames * 160 * kSecond / 8000);
  }
}

TEST_F(MediaGraphTest, AmrPlaysThroughTheMixerAndCompletes) {
  Graph g;
  ASSERT_EQ(g.builder->RenderFile(tempFile("voice.amr", amr(25)).c_str(), nullptr), S_OK);
  ASSERT_EQ(g.duration(), kSecond / 2);
  ASSERT_EQ(g.control->Run(), S_OK);
  // 25 frames of 160 samples at 8 kHz are 22050 frames at the device rate. This stops 8 short of
  // the end and the next 16 cross it.
  auto out = render(22050 - 8);
  EXPECT_GT(peakOf(out), 2000);
  EXPECT_FALSE(g.takeComplete());
  render(16);
  EXPECT_TRUE(g.takeComplete());
  EXPECT_EQ(g.position(), kSecond / 2);
  // Decoded speech has no release tail, so the silence is complete at once.
  EXPECT_EQ(peakOf(render(100)), 0);

  // The graph is still running after its completion, so the seek alone restarts the sound, and
  // reaching the end once more reports a second completion. 11025 frames remain from here.
  ASSERT_EQ(g.seek(kSecond / 4), S_OK);
  render(11025 - 8);
  EXPECT_FALSE(g.takeComplete());
  render(16);
  EXPECT_TRUE(g.takeComplete());
}

TEST_F(MediaGraphTest, SoundFontIsASetting) {
  EXPECT_EQ(soundFontPath(), kDefaultSoundFont);
  setSoundFontPath("/nonexistent/font.sf2");
  Graph g;
  // The font is needed when a MIDI file is rendered, not when the graph is created, so the failure
  // appears here.
  EXPECT_EQ(g.builder->RenderFile(tempFile("song.mid", oneSecondSong()).c_str(), nullptr), E_FAIL);
  // The setting is shared by the whole process; left as it was, it would make the next MIDI graph
  // fail too.
  setSoundFontPath(kDefaultSoundFont);
  Graph again;
  EXPECT_EQ(again.builder->RenderFile(tempFile("song.mid", oneSecondSong()).c_str(), nullptr), S_OK);
}

long residentKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  // Looks for the line that begins with the name; atol skips the blanks after it and stops before
  // the unit, kB. The result is -1 where the line or the file is missing.
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// A game prefetches all its tunes at once: eight rendered MIDI graphs must
// not each hold the sound font's samples (some 8 MB apiece) nor hundreds of
// idle voices. And graphs that share the font play side by side, and one
// can go while another sounds.
TEST_F(MediaGraphTest, MidiGraphsShareOneSoundFont) {
  const long before = residentKb();
  ASSERT_GT(before, 0);
  std::vector<std::unique_ptr<Graph>> graphs;
  for (int i = 0; i < 8; ++i) {
    // Held by pointer because the vector moves its elements as it grows: a copied Graph would
    // release the same five references twice.
    graphs.push_back(std::make_unique<Graph>());
    ASSERT_EQ(graphs.back()->builder->RenderFile(tempFile("song.mid", oneSecondSong()).c_str(), nullptr), S_OK);
  }
  // Eight private copies of the samples would take some 64 MB; the bound
  // leaves room for the sanitizer builds' own bookkeeping.
  const long grown = residentKb() - before;
  // 5 * 8192 kB is 40 MB, enough for one copy of the samples and the graphs' own needs but below
  // eight copies.
  EXPECT_LT(grown, 5 * 8192) << "eight MIDI graphs took " << grown << " kB";

  ASSERT_EQ(graphs[0]->control->Run(), S_OK);
  ASSERT_EQ(graphs[1]->control->Run(), S_OK);
  const int both = peakOf(render(4410));
  EXPECT_GT(both, 2000);
  // Releases a graph that is still running; the other must keep the shared font and go on
  // sounding.
  graphs[0].reset();
  EXPECT_GT(peakOf(render(4410)), 1000);
  // Two blocks of 4410 frames make 0.2 s: neither the other graph nor its end disturbs this one's
  // clock.
  EXPECT_EQ(graphs[1]->position(), 2 * 4410 * kSecond / 44100);
}

}  // namespace
