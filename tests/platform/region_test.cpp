/*
 * Exercises the plat allocator that hands out blocks from one mapping below 4 GB through lowAlloc
 * and lowCalloc and takes them back through lowFree. The tests share this region within a process,
 * so they measure against regionUsed() taken at their start or return what they took, and they do
 * not assume an empty heap. Reuse and merging are checked by address: a hole between live blocks
 * has to be handed out again at the same place. The last test runs the same calls from eight
 * threads.
 */
#include "platform/region.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr size_t kMB = size_t(1) << 20;

// Start and end of the mapping of /proc/self/maps that holds p.
bool findMapping(const void* p, uint64_t* start, uint64_t* end) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  uint64_t addr = uintptr_t(p);
  while (std::getline(maps, line)) {
    std::istringstream in(line);
    uint64_t s = 0, e = 0;
    // Each line begins with two hexadecimal numbers joined by a dash and without a 0x prefix, so
    // the dash is read into a char between them.
    char dash = 0;
    in >> std::hex >> s >> dash >> e;
    // The end address is the first byte after the mapping, hence the strict comparison. A line
    // that does not parse leaves both numbers 0 and matches nothing.
    if (addr >= s && addr < e) {
      *start = s;
      *end = e;
      return true;
    }
  }
  return false;
}

TEST(Region, MappedWholeBelow4GB) {
  ASSERT_TRUE(plat::regionInit());
  // Asking for 1 MB here must not shrink the region; the size check below would catch it.
  EXPECT_TRUE(plat::regionInit(kMB));  // already mapped: keeps the first size
  size_t size = plat::regionSize();
  EXPECT_GE(size, 64 * kMB);
  void* p = plat::lowAlloc(64);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(plat::inRegion(p));
  uint64_t start = 0, end = 0;
  ASSERT_TRUE(findMapping(p, &start, &end));
  // The end is exclusive, so a mapping that stops exactly at 4 GB still passes: its last byte is
  // 0xFFFFFFFF.
  EXPECT_LE(end, uint64_t(1) << 32);
  EXPECT_GE(end - start, size);  // the kernel may merge neighbouring mappings
  EXPECT_EQ(plat::fromWord<void>(plat::toWord(p)), p);
  int local = 0;
  EXPECT_FALSE(plat::inRegion(&local));
  EXPECT_FALSE(plat::inRegion(nullptr));
  plat::lowFree(p);
}

TEST(Region, PayloadsAlignedAndUsable) {
  // The sizes sit on and beside multiples of 8 and the 4096 boundary. Size 0 must also give a
  // block that is not null and can be freed.
  const size_t sizes[] = {0, 1, 7, 8, 9, 15, 16, 17, 100, 4095, 4096, 3 * kMB};
  std::vector<void*> blocks;
  for (size_t n : sizes) {
    void* p = plat::lowAlloc(n);
    ASSERT_NE(p, nullptr) << n;
    EXPECT_EQ(uintptr_t(p) % 8, 0u) << n;
    std::memset(p, 0x5A, n);
    blocks.push_back(p);
  }
  // Distinct blocks do not overlap: each still holds its own fill.
  for (size_t i = 0; i < blocks.size(); ++i) {
    // This pass starts only once all blocks exist, so a block overlapping an earlier one would
    // overwrite that block's index. The index stays below 12 and fits a byte.
    std::memset(blocks[i], int(i), sizes[i]);
  }
  for (size_t i = 0; i < blocks.size(); ++i) {
    const unsigned char* b = static_cast<const unsigned char*>(blocks[i]);
    // Sampling every 509th byte keeps the 3 MB block cheap to check.
    for (size_t k = 0; k < sizes[i]; k += 509) ASSERT_EQ(b[k], i) << sizes[i];
    // The stride can miss the end: for 4096 bytes the last sample is at 4072, so byte 4095 is
    // checked separately. Size 0 is skipped because sizes[i] - 1 would wrap around.
    if (sizes[i] != 0) {
      ASSERT_EQ(b[sizes[i] - 1], i) << sizes[i];
    }
  }
  for (void* p : blocks) plat::lowFree(p);
}

// Frees chunks in the given order between two guards, then asks for one block
// as large as all of them: it fits only where they merged back together.
struct CoalesceCase {
  const char* name;
  // Indexes into the parts array of the test, in the order in which they are freed.
  std::vector<int> freeOrder;
};

// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const CoalesceCase& c, std::ostream* os) { *os << c.name; }

class RegionCoalesce : public ::testing::TestWithParam<CoalesceCase> {};

TEST_P(RegionCoalesce, FreedNeighboursMerge) {
  const size_t used = plat::regionUsed();
  void* before = plat::lowAlloc(16);
  void* parts[3];
  for (void*& p : parts) p = plat::lowAlloc(kMB);
  // With both guards still allocated, the hole cannot grow into free space outside the three
  // parts, so a fit there proves that the parts themselves merged.
  void* after = plat::lowAlloc(16);
  ASSERT_TRUE(before && parts[0] && parts[1] && parts[2] && after);
  for (int i : GetParam().freeOrder) plat::lowFree(parts[i]);
  void* merged = plat::lowAlloc(3 * kMB);
  EXPECT_EQ(merged, parts[0]);
  plat::lowFree(merged);
  plat::lowFree(before);
  plat::lowFree(after);
  EXPECT_EQ(plat::regionUsed(), used);
}

// Forward joins each chunk to the free one before it, Backward to the one after it. MiddleLast
// frees 0 and 2 while 1 is still live, so freeing 1 has to join both sides at once.
INSTANTIATE_TEST_SUITE_P(Orders, RegionCoalesce,
                         ::testing::Values(CoalesceCase{"Forward", {0, 1, 2}},
                                           CoalesceCase{"Backward", {2, 1, 0}},
                                           CoalesceCase{"MiddleLast", {0, 2, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Region, FreedBlockIsReused) {
  void* a = plat::lowAlloc(2 * kMB);
  ASSERT_NE(a, nullptr);
  // Keeps the 2 MB hole separate from the free space behind it.
  void* guard = plat::lowAlloc(16);
  plat::lowFree(a);
  void* b = plat::lowAlloc(kMB);  // first fit: the hole a left
  EXPECT_EQ(b, a);
  plat::lowFree(b);
  plat::lowFree(guard);
}

TEST(Region, HeapCyclesGiveEverythingBack) {
  const size_t used = plat::regionUsed();
  for (int i = 0; i < 300; ++i) {
    void* objects = plat::lowAlloc(3 * kMB);
    void* data = plat::lowAlloc(5 * kMB);
    void* table = plat::lowCalloc(134, 24);
    // The length runs from 13 to 62 bytes, so the small block varies in size from round to round.
    void* text = plat::lowAlloc(size_t(13 + i % 50));
    ASSERT_TRUE(objects && data && table && text) << i;
    // Two different orders make the blocks merge with different neighbours in odd and even rounds.
    if (i % 2) {
      plat::lowFree(data);
      plat::lowFree(text);
      plat::lowFree(objects);
      plat::lowFree(table);
    } else {
      plat::lowFree(table);
      plat::lowFree(objects);
      plat::lowFree(text);
      plat::lowFree(data);
    }
  }
  EXPECT_EQ(plat::regionUsed(), used);
  // The space is one piece again: most of the region can be had at once.
  void* big = plat::lowAlloc(plat::regionSize() - used - 64 * 1024);
  EXPECT_NE(big, nullptr);
  plat::lowFree(big);
}

TEST(Region, RequestsTooLargeAreRefused) {
  const size_t used = plat::regionUsed();
  EXPECT_EQ(plat::lowAlloc(plat::regionSize()), nullptr);
  // Adding a header or rounding up such a size would wrap around to a small number, so the check
  // has to come before the arithmetic.
  EXPECT_EQ(plat::lowAlloc(SIZE_MAX), nullptr);
  EXPECT_EQ(plat::lowAlloc(SIZE_MAX - 8), nullptr);
  // Half of the range plus one, times 2, is exactly 2^64 and wraps to 0; 2^33 times 2^33 also
  // wraps to 0. An unchecked product would pass for a request of zero bytes.
  EXPECT_EQ(plat::lowCalloc(SIZE_MAX / 2 + 1, 2), nullptr);
  EXPECT_EQ(plat::lowCalloc(size_t(1) << 33, size_t(1) << 33), nullptr);
  EXPECT_EQ(plat::lowCalloc(3, SIZE_MAX / 2), nullptr);
  EXPECT_EQ(plat::regionUsed(), used);
  void* p = plat::lowCalloc(0, SIZE_MAX);  // zero bytes: a valid block
  EXPECT_NE(p, nullptr);
  plat::lowFree(p);
}

TEST(Region, CallocZeroes) {
  const size_t n = 64 * 1024;
  unsigned char* dirty = static_cast<unsigned char*>(plat::lowAlloc(n));
  ASSERT_NE(dirty, nullptr);
  // Fills the memory with a nonzero pattern, since untouched pages would read as zero anyway and
  // prove nothing.
  std::memset(dirty, 0xAB, n);
  void* guard = plat::lowAlloc(16);
  plat::lowFree(dirty);
  unsigned char* clean = static_cast<unsigned char*>(plat::lowCalloc(n / 8, 8));
  ASSERT_EQ(clean, dirty);  // the same memory, handed out again
  for (size_t i = 0; i < n; ++i) ASSERT_EQ(clean[i], 0) << i;
  plat::lowFree(clean);
  plat::lowFree(guard);
}

TEST(Region, BadFreesAreIgnored) {
  void* a = plat::lowAlloc(256);
  void* b = plat::lowAlloc(256);
  ASSERT_TRUE(a && b);
  const size_t used = plat::regionUsed();
  std::memset(b, 0, 256);
  int local = 0;
  plat::lowFree(nullptr);
  plat::lowFree(&local);                     // not in the region
  // Both inner addresses are multiples of 8, so alignment alone cannot tell them from real blocks.
  plat::lowFree(static_cast<char*>(b) + 8);  // inside a block
  plat::lowFree(static_cast<char*>(b) + 32);
  EXPECT_EQ(plat::regionUsed(), used);
  plat::lowFree(a);
  const size_t afterOne = plat::regionUsed();
  plat::lowFree(a);  // twice
  EXPECT_EQ(plat::regionUsed(), afterOne);
  plat::lowFree(b);
  plat::lowFree(b);  // twice, after merging with a
  // a and b have equal sizes, so both must give back the same amount. With 1000 in use and 700
  // after the first free, 1000 - 300 * 2 = 400 must remain; a double free that counted would go
  // lower.
  EXPECT_EQ(plat::regionUsed(), used - (used - afterOne) * 2);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(RegionDeathTest, UseAfterFreeIsReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // volatile keeps the compiler from dropping writes whose result is not read.
  volatile char* p = static_cast<char*>(plat::lowAlloc(64));
  ASSERT_NE(p, nullptr);
  void* guard = plat::lowAlloc(16);
  p[63] = 1;
  plat::lowFree(const_cast<char*>(p));
  EXPECT_DEATH(p[10] = 1, "use-after-poison");
  plat::lowFree(guard);
}
#endif

TEST(Region, ConcurrentAllocations) {
  const size_t used = plat::regionUsed();
  // Threads count their failures here, and the main thread checks the sum after joining them.
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &failures] {
      // A fixed seed per thread repeats the same sequence of sizes and choices in each run,
      // although the interleaving still varies.
      std::mt19937 rng(unsigned(t) * 7919u + 1);
      std::vector<std::pair<unsigned char*, size_t>> live;
      for (int i = 0; i < 400; ++i) {
        // An empty list forces an allocation, which also keeps the modulo by live.size() below
        // from dividing by zero. At most 8 * 16 * 20000 bytes, about 2.5 MB, are live, so a null
        // result counts as a failure.
        if (live.size() < 16 && (live.empty() || rng() % 3 != 0)) {
          size_t n = 1 + rng() % 20000;
          unsigned char* p = static_cast<unsigned char*>(plat::lowAlloc(n));
          if (!p) {
            ++failures;
            continue;
          }
          // The fill value differs per thread, so a block handed to two threads shows up as a
          // wrong byte at the start, middle or end.
          std::memset(p, t + 1, n);
          live.emplace_back(p, n);
        } else {
          size_t k = rng() % live.size();
          auto [p, n] = live[k];
          if (p[0] != t + 1 || p[n / 2] != t + 1 || p[n - 1] != t + 1) ++failures;
          plat::lowFree(p);
          live.erase(live.begin() + long(k));
        }
      }
      for (auto [p, n] : live) {
        if (p[n - 1] != t + 1) ++failures;
        plat::lowFree(p);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(plat::regionUsed(), used);
}

}  // namespace
