// The game's constant tables and class initialisers after the real statics
// set-up: every table against its published rows (kept below as text, read
// by a small parser, so that the check does not restate the tables'
// source), the lookups and their edge cases, and the order in which the
// set-up runs the initialisers.
#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "classlib/number.h"
#include "classlib/system.h"
#include "game/tables.h"
#include "gamelib/anim_player.h"
#include "gamelib/maths.h"
#include "gamelib/sprite.h"
#include "host/host_fixture.h"
#include "platform/clock.h"

namespace {

// ------------------------------------------------------------ the rows

// Motion constants: "first to last | values".
const char* const kMotionRows[] = {
      "1 to 8 | 512000, 2048, 2048, -256000, -204800, -230400, -271360, -332800",
      "9 to 16 | -486400, -76800, -307200, 153600, 102400, 76800, 51200, 102400",
      "17 to 24 | 51200, 153600, 12800, 102400, -153600, -281600, 153600, 25600",
      "25 to 32 | -51200, 51200, -102400, 281600, -204800, -153600, 204800, 51200",
      "33 to 40 | 204800, 5120, 23040, 30720, 15360, 15360, 2048, 1024",
      "41 to 48 | -2816, 51200, 10240, 12800, 43520, 102400, -102400, -179200",
      "49 to 56 | 358400, 76800, 358400, 76800, 56320, 153600, 204800, 153600",
      "57 to 64 | 61440, 76800, -153600, 512000, 614400, 92160, 460800, 614400",
      "65 to 72 | 153600, 153600, 153600, 10240, 40960, 76800, 102400, 25600",
      "73 to 80 | 76800, 128000, 179200, 128000, 256000, 128000, -76800, 102400",
      "81 to 88 | 51200, 51200, -23040, -19456, -40960, 25600, 128, 512",
      "89 to 96 | 7936, -3584, 25600, 204800, 20480, 20480, 51200, 15360",
      "97 to 104 | 35840, -51200, 51200, -179200, 30720, -10240, 51200, 10240",
      "105 to 112 | 128000, -204800, 51200, 10240, 102400, 25600, -153600, 10240",
      "113 to 120 | -20480, 25600, -23040, 128000, -51200, -76800, 71680, 112640",
      "121 to 128 | 51200, 51200, 6144, -5120, 51200, -358400, 10240, 10240",
      "129 to 136 | -76800, -102400, -25600, -12288, 17408, 20480, 25600, 102400",
      "137 to 144 | 76800, 102400, 204800, 23040, 92160, 307200, 25600, 56320",
      "145 to 152 | 153600, 230400, -102400, 51200, -25600, -204800, 307200, 12800",
      "153 to 160 | 15360, 15360, 512000, 115200, 140800, 122880, 133120, 153600",
      "161 to 168 | -87040, -128000, -256000, 76800, 2560, 20480, 81920, 25600",
      "169 to 176 | 51200, 102400, 102400, -25600, 10240, -30720, 51200, 76800",
      "177 to 184 | 153600, -51200, -153600, 102400, 20480, 5120, 153600, 25600",
      "185 to 192 | 51200, 256000, 40960, -25600, -10240, 153600, 179200, 30720",
      "193 to 200 | 81920, -102400, -102400, -215040, -25600, 10240, 163840, 25600",
      "201 to 208 | 30720, 25600, 76800, 153600, 30720, 76800, 2048, 768",
};

// Behaviour tables 0-30, rows (state, animation, duration, parameter,
// next state); table 29 has none.
const char* const kBehaviourTables[] = {
      "(0, 0, 0, -1, -1) (1, 2, 0, -1, -1) (2, 4, 0, -1, 3) (3, 5, 0, -1, -1) (101, 3, 0, 0, 0) "
          "(105, 53, 0, 0, -1) (106, 40, 0, -1, 3) (102, 51, 0, -1, -1) (104, 50, 0, -1, 102) "
          "(103, 52, 0, -1, 0) (107, 41, 0, -1, 108) (108, 47, 0, -1, 0) (110, 42, 0, -1, 111) "
          "(111, 49, 0, -1, 3) (113, 34, 0, -1, 114) (114, 35, 0, -1, 0) (115, 15, 0, -1, 116) "
          "(116, 16, 0, -1, 119) (117, 15, 0, -1, 118) (118, 16, 0, -1, 134) (119, 10, 0, -1, -1) "
          "(120, 9, 0, -1, 119) (121, 21, 0, -1, 121) (122, 24, 0, -1, -1) (123, 22, 0, -1, 122) "
          "(124, 23, 0, -1, 119) (131, 8, 0, -1, 0) (5, 25, 0, -1, 0) (125, 27, 0, -1, 119) "
          "(126, 26, 1000, -1, 0) (127, 54, 0, -1, 0) (128, 57, 0, -1, 8) (129, 56, 0, -1, 130) "
          "(8, 58, 0, -1, 130) (130, 59, 800, -1, 0) (132, 28, 0, -1, -1) (133, 29, 0, -1, -1) "
          "(134, 10, 0, -1, -1) (135, 9, 0, -1, 134) (136, 55, 0, -1, -2) (137, 0, 0, -1, -1) "
          "(138, 60, 0, -1, -1)",
      "(0, 2, 0, 0, -1) (1, 2, 0, 100, -1) (12, 2, 0, 100, -1) (150, 1, 0, 400, -1) "
          "(152, 0, 0, 0, 150) (151, 3, 1000, 0, 153) (153, 2, 0, 200, -1) (5, 4, 0, 0, 1) "
          "(20, 6, 0, 0, -2)",
      "(0, 0, 0, 0, -1) (1, 1, 0, -1, -1) (12, 0, 0, 0, -1) (170, 3, 0, 0, 171) (171, 2, 2000, 0, 1) "
          "(172, 2, 0, 0, 1) (5, 6, 0, 0, 1) (20, 6, 0, 0, -2)",
      "(12, 0, 0, -1, 12) (187, 1, 0, -1, 187) (1, 4, 0, -1, -1) (20, 6, 2000, -1, -2) "
          "(186, 3, 0, -1, 185) (185, 2, 0, -1, 185) (188, 5, 0, -1, 12)",
      "(156, 0, 0, 0, -1) (157, 1, 0, 0, -1) (158, 1, 0, 0, -1) (159, 2, 0, 0, -1)",
      "(20, 5, 0, 0, -2)",
      "(12, 9, 0, -1, -1) (5, 13, 0, -1, 4) (4, 3, 0, -1, 4) (191, 2, 0, -1, 12) (20, 10, 0, -1, -1)",
      "(12, 7, 0, 0, -1) (1, 8, 0, 0, 12) (4, 8, 0, 0, -1) (20, 14, 0, 0, -2)",
      "(0, 11, 0, 0, -1) (1, 12, 0, 0, 12) (12, 11, 2000, 0, 0)",
      "(1, 0, 0, 0, -1) (5, 7, 0, 0, 0)",
      "(0, 0, 0, 0, -1) (5, 1, 0, 0, 0)",
      "(1, 0, 0, 0, -1) (5, 0, 200, 0, 0) (2, 2, 0, 0, 0)",
      "(214, 4, 0, 0, -1) (215, 3, 0, 0, 214) (223, 2, 0, 0, -2) (224, 1, 0, 0, -2) (225, 0, 0, 0, -2) "
          "(226, 5, 0, 0, -2)",
      "(1, 0, 0, 0, -1) (5, 1, 0, -1, 1)",
      "(238, 3, 0, -1, 12) (239, 2, 0, -1, 12) (4, 1, 0, -1, 239) (20, 0, 2000, -1, -2) (12, 0, 0, -1, -1)",
      "(4, 1, 0, -1, 3) (5, 5, 0, -1, -1) (3, 2, 0, -1, -1) (247, 0, 0, -1, 3) (245, 3, 0, -1, 246) "
          "(246, 4, 0, -1, -1)",
      "(238, 2, 0, 0, -1) (239, 1, 0, 0, 238) (240, 0, 0, 0, -1) (241, 0, 0, 0, -1) (242, 0, 0, 0, -1)",
      "(229, 0, 0, 0, -1) (230, 0, 0, 0, -1) (231, 1, 0, 0, -1) (232, 1, 0, 0, -1) (233, 2, 0, 0, -1) "
          "(234, 2, 0, 0, -1) (235, 2, 0, 0, -1)",
      "(245, 0, 0, 0, -1) (246, 1, 0, 0, 245)",
      "(1, 4, 0, -1, -1) (18, 0, 200, -1, 0) (250, 2, 0, -1, 251) (251, 3, 0, -1, 0)",
      "(12, 0, 0, -1, 12) (5, 2, 0, -1, 12) (20, 4, 0, -1, -2) (4, 3, 0, -1, 8) (8, 5, 0, -1, 12)",
      "(141, 0, 0, -1, -1) (146, 1, 0, -1, 147)",
      "(267, 0, 0, -1, -1) (268, 1, 0, -1, -1)",
      "(275, 1, 0, -1, -1) (276, 1, 0, -1, -1) (277, 0, 0, -1, -1) (278, 1, 0, -1, -1) "
          "(279, 0, 0, -1, -1) (280, 2, 0, -1, 279) (281, 0, 0, -1, -1)",
      "(0, 6, 0, -1, -1) (175, 2, 0, -1, 4) (4, 3, 0, -1, 176) (176, 4, 0, -1, 0) (178, 0, 0, -1, 2) "
          "(2, 1, 0, -1, 175) (177, 5, 0, -1, 0)",
      "(0, 0, 0, -1, -1) (5, 1, 0, -1, 0) (20, 0, 10000, -1, -2)",
      "(0, 3, 0, -1, -1) (5, 3, 0, -1, 0) (4, 4, 1500, -1, 0)",
      "(0, 0, 0, -1, -1) (4, 3, 0, -1, 181) (182, 3, 0, -1, 181) (181, 5, 0, -1, 0) (20, 6, 0, -1, -2)",
      "(0, 2, 0, -1, -1) (162, 5, 0, -1, 163) (163, 6, 0, -1, 164) (164, 1, 0, -1, 0) "
          "(5, 3, 0, -1, 164) (165, 8, 0, -1, -1) (166, 8, 2000, -1, 167) (167, 7, -1, -1, -1) "
          "(20, 4, 0, -1, -2)",
      "",
      "(0, 3, 1000, -1, 4) (4, 4, 0, -1, 0)",
};

// Enemy type | energy, damage (difficulty 1) | energy, damage (other) |
// score.
const char* const kEnemyRows[] = {
      "1 | 100 | 50 | 100 | 50 | 0",
      "4 | 50 | 5 | 50 | 10 | 50",
      "8 | 90 | 5 | 110 | 10 | 100",
      "9 | 1000 | 5 | 2500 | 10 | 3000",
      "16 | 300 | 5 | 300 | 10 | 5000",
      "14 | 100 | 0 | 100 | 0 | 0",
      "23 | 50 | 0 | 90 | 0 | 0",
      "21 | 10000 | 0 | 10000 | 0 | 8000",
      "26 | 300 | 5 | 300 | 10 | 150",
      "25 | 50 | 5 | 70 | 10 | 100",
      "27 | 750 | 5 | 750 | 10 | 5000",
      "28 | 300 | 5 | 300 | 10 | 0",
      "32 | 900 | 5 | 900 | 10 | 10000",
      "31 | 100 | 0 | 100 | 0 | 0",
      "37 | 10 | 5 | 10 | 10 | 50",
      "38 | 300 | 5 | 300 | 10 | 150",
      "41 | 300 | 5 | 300 | 10 | 150",
      "45 | 10000 | 100 | 10000 | 100 | 0",
      "44 | 100 | 0 | 100 | 0 | 8000",
      "46 | 10 | 0 | 10 | 0 | 0",
      "47 | 100 | 5 | 100 | 10 | 150",
      "48 | 30 | 0 | 50 | 0 | 100",
      "49 | 250 | 0 | 250 | 0 | 150",
      "50 | 350 | 0 | 350 | 0 | 0",
      "51 | 2000 | 0 | 2000 | 0 | 10000",
      "52 | 30 | 5 | 30 | 10 | 50",
      "65 | 30 | 5 | 50 | 10 | 0",
};

// Type-sprite table: "first to last | slots".
const char* const kTypeSpriteRows[] = {
      "0 to 9 | -1, 0, -1, -1, 1, -1, 3, 4, 5, 6",
      "10 to 19 | -1, -1, 7, 9, 10, 11, -1, -1, 12, 14",
      "20 to 29 | 16, 17, 18, 20, 22, 23, -1, -1, 24, 25",
      "30 to 39 | 26, -1, 24, 27, 0, 28, 29, 30, 31, 19",
      "40 to 49 | 32, 33, 34, 19, -1, -1, 27, 36, 37, 35",
      "50 to 57 | -1, 38, 39, 38, -1, -1, -1, -1",
};

// (type: priority) in search order.
const char* const kTypePriorityPairs =
    "1: 50, 2: 10001, 4: 50, 5: 49, 6: 50, 7: 50, 8: 50, 9: 50, 10: 10000, 11: 10000, 12: 50, "
    "13: 50, 14: 50, 15: 10001, 16: 50, 17: 50, 18: 10000, 19: 50, 21: 50, 20: 50, 22: 50, 23: 50, "
    "58: 50, 59: 50, 60: 50, 61: 50, 29: 49, 30: 49, 53: 49, 54: 49";

// Every integer of the text, in order ("-" directly before digits is a
// sign).
std::vector<int> numbers(const std::string& text) {
  // A scan over the text that skips all but digits and signs, so "(5, 25, 0, -1, 0)" gives 5, 25,
  // 0, -1, 0 and the brackets, bars and colons in the rows above serve the reader alone.
  std::vector<int> out;
  for (size_t i = 0; i < text.size();) {
    // A minus sign counts when a digit follows at once. The bound is tested before the next
    // character is read, so a "-" at the very end is skipped as punctuation.
    bool negative = text[i] == '-' && i + 1 < text.size() && isdigit(static_cast<unsigned char>(text[i + 1]));
    if (negative || isdigit(static_cast<unsigned char>(text[i]))) {
      // Steps over the sign first, because the loop that looks for the end of the number accepts
      // digits only.
      size_t end = i + (negative ? 1 : 0);
      while (end < text.size() && isdigit(static_cast<unsigned char>(text[end]))) ++end;
      out.push_back(std::stoi(text.substr(i, end - i)));
      // Continues after the whole number; moving on by one character would read 512 again as 12
      // and then 2.
      i = end;
    } else {
      ++i;
    }
  }
  return out;
}

// "first to last | values" rows into number -> value.
std::map<int, int> rangeRows(const char* const* rows, size_t count) {
  std::map<int, int> out;
  // The first two numbers of a row are its bounds and the rest are its values. "9 to 16" with
  // eight values parses to ten numbers, and key 9 takes the one at index 2.
  for (size_t r = 0; r < count; ++r) {
    std::vector<int> n = numbers(rows[r]);
    // Ties the number of values to the range that the row claims, so a value lost while editing
    // the text is reported with its row and does not shift the later ones unseen.
    EXPECT_EQ(n.size(), size_t(n[1] - n[0] + 1 + 2)) << rows[r];
    for (int k = n[0]; k <= n[1]; ++k) out[k] = n[size_t(2 + k - n[0])];
  }
  return out;
}

// Keys run from 1 to 208. The constants from 209 up are not in the text and are checked by value
// in the tests.
std::map<int, int> motionConstants() { return rangeRows(kMotionRows, std::size(kMotionRows)); }
std::map<int, int> typeSprites() { return rangeRows(kTypeSpriteRows, std::size(kTypeSpriteRows)); }

using Rows = std::vector<std::vector<int>>;
// Cuts a flat list into rows of equal width and keeps their order, which the tests need because
// they compare by row index. An empty list gives no rows.
Rows chunks(const std::vector<int>& n, size_t width) {
  Rows out;
  // Reports a list that does not divide evenly; the loop below would otherwise leave out the
  // incomplete tail without a word.
  EXPECT_EQ(n.size() % width, 0u);
  for (size_t i = 0; i + width <= n.size(); i += width) out.emplace_back(n.begin() + long(i), n.begin() + long(i + width));
  return out;
}
// Five numbers make a row. The empty text of table 29 becomes a table without rows, which the real
// table must match.
Rows behaviourTable(int k) { return chunks(numbers(kBehaviourTables[k]), 5); }
// {type, energy, damage, score} of table 0 (difficulty 1) or 1.
Rows enemyTable(int k) {
  Rows out;
  for (const char* row : kEnemyRows) {
    // The row of type 9 parses to 9, 1000, 5, 2500, 10, 3000. Table 0 takes indices 1 and 2,
    // giving {9, 1000, 5, 3000}; table 1 takes 3 and 4, giving {9, 2500, 10, 3000}. The score is
    // common to both.
    std::vector<int> n = numbers(row);
    out.push_back({n[0], n[size_t(1 + 2 * k)], n[size_t(2 + 2 * k)], n[5]});
  }
  return out;
}
// Kept as a list and not as a map, since the position of a pair is part of what is checked.
Rows priorityPairs() { return chunks(numbers(kTypePriorityPairs), 2); }

// Copies a row into a vector of int so that it can be compared and printed by the test library. A
// null array gives an empty vector, so a failed search shows as a mismatch and not as a crash.
std::vector<int> shorts(const ShortArray* a) {
  std::vector<int> out;
  for (jint i = 0; a && i < a->m_length; ++i) out.push_back((*a)[i]);
  return out;
}
// The cast is unchecked, so the table must be one whose rows are short arrays, and the row must
// exist.
std::vector<int> rowOf(ObjectArray* table, jint r) { return shorts(static_cast<ShortArray*>(table->get(r))); }

// ------------------------------------------------------------ fixture

// A runtime whose statics are set up for real, over a pool of 300 strings.
class GameTablesTest : public HostTest {
 protected:
  // Writes the archive but does not start the runtime. Each test calls start itself, which leaves
  // room to install a step observer before the statics are set up.
  void SetUp() override {
    HostTest::SetUp();
    std::vector<std::string> strings;
    // Gives every string a different text, "s0" to "s299".
    for (int i = 0; i < 300; ++i) {
      std::string text = "s";
      text += std::to_string(i);
      strings.push_back(text);
    }
    writeArchive({poolEntry(strings)});
  }
  void TearDown() override {
    // The observer outlives the test that installs it, and a failed ASSERT may leave a test before
    // its own reset. Clearing it here keeps it out of the next start.
    setInitStepObserver(nullptr);
    HostTest::TearDown();
  }
  // Puts the recorded time of the last collection 10000 ms back before asking for one, so that two
  // calls in a row both see a long interval since the last.
  void collect() {
    ApplicationImpl::getInstance()->m_lastGcTick = plat::GetTickCount() - 10000;
    app->m_objectManager->gc(4);
  }
};

// ------------------------------------------------------------ values

TEST_F(GameTablesTest, ConstantsAndLookupsAfterSetUp) {
  start();
  // The values are read when the array below is built, so a failing case does not stop the others
  // from being compared.
  struct Case {
    const char* what;
    jint got;
    jint want;
  };
  // Reads the row through the public search and cell reader, not through the array, so both are
  // tested on a row in the middle of a table. The lambda is called on the spot.
  auto row126 = [] {
    jint r = DBEHAVIOR::findRow(0, 126);
    std::vector<int> v;
    for (jint c = 0; c < DBEHAVIOR::kColumns; ++c) v.push_back(DBEHAVIOR::value(0, r, c));
    return v;
  }();
  // The first argument is the difficulty and not a table index: 1 selects table 0, and 2 selects
  // table 1.
  ShortArray* enemy9a = DENEMY::findRow(1, 9);
  ShortArray* enemy9b = DENEMY::findRow(2, 9);
  ShortArray* enemy45a = DENEMY::findRow(1, 45);
  ShortArray* enemy45b = DENEMY::findRow(2, 45);
  // The case list dereferences two of these rows, so the test must stop here if a search came back
  // null.
  ASSERT_TRUE(enemy9a && enemy9b && enemy45a && enemy45b);
  // Edge values of the lookups side by side. A sprite offset is added to the slot, so type 39 with
  // slot 19 and offset 2 gives 21, while types outside the table give -1.
  const Case cases[] = {
      {"motion 1", cGameTables::motionConstant(1), 512000},
      {"motion 41", cGameTables::motionConstant(41), -2816},
      {"motion 87", cGameTables::motionConstant(87), 128},
      {"motion 88", cGameTables::motionConstant(88), 512},
      {"motion 208", cGameTables::motionConstant(208), 768},
      {"motion 209", cGameTables::motionConstant(209), 256},
      {"motion 210", cGameTables::motionConstant(210), 64},
      {"motion 211", cGameTables::motionConstant(211), 128},
      {"motion 212", cGameTables::motionConstant(212), 192},
      {"motion 213", cGameTables::motionConstant(213), 25},
      {"motion 214", cGameTables::motionConstant(214), 40},
      {"motion 215", cGameTables::motionConstant(215), 60},
      {"motion 252", cGameTables::motionConstant(252), 8},
      {"motion 253", cGameTables::motionConstant(253), 256000},
      {"motion 254", cGameTables::motionConstant(254), 128000},
      {"motion 255", cGameTables::motionConstant(255), 9216000},
      {"priority of type 3 (unlisted)", TypePriorityTable::lookup(3), 50},
      {"priority of type 2", TypePriorityTable::lookup(2), 10001},
      {"priority of type 18", TypePriorityTable::lookup(18), 10000},
      {"priority of type 53", TypePriorityTable::lookup(53), 49},
      {"priority of type 5", TypePriorityTable::lookup(5), 49},
      {"priority of type 10", TypePriorityTable::lookup(10), 10000},
      {"priority of type 11", TypePriorityTable::lookup(11), 10000},
      {"priority of type 29", TypePriorityTable::lookup(29), 49},
      {"priority of type 30", TypePriorityTable::lookup(30), 49},
      {"priority of type 54", TypePriorityTable::lookup(54), 49},
      {"table 29 state 0", DBEHAVIOR::findRow(29, 0), -1},
      {"table 29 rows", DBEHAVIOR::rowCount(29), 0},
      {"enemy 9 energy, difficulty 1", (*enemy9a)[DENEMY::kEnergy], 1000},
      {"enemy 9 energy, difficulty 2", (*enemy9b)[DENEMY::kEnergy], 2500},
      {"type-sprite 1", cGameTables::getTypeSprite(1, 0), 0},
      {"type-sprite 39", cGameTables::getTypeSprite(39, 0), 19},
      {"type-sprite 57", cGameTables::getTypeSprite(57, 0), -1},
      {"type-sprite 65", cGameTables::getTypeSprite(65, 0), -1},
      {"type-sprite -1", cGameTables::getTypeSprite(-1, 0), -1},
      {"type-sprite 39 + 2", cGameTables::getTypeSprite(39, 2), 21},
      {"table read 58", TypeSpriteTable::get(58), -1},
      {"table read 65", TypeSpriteTable::get(65), -1},
      {"table read -1", TypeSpriteTable::get(-1), -1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // In the column order of the text: state 126 plays animation 26 for a duration of 1000, has
  // parameter -1 and goes on to state 0.
  EXPECT_EQ(row126, (std::vector<int>{126, 26, 1000, -1, 0}));
  EXPECT_EQ(shorts(enemy45a), shorts(enemy45b));

  // Empties the log so that the message found below must come from the one call in between.
  log.clear();
  // The valid numbers form two blocks, 1 to 215 and 252 to 255; 216 is the first number of the
  // gap.
  EXPECT_EQ(cGameTables::motionConstant(216), 0);
  EXPECT_TRUE(log.contains("216 is not a motion constant"));
}

TEST_F(GameTablesTest, MotionConstantsMatchTheTableAndOthersAreRefused) {
  start();
  std::map<int, int> want = motionConstants();
  // Checks the parsed text before it is used. If rows were missing, the loop below would pass
  // while comparing fewer constants.
  ASSERT_EQ(want.size(), 208u);
  for (auto [n, v] : want) EXPECT_EQ(cGameTables::motionConstant(n), v) << "constant " << n;
  // Not every constant is a multiple of 512.
  EXPECT_NE(cGameTables::motionConstant(41) % 512, 0);
  // Both sides of the valid blocks: -1 and 0 lie below, 216, 230 and 251 in the gap, 256 and 1000
  // above.
  for (int n : {-1, 0, 216, 230, 251, 256, 1000}) {
    // Cleared on each pass because the messages differ just in the number, and 0 must be seen to
    // be refused on its own account.
    log.clear();
    EXPECT_EQ(cGameTables::motionConstant(n), 0) << n;
    EXPECT_TRUE(log.contains(std::to_string(n) + " is not a motion constant")) << n;
  }
  log.clear();
  // The four ends of the two valid blocks. A range test that is off by one would log here.
  for (int n : {1, 215, 252, 255}) cGameTables::motionConstant(n);
  EXPECT_FALSE(log.contains("not a motion constant"));
}

TEST_F(GameTablesTest, BehaviourTablesMatchTheirRows) {
  start();
  // Compares the number of texts with the number of tables first, since the loop uses the table
  // index for both.
  ASSERT_EQ(std::size(kBehaviourTables), size_t(DBEHAVIOR::kTableCount));
  for (int k = 0; k < DBEHAVIOR::kTableCount; ++k) {
    SCOPED_TRACE("table " + std::to_string(k));
    Rows want = behaviourTable(k);
    ObjectArray* table = DBEHAVIOR::table(k);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->classId(), kClass_ObjectArray);
    // Must be an ASSERT: the loop runs over the real table and indexes the expected rows with the
    // same number.
    ASSERT_EQ(table->m_length, jint(want.size()));
    // Holds the states met so far in this table; an insert that reports no new element means a
    // duplicate.
    std::set<int> states;
    for (jint r = 0; r < table->m_length; ++r) {
      auto* row = static_cast<ShortArray*>(table->get(r));
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->classId(), kClass_ShortArray);
      EXPECT_EQ(shorts(row), want[size_t(r)]) << "row " << r;
      // No table lists a state twice, so the search finds each row.
      EXPECT_TRUE(states.insert(want[size_t(r)][0]).second);
      // The search returns the row's index, not its content, and value takes that index.
      EXPECT_EQ(DBEHAVIOR::findRow(k, want[size_t(r)][0]), r);
      for (jint c = 0; c < DBEHAVIOR::kColumns; ++c) EXPECT_EQ(DBEHAVIOR::value(k, r, c), want[size_t(r)][size_t(c)]);
    }
    // No table lists state 9999, so this runs the search to its end, including over table 29,
    // which has no rows.
    EXPECT_EQ(DBEHAVIOR::findRow(k, 9999), -1);
  }
  EXPECT_EQ(DBEHAVIOR::rowCount(0), 42);

  // No table (-1) is the actors' normal case and silent; other indices
  // and cells that do not exist are logged.
  log.clear();
  // A missing table and a missing state give the same -1; the log is what tells a bad index from
  // the normal case of no table.
  EXPECT_EQ(DBEHAVIOR::findRow(-1, 0), -1);
  EXPECT_EQ(DBEHAVIOR::table(-1), nullptr);
  EXPECT_FALSE(log.contains("DBEHAVIOR"));
  // The tables are numbered 0 to 30, so 31 is the first index past them.
  EXPECT_EQ(DBEHAVIOR::findRow(31, 0), -1);
  EXPECT_TRUE(log.contains("no behaviour table 31"));
  log.clear();
  // Four cells just outside their table: the row after the last of 42, the column after the fifth,
  // a row of an empty table, and a negative row. All read as 0, which is also a valid cell value,
  // so the four log lines are what shows the refusal.
  EXPECT_EQ(DBEHAVIOR::value(0, 42, 0), 0);
  EXPECT_EQ(DBEHAVIOR::value(0, 0, 5), 0);
  EXPECT_EQ(DBEHAVIOR::value(29, 0, 0), 0);
  EXPECT_EQ(DBEHAVIOR::value(0, -1, 0), 0);
  EXPECT_EQ(log.lines().size(), 4u);
}

TEST_F(GameTablesTest, EnemyTablesMatchTheirRowsByDifficulty) {
  start();
  for (int k = 0; k < DENEMY::kTableCount; ++k) {
    SCOPED_TRACE("table " + std::to_string(k));
    Rows want = enemyTable(k);
    ObjectArray* table = DENEMY::s_tables[k];
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->m_length, 27);
    // Compares whole rows of type, energy, damage and score by position, so a change of row order
    // fails as well.
    for (jint r = 0; r < 27; ++r) EXPECT_EQ(rowOf(table, r), want[size_t(r)]) << "row " << r;
  }
  EXPECT_EQ(DENEMY::tableFor(1), DENEMY::s_tables[0]);
  // Difficulty 1 is the special value; everything else tried here, 0 and -1 included, falls to the
  // second table.
  for (int d : {0, 2, 3, -1}) EXPECT_EQ(DENEMY::tableFor(d), DENEMY::s_tables[1]) << d;
  // The search: the row of the type in the difficulty's table.
  Rows easy = enemyTable(0), hard = enemyTable(1);
  // The same index serves both lists, since enemyTable reads the same text rows in the same order
  // for either table.
  for (size_t r = 0; r < easy.size(); ++r) {
    EXPECT_EQ(shorts(DENEMY::findRow(1, easy[r][0])), easy[r]);
    EXPECT_EQ(shorts(DENEMY::findRow(2, hard[r][0])), hard[r]);
    EXPECT_EQ(shorts(DENEMY::findRow(0, hard[r][0])), hard[r]);
  }
  // The ten types alike in both tables, and only those.
  std::vector<int> alike;
  // Walks the rows in table order, which is why 45 comes before 44 in the list below. Whole rows
  // are compared, so a type counts as alike when energy and damage both agree; its score is the
  // same in either table.
  for (size_t r = 0; r < easy.size(); ++r)
    if (shorts(DENEMY::findRow(1, easy[r][0])) == shorts(DENEMY::findRow(2, easy[r][0]))) alike.push_back(easy[r][0]);
  EXPECT_EQ(alike, (std::vector<int>{1, 14, 21, 31, 45, 44, 46, 49, 50, 51}));
  // Type 2 falls in a gap between listed types and 66 lies past the largest, 65; both must give
  // null.
  EXPECT_EQ(DENEMY::findRow(1, 2), nullptr);
  EXPECT_EQ(DENEMY::findRow(2, 66), nullptr);
}

TEST_F(GameTablesTest, TypePriorityPairsAndTheirLookup) {
  start();
  Rows pairs = priorityPairs();
  ASSERT_EQ(pairs.size(), 30u);
  IntArray* table = cGameTables::s_typePriorityPairs;
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->classId(), kClass_IntArray);
  // The pairs lie flat in one array, the type at 2 * i and its priority at 2 * i + 1, so 30 pairs
  // take 60 elements.
  ASSERT_EQ(table->m_length, 60);
  for (jint i = 0; i < 30; ++i) {
    EXPECT_EQ((*table)[2 * i], pairs[size_t(i)][0]) << i;
    EXPECT_EQ((*table)[2 * i + 1], pairs[size_t(i)][1]) << i;
  }
  // The first pair of the type wins; a type without one has 50.
  for (int type = -2; type <= 70; ++type) {
    int want = 50;
    // Walking backwards lets an earlier pair overwrite a later one. The result is that of a
    // forward search that stops at its first match, without repeating the code under test.
    for (auto it = pairs.rbegin(); it != pairs.rend(); ++it)
      if ((*it)[0] == type) want = (*it)[1];
    EXPECT_EQ(TypePriorityTable::lookup(type), want) << type;
  }
}

TEST_F(GameTablesTest, TypeSpriteTableCoversTypesZeroTo57Only) {
  start();
  std::map<int, int> want = typeSprites();
  // The types 0 to 57 must all be present in the text before the loop relies on it.
  ASSERT_EQ(want.size(), 58u);
  ShortArray* table = cGameTables::s_typeSpriteTable;
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->classId(), kClass_ShortArray);
  ASSERT_EQ(table->m_length, 58);
  for (auto [type, slot] : want) {
    EXPECT_EQ((*table)[type], slot) << type;
    EXPECT_EQ(TypeSpriteTable::get(type), slot) << type;
    EXPECT_EQ(cGameTables::getTypeSprite(type, 0), slot) << type;
    // Within the table the offset is added even to a slot of -1: type 0 with offset 3 gives 2. A
    // caller that wants to know whether a type has a slot must ask with offset 0.
    EXPECT_EQ(cGameTables::getTypeSprite(type, 3), slot + 3) << type;
  }
  // Actor types 58 to 65 exist but have no entry.
  for (int type : {58, 60, 65, 1000, -1, -58}) {
    // Outside the table the answer stays -1 whatever the offset, unlike a slot of -1 inside it, so
    // the range has to be tested before the addition.
    EXPECT_EQ(TypeSpriteTable::get(type), -1) << type;
    EXPECT_EQ(cGameTables::getTypeSprite(type, 0), -1) << type;
    EXPECT_EQ(cGameTables::getTypeSprite(type, 5), -1) << type;
  }
}

TEST_F(GameTablesTest, TablesAreRootsEmptiedAtEachStart) {
  StaticClass* block = start();
  // Collects twice before any pointer is taken, so the objects must outlast more than one pass on
  // the statics alone.
  collect();
  collect();
  ObjectManager* om = app->m_objectManager;
  // The vector holds plain C++ pointers, which the collector does not see; it lists the objects
  // and does not keep them alive.
  std::vector<Object*> made = {cGameTables::s_typePriorityPairs, cGameTables::s_typeSpriteTable, DENEMY::s_tables[0],
                               DENEMY::s_tables[1]};
  for (ObjectArray* t : DBEHAVIOR::s_tables) made.push_back(t);
  const auto& roots = block->rootTable();
  for (Object* o : made) {
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(om->isRegistered(o));
  }
  // The roots hold the addresses of the fields, not of the objects. Finding each address exactly
  // once rules out both a field that was left out and one entered twice. The first and last
  // behaviour tables stand for the array.
  for (Object** field : {reinterpret_cast<Object**>(&cGameTables::s_typePriorityPairs),
                         reinterpret_cast<Object**>(&cGameTables::s_typeSpriteTable),
                         reinterpret_cast<Object**>(&DBEHAVIOR::s_tables[0]),
                         reinterpret_cast<Object**>(&DBEHAVIOR::s_tables[30]),
                         reinterpret_cast<Object**>(&DENEMY::s_tables[1])})
    EXPECT_EQ(std::count(roots.begin(), roots.end(), field), 1);
  // The rows live through the tables.
  EXPECT_TRUE(om->isRegistered(DBEHAVIOR::s_tables[0]->get(41)));
  // Reads contents as well, after the collections: index 29 is the row of state 126, and index 26
  // in the second enemy table is its last row, type 65.
  EXPECT_EQ(rowOf(DBEHAVIOR::s_tables[0], 29), (std::vector<int>{126, 26, 1000, -1, 0}));
  EXPECT_EQ(rowOf(DENEMY::s_tables[1], 26), (std::vector<int>{65, 50, 10, 0}));

  // Released, every field is empty again.
  releaseStatics(app);
  EXPECT_EQ(cGameTables::s_typePriorityPairs, nullptr);
  EXPECT_EQ(cGameTables::s_typeSpriteTable, nullptr);
  EXPECT_EQ(DBEHAVIOR::s_tables[0], nullptr);
  EXPECT_EQ(DENEMY::s_tables[1], nullptr);
  // These are plain numbers and not objects, so they are not among the roots and have to be zeroed
  // separately.
  EXPECT_EQ(cGameTables::s_motionConstants[1], 0);
  EXPECT_EQ(cGameTables::s_motionConstants[252], 0);
  log.clear();
  // With the tables gone the lookups give their defaults: type 2 drops from 10001 to 50, type 1
  // from slot 0 to -1, and the searches find nothing. They must cope with null tables, since this
  // state exists before and after each run.
  EXPECT_EQ(TypePriorityTable::lookup(2), 50);
  EXPECT_EQ(cGameTables::getTypeSprite(1, 0), -1);
  EXPECT_EQ(DBEHAVIOR::findRow(0, 0), -1);
  EXPECT_EQ(DENEMY::findRow(1, 9), nullptr);
}

// ------------------------------------------------------------ order

// What the set-up has done so far, by the initialiser that does it.
struct Probe {
  // Several probes may share a name; notice joins neighbours called "library" into one entry.
  const char* name;
  // Must be false until the initialiser has run and true from then on, since notice records the
  // first time it holds.
  bool (*done)();
};
// The bitmap-font statics are zeroed, so a mark is planted before the
// first step to see the zeroing.
constexpr jint kFontMark = 0x5A5A;
// Most of these rely on the statics being null or zero before the set-up, so that one changed
// value marks the work as done. The order matters: stepOf is indexed by it, and the expected steps
// in the test below follow it.
const Probe kProbes[] = {
    {"initTypePriorityPairs", [] { return cGameTables::s_typePriorityPairs != nullptr; }},
    {"bitmap font", [] { return BitmapFont::s_word540 == 0 && BitmapFont::s_word545 == 0; }},
    {"constants 252-255", [] { return cGameTables::s_motionConstants[252] == 8; }},
    {"initMotionConstants", [] { return cGameTables::s_motionConstants[1] != 0; }},
    {"VXLibPlayer statics", [] { return VXLibPlayer::s_animTimeUnit == 62; }},
    {"cGame::clinit", [] { return cGameMaths::s_angleUnits == 256; }},
    {"constants 209-215", [] { return cGameTables::s_motionConstants[213] == 25; }},
    {"DBEHAVIOR::clinit", [] { return DBEHAVIOR::s_tables[30] != nullptr; }},
    {"DENEMY::clinit", [] { return DENEMY::s_tables[1] != nullptr; }},
    {"game table group", [] { return GameTableGroup::s_objects != nullptr; }},
    {"library", [] { return java_lang_System::s_properties != nullptr; }},
    {"library", [] { return java_lang_Boolean::s_TRUE != nullptr; }},
    {"sprite class", [] { return ASprite::s_rect != nullptr; }},
    {"library", [] { return java_lang_Runtime::s_runtime != nullptr; }},
    {"initTypeSpriteTable", [] { return cGameTables::s_typeSpriteTable != nullptr; }},
};
constexpr size_t kProbeCount = std::size(kProbes);
// Points whose initialisers belong to later work and have nothing to see
// yet: they are recorded when the set-up reaches them.
const std::map<int, const char*> kOpenPoints = {
    {3, "cActor::clinit"}, {4, "hero statics"}, {12, "cEnemy statics"}, {16, "XPR::clinit"}};

struct OrderRecord {
  std::vector<std::string> order;  // names, as their work is first seen
  std::vector<int> stepOf;         // per probe: the step that did it
  // The shift, motion constant 252, as it stood just before step 6 ran.
  jint shiftSeenBySixth = 0;
  // The full-turn angle mark as it stood just before step 9 ran.
  jint angleSeenByNinth = 0;
};
// Filled by the observer during start and read by the test afterwards; the test resets it first,
// along with the two variables below.
OrderRecord g_record;
bool g_seen[kProbeCount];
// The step last announced, whose work becomes visible at the next call. It is 0 before the first
// step.
int g_lastStep;

// Asks the probes that have not yet fired and credits those that now hold to the given step.
// Called between steps, it therefore ties each change to the step that has just ended.
void notice(int step) {
  for (size_t p = 0; p < kProbeCount; ++p) {
    // A probe counts once, so work that stays visible is not credited again to later steps.
    if (g_seen[p] || !kProbes[p].done()) continue;
    g_seen[p] = true;
    g_record.stepOf[p] = step;
    std::string name = kProbes[p].name;
    // Adds the name unless it would put "library" directly after "library". Steps 14 and 15 thus
    // make one entry, while step 18 makes a second one because the sprite class comes between.
    if (g_record.order.empty() || g_record.order.back() != name || name != "library") g_record.order.push_back(name);
  }
}

// Called before a step runs, so what it sees is the work of the steps before it.
void observe(int step) {
  // The marks must be in place before the first call of notice. The font words start at zero,
  // which is what their probe looks for, so it would otherwise hold at once and be credited to
  // step 0.
  if (step == 1) {
    BitmapFont::s_word540 = kFontMark;
    BitmapFont::s_word545 = kFontMark;
  }
  // What the previous step did.
  notice(g_lastStep);
  // Comes after notice so that the order stays right: at step 3 the bitmap font of step 2 is
  // listed first, then "cActor::clinit".
  if (kOpenPoints.count(step)) g_record.order.push_back(kOpenPoints.at(step));
  // The two inputs are taken here, before the step that uses them, because the final values would
  // not show whether they were there in time.
  if (step == 6) g_record.shiftSeenBySixth = cGameTables::s_motionConstants[252];
  if (step == 9) g_record.angleSeenByNinth = cGameMaths::s_angleFull;
  g_lastStep = step;
}

TEST_F(GameTablesTest, InitialisersRunInTheStaticsSetUpsOrder) {
  g_record = OrderRecord{};
  // Sized here because notice writes by index; a probe that never fires keeps step 0 and fails the
  // comparison.
  g_record.stepOf.assign(kProbeCount, 0);
  std::fill(std::begin(g_seen), std::end(g_seen), false);
  g_lastStep = 0;
  setInitStepObserver(observe);
  start();
  setInitStepObserver(nullptr);
  // No further step announces itself after the last one, so its work has to be collected by hand.
  // Without this call "initTypeSpriteTable" would be missing.
  notice(g_lastStep);  // the last step

  // Eighteen entries: fifteen probes and four open points, less the one "library" that is joined
  // to its neighbour.
  const std::vector<std::string> want = {
      "initTypePriorityPairs", "bitmap font",       "cActor::clinit",   "hero statics",
      "constants 252-255",     "initMotionConstants", "VXLibPlayer statics", "cGame::clinit",
      "constants 209-215",     "DBEHAVIOR::clinit", "DENEMY::clinit",   "cEnemy statics",
      "game table group",      "library",           "XPR::clinit",      "sprite class",
      "library",               "initTypeSpriteTable"};
  EXPECT_EQ(g_record.order, want);
  // Each initialiser's work at its own step.
  const std::vector<int> steps = {1, 2, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 17, 18, 19};
  EXPECT_EQ(g_record.stepOf, steps);
  // The reads across steps: 6 uses 5's shift, 9 copies 8's angle marks.
  EXPECT_EQ(g_record.shiftSeenBySixth, 8);
  EXPECT_EQ(g_record.angleSeenByNinth, 256);
  EXPECT_EQ(cGameTables::motionConstant(209), 256);
}

// The dependent steps read their inputs when they run: a different shift
// before step 6 and different angle marks before step 9 change what they
// make.
void skewInputs(int step) {
  // One less than the usual shift of 8, so every constant scaled by it comes out halved, apart
  // from parts that are not scaled.
  if (step == 6) cGameTables::s_motionConstants[252] = 7;
  if (step == 9) {
    // Four different values that no normal run has, so a mark copied to the wrong constant, or a
    // fixed number used in place of the mark, is found.
    cGameMaths::s_angleFull = 1024;
    cGameMaths::s_angleQuarter = 1;
    cGameMaths::s_angleHalf = 2;
    cGameMaths::s_angleThreeQuarters = 3;
  }
}

TEST_F(GameTablesTest, DependentStepsReadWhatTheStepsBeforeThemSet) {
  // Installed before start, because the inputs must change while the set-up is under way; changing
  // them afterwards would leave the derived constants as they are.
  setInitStepObserver(skewInputs);
  start();
  setInitStepObserver(nullptr);
  // The normal shift of 8 gives 512000 here, so 256000 shows that step 6 read the changed value.
  EXPECT_EQ(cGameTables::motionConstant(1), 256000);        // (1000 << 7) << 1
  // The 128 is subtracted after the shift and does not scale with it: -640 - 128 is -768, doubled
  // -1536. With the shift of 8 it is -1280 - 128, doubled -2816, which is not half as simple a
  // multiple.
  EXPECT_EQ(cGameTables::motionConstant(41), -1536);        // ((-5 << 7) - 128) << 1
  EXPECT_EQ(cGameTables::motionConstant(88), 256);          // (1 << 7) << 1
  EXPECT_EQ(cGameTables::motionConstant(209), 1024);
  EXPECT_EQ(cGameTables::motionConstant(210), 1);
  EXPECT_EQ(cGameTables::motionConstant(211), 2);
  EXPECT_EQ(cGameTables::motionConstant(212), 3);
  // Set in the same step as the four angle constants but independent of the marks, so it keeps its
  // usual value.
  EXPECT_EQ(cGameTables::motionConstant(213), 25);
}

}  // namespace
