// Feeds arbitrary bytes to the pack reader. The input is split into up to
// four files: byte 0 gives the number of files (1 + its value % 4), then
// one little-endian 16-bit length per file but the last, which takes the
// rest. They become the pack "/p" and its part files "/p.1" .. "/p.3" of a
// data.bar whose pool has the separator "."; the last file also serves as
// the byte-string table "/t". Every entry is read as bytes and as an
// array, in ascending order and then backwards, and the table is read.
// Nothing may stay pending, and an entry read must agree with its seek.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "classlib/string.h"
#include "fuzz/fuzz_runtime.h"
#include "gamelib/pack.h"
#include "runtime/application.h"
#include "runtime/array.h"
#include "runtime/exceptions.h"
#include "runtime/object_manager.h"
#include "runtime/statics.h"
#include "tools/archive_writer.h"
#include "tools/pool_writer.h"

namespace {

Application* g_app = nullptr;
std::string g_archive;
std::vector<uint8_t> g_pool;

void release() {
  if (StaticClass* block = g_app->m_staticClass) fuzz::handBackPoolStrings(block->constantPool());
  releaseStatics(g_app);
  g_app->m_objectManager->gc(4);
}

void checkNothingPending() {
  if (getPendingException()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string folder = fuzz::quietInstallFolder("pack");
  if (folder.empty()) return 1;
  g_archive = folder + "/data.bar";
  std::vector<std::string> strings(279, "#");
  strings[1] = "";
  strings[45] = "UTF-8";
  strings[194] = ".";
  g_pool = writeConstantPool(strings);
  g_app = fuzz::startRuntime();
  return g_app ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 100000) return 0;
  const size_t files = 1 + data[0] % 4;
  size_t pos = 1;
  std::vector<ArchiveEntry> entries = {{"constants.bin", g_pool}};
  for (size_t f = 0; f < files; ++f) {
    size_t length = size - pos;
    if (f + 1 < files) {
      if (size - pos < 2) return 0;
      length = std::min<size_t>(size_t(data[pos] | data[pos + 1] << 8), size - pos - 2);
      pos += 2;
    }
    std::vector<uint8_t> bytes(data + pos, data + pos + length);
    pos += length;
    entries.push_back({f == 0 ? "p" : "p." + std::to_string(f), bytes});
    if (f + 1 == files) entries.push_back({"t", bytes});
  }
  {
    std::vector<uint8_t> archive = writeArchive(entries);
    std::ofstream out(g_archive, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(archive.data()), std::streamsize(archive.size()));
  }
  runStaticInitializers(g_app);
  checkNothingPending();

  cGamePacks::openPack(String::newFromCString("/p"));
  checkNothingPending();
  const jint total = cGamePacks::s_packPartFirst ? cGamePacks::s_packEntryCount : 0;
  const jint limit = total < 48 ? total : 48;
  for (int pass = 0; pass < 2; ++pass) {
    for (jint k = 0; k < limit; ++k) {
      const jint i = pass == 0 ? k : limit - 1 - k;
      const jint length = cGamePacks::seekPackEntry(i);
      const bool compressed = cGamePacks::s_packCompressed != 0;
      checkNothingPending();
      ByteArray* bytes = cGamePacks::readPackEntry(i);
      checkNothingPending();
      if (length < 0 && bytes) __builtin_trap();
      if (bytes && !compressed && bytes->m_length != length) __builtin_trap();
      cGamePacks::readPackArray(i);
      checkNothingPending();
    }
  }
  cGamePacks::seekPackEntry(-1);
  cGamePacks::seekPackEntry(total);
  cGamePacks::loadStringTable(String::newFromCString("/t"));
  for (jint i = -1; i < 260; ++i) {
    String* s = cGamePacks::getTableString(i);
    checkNothingPending();
    if (!s) __builtin_trap();
  }
  cGamePacks::closePack();
  release();
  return 0;
}
