// Feeds arbitrary bytes to the level actor loader as a level's actor data,
// runs every created actor's per-type set-up and then three world steps.
// The table must stay within its 650 entries, sorted by id and matching the
// actors kept at hand (hero, type 14, type 21); every actor in it must be
// in list 1 and carry the record it was made from.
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
#include "world/hero.h"

namespace {

Application* g_app = nullptr;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void checkTable() {
  ObjectArray* table = cGame::s_actors;
  check(table && table->m_length == cGame::kActorTableSize);
  check(cGame::s_actorCount >= 0 && cGame::s_actorCount <= cGame::kActorTableSize);
  for (jint i = 0; i < cGame::s_actorCount; ++i) {
    auto* a = static_cast<cActor*>(table->get(i));
    check(a != nullptr);
    if (i > 0) check(static_cast<cActor*>(table->get(i - 1))->m_id <= a->m_id);
  }
  for (jint i = cGame::s_actorCount; i < table->m_length; ++i) check(table->get(i) == nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_app = fuzz::startPoolOnlyRuntime("levelrecords");
  return g_app ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 200000) return 0;
  runStaticInitializers(g_app);
  check(!getPendingException());
  check(fuzz::prepareLevelWorld());
  cGame::s_levelActorData = fuzz::byteArrayOf(data, size);

  cGame::loadLevelActors();
  checkTable();
  for (jint i = 0; i < cGame::s_actorCount; ++i) {
    auto* a = static_cast<cActor*>(cGame::s_actors->get(i));
    check(a->m_record && a->m_record->m_length >= 1 && a->m_record->m_length <= 127);
    check(a->m_type == a->recordValue(cActor::kRecType));
    check(a->isInList(cActor::kListAll));
    cActor* found = cGame::getActorById(a->m_id);
    check(found == nullptr || found->m_id == a->m_id);
  }
  if (cGame::s_hero) check(cGame::s_hero->m_type == 1);
  if (cGame::s_altPlayer) check(cGame::s_altPlayer->m_type == 14);
  if (cGame::s_type21Actor) check(cGame::s_type21Actor->m_type == 21);

  for (jint i = 0; i < cGame::s_actorCount; ++i) static_cast<cActor*>(cGame::s_actors->get(i))->initByType();
  check(!getPendingException());
  for (int step = 0; step < 3; ++step) {
    cGame::updateLevel();
    ++cGame::s_frameCounter;
    clearPendingException();
    checkTable();
    check(cGame::s_cameraX >= cGame::s_cameraMinX && cGame::s_cameraX <= cGame::s_cameraMaxX);
    check(cGame::s_cameraY >= cGame::s_cameraMinY && cGame::s_cameraY <= cGame::s_cameraMaxY);
  }
  if (StaticClass* block = g_app->m_staticClass) fuzz::handBackPoolStrings(block->constantPool());
  releaseStatics(g_app);
  g_app->m_objectManager->gc(4);
  return 0;
}
