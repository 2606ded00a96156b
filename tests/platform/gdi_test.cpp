/*
 * Checks the GDI calls by drawing into bitmaps and onto a window, then reading the pixels back.
 * Dib supplies the memory bitmaps used as sources and targets, and GdiTest compares the number of
 * live GDI objects before and after a test. The screen tests fill a Dib, blit it to a window DC
 * and examine the result through screenSnapshot(), a PNG file or the desktop window's own pixels.
 * A message pump has to run between a blit and a look at the desktop window.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/region.h"
#include "png_fixture.h"
#include "video_fixture.h"

using namespace plat;

namespace {

// Describes a bitmap that CreateDIBSection accepts when the height is negative, which means
// top-down. BI_BITFIELDS makes the three colour entries channel masks instead of palette colours.
BITMAPINFO rgb565Info(int width, int height) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 16;
  bi.bmiHeader.biCompression = BI_BITFIELDS;
  // The sign of a top-down height is dropped to keep the size positive: 480 x -640 gives 614400
  // bytes.
  bi.bmiHeader.biSizeImage = DWORD(width * (height < 0 ? -height : height) * 2);
  bi.bmiColors[0] = 0xF800;
  bi.bmiColors[1] = 0x07E0;
  bi.bmiColors[2] = 0x001F;
  return bi;
}

// The pitch counts bytes, so the row offset is added to a byte pointer; x is added after the cast
// and counts pixels.
uint16_t* pixelAt(void* bits, int pitch, int x, int y) {
  return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(bits) + size_t(y) * pitch) + x;
}

// A memory DC holding a new top-down RGB565 DIB section.
struct Dib {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  void* bits = nullptr;
  int width, height, pitch;
  // Rows are rounded up to a multiple of four bytes: a width of 3 gives (6 + 3) & ~3 = 8, and 480
  // gives 960, which needs no padding.
  Dib(int w, int h) : width(w), height(h), pitch((w * 2 + 3) & ~3) {
    BITMAPINFO bi = rgb565Info(w, -h);
    bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    dc = CreateCompatibleDC(nullptr);
    // The DC's first bitmap is kept, because the destructor has to select it again.
    old = SelectObject(dc, bitmap);
  }
  // The order matters: a bitmap still selected into a DC cannot be deleted, so the old one goes
  // back first.
  ~Dib() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  uint16_t& at(int x, int y) { return *pixelAt(bits, pitch, x, y); }
};

class GdiTest : public testsupport::VideoFixture {
 protected:
  void SetUp() override {
    // The base fixture starts first, so objects it may create belong to the baseline and do not
    // count as leaks.
    VideoFixture::SetUp();
    m_baseline = gdiLiveObjects();
  }
  void TearDown() override {
    EXPECT_EQ(gdiLiveObjects(), m_baseline);  // every DC and bitmap freed
    VideoFixture::TearDown();
  }
  int m_baseline = 0;
};

TEST_F(GdiTest, DibSectionIsTopDownRgb565WithDwordRows) {
  // An odd width shows the row padding: 3 pixels take 8 bytes.
  Dib dib(3, 2);
  ASSERT_NE(dib.bitmap, nullptr);
  ASSERT_NE(dib.bits, nullptr);
  EXPECT_TRUE(inRegion(dib.bits));  // addressable by a 32-bit word
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(dib.at(x, y), 0) << "starts zeroed";
  dib.at(0, 0) = 0xF800;
  dib.at(2, 0) = 0x07E0;
  dib.at(0, 1) = 0x001F;  // at byte 8: the second row
  dib.at(2, 1) = 0xFFFF;
  HWND w = createActiveWindow();
  HDC screen = GetDC(w);
  ASSERT_NE(screen, nullptr);
  // The sizes match, so this is a plain copy with its top-left pixel at screen (10, 20).
  ASSERT_TRUE(StretchBlt(screen, 10, 20, 3, 2, dib.dc, 0, 0, 3, 2, SRCCOPY));
  ReleaseDC(w, screen);
  std::vector<uint16_t> s = screenSnapshot();
  // The snapshot holds the rows without padding, so pixel (x, y) is at y * 480 + x.
  ASSERT_EQ(s.size(), 480u * 640u);
  EXPECT_EQ(s[20 * 480 + 10], 0xF800);
  EXPECT_EQ(s[20 * 480 + 12], 0x07E0);
  EXPECT_EQ(s[21 * 480 + 10], 0x001F);  // top-down: row 1 is below row 0
  EXPECT_EQ(s[21 * 480 + 12], 0xFFFF);
  EXPECT_EQ(s[19 * 480 + 10], 0);
}

// Each case breaks one field of an otherwise valid 480 x 640 description, so a refusal can only
// come from that field.
TEST_F(GdiTest, DibSectionRefusesOtherFormats) {
  struct Case {
    const char* what;
    void (*edit)(BITMAPINFO&);
  } cases[] = {
      {"bottom-up", [](BITMAPINFO& b) { b.bmiHeader.biHeight = 640; }},
      {"5-5-5", [](BITMAPINFO& b) { b.bmiHeader.biCompression = BI_RGB; }},
      {"32 bits", [](BITMAPINFO& b) { b.bmiHeader.biBitCount = 32; }},
      {"other masks", [](BITMAPINFO& b) { b.bmiColors[0] = 0x7C00; }},
      {"zero width", [](BITMAPINFO& b) { b.bmiHeader.biWidth = 0; }},
      {"huge", [](BITMAPINFO& b) { b.bmiHeader.biHeight = -100000; }},
      {"header size", [](BITMAPINFO& b) { b.bmiHeader.biSize = 12; }},
      {"two planes", [](BITMAPINFO& b) { b.bmiHeader.biPlanes = 2; }},
  };
  for (const Case& c : cases) {
    BITMAPINFO bi = rgb565Info(480, -640);
    c.edit(bi);
    // Starting from a non-null pointer shows that a refused call sets it to null.
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr)
        << c.what;
    EXPECT_EQ(bits, nullptr) << c.what;
  }
  BITMAPINFO bi = rgb565Info(4, -4);
  void* bits;
  int section;
  // The description is valid here; the section handle alone causes the refusal.
  EXPECT_EQ(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, &section, 0), nullptr);
  EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
}

TEST_F(GdiTest, SelectedBitmapCannotBeDeletedOrSharedUntilItsDcGoes) {
  BITMAPINFO bi = rgb565Info(8, -8);
  void* bits;
  HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(b, nullptr);
  HDC one = CreateCompatibleDC(nullptr);
  HDC two = CreateCompatibleDC(one);
  HGDIOBJ placeholder = SelectObject(one, b);
  // A new memory DC already has a bitmap selected, so the first selection returns a handle and
  // null is left to mean failure.
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(SelectObject(two, b), nullptr);  // one DC at a time
  EXPECT_FALSE(DeleteObject(b));
  EXPECT_FALSE(DeleteObject(GetStockObject(BLACK_BRUSH)));
  HWND w = createActiveWindow();
  HDC screen = GetDC(w);
  EXPECT_EQ(SelectObject(screen, b), nullptr);  // bitmaps only in memory DCs
  EXPECT_FALSE(DeleteDC(screen));                // window DCs are released
  EXPECT_EQ(ReleaseDC(nullptr, screen), 0);      // by their own window
  EXPECT_EQ(ReleaseDC(w, screen), 1);
  EXPECT_EQ(ReleaseDC(w, screen), 0);
  EXPECT_TRUE(DeleteDC(one));  // frees the selection
  // This succeeds only because deleting the DC ended the selection; the second attempt finds the
  // handle gone.
  EXPECT_TRUE(DeleteObject(b));
  EXPECT_FALSE(DeleteObject(b));
  EXPECT_TRUE(DeleteDC(two));
  // A made-up window handle gets no DC.
  EXPECT_EQ(GetDC(reinterpret_cast<HWND>(uintptr_t(0x1230))), nullptr);
}

TEST_F(GdiTest, StretchBltPresentsOneToOneOntoTheScreen) {
  Dib dib(480, 640);
  // Neighbouring pixels differ, so a shifted or swapped copy shows up. The largest sum, 479 * 131
  // + 639 * 7 = 67222, wraps to 1686 in 16 bits, and the check below casts in the same way.
  for (int y = 0; y < 640; ++y)
    for (int x = 0; x < 480; ++x) dib.at(x, y) = uint16_t(x * 131 + y * 7);
  HWND w = createActiveWindow();
  HDC screen = GetDC(w);
  const uint64_t before = presentedFrameCount();
  // The call returns the previous mode, which shows that a new DC starts with BLACKONWHITE.
  EXPECT_EQ(SetStretchBltMode(screen, COLORONCOLOR), BLACKONWHITE);
  ASSERT_TRUE(StretchBlt(screen, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                         GetSystemMetrics(SM_CYSCREEN), dib.dc, 0, 0, 480, 640, SRCCOPY));
  EXPECT_EQ(presentedFrameCount(), before + 1);
  std::vector<uint16_t> s = screenSnapshot();
  for (int y = 0; y < 640; y += 37)
    for (int x = 0; x < 480; x += 29) ASSERT_EQ(s[y * 480 + x], uint16_t(x * 131 + y * 7));
  // A pump refreshes the desktop window from the screen without trouble.
  MSG m;
  PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE);
  ReleaseDC(w, screen);
}

// Halving maps each 2 x 2 source block to one pixel. HALFTONE averages the block per channel, and
// COLORONCOLOR takes one of its pixels.
TEST_F(GdiTest, StretchModesPickOrAverage) {
  Dib src(4, 2);
  // Two 2 x 2 blocks: red and black mixed, then all blue.
  src.at(0, 0) = 0xF800;
  src.at(1, 0) = 0x0000;
  src.at(0, 1) = 0x0000;
  src.at(1, 1) = 0xF800;
  for (int y = 0; y < 2; ++y)
    for (int x = 2; x < 4; ++x) src.at(x, y) = 0x001F;
  Dib half(2, 1);
  EXPECT_EQ(SetStretchBltMode(half.dc, HALFTONE), BLACKONWHITE);
  ASSERT_TRUE(StretchBlt(half.dc, 0, 0, 2, 1, src.dc, 0, 0, 4, 2, SRCCOPY));
  // The mean of the red values is 62 / 4 = 15.5, which rounds up to 16.
  EXPECT_EQ(half.at(0, 0), 16 << 11);  // red 31 + 0 + 0 + 31, averaged and rounded
  EXPECT_EQ(half.at(1, 0), 0x001F);
  SetStretchBltMode(half.dc, COLORONCOLOR);
  ASSERT_TRUE(StretchBlt(half.dc, 0, 0, 2, 1, src.dc, 0, 0, 4, 2, SRCCOPY));
  EXPECT_TRUE(half.at(0, 0) == 0xF800 || half.at(0, 0) == 0) << "one source pixel, unmixed";
  EXPECT_EQ(half.at(1, 0), 0x001F);
  // Values on both sides of the valid modes return 0.
  EXPECT_EQ(SetStretchBltMode(half.dc, 0), 0);
  EXPECT_EQ(SetStretchBltMode(half.dc, 6), 0);

  // Doubling copies each pixel onto a 2 x 2 block, in either mode.
  for (int mode : {COLORONCOLOR, HALFTONE}) {
    Dib twice(8, 4);
    SetStretchBltMode(twice.dc, mode);
    ASSERT_TRUE(StretchBlt(twice.dc, 0, 0, 8, 4, src.dc, 0, 0, 4, 2, SRCCOPY));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) ASSERT_EQ(twice.at(x, y), src.at(x / 2, y / 2)) << mode;
  }
}

TEST_F(GdiTest, StretchBltClipsTheDestinationAndChecksTheSource) {
  Dib src(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) src.at(x, y) = uint16_t(1 + x + 4 * y);
  Dib dst(4, 4);
  // Destination (0, 0) lies two columns and one row inside the copied area, so it receives source
  // (2, 1), which holds 1 + 2 + 4 = 7. Columns 2 and 3 would need source columns 4 and 5 and stay
  // untouched.
  ASSERT_TRUE(StretchBlt(dst.dc, -2, -1, 4, 4, src.dc, 0, 0, 4, 4, SRCCOPY));
  EXPECT_EQ(dst.at(0, 0), src.at(2, 1));
  EXPECT_EQ(dst.at(1, 2), src.at(3, 3));
  EXPECT_EQ(dst.at(2, 0), 0);  // outside the copied area
  // A blit that is clipped away completely still counts as success.
  EXPECT_TRUE(StretchBlt(dst.dc, 10, 10, 4, 4, src.dc, 0, 0, 4, 4, SRCCOPY));  // all clipped
  // Source columns 1 to 4 reach past the bitmap's last column, 3. Unlike the destination, the
  // source is not clipped: the call fails.
  EXPECT_FALSE(StretchBlt(dst.dc, 0, 0, 4, 4, src.dc, 1, 0, 4, 4, SRCCOPY));
  EXPECT_FALSE(StretchBlt(dst.dc, 0, 0, 4, 4, src.dc, -1, 0, 2, 2, SRCCOPY));
  // Mirroring through a negative width is refused, and so is a raster operation other than
  // SRCCOPY.
  EXPECT_FALSE(StretchBlt(dst.dc, 0, 0, -4, 4, src.dc, 0, 0, 4, 4, SRCCOPY));
  EXPECT_FALSE(StretchBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 4, 4, 0x00EE0086));
  // Overlapping copy inside one bitmap reads the pixels as they were.
  ASSERT_TRUE(StretchBlt(src.dc, 1, 0, 3, 4, src.dc, 0, 0, 3, 4, SRCCOPY));
  EXPECT_EQ(src.at(1, 0), 1);
  EXPECT_EQ(src.at(3, 0), 3);
}

TEST_F(GdiTest, FillRectOnTheWindowPresentsTheBrushColour) {
  HWND w = createActiveWindow();
  HDC screen = GetDC(w);
  RECT all{0, 0, 480, 640};
  ASSERT_TRUE(FillRect(screen, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))));
  const uint64_t before = presentedFrameCount();
  // The right and bottom edges are exclusive and the left one is clipped, so this paints columns 0
  // to 9 of rows 100 and 101.
  RECT part{-5, 100, 10, 102};
  ASSERT_TRUE(FillRect(screen, &part, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
  EXPECT_EQ(presentedFrameCount(), before + 1);
  std::vector<uint16_t> s = screenSnapshot();
  EXPECT_EQ(s[100 * 480 + 0], 0);
  EXPECT_EQ(s[101 * 480 + 9], 0);
  EXPECT_EQ(s[101 * 480 + 10], 0xFFFF);
  EXPECT_EQ(s[102 * 480 + 0], 0xFFFF);
  // Setters return the previous value, so a new DC's text is black and its background mode is
  // OPAQUE.
  EXPECT_EQ(SetTextColor(screen, RGB(255, 0, 0)), RGB(0, 0, 0));
  EXPECT_EQ(SetTextColor(screen, 0), RGB(255, 0, 0));
  EXPECT_EQ(SetBkMode(screen, TRANSPARENT), OPAQUE);
  // An unknown mode returns 0, and an unknown stock object index returns null.
  EXPECT_EQ(SetBkMode(screen, 7), 0);
  EXPECT_EQ(GetStockObject(42), nullptr);
  ReleaseDC(w, screen);
}

TEST(Gdi, Rgb565ConversionsKeepTopBitsAndExpandByRepeating) {
  EXPECT_EQ(rgb565(RGB(255, 255, 255)), 0xFFFF);
  EXPECT_EQ(rgb565(RGB(255, 0, 255)), 0xF81F);
  // The channels become 2, 13 and 10, which pack to 0x11AA.
  EXPECT_EQ(rgb565(RGB(0x12, 0x34, 0x56)), (0x12 >> 3) << 11 | (0x34 >> 2) << 5 | 0x56 >> 3);
  EXPECT_EQ(red565(0xF800), 255);
  EXPECT_EQ(green565(0x07E0), 255);
  // Five-bit blue 10000 is followed by its own top three bits, giving 10000100.
  EXPECT_EQ(blue565(0x0010), 0x84);
}

// --- Frame capture ---

void expectColour(const PngImage& png, int x, int y, int r, int g, int b) {
  const uint8_t* p = png.at(x, y);
  EXPECT_EQ(p[0], r) << "at " << x << "," << y;
  EXPECT_EQ(p[1], g) << "at " << x << "," << y;
  EXPECT_EQ(p[2], b) << "at " << x << "," << y;
}

TEST_F(GdiTest, PresentedFrameIsWrittenUprightAsPng) {
  Dib dib(480, 640);
  dib.at(0, 0) = 0xF800;      // screen top-left: red
  dib.at(479, 0) = 0x07E0;    // top-right: green
  dib.at(0, 639) = 0x001F;    // bottom-left: blue
  dib.at(479, 639) = 0xFFFF;  // bottom-right: white
  // An inner pixel with three different channel values checks both the position and the expansion
  // of each channel.
  dib.at(100, 200) = 0x1234;
  HWND w = createActiveWindow();
  HDC screen = GetDC(w);
  ASSERT_TRUE(StretchBlt(screen, 0, 0, 480, 640, dib.dc, 0, 0, 480, 640, SRCCOPY));
  ReleaseDC(w, screen);

  const std::string path = m_dir + "/frame.png";
  ASSERT_TRUE(writeFramePng(path.c_str()));
  PngImage png;
  ASSERT_TRUE(readPng(path, &png));
  // The quarter turn swaps the sides of the 480 x 640 screen.
  ASSERT_EQ(png.width, 640);
  ASSERT_EQ(png.height, 480);
  // Screen (x, y) lands at (y, 479 - x): the game's landscape stands upright.
  expectColour(png, 0, 479, 255, 0, 0);
  expectColour(png, 0, 0, 0, 255, 0);
  expectColour(png, 639, 479, 0, 0, 255);
  expectColour(png, 639, 0, 255, 255, 255);
  // 0x1234: red 2, green 17, blue 20, each expanded by repeating its top bits.
  expectColour(png, 200, 379, 16, 69, 165);
  expectColour(png, 1, 1, 0, 0, 0);

  // A path that cannot be opened is reported through the result.
  EXPECT_FALSE(writeFramePng((m_dir + "/missing/frame.png").c_str()));
  EXPECT_FALSE(writeFramePng(""));
}

TEST_F(GdiTest, SmallScreenStretchesTheBufferDown) {
  // The size has to be set before the window and its DC exist; the same call is refused further
  // down.
  ASSERT_TRUE(setScreenSize(240, 320));
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 240);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 320);
  Dib dib(480, 640);
  // The chequers are 2 x 2 blocks of one colour, so halving gives the same result whichever pixel
  // of a block is picked.
  for (int y = 0; y < 640; ++y)
    for (int x = 0; x < 480; ++x) dib.at(x, y) = (x / 2 + y / 2) % 2 ? 0xFFFF : 0;
  HWND w = createActiveWindow();
  HDC screen = GetDC(w);
  EXPECT_FALSE(setScreenSize(480, 640));  // the screen exists now
  SetStretchBltMode(screen, COLORONCOLOR);
  ASSERT_TRUE(StretchBlt(screen, 0, 0, 240, 320, dib.dc, 0, 0, 480, 640, SRCCOPY));
  ReleaseDC(w, screen);
  std::vector<uint16_t> s = screenSnapshot();
  ASSERT_EQ(s.size(), 240u * 320u);
  // Both steps are odd, so the samples fall on white and black squares alike.
  for (int y = 0; y < 320; y += 13)
    for (int x = 0; x < 240; x += 11) ASSERT_EQ(s[y * 240 + x], (x + y) % 2 ? 0xFFFF : 0);
  const std::string path = m_dir + "/small.png";
  ASSERT_TRUE(writeFramePng(path.c_str()));
  PngImage png;
  ASSERT_TRUE(readPng(path, &png));
  EXPECT_EQ(png.width, 320);
  EXPECT_EQ(png.height, 240);
  int ww, wh;
  // The desktop window has the turned size too, 320 x 240 for a 240 x 320 screen.
  hostWindowSize(&ww, &wh);
  EXPECT_EQ(ww, 320);
  EXPECT_EQ(wh, 240);
}

}  // namespace

namespace {

TEST_F(GdiTest, DesktopWindowShowsTheScreenTurnedAndLetterboxed) {
  Dib dib(480, 640);
  dib.at(0, 0) = 0xF800;      // red
  dib.at(479, 0) = 0x07E0;    // green
  dib.at(0, 639) = 0x001F;    // blue
  dib.at(479, 639) = 0xFFFF;  // white
  HWND w = createActiveWindow();
  HDC screen = GetDC(w);
  ASSERT_TRUE(StretchBlt(screen, 0, 0, 480, 640, dib.dc, 0, 0, 480, 640, SRCCOPY));
  ReleaseDC(w, screen);
  MSG m;
  PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);  // the pump refreshes the window
  // SDL converts to the window's format with its own rounding.
  auto expect = [](int wx, int wy, int r, int g, int b) {
    uint8_t rgb[3];
    ASSERT_TRUE(hostWindowPixel(wx, wy, rgb)) << wx << "," << wy;
    EXPECT_NEAR(int(rgb[0]), r, 2) << wx << "," << wy;
    EXPECT_NEAR(int(rgb[1]), g, 2) << wx << "," << wy;
    EXPECT_NEAR(int(rgb[2]), b, 2) << wx << "," << wy;
  };
  expect(0, 479, 255, 0, 0);
  expect(0, 0, 0, 255, 0);
  expect(639, 479, 0, 0, 255);
  expect(639, 0, 255, 255, 255);
  uint8_t rgb[3];
  EXPECT_FALSE(hostWindowPixel(640, 0, rgb));

  // Twice as wide: the image is centred between black bars, scaled to the
  // window's height.
  ASSERT_TRUE(resizeHostWindow(1280, 480));
  // Nothing new is blitted after the resize; the pump alone has to redraw the last frame at the
  // new size.
  PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
  expect(319, 0, 0, 0, 0);  // bar
  expect(320, 0, 0, 255, 0);
  expect(959, 479, 0, 0, 255);
  expect(960, 479, 0, 0, 0);  // bar
}

}  // namespace
