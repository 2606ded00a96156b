// The object model: the header every managed object starts with, the six
// common virtual operations, class descriptors and the type tests.
//
// A managed class is a C++ class derived from Object. Its virtual functions
// after the six common ones are its own slots in declaration order. An
// interface with operations is a polymorphic base class without data (its
// part is the base sub-object's table pointer); an interface without
// operations is an EmptyInterfacePart member. getInterface (slot 5) returns
// the address of the part.
//
// Managed classes have no user-provided default constructor: the header
// initialiser value-initialises the block (all fields zero, tables set) and
// the class's init members set the fields afterwards.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>

#include "runtime/class_ids.h"
#include "runtime/types.h"

class String;
struct ClassDescriptor;

class Object {
 public:
  virtual ~Object();                     // slot 0
  virtual jboolean equals(Object* other);  // slot 1
  virtual Object* clone();               // slot 2
  virtual String* toString();            // slot 3
  virtual jint hashCode();               // slot 4
  virtual void* getInterface(jint classId);  // slot 5

  // Header word: class id in bits 0-15, collectable in 16-23, mark in 24-27.
  jshort m_classId;
  uint8_t m_collectable;
  uint8_t m_mark : 4;
  uint8_t m_spare : 4;

  uint32_t headerWord() const;
  jint classId() const { return jint(uint16_t(m_classId)); }
  // The object's Class: the descriptor of its header class id.
  ClassDescriptor* getClass() const;

  // Writes the header word of a new object: collectable 1 (0 for the
  // thread class itself), mark 1.
  static void writeHeader(Object* obj, jint classId);
  // Object's own header initialiser: makes a zeroed block an Object.
  static Object* initHeader(void* block, jint classId = kClass_Object);

  // "Object_id=%d @0x%x" from the header word and the address; the text of
  // Object::toString. Returns the buffer.
  char* describe(char* buf, size_t size) const;

  // Called by ~Object with the dying object so that its monitor slot (if
  // any) is released; installed by the monitor table.
  using MonitorReleaseHook = void (*)(Object* obj);
  static void setMonitorReleaseHook(MonitorReleaseHook hook);

  // Makes a String from 8-bit text for toString; installed by the string
  // classes.
  using StringFactory = String* (*)(const char* text);
  static void setStringFactory(StringFactory factory);
  static String* makeString(const char* text);
};

// The part of an interface without operations: one byte with its own
// address.
struct EmptyInterfacePart {
  uint8_t m_unused;
};

// The 32-bit value of an address of managed memory (always below 4 GB).
inline uint32_t addressWord(const void* p) { return uint32_t(uintptr_t(p)); }

// A null reference and a freed object count alike as null.
inline bool isNullRef(const Object* obj) {
  return obj == nullptr || obj->classId() == kFreedClassId;
}

// Turns a zeroed block into a T: value-initialisation sets the tables and
// zeroes the fields, then the header word is written.
template <class T>
T* constructObject(void* block, jint classId) {
  T* obj = new (block) T();
  Object::writeHeader(obj, classId);
  return obj;
}

// The Class object of a class. Laid out like an object in form only: the
// table pointer and header word stay 0.
struct ClassDescriptor {
  void* m_table;
  uint32_t m_header;
  const char* m_name;
  jint m_classId;
  jint m_superclassId;
  jint* m_referenceOffsets;  // byte offsets of reference fields, or null
  jint m_referenceCount;

  // Class natives (the descriptor is the Class object).
  jint isInstance(Object* obj) const;
  // Dots become underscores, then the first exact, case-sensitive match
  // with a class-table name; null when none matches.
  static ClassDescriptor* forName(String* name);
  static ClassDescriptor* forNameText(const char* name);
  String* getName() const;
};
using Class = ClassDescriptor;

// The 134 descriptors in class-id order.
ClassDescriptor* classDescriptors();
// Fills every descriptor's name, id and superclass id; offset tables empty.
void initClassDescriptors(ClassDescriptor* table);
// Frees every descriptor's offset table.
void freeReferenceOffsets(ClassDescriptor* table);

ClassDescriptor* getClassDescriptor(jint classId);
jint isSubclassOf(const ClassDescriptor* cls, const ClassDescriptor* target);
jint isInstanceOf(Object* obj, jint classId);

// Header initialisers by class id, for newInstanceByClassId. Each class that
// can be created by id registers its size and initialiser; newInstanceByClassId
// answers only the ids of the header-initialiser table (hasHeaderInitializer,
// class_table.h) and null for every other id, registered or not.
using HeaderInitializer = Object* (*)(void* block);
void registerHeaderInitializer(jint classId, size_t size, HeaderInitializer init);
Object* newInstanceByClassId(jint classId);
