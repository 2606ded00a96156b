/*
 * Tests loading a sprite from its bytes, the accessors over the loaded tables, and creating and
 * unloading sprites. Most cases describe a sprite as a SpriteSource, let the kit's writer turn it
 * into bytes and compare the loaded fields; a few patch or build the bytes by hand to reach forms
 * outside the writer's usual output. The sections come in a fixed order (modules, frame modules,
 * collision rectangles if flagged, frames, animation frames, animations, then palettes if
 * flagged), and flags choose the field widths. A failed load must leave the sprite empty and name
 * its reason in the log. The frame measurer and the tables of ASprite are shared, so a test that
 * swaps the measurer has to put it back.
 */
#include "gamelib/sprite.h"

#include "gamelib/sprite_fixture.h"
#include "runtime/application.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the four values out, because the tests reuse one array for successive queries.
std::vector<int32_t> rectOf(IntArray* r) { return {(*r)[0], (*r)[1], (*r)[2], (*r)[3]}; }

// lead, flags, then five empty sections.
Bytes emptySections(uint32_t flags) {
  // The ten zeros are five 16-bit counts: modules at byte 6, then frame modules, frames, animation
  // frames and animations. Tests patch or cut the bytes by these positions.
  return {0, 0, uint8_t(flags), uint8_t(flags >> 8), uint8_t(flags >> 16), uint8_t(flags >> 24),
          0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

}  // namespace

// The transform tables turn one transform index into another, so they must agree with each other:
// either flip applied twice gives the index back (4 to 6 to 4 for X), and four rotations do too
// (0, 4, 3, 7, 0).
TEST_F(SpriteTest, ClassInitialiserSetsTheSharedTables) {
  startRuntime();
  EXPECT_EQ(ASprite::s_gcAroundLoads, 1);
  EXPECT_EQ(values(ASprite::s_transformFlipX), (std::vector<int32_t>{1, 0, 3, 2, 6, 7, 4, 5}));
  EXPECT_EQ(values(ASprite::s_transformFlipY), (std::vector<int32_t>{2, 3, 0, 1, 5, 4, 7, 6}));
  EXPECT_EQ(values(ASprite::s_transformRotate), (std::vector<int32_t>{4, 5, 6, 7, 3, 2, 1, 0}));
  // Index 1 is 0 flipped in X and becomes 2, MIDP's mirror; index 4 is 0 rotated once and becomes
  // 5, its rotation by 90 degrees.
  EXPECT_EQ(values(ASprite::s_transformToMidp), (std::vector<int32_t>{0, 2, 1, 3, 5, 7, 4, 6}));
  // The minimum starts at the largest int and the maximum at the smallest, so the first point
  // measured can replace both.
  EXPECT_EQ(ASprite::s_measureMinX, 0x7FFFFFFF);
  EXPECT_EQ(ASprite::s_measureMaxY, jint(0x80000000u));
  EXPECT_EQ(ASprite::s_textStart, -1);
  EXPECT_EQ(ASprite::s_textEnd, -1);
  EXPECT_EQ(ASprite::s_textLimit, -1);
  ASSERT_NE(ASprite::s_rect, nullptr);
  EXPECT_EQ(ASprite::s_rect->m_length, 4);
  // Values above 0x7F are negative in a signed byte, so the mask is needed to compare with 0x82,
  // the last byte of the IEND chunk's checksum.
  EXPECT_EQ(values(ASprite::s_pngIendChunk).back() & 0xFF, 0x82);

  Bsprite* s = newSprite();
  EXPECT_EQ(s->m_cachePool, -1);
  EXPECT_EQ(s->m_stampPalette, -1);
  EXPECT_EQ(s->m_stamp, -1);
  EXPECT_EQ(s->m_textScale, -1);
}

TEST_F(SpriteTest, EmptyAndNegativeCountsGiveEmptySections) {
  startRuntime();
  bool ok = false;
  Bsprite* s = loadBytes(emptySections(0), &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(s->m_moduleCount, 0);
  EXPECT_EQ(s->getFrameCount(), 0);
  EXPECT_EQ(s->m_animFirstFrame, nullptr);
  EXPECT_EQ(s->m_remapTables, nullptr);
  EXPECT_EQ(s->m_palettes, nullptr);

  // A module count of 0x8000 or more: the count alone, stored negative.
  Bytes b = emptySections(0x1000000);
  // Bytes 6 and 7 are the module count, low byte first, so this is 0x8000. The palette flag is set
  // though no block follows; the load succeeds because reading stops at the negative count.
  b[6] = 0x00;
  b[7] = 0x80;
  s = loadBytes(b, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(s->m_moduleCount, -32768);
  EXPECT_EQ(s->m_moduleKind, nullptr);
  EXPECT_EQ(s->m_palettes, nullptr);
  EXPECT_EQ(s->m_remapTables, nullptr);
  // A null array does nothing.
  EXPECT_TRUE(s->load(nullptr, 0));
}

// Flag 0x10 stores module sizes in 16 bits and flag 0x20 stores a position for each module. All
// four combinations must give the same kinds, colours and parameters, since a wrong field width
// would shift the modules that follow.
TEST_F(SpriteTest, ModulesOfEveryMarkerUnderEachFlagVariant) {
  startRuntime();
  for (uint32_t flags : {0u, 0x10u, 0x20u, 0x30u}) {
    SCOPED_TRACE(flags);
    const bool wide = flags & 0x10;
    SpriteSource src;
    src.flags = flags;
    // 300 and 1000 do not fit a byte, so the wide variants show that the high bytes are read too.
    SpriteModule img = SpriteModule::image(wide ? 300 : 200, wide ? 1000 : 6);
    img.x = 3;
    img.y = -4;
    src.modules = {img,
                   SpriteModule::rect(0x80112233, 7, 8),
                   SpriteModule::rect(0xFF445566, 9, 10, true),
                   SpriteModule::box(11, 12),
                   SpriteModule::arc(0x01020304, 13, 14, 30, -90),
                   SpriteModule::arc(0x05060708, 15, 16, 45, 180, true),
                   SpriteModule::triangle(0x0A0B0C0D, 1, 2, -3, 4),
                   SpriteModule::triangle(0x0E0F1011, 5, 6, 7, 8, true)};
    Bsprite* s = loadSprite(src);
    ASSERT_EQ(s->m_moduleCount, 8);
    // The variants made with a final true get the next kind up: 1 and 2 for rectangles, 3 and 4
    // for arcs, 6 and 7 for triangles. A box is 5 and has no colour.
    EXPECT_EQ(values(s->m_moduleKind), (std::vector<int32_t>{0, 1, 2, 5, 3, 4, 6, 7}));
    EXPECT_EQ(values(s->m_moduleColor), (std::vector<int32_t>{0, jint(0x80112233), jint(0xFF445566), 0, 0x01020304,
                                                              0x05060708, 0x0A0B0C0D, 0x0E0F1011}));
    EXPECT_EQ(s->getModuleWidth(0), wide ? 300 : 200);
    EXPECT_EQ(s->getModuleHeight(0), wide ? 1000 : 6);
    EXPECT_EQ(s->getModuleWidth(3), 11);
    EXPECT_EQ(s->getModuleHeight(6), 0);  // triangles have no size
    if (flags & 0x20) {
      ASSERT_NE(s->m_moduleX, nullptr);
      EXPECT_EQ((*s->m_moduleX)[0], 3);
      EXPECT_EQ((*s->m_moduleY)[0], -4);
    } else {
      EXPECT_EQ(s->m_moduleX, nullptr);
    }
    EXPECT_EQ(values(s->m_moduleParams), (std::vector<int32_t>{30, -90, 45, 180, 1, 2, -3, 4, 5, 6, 7, 8}));
    // Pairs of a module and the start of its values in m_moduleParams: arcs take 2 values and
    // triangles 4, so module 6 starts at 4 and module 7 at 8. findModuleParams looks a module up
    // here and gives -1 for one without values, such as rectangle 1.
    EXPECT_EQ(values(s->m_moduleParamIndex), (std::vector<int32_t>{4, 0, 5, 2, 6, 4, 7, 8}));
    EXPECT_EQ(s->findModuleParams(6), 4);
    EXPECT_EQ(s->findModuleParams(1), -1);
    ASSERT_NE(s->m_remapTables, nullptr);
    EXPECT_EQ(s->m_remapTables->m_length, 16);
    EXPECT_EQ(s->m_currentRemap, -1);
  }
}

// Runs the same structure with both wide flags off and on, using values near the edge of what each
// width holds.
TEST_F(SpriteTest, FrameModulesFramesAndAnimationsInBothWidths) {
  startRuntime();
  for (uint32_t flags : {0u, 0x400u | 0x40000u}) {
    SCOPED_TRACE(flags);
    const bool wide = flags != 0;
    SpriteSource src;
    src.flags = flags;
    // The table has to be this long because the loader refuses a frame module whose module is not
    // in it, and 299 is used below to need more than 8 bits.
    for (int i = 0; i < 300; ++i) src.modules.push_back(SpriteModule::box(uint16_t(i % 7), 2));
    src.frameModules = {{299, int16_t(wide ? -300 : -100), 5, 5}, {1, 2, 3, 0}, {256, 7, int16_t(wide ? 1000 : 100), 8}};
    // Frame 0 has no frame modules: 4 bytes, then frame 1 must still read.
    src.frames = {{0, 0, 0, {0, 0, 0, 0}},
                  {3, 0, 0, {int16_t(wide ? -300 : -5), 6, uint16_t(wide ? 40000 : 200), 9}}};
    std::vector<SpriteAnimFrame> aframes;
    for (int i = 0; i < 200; ++i) aframes.push_back({uint16_t(i % 2), uint8_t(i), int16_t(wide ? -1000 : -7), 9, 3});
    src.animFrames = aframes;
    // Each entry is a frame count and a first animation frame. The second animation reuses frame
    // 199, the last of the first, so ranges may overlap.
    src.anims = {{200, 0, }, {1, 199}};
    Bsprite* s = loadSprite(src);
    EXPECT_EQ(s->getFrameCount(), 2);
    EXPECT_EQ(s->getFrameModuleId(1, 0), 299);
    EXPECT_EQ(s->getFrameModuleX(1, 0), wide ? -300 : -100);
    EXPECT_EQ(s->getFrameModuleY(1, 2), wide ? 1000 : 100);
    EXPECT_EQ(s->getFrameModuleId(1, 2), 256);
    EXPECT_EQ(s->getFrameX(1), wide ? -300 : -5);
    EXPECT_EQ(s->getFrameY(1), 6);
    // Widths are read as unsigned while positions are signed: 200 would be negative in a signed
    // byte and 40000 in a signed 16-bit value, yet -5 and -300 stay negative.
    EXPECT_EQ(s->getFrameWidth(1), wide ? 40000 : 200);
    EXPECT_EQ(s->getFrameHeight(1), 9);
    EXPECT_EQ(s->getAnimFrameCount(0), 200);
    EXPECT_EQ(s->getAnimFrameCount(1), 1);
    EXPECT_EQ((*s->m_animFirstFrame)[1], 199);
    EXPECT_EQ((*s->m_aframeX)[5], wide ? -1000 : -7);
    // Times are kept in signed bytes, so 150 is stored as -106 and needs the mask.
    EXPECT_EQ((*s->m_aframeTime)[150] & 0xFF, 150);
    EXPECT_EQ((*s->m_aframeFlags)[0], 3);
    EXPECT_EQ(getPendingException(), nullptr);
    // The accessors test their indices.
    EXPECT_EQ(s->getFrameX(2), 0);
    EXPECT_NE(getPendingException(), nullptr);
    // Without this the next round would still find the exception at its own check for none.
    clearPendingException();
  }
}

TEST_F(SpriteTest, AFrameWithoutModulesTakesFourBytesOrFive) {
  startRuntime();
  for (uint32_t flags : {0u, 0x8000u}) {
    SCOPED_TRACE(flags);
    Bytes b = emptySections(flags);
    b.resize(10);  // lead, flags, no modules, no frame modules
    if (flags) b.insert(b.end(), {0, 0});  // an empty collision block
    // The 0x1234 lies far outside the empty frame module table. It is accepted and kept because a
    // frame with no modules refers to none.
    b.insert(b.end(), {1, 0, 0, 0, 0x34, 0x12});  // one frame: 0 modules, first 0x1234
    if (flags) b.push_back(0);                      // its rectangle count
    b.insert(b.end(), {0xFB, 7, 200, 9});           // its box
    // The same goes for the empty animation: its first frame 0x4321 is kept unchecked.
    b.insert(b.end(), {0, 0, 1, 0, 0, 0, 0x21, 0x43});  // no animation frames; one empty animation
    bool ok = false;
    Bsprite* s = loadBytes(b, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(s->getFrameCount(), 1);
    EXPECT_EQ((*s->m_frameFirstModule)[0], 0x1234);
    EXPECT_EQ(s->getFrameX(0), -5);
    EXPECT_EQ(s->getFrameWidth(0), 200);
    EXPECT_EQ((*s->m_animFirstFrame)[0], 0x4321);
    // One byte fewer cannot be a whole sprite.
    b.pop_back();
    loadBytes(b, &ok);
    EXPECT_FALSE(ok);
  }
}

// A mirrored rectangle is reflected about the frame's origin: bit 1 turns x into -x - width and
// bit 2 turns y into -y - height. Flag 0x8000 brings the collision data in; the second round adds
// 0x400 and must give the same results.
TEST_F(SpriteTest, CollisionRectanglesMirrorAndIndex) {
  startRuntime();
  for (uint32_t flags : {0x8000u, 0x8400u}) {
    SCOPED_TRACE(flags);
    SpriteSource src;
    src.flags = flags;
    src.modules = {SpriteModule::box(4, 4)};
    src.frameModules = {{0, 0, 0, 0}};
    src.collisionRects = {{2, 3, 4, 5}, {-1, -2, 10, 20}, {0, 0, 1, 1}};
    src.frames = {{1, 0, 2, {}}, {1, 0, 0, {}}, {1, 0, 1, {}}};
    src.animFrames = {{2, 1, 10, 20, 1}};
    src.anims = {{1, 0}};
    Bsprite* s = loadSprite(src);
    // Running totals of the counts 2, 0 and 1, with one entry more than there are frames. Frame i
    // owns the rectangles from entry i up to entry i + 1, so equal neighbours mean none.
    EXPECT_EQ(values(s->m_frameFirstCollision), (std::vector<int32_t>{0, 2, 2, 3}));
    IntArray* r = IntArray::create(4);
    // Mirror 3 applies both bits to {2, 3, 4, 5}: x is -2 - 4 = -6 and y is -3 - 5 = -8.
    s->getFrameCollisionRect(0, 0, r, 3);
    EXPECT_EQ(rectOf(r), (std::vector<int32_t>{-6, -8, 4, 5}));
    s->getFrameCollisionRect(0, 1, r, 0);
    EXPECT_EQ(rectOf(r), (std::vector<int32_t>{-1, -2, 10, 20}));
    s->getFrameCollisionRect(0, 2, r, 0);  // beyond the frame's two
    EXPECT_EQ(rectOf(r), (std::vector<int32_t>{0, 0, 0, 0}));
    s->getFrameCollisionRect(1, 0, r, 0);  // a frame with none
    EXPECT_EQ(rectOf(r), (std::vector<int32_t>{0, 0, 0, 0}));
    s->getFrameCollisionRect(2, 0, r, 2);
    EXPECT_EQ(rectOf(r), (std::vector<int32_t>{0, -1, 1, 1}));
    // The animation frame's own mirror (1) cancels the caller's.
    s->getAnimFrameCollisionRect(0, 0, 0, r, 1, 0);
    EXPECT_EQ(rectOf(r), (std::vector<int32_t>{0, 0, 1, 1}));
    // Now only the animation frame's own mirror applies, giving x = -0 - 1 = -1. The last argument
    // of 1 adds that frame's offset of 10 and 20, which the call above left out.
    s->getAnimFrameCollisionRect(0, 0, 0, r, 0, 1);
    EXPECT_EQ(rectOf(r), (std::vector<int32_t>{-1 + 10, 0 + 20, 1, 1}));
    EXPECT_EQ(getPendingException(), nullptr);
  }
  // Without collision data the rectangle is left alone.
  SpriteSource plain;
  plain.modules = {SpriteModule::box(4, 4)};
  plain.frameModules = {{0, 0, 0, 0}};
  plain.frames = {{1, 0, 0, {}}};
  Bsprite* s = loadSprite(plain);
  IntArray* r = IntArray::create(4);
  (*r)[0] = 77;
  // This differs from a frame with no rectangles in a sprite that has collision data, where the
  // rectangle is set to zeros.
  s->getFrameCollisionRect(0, 0, r, 3);
  EXPECT_EQ((*r)[0], 77);
}

namespace {

void measureForTest(Bsprite*, IntArray* rect, jint frame) {
  (*rect)[0] = frame;
  (*rect)[1] = -frame;
  (*rect)[2] = frame + 300;
  (*rect)[3] = -frame + 10;
}

}  // namespace

// With flag 0x1000 the loader asks the installed measurer for each frame's box; 0x400 as well
// keeps the boxes in 16 bits.
TEST_F(SpriteTest, MeasuredFramesTakeTheirBoxesFromThePainter) {
  startRuntime();
  SpriteSource src;
  src.modules = {SpriteModule::box(4, 4)};
  src.frameModules = {{0, 0, 0, 0}};
  src.frames = {{1, 0, 0, {}}, {1, 0, 0, {}}};
  src.flags = 0x1400;
  // The painter's own measuring: a 4 x 4 module at (0, 0) covers screen x
  // 476..480 and y 0..4.
  Bsprite* s = loadSprite(src);
  EXPECT_EQ(values(s->m_frameRects), (std::vector<int32_t>{476, 0, 4, 4, 476, 0, 4, 4}));

  // The measurer is shared by the whole class, so it is saved here and restored at the end for
  // later tests. The checks in between are EXPECT, which does not leave the test early on failure.
  const ASprite::FrameMeasurer painter = ASprite::frameMeasurer();
  ASprite::setFrameMeasurer(nullptr);
  src.flags = 0x1000;
  s = loadSprite(src);
  EXPECT_TRUE(log.contains("no sprite painter is installed"));
  // With no measurer the two frames still get boxes, all zero, and the log is the only sign.
  EXPECT_EQ(values(s->m_frameRects), std::vector<int32_t>(8, 0));

  // Byte boxes keep the low 8 bits of what is measured.
  ASprite::setFrameMeasurer(measureForTest);
  s = loadSprite(src);
  // 300 is 0x12C, whose low byte is 44. The y of -1 survives because positions are signed.
  EXPECT_EQ(values(s->m_frameRects), (std::vector<int32_t>{0, 0, 300 - 256, 10, 1, -1, 300 - 256, 10}));
  src.flags = 0x1400;
  s = loadSprite(src);
  EXPECT_EQ(values(s->m_frameRects), (std::vector<int32_t>{0, 0, 300, 10, 1, -1, 300, 10}));
  EXPECT_EQ(s->getFrameWidth(1), 300);
  ASprite::setFrameMeasurer(painter);
}

// One small sprite that uses each section serves as the base. It is damaged by cutting it short at
// every length, by patching bytes, or by changing one field of its source.
TEST_F(SpriteTest, DataThatBreakTheRulesFailToLoad) {
  startRuntime();
  SpriteSource good;
  good.flags = 0x8000;
  good.modules = {SpriteModule::image(2, 2), SpriteModule::box(3, 3)};
  good.frameModules = {{1, 0, 0, 0}, {0, 1, 1, 0}};
  good.collisionRects = {{1, 1, 1, 1}};
  good.frames = {{2, 0, 1, {0, 0, 3, 3}}};
  good.animFrames = {{0, 5, 0, 0, 0}};
  good.anims = {{1, 0}};
  const Bytes full = writeSprite(good);
  // Every strict prefix is cut inside a section.
  for (size_t n = 0; n < full.size(); ++n) {
    bool ok = true;
    Bsprite* s = loadBytes(Bytes(full.begin(), full.begin() + long(n)), &ok);
    EXPECT_FALSE(ok) << n << " bytes";
    // Some tables were already filled when a longer prefix ran out, so the failed load has to
    // clear them again.
    EXPECT_EQ(s->m_moduleCount, 0);
    EXPECT_EQ(s->m_moduleKind, nullptr);
  }
  // Works on a copy, so that each case breaks one rule and the base stays valid. The writer does
  // not check these references, which is what lets the loader's own checks be tested.
  auto with = [&](auto change) {
    SpriteSource s = good;
    change(s);
    return writeSprite(s);
  };
  Bytes marker = full;
  // After 2 lead bytes, 4 of flags and 2 of module count, the first marker is at index 8. The log
  // prints 0x42 in decimal, as 66.
  marker[8] = 0x42;  // the first module's marker
  // The palette block follows the sections: its count byte patched to 17.
  Bytes badPalette = with([](SpriteSource& s) {
    s.flags |= 0x1000000;
    s.palettes.palettes = {{0xFF000000}};
    s.palettes.moduleData = {{}, {}};
  });
  // The palette flag changes no section's length, so the block starts at full.size(), and its
  // count follows the 2 bytes of format.
  badPalette[full.size() + 2] = 17;
  // The ranges fail by one: frame 0 has 2 modules, so starting at 1 it would need entry 2 of a
  // table that holds 0 and 1.
  const struct {
    const char* what;
    Bytes data;
    const char* reason;
  } cases[] = {
      {"unknown marker", marker, "unknown marker 66"},
      {"frame module naming a missing module",
       with([](SpriteSource& s) { s.frameModules[0].module = 2; }), "names module 2 of 2"},
      {"frame modules outside the table", with([](SpriteSource& s) { s.frames[0].firstModule = 1; }),
       "frame 0 names frame modules outside"},
      {"negative first frame module", with([](SpriteSource& s) { s.frames[0].firstModule = -1; }),
       "frame 0 names frame modules outside"},
      {"more collision rectangles than the block", with([](SpriteSource& s) { s.frames[0].rectCount = 2; }),
       "more collision rectangles"},
      {"animation frame naming a missing frame", with([](SpriteSource& s) { s.animFrames[0].frame = 1; }),
       "names frame 1 of 1"},
      {"animation beyond its frames", with([](SpriteSource& s) { s.anims[0].frameCount = 2; }),
       "animation 0 names animation frames outside"},
      {"palette count above 16", badPalette, "palette count 17 above 16"},
  };
  for (const auto& c : cases) {
    log.clear();
    bool ok = true;
    Bsprite* s = loadBytes(c.data, &ok);
    EXPECT_FALSE(ok) << c.what;
    EXPECT_TRUE(log.contains(c.reason)) << c.what;
    EXPECT_EQ(s->m_moduleCount, 0) << c.what;
    // Even when the last section is at fault, as with the palette count, the tables read before it
    // must be gone.
    EXPECT_EQ(s->m_frameModuleCount, nullptr) << c.what;
  }
  // Module data sizes: negative, or past the end of the data.
  SpriteSource px = imageSprite({{2, 2}}, {{1, 1, 1, 1}}, 0x1600);
  Bytes sized = writeSprite(px);
  // Four 4-bit pixels take 2 bytes at the very end, with the size field just before them. 0xFFFF
  // there reads as -1, and 3 is one byte more than the data hold.
  const size_t sizeAt = sized.size() - 2 - 2;  // 2 bytes of pixels, 2 of size
  sized[sizeAt] = 0xFF;
  sized[sizeAt + 1] = 0xFF;
  bool ok = true;
  loadBytes(sized, &ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(log.contains("a negative module data size"));
  sized[sizeAt] = 3;
  sized[sizeAt + 1] = 0;
  loadBytes(sized, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(getPendingException(), nullptr);
}

// Goes through the pack loader with one real sprite and one entry that is no sprite. The second
// argument is a mask with one bit for each palette to prepare, and the mode then decides how alpha
// is changed.
TEST_F(SpriteTest, CreateFromPackAppliesPalettesAndBuildsImages) {
  SpriteSource src = imageSprite({{2, 1}, {1, 1}}, {{1, 2}, {3}}, 0x1600, {testPalette(), testPalette()});
  src.modules.push_back(SpriteModule::box(5, 5));
  // Module data are listed for each module, so the box needs an empty entry too.
  src.palettes.moduleData.push_back({});
  startRuntime(writePack("/sprites", {PackEntrySource::compressed(writeSprite(src)),
                                      PackEntrySource::plain({1, 2, 3})}));
  cGamePacks::openPack(str("/sprites"));

  // Mask 0: no images and no palette change, even with buildImages.
  Bsprite* s = Bsprite::createFromPack(0, 0, 1, 100, 1, 0, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->m_imageCache, nullptr);
  EXPECT_EQ(uint32_t((*static_cast<IntArray*>(s->m_palettes->get(0)))[0]) >> 24, 0xFFu);

  // Mode 1 scales palette 1's alpha; both palettes get their images.
  s = Bsprite::createFromPack(0, 3, 1, 100, 1, 0, 0);
  ASSERT_NE(s, nullptr);
  // The palette starts with alpha 0xFF and ends with the 100 passed in.
  EXPECT_EQ(uint32_t((*static_cast<IntArray*>(s->m_palettes->get(1)))[0]) >> 24, 100u);
  for (jint p = 0; p < 2; ++p) {
    // Images are held by palette first and then by module.
    auto* images = static_cast<ObjectArray*>(s->m_imageCache->get(p));
    ASSERT_NE(images, nullptr);
    EXPECT_NE(images->get(0), nullptr);
    EXPECT_NE(images->get(1), nullptr);
    EXPECT_EQ(images->get(2), nullptr);  // shapes get none
  }
  // With freeData at 0 the encoded pixels stay, so modules can still be decoded.
  EXPECT_NE(s->m_moduleData, nullptr);

  // Mode 2 takes alpha from the last palette's red bytes (0x10); with
  // freeData the pixels and palettes go; bits beyond the palettes are
  // skipped; RGB mode fills the pixel cache.
  log.clear();
  s = Bsprite::createFromPack(0, 0x5, 2, 0, 1, 1, 1);
  ASSERT_NE(s, nullptr);
  // Mask 0x5 names palettes 0 and 2, but the sprite has only 0 and 1. The extra bit is logged and
  // palette 0 is still prepared.
  EXPECT_TRUE(log.contains("entry 0 has no palette 2"));
  EXPECT_EQ(s->m_moduleData, nullptr);
  EXPECT_EQ(s->m_palettes, nullptr);
  EXPECT_EQ(s->m_imageCache, nullptr);
  auto* pixels = static_cast<IntArray*>(static_cast<ObjectArray*>(s->m_rgbCache->get(0))->get(0));
  ASSERT_NE(pixels, nullptr);
  // The pixels must have been decoded before the palettes were dropped. Index 1 is 0xFF100001 in
  // palette 0, and the red byte 0x10 of palette 1 replaces its alpha, giving 0x10100001.
  EXPECT_EQ(values(pixels), (std::vector<int32_t>{0x10100001, 0x10100002}));

  // Entries that are not sprites.
  EXPECT_EQ(Bsprite::createFromPack(1, 1, 0, 0, 0, 0, 0), nullptr);
  // Its three bytes end inside the header, so the load fails and the caller gets null rather than
  // a half-filled sprite.
  EXPECT_TRUE(log.contains("entry 1 holds no valid sprite"));
  EXPECT_EQ(Bsprite::createFromPack(7, 1, 0, 0, 0, 0, 0), nullptr);
  EXPECT_TRUE(log.contains("entry 7 cannot be read"));
  EXPECT_EQ(getPendingException(), nullptr);
}

// Gives the sprite something in each table first, so that a null afterwards is the work of unload.
TEST_F(SpriteTest, UnloadKeepsOnlyTheSmallTables) {
  startRuntime();
  SpriteSource src = imageSprite({{2, 1}}, {{1, 2}}, 0x1600);
  src.flags |= 0x20 | 0x8000;
  src.frameModules = {{0, 0, 0, 0}};
  src.collisionRects = {{0, 0, 1, 1}};
  src.frames = {{1, 0, 1, {}}};
  src.animFrames = {{0, 1, 0, 0, 0}};
  src.anims = {{1, 0}};
  Bsprite* s = loadSprite(src);
  s->buildModuleImages(0, 0, -1, -1);
  // Both arrays are held here because unload is expected to empty the arrays themselves; anyone
  // else holding them then sees null entries too.
  ObjectArray* palettes = s->m_palettes;
  ObjectArray* images = s->m_imageCache;
  s->unload();
  for (Object* gone : std::initializer_list<Object*>{
           s->m_moduleX, s->m_moduleY, s->m_moduleWidth, s->m_moduleHeight, s->m_frameModuleCount,
           s->m_frameFirstModule, s->m_frameRects, s->m_collisionRects, s->m_frameFirstCollision,
           s->m_animFrameCount, s->m_animFirstFrame, s->m_moduleData, s->m_moduleDataOffset})
    EXPECT_EQ(gone, nullptr);
  EXPECT_EQ(palettes->get(0), nullptr);
  EXPECT_EQ(images->get(0), nullptr);
  // Module ids and kinds stay, but the frame tables that lead to them are gone.
  for (Object* kept : std::initializer_list<Object*>{s->m_fmoduleId, s->m_aframeFrame, s->m_moduleKind,
                                                     s->m_moduleColor, s->m_remapTables})
    EXPECT_NE(kept, nullptr);
}

// The first collection falls between loading and decoding, so the sprite's palettes and pixel data
// must survive it. The second checks the class's shared tables, which belong to no sprite.
TEST_F(SpriteTest, SpritesSurviveCollections) {
  startRuntime();
  Bsprite* s = loadSprite(imageSprite({{3, 3}}, {{1, 2, 3, 4, 5, 6, 7, 8, 9}}, 0x56F2));
  app->m_objectManager->gc(4);
  IntArray* px = s->decodeModule(0);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(work(9)[8], 0xFF100009u);
  app->m_objectManager->gc(4);
  EXPECT_EQ(values(ASprite::s_transformRotate)[0], 4);
}

// The writer refuses values that would not fit their fields, so a test cannot get cut-off bytes by
// accident. It needs no runtime.
TEST(SpriteWriter, RefusesWhatTheLoaderCannotRead) {
  SpriteSource s;
  s.modules = {SpriteModule::image(300, 1)};  // needs flag 0x10
  EXPECT_THROW(writeSprite(s), std::invalid_argument);
  s.flags = 0x10;
  EXPECT_NO_THROW(writeSprite(s));
  // Refused for the size of the id, not for naming a module that does not exist: the writer lets a
  // reference just past the table through.
  s.frameModules = {{1024, 0, 0, 0}};
  EXPECT_THROW(writeSprite(s), std::invalid_argument);
  // Without 0x400 the offset is a signed byte, which ends at 127.
  s.frameModules = {{0, 200, 0, 0}};  // needs flag 0x400
  EXPECT_THROW(writeSprite(s), std::invalid_argument);
  // Clears the bad entry so that the next refusal can come only from the palettes, whose colour
  // counts differ.
  s.frameModules.clear();
  s.flags |= 0x1000000;
  s.palettes.palettes = {{0xFF000000}, {0xFF000000, 0xFF000000}};
  s.palettes.moduleData = {{}};
  EXPECT_THROW(writeSprite(s), std::invalid_argument);
  s.palettes.palettes = {{0xFF000000}};
  // 0x8000 bytes is the first length that a signed 16-bit size would turn negative.
  s.palettes.moduleData = {std::vector<uint8_t>(0x8000)};  // needs flag 0x80
  EXPECT_THROW(writeSprite(s), std::invalid_argument);
  EXPECT_THROW(encodePixels(0x1600, {16}), std::invalid_argument);
  // Two pixels with one alpha: the 0xA256 encoder wants an alpha for each index.
  EXPECT_THROW(encodePixels(0xA256, {1, 2}, 16, {0xFF}), std::invalid_argument);
  EXPECT_THROW(encodePixels(0x1234, {1}), std::invalid_argument);
  // An opaque colour that would read as the 0x6505 key stays off it.
  EXPECT_EQ(encodePaletteColour(0x6505, 0xFFFF00FF), (std::vector<uint8_t>{0x1E, 0xF8}));
  // 0x6505 has no alpha bits, so a fully transparent colour can only become the key 0xF81F and
  // loses its own channels. Opaque magenta above takes 0xF81E, one step less blue, to stay
  // visible.
  EXPECT_EQ(encodePaletteColour(0x6505, 0x00123456), (std::vector<uint8_t>{0x1F, 0xF8}));
}
