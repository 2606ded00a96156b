// The promotion on the demo data, as the player sees it: the whole program
// (a child process with the fixed step and a fresh user data folder) goes
// from the title through the main menu's promotion entry into the
// promotion (tests/scripts/promotion_page.keys), whose first page stands
// upright in the window; and, with tests/scripts/promotion_link.keys,
// select on that page hands the item's link to the browser and the
// program ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/cgame.h"
#include "game/xpr.h"
#include "host/child_process.h"
#include "platform/png_fixture.h"
#include "platform/shell.h"
#include "runtime/host/program_main.h"
#include "runtime/host/winmain.h"

namespace {

using childrun::ChildOptions;
using childrun::ChildResult;

// After every frame: the first frame of the promotion's state and of its
// browsing, and every 50th frame; from the frame PROMO_STOP_FRAME names
// (when set) the game is asked to end, as its exit does. The browser
// request is recorded, not run.
CHILD_SCENARIO(PromotionVisit) {
  plat::setSpawnFunction(
      [](const char* const* argv, void*) {
        childrun::reportValue("browser", argv[1] ? argv[1] : "");
        return true;
      },
      nullptr);
  const char* stop = std::getenv("PROMO_STOP_FRAME");
  static const long long stopFrame = stop ? std::atoll(stop) : -1;
  setFrameHook([](uint64_t frame) {
    static bool entered = false, browsing = false;
    if (!entered && cGame::s_state == cGame::kStatePromotion) {
      entered = true;
      childrun::reportValue("entered", (long long)frame);
    }
    if (entered && !browsing && XPR::s_pageState.load() == XPR::kPageBrowsing) {
      browsing = true;
      childrun::reportValue("browsing", (long long)frame);
    }
    if (frame % 50 == 0) childrun::reportValue("frame", (long long)frame);
    if (stopFrame >= 0 && (long long)frame >= stopFrame) cGame::s_runStatus.store(-1);
  });
  return programMain(argc, argv);
}

ChildResult visit(const std::string& keys, int frames, const std::string& stopFrame) {
  ChildOptions o;
  o.args = {"--headless", "--fixed-step", "--frames", std::to_string(frames), "--keys", keys,
            "--data", childrun::demoDataFolder()};
  if (!stopFrame.empty()) o.env.push_back({"PROMO_STOP_FRAME", stopFrame});
  return childrun::runScenario("PromotionVisit", o);
}

std::string script(const std::string& name) { return std::string(TEST_SCRIPTS_FOLDER) + "/" + name; }

uint32_t rgbAt(const PngImage& image, int x, int y) {
  const uint8_t* p = image.at(x, y);
  return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

}  // namespace

TEST(PromotionDemo, TheMainMenuEntryOpensThePromotionUprightInTheWindow) {
  // The script, with the picture of frame 300 taken; the game is then
  // ended by itself (frame 310) rather than by the frame limit.
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("promotion_page_" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(dir);
  const std::string png = dir + "/page.png", keys = dir + "/keys.txt";
  {
    std::ifstream in(script("promotion_page.keys"));
    ASSERT_TRUE(in) << script("promotion_page.keys");
    std::ofstream out(keys);
    out << in.rdbuf() << "300 png " << png << "\n";
  }
  ChildResult r = visit(keys, 2000, "310");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  ASSERT_FALSE(r.value("entered").empty()) << "the promotion never opened\n" << r.output;
  ASSERT_FALSE(r.value("browsing").empty()) << "the promotion never finished loading\n" << r.output;
  PngImage image;
  ASSERT_TRUE(readPng(png, &image)) << png;
  std::filesystem::remove_all(dir);
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 480);
  // Page point (px, py) is screen point (479 - py, px), which the window
  // shows at (px, py): the page's white background at both top corners.
  EXPECT_EQ(rgbAt(image, 10, 10), 0xFFFFFFu);
  EXPECT_EQ(rgbAt(image, 630, 10), 0xFFFFFFu);
  // Its left page arrow (two pages are offered) at the left edge's middle,
  // not the same upside down at the right's.
  int arrow = 0;
  for (int y = 225; y < 255; ++y)
    for (int x = 2; x < 30; ++x) arrow += rgbAt(image, x, y) != 0xFFFFFFu ? 1 : 0;
  EXPECT_GT(arrow, 40) << "no page arrow at the left edge";
}

TEST(PromotionDemo, SelectOnTheFirstPageOpensItsLinkAndEndsTheRun) {
  constexpr int kFrames = 100000;
  ChildResult r = visit(script("promotion_link.keys"), kFrames, "");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  ASSERT_FALSE(r.value("browsing").empty()) << "the promotion never finished loading\n" << r.output;
  EXPECT_EQ(r.value("browser"), "http://example.com/promo?id=101&item=01&lang=en") << r.output;
  // The program ended by itself, long before the frame limit.
  ASSERT_FALSE(r.value("frame").empty());
  EXPECT_LT(std::stoll(r.value("frame")), kFrames - 1) << r.output;
}
