// Tile layer painting against drawing its tile images directly, on a
// 480 x 640 RGB565 screen:
//
//   tile_layer_paint   a 640 x 480 view of 40 x 40 tiles (17 x 13 cells)
//                      painted with the unbuffered tileLayerPaint (cell
//                      reads, the module painter, the turn onto the
//                      portrait screen, clip tests) / the same cached tile
//                      images drawn with drawRegion (transform 5) at the
//                      same screen positions in a plain loop
//
// The view scrolls over a 40 x 30 map, to positions that are not on the
// tile grid. Before timing, both sides paint a few of those positions on
// cleared screens: ours must cover the screen and both must leave the same
// pixels.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/bench_main.h"
#include "bench/bench_runtime.h"
#include "device/graphics.h"
#include "device/image.h"
#include "gamelib/sprite.h"
#include "gamelib/sprite_paint.h"
#include "gamelib/tiles.h"
#include "tools/sprite_writer.h"
#include "tools/tilemap_writer.h"

namespace {

using Image = javax_microedition_lcdui_Image;
using Graphics = javax_microedition_lcdui_Graphics;
using T = VXLibPlayerTiles;

constexpr int kTiles = 24, kSide = 40;
constexpr int kViewW = 640, kViewH = 480;
constexpr int kMapW = 40, kMapH = 30;
constexpr int kColumns = kViewW / kSide + 1, kRows = kViewH / kSide + 1;  // 17 x 13
constexpr jint kLayer = 2;

int cellOf(int c, int r) { return (c * 7 + r * 3) % kTiles; }

ByteArray* byteArray(const std::vector<uint8_t>& bytes) {
  ByteArray* a = ByteArray::create(jint(bytes.size()));
  if (!a) abort();
  for (size_t i = 0; i < bytes.size(); ++i) (*a)[jint(i)] = jbyte(bytes[i]);
  return a;
}

// Scroll positions the view walks over (inside the 1600 x 1200 layer,
// never on the tile grid).
int scrollX(int i) { return 20 + (i * 37) % 900; }
int scrollY(int i) { return 13 + (i * 23) % 700; }

struct Scene {
  Image* screen = nullptr;
  Graphics* graphics = nullptr;
  Bsprite* tiles = nullptr;
  std::vector<Image*> images;  // the tile set's cached module images
  bool samePixels = false;

  Scene() {
    bench::startQuietRuntime();
    registerSpritePaintClasses();
    screen = Image::createImageWithSize(480, 640);
    graphics = Graphics::create(screen);

    // A module-only tile set of opaque 4-bit image modules.
    SpriteSource src;
    src.flags = 0x1000000 | 0x8 | 0x10;
    std::vector<uint32_t> palette(16);
    for (int i = 0; i < 16; ++i) palette[size_t(i)] = 0xFF000000u | uint32_t(i * 0x0F0D0B + 0x102030);
    src.palettes.palettes = {palette};
    src.palettes.pixelFormat = 0x1600;
    for (int m = 0; m < kTiles; ++m) {
      src.modules.push_back(SpriteModule::image(kSide, kSide));
      std::vector<uint8_t> idx(kSide * kSide);
      for (int p = 0; p < kSide * kSide; ++p) idx[size_t(p)] = uint8_t((p / 3 + p / kSide + m) % 16);
      src.palettes.moduleData.push_back(encodePixels(0x1600, idx, 16));
    }
    tiles = newObject<Bsprite>(Bsprite::kClassId);
    tiles->init();
    if (!tiles->load(byteArray(writeSprite(src)), 0)) abort();
    tiles->buildModuleImages(0, 0, -1, -1);
    auto* cache = static_cast<ObjectArray*>(tiles->m_imageCache->get(0));
    for (int m = 0; m < kTiles; ++m) {
      auto* img = static_cast<Image*>(cache->get(m));
      if (!img) abort();
      images.push_back(img);
    }

    T::clinitDefaults();
    T::tileSystemInit(kViewW, kViewH, kSide, kSide);
    TileMapSource map;
    map.width = kMapW;
    map.height = kMapH;
    for (int r = 0; r < kMapH; ++r)
      for (int c = 0; c < kMapW; ++c) map.cells.push_back(uint16_t(cellOf(c, r)));
    T::tileLayerInit(kLayer, 0);
    T::tileLayerLoad(kLayer, byteArray(writeTileMapHeader(map)), byteArray(writeTileMapCells(map)), nullptr, tiles, 0,
                     16, 0, 0);

    samePixels = true;
    for (int i = 0; i < 4 && samePixels; ++i) {
      clear();
      paintOurs(i);
      const std::vector<uint16_t> ours = pixels();
      // Off the tile grid the opaque tiles cover the whole screen: a black
      // pixel left means a cell was not painted.
      for (uint16_t px : ours) samePixels = samePixels && px != 0;
      clear();
      paintRef(i);
      samePixels = ours == pixels();
    }
  }

  void paintOurs(int i) {
    T::tileLayerSetPosition(kLayer, scrollX(i), scrollY(i));
    T::tileLayerPaint(graphics, 0, 0, kLayer);
  }

  // The same cells at the same places: game (x, y) turned onto screen
  // (480 - 40 - y, x), with transform 5.
  void paintRef(int i) {
    const int sx = scrollX(i), sy = scrollY(i);
    const int c0 = sx / kSide, r0 = sy / kSide;
    const int x0 = c0 * kSide - sx, y0 = r0 * kSide - sy;
    for (int r = 0; r < kRows; ++r) {
      const int y = y0 + r * kSide;
      for (int c = 0; c < kColumns; ++c)
        graphics->drawRegion(images[size_t(cellOf(c0 + c, r0 + r))], 0, 0, kSide, kSide, kTransRot90,
                             kSpriteScreenTurn - kSide - y, x0 + c * kSide, 0);
    }
  }

  void clear() {
    graphics->setClip(0, 0, 480, 640);
    graphics->setColor(0);
    graphics->fillRect(0, 0, 480, 640);
  }

  std::vector<uint16_t> pixels() const {
    auto* a = static_cast<ShortArray*>(screen->m_pixels);
    const auto* p = reinterpret_cast<const uint16_t*>(a->elements());
    return std::vector<uint16_t>(p, p + a->m_length);
  }
};

constexpr const char* kMismatch = "tileLayerPaint left pixels unpainted or differs from the drawRegion loop";

Scene& scene() {
  static Scene s;
  return s;
}

void tileLayerPaintOurs(benchmark::State& state) {
  Scene& s = scene();
  if (!s.samePixels) {
    state.SkipWithError(kMismatch);
    return;
  }
  int i = 0;
  for (auto _ : state) s.paintOurs(i++);
  state.SetItemsProcessed(int64_t(state.iterations()) * kColumns * kRows);
}

void tileLayerPaintRef(benchmark::State& state) {
  Scene& s = scene();
  if (!s.samePixels) {
    state.SkipWithError(kMismatch);
    return;
  }
  int i = 0;
  for (auto _ : state) s.paintRef(i++);
  state.SetItemsProcessed(int64_t(state.iterations()) * kColumns * kRows);
}

}  // namespace

BENCHMARK(tileLayerPaintOurs)->Name("tile_layer_paint.ours");
BENCHMARK(tileLayerPaintRef)->Name("tile_layer_paint.ref");

BENCH_MAIN()
