// The mixer, its sinks (SDL device, null sink, manual test sink), the
// notification thread and the wave-out device built on them.
#include "platform/audio.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "platform/thread.h"

namespace plat {

// ------------------------------------------------------------------ mixer

namespace {

constexpr uint32_t kPassFrames = 1024;  // frames mixed per pass

// Volume word (0..0xFFFF) to gain 0..65536, 0xFFFF giving 65536 exactly.
uint32_t volumeGain(uint32_t v16) {
  v16 &= 0xFFFF;
  return v16 + (v16 >> 15);
}

inline int32_t read16(const uint8_t* p) {
  return int16_t(uint16_t(p[0] | (uint16_t(p[1]) << 8)));
}

// Frame i of a block of any format; of more than two channels the first
// plays on both sides.
inline void readFrame(const MixerSource::Block& b, uint32_t i, int32_t& l, int32_t& r) {
  if (b.bits == 16) {
    const uint8_t* p = b.data + size_t(i) * 2 * b.channels;
    l = read16(p);
    r = b.channels == 2 ? read16(p + 2) : l;
  } else {
    const uint8_t* p = b.data + size_t(i) * b.channels;
    l = (int32_t(p[0]) - 128) * 256;
    r = b.channels == 2 ? (int32_t(p[1]) - 128) * 256 : l;
  }
}

// Sample c of frame i of a block of a fixed format.
template <int Bits, int Channels>
inline int32_t sampleAt(const uint8_t* data, size_t i, int c) {
  if constexpr (Bits == 16) {
    const uint8_t* p = data + (i * Channels + size_t(c)) * 2;
    if constexpr (std::endian::native == std::endian::little) {
      int16_t v;
      std::memcpy(&v, p, 2);
      return v;
    } else {
      return read16(p);
    }
  } else {
    return (int32_t(data[i * Channels + size_t(c)]) - 128) * 256;
  }
}

// acc[2k], acc[2k + 1] += v x gain >> 16. With gain <= 65536 the product
// of a 16-bit sample fits 32 bits (-32768 x 65536 is -2^31), so the 32-bit
// form gives the same result as the 64-bit one.
template <bool WideGain>
inline int32_t scaleSample(int32_t v, int64_t gain) {
  if constexpr (WideGain)
    return int32_t((int64_t(v) * gain) >> 16);
  else
    return (v * int32_t(gain)) >> 16;
}

// One run of a block into acc[0 .. count), from position `pos` (32.32
// fixed point, frame index in the high word) stepping by `step`; returns the
// position after the run. The caller makes sure that every position of the
// run lies before the block's last frame when Interpolate is set (frame
// i + 1 is read), and inside the block otherwise. Between frames i and
// i + 1 the sample is the linear mix by the top 16 bits of the fraction;
// a fraction of 0 gives frame i itself, so interpolating every frame of the
// run gives what stepping frame by frame gives.
template <int Bits, int Channels, bool Interpolate, bool WideGain>
uint64_t mixRun(const uint8_t* data, int32_t* acc, uint32_t count, uint64_t pos, uint64_t step, int64_t gain) {
  for (uint32_t k = 0; k < count; ++k) {
    const size_t i = size_t(pos >> 32);
    int32_t l = sampleAt<Bits, Channels>(data, i, 0);
    int32_t r = Channels == 2 ? sampleAt<Bits, Channels>(data, i, 1) : l;
    if constexpr (Interpolate) {
      const int64_t f = int64_t(uint32_t(pos) >> 16);
      const int32_t l1 = sampleAt<Bits, Channels>(data, i + 1, 0);
      l += int32_t(((int64_t(l1) - l) * f) >> 16);
      if constexpr (Channels == 2) {
        const int32_t r1 = sampleAt<Bits, Channels>(data, i + 1, 1);
        r += int32_t(((int64_t(r1) - r) * f) >> 16);
      } else {
        r = l;
      }
    }
    acc[2 * k] += scaleSample<WideGain>(l, gain);
    acc[2 * k + 1] += scaleSample<WideGain>(r, gain);
    pos += step;
  }
  return pos;
}

// The straight case: the block's rate is the device's and the position is
// on a frame, so frame after frame is added unchanged (a loop the compiler
// turns into vector code).
template <int Bits, int Channels>
void mixStraight(const uint8_t* data, int32_t* acc, uint32_t count, int32_t gain) {
  if (gain == 65536) {
    for (uint32_t k = 0; k < count; ++k) {
      const int32_t l = sampleAt<Bits, Channels>(data, k, 0);
      acc[2 * k] += l;
      acc[2 * k + 1] += Channels == 2 ? sampleAt<Bits, Channels>(data, k, 1) : l;
    }
  } else {
    for (uint32_t k = 0; k < count; ++k) {
      const int32_t l = (sampleAt<Bits, Channels>(data, k, 0) * gain) >> 16;
      acc[2 * k] += l;
      acc[2 * k + 1] += Channels == 2 ? (sampleAt<Bits, Channels>(data, k, 1) * gain) >> 16 : l;
    }
  }
}

// Mixes up to `room` device frames of a block from frame `frame` +
// `frac`; returns the frames written and moves frame and frac on.
// Stops early only when the position reaches the block's end.
template <int Bits, int Channels>
uint32_t mixBlockFormat(const MixerSource::Block& b, int32_t* acc, uint32_t room, uint32_t& frame, uint32_t& frac,
                        uint64_t step, int64_t gain) {
  const uint64_t end = uint64_t(b.frames) << 32;
  uint64_t pos = (uint64_t(frame) << 32) | frac;
  // Frames until the position passes the block's end, and until it reaches
  // the last frame (from there on nothing follows to interpolate with).
  const uint64_t untilEnd = (end - pos + step - 1) / step;
  const uint32_t total = uint32_t(std::min<uint64_t>(untilEnd, room));
  const uint64_t lastFrame = end - (uint64_t(1) << 32);
  const uint32_t interpolated =
      pos < lastFrame ? uint32_t(std::min<uint64_t>((lastFrame - pos + step - 1) / step, total)) : 0;
  const bool wide = gain > 65536 || gain < 0;
  if (step == (uint64_t(1) << 32) && uint32_t(pos) == 0 && !wide) {
    mixStraight<Bits, Channels>(b.data + size_t(frame) * Channels * (Bits / 8), acc, total, int32_t(gain));
    pos += uint64_t(total) << 32;
  } else {
    uint32_t done = 0;
    if (interpolated > 0) {
      pos = wide ? mixRun<Bits, Channels, true, true>(b.data, acc, interpolated, pos, step, gain)
                 : mixRun<Bits, Channels, true, false>(b.data, acc, interpolated, pos, step, gain);
      done = interpolated;
    }
    if (done < total) {
      pos = wide ? mixRun<Bits, Channels, false, true>(b.data, acc + 2 * done, total - done, pos, step, gain)
                 : mixRun<Bits, Channels, false, false>(b.data, acc + 2 * done, total - done, pos, step, gain);
    }
  }
  frame = uint32_t(pos >> 32);
  frac = uint32_t(pos);
  return total;
}

// mixBlockFormat for the formats without a fixed-format loop, frame by
// frame.
uint32_t mixBlockAnyFormat(const MixerSource::Block& b, int32_t* acc, uint32_t room, uint32_t& frame, uint32_t& frac,
                           uint64_t step, int64_t gain) {
  const uint32_t stepWhole = uint32_t(step >> 32);
  const uint32_t stepFrac = uint32_t(step);
  uint32_t k = 0;
  while (k < room) {
    int32_t l0, r0;
    readFrame(b, frame, l0, r0);
    int32_t l = l0, r = r0;
    if (frac != 0 && frame + 1 < b.frames) {
      int32_t l1, r1;
      readFrame(b, frame + 1, l1, r1);
      int64_t f = frac >> 16;
      l = l0 + int32_t(((int64_t(l1) - l0) * f) >> 16);
      r = r0 + int32_t(((int64_t(r1) - r0) * f) >> 16);
    }
    acc[2 * k] += int32_t((int64_t(l) * gain) >> 16);
    acc[2 * k + 1] += int32_t((int64_t(r) * gain) >> 16);
    ++k;
    uint32_t before = frac;
    frac += stepFrac;
    frame += stepWhole + (frac < before ? 1 : 0);
    if (frame >= b.frames) break;
  }
  return k;
}

}  // namespace

class Mixer {
 public:
  std::mutex mutex;
  std::vector<MixerSource*> sources;  // guarded by mutex
  uint32_t masterVolume = 0xFFFF;     // guarded by mutex
  std::atomic<uint32_t> deviceRate{44100};

  // Mixes `frames` interleaved stereo frames into out (null: discarded).
  void render(int16_t* out, size_t frames) {
    std::lock_guard<std::mutex> lock(mutex);
    int32_t acc[kPassFrames * 2];
    uint32_t rate = deviceRate.load();
    while (frames > 0) {
      uint32_t n = uint32_t(std::min<size_t>(frames, kPassFrames));
      std::memset(acc, 0, sizeof(int32_t) * n * 2);
      for (MixerSource* source : sources) mixSource(*source, acc, n, rate);
      if (out) {
        const int64_t master = volumeGain(masterVolume);
        if (master == 65536) {
          for (uint32_t i = 0; i < n * 2; ++i) out[i] = int16_t(std::clamp<int32_t>(acc[i], -32768, 32767));
        } else {
          for (uint32_t i = 0; i < n * 2; ++i) {
            int64_t v = (int64_t(acc[i]) * master) >> 16;
            out[i] = int16_t(std::clamp<int64_t>(v, -32768, 32767));
          }
        }
        out += n * 2;
      }
      frames -= n;
    }
  }

 private:
  static void finishBlock(MixerSource& src, MixerSource::Cursor& c) {
    if (c.block.frames > c.reported) src.consumed(c.block.frames - c.reported);
    c.carry = c.pos - c.block.frames;
    c.haveBlock = false;
    src.blockFinished();
  }

  static void mixSource(MixerSource& src, int32_t* acc, uint32_t n, uint32_t deviceRate) {
    if (!src.active()) return;
    MixerSource::Cursor& c = src.m_cursor;
    const int64_t gain = src.gain();
    const uint64_t speed = src.speed();
    int emptyBlocks = 0;
    uint32_t k = 0;
    while (k < n) {
      if (!c.haveBlock) {
        if (!src.acquireBlock(&c.block)) break;
        c.haveBlock = true;
        c.pos = c.carry;
        c.carry = 0;
        c.reported = 0;
      }
      if (c.pos >= c.block.frames || !c.block.data) {
        // An empty block (or one stepped over entirely): finish it without
        // output; a run of them ends the pass so a source cannot spin here.
        if (!c.block.data) c.pos = c.block.frames;
        finishBlock(src, c);
        if (++emptyBlocks > 64) break;
        continue;
      }
      // Source frames per device frame, 32.32 fixed point.
      const MixerSource::Block& b = c.block;
      uint64_t step = ((uint64_t(std::max<uint32_t>(b.rate, 1)) * speed) << 16) /
                      std::max<uint32_t>(deviceRate, 1);
      if (step == 0) step = 1;
      const uint32_t room = n - k;
      int32_t* at = acc + 2 * size_t(k);
      const int format = (b.bits == 16 ? 16 : b.bits == 8 ? 8 : 0) + (b.channels <= 2 ? b.channels : 0);
      switch (format) {
        case 18: k += mixBlockFormat<16, 2>(b, at, room, c.pos, c.frac, step, gain); break;
        case 17: k += mixBlockFormat<16, 1>(b, at, room, c.pos, c.frac, step, gain); break;
        case 10: k += mixBlockFormat<8, 2>(b, at, room, c.pos, c.frac, step, gain); break;
        case 9: k += mixBlockFormat<8, 1>(b, at, room, c.pos, c.frac, step, gain); break;
        default: k += mixBlockAnyFormat(b, at, room, c.pos, c.frac, step, gain); break;
      }
      if (c.pos >= b.frames) finishBlock(src, c);
    }
    if (c.haveBlock && c.pos > c.reported) {
      uint32_t upto = std::min(c.pos, c.block.frames);
      src.consumed(upto - c.reported);
      c.reported = upto;
    }
  }
};

namespace {

// ----------------------------------------------------------- notifications

class WaveDevice;

struct Notification {
  std::shared_ptr<WaveDevice> device;
  WAVEHDR* header;
};

// Delivers done callbacks in order on a thread of its own.
class Notifier {
 public:
  ~Notifier() { stop(); }

  void post(std::shared_ptr<WaveDevice> device, WAVEHDR* header) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
    m_queue.push_back(Notification{std::move(device), header});
    ++m_posted;
    m_cond.notify_all();
  }

  // Waits until everything posted so far has been delivered (returns at
  // once on the notification thread itself).
  void waitDelivered() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (std::this_thread::get_id() == m_threadId) return;
    uint64_t target = m_posted;
    if (m_delivered >= target) return;
    BlockingScope parked;
    m_cond.wait(lock, [&] { return m_delivered >= target || !m_thread.joinable(); });
  }

  void stop() {
    std::thread t;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stopping = true;
      m_cond.notify_all();
      t = std::move(m_thread);
    }
    if (t.joinable() && t.get_id() != std::this_thread::get_id()) t.join();
    else if (t.joinable()) t.detach();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = false;
    m_queue.clear();
    m_delivered = m_posted;
    m_cond.notify_all();
  }

 private:
  void run();

  std::mutex m_mutex;
  std::condition_variable m_cond;
  std::deque<Notification> m_queue;
  uint64_t m_posted = 0;
  uint64_t m_delivered = 0;
  bool m_stopping = false;
  std::thread m_thread;
  std::thread::id m_threadId;
};

// ---------------------------------------------------------------- wave-out

class WaveDevice : public MixerSource, public std::enable_shared_from_this<WaveDevice> {
 public:
  WaveDevice(const WAVEFORMATEX& f, WaveOutProc cb, uintptr_t inst)
      : channels(f.channels), bits(f.bitsPerSample), rate(f.samplesPerSec),
        frameBytes(uint32_t(f.channels) * f.bitsPerSample / 8), callback(cb), instance(inst) {}

  // Guarded by the mixer lock.
  uint16_t channels;
  uint16_t bits;
  uint32_t rate;
  uint32_t frameBytes;
  std::deque<WAVEHDR*> queue;
  size_t current = 0;        // buffer being played (0 outside a loop)
  bool entered = false;      // `current` has been started
  bool inLoop = false;       // a loop begins at the front of the queue
  uint32_t passesLeft = 0;   // passes of the loop still to play, this one included
  uint64_t passFrames = 0;   // frames played in this pass of the loop
  bool paused = false;
  uint64_t position = 0;     // frames played since the open or the reset
  uint32_t volume = 0xFFFF;
  uint32_t playbackRate = 0x10000;

  // Read by the notification thread.
  WaveOutProc callback;
  uintptr_t instance;
  std::atomic<bool> closed{false};

  bool active() const override { return !paused; }
  uint32_t gain() const override { return volumeGain(volume); }
  uint32_t speed() const override { return playbackRate; }

  bool acquireBlock(Block* block) override;
  void consumed(uint32_t frames) override {
    position += frames;
    passFrames += frames;
  }
  void blockFinished() override { finishCurrent(); }

  // Returns every queued buffer done; the caller holds the mixer lock.
  void returnAll();

 private:
  void finishCurrent();
  void returnFront(size_t count);
};

class AudioSystem;
AudioSystem& audio();

struct SinkState {
  AudioSink sink = AudioSink::Auto;
  bool initialised = false;  // audioInit or the default start has run
  bool started = false;
  SDL_AudioDeviceID sdlDevice = 0;
  bool sdlSubsystem = false;
  std::thread nullThread;
  bool stopNull = false;
};

class AudioSystem {
 public:
  Mixer mixer;
  Notifier notifier;
  std::vector<std::shared_ptr<WaveDevice>> devices;  // guarded by mixer.mutex

  std::mutex sinkMutex;  // taken before mixer.mutex, never inside it
  std::condition_variable nullCond;
  SinkState sink;

  ~AudioSystem() {
    stopSink();
    notifier.stop();
  }

  std::shared_ptr<WaveDevice> find(HWAVEOUT h) {
    for (auto& d : devices)
      if (reinterpret_cast<HWAVEOUT>(d.get()) == h) return d;
    return nullptr;
  }

  // Starts a sink; sinkMutex held.
  bool start(const AudioConfig& config);
  void stopSink();
  // The default sink, unless audioInit has been called before.
  void ensureStarted() {
    std::lock_guard<std::mutex> lock(sinkMutex);
    if (sink.initialised) return;
    sink.initialised = true;
    start(AudioConfig());
  }

 private:
  bool startSdl(const AudioConfig& config);
  void runNull(uint32_t rate, uint32_t block);
};

AudioSystem& audio() {
  static AudioSystem system;
  return system;
}

void Notifier::run() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_threadId = std::this_thread::get_id();
  for (;;) {
    m_cond.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
    if (m_stopping) break;
    Notification n = std::move(m_queue.front());
    m_queue.pop_front();
    lock.unlock();
    if (n.device->callback && !n.device->closed.load()) {
      n.device->callback(reinterpret_cast<HWAVEOUT>(n.device.get()), MM_WOM_DONE,
                         n.device->instance, reinterpret_cast<uintptr_t>(n.header), 0);
    }
    n.device.reset();
    lock.lock();
    ++m_delivered;
    m_cond.notify_all();
  }
  m_threadId = std::thread::id();
}

bool WaveDevice::acquireBlock(Block* block) {
  if (paused) return false;
  while (current < queue.size()) {
    WAVEHDR* h = queue[current];
    if (!entered) {
      entered = true;
      if ((h->flags & WHDR_BEGINLOOP) && !inLoop) {
        // Outside a loop the buffer being started is the front one.
        inLoop = true;
        passesLeft = std::max<uint32_t>(h->loops, 1);
        passFrames = 0;
      }
    }
    uint32_t frames = h->data ? h->bufferLength / frameBytes : 0;
    if (frames == 0) {
      finishCurrent();
      continue;
    }
    block->data = h->data;
    block->frames = frames;
    block->channels = channels;
    block->bits = bits;
    block->rate = rate;
    return true;
  }
  return false;
}

void WaveDevice::finishCurrent() {
  WAVEHDR* h = queue[current];
  entered = false;
  if (inLoop) {
    if (h->flags & WHDR_ENDLOOP) {
      // A pass that played nothing (empty buffers) ends the loop at once
      // rather than spinning through its passes.
      if (passesLeft > 1 && passFrames > 0) {
        --passesLeft;
        passFrames = 0;
        current = 0;
        return;
      }
      inLoop = false;
      returnFront(current + 1);
      current = 0;
      return;
    }
    ++current;
    return;
  }
  returnFront(1);
  current = 0;
}

void WaveDevice::returnFront(size_t count) {
  for (size_t i = 0; i < count && !queue.empty(); ++i) {
    WAVEHDR* h = queue.front();
    queue.pop_front();
    h->flags = (h->flags & ~WHDR_INQUEUE) | WHDR_DONE;
    audio().notifier.post(shared_from_this(), h);
  }
}

void WaveDevice::returnAll() {
  resetCursor();
  returnFront(queue.size());
  current = 0;
  entered = false;
  inLoop = false;
  passesLeft = 0;
  passFrames = 0;
}

// ------------------------------------------------------------------- sinks

void sdlCallback(void*, Uint8* stream, int len) {
  audio().mixer.render(reinterpret_cast<int16_t*>(stream), size_t(len) / 4);
}

bool AudioSystem::startSdl(const AudioConfig& config) {
  if (config.sdlDriver) SDL_SetHint(SDL_HINT_AUDIODRIVER, config.sdlDriver);
  bool ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (config.sdlDriver) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  if (!ok) {
    logPrintf("audio: no SDL audio (%s)", SDL_GetError());
    return false;
  }
  SDL_AudioSpec want;
  SDL_zero(want);
  want.freq = int(config.sampleRate);
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = Uint16(std::clamp<uint32_t>(config.blockFrames, 64, 8192));
  want.callback = sdlCallback;
  SDL_AudioSpec have;
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id == 0) {
    logPrintf("audio: cannot open the SDL audio device (%s)", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  sink.sdlDevice = id;
  sink.sdlSubsystem = true;
  SDL_PauseAudioDevice(id, 0);
  return true;
}

void AudioSystem::runNull(uint32_t rate, uint32_t block) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  uint64_t rendered = 0;
  std::unique_lock<std::mutex> lock(sinkMutex);
  while (!sink.stopNull) {
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    uint64_t due = uint64_t(elapsed * rate);
    // After a stall, catch up by a few blocks at most.
    if (due > rendered + 8 * uint64_t(block)) rendered = due - 8 * uint64_t(block);
    if (due >= rendered + block) {
      lock.unlock();
      mixer.render(nullptr, block);
      lock.lock();
      rendered += block;
      continue;
    }
    uint64_t waitUs = (rendered + block - due) * 1000000ull / rate + 1;
    nullCond.wait_for(lock, std::chrono::microseconds(waitUs));
  }
}

bool AudioSystem::start(const AudioConfig& config) {
  uint32_t rate = std::clamp<uint32_t>(config.sampleRate, 8000, 192000);
  uint32_t block = std::clamp<uint32_t>(config.blockFrames, 64, 8192);
  mixer.deviceRate.store(rate);
  AudioSink chosen = config.sink;
  bool ok = true;
  if (chosen == AudioSink::Sdl || chosen == AudioSink::Auto) {
    AudioConfig c = config;
    c.sampleRate = rate;
    c.blockFrames = block;
    if (startSdl(c)) {
      chosen = AudioSink::Sdl;
    } else if (chosen == AudioSink::Auto) {
      logPrintf("audio: playing to the null sink");
      chosen = AudioSink::Null;
    } else {
      ok = false;
    }
  }
  if (ok && chosen == AudioSink::Null) {
    sink.stopNull = false;
    sink.nullThread = std::thread([this, rate, block] { runNull(rate, block); });
  }
  sink.sink = chosen;
  sink.started = ok;
  return ok;
}

void AudioSystem::stopSink() {
  std::thread t;
  SDL_AudioDeviceID id = 0;
  bool quitSdl = false;
  {
    std::lock_guard<std::mutex> lock(sinkMutex);
    sink.stopNull = true;
    nullCond.notify_all();
    t = std::move(sink.nullThread);
    id = sink.sdlDevice;
    quitSdl = sink.sdlSubsystem;
    sink.sdlDevice = 0;
    sink.sdlSubsystem = false;
    sink.started = false;
  }
  if (t.joinable()) t.join();
  if (id) SDL_CloseAudioDevice(id);  // waits for a running callback
  if (quitSdl) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

MMRESULT checkHeader(WAVEHDR* hdr, uint32_t size) {
  if (!hdr || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  return MMSYSERR_NOERROR;
}

}  // namespace

// ---------------------------------------------------------- sink control

bool audioInit(const AudioConfig& config) {
  AudioSystem& a = audio();
  a.stopSink();
  std::lock_guard<std::mutex> lock(a.sinkMutex);
  a.sink.initialised = true;
  return a.start(config);
}

void audioShutdown() { audio().stopSink(); }

AudioSink audioCurrentSink() {
  AudioSystem& a = audio();
  std::lock_guard<std::mutex> lock(a.sinkMutex);
  return a.sink.sink;
}

uint32_t audioDeviceRate() { return audio().mixer.deviceRate.load(); }

size_t audioRenderForTest(int16_t* out, size_t frames) {
  AudioSystem& a = audio();
  {
    std::lock_guard<std::mutex> lock(a.sinkMutex);
    if (!a.sink.started || a.sink.sink != AudioSink::Manual) return 0;
  }
  a.mixer.render(out, frames);
  a.notifier.waitDelivered();
  return frames;
}

// ---------------------------------------------------------------- wave-out

uint32_t waveOutGetNumDevs() { return 1; }

MMRESULT waveOutGetDevCaps(uint32_t deviceId, WAVEOUTCAPS* caps, uint32_t capsSize) {
  if (deviceId != 0 && deviceId != WAVE_MAPPER) return MMSYSERR_BADDEVICEID;
  if (!caps) return MMSYSERR_INVALPARAM;
  WAVEOUTCAPS c;
  std::memset(&c, 0, sizeof c);
  c.manufacturerId = 1;
  c.productId = 1;
  c.driverVersion = 0x0100;
  static const char kName[] = "Sound output";
  for (size_t i = 0; i < sizeof kName; ++i) c.productName[i] = char16_t(kName[i]);
  c.formats = 0xFFF;
  c.channels = 2;
  c.support = WAVECAPS_VOLUME | WAVECAPS_PLAYBACKRATE;
  std::memcpy(caps, &c, std::min<size_t>(capsSize, sizeof c));
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutOpen(HWAVEOUT* out, uint32_t deviceId, const WAVEFORMATEX* format,
                     WaveOutProc callback, uintptr_t instance, uint32_t flags) {
  if (deviceId != 0 && deviceId != WAVE_MAPPER) return MMSYSERR_BADDEVICEID;
  if (!out || !format) return MMSYSERR_INVALPARAM;
  if (flags != CALLBACK_NULL && flags != CALLBACK_FUNCTION) return MMSYSERR_INVALFLAG;
  if (flags == CALLBACK_FUNCTION && !callback) return MMSYSERR_INVALPARAM;
  if (format->formatTag != WAVE_FORMAT_PCM || format->channels < 1 || format->channels > 2 ||
      (format->bitsPerSample != 8 && format->bitsPerSample != 16) ||
      format->samplesPerSec < 1000 || format->samplesPerSec > 192000) {
    return WAVERR_BADFORMAT;
  }
  AudioSystem& a = audio();
  a.ensureStarted();
  auto device = std::make_shared<WaveDevice>(*format, flags == CALLBACK_FUNCTION ? callback : nullptr,
                                             instance);
  {
    std::lock_guard<std::mutex> lock(a.mixer.mutex);
    a.devices.push_back(device);
    a.mixer.sources.push_back(device.get());
  }
  *out = reinterpret_cast<HWAVEOUT>(device.get());
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT hwo) {
  AudioSystem& a = audio();
  std::shared_ptr<WaveDevice> d;
  {
    std::lock_guard<std::mutex> lock(a.mixer.mutex);
    d = a.find(hwo);
    if (!d) return MMSYSERR_INVALHANDLE;
    if (!d->queue.empty()) return WAVERR_STILLPLAYING;
    auto& s = a.mixer.sources;
    s.erase(std::remove(s.begin(), s.end(), static_cast<MixerSource*>(d.get())), s.end());
    a.devices.erase(std::remove(a.devices.begin(), a.devices.end(), d), a.devices.end());
  }
  // Deliver what is still pending for this open, then let no more through.
  a.notifier.waitDelivered();
  d->closed.store(true);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, WAVEHDR* hdr, uint32_t hdrSize) {
  if (MMRESULT r = checkHeader(hdr, hdrSize)) return r;
  AudioSystem& a = audio();
  std::lock_guard<std::mutex> lock(a.mixer.mutex);
  if (!a.find(hwo)) return MMSYSERR_INVALHANDLE;
  if (!hdr->data && hdr->bufferLength > 0) return MMSYSERR_INVALPARAM;
  hdr->flags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, WAVEHDR* hdr, uint32_t hdrSize) {
  if (MMRESULT r = checkHeader(hdr, hdrSize)) return r;
  AudioSystem& a = audio();
  std::lock_guard<std::mutex> lock(a.mixer.mutex);
  if (!a.find(hwo)) return MMSYSERR_INVALHANDLE;
  if (hdr->flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  hdr->flags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT hwo, WAVEHDR* hdr, uint32_t hdrSize) {
  if (MMRESULT r = checkHeader(hdr, hdrSize)) return r;
  AudioSystem& a = audio();
  std::lock_guard<std::mutex> lock(a.mixer.mutex);
  std::shared_ptr<WaveDevice> d = a.find(hwo);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!(hdr->flags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  if (hdr->flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  hdr->flags = (hdr->flags & ~WHDR_DONE) | WHDR_INQUEUE;
  d->queue.push_back(hdr);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT hwo) {
  AudioSystem& a = audio();
  {
    std::lock_guard<std::mutex> lock(a.mixer.mutex);
    std::shared_ptr<WaveDevice> d = a.find(hwo);
    if (!d) return MMSYSERR_INVALHANDLE;
    d->returnAll();
    d->position = 0;
  }
  a.notifier.waitDelivered();
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutPause(HWAVEOUT hwo) {
  AudioSystem& a = audio();
  std::lock_guard<std::mutex> lock(a.mixer.mutex);
  std::shared_ptr<WaveDevice> d = a.find(hwo);
  if (!d) return MMSYSERR_INVALHANDLE;
  d->paused = true;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutRestart(HWAVEOUT hwo) {
  AudioSystem& a = audio();
  std::lock_guard<std::mutex> lock(a.mixer.mutex);
  std::shared_ptr<WaveDevice> d = a.find(hwo);
  if (!d) return MMSYSERR_INVALHANDLE;
  d->paused = false;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPosition(HWAVEOUT hwo, MMTIME* time, uint32_t timeSize) {
  if (!time || timeSize < sizeof(MMTIME)) return MMSYSERR_INVALPARAM;
  AudioSystem& a = audio();
  std::lock_guard<std::mutex> lock(a.mixer.mutex);
  std::shared_ptr<WaveDevice> d = a.find(hwo);
  if (!d) return MMSYSERR_INVALHANDLE;
  switch (time->type) {
    case TIME_MS:
      time->u.ms = uint32_t(d->position * 1000 / d->rate);
      break;
    case TIME_SAMPLES:
      time->u.sample = uint32_t(d->position);
      break;
    default:
      time->type = TIME_BYTES;
      time->u.cb = uint32_t(d->position * d->frameBytes);
      break;
  }
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetVolume(HWAVEOUT hwo, uint32_t* volume) {
  if (!volume) return MMSYSERR_INVALPARAM;
  AudioSystem& a = audio();
  std::lock_guard<std::mutex> lock(a.mixer.mutex);
  uint32_t v;
  if (!hwo) {
    v = a.mixer.masterVolume;
  } else {
    std::shared_ptr<WaveDevice> d = a.find(hwo);
    if (!d) return MMSYSERR_INVALHANDLE;
    v = d->volume;
  }
  *volume = v | (v << 16);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutSetVolume(HWAVEOUT hwo, uint32_t volume) {
  AudioSystem& a = audio();
  std::lock_guard<std::mutex> lock(a.mixer.mutex);
  if (!hwo) {
    a.mixer.masterVolume = volume & 0xFFFF;
    return MMSYSERR_NOERROR;
  }
  std::shared_ptr<WaveDevice> d = a.find(hwo);
  if (!d) return MMSYSERR_INVALHANDLE;
  d->volume = volume & 0xFFFF;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPlaybackRate(HWAVEOUT hwo, uint32_t* rate) {
  if (!rate) return MMSYSERR_INVALPARAM;
  AudioSystem& a = audio();
  std::lock_guard<std::mutex> lock(a.mixer.mutex);
  std::shared_ptr<WaveDevice> d = a.find(hwo);
  if (!d) return MMSYSERR_INVALHANDLE;
  *rate = d->playbackRate;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutSetPlaybackRate(HWAVEOUT hwo, uint32_t rate) {
  if (rate < 0x1000 || rate > 0x100000) return MMSYSERR_INVALPARAM;
  AudioSystem& a = audio();
  std::lock_guard<std::mutex> lock(a.mixer.mutex);
  std::shared_ptr<WaveDevice> d = a.find(hwo);
  if (!d) return MMSYSERR_INVALHANDLE;
  d->playbackRate = rate;
  return MMSYSERR_NOERROR;
}

// ------------------------------------------------------------ other sources

void mixerAddSource(MixerSource* source) {
  AudioSystem& a = audio();
  a.ensureStarted();
  std::lock_guard<std::mutex> lock(a.mixer.mutex);
  if (std::find(a.mixer.sources.begin(), a.mixer.sources.end(), source) == a.mixer.sources.end())
    a.mixer.sources.push_back(source);
}

void mixerRemoveSource(MixerSource* source) {
  AudioSystem& a = audio();
  std::lock_guard<std::mutex> lock(a.mixer.mutex);
  auto& s = a.mixer.sources;
  s.erase(std::remove(s.begin(), s.end(), source), s.end());
}

MixerLock::MixerLock() { audio().mixer.mutex.lock(); }
MixerLock::~MixerLock() { audio().mixer.mutex.unlock(); }

}  // namespace plat
