// The renderer's hot paths against their yardsticks, on a 480 x 640 RGB565
// screen image over a plain buffer (as the display's back buffer is):
//
//   fill_screen   an opaque full-screen fillRect / memset of the same bytes
//   blit_keyed    a 64 x 64 keyed drawRegion, transform 0 / SDL_BlitSurface
//                 with a colour key between RGB565 surfaces
//   blit_rot90    the same drawRegion with transform 5 / with transform 0
//
// Blits go to positions that walk over the screen, so that neither side
// works on one hot spot only.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/bench_main.h"
#include "device/graphics.h"
#include "device/image.h"
#include "platform/blit_ref.h"
#include "runtime/application.h"

namespace {

using Image = javax_microedition_lcdui_Image;
using Graphics = javax_microedition_lcdui_Graphics;

constexpr int kWidth = 480, kHeight = 640, kSprite = 64;

struct Scene {
  std::vector<uint16_t> screenPixels = std::vector<uint16_t>(size_t(kWidth) * kHeight, 0x1234);
  ScreenImage* screen = nullptr;
  Graphics* graphics = nullptr;
  Image* sprite = nullptr;  // keyed, a disc on the key colour
  std::vector<uint16_t> spritePixels;

  Scene() {
    screen = ScreenImage::create(kWidth, kHeight, screenPixels.data());
    graphics = Graphics::create(screen);
    sprite = Image::allocate(kSprite, kSprite, Image::kKeyedRGB565);
    PixelView16 v = sprite->pixels16();
    for (int y = 0; y < kSprite; ++y)
      for (int x = 0; x < kSprite; ++x) {
        const int dx = x - 32, dy = y - 32;
        v.row(y)[x] = dx * dx + dy * dy < 30 * 30 ? uint16_t(0x8000 + x * 64 + y) : Image::kColourKey;
      }
    spritePixels.assign(v.data, v.data + size_t(kSprite) * kSprite);
  }
};

Scene& scene() {
  static Scene* s = [] {
    ApplicationImpl::getInstance()->createApplication();
    return new Scene();
  }();
  return *s;
}

// Positions of successive blits: a walk over the screen in steps that do
// not repeat for a while.
struct Walk {
  int x = 0, y = 0;
  void next() {
    x = (x + 37) % (kWidth - kSprite);
    y = (y + 53) % (kHeight - kSprite);
  }
};

void fillScreenOurs(benchmark::State& state) {
  Scene& s = scene();
  jint colour = 0;
  for (auto _ : state) {
    s.graphics->setColor(colour);
    s.graphics->fillRect(0, 0, kWidth, kHeight);
    colour += 0x010101;
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 2);
}

void fillScreenRef(benchmark::State& state) {
  Scene& s = scene();
  int byte = 0;
  for (auto _ : state) {
    std::memset(s.screenPixels.data(), byte, s.screenPixels.size() * 2);
    ++byte;
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 2);
}

void blitKeyedOurs(benchmark::State& state) {
  Scene& s = scene();
  Walk w;
  for (auto _ : state) {
    s.graphics->drawRegion(s.sprite, 0, 0, kSprite, kSprite, kTransNone, w.x, w.y, 0);
    w.next();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSprite * kSprite);
}

void blitKeyedRef(benchmark::State& state) {
  Scene& s = scene();
  plat::KeyedBlitReference ref(s.spritePixels.data(), kSprite, kSprite, kSprite * 2, s.screenPixels.data(), kWidth,
                               kHeight, kWidth * 2, Image::kColourKey);
  if (!ref.valid()) {
    state.SkipWithError("SDL surfaces could not be made");
    return;
  }
  Walk w;
  for (auto _ : state) {
    ref.blit(w.x, w.y);
    w.next();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSprite * kSprite);
}

void blitRot90(benchmark::State& state, jint transform) {
  Scene& s = scene();
  Walk w;
  for (auto _ : state) {
    s.graphics->drawRegion(s.sprite, 0, 0, kSprite, kSprite, transform, w.x, w.y, 0);
    w.next();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSprite * kSprite);
}

}  // namespace

BENCHMARK(fillScreenOurs)->Name("fill_screen.ours");
BENCHMARK(fillScreenRef)->Name("fill_screen.ref");
BENCHMARK(blitKeyedOurs)->Name("blit_keyed.ours");
BENCHMARK(blitKeyedRef)->Name("blit_keyed.ref");
BENCHMARK_CAPTURE(blitRot90, ours, kTransRot90)->Name("blit_rot90.ours");
BENCHMARK_CAPTURE(blitRot90, ref, kTransNone)->Name("blit_rot90.ref");

BENCH_MAIN()
