// Focus changes through the window procedure on a host brought up in this
// process: the ordinary loss and regain, bursts of changes that come
// before the next pump, and focus messages that arrive after the state
// they announced has changed again.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/shell.h"
#include "platform/video.h"
#include "runtime/host/winmain.h"
#include "runtime/host/wndproc.h"
#include "shell_fixture.h"

using namespace plat;
using namespace hosttest;

namespace {

class FocusTest : public InProcessHost {
 protected:
  void SetUp() override {
    InProcessHost::SetUp();
    WNDCLASSW wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); };
    wc.lpszClassName = u"OtherClass";
    ASSERT_NE(RegisterClassW(&wc), 0);
    m_other = CreateWindowExW(0, u"OtherClass", u"Another", WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(m_other, nullptr);
    ASSERT_TRUE(drainAtMost(100));
    ASSERT_EQ(GetForegroundWindow(), g_hwnd);
    recorder().clear();
  }

  // Dispatches waiting messages of every window, at most limit of them;
  // true when the queue is empty afterwards (a livelock gives false).
  bool drainAtMost(int limit) {
    MSG msg;
    for (int n = 0; n < limit; ++n) {
      if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return true;
      if (msg.message == WM_PAINT) {
        ValidateRect(msg.hwnd, nullptr);
        continue;
      }
      if (msg.message == WM_QUIT) continue;
      g_imeVirtualKey = 0;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    return !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  }

  // The MIDlet's last focus call: "startApp", "pauseApp" or "" (none).
  static std::string lastMidletCall() {
    std::string last;
    for (const std::string& e : recorder().events())
      if (e == "startApp" || e == "pauseApp") last = e;
    return last;
  }

  // What the program shows when it is in front, and when it stepped aside.
  void expectInFront() {
    EXPECT_EQ(GetForegroundWindow(), g_hwnd);
    EXPECT_TRUE(IsWindowVisible(g_hwnd));
    EXPECT_EQ(g_windowActive, 1);
    EXPECT_TRUE(shellState().allKeys);
    EXPECT_FALSE(shellState().taskBarVisible);
    EXPECT_NE(lastMidletCall(), "pauseApp");
  }
  void expectAside() {
    EXPECT_NE(GetForegroundWindow(), g_hwnd);
    EXPECT_EQ(g_windowActive, 0);
    EXPECT_FALSE(shellState().allKeys);
    EXPECT_TRUE(shellState().taskBarVisible);
    EXPECT_EQ(lastMidletCall(), "pauseApp");
  }

  HWND m_other = nullptr;
};

TEST_F(FocusTest, LossAndRegainPauseAndStartAndDropTheNextPenUp) {
  ASSERT_TRUE(injectWindowEvent(HostWindowEvent::FocusLost));
  ASSERT_TRUE(drainAtMost(100));
  EXPECT_EQ(recorder().events(), (std::vector<std::string>{"pauseApp", "hideNotify"}));
  expectAside();

  recorder().clear();
  ASSERT_TRUE(injectWindowEvent(HostWindowEvent::FocusGained));
  ASSERT_TRUE(drainAtMost(100));
  EXPECT_EQ(recorder().events(), (std::vector<std::string>{"startApp", "showNotify"}));
  expectInFront();

  // A move before the next pen-up is ignored and that pen-up dropped; the
  // pen-down still comes, and the next tap arrives whole.
  recorder().clear();
  PostMessageW(g_hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 50));
  PostMessageW(g_hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(120, 60));
  PostMessageW(g_hwnd, WM_LBUTTONUP, 0, MAKELPARAM(120, 60));
  PostMessageW(g_hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20));
  PostMessageW(g_hwnd, WM_LBUTTONUP, 0, MAKELPARAM(10, 20));
  ASSERT_TRUE(drainAtMost(100));
  EXPECT_EQ(recorder().matching("pointer"),
            (std::vector<std::string>{"pointerPressed 100 50", "pointerPressed 10 20", "pointerReleased 10 20"}));
}

struct BurstCase {
  const char* what;
  std::function<void(HWND self, HWND other)> burst;  // all before the next pump
  bool endsInFront;
};

TEST_F(FocusTest, ABurstOfChangesDrainsAndEndsInTheLastState) {
  const BurstCase cases[] = {
      {"another window takes the foreground and hands it back",
       [](HWND self, HWND other) {
         SetForegroundWindow(other);
         SetForegroundWindow(self);
       },
       true},
      {"the desktop takes the focus and gives it back",
       [](HWND, HWND) {
         injectWindowEvent(HostWindowEvent::FocusLost);
         injectWindowEvent(HostWindowEvent::FocusGained);
       },
       true},
      {"handed back and forth three times, ending with the other window",
       [](HWND self, HWND other) {
         for (int i = 0; i < 3; ++i) {
           SetForegroundWindow(other);
           SetForegroundWindow(self);
         }
         SetForegroundWindow(other);
       },
       false},
      {"lost, regained and lost again on the desktop",
       [](HWND, HWND) {
         injectWindowEvent(HostWindowEvent::FocusLost);
         injectWindowEvent(HostWindowEvent::FocusGained);
         injectWindowEvent(HostWindowEvent::FocusLost);
       },
       false},
      {"minimised and brought back",
       [](HWND self, HWND) {
         ShowWindow(self, SW_MINIMIZE);
         SetForegroundWindow(self);
       },
       true},
  };
  for (const BurstCase& c : cases) {
    SCOPED_TRACE(c.what);
    recorder().clear();
    c.burst(g_hwnd, m_other);
    ASSERT_TRUE(drainAtMost(1000)) << "the focus messages keep coming";
    if (c.endsInFront) {
      expectInFront();
    } else {
      expectAside();
      // Back in front for the next case, as a user would bring it.
      recorder().clear();
      ASSERT_TRUE(SetForegroundWindow(g_hwnd));
      ASSERT_TRUE(drainAtMost(100));
      expectInFront();
    }
  }
}

TEST_F(FocusTest, LateFocusMessagesDoNotUndoTheCurrentState) {
  // A focus loss that arrives while the window is in front again pauses
  // and hides (the regain that follows starts it again) but leaves the
  // window in front.
  MainWndProc(g_hwnd, WM_KILLFOCUS, 0, 0);
  EXPECT_EQ(GetForegroundWindow(), g_hwnd);
  EXPECT_TRUE(drainAtMost(100));
  EXPECT_EQ(GetForegroundWindow(), g_hwnd);

  // A focus gain that arrives while another window is in front does not
  // take the foreground back from it.
  ASSERT_TRUE(SetForegroundWindow(m_other));
  MainWndProc(g_hwnd, WM_SETFOCUS, 0, 0);
  EXPECT_EQ(GetForegroundWindow(), m_other);
  ASSERT_TRUE(drainAtMost(100));
  EXPECT_EQ(GetForegroundWindow(), m_other);
  expectAside();
}

}  // namespace
