// The low region: one mapping below 4 GB from which all managed memory is
// carved (the two heaps, class descriptors, host-made strings, fallback
// buffers), so that every managed address fits a 32-bit word exactly.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {

// Maps the region (idempotent: once mapped, later calls return true and keep
// the first size). When `bytes` cannot be had, smaller sizes down to 64 MB
// are tried. Returns false, with a message on standard error, when no
// mapping below 4 GB can be had; the program must then not start.
constexpr size_t kDefaultRegionBytes = size_t(256) << 20;
bool regionInit(size_t bytes = kDefaultRegionBytes);

// Allocation inside the region, 16-byte aligned, thread-safe. lowAlloc does
// not zero; lowCalloc does. Both return null when the region is full or the
// size cannot be had (lowCalloc also when count * size overflows), and map
// the region on first use when regionInit was not called. lowFree(null) does
// nothing; a pointer that is not a live block is reported and ignored.
void* lowAlloc(size_t bytes);
void* lowCalloc(size_t count, size_t size);
void lowFree(void* p);
// Whether p lies inside the mapped region.
bool inRegion(const void* p);
// Bytes currently handed out, chunk headers and rounding included (for tests
// and diagnostics).
size_t regionUsed();
// Bytes of the whole mapping (maps the region on first use).
size_t regionSize();

// Address <-> 32-bit word for memory inside the region.
inline uint32_t toWord(const void* p) { return uint32_t(uintptr_t(p)); }
template <class T = void>
inline T* fromWord(uint32_t w) { return reinterpret_cast<T*>(uintptr_t(w)); }

}  // namespace plat
