// The dialogs and soft keys: a message box and a confirmation through the
// state machine's tick (keys, blink, closing transition, what the screen
// sees), the right soft key's cancel, the prompt's system-clock blink, the
// box's size and centre, the framed box's outlines, and the soft-key
// frames. Fonts come from the content kit's font builder; the interface
// sprite has one coloured block per frame.
#include <string>
#include <vector>

#include "device/graphics.h"
#include "device/image.h"
#include "game/cgame.h"
#include "gamelib/sprite_fixture.h"
#include "platform/clock.h"
#include "tools/font_builder.h"

namespace {

using Image = javax_microedition_lcdui_Image;
using Graphics = javax_microedition_lcdui_Graphics;

constexpr jint kScreenState = 6;
constexpr uint32_t kFont0Ink = 0x00FF00;
constexpr uint32_t kFont1Ink = 0x0000FF;

// Interface frame f: a 30 x 20 block centred on its position, colour
// 0x101010 x (f + 1) with a red bias so no frame is black or white.
uint32_t frameColour(jint f) { return 0x800000u | (0x000808u * uint32_t(f + 1)); }

class DialogTest : public SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    plat::setFixedStep(true);
    // The pool with the line break that text wrapping inserts.
    std::vector<std::string> pool = poolStrings();
    pool[44] = "\n";
    writeArchive({poolEntry(pool)});
    start();
    cGame::s_fonts->set(0, font(kFont0Ink, 4));
    cGame::s_fonts->set(1, font(kFont1Ink, 4));
    cGame::s_interfaceSprite = interfaceSprite();
    texts = ObjectArray::create(kClass_String, 160);
    for (jint i = 0; i < 160; ++i) {
      std::string name = std::to_string(i);
      name.insert(name.begin(), 'T');
      texts->set(i, str(name.c_str()));
    }
    cGame::s_texts = texts.get();
    cGame::s_textCount = 160;
    screen = Image::createImageWithSize(480, 640);
    cGame::s_graphics = screen->getGraphics();
    cGame::s_soundOn = 1;
    cGame::s_frameMs = 50;
    cGame::s_state = kScreenState;
    cGame::s_stateEnterPending = 0;
    savedHandler = cGame::stateHandler(kScreenState);
    cGame::setStateHandler(kScreenState, [](jint message) {
      if (message == cGame::kMsgUpdate) updates().push_back(cGame::s_dialogClosed ? cGame::s_dialogTextId : -999);
    });
    updates().clear();
  }
  void TearDown() override {
    cGame::setStateHandler(kScreenState, savedHandler);
    cGame::s_graphics = nullptr;
    screen = nullptr;
    texts = nullptr;
    plat::setFixedStep(false);
    SpriteTest::TearDown();
  }

  // What the screen's updates saw: the dialog's text id when it had been
  // closed, else -999.
  static std::vector<jint>& updates() {
    static std::vector<jint> u;
    return u;
  }

  // Glyphs 'A' (3 wide) of the given height, gap 1, space 2.
  static Bsprite* font(uint32_t ink, int height) {
    FontSource src;
    src.height = height;
    src.baseline = height;
    src.spaceWidth = 2;
    src.palettes = {{0xFF000000u | ink}, {0xFF000000u | ink}};
    FontGlyph a;
    a.ch = u'A';
    a.width = 3;
    a.indices.assign(size_t(3 * height), 1);
    src.glyphs = {a};
    const BuiltFont built = buildFont(src);
    Bsprite* f = loadSprite(built.sprite);
    ShortArray* map = ShortArray::create(jint(built.charMap.size()));
    for (size_t i = 0; i < built.charMap.size(); ++i) (*map)[jint(i)] = built.charMap[i];
    f->setCharMap(map);
    return f;
  }
  static Bsprite* interfaceSprite() {
    SpriteSource s;
    s.flags = 0x10 | 0x400;
    for (jint f = 0; f < 19; ++f) {
      s.modules.push_back(SpriteModule::rect(0xFF000000u | frameColour(f), 30, 20, true));
      s.frameModules.push_back({uint16_t(f), -15, -10, 0});
      s.frames.push_back({1, int16_t(f), 0, {-15, -10, 30, 20}});
    }
    return loadSprite(s);
  }

  // The colour the screen shows for rgb.
  static uint32_t shown(uint32_t rgb) {
    Image* image = Image::createImageWithSize(1, 1);
    Graphics* g = image->getGraphics();
    g->setColor(jint(rgb));
    g->fillRect(0, 0, 1, 1);
    return device(image, 0, 0);
  }
  static uint32_t device(Image* image, jint x, jint y) {
    IntArray* rgb = IntArray::create(1);
    image->getRGB(rgb, 0, 1, x, y, 1, 1);
    return uint32_t((*rgb)[0]) & 0xFFFFFF;
  }
  uint32_t device(jint x, jint y) { return device(screen.get(), x, y); }
  // Landscape (x, y) is device (479 - y, x).
  uint32_t at(jint x, jint y) { return device(479 - y, x); }
  void fill(uint32_t rgb) {
    cGame::s_graphics->setClip(0, 0, 480, 640);
    cGame::s_graphics->setColor(jint(rgb));
    cGame::s_graphics->fillRect(0, 0, 480, 640);
  }

  // Game key k released in the coming update (every other key idle).
  static void release(jint k) {
    ByteArray* frame = ByteArray::create(cGame::kKeyCount);
    if (k >= 0) frame->elements()[k] = -1;
    cGame::s_keyFrameState.store(frame);
  }
  // The dialog opened as the transition leaves it: open, idle at 300.
  static void open() {
    cGame::s_dialogOpen = 1;
    cGame::s_transitionDir = 0;
    cGame::s_transitionTime = cGame::kTransitionMs;
    cGame::s_uiAction = 0;
    cGame::s_selectAction = -1;
    cGame::s_selectBlink = 0;
  }
  // One tick with key k released.
  static void tick(jint k = -1) {
    release(k);
    cGame::tick();
  }

  // Which of frames 8 and 10 the second confirmation button shows (-1
  // neither), sampled beside its label.
  jint secondButtonFrame() {
    const jint h = cGame::s_dialogTextHeight;
    const jint top = 240 - (h + 284) / 2;
    const jint y = top + 32 + 2 * (h / 2) + 110 + 80;
    const uint32_t c = at(320 - 13, y);
    if (c == shown(frameColour(8))) return 8;
    if (c == shown(frameColour(10))) return 10;
    return -1;
  }

  Rooted<Image> screen;
  Rooted<ObjectArray> texts;
  GameStateHandler savedHandler = nullptr;
};

TEST_F(DialogTest, MessageBoxClosesOnFireSelectOrLeftSoftKeyWithoutBlink) {
  for (jint key : {5, 11, 18}) {
    SCOPED_TRACE(key);
    updates().clear();
    cGame::showMessage(str("A A"));
    open();
    cGame::s_lastSound = -1;
    tick(key);
    EXPECT_EQ(cGame::s_lastSound, 7);
    EXPECT_EQ(cGame::s_selectBlink, 0) << "no blink";
    EXPECT_EQ(cGame::s_uiAction, cGame::kUiCloseDialog);
    EXPECT_TRUE(cGame::s_dialogClosed);
    EXPECT_TRUE(cGame::s_dialogOpen) << "the closing transition runs first";
    // The closing transition from 300 takes six 50 ms updates; the screen
    // is updated only once the dialog has gone, and then sees it closed.
    int ticks = 1;
    while (cGame::s_dialogOpen && ticks < 20) {
      EXPECT_TRUE(updates().empty());
      tick();
      ++ticks;
    }
    EXPECT_EQ(ticks, 6);
    EXPECT_EQ(updates(), std::vector<jint>{-1}) << "closed, text id -1";
    EXPECT_EQ(cGame::s_selectAction, -1);
    cGame::s_dialogClosed = 0;
  }
}

TEST_F(DialogTest, ConfirmationNeedsAnAnswerBeforeFireAndBlinksTheChosenButton) {
  cGame::showConfirm(37, 0, 0);
  open();
  EXPECT_EQ(cGame::s_dialogTextId, 37);
  EXPECT_EQ(cGame::s_dialogAnswer, cGame::kAnswerNone);

  // Fire without an answer: nothing is chosen.
  tick(5);
  EXPECT_EQ(cGame::s_selectAction, -1);
  EXPECT_FALSE(cGame::s_dialogClosed);
  // An answer picked (as the stylus does) and then cleared by each arrow
  // key.
  for (jint key : {1, 2, 8, 14}) {
    SCOPED_TRACE(key);
    cGame::s_dialogAnswer = cGame::kAnswerFirst;
    cGame::s_lastSound = -1;
    tick(key);
    EXPECT_EQ(cGame::s_dialogAnswer, cGame::kAnswerNone);
    EXPECT_EQ(cGame::s_lastSound, 10);
    tick(5);
    EXPECT_EQ(cGame::s_selectAction, -1);
  }

  // The picked button is lit while the stylus is down on it.
  cGame::s_dialogAnswer = cGame::kAnswerSecond;
  for (bool down : {true, false}) {
    cGame::s_touchPressed = down;
    fill(0);
    cGame::paintDialog();
    EXPECT_EQ(secondButtonFrame(), down ? 10 : 8) << "stylus down " << down;
  }

  // Then fire: the button blinks 10, 8, 10, 8 over the next paints, then
  // the dialog closes with that answer.
  std::vector<jint> frames;
  fill(0);
  tick(5);
  frames.push_back(secondButtonFrame());
  EXPECT_EQ(cGame::s_selectAction, cGame::kUiCloseDialog);
  EXPECT_FALSE(cGame::s_dialogClosed) << "not before the blink";
  for (int i = 0; i < 3; ++i) {
    tick();
    frames.push_back(secondButtonFrame());
  }
  EXPECT_EQ(frames, (std::vector<jint>{10, 8, 10, 8}));
  EXPECT_FALSE(cGame::s_dialogClosed);
  tick();
  EXPECT_TRUE(cGame::s_dialogClosed);
  int ticks = 0;
  while (cGame::s_dialogOpen && ticks < 20) {
    tick();
    ++ticks;
  }
  EXPECT_EQ(updates(), std::vector<jint>{37});
  EXPECT_EQ(cGame::s_dialogAnswer, cGame::kAnswerSecond);
}

TEST_F(DialogTest, RightSoftKeyCancelsOnlyACancelableConfirmation) {
  struct Case {
    const char* what;
    bool confirm, cancelable;
    jint answer;
    bool closed;
  };
  const Case cases[] = {
      {"cancelable confirmation", true, true, cGame::kAnswerCancelled, true},
      {"the title's question", true, false, cGame::kAnswerNone, false},
      {"message box", false, true, cGame::kAnswerNone, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.confirm) {
      cGame::showConfirm(25, 0, c.cancelable);
    } else {
      cGame::s_dialogCancelable = 1;
      cGame::s_dialogAnswer = cGame::kAnswerNone;
      cGame::showMessage(str("A"));
    }
    open();
    cGame::s_dialogClosed = 0;
    release(19);
    cGame::handleDialogKeys();
    EXPECT_EQ(cGame::s_dialogAnswer, c.answer);
    EXPECT_EQ(bool(cGame::s_dialogClosed), c.closed);
    EXPECT_EQ(bool(cGame::s_dialogOpen), !c.closed) << "a cancel closes at once";
    EXPECT_EQ(cGame::s_uiAction, c.closed ? cGame::kUiCloseDialog : 0);
  }
}

TEST_F(DialogTest, PromptBlinksWithTheSystemClockNotGameTime) {
  cGame::showMessage(str("A"));
  open();
  // The prompt, game text 35 in font 0, is centred at landscape (320,
  // 410).
  texts->set(35, str("AAA"));
  int on = 0, off = 0;
  for (int i = 0; i < 64; ++i) {
    fill(0);
    // Game time runs on independently; it must not matter.
    cGame::s_frameCounter = i * 7;
    cGame::s_frameTime = i * 13;
    cGame::paintDialog();
    bool inked = false;
    for (jint x = 310; x < 330; ++x) inked = inked || at(x, 410) == shown(kFont0Ink);
    const bool bit = (cGame::tickCount() & 0x200) != 0;
    EXPECT_EQ(inked, bit) << "at tick " << cGame::tickCount();
    (bit ? on : off) += 1;
    plat::advanceFixedClock();
  }
  // 64 steps of 40 ms: two and a half periods of 1024 ms.
  EXPECT_GT(on, 20);
  EXPECT_GT(off, 20);
}

TEST_F(DialogTest, BoxGrowsWithItsTextAndStaysCentredOn240) {
  // Font 1 with 30-pixel lines; words of 100 'A's (400 px) take a line
  // each.
  cGame::s_fonts->set(1, font(kFont1Ink, 30));
  constexpr uint32_t kGrey = 0x808080;
  for (int words : {1, 20}) {
    SCOPED_TRACE(words);
    std::string text;
    for (int w = 0; w < words; ++w) text += (w ? " " : "") + std::string(100, 'A');
    cGame::showMessage(str(text.c_str()));
    const jint h = cGame::s_dialogTextHeight;
    EXPECT_GE(h, 30 * words);
    open();
    fill(kGrey);
    cGame::paintDialog();
    const jint boxHeight = h + 64;
    const jint top = 240 - boxHeight / 2;
    // Device rectangle (480 - top - H, 40, H, 560): its outer outline on
    // device columns 480 - top - H and 480 - top - 1.
    const jint left = 480 - top - boxHeight;
    const jint right = 480 - top - 1;
    if (left >= 0) {
      for (jint edge : {left, right}) {
        const jint out = edge == left ? -1 : 1;
        EXPECT_EQ(device(edge, 100), 0u) << edge;
        EXPECT_EQ(device(edge + out, 100), shown(kGrey)) << "outside is the cleared screen";
        EXPECT_EQ(device(edge - 3 * out, 100), shown(0xFFFFFF)) << "inside the three outlines";
      }
    } else {
      // Taller than the screen: white from edge to edge beside the text.
      EXPECT_EQ(device(0, 100), shown(0xFFFFFF));
      EXPECT_EQ(device(479, 100), shown(0xFFFFFF));
    }
    // The side outlines at landscape x 40 (device row 40) run the box's
    // height.
    EXPECT_EQ(device(240, 40), 0u);
    EXPECT_EQ(device(240, 43), shown(0xFFFFFF));
  }
}

TEST_F(DialogTest, DrawBoxDrawsThreeOutlinesOnePixelApart) {
  fill(0x000000);
  // Landscape (100, 50, 200, 100) is the device rectangle (330, 100, 100,
  // 200): device columns 330..429 and rows 100..299.
  cGame::drawBox(0x00FF00, 0xFF0000, 100, 50, 200, 100);
  const uint32_t red = shown(0xFF0000), green = shown(0x00FF00);
  struct Probe {
    jint x, y;
    uint32_t colour;
  };
  const Probe probes[] = {
      // Across the middle row (device y 200): left edges, right edges.
      {329, 200, 0}, {330, 200, red}, {331, 200, red}, {332, 200, red}, {333, 200, green},
      {426, 200, green}, {427, 200, red}, {428, 200, red}, {429, 200, red}, {430, 200, 0},
      // Down the middle column (device x 380): top, bottom.
      {380, 99, 0}, {380, 100, red}, {380, 101, red}, {380, 102, red}, {380, 103, green},
      {380, 296, green}, {380, 297, red}, {380, 298, red}, {380, 299, red}, {380, 300, 0},
  };
  for (const Probe& p : probes) EXPECT_EQ(device(p.x, p.y), p.colour) << p.x << ", " << p.y;
}

TEST_F(DialogTest, SoftKeysShowTheirFramesAndThePressedLook) {
  // Sample points of the corner positions (the blocks are centred on
  // them): top right (640, 0), bottom right (640, 480), bottom left (0,
  // 480) and the labelled right key at (546, 480).
  struct Point {
    jint x, y;
  };
  const Point topRight{635, 5}, bottomRight{635, 475}, bottomLeft{5, 475}, labelled{540, 475};
  struct Case {
    const char* what;
    jint state, left, right, touched, countdown;
    Point where;
    jint frame;
  };
  const Case cases[] = {
      {"corner icon", 6, -2, -1, 0, 0, topRight, 11},
      {"corner icon pressed", 6, -2, -1, 1, 0, topRight, 12},
      {"pressed, odd countdown", 6, -2, -1, 1, 3, topRight, 11},
      {"pressed, even countdown", 6, -2, -1, 1, 2, topRight, 12},
      {"left label key", 6, 55, -1, 0, 0, bottomLeft, 13},
      {"left label key pressed", 6, 55, -1, 1, 0, bottomLeft, 14},
      {"back", 6, -1, 2, 0, 0, bottomRight, 15},
      {"back pressed", 6, -1, 5, 2, 0, bottomRight, 16},
      {"back of state 28", 28, -1, 5, 0, 0, bottomRight, 17},
      {"back of state 28 pressed", 28, -1, 5, 2, 0, bottomRight, 18},
      {"back, other zone touched", 6, -1, 2, 1, 0, bottomRight, 15},
      {"labelled right key", 6, -1, 7, 0, 0, labelled, 13},
      {"labelled right key pressed", 6, -1, 7, 2, 0, labelled, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fill(0);
    cGame::s_state = c.state;
    cGame::setSoftKeys(c.right, c.left, 1);
    cGame::s_softKeyTouched = c.touched;
    cGame::s_softKeyCountdown = c.countdown;
    cGame::paintSoftKeys();
    EXPECT_EQ(at(c.where.x, c.where.y), shown(frameColour(c.frame)));
    // Over a dialog no soft key is drawn, and the values survive.
    fill(0);
    cGame::paintDialogSoftKeys();
    EXPECT_EQ(at(c.where.x, c.where.y), 0u);
    EXPECT_EQ(cGame::s_leftSoftKey, c.left);
    EXPECT_EQ(cGame::s_rightSoftKey, c.right);
  }
  // No soft key set: nothing at any corner.
  fill(0);
  cGame::setSoftKeys(-1, -1);
  cGame::paintSoftKeys();
  for (Point p : {topRight, bottomRight, bottomLeft, labelled}) EXPECT_EQ(at(p.x, p.y), 0u);
}

}  // namespace
