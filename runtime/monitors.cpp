// The monitor table and the monitor operations (see monitors.h).
//
// Finding an object's slot needs no lock: a slot's object is published
// (release) after the slot is set up, and a slot changes hands only while
// nobody holds or waits on it, which an entering thread checks again once
// it holds the slot's lock. Each thread remembers the last slot it found.
#include "runtime/monitors.h"

#include <chrono>
#include <cstring>
#include <new>

#include "platform/log.h"
#include "platform/thread.h"
#include "runtime/application.h"
#include "runtime/translated.h"

namespace {

ApplicationImpl* impl() { return ApplicationImpl::getInstance(); }

// The last object whose slot this thread found, kept inverted so that the
// conservative stack scan (which may cover thread-local storage) does not
// take it for a reference.
thread_local uintptr_t t_lastObject = 0;
thread_local int t_lastSlot = 0;
// The calling thread's id, looked up once.
thread_local uint32_t t_threadId = 0;

inline uint32_t myId() {
  uint32_t id = t_threadId;
  if (id == 0) [[unlikely]]
    id = t_threadId = plat::currentThreadId();
  return id;
}

inline uint64_t filterBit(const Object* obj) {
  uint64_t a = uint64_t(uintptr_t(obj)) >> 3;
  return uint64_t(1) << ((a * 0x9E3779B97F4A7C15ull) >> 58);
}

inline void remember(const Object* obj, int slot) {
  t_lastObject = ~uintptr_t(obj);
  t_lastSlot = slot;
}

// The object's slot without taking the table lock, or -1.
int findSlot(ApplicationImpl* a, const Object* obj) {
  if (t_lastObject == ~uintptr_t(obj) && a->m_monitors[t_lastSlot].m_object.load(std::memory_order_acquire) == obj)
    return t_lastSlot;
  for (int i = 0; i < kMaxMonitors; ++i) {
    if (a->m_monitors[i].m_object.load(std::memory_order_acquire) == obj) {
      remember(obj, i);
      return i;
    }
  }
  return -1;
}

bool hasWaiters(const MonitorSlot& s) {
  if (s.m_unlisted > 0) return true;
  for (uint32_t w : s.m_waiters)
    if (w) return true;
  return false;
}

// Caller holds the table lock.
void makeEvent(MonitorSlot& s) {
  if (!s.m_event) s.m_event = new (s.m_eventStorage) plat::Event(false);
}

void releaseHook(Object* obj) { impl()->releaseMonitor(obj); }

// The slot's lock, free: one compare-and-swap.
inline bool tryLock(MonitorSlot& s, uint32_t me) {
  uint32_t expected = 0;
  return s.m_owner.compare_exchange_strong(expected, me, std::memory_order_acquire, std::memory_order_relaxed);
}

// Held by another thread: waits for it as a parked thread.
void lockContended(MonitorSlot& s, uint32_t me) {
  s.m_contenders.fetch_add(1, std::memory_order_seq_cst);
  {
    plat::BlockingScope parked(plat::BlockingKind::kLock);
    for (;;) {
      uint32_t holder = 0;
      if (s.m_owner.compare_exchange_weak(holder, me, std::memory_order_acquire, std::memory_order_relaxed)) break;
      if (holder != 0) s.m_owner.wait(holder, std::memory_order_relaxed);
    }
  }
  s.m_contenders.fetch_sub(1, std::memory_order_relaxed);
}

// Together with a contender's count before its look at the owner: either
// the contender sees the lock free or this sees the contender.
inline void unlock(MonitorSlot& s) {
  s.m_owner.store(0, std::memory_order_seq_cst);
  if (s.m_contenders.load(std::memory_order_seq_cst) != 0) s.m_owner.notify_one();
}

using Clock = std::chrono::steady_clock;

jlong millisSince(Clock::time_point start) {
  return jlong(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

}  // namespace

// ------------------------------------------------------------- the table

void ApplicationImpl::clearMonitors() {
  for (MonitorSlot& s : m_monitors) {
    if (s.m_event) s.m_event->~Event();
    std::memset(s.m_waiters, 0, sizeof s.m_waiters);
    s.m_object.store(nullptr);
    s.m_count = 0;
    s.m_contenders.store(0);
    s.m_event = nullptr;
    s.m_notified.store(0);
    s.m_owner.store(0);
    s.m_wakePending = 0;
    s.m_unlisted = 0;
  }
  m_monitorFilter.store(0);
  m_monitorsInUse.store(0);
}

int ApplicationImpl::getMonitor(Object* object, bool create) {
  if (!object) return -1;
  plat::Lock lock(m_monitorLock);
  for (int i = 0; i < kMaxMonitors; ++i)
    if (m_monitors[i].m_object.load(std::memory_order_relaxed) == object) return i;
  if (!create) return -1;
  for (int i = 0; i < kMaxMonitors; ++i) {
    MonitorSlot& s = m_monitors[i];
    if (s.m_object.load(std::memory_order_relaxed)) continue;
    std::memset(s.m_waiters, 0, sizeof s.m_waiters);
    s.m_count = 0;
    s.m_event = nullptr;
    s.m_notified.store(0);
    s.m_owner.store(0);
    s.m_wakePending = 0;
    s.m_unlisted = 0;
    m_monitorFilter.fetch_or(filterBit(object));
    m_monitorsInUse.fetch_add(1);
    s.m_object.store(object, std::memory_order_release);
    return i;
  }
  // Every slot is taken: one whose monitor nobody holds or waits on
  // changes hands. Its lock is only tried, so the lock order holds.
  uint32_t me = plat::currentThreadId();
  for (int i = 0; i < kMaxMonitors; ++i) {
    MonitorSlot& s = m_monitors[i];
    if (s.m_wakePending > 0 || hasWaiters(s) || !tryLock(s, me)) continue;
    if (s.m_event) s.m_event->reset();
    s.m_notified.store(0);
    m_monitorFilter.fetch_or(filterBit(object));
    s.m_object.store(object, std::memory_order_release);
    // A thread that found the slot for its old object and waits for the
    // lock sees the change once it has it.
    unlock(s);
    return i;
  }
  return -1;
}

int ApplicationImpl::addWaiter(int slot) {
  if (slot < 0 || slot >= kMaxMonitors) return -1;
  plat::Lock lock(m_monitorLock);
  uint32_t me = plat::currentThreadId();
  MonitorSlot& s = m_monitors[slot];
  for (int i = 0; i < kMaxWaiters; ++i) {
    if (s.m_waiters[i] == 0) {
      s.m_waiters[i] = me;
      return i;
    }
  }
  return -1;
}

void ApplicationImpl::releaseMonitor(Object* object) {
  // Runs at every object's death: most objects never had a monitor.
  if (m_monitorsInUse.load() == 0 || !(m_monitorFilter.load() & filterBit(object))) return;
  plat::Lock lock(m_monitorLock);
  for (MonitorSlot& s : m_monitors) {
    if (s.m_object.load(std::memory_order_relaxed) != object) continue;
    if (s.m_event) s.m_event->~Event();
    std::memset(s.m_waiters, 0, sizeof s.m_waiters);
    s.m_event = nullptr;
    s.m_count = 0;
    s.m_owner.store(0);
    s.m_wakePending = 0;
    s.m_unlisted = 0;
    s.m_object.store(nullptr, std::memory_order_release);
    m_monitorsInUse.fetch_sub(1);
    uint64_t filter = 0;
    for (const MonitorSlot& other : m_monitors)
      if (Object* o = other.m_object.load(std::memory_order_relaxed)) filter |= filterBit(o);
    m_monitorFilter.store(filter);
    return;
  }
}

void installMonitors() {
  setMonitorHooks(&enterMonitor, &exitMonitor);
  Object::setMonitorReleaseHook(&releaseHook);
}

// ------------------------------------------------------- enter and exit

void enterMonitor(Object* obj) {
  if (!obj) return;
  ApplicationImpl* a = impl();
  uint32_t me = myId();
  bool reported = false;
  for (;;) {
    int i = findSlot(a, obj);
    if (i < 0) {
      i = a->getMonitor(obj, true);
      if (i < 0) {
        if (!reported) {
          logPrintf("ApplicationImpl::getMonitor(): all %d monitors are in use; waiting for one", kMaxMonitors);
          reported = true;
        }
        plat::sleepMs(1);
        continue;
      }
      remember(obj, i);
    }
    MonitorSlot& s = a->m_monitors[i];
    if (s.m_owner.load(std::memory_order_relaxed) == me) {
      // Held by this thread: the slot cannot change hands.
      ++s.m_count;
      return;
    }
    if (!tryLock(s, me)) lockContended(s, me);
    // The slot may have changed hands before the lock was held.
    if (s.m_object.load(std::memory_order_acquire) != obj) {
      unlock(s);
      continue;
    }
    s.m_count = 1;
    return;
  }
}

void exitMonitor(Object* obj) {
  if (!obj) return;
  ApplicationImpl* a = impl();
  int i = findSlot(a, obj);
  if (i < 0) return;
  MonitorSlot& s = a->m_monitors[i];
  // Leaving a monitor the caller does not hold would release another
  // thread's lock.
  if (s.m_owner.load(std::memory_order_relaxed) != myId()) return;
  if (--s.m_count == 0) unlock(s);
}

// ---------------------------------------------------- wait and notify

namespace {

// The slot of a monitor the caller holds, or -1 (logged with what).
int heldSlot(ApplicationImpl* a, Object* obj, const char* what) {
  int i = findSlot(a, obj);
  if (i < 0 || a->m_monitors[i].m_owner.load(std::memory_order_relaxed) != myId()) {
    logPrintf("%s: the caller does not hold the object's monitor", what);
    return -1;
  }
  return i;
}

}  // namespace

void objectWait(Object* obj, jlong ms) {
  if (!obj || ms < 0) return;
  ApplicationImpl* a = impl();
  int i = heldSlot(a, obj, "Object::wait()");
  if (i < 0) return;
  MonitorSlot& s = a->m_monitors[i];
  int word;
  {
    plat::Lock lock(a->m_monitorLock);
    makeEvent(s);
    word = a->addWaiter(i);
    if (word < 0) ++s.m_unlisted;
  }
  // Every level of the monitor is released, so that a notifier can enter
  // it however deep the waiter held it; the waiter takes it back as often.
  jint levels = s.m_count;
  s.m_count = 0;
  unlock(s);

  Clock::time_point start = Clock::now();
  for (;;) {
    uint32_t timeout = plat::kInfinite;
    if (ms > 0) {
      jlong left = ms - millisSince(start);
      if (left < 0) left = 0;
      timeout = uint32_t(left > 0xFFFFFFFE ? 0xFFFFFFFE : left);
    }
    s.m_event->wait(timeout);
    plat::Lock lock(a->m_monitorLock);
    // A wake-up granted by a notify and not taken yet is this waiter's,
    // whichever waiter the event released: every waiter is equal.
    bool woken = s.m_wakePending > 0;
    bool timedOut = !woken && ms > 0 && millisSince(start) >= ms;
    if (!woken && !timedOut) continue;  // an old signal: wait on
    if (woken) {
      --s.m_wakePending;
      s.m_notified.store(1);
    }
    if (word >= 0) {
      s.m_waiters[word] = 0;
    } else {
      --s.m_unlisted;
    }
    break;
  }
  for (jint k = 0; k < levels; ++k) enterMonitor(obj);
}

void objectNotify(Object* obj, jint count) {
  if (!obj) return;
  ApplicationImpl* a = impl();
  int i = heldSlot(a, obj, "Object::notify()");
  if (i < 0) return;
  MonitorSlot& s = a->m_monitors[i];
  int rounds;
  {
    plat::Lock lock(a->m_monitorLock);
    makeEvent(s);
    // The waiters that no earlier notify has woken yet; of those, up to
    // count get a wake-up. The rest stay listed for the next notify.
    int waiting = s.m_unlisted;
    for (uint32_t w : s.m_waiters) waiting += w ? 1 : 0;
    int available = waiting - s.m_wakePending;
    if (available < 0) available = 0;
    rounds = (count == -1 || available < count) ? available : count;
    if (rounds > 0) s.m_wakePending += rounds;
  }
  for (int r = 0; r < rounds; ++r) {
    {
      plat::Lock lock(a->m_monitorLock);
      // Every granted wake-up is taken (a waiter whose timeout ran out at
      // the same time may take one without the event): no round is left.
      if (s.m_wakePending == 0) return;
      s.m_notified.store(0);
    }
    s.m_event->set();
    for (;;) {
      {
        plat::Lock lock(a->m_monitorLock);
        if (s.m_notified.load() || s.m_wakePending == 0) break;
      }
      plat::sleepMs(0);
    }
  }
}

int monitorWaiterCount(Object* obj) {
  ApplicationImpl* a = impl();
  plat::Lock lock(a->m_monitorLock);
  int i = a->getMonitor(obj, false);
  if (i < 0) return 0;
  int n = 0;
  for (uint32_t w : a->m_monitors[i].m_waiters) n += w ? 1 : 0;
  return n;
}
