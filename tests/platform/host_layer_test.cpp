// The layer's services for the host shell: text drawing through the
// installed rasteriser, the platform type setting, the program's module
// path, the log file redirection, the desktop's suspend and resume as power
// transitions, the frame limit with its PNG, and the display turns.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/gdi.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/video.h"
#include "video_fixture.h"

using namespace plat;

namespace {

// One call to the rasteriser. Text and rectangle are copied, so the checks do not depend on the
// caller's buffers, which may have changed or gone by then.
struct TextCall {
  std::u16string text;
  RECT rect;
  UINT format;
  TextTarget target;
};

// Stands in for a rasteriser and draws nothing. The context is the test's vector of calls. The
// count must already be the real length, since -1 converted to size_t would ask for a huge string;
// DrawTextW therefore has to resolve it first.
int recordText(const TextTarget& target, const char16_t* text, int count, RECT* rect, UINT format,
               void* context) {
  static_cast<std::vector<TextCall>*>(context)->push_back(
      TextCall{std::u16string(text, size_t(count)), *rect, format, target});
  // The rectangle was recorded before this change, so the log shows it as it came in.
  if (format & DT_CALCRECT) rect->bottom = rect->top + 12;
  return 12;
}

class HostLayerTest : public testsupport::VideoFixture {
 protected:
  void TearDown() override {
    // The context points to a vector local to the test, so the rasteriser must not stay installed
    // after it.
    setTextRasterizer(nullptr, nullptr);
    VideoFixture::TearDown();
  }
};

TEST_F(HostLayerTest, DrawTextHandsTheSurfaceAndAttributesToTheRasteriser) {
  HWND w = createActiveWindow();
  HDC dc = GetDC(w);
  RECT r{0, 320, 480, 640};
  EXPECT_EQ(DrawTextW(dc, u"Please wait", -1, &r, DT_CENTER), 0) << "no rasteriser: nothing drawn";

  std::vector<TextCall> calls;
  setTextRasterizer(&recordText, &calls);
  HGDIOBJ font = GetStockObject(SYSTEM_FONT);
  ASSERT_NE(font, nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  EXPECT_EQ(old, font) << "every DC starts with the system font";
  EXPECT_FALSE(DeleteObject(font));
  SetTextColor(dc, RGB(255, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  SetBkColor(dc, RGB(1, 2, 3));
  const uint64_t frames = presentedFrameCount();
  EXPECT_EQ(DrawTextW(dc, u"Bitte warten", -1, &r, DT_CENTER), 12);
  EXPECT_EQ(presentedFrameCount(), frames + 1) << "text on the window presents";
  RECT measure{0, 0, 100, 0};
  // The explicit count cuts the text to "abc", and DT_CALCRECT sets the bottom to 0 + 12.
  EXPECT_EQ(DrawTextW(dc, u"abcdef", 3, &measure, DT_CALCRECT), 12);
  EXPECT_EQ(measure.bottom, 12);
  EXPECT_EQ(presentedFrameCount(), frames + 1) << "measuring draws nothing";
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].text, u"Bitte warten");
  EXPECT_EQ(calls[0].rect.top, 320);
  EXPECT_EQ(calls[0].format, DT_CENTER);
  EXPECT_EQ(calls[0].target.textColor, RGB(255, 0, 0));
  EXPECT_EQ(calls[0].target.bkColor, RGB(1, 2, 3));
  EXPECT_EQ(calls[0].target.bkMode, TRANSPARENT);
  EXPECT_EQ(calls[0].target.width, 480);
  EXPECT_EQ(calls[0].target.height, 640);
  // The pitch is in bytes: 480 pixels of two bytes each.
  EXPECT_EQ(calls[0].target.pitch, 960);
  EXPECT_EQ(calls[1].text, u"abc");
  // Null text or a null rectangle returns 0 without reaching the rasteriser, so the log keeps its
  // two entries.
  EXPECT_EQ(DrawTextW(dc, nullptr, -1, &r, 0), 0);
  EXPECT_EQ(DrawTextW(dc, u"x", -1, nullptr, 0), 0);
  EXPECT_EQ(calls.size(), 2u);
  ReleaseDC(w, dc);
}

TEST(HostLayer, PlatformTypeIsASetting) {
  char16_t type[80] = {};
  // The size is passed in bytes, 160 for this array of 80 units.
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETPLATFORMTYPE, sizeof type, type, 0));
  EXPECT_EQ(std::u16string(type), u"Linux");
  setPlatformType(u"PocketPC");
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETPLATFORMTYPE, sizeof type, type, 0));
  EXPECT_EQ(std::u16string(type), u"PocketPC");
  // "PocketPC" with its terminator needs 18 bytes, so 10 are refused; the text is not cut to fit.
  EXPECT_FALSE(SystemParametersInfoW(SPI_GETPLATFORMTYPE, 10, type, 0)) << "does not fit";
  // An overlong name is cut when it is set: 79 units and a terminator fill the 80-unit array.
  setPlatformType(std::u16string(100, u'x').c_str());
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETPLATFORMTYPE, sizeof type, type, 0));
  EXPECT_EQ(std::u16string(type).size(), 79u);
  // The setting outlives a test, so the reset also keeps the changed name from reaching later
  // ones.
  resetShellForTests();
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETPLATFORMTYPE, sizeof type, type, 0));
  EXPECT_EQ(std::u16string(type), u"Linux");
}

TEST(HostLayer, ModulePathIsTheProgramInTheInstallFolder) {
  char16_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  const std::u16string expected = std::u16string(kDeviceInstallFolder) + u"\\test_platform";
  EXPECT_EQ(std::u16string(path), expected);
  EXPECT_EQ(n, expected.size());
  char16_t small[8];
  // Here the path is cut to fit: seven units and a terminator fill the buffer, and the result
  // counts the units without the terminator.
  EXPECT_EQ(GetModuleFileNameW(nullptr, small, 8), 7u);
  EXPECT_EQ(std::u16string(small), u"\\Progra");
  EXPECT_EQ(GetModuleFileNameW(nullptr, nullptr, 8), 0u);
}

TEST(HostLayer, StandardOutputGoesToTheLogFileAndComesBack) {
  // The process id keeps runs at the same time from sharing a file.
  const std::string file = std::filesystem::temp_directory_path() / ("layer_log_" + std::to_string(getpid()));
  { std::ofstream(file) << "old contents\n"; }
  // A failed redirection has to leave standard output where it was.
  EXPECT_FALSE(redirectStandardOutput("/nonexistent-folder/x/log.txt"));
  EXPECT_FALSE(standardOutputRedirected());
  ASSERT_TRUE(redirectStandardOutput(file.c_str()));
  EXPECT_TRUE(standardOutputRedirected());
  std::printf("into the file\n");
  // The line above may still sit in the stdio buffer. It has to reach the file before the switch
  // back, or it would come out on the restored output.
  restoreStandardOutput();
  EXPECT_FALSE(standardOutputRedirected());
  std::printf("HostLayer: back on standard output\n");
  std::fflush(stdout);
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  // Neither the old contents nor the line printed after the restore may appear.
  EXPECT_EQ(text.str(), "into the file\n");
  std::filesystem::remove(file);
}

// Options for the reading end of a queue. The message size matches the buffer in readStates(), and
// four messages leave room for the two of one suspend and resume.
MSGQUEUEOPTIONS queueOptions() {
  MSGQUEUEOPTIONS o{};
  o.dwSize = sizeof o;
  o.dwFlags = MSGQUEUE_NOPRECOMMIT;
  o.dwMaxMessages = 4;
  o.cbMaxMessage = 536;
  o.bReadAccess = TRUE;
  return o;
}

// Empties the queue and returns the power states in order. The zero timeout ends the loop at the
// first read that finds no message, so a second call shows whether anything was left.
std::vector<DWORD> readStates(HANDLE q) {
  std::vector<DWORD> states;
  alignas(4) uint8_t buf[536];
  DWORD read, flags;
  while (ReadMsgQueue(q, buf, sizeof buf, &read, 0, &flags)) {
    DWORD state;
    // The state is the second 32-bit field of the power message, after the message type.
    std::memcpy(&state, buf + 4, 4);
    states.push_back(state);
  }
  return states;
}

// SIGCONT sent to a running process merely runs its handler, so the pair of transitions can be
// tested without stopping the test program.
TEST(HostLayer, AContinueAfterAStopIsSuspendThenOn) {
  MSGQUEUEOPTIONS o = queueOptions();
  HANDLE q = CreateMsgQueue(nullptr, &o);
  HANDLE req = RequestPowerNotifications(q, PBT_TRANSITION);
  raise(SIGCONT);
  EXPECT_TRUE(readStates(q).empty()) << "off by default";
  enableDesktopPowerEvents(true);
  raise(SIGCONT);
  EXPECT_EQ(readStates(q), (std::vector<DWORD>{POWER_STATE_SUSPEND, POWER_STATE_ON}));
  EXPECT_TRUE(readStates(q).empty());
  enableDesktopPowerEvents(false);
  raise(SIGCONT);
  EXPECT_TRUE(readStates(q).empty());
  StopPowerNotifications(req);
  CloseMsgQueue(q);
}

TEST(HostLayer, ATerminalStopAndContinueReachThePowerQueue) {
  // The stop has to be real here, so a child process takes it while the parent watches and
  // continues it.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    enableDesktopPowerEvents(true);
    MSGQUEUEOPTIONS o = queueOptions();
    HANDLE q = CreateMsgQueue(nullptr, &o);
    RequestPowerNotifications(q, PBT_TRANSITION);
    // Stops here until continued. SIGSTOP rather than the terminal's
    // SIGTSTP: the kernel discards SIGTSTP in a process group without a
    // controlling shell (as under CI), and the layer sees only the SIGCONT.
    raise(SIGSTOP);
    std::vector<DWORD> states = readStates(q);
    // The exit code carries the verdict. _exit keeps the child from running the test program's
    // exit handlers and flushing its copy of the output buffers.
    _exit(states == std::vector<DWORD>{POWER_STATE_SUSPEND, POWER_STATE_ON} ? 0 : 1);
  }
  int status = 0;
  // WUNTRACED makes waitpid return for a stopped child as well. Waiting for the stop matters: a
  // SIGCONT sent too early would be spent, and the child would then stop for good.
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status)) << "Ctrl+Z stops the program as usual";
  kill(child, SIGCONT);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(HostLayerTest, FrameLimitWritesThePngAndClosesTheWindow) {
  HWND w = createActiveWindow();
  const std::string png = std::filesystem::temp_directory_path() / ("layer_frame_" + std::to_string(getpid()) + ".png");
  // A file left from an earlier run would make the existence check pass without a write.
  std::filesystem::remove(png);
  setFrameLimit(2, png.c_str());
  HDC dc = GetDC(w);
  RECT all{0, 0, 480, 640};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_FALSE(frameLimitReached());
  EXPECT_TRUE(drain().empty()) << "no close before the limit";
  RECT top{0, 0, 480, 10};
  // This second fill reaches the limit of two, which writes the PNG and posts the close message.
  FillRect(dc, &top, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  bool written = false;
  EXPECT_TRUE(frameLimitReached(&written));
  EXPECT_TRUE(written);
  EXPECT_TRUE(std::filesystem::exists(png));
  // The second frame is the one in the file: writing it again gives the
  // same bytes.
  const std::string again = png + ".2";
  ASSERT_TRUE(writeFramePng(again.c_str()));
  // Only the sizes are compared.
  EXPECT_EQ(std::filesystem::file_size(png), std::filesystem::file_size(again));
  std::vector<MSG> msgs = drain();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].message, WM_CLOSE);
  EXPECT_EQ(msgs[0].hwnd, w);
  FillRect(dc, &top, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_TRUE(drain().empty()) << "one close only";
  // A limit of 0 switches the feature off and clears the reached state.
  setFrameLimit(0, nullptr);
  EXPECT_FALSE(frameLimitReached());
  ReleaseDC(w, dc);
  std::filesystem::remove(png);
  std::filesystem::remove(again);
}

// Taking the desktop's turns in the order 1, 3, 2, 4, the result is the number of quarter turns
// from start to now, modulo four. From 4 to 1 is one step, DMDO_90, and from 3 to 1 is three,
// DMDO_270. An unknown orientation on either side gives DMDO_0.
TEST(HostLayer, DisplayTurnsGiveTheDeviceOrientation) {
  // SDL orientations: 1 landscape, 2 landscape flipped, 3 portrait, 4
  // portrait flipped, 0 unknown.
  struct Case {
    int start, now;
    uint32_t orientation;
  } cases[] = {
      {1, 1, DMDO_0},   {1, 3, DMDO_90},  {1, 2, DMDO_180}, {1, 4, DMDO_270}, {3, 1, DMDO_270},
      {3, 3, DMDO_0},   {4, 1, DMDO_90},  {2, 4, DMDO_90},  {0, 3, DMDO_0},   {1, 0, DMDO_0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(orientationForDesktopTurn(c.start, c.now), c.orientation) << c.start << " -> " << c.now;
}

}  // namespace
