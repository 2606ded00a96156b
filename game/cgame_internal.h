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

}  // namespace gameflow
