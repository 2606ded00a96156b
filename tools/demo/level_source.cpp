// The demo levels' text sources (see level_source.h).
#include "tools/demo/level_source.h"

#include <algorithm>
#include <iomanip>
#include <map>
#include <sstream>
#include <stdexcept>

// Reads a level in one pass, a line at a time, the first word choosing the branch. A tiles line
// must come before the layers drawn with its set, because grid characters become frame numbers as
// they are read. Words no branch claims go to the cinematic reader, which lives across the whole
// loop so that a cinematic can span lines. Layers are sorted and checked for completeness only
// after the last line. Errors leave by exception, so a caller gets a whole level or none.
DemoLevelSource parseDemoLevel(const std::string& text, const std::string& name, const std::array<int, 5>& layerSets) {
  DemoLevelSource level;
  level.shapes.valuesPerShape = 1;
  std::map<int, std::string> tileChars;  // tile set -> characters by frame
  CinematicTextReader cinematics;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& what) {
    throw std::runtime_error(name + " line " + std::to_string(number) + ": " + what);
  };
  auto ints = [&fail](std::istringstream& in, size_t least) {
    std::vector<int32_t> v;
    // Wider than the result so that 0xFFFFFFFF can be read; it is stored as -1. Base 0 takes 0x as
    // hexadecimal and a leading 0 as octal.
    long long x;
    while (in >> std::setbase(0) >> x) v.push_back(int32_t(x));
    // Stopping before the end of the line means a word that is no number, so "5 abc" fails even
    // when enough numbers came first.
    if (!in.eof() || v.size() < least) fail("expected at least " + std::to_string(least) + " numbers");
    return v;
  };
  while (std::getline(lines, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "tiles") {
      int set = -1;
      in >> set;
      std::string chars, c;
      while (in >> c) {
        if (c.size() != 1 || c == ".") fail("a tile is named by one character other than '.'");
        if (chars.find(c) != std::string::npos) fail("tile '" + c + "' named twice");
        chars += c;
      }
      // An unreadable set number also ends up here: the failed stream yields no characters.
      if (set < 0 || chars.empty()) fail("tiles: a tile set and its characters");
      tileChars[set] = chars;
    } else if (word == "layer") {
      LevelLayerSource layer;
      if (!(in >> layer.layer >> layer.map.width >> layer.map.height) || layer.map.width <= 0 || layer.map.height <= 0)
        fail("layer: number, width and height");
      if (layer.layer < 0 || layer.layer > 4 || layerSets[size_t(layer.layer)] < 0)
        fail("this level has no tile layer " + std::to_string(layer.layer));
      for (const LevelLayerSource& l : level.layers)
        if (l.layer == layer.layer) fail("layer " + std::to_string(layer.layer) + " given twice");
      const int set = layerSets[size_t(layer.layer)];
      if (!tileChars.count(set)) fail("no tiles line names tile set " + std::to_string(set) + " before its layer");
      const std::string& chars = tileChars[set];
      for (int r = 0; r < layer.map.height; ++r) {
        // Grid rows are taken here, not by the outer loop, so they are counted by hand, and a row
        // starting with '#' is cells, not a comment.
        ++number;
        if (!std::getline(lines, line) || int(line.size()) != layer.map.width) fail("grid row of the wrong width");
        for (char ch : line) {
          if (ch == '.') {
            layer.map.cells.push_back(uint16_t(0xFFFF));
            continue;
          }
          // The position is the frame: after "tiles 2 a b c", 'c' gives 2.
          const size_t frame = chars.find(ch);
          if (frame == std::string::npos) fail(std::string("no tile is named '") + ch + "'");
          layer.map.cells.push_back(uint16_t(frame));
        }
      }
      level.layers.push_back(std::move(layer));
    } else if (word == "actor") {
      const std::vector<int32_t> v = ints(in, 6);
      LevelActorSource a;
      a.type = v[0];
      a.id = v[1];
      a.x = v[2];
      a.y = v[3];
      a.flags = v[4];
      a.extraFlags = v[5];
      // ints() has ensured six values; with exactly six this stays empty.
      a.more.assign(v.begin() + 6, v.end());
      level.actors.push_back(std::move(a));
    } else if (word == "shape") {
      ShapeSource s;
      int32_t value = 0;
      if (!(in >> std::setbase(0) >> value)) fail("shape: its value");
      s.values = {value};
      std::string point;
      while (in >> point) {
        int x = 0, y = 0;
        char comma = 0;
        std::istringstream p(point);
        if (!(p >> x >> comma >> y) || comma != ',') fail("shape point '" + point + "' is not x,y");
        s.points.emplace_back(x, y);
      }
      if (s.points.empty()) fail("shape without points");
      level.shapes.shapes.push_back(std::move(s));
    } else {
      bool known = false;
      try {
        known = cinematics.readLine(line, number);
      } catch (const std::invalid_argument& e) {
        throw std::runtime_error(name + ": " + e.what());
      }
      if (!known) fail("unknown line '" + word + "'");
    }
  }
  std::sort(level.layers.begin(), level.layers.end(),
            [](const LevelLayerSource& a, const LevelLayerSource& b) { return a.layer < b.layer; });
  for (int l = 0; l < 5; ++l) {
    const bool given = std::any_of(level.layers.begin(), level.layers.end(),
                                   [l](const LevelLayerSource& layer) { return layer.layer == l; });
    // No single line is at fault here, so the message names only the source and the layer.
    if (layerSets[size_t(l)] >= 0 && !given) throw std::runtime_error(name + ": tile layer " + std::to_string(l) + " missing");
  }
  level.cinematics = cinematics.cinematics();
  return level;
}
