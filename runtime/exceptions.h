// Exceptions of the managed world: the pending exception of the running
// thread, the throw, the handler tables of translated methods and their
// lookup, the trace text, and the process's operator-new failure handler.
//
// A throw does not unwind the native stack: it records the exception as the
// thread's pending exception, and every translated method tests for it after
// its calls (checkPendingException) and either continues in one of its
// handlers (findExceptionHandler) or returns at once, so the exception
// travels outward call by call.
#pragma once
#include <new>

#include "runtime/types.h"

class Application;
class Object;
class String;
class java_lang_Throwable;

// One row of a translated method's handler table. A table is its rows in
// order followed by a row whose class id is 0; a row's index is the handler
// number the method switches on. from is inclusive, to exclusive.
struct ExceptionHandlerEntry {
  jint m_classId;
  jint m_from;
  jint m_to;
};

// Builds the trace text ("stacktrace:\n" and one line per traced method
// name, newest first, at most 512 bytes) and stores it in the exception's
// m_stackTrace, then makes the exception the calling thread's pending
// exception, replacing any still pending. Returns the trace text String
// (null while no String factory is installed). A null or freed exception
// raises java_lang_NullPointerException instead, as a throw of null does in
// the profile.
String* throwException(java_lang_Throwable* exception);

// 1 when the calling thread has a pending exception (which is then noted as
// seen at position), else 0 with the position left unchanged.
jint checkPendingException(jint position);
// The calling thread's pending exception, null when none; not cleared.
java_lang_Throwable* getPendingException();
// Drops the calling thread's pending exception (for natives that swallow
// exceptions by design).
void clearPendingException();
// The handler number of the first row of table that covers the position of
// the pending exception and catches its class (through the interface
// lookup or the superclass chain); the pending exception is cleared then.
// -1 when no row matches (the exception stays pending), when nothing is
// pending, or for a null table.
jint findExceptionHandler(const ExceptionHandlerEntry* table);

// A new String holding the trace text of app (null when there is no
// application or no String factory yet).
String* getStackTrace(const Application* app);

// The failed null check: logs "NullPointer" and prints the trace.
void reportNullPointer();

// The allocation failure raised by the new-handler.
class OutOfStore : public std::bad_alloc {
 public:
  const char* what() const noexcept override;
};

// Prints "ERROR: Operator new failed: out of store.\n" on standard output
// and throws OutOfStore.
[[noreturn]] void newHandler();
// Installs newHandler as the process's new-handler (at process start).
void installNewHandler();
