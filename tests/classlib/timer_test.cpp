// The task timer: the task heap, scheduling and its refusals, fixed-rate
// against fixed-delay runs, cancellation, and the timer thread under the
// collector.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "classlib/calendar.h"
#include "classlib/pool_fixture.h"
#include "classlib/register_strings.h"
#include "classlib/string.h"
#include "classlib/system.h"
#include "classlib/throwable.h"
#include "classlib/timer.h"
#include "runtime/array.h"
#include "runtime/constant_pool.h"
#include "runtime/exceptions.h"
#include "runtime/thread_fixture.h"
#include "runtime/translated.h"

namespace {

// A task whose run calls a C++ callable owned by the fixture.
class TestTask : public java_util_TimerTask {
 public:
  void run() override {
    if (m_fn) (*m_fn)();
  }
  std::function<void()>* m_fn;
};

// Start and end times (tick ms) of a task's runs, written by the timer
// thread and read by the test.
struct Runs {
  static constexpr int kMax = 32;
  std::atomic<int> count{0};
  std::array<std::atomic<jlong>, kMax> start{};
  std::array<std::atomic<jlong>, kMax> planned{};
  std::array<std::atomic<jlong>, kMax> end{};
};

jlong tick() { return java_lang_System::currentTimeMillis(); }

class TimerTest : public ThreadTest {
 public:
  void SetUp() override {
    ThreadTest::SetUp();
    registerStringClasses();
    registerUtilTimeClasses();
    clearPendingException();
    ASSERT_NO_FATAL_FAILURE(installTextPool(app, &m_pool, 240,
                                            {{230, "Negative delay."},
                                             {231, "Non-positive period."},
                                             {232, "Illegal execution time."},
                                             {233, "Timer already cancelled."},
                                             {234, "Task already scheduled or cancelled"}}));
    jint count = 0;
    Object** const* roots = utilTimeStaticRoots(&count);
    app->m_objectManager->setStaticRoots(roots, count);
  }
  void TearDown() override {
    for (java_util_Timer* t : m_timers) m_threads.push_back(t->m_thread);
    for (java_util_TimerThread* t : m_threads) stopThread(t);
    clearPendingException();
    app->m_objectManager->setStaticRoots(nullptr, 0);
    clearUtilTimeStatics();
    removeTextPool(app, &m_pool);
    ThreadTest::TearDown();
  }

  // Ends a timer thread the way Timer.cancel does, through its queue.
  static void stopThread(java_util_TimerThread* t) {
    if (!t || !java_lang_Thread::isAlive(t)) return;
    java_util_TaskQueue* q = t->m_queue;
    {
      MonitorGuard guard(q);
      t->m_newTasksMayBeScheduled = 0;
      q->clear();
      objectNotify(q, 1);
    }
    if (!waitDead(t, 10000)) {
      std::fprintf(stderr, "a timer thread did not end; stopping\n");
      std::abort();
    }
  }

  java_util_Timer* newTimer() {
    auto* t = newObject<java_util_Timer>(java_util_Timer::kClassId);
    t->init();
    m_timers.push_back(t);
    return t;
  }
  TestTask* newTask(std::function<void()> fn = {}) {
    m_fns.push_back(std::move(fn));
    auto* task = newObject<TestTask>(java_util_TimerTask::kClassId);
    task->init();
    task->m_fn = &m_fns.back();
    return task;
  }
  // A task that records its runs; the first run takes firstRunMs.
  TestTask* recordingTask(Runs* runs, int firstRunMs = 0) {
    TestTask** self = &m_selves.emplace_back(nullptr);
    TestTask* task = newTask([runs, firstRunMs, self] {
      int i = runs->count.load();
      if (i < Runs::kMax) {
        runs->start[size_t(i)] = tick();
        runs->planned[size_t(i)] = (*self)->scheduledExecutionTime();
      }
      if (i == 0 && firstRunMs > 0) java_lang_Thread::sleep(firstRunMs);
      if (i < Runs::kMax) runs->end[size_t(i)] = tick();
      runs->count.fetch_add(1);
    });
    *self = task;
    return task;
  }
  static jint stateOf(java_util_TimerTask* task) {
    MonitorGuard guard(task->m_lock);
    return task->m_state;
  }
  static jint queueSize(java_util_Timer* timer) {
    MonitorGuard guard(timer->m_queue);
    return timer->m_queue->m_size;
  }
  // The pending exception as "class id: message" (cleared); "" when none.
  static std::string raised() {
    java_lang_Throwable* e = getPendingException();
    if (!e) return "";
    clearPendingException();
    std::u16string m = String::toUnits(e->getMessage());
    return std::to_string(e->classId()) + ": " + std::string(m.begin(), m.end());
  }
  static std::string iae(const char* m) { return std::to_string(kClass_java_lang_IllegalArgumentException) + ": " + m; }
  static std::string ise(const char* m) { return std::to_string(kClass_java_lang_IllegalStateException) + ": " + m; }
  static java_util_Date* dateAt(jlong t) {
    auto* d = newObject<java_util_Date>(java_util_Date::kClassId);
    d->initWithTime(t);
    return d;
  }

  ObjectArray* m_pool = nullptr;
  std::deque<std::function<void()>> m_fns;
  std::deque<TestTask*> m_selves;
  std::vector<java_util_Timer*> m_timers;
  std::vector<java_util_TimerThread*> m_threads;
};

// Creates a timer with one task due in delayMs and keeps no reference to
// either; the timer thread is handed back for the teardown.
__attribute__((noinline)) java_util_TimerThread* unreferencedTimer(TimerTest* test, std::atomic<int>* ran,
                                                                  jlong delayMs) {
  auto* timer = newObject<java_util_Timer>(java_util_Timer::kClassId);
  timer->init();
  java_util_TimerTask* task = test->newTask([ran] { ran->fetch_add(1); });
  timer->scheduleDelay(task, delayMs);
  return timer->m_thread;
}

// Overwrites the stack below the caller, so that no stale copy of a
// reference from earlier calls is left for the conservative scan.
__attribute__((noinline)) void scrubStack() {
  volatile char area[32 * 1024];
  std::memset(const_cast<char*>(area), 0, sizeof area);
}

}  // namespace

TEST_F(TimerTest, QueueKeepsAMinHeapAndGrowsByDoubling) {
  auto* q = newObject<java_util_TaskQueue>(java_util_TaskQueue::kClassId);
  q->init();
  EXPECT_TRUE(q->isEmpty());
  EXPECT_EQ(q->getMin(), nullptr);
  auto at = [this](jlong time) {
    TestTask* t = newTask();
    t->m_nextExecutionTime = time;
    return t;
  };
  ObjectArray* first = q->m_tasks;
  ASSERT_EQ(first->m_length, 4);
  const jlong times[] = {50, 30, 80, 10, 90, 20, 70, 60, 40};
  std::vector<TestTask*> tasks;
  for (size_t i = 0; i < std::size(times); ++i) {
    tasks.push_back(at(times[i]));
    ASSERT_TRUE(q->add(tasks.back()));
    if (i < 3) {
      EXPECT_EQ(q->m_tasks, first) << "three tasks fit the first array";
    }
  }
  EXPECT_EQ(q->m_tasks->m_length, 16);
  EXPECT_EQ(q->m_size, 9);
  EXPECT_EQ(q->m_tasks->get(0), nullptr) << "index 0 is never used";
  std::vector<jlong> order;
  while (!q->isEmpty()) {
    order.push_back(q->getMin()->m_nextExecutionTime);
    q->removeMin();
  }
  EXPECT_EQ(order, (std::vector<jlong>{10, 20, 30, 40, 50, 60, 70, 80, 90}));
  q->removeMin();
  EXPECT_EQ(q->m_size, 0) << "removing from an empty queue changes nothing";

  // Equal times: fixUp does not move a task past an equal parent, and
  // fixDown takes the left child on a tie.
  TestTask* head = at(1);
  TestTask* left = at(5);
  TestTask* right = at(5);
  TestTask* last = at(9);
  for (TestTask* t : {head, left, right, last}) q->add(t);
  EXPECT_EQ(q->taskAt(2), left);
  EXPECT_EQ(q->taskAt(3), right);
  TestTask* equal = at(1);
  q->add(equal);
  EXPECT_EQ(q->getMin(), head);
  q->removeMin();
  EXPECT_EQ(q->getMin(), equal);
  q->removeMin();
  EXPECT_EQ(q->getMin(), left);

  q->rescheduleMin(100);
  EXPECT_EQ(q->getMin(), right);
  q->clear();
  EXPECT_TRUE(q->isEmpty());
  for (jint i = 0; i < q->m_tasks->m_length; ++i) EXPECT_EQ(q->m_tasks->get(i), nullptr);
}

TEST_F(TimerTest, TasksRunOnceOrRepeatedlyFromDelaysAndDates) {
  java_util_Timer* timer = newTimer();
  Runs now, later, periodic;
  TestTask* a = recordingTask(&now);
  TestTask* b = recordingTask(&later);
  TestTask* c = recordingTask(&periodic);
  jlong t0 = tick();
  timer->scheduleDelay(a, 0);
  // A Date's time is read on the tick count's scale, unchanged.
  timer->scheduleDate(b, dateAt(t0 + 60));
  timer->scheduleDatePeriod(c, dateAt(t0), 40);
  EXPECT_EQ(raised(), "");
  ASSERT_TRUE(waitFor([&] { return now.count.load() == 1 && later.count.load() == 1 && periodic.count >= 3; }));
  EXPECT_GE(later.start[0].load(), t0 + 60);
  EXPECT_EQ(later.planned[0].load(), t0 + 60);
  EXPECT_EQ(stateOf(a), java_util_TimerTask::kExecuted);
  EXPECT_EQ(stateOf(c), java_util_TimerTask::kScheduled) << "a repeating task stays scheduled";
  EXPECT_FALSE(a->cancel()) << "an executed task was not scheduled any more";
  EXPECT_TRUE(c->cancel());
  plat::sleepMs(100);
  int afterCancel = periodic.count.load();
  plat::sleepMs(150);
  EXPECT_LE(periodic.count.load(), afterCancel) << "a cancelled task does not run again";
  EXPECT_EQ(now.count.load(), 1);
  EXPECT_EQ(later.count.load(), 1);
}

TEST_F(TimerTest, BadArgumentsRaiseAndQueueNothing) {
  java_util_Timer* timer = newTimer();
  TestTask* task = newTask();
  struct Case {
    std::function<void()> call;
    std::string want;
  };
  const Case cases[] = {
      {[&] { timer->scheduleDelay(task, -1); }, iae("Negative delay.")},
      {[&] { timer->scheduleDelayPeriod(task, -1, 5); }, iae("Negative delay.")},
      {[&] { timer->scheduleDelayPeriod(task, 0, 0); }, iae("Non-positive period.")},
      {[&] { timer->scheduleAtFixedRateDelay(task, -3, 5); }, iae("Negative delay.")},
      {[&] { timer->scheduleAtFixedRateDelay(task, 0, -5); }, iae("Non-positive period.")},
      {[&] { timer->scheduleDatePeriod(task, dateAt(tick()), 0); }, iae("Non-positive period.")},
      {[&] { timer->scheduleAtFixedRateDate(task, dateAt(tick()), -5); }, iae("Non-positive period.")},
      {[&] { timer->scheduleDate(task, dateAt(-5)); }, iae("Illegal execution time.")},
      {[&] { timer->sched(task, -1, 0); }, iae("Illegal execution time.")},
      // A delay that overflows the time is refused as a negative time.
      {[&] { timer->scheduleDelay(task, INT64_MAX); }, iae("Illegal execution time.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    c.call();
    EXPECT_EQ(raised(), c.want);
    EXPECT_EQ(queueSize(timer), 0);
    EXPECT_EQ(stateOf(task), java_util_TimerTask::kVirgin);
  }
}

TEST_F(TimerTest, SchedulingATaskTwiceRaisesAndTheTimerKeepsWorking) {
  java_util_Timer* timer = newTimer();
  TestTask* waiting = newTask();
  timer->scheduleDelay(waiting, 60000);
  EXPECT_EQ(raised(), "");
  timer->scheduleDelay(waiting, 0);
  EXPECT_EQ(raised(), ise("Task already scheduled or cancelled"));
  EXPECT_EQ(queueSize(timer), 1);
  // Both monitors were left: another thread can take them, and the timer
  // runs a new task.
  std::atomic<bool> got{false};
  java_lang_Thread* other = startThread([&] {
    MonitorGuard q(timer->m_queue);
    MonitorGuard t(waiting->m_lock);
    got = true;
  });
  EXPECT_TRUE(waitDead(other));
  EXPECT_TRUE(got.load());
  Runs runs;
  timer->scheduleDelay(recordingTask(&runs), 0);
  EXPECT_TRUE(waitFor([&] { return runs.count.load() == 1; }));

  TestTask* fresh = newTask();
  EXPECT_FALSE(fresh->cancel()) << "a new task was not scheduled";
  timer->scheduleDelay(fresh, 0);
  EXPECT_EQ(raised(), ise("Task already scheduled or cancelled"));
  EXPECT_TRUE(waiting->cancel());
  EXPECT_FALSE(waiting->cancel());
}

TEST_F(TimerTest, CancelledTaskIsDroppedWithoutRunning) {
  java_util_Timer* timer = newTimer();
  Runs busy, cancelled, after;
  // The timer thread is kept inside a long run, so it cannot meet the
  // cancelled task between the cancel and the queue check.
  timer->scheduleDelay(recordingTask(&busy, 300), 0);
  ASSERT_TRUE(waitFor([&] { return busy.start[0].load() != 0; }));
  TestTask* c = recordingTask(&cancelled);
  timer->scheduleDelay(c, 80);
  EXPECT_TRUE(c->cancel());
  EXPECT_EQ(queueSize(timer), 1) << "it stays queued until the thread meets it";
  timer->scheduleDelay(recordingTask(&after), 150);
  ASSERT_TRUE(waitFor([&] { return after.count.load() == 1; }));
  EXPECT_EQ(cancelled.count.load(), 0);
  EXPECT_EQ(queueSize(timer), 0);
}

TEST_F(TimerTest, ScheduledExecutionTimeOfBothKinds) {
  TestTask* t = newTask();
  t->m_nextExecutionTime = 1100;
  t->m_period = 100;
  EXPECT_EQ(t->scheduledExecutionTime(), 1000);
  t->m_period = -100;
  EXPECT_EQ(t->scheduledExecutionTime(), 1000);
  t->m_period = 0;
  EXPECT_EQ(t->scheduledExecutionTime(), 1100);
}

TEST_F(TimerTest, FixedRateCatchesUpAfterALongRunFixedDelayDoesNot) {
  // Period 200; the first run of each task takes 700 ms.
  java_util_Timer* rateTimer = newTimer();
  java_util_Timer* delayTimer = newTimer();
  Runs rate, delay;
  jlong t0 = tick();
  rateTimer->scheduleAtFixedRateDelay(recordingTask(&rate, 700), 0, 200);
  delayTimer->scheduleDelayPeriod(recordingTask(&delay, 700), 0, 200);
  ASSERT_TRUE(waitFor([&] { return rate.count.load() >= 5 && delay.count.load() >= 3; }, 10000));
  rateTimer->cancel();
  delayTimer->cancel();
  // A run still in progress writes to the records: wait for both threads.
  ASSERT_TRUE(waitDead(rateTimer->m_thread));
  ASSERT_TRUE(waitDead(delayTimer->m_thread));

  // Fixed rate: the runs planned for 200, 400 and 600 follow the long run
  // at once, then the run planned for 800 waits for its time.
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rate.planned[size_t(i)].load(), rate.planned[0].load() + 200 * i);
    EXPECT_GE(rate.start[size_t(i)].load(), rate.planned[size_t(i)].load());
  }
  EXPECT_GE(rate.planned[0].load(), t0);
  EXPECT_LT(rate.start[1] - rate.end[0], 100);
  EXPECT_LT(rate.start[2] - rate.start[1], 100);
  EXPECT_LT(rate.start[3] - rate.start[2], 100);

  // Fixed delay: the second run is already due when the first ends; the
  // third comes a period after the second's start. Each period counts from
  // the start of a run, so the planned time of a run is its own start.
  EXPECT_LT(delay.start[1] - delay.end[0], 100);
  EXPECT_GE(delay.start[2] - delay.start[1], 180);
  EXPECT_GE(delay.planned[1].load(), delay.end[0].load());
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_LE(delay.planned[size_t(i)].load(), delay.start[size_t(i)].load());
    EXPECT_LT(delay.start[size_t(i)] - delay.planned[size_t(i)], 50);
  }
}

TEST_F(TimerTest, CancelledTimerRefusesEverythingAndItsThreadEnds) {
  java_util_Timer* timer = newTimer();
  Runs never;
  TestTask* pending = recordingTask(&never);
  timer->scheduleDelay(pending, 60000);
  java_util_TimerThread* thread = timer->m_thread;
  ASSERT_TRUE(java_lang_Thread::isAlive(thread));
  timer->cancel();
  EXPECT_TRUE(waitDead(thread, 5000)) << "woken by the cancel, the thread finds the empty queue";
  EXPECT_EQ(queueSize(timer), 0);
  const std::string refused = ise("Timer already cancelled.");
  std::vector<std::function<void(TestTask*)>> forms = {
      [&](TestTask* t) { timer->scheduleDelay(t, 0); },
      [&](TestTask* t) { timer->scheduleDate(t, dateAt(tick())); },
      [&](TestTask* t) { timer->scheduleDelayPeriod(t, 0, 10); },
      [&](TestTask* t) { timer->scheduleDatePeriod(t, dateAt(tick()), 10); },
      [&](TestTask* t) { timer->scheduleAtFixedRateDelay(t, 0, 10); },
      [&](TestTask* t) { timer->scheduleAtFixedRateDate(t, dateAt(tick()), 10); },
  };
  for (auto& form : forms) {
    TestTask* t = newTask();
    form(t);
    EXPECT_EQ(raised(), refused);
    EXPECT_EQ(stateOf(t), java_util_TimerTask::kVirgin);
  }
  EXPECT_FALSE(java_lang_Thread::isAlive(timer->m_thread)) << "no new thread for a cancelled timer";
  EXPECT_EQ(never.count.load(), 0);
}

TEST_F(TimerTest, TimerWithoutALiveThreadGetsOneOnTheNextSchedule) {
  auto* timer = newObject<java_util_Timer>(java_util_Timer::kClassId);
  timer->initFields();
  timer->m_queue = newObject<java_util_TaskQueue>(java_util_TaskQueue::kClassId);
  timer->m_queue->init();
  timer->m_thread = newObject<java_util_TimerThread>(java_util_TimerThread::kClassId);
  timer->m_thread->init(timer->m_queue);
  m_timers.push_back(timer);
  java_util_TimerThread* never = timer->m_thread;
  Runs runs;
  timer->scheduleDelay(recordingTask(&runs), 0);
  EXPECT_NE(timer->m_thread, never);
  EXPECT_TRUE(java_lang_Thread::isAlive(timer->m_thread));
  EXPECT_EQ(timer->m_thread->m_queue, timer->m_queue);
  EXPECT_TRUE(waitFor([&] { return runs.count.load() == 1; }));
}

TEST_F(TimerTest, ExceptionLeftByATaskDoesNotReachTheNext) {
  java_util_Timer* timer = newTimer();
  std::atomic<int> thrown{0};
  std::atomic<int> sawPending{-1};
  timer->scheduleDelay(newTask([&] {
                         throwNew<java_lang_IllegalArgumentException>();
                         thrown = 1;
                       }),
                       0);
  timer->scheduleDelay(newTask([&] { sawPending = getPendingException() != nullptr ? 1 : 0; }), 50);
  ASSERT_TRUE(waitFor([&] { return sawPending.load() != -1; }));
  EXPECT_EQ(thrown.load(), 1);
  EXPECT_EQ(sawPending.load(), 0);
  EXPECT_EQ(getPendingException(), nullptr) << "the exception belongs to the timer thread";
}

TEST_F(TimerTest, RunningTimerThreadIsKeptAndParksWhileWaiting) {
  const ClassDescriptor* d = getClassDescriptor(java_util_TimerThread::kClassId);
  ASSERT_NE(d, nullptr);
  std::atomic<int> ran{0};
  java_util_TimerThread* thread = unreferencedTimer(this, &ran, 300);
  m_threads.push_back(thread);
  // The queue is a traced field of the thread.
  ASSERT_EQ(d->m_referenceCount, 2);
  bool listsQueue = false;
  for (jint i = 0; i < d->m_referenceCount; ++i)
    listsQueue |= d->m_referenceOffsets[i] == jint(reinterpret_cast<char*>(&thread->m_queue) -
                                                   reinterpret_cast<char*>(thread));
  EXPECT_TRUE(listsQueue);
  thread = nullptr;
  scrubStack();
  // The collection stops the timer thread, which waits on its queue, and
  // keeps everything the thread reaches.
  auto started = std::chrono::steady_clock::now();
  app->m_objectManager->gc(4);
  app->m_objectManager->gc(4);
  EXPECT_LT(msSince(started), 2000);
  EXPECT_TRUE(waitFor([&] { return ran.load() == 1; }));
  EXPECT_TRUE(app->m_objectManager->isRegistered(m_threads.back()->m_queue));
}
