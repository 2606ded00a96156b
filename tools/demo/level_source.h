// The demo levels' text sources (tools/demo/levels/levelN.txt): a level's
// tile layers as character grids, its actor records, its collision shapes
// as point lists and its cinematics, a line per item.
//
//   tiles SET C1 C2 ...     names frame k of tile set SET by character Ck
//   layer L W H             tile layer L (0, 2, 3 or 4) of W x H cells; its
//                           H grid lines follow, one character per cell:
//                           '.' an empty cell, any other the tile that the
//                           tiles line of the layer's tile set names
//   actor TYPE ID X Y FLAGS EXTRA [ANIMATION PARAMETERS ...]
//                           one actor record (X, Y in world pixels)
//   shape VALUE X,Y X,Y ... one collision shape: its value (decimal, or
//                           hexadecimal with 0x) and a polyline in world
//                           pixels whose first point is its origin
//   cinematic ID ...        the cinematics (tools/level_writer.h,
//                           CinematicTextReader): one item a line
//                           (cinematic, track, step, move, ...), or a
//                           whole track on one line, e.g.
//                           "cinematic 40 track 1 @0 move 12 320 240
//                           @10 move 12 600 240 sound 3"
//
// Blank lines and lines starting with '#' are comments.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "tools/level_writer.h"

struct DemoLevelSource {
  std::vector<LevelLayerSource> layers;  // ascending layer numbers
  std::vector<LevelActorSource> actors;
  ShapeEntrySource shapes;               // one value per shape
  std::vector<CinematicSource> cinematics;
};

// The level of a text source. layerSets gives, per layer 0..4, the tile set
// the game loads for it on this level (-1: the level has no such layer):
// the source must hold exactly the layers that have a tile set, each grid
// drawn with that set's named tiles. Throws std::runtime_error naming the
// source and line for anything malformed.
DemoLevelSource parseDemoLevel(const std::string& text, const std::string& name, const std::array<int, 5>& layerSets);
