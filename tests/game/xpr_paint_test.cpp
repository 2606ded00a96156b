// The promotion's painting read back from its page: the intro page's bar
// by picture width, the list's arrows and rows, the page arrows, the link
// button, the bitmap text renderer's measure and glyphs, the page's copy
// into the portrait frame; and the host state 31 from entering to the
// return to the main menu.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "classlib/string.h"
#include "classlib/system.h"
#include "game/xpr_page_fixture.h"

namespace {

using Graphics = javax_microedition_lcdui_Graphics;
using Image = javax_microedition_lcdui_Image;
using xprtest::glyphColour;
using xprtest::kH;
using xprtest::kW;
using xprtest::XprPageTest;

class XprPaint : public XprPageTest {
 protected:
  void SetUp() override {
    XprPageTest::SetUp();
    target = page();
    g = target->getGraphics();
  }
  void TearDown() override {
    target = nullptr;
    g = nullptr;
    XprPageTest::TearDown();
  }
  // Pixels of colour rgb in rows [y0, y1) of the page.
  int countColour(jint rgb, jint y0, jint y1) {
    int n = 0;
    for (jint y = std::max<jint>(y0, 0); y < std::min<jint>(y1, kH); ++y)
      for (jint x = 0; x < kW; ++x) n += hasColour(target, x, y, rgb) ? 1 : 0;
    return n;
  }
  Rooted<Image> target;
  Rooted<Graphics> g;
};

TEST_F(XprPaint, IntroPageBarByPictureWidth) {
  struct Case {
    jint width;
    jint colour, dx, w, h;  // w 0: no bar
  } cases[] = {
      {100, 0, 0, 0, 0},          {101, 0xDCB9B8, 11, 1, 26}, {140, 0xDCB9B8, 11, 1, 26},
      {141, 0xD7D7D7, 14, 2, 37}, {220, 0xD7D7D7, 14, 2, 37}, {221, 0xCCCCCC, 20, 3, 54},
  };
  constexpr jint kPicture = 0x00FC00;
  const jint cx = kW / 2, top = kH * 5 / 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    setUpPages(1, {0, 1});
    showPage(XPR::s_introPage);
    XPR::s_pageImages->set(XPR::s_introPage, solidImage(c.width, 40, kPicture));
    g->setColor(0xFFFFFF);
    g->fillRect(0, 0, kW, kH);
    XPR::paintPage(g);
    if (c.w == 0) {
      // The picture starts right at the top margin.
      EXPECT_TRUE(hasColour(target, cx + 11, top, kPicture));
      EXPECT_TRUE(hasColour(target, cx + 11, top - 1, 0xFFFFFF));
      EXPECT_EQ(XPR::s_linkImageY, top);
      continue;
    }
    EXPECT_TRUE(hasColour(target, cx + c.dx, top, c.colour));
    EXPECT_TRUE(hasColour(target, cx + c.dx + c.w - 1, top + c.h - 1, c.colour));
    EXPECT_TRUE(hasColour(target, cx + c.dx + c.w, top, 0xFFFFFF));
    EXPECT_TRUE(hasColour(target, cx + c.dx - 1, top, 0xFFFFFF));
    EXPECT_TRUE(hasColour(target, cx + c.dx, top + c.h, kPicture));
    // The picture's touch rectangle follows it.
    EXPECT_EQ(XPR::s_linkImageY, top + c.h);
    EXPECT_EQ(XPR::s_linkImageWidth, c.width);
  }
}

TEST_F(XprPaint, ALongListShowsOnlyTheArrowsThatCanMove) {
  // Ten entries of 60-pixel rows: six fit (free height 442 less two
  // margins of 33); the rows start at 77 and end at 437.
  setFont(12, 0);
  setUpPages(1, {0});
  std::vector<std::string> links;
  for (int i = 0; i < 10; ++i) links.push_back("http://e.test/" + std::to_string(i));
  setList(0, links, solidImage(10, 60, 0x000000));
  showPage(XPR::s_list0Page);
  constexpr jint kArrow = 0x00B4EF;
  struct Case {
    jint first;
    bool up, down;
  } cases[] = {{0, false, true}, {2, true, true}, {4, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    XPR::s_firstVisibleRow = c.first;
    XPR::s_selectedRow = c.first + 1;
    g->setColor(0xFFFFFF);
    g->fillRect(0, 0, kW, kH);
    XPR::paintListPage(g);
    EXPECT_EQ(XPR::s_visibleRows, 6);
    EXPECT_EQ(XPR::s_rowsTop, 77);
    EXPECT_EQ(XPR::s_rowHeight, 60);
    EXPECT_EQ(countColour(kArrow, 0, 77) > 0, c.up);
    EXPECT_EQ(countColour(kArrow, 437, kH) > 0, c.down);
    // The selection frame is round the selected row.
    EXPECT_EQ(XPR::s_highlightY, 77 + 60);
    EXPECT_TRUE(hasColour(target, XPR::s_rowX, 77 + 60, 0xFC7704));
  }
  // The up arrow is filled blue while the pen holds it.
  XPR::s_firstVisibleRow = 2;
  XPR::s_pointerAction.store(XPR::kActionUp);
  g->setColor(0xFFFFFF);
  g->fillRect(0, 0, kW, kH);
  XPR::paintListPage(g);
  EXPECT_TRUE(hasColour(target, kW / 2, XPR::s_upArrowY + 8, kArrow));
  XPR::s_pointerAction.store(0);
  XPR::paintListPage(g);
  EXPECT_TRUE(hasColour(target, kW / 2, XPR::s_upArrowY + 8, 0xFFFFFF));
}

TEST_F(XprPaint, RowsAreAtLeastOnePixelHighWithoutLineHeightOrPictures) {
  setFont(0, 0);
  setUpPages(1, {0});
  setList(0, {"http://e.test/a", "http://e.test/b", "http://e.test/c"});
  showPage(XPR::s_list0Page);
  XPR::paintListPage(g);
  EXPECT_EQ(XPR::s_rowHeight, 1);
  EXPECT_EQ(XPR::s_visibleRows, 3);
}

TEST_F(XprPaint, PageArrowsOnlyWithTwoOfferedPages) {
  setFont(12, 0);
  constexpr jint kLeft = 0x2080F8, kRight = 0x00FCF8;
  for (bool two : {false, true}) {
    SCOPED_TRACE(two);
    setUpPages(2, two ? std::vector<jint>{0, 1} : std::vector<jint>{0});
    setCommon(5, 12, 20, kLeft);
    setCommon(7, 12, 20, kRight);
    g->setColor(0xFFFFFF);
    g->fillRect(0, 0, kW, kH);
    XPR::paintPage(g);
    EXPECT_EQ(countColour(kLeft, kH / 2 - 10, kH / 2 + 10) > 0, two);
    EXPECT_EQ(countColour(kRight, kH / 2 - 10, kH / 2 + 10) > 0, two);
  }
}

TEST_F(XprPaint, LinkButtonIsShownWhileThePenHoldsIt) {
  setFont(12, 0);
  setUpPages(1, {0});
  XPR::s_pointerAction.store(XPR::kActionLink);
  XPR::paint(g);
  // Item pages put the button on the middle line.
  EXPECT_EQ(XPR::s_buttonY, kH / 2 - XPR::s_buttonHeight / 2);
  EXPECT_GT(XPR::s_buttonWidth, 0);
  EXPECT_TRUE(hasColour(target, XPR::s_buttonX + 1, XPR::s_buttonY + 1, 0x5800F2));
  EXPECT_TRUE(hasColour(target, XPR::s_buttonX - 2, XPR::s_buttonY - 2, 0xDE9C00));
  // Without the pen it blinks: drawn in the second half of each second.
  XPR::s_pointerAction.store(0);
  bool seen[2] = {false, false};
  for (int frame = 0; frame < 25; ++frame) {
    g->setColor(0xFFFFFF);
    g->fillRect(0, 0, kW, kH);
    XPR::paint(g);
    const bool shown = hasColour(target, XPR::s_buttonX + 1, XPR::s_buttonY + 1, 0xCF0900);
    EXPECT_EQ(shown, java_lang_System::currentTimeMillis() % 1000 > 500);
    seen[shown] = true;
    advanceClock(1);
  }
  EXPECT_TRUE(seen[0] && seen[1]);
}

TEST_F(XprPaint, TextMeasure) {
  const std::u16string manyLines = [] {
    std::u16string s;
    for (int i = 0; i < 12; ++i) s += u"A\n";
    return s + u"A";
  }();
  const std::u16string manyBreaks = [] {
    std::u16string s;
    for (int i = 0; i < 11; ++i) s += u"A\\N";
    return s + u"A";
  }();
  struct Case {
    std::u16string text;
    jint spacing, width, height;
  } cases[] = {
      // Three 5-pixel glyphs: the last glyph's spacing is not counted.
      {u"AAA", -1, 13, 12},
      {u"AAA", 0, 15, 12},
      {u"A\\NB", 0, 5, 24},
      {u"AB\nA", -1, 9, 24},
      // The backslash stands for itself and hides the next unit.
      {u"A\\xB", 0, 15, 12},
      // Markers 0 and 1 take no width; a code without a row takes none.
      {std::u16string(u"A\x01" u"B"), 0, 10, 12},
      {u"A\u00e9B", 0, 10, 12},
      // Ten lines at most: later breaks are ordinary units (a newline
      // glyph; a backslash with its N hidden).
      {manyLines, 0, 35, 120},
      {manyBreaks, 0, 25, 120},
  };
  setFont(12, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(String::toCString(String::newFromUnits(reinterpret_cast<const jchar*>(c.text.data()),
                                                         jint(c.text.size()))));
    XPR::s_charSpacing = c.spacing;
    XPR::s_measureOnly = 1;
    XPR::drawWrappedText(String::newFromUnits(reinterpret_cast<const jchar*>(c.text.data()), jint(c.text.size())), g,
                         kW, 0, 0, 0);
    EXPECT_EQ(XPR::s_textWidth, c.width);
    EXPECT_EQ(XPR::s_textHeight, c.height);
    EXPECT_FALSE(XPR::s_measureOnly);
  }
  // A text page shorter than 177 pixels spaces the lines of item pages.
  XPR::s_pageWidth = 176;
  setUpPages(1, {0});
  XPR::s_measureOnly = 1;
  XPR::drawWrappedText(str("A\nB\nA"), g, kW, 0, 0, 0);
  EXPECT_EQ(XPR::s_textHeight, 3 * 12 + 2 * 2);
}

TEST_F(XprPaint, TextGlyphsAsDrawn) {
  // Glyphs 5 wide and 10 high on 12-pixel lines, no spacing. Each span:
  // the colour expected from x to x + 4 on row y (0: white).
  struct Span {
    jint x, y, colour;
  };
  struct Case {
    const char16_t* text;
    jint x, anchor;
    std::vector<Span> spans;
  } cases[] = {
      {u"A\\xB", 10, 0, {{10, 12, 'A'}, {15, 12, '\\'}, {20, 12, 'B'}, {25, 12, 0}}},
      // The second line starts lh - 2 lower.
      {u"A\\NB", 10, 0, {{10, 12, 'A'}, {15, 12, 0}, {10, 25, 'B'}}},
      {u"AB", 100, kAnchorHCenter, {{95, 12, 'A'}, {100, 12, 'B'}, {105, 12, 0}}},
      {u"AB", 100, kAnchorRight, {{90, 12, 'A'}, {95, 12, 'B'}, {100, 12, 0}}},
      // A leading space is not drawn; the line moves by half its width.
      {u" A", 10, 0, {{12, 12, 'A'}, {17, 12, 0}}},
      {u"A\u00e9B", 10, 0, {{10, 12, 'A'}, {15, 12, 'B'}}},
  };
  setFont(12, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    g->setColor(0xFFFFFF);
    g->fillRect(0, 0, kW, kH);
    const std::u16string units(c.text);
    XPR::s_fontIndex = 0;
    XPR::drawWrappedText(String::newFromUnits(reinterpret_cast<const jchar*>(units.data()), jint(units.size())), g,
                         kW, c.x, 10, c.anchor);
    EXPECT_EQ(XPR::s_fontIndex, 1);
    for (const Span& s : c.spans) {
      SCOPED_TRACE(std::to_string(s.x) + "," + std::to_string(s.y));
      const jint rgb = s.colour == 0 ? 0xFFFFFF : glyphColour(s.colour);
      EXPECT_TRUE(hasColour(target, s.x, s.y, rgb));
      EXPECT_TRUE(hasColour(target, s.x + 4, s.y, rgb));
    }
    EXPECT_EQ(countColour(glyphColour('x'), 0, kH), 0);
  }
}

TEST_F(XprPaint, PagePointLandsOnTheTurnedScreenPoint) {
  struct Case {
    jint px, py, colour;
  } cases[] = {
      {10, 10, 0xF80000}, {630, 10, 0x00FC00}, {0, 0, 0x0000F8}, {639, 479, 0xF8FC00}, {321, 237, 0x00FCF8},
  };
  for (const Case& c : cases) {
    g->setColor(c.colour);
    g->fillRect(c.px, c.py, 1, 1);
  }
  screen->getGraphics()->setColor(0);
  screen->getGraphics()->fillRect(0, 0, 480, 640);
  XPR::copyPageToScreen(graphics, target);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.px) + "," + std::to_string(c.py));
    EXPECT_TRUE(hasColour(screen, 479 - c.py, c.px, c.colour));
  }
  // Every screen pixel was written: the white page everywhere else.
  EXPECT_TRUE(hasColour(screen, 0, 0, 0xFFFFFF));
  EXPECT_TRUE(hasColour(screen, 479, 639, 0xFFFFFF));
}

TEST_F(XprPaint, LoadingScreenShowsTheProgress) {
  setUpPages(1, {0});
  XPR::s_pageState.store(XPR::kPageLoading);
  XPR::s_loadStep = 4;
  XPR::s_loadStepLimit = 8;
  XPR::paint(g);
  // A 480-pixel bar at x 80, y 240: the red part is 4 x 476 / 8 + 1.
  EXPECT_TRUE(hasColour(target, 80, 240, 0xFFFFFF));
  EXPECT_TRUE(hasColour(target, 82, 242, 0xFF0000));
  EXPECT_TRUE(hasColour(target, 82 + 238, 242, 0xFF0000));
  EXPECT_TRUE(hasColour(target, 82 + 239, 242, 0x000000));
  EXPECT_TRUE(hasColour(target, 5, 5, 0x000000));
}

class XprHostState : public XprPaint {
 protected:
  void TearDown() override {
    // The visit's link thread leaves once the visit has ended.
    XPR::s_active.store(0);
    for (int i = 0; i < 400 && XPR::s_threadCount.load() > 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(XPR::s_threadCount.load(), 0);
    XprPaint::TearDown();
  }
  // One update of state 31 with key released in this frame (-1 none).
  static void frame(jint key) {
    for (jint k = 0; k < cGame::kKeyCount; ++k) (*cGame::s_keyFrameState.load())[k] = 0;
    if (key >= 0) (*cGame::s_keyFrameState.load())[key] = -1;
    cGame::statePromotion(cGame::kMsgUpdate);
  }
};

TEST_F(XprHostState, EntersPaintsTurnedMapsKeysAndReturnsToTheMainMenu) {
  cGame* game = makeGame();
  ASSERT_NE(game, nullptr);
  setFont(12, 0);
  setUpPages(2, {0, 1});
  initSound();
  cGame::s_graphics = graphics;
  cGame::statePromotion(cGame::kMsgEnter);
  ASSERT_NE(game->m_image, nullptr);
  EXPECT_EQ(game->m_image->getWidth(), 640);
  EXPECT_EQ(game->m_image->getHeight(), 480);
  EXPECT_EQ(cGame::s_leftSoftKey, -1);
  EXPECT_EQ(cGame::s_rightSoftKey, -1);
  EXPECT_TRUE(XPR::s_active.load());
  EXPECT_EQ(XPR::s_pageState.load(), XPR::kPageLoading);
  EXPECT_EQ(XPR::s_loadStepLimit, 10);
  // The loading screen, black, reaches the frame turned.
  screen->getGraphics()->setColor(0xFFFFFF);
  screen->getGraphics()->fillRect(0, 0, 480, 640);
  frame(-1);
  EXPECT_TRUE(hasColour(screen, 479 - 5, 5, 0x000000));
  EXPECT_TRUE(hasColour(screen, 0, 639, 0x000000));
  EXPECT_EQ(cGame::s_graphics, graphics.get());
  EXPECT_EQ(game->m_savedGraphics, nullptr);
  // Browsing the two item pages: the keys as actions.
  XPR::s_pageState.store(XPR::kPageBrowsing);
  XPR::s_currentPage = 0;
  XPR::enterPage();
  struct Case {
    jint key, page;
  } cases[] = {{4, 1}, {12, 0}, {3, 1}, {10, 0}, {7, 0}, {1, 0}, {14, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    frame(c.key);
    EXPECT_EQ(XPR::s_currentPage, c.page);
    EXPECT_EQ(XPR::s_pageState.load(), XPR::kPageBrowsing);
  }
  for (jint key : {5, 18}) {
    frame(key);
    EXPECT_EQ(XPR::s_pageState.load(), XPR::kPageOpening);
    XPR::s_pageState.store(XPR::kPageBrowsing);
  }
  XPR::s_pendingLink.store(nullptr);
  // Pause and resume reach the promotion.
  cGame::statePromotion(cGame::kMsgPause);
  EXPECT_NE(XPR::s_pointerActionPending.load(), 0);
  frame(-1);
  cGame::statePromotion(cGame::kMsgResume);
  // Back ends the visit: the main menu with its music, a 1 x 1 image.
  frame(19);
  EXPECT_EQ(XPR::s_pageState.load(), XPR::kPageFinishing);
  frame(-1);
  EXPECT_FALSE(XPR::s_active.load());
  EXPECT_TRUE(cGame::s_stateChangeRequested);
  EXPECT_EQ(cGame::s_nextState, 6);
  EXPECT_TRUE(cGame::s_restartMenuMusic);
  EXPECT_EQ(game->m_image->getWidth(), 1);
  EXPECT_EQ(game->m_image->getHeight(), 1);
  cGame::s_graphics = nullptr;
}

}  // namespace
