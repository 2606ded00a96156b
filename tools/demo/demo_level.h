// The demo's world data: level 0 from its text source (level0.txt), the
// pictures of its tile sets and sprites drawn by code, and the maths
// tables. Part of make_demo_data.
#pragma once

#include <string>
#include <vector>

#include "tools/archive_writer.h"

// The archive files of the packs "/sprites" (level sprite slots 0, 2, 8,
// 11, 13 and 15; the other slots empty), "/tilesets" (tile sets 0 and 1),
// "/shapes" (entry 0: level 0's shapes), "/maths" (the quarter-wave cosine
// table and the sine table beside it) and "/level0", the level source read
// from source/level0.txt. Throws std::runtime_error for a level source
// that does not hold together (with its line number) and whatever the
// kit's writers refuse.
std::vector<ArchiveEntry> demoWorldFiles(const std::string& source);
