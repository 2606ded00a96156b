/*
 * Builds the whole pack in memory, walking the texts once for the running end offsets and once
 * more for the bytes.
 */
#include "tools/text_pack_writer.h"

#include <limits>
#include <stdexcept>

namespace {

void putInt32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> writeTextPack(const std::vector<std::string>& texts) {
  if (texts.size() > size_t(std::numeric_limits<int32_t>::max() / 4))
    throw std::invalid_argument("text pack: too many texts");
  std::vector<uint8_t> out;
  putInt32(out, uint32_t(texts.size()));
  uint64_t end = 0;
  for (const std::string& t : texts) {
    // The 64-bit sum is tested before the cast to 32 bits. Texts of 2, 0 and 3 bytes give the ends
    // 2, 2 and 5.
    end += t.size();
    if (end > uint64_t(std::numeric_limits<int32_t>::max())) throw std::invalid_argument("text pack: bytes beyond 2 GB");
    putInt32(out, uint32_t(end));
  }
  for (const std::string& t : texts) out.insert(out.end(), t.begin(), t.end());
  return out;
}
