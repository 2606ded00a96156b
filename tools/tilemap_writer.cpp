/*
 * Turns a TileMapSource into its header, cell and flag bytes. The three writers share only
 * cellCount, which checks the size, so they can be called in any order.
 */
#include "tools/tilemap_writer.h"

#include <stdexcept>

namespace {

size_t cellCount(const TileMapSource& map) {
  if (map.width < 0 || map.height < 0 || map.width > 32767 || map.height > 32767)
    throw std::invalid_argument("tile map: size outside 0..32767");
  return size_t(map.width) * size_t(map.height);
}

}  // namespace

std::vector<uint8_t> writeTileMapHeader(const TileMapSource& map) {
  // Called for its range check alone. A width of 300 is stored as 44, 1.
  cellCount(map);
  return {uint8_t(map.width), uint8_t(map.width >> 8), uint8_t(map.height), uint8_t(map.height >> 8)};
}

std::vector<uint8_t> writeTileMapCells(const TileMapSource& map) {
  if (map.cells.size() != cellCount(map)) throw std::invalid_argument("tile map: cell count does not match the size");
  std::vector<uint8_t> out;
  out.reserve(map.cells.size() * 2);
  for (uint16_t c : map.cells) {
    out.push_back(uint8_t(c));
    out.push_back(uint8_t(c >> 8));
  }
  return out;
}

std::vector<uint8_t> writeTileMapFlags(const TileMapSource& map) {
  // Empty flags pass for a map of any size and give an empty array.
  if (!map.flags.empty() && map.flags.size() != cellCount(map))
    throw std::invalid_argument("tile map: flag count does not match the size");
  return map.flags;
}
