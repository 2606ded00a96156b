// Threads over pthreads, created behind a start gate; thread ids; sleeping;
// the blocking hooks.
#include "platform/thread.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/sync.h"

namespace plat {

namespace {

// Runs each thread behind a gate made of a mutex, a condition variable and a flag, so its function
// starts only after the handle is resumed. The handle block is shared by the thread and its owner
// and freed by whichever drops its reference last, so either may finish first. Timed joins and
// sleeps use monotonic deadlines inside a BlockingScope, which calls the process-wide hooks and
// keeps a per-thread count of lock waits.
std::atomic<void (*)()> g_enterHook{nullptr};
std::atomic<void (*)()> g_leaveHook{nullptr};

std::atomic<uint32_t> g_lastId{0};
thread_local uint32_t t_threadId = 0;

uint32_t allocateId() {
  uint32_t id;
  // fetch_add gives the old value, so the first id is 1. After 0xFFFFFFFF the sum wraps to 0,
  // which means "no id yet" in t_threadId, and the loop takes the next number.
  do {
    id = g_lastId.fetch_add(1, std::memory_order_relaxed) + 1;
  } while (id == 0);
  return id;
}

// The clock must match the one createThreadSuspended sets on the condition variable. For 2500 ms
// at 10 s and 700000000 ns the sum is 12 s and 1200000000 ns, carried to 13 s and 200000000 ns,
// because tv_nsec must stay below one second.
timespec deadlineAfter(uint32_t ms) {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  ts.tv_sec += ms / 1000;
  ts.tv_nsec += long(ms % 1000) * 1000000L;
  if (ts.tv_nsec >= 1000000000L) {
    ts.tv_sec += 1;
    ts.tv_nsec -= 1000000000L;
  }
  return ts;
}

}  // namespace

struct ThreadHandle {
  pthread_t thread{};
  ThreadFunc fn = nullptr;
  void* arg = nullptr;
  uint32_t id = 0;
  std::atomic<int> priority{0};
  pthread_mutex_t mutex;
  pthread_cond_t cond;
  // Guarded by mutex.
  bool started = false;    // start gate open
  bool cancelled = false;  // closed before it was resumed: do not run fn
  bool ended = false;
  bool joined = false;     // pthread_join done or claimed
  bool detached = false;
  uint32_t exitCode = 0;
  // One reference for the thread itself, one for the handle's owner.
  std::atomic<int> refs{2};
};

namespace {

void release(ThreadHandle* t) {
  if (t->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    pthread_cond_destroy(&t->cond);
    pthread_mutex_destroy(&t->mutex);
    delete t;
  }
}

void* threadMain(void* p) {
  ThreadHandle* t = static_cast<ThreadHandle*>(p);
  // The creator already chose the id, so currentThreadId inside the thread equals threadId of its
  // handle.
  t_threadId = t->id;
  pthread_mutex_lock(&t->mutex);
  while (!t->started) pthread_cond_wait(&t->cond, &t->mutex);
  bool run = !t->cancelled;
  pthread_mutex_unlock(&t->mutex);
  uint32_t code = run ? t->fn(t->arg) : 0;
  pthread_mutex_lock(&t->mutex);
  t->exitCode = code;
  t->ended = true;
  pthread_cond_broadcast(&t->cond);
  pthread_mutex_unlock(&t->mutex);
  release(t);
  return nullptr;
}

}  // namespace

ThreadHandle* createThreadSuspended(ThreadFunc fn, void* arg) {
  if (!fn) return nullptr;
  ThreadHandle* t = new ThreadHandle;
  t->fn = fn;
  t->arg = arg;
  t->id = allocateId();
  pthread_mutex_init(&t->mutex, nullptr);
  pthread_condattr_t ca;
  pthread_condattr_init(&ca);
  pthread_condattr_setclock(&ca, CLOCK_MONOTONIC);
  pthread_cond_init(&t->cond, &ca);
  pthread_condattr_destroy(&ca);
  // Everything the new thread reads is set before this call. If it fails, no thread exists to drop
  // its reference, so the block is freed directly instead of through release.
  int err = pthread_create(&t->thread, nullptr, threadMain, t);
  if (err != 0) {
    std::fprintf(stderr, "createThreadSuspended: pthread_create failed: %s\n", std::strerror(err));
    pthread_cond_destroy(&t->cond);
    pthread_mutex_destroy(&t->mutex);
    delete t;
    return nullptr;
  }
  return t;
}

void resumeThread(ThreadHandle* t) {
  if (!t) return;
  pthread_mutex_lock(&t->mutex);
  if (!t->started) {
    t->started = true;
    pthread_cond_broadcast(&t->cond);
  }
  pthread_mutex_unlock(&t->mutex);
}

bool joinThread(ThreadHandle* t, uint32_t timeoutMs, uint32_t* exitCode) {
  if (!t) return false;
  if (t->id == currentThreadId()) return false;  // would wait for itself forever
  pthread_mutex_lock(&t->mutex);
  bool done = t->ended;
  pthread_mutex_unlock(&t->mutex);
  if (!done && timeoutMs != 0) {
    // Opened before the mutex is taken and closed after it is released, so neither hook runs with
    // t->mutex held. A finished thread or a zero timeout skips the hooks.
    BlockingScope parked;
    timespec deadline = deadlineAfter(timeoutMs == kInfinite ? 0 : timeoutMs);
    pthread_mutex_lock(&t->mutex);
    // The same condition variable also signals the gate opening, so a wake-up proves nothing until
    // ended is read.
    while (!t->ended) {
      if (timeoutMs == kInfinite) {
        pthread_cond_wait(&t->cond, &t->mutex);
      } else if (pthread_cond_timedwait(&t->cond, &t->mutex, &deadline) == ETIMEDOUT) {
        break;
      }
    }
    done = t->ended;
    pthread_mutex_unlock(&t->mutex);
  }
  if (!done) return false;
  pthread_mutex_lock(&t->mutex);
  // Claimed under the mutex, since joining one pthread twice is undefined; a later or parallel
  // caller skips the join and still gets the exit code.
  bool doJoin = !t->joined && !t->detached;
  t->joined = true;
  uint32_t code = t->exitCode;
  pthread_mutex_unlock(&t->mutex);
  // The thread has left its function; pthread_join only reaps it.
  if (doJoin) pthread_join(t->thread, nullptr);
  if (exitCode) *exitCode = code;
  return true;
}

void closeThread(ThreadHandle* t) {
  if (!t) return;
  pthread_mutex_lock(&t->mutex);
  if (!t->started) {
    // Never resumed: let it leave at the gate instead of waiting forever.
    t->started = true;
    t->cancelled = true;
    pthread_cond_broadcast(&t->cond);
  }
  bool doJoin = false;
  bool doDetach = false;
  // The pthread is given back once: joined if it has ended, otherwise detached. A thread just let
  // out at the gate has not ended yet, so it is detached.
  if (!t->joined && !t->detached) {
    if (t->ended) {
      doJoin = true;
      t->joined = true;
    } else {
      doDetach = true;
      t->detached = true;
    }
  }
  pthread_mutex_unlock(&t->mutex);
  if (doJoin) pthread_join(t->thread, nullptr);
  if (doDetach) pthread_detach(t->thread);
  release(t);
}

uint32_t threadId(const ThreadHandle* t) { return t ? t->id : 0; }

void setThreadPriority(ThreadHandle* t, int priority) {
  if (t) t->priority.store(priority, std::memory_order_relaxed);
}

int threadPriority(const ThreadHandle* t) {
  return t ? t->priority.load(std::memory_order_relaxed) : 0;
}

uint32_t currentThreadId() {
  if (t_threadId == 0) t_threadId = allocateId();
  return t_threadId;
}

void sleepMs(uint32_t ms) {
  BlockingScope parked;
  if (ms == 0) {
    sched_yield();
    return;
  }
  // An absolute deadline, so that signals (EINTR) do not stretch the sleep.
  timespec deadline = deadlineAfter(ms);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

void yieldThread() { sched_yield(); }

void setBlockingHooks(const BlockingHooks& hooks) {
  g_enterHook.store(hooks.enter, std::memory_order_release);
  g_leaveHook.store(hooks.leave, std::memory_order_release);
}

namespace {
// Open kLock scopes outside any SafePointScope, and open SafePointScopes.
thread_local int t_lockWaits = 0;
thread_local int t_safePoints = 0;
}  // namespace

SafePointScope::SafePointScope() { ++t_safePoints; }
SafePointScope::~SafePointScope() { --t_safePoints; }

BlockingScope::BlockingScope(BlockingKind kind) : m_lock(kind == BlockingKind::kLock && t_safePoints == 0) {
  void (*enter)() = g_enterHook.load(std::memory_order_acquire);
  m_leave = g_leaveHook.load(std::memory_order_acquire);
  // Counted before the enter hook and uncounted after the leave hook, so insideLockWait gives both
  // hooks the same answer.
  if (m_lock) ++t_lockWaits;
  if (enter) enter();
}

BlockingScope::~BlockingScope() {
  if (m_leave) m_leave();
  if (m_lock) --t_lockWaits;
}

bool insideLockWait() { return t_lockWaits > 0; }

}  // namespace plat
