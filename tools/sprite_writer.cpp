/*
 * Serialises a SpriteSource into the binary sprite layout, section by section, through the byte
 * buffer Out. The source's flags decide both which optional fields appear and how wide the numbers
 * are, and they are written out unchanged near the start, so fields and flags must agree. Values
 * are range-checked before they are narrowed, and a failure throws through bad. Pixel data is a
 * separate step: callers encode each module with encodePixels and store the result in the palette
 * block, which writeSprite copies as it stands.
 */
#include "tools/sprite_writer.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

// Being noreturn, it lets the default branch of a switch end here without giving a result variable
// a value.
[[noreturn]] void bad(const std::string& why) { throw std::invalid_argument("sprite writer: " + why); }

class Out {
 public:
  void u8(uint32_t v) { m_bytes.push_back(uint8_t(v)); }
  void u16(uint32_t v) {
    u8(v);
    u8(v >> 8);
  }
  void u32(uint32_t v) {
    u16(v);
    u16(v >> 16);
  }
  void bytes(const std::vector<uint8_t>& b) { m_bytes.insert(m_bytes.end(), b.begin(), b.end()); }
  // Moves the buffer out rather than copying it, so this is the last call on a writer.
  std::vector<uint8_t> take() { return std::move(m_bytes); }

 private:
  std::vector<uint8_t> m_bytes;
};

void checkCount(size_t n, const char* what) {
  // Counts are read as signed 16-bit values, so 32767 is the largest that stays positive.
  if (n > 0x7FFF) bad(std::string("more than 32767 ") + what);
}

void checkSigned(int v, bool wide, const char* what) {
  // A wide field needs no check because the callers pass values that come from 16-bit members.
  if (!wide && (v < -128 || v > 127)) bad(std::string(what) + " does not fit a byte");
}

void checkUnsigned(unsigned v, bool wide, const char* what) {
  if (!wide && v > 255) bad(std::string(what) + " does not fit a byte");
}

// Keeps the low bits of v, which suits both kinds of value: -1 becomes 0xFF, and an unsigned width
// of 200 becomes 0xC8. The range check has to come first, since the cast would cut a larger value
// silently.
void signedValue(Out& out, int v, bool wide) {
  if (wide)
    out.u16(uint16_t(v));
  else
    out.u8(uint8_t(v));
}

void rect(Out& out, const SpriteRect& r, bool wide, const char* what) {
  checkSigned(r.x, wide, what);
  checkSigned(r.y, wide, what);
  checkUnsigned(r.w, wide, what);
  checkUnsigned(r.h, wide, what);
  signedValue(out, r.x, wide);
  signedValue(out, r.y, wide);
  signedValue(out, r.w, wide);
  signedValue(out, r.h, wide);
}

bool hasColour(uint8_t marker) { return marker != 0x00 && marker != 0xFD; }
bool isTriangle(uint8_t marker) { return marker == 0xFA || marker == 0xF9; }
bool isArc(uint8_t marker) { return marker == 0xFC || marker == 0xFB; }

// Runs of equal indices: (index, length) with length at most limit.
std::vector<std::pair<uint8_t, size_t>> runsOf(const std::vector<uint8_t>& v, size_t limit) {
  std::vector<std::pair<uint8_t, size_t>> runs;
  // A run longer than limit is split: 300 equal values with a limit of 127 give lengths 127, 127
  // and 46. The limit must be at least 1 for the loop to advance. Empty input gives no runs.
  for (size_t i = 0; i < v.size();) {
    size_t j = i;
    while (j < v.size() && v[j] == v[i] && j - i < limit) ++j;
    runs.push_back({v[i], j - i});
    i = j;
  }
  return runs;
}

// The 0x56F2 form: b <= 0x7F then colour (b pixels), or 0x80 + k then k
// single colours. Runs of 3 or more are written as runs.
void runsB(Out& out, const std::vector<uint8_t>& indices) {
  std::vector<uint8_t> literal;
  auto flush = [&]() {
    // The count shares its byte with the 0x80 mark, so one block holds at most 127 colours and
    // longer stretches are cut.
    for (size_t i = 0; i < literal.size(); i += 127) {
      size_t k = std::min<size_t>(127, literal.size() - i);
      out.u8(uint8_t(0x80 + k));
      for (size_t j = 0; j < k; ++j) out.u8(literal[i + j]);
    }
    literal.clear();
  };
  for (auto [index, length] : runsOf(indices, 127)) {
    // A run costs two bytes, so a pair gains nothing over two literals and would break up the
    // block around it. Pending literals are flushed first to keep pixel order. The indices 5 5 5 1
    // 2 2 become 03 05 83 01 02 02.
    if (length >= 3) {
      flush();
      out.u8(uint8_t(length));
      out.u8(index);
    } else {
      literal.insert(literal.end(), length, index);
    }
  }
  // Writes the literals still waiting when the pixels do not end in a run.
  flush();
}

}  // namespace

SpriteModule SpriteModule::image(uint16_t w, uint16_t h) {
  SpriteModule m;
  m.marker = 0x00;
  m.width = w;
  m.height = h;
  return m;
}

SpriteModule SpriteModule::rect(uint32_t colour, uint16_t w, uint16_t h, bool filled) {
  SpriteModule m;
  m.marker = filled ? 0xFE : 0xFF;
  m.colour = colour;
  m.width = w;
  m.height = h;
  return m;
}

SpriteModule SpriteModule::box(uint16_t w, uint16_t h) {
  SpriteModule m;
  m.marker = 0xFD;
  m.width = w;
  m.height = h;
  return m;
}

SpriteModule SpriteModule::arc(uint32_t colour, uint16_t w, uint16_t h, int16_t start, int16_t angle, bool filled) {
  SpriteModule m;
  m.marker = filled ? 0xFB : 0xFC;
  m.colour = colour;
  m.width = w;
  m.height = h;
  m.params = {start, angle};
  return m;
}

// Width and height stay 0 because writeSprite stores no size for triangles, only the four
// parameters.
SpriteModule SpriteModule::triangle(uint32_t colour, int16_t x2, int16_t y2, int16_t x3, int16_t y3, bool filled) {
  SpriteModule m;
  m.marker = filled ? 0xF9 : 0xFA;
  m.colour = colour;
  m.params = {x2, y2, x3, y3};
  return m;
}

std::vector<uint8_t> encodePaletteColour(uint16_t format, uint32_t argb) {
  const uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  const bool transparent = a == 0 || argb == 0x00FF00FF;
  uint32_t v;
  switch (format) {
    case 0x8888:
      return {uint8_t(argb), uint8_t(argb >> 8), uint8_t(argb >> 16), uint8_t(argb >> 24)};
    case 0x4444:
      // Keeps the top four bits of each channel: 0x80FF4020 becomes 0x8F42.
      v = (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4;
      break;
    case 0x5515:
      // The top bit marks an opaque colour, so any nonzero alpha becomes fully opaque. 0xFFFF8000
      // becomes 0xFE00.
      v = (transparent ? 0 : 0x8000) | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
      break;
    case 0x6505:
      // This format has no alpha bit, so one colour value stands for transparent. Colours near
      // magenta can land on it after rounding: 0xFFF803FA also gives 0xF81F, and is moved one blue
      // step down.
      v = transparent ? 0xF81F : (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
      // An opaque colour that would read as the key stays just off it.
      if (!transparent && v == 0xF81F) v = 0xF81E;
      break;
    default:
      bad("unknown palette format");
  }
  return {uint8_t(v), uint8_t(v >> 8)};
}

std::vector<uint8_t> encodePixels(uint16_t pixelFormat, const std::vector<uint8_t>& indices, int colourCount,
                                  const std::vector<uint8_t>& alphas) {
  Out out;
  // Packs the indices as one continuous stream, so a new row can begin in the middle of a byte.
  // Missing pixels in the last byte count as 0: at 4 bits, 1 2 3 becomes 12 30.
  auto packed = [&](unsigned bits) {
    const unsigned perByte = 8 / bits;
    for (size_t i = 0; i < indices.size(); i += perByte) {
      unsigned b = 0;
      for (unsigned k = 0; k < perByte; ++k) {
        unsigned v = i + k < indices.size() ? indices[i + k] : 0;
        if (v >> bits) bad("a colour index does not fit " + std::to_string(bits) + " bits");
        b |= v << (8 - bits * (k + 1));
      }
      out.u8(b);
    }
  };
  switch (pixelFormat) {
    case 0x0200: packed(1); break;
    case 0x0400: packed(2); break;
    case 0x1600: packed(4); break;
    case 0x27F1:
      for (auto [index, length] : runsOf(indices, 127)) {
        // A set top bit announces a run, so an index above 0x7F needs the run form even for a
        // single pixel. The indices 9 9 9 200 4 become 83 09 81 C8 04.
        if (length == 1 && index <= 0x7F) {
          out.u8(index);
        } else {
          out.u8(uint8_t(0x80 + length));
          out.u8(index);
        }
      }
      break;
    case 0x56F2: runsB(out, indices); break;
    case 0x64F0: {
      unsigned bits = 0;
      // Finds the bits needed for the highest index; the remaining bits of the byte hold the
      // length minus 1. With 16 colours that is 4 and 4, so 20 pixels of index 3 become F3 33.
      // With 256 colours no length bits are left and each pixel takes a byte. A count of zero or
      // less is taken as 256, and 8 - bits relies on a count of at most 256.
      for (unsigned v = unsigned(colourCount > 0 ? colourCount : 256) - 1; v; v >>= 1) ++bits;
      const unsigned mask = (1u << bits) - 1;
      const size_t limit = size_t(1) << (8 - bits);
      for (auto [index, length] : runsOf(indices, limit)) {
        if (index > mask) bad("a colour index does not fit the packed runs");
        out.u8(uint8_t((length - 1) << bits | index));
      }
      break;
    }
    case 0xA256: {
      if (alphas.size() != indices.size()) bad("0xA256 needs one alpha per pixel");
      runsB(out, indices);
      for (auto [alpha, length] : runsOf(alphas, 255)) {
        // 0xFE introduces a run, so a lone alpha of that value must be written as a run of one.
        // The alphas 255 255 255 254 10 become FE 03 FF FE 01 FE 0A.
        if (length >= 2 || alpha == 0xFE) {
          out.u8(0xFE);
          out.u8(uint8_t(length));
          out.u8(alpha);
        } else {
          out.u8(alpha);
        }
      }
      break;
    }
    default:
      bad("unknown pixel format");
  }
  return out.take();
}

std::vector<uint8_t> writeSprite(const SpriteSource& s) {
  const bool wideModules = s.flags & 0x10;
  const bool moduleOffsets = s.flags & 0x20;
  const bool wideSizes = s.flags & 0x80;
  const bool wideFrames = s.flags & 0x400;
  const bool measured = s.flags & 0x1000;
  const bool collision = s.flags & 0x8000;
  const bool wideAnim = s.flags & 0x40000;
  const bool pixels = s.flags & 0x1000000;
  checkCount(s.modules.size(), "modules");
  checkCount(s.frameModules.size(), "frame modules");
  checkCount(s.collisionRects.size(), "collision rectangles");
  checkCount(s.frames.size(), "frames");
  checkCount(s.animFrames.size(), "animation frames");
  checkCount(s.anims.size(), "animations");

  Out out;
  out.u16(s.lead);
  out.u32(s.flags);

  out.u16(uint32_t(s.modules.size()));
  for (const SpriteModule& m : s.modules) {
    out.u8(m.marker);
    if (hasColour(m.marker)) out.u32(m.colour);
    if (m.marker == 0x00 && moduleOffsets) {
      out.u16(uint16_t(m.x));
      out.u16(uint16_t(m.y));
    }
    if (!isTriangle(m.marker)) {
      checkUnsigned(m.width, wideModules, "a module width");
      checkUnsigned(m.height, wideModules, "a module height");
      signedValue(out, m.width, wideModules);
      signedValue(out, m.height, wideModules);
    }
    size_t params = isArc(m.marker) ? 2 : isTriangle(m.marker) ? 4 : 0;
    // No parameter count is stored; the marker alone implies it, so a wrong number would shift
    // everything that follows.
    if (m.params.size() != params) bad("a shape module with the wrong number of parameters");
    for (int16_t p : m.params) out.u16(uint16_t(p));
  }

  out.u16(uint32_t(s.frameModules.size()));
  for (const SpriteFrameModule& fm : s.frameModules) {
    // The index has 10 bits, split over two bytes, and the transform has the low 4 bits of the
    // second. Module 600 with transform 5 is stored as 0x58 and, after the offsets, 0x85.
    if (fm.module > 1023) bad("a frame module names a module above 1023");
    if (fm.transform > 15) bad("a frame module transform above 15");
    checkSigned(fm.x, wideFrames, "a frame module offset");
    checkSigned(fm.y, wideFrames, "a frame module offset");
    out.u8(fm.module & 0xFF);
    signedValue(out, fm.x, wideFrames);
    signedValue(out, fm.y, wideFrames);
    out.u8(uint32_t(fm.transform) | uint32_t(fm.module >> 8) << 6);
  }

  if (collision) {
    out.u16(uint32_t(s.collisionRects.size()));
    for (const SpriteRect& r : s.collisionRects) rect(out, r, wideFrames, "a collision rectangle");
  }
  out.u16(uint32_t(s.frames.size()));
  for (const SpriteFrame& f : s.frames) {
    out.u8(f.moduleCount);
    out.u8(0);
    out.u16(uint16_t(f.firstModule));
    if (collision) out.u8(f.rectCount);
  }
  // The boxes form a block of their own after all frame records, which is why the frames are
  // walked a second time.
  if (!measured)
    for (const SpriteFrame& f : s.frames) rect(out, f.box, wideFrames, "a frame box");

  out.u16(uint32_t(s.animFrames.size()));
  for (const SpriteAnimFrame& af : s.animFrames) {
    if (af.frame > 1023) bad("an animation frame names a frame above 1023");
    if (af.transform > 15) bad("an animation frame transform above 15");
    checkSigned(af.x, wideAnim, "an animation frame offset");
    checkSigned(af.y, wideAnim, "an animation frame offset");
    out.u8(af.frame & 0xFF);
    // The index is split as for frame modules, but the duration sits between its low byte and the
    // offsets.
    out.u8(af.time);
    signedValue(out, af.x, wideAnim);
    signedValue(out, af.y, wideAnim);
    out.u8(uint32_t(af.transform) | uint32_t(af.frame >> 8) << 6);
  }

  out.u16(uint32_t(s.anims.size()));
  for (const SpriteAnim& a : s.anims) {
    out.u8(a.frameCount);
    out.u8(0);
    out.u16(uint16_t(a.firstFrame));
  }

  // Without modules the whole block is left out, even when its flag is set.
  if (pixels && !s.modules.empty()) {
    const SpritePaletteBlock& p = s.palettes;
    if (p.palettes.size() > 16) bad("more than 16 palettes");
    // With no palettes the colour count is written as 1, which also passes the range check.
    size_t colours = p.palettes.empty() ? 1 : p.palettes[0].size();
    for (const auto& palette : p.palettes)
      if (palette.size() != colours) bad("palettes of different sizes");
    if (colours < 1 || colours > 256) bad("a palette needs 1 to 256 colours");
    out.u16(p.format);
    out.u8(uint32_t(p.palettes.size()));
    // 256 does not fit a byte and is written as 0; a real count of 0 was rejected above.
    out.u8(uint32_t(colours == 256 ? 0 : colours));
    for (const auto& palette : p.palettes)
      for (uint32_t c : palette) out.bytes(encodePaletteColour(p.format, c));
    out.u16(p.pixelFormat);
    // Sizes and data follow module order with no index, so shape modules need a slot too. An empty
    // one is written as size 0.
    if (p.moduleData.size() != s.modules.size()) bad("module data must be given for every module");
    for (const auto& data : p.moduleData) {
      if (wideSizes) {
        out.u32(uint32_t(data.size()));
      } else {
        // Without the wide flag the size is a signed 16-bit value, so anything larger would read
        // as negative.
        if (data.size() > 0x7FFF) bad("module data above 32767 bytes need flag 0x80");
        out.u16(uint32_t(data.size()));
      }
      out.bytes(data);
    }
  }
  return out.take();
}
