/*
 * Fills in new exception objects and raises the ones the runtime itself needs. One class list,
 * expanded twice by macros, yields the constructor bodies of the subclasses and the registration
 * of their header initialisers, so a new class belongs in that list. Throws made here go through
 * throwException and become pending; the native IllegalStateException instead leaves by a C++
 * throw. The text for a bad array index comes from a factory that must be installed first.
 */
#include "classlib/throwable.h"

#include <atomic>

#include "platform/log.h"
#include "runtime/constant_pool.h"

namespace {
std::atomic<IndexMessageFactory> g_indexMessageFactory{nullptr};
}

// ------------------------------------------------------------ Throwable

String* java_lang_Throwable::toString() { return m_message; }

// Clears whatever message was there, so the constructors call it before they store theirs.
void java_lang_Throwable::initFields() {
  registerFields(this, &m_message, &m_stackTrace);
  m_message = nullptr;
  m_stackTrace = nullptr;
}

void java_lang_Throwable::init() {
  initFields();
  m_message = getStringConstant(1);
}

void java_lang_Throwable::initWithMessage(String* message) {
  initFields();
  m_message = message;
}

// ----------------------------------------------------------- subclasses

// Each level registers the object's two reference fields (the first call,
// made for the object's own class, decides) and leaves the clearing to
// Throwable.
#define THROWABLE_DEFINE_MESSAGE_1(Name)         \
  void Name::initWithMessage(String* message) { \
    initFields();                                \
    m_message = message;                         \
  }
// For a class with 0 in this column the header declares the member deleted, so this must expand to
// nothing: a deleted function cannot be given a body.
#define THROWABLE_DEFINE_MESSAGE_0(Name)
#define THROWABLE_DEFINE_HEADER_1(Name) \
  Object* Name::initHeader(void* block) { return constructObject<Name>(block, kClassId); }
#define THROWABLE_DEFINE_HEADER_0(Name)

// initFields is not virtual; each body names its superclass, so the calls climb the hierarchy and
// end in Throwable, which sets both fields to null. Hence m_message is assigned after initFields
// here as well.
#define THROWABLE_DEFINE(Name, Super, Msg, Hdr, Extra)    \
  void Name::initFields() {                               \
    registerFields(this, &m_message, &m_stackTrace);      \
    Super::initFields();                                  \
  }                                                       \
  void Name::init() {                                     \
    initFields();                                         \
    m_message = getStringConstant(1);                     \
  }                                                       \
  THROWABLE_DEFINE_MESSAGE_##Msg(Name) THROWABLE_DEFINE_HEADER_##Hdr(Name)
THROWABLE_CLASSES(THROWABLE_DEFINE)
#undef THROWABLE_DEFINE

void java_lang_ArrayIndexOutOfBoundsException::initWithIndex(jint index) {
  initFields();
  // Loaded once into a local, so the pointer tested is the pointer called even if another thread
  // installs a factory in between. The acquire pairs with the release in setIndexMessageFactory.
  IndexMessageFactory f = g_indexMessageFactory.load(std::memory_order_acquire);
  m_message = f ? f(getStringConstant(260), index) : nullptr;
}

bool throwArrayIndexOutOfBounds(jint index) {
  auto* e = newObject<java_lang_ArrayIndexOutOfBoundsException>(java_lang_ArrayIndexOutOfBoundsException::kClassId);
  // Without an object there is nothing to raise: the caller gets false and no exception has been
  // made pending by this call.
  if (!e) {
    reportThrowFailure(java_lang_ArrayIndexOutOfBoundsException::kClassId);
    return false;
  }
  e->initWithIndex(index);
  throwException(e);
  return true;
}

void setIndexMessageFactory(IndexMessageFactory factory) {
  g_indexMessageFactory.store(factory, std::memory_order_release);
}

void registerThrowableClasses() {
#define THROWABLE_REGISTER_1(Name) registerHeaderInitializer(Name::kClassId, sizeof(Name), &Name::initHeader);
// Classes without a header initialiser are skipped, since the address of a deleted function cannot
// be taken.
#define THROWABLE_REGISTER_0(Name)
#define THROWABLE_REGISTER(Name, Super, Msg, Hdr, Extra) THROWABLE_REGISTER_##Hdr(Name)
  THROWABLE_CLASSES(THROWABLE_REGISTER)
#undef THROWABLE_REGISTER
}

void reportThrowFailure(jint classId) {
  // An id without a descriptor still gets a log line, with a general text in place of the name.
  const ClassDescriptor* cls = getClassDescriptor(classId);
  logPrintf("throw: no memory for %s", cls ? cls->m_name : "an exception");
}

// ------------------------------------------------------ native exception

java_lang_IllegalStateException nativeIllegalStateException(String* message) {
  java_lang_IllegalStateException e{};
  // The value does not come from newObject, so its header is written by hand; it then carries the
  // class id of a managed IllegalStateException.
  Object::writeHeader(&e, java_lang_IllegalStateException::kClassId);
  // The fields are set directly because init would put pool string 1 in place of the given
  // message.
  e.m_message = message;
  e.m_stackTrace = nullptr;
  return e;
}

void throwNativeIllegalStateException(String* message) { throw nativeIllegalStateException(message); }
