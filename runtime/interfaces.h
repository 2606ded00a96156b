// The interface classes with operations. An object's part for such an
// interface is the base sub-object of that class: a table pointer to the
// interface's operations in their declaration order.
#pragma once
#include "runtime/types.h"

class Object;

class java_lang_Runnable {
 public:
  virtual void run() = 0;

 protected:
  ~java_lang_Runnable() = default;
};

class java_util_Enumeration {
 public:
  virtual jboolean hasMoreElements() = 0;
  virtual Object* nextElement() = 0;

 protected:
  ~java_util_Enumeration() = default;
};

class javax_microedition_lcdui_Command;
class javax_microedition_lcdui_Displayable;

class javax_microedition_lcdui_CommandListener {
 public:
  virtual void commandAction(javax_microedition_lcdui_Command* c, javax_microedition_lcdui_Displayable* d) = 0;

 protected:
  ~javax_microedition_lcdui_CommandListener() = default;
};
