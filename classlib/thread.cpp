// java_lang_Thread, the profile side: fields, constructors, priority, run,
// join and toString. The natives are in runtime/threads.cpp.
#include "classlib/thread.h"

#include "classlib/string.h"
#include "classlib/string_buffer.h"
#include "classlib/throwable.h"
#include "runtime/object_manager.h"
#include "runtime/translated.h"

Object* java_lang_Thread::initHeader(void* block) { return constructObject<java_lang_Thread>(block, kClassId); }

void* java_lang_Thread::getInterface(jint classId) {
  // The Runnable part lies at its own offset inside a Thread, so the cast comes before the pointer
  // turns into void*. A caller may cast the result back to java_lang_Runnable* and to nothing
  // else.
  if (classId == kClass_java_lang_Runnable) return static_cast<java_lang_Runnable*>(this);
  return Object::getInterface(classId);
}

jint java_lang_Thread::getPriority() { return m_priority; }

void java_lang_Thread::init() {
  registerFields(this, &m_target);
  m_priority = kNormPriority;
  // On a thread without a Thread object currentThread gives null, and the new thread keeps
  // kNormPriority, 5. Otherwise a thread made by one of priority 7 starts out with 7.
  java_lang_Thread* current = currentThread();
  if (nullCheck(current)) m_priority = current->getPriority();
  m_target = nullptr;
  setPriority(m_priority);
}

void java_lang_Thread::initWithRunnable(Object* target) {
  // init sets m_target to null, so the target can be stored only after it.
  init();
  m_target = target;
}

void java_lang_Thread::setPriority(jint p) {
  if (p < kMinPriority || p > kMaxPriority) {
    throwNew<java_lang_IllegalArgumentException>();
    return;
  }
  m_priority = p;
  setPriority0(this, p);
}

void java_lang_Thread::run() {
  Object* target = m_target;
  if (isNullRef(target)) return;
  auto* runnable = static_cast<java_lang_Runnable*>(target->getInterface(kClass_java_lang_Runnable));
  // A target without a Runnable part is reported like a null reference, and nothing runs.
  if (!runnable) {
    reportNullPointer();
    return;
  }
  runnable->run();
}

void java_lang_Thread::join() {
  // A running thread counts as alive, so one that joined itself would yield in the loop below for
  // ever.
  if (currentThread() == this) return;
  while (isAlive(this)) yield();
}

String* java_lang_Thread::toString() {
  StringBuffer* sb = newObject<StringBuffer>(StringBuffer::kClassId);
  if (!sb) return nullptr;
  sb->initWithCapacity(16);
  sb->appendString(getStringConstant(261));
  CHECK_PENDING(1, nullptr);
  sb->appendInt(hashCode());
  sb->appendString(getStringConstant(193));
  CHECK_PENDING(2, nullptr);
  sb->appendInt(m_priority);
  sb->appendString(getStringConstant(262));
  CHECK_PENDING(3, nullptr);
  return sb->toString();
}

void registerThreadClasses() {
  registerHeaderInitializer(kClass_java_lang_Thread, sizeof(java_lang_Thread), &java_lang_Thread::initHeader);
}
