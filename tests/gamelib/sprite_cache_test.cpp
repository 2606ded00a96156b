/*
 * Exercises the cache of decoded module images that a sprite keeps, indexed first by palette and
 * then by module. One test stores images by hand through a shared pool of limited size and follows
 * which entry is evicted, one builds images in bulk for chosen palettes, and one stores pixel
 * arrays in place of images. The pool tables and the work buffer are static, so sprites share
 * them, and what one sprite stores or decodes can affect another.
 */
#include "device/image.h"
#include "gamelib/sprite.h"
#include "gamelib/sprite_fixture.h"

namespace {

using Image = javax_microedition_lcdui_Image;

// Null at either level gives nullptr, so a missing cache, a dropped palette row and an evicted
// module look alike here. A check that must tell them apart reads the cache array itself.
Object* cached(ObjectArray* cache, jint palette, jint module) {
  if (!cache) return nullptr;
  auto* element = static_cast<ObjectArray*>(cache->get(palette));
  return element ? element->get(module) : nullptr;
}

}  // namespace

TEST_F(SpriteTest, PoolEvictsItsOldestEntry) {
  startRuntime();
  Bsprite* s = loadSprite(imageSprite({{1, 1}, {1, 1}, {1, 1}}, {{0}, {1}, {2}}, 0x1600, {testPalette(), testPalette()}));
  ASprite::initImageCachePools(1);
  ObjectArray* owners = ASprite::initImageCachePool(0, 2);
  ASSERT_NE(owners, nullptr);
  // Vacant slots hold -1 because 0 is a real key: palette 0, module 0.
  EXPECT_EQ(values(static_cast<ShortArray*>(ASprite::s_cachePoolKeys->get(0))), (std::vector<int32_t>{-1, -1}));
  s->setImageCachePool(0);
  ASSERT_NE(s->m_imageCache, nullptr);

  Image* a = Image::createImageWithSize(1, 1);
  Image* b = Image::createImageWithSize(1, 1);
  Image* c = Image::createImageWithSize(1, 1);
  s->cacheModuleImage(0, a);
  s->cacheModuleImage(1, b);
  // A cached module is not entered again.
  s->cacheModuleImage(1, c);
  EXPECT_EQ(cached(s->m_imageCache, 0, 1), b);
  s->setPalette(1);
  s->cacheModuleImage(2, c);
  EXPECT_EQ(cached(s->m_imageCache, 0, 0), nullptr);  // A went first
  EXPECT_EQ(cached(s->m_imageCache, 0, 1), b);
  EXPECT_EQ(cached(s->m_imageCache, 1, 2), c);
  // A key is palette << 10 | module. Palette 1, module 2 gives 1026, which replaced key 0 in slot
  // 0, while key 1 stays in slot 1. The next index has wrapped round to 1, the slot to be evicted
  // next.
  EXPECT_EQ(values(static_cast<ShortArray*>(ASprite::s_cachePoolKeys->get(0))), (std::vector<int32_t>{1 << 10 | 2, 1}));
  EXPECT_EQ(owners->get(0), s);
  EXPECT_EQ((*ASprite::s_cachePoolNext)[0], 1);

  // Another sprite's entry pushes out this one's oldest (B).
  Bsprite* t = loadSprite(imageSprite({{1, 1}}, {{0}}, 0x1600));
  // Both sprites now use pool 0, so an eviction has to clear the entry in the sprite recorded as
  // owner, not in the one that is storing.
  t->setImageCachePool(0);
  t->cacheModuleImage(0, a);
  EXPECT_EQ(cached(s->m_imageCache, 0, 1), nullptr);
  EXPECT_EQ(cached(t->m_imageCache, 0, 0), a);

  // Freed: the images stay, new ones are not kept.
  ASprite::freeImageCachePool(0);
  EXPECT_EQ(ASprite::s_cachePoolKeys->get(0), nullptr);
  EXPECT_EQ(cached(t->m_imageCache, 0, 0), a);
  s->setPalette(0);
  s->cacheModuleImage(0, b);
  EXPECT_TRUE(log.contains("cache pool 0 is not set up"));
  EXPECT_EQ(cached(s->m_imageCache, 0, 0), nullptr);
  // Without a pool nothing is cached.
  t->m_cachePool = -1;
  // Unloading drops the image still held for module 0, which would otherwise make the last check
  // fail.
  t->unload();
  t->cacheModuleImage(0, b);
  EXPECT_EQ(cached(t->m_imageCache, 0, 0), nullptr);
  EXPECT_EQ(ASprite::initImageCachePool(3, 10), nullptr);
  EXPECT_EQ(getPendingException(), nullptr);
}

TEST_F(SpriteTest, BuiltImagesPerPaletteSharedOrDecoded) {
  startRuntime();
  // Module 0 opaque, 1 with a keyed pixel, 2 a shape, 3 an empty image.
  std::vector<uint32_t> colours = testPalette(4);
  colours[3] = 0x00FF00FF;
  SpriteSource src = imageSprite({{2, 1}, {2, 1}, {0, 0}, {0, 3}}, {{0, 1}, {2, 3}, {}, {}}, 0x56F2,
                                 {colours, colours, colours});
  src.modules[2] = SpriteModule::rect(0xFFFFFFFF, 4, 4);
  Bsprite* s = loadSprite(src);
  s->setPalette(2);
  // The arguments are palette, first module, last module and the palette to share from. A last
  // module of -1 runs to the end, and a share palette of -1 builds new images.
  s->buildModuleImages(0, 0, -1, -1);
  // Building for palette 0 must leave the selected palette as it was.
  EXPECT_EQ(s->m_currentPalette, 2);
  auto* img0 = static_cast<Image*>(cached(s->m_imageCache, 0, 0));
  auto* img1 = static_cast<Image*>(cached(s->m_imageCache, 0, 1));
  ASSERT_NE(img0, nullptr);
  ASSERT_NE(img1, nullptr);
  EXPECT_EQ(img0->getWidth(), 2);
  EXPECT_EQ(img0->m_pixelType, Image::kRGB565);
  EXPECT_NE(img1->m_pixelType, Image::kRGB565);  // processed with its alpha
  EXPECT_EQ(cached(s->m_imageCache, 0, 2), nullptr);
  EXPECT_EQ(cached(s->m_imageCache, 0, 3), nullptr);

  // Palette 1 shares palette 0's images; only module 1 of palette 2 is
  // built.
  s->buildModuleImages(1, 0, -1, 0);
  EXPECT_EQ(cached(s->m_imageCache, 1, 0), img0);
  EXPECT_EQ(cached(s->m_imageCache, 1, 1), img1);
  s->buildModuleImages(2, 1, 1, -1);
  EXPECT_EQ(cached(s->m_imageCache, 2, 0), nullptr);
  EXPECT_NE(cached(s->m_imageCache, 2, 1), nullptr);
  s->clearImageCaches();
  EXPECT_EQ(s->m_imageCache->get(0), nullptr);

  // A keyed module stays keyed whatever an earlier module left in the work
  // buffer (here half-transparent pixels).
  SpriteSource halfSrc = imageSprite({{8, 8}}, {std::vector<uint8_t>(64, 1)}, 0xA256);
  halfSrc.palettes.moduleData[0] = encodePixels(0xA256, std::vector<uint8_t>(64, 1), 16, std::vector<uint8_t>(64, 0x80));
  Bsprite* half = loadSprite(halfSrc);
  // This leaves 64 half-transparent pixels in the work buffer. Module 1 has only 2 pixels, so an
  // alpha test that looked beyond them would pick the wrong pixel type.
  ASSERT_NE(half->decodeModule(0), nullptr);
  s->buildModuleImages(0, 1, 1, -1);
  auto* keyed = static_cast<Image*>(cached(s->m_imageCache, 0, 1));
  ASSERT_NE(keyed, nullptr);
  EXPECT_EQ(keyed->m_pixelType, Image::kKeyedRGB565);

  // Without flag 0x8 or 0x1000000 nothing is built.
  s->m_flags &= ~(0x8 | 0x1000000);
  s->buildModuleImages(0, 0, -1, -1);
  // The entry was already empty: since the caches were cleared, only module 1 has been built for
  // palette 0.
  EXPECT_EQ(cached(s->m_imageCache, 0, 0), nullptr);
}

TEST_F(SpriteTest, RgbModeKeepsPixelCopies) {
  startRuntime();
  Bsprite* s = loadSprite(imageSprite({{2, 2}}, {{1, 2, 3, 4}}, 0x1600));
  s->setRgbCacheMode(1);
  s->setImageCachePool(0);  // no image cache in RGB mode
  EXPECT_EQ(s->m_imageCache, nullptr);
  s->buildModuleImages(0, 0, -1, -1);
  auto* pixels = static_cast<IntArray*>(cached(s->m_rgbCache, 0, 0));
  ASSERT_NE(pixels, nullptr);
  // The cache needs its own array, since the next decode overwrites the work buffer.
  EXPECT_NE(pixels, ASprite::s_workBuffer);
  EXPECT_EQ(values(pixels), (std::vector<int32_t>{jint(0xFF100001u), jint(0xFF100002u), jint(0xFF100003u), jint(0xFF100004u)}));
  // Stored again: the same array is reused.
  IntArray* other = IntArray::create(ASprite::kWorkBufferSize);
  (*other)[0] = 5;
  s->storeModuleImage(other, 2, 2, 0, 0);
  EXPECT_EQ(cached(s->m_rgbCache, 0, 0), pixels);
  EXPECT_EQ((*pixels)[0], 5);
  s->setRgbCacheMode(0);
  EXPECT_EQ(s->m_cacheFlags & 1, 0);
  EXPECT_EQ(getPendingException(), nullptr);
}
