// javax_microedition_lcdui_Command (class id 84). The runtime never
// delivers commands (no command listener is ever called); the game makes
// them for its promotion screens.
#pragma once
#include "runtime/object.h"
#include "runtime/types.h"

class String;

class javax_microedition_lcdui_Command : public Object {
 public:
  static constexpr jint kClassId = kClass_javax_microedition_lcdui_Command;
  // Command types.
  static constexpr jint kScreen = 1;
  static constexpr jint kBack = 2;
  static constexpr jint kCancel = 3;
  static constexpr jint kOk = 4;
  static constexpr jint kHelp = 5;
  static constexpr jint kStop = 6;
  static constexpr jint kExit = 7;
  static constexpr jint kItem = 8;

  virtual jint getPriority();  // slot 6

  // The constructor bodies (translated code): the command type must be 1
  // to 8, else a new java_lang_IllegalArgumentException is raised; then
  // the label must not be null, else a new java_lang_NullPointerException
  // is raised. When both checks pass the fields are stored (long label
  // null for the first form). Both strings are registered with the
  // collector first.
  void init(String* label, jint commandType, jint priority);
  void initWithLongLabel(String* shortLabel, String* longLabel, jint commandType, jint priority);

  String* getLabel() { return m_label; }
  String* getLongLabel() { return m_longLabel; }
  jint getCommandType() { return m_commandType; }
  // The fifth field: a getter and a setter that nothing uses.
  jint getId() { return m_id; }
  void setId(jint id) { m_id = id; }

  static Object* initHeader(void* block);

  String* m_label;
  String* m_longLabel;
  jint m_commandType;
  jint m_priority;
  jint m_id;
};
