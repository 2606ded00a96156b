// Helpers for the stream tests: streams over byte lists and an output
// stream that fails on demand.
#pragma once
#include <vector>

#include "classlib/io_data.h"
#include "classlib/io_print.h"
#include "classlib/io_stream.h"
#include "classlib/string_fixture.h"

// An output stream that keeps what it is given and, once `budget` bytes
// went through, raises an exception of class T on every further write.
template <class T>
class FailingOutput : public java_io_OutputStream {
 public:
  void write(jint b) override {
    if (m_budget <= 0) {
      throwNew<T>();
      return;
    }
    --m_budget;
    s_written.push_back(uint8_t(b));
  }
  void close() override { ++s_closes; }
  static FailingOutput* make(int budget) {
    auto* o = newObject<FailingOutput>(kClass_java_io_OutputStream);
    o->m_budget = budget;
    s_written.clear();
    s_closes = 0;
    return o;
  }
  int m_budget;
  static inline std::vector<uint8_t> s_written;
  static inline int s_closes = 0;
};

class IoTest : public StringTest {
 protected:
  // A pool, so that exceptions get their message without a failed null
  // check in the log.
  void SetUp() override {
    StringTest::SetUp();
    makePool(280, {{263, "k"}, {264, "v"}, {271, "true"}, {272, "false"}});
  }

 public:
  static java_io_ByteArrayInputStream* bais(ByteArray* b) {
    auto* s = newObject<java_io_ByteArrayInputStream>(java_io_ByteArrayInputStream::kClassId);
    s->init(b);
    return s;
  }
  static java_io_DataInputStream* dataIn(java_io_InputStream* in) {
    auto* d = newObject<java_io_DataInputStream>(java_io_DataInputStream::kClassId);
    d->init(in);
    return d;
  }
  static java_io_DataInputStream* dataIn(std::initializer_list<int> values) { return dataIn(bais(bytes(values))); }
  static javax_microedition_io_ResourceInputStream* window(java_io_InputStream* in, jint size) {
    auto* r = newObject<javax_microedition_io_ResourceInputStream>(
        javax_microedition_io_ResourceInputStream::kClassId);
    r->init(in, size);
    return r;
  }
  static java_io_ByteArrayOutputStream* baos() {
    auto* o = newObject<java_io_ByteArrayOutputStream>(java_io_ByteArrayOutputStream::kClassId);
    o->init();
    return o;
  }
  static java_io_DataOutputStream* dataOut(java_io_OutputStream* out) {
    auto* d = newObject<java_io_DataOutputStream>(java_io_DataOutputStream::kClassId);
    d->init(out);
    return d;
  }
  // The bytes written so far to a byte-array output stream.
  static std::vector<uint8_t> written(java_io_ByteArrayOutputStream* o) {
    std::vector<uint8_t> all = contents(o->m_buf);
    all.resize(size_t(o->m_count));
    return all;
  }
  static std::vector<uint8_t> v(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int x : values) out.push_back(uint8_t(x));
    return out;
  }
};
