#include "runtime/object_manager.h"

#include <cstdlib>
#include <cstring>

#include "platform/region.h"
#include "platform/thread.h"
#include "runtime/application.h"
#include "runtime/memory_manager.h"
#include "runtime/threads.h"

namespace {

// The heaps' collection hook: a collection on the running Application.
void collectHook(int flags) {
  if (ObjectManager* om = currentObjectManager()) om->gc(flags);
}

// The data heap's compaction hook: with the other threads at safe points.
bool compactionHook(void (*work)(void* ctx), void* ctx) {
  if (ObjectManager* om = currentObjectManager()) return om->runAtSafePoints(work, ctx);
  work(ctx);
  return true;
}

constexpr int kSafeStopAttempts = 5;
constexpr uint32_t kSafeStopTimeoutMs = 1000;

}  // namespace

ObjectManager::ObjectManager(Application* application)
    : m_objects(nullptr),
      m_capacity(0),
      m_count(0),
      m_application(application),
      m_markStack{},
      m_markIndex{},
      m_markDepth(0),
      m_staticRoots(nullptr),
      m_staticRootCount(0),
      m_constantPoolRoot(nullptr),
      m_collecting(false),
      m_closing(false),
      m_scanFrom(nullptr),
      m_markOverflow(false),
      m_startBits(nullptr),
      m_startWords(0),
      m_indexBase(0),
      m_indexSize(0),
      m_indexHeader(0),
      m_maxPayload(0),
      m_uncollectable(0) {
  // The object-start index has one bit per 4-byte position of the object
  // heap; it is made once so that a collection allocates nothing.
  if (MemoryManager* heap = application ? application->m_objectHeap : nullptr) {
    if (heap->base() && heap->heapSize() > 0) {
      m_startWords = (size_t(heap->heapSize()) / 4 + 63) / 64;
      m_startBits = static_cast<uint64_t*>(calloc(m_startWords, sizeof(uint64_t)));
      if (!m_startBits) abort();  // without it no object could be kept
      m_indexBase = uintptr_t(heap->base());
      m_indexSize = uintptr_t(heap->heapSize());
      m_indexHeader = uint32_t(heap->headerSize());
    }
  }
  MemoryManager::setCollectHook(&collectHook);
  MemoryManager::setCompactionHook(&compactionHook);
}

ObjectManager::~ObjectManager() {
  MemoryManager::setCollectHook(nullptr);
  MemoryManager::setCompactionHook(nullptr);
  free(m_startBits);
  free(m_objects);
}

bool ObjectManager::runAtSafePoints(void (*work)(void* ctx), void* ctx) {
  plat::SafePointScope safePoint;
  plat::Lock collection(m_gcLock);
  if (m_closing) return false;
  ApplicationImpl* impl = ApplicationImpl::getInstance();
  for (int attempt = 0; attempt < kSafeStopAttempts; ++attempt) {
    SafeStop r = stopThreadsAtSafePoints(kSafeStopTimeoutMs);
    if (r == SafeStop::kStopped) {
      work(ctx);
      impl->resumeThreads();
      return true;
    }
    if (r == SafeStop::kTimedOut) return false;
    // A thread waits for a lock: it may get it, and on, meanwhile.
    plat::sleepMs(2);
  }
  return false;
}

void ObjectManager::beginClosing() {
  // Waiting for the collection lock is a safe point, so a collection that
  // holds it can stop this thread and finish.
  plat::SafePointScope safePoint;
  plat::Lock collection(m_gcLock);
  m_closing = true;
}

ObjectManager* currentObjectManager() {
  Application* app = getApplication();
  return app ? app->m_objectManager : nullptr;
}

void* ObjectManager::allocateObject(size_t size) {
  ObjectManager* om = currentObjectManager();
  return om ? om->allocate(size, 0) : nullptr;
}

void* ObjectManager::allocate(size_t size, int kind) {
  if (kind == 1) return allocateBuffer(size);
  // Object-heap payloads start 4 bytes into their block and the heap's
  // blocks start 4 bytes off an 8-byte boundary: keeping every block a
  // multiple of 8 keeps every object 8-byte aligned.
  if (size > 0x7FFFFFF0u) return nullptr;
  size_t rounded = ((size + 4 + 7) & ~size_t(7)) - 4;
  if (rounded < 12) rounded = 12;
  MemoryManager* heap = m_application ? m_application->m_objectHeap : nullptr;
  if (!heap) return nullptr;
  void* p = heap->allocate(rounded);
  if (!p) return nullptr;
  memset(p, 0, rounded);
  addObject(static_cast<Object*>(p), rounded);
  return p;
}

void ObjectManager::addObject(Object* object, size_t) {
  plat::Lock lock(m_listLock);
  if (m_count >= m_capacity) {
    jint newCapacity = m_capacity == 0 ? 512 : m_capacity * 2;
    auto* grown = static_cast<Object**>(calloc(size_t(newCapacity), sizeof(Object*)));
    if (!grown) abort();  // the list cannot lose an object
    if (m_objects) memcpy(grown, m_objects, sizeof(Object*) * size_t(m_count));
    free(m_objects);
    m_objects = grown;
    m_capacity = newCapacity;
  }
  m_objects[m_count++] = object;
}

void ObjectManager::registerReferenceFields(Object* object, void* const* fieldAddresses, int count) {
  if (!object || count <= 0) return;
  plat::Lock lock(m_listLock);
  ClassDescriptor* d = getClassDescriptor(object->classId());
  if (!d || d->m_referenceOffsets) return;
  auto* offsets = static_cast<jint*>(malloc(sizeof(jint) * size_t(count)));
  if (!offsets) return;
  for (int i = 0; i < count; ++i)
    offsets[i] = jint(static_cast<char*>(fieldAddresses[i]) - reinterpret_cast<char*>(object));
  d->m_referenceCount = count;
  d->m_referenceOffsets = offsets;
}

bool ObjectManager::isRegistered(const void* address) {
  plat::Lock lock(m_listLock);
  for (jint i = 0; i < m_count; ++i)
    if (m_objects[i] == address) return true;
  return false;
}
