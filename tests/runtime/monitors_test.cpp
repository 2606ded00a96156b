// Object monitors: enter and exit with recursion, wait with and without
// timeout, notify and notifyAll and their handshake, the release of a
// dying object's slot, and more objects than monitor slots.
#include <atomic>
#include <memory>
#include <vector>

#include "runtime/thread_fixture.h"
#include "runtime/translated.h"

namespace {

class MonitorTest : public ThreadTest {
 public:
  // Whether another thread could enter obj's monitor within ms.
  bool otherThreadCanEnter(Object* obj, int ms) {
    // The thread may outlive this call: it shares nothing on this frame.
    auto entered = std::make_shared<std::atomic<bool>>(false);
    java_lang_Thread* t = startThread([obj, entered] {
      monitorEnter(obj);
      *entered = true;
      monitorExit(obj);
    });
    bool got = waitFor([&] { return entered->load(); }, ms);
    if (!got) {
      // Let it finish once the caller lets go; the caller must.
      m_pending.push_back(t);
    } else {
      EXPECT_TRUE(waitDead(t));
    }
    return got;
  }
  int assignedSlots() {
    int n = 0;
    for (const MonitorSlot& s : impl()->m_monitors) n += s.m_object.load() ? 1 : 0;
    return n;
  }
  std::vector<java_lang_Thread*> m_pending;
};

}  // namespace

TEST_F(MonitorTest, RecursiveEntryHoldsUntilTheLastExit) {
  Object* obj = newObject<Object>(kClass_Object);
  monitorEnter(obj);
  monitorEnter(obj);
  monitorEnter(obj);
  int slot = impl()->getMonitor(obj, false);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(impl()->m_monitors[slot].m_count, 3);
  monitorExit(obj);
  monitorExit(obj);
  EXPECT_FALSE(otherThreadCanEnter(obj, 100)) << "one level is still held";
  monitorExit(obj);
  for (java_lang_Thread* t : m_pending) EXPECT_TRUE(waitDead(t)) << "the waiting thread got the monitor";
  EXPECT_EQ(impl()->m_monitors[slot].m_count, 0);
  // An exit of a monitor the caller does not hold changes nothing.
  monitorExit(obj);
  EXPECT_TRUE(otherThreadCanEnter(obj, 2000));
}

TEST_F(MonitorTest, TimedWaitWithoutNotifyReturnsHoldingTheMonitor) {
  Object* obj = newObject<Object>(kClass_Object);
  monitorEnter(obj);
  auto start = std::chrono::steady_clock::now();
  objectWait(obj, 100);
  long long took = msSince(start);
  EXPECT_GE(took, 99);
  EXPECT_LT(took, 2000);
  EXPECT_EQ(monitorWaiterCount(obj), 0) << "a timed-out waiter takes its id off the list";
  EXPECT_FALSE(otherThreadCanEnter(obj, 100)) << "the monitor is held again";
  monitorExit(obj);
  for (java_lang_Thread* t : m_pending) EXPECT_TRUE(waitDead(t));
}

TEST_F(MonitorTest, UntimedWaitReturnsOnlyAfterANotify) {
  Object* obj = newObject<Object>(kClass_Object);
  std::atomic<int> stage{0};
  java_lang_Thread* t = startThread([&] {
    monitorEnter(obj);
    stage = 1;
    objectWait(obj, 0);
    stage = 2;
    monitorExit(obj);
  });
  ASSERT_TRUE(waitFor([&] { return monitorWaiterCount(obj) == 1; }));
  plat::sleepMs(100);
  EXPECT_EQ(stage.load(), 1);
  monitorEnter(obj);
  objectNotify(obj, 1);
  // The woken waiter resumed (notify waited for it) but needs the monitor.
  plat::sleepMs(20);
  EXPECT_EQ(stage.load(), 1);
  monitorExit(obj);
  ASSERT_TRUE(waitDead(t));
  EXPECT_EQ(stage.load(), 2);
}

TEST_F(MonitorTest, NotifyWithoutWaitersReturnsAtOnce) {
  Object* obj = newObject<Object>(kClass_Object);
  monitorEnter(obj);
  auto start = std::chrono::steady_clock::now();
  objectNotify(obj, 1);
  objectNotifyAll(obj);
  EXPECT_LT(msSince(start), 500);
  monitorExit(obj);
}

TEST_F(MonitorTest, NotifyAllWakesThreeWaiters) {
  Object* obj = newObject<Object>(kClass_Object);
  std::atomic<int> woken{0};
  for (int i = 0; i < 3; ++i) startThread([&] {
      monitorEnter(obj);
      objectWait(obj, 0);
      ++woken;
      monitorExit(obj);
    });
  ASSERT_TRUE(waitFor([&] { return monitorWaiterCount(obj) == 3; }));
  monitorEnter(obj);
  objectNotifyAll(obj);
  EXPECT_EQ(monitorWaiterCount(obj), 0);
  monitorExit(obj);
  EXPECT_TRUE(waitFor([&] { return woken.load() == 3; }));
}

TEST_F(MonitorTest, WaitReleasesEveryLevelAndTakesThemBack) {
  Object* obj = newObject<Object>(kClass_Object);
  std::atomic<int> stage{0};
  std::atomic<bool> release{false};
  java_lang_Thread* t = startThread([&] {
    monitorEnter(obj);
    monitorEnter(obj);
    objectWait(obj, 0);
    stage = 1;
    monitorExit(obj);
    while (!release) java_lang_Thread::sleep(1);
    monitorExit(obj);
  });
  ASSERT_TRUE(waitFor([&] { return monitorWaiterCount(obj) == 1; }));
  // A waiter that entered twice does not keep the notifier out.
  monitorEnter(obj);
  objectNotify(obj, 1);
  monitorExit(obj);
  ASSERT_TRUE(waitFor([&] { return stage.load() == 1; }));
  EXPECT_FALSE(otherThreadCanEnter(obj, 100)) << "the waiter holds its second level again";
  release = true;
  ASSERT_TRUE(waitDead(t));
  for (java_lang_Thread* p : m_pending) EXPECT_TRUE(waitDead(p));
}

// A waiter whose timeout ends its wait while a notifier counts on it must
// not leave the notifier waiting for its handshake forever.
TEST_F(MonitorTest, NotifyHandshakeIsBoundedWhenWaitersTimeOut) {
  Object* obj = newObject<Object>(kClass_Object);
  constexpr int kRounds = 300;
  std::atomic<bool> stop{false};
  std::atomic<int> waits{0};
  java_lang_Thread* waiters[2];
  for (int w = 0; w < 2; ++w) waiters[w] = startThread([&, w] {
      for (int i = 0; !stop; ++i) {
        monitorEnter(obj);
        objectWait(obj, 1 + (i + w) % 3);
        monitorExit(obj);
        ++waits;
      }
    });
  std::atomic<int> notifies{0};
  java_lang_Thread* notifier = startThread([&] {
    for (int i = 0; i < kRounds; ++i) {
      monitorEnter(obj);
      objectNotify(obj, i % 2 ? 1 : -1);
      monitorExit(obj);
      ++notifies;
      if (i % 8 == 0) java_lang_Thread::sleep(1);
    }
  });
  EXPECT_TRUE(waitDead(notifier, 20000)) << "a notify hung on its handshake after " << notifies.load() << " rounds";
  stop = true;
  for (java_lang_Thread* w : waiters) ASSERT_TRUE(waitDead(w));
  EXPECT_GT(waits.load(), 0);
  // And the simple case: the waiter timed out and waits to re-enter while
  // the notifier holds the monitor.
  std::atomic<bool> back{false};
  monitorEnter(obj);
  java_lang_Thread* late = startThread([&] {
    monitorEnter(obj);
    objectWait(obj, 20);
    back = true;
    monitorExit(obj);
  });
  monitorExit(obj);
  ASSERT_TRUE(waitFor([&] { return monitorWaiterCount(obj) >= 1; }));
  monitorEnter(obj);
  plat::sleepMs(100);  // its timeout passes; it needs the monitor back
  auto start = std::chrono::steady_clock::now();
  objectNotify(obj, 1);
  EXPECT_LT(msSince(start), 1000);
  monitorExit(obj);
  EXPECT_TRUE(waitDead(late));
  EXPECT_TRUE(back.load());
}

TEST_F(MonitorTest, WaitAndNotifyWithoutTheMonitorDoNothing) {
  LogCapture log;
  Object* obj = newObject<Object>(kClass_Object);
  auto start = std::chrono::steady_clock::now();
  objectWait(obj, 0);
  objectNotify(obj, 1);
  EXPECT_LT(msSince(start), 500);
  EXPECT_TRUE(log.contains("Object::wait(): the caller does not hold the object's monitor"));
  EXPECT_TRUE(log.contains("Object::notify(): the caller does not hold the object's monitor"));
  monitorEnter(obj);
  start = std::chrono::steady_clock::now();
  objectWait(obj, -5);
  EXPECT_LT(msSince(start), 500) << "a negative timeout returns at once";
  monitorExit(obj);
}

TEST_F(MonitorTest, DyingObjectReleasesItsSlot) {
  alignas(16) unsigned char storage[sizeof(Object)] = {};
  Object* obj = Object::initHeader(storage, kClass_Object);
  int before = assignedSlots();
  monitorEnter(obj);
  monitorExit(obj);
  EXPECT_EQ(assignedSlots(), before + 1);
  obj->~Object();
  EXPECT_EQ(assignedSlots(), before);
  EXPECT_EQ(impl()->getMonitor(obj, false), -1);
}

TEST_F(MonitorTest, MoreObjectsThanSlots) {
  LogCapture log;
  constexpr int kObjects = kMaxMonitors + 8;
  ObjectArray* keep = ObjectArray::create(kClass_Object, kObjects);
  for (int i = 0; i < kObjects; ++i) keep->set(i, newObject<Object>(kClass_Object));
  // One after the other: idle slots change hands.
  for (int i = 0; i < kObjects; ++i) {
    monitorEnter(keep->get(i));
    monitorExit(keep->get(i));
  }
  EXPECT_EQ(assignedSlots(), kMaxMonitors);
  // Every slot held (by four threads, 32 each): the next object's monitor
  // waits until one is let go.
  constexpr int kHolders = 4;
  constexpr int kEach = kMaxMonitors / kHolders;
  std::atomic<int> holding{0};
  std::atomic<bool> releaseOne{false};
  std::atomic<bool> releaseAll{false};
  for (int h = 0; h < kHolders; ++h) startThread([&, h] {
      for (int i = 0; i < kEach; ++i) monitorEnter(keep->get(h * kEach + i));
      ++holding;
      if (h == 0) {
        while (!releaseOne) java_lang_Thread::sleep(1);
        monitorExit(keep->get(5));
      }
      while (!releaseAll) java_lang_Thread::sleep(1);
      for (int i = 0; i < kEach; ++i)
        if (h != 0 || i != 5) monitorExit(keep->get(h * kEach + i));
    });
  ASSERT_TRUE(waitFor([&] { return holding.load() == kHolders; }));
  std::atomic<bool> entered{false};
  Object* extra = keep->get(kMaxMonitors);
  java_lang_Thread* t = startThread([&] {
    monitorEnter(extra);
    entered = true;
    monitorExit(extra);
  });
  plat::sleepMs(100);
  EXPECT_FALSE(entered.load());
  releaseOne = true;
  EXPECT_TRUE(waitFor([&] { return entered.load(); }));
  releaseAll = true;
  ASSERT_TRUE(waitDead(t));
  for (java_lang_Thread* s : m_started) ASSERT_TRUE(waitDead(s));
  EXPECT_TRUE(log.contains("all 128 monitors are in use; waiting for one"));
}

namespace {

// Waiters on plain platform threads (the thread table has room for only
// seven besides the test's own): each enters the monitor, waits with the
// given timeout, counts its return and leaves.
struct WaiterPool {
  Object* obj;
  jlong timeoutMs;
  std::atomic<int> woken{0};
  std::vector<plat::ThreadHandle*> threads;

  static uint32_t body(void* arg) {
    auto* pool = static_cast<WaiterPool*>(arg);
    monitorEnter(pool->obj);
    objectWait(pool->obj, pool->timeoutMs);
    pool->woken.fetch_add(1);
    monitorExit(pool->obj);
    return 0;
  }
  void start(int n) {
    for (int i = 0; i < n; ++i) {
      plat::ThreadHandle* t = plat::createThreadSuspended(&WaiterPool::body, this);
      ASSERT_NE(t, nullptr);
      threads.push_back(t);
      plat::resumeThread(t);
    }
  }
  // Ends every waiter, also those a faulty notify left waiting; whether
  // all of them ended.
  bool finish() {
    auto start = std::chrono::steady_clock::now();
    while (woken.load() < int(threads.size()) && msSince(start) < 15000) {
      monitorEnter(obj);
      objectNotifyAll(obj);
      int slot = ApplicationImpl::getInstance()->getMonitor(obj, false);
      if (slot >= 0 && ApplicationImpl::getInstance()->m_monitors[slot].m_event)
        ApplicationImpl::getInstance()->m_monitors[slot].m_event->set();
      monitorExit(obj);
      plat::sleepMs(5);
    }
    bool all = true;
    for (plat::ThreadHandle* t : threads) {
      all = plat::joinThread(t, 5000) && all;
      plat::closeThread(t);
    }
    threads.clear();
    return all;
  }
};

struct NotifyCase {
  int waiters;
  jlong timeoutMs;  // 0: untimed
  bool thenAll;     // one notify, then notifyAll for the rest
  const char* name;
};

}  // namespace

// A notify wakes at most its count of waiters; the others stay listed and
// the next notify (or notifyAll) wakes them: none is lost, timed or not.
TEST_F(MonitorTest, EveryNotifyWakesOneAndNoWaiterIsLost) {
  const NotifyCase cases[] = {
      {2, 0, false, "two untimed, one by one"},        {2, 10000, false, "two timed, one by one"},
      {8, 0, false, "eight untimed, one by one"},      {8, 10000, false, "eight timed, one by one"},
      {2, 0, true, "two untimed, one then all"},       {8, 0, true, "eight untimed, one then all"},
      {8, 10000, true, "eight timed, one then all"},
  };
  for (const NotifyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Object* obj = newObject<Object>(kClass_Object);
    WaiterPool pool;
    pool.obj = obj;
    pool.timeoutMs = c.timeoutMs;
    pool.start(c.waiters);
    ASSERT_TRUE(waitFor([&] { return monitorWaiterCount(obj) == c.waiters; }));
    for (int k = 1; k <= c.waiters; ++k) {
      bool all = c.thenAll && k == 2;
      auto notified = std::chrono::steady_clock::now();
      monitorEnter(obj);
      objectNotify(obj, all ? -1 : 1);
      monitorExit(obj);
      int expected = all ? c.waiters : k;
      // Well before any timeout: the notify, not the clock, ended the waits.
      bool got = waitFor([&] { return pool.woken.load() >= expected; }, 3000);
      EXPECT_TRUE(got) << "after notify " << k << " only " << pool.woken.load() << " of " << expected
                       << " waiters returned";
      if (!got) break;
      EXPECT_LT(msSince(notified), 3000);
      // No more than the count were woken.
      plat::sleepMs(20);
      EXPECT_EQ(pool.woken.load(), expected) << "after notify " << k;
      EXPECT_EQ(monitorWaiterCount(obj), c.waiters - expected) << "after notify " << k;
      if (all) break;
    }
    EXPECT_TRUE(pool.finish());
    EXPECT_EQ(pool.woken.load(), c.waiters);
  }
}
