// The shell's pieces that stand alone: the message table, the browser
// request, the key table, the stylus scaling, the volume keys and the
// program's command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/string.h"
#include "platform/audio.h"
#include "platform/shell.h"
#include "platform/wintypes.h"
#include "runtime/host/options.h"
#include "runtime/host/shell_services.h"
#include "runtime/host/winmain.h"
#include "runtime/host/wndproc.h"
#include "runtime/runtime_fixture.h"
#include "shell_fixture.h"

using namespace plat;

namespace {

TEST(ShellMessages, WaitTextFollowsTheLanguageAndOtherRowsExist) {
  struct Case {
    int language;
    const char16_t* wait;
  } cases[] = {
      {7, u"Bitte warten"}, {5, u"Please wait"},  {16, u"Please wait"},        {9, u"Please wait"},
      {10, u"Aguarde"},     {22, u"Aguarde"},     {12, u"Merci de patienter"}, {0, u"Please wait"},
  };
  // Languages 0, 5 and 16 expect the English wait text, so a language without a translation of its
  // own still gets a usable row.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    shellLanguage(c.language);
    EXPECT_EQ(std::u16string(getShellMessage(kShellMessagePleaseWait)), c.wait);
    for (int i = 0; i < kShellMessageCount; ++i) EXPECT_NE(std::u16string(getShellMessage(i)), u"NULL");
    // An index outside the table answers with the text "NULL" and not a null pointer, which could
    // not be turned into a string here. Both sides are tried: -1, and 9 just past row 8.
    EXPECT_EQ(std::u16string(getShellMessage(-1)), u"NULL");
    EXPECT_EQ(std::u16string(getShellMessage(9)), u"NULL");
  }
  shellLanguage(5);  // Czech keeps the English row 8
  EXPECT_EQ(std::u16string(getShellMessage(8)), u"Do you want to connect to the Internet?");
  shellLanguage(7);  // German has the short English row 7
  EXPECT_EQ(std::u16string(getShellMessage(7)),
            u"Cannot install the game. You need at least %.2f of free storage space.");
  // The language is shared by the whole process, so the test leaves it at 9, the value
  // InProcessHost also selects.
  shellLanguage(9);
  EXPECT_EQ(std::u16string(getShellMessage(3)), u"Are you sure you want to quit?");
}

struct Spawned {
  std::vector<std::vector<std::string>> calls;
  bool result = true;
};

// Takes the place of the real process start: nothing runs, the arguments are copied up to the
// closing null pointer, and the answer is whatever the test put in result.
bool recordSpawn(const char* const* argv, void* context) {
  auto* s = static_cast<Spawned*>(context);
  std::vector<std::string> args;
  for (const char* const* a = argv; *a; ++a) args.emplace_back(*a);
  s->calls.push_back(args);
  return s->result;
}

class PlatformRequestTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    setSpawnFunction(&recordSpawn, &m_spawned);
  }
  void TearDown() override {
    // The spawn function holds a pointer to m_spawned, so it is taken out before the fixture and
    // that member go away.
    setSpawnFunction(nullptr, nullptr);
    RuntimeTest::TearDown();
  }
  Spawned m_spawned;
};

TEST_F(PlatformRequestTest, OpensOnlyWebAddressesWithoutAShellAndAnswersFalse) {
  EXPECT_EQ(midletPlatformRequest(String::newFromCString("http://example.com/a?b=1")), 0)
      << "false even when the browser started";
  ASSERT_EQ(m_spawned.calls.size(), 1u);
  // The address is one argument of its own, so no shell splits it or acts on characters such as ?
  // and =.
  EXPECT_EQ(m_spawned.calls[0], (std::vector<std::string>{"xdg-open", "http://example.com/a?b=1"}));

  // Addresses that would run something else never reach the spawn.
  for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "http://x.org/;rm -rf ~",
                          "--help", "", "https://a b"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(midletPlatformRequest(String::newFromCString(bad)), 0);
  }
  EXPECT_EQ(midletPlatformRequest(nullptr), 0);
  // The count is still 1 from the first request, which shows that the refused addresses and the
  // null string stopped before the spawn. The return value cannot show it, being 0 in either case.
  EXPECT_EQ(m_spawned.calls.size(), 1u);

  m_spawned.result = false;  // the browser cannot start: still false
  EXPECT_EQ(midletPlatformRequest(String::newFromCString("https://example.org")), 0);
  // The count has risen to 2, so this request did reach the spawn and its failure changed nothing
  // in the answer.
  EXPECT_EQ(m_spawned.calls.size(), 2u);
}

TEST_F(PlatformRequestTest, LongAddressesReachTheBrowserCutTo255Units) {
  std::string url = "https://example.com/";
  while (url.size() < 300) url += "abcdefghij";
  // The address starts with 20 characters and grows by 10 to exactly 300, so the cut at 255 drops
  // the last 45.
  EXPECT_EQ(midletPlatformRequest(String::newFromCString(url.c_str())), 0);
  ASSERT_EQ(m_spawned.calls.size(), 1u);
  EXPECT_EQ(m_spawned.calls[0][1], url.substr(0, 255));
}

TEST(WindowInput, KeyTableMapsTheDeviceKeys) {
  struct Case {
    int vk;
    int code;
  } cases[] = {
      {VK_RETURN, -999}, {VK_LEFT, -999}, {VK_UP, -999},  {VK_RIGHT, -999}, {VK_DOWN, -999},
      {VK_NUMPAD0, '0'}, {0x65, '5'},     {VK_NUMPAD9, '9'}, {VK_F1, -6},   {VK_F2, -7},
      {VK_F8, '*'},      {VK_F9, '#'},    {'A', 'A'},     {'Z', 'Z'},       {'0', '0'},
      {VK_F6, VK_F6},    {VK_F4, VK_F4},  {VK_ESCAPE, 27}, {0, 0},
  };
  // Return and the four arrows share -999, so the code alone does not tell them apart. F6, F4 and
  // Escape have no device code and come back unchanged.
  for (const Case& c : cases) EXPECT_EQ(translateKeyCode(c.vk), c.code) << c.vk;
}

TEST(WindowInput, StylusPointsScaleToTheVirtualScreen) {
  struct Case {
    float sx, sy;
    int x, y, ex, ey;
  } cases[] = {
      {2.0f, 2.0f, 100, 50, 200, 100},    // 240 x 320 screen
      {1.0f, 1.0f, 123, 456, 123, 456},   // 480 x 640: unchanged
      {0.75f, 0.75f, 3, 5, 2, 4},         // 640 x 853: 2.25 -> 2, 3.75 -> 4
      {480.0f / 320, 640.0f / 240, 1, 1, 2, 3},
      {2.0f, 1.0f, -7, -7, -14, -7},      // only the axis whose factor is not 1
  };
  for (const Case& c : cases) {
    g_pointerScaleX = c.sx;
    g_pointerScaleY = c.sy;
    int x = c.x, y = c.y;
    // Results go to the nearest whole pixel: in the fourth row 1 x 1.5 gives 2 and 1 x 2.67 gives
    // 3. Cutting off the fraction would give 1 and 2.
    scalePointer(&x, &y);
    EXPECT_EQ(x, c.ex) << c.x;
    EXPECT_EQ(y, c.ey) << c.y;
  }
  // The factors are globals that the window procedure's tests share, so they go back to 1.
  g_pointerScaleX = g_pointerScaleY = 1.0f;
}

TEST(WindowInput, VolumeKeysStepTheDeviceVolumeOnRelease) {
  struct Case {
    WPARAM key;
    uint32_t before, after;
  } cases[] = {
      {WPARAM(VK_F6), 60000, 65535}, {WPARAM(VK_F6), 58980, 65533}, {WPARAM(VK_F6), 58981, 65535},
      {WPARAM(VK_F6), 0, 6553},      {WPARAM(VK_F7), 5000, 0},      {WPARAM(VK_F7), 6554, 1},
      {WPARAM(VK_F7), 65535, 58982},
  };
  hosttest::recorder().clear();
  // One step is 6553, a tenth of the range. Down from 6554 leaves 1, and from 5000 it stops at 0.
  // Up from 58980 gives 65533, but 58981 already goes to 65535 although the plain sum is 65534.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    waveOutSetVolume(nullptr, c.before);
    EXPECT_EQ(MainWndProc(nullptr, WM_KEYDOWN, c.key, 0), 0);
    uint32_t v = 0;
    waveOutGetVolume(nullptr, &v);
    EXPECT_EQ(v & 0xFFFF, c.before) << "nothing happens on the press";
    EXPECT_EQ(MainWndProc(nullptr, WM_KEYUP, c.key, 0), 0);
    waveOutGetVolume(nullptr, &v);
    EXPECT_EQ(v & 0xFFFF, c.after);
    // The stored volume carries the same level in both 16-bit halves: 6553 is 0x1999, so m_volume
    // is 0x19991999.
    EXPECT_EQ(ApplicationImpl::getInstance()->m_volume, c.after | (c.after << 16));
  }
  // Ten presses from silence make 65530; the next one the top.
  waveOutSetVolume(nullptr, 0);
  // Nine steps reach 58977, still below the point where a step jumps to the top, so the tenth is a
  // plain addition to 65530.
  for (int i = 0; i < 10; ++i) MainWndProc(nullptr, WM_KEYUP, WPARAM(VK_F6), 0);
  uint32_t v = 0;
  waveOutGetVolume(nullptr, &v);
  EXPECT_EQ(v & 0xFFFF, 65530u);
  MainWndProc(nullptr, WM_KEYUP, WPARAM(VK_F6), 0);
  waveOutGetVolume(nullptr, &v);
  EXPECT_EQ(v & 0xFFFF, 65535u);
}

TEST(ProgramOptions, SwitchesOfTheLayer) {
  struct Case {
    std::vector<const char*> args;
    bool ok;
    const char* error;
  } cases[] = {
      {{}, true, ""},
      {{"--data", "/srv/game", "--headless", "--frames", "25", "--frame-png", "f.png", "--log", "l.txt"}, true, ""},
      {{"--help"}, true, ""},
      {{"--frames", "0"}, false, "--frames needs a count"},
      {{"--frames", "-3"}, false, "--frames needs a count"},
      {{"--frames", "12x"}, false, "--frames needs a count"},
      {{"--frames"}, false, "--frames needs a count"},
      {{"--frame-png", "x.png"}, false, "--frame-png needs --frames"},
      {{"--data"}, false, "--data needs a folder"},
      {{"--log", ""}, false, "--log needs a file name"},
      {{"--fullscreen"}, false, "unknown argument: --fullscreen"},
      {{"--fixed-step"}, true, ""},
      {{"--keys"}, false, "--keys needs a file name"},
      {{"--keys", "/nonexistent/keys.txt"}, false, "--keys /nonexistent/keys.txt: cannot read"},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"skarnwold-pik"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // Fresh options for each row keep a frame count from an earlier row from satisfying
    // "--frame-png needs --frames".
    HostOptions o;
    std::string error;
    const bool ok = parseHostOptions(int(argv.size()), argv.data(), &o, &error);
    SCOPED_TRACE(argv.size() > 1 ? argv[1] : "(none)");
    EXPECT_EQ(ok, c.ok);
    if (!c.ok) {
      // rfind with position 0 can match only at the start, so this is a prefix test. The message
      // may go on after the expected text, for instance with a reason after "cannot read".
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
  }
  const char* argv[] = {"p", "--data", "/srv/game", "--headless", "--frames", "25", "--frame-png", "f.png"};
  HostOptions o;
  // The 8 counts the program name in argv[0] too. No error string is passed, which the parser has
  // to accept when the arguments are good.
  ASSERT_TRUE(parseHostOptions(8, argv, &o, nullptr));
  EXPECT_EQ(o.dataFolder, "/srv/game");
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.frames, 25u);
  EXPECT_EQ(o.framePng, "f.png");
  const std::string usage = hostUsage("skarnwold-pik");
  // Ties the help text to the switches: one that is missing from the usage fails here by name.
  for (const char* sw : {"--data", "--headless", "--frames", "--frame-png", "--log", "--keys", "--fixed-step", "--help"})
    EXPECT_NE(usage.find(sw), std::string::npos) << sw;
}

}  // namespace
