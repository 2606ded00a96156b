// Tick count and memory status.
#include "platform/clock.h"

#include <sys/sysinfo.h>
#include <time.h>

#include <atomic>

#include "platform/region.h"

namespace plat {

namespace {

std::atomic<bool> g_fixedStep{false};
std::atomic<uint64_t> g_fixedFrames{0};

}  // namespace

void setFixedStep(bool on) {
  // Cleared before the flag goes up, so a reader that sees the step newly turned on cannot pick up
  // an old count.
  g_fixedFrames = 0;
  g_fixedStep = on;
}

bool fixedStep() { return g_fixedStep; }

void advanceFixedClock() {
  if (g_fixedStep) ++g_fixedFrames;
}

uint32_t GetTickCount() {
  // After 3 presented frames this is 100000 + 3 * 40 = 100120.
  if (g_fixedStep) return uint32_t(kFixedStepStart + g_fixedFrames.load() * kFixedStepMs);
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
  return uint32_t(ms);
}

void GlobalMemoryStatus(MemoryStatus* status) {
  if (!status) return;
  *status = MemoryStatus{};
  struct sysinfo si;
  if (sysinfo(&si) == 0) {
    // A unit of 0 is taken as single bytes.
    uint64_t unit = si.mem_unit ? si.mem_unit : 1;
    status->totalPhys = uint64_t(si.totalram) * unit;
    status->availPhys = (uint64_t(si.freeram) + uint64_t(si.bufferram)) * unit;
    // Keeps the subtraction for memoryLoad from going below zero in unsigned arithmetic.
    if (status->availPhys > status->totalPhys) status->availPhys = status->totalPhys;
  }
  if (status->totalPhys != 0) {
    status->memoryLoad =
        uint32_t((status->totalPhys - status->availPhys) * 100 / status->totalPhys);
  }
  uint64_t total = regionSize();
  uint64_t used = regionUsed();
  status->totalVirtual = total;
  // The same protection for the region: a used figure at or above the total reports 0 free.
  status->availVirtual = used < total ? total - used : 0;
}

}  // namespace plat
