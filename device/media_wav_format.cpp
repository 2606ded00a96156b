/*
 * Finds the format and the payload of a WAV file held in memory and computes its playing time.
 * parseWavLayout walks the chunks, fills a local layout and hands it over only when all checks
 * have passed; wavDurationUs works from that result.
 */
#include "device/media_wav_format.h"

#include <cstring>

namespace {

// Assembled byte by byte, so neither the host's byte order nor the alignment of p matters.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

bool fail(const char** error, const char* why) {
  if (error) *error = why;
  return false;
}

}  // namespace

bool parseWavLayout(const uint8_t* data, size_t size, WavLayout* out, const char** error) {
  if (!data || size < 12) return fail(error, "shorter than a RIFF header");
  if (std::memcmp(data, "RIFF", 4) != 0) return fail(error, "no RIFF signature");
  if (std::memcmp(data + 8, "WAVE", 4) != 0) return fail(error, "not a WAVE file");

  // Chunks may come in either order, and the first of each kind counts. pos never exceeds size,
  // which keeps the unsigned subtraction in the loop condition from wrapping.
  WavLayout layout{};
  bool haveFormat = false;
  bool haveData = false;
  size_t pos = 12;
  // Walks the chunks up to the end of the bytes held (the RIFF size is not
  // trusted: writers that stream leave it 0 or too large).
  while (size - pos >= 8 && !(haveFormat && haveData)) {
    const uint8_t* chunk = data + pos;
    uint32_t chunkSize = le32(chunk + 4);
    size_t body = pos + 8;
    size_t held = size - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0 && !haveFormat) {
      if (chunkSize < 16) return fail(error, "format chunk shorter than 16 bytes");
      if (chunkSize > held) return fail(error, "format chunk cut by the end of the file");
      const uint8_t* f = data + body;
      layout.formatTag = le16(f);
      layout.channels = le16(f + 2);
      layout.samplesPerSec = le32(f + 4);
      layout.bitsPerSample = le16(f + 14);
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0 && !haveData) {
      layout.dataOffset = body;
      layout.dataDeclared = chunkSize;
      layout.dataLength = chunkSize < held ? chunkSize : held;
      haveData = true;
    }
    // The next chunk; a size past the end ends the walk.
    uint64_t next = uint64_t(body) + chunkSize + (chunkSize & 1u);
    // The sum is 64-bit, so a huge chunk size cannot wrap round. A body at 20 with 5 bytes gives
    // 20 + 5 + 1 = 26.
    if (next > size) break;
    pos = size_t(next);
  }
  if (!haveFormat) return fail(error, "no format chunk");
  if (!haveData) return fail(error, "no data chunk");
  if (layout.channels == 0) return fail(error, "0 channels");
  if (layout.bitsPerSample == 0) return fail(error, "0 bits per sample");
  if (layout.samplesPerSec == 0) return fail(error, "0 samples per second");
  // Bits are rounded up to whole bytes: 2 channels of 12 bits take 2 x 2 = 4 bytes.
  uint32_t frame = uint32_t(layout.channels) * ((uint32_t(layout.bitsPerSample) + 7) / 8);
  if (frame > 0xFFFF) return fail(error, "frame larger than 65535 bytes");
  layout.blockAlign = uint16_t(frame);
  *out = layout;
  return true;
}

int64_t wavDurationUs(const WavLayout& layout) {
  if (layout.blockAlign == 0 || layout.samplesPerSec == 0) return 0;
  // The division drops a partial last frame: 176402 bytes at 4 per frame are 44100 frames, exactly
  // 1000000 microseconds at 44100 Hz.
  uint64_t frames = layout.dataLength / layout.blockAlign;
  return int64_t(frames * 1'000'000u / layout.samplesPerSec);
}
