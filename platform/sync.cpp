// Critical sections (recursive pthread mutexes) and auto-reset events.
#include "platform/sync.h"

#include <time.h>

#include <cerrno>

#include "platform/thread.h"

namespace plat {

CriticalSection::CriticalSection() {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  // Recursive, so that the owner's trylock in enter and tryEnter succeeds again instead of failing
  // or deadlocking.
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&m_mutex, &attr);
  pthread_mutexattr_destroy(&attr);
}

CriticalSection::~CriticalSection() { pthread_mutex_destroy(&m_mutex); }

// Runs with m_mutex held, which protects m_levels. Two nested enters take it to 1 and then 2; two
// leaves bring it back to 0 and clear the owner.
void CriticalSection::entered() {
  uint32_t me = currentThreadId();
  if (m_owner.load(std::memory_order_relaxed) == me) {
    ++m_levels;
  } else {
    m_owner.store(me, std::memory_order_relaxed);
    m_levels = 1;
  }
}

void CriticalSection::enter() {
  // A free lock or a nested enter succeeds here and skips the parking hooks.
  if (pthread_mutex_trylock(&m_mutex) != 0) {
    // Contended: the thread parks while it waits for the owner.
    BlockingScope parked(BlockingKind::kLock);
    pthread_mutex_lock(&m_mutex);
  }
  entered();
}

bool CriticalSection::tryEnter() {
  if (pthread_mutex_trylock(&m_mutex) != 0) return false;
  entered();
  return true;
}

void CriticalSection::leave() {
  // The owner is cleared before the unlock; afterwards the store could wipe out the id of the next
  // holder.
  if (m_owner.load(std::memory_order_relaxed) == currentThreadId() && --m_levels == 0)
    m_owner.store(0, std::memory_order_relaxed);
  pthread_mutex_unlock(&m_mutex);
}

bool CriticalSection::heldByCurrentThread() const {
  // Relaxed is enough: only the calling thread stores its own id, so a stale value from another
  // thread cannot match.
  return m_owner.load(std::memory_order_relaxed) == currentThreadId();
}

Event::Event(bool initiallySet) : m_set(initiallySet) {
  pthread_mutex_init(&m_mutex, nullptr);
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  // Must be the clock that wait reads for its deadline; being monotonic, it ignores changes to the
  // wall time.
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(&m_cond, &attr);
  pthread_condattr_destroy(&attr);
}

Event::~Event() {
  pthread_cond_destroy(&m_cond);
  pthread_mutex_destroy(&m_mutex);
}

void Event::set() {
  pthread_mutex_lock(&m_mutex);
  // A flag, not a count: several sets before a wait release just one.
  m_set = true;
  pthread_cond_signal(&m_cond);
  pthread_mutex_unlock(&m_mutex);
}

void Event::reset() {
  pthread_mutex_lock(&m_mutex);
  m_set = false;
  pthread_mutex_unlock(&m_mutex);
}

bool Event::wait(uint32_t timeoutMs) {
  pthread_mutex_lock(&m_mutex);
  // An event already set, or a poll with timeout 0, is answered without parking.
  if (m_set || timeoutMs == 0) {
    bool was = m_set;
    m_set = false;
    pthread_mutex_unlock(&m_mutex);
    return was;
  }
  pthread_mutex_unlock(&m_mutex);

  // The hooks run outside the event's own mutex: a leave hook may wait for a
  // collection to end, and set() must not be held up behind it meanwhile.
  BlockingScope parked;
  // An absolute deadline, so repeated wake-ups do not extend the wait. At 10.7 s, 1500 ms gives 11
  // s and 1200000000 ns, carried to 12 s and 200000000 ns.
  timespec deadline{};
  if (timeoutMs != kInfinite) {
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += long(timeoutMs % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1000000000L;
    }
  }
  pthread_mutex_lock(&m_mutex);
  // Tested before the first sleep, since set() may have run while the mutex was free, and again
  // after a wake-up, which may be spurious or lost to another waiter.
  while (!m_set) {
    if (timeoutMs == kInfinite) {
      pthread_cond_wait(&m_cond, &m_mutex);
    } else if (pthread_cond_timedwait(&m_cond, &m_mutex, &deadline) == ETIMEDOUT) {
      break;
    }
  }
  // Read after a timeout too, so a set that arrives just at the deadline is still consumed and
  // reported.
  bool got = m_set;
  m_set = false;
  pthread_mutex_unlock(&m_mutex);
  return got;
}

}  // namespace plat
