// The data heap's buffer allocation against the C heap on the same
// deterministic mix: a window of live buffers, each step frees a random one
// and allocates a new buffer in its place, mostly string-sized (16-64
// bytes), a quarter array-sized (64-4096 bytes).
//
// Both sides produce the same thing, a zeroed buffer: ours through
// allocateBuffer (data heap, owner recorded as the String and array code
// does) and freeBuffer; the yardstick through calloc and free.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bench/bench_main.h"
#include "platform/region.h"
#include "runtime/memory_manager.h"

namespace {

constexpr uint32_t kWindow = 1024;   // live buffers
constexpr uint32_t kOps = 1u << 16;  // length of the cyclic step table

struct Step {
  uint32_t slot;
  uint32_t bytes;
};

const std::vector<Step>& steps() {
  static const std::vector<Step> table = [] {
    std::vector<Step> t(kOps);
    uint32_t x = 0x9E3779B9u;  // xorshift32, fixed seed
    auto next = [&x] {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      return x;
    };
    for (Step& s : t) {
      s.slot = next() % kWindow;
      s.bytes = next() % 4 != 0 ? 16 + next() % 49 : 64 + next() % (4096 - 64 + 1);
    }
    return t;
  }();
  return table;
}

void heapAllocFreeOurs(benchmark::State& state) {
  MemoryManager objects(0x300000, false);
  MemoryManager data(0x500000, true);
  MemoryManager::setProcessHeaps(&objects, &data);
  // Owner variables must lie below 4 GB.
  auto** slots = static_cast<void**>(plat::lowCalloc(kWindow, sizeof(void*)));
  const std::vector<Step>& table = steps();
  for (uint32_t i = 0; i < kWindow; ++i) {
    slots[i] = allocateBuffer(table[i].bytes);
    data.setOwner(slots[i], &slots[i]);
  }
  uint32_t k = 0;
  int64_t fallbacks = 0;
  for (auto _ : state) {
    const Step& s = table[k++ & (kOps - 1)];
    freeBuffer(slots[s.slot]);
    void* p = allocateBuffer(s.bytes);
    data.setOwner(p, &slots[s.slot]);
    slots[s.slot] = p;
    static_cast<char*>(p)[0] = 1;
    fallbacks += !data.contains(p);
    benchmark::DoNotOptimize(p);
  }
  state.counters["free_blocks"] = double(data.freeCount());
  for (uint32_t i = 0; i < kWindow; ++i) freeBuffer(slots[i]);
  plat::lowFree(slots);
  MemoryManager::setProcessHeaps(nullptr, nullptr);
  state.counters["fallbacks"] = double(fallbacks);
  state.counters["peak_used"] = double(data.peakUsed());
}

void heapAllocFreeRef(benchmark::State& state) {
  std::vector<void*> slots(kWindow);
  const std::vector<Step>& table = steps();
  for (uint32_t i = 0; i < kWindow; ++i) slots[i] = std::calloc(1, table[i].bytes);
  uint32_t k = 0;
  for (auto _ : state) {
    const Step& s = table[k++ & (kOps - 1)];
    std::free(slots[s.slot]);
    void* p = std::calloc(1, s.bytes);
    slots[s.slot] = p;
    static_cast<char*>(p)[0] = 1;
    benchmark::DoNotOptimize(p);
  }
  for (void* p : slots) std::free(p);
}

const bool registered = [] {
  benchmark::RegisterBenchmark("heap_alloc_free.ours", heapAllocFreeOurs);
  benchmark::RegisterBenchmark("heap_alloc_free.ref", heapAllocFreeRef);
  return true;
}();

}  // namespace

BENCH_MAIN()
