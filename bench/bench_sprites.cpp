// Sprite painting against drawing its images directly, on a 480 x 640
// RGB565 screen:
//
//   paint_frame   a frame of 20 cached 16 x 16 image modules painted with
//                 paintFrame onto the rotated screen (lookups, offsets,
//                 transforms, clip test) / the same 20 images drawn with
//                 drawRegion (transform 5) at the same screen positions.
//                 Limit: ours / ref at most 1.3.
//
// The frame is painted at positions that walk over the screen.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/bench_main.h"
#include "bench/bench_runtime.h"
#include "device/graphics.h"
#include "device/image.h"
#include "gamelib/sprite.h"
#include "gamelib/sprite_paint.h"
#include "tools/sprite_writer.h"

namespace {

using Image = javax_microedition_lcdui_Image;
using Graphics = javax_microedition_lcdui_Graphics;

constexpr int kModules = 20, kSide = 16;

struct Scene {
  Image* screen = nullptr;
  Graphics* graphics = nullptr;
  Bsprite* sprite = nullptr;
  std::vector<Image*> images;
  std::vector<int> offsetX, offsetY;

  Scene() {
    bench::startQuietRuntime();
    registerSpritePaintClasses();
    screen = Image::createImageWithSize(480, 640);
    graphics = Graphics::create(screen);

    SpriteSource src;
    src.flags = 0x1000000 | 0x8 | 0x10;
    std::vector<uint32_t> palette(16);
    for (int i = 0; i < 16; ++i) palette[size_t(i)] = 0xFF000000u | uint32_t(i * 0x0F0D0B);
    palette[0] = 0x00FF00FF;
    src.palettes.palettes = {palette};
    src.palettes.pixelFormat = 0x1600;
    SpriteFrame frame;
    frame.moduleCount = kModules;
    for (int m = 0; m < kModules; ++m) {
      src.modules.push_back(SpriteModule::image(kSide, kSide));
      std::vector<uint8_t> idx(kSide * kSide);
      for (int p = 0; p < kSide * kSide; ++p) idx[size_t(p)] = uint8_t((p + m) % 16);
      src.palettes.moduleData.push_back(encodePixels(0x1600, idx, 16));
      const int dx = (m % 5) * 14 - 30, dy = (m / 5) * 14 - 25;
      src.frameModules.push_back({uint16_t(m), int16_t(dx), int16_t(dy), 0});
      offsetX.push_back(dx);
      offsetY.push_back(dy);
    }
    src.frames = {frame};
    std::vector<uint8_t> bytes = writeSprite(src);
    ByteArray* data = ByteArray::create(jint(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i) (*data)[jint(i)] = jbyte(bytes[i]);
    sprite = newObject<Bsprite>(Bsprite::kClassId);
    sprite->init();
    if (!sprite->load(data, 0)) abort();
    sprite->buildModuleImages(0, 0, -1, -1);
    auto* cache = static_cast<ObjectArray*>(sprite->m_imageCache->get(0));
    for (int m = 0; m < kModules; ++m) images.push_back(static_cast<Image*>(cache->get(m)));
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

// Game positions the frame walks over (inside the 640 x 480 plane).
int walkX(int i) { return 40 + (i * 37) % 560; }
int walkY(int i) { return 40 + (i * 23) % 400; }

void paintFrameOurs(benchmark::State& state) {
  Scene& s = scene();
  int i = 0;
  for (auto _ : state) {
    s.sprite->paintFrame(s.graphics, 0, walkX(i), walkY(i), 0);
    ++i;
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kModules);
}

void paintFrameRef(benchmark::State& state) {
  Scene& s = scene();
  int i = 0;
  for (auto _ : state) {
    const int x = walkX(i), y = walkY(i);
    for (int m = 0; m < kModules; ++m)
      s.graphics->drawRegion(s.images[size_t(m)], 0, 0, kSide, kSide, kTransRot90, 480 - kSide - (y + s.offsetY[size_t(m)]),
                             x + s.offsetX[size_t(m)], 0);
    ++i;
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kModules);
}

}  // namespace

BENCHMARK(paintFrameOurs)->Name("paint_frame.ours");
BENCHMARK(paintFrameRef)->Name("paint_frame.ref");

BENCH_MAIN()
