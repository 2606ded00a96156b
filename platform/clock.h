// Time and memory status.
#pragma once
#include <cstdint>

namespace plat {

// Milliseconds of the monotonic clock, truncated to 32 bits (wraps).
uint32_t GetTickCount();

struct MemoryStatus {
  uint32_t memoryLoad;    // percent in use
  uint64_t totalPhys;     // bytes
  uint64_t availPhys;     // bytes
  uint64_t totalVirtual;  // bytes of the low region
  uint64_t availVirtual;  // bytes of the low region still free
};
void GlobalMemoryStatus(MemoryStatus* status);

}  // namespace plat
