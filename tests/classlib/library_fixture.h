// A runtime with threads, monitors and the string classes, a constant pool
// holding the library's texts, and helpers for pending exceptions and for
// testing that an object's monitor is free.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "classlib/pool_fixture.h"
#include "rooted.h"
#include "classlib/register_strings.h"
#include "classlib/string.h"
#include "classlib/throwable.h"
#include "runtime/array.h"
#include "runtime/constant_pool.h"
#include "runtime/exceptions.h"
#include "runtime/thread_fixture.h"
#include "runtime/translated.h"

class LibraryTest : public ThreadTest {
 public:
  void SetUp() override {
    ThreadTest::SetUp();
    registerStringClasses();
    clearPendingException();
    ASSERT_NO_FATAL_FAILURE(installTextPool(app, m_pool.address(), 300,
                                            {
                                                {14, "="},
                                                {71, ", "},
                                                {215, "Illegal Capacity"},
                                                {236, "{"},
                                                {237, "}"},
                                                {238, "Hashtable Enumerator"},
                                                {260, "Array index out of range: "},
                                                {271, "true"},
                                                {272, "false"},
                                            }));
    log.clear();
  }
  void TearDown() override {
    clearPendingException();
    removeTextPool(app, m_pool.address());
    ThreadTest::TearDown();
  }

  static String* str(const char* text) { return String::newFromCString(text); }
  static std::string text(const String* s) {
    std::u16string units = String::toUnits(s);
    return std::string(units.begin(), units.end());
  }
  String* poolString(jint i) const { return static_cast<String*>(m_pool->get(i)); }

  // The pending exception's class id and message (cleared); -1 when none.
  struct Raised {
    jint classId = -1;
    std::string message;
  };
  static Raised takePending() {
    Raised r;
    java_lang_Throwable* e = getPendingException();
    clearPendingException();
    if (e) {
      r.classId = e->classId();
      r.message = isNullRef(e->getMessage()) ? "(null)" : text(e->getMessage());
    }
    return r;
  }

  // Whether another thread could enter obj's monitor within ms.
  bool otherThreadCanEnter(Object* obj, int ms = 5000) {
    auto entered = std::make_shared<std::atomic<bool>>(false);
    java_lang_Thread* t = startThread([obj, entered] {
      monitorEnter(obj);
      *entered = true;
      monitorExit(obj);
    });
    bool got = waitFor([&] { return entered->load(); }, ms);
    if (got) {
      EXPECT_TRUE(waitDead(t));
    }
    return got;
  }

  // Rooted: a test may replace the constant-pool root (the statics set-up).
  Rooted<ObjectArray> m_pool;
  LogCapture log;
};
