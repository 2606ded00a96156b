// The collector of the object manager: roots, marking, the conservative
// stack scan, the sweep, and the debug report and dump.
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/region.h"
#include "platform/suspend.h"
#include "platform/thread.h"
#include "runtime/application.h"
#include "runtime/array.h"
#include "runtime/class_table.h"
#include "runtime/extra_roots.h"
#include "runtime/memory_manager.h"
#include "runtime/object_manager.h"
#include "runtime/thread_state.h"

// The collector meets blocks whose header is not written yet (allocated by
// a thread that was stopped before it ran the header initialiser): their
// table pointer is null, which the sanitizer's dynamic type check would
// report. The header fields themselves are valid (zero) in such a block.
#define NO_VPTR __attribute__((no_sanitize("vptr")))
namespace {

std::atomic<ObjectManager::StringInfoHook> g_stringInfo{nullptr};

// Element sizes of the array classes 4 to 12.
constexpr int kElementSizes[] = {4, 1, 1, 2, 2, 4, 8, 4, 8};

NO_VPTR inline jint idOf(const Object* obj) { return jint(uint16_t(obj->m_classId)); }

inline bool isArrayClass(jint id) { return id >= kClass_ObjectArray && id <= kClass_DoubleArray; }

// Pushes the collector's name on the method trace for the whole call.
class TraceScope {
 public:
  TraceScope(Application* app, const char* name) : m_app(app) {
    if (m_app) m_app->pushMethodName(name);
  }
  ~TraceScope() {
    if (m_app) m_app->popMethodName();
  }
  TraceScope(const TraceScope&) = delete;
  TraceScope& operator=(const TraceScope&) = delete;

 private:
  Application* m_app;
};

// Whether the collector follows anything of the object: the elements of an
// ObjectArray, the registered reference fields of other classes.
NO_VPTR inline bool hasChildren(const Object* obj, const ClassDescriptor* descriptors) {
  jint id = idOf(obj);
  if (id == kClass_ObjectArray) return true;
  return id < kClassCount && descriptors[id].m_referenceOffsets && descriptors[id].m_referenceCount > 0;
}

inline void* loadPointer(const void* at) {
  void* v;
  memcpy(&v, at, sizeof v);
  return v;
}

const char* className(jint id) {
  const char* name = kClassNames;
  for (jint i = 0; i < id; ++i) name += strlen(name) + 1;
  return name;
}

// Writes the dump through a small buffer: big-endian ints and shorts, and
// raw 32-bit words in little-endian byte order.
class DumpWriter {
 public:
  explicit DumpWriter(FILE* f) : m_file(f) {}
  void bytes(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (n > 0) {
      if (m_used == sizeof m_buffer) flush();
      size_t take = sizeof m_buffer - m_used;
      if (take > n) take = n;
      memcpy(m_buffer + m_used, p, take);
      m_used += take;
      p += take;
      n -= take;
    }
  }
  void raw32(uint32_t v) {
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    bytes(b, 4);
  }
  void int32(uint32_t v) {
    uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    bytes(b, 4);
  }
  void short16(uint16_t v) {
    uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
    bytes(b, 2);
  }
  // Flushes and closes; false when any write failed.
  bool close() {
    flush();
    bool ok = !m_failed;
    if (fclose(m_file) != 0) ok = false;
    return ok;
  }

 private:
  void flush() {
    if (m_used && fwrite(m_buffer, 1, m_used, m_file) != m_used) m_failed = true;
    m_used = 0;
  }
  FILE* m_file;
  uint8_t m_buffer[256];
  size_t m_used = 0;
  bool m_failed = false;
};

}  // namespace

void ObjectManager::setStringInfoHook(StringInfoHook hook) {
  g_stringInfo.store(hook, std::memory_order_release);
}

ObjectManager::StringInfoHook ObjectManager::stringInfoHook() {
  return g_stringInfo.load(std::memory_order_acquire);
}

void ObjectManager::setStaticRoots(Object** const* table, int count) {
  plat::Lock lock(m_gcLock);
  m_staticRoots = count > 0 ? table : nullptr;
  m_staticRootCount = table && count > 0 ? count : 0;
}

void ObjectManager::setConstantPoolRoot(Object** slot) {
  plat::Lock lock(m_gcLock);
  m_constantPoolRoot = slot;
}

// ------------------------------------------------------------- collection

// The callee-saved registers are spilled into this frame, which lies inside
// the scanned part of the stack; a caller-saved register holds no live value
// across the call into the collector.
__attribute__((noinline)) void ObjectManager::gc(int flags) {
  __builtin_unwind_init();
  collect(flags);
  // Keeps the call above from becoming a jump that would first pop this
  // frame and its spilled registers.
  asm volatile("" ::: "memory");
}

__attribute__((noinline)) NO_VPTR void ObjectManager::collect(int flags) {
  // The stack scan starts here: the frames of the collector itself, below
  // this one, hold nothing but stale copies of the references it handles.
  const void* scanFrom = __builtin_frame_address(0);
  Application* app = m_application;
  TraceScope trace(app, "ObjectManager::gc()");
  if (!app) return;
  ApplicationImpl* impl = ApplicationImpl::getInstance();
  if (flags == 0 && uint32_t(plat::GetTickCount() - impl->m_lastGcTick.load()) < kGcInterval) return;
  impl->m_lastGcTick = plat::GetTickCount();

  // Nobody holds a raw data-heap pointer across a collection: waiting for
  // the collection lock is a safe point.
  plat::SafePointScope safePoint;
  plat::Lock collection(m_gcLock);
  // The lock is recursive: only a destructor run by this very collection
  // can get here while it is in progress.
  if (m_collecting) return;
  // Near the runtime's end only the shutdown collection runs (see
  // beginClosing).
  if (m_closing && !(flags & kGcShutdown)) return;
  m_collecting = true;
  m_scanFrom = scanFrom;
  {
    // Taken before the world stops, so that no stopped thread can hold it.
    plat::Lock list(m_listLock);
    impl->suspendThreads();
    buildIndex();
    if (flags & kGcShutdown) {
      for (jint i = 0; i < m_count; ++i) m_objects[i]->m_collectable = 1;
      // Every object goes: no pending exception may keep naming one.
      forEachThreadState([](ThreadState* s, void*) { s->m_pendingException = nullptr; }, nullptr);
    } else {
      markRoots(flags);
    }
    sweep();
    impl->m_lastGcTick = plat::GetTickCount();
    // The world restarts while the collection lock is still held, so that
    // no other collection can begin with threads still stopped.
    impl->resumeThreads();
  }
  m_collecting = false;
}

NO_VPTR void ObjectManager::buildIndex() {
  m_uncollectable = 0;
  if (!m_startBits) {
    for (jint i = 0; i < m_count; ++i) m_objects[i]->m_mark = 0;
    return;
  }
  memset(m_startBits, 0, m_startWords * sizeof(uint64_t));
  uint32_t maxPayload = 0;
  jint uncollectable = 0;
  for (jint i = 0; i < m_count; ++i) {
    Object* obj = m_objects[i];
    obj->m_mark = 0;
    uncollectable += obj->m_collectable ? 0 : 1;
    uintptr_t off = uintptr_t(obj) - m_indexBase;
    if (off >= m_indexSize || (off & 3) != 0) continue;
    m_startBits[off >> 8] |= uint64_t(1) << ((off >> 2) & 63);
    // The block's size word (negative while used) precedes the payload.
    int32_t word;
    memcpy(&word, reinterpret_cast<const char*>(obj) - m_indexHeader, sizeof word);
    if (word < 0 && word != INT32_MIN) {
      uint32_t payload = uint32_t(-word) - m_indexHeader;
      if (payload > maxPayload) maxPayload = payload;
    }
  }
  m_maxPayload = maxPayload;
  m_uncollectable = uncollectable;
}

Object* ObjectManager::interiorObject(uintptr_t off) const {
  size_t bit = off >> 2;
  size_t word = bit >> 6;
  uint64_t bits = m_startBits[word] & (~uint64_t(0) >> (63 - (bit & 63)));
  // The greatest start below: no further away than the largest object.
  size_t reach = m_maxPayload / 4;
  size_t lowest = (bit > reach ? bit - reach : 0) >> 6;
  while (!bits) {
    if (word <= lowest) return nullptr;
    bits = m_startBits[--word];
  }
  uintptr_t start = m_indexBase + (word * 64 + size_t(63 - __builtin_clzll(bits))) * 4;
  int32_t size;
  memcpy(&size, reinterpret_cast<const char*>(start) - m_indexHeader, sizeof size);
  if (size >= 0 || size == INT32_MIN) return nullptr;
  uintptr_t payload = uintptr_t(uint32_t(-size) - m_indexHeader);
  return m_indexBase + off - start < payload ? reinterpret_cast<Object*>(start) : nullptr;
}

// The fast path of objectContaining, with the index in locals: an exact
// object start is one bit test.
struct ObjectManager::StartIndex {
  const ObjectManager* om;
  const uint64_t* bits;
  uintptr_t base;
  uintptr_t size;

  explicit StartIndex(const ObjectManager* m)
      : om(m), bits(m->m_startBits), base(m->m_indexBase), size(m->m_indexSize) {}
  Object* find(uintptr_t address) const {
    uintptr_t off = address - base;
    if (off >= size) return nullptr;
    bool start = (off & 3) == 0 && ((bits[off >> 8] >> ((off >> 2) & 63)) & 1);
    return start ? reinterpret_cast<Object*>(address) : om->interiorObject(off);
  }
};

Object* ObjectManager::objectContaining(uintptr_t address) const { return StartIndex(this).find(address); }

NO_VPTR void ObjectManager::mark(const void* reference) {
  Object* obj = objectContaining(uintptr_t(reference));
  if (!obj || obj->m_mark) return;
  obj->m_mark = 1;
  if (hasChildren(obj, classDescriptors())) trace(obj);
}

NO_VPTR void ObjectManager::trace(Object* root) {
  const ClassDescriptor* descriptors = classDescriptors();
  const StartIndex index(this);
  // The object being scanned and its next field or element stay in
  // registers; the marking stack holds the objects above it, each with the
  // position to resume at.
  Object* current = root;
  jint i = 0;
  int depth = 0;
  for (;;) {
    Object* next = nullptr;
    jint id = idOf(current);
    if (id == kClass_ObjectArray) {
      auto* array = static_cast<Array*>(current);
      const auto* elements = static_cast<const uint32_t*>(array->m_data);
      jint n = elements ? array->m_length : 0;
      while (i < n) {
        Object* child = index.find(elements[i++]);
        if (!child || child->m_mark) continue;
        child->m_mark = 1;
        if (hasChildren(child, descriptors)) {
          next = child;
          break;
        }
      }
    } else if (id < kClassCount) {
      const ClassDescriptor& d = descriptors[id];
      const jint* offsets = d.m_referenceOffsets;
      jint n = offsets ? d.m_referenceCount : 0;
      while (i < n) {
        void* value = loadPointer(reinterpret_cast<const char*>(current) + offsets[i++]);
        Object* child = index.find(uintptr_t(value));
        if (!child || child->m_mark) continue;
        child->m_mark = 1;
        if (hasChildren(child, descriptors)) {
          next = child;
          break;
        }
      }
    }
    if (next) {
      if (depth + 1 < kMarkLevels) {
        m_markStack[depth] = current;
        m_markIndex[depth] = i;
        m_markDepth = ++depth;
        current = next;
        i = 0;
      } else {
        // No level left: the child stays marked but unscanned, and
        // finishOverflow scans it later. This object resumes at i.
        m_markOverflow = true;
      }
      continue;
    }
    if (depth == 0) break;
    m_markDepth = --depth;
    current = m_markStack[depth];
    i = m_markIndex[depth];
  }
}

NO_VPTR void ObjectManager::finishOverflow() {
  const ClassDescriptor* descriptors = classDescriptors();
  // Every marked object is scanned again; its unmarked children are the
  // ones an overflow left behind. Each round marks more, so it ends.
  while (m_markOverflow) {
    m_markOverflow = false;
    for (jint i = 0; i < m_count; ++i) {
      Object* obj = m_objects[i];
      if (obj->m_mark && hasChildren(obj, descriptors)) trace(obj);
    }
  }
}

NO_VPTR void ObjectManager::markChildrenOf(Object* obj) {
  jint id = idOf(obj);
  if (id == kClass_ObjectArray) {
    auto* array = static_cast<Array*>(obj);
    const auto* elements = static_cast<const uint32_t*>(array->m_data);
    jint n = elements ? array->m_length : 0;
    for (jint i = 0; i < n; ++i) mark(reinterpret_cast<const void*>(uintptr_t(elements[i])));
  } else if (id < kClassCount) {
    const ClassDescriptor& d = classDescriptors()[id];
    jint n = d.m_referenceOffsets ? d.m_referenceCount : 0;
    for (jint i = 0; i < n; ++i)
      mark(loadPointer(reinterpret_cast<const char*>(obj) + d.m_referenceOffsets[i]));
  }
}

NO_VPTR void ObjectManager::markRoot(Object* obj) {
  if (!obj) return;
  if (uintptr_t(obj) - m_indexBase < m_indexSize) {
    mark(obj);
  } else if (idOf(obj) != kFreedClassId) {
    // An object made outside the heaps (a host-made string, an array view):
    // never collected, but what it refers to is kept.
    markChildrenOf(obj);
  }
}

NO_VPTR void ObjectManager::markRoots(int flags) {
  for (jint i = 0; i < m_staticRootCount; ++i)
    if (Object** slot = m_staticRoots[i]) markRoot(*slot);
  if (m_constantPoolRoot) markRoot(*m_constantPoolRoot);
  forEachExtraRoot([](Object* o, void* self) { static_cast<ObjectManager*>(self)->markRoot(o); }, this);
  Application* app = m_application;
  markRoot(app->m_midlet);
  markRoot(app->m_currentDisplayable);
  markRoot(app->m_screenImage);
  markRoot(app->m_screenGraphics);
  markRoot(app->m_stringBuffer);
  markCurrentThreadStack();
  // The other registered threads, stopped or parked: their stacks from the
  // saved stack pointer to the top, and their saved registers.
  ApplicationImpl::getInstance()->markThreadStacks(this);
  forEachThreadState(
      [](ThreadState* s, void* self) { static_cast<ObjectManager*>(self)->markRoot(s->m_pendingException); }, this);
  // Objects that are not collectable (running threads) are never swept;
  // what they refer to must survive with them.
  for (jint i = 0, left = m_uncollectable; i < m_count && left > 0; ++i) {
    if (m_objects[i]->m_collectable) continue;
    --left;
    mark(m_objects[i]);
  }
  if ((flags & kGcKeepNewest) && m_count > 0) mark(m_objects[m_count - 1]);
  finishOverflow();
}

void ObjectManager::markCurrentThreadStack() {
  void* top = nullptr;
  if (!plat::currentThreadStackBounds(nullptr, &top)) {
    logPrintf("ObjectManager::gc(): the stack bounds of thread 0x%X are unknown",
              unsigned(plat::currentThreadId()));
    return;
  }
  // The same reader as for the other threads' stacks: copied chunks, and
  // under the address sanitizer the fake frames the stack points into.
  plat::scanForeignStack(m_scanFrom, top, plat::currentFakeStack(), &ObjectManager::markWords, this);
}

void ObjectManager::markWords(const uintptr_t* words, size_t count, void* self) {
  if (count > 0) static_cast<ObjectManager*>(self)->markRange(words, reinterpret_cast<const char*>(words + count) - 4);
}

void ObjectManager::markRange(const void* from, const void* to) {
  uintptr_t lo = uintptr_t(from);
  uintptr_t hi = uintptr_t(to);
  if (lo > hi) {
    uintptr_t t = lo;
    lo = hi;
    hi = t;
  }
  lo = (lo + 3) & ~uintptr_t(3);
  hi &= ~uintptr_t(3);
  for (uintptr_t p = lo; p >= lo && p <= hi; p += 4) {
    uint32_t word = *reinterpret_cast<const volatile uint32_t*>(p);
    if (uintptr_t(word) - m_indexBase < m_indexSize) mark(reinterpret_cast<const void*>(uintptr_t(word)));
  }
}

NO_VPTR void ObjectManager::sweep() {
  for (jint i = m_count - 1; i >= 0; --i) {
    Object* obj = m_objects[i];
    if (obj->m_mark || !obj->m_collectable) continue;
    jint last = m_count - 1;
    m_objects[i] = m_objects[last];
    m_objects[last] = nullptr;
    m_count = last;
    destroy(obj);
  }
}

NO_VPTR void ObjectManager::destroy(Object* obj) {
  // A block whose header was never written (allocated, not yet
  // constructed) has no table and no destructor to run.
  void* table = loadPointer(obj);
  jshort* classIdField = &obj->m_classId;
  if (table) obj->~Object();
  const uint16_t freed = uint16_t(kFreedClassId);
  memcpy(classIdField, &freed, sizeof freed);
  MemoryManager* dataHeap = m_application->m_dataHeap;
  MemoryManager* objectHeap = m_application->m_objectHeap;
  if (dataHeap && dataHeap->free(obj) != 0) return;
  if (objectHeap && objectHeap->free(obj) != 0) return;
  plat::lowFree(obj);
}

// ------------------------------------------------------------ debug report

NO_VPTR int64_t ObjectManager::reportSize(Object* obj, const void** buffer, int64_t* bufferBytes) {
  *buffer = nullptr;
  *bufferBytes = 0;
  MemoryManager* heap = m_application ? m_application->m_objectHeap : nullptr;
  int64_t size = heap ? heap->blockSize(obj) : 0;
  jint id = idOf(obj);
  if (id == kClass_String || id == kClass_StringBuffer) {
    const void* chars = nullptr;
    jint units = 0;
    StringInfoHook hook = g_stringInfo.load(std::memory_order_acquire);
    if (hook && hook(obj, &chars, &units)) {
      if (units < 0) units = 0;
      size += units;
      *buffer = chars;
      *bufferBytes = 2 * int64_t(units);
    }
  } else if (isArrayClass(id)) {
    auto* array = static_cast<Array*>(obj);
    int64_t n = array->m_length > 0 ? array->m_length : 0;
    int64_t bytes = n * kElementSizes[id - kClass_ObjectArray];
    size += bytes;
    *buffer = array->m_data;
    *bufferBytes = bytes;
  }
  return size;
}

NO_VPTR void ObjectManager::printMemoryReport() {
  plat::Lock lock(m_listLock);
  int64_t bytes[kClassCount] = {};
  jint counts[kClassCount] = {};
  int64_t total = 0;
  for (jint i = 0; i < m_count; ++i) {
    const void* buffer;
    int64_t bufferBytes;
    int64_t size = reportSize(m_objects[i], &buffer, &bufferBytes);
    total += size;
    jint id = idOf(m_objects[i]);
    if (id < kClassCount) {
      bytes[id] += size;
      ++counts[id];
    }
  }
  logPrintf("Memory allocation:");
  for (jint id = 0; id < kClassCount; ++id)
    if (counts[id]) logPrintf("\t%s: %d (%d)", className(id), int(bytes[id]), counts[id]);
  logPrintf("\tStaticClass: %d", kStaticClassReportSize);
  logPrintf("\tTOTAL: %d (%d)", int(total + kStaticClassReportSize), m_count);
}

jint ObjectManager::totalSize() {
  plat::Lock lock(m_listLock);
  int64_t total = 0;
  for (jint i = 0; i < m_count; ++i) {
    const void* buffer;
    int64_t bufferBytes;
    total += reportSize(m_objects[i], &buffer, &bufferBytes);
  }
  return total > INT32_MAX ? INT32_MAX : jint(total);
}

NO_VPTR void ObjectManager::dumpMemory() {
  plat::Lock lock(m_listLock);
  FILE* f = fopen("memdump.dat", "wb");
  if (!f) {
    logPrintf("ObjectManager::dumpMemory: cannot open memdump.dat");
    return;
  }
  DumpWriter out(f);
  const uint8_t order[4] = {1, 0, 0, 0};
  out.bytes(order, sizeof order);

  out.int32(kClassCount);
  for (jint id = 0; id < kClassCount; ++id) {
    const char* name = className(id);
    size_t len = strlen(name);
    out.short16(uint16_t(len));
    out.bytes(name, len);
  }

  MemoryManager* objectHeap = m_application ? m_application->m_objectHeap : nullptr;
  MemoryManager* dataHeap = m_application ? m_application->m_dataHeap : nullptr;
  out.int32(uint32_t(m_count));
  for (jint i = 0; i < m_count; ++i) {
    Object* obj = m_objects[i];
    const void* buffer;
    int64_t bufferBytes;
    reportSize(obj, &buffer, &bufferBytes);
    jint id = idOf(obj);
    bool hasBuffer = buffer && (isArrayClass(id) || id == kClass_String || id == kClass_StringBuffer);
    out.raw32(uint32_t(id));
    out.raw32(addressWord(obj));
    out.raw32(uint32_t((objectHeap ? objectHeap->blockSize(obj) : 0) + 4));
    out.raw32(0);
    out.raw32(hasBuffer ? 1 : 0);
    if (hasBuffer) {
      int32_t payload = dataHeap ? dataHeap->blockSize(buffer) : 0;
      out.raw32(addressWord(buffer));
      out.raw32(payload > 0 ? uint32_t(payload + 8) : 0xFFFFFFFFu);
      out.raw32(uint32_t(bufferBytes));
    }
  }

  for (MemoryManager* heap : {objectHeap, dataHeap}) {
    if (!heap) {
      out.int32(0);
      continue;
    }
    plat::Lock held(heap->lock());
    uint32_t n = 0;
    heap->forEachFreeBlock([&](const MemoryManager::BlockView&) {
      ++n;
      return true;
    });
    out.int32(n);
    int32_t header = heap->headerSize();
    heap->forEachFreeBlock([&](const MemoryManager::BlockView& v) {
      out.raw32(addressWord(v.block + header));
      out.raw32(uint32_t(v.sizeWord));
      return true;
    });
  }
  if (!out.close()) logPrintf("ObjectManager::dumpMemory: writing memdump.dat failed");
}
