/*
 * Builds a command from its labels, type and priority, with the short form passing a null long
 * label to the long one.
 */
#include "device/command.h"

#include "classlib/string.h"
#include "classlib/throwable.h"
#include "runtime/object_manager.h"

Object* javax_microedition_lcdui_Command::initHeader(void* block) {
  return constructObject<javax_microedition_lcdui_Command>(block, kClassId);
}

jint javax_microedition_lcdui_Command::getPriority() { return m_priority; }

void javax_microedition_lcdui_Command::init(String* label, jint commandType, jint priority) {
  initWithLongLabel(label, nullptr, commandType, priority);
}

void javax_microedition_lcdui_Command::initWithLongLabel(String* shortLabel, String* longLabel, jint commandType,
                                                         jint priority) {
  registerFields(this, &m_label, &m_longLabel);
  // The type is tested first: type 9 with a null label raises the illegal argument exception. Both
  // tests precede the stores, so a refused command keeps its fields as they were.
  if (commandType < kScreen || commandType > kItem) {
    throwNew<java_lang_IllegalArgumentException>();
    return;
  }
  if (isNullRef(shortLabel)) {
    throwNew<java_lang_NullPointerException>();
    return;
  }
  m_commandType = commandType;
  m_priority = priority;
  m_label = shortLabel;
  m_longLabel = longLabel;
}
