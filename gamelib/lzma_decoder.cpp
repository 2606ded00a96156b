#include "gamelib/lzma_decoder.h"

#include <algorithm>
#include <cstring>

namespace {

// Layout of the probability model.
constexpr uint32_t kIsMatch = 0;
constexpr uint32_t kIsRep = 192;
constexpr uint32_t kIsRepG0 = 204;
constexpr uint32_t kIsRepG1 = 216;
constexpr uint32_t kIsRepG2 = 228;
constexpr uint32_t kIsRep0Long = 240;
constexpr uint32_t kPosSlot = 432;
constexpr uint32_t kSpecPos = 688;
constexpr uint32_t kAlign = 802;
constexpr uint32_t kLenCoder = 818;
constexpr uint32_t kRepLenCoder = 1332;
constexpr uint32_t kLiteral = 1846;
constexpr uint32_t kLiteralCoderSize = 0x300;

// Offsets inside a length coder.
constexpr uint32_t kLenChoice = 0;
constexpr uint32_t kLenChoice2 = 1;
constexpr uint32_t kLenLow = 2;
constexpr uint32_t kLenMid = kLenLow + (16 << 3);
constexpr uint32_t kLenHigh = kLenMid + (16 << 3);

constexpr uint32_t kNumLitStates = 7;  // states below this follow a literal
constexpr uint32_t kEndPosModelIndex = 14;
constexpr uint32_t kMatchMinLen = 2;
constexpr uint32_t kEndMarkerDistance = 0xFFFFFFFFu;

constexpr uint32_t kTopValue = 1u << 24;
constexpr int kNumBitModelTotalBits = 11;
constexpr uint32_t kBitModelTotal = 1u << kNumBitModelTotalBits;
constexpr int kNumMoveBits = 5;
constexpr uint16_t kProbInit = kBitModelTotal / 2;

void setError(std::string* error, const char* text) {
  if (error) *error = text;
}

}  // namespace

bool lzmaSplitProperties(uint8_t d, LzmaProperties& properties) {
  if (d >= 9 * 5 * 5) return false;
  properties.lc = d % 9;
  properties.lp = (d % 45) / 9;
  properties.pb = d / 45;
  return true;
}

bool parseLzmaHeader(const uint8_t* stream, size_t length, LzmaHeader& header,
                     std::string* error, uint32_t outputLimit) {
  if (stream == nullptr || length < kLzmaHeaderSize) {
    setError(error, "LZMA stream shorter than its 13-byte header");
    return false;
  }
  if (!lzmaSplitProperties(stream[0], header.properties)) {
    setError(error, "LZMA properties byte out of range");
    return false;
  }
  header.dictionarySize = uint32_t(stream[1]) | uint32_t(stream[2]) << 8 |
                          uint32_t(stream[3]) << 16 | uint32_t(stream[4]) << 24;
  uint64_t size = 0;
  for (int i = 0; i < 8; ++i) size |= uint64_t(stream[5 + i]) << (8 * i);
  if (size > outputLimit) {
    setError(error, "LZMA unpacked size above the limit");
    return false;
  }
  header.unpackedSize = uint32_t(size);
  return true;
}

size_t lzmaProbabilityCount(const LzmaProperties& properties) {
  return kLiteral + (size_t(kLiteralCoderSize) << (properties.lc + properties.lp));
}

LzmaDecoder::LzmaDecoder(const LzmaProperties& properties, uint16_t* probs)
    : properties_(properties), probs_(probs) {
  const bool valid = properties_.lc <= 8 && properties_.lp <= 4 && properties_.pb <= 4;
  if (probs_ == nullptr && valid) {
    ownProbs_.resize(lzmaProbabilityCount(properties_));
    probs_ = ownProbs_.data();
  }
}

// ---- range decoder -------------------------------------------------------

// Past the end of the input the decoder reads 0xFF bytes and records the
// overrun; lzmaDecode then fails the stream.
template <bool kChecked>
[[gnu::always_inline]] inline uint32_t LzmaDecoder::lzmaReadByte(RangeDecoder& rc) {
  if (!kChecked || rc.inPos < rc.inLength) return rc.in[rc.inPos++];
  rc.overrun = true;
  return 0xFF;
}

inline void LzmaDecoder::lzmaInit(RangeDecoder& rc, const uint8_t* in,
                                  size_t inLength) {
  rc.in = in;
  rc.inPos = 0;
  rc.inLength = inLength;
  rc.overrun = false;
  rc.code = 0;
  rc.range = 0xFFFFFFFFu;
  for (int i = 0; i < 5; ++i) rc.code = (rc.code << 8) | lzmaReadByte<true>(rc);
}

template <bool kChecked>
[[gnu::always_inline]] inline void LzmaDecoder::lzmaNormalize(RangeDecoder& rc) {
  if (rc.range < kTopValue) {
    rc.range <<= 8;
    rc.code = (rc.code << 8) | lzmaReadByte<kChecked>(rc);
  }
}

// One bit whose value steers the decoder (match or literal, kind of match,
// length range): a branch, which the processor predicts well for these.
template <bool kChecked>
[[gnu::always_inline]] inline uint32_t LzmaDecoder::lzmaDecodeBit(
    RangeDecoder& rc, uint16_t& prob) {
  lzmaNormalize<kChecked>(rc);
  uint32_t p = prob;
  uint32_t bound = (rc.range >> kNumBitModelTotalBits) * p;
  if (rc.code < bound) {
    rc.range = bound;
    prob = uint16_t(p + ((kBitModelTotal - p) >> kNumMoveBits));
    return 0;
  }
  rc.range -= bound;
  rc.code -= bound;
  prob = uint16_t(p - (p >> kNumMoveBits));
  return 1;
}

// The same decision without a branch, for tree bits whose value only feeds
// the next index (literals, lengths, distances): those are hard to predict.
// Bit 0: p += (2048 - p) >> 5; bit 1: p -= p >> 5, written as
// p + ((31 - p) >> 5) with an arithmetic shift.
[[gnu::always_inline]] static inline uint32_t lzmaDecodeBitFlat(
    uint32_t& range, uint32_t& code, uint16_t& prob) {
  uint32_t p = prob;
  uint32_t bound = (range >> kNumBitModelTotalBits) * p;
  uint32_t bit = code >= bound;
  uint32_t mask = 0u - bit;
  range = bit ? range - bound : bound;
  code -= bound & mask;
  int32_t target = int32_t((kBitModelTotal & ~mask) | (mask & 31));
  prob = uint16_t(int32_t(p) + ((target - int32_t(p)) >> kNumMoveBits));
  return bit;
}

template <bool kChecked>
[[gnu::always_inline]] inline uint32_t LzmaDecoder::lzmaBitTree(
    RangeDecoder& rc, uint16_t* probs, int bits) {
  uint32_t m = 1;
  for (int i = 0; i < bits; ++i) {
    lzmaNormalize<kChecked>(rc);
    m = (m << 1) | lzmaDecodeBitFlat(rc.range, rc.code, probs[m]);
  }
  return m - (1u << bits);
}

template <bool kChecked>
[[gnu::always_inline]] inline uint32_t LzmaDecoder::lzmaReverseBitTree(
    RangeDecoder& rc, uint16_t* probs, int bits) {
  uint32_t m = 1;
  uint32_t symbol = 0;
  for (int i = 0; i < bits; ++i) {
    lzmaNormalize<kChecked>(rc);
    uint32_t bit = lzmaDecodeBitFlat(rc.range, rc.code, probs[m]);
    m = (m << 1) | bit;
    symbol |= bit << i;
  }
  return symbol;
}

// Bits of equal probability (the middle bits of long distances).
template <bool kChecked>
[[gnu::always_inline]] inline uint32_t LzmaDecoder::lzmaDirectBits(
    RangeDecoder& rc, int bits) {
  uint32_t result = 0;
  do {
    lzmaNormalize<kChecked>(rc);
    rc.range >>= 1;
    rc.code -= rc.range;
    uint32_t t = 0u - (rc.code >> 31);  // all ones when the bit is 0
    rc.code += rc.range & t;
    result = (result << 1) + (t + 1);
  } while (--bits != 0);
  return result;
}

template <bool kChecked>
[[gnu::always_inline]] inline uint32_t LzmaDecoder::lzmaDecodeLiteral(
    RangeDecoder& rc, uint16_t* probs) {
  return lzmaBitTree<kChecked>(rc, probs, 8);
}

// A literal right after a match: while the decoded bits agree with the byte
// at the last match distance, that byte's bits select the probabilities
// (0x100 + match bit * 0x100 + tree index); after the first difference the
// plain tree (offs = 0) takes over.
template <bool kChecked>
[[gnu::always_inline]] inline uint32_t LzmaDecoder::lzmaDecodeMatchedLiteral(
    RangeDecoder& rc, uint16_t* probs, uint32_t matchByte) {
  uint32_t symbol = 1;
  uint32_t offs = 0x100;
  do {
    matchByte <<= 1;
    uint32_t bit = offs;
    offs &= matchByte;
    lzmaNormalize<kChecked>(rc);
    uint32_t b = lzmaDecodeBitFlat(rc.range, rc.code,
                                             probs[offs + bit + symbol]);
    symbol = (symbol << 1) | b;
    offs ^= bit & (b - 1);  // a 0 where the match byte has a 1 ends the agreement
  } while (symbol < 0x100);
  return symbol - 0x100;
}

// Match length minus 2: 0..7 from the low tree, 8..15 from the middle tree,
// 16..271 from the high tree.
template <bool kChecked>
[[gnu::always_inline]] inline uint32_t LzmaDecoder::lzmaDecodeLength(
    RangeDecoder& rc, uint16_t* probs, uint32_t posState) {
  if (lzmaDecodeBit<kChecked>(rc, probs[kLenChoice]) == 0)
    return lzmaBitTree<kChecked>(rc, probs + kLenLow + (posState << 3), 3);
  if (lzmaDecodeBit<kChecked>(rc, probs[kLenChoice2]) == 0)
    return 8 + lzmaBitTree<kChecked>(rc, probs + kLenMid + (posState << 3), 3);
  return 16 + lzmaBitTree<kChecked>(rc, probs + kLenHigh, 8);
}

// ---- decoder ------------------------------------------------------------

// The longest symbol reads one byte per decoded bit at most: a match with
// every length bit (2 + 8), the 6 slot bits, 26 direct and 4 align bits,
// plus the 2 kind bits.
constexpr size_t kMaxSymbolInput = 64;

template <bool kChecked>
const char* LzmaDecoder::lzmaDecodeSymbols(RangeDecoder& rcState, Symbols& s,
                                           uint8_t* out, uint32_t outLength) {
  RangeDecoder rc = rcState;
  uint16_t* const probs = probs_;
  const uint32_t lc = properties_.lc;
  const uint32_t lpMask = (1u << properties_.lp) - 1;
  const uint32_t pbMask = (1u << properties_.pb) - 1;
  uint32_t state = s.state;
  uint32_t rep0 = s.rep0, rep1 = s.rep1, rep2 = s.rep2, rep3 = s.rep3;
  uint32_t outPos = s.outPos;
  uint32_t prevByte = s.prevByte;
  const size_t fastEnd = rc.inLength < kMaxSymbolInput ? 0 : rc.inLength - kMaxSymbolInput;
  const char* fault = nullptr;

  while (outPos < outLength) {
    if (kChecked) {
      if (rc.overrun) break;
    } else if (rc.inPos > fastEnd) {
      break;
    }
    const uint32_t posState = outPos & pbMask;
    if (lzmaDecodeBit<kChecked>(rc, probs[kIsMatch + (state << 4) + posState]) == 0) {
      uint16_t* lit = probs + kLiteral +
                      kLiteralCoderSize * (((outPos & lpMask) << lc) +
                                           (prevByte >> (8 - lc)));
      if (state < kNumLitStates) {
        prevByte = lzmaDecodeLiteral<kChecked>(rc, lit);
        state = state < 4 ? 0 : state - 3;
      } else {
        prevByte = lzmaDecodeMatchedLiteral<kChecked>(rc, lit, out[outPos - rep0 - 1]);
        state = state < 10 ? state - 3 : state - 6;
      }
      out[outPos++] = uint8_t(prevByte);
      continue;
    }

    uint32_t len;
    if (lzmaDecodeBit<kChecked>(rc, probs[kIsRep + state]) != 0) {
      // The rep distances are 0 at first and otherwise checked when set,
      // so one produced byte makes any of them valid.
      if (outPos == 0) {
        fault = "LZMA repeated match before the first byte";
        break;
      }
      if (lzmaDecodeBit<kChecked>(rc, probs[kIsRepG0 + state]) == 0) {
        if (lzmaDecodeBit<kChecked>(rc, probs[kIsRep0Long + (state << 4) + posState]) == 0) {
          // One byte from the last distance.
          state = state < kNumLitStates ? 9 : 11;
          prevByte = out[outPos - rep0 - 1];
          out[outPos++] = uint8_t(prevByte);
          continue;
        }
      } else {
        uint32_t dist;
        if (lzmaDecodeBit<kChecked>(rc, probs[kIsRepG1 + state]) == 0) {
          dist = rep1;
        } else {
          if (lzmaDecodeBit<kChecked>(rc, probs[kIsRepG2 + state]) == 0) {
            dist = rep2;
          } else {
            dist = rep3;
            rep3 = rep2;
          }
          rep2 = rep1;
        }
        rep1 = rep0;
        rep0 = dist;
      }
      len = lzmaDecodeLength<kChecked>(rc, probs + kRepLenCoder, posState);
      state = state < kNumLitStates ? 8 : 11;
    } else {
      rep3 = rep2;
      rep2 = rep1;
      rep1 = rep0;
      len = lzmaDecodeLength<kChecked>(rc, probs + kLenCoder, posState);
      state = state < kNumLitStates ? 7 : 10;
      const uint32_t lenState = len < 3 ? len : 3;
      const uint32_t posSlot =
          lzmaBitTree<kChecked>(rc, probs + kPosSlot + (lenState << 6), 6);
      if (posSlot < 4) {
        rep0 = posSlot;
      } else {
        const int directBits = int(posSlot >> 1) - 1;
        uint32_t dist = (2 | (posSlot & 1)) << directBits;
        if (posSlot < kEndPosModelIndex) {
          dist += lzmaReverseBitTree<kChecked>(rc, probs + kSpecPos + dist - posSlot - 1,
                                               directBits);
        } else {
          dist += lzmaDirectBits<kChecked>(rc, directBits - 4) << 4;
          dist += lzmaReverseBitTree<kChecked>(rc, probs + kAlign, 4);
        }
        if (dist == kEndMarkerDistance) {
          fault = "LZMA end marker before the unpacked size";
          break;
        }
        rep0 = dist;
      }
      if (rep0 >= outPos) {
        fault = "LZMA match distance before the first byte";
        break;
      }
    }

    len += kMatchMinLen;
    if (len > outLength - outPos) {
      fault = "LZMA match runs past the unpacked size";
      break;
    }
    // Bounds are settled for the whole match; the copy itself is unchecked.
    // The source overlaps the destination when the distance is below the
    // length, so short distances go byte by byte in order.
    uint8_t* dst = out + outPos;
    const uint8_t* src = dst - rep0 - 1;
    outPos += len;
    if (rep0 >= 7 && outLength - outPos >= 8) {
      // 8 bytes at a time; the last chunk may write up to 7 bytes past the
      // match, inside the buffer, which later symbols overwrite.
      uint8_t* const end = dst + len;
      do {
        std::memcpy(dst, src, 8);
        dst += 8;
        src += 8;
      } while (dst < end);
    } else if (rep0 == 0) {
      std::memset(dst, *src, len);
    } else {
      for (uint32_t i = 0; i < len; ++i) dst[i] = src[i];
    }
    prevByte = out[outPos - 1];
  }

  rcState = rc;
  s.state = state;
  s.rep0 = rep0;
  s.rep1 = rep1;
  s.rep2 = rep2;
  s.rep3 = rep3;
  s.outPos = outPos;
  s.prevByte = prevByte;
  return fault;
}

bool LzmaDecoder::lzmaDecode(const uint8_t* in, size_t inLength, uint8_t* out,
                             uint32_t outLength, std::string* error) {
  inputUsed_ = 0;
  outputProduced_ = 0;
  if (properties_.lc > 8 || properties_.lp > 4 || properties_.pb > 4 || probs_ == nullptr) {
    setError(error, "LZMA properties out of range");
    return false;
  }
  // Nothing to produce: the compressed bytes are not needed.
  if (outLength == 0) return true;
  std::fill_n(probs_, lzmaProbabilityCount(properties_), kProbInit);

  RangeDecoder rc;
  lzmaInit(rc, in, inLength);
  if (rc.overrun) {
    inputUsed_ = inLength;
    setError(error, "LZMA data ends before the range coder start");
    return false;
  }
  // The first byte of a range-coded stream is always 0, which keeps the
  // code below the range.
  if (in[0] != 0) {
    inputUsed_ = rc.inPos;
    setError(error, "LZMA data does not start with a zero byte");
    return false;
  }

  Symbols s{0, 0, 0, 0, 0, 0, 0};
  const char* fault = lzmaDecodeSymbols<false>(rc, s, out, outLength);
  if (fault == nullptr && s.outPos < outLength)
    fault = lzmaDecodeSymbols<true>(rc, s, out, outLength);

  inputUsed_ = std::min(rc.inPos, inLength);
  outputProduced_ = s.outPos;
  if (rc.overrun) {
    setError(error, "LZMA data ends before the output is complete");
    return false;
  }
  if (fault != nullptr) {
    setError(error, fault);
    return false;
  }
  return true;
}

bool lzmaDecodeStream(const uint8_t* stream, size_t length,
                      std::vector<uint8_t>& out, std::string* error,
                      uint32_t outputLimit) {
  out.clear();
  LzmaHeader header;
  if (!parseLzmaHeader(stream, length, header, error, outputLimit)) return false;
  out.resize(header.unpackedSize);
  LzmaDecoder decoder(header.properties);
  return decoder.lzmaDecode(stream + kLzmaHeaderSize, length - kLzmaHeaderSize,
                            out.data(), header.unpackedSize, error);
}
