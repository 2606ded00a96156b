/*
 * Turns a text of glyph rows into a sprite and a character map in two stages. parseFontSource
 * reads the text line by line into a FontSource and stops at the first bad line; buildFont lays
 * out palettes, modules and frames from it, then maps the characters to their frames. Modules,
 * pixel data, frames and frame modules refer to one another by index, so the order in which
 * buildFont appends them is part of the result. Whether a glyph's inks exist in the palettes is
 * checked in buildFont, not while parsing.
 */
#include "tools/font_builder.h"

#include <set>
#include <sstream>
#include <stdexcept>

#include "tools/archive_writer.h"
#include "tools/charmap_writer.h"

namespace {

[[noreturn]] void fail(size_t line, const std::string& what) {
  throw std::invalid_argument("font source line " + std::to_string(line) + ": " + what);
}

int number(const std::string& word, size_t line, int lo, int hi) {
  size_t used = 0;
  int v = 0;
  try {
    v = std::stoi(word, &used);
  } catch (const std::exception&) {
    // stoi also throws for a value too large for an int, so that case ends here too.
    fail(line, "'" + word + "' is not a number");
  }
  // stoi stops at the first character it cannot use: "12px" gives 12 with used = 2, and the length
  // comparison refuses it.
  if (used != word.size() || v < lo || v > hi)
    fail(line, "'" + word + "' is not a number in " + std::to_string(lo) + ".." + std::to_string(hi));
  return v;
}

uint32_t colour(const std::string& word, size_t line) {
  if (word.size() != 6 && word.size() != 8) fail(line, "colour '" + word + "' is not RRGGBB or AARRGGBB");
  uint32_t v = 0;
  for (char c : word) {
    int d = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : -1;
    if (d < 0) fail(line, "colour '" + word + "' is not hexadecimal");
    v = v << 4 | uint32_t(d);
  }
  // Six digits get full alpha, so FF8000 becomes 0xFFFF8000; eight digits bring their own alpha.
  return word.size() == 6 ? 0xFF000000u | v : v;
}

int inkOf(char c) {
  switch (c) {
    case '.':
      return 0;
    case '#':
      return 1;
    case '+':
      return 2;
    case '*':
      return 3;
    default:
      return -1;
  }
}

bool isGlyphRow(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (inkOf(c) < 0) return false;
  return true;
}

char16_t character(const std::string& word, size_t line) {
  if (word.size() == 6 && word.rfind("U+", 0) == 0) {
    // Borrows the hexadecimal check of colour(): U+0041 is read as 000041, gives 0xFF000041, and
    // the mask drops the added alpha to leave 0x0041.
    const uint32_t v = colour("00" + word.substr(2), line) & 0xFFFF;
    return char16_t(v);
  }
  std::u16string units;
  try {
    units = utf8ToUnits(word);
  } catch (const std::invalid_argument&) {
    fail(line, "the character is not UTF-8");
  }
  if (units.size() != 1) fail(line, "'" + word + "' is not one character");
  return units[0];
}

}  // namespace

FontSource parseFontSource(const std::string& text) {
  FontSource font;
  std::istringstream in(text);
  std::string raw;
  size_t line = 0;
  bool haveHeight = false;
  FontGlyph* glyph = nullptr;
  size_t glyphLine = 0;
  int rows = 0;
  std::set<char16_t> seen;
  // Ends the open glyph, if there is one. A wrong row count is reported at the glyph's 'char'
  // line, not at the line that ended it.
  auto closeGlyph = [&]() {
    if (glyph && rows != font.height)
      fail(glyphLine, "the glyph has " + std::to_string(rows) + " rows, not " + std::to_string(font.height));
    glyph = nullptr;
  };
  while (std::getline(in, raw)) {
    ++line;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (raw.empty() || raw[0] == ';') continue;
    // Rows are recognised only while a glyph is open; elsewhere such a line is an unknown
    // statement.
    if (glyph && isGlyphRow(raw)) {
      if (rows == 0) glyph->width = int(raw.size());
      if (int(raw.size()) != glyph->width) fail(line, "the glyph's rows differ in width");
      if (rows == font.height) fail(line, "the glyph has more than " + std::to_string(font.height) + " rows");
      for (char c : raw) glyph->indices.push_back(uint8_t(inkOf(c)));
      ++rows;
      continue;
    }
    // Must run before the statement is handled: glyph points into font.glyphs, and the push_back
    // for the next 'char' may move the elements.
    closeGlyph();
    std::istringstream words(raw);
    std::string key;
    words >> key;
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    auto one = [&](int lo, int hi) {
      if (args.size() != 1) fail(line, "'" + key + "' takes one value");
      return number(args[0], line, lo, hi);
    };
    if (key == "height") {
      // Rows are counted against font.height, so it may not change once a glyph exists.
      if (!font.glyphs.empty()) fail(line, "the height comes before the glyphs");
      font.height = one(1, 255);
      haveHeight = true;
    } else if (key == "baseline") {
      font.baseline = one(0, 255);
    } else if (key == "linespacing") {
      font.lineSpacing = one(0, 255);
    } else if (key == "space") {
      font.spaceWidth = one(0, 255);
    } else if (key == "gap") {
      font.gap = one(0, 255);
    } else if (key == "palette") {
      if (args.empty() || args.size() > 3) fail(line, "a palette has 1 to 3 colours");
      std::vector<uint32_t> p;
      for (const std::string& w : args) p.push_back(colour(w, line));
      if (!font.palettes.empty() && p.size() != font.palettes[0].size()) fail(line, "palettes of different sizes");
      font.palettes.push_back(p);
    } else if (key == "char") {
      if (!haveHeight) fail(line, "a glyph before the height");
      if (args.size() != 1) fail(line, "'char' takes one character");
      const char16_t ch = character(args[0], line);
      // Words are split at blanks, so a space can arrive here only as U+0020. buildFont adds the
      // space's frame and map pair itself.
      if (ch == u' ') fail(line, "the space is given by 'space'");
      // The decoded character is compared, so "A" and "U+0041" count as the same one.
      if (!seen.insert(ch).second) fail(line, "a character given twice");
      font.glyphs.push_back({ch, 0, {}});
      glyph = &font.glyphs.back();
      glyphLine = line;
      rows = 0;
    } else {
      fail(line, "unknown statement '" + key + "'");
    }
  }
  // The last glyph has no statement after it to close it.
  closeGlyph();
  if (!haveHeight) fail(line, "no height");
  if (font.palettes.empty()) fail(line, "no palette");
  // Checked at the end because baseline and height may come in either order.
  if (font.baseline > font.height) fail(line, "the baseline lies below the glyphs");
  return font;
}

BuiltFont buildFont(const FontSource& font) {
  if (font.glyphs.empty()) throw std::invalid_argument("font: no glyphs");
  if (font.palettes.empty()) throw std::invalid_argument("font: no palettes");
  BuiltFont out;
  SpriteSource& s = out.sprite;
  s.flags = 0x1000000 | 0x8 | 0x10;
  s.palettes.format = 0x8888;
  s.palettes.pixelFormat = 0x1600;
  for (const std::vector<uint32_t>& inks : font.palettes) {
    // Entry 0 stays transparent and ink n lands in entry n, so the indices from inkOf() select
    // colours directly: '+' is 2 and takes inks[1].
    std::vector<uint32_t> p(16, 0x00000000u);
    for (size_t i = 0; i < inks.size(); ++i) p[i + 1] = inks[i];
    s.palettes.palettes.push_back(p);
  }
  const int inkCount = int(font.palettes[0].size());
  // Module 0: the empty box every marker and advance uses.
  s.modules.push_back(SpriteModule::box(0, 0));
  // Pixel data runs parallel to the modules, so the box gets an empty entry; without it each glyph
  // would be paired with the wrong pixels.
  s.palettes.moduleData.push_back({});
  auto frameOf = [&](std::vector<SpriteFrameModule> fms, int width) {
    s.frames.push_back({uint8_t(fms.size()),
                        int16_t(s.frameModules.size()),
                        0,
                        {0, int16_t(-font.baseline), uint16_t(width), uint16_t(font.height)}});
    // Appended after the frame is recorded, because the frame stores the list's size before the
    // insertion as the index of its first frame module.
    s.frameModules.insert(s.frameModules.end(), fms.begin(), fms.end());
    return int(s.frames.size() - 1);
  };
  // Frame 0: the metric markers.
  frameOf({{0, 0, int16_t(-font.baseline), 0},
           {0, 0, int16_t(font.height - font.baseline), 0},
           {0, 0, int16_t(font.height - font.baseline + font.lineSpacing), 0}},
          1);
  // Frame 1, the unknown character: filled below once the glyphs exist.
  const int unknown = frameOf({{0, int16_t(font.spaceWidth), 0, 0}}, font.spaceWidth);
  std::vector<std::pair<char16_t, int>> pairs;
  int question = -1;
  for (const FontGlyph& g : font.glyphs) {
    if (g.indices.size() != size_t(g.width) * size_t(font.height))
      throw std::invalid_argument("font: a glyph's pixels do not match its size");
    for (uint8_t ink : g.indices)
      if (ink > inkCount) throw std::invalid_argument("font: a glyph uses an ink its palettes lack");
    // The index the module is about to get: 1 for the first glyph, since module 0 is the box.
    const uint16_t module = uint16_t(s.modules.size());
    if (module > 1023) throw std::invalid_argument("font: more than 1023 glyphs");
    s.modules.push_back(SpriteModule::image(uint16_t(g.width), uint16_t(font.height)));
    s.palettes.moduleData.push_back(encodePixels(0x1600, g.indices, 16));
    const int frame =
        frameOf({{0, int16_t(g.width + font.gap), 0, 0}, {module, 0, int16_t(-font.baseline), 0}}, g.width);
    pairs.push_back({g.ch, frame});
    if (g.ch == u'?') question = frame;
  }
  if (question >= 0) {
    // The unknown character looks like '?'.
    SpriteFrame& f = s.frames[size_t(unknown)];
    // The copy takes over the count and first index, so frame 1 and the '?' frame share the same
    // frame modules.
    const SpriteFrame& q = s.frames[size_t(question)];
    f = q;
  }
  pairs.push_back({u' ', frameOf({{0, int16_t(font.spaceWidth), 0, 0}}, font.spaceWidth)});
  // Buckets: about one character per bucket, every bucket used.
  int buckets = int(pairs.size());
  // Tries smaller counts until no bucket is empty; one bucket is the last resort. For 'A' (65),
  // 'B' (66) and space (32), three buckets give remainders 2, 0, 2 and leave 1 empty, while two
  // give 1, 0, 0 and are taken.
  for (; buckets > 1; --buckets) {
    std::vector<bool> used(size_t(buckets), false);
    for (const auto& p : pairs) used[p.first % buckets] = true;
    bool all = true;
    for (bool u : used) all = all && u;
    if (all) break;
  }
  out.charMap = writeCharMap(pairs, buckets);
  return out;
}
