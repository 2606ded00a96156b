#include "runtime/memory_manager.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <climits>
#include <cstdlib>

#include "platform/log.h"
#include "platform/region.h"
#include "platform/thread.h"

namespace {

constexpr int32_t kMinBlock = 12;
constexpr int kCompactionRounds = 20;
constexpr int32_t kSplitSlack = 32;  // a rest above header + 32 bytes is split off

std::atomic<MemoryManager::CollectHook> g_collectHook{nullptr};
std::atomic<MemoryManager::CompactionHook> g_compactionHook{nullptr};
std::atomic<MemoryManager*> g_objectHeap{nullptr};
std::atomic<MemoryManager*> g_dataHeap{nullptr};

// Block words are read and written through memcpy: the heap is raw memory
// whose payload bytes callers use as whatever type they like.
inline int32_t sizeOf(const uint8_t* b) {
  int32_t v;
  std::memcpy(&v, b, 4);
  return v;
}
inline void setSize(uint8_t* b, int32_t v) { std::memcpy(b, &v, 4); }
inline uint32_t wordAt(const uint8_t* b, int i) {
  uint32_t v;
  std::memcpy(&v, b + 4 * i, 4);
  return v;
}
inline void setWord(uint8_t* b, int i, uint32_t v) { std::memcpy(b + 4 * i, &v, 4); }
inline uint8_t* prevOf(const uint8_t* b) { return plat::fromWord<uint8_t>(wordAt(b, 1)); }
inline uint8_t* nextOf(const uint8_t* b) { return plat::fromWord<uint8_t>(wordAt(b, 2)); }
inline void setPrev(uint8_t* b, const uint8_t* p) { setWord(b, 1, plat::toWord(p)); }
inline void setNext(uint8_t* b, const uint8_t* n) { setWord(b, 2, plat::toWord(n)); }

// The pointer variable at a 32-bit owner address.
inline void* loadOwner(uint32_t owner) {
  void* v;
  std::memcpy(&v, plat::fromWord(owner), sizeof v);
  return v;
}
inline void storeOwner(uint32_t owner, void* value) {
  std::memcpy(plat::fromWord(owner), &value, sizeof value);
}

}  // namespace

namespace {

// A bitmap with summary levels: bit j of level k + 1 is set when word j of
// level k is non-zero, so the lowest set bit, or the highest set bit at or
// below a given one, costs one word per level.
class LevelBitmap {
 public:
  // Words for n bits, all levels together.
  static size_t wordsFor(size_t n) {
    size_t total = 0;
    do {
      n = (n + 63) / 64;
      total += n;
    } while (n > 1);
    return total;
  }

  // storage: wordsFor(n) zeroed words.
  void init(size_t n, uint64_t* storage) {
    m_levels = 0;
    do {
      n = (n + 63) / 64;
      m_level[m_levels++] = storage;
      storage += n;
    } while (n > 1);
  }

  bool empty() const { return m_level[m_levels - 1][0] == 0; }

  void mark(size_t i) {
    for (int l = 0; l < m_levels; ++l) {
      uint64_t& w = m_level[l][i >> 6];
      bool wasEmpty = w == 0;
      w |= uint64_t(1) << (i & 63);
      if (!wasEmpty) return;
      i >>= 6;
    }
  }

  void unmark(size_t i) {
    for (int l = 0; l < m_levels; ++l) {
      uint64_t& w = m_level[l][i >> 6];
      w &= ~(uint64_t(1) << (i & 63));
      if (w != 0) return;
      i >>= 6;
    }
  }

  // The lowest set bit, or -1.
  int64_t findFirst() const {
    if (empty()) return -1;
    size_t i = 0;
    for (int l = m_levels - 1; l >= 0; --l) i = i * 64 + size_t(__builtin_ctzll(m_level[l][i]));
    return int64_t(i);
  }

  // The highest set bit at or below i, or -1.
  int64_t findAtOrBelow(int64_t i) const {
    int l = 0;
    for (;;) {
      if (i < 0) return -1;
      uint64_t m = m_level[l][size_t(i >> 6)] & (~uint64_t(0) >> (63 - (i & 63)));
      if (m) {
        i = (i & ~int64_t(63)) + 63 - __builtin_clzll(m);
        break;
      }
      i = (i >> 6) - 1;  // the words before this one, one level up
      if (++l == m_levels) return -1;
    }
    while (l > 0) {
      --l;
      i = i * 64 + 63 - __builtin_clzll(m_level[l][size_t(i)]);
    }
    return i;
  }

 private:
  uint64_t* m_level[8] = {};
  int m_levels = 0;
};

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

}  // namespace

// Search structures over the free blocks, kept in step with the free list
// by every take, free and merge. They answer the best fit (the smallest free
// block of at least need bytes, the lowest address among equals: exactly
// what a best-fit walk of the address-ordered list finds) and the free block
// below an address (the place of a freed block in the list) without walking
// the list:
// - starts: one bit per 4-byte granule marking every free block's start;
// - small classes: blocks of 16, 24, ..., 128 bytes at 8-aligned offsets
//   (what strings and small buffers leave), one bitmap per size with one bit
//   per 8 bytes, so the lowest address of a size is its first set bit;
// - keys: every other free block as (size << 32 | offset), ascending, so
//   the first key at or above (need << 32) is its best fit.
struct MemoryManager::FitIndex {
  static constexpr int32_t kSmallMax = 128;
  static constexpr int kClasses = kSmallMax / 8 - 1;

  explicit FitIndex(int32_t heapSize) {
    // Free blocks never touch and a block has at least 12 bytes, so there
    // are at most heapSize / 24 + 1 of them.
    capacity = heapSize / 24 + 2;
    keys.reset(static_cast<uint64_t*>(std::malloc(sizeof(uint64_t) * size_t(capacity))));
    size_t startBits = size_t(heapSize) / 4 + 1;
    size_t classBits = size_t(heapSize) / 8 + 1;
    size_t words = LevelBitmap::wordsFor(startBits) + kClasses * LevelBitmap::wordsFor(classBits);
    pool.reset(static_cast<uint64_t*>(std::calloc(words, sizeof(uint64_t))));
    if (!pool) return;
    uint64_t* p = pool.get();
    starts.init(startBits, p);
    p += LevelBitmap::wordsFor(startBits);
    for (LevelBitmap& c : classes) {
      c.init(classBits, p);
      p += LevelBitmap::wordsFor(classBits);
    }
  }

  bool ok() const { return keys && pool; }

  static uint64_t key(int32_t size, uint32_t offset) {
    return (uint64_t(uint32_t(size)) << 32) | offset;
  }
  static bool isSmall(int32_t size, uint32_t offset) {
    return size <= kSmallMax && ((uint32_t(size) | offset) & 7) == 0;
  }
  static int classOf(int32_t size) { return size / 8 - 2; }

  void add(int32_t size, uint32_t offset) {
    starts.mark(offset / 4);
    addSized(size, offset);
  }

  // position: the block's place among the keys when known, else -1.
  void drop(int32_t size, uint32_t offset, int32_t position = -1) {
    starts.unmark(offset / 4);
    dropSized(size, offset, position);
  }

  // A free block that changes its size or its start.
  void change(int32_t size, uint32_t offset, int32_t newSize, uint32_t newOffset,
              int32_t position = -1) {
    if (offset != newOffset) {
      starts.unmark(offset / 4);
      starts.mark(newOffset / 4);
    }
    if (!isSmall(size, offset) && !isSmall(newSize, newOffset)) {
      replaceAt(position >= 0 ? position : find(key(size, offset)), key(newSize, newOffset));
      oddSmall += int32_t(newSize <= kSmallMax) - int32_t(size <= kSmallMax);
    } else {
      dropSized(size, offset, position);
      addSized(newSize, newOffset);
    }
  }

  // The best fit for need, or false when no free block is large enough.
  // position receives its place among the keys, or -1.
  bool best(int32_t need, int32_t* size, uint32_t* offset, int32_t* position) const {
    bool found = false;
    if (need <= kSmallMax) {
      int first = (need + 7) / 8 - 2;
      uint32_t m = classMask & (~uint32_t(0) << (first < 0 ? 0 : first));
      if (m) {
        int c = __builtin_ctz(m);
        *size = (c + 2) * 8;
        *offset = uint32_t(classes[c].findFirst()) * 8;
        *position = -1;
        found = true;
      }
    }
    // The keys can only do better when they hold small sizes too.
    if (!found || oddSmall > 0) {
      int32_t i = lowerBound(key(need, 0));
      if (i < count && (!found || keys.get()[i] < key(*size, *offset))) {
        *size = int32_t(keys.get()[i] >> 32);
        *offset = uint32_t(keys.get()[i]);
        *position = i;
        found = true;
      }
    }
    return found;
  }

  // The start of the free block at or below granule g, or -1.
  int64_t startAtOrBelow(int64_t g) const { return starts.findAtOrBelow(g); }

 private:
  void addSized(int32_t size, uint32_t offset) {
    if (isSmall(size, offset)) {
      int c = classOf(size);
      classes[c].mark(offset / 8);
      classMask |= uint32_t(1) << c;
    } else {
      insert(key(size, offset));
      if (size <= kSmallMax) ++oddSmall;
    }
  }

  void dropSized(int32_t size, uint32_t offset, int32_t position) {
    if (isSmall(size, offset)) {
      int c = classOf(size);
      classes[c].unmark(offset / 8);
      if (classes[c].empty()) classMask &= ~(uint32_t(1) << c);
    } else {
      removeAt(position >= 0 ? position : find(key(size, offset)));
      if (size <= kSmallMax) --oddSmall;
    }
  }

  // Position of the first key >= k in keys[from, to) (to < 0: count).
  int32_t lowerBound(uint64_t k, int32_t from = 0, int32_t to = -1) const {
    const uint64_t* first = keys.get() + from;
    size_t n = size_t((to < 0 ? count : to) - from);
    // Binary search without branches on the data (the outcomes are random,
    // so mispredicted branches would cost more than the compares).
    while (n > 1) {
      size_t half = n / 2;
      first += half & (size_t(0) - size_t(first[half - 1] < k));
      n -= half;
    }
    if (n == 1) first += size_t(*first < k);
    return int32_t(first - keys.get());
  }

  // Position of a key that is present.
  int32_t find(uint64_t k) const {
    int32_t i = lowerBound(k);
    assert(i < count && keys.get()[i] == k);
    return i;
  }

  void insert(uint64_t k) {
    assert(count < capacity);
    uint64_t* a = keys.get();
    int32_t i = lowerBound(k);
    std::memmove(&a[i + 1], &a[i], sizeof(uint64_t) * size_t(count - i));
    a[i] = k;
    ++count;
  }

  void removeAt(int32_t i) {
    uint64_t* a = keys.get();
    std::memmove(&a[i], &a[i + 1], sizeof(uint64_t) * size_t(count - i - 1));
    --count;
  }

  // Replaces the key at i, shifting only the keys between the two places.
  // The new place is searched outwards from i first: a block that shrinks
  // or grows a little keeps its place or moves past a few keys.
  void replaceAt(int32_t i, uint64_t to) {
    uint64_t* a = keys.get();
    if (to < a[i]) {
      int32_t hi = i;
      int32_t step = 1;
      while (hi - step >= 0 && a[hi - step] >= to) {
        hi -= step;
        step *= 2;
      }
      int32_t j = lowerBound(to, hi - step < 0 ? 0 : hi - step + 1, hi);
      std::memmove(&a[j + 1], &a[j], sizeof(uint64_t) * size_t(i - j));
      a[j] = to;
    } else {
      int32_t lo = i + 1;
      int32_t step = 1;
      while (lo + step - 1 < count && a[lo + step - 1] < to) {
        lo += step;
        step *= 2;
      }
      int32_t j = lowerBound(to, lo, lo + step - 1 < count ? lo + step - 1 : count);
      std::memmove(&a[i], &a[i + 1], sizeof(uint64_t) * size_t(j - i - 1));
      a[j - 1] = to;
    }
  }

  std::unique_ptr<uint64_t[], FreeDeleter> keys;
  int32_t count = 0;
  int32_t capacity = 0;
  int32_t oddSmall = 0;  // keys of at most kSmallMax bytes
  std::unique_ptr<uint64_t[], FreeDeleter> pool;
  LevelBitmap starts;
  LevelBitmap classes[kClasses];
  uint32_t classMask = 0;  // bit c: class c has a free block
};

MemoryManager::MemoryManager(int32_t size, bool movable)
    : m_base(nullptr),
      m_freeHead(nullptr),
      m_freeTail(nullptr),
      m_heapSize(0),
      m_blockCount(0),
      m_freeCount(0),
      m_heapUsed(0),
      m_peakUsed(0),
      m_movable(movable ? 1 : 0),
      m_headerSize(movable ? 8 : 4),
      m_region(nullptr) {
  int32_t bytes = size > 0 ? (size & ~3) : 0;
  if (bytes < kMinBlock) {
    logPrintf("MemoryManager::MemoryManager: heap size %d too small", size);
  } else {
    // 8 spare bytes to place the base: 4 (mod 8) for the object heap, 0
    // (mod 8) for the data heap, so that payloads of blocks whose sizes are
    // multiples of 8 are 8-byte aligned in both.
    m_region = plat::lowAlloc(size_t(bytes) + 8);
    if (!m_region) logPrintf("MemoryManager::MemoryManager: cannot reserve %d bytes", bytes);
  }
  if (m_region) {
    uintptr_t raw = uintptr_t(m_region);
    uintptr_t want = movable ? 0 : 4;
    m_base = static_cast<uint8_t*>(m_region) + ((want - raw) & 7);
    m_heapSize = bytes;
    setSize(m_base, bytes);
    setPrev(m_base, nullptr);
    setNext(m_base, nullptr);
    m_freeHead = m_freeTail = m_base;
    m_blockCount = 1;
    m_freeCount = 1;
  }
  m_index = std::make_unique<FitIndex>(m_heapSize);
  if (!m_index->ok()) {
    logPrintf("MemoryManager::MemoryManager: cannot allocate the free-block index");
    plat::lowFree(m_region);
    m_region = nullptr;
    m_base = m_freeHead = m_freeTail = nullptr;
    m_heapSize = m_blockCount = m_freeCount = 0;
    m_index = std::make_unique<FitIndex>(0);
  } else if (m_base) {
    m_index->add(m_heapSize, 0);
  }
}

MemoryManager::~MemoryManager() { plat::lowFree(m_region); }

void MemoryManager::setCollectHook(CollectHook hook) {
  g_collectHook.store(hook, std::memory_order_release);
}

void MemoryManager::setCompactionHook(CompactionHook hook) {
  g_compactionHook.store(hook, std::memory_order_release);
}

void MemoryManager::setProcessHeaps(MemoryManager* objectHeap, MemoryManager* dataHeap) {
  g_objectHeap.store(objectHeap, std::memory_order_release);
  g_dataHeap.store(dataHeap, std::memory_order_release);
}

MemoryManager* MemoryManager::processObjectHeap() {
  return g_objectHeap.load(std::memory_order_acquire);
}

MemoryManager* MemoryManager::processDataHeap() {
  return g_dataHeap.load(std::memory_order_acquire);
}

uint8_t* MemoryManager::freeHead() const {
  plat::Lock held(m_lock);
  return m_freeHead;
}
uint8_t* MemoryManager::freeTail() const {
  plat::Lock held(m_lock);
  return m_freeTail;
}
int32_t MemoryManager::blockCount() const {
  plat::Lock held(m_lock);
  return m_blockCount;
}
int32_t MemoryManager::freeCount() const {
  plat::Lock held(m_lock);
  return m_freeCount;
}
int32_t MemoryManager::heapUsed() const {
  plat::Lock held(m_lock);
  return m_heapUsed;
}
int32_t MemoryManager::peakUsed() const {
  plat::Lock held(m_lock);
  return m_peakUsed;
}

bool MemoryManager::contains(const void* p) const {
  uintptr_t a = uintptr_t(p);
  uintptr_t b = uintptr_t(m_base);
  return m_base && a >= b && a - b < uintptr_t(m_heapSize);
}

void* MemoryManager::allocate(int64_t length) {
  // The block size must fit a positive 32-bit size word; anything else is
  // refused before it can wrap into a small request.
  int64_t need64 = length < 0 || length > INT32_MAX
                       ? int64_t(INT32_MAX) + 1
                       : m_headerSize + ((length + 3) & ~int64_t(3));
  if (need64 > INT32_MAX) {
    logPrintf("MemoryManager::allocate: length %lld refused", static_cast<long long>(length));
    return nullptr;
  }
  int32_t need = need64 < kMinBlock ? kMinBlock : int32_t(need64);
  // The caller holds no payload address across its allocation, so where it
  // waits for a lock in here it may be stopped for a compaction.
  plat::SafePointScope safePoint;

  {
    plat::Lock held(m_lock);
    int32_t position;
    if (uint8_t* block = bestFit(need, &position)) {
      takeBlock(block, need, position);
      return block + m_headerSize;
    }
  }
  // The collector stops the other threads: never call it inside the lock.
  if (CollectHook hook = g_collectHook.load(std::memory_order_acquire)) hook(9);

  {
    plat::Lock held(m_lock);
    if (uint8_t* block = bestFit(need)) {
      takeBlock(block, need);
      return block + m_headerSize;
    }
    if (!m_movable || int64_t(need) + m_heapUsed >= int64_t(m_heapSize)) {
      logPrintf("totalFragmentSizeNeeded=%d m_heapUsed=%d m_heapSize=%d", need, m_heapUsed, m_heapSize);
      return nullptr;
    }
  }
  return allocateByCompacting(need);
}

void* MemoryManager::allocateByCompacting(int32_t need) {
  struct Job {
    MemoryManager* heap;
    int32_t need;
    uint8_t* block;
  } job{this, need, nullptr};
  auto work = [](void* ctx) {
    Job& j = *static_cast<Job*>(ctx);
    MemoryManager& h = *j.heap;
    plat::Lock held(h.m_lock);
    // Other threads ran since the look above.
    uint8_t* block = h.bestFit(j.need);
    if (!block && int64_t(j.need) + h.m_heapUsed < int64_t(h.m_heapSize)) {
      block = h.compactByMerging(j.need);
      if (!block) block = h.compactByGrowing(j.need);
    }
    if (block) h.takeBlock(block, j.need);
    j.block = block;
  };
  // A caller inside a pin reads through raw pointers that a move here
  // would leave stale.
  bool pinned = m_lock.heldByCurrentThread();
  bool ran = false;
  if (!pinned) {
    if (CompactionHook stop = g_compactionHook.load(std::memory_order_acquire)) {
      ran = stop(work, &job);
    } else {
      work(&job);
      ran = true;
    }
  }
  if (job.block) return job.block + m_headerSize;
  plat::Lock held(m_lock);
  if (pinned)
    logPrintf("MemoryManager::allocate: no compaction while the caller holds the heap's lock");
  else if (!ran)
    logPrintf("MemoryManager::allocate: compaction put off: another thread is not at a safe point");
  logPrintf("totalFragmentSizeNeeded=%d m_heapUsed=%d m_heapSize=%d", need, m_heapUsed, m_heapSize);
  return nullptr;
}

uint8_t* MemoryManager::bestFit(int32_t need, int32_t* position) const {
  int32_t size;
  uint32_t offset;
  int32_t at;
  if (!m_index->best(need, &size, &offset, &at)) return nullptr;
  if (position) *position = at;
  return m_base + offset;
}

uint8_t* MemoryManager::bestFitExcluding(int32_t need, uint8_t* ex1, uint8_t* ex2) {
  // The excluded free blocks leave the index for the query.
  FitIndex& ix = *m_index;
  uint8_t* excluded[2] = {ex1, ex2};
  for (uint8_t* b : excluded)
    if (b) ix.drop(sizeOf(b), uint32_t(b - m_base));
  uint8_t* best = bestFit(need);
  for (uint8_t* b : excluded)
    if (b) ix.add(sizeOf(b), uint32_t(b - m_base));
  return best;
}

int32_t MemoryManager::takeBlock(uint8_t* block, int32_t need, int32_t position) {
  FitIndex& ix = *m_index;
  int32_t size = sizeOf(block);
  uint8_t* prev = prevOf(block);
  uint8_t* next = nextOf(block);
  uint32_t offset = uint32_t(block - m_base);
  int32_t used;
  if (size - need > m_headerSize + kSplitSlack) {
    // The rest stays free in the block's place in the list.
    uint8_t* rest = block + need;
    int32_t restSize = size - need;
    setSize(rest, restSize);
    setPrev(rest, prev);
    setNext(rest, next);
    if (prev) setNext(prev, rest); else m_freeHead = rest;
    if (next) setPrev(next, rest); else m_freeTail = rest;
    ix.change(size, offset, restSize, offset + uint32_t(need), position);
    used = need;
    ++m_blockCount;
  } else {
    if (prev) setNext(prev, next); else m_freeHead = next;
    if (next) setPrev(next, prev); else m_freeTail = prev;
    ix.drop(size, offset, position);
    used = size;
    --m_freeCount;
  }
  setSize(block, -used);
  // Word 1 held a list link; in the data heap it is now the owner: none yet.
  if (m_movable) setWord(block, 1, 0);
  m_heapUsed += used;
  if (m_heapUsed > m_peakUsed) m_peakUsed = m_heapUsed;
  return used;
}

uint8_t* MemoryManager::freeBlockAtOrBelow(const uint8_t* block) const {
  int64_t g = m_index->startAtOrBelow(int64_t(block - m_base) / 4);
  return g < 0 ? nullptr : m_base + g * 4;
}

void MemoryManager::releaseBlock(uint8_t* block, int32_t size, uint8_t* prev) {
  FitIndex& ix = *m_index;
  uint8_t* next = prev ? nextOf(prev) : m_freeHead;
  uint32_t offset = uint32_t(block - m_base);
  ++m_freeCount;
  m_heapUsed -= size;
  bool withPrev = prev && prev + sizeOf(prev) == block;
  bool withNext = next && block + size == next;
  if (withPrev) {
    // The previous free block grows over this one (and the next one).
    int32_t prevSize = sizeOf(prev);
    int32_t merged = prevSize + size;
    --m_blockCount;
    --m_freeCount;
    if (withNext) {
      int32_t nextSize = sizeOf(next);
      uint8_t* after = nextOf(next);
      merged += nextSize;
      setNext(prev, after);
      if (after) setPrev(after, prev); else m_freeTail = prev;
      ix.drop(nextSize, uint32_t(next - m_base));
      --m_blockCount;
      --m_freeCount;
    }
    setSize(prev, merged);
    uint32_t prevOffset = uint32_t(prev - m_base);
    ix.change(prevSize, prevOffset, merged, prevOffset);
  } else if (withNext) {
    // This block takes the next one's place in the list and grows over it.
    int32_t nextSize = sizeOf(next);
    uint8_t* after = nextOf(next);
    setSize(block, size + nextSize);
    setPrev(block, prev);
    setNext(block, after);
    if (prev) setNext(prev, block); else m_freeHead = block;
    if (after) setPrev(after, block); else m_freeTail = block;
    ix.change(nextSize, uint32_t(next - m_base), size + nextSize, offset);
    --m_blockCount;
    --m_freeCount;
  } else {
    setSize(block, size);
    setPrev(block, prev);
    setNext(block, next);
    if (prev) setNext(prev, block); else m_freeHead = block;
    if (next) setPrev(next, block); else m_freeTail = block;
    ix.add(size, offset);
  }
}

// The block whose payload p would be, when its size word reads as a used
// block that fits the heap; null otherwise. Caller holds the lock and has
// checked contains(p). A block merged into the free block below it keeps
// its old negative size word, so this alone does not prove p is in use.
uint8_t* MemoryManager::usedBlockHeader(const void* p) const {
  int64_t offset = int64_t(static_cast<const uint8_t*>(p) - m_base) - m_headerSize;
  if (offset < 0 || offset % 4 != 0) return nullptr;
  uint8_t* block = m_base + offset;
  int32_t word = sizeOf(block);
  if (word >= 0 || word == INT32_MIN) return nullptr;
  int32_t size = -word;
  if (size < kMinBlock || size % 4 != 0 || size > m_heapSize - offset) return nullptr;
  return block;
}

// The used block whose payload is p, or null; freeBelow receives the free
// block below it. Catches second frees and pointers into free blocks; a
// pointer into the middle of a used block is not detected.
uint8_t* MemoryManager::usedBlockOf(const void* p, uint8_t** freeBelow) const {
  uint8_t* block = usedBlockHeader(p);
  if (!block) return nullptr;
  uint8_t* below = freeBlockAtOrBelow(block);
  if (below && below + sizeOf(below) > block) return nullptr;
  *freeBelow = below;
  return block;
}

int MemoryManager::free(void* payload) {
  if (!contains(payload)) return 0;
  plat::Lock held(m_lock);
  uint8_t* below = nullptr;
  uint8_t* block = usedBlockOf(payload, &below);
  if (!block) {
    logPrintf("MemoryManager::free: %p is not an allocated block; ignored", payload);
    return -1;
  }
  releaseBlock(block, -sizeOf(block), below);
  return 1;
}

void MemoryManager::setOwner(void* payload, void* ownerVariable) {
  if (!m_movable || !contains(payload)) return;
  plat::Lock held(m_lock);
  // The header check is enough here: it refuses the start of a free block
  // (positive size word), so the list links are never overwritten; a stale
  // pointer into the inside of a free block writes only unused bytes.
  uint8_t* block = usedBlockHeader(payload);
  if (!block) {
    logPrintf("MemoryManager::setOwner: %p is not an allocated block; ignored", payload);
    return;
  }
  // An owner that a 32-bit word cannot name, or one inside this heap (it
  // could itself move), is not recorded: the block stays pinned.
  uintptr_t a = uintptr_t(ownerVariable);
  bool fits = a != 0 && a <= (uintptr_t(1) << 32) - sizeof(void*);
  setWord(block, 1, fits && !contains(ownerVariable) ? uint32_t(a) : 0);
}

int32_t MemoryManager::blockSize(const void* p) const {
  if (!contains(p)) return 0;
  plat::Lock held(m_lock);
  uint8_t* below;
  const uint8_t* block = usedBlockOf(p, &below);
  return block ? -sizeOf(block) - m_headerSize : 0;
}

bool MemoryManager::isMovable(const uint8_t* block) const {
  uint32_t owner = wordAt(block, 1);
  return owner != 0 && loadOwner(owner) == block + m_headerSize;
}

bool MemoryManager::runMovable(const uint8_t* from, const uint8_t* to) const {
  for (const uint8_t* b = from; b < to; b += -sizeOf(b))
    if (!isMovable(b)) return false;
  return true;
}

void MemoryManager::moveRun(uint8_t* src, int32_t len, uint8_t* dest) {
  int32_t taken = takeBlock(dest, len);
  std::memmove(dest, src, size_t(len));
  // The destination's one used block is now the run's blocks; the source's
  // blocks become one below: the block count is unchanged overall.
  uint8_t* last = dest;
  for (uint8_t* b = dest; b < dest + len; b += -sizeOf(b)) {
    uint32_t owner = wordAt(b, 1);
    assert(owner != 0 && "compaction moved a data-heap block that has no owner");
    storeOwner(owner, b + m_headerSize);
    last = b;
  }
  // Taken whole: the run's last block absorbs the destination's spare bytes.
  if (taken > len) setSize(last, sizeOf(last) - (taken - len));
  setSize(src, -len);
  releaseBlock(src, len, freeBlockAtOrBelow(src));
}

uint8_t* MemoryManager::compactByMerging(int32_t need) {
  for (int round = 0; round < kCompactionRounds; ++round) {
    int64_t best = -int64_t(m_heapSize);
    uint8_t* first = nullptr;
    uint8_t* dest = nullptr;
    int32_t runLen = 0;
    for (uint8_t* f1 = m_freeHead; f1; f1 = nextOf(f1)) {
      uint8_t* f2 = nextOf(f1);
      if (!f2) break;
      uint8_t* run = f1 + sizeOf(f1);
      int32_t gap = int32_t(f2 - run);
      int64_t score = int64_t(sizeOf(f1)) + sizeOf(f2) - gap;
      if (score <= best) continue;
      uint8_t* d = bestFitExcluding(gap, f1, f2);
      if (!d || !runMovable(run, f2)) continue;
      best = score;
      first = f1;
      dest = d;
      runLen = gap;
    }
    if (!first) return nullptr;
    // Freeing the run's old place merges it with the pair.
    moveRun(first + sizeOf(first), runLen, dest);
    if (sizeOf(first) >= need) return first;
  }
  return nullptr;
}

uint8_t* MemoryManager::compactByGrowing(int32_t need) {
  const uint8_t* end = m_base + m_heapSize;
  for (int round = 0; round < kCompactionRounds; ++round) {
    uint8_t* grow = m_freeHead;
    if (!grow) return nullptr;
    for (uint8_t* f = nextOf(grow); f && end - f > need; f = nextOf(f))
      if (sizeOf(f) > sizeOf(grow)) grow = f;
    bool moved = false;
    for (uint8_t* b = grow + sizeOf(grow); b < end; b = grow + sizeOf(grow)) {
      if (!isMovable(b)) break;
      int32_t len = -sizeOf(b);
      uint8_t* d = bestFitExcluding(len, grow, nullptr);
      if (!d) break;
      moveRun(b, len, d);
      moved = true;
      if (sizeOf(grow) >= need) return grow;
    }
    // Nothing changed: every further round would end the same way.
    if (!moved) return nullptr;
  }
  return nullptr;
}

void* allocateBuffer(int64_t n) {
  // Rounded to 8 so that data-heap payloads stay 8-byte aligned; the data
  // heap adds its 8-byte header to the rounded length.
  if (n < 0 || n > int64_t(INT32_MAX) - 16) {
    logPrintf("allocateBuffer: length %lld refused", static_cast<long long>(n));
    return nullptr;
  }
  int64_t rounded = n < 8 ? 8 : (n + 7) & ~int64_t(7);
  if (MemoryManager* heap = MemoryManager::processDataHeap()) {
    if (void* p = heap->allocate(rounded)) {
      std::memset(p, 0, size_t(rounded));
      return p;
    }
  }
  return plat::lowCalloc(1, size_t(rounded));
}

int freeBuffer(void* p) {
  if (!p) return 0;
  if (MemoryManager* heap = MemoryManager::processDataHeap())
    if (int r = heap->free(p)) return r;
  if (MemoryManager* heap = MemoryManager::processObjectHeap())
    if (int r = heap->free(p)) return r;
  plat::lowFree(p);
  return 0;
}
