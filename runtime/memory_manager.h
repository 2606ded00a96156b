// The runtime's two managed heaps and the buffer helpers built on them.
//
// A MemoryManager is one gapless run of blocks carved from the low region
// (below 4 GB, so every block address fits a 32-bit word exactly). Each
// block starts with 32-bit words:
//
//   word 0  size in bytes, header included: positive when free, negative
//           (minus the size) when used
//   word 1  free: previous free block (lower address), 0 when none
//           used, data heap: the owner, the address of the one pointer
//           variable that holds the payload address, 0 when none
//           used, object heap: first word of the payload
//   word 2  free: next free block (higher address), 0 when none
//
// The object heap (not movable) has 4-byte headers and never moves a block.
// The data heap (movable) has 8-byte headers; when it cannot serve a
// request although enough bytes are free in total it compacts, moving used
// blocks and rewriting their owner variables. So in the data heap only the
// owner variable may hold a payload address across any allocation in that
// heap.
//
// A used data-heap block is moved only when its owner is recorded and the
// owner variable still holds the block's payload address. Any other block
// is pinned: compaction works around it. setOwner records nothing for an
// owner variable whose address does not fit 32 bits (a stack variable) or
// that lies inside the data heap itself, so such blocks stay pinned too.
//
// Alignment: allocate rounds lengths to 4 bytes only. The object heap's
// base is 4 (mod 8) and the data heap's is 0 (mod 8), so a caller that
// keeps its block sizes multiples of 8 gets 8-byte aligned payloads (block
// + 4 in the object heap, block + 8 in the data heap). allocateBuffer does
// so for the data heap (lengths rounded up to 8, at least 8), which 64-bit
// array elements need; the object manager does the same for objects.
//
// Every operation takes the heap's lock (recursive). The collection hook is
// always called with the lock released. Compaction runs through the
// compaction hook, which the runtime installs to run it with every other
// registered thread stopped at a safe point (a parking point other than the
// wait for a lock; see runtime/threads.h): no other thread is then between
// fetching a payload address from its owner and its next parking point, so
// a thread may read a buffer through a raw pointer until it next sleeps,
// waits or blocks. The allocating thread itself must hold no payload
// address across its allocation. When the other threads cannot all be had
// at safe points, the compaction is put off and the request fails (the
// buffer helpers then fall back to the low region). A caller that holds the
// data heap's lock (a pin around raw pointers) never compacts in its own
// allocation.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/sync.h"

class MemoryManager {
 public:
  // A heap of size bytes (rounded down to a multiple of 4). movable selects
  // the data heap's kind (8-byte headers, owner words, compaction). When the
  // size is below one block or the memory cannot be had, the heap is empty
  // (logged) and every allocation fails.
  MemoryManager(int32_t size, bool movable);
  ~MemoryManager();
  MemoryManager(const MemoryManager&) = delete;
  MemoryManager& operator=(const MemoryManager&) = delete;

  // Payload of at least length bytes, not zeroed, or null. A negative
  // length, or one whose block size would not fit a positive 32-bit size
  // word, is refused at once (logged, no collection). Otherwise, when no
  // free block fits, the collection hook runs (flags 9, lock released) and
  // the data heap then compacts; a request that still cannot be served logs
  // "totalFragmentSizeNeeded=%d m_heapUsed=%d m_heapSize=%d".
  void* allocate(int64_t length);
  // 1 when payload was a used block of this heap and is now free; 0 when the
  // pointer lies outside this heap (nothing happens); -1 when it lies inside
  // but is not the payload of a used block (a second free, a pointer into a
  // free block): logged, nothing happens.
  int free(void* payload);
  // Data heap only: records ownerVariable, the address of the pointer
  // variable that holds payload, as the block's owner (null clears it).
  // Records nothing for a payload outside the heap (a fallback buffer);
  // records 0 (block pinned) for an owner variable above 4 GB or inside the
  // data heap.
  void setOwner(void* payload, void* ownerVariable);
  // Payload size of the block when p is the payload of a used block of
  // this heap, else 0.
  int32_t blockSize(const void* p) const;
  // Whether p lies inside [base, base + size).
  bool contains(const void* p) const;

  // Process-wide registration points. setCollectHook: called with flags 9
  // by allocate when no block fits (the collector installs it). The heaps
  // used by allocateBuffer and freeBuffer (null: straight to the fallback).
  using CollectHook = void (*)(int flags);
  static void setCollectHook(CollectHook hook);
  // setCompactionHook: runs work(ctx) with every other thread stopped at a
  // safe point; false when that could not be had (work did not run).
  // Without a hook the compaction runs on the allocating thread at once.
  using CompactionHook = bool (*)(void (*work)(void* ctx), void* ctx);
  static void setCompactionHook(CompactionHook hook);
  static void setProcessHeaps(MemoryManager* objectHeap, MemoryManager* dataHeap);
  static MemoryManager* processObjectHeap();
  static MemoryManager* processDataHeap();

  // Read-only inspection (debug report and dump, tests). The counters are
  // read under the lock; the visitors hold it while they walk.
  uint8_t* base() const { return m_base; }
  int32_t heapSize() const { return m_heapSize; }
  int32_t headerSize() const { return m_headerSize; }
  bool movable() const { return m_movable != 0; }
  uint8_t* freeHead() const;
  uint8_t* freeTail() const;
  int32_t blockCount() const;
  int32_t freeCount() const;
  int32_t heapUsed() const;
  int32_t peakUsed() const;
  plat::CriticalSection& lock() const { return m_lock; }

  struct BlockView {
    const uint8_t* block;
    int32_t sizeWord;  // positive free, negative used
    uint32_t word1;    // free: previous free block; used: owner (data heap)
    uint32_t word2;    // free: next free block
  };
  // Every block in address order; stops early when the visitor returns
  // false. A corrupt size word ends the walk.
  template <class Visitor>
  void forEachBlock(Visitor&& visit) const {
    plat::Lock held(m_lock);
    const uint8_t* end = m_base + m_heapSize;
    for (const uint8_t* b = m_base; b && b < end;) {
      BlockView v = view(b);
      if (!visit(v)) return;
      int64_t s = v.sizeWord < 0 ? -int64_t(v.sizeWord) : int64_t(v.sizeWord);
      if (s < 12 || s > end - b) return;
      b += s;
    }
  }
  // The free list from the head, following the next links.
  template <class Visitor>
  void forEachFreeBlock(Visitor&& visit) const {
    plat::Lock held(m_lock);
    for (const uint8_t* b = m_freeHead; b;) {
      BlockView v = view(b);
      if (!visit(v)) return;
      b = reinterpret_cast<const uint8_t*>(uintptr_t(v.word2));
    }
  }

 private:
  struct FitIndex;

  static BlockView view(const uint8_t* b) {
    BlockView v;
    v.block = b;
    std::memcpy(&v.sizeWord, b, 4);
    std::memcpy(&v.word1, b + 4, 4);
    std::memcpy(&v.word2, b + 8, 4);
    return v;
  }

  // The free block of the best fit for need: the smallest of at least need
  // bytes, the lowest address among equals; null when none. position
  // receives its place in the index.
  uint8_t* bestFit(int32_t need, int32_t* position = nullptr) const;
  // bestFit ignoring the free blocks ex1 and ex2 (either may be null):
  // compaction's destinations.
  uint8_t* bestFitExcluding(int32_t need, uint8_t* ex1, uint8_t* ex2);
  // Takes need bytes of the free block (split, or used whole when the rest
  // would be at most header + 32 bytes). Returns the used block's size.
  // position: the block's place in the index when known, else -1.
  int32_t takeBlock(uint8_t* block, int32_t need, int32_t position = -1);
  // Returns a used block of size bytes to the free list and coalesces;
  // prev is the free block below it (null when none).
  void releaseBlock(uint8_t* block, int32_t size, uint8_t* prev);
  // The free block at the highest address at or below block, or null.
  uint8_t* freeBlockAtOrBelow(const uint8_t* block) const;
  // The block of payload p when its header reads as a used block (cheap),
  // or null. usedBlockOf also checks p does not lie inside a free block and
  // gives the free block below it.
  uint8_t* usedBlockHeader(const void* p) const;
  uint8_t* usedBlockOf(const void* p, uint8_t** freeBelow) const;
  // Whether compaction may move the used block: owner recorded and the
  // owner variable holds the payload address.
  bool isMovable(const uint8_t* block) const;
  bool runMovable(const uint8_t* from, const uint8_t* to) const;
  // Moves the run of used blocks [src, src + len) into the free block dest,
  // rewriting owners, and frees the run's old place.
  void moveRun(uint8_t* src, int32_t len, uint8_t* dest);
  // Compaction pass A: merges pairs of neighbouring free blocks by moving
  // the used run between them elsewhere. Pass B: grows the largest free
  // block by moving the used blocks after it elsewhere. Both return a free
  // block of at least need bytes, or null; at most 20 rounds each.
  uint8_t* compactByMerging(int32_t need);
  uint8_t* compactByGrowing(int32_t need);
  // The data heap's last step for need bytes: compaction through the hook,
  // then the block taken; the payload or null (logged).
  void* allocateByCompacting(int32_t need);

  uint8_t* m_base;
  uint8_t* m_freeHead;
  uint8_t* m_freeTail;
  int32_t m_heapSize;
  int32_t m_blockCount;
  int32_t m_freeCount;
  int32_t m_heapUsed;
  int32_t m_peakUsed;
  uint8_t m_movable;
  int32_t m_headerSize;
  mutable plat::CriticalSection m_lock;

  void* m_region;  // the region allocation; m_base lies 0 or 4 bytes in
  // Search structures over the free blocks (C heap, outside the region),
  // so that the best fit and the list position of a freed block are found
  // without walking the free list; the results are those of the walk.
  std::unique_ptr<FitIndex> m_index;
};

// A zeroed buffer of at least n bytes (rounded up to a multiple of 8, at
// least 8) from the process data heap, or, when the data heap cannot serve
// it (or there is none), from the low region. Null for a negative n or one
// too large to round. Registers no owner: the caller records it with
// setOwner. A fallback buffer has no owner record and never moves.
void* allocateBuffer(int64_t n);
// Non-zero when one of the process heaps took the pointer (data heap first,
// then object heap); otherwise the pointer goes back to the region and the
// result is 0. Null is ignored (0).
int freeBuffer(void* p);
