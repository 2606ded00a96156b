// The canvas's statics: their definitions, the class initialiser that
// gives them their first values (statics set-up step 8), the emptying at
// the runtime's start and end, and the collector's roots among them.
#include <initializer_list>

#include "classlib/string.h"
#include "device/graphics.h"
#include "device/image.h"
#include "game/cgame.h"
#include "game/vanto_skpi.h"
#include "gamelib/anim_player.h"
#include "runtime/array.h"
#include "runtime/constant_pool.h"

// Gives the canvas's static fields their storage and takes them through three conditions: the
// plain values set here at definition, the working values that clinit assigns, and the same plain
// values again after clearStatics. clinit also builds the level, menu and touch tables as runtime
// arrays. staticRoots lists the address of each reference field defined here, so a new reference
// static needs a definition, a line in clearStatics and an entry among the roots.
cGame* cGame::s_instance = nullptr;
VantoSKPI* cGame::s_midlet = nullptr;
javax_microedition_lcdui_Display* cGame::s_display = nullptr;
// clinit leaves this alone, so the -1 from here or from clearStatics stands until the loop is
// started.
std::atomic<jint> cGame::s_runStatus{-1};
std::atomic<jboolean> cGame::s_inPaint{0};
// While a dialog is open, tick paints the state and the dialog only when this or
// s_repaintRequested is set.
std::atomic<jboolean> cGame::s_redrawAll{0};
jint cGame::s_framePeriod = 0;
jint cGame::s_frameFactor = 0;
jlong cGame::s_lastPaintTime = 0;
jint cGame::s_frameCounter = 0;
javax_microedition_lcdui_Graphics* cGame::s_screenGraphics = nullptr;
javax_microedition_lcdui_Graphics* cGame::s_frameGraphics = nullptr;
// playMusic writes this even with music off. The plain value 0 passes its track >= 0 test, so 0
// here does not mean "no track".
jint cGame::s_musicToResume = 0;
jboolean cGame::s_musicLoop = 0;
javax_microedition_lcdui_Graphics* cGame::s_effectGraphics = nullptr;
javax_microedition_lcdui_Image* cGame::s_effectGraphicsImage = nullptr;

// clinit does not touch the state machine's fields. resetStateMachine must run before the first
// tick to set state 1, a pending enter message and -1 for the previous and next states.
jint cGame::s_state = 0;
// Holds only the latest request: setState(5) followed by setState(9) in one tick leads to 9 alone.
// tick puts it back to -1 once the change is made.
jint cGame::s_nextState = 0;
jboolean cGame::s_stateChangeRequested = 0;
jboolean cGame::s_stateEnterPending = 0;
// Written when a change is requested, whereas s_previousState is written only when tick carries
// the change out after the exit message.
jint cGame::s_fromState = 0;
jint cGame::s_previousState = 0;
jint cGame::s_stateFrames = 0;
jint cGame::s_stateTime = 0;
jint cGame::s_level = 0;
// Derived from s_level by setLevel (1 for levels 1, 4 and 7), so writing s_level directly would
// leave the two out of step.
jboolean cGame::s_realTimeLevel = 0;
jboolean cGame::s_dialogOpen = 0;
jboolean cGame::s_repaintRequested = 0;

jboolean cGame::s_musicOn = 0;
jboolean cGame::s_soundOn = 0;
// clinit raises this to -1. With 0 left in place, applyEffectStopRule would take effect 0 for the
// running one and skip its stop command.
jint cGame::s_currentEffect = 0;
jint cGame::s_lastSound = 0;
IntArray* cGame::s_keySequence = nullptr;
// Not set by clinit; the starting 0 comes from here or from clearStatics.
jint cGame::s_keySequencePos = 0;

jint cGame::s_softKeyZoneWidth = 0;
jint cGame::s_softKeyZoneHeight = 0;
jint cGame::s_touchPressX = 0;
jint cGame::s_touchPressY = 0;
jint cGame::s_touchX = 0;
jint cGame::s_touchY = 0;
jint cGame::s_touchButton = 0;
ObjectArray* cGame::s_touchPadDrawTable = nullptr;
ObjectArray* cGame::s_touchPadButtons = nullptr;
ObjectArray* cGame::s_fonts = nullptr;
VXLibPlayer* cGame::s_loadingAnim = nullptr;
ObjectArray* cGame::s_levelSprites = nullptr;
ObjectArray* cGame::s_languageCodes = nullptr;
IntArray* cGame::s_levelShapeEntries = nullptr;
IntArray* cGame::s_levelLayerEntries = nullptr;
Long64Array* cGame::s_levelSpriteSlots = nullptr;
IntArray* cGame::s_levelMusic = nullptr;
jint cGame::s_leftSoftKey = 0;
jint cGame::s_rightSoftKey = 0;
IntArray* cGame::s_menuSavedSelection = nullptr;
IntArray* cGame::s_menuItems = nullptr;
IntArray* cGame::s_mainMenuItems = nullptr;
IntArray* cGame::s_inGameMenuItems = nullptr;
IntArray* cGame::s_levelNameTexts = nullptr;
IntArray* cGame::s_yesNoItems = nullptr;
IntArray* cGame::s_optionItems = nullptr;
IntArray* cGame::s_difficultyItems = nullptr;
jint cGame::s_selectAction = 0;
IntArray* cGame::s_viewRect = nullptr;
IntArray* cGame::s_levelCounters = nullptr;
jint cGame::s_backdropSwingDir = 0;
jint cGame::s_layerBobDir = 0;
jboolean cGame::s_backdropBuffered = 0;
jint cGame::s_ringSpeed = 0;
ObjectArray* cGame::s_ringCache = nullptr;
IntArray* cGame::s_scaledFrameSize = nullptr;
IntArray* cGame::s_scaledFrameInfo = nullptr;

namespace {

// Constant-pool strings of the language codes, by language index 0..14.
constexpr jint kLanguageCodeStrings[15] = {167, 168, 169, 170, 198, 172, 173, 46, 174, 175, 176, 178, 177, 179, 180};

// Tile-set pack entry per level (0..9) and tile layer (0..4); -1 none.
constexpr jint kLevelLayerEntries[50] = {
    1,  -1, 0,  0,  -1,  // 0
    2,  -1, -1, -1, -1,  // 1
    4,  -1, 3,  3,  -1,  // 2
    4,  -1, 3,  3,  -1,  // 3
    2,  -1, -1, -1, -1,  // 4
    6,  -1, 5,  5,  5,   // 5
    6,  -1, 5,  5,  5,   // 6
    2,  -1, -1, -1, -1,  // 7
    -1, -1, 7,  7,  7,   // 8
    -1, -1, 7,  7,  7,   // 9
};

// Level sprite slots each level adds to the used set (bit n = slot n).
constexpr jlong kLevelSpriteSlots[10] = {
    jlong(1) << 8, jlong(1) << 7, jlong(1) << 22, jlong(1) << 22, jlong(1) << 7, 0, 0, jlong(1) << 7, 0, jlong(1) << 39,
};

}  // namespace

// Each outer array is stored in its static before it is filled, so staticRoots already reaches it
// while the inner arrays and strings are being made. Tables filled after creation are tested for
// null first, so a failed allocation leaves that table unfilled and the rest of the set-up goes
// on.
void cGame::clinit() {
  // The library's shares of the canvas statics: the key code before any
  // key, the angle and fixed-point constants, the text encoding (pool
  // string 45), the effect permissions, the pointer words.
  cGameKeys::clinitDefaults();
  // These run before the assignments below, so for a field written by both, the value below
  // stands.
  cGameMaths::clinitDefaults();
  cGameText::clinitDefaults();
  cGameEffects::clinitDefaults();
  cGameDraw::clinitDefaults();

  // Frame loop.
  s_screenWidth = 480;
  s_screenHeight = 640;
  s_framePeriod = 40;
  s_graphics = nullptr;
  s_screenGraphics = nullptr;
  s_frameGraphics = nullptr;

  // Touch input.
  s_softKeyZoneWidth = 80;
  s_softKeyZoneHeight = 80;
  // -1 lies outside coordinates that count from 0, where 0 would be a real screen position.
  s_touchPressX = s_touchPressY = -1;
  s_touchX = s_touchY = -1;
  s_touchButton = -1;
  // Both pad tables are indexed by the same layout number, 0 to 5, so a layout has to be changed
  // in both.
  s_touchPadDrawTable = ObjectArray::create(0, 6);
  s_touchPadButtons = ObjectArray::create(0, 6);
  // Pad layouts: buttons (frame, landscape x, y, key code), idle pictures
  // (frame, x, y).
  if (s_touchPadButtons && s_touchPadButtons->m_data && s_touchPadDrawTable && s_touchPadDrawTable->m_data) {
    // Forty numbers make ten buttons of four. The first eight share the point 150, 325, so only
    // frame and key code tell them apart. The character literals are stored as their codes, '2' as
    // 50.
    s_touchPadButtons->set(0, IntArray::of({4, 150, 325, '2', 5, 150, 325, '8', 6, 150, 325, '4', 7, 150, 325, '6',
                                            8, 150, 325, '1', 9, 150, 325, '7', 10, 150, 325, '3', 11, 150, 325, '9',
                                            12, 640, 480, '0', 13, 640, 480, '5'}));
    s_touchPadButtons->set(1, IntArray::of({18, 0, 240, '4', 16, 640, 240, '6', 25, 0, 480, '8', 20, 640, 480, '5'}));
    s_touchPadButtons->set(2, IntArray::of({18, 0, 240, '4', 16, 640, 240, '6', 14, 640, 480, '5'}));
    s_touchPadButtons->set(3, IntArray::of({4, 150, 325, '2', 5, 150, 325, '8', 6, 150, 325, '4', 7, 150, 325, '6',
                                            27, 640, 480, '5'}));
    s_touchPadButtons->set(4, IntArray::of({22, 640, 480, '5'}));
    // Layout 0 without its '0' and '5' buttons.
    s_touchPadButtons->set(5, IntArray::of({4, 150, 325, '2', 5, 150, 325, '8', 6, 150, 325, '4', 7, 150, 325, '6',
                                            8, 150, 325, '1', 9, 150, 325, '7', 10, 150, 325, '3', 11, 150, 325, '9'}));
    // Two pictures serve ten buttons here: frame 0 at the point of the eight, frame 2 at that of
    // '0' and '5'. The two tables therefore need not have equal entry counts.
    s_touchPadDrawTable->set(0, IntArray::of({0, 150, 325, 2, 640, 480}));
    // The pictures follow the button order of layout 1, each one frame below its button: 17 for
    // 18, 15 for 16, 24 for 25, 19 for 20. Layout 2 breaks this pattern with 3 for 14.
    s_touchPadDrawTable->set(1, IntArray::of({17, 0, 240, 15, 640, 240, 24, 0, 480, 19, 640, 480}));
    s_touchPadDrawTable->set(2, IntArray::of({17, 0, 240, 15, 640, 240, 3, 640, 480}));
    s_touchPadDrawTable->set(3, IntArray::of({1, 150, 325, 26, 640, 480}));
    // The only layout whose idle picture and button use the same frame.
    s_touchPadDrawTable->set(4, IntArray::of({22, 640, 480}));
    s_touchPadDrawTable->set(5, IntArray::of({0, 150, 325}));
  }

  // Loading.
  s_fonts = ObjectArray::create(0, 3);
  s_loadingAnim = VXLibPlayer::create();
  // Slots 0 to 40 fit as bits in one 64-bit jlong, which is why s_levelSpriteSlots holds longs:
  // level 9 uses bit 39, beyond an int.
  s_levelSprites = ObjectArray::create(0, 41);
  s_languageCodes = ObjectArray::create(0, 15);
  // The pool ids are not consecutive (language 4 takes 198, language 7 takes 46), so they cannot
  // be computed from the index.
  if (s_languageCodes && s_languageCodes->m_data)
    for (jint i = 0; i < 15; ++i) s_languageCodes->set(i, getStringConstant(kLanguageCodeStrings[i]));

  // Levels.
  s_levelShapeEntries = IntArray::of({0, -1, 1, 2, -1, 3, 4, -1, 5, 6, -1});
  // Ten levels of five layers, row by row, at index level * 5 + layer: level 5, layer 2 is index
  // 27 and gives entry 5.
  s_levelLayerEntries = IntArray::create(50);
  if (s_levelLayerEntries && s_levelLayerEntries->m_data)
    for (jint i = 0; i < 50; ++i) (*s_levelLayerEntries)[i] = kLevelLayerEntries[i];
  s_tileSets = ObjectArray::create(0, 5);
  // Levels 5, 6 and 8 hold 0 and so add no slot of their own.
  s_levelSpriteSlots = Long64Array::create(10);
  if (s_levelSpriteSlots && s_levelSpriteSlots->m_data)
    for (jint i = 0; i < 10; ++i) (*s_levelSpriteSlots)[i] = kLevelSpriteSlots[i];
  // Indexed by level. The real-time levels 1, 4 and 7 share track 1, and the pairs 2 and 3, 5 and
  // 6, 8 and 9 share a track just as they share equal rows in the layer table.
  s_levelMusic = IntArray::of({0, 1, 2, 2, 1, 3, 3, 1, 4, 4});

  // Dialogs, soft keys and menus.
  s_leftSoftKey = -1;
  s_rightSoftKey = -1;
  s_menuSavedSelection = IntArray::create(8);
  s_menuItems = IntArray::create(20);
  // An item number must stay below 1 << 28, because takeChoice clears bits 28 to 31 of the chosen
  // value.
  s_mainMenuItems = IntArray::of({57, 74, 58, 62, 63, 65, 67});
  s_inGameMenuItems = IntArray::of({76, 77, 62, 63, 55, 67});
  // One text id per level. The run breaks after level 7 (90, then 94), so 83 + level would be
  // wrong for levels 8 and 9.
  s_levelNameTexts = IntArray::of({83, 84, 85, 86, 87, 88, 89, 90, 94, 95});
  s_yesNoItems = IntArray::of({6, 7});
  s_optionItems = IntArray::of({27, 29, 68});
  s_difficultyItems = IntArray::of({43, 44});
  s_selectAction = -1;

  // Sounds and the hidden mode's key sequence (game keys 16 and 17, the
  // '*' and '#' toggles).
  s_currentEffect = -1;
  s_keySequence = IntArray::of({16, 17, 16, 17});

  // World and scene.
  s_viewRect = IntArray::create(4);
  s_levelCounters = IntArray::create(6);
  s_backdropSwingDir = 1;
  s_layerBobDir = -1;
  s_backdropBuffered = 1;
  s_ringSpeed = 48;
  s_ringCache = ObjectArray::create(0, 10);
  s_scaledFrameSize = IntArray::create(2);
  s_scaledFrameInfo = IntArray::create(3);
}

// Puts each static defined above back to its definition's value, which also releases the objects
// to the collector. clinit has to run again before the canvas is used, since the tables are null
// and fields such as s_touchX hold 0 in place of -1.
void cGame::clearStatics() {
  s_instance = nullptr;
  s_midlet = nullptr;
  s_display = nullptr;
  // -1: not started (a loop that outlives its runtime ends).
  s_runStatus.store(-1);
  s_inPaint.store(0);
  s_redrawAll.store(0);
  s_framePeriod = 0;
  s_frameFactor = 0;
  s_lastPaintTime = 0;
  s_frameCounter = 0;
  s_screenGraphics = nullptr;
  s_frameGraphics = nullptr;
  s_musicToResume = 0;
  s_musicLoop = 0;
  s_effectGraphics = nullptr;
  s_effectGraphicsImage = nullptr;

  s_state = 0;
  s_nextState = 0;
  s_stateChangeRequested = 0;
  s_stateEnterPending = 0;
  s_fromState = 0;
  s_previousState = 0;
  s_stateFrames = 0;
  s_stateTime = 0;
  s_level = 0;
  s_realTimeLevel = 0;
  s_dialogOpen = 0;
  s_repaintRequested = 0;

  // Once both options are 0, channelOn refuses all three channels and stopAllChannels queues
  // nothing, so sounds must be stopped before this point.
  s_musicOn = 0;
  s_soundOn = 0;
  s_currentEffect = 0;
  s_lastSound = 0;
  s_keySequence = nullptr;
  s_keySequencePos = 0;

  s_softKeyZoneWidth = s_softKeyZoneHeight = 0;
  s_touchPressX = s_touchPressY = s_touchX = s_touchY = s_touchButton = 0;
  s_touchPadDrawTable = s_touchPadButtons = nullptr;
  s_fonts = nullptr;
  s_loadingAnim = nullptr;
  s_levelSprites = nullptr;
  s_languageCodes = nullptr;
  s_levelShapeEntries = s_levelLayerEntries = nullptr;
  s_levelSpriteSlots = nullptr;
  s_levelMusic = nullptr;
  s_leftSoftKey = s_rightSoftKey = 0;
  s_menuSavedSelection = s_menuItems = nullptr;
  s_mainMenuItems = s_inGameMenuItems = s_levelNameTexts = nullptr;
  s_yesNoItems = s_optionItems = s_difficultyItems = nullptr;
  s_selectAction = 0;
  s_viewRect = s_levelCounters = nullptr;
  s_backdropSwingDir = s_layerBobDir = 0;
  s_backdropBuffered = 0;
  s_ringSpeed = 0;
  s_ringCache = nullptr;
  s_scaledFrameSize = s_scaledFrameInfo = nullptr;
}

// Returns the addresses of the fields, not the objects in them, so a caller that reads through
// them sees the current value, or null after clearStatics. count must point to a valid jint.
Object** const* cGame::staticRoots(jint* count) {
  // Built on the first call and kept for the program's life; it stays right when clinit or
  // clearStatics changes the fields. The casts view each typed pointer as an Object*, which relies
  // on Object lying at the start of every listed class.
  static Object** const kRoots[] = {
      reinterpret_cast<Object**>(&s_instance),
      reinterpret_cast<Object**>(&s_midlet),
      reinterpret_cast<Object**>(&s_display),
      reinterpret_cast<Object**>(&s_screenGraphics),
      reinterpret_cast<Object**>(&s_frameGraphics),
      reinterpret_cast<Object**>(&s_effectGraphics),
      reinterpret_cast<Object**>(&s_effectGraphicsImage),
      reinterpret_cast<Object**>(&s_keySequence),
      reinterpret_cast<Object**>(&s_touchPadDrawTable),
      reinterpret_cast<Object**>(&s_touchPadButtons),
      reinterpret_cast<Object**>(&s_fonts),
      reinterpret_cast<Object**>(&s_loadingAnim),
      reinterpret_cast<Object**>(&s_levelSprites),
      reinterpret_cast<Object**>(&s_languageCodes),
      reinterpret_cast<Object**>(&s_levelShapeEntries),
      reinterpret_cast<Object**>(&s_levelLayerEntries),
      reinterpret_cast<Object**>(&s_levelSpriteSlots),
      reinterpret_cast<Object**>(&s_levelMusic),
      reinterpret_cast<Object**>(&s_menuSavedSelection),
      reinterpret_cast<Object**>(&s_menuItems),
      reinterpret_cast<Object**>(&s_mainMenuItems),
      reinterpret_cast<Object**>(&s_inGameMenuItems),
      reinterpret_cast<Object**>(&s_levelNameTexts),
      reinterpret_cast<Object**>(&s_yesNoItems),
      reinterpret_cast<Object**>(&s_optionItems),
      reinterpret_cast<Object**>(&s_difficultyItems),
      reinterpret_cast<Object**>(&s_viewRect),
      reinterpret_cast<Object**>(&s_levelCounters),
      reinterpret_cast<Object**>(&s_ringCache),
      reinterpret_cast<Object**>(&s_scaledFrameSize),
      reinterpret_cast<Object**>(&s_scaledFrameInfo),
  };
  *count = jint(sizeof kRoots / sizeof kRoots[0]);
  // The array is static and the caller must not free it. Its length comes from sizeof, so a new
  // entry is counted without further change.
  return kRoots;
}
