// The runtime a fuzz target runs against: one Application for the whole
// run, made in the target's LLVMFuzzerInitialize.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/application.h"
#include "platform/paths.h"
#include "platform/tempdir.h"
#include "runtime/array.h"
#include "tools/archive_writer.h"
#include "tools/pool_writer.h"

namespace fuzz {

// The Application lies in the low region, which the leak checker does not
// scan: what it owns is kept reachable from here.
struct OwnedRecords {
  void* volatile objectManager;
  void* volatile objectHeap;
  void* volatile dataHeap;
};
inline OwnedRecords g_owned;

// Creates the Application and keeps what it owns reachable; null when it
// cannot be made.
inline Application* startRuntime() {
  Application* app = ApplicationImpl::getInstance()->createApplication();
  if (app) {
    g_owned.objectManager = app->m_objectManager;
    g_owned.objectHeap = app->m_objectHeap;
    g_owned.dataHeap = app->m_dataHeap;
  }
  return app;
}

// Silences the log (standard output) and makes "fuzz-<name>" in the
// private temporary folder the install folder; its path, or "" when there
// is no temporary folder.
inline std::string quietInstallFolder(const char* name) {
  if (!std::freopen("/dev/null", "w", stdout)) return std::string();
  const std::string base = plat::tempFolder();
  if (base.empty()) return std::string();
  const std::string folder = base + "/fuzz-" + name;
  std::filesystem::create_directories(folder);
  plat::setInstallFolder(folder);
  return folder;
}

// Closes the runtime at exit, so that the leak check sees only real leaks.
inline void closeRuntimeAtExit() {
  std::atexit([] { ApplicationImpl::getInstance()->destroyApplication(); });
}

// A constant pool's strings are uncollectable while it stands; before a
// pool is dropped they are handed back to the collector, as the shutdown
// collection would.
inline void handBackPoolStrings(ObjectArray* pool) {
  if (pool && pool->m_data)
    for (jint i = 0; i < pool->m_length; ++i)
      if (Object* s = pool->get(i)) s->m_collectable = 1;
}

// Writes folder/data.bar holding only a constant pool of these strings.
inline void writePoolArchive(const std::string& folder, const std::vector<std::string>& strings) {
  std::vector<uint8_t> archive = writeArchive({{"constants.bin", writeConstantPool(strings)}});
  std::ofstream out(folder + "/data.bar", std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(archive.data()), std::streamsize(archive.size()));
}

// The runtime of a target that needs no data but the constant pool: the
// log silenced, "fuzz-<name>" the install folder with a data.bar of 279
// placeholder strings (1 the empty text, 45 the text encoding), then the
// Application; null when any of it cannot be made.
inline Application* startPoolOnlyRuntime(const char* name) {
  const std::string folder = quietInstallFolder(name);
  if (folder.empty()) return nullptr;
  std::vector<std::string> strings(279, "#");
  strings[1] = "";
  strings[45] = "UTF-8";
  writePoolArchive(folder, strings);
  return startRuntime();
}

// A byte[] holding the input; null when the heap cannot hold it.
inline ByteArray* byteArrayOf(const uint8_t* data, size_t size) {
  ByteArray* bytes = ByteArray::create(jint(size));
  if (bytes && bytes->m_data && size) std::memcpy(bytes->elements(), data, size);
  return bytes;
}

}  // namespace fuzz
