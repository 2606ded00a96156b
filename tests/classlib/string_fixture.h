// A runtime with the string classes installed, helpers to make and read
// Strings, and a small constant pool.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "classlib/pool_fixture.h"
#include "rooted.h"
#include "classlib/register_strings.h"
#include "classlib/string.h"
#include "classlib/string_buffer.h"
#include "classlib/throwable.h"
#include "runtime/array.h"
#include "runtime/constant_pool.h"
#include "runtime/exceptions.h"
#include "runtime/runtime_fixture.h"

class StringTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    registerStringClasses();
    clearPendingException();
    log.clear();
  }
  void TearDown() override {
    clearPendingException();
    removeTextPool(app, m_pool.address());
    RuntimeTest::TearDown();
  }

 public:
  static String* str(const char* text) { return String::newFromCString(text); }
  static String* wide(const std::u16string& units) {
    return String::newFromUnits(reinterpret_cast<const jchar*>(units.data()), jint(units.size()));
  }
  static std::u16string u(const String* s) { return String::toUnits(s); }
  // ASCII text as units, for comparisons.
  static std::u16string a(const char* text) {
    std::u16string out;
    while (*text) out.push_back(char16_t(uint8_t(*text++)));
    return out;
  }
  static ByteArray* bytes(std::initializer_list<int> values) {
    ByteArray* b = ByteArray::create(jint(values.size()));
    jint i = 0;
    for (int v : values) b->elements()[i++] = int8_t(uint8_t(v));
    return b;
  }
  static std::vector<uint8_t> contents(ByteArray* b) {
    if (!b || !b->m_data) return {};
    auto* p = reinterpret_cast<const uint8_t*>(b->elements());
    return std::vector<uint8_t>(p, p + b->m_length);
  }
  // Class id of the pending exception (cleared), or -1 when none.
  static jint takePending() {
    java_lang_Throwable* e = getPendingException();
    clearPendingException();
    return e ? e->classId() : -1;
  }
  // A pool of size Strings, empty except for the given entries.
  void makePool(jint size, std::initializer_list<std::pair<jint, const char*>> entries) {
    installTextPool(app, m_pool.address(), size, entries);
  }
  String* poolString(jint i) const { return static_cast<String*>(m_pool->get(i)); }

  LogCapture log;
  // Rooted: a test may replace the constant-pool root (the statics set-up).
  Rooted<ObjectArray> m_pool;
};
