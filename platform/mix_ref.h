// SDL's own way of mixing voices: the yardstick that the mixer's benchmark
// measures the layer's mixer against. Each voice is converted once, when it
// is added, to the device format (stereo, 16-bit signed, the device rate)
// with SDL's converter, as a program that mixes with SDL keeps its sounds;
// rendering then sums the converted voices with SDL_MixAudioFormat at full
// volume (SDL clips after every voice).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat {

class MixReference {
 public:
  explicit MixReference(uint32_t deviceRate) : m_rate(deviceRate) {}

  // A voice that plays its PCM (16-bit signed little-endian or 8-bit
  // unsigned, 1 or 2 channels) over and over. False when SDL cannot
  // convert the format or the voice is empty.
  bool addVoice(const uint8_t* data, uint32_t frames, uint16_t channels, uint16_t bits, uint32_t rate);
  size_t voices() const { return m_voices.size(); }
  // Silence, then every voice mixed in from where it stopped, into `frames`
  // interleaved stereo frames.
  void render(int16_t* out, size_t frames);

 private:
  struct Voice {
    std::vector<uint8_t> pcm;  // device format
    size_t pos = 0;            // byte offset of the next frame
  };
  uint32_t m_rate;
  std::vector<Voice> m_voices;
};

}  // namespace plat
