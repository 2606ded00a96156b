// A headless desktop for the window, GDI, DirectDraw and shell tests: a
// private runtime folder (the single-instance locks go there, so parallel
// test processes do not meet), SDL's offscreen video, and a window class
// whose procedure records every message it gets.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/shell.h"
#include "platform/video.h"
#include "platform/window.h"

namespace testsupport {

struct Received {
  plat::HWND hwnd;
  plat::UINT message;
  plat::WPARAM wParam;
  plat::LPARAM lParam;
};

inline std::vector<Received>& received() {
  static std::vector<Received> r;
  return r;
}

// What the procedure answers to WM_CREATE (-1 makes creation fail).
inline plat::LRESULT& createResult() {
  static plat::LRESULT r = 0;
  return r;
}

inline plat::LRESULT recordingProc(plat::HWND hwnd, plat::UINT msg, plat::WPARAM wp,
                                   plat::LPARAM lp) {
  received().push_back(Received{hwnd, msg, wp, lp});
  if (msg == plat::WM_CREATE) return createResult();
  if (msg == plat::WM_USER) return plat::LRESULT(wp * 2);
  return plat::DefWindowProcW(hwnd, msg, wp, lp);
}

class VideoFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/plat_video_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_dir = tmpl;
    const char* old = getenv("XDG_RUNTIME_DIR");
    m_hadRuntimeDir = old != nullptr;
    if (old) m_oldRuntimeDir = old;
    setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
    plat::setHeadless(true);
    received().clear();
    createResult() = 0;
    plat::WNDCLASSW wc{};
    wc.style = plat::CS_HREDRAW | plat::CS_VREDRAW;
    wc.lpfnWndProc = &recordingProc;
    wc.lpszClassName = u"TestClass";
    ASSERT_NE(plat::RegisterClassW(&wc), 0);
  }

  void TearDown() override {
    plat::videoShutdown();
    plat::setScreenSize(480, 640);
    plat::resetShellForTests();
    if (m_hadRuntimeDir)
      setenv("XDG_RUNTIME_DIR", m_oldRuntimeDir.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }

  plat::HWND createWindow(const char16_t* title = u"Test Window") {
    return plat::CreateWindowExW(0, u"TestClass", title, plat::WS_VISIBLE, 0, 0,
                                 plat::GetSystemMetrics(plat::SM_CXSCREEN),
                                 plat::GetSystemMetrics(plat::SM_CYSCREEN), nullptr, nullptr,
                                 nullptr, nullptr);
  }

  // Removes every waiting message (WM_PAINT excepted) without dispatching.
  std::vector<plat::MSG> drain() {
    std::vector<plat::MSG> out;
    plat::MSG m;
    while (plat::PeekMessageW(&m, nullptr, 0, 0, plat::PM_REMOVE)) {
      if (m.message == plat::WM_PAINT) {
        plat::ValidateRect(m.hwnd, nullptr);
        continue;
      }
      out.push_back(m);
      if (m.message == plat::WM_QUIT) break;
    }
    return out;
  }

  // A window, active, with its activation messages drained.
  plat::HWND createActiveWindow() {
    plat::HWND w = createWindow();
    EXPECT_NE(w, nullptr);
    EXPECT_TRUE(plat::SetForegroundWindow(w));
    drain();
    return w;
  }

  std::string m_dir;
  std::string m_oldRuntimeDir;
  bool m_hadRuntimeDir = false;
};

}  // namespace testsupport
