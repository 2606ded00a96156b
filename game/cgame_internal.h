// Helpers shared by the canvas's source files.
#pragma once
#include "runtime/types.h"

class Bsprite;
class String;

namespace gameflow {

// When the pending exception is of the java_lang_Exception family: logs it
// with where, clears it and returns true. Otherwise (nothing pending, or
// another throwable, which stays pending) false.
bool takeException(const char* where);

// The sprite font of that index in cGame::s_fonts; null when there is none.
Bsprite* fontAt(jint font);
// Selects the palette of that font; nothing when there is no such font.
void setFontPalette(jint font, jint palette);

// Game text id; null when the text pack lacks it (the exception is taken,
// logged with where).
String* gameText(jint id, const char* where);

// ---- the screens' shared helpers (screen_helpers.cpp)
// Text s with the font at (x, y) and the anchor; nothing without font, text
// or graphics.
void drawText(jint font, String* s, jint x, jint y, jint anchor);
// The clip back to the whole device screen; the screen filled with rgb.
void resetClip();
void fillScreen(jint rgb);
// A frame of a sprite drawn when both the sprite and the graphics exist.
void paintFrame(Bsprite* s, jint frame, jint x, jint y);
// Fire, select and the left soft key choose; the key released this frame.
bool isChooseKey(jint key);
bool released(jint key);
// The screen's opening transition starts; state s follows the closing one.
void openTransition();
void goThrough(jint state);
// The selection a menu returns to.
void setSavedSelection(jint menu, jint value);
// The menu pattern's choosing: a released choosing key with a selection
// starts the blink with the selected item (with asIndex, its index),
// sounding the choice when sound is set.
void startChoice(bool sound, bool asIndex = false);
// The chosen value with bits 28..31 cleared once the blink has ended (the
// blink and the selection are cleared); -1 while nothing is chosen.
jint takeChoice();
// The options menu's music and sound items showing the current options.
void setOptionItems();

}  // namespace gameflow
