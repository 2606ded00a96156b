// The helper set of translated methods: the null check, the pending-
// exception test after a call, and the monitor guard of synchronized
// bodies. A translated method reads:
//
//   static const ExceptionHandlerEntry kHandlers[] = {
//       {kClass_java_io_IOException, 0, 3}, {0, 0, 0}};
//   Frame<2> s;
//   if (nullCheck(stream)) stream->read();
//   switch (catchPending(s, 2, kHandlers)) {
//     case kNothingPending: break;
//     case 0: goto handler0;          // the exception is on s
//     default: return 0;              // left pending for the caller
//   }
//
// and, in a method without handlers, CHECK_PENDING(2, 0) after the call.
#pragma once
#include <atomic>

#include "classlib/throwable.h"
#include "runtime/array.h"
#include "runtime/constant_pool.h"
#include "runtime/exceptions.h"
#include "runtime/object.h"
#include "runtime/operand_stack.h"

// The null check before a field access, array access or call through a
// reference: a null or freed reference logs "NullPointer" with the trace and
// gives false, so the caller skips the access.
inline bool nullCheck(const Object* ref) {
  if (!isNullRef(ref)) [[likely]]
    return true;
  reportNullPointer();
  return false;
}

// catchPending's answer when no exception is pending.
constexpr jint kNothingPending = -2;

// The test after a call at position: kNothingPending when nothing is
// pending; otherwise the handler number of table that catches the pending
// exception, with the exception as the only value on stack (the pending
// exception is cleared), or -1 when no row catches it (it stays pending and
// the method returns at once with a zero or null result).
inline jint catchPending(OperandStack& stack, jint position, const ExceptionHandlerEntry* table) {
  if (!checkPendingException(position)) [[likely]]
    return kNothingPending;
  java_lang_Throwable* e = getPendingException();
  jint handler = findExceptionHandler(table);
  if (handler >= 0) {
    stack.clear();
    stack.pushRef(e);
  }
  return handler;
}

// The test after a call at position in a method without a handler for it:
// returns the given result (nothing for a void method) when an exception
// is pending.
#define CHECK_PENDING(position, ...)                       \
  do {                                                     \
    if (checkPendingException(position)) return __VA_ARGS__; \
  } while (0)

// Object monitors. The monitor table installs its enter and exit with
// setMonitorHooks; until then entering and leaving do nothing.
using MonitorHook = void (*)(Object* obj);
inline std::atomic<MonitorHook> g_monitorEnterHook{nullptr};
inline std::atomic<MonitorHook> g_monitorExitHook{nullptr};
inline void setMonitorHooks(MonitorHook enter, MonitorHook exit) {
  g_monitorEnterHook.store(enter, std::memory_order_release);
  g_monitorExitHook.store(exit, std::memory_order_release);
}
inline void monitorEnter(Object* obj) {
  if (MonitorHook h = g_monitorEnterHook.load(std::memory_order_acquire)) h(obj);
}
inline void monitorExit(Object* obj) {
  if (MonitorHook h = g_monitorExitHook.load(std::memory_order_acquire)) h(obj);
}

// Holds an object's monitor for a synchronized body and leaves it on every
// way out, exceptional returns included. A null object is logged (the null
// check) and no monitor is taken.
class MonitorGuard {
 public:
  explicit MonitorGuard(Object* obj) : m_obj(nullCheck(obj) ? obj : nullptr) {
    if (m_obj) monitorEnter(m_obj);
  }
  ~MonitorGuard() {
    if (m_obj) monitorExit(m_obj);
  }
  MonitorGuard(const MonitorGuard&) = delete;
  MonitorGuard& operator=(const MonitorGuard&) = delete;
  bool entered() const { return m_obj != nullptr; }

 private:
  Object* m_obj;
};
