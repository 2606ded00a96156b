// The demo data's start-up and menu content, as the program sees it: the
// whole program started on the built data.bar (a child process) shows the
// splash logo on white, the second picture on black and the loading bar;
// and the content the start-up loads holds what the front end draws with
// (texts, fonts, screen sprites, pictures, sounds).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "device/graphics.h"
#include "device/image.h"
#include "game/cgame.h"
#include "game/vanto_skpi.h"
#include "gamelib/anim_player.h"
#include "gamelib/sound.h"
#include "gamelib/sprite.h"
#include "gamelib/tiles.h"
#include "host/child_process.h"
#include "host/host_fixture.h"
#include "platform/paths.h"
#include "platform/png_fixture.h"
#include "platform/video.h"
#include "rooted.h"
#include "runtime/host/program_main.h"
#include "runtime/host/winmain.h"
#include "tools/png_writer.h"
#include "world/hero.h"

namespace {

using childrun::ChildOptions;
using childrun::ChildResult;
using Image = javax_microedition_lcdui_Image;
using Graphics = javax_microedition_lcdui_Graphics;

constexpr int kDeviceW = 480, kDeviceH = 640;

// An RGB565 pixel as 0xRRGGBB.
uint32_t rgbOf(uint16_t p) {
  const uint32_t r = p >> 11, g = (p >> 5) & 63, b = p & 31;
  return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// After every presented frame: the frame, the game's frame counter, the
// game state, the state time, and the device pixels at the landscape
// view's centre and its top-left corner, as "frame counter state time
// centre corner".
CHILD_SCENARIO(DemoStartupFrames) {
  setFrameHook([](uint64_t frame) {
    const std::vector<uint16_t> px = plat::screenSnapshot();
    if (px.size() != size_t(kDeviceW) * kDeviceH) return;
    // Landscape (x, y) lies at device (479 - y, x).
    auto at = [&px](int lx, int ly) { return rgbOf(px[size_t(lx) * kDeviceW + size_t(kDeviceW - 1 - ly)]); };
    std::ostringstream line;
    line << frame << ' ' << cGame::s_frameCounter << ' ' << cGame::s_state << ' ' << cGame::s_stateTime << ' '
         << at(320, 240) << ' ' << at(0, 0);
    childrun::reportValue("tick", line.str());
  });
  return programMain(argc, argv);
}

struct Tick {
  long frame;
  long counter;
  int state;
  int time;
  uint32_t centre, corner;
};

// One run of the program over the start-up, shared by the tests below: the
// per-frame record, and PNGs of frames 30, 100 and 149 as the window shows
// them.
class DemoStartupRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = (std::filesystem::temp_directory_path() / ("demo_startup_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    const std::string script = dir + "/keys.txt";
    {
      std::FILE* f = std::fopen(script.c_str(), "w");
      ASSERT_NE(f, nullptr);
      std::fprintf(f, "30 png %s/f30.png\n100 png %s/f100.png\n", dir.c_str(), dir.c_str());
      std::fclose(f);
    }
    ChildOptions o;
    o.args = {"--headless", "--fixed-step", "--frames", "160", "--keys", script, "--frame-png", dir + "/f160.png",
              "--data", childrun::demoDataFolder()};
    // Frame 149 comes from a second script line so that the run goes on
    // into the state after the loading screen.
    {
      std::FILE* f = std::fopen(script.c_str(), "a");
      ASSERT_NE(f, nullptr);
      std::fprintf(f, "149 png %s/f149.png\n", dir.c_str());
      std::fclose(f);
    }
    result = new ChildResult(childrun::runScenario("DemoStartupFrames", o));
    for (const std::string& v : result->values("tick")) {
      Tick t{};
      std::istringstream in(v);
      in >> t.frame >> t.counter >> t.state >> t.time >> t.centre >> t.corner;
      ticks.push_back(t);
    }
  }
  static void TearDownTestSuite() {
    delete result;
    result = nullptr;
    ticks.clear();
    std::filesystem::remove_all(dir);
  }

  // The per-frame record, one line a frame, for failure messages.
  static std::string record() {
    std::string all;
    for (const std::string& v : result->values("tick")) all += v + "\n";
    return all;
  }
  static PngImage png(int frame) {
    PngImage image;
    EXPECT_TRUE(readPng(dir + "/f" + std::to_string(frame) + ".png", &image)) << result->output;
    return image;
  }
  static uint32_t pngAt(const PngImage& image, int x, int y) {
    const uint8_t* p = image.at(x, y);
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
  // PNG pixels are the landscape view: device (x, y) lies at (y, 479 - x).
  static uint32_t pngAtDevice(const PngImage& image, int x, int y) { return pngAt(image, y, kDeviceW - 1 - x); }

  static inline std::string dir;
  static inline ChildResult* result = nullptr;
  static inline std::vector<Tick> ticks;
};

// The hook runs after each frame, one tick per frame: a tick ran in the
// state the previous frame ended in, and its frame shows what it painted.
TEST_F(DemoStartupRun, StatesRunSplashLogoThenPictureThenElevenLoadingTicksThenTheTitle) {
  ASSERT_EQ(result->exitCode, 0) << result->output;
  ASSERT_GE(ticks.size(), 150u) << result->output;
  std::vector<int> states;
  int logos = 0, pictures = 0, loading = 0, others = 0;
  uint32_t logoCentre = 0, pictureCentre = 0;
  bool logoSteady = true, pictureSteady = true;
  for (size_t i = 0; i < ticks.size(); ++i) {
    const Tick& t = ticks[i];
    ASSERT_EQ(t.counter, t.frame) << "one tick per frame\n" << record();
    if (states.empty() || states.back() != t.state) states.push_back(t.state);
    if (i == 0) continue;  // state 1's tick, which paints nothing
    const int ranIn = ticks[i - 1].state;
    if (ranIn == 4) ++loading;
    if (ranIn != 2) continue;
    if (t.corner == 0xFFFFFF && t.centre != 0xFFFFFF) {
      if (!logos) logoCentre = t.centre;
      logoSteady = logoSteady && t.centre == logoCentre && pictures == 0;
      ++logos;
    } else if (t.corner == 0x000000 && t.centre != 0x000000) {
      if (!pictures) pictureCentre = t.centre;
      pictureSteady = pictureSteady && t.centre == pictureCentre;
      ++pictures;
    } else {
      ++others;
    }
  }
  EXPECT_EQ(states, (std::vector<int>{2, 4, 3})) << "state 1 ends with its first tick\n" << record();
  EXPECT_EQ(logos, 70) << "the logo, on white, in the splash screen's first 3.5 s of game time";
  EXPECT_EQ(pictures, 72) << "then the picture on black, up to the tick that asks for the loading screen";
  EXPECT_EQ(others, 0);
  EXPECT_TRUE(logoSteady && pictureSteady) << "each picture stands still while it shows";
  EXPECT_NE(logoCentre, pictureCentre);
  EXPECT_EQ(loading, 11) << "ten start-up steps, then the tick that leaves";
}

TEST_F(DemoStartupRun, HeadlessFramesShowTheLogoOnWhiteThePictureOnBlackAndTheLoadingBar) {
  ASSERT_EQ(result->exitCode, 0) << result->output;
  const PngImage f30 = png(30), f100 = png(100), f149 = png(149);
  ASSERT_EQ(f30.width, 640);
  ASSERT_EQ(f30.height, 480);
  for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {0, 479}, {639, 479}}) {
    EXPECT_EQ(pngAt(f30, x, y), 0xFFFFFFu) << "frame 30 corner " << x << ", " << y;
    EXPECT_EQ(pngAt(f100, x, y), 0x000000u) << "frame 100 corner " << x << ", " << y;
  }
  // The pictures fill the middle of the view: most pixels of a 60 x 60
  // square at the centre are not the background.
  auto covered = [](const PngImage& image, uint32_t background) {
    int n = 0;
    for (int y = 210; y < 270; ++y)
      for (int x = 290; x < 350; ++x) n += pngAt(image, x, y) != background;
    return n;
  };
  EXPECT_GT(covered(f30, 0xFFFFFF), 1800) << "the logo at the centre of frame 30";
  EXPECT_GT(covered(f100, 0x000000), 1800) << "the picture at the centre of frame 100";
  // The loading bar: white outline at device x 13 and 32, orange inside.
  EXPECT_EQ(pngAtDevice(f149, 22, 80), rgbOf(0xF800 | (0x78 >> 2) << 5)) << "0xF87800 on the 16-bit screen";
  EXPECT_EQ(pngAtDevice(f149, 13, 80), 0xFFFFFFu);
  EXPECT_EQ(pngAtDevice(f149, 33, 80), 0xFFFFFFu);
  EXPECT_EQ(pngAtDevice(f149, 22, 600), 0x000000u) << "the bar is not yet full at frame 149";
}

// ------------------------------------------------- the loaded content

// The start-up run in this process on the built data.bar, tick by tick up
// to the title state, so that the content can be read from the statics
// the loading steps fill.
class DemoContentTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    std::filesystem::create_directories(root / "user");
    plat::setUserDataFolder((root / "user").string());
    std::filesystem::copy_file(std::filesystem::path(DEMO_DATA_FOLDER) / "data.bar", folder / "data.bar");
    start();
    cGame::s_midlet = newObject<VantoSKPI>(VantoSKPI::kClassId);
    cGame::s_midlet->init();
    screen = Image::createImageWithSize(kDeviceW, kDeviceH);
    cGame::s_graphics = screen->getGraphics();
    cGame::s_frameMs = cGame::kFixedFrameMs;
    cGame::resetStateMachine();
    for (int tick = 0; tick < 400 && cGame::s_state != 3; ++tick) {
      cGame::tick();
      ASSERT_EQ(getPendingException(), nullptr) << "tick " << tick;
    }
    ASSERT_EQ(cGame::s_state, 3);
  }
  void TearDown() override {
    cGame::s_graphics = nullptr;
    screen = nullptr;
    HostTest::TearDown();
    plat::setUserDataFolder("");
  }

  static Bsprite* font(int i) {
    ObjectArray* fonts = cGame::s_fonts;
    return fonts && i < fonts->m_length ? static_cast<Bsprite*>(fonts->get(i)) : nullptr;
  }
  void clear(uint32_t rgb) {
    cGame::s_graphics->setClip(0, 0, kDeviceW, kDeviceH);
    cGame::s_graphics->setColor(jint(rgb));
    cGame::s_graphics->fillRect(0, 0, kDeviceW, kDeviceH);
  }
  // The landscape pixel (x, y) as 0xRRGGBB.
  uint32_t at(int x, int y) {
    IntArray* rgb = IntArray::create(1);
    screen->getRGB(rgb, 0, 1, kDeviceW - 1 - y, x, 1, 1);
    return uint32_t((*rgb)[0]) & 0xFFFFFF;
  }
  // Pixels of the landscape rectangle that differ from rgb.
  int changed(int x0, int y0, int x1, int y1, uint32_t rgb) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += at(x, y) != rgb;
    return n;
  }
  // With DEMO_PREVIEW set to a folder, the screen as the player sees it
  // goes to <folder>/<name>.png, for a look at the pictures.
  void preview(const std::string& name) {
    const char* out = std::getenv("DEMO_PREVIEW");
    if (!out) return;
    std::vector<uint32_t> argb;
    for (int y = 0; y < kDeviceW; ++y)
      for (int x = 0; x < kDeviceH; ++x) argb.push_back(0xFF000000u | at(x, y));
    const std::vector<uint8_t> bytes = writePng(kDeviceH, kDeviceW, argb);
    writeFile(std::filesystem::path(out) / (name + ".png"), bytes);
  }

  Rooted<Image> screen;
};

TEST_F(DemoContentTest, TheTextPackWordsEveryFixedTextAndMarksTheVersionInTheCredits) {
  const int fixed[] = {6,  7,  25, 27, 28, 29, 30, 33, 35, 36,  37,  38,  43,  44,  46,  55,  57,  58,  59,  60,
                       62, 63, 65, 67, 68, 69, 70, 71, 74, 75,  76,  77,  78,  79,  80,  81,  83,  84,  85,  86,
                       87, 88, 89, 90, 94, 95, 96, 97, 98, 99,  100, 101, 119, 123, 124, 132, 134, 135, 136, 137,
                       138, 139, 140, 141, 142, 147, 148, 149, 150, 152, 155, 156, 157};
  for (int i : fixed) {
    String* s = cGame::getString(i);
    ASSERT_EQ(getPendingException(), nullptr) << i;
    const std::string t = text(s);
    EXPECT_FALSE(t.empty()) << i;
    EXPECT_NE(t.rfind("#T", 0), 0u) << "text " << i << " is a filler";
  }
  EXPECT_NE(text(cGame::getString(81)).find("%s0"), std::string::npos);
  // Unworded texts below the last one are fillers that name themselves.
  EXPECT_EQ(text(cGame::getString(10)), "#T10");
  EXPECT_EQ(text(cGame::getString(167)), "#T167") << "at least 168 texts";
  EXPECT_EQ(getPendingException(), nullptr);
}

TEST_F(DemoContentTest, FontsCoverPrintableAsciiWithTheirPalettes) {
  const int palettes[3] = {2, 3, 1};
  for (int f = 0; f < 3; ++f) {
    Bsprite* s = font(f);
    ASSERT_NE(s, nullptr) << f;
    EXPECT_EQ(s->m_paletteCount, palettes[f]) << "font " << f;
    EXPECT_GT(s->getLineHeight(), 0);
    for (int c = 33; c < 127; ++c) {
      const jint frame = s->getCharFrame(c);
      EXPECT_GE(frame, 2) << "font " << f << " has no glyph for '" << char(c) << "'";
      EXPECT_LT(frame, s->getFrameCount());
    }
    EXPECT_EQ(s->getCharFrame(0x263A), 1) << "a character outside the font is the unknown frame";
  }
  // The sprite digits are font 0's frames 2 to 11.
  for (int d = 0; d < 10; ++d) EXPECT_EQ(font(0)->getCharFrame('0' + d), 2 + d);
  // Text drawn with each font and palette leaves ink on a white screen.
  clear(0xFFFFFF);
  for (int f = 0; f < 3; ++f)
    for (int p = 0; p < palettes[f]; ++p)
      cGame::drawFontString(f, p, String::newFromCString("Skarnwold 0123 ,.:/x%"), 20, 40 + 60 * (f * 3 + p) / 2, 20);
  preview("fonts");
  EXPECT_GT(changed(20, 30, 400, 110, 0xFFFFFF), 500);
}

TEST_F(DemoContentTest, ScreenSpritesHoldTheFramesAndAnimationsTheScreensDraw) {
  Bsprite* title = cGame::s_titleSprite;
  Bsprite* ui = cGame::s_interfaceSprite;
  Bsprite* loading = cGame::s_loadingSprite;
  ASSERT_TRUE(title && ui && loading);
  EXPECT_EQ(title->m_paletteCount, 2);
  EXPECT_GE(title->getAnimFrameCount(0), 1);
  EXPECT_EQ(loading->m_paletteCount, 2);
  EXPECT_GE(loading->getAnimFrameCount(0), 2) << "the runner";
  EXPECT_GE(ui->getFrameCount(), 21);
  for (int a : {0, 2, 3, 4, 5, 6, 7, 8, 9}) EXPECT_GE(ui->getAnimFrameCount(a), 1) << "interface animation " << a;
  // Menu rows, scroll and help arrows' touch boxes have a size.
  for (int f = 6; f <= 20; ++f) {
    EXPECT_GT(ui->getFrameWidth(f), 0) << f;
    EXPECT_GT(ui->getFrameHeight(f), 0) << f;
  }
  EXPECT_EQ(ui->getFrameWidth(8), ui->getFrameWidth(10)) << "the chosen row covers the normal one";

  // The title on black (palette 0) and on white (palette 1), with menu rows.
  clear(0x000000);
  title->setPalette(0);
  cGame::s_titleAnim->m_x = 320;
  cGame::s_titleAnim->m_y = 240;
  cGame::s_titleAnim->render();
  preview("title_black");
  EXPECT_GT(changed(20, 20, 620, 160, 0x000000), 20000) << "the title's banner at the top";
  EXPECT_EQ(changed(0, 300, 640, 480, 0x000000), 0) << "the menu's place stays free";
  clear(0xFFFFFF);
  title->setPalette(1);
  cGame::s_titleAnim->render();
  // Rows: normal (frame 8), chosen (10), disabled (9).
  const jint rowFrames[3] = {8, 10, 9};
  for (int row = 0; row < 3; ++row) ui->paintFrame(cGame::s_graphics, rowFrames[row], 320, 215 + 70 * row, 0);
  cGame::drawWavyText(String::newFromCString("NEW GAME"), 0, 320, 215, 3, 0);
  cGame::drawWavyText(String::newFromCString("OPTIONS"), 0, 320, 285, 3, 10);
  ui->paintFrame(cGame::s_graphics, 15, 640, 480, 0);
  ui->paintFrame(cGame::s_graphics, 11, 640, 0, 0);
  ui->paintFrame(cGame::s_graphics, 13, 0, 480, 0);
  ui->paintFrame(cGame::s_graphics, 0, 320, 140, 0);
  ui->paintFrame(cGame::s_graphics, 2, 320, 430, 0);
  preview("menu_white");
  EXPECT_GT(changed(110, 190, 530, 240, 0xFFFFFF), 15000) << "a menu row";
  EXPECT_NE(at(130, 215 + 70), at(130, 215)) << "the chosen row in its own colours";

  // The loading screen of a level: the picture at the centre, the runner.
  clear(0x000000);
  loading->setPalette(0);
  loading->paintFrame(cGame::s_graphics, 0, 320, 240, 0);
  cGame::s_loadingAnim->setSprite(loading);
  cGame::s_loadingAnim->setAnim(0, -1);
  cGame::s_loadingAnim->m_x = 53 + 200;
  cGame::s_loadingAnim->m_y = 457;
  cGame::s_loadingAnim->render();
  preview("loading");
  EXPECT_GT(changed(120, 120, 520, 360, 0x000000), 90000);
  EXPECT_GT(changed(240, 400, 270, 446, 0x000000), 100) << "the runner above the bar";
}

TEST_F(DemoContentTest, PicturesAndSoundsAreLoaded) {
  ASSERT_NE(cGame::s_promoIcon, nullptr);
  auto* icon = static_cast<Image*>(cGame::s_promoIcon->get(0));
  auto* picture = static_cast<Image*>(cGame::s_promoIcon->get(1));
  ASSERT_NE(icon, nullptr) << "loaded by the last start-up step";
  EXPECT_GT(icon->getWidth(), icon->getHeight()) << "the promotion icon is wider than tall";
  ASSERT_NE(picture, nullptr) << "the second splash picture";
  EXPECT_LE(picture->getWidth(), 640);
  EXPECT_LE(picture->getHeight(), 480);
  EXPECT_EQ(text(cGame::getTableString(0)), "audio/x-wav");
  EXPECT_EQ(text(cGame::getTableString(1)), "audio/midi");
  // Sounds 0-6 are tunes (content type 1), 7-16 effects (type 0).
  cGame::openPack(String::newFromCString("/sounds"));
  for (jint i = 0; i < 17; ++i) {
    ByteArray* data = cGame::readPackEntry(i);
    ASSERT_NE(data, nullptr) << "sound " << i;
    const std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(data->elements()),
                                     reinterpret_cast<const uint8_t*>(data->elements()) + data->m_length);
    const bool tune = i < 7;
    EXPECT_EQ(cGame::s_packEntryType, tune ? 1 : 0) << "sound " << i;
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), tune ? "MThd" : "RIFF") << "sound " << i;
  }
  cGame::closePack();
  // The start-up made a player for every sound and took it to prefetched
  // (the loader keeps the bytes only of a sound whose player failed).
  ASSERT_TRUE(VXLibPlayer::s_soundReady);
  for (jint i = 0; i < 17; ++i) {
    EXPECT_NE(VXLibPlayer::s_prefetchedPlayers->get(i), nullptr) << "sound " << i;
    EXPECT_EQ(VXLibPlayer::s_soundData->get(i), nullptr) << "sound " << i << " was not prefetched";
  }
}

}  // namespace

namespace {

// A level of the demo loaded by the loading screen's level phase after the
// start-up, then unloaded again.
class DemoLevelPhaseTest : public DemoContentTest, public ::testing::WithParamInterface<int> {
 protected:
  // The sprite of a level sprite slot when one was loaded into it (a
  // slot whose entry does not load holds a sprite without frames).
  static Bsprite* slot(jint i) {
    ObjectArray* t = cGame::s_levelSprites;
    auto* s = t && i >= 0 && i < t->m_length ? static_cast<Bsprite*>(t->get(i)) : nullptr;
    return s && s->getFrameCount() > 0 ? s : nullptr;
  }
  static bool permanent(jint i) { return i == 7 || i == 16 || i == 18 || i == 25 || i == 33; }
  // Enters state 4 for the phase and runs its updates until it asks for the
  // next state; the ticks it took.
  static int runPhase(jint phase, jint target) {
    cGame::s_loadingPhase = phase;
    cGame::s_targetState = target;
    cGame::stateLoading(cGame::kMsgEnter);
    int ticks = 0;
    cGame::s_stateChangeRequested = 0;
    while (!cGame::s_stateChangeRequested && ticks < 100) {
      cGame::stateLoading(cGame::kMsgUpdate);
      EXPECT_EQ(getPendingException(), nullptr) << "step " << cGame::s_loadingStep;
      clearPendingException();
      ++ticks;
    }
    cGame::stateLoading(cGame::kMsgExit);
    return ticks;
  }
};

TEST_P(DemoLevelPhaseTest, TheLevelLoadsWithItsWorldAndPlayerAndUnloadsToThePermanentSprites) {
  const jint level = GetParam();
  const bool realTime = level == 1 || level == 4 || level == 7;
  if (!cGame::s_keyState.load()) cGame::s_keyState = ByteArray::create(cGame::kKeyCount);
  if (!cGame::s_keyFrameState.load()) cGame::s_keyFrameState = ByteArray::create(cGame::kKeyCount);
  if (!cGame::s_levelCounters) cGame::s_levelCounters = IntArray::create(6);
  for (jint i = 0; i < 41; ++i) EXPECT_EQ(slot(i) != nullptr, permanent(i)) << "after the start-up, slot " << i;

  cGame::setLevel(level);
  EXPECT_EQ(runPhase(cGame::kPhaseLevel, 14), 54);
  EXPECT_EQ(cGame::s_nextState, 14);
  if (realTime) {
    EXPECT_EQ(cGame::s_worldWidth, cGame::motionConstant(253));
    EXPECT_NE(cGame::s_altPlayer, nullptr) << "the craft";
  } else {
    ASSERT_NE(cGame::s_tileSets->get(3), nullptr);
    auto* params = static_cast<IntArray*>(VXLibPlayer::s_tileLayerParams->get(3));
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(cGame::s_worldWidth, (*params)[VXLibPlayerTiles::kLayerWidth]) << "tile layer 3's width";
    EXPECT_GT(cGame::s_worldWidth, 640);
    ASSERT_NE(cGame::s_hero, nullptr);
    EXPECT_EQ(cGame::s_hero->m_type, 1);
  }
  EXPECT_GT((*cGame::s_levelCounters)[5], 0) << "the level's reference time";
  for (jint i = 0; i < 41; ++i) {
    const bool used = (uint64_t(cGame::s_usedSpriteSlots) >> i) & 1;
    EXPECT_EQ(slot(i) != nullptr, used || permanent(i)) << "slot " << i;
  }
  if (level == 0) {
    for (jint i : {0, 2, 8, 13, 15}) EXPECT_NE(slot(i), nullptr) << "level 0 needs slot " << i;
  }
  clear(0x000000);
  cGame::paintLevel();
  // The touch pad's idle pictures over the scene, as gameplay paints them
  // (the cross at 150, 325 and the buttons in the bottom-right corner).
  Bsprite* pad = cGame::s_touchSprite;
  ASSERT_NE(pad, nullptr);
  for (jint f : {0, 12, 13}) EXPECT_GT(pad->getFrameWidth(f) * pad->getFrameHeight(f), 0) << "touch frame " << f;
  EXPECT_GE(pad->getFrameCount(), 28) << "every frame the pad layouts name";
  // The cross is drawn as its rim, arrows and outline only: the scene (the
  // hero walking past) shows through its arms and centre.
  std::vector<uint32_t> scene;
  for (int y = 250; y < 400; ++y)
    for (int x = 75; x < 225; ++x) scene.push_back(at(x, y));
  pad->paintFrame(cGame::s_graphics, 0, 150, 325, 0);
  pad->paintFrame(cGame::s_graphics, 2, 640, 480, 0);
  int drawn = 0, kept = 0;
  for (int y = 250, i = 0; y < 400; ++y)
    for (int x = 75; x < 225; ++x, ++i) (at(x, y) != scene[size_t(i)] ? drawn : kept) += 1;
  EXPECT_GT(drawn, 1000) << "the cross's rim and arrows";
  EXPECT_GT(kept, 10 * drawn) << "the scene under the cross";
  preview("level" + std::to_string(level));
  if (level == 0) {
    // Each of the pad's frames 0-27 has a picture of its own.
    std::set<std::vector<uint32_t>> pictures;
    for (jint f = 0; f < 28; ++f) {
      clear(0x000000);
      pad->paintFrame(cGame::s_graphics, f, 320, 240, 0);
      std::vector<uint32_t> px;
      for (int y = 0; y < 480; y += 2)
        for (int x = 0; x < 640; x += 2) px.push_back(at(x, y));
      EXPECT_TRUE(pictures.insert(px).second) << "touch frame " << f << " repeats an earlier one";
    }
    // The HUD's pictures (slot 2), the energy icon and the help pages'
    // pick-ups (slot 7), and the help pages' other pictures (16, 25, 33).
    Bsprite* hud = slot(2);
    ASSERT_NE(hud, nullptr);
    for (jint f : {0, 9, 16, 17, 18, 19, 20}) EXPECT_GT(hud->getFrameWidth(f) * hud->getFrameHeight(f), 0) << f;
    EXPECT_GE(hud->getFrameWidth(20), 357) << "the chase gauge";
    EXPECT_GE(hud->getAnimFrameCount(3), 2) << "the special shots";
    for (auto [s, anims] : {std::pair{7, 5}, {16, 3}, {25, 1}, {33, 1}}) {
      ASSERT_NE(slot(s), nullptr) << s;
      for (jint a = 0; a < anims; ++a) EXPECT_GE(slot(s)->getAnimFrameCount(a), 1) << s << " animation " << a;
    }
  }
  EXPECT_EQ(getPendingException(), nullptr);

  EXPECT_EQ(runPhase(cGame::kPhaseUnload, 6), 5);
  EXPECT_EQ(cGame::s_hero, nullptr);
  for (jint i = 0; i < 41; ++i) EXPECT_EQ(slot(i) != nullptr, permanent(i)) << "after the unload, slot " << i;
}

INSTANTIATE_TEST_SUITE_P(Levels, DemoLevelPhaseTest, ::testing::Range(0, 10));

}  // namespace
