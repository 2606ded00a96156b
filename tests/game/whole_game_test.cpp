// The whole game played on the demo data in a child process, as a player
// meets it: the segments of tests/scripts/whole_game/ (one a level, see
// whole_game.h) laid end to end into one input script, played with the
// fixed step in a fresh user folder from the title through every level,
// the credits and the promotion offer back to the main menu. Checked: the
// path of states and levels the game's statics take, the saved record a
// second start reads back, and pictures captured on the way; two runs
// give the same path and the same pictures.
#include "game/whole_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "game/cgame.h"
#include "game/demo_play.h"
#include "host/child_process.h"
#include "platform/png_fixture.h"
#include "runtime/host/program_main.h"
#include "runtime/host/winmain.h"
#include "runtime/memory_manager.h"
#include "world/hero.h"

namespace {

constexpr jint kStateGameplay = 14, kStateMainMenu = 6, kStateOptions = 8, kStateLifeLost = 15, kStateCredits = 18,
               kStateLevelComplete = 19, kStatePromotionOffer = 30;

// Every change of state or level: "frame state:level"; on each board the
// level it completes with the lives and score it shows.
CHILD_SCENARIO(WholeGame) {
  setFrameHook([](uint64_t frame) {
    static jint lastState = -1, lastLevel = -1;
    if (cGame::s_state == lastState && cGame::s_level == lastLevel) return;
    childrun::reportValue(
        "path", std::to_string(frame) + " " + std::to_string(cGame::s_state) + ":" + std::to_string(cGame::s_level));
    if (cGame::s_state == kStateLevelComplete && lastState != kStateLevelComplete)
      childrun::reportValue("board", std::to_string(cGame::s_level) + " lives " + std::to_string(cHero::s_lives));
    if (cGame::s_state == kStateGameplay && lastState != kStateGameplay)
      childrun::reportValue("heaps", std::to_string(cGame::s_level) + " " +
                                         std::to_string(MemoryManager::processObjectHeap()->heapUsed()) + " " +
                                         std::to_string(MemoryManager::processDataHeap()->heapUsed()));
    lastState = cGame::s_state;
    lastLevel = cGame::s_level;
  });
  return programMain(argc, argv);
}

// The stored record as the next start reads it: bytes 0, 2, 3, 7 and 10.
CHILD_SCENARIO(WholeGameRecord) {
  setFrameHook([](uint64_t) {
    static bool reported = false;
    if (reported || cGame::s_state != demoplay::kStateTitle) return;
    reported = true;
    std::string bytes;
    for (jint b : {0, cGame::kSaveMusicByte, cGame::kSaveSoundByte, cGame::kSaveLevelByte, cGame::kSaveDifficultyByte})
      bytes += (bytes.empty() ? "" : " ") + std::to_string(cGame::getByte(cGame::s_saveBlock, b));
    childrun::reportValue("record", bytes);
  });
  return programMain(argc, argv);
}

std::vector<wholegame::Segment> segments() {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(std::string(TEST_SCRIPTS_FOLDER) + "/whole_game"))
    if (e.path().extension() == ".keys") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  std::vector<wholegame::Segment> out;
  for (const std::string& f : files) out.push_back(wholegame::readSegment(f));
  return out;
}

struct Playthrough {
  childrun::ChildResult result;
  std::vector<std::string> path;
  std::string folder;  // the run's scratch folder: keys, pictures, user folder
};

// Plays the composed script in a fresh folder `name`.
Playthrough play(const std::vector<wholegame::Segment>& parts, const std::string& name) {
  Playthrough run;
  run.folder = demoplay::scratchFolder(name);
  std::filesystem::create_directories(run.folder + "/home");
  const std::string keys = run.folder + "/keys.txt";
  std::ofstream(keys) << wholegame::compose(parts, run.folder);
  childrun::ChildOptions o = demoplay::playOptions(wholegame::totalFrames(parts), keys);
  o.folder = run.folder + "/home";
  o.timeoutMs = 1100000;
  run.result = childrun::runScenario("WholeGame", o);
  run.path = run.result.values("path");
  return run;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// The (state, level) pairs of a path without their frames.
std::vector<std::string> stepsOf(const std::vector<std::string>& path) {
  std::vector<std::string> out;
  for (const std::string& p : path) out.push_back(p.substr(p.find(' ') + 1));
  return out;
}

// Whether `wanted` appears in `steps` in its order (others between).
bool followsInOrder(const std::vector<std::string>& steps, const std::vector<std::string>& wanted,
                    std::string* missing) {
  size_t k = 0;
  for (const std::string& s : steps)
    if (k < wanted.size() && s == wanted[k]) ++k;
  if (k < wanted.size()) *missing = wanted[k];
  return k == wanted.size();
}

std::string fileBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A check on a captured picture: how many pixels of a rectangle
// (inclusive) fall in a colour band.
struct PixelCheck {
  const char* png;
  int x0, y0, x1, y1;
  demoplay::ColourBand band;
  long least, most;
  const char* what;
};

constexpr long kAny = 1L << 30;
constexpr demoplay::ColourBand exactly(uint32_t rgb) {
  return {{int(rgb >> 16), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)},
          {int(rgb >> 16), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)}};
}
constexpr demoplay::ColourBand kNearWhite{{0xD1, 0xD1, 0xD1}, {0xFF, 0xFF, 0xFF}};

const PixelCheck kPixelChecks[] = {
    // Level 0 in play after the crab's blow: the HUD's heart and its
    // energy figure "95%" (three glyphs: nothing where a fourth would be),
    // the crab on the plateau.
    {"hud0.png", 185, 42, 185, 42, exactly(0xF74142), 1, 1, "the HUD's heart"},
    {"hud0.png", 210, 30, 249, 53, kNearWhite, 150, kAny, "the energy figure's digits"},
    {"hud0.png", 252, 30, 271, 53, kNearWhite, 0, 0, "a fourth glyph after \"95%\""},
    {"hud0.png", 90, 280, 179, 344, {{0x91, 0x41, 0}, {0xCF, 0x7F, 0x4F}}, 500, kAny, "the rock crab"},
    // Level 0's complete board: its box, its title, the red figures of
    // the time, the time bonus and the total.
    {"board0.png", 27, 240, 27, 240, exactly(0x000000), 1, 1, "the board's border"},
    {"board0.png", 40, 240, 40, 240, exactly(0xFFFFFF), 1, 1, "the board's fill (left)"},
    {"board0.png", 600, 240, 600, 240, exactly(0xFFFFFF), 1, 1, "the board's fill (right)"},
    {"board0.png", 200, 130, 439, 161, {{0, 0, 0}, {0x3F, 0x4F, 0x6F}}, 800, kAny, "the board's title"},
    {"board0.png", 480, 166, 577, 185, {{0xB1, 0, 0}, {0xFF, 0x5F, 0x4F}}, 150, kAny, "the time's figure"},
    {"board0.png", 480, 196, 577, 215, {{0xB1, 0, 0}, {0xFF, 0x5F, 0x4F}}, 150, kAny, "the time bonus's figure"},
    {"board0.png", 480, 286, 577, 305, {{0xB1, 0, 0}, {0xFF, 0x5F, 0x4F}}, 150, kAny, "the total's figure"},
    // Level 1 mid-race: the craft, the rival ahead of it, sky and water.
    {"race1.png", 340, 330, 429, 399, {{0x81, 0, 0xB1}, {0xDF, 0x6F, 0xFF}}, 500, kAny, "the craft"},
    {"race1.png", 290, 250, 359, 299, {{0xD1, 0x51, 0}, {0xFF, 0xB7, 0x5F}}, 200, kAny, "the rival"},
    {"race1.png", 50, 150, 50, 150, exactly(0x9CCBF7), 1, 1, "the sky"},
    {"race1.png", 320, 420, 320, 420, exactly(0x2969B5), 1, 1, "the water"},
    // The credits scrolling up from the bottom: the first line's letters,
    // black between lines and above the text, the soft key's corner.
    {"credits.png", 250, 188, 250, 188, exactly(0xFFFFFF), 1, 1, "the credits' first letter"},
    {"credits.png", 320, 300, 320, 300, exactly(0x000000), 1, 1, "the gap between lines"},
    {"credits.png", 0, 0, 639, 149, exactly(0x000000), 640L * 150, kAny, "black above the text"},
    {"credits.png", 600, 450, 600, 450, exactly(0x183473), 1, 1, "the soft key's corner"},
};

bool sanitizedBuild() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return true;
#else
  return false;
#endif
}

}  // namespace

TEST(WholeGame, FromTheTitleThroughEveryLevelToTheCreditsAndBackToTheMainMenu) {
  std::vector<wholegame::Segment> parts;
  ASSERT_NO_THROW(parts = segments());
  ASSERT_GE(parts.size(), 2u);

  // Two runs at once (one under the sanitizers, where a run is slow).
  auto second =
      sanitizedBuild() ? std::future<Playthrough>() : std::async(std::launch::async, play, parts, "whole_game_b");
  Playthrough first = play(parts, "whole_game_a");
  const std::string path = joined(first.path);
  ASSERT_EQ(first.result.exitCode, 0) << first.result.output.substr(0, 20000);
  ASSERT_FALSE(first.result.timedOut);

  // The state path: the front end, every level played and completed in
  // order, the credits, the offer and the main menu.
  std::vector<std::string> wanted = {"3:0", "6:0", "27:0", "28:0", "14:0", "19:0"};
  for (int level = 1; level <= 9; ++level) {
    wanted.push_back("14:" + std::to_string(level));
    wanted.push_back("19:" + std::to_string(level));
  }
  for (jint s : {kStateCredits, kStatePromotionOffer, kStateMainMenu, kStateOptions, kStateMainMenu})
    wanted.push_back(std::to_string(s) + ":9");
  const std::vector<std::string> steps = stepsOf(first.path);
  std::string missing;
  EXPECT_TRUE(followsInOrder(steps, wanted, &missing)) << "the path never reached " << missing << "; it went\n"
                                                       << path << first.result.output.substr(0, 4000);
  for (const std::string& s : steps)
    EXPECT_NE(s.substr(0, s.find(':')), std::to_string(kStateLifeLost)) << "a life was lost on the way:\n" << path;
  EXPECT_EQ(first.result.values("board").size(), 10u)
      << joined(first.result.values("board")) << "heaps at each level's start (level, object, data):\n"
      << joined(first.result.values("heaps"));

  // Nothing ran out of room: every allocation of the data heap (level
  // packs, the images kept of the sprites' frames) was met all the way.
  const size_t failed = first.result.output.find("totalFragmentSizeNeeded");
  EXPECT_EQ(failed, std::string::npos) << "the data heap ran out:\n"
                                       << first.result.output.substr(failed == std::string::npos ? 0 : failed, 400);

  // The stored record, read by a second start in the same user folder.
  childrun::ChildOptions o = demoplay::playOptions(200);
  o.folder = first.folder + "/home";
  childrun::ChildResult record = childrun::runScenario("WholeGameRecord", o);
  ASSERT_EQ(record.exitCode, 0) << record.output;
  // Valid, the music on, the sound effects off as the last options screen
  // left them, furthest level 9, difficulty 1.
  EXPECT_EQ(record.value("record"), "1 1 0 9 1") << record.output;

  for (const PixelCheck& c : kPixelChecks) {
    PngImage image;
    const std::string file = first.folder + "/" + c.png;
    if (!readPng(file, &image)) {
      ADD_FAILURE() << "no picture " << file;
      continue;
    }
    long n = 0;
    for (int y = c.y0; y <= c.y1; ++y)
      for (int x = c.x0; x <= c.x1; ++x)
        if (c.band.holds(image.at(x, y))) ++n;
    EXPECT_TRUE(n >= c.least && n <= c.most)
        << c.png << ": " << c.what << ": " << n << " pixels in (" << c.x0 << ", " << c.y0 << ") - (" << c.x1 << ", "
        << c.y1 << "), wanted " << c.least << " to " << (c.most == kAny ? std::string("any") : std::to_string(c.most));
  }

  if (second.valid()) {
    Playthrough again = second.get();
    ASSERT_EQ(again.result.exitCode, 0) << again.result.output.substr(0, 20000);
    EXPECT_EQ(joined(again.path), path) << "the second run went another way";
    for (const char* png : {"hud0.png", "board0.png", "race1.png", "credits.png"})
      EXPECT_EQ(fileBytes(again.folder + "/" + png), fileBytes(first.folder + "/" + png)) << png << " differs";
    std::filesystem::remove_all(again.folder);
  }
  std::filesystem::remove_all(first.folder);
}
