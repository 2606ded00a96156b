// VXLibPlayer (class id 126): plays one animation of one sprite over time
// and paints its current frame at a game position with mirror flags and
// optional alpha and scale effects. The actors keep one player each, the
// game flow others for its interface sprites; each tick advances them by
// the frame time and renders them in the game's paint.
//
// The same class is the sound thread's Runnable and carries the sound
// channels' statics (VXLibPlayerSound, whose members VXLibPlayer:: names)
// and the tile layers'; its class initialiser runs every share.
//
// Animation frames last their duration byte times s_animTimeUnit (62) ms.
// update tests the frame's time before adding dt, so a frame change shows
// one call after the frame's time has been reached, and at most one frame
// is advanced per call. Game thread only.
#pragma once
#include "gamelib/sound.h"
#include "gamelib/tiles.h"
#include "runtime/interfaces.h"
#include "runtime/object.h"
#include "runtime/types.h"

class Bsprite;

class VXLibPlayer : public Object, public java_lang_Runnable, public VXLibPlayerSound, public VXLibPlayerTiles {
 public:
  static constexpr jint kClassId = kClass_VXLibPlayer;
  // The effect bits every render clears (effects 5, 6, 7, 8, 10 and 11).
  static constexpr jint kRenderEffectMask = 0xDE0;

  // Slot 5: answers java_lang_Runnable with the Runnable part.
  void* getInterface(jint classId) override;
  // Runnable slot 0: the sound thread's body (the sound channels' loop).
  void run() override;

  // ---------------------------------------------------------- fields
  jint m_x;
  jint m_y;
  // Paint flags for Bsprite::paintAnimFrame: 1 mirror x, 2 mirror y, 4
  // rotate.
  jint m_flags;
  // The class's only reference field.
  Bsprite* m_sprite;
  // Current animation, -1 none; frame within it; ms spent in the frame.
  jint m_anim;
  jint m_frame;
  jint m_time;
  // Runs still to play: > 0 that many more, 0 stop after this one, < 0
  // endless.
  jint m_loops;
  // The animation has ended (or nothing has been started).
  jbyte m_done;
  // Render effects: alpha 0..255 and scale in percent, -1 none.
  jint m_alpha;
  jint m_scale;

  // --------------------------------------------------------- statics
  // Milliseconds per animation time unit.
  static jint s_animTimeUnit;

  static Object* initHeader(void* block);
  // The no-argument constructor body: registers the reference field, then
  // the defaults (no animation, done, loops 1, no effects).
  void init();
  // The sprite constructor body: the defaults, then the sprite and
  // position, frame 0, loops -2, not done.
  void initWithSprite(Bsprite* sprite, jint x, jint y);
  // A new player of either kind; null when the object heap is exhausted.
  static VXLibPlayer* create();
  static VXLibPlayer* VXLibPlayer_sprite(Bsprite* sprite, jint x, jint y);
  // The defaults without registering; every field cleared and the field
  // registered without the defaults.
  void reset();
  void initFields();

  // -1 without an animation, else its frame count.
  jint getFrameCount();
  // The current frame's duration in ms; 0 without an animation.
  jint getFrameDuration();
  // -1 without an animation; else frame reduced below the frame count
  // (a negative frame becomes 0), made current with time 0, and returned.
  jint setFrame(jint frame);
  // Starts anim with loops runs (0 endless) unless it is already running.
  void setAnim(jint anim, jint loops);
  // As setAnim, restarting even a running animation when restart is set.
  void setAnimRestart(jint anim, jint loops, jboolean restart);
  void setSprite(Bsprite* sprite);
  // Advances by dt ms (see above); nothing when done or without animation.
  void update(jint dt);
  // update by the game milliseconds of the current tick (cGame::s_frameMs).
  void updateFrameTime();
  // Paints the current frame into cGame's graphics, then clears the effect
  // bits 0xDE0; nothing (and the effect word untouched) without an
  // animation.
  void render();
  // true without an animation, false while looping endlessly, else done.
  jboolean isAnimDone();

  // The class initialiser: the time unit, then the sound channels' share.
  static void clinit();
  static void clearStatics();
  static Object** const* staticRoots(int* count);
};

// Registers the player's header initialiser, its statics group and its
// class initialiser step.
void registerAnimPlayerClasses();
