/*
 * Holds addresses of variables, not objects: registering and unregistering claim and free table
 * slots by compare-and-exchange, and a scan reads each variable's value at that moment. Scans stop
 * at g_used, which never shrinks, so freed slots below it are passed over until reused.
 */
#include "runtime/extra_roots.h"

#include <atomic>

#include "platform/log.h"

namespace {

std::atomic<Object**> g_slots[kMaxExtraRoots];
// One past the highest slot index ever used, so that a scan stops early.
std::atomic<int> g_used{0};

}  // namespace

bool registerExtraRoot(Object** slot) {
  if (!slot) return false;
  for (int i = 0; i < kMaxExtraRoots; ++i) {
    Object** expected = nullptr;
    if (g_slots[i].compare_exchange_strong(expected, slot)) {
      // A failed exchange reloads used, so the mark only rises: after taking slot 5, a thread that
      // finds 8 leaves it alone.
      int used = g_used.load();
      while (used < i + 1 && !g_used.compare_exchange_weak(used, i + 1)) {
      }
      return true;
    }
  }
  logPrintf("registerExtraRoot: all %d extra roots are taken", kMaxExtraRoots);
  return false;
}

bool unregisterExtraRoot(Object** slot) {
  if (!slot) return false;
  const int used = g_used.load();
  for (int i = 0; i < used; ++i) {
    Object** expected = slot;
    if (g_slots[i].compare_exchange_strong(expected, nullptr)) return true;
  }
  return false;
}

void forEachExtraRoot(void (*mark)(Object* object, void* context), void* context) {
  const int used = g_used.load();
  for (int i = 0; i < used; ++i) {
    Object** slot = g_slots[i].load();
    if (!slot) continue;
    if (Object* object = *slot) mark(object, context);
  }
}

int extraRootCount() {
  int n = 0;
  const int used = g_used.load();
  for (int i = 0; i < used; ++i) n += g_slots[i].load() ? 1 : 0;
  return n;
}
