// javax_microedition_midlet_MIDlet (class id 103): the base of the game's
// MIDlet. Its one field is the table of application properties that the
// game's MIDlet reads from "app.jad" when it is made.
//
// Slots after the six common ones: 6 getAppProperty, 7 startApp, 8
// pauseApp, 9 destroyApp. The lifecycle slots do nothing here; the game's
// MIDlet gives them their bodies.
#pragma once
#include "runtime/object.h"
#include "runtime/types.h"

class String;
class java_util_Hashtable;

class javax_microedition_midlet_MIDlet : public Object {
 public:
  static constexpr jint kClassId = kClass_javax_microedition_midlet_MIDlet;

  // Slot 6: the property's value, or a new String "PROPERTY VALUE EMPTY"
  // when the key is absent (never null). A MIDlet without a table fails
  // the null check (logged) and answers the same.
  virtual String* getAppProperty(String* key);
  virtual void startApp();                          // slot 7
  virtual void pauseApp();                          // slot 8
  virtual void destroyApp(jboolean unconditional);  // slot 9

  // Ends the UI thread's main loop at its next pass.
  static void notifyDestroyed();
  // Opens an http or https address in the desktop's browser; false (the
  // MIDlet need not exit).
  static jboolean platformRequest(String* url);

  // Keys and values are Strings.
  java_util_Hashtable* m_appProperties;
};

// The answer of getAppProperty for an absent key.
inline constexpr char kPropertyValueEmpty[] = "PROPERTY VALUE EMPTY";
