// The drawing, key and menu-choice helpers the canvas's screen files share
// (the front end and the in-game screens).
#include "device/graphics.h"
#include "game/cgame.h"
#include "game/cgame_internal.h"
#include "gamelib/sprite.h"

namespace gameflow {

namespace {

using Graphics = javax_microedition_lcdui_Graphics;

// Keys that choose a menu item: fire, select and the left soft key.
constexpr jint kKeyFire = 5;
constexpr jint kKeySelect = 11;
constexpr jint kKeyLeftSoft = 18;
constexpr jint kSoundChoose = 7;
// The options' music and sound items.
constexpr jint kTextMusicOn = 27;
constexpr jint kTextMusicOff = 28;
constexpr jint kTextSoundOn = 29;
constexpr jint kTextSoundOff = 30;

Graphics* gfx() { return cGame::s_graphics; }

}  // namespace

// The trailing 1 and the null go straight to the sprite's text call; a missing font, string or
// graphics leaves the screen untouched.
void drawText(jint font, String* s, jint x, jint y, jint anchor) {
  Bsprite* f = fontAt(font);
  if (!f || !s || !gfx()) return;
  f->drawText(gfx(), s, nullptr, x, y, anchor, 1);
}

void resetClip() {
  if (Graphics* g = gfx()) g->setClip(0, 0, cGame::kScreenWidth, cGame::kScreenHeight);
}

void fillScreen(jint rgb) {
  Graphics* g = gfx();
  if (!g) return;
  resetClip();
  g->setColor(rgb);
  g->fillRect(0, 0, cGame::kScreenWidth, cGame::kScreenHeight);
}

void paintFrame(Bsprite* s, jint frame, jint x, jint y) {
  if (s && gfx()) s->paintFrame(gfx(), frame, x, y, 0);
}

bool isChooseKey(jint key) { return key == kKeyFire || key == kKeySelect || key == kKeyLeftSoft; }
bool released(jint key) { return cGame::getReleasedKey() == key; }

// Starting from time 0, updateTransition adds the frame time until it passes kTransitionMs.
void openTransition() {
  cGame::s_transitionDir = 1;
  cGame::s_transitionTime = 0;
}

// The state does not change here: the pending action makes updateTransition run the closing, and
// its end calls setState with this target if perform is set.
void goThrough(jint state) {
  cGame::s_targetState = state;
  cGame::s_uiAction = cGame::kUiEnterTarget;
}

void setSavedSelection(jint menu, jint value) {
  IntArray* saved = cGame::s_menuSavedSelection;
  if (saved && saved->m_data && menu >= 0 && menu < saved->m_length) (*saved)[menu] = value;
}

// Needs a selection inside both the item count and the array, since paging with the scroll keys
// sets it to -1.
void startChoice(bool sound, bool asIndex) {
  const jint sel = cGame::s_menuSelection;
  if (!isChooseKey(cGame::getReleasedKey()) || sel < 0 || sel >= cGame::s_menuItemCount) return;
  IntArray* items = cGame::s_menuItems;
  if (!items || !items->m_data || sel >= items->m_length) return;
  if (sound) cGame::playSound(kSoundChoose);
  // paintMenu lowers this once per painted frame, so 4, 3, 2, 1 shows the row plain, selected,
  // plain, selected before takeChoice reports it.
  cGame::s_selectBlink = 4;
  cGame::s_selectAction = asIndex ? sel : (*items)[sel];
}

// Returns -1 while nothing is chosen or the blink still runs. s_selectAction stays set, so later
// calls repeat the choice until updateTransition ends the closing and resets it to -1.
jint takeChoice() {
  if (cGame::s_selectAction == -1 || cGame::s_selectBlink >= 1) return -1;
  cGame::s_selectBlink = 0;
  cGame::s_menuSelection = -1;
  return cGame::s_selectAction & cGame::kMenuTextMask;
}

void setOptionItems() {
  // Safe to repeat, as a list already showing the right text has no match: with music off, 27
  // becomes 28 once.
  if (cGame::s_musicOn)
    cGame::replaceMenuItem(kTextMusicOff, kTextMusicOn);
  else
    cGame::replaceMenuItem(kTextMusicOn, kTextMusicOff);
  if (cGame::s_soundOn)
    cGame::replaceMenuItem(kTextSoundOff, kTextSoundOn);
  else
    cGame::replaceMenuItem(kTextSoundOn, kTextSoundOff);
}

}  // namespace gameflow
