#include "gamelib/lzma_decoder.h"

#include <gtest/gtest.h>
#include <lzma.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tools/lzma_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t nextRandom(uint32_t& x) {  // xorshift32
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

// Words with spaces and line breaks: compresses through literals and short
// matches.
Bytes makeText(size_t size) {
  static const char* const words[] = {
      "the",    "castle", "gate",  "opens", "when",   "knight", "returns",
      "with",   "a",      "sword", "of",    "silver", "and",    "gold",
      "dragon", "sleeps", "under", "hill",  "north",  "river"};
  Bytes out;
  out.reserve(size);
  uint32_t x = 12345;
  while (out.size() < size) {
    const char* w = words[nextRandom(x) % 20];
    for (const char* c = w; *c && out.size() < size; ++c) out.push_back(uint8_t(*c));
    if (out.size() < size) out.push_back(nextRandom(x) % 9 == 0 ? '\n' : ' ');
  }
  return out;
}

// RGB565 pixels, little-endian: horizontal runs of a few colours with a
// pattern repeating from row to row, so long matches at row distance.
Bytes makeImage(size_t size) {
  Bytes out;
  out.reserve(size);
  uint32_t x = 777;
  const uint16_t palette[] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x7BEF, 0xFFE0};
  uint16_t colour = palette[0];
  uint32_t run = 0;
  while (out.size() < size) {
    if (out.size() % 256 == 0 && nextRandom(x) % 4 != 0 && out.size() >= 256) {
      // Repeat the previous row, with a small change now and then.
      size_t start = out.size() - 256;
      for (size_t i = 0; i < 256 && out.size() < size; ++i) out.push_back(out[start + i]);
      if (!out.empty() && nextRandom(x) % 3 == 0) out.back() ^= uint8_t(nextRandom(x));
      continue;
    }
    if (run == 0) {
      colour = palette[nextRandom(x) % 7];
      run = 1 + nextRandom(x) % 12;
    }
    --run;
    out.push_back(uint8_t(colour));
    if (out.size() < size) out.push_back(uint8_t(colour >> 8));
  }
  return out;
}

Bytes makeRandom(size_t size) {
  Bytes out(size);
  uint32_t x = 0xC0FFEE;
  for (uint8_t& b : out) b = uint8_t(nextRandom(x) >> 7);
  return out;
}

bool decode(const Bytes& stream, Bytes& out, std::string* error,
            uint32_t limit = kLzmaDefaultOutputLimit) {
  return lzmaDecodeStream(stream.data(), stream.size(), out, error, limit);
}

// ---- round trips through liblzma's encoder --------------------------------

struct RoundTripCase {
  const char* kind;
  Bytes (*make)(size_t);
};

TEST(LzmaDecoder, DecodesLiblzmaStreamsByteForByte) {
  const RoundTripCase kinds[] = {
      {"text", makeText}, {"image", makeImage}, {"random", makeRandom}};
  const size_t sizes[] = {0, 1, 100, 64 * 1024, 1024 * 1024};
  struct Setting {
    int lc, lp, pb;
    uint32_t preset;
  };
  const Setting settings[] = {
      {3, 0, 2, 6}, {0, 2, 0, 6}, {4, 0, 4, 1}, {1, 3, 1, 9}, {0, 4, 3, 0}};
  for (const RoundTripCase& kind : kinds) {
    for (size_t size : sizes) {
      const Bytes data = kind.make(size);
      for (const Setting& s : settings) {
        SCOPED_TRACE(std::string(kind.kind) + " size " + std::to_string(size) +
                     " lc " + std::to_string(s.lc) + " lp " + std::to_string(s.lp) +
                     " pb " + std::to_string(s.pb));
        LzmaWriterOptions options;
        options.lc = s.lc;
        options.lp = s.lp;
        options.pb = s.pb;
        options.preset = s.preset;
        const Bytes stream = writeLzmaStream(data, options);

        LzmaHeader header;
        std::string error;
        ASSERT_TRUE(parseLzmaHeader(stream.data(), stream.size(), header, &error)) << error;
        EXPECT_EQ(header.properties.lc, uint32_t(s.lc));
        EXPECT_EQ(header.properties.lp, uint32_t(s.lp));
        EXPECT_EQ(header.properties.pb, uint32_t(s.pb));
        EXPECT_EQ(header.unpackedSize, size);

        Bytes out;
        ASSERT_TRUE(decode(stream, out, &error)) << error;
        ASSERT_EQ(out.size(), data.size());
        EXPECT_TRUE(out == data);
      }
    }
  }
}

// The pack reader's way: its own exactly sized output and a signed 16-bit
// model array, reused for a second stream of the same properties.
TEST(LzmaDecoder, DecodesIntoCallerBuffers) {
  const Bytes first = makeText(5000);
  const Bytes second = makeImage(7000);
  const Bytes streams[] = {writeLzmaStream(first), writeLzmaStream(second)};
  const Bytes* expected[] = {&first, &second};

  LzmaHeader header;
  std::string error;
  ASSERT_TRUE(parseLzmaHeader(streams[0].data(), streams[0].size(), header, &error));
  ASSERT_EQ(lzmaProbabilityCount(header.properties), 1846u + (768u << 3));
  std::unique_ptr<int16_t[]> probs(new int16_t[lzmaProbabilityCount(header.properties)]);
  LzmaDecoder decoder(header.properties, reinterpret_cast<uint16_t*>(probs.get()));

  for (int i = 0; i < 2; ++i) {
    const Bytes& stream = streams[i];
    ASSERT_TRUE(parseLzmaHeader(stream.data(), stream.size(), header, &error));
    std::unique_ptr<uint8_t[]> out(new uint8_t[header.unpackedSize]);
    ASSERT_TRUE(decoder.lzmaDecode(stream.data() + kLzmaHeaderSize,
                                   stream.size() - kLzmaHeaderSize, out.get(),
                                   header.unpackedSize, &error))
        << error;
    EXPECT_EQ(decoder.outputProduced(), expected[i]->size());
    EXPECT_LE(decoder.inputUsed(), stream.size() - kLzmaHeaderSize);
    EXPECT_EQ(std::memcmp(out.get(), expected[i]->data(), expected[i]->size()), 0);
  }
}

// ---- header -------------------------------------------------------------

TEST(LzmaDecoder, HeaderFields) {
  struct Case {
    uint8_t properties;
    uint64_t size;
    uint32_t limit;
    bool ok;
    uint32_t lc, lp, pb;
  };
  const Case cases[] = {
      {93, 1000, kLzmaDefaultOutputLimit, true, 3, 0, 2},
      {0, 0, kLzmaDefaultOutputLimit, true, 0, 0, 0},
      {224, 5, kLzmaDefaultOutputLimit, true, 8, 4, 4},
      {225, 5, kLzmaDefaultOutputLimit, false, 0, 0, 0},
      {255, 5, kLzmaDefaultOutputLimit, false, 0, 0, 0},
      {93, kLzmaDefaultOutputLimit, kLzmaDefaultOutputLimit, true, 3, 0, 2},
      {93, kLzmaDefaultOutputLimit + 1ull, kLzmaDefaultOutputLimit, false, 0, 0, 0},
      {93, 4096, 4095, false, 0, 0, 0},
      {93, 0xFFFFFFFFull, 0xFFFFFFFFu, true, 3, 0, 2},
      {93, ~0ull, 0xFFFFFFFFu, false, 0, 0, 0},           // size unknown
      {93, (1ull << 32) + 5, 0xFFFFFFFFu, false, 0, 0, 0},  // 4 GB and above
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.properties));
    SCOPED_TRACE(c.size);
    uint8_t h[kLzmaHeaderSize] = {c.properties, 0x00, 0x00, 0x10, 0x00};
    for (int i = 0; i < 8; ++i) h[5 + i] = uint8_t(c.size >> (8 * i));
    LzmaHeader header;
    std::string error;
    EXPECT_EQ(parseLzmaHeader(h, sizeof h, header, &error, c.limit), c.ok);
    if (c.ok) {
      EXPECT_EQ(header.properties.lc, c.lc);
      EXPECT_EQ(header.properties.lp, c.lp);
      EXPECT_EQ(header.properties.pb, c.pb);
      EXPECT_EQ(header.unpackedSize, uint32_t(c.size));
      EXPECT_EQ(header.dictionarySize, 0x100000u);
    } else {
      EXPECT_FALSE(error.empty());
    }
    EXPECT_FALSE(parseLzmaHeader(h, sizeof h - 1, header, &error, c.limit));
  }
}

TEST(LzmaDecoder, StreamWithBadHeaderFails) {
  const Bytes data = makeText(3000);
  Bytes stream = writeLzmaStream(data);
  Bytes out;
  std::string error;

  Bytes bad = stream;
  bad[0] = 225;
  EXPECT_FALSE(decode(bad, out, &error));
  EXPECT_NE(error.find("properties"), std::string::npos) << error;

  bad = stream;  // claims 3 GB
  bad[5] = 0;
  bad[6] = 0;
  bad[7] = 0;
  bad[8] = 0xC0;
  error.clear();
  EXPECT_FALSE(decode(bad, out, &error));
  EXPECT_NE(error.find("limit"), std::string::npos) << error;
  EXPECT_TRUE(out.empty());

  error.clear();
  EXPECT_FALSE(decode(stream, out, &error, 2999));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(decode(stream, out, &error, 3000)) << error;
  EXPECT_TRUE(out == data);

  // Properties that no properties byte gives, set directly.
  LzmaProperties wide;
  wide.lc = 9;
  LzmaDecoder decoder(wide);
  uint8_t one = 0;
  error.clear();
  EXPECT_FALSE(decoder.lzmaDecode(stream.data() + kLzmaHeaderSize,
                                  stream.size() - kLzmaHeaderSize, &one, 1, &error));
  EXPECT_NE(error.find("properties"), std::string::npos) << error;

  // Only the header: nothing is there to decode.
  Bytes headerOnly(stream.begin(), stream.begin() + kLzmaHeaderSize);
  EXPECT_FALSE(decode(headerOnly, out, &error));
  EXPECT_FALSE(decode(Bytes(stream.begin(), stream.begin() + 12), out, &error));
}

TEST(LzmaDecoder, EmptyOutputNeedsNoData) {
  Bytes stream = writeLzmaStream(Bytes{});
  Bytes out{1, 2, 3};
  std::string error;
  ASSERT_TRUE(decode(stream, out, &error)) << error;
  EXPECT_TRUE(out.empty());
  stream.resize(kLzmaHeaderSize);
  ASSERT_TRUE(decode(stream, out, &error)) << error;
  EXPECT_TRUE(out.empty());
}

// ---- damaged data --------------------------------------------------------

// A stream cut short either still holds every byte the output needs (only
// the end marker and the coder's last bytes are lost) and decodes exactly,
// or fails; it never succeeds with other bytes.
TEST(LzmaDecoder, TruncatedStreamsFailOrDecodeExactly) {
  const RoundTripCase kinds[] = {
      {"text", makeText}, {"image", makeImage}, {"random", makeRandom}};
  for (const RoundTripCase& kind : kinds) {
    SCOPED_TRACE(kind.kind);
    const Bytes data = kind.make(6000);
    const Bytes stream = writeLzmaStream(data);
    size_t longestFailing = 0;
    // Every cut near the end, a sample before it.
    for (size_t cut = kLzmaHeaderSize; cut < stream.size();
         cut += cut + 64 < stream.size() ? 11 : 1) {
      Bytes shortStream(stream.begin(), stream.begin() + cut);
      Bytes out;
      std::string error;
      if (decode(shortStream, out, &error)) {
        ASSERT_TRUE(out == data) << "cut at " << cut;
      } else {
        EXPECT_FALSE(error.empty());
        longestFailing = cut;
      }
    }
    // The end marker and the coder's flush take at most a dozen bytes.
    EXPECT_GE(longestFailing + 12, stream.size());
    // A cut stream fails for lack of data.
    Bytes half(stream.begin(), stream.begin() + stream.size() / 2);
    Bytes out;
    std::string error;
    EXPECT_FALSE(decode(half, out, &error));
    EXPECT_NE(error.find("ends before"), std::string::npos) << error;
  }
}

// Flipped bytes: no crash or out-of-bounds access (this runs under the
// sanitizers), and any success still has the header's size. Without a check
// sum some flips near the end can decode to other bytes, but a flip early in
// a stream derails the decoder and is detected.
TEST(LzmaDecoder, CorruptedStreamsFailCleanly) {
  const Bytes data = makeText(20000);
  const Bytes stream = writeLzmaStream(data);
  uint32_t x = 99;
  int detected = 0, tried = 0;
  for (size_t pos = kLzmaHeaderSize; pos < stream.size(); pos += 7) {
    for (int k = 0; k < 2; ++k) {
      Bytes bad = stream;
      bad[pos] ^= uint8_t(1 + nextRandom(x) % 255);
      Bytes out;
      std::string error;
      bool ok = decode(bad, out, &error);
      if (ok) {
        EXPECT_EQ(out.size(), data.size());
      } else {
        EXPECT_FALSE(error.empty());
      }
      if (pos < kLzmaHeaderSize + stream.size() / 4) {
        ++tried;
        detected += !ok;
      }
    }
  }
  // Flips in the first quarter: the decoder must notice nearly all of them.
  EXPECT_GE(detected * 10, tried * 9) << detected << " of " << tried;

  // A non-zero first byte cannot come from a range coder.
  Bytes bad = stream;
  bad[kLzmaHeaderSize] = 1;
  Bytes out;
  std::string error;
  EXPECT_FALSE(decode(bad, out, &error));
}

// ---- crafted streams -----------------------------------------------------

// A small LZMA encoder of chosen symbols, to build streams that liblzma's
// encoder never makes: distances before the first byte, matches past the end,
// early end markers. It keeps the same model as the decoder and mirrors the
// decoder's output so that literals after a match use the right context.
class SymbolWriter {
 public:
  explicit SymbolWriter(LzmaProperties p = {}) : p_(p), probs_(lzmaProbabilityCount(p), 1024) {}

  void literal(uint8_t byte) {
    uint32_t posState = pos() & pbMask();
    bit(probs_[0 + (state_ << 4) + posState], 0);
    uint16_t* lit = &probs_[1846 + 0x300 * (((pos() & lpMask()) << p_.lc) +
                                             (prev() >> (8 - p_.lc)))];
    uint32_t symbol = 1;
    if (state_ < 7) {
      for (int i = 7; i >= 0; --i) {
        uint32_t b = (byte >> i) & 1;
        bit(lit[symbol], b);
        symbol = (symbol << 1) | b;
      }
      state_ = state_ < 4 ? 0 : state_ - 3;
    } else {
      uint32_t matchByte = out_[out_.size() - rep_[0] - 1];
      bool same = true;
      for (int i = 7; i >= 0; --i) {
        uint32_t b = (byte >> i) & 1;
        uint32_t mb = (matchByte >> i) & 1;
        bit(lit[(same ? (1 + mb) << 8 : 0) + symbol], b);
        symbol = (symbol << 1) | b;
        if (mb != b) same = false;
      }
      state_ = state_ < 10 ? state_ - 3 : state_ - 6;
    }
    out_.push_back(byte);
  }

  // A new match; distance counts from 1 (the last byte). Copies into the
  // mirror only while the source and the length stay valid.
  void match(uint32_t distance, uint32_t length) {
    uint32_t posState = pos() & pbMask();
    bit(probs_[0 + (state_ << 4) + posState], 1);
    bit(probs_[192 + state_], 0);
    rep_[3] = rep_[2];
    rep_[2] = rep_[1];
    rep_[1] = rep_[0];
    encodeLength(818, length - 2, posState);
    state_ = state_ < 7 ? 7 : 10;
    uint32_t dist = distance - 1;  // 0xFFFFFFFF for the end marker
    uint32_t lenState = length - 2 < 3 ? length - 2 : 3;
    uint32_t slot = distanceSlot(dist);
    bitTree(&probs_[432 + (lenState << 6)], 6, slot);
    if (slot >= 4) {
      int direct = int(slot >> 1) - 1;
      uint32_t base = (2 | (slot & 1)) << direct;
      uint32_t rest = dist - base;
      if (slot < 14) {
        reverseTree(&probs_[688 + base - slot - 1], direct, rest);
      } else {
        directBits(rest >> 4, direct - 4);
        reverseTree(&probs_[802], 4, rest & 15);
      }
    }
    rep_[0] = dist;
    copy(length);
  }

  // A match at the last distance (rep0) of the given length.
  void rep0(uint32_t length) {
    uint32_t posState = pos() & pbMask();
    bit(probs_[0 + (state_ << 4) + posState], 1);
    bit(probs_[192 + state_], 1);
    bit(probs_[204 + state_], 0);
    bit(probs_[240 + (state_ << 4) + posState], 1);
    encodeLength(1332, length - 2, posState);
    state_ = state_ < 7 ? 8 : 11;
    copy(length);
  }

  // One byte at the last distance.
  void shortRep() {
    uint32_t posState = pos() & pbMask();
    bit(probs_[0 + (state_ << 4) + posState], 1);
    bit(probs_[192 + state_], 1);
    bit(probs_[204 + state_], 0);
    bit(probs_[240 + (state_ << 4) + posState], 0);
    state_ = state_ < 7 ? 9 : 11;
    copy(1);
  }

  void endMarker() { match(0, 2); }

  // The stream with a header claiming unpackedSize bytes.
  Bytes finish(uint64_t unpackedSize) {
    for (int i = 0; i < 5; ++i) shiftLow();
    Bytes s = {uint8_t((p_.pb * 5 + p_.lp) * 9 + p_.lc), 0, 0, 1, 0};
    for (int i = 0; i < 8; ++i) s.push_back(uint8_t(unpackedSize >> (8 * i)));
    s.insert(s.end(), bytes_.begin(), bytes_.end());
    return s;
  }

  const Bytes& produced() const { return out_; }

 private:
  uint32_t pos() const { return uint32_t(out_.size()); }
  uint32_t prev() const { return out_.empty() ? 0 : out_.back(); }
  uint32_t pbMask() const { return (1u << p_.pb) - 1; }
  uint32_t lpMask() const { return (1u << p_.lp) - 1; }

  void copy(uint32_t length) {
    if (rep_[0] >= out_.size()) return;
    for (uint32_t i = 0; i < length; ++i) out_.push_back(out_[out_.size() - rep_[0] - 1]);
  }

  static uint32_t distanceSlot(uint32_t dist) {
    if (dist < 4) return dist;
    int top = 31 - __builtin_clz(dist);
    return uint32_t(top * 2) + ((dist >> (top - 1)) & 1);
  }

  void encodeLength(uint32_t base, uint32_t len, uint32_t posState) {
    uint16_t* c = &probs_[base];
    if (len < 8) {
      bit(c[0], 0);
      bitTree(c + 2 + (posState << 3), 3, len);
    } else if (len < 16) {
      bit(c[0], 1);
      bit(c[1], 0);
      bitTree(c + 130 + (posState << 3), 3, len - 8);
    } else {
      bit(c[0], 1);
      bit(c[1], 1);
      bitTree(c + 258, 8, len - 16);
    }
  }

  void bitTree(uint16_t* probs, int bits, uint32_t value) {
    uint32_t m = 1;
    for (int i = bits - 1; i >= 0; --i) {
      uint32_t b = (value >> i) & 1;
      bit(probs[m], b);
      m = (m << 1) | b;
    }
  }

  void reverseTree(uint16_t* probs, int bits, uint32_t value) {
    uint32_t m = 1;
    for (int i = 0; i < bits; ++i) {
      uint32_t b = (value >> i) & 1;
      bit(probs[m], b);
      m = (m << 1) | b;
    }
  }

  void directBits(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      range_ >>= 1;
      if ((value >> i) & 1) low_ += range_;
      normalize();
    }
  }

  void bit(uint16_t& prob, uint32_t b) {
    uint32_t bound = (range_ >> 11) * prob;
    if (b == 0) {
      range_ = bound;
      prob = uint16_t(prob + ((2048 - prob) >> 5));
    } else {
      low_ += bound;
      range_ -= bound;
      prob = uint16_t(prob - (prob >> 5));
    }
    normalize();
  }

  void normalize() {
    while (range_ < (1u << 24)) {
      range_ <<= 8;
      shiftLow();
    }
  }

  void shiftLow() {
    if (uint32_t(low_) < 0xFF000000u || (low_ >> 32) != 0) {
      uint8_t carry = uint8_t(low_ >> 32);
      uint8_t temp = cache_;
      do {
        bytes_.push_back(uint8_t(temp + carry));
        temp = 0xFF;
      } while (--cacheSize_ != 0);
      cache_ = uint8_t(low_ >> 24);
    }
    ++cacheSize_;
    low_ = (low_ & 0x00FFFFFFu) << 8;
  }

  LzmaProperties p_;
  std::vector<uint16_t> probs_;
  uint32_t state_ = 0;
  uint32_t rep_[4] = {0, 0, 0, 0};
  Bytes out_;
  uint64_t low_ = 0;
  uint32_t range_ = 0xFFFFFFFFu;
  uint8_t cache_ = 0;
  uint64_t cacheSize_ = 1;
  Bytes bytes_;
};

// Decodes with liblzma's .lzma decoder (known size, end marker optional).
bool liblzmaDecode(const Bytes& stream, Bytes& out, size_t size) {
  lzma_stream strm = LZMA_STREAM_INIT;
  if (lzma_alone_decoder(&strm, UINT64_MAX) != LZMA_OK) return false;
  out.assign(size, 0);
  strm.next_in = stream.data();
  strm.avail_in = stream.size();
  strm.next_out = out.data();
  strm.avail_out = out.size();
  lzma_ret ret = lzma_code(&strm, LZMA_FINISH);
  lzma_end(&strm);
  return ret == LZMA_STREAM_END && strm.avail_out == 0;
}

// Every kind of symbol, with the distance coder's three ranges (slot below 4,
// reverse-tree bits, direct bits plus align bits) and all length ranges.
SymbolWriter writeAllSymbols(LzmaProperties p) {
  SymbolWriter w(p);
  const char* text = "the cat sat on the mat; ";
  for (const char* c = text; *c; ++c) w.literal(uint8_t(*c));
  w.match(24, 24);   // slot 9, reverse tree
  w.literal('x');    // matched literal
  w.match(1, 2);     // slot 0
  w.shortRep();
  w.rep0(10);        // mid length
  w.literal('y');
  for (uint32_t i = 0; i < 400; ++i) w.literal(uint8_t(i * 37 + (i >> 3)));
  w.match(300, 200);  // slot 16, direct bits, high length
  w.match(77, 273);   // longest match
  w.literal('z');
  w.rep0(3);
  return w;
}

TEST(LzmaDecoder, CraftedStreamsDecode) {
  const LzmaProperties settings[] = {{3, 0, 2}, {0, 2, 0}, {8, 0, 4}, {8, 4, 4}};
  for (const LzmaProperties& p : settings) {
    SCOPED_TRACE(p.lc * 100 + p.lp * 10 + p.pb);
    SymbolWriter w = writeAllSymbols(p);
    const Bytes expected = w.produced();
    const Bytes stream = w.finish(expected.size());
    Bytes out;
    std::string error;
    ASSERT_TRUE(decode(stream, out, &error)) << error;
    EXPECT_TRUE(out == expected);
    if (p.lc + p.lp <= 4) {  // liblzma agrees that the crafted stream is valid
      Bytes ref;
      ASSERT_TRUE(liblzmaDecode(stream, ref, expected.size()));
      EXPECT_TRUE(ref == expected);
    }
  }
}

// An end marker after all the bytes is allowed (liblzma's encoder writes one);
// before them it means the header's size is wrong.
TEST(LzmaDecoder, EndMarker) {
  SymbolWriter w;
  for (const char* c = "abcabcabc"; *c; ++c) w.literal(uint8_t(*c));
  w.endMarker();
  const Bytes stream = w.finish(9);
  Bytes out;
  std::string error;
  ASSERT_TRUE(decode(stream, out, &error)) << error;
  EXPECT_EQ(std::string(out.begin(), out.end()), "abcabcabc");

  Bytes longer = stream;
  longer[5] = 10;
  EXPECT_FALSE(decode(longer, out, &error));
  EXPECT_NE(error.find("end marker"), std::string::npos) << error;
}

TEST(LzmaDecoder, CraftedFaultsFail) {
  struct Case {
    const char* name;
    void (*write)(SymbolWriter&);
    uint32_t size;
    const char* error;
  };
  const Case cases[] = {
      {"distance before the first byte",
       [](SymbolWriter& w) {
         w.literal('a');
         w.literal('b');
         w.match(3, 4);
       },
       6, "distance"},
      {"far distance",
       [](SymbolWriter& w) {
         for (int i = 0; i < 100; ++i) w.literal(uint8_t(i));
         w.match(1u << 20, 10);
       },
       110, "distance"},
      {"distance just past the start",
       [](SymbolWriter& w) {
         for (int i = 0; i < 100; ++i) w.literal(uint8_t(i));
         w.match(101, 10);
       },
       110, "distance"},
      {"repeated match first", [](SymbolWriter& w) { w.rep0(5); }, 5, "repeated"},
      {"short repeat first", [](SymbolWriter& w) { w.shortRep(); }, 1, "repeated"},
      {"match past the size",
       [](SymbolWriter& w) {
         w.literal('a');
         w.match(1, 20);
       },
       10, "past the unpacked size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SymbolWriter w;
    c.write(w);
    const Bytes stream = w.finish(c.size);
    Bytes out;
    std::string error;
    EXPECT_FALSE(decode(stream, out, &error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(out.size(), c.size);
  }

  // The same distance that fails at the start is fine one byte later.
  SymbolWriter w;
  for (const char* c = "abc"; *c; ++c) w.literal(uint8_t(*c));
  w.match(3, 4);
  Bytes out;
  std::string error;
  ASSERT_TRUE(decode(w.finish(7), out, &error)) << error;
  EXPECT_EQ(std::string(out.begin(), out.end()), "abcabca");
}

// Matches of every copy kind (runs of one byte, short overlapping distances,
// long distances) that end exactly at the unpacked size or a few bytes
// before it, where a chunked copy must not run past the buffer.
TEST(LzmaDecoder, MatchesNearTheEndOfTheOutput) {
  const uint32_t distances[] = {1, 2, 7, 8, 9, 40};
  const uint32_t tails[] = {0, 1, 7, 8, 20};
  for (uint32_t distance : distances) {
    for (uint32_t tail : tails) {
      SCOPED_TRACE(distance * 1000 + tail);
      SymbolWriter w;
      for (uint32_t i = 0; i < distance; ++i) w.literal(uint8_t('a' + i % 26));
      w.match(distance, 273);
      w.match(distance, 19);
      for (uint32_t i = 0; i < tail; ++i) w.literal(uint8_t('0' + i % 10));
      const Bytes expected = w.produced();
      const Bytes stream = w.finish(expected.size());
      std::unique_ptr<uint8_t[]> out(new uint8_t[expected.size()]);  // exact size for ASan
      LzmaHeader header;
      std::string error;
      ASSERT_TRUE(parseLzmaHeader(stream.data(), stream.size(), header, &error));
      LzmaDecoder decoder(header.properties);
      ASSERT_TRUE(decoder.lzmaDecode(stream.data() + kLzmaHeaderSize,
                                     stream.size() - kLzmaHeaderSize, out.get(),
                                     header.unpackedSize, &error))
          << error;
      EXPECT_EQ(Bytes(out.get(), out.get() + expected.size()), expected);
    }
  }
}

}  // namespace
