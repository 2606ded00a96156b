#include "classlib/register_strings.h"

#include <cstdio>
#include <string>

#include "classlib/character.h"
#include "classlib/string.h"
#include "classlib/string_buffer.h"
#include "classlib/system.h"
#include "classlib/throwable.h"
#include "runtime/array.h"
#include "runtime/object_manager.h"

namespace {

// The first count units of a char array (read after the String's own
// allocation, which may move the array's buffer).
String* wideString(CharArray* chars, jint count) {
  String* s = newObject<String>(String::kClassId);
  if (s) s->assignChars(chars, 0, count);
  return s;
}

// The message of an index exception: the pool's prefix and the decimal
// index.
String* indexMessage(String* prefix, jint index) {
  std::u16string text = String::toUnits(prefix);
  char digits[16];
  int n = snprintf(digits, sizeof digits, "%d", int(index));
  for (int i = 0; i < n; ++i) text.push_back(char16_t(digits[i]));
  return String::newFromUnits(reinterpret_cast<const jchar*>(text.data()), jint(text.size()));
}

// The character buffer of a String or a StringBuffer (none while the units
// are inline), for the collector's memory report and dump.
bool stringInfo(const Object* object, const void** buffer, jint* units) {
  *buffer = nullptr;
  *units = 0;
  if (object->classId() == kClass_String) {
    auto* s = static_cast<const String*>(object);
    if (!s->isInline()) {
      *buffer = s->m_chars;
      *units = s->m_count;
    }
    return true;
  }
  if (object->classId() == kClass_StringBuffer) {
    auto* sb = static_cast<const StringBuffer*>(object);
    if (!sb->isInline()) {
      *buffer = sb->m_chars;
      *units = sb->m_capacity;
    }
    return true;
  }
  return false;
}

}  // namespace

void registerStringClasses() {
  Object::setStringFactory(&String::newFromCString);
  CharArray::setWideStringFactory(&wideString);
  setIndexMessageFactory(&indexMessage);
  ObjectManager::setStringInfoHook(&stringInfo);
  registerHeaderInitializer(kClass_String, sizeof(String), &String::initHeader);
  registerHeaderInitializer(kClass_StringBuffer, sizeof(StringBuffer), &StringBuffer::initHeader);
  registerHeaderInitializer(kClass_java_lang_Runtime, sizeof(java_lang_Runtime), &java_lang_Runtime::initHeader);
  registerHeaderInitializer(kClass_java_lang_Character, sizeof(java_lang_Character), &java_lang_Character::initHeader);
  java_lang_System::clearStatics();
  java_lang_Runtime::clearStatics();
  java_lang_Character::clearStatics();
}
