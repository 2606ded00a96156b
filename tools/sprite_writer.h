// Writer of sprite data for the content kit: modules of every marker, frame
// modules, frames with collision rectangles and bounding boxes, animation
// frames, animations, and the palette block with the module pixels in
// every pixel encoding. The layout is the one the game's sprite loader
// reads (little-endian throughout):
//
//   2 bytes (not read), flags (32 bits), then the sections
//   modules:        int16 count; per module marker, [colour int32],
//                   [x, y int16 (image modules, flag 0x20)], [w, h: u16
//                   with flag 0x10, else u8], [parameters int16]
//   frame modules:  int16 count; module index bits 0-7, x, y (int16 with
//                   flag 0x400, else int8), flags (bits 6-7: index bits 8-9)
//   frames:         [flag 0x8000: int16 rectangle count, rectangles x, y, w,
//                   h (16-bit with flag 0x400, else bytes)]; int16 count;
//                   per frame u8 module count, 1 spare byte, int16 first
//                   frame module, [flag 0x8000: u8 rectangle count]; then,
//                   unless flag 0x1000, every frame's box x, y, w, h
//   animation frames: int16 count; frame bits 0-7, u8 duration, x, y
//                   (int16 with flag 0x40000, else int8), flags
//   animations:     int16 count; u8 frame count, 1 spare byte, int16 first
//   [flag 0x1000000 and modules: palette format u16, palette count u8,
//   colours per palette u8 (0 = 256), the colours, pixel format u16, then
//   per module its data size (int32 with flag 0x80, else int16) and data]
#pragma once

#include <cstdint>
#include <vector>

struct SpriteModule {
  // 0x00 image, 0xFF outline rectangle, 0xFE filled rectangle, 0xFD empty
  // box, 0xFC arc outline, 0xFB filled arc, 0xFA triangle outline, 0xF9
  // filled triangle.
  uint8_t marker = 0x00;
  uint32_t colour = 0;  // ARGB, shapes other than the empty box
  int16_t x = 0, y = 0;  // image modules with flag 0x20
  uint16_t width = 0, height = 0;
  // Arcs: start angle, arc angle; triangles: x2, y2, x3, y3.
  std::vector<int16_t> params;

  static SpriteModule image(uint16_t w, uint16_t h);
  static SpriteModule rect(uint32_t colour, uint16_t w, uint16_t h, bool filled = false);
  static SpriteModule box(uint16_t w, uint16_t h);
  static SpriteModule arc(uint32_t colour, uint16_t w, uint16_t h, int16_t start, int16_t angle, bool filled = false);
  static SpriteModule triangle(uint32_t colour, int16_t x2, int16_t y2, int16_t x3, int16_t y3, bool filled = false);
};

struct SpriteFrameModule {
  uint16_t module = 0;  // 0..1023
  int16_t x = 0, y = 0;
  uint8_t transform = 0;  // bits 0-3 of the flags byte
};

struct SpriteRect {
  int16_t x = 0, y = 0;
  uint16_t w = 0, h = 0;
};

struct SpriteFrame {
  uint8_t moduleCount = 0;
  int16_t firstModule = 0;
  uint8_t rectCount = 0;  // flag 0x8000
  SpriteRect box;         // stored unless flag 0x1000
};

struct SpriteAnimFrame {
  uint16_t frame = 0;  // 0..1023
  uint8_t time = 0;
  int16_t x = 0, y = 0;
  uint8_t transform = 0;  // bits 0-3 of the flags byte
};

struct SpriteAnim {
  uint8_t frameCount = 0;
  int16_t firstFrame = 0;
};

struct SpritePaletteBlock {
  uint16_t format = 0x8888;  // 0x8888, 0x4444, 0x5515 or 0x6505
  // ARGB colours, converted to the format; every palette the same size.
  std::vector<std::vector<uint32_t>> palettes;
  uint16_t pixelFormat = 0x1600;
  // Each module's encoded pixels (see encodePixels), one per module.
  std::vector<std::vector<uint8_t>> moduleData;
};

struct SpriteSource {
  uint16_t lead = 0;  // the two bytes the loader skips
  uint32_t flags = 0;
  std::vector<SpriteModule> modules;
  std::vector<SpriteFrameModule> frameModules;
  std::vector<SpriteRect> collisionRects;  // flag 0x8000
  std::vector<SpriteFrame> frames;
  std::vector<SpriteAnimFrame> animFrames;
  std::vector<SpriteAnim> anims;
  // Written when flag 0x1000000 is set and there are modules.
  SpritePaletteBlock palettes;
};

// Throws std::invalid_argument for a count above 32767, a module or frame
// index above 1023, a size that does not fit its field, palettes of
// different sizes or more than 16 or 256 colours, or module data missing
// or too large for the 16-bit size field.
std::vector<uint8_t> writeSprite(const SpriteSource& sprite);

// One colour in a palette format: 4 bytes (0x8888) or 2 (the others),
// little-endian. Colours with alpha 0 (and 0x00FF00FF) become the
// format's transparent value.
std::vector<uint8_t> encodePaletteColour(uint16_t format, uint32_t argb);

// The pixels of a module, given as colour indices row by row, in a pixel
// format: 0x0200, 0x0400 and 0x1600 packed 1, 2 and 4 bits (high bits
// first), 0x27F1 and 0x56F2 run-length, 0x64F0 packed runs (the index
// width follows from colourCount as the loader derives it), 0xA256 the
// 0x56F2 colours followed by an alpha stream of alphas (one per pixel).
// Throws std::invalid_argument for an index that the format cannot hold,
// alphas of the wrong size, or an unknown format.
std::vector<uint8_t> encodePixels(uint16_t pixelFormat, const std::vector<uint8_t>& indices, int colourCount = 256,
                                  const std::vector<uint8_t>& alphas = {});
