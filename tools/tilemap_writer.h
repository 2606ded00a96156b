// Writers of the game's tile maps for the content kit: the three byte
// arrays of a tile layer. Header: map width and height in cells (signed
// 16-bit little-endian each); cells: 2 bytes per cell row by row (unsigned
// 16-bit little-endian: the tile set's frame or module, 0xFFFF empty);
// flags: 1 byte per cell (1 flip x, 2 flip y).
#pragma once

#include <cstdint>
#include <vector>

struct TileMapSource {
  int width = 0;
  int height = 0;
  std::vector<uint16_t> cells;  // width x height, row by row
  std::vector<uint8_t> flags;   // empty, or width x height
};

// Throw std::invalid_argument for a size outside 0..32767 or cell and flag
// counts that do not match it.
std::vector<uint8_t> writeTileMapHeader(const TileMapSource& map);
std::vector<uint8_t> writeTileMapCells(const TileMapSource& map);
std::vector<uint8_t> writeTileMapFlags(const TileMapSource& map);
