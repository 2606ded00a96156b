// Sound output: one output device (SDL, or a null sink without a sound card)
// fed by a mixer of our own. On top of it, the wave-out device that the
// players expect: each open has its own PCM format, buffers are queued and
// played in order (with begin/end-loop flags and loop counts), done
// notifications go to a callback function, and the mixer converts every
// open's format to the device format and sums all opens.
//
// Callbacks run on the layer's notification thread, which is not one of the
// runtime's threads, one at a time and in order. The wave-out functions may
// be called from a callback. waveOutReset and waveOutClose deliver every
// pending notification before they return, so no stale "done" arrives after
// them; called from a callback they cannot wait: the reset's notifications
// follow once the callback returns, and a closed open gets no more.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {

// ---------------------------------------------------------------- the sink

enum class AudioSink {
  Auto,    // the SDL device; the null sink when it cannot be opened
  Sdl,     // the SDL device only (audioInit fails without one)
  Null,    // no sound: a thread consumes the mix in real time
  Manual,  // nothing consumes the mix except audioRenderForTest (tests)
};

struct AudioConfig {
  AudioSink sink = AudioSink::Auto;
  // SDL audio driver to use (e.g. "dummy"); null leaves the choice to SDL.
  const char* sdlDriver = nullptr;
  uint32_t sampleRate = 44100;  // device rate; the device is stereo 16-bit
  uint32_t blockFrames = 1024;  // frames per device callback / null-sink step
};

// Starts the sink (stopping one started before; opens stay open and go on
// playing on the new sink). The first wave-out or graph call starts the
// default configuration when nobody called this. False when the sink could
// not be started (then no sink runs).
bool audioInit(const AudioConfig& config);
// Stops the sink; opens keep their queues, nothing advances until the next
// audioInit. Also run at process exit.
void audioShutdown();
// The running sink (Auto resolved to Sdl or Null); Auto before any start.
AudioSink audioCurrentSink();
uint32_t audioDeviceRate();
// Manual sink only: mixes `frames` stereo frames synchronously into out
// (interleaved left/right; null discards them), then waits until every
// notification that this produced has been delivered. Returns the frames
// mixed: 0 when the sink is not Manual.
size_t audioRenderForTest(int16_t* out, size_t frames);

// ----------------------------------------------------------- wave-out API

using MMRESULT = uint32_t;
constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 3;
constexpr MMRESULT MMSYSERR_NODRIVER = 4;
constexpr MMRESULT MMSYSERR_NOMEM = 5;
constexpr MMRESULT MMSYSERR_INVALFLAG = 6;
constexpr MMRESULT MMSYSERR_INVALPARAM = 7;
constexpr MMRESULT WAVERR_BADFORMAT = 20;
constexpr MMRESULT WAVERR_STILLPLAYING = 21;
constexpr MMRESULT WAVERR_UNPREPARED = 22;

constexpr uint32_t WAVE_MAPPER = 0xFFFFFFFFu;  // accepted as device 0
constexpr uint16_t WAVE_FORMAT_PCM = 1;

// The PCM format of one open, as a WAV file's format chunk stores it.
// Accepted: PCM, 1 or 2 channels, 8-bit unsigned or 16-bit signed
// little-endian samples, 1000..192000 frames per second. A frame is
// channels x bits / 8 bytes; blockAlign and avgBytesPerSec are not used.
struct WAVEFORMATEX {
  uint16_t formatTag;
  uint16_t channels;
  uint32_t samplesPerSec;
  uint32_t avgBytesPerSec;
  uint16_t blockAlign;
  uint16_t bitsPerSample;
  uint16_t extraSize;
};

// Header flags.
constexpr uint32_t WHDR_DONE = 0x01;       // set when the buffer comes back
constexpr uint32_t WHDR_PREPARED = 0x02;
constexpr uint32_t WHDR_BEGINLOOP = 0x04;  // first buffer of a loop
constexpr uint32_t WHDR_ENDLOOP = 0x08;    // last buffer of a loop
constexpr uint32_t WHDR_INQUEUE = 0x10;    // queued, not yet done

// One buffer of PCM data. The layer reads `data` while the buffer is queued
// and writes only `flags`. A loop runs from a buffer with WHDR_BEGINLOOP
// (its `loops` gives the number of passes; 0 plays once) to the next buffer
// with WHDR_ENDLOOP (the same buffer may carry both); the buffers of a loop
// come back done after the last pass. A loop start inside a loop is ignored.
struct WAVEHDR {
  uint8_t* data;
  uint32_t bufferLength;   // bytes; a trailing partial frame is not played
  uint32_t bytesRecorded;  // not used for output
  uintptr_t user;
  uint32_t flags;
  uint32_t loops;
  WAVEHDR* next;           // not used by the layer
  uintptr_t reserved;      // not used by the layer
};

// Device capabilities. `support` bits:
constexpr uint32_t WAVECAPS_VOLUME = 0x0004;
constexpr uint32_t WAVECAPS_PLAYBACKRATE = 0x0002;
constexpr uint32_t WAVECAPS_LRVOLUME = 0x0008;  // never reported (see volume)
struct WAVEOUTCAPS {
  uint16_t manufacturerId;
  uint16_t productId;
  uint32_t driverVersion;
  char16_t productName[32];
  uint32_t formats;  // 0xFFF: 11025/22050/44100 Hz, mono/stereo, 8/16 bits
  uint16_t channels;
  uint16_t reserved;
  uint32_t support;
};
static_assert(sizeof(WAVEOUTCAPS) == 84, "the capability record is 84 bytes");

// Position units.
constexpr uint32_t TIME_MS = 0x01;
constexpr uint32_t TIME_SAMPLES = 0x02;
constexpr uint32_t TIME_BYTES = 0x04;
struct MMTIME {
  uint32_t type;  // asked for; a unit that is not supported comes back as bytes
  union {
    uint32_t ms;
    uint32_t sample;
    uint32_t cb;
  } u;
};

// Callback messages.
constexpr uint32_t MM_WOM_DONE = 957;  // param1: the WAVEHDR* that is done

struct WaveOutDevice;  // one open
using HWAVEOUT = WaveOutDevice*;
// Called with the open's handle, the message, the instance word given to
// waveOutOpen and the message's parameters.
using WaveOutProc = void (*)(HWAVEOUT hwo, uint32_t msg, uintptr_t instance,
                             uintptr_t param1, uintptr_t param2);
constexpr uint32_t CALLBACK_NULL = 0;
constexpr uint32_t CALLBACK_FUNCTION = 0x00030000u;

// 1: the layer always has its mixer (it plays to the null sink when there is
// no sound card).
uint32_t waveOutGetNumDevs();
MMRESULT waveOutGetDevCaps(uint32_t deviceId, WAVEOUTCAPS* caps, uint32_t capsSize);
// Opens device 0 (or WAVE_MAPPER) with `format`. With CALLBACK_FUNCTION,
// `callback` receives MM_WOM_DONE for every buffer that comes back.
MMRESULT waveOutOpen(HWAVEOUT* out, uint32_t deviceId, const WAVEFORMATEX* format,
                     WaveOutProc callback, uintptr_t instance, uint32_t flags);
// WAVERR_STILLPLAYING while buffers are queued (waveOutReset first).
MMRESULT waveOutClose(HWAVEOUT hwo);
MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, WAVEHDR* hdr, uint32_t hdrSize);
// WAVERR_STILLPLAYING while the buffer is queued.
MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, WAVEHDR* hdr, uint32_t hdrSize);
// Queues a prepared buffer behind the others (WAVERR_UNPREPARED otherwise).
MMRESULT waveOutWrite(HWAVEOUT hwo, WAVEHDR* hdr, uint32_t hdrSize);
// Stops playing, returns every queued buffer done (in queue order, with its
// callback) and sets the position to 0. A paused open stays paused.
MMRESULT waveOutReset(HWAVEOUT hwo);
MMRESULT waveOutPause(HWAVEOUT hwo);
MMRESULT waveOutRestart(HWAVEOUT hwo);
// Frames played since the open or the last reset, loop passes included.
MMRESULT waveOutGetPosition(HWAVEOUT hwo, MMTIME* time, uint32_t timeSize);
// Volume: 0x0000 silence .. 0xFFFF full. The device has one volume for both
// channels (no WAVECAPS_LRVOLUME): waveOutSetVolume takes the low 16 bits
// and ignores the high ones; waveOutGetVolume gives the volume in both
// halves. A handle sets that open's volume, a null handle the volume of the
// whole device; both apply.
MMRESULT waveOutGetVolume(HWAVEOUT hwo, uint32_t* volume);
MMRESULT waveOutSetVolume(HWAVEOUT hwo, uint32_t volume);
// Playback rate in 16.16 fixed point (0x10000 normal speed), 1/16..16.
MMRESULT waveOutGetPlaybackRate(HWAVEOUT hwo, uint32_t* rate);
MMRESULT waveOutSetPlaybackRate(HWAVEOUT hwo, uint32_t rate);

// ------------------------------------------------ other sources of the mix

// A stream mixed together with the wave-out opens (the media graph's
// players). The mixer calls every member with the mixer lock held, on the
// sink's thread or in audioRenderForTest; the owner changes the source's
// state only while it holds the lock too (MixerLock).
class MixerSource {
 public:
  MixerSource() = default;
  virtual ~MixerSource() = default;
  MixerSource(const MixerSource&) = delete;
  MixerSource& operator=(const MixerSource&) = delete;

  struct Block {
    const uint8_t* data = nullptr;
    uint32_t frames = 0;
    uint16_t channels = 2;  // 1 or 2
    uint16_t bits = 16;     // 8 (unsigned) or 16 (signed little-endian)
    uint32_t rate = 44100;  // frames per second
  };
  // False when the source is silent now (paused, stopped, starved, at its
  // end); true with the next block otherwise. The block stays valid until
  // blockFinished or until the owner drops it (resetCursor).
  virtual bool acquireBlock(Block* block) = 0;
  // `frames` more frames of the current block have been played.
  virtual void consumed(uint32_t frames) = 0;
  // The current block has been played to its end.
  virtual void blockFinished() = 0;
  // An inactive source is skipped and keeps its place (paused).
  virtual bool active() const { return true; }
  // Gain 0..65536 (65536 unchanged) and speed (16.16, 0x10000 normal).
  virtual uint32_t gain() const { return 65536; }
  virtual uint32_t speed() const { return 0x10000; }

  // The mixer's read position in the current block. The owner calls
  // resetCursor (lock held) when it drops or replaces the current block.
  void resetCursor() { m_cursor = Cursor(); }

 private:
  friend class Mixer;
  struct Cursor {
    bool haveBlock = false;
    Block block;
    uint32_t pos = 0;       // frame of the block being played
    uint32_t reported = 0;  // frames of the block passed to consumed()
    uint32_t frac = 0;      // position between frame pos and pos + 1
    uint32_t carry = 0;     // frames stepped over past the previous block
  };
  Cursor m_cursor;
};

// Adds a source to the mix / removes it (the mixer does not use it once
// this returns). Neither may be called with the mixer lock held.
void mixerAddSource(MixerSource* source);
void mixerRemoveSource(MixerSource* source);

// Holds the mixer lock (not recursive; wave-out calls take it themselves).
class MixerLock {
 public:
  MixerLock();
  ~MixerLock();
  MixerLock(const MixerLock&) = delete;
  MixerLock& operator=(const MixerLock&) = delete;
};

}  // namespace plat
