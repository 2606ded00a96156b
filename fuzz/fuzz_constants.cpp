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
#include "fuzz/fuzz_runtime.h"
#include "runtime/application.h"
#include "runtime/array.h"
#include "runtime/exceptions.h"
#include "runtime/object_manager.h"
#include "runtime/statics.h"

namespace {

Application* g_app = nullptr;
StaticClass* g_block = nullptr;

// Drops the pool, its strings handed back to the collector first.
void dropPool() {
  fuzz::handBackPoolStrings(g_block->constantPool());
  g_block->m_constantPool = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The readers' diagnostics would flood the fuzzer's output.
  if (!freopen("/dev/null", "w", stdout)) return 1;
  g_app = fuzz::startRuntime();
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
