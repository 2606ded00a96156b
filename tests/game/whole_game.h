// The whole game as one input script made of segments, one a level.
//
// A segment is an input script (the lines of --keys: "<frame> key ...",
// "press", "drag", "release", "png") whose frame numbers count from the
// segment's own start, 1 being its first frame, and a header line
//
//   # length N
//
// giving the frames it takes: a level's segment starts on the previous
// level's complete board (its first keys confirm the board), plays the
// level to its exit and ends with the level's own board showing and
// waiting. The first segment starts with the program (title, menus, new
// game) and the last one ends on the main menu. `compose` lays them end to
// end: segment k starts one frame after segment k - 1's last frame.
//
// A segment's "png" lines name a file relative to the folder given to
// `compose`.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace wholegame {

struct Segment {
  std::string name;
  int length = 0;                  // frames
  std::vector<std::string> lines;  // event lines, frame first
};

// Reads a segment file; throws std::runtime_error naming the file and line
// on a missing length, a frame outside 1..length or a line without one.
inline Segment readSegment(const std::string& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file);
  Segment s;
  s.name = file;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    if (line[start] == '#') {
      std::istringstream words(line.substr(start + 1));
      std::string word;
      int n = 0;
      if (words >> word && word == "length" && words >> n) s.length = n;
      continue;
    }
    s.lines.push_back(line.substr(start));
  }
  if (s.length <= 0) throw std::runtime_error(file + ": no '# length N' line");
  for (const std::string& l : s.lines) {
    std::istringstream words(l);
    long frame = 0;
    if (!(words >> frame) || frame < 1 || frame > s.length)
      throw std::runtime_error(file + ": frame outside 1.." + std::to_string(s.length) + " in '" + l + "'");
  }
  return s;
}

// The start frame (1-based) of each segment when laid end to end.
inline std::vector<int> startFrames(const std::vector<Segment>& segments) {
  std::vector<int> starts;
  int next = 1;
  for (const Segment& s : segments) {
    starts.push_back(next);
    next += s.length;
  }
  return starts;
}

inline int totalFrames(const std::vector<Segment>& segments) {
  int n = 0;
  for (const Segment& s : segments) n += s.length;
  return n;
}

// The one input script of the segments end to end, in frame order (a
// segment's lines may come in any order; lines of one frame keep theirs);
// "png" files are put in pngFolder.
inline std::string compose(const std::vector<Segment>& segments, const std::string& pngFolder) {
  std::string out;
  const std::vector<int> starts = startFrames(segments);
  for (size_t k = 0; k < segments.size(); ++k) {
    out += "# " + segments[k].name + "\n";
    std::vector<std::string> lines = segments[k].lines;
    std::stable_sort(lines.begin(), lines.end(),
                     [](const std::string& a, const std::string& b) { return std::stol(a) < std::stol(b); });
    for (const std::string& l : lines) {
      std::istringstream words(l);
      long frame = 0;
      words >> frame;
      std::string rest;
      std::getline(words, rest);
      const size_t p = rest.find_first_not_of(" \t");
      rest = p == std::string::npos ? "" : rest.substr(p);
      if (rest.rfind("png ", 0) == 0) rest = "png " + pngFolder + "/" + rest.substr(4);
      out += std::to_string(frame + starts[k] - 1) + " " + rest + "\n";
    }
  }
  return out;
}

}  // namespace wholegame
