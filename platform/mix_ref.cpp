/*
 * Converts each voice's PCM in place when it is added, then loops the converted buffers over
 * silence at render time. addVoice keeps only non-empty buffers of whole 4-byte frames, and render
 * relies on that to advance and stay aligned.
 */
#include "platform/mix_ref.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace plat {

bool MixReference::addVoice(const uint8_t* data, uint32_t frames, uint16_t channels, uint16_t bits, uint32_t rate) {
  if (!data || frames == 0 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16)) return false;
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, bits == 16 ? AUDIO_S16LSB : AUDIO_U8, Uint8(channels), int(rate), AUDIO_S16SYS, 2,
                        int(m_rate)) < 0)
    return false;
  const size_t bytes = size_t(frames) * channels * bits / 8;
  Voice v;
  // SDL converts inside this buffer, so it must hold the largest intermediate size, len_mult times
  // the input.
  v.pcm.resize(bytes * size_t(std::max(cvt.len_mult, 1)));
  std::memcpy(v.pcm.data(), data, bytes);
  cvt.buf = v.pcm.data();
  cvt.len = int(bytes);
  if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) return false;
  v.pcm.resize(cvt.needed ? size_t(cvt.len_cvt) : bytes);
  v.pcm.resize(v.pcm.size() / 4 * 4);
  // An empty voice would give render n = 0 for ever.
  if (v.pcm.empty()) return false;
  m_voices.push_back(std::move(v));
  return true;
}

void MixReference::render(int16_t* out, size_t frames) {
  uint8_t* dst = reinterpret_cast<uint8_t*>(out);
  const size_t total = frames * 4;
  std::memset(dst, 0, total);
  for (Voice& v : m_voices) {
    size_t done = 0;
    while (done < total) {
      const size_t n = std::min(total - done, v.pcm.size() - v.pos);
      SDL_MixAudioFormat(dst + done, v.pcm.data() + v.pos, AUDIO_S16SYS, Uint32(n), SDL_MIX_MAXVOLUME);
      done += n;
      v.pos += n;
      // An 8-byte voice fills 20 bytes as 8, 8 and 4; the next call resumes at byte 4.
      if (v.pos == v.pcm.size()) v.pos = 0;
    }
  }
}

}  // namespace plat
