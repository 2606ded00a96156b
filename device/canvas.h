// The screen classes that the runtime calls: javax_microedition_lcdui_
// Displayable (class id 87), javax_microedition_lcdui_Canvas (83) and
// javax_microedition_lcdui_game_GameCanvas (91).
//
// There is one screen (the 480 x 640 screen image) and one current
// displayable (Application::m_currentDisplayable, set by
// javax_microedition_lcdui_Display::setCurrent). Painting is synchronous:
// repaint paints and presents one frame on the calling thread; there is no
// event queue.
//
// The displayable's slots after the six common ones, as the runtime calls
// them:
//    6 getWidth, 7 getHeight       (Canvas: the screen image's size)
//    8 sizeChanged(w, h)           (no caller in the runtime)
//    9 keyPressed, 10 keyReleased  (Application::keyPressed/keyReleased
//                                   with the mapped game key code)
//   11 pointerPressed, 12 pointerReleased, 13 pointerDragged
//                                  (the window procedure, in 480 x 640
//                                   screen coordinates)
//   14 showNotify, 15 hideNotify   (resume and pause, focus changes)
//   16 paint(Graphics)             (Application::paintFrame with the
//                                   screen graphics)
// Slots 8-16 do nothing here; the subclass gives them their bodies.
// Displayable and Canvas have no fields and no objects of their own.
#pragma once
#include "runtime/object.h"
#include "runtime/types.h"

class javax_microedition_lcdui_Graphics;
class javax_microedition_lcdui_Image;

class javax_microedition_lcdui_Displayable : public Object {
 public:
  static constexpr jint kClassId = kClass_javax_microedition_lcdui_Displayable;

  virtual jint getWidth();                                  // slot 6
  virtual jint getHeight();                                 // slot 7
  virtual void sizeChanged(jint width, jint height);        // slot 8
  virtual void keyPressed(jint keyCode);                    // slot 9
  virtual void keyReleased(jint keyCode);                   // slot 10
  virtual void pointerPressed(jint x, jint y);              // slot 11
  virtual void pointerReleased(jint x, jint y);             // slot 12
  virtual void pointerDragged(jint x, jint y);              // slot 13
  virtual void showNotify();                                // slot 14
  virtual void hideNotify();                                // slot 15
  virtual void paint(javax_microedition_lcdui_Graphics* g);  // slot 16

  // Constant queries of the profile that nothing in the system uses.
  Object* getTicker() { return nullptr; }
  Object* getTitle() { return nullptr; }
  jboolean isShown() { return 1; }
};

class javax_microedition_lcdui_Canvas : public javax_microedition_lcdui_Displayable {
 public:
  static constexpr jint kClassId = kClass_javax_microedition_lcdui_Canvas;

  // The screen image's width and height (480 x 640); 0 without one.
  jint getWidth() override;
  jint getHeight() override;

  // One synchronous frame: nothing unless the main window is active, not
  // blocked by the wait screen and in front; then Application::paintFrame
  // (the current displayable's paint with the screen graphics, the
  // collector's chance) and the display's Present. Returns when the frame
  // is on the screen.
  void repaint();
  // Nothing: repaint has painted already.
  void serviceRepaints() {}

  // Constant queries of the profile that nothing in the system uses.
  jboolean isDoubleBuffered() { return 1; }
  jint getGameAction(jint keyCode) { return keyCode; }
  jint getKeyCode(jint) { return 0; }
  // Stored; nothing reads it.
  void setFullScreenMode(jboolean mode);
  static jint s_fullScreenMode;
};

class javax_microedition_lcdui_game_GameCanvas : public javax_microedition_lcdui_Canvas {
 public:
  static constexpr jint kClassId = kClass_javax_microedition_lcdui_game_GameCanvas;

  // Draws the off-screen image at 0, 0.
  void paint(javax_microedition_lcdui_Graphics* g) override;

  // The constructor body: the off-screen image = a new mutable image of
  // getWidth() x getHeight() (registered with the collector).
  // suppressKeyEvents is not used.
  void init(jboolean suppressKeyEvents);
  // A new Graphics on the off-screen image on every call.
  javax_microedition_lcdui_Graphics* getGraphics();
  // Copies the off-screen image into the screen graphics within (x, y, w,
  // h); the screen graphics' clip is the same afterwards. The frame
  // reaches the screen with the next Present (when repaint completes).
  void flushGraphics(jint x, jint y, jint width, jint height);
  void flushGraphics();
  // Constant query of the profile that nothing in the system uses.
  jint getKeyStates() { return 0; }

  static Object* initHeader(void* block);

  javax_microedition_lcdui_Image* m_offscreen;
};

// Registers the header initialisers of the screen classes that can be
// created by class id (GameCanvas, Display, Command).
void registerScreenClasses();
