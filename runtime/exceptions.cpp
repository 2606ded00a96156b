/*
 * Carries an exception through the thread state in steps: throwException stores it,
 * checkPendingException adds the position, and findExceptionHandler compares that position with a
 * table and takes the exception off again. A handler lookup therefore needs a check at the current
 * call first, or it would search with an older position. The remaining functions report failed
 * null checks and failed native allocations.
 */
#include "runtime/exceptions.h"

#include <cstdio>

#include "classlib/throwable.h"
#include "platform/log.h"
#include "runtime/application.h"
#include "runtime/thread_state.h"

String* getStackTrace(const Application* app) {
  if (!app) return nullptr;
  char text[512];
  app->buildTraceText(text, sizeof text);
  return Object::makeString(text);
}

String* throwException(java_lang_Throwable* exception) {
  if (isNullRef(exception)) {
    reportNullPointer();
    exception = newThrowable<java_lang_NullPointerException>();
    if (!exception) {
      reportThrowFailure(kClass_java_lang_NullPointerException);
      return nullptr;
    }
  }
  String* trace = getStackTrace(getApplication());
  exception->m_stackTrace = trace;
  currentThreadState()->m_pendingException = exception;
  return trace;
}

jint checkPendingException(jint position) {
  ThreadState* ts = currentThreadState();
  if (!ts->m_pendingException) return 0;
  ts->m_exceptionPosition = position;
  return 1;
}

java_lang_Throwable* getPendingException() {
  return static_cast<java_lang_Throwable*>(currentThreadState()->m_pendingException);
}

void clearPendingException() { currentThreadState()->m_pendingException = nullptr; }

jint findExceptionHandler(const ExceptionHandlerEntry* table) {
  ThreadState* ts = currentThreadState();
  Object* e = ts->m_pendingException;
  if (!table || isNullRef(e)) return -1;
  jint position = ts->m_exceptionPosition;
  // Rows are tried in order and the first match wins. With ranges 10 to 20 and 0 to 40, position
  // 20 skips row 0 and can match row 1, so a narrower range must precede one that encloses it.
  for (jint row = 0; table[row].m_classId != 0; ++row) {
    const ExceptionHandlerEntry& r = table[row];
    if (position < r.m_from || position >= r.m_to) continue;
    // The interface lookup first, then the superclass chain.
    if (isInstanceOf(e, r.m_classId)) {
      ts->m_pendingException = nullptr;
      return row;
    }
  }
  return -1;
}

void reportNullPointer() {
  logPrintf("NullPointer");
  printStackTrace();
}

const char* OutOfStore::what() const noexcept { return "bad allocation"; }

void newHandler() {
  fputs("ERROR: Operator new failed: out of store.\n", stdout);
  fflush(stdout);
  throw OutOfStore();
}

void installNewHandler() { std::set_new_handler(newHandler); }
