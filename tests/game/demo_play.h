// Aids of the whole-program tests that play the demo data in a child
// process: entering a level as the level-complete board does, finding a
// figure by its colour in a captured picture, scratch folders and scripts.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "game/cgame.h"
#include "world/hero.h"
#include "host/child_process.h"
#include "platform/png_fixture.h"

namespace demoplay {

constexpr jint kStateTitle = 3, kStateLoading = 4, kStateGameplay = 14, kStateLevelComplete = 19;

// Loads `level` and starts its play (state 14 after the loading screen)
// the way the level-complete board starts the next level.
inline void enterLevelAsTheBoardDoes(jint level) {
  cGame::setLevel(level);
  cGame::s_levelContinued = 0;
  cGame::s_loadingPhase = cGame::kPhaseLevel;
  cGame::s_targetState = kStateGameplay;
  cGame::setState(kStateLoading);
}

// Shows level `level`'s complete board as a new game on difficulty 1 with
// four lives meets it, so that what follows the board can be played from
// the title. A board reached in play has no transition left running: the
// title's closing one would hold the board's confirmation back.
inline void showBoardOf(jint level) {
  cGame::s_difficulty = 1;
  cHero::s_lives = 4;
  cGame::setLevel(level);
  cGame::setState(kStateLevelComplete);
  cGame::s_transitionTime = 0;
  cGame::s_transitionDir = 0;
}

// A colour band: the red, green and blue ranges (inclusive) a figure's
// colour takes as the 16-bit screen gives it back.
struct ColourBand {
  int lo[3], hi[3];
  bool holds(const uint8_t* p) const {
    for (int k = 0; k < 3; ++k)
      if (p[k] < lo[k] || p[k] > hi[k]) return false;
    return true;
  }
};

// The centre of the picture's pixels in the band; false with fewer than
// `least` of them (too few for the figure).
inline bool bandCentre(const PngImage& image, const ColourBand& band, long least, double* x, double* y = nullptr) {
  long n = 0;
  double sx = 0, sy = 0;
  for (int py = 0; py < image.height; ++py)
    for (int px = 0; px < image.width; ++px)
      if (band.holds(image.at(px, py))) {
        ++n;
        sx += px;
        sy += py;
      }
  if (n < least) return false;
  *x = sx / double(n);
  if (y) *y = sy / double(n);
  return true;
}

// A fresh folder under the temporary folder, named for this process.
inline std::string scratchFolder(const std::string& name) {
  const std::string dir =
      (std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(dir);
  return dir;
}

// The options of a headless run of `frames` frames with the fixed step on
// the demo data: the input script `keys` when given, the last frame's
// picture into `lastPng` when given.
inline childrun::ChildOptions playOptions(int frames, const std::string& keys = "", const std::string& lastPng = "") {
  childrun::ChildOptions o;
  o.args = {"--headless", "--fixed-step", "--frames", std::to_string(frames), "--data", childrun::demoDataFolder()};
  if (!keys.empty()) o.args.insert(o.args.end(), {"--keys", keys});
  if (!lastPng.empty()) o.args.insert(o.args.end(), {"--frame-png", lastPng});
  return o;
}

inline void writeScript(const std::string& file, const std::string& text) {
  std::FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr) << file;
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

}  // namespace demoplay
