/*
 * Tests how a sprite's palettes and indexed pixels are read, from single colours up to whole
 * modules. Hand-written palette blocks and the kit's writer supply the bytes; loading turns them
 * into palettes and module data, and decoding turns palette indices into ARGB values in
 * ASprite::s_workBuffer, which work(n) reads back. That buffer is shared by the sprites, so a
 * check on it belongs right after the decode it is about. Damaged data must end in a null or false
 * result with a logged reason.
 */
#include <random>

#include "gamelib/sprite.h"
#include "gamelib/sprite_fixture.h"
#include "gamelib/sprite_internal.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The palette block written by hand: format, count, colours, raw colour
// bytes, pixel format; one image module of w x h with its data.
Bytes spriteWithBlock(uint16_t format, uint8_t count, uint8_t colours, const Bytes& colourBytes,
                      uint16_t pixelFormat, uint16_t w, uint16_t h, const Bytes& pixels) {
  // The block is appended byte by byte so that a test can pair a format, a count and colour bytes
  // freely. Without the palette flag writeSprite ends after the sections, which is where the
  // loader looks for the block.
  SpriteSource s;
  s.flags = 0x8 | 0x10;
  s.modules = {SpriteModule::image(w, h)};
  Bytes out = writeSprite(s);
  // Two lead bytes and then the flags, low byte first, put bits 24 to 31 at index 5. The bit is
  // set only after writing, because with the flag in s.flags the writer would add a block of its
  // own.
  out[5] = 0x01;  // flag 0x1000000: the block follows
  out.insert(out.end(), {uint8_t(format), uint8_t(format >> 8), count, colours});
  out.insert(out.end(), colourBytes.begin(), colourBytes.end());
  // The module's data size takes 16 bits here and the loader reads it as signed, so pixels must
  // stay below 0x8000 bytes.
  out.insert(out.end(), {uint8_t(pixelFormat), uint8_t(pixelFormat >> 8), uint8_t(pixels.size()),
                         uint8_t(pixels.size() >> 8)});
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

}  // namespace

// Channels are widened by shifting alone: green 63 in 0x07E0 becomes 63 << 2 = 0xFC, not 0xFF.
// 0x4444 repeats each nibble instead, so alpha 8 becomes 0x88. The transparency flag reports an
// alpha below 0xFF, while the alpha flag reports only the values strictly between 0 and 0xFF.
TEST(SpritePaletteColours, EveryFormatAndItsTransparency) {
  const struct {
    jint format;
    uint32_t raw;
    uint32_t argb;
    bool transparency;
    bool alpha;
  } cases[] = {
      {0x6505, 0xF81F, 0x00FF00FF, true, false},  // the key reads as transparent magenta
      {0x6505, 0x07E0, 0xFF00FC00, false, false},
      {0x6505, 0xFFFF, 0xFFF8FCF8, false, false},
      {0x4444, 0x8F00, 0x88FF0000, true, true},
      {0x4444, 0xF12F, 0xFF1122FF, false, false},
      {0x4444, 0x0FFF, 0x00FFFFFF, true, false},
      {0x5515, 0xFC00, 0xFFF80000, false, false},
      {0x5515, 0x7C1F, 0x00FF00FF, true, false},  // 0x00F800F8 is stored as magenta
      {0x5515, 0x001F, 0x000000F8, true, false},
      {0x8888, 0x80112233, 0x80112233, true, true},
      {0x8888, 0xFF112233, 0xFF112233, false, false},
      {0x8888, 0x00112233, 0x00112233, true, false},
  };
  for (const auto& c : cases) {
    // Both start false in each round, so a flag raised by one colour cannot carry over into the
    // next case.
    bool transparency = false, alpha = false;
    EXPECT_EQ(uint32_t(sprite_detail::convertColour(c.format, c.raw, &transparency, &alpha)), c.argb)
        << std::hex << c.format << " " << c.raw;
    EXPECT_EQ(transparency, c.transparency) << std::hex << c.format << " " << c.raw;
    EXPECT_EQ(alpha, c.alpha) << std::hex << c.format << " " << c.raw;
  }
  // The kit's encoder gives values that read back as the colour.
  const struct {
    uint16_t format;
    uint32_t colour;
  } exact[] = {{0x6505, 0xFFF8FCF8}, {0x6505, 0x00FF00FF}, {0x4444, 0xFF55AA33},
               {0x5515, 0xFFF8F8F8}, {0x5515, 0x00FF00FF}, {0x8888, 0x80F8FC01}};
  // These colours have channels that their format can hold exactly, such as 0x55 in 0x4444 or 0xF8
  // in 5 bits. Others would be rounded and fail the comparison.
  for (auto [format, colour] : exact) {
    Bytes b = encodePaletteColour(format, colour);
    // Colours are stored low byte first, in 4 bytes for 0x8888 and 2 for the rest. The top byte is
    // widened before the shift because a value of 0x80 or more would not fit a signed int after <<
    // 24.
    uint32_t raw = b.size() == 4 ? uint32_t(b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24) : uint32_t(b[0] | b[1] << 8);
    bool t = false, a = false;
    EXPECT_EQ(uint32_t(sprite_detail::convertColour(format, raw, &t, &a)), colour) << std::hex << format << " " << colour;
  }
}

// Loads whole sprites for the block's normal and special forms, then calls readPalettes directly
// to check the position it returns.
TEST_F(SpriteTest, PaletteBlockOfALoadedSprite) {
  startRuntime();
  // Two 0x4444 palettes of 2 colours: the flags follow the colours.
  bool ok = false;
  Bsprite* s = loadBytes(spriteWithBlock(0x4444, 2, 2, {0x00, 0x8F, 0xFF, 0xFF, 0x0F, 0xF0, 0x00, 0xF0}, 0x1600, 1, 1,
                                         {0x10}),
                         &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(s->m_paletteCount, 2);
  EXPECT_EQ(s->m_paletteColors, 2);
  // The bytes 00 8F are 0x8F00, alpha nibble 8 and red nibble 15, so 0x88FF0000. FF FF is opaque
  // white, which is -1 as a signed value.
  EXPECT_EQ(values(static_cast<IntArray*>(s->m_palettes->get(0))), (std::vector<int32_t>{jint(0x88FF0000), -1}));
  // One half-transparent colour in palette 0 raises both flags for the whole sprite, although
  // palette 1 is fully opaque.
  EXPECT_EQ(s->m_hasTransparency, 1);
  EXPECT_EQ(s->m_hasAlpha, 1);
  EXPECT_EQ(uint16_t(s->m_pixelFormat), 0x1600);
  EXPECT_EQ(values(s->m_moduleDataOffset), std::vector<int32_t>{0});

  // An unknown palette format: zero colours, no colour bytes consumed.
  s = loadBytes(spriteWithBlock(0x1234, 3, 4, {}, 0x27F1, 1, 1, {0x01}), &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(values(static_cast<IntArray*>(s->m_palettes->get(2))), std::vector<int32_t>(4, 0));
  // This value comes out right only if the reader went straight from the colour count to the pixel
  // format; skipping 2 bytes for each colour would have taken it from elsewhere.
  EXPECT_EQ(uint16_t(s->m_pixelFormat), 0x27F1);

  // 0 colours means 256; with 0x64F0 that is 8 index bits.
  s = loadBytes(spriteWithBlock(0x6505, 1, 0, Bytes(512, 0), 0x64F0, 1, 1, {0x00}), &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(s->m_paletteColors, 256);
  EXPECT_EQ(s->m_indexBits, 8);
  EXPECT_EQ(s->m_indexMask, 255);
  // 1 colour: width 0, mask 0, so each byte b is b + 1 pixels of colour 0.
  s = loadBytes(spriteWithBlock(0x6505, 1, 1, {0xE0, 0x07}, 0x64F0, 5, 1, {0x02, 0x01}), &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(s->m_indexBits, 0);
  EXPECT_EQ(s->m_indexMask, 0);
  ASSERT_NE(s->decodeModule(0), nullptr);
  EXPECT_EQ(work(5), std::vector<uint32_t>(5, 0xFF00FC00));
  // 0xA256 marks both kinds of transparency.
  s = loadBytes(spriteWithBlock(0x6505, 1, 1, {0xE0, 0x07}, 0xA256, 1, 1, {0x01, 0x00, 0x80}), &ok);
  // The one colour, 0x07E0, is opaque, so both flags come from the pixel format: its pixels bring
  // their own alpha stream.
  EXPECT_EQ(s->m_hasTransparency, 1);
  EXPECT_EQ(s->m_hasAlpha, 1);

  // readPalettes on its own: unchanged position without the flag, the end
  // of the block with it.
  Bytes data = spriteWithBlock(0x8888, 1, 1, {1, 2, 3, 0xFF}, 0x1600, 1, 1, {0x00});
  Bsprite* t = newSprite();
  ByteArray* array = byteArray(data);
  // The sprite's flags do not have 0x1000000 yet, so the position passed in comes straight back.
  EXPECT_EQ(t->readPalettes(6, array), 6);
  // load normally fills in both fields before the block is read. The count matters because the
  // block holds one data size for each module.
  t->m_flags = 0x1000000;
  t->m_moduleCount = 1;
  // Counted back from the end: 4 bytes of format, count and colours, 4 of the single 0x8888
  // colour, 2 of pixel format, 2 of data size and 1 pixel byte.
  const jint blockAt = jint(data.size() - 4 - 4 - 2 - 2 - 1);
  EXPECT_EQ(t->readPalettes(blockAt, array), jint(data.size()));
  EXPECT_EQ(values(static_cast<IntArray*>(t->m_palettes->get(0))), std::vector<int32_t>{jint(0xFF030201)});
}

// Expected pixels are worked out by hand from the encodings. In 0x27F1, 0x83 means 3 pixels of the
// next index and a byte below 0x80 is one index; in 0x56F2 the high bit marks literals instead, so
// 02 07 is a run and 83 starts three indices. In 0xA256 the alphas follow the colours, and FE 02
// 80 stands for two alphas of 0x80. The packed formats fill each byte from its high bits.
TEST_F(SpriteTest, DecodersWriteTheirPixels) {
  startRuntime();
  const std::vector<uint32_t> p = testPalette();
  const struct {
    const char* what;
    uint16_t format;
    uint16_t w, h;
    Bytes data;
    std::vector<uint32_t> pixels;
  } cases[] = {
      {"0x27F1 run 83 05 02", 0x27F1, 4, 1, {0x83, 0x05, 0x02}, {p[5], p[5], p[5], p[2]}},
      {"0x56F2 run and literals", 0x56F2, 5, 1, {0x02, 0x07, 0x83, 0x01, 0x02, 0x03}, {p[7], p[7], p[1], p[2], p[3]}},
      {"0xA256 colours then alphas", 0xA256, 3, 1, {0x03, 0x01, 0xFE, 0x02, 0x80, 0x40},
       {0x80100001, 0x80100001, 0x40100001}},
      // 1 bit: 3 x 3 reads 2 bytes and writes all 16 pixels.
      {"0x0200 3 x 3", 0x0200, 3, 3, {0xA5, 0x80},
       {p[1], p[0], p[1], p[0], p[0], p[1], p[0], p[1], p[1], p[0], p[0], p[0], p[0], p[0], p[0], p[0]}},
      {"0x0400", 0x0400, 3, 1, {0x1B}, {p[0], p[1], p[2], p[3]}},
      {"0x1600", 0x1600, 3, 1, {0xF1, 0x20}, {p[15], p[1], p[2], p[0]}},
      {"0x64F0 with 16 colours", 0x64F0, 5, 1, {0x35, 0x0E}, {p[5], p[5], p[5], p[5], p[14]}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The loaded module is only a blank of the right format: it supplies the palette and the index
    // width, and the bytes under test go to decodeModulePixels directly.
    Bsprite* s = loadSprite(imageSprite({{c.w, c.h}}, {std::vector<uint8_t>(size_t(c.w) * c.h, 0)}, c.format));
    ASSERT_TRUE(s->decodeModulePixels(byteArray(c.data), 0, c.w, c.h));
    EXPECT_EQ(work(c.pixels.size()), c.pixels);
  }
  // A format without a decoder writes nothing and succeeds.
  Bsprite* s = loadSprite(imageSprite({{2, 1}}, {{0, 0}}, 0x1600));
  // The field is a signed 16-bit value, so formats from 0x8000 up are cast on the way in and back
  // to uint16_t when compared. It is changed after loading, so the load itself sees a known
  // format.
  s->m_pixelFormat = jshort(0xA640);
  (*ASprite::s_workBuffer)[0] = 1234;
  EXPECT_TRUE(s->decodeModulePixels(byteArray({0xFF}), 0, 2, 1));
  EXPECT_EQ((*ASprite::s_workBuffer)[0], 1234);
  EXPECT_EQ(getPendingException(), nullptr);
}

TEST_F(SpriteTest, KitEncodingsDecodeBackToTheirIndices) {
  startRuntime();
  // The fixed seed makes the picture the same in every run; taking remainders of the raw numbers
  // avoids library distributions, whose results may differ between platforms.
  std::mt19937 rng(5);
  for (uint16_t format : {0x0200, 0x0400, 0x1600, 0x27F1, 0x56F2, 0x64F0, 0xA256}) {
    SCOPED_TRACE(format);
    const int colours = format == 0x0200 ? 2 : format == 0x0400 ? 4 : format == 0x1600 || format == 0x64F0 ? 16 : 200;
    // 37 x 23 is 851 pixels, a multiple of neither 8, 4 nor 2, so the last byte of each packed
    // format is only partly used. At 1 bit the decoder writes 856 pixels and the first 851 are
    // compared.
    const uint16_t w = 37, h = 23;
    std::vector<uint8_t> indices(size_t(w) * h), alphas(indices.size());
    for (size_t i = 0; i < indices.size(); ++i) {
      // Runs of a few pixels, as pictures have.
      indices[i] = i > 0 && rng() % 3 ? indices[i - 1] : uint8_t(rng() % unsigned(colours));
      alphas[i] = i > 0 && rng() % 2 ? alphas[i - 1] : uint8_t(rng());
    }
    SpriteSource src = imageSprite({{w, h}}, {indices}, format, {testPalette(size_t(colours))});
    // Replaces the data that imageSprite made, because only this call passes the alphas on.
    src.palettes.moduleData[0] = encodePixels(format, indices, colours, alphas);
    Bsprite* s = loadSprite(src);
    ASSERT_NE(s->decodeModule(0), nullptr);
    std::vector<uint32_t> got = work(indices.size());
    for (size_t i = 0; i < indices.size(); ++i) {
      // Colour i of the test palette is 0xFF100000 + i, so a decoded pixel shows which index it
      // came from. For 0xA256 the pixel's own alpha replaces the palette's 0xFF.
      uint32_t want = 0xFF100000u + indices[i];
      if (format == 0xA256) want = (want & 0xFFFFFF) | uint32_t(alphas[i]) << 24;
      ASSERT_EQ(got[i], want) << "pixel " << i;
    }
  }
}

// Each case breaks one rule. 256 x 161 is 41216 pixels, over the 40960 limit, and its data are
// complete so that nothing else is wrong. Index 0x10 is the first one past 16 colours; the low
// bits of 0x16 give index 6 in a palette of 5. Five 4-bit pixels need 3 bytes and get 2.
TEST_F(SpriteTest, DamagedModulesFailToDecode) {
  startRuntime();
  const struct {
    const char* what;
    uint16_t format;
    uint16_t w, h;
    Bytes data;
    size_t colours;
    const char* reason;
  } cases[] = {
      {"larger than the work buffer", 0x0200, 256, 161, Bytes(256 * 161 / 8, 0), 2,
       "exceeds the 40960-pixel work buffer"},
      {"index beyond the palette", 0x27F1, 2, 1, {0x01, 0x10}, 16, "a colour index beyond the palette"},
      {"4-bit index beyond the palette", 0x1600, 2, 1, {0x1F}, 8, "a colour index beyond the palette"},
      {"packed-run index beyond the palette", 0x64F0, 2, 1, {0x16}, 5, "a colour index beyond the palette"},
      {"run colour missing", 0x56F2, 4, 1, {0x04}, 16, "the module's data end early"},
      {"packed data too short", 0x1600, 5, 1, {0x11, 0x11}, 16, "the module's data end early"},
      {"alpha stream missing", 0xA256, 2, 1, {0x02, 0x01}, 16, "the module's data end early"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Several cases expect the same reason, so text left from an earlier one would satisfy a later
    // check.
    log.clear();
    SpriteSource src = imageSprite({{c.w, c.h}}, {{}}, c.format, {testPalette(c.colours)});
    src.palettes.moduleData[0] = c.data;
    src.flags |= 0x80;  // 32-bit data sizes
    Bsprite* s = loadSprite(src);
    EXPECT_EQ(s->decodeModule(0), nullptr);
    EXPECT_TRUE(log.contains(c.reason));
  }
  // A module of exactly the buffer's size decodes.
  Bsprite* s = loadSprite(imageSprite({{256, 160}}, {std::vector<uint8_t>(256 * 160, 1)}, 0x0200));
  EXPECT_NE(s->decodeModule(0), nullptr);
  // A run longer than the module stops at its last pixel.
  s = loadSprite(imageSprite({{4, 1}}, {{0, 0, 0, 0}}, 0x27F1));
  (*ASprite::s_workBuffer)[4] = 77;
  // 0x8A asks for 10 pixels in a module of 4. The 77 placed at index 4 would be overwritten if the
  // run went on.
  EXPECT_TRUE(s->decodeModulePixels(byteArray({0x8A, 0x01}), 0, 4, 1));
  EXPECT_EQ(work(5), (std::vector<uint32_t>{0xFF100001, 0xFF100001, 0xFF100001, 0xFF100001, 77}));
  // No palette: nothing, and no complaint.
  Bsprite* bare = newSprite();
  log.clear();
  EXPECT_FALSE(bare->decodeModulePixels(byteArray({0}), 0, 1, 1));
  EXPECT_EQ(bare->decodeModule(0), nullptr);
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(getPendingException(), nullptr);
}

TEST_F(SpriteTest, PaletteOperations) {
  startRuntime();
  const std::vector<uint32_t> colours = {0xFF102030, 0x80405060, 0x00708090, 0xFFFF00FF};
  Bsprite* s = loadSprite(imageSprite({{1, 1}}, {{0}}, 0x1600, {colours, colours, {0x11AA0000, 0x22BB0000, 0, 0}}));
  // Reads the palette anew at each call, so the result shows the colours as the last operation
  // left them.
  auto palette = [&](jint p) {
    std::vector<uint32_t> v;
    for (int32_t c : values(static_cast<IntArray*>(s->m_palettes->get(p)))) v.push_back(uint32_t(c));
    return v;
  };
  s->setPalette(2);
  EXPECT_EQ(s->m_currentPalette, 2);
  s->setPalette(3);  // equal to the count: kept
  s->setPalette(-1);
  EXPECT_EQ(s->m_currentPalette, 2);

  s->setPaletteAlpha(0, 0x80, 0, 1);  // scale every alpha
  // Scaling multiplies by the argument and drops the low 8 bits: 0xFF * 0x80 >> 8 is 0x7F and 0x80
  // * 0x80 >> 8 is 0x40.
  EXPECT_EQ(palette(0), (std::vector<uint32_t>{0x7F102030, 0x40405060, 0x00708090, 0x7FFF00FF}));
  s->setPaletteAlpha(1, 0x33, 1, 0);  // visible colours only
  // Not visible here means alpha 0 or magenta, even opaque magenta: the last two colours keep
  // their values.
  EXPECT_EQ(palette(1), (std::vector<uint32_t>{0x33102030, 0x33405060, 0x00708090, 0xFFFF00FF}));
  s->setPaletteAlpha(1, 0x44, 0, 0);  // every colour
  EXPECT_EQ(palette(1), (std::vector<uint32_t>{0x44102030, 0x44405060, 0x44708090, 0x44FF00FF}));

  s->m_hasTransparency = 0;
  s->tintPalette(2, 0x123456);
  EXPECT_EQ(s->m_hasTransparency, 1);
  // The entries with some alpha take the tint's colour and alpha 0, while the zero entries stay
  // zero. The flag cleared above must come back because transparent colours are now present.
  EXPECT_EQ(palette(2), (std::vector<uint32_t>{0x00123456, 0x00123456, 0, 0}));

  Bsprite* t = loadSprite(imageSprite({{1, 1}}, {{0}}, 0x1600, {colours, {0xFF7F0000, 0xFF200000, 0xFF300000, 0}}));
  // Palette 1 serves as a table of alphas kept in its red bytes: 0xFF7F0000 gives colour 0 of
  // palette 0 an alpha of 0x7F.
  t->alphaFromPalette(0, 1);
  EXPECT_EQ(t->m_hasAlpha, 1);
  IntArray* p0 = static_cast<IntArray*>(t->m_palettes->get(0));
  EXPECT_EQ(uint32_t((*p0)[0]), 0x7F102030u);
  EXPECT_EQ(uint32_t((*p0)[1]), 0x20405060u);
  EXPECT_EQ(uint32_t((*p0)[2]), 0x00708090u);  // transparent colours stay
  EXPECT_EQ(uint32_t((*p0)[3]), 0xFFFF00FFu);  // so does magenta

  log.clear();
  // This sprite has palettes 0 and 1 only. Both calls must log and return without leaving an
  // exception pending.
  t->setPaletteAlpha(2, 0, 0, 0);
  t->tintPalette(5, 0);
  EXPECT_TRUE(log.contains("Bsprite::setPaletteAlpha: the sprite has no palette 2"));
  EXPECT_TRUE(log.contains("Bsprite::tintPalette: the sprite has no palette 5"));
  EXPECT_EQ(getPendingException(), nullptr);
}
