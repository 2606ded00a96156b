// The statics block: every class's static fields, the collector's table of
// static roots, the string constant pool, and the set-up that fills them at
// start-up in one fixed order.
//
// Static fields are C++ static members grouped per class. Each owner makes
// its fields known through a StaticFieldGroup: the addresses of its static
// reference fields (collector roots) and a function that empties all of its
// fields. The library's groups (System, Runtime, Character, Boolean and the
// other classlib accessors) are built in; the others register themselves
// from the class registry (registerClasses), which runs before the set-up.
//
// The set-up (StaticClass::initialize), run once per Application:
//   1. empty every group's fields and the pool;
//   2. the class descriptors (Application::init has made them already; they
//      are only filled here when it has not);
//   3. load the constant pool from the archive entry "/constants.bin";
//   4. build the root table from every group and hand it to the collector
//      (done before 3: the table lists field addresses, and the archive
//      index that the pool's lookup loads must already be rooted);
//   5. run the class initialisers in this binding order (steps 9 and 12 read
//      what step 8 writes; none runs twice and none lazily). The statics
//      word numbers name the fields as cross-references:
//       1 initTypePriorityPairs    game   word 0, the actor type/priority pairs
//       2 BitmapFont's statics     game   words 540 and 545 = 0
//       3 cActor::clinit           world  words 463-502
//       4 the hero's statics       world  word 510 = 1500, bytes 2080 and
//                                         2100 = 1, word 513 = 4, bytes
//                                         2062-2066 = 0, words 517, 518, 519
//                                         and 521 = 0
//       5 game constants           game   word 255 = 9216000, 252 = 8,
//                                         253 = 256000, 254 = 128000
//       6 initMotionConstants      game   words 1-208 (reads word 252)
//       7 VXLibPlayer's statics    gamelib word 421 = 62, words 448 and 449
//                                         = -1, word 422 = 16, bytes 1720 and
//                                         1784 = 0, word 447 = 5, word 450 = 0
//       8 cGame::clinit            game   words 616-986, among them the angle
//                                         units 256 (word 906) and the marks
//                                         64, 128, 192, 256 (words 907-910)
//       9 derived constants        game   words 209-212 = words 910, 907, 908,
//                                         909; words 213-215 = 25, 40, 60
//      10 DBEHAVIOR::clinit        game   words 216-249
//      11 DENEMY::clinit           game   words 250-251
//      12 the enemies' statics     world  word 534 = 3000, word 535 = 0, byte
//                                         2144 = 0, word 538 = word 906 x 20 /
//                                         360, word 537 = word 906 x 160 / 360
//                                         (integer division: 14 and 113)
//      13 the game table group     here   GameTableGroup below
//      14 java_lang_System::clinit here   (reads the pool)
//      15 java_lang_Boolean::clinit here
//      16 XPR::clinit              game   words 257-420
//      17 ASprite::clinit          gamelib words 546-608
//      18 java_lang_Runtime::clinit here
//      19 initTypeSpriteTable      game   word 256; last
//      A step that leaves an exception pending has it logged and cleared,
//      so that the next step does not take it.
//   Steps marked "here" run from this module. The others are registration
//   points that their owners fill with setClassInitializer (from their
//   class registration); an empty point is skipped.
//
// At close (releaseStatics): the pool is taken away (its word cleared, the
// lookup and the collector's pool root unregistered), the root table is
// withdrawn, every group's fields are emptied and the block is freed; the
// shutdown collection that follows frees every object, the former pool
// strings included.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/object.h"
#include "runtime/types.h"

class Application;
class ObjectArray;
class java_io_InputStream;

// The static fields of one class (or of a few set up together).
struct StaticFieldGroup {
  const char* name;
  // The addresses of the group's static reference fields; count receives
  // their number. Null when the group has none.
  Object** const* (*roots)(jint* count);
  // Empties every static field of the group (references null, values 0).
  // Null when there is nothing to empty.
  void (*clear)();
};

// Adds a group (a group with the same roots accessor or name replaces the
// earlier one, so registering again on each Application start is harmless).
// The groups are read by the next set-up.
void registerStaticFieldGroup(const StaticFieldGroup& group);

// The steps of the class initialisers, in their binding order.
enum class InitStep : int {
  kTypePriorityPairs = 1,
  kBitmapFont = 2,
  kActor = 3,
  kHeroStatics = 4,
  kGameConstants = 5,
  kMotionConstants = 6,
  kSoundPlayer = 7,
  kGame = 8,
  kDerivedConstants = 9,
  kBehaviour = 10,
  kEnemyTables = 11,
  kEnemyStatics = 12,
  kGameTableGroup = 13,
  kSystem = 14,
  kBoolean = 15,
  kPromotion = 16,
  kSprite = 17,
  kRuntime = 18,
  kTypeSpriteTable = 19,
};
constexpr int kInitStepCount = 19;

using ClassInitializer = void (*)();
// Fills the registration point of a step owned outside this module (null
// empties it). false, with nothing changed, for the steps this module runs
// itself (13, 14, 15 and 18).
bool setClassInitializer(InitStep step, ClassInitializer initializer);
ClassInitializer classInitializer(InitStep step);

// Statics words 457-462: a group of game tables that the set-up makes
// (step 13) and that nothing reads.
struct GameTableGroup {
  static uint8_t s_flag;
  static Object* s_ints;      // int[24]
  static Object* s_longs[3];  // long[24] each
  static Object* s_objects;   // Object[24]
  static void clearStatics();
  static void clinit();
};

class StaticClass {
 public:
  // Pool strings whose count the archive entry gives: each string takes at
  // least its two length bytes, so a count above half the bytes that
  // follow cannot be right and is refused.
  static constexpr int kMinPoolStringBytes = 2;

  StaticClass();
  ~StaticClass();
  StaticClass(const StaticClass&) = delete;
  StaticClass& operator=(const StaticClass&) = delete;

  // The whole set-up (see the top of this file).
  void initialize();
  // Step 3: the pool from the archive entry "/constants.bin". Without the
  // entry the pool stays null (every later lookup logs "NullPointer").
  void loadConstantPool();
  // The pool reader over a stream: big-endian int32 count, then count
  // strings as readUTF reads them. The pool (registered, its strings made
  // not collectable) holds what was read; on a count that is negative or
  // does not fit the bytes the stream has left, on a failed read, or on a
  // String that cannot be made (the heaps are full), the pool keeps the
  // strings read so far (empty when the count was not taken), the failure
  // is logged and its exception is cleared so that start-up goes on.
  // Returns whether every string was read.
  bool loadConstantPoolFrom(java_io_InputStream* in);
  // Step 4: the table of every group's static reference fields, each field
  // once (an address listed twice is logged and kept once), handed to the
  // collector with the pool's root.
  void fillRootTable();
  // Step 5.
  void runClassInitializers();
  // Frees the class descriptors' reference-offset tables (the host calls it
  // after the shutdown collection, which still needs the descriptors).
  static void freeReferenceOffsets();
  // Unregisters the pool and the roots and empties every group.
  void release();

  ObjectArray* constantPool() const { return m_constantPool; }
  const std::vector<Object**>& rootTable() const { return m_roots; }

  // The pool (the block's pool word): its address is the collector's pool
  // root and the holder of getStringConstant.
  ObjectArray* m_constantPool;

 private:
  // Step 1.
  void clearStatics();

  std::vector<Object**> m_roots;
};

// The running Application's statics block, or null.
StaticClass* getStaticClass();

// For the host: creates the block of app (which must have no block yet),
// stores it in app->m_staticClass and runs the set-up. Returns the block.
StaticClass* runStaticInitializers(Application* app);
// For the host, after the MIDlet's destroyApp and before the shutdown
// collection: releases and frees app's block (nothing when it has none).
void releaseStatics(Application* app);

// Test aid: called with each step's number (1-19) just before the set-up
// runs that step, its own steps included; null for none.
using InitStepObserver = void (*)(int step);
void setInitStepObserver(InitStepObserver observer);
