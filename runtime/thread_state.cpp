#include "runtime/thread_state.h"

#include "platform/sync.h"

namespace {

// Never destroyed: the main thread's state may be unregistered by its
// thread-local destructor after the static objects are gone at exit.
plat::CriticalSection& registryLock() {
  static plat::CriticalSection* lock = new plat::CriticalSection;
  return *lock;
}
ThreadState* g_head = nullptr;

// Owns the calling thread's state and unlinks it when the thread ends.
struct StateHolder {
  ThreadState state{};
  bool registered = false;
  ~StateHolder() {
    if (!registered) return;
    plat::Lock lock(registryLock());
    for (ThreadState** p = &g_head; *p; p = &(*p)->m_next) {
      if (*p == &state) {
        *p = state.m_next;
        break;
      }
    }
  }
};

thread_local StateHolder t_holder;

}  // namespace

ThreadState* currentThreadState() {
  StateHolder& h = t_holder;
  if (!h.registered) {
    plat::Lock lock(registryLock());
    h.state.m_next = g_head;
    g_head = &h.state;
    h.registered = true;
  }
  return &h.state;
}

void forEachThreadState(void (*fn)(ThreadState* state, void* ctx), void* ctx) {
  plat::Lock lock(registryLock());
  for (ThreadState* s = g_head; s; s = s->m_next) fn(s, ctx);
}
