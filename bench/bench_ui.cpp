// Menu painting against drawing its parts directly, on a 480 x 640 RGB565
// screen:
//
//   menu_paint   cGame::paintMenu of a three-row menu with the middle row
//                selected (its text waving with amplitude 10): the row
//                layout, the frame choice, the texts fetched and
//                upper-cased, drawn character by character / the same
//                three interface frames painted with Bsprite::paintFrame
//                and the three upper-cased texts drawn whole with
//                Bsprite::drawText at the same rows. Limit: ours / ref at
//                most 2.
//
// The interface frames are cached 280 x 56 images (as the interface sprite
// is loaded); the font draws from its pixel data (as font 0 is loaded).
// Before timing, both sides paint once on cleared screens and must ink the
// same rows.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "bench/bench_runtime.h"
#include "classlib/string.h"
#include "device/graphics.h"
#include "device/image.h"
#include "game/cgame.h"
#include "gamelib/sprite.h"
#include "gamelib/sprite_paint.h"
#include "runtime/extra_roots.h"
#include "tools/font_builder.h"
#include "tools/sprite_writer.h"

namespace {

using Image = javax_microedition_lcdui_Image;
using Graphics = javax_microedition_lcdui_Graphics;

constexpr jint kCentreY = 240;
constexpr int kFrameW = 280, kFrameH = 56;
constexpr int kGlyphW = 10, kGlyphH = 14;
const char* const kTexts[3] = {"new game", "continue", "options"};
constexpr jint kTextIds[3] = {57, 74, 58};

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

// Frames 0..10: 8, 9 and 10 one shaded 280 x 56 image each, centred.
Bsprite* interfaceSprite() {
  SpriteSource src;
  src.flags = 0x1000000 | 0x400 | 0x10;
  std::vector<uint32_t> palette(16);
  for (int i = 0; i < 16; ++i) palette[size_t(i)] = 0xFF000000u | uint32_t(i * 0x0E0C0A + 0x102030);
  palette[0] = 0x00FF00FF;
  src.palettes.palettes = {palette};
  src.palettes.pixelFormat = 0x1600;
  for (int m = 0; m < 3; ++m) {
    src.modules.push_back(SpriteModule::image(kFrameW, kFrameH));
    std::vector<uint8_t> idx(size_t(kFrameW) * kFrameH);
    for (int y = 0; y < kFrameH; ++y)
      for (int x = 0; x < kFrameW; ++x) {
        const bool edge = x < 3 || y < 3 || x >= kFrameW - 3 || y >= kFrameH - 3;
        idx[size_t(y * kFrameW + x)] = uint8_t(edge ? 15 : 1 + (y * 12 / kFrameH + m) % 14);
      }
    src.palettes.moduleData.push_back(encodePixels(0x1600, idx, 16));
    src.frameModules.push_back({uint16_t(m), int16_t(-kFrameW / 2), int16_t(-kFrameH / 2), 0});
  }
  for (int f = 0; f < 8; ++f) src.frames.push_back({0, 0, 0, {}});
  for (int m = 0; m < 3; ++m)
    src.frames.push_back({1, int16_t(m), 0, {int16_t(-kFrameW / 2), int16_t(-kFrameH / 2), kFrameW, kFrameH}});
  return loadBytes(writeSprite(src), true);
}

// A font of A..Z: 10 x 14 glyphs with an outline ink and a fill ink.
Bsprite* font() {
  FontSource f;
  f.height = kGlyphH;
  f.baseline = kGlyphH;
  f.spaceWidth = 6;
  f.gap = 1;
  f.palettes = {{0xFFFFFFFF, 0xFF404040}, {0xFFF87800, 0xFF402000}};
  for (char c = 'A'; c <= 'Z'; ++c) {
    FontGlyph g;
    g.ch = char16_t(c);
    g.width = kGlyphW;
    for (int y = 0; y < kGlyphH; ++y)
      for (int x = 0; x < kGlyphW; ++x) {
        const bool ink = ((x + y + c) % 3) != 0 && x > 0 && x < kGlyphW - 1;
        g.indices.push_back(uint8_t(ink ? (x == 1 || x == kGlyphW - 2 ? 2 : 1) : 0));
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

struct Scene {
  Image* screen = nullptr;
  Graphics* graphics = nullptr;
  Bsprite* ui = nullptr;
  Bsprite* textFont = nullptr;
  bool sameRows = false;

  Scene() {
    bench::startQuietRuntime();
    registerSpritePaintClasses();
    for (Object** slot : {reinterpret_cast<Object**>(&screen), reinterpret_cast<Object**>(&graphics),
                          reinterpret_cast<Object**>(&ui), reinterpret_cast<Object**>(&textFont),
                          reinterpret_cast<Object**>(&cGame::s_fonts), reinterpret_cast<Object**>(&cGame::s_texts),
                          reinterpret_cast<Object**>(&cGame::s_menuItems),
                          reinterpret_cast<Object**>(&cGame::s_menuSource),
                          reinterpret_cast<Object**>(&cGame::s_menuSavedSelection)})
      registerExtraRoot(slot);
    screen = Image::createImageWithSize(480, 640);
    graphics = Graphics::create(screen);
    ui = interfaceSprite();
    textFont = font();
    cGame::s_graphics = graphics;
    cGame::s_interfaceSprite = ui;
    cGame::s_fonts = ObjectArray::create(0, 3);
    cGame::s_texts = ObjectArray::create(0, 100);
    cGame::s_menuItems = IntArray::create(cGame::kMenuMaxItems);
    cGame::s_menuSavedSelection = IntArray::create(8);
    if (!screen || !graphics || !cGame::s_fonts || !cGame::s_texts || !cGame::s_menuItems) abort();
    cGame::s_fonts->set(0, textFont);
    for (int r = 0; r < 3; ++r) cGame::s_texts->set(kTextIds[r], String::newFromCString(kTexts[r]));
    cGame::s_frameMs = cGame::kFixedFrameMs;
    cGame::s_selectAction = -1;
    cGame::initMenu(0, IntArray::of({kTextIds[0], kTextIds[1], kTextIds[2]}), 3);
    cGame::s_menuSelection = 1;
    sameRows = inkedRows([] { cGame::paintMenu(kCentreY); }) == inkedRows([this] { paintDirect(); });
  }

  // The frames and upper-cased texts drawn directly.
  void paintDirect() {
    for (int r = 0; r < 3; ++r) {
      const jint y = kCentreY - 70 + 70 * r;
      ui->paintFrame(graphics, r == 1 ? 10 : 8, 320, y, 0);
      String* text = cGame::getString(kTextIds[r])->toUpperCase();
      textFont->setPalette(0);
      textFont->drawText(graphics, text, nullptr, 320, y, 3, 1);
    }
  }

  // Which screen columns (the game's rows run along them) hold ink after
  // paint on a cleared screen.
  template <class F>
  std::vector<bool> inkedRows(F paint) {
    graphics->setClip(0, 0, 480, 640);
    graphics->setColor(0);
    graphics->fillRect(0, 0, 480, 640);
    paint();
    std::vector<bool> rows(480, false);
    IntArray* rgb = IntArray::create(480);
    for (jint x = 0; x < 640; x += 4) {
      screen->getRGB(rgb, 0, 480, 0, x, 480, 1);
      for (jint i = 0; i < 480; ++i)
        if ((*rgb)[i] & 0xFFFFFF) rows[size_t(i)] = true;
    }
    return rows;
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

void menuPaintOurs(benchmark::State& state) {
  Scene& s = scene();
  if (!s.sameRows) state.SkipWithError("the two sides ink different rows");
  for (auto _ : state) cGame::paintMenu(kCentreY);
  state.SetItemsProcessed(int64_t(state.iterations()) * 3);
}

void menuPaintRef(benchmark::State& state) {
  Scene& s = scene();
  if (!s.sameRows) state.SkipWithError("the two sides ink different rows");
  for (auto _ : state) s.paintDirect();
  state.SetItemsProcessed(int64_t(state.iterations()) * 3);
}

}  // namespace

BENCHMARK(menuPaintOurs)->Name("menu_paint.ours");
BENCHMARK(menuPaintRef)->Name("menu_paint.ref");

BENCH_MAIN()
