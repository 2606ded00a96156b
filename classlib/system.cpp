/*
 * Backs the System and Runtime classes: standard streams, properties, clocks, memory figures and
 * collection requests. The objects they keep live in static fields, whose addresses are listed in
 * one root table together with the character case converter. The two clinit functions fill these
 * fields and the clearStatics functions empty them; until clinit has run, getRuntime gives null
 * and getProperty finds no table.
 */
#include "classlib/system.h"

#include "classlib/hashtable.h"

#include <ctime>

#include "classlib/character.h"
#include "classlib/io_print.h"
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

// Holds the addresses of the fields, not their values, so a reader of the table sees whichever
// object is current. A new static reference in these classes needs an entry here.
Object** const kLangRoots[] = {
    &java_lang_System::s_out,
    &java_lang_System::s_err,
    &java_lang_System::s_properties,
    &java_lang_Runtime::s_runtime,
    &java_lang_Character::s_caseConverter,
};

}  // namespace

Object** const* langStaticRoots(jint* count) {
  // The count follows the table's size by itself; a caller may pass null when it does not need it.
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
  // out and err: one PrintStream over the console stream, which discards
  // everything.
  s_out = s_err = makeConsolePrintStream();
  if (!s_out) logPrintf("java_lang_System::clinit: no memory for the standard streams");
  auto* table = newObject<java_util_Hashtable>(java_util_Hashtable::kClassId);
  if (!table) {
    logPrintf("java_lang_System::clinit: no memory for the properties");
    // Leaves s_properties null, which getProperty treats like a missing key.
    return;
  }
  table->init();
  // Stored in a listed root before the constants are fetched and the entry is added, so the table
  // is already reachable if those steps allocate.
  s_properties = table;
  String* key = getStringConstant(263);
  String* value = getStringConstant(264);
  if (!isNullRef(key) && !isNullRef(value)) table->put(key, value);
}

// Widened as an unsigned value so that a high tick count does not turn negative. This is the
// platform's tick counter; currentWallClockMillis reads the calendar time.
jlong java_lang_System::currentTimeMillis() { return jlong(uint64_t(plat::GetTickCount())); }

String* java_lang_System::getProperty(String* key) {
  if (isNullRef(key)) {
    reportNullPointer();
    return String::newFromCString("PROPERTY VALUE EMPTY");
  }
  // Answered before the table is consulted, so an entry with this key would have no effect.
  if (String::equalsCString(key, "microedition.media.version")) return String::newFromCString("1.0");
  auto* table = static_cast<java_util_Hashtable*>(s_properties);
  if (!isNullRef(table)) {
    Object* value = table->get(key);
    if (!isNullRef(value)) return static_cast<String*>(value);
  }
  // A key that is not found gives this fixed text instead of null, so callers cannot detect a
  // missing property by a null test.
  return String::newFromCString("PROPERTY VALUE EMPTY");
}

void java_lang_System::arraycopy(Object* src, jint srcPos, Object* dst, jint dstPos, jint length) {
  ::arraycopy(src, srcPos, dst, dstPos, length);
}

void java_lang_System::gc() {
  // Without a current object manager the request is silently dropped.
  if (ObjectManager* om = currentObjectManager()) om->gc(0);
}

jlong currentWallClockMillis() {
  tzset();
  // Converted to 64 bits before the multiplication to avoid overflow. The result moves in whole
  // seconds, so it always ends in 000.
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
  // Physical memory reported by the platform, not room in the object or data heap.
  return jlong(status.availPhys);
}

jlong java_lang_Runtime::totalMemory() {
  plat::MemoryStatus status;
  plat::GlobalMemoryStatus(&status);
  return jlong(status.totalPhys);
}
