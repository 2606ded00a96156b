// The content kit's level writers: actor records, shape entries and
// cinematics, byte for byte, and the data each refuses.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/level_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// count steps at frames -32768, -32767, ...
std::vector<CinematicStep> ascendingSteps(int count) {
  // Each step starts value-initialised, so it has no commands and a test can vary the frame and
  // the step count alone.
  std::vector<CinematicStep> steps(size_t(count), CinematicStep{});
  // Even 32768 steps run only from -32768 to -1, so every frame fits int16 and the order strictly
  // rises. The list can then be refused for its length but not for a frame.
  for (int k = 0; k < count; ++k) steps[size_t(k)].frame = k - 32768;
  return steps;
}

// Runs call and gives the message of the std::invalid_argument it throws
// ("" when it throws nothing).
std::string refusal(const std::function<void()>& call) {
  // Only std::invalid_argument is caught. An exception of another type leaves this function and
  // fails the running test instead of passing as a refusal.
  try {
    call();
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "";
}

// A record is one count byte followed by that many 16-bit values, low byte first. The count is of
// values, not bytes: hero has the six fixed ones, prop has three extra and so starts with 9.
TEST(LevelActorWriter, RecordLayout) {
  // x and y are written as unsigned 16-bit and the other values as signed, so y 65535 and the -1
  // after it give the same bytes, FF FF. x 300 is 0x012C and comes out as 2C 01.
  LevelActorSource hero{1, 5, 300, 65535, -1, 2, {}};
  LevelActorSource prop{40, 6, 0, 0, 0x800, 0, {3, -32768, 32767}};
  const Bytes expected = {6, 1, 0, 5, 0, 0x2C, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0,
                          9, 40, 0, 6, 0, 0, 0, 0, 0, 0x00, 0x08, 0, 0, 3, 0, 0x00, 0x80, 0xFF, 0x7F};
  EXPECT_EQ(writeLevelActors({hero, prop}), expected);
  EXPECT_EQ(writeLevelActorRecords({hero.values(), prop.values()}), expected);
  // One value is a whole record; 127 is the largest count.
  EXPECT_EQ(writeLevelActorRecord({-7}), (Bytes{1, 0xF9, 0xFF}));
  // 127 values take 1 + 127 * 2 = 255 bytes.
  Bytes longest = writeLevelActorRecord(std::vector<int32_t>(127, 0));
  ASSERT_EQ(longest.size(), 255u);
  EXPECT_EQ(longest[0], 127);
  EXPECT_TRUE(writeLevelActorRecords({}).empty());
}

TEST(LevelActorWriter, Refusals) {
  // Values 2 and 3 are x and y with the range 0 to 65535; the rest must fit int16, so 40000 would
  // do as an x but is refused as value 7. The number in the message counts from 0.
  const std::vector<std::pair<std::vector<int32_t>, const char*>> bad = {
      {{}, "count"},
      {std::vector<int32_t>(128, 0), "count"},  // a negative count byte
      {{1, 5, -1, 0}, "x or y"},
      {{1, 5, 0, 65536}, "x or y"},
      {{32768}, "value 0"},
      {{1, -32769}, "value 1"},
      {{1, 5, 0, 0, 0, 0, 0, 40000}, "value 7"},
  };
  // A call that throws nothing gives "", in which no reason can be found, so a missing refusal
  // fails here just like a wrong message.
  for (const auto& [values, reason] : bad)
    EXPECT_NE(refusal([&] { writeLevelActorRecord(values); }).find(reason), std::string::npos) << reason;
  // A bad record among good ones refuses the whole level.
  EXPECT_THROW(writeLevelActorRecords({{1, 5, 0, 0}, {}}), std::invalid_argument);
}

// The entry starts with the shape count N and the values per shape V. Each shape then has its V
// values, a 16-bit point count and the points as x, y pairs, unchanged from the source.
TEST(ShapeWriter, EntryLayout) {
  ShapeEntrySource entry;
  entry.valuesPerShape = 2;
  entry.shapes = {{{7, -9}, {{100, 200}, {140, 190}}}, {{0, 3}, {{5, 6}}}};
  const Bytes expected = {2, 0, 2, 0,                                     // N, V
                          7, 0, 0xF7, 0xFF, 2, 0, 100, 0, 200, 0, 140, 0, 190, 0,  // shape 0
                          0, 0, 3, 0, 1, 0, 5, 0, 6, 0};                  // shape 1: one point
  EXPECT_EQ(writeShapeEntry(entry), expected);
  // A default entry has no shapes but V is 1, hence the third byte. The next check sets V to 0,
  // where a shape goes straight to its point count.
  EXPECT_EQ(writeShapeEntry({}), (Bytes{0, 0, 1, 0}));
  EXPECT_EQ(writeShapeEntry({0, {{{}, {{1, 1}}}}}), (Bytes{1, 0, 0, 0, 1, 0, 1, 0, 1, 0}));
}

TEST(ShapeWriter, LimitsThatStillFit) {
  // 8191 segments; a box 32767 wide (points 0 and 32765), with the origin
  // on either side (offsets -1 and -32766).
  ShapeSource longest{{0}, std::vector<std::pair<int32_t, int32_t>>(8192, {10, 10})};
  // 8192 points make 8191 segments. The size is 4 bytes for N and V, 2 for the one value, 2 for
  // the point count and 4 for each point.
  EXPECT_EQ(writeShapeEntry({1, {longest}}).size(), 4u + 2 + 2 + 8192 * 4);
  // The box is two wider than the span of its points: 32765 + 2 = 32767 still fits int16, while
  // the refused span of 32766 would need 32768. The first point is the origin, so swapping the
  // points changes the offsets but not the width.
  EXPECT_NO_THROW(writeShapeEntry({1, {{{0}, {{0, 0}, {32765, 0}}}}}));
  EXPECT_NO_THROW(writeShapeEntry({1, {{{0}, {{32765, 0}, {0, 0}}}}}));
}

TEST(ShapeWriter, Refusals) {
  using Points = std::vector<std::pair<int32_t, int32_t>>;
  struct Case {
    const char* what;
    ShapeEntrySource entry;
    const char* reason;  // in the message
  };
  // Each entry is meant to break the rule its reason names. The last one also pins that the
  // message gives the index of the failing shape, counted from 0.
  const std::vector<Case> cases = {
      {"negative V", {-1, {}}, "values per shape"},
      {"V above int16", {32768, {}}, "values per shape"},
      {"fewer values than V", {2, {{{1}, {{0, 0}}}}}, "value count"},
      {"more values than V", {1, {{{1, 2}, {{0, 0}}}}}, "value count"},
      {"value outside int16", {1, {{{32768}, {{0, 0}}}}}, "value outside"},
      {"no point", {1, {{{0}, {}}}}, "no point"},
      {"8192 segments", {1, {{{0}, Points(8193, {1, 1})}}}, "8191 segments"},
      {"coordinate outside int16", {1, {{{0}, {{0, 0}, {0, 32768}}}}}, "y outside"},
      {"origin left of 0", {1, {{{0}, {{-1, 0}, {5, 5}}}}}, "origin"},
      {"origin above 0", {1, {{{0}, {{5, -1}}}}}, "origin"},
      {"box reaching 32768 left of the origin", {1, {{{0}, {{32767, 0}, {-1, 0}}}}}, "box"},
      {"box width above 32767", {1, {{{0}, {{0, 0}, {32766, 0}}}}}, "box size"},
      {"box height above 32767", {1, {{{0}, {{0, 32767}, {0, 0}}}}}, "box size"},
      {"a bad shape after good ones", {1, {{{0}, {{0, 0}}}, {{0}, {}}}}, "shape 1: no point"},
  };
  for (const Case& c : cases)
    EXPECT_NE(refusal([&] { writeShapeEntry(c.entry); }).find(c.reason), std::string::npos) << c.what;
  // With V 0 and one point per shape, each shape is valid by itself, so the shape count is what
  // gets refused.
  ShapeEntrySource tooMany{0, std::vector<ShapeSource>(32768, ShapeSource{{}, {{0, 0}}})};
  EXPECT_NE(refusal([&] { writeShapeEntry(tooMany); }).find("32767 shapes"), std::string::npos);
}

TEST(CinematicsWriter, OperandSizes) {
  const std::vector<std::pair<std::vector<int>, int>> table = {
      {{11, 12, 21, 23, 24, 31, 34, 38, 41, 43, 44}, 4}, {{22, 42}, 1}, {{32, 37}, 2}, {{35, 39}, 6}, {{36}, 8}};
  // Opcodes are signed bytes, so adding 128 maps -128..127 to indexes 0..255; opcode 36 lands at
  // 164. Those not in the table, all the negative ones included, keep size 0.
  std::vector<int> expected(256, 0);  // opcode + 128
  for (const auto& [ops, size] : table)
    for (int op : ops) expected[size_t(op + 128)] = size;
  for (int op = -128; op <= 127; ++op) EXPECT_EQ(cinematicOperandSize(op), expected[size_t(op + 128)]) << op;
}

// A track is its kind, a zero byte, a 16-bit target for kinds 2 and 3 only, and a 16-bit step
// count. A step is a 16-bit frame, a command count byte and the commands, each an opcode byte with
// its operands.
TEST(CinematicsWriter, EntryLayout) {
  CinematicSource intro;
  intro.id = 300;
  // The argument of sound is the operand, not the opcode: sound(18) is written as 37, 18, 0.
  // Likewise activation(17, 1) below supplies opcode 34 itself, while move, animation and flags
  // are given theirs.
  intro.tracks = {
      {1, 99, {{0, {CinematicCommand::move(12, 320, -240)}}}},  // camera: no target written
      {3, 40, {{0, {CinematicCommand::animation(22, 200)}},
               {10, {CinematicCommand::flags(23, 0x00800000u), CinematicCommand::sound(18),
                     CinematicCommand::raw(-5)}}}},
      {7, 0, {}},
  };
  CinematicSource door;
  door.id = -2;
  door.tracks = {{2, 17, {{-3, {CinematicCommand::activation(17, 1), CinematicCommand::raw(36, Bytes(8, 0xAB))}}}}};
  const Bytes expected = {
      2,                                     // count
      0x2C, 0x01, 3, 0, 0,                   // id 300, three tracks, reserved
      1, 0, 1, 0,                            // camera track, one step
      0, 0, 1, 12, 0x40, 0x01, 0x10, 0xFF,   // frame 0: move (320, -240)
      3, 0, 40, 0, 2, 0,                     // slot 40, two steps
      0, 0, 1, 22, 200,                      // frame 0: animation 200
      10, 0, 3, 23, 0, 0, 0x80, 0, 37, 18, 0, 0xFB,  // frame 10: flags, sound 18, opcode -5
      7, 0, 0, 0,                            // kind 7, no steps
      0xFE, 0xFF, 1, 0, 0,                   // id -2, one track
      2, 0, 17, 0, 1, 0,                     // actor 17, one step
      0xFD, 0xFF, 2, 34, 17, 0, 1, 0, 36, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB,
  };
  EXPECT_EQ(writeCinematics({intro, door}), expected);
  EXPECT_EQ(writeCinematics({}), (Bytes{0}));
  // Slot 0 is the lowest a kind-3 track takes and 40, used above, the highest; the refusals try -1
  // and 41.
  EXPECT_NO_THROW(writeCinematics({{1, {{3, 0, {}}}}}));
}

TEST(CinematicsWriter, Refusals) {
  auto withTrack = [](CinematicTrack t) { return std::vector<CinematicSource>{{1, {std::move(t)}}}; };
  // Kind 0 writes no target, so these cases differ only in their step.
  auto withStep = [&](CinematicStep s) { return withTrack({0, 0, {std::move(s)}}); };
  struct Case {
    const char* what;
    std::vector<CinematicSource> data;
    const char* reason;  // in the message
  };
  // This table is built outside refusal, so raw must accept a bad opcode or operand length without
  // throwing; writeCinematics is what refuses them. Opcode 36 needs 8 operand bytes and gets 7,
  // opcode 10 needs none and gets 1.
  const std::vector<Case> cases = {
      {"128 cinematics", std::vector<CinematicSource>(128, CinematicSource{}), "more than 127"},
      {"id outside int16", {{32768, {}}}, "cinematic id"},
      {"128 tracks", {{1, std::vector<CinematicTrack>(128, CinematicTrack{})}}, "127 tracks"},
      {"kind outside a signed byte", withTrack({128, 0, {}}), "kind"},
      {"kind-3 slot 41", withTrack({3, 41, {}}), "sprite slot"},
      {"kind-3 slot -1", withTrack({3, -1, {}}), "sprite slot"},
      {"kind-2 id outside int16", withTrack({2, 40000, {}}), "actor id"},
      {"32768 steps", withTrack({0, 0, ascendingSteps(32768)}), "32767 steps"},
      {"two steps at one frame", withTrack({0, 0, {{4, {}}, {4, {}}}}), "frame order"},
      {"steps in falling frame order", withTrack({0, 0, {{0, {}}, {5, {}}, {3, {}}}}), "frame order"},
      {"frame outside int16", withStep({32768, {}}), "frame outside"},
      {"128 commands", withStep({0, std::vector<CinematicCommand>(128, CinematicCommand{})}), "127 commands"},
      {"opcode outside a signed byte", withStep({0, {CinematicCommand::raw(128)}}), "opcode outside"},
      {"operands short of the opcode's", withStep({0, {CinematicCommand::raw(36, Bytes(7))}}), "operand bytes"},
      {"operands for an opcode without", withStep({0, {CinematicCommand::raw(10, Bytes(1))}}), "operand bytes"},
  };
  for (const Case& c : cases)
    EXPECT_NE(refusal([&] { writeCinematics(c.data); }).find(c.reason), std::string::npos) << c.what;

  // These helpers check their arguments when called, before any writer runs, so each call is
  // wrapped in a lambda to throw inside refusal.
  const std::vector<std::pair<const char*, std::function<void()>>> helpers = {
      {"move with a non-move opcode", [] { CinematicCommand::move(22, 0, 0); }},
      {"move x outside int16", [] { CinematicCommand::move(11, 32768, 0); }},
      {"animation above 255", [] { CinematicCommand::animation(42, 256); }},
      {"animation with a flag opcode", [] { CinematicCommand::animation(23, 1); }},
      {"flags with a move opcode", [] { CinematicCommand::flags(11, 1); }},
      {"activation id outside int16", [] { CinematicCommand::activation(-32769, 0); }},
      {"sound outside int16", [] { CinematicCommand::sound(65535); }},
  };
  for (const auto& [what, call] : helpers) EXPECT_NE(refusal(call), "") << what;
}

TEST(LevelPackWriter, EntryOrder) {
  const Bytes actors = writeLevelActors({{1, 1, 40, 40, 0, 0, {}}});
  const Bytes cinematics = writeCinematics({});
  TileMapSource back{2, 1, {0, 0xFFFF}, {}};
  TileMapSource front{1, 2, {5, 6}, {1, 2}};
  // The actors and cinematics come first, then three entries per layer, so two layers give 2 + 2 *
  // 3 = 8. Layer numbers may skip but are not written. The empty flags of back become one zero per
  // cell.
  const std::vector<PackEntrySource> entries = levelPackEntries(actors, cinematics, {{0, back}, {3, front}});
  const std::vector<Bytes> expected = {actors,       cinematics,
                                       {0, 0, 0xFF, 0xFF}, {2, 0, 1, 0}, {0, 0},   // layer 0: cells, header, flags
                                       {5, 0, 6, 0},       {1, 0, 2, 0}, {1, 2}};  // layer 3
  // Must stop the test on a mismatch, since the loop indexes expected by the size of entries.
  ASSERT_EQ(entries.size(), expected.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].kind, PackEntrySource::Kind::kPlain) << i;
    EXPECT_EQ(entries[i].data, expected[i]) << i;
  }
  // The fourth argument switches the cinematics entry, index 1, from plain to LZMA.
  EXPECT_EQ(levelPackEntries(actors, cinematics, {}, true)[1].kind, PackEntrySource::Kind::kLzma);

  // Layer numbers must strictly rise, so a repeated 2 fails like 3 before 2. The last case has a
  // valid number but one cell where 2 x 2 needs four.
  const std::vector<std::pair<std::vector<LevelLayerSource>, const char*>> bad = {
      {{{1, back}}, "layer not"},
      {{{3, back}, {2, front}}, "ascending"},
      {{{2, back}, {2, front}}, "ascending"},
      {{{4, TileMapSource{2, 2, {0}, {}}}}, "cell count"},
  };
  for (const auto& [layers, reason] : bad)
    EXPECT_NE(refusal([&] { levelPackEntries(actors, cinematics, layers); }).find(reason), std::string::npos) << reason;
}

}  // namespace
