// The front end and the story screens: the title (state 3), the main menu
// (6), the options (8), the credits (18), the level select (21), the text
// pages shown during play (26), the difficulty (27), the intro story (28)
// and the promotion offer (30). The menu screens build their menu on
// enter, scroll it with the menu keys, start the blink when an item is
// chosen, act once the blink has ended and run the screen transition
// every update; their dialogs are the canvas's message box and
// confirmation.
//
// Positions are landscape game coordinates (640 x 480) except the device
// rectangles of the fills, bands and boxes (480 x 640 portrait; landscape
// (x, y, w, h) is device (480 - y - h, x, h, w)). A missing font, sprite or
// text leaves its part of the picture out.
#include <algorithm>

#include "classlib/string.h"
#include "classlib/system.h"
#include "device/graphics.h"
#include "game/cgame.h"
#include "game/cgame_internal.h"
#include "game/vanto_skpi.h"
#include "gamelib/anim_player.h"
#include "gamelib/sprite.h"
#include "runtime/array.h"
#include "runtime/constant_pool.h"
#include "runtime/exceptions.h"
#include "runtime/statics.h"
#include "world/actor.h"

// Runs each screen as a handler for enter, update and paint messages, some also for exit and
// resume, and registerFrontEndClasses ties each handler to its state number. Enter fills shared
// statics with a menu or wrapped text, update turns keys and finished choices into state changes
// or dialogs, and paint draws from those statics. s_wrappedText, s_textLines, s_textHeight and
// s_loadingStep are reused between screens, so a screen has to refill the ones it uses on enter. A
// dialog's answer comes back through s_dialogClosed, which the title, main menu and options clear
// before they act on it.
jint cGame::s_textHeight = 0;
// Set by the intro's update once its text has scrolled out at the top; the update after that
// requests level 0.
jboolean cGame::s_textScrollDone = 0;
// Highest level index offered, not the number of rows: 3 offers levels 0 to 3, so four rows, if
// the name table is long enough.
jint cGame::s_levelSelectCount = 0;
// Makes the next main menu or credits start the menu music even if the channel is already playing;
// whichever enters first clears it.
jboolean cGame::s_restartMenuMusic = 0;
// While set, leaving the credits leads to the promotion offer if there is one; entering the main
// menu clears it.
jboolean cGame::s_endingShown = 0;
jint cGame::s_pageTextId = 0;
// What follows the current page: 0 returns to play, another value picks the next text. On tutorial
// pages it is the page index instead.
jint cGame::s_pageNext = 0;
jint cGame::s_pageBoxHeight = 0;
// Holds a private copy of the title's line table and is the one object reference among these
// statics, so frontEndStaticRoots has to list it.
ShortArray* cGame::s_pageTitleLines = nullptr;
jboolean cGame::s_pausedFromTextPage = 0;
jboolean cGame::s_continueAsked = 0;
// Switches state 26 from story pages to the tutorial, in the way it steps through s_pageNext and
// in what it paints.
jboolean cActor::s_tutorialPage = 0;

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

// States of the front end and those it leads to.
constexpr jint kStateTitle = 3;
constexpr jint kStateLoading = 4;
constexpr jint kStateMainMenu = 6;
constexpr jint kStateOptions = 8;
constexpr jint kStateGameMenu = 11;
constexpr jint kStateGameplay = 14;
constexpr jint kStateCredits = 18;
constexpr jint kStateLevelSelect = 21;
constexpr jint kStateTextPages = 26;
constexpr jint kStateDifficulty = 27;
constexpr jint kStateIntro = 28;
constexpr jint kStateHelp = 29;
constexpr jint kStatePromotionOffer = 30;

// Menu numbers (slots of s_menuSavedSelection).
constexpr jint kMenuMain = 0;
constexpr jint kMenuOptions = 1;
constexpr jint kMenuYesNo = 4;
constexpr jint kMenuLevelSelect = 6;
constexpr jint kMenuDifficulty = 7;

// Game keys.
constexpr jint kKeyUp = 1;
constexpr jint kKeyDown = 2;
constexpr jint kKeyFire = 5;
constexpr jint kKeyUpAlt = 8;
constexpr jint kKeySelect = 11;
constexpr jint kKeyDownAlt = 14;
constexpr jint kKeyLeftSoft = 18;
constexpr jint kKeyRightSoft = 19;

// Sounds.
constexpr jint kSoundChoose = 7;
constexpr jint kMenuMusic = 0;

// Game texts.
constexpr jint kTextSoundQuestion = 25;
constexpr jint kTextMusicOn = 27;
constexpr jint kTextMusicOff = 28;
constexpr jint kTextSoundOn = 29;
constexpr jint kTextSoundOff = 30;
constexpr jint kTextPressKey = 35;
constexpr jint kTextContinuePrompt = 36;
constexpr jint kTextExitQuestion = 37;
constexpr jint kTextEasy = 43;
constexpr jint kTextHard = 44;
constexpr jint kTextDifficultyTitle = 46;
constexpr jint kTextYes = 6;
constexpr jint kTextNo = 7;
constexpr jint kTextNewGame = 57;
constexpr jint kTextPromotion = 58;
constexpr jint kTextPromotion2 = 59;
constexpr jint kTextPromotion3 = 60;
constexpr jint kTextOptions = 62;
constexpr jint kTextHelp = 63;
constexpr jint kTextCredits = 65;
constexpr jint kTextExit = 67;
constexpr jint kTextErase = 68;
constexpr jint kTextEraseQuestion = 69;
constexpr jint kTextErased = 70;
constexpr jint kTextContinue = 74;
constexpr jint kTextLevelSelectTitle = 75;
constexpr jint kTextCredits81 = 81;
constexpr jint kTextPageBase = 102;
constexpr jint kTextTutorialMove = 119;
constexpr jint kTextTutorialJump = 123;
constexpr jint kTextTutorialFire = 124;
constexpr jint kTextPromotionOffer = 150;
constexpr jint kTextIntro = 152;
// Constant-pool string naming the application property of the version.
constexpr jint kVersionProperty = 70;

// Level indices start at 0, so this allows ten levels, 0 to 9.
constexpr jint kLastLevel = 9;
// Lines drawn at most from a wrapped text (all of them).
constexpr jint kAllLines = 999;
constexpr jint kNoCharLimit = -1;
// Anchors: centred both ways; top and horizontal centre; bottom and
// horizontal centre; vertical centre and left.
constexpr jint kAnchorCentre = 3;
constexpr jint kAnchorTopCentre = 17;
constexpr jint kAnchorBottomCentre = 33;
constexpr jint kAnchorMiddleLeft = 6;
constexpr jint kArc = 40;

// The intro and credits start positions of their scrolling texts.
constexpr jint kIntroStartY = 420;
constexpr jint kCreditsStartY = 448;

// ------------------------------------------------------------ helpers

Graphics* gfx() { return cGame::s_graphics; }

// Game text i; null when the text pack lacks it.
String* text(jint i) { return gameflow::gameText(i, "cGame front end"); }

// Null passes through, so a text the pack lacks is not dereferenced here.
String* upper(String* s) { return s ? s->toUpperCase() : nullptr; }

void fillDevice(jint rgb, jint x, jint y, jint w, jint h) {
  Graphics* g = gfx();
  if (!g) return;
  g->setColor(rgb);
  g->fillRect(x, y, w, h);
}

// A white rounded box over the device rectangle, filled and outlined.
void whiteBox(jint x, jint y, jint w, jint h) {
  Graphics* g = gfx();
  if (!g) return;
  g->setColor(0xFFFFFF);
  g->fillRoundRect(x, y, w, h, kArc, kArc);
  g->drawRoundRect(x, y, w, h, kArc, kArc);
}

void drawWrapped(jint font, String* s, ShortArray* lines, jint x, jint y, jint anchor) {
  Bsprite* f = fontAt(font);
  // Callers pass the results of wrap and text unchecked; this test is what turns a missing font,
  // text or table into an omitted drawing.
  if (!f || !s || !lines || !gfx()) return;
  f->drawWrappedText(gfx(), s, lines, x, y, 0, kAllLines, anchor, kNoCharLimit);
}

// The line table of s wrapped to width with the font (the wrap's shared
// table); null without font or text.
ShortArray* wrap(jint font, String* s, jint width) {
  Bsprite* f = fontAt(font);
  if (!f || !s) return nullptr;
  return f->wrapText(s, width);
}
// Element 0 of a line table holds the number of lines. A null or empty table counts as 0 lines,
// which keeps the height sums below valid.
jint lineCount(ShortArray* lines) { return lines && lines->m_data && lines->m_length > 0 ? (*lines)[0] : 0; }

// The title sprite's animation advanced by the frame time and drawn at the
// centre with the palette given; afterwards the sprite keeps palette after.
void paintTitle(jint palette, jint after) {
  VXLibPlayer* anim = cGame::s_titleAnim;
  if (!anim) return;
  Bsprite* sprite = anim->m_sprite;
  if (sprite) sprite->setPalette(palette);
  // Painting is what advances the animation, so drawing the title twice in one frame would run it
  // at double speed.
  anim->update(cGame::s_frameMs);
  anim->m_x = 320;
  anim->m_y = 240;
  anim->render();
  if (sprite) sprite->setPalette(after);
}

// The title behind the menu screens: the title sprite loaded when missing,
// with palette 1.
void paintMenuBackdrop() {
  cGame::loadSplashSprite(1);
  // A failed load costs just the backdrop; the caller goes on to paint its menu.
  if (gameflow::takeException("cGame::loadSplashSprite")) return;
  paintTitle(1, 1);
}

// Game-text prompt of the title, blinking on the system clock.
bool systemBlinkOn() { return (cGame::tickCount() & 0x200) != 0; }

// Furthest level reached (save block byte 7, -1 without progress or
// block).
jint furthestLevel() {
  ByteArray* block = cGame::s_saveBlock;
  // A block too short to contain the level byte is treated like a missing one, so the read below
  // stays inside the array.
  if (!block || !block->m_data || block->m_length <= cGame::kSaveLevelByte) return -1;
  return cGame::getByte(block, cGame::kSaveLevelByte);
}
// Level 0 already counts as progress; -1 alone means there is none.
bool hasProgress() { return furthestLevel() != -1; }

// Level level loaded, then played.
void loadLevel(jint level) {
  // The level number changes at once, but the move to gameplay is left as a pending load action
  // together with its target state and loading phase.
  cGame::setLevel(level);
  cGame::s_uiAction = cGame::kUiLoad;
  cGame::s_targetState = kStateGameplay;
  cGame::s_loadingPhase = cGame::kPhaseLevel;
  cGame::s_levelContinued = 0;
}

// Tests keys that are down now, so the effect repeats on each update while the key is held, unlike
// the released() tests.
bool held(jint a, jint b) { return cGame::isKeyDown(a) || cGame::isKeyDown(b); }

void buildOptionsMenu() {
  // The menu has to be set up first, because the calls below edit the rows of the current menu.
  cGame::initMenu(kMenuOptions, cGame::s_optionItems, 3);
  // The right key is the first argument: 2 gives it the back picture, and -1 leaves the left
  // corner empty.
  cGame::setSoftKeys(2, -1);
  // The erase row needs progress to erase. The options screen rebuilds its menu after an erase so
  // that this test runs again.
  if (!hasProgress()) cGame::removeMenuItem(kTextErase, 1);
  setOptionItems();
}


// The text page of s_pageTextId: its wrapped title (a copy of the line
// table), its body and the box height.
void buildTextPage() {
  jint titleLines = 0;
  cGame::s_pageTitleLines = nullptr;
  if (ShortArray* lines = wrap(0, cGame::levelText(cGame::s_pageTextId), 500)) {
    // The body's wrap further down reuses the same shared table, so without this copy the title
    // would be drawn with the body's line breaks.
    ShortArray* copy = ShortArray::create(lines->m_length);
    if (copy) java_lang_System::arraycopy(lines, 0, copy, 0, lines->m_length);
    cGame::s_pageTitleLines = copy;
    // If the copy could not be made this gives 0, and the box is sized for the body alone.
    titleLines = lineCount(copy);
  }
  // The body is the text right after the title, so title 107 has body 108. The unsigned sum wraps
  // where a signed one would overflow.
  cGame::s_wrappedText = cGame::levelText(jint(uint32_t(cGame::s_pageTextId) + 1u));
  setFontPalette(1, 1);
  cGame::s_textLines = wrap(1, cGame::s_wrappedText, 500);
  // One title line and four body lines give 60 + 136 = 196. The drawing advances by 40 per title
  // line, which leaves 20 of each 60 as space around the body.
  cGame::s_pageBoxHeight = titleLines * 60 + lineCount(cGame::s_textLines) * 34;
  cGame::s_repaintRequested = 1;
}

// The blinking prompt under a text page.
void paintPagePrompt(jint y) {
  // Visible on frame counts ending in 0 to 4 and hidden on 5 to 9.
  if (cGame::s_frameCounter % 10 <= 4) drawText(1, upper(text(kTextContinuePrompt)), 320, y, kAnchorCentre);
}

void paintTutorialPage() {
  // In landscape this is the box at x 1, y 50, 638 wide and 380 high.
  whiteBox(50, 1, 380, 638);
  setFontPalette(1, 1);
  Bsprite* touch = cGame::s_touchSprite;
  Bsprite* f = fontAt(1);
  // Wraps the text anew on each paint; y is the vertical middle of the block, not its top.
  auto wrappedAt = [&](jint textId, jint width, jint x, jint y) {
    String* s = text(textId);
    if (!f || !s || !gfx()) return;
    f->drawString(gfx(), f->wrapTextToString(s, width), x, y, kAnchorMiddleLeft, 1);
  };
  // Page 0 has one picture and text, any other value has two of each. That includes 2, the value
  // s_pageNext holds after the last page while the move to gameplay is under way.
  if (cGame::s_pageNext == 0) {
    for (int k = 0; k < 5; ++k) paintFrame(touch, 0, 127, 230);
    wrappedAt(kTextTutorialMove, 347, 266, 230);
  } else {
    for (int k = 0; k < 5; ++k) paintFrame(touch, 12, 220, 330);
    wrappedAt(kTextTutorialFire, 340, 230, 160);
    for (int k = 0; k < 5; ++k) paintFrame(touch, 13, 318, 387);
    wrappedAt(kTextTutorialJump, 340, 230, 320);
  }
  setFontPalette(1, 0);
  paintPagePrompt(445);
}

void paintTextPage() {
  const jint h = cGame::s_pageBoxHeight;
  // Centres the box on the screen: a height of 196 gives top 142 and bottom 338.
  const jint top = (480 - h) / 2;
  // Landscape y runs against device x, so the box's bottom edge becomes its device x: 480 - 142 -
  // 196 = 142.
  whiteBox(480 - top - h, 53, h, 534);
  const jint titleLines = lineCount(cGame::s_pageTitleLines);
  // Equals top + 20 per title line, the middle of the title block: with height 196 and one line,
  // (40 - 196 + 480) / 2 = 162.
  drawWrapped(0, cGame::levelText(cGame::s_pageTextId), cGame::s_pageTitleLines, 320, (titleLines * 40 - h + 480) / 2,
              kAnchorCentre);
  // The middle of what the title leaves free: with one title line the rest runs from 182 to 338,
  // whose centre is 260.
  drawWrapped(1, cGame::s_wrappedText, cGame::s_textLines, 320, titleLines * 20 + 240, kAnchorCentre);
  setFontPalette(1, 0);
  // Equals the box's bottom edge plus 17, so the prompt sits just below the box: (196 + 514) / 2 =
  // 355.
  paintPagePrompt((h + 514) / 2);
}

}  // namespace

// ---------------------------------------------------------------- title

void cGame::stateTitle(jint message) {
  switch (message) {
    case kMsgEnter:
      setSoftKeys(-1, -1);
      // Either the sound question is skipped, with both options switched on when no save was
      // found, or the question is opened straight away.
      if (checkAppProperty()) {
        if (s_noSaveFound) {
          s_musicOn = 1;
          s_soundOn = 1;
        }
        // An answer left from an earlier dialog must not be applied by the first update.
        s_dialogClosed = 0;
        playMusic(kMenuMusic, 0);
      } else {
        // The last argument makes the question non-cancelable, so the right soft key cannot close
        // it without an answer.
        showConfirm(kTextSoundQuestion, 0, 0);
        s_dialogOpen = 1;
      }
      if (s_promoIcon && s_promoIcon->m_data && s_promoIcon->m_length > 0) s_promoIcon->set(0, nullptr);
      openTransition();
      break;
    case kMsgUpdate:
      if (s_dialogClosed) {
        s_dialogClosed = 0;
        // The text id tells which dialog was answered; other dialogs leave the sound options
        // alone.
        if (s_dialogTextId == kTextSoundQuestion) {
          // Any answer other than the first switches both music and sound off.
          const bool on = s_dialogAnswer == kAnswerFirst;
          s_musicOn = on ? 1 : 0;
          s_soundOn = on ? 1 : 0;
          if (on) playMusic(kMenuMusic, 0);
        }
      }
      if (released(kKeyFire) || released(kKeySelect)) setState(kStateMainMenu);
      break;
    case kMsgPaint:
      fillScreen(0x000000);
      if (!s_dialogOpen) {
        // Palette 0 is used on this screen alone; the sprite is left on palette 1, which the menu
        // backdrop draws with.
        paintTitle(0, 1);
        // The tested bit changes every 512 ms: tick 1000 has it set and shows the prompt, tick
        // 1100 does not.
        if (systemBlinkOn()) drawFontString(0, 0, text(kTextPressKey), 320, 410, kAnchorCentre);
      }
      break;
    default:
      break;
  }
}

// ------------------------------------------------------------ main menu

void cGame::stateMainMenu(jint message) {
  switch (message) {
    case kMsgEnter:
      initMenu(kMenuMain, s_mainMenuItems, 3);
      // Without progress there is no level to continue from, so the row is taken out after
      // initMenu has put in the full list.
      if (!hasProgress()) removeMenuItem(kTextContinue, 1);
      setSoftKeys(-1, -1);
      openTransition();
      s_repaintRequested = 1;
      s_endingShown = 0;
      // A restart request always starts the music. Otherwise it starts only on a silent channel
      // after the loading state, so returning from the options does not begin it again.
      if (s_restartMenuMusic) {
        playMusic(kMenuMusic, 0);
      } else if (!VXLibPlayer::isSoundPlaying(kMusicChannel) && s_previousState == kStateLoading) {
        playMusic(kMenuMusic, 0);
      }
      s_restartMenuMusic = 0;
      if (isPromotionOffered())
        replaceMenuItem(kTextPromotion, kTextPromotion | kMenuPromoBit);
      else
        removeMenuItem(kTextPromotion, 1);
      break;
    case kMsgUpdate:
      // The update that receives a dialog's answer handles no menu keys.
      if (s_dialogClosed) {
        s_dialogClosed = 0;
        openTransition();
        if (s_dialogTextId == kTextExitQuestion && s_dialogAnswer == kAnswerFirst) {
          // The game ends; nothing else this update.
          s_runStatus = -1;
          return;
        }
        // Confirming the erase is how a new game starts over existing progress, hence the direct
        // step to the difficulty.
        if (s_dialogTextId == kTextEraseQuestion && s_dialogAnswer == kAnswerFirst) {
          resetProgress();
          setState(kStateDifficulty);
        }
      } else {
        // The sequence toggles the mode, so entering it again switches it off; the level select
        // offers all levels while it is on.
        if (checkCheatSequence()) s_hiddenMode = s_hiddenMode ? 0 : 1;
        // Once a choice is pending the menu keys are ignored, so the selection cannot move before
        // the choice is acted on.
        if (s_selectAction == -1) handleMenuKeys();
        startChoice(true);
        switch (takeChoice()) {
          case kTextNewGame:
            // Starting over would lose the progress, so it asks first; with nothing to lose it
            // goes straight to the difficulty.
            if (hasProgress()) {
              s_uiAction = kUiOpenDialog;
              showConfirm(kTextEraseQuestion, 0, 1);
            } else {
              goThrough(kStateDifficulty);
            }
            break;
          case kTextPromotion:
          case kTextPromotion2:
          case kTextPromotion3:
            goThrough(kStatePromotion);
            break;
          case kTextOptions:
            goThrough(kStateOptions);
            // The options then open on their first saved position instead of where they were last
            // left.
            setSavedSelection(kMenuOptions, 0);
            break;
          case kTextHelp:
            goThrough(kStateHelp);
            break;
          case kTextCredits:
            goThrough(kStateCredits);
            break;
          case kTextExit:
            s_uiAction = kUiOpenDialog;
            showConfirm(kTextExitQuestion, 0, 1);
            break;
          case kTextContinue:
            goThrough(kStateLevelSelect);
            break;
          default:
            break;
        }
      }
      updateTransition(1);
      break;
    case kMsgPaint:
      if (s_promoIconToggled) {
        s_promoIconToggled = 0;
        s_repaintRequested = 1;
      }
      // The title sprite covers only the top of the screen: without a fill
      // the screen left behind (the promotion offer, the credits, the
      // title's sparkles) would show through around the menu rows.
      fillScreen(0x000000);
      paintMenuBackdrop();
      // The rows are left out while a dialog covers the screen; the backdrop stays.
      if (!s_dialogOpen) {
        paintMenu(285);
        resetClip();
      }
      break;
    case kMsgExit:
      setSavedSelection(kMenuMain, s_menuSelection);
      break;
    case kMsgResume:
      s_dialogAnswer = 0;
      resumeAllChannels();
      break;
    default:
      break;
  }
}

// -------------------------------------------------------------- options

void cGame::stateOptions(jint message) {
  switch (message) {
    case kMsgEnter:
      buildOptionsMenu();
      openTransition();
      s_repaintRequested = 1;
      break;
    case kMsgUpdate:
      if (s_dialogClosed) {
        s_dialogClosed = 0;
        openTransition();
        if (s_dialogTextId == kTextEraseQuestion && s_dialogAnswer == kAnswerFirst) {
          resetProgress();
          // showMessage sets s_dialogTextId to -1, so when this message closes the test above
          // fails and the erase does not run twice.
          showMessage(text(kTextErased));
          s_dialogOpen = 1;
          buildOptionsMenu();
          IntArray* saved = s_menuSavedSelection;
          // The main menu has one row fewer without progress, so its saved position moves up by
          // one, for example from 3 to 2.
          if (saved && saved->m_data && saved->m_length > kMenuMain)
            (*saved)[kMenuMain] = jint(uint32_t((*saved)[kMenuMain]) - 1u);
        }
      } else {
        handleMenuKeys();
        startChoice(false);
        const jint v = takeChoice();
        if (v != -1) {
          if (v == kTextErase) {
            s_uiAction = kUiOpenDialog;
            showConfirm(kTextEraseQuestion, 0, 1);
          } else if (v == kTextSoundOn || v == kTextSoundOff) {
            s_uiAction = kUiReopen;
            s_soundOn = s_soundOn ? 0 : 1;
            // A row's value is its text id, so swapping it changes the label and also the value
            // the next choice returns. The option itself is flipped from its flag, not from the
            // label.
            replaceMenuItem(v, v == kTextSoundOn ? kTextSoundOff : kTextSoundOn);
          } else if (v == kTextMusicOn || v == kTextMusicOff) {
            s_uiAction = kUiReopen;
            s_musicOn = s_musicOn ? 0 : 1;
            replaceMenuItem(v, v == kTextMusicOn ? kTextMusicOff : kTextMusicOn);
            if (s_musicOn) {
              playMusic(kMenuMusic, 0);
            } else {
              // The stop passes the option's check only while it is on.
              s_musicOn = 1;
              stopChannel(kMusicChannel);
              s_musicOn = 0;
            }
          }
          // Comes after the toggle, so the sound option already has its new value here; the music
          // rows play no choose sound.
          if (v != kTextMusicOn && v != kTextMusicOff) playSound(kSoundChoose);
          // A toggle stays on this screen, so the pending choice has to be cleared before another
          // can start.
          s_selectAction = -1;
        }
        if (released(kKeyRightSoft)) goThrough(kStateMainMenu);
      }
      updateTransition(1);
      break;
    case kMsgPaint:
      fillScreen(0xFFFFFF);
      paintMenuBackdrop();
      if (!s_dialogOpen) {
        paintMenu(285);
        resetClip();
      }
      // Asks for another paint each time, which keeps the animated backdrop moving.
      s_repaintRequested = 1;
      break;
    case kMsgExit:
      // The options are written once, on leaving the screen; an exception from the save is taken
      // here so that the selection is still stored.
      saveProgress();
      gameflow::takeException("cGame::stateOptions");
      setSavedSelection(kMenuOptions, s_menuSelection);
      break;
    case kMsgResume:
      s_dialogAnswer = 0;
      break;
    default:
      break;
  }
}

// --------------------------------------------------------- level select

void cGame::stateLevelSelect(jint message) {
  switch (message) {
    case kMsgEnter: {
      s_menuSelection = -1;
      jint n = furthestLevel();
      // A stored 10 becomes 9. A damaged 40 becomes 39 here and 9 by the clamp, and -1 becomes 0,
      // so the first level is always offered.
      if (n > kLastLevel) n = n - 1;
      if (s_hiddenMode) n = kLastLevel;
      // The byte comes from a file: a damaged record must not offer more
      // levels than there are, nor none.
      n = std::clamp<jint>(n, 0, kLastLevel);
      s_levelSelectCount = n;
      IntArray* names = s_levelNameTexts;
      IntArray* items = nullptr;
      if (names && names->m_data) {
        // Level n itself is included, so n = 3 copies 4 names; the minimum keeps the copy inside a
        // shorter name table.
        const jint count = std::min<jint>(n + 1, names->m_length);
        items = IntArray::create(count);
        if (items) java_lang_System::arraycopy(names, 0, items, 0, count);
      }
      initMenu(kMenuLevelSelect, items, 3);
      setSoftKeys(2, -1);
      openTransition();
      s_repaintRequested = 1;
      break;
    }
    case kMsgUpdate: {
      handleMenuKeys();
      startChoice(false, true);
      if (released(kKeyRightSoft)) setState(kStateMainMenu);
      // The choice is used as a level index here, not as a text id as in the other menus.
      const jint level = takeChoice();
      if (level != -1) {
        playSound(kSoundChoose);
        loadLevel(level);
        // Clearing the choice keeps the next update from requesting the same level again.
        s_selectAction = -1;
        s_menuSelection = -1;
      }
      updateTransition(1);
      break;
    }
    case kMsgPaint:
      if (!s_repaintRequested && !s_redrawAll.load()) break;
      fillScreen(0xFFFFFF);
      paintMenuBackdrop();
      setFontPalette(0, 0);
      drawText(0, text(kTextLevelSelectTitle), 320, 90, kAnchorCentre);
      paintMenu(285);
      resetClip();
      break;
    default:
      break;
  }
}

// ----------------------------------------------------------- difficulty

void cGame::stateDifficulty(jint message) {
  switch (message) {
    case kMsgEnter:
      initMenu(kMenuDifficulty, s_difficultyItems, 3);
      setSoftKeys(2, -1);
      openTransition();
      s_repaintRequested = 1;
      break;
    case kMsgUpdate: {
      handleMenuKeys();
      startChoice(true);
      const jint v = takeChoice();
      if (v == kTextEasy || v == kTextHard) {
        // Easy is stored as 1 and hard as 2; any other choice value, including -1 for none, is
        // ignored.
        s_difficulty = v == kTextEasy ? 1 : 2;
        ByteArray* block = s_saveBlock;
        // Without a usable save block the difficulty still applies to this session and the intro
        // still follows.
        if (block && block->m_data && block->m_length > kSaveDifficultyByte) {
          putByte(block, kSaveDifficultyByte, s_difficulty);
          saveProgress();
          gameflow::takeException("cGame::stateDifficulty");
        }
        setState(kStateIntro);
      }
      if (released(kKeyRightSoft)) setState(kStateMainMenu);
      updateTransition(1);
      break;
    }
    case kMsgPaint:
      fillScreen(0xFFFFFF);
      paintMenuBackdrop();
      drawText(0, text(kTextDifficultyTitle), 320, 160, kAnchorCentre);
      if (!s_dialogOpen) {
        paintMenu(295);
        resetClip();
      }
      s_repaintRequested = 0;
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------- intro story

void cGame::stateIntro(jint message) {
  switch (message) {
    case kMsgEnter: {
      setSoftKeys(5, -1);
      s_wrappedText = text(kTextIntro);
      s_textLines = wrap(1, s_wrappedText, 480);
      s_loadingStep = kIntroStartY;
      s_textScrollDone = 0;
      Bsprite* f = fontAt(1);
      // The product is formed in 64 bits so that a large line count cannot overflow it; without a
      // font the height is 0.
      s_textHeight = f ? jint(int64_t(lineCount(s_textLines)) * f->getLineHeight()) : 0;
      stopAllChannels();
      break;
    }
    case kMsgUpdate:
      if (released(kKeyRightSoft) || s_textScrollDone) loadLevel(0);
      // With a text height of 300 the position runs from 420 to -300, which is 360 updates at 2
      // pixels each.
      if (s_loadingStep > -s_textHeight)
        s_loadingStep -= 2;
      else
        s_textScrollDone = 1;
      // Up cancels the base step, so the text stands still; down adds to it, giving 3 pixels an
      // update.
      if (held(kKeyUp, kKeyUpAlt)) s_loadingStep += 2;
      if (held(kKeyDown, kKeyDownAlt)) s_loadingStep -= 1;
      updateTransition(1);
      break;
    case kMsgPaint: {
      fillScreen(0x000000);
      if (Bsprite* picture = s_loadingSprite) {
        picture->setPalette(1);
        paintFrame(picture, 0, 320, 240);
        // The picture is the shared loading sprite, so it is put back on palette 0 after use.
        picture->setPalette(0);
      }
      setFontPalette(1, 0);
      // Device x 60 to 420 is landscape y 60 to 420, so the text shows only between the two black
      // bands.
      if (Graphics* g = gfx()) g->setClip(60, 0, 360, 640);
      drawWrapped(1, s_wrappedText, s_textLines, 320, s_loadingStep, kAnchorTopCentre);
      resetClip();
      // This is the band along the landscape top, y 0 to 60; the next one covers y 420 to 480.
      // They hide the picture there.
      fillDevice(0x000000, 420, 0, 60, 640);
      fillDevice(0x000000, 0, 0, 60, 640);
      break;
    }
    default:
      break;
  }
}

// -------------------------------------------------------------- credits

void cGame::stateCredits(jint message) {
  switch (message) {
    case kMsgEnter: {
      setSoftKeys(2, -1);
      String* version = nullptr;
      if (s_midlet) version = s_midlet->getAppProperty(getStringConstant(kVersionProperty));
      String* body = text(kTextCredits81);
      // A missing text stays null, which makes both the wrap and the drawing do nothing.
      s_wrappedText = body ? formatText(body, version) : nullptr;
      setFontPalette(1, 0);
      s_textLines = wrap(1, s_wrappedText, 460);
      s_loadingStep = kCreditsStartY;
      Bsprite* f = fontAt(1);
      // Counts one pixel more per line than the intro: 40 lines of 30 pixels give 1240. The line
      // height is widened before the 1 is added, so the sum cannot overflow.
      s_textHeight = f ? jint(int64_t(lineCount(s_textLines)) * (int64_t(f->getLineHeight()) + 1)) : 0;
      if (s_restartMenuMusic) {
        playMusic(kMenuMusic, 0);
        s_restartMenuMusic = 0;
      }
      break;
    }
    case kMsgUpdate: {
      if (released(kKeyRightSoft)) {
        jint next = kStateMainMenu;
        if (s_endingShown && isPromotionOffered()) next = kStatePromotionOffer;
        setState(next);
        s_restartMenuMusic = 1;
      }
      // Holding down doubles the speed. Unlike the intro, the text starts again from below once it
      // has scrolled out.
      const jint speed = held(kKeyDown, kKeyDownAlt) ? 10 : 5;
      if (s_loadingStep > -s_textHeight)
        s_loadingStep -= speed;
      else
        s_loadingStep = kCreditsStartY;
      break;
    }
    case kMsgPaint:
      fillScreen(0x000000);
      setFontPalette(1, 0);
      drawWrapped(1, s_wrappedText, s_textLines, 320, s_loadingStep, kAnchorTopCentre);
      // Covers landscape y 0 to 20, and the next call y 460 to 480, so lines slide behind black
      // edges.
      fillDevice(0x000000, 460, 0, 20, 640);
      fillDevice(0x000000, 0, 0, 20, 640);
      break;
    default:
      break;
  }
}

// ------------------------------------------------------ promotion offer

void cGame::statePromotionMenu(jint message) {
  switch (message) {
    case kMsgEnter:
      setSoftKeys(-1, -1);
      initMenu(kMenuYesNo, s_yesNoItems, 2);
      setFontPalette(0, 0);
      s_wrappedText = text(kTextPromotionOffer);
      s_textLines = wrap(0, s_wrappedText, 620);
      stopChannel(kMusicChannel);
      break;
    case kMsgUpdate: {
      handleMenuKeys();
      startChoice(false);
      const jint v = takeChoice();
      if (v != -1) {
        if (v == kTextYes) setState(kStatePromotion);
        if (v == kTextNo) setState(kStateMainMenu);
        // Either answer resets this flag along with the pending choice.
        s_continueAsked = 0;
        s_selectAction = -1;
      }
      break;
    }
    case kMsgPaint:
      fillScreen(0x000000);
      setFontPalette(0, 0);
      // The anchor is the bottom edge, so a longer text grows upward from y 270 and does not run
      // into the menu at 360.
      drawWrapped(0, s_wrappedText, s_textLines, 320, 270, kAnchorBottomCentre);
      paintMenu(360);
      break;
    default:
      break;
  }
}

// ----------------------------------------------------------- text pages

void cGame::stateTextPages(jint message) {
  switch (message) {
    case kMsgEnter: {
      // No right key; -2 gives the left key the corner icon, and its release opens the game menu.
      setSoftKeys(-1, -2);
      // Built from s_pageTextId, so entering this state again with the id unchanged brings back
      // the same page.
      buildTextPage();
      s_pausedFromTextPage = 0;
      // Music that is already playing goes on across the page. On a silent channel the level's own
      // track starts, if the level lies inside the music table.
      if (!VXLibPlayer::isSoundPlaying(kMusicChannel)) {
        stopChannel(kMusicChannel);
        IntArray* music = s_levelMusic;
        if (music && music->m_data && s_level >= 0 && s_level < music->m_length) playMusic((*music)[s_level], 1);
      }
      break;
    }
    case kMsgUpdate:
      if (released(kKeySelect) || released(kKeyFire)) {
        const jint c = s_pageNext;
        if (cActor::s_tutorialPage) {
          // The first press moves from page 0 to 1; the second finds c = 1 and goes to gameplay.
          s_pageNext = jint(uint32_t(c) + 1u);
          if (c == 1) goThrough(kStateGameplay);
        } else if (c != 0) {
          // A follow-up of 5 gives title 107. s_pageNext is then cleared, so the press after that
          // ends the pages.
          s_pageTextId = jint(uint32_t(c) + uint32_t(kTextPageBase));
          s_pageNext = 0;
          buildTextPage();
        } else {
          goThrough(kStateGameplay);
        }
      }
      // A full redraw request opens the game menu just as the left soft key does.
      if (released(kKeyLeftSoft) || s_redrawAll.load()) {
        s_pausedFromTextPage = 1;
        setState(kStateGameMenu);
        // The music is paused, not stopped, so the channel keeps its track for a later resume.
        pauseChannel(kMusicChannel);
      }
      updateTransition(1);
      break;
    case kMsgPaint:
      // Skips the costly repaint of level and page when nothing has asked for it.
      if (!s_repaintRequested && !s_redrawAll.load()) break;
      paintLevel();
      // An exception from painting the level stays pending for the caller, and the page is not
      // drawn over the failed picture.
      if (getPendingException()) return;
      if (cActor::s_tutorialPage)
        paintTutorialPage();
      else
        paintTextPage();
      break;
    default:
      break;
  }
}

// ------------------------------------------------------------- statics

void cGame::clearFrontEndStatics() {
  // Restores the same values as the definitions at the top, so a static added there needs a line
  // here too.
  s_textHeight = 0;
  s_textScrollDone = 0;
  s_levelSelectCount = 0;
  s_restartMenuMusic = 0;
  s_endingShown = 0;
  s_pageTextId = 0;
  s_pageNext = 0;
  s_pageBoxHeight = 0;
  s_pageTitleLines = nullptr;
  s_pausedFromTextPage = 0;
  s_continueAsked = 0;
  cActor::s_tutorialPage = 0;
}

Object** const* cGame::frontEndStaticRoots(jint* count) {
  // Another object reference among these statics would need an entry here and a higher count
  // below, or the runtime would not learn of it.
  static Object** const kRoots[] = {reinterpret_cast<Object**>(&s_pageTitleLines)};
  *count = 1;
  return kRoots;
}

void registerFrontEndClasses() {
  // Roots and reset function are registered as one group; the handlers below are installed
  // separately, one per state number.
  registerStaticFieldGroup({"cGame front end", cGame::frontEndStaticRoots, cGame::clearFrontEndStatics});
  cGame::setStateHandler(kStateTitle, cGame::stateTitle);
  cGame::setStateHandler(kStateMainMenu, cGame::stateMainMenu);
  cGame::setStateHandler(kStateOptions, cGame::stateOptions);
  cGame::setStateHandler(kStateCredits, cGame::stateCredits);
  cGame::setStateHandler(kStateLevelSelect, cGame::stateLevelSelect);
  cGame::setStateHandler(kStateTextPages, cGame::stateTextPages);
  cGame::setStateHandler(kStateDifficulty, cGame::stateDifficulty);
  cGame::setStateHandler(kStateIntro, cGame::stateIntro);
  cGame::setStateHandler(kStatePromotionOffer, cGame::statePromotionMenu);
}
