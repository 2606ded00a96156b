// Images: the storage rule, the screen image over a borrowed buffer, every
// create form, createRGBImage with key detection, getRGB and its checks,
// and PNG decoding of every colour type (fixtures written here through
// libpng), broken and oversized files, and the stream and resource forms
// over their registration points.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "classlib/throwable.h"
#include "graphics_fixture.h"
#include "platform/png.h"

namespace {

// A failed encoding marks the test as failed but does not stop it; the caller then gets whatever
// bytes were written.
std::vector<uint8_t> encode(const plat::PngEncodeSpec& spec) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(plat::encodePng(spec, &out, &error)) << error;
  return out;
}

// Describes a PNG for the encoder. The rows are packed as PNG stores them: below 8 bits several
// pixels share a byte, at 16 bits each sample takes two bytes, high byte first.
plat::PngEncodeSpec spec(uint32_t w, uint32_t h, int colourType, int depth, std::vector<uint8_t> rows) {
  plat::PngEncodeSpec s;
  s.width = w;
  s.height = h;
  s.colourType = colourType;
  s.bitDepth = depth;
  s.rows = std::move(rows);
  return s;
}

ByteArray* byteArray(const std::vector<uint8_t>& bytes) {
  ByteArray* a = ByteArray::create(jint(bytes.size()));
  // The data pointer of an empty vector may be null, which memcpy must not be given even for a
  // size of 0.
  if (!bytes.empty()) std::memcpy(a->m_data, bytes.data(), bytes.size());
  return a;
}

// The RGB565 a decoded 8-bit pixel becomes.
uint16_t rgb565(int r, int g, int b) { return uint16_t((r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3); }

// A 3 x 2 RGB image with a distinct colour per pixel.
const std::vector<uint8_t> kRgb6 = {10, 20, 30, 200, 100, 50, 255, 255, 255, 0, 0, 0, 128, 64, 32, 1, 2, 3};

// Fake streams: a ByteArray stands for the stream; its read position and
// the block at which it raises are kept here.
struct FakeStream {
  jint pos = 0;
  // Index of the read call that raises, counted from 0. reads starts at 0 and goes up, so -1
  // matches no call.
  int failOnRead = -1;
  int reads = 0;
};
// State is looked up by the address of the array, and an entry with the default values appears on
// first use. TearDown clears the map, since a later array could get the address of an old one and
// would inherit its position.
std::map<Object*, FakeStream>& fakeStreams() {
  static std::map<Object*, FakeStream> m;
  return m;
}
// Gives the bytes not yet read, which lets the reader see the end without another read.
jint fakeAvailable(Object* stream) {
  auto* a = static_cast<ByteArray*>(stream);
  return a->m_length - fakeStreams()[stream].pos;
}
// Copies at most length bytes from the current position and returns the count, 0 at the end of the
// data. The failing call leaves an IOException pending and returns -1 without moving the position.
jint fakeRead(Object* stream, ByteArray* buffer, jint offset, jint length) {
  auto* a = static_cast<ByteArray*>(stream);
  FakeStream& s = fakeStreams()[stream];
  // The count goes up on the failing call too; with failOnRead at 1 the first block is delivered
  // and the second raises.
  if (s.reads++ == s.failOnRead) {
    throwNew<java_io_IOException>();
    return -1;
  }
  jint n = std::min(length, a->m_length - s.pos);
  std::memcpy(static_cast<int8_t*>(buffer->m_data) + offset, static_cast<int8_t*>(a->m_data) + s.pos, size_t(n));
  s.pos += n;
  return n;
}
const Image::StreamOps kFakeOps = {fakeAvailable, fakeRead};

// What the fake opener returns whatever name it is given; null plays a resource that cannot be
// opened.
Object* g_resource = nullptr;
Object* openFakeResource(String*) { return g_resource; }

class ImageTest : public GraphicsTest {
 protected:
  // Removes the hooks and the fake state before the base fixture goes, so that nothing of this
  // test is left for the next one.
  void TearDown() override {
    Image::setStreamOps(nullptr);
    Image::setResourceOpener(nullptr);
    fakeStreams().clear();
    g_resource = nullptr;
    GraphicsTest::TearDown();
  }
  // Looks at the pending exception without taking it, so a test has to clear it before its next
  // step. The class must match exactly; a subclass of IOException would not count.
  static bool pendingIOException() {
    java_lang_Throwable* e = getPendingException();
    return e && e->classId() == kClass_java_io_IOException;
  }
  // Reads the whole image with the scanlength equal to the width, so pixel (x, y) lands at y *
  // width + x and the padding of the stored rows does not show.
  std::vector<jint> readBack(Image* img) {
    IntArray* out = IntArray::create(img->m_width * img->m_height);
    img->getRGB(out, 0, img->m_width, 0, 0, img->m_width, img->m_height);
    return std::vector<jint>(out->elements(), out->elements() + out->m_length);
  }
};

}  // namespace

// ---------------------------------------------------------------- storage

TEST_F(ImageTest, StorageRulePerPixelType) {
  // Stride is in bytes, length in array elements. Rows of 16-bit pixels are padded to a multiple
  // of 4 bytes: width 3 needs 6, gets 8, and two rows make 16 bytes or 8 shorts. Indexed rows are
  // not padded but the array has one byte more: 5 x 3 at 4 bits takes 3 bytes a row, 9 in all, and
  // the length is 10.
  struct Case {
    jint w, h, typeWord;
    jint stride, classId, length;
    bool mutableImage, logsType;
  } cases[] = {
      {3, 2, Image::kMutableBit, 8, kClass_ShortArray, 8, true, false},
      {4, 3, Image::kRGB565, 8, kClass_ShortArray, 12, false, false},
      {1, 1, Image::kARGB4444, 4, kClass_ShortArray, 2, false, false},
      {5, 2, Image::kIndexed8, 5, kClass_ByteArray, 11, false, false},
      {5, 3, Image::kIndexed4, 3, kClass_ByteArray, 10, false, false},
      {2, 2, Image::kMutableBit | Image::kARGB4444, 4, kClass_ShortArray, 4, true, true},
  };
  for (const Case& c : cases) {
    log.clear();
    Image* img = Image::allocate(c.w, c.h, c.typeWord);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->m_width, c.w);
    EXPECT_EQ(img->m_height, c.h);
    EXPECT_EQ(img->m_stride, c.stride);
    // The mutable bit is stripped from the type word and kept apart, so comparisons of m_pixelType
    // need no mask.
    EXPECT_EQ(img->m_pixelType, c.typeWord & ~Image::kMutableBit);
    EXPECT_EQ(img->isMutable() != 0, c.mutableImage);
    ASSERT_NE(img->m_pixels, nullptr);
    EXPECT_EQ(img->m_pixels->classId(), c.classId);
    EXPECT_EQ(img->m_pixels->m_length, c.length);
    const auto* bytes = static_cast<const uint8_t*>(img->m_pixels->m_data);
    size_t size = size_t(c.length) * size_t(img->m_pixels->getElementSize());
    // Covers the padding and the extra byte too. It stops at the first wrong byte instead of
    // reporting each one.
    for (size_t i = 0; i < size; ++i) ASSERT_EQ(bytes[i], 0);
    // A mutable image of another type than the plain one is logged but still made.
    EXPECT_EQ(log.contains("imagetype"), c.logsType);
  }
  // The accessors name the other buffer kind with an empty message and
  // hand the buffer back; the checked view refuses it.
  Image* indexed = Image::allocate(4, 4, Image::kIndexed8);
  log.clear();
  EXPECT_EQ(indexed->getShortPixels(), indexed->m_pixels);
  EXPECT_TRUE(log.contains("stacktrace"));
  EXPECT_FALSE(indexed->pixels16());
  log.clear();
  EXPECT_EQ(indexed->getBytePixels(), indexed->m_pixels);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(ImageTest, CreateImageOfSizeIsMutableBlackAndRefusesBadSizes) {
  Image* img = Image::createImageWithSize(3, 2);
  EXPECT_EQ(img->m_stride, 8);
  EXPECT_EQ(img->m_pixels->m_length, 8);
  EXPECT_TRUE(img->isMutable());
  EXPECT_EQ(img->getWidth(), 3);
  EXPECT_EQ(img->getHeight(), 2);
  // Eight elements are two rows of four: three pixels and one spare each.
  for (jint i = 0; i < 8; ++i) EXPECT_EQ(static_cast<ShortArray*>(img->m_pixels)->elements()[i], 0);
  // Sizes without a buffer are logged; drawing and reading stay safe.
  for (auto [w, h] : {std::pair{-1, 5}, std::pair{100000, 100000}}) {
    log.clear();
    Image* bad = Image::createImageWithSize(w, h);
    ASSERT_NE(bad, nullptr);
    EXPECT_TRUE(log.contains("Image: no pixels")) << w;
    EXPECT_FALSE(bad->pixels16());
    Graphics* g = bad->getGraphics();
    g->setColor(0xFFFFFF);
    g->fillRect(0, 0, 10, 10);
    g->drawLine(0, 0, 10, 10);
    Image* dst = image(3, 3);
    // An image without pixels as the source must leave the target untouched.
    dst->getGraphics()->drawImage(bad, 0, 0, 0);
    EXPECT_EQ(px(dst, 0, 0), 0);
  }
}

TEST_F(ImageTest, ScreenImageWrapsABufferItDoesNotOwn) {
  // Width 7 is padded to 8 pixels a row, so the view covers 8 x 3 = 24 elements. The 5 after it
  // and the 0x7777 fill show any write outside the picture.
  std::vector<uint16_t> buffer(8 * 3 + 5, 0x7777);
  ScreenImage* screen = ScreenImage::create(7, 3, buffer.data());
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->classId(), kClass_javax_microedition_lcdui_Image);
  EXPECT_EQ(screen->m_stride, 16);
  EXPECT_EQ(screen->m_pixelType, Image::kRGB565);
  EXPECT_TRUE(screen->isMutable());
  ASSERT_NE(screen->m_pixels, nullptr);
  EXPECT_EQ(screen->m_pixels->classId(), kClass_ShortArray);
  EXPECT_EQ(screen->m_pixels->m_length, 24);
  EXPECT_EQ(screen->m_pixels->m_data, buffer.data());
  Graphics* g = Graphics::create(screen);
  EXPECT_EQ(g->getClipWidth(), 7);
  EXPECT_EQ(g->getClipHeight(), 3);
  g->setColor(0xFF0000);
  // The rectangle reaches past the image on the left, right and bottom and must be clipped to
  // columns 0 to 6 of rows 1 and 2. In the buffer row 1 starts at index 8.
  g->fillRect(-5, 1, 100, 100);
  EXPECT_EQ(buffer[0], 0x7777);
  EXPECT_EQ(buffer[8], 0xF800);
  EXPECT_EQ(buffer[8 + 6], 0xF800);
  EXPECT_EQ(buffer[8 + 7], 0x7777);  // the spare pixel
  EXPECT_EQ(buffer[24], 0x7777);     // past the view
  // The shutdown collection of TearDown frees the view, never the buffer
  // (the address sanitizer would see a bad free).
  log.clear();
  // A negative width is logged and still gives an object, but one without a pixel view.
  ScreenImage* negative = ScreenImage::create(-4, 3, buffer.data());
  EXPECT_TRUE(log.contains("length of array should be >= 0"));
  EXPECT_FALSE(negative->pixels16());
}

TEST_F(ImageTest, KeyDetectionCountsSparePixels) {
  Image* img = Image::allocate(3, 2, Image::kRGB565);
  img->detectColourKey();
  EXPECT_EQ(img->m_pixelType, Image::kRGB565);
  // Width 3 is stored as 4 elements a row, so index 3 is padding that is not part of the picture.
  // The scan sees it all the same, and a key value there makes the image keyed.
  img->pixels16().row(1)[3] = 0xF81F;  // the spare element of row 1
  img->detectColourKey();
  EXPECT_EQ(img->m_pixelType, Image::kKeyedRGB565);
  img->pixels16().row(1)[3] = 0;
  // Detection works in both directions: with the key value gone, the type goes back to plain
  // RGB565.
  img->detectColourKey();
  EXPECT_EQ(img->m_pixelType, Image::kRGB565);
}

// ---------------------------------------------------------- RGB images

TEST_F(ImageTest, CreateRgbImageChoosesThePixelType) {
  // The type follows from the alpha values when processAlpha is set. Fully clear pixels are stored
  // as the key colour, partial alpha needs ARGB4444, and fully opaque data stays RGB565. Without
  // processAlpha the alpha byte is ignored, so even 0x00123456 reads back opaque. Four bits are
  // kept per ARGB4444 channel: alpha 0x80 becomes 8 and reads back as 0x88.
  struct Case {
    std::vector<uint32_t> argb;
    jint w, h;
    bool processAlpha;
    jint type;
    std::vector<uint32_t> back;  // getRGB of every pixel
  } cases[] = {
      {{0xFF00FF00, 0x00000000}, 2, 1, true, Image::kKeyedRGB565, {0xFF00FF00, 0}},
      {{0x80FF0000}, 1, 1, true, Image::kARGB4444, {0x88FF0000}},
      {{0x80FF0000}, 1, 1, false, Image::kRGB565, {0xFFFF0000}},
      // Opaque magenta is the key colour, so it turns transparent too.
      {{0xFFFF00FF, 0xFF0000FF}, 2, 1, true, Image::kKeyedRGB565, {0, 0xFF0000FF}},
      // Partial alpha on magenta does not ask for ARGB4444.
      {{0x80FF00FF, 0xFFFFFFFF}, 1, 2, true, Image::kKeyedRGB565, {0, 0xFFFFFFFF}},
      {{0x40000000, 0xFFFFFFFF}, 2, 1, true, Image::kARGB4444, {0x44000000, 0xFFFFFFFF}},
      {{0x00123456, 0xFF123456}, 2, 1, false, Image::kRGB565, {0xFF103452, 0xFF103452}},
  };
  for (const Case& c : cases) {
    IntArray* rgb = IntArray::create(jint(c.argb.size()));
    for (size_t i = 0; i < c.argb.size(); ++i) rgb->elements()[i] = jint(c.argb[i]);
    Image* img = Image::createRGBImage(rgb, c.w, c.h, c.processAlpha);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->m_pixelType, c.type) << std::hex << c.argb[0];
    EXPECT_FALSE(img->isMutable());
    // Reading back through getRGB checks the stored pixels and their expansion together, so the
    // expected values carry the loss of the 16-bit formats.
    std::vector<jint> back = readBack(img);
    for (size_t i = 0; i < c.back.size(); ++i) EXPECT_EQ(uint32_t(back[i]), c.back[i]) << std::hex << c.argb[0] << " " << i;
  }
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(ImageTest, CreateRgbImageChecksItsArguments) {
  IntArray* three = ints({0xFFFF0000, 0xFF00FF00, 0xFF0000FF});
  struct Case {
    IntArray* rgb;
    jint w, h;
    const char* message;
    bool made;
  } cases[] = {
      {nullptr, 1, 1, "createRGBImage rgbData", false},
      {three, 0, 1, "createRGBImage width, height", false},
      {three, 3, -1, "createRGBImage width, height", false},
      {three, 2, 2, "createRGBImage length", true},
  };
  for (const Case& c : cases) {
    log.clear();
    Image* img = Image::createRGBImage(c.rgb, c.w, c.h, 0);
    EXPECT_TRUE(log.contains(c.message)) << c.message;
    EXPECT_EQ(img != nullptr, c.made) << c.message;
  }
  // The short array fills the one whole row it holds; the rest stays black.
  Image* img = Image::createRGBImage(three, 2, 2, 0);
  std::vector<jint> back = readBack(img);
  EXPECT_EQ(uint32_t(back[0]), 0xFFFF0000u);
  EXPECT_EQ(uint32_t(back[1]), 0xFF00FF00u);
  EXPECT_EQ(uint32_t(back[2]), 0xFF000000u);
  EXPECT_EQ(uint32_t(back[3]), 0xFF000000u);
}

TEST_F(ImageTest, GetRgbExpandsPixelsAndReadsRowsThroughTheStride) {
  Image* img = Image::allocate(3, 2, Image::kRGB565);
  const uint16_t row1[4] = {0xF800, 0x8410, 0x001F, 0x1234};  // the last one is the spare pixel
  for (jint x = 0; x < 4; ++x) img->pixels16().row(1)[x] = row1[x];
  img->pixels16().row(0)[0] = 0x07E0;
  IntArray* out = ints({1, 2, 3, 4, 5, 6, 7});
  // Offset 1, row 1, three pixels: elements 1 to 3 are written. The others keep their numbers,
  // which shows that neither the spare pixel nor the rest of the scanlength is written.
  img->getRGB(out, 1, 4, 0, 1, 3, 1);
  // Each channel is scaled to 0..255 and rounded down. 0x8410 holds 16, 32, 16: 16 * 255 / 31
  // gives 131 (0x83) and 32 * 255 / 63 gives 129 (0x81). Copying the high bits into the low ones
  // would give 0x84 and 0x82 instead.
  const uint32_t want[7] = {1, 0xFFFF0000, 0xFF838183, 0xFF0000FF, 5, 6, 7};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(uint32_t(out->elements()[i]), want[i]) << i;
  // Two rows with a scanlength: row 0 at 0, row 1 at 4.
  img->getRGB(out, 0, 4, 0, 0, 2, 2);
  EXPECT_EQ(uint32_t(out->elements()[0]), 0xFF00FF00u);
  EXPECT_EQ(uint32_t(out->elements()[4]), 0xFFFF0000u);
  // Key pixels of a keyed image read as transparent black; ARGB4444
  // nibbles widen by 17.
  img->pixels16().row(0)[1] = 0xF81F;
  // The type is switched in place so that the same stored bits are read by another rule;
  // detectColourKey() is not involved.
  img->m_pixelType = Image::kKeyedRGB565;
  img->getRGB(out, 0, 3, 1, 0, 1, 1);
  EXPECT_EQ(out->elements()[0], 0);
  img->m_pixelType = Image::kARGB4444;
  img->pixels16().row(0)[2] = 0x1234;
  img->getRGB(out, 0, 3, 2, 0, 1, 1);
  EXPECT_EQ(uint32_t(out->elements()[0]), 0x11223344u);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(ImageTest, GetRgbChecksLogAndReadNothing) {
  Image* img = image(3, 2, 0xFFFF);
  // In the second row of the table the last element needed is 5 + 3 + 3 = 11, again past 10. In
  // the fourth, row 0 would start at 9 and run past the end although the scanlength is negative.
  // The width case fails because 1 + 3 is more than the image's 3 columns.
  struct Case {
    jint length, offset, scan, x, y, w, h;
    const char* message;
  } cases[] = {
      // (height - 1) x scanlength + width = 11 > 10: the old check
      // (offset + width x height = 6) let this write past the end.
      {10, 0, 8, 0, 0, 3, 2, "getRGB length"},
      {10, 5, 3, 0, 0, 3, 2, "getRGB length"},
      {10, -1, 3, 0, 0, 3, 1, "getRGB length"},
      {10, 9, -3, 0, 0, 3, 2, "getRGB length"},
      {10, 0, 3, -1, 0, 2, 1, "getRGB x,y outside"},
      {10, 0, 3, 0, -1, 2, 1, "getRGB x,y outside"},
      {10, 0, 3, 1, 0, 3, 1, "getRGB width,height outside"},
      {10, 0, 3, 0, 1, 3, 2, "getRGB width,height outside"},
  };
  for (const Case& c : cases) {
    log.clear();
    IntArray* out = IntArray::create(c.length);
    img->getRGB(out, c.offset, c.scan, c.x, c.y, c.w, c.h);
    EXPECT_TRUE(log.contains(c.message)) << c.message << " " << c.offset << " " << c.scan;
    // The checks must come before the first write: a rejected call leaves the whole array at zero,
    // not just the part past the limit.
    for (jint i = 0; i < c.length; ++i) EXPECT_EQ(out->elements()[i], 0) << c.message;
  }
  // A negative scanlength inside the array is fine: rows go upwards.
  log.clear();
  IntArray* out = IntArray::create(6);
  // Row 0 goes to elements 3 to 5 and row 1, three lower, to 0 to 2, so both ends of the array are
  // written.
  img->getRGB(out, 3, -3, 0, 0, 3, 2);
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(uint32_t(out->elements()[0]), 0xFFFFFFFFu);
  EXPECT_EQ(uint32_t(out->elements()[5]), 0xFFFFFFFFu);
  log.clear();
  img->getRGB(nullptr, 0, 3, 0, 0, 1, 1);
  EXPECT_TRUE(log.contains("getRGB argb null"));
  log.clear();
  // An indexed image has no 16-bit pixels for getRGB to read, so the call logs the type.
  Image::allocate(2, 2, Image::kIndexed8)->getRGB(out, 0, 2, 0, 0, 1, 1);
  EXPECT_TRUE(log.contains("m_pixelType"));
}

TEST_F(ImageTest, GraphicsOfAnImmutableImageIsLoggedAndStillDraws) {
  Image* img = Image::createRGBImage(ints({0xFF000000, 0xFF000000}), 2, 1, 0);
  log.clear();
  // Asking for the Graphics of an immutable image is logged, not refused: the object that comes
  // back draws into the image's own pixels, as the checks below show.
  Graphics* g = img->getGraphics();
  EXPECT_TRUE(log.contains("!mutable"));
  ASSERT_NE(g, nullptr);
  g->setColor(0xFFFFFF);
  g->fillRect(1, 0, 1, 1);
  EXPECT_EQ(px(img, 0, 0), 0);
  EXPECT_EQ(px(img, 1, 0), 0xFFFF);
  log.clear();
  Image::createImageWithSize(2, 2)->getGraphics();
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(ImageTest, CreateImageFromImageGivesAnOpaqueTransformedCopy) {
  // Keyed pixels stay black, ARGB4444 pixels are blended onto black.
  Image* keyed = Image::createRGBImage(ints({0xFFFF0000, 0x00000000, 0xFF0000FF, 0xFF00FF00}), 2, 2, 1);
  ASSERT_EQ(keyed->m_pixelType, Image::kKeyedRGB565);
  Image* copy = Image::createImageFromImage(keyed, 0, 0, 2, 2, 0);
  // The copy is plain RGB565, so what was transparent in the source is black from here on and
  // cannot be told from real black.
  EXPECT_EQ(copy->m_pixelType, Image::kRGB565);
  EXPECT_TRUE(copy->isMutable());
  EXPECT_EQ(px(copy, 0, 0), 0xF800);
  EXPECT_EQ(px(copy, 1, 0), 0);
  Image* argb = Image::createRGBImage(ints({0x80FFFFFF}), 1, 1, 1);
  ASSERT_EQ(argb->m_pixelType, Image::kARGB4444);
  Image* blended = Image::createImageFromImage(argb, 0, 0, 1, 1, 0);
  // Alpha 0x80 is stored as the nibble 8 and widened to 8 * 17 = 136. White nibbles give 30, 60,
  // 30 in RGB565 steps, and 30 * 136 / 256 is 15 and 60 * 136 / 256 is 31, both rounded down.
  EXPECT_EQ(px(blended, 0, 0), rgb(15, 31, 15));  // weight 136 of (30, 60, 30)
  // Transform 5 swaps the size: a 2 x 1 region becomes 1 x 2.
  Image* turned = Image::createImageFromImage(keyed, 0, 1, 2, 1, 5);
  EXPECT_EQ(turned->m_width, 1);
  EXPECT_EQ(turned->m_height, 2);
  EXPECT_EQ(px(turned, 0, 0), 0x001F);
  EXPECT_EQ(px(turned, 0, 1), 0x07E0);
}

// ------------------------------------------------------------------- PNG

TEST_F(ImageTest, PngColourTypesDecodeToTheirPixelTypes) {
  plat::PngEncodeSpec palette = spec(3, 2, 3, 8, {0, 1, 2, 2, 1, 0});
  palette.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
  // One entry for three colours: index 0 is fully clear, and palette entries without a value are
  // opaque by the PNG rules.
  palette.transparency = {0};
  plat::PngEncodeSpec rgbKey = spec(2, 1, 2, 8, {255, 0, 255, 1, 2, 3});
  plat::PngEncodeSpec trnsColour = spec(2, 1, 2, 8, {10, 20, 30, 40, 50, 60});
  // Names one RGB colour as transparent. The second pixel matches it and is stored as the key
  // colour 0xF81F.
  trnsColour.hasTransparentColour = true;
  trnsColour.transparentRed = 40;
  trnsColour.transparentGreen = 50;
  trnsColour.transparentBlue = 60;
  // Two samples, 0x1234 and 0xABCD, high byte first. The decoder keeps the high byte, so they
  // become grey 0x12 and 0xAB.
  plat::PngEncodeSpec grey16 = spec(2, 1, 0, 16, {0x12, 0x34, 0xAB, 0xCD});
  plat::PngEncodeSpec rgb16 = spec(1, 1, 2, 16, {0x11, 0xFF, 0x22, 0xFF, 0x33, 0xFF});
  plat::PngEncodeSpec palette4 = spec(3, 1, 3, 4, {0x01, 0x20});  // indices 0, 1, 2
  palette4.palette = {9, 9, 9, 100, 150, 200, 250, 251, 252};
  // Files with an alpha channel become ARGB4444, and full transparency from a palette or a colour
  // becomes the key. The rgba pixel 12 34 56 with alpha 78 keeps the high nibble of each, alpha
  // first: 0x7135. Grey 100 is 0x64, so with alpha 0x80 it gives 0x8666. The 2-bit byte 0x1B holds
  // 0, 1, 2, 3, which are spread by 85 to 0, 85, 170, 255.
  struct Case {
    const char* name;
    plat::PngEncodeSpec spec;
    jint type;
    std::vector<uint16_t> pixels;  // row by row, width each
  } cases[] = {
      {"rgb", spec(3, 2, 2, 8, kRgb6), Image::kRGB565,
       {rgb565(10, 20, 30), rgb565(200, 100, 50), 0xFFFF, 0, rgb565(128, 64, 32), rgb565(1, 2, 3)}},
      {"rgb with a magenta pixel", rgbKey, Image::kKeyedRGB565, {0xF81F, rgb565(1, 2, 3)}},
      {"palette with tRNS on index 0", palette, Image::kKeyedRGB565, {0xF81F, 0x07E0, 0x001F, 0x001F, 0x07E0, 0xF81F}},
      {"palette, 4 bits", palette4, Image::kRGB565, {rgb565(9, 9, 9), rgb565(100, 150, 200), rgb565(250, 251, 252)}},
      {"rgb with a tRNS colour", trnsColour, Image::kKeyedRGB565, {rgb565(10, 20, 30), 0xF81F}},
      {"rgba", spec(2, 1, 6, 8, {255, 0, 0, 255, 0x12, 0x34, 0x56, 0x78}), Image::kARGB4444, {0xFF00, 0x7135}},
      {"grey", spec(2, 1, 0, 8, {0, 200}), Image::kRGB565, {0, rgb565(200, 200, 200)}},
      {"grey, 2 bits", spec(4, 1, 0, 2, {0x1B}), Image::kRGB565, {0, rgb565(85, 85, 85), rgb565(170, 170, 170), 0xFFFF}},
      {"grey, 16 bits", grey16, Image::kRGB565, {rgb565(0x12, 0x12, 0x12), rgb565(0xAB, 0xAB, 0xAB)}},
      {"grey with alpha", spec(2, 1, 4, 8, {255, 255, 100, 0x80}), Image::kARGB4444, {0xFFFF, 0x8666}},
      {"rgb, 16 bits", rgb16, Image::kRGB565, {rgb565(0x11, 0x22, 0x33)}},
  };
  for (const Case& c : cases) {
    log.clear();
    std::vector<uint8_t> file = encode(c.spec);
    Image* img = Image::createImageFromBytes(byteArray(file), 0, jint(file.size()));
    ASSERT_NE(img, nullptr) << c.name;
    EXPECT_EQ(img->m_width, jint(c.spec.width)) << c.name;
    EXPECT_EQ(img->m_height, jint(c.spec.height)) << c.name;
    EXPECT_EQ(img->m_pixelType, c.type) << c.name;
    EXPECT_FALSE(img->isMutable());
    for (size_t i = 0; i < c.pixels.size(); ++i)
      EXPECT_EQ(px(img, jint(i % c.spec.width), jint(i / c.spec.width)), c.pixels[i]) << c.name << " pixel " << i;
    EXPECT_TRUE(log.lines().empty()) << c.name;
  }
}

TEST_F(ImageTest, InterlacedPngsDecodeLikePlainOnes) {
  std::vector<uint8_t> rows;
  // The factors keep each value within a byte, at most 12 * 19 = 228 and 10 * 23 = 230. Columns
  // differ by more than the 8 steps RGB565 drops in red, so a pixel put in the wrong column shows.
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 13; ++x) rows.insert(rows.end(), {uint8_t(x * 19), uint8_t(y * 23), uint8_t(x * y)});
  plat::PngEncodeSpec plain = spec(13, 11, 2, 8, rows);
  plat::PngEncodeSpec laced = plain;
  laced.interlaced = true;
  std::vector<uint8_t> a = encode(plain), b = encode(laced);
  // Makes sure the interlace flag changed the file; otherwise the comparison below would prove
  // nothing.
  ASSERT_NE(a, b);
  Image* ia = Image::createImageFromBytes(byteArray(a), 0, jint(a.size()));
  Image* ib = Image::createImageFromBytes(byteArray(b), 0, jint(b.size()));
  for (jint y = 0; y < 11; ++y)
    for (jint x = 0; x < 13; ++x) {
      ASSERT_EQ(px(ib, x, y), px(ia, x, y)) << x << "," << y;
      ASSERT_EQ(px(ia, x, y), rgb565(x * 19, y * 23, x * y));
    }
}

TEST_F(ImageTest, PngHeaderScan) {
  plat::PngEncodeSpec palette = spec(3, 2, 3, 8, {0, 1, 2, 2, 1, 0});
  palette.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
  palette.transparency = {0};
  std::vector<uint8_t> file = encode(palette);
  Image::PngHeader h = Image::scanPngHeader(file.data(), file.size());
  EXPECT_TRUE(h.hasHeader);
  EXPECT_EQ(h.width, 3);
  EXPECT_EQ(h.height, 2);
  EXPECT_EQ(h.bitDepth, 8);
  EXPECT_EQ(h.colourType, 3);
  EXPECT_EQ(h.paletteEntries, 3);
  EXPECT_TRUE(h.hasTransparency);
  // The scan ends where the data runs out, keeping what it saw.
  Image::PngHeader cut = Image::scanPngHeader(file.data(), 8 + 8 + 13);
  EXPECT_TRUE(cut.hasHeader);
  EXPECT_EQ(cut.width, 3);
  EXPECT_FALSE(cut.hasTransparency);
  EXPECT_FALSE(Image::scanPngHeader(file.data(), 20).hasHeader);
  // The pointer is checked even though the size claims 100 bytes.
  EXPECT_FALSE(Image::scanPngHeader(nullptr, 100).hasHeader);
}

TEST_F(ImageTest, BrokenPngsFailCleanly) {
  std::vector<uint8_t> good = encode(spec(3, 2, 2, 8, kRgb6));
  // Cut inside the image data: logged with the size and stage; the bytes
  // form keeps the image (black), the stream form raises.
  std::vector<uint8_t> cut(good.begin(), good.end() - 16);
  log.clear();
  Image* img = Image::createImageFromBytes(byteArray(cut), 0, jint(cut.size()));
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->m_width, 3);
  EXPECT_EQ(px(img, 0, 0), 0);
  EXPECT_EQ(px(img, 2, 1), 0);
  EXPECT_TRUE(log.contains("PNG decoding failed in the rows stage (" + std::to_string(cut.size()) + " bytes)"));
  EXPECT_EQ(getPendingException(), nullptr);
  // This form takes bytes already collected from a stream. Unlike the bytes form it gives no image
  // for a failed decode and leaves an IOException pending.
  EXPECT_EQ(Image::createImageFromCollectedBytes(cut.data(), cut.size()), nullptr);
  EXPECT_TRUE(pendingIOException());
  clearPendingException();

  // A broken signature fails in the header stage.
  std::vector<uint8_t> badSig = good;
  badSig[1] = 'X';
  log.clear();
  // An image still comes back: the size could be read from the header, and the decoder is what
  // rejects the signature.
  EXPECT_NE(Image::createImageFromBytes(byteArray(badSig), 0, jint(badSig.size())), nullptr);
  EXPECT_TRUE(log.contains("PNG decoding failed in the header stage"));

  // Sizes from the header: zero, absurd, or more than 4 Mpixels.
  auto withSize = [&](uint32_t w, uint32_t h) {
    std::vector<uint8_t> f = good;
    for (int i = 0; i < 4; ++i) {
      f[16 + i] = uint8_t(w >> (24 - 8 * i));
      f[20 + i] = uint8_t(h >> (24 - 8 * i));
    }
    return f;
  };
  // 4096 x 1025 is 4198400 pixels, one row above 4 Mpixels (4194304). 5000 x 1 is far below that
  // and still refused, so a single side has a limit too. 0x80000000 would be negative in a signed
  // 32-bit size.
  for (auto [w, h] : {std::pair{0u, 2u}, std::pair{100000u, 100000u}, std::pair{0x80000000u, 1u},
                      std::pair{4096u, 1025u}, std::pair{5000u, 1u}}) {
    std::vector<uint8_t> f = withSize(w, h);
    log.clear();
    EXPECT_EQ(Image::createImageFromBytes(byteArray(f), 0, jint(f.size())), nullptr) << w << "x" << h;
    EXPECT_TRUE(log.contains("refused")) << w << "x" << h;
    EXPECT_EQ(Image::createImageFromCollectedBytes(f.data(), f.size()), nullptr);
    EXPECT_TRUE(pendingIOException());
    clearPendingException();
  }
  // Not a PNG at all, and empty data.
  std::vector<uint8_t> junk(100, 0x5A);
  EXPECT_EQ(Image::createImageFromBytes(byteArray(junk), 0, 100), nullptr);
  EXPECT_EQ(Image::createImageFromBytes(byteArray(junk), 0, 0), nullptr);
}

TEST_F(ImageTest, CreateImageFromBytesUsesItsRangeAndChecksIt) {
  std::vector<uint8_t> file = encode(spec(3, 2, 2, 8, kRgb6));
  // The filler on both sides shows that the offset and length are used: decoding from the start of
  // the array would meet 0xEE instead of the signature.
  std::vector<uint8_t> padded(7 + file.size() + 5, 0xEE);
  std::copy(file.begin(), file.end(), padded.begin() + 7);
  ByteArray* data = byteArray(padded);
  Image* img = Image::createImageFromBytes(data, 7, jint(file.size()));
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(px(img, 1, 0), rgb565(200, 100, 50));
  // The last case has a valid offset and a length equal to the array's, so just their sum, 7
  // beyond the end, is wrong.
  struct Case {
    ByteArray* data;
    jint offset, length;
    const char* message;
  } cases[] = {
      {nullptr, 0, 1, "createImage data"},
      {data, -1, 10, "createImage offset, length"},
      {data, 7, -1, "createImage offset, length"},
      {data, 7, jint(padded.size()), "createImage offset, length"},
  };
  for (const Case& c : cases) {
    log.clear();
    EXPECT_EQ(Image::createImageFromBytes(c.data, c.offset, c.length), nullptr);
    EXPECT_TRUE(log.contains(c.message)) << c.message;
  }
}

TEST_F(ImageTest, StreamAndResourceFormsCollectTheBytesThenDecode) {
  // Noise, so that the file stays larger than two blocks.
  std::vector<uint8_t> rows;
  // The seed is fixed, so each run builds the same file. The top byte is taken because the low
  // bits of such a generator repeat quickly and would compress.
  uint32_t seed = 12345;
  for (int i = 0; i < 40 * 30 * 3; ++i) {
    seed = seed * 1103515245u + 12345u;
    rows.push_back(uint8_t(seed >> 24));
  }
  std::vector<uint8_t> file = encode(spec(40, 30, 2, 8, rows));
  ASSERT_GT(file.size(), 1024u);  // more than two blocks

  // The runtime installs the stream classes' operations; these fakes read
  // a ByteArray and count the reads (the next runtime installs the real
  // ones again).
  Image::setStreamOps(&kFakeOps);
  ByteArray* stream = byteArray(file);
  Image* img = Image::createImageFromStream(stream);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(getPendingException(), nullptr);
  EXPECT_EQ(img->m_width, 40);
  EXPECT_EQ(px(img, 5, 0), rgb565(rows[15], rows[16], rows[17]));
  // The data is read in blocks of 512 and the count is rounded up: 1025 bytes would give 1536 /
  // 512 = 3. One read more would mean that the end was probed by reading instead of asking for the
  // available bytes.
  EXPECT_EQ(fakeStreams()[stream].reads, int((file.size() + 511) / 512));

  // The stream's own exception ends the read and stays pending.
  ByteArray* failing = byteArray(file);
  // The first block is read and the second call raises. The file is longer than two blocks, so the
  // second call is sure to happen.
  fakeStreams()[failing].failOnRead = 1;
  EXPECT_EQ(Image::createImageFromStream(failing), nullptr);
  EXPECT_TRUE(pendingIOException());
  clearPendingException();

  // Data that does not decode raises IOException; a null stream reads as
  // empty (logged by the null check) and raises as well.
  std::vector<uint8_t> cut(file.begin(), file.begin() + 600);
  EXPECT_EQ(Image::createImageFromStream(byteArray(cut)), nullptr);
  EXPECT_TRUE(pendingIOException());
  clearPendingException();
  log.clear();
  EXPECT_EQ(Image::createImageFromStream(nullptr), nullptr);
  EXPECT_TRUE(log.contains("NullPointer"));
  EXPECT_TRUE(pendingIOException());
  clearPendingException();

  // The resource form opens through the registered opener.
  Image::setResourceOpener(openFakeResource);
  g_resource = byteArray(file);
  // The name may be null because the fake opener ignores it. The array made above is a new one, so
  // its read position starts at 0.
  Image* res = Image::createImageFromResource(nullptr);
  ASSERT_NE(res, nullptr);
  EXPECT_EQ(res->m_height, 30);
  g_resource = nullptr;
  // An opener that returns null ends in the same IOException as data that does not decode.
  EXPECT_EQ(Image::createImageFromResource(nullptr), nullptr);
  EXPECT_TRUE(pendingIOException());
  clearPendingException();
}

TEST_F(ImageTest, LibpngIsTheInstalledOne) {
  std::string version = plat::pngLibraryVersion();
  // rfind with position 0 can match at the start alone, so this is a prefix test that accepts each
  // 1.6 release.
  EXPECT_EQ(version.rfind("1.6.", 0), 0u) << version;
}
