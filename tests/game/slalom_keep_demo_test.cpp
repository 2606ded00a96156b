// Levels 7 and 8 of the demo data played by their whole-game segments
// (tests/scripts/whole_game/07_level7.keys and 08_level8.keys), each from
// the previous level's complete board as the whole game meets it, in a
// child process with the fixed step. The board is put up on the title
// screen at one of two frames, so that a segment is seen to hold when the
// game reaches it a little earlier or later.
//
// Level 7, the slalom: the craft crosses every wall of mines through its
// opening (the walls close the left and the right in turn), is never hit,
// and crosses the finish before the rival.
// Level 8, the keep: every fall is a glide; the ledge lifts the hero onto
// the block a jump cannot reach; the keep's wall holds the glider back
// over the far bank; the dark gateway hides the backdrop once the hero is
// in it; the checkpoint is saved on the way; the door ends the level.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "game/cgame.h"
#include "game/demo_play.h"
#include "game/whole_game.h"
#include "host/child_process.h"
#include "runtime/host/program_main.h"
#include "runtime/host/winmain.h"
#include "world/actor.h"
#include "world/hero.h"

namespace {

constexpr jint kStateLevelComplete = 19;
constexpr int kCraftHurt = 5, kCraftWon = 200;
constexpr int kHeroFall = 3, kHeroGlide = 105, kHeroLifted = 131;
constexpr int kCheckpointId = 5;

long envNumber(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

// On the title screen's frame SEG_BOARD_FRAME: the complete board of level
// SEG_BOARD_LEVEL with difficulty 1 and four lives. After every frame from
// there: the frame, state, level, the hero (x y state, or - - -), the
// craft (x y state, or - - -), the rival's y (or -), whether the
// backdrop is hidden and the checkpoint id the save block holds.
CHILD_SCENARIO(SegmentPlay) {
  setFrameHook([](uint64_t frame) {
    static const long boardFrame = envNumber("SEG_BOARD_FRAME", 200);
    static const long boardLevel = envNumber("SEG_BOARD_LEVEL", 0);
    if (long(frame) == boardFrame && cGame::s_state == demoplay::kStateTitle) {
      demoplay::showBoardOf(jint(boardLevel));
    }
    if (long(frame) < boardFrame) return;
    std::ostringstream line;
    line << frame << ' ' << cGame::s_state << ' ' << cGame::s_level;
    if (cHero* h = cGame::s_hero)
      line << ' ' << (h->m_x >> 8) << ' ' << (h->m_y >> 8) << ' ' << h->m_state;
    else
      line << " - - -";
    if (cActor* c = cGame::s_altPlayer)
      line << ' ' << (c->m_x >> 8) << ' ' << (c->m_y >> 8) << ' ' << c->m_state;
    else
      line << " - - -";
    if (cActor* r = cGame::s_type21Actor)
      line << ' ' << (r->m_y >> 8);
    else
      line << " -";
    line << ' ' << int(cGame::s_backdropHidden) << ' '
         << (cGame::s_saveBlock ? cGame::getShort(cGame::s_saveBlock, cGame::kCheckpointIdByte) : -1);
    childrun::reportValue("f", line.str());
  });
  return programMain(argc, argv);
}

// A frame as reported; absent racers or hero read as kNone.
constexpr int kNone = -1000000;
struct Frame {
  int frame = 0, state = 0, level = 0;
  int heroX = kNone, heroY = kNone, heroState = kNone;
  int craftX = kNone, craftY = kNone, craftState = kNone;
  int rivalY = kNone;
  int dark = 0;
  int checkpoint = 0;
};

int field(std::istringstream& in) {
  std::string w;
  in >> w;
  return w == "-" || w.empty() ? kNone : std::atoi(w.c_str());
}

struct Playback {
  std::vector<Frame> frames;  // from the board frame on, frames counted from the segment's start
  int length = 0;             // the segment's
  std::string output;
};

// Plays segment `file` from level boardLevel's board put up at frame
// boardFrame.
Playback play(const std::string& file, int boardLevel, int boardFrame) {
  const wholegame::Segment segment = wholegame::readSegment(std::string(TEST_SCRIPTS_FOLDER) + "/whole_game/" + file);
  wholegame::Segment leadIn;
  leadIn.name = "lead-in";
  leadIn.length = boardFrame;
  const std::string dir = demoplay::scratchFolder("segment_play");
  demoplay::writeScript(dir + "/keys.txt", wholegame::compose({leadIn, segment}, dir));
  childrun::ChildOptions o = demoplay::playOptions(boardFrame + segment.length, dir + "/keys.txt");
  o.env = {{"SEG_BOARD_FRAME", std::to_string(boardFrame)}, {"SEG_BOARD_LEVEL", std::to_string(boardLevel)}};
  o.timeoutMs = 180000;
  childrun::ChildResult r = childrun::runScenario("SegmentPlay", o);
  Playback run;
  run.length = segment.length;
  run.output = r.output;
  EXPECT_EQ(r.exitCode, 0) << r.output;
  for (const std::string& v : r.values("f")) {
    std::istringstream in(v);
    Frame f;
    in >> f.frame >> f.state >> f.level;
    f.frame -= boardFrame;
    f.heroX = field(in), f.heroY = field(in), f.heroState = field(in);
    f.craftX = field(in), f.craftY = field(in), f.craftState = field(in);
    f.rivalY = field(in);
    f.dark = field(in);
    f.checkpoint = field(in);
    run.frames.push_back(f);
  }
  std::filesystem::remove_all(dir);
  return run;
}

// The first frame showing level `level`'s board; -1 if none.
int boardAt(const Playback& run, int level) {
  for (const Frame& f : run.frames)
    if (f.state == kStateLevelComplete && f.level == level) return f.frame;
  return -1;
}

class SegmentPlayTest : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(SegmentPlayTest, TheSlalomIsWonThroughEveryWallsOpeningWithoutAHit) {
  const Playback run = play("07_level7.keys", 6, GetParam());
  ASSERT_FALSE(run.frames.empty()) << run.output;
  // The walls of the course: every 900 px from y 34400 up to 2000, the
  // first open on the left (x below 430), the next on the right (x above
  // 590), and so on.
  std::vector<int> walls;
  for (int y = 34400; y >= 2000; y -= 900) walls.push_back(y);
  size_t next = 0;
  const Frame* won = nullptr;
  const Frame* last = nullptr;
  for (const Frame& f : run.frames) {
    if (f.level != 7 || f.craftState == kNone) continue;
    ASSERT_NE(f.craftState, kCraftHurt) << "the craft was hit at frame " << f.frame << ", x " << f.craftX << " y "
                                        << f.craftY;
    // The craft's x as it crosses a wall's row.
    while (next < walls.size() && last && last->craftY > walls[next] && f.craftY <= walls[next]) {
      SCOPED_TRACE("wall at y " + std::to_string(walls[next]));
      if (next % 2 == 0) {
        EXPECT_LT(f.craftX, 430) << "frame " << f.frame;
      } else {
        EXPECT_GT(f.craftX, 590) << "frame " << f.frame;
      }
      ++next;
    }
    if (!won && f.craftState == kCraftWon) won = &f;
    last = &f;
  }
  EXPECT_EQ(next, walls.size()) << "walls crossed";
  ASSERT_NE(won, nullptr) << "the craft did not win";
  EXPECT_GE(won->rivalY, 1) << "the rival finished first";
  // The board shows with time to spare before the segment ends.
  const int board = boardAt(run, 7);
  ASSERT_GT(board, 0);
  EXPECT_LE(board, run.length - 30);
}

TEST_P(SegmentPlayTest, TheKeepIsCrossedGlidingAndTheDoorEndsIt) {
  const Playback run = play("08_level8.keys", 7, GetParam());
  ASSERT_FALSE(run.frames.empty()) << run.output;
  const Frame* lifted = nullptr;
  const Frame* onBlock = nullptr;
  const Frame* prev = nullptr;
  int checkpointX = -1;
  int glides = 0, darkFrom = -1, darkX = -1, walledFrom = -1, walledMaxX = -1;
  for (const Frame& f : run.frames) {
    if (f.level != 8 || f.state != demoplay::kStateGameplay || f.heroState == kNone) {
      prev = nullptr;
      continue;
    }
    // Every fall is a glide: never the plain fall, and off the ground the
    // hero sinks only gliding (the frame it lands shows it on the ground).
    EXPECT_NE(f.heroState, kHeroFall) << "frame " << f.frame;
    const bool grounded = f.heroState == 0 || f.heroState == 1 || (f.heroState >= 101 && f.heroState <= 104);
    if (prev && f.heroY > prev->heroY && !grounded && f.heroState != kHeroLifted) {
      EXPECT_EQ(f.heroState, kHeroGlide) << "sinking at frame " << f.frame << " y " << f.heroY;
    }
    if (f.heroState == kHeroGlide && prev && prev->heroState != kHeroGlide) ++glides;
    if (!lifted && f.heroState == kHeroLifted) lifted = &f;
    // On the block's top (480 to 600, y 280) once lifted.
    if (lifted && !onBlock && f.heroState != kHeroLifted && f.heroY < 300) onBlock = &f;
    // The keep's wall (x 1120 to 1200) holds the hero back once it is in.
    if (walledFrom < 0 && f.heroX >= 1120 && f.heroX <= 1200) walledFrom = f.frame;
    if (walledFrom >= 0 && f.heroX > walledMaxX) walledMaxX = f.heroX;
    // The gateway (from x 1120) hides the backdrop from the hero's entry
    // on, not before.
    if (f.dark && darkFrom < 0) {
      darkFrom = f.frame;
      darkX = f.heroX;
    }
    // The checkpoint (id 5, x 700 to 780) is saved on the way.
    if (checkpointX < 0 && f.checkpoint == kCheckpointId) checkpointX = f.heroX;
    prev = &f;
  }
  EXPECT_GE(checkpointX, 680) << "checkpoint " << kCheckpointId << " saved at x " << checkpointX;
  ASSERT_NE(lifted, nullptr) << "the ledge never lifted the hero";
  ASSERT_NE(onBlock, nullptr) << "not on the block after the ledge";
  EXPECT_GE(onBlock->heroX, 480);
  EXPECT_LE(onBlock->heroX, 600);
  // Glides from the ground or a jump: the jump's end by the block, off the
  // block, off the moat's edge.
  EXPECT_GE(glides, 3);
  // Held back at the wall's edge (x 1200) before each step of its own.
  ASSERT_GE(walledFrom, 0) << "never over the far bank";
  EXPECT_LE(walledMaxX, 1200 + 20);
  ASSERT_GE(darkFrom, 0) << "the gateway never hid the backdrop";
  EXPECT_GE(darkX, 1100) << "dark from frame " << darkFrom;
  const int board = boardAt(run, 8);
  ASSERT_GT(board, 0) << "the door did not end the level";
  EXPECT_LE(board, run.length - 30);
}

// The board at the trace's default frame and 37 frames later.
INSTANTIATE_TEST_SUITE_P(BoardFrames, SegmentPlayTest, ::testing::Values(200, 237));
