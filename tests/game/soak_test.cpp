// The soak run: the whole program in a child process on the demo data with
// the fixed step, fed a seeded random script of keys and stylus taps for N
// frames, while a frame hook takes it through every level in turn by the
// game's own loading path (and now and then through the level selection
// with the hidden mode on). After each unload phase, at the menu, the hook
// collects and measures both heaps, the open file descriptors and the
// threads; throughout it samples the resident memory; once the script has
// gone quiet it reads the key states. The parent checks that the run ended
// normally after its last frame, with no exception ending the game, that
// every level was played, that each unload gave the heaps back to within
// 5% of level 0's first unload and the descriptors and threads to their
// count, that no key is held after input stops and that the resident
// memory stayed under 48 MB.
//
// The test command runs 5,000 frames; SOAK_FRAMES=<n> asks for another
// length (the long form is 100,000) and SOAK_SEED=<n> for another script.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "classlib/string.h"
#include "game/cgame.h"
#include "host/child_process.h"
#include "platform/keyscript.h"
#include "runtime/array.h"
#include "runtime/memory_manager.h"
#include "runtime/object_manager.h"
#include "runtime/host/program_main.h"
#include "runtime/host/winmain.h"
#include "world/hero.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SOAK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SOAK_SANITIZED 1
#endif
#endif
#ifndef SOAK_SANITIZED
#define SOAK_SANITIZED 0
#endif

namespace {

using childrun::ChildOptions;
using childrun::ChildResult;

constexpr jint kStateTitle = 3, kStateLoading = 4, kStateMainMenu = 6, kStateGameplay = 14,
               kStateLevelSelect = 21;

// The levels of the schedule, one segment each: every level once, then
// level 0 again so that its unload is measured a second time; kSelect: a
// level the level selection offers, picked by the random keys.
constexpr int kSelect = -1;
constexpr int kSchedule[] = {0, 1, 2, kSelect, 3, 4, 5, 6, 7, 8, 9, 0};
constexpr int kSegments = int(sizeof(kSchedule) / sizeof(kSchedule[0]));
// Frames at the end of the run without input.
constexpr int kQuietFrames = 60;
// Frames past its end after which a segment may end from a play screen
// other than gameplay.
constexpr int kOverrun = 30;
// Frames of the run left out of the segments' share: the start-up (some
// 180 frames) and the segments' overruns (a level's load, a screen that
// is left late).
constexpr int kReserve = 900;
// Frames after the last input before the key states are read.
constexpr int kSettleFrames = 5;

// Play states. A segment ends from gameplay once its enter message has run
// and no dialog or screen transition is under way, or from another play
// state in the same way once it has overrun by kOverrun frames.
bool inPlay(jint state) {
  switch (state) {
    case 11: case 12: case 14: case 15: case 16: case 19: case 26: case 29:
      return true;
    default:
      return false;
  }
}
// The dialog text of the exit question.
constexpr jint kTextExitQuestion = 37;
// The collector's immediate collection (ObjectManager::gc flags).
constexpr int kGcImmediate = 4;
// Frames after which an unload request that another request replaced is
// made again.
constexpr int kRetryFrames = 30;

// --- child side -----------------------------------------------------------

long procStatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') return std::atol(line.c_str() + n + 1);
  return -1;
}

// Entries of a /proc/self folder (the folder's own descriptor while it is
// read is counted the same way every time).
int countEntries(const char* folder) {
  DIR* d = opendir(folder);
  if (!d) return -1;
  int n = 0;
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') ++n;
  closedir(d);
  return n;
}

// The highest state of any key index in the live and the frame arrays (0
// when nothing is held).
int heldKeys() {
  DataHeapPin pin;
  int held = 0;
  for (ByteArray* a : {cGame::s_keyState.load(), cGame::s_keyFrameState.load()}) {
    if (!a || !a->elements()) continue;
    for (jint i = 0; i < a->m_length; ++i) held = std::max<int>(held, (*a)[i]);
  }
  return held;
}

struct Controller {
  int frames = 0;
  int segment = -1;       // index into kSchedule; -1 before the title
  uint64_t segmentStart = 0;
  bool leaving = false;   // the hook asked for the unload
  uint64_t leaveFrame = 0;
  bool sawUnload = false; // an unload phase ran since the last menu visit
  bool selecting = false; // entering through the level selection
  uint64_t selectStart = 0;
  bool done = false;      // every segment measured; playing on to the end
  int next = -1;          // the segment to start once the menu has entered
  long peakRss = 0;
  // After the input has stopped: the highest key state, and whether the
  // stylus or a touch-pad key was still down.
  int maxHeldQuiet = 0;
  bool touchQuiet = false;

  int segmentLength() const { return (frames - kReserve) / kSegments; }

  void enterLevel(jint level) {
    cGame::setLevel(level);
    cGame::s_levelContinued = 0;
    cGame::s_loadingPhase = cGame::kPhaseLevel;
    cGame::s_targetState = kStateGameplay;
    cGame::setState(kStateLoading);
  }
  void startSegment(int i, uint64_t frame) {
    segment = i;
    segmentStart = frame;
    leaving = false;
    // The second half runs with the hidden mode (its debug keys, and the
    // level selection offering every level).
    cGame::s_hiddenMode = i >= kSegments / 2 ? 1 : 0;
    selecting = kSchedule[i] == kSelect;
    if (selecting) {
      selectStart = frame;
      cGame::setState(kStateLevelSelect);
    } else {
      enterLevel(kSchedule[i]);
    }
  }
  void measure(uint64_t frame) {
    if (ObjectManager* om = currentObjectManager()) om->gc(kGcImmediate);
    std::ostringstream line;
    line << frame << ' ' << segment << ' ' << cGame::s_level << ' '
         << MemoryManager::processObjectHeap()->heapUsed() << ' ' << MemoryManager::processDataHeap()->heapUsed()
         << ' ' << countEntries("/proc/self/fd") << ' ' << countEntries("/proc/self/task");
    childrun::reportValue("unload", line.str());
  }

  void onFrame(uint64_t frame) {
    if (frame % 10 == 0 || frame == uint64_t(frames)) peakRss = std::max(peakRss, procStatusKb("VmRSS"));
    const jint state = cGame::s_state;
    if (state == kStateLoading && cGame::s_loadingPhase == cGame::kPhaseUnload) sawUnload = true;
    if (state == kStateGameplay) {
      static jint lastLevel = -1;
      if (cGame::s_level != lastLevel) {
        lastLevel = cGame::s_level;
        childrun::reportValue("played", (long long)lastLevel);
      }
    }
    // The random keys must not end the run: the exit question (of the
    // main menu and the in-game menu) is disarmed while it is open, so
    // either answer just closes it.
    if (cGame::s_dialogOpen && cGame::s_dialogTextId == kTextExitQuestion) cGame::s_dialogTextId = -1;
    step(frame, state);
    if (frame >= uint64_t(frames - kQuietFrames + kSettleFrames))
    {
      maxHeldQuiet = std::max(maxHeldQuiet, heldKeys());
      touchQuiet = touchQuiet || cGame::s_touchPressed || cGame::s_touchHeldKey != 0;
    }
    if (frame % 100 == 0) {
      std::ostringstream line;
      line << frame << " state " << state << " level " << cGame::s_level << " segment " << segment
           << (cGame::s_dialogOpen ? " dialog" : "") << " rss " << procStatusKb("VmRSS");
      if (state == kStateLoading)
        line << " phase " << cGame::s_loadingPhase << " step " << cGame::s_loadingStep << '/'
             << cGame::s_loadingStepCount << " active " << int(cGame::s_loadingActive) << " done "
             << int(cGame::s_loadingDone) << " target " << cGame::s_targetState;
      childrun::reportValue("progress", line.str());
    }
    if (frame == uint64_t(frames)) {
      childrun::reportValue("runStatus", (long long)cGame::s_runStatus.load());
      childrun::reportValue("held", (long long)maxHeldQuiet);
      childrun::reportValue("touchHeld", (long long)touchQuiet);
      childrun::reportValue("peakRssKb", peakRss);
      childrun::reportValue("hwmKb", procStatusKb("VmHWM"));
      childrun::reportValue("end", (long long)frame);
    }
  }

  void step(uint64_t frame, jint state) {
    if (segment < 0) {
      if (state == kStateTitle || state == kStateMainMenu) startSegment(0, frame);
      return;
    }
    if (state == kStateLoading) return;
    if (inPlay(state)) {
      selecting = false;
      if (leaving && frame - leaveFrame > kRetryFrames) leaving = false;
      if (done || leaving) return;
      const uint64_t end = segmentStart + uint64_t(segmentLength());
      // From gameplay, or from another play screen (a help page, a text
      // page, the in-game menu) once the segment has overrun.
      const bool settled = !cGame::s_stateEnterPending && !cGame::s_dialogOpen && cGame::s_uiAction == 0 &&
                           cGame::s_transitionDir == 0;
      if (frame >= end && settled && (state == kStateGameplay || frame >= end + kOverrun)) {
        leaving = true;
        leaveFrame = frame;
        cGame::s_loadingPhase = cGame::kPhaseUnload;
        cGame::s_targetState = kStateMainMenu;
        cGame::setState(kStateLoading);
      }
      return;
    }
    if (selecting && state == kStateLevelSelect) {
      // Keys that never choose give way to the direct path.
      if (frame - selectStart > 100 && !cGame::s_stateEnterPending) {
        selecting = false;
        enterLevel(cGame::s_level);
      }
      return;
    }
    // A menu or front-end screen: after an unload (the hook's own, a quit
    // from the in-game menu, a game over, the credits) measure; then on.
    if (sawUnload) {
      sawUnload = false;
      measure(frame);
      if (leaving && !done) {
        if (segment + 1 < kSegments) {
          next = segment + 1;
        } else {
          done = true;
        }
      }
      leaving = false;
    }
    // The screen's enter message first (it may set what the loading reads).
    if (cGame::s_stateEnterPending) return;
    if (next >= 0) {
      startSegment(next, frame);
      next = -1;
      return;
    }
    selecting = false;
    enterLevel(done || kSchedule[segment] == kSelect ? cGame::s_level : kSchedule[segment]);
  }
};

Controller g_soak;

CHILD_SCENARIO(Soak) {
  const char* frames = std::getenv("SOAK_CHILD_FRAMES");
  g_soak.frames = frames ? std::atoi(frames) : 0;
  if (g_soak.frames <= 0) return 3;
  // What the test harness holds before the game starts: this binary's own
  // code and data, and the input script, which a player's run does not
  // carry (some 13 MB for 100,000 frames of random input): the script is
  // read once here to see what it takes, and let go.
  const long before = procStatusKb("VmRSS");
  long script = 0;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--keys") == 0) {
      std::vector<plat::ScriptEvent> events;
      plat::ScriptError error;
      if (!plat::loadKeyScript(argv[i + 1], &events, &error)) return 4;
      script = std::max(0L, procStatusKb("VmRSS") - before);
    }
  childrun::reportValue("harnessRssKb", before + script);
  setFrameHook([](uint64_t frame) { g_soak.onFrame(frame); });
  return programMain(argc, argv);
}

// --- parent side ----------------------------------------------------------

// The seeded script: keys held for 1 to 40 frames, several at once, and
// stylus taps (some dragged) anywhere in the window, up to the quiet end;
// every key and the stylus are released before it.
std::string randomScript(uint64_t seed, int frames) {
  // Keys that reach the game: the digits, '*' and '#' (F8, F9), the soft
  // keys (F1, F2), Return and the arrows (fire).
  static const char* const kKeys[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "F8",
                                      "F9", "F1", "F2", "Return", "Up", "Left"};
  constexpr int kKeyCount = int(sizeof(kKeys) / sizeof(kKeys[0]));
  std::mt19937_64 rng(seed);
  auto below = [&rng](int n) { return int(rng() % uint64_t(n)); };
  struct Line {
    int frame;
    int order;
    std::string text;
  };
  std::vector<Line> lines;
  int order = 0;
  auto add = [&](int frame, const std::string& text) { lines.push_back({frame, order++, text}); };
  const int last = frames - kQuietFrames;
  std::vector<int> heldUntil(kKeyCount, 0);
  int tapUntil = 0;
  for (int frame = 1; frame < last; ++frame) {
    for (int k = 0; k < kKeyCount; ++k) {
      // The fire and movement keys come often, the soft keys rarely.
      const int odds = k >= 12 && k <= 13 ? 120 : 30;
      if (frame < heldUntil[k] || below(odds) != 0) continue;
      const int up = std::min(last, frame + 1 + below(40));
      add(frame, std::string("key ") + kKeys[k] + " down");
      add(up, std::string("key ") + kKeys[k] + " up");
      heldUntil[k] = up + 1;
    }
    if (frame >= tapUntil && below(25) == 0) {
      int x = below(640), y = below(480);
      add(frame, "press " + std::to_string(x) + ' ' + std::to_string(y));
      int at = frame;
      const int drags = below(3);
      for (int d = 0; d < drags && at + 1 < last; ++d) {
        at += 1 + below(4);
        if (at >= last) break;
        x = std::clamp(x + below(81) - 40, 0, 639);
        y = std::clamp(y + below(81) - 40, 0, 479);
        add(at, "drag " + std::to_string(x) + ' ' + std::to_string(y));
      }
      const int up = std::min(last, at + 1 + below(8));
      add(up, "release " + std::to_string(x) + ' ' + std::to_string(y));
      tapUntil = up + 1;
    }
  }
  std::stable_sort(lines.begin(), lines.end(),
                   [](const Line& a, const Line& b) { return a.frame != b.frame ? a.frame < b.frame : a.order < b.order; });
  std::string text;
  for (const Line& l : lines) text += std::to_string(l.frame) + ' ' + l.text + '\n';
  return text;
}

int envInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

struct Unload {
  long frame = 0;
  int segment = 0, level = 0;
  long objectHeap = 0, dataHeap = 0;
  int fds = 0, threads = 0;
};

}  // namespace

TEST(Soak, RandomKeysAndTapsOverEveryLevelLeaveNothingBehind) {
  const int frames = envInt("SOAK_FRAMES", 5000);
  const uint64_t seed = uint64_t(envInt("SOAK_SEED", 20261227));
  // A level's load takes some 60 frames: a segment needs room for a load
  // and some play.
  ASSERT_GE((frames - kReserve) / kSegments, 250) << "SOAK_FRAMES too small";
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("soak_" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(dir);
  const std::string keys = dir + "/keys.txt";
  {
    std::ofstream out(keys);
    out << randomScript(seed, frames);
    ASSERT_TRUE(out.good());
  }
  ChildOptions o;
  o.args = {"--headless", "--fixed-step", "--frames", std::to_string(frames), "--keys", keys,
            "--data", childrun::demoDataFolder()};
  o.env = {{"SOAK_CHILD_FRAMES", std::to_string(frames)}};
  o.timeoutMs = std::max(120000, frames * (SOAK_SANITIZED ? 200 : 40));
  const ChildResult r = childrun::runScenario("Soak", o);
  // The child's whole output stays beside the script when the test fails.
  const std::string log = dir + "/child.log";
  {
    std::ofstream out(log);
    out << r.output;
  }
  const std::string tail = "(all of it in " + log + ")\n" +
                           (r.output.size() > 4000 ? r.output.substr(r.output.size() - 4000) : r.output);

  // No crash, no exception ending the game, every frame run.
  ASSERT_FALSE(r.timedOut) << tail;
  ASSERT_EQ(r.signal, 0) << tail;
  ASSERT_EQ(r.exitCode, 0) << tail;
  ASSERT_EQ(r.value("end"), std::to_string(frames)) << "the run stopped early\n" << tail;
  EXPECT_EQ(r.value("runStatus"), "0") << tail;
  for (const char* ending : {"the tick raised", "cGame::run: exception"})
    EXPECT_EQ(r.output.find(ending), std::string::npos) << ending << "\n" << tail;

  // Every level was played.
  std::vector<bool> played(10, false);
  for (const std::string& v : r.values("played")) {
    const int level = std::atoi(v.c_str());
    if (level >= 0 && level < 10) played[size_t(level)] = true;
  }
  for (int level = 0; level < 10; ++level) EXPECT_TRUE(played[size_t(level)]) << "level " << level << " never played";

  // Each unload gives back what the level took.
  std::vector<Unload> unloads;
  for (const std::string& v : r.values("unload")) {
    Unload u;
    std::istringstream in(v);
    in >> u.frame >> u.segment >> u.level >> u.objectHeap >> u.dataHeap >> u.fds >> u.threads;
    unloads.push_back(u);
  }
  // Every segment of the schedule ended in a measured unload.
  ASSERT_FALSE(unloads.empty()) << tail;
  for (int segment = 0; segment < kSegments; ++segment)
    EXPECT_TRUE(std::any_of(unloads.begin(), unloads.end(), [segment](const Unload& u) { return u.segment == segment; }))
        << "segment " << segment << " (level " << kSchedule[segment] << ") was never unloaded\n" << tail;
  const Unload& first = unloads.front();
  EXPECT_EQ(first.segment, 0);
  EXPECT_EQ(first.level, 0);
  std::ostringstream figures;
  for (const Unload& u : unloads)
    figures << "frame " << u.frame << " level " << u.level << ": object heap " << u.objectHeap << ", data heap "
            << u.dataHeap << ", descriptors " << u.fds << ", threads " << u.threads << '\n';
  // The level-0 baseline: the larger of level 0's first unload and its
  // revisit at the end of the schedule. The permanent sprites (the HUD,
  // the pick-ups, the touch pad) keep the images they have built, so their
  // caches fill as the levels draw them: the revisit holds all of that and
  // nothing else. Level 0 itself comes back to within 5% of its first
  // figure after the whole pass, and every unload to within 5% of the
  // baseline.
  Unload base = first;
  for (const Unload& u : unloads) {
    if (u.level != 0 || kSchedule[u.segment] != 0) continue;
    EXPECT_LE(u.objectHeap, first.objectHeap + first.objectHeap / 20) << figures.str();
    EXPECT_LE(u.dataHeap, first.dataHeap + first.dataHeap / 20) << figures.str();
    base.objectHeap = std::max(base.objectHeap, u.objectHeap);
    base.dataHeap = std::max(base.dataHeap, u.dataHeap);
  }
  for (const Unload& u : unloads) {
    EXPECT_LE(u.objectHeap, base.objectHeap + base.objectHeap / 20) << figures.str();
    EXPECT_LE(u.dataHeap, base.dataHeap + base.dataHeap / 20) << figures.str();
    EXPECT_EQ(u.fds, first.fds) << figures.str();
    EXPECT_EQ(u.threads, first.threads) << figures.str();
  }

  // Nothing held once the input stops.
  EXPECT_EQ(r.value("held"), "0") << "a key is still down";
  EXPECT_EQ(r.value("touchHeld"), "0") << "the stylus or a touch-pad key is still down";

  // Resident memory: the child's peak less what the harness held before
  // the game started (the test binary's own code and data, the input
  // script). The sanitizers' shadow memory is not the program's.
  const long peak = std::max(std::atol(r.value("peakRssKb").c_str()), std::atol(r.value("hwmKb").c_str()));
  const long harness = std::atol(r.value("harnessRssKb").c_str());
  ASSERT_GT(harness, 0);
  ASSERT_GT(peak, harness);
  if (!SOAK_SANITIZED) {
    EXPECT_LT(peak - harness, 48L * 1024) << "peak resident memory " << peak << " kB, the test harness's own "
                                          << harness << " kB";
  }

  RecordProperty("frames", frames);
  RecordProperty("seconds", std::to_string(r.seconds));
  RecordProperty("peakRssKb", std::to_string(peak));
  std::printf("soak: %d frames in %.1f s, peak resident %ld kB (the test harness's own %ld kB)\n%s", frames,
              r.seconds, peak, harness, figures.str().c_str());
  if (!HasFailure()) std::filesystem::remove_all(dir);
}
