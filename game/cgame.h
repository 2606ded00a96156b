// cGame (class id 120): the game canvas. A Canvas with the Runnable part
// (the game thread's body) and the three empty interfaces IActor, IConst
// and IDef, assembled from the game library's structs of statics and
// static methods (cGameShared, cGameKeys, cGameMaths, cGamePacks,
// cGameText, cGameEffects, cGameDraw) and the game's constant tables
// (cGameTables), so that cGame::s_keyState or cGame::getTypeSprite name
// the same members the library and the tables use.
//
// Threads and the game lock. The UI thread delivers the MIDlet's slots,
// showNotify, hideNotify, keys and pointer events; the game thread runs
// the run loop and, inside its repaint, paint and the state machine's
// tick. Every one of those entries runs inside the host's displayable lock
// (Application's m_displayableLock, recursive), which the host takes
// around them and which the canvas takes once more itself (gameLock), so
// that a pause or resume, a key or pointer event and a tick never
// interleave. The paint guard s_inPaint is tested and set inside it;
// s_runStatus, s_paused, m_frameStart and s_redrawAll, which the run loop
// reads and writes outside the lock, are atomics. The run loop sleeps
// outside the lock. State requests (setState) take the lock as well.
//
// State handlers and the tick's entries are registration points that the
// screen code fills (see setStateHandler and setTickEntries); an empty one
// is skipped.
#pragma once
#include <atomic>

#include "device/canvas.h"
#include "game/tables.h"
#include "gamelib/cgame_shared.h"
#include "gamelib/effects.h"
#include "gamelib/keys.h"
#include "gamelib/maths.h"
#include "gamelib/pack.h"
#include "gamelib/screen_draw.h"
#include "gamelib/text_pack.h"
#include "runtime/interfaces.h"
#include "runtime/object.h"
#include "runtime/types.h"
#include "world/game_world.h"

namespace plat {
class CriticalSection;
}

class ByteArray;
class IntArray;
class Long64Array;
class ObjectArray;
class String;
class VXLibPlayer;
class VantoSKPI;
class javax_microedition_lcdui_Display;
class javax_microedition_lcdui_Graphics;
class javax_microedition_lcdui_Image;

// A state handler: receives the state machine's messages for one state.
using GameStateHandler = void (*)(jint message);

// The tick's calls into the touch input, the dialogs and soft keys and the
// promotion screen; each may be null (the step is skipped).
struct GameTickEntries {
  // Tick step 2: the touch input of the current state.
  void (*touchInput)() = nullptr;
  // Tick step 3.1: the open dialog's key handling (may close the dialog).
  void (*dialogKeys)() = nullptr;
  // Tick step 3.2: after the paint message, while the dialog is still open:
  // the dialog and the soft-key bar drawn for it.
  void (*drawDialog)() = nullptr;
  // Tick step 4: the soft-key bar when no dialog is open.
  void (*drawSoftKeys)() = nullptr;
  // Pause and resume step 1 in state 31: the promotion's pause (1) and
  // resume (0) step.
  void (*promotionSetPaused)(jboolean paused) = nullptr;
};

class cGame : public javax_microedition_lcdui_Canvas,
              public java_lang_Runnable,
              public cGameShared,
              public cGameKeys,
              public cGameMaths,
              public cGamePacks,
              public cGameText,
              public cGameEffects,
              public cGameDraw,
              public cGameTables,
              public cGameWorld {
 public:
  static constexpr jint kClassId = kClass_cGame;

  // State messages.
  static constexpr jint kMsgEnter = 0;
  static constexpr jint kMsgUpdate = 1;
  static constexpr jint kMsgPaint = 2;
  static constexpr jint kMsgExit = 3;
  static constexpr jint kMsgResume = 4;
  static constexpr jint kMsgPause = 5;
  // States are numbered 0 .. kStateCount - 1 (the game uses 1 to 31).
  static constexpr jint kStateCount = 64;
  static constexpr jint kStatePromotion = 31;
  // Sound channels and commands.
  static constexpr jint kMusicChannel = 0;
  static constexpr jint kEffectChannel = 1;
  static constexpr jint kActorChannel = 2;
  // The effect that no later effect stops.
  static constexpr jint kUnstoppableEffect = 12;
  // Pool string of the sound diagnostic line.
  static constexpr jint kSoundDiagnosticString = 181;
  // The longest frame interval counted, in ms.
  static constexpr jint kMaxFrameMs = 1000;
  // Game milliseconds and their 8.8 seconds of a tick off the real-time
  // levels.
  static constexpr jint kFixedFrameMs = 50;
  static constexpr jint kFixedFrameFactor = 12;

  // ------------------------------------------------------------ slots
  // Slot 5: the Runnable part and the parts of IActor, IConst and IDef.
  void* getInterface(jint classId) override;
  // Slot 8: s_screenWidth = w, s_screenHeight = h.
  void sizeChanged(jint w, jint h) override;
  // Slots 9-13: the library's key and pointer slots.
  void keyPressed(jint keyCode) override;
  void keyReleased(jint keyCode) override;
  void pointerPressed(jint x, jint y) override;
  void pointerReleased(jint x, jint y) override;
  void pointerDragged(jint x, jint y) override;
  // Slots 14 and 15: resume and pause.
  void showNotify() override;
  void hideNotify() override;
  // Slot 16: one frame (the ten steps of the frame).
  void paint(javax_microedition_lcdui_Graphics* g) override;
  // Runnable slot 0: the game thread's run loop.
  void run() override;

  // --------------------------------------------------------- fields
  // The interface parts of the method-less interfaces.
  EmptyInterfacePart m_IActor;
  EmptyInterfacePart m_IConst;
  EmptyInterfacePart m_IDef;
  // int[n][4]: touch rectangles of the current screen; null until the touch
  // input makes them.
  ObjectArray* m_touchRects;
  // A 1 x 1 mutable image from construction (the promotion replaces it).
  javax_microedition_lcdui_Image* m_image;
  javax_microedition_lcdui_Graphics* m_imageGraphics;
  // The game Graphics while the promotion paints into m_image; else null.
  javax_microedition_lcdui_Graphics* m_savedGraphics;
  // 8, 80 and 60 at construction; nothing reads them.
  jint m_tileCount;
  jint m_tileWidth;
  jint m_tileHeight;
  // Tick count when the current frame period began.
  std::atomic<jlong> m_frameStart;

  // ------------------------------------------------- canvas operations
  static Object* initHeader(void* block);
  // A new canvas (header only); null when the object heap is exhausted.
  static cGame* create();
  // The constructor body (see the .cpp).
  void init(VantoSKPI* midlet, javax_microedition_lcdui_Display* display);
  // Starts the game thread once (only while s_runStatus < 0).
  static void start(cGame* game);
  // game milliseconds and factor of the coming tick.
  static void updateFrameStep();
  // setCurrent with d when both the display and d exist.
  static void makeCurrent(javax_microedition_lcdui_Displayable* d);
  static jint clamp(jint v, jint lo, jint hi);
  // The lock that the host holds around every call into the canvas and the
  // MIDlet (the displayable lock).
  static plat::CriticalSection& gameLock();
  // The tick count in ms (the system clock of the frame timing).
  static jlong tickCount();

  // ------------------------------------------------------ state machine
  // Records the request; the change happens at the end of the tick.
  static void setState(jint state);
  // The message to the handler of s_state; nothing for a state without one.
  static void dispatchState(jint message);
  // One step of the machine; called by paint.
  static void tick();
  static void setLevel(jint level);
  static void resetStateMachine();
  // Registration points for the screens. A state outside 0..kStateCount-1
  // is refused (logged); null removes the handler.
  static void setStateHandler(jint state, GameStateHandler handler);
  static GameStateHandler stateHandler(jint state);
  // Every handler removed (tests).
  static void clearStateHandlers();
  static void setTickEntries(const GameTickEntries& entries);
  static const GameTickEntries& tickEntries();

  // ------------------------------------------------------------ sounds
  static void playSound(jint sound);
  static void playSoundOnChannel(jint channel, jint sound, jboolean loop);
  static void playMusic(jint track, jboolean loop);
  static void stopChannel(jint channel);
  static void pauseChannel(jint channel);
  static void resumeChannel(jint channel);
  static void stopAllChannels();
  static void resumeAllChannels();

  // -------------------------------------------- frame-loop statics
  static cGame* s_instance;
  static VantoSKPI* s_midlet;
  static javax_microedition_lcdui_Display* s_display;
  // -1: not started or stop requested; 0: running.
  static std::atomic<jint> s_runStatus;
  // 1 from construction until the game thread starts, and during a paint.
  static std::atomic<jboolean> s_inPaint;
  // Set by a resume after a pause, cleared by the run loop after a frame.
  static std::atomic<jboolean> s_redrawAll;
  static jint s_framePeriod;
  static jint s_frameFactor;
  static jlong s_lastPaintTime;
  static jint s_frameCounter;
  static javax_microedition_lcdui_Graphics* s_screenGraphics;
  static javax_microedition_lcdui_Graphics* s_frameGraphics;
  static jint s_musicToResume;
  static jboolean s_musicLoop;
  // The Graphics of the screen effects' off-screen image, and that image.
  static javax_microedition_lcdui_Graphics* s_effectGraphics;
  static javax_microedition_lcdui_Image* s_effectGraphicsImage;

  // ------------------------------------------- state-machine statics
  static jint s_state;
  static jint s_nextState;
  static jboolean s_stateChangeRequested;
  static jboolean s_stateEnterPending;
  static jint s_fromState;
  static jint s_previousState;
  static jint s_stateFrames;
  static jint s_stateTime;
  static jint s_level;
  static jboolean s_realTimeLevel;
  static jboolean s_dialogOpen;
  static jboolean s_repaintRequested;

  // -------------------------------------------------- sound statics
  static jboolean s_musicOn;
  static jboolean s_soundOn;
  static jint s_currentEffect;
  static jint s_lastSound;
  // int[4]: the hidden mode's key sequence (game keys).
  static IntArray* s_keySequence;
  static jint s_keySequencePos;

  // ------------------------- statics first set by the class initialiser
  // Touch input: soft-key zone size, the stylus points, the held pad
  // button and the pad tables (Object[6] of int[]).
  static jint s_softKeyZoneWidth;
  static jint s_softKeyZoneHeight;
  static jint s_touchPressX;
  static jint s_touchPressY;
  static jint s_touchX;
  static jint s_touchY;
  static jint s_touchButton;
  static ObjectArray* s_touchPadDrawTable;
  static ObjectArray* s_touchPadButtons;
  // Loading: the three sprite fonts, the progress runner, the level sprite
  // table by slot (Object[41]), the language codes (String[15]).
  static ObjectArray* s_fonts;
  static VXLibPlayer* s_loadingAnim;
  static ObjectArray* s_levelSprites;
  static ObjectArray* s_languageCodes;
  // Levels: collision-shape entry per level (int[11]), tile-set entry per
  // level and layer (int[50]), tile-set sprite per layer (Object[5]),
  // sprite slots per level (long[10]), music track per level (int[10]).
  static IntArray* s_levelShapeEntries;
  static IntArray* s_levelLayerEntries;
  static ObjectArray* s_tileSets;
  static Long64Array* s_levelSpriteSlots;
  static IntArray* s_levelMusic;
  // Dialogs and soft keys: the soft keys shown, -1 none.
  static jint s_leftSoftKey;
  static jint s_rightSoftKey;
  // Menus: remembered position per menu (int[8]), working items (int[20]),
  // the item tables (game-text numbers) and the chosen action (-1 none).
  static IntArray* s_menuSavedSelection;
  static IntArray* s_menuItems;
  static IntArray* s_mainMenuItems;
  static IntArray* s_inGameMenuItems;
  static IntArray* s_levelNameTexts;
  static IntArray* s_yesNoItems;
  static IntArray* s_optionItems;
  static IntArray* s_difficultyItems;
  static jint s_selectAction;
  // World: view rectangle (int[4]), level counters (int[6]), backdrop and
  // layer movement, ring backdrop (Image[10]).
  static IntArray* s_viewRect;
  static IntArray* s_levelCounters;
  static jint s_backdropSwingDir;
  static jint s_layerBobDir;
  static jboolean s_backdropBuffered;
  static jint s_ringSpeed;
  static ObjectArray* s_ringCache;
  // Scaled frame drawing: destination width and height (int[2]) and the
  // current info record (int[3]).
  static IntArray* s_scaledFrameSize;
  static IntArray* s_scaledFrameInfo;

  // The class initialiser (statics set-up step 8).
  static void clinit();
  // Every static above to 0 or null (s_runStatus to -1: not started).
  static void clearStatics();
  static Object** const* staticRoots(jint* count);
};

// Registers the canvas's header initialiser, its statics group and its
// class initialiser (step 8).
void registerGameClasses();
