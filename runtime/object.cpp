/*
 * Gives runtime objects their identity, header word and default behaviour, and class ids their
 * descriptors, subclass tests and creation by id. Other subsystems plug in through two atomic
 * function pointers and a table of header initialisers, so that each stays optional: without one,
 * the matching call does nothing or yields null. Descriptor lookups index one static table by
 * class id and find nothing until initClassDescriptors has filled it. Type tests and name lookups
 * run on that same table.
 */
#include "runtime/object.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/log.h"
#include "runtime/class_table.h"
#include "runtime/object_manager.h"
#include "runtime/application.h"

namespace {

std::atomic<Object::MonitorReleaseHook> g_monitorRelease{nullptr};
std::atomic<Object::StringFactory> g_stringFactory{nullptr};

ClassDescriptor g_descriptors[kClassCount];

struct HeaderInitEntry {
  size_t size;
  HeaderInitializer init;
};
HeaderInitEntry g_headerInits[kClassCount];

}  // namespace

// ---------------------------------------------------------------- Object

Object::~Object() {
  // The hook gets an object whose derived parts are already destroyed, so it may use the pointer
  // only as a key.
  if (MonitorReleaseHook hook = g_monitorRelease.load(std::memory_order_acquire)) hook(this);
}

jboolean Object::equals(Object* other) { return other == this ? 1 : 0; }

Object* Object::clone() {
  logPrintf("clone");
  printStackTrace();
  return nullptr;
}

String* Object::toString() {
  char buf[64];
  return makeString(describe(buf, sizeof buf));
}

// Hashing the address agrees with equals, which compares identity, and stays stable because the
// object heap never moves a block.
jint Object::hashCode() { return jint(addressWord(this)); }

void* Object::getInterface(jint) { return nullptr; }

uint32_t Object::headerWord() const {
  // The cast to 16 bits keeps a negative id from sign-extending over the upper fields. Class id 5
  // with collectable 1, mark 1 and spare 0 gives 0x01010005.
  return uint32_t(uint16_t(m_classId)) | (uint32_t(m_collectable) << 16) |
         (uint32_t(m_mark) << 24) | (uint32_t(m_spare) << 28);
}

ClassDescriptor* Object::getClass() const { return getClassDescriptor(classId()); }

void Object::writeHeader(Object* obj, jint classId) {
  obj->m_classId = jshort(uint16_t(classId));
  // The thread class itself is born uncollectable; a thread becomes
  // collectable when its run method returns. Subclasses are collectable.
  obj->m_collectable = classId == kClass_java_lang_Thread ? 0 : 1;
  obj->m_mark = 1;
  obj->m_spare = 0;
}

Object* Object::initHeader(void* block, jint classId) {
  return constructObject<Object>(block, classId);
}

char* Object::describe(char* buf, size_t size) const {
  snprintf(buf, size, "Object_id=%d @0x%x", int(headerWord()), unsigned(addressWord(this)));
  return buf;
}

void Object::setMonitorReleaseHook(MonitorReleaseHook hook) {
  g_monitorRelease.store(hook, std::memory_order_release);
}

void Object::setStringFactory(StringFactory factory) {
  g_stringFactory.store(factory, std::memory_order_release);
}

String* Object::makeString(const char* text) {
  StringFactory f = g_stringFactory.load(std::memory_order_acquire);
  return f ? f(text) : nullptr;
}

// ------------------------------------------------------- class descriptors

ClassDescriptor* classDescriptors() { return g_descriptors; }

// Names lie back to back, each ended by a zero byte: after "A" at offset 0 the next starts at 2.
// Offset pointers are overwritten, not freed, so a table that owns arrays needs
// freeReferenceOffsets first.
void initClassDescriptors(ClassDescriptor* table) {
  const char* name = kClassNames;
  for (int i = 0; i < kClassCount; ++i) {
    ClassDescriptor& d = table[i];
    d.m_table = nullptr;
    d.m_header = 0;
    d.m_name = name;
    d.m_classId = i;
    d.m_superclassId = kSuperclassIds[i];
    d.m_referenceOffsets = nullptr;
    d.m_referenceCount = 0;
    name += strlen(name) + 1;
  }
}

void freeReferenceOffsets(ClassDescriptor* table) {
  for (int i = 0; i < kClassCount; ++i) {
    free(table[i].m_referenceOffsets);
    // Clearing the pointer makes a second call harmless, as free ignores null.
    table[i].m_referenceOffsets = nullptr;
    table[i].m_referenceCount = 0;
  }
}

ClassDescriptor* getClassDescriptor(jint classId) {
  // The descriptor of id i is entry i; ids outside the table have none.
  if (classId < 0 || classId >= kClassCount) return nullptr;
  ClassDescriptor* d = &g_descriptors[classId];
  // A null name marks an entry not yet initialised.
  return d->m_name ? d : nullptr;
}

// A class counts as its own subclass, and a null on either side gives 0.
jint isSubclassOf(const ClassDescriptor* cls, const ClassDescriptor* target) {
  if (!cls || !target) return 0;
  jint id = cls->m_classId;
  // The chain is at most as long as the table; the bound guards against a
  // damaged descriptor.
  for (int steps = 0; steps <= kClassCount; ++steps) {
    if (id == target->m_classId) return 1;
    if (id == kNoSuperclass || id < 0 || id >= kClassCount) return 0;
    id = g_descriptors[id].m_superclassId;
  }
  return 0;
}

jint isInstanceOf(Object* obj, jint classId) {
  if (obj == nullptr) return 0;
  // Interfaces are not on the superclass chain, so the object is asked first.
  if (obj->getInterface(classId) != nullptr) return 1;
  return isSubclassOf(obj->getClass(), getClassDescriptor(classId));
}

jint ClassDescriptor::isInstance(Object* obj) const { return isInstanceOf(obj, m_classId); }

ClassDescriptor* ClassDescriptor::forNameText(const char* name) {
  if (!name) return nullptr;
  for (int i = 0; i < kClassCount; ++i) {
    const char* a = g_descriptors[i].m_name;
    if (!a) continue;
    const char* b = name;
    // Compare with '.' read as '_'.
    while (*a && *b && *a == (*b == '.' ? '_' : *b)) ++a, ++b;
    // Both strings must end together, so a mere prefix does not match; "java.lang.Thread" finds
    // java_lang_Thread.
    if (*a == 0 && *b == 0) return &g_descriptors[i];
  }
  return nullptr;
}

String* ClassDescriptor::getName() const { return Object::makeString(m_name); }

// ---------------------------------------------------- header initialisers

void registerHeaderInitializer(jint classId, size_t size, HeaderInitializer init) {
  if (classId < 0 || classId >= kClassCount) return;
  // Registering an id again replaces its earlier entry.
  g_headerInits[classId] = {size, init};
}

Object* newInstanceByClassId(jint classId) {
  // Only the classes of the header-initialiser table are made by id; a
  // class registered for other uses (its creator's own path) is not.
  if (classId < 0 || classId >= kClassCount || !hasHeaderInitializer(classId)) return nullptr;
  const HeaderInitEntry& e = g_headerInits[classId];
  if (!e.init) return nullptr;
  // The registered size must cover everything init writes, since it receives only the block.
  void* block = ObjectManager::allocateObject(e.size);
  return block ? e.init(block) : nullptr;
}
