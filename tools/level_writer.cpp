/*
 * Turns level data held in source structs into little-endian bytes: actor records, collision
 * shapes and cinematics, which levelPackEntries then puts in order with the tile layers.
 * Cinematics can also come from text: CinematicTextReader builds CinematicSource values line by
 * line, keeping its current cinematic, track and step between calls, and writeCinematics turns
 * them into bytes. Values are range-checked before they are narrowed, and a failed check throws
 * std::invalid_argument, so no result is returned for bad input.
 */
#include "tools/level_writer.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "world/game_world.h"

namespace {

void check(bool ok, const std::string& what) {
  if (!ok) throw std::invalid_argument(what);
}

// Takes 64 bits so that differences of coordinates can be tested before they are narrowed.
bool fitsInt16(int64_t v) { return v >= -32768 && v <= 32767; }
bool fitsInt8(int64_t v) { return v >= -128 && v <= 127; }

// Keeps the low eight bits without a check; callers test the range first.
void put8(std::vector<uint8_t>& out, int32_t v) { out.push_back(uint8_t(v)); }

// Low byte first: 300 (0x012C) becomes 2C 01. It does not check the range, so it serves both
// signed values and unsigned ones up to 65535.
void put16(std::vector<uint8_t>& out, int32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

void putInt16(std::vector<uint8_t>& out, int64_t v, const std::string& what) {
  check(fitsInt16(v), what + " outside -32768..32767");
  put16(out, int32_t(v));
}

void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) { out.insert(out.end(), more.begin(), more.end()); }

}  // namespace

// ---- level actor records

std::vector<int32_t> LevelActorSource::values() const {
  // The order is the record's format: x and y must stay at positions 2 and 3, which
  // writeLevelActorRecord treats as unsigned.
  std::vector<int32_t> v = {type, id, x, y, flags, extraFlags};
  v.insert(v.end(), more.begin(), more.end());
  return v;
}

std::vector<uint8_t> writeLevelActorRecord(const std::vector<int32_t>& values) {
  // The count is stored in one byte ahead of the values, so a record of 6 values takes 1 + 2 * 6 =
  // 13 bytes.
  check(!values.empty() && values.size() <= 127, "actor record: value count outside 1..127");
  std::vector<uint8_t> out;
  out.reserve(1 + 2 * values.size());
  put8(out, int32_t(values.size()));
  for (size_t i = 0; i < values.size(); ++i) {
    // Coordinates use the full unsigned range: x = 40000 is stored as 40 9C, while the same number
    // in another position is refused.
    if (i == 2 || i == 3) {
      check(values[i] >= 0 && values[i] <= 65535, "actor record: x or y outside 0..65535");
      put16(out, values[i]);
    } else {
      putInt16(out, values[i], "actor record: value " + std::to_string(i));
    }
  }
  return out;
}

// Records follow one another with no total count or separator; the count byte at the head of a
// record tells where the next begins.
std::vector<uint8_t> writeLevelActorRecords(const std::vector<std::vector<int32_t>>& records) {
  std::vector<uint8_t> out;
  for (const auto& r : records) append(out, writeLevelActorRecord(r));
  return out;
}

std::vector<uint8_t> writeLevelActors(const std::vector<LevelActorSource>& actors) {
  std::vector<uint8_t> out;
  for (const auto& a : actors) append(out, writeLevelActorRecord(a.values()));
  return out;
}

// ---- collision shapes

std::vector<uint8_t> writeShapeEntry(const ShapeEntrySource& entry) {
  check(entry.shapes.size() <= 32767, "shape entry: more than 32767 shapes");
  check(entry.valuesPerShape >= 0 && entry.valuesPerShape <= 32767, "shape entry: values per shape outside 0..32767");
  std::vector<uint8_t> out;
  put16(out, int32_t(entry.shapes.size()));
  put16(out, entry.valuesPerShape);
  for (size_t i = 0; i < entry.shapes.size(); ++i) {
    const ShapeSource& s = entry.shapes[i];
    const std::string name = "shape " + std::to_string(i);
    // The number of values is written once for the whole entry, so a shape with a different number
    // would shift what follows it.
    check(s.values.size() == size_t(entry.valuesPerShape), name + ": value count is not the entry's");
    for (int32_t v : s.values) putInt16(out, v, name + ": value");
    // The first point is the shape's origin. This check must also come before the next one, where
    // size() - 1 would wrap round for an empty list.
    check(!s.points.empty(), name + ": no point");
    check(s.points.size() - 1 <= size_t(kMaxShapeSegments), name + ": more than 8191 segments");
    put16(out, int32_t(s.points.size()));
    const int64_t x0 = s.points[0].first, y0 = s.points[0].second;
    check(x0 >= 0 && y0 >= 0, name + ": origin with a negative coordinate");
    int64_t minX = x0, maxX = x0, minY = y0, maxY = y0;
    for (const auto& [x, y] : s.points) {
      putInt16(out, x, name + ": x");
      putInt16(out, y, name + ": y");
      minX = std::min<int64_t>(minX, x);
      maxX = std::max<int64_t>(maxX, x);
      minY = std::min<int64_t>(minY, y);
      maxY = std::max<int64_t>(maxY, y);
    }
    // The shape actor's record holds the box widened by one pixel on each
    // side, relative to the origin, as 16-bit values.
    check(fitsInt16(minX - x0 - 1) && fitsInt16(minY - y0 - 1), name + ": box offset does not fit 16 bits");
    // Coordinates that fit by themselves can still fail here: x from 0 to 32767 gives a width of
    // 32767 - 0 + 2 = 32769 and throws. Points at x 10 and 50, starting at 10, give offset -1 and
    // width 42.
    check(fitsInt16(maxX - minX + 2) && fitsInt16(maxY - minY + 2), name + ": box size does not fit 16 bits");
  }
  return out;
}

// ---- cinematics

int cinematicOperandSize(int opcode) { return cGameWorld::cinematicOperandSize(opcode); }

// The operands are x then y, two bytes each.
CinematicCommand CinematicCommand::move(int32_t opcode, int32_t x, int32_t y) {
  check(opcode == 11 || opcode == 12 || opcode == 21 || opcode == 31 || opcode == 41,
        "cinematic: not a move opcode");
  CinematicCommand c{opcode, {}};
  putInt16(c.operands, x, "cinematic move: x");
  putInt16(c.operands, y, "cinematic move: y");
  return c;
}

CinematicCommand CinematicCommand::animation(int32_t opcode, int32_t anim) {
  check(opcode == 22 || opcode == 42, "cinematic: not an animation opcode");
  check(anim >= 0 && anim <= 255, "cinematic animation: outside 0..255");
  return {opcode, {uint8_t(anim)}};
}

CinematicCommand CinematicCommand::flags(int32_t opcode, uint32_t mask) {
  check(opcode == 23 || opcode == 43 || opcode == 24 || opcode == 44, "cinematic: not a flag opcode");
  // The mask is stored low byte first: 0x01020304 becomes 04 03 02 01.
  return {opcode, {uint8_t(mask), uint8_t(mask >> 8), uint8_t(mask >> 16), uint8_t(mask >> 24)}};
}

CinematicCommand CinematicCommand::activation(int32_t id, int32_t mode) {
  CinematicCommand c{34, {}};
  putInt16(c.operands, id, "cinematic activation: id");
  putInt16(c.operands, mode, "cinematic activation: mode");
  return c;
}

CinematicCommand CinematicCommand::sound(int32_t sound) {
  CinematicCommand c{37, {}};
  putInt16(c.operands, sound, "cinematic sound");
  return c;
}

// Nothing is checked here; writeCinematics compares the number of operand bytes with what the
// opcode takes.
CinematicCommand CinematicCommand::raw(int32_t opcode, std::vector<uint8_t> operands) {
  return {opcode, std::move(operands)};
}

std::vector<uint8_t> writeCinematics(const std::vector<CinematicSource>& cinematics) {
  check(cinematics.size() <= 127, "cinematics: more than 127");
  std::vector<uint8_t> out;
  // With no cinematics the result is this single zero byte.
  put8(out, int32_t(cinematics.size()));
  for (const CinematicSource& cin : cinematics) {
    const std::string name = "cinematic " + std::to_string(cin.id);
    putInt16(out, cin.id, "cinematic id");
    check(cin.tracks.size() <= 127, name + ": more than 127 tracks");
    put8(out, int32_t(cin.tracks.size()));
    // Two zero bytes stand between the track count and the first track.
    put16(out, 0);
    for (const CinematicTrack& t : cin.tracks) {
      check(fitsInt8(t.kind), name + ": track kind outside -128..127");
      put8(out, t.kind);
      put8(out, 0);
      // Only kinds 2 and 3 store a target; for other kinds the step count follows directly and
      // t.target is ignored.
      if (t.kind == 2) putInt16(out, t.target, name + ": actor id");
      if (t.kind == 3) {
        check(t.target >= 0 && t.target <= 40, name + ": sprite slot outside 0..40");
        put16(out, t.target);
      }
      check(t.steps.size() <= 32767, name + ": more than 32767 steps");
      put16(out, int32_t(t.steps.size()));
      for (size_t k = 0; k < t.steps.size(); ++k) {
        const CinematicStep& s = t.steps[k];
        // Frames must rise strictly, so 0, 5, 5 is refused. Testing k == 0 first keeps the index k
        // - 1 in range.
        check(k == 0 || s.frame > t.steps[k - 1].frame, name + ": steps not in ascending frame order");
        putInt16(out, s.frame, name + ": frame");
        check(s.commands.size() <= 127, name + ": more than 127 commands in a step");
        put8(out, int32_t(s.commands.size()));
        for (const CinematicCommand& c : s.commands) {
          check(fitsInt8(c.opcode), name + ": opcode outside -128..127");
          // The bytes hold no operand length, so a command of the wrong size would make the
          // following bytes be read as something else.
          check(c.operands.size() == size_t(cinematicOperandSize(c.opcode)),
                name + ": operand bytes do not match opcode " + std::to_string(c.opcode));
          put8(out, c.opcode);
          append(out, c.operands);
        }
      }
    }
  }
  return out;
}

// ---- cinematics text

namespace {

// A whole number, decimal or 0x hexadecimal; false for any other word.
bool parseNumber(const std::string& word, int64_t* out) {
  if (word.empty() || word[0] == '@') return false;
  size_t used = 0;
  try {
    *out = std::stoll(word, &used, 0);
  } catch (const std::exception&) {
    return false;
  }
  // The whole word must be used up, so "12a" is not a number.
  return used == word.size();
}

// Refuses instead of wrapping: 4294967297 cut to 32 bits would become 1 and pass the later range
// checks.
int32_t narrow(int64_t v, const std::string& what) {
  check(v >= INT32_MIN && v <= INT32_MAX, what + " does not fit 32 bits");
  return int32_t(v);
}

// One command from its word and numbers.
CinematicCommand makeCommand(const std::string& word, const std::vector<int64_t>& v, const std::string& where) {
  auto count = [&](size_t n) {
    check(v.size() == n, where + word + " takes " + std::to_string(n) + " numbers");
  };
  if (word == "move") {
    count(3);
    return CinematicCommand::move(narrow(v[0], where), narrow(v[1], where), narrow(v[2], where));
  }
  if (word == "anim") {
    count(2);
    return CinematicCommand::animation(narrow(v[0], where), narrow(v[1], where));
  }
  if (word == "flags") {
    count(2);
    // Both signed and unsigned spellings are accepted: -1 and 0xFFFFFFFF give the same mask.
    check(v[1] >= INT32_MIN && v[1] <= UINT32_MAX, where + "flag mask does not fit 32 bits");
    return CinematicCommand::flags(narrow(v[0], where), uint32_t(v[1]));
  }
  if (word == "activate") {
    count(2);
    return CinematicCommand::activation(narrow(v[0], where), narrow(v[1], where));
  }
  if (word == "sound") {
    count(1);
    return CinematicCommand::sound(narrow(v[0], where));
  }
  // readLine lets through just the words in kCommands, so a word added there without a branch
  // above ends in this error.
  check(word == "command", where + "unknown word '" + word + "'");
  check(!v.empty(), where + "command takes an opcode");
  const int32_t opcode = narrow(v[0], where);
  check(fitsInt8(opcode), where + "opcode outside -128..127");
  std::vector<uint8_t> bytes;
  for (size_t k = 1; k < v.size(); ++k) {
    check(v[k] >= 0 && v[k] <= 255, where + "operand bytes are 0..255");
    bytes.push_back(uint8_t(v[k]));
  }
  // writeCinematics checks this as well, but here the message can name the text line.
  check(bytes.size() == size_t(cinematicOperandSize(opcode)),
        where + "opcode " + std::to_string(opcode) + " takes " + std::to_string(cinematicOperandSize(opcode)) +
            " operand bytes");
  return CinematicCommand::raw(opcode, std::move(bytes));
}

}  // namespace

// Reads one line, which may hold several statements, and continues from the cinematic, track and
// step left open by earlier lines. Returns false with nothing changed when the first word does not
// belong to a cinematic. For example, "track 2 15 @0 anim 22 3" adds a track of kind 2 with target
// 15, a step at frame 0 and an animation command with opcode 22 and animation 3. If it throws,
// statements earlier on the line are already stored.
bool CinematicTextReader::readLine(const std::string& line, int lineNumber) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  static const char* const kCommands[] = {"move", "anim", "flags", "activate", "sound", "command"};
  auto isCommand = [](const std::string& w) {
    return std::find(std::begin(kCommands), std::end(kCommands), w) != std::end(kCommands);
  };
  // A step is written "step 12" or "@12"; a lone "@" is not one.
  auto isStep = [](const std::string& w) { return w == "step" || (w.size() > 1 && w[0] == '@'); };
  if (words.empty() || !(words[0] == "cinematic" || words[0] == "track" || isStep(words[0]) || isCommand(words[0])))
    return false;
  const std::string where = "cinematic line " + std::to_string(lineNumber) + ": ";
  size_t k = 0;
  auto number = [&](const std::string& what) {
    int64_t v = 0;
    check(k < words.size() && parseNumber(words[k], &v), where + "expected " + what);
    ++k;
    return v;
  };
  try {
    while (k < words.size()) {
      const std::string word = words[k++];
      if (word == "cinematic") {
        const int64_t id = number("the cinematic's id");
        check(fitsInt16(id), where + "id outside -32768..32767");
        // An id met before reopens that cinematic, and new tracks are added after those it has.
        auto found = std::find_if(m_cinematics.begin(), m_cinematics.end(),
                                  [id](const CinematicSource& c) { return c.id == id; });
        // Kept as an index because the vector may move when it grows. For a new id, found is
        // end(), so the distance is the index the element pushed next will get.
        m_current = int(found - m_cinematics.begin());
        if (found == m_cinematics.end()) m_cinematics.push_back({int32_t(id), {}});
        m_inTrack = m_inStep = false;
      } else if (word == "track") {
        check(m_current >= 0, where + "a track without a cinematic before it");
        CinematicTrack track;
        track.kind = narrow(number("the track's kind"), where);
        // These are the kinds whose target writeCinematics stores. After another kind, a second
        // number is reported as an unknown word.
        if (track.kind == 2 || track.kind == 3) track.target = narrow(number("the track's target"), where);
        m_cinematics[size_t(m_current)].tracks.push_back(std::move(track));
        m_inTrack = true;
        // The new track has no step yet, so a command must not reach steps.back() before one is
        // given.
        m_inStep = false;
      } else if (isStep(word)) {
        check(m_inTrack, where + "a step without a track before it");
        int64_t frame = 0;
        if (word == "step")
          frame = number("the step's frame");
        else
          check(parseNumber(word.substr(1), &frame), where + "step '" + word + "' is not @FRAME");
        // The order of frames is not checked here but in writeCinematics.
        m_cinematics[size_t(m_current)].tracks.back().steps.push_back({narrow(frame, where), {}});
        m_inStep = true;
      } else {
        check(isCommand(word), where + "unknown word '" + word + "'");
        check(m_inStep, where + "a command without a step before it");
        std::vector<int64_t> v;
        int64_t x = 0;
        // Takes numbers up to the first word that is not one, such as the next command or an @
        // step; makeCommand then checks how many there are.
        while (k < words.size() && parseNumber(words[k], &x)) {
          v.push_back(x);
          ++k;
        }
        m_cinematics[size_t(m_current)].tracks.back().steps.back().commands.push_back(makeCommand(word, v, where));
      }
    }
  } catch (const std::invalid_argument& e) {
    const std::string what = e.what();
    if (what.rfind("cinematic line ", 0) == 0) throw;
    throw std::invalid_argument(where + what);
  }
  return true;
}

std::vector<CinematicSource> readCinematicText(const std::string& text) {
  CinematicTextReader reader;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    // Blank lines, including a lone carriage return, and lines whose first visible character is
    // '#' are skipped but still counted, so error messages give the true line number.
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    // This text may hold nothing but cinematic lines, so a false result is an error here.
    check(reader.readLine(line, number), "cinematic line " + std::to_string(number) + ": not a cinematic line");
  }
  return reader.cinematics();
}

// ---- level pack

std::vector<PackEntrySource> levelPackEntries(const std::vector<uint8_t>& actorRecords,
                                              const std::vector<uint8_t>& cinematics,
                                              const std::vector<LevelLayerSource>& layers, bool compressed) {
  auto entry = [compressed](std::vector<uint8_t> data) {
    return compressed ? PackEntrySource::compressed(std::move(data)) : PackEntrySource::plain(std::move(data));
  };
  std::vector<PackEntrySource> out;
  // The order of entries is fixed: actors at 0, cinematics at 1, then cells, header and flags for
  // each layer. Layers 0 and 2 would fill entries 2 to 4 and 5 to 7.
  out.push_back(entry(actorRecords));
  out.push_back(entry(cinematics));
  int last = -1;
  for (const LevelLayerSource& l : layers) {
    check(l.layer == 0 || l.layer == 2 || l.layer == 3 || l.layer == 4, "level pack: layer not 0, 2, 3 or 4");
    // Starting from -1 admits layer 0, and the strict comparison also refuses a layer given twice.
    check(l.layer > last, "level pack: layers not in ascending order");
    last = l.layer;
    out.push_back(entry(writeTileMapCells(l.map)));
    out.push_back(entry(writeTileMapHeader(l.map)));
    // The flags entry always holds one byte per cell.
    TileMapSource map = l.map;
    // Fills the copy, so the caller's map keeps its empty flags; flags that were given are left as
    // they are.
    if (map.flags.empty()) map.flags.assign(map.cells.size(), 0);
    out.push_back(entry(writeTileMapFlags(map)));
  }
  return out;
}
