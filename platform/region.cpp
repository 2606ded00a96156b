// The low region and its allocator.
//
// One anonymous mapping below 4 GB, carved by a first-fit allocator over an
// address-ordered free list. Every chunk starts with a 16-byte header; free
// neighbours are merged on free, so heaps created and destroyed in sequence
// give their space back in full. Allocations are few and large (the heaps,
// descriptor tables, some strings), so the linear walks are cheap. Under
// AddressSanitizer the payloads of free chunks are poisoned, so a use after
// lowFree is reported.
#include "platform/region.h"

#include <sys/mman.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/sanitizers.h"

namespace plat {
namespace {

constexpr uint64_t kFourGiB = uint64_t(1) << 32;
constexpr size_t kMinRegionBytes = size_t(64) << 20;
constexpr size_t kAlign = 16;
constexpr uint64_t kUsedMagic = 0x55534544524547ull;  // marks a chunk in use

// Header in front of every chunk. For a free chunk `link` is the next free
// chunk (address order); for a used chunk it holds kUsedMagic.
struct Chunk {
  uint64_t size;  // whole chunk, header included, multiple of kAlign
  uint64_t link;
};
static_assert(sizeof(Chunk) == kAlign);

Chunk* nextFree(const Chunk* c) { return reinterpret_cast<Chunk*>(uintptr_t(c->link)); }
void setNextFree(Chunk* c, Chunk* next) { c->link = uint64_t(uintptr_t(next)); }
char* payload(Chunk* c) { return reinterpret_cast<char*>(c) + sizeof(Chunk); }
char* chunkEnd(Chunk* c) { return reinterpret_cast<char*>(c) + c->size; }

struct Region {
  std::mutex mutex;
  std::atomic<uintptr_t> base{0};
  std::atomic<size_t> size{0};
  Chunk* freeList = nullptr;  // address order
  size_t used = 0;            // bytes of chunks in use, headers included
  bool failed = false;        // a mapping attempt failed; say so only once
};

Region& region() {
  static Region r;  // constant-initialised members; safe before main
  return r;
}

// Maps `bytes` below 4 GB or returns null. The mapping is always checked:
// whatever the kernel gives must end at or below 4 GB.
void* mapLow(size_t bytes) {
  int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
  void* hint = nullptr;
#if defined(__x86_64__) && defined(MAP_32BIT)
  flags |= MAP_32BIT;
#else
  hint = reinterpret_cast<void*>(uintptr_t(0x10000000));
#endif
  void* p = mmap(hint, bytes, PROT_READ | PROT_WRITE, flags, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  if (uint64_t(uintptr_t(p)) + bytes > kFourGiB) {
    munmap(p, bytes);
    return nullptr;
  }
  return p;
}

// Caller holds the mutex.
bool mapLocked(Region& r, size_t bytes) {
  if (r.base.load(std::memory_order_relaxed) != 0) return true;
  if (r.failed) return false;
  const size_t page = 4096;
  if (bytes > kFourGiB) bytes = kFourGiB;  // no more can lie below 4 GB
  size_t want = (bytes + page - 1) & ~(page - 1);
  if (want < page) want = page;
  void* p = nullptr;
  size_t got = want;
  int lastErr = 0;
  // Try the asked size, then smaller ones down to the floor.
  for (;;) {
    errno = 0;
    p = mapLow(got);
    if (p) break;
    lastErr = errno;
    if (got <= kMinRegionBytes) break;
    got = got / 2 < kMinRegionBytes ? kMinRegionBytes : got / 2;
  }
  if (!p) {
    r.failed = true;
    if (want > kMinRegionBytes) {
      std::fprintf(stderr,
                   "Cannot map the low memory region: neither %zu MB nor %zu MB free below 4 GB"
                   " (%s). The program cannot start.\n",
                   want >> 20, kMinRegionBytes >> 20, std::strerror(lastErr ? lastErr : ENOMEM));
    } else {
      std::fprintf(stderr,
                   "Cannot map the low memory region: %zu KB not free below 4 GB (%s). The "
                   "program cannot start.\n",
                   want >> 10, std::strerror(lastErr ? lastErr : ENOMEM));
    }
    return false;
  }
  if (got < want) {
    std::fprintf(stderr, "Low memory region: %zu MB asked, %zu MB mapped.\n", want >> 20,
                 got >> 20);
  }
  Chunk* all = static_cast<Chunk*>(p);
  all->size = got;
  setNextFree(all, nullptr);
  r.freeList = all;
  r.used = 0;
  r.size.store(got, std::memory_order_release);
  r.base.store(uintptr_t(p), std::memory_order_release);
  return true;
}

// Rounds a payload request up to a chunk size; 0 when it cannot be had.
size_t chunkSizeFor(size_t bytes) {
  if (bytes > (size_t(1) << 40)) return 0;  // far beyond any region
  size_t n = bytes == 0 ? 1 : bytes;
  return (n + sizeof(Chunk) + kAlign - 1) & ~(kAlign - 1);
}

}  // namespace

bool regionInit(size_t bytes) {
  Region& r = region();
  std::lock_guard<std::mutex> g(r.mutex);
  return mapLocked(r, bytes);
}

void* lowAlloc(size_t bytes) {
  size_t need = chunkSizeFor(bytes);
  if (need == 0) return nullptr;
  Region& r = region();
  std::lock_guard<std::mutex> g(r.mutex);
  if (!mapLocked(r, kDefaultRegionBytes)) return nullptr;
  Chunk* prev = nullptr;
  for (Chunk* c = r.freeList; c; prev = c, c = nextFree(c)) {
    if (c->size < need) continue;
    Chunk* rest = nextFree(c);
    if (c->size - need >= sizeof(Chunk) + kAlign) {
      // Split: the tail stays free in c's place in the list.
      Chunk* tail = reinterpret_cast<Chunk*>(reinterpret_cast<char*>(c) + need);
      ASAN_UNPOISON_MEMORY_REGION(tail, sizeof(Chunk));
      tail->size = c->size - need;
      setNextFree(tail, rest);
      rest = tail;
      c->size = need;
    }
    if (prev) setNextFree(prev, rest); else r.freeList = rest;
    c->link = kUsedMagic;
    r.used += c->size;
    ASAN_UNPOISON_MEMORY_REGION(payload(c), c->size - sizeof(Chunk));
    return payload(c);
  }
  return nullptr;
}

void* lowCalloc(size_t count, size_t size) {
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  size_t bytes = count * size;
  void* p = lowAlloc(bytes);
  if (p) std::memset(p, 0, bytes);
  return p;
}

void lowFree(void* p) {
  if (!p) return;
  Region& r = region();
  std::lock_guard<std::mutex> g(r.mutex);
  uintptr_t base = r.base.load(std::memory_order_relaxed);
  uintptr_t addr = uintptr_t(p);
  if (base == 0 || addr < base + sizeof(Chunk) ||
      addr >= base + r.size.load(std::memory_order_relaxed) || (addr - base) % kAlign != 0) {
    std::fprintf(stderr, "lowFree: %p is not a block of the low region; ignored\n", p);
    return;
  }
  Chunk* c = reinterpret_cast<Chunk*>(addr - sizeof(Chunk));
  bool headerReadable = true;
#ifdef PLAT_ASAN
  // Free payloads (and headers merged into them) are poisoned; a pointer
  // into one is not a live block.
  headerReadable = __asan_region_is_poisoned(c, sizeof(Chunk)) == nullptr;
#endif
  if (!headerReadable || c->link != kUsedMagic) {
    std::fprintf(stderr, "lowFree: %p is not in use (freed twice?); ignored\n", p);
    return;
  }
  r.used -= c->size;
  // Find the free neighbours in address order.
  Chunk* prev = nullptr;
  Chunk* next = r.freeList;
  while (next && next < c) {
    prev = next;
    next = nextFree(next);
  }
  setNextFree(c, next);
  if (prev) setNextFree(prev, c); else r.freeList = c;
  ASAN_POISON_MEMORY_REGION(payload(c), c->size - sizeof(Chunk));
  if (next && chunkEnd(c) == reinterpret_cast<char*>(next)) {
    c->size += next->size;
    setNextFree(c, nextFree(next));
    ASAN_POISON_MEMORY_REGION(next, sizeof(Chunk));
  }
  if (prev && chunkEnd(prev) == reinterpret_cast<char*>(c)) {
    prev->size += c->size;
    setNextFree(prev, nextFree(c));
    ASAN_POISON_MEMORY_REGION(c, sizeof(Chunk));
  }
}

bool inRegion(const void* p) {
  Region& r = region();
  uintptr_t base = r.base.load(std::memory_order_acquire);
  uintptr_t addr = uintptr_t(p);
  return base != 0 && addr >= base && addr - base < r.size.load(std::memory_order_relaxed);
}

size_t regionUsed() {
  Region& r = region();
  std::lock_guard<std::mutex> g(r.mutex);
  return r.used;
}

size_t regionSize() {
  Region& r = region();
  std::lock_guard<std::mutex> g(r.mutex);
  mapLocked(r, kDefaultRegionBytes);
  return r.size.load(std::memory_order_relaxed);
}

}  // namespace plat
