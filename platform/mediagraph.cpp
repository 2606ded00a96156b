// The media graph: a MIDI sequencer of our own driving FluidSynth, and an
// AMR-NB decoder, each feeding the mixer as one source. The graph's state is
// guarded by the mixer lock (the mixer reads it while it plays); its event
// queue has a lock of its own so that waiting for events never holds up the
// mixer.
#include "platform/mediagraph.h"

#include <fluidsynth.h>
#include <opencore-amrnb/interf_dec.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/audio.h"
#include "platform/log.h"
#include "platform/sync.h"
#include "platform/tempdir.h"
#include "platform/thread.h"

namespace plat {

namespace {

constexpr int64_t kTicksPerSecond = 10'000'000;        // REFERENCE_TIME units
constexpr int64_t kMaxDurationUs = 24LL * 3600 * 1000000;  // longer files are refused
constexpr size_t kMaxFileBytes = 64u << 20;

std::mutex g_settingsMutex;
std::string g_soundFont = kDefaultSoundFont;

thread_local uint32_t t_comInit = 0;

// ------------------------------------------------------------ file reading

HRESULT readWholeFile(const char16_t* path, std::vector<uint8_t>* out) {
  std::string host;
  if (!resolveMediaPath(path, &host)) return E_FILENOTFOUND;
  FILE* f = fopen(host.c_str(), "rb");
  if (!f) return E_FILENOTFOUND;
  std::vector<uint8_t> data;
  uint8_t chunk[16384];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) {
    if (data.size() + n > kMaxFileBytes) {
      fclose(f);
      return VFW_E_INVALID_FILE_FORMAT;
    }
    data.insert(data.end(), chunk, chunk + n);
  }
  bool failed = ferror(f) != 0;
  fclose(f);
  if (failed) return E_FAIL;
  *out = std::move(data);
  return S_OK;
}

void toLittleEndian(int16_t* samples, size_t count) {
  if constexpr (std::endian::native == std::endian::big) {
    for (size_t i = 0; i < count; ++i) {
      uint16_t v = uint16_t(samples[i]);
      samples[i] = int16_t(uint16_t((v >> 8) | (v << 8)));
    }
  } else {
    (void)samples;
    (void)count;
  }
}

// ---------------------------------------------------------------- decoders

// Produces the PCM of one file, block by block, from a position set by seek.
class Decoder {
 public:
  virtual ~Decoder() = default;
  uint32_t rate = 0;
  uint16_t channels = 0;
  int64_t durationFrames = 0;
  REFERENCE_TIME duration = 0;

  // The next block starts at `frame`.
  virtual void seek(int64_t frame) = 0;
  // Up to maxFrames frames from the current position (at least 1 while the
  // position is before durationFrames).
  virtual uint32_t produce(uint32_t maxFrames, const uint8_t** data) = 0;
  // After the end: what still sounds (0 when nothing).
  virtual uint32_t produceTail(uint32_t maxFrames, const uint8_t** data) = 0;
};

// AMR-NB: decoded completely when the file is rendered.
class AmrDecoder : public Decoder {
 public:
  static constexpr uint32_t kFrameSamples = 160;  // 20 ms at 8 kHz

  // Payload bytes after the frame header, by frame type; -1: not storable.
  static int payloadBytes(int type) {
    static const int kSizes[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, -1, -1, -1, -1, -1, -1, 0};
    return kSizes[type & 15];
  }

  HRESULT load(const std::vector<uint8_t>& file) {
    static const char kMagic[] = "#!AMR\n";
    if (file.size() < 6 || std::memcmp(file.data(), kMagic, 6) != 0) return VFW_E_INVALID_FILE_FORMAT;
    void* state = Decoder_Interface_init();
    if (!state) return E_OUTOFMEMORY;
    size_t pos = 6;
    int16_t frame[kFrameSamples];
    while (pos < file.size()) {
      int type = (file[pos] >> 3) & 15;
      int size = payloadBytes(type);
      // A type that has no storage size, or a cut last frame, ends the
      // sound: what follows cannot be found again.
      if (size < 0 || pos + 1 + size_t(size) > file.size()) break;
      Decoder_Interface_Decode(state, file.data() + pos, frame, 0);
      toLittleEndian(frame, kFrameSamples);
      const uint8_t* bytes = reinterpret_cast<const uint8_t*>(frame);
      m_pcm.insert(m_pcm.end(), bytes, bytes + sizeof frame);
      pos += 1 + size_t(size);
    }
    Decoder_Interface_exit(state);
    rate = 8000;
    channels = 1;
    durationFrames = int64_t(m_pcm.size() / 2);
    duration = durationFrames * kTicksPerSecond / rate;
    return S_OK;
  }

  void seek(int64_t frame) override { m_pos = std::clamp<int64_t>(frame, 0, durationFrames); }

  uint32_t produce(uint32_t maxFrames, const uint8_t** data) override {
    uint32_t n = uint32_t(std::min<int64_t>(maxFrames, durationFrames - m_pos));
    *data = m_pcm.data() + m_pos * 2;
    m_pos += n;
    return n;
  }

  uint32_t produceTail(uint32_t, const uint8_t**) override { return 0; }

 private:
  std::vector<uint8_t> m_pcm;  // 16-bit little-endian mono
  int64_t m_pos = 0;
};

// ------------------------------------------------------------------- MIDI

struct MidiEvent {
  int64_t frame;
  uint8_t status;  // channel message, or 0xF0 (sysex)
  uint8_t data1;
  uint8_t data2;
  uint32_t sysexOffset;  // into MidiSong::sysex
  uint32_t sysexLength;
};

struct MidiSong {
  std::vector<MidiEvent> events;  // in playing order
  std::vector<char> sysex;
  int64_t durationUs = 0;
};

uint32_t be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Reads a variable-length quantity (at most four bytes).
bool readVarLen(const uint8_t*& p, const uint8_t* end, uint32_t* value) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    if (p >= end) return false;
    uint8_t b = *p++;
    v = (v << 7) | (b & 0x7F);
    if (!(b & 0x80)) {
      *value = v;
      return true;
    }
  }
  return false;
}

// Parses a Standard MIDI File into events timed in frames at `rate`.
// Format 2 files (independent sequences) are played like format 1. A track
// that breaks off keeps the events read before the fault.
bool parseMidi(const std::vector<uint8_t>& file, uint32_t rate, MidiSong* song) {
  const uint8_t* base = file.data();
  const size_t size = file.size();
  if (size < 14 || std::memcmp(base, "MThd", 4) != 0) return false;
  uint32_t headerLength = be32(base + 4);
  if (headerLength < 6 || headerLength > size - 8) return false;
  uint16_t trackCount = uint16_t((base[10] << 8) | base[11]);
  uint16_t division = uint16_t((base[12] << 8) | base[13]);
  double usPerTickFixed = 0;  // SMPTE timing; 0: tempo-based
  if (division & 0x8000) {
    int fps = -int(int8_t(division >> 8));
    int perFrame = division & 0xFF;
    if (fps <= 0 || perFrame == 0) return false;
    double realFps = fps == 29 ? 29.97 : double(fps);
    usPerTickFixed = 1e6 / (realFps * perFrame);
  } else if (division == 0) {
    return false;
  }

  struct Raw {
    uint64_t tick;
    uint32_t order;
    bool tempo;
    uint32_t tempoUs;
    MidiEvent event;
  };
  std::vector<Raw> raw;
  uint64_t endTick = 0;
  size_t pos = 8 + size_t(headerLength);
  uint32_t order = 0;
  for (uint32_t track = 0; track < trackCount && pos + 8 <= size;) {
    uint32_t length = be32(base + pos + 4);
    bool isTrack = std::memcmp(base + pos, "MTrk", 4) == 0;
    const uint8_t* p = base + pos + 8;
    const uint8_t* end = p + std::min<size_t>(length, size - pos - 8);
    pos += 8 + std::min<size_t>(length, size - pos - 8);
    if (!isTrack) continue;  // unknown chunks are skipped
    ++track;
    uint64_t tick = 0;
    uint8_t running = 0;
    while (p < end) {
      uint32_t delta;
      if (!readVarLen(p, end, &delta)) break;
      tick += delta;
      if (p >= end) break;
      uint8_t status = *p;
      if (status & 0x80) {
        ++p;
      } else if (running) {
        status = running;
      } else {
        break;  // data byte without a status
      }
      if (status < 0xF0) {
        running = status;
        int count = ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) ? 1 : 2;
        if (end - p < count) break;
        Raw r{tick, order++, false, 0, MidiEvent{0, status, uint8_t(p[0] & 0x7F),
                                                  uint8_t(count == 2 ? p[1] & 0x7F : 0), 0, 0}};
        p += count;
        raw.push_back(r);
      } else if (status == 0xF0 || status == 0xF7) {
        running = 0;
        uint32_t length2;
        if (!readVarLen(p, end, &length2) || uint32_t(end - p) < length2) break;
        if (status == 0xF0 && length2 > 0) {
          uint32_t n = length2;
          if (p[n - 1] == 0xF7) --n;  // the synthesiser takes the message without F0/F7
          Raw r{tick, order++, false, 0,
                MidiEvent{0, 0xF0, 0, 0, uint32_t(song->sysex.size()), n}};
          song->sysex.insert(song->sysex.end(), p, p + n);
          raw.push_back(r);
        }
        p += length2;
      } else if (status == 0xFF) {
        running = 0;
        if (p >= end) break;
        uint8_t type = *p++;
        uint32_t length2;
        if (!readVarLen(p, end, &length2) || uint32_t(end - p) < length2) break;
        if (type == 0x51 && length2 == 3) {
          uint32_t tempo = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
          if (tempo > 0) raw.push_back(Raw{tick, order++, true, tempo, MidiEvent{}});
        }
        p += length2;
        if (type == 0x2F) break;  // end of track
      } else {
        break;  // system real-time or common messages do not belong in a file
      }
    }
    endTick = std::max(endTick, tick);
  }
  std::stable_sort(raw.begin(), raw.end(), [](const Raw& a, const Raw& b) {
    return a.tick < b.tick || (a.tick == b.tick && a.order < b.order);
  });
  // Ticks to microseconds through the tempo map.
  double usPerTick = usPerTickFixed > 0 ? usPerTickFixed : 500000.0 / division;
  uint64_t lastTick = 0;
  double us = 0;
  auto advance = [&](uint64_t tick) {
    us += double(tick - lastTick) * usPerTick;
    lastTick = tick;
  };
  song->events.reserve(raw.size());
  for (const Raw& r : raw) {
    advance(r.tick);
    if (us > double(kMaxDurationUs)) return false;
    if (r.tempo) {
      if (usPerTickFixed == 0) usPerTick = double(r.tempoUs) / division;
      continue;
    }
    MidiEvent e = r.event;
    e.frame = int64_t(us * rate / 1e6);
    song->events.push_back(e);
  }
  advance(std::max(endTick, lastTick));
  if (us > double(kMaxDurationUs)) return false;
  song->durationUs = int64_t(std::llround(us));
  return true;
}

void fluidLog(int level, const char* message, void*) {
  logPrintf("FluidSynth%s: %s", level == FLUID_PANIC ? " (panic)" : "", message);
}

void setUpFluidLogging() {
  static std::once_flag once;
  std::call_once(once, [] {
    fluid_set_log_function(FLUID_PANIC, fluidLog, nullptr);
    fluid_set_log_function(FLUID_ERR, fluidLog, nullptr);
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
  });
}

// Every graph plays its song on a synthesizer of its own, but the sound
// font's sample data is loaded once per path: a synthesizer kept for that
// alone owns the font (and the loader it came from) for the rest of the
// process, and each graph's synthesizer plays from it. A font per
// synthesizer would hold the whole sample set again for every tune that is
// prefetched. Since the synthesizers share the font's samples (they count
// their users), every call into a decoder's synthesizer is made under one
// lock.
std::mutex g_synthMutex;

struct SharedSoundFont {
  std::string path;
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* owner = nullptr;
  fluid_sfont_t* font = nullptr;
};

// The font of path, loaded on first use; null when it cannot be loaded
// (the next call tries again). The caller holds g_synthMutex.
fluid_sfont_t* sharedSoundFont(const std::string& path) {
  static std::vector<SharedSoundFont>* fonts = new std::vector<SharedSoundFont>();
  for (const SharedSoundFont& f : *fonts)
    if (f.path == path) return f.font;
  SharedSoundFont f;
  f.path = path;
  f.settings = new_fluid_settings();
  if (!f.settings) return nullptr;
  fluid_settings_setint(f.settings, "synth.lock-memory", 0);
  fluid_settings_setint(f.settings, "synth.polyphony", 1);
  f.owner = new_fluid_synth(f.settings);
  const int id = f.owner ? fluid_synth_sfload(f.owner, path.c_str(), 0) : FLUID_FAILED;
  f.font = id == FLUID_FAILED ? nullptr : fluid_synth_get_sfont_by_id(f.owner, id);
  if (!f.font) {
    if (f.owner) delete_fluid_synth(f.owner);
    delete_fluid_settings(f.settings);
    return nullptr;
  }
  fonts->push_back(f);
  return f.font;
}

class MidiDecoder : public Decoder {
 public:
  static constexpr uint32_t kChunk = 512;
  // Voices of a graph's synthesizer: plenty for the game's tunes; each
  // voice costs memory whether it sounds or not.
  static constexpr int kPolyphony = 64;

  ~MidiDecoder() override {
    std::lock_guard<std::mutex> lock(g_synthMutex);
    if (m_synth) {
      // The shared font is taken off first so that deleting the
      // synthesizer leaves it alone.
      if (m_font) fluid_synth_remove_sfont(m_synth, m_font);
      delete_fluid_synth(m_synth);
    }
    if (m_settings) delete_fluid_settings(m_settings);
  }

  HRESULT load(const std::vector<uint8_t>& file, uint32_t deviceRate) {
    rate = deviceRate;
    channels = 2;
    if (!parseMidi(file, rate, &m_song)) return VFW_E_INVALID_FILE_FORMAT;
    durationFrames = m_song.durationUs * int64_t(rate) / 1000000;
    duration = m_song.durationUs * 10;
    setUpFluidLogging();
    std::lock_guard<std::mutex> lock(g_synthMutex);
    m_settings = new_fluid_settings();
    if (!m_settings) return E_OUTOFMEMORY;
    fluid_settings_setnum(m_settings, "synth.sample-rate", double(rate));
    fluid_settings_setnum(m_settings, "synth.gain", 0.4);
    fluid_settings_setint(m_settings, "synth.lock-memory", 0);
    fluid_settings_setint(m_settings, "synth.polyphony", kPolyphony);
    m_synth = new_fluid_synth(m_settings);
    if (!m_synth) return E_OUTOFMEMORY;
    std::string font = soundFontPath();
    fluid_sfont_t* shared = sharedSoundFont(font);
    if (!shared || fluid_synth_add_sfont(m_synth, shared) == FLUID_FAILED) {
      logPrintf("media graph: cannot load the sound font %s", font.c_str());
      return E_FAIL;
    }
    m_font = shared;
    m_buffer.resize(size_t(kChunk) * 2);
    m_floats.resize(size_t(kChunk) * 2);
    seekLocked(0);
    return S_OK;
  }

  void seek(int64_t frame) override {
    std::lock_guard<std::mutex> lock(g_synthMutex);
    seekLocked(frame);
  }

  uint32_t produce(uint32_t maxFrames, const uint8_t** data) override {
    std::lock_guard<std::mutex> lock(g_synthMutex);
    return produceLocked(maxFrames, data);
  }

  uint32_t produceTail(uint32_t maxFrames, const uint8_t** data) override {
    std::lock_guard<std::mutex> lock(g_synthMutex);
    return produceTailLocked(maxFrames, data);
  }

 private:
  void seekLocked(int64_t frame) {
    // Back to the start state (every sound cut), then every setting
    // (programs, controllers, bends) that the events before the position
    // made; the notes held at the position sound again from it.
    fluid_synth_system_reset(m_synth);
    fluid_synth_all_sounds_off(m_synth, -1);  // the reset alone lets notes ring out
    m_pos = std::clamp<int64_t>(frame, 0, durationFrames);
    m_next = 0;
    uint8_t held[16][128] = {};  // velocity of each note still on
    while (m_next < m_song.events.size() && m_song.events[m_next].frame < m_pos) {
      const MidiEvent& e = m_song.events[m_next++];
      uint8_t kind = e.status & 0xF0;
      if (kind == 0x90 || kind == 0x80) {
        held[e.status & 0x0F][e.data1] = kind == 0x90 ? e.data2 : 0;
      } else if (kind != 0xA0) {
        dispatch(e);
      }
    }
    if (m_pos > 0) {
      for (int ch = 0; ch < 16; ++ch)
        for (int key = 0; key < 128; ++key)
          if (held[ch][key]) fluid_synth_noteon(m_synth, ch, key, held[ch][key]);
    }
    m_tailLeft = rate / 2;
    m_tailStarted = false;
  }

  uint32_t produceLocked(uint32_t maxFrames, const uint8_t** data) {
    uint32_t n = uint32_t(std::min<int64_t>({maxFrames, kChunk, durationFrames - m_pos}));
    uint32_t written = 0;
    while (written < n) {
      int64_t now = m_pos + written;
      while (m_next < m_song.events.size() && m_song.events[m_next].frame <= now)
        dispatch(m_song.events[m_next++]);
      uint32_t upto = n;
      if (m_next < m_song.events.size())
        upto = uint32_t(std::min<int64_t>(n, m_song.events[m_next].frame - m_pos));
      render(written, upto - written);
      written = upto;
    }
    m_pos += n;
    *data = reinterpret_cast<const uint8_t*>(m_buffer.data());
    return n;
  }

  uint32_t produceTailLocked(uint32_t maxFrames, const uint8_t** data) {
    if (!m_tailStarted) {
      fluid_synth_all_notes_off(m_synth, -1);
      m_tailStarted = true;
    }
    uint32_t n = std::min({maxFrames, kChunk, m_tailLeft});
    render(0, n);
    m_tailLeft -= n;
    *data = reinterpret_cast<const uint8_t*>(m_buffer.data());
    return n;
  }

  // Rendered as floats and rounded here: the synthesiser's own 16-bit
  // output adds dither, so silence would not be silent.
  void render(uint32_t offset, uint32_t frames) {
    if (frames == 0) return;
    float* f = m_floats.data();
    fluid_synth_write_float(m_synth, int(frames), f, 0, 2, f, 1, 2);
    int16_t* out = m_buffer.data() + size_t(offset) * 2;
    for (size_t i = 0; i < size_t(frames) * 2; ++i) {
      float v = std::clamp(f[i] * 32768.0f, -32768.0f, 32767.0f);
      out[i] = int16_t(std::lrintf(v));
    }
    toLittleEndian(out, size_t(frames) * 2);
  }

  void dispatch(const MidiEvent& e) {
    int ch = e.status & 0x0F;
    switch (e.status & 0xF0) {
      case 0x80: fluid_synth_noteoff(m_synth, ch, e.data1); break;
      case 0x90:
        if (e.data2 == 0) fluid_synth_noteoff(m_synth, ch, e.data1);
        else fluid_synth_noteon(m_synth, ch, e.data1, e.data2);
        break;
      case 0xA0: fluid_synth_key_pressure(m_synth, ch, e.data1, e.data2); break;
      case 0xB0: fluid_synth_cc(m_synth, ch, e.data1, e.data2); break;
      case 0xC0: fluid_synth_program_change(m_synth, ch, e.data1); break;
      case 0xD0: fluid_synth_channel_pressure(m_synth, ch, e.data1); break;
      case 0xE0: fluid_synth_pitch_bend(m_synth, ch, e.data1 | (e.data2 << 7)); break;
      case 0xF0:
        if (e.sysexLength > 0)
          fluid_synth_sysex(m_synth, m_song.sysex.data() + e.sysexOffset, int(e.sysexLength),
                            nullptr, nullptr, nullptr, 0);
        break;
      default: break;
    }
  }

  MidiSong m_song;
  fluid_settings_t* m_settings = nullptr;
  fluid_synth_t* m_synth = nullptr;
  fluid_sfont_t* m_font = nullptr;  // the shared font, once added
  std::vector<int16_t> m_buffer;
  std::vector<float> m_floats;
  int64_t m_pos = 0;
  size_t m_next = 0;
  uint32_t m_tailLeft = 0;
  bool m_tailStarted = false;
};

// ------------------------------------------------------------- the graph

class FilterGraph final : public IGraphBuilder, public IMediaControl, public IMediaEvent,
                          public IMediaSeeking, public IBasicAudio, public MixerSource {
 public:
  FilterGraph() = default;

  // IUnknown
  HRESULT QueryInterface(IID iid, void** out) override {
    if (!out) return E_POINTER;
    switch (iid) {
      case IID_IUnknown:
      case IID_IGraphBuilder: *out = static_cast<IGraphBuilder*>(this); break;
      case IID_IMediaControl: *out = static_cast<IMediaControl*>(this); break;
      case IID_IMediaEvent: *out = static_cast<IMediaEvent*>(this); break;
      case IID_IMediaSeeking: *out = static_cast<IMediaSeeking*>(this); break;
      case IID_IBasicAudio: *out = static_cast<IBasicAudio*>(this); break;
      default: *out = nullptr; return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  uint32_t AddRef() override { return m_refs.fetch_add(1) + 1; }
  uint32_t Release() override {
    uint32_t left = m_refs.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
  }

  // IGraphBuilder
  HRESULT RenderFile(const char16_t* file, const char16_t* playList) override {
    if (!file) return E_POINTER;
    if (playList) return E_INVALIDARG;
    {
      MixerLock lock;
      if (m_decoder || m_loading) return E_UNEXPECTED;
      m_loading = true;
    }
    std::unique_ptr<Decoder> decoder;
    HRESULT hr = load(file, &decoder);
    {
      MixerLock lock;
      m_loading = false;
      if (FAILED(hr)) return hr;
      m_decoder = std::move(decoder);
      m_stopFrame = m_decoder->durationFrames;
      m_stopTime = m_decoder->duration;
      m_position = 0;
      m_completePosted = false;
    }
    mixerAddSource(this);
    m_attached = true;
    return S_OK;
  }

  // IMediaControl
  HRESULT Run() override {
    MixerLock lock;
    if (m_state != State_Running) m_completePosted = false;
    m_state = State_Running;
    return S_OK;
  }
  HRESULT Pause() override {
    MixerLock lock;
    m_state = State_Paused;
    return S_OK;
  }
  HRESULT Stop() override {
    MixerLock lock;
    if (m_state != State_Stopped && m_decoder) {
      // Keep the position; what was mixed ahead of it is dropped, the sound
      // stops and the decoder is brought back to the state at the position.
      resetCursor();
      m_decoder->seek(std::min(m_position, m_decoder->durationFrames));
    }
    m_state = State_Stopped;
    return S_OK;
  }
  HRESULT GetState(uint32_t, OAFilterState* state) override {
    if (!state) return E_POINTER;
    MixerLock lock;
    *state = m_state;
    return S_OK;
  }

  // IMediaEvent
  HRESULT GetEvent(int32_t* code, intptr_t* param1, intptr_t* param2,
                   uint32_t msTimeout) override {
    if (!code || !param1 || !param2) return E_POINTER;
    std::unique_lock<std::mutex> lock(m_eventMutex);
    auto ready = [&] { return m_abortWaits || !m_events.empty(); };
    if (!ready() && msTimeout != 0) {
      BlockingScope parked;
      if (msTimeout == kInfinite) {
        m_eventCond.wait(lock, ready);
      } else {
        m_eventCond.wait_for(lock, std::chrono::milliseconds(msTimeout), ready);
      }
    }
    if (m_abortWaits || m_events.empty()) return E_ABORT;
    Event e = m_events.front();
    m_events.pop_front();
    *code = e.code;
    *param1 = e.param1;
    *param2 = e.param2;
    return S_OK;
  }
  HRESULT FreeEventParams(int32_t, intptr_t, intptr_t) override { return S_OK; }
  // One stream: its completion is the graph's, handled by default or not.
  HRESULT CancelDefaultHandling(int32_t code) override { return code == EC_COMPLETE ? S_OK : S_FALSE; }
  HRESULT RestoreDefaultHandling(int32_t code) override { return code == EC_COMPLETE ? S_OK : S_FALSE; }
  HRESULT AbortWaits(bool on) override {
    std::lock_guard<std::mutex> lock(m_eventMutex);
    m_abortWaits = on;
    m_eventCond.notify_all();
    return S_OK;
  }

  // IMediaSeeking
  HRESULT GetCurrentPosition(REFERENCE_TIME* position) override {
    if (!position) return E_POINTER;
    MixerLock lock;
    if (!m_decoder) return E_UNEXPECTED;
    *position = currentTime();
    return S_OK;
  }
  HRESULT GetStopPosition(REFERENCE_TIME* position) override {
    if (!position) return E_POINTER;
    MixerLock lock;
    if (!m_decoder) return E_UNEXPECTED;
    *position = m_stopTime;
    return S_OK;
  }
  HRESULT GetDuration(REFERENCE_TIME* duration) override {
    if (!duration) return E_POINTER;
    MixerLock lock;
    if (!m_decoder) return E_UNEXPECTED;
    *duration = m_decoder->duration;
    return S_OK;
  }
  HRESULT SetPositions(REFERENCE_TIME* current, uint32_t currentFlags, REFERENCE_TIME* stop,
                       uint32_t stopFlags) override {
    uint32_t currentKind = currentFlags & 3;
    uint32_t stopKind = stopFlags & 3;
    if (currentKind == 3 || stopKind == 3) return E_INVALIDARG;
    if ((currentKind && !current) || (stopKind && !stop)) return E_POINTER;
    MixerLock lock;
    if (!m_decoder) return E_UNEXPECTED;
    const REFERENCE_TIME duration = m_decoder->duration;
    REFERENCE_TIME now = currentTime();
    if (stopKind) {
      REFERENCE_TIME t = stopKind == AM_SEEKING_AbsolutePositioning ? *stop : addClamped(m_stopTime, *stop);
      m_stopTime = std::clamp<REFERENCE_TIME>(t, 0, duration);
      m_stopFrame = m_stopTime == duration ? m_decoder->durationFrames : toFrame(m_stopTime);
    }
    if (currentKind) {
      REFERENCE_TIME t =
          currentKind == AM_SEEKING_AbsolutePositioning ? *current : addClamped(now, *current);
      t = std::clamp<REFERENCE_TIME>(t, 0, duration);
      m_position = t == duration ? m_decoder->durationFrames : toFrame(t);
      resetCursor();
      m_decoder->seek(std::min(m_position, m_decoder->durationFrames));
      m_completePosted = false;
      now = t;
    } else if (stopKind && m_position < m_stopFrame) {
      m_completePosted = false;  // there is more to play: it completes again
    }
    if ((currentFlags & AM_SEEKING_ReturnTime) && current) *current = now;
    if ((stopFlags & AM_SEEKING_ReturnTime) && stop) *stop = m_stopTime;
    return S_OK;
  }

  // IBasicAudio
  HRESULT get_Volume(int32_t* volume) override {
    if (!volume) return E_POINTER;
    MixerLock lock;
    *volume = m_volume;
    return S_OK;
  }
  HRESULT put_Volume(int32_t volume) override {
    if (volume < -10000 || volume > 0) return E_INVALIDARG;
    MixerLock lock;
    m_volume = volume;
    m_gain = volume <= -10000 ? 0 : uint32_t(std::lround(65536.0 * std::pow(10.0, volume / 2000.0)));
    return S_OK;
  }

  // MixerSource (mixer lock held)
  bool active() const override { return m_state == State_Running && m_decoder; }
  uint32_t gain() const override { return m_gain; }
  bool acquireBlock(Block* block) override {
    const uint8_t* data = nullptr;
    uint32_t n;
    if (m_position >= m_stopFrame) {
      if (!m_completePosted) {
        m_completePosted = true;
        postEvent(EC_COMPLETE, S_OK, 0);
      }
      n = m_decoder->produceTail(4096, &data);
      m_inTail = true;
    } else {
      n = m_decoder->produce(uint32_t(std::min<int64_t>(4096, m_stopFrame - m_position)), &data);
      m_inTail = false;
    }
    if (n == 0) return false;
    block->data = data;
    block->frames = n;
    block->channels = m_decoder->channels;
    block->bits = 16;
    block->rate = m_decoder->rate;
    return true;
  }
  void consumed(uint32_t frames) override {
    if (!m_inTail) m_position += frames;
  }
  void blockFinished() override {}

 private:
  struct Event {
    int32_t code;
    intptr_t param1;
    intptr_t param2;
  };

  ~FilterGraph() {
    if (m_attached) mixerRemoveSource(this);
  }

  static HRESULT load(const char16_t* path, std::unique_ptr<Decoder>* out) {
    std::vector<uint8_t> file;
    HRESULT hr = readWholeFile(path, &file);
    if (FAILED(hr)) return hr;
    if (file.size() >= 4 && std::memcmp(file.data(), "MThd", 4) == 0) {
      auto midi = std::make_unique<MidiDecoder>();
      hr = midi->load(file, audioDeviceRate());
      if (FAILED(hr)) return hr;
      *out = std::move(midi);
      return S_OK;
    }
    if (file.size() >= 6 && std::memcmp(file.data(), "#!AMR\n", 6) == 0) {
      auto amr = std::make_unique<AmrDecoder>();
      hr = amr->load(file);
      if (FAILED(hr)) return hr;
      *out = std::move(amr);
      return S_OK;
    }
    return VFW_E_UNSUPPORTED_STREAM;
  }

  static REFERENCE_TIME addClamped(REFERENCE_TIME a, REFERENCE_TIME b) {
    REFERENCE_TIME r;
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
    return r;
  }
  // At (or past) the stop position the position reads as the stop position
  // itself, so that it equals the duration at the end.
  REFERENCE_TIME currentTime() const {
    return m_position >= m_stopFrame ? std::max(m_stopTime, toTime(m_position)) : toTime(m_position);
  }
  REFERENCE_TIME toTime(int64_t frame) const { return frame * kTicksPerSecond / m_decoder->rate; }
  int64_t toFrame(REFERENCE_TIME t) const { return t * m_decoder->rate / kTicksPerSecond; }

  void postEvent(int32_t code, intptr_t p1, intptr_t p2) {
    std::lock_guard<std::mutex> lock(m_eventMutex);
    // Nobody may be reading them: keep the newest ones.
    if (m_events.size() >= 64) m_events.pop_front();
    m_events.push_back(Event{code, p1, p2});
    m_eventCond.notify_all();
  }

  std::atomic<uint32_t> m_refs{1};
  bool m_attached = false;

  // Guarded by the mixer lock.
  std::unique_ptr<Decoder> m_decoder;
  bool m_loading = false;
  OAFilterState m_state = State_Stopped;
  int64_t m_position = 0;   // frames played
  int64_t m_stopFrame = 0;
  REFERENCE_TIME m_stopTime = 0;
  bool m_completePosted = false;
  bool m_inTail = false;
  int32_t m_volume = 0;
  uint32_t m_gain = 65536;

  // Guarded by m_eventMutex.
  std::mutex m_eventMutex;
  std::condition_variable m_eventCond;
  std::deque<Event> m_events;
  bool m_abortWaits = false;
};

}  // namespace

HRESULT CoInitializeEx(void*, uint32_t) {
  return t_comInit++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
  if (t_comInit > 0) --t_comInit;
}

HRESULT CoCreateInstance(CLSID clsid, IUnknown* outer, uint32_t, IID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (clsid != CLSID_FilterGraph) return E_CLASSNOTREG;
  if (outer) return E_NOAGGREGATION;
  FilterGraph* graph = new (std::nothrow) FilterGraph;
  if (!graph) return E_OUTOFMEMORY;
  IGraphBuilder* unknown = graph;
  HRESULT hr = unknown->QueryInterface(iid, out);
  unknown->Release();
  return hr;
}

void setSoundFontPath(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_settingsMutex);
  g_soundFont = path;
}

std::string soundFontPath() {
  std::lock_guard<std::mutex> lock(g_settingsMutex);
  return g_soundFont;
}

}  // namespace plat
