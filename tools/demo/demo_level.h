// The demo's world data: the ten levels from their text sources
// (levels/levelN.txt), the pictures of the tile sets and sprites drawn by
// code, and the maths tables. Part of make_demo_data.
#pragma once

#include <string>
#include <vector>

#include "tools/archive_writer.h"

// The archive files of the packs "/sprites" (level sprite slots 0 to 40),
// "/tilesets" (tile sets 0 to 7), "/shapes" (the shapes of the levels that
// have any, in level order), "/maths" (the quarter-wave cosine table and
// the sine table beside it) and "/level0" to "/level9", read from
// source/levels/level0.txt to level9.txt. Throws std::runtime_error for a
// level source that does not hold together (with its line number) and
// whatever the kit's writers refuse.
std::vector<ArchiveEntry> demoWorldFiles(const std::string& source);
