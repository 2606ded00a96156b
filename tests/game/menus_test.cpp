// The menu model: building the list (cut at 20, the remembered position),
// removing and replacing items, the scroll keys, the screen transition and
// its actions, and the paint (row layout, frames 8/9/10 and the blink, the
// scroll arrows and their animations, the promotion entry).
#include <string>
#include <vector>

#include "classlib/string.h"
#include "device/graphics.h"
#include "device/image.h"
#include "game/cgame.h"
#include "gamelib/anim_player.h"
#include "gamelib/sprite_fixture.h"
#include "tools/font_builder.h"

namespace {

using Image = javax_microedition_lcdui_Image;
using Graphics = javax_microedition_lcdui_Graphics;

// Row frames 8, 9, 10 and the arrows' frames, each a filled block of its own
// colour centred on the paint position.
constexpr uint32_t kPlain = 0x00C000;     // frame 8
constexpr uint32_t kDisabled = 0x808080;  // frame 9
constexpr uint32_t kSelected = 0xC0C000;  // frame 10
constexpr uint32_t kUp = 0x0000C0;        // animation 2
constexpr uint32_t kUpPressed = 0x00C0C0;  // animation 3
constexpr uint32_t kDown = 0xC00000;        // animation 4
constexpr uint32_t kDownPressed = 0xC000C0;  // animation 5
// Font 0: palette 0 white, palette 1 orange; one glyph, 'A'.
constexpr uint32_t kInk = 0xFFFFFF;
constexpr uint32_t kPromoInk = 0xF87800;

constexpr const char* kFont =
    "height 4\nbaseline 4\nspace 2\ngap 1\n"
    "palette FFFFFF\npalette F87800\n"
    "char A\n###\n###\n###\n###\n";

// Whether a screen pixel shows the colour rgb (the RGB565 screen rounds
// each channel by a few steps).
bool shows(uint32_t pixel, uint32_t rgb) {
  for (int shift : {0, 8, 16}) {
    const int a = int(pixel >> shift & 0xFF), b = int(rgb >> shift & 0xFF);
    if (a < b - 8 || a > b + 8) return false;
  }
  return true;
}

class MenuTest : public SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    startRuntime();
    ui = loadSprite(interfaceSource());
    cGame::s_interfaceSprite = ui;
    cGame::s_arrowUpAnim = VXLibPlayer::VXLibPlayer_sprite(ui, 0, 0);
    cGame::s_arrowUpAnim->setAnim(2, 0);
    cGame::s_arrowDownAnim = VXLibPlayer::VXLibPlayer_sprite(ui, 0, 0);
    cGame::s_arrowDownAnim->setAnim(4, 0);

    const BuiltFont built = buildFont(parseFontSource(kFont));
    Bsprite* font = loadSprite(built.sprite);
    ShortArray* map = ShortArray::create(jint(built.charMap.size()));
    for (size_t i = 0; i < built.charMap.size(); ++i) (*map)[jint(i)] = built.charMap[i];
    font->setCharMap(map);
    cGame::s_fonts->set(0, font);

    // Texts: every text "a" (drawn only once upper-cased).
    ObjectArray* texts = ObjectArray::create(0, 100);
    for (jint i = 0; i < 100; ++i) texts->set(i, str("a"));
    cGame::s_texts = texts;

    screen = Image::createImageWithSize(480, 640);
    cGame::s_graphics = screen->getGraphics();
    cGame::s_frameMs = cGame::kFixedFrameMs;
    cGame::s_soundOn = 1;
    cGame::s_keyFrameState = ByteArray::create(cGame::kKeyCount);
    cGame::setPromotionQueries({});
  }
  void TearDown() override {
    cGame::setPromotionQueries({});
    cGame::s_graphics = nullptr;
    screen = nullptr;
    SpriteTest::TearDown();
  }

  static SpriteSource interfaceSource() {
    SpriteSource s;
    s.flags = 0x400;  // 16-bit frame-module offsets
    const uint32_t colours[] = {kPlain, kDisabled, kSelected, kUp, kUpPressed, kDown, kDownPressed};
    for (uint32_t c : colours) s.modules.push_back(SpriteModule::rect(0xFF000000u | c, 60, 20, true));
    for (int m = 0; m < 7; ++m) s.frameModules.push_back({uint16_t(m), -30, -10, 0});
    // Frames 0..7 empty, 8..14 one block each.
    for (int f = 0; f < 8; ++f) s.frames.push_back({0, 0, 0, {}});
    for (int m = 0; m < 7; ++m) s.frames.push_back({1, int16_t(m), 0, {-30, -10, 60, 20}});
    // Animations 0..5 of one frame of 2 time units: 0 and 1 the empty
    // frame, 2 up (frame 11), 3 up pressed (12), 4 down (13), 5 down
    // pressed (14).
    const uint16_t animFrames[] = {0, 0, 11, 12, 13, 14};
    for (int a = 0; a < 6; ++a) {
      s.animFrames.push_back({animFrames[a], 2, 0, 0, 0});
      s.anims.push_back({1, int16_t(a)});
    }
    return s;
  }

  // Colour of game pixel (x, y) (device (479 - y, x)).
  uint32_t at(jint x, jint y) {
    IntArray* rgb = IntArray::create(1);
    screen->getRGB(rgb, 0, 1, 479 - y, x, 1, 1);
    return uint32_t((*rgb)[0]) & 0xFFFFFF;
  }
  void clear() {
    cGame::s_graphics->setClip(0, 0, 480, 640);
    cGame::s_graphics->setColor(0);
    cGame::s_graphics->fillRect(0, 0, 480, 640);
  }
  // Which frame shows at a row centred on y: 8, 9, 10 or -1 (nothing).
  jint rowFrame(jint y) {
    const uint32_t c = at(300, y);
    if (shows(c, kPlain)) return 8;
    if (shows(c, kDisabled)) return 9;
    if (shows(c, kSelected)) return 10;
    return -1;
  }
  // The frames of the rows centred at each y, and the arrows' colours at
  // the up and down positions around centre.
  std::vector<jint> rowFrames(std::vector<jint> ys) {
    std::vector<jint> out;
    for (jint y : ys) out.push_back(rowFrame(y));
    return out;
  }
  uint32_t upArrow(jint centre, jint shift = 0) { return at(300, centre - 110 - shift); }
  uint32_t downArrow(jint centre, jint shift = 0) { return at(300, centre + 110 + shift); }

  void paint(jint centre = 240) {
    clear();
    cGame::paintMenu(centre);
  }

  // The released key for the next handleMenuKeys.
  static void release(jint key) {
    ByteArray* k = cGame::s_keyFrameState;
    for (jint i = 0; i < k->m_length; ++i) (*k)[i] = 0;
    if (key >= 0) (*k)[key] = -1;
  }
  static std::vector<jint> items() {
    std::vector<jint> v;
    for (jint i = 0; i < cGame::s_menuItemCount; ++i) v.push_back((*cGame::s_menuItems)[i]);
    return v;
  }
  static IntArray* table(std::vector<jint> v) {
    IntArray* a = IntArray::create(jint(v.size()));
    for (size_t i = 0; i < v.size(); ++i) (*a)[jint(i)] = v[i];
    return a;
  }

  Bsprite* ui = nullptr;
  Rooted<Image> screen;
};

TEST_F(MenuTest, FewerItemsThanRowsAreCentredWithoutArrowsAndDoNotScroll) {
  cGame::initMenu(7, cGame::s_difficultyItems, 3);
  ASSERT_EQ(cGame::s_menuItemCount, 2);
  paint(240);
  // Two rows: 240 - 35 and 240 + 35.
  EXPECT_EQ(rowFrames({205, 275}), (std::vector<jint>{8, 8}));
  EXPECT_EQ(rowFrame(135), -1);
  EXPECT_EQ(rowFrame(345), -1);
  EXPECT_EQ(upArrow(240), 0u);
  EXPECT_EQ(downArrow(240), 0u);
  // Upper-cased text in palette 0 at the row centre.
  EXPECT_TRUE(shows(at(320, 205), kInk));

  for (jint key : {2, 14, 1, 8}) {
    SCOPED_TRACE(key);
    cGame::s_menuSelection = 1;
    cGame::s_repaintRequested = 0;
    cGame::s_lastSound = -1;
    release(key);
    cGame::handleMenuKeys();
    EXPECT_EQ(cGame::s_menuScroll, 0);
    EXPECT_EQ(cGame::s_lastSound, 10);
    EXPECT_EQ(cGame::s_menuSelection, -1);
    EXPECT_EQ(cGame::s_repaintRequested, 1);
  }
  // Another key does nothing.
  cGame::s_menuSelection = 1;
  cGame::s_lastSound = -1;
  release(5);
  cGame::handleMenuKeys();
  EXPECT_EQ(cGame::s_menuSelection, 1);
  EXPECT_EQ(cGame::s_lastSound, -1);
}

TEST_F(MenuTest, MainMenuScrollsToCountMinusRowsWithArrowsOnlyWhereMoreItemsAre) {
  struct Case {
    std::vector<jint> removed;
    jint lastScroll;
  };
  for (const Case& c : {Case{{}, 4}, Case{{74, 58}, 2}}) {
    SCOPED_TRACE(c.lastScroll);
    (*cGame::s_menuSavedSelection)[0] = 0;
    cGame::initMenu(0, cGame::s_mainMenuItems, 3);
    for (jint v : c.removed) cGame::removeMenuItem(v, 1);
    ASSERT_EQ(cGame::s_menuItemCount, 3 + c.lastScroll);
    std::vector<jint> scrolls;
    for (int i = 0; i < c.lastScroll + 2; ++i) {
      paint(240);
      const bool up = upArrow(240) != 0, down = downArrow(240) != 0;
      EXPECT_EQ(up, cGame::s_menuScroll > 0) << "scroll " << cGame::s_menuScroll;
      EXPECT_EQ(down, cGame::s_menuScroll < c.lastScroll) << "scroll " << cGame::s_menuScroll;
      EXPECT_EQ(rowFrames({170, 240, 310}), (std::vector<jint>{8, 8, 8}));
      release(2);
      cGame::handleMenuKeys();
      scrolls.push_back(cGame::s_menuScroll);
    }
    std::vector<jint> want;
    for (int i = 1; i <= c.lastScroll + 2; ++i) want.push_back(std::min(i, c.lastScroll));
    EXPECT_EQ(scrolls, want);
    // And back up to 0, not below.
    for (int i = 0; i < c.lastScroll + 2; ++i) {
      release(8);
      cGame::handleMenuKeys();
    }
    EXPECT_EQ(cGame::s_menuScroll, 0);
  }
}

TEST_F(MenuTest, RememberedPositionDecidesTheFirstScroll) {
  struct Case {
    jint menu, saved, count, rows, scroll;
  };
  const Case cases[] = {
      {0, 4, 7, 3, 2},  // items 2..4 shown
      {0, 6, 7, 3, 4},  {0, 2, 7, 3, 0}, {0, 7, 7, 3, 0},  // at the count: the top
      {1, 9, 3, 3, 0},  {3, 5, 6, 2, 4}, {-1, 0, 7, 3, 0},  // a negative menu reads position 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "menu " << c.menu << " saved " << c.saved);
    for (jint m = 0; m < 8; ++m) (*cGame::s_menuSavedSelection)[m] = c.menu < 0 ? 5 : 0;
    if (c.menu >= 0) (*cGame::s_menuSavedSelection)[c.menu] = c.saved;
    cGame::s_menuSelection = 3;
    std::vector<jint> t;
    for (jint i = 0; i < c.count; ++i) t.push_back(60 + i);
    cGame::initMenu(c.menu, table(t), c.rows);
    EXPECT_EQ(cGame::s_menuScroll, c.scroll);
    EXPECT_EQ(cGame::s_menuSelection, -1);
    EXPECT_EQ(cGame::s_menuVisibleCount, c.rows);
  }
  // Position 4 of the main menu: three unselected rows.
  (*cGame::s_menuSavedSelection)[0] = 4;
  cGame::initMenu(0, cGame::s_mainMenuItems, 3);
  paint(240);
  EXPECT_EQ(rowFrames({170, 240, 310}), (std::vector<jint>{8, 8, 8}));
  EXPECT_EQ(items()[size_t(cGame::s_menuScroll)], 58) << "items 2..4 shown";
}

TEST_F(MenuTest, TheWorkingListKeepsAtMostTwentyItems) {
  std::vector<jint> t;
  for (jint i = 0; i < 25; ++i) t.push_back(100 + i);
  cGame::initMenu(4, table(t), 2);
  EXPECT_EQ(cGame::s_menuItemCount, 20);
  EXPECT_EQ(items().back(), 119);
  EXPECT_EQ(cGame::s_menuItems->m_length, 20);
  // Scrolling stops at the last kept item.
  for (int i = 0; i < 30; ++i) {
    release(2);
    cGame::handleMenuKeys();
  }
  EXPECT_EQ(cGame::s_menuScroll, 18);
  // An empty table.
  cGame::initMenu(4, table({}), 2);
  EXPECT_EQ(cGame::s_menuItemCount, 0);
  paint(240);
  EXPECT_EQ(rowFrame(205), -1);
}

TEST_F(MenuTest, RemovingAndReplacingItems) {
  const jint off = cGame::kMenuDisabledBit;
  (*cGame::s_menuSavedSelection)[0] = 0;
  cGame::initMenu(0, cGame::s_mainMenuItems, 3);
  const std::vector<jint> all = {57, 74, 58, 62, 63, 65, 67};

  cGame::removeMenuItem(99, 1);
  cGame::removeMenuItem(99, 0);
  EXPECT_EQ(items(), all) << "an absent item changes nothing";

  cGame::removeMenuItem(74, 0);
  EXPECT_EQ(items(), (std::vector<jint>{57, 74 | off, 58, 62, 63, 65, 67}));
  paint(240);
  EXPECT_EQ(rowFrames({170, 240, 310}), (std::vector<jint>{8, 9, 8})) << "disabled: frame 9";

  cGame::replaceMenuItem(58, 58 | cGame::kMenuPromoBit);
  cGame::replaceMenuItem(99, 1);
  EXPECT_EQ(items()[2], 58 | cGame::kMenuPromoBit);

  // Taking out: the rest move up; the source table stays as it was.
  cGame::initMenu(0, cGame::s_mainMenuItems, 3);
  cGame::removeMenuItem(58, 1);
  EXPECT_EQ(items(), (std::vector<jint>{57, 74, 62, 63, 65, 67}));
  EXPECT_EQ((*cGame::s_mainMenuItems)[2], 58);

  // The selection past the new end becomes 0; a selection below the last
  // row raises the scroll.
  struct Case {
    jint selection, scroll, removed, wantSelection, wantScroll;
  };
  const Case cases[] = {
      {6, 4, 67, 0, 3},  // selection 6 gone: 0 is selected
      {-1, 4, 67, -1, 3},  // the scroll stays inside the shorter list
      {5, 1, 57, 5, 3},  {2, 0, 57, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "selection " << c.selection << " removed " << c.removed);
    cGame::initMenu(0, cGame::s_mainMenuItems, 3);
    cGame::s_menuSelection = c.selection;
    cGame::s_menuScroll = c.scroll;
    cGame::removeMenuItem(c.removed, 1);
    EXPECT_EQ(cGame::s_menuItemCount, 6);
    EXPECT_EQ(cGame::s_menuSelection, c.wantSelection);
    EXPECT_EQ(cGame::s_menuScroll, c.wantScroll);
  }
}

// Updates of 50 ms until updateTransition returns 1; their number.
int updatesUntilDone(int limit = 20) {
  for (int n = 1; n <= limit; ++n)
    if (cGame::updateTransition(1)) return n;
  return -1;
}

TEST_F(MenuTest, TransitionOpensInSevenUpdatesAndClosesInSix) {
  cGame::s_transitionDir = 1;
  cGame::s_transitionTime = 0;
  cGame::s_repaintRequested = 0;
  EXPECT_EQ(updatesUntilDone(), 7);
  EXPECT_EQ(cGame::s_transitionTime, 300);
  EXPECT_EQ(cGame::s_transitionDir, 0);
  EXPECT_EQ(cGame::s_repaintRequested, 1);
  EXPECT_EQ(cGame::updateTransition(1), 0) << "idle";

  cGame::s_uiAction = cGame::kUiEnterTarget;
  cGame::s_targetState = 18;
  cGame::s_selectAction = 65;
  EXPECT_EQ(updatesUntilDone(), 6);
  EXPECT_EQ(cGame::s_transitionTime, 0);
  EXPECT_EQ(cGame::s_selectAction, -1);
  EXPECT_EQ(cGame::s_uiAction, 0);
  EXPECT_EQ(cGame::s_nextState, 18);
  EXPECT_EQ(cGame::s_stateChangeRequested, 1);

  // Chosen after three updates of the opening (150 ms): closes in three.
  cGame::s_stateChangeRequested = 0;
  cGame::s_transitionDir = 1;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(cGame::updateTransition(1), 0);
  cGame::s_uiAction = cGame::kUiReopen;
  EXPECT_EQ(updatesUntilDone(), 3);
  EXPECT_EQ(cGame::s_transitionDir, 1) << "action 5 opens the screen again";

  // The clock is 64-bit: a huge step past 300 does not wrap negative.
  cGame::s_transitionDir = 1;
  cGame::s_transitionTime = 200;
  cGame::s_frameMs = 0x7FFFFFFF;
  EXPECT_EQ(cGame::updateTransition(0), 1);
  EXPECT_EQ(cGame::s_transitionTime, 300);
}

TEST_F(MenuTest, ClosingCarriesOutTheScreenAction) {
  struct Case {
    jint action;
    jboolean perform, dialogBefore;
    jint wantDir, wantNext;  // wantNext -1: no state requested
    jboolean wantDialog;
  };
  const Case cases[] = {
      {cGame::kUiLoad, 1, 0, 0, 4, 0},        {cGame::kUiOpenDialog, 1, 0, 1, -1, 1},
      {cGame::kUiCloseDialog, 1, 1, 1, -1, 0}, {cGame::kUiEnterTarget, 1, 0, 0, 21, 0},
      {cGame::kUiReopen, 1, 0, 1, -1, 0},     {cGame::kUiOpenDialog, 0, 0, 0, -1, 0},
      {cGame::kUiEnterTarget, 0, 0, 0, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "action " << c.action << " perform " << int(c.perform));
    cGame::s_stateChangeRequested = 0;
    cGame::s_nextState = -1;
    cGame::s_targetState = 21;
    cGame::s_dialogOpen = c.dialogBefore;
    cGame::s_transitionDir = -1;
    cGame::s_transitionTime = 50;
    cGame::s_uiAction = c.action;
    EXPECT_EQ(cGame::updateTransition(c.perform), 1);
    EXPECT_EQ(cGame::s_uiAction, 0);
    EXPECT_EQ(cGame::s_transitionDir, c.wantDir);
    EXPECT_EQ(cGame::s_dialogOpen, c.wantDialog);
    EXPECT_EQ(cGame::s_stateChangeRequested ? cGame::s_nextState : -1, c.wantNext);
  }
}

TEST_F(MenuTest, BlinkShowsFramesEightTenEightTenThenEnds) {
  (*cGame::s_menuSavedSelection)[3] = 0;
  cGame::initMenu(3, cGame::s_inGameMenuItems, 3);
  cGame::s_menuSelection = 1;
  paint(240);
  EXPECT_EQ(rowFrames({170, 240, 310}), (std::vector<jint>{8, 10, 8})) << "selected, no blink";
  EXPECT_EQ(cGame::s_selectBlink, 0);

  cGame::s_selectBlink = 4;
  cGame::s_selectAction = 77;
  std::vector<jint> seen, counts;
  for (int i = 0; i < 6; ++i) {
    paint(240);
    seen.push_back(rowFrame(240));
    counts.push_back(cGame::s_selectBlink);
  }
  EXPECT_EQ(seen, (std::vector<jint>{8, 10, 8, 10, 10, 10}));
  EXPECT_EQ(counts, (std::vector<jint>{3, 2, 1, 0, 0, 0}));
}

TEST_F(MenuTest, ArrowsPlayTheirPressedAnimationAndReturn) {
  (*cGame::s_menuSavedSelection)[0] = 2;
  cGame::initMenu(0, cGame::s_mainMenuItems, 3);
  ASSERT_EQ(cGame::s_menuScroll, 0);
  release(2);
  cGame::handleMenuKeys();
  EXPECT_EQ(cGame::s_arrowDownAnim->m_anim, 5);
  paint(240);
  EXPECT_TRUE(shows(downArrow(240), kDownPressed));
  EXPECT_TRUE(shows(upArrow(240), kUp));
  // The pressed animation (2 units of 62 ms) ends, then the arrow rests.
  for (int i = 0; i < 5; ++i) paint(240);
  EXPECT_EQ(cGame::s_arrowDownAnim->m_anim, 4);
  EXPECT_TRUE(shows(downArrow(240), kDown));

  release(1);
  cGame::handleMenuKeys();
  EXPECT_EQ(cGame::s_arrowUpAnim->m_anim, 3);
  // Back at scroll 0 the up arrow is not drawn.
  paint(240);
  EXPECT_EQ(upArrow(240), 0u);

  // The arrow under the stylus sits 2 pixels further out (the blocks are
  // 20 high: the edge row tells).
  release(2);
  cGame::handleMenuKeys();
  for (jint touched : {0, 1, 2}) {
    SCOPED_TRACE(touched);
    cGame::s_arrowTouched = touched;
    paint(240);
    EXPECT_NE(at(300, 240 - 110 - 10 - (touched == 1 ? 2 : 0)), 0u);
    EXPECT_EQ(at(300, 240 - 110 - 11 - (touched == 1 ? 2 : 0)), 0u);
    EXPECT_NE(at(300, 240 + 110 + 9 + (touched == 2 ? 2 : 0)), 0u);
    EXPECT_EQ(at(300, 240 + 110 + 10 + (touched == 2 ? 2 : 0)), 0u);
  }
  // Re-entering restarts the resting animations.
  cGame::initMenu(0, cGame::s_mainMenuItems, 3);
  EXPECT_EQ(cGame::s_arrowUpAnim->m_anim, 2);
  EXPECT_EQ(cGame::s_arrowDownAnim->m_anim, 4);
  EXPECT_EQ(cGame::s_arrowDownAnim->m_loops, 0);
}

struct IconCall {
  int calls = 0;
  jint x = 0, y = 0, anchor = 0, w = 0, h = 0;
  jboolean result = 1;
};
IconCall& iconCall() {
  static IconCall c;
  return c;
}

TEST_F(MenuTest, PromotionEntryTurnsItsIconOnceAndDrawsThroughThePromotion) {
  iconCall() = {};
  cGame::PromotionQueries q;
  q.drawNewIcon = [](Graphics*, Image* image, jint x, jint y, jint anchor) -> jboolean {
    IconCall& c = iconCall();
    ++c.calls;
    c.x = x;
    c.y = y;
    c.anchor = anchor;
    c.w = image ? image->getWidth() : -1;
    c.h = image ? image->getHeight() : -1;
    return c.result;
  };
  cGame::setPromotionQueries(q);
  cGame::s_promoIcon = ObjectArray::create(0, 2);
  cGame::s_promoIcon->set(0, Image::createImageWithSize(30, 12));

  (*cGame::s_menuSavedSelection)[0] = 0;
  cGame::initMenu(0, cGame::s_mainMenuItems, 3);
  cGame::replaceMenuItem(58, 58 | cGame::kMenuPromoBit);
  paint(240);
  EXPECT_EQ(iconCall().calls, 1);
  EXPECT_EQ(iconCall().x, 490 - 310);
  EXPECT_EQ(iconCall().y, 550);
  EXPECT_EQ(iconCall().anchor, 24);
  EXPECT_EQ(iconCall().w, 12) << "turned to portrait";
  EXPECT_EQ(iconCall().h, 30);
  EXPECT_EQ(cGame::s_promoIconToggled, 1);
  EXPECT_TRUE(shows(at(320, 310), kPromoInk)) << "the promotion entry's text in palette 1";
  EXPECT_TRUE(shows(at(320, 240), kInk));

  Object* turned = cGame::s_promoIcon->get(0);
  iconCall().result = 0;
  paint(240);
  EXPECT_EQ(cGame::s_promoIcon->get(0), turned) << "turned once";
  EXPECT_EQ(cGame::s_promoIconToggled, 0);

  // A disabled promotion entry keeps palette 0.
  cGame::removeMenuItem(58 | cGame::kMenuPromoBit, 0);
  paint(240);
  EXPECT_TRUE(shows(at(320, 310), kInk));
  EXPECT_EQ(rowFrame(310), 9);
}

TEST_F(MenuTest, PromotionIsOfferedOnlyWhenEnabledWithEntries) {
  EXPECT_FALSE(cGame::isPromotionOffered()) << "no promotion registered";
  struct Case {
    bool enabled;
    jint count;
    bool offered;
  };
  static Case current;
  for (const Case& c : {Case{true, 2, true}, Case{true, 0, false}, Case{false, 3, false}}) {
    current = c;
    cGame::PromotionQueries q;
    q.isEnabled = []() -> jboolean { return current.enabled; };
    q.getAvailableCount = []() -> jint { return current.count; };
    cGame::setPromotionQueries(q);
    EXPECT_EQ(bool(cGame::isPromotionOffered()), c.offered) << c.enabled << " " << c.count;
  }
}

TEST_F(MenuTest, TheMenuSourceIsARootAndTheClassInitialValuesLeaveNothingPending) {
  // The set-up ran: no action pending, no blink, the transition idle.
  EXPECT_EQ(cGame::s_selectAction, -1);
  EXPECT_EQ(cGame::s_selectBlink, 0);
  EXPECT_EQ(cGame::s_transitionDir, 0);
  EXPECT_EQ(cGame::s_uiAction, 0);

  cGame::initMenu(4, table({6, 7}), 2);
  currentObjectManager()->gc(4);
  ASSERT_FALSE(isNullRef(cGame::s_menuSource));
  EXPECT_EQ((*cGame::s_menuSource)[1], 7);
  IntArray* other = table({1, 2, 3});
  EXPECT_EQ((*other)[2], 3) << "a new array does not take the kept one's place";
  EXPECT_EQ((*cGame::s_menuSource)[0], 6);
}

}  // namespace
