// Writers of a level's world data for the content kit: the level actor
// records (entry 0 of a level pack), the collision-shape entry of the shapes
// pack and the cinematics (entry 1 of a level pack). Every number is
// little-endian. Each writer throws std::invalid_argument for data the
// game's loaders would refuse or misread, so that the kit never builds a
// level the game cannot load.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/pack_writer.h"
#include "tools/tilemap_writer.h"

// ---- level actor records
// Per record: a signed count byte n (1..127), then n 16-bit values: type,
// id, x, y (world pixels, 0..65535), flags, extra flags, then optionally the
// animation number and the type parameters (-32768..32767 each).
struct LevelActorSource {
  int32_t type = 0;
  int32_t id = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t flags = 0;
  int32_t extraFlags = 0;
  // Values 6 and on: the animation number first, then the type parameters.
  // Empty: the record has 6 values (and no animation).
  std::vector<int32_t> more;

  std::vector<int32_t> values() const;
};

// One record from its raw values. Throws for a count outside 1..127, x or y
// (values 2 and 3) outside 0..65535 or another value outside int16.
std::vector<uint8_t> writeLevelActorRecord(const std::vector<int32_t>& values);
// The concatenated records of a level, in the order given.
std::vector<uint8_t> writeLevelActorRecords(const std::vector<std::vector<int32_t>>& records);
std::vector<uint8_t> writeLevelActors(const std::vector<LevelActorSource>& actors);

// ---- collision shapes
// Entry: int16 N, int16 V, then per shape V int16 values (the game keeps
// the last), int16 M and M (x, y) int16 pairs in world pixels; point 0 is
// the shape's origin.
struct ShapeSource {
  std::vector<int32_t> values;                       // V values
  std::vector<std::pair<int32_t, int32_t>> points;   // M points, origin first
};

struct ShapeEntrySource {
  int32_t valuesPerShape = 1;  // V
  std::vector<ShapeSource> shapes;
};

// The most segments (M - 1) a shape may have.
constexpr int kMaxShapeSegments = 8191;

// Throws for more than 32767 shapes, V outside 0..32767, a shape whose value
// count is not V, a value or coordinate outside int16, no point, more than
// kMaxShapeSegments segments, an origin with a negative coordinate (the
// shape's actor reads its position as 0..65535) or a bounding box (offset
// of the box widened by one pixel from the origin, or its width and height)
// that does not fit the shape actor's 16-bit record.
std::vector<uint8_t> writeShapeEntry(const ShapeEntrySource& entry);

// ---- cinematics
// Operand bytes that follow opcode (a signed byte) in a step.
int cinematicOperandSize(int opcode);

struct CinematicCommand {
  int32_t opcode = 0;             // -128..127
  std::vector<uint8_t> operands;  // exactly cinematicOperandSize(opcode) bytes

  // Move keys (opcodes 11, 12, 21, 31, 41): int16 x and y.
  static CinematicCommand move(int32_t opcode, int32_t x, int32_t y);
  // Animation switch (22, 42): one unsigned byte.
  static CinematicCommand animation(int32_t opcode, int32_t anim);
  // Flag masks (23, 43 set; 24, 44 clear): int32.
  static CinematicCommand flags(int32_t opcode, uint32_t mask);
  // Activation (34): actor id and mode, int16 each.
  static CinematicCommand activation(int32_t id, int32_t mode);
  // Sound (37): int16.
  static CinematicCommand sound(int32_t sound);
  // Any opcode with its operand bytes as they stand.
  static CinematicCommand raw(int32_t opcode, std::vector<uint8_t> operands = {});
};

struct CinematicStep {
  int32_t frame = 0;  // int16; steps of a track in strictly ascending frame order
  std::vector<CinematicCommand> commands;  // at most 127
};

struct CinematicTrack {
  // 1 camera; 2 actor by id; 3 actor for a sprite slot; other values (a
  // signed byte): commands only.
  int32_t kind = 0;
  // Kind 2: the actor id (int16); kind 3: the sprite slot (0..40); written
  // for kinds 2 and 3 only.
  int32_t target = 0;
  std::vector<CinematicStep> steps;  // at most 32767
};

struct CinematicSource {
  int32_t id = 0;  // int16
  std::vector<CinematicTrack> tracks;  // at most 127
};

// Count (int8); per cinematic id (int16), track count (int8), two zero
// bytes; per track kind, a zero byte, target (int16, kinds 2 and 3 only),
// step count (int16); per step frame (int16), command count (int8), the
// commands. The writer fills the counts. Throws for more than 127
// cinematics, tracks or commands of a step, more than 32767 steps, a value
// outside its field, a kind-3 slot outside 0..40, operands whose length is
// not the opcode's, or steps not in strictly ascending frame order (two
// steps at one frame would make the game skip the first one's commands).
std::vector<uint8_t> writeCinematics(const std::vector<CinematicSource>& cinematics);

// The cinematics of a level's text source. Items, each adding to the item
// before it:
//   cinematic ID        the cinematic with that id (made on first mention;
//                       a later mention adds to it)
//   track KIND [TARGET] a new track of the cinematic; TARGET (the actor
//                       id, or the sprite slot) for kinds 2 and 3 only
//   @FRAME or step FRAME a new step of the track
//   move OP X Y         commands of the step: a move key (11, 12, 21, 31,
//   anim OP N           41), an animation (22, 42), a flag mask (23, 43
//   flags OP MASK       set; 24, 44 clear), an activation (opcode 34), a
//   activate ID MODE    sound (37), or any opcode with its operand bytes
//   sound N             as they stand
//   command OP BYTE...
// A line holds one item or several: one line per track reads
//   cinematic 40 track 1 @0 move 12 320 240 @10 move 12 600 240 sound 3
// and the same may be written an item a line. Cinematics come in the order
// their ids first appear. Numbers are decimal or hexadecimal with 0x.
// readLine takes one line: true when it starts with one of these words
// (consumed), false for a line of another kind (the level source's own),
// so a level source reader hands it every line it does not know. Throws
// std::invalid_argument, naming the line, for a malformed item, one
// without the item it adds to, or a value the command builders refuse.
class CinematicTextReader {
 public:
  bool readLine(const std::string& line, int lineNumber = 0);
  const std::vector<CinematicSource>& cinematics() const { return m_cinematics; }

 private:
  std::vector<CinematicSource> m_cinematics;
  // The cinematic the items add to (-1 none yet), and whether its last
  // track and that track's last step take further items.
  int m_current = -1;
  bool m_inTrack = false;
  bool m_inStep = false;
};
// Every line of text through a reader; blank lines and lines starting with
// '#' are skipped, any other line must be a cinematics line.
std::vector<CinematicSource> readCinematicText(const std::string& text);

// ---- level pack
// A tile layer of a level: layer 0, 2, 3 or 4 and its map.
struct LevelLayerSource {
  int layer = 0;
  TileMapSource map;
};

// The entries of a level pack in the order the loading steps read them:
// entry 0 the actor records, entry 1 the cinematics, then per layer present
// (layers strictly ascending among 0, 2, 3, 4, as the level's tile-set
// entries name them) its cells, header and flags (zeros when the map has
// none). Throws for another layer
// number or order, or a map the tile-map writers refuse. compressed stores
// every entry LZMA-compressed.
std::vector<PackEntrySource> levelPackEntries(const std::vector<uint8_t>& actorRecords,
                                              const std::vector<uint8_t>& cinematics,
                                              const std::vector<LevelLayerSource>& layers, bool compressed = false);
