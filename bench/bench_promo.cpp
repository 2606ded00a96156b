// The promotion's page copy into the portrait frame, on a 480 x 640
// RGB565 screen:
//
//   promo_copy   XPR::copyPageToScreen of a 640 x 480 page: 64 drawRegion
//                calls of 80 x 60 tiles with the quarter-turn transform /
//                one drawRegion of the whole page with the same transform
//                to the same place. Limit: ours / ref at most 1.2.
//
// The page holds a pattern that differs in every tile; before timing,
// both sides copy once on cleared screens and must give the same pixels.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench/bench_main.h"
#include "bench/bench_runtime.h"
#include "device/graphics.h"
#include "device/image.h"
#include "game/xpr.h"
#include "runtime/extra_roots.h"

namespace {

using Image = javax_microedition_lcdui_Image;
using Graphics = javax_microedition_lcdui_Graphics;

struct Scene {
  Image* screen = nullptr;
  Graphics* graphics = nullptr;
  Image* page = nullptr;
  bool samePixels = false;

  Scene() {
    bench::startQuietRuntime();
    for (Object** slot : {reinterpret_cast<Object**>(&screen), reinterpret_cast<Object**>(&graphics),
                          reinterpret_cast<Object**>(&page)})
      registerExtraRoot(slot);
    screen = Image::createImageWithSize(480, 640);
    graphics = Graphics::create(screen);
    page = Image::createImageWithSize(640, 480);
    if (!screen || !graphics || !page) abort();
    Graphics* pg = page->getGraphics();
    if (!pg) abort();
    for (jint y = 0; y < 480; y += 12)
      for (jint x = 0; x < 640; x += 16) {
        pg->setColor(jint(uint32_t(x * 0x0301 + y * 0x050700) & 0xFFFFFF));
        pg->fillRect(x, y, 16, 12);
      }
    samePixels = copied([this] { XPR::copyPageToScreen(graphics, page); }) == copied([this] { copyWhole(); });
  }

  void copyWhole() { graphics->drawRegion(page, 0, 0, 640, 480, kTransRot90, 0, 0, kAnchorTop | kAnchorLeft); }

  template <class F>
  std::vector<uint16_t> copied(F copy) {
    graphics->setClip(0, 0, 480, 640);
    graphics->setColor(0);
    graphics->fillRect(0, 0, 480, 640);
    copy();
    PixelView16 v = screen->pixels16();
    std::vector<uint16_t> out;
    for (jint y = 0; y < v.height; ++y) out.insert(out.end(), v.row(y), v.row(y) + v.width);
    return out;
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

void promoCopyOurs(benchmark::State& state) {
  Scene& s = scene();
  if (!s.samePixels) state.SkipWithError("the two copies give different pixels");
  for (auto _ : state) XPR::copyPageToScreen(s.graphics, s.page);
  state.SetItemsProcessed(int64_t(state.iterations()) * 640 * 480);
}

void promoCopyRef(benchmark::State& state) {
  Scene& s = scene();
  if (!s.samePixels) state.SkipWithError("the two copies give different pixels");
  for (auto _ : state) s.copyWhole();
  state.SetItemsProcessed(int64_t(state.iterations()) * 640 * 480);
}

}  // namespace

BENCHMARK(promoCopyOurs)->Name("promo_copy.ours");
BENCHMARK(promoCopyRef)->Name("promo_copy.ref");

BENCH_MAIN()
