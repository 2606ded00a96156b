// The calling thread's stack bounds, from the thread's attributes.
#include <pthread.h>

#include <cstdint>

#include "platform/thread.h"

namespace plat {

namespace {

struct StackBounds {
  bool known = false;
  void* low = nullptr;
  void* high = nullptr;
};

// For the process's first thread the lookup reads the memory map, which is
// slow: each thread asks once.
thread_local StackBounds t_bounds;

}  // namespace

bool currentThreadStackBounds(void** low, void** high) {
  StackBounds& b = t_bounds;
  if (!b.known) {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      void* addr = nullptr;
      size_t size = 0;
      if (pthread_attr_getstack(&attr, &addr, &size) == 0 && addr && size) {
        b.low = addr;
        b.high = static_cast<char*>(addr) + size;
        b.known = true;
      }
      pthread_attr_destroy(&attr);
    }
  }
  if (low) *low = b.known ? b.low : nullptr;
  if (high) *high = b.known ? b.high : nullptr;
  return b.known;
}

}  // namespace plat
