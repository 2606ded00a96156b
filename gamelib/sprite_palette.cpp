// Palettes, the palette and module-data block, and the module pixel
// decoder.
#include <cstring>
#include <string>
#include <vector>

#include "classlib/string.h"
#include "gamelib/sprite.h"
#include "gamelib/sprite_internal.h"
#include "platform/log.h"
#include "runtime/translated.h"

namespace sprite_detail {

namespace {

// Copies a vector into a new runtime array whose elements must have the same size as T, since the
// bytes are copied raw. The array is created before the pin is taken, because nothing may allocate
// while the data heap is pinned. Returns null when creation fails; an empty vector gives an empty
// array and skips the copy.
template <class A, class T>
A* makeArray(const std::vector<T>& v) {
  A* a = A::create(jint(v.size()));
  if (!a || v.empty()) return a;
  DataHeapPin pin;
  memcpy(a->elements(), v.data(), v.size() * sizeof(T));
  return a;
}

}  // namespace

ByteArray* makeBytes(const std::vector<int8_t>& v) { return makeArray<ByteArray>(v); }
ByteArray* makeBytes(const std::vector<uint8_t>& v) { return makeArray<ByteArray>(v); }
ShortArray* makeShorts(const std::vector<int16_t>& v) { return makeArray<ShortArray>(v); }
IntArray* makeInts(const std::vector<int32_t>& v) { return makeArray<IntArray>(v); }

// Turns one raw palette entry into 0xAARRGGBB. The two flags are set but never cleared here, so
// they accumulate over a whole block: transparency means some entry is not fully opaque, alpha
// that some entry lies strictly between clear and opaque.
int32_t convertColour(jint format, uint32_t raw, bool* transparency, bool* alpha) {
  switch (format) {
    case Bsprite::kPalette8888: {
      uint32_t a = raw >> 24;
      if (a != 0xFF) *transparency = true;
      if (a != 0 && a != 0xFF) *alpha = true;
      return int32_t(raw);
    }
    case Bsprite::kPalette4444: {
      uint32_t a = (raw >> 12) & 0xF, r = (raw >> 8) & 0xF, g = (raw >> 4) & 0xF, b = raw & 0xF;
      if (a != 0xF) *transparency = true;
      if (a != 0 && a != 0xF) *alpha = true;
      // Multiplying by 17 repeats the 4-bit value in both halves of the byte, so 0xF becomes 0xFF
      // and 0x8 becomes 0x88; a plain shift would never reach full intensity.
      return int32_t((a * 17) << 24 | (r * 17) << 16 | (g * 17) << 8 | b * 17);
    }
    case Bsprite::kPalette5515: {
      uint32_t a = (raw & 0x8000) ? 0xFF : 0;
      if (!a) *transparency = true;
      uint32_t c = a << 24 | ((raw >> 10) & 0x1F) << 19 | ((raw >> 5) & 0x1F) << 11 | (raw & 0x1F) << 3;
      // Raw 0x7C1F, magenta with the opaque bit clear, expands to exactly this value and is
      // replaced by the common transparent colour. The same magenta with the bit set (0xFC1F)
      // stays an opaque colour.
      return c == 0x00F800F8u ? Bsprite::kTransparent : int32_t(c);
    }
    case Bsprite::kPalette6505: {
      if (raw == 0xF81F) {
        *transparency = true;
        return Bsprite::kTransparent;
      }
      return int32_t(0xFF000000u | ((raw >> 11) & 0x1F) << 19 | ((raw >> 5) & 0x3F) << 10 | (raw & 0x1F) << 3);
    }
    default:
      return 0;
  }
}

// Reads the header, the palettes, the pixel format and then each module's size and bytes into
// block without touching the sprite, so a malformed block leaves the sprite as it was. On success
// r.pos stands just past the last module's bytes.
bool parsePaletteBlock(Reader& r, jint moduleCount, jint flags, PaletteBlock& block) {
  block.format = r.u16();
  block.count = r.u8();
  block.colors = r.u8();
  if (r.failed()) return false;
  // The colour count is stored in one byte, so a full palette of 256 is written as 0.
  if (block.colors == 0) block.colors = 256;
  if (block.count > Bsprite::kMaxPalettes)
    return r.fail("palette count " + std::to_string(block.count) + " above 16");
  const int bytesPerColour = block.format == Bsprite::kPalette8888 ? 4
                             : block.format == Bsprite::kPalette4444 || block.format == Bsprite::kPalette5515 ||
                                       block.format == Bsprite::kPalette6505
                                 ? 2
                                 : 0;
  block.palettes.assign(size_t(block.count), std::vector<int32_t>(size_t(block.colors)));
  for (auto& palette : block.palettes) {
    if (bytesPerColour == 0) continue;  // an unknown format gives zero colours
    for (int32_t& colour : palette) {
      uint32_t raw = bytesPerColour == 4 ? uint32_t(r.i32()) : uint32_t(r.u16());
      colour = convertColour(block.format, raw, &block.transparency, &block.alpha);
    }
    if (r.failed()) return false;
  }
  block.pixelFormat = jshort(r.s16());
  if (r.failed()) return false;
  const jint format = uint16_t(block.pixelFormat);
  if (format == Bsprite::kPixelsAlpha) block.transparency = block.alpha = true;
  // Finds the smallest bit width that holds the highest colour index: 16 colours give 4 bits and
  // mask 15, 17 colours give 5 bits and mask 31. A single colour gives 0 bits and mask 0.
  if (format == Bsprite::kPixelsPacked || format == Bsprite::kPixelsNoDecoder) {
    jint mask = 1, bits = 0;
    for (jint v = block.colors - 1; v != 0; v >>= 1) {
      mask <<= 1;
      ++bits;
    }
    block.indexMask = mask - 1;
    block.indexBits = bits;
  }
  const bool wideSizes = flags & Bsprite::kFlagWideDataSizes;
  size_t total = 0;
  block.offsets.resize(size_t(moduleCount > 0 ? moduleCount : 0));
  const size_t start = r.pos;
  // First pass: checks every size and that its bytes exist, and records where each module will
  // start once the size fields are dropped. Sizes 10, 0 and 6 give offsets 0, 10 and 10 and a
  // total of 16.
  for (int32_t& offset : block.offsets) {
    jint size = wideSizes ? r.i32() : r.s16();
    if (r.failed()) return false;
    if (size < 0) return r.fail("a negative module data size");
    offset = int32_t(total);
    r.skip(size_t(size));
    if (r.failed()) return false;
    total += size_t(size);
  }
  // Second pass: every module's bytes end to end.
  block.data.reserve(total);
  r.pos = start;
  // The sizes are read again without checks, which is sound because the first pass has already
  // walked the same bytes successfully.
  for (size_t i = 0; i < block.offsets.size(); ++i) {
    jint size = wideSizes ? r.i32() : r.s16();
    block.data.insert(block.data.end(), r.data + r.pos, r.data + r.pos + size);
    r.pos += size_t(size);
  }
  block.present = true;
  return true;
}

}  // namespace sprite_detail

using sprite_detail::PaletteBlock;
using sprite_detail::Reader;

// Moves a parsed block into the sprite's runtime arrays. The palette table is created once with
// kMaxPalettes slots and reused by later loads, which is why the parser must refuse larger counts.
// False means that an array could not be created.
bool Bsprite::storePaletteBlock(const PaletteBlock& block) {
  if (isNullRef(m_palettes)) {
    m_palettes = ObjectArray::create(0, kMaxPalettes);
    if (!m_palettes) return false;
  }
  for (jint p = 0; p < block.count; ++p) {
    IntArray* colours = sprite_detail::makeInts(block.palettes[size_t(p)]);
    if (!colours) return false;
    m_palettes->set(p, colours);
  }
  m_paletteCount = block.count;
  m_paletteColors = block.colors;
  // The flags are raised but not lowered, so a block without transparency leaves an earlier
  // setting in place.
  if (block.transparency) m_hasTransparency = 1;
  if (block.alpha) m_hasAlpha = 1;
  m_pixelFormat = block.pixelFormat;
  m_indexMask = block.indexMask;
  m_indexBits = block.indexBits;
  m_moduleDataOffset = sprite_detail::makeInts(block.offsets);
  m_moduleData = sprite_detail::makeBytes(block.data);
  return m_moduleDataOffset && m_moduleData;
}

// Returns the position after the block, or -1 when it is malformed or memory runs out. When the
// sprite's flags announce no pixel data, or pos lies outside the array, pos comes back unchanged
// and nothing is read.
jint Bsprite::readPalettes(jint pos, ByteArray* data) {
  if (!nullCheck(data) || !(m_flags & kFlagPixelData) || pos < 0 || pos >= data->m_length) return pos;
  std::vector<uint8_t> bytes;
  {
    // The bytes are copied out so that the pin can be released before parsing and storing, which
    // create arrays. The whole array is copied, not just the part from pos, so that r.pos remains
    // an index into the caller's data.
    DataHeapPin pin;
    if (data->m_data) {
      const auto* p = reinterpret_cast<const uint8_t*>(data->elements());
      bytes.assign(p, p + data->m_length);
    }
  }
  Reader r{bytes.data(), bytes.size(), size_t(pos), {}};
  PaletteBlock block;
  if (!sprite_detail::parsePaletteBlock(r, m_moduleCount, m_flags, block)) {
    logPrintf("Bsprite::readPalettes: bad palette block: %s (byte %d)", r.error.c_str(), int(r.pos));
    return -1;
  }
  if (!storePaletteBlock(block)) {
    logPrintf("Bsprite::readPalettes: no memory for the palettes");
    return -1;
  }
  return jint(r.pos);
}

// ----------------------------------------------------------- palettes

IntArray* Bsprite::paletteAt(jint p, const char* what) {
  // The table can have more slots than the sprite has palettes, so the index is checked against
  // both the count and the array length. The caller's name goes into the log through what.
  ObjectArray* palettes = m_palettes;
  if (isNullRef(palettes) || p < 0 || p >= m_paletteCount || p >= palettes->m_length || !palettes->m_data) {
    logPrintf("Bsprite::%s: the sprite has no palette %d", what, int(p));
    return nullptr;
  }
  auto* colours = static_cast<IntArray*>(palettes->get(p));
  if (isNullRef(colours)) {
    logPrintf("Bsprite::%s: palette %d is not loaded", what, int(p));
    return nullptr;
  }
  return colours;
}

// An index out of range is ignored and the current palette stays selected.
void Bsprite::setPalette(jint index) {
  if (index >= 0 && index < m_paletteCount) m_currentPalette = index;
}

namespace {

// Neither magenta nor fully transparent.
bool isVisible(uint32_t c) { return (c & 0xFFFFFF) != 0xFF00FF && (c >> 24) != 0; }

}  // namespace

// Rewrites the alpha of a palette in place; pixels already decoded keep their old colours. With
// hasAlpha the existing alpha is scaled by alpha / 256, so alpha 128 turns 0x80 into 0x40.
// Otherwise alpha replaces the old value, and with hasTransparency magenta and fully clear entries
// are left alone so that they stay invisible.
void Bsprite::setPaletteAlpha(jint palette, jint alpha, jboolean hasTransparency, jboolean hasAlpha) {
  IntArray* colours = paletteAt(palette, "setPaletteAlpha");
  if (!colours || !colours->m_data) return;
  DataHeapPin pin;
  auto* c = reinterpret_cast<uint32_t*>(colours->elements());
  const uint32_t a = uint32_t(alpha);
  for (jint i = colours->m_length - 1; i >= 0; --i) {
    if (hasAlpha)
      c[i] = (c[i] & 0xFFFFFF) | (((a * (c[i] >> 24)) >> 8) & 0xFF) << 24;
    else if (!hasTransparency || isVisible(c[i]))
      c[i] = (c[i] & 0xFFFFFF) | a << 24;
  }
}

// Gives every visible entry the colour rgb and takes its alpha from the entry's old blue byte:
// 0xFF202080 tinted with 0xFF0000 becomes 0x80FF0000. The old colour is lost, so a second tint
// would take its alpha from the first tint's blue.
void Bsprite::tintPalette(jint palette, jint rgb) {
  m_hasTransparency = 1;
  IntArray* colours = paletteAt(palette, "tintPalette");
  if (!colours || !colours->m_data) return;
  DataHeapPin pin;
  auto* c = reinterpret_cast<uint32_t*>(colours->elements());
  for (jint i = 0; i < colours->m_length; ++i)
    if (isVisible(c[i])) c[i] = (uint32_t(rgb) & 0xFFFFFF) | (c[i] & 0xFF) << 24;
}

// Uses the red byte of each source entry as the alpha of the entry with the same index: a source
// of 0xFF400000 gives alpha 0x40. Invisible entries are skipped, and entries beyond the shorter
// palette keep their alpha.
void Bsprite::alphaFromPalette(jint palette, jint source) {
  m_hasTransparency = 1;
  m_hasAlpha = 1;
  IntArray* colours = paletteAt(palette, "alphaFromPalette");
  IntArray* from = paletteAt(source, "alphaFromPalette");
  if (!colours || !from || !colours->m_data || !from->m_data) return;
  DataHeapPin pin;
  auto* c = reinterpret_cast<uint32_t*>(colours->elements());
  const auto* s = reinterpret_cast<const uint32_t*>(from->elements());
  const jint n = colours->m_length < from->m_length ? colours->m_length : from->m_length;
  for (jint i = 0; i < n; ++i)
    if (isVisible(c[i])) c[i] = (c[i] & 0xFFFFFF) | ((s[i] >> 16) & 0xFF) << 24;
}

// ------------------------------------------------------------ decoding

namespace {

// One module's decoding into the work buffer. Every colour index is
// checked against the palette and every byte against the module's data;
// runs stop at the module's last pixel.
struct PixelDecoder {
  // decodeModulePixelsBounded fills these fields by position, so their order must match its
  // initialiser. The pointers refer to array storage and hold only while that method's pin does.
  const uint8_t* src;
  size_t length;
  size_t pos = 0;
  const int32_t* palette;
  uint32_t colours;
  int32_t* out;
  uint32_t n;
  uint32_t written = 0;
  const char* error = nullptr;

  // Keeps the first reason and returns false, so that callers can pass the failure straight up.
  bool fail(const char* why) {
    if (!error) error = why;
    return false;
  }
  bool next(uint32_t* b) {
    if (pos >= length) return fail("the module's data end early");
    *b = src[pos++];
    return true;
  }
  bool colour(uint32_t index, int32_t* c) {
    if (index >= colours) return fail("a colour index beyond the palette");
    *c = palette[index];
    return true;
  }
  // count pixels of one colour index, stopping at the module's end.
  bool run(uint32_t count, uint32_t index) {
    // An empty run succeeds before its colour index is checked, so a zero count with an index
    // beyond the palette is harmless.
    if (count == 0) return true;
    int32_t c;
    if (!colour(index, &c)) return false;
    for (; count > 0 && written < n; --count) out[written++] = c;
    return true;
  }

  // pixelsPerByte of bits each, high bits first; every pixel of the last
  // byte is written (the buffer holds the rounding, 40,960 being a
  // multiple of 8).
  bool packed(uint32_t bits) {
    const uint32_t perByte = 8 / bits;
    // Rounds up to whole bytes: 10 pixels at 1 bit need 2 bytes, and 16 pixels are written. The
    // padding bits go through the palette check as well.
    const uint32_t bytes = (n + perByte - 1) / perByte;
    if (bytes > length) return fail("the module's data end early");
    const uint32_t mask = (1u << bits) - 1;
    for (uint32_t i = 0; i < bytes; ++i) {
      const uint32_t b = src[i];
      for (int shift = 8 - int(bits); shift >= 0; shift -= int(bits)) {
        int32_t c;
        if (!colour((b >> shift) & mask, &c)) return false;
        out[written++] = c;
      }
    }
    pos = bytes;
    return true;
  }

  // 0x27F1: b <= 0x7F one pixel of b; else b - 128 pixels of the next byte.
  bool runsA() {
    // Byte 0x05 gives one pixel of index 5; 0x83 followed by 0x07 gives three pixels of index 7.
    // Each turn consumes at least one byte, so the loop ends even on data made of empty runs.
    while (written < n) {
      uint32_t b, c;
      if (!next(&b)) return false;
      if (b <= 0x7F) {
        if (!run(1, b)) return false;
      } else if (!next(&c) || !run(b - 128, c)) {
        return false;
      }
    }
    return true;
  }

  // 0x56F2: b <= 0x7F then a colour: b pixels of it; else b - 128 single
  // colour indices.
  bool runsB() {
    // Bytes 0x03, 0x07 give three pixels of index 7; 0x82, 0x04, 0x05 give one pixel of 4 and one
    // of 5.
    while (written < n) {
      uint32_t b, c;
      if (!next(&b)) return false;
      if (b <= 0x7F) {
        if (!next(&c) || !run(b, c)) return false;
      } else {
        // All announced indices are read even once the module is full, which leaves pos at the
        // true end of the colour stream, where withAlpha goes on reading.
        for (uint32_t k = b - 128; k > 0; --k)
          if (!next(&c) || !run(1, c)) return false;
      }
    }
    return true;
  }

  // 0x64F0: each byte a run of (b >> bits) + 1 pixels of b & mask.
  bool packedRuns(uint32_t bits, uint32_t mask) {
    // With 4 bits and mask 15, byte 0x25 is a run of three pixels of index 5. The added 1 means
    // that no byte is wasted on an empty run.
    while (written < n) {
      uint32_t b;
      if (!next(&b)) return false;
      if (!run((b >> bits) + 1, b & mask)) return false;
    }
    return true;
  }

  // 0xA256: the colours in the 0x56F2 form, then the alpha stream: 0xFE,
  // k, a sets the alpha of the next k pixels; any other byte a of one.
  bool withAlpha() {
    // The colours must be complete first, because the alpha stream follows them directly and
    // overwrites the alpha that came from the palette. Since 0xFE is the run marker, a single
    // pixel of alpha 0xFE has to be written as 0xFE, 1, 0xFE.
    if (!runsB()) return false;
    uint32_t p = 0;
    while (p < n) {
      uint32_t b, k, a;
      if (!next(&b)) return false;
      if (b == 0xFE) {
        if (!next(&k) || !next(&a)) return false;
      } else {
        k = 1;
        a = b;
      }
      for (; k > 0 && p < n; --k, ++p)
        out[p] = int32_t((uint32_t(out[p]) & 0xFFFFFF) | a << 24);
    }
    return true;
  }
};

}  // namespace

// For callers that do not know the module's length: everything from offset to the end of the array
// is offered, and the decoder stops once the pixels are complete.
bool Bsprite::decodeModulePixels(ByteArray* data, jint offset, jint w, jint h) {
  return decodeModulePixelsBounded(data, offset, isNullRef(data) ? 0 : data->m_length - offset, w, h);
}

// Decodes w x h pixels into the shared work buffer through the current palette. The format comes
// from m_pixelFormat, and after a failure part of the buffer may already be overwritten.
bool Bsprite::decodeModulePixelsBounded(ByteArray* data, jint offset, jint length, jint w, jint h) {
  ObjectArray* palettes = m_palettes;
  if (isNullRef(palettes) || m_currentPalette < 0 || m_currentPalette >= palettes->m_length || !palettes->m_data)
    return false;
  auto* palette = static_cast<IntArray*>(palettes->get(m_currentPalette));
  if (isNullRef(palette)) return false;
  // The product is formed in 64 bits because two 16-bit sizes can overflow a jint and slip under
  // the limit.
  const int64_t n = w > 0 && h > 0 ? int64_t(w) * h : 0;
  if (n > kWorkBufferSize) {
    logPrintf("Bsprite::decodeModulePixels: a module of %d x %d exceeds the %d-pixel work buffer", int(w), int(h),
              int(kWorkBufferSize));
    return false;
  }
  IntArray* work = workBuffer();
  if (!work || work->m_length < kWorkBufferSize) return false;
  // A module without area succeeds before data is looked at, so it may come with no data at all.
  if (n == 0) return true;
  if (!nullCheck(data)) return false;
  if (offset < 0 || offset > data->m_length || length < 0) {
    logPrintf("Bsprite::decodeModulePixels: module data at %d lie outside the data", int(offset));
    return false;
  }
  if (length > data->m_length - offset) length = data->m_length - offset;
  // The format is held as a signed short; 0xA256 would read as -23978 and match no case without
  // the conversion.
  const jint format = uint16_t(m_pixelFormat);
  const char* error = nullptr;
  {
    // Nothing below allocates or calls out.
    DataHeapPin pin;
    PixelDecoder d{reinterpret_cast<const uint8_t*>(data->elements()) + offset,
                   size_t(length),
                   0,
                   palette->elements(),
                   uint32_t(palette->m_data ? palette->m_length : 0),
                   work->elements(),
                   uint32_t(n)};
    switch (format) {
      case kPixels1Bit: d.packed(1); break;
      case kPixels2Bit: d.packed(2); break;
      case kPixels4Bit: d.packed(4); break;
      case kPixelsRunsA: d.runsA(); break;
      case kPixelsRunsB: d.runsB(); break;
      // Masking with 31 keeps the shift count within what a 32-bit shift allows.
      case kPixelsPacked: d.packedRuns(uint32_t(m_indexBits) & 31, uint32_t(m_indexMask)); break;
      case kPixelsAlpha: d.withAlpha(); break;
      default: break;  // no decoder: nothing is written
    }
    // The reason is carried out of the block so that logging happens after the pin is released.
    error = d.error;
  }
  if (error) {
    logPrintf("Bsprite::decodeModulePixels: %s (format 0x%04X, %d x %d)", error, unsigned(format), int(w), int(h));
    return false;
  }
  return true;
}

// Decodes a module of the sprite's own data. The result is the shared work buffer, not a fresh
// array, so it must be used before the next decode overwrites it. Null means no data, a bad index
// or a failed decode.
IntArray* Bsprite::decodeModule(jint module) {
  ByteArray* data = m_moduleData;
  IntArray* offsets = m_moduleDataOffset;
  if (isNullRef(data) || isNullRef(offsets)) return nullptr;
  if (module < 0 || module >= m_moduleCount || module >= offsets->m_length || isNullRef(m_moduleWidth) ||
      isNullRef(m_moduleHeight) || module >= m_moduleWidth->m_length || module >= m_moduleHeight->m_length) {
    logPrintf("Bsprite::decodeModule: no module %d", int(module));
    return nullptr;
  }
  const jint start = (*offsets)[module];
  // A module ends where the next one starts, and the last one at the end of the data. With offsets
  // 0, 10, 10 and 16 bytes, module 1 is empty and module 2 has 6 bytes.
  const jint end = module + 1 < offsets->m_length ? (*offsets)[module + 1] : data->m_length;
  const jint w = (*m_moduleWidth)[module] & 0xFFFF;
  const jint h = (*m_moduleHeight)[module] & 0xFFFF;
  if (!decodeModulePixelsBounded(data, start, end - start, w, h)) return nullptr;
  return s_workBuffer;
}
