// The promotion's page state machine and input: paging through the
// offered pages, which actions each state takes, the touch hit test and
// the pointer words (directly and through the canvas's pointer slots), the
// link handed to the thread with its language, pause and resume of the
// loading, and when the data reader is closed.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "classlib/string.h"
#include "device/command.h"
#include "game/xpr_fixture.h"
#include "game/xpr_page_fixture.h"
#include "gamelib/screen_draw.h"

namespace {

using xprtest::XprPageTest;

// The fixture's setUpPages writes the promotion's statics and enters the first offered page, so a
// test starts in the browsing state without any loading. The tests then pass actions to update,
// one call standing for one frame, or points to the pointer functions, and read the outcome from
// the statics. What a static holds from an earlier step carries over, so loops over cases reset
// what they check.
class XprPages : public XprPageTest {};

TEST_F(XprPages, LeftAndRightStepThroughTheOfferedPagesAndWrap) {
  // Three items; pages 0, 2 and the link page (6) offered.
  struct Case {
    jint from, action, to;
  } cases[] = {
      {0, XPR::kActionRight, 2}, {2, XPR::kActionRight, 6}, {6, XPR::kActionRight, 0},
      {0, XPR::kActionLeft, 6},  {6, XPR::kActionLeft, 2},  {2, XPR::kActionLeft, 0},
  };
  // Three items take pages 0 to 2, the intro is 3, the lists are 4 and 5 and the link page is 6. A
  // step right from 2 must therefore pass over 3, 4 and 5 to reach 6, and a step right from 6
  // wraps to 0.
  setUpPages(3, {0, 2, 6});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " by " + std::to_string(c.action));
    showPage(c.from);
    // Both highlights are cleared because the previous case left one of them set, and the checks
    // below expect just the arrow of this action to be lit.
    XPR::s_leftArrowHighlight = XPR::s_rightArrowHighlight = 0;
    // A scrolled list position is put in so that the zeros expected below prove that changing the
    // page resets it.
    XPR::s_selectedRow = 2;
    XPR::s_firstVisibleRow = 1;
    EXPECT_EQ(XPR::update(c.action), 0);
    EXPECT_EQ(XPR::s_currentPage, c.to);
    EXPECT_EQ(XPR::s_pageTextIndex, c.to);
    EXPECT_EQ(bool(XPR::s_leftArrowHighlight), c.action == XPR::kActionLeft);
    EXPECT_EQ(bool(XPR::s_rightArrowHighlight), c.action == XPR::kActionRight);
    EXPECT_EQ(XPR::s_selectedRow, 0);
    EXPECT_EQ(XPR::s_firstVisibleRow, 0);
  }
}

TEST_F(XprPages, OneOfferedPageIgnoresLeftAndRight) {
  // The visit begins on page 1, the first offered page. With nowhere else to go, update must leave
  // the page alone and must not light an arrow either.
  setUpPages(3, {1});
  for (jint action : {XPR::kActionLeft, XPR::kActionRight}) {
    XPR::update(action);
    EXPECT_EQ(XPR::s_currentPage, 1);
    EXPECT_FALSE(XPR::s_leftArrowHighlight || XPR::s_rightArrowHighlight);
  }
}

TEST_F(XprPages, EnteringAPageSetsItsLinkButtonAndListState) {
  // With two items the intro is page 2, the lists are 3 and 4 and the link page is 5. Page 3 is
  // not in this list because setList marks it as offered.
  setUpPages(2, {0, 2, 5});
  setList(0, {"http://e.test/l0", "http://e.test/l1"});
  (*XPR::s_pageKinds)[1] = 0;
  // The word "OFF" in place of an address counts as no link, so page 1 has a link string and still
  // expects hasLink to be false.
  XPR::s_pageLinks->set(1, str("OFF"));
  XPR::s_pageLinks->set(5, nullptr);  // the link page shows its button anyway
  struct Case {
    jint page;
    bool hasLink, list;
    jint button;  // offset from A
    jint entries;
  } cases[] = {
      {0, true, false, XPR::kTextItemLinkButton, 0}, {1, false, false, XPR::kTextLinkButton, 0},
      {2, true, false, XPR::kTextLinkButton, 0},     {3, false, true, XPR::kTextLinkButton, 2},
      {5, true, false, XPR::kTextLinkButton, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    showPage(c.page);
    EXPECT_EQ(bool(XPR::s_pageHasLink), c.hasLink);
    EXPECT_EQ(bool(XPR::s_isListPage), c.list);
    // The button text is counted from s_textBase, which setUpPages makes 4 plus one for each item
    // after the first: 5 here. Item page 0 uses a different offset from the other pages.
    EXPECT_EQ(XPR::s_buttonTextIndex, XPR::s_textBase + c.button);
    // Pages that are not lists must report 0 entries, which also shows that the count of list page
    // 3 does not stay behind when page 5 is entered.
    EXPECT_EQ(XPR::s_listEntryCount, c.entries);
    if (c.list) {
      EXPECT_EQ(XPR::s_currentList, 0);
    }
  }
}

TEST_F(XprPages, BackIsTakenOnlyWhileBrowsingAndEndsTheVisit) {
  setUpPages(2, {0, 1});
  XPR::s_pageState.store(XPR::kPageLoading);
  XPR::s_loadStep = 50;  // a step that does nothing
  XPR::s_loadStepLimit = 52;
  EXPECT_EQ(XPR::update(XPR::kActionBack), 0);
  EXPECT_EQ(XPR::s_pageState.load(), XPR::kPageLoading);
  // The step moved from 50 to 51, so the frame did its loading work and just the action was
  // dropped.
  EXPECT_EQ(XPR::s_loadStep, 51);
  // The frame that finishes the loading enters the first page and takes no
  // action either.
  XPR::s_loadStep = 52;
  // Page 1 is chosen instead of the first page so that the text index of 1 checked below can come
  // only from entering the page in this frame.
  XPR::s_currentPage = 1;
  EXPECT_EQ(XPR::update(XPR::kActionBack), 0);
  EXPECT_EQ(XPR::s_pageState.load(), XPR::kPageBrowsing);
  EXPECT_EQ(XPR::s_pageTextIndex, 1);
  EXPECT_EQ(XPR::update(XPR::kActionBack), 0);
  EXPECT_EQ(XPR::s_pageState.load(), XPR::kPageFinishing);
  // Back merely changes the state. The visit stays active until the next update, which releases
  // the resources, clears s_active and returns 1 to say that the visit is over.
  EXPECT_TRUE(XPR::s_active.load());
  EXPECT_EQ(XPR::update(XPR::kActionNone), 1);
  EXPECT_FALSE(XPR::s_active.load());
  EXPECT_EQ(XPR::s_commonImages, nullptr);
  EXPECT_EQ(XPR::s_texts, nullptr);
  // A disabled promotion is over at once.
  XPR::s_enabled = 0;
  EXPECT_EQ(XPR::update(XPR::kActionNone), 1);
}

TEST_F(XprPages, ListSelectionMovesAndScrollsWithinTheEntries) {
  setUpPages(1, {0});
  setList(0, {"l0", "l1", "l2", "l3"});
  showPage(XPR::s_list0Page);
  // Four entries with two rows showing give 2 as the highest first visible row. Moving down to
  // entry 2 scrolls to 1, and moving up from 3 to 2 does not scroll, because entry 2 is still the
  // top row. The window follows only when the selection would leave it.
  XPR::s_visibleRows = 2;
  const std::vector<std::pair<jint, std::pair<jint, jint>>> steps = {
      // action -> (selection, first visible row)
      {XPR::kActionUp, {0, 0}},   {XPR::kActionDown, {1, 0}}, {XPR::kActionDown, {2, 1}},
      {XPR::kActionDown, {3, 2}}, {XPR::kActionDown, {3, 2}}, {XPR::kActionUp, {2, 2}},
      {XPR::kActionUp, {1, 1}},   {XPR::kActionUp, {0, 0}},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    XPR::update(steps[i].first);
    EXPECT_EQ(XPR::s_selectedRow, steps[i].second.first);
    EXPECT_EQ(XPR::s_firstVisibleRow, steps[i].second.second);
  }
}

// The language marker is "&lang=" with the ampersand, so "?lang=1" in the second case is left
// alone. Where the marker is found, the two characters after it give way to the current code:
// "&lang=xx&b=2" becomes "&lang=en&b=2". Without a marker, "&lang=en" is added at the end.
TEST_F(XprPages, TheOpeningStateHandsTheLinkWithItsLanguageEveryFrame) {
  struct Case {
    const char* link;
    bool parameters;
    const char* expected;
  } cases[] = {
      {"http://e.test/a?id=1", true, "http://e.test/a?id=1&lang=en"},
      {"http://e.test/a?lang=1&lang=xx&b=2", true, "http://e.test/a?lang=1&lang=en&b=2"},
      {"http://e.test/a?id=1&lang=xx", true, "http://e.test/a?id=1&lang=en"},
      // Fewer than two characters after the marker: what is there goes.
      {"http://e.test/a?id=1&lang=x", true, "http://e.test/a?id=1&lang=en"},
      {"http://e.test/a?id=1&lang=", true, "http://e.test/a?id=1&lang=en"},
      {"http://e.test/a?id=1", false, "http://e.test/a?id=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    // Setting the pages up again for each case puts the state back to browsing. The previous case
    // ended in the opening state, where select would not start a new opening.
    setUpPages(1, {0});
    XPR::s_pageLinks->set(0, str(c.link));
    XPR::s_addLinkParameters = c.parameters;
    XPR::s_pendingLink.store(nullptr);
    XPR::update(XPR::kActionSelect);
    EXPECT_EQ(XPR::s_pageState.load(), XPR::kPageOpening);
    // Select only changes the state; the link is handed over by the following frame, so it must
    // still be null here.
    EXPECT_EQ(XPR::s_pendingLink.load(), nullptr);
    XPR::update(XPR::kActionNone);
    EXPECT_EQ(textOf(XPR::s_pendingLink.load()), c.expected);
    // Taken by the thread, it comes again with the next frame.
    XPR::s_pendingLink.store(nullptr);
    XPR::update(XPR::kActionNone);
    EXPECT_EQ(textOf(XPR::s_pendingLink.load()), c.expected);
  }
}

TEST_F(XprPages, HitTestOfThePage) {
  // One page is offered, yet the arrow zones below still answer. The hit test does not look at the
  // number of offered pages; it is update that ignores left and right when there is nowhere to go.
  setUpPages(1, {0});
  setCommon(7, 20, 30, 0x00FF00);   // page arrows: 40 wide zones, y 211..269
  setCommon(13, 50, 20, 0x0000FF);  // soft keys: y from 440
  // Zone edges do not count as inside. The button spans x 200 to 300 and y 300 to 320, so (201,
  // 301) and (299, 319) hit it while (200, 301) misses.
  XPR::s_buttonX = 200;
  XPR::s_buttonY = 300;
  XPR::s_buttonWidth = 100;
  XPR::s_buttonHeight = 20;
  XPR::s_linkImageX = 250;
  XPR::s_linkImageY = 50;
  XPR::s_linkImageWidth = 100;
  XPR::s_linkImageHeight = 100;
  struct Case {
    jint x, y, action;
    bool leftSoftKey;
  } cases[] = {
      {0, 240, 0, false},     {10, 0, 0, false},       {1, 240, XPR::kActionLeft, false},
      {39, 240, XPR::kActionLeft, false},              {40, 240, 0, false},
      {601, 240, XPR::kActionRight, false},            {10, 210, 0, false},
      {201, 301, XPR::kActionLink, false},             {200, 301, 0, false},
      {299, 319, XPR::kActionLink, false},             {300, 100, XPR::kActionLink, false},
      {3, 460, XPR::kActionSelect, true},              {101, 460, XPR::kActionSelect, true},
      {102, 460, 0, false},
      {600, 440, XPR::kActionBack, false},             {600, 439, 0, false},
      {637, 480, XPR::kActionBack, false},             {638, 470, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    // The hit test has a side effect, marking the left soft key as touched. The mark is cleared
    // first so that each case shows whether its own point set it.
    XPR::s_leftSoftKeyTouched.store(0);
    EXPECT_EQ(XPR::getPointerAction(c.x, c.y), c.action);
    EXPECT_EQ(XPR::s_leftSoftKeyTouched.load() != 0, c.leftSoftKey);
  }
  // Nothing while loading or outside a visit; no soft keys with commands.
  XPR::s_pageState.store(XPR::kPageLoading);
  EXPECT_EQ(XPR::getPointerAction(201, 301), 0);
  XPR::s_pageState.store(XPR::kPageBrowsing);
  XPR::s_active.store(0);
  EXPECT_EQ(XPR::getPointerAction(201, 301), 0);
  // The visit is made active again so that the 0 for the back soft key below is due to
  // s_useCommands alone.
  XPR::s_active.store(1);
  XPR::s_useCommands = 1;
  EXPECT_EQ(XPR::getPointerAction(600, 460), 0);
  EXPECT_EQ(XPR::getPointerAction(1, 240), XPR::kActionLeft);
}

TEST_F(XprPages, AKeyBesideAPendingTouchActionIsIgnored) {
  setUpPages(1, {0});
  setCommon(13, 50, 20, 0x0000FF);
  XPR::resetInput();  // as a visit starts: pending set, action 0
  // The pending action wins over the one passed to update even when it is 0, so the back key is
  // dropped and the page keeps browsing. This frame also uses up the pending mark.
  EXPECT_EQ(XPR::update(XPR::kActionBack), 0);
  EXPECT_EQ(XPR::s_pageState.load(), XPR::kPageBrowsing);
  // A release on the back soft key, then select pressed in the same frame.
  EXPECT_EQ(XPR::pointerPressed(600, 460), XPR::kActionBack);
  EXPECT_EQ(XPR::s_pointerAction.load(), XPR::kActionBack);
  // The press only remembers its action in s_pointerAction. The release moves it to s_action for
  // the next update and clears s_pointerAction.
  EXPECT_EQ(XPR::pointerReleased(600, 460), XPR::kActionBack);
  EXPECT_EQ(XPR::s_pointerAction.load(), 0);
  // Back from the touch leads to the finishing state; had the select key been taken, the state
  // would be opening.
  XPR::update(XPR::kActionSelect);
  EXPECT_EQ(XPR::s_pageState.load(), XPR::kPageFinishing);
}

TEST_F(XprPages, DragClearsTheStoredActionAndTestsAgain) {
  setUpPages(1, {0});
  setCommon(13, 50, 20, 0x0000FF);
  // The release leaves select in s_action with no update to take it, so the drag below has a
  // stored action to clear, besides the press's own action and soft key mark.
  XPR::pointerReleased(3, 460);
  EXPECT_EQ(XPR::s_action.load(), XPR::kActionSelect);
  XPR::pointerPressed(3, 460);
  EXPECT_NE(XPR::s_leftSoftKeyTouched.load(), 0);
  // The middle of the page hits nothing, so everything the earlier touches stored must be gone,
  // not just replaced.
  XPR::pointerDragged(320, 240);
  EXPECT_EQ(XPR::s_action.load(), 0);
  EXPECT_EQ(XPR::s_pointerAction.load(), 0);
  EXPECT_EQ(XPR::s_leftSoftKeyTouched.load(), 0);
  XPR::pointerDragged(600, 460);
  EXPECT_EQ(XPR::s_pointerAction.load(), XPR::kActionBack);
}

TEST_F(XprPages, TouchingAnUnselectedRowSelectsItAndItsReleaseOpensTheLink) {
  setUpPages(1, {0});
  setList(0, {"http://e.test/r0", "http://e.test/r1", "http://e.test/r2"});
  showPage(XPR::s_list0Page);
  XPR::s_rowX = 100;
  XPR::s_rowWidth = 400;
  XPR::s_rowsTop = 100;
  XPR::s_rowHeight = 40;
  XPR::s_visibleRows = 3;
  XPR::s_addLinkParameters = 1;
  // Rows are 40 high from y 100, so y 165 lies in row 1 (140 to 180). Row 0 is selected, so the
  // press only moves the selection and returns 0.
  EXPECT_EQ(XPR::pointerPressed(300, 165), 0);
  EXPECT_EQ(XPR::s_selectedRow, 1);
  EXPECT_EQ(XPR::s_pointerAction.load(), 0);
  // Row edges are outside every row.
  EXPECT_EQ(XPR::getPointerAction(300, 140), 0);
  EXPECT_EQ(XPR::getPointerAction(100, 165), 0);
  EXPECT_EQ(XPR::s_selectedRow, 1);
  // The row is now the selected one, so the same point gives select. The next update takes it even
  // though it is passed no action.
  EXPECT_EQ(XPR::pointerReleased(300, 165), XPR::kActionSelect);
  XPR::update(XPR::kActionNone);
  EXPECT_EQ(XPR::s_pageState.load(), XPR::kPageOpening);
  XPR::update(XPR::kActionNone);
  EXPECT_EQ(textOf(XPR::s_pendingLink.load()), "http://e.test/r1&lang=en");
}

TEST_F(XprPages, ListArrowsAnswerOnlyWhenTheyCanMove) {
  setUpPages(1, {0});
  setList(0, {"l0", "l1", "l2", "l3", "l4"}, solidImage(30, 30, 0));
  showPage(XPR::s_list0Page);
  setCommon(5, 20, 30, 0);
  setCommon(12, 40, 20, 0);
  XPR::s_rowX = 100;
  XPR::s_rowWidth = 440;
  XPR::s_rowsTop = 150;
  XPR::s_rowHeight = 40;
  XPR::s_visibleRows = 2;
  XPR::s_upArrowY = 120;
  XPR::s_downArrowY = 230;
  // d = 20 + 30 + 6 + 24 = 80, half 39: the up zone is y 82..198 (rows
  // take their own band first), the down zone 192..308.
  XPR::s_selectedRow = 0;
  EXPECT_EQ(XPR::getPointerAction(320, 100), 0);
  // The rows cover y 150 to 230, so y 250 lies below them and falls in the down zone. With the
  // first entry selected, down can move and up cannot.
  EXPECT_EQ(XPR::getPointerAction(320, 250), XPR::kActionDown);
  XPR::s_selectedRow = 4;
  // Entry 4 is the last of five, and 3 is the first row when two are visible. Now up can move and
  // down cannot.
  XPR::s_firstVisibleRow = 3;
  EXPECT_EQ(XPR::getPointerAction(320, 100), XPR::kActionUp);
  EXPECT_EQ(XPR::getPointerAction(320, 250), 0);
  // The arrow columns end before x 582.
  EXPECT_EQ(XPR::getPointerAction(530, 100), XPR::kActionUp);
  XPR::s_rowWidth = 500;
  // The rows now reach x 600, so x 590 is within their width and it is the limit of the arrow
  // columns that refuses the point.
  EXPECT_EQ(XPR::getPointerAction(590, 100), 0);
  // All entries visible: no arrows.
  XPR::s_visibleRows = 5;
  XPR::s_firstVisibleRow = 0;
  EXPECT_EQ(XPR::getPointerAction(320, 100), 0);
}

TEST_F(XprPages, CanvasPointerSlotsReachThePromotionInPageCoordinates) {
  setUpPages(1, {0});
  setCommon(13, 50, 20, 0x0000FF);
  // This installs the canvas's pointer hooks as well as the state handler. The fixture's TearDown
  // empties the hooks again, so later tests do not reach the promotion through them.
  XPR::registerScreen();
  EXPECT_NE(cGame::stateHandler(cGame::kStatePromotion), nullptr);
  // Page point (px, py) is screen point (480 - py, px).
  auto screenX = [](jint py) { return 480 - py; };
  // Page point (3, 460) becomes screen point (20, 3), which lies on the left soft key.
  cGameDraw::pointerPressed(screenX(460), 3);
  EXPECT_EQ(XPR::s_pointerAction.load(), XPR::kActionSelect);
  EXPECT_NE(XPR::s_leftSoftKeyTouched.load(), 0);
  cGameDraw::pointerDragged(screenX(460), 600);
  EXPECT_EQ(XPR::s_pointerAction.load(), XPR::kActionBack);
  EXPECT_EQ(XPR::s_leftSoftKeyTouched.load(), 0);
  cGameDraw::pointerReleased(screenX(460), 600);
  EXPECT_EQ(XPR::s_pointerAction.load(), 0);
  EXPECT_EQ(XPR::s_action.load(), XPR::kActionBack);
  EXPECT_NE(XPR::s_pointerActionPending.load(), 0);
  // The released back action is pending, so it is taken in place of the select passed here, just
  // as when the pointer functions are called directly.
  XPR::update(XPR::kActionSelect);
  EXPECT_EQ(XPR::s_pageState.load(), XPR::kPageFinishing);
}

TEST_F(XprPages, PauseWhileLoadingRestartsTheLoading) {
  setUpPages(1, {0});
  XPR::s_pageState.store(XPR::kPageLoading);
  XPR::s_loadStep = 50;
  XPR::s_loadStepLimit = 60;
  XPR::s_action.store(XPR::kActionBack);
  XPR::setPaused(1);
  EXPECT_EQ(XPR::s_pageState.load(), XPR::kPagePaused);
  EXPECT_EQ(XPR::s_action.load(), 0);
  // A paused frame must not advance the loading, so the step stays at 50.
  XPR::update(XPR::kActionNone);
  EXPECT_EQ(XPR::s_loadStep, 50);
  XPR::setPaused(0);
  EXPECT_EQ(XPR::s_pageState.load(), XPR::kPageLoading);
  // Step -1 is where loading begins, so resuming starts over instead of going on from step 50.
  EXPECT_EQ(XPR::s_loadStep, -1);
  // Browsing is left as it is.
  XPR::s_pageState.store(XPR::kPageBrowsing);
  XPR::setPaused(1);
  EXPECT_EQ(XPR::s_pageState.load(), XPR::kPageBrowsing);
  XPR::setPaused(0);
  EXPECT_EQ(XPR::s_pageState.load(), XPR::kPageBrowsing);
}

TEST_F(XprPages, CommandsRunSelectAndBack) {
  setUpPages(1, {0});
  XPR::s_useCommands = 1;
  auto* ok = newObject<javax_microedition_lcdui_Command>(javax_microedition_lcdui_Command::kClassId);
  auto* back = newObject<javax_microedition_lcdui_Command>(javax_microedition_lcdui_Command::kClassId);
  ok->init(str("OK"), javax_microedition_lcdui_Command::kOk, 1);
  back->init(str("Back"), javax_microedition_lcdui_Command::kBack, 1);
  XPR::s_okCommand = ok;
  XPR::s_backCommand = back;
  XPR* listener = XPR::create();
  ASSERT_NE(listener, nullptr);
  XPR::resetInput();
  // This frame uses up the pending zero action that resetInput leaves behind.
  XPR::update(XPR::kActionNone);
  listener->commandAction(ok, nullptr);
  // No update comes between the command and this check: the command takes effect within
  // commandAction itself.
  EXPECT_EQ(XPR::s_pageState.load(), XPR::kPageOpening);
  // The state is put back by hand because back is taken only while browsing, and the OK command
  // has just left that state.
  XPR::s_pageState.store(XPR::kPageBrowsing);
  listener->commandAction(back, nullptr);
  EXPECT_EQ(XPR::s_pageState.load(), XPR::kPageFinishing);
}

}  // namespace

// ------------------------------------------- loading from the data file

namespace {

using Image = javax_microedition_lcdui_Image;

// These tests load real resources. The order matters: installPromo writes the archive and sets up
// the statics, initWith reads the properties, start begins the visit, and only then can loadVisit
// run its frames.
class XprLoading : public xprtest::XprTest {
 protected:
  // Loading frames of the visit until it browses (at most 50).
  static int loadVisit() {
    int frames = 0;
    // The bound keeps the test from hanging if the loading never ends; the state or resource
    // checks then fail instead.
    while (XPR::s_pageState.load() == XPR::kPageLoading && frames < 50) {
      XPR::update(XPR::kActionNone);
      ++frames;
    }
    return frames;
  }
  static Image* imageAt(ObjectArray* a, jint i) {
    return a && i >= 0 && i < a->m_length ? static_cast<Image*>(a->get(i)) : nullptr;
  }
  static std::pair<jint, jint> sizeOf(Image* img) {
    // A missing image gives (-1, -1), so a size check fails with a readable value instead of using
    // a null pointer.
    return img ? std::make_pair(img->getWidth(), img->getHeight()) : std::make_pair(-1, -1);
  }
};

TEST_F(XprLoading, AVisitLoadsItsResourcesStepByStepAndCloses) {
  installPromo(writePromo(sampleSource()));
  initWith(xprtest::standardProperties());
  ASSERT_TRUE(XPR::s_enabled);
  XPR::start(str("Loading"), 0);
  // Two items, the intro, two lists and the link page make 6 pages, so the limit is 10. Steps -1
  // to 9 are 11 frames, and the entering frame makes 12.
  ASSERT_EQ(XPR::s_loadStepLimit, XPR::s_pageCount + 4);
  // Steps -1 .. 9, then the frame that enters the first page.
  EXPECT_EQ(loadVisit(), 12);
  EXPECT_EQ(XPR::s_pageState.load(), XPR::kPageBrowsing);
  EXPECT_EQ(XPR::s_currentPage, 0);
  EXPECT_EQ(textOf(XPR::getText(0)), "T0");
  EXPECT_EQ(XPR::s_lineHeight, 13);
  for (jint i = 0; i < XPR::kCommonImageCount; ++i)
    EXPECT_EQ(sizeOf(imageAt(XPR::s_commonImages, i)), std::make_pair(8, 8));
  EXPECT_EQ(sizeOf(imageAt(XPR::s_pageImages, 0)), std::make_pair(40, 30));
  EXPECT_EQ(sizeOf(imageAt(XPR::s_pageImages, XPR::s_introPage)), std::make_pair(120, 60));
  // The intro's second picture serves the first language and its third the second language. Here
  // both are 20 x 10, so this size does not tell them apart.
  EXPECT_EQ(sizeOf(XPR::s_languageImage), std::make_pair(20, 10));
  EXPECT_EQ(sizeOf(imageAt(XPR::s_pageImages, XPR::s_linkPage)), std::make_pair(60, 40));
  EXPECT_EQ(XPR::s_linkPageTextImage, nullptr);
  // Lists: one picture per name but the last, which shows common image
  // 11; the list pages show common image 10.
  auto* list0 = static_cast<ObjectArray*>(XPR::s_listImages->get(0));
  EXPECT_EQ(sizeOf(imageAt(list0, 0)), std::make_pair(10, 10));
  EXPECT_EQ(imageAt(list0, 1), imageAt(XPR::s_commonImages, 11));
  EXPECT_EQ(imageAt(XPR::s_pageImages, XPR::s_list1Page), imageAt(XPR::s_commonImages, 10));
  // Step 9 closed the reader.
  EXPECT_EQ(XPR::s_dataOffsetCount, 0);
  // Every offered page paints; the list pages fit their entries.
  Image* page = Image::createImageWithSize(640, 480);
  // One step right for each offered page goes round once, so the loop must end on page 0 again.
  for (jint n = 0; n < XPR::getAvailableCount(); ++n) {
    SCOPED_TRACE(XPR::s_currentPage);
    XPR::paint(page->getGraphics());
    if (XPR::s_isListPage) {
      EXPECT_EQ(XPR::s_visibleRows, XPR::s_listEntryCount);
    }
    XPR::update(XPR::kActionRight);
  }
  EXPECT_EQ(XPR::s_currentPage, 0);
}

TEST_F(XprLoading, WithOneItemTheReaderIsClosedWhenTheVisitEnds) {
  // The properties still name item1, but the data file holds only item0, which leaves 5 pages.
  installPromo(writePromo(sampleSource({"item0"})));
  initWith(xprtest::standardProperties());
  XPR::start(str("Loading"), 0);
  // The limit (page count + 4 = 9) stops before the closing step.
  EXPECT_EQ(loadVisit(), 11);
  // Steps -1 to 8 and the entering frame make 11 frames, and step 9, which closes the reader,
  // never ran. Its offsets are therefore still held while the pages are browsed.
  EXPECT_GT(XPR::s_dataOffsetCount, 0);
  XPR::update(XPR::kActionBack);
  // Back only asks for the end; this next frame closes the reader and drops the font metrics and
  // images.
  EXPECT_EQ(XPR::update(XPR::kActionNone), 1);
  EXPECT_EQ(XPR::s_dataOffsetCount, 0);
  EXPECT_EQ(XPR::s_dataOffsets, nullptr);
  EXPECT_EQ(XPR::s_charMetrics, nullptr);
  EXPECT_EQ(XPR::s_pageImages, nullptr);
}

TEST_F(XprLoading, TheSecondLanguageTakesItsOwnTextsAndImages) {
  PromoSource s = sampleSource();
  // A width of 22 sets the second language's picture apart from the 20 wide one of the first
  // language.
  s.introImages[2] = picture(22, 10, 0xFFFF00FF);
  s.linkImages.push_back(picture(30, 12, 0xFF00FF00));
  installPromo(writePromo(s));
  initWith(xprtest::standardProperties());
  // The second argument picks the language by its index in the file: 1 is "zh", whose sample texts
  // begin with Z.
  XPR::start(str("Loading"), 1);
  loadVisit();
  EXPECT_EQ(textOf(XPR::getText(0)), "Z0");
  EXPECT_EQ(sizeOf(XPR::s_languageImage), std::make_pair(22, 10));
  // "zh" shows the link page's text image.
  EXPECT_EQ(sizeOf(XPR::s_linkPageTextImage), std::make_pair(30, 12));
}

}  // namespace
