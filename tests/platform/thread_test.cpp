/*
 * Checks thread handles, sleeping and the hooks that run around blocking calls. The thread tests
 * create a suspended thread, hand it a record on the test's own stack, resume it and then join or
 * close it, so a test must not return while its thread still uses that record. Where the handle is
 * closed without a join, the kernel's thread count tells when the thread has gone. The hook tests
 * install counting hooks through a fixture and compare how often a wait was entered and left.
 */
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "platform/sync.h"

namespace {

using Clock = std::chrono::steady_clock;

long msSince(Clock::time_point t0) {
  return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
}

// Threads of this process, from /proc/self/status.
int threadCount() {
  std::ifstream in("/proc/self/status");
  std::string key;
  // Reads word by word, so the number wanted is the word right after the "Threads:" label.
  while (in >> key) {
    if (key == "Threads:") {
      int n = 0;
      in >> n;
      return n;
    }
  }
  return -1;
}

// Polls for about two seconds (400 times 5 ms), because a closed thread ends in its own time and
// leaves no handle to join.
bool waitForThreadCount(int n) {
  for (int i = 0; i < 400; ++i) {
    if (threadCount() == n) return true;
    plat::sleepMs(5);
  }
  return false;
}

// The atomics are read by the test while the thread may be running; proceed and code are plain
// because they are set before the thread is resumed.
struct Work {
  std::atomic<bool> ran{false};
  std::atomic<uint32_t> idInside{0};
  plat::Event* proceed = nullptr;  // waited for before returning, when set
  uint32_t code = 0;
};

uint32_t doWork(void* arg) {
  Work* w = static_cast<Work*>(arg);
  // Set before the wait, so a test can see that the thread is inside doWork while it is still held
  // there. The record is read again after the wait and must still exist then.
  w->ran = true;
  w->idInside = plat::currentThreadId();
  if (w->proceed) w->proceed->wait(plat::kInfinite);
  return w->code;
}

TEST(Thread, StartsOnlyWhenResumed) {
  Work w;
  w.code = 42;
  plat::ThreadHandle* t = plat::createThreadSuspended(doWork, &w);
  ASSERT_NE(t, nullptr);
  const uint32_t id = plat::threadId(t);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, plat::currentThreadId());
  // Gives a thread that wrongly started at creation time to show itself. The join with timeout 0
  // below only polls.
  plat::sleepMs(50);
  EXPECT_FALSE(w.ran.load());
  EXPECT_FALSE(plat::joinThread(t, 0));
  plat::resumeThread(t);
  plat::resumeThread(t);  // no effect on a started thread
  uint32_t code = 0;
  ASSERT_TRUE(plat::joinThread(t, 5000, &code));
  EXPECT_TRUE(w.ran.load());
  EXPECT_EQ(code, 42u);
  EXPECT_EQ(w.idInside.load(), id);
  // Cleared so that the second join has to deliver the exit code again; a leftover 42 would hide a
  // join that writes nothing.
  code = 0;
  EXPECT_TRUE(plat::joinThread(t, 0, &code));  // joined again: same result
  EXPECT_EQ(code, 42u);
  plat::closeThread(t);
}

TEST(Thread, JoinTimesOutWhileRunning) {
  plat::Event proceed;
  Work w;
  w.proceed = &proceed;
  w.code = 7;
  plat::ThreadHandle* t = plat::createThreadSuspended(doWork, &w);
  ASSERT_NE(t, nullptr);
  plat::resumeThread(t);
  auto t0 = Clock::now();
  EXPECT_FALSE(plat::joinThread(t, 60));
  long ms = msSince(t0);
  // The lower bound is 5 ms under the 60 ms timeout to tolerate rounding; the upper one only
  // catches a join that ignores its timeout.
  EXPECT_GE(ms, 55);
  EXPECT_LT(ms, 2000);
  proceed.set();
  uint32_t code = 0;
  EXPECT_TRUE(plat::joinThread(t, plat::kInfinite, &code));
  EXPECT_EQ(code, 7u);
  plat::closeThread(t);
}

TEST(Thread, IdsAreSmallDistinctAndStable) {
  const uint32_t mine = plat::currentThreadId();
  EXPECT_NE(mine, 0u);
  EXPECT_EQ(plat::currentThreadId(), mine);
  uint32_t other = 0;
  // A thread not created through plat gets an id too. The join puts its write to other before the
  // reads below.
  std::thread([&] { other = plat::currentThreadId(); }).join();
  EXPECT_NE(other, 0u);
  EXPECT_NE(other, mine);
  Work w1, w2;
  plat::ThreadHandle* a = plat::createThreadSuspended(doWork, &w1);
  plat::ThreadHandle* b = plat::createThreadSuspended(doWork, &w2);
  ASSERT_TRUE(a && b);
  // Neither thread has been resumed yet, so ids are already assigned at creation, and both threads
  // exist while they are compared.
  EXPECT_NE(plat::threadId(a), plat::threadId(b));
  EXPECT_NE(plat::threadId(a), other);
  EXPECT_LT(plat::threadId(b), 100000u);
  plat::resumeThread(a);
  plat::resumeThread(b);
  EXPECT_TRUE(plat::joinThread(a, 5000));
  EXPECT_TRUE(plat::joinThread(b, 5000));
  EXPECT_EQ(w1.idInside.load(), plat::threadId(a));
  EXPECT_EQ(w2.idInside.load(), plat::threadId(b));
  plat::closeThread(a);
  plat::closeThread(b);
  EXPECT_EQ(plat::threadId(nullptr), 0u);
}

TEST(Thread, PriorityIsStored) {
  Work w;
  plat::ThreadHandle* t = plat::createThreadSuspended(doWork, &w);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(plat::threadPriority(t), 0);
  plat::setThreadPriority(t, 3);
  EXPECT_EQ(plat::threadPriority(t), 3);
  plat::resumeThread(t);
  EXPECT_TRUE(plat::joinThread(t, 5000));
  EXPECT_EQ(plat::threadPriority(t), 3);
  plat::closeThread(t);
}

TEST(Thread, ClosingNeverResumedThreadEndsItWithoutRunning) {
  const int before = threadCount();
  Work w;
  plat::ThreadHandle* t = plat::createThreadSuspended(doWork, &w);
  ASSERT_NE(t, nullptr);
  // A suspended thread is already a real kernel thread, so it counts before it is resumed.
  EXPECT_EQ(threadCount(), before + 1);
  plat::closeThread(t);
  EXPECT_TRUE(waitForThreadCount(before));
  EXPECT_FALSE(w.ran.load());
}

TEST(Thread, ClosedRunningThreadGoesOn) {
  const int before = threadCount();
  plat::Event proceed;
  Work w;
  w.proceed = &proceed;
  plat::ThreadHandle* t = plat::createThreadSuspended(doWork, &w);
  ASSERT_NE(t, nullptr);
  plat::resumeThread(t);
  while (!w.ran.load()) plat::sleepMs(1);
  plat::closeThread(t);  // detached while it waits
  proceed.set();
  // Both proceed and w live on this stack, so the test waits for the detached thread to end before
  // they go out of scope.
  EXPECT_TRUE(waitForThreadCount(before));
}

struct SelfJoin {
  std::atomic<plat::ThreadHandle*> self{nullptr};
  // Starts as true, so only a join that returned false can satisfy the test.
  std::atomic<bool> result{true};
};

uint32_t joinSelf(void* arg) {
  SelfJoin* s = static_cast<SelfJoin*>(arg);
  s->result = plat::joinThread(s->self.load(), plat::kInfinite);
  return 0;
}

TEST(Thread, JoiningItselfFailsAtOnce) {
  SelfJoin s;
  plat::ThreadHandle* t = plat::createThreadSuspended(joinSelf, &s);
  ASSERT_NE(t, nullptr);
  // Stored before the resume because the thread loads its own handle as its first step. If the
  // self-join waited instead of failing, the outer join would time out after 5 seconds.
  s.self = t;
  plat::resumeThread(t);
  ASSERT_TRUE(plat::joinThread(t, 5000));
  EXPECT_FALSE(s.result.load());
  plat::closeThread(t);
  EXPECT_FALSE(plat::joinThread(nullptr, 0));
  EXPECT_EQ(plat::createThreadSuspended(nullptr, nullptr), nullptr);
}

TEST(Sleep, SleepsAtLeastTheTime) {
  auto t0 = Clock::now();
  plat::sleepMs(30);
  long ms = msSince(t0);
  EXPECT_GE(ms, 29);
  EXPECT_LT(ms, 2000);
  t0 = Clock::now();
  plat::sleepMs(0);
  plat::yieldThread();
  EXPECT_LT(msSince(t0), 1000);
}

// Records the hooks' calls; the hooks take no context, so it is global.
struct HookLog {
  static std::atomic<int> enters;
  static std::atomic<int> leaves;
  static std::atomic<uint32_t> lastThread;
  static std::atomic<int> lockWaits;  // enters that saw insideLockWait()
  static void enter() {
    ++enters;
    // The hook runs on the thread that is about to block, so this records the waiter and not the
    // lock's owner.
    lastThread = plat::currentThreadId();
    if (plat::insideLockWait()) ++lockWaits;
  }
  static void leave() { ++leaves; }
};
std::atomic<int> HookLog::enters{0};
std::atomic<int> HookLog::leaves{0};
std::atomic<uint32_t> HookLog::lastThread{0};
std::atomic<int> HookLog::lockWaits{0};

class BlockingHooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counters are static and outlive each test, so they are cleared before the hooks go in.
    HookLog::enters = 0;
    HookLog::leaves = 0;
    HookLog::lastThread = 0;
    HookLog::lockWaits = 0;
    plat::BlockingHooks hooks;
    hooks.enter = &HookLog::enter;
    hooks.leave = &HookLog::leave;
    plat::setBlockingHooks(hooks);
  }
  // Default hooks do nothing; without this, later tests would go on calling into the log.
  void TearDown() override { plat::setBlockingHooks(plat::BlockingHooks{}); }
};

TEST_F(BlockingHooksTest, SleepParks) {
  plat::sleepMs(1);
  EXPECT_EQ(HookLog::enters.load(), 1);
  EXPECT_EQ(HookLog::leaves.load(), 1);
  EXPECT_EQ(HookLog::lastThread.load(), plat::currentThreadId());
  // Even a sleep of zero runs the pair of hooks.
  plat::sleepMs(0);
  EXPECT_EQ(HookLog::enters.load(), 2);
  EXPECT_EQ(HookLog::leaves.load(), 2);
}

TEST_F(BlockingHooksTest, OnlyAContendedLockParks) {
  plat::CriticalSection cs;
  cs.enter();
  cs.enter();  // owner re-entering: never blocks
  EXPECT_EQ(HookLog::enters.load(), 0);
  std::atomic<uint32_t> waiterId{0};
  std::thread waiter([&] {
    waiterId = plat::currentThreadId();
    cs.enter();
    cs.leave();
  });
  // The waiter's enter hook runs before it blocks on the lock.
  // (std::this_thread here: plat::sleepMs would run the hooks itself.)
  for (int i = 0; i < 400 && HookLog::enters.load() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Leaves time for a leave hook that runs too early to show up in the count.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(HookLog::enters.load(), 1);
  EXPECT_EQ(HookLog::leaves.load(), 0);  // still waiting
  // The lock was entered twice, so it takes two leaves to let the waiter in.
  cs.leave();
  cs.leave();
  waiter.join();
  EXPECT_EQ(HookLog::lastThread.load(), waiterId.load());
  EXPECT_EQ(HookLog::leaves.load(), 1);
}

TEST_F(BlockingHooksTest, EventWaitAndJoinPark) {
  plat::Event e(true);
  EXPECT_TRUE(e.wait(100));  // already set: returns without parking
  EXPECT_EQ(HookLog::enters.load(), 0);
  // The first wait used up the signal, so this one parks and times out.
  EXPECT_FALSE(e.wait(1));
  EXPECT_EQ(HookLog::enters.load(), 1);
  EXPECT_EQ(HookLog::leaves.load(), 1);

  Work w;
  plat::ThreadHandle* t = plat::createThreadSuspended(doWork, &w);
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(plat::joinThread(t, 1));
  EXPECT_EQ(HookLog::enters.load(), 2);
  plat::resumeThread(t);
  EXPECT_TRUE(plat::joinThread(t, 5000));
  plat::closeThread(t);
  // The last join may find the thread already finished, so the exact number of parks is not fixed,
  // only their balance.
  EXPECT_EQ(HookLog::enters.load(), HookLog::leaves.load());
}

// The enter hook can tell a wait for a lock from the other waits, except
// inside a SafePointScope, and the mark ends with the wait.
TEST_F(BlockingHooksTest, LockWaitsAreToldApart) {
  plat::sleepMs(0);
  EXPECT_EQ(HookLog::lockWaits.load(), 0);
  plat::CriticalSection cs;
  // Holds the lock until a new enter hook call shows that the waiter is about to block, then
  // releases it. Each call therefore adds one enter: with the sleep above, 1 + 1 + 1 gives the 3
  // checked at the end.
  auto contend = [&](bool safePoint) {
    int before = HookLog::enters.load();
    cs.enter();
    std::thread waiter([&] {
      // The pointer makes the scope optional while keeping it alive across the lock wait, up to
      // the end of the thread.
      std::unique_ptr<plat::SafePointScope> scope;
      if (safePoint) scope = std::make_unique<plat::SafePointScope>();
      cs.enter();
      cs.leave();
      EXPECT_FALSE(plat::insideLockWait());
    });
    for (int i = 0; i < 400 && HookLog::enters.load() == before; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    cs.leave();
    waiter.join();
  };
  contend(false);
  EXPECT_EQ(HookLog::lockWaits.load(), 1);
  contend(true);
  EXPECT_EQ(HookLog::lockWaits.load(), 1) << "inside a safe-point scope";
  EXPECT_EQ(HookLog::enters.load(), 3);
  EXPECT_FALSE(plat::insideLockWait());
}

TEST_F(BlockingHooksTest, ScopeStaysBalancedWhenHooksChange) {
  {
    plat::BlockingScope scope;
    // The hooks are swapped while the scope is open, yet the leave that matches its enter must
    // still run, giving one of each.
    plat::setBlockingHooks(plat::BlockingHooks{});
  }
  EXPECT_EQ(HookLog::enters.load(), 1);
  EXPECT_EQ(HookLog::leaves.load(), 1);
  {
    plat::BlockingScope scope;  // no hooks: nothing runs
  }
  EXPECT_EQ(HookLog::enters.load(), 1);
  EXPECT_EQ(HookLog::leaves.load(), 1);
}

}  // namespace
