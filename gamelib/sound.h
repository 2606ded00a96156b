// The game's sound channels: numbered channels, each holding at most one
// media player, driven by per-channel rings of queued commands that
// updateSound carries out once per game tick. Sounds are loaded once into
// numbered slots, either kept as data (a player is made on first use) or
// prefetched into a player at load time.
//
// VXLibPlayer (class 126) derives from this struct, so that
// VXLibPlayer::queueSoundCommand and VXLibPlayer::s_channelState name the
// members below; its class initialiser calls clinitDefaults.
//
// A command is five ints in a ring slot: type (0 cancelled, 1 prepare,
// 2 free, 3 play, 4 stop, 5 pause, 6 resume), sound, priority (smaller is
// more important), volume, loop count (0 endless, n > 0 n times);
// commands without parameters carry -1 in all four. Queueing a command
// cancels every pending one of the same type, except that a pending
// prepare or play more important than the new one is kept.
//
// Channel states: 0 free (no player), 1 ready, 2 playing, 3 paused.
//
// Beyond the plain queue semantics:
// - A full ring (7 pending commands) first drops its cancelled commands;
//   when all 7 are live, the oldest is dropped with a log line, so the
//   newest command is always kept and carried out exactly once.
// - A channel, sound or command outside the ranges set up by initSound is
//   refused with a log line; it never raises or frees a channel.
// - WAV and Ogg players fix their loop count when they are realized. A
//   play whose loop count differs from the one its (already realized)
//   player was made with gets a fresh player for that sound, built from
//   the sound's bytes (kept for that purpose when a prefetched player is
//   of that kind), before it starts. Graph players take the loop count at
//   any time.
//
// Threads: the game thread queues and runs updateSound; stopAllSounds runs
// on the thread that pauses the game (the UI thread). Every entry point
// takes one recursive lock (a parking point for the collector while it
// waits), so no two threads run commands, queue or test a channel at the
// same time and no player is stopped or closed twice.
#pragma once
#include "runtime/types.h"

class ByteArray;
class IntArray;
class Object;
class ObjectArray;

struct VXLibPlayerSound {
  static constexpr jint kDefaultChannelCount = 16;
  static constexpr jint kRingSlots = 7;
  static constexpr jint kCommandInts = 5;
  static constexpr jint kRingInts = kRingSlots * kCommandInts;  // 35

  // Command types.
  static constexpr jint kCmdCancelled = 0;
  static constexpr jint kCmdPrepare = 1;
  static constexpr jint kCmdFree = 2;
  static constexpr jint kCmdPlay = 3;
  static constexpr jint kCmdStop = 4;
  static constexpr jint kCmdPause = 5;
  static constexpr jint kCmdResume = 6;

  // Channel states.
  static constexpr jint kChannelFree = 0;
  static constexpr jint kChannelReady = 1;
  static constexpr jint kChannelPlaying = 2;
  static constexpr jint kChannelPaused = 3;

  // ------------------------------------------------------------ statics
  static jint s_channelCount;     // 16 from the class initialiser
  static jboolean s_soundReady;   // set by initSound
  static jint s_masterVolume;     // 100 after initSound; recorded only
  static jint s_soundCount;
  static ObjectArray* s_soundData;          // byte[] per sound until prefetched
  static IntArray* s_soundTypes;            // content-type index per sound
  static ObjectArray* s_prefetchedPlayers;  // Player per sound, or null
  // The bytes of a sound whose prefetched player fixes its loop count at
  // realize, for rebuilding it with another loop count; null otherwise.
  static ObjectArray* s_rebuildData;
  static ObjectArray* s_channelPlayers;
  static IntArray* s_channelSound;     // -1 none
  static IntArray* s_channelPriority;  // of the sound last started
  static IntArray* s_channelState;
  static IntArray* s_channelVolume;    // recorded only
  static IntArray* s_channelLoops;
  static IntArray* s_commandQueue;     // channels x 35
  static IntArray* s_queueHead;
  static IntArray* s_queueCount;       // cancelled commands included
  // The command last taken out (0..4) and, as element 5, the number of
  // commands that were pending before it was taken.
  static IntArray* s_commandBuffer;
  static jint s_soundThreadRunning;    // nothing sets it

  // ------------------------------------------------------------ set-up
  // Creates the channel arrays (s_channelCount channels), the command
  // buffer and the per-sound arrays, master volume 100, then ready. A
  // failed allocation (or a negative count) leaves the system not ready.
  static void initSound(jint soundCount);
  // Stores data and type in the sound's slot; with prefetch makes the
  // player now (content type cGame::getTableString(type)), realizes and
  // prefetches it and clears the data slot.
  static void loadSound(ByteArray* data, jint type, jint sound, jboolean prefetch);

  // ------------------------------------------------------------ queues
  static void queueSoundCommand(jint channel, jint type, jint p1, jint p2, jint p3, jint p4);
  // out[5] = pending count; when at least 1, the oldest command into
  // out[0..4], head + 1 (mod 7), count - 1.
  static void dequeueSoundCommand(jint channel, IntArray* out);
  // Carries out the commands pending on every channel, in order.
  static void updateSound();
  static void stopAllSounds();

  // Command executors (updateSound runs them).
  static void prepareSound(jint channel, jint sound, jint priority);
  static void startSound(jint channel, jint sound, jint priority, jint loops, jint volume);
  static void stopSound(jint channel);
  static void pauseSound(jint channel);
  static void resumeSound(jint channel);
  static void freeSoundChannel(jint channel);

  // ------------------------------------------------------------ queries
  static jboolean isSoundPlaying(jint channel);
  static void setSoundVolume(jint volume);
  static jboolean isSoundLoaded(jint sound);
  static jint getChannelSound(jint channel);

  // The rest of the API.
  static void queuePlay(jint channel, jint sound, jint loops, jint volume, jint priority);
  static void queueStop(jint channel);
  static void queuePause(jint channel);
  static void queueResume(jint channel);
  static void queueSimpleCommand(jint channel, jint type);
  static jint queueSlot(jint i);
  static jint queueOffset(jint channel, jint slot);

  // The sound thread's body: while s_soundThreadRunning, updateSound and a
  // 40 ms sleep; a java_lang_Exception of one pass is dropped, any other
  // throwable ends the loop (left pending).
  static void runSoundLoop();

  // Every field to 0 or null.
  static void clearStatics();
  // The class initialiser's share: 16 channels, not ready.
  static void clinitDefaults();
  // The reference fields, for the collector's root table.
  static Object** const* staticRoots(int* count);
};

// The sound statics' group and the class initialiser step.
void registerSoundClasses();
