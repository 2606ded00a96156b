// The collector: throttle, roots, the conservative stack scan with interior
// pointers, non-collectable objects, the shutdown sweep, deep structures,
// the heaps' collection hook, and the debug report and dump.
//
// The stack scan is conservative, so a stale pointer left on the stack can
// keep garbage alive. So every helper that makes objects or handles their
// addresses runs through DEEP: at least 4 KB below the test body's frame,
// in a region that scrubStack overwrites before each collection, while the
// frames of the collection itself sit above that region. Addresses of
// objects that must be freed are kept off the stack (in heap vectors).
// Stale words that earlier tests of the process left on the stack are kept
// harmless by scrubbing around each test and by giving each test heaps at
// addresses that the recent earlier tests did not use.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/region.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "runtime/application.h"
#include "runtime/array.h"
#include "runtime/class_table.h"
#include "runtime/interfaces.h"
#include "runtime/memory_manager.h"
#include "runtime/object.h"
#include "runtime/object_manager.h"
#include "runtime/thread_state.h"
#include "runtime_fixture.h"

#define NOINLINE __attribute__((noinline))
#define DEEP(expr) deep([&] { return expr; })

namespace {

// A list node: two reference fields around a primitive one.
class Node : public Object {
 public:
  Object* m_next;
  jint m_value;
  Object* m_other;

  static Node* make(Object* next = nullptr, Object* other = nullptr, jint classId = kClass_cActor) {
    Node* n = newObject<Node>(classId);
    if (!n) return nullptr;
    registerFields(n, &n->m_next, &n->m_other);
    n->m_next = next;
    n->m_other = other;
    return n;
  }
};

int g_destroyed = 0;
std::string g_traceAtDestroy;

// Counts its destructions and notes the method trace's top at that time.
class Counted : public Object {
 public:
  ~Counted() override {
    ++g_destroyed;
    Application* app = getApplication();
    if (app && app->m_traceDepth > 0 && app->m_traceDepth <= kTraceStackSize)
      g_traceAtDestroy = app->m_traceStack[app->m_traceDepth - 1];
  }
  jint m_payload[4];
};

// An object with an interface part (the Runnable base sub-object).
class Runner : public Object, public java_lang_Runnable {
 public:
  void run() override { ++m_runs; }
  void* getInterface(jint id) override {
    return id == kClass_java_lang_Runnable ? static_cast<java_lang_Runnable*>(this) : nullptr;
  }
  jint m_runs;
  jint m_spare[3];
};

// Shaped like a string: a character buffer and its length in units, which
// the string-info hook reports.
class FakeString : public Object {
 public:
  jchar* m_chars;
  jint m_units;
};

bool fakeStringInfo(const Object* obj, const void** buffer, jint* units) {
  auto* s = static_cast<const FakeString*>(obj);
  *buffer = s->m_chars;
  *units = s->m_units;
  return true;
}

// Addresses of objects made by the helpers below. Heap memory: the
// collector scans stacks only.
std::vector<uintptr_t>* g_made = nullptr;

uintptr_t addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

template <class F>
NOINLINE auto runBelow(F& f) {
  return f();
}

// Runs f 4 KB deeper than the caller; f's frames and anything it inlines
// lie below the pad.
template <class F>
NOINLINE auto deep(F f) {
  volatile char pad[4096];
  for (size_t i = 0; i < sizeof pad; ++i) pad[i] = 0;
  asm volatile("" : : "r"(pad) : "memory");
  return runBelow(f);
}

// Overwrites 64 KB of the stack below the caller.
NOINLINE void scrubStack() {
  char buf[64 * 1024];
  memset(buf, 0, sizeof buf);
  // The zeroes count as read: the stores stay.
  asm volatile("" : : "r"(buf) : "memory");
}

// Makes n unreferenced Nodes and returns their addresses.
NOINLINE std::vector<uintptr_t> makeGarbage(int n) {
  std::vector<uintptr_t> out;
  for (int i = 0; i < n; ++i) out.push_back(addr(Node::make()));
  return out;
}

// The class id word of a block, read as raw memory (freed blocks included).
NOINLINE jint rawClassId(uintptr_t a) {
  uint16_t id;
  // The header word follows the table pointer.
  memcpy(&id, reinterpret_cast<const char*>(a) + sizeof(void*), sizeof id);
  return jint(id);
}

NOINLINE int countFreed(const std::vector<uintptr_t>& objects) {
  int n = 0;
  for (uintptr_t a : objects) n += rawClassId(a) == kFreedClassId ? 1 : 0;
  return n;
}

NOINLINE int countRegistered(const std::vector<uintptr_t>& objects) {
  ObjectManager* om = currentObjectManager();
  int n = 0;
  for (uintptr_t a : objects) n += om->isRegistered(reinterpret_cast<void*>(a)) ? 1 : 0;
  return n;
}

// Whether the object list holds exactly these objects.
NOINLINE bool listIs(const std::vector<uintptr_t>& expected) {
  ObjectManager* om = currentObjectManager();
  std::multiset<uintptr_t> have;
  for (jint i = 0; i < om->objectCount(); ++i) have.insert(addr(om->objectAt(i)));
  return have == std::multiset<uintptr_t>(expected.begin(), expected.end()) &&
         jint(expected.size()) == om->objectCount();
}

NOINLINE void collect(int flags) {
  scrubStack();
  currentObjectManager()->gc(flags);
}

// Static roots of the tests: the collector only sees them through the
// registered table.
Object* g_statics[3];
Object** const g_rootTable[] = {&g_statics[0], nullptr, &g_statics[1], &g_statics[2]};
Object* g_pool;

int g_testsRun = 0;

class CollectorTest : public RuntimeTest {
 protected:
  void SetUp() override {
    // Text on the stack (the environment above main, names in the test
    // runner's frames) reads as words of bytes 0x20-0x7E, which look like
    // addresses in the region. An object heap whose every address has a
    // third byte of 0x80 or more is out of their reach: one such place in
    // each 16 MB of the region, at its 8 MB mark. Each test takes the next
    // such window (the region is first fit: a spacer in front moves the
    // heaps), so no test shares heap addresses with the tests just before.
    constexpr uintptr_t kWindow = 0x1000000;
    constexpr uintptr_t kMark = 0x800000;
    static_assert(kObjectHeapSize <= kWindow - kMark);
    const size_t windows = plat::regionSize() / kWindow > 6 ? plat::regionSize() / kWindow - 5 : 1;
    // A first placement shows where the heaps go; the second moves them.
    size_t spacer = 16;
    uintptr_t target = 0;
    for (int attempt = 0;; ++attempt) {
      m_spacer = plat::lowAlloc(spacer);
      ASSERT_NE(m_spacer, nullptr);
      RuntimeTest::SetUp();
      uintptr_t base = uintptr_t(app->m_objectHeap->base());
      if (attempt == 0) {
        // Past the probe's heaps (where the other fixtures' heaps lie too).
        uintptr_t past = base + kObjectHeapSize + kDataHeapSize + 0x100000;
        uintptr_t first = ((past - kMark + kWindow - 1) & ~(kWindow - 1)) + kMark;
        target = first + kWindow * (size_t(g_testsRun++) % windows);
      }
      // The heap starts a few bytes into its region block.
      if (base >= target && base - target < 0x10000) break;
      ASSERT_LT(attempt, 3) << "the heaps could not be placed";
      ASSERT_GT(target, base);
      RuntimeTest::TearDown();
      plat::lowFree(m_spacer);
      spacer += target - base;
    }
    om = app->m_objectManager;
    for (Object*& s : g_statics) s = nullptr;
    g_pool = nullptr;
    om->setStaticRoots(g_rootTable, 4);
    om->setConstantPoolRoot(&g_pool);
    g_made = &made;
    g_destroyed = 0;
    g_traceAtDestroy.clear();
    m_savedHook = ObjectManager::stringInfoHook();
    // What the set-up left below this frame is where the test body's frame
    // comes next.
    scrubStack();
  }
  void TearDown() override {
    for (Object*& s : g_statics) s = nullptr;
    g_pool = nullptr;
    g_made = nullptr;
    currentThreadState()->m_pendingException = nullptr;
    ObjectManager::setStringInfoHook(m_savedHook);
    RuntimeTest::TearDown();
    plat::lowFree(m_spacer);
    scrubStack();
  }
  ObjectManager* om = nullptr;
  std::vector<uintptr_t> made;
  ObjectManager::StringInfoHook m_savedHook = nullptr;
  void* m_spacer = nullptr;
};

// ------------------------------------------------------------- throttle

TEST_F(CollectorTest, ThrottledCollectionRunsAtMostOnceIn2000ms) {
  ApplicationImpl* impl = ApplicationImpl::getInstance();
  // The last collection was long ago: a throttled request collects.
  impl->m_lastGcTick = plat::GetTickCount() - 5000;
  std::vector<uintptr_t> first = DEEP(makeGarbage(3));
  collect(0);
  EXPECT_EQ(DEEP(countFreed(first)), 3);
  EXPECT_EQ(om->objectCount(), 0);
  EXPECT_LT(plat::GetTickCount() - impl->m_lastGcTick.load(), 1000u) << "the collection records its tick";

  // A second throttled request within 2000 ms does nothing.
  std::vector<uintptr_t> second = DEEP(makeGarbage(3));
  uint32_t tick = impl->m_lastGcTick;
  collect(0);
  EXPECT_EQ(DEEP(countFreed(second)), 0);
  EXPECT_EQ(om->objectCount(), 3);
  EXPECT_EQ(impl->m_lastGcTick.load(), tick) << "a throttled request records nothing";

  // Immediate requests ignore the throttle.
  collect(4);
  EXPECT_EQ(DEEP(countFreed(second)), 3);
  std::vector<uintptr_t> third = DEEP(makeGarbage(2));
  collect(9);
  EXPECT_EQ(DEEP(countFreed(third)), 1) << "flag 9 keeps the newest object";

  // The difference is unsigned: a last tick "ahead" of now (the counter
  // wrapped) is a long time ago.
  impl->m_lastGcTick = plat::GetTickCount() + 1000;
  collect(0);
  EXPECT_EQ(DEEP(countFreed(third)), 2);
  EXPECT_EQ(app->m_traceDepth, 0) << "the trace entry is popped on every way out";
}

NOINLINE void makeCounted() { newObject<Counted>(kClass_cEnemy); }

TEST_F(CollectorTest, OnceClosingBeginsOnlyTheShutdownCollectionRuns) {
  std::vector<uintptr_t> garbage = DEEP(makeGarbage(3));
  om->beginClosing();
  // No collection or safe-point run starts any more (the threads the end
  // stops must not be stopped inside one)...
  collect(4);
  EXPECT_EQ(DEEP(countFreed(garbage)), 0);
  bool ran = false;
  EXPECT_FALSE(om->runAtSafePoints([](void* ctx) { *static_cast<bool*>(ctx) = true; }, &ran));
  EXPECT_FALSE(ran);
  // ... but the shutdown collection frees everything.
  collect(ObjectManager::kGcShutdown);
  EXPECT_EQ(DEEP(countFreed(garbage)), 3);
}

TEST_F(CollectorTest, TraceNamesTheCollectorWhileItRuns) {
  DEEP(makeCounted());
  collect(4);
  EXPECT_EQ(g_destroyed, 1);
  EXPECT_EQ(g_traceAtDestroy, "ObjectManager::gc()");
  EXPECT_EQ(app->m_traceDepth, 0);
}

// The stack scan's range: the calling thread's frames lie inside it, on the
// process's first thread and on a thread of the platform layer.
NOINLINE uint32_t checkStackBounds(void* result) {
  // The frame itself (a local's address may lie in a sanitizer's fake frame).
  char* frame = static_cast<char*>(__builtin_frame_address(0));
  void* low = nullptr;
  void* high = nullptr;
  bool ok = plat::currentThreadStackBounds(&low, &high);
  *static_cast<bool*>(result) = ok && low < static_cast<void*>(frame) && static_cast<void*>(frame) < high &&
                                static_cast<char*>(high) - frame < (1 << 20);
  return 0;
}

TEST(CollectorStackTest, BoundsHoldTheCallersFrames) {
  bool mainOk = false;
  checkStackBounds(&mainOk);
  EXPECT_TRUE(mainOk);
  bool threadOk = false;
  plat::ThreadHandle* t = plat::createThreadSuspended(&checkStackBounds, &threadOk);
  ASSERT_NE(t, nullptr);
  plat::resumeThread(t);
  ASSERT_TRUE(plat::joinThread(t, plat::kInfinite));
  plat::closeThread(t);
  EXPECT_TRUE(threadOk);
}

// ------------------------------------------------------------ the sweep

NOINLINE std::vector<uintptr_t> makeMixedHeap(std::vector<uintptr_t>* garbage) {
  std::vector<uintptr_t> survivors;
  for (int i = 0; i < 6; ++i) {
    Node* n = Node::make();
    if (i % 2 == 0) {
      g_statics[i / 2] = n;
      survivors.push_back(addr(n));
    } else {
      garbage->push_back(addr(n));
    }
  }
  // Garbage that refers to a survivor does not keep anything more.
  garbage->push_back(addr(Node::make(g_statics[0])));
  return survivors;
}

TEST_F(CollectorTest, SweepLeavesExactlyTheSurvivorsAndMarksFreedObjects) {
  std::vector<uintptr_t> garbage;
  std::vector<uintptr_t> survivors = DEEP(makeMixedHeap(&garbage));
  collect(4);
  EXPECT_TRUE(DEEP(listIs(survivors)));
  EXPECT_EQ(DEEP(countFreed(garbage)), int(garbage.size())) << "freed objects read 0xFEEE until reused";
  EXPECT_EQ(DEEP(countFreed(survivors)), 0);
  // Nothing was marked for good: the next collection frees what is dropped.
  g_statics[1] = nullptr;
  collect(4);
  EXPECT_EQ(DEEP(countFreed(survivors)), 1);
}

TEST_F(CollectorTest, FlagNineKeepsTheNewestObject) {
  std::vector<uintptr_t> garbage = DEEP(makeGarbage(4));
  collect(9);
  EXPECT_TRUE(DEEP(listIs({garbage.back()})));
  EXPECT_EQ(DEEP(countFreed(garbage)), 3);
}

// Fills the object heap with large garbage objects: more than it can hold.
class Blob : public Object {
 public:
  char m_bytes[60000];
};

NOINLINE int allocateBlobs(int n) {
  int made = 0;
  for (int i = 0; i < n; ++i) made += newObject<Blob>(kClass_Object) ? 1 : 0;
  return made;
}

TEST_F(CollectorTest, ExhaustedHeapCollectsThroughTheHook) {
  // 80 blobs are 4.8 MB, the heap 3 MB: only collections on exhaustion let
  // all of them be made.
  scrubStack();
  EXPECT_EQ(DEEP(allocateBlobs(80)), 80);
  EXPECT_LT(om->objectCount(), 80);
  EXPECT_EQ(app->m_traceDepth, 0);
}

// ------------------------------------------------------------------ roots

NOINLINE void buildRootedGraph(std::vector<uintptr_t>* kept, std::vector<uintptr_t>* freed) {
  // A static root with a chain behind it.
  Node* tail = Node::make();
  g_statics[0] = Node::make(tail);
  kept->insert(kept->end(), {addr(g_statics[0]), addr(tail)});

  // The constant pool: an ObjectArray whose elements are followed.
  ObjectArray* pool = ObjectArray::create(0, 3);
  Node* element = Node::make(Node::make());
  pool->set(0, element);
  pool->set(2, Node::make());
  g_pool = pool;
  kept->insert(kept->end(), {addr(pool), addr(element), addr(static_cast<Node*>(element)->m_next),
                             addr(pool->get(2))});

  // The Application's first five fields.
  Application* app = getApplication();
  app->m_midlet = Node::make();
  app->m_stringBuffer = Node::make();
  kept->insert(kept->end(), {addr(app->m_midlet), addr(app->m_stringBuffer)});

  // The pending exception of this thread.
  currentThreadState()->m_pendingException = Node::make();
  kept->push_back(addr(currentThreadState()->m_pendingException));

  // Words that only look like references are not followed: the elements of
  // an IntArray and a primitive field.
  IntArray* ints = IntArray::create(2);
  Node* inInts = Node::make();
  (*ints)[1] = jint(addressWord(inInts));
  Node* inField = Node::make();
  tail->m_value = jint(addressWord(inField));
  g_statics[2] = ints;
  kept->push_back(addr(ints));
  freed->insert(freed->end(), {addr(inInts), addr(inField)});
}

TEST_F(CollectorTest, RootsKeepWhatTheyReach) {
  std::vector<uintptr_t> kept;
  std::vector<uintptr_t> freed;
  DEEP(buildRootedGraph(&kept, &freed));
  collect(4);
  EXPECT_TRUE(DEEP(listIs(kept)));
  EXPECT_EQ(DEEP(countFreed(freed)), int(freed.size()));

  // Dropping the roots frees everything.
  for (Object*& s : g_statics) s = nullptr;
  g_pool = nullptr;
  app->m_midlet = app->m_stringBuffer = nullptr;
  currentThreadState()->m_pendingException = nullptr;
  collect(4);
  EXPECT_EQ(om->objectCount(), 0);
  EXPECT_EQ(DEEP(countFreed(kept)), int(kept.size()));
}

NOINLINE jint nextClassId(Node* volatile* slot) { return slot[0]->m_next->classId(); }

NOINLINE Node* makeChainOfTwo(std::vector<uintptr_t>* out) {
  Node* child = Node::make();
  Node* head = Node::make(child);
  out->insert(out->end(), {addr(head), addr(child)});
  return head;
}

TEST_F(CollectorTest, LocalOfTheCollectingThreadKeepsItsObject) {
  std::vector<uintptr_t> kept;
  Node* volatile local[2] = {};
  local[0] = DEEP(makeChainOfTwo(&kept));
  std::vector<uintptr_t> garbage = DEEP(makeGarbage(3));
  collect(4);
  EXPECT_TRUE(DEEP(listIs(kept)));
  EXPECT_EQ(DEEP(countFreed(garbage)), 3);
  EXPECT_EQ(DEEP(nextClassId(local)), kClass_cActor);
  local[0] = nullptr;
  collect(4);
  EXPECT_EQ(DEEP(countFreed(kept)), 2);
}

enum class Where { Field, LastByte, SizeWord, OnePast };

// Makes a Runner and returns a pointer to the given place of its block; the
// start goes to g_made.
NOINLINE void* makeRunnerPointer(Where where) {
  Runner* r = newObject<Runner>(kClass_VXLibPlayer);
  g_made->push_back(addr(r));
  char* start = reinterpret_cast<char*>(r);
  ptrdiff_t payload = getApplication()->m_objectHeap->blockSize(r);
  switch (where) {
    case Where::Field: return reinterpret_cast<char*>(&r->m_spare[1]) + 1;
    case Where::LastByte: return start + payload - 1;
    case Where::SizeWord: return start - 4;
    case Where::OnePast: return start + payload;
  }
  return nullptr;
}

NOINLINE void* makeInterfacePointer() {
  Runner* r = newObject<Runner>(kClass_VXLibPlayer);
  g_made->push_back(addr(r));
  return static_cast<java_lang_Runnable*>(r);
}

TEST_F(CollectorTest, PointerIntoAnObjectsBlockKeepsIt) {
  struct Case {
    const char* what;
    Where where;
    bool kept;
  };
  const Case cases[] = {
      {"a byte of a field in the middle", Where::Field, true},
      {"the last payload byte", Where::LastByte, true},
      {"the block's own size word", Where::SizeWord, false},
      {"one past the payload", Where::OnePast, false},
  };
  constexpr int kCases = sizeof cases / sizeof cases[0];
  void* volatile held[kCases + 1] = {};
  for (int i = 0; i < kCases; ++i) held[i] = DEEP(makeRunnerPointer(cases[i].where));
  held[kCases] = DEEP(makeInterfacePointer());
  ASSERT_NE(addr(held[kCases]), made.back()) << "the interface part lies inside the object";
  collect(4);
  for (int i = 0; i < kCases; ++i)
    EXPECT_EQ(DEEP(countRegistered({made[i]})), cases[i].kept ? 1 : 0) << cases[i].what;
  EXPECT_EQ(DEEP(countRegistered({made[kCases]})), 1) << "the interface part";
  // The part is still a working Runnable of a live object.
  static_cast<java_lang_Runnable*>(held[kCases])->run();
  EXPECT_EQ(DEEP(rawClassId(made[kCases])), kClass_VXLibPlayer);
}

// --------------------------------------------- objects not collectable

NOINLINE void makeRunningThread(std::vector<uintptr_t>* out) {
  // The thread class is born not collectable, like a running thread.
  Node* target = Node::make(Node::make());
  Node* thread = Node::make(target, nullptr, kClass_java_lang_Thread);
  out->insert(out->end(), {addr(thread), addr(target), addr(target->m_next)});
}

NOINLINE void finishThread(uintptr_t thread) { reinterpret_cast<Node*>(thread)->m_collectable = 1; }

TEST_F(CollectorTest, ObjectsThatAreNotCollectableSurviveWithTheirReferents) {
  std::vector<uintptr_t> thread;
  DEEP(makeRunningThread(&thread));
  std::vector<uintptr_t> garbage = DEEP(makeGarbage(2));
  collect(4);
  EXPECT_TRUE(DEEP(listIs(thread)));
  EXPECT_EQ(DEEP(countFreed(garbage)), 2);
  // Once its run returns, the thread and its target go.
  DEEP(finishThread(thread[0]));
  collect(4);
  EXPECT_EQ(DEEP(countFreed(thread)), 3);
}

// ---------------------------------------------------------- shutdown

NOINLINE void makeShutdownHeap(std::vector<uintptr_t>* out) {
  g_statics[0] = newObject<Counted>(kClass_cEnemy);
  getApplication()->m_midlet = newObject<Counted>(kClass_cEnemy);
  currentThreadState()->m_pendingException = newObject<Counted>(kClass_cEnemy);
  Counted* running = newObject<Counted>(kClass_java_lang_Thread);
  ASSERT_EQ(running->m_collectable, 0);
  ObjectArray* array = ObjectArray::create(0, 2);
  array->set(0, newObject<Counted>(kClass_cEnemy));
  g_pool = array;
  // A block allocated but never given a header: no table, no destructor.
  void* raw = currentObjectManager()->allocate(32);
  for (jint i = 0; i < currentObjectManager()->objectCount(); ++i)
    out->push_back(addr(currentObjectManager()->objectAt(i)));
  ASSERT_NE(raw, nullptr);
}

TEST_F(CollectorTest, ShutdownCollectionFreesEverything) {
  std::vector<uintptr_t> all;
  DEEP(makeShutdownHeap(&all));
  ASSERT_EQ(all.size(), 7u);
  Counted* volatile local = newObject<Counted>(kClass_cEnemy);
  all.push_back(addr(local));
  int32_t dataUsed = app->m_dataHeap->heapUsed();
  ASSERT_GT(dataUsed, 0) << "the array's elements";
  om->gc(2);
  EXPECT_EQ(om->objectCount(), 0);
  EXPECT_EQ(g_destroyed, 6) << "every constructed object's destructor ran";
  EXPECT_EQ(DEEP(countFreed(all)), 8);
  EXPECT_EQ(app->m_objectHeap->heapUsed(), 0);
  EXPECT_EQ(app->m_dataHeap->heapUsed(), 0) << "the array's destructor freed its buffer";
  EXPECT_EQ(currentThreadState()->m_pendingException, nullptr) << "no pending exception names a freed object";
  g_statics[0] = app->m_midlet = g_pool = nullptr;
}

TEST_F(CollectorTest, ClosingTheApplicationRunsTheShutdownCollection) {
  Counted* volatile local = newObject<Counted>(kClass_cEnemy);
  g_statics[0] = newObject<Counted>(kClass_cEnemy);
  EXPECT_NE(local, nullptr);
  g_statics[0] = nullptr;
  ApplicationImpl::getInstance()->destroyApplication();
  app = nullptr;
  EXPECT_EQ(g_destroyed, 2);
}

// ------------------------------------------------------- deep structures

NOINLINE int buildDeepChain(int length) {
  // A chain much deeper than the marking stack, every link with a side
  // object that has a child of its own, and an ObjectArray at the end.
  ObjectArray* end = ObjectArray::create(0, 2);
  end->set(1, Node::make());
  Object* next = end;
  int made = 2;
  for (int i = 0; i < length; ++i) {
    Node* side = Node::make(Node::make());
    next = Node::make(next, side);
    made += 3;
  }
  g_statics[0] = next;
  return made;
}

TEST_F(CollectorTest, ChainDeeperThanTheMarkingStackIsFullyMarked) {
  int chainObjects = DEEP(buildDeepChain(5000));
  std::vector<uintptr_t> garbage = DEEP(makeGarbage(5));
  collect(4);
  EXPECT_EQ(om->objectCount(), chainObjects);
  EXPECT_EQ(DEEP(countFreed(garbage)), 5);
  // The overflow leaves nothing behind: the next collection marks it all
  // from the start again.
  collect(4);
  EXPECT_EQ(om->objectCount(), chainObjects);
}

// ------------------------------------------------------- report and dump

NOINLINE FakeString* makeFakeString(jint units) {
  FakeString* s = newObject<FakeString>(kClass_String);
  s->m_chars = static_cast<jchar*>(allocateBuffer(2 * units));
  s->m_units = units;
  return s;
}

TEST_F(CollectorTest, MemoryReportListsClassesWithSizesAndCounts) {
  ObjectManager::setStringInfoHook(&fakeStringInfo);
  Node* a = Node::make();
  Node* b = Node::make(a);
  IntArray* ints = IntArray::create(5);
  ObjectArray* refs = ObjectArray::create(0, 3);
  FakeString* s = makeFakeString(7);
  MemoryManager* heap = app->m_objectHeap;
  int nodes = heap->blockSize(a) + heap->blockSize(b);
  int intBytes = heap->blockSize(ints) + 5 * 4;
  int refBytes = heap->blockSize(refs) + 3 * 4;
  int stringBytes = heap->blockSize(s) + 7;  // a string counts its units

  LogCapture log;
  om->printMemoryReport();
  std::vector<std::string> expect = {
      "Memory allocation:",
      "\tString: " + std::to_string(stringBytes) + " (1)",
      "\tObjectArray: " + std::to_string(refBytes) + " (1)",
      "\tIntArray: " + std::to_string(intBytes) + " (1)",
      "\tcActor: " + std::to_string(nodes) + " (2)",
      "\tStaticClass: 9240",
      "\tTOTAL: " + std::to_string(nodes + intBytes + refBytes + stringBytes + 9240) + " (5)",
  };
  EXPECT_EQ(log.lines(), expect);
  EXPECT_EQ(om->totalSize(), nodes + intBytes + refBytes + stringBytes);
  freeBuffer(s->m_chars);
  s->m_chars = nullptr;
}

// Reads the dump back.
class DumpReader {
 public:
  explicit DumpReader(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
  uint32_t be32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | next();
    return v;
  }
  uint16_t be16() { return uint16_t(next() << 8 | next()); }
  uint32_t raw32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(next()) << (8 * i);
    return v;
  }
  std::string text(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += char(next());
    return s;
  }
  bool atEnd() const { return m_pos == m_bytes.size(); }
  bool overrun() const { return m_overrun; }

 private:
  uint8_t next() {
    if (m_pos >= m_bytes.size()) {
      m_overrun = true;
      return 0;
    }
    return m_bytes[m_pos++];
  }
  std::vector<uint8_t> m_bytes;
  size_t m_pos = 0;
  bool m_overrun = false;
};

std::vector<uint8_t> readFile(const char* path) {
  std::vector<uint8_t> out;
  FILE* f = fopen(path, "rb");
  if (!f) return out;
  uint8_t buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  fclose(f);
  return out;
}

TEST_F(CollectorTest, MemoryDumpWritesTheDescribedFile) {
  ObjectManager::setStringInfoHook(&fakeStringInfo);
  g_statics[0] = Node::make();
  IntArray* ints = IntArray::create(3);
  static int8_t outside[16];
  ByteArrayView* view = ByteArrayView::create(outside, 16);
  FakeString* s = makeFakeString(5);
  // Free blocks in both heaps besides the tails.
  std::vector<uintptr_t> garbage = DEEP(makeGarbage(2));
  g_statics[1] = Node::make();
  void* hole = allocateBuffer(64);
  void* pinned = allocateBuffer(64);
  freeBuffer(hole);
  collect(4);
  ASSERT_EQ(DEEP(countFreed(garbage)), 2);

  // The dump goes to the current folder: run it in a folder of its own.
  namespace fs = std::filesystem;
  std::string own = "collector_dump_" + std::to_string(uintptr_t(this)) + "_" + std::to_string(plat::GetTickCount());
  fs::path folder = fs::temp_directory_path() / own;
  ASSERT_TRUE(fs::create_directory(folder));
  fs::path previous = fs::current_path();
  fs::current_path(folder);
  om->dumpMemory();
  std::vector<uint8_t> bytes = readFile("memdump.dat");
  fs::current_path(previous);
  fs::remove_all(folder);
  ASSERT_FALSE(bytes.empty());

  DumpReader in(bytes);
  EXPECT_EQ(in.raw32(), 1u) << "4 raw bytes, the first 1";
  ASSERT_EQ(in.be32(), 134u);
  const char* name = kClassNames;
  for (int id = 0; id < kClassCount; ++id) {
    uint16_t len = in.be16();
    EXPECT_EQ(in.text(len), name) << "class " << id;
    name += strlen(name) + 1;
  }

  MemoryManager* objects = app->m_objectHeap;
  MemoryManager* data = app->m_dataHeap;
  ASSERT_EQ(in.be32(), uint32_t(om->objectCount()));
  for (jint i = 0; i < om->objectCount(); ++i) {
    Object* obj = om->objectAt(i);
    EXPECT_EQ(in.raw32(), uint32_t(obj->classId()));
    EXPECT_EQ(in.raw32(), addressWord(obj));
    EXPECT_EQ(in.raw32(), uint32_t(objects->blockSize(obj) + 4));
    EXPECT_EQ(in.raw32(), 0u);
    uint32_t flag = in.raw32();
    if (obj == ints) {
      ASSERT_EQ(flag, 1u);
      EXPECT_EQ(in.raw32(), addressWord(ints->m_data));
      EXPECT_EQ(in.raw32(), uint32_t(data->blockSize(ints->m_data) + 8));
      EXPECT_EQ(in.raw32(), 12u);
    } else if (obj == view) {
      ASSERT_EQ(flag, 1u);
      EXPECT_EQ(in.raw32(), addressWord(outside));
      EXPECT_EQ(in.raw32(), 0xFFFFFFFFu) << "a buffer outside the data heap";
      EXPECT_EQ(in.raw32(), 16u);
    } else if (obj == s) {
      ASSERT_EQ(flag, 1u);
      EXPECT_EQ(in.raw32(), addressWord(s->m_chars));
      EXPECT_EQ(in.raw32(), uint32_t(data->blockSize(s->m_chars) + 8));
      EXPECT_EQ(in.raw32(), 10u) << "2 bytes per unit";
    } else {
      EXPECT_EQ(flag, 0u) << "object " << i;
    }
  }
  for (MemoryManager* heap : {objects, data}) {
    std::vector<std::pair<uint32_t, uint32_t>> expect;
    heap->forEachFreeBlock([&](const MemoryManager::BlockView& v) {
      expect.emplace_back(addressWord(v.block + heap->headerSize()), uint32_t(v.sizeWord));
      return true;
    });
    EXPECT_GE(expect.size(), 2u);
    ASSERT_EQ(in.be32(), uint32_t(expect.size()));
    for (const auto& [payload, size] : expect) {
      EXPECT_EQ(in.raw32(), payload);
      EXPECT_EQ(in.raw32(), size);
    }
  }
  EXPECT_FALSE(in.overrun());
  EXPECT_TRUE(in.atEnd());
  freeBuffer(pinned);
  freeBuffer(s->m_chars);
  s->m_chars = nullptr;
}

}  // namespace
