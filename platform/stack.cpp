// The calling thread's stack bounds, from the thread's attributes.
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

#include "platform/thread.h"

// Where the process's first thread began: the argument count, below the
// argument and environment vectors, the auxiliary vector (with its random
// bytes) and their strings. Weak: null where the C library lacks it.
extern "C" __attribute__((weak)) void* __libc_stack_end;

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
        // The first thread's mapping goes on above its first frame with the
        // process's arguments and environment, which hold no frames.
        void* start = &__libc_stack_end ? __libc_stack_end : nullptr;
        if (start && syscall(SYS_gettid) == getpid() && start > b.low && start < b.high) b.high = start;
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
