/*
 * Checks pixels or palette indices, lays them out as 8-bit rows in a PngEncodeSpec and leaves the
 * encoding to plat::encodePng. An encoder failure comes back as text and is thrown as
 * std::invalid_argument, like the bad sizes found here.
 */
#include "tools/png_writer.h"

#include <stdexcept>
#include <string>

#include "platform/png.h"

std::vector<uint8_t> writePng(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb) {
  if (width == 0 || height == 0 || width > 65535 || height > 65535)
    throw std::invalid_argument("png: width and height must be 1..65535");
  // The product cannot wrap: 65535 x 65535 is 4294836225, just within 32 bits.
  if (argb.size() != size_t(width) * height) throw std::invalid_argument("png: pixel count does not match the size");
  // One pixel with alpha below 0xFF makes the whole picture RGBA, since the colour type holds for
  // every row.
  bool opaque = true;
  for (uint32_t p : argb) opaque = opaque && (p >> 24) == 0xFF;
  plat::PngEncodeSpec spec;
  spec.width = width;
  spec.height = height;
  spec.colourType = opaque ? 2 : 6;
  spec.bitDepth = 8;
  spec.rows.reserve(argb.size() * (opaque ? 3 : 4));
  for (uint32_t p : argb) {
    // Alpha moves from first to last: 0x80112233 is stored as 11 22 33 80.
    spec.rows.push_back(uint8_t(p >> 16));
    spec.rows.push_back(uint8_t(p >> 8));
    spec.rows.push_back(uint8_t(p));
    if (!opaque) spec.rows.push_back(uint8_t(p >> 24));
  }
  std::vector<uint8_t> out;
  std::string error;
  if (!plat::encodePng(spec, &out, &error)) throw std::invalid_argument("png: " + error);
  return out;
}

std::vector<uint8_t> writePalettePng(uint32_t width, uint32_t height, const std::vector<uint32_t>& palette,
                                     const std::vector<uint8_t>& indices) {
  if (width == 0 || height == 0 || width > 65535 || height > 65535)
    throw std::invalid_argument("png: width and height must be 1..65535");
  if (palette.empty() || palette.size() > 256) throw std::invalid_argument("png: a palette has 1..256 colours");
  if (indices.size() != size_t(width) * height) throw std::invalid_argument("png: pixel count does not match the size");
  for (uint8_t i : indices)
    if (i >= palette.size()) throw std::invalid_argument("png: a pixel's index is outside the palette");
  plat::PngEncodeSpec spec;
  spec.width = width;
  spec.height = height;
  spec.colourType = 3;
  spec.bitDepth = 8;
  bool opaque = true;
  for (uint32_t c : palette) {
    spec.palette.push_back(uint8_t(c >> 16));
    spec.palette.push_back(uint8_t(c >> 8));
    spec.palette.push_back(uint8_t(c));
    opaque = opaque && (c >> 24) == 0xFF;
  }
  // One alpha per palette colour, in palette order; the list stays empty when all are opaque.
  if (!opaque)
    for (uint32_t c : palette) spec.transparency.push_back(uint8_t(c >> 24));
  // At 8 bits per pixel an index is one byte, so the indices already are the rows.
  spec.rows = indices;
  std::vector<uint8_t> out;
  std::string error;
  if (!plat::encodePng(spec, &out, &error)) throw std::invalid_argument("png: " + error);
  return out;
}
