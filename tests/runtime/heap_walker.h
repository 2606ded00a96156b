// Test helper: checks every invariant of a MemoryManager by walking its
// blocks in address order and its free list, under the heap's lock.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/region.h"
#include "runtime/memory_manager.h"

// Compares two accounts a heap keeps of itself: the blocks laid end to end in memory, and the
// counters with the linked free list. heapBlocks snapshots the block walk, from which
// heapIsConsistent derives totals and the free blocks in address order. The counters must match
// those totals, and then the free list must name the same blocks in the same order. The first
// mismatch returns a failure with offsets from the heap base, so later checks build on what
// earlier ones established.
inline std::vector<MemoryManager::BlockView> heapBlocks(const MemoryManager& heap) {
  std::vector<MemoryManager::BlockView> all;
  heap.forEachBlock([&](const MemoryManager::BlockView& v) {
    all.push_back(v);
    return true;
  });
  return all;
}

// checkOwners: every recorded owner variable must hold its block's payload
// address (off for tests that make an owner stale on purpose).
inline ::testing::AssertionResult heapIsConsistent(const MemoryManager& heap,
                                                   bool checkOwners = true) {
  // Held until return, so both walks and the counters describe one state; a change by another
  // thread in between could look like corruption.
  plat::Lock held(heap.lock());
  const uint8_t* base = heap.base();
  auto at = [&](const void* p) { return int64_t(static_cast<const uint8_t*>(p) - base); };

  std::vector<MemoryManager::BlockView> all = heapBlocks(heap);
  std::vector<const uint8_t*> freeBlocks;
  int64_t total = 0;
  int64_t used = 0;
  bool lastWasFree = false;
  for (const auto& v : all) {
    // The sizes summed so far give the offset where this block must start, so a gap or an overlap
    // shows up here.
    if (v.block != base + total)
      return ::testing::AssertionFailure() << "block at " << at(v.block) << ", expected at " << total;
    // A negative size word marks a used block: -60 is 60 bytes in use. Widening before the
    // negation keeps the most negative value from overflowing.
    int64_t size = v.sizeWord < 0 ? -int64_t(v.sizeWord) : int64_t(v.sizeWord);
    if (size < 12 || size % 4 != 0)
      return ::testing::AssertionFailure() << "block at " << at(v.block) << " has size word " << v.sizeWord;
    if (v.sizeWord > 0) {
      if (lastWasFree)
        return ::testing::AssertionFailure() << "free blocks touch at " << at(v.block);
      freeBlocks.push_back(v.block);
      lastWasFree = true;
    } else {
      used += size;
      lastWasFree = false;
      // Word 1 of a used block is an owner address only in a movable heap, with 0 for none; in the
      // other kind it is payload.
      if (checkOwners && heap.movable() && v.word1 != 0) {
        void* held;
        std::memcpy(&held, plat::fromWord(v.word1), sizeof held);
        if (held != v.block + heap.headerSize())
          return ::testing::AssertionFailure()
                 << "owner of the block at " << at(v.block) << " holds " << held;
      }
    }
    total += size;
  }
  if (total != heap.heapSize())
    return ::testing::AssertionFailure() << "block sizes add up to " << total << ", heap is "
                                         << heap.heapSize();
  if (used != heap.heapUsed())
    return ::testing::AssertionFailure() << "used blocks add up to " << used << ", m_heapUsed is "
                                         << heap.heapUsed();
  if (heap.peakUsed() < heap.heapUsed())
    return ::testing::AssertionFailure() << "peak " << heap.peakUsed() << " below use";
  if (int64_t(all.size()) != heap.blockCount())
    return ::testing::AssertionFailure() << all.size() << " blocks, m_blockCount is "
                                         << heap.blockCount();
  if (int64_t(freeBlocks.size()) != heap.freeCount())
    return ::testing::AssertionFailure() << freeBlocks.size() << " free blocks, m_freeCount is "
                                         << heap.freeCount();

  std::vector<MemoryManager::BlockView> list;
  heap.forEachFreeBlock([&](const MemoryManager::BlockView& v) {
    list.push_back(v);
    // One surplus entry is let in before stopping: with 3 free blocks the walk ends at the fourth
    // entry, and the size comparison below then fails.
    return list.size() <= freeBlocks.size();  // a cycle cannot run away
  });
  if (list.size() != freeBlocks.size())
    return ::testing::AssertionFailure() << "free list has " << list.size() << " entries, heap has "
                                         << freeBlocks.size() << " free blocks";
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].block != freeBlocks[i])
      return ::testing::AssertionFailure() << "free list entry " << i << " is at " << at(list[i].block)
                                           << ", expected " << at(freeBlocks[i]);
    // In a free block word 1 links to the previous free block, and is 0 in the first.
    uint32_t prev = i == 0 ? 0 : plat::toWord(list[i - 1].block);
    if (list[i].word1 != prev)
      return ::testing::AssertionFailure() << "free block at " << at(list[i].block)
                                           << " has a wrong previous link";
  }
  const uint8_t* head = list.empty() ? nullptr : list.front().block;
  const uint8_t* tail = list.empty() ? nullptr : list.back().block;
  if (heap.freeHead() != head) return ::testing::AssertionFailure() << "wrong m_freeHead";
  if (heap.freeTail() != tail) return ::testing::AssertionFailure() << "wrong m_freeTail";
  return ::testing::AssertionSuccess();
}
