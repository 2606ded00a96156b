// Feeds arbitrary bytes to the LZMA decoder as a whole stream (header and
// data) with a 1 MB output limit. A success must have produced exactly the
// header's unpacked size; a failure must say why.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gamelib/lzma_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr uint32_t kLimit = 1u << 20;
  std::vector<uint8_t> out;
  std::string error;
  if (lzmaDecodeStream(data, size, out, &error, kLimit)) {
    LzmaHeader header;
    if (!parseLzmaHeader(data, size, header, nullptr, kLimit)) __builtin_trap();
    if (out.size() != header.unpackedSize) __builtin_trap();
  } else if (error.empty()) {
    __builtin_trap();
  }
  return 0;
}
