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
// Stopping at safe points (stopThreadsAtSafePoints), for the data heap's
// compaction, which moves blocks: a thread stopped anywhere may be in the
// middle of reading a buffer through a raw element pointer, which is
// allowed between two parking points. So in either mode no signal is sent:
// every other registered thread must park, and park at a safe point, a
// sleep or an event, monitor or I/O wait, not the wait for a lock (code
// that waits for a lock may hold a raw pointer across it, a data-heap pin
// taken after the pointer was fetched, for instance; parked there it
// counts as stopped for a collection, which moves nothing). The stop is
// given up, never waited out, when a thread is parked for a lock or does
// not park in time: such a thread may be waiting for the stopping thread.
// Threads that are not registered (the platform layer's helpers) are never
// stopped: what they read of the data heap they read under the heap's lock
// (a pin), which the stopping thread takes before anything moves.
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
  // Set with m_parked: the outermost wait is the wait for a lock, and no
  // allocation entry marked the thread free of raw pointers.
  std::atomic<uint8_t> m_parkedForLock;
  // The collector's: this stop suspended the thread by signal.
  bool m_stoppedBySignal;
  int m_registerCount;
  uintptr_t m_registers[kParkedRegisterWords];
  int m_windowCount;
  uintptr_t m_window[kParkWindowWords];

  void clear();
};

// Stops every other registered thread at a safe point (see above), like
// ApplicationImpl::suspendThreads, whose resumeThreads restarts them after
// kStopped. Otherwise the world runs again and the answer tells why: a
// thread is parked for a lock, or not every thread parked within
// timeoutMs. Within a stop of the calling thread's own: kStopped (one more
// level of that stop) when every other thread is parked at a safe point.
enum class SafeStop { kStopped, kThreadWaitsForLock, kTimedOut };
SafeStop stopThreadsAtSafePoints(uint32_t timeoutMs);

// The body of every started thread (parameter: its java_lang_Thread): runs
// the target's run through its java_lang_Runnable part, else the Thread's
// own run; then marks the Thread collectable and frees the slot.
uint32_t threadEntry(void* thread);
