// Critical sections (recursive locks) and auto-reset events.
#pragma once
#include <atomic>
#include <cstdint>
#include <pthread.h>

namespace plat {

class CriticalSection {
 public:
  CriticalSection();
  ~CriticalSection();
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;
  // Recursive: the owning thread may enter again; each enter needs a leave.
  // A blocking enter counts as a parking point (see thread.h, BlockingHooks).
  void enter();
  bool tryEnter();
  void leave();
  // Whether the calling thread holds it (any number of levels).
  bool heldByCurrentThread() const;
 private:
  void entered();
  pthread_mutex_t m_mutex;
  // The holder's thread id (0: free) and its levels; written by the
  // holder only.
  std::atomic<uint32_t> m_owner{0};
  int m_levels = 0;
};

// Scoped enter/leave.
class Lock {
 public:
  explicit Lock(CriticalSection& cs) : m_cs(cs) { m_cs.enter(); }
  ~Lock() { m_cs.leave(); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
 private:
  CriticalSection& m_cs;
};

constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// Auto-reset event: set() releases one waiter (or the next wait) and the
// event resets itself.
class Event {
 public:
  explicit Event(bool initiallySet = false);
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  void set();
  void reset();
  // true when the event was set, false on timeout. kInfinite waits forever.
  bool wait(uint32_t timeoutMs = kInfinite);
 private:
  pthread_mutex_t m_mutex;
  pthread_cond_t m_cond;
  bool m_set;
};

}  // namespace plat
