/*
 * Tests CriticalSection, Lock and Event from plat with real threads. Two helpers ask a short-lived
 * second thread for its view of a critical section, since the owner can always enter again and
 * would learn nothing by trying. Timed checks use a steady clock, allow a few milliseconds below
 * the requested wait and leave a wide margin above it, so that a busy machine does not fail them.
 */
#include "platform/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/thread.h"

namespace {

using Clock = std::chrono::steady_clock;

long msSince(Clock::time_point t0) {
  return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
}

bool tryEnterElsewhere(plat::CriticalSection& cs) {
  bool got = false;
  // Capturing by reference is fine because the thread is joined in the same statement. A
  // successful entry is left again at once, by the thread that made it.
  std::thread([&] {
    got = cs.tryEnter();
    if (got) cs.leave();
  }).join();
  return got;
}

bool heldElsewhere(plat::CriticalSection& cs) {
  // Starts as true so that an answer that was never written would fail the caller's check.
  bool held = true;
  std::thread([&] { held = cs.heldByCurrentThread(); }).join();
  return held;
}

TEST(CriticalSection, RecursiveAndExclusive) {
  plat::CriticalSection cs;
  EXPECT_FALSE(cs.heldByCurrentThread());
  cs.enter();
  // A successful tryEnter counts as an entry, so three entries are open after the next line and
  // three leaves are needed.
  EXPECT_TRUE(cs.tryEnter());
  cs.enter();
  EXPECT_TRUE(cs.heldByCurrentThread());
  EXPECT_FALSE(heldElsewhere(cs));
  EXPECT_FALSE(tryEnterElsewhere(cs));
  cs.leave();
  cs.leave();
  EXPECT_FALSE(tryEnterElsewhere(cs));  // still held once
  EXPECT_TRUE(cs.heldByCurrentThread());
  cs.leave();
  EXPECT_FALSE(cs.heldByCurrentThread());
  EXPECT_TRUE(tryEnterElsewhere(cs));
  EXPECT_FALSE(cs.heldByCurrentThread()) << "another thread took and left it";
}

TEST(CriticalSection, ContendedEnterWaitsForOwner) {
  plat::CriticalSection cs;
  std::atomic<bool> entered{false};
  cs.enter();
  std::thread waiter([&] {
    plat::Lock lock(cs);
    entered = true;
  });
  plat::sleepMs(30);
  EXPECT_FALSE(entered.load());
  cs.leave();
  waiter.join();
  EXPECT_TRUE(entered.load());
}

TEST(CriticalSection, GuardsSharedCounter) {
  plat::CriticalSection cs;
  long counter = 0;  // plain: only the lock protects it
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        plat::Lock outer(cs);
        // The nested lock must neither block its own thread nor free the section early. The result
        // is 4 * 20000 = 80000.
        plat::Lock inner(cs);
        ++counter;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(counter, 80000);
}

TEST(Event, AutoResets) {
  plat::Event e;
  EXPECT_FALSE(e.wait(0));
  e.set();
  e.set();  // not counted: one wait consumes it
  EXPECT_TRUE(e.wait(0));
  auto t0 = Clock::now();
  EXPECT_FALSE(e.wait(40));
  // Asks for 35 instead of 40 to allow for timer rounding.
  EXPECT_GE(msSince(t0), 35);

  plat::Event initially(true);
  EXPECT_TRUE(initially.wait(0));
  EXPECT_FALSE(initially.wait(0));

  plat::Event cleared(true);
  cleared.reset();
  EXPECT_FALSE(cleared.wait(0));
}

TEST(Event, TimedWaitHonoursTimeout) {
  plat::Event e;
  auto t0 = Clock::now();
  EXPECT_FALSE(e.wait(100));
  long ms = msSince(t0);
  EXPECT_GE(ms, 95);
  EXPECT_LT(ms, 2000);
}

TEST(Event, SetReleasesOneWaiterAtATime) {
  plat::Event e;
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 2; ++i) {
    waiters.emplace_back([&] {
      if (e.wait(plat::kInfinite)) ++woken;
    });
  }
  plat::sleepMs(30);  // let both reach the wait
  EXPECT_EQ(woken.load(), 0);
  e.set();
  // Polls for up to 200 * 5 ms, then waits another 50 ms so that a wrongly released second waiter
  // would show up.
  for (int i = 0; i < 200 && woken.load() < 1; ++i) plat::sleepMs(5);
  plat::sleepMs(50);
  EXPECT_EQ(woken.load(), 1);
  // Frees the remaining waiter, without which the join would not return.
  e.set();
  for (auto& th : waiters) th.join();
  EXPECT_EQ(woken.load(), 2);
  EXPECT_FALSE(e.wait(0));  // both sets were consumed
}

TEST(Event, SetFromAnotherThreadEndsTimedWait) {
  plat::Event e;
  std::thread setter([&] {
    plat::sleepMs(20);
    e.set();
  });
  auto t0 = Clock::now();
  EXPECT_TRUE(e.wait(5000));
  // Staying under 4000 ms shows that set() ended the wait and not the 5000 ms timeout.
  EXPECT_LT(msSince(t0), 4000);
  setter.join();
}

}  // namespace
