// The sound layer's mixer against SDL's, on the device the layer opens
// (44,100 Hz, stereo, 16-bit signed):
//
//   mix_16          one second of output (44,100 frames, rendered in device
//                   blocks of 1,024 frames) with sixteen voices playing, in
//                   the formats the game's sounds come in, all 16-bit:
//                     4 stereo 44,100 Hz (music, the synthesiser's rate)
//                     2 stereo 22,050 Hz
//                     2 mono   44,100 Hz
//                     4 mono   22,050 Hz (effects)
//                     3 mono   11,025 Hz
//                     1 mono    8,000 Hz (speech)
//                   Ours: sixteen wave-out opens, each with one looping
//                   buffer, mixed by the layer (conversion of every
//                   open's format to the device's, per-open and device
//                   volume, summing, clipping). The yardstick: the same
//                   voices converted once beforehand to the device format
//                   by SDL (so it does no rate or channel work while it is
//                   timed) and summed with SDL_MixAudioFormat at full
//                   volume. Limit: ours / ref at most 1.0.
//   mix_16_device   the same with all sixteen voices in the device format
//                   (stereo 44,100 Hz): the mixer's plain summing path.
//
// Voices are a few tenths of a second long and of different lengths, so
// that both sides wrap around their loops at different places of the
// output blocks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bench/bench_main.h"
#include "platform/audio.h"
#include "platform/mix_ref.h"

namespace {

constexpr uint32_t kDeviceRate = 44100;
constexpr uint32_t kBlockFrames = 1024;
constexpr size_t kSecondFrames = kDeviceRate;

struct VoiceFormat {
  uint16_t channels;
  uint32_t rate;
};

const std::vector<VoiceFormat>& gameFormats() {
  static const std::vector<VoiceFormat> formats = {
      {2, 44100}, {2, 44100}, {2, 44100}, {2, 44100}, {2, 22050}, {2, 22050}, {1, 44100}, {1, 44100},
      {1, 22050}, {1, 22050}, {1, 22050}, {1, 22050}, {1, 11025}, {1, 11025}, {1, 11025}, {1, 8000},
  };
  return formats;
}

const std::vector<VoiceFormat>& deviceFormats() {
  static const std::vector<VoiceFormat> formats(16, VoiceFormat{2, 44100});
  return formats;
}

// Voice i: a tone with an overtone and a little noise, 16-bit little-endian,
// (0.3 + 0.05 i) seconds long.
std::vector<uint8_t> makeVoice(size_t i, const VoiceFormat& f) {
  const uint32_t frames = uint32_t(f.rate * (0.3 + 0.05 * double(i)));
  std::vector<uint8_t> pcm(size_t(frames) * f.channels * 2);
  uint32_t noise = 0x9E3779B9u * uint32_t(i + 1);
  const double pitch = 110.0 * double(i + 2);
  for (uint32_t n = 0; n < frames; ++n) {
    for (uint16_t c = 0; c < f.channels; ++c) {
      noise = noise * 1664525u + 1013904223u;
      const double t = double(n) / f.rate;
      const double v = 4000.0 * std::sin(2 * M_PI * pitch * t + c) + 1200.0 * std::sin(6 * M_PI * pitch * t) +
                       double(int32_t(noise >> 20) - 2048) * 0.25;
      const auto s = uint16_t(int16_t(std::lround(v)));
      uint8_t* p = &pcm[(size_t(n) * f.channels + c) * 2];
      p[0] = uint8_t(s);
      p[1] = uint8_t(s >> 8);
    }
  }
  return pcm;
}

bool audible(const std::vector<int16_t>& out) {
  for (int16_t s : out)
    if (s != 0) return true;
  return false;
}

// The sixteen voices as wave-out opens on the manual sink, each with one
// buffer that loops for as long as the benchmark runs.
class WaveOutVoices {
 public:
  explicit WaveOutVoices(const std::vector<VoiceFormat>& formats) {
    plat::AudioConfig config;
    config.sink = plat::AudioSink::Manual;
    config.sampleRate = kDeviceRate;
    config.blockFrames = kBlockFrames;
    if (!plat::audioInit(config)) abort();
    m_voices.resize(formats.size());
    for (size_t i = 0; i < formats.size(); ++i) {
      Voice& v = m_voices[i];
      v.pcm = makeVoice(i, formats[i]);
      plat::WAVEFORMATEX f{};
      f.formatTag = plat::WAVE_FORMAT_PCM;
      f.channels = formats[i].channels;
      f.samplesPerSec = formats[i].rate;
      f.bitsPerSample = 16;
      f.blockAlign = uint16_t(f.channels * 2);
      f.avgBytesPerSec = f.samplesPerSec * f.blockAlign;
      if (plat::waveOutOpen(&v.device, 0, &f, nullptr, 0, plat::CALLBACK_NULL) != plat::MMSYSERR_NOERROR) abort();
      v.header.data = v.pcm.data();
      v.header.bufferLength = uint32_t(v.pcm.size());
      v.header.flags = plat::WHDR_BEGINLOOP | plat::WHDR_ENDLOOP;
      v.header.loops = 0xFFFFFFFFu;
      if (plat::waveOutPrepareHeader(v.device, &v.header, sizeof v.header) != plat::MMSYSERR_NOERROR ||
          plat::waveOutWrite(v.device, &v.header, sizeof v.header) != plat::MMSYSERR_NOERROR)
        abort();
    }
  }
  ~WaveOutVoices() {
    for (Voice& v : m_voices) {
      plat::waveOutReset(v.device);
      plat::waveOutUnprepareHeader(v.device, &v.header, sizeof v.header);
      plat::waveOutClose(v.device);
    }
  }
  WaveOutVoices(const WaveOutVoices&) = delete;
  WaveOutVoices& operator=(const WaveOutVoices&) = delete;

  // One second of output, block by block as the device asks for it.
  void renderSecond(std::vector<int16_t>& out) {
    for (size_t done = 0; done < kSecondFrames; done += kBlockFrames) {
      const size_t n = std::min<size_t>(kBlockFrames, kSecondFrames - done);
      plat::audioRenderForTest(out.data() + done * 2, n);
    }
  }

 private:
  struct Voice {
    std::vector<uint8_t> pcm;
    plat::HWAVEOUT device = nullptr;
    plat::WAVEHDR header{};
  };
  std::vector<Voice> m_voices;
};

void mixOurs(benchmark::State& state, const std::vector<VoiceFormat>& formats) {
  WaveOutVoices voices(formats);
  std::vector<int16_t> out(kSecondFrames * 2);
  voices.renderSecond(out);
  if (!audible(out)) abort();
  for (auto _ : state) {
    voices.renderSecond(out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kSecondFrames));
}

void mixRef(benchmark::State& state, const std::vector<VoiceFormat>& formats) {
  plat::MixReference mix(kDeviceRate);
  for (size_t i = 0; i < formats.size(); ++i) {
    const std::vector<uint8_t> pcm = makeVoice(i, formats[i]);
    if (!mix.addVoice(pcm.data(), uint32_t(pcm.size() / (2 * formats[i].channels)), formats[i].channels, 16,
                      formats[i].rate))
      abort();
  }
  std::vector<int16_t> out(kSecondFrames * 2);
  auto renderSecond = [&] {
    for (size_t done = 0; done < kSecondFrames; done += kBlockFrames)
      mix.render(out.data() + done * 2, std::min<size_t>(kBlockFrames, kSecondFrames - done));
  };
  renderSecond();
  if (!audible(out)) abort();
  for (auto _ : state) {
    renderSecond();
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kSecondFrames));
}

const bool registered = [] {
  benchmark::RegisterBenchmark("mix_16.ours", [](benchmark::State& s) { mixOurs(s, gameFormats()); })
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("mix_16.ref", [](benchmark::State& s) { mixRef(s, gameFormats()); })
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("mix_16_device.ours", [](benchmark::State& s) { mixOurs(s, deviceFormats()); })
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("mix_16_device.ref", [](benchmark::State& s) { mixRef(s, deviceFormats()); })
      ->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace

BENCH_MAIN()
