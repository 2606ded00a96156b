/*
 * Creates images, fills them from other images, ARGB arrays or PNG data, and reads their pixels
 * back. Creation goes through allocate and allocatePixels, which settle type, row stride and pixel
 * array; the pixels are then drawn through a Graphics or written through the checked view that
 * pixels16 returns. RGB565 has no alpha, so one colour value serves as the transparent key, and
 * detectColourKey marks the image as keyed once its pixels are in place. Byte arrays, streams and
 * resources all end in decodePng, the last two by way of hooks that must be set beforehand.
 */
#include "device/image.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "classlib/string.h"
#include "classlib/throwable.h"
#include "device/graphics.h"
#include "device/graphics_internal.h"
#include "platform/log.h"
#include "platform/png.h"
#include "runtime/application.h"
#include "runtime/object_manager.h"
#include "runtime/translated.h"

using Image = javax_microedition_lcdui_Image;
using Graphics = javax_microedition_lcdui_Graphics;

namespace {

// Both hooks are stored with release and loaded with acquire, so a thread that sees a pointer also
// sees what was written before it was set. While a hook is null, the matching create call logs and
// returns null without raising an exception.
std::atomic<const Image::StreamOps*> g_streamOps{nullptr};
std::atomic<Image::ResourceOpener> g_resourceOpener{nullptr};

void logCheck(const char* message) {
  logPrintf("%s", message);
  printStackTrace();
}

// The stream forms' block size.
constexpr jint kStreamBlock = 512;

}  // namespace

// ----------------------------------------------------------------- object

Object* Image::initHeader(void* block) { return constructObject<Image>(block, kClassId); }

jint Image::getWidth() { return m_width; }
jint Image::getHeight() { return m_height; }

Graphics* Image::getGraphics() {
  // An image that is not mutable is logged but still gets its Graphics. createRGBImage calls
  // Graphics::create directly, so filling its immutable images does not log.
  if (!m_mutable) logCheck("!mutable");
  return Graphics::create(this);
}

// Splits typeWord into the pixel type and the mutable bit, works out the array size in 64 bits and
// creates the array. When a size or type is refused, the image keeps its width and height but has
// null pixels and stride 0, so users of the pixels have to test for that. extra adds elements to
// the indexed types alone.
void Image::allocatePixels(Image* image, jint width, jint height, jint typeWord, jint extra) {
  if (!image) return;
  registerFields(image, &image->m_pixels);
  const jint type = typeWord & ~kMutableBit;
  image->m_pixels = nullptr;
  image->m_width = width;
  image->m_height = height;
  image->m_stride = 0;
  image->m_pixelType = type;
  if (typeWord & kMutableBit) {
    image->m_mutable = 1;
    if (type != kRGB565) logCheck("imagetype");
  }
  if (width < 0 || height < 0 || extra < 0) {
    logPrintf("Image: no pixels for a size of %d x %d", int(width), int(height));
    return;
  }
  int64_t stride = 0, elements = 0;
  switch (type) {
    case kRGB565:
    case kKeyedRGB565:
    case kARGB4444:
      // Rows of 16-bit pixels are padded to a multiple of four bytes: width 3 needs 6 bytes and
      // gets 8, which is 4 elements a row and 40 elements for 10 rows.
      stride = (int64_t(width) * 2 + 3) & ~int64_t(3);
      elements = int64_t(height) * (stride / 2);
      break;
    case kIndexed8:
      stride = width;
      elements = int64_t(extra) + int64_t(width) * height + 1;
      break;
    case kIndexed4:
      // Two pixels share a byte and an odd width rounds up, so width 5 takes 3 bytes a row.
      stride = (int64_t(width) + 1) / 2;
      elements = int64_t(extra) + int64_t(height) * stride + 1;
      break;
    default:
      logCheck("imagetype");
      return;
  }
  // Relies on the numeric order of the types: the 16-bit ones must lie at or below kARGB4444 and
  // the indexed ones above it. A new type that breaks this order would get the wrong byte count
  // and the wrong kind of array.
  const int64_t bytes = type <= kARGB4444 ? elements * 2 : elements;
  if (bytes > kMaxPixelBytes) {
    logPrintf("Image: no pixels for a size of %d x %d", int(width), int(height));
    return;
  }
  image->m_stride = jint(stride);
  if (type <= kARGB4444)
    image->m_pixels = ShortArray::create(jint(elements));
  else
    image->m_pixels = ByteArray::create(jint(elements));
}

Image* Image::allocate(jint width, jint height, jint typeWord) {
  Image* image = newObject<Image>(kClassId);
  // Null comes back only when the object itself could not be made; an image whose pixels were
  // refused is still returned.
  if (image) allocatePixels(image, width, height, typeWord, 0);
  return image;
}

Array* Image::getShortPixels() {
  // A wrong array class is logged and the array handed out all the same, whereas pixels16 answers
  // with an empty view.
  if (!isNullRef(m_pixels) && m_pixels->classId() != kClass_ShortArray) logCheck("");
  return m_pixels;
}

Array* Image::getBytePixels() {
  if (!isNullRef(m_pixels) && m_pixels->classId() != kClass_ByteArray) logCheck("");
  return m_pixels;
}

// Gives direct access to 16-bit pixels after checking that the geometry fits the array, or an
// empty view otherwise. The view holds a raw address into the array's buffer, so it must not be
// kept across an allocation that may move that buffer.
PixelView16 Image::pixels16() {
  Array* a = m_pixels;
  if (isNullRef(a)) return PixelView16();
  if (a->classId() != kClass_ShortArray) {
    logCheck("");
    return PixelView16();
  }
  if (!a->m_data || m_width < 0 || m_height < 0 || (m_stride & 1) || m_stride < int64_t(m_width) * 2)
    return PixelView16();
  // The pitch counts 16-bit units, not bytes, which is why an odd stride is refused above. Width 3
  // with stride 8 gives pitch 4, and 10 rows then need 40 elements.
  const ptrdiff_t pitch = m_stride / 2;
  if (int64_t(m_height) * pitch > a->m_length) return PixelView16();
  PixelView16 v;
  v.data = static_cast<uint16_t*>(a->m_data);
  v.width = m_width;
  v.height = m_height;
  v.pitch = pitch;
  return v;
}

void Image::detectColourKey() {
  if (isNullRef(m_pixels) || m_pixels->classId() != kClass_ShortArray) return;
  // Starting from the plain type lets a repeated call drop a key that is no longer there, and
  // pixels16 works for either type. It would also turn an ARGB4444 image into RGB565, so callers
  // must keep those away.
  m_pixelType = kRGB565;
  PixelView16 v = pixels16();
  if (!v) return;
  const uint16_t* p = v.data;
  const size_t count = size_t(v.height) * size_t(v.pitch);
  for (size_t i = 0; i < count; ++i) {
    if (p[i] == kColourKey) {
      m_pixelType = kKeyedRGB565;
      return;
    }
  }
}

// ------------------------------------------------------------ ScreenImage

Object* ScreenImage::initHeader(void* block) { return constructObject<ScreenImage>(block, kClassId); }

void ScreenImage::init(jint width, jint height, uint16_t* buffer) {
  registerFields(this, &m_pixels);
  m_pixels = nullptr;
  m_width = width;
  m_height = height;
  m_stride = 0;
  m_mutable = 0;
  m_pixelType = kRGB565;
  // The same rounding as in allocatePixels, so the caller's buffer has to be laid out in padded
  // rows: a 3 x 10 screen takes 4 units a row, 40 in all.
  const int64_t stride = (int64_t(width) * 2 + 3) & ~int64_t(3);
  const int64_t elements = stride / 2 * height;
  if (width < 0 || height < 0) {
    logPrintf("length of array should be >= 0");
    printStackTrace();
  } else if (elements <= INT32_MAX) {
    // The range of jint is the one upper bound applied to the element count here; kMaxPixelBytes
    // plays no part. If the size is refused, the image stays without pixels but is still marked
    // mutable.
    m_stride = jint(stride);
    m_pixels = ShortArrayView::create(buffer, jint(elements));
  }
  m_mutable = 1;
}

ScreenImage* ScreenImage::create(jint width, jint height, uint16_t* buffer) {
  ScreenImage* s = newObject<ScreenImage>(kClassId);
  if (s) s->init(width, height, buffer);
  return s;
}

// --------------------------------------------------------------- creation

Image* Image::createImageWithSize(jint width, jint height) { return allocate(width, height, kMutableBit | kRGB565); }

Image* Image::createImageFromImage(Image* src, jint x, jint y, jint width, jint height, jint transform) {
  // Transforms 4 to 7 include a quarter turn, so the sides change places: a 20 x 10 region with
  // transform 5 needs an image of 10 x 20.
  const bool swap = transform >= 4 && transform <= 7;
  Image* image = allocate(swap ? height : width, swap ? width : height, kMutableBit | kRGB565);
  if (!image) return nullptr;
  if (Graphics* g = image->getGraphics())
    g->drawRegion(src, x, y, width, height, transform, 0, 0, kAnchorTop | kAnchorLeft);
  return image;
}

Image* Image::createRGBImage(IntArray* rgb, jint width, jint height, jboolean processAlpha) {
  if (isNullRef(rgb) || rgb->classId() != kClass_IntArray) {
    logCheck("createRGBImage rgbData");
    return nullptr;
  }
  if (width < 1 || height < 1) {
    logCheck("createRGBImage width, height");
    return nullptr;
  }
  // Only the rows the array holds are drawn.
  jint rows = height;
  // With width 10, height 5 and 34 values, 34 / 10 leaves 3 full rows to draw. The width was
  // checked to be at least 1, so the division is defined.
  if (rgb->m_length < int64_t(width) * height) {
    logCheck("createRGBImage length");
    rows = rgb->m_length > 0 ? rgb->m_length / width : 0;
  }
  jint type = kRGB565;
  if (processAlpha && rgb->m_data) {
    const jint* p = rgb->elements();
    for (jint i = 0; i < rgb->m_length; ++i) {
      const uint32_t c = uint32_t(p[i]);
      const uint32_t a = c >> 24;
      // One partly transparent pixel is enough to choose ARGB4444, as 0x80FF0000 does. Alpha 0 and
      // 0xFF can be shown with the colour key, and magenta does not count whatever its alpha, so
      // 0x80FF00FF leaves the type at RGB565.
      if (a != 0 && a != 0xFF && (c & 0xFFFFFF) != 0xFF00FF) {
        type = kARGB4444;
        break;
      }
    }
  }
  Image* image = allocate(width, height, type);
  if (!image) return nullptr;
  Graphics* g = Graphics::create(image);
  if (!g) return image;
  if (type == kARGB4444) {
    g->drawRGB(rgb, 0, width, 0, 0, width, rows, 1);
  } else if (processAlpha) {
    // The background is laid down in magenta before the values are drawn over it with alpha
    // processing. detectColourKey has to come last, because it judges the finished pixels.
    g->setColor(0xFF00FF);
    g->fillRect(0, 0, width, height);
    g->drawRGB(rgb, 0, width, 0, 0, width, rows, 1);
    image->detectColourKey();
  } else {
    g->drawRGB(rgb, 0, width, 0, 0, width, rows, 0);
  }
  return image;
}

void Image::getRGB(IntArray* rgbData, jint offset, jint scanlength, jint x, jint y, jint width, jint height) {
  if (isNullRef(rgbData) || rgbData->classId() != kClass_IntArray) {
    logCheck("getRGB argb null");
    return;
  }
  // A flag instead of an early return lets the size, origin and extent checks each log their own
  // failure before the call gives up.
  bool ok = true;
  if (width > 0 && height > 0) {
    // Every index written: offset + row x scanlength + column.
    const int64_t firstRow = 0, lastRow = int64_t(height - 1) * scanlength;
    // A negative scanlength writes the rows backwards, so either the first or the last row can
    // hold the extreme index. For width 4 and height 3, offset 0 with scanlength 10 and offset 20
    // with scanlength -10 both touch indices 0 to 23.
    const int64_t lowest = int64_t(offset) + std::min(firstRow, lastRow);
    const int64_t highest = int64_t(offset) + width - 1 + std::max(firstRow, lastRow);
    if (!rgbData->m_data || lowest < 0 || highest >= rgbData->m_length) {
      logCheck("getRGB length");
      ok = false;
    }
  }
  if (x < 0 || y < 0) {
    logCheck("getRGB x,y outside");
    ok = false;
  }
  if (int64_t(x) + width > m_width || int64_t(y) + height > m_height) {
    logCheck("getRGB width,height outside");
    ok = false;
  }
  if (m_pixelType > kARGB4444 || m_pixelType < 0) {
    logCheck("m_pixelType");
    return;
  }
  if (!ok || width <= 0 || height <= 0) return;
  PixelView16 v = pixels16();
  // The plain int sums cannot overflow here: x and y are not negative, and the 64-bit checks above
  // have bounded both sums by the image size.
  if (!v || x + width > v.width || y + height > v.height) return;
  jint* out = rgbData->elements();
  for (jint row = 0; row < height; ++row) {
    const uint16_t* s = v.row(y + row) + x;
    jint* d = out + (int64_t(offset) + int64_t(row) * scanlength);
    for (jint col = 0; col < width; ++col) {
      const uint32_t p = s[col];
      uint32_t argb;
      if (m_pixelType == kARGB4444) {
        // Multiplying by 17 spreads four bits over the full byte range, 0 to 0 and 15 to 255. The
        // pixel 0x8F00 becomes 0x88FF0000.
        argb = ((p >> 12) & 0xF) * 17 << 24 | ((p >> 8) & 0xF) * 17 << 16 | ((p >> 4) & 0xF) * 17 << 8 | (p & 0xF) * 17;
      } else if (m_pixelType == kKeyedRGB565 && p == kColourKey) {
        // A key pixel reads back as fully transparent black, not as the key colour.
        argb = 0;
      } else {
        // Five-bit and six-bit channels are scaled so that their maximum becomes 255, rounding
        // down. 0x8410 holds 16, 32 and 16, which give 131, 129 and 131, so the result is
        // 0xFF838183.
        argb = 0xFF000000u | ((p >> 11) * 255 / 31) << 16 | (((p >> 5) & 0x3F) * 255 / 63) << 8 |
               ((p & 0x1F) * 255 / 31);
      }
      d[col] = jint(argb);
    }
  }
}

// ------------------------------------------------------------------- PNG

namespace {

// PNG stores its numbers with the high byte first. Joining single bytes works at any alignment and
// on any host byte order: 00 00 01 00 gives 256.
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

}  // namespace

// Walks the chunks without decoding them and returns what it has gathered when the data ends
// early. The signature is skipped, not compared, and hasHeader stays false unless the first ten
// bytes of an IHDR were there to read.
Image::PngHeader Image::scanPngHeader(const uint8_t* data, size_t size) {
  PngHeader h;
  if (!data) return h;
  size_t pos = 8;  // the signature
  // pos is compared with size first, because the unsigned subtraction would wrap for data shorter
  // than the signature.
  while (pos <= size && size - pos >= 8) {
    const jint length = jint(be32(data + pos));
    const uint32_t type = be32(data + pos + 4);
    pos += 8;
    // A negative length skips nothing, as a stream's skip does.
    const size_t skip = length > 0 ? size_t(length) : 0;
    if (type == 0x49484452) {  // IHDR
      if (size - pos < 10) break;
      h.width = jint(be32(data + pos));
      h.height = jint(be32(data + pos + 4));
      h.bitDepth = data[pos + 8];
      h.colourType = data[pos + 9];
      h.hasHeader = true;
      pos += 10;
      // A normal IHDR has 13 bytes, of which ten were read, so 3 remain to be skipped before the
      // CRC.
      const size_t restLength = length > 10 ? size_t(length) - 10 : 0;
      if (size - pos < restLength) break;
      pos += restLength;
    } else {
      // A palette entry takes three bytes, so a chunk of 48 bytes counts as 16 entries.
      if (type == 0x504C5445) h.paletteEntries = length / 3;   // PLTE
      if (type == 0x74524E53) h.hasTransparency = true;        // tRNS
      if (type == 0x49454E44) break;                           // IEND
      if (size - pos < skip) break;
      pos += skip;
    }
    if (size - pos < 4) break;
    pos += 4;  // CRC, not checked
  }
  return h;
}

// Refuses a bad size from the header alone, then allocates the image and decodes into it. When
// decoding fails after the allocation, decodeFailed is set but the image is still returned, so a
// caller that cares must test the flag. A null result with the flag clear means that the image
// object could not be made.
Image* Image::decodePng(const uint8_t* data, size_t size, bool* decodeFailed) {
  *decodeFailed = false;
  const PngHeader h = scanPngHeader(data, size);
  if (!h.hasHeader || h.width < 1 || h.height < 1 || h.width > kMaxDecodedSide || h.height > kMaxDecodedSide ||
      int64_t(h.width) * h.height > kMaxDecodedPixels) {
    logPrintf("createImage: PNG of %d x %d pixels refused (%zu bytes)", int(h.width), int(h.height), size);
    *decodeFailed = true;
    return nullptr;
  }
  // Grey with alpha keeps its alpha like truecolour with alpha.
  const jint type = (h.colourType == 6 || h.colourType == 4) ? kARGB4444 : kRGB565;
  Image* image = allocate(h.width, h.height, type);
  if (!image) return nullptr;

  plat::PngPixels px;
  plat::PngError error;
  // The decoder gets the same limits again and reports its own size. The comparison below keeps
  // the copy loop from reading rows or columns that the decoded data does not have.
  if (!plat::decodePng(data, size, uint32_t(kMaxDecodedSide), uint64_t(kMaxDecodedPixels), &px, &error)) {
    logPrintf("createImage: PNG decoding failed in the %s stage (%zu bytes): %s", plat::pngStageName(error.stage),
              size, error.message.c_str());
    *decodeFailed = true;
  } else if (px.width != uint32_t(h.width) || px.height != uint32_t(h.height)) {
    logPrintf("createImage: PNG header says %d x %d, the image data %u x %u (%zu bytes)", int(h.width),
              int(h.height), unsigned(px.width), unsigned(px.height), size);
    *decodeFailed = true;
  } else {
    PixelView16 v = image->pixels16();
    const int ch = px.channels;
    // An image without pixels gives an empty view, so nothing is copied and the image is returned
    // as it is.
    for (jint y = 0; v && y < v.height; ++y) {
      const uint8_t* s = px.row(uint32_t(y));
      uint16_t* d = v.row(y);
      if (ch == 4 && px.hasTransparency) {
        // tRNS: transparent pixels become the key, every other alpha is
        // ignored.
        for (jint x = 0; x < v.width; ++x, s += 4) d[x] = s[3] == 0 ? kColourKey : rgb565(s[0], s[1], s[2]);
      } else if (type == kARGB4444) {
        // Data without a fourth channel is stored as opaque.
        for (jint x = 0; x < v.width; ++x, s += ch) d[x] = argb4444(ch == 4 ? s[3] : 0xFF, s[0], s[1], s[2]);
      } else {
        for (jint x = 0; x < v.width; ++x, s += ch) d[x] = rgb565(s[0], s[1], s[2]);
      }
    }
  }
  // Runs after the copy so that key pixels written from tRNS switch the image to the keyed type.
  // ARGB4444 images are left out because the call would reset their type.
  if (image->m_pixelType == kRGB565) image->detectColourKey();
  return image;
}

Image* Image::createImageFromBytes(ByteArray* data, jint offset, jint length) {
  if (isNullRef(data)) {
    logCheck("createImage data");
    return nullptr;
  }
  // The sum is formed in 64 bits, so a large offset plus a large length cannot wrap round and
  // pass. An empty range is let through here and then refused by the PNG header check.
  if (offset < 0 || length < 0 || int64_t(offset) + length > data->m_length || (length > 0 && !data->m_data)) {
    logCheck("createImage offset, length");
    return nullptr;
  }
  // The decode allocates (the image), which may move the array's buffer:
  // the bytes are copied out first.
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  if (length > 0) {
    std::memcpy(bytes.data(), reinterpret_cast<const uint8_t*>(data->m_data) + offset, size_t(length));
  }
  bool failed = false;
  // The failure flag is dropped, so bad data raises no exception here: a refused header gives
  // null, a later decoding failure an image without the decoded picture.
  return decodePng(bytes.data(), bytes.size(), &failed);
}

Image* Image::createImageFromCollectedBytes(const uint8_t* data, size_t size) {
  bool failed = false;
  Image* image = decodePng(data, size, &failed);
  // Unlike createImageFromBytes, this turns both a failed decode and a missing image into
  // java_io_IOException, and a partly made image is not handed out.
  if (failed || !image) {
    throwNew<java_io_IOException>();
    return nullptr;
  }
  return image;
}

void Image::setStreamOps(const StreamOps* ops) { g_streamOps.store(ops, std::memory_order_release); }

void Image::setResourceOpener(ResourceOpener opener) { g_resourceOpener.store(opener, std::memory_order_release); }

Image* Image::createImageFromStream(Object* stream) {
  const StreamOps* ops = g_streamOps.load(std::memory_order_acquire);
  if (!ops || !ops->available || !ops->readRange) {
    logPrintf("createImage: no stream support");
    return nullptr;
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(32);
  // A null stream is logged by the check and reads as empty.
  if (nullCheck(stream)) {
    ByteArray* block = ByteArray::create(kStreamBlock);
    if (!block) {
      logPrintf("createImage: no memory for the stream buffer");
      return nullptr;
    }
    for (;;) {
      const jint available = ops->available(stream);
      CHECK_PENDING(1, nullptr);
      // Reading stops when the stream reports nothing available. The number itself is not used
      // further: with 10 bytes reported, the read still asks for a full block of 512.
      if (available < 1) break;
      const jint n = ops->readRange(stream, block, 0, kStreamBlock);
      CHECK_PENDING(2, nullptr);
      // A stream that reports bytes but gives none would loop for ever.
      if (n <= 0) break;
      // The address is fetched anew in each round, since the stream calls in between may allocate
      // and so move the block's buffer.
      const auto* p = reinterpret_cast<const uint8_t*>(block->m_data);
      bytes.insert(bytes.end(), p, p + std::min(n, block->m_length));
    }
  }
  // A null or empty stream arrives here with no bytes, fails the header check and so ends in
  // java_io_IOException.
  return createImageFromCollectedBytes(bytes.data(), bytes.size());
}

Image* Image::createImageFromResource(String* name) {
  ResourceOpener opener = g_resourceOpener.load(std::memory_order_acquire);
  if (!opener) {
    logPrintf("createImage: no resource support");
    return nullptr;
  }
  Object* stream = opener(name);
  // An exception raised by the opener ends the call here. A null stream without one goes on and is
  // treated as empty.
  CHECK_PENDING(1, nullptr);
  return createImageFromStream(stream);
}

// --------------------------------------------------------- registration

void registerGraphicsClasses() {
  // The size and the initializer have to belong to the same class, because initHeader constructs
  // its object in the block it is handed.
  registerHeaderInitializer(kClass_javax_microedition_lcdui_Graphics, sizeof(Graphics), &Graphics::initHeader);
  registerHeaderInitializer(kClass_javax_microedition_lcdui_Image, sizeof(Image), &Image::initHeader);
}
