// Rooted<T>: a managed reference kept in a C++ variable that the collector
// does not scan (a fixture member, a static of a test), registered as an
// extra root for its whole life. It reads and assigns like a T*:
//
//   class MyTest : public RuntimeTest {
//     Rooted<Image> screen;      // screen = Image::createImageWithSize(...)
//   };
//
// Neither copyable nor movable: the registered slot is the holder's own
// address. Clear it (= nullptr) or let it go before the runtime closes.
#pragma once
#include <cstdlib>

#include "runtime/extra_roots.h"
#include "runtime/object.h"

template <class T>
class Rooted {
 public:
  Rooted() { enroll(); }
  Rooted(T* value) : m_value(value) { enroll(); }  // NOLINT: reads like T*
  ~Rooted() { unregisterExtraRoot(slot()); }
  Rooted(const Rooted&) = delete;
  Rooted& operator=(const Rooted&) = delete;

  Rooted& operator=(T* value) {
    m_value = value;
    return *this;
  }
  operator T*() const { return m_value; }
  T* operator->() const { return m_value; }
  T& operator*() const { return *m_value; }
  T* get() const { return m_value; }
  // The variable itself, for calls that fill a T** (it stays rooted).
  T** address() { return &m_value; }

 private:
  // The collector marks through Object*: T must be a managed class.
  Object** slot() { return reinterpret_cast<Object**>(&m_value); }
  void enroll() {
    static_assert(sizeof(T*) == sizeof(Object*));
    if (!registerExtraRoot(slot())) std::abort();
  }
  T* m_value = nullptr;
};
