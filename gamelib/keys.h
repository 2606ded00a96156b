// The game canvas's key input: key codes mapped to 24 key indices (game
// actions) through two maps, a live state per index written by the
// canvas's key slots, and the states of the current frame that the game
// queries. cGame derives from this struct, so cGame::s_keyState and
// cGame::isKeyPressed name the members below.
//
// State of one key index (live and frame arrays alike): 0 up; 1 pressed
// (its first frame down); 2..126 held, counting frames and stopping at
// 126; negative: released, the value being minus the count it had.
//
// Key codes and indices (any other code is index 0):
//   '2' 1, '8' 2, '4' 3, '6' 4, '5' 5, '0' 6, '1' 7, '3' 9, '7' 13, '9' 15,
//   '*' 16, '#' 17, -6 (left soft key) 18, -7 (right soft key) 19 in the
//   main map; -1 1, -2 2, -3 3, -4 4, -5 5 in the extra map, consulted when
//   the main map has no entry. Enter and the arrows arrive as -999 and count
//   as key 0.
//
// Threads: keyPressed and keyReleased run on the UI thread (and on the
// game thread for the touch controls), updateKeyStates and the queries on
// the game thread, resetKeys on either. Every read or write of the state
// bytes happens with the process data heap's lock held (DataHeapPin):
// that keeps compaction from moving a state buffer under a handler and
// makes each handler and the whole per-frame update one step that cannot
// interleave with another, so no press or release is lost or overwritten.
// No allocation happens while the lock is held. The two array statics are
// atomics because the game's set-up and the run loop's end replace them
// while the UI thread may read them.
#pragma once
#include <atomic>

#include "runtime/types.h"

class ByteArray;
class Object;
class java_util_Hashtable;

struct cGameKeys {
  static constexpr jint kKeyCount = 24;
  // A held key's count stops here.
  static constexpr jint kMaxHeldCount = 126;
  // Indices from here up (the soft keys) are one-frame pulses.
  static constexpr jint kFirstPulseKey = 18;
  // s_keyLockTime value that locks the keys until it is cleared.
  static constexpr jint kLockUntilCleared = 0x7FFFFFFF;
  // s_lastKeyCode before any key was pressed.
  static constexpr jint kNoKeyCode = -9999;

  // byte[24]: live state per key index, written by the key slots and
  // advanced by the frame update. Created by the game's set-up before the
  // game thread runs, set to null when its run loop ends.
  static std::atomic<ByteArray*> s_keyState;
  // byte[24]: the states of the current frame; all queries read it.
  static std::atomic<ByteArray*> s_keyFrameState;
  // The last code given to keyPressed; kNoKeyCode from clinitDefaults.
  static std::atomic<jint> s_lastKeyCode;
  // Game thread only: the highest index whose live state was non-zero at
  // the last update, and the highest index that went down for the current
  // frame (-1 when none), with s_frameTime at that update.
  static jint s_lastActiveKey;
  static jint s_keyDownThisFrame;
  static jlong s_keyDownTime;
  // Input lock countdown in milliseconds, counted down by the game
  // milliseconds of each tick (cGameShared::s_frameMs);
  // while it is 1 or more every update clears the keys. kLockUntilCleared
  // does not count down. Nothing in the game arms it.
  static jint s_keyLockTime;
  // Integer key code -> Integer key index.
  static java_util_Hashtable* s_keyMap;
  static java_util_Hashtable* s_keyMapExtra;

  // Canvas slots 9 and 10 forward here.
  static void keyPressed(jint code);
  static void keyReleased(jint code);

  // The key index of a code: 0 when unmapped or when the maps do not exist.
  static jint getKeyIndex(jint code);
  // Two new Hashtables of the default capacity: s_keyMapExtra, then
  // s_keyMap.
  static void createKeyMaps();
  // createKeyMaps, then the 19 entries of the table above.
  static void initKeyMap();

  // The per-frame update, first thing in the game's paint.
  static void updateKeyStates();
  // Both state arrays to 0 (only when both exist).
  static void resetKeys();

  // Queries on the frame states. A key outside the array raises
  // java_lang_ArrayIndexOutOfBoundsException and gives false.
  static jboolean isKeyDown(jint key);      // state > 0
  static jboolean isKeyUp(jint key);        // state <= 0
  static jboolean isKeyPressed(jint key);   // state == 1
  static jboolean isKeyReleased(jint key);  // state < 0
  // The highest index from 23 down to 0 whose state is 1, else -1.
  static jint getPressedKey();
  // The highest index whose state is negative, else -1.
  static jint getReleasedKey();

  // Every field above to 0 or null (the runtime's start and end).
  static void clearStatics();
  // The class initialiser's values: s_lastKeyCode = kNoKeyCode; the other
  // fields stay as clearStatics left them.
  static void clinitDefaults();
  // The addresses of the reference fields above, for the collector's root
  // table. Call it in its own statement before using count.
  static Object** const* staticRoots(int* count);
};
