// Feeds arbitrary bytes to the record-store index reader: the bytes become
// the index file of a store in a private user folder, the store is opened
// and must list exactly the ids that a plain reading of the bytes accepts
// (the count cut to the ids present, ids below 1 and repeats dropped, the
// last id at least every id listed and never negative). Then a record is
// added, read back, walked by an enumeration and deleted; the index file
// written afterwards must hold exactly the store's ids.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_set>
#include <vector>

#include "classlib/number.h"
#include "classlib/throwable.h"
#include "classlib/string.h"
#include "classlib/vector.h"
#include "device/rms.h"
#include "platform/paths.h"
#include "platform/tempdir.h"
#include "runtime/application.h"
#include "runtime/array.h"
#include "runtime/exceptions.h"
#include "runtime/object_manager.h"
#include "runtime/statics.h"
#include "tools/archive_writer.h"
#include "tools/pool_writer.h"

namespace {

using RecordStore = javax_microedition_rms_RecordStore;

Application* g_app = nullptr;
std::string g_index;

int32_t wordAt(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]));
}

// What the store must hold after reading these index bytes.
struct Expected {
  int32_t lastId = 0;
  std::vector<int32_t> ids;
};

Expected expect(const uint8_t* data, size_t size) {
  Expected e;
  if (size < 4) return e;
  e.lastId = wordAt(data);
  int64_t count = size >= 8 ? wordAt(data + 4) : 0;
  int64_t present = size >= 8 ? int64_t(size - 8) / 4 : 0;
  if (count > present) count = present;
  std::unordered_set<int32_t> seen;
  for (int64_t i = 0; i < count; ++i) {
    int32_t id = wordAt(data + 8 + 4 * i);
    if (id < 1 || !seen.insert(id).second) continue;
    e.ids.push_back(id);
    if (id > e.lastId) e.lastId = id;
  }
  if (e.lastId < 0) e.lastId = 0;
  return e;
}

std::vector<int32_t> idsOf(RecordStore* s) {
  std::vector<int32_t> ids;
  for (jint i = 0; i < s->m_ids->size(); ++i)
    ids.push_back(static_cast<java_lang_Integer*>(s->m_ids->elementAt(i))->m_value);
  return ids;
}

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> indexBytes(int32_t lastId, const std::vector<int32_t>& ids) {
  BigEndianWriter w;
  w.i32(lastId);
  w.i32(int32_t(ids.size()));
  for (int32_t id : ids) w.i32(id);
  return w.take();
}

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void nothingPending() { check(getPendingException() == nullptr); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!freopen("/dev/null", "w", stdout)) return 1;
  const std::string base = plat::tempFolder();
  if (base.empty()) return 1;
  const std::filesystem::path install = std::filesystem::path(base) / "fuzz-rms-install";
  const std::filesystem::path user = std::filesystem::path(base) / "fuzz-rms-user";
  std::filesystem::create_directories(install);
  std::filesystem::create_directories(user);
  plat::setInstallFolder(install.string());
  plat::setUserDataFolder(user.string());
  g_index = (user / "rms_fuzz.dat").string();

  std::vector<std::string> pool(124);
  pool[119] = "\\";
  pool[120] = "rms_";
  pool[121] = ".dat";
  pool[123] = "_";
  std::vector<uint8_t> archive = writeArchive({{"constants.bin", writeConstantPool(pool)}});
  std::ofstream(install / "data.bar", std::ios::binary)
      .write(reinterpret_cast<const char*>(archive.data()), std::streamsize(archive.size()));

  g_app = ApplicationImpl::getInstance()->createApplication();
  if (!g_app) return 1;
  runStaticInitializers(g_app);
  clearPendingException();
  atexit([] {
    releaseStatics(g_app);
    ApplicationImpl::getInstance()->destroyApplication();
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  {
    std::ofstream out(g_index, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  // Each input opens the store afresh.
  RecordStore::clearStatics();
  const Expected want = expect(data, size);

  RecordStore* s = RecordStore::openRecordStore(String::newFromCString("fuzz"), 0);
  nothingPending();
  check(s != nullptr && s->m_ids != nullptr);
  check(s->m_lastId == want.lastId);
  check(idsOf(s) == want.ids);
  check(s->getNumRecords() == jint(want.ids.size()));
  (void)s->getSize();
  nothingPending();

  // The walk gives every id in order, then stops.
  javax_microedition_rms_RecordEnumerationImpl* walk = s->enumerateRecords(nullptr, nullptr, 0);
  check(walk != nullptr);
  for (int32_t id : want.ids) check(walk->nextRecordId() == id);
  nothingPending();
  check(!walk->hasNextElement());

  // A new record never takes a listed id.
  ByteArray* bytes = ByteArray::create(3);
  check(bytes != nullptr);
  jint id = s->addRecord(bytes, 0, 3);
  if (want.lastId == INT32_MAX) {
    check(id == 0 && getPendingException() != nullptr &&
          getPendingException()->classId() == kClass_javax_microedition_rms_RecordStoreFullException);
    clearPendingException();
  } else {
    nothingPending();
    check(id == want.lastId + 1);
    std::vector<int32_t> ids = want.ids;
    ids.push_back(id);
    check(readFile(g_index) == indexBytes(id, ids));
    ByteArray* back = s->getRecord(id);
    nothingPending();
    check(back != nullptr && back->m_length == 3);
    s->deleteRecord(ids.front());
    nothingPending();
    ids.erase(ids.begin());
    check(idsOf(s) == ids);
    check(readFile(g_index) == indexBytes(id, ids));
    // The folder keeps no record files from one input to the next.
    for (int32_t written : {id, want.ids.empty() ? id : want.ids.front()})
      std::filesystem::remove(g_index + "_" + std::to_string(written) + ".dat");
  }
  RecordStore::clearStatics();
  g_app->m_objectManager->gc(4);
  return 0;
}
