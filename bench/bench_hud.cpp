// HUD painting against drawing its parts directly, on a 480 x 640 RGB565
// screen:
//
//   hud_paint    cGame::paintHud of a gameplay frame on an ordinary level
//                (lives, energy with its icon animation, gun energy 1,500
//                with the thousands separator, the time limit shown in
//                large digits): the values read, the texts formatted, the
//                blink tests / the same frames painted with
//                Bsprite::paintFrame and paintAnimFrame and the same texts
//                drawn with Bsprite::drawText from Strings prepared before
//                timing. Limit: ours / ref at most 1.3.
//
// The pictures are cached images (as the level sprites are loaded); the
// text font draws from its pixel data (as the fonts are loaded). The
// runtime runs the statics set-up over an archive holding only a constant
// pool, written to a temporary folder. Before timing, both sides paint once
// on cleared screens and must leave the same pixels.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "classlib/string.h"
#include "device/graphics.h"
#include "device/image.h"
#include "game/cgame.h"
#include "gamelib/sprite.h"
#include "platform/paths.h"
#include "platform/tempdir.h"
#include "runtime/application.h"
#include "runtime/extra_roots.h"
#include "runtime/statics.h"
#include "tools/archive_writer.h"
#include "tools/font_builder.h"
#include "tools/pool_writer.h"
#include "tools/sprite_writer.h"
#include "world/hero.h"
#include "world/submarine.h"

namespace {

using Image = javax_microedition_lcdui_Image;
using Graphics = javax_microedition_lcdui_Graphics;

constexpr jint kLives = 3;
constexpr jint kEnergy = 80;
constexpr jint kGunEnergy = 1500;
constexpr jint kTimeLeftMs = 45000;
constexpr jint kFrameCounter = 7;
constexpr jint kEnergyAnimFrames = 4;

Bsprite* loadBytes(const std::vector<uint8_t>& bytes, bool cacheImages) {
  ByteArray* data = ByteArray::create(jint(bytes.size()));
  if (!data) abort();
  for (size_t i = 0; i < bytes.size(); ++i) (*data)[jint(i)] = jbyte(bytes[i]);
  auto* sprite = newObject<Bsprite>(Bsprite::kClassId);
  if (!sprite) abort();
  sprite->init();
  if (!sprite->load(data, 0)) abort();
  if (cacheImages) sprite->buildModuleImages(0, 0, -1, -1);
  return sprite;
}

// frames image modules of w x h, frame f module f; animation 0 of frame 0,
// animation 1 of kEnergyAnimFrames frames from frame 0.
Bsprite* pictures(int frames, uint16_t w, uint16_t h, int shade) {
  SpriteSource src;
  src.flags = 0x1000000 | 0x400 | 0x10;
  std::vector<uint32_t> palette(16);
  for (int i = 0; i < 16; ++i) palette[size_t(i)] = 0xFF000000u | uint32_t(i * 0x0E0C0A + shade);
  palette[0] = 0x00FF00FF;
  src.palettes.palettes = {palette};
  src.palettes.pixelFormat = 0x1600;
  for (int m = 0; m < frames; ++m) {
    src.modules.push_back(SpriteModule::image(w, h));
    std::vector<uint8_t> idx(size_t(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) idx[size_t(y * w + x)] = uint8_t((x / 3 + y / 2 + m) % 16);
    src.palettes.moduleData.push_back(encodePixels(0x1600, idx, 16));
    src.frameModules.push_back({uint16_t(m), 0, 0, 0});
    src.frames.push_back({1, int16_t(m), 0, {0, 0, w, h}});
  }
  src.anims.push_back({1, 0});
  src.animFrames.push_back({0, 1, 0, 0, 0});
  src.anims.push_back({uint8_t(kEnergyAnimFrames), 1});
  for (int i = 0; i < kEnergyAnimFrames; ++i) src.animFrames.push_back({uint16_t(i % frames), 1, 0, 0, 0});
  return loadBytes(writeSprite(src), true);
}

// Digits, 'x', '%' and ',': 10 x 14 glyphs with an outline and a fill ink.
Bsprite* textFont() {
  FontSource f;
  f.height = 14;
  f.baseline = 14;
  f.spaceWidth = 6;
  f.gap = 1;
  f.palettes = {{0xFFFFFFFF, 0xFF404040}, {0xFFF87800, 0xFF402000}};
  for (const char* c = "0123456789x%,"; *c; ++c) {
    FontGlyph g;
    g.ch = char16_t(*c);
    g.width = 10;
    for (int y = 0; y < 14; ++y)
      for (int x = 0; x < 10; ++x) {
        const bool ink = ((x + y + *c) % 3) != 0 && x > 0 && x < 9;
        g.indices.push_back(uint8_t(ink ? (x == 1 || x == 8 ? 2 : 1) : 0));
      }
    f.glyphs.push_back(g);
  }
  const BuiltFont built = buildFont(f);
  Bsprite* s = loadBytes(writeSprite(built.sprite), false);
  ShortArray* map = ShortArray::create(jint(built.charMap.size()));
  if (!map) abort();
  for (size_t i = 0; i < built.charMap.size(); ++i) (*map)[jint(i)] = built.charMap[i];
  s->setCharMap(map);
  return s;
}

// An archive of the constant pool the HUD reads (the empty text, the
// separator, the prefix and the unit, the zeros of the number groups).
std::string writeData() {
  std::vector<std::string> pool(279);
  for (size_t i = 0; i < pool.size(); ++i) pool[i] = "#" + std::to_string(i);
  pool[1] = "";
  pool[13] = "0";
  pool[45] = "UTF-8";
  pool[193] = ",";
  pool[194] = ".";
  pool[196] = "x";
  pool[197] = "%";
  pool[213] = "00";
  const std::filesystem::path folder = std::filesystem::path(plat::tempFolder()) / "bench-hud";
  std::filesystem::create_directories(folder);
  const std::vector<uint8_t> bar = writeArchive({{"constants.bin", writeConstantPool(pool)}});
  std::ofstream out(folder / "data.bar", std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bar.data()), std::streamsize(bar.size()));
  if (!out) abort();
  return folder.string();
}

struct Scene {
  Image* screen = nullptr;
  Graphics* graphics = nullptr;
  Bsprite* hud = nullptr;
  Bsprite* energy = nullptr;
  Bsprite* digits = nullptr;
  Bsprite* font = nullptr;
  String* lives = nullptr;
  String* energyText = nullptr;
  String* gunText = nullptr;
  bool samePixels = false;

  Scene() {
    const std::string folder = writeData();
    ApplicationImpl* impl = ApplicationImpl::getInstance();
    if (impl->m_application) impl->destroyApplication();
    Application* app = impl->createApplication();
    if (!app) abort();
    plat::setInstallFolder(folder);
    runStaticInitializers(app);
    for (Object** slot :
         {reinterpret_cast<Object**>(&screen), reinterpret_cast<Object**>(&graphics), reinterpret_cast<Object**>(&hud),
          reinterpret_cast<Object**>(&energy), reinterpret_cast<Object**>(&digits), reinterpret_cast<Object**>(&font),
          reinterpret_cast<Object**>(&lives), reinterpret_cast<Object**>(&energyText),
          reinterpret_cast<Object**>(&gunText)})
      registerExtraRoot(slot);
    screen = Image::createImageWithSize(480, 640);
    graphics = Graphics::create(screen);
    hud = pictures(21, 40, 30, 0x102030);
    energy = pictures(4, 24, 24, 0x203010);
    digits = pictures(12, 24, 32, 0x301020);
    font = textFont();
    if (!screen || !graphics || !cGame::s_levelSprites || !cGame::s_fonts) abort();
    cGame::s_graphics = graphics;
    cGame::s_levelSprites->set(2, hud);
    cGame::s_levelSprites->set(7, energy);
    cGame::s_fonts->set(0, digits);
    cGame::s_fonts->set(1, font);
    auto* hero = newObject<cHero>(cHero::kClassId);
    if (!hero || !hero->init()) abort();
    hero->m_energy = kEnergy;
    cGame::s_hero = hero;
    cGame::s_state = 14;
    cGame::s_level = 0;
    cGame::s_language = 0;
    cGame::s_frameCounter = kFrameCounter;
    cHero::s_lives = kLives;
    cHero::s_gunEnergy = kGunEnergy;
    cHero::s_specialShots = 0;
    cSubmarine::s_timeLeft = kTimeLeftMs;
    cGame::s_timerShown = 1;
    lives = String::newFromCString("x3");
    energyText = String::newFromCString("80%");
    gunText = String::newFromCString("x1,500");
    if (!lives || !energyText || !gunText) abort();
    const std::vector<uint16_t> ours = paintedBy([] { cGame::paintHud(); });
    const std::vector<uint16_t> ref = paintedBy([this] { paintDirect(); });
    samePixels = ours == ref;
  }

  // The same frames and texts at the same places: the time 45 s is "45",
  // frames 6 and 7 of font 0 ending at 540.
  void paintDirect() {
    hud->paintFrame(graphics, 0, 5, 30, 0);
    font->setPalette(0);
    font->drawText(graphics, lives, nullptr, 93, 34, 0, 1);
    energy->paintAnimFrame(graphics, 1, kFrameCounter % kEnergyAnimFrames, 186, 44, 0);
    font->drawText(graphics, energyText, nullptr, 213, 34, 0, 1);
    hud->paintFrame(graphics, 9, 340, 30, 0);
    font->drawText(graphics, gunText, nullptr, 400, 30, 0, 1);
    digits->paintFrame(graphics, 6, 490, 55, 0);
    digits->paintFrame(graphics, 7, 515, 55, 0);
  }

  template <class F>
  std::vector<uint16_t> paintedBy(F paint) {
    graphics->setClip(0, 0, 480, 640);
    graphics->setColor(0);
    graphics->fillRect(0, 0, 480, 640);
    paint();
    auto* a = static_cast<ShortArray*>(screen->m_pixels);
    const auto* p = reinterpret_cast<const uint16_t*>(a->elements());
    return std::vector<uint16_t>(p, p + a->m_length);
  }
};

constexpr const char* kMismatch = "paintHud and the direct calls leave different pixels";

Scene& scene() {
  static Scene s;
  return s;
}

void hudPaintOurs(benchmark::State& state) {
  Scene& s = scene();
  if (!s.samePixels) {
    state.SkipWithError(kMismatch);
    return;
  }
  for (auto _ : state) cGame::paintHud();
}

void hudPaintRef(benchmark::State& state) {
  Scene& s = scene();
  if (!s.samePixels) {
    state.SkipWithError(kMismatch);
    return;
  }
  for (auto _ : state) s.paintDirect();
}

}  // namespace

BENCHMARK(hudPaintOurs)->Name("hud_paint.ours");
BENCHMARK(hudPaintRef)->Name("hud_paint.ref");

BENCH_MAIN()
