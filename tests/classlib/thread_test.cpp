// java_lang_Thread, the profile side: constructors and priorities, run,
// join and toString.
#include <atomic>
#include <string>

#include "classlib/pool_fixture.h"
#include "classlib/register_strings.h"
#include "classlib/string.h"
#include "classlib/throwable.h"
#include "runtime/array.h"
#include "runtime/constant_pool.h"
#include "runtime/exceptions.h"
#include "runtime/thread_fixture.h"

namespace {

// Adds pending-exception handling to the thread fixture, plus a text pool that a test installs
// itself through makePool when it needs one.
class JavaThreadTest : public ThreadTest {
 public:
  void SetUp() override {
    ThreadTest::SetUp();
    registerStringClasses();
    // An exception left over from before the test would otherwise be reported by the first
    // takePending.
    clearPendingException();
  }
  void TearDown() override {
    clearPendingException();
    // Runs before the base teardown because it needs app, and also after tests that never called
    // makePool, when m_pool is still null.
    removeTextPool(app, &m_pool);
    ThreadTest::TearDown();
  }
  // These three slots hold the fixed pieces of text that toString joins.
  void makePool() {
    installTextPool(app, &m_pool, 300, {{261, "Thread[pri="}, {193, ","}, {262, "]"}});
  }
  // Returns the class id of the pending exception, or -1 if there is none, and clears it so that
  // the next check starts fresh.
  static jint takePending() {
    java_lang_Throwable* e = getPendingException();
    clearPendingException();
    return e ? e->classId() : -1;
  }
  // newObject only allocates; init is the constructor body, and it takes the priority from the
  // thread that calls it.
  static java_lang_Thread* newThread() {
    auto* t = newObject<java_lang_Thread>(java_lang_Thread::kClassId);
    t->init();
    return t;
  }
  ObjectArray* m_pool = nullptr;
};

}  // namespace

TEST_F(JavaThreadTest, NewThreadTakesTheCreatorsPriority) {
  java_lang_Thread* ui = java_lang_Thread::currentThread();
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(newThread()->getPriority(), ui->getPriority());
  ui->setPriority(7);
  // The platform scale differs from the Java one: priority 7 reads back as 2.
  EXPECT_EQ(java_lang_Thread::platformPriority(ui), 2) << "applied to the running UI thread";
  java_lang_Thread* t = newThread();
  EXPECT_EQ(t->getPriority(), 7);
  EXPECT_EQ(t->m_target, nullptr);
  auto* target = newObject<TaskRunnable>(kClass_Object);
  auto* withTarget = newObject<java_lang_Thread>(java_lang_Thread::kClassId);
  withTarget->initWithRunnable(target);
  EXPECT_EQ(withTarget->getPriority(), 7);
  EXPECT_EQ(withTarget->m_target, target);
  EXPECT_EQ(takePending(), -1);
}

TEST_F(JavaThreadTest, SetPriorityChecksTheRange) {
  java_lang_Thread* t = newThread();
  const struct {
    jint p;
    bool ok;
  } cases[] = {{0, false}, {1, true}, {10, true}, {11, false}, {-3, false}, {4, true}};
  // Follows accepted values only: 1 and 10 replace it, 11 and -3 leave it at 10, then 4 replaces
  // it.
  jint expected = t->getPriority();
  for (const auto& c : cases) {
    t->setPriority(c.p);
    if (c.ok) expected = c.p;
    EXPECT_EQ(takePending(), c.ok ? -1 : kClass_java_lang_IllegalArgumentException) << "p = " << c.p;
    EXPECT_EQ(t->getPriority(), expected) << "p = " << c.p;
  }
}

TEST_F(JavaThreadTest, NewThreadOnAnUnregisteredThreadKeepsPriorityFive) {
  LogCapture log;
  java_lang_Thread* made = nullptr;
  // A thread made directly through the platform layer has no java_lang_Thread of its own, so init
  // finds no creator to copy from, logs a NullPointer and keeps the normal priority.
  plat::ThreadHandle* h = plat::createThreadSuspended(
      [](void* out) -> uint32_t {
        java_lang_Thread* t = newObject<java_lang_Thread>(java_lang_Thread::kClassId);
        t->init();
        *static_cast<java_lang_Thread**>(out) = t;
        return 0;
      },
      &made);
  ASSERT_NE(h, nullptr);
  plat::resumeThread(h);
  // made is a plain pointer written by the other thread, so it is read only after the join has
  // succeeded.
  ASSERT_TRUE(plat::joinThread(h, 5000));
  plat::closeThread(h);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->getPriority(), java_lang_Thread::kNormPriority);
  EXPECT_TRUE(log.contains("NullPointer"));
}

TEST_F(JavaThreadTest, RunCallsTheTargetOrNothing) {
  int calls = 0;
  auto* target = newObject<TaskRunnable>(kClass_Object);
  target->m_fn = [](void* ctx) { ++*static_cast<int*>(ctx); };
  target->m_ctx = &calls;
  auto* t = newObject<java_lang_Thread>(java_lang_Thread::kClassId);
  t->initWithRunnable(target);
  auto* runnable = static_cast<java_lang_Runnable*>(t->getInterface(kClass_java_lang_Runnable));
  ASSERT_NE(runnable, nullptr);
  // Called through the interface, run executes the target on the calling thread, so calls is
  // already 1 when it returns.
  runnable->run();
  EXPECT_EQ(calls, 1);
  newThread()->run();  // no target: returns at once
  EXPECT_EQ(t->getInterface(kClass_java_util_Enumeration), nullptr);
}

TEST_F(JavaThreadTest, Join) {
  // On the current thread and on a thread that never started: at once.
  auto start = std::chrono::steady_clock::now();
  // A thread waiting for its own end would never wake, so join has to return at once here.
  java_lang_Thread::currentThread()->join();
  newThread()->join();
  EXPECT_LT(msSince(start), 500);
  std::atomic<bool> finished{false};
  java_lang_Thread* t = startThread([&] {
    java_lang_Thread::sleep(50);
    finished = true;
  });
  // The lambda holds references to locals, so the thread must end before this test returns. The
  // flag is set only after the 50 ms sleep, so finding it true shows that join really waited.
  t->join();
  EXPECT_TRUE(finished.load());
  EXPECT_FALSE(java_lang_Thread::isAlive(t));
}

TEST_F(JavaThreadTest, ToString) {
  makePool();
  java_lang_Thread* t = newThread();
  t->setPriority(3);
  String* s = t->toString();
  ASSERT_NE(s, nullptr);
  // The number after "pri=" is the hash code and the priority comes after the comma: hash 12 with
  // priority 3 gives "Thread[pri=12,3]".
  std::string expected = "Thread[pri=" + std::to_string(t->hashCode()) + ",3]";
  std::u16string units = String::toUnits(s);
  // Narrowing each UTF-16 unit to a char loses nothing because the expected text is plain ASCII.
  EXPECT_EQ(std::string(units.begin(), units.end()), expected);
}
