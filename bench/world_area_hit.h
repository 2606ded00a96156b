// The area hit against the same tests in a plain loop (included by
// bench_world.cpp, which lists this pair with its own):
//
//   area_hit     cActor::hitActorsInBounds over 400 active actors (list 3),
//                one in eight of a type in the filter, ten of those inside
//                the attacker's bounds, each hit a damage message through
//                slot 10 / the same actors walked from a std::vector of
//                pointers with the same tests (type filter, not the
//                attacker, box at the position against the bounds, not
//                dying, removed or hidden) and one direct slot-10 call per
//                hit. Limit: ours / ref at most 1.5.
//
// Before timing, both sides must hit the same ten actors.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench/bench_runtime.h"
#include "game/cgame.h"
#include "runtime/array.h"
#include "runtime/object_manager.h"
#include "world/actor.h"

namespace world_area_hit {

constexpr int kActors = 400, kFilteredEvery = 8, kHitsExpected = 10;
constexpr jint kPx = 256;
constexpr jint kTargetType = 4, kOtherType = 3, kAttackerType = 9;
constexpr jint kDamage = 20;

// Counts the damage messages it receives; nothing else.
class Counted : public cActor {
 public:
  void handleMessage(cActor*, jint message, jint, jint, jint) override {
    if (message == 0) ++s_hits;
  }
  static inline int s_hits = 0;
};

struct AreaScene {
  cActor* attacker = nullptr;
  std::vector<cActor*> actors;
  bool sameHits = false;

  static ShortArray* recordOf(jint type, jint id, jint x, jint y) {
    ShortArray* r = ShortArray::create(7);
    if (!r) abort();
    (*r)[0] = jshort(type);
    (*r)[1] = jshort(id);
    (*r)[2] = jshort(x);
    (*r)[3] = jshort(y);
    return r;
  }
  static void setBox(IntArray* box, jint l, jint t, jint r, jint b) {
    (*box)[0] = l * kPx;
    (*box)[1] = t * kPx;
    (*box)[2] = r * kPx;
    (*box)[3] = b * kPx;
  }

  AreaScene() {
    // The runtime may already stand (another scene of this binary).
    if (!ApplicationImpl::getInstance()->m_application) bench::startQuietRuntime();
    cActor::clinit();
    if (!cActor::s_lists) abort();
    for (jint list = 0; list < cActor::kListCount; ++list) cActor::clearList(list);
    // Filtered targets every 100 px along y = 0; the attacker's bounds
    // (x -15 .. 915 px) hold the first ten of them. The other actors lie
    // between them, inside the bounds or not.
    for (int i = 0; i < kActors; ++i) {
      const bool filtered = i % kFilteredEvery == 0;
      const jint k = i / kFilteredEvery;
      const jint x = k * 100 + (filtered ? 0 : 10 * (i % kFilteredEvery));
      const jint type = filtered ? kTargetType : kOtherType;
      auto* a = newObject<Counted>(cActor::kClassId);
      const bool ok = a && a->init();
      cActor* made = cActor::finishCreate(a, ok, "Counted", type, cActor::kListAll, recordOf(type, i + 1, x, 0));
      if (!made) abort();
      setBox(made->m_collisionBox, -10, -10, 10, 10);
      // Rising priorities keep list 3 in the order of creation.
      made->m_priority = i;
      made->activate();
      actors.push_back(made);
    }
    attacker = cActor::createFromRecord(kAttackerType, cActor::kListAll, recordOf(kAttackerType, 999, 450, 0));
    if (!attacker) abort();
    // Type 9's bounds are its box at its position.
    setBox(attacker->m_collisionBox, -465, -50, 465, 50);
    attacker->activate();

    // The plain loop visits them in the list's order.
    actors.clear();
    for (cActor* a = cActor::listHead(cActor::kListActive); a; a = a->nextInList(cActor::kListActive))
      actors.push_back(a);

    Counted::s_hits = 0;
    ours();
    const int oursHits = Counted::s_hits;
    Counted::s_hits = 0;
    ref();
    sameHits = oursHits == kHitsExpected && Counted::s_hits == kHitsExpected;
  }

  static void setFilter() { cActor::setHitTypes(jint(1u << kTargetType), 0, 0, 0); }

  cActor* ours() {
    setFilter();
    return attacker->hitActorsInBounds(kDamage);
  }

  cActor* ref() {
    setFilter();
    IntArray* bounds = attacker->getBounds();
    const uint32_t words[4] = {uint32_t(cActor::s_hitTypes0), uint32_t(cActor::s_hitTypes1),
                               uint32_t(cActor::s_hitTypes2), uint32_t(cActor::s_hitTypes3)};
    cActor* last = nullptr;
    for (cActor* t : actors) {
      const jint type = t->m_type;
      if (t == attacker || type < 0 || type >= 128 || ((words[type >> 5] >> (type & 31)) & 1u) == 0) continue;
      if (t->isDying() || t->m_state == cActor::kStateRemoved || t->hasFlag(cActor::kFlagHidden)) continue;
      if (!cActor::boxesOverlap(t->toWorldBox(t->m_collisionBox), bounds)) continue;
      t->handleMessage(attacker, 0, attacker->m_x, attacker->m_y, kDamage);
      last = t;
    }
    cActor::setHitTypes(0, 0, 0, 0);
    return last;
  }
};

inline AreaScene& areaScene() {
  static AreaScene s;
  return s;
}

inline void areaHitOurs(benchmark::State& state) {
  AreaScene& s = areaScene();
  if (!s.sameHits) {
    state.SkipWithError("the area hit and the plain loop do not hit the same ten actors");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(s.ours());
  state.SetItemsProcessed(int64_t(state.iterations()) * kActors);
}

inline void areaHitRef(benchmark::State& state) {
  AreaScene& s = areaScene();
  for (auto _ : state) benchmark::DoNotOptimize(s.ref());
  state.SetItemsProcessed(int64_t(state.iterations()) * kActors);
}

}  // namespace world_area_hit

BENCHMARK(world_area_hit::areaHitOurs)->Name("area_hit.ours");
BENCHMARK(world_area_hit::areaHitRef)->Name("area_hit.ref");
