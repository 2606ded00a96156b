// Hot paths of the class library and the thread layer against yardsticks in
// the same run; each comparison is a pair of entries <what>.ours and
// <what>.ref.
//
// string_concat: a 20-character text built the way translated code builds
// a concatenation (a new StringBuffer of capacity 16, twelve appended
// characters and four appended two-character Strings, then toString),
// against the same appends on a std::u16string of 16 reserved units and a
// copy of the result (the String's own copy).
//
// monitor_enter_exit: an uncontended enter and exit of one object's monitor
// the way translated code makes them (synchronized bodies, through the
// monitor hooks), against a lock and unlock of a std::recursive_mutex. Both
// run in a process that has started a second thread, as the runtime always
// has: until then the C library's mutexes skip their atomic operations.
//
// One runtime serves every entry: main stands it up before the benchmarks
// run and tears it down after. Its start-up and tear-down log lines go to
// standard error (bench_main.h), so standard output holds the report only.
#include <benchmark/benchmark.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_main.h"
#include "classlib/register_strings.h"
#include "classlib/string.h"
#include "classlib/string_buffer.h"
#include "runtime/application.h"
#include "runtime/object_manager.h"
#include "runtime/translated.h"

namespace {

// Collections run outside the timed region this often: each text leaves
// about 180 bytes in the object heap and 56 in the data heap, so 8192 texts
// fill half of the object heap and a tenth of the data heap, and no
// collection runs inside the timed region.
constexpr int64_t kGcEvery = 8192;

constexpr int kChars = 12;
constexpr int kPieces = 4;
const char16_t kExpected[] = u"abcdefghijklxyxyxyxy";

void stringConcatOurs(benchmark::State& state) {
  Application* app = getApplication();
  if (!app) {
    state.SkipWithError("no runtime");
    return;
  }
  ObjectManager* om = app->m_objectManager;
  // Held on this stack, so the collections keep it.
  String* piece = String::newFromCString("xy");
  String* last = nullptr;
  int64_t made = 0;
  for (auto _ : state) {
    StringBuffer* sb = newObject<StringBuffer>(StringBuffer::kClassId);
    sb->initWithCapacity(StringBuffer::kDefaultCapacity);
    for (int i = 0; i < kChars; ++i) sb->appendChar(jchar('a' + i));
    for (int i = 0; i < kPieces; ++i) sb->appendString(piece);
    last = sb->toString();
    benchmark::DoNotOptimize(last);
    if (++made % kGcEvery == 0) {
      state.PauseTiming();
      om->gc(4);
      state.ResumeTiming();
    }
  }
  if (!last || String::toUnits(last) != kExpected) state.SkipWithError("wrong text");
  om->gc(4);
}

void stringConcatRef(benchmark::State& state) {
  const std::u16string piece = u"xy";
  std::u16string last;
  for (auto _ : state) {
    std::u16string sb;
    sb.reserve(16);
    for (int i = 0; i < kChars; ++i) sb.push_back(char16_t('a' + i));
    for (int i = 0; i < kPieces; ++i) sb.append(piece);
    std::u16string text(sb);
    benchmark::DoNotOptimize(text.data());
    last.swap(text);
  }
  if (last != kExpected) state.SkipWithError("wrong text");
}

// Starts and ends a thread once, so that the process counts as
// multi-threaded from then on.
void beMultiThreaded() {
  static const bool done = [] {
    std::thread([] {}).join();
    return true;
  }();
  (void)done;
}

void monitorEnterExitOurs(benchmark::State& state) {
  beMultiThreaded();
  if (!getApplication()) {
    state.SkipWithError("no runtime");
    return;
  }
  // Held on this stack, so a collection would keep it.
  Object* obj = newObject<Object>(kClass_Object);
  for (auto _ : state) {
    monitorEnter(obj);
    monitorExit(obj);
  }
  benchmark::DoNotOptimize(obj);
  // The monitor is free again: another thread can take it at once.
  int slot = ApplicationImpl::getInstance()->getMonitor(obj, false);
  if (slot < 0 || ApplicationImpl::getInstance()->m_monitors[slot].m_count != 0) state.SkipWithError("monitor not left");
}

void monitorEnterExitRef(benchmark::State& state) {
  beMultiThreaded();
  std::recursive_mutex mutex;
  for (auto _ : state) {
    mutex.lock();
    mutex.unlock();
  }
  benchmark::DoNotOptimize(&mutex);
}

const bool registered = [] {
  benchmark::RegisterBenchmark("string_concat.ours", stringConcatOurs);
  benchmark::RegisterBenchmark("string_concat.ref", stringConcatRef);
  benchmark::RegisterBenchmark("monitor_enter_exit.ours", monitorEnterExitOurs);
  benchmark::RegisterBenchmark("monitor_enter_exit.ref", monitorEnterExitRef);
  return true;
}();

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args = bench::reserveStdoutForReport(argc, argv);
  int count = int(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  ApplicationImpl* impl = ApplicationImpl::getInstance();
  if (!impl->createApplication()) return 1;
  registerStringClasses();
  // The monitor table and hooks, with this thread as the UI thread.
  impl->initThreads();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::cout.flush();
  impl->closeThreads();
  impl->destroyApplication();
  return 0;
}
