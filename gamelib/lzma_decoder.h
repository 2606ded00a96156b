// LZMA decoder for the compressed entries of resource packs.
//
// A compressed entry holds an "LZMA alone" stream: a 13-byte header
// (properties byte, 4-byte dictionary size, 8-byte little-endian unpacked
// size) followed by the range-coded data. The whole output is the
// dictionary: the decoder writes into one buffer of the header's unpacked
// size and matches copy from that buffer itself, so no separate window is
// kept. Decoding stops once exactly the unpacked size has been produced; an
// end marker is not needed.
//
// Usage in two steps, so that the caller can provide the buffers (the pack
// reader hands in the data of a managed byte[] and short[]):
//
//   LzmaHeader header;
//   if (!parseLzmaHeader(stream, length, header, &error)) ...
//   out = buffer of header.unpackedSize bytes
//   probs = buffer of lzmaProbabilityCount(header.properties) uint16_t
//   LzmaDecoder decoder(header.properties, probs);
//   if (!decoder.lzmaDecode(stream + kLzmaHeaderSize, length - kLzmaHeaderSize,
//                           out, header.unpackedSize, &error)) ...
//
// lzmaDecodeStream does both steps into a std::vector.
//
// Damaged data fails with an error text instead of producing a partial
// output: a distance reaching before the first output byte, a match running
// past the unpacked size, an end marker before the unpacked size, compressed
// data that ends before the output is complete, a bad properties byte, or an
// unpacked size above the caller's limit. On failure the output buffer holds
// the bytes decoded up to the fault (outputProduced); the rest of it is
// unspecified.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t kLzmaHeaderSize = 13;
// Largest output lzmaDecodeStream and parseLzmaHeader accept unless told
// otherwise: the game's entries are far smaller.
constexpr uint32_t kLzmaDefaultOutputLimit = 64u << 20;

// Literal context bits (0..8), literal position bits (0..4), position bits
// (0..4). The properties byte is (pb * 5 + lp) * 9 + lc.
struct LzmaProperties {
  uint32_t lc = 3;
  uint32_t lp = 0;
  uint32_t pb = 2;
};

struct LzmaHeader {
  LzmaProperties properties;
  uint32_t dictionarySize = 0;  // not used by the decoder
  uint32_t unpackedSize = 0;    // bytes the stream decodes to
};

// Splits a properties byte; false for values of 225 and above.
bool lzmaSplitProperties(uint8_t d, LzmaProperties& properties);

// Reads the 13-byte header at stream. Fails (false, error text) when fewer
// than 13 bytes are given, the properties byte is 225 or above, or the
// unpacked size exceeds outputLimit (this includes the "size unknown" value
// of all 0xFF bytes and any size of 4 GB and above).
bool parseLzmaHeader(const uint8_t* stream, size_t length, LzmaHeader& header,
                     std::string* error,
                     uint32_t outputLimit = kLzmaDefaultOutputLimit);

// Entries of the probability model for these properties:
// 1846 + (768 << (lc + lp)).
size_t lzmaProbabilityCount(const LzmaProperties& properties);

// Decodes one stream's compressed data. The model is either the caller's
// buffer of lzmaProbabilityCount entries (uint16_t values 0..2048, so a
// signed 16-bit array can be passed as well) or, when probs is null, an
// internal vector. A decoder may be used for several streams of the same
// properties; every lzmaDecode starts with a fresh model. Properties beyond
// lc 8, lp 4 or pb 4 make lzmaDecode fail. lzmaDecode allocates nothing and
// calls nothing outside this unit, so buffers handed in as raw pointers stay
// where they are for its whole run as long as no other thread moves them.
class LzmaDecoder {
 public:
  explicit LzmaDecoder(const LzmaProperties& properties,
                       uint16_t* probs = nullptr);

  // Decodes in[0..inLength) (the bytes after the header) into
  // out[0..outLength). Returns true when exactly outLength bytes were
  // produced from data that lies within the input; false with an error text
  // otherwise.
  bool lzmaDecode(const uint8_t* in, size_t inLength, uint8_t* out,
                  uint32_t outLength, std::string* error);

  // Compressed bytes read and output bytes produced by the last lzmaDecode.
  size_t inputUsed() const { return inputUsed_; }
  uint32_t outputProduced() const { return outputProduced_; }

 private:
  // Range decoder state; lzmaDecode keeps a local copy so that the hot
  // loop holds it in registers.
  struct RangeDecoder {
    const uint8_t* in;
    size_t inPos;
    size_t inLength;
    uint32_t range;
    uint32_t code;
    bool overrun;  // a byte past the end of the input was read
  };

  // kChecked = false: the caller has made sure that enough input is left
  // for a whole symbol, so bytes are read without a bounds check.
  static void lzmaInit(RangeDecoder& rc, const uint8_t* in, size_t inLength);
  template <bool kChecked>
  static uint32_t lzmaReadByte(RangeDecoder& rc);
  template <bool kChecked>
  static void lzmaNormalize(RangeDecoder& rc);
  template <bool kChecked>
  static uint32_t lzmaDecodeBit(RangeDecoder& rc, uint16_t& prob);
  template <bool kChecked>
  static uint32_t lzmaBitTree(RangeDecoder& rc, uint16_t* probs, int bits);
  template <bool kChecked>
  static uint32_t lzmaDecodeLiteral(RangeDecoder& rc, uint16_t* probs);
  template <bool kChecked>
  static uint32_t lzmaDecodeMatchedLiteral(RangeDecoder& rc, uint16_t* probs,
                                           uint32_t matchByte);
  template <bool kChecked>
  static uint32_t lzmaDecodeLength(RangeDecoder& rc, uint16_t* probs,
                                   uint32_t posState);
  template <bool kChecked>
  static uint32_t lzmaReverseBitTree(RangeDecoder& rc, uint16_t* probs,
                                     int bits);
  template <bool kChecked>
  static uint32_t lzmaDirectBits(RangeDecoder& rc, int bits);

  // Decoder state carried from the bounds-free loop to the checked one.
  struct Symbols {
    uint32_t state;
    uint32_t rep0, rep1, rep2, rep3;  // distances - 1
    uint32_t outPos;
    uint32_t prevByte;
  };
  // Decodes symbols while output is missing and, unless kChecked, while the
  // input holds enough bytes for the longest symbol. Returns an error text
  // for damaged data, else null.
  template <bool kChecked>
  const char* lzmaDecodeSymbols(RangeDecoder& rc, Symbols& s, uint8_t* out,
                                uint32_t outLength);

  LzmaProperties properties_;
  uint16_t* probs_;
  std::vector<uint16_t> ownProbs_;
  size_t inputUsed_ = 0;
  uint32_t outputProduced_ = 0;
};

// Parses the header and decodes the whole stream into out (resized to the
// unpacked size). False with an error text for a bad header or damaged data.
bool lzmaDecodeStream(const uint8_t* stream, size_t length,
                      std::vector<uint8_t>& out, std::string* error,
                      uint32_t outputLimit = kLzmaDefaultOutputLimit);
