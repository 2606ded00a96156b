// Drawing helpers for the rotated screen, and the canvas's pointer slots.
//
// The game lays out its scenes in landscape coordinates (640 x 480); the
// device screen is the portrait 480 x 640 frame buffer. A game rectangle
// (x, y, w, h) is the screen rectangle (480 - y - h, x, h, w), a game point
// (x, y) the screen point (480 - y, x), and images are drawn with the
// rotate-90 transform. Touch points go the other way: the screen point
// (x, y) is the game point (y, 480 - x).
//
// The rotated wrappers draw on cGame::s_graphics (nothing, logged, while it
// is null). Coordinates are 32-bit wrapping values.
//
// cGame derives from this struct. The pointer statics are written by the
// canvas's pointer slots on the UI thread and read and cleared by the game
// flow on the game thread, so each is an atomic.
#pragma once
#include <atomic>

#include "runtime/types.h"

class ByteArray;
class IntArray;
class Object;
class javax_microedition_lcdui_Graphics;
class javax_microedition_lcdui_Image;

// The promotion screen's side of the pointer slots, registered by the game
// flow: its hit test and the addresses of its pointer words. Without a
// registration (or with a null hit test) every action is 0 and no
// promotion word is written.
struct PromotionPointerHooks {
  // The promotion screen's action for a touch at game point (x, y); 0 none.
  jint (*getPointerAction)(jint x, jint y) = nullptr;
  // Set to a non-zero action by press and drag; cleared by release, and by
  // drag before its new test.
  std::atomic<jint>* pressedAction = nullptr;
  // A second pressed word, cleared by release.
  std::atomic<jint>* pressedAction2 = nullptr;
  // Set by a release with an action, cleared by drag.
  std::atomic<jint>* releasedAction = nullptr;
  // Release flags: the first set and the third cleared by a release with an
  // action; the second cleared by release and by drag.
  std::atomic<jint>* releaseFlag1 = nullptr;
  std::atomic<jint>* releaseFlag2 = nullptr;
  std::atomic<jint>* releaseFlag3 = nullptr;
  // In list mode (listMode non-zero) the current selection is copied into
  // the pressed selection whenever a press or drag yields an action.
  const std::atomic<jint>* listMode = nullptr;
  const std::atomic<jint>* currentSelection = nullptr;
  std::atomic<jint>* pressedSelection = nullptr;
};

struct cGameDraw {
  static constexpr jint kScreenWidth = 480;
  static constexpr jint kScreenHeight = 640;
  static constexpr jint kTileSize = 16;
  // The value the game flow sets the coordinates to once consumed.
  static constexpr jint kNoPointer = -1000;

  // ------------------------------------------------ pointer statics
  // Screen coordinates.
  static std::atomic<jbyte> s_pointerDown;
  static std::atomic<jbyte> s_pointerDragSync;
  static std::atomic<jbyte> s_pointerUp;
  static std::atomic<jint> s_pointerPressX;
  static std::atomic<jint> s_pointerPressY;
  static std::atomic<jint> s_pointerDragX;
  static std::atomic<jint> s_pointerDragY;
  static std::atomic<jint> s_pointerX;
  static std::atomic<jint> s_pointerY;

  // Registers the promotion's hooks (copied); the game flow calls it at
  // start-up. A default-constructed record removes them.
  static void setPromotionPointerHooks(const PromotionPointerHooks& hooks);

  // ---------------------------------------------- rotated wrappers
  static void fillRectRotated(jint x, jint y, jint w, jint h);
  static void drawRectRotated(jint x, jint y, jint w, jint h);
  static void setClipRotated(jint x, jint y, jint w, jint h);
  static void drawRoundRectRotated(jint x, jint y, jint w, jint h, jint arcW, jint arcH);
  static void fillRoundRectRotated(jint x, jint y, jint w, jint h, jint arcW, jint arcH);
  static void drawLineRotated(jint x1, jint y1, jint x2, jint y2);
  // The whole image with transform 5 at the screen point of game (x, y);
  // nothing for a null image or one without a positive size.
  static void drawImageRotated(javax_microedition_lcdui_Image* img, jint x, jint y, jint anchor);

  // ------------------------------------------------ other drawing
  // drawRegion on s_graphics with the source region cut to the image first.
  static void drawRegionClipped(javax_microedition_lcdui_Image* img, jint sx, jint sy, jint w, jint h,
                                jint transform, jint x, jint y, jint anchor);
  // The block flipped or rotated by ASprite::transformPixels when transform
  // is non-zero (bit 4 swaps width and height, the scan becomes the new
  // width), then drawRGB with g's translation moved into the position.
  static void drawPixelsTransformed(javax_microedition_lcdui_Graphics* g, IntArray* pixels, jint offset, jint scan,
                                    jint x, jint y, jint w, jint h, jboolean alpha, jint unused, jint transform);
  // Fills the rectangle cut to s_graphics' clip with the colour tile
  // (cGame::s_colorTile), drawn on g; s_graphics' clip is restored after.
  static void fillRectWithTile(javax_microedition_lcdui_Graphics* g, jint x, jint y, jint w, jint h);
  // Outline of four anti-aliased lines of colour argb & 0xFFFFFF with alpha
  // argb >>> 24.
  static void drawRectAA(javax_microedition_lcdui_Graphics* g, jint x, jint y, jint w, jint h, jint argb);

  // Passthroughs the game does not call.
  static void fillRectOn(javax_microedition_lcdui_Graphics* g, jint x, jint y, jint w, jint h);
  static void drawRectPlain(jint x, jint y, jint w, jint h);
  static void drawImageOn(javax_microedition_lcdui_Graphics* g, javax_microedition_lcdui_Image* img, jint x, jint y,
                          jint anchor);
  static void getImagePixels(javax_microedition_lcdui_Image* img, IntArray* rgb, jint offset, jint scan, jint x,
                             jint y, jint w, jint h);
  static javax_microedition_lcdui_Image* createImageFromBytes(ByteArray* data, jint offset, jint length);
  // Asks for the system font (0, 1, 8) without using it and sets
  // s_graphics' clip to the whole screen.
  static void resetGraphics();

  // ------------------------------------------------ pointer slots
  // The canvas's slots 11 to 13 (screen coordinates); each returns the
  // promotion screen's action for the point (0 none).
  static jint pointerPressed(jint x, jint y);
  static jint pointerReleased(jint x, jint y);
  static jint pointerDragged(jint x, jint y);

  static void clearStatics();
  // The class initialiser's values: all 0 (the game flow's consumption
  // sets the coordinates to -1000).
  static void clinitDefaults();
  // No reference fields: count 0.
  static Object** const* staticRoots(int* count);
};

// Registers the drawing statics with the statics set-up.
void registerScreenDrawClasses();
