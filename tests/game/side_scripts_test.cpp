// The side paths of the whole game, played on the demo data by the whole
// program in child processes (fixed step, a fresh user data folder):
// a life lost and play continued from the checkpoint, every life lost and
// the game over, the in-game menu's entries, the window losing and
// regaining the focus during play, a race lost, and the level select
// offering the saved progress to a second run.
//
// The input scripts are segments in tests/scripts/side/ (see
// whole_game.h), laid end to end; the scenarios report the game's own
// statics from the frame hook: every change of state in order ("state")
// and what each path must show at its turning points.
//
// With SIDE_TRACE=1 in the environment of the test a child also reports
// one line of the frame every frame ("t": state, level, hero, energy,
// lives, checkpoint, menu selection, craft and rival), and the test
// prints them: how the scripts were timed.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/cgame.h"
#include "game/demo_play.h"
#include "game/whole_game.h"
#include "host/child_process.h"
#include "platform/png_fixture.h"
#include "platform/video.h"
#include "runtime/array.h"
#include "runtime/host/program_main.h"
#include "runtime/host/winmain.h"
#include "world/actor.h"
#include "world/enemy.h"
#include "world/hero.h"

namespace {

constexpr jint kStateTitle = 3, kStateLoading = 4, kStateMainMenu = 6, kStateGameMenu = 11, kStateGameOptions = 12,
               kStateGameplay = 14, kStateLifeLost = 15, kStateRestart = 16, kStateLevelComplete = 19,
               kStateLevelSelect = 21, kStateTextPages = 26, kStateHelp = 29;

// ------------------------------------------------------------ in the child

cHero* hero() { return isNullRef(cGame::s_hero) ? nullptr : cGame::s_hero; }

// The checkpoint the save block holds (0: the level start's).
jint checkpointId() {
  ByteArray* b = cGame::s_saveBlock;
  return isNullRef(b) || !b->m_data ? -1 : cGame::getShort(b, cGame::kCheckpointIdByte);
}

// The rival racer; null outside a race.
cActor* rival() { return isNullRef(cGame::s_type21Actor) ? nullptr : cGame::s_type21Actor; }
cActor* craft() { return isNullRef(cGame::s_altPlayer) ? nullptr : cGame::s_altPlayer; }

// One line of what the frame shows (SIDE_TRACE).
void traceFrame(uint64_t frame) {
  static const bool on = std::getenv("SIDE_TRACE") != nullptr;
  if (!on) return;
  std::ostringstream line;
  line << frame << " st " << cGame::s_state << " lv " << cGame::s_level;
  if (cHero* h = hero())
    line << " hero " << (h->m_x >> 8) << ',' << (h->m_y >> 8) << " hs " << h->m_state << " en " << h->m_energy;
  line << " lives " << cHero::s_lives << " cp " << checkpointId() << " sel " << cGame::s_menuSelection;
  if (cActor* c = craft())
    line << " craft " << (c->m_x >> 8) << ',' << (c->m_y >> 8) << " v " << (c->m_velY >> 8) << " cs " << c->m_state;
  if (cActor* r = rival()) line << " rival " << (r->m_x >> 8) << ',' << (r->m_y >> 8) << " rs " << r->m_state;
  childrun::reportValue("t", line.str());
}

// Every change of state, in order; true on the frame of a change.
bool reportStateChange() {
  static jint last = -1;
  if (cGame::s_state == last) return false;
  last = cGame::s_state;
  childrun::reportValue("state", last);
  return true;
}

// The hero as play (re)starts: "x lives energy checkpoint".
void reportPlayStart() {
  cHero* h = hero();
  std::ostringstream v;
  v << (h ? h->m_x >> 8 : -1) << ' ' << cHero::s_lives << ' ' << (h ? h->m_energy : -1) << ' ' << checkpointId();
  childrun::reportValue("play", v.str());
}

// Level 0 with the hero brought down to one blow's worth of energy once
// the checkpoint is taken, so that the next blow of the rock crab costs a
// life: each entry into play reports the hero ("play"), the checkpoint
// held when a life is lost ("lostAt").
CHILD_SCENARIO(SideLivesLost) {
  setFrameHook([](uint64_t frame) {
    traceFrame(frame);
    const bool changed = reportStateChange();
    if (changed && cGame::s_state == kStateGameplay) reportPlayStart();
    if (changed && cGame::s_state == kStateLifeLost) childrun::reportValue("lostAt", checkpointId());
    cHero* h = hero();
    if (cGame::s_state == kStateGameplay && h && checkpointId() > 0 && h->m_energy > 5) h->m_energy = 5;
  });
  return programMain(argc, argv);
}

// The in-game menu's entries: each entry into play reports the hero's x
// ("play") and each opening of the menu the hero's x then ("menuAt");
// the help page shown ("page") and the sound option with the
// save block's copy of it ("sound": option byte) as they change.
CHILD_SCENARIO(SideGameMenu) {
  setFrameHook([](uint64_t frame) {
    traceFrame(frame);
    static jint page = -1, sound = -1, saved = -1;
    if (reportStateChange()) {
      if (cGame::s_state == kStateGameplay) reportPlayStart();
      if (cGame::s_state == kStateGameMenu && hero())
        childrun::reportValue("menuAt", std::to_string(hero()->m_x >> 8) + " " + std::to_string(checkpointId()));
    }
    if (cGame::s_state == kStateHelp && cGame::s_menuSelection != page) {
      page = cGame::s_menuSelection;
      childrun::reportValue("page", page);
    }
    if (cGame::s_state != kStateHelp) page = -1;
    ByteArray* block = cGame::s_saveBlock;
    const jint byte = isNullRef(block) || !block->m_data ? -1 : cGame::getByte(block, cGame::kSaveSoundByte);
    if (cGame::s_soundOn != sound || byte != saved) {
      sound = cGame::s_soundOn;
      saved = byte;
      childrun::reportValue("sound", std::to_string(sound) + " " + std::to_string(saved));
    }
  });
  return programMain(argc, argv);
}

// Waits until the game's paused flag reads `paused` (the host has called
// hideNotify or showNotify); false after five seconds.
bool awaitPaused(bool paused) {
  for (int k = 0; k < 5000; ++k) {
    if ((cGame::s_paused.load() != 0) == paused) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// The desktop's focus events of one case (SIDE_FOCUS), sent from a thread
// of their own: the game thread that runs the frame hook holds the lock
// the host's pause and resume take, and no frame is shown while the game
// is paused. The focus is lost and, once the game has paused, given back;
// with "lostTwice" lost once more while paused; with "minimised" the
// window is minimised, then restored and given the focus. "paused" and
// "resumed" report what the game did in between.
void sendFocusEvents(std::string which) {
  using plat::HostWindowEvent;
  const bool minimise = which == "minimised";
  plat::injectWindowEvent(minimise ? HostWindowEvent::Minimized : HostWindowEvent::FocusLost);
  childrun::reportValue("paused", awaitPaused(true) ? 1 : 0);
  if (which == "lostTwice") {
    plat::injectWindowEvent(HostWindowEvent::FocusLost);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (minimise) plat::injectWindowEvent(HostWindowEvent::Restored);
  plat::injectWindowEvent(HostWindowEvent::FocusGained);
  childrun::reportValue("resumed", awaitPaused(false) ? 1 : 0);
}

// Level 0 in play: the case's focus events on the first frame from 530
// in play, or with "page" on the first frame the tutorial's text page
// shows; with "again" the same once more on the first frame the in-game
// menu shows. Every change of state is reported; "play" as play resumes.
CHILD_SCENARIO(SideFocus) {
  setFrameHook([](uint64_t frame) {
    traceFrame(frame);
    static const std::string which = std::getenv("SIDE_FOCUS") ? std::getenv("SIDE_FOCUS") : "";
    static bool sent = false, again = false;
    if (reportStateChange() && cGame::s_state == kStateGameplay) reportPlayStart();
    const bool due =
        which == "page" ? cGame::s_state == kStateTextPages : frame >= 530 && cGame::s_state == kStateGameplay;
    if (!sent && due) {
      sent = true;
      std::thread(sendFocusEvents, which).detach();
    }
    if (sent && which == "again" && !again && cGame::s_state == kStateGameMenu) {
      again = true;
      std::thread(sendFocusEvents, which).detach();
    }
  });
  return programMain(argc, argv);
}

// Level 1, the first race, entered from the title as the level-complete
// board enters it (difficulty 1). Reported: every change of state, the
// craft's state as it changes ("craft"), the rival's y when the craft
// crosses the finish line ("rivalAt"), the lives and the craft's y as
// each race starts ("race").
CHILD_SCENARIO(SideRace) {
  setFrameHook([](uint64_t frame) {
    traceFrame(frame);
    static bool entered = false;
    static jint craftState = -1;
    static jint lastY = 1;
    if (!entered && cGame::s_state == kStateTitle) {
      entered = true;
      cGame::s_difficulty = 1;
      demoplay::enterLevelAsTheBoardDoes(1);
    }
    cActor* c = craft();
    if (reportStateChange() && cGame::s_state == kStateGameplay)
      childrun::reportValue("race", std::to_string(cHero::s_lives) + " " + std::to_string(c ? c->m_y >> 8 : -1));
    if (!c || cGame::s_state != kStateGameplay) return;
    if (c->m_state != craftState) {
      craftState = c->m_state;
      childrun::reportValue("craft", craftState);
    }
    if (lastY > 0 && c->m_y <= 0) {
      cActor* r = rival();
      childrun::reportValue("rivalAt", r ? r->m_y >> 8 : 99999);
    }
    lastY = c->m_y;
  });
  return programMain(argc, argv);
}

// Saved progress and the level select. With SIDE_BOARD=n the title's first
// frame is replaced by level n's complete board (difficulty 1), whose
// confirmation saves level n + 1 as the furthest and starts it. Reported:
// every change of state; the save block's furthest level as each level
// starts to play ("level": level, real-time flag, furthest); the level
// select's offer on entry ("offered": highest level, rows) and its first
// row shown as it scrolls ("scroll").
CHILD_SCENARIO(SideProgress) {
  setFrameHook([](uint64_t frame) {
    traceFrame(frame);
    static const char* board = std::getenv("SIDE_BOARD");
    static bool entered = false;
    static jint scroll = -1;
    static int selectFrames = 0;
    if (board && !entered && cGame::s_state == kStateTitle) {
      entered = true;
      demoplay::showBoardOf(jint(std::atoi(board)));
    }
    if (reportStateChange()) {
      if (cGame::s_state == kStateGameplay) {
        ByteArray* b = cGame::s_saveBlock;
        childrun::reportValue("level", std::to_string(cGame::s_level) + " " + std::to_string(cGame::s_realTimeLevel) +
                                           " " + std::to_string(cGame::getByte(b, cGame::kSaveLevelByte)));
      }
    }
    // The screen's enter step has run by its second frame.
    selectFrames = cGame::s_state == kStateLevelSelect ? selectFrames + 1 : 0;
    if (selectFrames == 2)
      childrun::reportValue("offered",
                            std::to_string(cGame::s_levelSelectCount) + " " + std::to_string(cGame::s_menuItemCount));
    if (selectFrames >= 2 && cGame::s_menuScroll != scroll) {
      scroll = cGame::s_menuScroll;
      childrun::reportValue("scroll", scroll);
    }
  });
  return programMain(argc, argv);
}

// ------------------------------------------------------------ in the test

using childrun::ChildOptions;
using childrun::ChildResult;

std::vector<int> statePath(const ChildResult& r) {
  std::vector<int> path;
  for (const std::string& v : r.values("state")) path.push_back(std::stoi(v));
  return path;
}

std::string pathText(const std::vector<int>& path) {
  std::ostringstream s;
  for (size_t k = 0; k < path.size(); ++k) s << (k ? " " : "") << path[k];
  return s.str();
}

// The states of `expected` appear in `path` in this order (others may lie
// between them).
::testing::AssertionResult passesThrough(const std::vector<int>& path, const std::vector<int>& expected) {
  size_t k = 0;
  for (int v : path)
    if (k < expected.size() && v == expected[k]) ++k;
  if (k == expected.size()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the state path " << pathText(path) << " does not pass through "
                                       << pathText(expected) << " in order";
}

long countOf(const std::vector<int>& path, int state) { return long(std::count(path.begin(), path.end(), state)); }

// A run of the side scripts laid end to end in the named scenario; png
// lines write into `folder` (made fresh).
struct SideRun {
  std::string folder;
  ChildResult result;
};

SideRun playSide(const std::string& scenario, const std::vector<std::string>& segments,
                 const std::vector<std::pair<std::string, std::string>>& env = {}, const std::string& home = "") {
  SideRun run;
  run.folder = demoplay::scratchFolder("side_" + scenario);
  std::vector<wholegame::Segment> parts;
  for (const std::string& s : segments)
    parts.push_back(wholegame::readSegment(std::string(TEST_SCRIPTS_FOLDER) + "/side/" + s));
  const std::string keys = run.folder + "/keys.txt";
  demoplay::writeScript(keys, wholegame::compose(parts, run.folder));
  ChildOptions o = demoplay::playOptions(wholegame::totalFrames(parts), keys);
  o.env = env;
  if (const char* trace = std::getenv("SIDE_TRACE")) o.env.push_back({"SIDE_TRACE", trace});
  o.folder = home;
  run.result = childrun::runScenario(scenario, o);
  if (std::getenv("SIDE_TRACE"))
    for (const std::string& t : run.result.values("t")) std::printf("%s\n", t.c_str());
  return run;
}

uint32_t rgbAt(const PngImage& image, int x, int y) {
  const uint8_t* p = image.at(x, y);
  return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// The pixels of the rectangle [x0, x1) x [y0, y1) in the band.
long inBand(const PngImage& image, int x0, int y0, int x1, int y1, const demoplay::ColourBand& band) {
  long n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += band.holds(image.at(x, y)) ? 1 : 0;
  return n;
}

// A capture of the run, 640 x 480.
void readCapture(const SideRun& run, const std::string& name, PngImage* image) {
  const std::string file = run.folder + "/" + name;
  ASSERT_TRUE(readPng(file, image)) << file << " was not written\n" << run.result.output;
  ASSERT_EQ(image->width, 640);
  ASSERT_EQ(image->height, 480);
}

// Colours of the screens around play: the menus' row buttons (pale blue),
// the hero's red shirt and cap, the dark outline of the texts.
constexpr demoplay::ColourBand kRowBlue{{0x80, 0xA8, 0xE8}, {0xA8, 0xC8, 0xFF}};
constexpr demoplay::ColourBand kShirtRed{{0xD0, 0, 0}, {0xFF, 0x60, 0x60}};
constexpr demoplay::ColourBand kDark{{0, 0, 0}, {0x60, 0x60, 0x80}};

}  // namespace

// Level 0 played into the rock crab until every life is gone (see
// SideLivesLost): three lives continued from the checkpoint, the last one
// ending the game, then a new game. One run serves the tests of the suite.
class SideLivesLost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_run = new SideRun(
        playSide("SideLivesLost", {"to_tutorial.keys", "past_tutorial.keys", "life_lost_shown.keys", "life_lost.keys",
                                   "life_lost.keys", "game_over.keys", "new_game_again.keys"}));
  }
  static void TearDownTestSuite() {
    if (s_run) std::filesystem::remove_all(s_run->folder);
    delete s_run;
    s_run = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(s_run, nullptr);
    ASSERT_EQ(s_run->result.exitCode, 0) << s_run->result.output;
  }

  // Each start of play: hero x, lives, energy.
  struct Start {
    int x, lives, energy;
  };
  static std::vector<Start> starts() {
    std::vector<Start> out;
    for (const std::string& v : s_run->result.values("play")) {
      Start st{};
      std::istringstream(v) >> st.x >> st.lives >> st.energy;
      out.push_back(st);
    }
    return out;
  }
  static SideRun* s_run;
};
SideRun* SideLivesLost::s_run = nullptr;

TEST_F(SideLivesLost, ALostLifeContinuesFromTheCheckpointWithOneLifeLess) {
  const ChildResult& r = s_run->result;
  // Level 0's start, back from the tutorial page, then three continues.
  const std::vector<Start> st = starts();
  ASSERT_GE(st.size(), 5u) << r.output;
  EXPECT_EQ(st[0].x, 200);
  EXPECT_EQ(st[0].lives, 4);
  EXPECT_TRUE(passesThrough(statePath(r), {kStateGameplay, kStateLifeLost, kStateRestart, kStateGameplay}));
  // Every life was lost past level 0's checkpoint (id 6): each continue
  // puts the hero back where it stood as it took that checkpoint, inside
  // the checkpoint's box (x 1240 to 1320), not at the level's start
  // (x 200), with full energy and one life less.
  const std::vector<std::string> lostAt = r.values("lostAt");
  ASSERT_EQ(lostAt.size(), 4u) << r.output;
  for (const std::string& id : lostAt) EXPECT_EQ(id, "6");
  for (int k = 2; k <= 4; ++k) {
    SCOPED_TRACE("continue " + std::to_string(k - 1));
    EXPECT_GE(st[k].x, 1240);
    EXPECT_LE(st[k].x, 1320);
    EXPECT_EQ(st[k].energy, 100);
    EXPECT_EQ(st[k].lives, 4 - (k - 1));
  }
  // The question: the hero above the text, and the yes and no rows.
  PngImage image;
  readCapture(*s_run, "continue.png", &image);
  if (HasFatalFailure()) return;
  EXPECT_EQ(rgbAt(image, 10, 10), 0xFFFFFFu);
  EXPECT_GT(inBand(image, 300, 160, 340, 240, kShirtRed), 100) << "no hero over the question";
  EXPECT_GT(inBand(image, 230, 255, 410, 285, kDark), 300) << "no question text";
  EXPECT_GT(inBand(image, 100, 300, 540, 350, kRowBlue), 10000) << "no yes row";
  EXPECT_GT(inBand(image, 100, 370, 540, 420, kRowBlue), 10000) << "no no row";

  // The HUD's lives: the picture at (5, 30) and "x4" before the loss, "x3"
  // after the continue: the digit's white letter changed, the "x" not.
  PngImage before;
  readCapture(*s_run, "before_loss.png", &before);
  readCapture(*s_run, "continued.png", &image);
  if (HasFatalFailure()) return;
  auto letter = [](const PngImage& im, int x, int y) {
    const uint8_t* p = im.at(x, y);
    return p[0] > 0xE0 && p[1] > 0xE0 && p[2] > 0xE0;
  };
  long x = 0, xDiffers = 0, digitDiffers = 0;
  for (int py = 32; py < 50; ++py) {
    for (int px = 92; px < 104; ++px) {
      x += letter(before, px, py) ? 1 : 0;
      xDiffers += letter(before, px, py) != letter(image, px, py) ? 1 : 0;
    }
    for (int px = 104; px < 120; ++px) digitDiffers += letter(before, px, py) != letter(image, px, py) ? 1 : 0;
  }
  EXPECT_GT(x, 20) << "no lives count in the HUD";
  EXPECT_EQ(xDiffers, 0);
  EXPECT_GT(digitDiffers, 10) << "the HUD's lives digit did not change";
  EXPECT_GT(inBand(image, 5, 30, 39, 60, kShirtRed), 40) << "no lives picture";
}

TEST_F(SideLivesLost, TheLastLifeEndsInTheGameOverAndAKeyReturnsToTheMainMenu) {
  const ChildResult& r = s_run->result;
  const std::vector<int> path = statePath(r);
  // Four lives lost; after the last one no continue: the game over, then
  // through the loading screen the main menu.
  EXPECT_EQ(countOf(path, kStateLifeLost), 4) << pathText(path);
  EXPECT_TRUE(passesThrough(path, {kStateLifeLost, kStateRestart, kStateLifeLost, kStateRestart, kStateLifeLost,
                                   kStateRestart, kStateLifeLost, kStateRestart, kStateLoading, kStateMainMenu}));
  // The screen: the hero and the text, no question rows.
  PngImage image;
  readCapture(*s_run, "game_over.png", &image);
  if (HasFatalFailure()) return;
  EXPECT_GT(inBand(image, 300, 160, 340, 240, kShirtRed), 100) << "no hero on the game-over screen";
  EXPECT_GT(inBand(image, 230, 255, 410, 285, kDark), 300) << "no game-over text";
  EXPECT_EQ(inBand(image, 100, 300, 540, 420, kRowBlue), 0) << "a continue question after the last life";
  // The key prompt under it blinks: shown in one of two pictures half a
  // second apart, not in the other.
  PngImage later;
  readCapture(*s_run, "game_over_blink.png", &later);
  if (HasFatalFailure()) return;
  const long prompt = inBand(image, 100, 395, 540, 425, kDark), laterPrompt = inBand(later, 100, 395, 540, 425, kDark);
  EXPECT_GT(std::max(prompt, laterPrompt), 200) << "no key prompt";
  EXPECT_EQ(std::min(prompt, laterPrompt), 0) << "the key prompt does not blink";
  // A new game from that menu starts level 0 with every life again.
  const std::vector<Start> st = starts();
  ASSERT_EQ(st.size(), 6u) << r.output;
  EXPECT_EQ(st[5].x, 200);
  EXPECT_EQ(st[5].lives, 4);
  EXPECT_EQ(st[5].energy, 100);
}

// Level 0 past its checkpoint with the in-game menu opened by the left
// soft key: options
// (sound switched off), back; help (a page on, two back, which wraps to
// the last page), back; restart, confirmed; the menu again and the right
// soft key back to play.
TEST(SideScripts, TheInGameMenuReachesOptionsHelpRestartAndBack) {
  SideRun run = playSide("SideGameMenu", {"to_tutorial.keys", "past_tutorial.keys", "game_menu.keys"});
  const ChildResult& r = run.result;
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(
      passesThrough(statePath(r), {kStateGameplay, kStateGameMenu, kStateGameOptions, kStateGameMenu, kStateHelp,
                                   kStateGameMenu, kStateGameplay, kStateGameMenu, kStateGameplay}));
  // Options: the sound goes off at once, and leaving the screen writes it
  // into the save block.
  EXPECT_EQ(r.values("sound"), (std::vector<std::string>{"1 -1", "1 1", "0 1", "0 0"})) << r.output;
  // Help: pages 1, 2, 1 and, one more back, the ninth.
  EXPECT_EQ(r.values("page"), (std::vector<std::string>{"0", "1", "0", "8"})) << r.output;
  // Play: level 0's start, back from the tutorial page (x 992), the
  // restart at the level's start with full energy and the checkpoint
  // taken before it forgotten, and after the last menu the hero where it
  // stood when the menu opened.
  const std::vector<std::string> play = r.values("play"), menuAt = r.values("menuAt");
  ASSERT_EQ(play.size(), 4u) << r.output;
  ASSERT_EQ(menuAt.size(), 4u) << r.output;
  EXPECT_EQ(play[0], "200 4 100 0");
  EXPECT_EQ(menuAt[0], "1273 6") << "the menu did not open with level 0's checkpoint taken";
  EXPECT_EQ(play[2], "200 4 100 0") << "the restart did not start the level afresh";
  EXPECT_NE(menuAt[3], "200 0") << "the hero did not walk after the restart";
  EXPECT_EQ(play[3], menuAt[3].substr(0, menuAt[3].find(' ')) + " 4 100 0") << "the hero moved while the menu was open";

  PngImage image;
  readCapture(run, "game_options.png", &image);
  if (HasFatalFailure()) return;
  // The options box (black border, white fill) with its two rows, over
  // the level with its HUD (the lives picture's red cap).
  EXPECT_EQ(rgbAt(image, 27, 240), 0x000000u);
  EXPECT_EQ(rgbAt(image, 40, 240), 0xFFFFFFu);
  EXPECT_GT(inBand(image, 100, 180, 540, 230, kRowBlue), 10000) << "no music row";
  EXPECT_GT(inBand(image, 100, 250, 540, 300, kRowBlue), 10000) << "no sound row";
  EXPECT_GT(inBand(image, 5, 30, 39, 60, kShirtRed), 40) << "no lives picture";

  readCapture(run, "help.png", &image);
  if (HasFatalFailure()) return;
  // The help page: black, its title, both page arrows (yellow), the
  // page's text, and the page number "9/9": its first digit drawn as its
  // last (page "1/9" would differ).
  constexpr demoplay::ColourBand kYellow{{0xF0, 0xD0, 0x20}, {0xFF, 0xF0, 0x60}};
  constexpr demoplay::ColourBand kWhite{{0xE0, 0xE0, 0xE0}, {0xFF, 0xFF, 0xFF}};
  EXPECT_EQ(rgbAt(image, 10, 240), 0x000000u);
  EXPECT_GT(inBand(image, 280, 5, 360, 40, kWhite), 200) << "no help title";
  EXPECT_GT(inBand(image, 230, 430, 262, 465, kYellow), 300) << "no left arrow";
  EXPECT_GT(inBand(image, 380, 430, 412, 465, kYellow), 300) << "no right arrow";
  EXPECT_GT(inBand(image, 150, 210, 530, 240, kWhite), 500) << "no page text";
  long lit = 0, differ = 0;
  for (int y = 441; y < 464; ++y)
    for (int x = 293; x < 310; ++x) {
      const bool a = rgbAt(image, x, y) != 0, b = rgbAt(image, x + 36, y) != 0;
      lit += a ? 1 : 0;
      differ += a != b ? 1 : 0;
    }
  EXPECT_GT(lit, 40) << "no page number";
  EXPECT_EQ(differ, 0) << "the page number is not 9/9";
  std::filesystem::remove_all(run.folder);
}

// The window loses the focus during play and gets it back: the game
// pauses, and its resume opens the in-game menu, once, whatever the
// desktop sent in between; from a text page the menu returns to the page.
TEST(SideScripts, AFocusLossDuringPlayOpensTheInGameMenuOnce) {
  struct Case {
    const char* which;
    std::vector<std::string> segments;
    int pauses;             // pauses and resumes of the game
    std::vector<int> tail;  // the state path's end
  };
  const std::vector<std::string> inPlay = {"to_tutorial.keys", "past_tutorial.keys", "focus_menu.keys"};
  const Case cases[] = {
      {"lost", inPlay, 1, {kStateGameplay, kStateGameMenu, kStateGameplay}},
      {"lostTwice", inPlay, 1, {kStateGameplay, kStateGameMenu, kStateGameplay}},
      {"minimised", inPlay, 1, {kStateGameplay, kStateGameMenu, kStateGameplay}},
      // Lost and regained again while the menu shows: still the one menu.
      {"again", inPlay, 2, {kStateGameplay, kStateGameMenu, kStateGameplay}},
      {"page",
       {"to_tutorial.keys", "focus_page.keys"},
       1,
       {kStateTextPages, kStateGameMenu, kStateTextPages, kStateGameplay}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.which);
    SideRun run = playSide("SideFocus", c.segments, {{"SIDE_FOCUS", c.which}});
    const ChildResult& r = run.result;
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.values("paused"), std::vector<std::string>(c.pauses, "1")) << r.output;
    EXPECT_EQ(r.values("resumed"), std::vector<std::string>(c.pauses, "1")) << r.output;
    const std::vector<int> path = statePath(r);
    EXPECT_EQ(countOf(path, kStateGameMenu), 1) << pathText(path);
    ASSERT_GE(path.size(), c.tail.size());
    EXPECT_EQ(std::vector<int>(path.end() - long(c.tail.size()), path.end()), c.tail) << pathText(path);
    if (c.tail[0] == kStateGameplay) {
      // The menu's box over the level, drawn after the resume.
      PngImage image;
      readCapture(run, "focus_menu.png", &image);
      if (HasFatalFailure()) return;
      EXPECT_EQ(rgbAt(image, 27, 240), 0x000000u);
      EXPECT_EQ(rgbAt(image, 40, 240), 0xFFFFFFu);
      EXPECT_GT(inBand(image, 100, 145, 540, 195, kRowBlue), 10000) << "no resume row";
    }
    std::filesystem::remove_all(run.folder);
  }
}

// The first race lost: the rival crosses the line first, the craft
// after it; the lost race costs a life (no level-complete board), and
// continuing races again from the start.
TEST(SideScripts, ARaceLostCostsALifeAndContinuingRacesAgain) {
  SideRun run = playSide("SideRace", {"race_lost.keys"});
  const ChildResult& r = run.result;
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // The craft: racing (1), lost (199), then racing again after the
  // restart; never won (200).
  EXPECT_EQ(r.values("craft"), (std::vector<std::string>{"1", "199", "0", "1"})) << r.output;
  const std::vector<std::string> rivalAt = r.values("rivalAt");
  ASSERT_EQ(rivalAt.size(), 1u) << r.output;
  EXPECT_LT(std::stoi(rivalAt[0]), 1) << "the rival had not finished when the craft did";
  const std::vector<int> path = statePath(r);
  EXPECT_TRUE(passesThrough(path, {kStateGameplay, kStateLifeLost, kStateRestart, kStateGameplay}));
  EXPECT_EQ(countOf(path, kStateLevelComplete), 0) << pathText(path);
  EXPECT_EQ(r.values("race"), (std::vector<std::string>{"4 36000", "3 36000"})) << r.output;

  PngImage image;
  readCapture(run, "race_lost.png", &image);
  if (HasFatalFailure()) return;
  // The lost-race text across the middle of the course (orange and
  // yellow letters) and the craft drifting off at the top (purple).
  constexpr demoplay::ColourBand kOrange{{0xF0, 0x70, 0x00}, {0xFF, 0xA0, 0x40}};
  constexpr demoplay::ColourBand kPurple{{0xA0, 0x20, 0xC0}, {0xC8, 0x40, 0xE8}};
  EXPECT_GT(inBand(image, 80, 225, 560, 252, kOrange), 1000) << "no lost-race text";
  EXPECT_GT(inBand(image, 300, 40, 640, 160, kPurple), 300) << "no craft near the top";
  // The continue question shows the craft, not the hero.
  readCapture(run, "race_continue.png", &image);
  if (HasFatalFailure()) return;
  EXPECT_GT(inBand(image, 280, 190, 360, 260, kPurple), 300) << "no craft over the question";
  EXPECT_GT(inBand(image, 100, 300, 540, 350, kRowBlue), 10000) << "no yes row";
  std::filesystem::remove_all(run.folder);
}

// A first run confirms level 2's complete board, which saves level 3 as
// the furthest reached; later runs in the same user folder find continue
// in the main menu, whose level select offers levels 0 to 3 and starts
// the one chosen.
TEST(SideScripts, TheLevelSelectOffersTheSavedProgress) {
  const std::string home = demoplay::scratchFolder("side_progress_home");
  SideRun first = playSide("SideProgress", {"board_confirmed.keys"}, {{"SIDE_BOARD", "2"}}, home);
  ASSERT_EQ(first.result.exitCode, 0) << first.result.output;
  EXPECT_EQ(first.result.values("level"), std::vector<std::string>{"3 0 3"}) << first.result.output;
  std::filesystem::remove_all(first.folder);

  struct Case {
    const char* choice;
    std::vector<std::string> scrolls;  // the first row shown, as it changes
    const char* level;                 // level, real-time flag, furthest
  };
  const Case cases[] = {
      {"select_race.keys", {"0"}, "1 1 3"},
      // Scrolled down as far as it goes: one row, to levels 1 to 3.
      {"select_last.keys", {"0", "1"}, "3 0 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    SideRun run = playSide("SideProgress", {"to_level_select.keys", c.choice}, {}, home);
    const ChildResult& r = run.result;
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(
        passesThrough(statePath(r), {kStateTitle, kStateMainMenu, kStateLevelSelect, kStateLoading, kStateGameplay}));
    EXPECT_EQ(r.value("offered"), "3 4") << "not levels 0 to 3\n" << r.output;
    EXPECT_EQ(r.values("scroll"), c.scrolls) << r.output;
    EXPECT_EQ(r.values("level"), std::vector<std::string>{c.level}) << r.output;
    if (c.scrolls.size() > 1) {
      // Three rows, the up arrow over them (yellow) and no down arrow
      // under them: nothing follows level 3.
      PngImage image;
      readCapture(run, "level_select.png", &image);
      if (HasFatalFailure()) return;
      constexpr demoplay::ColourBand kYellow{{0xF0, 0xD0, 0x20}, {0xFF, 0xF0, 0x60}};
      for (int y : {215, 285, 355}) EXPECT_GT(inBand(image, 100, y - 20, 540, y + 20, kRowBlue), 10000) << y;
      EXPECT_GT(inBand(image, 300, 160, 340, 190, kYellow), 100) << "no up arrow";
      EXPECT_EQ(inBand(image, 300, 380, 340, 410, kYellow), 0) << "a down arrow: more than levels 0 to 3";
    }
    std::filesystem::remove_all(run.folder);
  }
  std::filesystem::remove_all(home);
}
