// Shell services of the host: the table of shell messages in the user's
// language (the host shows row 6, the wrong-orientation wait text) and the
// browser request of the MIDlet.
#pragma once
#include "runtime/types.h"

class String;

constexpr int kShellMessageCount = 9;
// Rows of the table.
constexpr int kShellMessagePleaseWait = 6;

// Fills the table for a primary language identifier (the low 10 bits of the
// user's UI language): 5 Czech, 7 German, 10 Spanish, 12 French, 22
// Portuguese; every other value English. Called once at start-up, before any
// other thread exists.
void shellLanguage(int language);
// The row for index 0..8; u"NULL" for any other index or an empty row.
const char16_t* getShellMessage(int index);

// Opens url in the desktop's browser: xdg-open started without a shell, and
// only for http and https addresses (others are refused with a log line).
// True when the browser was started.
bool launchBrowser(const char16_t* url);

// javax_microedition_midlet_MIDlet::platformRequest: the String's first 255
// units go to launchBrowser; when the browser started, the window in front
// is minimised so that the browser comes into view. Always false (the
// MIDlet need not exit).
jboolean midletPlatformRequest(String* url);
