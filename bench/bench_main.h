// The entry point every benchmark binary uses (BENCH_MAIN in place of
// BENCHMARK_MAIN): standard output carries the report and nothing else.
//
// The runtime logs through standard output (logPrintf), and some of those
// lines are part of what it must do (Application::close and the other
// set-up and tear-down lines). So that a benchmark's report stays parseable
// (--benchmark_format=json), the report keeps the process's original
// standard output to itself and file descriptor 1 is pointed at standard
// error before anything runs: every line written through the C library's
// stdout (the log included) lands on standard error, next to the benchmark
// library's own messages.
#pragma once
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <ext/stdio_filebuf.h>
#include <iostream>
#include <vector>

namespace bench {

// Gives std::cout (where the benchmark library writes its report) the
// original standard output and sends descriptor 1 to standard error. Call
// once, first thing in main, and pass its arguments on to
// benchmark::Initialize. Without a spare descriptor nothing changes.
//
// The library colours its console report when descriptor 1 is a terminal;
// when the report's own descriptor is not one, the returned arguments start
// with --benchmark_color=false (a later --benchmark_color still wins).
inline std::vector<char*> reserveStdoutForReport(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  std::fflush(stdout);
  std::cout.flush();
  const int report = dup(STDOUT_FILENO);
  if (report < 0) return args;
  if (dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    close(report);
    return args;
  }
  static char noColour[] = "--benchmark_color=false";
  if (!isatty(report) && !args.empty()) args.insert(args.begin() + 1, noColour);
  // Never freed: std::cout may be flushed at exit after static objects
  // have gone.
  auto* buffer = new __gnu_cxx::stdio_filebuf<char>(report, std::ios::out);
  std::cout.rdbuf(buffer);
  return args;
}

// What BENCHMARK_MAIN does, with the report on its own standard output.
inline int runBenchmarks(int argc, char** argv) {
  std::vector<char*> args = reserveStdoutForReport(argc, argv);
  int count = int(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::cout.flush();
  return 0;
}

}  // namespace bench

#define BENCH_MAIN() \
  int main(int argc, char** argv) { return bench::runBenchmarks(argc, argv); }
