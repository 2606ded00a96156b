/*
 * Compresses a whole buffer in one call into an LZMA-alone stream. The options are checked, laid
 * over the preset's values and given to liblzma, which runs to its end into a growing buffer. Only
 * then is the header's size field overwritten, so the patch works on the finished output. The
 * vector overload forwards to the pointer one.
 */
#include "tools/lzma_writer.h"

#include <lzma.h>

#include <stdexcept>
#include <string>

namespace {

constexpr size_t kHeaderSize = 13;

void checkBits(int value, int max, const char* name) {
  if (value < -1 || value > max)
    throw std::invalid_argument(std::string("LZMA writer: bad ") + name);
}

}  // namespace

std::vector<uint8_t> writeLzmaStream(const uint8_t* data, size_t size,
                                     const LzmaWriterOptions& options) {
  if (options.preset > 9) throw std::invalid_argument("LZMA writer: bad preset");
  checkBits(options.lc, 4, "lc");
  checkBits(options.lp, 4, "lp");
  checkBits(options.pb, 4, "pb");

  lzma_options_lzma lz;
  uint32_t preset = options.preset | (options.extreme ? LZMA_PRESET_EXTREME : 0);
  if (lzma_lzma_preset(&lz, preset))
    throw std::invalid_argument("LZMA writer: preset not supported");
  if (options.lc >= 0) lz.lc = uint32_t(options.lc);
  if (options.lp >= 0) lz.lp = uint32_t(options.lp);
  if (options.pb >= 0) lz.pb = uint32_t(options.pb);
  if (lz.lc + lz.lp > 4) throw std::invalid_argument("LZMA writer: lc + lp above 4");
  if (options.dictionarySize != 0) {
    lz.dict_size = options.dictionarySize;
  } else {
    // Doubling from 4 KB: 10000 input bytes go 4096, 8192, 16384 and get a 16 KB dictionary. The
    // loop stops at the preset's size, which larger inputs keep.
    uint64_t fit = LZMA_DICT_SIZE_MIN;
    while (fit < size && fit < lz.dict_size) fit <<= 1;
    if (fit < lz.dict_size) lz.dict_size = uint32_t(fit);
  }

  lzma_stream strm = LZMA_STREAM_INIT;
  lzma_ret ret = lzma_alone_encoder(&strm, &lz);
  if (ret != LZMA_OK) {
    lzma_end(&strm);
    throw std::runtime_error("LZMA writer: encoder set-up failed (" +
                             std::to_string(int(ret)) + ")");
  }
  std::vector<uint8_t> out(kHeaderSize + size + size / 16 + 4096);
  strm.next_in = data;
  strm.avail_in = size;
  strm.next_out = out.data();
  strm.avail_out = out.size();
  for (;;) {
    // LZMA_FINISH from the first call on, since all the input is already in next_in.
    ret = lzma_code(&strm, LZMA_FINISH);
    if (ret == LZMA_STREAM_END) break;
    if (ret != LZMA_OK) {
      lzma_end(&strm);
      throw std::runtime_error("LZMA writer: encoding failed (" +
                               std::to_string(int(ret)) + ")");
    }
    if (strm.avail_out == 0) {
      // The resize may move the buffer, so next_out is set again from out.data(), past the bytes
      // already written.
      size_t used = out.size();
      out.resize(used * 2);
      strm.next_out = out.data() + used;
      strm.avail_out = out.size() - used;
    }
  }
  out.resize(out.size() - strm.avail_out);
  lzma_end(&strm);

  // The encoder writes "size unknown"; record the real size.
  uint64_t unpacked = size;
  // Bytes 5 to 12 follow the properties byte and the dictionary size: a size of 300 becomes 2C 01
  // and six zeros.
  for (int i = 0; i < 8; ++i) out[5 + i] = uint8_t(unpacked >> (8 * i));
  return out;
}

std::vector<uint8_t> writeLzmaStream(const std::vector<uint8_t>& data,
                                     const LzmaWriterOptions& options) {
  return writeLzmaStream(data.data(), data.size(), options);
}
