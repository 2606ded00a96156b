// The thread table, the thread natives and stopping the world for the
// collector, in both stop modes.
#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include "classlib/string.h"
#include "platform/sync.h"
#include "runtime/array.h"
#include "runtime/memory_manager.h"
#include "runtime/thread_fixture.h"
#include "runtime/translated.h"

#define NOINLINE __attribute__((noinline))

namespace {

// Overwrites the stack below the caller, so that only live frames still
// hold references.
NOINLINE void scrubStack() {
  char buf[16 * 1024];
  memset(buf, 0, sizeof buf);
  asm volatile("" : : "r"(buf) : "memory");
}

}  // namespace

// ------------------------------------------------------------ the table

TEST_F(ThreadTest, UiThreadIsSlotZero) {
  java_lang_Thread* ui = java_lang_Thread::currentThread();
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(impl()->m_threads[0].m_thread, ui);
  EXPECT_EQ(ui->m_collectable, 0);
  EXPECT_EQ(ui->getPriority(), 9 - kNormalPlatformPriority);
  EXPECT_EQ(java_lang_Thread::activeCount(), 1);
  EXPECT_TRUE(java_lang_Thread::isAlive(ui));
  EXPECT_EQ(impl()->m_preemptive, 0) << "the platform type is not \"PocketPC\": cooperative stops";
}

TEST_F(ThreadTest, StartedThreadRunsTargetThenFreesItsSlot) {
  std::atomic<bool> release{false};
  std::atomic<java_lang_Thread*> seen{nullptr};
  std::atomic<int> runs{0};
  java_lang_Thread* t = startThread([&] {
    seen = java_lang_Thread::currentThread();
    ++runs;
    while (!release) java_lang_Thread::sleep(1);
  });
  ASSERT_TRUE(waitFor([&] { return seen.load() != nullptr; }));
  EXPECT_EQ(seen.load(), t);
  EXPECT_TRUE(java_lang_Thread::isAlive(t));
  EXPECT_EQ(java_lang_Thread::activeCount(), 2);
  EXPECT_EQ(t->m_collectable, 0) << "not collectable while it runs";
  EXPECT_EQ(t->start(), impl()->findThread(t)) << "a started thread is not started again";
  release = true;
  ASSERT_TRUE(waitDead(t));
  EXPECT_EQ(runs.load(), 1);
  EXPECT_EQ(java_lang_Thread::activeCount(), 1);
  EXPECT_EQ(t->m_collectable, 1) << "collectable once its run returned";
  EXPECT_EQ(impl()->findThread(t), -1);
}

TEST_F(ThreadTest, ThreadWithoutTargetRunsItsOwnRun) {
  auto* t = newObject<java_lang_Thread>(java_lang_Thread::kClassId);
  t->init();
  ASSERT_GE(t->start(), 0);
  m_started.push_back(t);
  EXPECT_TRUE(waitDead(t));
}

TEST_F(ThreadTest, NinthThreadIsRefusedAndTheProgramGoesOn) {
  LogCapture log;
  plat::Event gate;
  std::atomic<bool> open{false};
  std::vector<java_lang_Thread*> threads;
  for (int i = 1; i < kMaxThreads; ++i) threads.push_back(startThread([&] {
    while (!open) gate.wait(10);
  }));
  EXPECT_EQ(java_lang_Thread::activeCount(), kMaxThreads);
  java_lang_Thread* ninth = makeThread([] { ADD_FAILURE() << "a refused thread ran"; });
  EXPECT_EQ(ninth->start(), -1);
  EXPECT_TRUE(log.contains("java_lang_Thread::start(): all 8 thread slots are in use; the thread is not started"));
  EXPECT_FALSE(java_lang_Thread::isAlive(ninth));
  EXPECT_EQ(ninth->m_collectable, 1) << "a thread that never runs is not kept forever";
  EXPECT_EQ(java_lang_Thread::activeCount(), kMaxThreads);
  open = true;
  for (java_lang_Thread* t : threads) ASSERT_TRUE(waitDead(t));
  // Slots are free again: a new thread starts.
  std::atomic<bool> ran{false};
  startThread([&] { ran = true; });
  EXPECT_TRUE(waitFor([&] { return ran.load(); }));
}

TEST_F(ThreadTest, SleepTimes) {
  auto start = std::chrono::steady_clock::now();
  java_lang_Thread::sleep(-1);
  java_lang_Thread::sleep(-1000000);
  java_lang_Thread::sleep(INT64_MIN);
  EXPECT_LT(msSince(start), 500) << "a negative sleep counts as 0";
  start = std::chrono::steady_clock::now();
  java_lang_Thread::sleep(30);
  EXPECT_GE(msSince(start), 30);
  start = std::chrono::steady_clock::now();
  java_lang_Thread::yield();
  EXPECT_LT(msSince(start), 500);
}

TEST_F(ThreadTest, PlatformPriorities) {
  std::atomic<bool> release{false};
  java_lang_Thread* t = startThread([&] {
    while (!release) java_lang_Thread::sleep(1);
  });
  const struct {
    jint p;
    jint platform;
  } cases[] = {{5, 4}, {1, 7}, {9, 0}, {10, 0} /* -1 is refused: unchanged */, {3, 6}};
  for (const auto& c : cases) {
    java_lang_Thread::setPriority0(t, c.p);
    EXPECT_EQ(java_lang_Thread::platformPriority(t), c.platform) << "p = " << c.p;
  }
  // Without a slot nothing happens.
  auto* idle = newObject<java_lang_Thread>(java_lang_Thread::kClassId);
  java_lang_Thread::setPriority0(idle, 5);
  EXPECT_EQ(java_lang_Thread::platformPriority(idle), -1);
  release = true;
  EXPECT_TRUE(waitDead(t));
}

TEST_F(ThreadTest, CurrentThreadOfAnUnregisteredThreadIsNull) {
  java_lang_Thread* seen = impl()->m_threads[0].m_thread;
  plat::ThreadHandle* h = plat::createThreadSuspended(
      [](void* out) -> uint32_t {
        *static_cast<java_lang_Thread**>(out) = java_lang_Thread::currentThread();
        return 0;
      },
      &seen);
  ASSERT_NE(h, nullptr);
  plat::resumeThread(h);
  ASSERT_TRUE(plat::joinThread(h, 5000));
  plat::closeThread(h);
  EXPECT_EQ(seen, nullptr);
}

// -------------------------------------------------- stopping the world

TEST_F(ThreadTest, CooperativeStopParksASleeperThatSleepsTheRest) {
  LogCapture log;
  std::atomic<bool> running{false};
  std::atomic<bool> go{false};
  std::atomic<long long> slept{-1};
  java_lang_Thread* t = startThread([&] {
    running = true;
    // Not parked: the stop below waits for this thread.
    while (!impl()->m_stopRequested.load()) {
    }
    go = true;
    auto start = std::chrono::steady_clock::now();
    java_lang_Thread::sleep(200);
    slept = msSince(start);
  });
  ASSERT_TRUE(waitFor([&] { return running.load(); }));
  uint32_t id = impl()->m_threads[impl()->findThread(t)].m_threadId;
  impl()->suspendThreads();
  // suspendThreads returned: the thread is parked inside sleep.
  EXPECT_TRUE(go.load());
  plat::sleepMs(120);
  impl()->resumeThreads();
  ASSERT_TRUE(waitDead(t));
  char line[96];
  snprintf(line, sizeof line, "java_lang_Thread::sleep(): thread 0x%X suspending...", unsigned(id));
  EXPECT_TRUE(log.contains(line));
  snprintf(line, sizeof line, "java_lang_Thread::sleep(): thread 0x%X is awake", unsigned(id));
  EXPECT_TRUE(log.contains(line));
  // Parked about 120 ms, then only what was left of the 200.
  EXPECT_GE(slept.load(), 195);
  EXPECT_LT(slept.load(), 2000);
}

namespace {

enum class Block { kSleep, kMonitorWait, kMonitorEnter, kLock, kEvent, kRunning };

struct StopCase {
  bool preemptive;
  Block block;
  const char* name;
};

struct Probe {
  Block block;
  Object* monitor;            // kMonitorWait, kMonitorEnter
  plat::CriticalSection lock;  // kLock
  plat::Event event;           // kEvent
  std::atomic<bool> ready{false};
  std::atomic<bool> done{false};
  std::atomic<bool> ok{false};
};

constexpr jint kIdA = kClass_java_lang_Integer;
constexpr jint kIdB = kClass_java_lang_Long;
constexpr jint kIdC = kClass_java_util_Date;
constexpr jint kIdChild = kClass_java_lang_Double;

NOINLINE void blockIn(Probe* p) {
  p->ready = true;
  switch (p->block) {
    case Block::kSleep:
      java_lang_Thread::sleep(300);
      break;
    case Block::kMonitorWait:
      monitorEnter(p->monitor);
      objectWait(p->monitor, 0);
      monitorExit(p->monitor);
      break;
    case Block::kMonitorEnter:
      monitorEnter(p->monitor);
      monitorExit(p->monitor);
      break;
    case Block::kLock:
      p->lock.enter();
      p->lock.leave();
      break;
    case Block::kEvent:
      p->event.wait();
      break;
    case Block::kRunning:
      while (!p->done.load()) {
      }
      break;
  }
}

// The class id in an object's header, read as plain memory: the object
// may have been freed (and its table pointer with it).
jint idAt(const void* obj) {
  uint16_t id;
  memcpy(&id, static_cast<const char*>(obj) + sizeof(void*), sizeof id);
  return id;
}

// a, b and c stay in registers or this frame across the block.
NOINLINE bool holdAcross(Probe* p, Object* a, Object* b, ObjectArray* c) {
  blockIn(p);
  if (idAt(a) != kIdA || idAt(b) != kIdB || idAt(c) != kClass_ObjectArray) return false;
  Object* child = c->get(0);
  return child && idAt(child) == kIdChild;
}

NOINLINE void probeBody(Probe* p) {
  Object* a = newObject<Object>(kIdA);
  Object* b = newObject<Object>(kIdB);
  ObjectArray* c = ObjectArray::create(kClass_Object, 1);
  c->set(0, newObject<Object>(kIdChild));
  Object* d = newObject<Object>(kIdC);
  // An array whose address is taken: in memory (under the address
  // sanitizer possibly in a fake frame off the stack).
  Object* kept[2] = {newObject<Object>(kIdA), newObject<Object>(kIdB)};
  asm volatile("" : : "r"(kept) : "memory");
  // Stale copies left by the allocations are gone: only these locals keep
  // the objects.
  scrubStack();
  bool ok = holdAcross(p, a, b, c);
  asm volatile("" : : "r"(kept) : "memory");
  p->ok = ok && idAt(d) == kIdC && idAt(kept[0]) == kIdA && idAt(kept[1]) == kIdB;
}

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StopTheWorldTest : public ThreadTest, public ::testing::WithParamInterface<StopCase> {};

}  // namespace

// Another thread keeps objects only in its locals and registers and is
// parked (or, preemptively, running) while a collection runs: they survive.
TEST_P(StopTheWorldTest, CollectionKeepsTheOtherThreadsLocals) {
  const StopCase& c = GetParam();
  impl()->m_preemptive = c.preemptive ? 1 : 0;
  Probe probe;
  probe.block = c.block;
  Object* monitor = newObject<Object>(kClass_Object);
  probe.monitor = monitor;
  if (c.block == Block::kMonitorEnter) monitorEnter(monitor);
  if (c.block == Block::kLock) probe.lock.enter();
  java_lang_Thread* t = startThread([&probe] { probeBody(&probe); });
  ASSERT_TRUE(waitFor([&] { return probe.ready.load(); }));
  if (c.block == Block::kMonitorWait) {
    ASSERT_TRUE(waitFor([&] { return monitorWaiterCount(monitor) == 1; }));
  }
  // Let it reach its wait (either way the collection waits for it).
  plat::sleepMs(20);
  uint32_t scans = impl()->stackScanCount();
  app->m_objectManager->gc(4);
  EXPECT_EQ(impl()->stackScanCount(), scans + 1)
      << "the collector does not call ApplicationImpl::markThreadStacks";
  switch (c.block) {
    case Block::kMonitorWait:
      monitorEnter(monitor);
      objectNotify(monitor, 1);
      monitorExit(monitor);
      break;
    case Block::kMonitorEnter:
      monitorExit(monitor);
      break;
    case Block::kLock:
      probe.lock.leave();
      break;
    case Block::kEvent:
      probe.event.set();
      break;
    case Block::kRunning:
      probe.done = true;
      break;
    case Block::kSleep:
      break;
  }
  ASSERT_TRUE(waitDead(t));
  EXPECT_TRUE(probe.ok.load()) << "an object held only by the other thread was freed";
}

INSTANTIATE_TEST_SUITE_P(Modes, StopTheWorldTest,
                         ::testing::Values(StopCase{false, Block::kSleep, "CooperativeSleep"},
                                           StopCase{false, Block::kMonitorWait, "CooperativeMonitorWait"},
                                           StopCase{false, Block::kMonitorEnter, "CooperativeMonitorEnter"},
                                           StopCase{false, Block::kLock, "CooperativeLock"},
                                           StopCase{false, Block::kEvent, "CooperativeEvent"},
                                           StopCase{true, Block::kSleep, "PreemptiveSleep"},
                                           StopCase{true, Block::kMonitorWait, "PreemptiveMonitorWait"},
                                           StopCase{true, Block::kMonitorEnter, "PreemptiveMonitorEnter"},
                                           StopCase{true, Block::kLock, "PreemptiveLock"},
                                           StopCase{true, Block::kEvent, "PreemptiveEvent"},
                                           StopCase{true, Block::kRunning, "PreemptiveRunning"}),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// Two registered threads stop the world at the same moment (the game
// thread collecting while the main thread shuts down): the one that finds
// the other's stop under way waits for it parked, so both stops finish.
TEST_F(ThreadTest, TwoThreadsStoppingTheWorldAtOnceBothFinish) {
  impl()->m_preemptive = 0;
  constexpr int kRounds = 20000;
  std::atomic<int> otherRounds{0};
  java_lang_Thread* t = startThread([&otherRounds] {
    for (int i = 0; i < kRounds; ++i) {
      impl()->suspendThreads();
      impl()->resumeThreads();
      otherRounds.fetch_add(1);
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    impl()->suspendThreads();
    impl()->resumeThreads();
  }
  ASSERT_TRUE(waitFor([&] { return otherRounds.load() == kRounds; }, 20000)) << "the two stops wait for each other";
  EXPECT_TRUE(waitDead(t));
}

namespace {

// Makes a Thread whose target is reachable only through the Thread, and
// gives both back only as masked addresses.
NOINLINE void makeLonelyThread(ThreadTest* fixture, java_lang_Thread* (ThreadTest::*make)(std::function<void()>),
                               std::atomic<bool>* release, uintptr_t* thread, uintptr_t* target) {
  java_lang_Thread* t = (fixture->*make)([release] {
    while (!release->load()) java_lang_Thread::sleep(2);
  });
  *thread = ~uintptr_t(t);
  *target = ~uintptr_t(t->m_target);
}

}  // namespace

// A running thread's Thread object and its target are kept although nothing
// but the thread table refers to them.
TEST_F(ThreadTest, RunningThreadAndItsTargetSurviveCollections) {
  std::atomic<bool> release{false};
  uintptr_t threadWord = 0;
  uintptr_t targetWord = 0;
  makeLonelyThread(this, &ThreadTest::startThread, &release, &threadWord, &targetWord);
  scrubStack();
  app->m_objectManager->gc(4);
  app->m_objectManager->gc(4);
  auto* t = reinterpret_cast<java_lang_Thread*>(~threadWord);
  auto* target = reinterpret_cast<Object*>(~targetWord);
  EXPECT_EQ(idAt(t), kClass_java_lang_Thread);
  EXPECT_EQ(idAt(target), kClass_Object);
  EXPECT_TRUE(app->m_objectManager->isRegistered(target));
  release = true;
  ASSERT_TRUE(waitDead(t));
  EXPECT_EQ(t->m_collectable, 1);
}

// A thread that asks for a collection while another one runs waits for the
// collector's lock as a parked thread: collections on several threads at
// once end, in both stop modes.
TEST_F(ThreadTest, CollectionsOnSeveralThreadsAtOnce) {
  for (int preemptive = 0; preemptive < 2; ++preemptive) {
    impl()->m_preemptive = uint8_t(preemptive);
    constexpr int kThreads = 3;
    constexpr int kCollections = 15;
    std::atomic<int> kept{0};
    std::vector<java_lang_Thread*> threads;
    for (int t = 0; t < kThreads; ++t) threads.push_back(startThread([&] {
      for (int i = 0; i < kCollections; ++i) {
        Object* mine = newObject<Object>(kIdA);
        app->m_objectManager->gc(4);
        kept += idAt(mine) == kIdA ? 1 : 0;
      }
    }));
    for (int i = 0; i < kCollections; ++i) app->m_objectManager->gc(4);
    for (java_lang_Thread* t : threads) ASSERT_TRUE(waitDead(t, 20000)) << "preemptive " << preemptive;
    EXPECT_EQ(kept.load(), kThreads * kCollections) << "preemptive " << preemptive;
  }
}

// ------------------------------------------ compaction and raw pointers

namespace {

// A fresh runtime (fresh heaps) for the next case; the fixture's threads
// have ended.
void restartRuntime(ThreadTest* t) {
  ApplicationImpl::getInstance()->closeThreads();
  ApplicationImpl::getInstance()->destroyApplication();
  ASSERT_NE(ApplicationImpl::getInstance()->createApplication(), nullptr);
  registerThreadClasses();
  ApplicationImpl::getInstance()->initThreads();
  t->m_started.clear();
}

inline jint pattern(jint i) { return jint(uint32_t(i) * 2654435761u | 1u); }

// A data heap laid out so that the next request of `request` bytes can
// only be served by compaction moving `array`'s elements: in the largest
// free block, from its start, a pinned filler, the array, a second pinned
// filler and a small pinned block; the rest of that block stays free and
// takes the moved elements. The fillers are then freed, so the array lies
// between two free blocks that together with it hold the request.
struct CompactionLayout {
  MemoryManager* heap = nullptr;
  IntArray* array = nullptr;
  void* second = nullptr;
  void* stop = nullptr;
  int64_t request = 0;

  bool build() {
    heap = MemoryManager::processDataHeap();
    if (!heap) return false;
    int32_t largest = 0;
    heap->forEachFreeBlock([&](const MemoryManager::BlockView& v) {
      if (v.sizeWord > largest) largest = v.sizeWord;
      return true;
    });
    int64_t quarter = (largest / 4) & ~int64_t(7);
    jint length = jint(largest / 6 / 4);
    void* first = allocateBuffer(quarter);
    array = IntArray::create(length);
    second = allocateBuffer(quarter);
    stop = allocateBuffer(64);
    if (!array || !heap->contains(first) || !heap->contains(array->m_data) || !heap->contains(second) ||
        !heap->contains(stop))
      return false;
    for (jint i = 0; i < length; ++i) array->elements()[i] = pattern(i);
    freeBuffer(first);
    freeBuffer(second);
    second = nullptr;
    request = int64_t(largest) * 55 / 100;
    return true;
  }
  void release() {
    if (stop) freeBuffer(stop);
    stop = nullptr;
  }
};

// The elements of array that do not hold their pattern, read through p.
NOINLINE jint badElements(const jint* p, jint length) {
  jint bad = 0;
  for (jint i = 0; i < length; ++i) bad += p[i] != pattern(i) ? 1 : 0;
  return bad;
}

}  // namespace

// A thread reads a large array through a raw element pointer, fetched from
// the array once per round and held for 20 ms of reading, then yields (a
// parking point). Another thread's request that only compaction can serve
// moves the array, but never while the reader holds the pointer: in both
// stop modes the compaction waits until the reader parks in its yield.
TEST_F(ThreadTest, CompactionNeverMovesWhatAnotherThreadReads) {
  for (int run = 0; run < 6; ++run) {
    int preemptive = run % 2;
    SCOPED_TRACE(std::string(preemptive ? "preemptive" : "cooperative") + ", run " + std::to_string(run));
    if (run > 0) restartRuntime(this);
    impl()->m_preemptive = uint8_t(preemptive);
    CompactionLayout layout;
    ASSERT_TRUE(layout.build());
    IntArray* array = layout.array;
    const jint length = array->m_length;
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::atomic<jint> bad{0};
    std::atomic<bool> holding{false};
    java_lang_Thread* reader = startThread([&] {
      while (!stop.load()) {
        const jint* p = array->elements();
        holding = true;
        auto start = std::chrono::steady_clock::now();
        do {
          bad += badElements(p, length);
        } while (msSince(start) < 20);
        holding = false;
        ++rounds;
        java_lang_Thread::sleep(0);
      }
    });
    // The request comes while the reader holds its pointer.
    ASSERT_TRUE(waitFor([&] { return rounds.load() >= 1 && holding.load(); }));
    plat::sleepMs(2);
    void* before = array->m_data;
    void* big = allocateBuffer(layout.request);
    ASSERT_NE(big, nullptr);
    std::memset(big, 0x5A, size_t(layout.request));
    EXPECT_NE(array->m_data, before) << "no compaction moved the array";
    EXPECT_TRUE(layout.heap->contains(big)) << "the request was not served from the data heap";
    int seen = rounds.load();
    ASSERT_TRUE(waitFor([&] { return rounds.load() >= seen + 2; }));
    stop = true;
    ASSERT_TRUE(waitDead(reader));
    EXPECT_EQ(bad.load(), 0) << "the reader read elements that had moved away";
    EXPECT_EQ(badElements(array->elements(), length), 0);
    freeBuffer(big);
    layout.release();
  }
}

namespace {

enum class LockKind { kCriticalSection, kMonitor, kDataHeapPin };

const char* lockName(LockKind k) {
  switch (k) {
    case LockKind::kCriticalSection:
      return "critical section";
    case LockKind::kMonitor:
      return "monitor";
    case LockKind::kDataHeapPin:
      return "data heap pin";
  }
  return "";
}

// Takes and releases the lock of the case.
struct CaseLock {
  LockKind kind;
  Object* monitor;
  plat::CriticalSection* section;
  std::unique_ptr<DataHeapPin> pin;
  void enter() {
    if (kind == LockKind::kMonitor)
      monitorEnter(monitor);
    else if (kind == LockKind::kCriticalSection)
      section->enter();
    else
      pin = std::make_unique<DataHeapPin>();
  }
  void leave() {
    if (kind == LockKind::kMonitor)
      monitorExit(monitor);
    else if (kind == LockKind::kCriticalSection)
      section->leave();
    else
      pin.reset();
  }
};

}  // namespace

// A thread that holds a raw element pointer while it waits for a lock (a
// data-heap pin taken after the pointer was fetched, for instance) is
// parked (a collection goes on without it) but not at a safe point for a
// compaction: the request neither moves the array nor waits for that
// thread (which waits for the requester); it is served outside the data
// heap, and the reader finds the elements where it left them. With the
// pin case the requester itself holds the data heap's lock, as a pin
// around its own raw pointers would: it does not compact either.
TEST_F(ThreadTest, CompactionPutOffWhileAReaderWaitsForALock) {
  bool first = true;
  for (int preemptive = 0; preemptive < 2; ++preemptive) {
    for (LockKind kind : {LockKind::kCriticalSection, LockKind::kMonitor, LockKind::kDataHeapPin}) {
      SCOPED_TRACE(std::string(preemptive ? "preemptive, " : "cooperative, ") + lockName(kind));
      if (!first) restartRuntime(this);
      first = false;
      impl()->m_preemptive = uint8_t(preemptive);
      CompactionLayout layout;
      ASSERT_TRUE(layout.build());
      IntArray* array = layout.array;
      const jint length = array->m_length;
      plat::CriticalSection section;
      auto lock = std::make_unique<CaseLock>();
      lock->kind = kind;
      lock->monitor = newObject<Object>(kClass_Object);
      lock->section = &section;
      std::atomic<bool> holding{false};
      std::atomic<jint> bad{-1};
      // The reader takes its own pin; the requester's is the case's lock.
      CaseLock readerLock;
      readerLock.kind = kind;
      readerLock.monitor = lock->monitor;
      readerLock.section = &section;
      lock->enter();
      java_lang_Thread* reader = startThread([&] {
        const jint* p = array->elements();
        holding = true;
        readerLock.enter();
        bad = badElements(p, length);
        readerLock.leave();
      });
      ASSERT_TRUE(waitFor([&] { return holding.load(); }));
      plat::sleepMs(30);  // it waits for the lock
      void* before = array->m_data;
      auto start = std::chrono::steady_clock::now();
      void* big = allocateBuffer(layout.request);
      EXPECT_LT(msSince(start), 5000);
      ASSERT_NE(big, nullptr);
      std::memset(big, 0x5A, size_t(layout.request));
      EXPECT_EQ(array->m_data, before) << "the array moved under the waiting reader";
      EXPECT_FALSE(layout.heap->contains(big));
      lock->leave();
      ASSERT_TRUE(waitDead(reader));
      EXPECT_EQ(bad.load(), 0) << "the reader's elements changed while it waited";
      freeBuffer(big);
      layout.release();
    }
  }
}

// Preemptively, a collection stops a thread that never parks by a signal;
// a compaction does not (the thread may be anywhere in its reading) and
// does not wait for it beyond its bound: the request is served outside the
// data heap and the busy reader's elements stay where they are.
TEST_F(ThreadTest, CompactionGivesUpOnAThreadThatDoesNotPark) {
  impl()->m_preemptive = 1;
  CompactionLayout layout;
  ASSERT_TRUE(layout.build());
  IntArray* array = layout.array;
  const jint length = array->m_length;
  std::atomic<bool> holding{false};
  std::atomic<bool> release{false};
  std::atomic<jint> bad{0};
  java_lang_Thread* reader = startThread([&] {
    const jint* p = array->elements();
    holding = true;
    while (!release.load()) bad += badElements(p, length);
  });
  ASSERT_TRUE(waitFor([&] { return holding.load(); }));
  void* before = array->m_data;
  auto start = std::chrono::steady_clock::now();
  void* big = allocateBuffer(layout.request);
  EXPECT_LT(msSince(start), 5000);
  ASSERT_NE(big, nullptr);
  std::memset(big, 0x5A, size_t(layout.request));
  EXPECT_EQ(array->m_data, before) << "the array moved under the busy reader";
  EXPECT_FALSE(layout.heap->contains(big));
  plat::sleepMs(5);
  release = true;
  ASSERT_TRUE(waitDead(reader));
  EXPECT_EQ(bad.load(), 0);
  freeBuffer(big);
  layout.release();
}
