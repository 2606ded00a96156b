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

class Bsprite;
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
  // level and layer (int[50]), sprite slots per level (long[10]), music
  // track per level (int[10]). The tile-set sprite per layer is
  // cGameShared::s_tileSets (the tile layers draw from it).
  static IntArray* s_levelShapeEntries;
  static IntArray* s_levelLayerEntries;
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

  // ---- start-up screens and loading (loading.cpp, loading_paint.cpp, text_draw.cpp)
  // Loading phases: 0 start-up, 1 a level, 2 unloading a level, 3 nothing
  // to load; their step counts.
  static constexpr jint kPhaseStartup = 0;
  static constexpr jint kPhaseLevel = 1;
  static constexpr jint kPhaseUnload = 2;
  static constexpr jint kPhaseNone = 3;
  static constexpr jint kStartupSteps = 10;
  static constexpr jint kLevelSteps = 53;
  static constexpr jint kUnloadSteps = 4;
  // The level sprite slots loaded at start-up and kept for the whole run.
  static constexpr jint kPermanentSpriteSlots[5] = {7, 16, 18, 25, 33};
  // Height in pixels of the loading bar when full.
  static constexpr jint kLoadingBarLength = 534;
  static jint s_loadingPhase;
  // State entered when the phase is done; -1 none.
  static jint s_targetState;
  static jint s_loadingStepCount;
  static jboolean s_loadingActive;
  static jboolean s_loadingDone;
  // The level loading screen's picture, the first splash picture (while
  // state 2 runs), the PNG images (Object[2]: 0 the promotion icon, 1 the
  // second splash picture), the title sprite and its player, the interface
  // sprite and its three players, the touch-pad sprite.
  static Bsprite* s_loadingSprite;
  static Bsprite* s_splashLogo;
  static ObjectArray* s_promoIcon;
  static Bsprite* s_titleSprite;
  static VXLibPlayer* s_titleAnim;
  static Bsprite* s_interfaceSprite;
  static VXLibPlayer* s_transitionAnim;
  static VXLibPlayer* s_arrowUpAnim;
  static VXLibPlayer* s_arrowDownAnim;
  static Bsprite* s_touchSprite;
  // String[10]: the data pack name of each level (pool strings 199-208).
  static ObjectArray* s_levelPackNames;
  // Language index 0..14.
  static jint s_language;
  // A level follows a completed one without the unload phase: the level
  // phase's step 0 releases the previous level first.
  static jboolean s_levelContinued;

  // State handlers of states 1 (start-up), 2 (splash) and 4 (loading).
  static void stateInit(jint message);
  static void stateSplash(jint message);
  static void stateLoading(jint message);
  // Starts s_loadingPhase from step 0 with its step count.
  static void startLoadingPhase();
  // When the phase is active and done: the change to s_targetState;
  // whether it happened.
  static jboolean finishLoading();
  // Runs step s_loadingStep of s_loadingPhase and advances it.
  static void loadStep();
  // The language index of a code (pool string compared as the same
  // object); 0 for anything else.
  static jint getLanguageIndex(String* code);
  // The code of language index 0..14, else null.
  static String* getLanguageCode(jint index);
  // The sound property (pool string 192) is present and its lower-case
  // value ends with pool string 13.
  static jboolean checkAppProperty();
  // A sprite from entry of the open pack (palette mode 0), or null.
  static Bsprite* loadSprite(jint entry, jint paletteMask, jboolean buildImages, jboolean releaseData);
  // The title, loading-picture and interface sprites, each loaded once.
  static void loadSplashSprite(jboolean openPack);
  static void loadLoadingSprite(jboolean openPack);
  static void loadInterfaceSprite();
  // Entry slot of the open pack into s_levelSprites[slot] (slot 21 also
  // into the ring template).
  static void loadLevelSprite(jint slot);
  // The sound content types and the 17 sounds of the sound pack.
  static void loadSounds();
  // s_behaviourTables = the behaviour tables.
  static void publishBehaviourTables();
  // The paints of states 2 and 4.
  static void paintSplash();
  static void paintLoading();
  // The loading bar's length: step x 534 / step count, at most 534.
  static jint loadingBarLength();
  // Per-character text with the sprite font of s_fonts[font]: centred on
  // x, vertically centred on y; the travelling wave (amplitude > 0), the
  // plain (style 1) and the falling letters (style 3).
  static void drawWavyText(String* text, jint font, jint x, jint y, jint anchor, jint amplitude);
  static void drawStringPerChar(String* text, jint font, jint x, jint y, jint unused1, jint unused2, jint style);
  // The font's palette, then its text with the anchor.
  static void drawFontString(jint font, jint palette, String* text, jint x, jint y, jint anchor);
  // The promotion's set-up (XPR::init) that loading step 9 calls: a
  // registration point, skipped while empty.
  using PromotionInit = void (*)(Object* midlet, cGame* canvas, jint width, jint height, Object* listener);
  static void setPromotionInit(PromotionInit init);
  // The statics of this section: emptied, and their references as roots.
  static void clearLoadingStatics();
  static Object** const* loadingStaticRoots(jint* count);

  // ---- saved progress, options and checkpoints (saves.cpp, checkpoint.cpp)
  // The save block: bytes 0..10 are the stored record (0 validity 1, 2
  // music, 3 sound effects, 7 furthest level, signed, 10 difficulty), the
  // rest the checkpoint of the level being played, in memory only.
  static constexpr jint kSaveBlockSize = 20493;
  static constexpr jint kSaveRecordSize = 11;
  static constexpr jint kSaveRecordId = 1;
  // Pool strings: the record store's name and the load diagnostic.
  static constexpr jint kSaveStoreString = 162;
  static constexpr jint kSaveErrorString = 214;
  static constexpr jint kSaveMusicByte = 2;
  static constexpr jint kSaveSoundByte = 3;
  static constexpr jint kSaveLevelByte = 7;
  static constexpr jint kSaveDifficultyByte = 10;
  // Checkpoint area: id (2 bytes), the cinematic flags from byte 13, then
  // the hero and camera fields (p = 13 + cinematics); the camera bounds
  // are four 32-bit values from p + 6, the actor records from p + 22.
  static constexpr jint kCheckpointIdByte = 11;
  static constexpr jint kCheckpointFlagsByte = 13;
  static constexpr jint kCheckpointRecordsOffset = 22;
  // The block (byte[20493]); null before the first reset or load.
  static ByteArray* s_saveBlock;
  // The store while a record operation runs; null otherwise.
  static class javax_microedition_rms_RecordStore* s_recordStore;
  // Start-up found no valid record.
  static jboolean s_noSaveFound;
  // The record loaded by openRecordStream.
  static ByteArray* s_recordData;
  // A new zero block with byte 0 = 1 and byte 7 = -1, saved at once.
  static void resetProgress();
  // The stored record when it is valid (longer than 10 bytes, byte 0 = 1)
  // into a new block and the options from it; otherwise s_noSaveFound, a
  // fresh block, and both sound options on when the sound property says
  // so.
  static void loadProgress();
  // s_difficulty, s_musicOn, s_soundOn from bytes 10, 2, 3.
  static void loadOptions();
  // Bytes 2 and 3 from the sound options, then bytes 0..10 as record 1.
  static void saveProgress();
  // The store, created when missing; an error stays pending for the
  // caller.
  static void openRecordStore(String* name);
  // Closes the open store (errors dropped) and forgets it.
  static void closeRecordStore();
  // Record 1 of the store, or null (no record, or any error: logged).
  static ByteArray* loadRecord(String* name);
  // Record 1 replaced, or added when the store holds none; errors are
  // swallowed and the store closed.
  static void saveRecord(String* name, ByteArray* data, jint offset, jint length);
  static ByteArray* loadRecordData(String* name);
  static void saveRecordData(String* name, ByteArray* data);
  // The record into s_recordData and a byte-array stream over it; null
  // when there is no record.
  static class java_io_ByteArrayInputStream* openRecordStream(String* name);
  // Little-endian byte operations; no bounds checks of their own (the
  // array's own checks apply). put* return the next position.
  static jint putByte(ByteArray* buf, jint pos, jint v);
  static jint putShort(ByteArray* buf, jint pos, jint v);
  static jint putInt(ByteArray* buf, jint pos, jint v);
  static jint getByte(ByteArray* buf, jint pos);
  static jint getShort(ByteArray* buf, jint pos);
  static jint getInt(ByteArray* buf, jint pos);
  // Writes the checkpoint id and the difficulty; id <= 0 only raises the
  // furthest level, id > 0 writes the whole checkpoint. An actor record
  // that would pass the block's end is logged and not written.
  static void saveCheckpoint(jint id);
  // The level put back to the saved checkpoint (nothing when the block
  // holds none); reads stay inside the block.
  static void restoreCheckpoint();
  static void clearSaveStatics();
  static Object** const* saveStaticRoots(jint* count);

  // ---- menus (menus.cpp)
  // Item value bits: 0..27 the game text, which is also the item's action
  // code; bit 30 the promotion entry; bit 31 disabled.
  static constexpr jint kMenuTextMask = 0x0FFFFFFF;
  static constexpr jint kMenuPromoBit = 0x40000000;
  static constexpr jint kMenuDisabledBit = jint(0x80000000u);
  // The working item list's capacity.
  static constexpr jint kMenuMaxItems = 20;
  // Length in game ms of the opening and of the closing transition.
  static constexpr jint kTransitionMs = 300;
  // Screen actions (s_uiAction) carried out when the closing transition
  // ends: load (state 4), open the prepared dialog, close the dialog,
  // enter s_targetState, open the screen again.
  static constexpr jint kUiLoad = 1;
  static constexpr jint kUiOpenDialog = 2;
  static constexpr jint kUiCloseDialog = 3;
  static constexpr jint kUiEnterTarget = 4;
  static constexpr jint kUiReopen = 5;
  // The table the menu was built from, the number of working items, the
  // rows shown, the first row's item, the selected item (-1 none), the
  // blink countdown in painted frames, the pending screen action (0 none),
  // the transition's direction (1 opening, -1 closing, 0 idle) and clock
  // (game ms, 0..300), the arrow under the stylus (0 none, 1 up, 2 down),
  // and the last result of the promotion's icon call.
  static IntArray* s_menuSource;
  static jint s_menuItemCount;
  static jint s_menuVisibleCount;
  static jint s_menuScroll;
  static jint s_menuSelection;
  static jint s_selectBlink;
  static jint s_uiAction;
  static jint s_transitionDir;
  static jlong s_transitionTime;
  static jint s_arrowTouched;
  static jboolean s_promoIconToggled;
  // Builds the working list from items (at most 20 kept), then resetMenu;
  // no selection.
  static void initMenu(jint menu, IntArray* items, jint rows);
  // Scroll from the remembered position of menu (0 for a negative menu or
  // a position not below the count); arrows to animations 2 and 4.
  static void resetMenu(jint menu, jint rows);
  // Every item equal to value disabled; with remove the first one also
  // taken out of the list.
  static void removeMenuItem(jint value, jboolean remove);
  // The first item equal to value becomes newValue.
  static void replaceMenuItem(jint value, jint newValue);
  // The scroll keys (1/8 up, 2/14 down) of the released key.
  static void handleMenuKeys();
  // One step of the screen transition; with perform, the pending screen
  // action when the closing ends. 1 when a transition ended this step.
  static jboolean updateTransition(jboolean perform);
  // The rows, arrows and promotion icon around centre y (landscape).
  static void paintMenu(jint centreY);
  // The promotion's queries: enabled, number of offered pages, and the
  // blinking new-offer icon (1 when the icon belongs there). A
  // registration point the promotion fills; while a query is empty the
  // promotion counts as disabled and no icon is drawn.
  struct PromotionQueries {
    jboolean (*isEnabled)() = nullptr;
    jint (*getAvailableCount)() = nullptr;
    jboolean (*drawNewIcon)(javax_microedition_lcdui_Graphics* g, javax_microedition_lcdui_Image* image, jint x,
                            jint y, jint anchor) = nullptr;
  };
  static void setPromotionQueries(const PromotionQueries& queries);
  static const PromotionQueries& promotionQueries();
  // Enabled and at least one page offered (the menus' promotion entry).
  static jboolean isPromotionOffered();
  static void clearMenuStatics();
  static Object** const* menuStaticRoots(jint* count);

  // ---- dialogs, soft keys and game texts (dialogs.cpp, game_texts.cpp)
  // Dialog kinds and answers.
  static constexpr jint kDialogMessage = 0;
  static constexpr jint kDialogConfirm = 1;
  static constexpr jint kAnswerNone = -1;
  static constexpr jint kAnswerFirst = 1;
  static constexpr jint kAnswerSecond = 0;
  static constexpr jint kAnswerCancelled = 2;
  // Dialog text width in pixels (font 1).
  static constexpr jint kDialogTextWidth = 520;
  // The dialog (s_dialogOpen is the state machine's): its kind, the game
  // text of a confirmation (-1 for a message), its text and height when
  // wrapped into s_wrappedText, the answer, whether the right soft key may
  // cancel it, the default answer given (stored only), and the flag the
  // screen reads and clears once a key or the stylus has closed it.
  static jint s_dialogKind;
  static jint s_dialogTextId;
  static String* s_dialogText;
  static jint s_dialogTextHeight;
  static jint s_dialogAnswer;
  static jboolean s_dialogCancelable;
  static jint s_dialogDefault;
  static jboolean s_dialogClosed;
  // Touch input statics read by the dialogs and soft keys: the stylus is
  // down, the soft-key zone under it (0 none, 1 left, 2 right) and the
  // ticks until a released soft-key touch is sent.
  static jboolean s_touchPressed;
  static jint s_softKeyTouched;
  static jint s_softKeyCountdown;
  // Toggled by the key sequence in the main menu.
  static jboolean s_hiddenMode;
  // A message box of text (kind 0), opened by the caller.
  static void showMessage(String* text);
  // A confirmation of game text textId, opened by the caller.
  static void showConfirm(jint textId, jint defaultAnswer, jboolean cancelable);
  // The open dialog's keys, then updateTransition(1).
  static void handleDialogKeys();
  static void paintDialog();
  // The two soft keys (the tick calls it while no dialog is open).
  static void paintSoftKeys();
  // paintSoftKeys with both keys hidden (a dialog is open).
  static void paintDialogSoftKeys();
  // The flag has no effect.
  static void setSoftKeys(jint right, jint left, jboolean flag = 0);
  // The framed rounded box at landscape (x, y, w, h); colours 0xRRGGBB.
  static void drawBox(jint fill, jint border, jint x, jint y, jint w, jint h);
  // text with its parameter marker 0 replaced by argument.
  static String* formatText(String* text, String* argument);
  // The hidden-mode key sequence detector: true once its four keys have
  // been released in order (message 71 is then prepared and opened).
  static jboolean checkCheatSequence();
  static void clearDialogStatics();
  static Object** const* dialogStaticRoots(jint* count);

  // ---- front-end screens (front_end.cpp)
  // The scrolling texts' total height; the intro has scrolled out; the
  // highest level the level select offers; the next main menu or credits
  // entry restarts the menu music; the credits follow the last level.
  static jint s_textHeight;
  static jboolean s_textScrollDone;
  static jint s_levelSelectCount;
  static jboolean s_restartMenuMusic;
  static jboolean s_endingShown;
  // The text page: title text (the body is the next text), follow-up page
  // (or the tutorial's page counter), box height, the title's line table
  // (a copy: the wrap's table is shared).
  static jint s_pageTextId;
  static jint s_pageNext;
  static jint s_pageBoxHeight;
  static class ShortArray* s_pageTitleLines;
  // The in-game menu was opened from a text page; the continue question is
  // shown (both also read by the in-game screens).
  static jboolean s_pausedFromTextPage;
  static jboolean s_continueAsked;
  // Handlers of states 3 title, 6 main menu, 8 options, 18 credits, 21
  // level select, 26 text pages, 27 difficulty, 28 intro, 30 promotion
  // offer.
  static void stateTitle(jint message);
  static void stateMainMenu(jint message);
  static void stateOptions(jint message);
  static void stateCredits(jint message);
  static void stateLevelSelect(jint message);
  static void stateTextPages(jint message);
  static void stateDifficulty(jint message);
  static void stateIntro(jint message);
  static void statePromotionMenu(jint message);
  static void clearFrontEndStatics();
  static Object** const* frontEndStaticRoots(jint* count);

  // ---- touch input (touch.cpp)
  // The touch was handled in this tick; the layout of the last pad scan;
  // the key code of the held pad button (0 none), kept so that a layout
  // change releases the key that was pressed.
  static jboolean s_touchConsumed;
  static jint s_touchLayoutScanned;
  static jint s_touchHeldKey;
  // Once per tick: the stylus state turned into keys, selections, soft-key
  // touches and the touch pad of the current state.
  static void handleTouch();
  // After a release: the held pad button's key up, the stylus state reset.
  // Without a release nothing changes.
  static void endTouch();
  // Releases the held pad button when layout differs from the last scan's.
  static void setTouchLayout(jint layout);
  static jboolean isInsideRect(jint px, jint py, jint x, jint y, jint w, jint h);
  static jboolean isInsideCorners(jint px, jint py, jint x1, jint y1, jint x2, jint y2);
  static void clearTouchStatics();

  // ---- in-game screens (ingame.cpp)
  // The level-complete board has been confirmed and is no longer painted;
  // the in-game menu is left for good (its remembered position is reset).
  static jboolean s_levelDoneLeaving;
  static jboolean s_inGameMenuLeft;
  // The touch pad: active, its layout 0..5 (both set by the touch input),
  // and per layout the device rectangle of every button (Object[6] of
  // int[n][4]), built once on the first entry of gameplay.
  static jboolean s_touchPadOn;
  static jint s_touchLayout;
  static ObjectArray* s_touchPadRects;
  // Handlers of states 14 gameplay, 11 in-game menu, 12 in-game options,
  // 15 life lost, 16 continue or game over, 19 level complete, 29 help.
  static void stateGameplay(jint message);
  static void stateGameMenu(jint message);
  static void stateGameOptions(jint message);
  static void stateLifeLost(jint message);
  static void stateRestart(jint message);
  static void stateLevelComplete(jint message);
  static void stateHelp(jint message);
  // The level's score tally on s_levelCounters: play time to seconds, the
  // time bonus, the total, then the difficulty's multiplication.
  static void tallyLevelScore();
  // s_touchPadRects from the pad tables and s_touchSprite, once.
  static void buildTouchPadRects();
  // The pad's idle pictures and the held button over the scene.
  static void paintTouchPad();
  static void clearInGameStatics();
  static Object** const* inGameStaticRoots(jint* count);

  // ---- head-up display (hud.cpp)
  // The frame counter as of the last HUD paint in gameplay (state 14);
  // the HUD's blinking and animations read it, so they stand still on the
  // screens over the frozen scene. The in-game menu copies the frame
  // counter into it on entry.
  static jint s_hudClock;
  // The chase gauge of the real-time levels: the player's craft and the
  // rival as 8.8 depths (0 the gauge's right end, the full depth,
  // motion constant 255, its left).
  static jlong s_gaugePlayerY;
  static jlong s_gaugeChaserY;
  // The HUD into s_graphics: lives, energy, gun energy or special shots
  // and the time limit, or on levels 1, 4 and 7 the craft's energy,
  // counters and the chase gauge.
  static void paintHud();
  // formatThousands(value) right-aligned at x with font 0's digit frames
  // ('0'..'9' frames 2..11, 25 px each; a separator 12 px). A character
  // without a digit frame is skipped and still takes 25 px.
  static void drawSpriteNumber(jint value, jint x, jint y);
  // The decimal text of value; from 1000 up value / 1000, pool string 193
  // (the separator), then the text's last three characters.
  static String* formatThousands(jint value);
  static void clearHudStatics();

  // ---- promotion host state (xpr_paint.cpp)
  // Handler of state 31: the promotion painted into a 640 x 480 m_image
  // and copied into the frame turned a quarter, the game keys as its
  // actions, back to the main menu when the visit ends.
  static void statePromotion(jint message);

  // The class initialiser (statics set-up step 8).
  static void clinit();
  // Every static above to 0 or null (s_runStatus to -1: not started).
  static void clearStatics();
  static Object** const* staticRoots(jint* count);
};

// Registers the canvas's header initialiser, its statics group and its
// class initialiser (step 8).
void registerGameClasses();
// The loading statics' groups and the state handlers of the start-up
// screens and the loading screen (states 1, 2 and 4).
void registerLoadingClasses();
// The menu statics' group.
void registerMenuClasses();
// The dialog statics' group and the tick's dialog and soft-key entries.
void registerDialogClasses();
// The front-end statics' group and the handlers of states 3, 6, 8, 18,
// 21, 26, 27, 28 and 30.
void registerFrontEndClasses();
// The HUD statics' group.
void registerHudClasses();
// The touch statics' group.
void registerTouchClasses();
// The in-game statics' group and the handlers of states 11, 12, 14, 15,
// 16, 19 and 29.
void registerInGameClasses();
