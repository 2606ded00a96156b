// The demo's start-up and menu content: the English text pack, the game
// tables, the three sprite fonts and their character map, the screen
// sprites, the two pictures, the sound content types and the sounds. Part
// of make_demo_data; the world's packs are in demo_level.h.
#pragma once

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
// mountains behind, 7 the keep's stone (layers 2 to 4). Frames as
// demoLevelPackFiles' maps use them.
std::vector<uint8_t> demoTileSet(int entry);
// The collision shapes of level `level` (2, 3, 5, 6, 8 or 9; entries 1 to 6
// of the shapes pack): a floor, then a slope up to a plateau.
std::vector<uint8_t> demoShapeEntry(int level);
// The archive files of level `level`'s pack (1 to 9): the actor records (a
// hero on the floor, or the craft on the real-time levels 1, 4 and 7), no
// cinematics, and the tile layers the level has (0, 2, 3, 4 per the
// levels' layer table).
std::vector<ArchiveEntry> demoLevelPackFiles(int level);

// The touch pad's sprite (level sprite slot 40): frames 0 to 27, the pad
// pictures the touch layouts and the help pages name (the cross, the
// direction and fire buttons, the corner buttons).
std::vector<uint8_t> demoTouchSprite();
