// The object manager: allocates managed objects in the object heap, keeps
// the list of every registered object and runs the collector, a
// stop-the-world, non-moving mark-and-sweep collector.
//
// Roots: the static reference fields (a table of field addresses), the
// constant-pool array, the first five fields of the Application, the
// calling thread's stack and spilled registers (scanned conservatively),
// every thread's pending exception, and every object that is not
// collectable (running threads): those are never swept and what they
// reference is kept.
//
// Every reference the collector meets (a field, an ObjectArray element, a
// root slot, a stack word) is resolved through an index of object starts
// built at the start of each collection: a value that points anywhere into
// a registered object's block (its start, an interface part, a base
// sub-object, a field) names that object; any other value is ignored. So
// only registered objects, which all lie in the object heap, are marked.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/sync.h"
#include "runtime/object.h"

class Application;

class ObjectManager {
 public:
  // Levels of the marking stack. A deeper chain is finished by rescans of
  // the marked objects (see mark).
  static constexpr int kMarkLevels = 2000;
  // gc flags: bit 2 the shutdown sweep (everything is freed), bit 8 keeps
  // the newest registered object; any non-zero value skips the throttle.
  static constexpr int kGcShutdown = 2;
  static constexpr int kGcKeepNewest = 8;
  // Milliseconds that must pass between two throttled collections.
  static constexpr uint32_t kGcInterval = 2000;
  // Bytes the memory report counts for the statics block.
  static constexpr int kStaticClassReportSize = 9240;

  // Also installs the heaps' collection and compaction hooks (gc of the running
  // Application's object manager); the destructor removes it.
  explicit ObjectManager(Application* application);
  ~ObjectManager();
  ObjectManager(const ObjectManager&) = delete;
  ObjectManager& operator=(const ObjectManager&) = delete;

  // kind 0: zeroed memory from the object heap, registered; null when the
  // heap cannot serve it. kind 1: zeroed data-heap memory (C-heap fallback),
  // not registered. Object sizes are rounded so that payloads stay 8-byte
  // aligned; a size that cannot be represented is refused.
  void* allocate(size_t size, int kind = 0);
  // Appends an object to the list. The object must be the payload of an
  // object-heap block (what allocate returns): the collector only finds
  // objects of that heap.
  void addObject(Object* object, size_t size);

  // Records the byte offsets of a class's reference fields on the first
  // construction of an object of that class; later calls change nothing.
  // Reference fields are pointer-sized.
  void registerReferenceFields(Object* object, void* const* fieldAddresses, int count);

  // A collection: 0 throttled (nothing happens when less than kGcInterval
  // ms passed since the last one), 4 immediate, 9 immediate keeping the
  // newest object, 2 shutdown. A call made by a destructor that the sweep
  // runs (same thread, collection in progress) returns at once.
  void gc(int flags);
  // Runs work(ctx) with every other registered thread stopped at a safe
  // point (runtime/threads.h), under the collection lock so that no
  // collection overlaps it; the data heap's compaction hook. False when
  // the threads could not be had (work did not run): a thread parked for a
  // lock is given a few chances to get on, one that does not park within
  // a second is not waited for again.
  bool runAtSafePoints(void (*work)(void* ctx), void* ctx);
  // The runtime's end is near: waits for a collection or safe-point run
  // in progress on another thread to finish, then lets no new one start
  // (they return at once, refusing), so that the threads the end stops are
  // never stopped inside one, holding its locks; the shutdown collection
  // (flags 2) still runs.
  void beginClosing();

  // Root registration points. setStaticRoots: count entries, each the
  // address of a static reference field (null entries are skipped); the
  // table must stay valid until replaced. setConstantPoolRoot: the address
  // of the variable that holds the constant-pool array. Null clears.
  void setStaticRoots(Object** const* table, int count);
  void setConstantPoolRoot(Object** slot);

  // Marking, valid only inside a collection (the object-start index is
  // built at its start); the thread table uses them for other threads'
  // stacks and registers. mark: marks the object that the reference points
  // into and everything reachable from it; iterative, with the fixed
  // marking stack; what does not fit is finished by rescans before the
  // sweep. markRange: conservative scan of every 4-byte aligned 32-bit word
  // between the two addresses, both ends included, in either order (all
  // managed memory lies below 4 GB, so a 64-bit pointer to it shows as its
  // low word).
  // The range must be readable as ordinary memory: stacks are read
  // through plat::scanForeignStack, which hands over copied chunks.
  void mark(const void* reference);
  void markRange(const void* from, const void* to);
  // markRange over count copied stack or register words; the word visitor
  // of plat::scanForeignStack with the ObjectManager as its context.
  static void markWords(const uintptr_t* words, size_t count, void* self);

  // Debug helpers. printMemoryReport logs the per-class report; dumpMemory
  // writes "memdump.dat" in the current folder; totalSize is the report's
  // sum of object sizes (statics excluded).
  void printMemoryReport();
  void dumpMemory();
  jint totalSize();
  bool isRegistered(const void* address);

  // The string classes report an object's character buffer (its address,
  // null when it has none, and its length in 16-bit units) for the report
  // and the dump; asked for class ids 2 and 3 only.
  using StringInfoHook = bool (*)(const Object* object, const void** buffer, jint* units);
  static void setStringInfoHook(StringInfoHook hook);
  static StringInfoHook stringInfoHook();

  jint objectCount() const { return m_count; }
  Object* objectAt(jint i) const { return m_objects[i]; }

  // allocate(size, 0) on the running Application's object manager.
  static void* allocateObject(size_t size);

  Object** m_objects;
  jint m_capacity;
  jint m_count;
  Application* m_application;
  Object* m_markStack[kMarkLevels];
  jint m_markIndex[kMarkLevels];
  jint m_markDepth;
  plat::CriticalSection m_listLock;
  plat::CriticalSection m_gcLock;

 private:
  // Index of object starts: one bit per 4-byte position of the object heap.
  void buildIndex();
  // The registered object whose block contains address, or null.
  struct StartIndex;
  Object* objectContaining(uintptr_t address) const;
  // The slow path: the greatest object start below the heap offset off.
  Object* interiorObject(uintptr_t off) const;
  // Scans a marked object's children with the marking stack.
  void trace(Object* object);
  // Marks what an object outside the object heap (a root) refers to.
  void markChildrenOf(Object* object);
  // Rescans marked objects while the marking stack overflowed.
  void finishOverflow();
  void markRoot(Object* object);
  void markRoots(int flags);
  // The collection behind gc, which spills the registers first.
  void collect(int flags);
  // Scans the calling thread's stack from the collection's first frame up
  // to the stack's top and, under the address sanitizer, the fake frames it
  // points to.
  void markCurrentThreadStack();
  void sweep();
  void destroy(Object* object);
  // The report's size of an object; buffer and units for the dump.
  int64_t reportSize(Object* object, const void** buffer, int64_t* bufferBytes);

  Object** const* m_staticRoots;
  jint m_staticRootCount;
  Object** m_constantPoolRoot;
  bool m_collecting;
  bool m_closing;
  const void* m_scanFrom;
  bool m_markOverflow;
  // The object-start index of the current collection.
  uint64_t* m_startBits;
  size_t m_startWords;
  uintptr_t m_indexBase;
  uintptr_t m_indexSize;
  uint32_t m_indexHeader;
  uint32_t m_maxPayload;
  // Objects that are not collectable, counted by buildIndex.
  jint m_uncollectable;
};

// The running Application's object manager, or null.
ObjectManager* currentObjectManager();

// Allocates a zeroed, registered block of sizeof(T) and runs T's header
// initialiser; null when the object heap is exhausted.
template <class T>
T* newObject(jint classId) {
  void* block = ObjectManager::allocateObject(sizeof(T));
  return block ? constructObject<T>(block, classId) : nullptr;
}

// registerReferenceFields with the field addresses listed inline.
template <class... Fields>
void registerFields(Object* object, Fields*... fields) {
  void* addrs[] = {static_cast<void*>(fields)...};
  if (ObjectManager* om = currentObjectManager()) om->registerReferenceFields(object, addrs, int(sizeof...(fields)));
}
