// The game's fixed data and the class initialisers that build it at
// start-up: the motion constants, the actor type/priority pairs, the
// behaviour tables (DBEHAVIOR), the enemy tables (DENEMY) and the
// actor-type to sprite-slot table, plus the two statics of the bitmap-font
// class that the set-up zeroes.
//
// The statics set-up (runtime/statics.h) runs the initialisers registered
// here at their fixed steps:
//    1 cGameTables::initTypePriorityPairs
//    2 BitmapFont::clinit
//    5 cGameTables::initGameConstants      (constants 252-255)
//    6 cGameTables::initMotionConstants    (constants 1-208, reads 252)
//    9 cGameTables::initDerivedConstants   (constants 209-215, reads the
//                                           angle statics step 8 sets)
//   10 DBEHAVIOR::clinit
//   11 DENEMY::clinit
//   19 cGameTables::initTypeSpriteTable
// After start-up every table is only read, by the game thread.
//
// cGameTables is a base of the game canvas cGame, so cGame::getTypeSprite,
// cGame::motionConstant and the statics below are the same members. Its
// names differ from those of the library's cGame* structs, which are bases
// of cGame as well.
#pragma once
#include "runtime/types.h"

class IntArray;
class Object;
class ObjectArray;
class ShortArray;

// The game's constant tables (statics words 0-215, 252-256).
struct cGameTables {
  // Motion constants are numbered 1 to 215 and 252 to 255.
  static constexpr jint kFirstMotionConstant = 1;
  static constexpr jint kLastTableConstant = 208;    // 1-208 from the table
  static constexpr jint kLastDerivedConstant = 215;  // 209-215 derived
  static constexpr jint kShiftConstant = 252;        // the fixed-point shift, 8
  static constexpr jint kLastMotionConstant = 255;
  static constexpr jint kTypePairCount = 30;
  static constexpr jint kTypeSpriteCount = 58;

  // Motion constants by number (8.8 fixed-point values; 256 = 1.0). Slots
  // 0 and 216-251 are not constants and stay 0; read through
  // motionConstant.
  static jint s_motionConstants[kLastMotionConstant + 1];
  // int[60]: 30 pairs (actor type, priority), in the order the lookup
  // searches them.
  static IntArray* s_typePriorityPairs;
  // short[58]: sprite slot in the level sprite table per actor type
  // 0..57, -1 for a type without a sprite.
  static ShortArray* s_typeSpriteTable;

  // The motion constant with that number. Numbers that are not constants
  // (below 1, 216 to 251, above 255) are refused: the refusal is logged
  // and the result is 0.
  static jint motionConstant(jint number);
  // Entry type + offset of the type-sprite table; -1 for a type outside
  // 0..57 (actor types 58 to 65 exist but have no entry) or without the
  // table.
  static jint getTypeSprite(jint type, jint offset);

  // Step 1: the type/priority pairs.
  static void initTypePriorityPairs();
  // Step 5: 252 = 8 (the shift), 253 = 256000, 254 = 128000, 255 = 9216000.
  static void initGameConstants();
  // Step 6: constants 1 to 208, most as (v << constant 252) << 1.
  static void initMotionConstants();
  // Step 9: 209-212 = the angle statics full, quarter, half, three
  // quarters (set by step 8); 213-215 = 25, 40, 60.
  static void initDerivedConstants();
  // Step 19: the type-sprite table.
  static void initTypeSpriteTable();

  // Every field above to 0 or null.
  static void clearTableStatics();
  // The addresses of the reference fields above, for the root table.
  static Object** const* tableStaticRoots(jint* count);
};

// Lookup of an actor type's update priority in the type/priority pairs.
struct TypePriorityTable {
  static constexpr jint kDefaultPriority = 50;
  // The priority of the type's first pair; 50 for a type that has none
  // (and without the table).
  static jint lookup(jint type);
};

// Reads of the type-sprite table.
struct TypeSpriteTable {
  // The entry of the actor type; -1 outside 0..57 or without the table.
  static jint get(jint type);
};

// The behaviour tables (statics words 216-249): table k is the behaviour
// table with index k, an ObjectArray of ShortArray rows {state, animation,
// duration ms, parameter, next state}.
struct DBEHAVIOR {
  static constexpr jint kTableCount = 31;
  static constexpr jint kColumns = 5;
  enum Column : jint { kState = 0, kAnimation = 1, kDuration = 2, kParameter = 3, kNextState = 4 };

  static ObjectArray* s_tables[kTableCount];

  // Step 10: builds all 31 tables.
  static void clinit();

  // The table, or null for an index outside 0..30 (-1 is the actors' "no
  // table"; other indices are logged).
  static ObjectArray* table(jint index);
  // Number of rows of the table; 0 without it.
  static jint rowCount(jint index);
  // The state search: index of the first row of the table whose column 0
  // is state; -1 when the table does not exist or has no such row.
  static jint findRow(jint index, jint state);
  // Column of a row of a table; a table, row or column that does not
  // exist is logged and gives 0.
  static jint value(jint index, jint row, jint column);

  static void clearStatics();
  static Object** const* staticRoots(jint* count);
};

// The enemy tables (statics words 250-251): ShortArray rows {enemy type,
// energy, contact damage, score}; the first table serves difficulty 1, the
// second every other difficulty.
struct DENEMY {
  static constexpr jint kTableCount = 2;
  static constexpr jint kColumns = 4;
  enum Column : jint { kType = 0, kEnergy = 1, kContactDamage = 2, kScore = 3 };

  static ObjectArray* s_tables[kTableCount];

  // Step 11: builds both tables.
  static void clinit();

  // The table for the difficulty (1: the first, any other: the second).
  static ObjectArray* tableFor(jint difficulty);
  // The first row of the difficulty's table whose enemy type is type, by a
  // linear search in table order; null when there is none.
  static ShortArray* findRow(jint difficulty, jint type);

  static void clearStatics();
  static Object** const* staticRoots(jint* count);
};

// The bitmap-font class is never created; the set-up only zeroes two of
// its statics (words 540 and 545).
struct BitmapFont {
  static jint s_word540;
  static jint s_word545;
  // Step 2.
  static void clinit();
  static void clearStatics();
};

// Makes the groups above known to the statics block and fills the
// registration points of steps 1, 2, 5, 6, 9, 10, 11 and 19.
void registerGameTables();
