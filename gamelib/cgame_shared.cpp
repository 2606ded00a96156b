/*
 * Defines the statics that the game library shares with the game flow, and hands them to the
 * runtime as one group beside those of the keys and the maths. Each group pairs a function that
 * lists its reference fields with one that resets its fields.
 */
#include "gamelib/cgame_shared.h"

#include "gamelib/keys.h"
#include "gamelib/maths.h"
#include "runtime/object.h"
#include "runtime/statics.h"

javax_microedition_lcdui_Graphics* cGameShared::s_graphics = nullptr;
jlong cGameShared::s_frameTime = 0;
jint cGameShared::s_frameMs = 0;
std::atomic<jint> cGameShared::s_paused{0};
jint cGameShared::s_screenWidth = 0;
jint cGameShared::s_screenHeight = 0;
jint cGameShared::s_cameraX = 0;
jint cGameShared::s_cameraY = 0;
ObjectArray* cGameShared::s_tileSets = nullptr;

void cGameShared::clearStatics() {
  s_graphics = nullptr;
  s_frameTime = 0;
  s_frameMs = 0;
  s_paused.store(0);
  s_screenWidth = 0;
  s_screenHeight = 0;
  s_cameraX = 0;
  s_cameraY = 0;
  s_tileSets = nullptr;
}

Object** const* cGameShared::staticRoots(int* count) {
  // Holds the fields' addresses, not their values, so one table stays right whatever the fields
  // later point to. A new reference field needs an entry here.
  static Object** const kRoots[] = {
      reinterpret_cast<Object**>(&s_graphics),
      reinterpret_cast<Object**>(&s_tileSets),
  };
  *count = static_cast<int>(sizeof(kRoots) / sizeof(kRoots[0]));
  return kRoots;
}

void registerGameStaticsGroups() {
  registerStaticFieldGroup({"cGameShared", cGameShared::staticRoots, cGameShared::clearStatics});
  registerStaticFieldGroup({"cGameKeys", cGameKeys::staticRoots, cGameKeys::clearStatics});
  registerStaticFieldGroup({"cGameMaths", cGameMaths::staticRoots, cGameMaths::clearStatics});
}
