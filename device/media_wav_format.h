// The reader of WAV file headers: the RIFF/WAVE signature, the format chunk
// and the data chunk, found by walking the chunks. Every size comes from the
// file and is checked against the bytes held, so nothing is read past them.
#pragma once
#include <cstddef>
#include <cstdint>

struct WavLayout {
  uint16_t formatTag;
  uint16_t channels;
  uint32_t samplesPerSec;
  uint16_t bitsPerSample;
  // Bytes of one frame, channels x bytes per sample (never 0).
  uint16_t blockAlign;
  // Offset of the PCM payload in the file.
  size_t dataOffset;
  // The data chunk's own size, and the bytes of it that the file holds.
  uint32_t dataDeclared;
  size_t dataLength;
};

// Parses the header of the size bytes at data. False, with *error set to
// the reason, when the bytes are not a usable WAV file: no "RIFF"/"WAVE"
// signature, a format chunk that is missing, shorter than 16 bytes or cut
// by the end of the file, no data chunk, or a format with 0 channels, 0
// bits per sample or 0 samples per second. A data chunk that runs past the
// end of the file is cut there. Chunks are padded to an even size.
bool parseWavLayout(const uint8_t* data, size_t size, WavLayout* out, const char** error);

// Duration in microseconds of the whole frames of the payload.
int64_t wavDurationUs(const WavLayout& layout);
