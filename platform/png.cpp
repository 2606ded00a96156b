#include "platform/png.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/log.h"

namespace plat {

namespace {

// Everything one libpng session owns, reachable from one place so that the
// error path (a longjmp back into the function that made the session) can
// release it. Only plain data: no member has a destructor.
struct Session {
  png_structp png;
  png_infop info;
  // Input (decoding): the bytes and the read position.
  const uint8_t* data;
  size_t size;
  size_t pos;
  // Output (encoding): a growing malloc buffer.
  uint8_t* out;
  size_t outSize;
  size_t outCapacity;
  bool outFailed;
  // Row storage: one block of rows and the row pointers into it.
  uint8_t* pixels;
  png_bytep* rowPointers;
  PngStage stage;
  char message[200];
};

void recordMessage(Session* s, const char* text) {
  std::snprintf(s->message, sizeof s->message, "%s", text ? text : "libpng error");
}

void onError(png_structp png, png_const_charp text) {
  auto* s = static_cast<Session*>(png_get_error_ptr(png));
  if (s) recordMessage(s, text);
  png_longjmp(png, 1);
}

// Warnings (a bad CRC of an ancillary chunk, an unknown chunk) do not stop
// a decode and are not worth a log line each.
void onWarning(png_structp, png_const_charp) {}

png_voidp heapAlloc(png_structp, png_alloc_size_t n) { return std::malloc(n ? n : 1); }
void heapFree(png_structp, png_voidp p) { std::free(p); }

// libpng's read function: the next n bytes of the data; a request past the
// end is an error of the file (truncated).
void readBytes(png_structp png, png_bytep dst, size_t n) {
  auto* s = static_cast<Session*>(png_get_io_ptr(png));
  if (n > s->size - s->pos) png_error(png, "unexpected end of the PNG data");
  std::memcpy(dst, s->data + s->pos, n);
  s->pos += n;
}

void writeBytes(png_structp png, png_bytep src, size_t n) {
  auto* s = static_cast<Session*>(png_get_io_ptr(png));
  if (s->outFailed) return;
  if (n > s->outCapacity - s->outSize) {
    size_t want = s->outCapacity ? s->outCapacity : 4096;
    while (want - s->outSize < n) want *= 2;
    auto* grown = static_cast<uint8_t*>(std::realloc(s->out, want));
    if (!grown) {
      s->outFailed = true;
      return;
    }
    s->out = grown;
    s->outCapacity = want;
  }
  std::memcpy(s->out + s->outSize, src, n);
  s->outSize += n;
}

void flushBytes(png_structp) {}

// The decode proper. No object with a destructor lives in this frame or in
// any frame libpng may jump across; whatever is allocated hangs off s.
bool runDecode(Session* s, uint32_t maxSide, uint64_t maxPixels, PngPixels* out) {
  s->stage = PngStage::kSetup;
  s->png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, s, onError, onWarning, s, heapAlloc, heapFree);
  if (!s->png) {
    recordMessage(s, "cannot create the read structure");
    return false;
  }
  // Palettes and low bit depths widen to 8-bit channels, tRNS becomes alpha.
  png_set_expand(s->png);
  s->info = png_create_info_struct(s->png);
  if (!s->info) {
    recordMessage(s, "cannot create the info structure");
    return false;
  }
  if (setjmp(png_jmpbuf(s->png))) return false;

  png_set_read_fn(s->png, s, readBytes);
  s->stage = PngStage::kHeader;
  png_read_info(s->png, s->info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colourType = 0, interlace = 0;
  png_get_IHDR(s->png, s->info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
  if (width == 0 || height == 0 || width > maxSide || height > maxSide ||
      uint64_t(width) * uint64_t(height) > maxPixels) {
    s->stage = PngStage::kLimits;
    std::snprintf(s->message, sizeof s->message, "image of %u x %u pixels exceeds the limits", unsigned(width),
                  unsigned(height));
    return false;
  }
  out->width = width;
  out->height = height;
  out->colourType = colourType;
  out->bitDepth = depth;
  out->interlaced = interlace != PNG_INTERLACE_NONE;
  out->hasTransparency = png_get_valid(s->png, s->info, PNG_INFO_tRNS) != 0;
  if (depth == 16) png_set_strip_16(s->png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(s->png);
  png_set_interlace_handling(s->png);
  png_read_update_info(s->png, s->info);

  int channels = png_get_channels(s->png, s->info);
  size_t rowBytes = png_get_rowbytes(s->png, s->info);
  if (png_get_bit_depth(s->png, s->info) != 8 || (channels != 3 && channels != 4) ||
      rowBytes != size_t(width) * size_t(channels)) {
    s->stage = PngStage::kFormat;
    std::snprintf(s->message, sizeof s->message, "rows of %d channels at %d bits are not supported", channels,
                  int(png_get_bit_depth(s->png, s->info)));
    return false;
  }
  out->channels = channels;
  // The limits keep both sizes far from overflowing.
  s->stage = PngStage::kMemory;
  s->pixels = static_cast<uint8_t*>(std::malloc(rowBytes * height));
  s->rowPointers = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
  if (!s->pixels || !s->rowPointers) {
    recordMessage(s, "no memory for the rows");
    return false;
  }
  for (png_uint_32 y = 0; y < height; ++y) s->rowPointers[y] = s->pixels + size_t(y) * rowBytes;
  s->stage = PngStage::kRows;
  png_read_image(s->png, s->rowPointers);
  s->stage = PngStage::kNone;
  return true;
}

bool runEncode(Session* s, const PngEncodeSpec& spec) {
  s->png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, s, onError, onWarning, s, heapAlloc, heapFree);
  if (!s->png) {
    recordMessage(s, "cannot create the write structure");
    return false;
  }
  s->info = png_create_info_struct(s->png);
  if (!s->info) {
    recordMessage(s, "cannot create the info structure");
    return false;
  }
  if (setjmp(png_jmpbuf(s->png))) return false;
  png_set_write_fn(s->png, s, writeBytes, flushBytes);
  png_set_IHDR(s->png, s->info, spec.width, spec.height, spec.bitDepth, spec.colourType,
               spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!spec.palette.empty()) {
    png_color entries[256];
    int count = int(spec.palette.size() / 3);
    if (count > 256) count = 256;
    for (int i = 0; i < count; ++i) {
      entries[i].red = spec.palette[size_t(i) * 3];
      entries[i].green = spec.palette[size_t(i) * 3 + 1];
      entries[i].blue = spec.palette[size_t(i) * 3 + 2];
    }
    png_set_PLTE(s->png, s->info, entries, count);
  }
  if (!spec.transparency.empty() || spec.hasTransparentColour) {
    png_color_16 colour;
    std::memset(&colour, 0, sizeof colour);
    colour.red = spec.transparentRed;
    colour.green = spec.transparentGreen;
    colour.blue = spec.transparentBlue;
    colour.gray = spec.transparentGrey;
    int count = int(spec.transparency.size() > 256 ? 256 : spec.transparency.size());
    png_set_tRNS(s->png, s->info, spec.transparency.empty() ? nullptr : spec.transparency.data(), count,
                 spec.hasTransparentColour ? &colour : nullptr);
  }
  png_write_info(s->png, s->info);
  size_t rowBytes = png_get_rowbytes(s->png, s->info);
  if (rowBytes == 0 || spec.rows.size() < rowBytes * spec.height) png_error(s->png, "not enough row data");
  s->rowPointers = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * (spec.height ? spec.height : 1)));
  if (!s->rowPointers) png_error(s->png, "no memory for the row pointers");
  for (uint32_t y = 0; y < spec.height; ++y)
    s->rowPointers[y] = const_cast<png_bytep>(spec.rows.data() + size_t(y) * rowBytes);
  png_write_image(s->png, s->rowPointers);
  png_write_end(s->png, s->info);
  return !s->outFailed;
}

}  // namespace

const char* pngLibraryVersion() { return png_get_libpng_ver(nullptr); }

const char* pngStageName(PngStage stage) {
  switch (stage) {
    case PngStage::kNone: return "none";
    case PngStage::kSetup: return "setup";
    case PngStage::kHeader: return "header";
    case PngStage::kLimits: return "limits";
    case PngStage::kFormat: return "format";
    case PngStage::kMemory: return "memory";
    case PngStage::kRows: return "rows";
  }
  return "?";
}

bool decodePng(const uint8_t* data, size_t size, uint32_t maxSide, uint64_t maxPixels, PngPixels* out,
               PngError* error) {
  *out = PngPixels();
  Session s;
  std::memset(&s, 0, sizeof s);
  s.data = data;
  s.size = data ? size : 0;
  bool ok = runDecode(&s, maxSide, maxPixels, out);
  if (s.png) png_destroy_read_struct(&s.png, s.info ? &s.info : nullptr, nullptr);
  std::free(s.rowPointers);
  std::unique_ptr<uint8_t, void (*)(void*)> pixels(s.pixels, &std::free);
  if (ok) {
    size_t bytes = out->rowBytes() * out->height;
    // One copy into the caller's storage: the rows had to live in malloc
    // memory while libpng could still jump over this function's callers.
    out->rows.assign(s.pixels, s.pixels + bytes);
  } else {
    PngStage stage = s.stage;
    *out = PngPixels();
    if (error) {
      error->stage = stage == PngStage::kNone ? PngStage::kRows : stage;
      error->message = s.message;
    }
  }
  if (ok && error) *error = PngError();
  return ok;
}

bool encodePng(const PngEncodeSpec& spec, std::vector<uint8_t>* out, std::string* error) {
  Session s;
  std::memset(&s, 0, sizeof s);
  bool ok = runEncode(&s, spec);
  if (s.png) png_destroy_write_struct(&s.png, s.info ? &s.info : nullptr);
  std::free(s.rowPointers);
  if (ok) {
    out->assign(s.out, s.out + s.outSize);
  } else if (error) {
    *error = s.outFailed ? "no memory for the output" : s.message;
  }
  std::free(s.out);
  return ok;
}

bool writeRgbPng(const char* path, uint32_t width, uint32_t height, const uint8_t* rgb) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, path, 0, rgb, png_int_32(width * 3), nullptr)) {
    logPrintf("writeRgbPng: cannot write %s: %s", path, image.message);
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace plat
