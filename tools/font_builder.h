// The font builder of the content kit: a sprite font and its character
// map from a small text file of glyph rows.
//
// Font source (UTF-8 text, one statement a line; blank lines and lines
// starting with ';' are comments):
//   height N        line height in pixels (every glyph has N rows)
//   baseline N      rows of a glyph above the baseline (0..height)
//   linespacing N   pixels between lines (default 0)
//   space N         width of the space character
//   gap N           pixels after each glyph (default 1)
//   palette C1 C2 … one palette: the RRGGBB (or AARRGGBB) colours of ink
//                   1, 2, 3 (at least one colour; every palette the same
//                   count); the first palette line is palette 0
//   char X          a glyph for character X (one character, or U+XXXX),
//                   followed by its `height` rows of equal width made of
//                   '.' (transparent), '#' (ink 1), '+' (ink 2), '*' (ink
//                   3)
//
// The sprite: module 0 an empty box, then one image module per glyph (4-bit
// pixels over the palettes, index 0 transparent); frame 0 the metric
// markers (three empty boxes at y -baseline, -baseline + height and that +
// linespacing), frame 1 the unknown character (the glyph of '?' when there
// is one, else an empty cell as wide as the space), then one frame per
// glyph in source order: an empty box at x = glyph width + gap (the
// advance), then the glyph at (0, -baseline). The space is a frame of one
// empty box at x = space. The character map sends each character to its
// frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/sprite_writer.h"

struct FontGlyph {
  char16_t ch = 0;
  int width = 0;
  std::vector<uint8_t> indices;  // width x height ink indices, row by row
};

struct FontSource {
  int height = 0;
  int baseline = 0;
  int lineSpacing = 0;
  int spaceWidth = 0;
  int gap = 1;
  std::vector<std::vector<uint32_t>> palettes;  // ARGB of ink 1, 2, ...
  std::vector<FontGlyph> glyphs;
};

// Throws std::invalid_argument, naming the line, for an unknown statement,
// a bad number or colour, a glyph whose rows differ in width or number, a
// character given twice, a missing height or palette, or palettes of
// different sizes.
FontSource parseFontSource(const std::string& text);

struct BuiltFont {
  SpriteSource sprite;
  // The short[] of Bsprite::setCharMap (see tools/charmap_writer.h).
  std::vector<int16_t> charMap;
};

// The sprite and character map of a font. Throws std::invalid_argument for
// a font without glyphs or palettes, or one that does not fit the sprite
// format.
BuiltFont buildFont(const FontSource& font);
