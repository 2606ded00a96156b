// Whole gameplay frames against replaying only the drawing they caused, on
// the demo data, with the fixed-step clock:
//
//   frame_platform  one cGame::paint in state 14 on demo level 2 (a
//                   platform level, its actors active): the key states, the
//                   frame step, the world step (activation, the actors'
//                   updates and contacts, the camera), the scene paint, the
//                   touch pad, the sound queues / the drawing that frame
//                   caused, recorded once through the drawing log (tile
//                   layer paints, sprite frames at their recorded places,
//                   the HUD's frames and texts, the images and fills drawn
//                   directly) and replayed with the library's calls.
//   frame_race      the same on demo level 1, a real-time race (the ring
//                   backdrop, the racers and the course objects in their
//                   scaled frames).
//
// Limit: ours / ref at most 1.5, and ours under 4 ms.
//
// Each level is entered as the game enters it: the program's start-up runs
// frame by frame up to the title screen, then the loading screen's level
// phase, then 200 frames of play warm the caches (the ring images, the
// scaled frames) and bring the course objects into view. The recorded
// frame is the next one; before timing, its replay must leave the pixels
// the frame left on a cleared screen. A frame that leaves gameplay (the
// hero lost a life, the race ended) does not end the run: the level is
// entered again with the timing paused (counter "reentries"). A switch to
// the other level enters it and records its frame again, so the pairs may
// be interleaved; on a busy machine compare medians of interleaved
// repetitions:
//
//   bench_frame --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "classlib/string.h"
#include "device/graphics.h"
#include "device/image.h"
#include "game/cgame.h"
#include "game/vanto_skpi.h"
#include "gamelib/draw_log.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/tempdir.h"
#include "runtime/application.h"
#include "runtime/exceptions.h"
#include "runtime/statics.h"
#include "tests/rooted.h"
#include "tools/png_writer.h"

namespace {

using Image = javax_microedition_lcdui_Image;
using Graphics = javax_microedition_lcdui_Graphics;

constexpr jint kStateTitle = 3, kStateLoading = 4, kStateMainMenu = 6, kStateGameplay = 14;
constexpr jint kPlatformLevel = 2, kRaceLevel = 1;
constexpr int kStartUpFrames = 2000, kLoadingFrames = 400, kWarmUpFrames = 200;

// The folder of the demo data.bar: the build's, or data/ beside the
// folder of this binary (build/<name>/bench/.. /data).
std::string demoDataFolder() {
#ifdef DEMO_DATA_FOLDER
  return DEMO_DATA_FOLDER;
#else
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("data") : (exe.parent_path().parent_path() / "data").string();
#endif
}

class Game {
 public:
  // The level entered and its frame recorded, once per level switch.
  bool enter(jint level) {
    if (!m_started) {
      m_started = true;
      m_ready = startUp();
    }
    if (!m_ready) return false;
    if (level == m_level && m_recorded) return m_samePixels;
    m_level = level;
    m_recorded = true;
    m_samePixels = false;
    if (!enterLevel()) return false;
    // The recorded frame, painted on a cleared screen.
    clearScreen();
    if (!m_log.start()) return fail("no drawing log");
    frame();
    m_log.stop();
    const std::vector<uint16_t> ours = screenPixels();
    preview(ours);
    clearScreen();
    m_log.replay();
    m_samePixels = m_log.complete() && !m_log.entries().empty() && screenPixels() == ours;
    return m_samePixels;
  }

  // One whole frame: the clock moves on by its fixed step, then paint.
  void frame() {
    plat::advanceFixedClock();
    m_game->paint(m_graphics);
  }
  bool inPlay() const { return cGame::s_state == kStateGameplay && cGame::s_runStatus.load() >= 0; }
  // The level again, after a frame that left gameplay. The level's data
  // was loaded anew: the recorded frame is recorded again before the next
  // replay.
  bool reenter() {
    m_recorded = false;
    return enterLevel();
  }
  void replay() const { m_log.replay(); }
  size_t entries() const { return m_log.entries().size(); }
  const std::string& failure() const { return m_failure; }

 private:
  bool fail(const std::string& why) {
    m_failure = why;
    return false;
  }

  // A runtime of its own, the program's statics set-up over the demo data,
  // the MIDlet and the canvas as the game thread's start leaves them (no
  // thread: the benchmark paints on its own), then the start-up frame by
  // frame until the title screen.
  bool startUp() {
    plat::setFixedStep(true);
    plat::setInstallFolder(demoDataFolder());
    const std::string user = plat::tempFolder() + "/bench_frame_" + std::to_string(getpid());
    std::filesystem::create_directories(user);
    plat::setUserDataFolder(user);
    ApplicationImpl* impl = ApplicationImpl::getInstance();
    if (impl->m_application) impl->destroyApplication();
    Application* app = impl->createApplication();
    if (!app) return fail("no runtime");
    runStaticInitializers(app);
    if (getPendingException()) return fail("the statics set-up raised");
    auto* midlet = newObject<VantoSKPI>(VantoSKPI::kClassId);
    if (!midlet) return fail("no MIDlet");
    midlet->init();
    m_game = cGame::create();
    if (!m_game) return fail("no canvas");
    m_game->init(midlet, nullptr);
    VantoSKPI::s_game = m_game;
    cGame::s_keyState = ByteArray::create(cGame::kKeyCount);
    cGame::s_keyFrameState = ByteArray::create(cGame::kKeyCount);
    cGame::s_runStatus = 0;
    cGame::s_inPaint = 0;
    m_screen = Image::createImageWithSize(480, 640);
    m_graphics = m_screen ? m_screen->getGraphics() : nullptr;
    if (!m_graphics) return fail("no screen");
    for (int i = 0; i < kStartUpFrames && cGame::s_state != kStateTitle; ++i) frame();
    if (cGame::s_state != kStateTitle) return fail("the start-up did not reach the title");
    return true;
  }

  // The loading screen's level phase, as the menus start a level, then the
  // warm-up frames of play.
  bool enterLevel() {
    // From a level (a level switch, a frame that left gameplay) by way of
    // the main menu, as the in-game menu's quit goes: the level's data is
    // released, and the level changes only once none of its frames is
    // painted any more.
    if (cGame::s_state != kStateTitle && cGame::s_state != kStateMainMenu) {
      cGame::s_loadingPhase = cGame::kPhaseUnload;
      cGame::s_targetState = kStateMainMenu;
      cGame::setState(kStateLoading);
      for (int i = 0; i < kLoadingFrames && cGame::s_state != kStateMainMenu; ++i) frame();
      if (cGame::s_state != kStateMainMenu) return fail("the main menu did not return");
    }
    cGame::setLevel(m_level);
    cGame::s_levelContinued = 0;
    cGame::s_loadingPhase = cGame::kPhaseLevel;
    cGame::s_targetState = kStateGameplay;
    cGame::setState(kStateLoading);
    // The request takes effect at the next tick.
    for (int i = 0; i < 2 && cGame::s_state != kStateLoading; ++i) frame();
    if (cGame::s_state != kStateLoading) return fail("the loading screen did not start");
    for (int i = 0; i < kLoadingFrames && !inPlay(); ++i) frame();
    if (!inPlay()) return fail("level " + std::to_string(m_level) + " did not reach gameplay");
    for (int i = 0; i < kWarmUpFrames && inPlay(); ++i) frame();
    if (!inPlay()) return fail("level " + std::to_string(m_level) + " left gameplay while warming up");
    return true;
  }

  void clearScreen() {
    m_graphics->setClip(0, 0, 480, 640);
    m_graphics->setColor(0);
    m_graphics->fillRect(0, 0, 480, 640);
  }
  std::vector<uint16_t> screenPixels() const {
    std::vector<uint16_t> pixels;
    DataHeapPin pin;
    PixelView16 v = m_screen->pixels16();
    for (jint y = 0; y < v.height; ++y) pixels.insert(pixels.end(), v.row(y), v.row(y) + v.width);
    return pixels;
  }

  // With BENCH_FRAME_PREVIEW set to a folder, the recorded frame as the
  // player sees it goes to <folder>/frame_level<n>.png, for a look.
  void preview(const std::vector<uint16_t>& device) const {
    const char* folder = std::getenv("BENCH_FRAME_PREVIEW");
    if (!folder || device.size() != size_t(480) * 640) return;
    std::vector<uint32_t> argb;
    // Landscape (x, y) lies at device (479 - y, x).
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        const uint16_t p = device[size_t(x) * 480 + size_t(479 - y)];
        const uint32_t r = p >> 11, g = (p >> 5) & 63, b = p & 31;
        argb.push_back(0xFF000000u | (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2));
      }
    const std::vector<uint8_t> bytes = writePng(640, 480, argb);
    const std::string path = std::string(folder) + "/frame_level" + std::to_string(m_level) + ".png";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }

  bool m_started = false;
  bool m_ready = false;
  bool m_recorded = false;
  bool m_samePixels = false;
  jint m_level = -1;
  cGame* m_game = nullptr;  // held by cGame::s_instance
  Rooted<Image> m_screen;
  Rooted<Graphics> m_graphics;
  DrawLog m_log;
  std::string m_failure;
};

Game& game() {
  static Game g;
  return g;
}

void frameOurs(benchmark::State& state, jint level) {
  Game& g = game();
  if (!g.enter(level)) {
    state.SkipWithError(g.failure().empty() ? "the replay of the recorded frame leaves other pixels"
                                            : g.failure().c_str());
    return;
  }
  int64_t reentries = 0, skipped = 0;
  for (auto _ : state) {
    const jint counter = cGame::s_frameCounter;
    g.frame();
    // A paint that returned at once (guarded or paused) did not count.
    if (cGame::s_frameCounter == counter) [[unlikely]]
      ++skipped;
    if (!g.inPlay()) [[unlikely]] {
      state.PauseTiming();
      ++reentries;
      const bool back = g.reenter();
      state.ResumeTiming();
      if (!back) {
        state.SkipWithError(g.failure().c_str());
        break;
      }
    }
  }
  if (skipped != 0) state.SkipWithError("a paint did not run its frame");
  state.counters["reentries"] = double(reentries);
}

void frameRef(benchmark::State& state, jint level) {
  Game& g = game();
  if (!g.enter(level)) {
    state.SkipWithError(g.failure().empty() ? "the replay of the recorded frame leaves other pixels"
                                            : g.failure().c_str());
    return;
  }
  for (auto _ : state) g.replay();
  state.counters["calls"] = double(g.entries());
}

}  // namespace

BENCHMARK_CAPTURE(frameOurs, platform, kPlatformLevel)->Name("frame_platform.ours")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(frameRef, platform, kPlatformLevel)->Name("frame_platform.ref")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(frameOurs, race, kRaceLevel)->Name("frame_race.ours")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(frameRef, race, kRaceLevel)->Name("frame_race.ref")->Unit(benchmark::kMicrosecond);

BENCH_MAIN()
