// Whole-program tests as real child processes.
//
// A test never runs WinMain in a forked copy of itself (a fork of a
// threaded process can inherit a lock another thread held). It starts a
// fresh process instead, one of two kinds:
//
// 1. The built program with its switches:
//
//      ChildOptions o;
//      o.args = {"--headless", "--frames", "50", "--data", demoDataFolder()};
//      ChildResult r = runChild(programPath(), o);
//      EXPECT_EQ(r.exitCode, 0) << r.output;
//
// 2. A scenario of the test binary itself: the binary is started again
//    (/proc/self/exe) with TEST_CHILD_SCENARIO naming the scenario, and its
//    main (test_main.cpp) runs the scenario instead of GoogleTest. A
//    scenario is a function of (argc, argv) whose return value is the exit
//    code; it can install in-process hooks first and then run the program
//    with the same switch parsing and entry as the real one
//    (runtime/host/program_main.h):
//
//      CHILD_SCENARIO(GameStatics) {
//        setFrameHook([](uint64_t frame) {      // winmain.h; presenting
//          if (frame == 50)                     // thread, under the
//            reportValue("s_state", cGame::s_state);  // displayable lock
//        });
//        return programMain(argc, argv);        // argv[1..] = o.args
//      }
//      ...
//      ChildResult r = runScenario("GameStatics", o);
//      EXPECT_EQ(r.value("s_state"), "1");
//
//    Values a child reports (reportValue: "key=value" lines on standard
//    error) are read back with ChildResult::value / values. GoogleTest is
//    not set up in a child: a scenario says what it found through its exit
//    code and its reported values, not through EXPECT_*. Scenarios live in
//    the test binary's own sources (CHILD_SCENARIO registers at start-up).
//
// Every child gets an environment of its own: the parent's, plus a fresh
// folder (removed afterwards unless the test gave one) as HOME,
// XDG_RUNTIME_DIR, XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME and
// TMPDIR, the headless switches (SKARNWOLD_HEADLESS=1,
// SDL_VIDEODRIVER=offscreen, SDL_AUDIODRIVER=dummy), then ChildOptions::env.
// Standard output and standard error are captured; a child that outlives
// its time limit is killed with its process group.
//
// A test binary that uses scenarios links test_main.cpp in place of
// GoogleTest's main (tests/CMakeLists.txt: the folders in
// CHILD_RUN_FOLDERS).
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace childrun {

struct ChildOptions {
  std::vector<std::string> args;                            // argv[1...]
  std::vector<std::pair<std::string, std::string>> env;     // set last
  std::vector<std::string> unsetEnv;                        // removed
  int timeoutMs = 60000;
  bool headless = true;
  // The child's HOME/XDG/TMPDIR folder; empty: a fresh one, removed after
  // the run. A given folder is made if missing and left in place (two
  // children that must meet, files to read afterwards).
  std::string folder;
  std::string workDir;  // empty: the parent's
};

struct ChildResult {
  int exitCode = -1;    // -1 when it did not exit normally
  int signal = 0;       // the signal that ended it, or 0
  bool timedOut = false;
  bool started = false;
  double seconds = 0;   // from start to end
  std::string out;      // standard output
  std::string err;      // standard error
  std::string output;   // both, in the order they arrived
  std::string folder;   // the HOME/XDG folder it ran with

  // Values the child reported with reportValue: the last one for key
  // ("" when none), or every one in order.
  std::string value(const std::string& key) const;
  std::vector<std::string> values(const std::string& key) const;
  std::map<std::string, std::string> report() const;
};

// Starts program (a path) with options.args; waits for its end.
ChildResult runChild(const std::string& program, const ChildOptions& options = {});
// Starts this test binary again to run the named scenario.
ChildResult runScenario(const std::string& scenario, const ChildOptions& options = {});

// The built program and the built demo data folder.
std::string programPath();
std::string demoDataFolder();

// --- in the child ---
using ScenarioFunction = int (*)(int argc, char** argv);
struct ScenarioRegistrar {
  ScenarioRegistrar(const char* name, ScenarioFunction function);
};
#define CHILD_SCENARIO(name)                                                              \
  static int childScenario_##name(int argc, char** argv);                                 \
  static const ::childrun::ScenarioRegistrar childScenarioRegistrar_##name(#name,         \
                                                                         &childScenario_##name); \
  static int childScenario_##name([[maybe_unused]] int argc, [[maybe_unused]] char** argv)

// Called first by main: when TEST_CHILD_SCENARIO is set, runs that scenario
// and ends the process with its code (125 for an unknown name); otherwise
// returns.
void runChildScenarioIfAsked(int argc, char** argv);
// The scenario this process runs ("" in the test process).
const char* currentScenario();

// One "key=value" line on standard error (flushed; any thread). Values are
// one line: line ends in them become spaces.
void reportValue(const std::string& key, const std::string& value);
void reportValue(const std::string& key, long long value);

}  // namespace childrun
