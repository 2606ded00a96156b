#include "runtime/memory_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "platform/region.h"
#include "runtime/heap_walker.h"
#include "runtime/runtime_fixture.h"

namespace {

using Block = MemoryManager::BlockView;

uint8_t* blockOf(const MemoryManager& h, const void* payload) {
  return static_cast<uint8_t*>(const_cast<void*>(payload)) - h.headerSize();
}
int32_t sizeWordOf(const void* block) {
  int32_t v;
  std::memcpy(&v, block, 4);
  return v;
}

// Runs fn on another thread; false when it has not finished within 5 s (it
// would be blocked on a lock the failed call kept).
bool completesOnAnotherThread(std::function<void()> fn) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> f = done->get_future();
  std::thread([fn, done] {
    fn();
    done->set_value();
  }).detach();
  return f.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
}

bool otherThreadCanLock(const MemoryManager& h) {
  auto locked = std::make_shared<bool>(false);
  bool finished = completesOnAnotherThread([&h, locked] {
    *locked = h.lock().tryEnter();
    if (*locked) h.lock().leave();
  });
  return finished && *locked;
}

// After a failure: the lock is free and another thread can allocate and
// free (the call may fail, but it must return).
void expectLockReleased(MemoryManager& h) {
  EXPECT_TRUE(otherThreadCanLock(h));
  EXPECT_TRUE(completesOnAnotherThread([&h] {
    if (void* p = h.allocate(4)) h.free(p);
  }));
}

struct HookState {
  int calls = 0;
  int lastFlags = -1;
  MemoryManager* heap = nullptr;  // probe its lock from inside the hook
  bool lockWasFree = false;
  void* release = nullptr;  // freed by the hook, as a collection would
};
HookState g_hook;

void recordingHook(int flags) {
  ++g_hook.calls;
  g_hook.lastFlags = flags;
  if (g_hook.heap) {
    g_hook.lockWasFree = otherThreadCanLock(*g_hook.heap);
    if (g_hook.release) g_hook.heap->free(g_hook.release);
    g_hook.release = nullptr;
  }
}

enum Kind { kFree, kOwned, kUnowned };
struct Piece {
  int32_t bytes;  // block size, header included
  Kind kind;
};

// Builds a heap of consecutive blocks (sizes adding up to the heap size),
// fills each payload with its own pattern, records owners (in low memory)
// for the owned ones and then frees the free ones.
class HeapTest : public ::testing::Test {
 protected:
  static constexpr int kSlots = 256;

  void SetUp() override {
    g_hook = HookState();
    MemoryManager::setCollectHook(&recordingHook);
    MemoryManager::setProcessHeaps(nullptr, nullptr);
    m_slots = static_cast<void**>(plat::lowCalloc(kSlots, sizeof(void*)));
    ASSERT_NE(m_slots, nullptr);
  }
  void TearDown() override {
    MemoryManager::setCollectHook(nullptr);
    MemoryManager::setProcessHeaps(nullptr, nullptr);
    plat::lowFree(m_slots);
  }

  void** slot() {
    EXPECT_LT(m_used, kSlots);
    return &m_slots[m_used++];
  }

  static uint8_t pattern(size_t piece, size_t k) { return uint8_t(piece * 37 + k + 1); }

  void build(MemoryManager& h, std::vector<Piece> pieces) {
    m_pieces = pieces;
    m_payload.assign(pieces.size(), nullptr);
    m_owner.assign(pieces.size(), nullptr);
    int64_t sum = 0;
    for (const Piece& p : pieces) sum += p.bytes;
    ASSERT_EQ(sum, h.heapSize());
    for (size_t i = 0; i < pieces.size(); ++i) {
      void* p = h.allocate(pieces[i].bytes - h.headerSize());
      ASSERT_NE(p, nullptr);
      ASSERT_EQ(sizeWordOf(blockOf(h, p)), -pieces[i].bytes) << "piece " << i;
      m_payload[i] = static_cast<uint8_t*>(p);
      for (int32_t k = 0; k < pieces[i].bytes - h.headerSize(); ++k) m_payload[i][k] = pattern(i, size_t(k));
      if (pieces[i].kind == kOwned) {
        m_owner[i] = slot();
        *m_owner[i] = p;
        h.setOwner(p, m_owner[i]);
      }
    }
    for (size_t i = 0; i < pieces.size(); ++i)
      if (pieces[i].kind == kFree) {
        ASSERT_EQ(h.free(m_payload[i]), 1);
      }
    ASSERT_TRUE(heapIsConsistent(h));
  }

  // Where piece i's payload is now (through its owner when it has one).
  uint8_t* now(size_t i) const {
    return m_owner[i] ? static_cast<uint8_t*>(*m_owner[i]) : m_payload[i];
  }
  ::testing::AssertionResult intact(const MemoryManager& h, size_t i) const {
    const uint8_t* p = now(i);
    for (int32_t k = 0; k < m_pieces[i].bytes - h.headerSize(); ++k)
      if (p[k] != pattern(i, size_t(k)))
        return ::testing::AssertionFailure() << "piece " << i << " byte " << k << " changed";
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult allUsedIntact(const MemoryManager& h) const {
    for (size_t i = 0; i < m_pieces.size(); ++i)
      if (m_pieces[i].kind != kFree)
        if (auto r = intact(h, i); !r) return r;
    return ::testing::AssertionSuccess();
  }

  void** m_slots = nullptr;
  int m_used = 0;
  std::vector<Piece> m_pieces;
  std::vector<uint8_t*> m_payload;
  std::vector<void**> m_owner;
};

TEST_F(HeapTest, CreatesOneFreeBlockWithAlignedBase) {
  for (bool movable : {false, true}) {
    MemoryManager h(1003, movable);  // rounded down to a multiple of 4
    EXPECT_EQ(h.heapSize(), 1000);
    EXPECT_EQ(h.headerSize(), movable ? 8 : 4);
    EXPECT_EQ(uintptr_t(h.base()) % 8, movable ? 0u : 4u);
    EXPECT_TRUE(plat::inRegion(h.base()));
    EXPECT_EQ(h.blockCount(), 1);
    EXPECT_EQ(h.freeCount(), 1);
    EXPECT_EQ(h.heapUsed(), 0);
    EXPECT_EQ(h.peakUsed(), 0);
    EXPECT_EQ(h.freeHead(), h.base());
    EXPECT_EQ(h.freeTail(), h.base());
    EXPECT_TRUE(heapIsConsistent(h));
  }
}

TEST_F(HeapTest, UnusableSizeGivesAnEmptyHeap) {
  MemoryManager::setCollectHook(nullptr);
  for (int32_t size : {-100, 0, 8}) {
    MemoryManager h(size, true);
    EXPECT_EQ(h.heapSize(), 0);
    EXPECT_EQ(h.blockCount(), 0);
    EXPECT_EQ(h.allocate(0), nullptr);
    int x = 0;
    EXPECT_EQ(h.free(&x), 0);
    EXPECT_FALSE(h.contains(h.base()));
    EXPECT_TRUE(heapIsConsistent(h));
  }
}

TEST_F(HeapTest, SmallRequestsTakeMinimumBlocks) {
  struct Case {
    bool movable;
    int64_t length;
    int32_t block;
  };
  const Case cases[] = {
      {false, 0, 12}, {false, 1, 12}, {false, 4, 12}, {false, 8, 12}, {false, 9, 16},
      {true, 0, 12},  {true, 3, 12},  {true, 4, 12},  {true, 5, 16},  {true, 100, 108},
      {false, 100, 104},
  };
  for (const Case& c : cases) {
    MemoryManager h(1024, c.movable);
    void* p = h.allocate(c.length);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(blockOf(h, p), h.base());
    EXPECT_EQ(sizeWordOf(h.base()), -c.block) << c.movable << " " << c.length;
    EXPECT_EQ(h.blockSize(p), c.block - h.headerSize());
    EXPECT_EQ(h.heapUsed(), c.block);
    EXPECT_TRUE(heapIsConsistent(h));
  }
}

// A free block at most header + 32 bytes larger than the need is used
// whole; a larger one is split and its rest stays free in its place.
TEST_F(HeapTest, SplitsOnlyWhenTheRestExceedsHeaderPlus32) {
  struct Case {
    bool movable;
    int32_t hole;
    bool whole;
  };
  const Case cases[] = {{false, 140, true}, {false, 144, false}, {true, 148, true}, {true, 152, false}};
  for (const Case& c : cases) {
    MemoryManager h(1024, c.movable);
    // The hole, a fence, and a larger free rest after it.
    build(h, {{c.hole, kFree}, {20, kUnowned}, {1024 - c.hole - 20, kFree}});
    int32_t need = c.movable ? 108 : 104;
    int32_t blocks = h.blockCount();
    int32_t frees = h.freeCount();
    void* p = h.allocate(100);
    ASSERT_EQ(p, m_payload[0]) << "the hole is the best fit";
    if (c.whole) {
      EXPECT_EQ(sizeWordOf(h.base()), -c.hole);
      EXPECT_EQ(h.blockCount(), blocks);
      EXPECT_EQ(h.freeCount(), frees - 1);
      EXPECT_EQ(h.heapUsed(), 20 + c.hole);
    } else {
      EXPECT_EQ(sizeWordOf(h.base()), -need);
      EXPECT_EQ(sizeWordOf(h.base() + need), c.hole - need);
      EXPECT_EQ(h.freeHead(), h.base() + need);
      EXPECT_EQ(h.blockCount(), blocks + 1);
      EXPECT_EQ(h.freeCount(), frees);
      EXPECT_EQ(h.heapUsed(), 20 + need);
    }
    EXPECT_TRUE(heapIsConsistent(h));
  }
}

TEST_F(HeapTest, BestFitTakesSmallestThenLowestAddress) {
  MemoryManager h(2048, false);
  build(h, {{200, kUnowned}, {20, kUnowned}, {120, kUnowned}, {20, kUnowned}, {160, kUnowned},
            {20, kUnowned}, {120, kUnowned}, {20, kUnowned}, {1368, kUnowned}});
  // Freed in an order unrelated to address or size.
  for (size_t i : {6, 4, 2, 0}) ASSERT_EQ(h.free(m_payload[i]), 1);
  ASSERT_TRUE(heapIsConsistent(h));

  EXPECT_EQ(h.allocate(116), m_payload[2]) << "exact fit, lower of two equals";
  EXPECT_EQ(h.allocate(116), m_payload[6]) << "exact fit, the other one";
  EXPECT_EQ(h.allocate(140), m_payload[4]) << "160 fits better than 200";
  EXPECT_EQ(h.allocate(140), m_payload[0]);
  EXPECT_EQ(h.allocate(140), nullptr) << "nothing left";
  EXPECT_TRUE(heapIsConsistent(h));
}

TEST_F(HeapTest, FreeCoalescesWithNeighbours) {
  MemoryManager h(1024, true);
  build(h, {{100, kUnowned}, {60, kUnowned}, {80, kUnowned}, {40, kUnowned}, {744, kFree}});
  // Next neighbour only: block 3 joins the free rest.
  ASSERT_EQ(h.free(m_payload[3]), 1);
  EXPECT_EQ(h.freeHead(), blockOf(h, m_payload[3]));
  EXPECT_EQ(sizeWordOf(blockOf(h, m_payload[3])), 784);
  ASSERT_TRUE(heapIsConsistent(h));
  // Previous neighbour only: block 1 after free block 0.
  ASSERT_EQ(h.free(m_payload[0]), 1);
  ASSERT_EQ(h.free(m_payload[1]), 1);
  EXPECT_EQ(sizeWordOf(h.base()), 160);
  ASSERT_TRUE(heapIsConsistent(h));
  // Both: the block between two free blocks leaves one free block. The
  // freed block counts as free (+1), then the two merges take two off both
  // counts: three blocks become one, two free blocks become one.
  int32_t blocks = h.blockCount();
  int32_t frees = h.freeCount();
  ASSERT_EQ(frees, 2);
  ASSERT_EQ(h.free(m_payload[2]), 1);
  EXPECT_EQ(h.blockCount(), blocks - 2);
  EXPECT_EQ(h.freeCount(), frees + 1 - 2);
  EXPECT_EQ(sizeWordOf(h.base()), 1024);
  EXPECT_EQ(h.heapUsed(), 0);
  EXPECT_TRUE(heapIsConsistent(h));
}

TEST_F(HeapTest, FreeRejectsWhatItDidNotHandOut) {
  MemoryManager h(1024, true);
  MemoryManager other(256, true);
  void* a = h.allocate(40);
  void* b = h.allocate(40);
  void* c = h.allocate(40);
  int stackVar = 0;
  EXPECT_EQ(h.free(&stackVar), 0);
  EXPECT_EQ(h.free(other.allocate(8)), 0);
  EXPECT_EQ(h.free(nullptr), 0);
  EXPECT_FALSE(h.contains(h.base() + h.heapSize()));
  EXPECT_TRUE(h.contains(h.base()));
  EXPECT_EQ(h.blockSize(&stackVar), 0);

  ASSERT_EQ(h.free(b), 1);
  LogCapture log;
  EXPECT_EQ(h.free(b), -1) << "second free";
  ASSERT_EQ(h.free(a), 1);
  EXPECT_EQ(h.free(b), -1) << "inside the merged free block";
  EXPECT_EQ(h.free(static_cast<uint8_t*>(c) + 2), -1) << "not a payload";
  EXPECT_EQ(h.blockSize(b), 0);
  EXPECT_TRUE(log.contains("MemoryManager::free"));
  EXPECT_TRUE(heapIsConsistent(h));
  EXPECT_EQ(h.heapUsed(), 48);
}

TEST_F(HeapTest, PeakFollowsHighestUse) {
  MemoryManager h(1024, false);
  void* a = h.allocate(100);
  void* b = h.allocate(200);
  ASSERT_TRUE(a && b);
  h.free(a);
  h.free(b);
  EXPECT_EQ(h.heapUsed(), 0);
  EXPECT_EQ(h.peakUsed(), 104 + 204);
  h.allocate(20);
  EXPECT_EQ(h.peakUsed(), 104 + 204);
}

TEST_F(HeapTest, ObjectHeapFailureCollectsThenLogsAndReturnsNull) {
  MemoryManager h(512, false);
  build(h, {{200, kUnowned}, {100, kFree}, {212, kUnowned}});
  g_hook.heap = &h;
  LogCapture log;
  EXPECT_EQ(h.allocate(200), nullptr);
  EXPECT_EQ(g_hook.calls, 1);
  EXPECT_EQ(g_hook.lastFlags, 9);
  EXPECT_TRUE(g_hook.lockWasFree) << "the collection runs outside the heap lock";
  EXPECT_TRUE(log.contains("totalFragmentSizeNeeded=204 m_heapUsed=412 m_heapSize=512"));
  expectLockReleased(h);
  EXPECT_TRUE(heapIsConsistent(h));
}

TEST_F(HeapTest, RetriesAfterTheCollectionFreesMemory) {
  for (bool movable : {false, true}) {
    MemoryManager h(512, movable);
    build(h, {{200, kUnowned}, {100, kFree}, {212, kUnowned}});
    g_hook = HookState();
    g_hook.heap = &h;
    g_hook.release = m_payload[0];  // garbage the collection finds
    void* p = h.allocate(150);
    EXPECT_EQ(p, m_payload[0]);
    EXPECT_EQ(g_hook.calls, 1);
    EXPECT_TRUE(g_hook.lockWasFree);
    EXPECT_TRUE(heapIsConsistent(h));
  }
}

TEST_F(HeapTest, NoCollectHookStillFailsCleanly) {
  MemoryManager::setCollectHook(nullptr);
  MemoryManager h(256, false);
  EXPECT_EQ(h.allocate(300), nullptr);
  EXPECT_TRUE(heapIsConsistent(h));
}

// Free 100, 108 and 80 with a 60-byte run between the first two: only
// merging the pair (moving the run into the 80-byte block) gives 260 bytes.
const std::vector<Piece> kMergeShape = {{100, kFree},  {60, kOwned}, {108, kFree},
                                        {400, kOwned}, {80, kFree},  {276, kOwned}};

TEST_F(HeapTest, DataHeapRefusesWithoutCompactingWhenTooLittleIsFree) {
  MemoryManager h(1024, true);
  build(h, kMergeShape);
  std::vector<Block> before = heapBlocks(h);
  LogCapture log;
  // need 288 + used 736 = 1024: refused although all free bytes together
  // would be exactly enough.
  EXPECT_EQ(h.allocate(280), nullptr);
  EXPECT_EQ(g_hook.calls, 1);
  EXPECT_TRUE(log.contains("totalFragmentSizeNeeded=288 m_heapUsed=736 m_heapSize=1024"));
  std::vector<Block> after = heapBlocks(h);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].block, before[i].block);
    EXPECT_EQ(after[i].sizeWord, before[i].sizeWord);
  }
  for (size_t i : {1, 3, 5}) EXPECT_EQ(now(i), m_payload[i]) << "nothing moved";
  EXPECT_TRUE(allUsedIntact(h));
  expectLockReleased(h);
}

TEST_F(HeapTest, MergingPassMovesTheRunBetweenTwoFreeBlocks) {
  MemoryManager h(1024, true);
  build(h, kMergeShape);
  void* p = h.allocate(252);  // need 260
  ASSERT_EQ(p, m_payload[0]) << "the first block of the merged pair";
  EXPECT_EQ(sizeWordOf(blockOf(h, p)), -268) << "100 + 60 + 108, used whole";
  EXPECT_EQ(now(1), m_payload[4]) << "the run went into the 80-byte block";
  EXPECT_EQ(sizeWordOf(blockOf(h, now(1))), -80) << "and fills it";
  EXPECT_EQ(now(3), m_payload[3]);
  EXPECT_EQ(now(5), m_payload[5]);
  EXPECT_TRUE(allUsedIntact(h));
  EXPECT_EQ(h.freeCount(), 0);
  EXPECT_EQ(h.blockCount(), 4);
  EXPECT_TRUE(heapIsConsistent(h));
}

// No pair of free blocks can be merged (no destination for any run), but
// the 120-byte block grows to 260 when the two 40-byte blocks after it move
// into the two 52-byte blocks.
const std::vector<Piece> kGrowShape = {{120, kFree}, {40, kOwned},  {40, kOwned},
                                       {60, kFree},  {300, kOwned}, {52, kFree},
                                       {300, kOwned}, {52, kFree},  {236, kOwned}};

TEST_F(HeapTest, GrowingPassMovesTheBlocksAfterTheLargestFreeBlock) {
  MemoryManager h(1200, true);
  build(h, kGrowShape);
  void* p = h.allocate(252);  // need 260
  ASSERT_EQ(p, m_payload[0]);
  EXPECT_EQ(sizeWordOf(blockOf(h, p)), -260);
  EXPECT_EQ(now(1), m_payload[5]) << "first of the two equal destinations";
  EXPECT_EQ(now(2), m_payload[7]);
  EXPECT_EQ(sizeWordOf(blockOf(h, now(1))), -52);
  EXPECT_EQ(sizeWordOf(blockOf(h, now(2))), -52);
  for (size_t i : {4, 6, 8}) EXPECT_EQ(now(i), m_payload[i]);
  EXPECT_TRUE(allUsedIntact(h));
  EXPECT_EQ(h.freeCount(), 0);
  EXPECT_TRUE(heapIsConsistent(h));
}

// A block compaction cannot rewrite the owner of keeps its place: no owner
// recorded, an owner the heap cannot record (above 4 GB, inside the data
// heap), or an owner variable that no longer holds the block.
TEST_F(HeapTest, BlocksWithoutAUsableOwnerArePinned) {
  enum Way { kNone, kStack, kInHeap, kStale };
  for (Way way : {kNone, kStack, kInHeap, kStale}) {
    SCOPED_TRACE(int(way));
    MemoryManager h(1024, true);
    std::vector<Piece> shape = kMergeShape;
    shape[1].kind = kUnowned;
    build(h, shape);
    void* stackOwner = m_payload[1];
    void** staleSlot = nullptr;
    if (way == kStack) {
      h.setOwner(m_payload[1], &stackOwner);
    } else if (way == kInHeap) {
      // The first word of another buffer of this heap (restored after).
      uint8_t saved[sizeof(void*)];
      std::memcpy(saved, m_payload[5], sizeof saved);
      std::memcpy(m_payload[5], &m_payload[1], sizeof(void*));
      h.setOwner(m_payload[1], m_payload[5]);
      std::memcpy(m_payload[5], saved, sizeof saved);
    } else if (way == kStale) {
      staleSlot = slot();
      *staleSlot = m_payload[1];
      h.setOwner(m_payload[1], staleSlot);
      *staleSlot = m_payload[3];  // the variable moved on to another buffer
    }
    if (way != kStale) {
      EXPECT_EQ(heapBlocks(h)[1].word1, 0u) << "no owner recorded";
    }
    void* p = h.allocate(252);
    EXPECT_EQ(p, nullptr) << "the only mergeable pair is blocked by the pinned run";
    EXPECT_EQ(now(1), m_payload[1]);
    EXPECT_EQ(sizeWordOf(blockOf(h, m_payload[1])), -60);
    EXPECT_TRUE(allUsedIntact(h));
    EXPECT_EQ(stackOwner, m_payload[1]);
    if (staleSlot) {
      EXPECT_EQ(*staleSlot, m_payload[3]) << "a stale owner is never written";
    }
    EXPECT_TRUE(heapIsConsistent(h, way != kStale));
    expectLockReleased(h);
  }
}

TEST_F(HeapTest, MergingPassWorksAroundAPinnedBlock) {
  MemoryManager h(1024, true);
  // The best pair (scores 180) has a pinned 20-byte block between them; the
  // next (160) has a movable 40-byte one.
  build(h, {{100, kFree}, {20, kUnowned}, {100, kFree}, {40, kOwned}, {100, kFree},
            {300, kOwned}, {80, kFree}, {284, kOwned}});
  void* p = h.allocate(224);  // need 232
  ASSERT_EQ(p, m_payload[2]);
  EXPECT_EQ(now(1), m_payload[1]);
  EXPECT_EQ(now(3), m_payload[6]);
  EXPECT_TRUE(allUsedIntact(h));
  EXPECT_TRUE(heapIsConsistent(h));
}

TEST_F(HeapTest, SetOwnerRecordsOnlyInTheDataHeap) {
  MemoryManager objects(256, false);
  auto* o = static_cast<uint32_t*>(objects.allocate(8));
  o[0] = 0x12345678;
  objects.setOwner(o, slot());
  EXPECT_EQ(o[0], 0x12345678u) << "word 1 of an object block is payload";

  MemoryManager data(256, true);
  void* p = data.allocate(8);
  void** owner = slot();
  *owner = p;
  data.setOwner(p, owner);
  EXPECT_EQ(heapBlocks(data)[0].word1, plat::toWord(owner));
  data.setOwner(p, nullptr);
  EXPECT_EQ(heapBlocks(data)[0].word1, 0u);
  int outside = 0;
  data.setOwner(&outside, owner);  // not a data-heap block: nothing happens
  EXPECT_TRUE(heapIsConsistent(data));
}

TEST_F(HeapTest, OversizedOrNegativeRequestsAreRefused) {
  for (bool movable : {false, true}) {
    MemoryManager h(1024, movable);
    const int64_t refused[] = {-1, -4, INT64_MIN, int64_t(INT32_MAX), int64_t(INT32_MAX) - 4,
                               int64_t(UINT32_MAX), int64_t(UINT32_MAX) - 8, INT64_MAX};
    for (int64_t length : refused) {
      LogCapture log;
      EXPECT_EQ(h.allocate(length), nullptr) << length;
      EXPECT_TRUE(log.contains("refused")) << length;
    }
    EXPECT_EQ(g_hook.calls, 0) << "refused at once, no collection";
    EXPECT_EQ(h.heapUsed(), 0);
    expectLockReleased(h);
    // The largest representable need is an ordinary failure.
    EXPECT_EQ(h.allocate(int64_t(INT32_MAX) - 3 - h.headerSize()), nullptr);
    EXPECT_EQ(g_hook.calls, 1);
    EXPECT_TRUE(heapIsConsistent(h));
    g_hook = HookState();
  }
}

TEST_F(HeapTest, AllocateBufferRoundsZeroesAndFallsBack) {
  MemoryManager objects(1024, false);
  MemoryManager data(512, true);
  MemoryManager::setProcessHeaps(&objects, &data);

  // Dirty the memory a buffer will reuse.
  void* dirty = data.allocate(96);
  std::memset(dirty, 0xAB, 96);
  data.free(dirty);

  struct Case {
    int64_t n;
    int32_t payload;
  };
  for (Case c : {Case{0, 8}, Case{1, 8}, Case{8, 8}, Case{9, 16}, Case{90, 96}}) {
    auto* p = static_cast<uint8_t*>(allocateBuffer(c.n));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(data.contains(p));
    EXPECT_EQ(uintptr_t(p) % 8, 0u);
    EXPECT_EQ(data.blockSize(p), c.payload) << c.n;
    for (int32_t k = 0; k < c.payload; ++k) ASSERT_EQ(p[k], 0) << c.n;
    EXPECT_NE(freeBuffer(p), 0);
  }
  EXPECT_EQ(data.heapUsed(), 0);

  // Too big for the data heap: zeroed memory from the low region.
  size_t regionBefore = plat::regionUsed();
  auto* big = static_cast<uint8_t*>(allocateBuffer(1000));
  ASSERT_NE(big, nullptr);
  EXPECT_FALSE(data.contains(big));
  EXPECT_TRUE(plat::inRegion(big));
  for (int k = 0; k < 1000; ++k) ASSERT_EQ(big[k], 0);
  EXPECT_GT(plat::regionUsed(), regionBefore);
  EXPECT_EQ(freeBuffer(big), 0) << "no heap took it";
  EXPECT_EQ(plat::regionUsed(), regionBefore) << "given back to the region";

  // freeBuffer routes an object-heap block to the object heap.
  void* obj = objects.allocate(20);
  ASSERT_NE(obj, nullptr);
  EXPECT_NE(freeBuffer(obj), 0);
  EXPECT_EQ(objects.heapUsed(), 0);
  EXPECT_EQ(freeBuffer(nullptr), 0);

  // Refused lengths get no fallback either.
  for (int64_t n : {int64_t(-1), int64_t(INT32_MAX), int64_t(INT32_MAX) - 7, INT64_MAX}) {
    EXPECT_EQ(allocateBuffer(n), nullptr) << n;
  }
  EXPECT_EQ(plat::regionUsed(), regionBefore);

  // Without process heaps everything comes from the region.
  MemoryManager::setProcessHeaps(nullptr, nullptr);
  void* loose = allocateBuffer(16);
  ASSERT_NE(loose, nullptr);
  EXPECT_FALSE(data.contains(loose));
  EXPECT_EQ(freeBuffer(loose), 0);
  EXPECT_EQ(plat::regionUsed(), regionBefore);
  EXPECT_TRUE(heapIsConsistent(data));
  EXPECT_TRUE(heapIsConsistent(objects));
}

// The best fit of the list walk: smallest block of at least need bytes,
// first of equals in address order.
uint8_t* walkBestFit(const MemoryManager& h, int32_t need) {
  const uint8_t* best = nullptr;
  int32_t bestSize = 0;
  h.forEachFreeBlock([&](const Block& v) {
    if (v.sizeWord < need || (best && v.sizeWord >= bestSize)) return true;
    best = v.block;
    bestSize = v.sizeWord;
    return v.sizeWord != need;
  });
  return const_cast<uint8_t*>(best);
}

// Random allocations and frees with owners and contents: each allocation
// that the heap can serve without compaction must give the walk's best fit;
// compaction must keep every owner and byte; all invariants hold throughout.
using LengthFn = std::function<int32_t(std::mt19937&)>;
LengthFn upTo(int32_t maxLen) {
  return [maxLen](std::mt19937& rng) { return int32_t(rng() % uint32_t(maxLen)); };
}
// Mostly small multiples of 8 (as allocateBuffer and the object manager
// ask), now and then a large buffer.
LengthFn mostlySmall(int32_t largeMax) {
  return [largeMax](std::mt19937& rng) {
    return rng() % 4 != 0 ? int32_t(8 * (rng() % 16)) : int32_t(rng() % uint32_t(largeMax));
  };
}

void randomWorkout(MemoryManager& h, void** slots, int nSlots, int steps, const LengthFn& length,
                   int checkEvery, uint32_t seed, int* compactions) {
  std::mt19937 rng(seed);
  std::vector<int32_t> len(size_t(nSlots), 0);
  auto fill = [&](int i) {
    auto* p = static_cast<uint8_t*>(slots[i]);
    for (int32_t k = 0; k < len[size_t(i)]; ++k) p[k] = uint8_t(i * 7 + k);
  };
  auto check = [&](int i) {
    auto* p = static_cast<uint8_t*>(slots[i]);
    for (int32_t k = 0; k < len[size_t(i)]; ++k)
      if (p[k] != uint8_t(i * 7 + k)) return false;
    return true;
  };
  for (int step = 0; step < steps; ++step) {
    int i = int(rng() % uint32_t(nSlots));
    if (slots[i]) {
      ASSERT_EQ(h.free(slots[i]), 1);
      slots[i] = nullptr;
    } else {
      int32_t n = length(rng);
      int32_t need = h.headerSize() + ((n + 3) & ~3);
      if (need < 12) need = 12;
      uint8_t* expected = walkBestFit(h, need);
      void* p = h.allocate(n);
      if (expected) {
        ASSERT_EQ(p, expected + h.headerSize()) << "step " << step;
      } else if (p) {
        ASSERT_TRUE(h.movable()) << "only the data heap can make room";
        ++*compactions;
      }
      if (p) {
        slots[i] = p;
        len[size_t(i)] = n;
        fill(i);
        if (h.movable()) h.setOwner(p, &slots[i]);
      }
    }
    if (step % checkEvery == 0) {
      ASSERT_TRUE(heapIsConsistent(h)) << "step " << step;
      for (int j = 0; j < nSlots; ++j)
        if (slots[j]) {
          ASSERT_TRUE(check(j)) << "slot " << j << " step " << step;
        }
    }
  }
  for (int j = 0; j < nSlots; ++j)
    if (slots[j]) {
      ASSERT_TRUE(check(j));
      h.free(slots[j]);
      slots[j] = nullptr;
    }
  EXPECT_EQ(h.heapUsed(), 0);
  EXPECT_EQ(h.blockCount(), 1);
  EXPECT_TRUE(heapIsConsistent(h));
}

TEST_F(HeapTest, RandomWorkoutMatchesTheListWalkAndKeepsInvariants) {
  MemoryManager::setCollectHook(nullptr);
  for (bool movable : {false, true}) {
    for (int mix = 0; mix < 2; ++mix) {
      MemoryManager h(4096, movable);
      int compactions = 0;
      randomWorkout(h, m_slots, 48, 6000, mix == 0 ? upTo(300) : mostlySmall(600), 1,
                    uint32_t(7 + mix * 2 + movable), &compactions);
      if (movable) {
        EXPECT_GT(compactions, 0) << "the workout reaches compaction";
      }
    }
  }
}

TEST_F(HeapTest, RealHeapSizes) {
  MemoryManager::setCollectHook(nullptr);
  MemoryManager objects(0x300000, false);
  MemoryManager data(0x500000, true);
  EXPECT_EQ(uintptr_t(objects.base()) % 8, 4u);
  EXPECT_EQ(uintptr_t(data.base()) % 8, 0u);
  // Blocks whose sizes are multiples of 8 give 8-aligned payloads.
  void* o1 = objects.allocate(20);
  void* o2 = objects.allocate(44);
  void* d1 = data.allocate(24);
  void* d2 = data.allocate(40);
  for (void* p : {o1, o2, d1, d2}) EXPECT_EQ(uintptr_t(p) % 8, 0u);
  for (void* p : {o1, o2}) objects.free(p);
  for (void* p : {d1, d2}) data.free(p);
  // The whole heap in one block, and back.
  for (MemoryManager* h : {&objects, &data}) {
    void* all = h->allocate(h->heapSize() - h->headerSize());
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(h->freeCount(), 0);
    EXPECT_EQ(h->freeHead(), nullptr);
    EXPECT_EQ(h->allocate(0), nullptr);
    EXPECT_EQ(h->free(all), 1);
    EXPECT_EQ(h->freeCount(), 1);
    EXPECT_TRUE(heapIsConsistent(*h));
  }
  int compactions = 0;
  randomWorkout(data, m_slots, kSlots, 20000, mostlySmall(40000), 500, 3u, &compactions);
  randomWorkout(objects, m_slots, kSlots, 20000, mostlySmall(30000), 500, 5u, &compactions);
  randomWorkout(data, m_slots, kSlots, 4000, upTo(100000), 200, 9u, &compactions);
}

TEST_F(HeapTest, ThreadsShareAHeap) {
  MemoryManager::setCollectHook(nullptr);
  MemoryManager h(1 << 20, true);
  constexpr int kThreads = 4;
  std::vector<std::thread> threads;
  std::vector<int> bad(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&h, &bad, t] {
      std::mt19937 rng{uint32_t(t)};
      std::vector<uint8_t*> mine(32, nullptr);
      for (int step = 0; step < 20000; ++step) {
        size_t i = rng() % mine.size();
        if (mine[i]) {
          for (int k = 0; k < 16; ++k)
            if (mine[i][k] != uint8_t(t * 16 + k)) ++bad[size_t(t)];
          h.free(mine[i]);
          mine[i] = nullptr;
        } else {
          mine[i] = static_cast<uint8_t*>(h.allocate(16 + rng() % 200));
          if (!mine[i]) continue;
          for (int k = 0; k < 16; ++k) mine[i][k] = uint8_t(t * 16 + k);
        }
      }
      for (uint8_t* p : mine)
        if (p) h.free(p);
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(bad[size_t(t)], 0);
  EXPECT_EQ(h.heapUsed(), 0);
  EXPECT_TRUE(heapIsConsistent(h));
}

}  // namespace
