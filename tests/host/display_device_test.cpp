// The display back-ends over the layer's DIB sections and DirectDraw-like
// surfaces, and the choice of a back-end by name.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ddraw.h"
#include "platform/log.h"
#include "platform/gdi.h"
#include "platform/shell.h"
#include "platform/video.h"
#include "runtime/application.h"
#include "runtime/host/display_device.h"
#include "runtime/host/winmain.h"
#include "shell_fixture.h"

using namespace plat;
using hosttest::HeadlessDesktop;
using hosttest::logLines;

namespace {

LRESULT plainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(hwnd, msg, wp, lp); }

// Each test opens its window first, then a back-end. One opened through openDisplay stays in the
// ApplicationImpl singleton for TearDown to close, and the live-object counts taken there turn
// anything left over into a failure of that test.
class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override { hosttest::captureLog(); }
  // The window the back-ends open on, on a screen of the given size.
  void openWindow(int width = 480, int height = 640) {
    ASSERT_TRUE(setScreenSize(width, height));
    // Taken before a back-end opens, so that TearDown can tell what the back-ends left behind from
    // what was there already.
    m_baseline = gdiLiveObjects();
    WNDCLASSW wc{};
    wc.lpfnWndProc = &plainProc;
    wc.lpszClassName = u"DisplayTestClass";
    ASSERT_NE(RegisterClassW(&wc), 0);
    g_hwnd = CreateWindowExW(0, u"DisplayTestClass", u"Display test", WS_VISIBLE, 0, 0, width, height,
                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(g_hwnd, nullptr);
  }
  void TearDown() override {
    ApplicationImpl* impl = ApplicationImpl::getInstance();
    // The singleton outlives the test, so the back-end is closed, deleted and cleared here. This
    // has to come before the counts below, which would otherwise include the objects of a display
    // still open.
    if (impl->m_display) {
      impl->m_display->Close();
      delete impl->m_display;
      impl->m_display = nullptr;
    }
    EXPECT_EQ(gdiLiveObjects(), m_baseline);
    EXPECT_EQ(ddrawLiveObjects(), 0);
    EXPECT_EQ(loadedLibraryReferences(), 0);
    // These settings are not part of the fixture object. Without the reset, a fault, a missing
    // library or a small screen would carry over into the next test.
    setDDrawFault(DDrawFault::None);
    setLibraryAvailable(u"ddraw.dll", true);
    videoShutdown();
    g_hwnd = nullptr;
    setScreenSize(480, 640);
    setLogSink(nullptr, nullptr);
  }

  DisplayDevice* display() { return ApplicationImpl::getInstance()->m_display; }

  // The back buffer as rows of 480 pixels (pitch from the back-end).
  uint16_t& pixel(int x, int y) {
    auto* base = static_cast<uint8_t*>(display()->GetBuffer());
    // The pitch is in bytes, so the row is found on a byte pointer before the cast: row 1 starts
    // at byte 960, which is pixel 480. The buffer must not be null here.
    return reinterpret_cast<uint16_t*>(base + size_t(y) * size_t(display()->GetBufferPitch()))[x];
  }
  void fillPattern() {
    // The largest value is 479 * 7 + 639 * 13 = 11660, so nothing wraps at 16 bits. Neighbours
    // differ by 7 across and 13 down, so a picture shifted by one column or row does not match.
    for (int y = 0; y < 640; ++y)
      for (int x = 0; x < 480; ++x) pixel(x, y) = uint16_t(x * 7 + y * 13);
  }
  bool logged(const std::string& line) { return logLines().count(line) > 0; }

  HeadlessDesktop m_desktop;
  int m_baseline = 0;
};

TEST_F(DisplayTest, GdiCopiesOneToOneOnTheDeviceScreenSize) {
  openWindow();
  ASSERT_EQ(ApplicationImpl::getInstance()->openDisplay(u"GDI"), 1);
  EXPECT_TRUE(logged("\nApplicationImpl::openDisplay(GDI): Using GDI display type.\n"));
  ASSERT_NE(display()->GetBuffer(), nullptr);
  EXPECT_EQ(display()->GetBufferWidth(), 480);
  EXPECT_EQ(display()->GetBufferHeight(), 640);
  EXPECT_EQ(display()->GetBufferPitch(), 960);
  EXPECT_EQ(display()->GetBitsPerPixel(), 16);
  EXPECT_EQ(display()->GetPixelPitch(), 2);
  EXPECT_EQ(display()->GetScreenPitch(), 960);
  fillPattern();
  const uint64_t frames = presentedFrameCount();
  EXPECT_EQ(display()->Present(), 1);
  EXPECT_EQ(presentedFrameCount(), frames + 1);
  std::vector<uint16_t> screen = screenSnapshot();
  ASSERT_EQ(screen.size(), size_t(480 * 640));
  // Mismatches are summed and checked once, so a bad copy gives one failure and not up to 307200.
  int wrong = 0;
  for (int y = 0; y < 640; ++y)
    for (int x = 0; x < 480; ++x) wrong += screen[size_t(y) * 480 + x] != pixel(x, y);
  EXPECT_EQ(wrong, 0);
}

// The buffer stays 480 x 640 while the screen is 240 x 320, so each screen pixel stands for a
// block of 2 x 2 buffer pixels, two blue and two red. A single picked pixel is pure red or blue;
// only averaging gives a mix.
TEST_F(DisplayTest, GdiHalvesASmallScreenByNearestPixelOrAveragesWhenSmoothing) {
  openWindow(240, 320);
  ASSERT_EQ(ApplicationImpl::getInstance()->openDisplay(u"GDI"), 1);
  EXPECT_EQ(display()->GetScreenWidth(), 240);
  EXPECT_EQ(display()->GetScreenHeight(), 320);
  // Columns alternate blue (even) and red (odd).
  for (int y = 0; y < 640; ++y)
    for (int x = 0; x < 480; ++x) pixel(x, y) = (x & 1) ? 0xF800 : 0x001F;
  ASSERT_EQ(display()->Present(), 1);
  std::vector<uint16_t> screen = screenSnapshot();
  ASSERT_EQ(screen.size(), size_t(240 * 320));
  EXPECT_EQ(screen[0], 0xF800) << "COLORONCOLOR takes one source pixel";
  EXPECT_EQ(screen[size_t(319) * 240 + 239], 0xF800);

  display()->EnableSmoothing();
  ASSERT_EQ(display()->Present(), 1);
  screen = screenSnapshot();
  // Red and blue each average 31 and 0 to 15.5, which is rounded up to 16 in its 5-bit field.
  const uint16_t average = uint16_t((16 << 11) | 16);  // half red, half blue
  EXPECT_EQ(screen[0], average) << "HALFTONE averages the four source pixels";
  EXPECT_EQ(screen[size_t(100) * 240 + 77], average);

  display()->DisableSmoothing();
  ASSERT_EQ(display()->Present(), 1);
  EXPECT_EQ(screenSnapshot()[0], 0xF800);
}

TEST_F(DisplayTest, DisplayTypeNamesAreExact) {
  openWindow();
  ApplicationImpl* impl = ApplicationImpl::getInstance();
  EXPECT_EQ(impl->openDisplay(u"gdi"), 0);
  EXPECT_EQ(impl->openDisplay(u"Gdi"), 0);
  EXPECT_EQ(impl->openDisplay(u""), 0);
  EXPECT_EQ(impl->openDisplay(nullptr), 0);
  // One line for each of the four refused names. A refused name also creates no back-end, as the
  // null display shows.
  EXPECT_EQ(logLines().count("\nApplicationImpl::openDisplay(): Display type invalid.\n"), 4);
  EXPECT_EQ(display(), nullptr);

  EXPECT_EQ(impl->openDisplay(u"DDRAW"), 1);
  EXPECT_TRUE(logged("openDisplay(DDRAW): Using DDRAW display type."));
  EXPECT_NE(dynamic_cast<DisplayDeviceDDraw*>(display()), nullptr);

  // The DDRAW back-end from the call above is still open here. openDisplay has to release it
  // before putting the new one in its place, or TearDown would find live DirectDraw objects.
  EXPECT_EQ(impl->openDisplay(u"AUTO"), 1);
  EXPECT_TRUE(logged("\nApplicationImpl::openDisplay(AUTO): Using DDRAW display type.\n"));
  EXPECT_NE(dynamic_cast<DisplayDeviceDDraw*>(display()), nullptr);
}

TEST_F(DisplayTest, AutoWithoutDirectDrawFallsBackToGdi) {
  openWindow();
  ApplicationImpl* impl = ApplicationImpl::getInstance();
  setLibraryAvailable(u"ddraw.dll", false);
  EXPECT_EQ(impl->openDisplay(u"AUTO"), 1);
  EXPECT_TRUE(logged("\nApplicationImpl::openDisplay(AUTO): Could not create a DDRAW display type.\n"));
  EXPECT_TRUE(logged("\nApplicationImpl::openDisplay(AUTO): Using GDI display type.\n"));
  EXPECT_NE(dynamic_cast<DisplayDeviceGDI*>(display()), nullptr);
  // The failed DirectDraw attempt must leave nothing behind once GDI has taken over.
  EXPECT_EQ(ddrawLiveObjects(), 0);

  // Asked for by name, DirectDraw then fails, and the half-open back-end
  // stays for the caller to close.
  EXPECT_EQ(impl->openDisplay(u"DDRAW"), 0);
  EXPECT_TRUE(logged("openDisplay(DDRAW): Could not create a DDRAW display type."));
  // The failed DDRAW back-end has replaced the working GDI one. It answers Present with 0 and
  // GetBuffer with null, so a caller has to check the result of openDisplay before drawing.
  ASSERT_NE(dynamic_cast<DisplayDeviceDDraw*>(display()), nullptr);
  EXPECT_EQ(display()->Present(), 0);
  EXPECT_EQ(display()->GetBuffer(), nullptr);
}

TEST_F(DisplayTest, DirectDrawPresentsTheBackSurfaceAndSaysSo) {
  openWindow();
  ASSERT_EQ(ApplicationImpl::getInstance()->openDisplay(u"DDRAW"), 1);
  EXPECT_EQ(display()->GetScreenWidth(), 480);
  EXPECT_EQ(display()->GetScreenHeight(), 640);
  EXPECT_EQ(display()->GetBitsPerPixel(), 16);
  EXPECT_EQ(display()->GetPixelPitch(), 2);
  EXPECT_EQ(display()->GetScreenPitch(), 960);
  EXPECT_EQ(display()->GetBufferPitch(), 960);
  // Kept to show further down that restoring lost surfaces does not move the buffer.
  void* buffer = display()->GetBuffer();
  ASSERT_NE(buffer, nullptr);
  fillPattern();
  const uint64_t frames = presentedFrameCount();
  EXPECT_EQ(display()->Present(), 1) << "a successful blit reports success";
  EXPECT_EQ(presentedFrameCount(), frames + 1);
  EXPECT_EQ(screenSnapshot()[size_t(321) * 480 + 17], pixel(17, 321));

  // Lost surfaces (a display change) are restored by the next Present; the
  // buffer stays where it was.
  ddrawLoseSurfaces();
  // Written after the loss, so it also shows that the restore keeps the buffer's contents. The
  // pattern had 17 * 7 + 321 * 13 = 4292 (0x10C4) here, so 0x1234 on the screen can only come from
  // the new frame.
  pixel(17, 321) = 0x1234;
  EXPECT_EQ(display()->Present(), 1);
  EXPECT_EQ(screenSnapshot()[size_t(321) * 480 + 17], 0x1234);
  EXPECT_EQ(display()->GetBuffer(), buffer);
  EXPECT_EQ(display()->LockBuffer(), 1);
  EXPECT_EQ(display()->Present(), 0) << "a locked back surface cannot be blitted";
  EXPECT_EQ(display()->UnlockBuffer(), 1);
  // The one lock has already been given back, so a second unlock is refused.
  EXPECT_EQ(display()->UnlockBuffer(), 0);
}

TEST_F(DisplayTest, DirectDrawOpenFailuresReleaseWhatTheyAcquired) {
  openWindow();
  // Each fault makes Open fail at a different step, so a different set of objects has to be given
  // back each time. The counts are read before Close, which shows that Open itself does the
  // releasing.
  for (DDrawFault fault : {DDrawFault::Create, DDrawFault::CooperativeLevel, DDrawFault::PrimarySurface,
                           DDrawFault::OffscreenSurface, DDrawFault::Lock}) {
    SCOPED_TRACE(int(fault));
    setDDrawFault(fault);
    DisplayDeviceDDraw dd(480, 640, 480, 640);
    EXPECT_EQ(dd.Open(g_hwnd), 0);
    EXPECT_EQ(ddrawLiveObjects(), 0);
    EXPECT_EQ(loadedLibraryReferences(), 0);
    EXPECT_EQ(dd.Present(), 0);
    EXPECT_EQ(dd.LockBuffer(), 0);
    // Close after a failed Open must not release anything a second time; TearDown checks the
    // counts again.
    dd.Close();
  }
  setDDrawFault(DDrawFault::None);
}

TEST_F(DisplayTest, GdiCloseReleasesEverythingAndStopsPresenting) {
  openWindow();
  DisplayDeviceGDI gdi(480, 640, 480, 640);
  ASSERT_EQ(gdi.Open(g_hwnd), 1);
  EXPECT_GT(gdiLiveObjects(), m_baseline);
  EXPECT_EQ(gdi.stretchMode(), COLORONCOLOR);
  gdi.Close();
  EXPECT_EQ(gdiLiveObjects(), m_baseline);
  EXPECT_EQ(gdi.Present(), 0);
  EXPECT_EQ(gdi.GetBuffer(), nullptr);
  // Without a window there is no DC to present on: Open fails.
  DisplayDeviceGDI noWindow(480, 640, 480, 640);
  // An arbitrary value that is no window's handle. The count is back at the baseline without a
  // call to Close, so the failed Open cleans up after itself.
  EXPECT_EQ(noWindow.Open(reinterpret_cast<HWND>(uintptr_t(0x1000))), 0);
  EXPECT_EQ(gdiLiveObjects(), m_baseline);
}

}  // namespace
