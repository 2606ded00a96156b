// Object monitors: a table of 128 monitor slots, each with its own
// recursive lock and auto-reset event; synchronized bodies (enter, exit),
// wait with and without timeout, notify and notifyAll.
//
// A slot's lock is a word holding the holder's thread id: taken with one
// compare-and-swap when free, entered again by its holder without any;
// a thread that finds it held waits for it inside a blocking wait of the
// platform layer, so that it counts as parked for a collection.
//
// A slot is assigned at the first enter, wait or notify on an object and
// released when the object dies. When every slot is taken, a slot whose
// monitor nobody holds or waits on is given to the new object; when there
// is none, the entering thread waits (parked) until one is.
//
// Lock order: a monitor's own lock may be held while the monitor-table lock
// is taken, never the reverse.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/sync.h"
#include "runtime/types.h"

class Object;

constexpr int kMaxMonitors = 128;
constexpr int kMaxWaiters = 8;

struct MonitorSlot {
  uint32_t m_waiters[kMaxWaiters];  // ids of waiting threads; 0 = free word
  std::atomic<Object*> m_object;    // null = slot free
  // The lock: the holder's thread id, 0 when nobody holds the monitor.
  std::atomic<uint32_t> m_owner;
  jint m_count;                     // entries of the holder
  plat::Event* m_event;             // made at the first wait or notify
  std::atomic<uint8_t> m_notified;  // set by a woken waiter; notify waits for it

  // Threads waiting for the lock.
  std::atomic<uint32_t> m_contenders;
  // Wake-ups that notifies granted and no waiter has taken yet; never more
  // than the threads still waiting. A waiter that wakes while one is left
  // takes it, takes its id off the list and returns.
  jint m_wakePending;
  // Waiters that found every waiter word taken (they wait all the same).
  jint m_unlisted;
  alignas(plat::Event) unsigned char m_eventStorage[sizeof(plat::Event)];
};

// Installs enterMonitor and exitMonitor as the monitor hooks of translated
// code and the release of a dying object's slot.
void installMonitors();

// Enters the object's monitor (again, when the caller holds it already).
void enterMonitor(Object* obj);
// Leaves it once; nothing when the caller does not hold it.
void exitMonitor(Object* obj);

// The caller holds the object's monitor. Releases it (every level), waits
// for a notify, or with ms > 0 at most ms milliseconds, and takes the
// monitor again as often as it held it. Without the monitor (logged), or
// with a negative ms, returns at once.
void objectWait(Object* obj, jlong ms);
// The caller holds the object's monitor. Wakes up to count waiters (-1:
// all) among those not woken yet; the others stay waiting for the next
// notify or their timeout. Returns once each woken waiter has resumed, at
// once when nobody waits. Without the monitor: logged, nothing happens.
void objectNotify(Object* obj, jint count);
inline void objectNotifyAll(Object* obj) { objectNotify(obj, -1); }

// The number of threads listed as waiting on the object's monitor (tests).
int monitorWaiterCount(Object* obj);
