// The sprite loader's parsing stage, shared by the section readers
// (sprite.cpp) and the palette reader (sprite_palette.cpp): sprite data are
// first parsed from a private copy of the bytes into plain tables, every
// count, size and cross-reference checked, and only then turned into the
// runtime arrays of the sprite. Nothing managed is touched while parsing,
// so no element pointer can go stale in the middle of it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/types.h"

class Array;
class ByteArray;
class IntArray;
class ObjectArray;
class ShortArray;

namespace sprite_detail {

// Little-endian reads from a byte range; any read past the end marks the
// reader failed (the value is 0), and the first failure's reason is kept.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t pos;
  std::string error;

  bool failed() const { return !error.empty(); }
  bool fail(std::string why) {
    if (error.empty()) error = std::move(why);
    return false;
  }
  bool need(size_t n) {
    if (failed()) return false;
    if (n > size - pos) return fail("the data end inside a record");
    return true;
  }
  jint u8() { return need(1) ? jint(data[pos++]) : 0; }
  jint s8() { return jint(int8_t(u8())); }
  jint u16() {
    if (!need(2)) return 0;
    jint v = jint(data[pos]) | jint(data[pos + 1]) << 8;
    pos += 2;
    return v;
  }
  jint s16() { return jint(int16_t(uint16_t(u16()))); }
  jint i32() {
    if (!need(4)) return 0;
    uint32_t v = uint32_t(data[pos]) | uint32_t(data[pos + 1]) << 8 | uint32_t(data[pos + 2]) << 16 |
                 uint32_t(data[pos + 3]) << 24;
    pos += 4;
    return jint(v);
  }
  void skip(size_t n) {
    if (need(n)) pos += n;
  }
};

// The palette and module-data block.
struct PaletteBlock {
  bool present = false;
  jint format = 0;
  jint count = 0;   // P, at most 16
  jint colors = 0;  // C, 1..256
  std::vector<std::vector<int32_t>> palettes;
  bool transparency = false;
  bool alpha = false;
  jshort pixelFormat = 0;
  jint indexMask = 0;
  jint indexBits = 0;
  std::vector<int32_t> offsets;  // per module
  std::vector<uint8_t> data;     // every module's bytes end to end
};

// Reads the block for moduleCount modules with the sprite flags; false
// with the reader's reason when it breaks a rule.
bool parsePaletteBlock(Reader& r, jint moduleCount, jint flags, PaletteBlock& block);

// The ARGB colour of one palette entry of a format (see the palette
// formats of sprite.h) and the transparency it implies.
int32_t convertColour(jint format, uint32_t raw, bool* transparency, bool* alpha);

// The sections of sprite data as plain tables. A section whose count is 0
// or negative has empty tables (and gets no arrays).
struct SpriteTables {
  jint flags = 0;
  jint moduleCount = 0;  // as read, negative included
  std::vector<int8_t> moduleKind;
  std::vector<int32_t> moduleColor;
  std::vector<int16_t> moduleWidth, moduleHeight;
  std::vector<int16_t> moduleX, moduleY;  // flag 0x20 only
  std::vector<int16_t> moduleParams;
  std::vector<int16_t> moduleParamIndex;  // (module, first parameter) pairs

  std::vector<uint8_t> fmoduleId;
  std::vector<int16_t> fmoduleX, fmoduleY;
  std::vector<uint8_t> fmoduleFlags;

  jint collisionCount = 0;            // rectangles of the collision block
  std::vector<int16_t> collision16;   // flag 0x400
  std::vector<uint8_t> collision8;
  std::vector<uint8_t> frameModuleCount;
  std::vector<int16_t> frameFirstModule;
  std::vector<int16_t> frameFirstCollision;  // flag 0x8000: frames + 1
  std::vector<int16_t> frameRects16;         // flag 0x400
  std::vector<uint8_t> frameRects8;

  std::vector<uint8_t> aframeFrame, aframeTime;
  std::vector<int16_t> aframeX, aframeY;
  std::vector<uint8_t> aframeFlags;

  std::vector<uint8_t> animFrameCount;
  std::vector<int16_t> animFirstFrame;

  PaletteBlock palettes;

  size_t frameCount() const { return frameModuleCount.size(); }
};

// Parses sprite data from the reader's position: header, the five
// sections, the palette block, and the checks of every cross-reference.
// False with the reader's reason when the data break a rule.
bool parseSpriteTables(Reader& r, SpriteTables& t);

// Plain tables to runtime arrays of the same length (0 included); null
// when memory runs out.
ByteArray* makeBytes(const std::vector<int8_t>& v);
ByteArray* makeBytes(const std::vector<uint8_t>& v);
ShortArray* makeShorts(const std::vector<int16_t>& v);
IntArray* makeInts(const std::vector<int32_t>& v);

}  // namespace sprite_detail
