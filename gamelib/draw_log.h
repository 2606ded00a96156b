// The drawing log: records the drawing calls made while it is installed, at
// the highest level each was made (a tile layer, a sprite frame, animation
// frame or module, a sprite-font text, or a Graphics primitive called
// directly: an image region, a fill, a line), together with the state the
// call's pixels depend on, and replays them later with the same calls.
//
// Only the outermost call is recorded: the frames a text paints, the
// modules of a frame and the image copies under them are its own work and
// are drawn again when it is replayed. Calls without a Graphics (frame
// measuring) are not recorded.
//
// State kept with every entry: the Graphics's clip, translation and colour;
// for sprite calls the sprite's palette; for texts the bold and underline
// flags and the text range statics; for tile layers the layer's scroll
// position. A replay puts each back for its call and restores what it
// changed afterwards, so that replaying leaves the game's state as it was.
// Objects the entries name (the Graphics, sprites, images, Strings, char
// arrays) are kept alive by the log; images and char arrays are read at
// replay time, while the pixels of a drawRGB call are copied when it is
// recorded (they usually live in a work buffer that the next call reuses).
//
// A test and benchmark aid: the drawing calls test one atomic pointer and
// pay nothing more while no log is installed. Install a log on the thread
// that draws, while no other thread draws, and destroy it before the
// runtime closes.
#pragma once
#include <atomic>
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "runtime/types.h"

class Object;
class ObjectArray;
class Bsprite;
class javax_microedition_lcdui_Graphics;

class DrawLog {
 public:
  // What an entry records. kGraphics entries carry the Graphics primitive
  // (javax_microedition_lcdui_Graphics::DrawOp) in op.
  enum Kind : jint { kTileLayer, kFrame, kAnimFrame, kModule, kText, kGraphics };
  static constexpr jint kMaxArgs = 8;
  static constexpr jint kNoRef = -1;

  struct Entry {
    jint kind = kGraphics;
    jint op = 0;
    // Indices into the log's objects (kNoRef: null): the Graphics drawn
    // into, the sprite or the primitive's source, and a text's String and
    // char array.
    jint target = kNoRef;
    jint source = kNoRef;
    jint text = kNoRef;
    jint chars = kNoRef;
    jint args[kMaxArgs] = {};
    jint argCount = 0;
    // The Graphics's clip (target coordinates, as it holds them),
    // translation and colour.
    jint clipX1 = 0, clipY1 = 0, clipX2 = 0, clipY2 = 0;
    jint translateX = 0, translateY = 0;
    uint32_t colour = 0;
    // Sprite calls: the palette; texts: bold, underline and the range
    // statics; tile layers: the scroll position.
    jint palette = 0;
    jint bold = 0, underline = 0;
    jint textStart = -1, textEnd = -1, textLimit = -1;
    jint scrollX = 0, scrollY = 0;
  };

  // capacity: the distinct objects the entries may name; entries that
  // would name more are dropped and the log is then incomplete.
  explicit DrawLog(jint capacity = 4096);
  ~DrawLog();
  DrawLog(const DrawLog&) = delete;
  DrawLog& operator=(const DrawLog&) = delete;

  // Empties the log and installs it (it replaces any other log installed);
  // false when its object table cannot be made.
  bool start();
  // Uninstalls the log and makes the copied drawRGB pixels into arrays;
  // false when that fails (the log is then incomplete).
  bool stop();
  // Empties the log (not while recording).
  void clear();

  bool recording() const { return s_active.load(std::memory_order_relaxed) == this; }
  // No entry was dropped.
  bool complete() const { return m_complete; }
  const std::vector<Entry>& entries() const { return m_entries; }
  // The object of an entry's index; null for kNoRef.
  Object* object(jint index) const;

  // Draws every entry into the Graphics it was recorded with, or into g
  // for all of them.
  void replay() const;
  void replayOnto(javax_microedition_lcdui_Graphics* g) const;

  // ---- the recording side (called by the drawing calls)
  static DrawLog* active() { return s_active.load(std::memory_order_relaxed); }
  // A library drawing call begins: recorded when no recorded call
  // encloses it and it has a Graphics; either way calls inside it are not.
  void enter(jint kind, Bsprite* sprite, javax_microedition_lcdui_Graphics* g, jint a0, jint a1, jint a2, jint a3,
             jint a4);
  void enterText(Bsprite* font, javax_microedition_lcdui_Graphics* g, Object* text, Object* chars, jint x, jint y,
                 jint anchor, jint keepPalette);
  void leave() { --m_depth; }

 private:
  static std::atomic<DrawLog*> s_active;
  static void observe(javax_microedition_lcdui_Graphics* g, jint op, Object* source, const jint* args, jint count);

  jint refOf(Object* o);
  bool begin(javax_microedition_lcdui_Graphics* g, Entry* e);
  void replayEntry(const Entry& e, javax_microedition_lcdui_Graphics* g) const;

  jint m_capacity;
  ObjectArray* m_objects = nullptr;  // an extra root while the log exists
  jint m_objectCount = 0;
  std::unordered_map<Object*, jint> m_refs;
  std::vector<Entry> m_entries;
  // Copied drawRGB pixels waiting for stop(): entry index and pixels.
  std::vector<std::pair<size_t, std::vector<jint>>> m_pendingPixels;
  jint m_depth = 0;
  bool m_complete = true;
};

// The hook of a library drawing call: enters the installed log, if any,
// for the call's duration.
class DrawLogScope {
 public:
  DrawLogScope(jint kind, Bsprite* sprite, javax_microedition_lcdui_Graphics* g, jint a0, jint a1, jint a2, jint a3,
               jint a4 = 0)
      : m_log(DrawLog::active()) {
    if (m_log) [[unlikely]]
      m_log->enter(kind, sprite, g, a0, a1, a2, a3, a4);
  }
  // A sprite-font text.
  DrawLogScope(Bsprite* font, javax_microedition_lcdui_Graphics* g, Object* text, Object* chars, jint x, jint y,
               jint anchor, jint keepPalette)
      : m_log(DrawLog::active()) {
    if (m_log) [[unlikely]]
      m_log->enterText(font, g, text, chars, x, y, anchor, keepPalette);
  }
  ~DrawLogScope() {
    if (m_log) [[unlikely]]
      m_log->leave();
  }
  DrawLogScope(const DrawLogScope&) = delete;
  DrawLogScope& operator=(const DrawLogScope&) = delete;

 private:
  DrawLog* m_log;
};
