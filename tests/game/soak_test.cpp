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
// 5% of level 0's first unload (the data heap less the module images of
// the sprites alive at the menu, caches that keep what was drawn, within
// their own bound)
// and the descriptors and threads to their count, that no key is held after input stops and that the game's
// resident memory stayed under 48 MB: the child's peak less what a child
// of the same binary holds with the same switches read and applied before
// any game starts (its code and data and the input script).
//
// The test command runs 5,000 frames; SOAK_FRAMES=<n> asks for another
// length (the long form is 100,000) and SOAK_SEED=<n> for another script.
// SOAK_HEAP_BLOCKS=1 adds to the child's log, at each unload, the used
// data-heap blocks by size and by the class of the object owning them,
// and keeps the log (beside the script) to compare unloads.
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
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "classlib/string.h"
#include "device/image.h"
#include "game/cgame.h"
#include "gamelib/sprite.h"
#include "host/child_process.h"
#include "platform/keyscript.h"
#include "runtime/array.h"
#include "runtime/memory_manager.h"
#include "runtime/object_manager.h"
#include "runtime/host/options.h"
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

// Data-heap bytes (headers included) of the module images that the
// sprites alive at the menu (the permanent level sprites: the HUD, the
// pick-ups, the touch pad; the fonts) have built: they stay across levels
// by design, as many as have been drawn and not yet given up to the image
// pool, so their total swings with what the random input last showed. The
// rest of the data heap is what the levels leave. *limit: what those
// caches can hold at most, one image of each module in each palette at 4
// bytes a pixel.
long spriteCacheBytes(long* limit) {
  *limit = 0;
  std::vector<const Bsprite*> sprites;
  MemoryManager* objects = MemoryManager::processObjectHeap();
  objects->forEachBlock([&](const MemoryManager::BlockView& v) {
    const auto* o = reinterpret_cast<const Object*>(v.block + objects->headerSize());
    if (v.sizeWord < 0 && o->classId() == Bsprite::kClassId) sprites.push_back(static_cast<const Bsprite*>(o));
    return true;
  });
  DataHeapPin pin;
  MemoryManager* heap = MemoryManager::processDataHeap();
  auto bytesOf = [heap](const Array* a) -> long {
    if (isNullRef(a) || !a->m_data) return 0;
    const int32_t n = heap->blockSize(a->m_data);
    return n > 0 ? long(n) + heap->headerSize() : 0;
  };
  long bytes = 0;
  for (const Bsprite* sprite : sprites) {
    long images = 0;  // one image of every module, with its headers
    for (jint m = 0; m < sprite->m_moduleCount; ++m) {
      const ShortArray* w = sprite->m_moduleWidth;
      const ShortArray* h = sprite->m_moduleHeight;
      if (isNullRef(w) || isNullRef(h) || !w->m_data || !h->m_data || m >= w->m_length || m >= h->m_length) break;
      images += long(uint16_t((*w)[m])) * uint16_t((*h)[m]) * 4 + 2 * heap->headerSize() + 8;
    }
    // Per cache: the palette table, a module table per palette, the images.
    *limit += 2 * (8 + heap->headerSize() + 8L * sprite->m_paletteCount +
                   long(sprite->m_paletteCount) * (8 + heap->headerSize() + 8L * sprite->m_moduleCount + images));
    for (ObjectArray* cache : {sprite->m_imageCache, sprite->m_rgbCache}) {
      bytes += bytesOf(cache);
      if (isNullRef(cache) || !cache->m_data) continue;
      for (jint p = 0; p < cache->m_length; ++p) {
        Object* palette = cache->get(p);
        if (isNullRef(palette) || palette->classId() != kClass_ObjectArray) continue;
        auto* modules = static_cast<ObjectArray*>(palette);
        bytes += bytesOf(modules);
        if (!modules->m_data) continue;
        for (jint m = 0; m < modules->m_length; ++m) {
          Object* e = modules->get(m);
          if (isNullRef(e)) continue;
          if (e->classId() == kClass_javax_microedition_lcdui_Image)
            bytes += bytesOf(static_cast<javax_microedition_lcdui_Image*>(e)->m_pixels);
          else if (e->classId() == kClass_IntArray)
            bytes += bytesOf(static_cast<IntArray*>(e));
        }
      }
    }
  }
  return bytes;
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
  jint lastPlayState = -1;  // the play state seen last (the unload's start)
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
    long limit = 0;
    const long cache = spriteCacheBytes(&limit);
    line << ' ' << cache << ' ' << limit << ' ' << lastPlayState;
    childrun::reportValue("unload", line.str());
    if (std::getenv("SOAK_HEAP_BLOCKS")) {
      // The used data-heap blocks by size and by the class of the object
      // whose field owns them (-1: no owner, -2: an owner outside the
      // object heap).
      struct Span {
        uintptr_t start, end;
        int classId;
      };
      std::vector<Span> objects;
      MemoryManager* oh = MemoryManager::processObjectHeap();
      oh->forEachBlock([&](const MemoryManager::BlockView& v) {
        if (v.sizeWord < 0) {
          const auto* o = reinterpret_cast<const Object*>(v.block + oh->headerSize());
          objects.push_back({uintptr_t(v.block), uintptr_t(v.block) - v.sizeWord, o->classId()});
        }
        return true;
      });
      std::map<std::pair<int, int>, int> sizes;
      MemoryManager::processDataHeap()->forEachBlock([&](const MemoryManager::BlockView& v) {
        if (v.sizeWord >= 0) return true;
        int owner = -1;
        if (v.word1) {
          owner = -2;
          auto it = std::upper_bound(objects.begin(), objects.end(), uintptr_t(v.word1),
                                     [](uintptr_t a, const Span& sp) { return a < sp.start; });
          if (it != objects.begin() && uintptr_t(v.word1) < (it - 1)->end) owner = (it - 1)->classId;
        }
        sizes[{owner, -v.sizeWord}]++;
        return true;
      });
      std::ostringstream blocks;
      blocks << frame;
      for (const auto& [key, count] : sizes) blocks << ' ' << key.first << '/' << key.second << ':' << count;
      childrun::reportValue("blocks", blocks.str());
    }
  }

  void onFrame(uint64_t frame) {
    if (frame % 10 == 0 || frame == uint64_t(frames)) peakRss = std::max(peakRss, procStatusKb("VmRSS"));
    const jint state = cGame::s_state;
    if (state == kStateLoading && cGame::s_loadingPhase == cGame::kPhaseUnload) sawUnload = true;
    if (inPlay(state)) lastPlayState = state;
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
      // The segment ends with the hook's own unload, or with one the keys
      // caused (a quit, a restart, a game over) once half of it is played:
      // entering its level again would cost a second load and leave the
      // later segments short.
      const bool spent = frame >= segmentStart + uint64_t(segmentLength() / 2);
      if ((leaving || spent) && !done) {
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
  setFrameHook([](uint64_t frame) { g_soak.onFrame(frame); });
  return programMain(argc, argv);
}

// What the test harness holds when the game starts, measured in a child of
// its own with the soak's switches: this binary's code and data as its
// start-up leaves them, and the switches read and applied as the program
// does it, the input script among them (a player's run carries none). It
// ends there, without starting the game.
CHILD_SCENARIO(SoakHarness) {
  const long before = procStatusKb("VmRSS");
  HostOptions options;
  std::string error;
  if (!parseHostOptions(argc, argv, &options, &error)) return 4;
  applyHostOptions(options);
  const long after = procStatusKb("VmRSS");
  childrun::reportValue("rssKb", after);
  childrun::reportValue("optionsKb", after - before);
  childrun::reportValue("scriptEvents", (long long)options.keyScript.size());
  plat::stopKeyScript();
  return 0;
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
  long cache = 0;       // of the data heap: the live sprites' module images
  long cacheLimit = 0;  // what those caches can hold at most
  int playState = 0;    // the play state the unload started from
  long residue() const { return dataHeap - cache; }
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

  // The harness's share: what a child with no script holds once the
  // switches are applied, and the script's own share: how much more the
  // switches take with the soak's script than with a one-event script
  // (reading a script at all touches library code the game may use as
  // well: that part is counted as the game's).
  const std::string oneEvent = dir + "/one.txt";
  {
    std::ofstream out(oneEvent);
    out << "1 key 5 up\n";
    ASSERT_TRUE(out.good());
  }
  struct Harness {
    long rssKb = 0, optionsKb = 0, events = 0;
  };
  auto harnessChild = [&](const std::string* script) {
    ChildOptions h = o;
    const auto keysSwitch = std::find(h.args.begin(), h.args.end(), "--keys");
    if (script)
      keysSwitch[1] = *script;
    else
      h.args.erase(keysSwitch, keysSwitch + 2);
    const ChildResult c = childrun::runScenario("SoakHarness", h);
    EXPECT_EQ(c.exitCode, 0) << c.output;
    return Harness{std::atol(c.value("rssKb").c_str()), std::atol(c.value("optionsKb").c_str()),
                   std::atol(c.value("scriptEvents").c_str())};
  };
  const Harness bare = harnessChild(nullptr);
  const Harness one = harnessChild(&oneEvent);
  const Harness full = harnessChild(&keys);
  ASSERT_FALSE(HasFailure());
  const long events = full.events;
  ASSERT_GT(events, 0);
  const long scriptKb = full.optionsKb - one.optionsKb;
  const long harness = bare.rssKb + std::max(0L, scriptKb);
  // Held packed, read a line at a time: some 20 bytes an event, and a
  // little for the reading.
  if (!SOAK_SANITIZED) {
    EXPECT_LT(scriptKb, (events * 32) / 1024 + 512)
        << "the input script of " << events << " events takes " << scriptKb << " kB resident";
  }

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
    in >> u.frame >> u.segment >> u.level >> u.objectHeap >> u.dataHeap >> u.fds >> u.threads >> u.cache >> u.cacheLimit >> u.playState;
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
    figures << "frame " << u.frame << " level " << u.level << " (from state " << u.playState << "): object heap " << u.objectHeap << ", data heap "
            << u.dataHeap << " (the sprites' module images " << u.cache << " of at most " << u.cacheLimit
            << ", the rest " << u.residue() << "), descriptors " << u.fds << ", threads " << u.threads << '\n';
  // Every unload, level 0's revisits among them, gives the object heap
  // and the data heap back to within 5% of level 0's first figure, the data
  // heap less the module images of the sprites alive at the menu (caches by
  // design: their fill swings with what was drawn last), and those caches
  // stay within one image a module and palette. Descriptors and threads come back to
  // their count.
  for (const Unload& u : unloads) {
    EXPECT_LE(u.objectHeap, first.objectHeap + first.objectHeap / 20) << figures.str();
    EXPECT_LE(u.residue(), first.residue() + first.residue() / 20) << figures.str();
    EXPECT_LE(u.cache, u.cacheLimit) << figures.str();
    EXPECT_EQ(u.fds, first.fds) << figures.str();
    EXPECT_EQ(u.threads, first.threads) << figures.str();
  }

  // Nothing held once the input stops.
  EXPECT_EQ(r.value("held"), "0") << "a key is still down";
  EXPECT_EQ(r.value("touchHeld"), "0") << "the stylus or a touch-pad key is still down";

  // Resident memory: the child's peak less what the harness holds when the
  // game starts (the test binary's own code and data, the input script).
  // The sanitizers' shadow memory is not the program's.
  const long peak = std::max(std::atol(r.value("peakRssKb").c_str()), std::atol(r.value("hwmKb").c_str()));
  ASSERT_GT(harness, 0);
  ASSERT_GT(peak, harness);
  if (!SOAK_SANITIZED) {
    EXPECT_LT(peak - harness, 48L * 1024) << "peak resident memory " << peak << " kB, the test harness's own "
                                          << harness << " kB";
  }

  RecordProperty("frames", frames);
  RecordProperty("seconds", std::to_string(r.seconds));
  RecordProperty("peakRssKb", std::to_string(peak));
  std::printf("soak: %d frames in %.1f s, peak resident %ld kB, the game's %ld kB (the test harness's own %ld kB: "
              "%ld kB before the game with no script, its input script of %ld events %ld kB; reading any script "
              "%ld kB more, counted as the game's)\n%s",
              frames, r.seconds, peak, peak - harness, harness, bare.rssKb, events, scriptKb,
              one.optionsKb - bare.optionsKb,
              figures.str().c_str());
  if (!HasFailure() && !std::getenv("SOAK_HEAP_BLOCKS")) std::filesystem::remove_all(dir);
}
