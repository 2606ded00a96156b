// A runtime for the renderer and image tests, with helpers to make small
// images, read and paint their pixels, and show a region as text.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "device/graphics.h"
#include "device/image.h"
#include "runtime/array.h"
#include "runtime/exceptions.h"
#include "runtime/runtime_fixture.h"

using Image = javax_microedition_lcdui_Image;
using Graphics = javax_microedition_lcdui_Graphics;

class GraphicsTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    clearPendingException();
    log.clear();
  }
  void TearDown() override {
    clearPendingException();
    RuntimeTest::TearDown();
  }

  // A mutable RGB565 image with every pixel (spare ones included) set.
  static Image* image(jint w, jint h, uint16_t fill = 0) {
    Image* img = Image::createImageWithSize(w, h);
    EXPECT_NE(img, nullptr);
    if (img) fillAll(img, fill);
    return img;
  }
  static void fillAll(Image* img, uint16_t value) {
    PixelView16 v = img->pixels16();
    for (jint y = 0; y < v.height; ++y)
      for (ptrdiff_t x = 0; x < v.pitch; ++x) v.row(y)[x] = value;
  }
  static uint16_t px(Image* img, jint x, jint y) { return img->pixels16().row(y)[x]; }
  static void setPx(Image* img, jint x, jint y, uint16_t v) { img->pixels16().row(y)[x] = v; }
  // Rows of the image as text: '.' for pixels equal to background, '#'
  // for every other one.
  static std::string art(Image* img, uint16_t background = 0) {
    std::string s;
    PixelView16 v = img->pixels16();
    for (jint y = 0; y < v.height; ++y) {
      for (jint x = 0; x < v.width; ++x) s += v.row(y)[x] == background ? '.' : '#';
      s += '\n';
    }
    return s;
  }
  static std::string join(std::initializer_list<const char*> rows) {
    std::string s;
    for (const char* r : rows) (s += r) += '\n';
    return s;
  }
  static IntArray* ints(std::initializer_list<uint32_t> values) {
    IntArray* a = IntArray::create(jint(values.size()));
    jint i = 0;
    for (uint32_t v : values) a->elements()[i++] = jint(v);
    return a;
  }
  static uint16_t rgb(int r5, int g6, int b5) { return uint16_t(r5 << 11 | g6 << 5 | b5); }

  LogCapture log;
};
