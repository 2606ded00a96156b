// The game canvas's statics that the game library reads and the game flow
// owns and sets. The canvas class itself (cGame, a Canvas) is assembled in
// game/ from one struct of statics and static methods per area of the game
// library (cGameKeys, cGameMaths, cGamePacks, ...) and this one, so that
// cGame::s_keyState and cGame::s_graphics name the same fields the library
// uses. Every static here is zeroed by clearStatics at the runtime's start.
#pragma once
#include <atomic>
#include <cstdint>

#include "runtime/types.h"

class Object;
class ObjectArray;
class javax_microedition_lcdui_Graphics;

struct cGameShared {
  // The graphics the game draws into during the current paint (the
  // promotion's image graphics while its overlay is on); non-null while the
  // game paints.
  static javax_microedition_lcdui_Graphics* s_graphics;
  // The millisecond tick taken at the start of each paint (and at resume).
  static jlong s_frameTime;
  // Game milliseconds of the current tick: 50, except on the real-time
  // levels, where it is the measured frame interval clamped to 0..1000.
  static jint s_frameMs;
  // 1 while the game is paused; written by the UI thread's pause and
  // resume, read by the game thread and the sound queues.
  static std::atomic<jint> s_paused;
  // The screen size: 480 x 640 from the class initialiser, then the
  // canvas's size from sizeChanged.
  static jint s_screenWidth;
  static jint s_screenHeight;
  // The camera's top-left corner in world pixels.
  static jint s_cameraX;
  static jint s_cameraY;
  // The level's tile-set sprite per layer index (layers 0, 2, 3, 4;
  // Object[5], made by the canvas's class initialiser, filled by the level
  // loading). cGame::s_tileSets names this same field.
  static ObjectArray* s_tileSets;

  // Zeroes every field above.
  static void clearStatics();
  // The addresses of the reference fields above, for the collector's root
  // table. Call it in its own statement before using count.
  static Object** const* staticRoots(int* count);
};

// Registers the statics groups of cGameShared, cGameKeys and cGameMaths
// (emptied at each start, their references rooted for the collector).
void registerGameStaticsGroups();
