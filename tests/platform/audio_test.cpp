// The mixer and the wave-out device, driven through the manual sink so that
// every sample and every callback is deterministic.
#include "platform/audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace plat;

// Plays buffers through the wave-out calls and compares the mixed samples, header flags, positions
// and callbacks with values worked out by hand or by a reference loop. Open owns one device handle
// with its buffers and passes its Recorder as instance data; each finished buffer comes back
// through the callback and is stored as a Done. With the manual sink nothing plays until render()
// asks for frames, so a test decides exactly how far the mixer gets. A header has to be prepared
// before it is written, and a queued one has to come back, by playing or by a reset, before it can
// be unprepared or the handle closed. The last tests replace the manual sink with real-time ones
// and wait on the Recorder instead.
struct Done {
  HWAVEOUT device;
  uint32_t msg;
  uintptr_t instance;
  WAVEHDR* header;
  std::thread::id thread;
};

// Collects the callbacks of the opens that name it as instance data.
struct Recorder {
  // Guards calls, which the callback fills on another thread while the test reads it.
  std::mutex mutex;
  std::condition_variable cond;
  std::vector<Done> calls;
  // Optional action run inside the callback.
  void (*action)(Recorder*, HWAVEOUT, WAVEHDR*) = nullptr;
  // Set by the test before the write that leads to the callback, then counted down only in the
  // callback, without the mutex.
  int actionsLeft = 0;

  static void callback(HWAVEOUT hwo, uint32_t msg, uintptr_t instance, uintptr_t p1, uintptr_t) {
    auto* r = reinterpret_cast<Recorder*>(instance);
    auto* hdr = reinterpret_cast<WAVEHDR*>(p1);
    {
      // The lock ends with this block, before the action runs: the action calls back into the
      // device and may take time, and count() must stay usable meanwhile. The call is already
      // recorded when the action starts.
      std::lock_guard<std::mutex> lock(r->mutex);
      r->calls.push_back(Done{hwo, msg, instance, hdr, std::this_thread::get_id()});
    }
    if (r->action && r->actionsLeft > 0) {
      --r->actionsLeft;
      r->action(r, hwo, hdr);
    }
    r->cond.notify_all();
  }

  size_t count() {
    std::lock_guard<std::mutex> lock(mutex);
    return calls.size();
  }
  // Returns a copy made under the lock, in the order of the callbacks, so that a test can compare
  // it while others may still arrive.
  std::vector<WAVEHDR*> headers() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<WAVEHDR*> out;
    for (auto& c : calls) out.push_back(c.header);
    return out;
  }
  bool waitFor(size_t n, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate is tested before the first wait, so calls that came earlier count too, and
    // spurious wake-ups do not end the wait. False means that the time ran out.
    return cond.wait_for(lock, timeout, [&] { return calls.size() >= n; });
  }
};

WAVEFORMATEX pcm(uint32_t rate, uint16_t bits, uint16_t channels) {
  WAVEFORMATEX f{};
  f.formatTag = WAVE_FORMAT_PCM;
  f.channels = channels;
  f.samplesPerSec = rate;
  f.bitsPerSample = bits;
  // Bytes per frame over all channels: 16 bits in stereo give 2 * 16 / 8 = 4, and at 22050 Hz that
  // makes 88200 bytes per second.
  f.blockAlign = uint16_t(channels * bits / 8);
  f.avgBytesPerSec = rate * f.blockAlign;
  return f;
}

// Writes the samples low byte first, as PCM wave data needs. Going through uint16_t keeps the sign
// out of the shift: -2 is 0xFFFE and becomes FE FF.
std::vector<uint8_t> bytes16(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out;
  for (int16_t s : samples) {
    out.push_back(uint8_t(uint16_t(s) & 0xFF));
    out.push_back(uint8_t(uint16_t(s) >> 8));
  }
  return out;
}

// One open with its buffers; resets and closes itself.
struct Open {
  // Stays null when the open fails, and the destructor then leaves the device alone.
  HWAVEOUT h = nullptr;
  // Its address is handed to the device as instance data, so an Open must stay where it was built
  // until it is closed.
  Recorder rec;
  // The outer vector may grow and move its elements, but a moved vector keeps its heap block, so
  // the data pointers in queued headers stay valid.
  std::vector<std::vector<uint8_t>> data;
  // Held by pointer because the device keeps the header's address while it is queued; growth of
  // this vector must not move the headers themselves.
  std::vector<std::unique_ptr<WAVEHDR>> headers;

  explicit Open(const WAVEFORMATEX& f) {
    EXPECT_EQ(waveOutOpen(&h, 0, &f, &Recorder::callback, reinterpret_cast<uintptr_t>(&rec),
                          CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
  }
  ~Open() {
    if (!h) return;
    // The reset hands back whatever is still queued. Without it, unpreparing and closing would
    // answer WAVERR_STILLPLAYING. Buffers and headers are members, so they are freed only after
    // the close.
    waveOutReset(h);
    for (auto& hdr : headers) waveOutUnprepareHeader(h, hdr.get(), sizeof(WAVEHDR));
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
  }
  WAVEHDR* buffer(std::vector<uint8_t> bytes, uint32_t flags = 0, uint32_t loops = 0) {
    data.push_back(std::move(bytes));
    auto hdr = std::make_unique<WAVEHDR>();
    std::memset(hdr.get(), 0, sizeof(WAVEHDR));
    hdr->data = data.back().data();
    hdr->bufferLength = uint32_t(data.back().size());
    // Flags are set before the header is prepared, because preparing adds WHDR_PREPARED to the
    // same field and a later assignment would wipe it out.
    hdr->flags = flags;
    hdr->loops = loops;
    EXPECT_EQ(waveOutPrepareHeader(h, hdr.get(), sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    headers.push_back(std::move(hdr));
    return headers.back().get();
  }
  WAVEHDR* write(std::vector<uint8_t> bytes, uint32_t flags = 0, uint32_t loops = 0) {
    WAVEHDR* hdr = buffer(std::move(bytes), flags, loops);
    EXPECT_EQ(waveOutWrite(h, hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    return hdr;
  }
  // The position in frames of the open's own format, not of the device: 80 frames at 8000 Hz count
  // as 80, although they fill about 441 device frames.
  uint32_t samples() {
    MMTIME t{};
    t.type = TIME_SAMPLES;
    EXPECT_EQ(waveOutGetPosition(h, &t, sizeof t), MMSYSERR_NOERROR);
    return t.u.sample;
  }
};

// Pulls frames through the mixer and returns interleaved stereo, two values per frame. The sink
// must deliver exactly the number asked for.
std::vector<int16_t> render(size_t frames) {
  std::vector<int16_t> out(frames * 2);
  EXPECT_EQ(audioRenderForTest(out.data(), frames), frames);
  return out;
}

// Left samples sit at the even indexes of the interleaved output, right ones at the odd indexes.
std::vector<int16_t> left(const std::vector<int16_t>& stereo) {
  std::vector<int16_t> out;
  for (size_t i = 0; i < stereo.size(); i += 2) out.push_back(stereo[i]);
  return out;
}
std::vector<int16_t> right(const std::vector<int16_t>& stereo) {
  std::vector<int16_t> out;
  for (size_t i = 1; i < stereo.size(); i += 2) out.push_back(stereo[i]);
  return out;
}

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AudioConfig c;
    c.sink = AudioSink::Manual;
    ASSERT_TRUE(audioInit(c));
    // The expected samples in these tests are worked out for this rate; another one would change
    // every resampled value.
    ASSERT_EQ(audioDeviceRate(), 44100u);
    // A null handle addresses the device's volume, which is shared by all opens; full volume keeps
    // it out of the other tests' sums.
    waveOutSetVolume(nullptr, 0xFFFF);
  }
};

struct ConversionCase {
  const char* name;
  uint32_t rate;
  uint16_t bits;
  uint16_t channels;
  std::vector<uint8_t> data;
  std::vector<int16_t> left, right;  // the device frames that follow
};

TEST_F(AudioTest, ConvertsEveryFormatToTheDeviceFormat) {
  // An 8-bit sample b becomes (b - 128) * 256, so 0xFF gives 32512 and 0x00 gives -32768. At 22050
  // Hz each source frame lasts two device frames: 0 and 4000 give 0, 2000, 4000 and again 4000,
  // since the last frame has no neighbour to mix with. Five bytes of 16-bit stereo hold one frame
  // of four; the fifth byte is dropped.
  const std::vector<ConversionCase> cases = {
      {"16-bit mono, device rate", 44100, 16, 1, bytes16({1000, -2000, 3000}),
       {1000, -2000, 3000, 0}, {1000, -2000, 3000, 0}},
      {"16-bit stereo, device rate", 44100, 16, 2, bytes16({100, -100, 200, -200}),
       {100, 200, 0}, {-100, -200, 0}},
      {"8-bit mono: unsigned, 0x80 is silence", 44100, 8, 1, {0x80, 0xFF, 0x00},
       {0, 32512, -32768, 0}, {0, 32512, -32768, 0}},
      {"22050 Hz doubles, interpolated", 22050, 16, 1, bytes16({0, 4000}),
       {0, 2000, 4000, 4000, 0}, {0, 2000, 4000, 4000, 0}},
      {"11025 Hz 16-bit quadruples", 11025, 16, 1, bytes16({0, 4000}),
       {0, 1000, 2000, 3000, 4000, 4000, 4000, 4000, 0}, {0, 1000, 2000, 3000, 4000, 4000, 4000, 4000, 0}},
      {"11025 Hz 8-bit stereo", 11025, 8, 2, {0x80, 0x80, 0xC0, 0x40},
       {0, 4096, 8192, 12288, 16384, 16384, 16384, 16384, 0},
       {0, -4096, -8192, -12288, -16384, -16384, -16384, -16384, 0}},
      {"a trailing partial frame is not played", 44100, 16, 2, {0x10, 0x00, 0x20, 0x00, 0x30},
       {16, 0}, {32, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Open o(pcm(c.rate, c.bits, c.channels));
    WAVEHDR* hdr = o.write(c.data);
    // The expected lists end with a zero, so one frame beyond the buffer is rendered and must be
    // silent.
    auto out = render(c.left.size());
    EXPECT_EQ(left(out), c.left);
    EXPECT_EQ(right(out), c.right);
    EXPECT_TRUE(hdr->flags & WHDR_DONE);
    EXPECT_EQ(o.rec.count(), 1u);
  }
}

TEST_F(AudioTest, LongBuffersFollowTheResamplingRule) {
  // Buffers longer than a mixing pass, in every sample format, at the
  // device rate and others, with open volumes and playback rates, rendered
  // in pieces that do not line up with the passes: device frame k plays
  // the source at the 32.32 position k x step (step = rate x speed / device
  // rate), frame i = position >> 32 mixed with frame i + 1 by the top 16
  // bits of the fraction (frame i alone at a buffer's last frame), times
  // the open's gain; what steps past a buffer's end carries into the next.
  struct Case {
    const char* name;
    uint32_t rate;
    uint16_t bits, channels;
    // volume uses the low 16 bits with 0xFFFF as full; speed is 16.16 fixed point, so 0x10000 is
    // normal, 0x18000 one and a half times and 0xC000 three quarters.
    uint32_t volume, speed;
  };
  const Case cases[] = {
      {"16-bit stereo at the device rate", 44100, 16, 2, 0xFFFF, 0x10000},
      {"16-bit mono at the device rate, half volume", 44100, 16, 1, 0x8000, 0x10000},
      {"16-bit mono at 22050 Hz", 22050, 16, 1, 0xFFFF, 0x10000},
      {"16-bit stereo at 32000 Hz, faster", 32000, 16, 2, 0xC000, 0x18000},
      {"8-bit mono at 11025 Hz", 11025, 8, 1, 0xFFFF, 0x10000},
      {"8-bit stereo at 48000 Hz, slower", 48000, 8, 2, 0xFFFF, 0xC000},
  };
  const uint32_t lengths[] = {3001, 1500};  // frames of the two buffers
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open o(pcm(c.rate, c.bits, c.channels));
    ASSERT_EQ(waveOutSetVolume(o.h, c.volume), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutSetPlaybackRate(o.h, c.speed), MMSYSERR_NOERROR);
    // Adds 1 from 0x8000 upwards, so that 0xFFFF becomes 0x10000 and full volume leaves samples
    // unchanged after the shift by 16. Half volume becomes 0x8001.
    const int64_t gain = c.volume + (c.volume >> 15);
    // Source frames per device frame in 32.32. For 22050 Hz at normal speed this is 2^31, half a
    // frame. The product is widened to 64 bits first, since rate times speed alone exceeds 32.
    const uint64_t step = ((uint64_t(c.rate) * c.speed) << 16) / 44100;
    std::vector<int16_t> expected;  // interleaved stereo
    uint64_t position = 0;
    uint32_t seed = 12345;
    for (uint32_t frames : lengths) {
      // Samples over the whole range, extremes included.
      std::vector<int32_t> samples(size_t(frames) * c.channels);
      std::vector<uint8_t> bytes;
      for (int32_t& v : samples) {
        // A fixed seed and unsigned wrap-around give the same samples in every run, so a failure
        // can be repeated.
        seed = seed * 1103515245u + 12345u;
        if (c.bits == 16) {
          // About one sample in five is forced to an end of the range, so that the interpolation
          // meets the largest possible steps between neighbours.
          v = (seed >> 7) % 5 == 0 ? ((seed >> 3) & 1 ? 32767 : -32768) : int16_t(seed >> 12);
          bytes.push_back(uint8_t(v & 0xFF));
          bytes.push_back(uint8_t((v >> 8) & 0xFF));
        } else {
          const uint8_t b = uint8_t(seed >> 16);
          bytes.push_back(b);
          v = (int32_t(b) - 128) * 256;
        }
      }
      o.write(bytes);
      const uint64_t end = uint64_t(frames) << 32;
      for (; position < end; position += step) {
        const size_t i = size_t(position >> 32);
        const int64_t f = int64_t(uint32_t(position) >> 16);
        for (int ch = 0; ch < 2; ++ch) {
          // A mono source feeds both device channels from its only sample.
          const size_t at = c.channels == 2 ? size_t(ch) : 0;
          int32_t v = samples[i * c.channels + at];
          // The difference of two 16-bit samples can need 17 bits, and times a 16-bit fraction it
          // no longer fits 32, hence the 64-bit product. At the last frame nothing is added, even
          // if another buffer follows.
          if (i + 1 < frames) v += int32_t(((int64_t(samples[(i + 1) * c.channels + at]) - v) * f) >> 16);
          expected.push_back(int16_t(std::clamp<int64_t>((int64_t(v) * gain) >> 16, -32768, 32767)));
        }
      }
      // Keeps the overshoot: if the last step lands 0.3 frames past the end, the next buffer
      // starts at 0.3 and not at 0.
      position -= end;
    }
    expected.resize(expected.size() + 20, 0);  // then silence
    std::vector<int16_t> played;
    while (played.size() < expected.size()) {
      // 777 frames divide neither the buffers nor a round block size, so the borders of the pieces
      // fall at changing places in the source.
      const std::vector<int16_t> piece = render(777);
      played.insert(played.end(), piece.begin(), piece.end());
    }
    played.resize(expected.size());
    EXPECT_EQ(played, expected);
    EXPECT_EQ(o.rec.count(), 2u);
  }
}

TEST_F(AudioTest, OtherRatesLastTheirDuration) {
  // 80 frames at 8 kHz are 10 ms: 441 device frames.
  Open o(pcm(8000, 16, 1));
  o.write(bytes16(std::vector<int16_t>(80, 1000)));
  // 438 device frames reach source position 438 * 8000 / 44100 = 79.5, still inside the last
  // frame, so the buffer cannot be back yet.
  auto out = left(render(438));
  EXPECT_EQ(o.rec.count(), 0u);
  EXPECT_EQ(out.back(), 1000);
  // The step is rounded down, so 441 steps stop just short of frame 80 and one more device frame
  // belongs to the buffer; 438 + 4 = 442 covers it.
  render(4);
  EXPECT_EQ(o.rec.count(), 1u);
  EXPECT_EQ(o.samples(), 80u);
}

TEST_F(AudioTest, SumsOpensAndClips) {
  Open a(pcm(44100, 16, 1));
  Open b(pcm(44100, 16, 1));
  a.write(bytes16({10000, 30000, -30000, -5}));
  b.write(bytes16({5000, 30000, -30000, 5}));
  auto out = render(5);
  // 30000 + 30000 is clipped to 32767 and its negative to -32768 instead of wrapping round; -5 and
  // 5 cancel out.
  EXPECT_EQ(left(out), (std::vector<int16_t>{15000, 32767, -32768, 0, 0}));
  EXPECT_EQ(right(out), left(out));
}

TEST_F(AudioTest, AppliesOpenAndDeviceVolume) {
  struct Case {
    const char* name;
    uint32_t openVolume, deviceVolume;
    int16_t expected;
  };
  const Case cases[] = {
      {"full", 0xFFFF, 0xFFFF, 10000},
      {"open at half", 0x8000, 0xFFFF, 5000},
      {"device at half", 0xFFFF, 0x8000, 5000},
      {"both at half", 0x8000, 0x8000, 2500},
      {"open silent", 0, 0xFFFF, 0},
      // The low word sets both channels; the high word does not silence the
      // right one.
      {"high word ignored", 0x0000FFFF, 0xFFFF, 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open o(pcm(44100, 16, 2));
    ASSERT_EQ(waveOutSetVolume(o.h, c.openVolume), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutSetVolume(nullptr, c.deviceVolume), MMSYSERR_NOERROR);
    uint32_t v = 0;
    ASSERT_EQ(waveOutGetVolume(o.h, &v), MMSYSERR_NOERROR);
    // The low word is reported in both halves: 0x8000 reads back as 0x80008000.
    EXPECT_EQ(v, (c.openVolume & 0xFFFF) * 0x10001u);
    o.write(bytes16({10000, 10000}));
    auto out = render(1);
    // A tolerance of 1 allows for rounding when the open's and the device's gains are both
    // applied.
    EXPECT_NEAR(out[0], c.expected, 1);
    EXPECT_NEAR(out[1], c.expected, 1);
  }
  waveOutSetVolume(nullptr, 0xFFFF);
}

TEST_F(AudioTest, ReturnsBuffersInOrderOnAnotherThread) {
  Open o(pcm(44100, 16, 1));
  WAVEHDR* a = o.write(bytes16(std::vector<int16_t>(100, 1)));
  WAVEHDR* b = o.write(bytes16(std::vector<int16_t>(100, 2)));
  WAVEHDR* c = o.write(bytes16(std::vector<int16_t>(100, 3)));
  EXPECT_TRUE(a->flags & WHDR_INQUEUE);
  // 150 frames end in the middle of the second buffer: the first is finished, the second has begun
  // and the third is untouched.
  auto out = left(render(150));
  EXPECT_EQ(out[99], 1);
  EXPECT_EQ(out[100], 2);
  EXPECT_EQ(o.rec.headers(), std::vector<WAVEHDR*>{a});
  EXPECT_EQ(a->flags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
  // A buffer that is partly played still counts as queued and is not marked done.
  EXPECT_EQ(b->flags & (WHDR_DONE | WHDR_INQUEUE), WHDR_INQUEUE);
  render(150);
  EXPECT_EQ(o.rec.headers(), (std::vector<WAVEHDR*>{a, b, c}));
  for (const Done& d : o.rec.calls) {
    EXPECT_EQ(d.msg, MM_WOM_DONE);
    EXPECT_EQ(d.device, o.h);
    EXPECT_EQ(d.instance, reinterpret_cast<uintptr_t>(&o.rec));
    // The callback must come from a thread other than the one that renders.
    EXPECT_NE(d.thread, std::this_thread::get_id());
  }

  MMTIME t{};
  t.type = TIME_MS;
  ASSERT_EQ(waveOutGetPosition(o.h, &t, sizeof t), MMSYSERR_NOERROR);
  // 300 frames last 6.8 ms, and the integer division cuts this to 6.
  EXPECT_EQ(t.u.ms, 300u * 1000 / 44100);
  t.type = 0x20;  // a unit the device does not keep: answered in bytes
  ASSERT_EQ(waveOutGetPosition(o.h, &t, sizeof t), MMSYSERR_NOERROR);
  EXPECT_EQ(t.type, TIME_BYTES);
  // 300 frames of 16-bit mono at two bytes each.
  EXPECT_EQ(t.u.cb, 600u);
}

TEST_F(AudioTest, PlaysLoopsAsTheirFlagsSay) {
  struct Buffer {
    int16_t value;
    // The loop count is read from the buffer that begins the loop and gives the total number of
    // passes, not the repeats after the first; the one on the ending buffer is 0 here.
    uint32_t frames, flags, loops;
  };
  struct Case {
    const char* name;
    std::vector<Buffer> buffers;
    std::vector<int16_t> expected;  // one value per played run of frames
    size_t framesPerRun;
  };
  const uint32_t both = WHDR_BEGINLOOP | WHDR_ENDLOOP;
  const std::vector<Case> cases = {
      {"one buffer, three passes", {{1, 50, both, 3}}, {1, 1, 1}, 50},
      {"loop count 0 plays once", {{1, 50, both, 0}}, {1}, 50},
      {"loop over two buffers", {{1, 50, WHDR_BEGINLOOP, 2}, {2, 50, WHDR_ENDLOOP, 0}}, {1, 2, 1, 2}, 50},
      {"buffers before and after a loop",
       {{1, 50, 0, 0}, {2, 50, both, 2}, {3, 50, 0, 0}}, {1, 2, 2, 3}, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open o(pcm(44100, 16, 1));
    std::vector<WAVEHDR*> written;
    for (const Buffer& b : c.buffers)
      written.push_back(o.write(bytes16(std::vector<int16_t>(b.frames, b.value)), b.flags, b.loops));
    // Three runs of 50 frames make 150; the ten frames rendered beyond them must show that the
    // loop has ended.
    size_t total = c.expected.size() * c.framesPerRun;
    auto out = left(render(total + 10));
    for (size_t run = 0; run < c.expected.size(); ++run) {
      // The first and last frame of each run are checked, so a run that is one frame too short or
      // too long is noticed.
      EXPECT_EQ(out[run * c.framesPerRun], c.expected[run]) << "run " << run;
      EXPECT_EQ(out[run * c.framesPerRun + c.framesPerRun - 1], c.expected[run]) << "run " << run;
    }
    EXPECT_EQ(out[total], 0);
    // A looped buffer comes back once, not once per pass, and in the order written.
    EXPECT_EQ(o.rec.headers(), written);
    // The position counts each pass: a 50-frame buffer played three times gives 150.
    EXPECT_EQ(o.samples(), total);
  }
}

TEST_F(AudioTest, LoopBuffersComeBackAfterTheLastPass) {
  Open o(pcm(44100, 16, 1));
  WAVEHDR* a = o.write(bytes16(std::vector<int16_t>(50, 1)), WHDR_BEGINLOOP, 2);
  WAVEHDR* b = o.write(bytes16(std::vector<int16_t>(50, 2)), WHDR_ENDLOOP);
  render(150);
  EXPECT_EQ(o.rec.count(), 0u);  // A of the second pass is done, the loop is not
  render(50);
  EXPECT_EQ(o.rec.headers(), (std::vector<WAVEHDR*>{a, b}));
}

TEST_F(AudioTest, EndlessLoopOfAnEmptyBufferDoesNotHang) {
  Open o(pcm(44100, 16, 1));
  // Passes without frames never use up any output, so a mixer that ran through them one by one
  // would spend two thousand million turns inside one render.
  WAVEHDR* empty = o.write({}, WHDR_BEGINLOOP | WHDR_ENDLOOP, 0x7FFFFFFF);
  WAVEHDR* after = o.write(bytes16({7}));
  auto out = left(render(2));
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(o.rec.headers(), (std::vector<WAVEHDR*>{empty, after}));
}

TEST_F(AudioTest, ResetReturnsEveryBufferBeforeItReturns) {
  Open o(pcm(44100, 16, 1));
  WAVEHDR* a = o.write(bytes16(std::vector<int16_t>(100, 1)), WHDR_BEGINLOOP | WHDR_ENDLOOP, 0x7FFFFFFF);
  WAVEHDR* b = o.write(bytes16(std::vector<int16_t>(100, 2)));
  // Two and a half passes of the endless loop; the second buffer stays behind it and only the
  // reset can bring it back.
  render(250);
  EXPECT_EQ(o.rec.count(), 0u);
  // While buffers are queued, the close, the unpreparing of a queued header and a second write of
  // it are all refused with the same code.
  EXPECT_EQ(waveOutClose(o.h), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveOutUnprepareHeader(o.h, a, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveOutWrite(o.h, a, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);

  ASSERT_EQ(waveOutReset(o.h), MMSYSERR_NOERROR);
  EXPECT_EQ(o.rec.headers(), (std::vector<WAVEHDR*>{a, b}));  // no render needed
  EXPECT_EQ(a->flags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
  EXPECT_EQ(b->flags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
  // The reset also sets the position back to zero, although 250 frames had been played.
  EXPECT_EQ(o.samples(), 0u);
  auto out = left(render(10));
  EXPECT_EQ(out, std::vector<int16_t>(10, 0));

  // The same header plays again from its start.
  ASSERT_EQ(waveOutWrite(o.h, b, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  EXPECT_EQ(b->flags & WHDR_DONE, 0u);
  EXPECT_EQ(left(render(1))[0], 2);
}

TEST_F(AudioTest, RefusesUnpreparedAndUnknownHeadersAndHandles) {
  Open o(pcm(44100, 16, 1));
  std::vector<uint8_t> data = bytes16({1, 2});
  WAVEHDR hdr{};
  hdr.data = data.data();
  hdr.bufferLength = uint32_t(data.size());
  EXPECT_EQ(waveOutWrite(o.h, &hdr, sizeof hdr), WAVERR_UNPREPARED);
  // The size argument is checked against the header structure, and one byte too few is refused.
  EXPECT_EQ(waveOutPrepareHeader(o.h, &hdr, sizeof hdr - 1), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveOutPrepareHeader(o.h, nullptr, sizeof hdr), MMSYSERR_INVALPARAM);
  ASSERT_EQ(waveOutPrepareHeader(o.h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
  EXPECT_TRUE(hdr.flags & WHDR_PREPARED);
  ASSERT_EQ(waveOutUnprepareHeader(o.h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
  EXPECT_FALSE(hdr.flags & WHDR_PREPARED);

  HWAVEOUT closed = nullptr;
  WAVEFORMATEX f = pcm(44100, 16, 1);
  // CALLBACK_NULL allows an open without any function, and its close then needs no reset since
  // nothing was queued.
  ASSERT_EQ(waveOutOpen(&closed, 0, &f, nullptr, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutClose(closed), MMSYSERR_NOERROR);
  uint32_t v;
  // A closed handle must be recognised as such by every call that is given it, including a second
  // close.
  EXPECT_EQ(waveOutGetVolume(closed, &v), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveOutPrepareHeader(closed, &hdr, sizeof hdr), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveOutReset(closed), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveOutClose(closed), MMSYSERR_INVALHANDLE);
}

TEST_F(AudioTest, RefusesFormatsAndOpenArgumentsItCannotPlay) {
  struct Case {
    const char* name;
    WAVEFORMATEX format;
    uint32_t device;
    uint32_t flags;
    bool callback;
    MMRESULT expected;
  };
  // Starts from a format the device can play and changes one thing, so that each refusal has a
  // single cause.
  auto with = [](auto change) {
    WAVEFORMATEX f = pcm(22050, 16, 2);
    change(f);
    return f;
  };
  // The last case is accepted although its block size of 7 does not fit 16-bit stereo: the open
  // does not refuse a format for that field.
  const Case cases[] = {
      {"float samples", with([](WAVEFORMATEX& f) { f.formatTag = 3; }), 0, CALLBACK_NULL, false, WAVERR_BADFORMAT},
      {"no channels", with([](WAVEFORMATEX& f) { f.channels = 0; }), 0, CALLBACK_NULL, false, WAVERR_BADFORMAT},
      {"three channels", with([](WAVEFORMATEX& f) { f.channels = 3; }), 0, CALLBACK_NULL, false, WAVERR_BADFORMAT},
      {"24 bits", with([](WAVEFORMATEX& f) { f.bitsPerSample = 24; }), 0, CALLBACK_NULL, false, WAVERR_BADFORMAT},
      {"rate too low", with([](WAVEFORMATEX& f) { f.samplesPerSec = 500; }), 0, CALLBACK_NULL, false, WAVERR_BADFORMAT},
      {"rate too high", with([](WAVEFORMATEX& f) { f.samplesPerSec = 400000; }), 0, CALLBACK_NULL, false, WAVERR_BADFORMAT},
      {"second device", with([](WAVEFORMATEX&) {}), 1, CALLBACK_NULL, false, MMSYSERR_BADDEVICEID},
      {"unknown flag", with([](WAVEFORMATEX&) {}), 0, 0x00050000, true, MMSYSERR_INVALFLAG},
      {"function flag without a function", with([](WAVEFORMATEX&) {}), 0, CALLBACK_FUNCTION, false, MMSYSERR_INVALPARAM},
      {"the mapper is device 0", with([](WAVEFORMATEX& f) { f.blockAlign = 7; }), WAVE_MAPPER, CALLBACK_NULL, false, MMSYSERR_NOERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWAVEOUT h = nullptr;
    Recorder rec;
    MMRESULT r = waveOutOpen(&h, c.device, &c.format, c.callback ? &Recorder::callback : nullptr,
                             reinterpret_cast<uintptr_t>(&rec), c.flags);
    EXPECT_EQ(r, c.expected);
    if (r == MMSYSERR_NOERROR) {
      EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    }
  }
}

TEST_F(AudioTest, PauseHoldsThePlaceAndRestartGoesOn) {
  Open o(pcm(44100, 16, 1));
  o.write(bytes16({1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(left(render(2)), (std::vector<int16_t>{1, 2}));
  ASSERT_EQ(waveOutPause(o.h), MMSYSERR_NOERROR);
  // A paused open yields silence while the device goes on rendering, and neither its position nor
  // its queue moves.
  EXPECT_EQ(left(render(3)), (std::vector<int16_t>{0, 0, 0}));
  EXPECT_EQ(o.samples(), 2u);
  ASSERT_EQ(waveOutRestart(o.h), MMSYSERR_NOERROR);
  // Playback resumes with the third sample, so none was lost or repeated over the pause.
  EXPECT_EQ(left(render(5)), (std::vector<int16_t>{3, 4, 5, 6, 0}));
  EXPECT_EQ(o.rec.count(), 1u);
}

TEST_F(AudioTest, PlaybackRateChangesSpeed) {
  Open o(pcm(44100, 16, 1));
  uint32_t rate = 0;
  ASSERT_EQ(waveOutGetPlaybackRate(o.h, &rate), MMSYSERR_NOERROR);
  EXPECT_EQ(rate, 0x10000u);
  EXPECT_EQ(waveOutSetPlaybackRate(o.h, 0), MMSYSERR_INVALPARAM);
  ASSERT_EQ(waveOutSetPlaybackRate(o.h, 0x20000), MMSYSERR_NOERROR);
  o.write(bytes16({0, 1, 2, 3, 4, 5, 6, 7}));
  // 0x20000 is twice the normal speed, so every second source frame is heard and eight frames are
  // over after four device frames.
  EXPECT_EQ(left(render(5)), (std::vector<int16_t>{0, 2, 4, 6, 0}));
  EXPECT_EQ(o.rec.count(), 1u);
  // Skipped frames count too, since the position is kept in source frames.
  EXPECT_EQ(o.samples(), 8u);
}

TEST_F(AudioTest, CallbackMayQueueTheBufferAgain) {
  Open o(pcm(44100, 16, 1));
  o.rec.action = [](Recorder*, HWAVEOUT h, WAVEHDR* hdr) {
    EXPECT_EQ(waveOutWrite(h, hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  };
  // Limits the action to one run; otherwise every return would queue the buffer again and the
  // count below would never settle.
  o.rec.actionsLeft = 1;
  o.write(bytes16({5, 6}));
  render(2);  // returns once the callback has queued it again
  EXPECT_EQ(left(render(3)), (std::vector<int16_t>{5, 6, 0}));
  EXPECT_EQ(o.rec.count(), 2u);
}

TEST_F(AudioTest, ReportsOneDeviceWithVolumeControl) {
  EXPECT_EQ(waveOutGetNumDevs(), 1u);
  WAVEOUTCAPS caps;
  // Filled with a pattern first, so that a field the call leaves unset does not pass by chance as
  // zero.
  std::memset(&caps, 0xAB, sizeof caps);
  ASSERT_EQ(waveOutGetDevCaps(0, &caps, sizeof caps), MMSYSERR_NOERROR);
  EXPECT_TRUE(caps.support & WAVECAPS_VOLUME);
  // Volume can be set, but not separately for left and right, which agrees with the ignored high
  // word in the volume test.
  EXPECT_FALSE(caps.support & WAVECAPS_LRVOLUME);
  EXPECT_EQ(caps.channels, 2);
  EXPECT_EQ(caps.productName[0], u'S');
  EXPECT_EQ(waveOutGetDevCaps(1, &caps, sizeof caps), MMSYSERR_BADDEVICEID);
}

// The real-time sinks: a 100 ms buffer comes back done, neither at once nor
// never.
void playsInRealTime(const AudioConfig& config) {
  // Replaces the manual sink that SetUp installed, so from here on playback is driven by the
  // clock.
  ASSERT_TRUE(audioInit(config));
  Open o(pcm(22050, 16, 1));
  auto start = std::chrono::steady_clock::now();
  // 2205 frames at 22050 Hz last 100 ms.
  o.write(bytes16(std::vector<int16_t>(2205, 0)));
  ASSERT_TRUE(o.rec.waitFor(1, std::chrono::seconds(10)));
  auto elapsed = std::chrono::steady_clock::now() - start;
  // The lower limit lets the buffer return up to 40 ms early, as a sink may take data ahead of
  // playing it; the wait above allows ten seconds for a slow machine.
  EXPECT_GE(elapsed, std::chrono::milliseconds(60));
  EXPECT_EQ(audioRenderForTest(nullptr, 10), 0u);  // only the manual sink renders on demand
}

TEST_F(AudioTest, NullSinkPlaysInRealTime) {
  AudioConfig c;
  c.sink = AudioSink::Null;
  playsInRealTime(c);
  EXPECT_EQ(audioCurrentSink(), AudioSink::Null);
  // The open has been closed inside the helper, so no handle is left when the sink is shut down.
  audioShutdown();
}

TEST_F(AudioTest, SdlDeviceOnTheDummyDriverPlays) {
  AudioConfig c;
  c.sink = AudioSink::Sdl;
  // SDL's dummy driver accepts audio without hardware, so this runs on machines that have no sound
  // device.
  c.sdlDriver = "dummy";
  playsInRealTime(c);
  EXPECT_EQ(audioCurrentSink(), AudioSink::Sdl);
  audioShutdown();
}

TEST_F(AudioTest, AutoFallsBackToTheNullSinkWithoutADevice) {
  AudioConfig c;
  c.sink = AudioSink::Sdl;
  c.sdlDriver = "no-such-driver";
  // A sink asked for by name fails when it cannot be opened; only Auto may fall back to another
  // one.
  EXPECT_FALSE(audioInit(c));
  c.sink = AudioSink::Auto;  // the same device that cannot be opened
  playsInRealTime(c);
  EXPECT_EQ(audioCurrentSink(), AudioSink::Null);
  audioShutdown();
}

}  // namespace
