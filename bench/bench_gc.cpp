// The collector's pause against copying the object heap.
//
// Ours: a forced collection (gc(4)) over a heap of about 20,000 small live
// objects: 100 linked lists of 100 nodes whose heads sit in one
// ObjectArray, and 100 ObjectArrays of 99 nodes each held by another; both
// top arrays are static roots. Nothing is garbage, so every collection
// marks and keeps the same objects (checked after the loop).
// The yardstick: a memcpy of the whole 3 MB object heap.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "bench/bench_main.h"
#include "bench/bench_runtime.h"
#include "runtime/application.h"
#include "runtime/array.h"
#include "runtime/memory_manager.h"
#include "runtime/object_manager.h"

namespace {

class Link : public Object {
 public:
  Object* m_next;
  jint m_value;
  Object* m_extra;

  static Link* make(Object* next) {
    Link* l = newObject<Link>(kClass_cActor);
    if (!l) return nullptr;
    registerFields(l, &l->m_next, &l->m_extra);
    l->m_next = next;
    return l;
  }
};

constexpr int kLists = 100;
constexpr int kListLength = 100;
constexpr int kTables = 100;
constexpr int kTableLength = 99;

Object* g_roots[2];
Object** const g_rootTable[] = {&g_roots[0], &g_roots[1]};

// Application::close (the shutdown collection, then the heaps), quietly.
void stopRuntime() {
  g_roots[0] = g_roots[1] = nullptr;
  ApplicationImpl::getInstance()->destroyApplication();
}

// Builds the live heap; returns the number of registered objects.
int buildHeap(ObjectManager* om) {
  ObjectArray* heads = ObjectArray::create(0, kLists);
  g_roots[0] = heads;
  for (int i = 0; i < kLists; ++i) {
    Object* head = nullptr;
    for (int j = 0; j < kListLength; ++j) head = Link::make(head);
    heads->set(i, head);
  }
  ObjectArray* tables = ObjectArray::create(0, kTables);
  g_roots[1] = tables;
  for (int i = 0; i < kTables; ++i) {
    ObjectArray* t = ObjectArray::create(0, kTableLength);
    tables->set(i, t);
    for (int j = 0; j < kTableLength; ++j) t->set(j, Link::make(nullptr));
  }
  om->setStaticRoots(g_rootTable, 2);
  return om->objectCount();
}

void gcPauseOurs(benchmark::State& state) {
  Application* app = bench::startQuietRuntime();
  ObjectManager* om = app->m_objectManager;
  int live = buildHeap(om);
  for (auto _ : state) {
    om->gc(4);
    benchmark::ClobberMemory();
  }
  if (om->objectCount() != live) state.SkipWithError("the collection freed live objects");
  state.counters["objects"] = live;
  stopRuntime();
}

void gcPauseRef(benchmark::State& state) {
  Application* app = bench::startQuietRuntime();
  buildHeap(app->m_objectManager);
  const uint8_t* heap = app->m_objectHeap->base();
  size_t bytes = size_t(app->m_objectHeap->heapSize());
  auto* copy = static_cast<uint8_t*>(malloc(bytes));
  memset(copy, 1, bytes);
  for (auto _ : state) {
    memcpy(copy, heap, bytes);
    benchmark::DoNotOptimize(copy);
    benchmark::ClobberMemory();
  }
  free(copy);
  stopRuntime();
}

const bool registered = [] {
  benchmark::RegisterBenchmark("gc_pause.ours", gcPauseOurs)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("gc_pause.ref", gcPauseRef)->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace

BENCH_MAIN()
