// Sprites made with the content kit's writer and loaded into a runtime
// whose statics set-up (with the sprite class initialiser) has run.
#pragma once
#include <vector>

#include "gamelib/pack_fixture.h"
#include "rooted.h"
#include "gamelib/sprite.h"
#include "tools/sprite_writer.h"

class SpriteTest : public PackTest {
 protected:
  using Bytes = std::vector<uint8_t>;

  // The archive (pool and files) and the statics set-up; every test calls
  // it once before it makes sprites.
  void startRuntime(std::vector<ArchiveEntry> files = {}) { install(std::move(files)); }

  static Bsprite* newSprite() {
    auto* s = newObject<Bsprite>(Bsprite::kClassId);
    if (s) s->init();
    return s;
  }
  // A sprite loaded from bytes; load's result in *ok.
  static Bsprite* loadBytes(const Bytes& bytes, bool* ok = nullptr) {
    Bsprite* s = newSprite();
    bool loaded = s->load(byteArray(bytes), 0);
    if (ok) *ok = loaded;
    return s;
  }
  static Bsprite* loadSprite(const SpriteSource& source) {
    bool ok = false;
    Bsprite* s = loadBytes(writeSprite(source), &ok);
    EXPECT_TRUE(ok);
    return s;
  }

  // 256 distinct opaque colours: 0xFF100000 + i.
  static std::vector<uint32_t> testPalette(size_t n = 16) {
    std::vector<uint32_t> p(n);
    for (size_t i = 0; i < n; ++i) p[i] = 0xFF100000u + uint32_t(i);
    return p;
  }

  // A sprite of image modules of the given sizes, each module's pixels the
  // given indices in pixelFormat, with the palettes given (0x8888).
  static SpriteSource imageSprite(const std::vector<std::pair<uint16_t, uint16_t>>& sizes,
                                  const std::vector<std::vector<uint8_t>>& indices, uint16_t pixelFormat,
                                  std::vector<std::vector<uint32_t>> palettes = {testPalette()}) {
    SpriteSource s;
    s.flags = 0x1000000 | 0x8 | 0x10;
    for (size_t i = 0; i < sizes.size(); ++i) {
      s.modules.push_back(SpriteModule::image(sizes[i].first, sizes[i].second));
      // 0xA256 pixels are opaque unless the test says otherwise.
      std::vector<uint8_t> alphas(pixelFormat == 0xA256 ? indices[i].size() : 0, 0xFF);
      s.palettes.moduleData.push_back(
          encodePixels(pixelFormat, indices[i], int(palettes.empty() ? 1 : palettes[0].size()), alphas));
    }
    s.palettes.format = 0x8888;
    s.palettes.palettes = std::move(palettes);
    s.palettes.pixelFormat = pixelFormat;
    return s;
  }

  static std::vector<int32_t> values(Array* a) {
    std::vector<int32_t> v;
    if (!a || !a->m_data) return v;
    for (jint i = 0; i < a->m_length; ++i) {
      switch (a->getElementSize()) {
        case 1: v.push_back(Array::get8(a, i)); break;
        case 2: v.push_back(Array::get16(a, i)); break;
        default: v.push_back(Array::get32(a, i)); break;
      }
    }
    return v;
  }
  // The first n pixels of the work buffer.
  static std::vector<uint32_t> work(size_t n) {
    std::vector<uint32_t> v;
    IntArray* w = ASprite::s_workBuffer;
    for (size_t i = 0; w && i < n; ++i) v.push_back(uint32_t((*w)[jint(i)]));
    return v;
  }
};
