// Time and memory status.
#pragma once
#include <cstdint>

namespace plat {

// Milliseconds of the monotonic clock, truncated to 32 bits (wraps). With
// the fixed step on: kFixedStepStart + kFixedStepMs x the frames presented
// since it was turned on, whatever the real time.
uint32_t GetTickCount();

// The fixed frame clock (--fixed-step): the tick count stands still between
// frames and advances exactly kFixedStepMs per presented frame (the layer
// calls advanceFixedClock from each present), so that everything timed by
// it (seeds, frame times, state clocks, the collector's interval) repeats
// from run to run. Sleeping neither advances nor waits for it: a sleep
// still takes real time, and a frame loop that measures its frame by the
// tick count finds each frame took kFixedStepMs and sleeps no more.
constexpr uint32_t kFixedStepMs = 40;
constexpr uint32_t kFixedStepStart = 100000;
// Turning it on (again) starts at kFixedStepStart.
void setFixedStep(bool on);
bool fixedStep();
void advanceFixedClock();

struct MemoryStatus {
  uint32_t memoryLoad;    // percent in use
  uint64_t totalPhys;     // bytes
  uint64_t availPhys;     // bytes
  uint64_t totalVirtual;  // bytes of the low region
  uint64_t availVirtual;  // bytes of the low region still free
};
void GlobalMemoryStatus(MemoryStatus* status);

}  // namespace plat
