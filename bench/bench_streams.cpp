// Byte-by-byte reading of an archive entry against plain stdio.
//
// Ours: a 4 MB entry of a data.bar (behind a 4 KB index) opened the way the
// archive opens entries: a File in the install folder, its input stream
// skipped to the entry, a resource window of the entry's size over it and
// a DataInputStream over that; every byte is read with readUnsignedByte.
// The yardstick: fopen of the same file, fseek to the entry and a getc
// loop over the same bytes. Both sum the bytes, and the sums must agree.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_main.h"
#include "bench/bench_runtime.h"
#include "classlib/io_data.h"
#include "classlib/register_strings.h"
#include "classlib/string.h"
#include "device/file.h"
#include "platform/paths.h"
#include "platform/tempdir.h"
#include "runtime/application.h"
#include "runtime/memory_manager.h"
#include "runtime/object_manager.h"

namespace {

constexpr jint kEntryOffset = 4096;
constexpr jint kEntrySize = 4 << 20;

std::string g_folder;
std::string g_archive;
uint64_t g_expectedSum = 0;

// The quiet runtime with the string classes. It stays up until the process
// ends (closing it logs as well).
Application* startRuntime() {
  static Application* running = nullptr;
  if (running) return running;
  Application* app = bench::startQuietRuntime();
  registerStringClasses();
  running = app;
  return app;
}

// The archive file: an index area of 4 KB, then the entry's bytes; inside
// the private temporary folder, which goes away at exit.
void makeArchive() {
  if (!g_archive.empty()) return;
  g_folder = plat::tempFolder() + "/bench-streams";
  std::filesystem::create_directories(g_folder);
  g_archive = g_folder + "/data.bar";
  FILE* f = fopen(g_archive.c_str(), "wb");
  if (!f) abort();
  uint32_t x = 12345;
  for (jint i = 0; i < kEntryOffset + kEntrySize; ++i) {
    x = x * 1664525u + 1013904223u;
    uint8_t b = uint8_t(x >> 24);
    if (i >= kEntryOffset) g_expectedSum += b;
    fputc(b, f);
  }
  fclose(f);
  plat::setInstallFolder(g_folder);
}

void readBytesOurs(benchmark::State& state) {
  makeArchive();
  startRuntime();
  String* path = String::newFromCString("\\Program Files\\Vantorix\\Skarnwold Pik\\Data.bar");
  uint64_t sum = 0;
  for (auto _ : state) {
    auto* file = newObject<javax_microedition_io_File>(javax_microedition_io_File::kClassId);
    file->init(path);
    java_io_InputStream* in = file->openInputStream();
    if (!in) {
      state.SkipWithError("the archive does not open");
      break;
    }
    in->skip(kEntryOffset);
    auto* entry = newObject<javax_microedition_io_ResourceInputStream>(
        javax_microedition_io_ResourceInputStream::kClassId);
    entry->init(in, kEntrySize);
    auto* data = newObject<java_io_DataInputStream>(java_io_DataInputStream::kClassId);
    data->init(entry);
    sum = 0;
    for (jint i = 0; i < kEntrySize; ++i) sum += uint32_t(data->readUnsignedByte());
    data->close();
    benchmark::DoNotOptimize(sum);
  }
  if (sum != g_expectedSum) state.SkipWithError("wrong bytes");
  state.SetBytesProcessed(int64_t(state.iterations()) * kEntrySize);
  // What the iterations made is garbage now.
  ApplicationImpl::getInstance()->m_application->m_objectManager->gc(4);
}

void readBytesRef(benchmark::State& state) {
  makeArchive();
  uint64_t sum = 0;
  for (auto _ : state) {
    FILE* f = fopen(g_archive.c_str(), "rb");
    if (!f) {
      state.SkipWithError("the archive does not open");
      break;
    }
    fseek(f, kEntryOffset, SEEK_SET);
    sum = 0;
    for (jint i = 0; i < kEntrySize; ++i) sum += uint32_t(getc(f));
    fclose(f);
    benchmark::DoNotOptimize(sum);
  }
  if (sum != g_expectedSum) state.SkipWithError("wrong bytes");
  state.SetBytesProcessed(int64_t(state.iterations()) * kEntrySize);
}

const bool registered = [] {
  benchmark::RegisterBenchmark("read_bytes.ours", readBytesOurs)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("read_bytes.ref", readBytesRef)->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace

BENCH_MAIN()
