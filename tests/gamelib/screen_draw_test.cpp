// Rotated-screen drawing: the rotation rule of the wrappers, region
// clipping, the colour-tile fill, transformed pixel blocks, and the
// pointer slots with their hand-off to the promotion screen.
#include "gamelib/screen_draw.h"

#include <cstdint>
#include <string>
#include <vector>

#include "device/graphics_fixture.h"
#include "gamelib/cgame_shared.h"
#include "gamelib/effects.h"
#include "gamelib/sprite.h"

namespace {

using D = cGameDraw;

// The promotion's side for the pointer tests: its words and a hit test
// that records the points it is asked about.
struct FakePromotion {
  std::atomic<jint> pressed{0}, pressed2{0}, released{0}, flag1{0}, flag2{0}, flag3{0};
  std::atomic<jint> listMode{0}, selection{0}, pressedSelection{-1};
  static std::vector<std::pair<jint, jint>> asked;
  static jint answer;
  static jint hit(jint x, jint y) {
    asked.emplace_back(x, y);
    return answer;
  }
  PromotionPointerHooks hooks() {
    PromotionPointerHooks h;
    h.getPointerAction = &FakePromotion::hit;
    h.pressedAction = &pressed;
    h.pressedAction2 = &pressed2;
    h.releasedAction = &released;
    h.releaseFlag1 = &flag1;
    h.releaseFlag2 = &flag2;
    h.releaseFlag3 = &flag3;
    h.listMode = &listMode;
    h.currentSelection = &selection;
    h.pressedSelection = &pressedSelection;
    return h;
  }
};
std::vector<std::pair<jint, jint>> FakePromotion::asked;
jint FakePromotion::answer = 0;

class ScreenDrawTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    ASprite::clearStatics();
    cGameShared::clearStatics();
    cGameEffects::clinitDefaults();
    D::clinitDefaults();
    FakePromotion::asked.clear();
    FakePromotion::answer = 0;
  }
  void TearDown() override {
    D::setPromotionPointerHooks(PromotionPointerHooks{});
    D::clearStatics();
    cGameEffects::clearStatics();
    ASprite::clearStatics();
    cGameShared::clearStatics();
    GraphicsTest::TearDown();
  }
  // The 480 x 640 screen as the game Graphics.
  Image* screen() {
    Image* img = image(D::kScreenWidth, D::kScreenHeight);
    cGameShared::s_graphics = Graphics::create(img);
    return img;
  }
  static std::vector<int> changedBox(Image* img) {
    PixelView16 v = img->pixels16();
    int x1 = v.width, y1 = v.height, x2 = 0, y2 = 0, n = 0;
    for (jint y = 0; y < v.height; ++y)
      for (jint x = 0; x < v.width; ++x)
        if (v.row(y)[x] != 0) {
          x1 = std::min(x1, int(x)), y1 = std::min(y1, int(y));
          x2 = std::max(x2, int(x) + 1), y2 = std::max(y2, int(y) + 1);
          ++n;
        }
    return {x1, y1, x2 - x1, y2 - y1, n};
  }
};

TEST_F(ScreenDrawTest, FillRectRotatedTurnsTheRectangle) {
  struct Case {
    jint x, y, w, h;
    std::vector<int> box;  // x, y, w, h and the pixel count on screen
  };
  const Case cases[] = {
      {10, 20, 30, 40, {420, 10, 40, 30, 1200}},
      {0, 0, 640, 480, {0, 0, 480, 640, 480 * 640}},
  };
  for (const Case& c : cases) {
    Image* img = screen();
    cGameShared::s_graphics->setColor(0xFFFFFF);
    D::fillRectRotated(c.x, c.y, c.w, c.h);
    EXPECT_EQ(changedBox(img), c.box);
  }
}

TEST_F(ScreenDrawTest, DrawImageRotatedPlacesTheTurnedImage) {
  Image* img = screen();
  Image* src = image(100, 50, 0x1111);
  setPx(src, 0, 0, 0xF800);
  D::drawImageRotated(src, 10, 20, 0);
  EXPECT_EQ(changedBox(img), (std::vector<int>{410, 10, 50, 100, 5000}));
  // Turned clockwise: the source's top-left corner is the region's top right.
  EXPECT_EQ(px(img, 459, 10), 0xF800);
}

TEST_F(ScreenDrawTest, DrawRegionClippedCutsTheSourceToTheImage) {
  struct Case {
    jint sx, sy, w, h;
    std::vector<int> box;
  };
  const Case cases[] = {
      {-5, 0, 20, 10, {0, 0, 15, 10, 150}},   // negative start trimmed
      {90, 5, 20, 10, {0, 0, 10, 5, 50}},     // right and bottom edge
      {100, 0, 5, 5, {480, 640, -480, -640, 0}},  // nothing left
  };
  for (const Case& c : cases) {
    Image* img = screen();
    D::drawRegionClipped(image(100, 10, 0x07E0), c.sx, c.sy, c.w, c.h, 0, 0, 0, 0);
    EXPECT_EQ(changedBox(img), c.box) << c.sx;
  }
}

TEST_F(ScreenDrawTest, FillRectWithTileCoversTheCutRectangleAndRestoresTheClip) {
  Image* img = screen();
  Graphics* g = cGameShared::s_graphics;
  g->setClip(0, 0, 470, 600);
  ASSERT_NE(cGameEffects::getColorTile(jint(0xFFFF0000)), nullptr);
  // 40 x 20 inside the clip: a 3 x 2 grid of 16-pixel tiles cut to it.
  D::fillRectWithTile(g, 5, 7, 40, 20);
  EXPECT_EQ(changedBox(img), (std::vector<int>{5, 7, 40, 20, 800}));
  EXPECT_EQ(px(img, 44, 26), 0xF800);
  EXPECT_EQ(px(img, 45, 26), 0);
  // Running past the clip's right edge: cut there.
  D::fillRectWithTile(g, 460, 100, 30, 5);
  EXPECT_EQ(px(img, 469, 100), 0xF800);
  EXPECT_EQ(px(img, 470, 100), 0);
  EXPECT_EQ(g->getClipX(), 0);
  EXPECT_EQ(g->getClipY(), 0);
  EXPECT_EQ(g->getClipWidth(), 470);
  EXPECT_EQ(g->getClipHeight(), 600);
}

TEST_F(ScreenDrawTest, DrawPixelsTransformedTurnsTheBlock) {
  // A 2 x 1 block [A, B]: transform 4 draws it as a column with A on top,
  // transform 7 with B on top.
  struct Case {
    jint t;
    uint16_t top, bottom;
  };
  const Case cases[] = {{4, 0xF800, 0x001F}, {7, 0x001F, 0xF800}};
  for (const Case& c : cases) {
    Image* img = image(4, 4);
    Graphics* g = Graphics::create(img);
    g->translate(1, 0);
    IntArray* block = ints({0xFFFF0000, 0xFF0000FF});
    D::drawPixelsTransformed(g, block, 0, 2, 0, 1, 2, 1, 0, 0, c.t);
    EXPECT_EQ(px(img, 1, 1), c.top) << c.t;
    EXPECT_EQ(px(img, 1, 2), c.bottom) << c.t;
    EXPECT_EQ(px(img, 2, 1), 0) << c.t;
  }
}

TEST_F(ScreenDrawTest, DrawRectAAOutlinesTheRectangle) {
  Image* img = screen();
  D::drawRectAA(cGameShared::s_graphics, 10, 20, 30, 10, jint(0xFF00FF00));
  std::vector<int> box = changedBox(img);
  EXPECT_EQ(box[0], 10);
  EXPECT_EQ(box[1], 20);
  EXPECT_EQ(px(img, 25, 25), 0);  // the inside is left alone
  EXPECT_NE(px(img, 20, 20), 0);
}

TEST_F(ScreenDrawTest, PointerSlotsRecordPointsAndHandTheGamePointToThePromotion) {
  FakePromotion promo;
  D::setPromotionPointerHooks(promo.hooks());
  FakePromotion::answer = 27;
  promo.listMode = 1;
  promo.selection = 4;
  promo.flag3 = 1;

  EXPECT_EQ(D::pointerPressed(100, 300), 27);
  EXPECT_EQ(FakePromotion::asked.back(), (std::pair<jint, jint>{300, 380}));
  EXPECT_EQ(D::s_pointerDown.load(), 1);
  EXPECT_EQ(D::s_pointerPressX.load(), 100);
  EXPECT_EQ(D::s_pointerY.load(), 300);
  EXPECT_EQ(promo.pressed.load(), 27);
  EXPECT_EQ(promo.pressedSelection.load(), 4);

  promo.pressed2 = 9;
  promo.flag2 = 1;
  EXPECT_EQ(D::pointerReleased(110, 310), 27);
  EXPECT_EQ(D::s_pointerUp.load(), 1);
  EXPECT_EQ(D::s_pointerX.load(), 110);
  EXPECT_EQ(promo.released.load(), 27);
  EXPECT_EQ(promo.flag1.load(), 1);
  EXPECT_EQ(promo.flag3.load(), 0);
  EXPECT_EQ(promo.pressed.load(), 0);
  EXPECT_EQ(promo.pressed2.load(), 0);
  EXPECT_EQ(promo.flag2.load(), 0);

  // A drag with the sync flag keeps the current point and clears the
  // released action; a miss leaves the pressed action clear.
  FakePromotion::answer = 0;
  D::s_pointerDragSync = 1;
  promo.flag2 = 1;
  EXPECT_EQ(D::pointerDragged(50, 60), 0);
  EXPECT_EQ(D::s_pointerX.load(), 110);
  EXPECT_EQ(D::s_pointerDragX.load(), 50);
  EXPECT_EQ(D::s_pointerDragY.load(), 60);
  EXPECT_EQ(promo.released.load(), 0);
  EXPECT_EQ(promo.flag2.load(), 0);
  EXPECT_EQ(promo.pressed.load(), 0);
}

TEST_F(ScreenDrawTest, PointerSlotsWithoutThePromotionGiveNoAction) {
  EXPECT_EQ(D::pointerPressed(1, 2), 0);
  EXPECT_EQ(D::pointerReleased(3, 4), 0);
  EXPECT_EQ(D::pointerDragged(5, 6), 0);
  EXPECT_EQ(D::s_pointerX.load(), 5);
  EXPECT_EQ(D::s_pointerPressY.load(), 2);
}

TEST_F(ScreenDrawTest, WrappersWithoutTheGameGraphicsDoNothing) {
  D::fillRectRotated(0, 0, 10, 10);
  D::drawImageRotated(image(2, 2), 0, 0, 0);
  EXPECT_TRUE(log.contains("NullPointer"));
}

}  // namespace
