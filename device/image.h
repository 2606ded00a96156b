// javax_microedition_lcdui_Image (class id 90): every picture of the system.
// Images decoded from PNG data, images built from ARGB pixel arrays,
// mutable off-screen images, and the screen itself (ScreenImage, whose
// pixels are the display's back buffer).
//
// Pixel types (m_pixelType):
//   0 RGB565, opaque
//   1 RGB565 with the colour key 0xF81F (key pixels are transparent)
//   2 ARGB4444 with per-pixel alpha
//   3 8 bits per pixel, 4 4 bits per pixel: storage only, never drawn
// Types 0-2 keep a 16-bit array whose rows are padded to 4 bytes (an odd
// width has one spare pixel per row); types 3 and 4 keep a byte array.
//
// Every access to the pixels goes through pixels16(), which checks that the
// buffer really holds height rows of the stride: nothing reads or writes
// outside the buffer, whatever the fields say. Bad arguments never raise:
// they are logged with the method-name trace and the operation does only
// what is safe (usually nothing).
//
// The pixel array lives in the data heap, where compaction may move it:
// element pointers are fetched from m_pixels for each operation and used
// only until the next allocation, sleep or wait of the calling thread.
#pragma once
#include <cstddef>
#include <cstdint>

#include "runtime/array.h"
#include "runtime/object.h"

class String;
class javax_microedition_lcdui_Graphics;

// A checked view of a 16-bit pixel buffer: height rows of width pixels,
// pitch elements apart. Empty (data null, sizes 0) when the image has no
// usable 16-bit buffer.
struct PixelView16 {
  uint16_t* data = nullptr;
  jint width = 0;
  jint height = 0;
  ptrdiff_t pitch = 0;
  explicit operator bool() const { return data != nullptr; }
  uint16_t* row(jint y) const { return data + ptrdiff_t(y) * pitch; }
};

class javax_microedition_lcdui_Image : public Object {
 public:
  static constexpr jint kClassId = kClass_javax_microedition_lcdui_Image;
  enum PixelType : jint { kRGB565 = 0, kKeyedRGB565 = 1, kARGB4444 = 2, kIndexed8 = 3, kIndexed4 = 4 };
  // Bit 24 of allocatePixels' type word asks for a mutable image.
  static constexpr jint kMutableBit = 0x1000000;
  static constexpr uint16_t kColourKey = 0xF81F;
  // Decoded PNGs larger than this are refused (logged): at most 4096
  // pixels a side and 4 Mpixels in all (8 MB of 16-bit pixels).
  static constexpr jint kMaxDecodedSide = 4096;
  static constexpr int64_t kMaxDecodedPixels = int64_t(1) << 22;
  // Images whose pixel buffer would exceed this many bytes get none.
  static constexpr int64_t kMaxPixelBytes = int64_t(1) << 30;

  virtual javax_microedition_lcdui_Graphics* getGraphics();  // slot 6
  virtual jint getWidth();                                   // slot 7
  virtual jint getHeight();                                  // slot 8

  Array* m_pixels;  // ShortArray (types 0-2) or ByteArray (3-4)
  jint m_width;
  jint m_height;
  jint m_stride;  // bytes per row
  jboolean m_mutable;
  jint m_pixelType;

  static Object* initHeader(void* block);
  jboolean isMutable() const { return m_mutable; }

  // The storage rule: width, height, stride and a new zeroed pixel buffer
  // for the type word (pixel type, plus kMutableBit for a mutable image;
  // a mutable request with a type other than 0 logs "imagetype" and is
  // kept). extra is the byte-array types' leading room. Sizes that are
  // negative or too large leave the image without a buffer (logged).
  static void allocatePixels(javax_microedition_lcdui_Image* image, jint width, jint height, jint typeWord,
                             jint extra);
  // A new registered image with allocatePixels done; null when the object
  // heap is exhausted.
  static javax_microedition_lcdui_Image* allocate(jint width, jint height, jint typeWord);

  // The pixel buffer as a 16-bit or byte array: the buffer itself (logging
  // an empty message and the trace when it is the other kind).
  Array* getShortPixels();
  Array* getBytePixels();
  // The checked 16-bit view (empty, after getShortPixels' log, for a byte
  // buffer; empty without a buffer). Valid until the calling thread's next
  // allocation, sleep or wait.
  PixelView16 pixels16();

  // createImage(width, height): a mutable type 0 image, all pixels 0.
  static javax_microedition_lcdui_Image* createImageWithSize(jint width, jint height);
  // createImage(src, x, y, width, height, transform): a mutable image of
  // width x height (transforms 4-7: height x width) drawn by its own
  // Graphics with drawRegion(src, x, y, width, height, transform, 0, 0,
  // TOP | LEFT).
  static javax_microedition_lcdui_Image* createImageFromImage(javax_microedition_lcdui_Image* src, jint x, jint y,
                                                              jint width, jint height, jint transform);
  // createImage(data, offset, length): a PNG held in data. A file that
  // libpng cannot decode is logged (size and stage) and gives an image of
  // the file's size with the pixels converted so far (black); a size that
  // is missing, overflows or exceeds the limits gives null (logged), as do
  // a null array and a range outside it.
  static javax_microedition_lcdui_Image* createImageFromBytes(ByteArray* data, jint offset, jint length);

  // The stream operations createImageFromStream needs: available and
  // readRange of an input stream (with the stream's own pending-exception
  // behaviour). Installed by the stream classes; until then the stream
  // forms log "createImage: no stream support" and return null.
  struct StreamOps {
    jint (*available)(Object* stream);
    jint (*readRange)(Object* stream, ByteArray* buffer, jint offset, jint length);
  };
  static void setStreamOps(const StreamOps* ops);
  // getResourceAsStream of the resource archive (null for a missing name),
  // installed by the archive code.
  using ResourceOpener = Object* (*)(String* name);
  static void setResourceOpener(ResourceOpener opener);

  // createImage(stream): collects the stream's bytes in blocks of at most
  // 512 while available() reports at least one, then decodes them. A
  // pending exception of the stream ends it with null and stays pending; a
  // PNG that cannot be decoded raises java_io_IOException (null result).
  static javax_microedition_lcdui_Image* createImageFromStream(Object* stream);
  // createImage(name): getResourceAsStream(name), then createImageFromStream;
  // a missing resource raises java_io_IOException.
  static javax_microedition_lcdui_Image* createImageFromResource(String* name);
  // The decoding step of the stream forms on bytes the caller collected:
  // like createImageFromBytes, but every failure raises java_io_IOException
  // and gives null.
  static javax_microedition_lcdui_Image* createImageFromCollectedBytes(const uint8_t* data, size_t size);

  // createRGBImage(rgb, width, height, processAlpha): an immutable image of
  // 0xAARRGGBB pixels. With processAlpha, partial alpha makes an ARGB4444
  // image, alpha 0 (and opaque magenta) a keyed one. A null array or a size
  // below 1 gives null; an array shorter than width x height fills only
  // the rows it holds (all logged).
  static javax_microedition_lcdui_Image* createRGBImage(IntArray* rgb, jint width, jint height,
                                                        jboolean processAlpha);

  // getRGB: the pixels of the rectangle as 0xAARRGGBB into rgbData at
  // offset + row x scanlength + column. Nothing is read when a check fails
  // (logged): rgbData null or too short for every index written, the
  // rectangle outside the image, or a pixel type above 2.
  void getRGB(IntArray* rgbData, jint offset, jint scanlength, jint x, jint y, jint width, jint height);

  // Key detection: for a 16-bit buffer the type becomes 0, then 1 when any
  // element (spare pixels included) is 0xF81F.
  void detectColourKey();

  // The PNG chunk scan: IHDR's size, bit depth and colour type, the number
  // of palette entries and whether a tRNS chunk is present. CRCs are not
  // checked; the scan ends at IEND or when the data runs out.
  struct PngHeader {
    jint width = 0;
    jint height = 0;
    jint bitDepth = 0;
    jint colourType = 0;
    jint paletteEntries = 0;
    bool hasTransparency = false;
    bool hasHeader = false;
  };
  static PngHeader scanPngHeader(const uint8_t* data, size_t size);

 private:
  // The decode shared by the byte-array and stream forms. *decodeFailed is
  // set when libpng refused the data (the image is returned all the same).
  static javax_microedition_lcdui_Image* decodePng(const uint8_t* data, size_t size, bool* decodeFailed);
};

// The screen image: same class id; its pixels are memory it does not own
// (the display back buffer), wrapped in a ShortArrayView.
class ScreenImage : public javax_microedition_lcdui_Image {
 public:
  // Slot 9: clears the image fields (type 0), stride = 2 x width rounded
  // up to 4, pixels = a view of stride / 2 x height elements of buffer,
  // mutable. A negative size logs "length of array should be >= 0" and
  // leaves the view empty.
  virtual void init(jint width, jint height, uint16_t* buffer);

  static Object* initHeader(void* block);
  // A new registered ScreenImage initialised over buffer (the host's
  // start-up); null when the object heap is exhausted.
  static ScreenImage* create(jint width, jint height, uint16_t* buffer);
};

// Registers the header initialisers of Graphics (89) and Image (90).
void registerGraphicsClasses();
