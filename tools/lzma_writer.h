// Writer of LZMA entries for the content kit: compresses bytes into the
// "LZMA alone" stream that the game's decoder reads (13-byte header with the
// properties byte, dictionary size and the real unpacked size, then the
// range-coded data). Built on liblzma; only the tools link it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct LzmaWriterOptions {
  uint32_t preset = 6;   // 0..9, the usual compression levels
  bool extreme = false;  // slower search for a slightly smaller result
  // Literal context bits, literal position bits and position bits; -1 keeps
  // the preset's value (3, 0, 2). The encoder needs lc + lp <= 4.
  int lc = -1;
  int lp = -1;
  int pb = -1;
  // Dictionary size; 0 picks the preset's, reduced to the smallest power of
  // two (at least 4 KB) that holds the whole input.
  uint32_t dictionarySize = 0;
};

// Compresses data[0..size). The header's unpacked size holds size, so a
// reader needs no end marker (the stream still ends with one). Throws
// std::invalid_argument for options the encoder refuses and
// std::runtime_error when liblzma fails.
std::vector<uint8_t> writeLzmaStream(const uint8_t* data, size_t size,
                                     const LzmaWriterOptions& options = {});
std::vector<uint8_t> writeLzmaStream(const std::vector<uint8_t>& data,
                                     const LzmaWriterOptions& options = {});
