// The head-up display: what paintHud paints where, read from a log of the
// sprite modules painted (every test sprite paints frame f as module f at
// the frame's position, and the text font's modules are its glyphs), and
// the chase gauge's device-line ticks read from the screen.
#include <string>
#include <vector>

#include "device/graphics.h"
#include "device/image.h"
#include "game/cgame.h"
#include "gamelib/sprite_fixture.h"
#include "tools/font_builder.h"
#include "world/enemy.h"
#include "world/hero.h"
#include "world/submarine.h"

namespace {

using Image = javax_microedition_lcdui_Image;
using Graphics = javax_microedition_lcdui_Graphics;

constexpr jint kGameplay = 14;
constexpr jint kInGameMenu = 11;
// The text font's glyphs, in source order (glyph i is module i + 1).
constexpr const char* kGlyphs = "0123456789x%,-";

// One paint: "<sprite>:<frame>@x,y" for the pictures and digits, and
// "<text>@x,y" (the first glyph's position) for a run of text glyphs.
struct Paint {
  Bsprite* sprite;
  jint module, x, y;
};
std::vector<Paint>& paints() {
  static std::vector<Paint> p;
  return p;
}
ASprite::ModulePainter& realPainter() {
  static ASprite::ModulePainter p = nullptr;
  return p;
}
void recordingPainter(Bsprite* s, Graphics* g, jint module, jint x, jint y, jint transform) {
  paints().push_back({s, module, x, y});
  if (realPainter()) realPainter()(s, g, module, x, y, transform);
}

class HudTest : public SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    std::vector<std::string> pool = poolStrings();
    pool[13] = "0";
    pool[193] = ",";
    pool[196] = "x";
    pool[197] = "%";
    pool[213] = "00";
    writeArchive({poolEntry(pool)});
    start();
    realPainter() = ASprite::modulePainter();
    ASprite::setModulePainter(recordingPainter);
    paints().clear();

    hud = pictures(21, {1, 1, 1, 3}, 1);
    energy = pictures(6, {1, 4}, 1);
    digits = pictures(12, {}, 0);
    font = textFont();
    cGame::s_levelSprites->set(2, hud);
    cGame::s_levelSprites->set(7, energy);
    cGame::s_fonts->set(0, digits);
    cGame::s_fonts->set(1, font);

    screen = Image::createImageWithSize(480, 640);
    cGame::s_graphics = screen->getGraphics();
    cGame::s_graphics->setColor(0);
    cGame::s_graphics->fillRect(0, 0, 480, 640);
    cGame::s_state = kGameplay;
    cGame::s_level = 0;
    cGame::s_language = 0;
    auto* hero = newObject<cHero>(cHero::kClassId);
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(hero->init());
    hero->m_energy = 50;
    cGame::s_hero = hero;
    cHero::s_lives = 3;
    cHero::s_gunEnergy = 1000;
  }
  void TearDown() override {
    ASprite::setModulePainter(realPainter());
    cGame::s_graphics = nullptr;
    screen = nullptr;
    SpriteTest::TearDown();
  }

  // A sprite whose frame f is one 3 x 3 block (module f, colour f + 1) at
  // the frame's position; animation a has counts[a] frames from frame
  // first + the frames before it.
  Bsprite* pictures(int frames, std::vector<int> counts, int first) {
    SpriteSource s;
    s.flags = 0x10 | 0x400;
    for (int f = 0; f < frames; ++f) {
      s.modules.push_back(SpriteModule::rect(0xFF000000u + uint32_t(f + 1), 3, 3, true));
      s.frameModules.push_back({uint16_t(f), 0, 0, 0});
      s.frames.push_back({1, int16_t(f), 0, {0, 0, 3, 3}});
    }
    int next = first;
    for (int count : counts) {
      s.anims.push_back({uint8_t(count), int16_t(s.animFrames.size())});
      for (int i = 0; i < count; ++i) s.animFrames.push_back({uint16_t(next++), 1, 0, 0, 0});
    }
    return loadSprite(s);
  }
  // Glyphs 2 x 3 of kGlyphs, gap 1; palettes 0 and 1.
  Bsprite* textFont() {
    FontSource src;
    src.height = 3;
    src.baseline = 3;
    src.spaceWidth = 2;
    src.palettes = {{0xFFFFFFFFu}, {0xFF0000FFu}};
    for (const char* c = kGlyphs; *c; ++c) {
      FontGlyph g;
      g.ch = char16_t(*c);
      g.width = 2;
      g.indices.assign(6, 1);
      src.glyphs.push_back(g);
    }
    const BuiltFont built = buildFont(src);
    Bsprite* f = loadSprite(built.sprite);
    ShortArray* map = ShortArray::create(jint(built.charMap.size()));
    for (size_t i = 0; i < built.charMap.size(); ++i) (*map)[jint(i)] = built.charMap[i];
    f->setCharMap(map);
    return f;
  }

  // The log as text; glyphs of the font that follow one another within 30
  // pixels on one row form one text.
  std::vector<std::string> log() {
    std::vector<std::string> out;
    std::string text;
    jint textX = 0, textY = 0, lastX = 0;
    auto flush = [&] {
      if (!text.empty()) out.push_back(text + "@" + std::to_string(textX) + "," + std::to_string(textY));
      text.clear();
    };
    for (const Paint& p : paints()) {
      if (p.sprite == font) {
        if (p.module < 1) continue;
        if (!text.empty() && (p.y != textY || p.x <= lastX || p.x - lastX > 30)) flush();
        if (text.empty()) textX = p.x, textY = p.y;
        text += kGlyphs[p.module - 1];
        lastX = p.x;
        continue;
      }
      flush();
      const char* name = p.sprite == hud ? "hud" : p.sprite == energy ? "energy" : p.sprite == digits ? "digit" : "?";
      out.push_back(std::string(name) + ":" + std::to_string(p.module) + "@" + std::to_string(p.x) + "," +
                    std::to_string(p.y));
    }
    flush();
    return out;
  }
  // The log of one paintHud.
  std::vector<std::string> hudLog() {
    paints().clear();
    cGame::paintHud();
    EXPECT_EQ(getPendingException(), nullptr);
    return log();
  }
  static bool has(const std::vector<std::string>& log, const std::string& entry) {
    for (const std::string& e : log)
      if (e == entry) return true;
    return false;
  }
  // Entries of the log that start with prefix.
  static std::vector<std::string> only(const std::vector<std::string>& log, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& e : log)
      if (e.compare(0, prefix.size(), prefix) == 0) out.push_back(e);
    return out;
  }
  uint32_t device(jint x, jint y) {
    IntArray* rgb = IntArray::create(1);
    screen->getRGB(rgb, 0, 1, x, y, 1, 1);
    return uint32_t((*rgb)[0]) & 0xFFFFFF;
  }
  static uint32_t shown(uint32_t rgb) {
    Image* image = Image::createImageWithSize(1, 1);
    Graphics* g = image->getGraphics();
    g->setColor(jint(rgb));
    g->fillRect(0, 0, 1, 1);
    IntArray* out = IntArray::create(1);
    image->getRGB(out, 0, 1, 0, 0, 1, 1);
    return uint32_t((*out)[0]) & 0xFFFFFF;
  }
  // Game texts are drawn with their glyphs' tops at the anchor's y.
  static std::string at(const std::string& what, jint x, jint y) {
    return what + "@" + std::to_string(x) + "," + std::to_string(y);
  }

  Rooted<Bsprite> hud, energy, digits, font;
  Rooted<Image> screen;
};

TEST_F(HudTest, OrdinaryLevelShowsLivesEnergyAndGunEnergyInPlace) {
  cGame::s_frameCounter = 6;
  EXPECT_EQ(hudLog(), (std::vector<std::string>{"hud:0@5,30", at("x3", 93, 34), "energy:4@186,44", at("50%", 213, 34),
                                                "hud:9@340,30", at("x1,000", 400, 30)}));
  // The HUD's font is set to palette 0 and the clock follows the frame
  // counter in gameplay.
  EXPECT_EQ(font->m_currentPalette, 0);
  EXPECT_EQ(cGame::s_hudClock, 6);
}

TEST_F(HudTest, EnergyAndGunEnergyBlinkBelowTheirLimits) {
  struct Case {
    jint energy, gun, clock;
    bool energyShown, gunShown;
  } cases[] = {
      {15, 100, 3, true, true},   {15, 100, 4, true, true},  {14, 99, 0, true, true}, {14, 99, 2, true, true},
      {14, 99, 3, false, false},  {14, 99, 5, false, false}, {14, 99, 6, true, true}, {0, 0, 9, false, false},
      {100, 1500, 5, true, true}, {-3, 50, 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.energy) + " " + std::to_string(c.gun) + " at " + std::to_string(c.clock));
    cGame::s_hero->m_energy = c.energy;
    cHero::s_gunEnergy = c.gun;
    cGame::s_frameCounter = c.clock;
    const std::vector<std::string> l = hudLog();
    EXPECT_EQ(!only(l, "energy:").empty(), c.energyShown);
    EXPECT_EQ(has(l, at(std::to_string(c.energy) + "%", 213, 34)), c.energyShown);
    EXPECT_EQ(has(l, "hud:9@340,30"), c.gunShown);
    EXPECT_EQ(only(l, "x").size(), c.gunShown ? 2u : 1u);
  }
  cHero::s_gunEnergy = 1500;
  cGame::s_frameCounter = 0;
  EXPECT_TRUE(has(hudLog(), at("x1,500", 400, 30)));
}

TEST_F(HudTest, ThePauseScreensFreezeTheBlink) {
  cGame::s_hero->m_energy = 14;
  cGame::s_frameCounter = 4;  // off in gameplay
  EXPECT_TRUE(only(hudLog(), "energy:").empty());
  // Over the frozen scene the clock keeps its value whatever the counter.
  cGame::s_state = kInGameMenu;
  for (jint counter : {0, 1, 2, 6}) {
    cGame::s_frameCounter = counter;
    const std::vector<std::string> l = hudLog();
    EXPECT_TRUE(only(l, "energy:").empty()) << counter;
    EXPECT_FALSE(has(l, at("14%", 213, 34))) << counter;
    EXPECT_EQ(cGame::s_hudClock, 4);
  }
  cGame::s_hudClock = 1;  // on when the menu was opened
  cGame::s_frameCounter = 4;
  EXPECT_EQ(only(hudLog(), "energy:"), std::vector<std::string>{"energy:3@186,44"});
  cGame::s_state = kGameplay;
  EXPECT_TRUE(only(hudLog(), "energy:").empty());
}

TEST_F(HudTest, SpecialShotsReplaceTheGunEnergy) {
  cHero::s_specialShots = 2;
  cGame::s_frameCounter = 7;  // animation 3 has 3 frames (4, 5, 6): 7 mod 3 = 1
  const std::vector<std::string> l = hudLog();
  EXPECT_TRUE(has(l, "hud:5@340,30"));
  EXPECT_TRUE(has(l, at("x2", 400, 30)));
  EXPECT_FALSE(has(l, "hud:9@340,30"));
  EXPECT_FALSE(has(l, at("x1,000", 400, 30)));
}

TEST_F(HudTest, TimeLimitInLargeDigitsBlinksInItsLastTwentySeconds) {
  struct Case {
    jint t;
    std::vector<std::string> digits;
  } cases[] = {
      {20000, {"digit:4@490,55", "digit:2@515,55"}},  // 20, steady
      {20100, {"digit:4@490,55", "digit:3@515,55"}},  // 21: t mod 300 = 0 but above 19,999
      {19999, {"digit:4@490,55", "digit:2@515,55"}},  // mod 300 = 199: on
      {19949, {}},                                    // mod 300 = 149: off
      {19950, {"digit:4@490,55", "digit:2@515,55"}},  // mod 300 = 150: on, 19.95 s rounds up to 20
      {151, {"digit:3@515,55"}},
      {1, {}},
      {-1, {}},
      {-160, {}},
  };
  cSubmarine::s_timeLeft = 0;
  cGame::s_timerShown = 1;
  for (const Case& c : cases) {
    cSubmarine::s_timeLeft = c.t;
    EXPECT_EQ(only(hudLog(), "digit:"), c.digits) << c.t;
  }
  // The submarine clears the flag: no time shown.
  cSubmarine::s_timeLeft = 20000;
  cGame::s_timerShown = 0;
  EXPECT_TRUE(only(hudLog(), "digit:").empty());
}

TEST_F(HudTest, SpriteNumbersAreRightAlignedWithANarrowSeparator) {
  struct Case {
    jint value;
    std::vector<std::string> digits;
  } cases[] = {
      {7, {"digit:9@75,9"}},
      {0, {"digit:2@75,9"}},
      // "12,345": 6 characters from 100 - 150 + 12, the separator 12 wide.
      {12345, {"digit:3@-38,9", "digit:4@-13,9", "digit:5@24,9", "digit:6@49,9", "digit:7@74,9"}},
      // "-8": the minus has no frame; its place stays empty.
      {-8, {"digit:10@75,9"}},
      {-12, {"digit:3@50,9", "digit:4@75,9"}},
  };
  for (const Case& c : cases) {
    paints().clear();
    cGame::drawSpriteNumber(c.value, 100, 9);
    EXPECT_EQ(getPendingException(), nullptr);
    EXPECT_EQ(log(), c.digits) << c.value;
  }
}

TEST_F(HudTest, FormatThousandsInsertsOneSeparator) {
  const std::pair<jint, const char*> cases[] = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {12345, "12,345"}, {1234567, "1234,567"}, {-5000, "-5000"},
  };
  for (const auto& [value, text] : cases) {
    String* s = cGame::formatThousands(value);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(String::toCString(s), text);
  }
}

TEST_F(HudTest, RealTimeLevelShowsTheCraftAndTheChaseGauge) {
  auto* craft = newObject<cEnemy>(cEnemy::kClassId);
  ASSERT_NE(craft, nullptr);
  ASSERT_TRUE(craft->init());
  craft->m_energy = 80;
  craft->m_params = IntArray::create(2);
  (*craft->m_params)[0] = 4;
  (*craft->m_params)[1] = 7;
  cGame::s_altPlayer = craft;
  cGame::s_level = 4;
  cGame::s_frameCounter = 0;
  cGame::s_timerShown = 1;
  cSubmarine::s_timeLeft = 30000;
  ASSERT_EQ(cGame::motionConstant(255), 9216000);
  cGame::s_gaugeChaserY = 0;
  cGame::s_gaugePlayerY = 9216000;
  EXPECT_EQ(hudLog(), (std::vector<std::string>{"hud:0@5,30", at("x3", 93, 34), "energy:2@186,44", at("80%", 213, 34),
                                                "hud:16@320,30", at("x4", 360, 34), "hud:17@453,30", at("x7", 493, 34),
                                                "hud:20@140,70", "hud:19@499,110", "hud:18@142,110"}));
  // The ticks: device lines at device y m + 140, device x 397..402.
  for (jint x = 397; x <= 402; ++x) {
    EXPECT_EQ(device(x, 497), 0xFFFFFFu) << x;
    EXPECT_EQ(device(x, 140), shown(0xF87800)) << x;
  }
  EXPECT_EQ(device(396, 497), 0u);
  EXPECT_EQ(device(403, 140), 0u);

  // Positions in between, and beyond the gauge, in 64 bits.
  const std::pair<jlong, jint> marks[] = {{4608000, 179}, {9216000LL * 4, 357 - 4 * 357}, {-9216000, 714}};
  for (const auto& [y, m] : marks) {
    cGame::s_gaugeChaserY = y;
    EXPECT_TRUE(has(hudLog(), "hud:19@" + std::to_string(m + 142) + ",110")) << y;
  }
}

TEST_F(HudTest, MissingPicturesAndAnimationsWithoutFramesDrawNothing) {
  // Energy animation 1 and HUD animation 3 without frames.
  energy = pictures(6, {1, 0}, 1);
  hud = pictures(21, {1, 1, 1, 0}, 1);
  cGame::s_levelSprites->set(2, hud);
  cGame::s_levelSprites->set(7, energy);
  cHero::s_specialShots = 4;
  cGame::s_frameCounter = 5;
  cGame::s_hero->m_energy = 90;
  const std::vector<std::string> l = hudLog();
  EXPECT_TRUE(only(l, "energy:").empty());
  for (const std::string& e : l) EXPECT_EQ(e.find("@340,30"), std::string::npos) << e;
  EXPECT_TRUE(has(l, at("90%", 213, 34)));
  EXPECT_TRUE(has(l, at("x4", 400, 30)));

  // A stand-in HUD sprite of one frame and one animation: its frame 0, the
  // texts, and no fault.
  hud = pictures(1, {1}, 0);
  cGame::s_levelSprites->set(2, hud);
  cHero::s_specialShots = 0;
  EXPECT_EQ(only(hudLog(), "hud:"), std::vector<std::string>{"hud:0@5,30"});
  cHero::s_specialShots = 4;
  const std::vector<std::string> shots = hudLog();
  EXPECT_EQ(only(shots, "hud:"), std::vector<std::string>{"hud:0@5,30"});
  EXPECT_TRUE(has(shots, at("x4", 400, 30)));
}

TEST_F(HudTest, SceneShowsTheHudExceptOnLevel10AndTheTextPages) {
  struct Case {
    jint level, state;
    bool hud;
  } cases[] = {{3, kGameplay, true}, {3, kInGameMenu, true}, {3, 26, false}, {10, kGameplay, false}};
  for (const Case& c : cases) {
    cGame::s_level = c.level;
    cGame::s_state = c.state;
    paints().clear();
    cGame::paintLevel();
    EXPECT_EQ(has(log(), "hud:0@5,30"), c.hud) << c.level << " " << c.state;
  }
}

}  // namespace
