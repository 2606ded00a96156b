// The throwable classes: java_lang_Throwable and its 25 subclasses. They all
// have the same two fields (the message and the trace text stored by a
// throw) and the same constructor bodies; what tells them apart is their
// class id and place in the class hierarchy, which handler tables test.
//
// Creation as translated code does it:
//   auto* e = newObject<java_io_EOFException>(java_io_EOFException::kClassId);
//   e->init();
//   throwException(e);
// or in one call: throwNew<java_io_EOFException>().
#pragma once
#include "runtime/exceptions.h"
#include "runtime/object.h"
#include "runtime/object_manager.h"

class java_lang_Throwable : public Object {
 public:
  static constexpr jint kClassId = kClass_java_lang_Throwable;

  // Slot 3: the message itself, null included.
  String* toString() override;
  String* getMessage() const { return m_message; }

  // Constructor bodies: register both reference fields, clear them, then
  // set the message (pool string 1 for init, the argument for
  // initWithMessage). initFields is the registration and clearing alone.
  void init();
  void initWithMessage(String* message);
  void initFields();
  // Throwable itself has no header initialiser.
  static Object* initHeader(void* block) = delete;

  String* m_message;
  String* m_stackTrace;
};

// The subclasses: (class, superclass, message constructor, header
// initialiser, extra constructor). Superclasses come before their
// subclasses.
#define THROWABLE_CLASSES(X)                                                                     \
  X(java_lang_Error, java_lang_Throwable, 1, 0, NONE)                                            \
  X(java_lang_Exception, java_lang_Throwable, 1, 1, NONE)                                        \
  X(javax_microedition_rms_RecordStoreException, java_lang_Exception, 1, 1, NONE)                \
  X(javax_microedition_rms_RecordStoreNotOpenException, javax_microedition_rms_RecordStoreException, 1, 0, NONE) \
  X(javax_microedition_rms_RecordStoreNotFoundException, javax_microedition_rms_RecordStoreException, 1, 1, NONE) \
  X(javax_microedition_rms_RecordStoreFullException, javax_microedition_rms_RecordStoreException, 1, 1, NONE) \
  X(javax_microedition_rms_InvalidRecordIDException, javax_microedition_rms_RecordStoreException, 1, 1, NONE) \
  X(javax_microedition_media_MediaException, java_lang_Exception, 1, 0, NONE)                    \
  X(java_lang_RuntimeException, java_lang_Exception, 1, 1, NONE)                                 \
  X(java_util_NoSuchElementException, java_lang_RuntimeException, 1, 1, NONE)                    \
  X(java_util_EmptyStackException, java_lang_RuntimeException, 0, 1, NONE)                       \
  X(java_lang_NullPointerException, java_lang_RuntimeException, 1, 1, NONE)                      \
  X(java_lang_IndexOutOfBoundsException, java_lang_RuntimeException, 1, 1, NONE)                 \
  X(java_lang_ArrayIndexOutOfBoundsException, java_lang_IndexOutOfBoundsException, 1, 1, INDEX)  \
  X(java_lang_IllegalStateException, java_lang_RuntimeException, 1, 1, NONE)                     \
  X(java_lang_IllegalArgumentException, java_lang_RuntimeException, 1, 1, NONE)                  \
  X(java_lang_NumberFormatException, java_lang_IllegalArgumentException, 1, 1, NONE)             \
  X(java_lang_ArrayStoreException, java_lang_RuntimeException, 1, 0, NONE)                       \
  X(java_lang_ArithmeticException, java_lang_RuntimeException, 1, 0, NONE)                       \
  X(java_lang_InterruptedException, java_lang_Exception, 1, 0, NONE)                             \
  X(java_lang_ClassNotFoundException, java_lang_Exception, 1, 0, NONE)                           \
  X(java_io_IOException, java_lang_Exception, 1, 0, NONE)                                        \
  X(javax_microedition_io_ConnectionNotFoundException, java_io_IOException, 1, 0, NONE)          \
  X(java_io_UTFDataFormatException, java_io_IOException, 0, 1, NONE)                             \
  X(java_io_EOFException, java_io_IOException, 0, 1, NONE)

// A member a class does not have is deleted, so that the superclass's
// (which would build the wrong class) cannot be reached by accident.
#define THROWABLE_MESSAGE_CTOR_1 void initWithMessage(String* message);
#define THROWABLE_MESSAGE_CTOR_0 void initWithMessage(String* message) = delete;
#define THROWABLE_HEADER_INIT_1 static Object* initHeader(void* block);
#define THROWABLE_HEADER_INIT_0 static Object* initHeader(void* block) = delete;
#define THROWABLE_EXTRA_NONE
// The message: pool string 260 followed by the decimal index.
#define THROWABLE_EXTRA_INDEX void initWithIndex(jint index);

#define THROWABLE_DECLARE(Name, Super, Msg, Hdr, Extra) \
  class Name : public Super {                           \
   public:                                              \
    static constexpr jint kClassId = kClass_##Name;     \
    void init();                                        \
    void initFields();                                  \
    THROWABLE_MESSAGE_CTOR_##Msg                        \
    THROWABLE_HEADER_INIT_##Hdr                         \
    THROWABLE_EXTRA_##Extra                             \
  };
THROWABLE_CLASSES(THROWABLE_DECLARE)
#undef THROWABLE_DECLARE

// Registers the header initialisers of the throwable classes that have one,
// so that newInstanceByClassId can create them. Called by Application::init.
void registerThrowableClasses();

// Builds the message of java_lang_ArrayIndexOutOfBoundsException::
// initWithIndex from the pool's prefix text and the index; installed by the
// string classes. Until then the message is null.
using IndexMessageFactory = String* (*)(String* prefix, jint index);
void setIndexMessageFactory(IndexMessageFactory factory);

// Logs that a throwable of classId could not be created (object heap
// exhausted), so that nothing could be raised.
void reportThrowFailure(jint classId);

// A new throwable of class T built with its no-argument or message body;
// null when the object heap is exhausted.
template <class T>
T* newThrowable() {
  T* e = newObject<T>(T::kClassId);
  if (e) e->init();
  return e;
}
template <class T>
T* newThrowable(String* message) {
  T* e = newObject<T>(T::kClassId);
  if (e) e->initWithMessage(message);
  return e;
}

// Creates a T and raises it as the pending exception. false (logged) when it
// could not be created.
template <class T>
bool throwNew() {
  T* e = newThrowable<T>();
  if (!e) {
    reportThrowFailure(T::kClassId);
    return false;
  }
  throwException(e);
  return true;
}
template <class T>
bool throwNew(String* message) {
  T* e = newThrowable<T>(message);
  if (!e) {
    reportThrowFailure(T::kClassId);
    return false;
  }
  throwException(e);
  return true;
}

// Raises java_lang_ArrayIndexOutOfBoundsException for index (initWithIndex).
// false (logged) when it could not be created.
bool throwArrayIndexOutOfBounds(jint index);

// The media players' native exception: a java_lang_IllegalStateException
// value (class id 38, the exception header and table, the given message)
// thrown by value with the C++ exception mechanism. It can be caught as
// java_lang_IllegalStateException, java_lang_RuntimeException,
// java_lang_Exception, java_lang_Throwable or Object. The in-flight copy
// lives outside the managed heaps and is not a collector root: give it a
// pool string or a null message.
java_lang_IllegalStateException nativeIllegalStateException(String* message);
[[noreturn]] void throwNativeIllegalStateException(String* message = nullptr);
