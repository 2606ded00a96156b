// The constant pool the library's fixtures stand up: Strings that are
// empty except for the texts the classes under test look up.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "classlib/string.h"
#include "runtime/application.h"
#include "runtime/array.h"
#include "runtime/constant_pool.h"
#include "runtime/object_manager.h"

using PoolTexts = std::initializer_list<std::pair<jint, const char*>>;

// Makes *pool a pool of size Strings, empty except for texts, and the
// runtime's constant pool. A fixture member is not on the stack: the pool
// is a root of its own.
inline void installTextPool(Application* app, ObjectArray** pool, jint size, PoolTexts texts) {
  *pool = ObjectArray::create(0, size);
  ASSERT_NE(*pool, nullptr);
  for (jint i = 0; i < size; ++i) (*pool)->set(i, String::newFromCString(""));
  for (const auto& [index, text] : texts) (*pool)->set(index, String::newFromCString(text));
  registerConstantPool(pool);
  app->m_objectManager->setConstantPoolRoot(reinterpret_cast<Object**>(pool));
}

// The runtime without a constant pool again.
inline void removeTextPool(Application* app, ObjectArray** pool) {
  registerConstantPool(nullptr);
  if (app && app->m_objectManager) app->m_objectManager->setConstantPoolRoot(nullptr);
  *pool = nullptr;
}
