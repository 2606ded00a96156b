// javax_microedition_lcdui_Display (class id 86): no fields and the plain
// object table. It carries no state: the current displayable is the
// Application's (Application::m_currentDisplayable).
#pragma once
#include "runtime/object.h"
#include "runtime/types.h"

class javax_microedition_lcdui_Displayable;

class javax_microedition_lcdui_Display : public Object {
 public:
  static constexpr jint kClassId = kClass_javax_microedition_lcdui_Display;

  // A new Display object on every call (null when the object heap is
  // exhausted); the MIDlet is not used.
  static javax_microedition_lcdui_Display* getDisplay(Object* midlet);
  // Makes d the application-wide current displayable; nothing else: no
  // showNotify, hideNotify or repaint.
  void setCurrent(javax_microedition_lcdui_Displayable* d);

  // Constant queries of the profile that nothing in the system uses.
  jboolean isColor() { return 1; }
  jint numColors() { return 65536; }
  jint numAlphaLevels() { return 1; }
  jboolean vibrate(jint) { return 0; }
  jboolean flashBacklight(jint) { return 0; }

  static Object* initHeader(void* block);
};
