/*
 * Checks the tick counter and the memory report as the running process sees them: ticks are
 * compared by unsigned difference, and the memory figures are read before, during and after one
 * low allocation.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include "platform/region.h"
#include "platform/thread.h"

namespace {

TEST(Clock, TickCountIsMonotonicAndAdvances) {
  uint32_t prev = plat::GetTickCount();
  const uint32_t start = prev;
  for (int i = 0; i < 10000; ++i) {
    uint32_t now = plat::GetTickCount();
    ASSERT_LT(now - prev, 1000u);  // wrapping difference: never goes back
    prev = now;
  }
  plat::sleepMs(50);
  uint32_t elapsed = plat::GetTickCount() - start;
  // One millisecond of slack covers tick rounding; the wide upper bound leaves room for a busy
  // machine.
  EXPECT_GE(elapsed, 49u);
  EXPECT_LT(elapsed, 5000u);
}

TEST(Clock, MemoryStatus) {
  plat::MemoryStatus s;
  plat::GlobalMemoryStatus(&s);
  EXPECT_GT(s.totalPhys, 0u);
  EXPECT_LE(s.availPhys, s.totalPhys);
  EXPECT_LE(s.memoryLoad, 100u);
  EXPECT_EQ(s.totalVirtual, plat::regionSize());
  EXPECT_LE(s.availVirtual, s.totalVirtual);

  const size_t n = size_t(4) << 20;
  void* p = plat::lowAlloc(n);
  ASSERT_NE(p, nullptr);
  plat::MemoryStatus during;
  plat::GlobalMemoryStatus(&during);
  // An inequality, since the allocation may cost more than n bytes.
  EXPECT_LE(during.availVirtual + n, s.availVirtual);
  plat::lowFree(p);
  plat::MemoryStatus after;
  plat::GlobalMemoryStatus(&after);
  EXPECT_EQ(after.availVirtual, s.availVirtual);
  plat::GlobalMemoryStatus(nullptr);  // ignored
}

}  // namespace
