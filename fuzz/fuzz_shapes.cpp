// Feeds arbitrary bytes to the collision-shape loader as a level's shape
// entry, then drops a mover with gravity onto the first shape and runs the
// update pass. The loader must keep its tables consistent (N + 500 entries,
// each loaded shape with its points, M - 1 angles and a type-2 owner in the
// actor table); the mover's collision iterations must stay within their
// limit and, when it reports ground, it must stand on a loaded shape.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_runtime.h"
#include "fuzz/fuzz_world.h"
#include "game/cgame.h"
#include "game/tables.h"
#include "runtime/application.h"
#include "runtime/array.h"
#include "runtime/exceptions.h"
#include "runtime/object_manager.h"
#include "runtime/statics.h"
#include "world/actor.h"
#include "world/game_world.h"

namespace {

Application* g_app = nullptr;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// What the loading steps leave before the shapes are read: the behaviour
// tables, the cosine table, an empty actor table and the fixed tick.
void prepareLevel() {
  check(fuzz::prepareWorld());
  cGame::s_actors = ObjectArray::create(0, cGame::kActorTableSize);
  check(cGame::s_actors && cGame::s_actors->m_data);
  cGame::s_actorCount = 0;
  cGame::s_actorIdBase = 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_app = fuzz::startPoolOnlyRuntime("shapes");
  return g_app ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 200000) return 0;
  runStaticInitializers(g_app);
  check(!getPendingException());
  prepareLevel();
  const jint n = cGame::loadShapesFromEntry(fuzz::byteArrayOf(data, size));
  check(n == cGame::s_shapeCount && n >= 0 && n <= cGame::s_actorCount);
  check(cGame::s_shapeValues && cGame::s_shapePoints && cGame::s_shapeAngles);
  check(cGame::s_shapeValues->m_length >= n + 500 && cGame::s_shapePoints->m_length == cGame::s_shapeValues->m_length &&
        cGame::s_shapeAngles->m_length == cGame::s_shapeValues->m_length);
  for (jint i = 0; i < n; ++i) {
    IntArray* points = cGame::shapePoints(i);
    IntArray* angles = cGame::shapeAngles(i);
    check(points && angles && points->m_length >= 2 && points->m_length % 2 == 0);
    check(angles->m_length == points->m_length / 2 - 1);
    check((*points)[0] == 0 && (*points)[1] == 0);
    auto* owner = static_cast<cActor*>(cGame::s_actors->get(i));
    check(owner && owner->m_type == 2 && owner->recordValue(7) == i && owner->hasExtraFlag(cActor::kExtraFlagShape));
    check(cGame::getActorById(owner->m_id) == owner);
    owner->activate();
  }

  if (n > 0) {
    // A mover above the first shape's origin (x clamped into the record's
    // 0..65535 pixels), falling onto it.
    auto* first = static_cast<cActor*>(cGame::s_actors->get(0));
    ShortArray* record = ShortArray::create(7);
    check(record && record->m_data);
    const jint values[7] = {3, cGame::s_actorCount + cGame::s_actorIdBase, (first->m_x >> 8) & 0xFFFF,
                            std::max(0, (first->m_y >> 8) - 40) & 0xFFFF, 0, 0, 0};
    for (jint k = 0; k < 7; ++k) (*record)[k] = jshort(values[k]);
    cActor* mover = cActor::createFromRecord(3, cActor::kListAll, record);
    if (mover && cGame::appendActor(mover)) {
      mover->initByType();
      mover->setFlags(cActor::kFlagStands | cActor::kFlagGravity);
      (*mover->m_collisionBox)[0] = -10 << 8;
      (*mover->m_collisionBox)[1] = -20 << 8;
      (*mover->m_collisionBox)[2] = 10 << 8;
      (*mover->m_collisionBox)[3] = 0;
      mover->updateWorldBox(0, 0, false);
      mover->activate();
      for (int step = 0; step < 12; ++step) cActor::updatePass(cActor::kListActive);
      check(cActor::s_contactPasses >= 0 && cActor::s_contactPasses <= 6);
      if (mover->m_groundId >= 0) {
        cActor* ground = cGame::getActorById(mover->m_groundId);
        check(ground != nullptr);
        if (ground->m_type == 2) check(ground->recordValue(7) >= 0 && ground->recordValue(7) < n);
      }
    }
  }
  check(getPendingException() == nullptr);
  if (StaticClass* block = g_app->m_staticClass) fuzz::handBackPoolStrings(block->constantPool());
  releaseStatics(g_app);
  g_app->m_objectManager->gc(4);
  return 0;
}
