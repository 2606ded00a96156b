// Writer of PNG pictures for the content kit: ARGB pixels (0xAARRGGBB, row
// by row, top row first) as a PNG file. Pictures whose pixels are all
// opaque are stored as 8-bit RGB, the others as 8-bit RGBA, so the
// program's decoder gives back exactly the pixels given.
#pragma once

#include <cstdint>
#include <vector>

// Throws std::invalid_argument for a width or height of 0 or above 65535,
// a pixel count that does not match the size, or an encoder failure.
std::vector<uint8_t> writePng(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb);

// A palette PNG (colour type 3, 8 bits per pixel): palette colours as
// 0xAARRGGBB (alphas other than 0xFF go to a tRNS chunk), one palette
// index per pixel, row by row. Throws std::invalid_argument for a size
// outside 1..65535, an empty palette or one above 256 colours, a pixel
// count that does not match, or an index outside the palette.
std::vector<uint8_t> writePalettePng(uint32_t width, uint32_t height, const std::vector<uint32_t>& palette,
                                     const std::vector<uint8_t>& indices);
