#include "runtime/constant_pool.h"

#include <atomic>

#include "classlib/throwable.h"
#include "platform/log.h"
#include "runtime/application.h"
#include "runtime/array.h"

namespace {

std::atomic<ObjectArray* const*> g_poolHolder{nullptr};
// Set while a bad index is being raised: building the exception reads pool
// string 1, which must not raise again when the pool is that short.
thread_local bool t_raisingBadIndex = false;

}  // namespace

void registerConstantPool(ObjectArray* const* holder) {
  g_poolHolder.store(holder, std::memory_order_release);
}

String* getStringConstant(jint index) {
  ObjectArray* const* holder = g_poolHolder.load(std::memory_order_acquire);
  ObjectArray* pool = holder ? *holder : nullptr;
  if (isNullRef(pool)) {
    reportNullPointer();
    return nullptr;
  }
  if (index < 0 || index >= pool->m_length || !pool->m_data) {
    logPrintf("getStringConstant: index %d outside the pool of %d strings", int(index),
              int(pool->m_length));
    if (!t_raisingBadIndex) {
      t_raisingBadIndex = true;
      throwNew<java_lang_ArrayIndexOutOfBoundsException>();
      t_raisingBadIndex = false;
    }
    return nullptr;
  }
  // Pool elements are Strings; String's Object part is at its start.
  return reinterpret_cast<String*>(pool->get(index));
}
