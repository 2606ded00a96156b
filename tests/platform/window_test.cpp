#include <gtest/gtest.h>

#include "video_fixture.h"

using namespace plat;
using testsupport::received;

namespace {

class WindowTest : public testsupport::VideoFixture {};

struct KeyCase {
  const char* key;  // SDL key name
  int vk;           // 0: not delivered
};

TEST_F(WindowTest, KeyboardTableGivesTheDeviceKeys) {
  const KeyCase cases[] = {
      {"Return", VK_RETURN},    {"Keypad Enter", VK_RETURN}, {"Up", VK_UP},
      {"Down", VK_DOWN},        {"Left", VK_LEFT},           {"Right", VK_RIGHT},
      {"F1", VK_F1},            {"F2", VK_F2},               {"F6", VK_F6},
      {"F7", VK_F7},            {"VolumeUp", VK_F6},         {"VolumeDown", VK_F7},
      {"F8", VK_F8},            {"F9", VK_F9},               {"Keypad 0", VK_NUMPAD0},
      {"Keypad 5", VK_NUMPAD0 + 5}, {"Keypad 9", VK_NUMPAD9}, {"0", '0'},
      {"1", '1'},               {"9", '9'},                  {"A", 'A'},
      {"M", 'M'},               {"Z", 'Z'},                  {"Escape", 0},
      {"Home", 0},              {"F3", 0},                   {"F4", 0},
      {"Space", 0},             {"Left GUI", 0},             {"Keypad *", 0},
  };
  HWND w = createActiveWindow();
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_TRUE(injectKey(c.key, true));
    ASSERT_TRUE(injectKey(c.key, false));
    auto msgs = drain();
    if (c.vk == 0) {
      EXPECT_TRUE(msgs.empty());
      continue;
    }
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0].hwnd, w);
    EXPECT_EQ(msgs[0].message, WM_KEYDOWN);
    EXPECT_EQ(msgs[0].wParam, WPARAM(c.vk));
    EXPECT_EQ(msgs[0].lParam & (1 << 30), 0);  // not held before
    EXPECT_EQ(msgs[1].message, WM_KEYUP);
    EXPECT_EQ(msgs[1].wParam, WPARAM(c.vk));
    EXPECT_NE(msgs[1].lParam & (1 << 30), 0);
    EXPECT_NE(msgs[1].lParam & (LPARAM(1) << 31), 0);
  }
  EXPECT_FALSE(injectKey("NoSuchKey", true));
}

TEST_F(WindowTest, HeldKeysRepeatAndGoOnlyToAnActiveWindow) {
  createActiveWindow();
  ASSERT_TRUE(injectKey("Up", true));
  ASSERT_TRUE(injectKey("Up", true, true));
  auto msgs = drain();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[1].message, WM_KEYDOWN);
  EXPECT_NE(msgs[1].lParam & (1 << 30), 0);  // repeat: the key was down

  ASSERT_TRUE(injectWindowEvent(HostWindowEvent::FocusLost));
  msgs = drain();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].message, WM_ACTIVATE);
  EXPECT_EQ(msgs[0].wParam, WA_INACTIVE);
  EXPECT_EQ(msgs[1].message, WM_KILLFOCUS);
  ASSERT_TRUE(injectKey("Return", true));
  EXPECT_TRUE(drain().empty());
}

struct PointCase {
  int winW, winH;  // desktop window
  int wx, wy;      // point in it
  int x, y;        // device screen point (480 x 640)
};

TEST(WindowMapping, WindowPointsMapThroughTurnAndScale) {
  const PointCase cases[] = {
      // 640 x 480: one to one, turned. The window's top-left is the screen's
      // top-right; its bottom-left is the screen's top-left.
      {640, 480, 0, 0, 479, 0},
      {640, 480, 0, 479, 0, 0},
      {640, 480, 639, 0, 479, 639},
      {640, 480, 639, 479, 0, 639},
      {640, 480, 320, 240, 239, 320},
      // Twice the size: two window pixels per screen pixel.
      {1280, 960, 0, 0, 479, 0},
      {1280, 960, 3, 5, 477, 1},
      {1280, 960, 1279, 959, 0, 639},
      // Half the size.
      {320, 240, 10, 20, 438, 21},
      // Wider window: bars of 180 pixels left and right; points in the bars
      // clamp to the image edge.
      {1000, 480, 180, 0, 479, 0},
      {1000, 480, 100, 10, 469, 0},
      {1000, 480, 900, 479, 0, 639},
      // Taller window: bars of 120 pixels above and below.
      {640, 720, 0, 120, 479, 0},
      {640, 720, 0, 0, 479, 0},
      {640, 720, 639, 700, 0, 639},
  };
  for (const PointCase& c : cases) {
    int x = -1, y = -1;
    windowToScreen(c.wx, c.wy, c.winW, c.winH, 480, 640, &x, &y);
    EXPECT_EQ(x, c.x) << c.winW << "x" << c.winH << " at " << c.wx << "," << c.wy;
    EXPECT_EQ(y, c.y) << c.winW << "x" << c.winH << " at " << c.wx << "," << c.wy;
  }
}

TEST_F(WindowTest, StylusMessagesCarryScreenCoordinates) {
  HWND w = createActiveWindow();
  int ww, wh;
  hostWindowSize(&ww, &wh);
  ASSERT_EQ(ww, 640);
  ASSERT_EQ(wh, 480);
  ASSERT_TRUE(injectMouseMotion(5, 5));             // not touching: nothing
  ASSERT_TRUE(injectMouseButton(10, 20, true, 3));  // right button: nothing
  ASSERT_TRUE(injectMouseButton(0, 479, true));
  ASSERT_TRUE(injectMouseMotion(320, 240));
  ASSERT_TRUE(injectMouseButton(639, 0, false));
  ASSERT_TRUE(injectMouseMotion(100, 100));  // lifted: nothing
  auto msgs = drain();
  ASSERT_EQ(msgs.size(), 3u);
  EXPECT_EQ(msgs[0].message, WM_LBUTTONDOWN);
  EXPECT_EQ(msgs[0].hwnd, w);
  EXPECT_EQ(msgs[0].wParam, MK_LBUTTON);
  EXPECT_EQ(GET_X_LPARAM(msgs[0].lParam), 0);
  EXPECT_EQ(GET_Y_LPARAM(msgs[0].lParam), 0);
  EXPECT_EQ(msgs[1].message, WM_MOUSEMOVE);
  EXPECT_EQ(GET_X_LPARAM(msgs[1].lParam), 239);
  EXPECT_EQ(GET_Y_LPARAM(msgs[1].lParam), 320);
  EXPECT_EQ(msgs[2].message, WM_LBUTTONUP);
  EXPECT_EQ(msgs[2].wParam, 0u);
  EXPECT_EQ(GET_X_LPARAM(msgs[2].lParam), 479);
  EXPECT_EQ(GET_Y_LPARAM(msgs[2].lParam), 639);
  EXPECT_EQ(msgs[2].pt.x, 479);

  // After resizing the desktop window the same mapping applies to its size.
  ASSERT_TRUE(resizeHostWindow(1280, 960));
  drain();
  ASSERT_TRUE(injectMouseButton(3, 5, true));
  ASSERT_TRUE(injectMouseButton(3, 5, false));
  msgs = drain();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(GET_X_LPARAM(msgs[0].lParam), 477);
  EXPECT_EQ(GET_Y_LPARAM(msgs[0].lParam), 1);
}

TEST_F(WindowTest, PeekMessageRemovesOnlyWithRemoveAndHonoursFilters) {
  HWND a = createActiveWindow();
  HWND b = createWindow(u"Second");
  ASSERT_NE(b, nullptr);
  drain();
  ASSERT_TRUE(PostMessageW(a, WM_USER, 1, 10));
  ASSERT_TRUE(PostMessageW(b, WM_USER + 1, 2, 20));
  ASSERT_TRUE(PostMessageW(a, WM_USER + 2, 3, 30));

  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.wParam, 1u);
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.wParam, 1u);  // still there
  // Window filter: b's message, removed, leaving a's two in order.
  ASSERT_TRUE(PeekMessageW(&m, b, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, b);
  EXPECT_EQ(m.message, WM_USER + 1);
  EXPECT_EQ(m.lParam, 20);
  EXPECT_FALSE(PeekMessageW(&m, b, 0, 0, PM_REMOVE));
  // Range filter skips the first.
  ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE));
  EXPECT_EQ(m.wParam, 3u);
  ASSERT_TRUE(PeekMessageW(&m, a, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.wParam, 1u);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  // Thread messages and stale handles.
  ASSERT_TRUE(PostMessageW(nullptr, WM_USER, 7, 0));
  EXPECT_FALSE(PeekMessageW(&m, a, 0, 0, PM_REMOVE));
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, nullptr);
  EXPECT_EQ(DispatchMessageW(&m), 0);
  ASSERT_TRUE(DestroyWindow(b));
  EXPECT_FALSE(PostMessageW(b, WM_USER, 0, 0));
  EXPECT_FALSE(PeekMessageW(&m, b, 0, 0, PM_REMOVE));
}

TEST_F(WindowTest, PostQuitMessageGivesQuitAfterWaitingMessages) {
  HWND w = createActiveWindow();
  PostQuitMessage(3);
  ASSERT_TRUE(PostMessageW(w, WM_USER, 1, 0));
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, w, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER);
  // The quit comes through a window filter and a range that excludes it.
  ASSERT_TRUE(PeekMessageW(&m, w, WM_USER, WM_USER, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  ASSERT_TRUE(PeekMessageW(&m, w, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_EQ(m.hwnd, nullptr);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));  // only once
}

TEST_F(WindowTest, WindowProcedureGetsCreateDispatchAndDestroy) {
  HWND w = createWindow();
  ASSERT_NE(w, nullptr);
  ASSERT_FALSE(received().empty());
  EXPECT_EQ(received()[0].message, WM_CREATE);
  EXPECT_EQ(received()[0].hwnd, w);

  ASSERT_TRUE(PostMessageW(w, WM_USER, 21, -5));
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, w, WM_USER, WM_USER, PM_REMOVE));
  received().clear();
  EXPECT_EQ(DispatchMessageW(&m), 42);
  ASSERT_EQ(received().size(), 1u);
  EXPECT_EQ(received()[0].wParam, 21u);
  EXPECT_EQ(received()[0].lParam, -5);

  // The default handling of WM_CLOSE destroys the window.
  received().clear();
  EXPECT_EQ(DefWindowProcW(w, WM_CLOSE, 0, 0), 0);
  ASSERT_EQ(received().size(), 1u);
  EXPECT_EQ(received()[0].message, WM_DESTROY);
  EXPECT_FALSE(IsWindowVisible(w));
  EXPECT_FALSE(DestroyWindow(w));
  EXPECT_EQ(FindWindowW(u"TestClass", u"Test Window"), nullptr);

  // -1 from WM_CREATE: no window.
  testsupport::createResult() = -1;
  received().clear();
  EXPECT_EQ(createWindow(u"Refused"), nullptr);
  ASSERT_EQ(received().size(), 2u);
  EXPECT_EQ(received()[1].message, WM_DESTROY);
  EXPECT_EQ(FindWindowW(u"TestClass", u"Refused"), nullptr);
}

TEST_F(WindowTest, ClassesAndCreationFailures) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &testsupport::recordingProc;
  wc.lpszClassName = u"testclass";  // names compare without case
  EXPECT_EQ(RegisterClassW(&wc), 0);
  wc.lpszClassName = nullptr;
  EXPECT_EQ(RegisterClassW(&wc), 0);
  EXPECT_EQ(CreateWindowExW(0, u"Unknown", u"x", WS_VISIBLE, 0, 0, 1, 1, nullptr, nullptr,
                            nullptr, nullptr),
            nullptr);
  HWND w = CreateWindowExW(0, u"TESTCLASS", u"T", WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr,
                           nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(FindWindowW(u"testClass", u"T"), w);
  EXPECT_EQ(FindWindowW(u"TestClass", nullptr), w);
  EXPECT_EQ(FindWindowW(u"TestClass", u"Other title"), nullptr);
  EXPECT_FALSE(UnregisterClassW(u"TestClass", nullptr));  // in use
  ASSERT_TRUE(DestroyWindow(w));
  EXPECT_TRUE(UnregisterClassW(u"TestClass", nullptr));
}

TEST_F(WindowTest, ActivationPostsMessagesOnlyOnChange) {
  HWND w = createWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  drain();
  // The device's handle with the lowest bit set.
  HWND marked = reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(w) | 1);
  ASSERT_TRUE(SetForegroundWindow(marked));
  ASSERT_TRUE(SetForegroundWindow(w));
  ASSERT_TRUE(ShowWindow(w, SW_SHOW));
  auto msgs = drain();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].message, WM_ACTIVATE);
  EXPECT_EQ(msgs[0].wParam, WA_ACTIVE);
  EXPECT_EQ(msgs[1].message, WM_SETFOCUS);
  EXPECT_EQ(GetForegroundWindow(), w);

  ShowWindow(w, SW_MINIMIZE);
  ShowWindow(w, SW_MINIMIZE);
  msgs = drain();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].message, WM_ACTIVATE);
  EXPECT_EQ(msgs[0].wParam, WA_INACTIVE);
  EXPECT_EQ(msgs[1].message, WM_KILLFOCUS);
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  ShowWindow(w, SW_SHOW);  // stays minimised
  EXPECT_TRUE(drain().empty());

  // The desktop gives the focus back, then minimises and closes: the gain
  // and the loss meet before the pump, and only the close is left.
  ASSERT_TRUE(injectWindowEvent(HostWindowEvent::FocusGained));
  ASSERT_TRUE(injectWindowEvent(HostWindowEvent::Minimized));
  ASSERT_TRUE(injectWindowEvent(HostWindowEvent::Close));
  msgs = drain();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].message, WM_CLOSE);
  EXPECT_EQ(msgs[0].hwnd, w);
  EXPECT_EQ(GetForegroundWindow(), nullptr);

  ASSERT_TRUE(ShowWindow(w, SW_RESTORE));
  msgs = drain();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].wParam, WA_ACTIVE);
  EXPECT_FALSE(ShowWindow(w, 1234));
}

// Messages as the procedure would see them: "<window> <message>", with a
// for the first window and b for the second.
std::vector<std::string> named(const std::vector<MSG>& msgs, HWND a, HWND b) {
  std::vector<std::string> out;
  for (const MSG& m : msgs) {
    std::string text = m.hwnd == a ? "a " : m.hwnd == b ? "b " : "? ";
    switch (m.message) {
      case WM_ACTIVATE: text += m.wParam == WA_INACTIVE ? "inactive" : "active"; break;
      case WM_SETFOCUS: text += "setfocus"; break;
      case WM_KILLFOCUS: text += "killfocus"; break;
      case WM_KEYDOWN: text += "keydown"; break;
      default: text += std::to_string(m.message); break;
    }
    out.push_back(text);
  }
  return out;
}

TEST_F(WindowTest, FocusMessagesTellTheChangeAgainstWhatWasDelivered) {
  HWND a = createActiveWindow();
  HWND b = createWindow(u"Second");
  ASSERT_NE(b, nullptr);
  drain();
  using V = std::vector<std::string>;

  // Taken and handed back before the pump: nothing to tell; a key that
  // was waiting stays where it was.
  ASSERT_TRUE(PostMessageW(a, WM_KEYDOWN, WPARAM(VK_UP), 1));
  ASSERT_TRUE(SetForegroundWindow(b));
  ASSERT_TRUE(SetForegroundWindow(a));
  EXPECT_EQ(named(drain(), a, b), V{"a keydown"});

  // A burst ending with the other window: one loss, then one gain.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(SetForegroundWindow(b));
    ASSERT_TRUE(SetForegroundWindow(a));
  }
  ASSERT_TRUE(SetForegroundWindow(b));
  EXPECT_EQ(named(drain(), a, b), (V{"a inactive", "a killfocus", "b active", "b setfocus"}));
  EXPECT_EQ(GetForegroundWindow(), b);

  // Half of a change delivered when the next one comes: only what was not
  // told yet is posted (a was told it is inactive but not that it lost the
  // focus, so it gets its activation and no focus message).
  ASSERT_TRUE(SetForegroundWindow(a));
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  ASSERT_EQ(m.message, WM_ACTIVATE);  // b inactive
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  ASSERT_EQ(m.message, WM_KILLFOCUS);  // b lost the focus
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  ASSERT_EQ(m.hwnd, a);
  ASSERT_EQ(m.wParam, WA_ACTIVE);  // a active; its WM_SETFOCUS still waits
  ASSERT_TRUE(SetForegroundWindow(b));
  EXPECT_EQ(named(drain(), a, b), (V{"a inactive", "b active", "b setfocus"}));

  // What a program posts itself is delivered as posted.
  ASSERT_TRUE(PostMessageW(a, WM_SETFOCUS, 0, 0));
  ASSERT_TRUE(SetForegroundWindow(a));
  ASSERT_TRUE(SetForegroundWindow(b));
  EXPECT_EQ(named(drain(), a, b), V{"a setfocus"});
}

// Acts on every focus message as if it still held: minimises on a loss and
// takes the foreground on a gain, whatever happened since.
LRESULT naiveFocusProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  received().push_back(testsupport::Received{h, msg, wp, lp});
  if (msg == WM_KILLFOCUS) ShowWindow(h, SW_MINIMIZE);
  if (msg == WM_SETFOCUS) SetForegroundWindow(h);
  return DefWindowProcW(h, msg, wp, lp);
}

TEST_F(WindowTest, FocusBurstsDrainEvenForProceduresThatActOnEveryMessage) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &naiveFocusProc;
  wc.lpszClassName = u"NaiveClass";
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND a = CreateWindowExW(0, u"NaiveClass", u"Naive", WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr,
                           nullptr, nullptr);
  HWND b = createWindow(u"Second");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(SetForegroundWindow(a));
  drain();
  // Dispatches at most 1000 messages; true when the queue emptied.
  auto pump = [] {
    MSG m;
    for (int n = 0; n < 1000; ++n) {
      if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) return true;
      if (m.message == WM_PAINT) ValidateRect(m.hwnd, nullptr);
      else DispatchMessageW(&m);
    }
    return false;
  };
  struct Case {
    const char* what;
    std::vector<HWND> requests;  // SetForegroundWindow, in order
    HWND front;
  } cases[] = {
      {"taken and handed back", {b, a}, a},
      {"back and forth, ending with the other", {b, a, b, a, b}, b},
      {"handed back from the other", {a}, a},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (HWND h : c.requests) ASSERT_TRUE(SetForegroundWindow(h));
    ASSERT_TRUE(pump()) << "the focus messages keep coming";
    EXPECT_EQ(GetForegroundWindow(), c.front);
  }
}

TEST_F(WindowTest, PaintComesWhileInvalidAndStopsWhenValidated) {
  HWND w = createActiveWindow();
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  ASSERT_TRUE(InvalidateRect(nullptr, nullptr, TRUE));
  ASSERT_TRUE(PostMessageW(w, WM_USER, 0, 0));
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER);  // paint comes last
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_PAINT);
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_PAINT);  // still invalid
  received().clear();
  DispatchMessageW(&m);  // the procedure passes it to DefWindowProcW
  ASSERT_EQ(received().size(), 1u);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));

  ASSERT_TRUE(InvalidateRect(w, nullptr, FALSE));
  received().clear();
  ASSERT_TRUE(UpdateWindow(w));
  ASSERT_EQ(received().size(), 1u);
  EXPECT_EQ(received()[0].message, WM_PAINT);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowTest, ImeVirtualKeyIsTheLastRemovedKeyMessage) {
  HWND w = createActiveWindow();
  EXPECT_EQ(ImmGetVirtualKey(w), 0u);
  ASSERT_TRUE(injectKey("F6", true));
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, w, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(ImmGetVirtualKey(w), 0u);  // only removal counts
  ASSERT_TRUE(PeekMessageW(&m, w, 0, 0, PM_REMOVE));
  EXPECT_EQ(ImmGetVirtualKey(w), UINT(VK_F6));
  EXPECT_TRUE(TranslateMessage(&m));
  m.message = WM_USER;
  EXPECT_FALSE(TranslateMessage(&m));
}

TEST_F(WindowTest, InjectedSystemKeysReachOnlyAnActiveWindow) {
  HWND w = createActiveWindow();
  keybd_event(BYTE(VK_F3), 0, 0, 0);
  keybd_event(BYTE(VK_F3), 0, KEYEVENTF_KEYUP, 0);
  auto msgs = drain();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].message, WM_KEYDOWN);
  EXPECT_EQ(msgs[0].wParam, WPARAM(VK_F3));
  EXPECT_EQ(msgs[1].message, WM_KEYUP);
  ShowWindow(w, SW_MINIMIZE);
  drain();
  keybd_event(BYTE(VK_F4), 0, KEYEVENTF_KEYUP, 0);  // the program stepped aside
  EXPECT_TRUE(drain().empty());
  EXPECT_TRUE(AllKeys(TRUE));
  EXPECT_TRUE(allKeysMode());
  AllKeys(FALSE);
  EXPECT_FALSE(allKeysMode());
}

TEST(WindowHeadless, ChosenBySwitchEnvironmentOrMissingDisplay) {
  struct SavedEnv {
    const char* name;
    std::string value;
    bool had;
  } saved[] = {{"DISPLAY", "", false}, {"WAYLAND_DISPLAY", "", false},
               {"SKARNWOLD_HEADLESS", "", false}};
  for (auto& s : saved) {
    const char* v = getenv(s.name);
    s.had = v != nullptr;
    if (v) s.value = v;
  }
  ASSERT_FALSE(videoRunning());
  setHeadless(false);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SKARNWOLD_HEADLESS");
  EXPECT_TRUE(isHeadless());
  setenv("DISPLAY", ":99", 1);
  EXPECT_FALSE(isHeadless());
  setenv("SKARNWOLD_HEADLESS", "0", 1);
  EXPECT_FALSE(isHeadless());
  setenv("SKARNWOLD_HEADLESS", "1", 1);
  EXPECT_TRUE(isHeadless());
  unsetenv("SKARNWOLD_HEADLESS");
  unsetenv("DISPLAY");
  setenv("WAYLAND_DISPLAY", "wayland-9", 1);
  EXPECT_FALSE(isHeadless());
  setHeadless(true);
  EXPECT_TRUE(isHeadless());
  for (auto& s : saved) {
    if (s.had)
      setenv(s.name, s.value.c_str(), 1);
    else
      unsetenv(s.name);
  }
}

TEST_F(WindowTest, HeadlessRunsOnTheOffscreenDriver) {
  ASSERT_NE(createWindow(), nullptr);
  EXPECT_TRUE(videoRunning());
  EXPECT_TRUE(isHeadless());
  EXPECT_STREQ(videoDriverName(), "offscreen");
  videoShutdown();
  EXPECT_FALSE(videoRunning());
  EXPECT_STREQ(videoDriverName(), "");
  // A second start in the same process works.
  WNDCLASSW wc{};
  wc.lpfnWndProc = &testsupport::recordingProc;
  wc.lpszClassName = u"TestClass";
  ASSERT_NE(RegisterClassW(&wc), 0);
  ASSERT_NE(createWindow(), nullptr);
  EXPECT_TRUE(videoRunning());
}

}  // namespace
