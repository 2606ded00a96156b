/*
 * Answers size queries from the application's screen image and gives a game canvas its double
 * buffering. GameCanvas::init makes the off-screen image that getGraphics draws on, so it has to
 * run before the other GameCanvas drawing methods. The picture then reaches the screen graphics by
 * flushGraphics, which draws there directly, or by paint, which uses the Graphics it is given.
 */
#include "device/canvas.h"

#include "device/graphics.h"
#include "device/image.h"
#include "runtime/application.h"
#include "runtime/object_manager.h"
#include "runtime/translated.h"

// ------------------------------------------------------------ Displayable

namespace {

// Null while there is no application. The image field may itself hold no image, so callers test
// the result with isNullRef and report a size of 0.
javax_microedition_lcdui_Image* screenImage() {
  Application* app = getApplication();
  return app ? static_cast<javax_microedition_lcdui_Image*>(app->m_screenImage) : nullptr;
}

}  // namespace

jint javax_microedition_lcdui_Displayable::getWidth() {
  javax_microedition_lcdui_Image* screen = screenImage();
  return isNullRef(screen) ? 0 : screen->getWidth();
}

jint javax_microedition_lcdui_Displayable::getHeight() {
  javax_microedition_lcdui_Image* screen = screenImage();
  return isNullRef(screen) ? 0 : screen->getHeight();
}

void javax_microedition_lcdui_Displayable::sizeChanged(jint, jint) {}
void javax_microedition_lcdui_Displayable::keyPressed(jint) {}
void javax_microedition_lcdui_Displayable::keyReleased(jint) {}
void javax_microedition_lcdui_Displayable::pointerPressed(jint, jint) {}
void javax_microedition_lcdui_Displayable::pointerReleased(jint, jint) {}
void javax_microedition_lcdui_Displayable::pointerDragged(jint, jint) {}
void javax_microedition_lcdui_Displayable::showNotify() {}
void javax_microedition_lcdui_Displayable::hideNotify() {}
void javax_microedition_lcdui_Displayable::paint(javax_microedition_lcdui_Graphics*) {}

// ------------------------------------------------------------------ Canvas

jint javax_microedition_lcdui_Canvas::s_fullScreenMode = 0;

// The qualified name binds the call statically. A plain getWidth() would be dispatched back to
// this override and recurse without end.
jint javax_microedition_lcdui_Canvas::getWidth() { return javax_microedition_lcdui_Displayable::getWidth(); }

jint javax_microedition_lcdui_Canvas::getHeight() { return javax_microedition_lcdui_Displayable::getHeight(); }

void javax_microedition_lcdui_Canvas::repaint() { ApplicationImpl::getInstance()->presentFrame(); }

void javax_microedition_lcdui_Canvas::setFullScreenMode(jboolean mode) { s_fullScreenMode = mode; }

// -------------------------------------------------------------- GameCanvas

Object* javax_microedition_lcdui_game_GameCanvas::initHeader(void* block) {
  return constructObject<javax_microedition_lcdui_game_GameCanvas>(block, kClassId);
}

void javax_microedition_lcdui_game_GameCanvas::init(jboolean) {
  // The field is registered before the image is created, so the collector knows it by the time it
  // holds a reference.
  registerFields(this, &m_offscreen);
  // The size is taken once, here. Without a screen image both dimensions are 0.
  m_offscreen = javax_microedition_lcdui_Image::createImageWithSize(getWidth(), getHeight());
}

javax_microedition_lcdui_Graphics* javax_microedition_lcdui_game_GameCanvas::getGraphics() {
  if (!nullCheck(m_offscreen)) return nullptr;
  return m_offscreen->getGraphics();
}

void javax_microedition_lcdui_game_GameCanvas::paint(javax_microedition_lcdui_Graphics* g) {
  if (!nullCheck(g)) return;
  g->drawImage(m_offscreen, 0, 0, 0);
}

void javax_microedition_lcdui_game_GameCanvas::flushGraphics(jint x, jint y, jint width, jint height) {
  Application* app = getApplication();
  auto* g = app ? static_cast<javax_microedition_lcdui_Graphics*>(app->m_screenGraphics) : nullptr;
  if (!nullCheck(g)) return;
  // setClip replaces the clip of the shared screen graphics, so the old rectangle is read first
  // and put back after the draw.
  const jint cx = g->getClipX(), cy = g->getClipY();
  const jint cw = g->getClipWidth(), ch = g->getClipHeight();
  g->setClip(x, y, width, height);
  // The image is drawn at 0, 0 and not at x, y, so each pixel keeps its own coordinates and the
  // clip alone picks the region: flushGraphics(100, 50, 20, 10) changes just columns 100 to 119
  // and rows 50 to 59.
  g->drawImage(m_offscreen, 0, 0, 0);
  g->setClip(cx, cy, cw, ch);
}

void javax_microedition_lcdui_game_GameCanvas::flushGraphics() { flushGraphics(0, 0, getWidth(), getHeight()); }
