// A runtime with the thread and monitor tables set up and the test's own
// thread registered as the UI thread, helpers to start threads that run a
// C++ callable, and bounded waits.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <vector>

#include "classlib/thread.h"
#include "platform/thread.h"
#include "runtime/application.h"
#include "runtime/interfaces.h"
#include "runtime/monitors.h"
#include "runtime/object_manager.h"
#include "runtime/runtime_fixture.h"

// A managed Runnable that calls a C++ function.
class TaskRunnable : public Object, public java_lang_Runnable {
 public:
  void* getInterface(jint classId) override {
    if (classId == kClass_java_lang_Runnable) return static_cast<java_lang_Runnable*>(this);
    return Object::getInterface(classId);
  }
  void run() override {
    if (m_fn) m_fn(m_ctx);
  }
  void (*m_fn)(void*);
  void* m_ctx;
};

// Milliseconds since start.
inline long long msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// Polls cond every millisecond for at most ms; whether it became true.
template <class F>
bool waitFor(F cond, int ms = 5000) {
  auto start = std::chrono::steady_clock::now();
  while (!cond()) {
    if (msSince(start) > ms) return false;
    plat::sleepMs(1);
  }
  return true;
}

class ThreadTest : public RuntimeTest {
 public:
  void SetUp() override {
    RuntimeTest::SetUp();
    registerThreadClasses();
    impl()->initThreads();
  }
  void TearDown() override {
    // Threads still running would outlive the runtime under them.
    for (java_lang_Thread* t : m_started) {
      if (!waitFor([t] { return !java_lang_Thread::isAlive(t); }, 10000)) {
        std::fprintf(stderr, "a test thread did not end; stopping\n");
        std::abort();
      }
    }
    impl()->closeThreads();
    RuntimeTest::TearDown();
  }

  static ApplicationImpl* impl() { return ApplicationImpl::getInstance(); }

  // A Thread whose target runs fn (kept by the fixture); not started.
  java_lang_Thread* makeThread(std::function<void()> fn) {
    m_tasks.push_back(std::move(fn));
    auto* r = newObject<TaskRunnable>(kClass_Object);
    r->m_fn = [](void* ctx) { (*static_cast<std::function<void()>*>(ctx))(); };
    r->m_ctx = &m_tasks.back();
    auto* t = newObject<java_lang_Thread>(java_lang_Thread::kClassId);
    t->initWithRunnable(r);
    return t;
  }
  // Starts it; the fixture waits for its end at teardown.
  java_lang_Thread* startThread(std::function<void()> fn) {
    java_lang_Thread* t = makeThread(std::move(fn));
    EXPECT_GE(t->start(), 0);
    m_started.push_back(t);
    return t;
  }
  static bool waitDead(java_lang_Thread* t, int ms = 5000) {
    return waitFor([t] { return !java_lang_Thread::isAlive(t); }, ms);
  }

  std::deque<std::function<void()>> m_tasks;
  std::vector<java_lang_Thread*> m_started;
};
