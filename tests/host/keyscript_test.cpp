// Input scripts (--keys) and the fixed frame clock (--fixed-step): the
// reader's table of good and malformed lines, and whole program runs (child
// processes) in which scripted keys and stylus events reach the displayable
// on the frames they name, the same in two runs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/child_process.h"
#include "platform/clock.h"
#include "platform/keyscript.h"
#include "platform/thread.h"
#include "platform/png_fixture.h"
#include "platform/video.h"
#include "runtime/host/program_main.h"
#include "runtime/host/winmain.h"
#include "shell_fixture.h"

using namespace plat;
using childrun::ChildOptions;
using childrun::ChildResult;

namespace {

// ------------------------------------------------------------- reader

using Kind = ScriptEvent::Kind;

// One script line and the event it must become. Fields that a kind doesn't use are expected at
// their defaults: empty text for stylus events, zero coordinates for keys and captures.
struct Good {
  const char* line;
  uint64_t frame;
  Kind kind;
  const char* text;
  int x, y;
};

TEST(KeyScriptReader, ReadsEveryKindOfLine) {
  const Good cases[] = {
      {"10 key 5 down", 10, Kind::KeyDown, "5", 0, 0},
      {"12 key Keypad 5 up", 12, Kind::KeyUp, "Keypad 5", 0, 0},
      {"12 key  keypad\t5   up", 12, Kind::KeyUp, "keypad 5", 0, 0},  // spaces between the name's words
      {"13 key return down", 13, Kind::KeyDown, "return", 0, 0},
      {"13 key F1 up", 13, Kind::KeyUp, "F1", 0, 0},
      {"  3\tpress 0 479  ", 3, Kind::Press, "", 0, 479},
      {"3 drag 639 0", 3, Kind::Drag, "", 639, 0},
      {"4 release 32767 2", 4, Kind::Release, "", 32767, 2},
      {"5 png out dir/frame 5.png  ", 5, Kind::Png, "out dir/frame 5.png", 0, 0},
      {"4294967296 key A down", 4294967296ull, Kind::KeyDown, "A", 0, 0},
  };
  // Each line is parsed as a script of its own, which is why the event's line number is 1 in each
  // case. The assertions on the result and the size come first because events[0] is read after
  // them.
  for (const Good& c : cases) {
    std::vector<ScriptEvent> events;
    ScriptError e;
    ASSERT_TRUE(parseKeyScript(c.line, &events, &e)) << c.line << ": " << describe(e);
    ASSERT_EQ(events.size(), 1u) << c.line;
    EXPECT_EQ(events[0].frame, c.frame) << c.line;
    EXPECT_EQ(events[0].kind, c.kind) << c.line;
    EXPECT_EQ(events[0].text, c.text) << c.line;
    EXPECT_EQ(events[0].x, c.x) << c.line;
    EXPECT_EQ(events[0].y, c.y) << c.line;
    EXPECT_EQ(events[0].line, 1) << c.line;
  }
}

TEST(KeyScriptReader, SkipsCommentsAndBlankLinesAndKeepsTheOrderWithinAFrame) {
  std::vector<ScriptEvent> events;
  ScriptError e;
  ASSERT_TRUE(parseKeyScript("# pressing five\r\n\r\n   \n10 key 5 down\r\n10 key 5 up\n  # indented\n12 png a.png",
                             &events, &e))
      << describe(e);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, Kind::KeyDown);
  EXPECT_EQ(events[0].line, 4);
  EXPECT_EQ(events[1].kind, Kind::KeyUp);
  EXPECT_EQ(events[1].line, 5);
  EXPECT_EQ(events[2].text, "a.png") << "the line end's \\r is not part of the name";
  EXPECT_EQ(events[2].line, 7);
  // The vector still holds the three events from above, so this also checks that an empty text is
  // valid and clears what the caller passed in.
  EXPECT_TRUE(parseKeyScript("", &events, &e));
  EXPECT_TRUE(events.empty());
}

// A malformed line and a piece of the message it must produce.
struct Bad {
  const char* line;
  const char* says;
};

TEST(KeyScriptReader, RefusesAMalformedLineNamingItsNumber) {
  const Bad cases[] = {
      {"9 key Foo down", "unknown key name \"Foo\""},
      {"9 key Escape down", "is not one the device gets"},  // stays with the desktop
      {"9 key Space down", "is not one the device gets"},
      {"x key 5 down", "bad frame number \"x\""},
      {"-1 key 5 down", "bad frame number"},
      {"+9 key 5 down", "bad frame number"},
      {"1.5 key 5 down", "bad frame number"},
      {"4294967297 key 5 down", "bad frame number"},
      {"99999999999999999999999 key 5 down", "bad frame number"},
      {"0 key 5 down", "frame numbers start at 1"},
      {"9 press 10 -3", "bad coordinate \"-3\""},
      {"9 press 10 32768", "bad coordinate"},
      {"9 drag ten 5", "bad coordinate \"ten\""},
      {"9 tap 3 4", "unknown event \"tap\""},
      {"9 KEY 5 down", "unknown event"},
      {"9", "missing event"},
      {"9 key 5", "missing fields"},
      {"9 key down", "missing fields"},
      {"9 key 5 pressed", "ends with down or up"},
      {"9 press 3", "missing fields"},
      {"9 release", "missing fields"},
      {"9 png", "missing fields"},
      {"9 press 1 2 3", "too many fields"},
      {"8 key 5 up", "frame 8 comes after frame 9"},
  };
  for (const Bad& c : cases) {
    // Line 4, after a comment, a blank line and a good line at frame 9.
    const std::string text = std::string("# script\n\n9 key 5 down\n") + c.line + "\n10 key 5 up\n";
    // The good line at frame 9 comes before the bad one, so "8 key 5 up" is refused for its order
    // alone, although it is well formed by itself.
    std::vector<ScriptEvent> events;
    ScriptError e;
    EXPECT_FALSE(parseKeyScript(text, &events, &e)) << c.line;
    EXPECT_EQ(e.line, 4) << c.line;
    EXPECT_NE(e.message.find(c.says), std::string::npos) << c.line << " -> " << e.message;
    // rfind with position 0 matches only at the start, so the described error must begin with the
    // line number.
    EXPECT_EQ(describe(e).rfind("line 4: ", 0), 0u) << describe(e);
    EXPECT_TRUE(events.empty()) << c.line;
  }
}

TEST(KeyScriptReader, AFileThatCannotBeReadIsAnError) {
  // The second path exists but is a folder, so it covers a path that is there and still can't be
  // read as a script.
  for (const char* path : {"/nonexistent/keys.txt", "/tmp"}) {
    std::vector<ScriptEvent> events;
    ScriptError e;
    EXPECT_FALSE(loadKeyScript(path, &events, &e)) << path;
    EXPECT_EQ(e.line, 0) << path;
    EXPECT_EQ(describe(e), std::string("cannot read ") + path);
  }
}

// ------------------------------------------------------------- store

// A long script of every kind of line (comments, blank lines, line ends
// with \r among them), with the events it must read as.
struct LongScript {
  std::string text;
  std::vector<ScriptEvent> want;
};

LongScript longScript(int lines) {
  static const char* const kKeys[] = {"5", "Keypad 5", "Return", "F1", "a"};
  LongScript s;
  uint64_t frame = 1;
  for (int line = 1; line <= lines; ++line) {
    ScriptEvent e;
    e.line = line;
    // Frames may not go down in a script, so the highest one can only stand on the last line. With
    // 20000 lines that is a key line, as 20000 % 9 is 2, and the script ends at kMaxScriptFrame.
    e.frame = line == lines ? kMaxScriptFrame : frame;
    std::string text;
    switch (line % 9) {
      case 0: text = "# a comment, 7 key 5 down"; break;
      case 1: text = "   "; break;
      case 2: case 3:
        e.kind = line % 9 == 2 ? ScriptEvent::Kind::KeyDown : ScriptEvent::Kind::KeyUp;
        e.text = kKeys[(line / 9) % 5];
        text = "key " + e.text + (line % 9 == 2 ? " down" : " up");
        break;
      case 4: case 5: case 6:
        e.kind = line % 9 == 4 ? ScriptEvent::Kind::Press
                 : line % 9 == 5 ? ScriptEvent::Kind::Drag : ScriptEvent::Kind::Release;
        // The remainder keeps x between 0 and kMaxScriptCoordinate, both included, however long
        // the script is. Release lines take the maximum for y, so the upper limit is stored many
        // times over.
        e.x = (line * 37) % (kMaxScriptCoordinate + 1);
        e.y = line % 9 == 6 ? kMaxScriptCoordinate : line % 480;
        text = std::string(line % 9 == 4 ? "press " : line % 9 == 5 ? "drag " : "release ") + std::to_string(e.x) +
               ' ' + std::to_string(e.y);
        break;
      case 7:
        // A capture now and then, each to a file of its own.
        if (line % 900 == 7) {
          e.kind = ScriptEvent::Kind::Png;
          e.text = "shots/frame " + std::to_string(frame) + ".png";
          text = "png " + e.text;
        } else {
          // The name as written, in any case.
          e.kind = ScriptEvent::Kind::KeyDown;
          e.text = "keypad 5";
          text = "key keypad 5 down";
        }
        break;
      case 8:
        e.kind = ScriptEvent::Kind::KeyUp;
        e.text = "keypad 5";
        text = "key keypad 5 up";
        break;
    }
    // Remainders 0 and 1 are the comment and the line of spaces. They are written without a frame
    // number and add nothing to the expected events, but they still use up a line number.
    const bool comment = line % 9 == 0 || line % 9 == 1;
    s.text += comment ? text : std::to_string(e.frame) + ' ' + text;
    // Mixing both line ends in one script checks that a \r never ends up in a key or file name.
    s.text += line % 4 == 0 ? "\r\n" : "\n";
    if (!comment) s.want.push_back(e);
    // The frame goes up by one after every third line, so neighbouring events often share a frame
    // and their order within it matters.
    frame += line % 3 == 0;
  }
  return s;
}

// Compares the sizes first so that the loop can index both lists, then stops at the first
// difference instead of printing thousands. A failed ASSERT returns only from this helper; the
// calling test goes on.
void expectEvents(const std::vector<ScriptEvent>& got, const std::vector<ScriptEvent>& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    const ScriptEvent& g = got[i];
    const ScriptEvent& w = want[i];
    ASSERT_TRUE(g.frame == w.frame && g.kind == w.kind && g.text == w.text && g.x == w.x && g.y == w.y &&
                g.line == w.line)
        << what << ": event " << i << " (line " << w.line << "): frame " << g.frame << " kind " << int(g.kind)
        << " \"" << g.text << "\" " << g.x << ',' << g.y << " line " << g.line;
  }
}

TEST(KeyScriptStore, HoldsALongScriptIn20BytesAnEventAndGivesBackEveryEvent) {
  // Seven of every nine lines are events, so 90000 lines give 70000 events, and 100 of those are
  // captures.
  const LongScript s = longScript(90000);
  KeyScript script;
  ScriptError e;
  ASSERT_TRUE(parseKeyScript(s.text, &script, &e)) << describe(e);
  EXPECT_EQ(script.size(), s.want.size());
  expectEvents(script.events(), s.want, "the store");
  // Each key name once, each capture's file once, no spare room.
  size_t pngs = 0;
  for (const ScriptEvent& w : s.want) pngs += w.kind == ScriptEvent::Kind::Png;
  ASSERT_GT(pngs, 50u);
  // With 70000 events and 100 captures the limit is 1400000 + 6400 + 4096 = 1410496 bytes. The 64
  // bytes a capture leave room for its file name; the last 4096 cover the key names and other
  // fixed costs.
  EXPECT_LE(script.storedBytes(), s.want.size() * 20 + pngs * 64 + 4096)
      << "for " << s.want.size() << " events";
  // Copies share the store.
  const KeyScript copy = script;
  // The store is compared by identity, so a copy that duplicated equal contents would fail.
  EXPECT_EQ(copy.store(), script.store());
  // A refused text leaves nothing.
  ASSERT_FALSE(parseKeyScript(s.text + "1 key 5 down\n", &script, &e));
  // The script held all the events of the first parse, so the failed one must have emptied it
  // rather than kept the old contents.
  EXPECT_TRUE(script.empty());
  // The text ends with a line end, so the added line is number 90001. It is well formed, but its
  // frame 1 is lower than the frames before it.
  EXPECT_EQ(e.line, 90001);
}

TEST(KeyScriptStore, AFileAndAPipeReadAsTheText) {
  const LongScript s = longScript(20000);
  // mkdtemp writes the chosen name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char tmpl[] = "/tmp/keyscript_store_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  const std::string file = dir + "/keys.txt";
  // Binary mode keeps the mixed line ends as they are. The temporary stream closes at the end of
  // the statement, so the whole file is written before it is loaded.
  std::ofstream(file, std::ios::binary) << s.text;
  KeyScript script;
  ScriptError e;
  ASSERT_TRUE(loadKeyScript(file, &script, &e)) << describe(e);
  expectEvents(script.events(), s.want, "the file");
  EXPECT_LE(script.storedBytes(), s.want.size() * 20 + 8192) << "a file is counted first: no spare room";
  // A pipe cannot be read twice: read once, the events as they come.
  const std::string fifo = dir + "/keys.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening a pipe for writing blocks until someone opens it for reading, so the writer needs a
  // thread of its own while this one loads.
  std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << s.text; });
  std::vector<ScriptEvent> events;
  const bool read = loadKeyScript(fifo, &events, &e);
  // Join before asserting: a failed ASSERT returns from the test, and destroying a thread that is
  // still joinable ends the whole process.
  writer.join();
  ASSERT_TRUE(read) << describe(e);
  expectEvents(events, s.want, "the pipe");
  // A malformed line in a file is named as in the text.
  std::ofstream(file, std::ios::binary) << s.text << "9 key 5 sideways\n";
  EXPECT_FALSE(loadKeyScript(file, &script, &e));
  EXPECT_EQ(e.line, 20001);
  // Frame 9 is also lower than the frame before it, but the message expected is the one about the
  // line's ending, so a line's own form is checked before its order.
  EXPECT_NE(e.message.find("ends with down or up"), std::string::npos) << e.message;
  EXPECT_TRUE(script.empty());
  std::filesystem::remove_all(dir);
}

// --------------------------------------------------------- fixed clock

TEST(FixedStep, TheTickCountMovesOnlyWithPresentedFrames) {
  setFixedStep(true);
  const uint32_t t0 = GetTickCount();
  // Switching the fixed step on also sets the clock to its starting value, so the count doesn't
  // depend on how long the process has run.
  EXPECT_EQ(t0, kFixedStepStart);
  sleepMs(30);
  EXPECT_EQ(GetTickCount(), t0) << "sleeping does not advance it";
  advanceFixedClock();
  advanceFixedClock();
  EXPECT_EQ(GetTickCount(), t0 + 2 * kFixedStepMs);
  setFixedStep(false);
  advanceFixedClock();  // off: no effect on the next run
  const uint32_t a = GetTickCount();
  sleepMs(20);
  // The unsigned subtraction stays right even if the 32-bit tick count wraps between the two
  // reads. The limit is 19 and not 20 because a count in whole milliseconds can lose part of one.
  EXPECT_GE(uint32_t(GetTickCount() - a), 19u) << "real time again";
  setFixedStep(true);
  EXPECT_EQ(GetTickCount(), kFixedStepStart) << "each start begins at the same value";
  // The setting belongs to the process, not to the test, so it is switched off again for tests
  // that need real time.
  setFixedStep(false);
}

// ------------------------------------------------------ program runs

constexpr uint64_t kLastFrame = 20;

// The test MIDlet under the real switches: every input event the canvas
// gets is reported with its frame and tick at the last frame, and the tick
// count after every frame.
CHILD_SCENARIO(ScriptedInput) {
  hosttest::config().recordFrames = true;
  setMidletClassOverride(hosttest::testMidletClass());
  // The hook reports through childrun so that the parent process can read the values by name.
  // Input is held back until the last frame, so a run that ends before kLastFrame reports none.
  setFrameHook([](uint64_t frame) {
    childrun::reportValue("tick" + std::to_string(frame), (long long)GetTickCount());
    if (frame != kLastFrame) return;
    // The recorder also holds events of other kinds; only names beginning with press, release or
    // pointer are passed on, in the order recorded.
    for (const std::string& e : hosttest::recorder().events())
      if (e.rfind("press", 0) == 0 || e.rfind("release", 0) == 0 || e.rfind("pointer", 0) == 0)
        childrun::reportValue("input", e);
  });
  return programMain(argc, argv);
}

// Gives each test a temporary folder for its script and captures, and runs the program on that
// script in a child process.
class ScriptedRun : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/keyscript_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string writeScript(const std::string& name, const std::string& text) {
    const std::string path = dir + "/" + name;
    std::ofstream(path) << text;
    return path;
  }
  ChildResult run(const std::string& script, const std::string& scenario = "ScriptedInput") {
    ChildOptions o;
    // --frames must reach kLastFrame, since the scenario reports its input on that frame.
    // --fixed-step is what makes the reported ticks predictable and equal between runs.
    o.args = {"--headless", "--fixed-step", "--frames", std::to_string(kLastFrame), "--keys", script};
    return childrun::runScenario(scenario, o);
  }
  std::string dir;
};

TEST_F(ScriptedRun, KeysAndTheStylusReachTheCanvasOnTheFramesNamedTheSameInTwoRuns) {
  // The space in the name checks that the capture's path runs to the end of its script line.
  const std::string png = dir + "/frame 15.png";
  const std::string script = writeScript("keys.txt",
                                         "# '5' pressed at frame 10, released at 12; a stroke at 11\n"
                                         "10 key 5 down\n"
                                         "11 press 100 50\n"
                                         "11 drag 110 50\n"
                                         "11 release 110 50\n"
                                         "12 key 5 up\n"
                                         "15 png " + png + "\n");
  // Where the stylus lands: window (100, 50) of the 640 x 480 view.
  int px = 0, py = 0, dx = 0, dy = 0;
  // The window is 640 x 480 and the canvas 480 x 640, so a window point isn't a canvas point. The
  // expected positions are computed here with windowToScreen instead of being written out.
  windowToScreen(100, 50, 640, 480, 480, 640, &px, &py);
  windowToScreen(110, 50, 640, 480, 480, 640, &dx, &dy);
  // Input for a frame arrives before that frame's clock step, so it sees frame - 1 steps: nine at
  // frame 10. The frame hook runs after the step and sees ten, which is why the tick check below
  // multiplies by f.
  auto at = [](const std::string& what, uint64_t frame) {
    return what + " frame " + std::to_string(frame) + " tick " +
           std::to_string(kFixedStepStart + (frame - 1) * kFixedStepMs);
  };
  // 53 is the character code of '5'. The three stylus events share frame 11 and must keep the
  // script's order.
  const std::vector<std::string> want = {
      at("press 53", 10),
      at("pointerPressed " + std::to_string(px) + " " + std::to_string(py), 11),
      at("pointerDragged " + std::to_string(dx) + " " + std::to_string(dy), 11),
      at("pointerReleased " + std::to_string(dx) + " " + std::to_string(dy), 11),
      at("release 53", 12),
  };
  std::vector<std::string> first;
  for (int round = 0; round < 2; ++round) {
    // Without this the second round could pass on the picture left by the first.
    std::filesystem::remove(png);
    ChildResult r = run(script);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.values("input"), want) << r.output;
    for (uint64_t f : {uint64_t(1), uint64_t(10), kLastFrame})
      EXPECT_EQ(r.value("tick" + std::to_string(f)), std::to_string(kFixedStepStart + f * kFixedStepMs));
    PngImage image;
    ASSERT_TRUE(readPng(png, &image)) << r.output;
    EXPECT_EQ(image.width, 640);
    EXPECT_EQ(image.height, 480);
    const uint8_t* p = image.at(320, 240);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 255) << "the test canvas paints green";
    EXPECT_EQ(p[2], 0);
    // Everything timed by the tick count is the same in the second run.
    std::vector<std::string> seen = r.values("input");
    // The list joins the input reports with the ticks of all twenty frames, so a difference in
    // either between the rounds shows up.
    for (uint64_t f = 1; f <= kLastFrame; ++f) seen.push_back(r.value("tick" + std::to_string(f)));
    if (round == 0)
      first = seen;
    else
      EXPECT_EQ(seen, first);
  }
}

TEST_F(ScriptedRun, ACaptureThatCannotBeWrittenFailsTheRun) {
  const std::string script = writeScript("keys.txt", "3 png " + dir + "/no such folder/f.png\n");
  ChildResult r = run(script);
  // The script itself is valid, so the program starts and fails with 1 for the lost capture; a
  // script that is refused gives 2.
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_NE(r.output.find("keys: line 1: frame 3 could not be written"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("1 capture of the --keys script could not be written"), std::string::npos) << r.output;
}

// A script the program must refuse. The name becomes part of the test's name, and googletest
// accepts only letters, digits and underscores there.
struct Refused {
  const char* name;
  const char* script;
  const char* says;
};

class RefusedScript : public ScriptedRun, public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedScript, StopsTheProgramBeforeItStartsNamingTheLine) {
  const Refused c = GetParam();
  const std::string script = writeScript("keys.txt", c.script);
  ChildOptions o;
  o.args = {"--headless", "--frames", "5", "--keys", script};
  // Runs the program itself and not a scenario, so the real command line handling, exit code and
  // error output are tested.
  ChildResult r = childrun::runChild(childrun::programPath(), o);
  EXPECT_EQ(r.exitCode, 2) << r.output;
  EXPECT_NE(r.err.find("skarnwold-pik: --keys " + script + ": " + c.says), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("usage: "), std::string::npos);
  // The absence of these log lines shows that the script is checked before the runtime and the
  // window are set up.
  EXPECT_EQ(r.output.find("new MemoryManagers"), std::string::npos) << "nothing started";
  EXPECT_EQ(r.output.find("video:"), std::string::npos) << "no window";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RefusedScript,
    ::testing::Values(Refused{"UnknownKey", "10 key 5 down\n11 key Five down\n", "line 2: unknown key name"},
                      Refused{"FrameOutOfOrder", "10 key 5 down\n12 key 5 up\n11 png x.png\n",
                              "line 3: frame 11 comes after frame 12"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
