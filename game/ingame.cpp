// The screens around play: gameplay (state 14) with the touch pad's
// pictures, the in-game menu (11) and its options (12), the life lost
// (15), continue or game over (16), the level-complete board (19) with the
// level's score tally, and the nine help pages (29). The menu screens
// follow the front end's pattern: the menu built on enter, the scroll keys
// and the blink every update, the action once the blink has ended, the
// screen transition every update.
//
// Positions are landscape game coordinates (640 x 480); the device
// rectangles of the touch pad are portrait (480 x 640). A missing font,
// sprite, text or actor leaves its part out.
#include "classlib/string.h"
#include "device/graphics.h"
#include "game/cgame.h"
#include "game/cgame_internal.h"
#include "gamelib/anim_player.h"
#include "gamelib/sprite.h"
#include "runtime/array.h"
#include "runtime/constant_pool.h"
#include "runtime/exceptions.h"
#include "runtime/statics.h"
#include "world/actor.h"
#include "world/hero.h"

// Runs a level's play, pause, life-lost and results screens and the help pages. Each screen is one
// handler that switches on the message it is given and hands over with setState directly, or with
// goThrough. What one screen must tell the next travels in cGame and cHero statics: before the
// loading state is entered, s_loadingPhase and s_targetState say what to do and where to go next.
// Calls that can fail leave a pending exception; a handler either returns with it still pending or
// clears it through takeException and carries on without that part. registerInGameClasses ties the
// handlers to their state numbers and hands the one object static to the collector.
jboolean cGame::s_levelDoneLeaving = 0;
// Set when the in-game menu is left by a confirmed quit or restart or by the right soft key. The
// menu's exit message then saves row 0 instead of the current row, so the next visit does not
// start on the row used last.
jboolean cGame::s_inGameMenuLeft = 0;
jboolean cGame::s_touchPadOn = 0;
// Index into the pad tables s_touchPadButtons and s_touchPadDrawTable, and so into s_touchPadRects
// too. padTable checks its range, so a layout without a table draws nothing.
jint cGame::s_touchLayout = 0;
// One array per layout, holding one int[4] per button in the order of s_touchPadButtons, so the
// same layout and button numbers index both. Null means not built yet, and the next entry to
// gameplay builds it.
ObjectArray* cGame::s_touchPadRects = nullptr;

namespace {

using gameflow::drawText;
using gameflow::fillScreen;
using gameflow::fontAt;
using gameflow::goThrough;
using gameflow::isChooseKey;
using gameflow::openTransition;
using gameflow::paintFrame;
using gameflow::released;
using gameflow::resetClip;
using gameflow::setFontPalette;
using gameflow::setOptionItems;
using gameflow::setSavedSelection;
using gameflow::startChoice;
using gameflow::takeChoice;

using Graphics = javax_microedition_lcdui_Graphics;

// States.
constexpr jint kStateLoading = 4;
constexpr jint kStateMainMenu = 6;
constexpr jint kStateGameMenu = 11;
constexpr jint kStateGameOptions = 12;
// hud.cpp keeps its own constant for this state, also 14, to decide when the HUD clock runs; the
// two must stay equal.
constexpr jint kStateGameplay = 14;
constexpr jint kStateLifeLost = 15;
constexpr jint kStateRestart = 16;
constexpr jint kStateCredits = 18;
constexpr jint kStateLevelComplete = 19;
constexpr jint kStateTextPages = 26;
constexpr jint kStateHelp = 29;

// Menu numbers (slots of s_menuSavedSelection).
constexpr jint kMenuMain = 0;
constexpr jint kMenuGameOptions = 2;
constexpr jint kMenuGame = 3;
constexpr jint kMenuYesNo = 4;

// Game keys.
constexpr jint kKeyLeft = 3;
constexpr jint kKeyRight = 4;
constexpr jint kKeyFire = 5;
constexpr jint kKeyLeftAlt = 10;
constexpr jint kKeySelect = 11;
constexpr jint kKeyRightAlt = 12;
constexpr jint kKeyLeftSoft = 18;
constexpr jint kKeyRightSoft = 19;

// Sounds.
constexpr jint kSoundChoose = 7;
constexpr jint kSoundLifeLost = 9;
constexpr jint kSoundPage = 10;

// Game texts.
constexpr jint kTextYes = 6;
constexpr jint kTextNo = 7;
// The on and off labels are separate texts, and the options screen flips a setting by swapping one
// for the other in the menu. The number of the chosen text therefore tells which setting to flip.
constexpr jint kTextMusicOn = 27;
constexpr jint kTextMusicOff = 28;
constexpr jint kTextSoundOn = 29;
constexpr jint kTextSoundOff = 30;
constexpr jint kTextPressKey = 35;
constexpr jint kTextContinuePrompt = 36;
constexpr jint kTextExitQuestion = 37;
constexpr jint kTextGameOver = 38;
constexpr jint kTextQuit = 55;
constexpr jint kTextOptions = 62;
constexpr jint kTextHelp = 63;
constexpr jint kTextExit = 67;
constexpr jint kTextErase = 68;
constexpr jint kTextResume = 76;
constexpr jint kTextRestart = 77;
constexpr jint kTextRestartQuestion = 78;
constexpr jint kTextQuitQuestion = 79;
constexpr jint kTextContinueQuestion = 80;
// First of five consecutive texts, 96 to 100, one per row of the board; the row number is added to
// it.
constexpr jint kTextBoardLabels = 96;
constexpr jint kTextBoardTitle = 101;

// Constant-pool strings: the empty text, the leading zero, the minutes of
// a time under a minute, the time separator, the page separator, the
// level-sprite pack.
constexpr jint kPoolEmpty = 1;
constexpr jint kPoolLeadingZero = 13;
constexpr jint kPoolNoMinutes = 189;
constexpr jint kPoolTimeSeparator = 190;
constexpr jint kPoolPageSeparator = 191;
constexpr jint kPoolLevelSprites = 138;

// Animations of the player's actor: the craft's (real-time levels) and
// the hero's for losing a life and for continuing.
constexpr jint kAnimCraftLost = 0;
constexpr jint kAnimHeroLost = 62;
constexpr jint kAnimWaiting = 0;
constexpr jint kAnimCraftContinue = 1;
constexpr jint kAnimHeroContinue = 55;

// The touch sprite's entry in the level-sprite pack.
constexpr jint kTouchSpriteEntry = 40;
// The pad's layout for the real-time levels, its frame shown while the
// craft has no shot loaded, and the frame it stands for.
constexpr jint kCraftLayout = 1;
constexpr jint kCraftFireIdle = 19;
constexpr jint kCraftFireEmpty = 21;
constexpr jint kCraftFireHeld = 20;

// Must match the cases of paintHelpPage, which run from 0 to 8. The page keys wrap by this number
// and the page counter shows it as the total.
constexpr jint kHelpPages = 9;
constexpr jint kLastLevel = 9;

// Anchors: centred both ways; bottom and horizontal centre; vertical
// centre and left or right.
constexpr jint kAnchorCentre = 3;
constexpr jint kAnchorBottomCentre = 33;
constexpr jint kAnchorMiddleLeft = 6;
constexpr jint kAnchorMiddleRight = 10;

// ------------------------------------------------------------ helpers

Graphics* gfx() { return cGame::s_graphics; }

// Game text i; null when the text pack lacks it.
String* text(jint i) { return gameflow::gameText(i, "cGame in-game screens"); }

// Turns whatever isNullRef counts as null into a plain nullptr, because join tests its arguments
// with a simple pointer check.
String* pool(jint i) {
  String* s = getStringConstant(i);
  return isNullRef(s) ? nullptr : s;
}

// a followed by b; a missing part is left out.
String* join(String* a, String* b) {
  // Also covers two missing parts: with a null, the result is b, null as well. Callers can chain
  // joins without checking each step.
  if (!a) return b;
  if (!b) return a;
  return a->concat(b);
}

// The player's actor: the craft on the real-time levels, else the hero.
cActor* player() {
  // Callers must fetch the actor anew rather than keep it across a level restart or a change of
  // s_realTimeLevel, since the choice between the two statics is made on each call.
  if (cGame::s_realTimeLevel) return isNullRef(cGame::s_altPlayer) ? nullptr : cGame::s_altPlayer;
  return isNullRef(cGame::s_hero) ? nullptr : cGame::s_hero;
}
VXLibPlayer* playerAnim() {
  cActor* a = player();
  return a && !isNullRef(a->m_anim) ? a->m_anim : nullptr;
}
// The player's animation restarted at the centre of the screen (loops as
// VXLibPlayer::setAnim takes them: 1 once, 0 endless).
void playPlayerAnim(jint anim, jint loops) {
  // Placing the animation at (320, 240), the middle of the 640 x 480 screen, overwrites the
  // position it had in the level. Without an actor or animation nothing happens, and
  // playerAnimDone then reports finished.
  VXLibPlayer* p = playerAnim();
  if (!p) return;
  p->setAnimRestart(anim, loops, 1);
  p->m_x = 320;
  p->m_y = 240;
}
// The player's animation has finished: none, or a counted run done.
bool playerAnimDone() {
  VXLibPlayer* p = playerAnim();
  // A missing animation counts as finished, so a screen that waits for the end of one moves on
  // instead of waiting forever.
  return !p || p->isAnimDone();
}
// The player's animation advanced and drawn.
void paintPlayer() {
  cActor* a = player();
  if (!a) return;
  // The animation moves on here, during paint, so its speed follows the paints and not the
  // updates. The player is looked up again afterwards because the update may have changed the
  // actor's animation.
  a->updateAnimation();
  if (getPendingException()) return;
  if (VXLibPlayer* p = playerAnim()) p->render();
}

bool livesLeft() { return cHero::s_lives > 0; }

// Loading into the main menu (the level's data is released first).
void loadMainMenu() {
  // Phase and target are set before the state changes, so they are already in place when the
  // loading state is entered. The quit answer of the in-game menu sets the same two values itself,
  // as it also saves a menu row and drops the backdrop.
  cGame::s_loadingPhase = cGame::kPhaseUnload;
  cGame::s_targetState = kStateMainMenu;
  cGame::setState(kStateLoading);
}

// Element 1 of the craft's parameters is 0 (no shot loaded); false
// without a craft or parameters.
bool craftFireEmpty() {
  // This is the same element that paintHud shows as the craft's second counter, so the pad's empty
  // picture and a counter of 0 appear together.
  cActor* craft = isNullRef(cGame::s_altPlayer) ? nullptr : cGame::s_altPlayer;
  if (!craft || isNullRef(craft->m_params) || !craft->m_params->m_data || craft->m_params->m_length < 2) return false;
  return (*craft->m_params)[1] == 0;
}

// The int[] of layout in a pad table; null when missing.
IntArray* padTable(ObjectArray* table, jint layout) {
  // The element is cast to IntArray without a type check, so the table must hold nothing but int
  // arrays or nulls. A non-null result has its data, which lets callers index it after checking
  // the length alone.
  if (isNullRef(table) || !table->m_data || layout < 0 || layout >= table->m_length) return nullptr;
  Object* o = table->get(layout);
  if (isNullRef(o)) return nullptr;
  auto* a = static_cast<IntArray*>(o);
  return a->m_data ? a : nullptr;
}

// Resuming play from the in-game menu: to the text page it was opened
// from (its channels resumed at once) or to gameplay.
void resumePlay() {
  if (cGame::s_pausedFromTextPage) {
    // Both the Resume choice and the right soft key lead here, possibly within one update. The
    // channels are resumed only while s_uiAction is not already kUiEnterTarget.
    if (cGame::s_uiAction != cGame::kUiEnterTarget) cGame::resumeAllChannels();
    goThrough(kStateTextPages);
  } else {
    goThrough(kStateGameplay);
  }
}

// ---------------------------------------------------------- help pages

// A text wrapped to width with font 1, drawn vertically centred at its
// left edge.
void helpText(jint textId, jint width, jint x, jint y) {
  Bsprite* f = fontAt(1);
  String* s = text(textId);
  if (!f || !s || !gfx()) return;
  String* wrapped = f->wrapTextToString(s, width);
  if (getPendingException() || isNullRef(wrapped)) return;
  f->drawString(gfx(), wrapped, x, y, kAnchorMiddleLeft, 1);
}

// A pad picture, painted five times over itself.
void helpPad(jint frame, jint x, jint y) {
  Bsprite* s = isNullRef(cGame::s_touchSprite) ? nullptr : cGame::s_touchSprite;
  for (int k = 0; k < 5; ++k) paintFrame(s, frame, x, y);
}

// An animation of a level sprite at the frame of the frame counter; an
// animation without frames (or a missing one) draws nothing.
void helpAnim(jint slot, jint anim, jint x, jint y, int times = 1) {
  Bsprite* s = cGame::levelSprite(slot);
  if (!s || !gfx()) return;
  const jint count = s->getAnimFrameCount(anim);
  // The exception is cleared here so that one bad animation does not stop the rest of the page
  // from being drawn.
  if (getPendingException()) {
    gameflow::takeException("cGame::stateHelp");
    return;
  }
  if (count <= 0) return;
  // Each animation frame lasts two counts of the frame counter. With 5 frames and a counter of 14,
  // 14 / 2 = 7 and 7 % 5 = 2, so frame 2 is shown. A negative counter gives a negative remainder,
  // which the next line brings back into range.
  jint aframe = (cGame::s_frameCounter / 2) % count;
  if (aframe < 0) aframe += count;
  for (int k = 0; k < times; ++k) s->paintAnimFrame(gfx(), anim, aframe, x, y, 0);
}

// The pictures come from the touch sprite and from level-sprite slots 7, 16, 25 and 33. Where a
// slot has no sprite its picture is left out and the text still appears. A page number outside 0
// to 8 draws no content.
void paintHelpPage(jint page) {
  switch (page) {
    case 0:
      helpPad(0, 127, 230);
      helpText(119, 347, 266, 240);
      break;
    case 1:
      helpPad(12, 220, 330);
      helpPad(13, 318, 387);
      helpText(124, 347, 266, 160);
      helpText(123, 347, 266, 320);
      break;
    case 2:
      helpAnim(7, 3, 80, 120, 5);
      helpAnim(7, 4, 80, 300);
      helpText(136, 453, 160, 120);
      helpText(137, 453, 160, 300);
      break;
    case 3:
      helpAnim(7, 1, 80, 120);
      helpAnim(7, 2, 80, 225);
      helpAnim(7, 0, 80, 330);
      helpText(138, 453, 160, 120);
      helpText(139, 453, 160, 225);
      helpText(140, 453, 160, 330);
      break;
    case 4:
      helpAnim(16, 2, 80, 135);
      helpAnim(16, 1, 80, 325);
      helpText(141, 453, 160, 135);
      helpText(142, 453, 160, 325);
      break;
    case 5:
      helpAnim(16, 0, 80, 120);
      helpAnim(25, 0, 80, 333);
      helpText(147, 453, 160, 120);
      helpText(148, 453, 160, 300);
      break;
    case 6:
      helpAnim(33, 0, 80, 135);
      helpPad(24, 0, 385);
      helpText(149, 453, 160, 120);
      helpText(157, 453, 160, 300);
      break;
    case 7:
      helpText(155, 453, 160, 225);
      break;
    case 8:
      helpText(156, 453, 160, 225);
      break;
    default:
      break;
  }
}

// A help arrow: advanced, back to its idle animation once its pressed one
// has finished, drawn at (x, 446).
void paintHelpArrow(VXLibPlayer* arrow, jint x, jint pressed, jint idle) {
  if (isNullRef(arrow)) return;
  arrow->m_x = x;
  arrow->m_y = 446;
  arrow->update(cGame::s_frameMs);
  if (getPendingException()) return;
  // The check comes after update, so the pressed animation is replaced as soon as it ends, and
  // before render, so the idle one is what gets drawn in that same paint.
  if (arrow->m_anim == pressed && arrow->isAnimDone()) arrow->setAnim(idle, 1);
  arrow->render();
}

// ------------------------------------------------------ level complete

// The board's time: "m:ss" (or the pool's minutes text under a minute).
String* boardTime(jint t) {
  String* s = pool(kPoolEmpty);
  // t is in whole seconds, as tallyLevelScore leaves it. 125 gives 2 minutes and 5 seconds: "2",
  // the separator, the leading zero, "5". 42 gives no minutes, so the pool's minutes text stands
  // in front of "42".
  const jint minutes = t / 60, seconds = t % 60;
  if (minutes > 0)
    s = join(join(s, String::valueOfInt(minutes)), pool(kPoolTimeSeparator));
  else
    s = join(s, pool(kPoolNoMinutes));
  if (seconds < 10)
    s = join(join(s, pool(kPoolLeadingZero)), String::valueOfInt(seconds));
  else
    s = join(join(s, String::valueOfInt(seconds)), pool(kPoolEmpty));
  return join(s, pool(kPoolEmpty));
}

jint counter(jint i) {
  // A missing array or an index outside it reads as 0, so the board still shows its rows when
  // there are no counters.
  IntArray* c = cGame::s_levelCounters;
  if (isNullRef(c) || !c->m_data || i < 0 || i >= c->m_length) return 0;
  return (*c)[i];
}

}  // namespace

// ------------------------------------------------------------ score tally

void cGame::tallyLevelScore() {
  IntArray* c = s_levelCounters;
  // The counters are changed in place: 0 is the time, 1 the time bonus, 4 the total, and 5 the
  // time the bonus is measured against. Each run starts from what the last one left, dividing the
  // time and multiplying the scores again, so calls must not be added lightly.
  if (isNullRef(c) || !c->m_data || c->m_length < 6) return;
  const jint k = s_difficulty;
  (*c)[0] = (*c)[0] / 1000;
  // Worked out in 64 bits so the subtraction cannot overflow. With a time of 95000, now 95, and
  // 120 in element 5, the bonus is (120 - 95 + 1000) * 10 = 10250. A time more than 1000 seconds
  // over element 5 would make it negative, and it becomes 0.
  const int64_t bonus = (int64_t((*c)[5]) - (*c)[0] + 1000) * 10;
  (*c)[1] = bonus < 0 ? 0 : jint(uint32_t(uint64_t(bonus)));
  (*c)[4] = wrapMul(wrapAdd(wrapAdd(wrapAdd((*c)[3], (*c)[1]), (*c)[2]), (*c)[4]), k);
  // Must follow the total, which adds the unscaled parts and multiplies once. With k = 2, parts
  // 10250, 300 and 500 and an old total of 0, the total is 11050 * 2 = 22100, and the rows become
  // 20500, 600 and 1000, which add up to it.
  for (jint i = 1; i <= 3; ++i) (*c)[i] = wrapMul((*c)[i], k);
}

// ---------------------------------------------------------------- gameplay

void cGame::buildTouchPadRects() {
  // The table is kept once built, so later entries to gameplay skip the work until
  // clearInGameStatics empties it.
  if (!isNullRef(s_touchPadRects)) return;
  ObjectArray* buttons = s_touchPadButtons;
  if (isNullRef(buttons) || !buttons->m_data) return;
  // Built whole before it is published, so that a failed allocation leaves
  // no half-made table (the next entry tries again). The collector keeps
  // the local arrays through the stack scan.
  ObjectArray* all = ObjectArray::create(0, buttons->m_length);
  if (isNullRef(all)) return;
  Bsprite* sprite = isNullRef(s_touchSprite) ? nullptr : s_touchSprite;
  for (jint layout = 0; layout < all->m_length; ++layout) {
    IntArray* table = padTable(s_touchPadButtons, layout);
    // A button takes four ints, of which the first three are its frame, x and y; leftover ints at
    // the end are ignored. A layout without a table gets an empty array, which keeps the layout
    // numbers in step.
    const jint n = table ? table->m_length / 4 : 0;
    ObjectArray* rects = ObjectArray::create(0, n);
    if (isNullRef(rects)) return;
    all->set(layout, rects);
    for (jint j = 0; j < n; ++j) {
      IntArray* rect = IntArray::create(4);
      if (isNullRef(rect)) return;
      rects->set(j, rect);
      if (sprite) sprite->getFrameRect(rect, (*table)[4 * j], (*table)[4 * j + 1], (*table)[4 * j + 2], 0);
      if (getPendingException()) return;
    }
  }
  s_touchPadRects = all;
}

void cGame::paintTouchPad() {
  Bsprite* sprite = isNullRef(s_touchSprite) ? nullptr : s_touchSprite;
  if (!sprite || !gfx()) return;
  const jint layout = s_touchLayout;
  // Applies to the real-time layout alone: with no shot loaded, the resting fire button is swapped
  // for its empty picture and the held picture is not drawn.
  const bool craft = layout == kCraftLayout && craftFireEmpty();
  if (IntArray* idle = padTable(s_touchPadDrawTable, layout)) {
    // The resting pictures are triples of frame, x and y. The test on i + 2 drops an incomplete
    // triple at the end instead of reading past the array.
    for (jint i = 0; i + 2 < idle->m_length; i += 3) {
      const jint frame = (*idle)[i];
      if (craft && frame == kCraftFireIdle)
        paintFrame(sprite, kCraftFireEmpty, 640, 480);
      else
        paintFrame(sprite, frame, (*idle)[i + 1], (*idle)[i + 2]);
      if (getPendingException()) return;
    }
  }
  const jint b = s_touchButton;
  IntArray* buttons = padTable(s_touchPadButtons, layout);
  // A negative button number means none is touched. The product is taken in 64 bits so that a
  // large number cannot wrap past the check: button 2 uses elements 8 to 11 and needs a length of
  // at least 12.
  if (b < 0 || !buttons || int64_t(b) * 4 + 3 >= buttons->m_length) return;
  const jint frame = (*buttons)[4 * b];
  // The resting pictures are already painted, so returning here leaves the empty button in view
  // instead of covering it with the held one.
  if (craft && frame == kCraftFireHeld) return;
  paintFrame(sprite, frame, (*buttons)[4 * b + 1], (*buttons)[4 * b + 2]);
}

void cGame::stateGameplay(jint message) {
  switch (message) {
    case kMsgEnter: {
      buildTouchPadRects();
      // Clearing the exception lets play start without the rectangles; the null makes the next
      // entry try again.
      if (gameflow::takeException("cGame::buildTouchPadRects")) s_touchPadRects = nullptr;
      setSoftKeys(-1, -2);
      s_loadingPhase = kPhaseNone;
      // Music that is still playing is left alone, so it does not start over. Otherwise the
      // channel is stopped first, and a level number outside the music table stays silent.
      if (!VXLibPlayer::isSoundPlaying(kMusicChannel)) {
        stopChannel(kMusicChannel);
        IntArray* music = s_levelMusic;
        if (!isNullRef(music) && music->m_data && s_level >= 0 && s_level < music->m_length)
          playMusic((*music)[s_level], 1);
      }
      s_pausedFromTextPage = 0;
      s_pauseRequested = 0;
      break;
    }
    case kMsgUpdate:
      updateLevel();
      if (getPendingException()) return;
      // A pending full redraw opens the menu just as the left soft key does. s_pauseRequested
      // stays set until gameplay is entered again, so further updates on the way out do not ask
      // for the menu twice.
      if ((released(kKeyLeftSoft) || s_redrawAll.load()) && !s_pauseRequested) {
        s_pauseRequested = 1;
        setState(kStateGameMenu);
        VXLibPlayer::stopAllSounds();
      }
      break;
    case kMsgPaint:
      paintLevel();
      if (getPendingException()) return;
      if (s_touchPadOn) paintTouchPad();
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------- in-game menu

void cGame::stateGameMenu(jint message) {
  switch (message) {
    case kMsgEnter:
      initMenu(kMenuGame, s_inGameMenuItems, 3);
      setSoftKeys(-1, -1);
      openTransition();
      // paintHud moves its clock only in gameplay. Taking the frame counter once here fixes the
      // phase of the HUD's blinking and animations for all paints of the level under this menu.
      s_hudClock = s_frameCounter;
      s_menuSelection = -1;
      s_repaintRequested = 1;
      s_inGameMenuLeft = 0;
      break;
    case kMsgUpdate:
      if (s_dialogClosed) {
        s_dialogClosed = 0;
        openTransition();
        // The number of the question text tells which of the three dialogs was answered. Any other
        // answer does nothing more, and the menu comes back with its opening transition.
        if (s_dialogAnswer == kAnswerFirst) {
          if (s_dialogTextId == kTextQuitQuestion) {
            s_loadingPhase = kPhaseUnload;
            s_targetState = kStateMainMenu;
            setSavedSelection(kMenuMain, 1);
            setState(kStateLoading);
            s_inGameMenuLeft = 1;
            // The backdrop's image and graphics are let go together with its dirty flag, so
            // nothing later draws from the level that is about to be unloaded.
            s_backdropDirty = 0;
            s_backdropImage = nullptr;
            s_backdropGraphics = nullptr;
          } else if (s_dialogTextId == kTextExitQuestion) {
            s_runStatus = -1;
          } else if (s_dialogTextId == kTextRestartQuestion) {
            cHero::s_gunBonus = 0;
            restartLevel(0);
            // With an exception pending the state is not changed, so gameplay is not entered on a
            // level that failed to restart.
            if (getPendingException()) return;
            setState(kStateGameplay);
            s_inGameMenuLeft = 1;
          }
        }
      } else {
        handleMenuKeys();
        startChoice(true);
        // takeChoice gives the text number of the chosen item. Restart, quit and exit only open a
        // question here; their effect comes in a later update, once s_dialogClosed is set.
        switch (takeChoice()) {
          case kTextResume:
            resumePlay();
            break;
          case kTextRestart:
            s_uiAction = kUiOpenDialog;
            showConfirm(kTextRestartQuestion, 0, 1);
            break;
          case kTextOptions:
            goThrough(kStateGameOptions);
            break;
          case kTextHelp:
            goThrough(kStateHelp);
            break;
          case kTextQuit:
            s_uiAction = kUiOpenDialog;
            showConfirm(kTextQuitQuestion, 0, 1);
            break;
          case kTextExit:
            s_uiAction = kUiOpenDialog;
            showConfirm(kTextExitQuestion, 0, 1);
            break;
          default:
            break;
        }
      }
      if (released(kKeyRightSoft)) {
        resumePlay();
        s_inGameMenuLeft = 1;
      }
      updateTransition(1);
      break;
    case kMsgPaint:
      // The level is painted again on request only, while the box and the menu are drawn on each
      // paint over the picture already there. With a dialog open they are left out.
      if (s_repaintRequested || s_redrawAll.load()) {
        paintLevel();
        if (getPendingException()) return;
        s_repaintRequested = 0;
      }
      if (!s_dialogOpen) {
        drawBox(0xFFFFFF, 0x000000, 26, 60, 587, 360);
        paintMenu(240);
        resetClip();
      }
      break;
    case kMsgExit:
      setSavedSelection(kMenuGame, s_inGameMenuLeft ? 0 : s_menuSelection);
      break;
    case kMsgResume:
      s_dialogAnswer = 0;
      break;
    default:
      break;
  }
}

// ------------------------------------------------------- in-game options

void cGame::stateGameOptions(jint message) {
  switch (message) {
    case kMsgEnter:
      initMenu(kMenuGameOptions, s_optionItems, 3);
      removeMenuItem(kTextErase, 1);
      setSoftKeys(2, -1);
      setOptionItems();
      openTransition();
      s_repaintRequested = 1;
      break;
    case kMsgUpdate: {
      handleMenuKeys();
      startChoice(false);
      const jint v = takeChoice();
      if (v != -1) {
        if (v == kTextSoundOn || v == kTextSoundOff) {
          // The flag is flipped before the choice sound further down, so that sound is played
          // under the new setting: turning the effects on can be heard at once.
          s_soundOn = s_soundOn ? 0 : 1;
          replaceMenuItem(v, v == kTextSoundOn ? kTextSoundOff : kTextSoundOn);
        } else if (v == kTextMusicOn || v == kTextMusicOff) {
          s_musicOn = s_musicOn ? 0 : 1;
          replaceMenuItem(v, v == kTextMusicOn ? kTextMusicOff : kTextMusicOn);
          if (s_musicOn) {
            // The choice sounds even with the effects off.
            const jboolean sound = s_soundOn;
            s_soundOn = 1;
            playSound(kSoundChoose);
            s_soundOn = sound;
          }
        }
        // Music choices are left out because turning music on has already played the sound above,
        // and turning it off is meant to pass without one.
        if (v != kTextMusicOn && v != kTextMusicOff) playSound(kSoundChoose);
        s_selectAction = -1;
      }
      if (released(kKeyRightSoft)) goThrough(kStateGameMenu);
      updateTransition(1);
      break;
    }
    case kMsgPaint:
      if (s_repaintRequested || s_redrawAll.load()) {
        paintLevel();
        if (getPendingException()) return;
        s_repaintRequested = 0;
      }
      drawBox(0xFFFFFF, 0x000000, 26, 165, 587, 150);
      paintMenu(240);
      resetClip();
      break;
    case kMsgExit:
      // The settings are stored once on leaving, not at each toggle. A failed save is cleared so
      // that it cannot block the change of screen.
      saveProgress();
      gameflow::takeException("cGame::stateGameOptions");
      setSavedSelection(kMenuGameOptions, s_menuSelection);
      break;
    default:
      break;
  }
}

// ------------------------------------------------------------- life lost

void cGame::stateLifeLost(jint message) {
  switch (message) {
    case kMsgEnter:
      stopChannel(kMusicChannel);
      // The life is taken on entry, before the next screen looks at the count: entering with 1
      // life leaves 0, and stateRestart then shows game over instead of the question.
      cHero::s_lives = jint(uint32_t(cHero::s_lives) - 1u);
      playPlayerAnim(s_realTimeLevel ? kAnimCraftLost : kAnimHeroLost, 1);
      setSoftKeys(-1, -1);
      break;
    case kMsgUpdate: {
      if (playerAnimDone()) setState(kStateRestart);
      VXLibPlayer* p = playerAnim();
      if (!s_realTimeLevel && p && p->m_anim >= 0) {
        const jint count = p->getFrameCount();
        if (getPendingException()) return;
        // The sound belongs to the middle of the hero's animation: with 10 frames it is played
        // while frame 5 is current. The craft's animation has no such sound.
        if (count > 0 && p->m_frame == count / 2) playSound(kSoundLifeLost);
      }
      break;
    }
    case kMsgPaint:
      fillScreen(0x000000);
      paintPlayer();
      break;
    default:
      break;
  }
}

// ------------------------------------------------- continue or game over

void cGame::stateRestart(jint message) {
  switch (message) {
    case kMsgEnter:
      stopChannel(kMusicChannel);
      // Runs endlessly, so playerAnimDone stays false and the screen waits for an answer. Only the
      // counted animation started by Yes can finish and bring the restart.
      playPlayerAnim(kAnimWaiting, 0);
      if (cActor* a = player()) a->setFlipX(false);
      if (livesLeft()) {
        initMenu(kMenuYesNo, s_yesNoItems, 2);
        s_continueAsked = 1;
      }
      break;
    case kMsgUpdate:
      // Reached when the continue animation has ended, or at once when there is no player
      // animation to wait for. The lives are read again after restartLevel, and play resumes only
      // if some are left.
      if (playerAnimDone()) {
        restartLevel(1);
        if (getPendingException()) return;
        if (livesLeft()) setState(kStateGameplay);
      }
      if (!livesLeft()) {
        // Without lives there is no question: a choose key leads to the main menu. This is tested
        // before s_continueAsked, which entry does not reset when no lives are left.
        if (isChooseKey(getReleasedKey())) loadMainMenu();
      } else if (s_continueAsked) {
        handleMenuKeys();
        startChoice(false);
        const jint v = takeChoice();
        if (v != -1) {
          if (v == kTextYes) playPlayerAnim(s_realTimeLevel ? kAnimCraftContinue : kAnimHeroContinue, 1);
          if (v == kTextNo) loadMainMenu();
          // Hides the question and stops the menu keys, so a second answer cannot be given while
          // the continue animation runs.
          s_continueAsked = 0;
          s_selectAction = -1;
        }
      }
      break;
    case kMsgPaint:
      fillScreen(0xFFFFFF);
      paintPlayer();
      if (getPendingException()) return;
      if (!livesLeft()) {
        drawText(0, text(kTextGameOver), 320, 270, kAnchorCentre);
        // Bit 0x200 of the tick count changes every 512 ticks, so the prompt is shown for 512
        // ticks and hidden for the next 512.
        if (tickCount() & 0x200) drawFontString(0, 0, text(kTextPressKey), 320, 410, kAnchorCentre);
      } else if (s_continueAsked) {
        drawText(0, text(kTextContinueQuestion), 320, 270, kAnchorCentre);
        paintMenu(360);
      }
      break;
    default:
      break;
  }
}

// -------------------------------------------------------- level complete

void cGame::stateLevelComplete(jint message) {
  switch (message) {
    case kMsgEnter:
      tallyLevelScore();
      s_repaintRequested = 1;
      s_levelDoneLeaving = 0;
      setSoftKeys(-1, -1);
      break;
    case kMsgUpdate:
      // Once confirmed the board acts no more: a second key during the
      // closing transition must not skip a level or tally twice more.
      if (!s_levelDoneLeaving && (released(kKeyFire) || released(kKeySelect))) {
        tallyLevelScore();
        // After level 9 the credits follow and no further level is set up.
        if (s_level > kLastLevel - 1) {
          s_loadingPhase = kPhaseUnload;
          s_targetState = kStateCredits;
          s_endingShown = 1;
          setState(kStateLoading);
          s_restartMenuMusic = 1;
        } else {
          const jint level = s_level + 1;
          s_level = level;
          // The same list of levels stands in isRealTimeLevel in hud.cpp, and both must change
          // together. If they differ, the HUD and the choice of player actor disagree. Finishing
          // level 3 gives level 4, which is a real-time one.
          s_realTimeLevel = (level == 1 || level == 4 || level == 7) ? 1 : 0;
          s_uiAction = kUiLoad;
          s_targetState = kStateGameplay;
          s_loadingPhase = kPhaseLevel;
          s_levelContinued = 1;
          cHero::s_gunEnergy = s_difficulty == 1 ? 1500 : 1000;
          cHero::s_specialShots = 0;
          cHero::s_energy = 100;
          // The stored byte holds the highest level reached and is only ever raised here, so
          // replaying an early level does not lose later progress. If it is not raised, nothing is
          // saved.
          ByteArray* block = s_saveBlock;
          if (!isNullRef(block) && block->m_data && block->m_length > kSaveLevelByte &&
              getByte(block, kSaveLevelByte) < level) {
            putByte(block, kSaveLevelByte, level);
            saveProgress();
            gameflow::takeException("cGame::stateLevelComplete");
          }
        }
        s_levelDoneLeaving = 1;
      }
      updateTransition(1);
      break;
    case kMsgExit:
      stopChannel(kMusicChannel);
      break;
    case kMsgPaint: {
      // Once the board is confirmed the counters and the level number have already moved on.
      // Painting nothing more keeps the changed figures from showing during the closing
      // transition.
      if (s_levelDoneLeaving) break;
      paintLevel();
      if (getPendingException()) return;
      s_repaintRequested = 0;
      drawBox(0xFFFFFF, 0x000000, 26, 116, 587, 247);
      setFontPalette(1, 1);
      if (s_frameCounter % 10 < 5) {
        String* prompt = text(kTextContinuePrompt);
        drawText(1, prompt ? prompt->toUpperCase() : nullptr, 320, 330, kAnchorCentre);
      }
      drawText(0, text(kTextBoardTitle), 320, 146, kAnchorCentre);
      // Rows stand 30 apart, from y = 176 to 296. Row 0 is the time; rows 1 to 4 show the counters
      // of the same number, with the total last. Counter 5 goes into the bonus but is not shown.
      for (jint d = 0; d < 5; ++d) {
        const jint y = 176 + 30 * d;
        setFontPalette(1, 1);
        drawText(1, text(kTextBoardLabels + d), 66, y, kAnchorMiddleLeft);
        setFontPalette(1, 2);
        String* value = d == 0 ? boardTime(counter(0)) : join(pool(kPoolEmpty), formatNumber(counter(d), s_language));
        if (gameflow::takeException("cGame::stateLevelComplete")) value = nullptr;
        drawText(1, value, 574, y, kAnchorMiddleRight);
      }
      break;
    }
    default:
      break;
  }
}

// ------------------------------------------------------------ help pages

void cGame::stateHelp(jint message) {
  switch (message) {
    case kMsgEnter:
      setSoftKeys(2, -1);
      s_repaintRequested = 1;
      // On this screen s_menuSelection holds the page number, counted from 0.
      s_menuSelection = 0;
      // Help can be opened before gameplay has provided the touch sprite, so it is loaded here if
      // missing. If that fails, the pages appear without the pad pictures, and the pack is closed
      // either way.
      if (isNullRef(s_touchSprite)) {
        openPack(pool(kPoolLevelSprites));
        if (!gameflow::takeException("cGame::stateHelp")) {
          s_touchSprite = Bsprite::createFromPack(kTouchSpriteEntry, 1, 1, 100, 1, 1, 0);
          gameflow::takeException("cGame::stateHelp");
        }
        closePack();
      }
      if (!isNullRef(s_arrowUpAnim)) s_arrowUpAnim->setAnim(6, 1);
      if (!isNullRef(s_arrowDownAnim)) s_arrowDownAnim->setAnim(8, 1);
      break;
    case kMsgUpdate: {
      const jint key = getReleasedKey();
      if (key == kKeyLeft || key == kKeyLeftAlt) {
        playSound(kSoundPage);
        s_repaintRequested = 1;
        // Adding the page count first keeps the value from going negative: from page 0, (0 + 9 -
        // 1) % 9 = 8, the last page.
        s_menuSelection = (s_menuSelection + kHelpPages - 1) % kHelpPages;
      } else if (key == kKeyRight || key == kKeyRightAlt) {
        playSound(kSoundPage);
        s_repaintRequested = 1;
        s_menuSelection = (s_menuSelection + 1) % kHelpPages;
      } else if (key == kKeyRightSoft) {
        // Help returns to whichever of the two menus opened it; the in-game menu is reached
        // through goThrough, the main menu directly.
        if (s_previousState == kStateMainMenu) setState(kStateMainMenu);
        if (s_previousState == kStateGameMenu) goThrough(kStateGameMenu);
      }
      updateTransition(1);
      break;
    }
    case kMsgPaint: {
      // Unlike the paused menus, this paint leaves s_repaintRequested set. The arrows advance
      // while being painted and the pictures follow the frame counter, so they move only as long
      // as the page is painted again.
      if (!s_repaintRequested && !s_redrawAll.load()) break;
      fillScreen(0x000000);
      // A touched arrow is drawn 2 pixels further out, 248 instead of 250 here and 392 instead of
      // 390 for the other. The last two arguments are its pressed and idle animations.
      paintHelpArrow(s_arrowUpAnim, s_arrowTouched == 1 ? 248 : 250, 7, 6);
      if (getPendingException()) return;
      paintHelpArrow(s_arrowDownAnim, s_arrowTouched == 2 ? 392 : 390, 9, 8);
      if (getPendingException()) return;
      drawText(0, text(kTextHelp), 320, 22, kAnchorCentre);
      String* number =
          join(join(String::valueOfInt(s_menuSelection + 1), pool(kPoolPageSeparator)), String::valueOfInt(kHelpPages));
      drawText(0, number, 320, 470, kAnchorBottomCentre);
      setFontPalette(1, 0);
      paintHelpPage(s_menuSelection);
      break;
    }
    default:
      break;
  }
}

// ---------------------------------------------------------------- statics

void cGame::clearInGameStatics() {
  // Covers the statics defined at the top, including the one object reference. Dropping
  // s_touchPadRects is what makes the rectangles be built again.
  s_levelDoneLeaving = 0;
  s_inGameMenuLeft = 0;
  s_touchPadOn = 0;
  s_touchLayout = 0;
  s_touchPadRects = nullptr;
}

Object** const* cGame::inGameStaticRoots(jint* count) {
  // An object static that is not listed here is unknown to the collector, so its object could be
  // freed while still in use. A new one needs an entry here, a higher count and a reset in
  // clearInGameStatics.
  static Object** const kRoots[] = {reinterpret_cast<Object**>(&s_touchPadRects)};
  *count = 1;
  return kRoots;
}

void registerInGameClasses() {
  // Has to run before any of these states is entered, since setStateHandler is what connects a
  // state number to its function. A new screen needs its own line here.
  registerStaticFieldGroup({"cGame in-game", cGame::inGameStaticRoots, cGame::clearInGameStatics});
  cGame::setStateHandler(kStateGameMenu, cGame::stateGameMenu);
  cGame::setStateHandler(kStateGameOptions, cGame::stateGameOptions);
  cGame::setStateHandler(kStateGameplay, cGame::stateGameplay);
  cGame::setStateHandler(kStateLifeLost, cGame::stateLifeLost);
  cGame::setStateHandler(kStateRestart, cGame::stateRestart);
  cGame::setStateHandler(kStateLevelComplete, cGame::stateLevelComplete);
  cGame::setStateHandler(kStateHelp, cGame::stateHelp);
}
