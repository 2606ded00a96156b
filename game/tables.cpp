/*
 * Turns compile-time rows into the heap arrays and the numbered constant block that game code
 * reads, and answers lookups in them. registerGameTables hands the initialisers and static roots
 * to the statics set-up; the initialisers then fill the static fields step by step, and the
 * lookups read those fields. Order matters in two places: constant 252 must be set before
 * constants 1 to 208 are worked out from it, and the angle statics before 209 to 212 copy them. An
 * array that can't be allocated leaves its field null, which lookups turn into a default such as
 * 50, -1 or 0, so start-up carries on.
 */
#include "game/tables.h"

#include <cstdint>

#include "gamelib/maths.h"
#include "platform/log.h"
#include "runtime/array.h"
#include "runtime/statics.h"

namespace {

// ------------------------------------------------------------ the data

// A motion constant as the initialiser writes it: ((whole << shift) +
// fraction) << 1, with the shift read from constant 252 at run time. Most
// have no fraction; four carry one (a quarter or a half of 1.0).
struct MotionSource {
  // Must fit 16 bits; the entries run from -950 to 1200. Because of the final doubling, a whole of
  // 4 ends up as (4 << 8) << 1 = 2048, which reads as 8.0 in 8.8.
  int16_t whole;
  // Added after the shift, so 128 means a half just while the shift is 8. It needs the same sign
  // as whole: -5 with -128 makes -5.5 before the doubling, whereas -5 with 128 would make -4.5.
  int16_t fraction;
};
// The casts are needed because braces reject narrowing from a non-constant int. A number outside
// the 16-bit range would be cut without any message.
constexpr MotionSource M(int whole) { return {int16_t(whole), 0}; }
constexpr MotionSource F(int whole, int fraction) { return {int16_t(whole), int16_t(fraction)}; }

// Constant n sits at index n - 1, and position is its sole label, so inserting an entry renumbers
// those behind it. The array bound rejects too many entries, but too few would compile and leave
// zeros at the end.
constexpr MotionSource kMotionSources[cGameTables::kLastTableConstant] = {
    M(1000), M(4), M(4), M(-500), M(-400), M(-450), M(-530), M(-650),         // 1-8
    M(-950), M(-150), M(-600), M(300), M(200), M(150), M(100), M(200),        // 9-16
    M(100), M(300), M(25), M(200), M(-300), M(-550), M(300), M(50),           // 17-24
    M(-100), M(100), M(-200), M(550), M(-400), M(-300), M(400), M(100),       // 25-32
    M(400), M(10), M(45), M(60), M(30), M(30), M(4), M(2),                    // 33-40
    F(-5, -128), M(100), M(20), M(25), M(85), M(200), M(-200), M(-350),       // 41-48
    M(700), M(150), M(700), M(150), M(110), M(300), M(400), M(300),           // 49-56
    M(120), M(150), M(-300), M(1000), M(1200), M(180), M(900), M(1200),       // 57-64
    M(300), M(300), M(300), M(20), M(80), M(150), M(200), M(50),              // 65-72
    M(150), M(250), M(350), M(250), M(500), M(250), M(-150), M(200),          // 73-80
    M(100), M(100), M(-45), M(-38), M(-80), M(50), F(0, 64), M(1),            // 81-88
    F(15, 128), M(-7), M(50), M(400), M(40), M(40), M(100), M(30),            // 89-96
    M(70), M(-100), M(100), M(-350), M(60), M(-20), M(100), M(20),            // 97-104
    M(250), M(-400), M(100), M(20), M(200), M(50), M(-300), M(20),            // 105-112
    M(-40), M(50), M(-45), M(250), M(-100), M(-150), M(140), M(220),          // 113-120
    M(100), M(100), M(12), M(-10), M(100), M(-700), M(20), M(20),             // 121-128
    M(-150), M(-200), M(-50), M(-24), M(34), M(40), M(50), M(200),            // 129-136
    M(150), M(200), M(400), M(45), M(180), M(600), M(50), M(110),             // 137-144
    M(300), M(450), M(-200), M(100), M(-50), M(-400), M(600), M(25),          // 145-152
    M(30), M(30), M(1000), M(225), M(275), M(240), M(260), M(300),            // 153-160
    M(-170), M(-250), M(-500), M(150), M(5), M(40), M(160), M(50),            // 161-168
    M(100), M(200), M(200), M(-50), M(20), M(-60), M(100), M(150),            // 169-176
    M(300), M(-100), M(-300), M(200), M(40), M(10), M(300), M(50),            // 177-184
    M(100), M(500), M(80), M(-50), M(-20), M(300), M(350), M(60),             // 185-192
    M(160), M(-200), M(-200), M(-420), M(-50), M(20), M(320), M(50),          // 193-200
    M(60), M(50), M(150), M(300), M(60), M(150), M(4), F(1, 128),             // 201-208
};

// (actor type, priority) in search order.
constexpr int16_t kTypePriorityPairs[cGameTables::kTypePairCount][2] = {
    {1, 50},  {2, 10001}, {4, 50},  {5, 49},  {6, 50},  {7, 50},  {8, 50},     {9, 50},  {10, 10000}, {11, 10000},
    {12, 50}, {13, 50},   {14, 50}, {15, 10001}, {16, 50}, {17, 50}, {18, 10000}, {19, 50}, {21, 50}, {20, 50},
    {22, 50}, {23, 50},   {58, 50}, {59, 50}, {60, 50}, {61, 50}, {29, 49},    {30, 49}, {53, 49},    {54, 49},
};

// Sprite slot per actor type 0..57.
constexpr int16_t kTypeSprites[cGameTables::kTypeSpriteCount] = {
    -1, 0,  -1, -1, 1,  -1, 3,  4,  5,  6,   // 0-9
    -1, -1, 7,  9,  10, 11, -1, -1, 12, 14,  // 10-19
    16, 17, 18, 20, 22, 23, -1, -1, 24, 25,  // 20-29
    26, -1, 24, 27, 0,  28, 29, 30, 31, 19,  // 30-39
    32, 33, 34, 19, -1, -1, 27, 36, 37, 35,  // 40-49
    -1, 38, 39, 38, -1, -1, -1, -1,          // 50-57
};

// Rows of the behaviour tables, table after table.
constexpr int16_t kBehaviourRows[][DBEHAVIOR::kColumns] = {
    // table 0
    {0, 0, 0, -1, -1}, {1, 2, 0, -1, -1}, {2, 4, 0, -1, 3},
    {3, 5, 0, -1, -1}, {101, 3, 0, 0, 0}, {105, 53, 0, 0, -1},
    {106, 40, 0, -1, 3}, {102, 51, 0, -1, -1}, {104, 50, 0, -1, 102},
    {103, 52, 0, -1, 0}, {107, 41, 0, -1, 108}, {108, 47, 0, -1, 0},
    {110, 42, 0, -1, 111}, {111, 49, 0, -1, 3}, {113, 34, 0, -1, 114},
    {114, 35, 0, -1, 0}, {115, 15, 0, -1, 116}, {116, 16, 0, -1, 119},
    {117, 15, 0, -1, 118}, {118, 16, 0, -1, 134}, {119, 10, 0, -1, -1},
    {120, 9, 0, -1, 119}, {121, 21, 0, -1, 121}, {122, 24, 0, -1, -1},
    {123, 22, 0, -1, 122}, {124, 23, 0, -1, 119}, {131, 8, 0, -1, 0},
    {5, 25, 0, -1, 0}, {125, 27, 0, -1, 119}, {126, 26, 1000, -1, 0},
    {127, 54, 0, -1, 0}, {128, 57, 0, -1, 8}, {129, 56, 0, -1, 130},
    {8, 58, 0, -1, 130}, {130, 59, 800, -1, 0}, {132, 28, 0, -1, -1},
    {133, 29, 0, -1, -1}, {134, 10, 0, -1, -1}, {135, 9, 0, -1, 134},
    {136, 55, 0, -1, -2}, {137, 0, 0, -1, -1}, {138, 60, 0, -1, -1},
    // table 1
    {0, 2, 0, 0, -1}, {1, 2, 0, 100, -1}, {12, 2, 0, 100, -1},
    {150, 1, 0, 400, -1}, {152, 0, 0, 0, 150}, {151, 3, 1000, 0, 153},
    {153, 2, 0, 200, -1}, {5, 4, 0, 0, 1}, {20, 6, 0, 0, -2},
    // table 2
    {0, 0, 0, 0, -1}, {1, 1, 0, -1, -1}, {12, 0, 0, 0, -1},
    {170, 3, 0, 0, 171}, {171, 2, 2000, 0, 1}, {172, 2, 0, 0, 1},
    {5, 6, 0, 0, 1}, {20, 6, 0, 0, -2},
    // table 3
    {12, 0, 0, -1, 12}, {187, 1, 0, -1, 187}, {1, 4, 0, -1, -1},
    {20, 6, 2000, -1, -2}, {186, 3, 0, -1, 185}, {185, 2, 0, -1, 185},
    {188, 5, 0, -1, 12},
    // table 4
    {156, 0, 0, 0, -1}, {157, 1, 0, 0, -1}, {158, 1, 0, 0, -1},
    {159, 2, 0, 0, -1},
    // table 5
    {20, 5, 0, 0, -2},
    // table 6
    {12, 9, 0, -1, -1}, {5, 13, 0, -1, 4}, {4, 3, 0, -1, 4},
    {191, 2, 0, -1, 12}, {20, 10, 0, -1, -1},
    // table 7
    {12, 7, 0, 0, -1}, {1, 8, 0, 0, 12}, {4, 8, 0, 0, -1},
    {20, 14, 0, 0, -2},
    // table 8
    {0, 11, 0, 0, -1}, {1, 12, 0, 0, 12}, {12, 11, 2000, 0, 0},
    // table 9
    {1, 0, 0, 0, -1}, {5, 7, 0, 0, 0},
    // table 10
    {0, 0, 0, 0, -1}, {5, 1, 0, 0, 0},
    // table 11
    {1, 0, 0, 0, -1}, {5, 0, 200, 0, 0}, {2, 2, 0, 0, 0},
    // table 12
    {214, 4, 0, 0, -1}, {215, 3, 0, 0, 214}, {223, 2, 0, 0, -2},
    {224, 1, 0, 0, -2}, {225, 0, 0, 0, -2}, {226, 5, 0, 0, -2},
    // table 13
    {1, 0, 0, 0, -1}, {5, 1, 0, -1, 1},
    // table 14
    {238, 3, 0, -1, 12}, {239, 2, 0, -1, 12}, {4, 1, 0, -1, 239},
    {20, 0, 2000, -1, -2}, {12, 0, 0, -1, -1},
    // table 15
    {4, 1, 0, -1, 3}, {5, 5, 0, -1, -1}, {3, 2, 0, -1, -1},
    {247, 0, 0, -1, 3}, {245, 3, 0, -1, 246}, {246, 4, 0, -1, -1},
    // table 16
    {238, 2, 0, 0, -1}, {239, 1, 0, 0, 238}, {240, 0, 0, 0, -1},
    {241, 0, 0, 0, -1}, {242, 0, 0, 0, -1},
    // table 17
    {229, 0, 0, 0, -1}, {230, 0, 0, 0, -1}, {231, 1, 0, 0, -1},
    {232, 1, 0, 0, -1}, {233, 2, 0, 0, -1}, {234, 2, 0, 0, -1},
    {235, 2, 0, 0, -1},
    // table 18
    {245, 0, 0, 0, -1}, {246, 1, 0, 0, 245},
    // table 19
    {1, 4, 0, -1, -1}, {18, 0, 200, -1, 0}, {250, 2, 0, -1, 251},
    {251, 3, 0, -1, 0},
    // table 20
    {12, 0, 0, -1, 12}, {5, 2, 0, -1, 12}, {20, 4, 0, -1, -2},
    {4, 3, 0, -1, 8}, {8, 5, 0, -1, 12},
    // table 21
    {141, 0, 0, -1, -1}, {146, 1, 0, -1, 147},
    // table 22
    {267, 0, 0, -1, -1}, {268, 1, 0, -1, -1},
    // table 23
    {275, 1, 0, -1, -1}, {276, 1, 0, -1, -1}, {277, 0, 0, -1, -1},
    {278, 1, 0, -1, -1}, {279, 0, 0, -1, -1}, {280, 2, 0, -1, 279},
    {281, 0, 0, -1, -1},
    // table 24
    {0, 6, 0, -1, -1}, {175, 2, 0, -1, 4}, {4, 3, 0, -1, 176},
    {176, 4, 0, -1, 0}, {178, 0, 0, -1, 2}, {2, 1, 0, -1, 175},
    {177, 5, 0, -1, 0},
    // table 25
    {0, 0, 0, -1, -1}, {5, 1, 0, -1, 0}, {20, 0, 10000, -1, -2},
    // table 26
    {0, 3, 0, -1, -1}, {5, 3, 0, -1, 0}, {4, 4, 1500, -1, 0},
    // table 27
    {0, 0, 0, -1, -1}, {4, 3, 0, -1, 181}, {182, 3, 0, -1, 181},
    {181, 5, 0, -1, 0}, {20, 6, 0, -1, -2},
    // table 28
    {0, 2, 0, -1, -1}, {162, 5, 0, -1, 163}, {163, 6, 0, -1, 164},
    {164, 1, 0, -1, 0}, {5, 3, 0, -1, 164}, {165, 8, 0, -1, -1},
    {166, 8, 2000, -1, 167}, {167, 7, -1, -1, -1}, {20, 4, 0, -1, -2},
    // table 29: no rows
    // table 30
    {0, 3, 1000, -1, 4}, {4, 4, 0, -1, 0},
};
// Rows per behaviour table (table 29 has none).
constexpr uint8_t kBehaviourRowCounts[DBEHAVIOR::kTableCount] = {42, 9, 8, 7, 4, 1, 5, 4, 3, 2, 2, 3, 6, 2, 5, 6,
                                                                 5,  7, 2, 4, 5, 2, 2, 7, 7, 3, 3, 5, 9, 0, 2};

// Both difficulties share this count and list the same enemy types in the same order. If it were
// raised without adding rows, the extra rows would be zero-filled and a search for type 0 would
// find them.
constexpr int kEnemyRowCount = 27;
// {enemy type, energy, contact damage, score}: difficulty 1, then the
// other difficulties.
constexpr int16_t kEnemyRows[DENEMY::kTableCount][kEnemyRowCount][DENEMY::kColumns] = {
    {
        {1, 100, 50, 0},      {4, 50, 5, 50},       {8, 90, 5, 100},     {9, 1000, 5, 3000},
        {16, 300, 5, 5000},   {14, 100, 0, 0},      {23, 50, 0, 0},      {21, 10000, 0, 8000},
        {26, 300, 5, 150},    {25, 50, 5, 100},     {27, 750, 5, 5000},  {28, 300, 5, 0},
        {32, 900, 5, 10000},  {31, 100, 0, 0},      {37, 10, 5, 50},     {38, 300, 5, 150},
        {41, 300, 5, 150},    {45, 10000, 100, 0},  {44, 100, 0, 8000},  {46, 10, 0, 0},
        {47, 100, 5, 150},    {48, 30, 0, 100},     {49, 250, 0, 150},   {50, 350, 0, 0},
        {51, 2000, 0, 10000}, {52, 30, 5, 50},      {65, 30, 5, 0},
    },
    {
        {1, 100, 50, 0},      {4, 50, 10, 50},      {8, 110, 10, 100},   {9, 2500, 10, 3000},
        {16, 300, 10, 5000},  {14, 100, 0, 0},      {23, 90, 0, 0},      {21, 10000, 0, 8000},
        {26, 300, 10, 150},   {25, 70, 10, 100},    {27, 750, 10, 5000}, {28, 300, 10, 0},
        {32, 900, 10, 10000}, {31, 100, 0, 0},      {37, 10, 10, 50},    {38, 300, 10, 150},
        {41, 300, 10, 150},   {45, 10000, 100, 0},  {44, 100, 0, 8000},  {46, 10, 0, 0},
        {47, 100, 10, 150},   {48, 50, 0, 100},     {49, 250, 0, 150},   {50, 350, 0, 0},
        {51, 2000, 0, 10000}, {52, 30, 10, 50},     {65, 50, 10, 0},
    },
};

// Evaluated by the compiler, so the check below costs nothing at run time. The counts add up to
// 172.
constexpr int behaviourRowTotal() {
  int n = 0;
  for (uint8_t c : kBehaviourRowCounts) n += c;
  return n;
}
// DBEHAVIOR::clinit cuts the flat row list by these counts, so a wrong total would make it read
// past the end or drop rows. The check sees the sum alone: moving a row from one table to its
// neighbour means editing both counts by hand.
static_assert(behaviourRowTotal() == int(sizeof kBehaviourRows / sizeof kBehaviourRows[0]),
              "the row counts cover every behaviour row");

// A new short[count] holding values; null (logged) without memory.
ShortArray* newShortRow(const int16_t* values, jint count, const char* what) {
  // The new row is held just by this local until the caller stores it, so nothing else may be
  // allocated in between that relies on it being in a table.
  ShortArray* row = ShortArray::create(count);
  // The length is compared as well as the pointer, because the copy below writes count elements
  // without further checks.
  if (!row || row->m_length != count) {
    logPrintf("%s: no memory for a row of %d values", what, int(count));
    return nullptr;
  }
  for (jint i = 0; i < count; ++i) (*row)[i] = values[i];
  return row;
}

// Rows are made one at a time and stored at once: the table is reachable
// from its static root, the row from the stack, across each allocation.
template <int kCols>
bool fillRows(ObjectArray* table, const int16_t (*rows)[kCols], jint rowCount, const char* what) {
  // The column count is part of the row type, so passing rows of another width doesn't compile.
  // With rowCount 0 the loop is skipped and the result is true, as for behaviour table 29.
  for (jint r = 0; r < rowCount; ++r) {
    ShortArray* row = newShortRow(rows[r], kCols, what);
    // Rows stored so far stay in the table. The caller is expected to drop the whole table on
    // false, so that lookups don't meet a half-filled one.
    if (!row) return false;
    // Storing the row before the next pass is what keeps it reachable while the following row is
    // allocated.
    table->set(r, row);
  }
  return true;
}

// The rows start out unset; fillRows puts them in. A request for 0 rows passes the length check as
// well, so an empty table stays distinct from null, which stands for a failed allocation.
ObjectArray* newTable(jint rowCount, const char* what) {
  ObjectArray* table = ObjectArray::create(0, rowCount);
  if (!table || table->m_length != rowCount) {
    logPrintf("%s: no memory for a table of %d rows", what, int(rowCount));
    return nullptr;
  }
  return table;
}

// Element i of a short array, or fallback when the array is missing or
// too short.
jint shortAt(const ShortArray* array, jint i, jint fallback) {
  // The null test has to come first, since the length is read from the array itself. A negative
  // index is refused here too, so callers can pass an unchecked type.
  if (!array || i < 0 || i >= array->m_length) return fallback;
  return (*array)[i];
}

}  // namespace

// ------------------------------------------------------------ cGameTables

jint cGameTables::s_motionConstants[kLastMotionConstant + 1] = {};
// Null until step 1 has run or if its allocation failed; TypePriorityTable::lookup then answers
// with its default for any type.
IntArray* cGameTables::s_typePriorityPairs = nullptr;
// Null until step 19, the last of the steps registered here, so sprite lookups made earlier give
// -1.
ShortArray* cGameTables::s_typeSpriteTable = nullptr;

// Reading a valid number before its step has run gives 0 without a log line, since just the number
// is checked and not whether the slot was filled.
jint cGameTables::motionConstant(jint number) {
  // The second half cuts out the gap between the two blocks: 215 and 252 pass, while 216 and 251
  // are refused although the array has slots for them.
  if (number < kFirstMotionConstant || number > kLastMotionConstant ||
      (number > kLastDerivedConstant && number < kShiftConstant)) {
    logPrintf("cGameTables::motionConstant: %d is not a motion constant (1-215, 252-255); 0", int(number));
    return 0;
  }
  // Numbers index the array directly, without the minus one that kMotionSources needs, which is
  // why slot 0 exists and goes unused.
  return s_motionConstants[number];
}

// The range and table checks come before the addition, because get also answers -1 for those cases
// and adding an offset to that would look like a real slot. For type 6 with offset 1 the entry is
// 3 and the result 4.
jint cGameTables::getTypeSprite(jint type, jint offset) {
  if (type < 0 || type >= kTypeSpriteCount || !s_typeSpriteTable) return -1;
  return wrapAdd(TypeSpriteTable::get(type), offset);
}

void cGameTables::initTypePriorityPairs() {
  // Two ints per pair in one flat array, so the lookup needs no inner rows.
  IntArray* pairs = IntArray::create(kTypePairCount * 2);
  if (!pairs || pairs->m_length != kTypePairCount * 2) {
    logPrintf("initTypePriorityPairs: no memory for the pairs");
    // Set explicitly so that a repeated run that fails doesn't leave pairs from an earlier one in
    // use.
    s_typePriorityPairs = nullptr;
    return;
  }
  // Pair i takes elements 2i and 2i + 1: pair 1, type 2 with priority 10001, lands in elements 2
  // and 3.
  for (jint i = 0; i < kTypePairCount; ++i) {
    (*pairs)[2 * i] = kTypePriorityPairs[i][0];
    (*pairs)[2 * i + 1] = kTypePriorityPairs[i][1];
  }
  // Published once it is full, so a reader of the static doesn't see a partly written array.
  // Nothing is allocated between creation and this store, so the local pointer is enough until
  // then.
  s_typePriorityPairs = pairs;
}

// Has to run before initMotionConstants, which takes its shift from here. These values are stored
// finished and don't get the doubling of the table constants: 1000 is 256000 here, while constant
// 1, also written as 1000, becomes 512000.
void cGameTables::initGameConstants() {
  s_motionConstants[255] = 9216000;  // 36000 in 8.8
  s_motionConstants[kShiftConstant] = 8;
  s_motionConstants[253] = 256000;   // 1000 in 8.8
  s_motionConstants[254] = 128000;   // 500 in 8.8
}

void cGameTables::initMotionConstants() {
  // If step 5 had not run, the shift would be 0, which passes the range test below; constant 1
  // would then come out as 2000 instead of 512000.
  const jint shift = s_motionConstants[kShiftConstant];
  // Shifting a 32-bit value by 32 or more, or by a negative amount, is undefined in C++, so such a
  // shift is refused before the loop.
  if (shift < 0 || shift > 31) {
    logPrintf("initMotionConstants: shift constant %d out of range; constants 1-208 left 0", int(shift));
    return;
  }
  for (jint n = kFirstMotionConstant; n <= kLastTableConstant; ++n) {
    // The minus one turns the constant's number into its place in the table, which begins with
    // constant 1.
    const MotionSource& m = kMotionSources[n - 1];
    // Through unsigned arithmetic: the shifts wrap as 32-bit values.
    uint32_t value = (uint32_t(jint(m.whole)) << shift) + uint32_t(jint(m.fraction));
    // Constant 4 is -500: shifted by 8 it is -128000, doubled -256000. Constant 41 shows a
    // fraction: -1280 - 128 = -1408, doubled -2816. Constant 87 has no whole part, so 64 becomes
    // 128.
    s_motionConstants[n] = jint(value << 1);
  }
}

// The four angles are copied by value, so the angle statics must already hold their final numbers;
// a later change to them would not show up in constants 209 to 212.
void cGameTables::initDerivedConstants() {
  s_motionConstants[209] = cGameMaths::s_angleFull;
  s_motionConstants[210] = cGameMaths::s_angleQuarter;
  s_motionConstants[211] = cGameMaths::s_angleHalf;
  s_motionConstants[212] = cGameMaths::s_angleThreeQuarters;
  // From here on the values are plain integers, with neither the shift nor the doubling applied.
  s_motionConstants[213] = 25;
  s_motionConstants[214] = 40;
  s_motionConstants[215] = 60;
}

void cGameTables::initTypeSpriteTable() {
  // A failed allocation comes back as null and is stored as such; getTypeSprite then answers -1.
  s_typeSpriteTable = newShortRow(kTypeSprites, kTypeSpriteCount, "initTypeSpriteTable");
}

// Constant 252 is wiped along with the rest, so filling the table again has to begin with
// initGameConstants. Dropping the two references leaves the arrays without a root from here.
void cGameTables::clearTableStatics() {
  for (jint& c : s_motionConstants) c = 0;
  s_typePriorityPairs = nullptr;
  s_typeSpriteTable = nullptr;
}

// Gives out the addresses of the fields and not their present contents, so the list stays right
// when an initialiser stores a new array. A reference field added to cGameTables belongs in this
// list too, or its array would have no root.
Object** const* cGameTables::tableStaticRoots(jint* count) {
  static Object** const kRoots[] = {
      reinterpret_cast<Object**>(&s_typePriorityPairs),
      reinterpret_cast<Object**>(&s_typeSpriteTable),
  };
  *count = jint(sizeof kRoots / sizeof kRoots[0]);
  return kRoots;
}

// ------------------------------------------------------ lookups

jint TypePriorityTable::lookup(jint type) {
  const IntArray* pairs = cGameTables::s_typePriorityPairs;
  if (!pairs) return kDefaultPriority;
  // Steps by two so that priorities aren't taken for types: 50 occurs often as a priority, and a
  // search for type 50 must not stop there. The i + 1 bound keeps the priority read inside the
  // array. Type 5 is found at element 6 and gives 49.
  for (jint i = 0; i + 1 < pairs->m_length; i += 2) {
    if ((*pairs)[i] == type) return (*pairs)[i + 1];
  }
  // A caller can't tell a type that is absent, such as 3, from one listed with priority 50.
  return kDefaultPriority;
}

// The bounds come from the array's own length, 58, so a type such as 58 or -1 falls through to -1.
jint TypeSpriteTable::get(jint type) { return shortAt(cGameTables::s_typeSpriteTable, type, -1); }

// ------------------------------------------------------------ DBEHAVIOR

ObjectArray* DBEHAVIOR::s_tables[kTableCount] = {};

// Builds the tables by walking one flat row list, with the counts saying where each table ends.
// Table 0 takes rows 0 to 41, table 1 starts at row 42, and table 30 takes the last two, 170 and
// 171.
void DBEHAVIOR::clinit() {
  const int16_t(*rows)[kColumns] = kBehaviourRows;
  for (jint k = 0; k < kTableCount; ++k) {
    const jint count = kBehaviourRowCounts[k];
    // Stored in its static before the rows are made, since fillRows allocates and the table has to
    // be reachable meanwhile.
    s_tables[k] = newTable(count, "DBEHAVIOR::clinit");
    // A table that lacks rows is dropped as a whole, so readers find either a full table or null.
    // The loop goes on, and other tables can still succeed.
    if (s_tables[k] && !fillRows<kColumns>(s_tables[k], rows, count, "DBEHAVIOR::clinit")) s_tables[k] = nullptr;
    // Advances even when this table failed; otherwise the tables after it would be cut from the
    // wrong rows.
    rows += count;
  }
}

ObjectArray* DBEHAVIOR::table(jint index) {
  if (index < 0 || index >= kTableCount) {
    // -1 passes without a message because actors use it for having no table, while other bad
    // indices point to a wrong caller.
    if (index != -1) logPrintf("DBEHAVIOR: no behaviour table %d", int(index));
    return nullptr;
  }
  return s_tables[index];
}

// 0 is the answer for the empty table 29 as well as for a table that is absent, so it doesn't show
// whether the table was built.
jint DBEHAVIOR::rowCount(jint index) {
  ObjectArray* t = table(index);
  return t ? t->m_length : 0;
}

jint DBEHAVIOR::findRow(jint index, jint state) {
  ObjectArray* t = table(index);
  if (!t) return -1;
  for (jint r = 0; r < t->m_length; ++r) {
    // A missing or empty row reads as INT32_MIN, which stands in no table, so it is passed over
    // for ordinary states. In table 0, state 101 is found at row 4, the row index and not the
    // state being the result.
    if (shortAt(static_cast<ShortArray*>(t->get(r)), kState, jint(INT32_MIN)) == state) return r;
  }
  return -1;
}

// The row argument is an index as findRow returns it, not a state. Passing on its -1 is harmless
// but logged. Row 4 of table 0 with column kAnimation gives 3.
jint DBEHAVIOR::value(jint index, jint row, jint column) {
  ObjectArray* t = table(index);
  // The table is tested before its length and the row index before the fetch, so the three ways to
  // fail end in one null that the next test handles.
  auto* r = t && row >= 0 && row < t->m_length ? static_cast<ShortArray*>(t->get(row)) : nullptr;
  if (!r || column < 0 || column >= r->m_length) {
    logPrintf("DBEHAVIOR: no value at table %d, row %d, column %d; 0", int(index), int(row), int(column));
    // 0 is also a legitimate cell value, so callers that must know the difference should check
    // with findRow or rowCount first.
    return 0;
  }
  return (*r)[column];
}

void DBEHAVIOR::clearStatics() {
  for (ObjectArray*& t : s_tables) t = nullptr;
}

Object** const* DBEHAVIOR::staticRoots(jint* count) {
  // The list is built once, on the first call, by a lambda run on the spot; with 31 entries a loop
  // stays in step with kTableCount.
  static Object** const* const kRoots = [] {
    // Static inside the lambda, so the array outlives the call and the pointer handed out stays
    // valid.
    static Object** roots[kTableCount];
    for (jint k = 0; k < kTableCount; ++k) roots[k] = reinterpret_cast<Object**>(&s_tables[k]);
    return roots;
  }();
  *count = kTableCount;
  return kRoots;
}

// ------------------------------------------------------------ DENEMY

ObjectArray* DENEMY::s_tables[kTableCount] = {};

// The two tables are independent: if one runs out of memory it becomes null and the other is still
// built and usable.
void DENEMY::clinit() {
  for (jint k = 0; k < kTableCount; ++k) {
    s_tables[k] = newTable(kEnemyRowCount, "DENEMY::clinit");
    if (s_tables[k] && !fillRows<kColumns>(s_tables[k], kEnemyRows[k], kEnemyRowCount, "DENEMY::clinit"))
      s_tables[k] = nullptr;
  }
}

// No range check is needed, as 0, 2 or a negative difficulty all select the second table. For
// enemy type 9 that means energy 2500 instead of 1000.
ObjectArray* DENEMY::tableFor(jint difficulty) { return s_tables[difficulty == 1 ? 0 : 1]; }

// Hands out the row inside the table and not a copy, so writing to it would change that enemy for
// the rest of the run. Type 4 gives {4, 50, 5, 50} at difficulty 1 and {4, 50, 10, 50} otherwise.
ShortArray* DENEMY::findRow(jint difficulty, jint type) {
  ObjectArray* t = tableFor(difficulty);
  if (!t) return nullptr;
  for (jint r = 0; r < t->m_length; ++r) {
    auto* row = static_cast<ShortArray*>(t->get(r));
    // The exact length is demanded so that the caller may read the four columns without checking
    // them again.
    if (row && row->m_length == kColumns && (*row)[kType] == type) return row;
  }
  return nullptr;
}

void DENEMY::clearStatics() {
  for (ObjectArray*& t : s_tables) t = nullptr;
}

Object** const* DENEMY::staticRoots(jint* count) {
  // Written out by hand for two tables; raising kTableCount means adding an entry here.
  static Object** const kRoots[] = {
      reinterpret_cast<Object**>(&s_tables[0]),
      reinterpret_cast<Object**>(&s_tables[1]),
  };
  *count = jint(sizeof kRoots / sizeof kRoots[0]);
  return kRoots;
}

// ------------------------------------------------------------ BitmapFont

jint BitmapFont::s_word540 = 0;
jint BitmapFont::s_word545 = 0;

void BitmapFont::clinit() {
  s_word540 = 0;
  s_word545 = 0;
}

// Initial and cleared state are the same two zeros, so clinit serves for both.
void BitmapFont::clearStatics() { clinit(); }

// ------------------------------------------------------------ registration

void registerGameTables() {
  // Passes function pointers on; no table is built at this point. The three groups with reference
  // fields give a root function, while BitmapFont passes null because it has just integers.
  registerStaticFieldGroup({"cGameTables", cGameTables::tableStaticRoots, cGameTables::clearTableStatics});
  registerStaticFieldGroup({"DBEHAVIOR", DBEHAVIOR::staticRoots, DBEHAVIOR::clearStatics});
  registerStaticFieldGroup({"DENEMY", DENEMY::staticRoots, DENEMY::clearStatics});
  registerStaticFieldGroup({"BitmapFont", nullptr, BitmapFont::clearStatics});
  // The InitStep value decides when an initialiser runs, so the order of these calls doesn't have
  // to follow the steps.
  setClassInitializer(InitStep::kTypePriorityPairs, cGameTables::initTypePriorityPairs);
  setClassInitializer(InitStep::kBitmapFont, BitmapFont::clinit);
  setClassInitializer(InitStep::kGameConstants, cGameTables::initGameConstants);
  setClassInitializer(InitStep::kMotionConstants, cGameTables::initMotionConstants);
  setClassInitializer(InitStep::kDerivedConstants, cGameTables::initDerivedConstants);
  setClassInitializer(InitStep::kBehaviour, DBEHAVIOR::clinit);
  setClassInitializer(InitStep::kEnemyTables, DENEMY::clinit);
  setClassInitializer(InitStep::kTypeSpriteTable, cGameTables::initTypeSpriteTable);
}
