// The modal dialogs (a message box and a two-choice confirmation), the
// soft keys in the screen corners and the framed rounded box the screens
// share; with the dialog statics and the tick's dialog and soft-key
// entries.
//
// A dialog is prepared by showMessage or showConfirm and opened by the
// screen action 2 once the closing transition has run (or at once by a
// screen that sets s_dialogOpen itself). While it is open the tick feeds
// the keys to handleDialogKeys and paints it over the screen; the answer
// reaches the screen through s_dialogClosed, s_dialogTextId and
// s_dialogAnswer.
#include "classlib/string.h"
#include "device/graphics.h"
#include "game/cgame.h"
#include "game/cgame_internal.h"
#include "gamelib/sprite.h"
#include "runtime/array.h"
#include "runtime/exceptions.h"
#include "runtime/statics.h"

jint cGame::s_dialogKind = 0;
jint cGame::s_dialogTextId = -1;
String* cGame::s_dialogText = nullptr;
jint cGame::s_dialogTextHeight = 0;
jint cGame::s_dialogAnswer = -1;
jboolean cGame::s_dialogCancelable = 0;
jint cGame::s_dialogDefault = 0;
jboolean cGame::s_dialogClosed = 0;
jboolean cGame::s_touchPressed = 0;
jint cGame::s_softKeyTouched = 0;
jint cGame::s_softKeyCountdown = 0;

namespace {

using gameflow::fontAt;

using Graphics = javax_microedition_lcdui_Graphics;

// Game keys of the dialogs.
constexpr jint kKeyUp = 1;
constexpr jint kKeyDown = 2;
constexpr jint kKeyFire = 5;
constexpr jint kKeyUpAlt = 8;
constexpr jint kKeySelect = 11;
constexpr jint kKeyDownAlt = 14;
constexpr jint kKeyLeftSoft = 18;
constexpr jint kKeyRightSoft = 19;
// Sounds: scrolling and choosing.
constexpr jint kSoundMove = 10;
constexpr jint kSoundChoose = 7;
// Game texts: the prompt under a message box, the two buttons.
constexpr jint kPromptText = 35;
constexpr jint kFirstButtonText = 6;
constexpr jint kSecondButtonText = 7;
// The pending action of a dialog: close it.
constexpr jint kCloseAction = cGame::kUiCloseDialog;
// Blink countdown of a chosen button, in painted frames.
constexpr jint kButtonBlink = 4;
// Interface frames: the button (plain and highlighted), the soft keys.
constexpr jint kButtonFrame = 8;
constexpr jint kButtonLitFrame = 10;
constexpr jint kCornerIconFrame = 11;
constexpr jint kLabelKeyFrame = 13;
constexpr jint kBackFrame = 15;
constexpr jint kIntroBackFrame = 17;
// The soft-key values with their own look; the labelled right key.
constexpr jint kSoftKeyNone = -1;
constexpr jint kSoftKeyCorner = -2;
constexpr jint kSoftKeyLabelled = 7;
// Bottom and left: the anchor of the soft-key labels; centred: the texts.
constexpr jint kAnchorBottomLeft = 36;
constexpr jint kAnchorCentre = 3;
// The message box: its landscape left edge, width and the extra height
// above and below the text; the confirmation's extra height.
constexpr jint kBoxX = 40;
constexpr jint kBoxWidth = 560;
constexpr jint kMessagePadding = 64;
constexpr jint kConfirmPadding = 284;
constexpr jint kBoxCentreY = 240;
// The prompt's blink bit of the system tick (512 ms on, 512 ms off).
constexpr jlong kPromptBit = 0x200;


// The dialog text wrapped with font 1 and its height; a missing font keeps
// the text as it is, with no height.
void wrapDialogText(String* text) {
  cGame::s_dialogText = text;
  Bsprite* font = fontAt(1);
  if (!font || isNullRef(text)) {
    cGame::s_wrappedText = text;
    cGame::s_dialogTextHeight = 0;
    return;
  }
  String* wrapped = font->wrapTextToString(text, cGame::kDialogTextWidth);
  if (gameflow::takeException("cGame::showMessage") || isNullRef(wrapped)) wrapped = text;
  cGame::s_wrappedText = wrapped;
  font->measureText(wrapped, nullptr);
  cGame::s_dialogTextHeight = gameflow::takeException("cGame::showMessage") ? 0 : ASprite::s_textHeight;
}

// A chosen button blinks: an action is pending and its countdown runs.
bool blinking() { return cGame::s_selectAction != -1 && cGame::s_selectBlink >= 1; }

void paintInterfaceFrame(Graphics* g, jint frame, jint x, jint y) {
  if (Bsprite* s = cGame::s_interfaceSprite) s->paintFrame(g, frame, x, y, 0);
}

// Whether the soft key of zone shows its pressed frame: the stylus is on
// the zone; during the send countdown only on even counts.
bool pressed(jint zone) {
  if (cGame::s_softKeyTouched != zone) return false;
  return !(cGame::s_softKeyCountdown > 0 && (cGame::s_softKeyCountdown & 1) != 0);
}

void drawLabel(Graphics* g, Bsprite* font, jint textId, jint x, jint y) {
  String* label = gameflow::gameText(textId, "cGame::paintSoftKeys");
  if (!isNullRef(label)) font->drawText(g, label, nullptr, x, y, kAnchorBottomLeft, 1);
  gameflow::takeException("cGame::paintSoftKeys");
}

void paintDialogEntry() {
  cGame::paintDialog();
  cGame::paintDialogSoftKeys();
}

}  // namespace

// ------------------------------------------------------------ preparing

void cGame::showMessage(String* text) {
  s_dialogKind = kDialogMessage;
  s_dialogTextId = -1;
  wrapDialogText(text);
  s_repaintRequested = 1;
}

void cGame::showConfirm(jint textId, jint defaultAnswer, jboolean cancelable) {
  s_dialogCancelable = cancelable;
  s_dialogKind = kDialogConfirm;
  s_dialogTextId = textId;
  wrapDialogText(gameflow::gameText(textId, "cGame::showConfirm"));
  s_dialogDefault = defaultAnswer;
  s_dialogAnswer = kAnswerNone;
  s_repaintRequested = 1;
}

// ----------------------------------------------------------------- keys

void cGame::handleDialogKeys() {
  const jint k = getReleasedKey();
  const bool confirm = s_dialogKind == kDialogConfirm;
  // The buttons are picked with the stylus; the arrow keys only clear the
  // pick.
  if (confirm && (k == kKeyUp || k == kKeyDown || k == kKeyUpAlt || k == kKeyDownAlt)) {
    playSound(kSoundMove);
    s_repaintRequested = 1;
    s_dialogAnswer = kAnswerNone;
  }
  if (k == kKeyFire || k == kKeySelect || k == kKeyLeftSoft) {
    playSound(kSoundChoose);
    if (!confirm) {
      s_selectBlink = -1;
      s_selectAction = kCloseAction;
    } else if (s_dialogAnswer != kAnswerNone) {
      s_selectBlink = kButtonBlink;
      s_selectAction = kCloseAction;
    }
  }
  if (confirm && s_dialogCancelable && k == kKeyRightSoft) {
    s_dialogAnswer = kAnswerCancelled;
    s_dialogClosed = 1;
    s_uiAction = kUiCloseDialog;
    s_dialogOpen = 0;
  }
  if (s_selectAction != -1 && s_selectBlink <= 0) {
    s_selectBlink = 0;
    s_uiAction = s_selectAction;
    s_dialogClosed = 1;
    s_menuSelection = -1;
  }
  updateTransition(1);
}

// ---------------------------------------------------------------- paint

void cGame::paintDialog() {
  Graphics* g = s_graphics;
  if (!g) return;
  g->setClip(0, 0, kScreenWidth, kScreenHeight);
  if (blinking()) --s_selectBlink;
  const jint h = s_dialogTextHeight;
  Bsprite* font1 = fontAt(1);
  String* wrapped = s_wrappedText;
  if (s_dialogKind != kDialogConfirm) {
    const jint boxHeight = jint(uint32_t(h) + kMessagePadding);
    drawBox(0xFFFFFF, 0x000000, kBoxX, kBoxCentreY - boxHeight / 2, kBoxWidth, boxHeight);
    if (font1 && !isNullRef(wrapped)) {
      font1->setPalette(1);
      font1->drawPageAll(g, wrapped, 320, kBoxCentreY, kAnchorCentre);
      gameflow::takeException("cGame::paintDialog");
    }
    if ((tickCount() & kPromptBit) != 0) {
      String* prompt = gameflow::gameText(kPromptText, "cGame::paintDialog");
      if (!isNullRef(prompt)) drawFontString(0, 0, prompt, 320, 410, kAnchorCentre);
      gameflow::takeException("cGame::paintDialog");
    }
    return;
  }
  const jint boxHeight = jint(uint32_t(h) + kConfirmPadding);
  const jint top = kBoxCentreY - boxHeight / 2;
  drawBox(0xFFFFFF, 0x000000, kBoxX, top, kBoxWidth, boxHeight);
  if (font1 && !isNullRef(wrapped)) {
    font1->setPalette(1);
    font1->drawPageAll(g, wrapped, 320, top + 32 + h / 2, kAnchorCentre);
    gameflow::takeException("cGame::paintDialog");
  }
  const jint firstY = top + 32 + 2 * (h / 2) + 110;
  const bool blink = blinking();
  const jint answers[2] = {kAnswerFirst, kAnswerSecond};
  const jint labels[2] = {kFirstButtonText, kSecondButtonText};
  for (jint b = 0; b < 2; ++b) {
    const jint y = firstY + 80 * b;
    const bool answered = s_dialogAnswer == answers[b];
    const bool lit = answered && ((!blink && s_touchPressed) || (blink && (s_selectBlink & 1) != 0));
    paintInterfaceFrame(g, lit ? kButtonLitFrame : kButtonFrame, 320, y);
    if (font1) font1->setPalette(1);
    String* label = gameflow::gameText(labels[b], "cGame::paintDialog");
    if (!isNullRef(label)) drawWavyText(label, 1, 320, y, kAnchorCentre, answered ? 10 : 0);
    gameflow::takeException("cGame::paintDialog");
  }
  s_repaintRequested = 1;
}

void cGame::paintSoftKeys() {
  Bsprite* font = fontAt(1);
  if (!font) return;
  font->setPalette(s_state == 16 || s_state == 17 ? 1 : 0);
  Graphics* g = s_graphics;
  if (!g) return;
  const jint left = s_leftSoftKey;
  if (left == kSoftKeyCorner) {
    paintInterfaceFrame(g, kCornerIconFrame + (pressed(1) ? 1 : 0), 640, 0);
  } else if (left != kSoftKeyNone) {
    paintInterfaceFrame(g, kLabelKeyFrame + (pressed(1) ? 1 : 0), 0, 480);
    drawLabel(g, font, left, 7, 473);
  }
  const jint right = s_rightSoftKey;
  if (right == kSoftKeyCorner) {
    paintInterfaceFrame(g, kCornerIconFrame + (pressed(1) ? 1 : 0), 640, 0);
  } else if (right == kSoftKeyLabelled) {
    paintInterfaceFrame(g, kLabelKeyFrame + (pressed(2) ? 1 : 0), 546, 480);
    drawLabel(g, font, kSecondButtonText, 580, 473);
  } else if (right != kSoftKeyNone) {
    const jint frame = s_state == 28 ? kIntroBackFrame : kBackFrame;
    paintInterfaceFrame(g, frame + (pressed(2) ? 1 : 0), 640, 480);
  }
}

void cGame::paintDialogSoftKeys() {
  const jint left = s_leftSoftKey;
  const jint right = s_rightSoftKey;
  s_leftSoftKey = kSoftKeyNone;
  s_rightSoftKey = kSoftKeyNone;
  paintSoftKeys();
  s_leftSoftKey = left;
  s_rightSoftKey = right;
}

void cGame::setSoftKeys(jint right, jint left, jboolean) {
  s_rightSoftKey = right;
  s_leftSoftKey = left;
}

void cGame::drawBox(jint fill, jint border, jint x, jint y, jint w, jint h) {
  Graphics* g = s_graphics;
  if (!g) return;
  // The landscape box (x, y, w, h) is the device rectangle
  // (480 - y - h, x, h, w); each outline lies 1 pixel inside the last.
  const jint dx = jint(480u - uint32_t(y) - uint32_t(h));
  g->setClip(0, 0, kScreenWidth, kScreenHeight);
  g->setColor(fill);
  g->fillRoundRect(dx, x, h, w, 40, 40);
  g->setColor(border);
  for (jint i = 0; i < 3; ++i)
    g->drawRoundRect(jint(uint32_t(dx) + uint32_t(i)), jint(uint32_t(x) + uint32_t(i)),
                     jint(uint32_t(h) - 2u * uint32_t(i)), jint(uint32_t(w) - 2u * uint32_t(i)), 40 - i, 40 - i);
}

// -------------------------------------------------------------- statics

void cGame::clearDialogStatics() {
  s_dialogKind = 0;
  s_dialogTextId = -1;
  s_dialogText = nullptr;
  s_dialogTextHeight = 0;
  s_dialogAnswer = -1;
  s_dialogCancelable = 0;
  s_dialogDefault = 0;
  s_dialogClosed = 0;
  s_touchPressed = 0;
  s_softKeyTouched = 0;
  s_softKeyCountdown = 0;
  s_hiddenMode = 0;
}

Object** const* cGame::dialogStaticRoots(jint* count) {
  static Object** const kRoots[] = {reinterpret_cast<Object**>(&s_dialogText)};
  *count = 1;
  return kRoots;
}

void registerDialogClasses() {
  registerStaticFieldGroup({"cGame dialogs", cGame::dialogStaticRoots, cGame::clearDialogStatics});
  GameTickEntries entries = cGame::tickEntries();
  entries.dialogKeys = cGame::handleDialogKeys;
  entries.drawDialog = paintDialogEntry;
  entries.drawSoftKeys = cGame::paintSoftKeys;
  cGame::setTickEntries(entries);
}
