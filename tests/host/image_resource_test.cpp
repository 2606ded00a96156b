// Images made from a resource name and from a stream read through the
// archive and the stream classes.
#include "device/image.h"

#include "classlib/io_stream.h"
#include "host_fixture.h"
#include "platform/png.h"
#include "runtime/host/archive.h"

namespace {

// A 3 x 2 RGB PNG whose first pixel is pure red and the others blue.
std::vector<uint8_t> smallPng() {
  plat::PngEncodeSpec spec;
  spec.width = 3;
  spec.height = 2;
  spec.colourType = 2;
  // Colour type 2 takes three bytes a pixel, so the six pixels give 18 bytes, pushed row by row:
  // 255 0 0 once, then 0 0 255 five times.
  for (int i = 0; i < 6; ++i) {
    spec.rows.push_back(i == 0 ? 255 : 0);
    spec.rows.push_back(0);
    spec.rows.push_back(i == 0 ? 0 : 255);
  }
  std::vector<uint8_t> out;
  EXPECT_TRUE(plat::encodePng(spec, &out));
  return out;
}

// Reads a 1 x 1 region into a one-element array. The result carries alpha in its top byte, so
// callers mask with 0xFFFFFF before comparing colours.
jint pixelAt(javax_microedition_lcdui_Image* image, jint x, jint y) {
  IntArray* rgb = IntArray::create(1);
  image->getRGB(rgb, 0, 1, x, y, 1, 1);
  return (*rgb)[0];
}

using ImageResourceTest = HostTest;

TEST_F(ImageResourceTest, ResourceNameAndStreamBothDecode) {
  writeArchive({poolEntry(), {"pic.png", smallPng()}});
  start();

  javax_microedition_lcdui_Image* byName = javax_microedition_lcdui_Image::createImageFromResource(str("/pic.png"));
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(byName->getWidth(), 3);
  EXPECT_EQ(byName->getHeight(), 2);
  EXPECT_EQ(pixelAt(byName, 0, 0) & 0xFFFFFF, 0xFF0000);
  // The far corner is the last pixel stored, so a decoder that dropped the second row or the third
  // column would fail here.
  EXPECT_EQ(pixelAt(byName, 2, 1) & 0xFFFFFF, 0x0000FF);

  // This time the name has no leading slash; both spellings must lead to the same archive entry,
  // pic.png.
  java_io_InputStream* in = getResourceAsStream(str("pic.png"));
  ASSERT_NE(in, nullptr);
  javax_microedition_lcdui_Image* byStream = javax_microedition_lcdui_Image::createImageFromStream(in);
  ASSERT_NE(byStream, nullptr);
  EXPECT_EQ(pixelAt(byStream, 1, 0) & 0xFFFFFF, 0x0000FF);
}

TEST_F(ImageResourceTest, MissingResourceRaisesIOException) {
  writeArchive({poolEntry()});
  start();
  EXPECT_EQ(javax_microedition_lcdui_Image::createImageFromResource(str("/absent.png")), nullptr);
  // The failure shows as a null image plus a pending exception, so both are checked.
  java_lang_Throwable* e = getPendingException();
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(isInstanceOf(e, kClass_java_io_IOException));
  clearPendingException();
}

}  // namespace
