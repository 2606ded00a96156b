// Feeds arbitrary bytes as the saved record (record 1 of the game's record
// store) to the start-up load and the options, then, on a small level (a
// hero, three more actors and a few cinematics), writes the level-start
// checkpoint and restores (which must change nothing), and takes a
// checkpoint of actor states drawn from the loaded bytes and restores it
// after they were changed (every actor but the hero must come back). The
// block keeps its size, nothing stays pending and the store is closed after
// each record operation. The level start always writes checkpoint id 0, so
// the checkpoint bytes a record may carry are never restored as they are.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "classlib/vector.h"
#include "device/rms.h"
#include "fuzz/fuzz_runtime.h"
#include "game/cgame.h"
#include "game/tables.h"
#include "gamelib/tiles.h"
#include "runtime/application.h"
#include "runtime/array.h"
#include "runtime/constant_pool.h"
#include "runtime/exceptions.h"
#include "runtime/object_manager.h"
#include "runtime/statics.h"
#include "world/actor.h"
#include "world/hero.h"

namespace {

Application* g_app = nullptr;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

ShortArray* record(jint type, jint id, jint x, jint y) {
  ShortArray* r = ShortArray::create(7);
  if (!r || !r->m_data) return nullptr;
  (*r)[0] = jshort(type);
  (*r)[1] = jshort(id);
  (*r)[2] = jshort(x);
  (*r)[3] = jshort(y);
  return r;
}

// The level the restore works on; false when the heap could not hold it.
bool buildLevel(size_t cinematics) {
  ObjectArray* tables = ObjectArray::create(0, DBEHAVIOR::kTableCount);
  if (!tables) return false;
  for (jint k = 0; k < DBEHAVIOR::kTableCount; ++k) tables->set(k, DBEHAVIOR::s_tables[k]);
  cGame::s_behaviourTables = tables;
  cGame::s_actors = ObjectArray::create(0, cGame::kActorTableSize);
  cGame::s_actorCount = 0;
  cGame::s_frameMs = cGame::kFixedFrameMs;
  cGame::s_frameFactor = cGame::kFixedFrameFactor;
  VXLibPlayerTiles::tileSystemInit(640, 480, 40, 40);
  for (jint layer : {0, 2, 3, 4}) VXLibPlayerTiles::tileLayerInit(layer, 0);
  cHero* hero = cHero::createFromRecord(1, cActor::kListAll, record(1, 1, 100, 200));
  if (!hero || !cGame::appendActor(hero)) return false;
  cGame::s_hero = hero;
  for (jint id : {2, 3, 7}) {
    cActor* a = cActor::createFromRecord(0, cActor::kListAll, record(0, id, 10 * id, 20));
    if (!a || !cGame::appendActor(a)) return false;
  }
  cGame::sortActorsById(0);
  if (cinematics) {
    cGame::s_cinematicFlags = ByteArray::create(jint(cinematics));
    if (!cGame::s_cinematicFlags) return false;
  }
  return true;
}

// Writes the bytes as record 1 of the game's store (replacing the record
// of the previous input); false when the store could not take them.
bool storeRecord(const uint8_t* data, size_t size) {
  auto* store = javax_microedition_rms_RecordStore::openRecordStore(
      getStringConstant(cGame::kSaveStoreString), 1);
  if (!store || getPendingException()) return false;
  ByteArray* bytes = ByteArray::create(jint(size));
  if (size && (!bytes || !bytes->m_data)) return false;
  if (size) memcpy(bytes->elements(), data, size);
  if (store->getNumRecords() > 0)
    store->setRecord(1, bytes, 0, jint(size));
  else
    store->addRecord(bytes, 0, jint(size));
  store->closeRecordStore();
  const bool ok = !getPendingException();
  clearPendingException();
  return ok;
}

std::vector<jint> snapshot() {
  std::vector<jint> v;
  for (jint i = 0; i < cGame::s_actorCount; ++i) {
    auto* a = static_cast<cActor*>(cGame::s_actors->get(i));
    v.insert(v.end(), {a->m_flags, a->m_extraFlags, a->m_x, a->m_y, a->m_angle});
  }
  v.insert(v.end(), {cGame::s_cameraMinX, cGame::s_cameraMaxX, cGame::s_cameraMinY, cGame::s_cameraMaxY,
                     cHero::s_gunEnergy});
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string folder = fuzz::quietInstallFolder("savegame");
  if (folder.empty()) return 1;
  const std::string user = folder + "/user";
  std::filesystem::create_directories(user);
  plat::setUserDataFolder(user);
  std::vector<std::string> strings(280, "#");
  strings[1] = "";
  strings[13] = "0";
  strings[45] = "UTF-8";
  strings[118] = "Record store full";
  strings[119] = "\\";
  strings[120] = "rms_";
  strings[121] = ".dat";
  strings[122] = "Cannot write record store index";
  strings[123] = "_";
  strings[162] = "savegame";
  strings[192] = "Sound-Prompt";
  strings[214] = "loadRecord: ";
  fuzz::writePoolArchive(folder, strings);
  g_app = fuzz::startRuntime();
  return g_app ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 30000) return 0;
  runStaticInitializers(g_app);
  check(!getPendingException());
  if (storeRecord(data, size) && buildLevel(size % 5)) {
    cGame::loadProgress();
    check(!getPendingException() && !cGame::s_recordStore);
    ByteArray* block = cGame::s_saveBlock;
    check(block && block->m_length == cGame::kSaveBlockSize);
    check(cGame::getByte(block, 0) == 1);
    const bool valid = size > 10 && data[0] == 1;
    check(cGame::s_noSaveFound == (valid ? 0 : 1));
    if (valid) check(memcmp(block->elements(), data, std::min<size_t>(size, cGame::kSaveBlockSize)) == 0);
    cGame::loadOptions();
    check(cGame::s_difficulty == cGame::getByte(block, 10));

    // The level start: no checkpoint, so a restore changes nothing.
    cGame::s_level = 3;
    cGame::saveCheckpoint(0);
    check(cGame::getShort(block, 11) == 0 && cGame::getByte(block, 7) >= 3);
    const std::vector<jint> start = snapshot();
    cGame::restoreCheckpoint();
    check(!getPendingException() && snapshot() == start);

    // A checkpoint of actor states taken from the loaded bytes, restored
    // after they were changed. Positions stay inside a level's size.
    const jint n = cGame::s_cinematicFlags ? cGame::s_cinematicFlags->m_length : 0;
    for (jint i = 1; i < cGame::s_actorCount; ++i) {
      auto* a = static_cast<cActor*>(cGame::s_actors->get(i));
      a->m_flags = cGame::getInt(block, 20 + 8 * i) & ~cActor::kFlagSpawned;
      a->m_x = cGame::getInt(block, 24 + 8 * i) & 0xFFFFF;
    }
    cGame::s_cameraMaxX = cGame::getShort(block, 60) & 0x7FFF;
    cGame::s_cameraMaxY = cGame::getShort(block, 62) & 0x7FFF;
    cGame::saveCheckpoint(cGame::getShort(block, 64) & 0x7FFF);
    check(!getPendingException());
    const jint id = cGame::getShort(block, 11);
    const std::vector<jint> saved = snapshot();
    for (jint i = 1; i < cGame::s_actorCount; ++i) {
      auto* a = static_cast<cActor*>(cGame::s_actors->get(i));
      a->m_flags = 0;
      a->m_x = 1;
    }
    cGame::s_cameraMaxX = cGame::s_cameraMaxY = 0;
    cGame::restoreCheckpoint();
    check(!getPendingException());
    check(block->m_length == cGame::kSaveBlockSize);
    if (id > 0) {
      check(cGame::s_cameraMaxX == cGame::getInt(block, 13 + n + 10));
      // Every actor but the hero (which enters state 0 after the records
      // are read) holds what it held at the save.
      for (jint i = 1; i < cGame::s_actorCount; ++i) {
        auto* a = static_cast<cActor*>(cGame::s_actors->get(i));
        check(a->m_flags == saved[size_t(5 * i)] && a->m_x == saved[size_t(5 * i + 2)]);
      }
    }
    cGame::saveProgress();
    check(!getPendingException() && !cGame::s_recordStore);
  }
  clearPendingException();
  if (StaticClass* block = g_app->m_staticClass) fuzz::handBackPoolStrings(block->constantPool());
  releaseStatics(g_app);
  g_app->m_objectManager->gc(4);
  return 0;
}
