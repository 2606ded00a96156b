// Feeds arbitrary bytes to the level's cinematics loader as entry 1 of a
// level pack, then resets the states and looks up every loaded id. Every
// loaded cinematic must be found (the first of equal ids), its tracks must
// hold at least their kind and the two cursor bytes, and the states must
// cover exactly the loaded cinematics.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_runtime.h"
#include "game/cgame.h"
#include "runtime/application.h"
#include "runtime/array.h"
#include "runtime/exceptions.h"
#include "runtime/object_manager.h"
#include "runtime/statics.h"
#include "tools/archive_writer.h"
#include "tools/pool_writer.h"

namespace {

Application* g_app = nullptr;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_app = fuzz::startPoolOnlyRuntime("cinematics");
  return g_app ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 100000) return 0;
  runStaticInitializers(g_app);
  check(!getPendingException());
  ByteArray* entry = fuzz::byteArrayOf(data, size);
  cGame::s_usedSpriteSlots = 0;
  cGame::loadCinematics(entry);
  check((cGame::s_usedSpriteSlots & ~((jlong(1) << 41) - 1)) == 0);
  cGame::resetCinematicStates();
  const jint n = cGame::cinematicCount();
  check(n >= 0 && n <= 127);
  check(cGame::s_cinematicFrames && cGame::s_cinematicFrames->m_length == n);
  check(cGame::s_cinematicFlags && cGame::s_cinematicFlags->m_length == n);
  check(cGame::s_cinematicTracks && cGame::s_cinematicTracks->m_length == n);
  for (jint i = 0; i < n; ++i) {
    const jint id = (*cGame::s_cinematicIds)[i];
    const jint found = cGame::findCinematicIndex(id);
    check(found >= 0 && found <= i && (*cGame::s_cinematicIds)[found] == id);
    check((*cGame::s_cinematicFrames)[i] == -1 && (*cGame::s_cinematicFlags)[i] == 0);
    auto* list = static_cast<ObjectArray*>(cGame::s_cinematicTracks->get(i));
    check(list != nullptr);
    for (jint t = 0; t < list->m_length; ++t) {
      auto* track = static_cast<ByteArray*>(list->get(t));
      check(track && track->m_length >= 4 + 2 && track->m_length <= jint(size) + 2);
    }
    cGame::stopCinematic(i);  // never started: nothing changes
    check((*cGame::s_cinematicFrames)[i] == -1);
  }
  check(getPendingException() == nullptr);
  if (StaticClass* block = g_app->m_staticClass) fuzz::handBackPoolStrings(block->constantPool());
  releaseStatics(g_app);
  g_app->m_objectManager->gc(4);
  return 0;
}
