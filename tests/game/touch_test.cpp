// The touch input: taps per state (fire, soft-key zones and their
// countdown, the blink, menu rows, dialog buttons), the touch pad's keys
// while sliding and lifting, a layout change with a key held, and random
// stylus sequences that must leave no key down, the layout the hero and the
// level choose, the pad switched off (steering), and the help arrows. The
// interface sprite has a 30 x 20 block per frame; the pad's rectangles are
// set directly.
#include <iterator>
#include <random>
#include <utility>
#include <vector>

#include "game/cgame.h"
#include "gamelib/anim_player.h"
#include "world/actor_fixture.h"
#include "world/hero.h"

namespace {

constexpr jint kFire = -5;
constexpr jint kSoftLeft = -6;
constexpr jint kSoftRight = -7;

struct Box {
  jint x1, y1, x2, y2;
  jint cx() const { return (x1 + x2) / 2; }
  jint cy() const { return (y1 + y2) / 2; }
};

class TouchTest : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    SpriteSource s;
    s.flags = 0x10 | 0x400;
    for (jint f = 0; f < 21; ++f) {
      s.modules.push_back(SpriteModule::rect(0xFF00C000u, 30, 20, true));
      s.frameModules.push_back({uint16_t(f), -15, -10, 0});
      s.frames.push_back({1, int16_t(f), 0, {-15, -10, 30, 20}});
    }
    ui = loadSprite(s);
    cGame::s_interfaceSprite = ui;
    cGame::s_arrowUpAnim = VXLibPlayer::VXLibPlayer_sprite(ui, 0, 0);
    cGame::s_arrowDownAnim = VXLibPlayer::VXLibPlayer_sprite(ui, 0, 0);
    cGameKeys::initKeyMap();
    cGame::s_keyState = ByteArray::create(cGame::kKeyCount);
    cGame::s_keyFrameState = ByteArray::create(cGame::kKeyCount);
    cGame::s_dialogOpen = 0;
    cGame::s_selectAction = -1;
    cGame::s_selectBlink = 0;
    cGame::s_softKeyCountdown = 0;
    cGame::s_softKeyTouched = 0;
    cGame::s_touchButton = -1;
    cGame::s_touchHeldKey = 0;
    cGame::s_touchLayoutScanned = 0;
    cGame::s_level = 0;
    cGame::s_hero = nullptr;
    cHero::s_reducedMode = 0;
    cHero::s_vehicle = nullptr;
    cHero::s_lives = 3;
    cGame::s_stateEnterPending = 0;
  }
  void TearDown() override {
    cGame::s_interfaceSprite = nullptr;
    cGame::s_arrowUpAnim = cGame::s_arrowDownAnim = nullptr;
    cGame::s_touchPadRects = nullptr;
    ActorTest::TearDown();
  }

  // One tick's touch input, then the frame's key states as the next tick
  // sees them.
  static void tick() {
    cGame::handleTouch();
    cGameKeys::updateKeyStates();
  }
  static jint index(jint code) { return cGameKeys::getKeyIndex(code); }
  static bool down(jint code) { return cGameKeys::isKeyDown(index(code)); }
  static bool sent(jint code) { return cGameKeys::isKeyReleased(index(code)); }
  static bool anyDown() {
    for (jint k = 0; k < cGame::kKeyCount; ++k)
      if (cGameKeys::isKeyDown(k)) return true;
    return false;
  }
  static void tap(jint x, jint y) {
    cGameDraw::pointerPressed(x, y);
    cGameDraw::pointerReleased(x, y);
  }

  // Frame f of the interface sprite measured at landscape (x, y).
  Box frameBox(jint f, jint x, jint y) {
    IntArray* r = IntArray::create(4);
    ui->getFrameRect(r, f, x, y, 0);
    return {(*r)[0], (*r)[1], (*r)[2], (*r)[3]};
  }

  // Pad rectangles for every layout: button j of any layout is the 40 x 40
  // square at device (20 + 50 j, 100).
  static Box padBox(jint j) { return {20 + 50 * j, 100, 60 + 50 * j, 140}; }
  static void setPadRects() {
    ObjectArray* all = ObjectArray::create(0, 6);
    for (jint layout = 0; layout < 6; ++layout) {
      auto* table = static_cast<IntArray*>(cGame::s_touchPadButtons->get(layout));
      const jint n = table->m_length / 4;
      ObjectArray* rects = ObjectArray::create(0, n);
      for (jint j = 0; j < n; ++j) {
        IntArray* r = IntArray::create(4);
        const Box b = padBox(j);
        (*r)[0] = b.x1, (*r)[1] = b.y1, (*r)[2] = b.x2, (*r)[3] = b.y2;
        rects->set(j, r);
      }
      all->set(layout, rects);
    }
    cGame::s_touchPadRects = all;
  }
  static jint padKey(jint layout, jint j) {
    return (*static_cast<IntArray*>(cGame::s_touchPadButtons->get(layout)))[4 * j + 3];
  }

  // A menu of the given item values at scroll 0.
  static void setMenu(std::vector<jint> values, jint visible) {
    IntArray* items = IntArray::create(jint(values.size()));
    for (size_t i = 0; i < values.size(); ++i) (*items)[jint(i)] = values[i];
    cGame::s_menuItems = items;
    cGame::s_menuItemCount = jint(values.size());
    cGame::s_menuVisibleCount = visible;
    cGame::s_menuScroll = 0;
    cGame::s_menuSelection = -1;
  }

  Bsprite* ui = nullptr;
};

TEST_F(TouchTest, TapsOutsideTheZonesFireOnTitleAndBoards) {
  for (jint state : {3, 19, 17, 26}) {
    SCOPED_TRACE(state);
    cGame::s_state = state;
    tap(240, 300);
    tick();
    EXPECT_TRUE(sent(kFire));
    EXPECT_EQ(cGameDraw::s_pointerUp.load(), 0);
    EXPECT_EQ(cGameDraw::s_pointerX.load(), cGameDraw::kNoPointer);
    tick();
    EXPECT_FALSE(sent(kFire));
  }
  // Loading states keep the stylus state untouched; states without a rule
  // only reset it.
  cGame::s_state = 4;
  tap(240, 300);
  tick();
  EXPECT_FALSE(sent(kFire));
  EXPECT_EQ(cGameDraw::s_pointerUp.load(), 1);
  cGame::s_state = 15;
  tick();
  EXPECT_FALSE(sent(kFire));
  EXPECT_EQ(cGameDraw::s_pointerUp.load(), 0);
}

TEST_F(TouchTest, SoftKeyZonesSendTheirKeyFourTicksAfterTheRelease) {
  struct Case {
    jint state, x, y, key;  // key 0: no soft key
  };
  const Case cases[] = {
      {14, 440, 600, kSoftLeft},  // top-right of the landscape view
      {6, 440, 600, kSoftLeft},
      {6, 40, 600, kSoftRight},   // bottom-right in a menu: back
      {11, 40, 600, 0},           // the in-game menu has the left zone only
      {14, 40, 600, 0},           // there it belongs to the pad
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state * 1000 + c.x);
    cGame::s_state = c.state;
    setMenu({1, 2}, 2);
    setPadRects();
    cGameDraw::pointerPressed(c.x, c.y);
    tick();
    EXPECT_EQ(cGame::s_softKeyTouched, c.key == kSoftLeft ? 1 : c.key == kSoftRight ? 2 : 0);
    cGameDraw::pointerReleased(c.x, c.y);
    tick();
    EXPECT_FALSE(sent(kSoftLeft) || sent(kSoftRight));
    for (int t = 1; t <= 4; ++t) {
      tick();
      const bool expect = c.key != 0 && t == 4;
      EXPECT_EQ(sent(kSoftLeft), expect && c.key == kSoftLeft) << t;
      EXPECT_EQ(sent(kSoftRight), expect && c.key == kSoftRight) << t;
    }
    EXPECT_FALSE(anyDown());
    cGame::s_softKeyTouched = 0;
  }
}

TEST_F(TouchTest, TapsDuringABlinkAreIgnoredAndDiscarded) {
  cGame::s_state = 3;
  cGame::s_selectAction = 5;
  cGame::s_selectBlink = 3;
  tap(240, 300);
  tick();
  EXPECT_FALSE(sent(kFire));
  cGame::s_selectBlink = 0;
  tick();
  EXPECT_FALSE(sent(kFire));  // the tap did not outlive the blink
}

TEST_F(TouchTest, MenuRowsSelectEnabledItemsAndFire) {
  cGame::s_state = 6;  // centre 285
  const jint disabled = jint(0x80000000u | 3u);
  setMenu({1, disabled, 2}, 3);
  const Box row0 = frameBox(8, 320, 285 - 70);
  const Box row1 = {row0.x1 - 70, row0.y1, row0.x2 - 70, row0.y2};
  const Box row2 = {row0.x1 - 140, row0.y1, row0.x2 - 140, row0.y2};
  // Held over a row: selected, nothing sent.
  cGameDraw::pointerPressed(row2.cx(), row2.cy());
  tick();
  EXPECT_EQ(cGame::s_menuSelection, 2);
  EXPECT_FALSE(sent(kFire));
  cGameDraw::pointerReleased(row2.cx(), row2.cy());
  tick();
  EXPECT_EQ(cGame::s_menuSelection, 2);
  EXPECT_TRUE(sent(kFire));
  // A disabled row: no selection, no fire.
  tap(row1.cx(), row1.cy());
  tick();
  EXPECT_EQ(cGame::s_menuSelection, -1);
  EXPECT_FALSE(sent(kFire));
  // Between rows and arrows: nothing.
  tap(row0.cx() + 100, row0.cy());
  tick();
  EXPECT_EQ(cGame::s_menuSelection, -1);
  EXPECT_FALSE(sent(kFire));
}

TEST_F(TouchTest, MenuArrowsScrollALongList) {
  cGame::s_state = 11;  // centre 240
  setMenu({1, 2, 3, 4, 5}, 2);
  const Box up = frameBox(6, 320, 240 - 110);
  const Box dn = frameBox(7, 320, 240 + 110);
  cGameDraw::pointerPressed(dn.cx(), dn.cy());
  tick();
  EXPECT_EQ(cGame::s_arrowTouched, 2);
  cGameDraw::pointerReleased(dn.cx(), dn.cy());
  tick();
  EXPECT_TRUE(sent(-2));
  EXPECT_EQ(cGame::s_arrowTouched, 0);
  // The up arrow answers only once the list has scrolled.
  tap(up.cx(), up.cy());
  tick();
  EXPECT_FALSE(sent(-1));
  cGame::s_menuScroll = 1;
  tap(up.cx(), up.cy());
  tick();
  EXPECT_TRUE(sent(-1));
}

TEST_F(TouchTest, MessageBoxClosesOnceAndTheReleaseDoesNotReachTheScreen) {
  cGame::s_state = 6;
  setMenu({1, 2}, 2);
  cGame::s_dialogOpen = 1;
  cGame::s_dialogKind = cGame::kDialogMessage;
  const Box row0 = frameBox(8, 320, 285 - 35);
  tap(row0.cx(), row0.cy());
  tick();
  EXPECT_TRUE(sent(kSoftLeft));
  tick();
  EXPECT_FALSE(sent(kSoftLeft));
  cGame::s_dialogOpen = 0;  // closed by the left soft key
  tick();
  EXPECT_FALSE(sent(kFire));
  EXPECT_EQ(cGame::s_menuSelection, -1);
}

TEST_F(TouchTest, ConfirmationAnswersOnlyToAReleaseOverAButton) {
  cGame::s_state = 6;
  cGame::s_dialogOpen = 1;
  cGame::s_dialogKind = cGame::kDialogConfirm;
  cGame::s_dialogTextHeight = 41;
  const jint h = 41;
  const Box yes = frameBox(8, 320, 2 * (h / 2) - (h + 284) / 2 + 382);
  const Box no = {yes.x1 - 80, yes.y1, yes.x2 - 80, yes.y2};
  cGame::s_dialogAnswer = 0;
  cGameDraw::pointerPressed(yes.cx(), yes.cy());
  tick();
  EXPECT_EQ(cGame::s_dialogAnswer, 1);  // fire now confirms the last touched
  EXPECT_FALSE(sent(kSoftLeft));
  // Released elsewhere: no answer, nothing sent, and the release is spent.
  cGameDraw::pointerReleased(yes.cx() - 200, yes.cy());
  tick();
  EXPECT_EQ(cGame::s_dialogAnswer, -1);
  EXPECT_FALSE(sent(kSoftLeft));
  // A later press over a button only chooses; its release answers.
  cGameDraw::pointerPressed(no.cx(), no.cy());
  tick();
  EXPECT_EQ(cGame::s_dialogAnswer, 0);
  EXPECT_FALSE(sent(kSoftLeft));
  cGameDraw::pointerReleased(no.cx(), no.cy());
  tick();
  EXPECT_EQ(cGame::s_dialogAnswer, 0);
  EXPECT_TRUE(sent(kSoftLeft));
  tick();
  EXPECT_FALSE(sent(kSoftLeft));
}

TEST_F(TouchTest, PadSlidingReleasesBeforePressingAndLiftingReleases) {
  cGame::s_state = 14;
  setPadRects();
  const jint a = padKey(0, 0), b = padKey(0, 2);  // '2' up, '4' left
  cGameDraw::pointerPressed(padBox(0).cx(), padBox(0).cy());
  tick();
  EXPECT_TRUE(down(a));
  EXPECT_EQ(cGame::s_touchButton, 0);
  cGameDraw::pointerDragged(padBox(2).cx(), padBox(2).cy());
  tick();
  EXPECT_FALSE(down(a));
  EXPECT_TRUE(down(b));
  cGameDraw::pointerReleased(padBox(2).cx(), padBox(2).cy());
  tick();
  EXPECT_FALSE(anyDown());
  EXPECT_EQ(cGame::s_touchButton, -1);
  // A press outside every button lets every key up.
  cGameDraw::pointerPressed(padBox(1).cx(), padBox(1).cy());
  tick();
  EXPECT_TRUE(down(padKey(0, 1)));
  cGameDraw::pointerDragged(300, 400);
  tick();
  EXPECT_FALSE(anyDown());
  cGameDraw::pointerReleased(300, 400);
  tick();
  EXPECT_FALSE(anyDown());
}

TEST_F(TouchTest, ALayoutChangeReleasesTheKeyThatWasPressed) {
  cGame::s_state = 14;
  setPadRects();
  // Layout 0's button 3 is '6'; layout 1's button 3 is '5', a different key.
  ASSERT_NE(padKey(0, 3), padKey(1, 3));
  cGameDraw::pointerPressed(padBox(3).cx(), padBox(3).cy());
  tick();
  EXPECT_TRUE(down(padKey(0, 3)));
  cGameDraw::pointerDragged(300, 400);  // off the pad, still down
  cGame::s_level = 1;                   // real-time level: layout 1
  cGame::handleTouch();
  cGameKeys::updateKeyStates();
  EXPECT_EQ(cGame::s_touchLayout, 1);
  EXPECT_FALSE(down(padKey(0, 3)));
  cGameDraw::pointerReleased(300, 400);
  tick();
  EXPECT_FALSE(anyDown());
}

TEST_F(TouchTest, RandomStylusSequencesLeaveNoKeyDown) {
  cGame::s_state = 14;
  setPadRects();
  cHero* hero = static_cast<cHero*>(add(1, 1, 100, 100));
  ASSERT_NE(hero, nullptr);
  std::mt19937 rng(7);
  // Every layout (0-5) and the pad switched off (hero state 137).
  struct Mode {
    jint level, heroState;
    bool reduced;
  };
  const Mode modes[] = {{0, 0, false}, {1, 0, false}, {8, 105, false}, {2, 138, false},
                        {2, 137, false}, {4, 0, true}, {7, 0, false}};
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const int steps = 1 + int(rng() % 12);
    for (int s = 0; s < steps; ++s) {
      const Mode& m = modes[rng() % std::size(modes)];
      cGame::s_level = m.level;
      hero->m_state = m.heroState;
      cHero::s_reducedMode = m.reduced;
      const jint x = jint(rng() % 480), y = jint(rng() % 200);
      switch (rng() % 3) {
        case 0: cGameDraw::pointerPressed(x, y); break;
        case 1: cGameDraw::pointerDragged(x, y); break;
        default: cGameDraw::pointerReleased(x, y); break;
      }
      tick();
    }
    cGameDraw::pointerReleased(jint(rng() % 480), jint(rng() % 200));
    tick();
    ASSERT_FALSE(anyDown());
    ASSERT_EQ(cGame::s_touchButton, -1);
  }
}

TEST_F(TouchTest, TheLevelAndTheHerosStateChooseThePadLayout) {
  cGame::s_state = 14;
  setPadRects();
  cHero* hero = static_cast<cHero*>(add(1, 1, 100, 100));
  ASSERT_NE(hero, nullptr);
  struct Case {
    jint level, heroState;
    bool reduced;
    jint layout;
  };
  const Case cases[] = {
      {0, 0, false, 0},   {8, 105, false, 2}, {8, 111, false, 2}, {8, 0, false, 0},   {2, 105, false, 0},
      {4, 138, false, 1}, {2, 138, false, 4}, {3, 0, true, 5},    {8, 105, true, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level * 1000 + c.heroState);
    cGame::s_level = c.level;
    hero->m_state = c.heroState;
    cHero::s_reducedMode = c.reduced;
    // The first button of the layout answers with that layout's key.
    cGameDraw::pointerPressed(padBox(0).cx(), padBox(0).cy());
    tick();
    EXPECT_EQ(cGame::s_touchLayoutScanned, c.layout);
    EXPECT_EQ(cGame::s_touchPadOn, 1);
    EXPECT_TRUE(down(padKey(c.layout, 0)));
    EXPECT_EQ(cGame::s_touchButton, 0);
    cGameDraw::pointerReleased(padBox(0).cx(), padBox(0).cy());
    tick();
    EXPECT_FALSE(anyDown());
  }
  // Layout 4 has one button only: the second square is outside it.
  cGame::s_level = 2;
  hero->m_state = 138;
  cHero::s_reducedMode = 0;
  cGameDraw::pointerPressed(padBox(1).cx(), padBox(1).cy());
  tick();
  EXPECT_FALSE(anyDown());
  EXPECT_EQ(cGame::s_touchButton, -1);
  cGameDraw::pointerReleased(padBox(1).cx(), padBox(1).cy());
  tick();
}

TEST_F(TouchTest, WithThePadOffATouchSteersTheVehicleAndHoldsFire) {
  cGame::s_state = 14;
  cGame::s_level = 2;
  setPadRects();
  installCosTable();
  cHero* hero = static_cast<cHero*>(add(1, 1, 100, 100));
  auto* vehicle = static_cast<cSubmarine*>(add(36, 2, 100, 100));
  ASSERT_NE(hero, nullptr);
  ASSERT_NE(vehicle, nullptr);
  hero->m_state = 137;
  cHero::s_vehicle = vehicle;
  // The angle of (320 - y, x - 240) in the game's 256 units steers the
  // vehicle.
  struct Case {
    jint x, y, angle;
  };
  const Case cases[] = {{240, 220, 0}, {340, 320, 64}, {140, 320, 192}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x * 1000 + c.y);
    vehicle->m_steerAngle = -1;
    cGameDraw::pointerPressed(c.x, c.y);
    tick();
    EXPECT_EQ(cGame::s_touchPadOn, 0);
    EXPECT_EQ(vehicle->m_steerAngle, c.angle);
    EXPECT_TRUE(down('5'));
    cGameDraw::pointerReleased(c.x, c.y);
    tick();
    EXPECT_TRUE(sent('5'));
    EXPECT_FALSE(anyDown());
  }
  // Inside a pad button's square the pad is still off: no pad key.
  cGameDraw::pointerPressed(padBox(0).cx(), padBox(0).cy());
  tick();
  EXPECT_FALSE(down(padKey(0, 0)));
  EXPECT_TRUE(down('5'));
  cGameDraw::pointerReleased(padBox(0).cx(), padBox(0).cy());
  tick();
  EXPECT_FALSE(anyDown());
  // A pad button still held when the pad goes off is let up by the
  // release, and so is fire held when the pad comes back on.
  hero->m_state = 0;
  cGameDraw::pointerPressed(padBox(0).cx(), padBox(0).cy());
  tick();
  EXPECT_TRUE(down(padKey(0, 0)));
  hero->m_state = 137;
  cGameDraw::pointerReleased(padBox(0).cx(), padBox(0).cy());
  tick();
  EXPECT_FALSE(anyDown());
  cGameDraw::pointerPressed(300, 400);
  tick();
  EXPECT_TRUE(down('5'));
  hero->m_state = 0;
  cGameDraw::pointerReleased(300, 400);
  tick();
  EXPECT_FALSE(anyDown());
  cHero::s_vehicle = nullptr;
}

TEST_F(TouchTest, HelpArrowsTurnThePageOnTheirRelease) {
  cGame::s_state = 29;
  const Box left = frameBox(19, 250, 416);
  const Box right = frameBox(20, 390, 416);
  struct Case {
    Box box;
    jint touched, key;
  };
  const Case cases[] = {{left, 1, '4'}, {right, 2, '6'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    cGameDraw::pointerPressed(c.box.cx(), c.box.cy());
    tick();
    EXPECT_EQ(cGame::s_arrowTouched, c.touched);
    EXPECT_FALSE(sent(c.key));
    cGameDraw::pointerReleased(c.box.cx(), c.box.cy());
    tick();
    EXPECT_TRUE(sent(c.key));
    tick();
    EXPECT_FALSE(sent(c.key));
  }
  // A tap beside both arrows turns nothing.
  tap(left.cx(), left.cy() + 100);
  tick();
  EXPECT_FALSE(sent('4') || sent('6'));
}

TEST_F(TouchTest, PointTestsAreStrict) {
  EXPECT_TRUE(cGame::isInsideRect(5, 5, 0, 0, 10, 10));
  EXPECT_FALSE(cGame::isInsideRect(0, 5, 0, 0, 10, 10));
  EXPECT_FALSE(cGame::isInsideRect(10, 5, 0, 0, 10, 10));
  EXPECT_TRUE(cGame::isInsideCorners(9, 1, 0, 0, 10, 10));
  EXPECT_FALSE(cGame::isInsideCorners(5, 10, 0, 0, 10, 10));
}

}  // namespace
