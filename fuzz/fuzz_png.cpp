// Feeds arbitrary bytes to the PNG decoding of createImage, in both forms:
// from a byte array (an image or null, never anything pending) and as
// collected stream bytes (an image, or null with IOException pending). A
// decoded image must have a drawable pixel type, a size within the limits
// and a buffer that holds it; it is then read back with getRGB and drawn
// with a transform picked from the data, so that the renderer meets
// whatever the decoder makes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "classlib/throwable.h"
#include "device/graphics.h"
#include "device/image.h"
#include "fuzz/fuzz_runtime.h"
#include "runtime/application.h"
#include "runtime/exceptions.h"
#include "runtime/object_manager.h"

namespace {

using Image = javax_microedition_lcdui_Image;
using Graphics = javax_microedition_lcdui_Graphics;

Application* g_app = nullptr;

void checkImage(Image* img, uint8_t pick) {
  if (img->m_pixelType < Image::kRGB565 || img->m_pixelType > Image::kARGB4444) __builtin_trap();
  if (img->m_width < 1 || img->m_height < 1 || img->m_width > Image::kMaxDecodedSide ||
      img->m_height > Image::kMaxDecodedSide)
    __builtin_trap();
  if (!img->pixels16()) __builtin_trap();
  // Read back and draw only what stays small enough to be quick.
  if (int64_t(img->m_width) * img->m_height > 64 * 1024) return;
  IntArray* argb = IntArray::create(img->m_width * img->m_height);
  if (argb) img->getRGB(argb, 0, img->m_width, 0, 0, img->m_width, img->m_height);
  Image* target = Image::createImageWithSize(61, 47);
  if (!target) return;
  Graphics* g = target->getGraphics();
  if (!g) return;
  g->drawRegion(img, pick % 3, pick % 5, img->m_width, img->m_height, pick & 7, 30, 23,
                kAnchorHCenter | kAnchorVCenter);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Every refused file is logged; the log would drown the fuzzer's output.
  if (!std::freopen("/dev/null", "w", stdout)) return 1;
  g_app = fuzz::startRuntime();
  if (!g_app) return 1;
  fuzz::closeRuntimeAtExit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  ByteArray* bytes = ByteArray::create(jint(size));
  if (!bytes) return 0;
  if (size) std::memcpy(bytes->elements(), data, size);
  const uint8_t pick = size > 30 ? data[30] : 0;

  Image* img = Image::createImageFromBytes(bytes, 0, jint(size));
  if (getPendingException()) __builtin_trap();
  if (img) checkImage(img, pick);

  Image* viaStream = Image::createImageFromCollectedBytes(data, size);
  java_lang_Throwable* e = getPendingException();
  if (viaStream) {
    if (e) __builtin_trap();
    checkImage(viaStream, pick);
  } else {
    if (!e || e->classId() != kClass_java_io_IOException) __builtin_trap();
    clearPendingException();
  }
  g_app->m_objectManager->gc(4);
  return 0;
}
