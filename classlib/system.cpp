#include "classlib/system.h"

#include <ctime>

#include "classlib/character.h"
#include "classlib/string.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "runtime/array.h"
#include "runtime/constant_pool.h"
#include "runtime/exceptions.h"
#include "runtime/object_manager.h"

Object* java_lang_System::s_out = nullptr;
Object* java_lang_System::s_err = nullptr;
Object* java_lang_System::s_properties = nullptr;
Object* java_lang_Runtime::s_runtime = nullptr;

namespace {

Object** const kLangRoots[] = {
    &java_lang_System::s_out,
    &java_lang_System::s_err,
    &java_lang_System::s_properties,
    &java_lang_Runtime::s_runtime,
    &java_lang_Character::s_caseConverter,
};

}  // namespace

Object** const* langStaticRoots(jint* count) {
  if (count) *count = jint(sizeof kLangRoots / sizeof kLangRoots[0]);
  return kLangRoots;
}

// ------------------------------------------------------------------ System

void java_lang_System::clearStatics() {
  s_out = nullptr;
  s_err = nullptr;
  s_properties = nullptr;
}

void java_lang_System::clinit() {
  ObjectArray* table = ObjectArray::create(0, 2);
  if (!table) {
    logPrintf("java_lang_System::clinit: no memory for the properties");
    return;
  }
  s_properties = table;
  String* key = getStringConstant(263);
  String* value = getStringConstant(264);
  table->set(0, key);
  table->set(1, value);
}

jlong java_lang_System::currentTimeMillis() { return jlong(uint64_t(plat::GetTickCount())); }

String* java_lang_System::getProperty(String* key) {
  if (isNullRef(key)) {
    reportNullPointer();
    return String::newFromCString("PROPERTY VALUE EMPTY");
  }
  if (String::equalsCString(key, "microedition.media.version")) return String::newFromCString("1.0");
  auto* table = static_cast<ObjectArray*>(s_properties);
  if (!isNullRef(table) && table->m_data) {
    for (jint i = 0; i + 1 < table->m_length; i += 2) {
      Object* k = table->get(i);
      if (!isNullRef(k) && key->equals(k)) {
        Object* v = table->get(i + 1);
        if (!isNullRef(v)) return static_cast<String*>(v);
      }
    }
  }
  return String::newFromCString("PROPERTY VALUE EMPTY");
}

void java_lang_System::arraycopy(Object* src, jint srcPos, Object* dst, jint dstPos, jint length) {
  ::arraycopy(src, srcPos, dst, dstPos, length);
}

void java_lang_System::gc() {
  if (ObjectManager* om = currentObjectManager()) om->gc(0);
}

jlong currentWallClockMillis() {
  tzset();
  return jlong(time(nullptr)) * 1000;
}

// ----------------------------------------------------------------- Runtime

void java_lang_Runtime::exit(jint) {}

void java_lang_Runtime::gc() {}

Object* java_lang_Runtime::initHeader(void* block) { return constructObject<java_lang_Runtime>(block, kClassId); }

void java_lang_Runtime::clearStatics() { s_runtime = nullptr; }

void java_lang_Runtime::clinit() {
  s_runtime = newObject<java_lang_Runtime>(kClassId);
  if (!s_runtime) logPrintf("java_lang_Runtime::clinit: no memory for the Runtime object");
}

java_lang_Runtime* java_lang_Runtime::getRuntime() { return static_cast<java_lang_Runtime*>(s_runtime); }

jlong java_lang_Runtime::freeMemory() {
  plat::MemoryStatus status;
  plat::GlobalMemoryStatus(&status);
  return jlong(status.availPhys);
}

jlong java_lang_Runtime::totalMemory() {
  plat::MemoryStatus status;
  plat::GlobalMemoryStatus(&status);
  return jlong(status.totalPhys);
}
