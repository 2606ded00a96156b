// The LZMA decoder against liblzma's on the same 1 MB stream: alternating
// blocks of text and RGB565 image rows, generated deterministically and
// compressed once by the content kit's writer (preset 6, lc 3, lp 0, pb 2).
//
// Both sides do the whole job of decoding one entry into a buffer that the
// caller already holds: ours parses the header, sets up its model and
// decodes; the yardstick sets up liblzma's .lzma decoder, runs lzma_code
// into the buffer and frees the decoder.
#include <benchmark/benchmark.h>
#include <lzma.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "gamelib/lzma_decoder.h"
#include "tools/lzma_writer.h"

namespace {

constexpr size_t kSize = 1u << 20;

uint32_t nextRandom(uint32_t& x) {  // xorshift32
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

// A vocabulary of made-up words (one to four syllables), drawn with a
// skewed distribution as in real text.
std::vector<std::string> makeVocabulary(uint32_t& x) {
  static const char* const syllables[] = {
      "ka", "ro", "mi", "tel", "an", "dur", "si", "vo", "lek", "ba", "ne", "gor",
      "thi", "um", "pra", "es", "wyn", "ol", "cha", "rin", "fa", "zu", "mor", "ti"};
  std::vector<std::string> words(2048);
  for (std::string& w : words) {
    for (uint32_t n = 1 + nextRandom(x) % 4; n > 0; --n) w += syllables[nextRandom(x) % 24];
  }
  return words;
}

std::vector<uint8_t> makeData() {
  const uint16_t palette[] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x7BEF,
                              0xFFE0, 0x8410, 0x4208, 0xF81F};
  uint32_t x = 0x2545F491u;
  const std::vector<std::string> words = makeVocabulary(x);
  std::vector<uint8_t> out;
  out.reserve(kSize);
  while (out.size() < kSize) {
    // A block of text.
    size_t end = out.size() + 4096 + nextRandom(x) % 8192;
    while (out.size() < end) {
      uint32_t r = nextRandom(x);
      const std::string& w = words[(r % 2048) & (r >> 11) % 2048];  // skewed to low indices
      out.insert(out.end(), w.begin(), w.end());
      out.push_back(nextRandom(x) % 11 == 0 ? '\n' : ' ');
    }
    // A block of image rows (160 pixels), runs of palette colours, rows
    // mostly repeating the one above with small changes.
    const size_t rowBytes = 320;
    size_t rows = 8 + nextRandom(x) % 40;
    for (size_t r = 0; r < rows; ++r) {
      if (r > 0 && nextRandom(x) % 4 != 0) {
        size_t start = out.size() - rowBytes;
        for (size_t i = 0; i < rowBytes; ++i) out.push_back(out[start + i]);
        for (uint32_t k = nextRandom(x) % 4; k > 0; --k)
          out[out.size() - 1 - nextRandom(x) % rowBytes] ^= uint8_t(nextRandom(x));
        continue;
      }
      size_t px = 0;
      while (px < rowBytes / 2) {
        uint16_t c = palette[nextRandom(x) % 10];
        for (uint32_t run = 1 + nextRandom(x) % 16; run > 0 && px < rowBytes / 2; --run, ++px) {
          out.push_back(uint8_t(c));
          out.push_back(uint8_t(c >> 8));
        }
      }
    }
  }
  out.resize(kSize);
  return out;
}

struct Fixture {
  std::vector<uint8_t> data = makeData();
  std::vector<uint8_t> stream = writeLzmaStream(data);
};

const Fixture& fixture() {
  static const Fixture f;
  return f;
}

bool decodeOurs(const std::vector<uint8_t>& stream, uint8_t* out, uint32_t outLength) {
  LzmaHeader header;
  if (!parseLzmaHeader(stream.data(), stream.size(), header, nullptr)) return false;
  if (header.unpackedSize != outLength) return false;
  LzmaDecoder decoder(header.properties);
  return decoder.lzmaDecode(stream.data() + kLzmaHeaderSize, stream.size() - kLzmaHeaderSize,
                            out, outLength, nullptr);
}

bool decodeRef(const std::vector<uint8_t>& stream, uint8_t* out, size_t outLength) {
  lzma_stream strm = LZMA_STREAM_INIT;
  if (lzma_alone_decoder(&strm, UINT64_MAX) != LZMA_OK) return false;
  strm.next_in = stream.data();
  strm.avail_in = stream.size();
  strm.next_out = out;
  strm.avail_out = outLength;
  lzma_ret ret = lzma_code(&strm, LZMA_FINISH);
  lzma_end(&strm);
  return ret == LZMA_STREAM_END && strm.avail_out == 0;
}

template <bool (*Decode)(const std::vector<uint8_t>&, uint8_t*, uint32_t)>
void run(benchmark::State& state) {
  const Fixture& f = fixture();
  std::vector<uint8_t> out(f.data.size());
  if (!Decode(f.stream, out.data(), uint32_t(out.size())) || out != f.data) {
    state.SkipWithError("decoded bytes differ from the input");
    return;
  }
  for (auto _ : state) {
    bool ok = Decode(f.stream, out.data(), uint32_t(out.size()));
    benchmark::DoNotOptimize(ok);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
  state.counters["compressed"] = double(f.stream.size());
}

bool decodeRef32(const std::vector<uint8_t>& stream, uint8_t* out, uint32_t outLength) {
  return decodeRef(stream, out, outLength);
}

}  // namespace

BENCHMARK(run<decodeOurs>)->Name("lzma_decode.ours")->Unit(benchmark::kMillisecond);
BENCHMARK(run<decodeRef32>)->Name("lzma_decode.ref")->Unit(benchmark::kMillisecond);

BENCH_MAIN()
