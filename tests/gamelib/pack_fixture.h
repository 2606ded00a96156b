// A runtime with a data.bar of the test's own making: the constant pool
// the pack and sprite code reads (string 1 the empty text, 45 the encoding
// name, 194 the part-file separator) plus the test's packs and resources,
// with the statics set-up run over it.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "classlib/string.h"
#include "gamelib/pack.h"
#include "host/host_fixture.h"
#include "runtime/array.h"
#include "tools/pack_writer.h"

class PackTest : public HostTest {
 protected:
  static std::vector<std::string> poolStrings() {
    std::vector<std::string> pool(279);
    for (size_t i = 0; i < pool.size(); ++i) {
      pool[i] = std::to_string(i);
      pool[i].insert(pool[i].begin(), '#');
    }
    pool[1] = "";
    pool[45] = "UTF-8";
    pool[194] = ".";
    return pool;
  }

  // Writes data.bar with the pool and files, then runs the set-up.
  void install(std::vector<ArchiveEntry> files) {
    files.push_back(poolEntry(poolStrings()));
    writeArchive(files);
    start();
  }
  void installPack(const std::string& name, const std::vector<PackEntrySource>& entries,
                   const std::vector<uint16_t>& parts = {0}, std::vector<ArchiveEntry> more = {}) {
    std::vector<ArchiveEntry> files = writePack(name, entries, parts);
    files.insert(files.end(), more.begin(), more.end());
    install(files);
  }

  static std::vector<uint8_t> contents(const ByteArray* a) {
    if (!a || !a->m_data || a->m_length <= 0) return {};
    const auto* p = reinterpret_cast<const uint8_t*>(a->elements());
    return std::vector<uint8_t>(p, p + a->m_length);
  }
  static ByteArray* byteArray(const std::vector<uint8_t>& bytes) {
    ByteArray* a = ByteArray::create(jint(bytes.size()));
    if (a && !bytes.empty()) memcpy(a->elements(), bytes.data(), bytes.size());
    return a;
  }
  static std::vector<uint8_t> sequence(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 7);
    return v;
  }
};
