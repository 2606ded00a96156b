// The thread table: the runtime's threads (at most 8, the UI thread in slot
// 0), the thread entry, and the stopping of the world for the collector.
//
// Stopping the world (ApplicationImpl::suspendThreads):
// - A registered thread counts as stopped while it is parked: inside
//   java_lang_Thread::sleep or any blocking wait of the platform layer (a
//   sleep, an event or monitor wait, a contended lock, blocking I/O). On
//   entering the wait it records its callee-saved registers and stack
//   pointer in its slot; leaving the wait while a stop is in progress, it
//   waits until the world restarts.
// - Cooperative mode (any platform type but "PocketPC", so the default
//   here): the collector waits until every other registered thread parks.
//   A thread that runs for long without sleeping holds a collection up.
// - Preemptive mode: a thread that is not parked is interrupted by a signal
//   whose handler records its registers and stack pointer and waits there
//   until the world restarts.
// Either way the collector then scans every other registered thread's
// stack from the recorded stack pointer up to its top, and the recorded
// registers (markThreadStacks).
//
// The locks that a collection needs while the world is stopped (the thread
// table, the monitor table, both heaps) are taken before the stop, so no
// stopped thread can hold one of them.
#pragma once
#include <atomic>
#include <cstdint>

#include "runtime/types.h"

class java_lang_Thread;
class ObjectManager;
namespace plat {
struct ThreadHandle;
struct SuspendTarget;
}  // namespace plat

constexpr int kMaxThreads = 8;
// The platform priority of the UI thread (the platform's normal priority);
// its Thread's priority is 9 minus it.
constexpr int kNormalPlatformPriority = 3;
// Callee-saved registers recorded when a thread parks.
constexpr int kParkedRegisterWords = 16;
// Words of the stack just above the parking point, copied when the thread
// parks: the frame of the code between the wait and the parking hook, which
// later calls reuse, may hold its caller's registers.
constexpr int kParkWindowWords = 64;

struct ThreadSlot {
  java_lang_Thread* m_thread;    // null when the slot is free
  plat::ThreadHandle* m_handle;  // null for the UI thread
  uint32_t m_threadId;
  const void* m_stackTop;        // highest address the collector scans
  const void* m_savedSp;         // stack pointer recorded when it parked
  std::atomic<uint8_t> m_parked;  // 1 while parked (see above)

  // The thread runs: threadEntry recorded its stack. Only such threads are
  // stopped and scanned; a started thread that has not got that far waits
  // for the table lock, which a stop holds.
  std::atomic<uint8_t> m_entered;
  plat::SuspendTarget* m_suspend;  // for the preemptive stop
  void* m_fakeStack;               // the address sanitizer's fake frames
  int m_platformPriority;
  // The thread's own: nesting of blocking waits (the outermost parks).
  int m_depth;
  // The collector's: this stop suspended the thread by signal.
  bool m_stoppedBySignal;
  int m_registerCount;
  uintptr_t m_registers[kParkedRegisterWords];
  int m_windowCount;
  uintptr_t m_window[kParkWindowWords];

  void clear();
};

// The body of every started thread (parameter: its java_lang_Thread): runs
// the target's run through its java_lang_Runnable part, else the Thread's
// own run; then marks the Thread collectable and frees the slot.
uint32_t threadEntry(void* thread);
