// The demo's promotion data file ("promo.dat"): language "en", the items
// "item0" and "item1", lists of the names "new" and "all", the texts of
// source/promo_en.txt, a palette glyph sheet for codes 32-130 made from the
// glyphs of source/font_text.txt, and pictures drawn by code. Part of
// make_demo_data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Throws std::runtime_error for a source that does not hold together and
// whatever the kit's writers refuse.
std::vector<uint8_t> demoPromoFile(const std::string& source);
