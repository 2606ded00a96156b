// A runtime whose install folder is a fresh folder of its own, with helpers
// to put a data.bar (made with the content kit) and other files into it,
// run the statics set-up and read streams.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "classlib/io_stream.h"
#include "classlib/string.h"
#include "classlib/throwable.h"
#include "platform/paths.h"
#include "platform/tempdir.h"
#include "runtime/array.h"
#include "runtime/constant_pool.h"
#include "runtime/exceptions.h"
#include "runtime/runtime_fixture.h"
#include "runtime/statics.h"
#include "tools/archive_writer.h"
#include "tools/pool_writer.h"

class HostTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    static int serial = 0;
    const std::string base = plat::tempFolder();
    ASSERT_FALSE(base.empty());
    root = std::filesystem::path(base) / ("host-test-" + std::to_string(++serial));
    folder = root / "install";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(folder);
    plat::setInstallFolder(folder.string());
    clearPendingException();
  }
  void TearDown() override {
    if (app) releaseStatics(app);
    clearPendingException();
    RuntimeTest::TearDown();
    plat::setInstallFolder("");
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

  static void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  void writeArchive(const std::vector<ArchiveEntry>& entries) { writeFile(folder / "data.bar", ::writeArchive(entries)); }
  static std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }
  // A small valid pool, so that the set-up has its strings.
  static ArchiveEntry poolEntry(const std::vector<std::string>& strings = {"zero", ""}) {
    return {"constants.bin", writeConstantPool(strings)};
  }

  // Runs the statics set-up (the archive index is loaded by its pool
  // lookup).
  StaticClass* start() {
    StaticClass* block = runStaticInitializers(app);
    EXPECT_EQ(getPendingException(), nullptr);
    return block;
  }

  static String* str(const char* text) { return String::newFromCString(text); }
  static std::string text(const String* s) { return s ? String::toCString(s) : std::string("<null>"); }

  // Every byte of a stream through read(), up to -1 (at most limit bytes).
  static std::vector<uint8_t> drain(java_io_InputStream* in, size_t limit = 1 << 20) {
    std::vector<uint8_t> out;
    while (in && out.size() < limit) {
      jint b = in->read();
      if (b < 0) break;
      out.push_back(uint8_t(b));
    }
    return out;
  }

  // Class id of the pending exception (cleared), or -1 when none.
  static jint takePending() {
    java_lang_Throwable* e = getPendingException();
    clearPendingException();
    return e ? e->classId() : -1;
  }

  std::filesystem::path root;
  std::filesystem::path folder;
  LogCapture log;
};
