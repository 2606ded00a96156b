// Feeds arbitrary bytes to the level's cinematics loader as entry 1 of a
// level pack, then resets the states and looks up every loaded id. Every
// loaded cinematic must be found (the first of equal ids), its tracks must
// hold at least their kind and the two cursor bytes, and the states must
// cover exactly the loaded cinematics.
//
// Then, over a small world (a hero with energy, a few level actors, sprites
// in the even slots of the level sprite table), every cinematic is started
// and 60 world steps run: the counters stay started or stopped, the count
// of running cinematics within the loaded ones, the camera mode one of the
// three; once all are stopped, and again after a reset, every kind-3 track
// holds the sprite slot it was loaded with.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_runtime.h"
#include "fuzz/fuzz_world.h"
#include "game/cgame.h"
#include "gamelib/sprite.h"
#include "runtime/application.h"
#include "runtime/array.h"
#include "runtime/exceptions.h"
#include "runtime/object_manager.h"
#include "runtime/statics.h"
#include "tools/archive_writer.h"
#include "tools/level_writer.h"
#include "tools/pool_writer.h"
#include "tools/sprite_writer.h"
#include "world/actor.h"
#include "world/game_world.h"
#include "world/hero.h"

namespace {

Application* g_app = nullptr;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// Level sprite slots 0..40.
constexpr jint kSlots = 41;

// The level's actors: the hero, plain actors and an enemy, ids 1 to 6.
const std::vector<uint8_t>& worldActors() {
  static const std::vector<uint8_t> bytes = writeLevelActors({
      {1, 1, 400, 300, 0, 0, {}},
      {3, 2, 500, 300, 0, 0, {}},
      {3, 3, 900, 600, 0, 0, {}},
      {12, 4, 200, 200, 0, 0, {0}},
      {39, 5, 700, 250, 0, 0, {0}},
      {4, 6, 600, 300, 0, 0, {0}},
  });
  return bytes;
}

// A sprite of one filled square and 16 one-frame animations.
const std::vector<uint8_t>& squareSprite() {
  static const std::vector<uint8_t> bytes = [] {
    SpriteSource s;
    s.modules = {SpriteModule::rect(0xFFFF0000u, 4, 4, true)};
    s.frameModules = {{0, 0, 0, 0}};
    SpriteFrame f;
    f.moduleCount = 1;
    f.box = {0, 0, 4, 4};
    s.frames = {f};
    for (int a = 0; a < 16; ++a) {
      s.animFrames.push_back({0, 1, 0, 0, 0});
      s.anims.push_back({1, int16_t(a)});
    }
    return writeSprite(s);
  }();
  return bytes;
}

void prepareSmallWorld() {
  check(fuzz::prepareLevelWorld());
  ObjectArray* sprites = cGame::s_levelSprites;
  check(sprites && sprites->m_length >= kSlots);
  for (jint slot = 0; slot < kSlots; slot += 2) {
    auto* sprite = newObject<Bsprite>(Bsprite::kClassId);
    check(sprite != nullptr);
    sprite->init();
    sprites->set(slot, sprite);
    check(sprite->load(fuzz::byteArrayOf(squareSprite().data(), squareSprite().size()), 0));
  }
  cGame::s_levelActorData = fuzz::byteArrayOf(worldActors().data(), worldActors().size());
  cGame::loadLevelActors();
  for (jint i = 0; i < cGame::s_actorCount; ++i) static_cast<cActor*>(cGame::s_actors->get(i))->initByType();
  check(cGame::s_hero != nullptr);
  cGame::s_hero->m_energy = 100;
  clearPendingException();
}

// Every kind-3 track's target field holds the slot it was loaded with.
void checkKeptSlots() {
  for (jint i = 0; i < cGame::cinematicCount(); ++i) {
    auto* list = static_cast<ObjectArray*>(cGame::s_cinematicTracks->get(i));
    for (jint t = 0; list && t < list->m_length; ++t) {
      auto* track = static_cast<ByteArray*>(list->get(t));
      if (!track || (*track)[0] != 3) continue;
      const jint target = jint(int16_t(uint16_t(uint8_t((*track)[2]) | uint8_t((*track)[3]) << 8)));
      check(target == cGame::cinematicKeptSlot(i, t));
    }
  }
}

void runAll(jint n) {
  for (jint i = 0; i < n; ++i) cGame::startCinematic(i);
  for (int step = 0; step < 60; ++step) {
    cGame::updateLevel();
    ++cGame::s_frameCounter;
    clearPendingException();
    check(cGame::s_blockingCinematics >= 0 && cGame::s_blockingCinematics <= n);
    check(cGame::s_cameraMode >= 0 && cGame::s_cameraMode <= 2);
    check(cGame::s_actorCount >= 0 && cGame::s_actorCount <= cGame::kActorTableSize);
    for (jint i = 0; i < n; ++i) check((*cGame::s_cinematicFrames)[i] >= -2);
  }
  for (jint i = 0; i < n; ++i) {
    cGame::stopCinematic(i);
    check((*cGame::s_cinematicFrames)[i] < 0);
  }
  checkKeptSlots();
  cGame::resetCinematicStates();
  checkKeptSlots();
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
  prepareSmallWorld();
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
  runAll(n);
  if (StaticClass* block = g_app->m_staticClass) fuzz::handBackPoolStrings(block->constantPool());
  releaseStatics(g_app);
  g_app->m_objectManager->gc(4);
  return 0;
}
