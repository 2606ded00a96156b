// Feeds arbitrary bytes to the constant-pool reader as the pool entry's
// stream. Whatever the bytes, the reader must leave nothing pending and a
// pool whose length is the count (when the count fits the bytes) or 0, with
// every string read made uncollectable and every string not read null.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "classlib/io_stream.h"
#include "classlib/string.h"
#include "runtime/application.h"
#include "runtime/array.h"
#include "runtime/exceptions.h"
#include "runtime/object_manager.h"
#include "runtime/statics.h"

namespace {

Application* g_app = nullptr;
// The Application lies in the low region, which the leak checker does not
// scan: what it owns is kept reachable from here.
struct {
  void* volatile objectManager;
  void* volatile objectHeap;
  void* volatile dataHeap;
} g_owned;
StaticClass* g_block = nullptr;

// The pool's strings are uncollectable; before a pool is dropped they are
// handed back to the collector, as the shutdown collection would.
void dropPool() {
  ObjectArray* pool = g_block->constantPool();
  if (pool && pool->m_data)
    for (jint i = 0; i < pool->m_length; ++i)
      if (Object* s = pool->get(i)) s->m_collectable = 1;
  g_block->m_constantPool = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The readers' diagnostics would flood the fuzzer's output.
  if (!freopen("/dev/null", "w", stdout)) return 1;
  g_app = ApplicationImpl::getInstance()->createApplication();
  if (g_app) {
    g_owned.objectManager = g_app->m_objectManager;
    g_owned.objectHeap = g_app->m_objectHeap;
    g_owned.dataHeap = g_app->m_dataHeap;
  }
  if (!g_app) return 1;
  g_block = new StaticClass;
  // Registers the pool as a root, so that it survives the reader's own
  // allocations.
  g_block->fillRootTable();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 200000) return 0;
  ByteArray* bytes = ByteArray::create(jint(size));
  if (!bytes) return 0;
  if (size > 0) memcpy(bytes->elements(), data, size);
  auto* source = newObject<java_io_ByteArrayInputStream>(java_io_ByteArrayInputStream::kClassId);
  if (!source) return 0;
  source->init(bytes);

  bool complete = g_block->loadConstantPoolFrom(source);
  if (getPendingException()) __builtin_trap();
  ObjectArray* pool = g_block->constantPool();
  if (!pool) __builtin_trap();
  int64_t count = size >= 4 ? int32_t(uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 | uint32_t(data[2]) << 8 | data[3]) : -1;
  bool countFits = count >= 0 && count * 2 <= int64_t(size) - 4;
  if (pool->m_length != (countFits ? count : 0)) __builtin_trap();
  if (complete && !countFits) __builtin_trap();
  bool ended = false;
  for (jint i = 0; i < pool->m_length; ++i) {
    Object* s = pool->get(i);
    if (!s) {
      ended = true;
      continue;
    }
    if (ended || s->classId() != kClass_String || s->m_collectable != 0) __builtin_trap();
  }
  if (complete && ended) __builtin_trap();

  dropPool();
  g_app->m_objectManager->gc(4);
  return 0;
}
