// Helpers for collector tests that must leave no stray copy of a pointer
// on the stack: run the code deeper than the caller's frame, then overwrite
// that stack region before collecting (the collector scans stacks
// conservatively).
#pragma once
#include <cstddef>
#include <cstring>

namespace stack_scrub {

template <class F>
__attribute__((noinline)) void runBelow(F& f) {
  f();
}

// Runs f 4 KB below the caller.
template <class F>
__attribute__((noinline)) void deep(F f) {
  volatile char pad[4096];
  for (size_t i = 0; i < sizeof pad; ++i) pad[i] = 0;
  asm volatile("" : : "r"(pad) : "memory");
  runBelow(f);
}

// Overwrites 64 KB of stack below the caller.
__attribute__((noinline)) inline void scrubStack() {
  char buf[64 * 1024];
  std::memset(buf, 0, sizeof buf);
  asm volatile("" : : "r"(buf) : "memory");
}

}  // namespace stack_scrub
