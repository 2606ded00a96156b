// The system font: metrics, extents, monochrome drawing with clipping, the
// fonts made from requests, DrawTextW's line placement, and GDI's DrawTextW
// through the installed rasteriser.
#include "platform/font.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/png.h"

using namespace plat;

namespace {

// Marks untouched pixels. Text drawn in this very colour would be invisible to ink() and
// guardChanges(), so the tests must not use it.
constexpr uint16_t kBackground = 0x1234;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr uint16_t kWhite565 = 0xFFFF;

// A width x height RGB565 target inside a buffer with a guard border of
// kGuard pixels on every side, all set to kBackground.
struct Canvas {
  // A stray write up to 64 pixels outside the target lands in the border and is counted; one
  // further out would miss it.
  static constexpr int kGuard = 64;
  // These are declared before buffer because members are initialised in this order and the
  // buffer's size is computed from outerWidth.
  int width, height, outerWidth;
  std::vector<uint16_t> buffer;
  Canvas(int w, int h) : width(w), height(h), outerWidth(w + 2 * kGuard), buffer(size_t(outerWidth) * (h + 2 * kGuard), kBackground) {}
  // Takes target coordinates, so -64 to -1 reach the guard border. For a 40 x 20 canvas outerWidth
  // is 168, and (0, 0) is element 64 * 168 + 64 = 10816.
  uint16_t& at(int x, int y) { return buffer[size_t(y + kGuard) * outerWidth + (x + kGuard)]; }
  // Describes the inner area only, with a pitch in bytes that steps over the border on both sides.
  // The result points into buffer, so the canvas must outlive it.
  TextTarget target(COLORREF colour = kWhite, int bkMode = TRANSPARENT, COLORREF bk = 0) {
    return TextTarget{&at(0, 0), width, height, outerWidth * 2, colour, bk, bkMode};
  }
  // Pixels of the guard border that changed.
  int guardChanges() const {
    int n = 0;
    for (int y = 0; y < height + 2 * kGuard; ++y)
      for (int x = 0; x < outerWidth; ++x) {
        const bool inside = x >= kGuard && x < kGuard + width && y >= kGuard && y < kGuard + height;
        if (!inside && buffer[size_t(y) * outerWidth + x] != kBackground) ++n;
      }
    return n;
  }
  // The bounding box of the pixels that are not background (x1, y1
  // inclusive); false when there are none.
  bool ink(int* x0, int* y0, int* x1, int* y1) {
    *x0 = *y0 = 1 << 30;
    *x1 = *y1 = -1;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (at(x, y) != kBackground) {
          *x0 = std::min(*x0, x);
          *y0 = std::min(*y0, y);
          *x1 = std::max(*x1, x);
          *y1 = std::max(*y1, y);
        }
    // Without any ink x1 keeps its start value of -1 and the bounds mean nothing.
    return *x1 >= 0;
  }
  int count(uint16_t value) {
    int n = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) n += at(x, y) == value;
    return n;
  }
};

// The size starts at -1 so that a call that succeeds without writing it cannot pass for an empty
// extent. A failed call is reported but does not stop the test.
int widthOf(HFONT f, const std::u16string& s) {
  SIZE size{-1, -1};
  EXPECT_TRUE(GetTextExtentPoint32W(f, s.data(), int(s.size()), &size));
  return size.cx;
}

TEXTMETRICW metricsOf(HFONT f) {
  TEXTMETRICW tm{};
  EXPECT_TRUE(GetTextMetricsW(f, &tm));
  return tm;
}

// Writes an RGB565 canvas as a PNG (for looking at).
void writePng(Canvas& c, const char* path) {
  // Three bytes a pixel, row by row without padding and without the guard border.
  std::vector<uint8_t> rgb;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      const uint16_t p = c.at(x, y);
      rgb.push_back(red565(p));
      rgb.push_back(green565(p));
      rgb.push_back(blue565(p));
    }
  EXPECT_TRUE(writeRgbPng(path, uint32_t(c.width), uint32_t(c.height), rgb.data()));
}

}  // namespace

TEST(SystemFont, IsOneStockFontWithItsMetrics) {
  HFONT f = GetSystemFont();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(GetSystemFont(), f);
  const TEXTMETRICW tm = metricsOf(f);
  // Ascent and descent add up to the cell height, 13 + 4 = 17. Less the internal leading of 3, the
  // characters themselves take 14.
  EXPECT_EQ(tm.tmAscent, 13);
  EXPECT_EQ(tm.tmDescent, 4);
  EXPECT_EQ(tm.tmHeight, 17);
  EXPECT_EQ(tm.tmInternalLeading, 3);
  EXPECT_EQ(tm.tmWeight, FW_NORMAL);
  EXPECT_EQ(tm.tmAveCharWidth, widthOf(f, u"x"));
  EXPECT_GE(tm.tmMaxCharWidth, widthOf(f, u"W"));
  // The stock font cannot be deleted; the call fails and the handle goes on working.
  EXPECT_FALSE(DeleteFont(f));
  EXPECT_EQ(metricsOf(f).tmHeight, 17);  // still there
}

TEST(SystemFont, ExtentsAddUpAndCountPairsAsOneCharacter) {
  HFONT f = GetSystemFont();
  ASSERT_NE(f, nullptr);
  const std::u16string parts[] = {u"Hello", u" World", u"Wij", u"\u00C4\u00D6\u00FC", u"   ", u"\U00010348", u"\x01"};
  // All 49 ordered pairs are joined, so the sum would break if a neighbour changed a character's
  // width, as kerning would. The character outside the 16-bit range and the control character
  // follow the same rule.
  for (const auto& a : parts)
    for (const auto& b : parts) {
      SCOPED_TRACE(std::string(a.begin(), a.end()) + "|" + std::string(b.begin(), b.end()));
      EXPECT_EQ(widthOf(f, a + b), widthOf(f, a) + widthOf(f, b));
    }
  EXPECT_GT(widthOf(f, u"W"), widthOf(f, u"i"));
  EXPECT_GT(widthOf(f, u"\x01"), 0);  // the missing-glyph box
  SIZE size{};
  ASSERT_TRUE(GetTextExtentPoint32W(f, u"", 0, &size));
  EXPECT_EQ(size.cx, 0);
  EXPECT_EQ(size.cy, 17);
  // Null text is fine as long as the length is 0; with length 1 it is refused further down.
  EXPECT_TRUE(GetTextExtentPoint32W(f, nullptr, 0, &size));

  // dx holds the running widths; a pair gets one width for both units and
  // is never split by fit.
  const std::u16string s = u"a\U00010348b";
  int dx[4] = {};
  int fit = -1;
  const int wa = widthOf(f, u"a"), wp = widthOf(f, u"\U00010348");
  // The four units are a, the two halves of the pair, and b. One pixel short of the pair's end
  // only a fits, yet dx is filled for the whole string.
  ASSERT_TRUE(GetTextExtentExPointW(f, s.data(), 4, wa + wp - 1, &fit, dx, &size));
  EXPECT_EQ(fit, 1);
  EXPECT_EQ(dx[0], wa);
  EXPECT_EQ(dx[1], wa + wp);
  EXPECT_EQ(dx[2], wa + wp);
  EXPECT_EQ(dx[3], size.cx);
  ASSERT_TRUE(GetTextExtentExPointW(f, s.data(), 4, wa + wp, &fit, nullptr, &size));
  // The limit is inclusive, and fit counts units, not characters: one for a and two for the pair.
  EXPECT_EQ(fit, 3);

  EXPECT_FALSE(GetTextExtentPoint32W(f, u"a", -1, &size));
  EXPECT_FALSE(GetTextExtentPoint32W(f, nullptr, 1, &size));
  EXPECT_FALSE(GetTextExtentPoint32W(f, u"a", 1, nullptr));
  // The address of some other object is not taken for a font.
  EXPECT_FALSE(GetTextExtentPoint32W(reinterpret_cast<HFONT>(&size), u"a", 1, &size));
  TEXTMETRICW tm;
  EXPECT_FALSE(GetTextMetricsW(nullptr, &tm));
}

// The ink of a line lies inside its measured cell: across the width, from
// the cell's top to its bottom, with capitals standing on the baseline and
// descenders below it; every touched pixel has exactly the text colour.
TEST(SystemFont, DrawnInkLiesInTheMeasuredCellInOneColour) {
  HFONT f = GetSystemFont();
  ASSERT_NE(f, nullptr);
  const TEXTMETRICW tm = metricsOf(f);
  struct Case {
    const char16_t* text;
    bool descender;
  } cases[] = {{u"H", false}, {u"Hello World", false}, {u"MINIMUM", false}, {u"Wave", false}, {u"Hpqgy", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    Canvas canvas(200, 40);
    // The position given to textOut is the top left corner of the cell, not a point on the
    // baseline.
    const int x = 10, y = 7, n = int(std::char_traits<char16_t>::length(c.text));
    const int w = widthOf(f, c.text);
    ASSERT_TRUE(textOut(f, canvas.target(), x, y, nullptr, c.text, n));
    int x0, y0, x1, y1;
    ASSERT_TRUE(canvas.ink(&x0, &y0, &x1, &y1));
    EXPECT_GE(x0, x);
    EXPECT_LE(x0, x + 2);
    EXPECT_LT(x1, x + w);
    // The ink may stop a few pixels short of the measured width, because a glyph has some space at
    // its sides.
    EXPECT_GE(x1, x + w - 4);
    EXPECT_GE(y0, y);
    EXPECT_LE(y0, y + 4);  // capitals reach near the cell top
    // With y = 7 and an ascent of 13, row 19 is the last one above the baseline. Text without
    // descenders must end exactly there, and text with them in rows 20 to 23.
    EXPECT_EQ(y1 == y + tm.tmAscent - 1, !c.descender);
    if (c.descender) {
      EXPECT_GT(y1, y + tm.tmAscent - 1);
      EXPECT_LT(y1, y + tm.tmHeight);
    }
    // Monochrome: text colour or untouched.
    int inkPixels = canvas.count(kWhite565);
    EXPECT_GT(inkPixels, 0);
    // The two counts must cover all 8000 pixels. A blended edge pixel would belong to neither and
    // break the sum.
    EXPECT_EQ(inkPixels + canvas.count(kBackground), canvas.width * canvas.height);
    EXPECT_EQ(canvas.guardChanges(), 0);
  }
}

TEST(SystemFont, DrawingStaysInsideTheTargetAndTheClip) {
  HFONT f = GetSystemFont();
  ASSERT_NE(f, nullptr);
  const std::u16string text = u"WWWW Edge text \u00C5gy";
  const int n = int(text.size());
  // Across every edge of a small target.
  const int places[][2] = {{-20, -10}, {30, 15}, {-5, 25}, {25, -8}, {-100000, 5}, {100000, 5}, {0, 100000}};
  // The target is 40 x 20. At (30, 15) the text starts in the bottom right corner, while at (-5,
  // 25) it lies wholly below. Text that is entirely outside still counts as drawn, so textOut
  // returns true for all seven places.
  int drewSomething = 0;
  for (auto& p : places) {
    SCOPED_TRACE(std::to_string(p[0]) + "," + std::to_string(p[1]));
    Canvas canvas(40, 20);
    ASSERT_TRUE(textOut(f, canvas.target(), p[0], p[1], nullptr, text.data(), n));
    EXPECT_EQ(canvas.guardChanges(), 0);
    int x0, y0, x1, y1;
    drewSomething += canvas.ink(&x0, &y0, &x1, &y1);
  }
  EXPECT_EQ(drewSomething, 3);  // the first, second and fourth places reach inside

  // A clip rectangle: the same pixels as without it inside, none outside.
  Canvas whole(120, 30), clipped(120, 30);
  // 35 columns by 9 rows, cutting through the text on every side; right and bottom are exclusive.
  const RECT clip{15, 5, 50, 14};
  ASSERT_TRUE(textOut(f, whole.target(), 3, 2, nullptr, text.data(), n));
  ASSERT_TRUE(textOut(f, clipped.target(), 3, 2, &clip, text.data(), n));
  int inside = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 120; ++x) {
      const bool in = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
      // Comparing with the unclipped drawing shows that a clip removes pixels and does not move or
      // reshape the rest.
      EXPECT_EQ(clipped.at(x, y), in ? whole.at(x, y) : kBackground) << x << "," << y;
      inside += in && clipped.at(x, y) != kBackground;
    }
  // Without some ink inside the clip the comparison above would prove little.
  EXPECT_GT(inside, 0);

  // A target without pixels, a negative length and a null font are each refused.
  EXPECT_FALSE(textOut(f, TextTarget{nullptr, 10, 10, 20, kWhite, 0, TRANSPARENT}, 0, 0, nullptr, u"a", 1));
  Canvas c(10, 10);
  EXPECT_FALSE(textOut(f, c.target(), 0, 0, nullptr, u"a", -1));
  EXPECT_FALSE(textOut(nullptr, c.target(), 0, 0, nullptr, u"a", 1));
}

// A text far wider than its target draws only its visible part, without
// a buffer of its size, in the time of a short one.
TEST(SystemFont, LongTextIsCutToTheTarget) {
  HFONT f = GetSystemFont();
  ASSERT_NE(f, nullptr);
  const std::u16string text(2'000'000, u'W');
  SIZE size{};
  ASSERT_TRUE(GetTextExtentPoint32W(f, text.data(), int(text.size()), &size));
  // Multiplied in 64 bits, so the expected width cannot overflow before it is compared.
  EXPECT_EQ(int64_t(size.cx), int64_t(widthOf(f, u"W")) * 2'000'000);
  Canvas canvas(64, 20);
  const auto start = std::chrono::steady_clock::now();
  // Starting at -5 cuts the first letter at the left edge, so ink is expected from column 0 on.
  // Only the drawing is timed, not the measuring before it.
  ASSERT_TRUE(textOut(f, canvas.target(), -5, 0, nullptr, text.data(), int(text.size())));
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_LT(ms.count(), 500);
  EXPECT_EQ(canvas.guardChanges(), 0);
  int x0, y0, x1, y1;
  ASSERT_TRUE(canvas.ink(&x0, &y0, &x1, &y1));
  EXPECT_EQ(x0, 0);
  EXPECT_GE(x1, 60);
}

TEST(SystemFont, OpaqueModeFillsTheCellFirst) {
  HFONT f = GetSystemFont();
  ASSERT_NE(f, nullptr);
  Canvas canvas(80, 30);
  const int w = widthOf(f, u"Ab");
  ASSERT_TRUE(textOut(f, canvas.target(kWhite, OPAQUE, RGB(0, 0, 255)), 4, 3, nullptr, u"Ab", 2));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x) {
      // The cell is the measured width by the full line height of 17, so rows 3 to 19, whatever
      // the letters cover.
      const bool cell = x >= 4 && x < 4 + w && y >= 3 && y < 3 + 17;
      const uint16_t p = canvas.at(x, y);
      if (cell) {
        // 0x001F is the blue background in RGB565. Inside the cell nothing of the canvas shows
        // through, and outside it nothing changes.
        EXPECT_TRUE(p == kWhite565 || p == 0x001F) << x << "," << y;
      } else {
        EXPECT_EQ(p, kBackground) << x << "," << y;
      }
    }
  EXPECT_GT(canvas.count(kWhite565), 0);
}

TEST(CreatedFonts, FollowTheRequest) {
  HFONT regular = GetSystemFont();
  ASSERT_NE(regular, nullptr);
  // Character heights and cell heights.
  LOGFONTW big{-28, FW_NORMAL, 0, 0};
  HFONT f28 = CreateFontIndirectW(&big);
  ASSERT_NE(f28, nullptr);
  // A negative height asks for the size of the characters alone. The internal leading comes on top
  // of the 28, which takes the cell past 30.
  EXPECT_GT(metricsOf(f28).tmHeight, 30);
  EXPECT_GT(widthOf(f28, u"Hello"), widthOf(regular, u"Hello"));
  for (LONG cell : {10, 17, 30, 100}) {
    SCOPED_TRACE(cell);
    LOGFONTW r{cell, FW_NORMAL, 0, 0};
    HFONT f = CreateFontIndirectW(&r);
    ASSERT_NE(f, nullptr);
    const TEXTMETRICW tm = metricsOf(f);
    // A positive height is the whole cell and an upper limit. The font may come out up to 3 pixels
    // smaller, so a request for 30 gives 27 to 30.
    EXPECT_LE(tm.tmHeight, cell);
    EXPECT_GE(tm.tmHeight, cell - 3);
    EXPECT_TRUE(DeleteFont(f));
    // A deleted handle is dead at once: a second delete and a metrics query both fail.
    EXPECT_FALSE(DeleteFont(f));
    TEXTMETRICW gone;
    EXPECT_FALSE(GetTextMetricsW(f, &gone));
  }
  EXPECT_TRUE(DeleteFont(f28));

  // Bold is wider; italic leans right; underline draws a line under the
  // baseline across the text.
  LOGFONTW boldRequest{0, FW_BOLD, 0, 0}, italicRequest{0, FW_NORMAL, 1, 0}, underRequest{0, FW_NORMAL, 0, 1};
  // Height 0 in these requests asks for the default size, so the results can be compared with the
  // system font directly.
  HFONT bold = CreateFontIndirectW(&boldRequest);
  HFONT italic = CreateFontIndirectW(&italicRequest);
  HFONT under = CreateFontIndirectW(&underRequest);
  ASSERT_TRUE(bold && italic && under);
  EXPECT_EQ(metricsOf(bold).tmWeight, FW_BOLD);
  EXPECT_GT(widthOf(bold, u"Hello World"), widthOf(regular, u"Hello World"));
  EXPECT_EQ(metricsOf(italic).tmItalic, 1);

  // Finds the first and last columns with ink in one row; both are -1 for an empty row.
  auto rowInk = [](Canvas& c, int y, int* first, int* last) {
    *first = -1;
    *last = -1;
    for (int x = 0; x < c.width; ++x)
      if (c.at(x, y) != kBackground) {
        if (*first < 0) *first = x;
        *last = x;
      }
  };
  Canvas upright(40, 20), slanted(40, 20);
  ASSERT_TRUE(textOut(regular, upright.target(), 5, 0, nullptr, u"l", 1));
  ASSERT_TRUE(textOut(italic, slanted.target(), 5, 0, nullptr, u"l", 1));
  int topFirst, topLast, bottomFirst, bottomLast, uTopFirst, uTopLast, uBottomFirst, uBottomLast;
  // Row 3 is near the top of the letter and row 12 is the last above the baseline, as the ascent
  // is 13. The stem of an upright l starts in the same column in both rows, while a slanted one
  // starts further right at the top.
  rowInk(slanted, 3, &topFirst, &topLast);
  rowInk(slanted, 12, &bottomFirst, &bottomLast);
  rowInk(upright, 3, &uTopFirst, &uTopLast);
  rowInk(upright, 12, &uBottomFirst, &uBottomLast);
  EXPECT_GT(topFirst, bottomFirst);
  EXPECT_EQ(uTopFirst, uBottomFirst);

  Canvas line(80, 20), plain(80, 20);
  const int w = widthOf(under, u"Abc def");
  // Underlining must not change the width, so underlined and plain text line up.
  EXPECT_EQ(w, widthOf(regular, u"Abc def"));
  ASSERT_TRUE(textOut(under, line.target(), 2, 0, nullptr, u"Abc def", 7));
  ASSERT_TRUE(textOut(regular, plain.target(), 2, 0, nullptr, u"Abc def", 7));
  int fullRows = 0;
  // Rows 13 to 16 are the part of the cell below the baseline. The text has no descenders, so a
  // row inked from its first to its last column can only be the underline.
  for (int y = 13; y < 17; ++y) {
    int first, last;
    rowInk(line, y, &first, &last);
    fullRows += first == 2 && last == 2 + w - 1;
  }
  EXPECT_GE(fullRows, 1);
  EXPECT_GT(line.count(kWhite565), plain.count(kWhite565));
  for (HFONT h : {bold, italic, under}) EXPECT_TRUE(DeleteFont(h));

  // One more than the tallest allowed height.
  LOGFONTW tooBig{kMaxFontHeight + 1, FW_NORMAL, 0, 0};
  EXPECT_EQ(CreateFontIndirectW(&tooBig), nullptr);
  EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
}

// DrawTextW's placement, each case against the same lines drawn by
// textOut where the rules put them.
TEST(DrawTextRect, PlacesLinesByTheFormat) {
  HFONT f = GetSystemFont();
  ASSERT_NE(f, nullptr);
  const int h = metricsOf(f).tmHeight;
  const RECT rect{10, 20, 170, 100};  // 160 x 80
  struct Line {
    std::u16string text;
    int x, y;
  };
  // Works out where a line's cell should start. The vertical formats move the whole block of rows:
  // a single 17 pixel line with DT_VCENTER starts at 20 + ((80 - 17) >> 1) = 51, and with
  // DT_BOTTOM at 100 - 17 = 83.
  auto at = [&](const std::u16string& s, UINT format, int row, int rows) {
    const int w = widthOf(f, s);
    int x = rect.left;
    if (format & DT_CENTER) x = rect.left + ((160 - w) >> 1);
    if (format & DT_RIGHT) x = rect.right - w;
    int top = rect.top;
    if (format & DT_VCENTER) top = rect.top + ((80 - rows * h) >> 1);
    if (format & DT_BOTTOM) top = rect.bottom - rows * h;
    return Line{s, x, top + row * h};
  };
  // The expected lines are written out by hand except for the word-break case. The "lines" case
  // shows that a line feed, a carriage return and the two together each end one line. With
  // DT_SINGLELINE the break is dropped and takes no width.
  struct Case {
    const char* what;
    std::u16string text;
    UINT format;
    std::vector<std::u16string> lines;
  } cases[] = {
      {"left", u"Please wait", DT_LEFT, {u"Please wait"}},
      {"centred", u"Please wait", DT_CENTER, {u"Please wait"}},
      {"right", u"Please wait", DT_RIGHT, {u"Please wait"}},
      {"centred both ways", u"Please wait", DT_CENTER | DT_VCENTER | DT_SINGLELINE, {u"Please wait"}},
      {"bottom", u"Please wait", DT_BOTTOM | DT_SINGLELINE, {u"Please wait"}},
      {"lines", u"ab\ncd\r\nef\rgh", DT_CENTER, {u"ab", u"cd", u"ef", u"gh"}},
      {"single line", u"ab\ncd", DT_SINGLELINE, {u"abcd"}},
      {"word break", u"one two three four five six", DT_WORDBREAK, {}},
  };
  // The word-break case: greedy lines of whole words that fit 160 pixels.
  {
    std::vector<std::u16string> words = {u"one", u"two", u"three", u"four", u"five", u"six"};
    // Index 7 is the word-break case. Its lines depend on the font's widths and are worked out
    // here, so the case must keep its place in the table.
    std::vector<std::u16string>& lines = cases[7].lines;
    std::u16string current;
    for (const auto& w : words) {
      std::u16string next = current.empty() ? w : current + u" " + w;
      // A word is taken without a check when the line is still empty, so a word wider than the
      // rectangle would get a line of its own.
      if (!current.empty() && widthOf(f, next) > 160) {
        lines.push_back(current);
        current = w;
      } else {
        current = next;
      }
    }
    lines.push_back(current);
    // With fewer than two lines the case would not test breaking at all.
    ASSERT_GE(lines.size(), 2u);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Canvas got(200, 120), want(200, 120);
    RECT r = rect;
    const int height = drawTextRect(f, got.target(), c.text.data(), int(c.text.size()), &r, c.format);
    // The result is the height of the lines laid out: four lines give 4 * 17 = 68.
    EXPECT_EQ(height, int(c.lines.size()) * h);
    const RECT clip = rect;
    for (size_t i = 0; i < c.lines.size(); ++i) {
      Line l = at(c.lines[i], c.format, int(i), int(c.lines.size()));
      textOut(f, want.target(), l.x, l.y, &clip, l.text.data(), int(l.text.size()));
    }
    // Whole buffers are compared, guard border included, so a stray pixel outside the target fails
    // too.
    EXPECT_EQ(got.buffer, want.buffer);
    EXPECT_GT(got.count(kWhite565), 0);
  }

  // DT_CALCRECT measures and draws nothing.
  Canvas canvas(200, 120);
  // The corner at (5, 6) stays; right and bottom are replaced by the measured ones. The widest
  // line sets the width, and two lines put the bottom at 6 + 34 = 40.
  RECT r{5, 6, 7, 8};
  EXPECT_EQ(drawTextRect(f, canvas.target(), u"ab\nlonger line", -1, &r, DT_CALCRECT), 2 * h);
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.top, 6);
  EXPECT_EQ(r.right, 5 + widthOf(f, u"longer line"));
  EXPECT_EQ(r.bottom, 6 + 2 * h);
  EXPECT_EQ(canvas.count(kBackground), 200 * 120);

  // Cut to the rectangle unless DT_NOCLIP.
  RECT small{20, 20, 40, 30};
  drawTextRect(f, canvas.target(), u"Wide text here", -1, &small, DT_LEFT);
  int x0, y0, x1, y1;
  ASSERT_TRUE(canvas.ink(&x0, &y0, &x1, &y1));
  EXPECT_TRUE(x0 >= 20 && x1 < 40 && y0 >= 20 && y1 < 30);
  // Drawn over the cut text at the same place. Capitals now reach row 20 + 13 - 1 = 32, past the
  // rectangle's bottom at 30.
  drawTextRect(f, canvas.target(), u"Wide text here", -1, &small, DT_NOCLIP);
  ASSERT_TRUE(canvas.ink(&x0, &y0, &x1, &y1));
  EXPECT_GT(x1, 60);
  EXPECT_GE(y1, 30);

  // Null text with a length, a missing rectangle and empty text all give a height of 0.
  EXPECT_EQ(drawTextRect(f, canvas.target(), nullptr, 3, &small, 0), 0);
  EXPECT_EQ(drawTextRect(f, canvas.target(), u"a", 1, nullptr, 0), 0);
  EXPECT_EQ(drawTextRect(f, canvas.target(), u"", -1, &small, 0), 0);
}

// The host's wait screen: red text on black through GDI's DrawTextW on a
// device context, centred in the lower half.
TEST(GdiText, DrawTextWUsesTheSystemFont) {
  // DrawTextW draws through an installed rasteriser, so this has to come before any text. It is
  // removed again at the end to leave other tests as they were.
  ASSERT_TRUE(installGdiText());
  constexpr int kW = 240, kH = 320;
  BITMAPINFO bi{};
  // The negative height puts the top row first in memory, which the read-back below relies on. A
  // row of 240 pixels takes 480 bytes, a multiple of 4, so it has no padding. BI_BITFIELDS makes
  // the three colour entries the red, green and blue masks.
  bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kW, -kH, 1, 16, BI_BITFIELDS, kW * kH * 2, 0, 0, 0, 0};
  bi.bmiColors[0] = 0xF800;
  bi.bmiColors[1] = 0x07E0;
  bi.bmiColors[2] = 0x001F;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ oldBitmap = SelectObject(dc, dib);
  RECT screen{0, 0, kW, kH};
  FillRect(dc, &screen, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  SetTextColor(dc, RGB(255, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  RECT lower{0, kH / 2, kW, kH};
  EXPECT_EQ(DrawTextW(dc, u"Please wait", -1, &lower, DT_CENTER), 17);
  SelectObject(dc, oldFont);

  // The same text drawn directly where DT_CENTER puts it.
  HFONT f = GetSystemFont();
  const int w = widthOf(f, u"Please wait");
  Canvas want(kW, kH);
  // Black to match the filled bitmap, in place of the usual background mark.
  for (auto& p : want.buffer) p = 0;
  textOut(f, want.target(RGB(255, 0, 0)), (kW - w) >> 1, kH / 2, nullptr, u"Please wait", 11);
  Canvas got(kW, kH);
  int red = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // Reads the bitmap's memory directly, so the check does not depend on another GDI call.
      const uint16_t p = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(bits) + y * kW * 2)[x];
      got.at(x, y) = p;
      EXPECT_EQ(p, want.at(x, y)) << x << "," << y;
      EXPECT_TRUE(p == 0 || p == 0xF800);
      red += p == 0xF800;
    }
  EXPECT_GT(red, 50);
  // The frame is kept as an image for a person to look at; apart from writing the file, nothing is
  // tested on it.
  const std::string png = ::testing::TempDir() + "font_wait_screen.png";
  writePng(got, png.c_str());
  std::printf("wait screen frame: %s\n", png.c_str());

  // The old bitmap goes back in first, since GDI does not delete a bitmap that is still selected
  // into a device context.
  SelectObject(dc, oldBitmap);
  DeleteDC(dc);
  DeleteObject(dib);
  setTextRasterizer(nullptr, nullptr);
}
