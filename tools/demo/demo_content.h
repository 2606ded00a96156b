// The demo's start-up and menu content: the English text pack, the game
// tables, the three sprite fonts and their character map, the screen
// sprites, the two pictures, the sound content types and the sounds. Part
// of make_demo_data; the world's packs are in demo_level.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/archive_writer.h"

// The archive files of "/text_en" (from source/texts_en.txt), "/tables",
// "/fonts" (from source/font_menu.txt, font_text.txt and font_effect.txt),
// "/screens", "/pictures", "soundtypes" and "/sounds". Throws
// std::runtime_error for a text or font source that does not hold together
// (naming the file and line) and whatever the kit's writers refuse.
std::vector<ArchiveEntry> demoContentFiles(const std::string& source);

// The texts of a text source: one "index<TAB>text" line each (blank lines
// and lines starting with '#' are comments; in texts "\n" is a line break
// and "\\" a backslash), every index below the highest given one that no
// line names filled with "#T<index>", and at least minCount texts. Throws
// std::runtime_error, naming the line, for a line without a tab, an index
// that is not a number or is given twice.
std::vector<std::string> parseTextSource(const std::string& text, size_t minCount);

// A level sprite slot's placeholder picture: a box in the slot's own colour
// with a darker outline and the slot number, one collision rectangle and
// animations 0 to 60 (each one frame), so that every animation a behaviour
// names exists.
std::vector<uint8_t> demoPlaceholderSprite(int slot);
// Tile set `entry` (2 to 7) of the tile-set pack, by the levels' layer
// table: 2 the real-time levels' open water and sky (layer 0), 3 the mines'
// rock and 4 their cave wall behind, 5 the ice ridge's snow and 6 its
// mountains behind, 7 the keep's stone (layers 2 to 4). Ground sets (3, 5,
// 7) have the frames top, fill, slope and two props; background sets (2,
// 4, 6) top edge, fill, fill with detail and sky.
std::vector<uint8_t> demoTileSet(int entry);
// The tile set the game loads for each tile layer 0..4 of level `level`
// (-1: the level has no such layer), as the game's own level tables give
// it.
std::array<int, 5> demoLayerTileSets(int level);

// The touch pad's sprite (level sprite slot 40): frames 0 to 27, the pad
// pictures the touch layouts and the help pages name (the cross, the
// direction and fire buttons, the corner buttons).
std::vector<uint8_t> demoTouchSprite();
