// PNG decoding and encoding over libpng, on byte buffers held in memory.
//
// decodePng turns every kind of PNG into rows of 8-bit RGB or RGBA: palette
// and low-bit-depth images are widened, a tRNS chunk becomes an alpha
// channel, grey becomes RGB and 16-bit channels are cut to 8 bits.
// Interlaced images are de-interlaced. libpng's errors and warnings never
// reach standard error: an error ends the decode with its message and the
// stage it happened in.
//
// encodePng writes rows that the caller lays out in PNG's own byte order
// (16-bit samples big-endian, low bit depths packed); tests use it to make
// their fixtures, and it writes frames for inspection.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// The installed libpng's version string.
const char* pngLibraryVersion();

// Where a decode stopped.
enum class PngStage {
  kNone,      // success
  kSetup,     // libpng's structures could not be made
  kHeader,    // signature, IHDR and the chunks before the image data
  kLimits,    // the image is larger than the caller's limits
  kFormat,    // the rows after the transformations are not 8-bit RGB/RGBA
  kMemory,    // the row buffers could not be had
  kRows,      // the image data (IDAT)
};
const char* pngStageName(PngStage stage);

// A decoded image: height rows of width x channels bytes, one after the
// other. channels is 3 (R, G, B) or 4 (R, G, B, A).
struct PngPixels {
  uint32_t width = 0;
  uint32_t height = 0;
  int channels = 0;
  // The colour type of the file's IHDR (0 grey, 2 RGB, 3 palette, 4 grey
  // with alpha, 6 RGBA) and its bit depth.
  int colourType = 0;
  int bitDepth = 0;
  // A tRNS chunk was present (its transparency is the alpha channel).
  bool hasTransparency = false;
  bool interlaced = false;
  std::vector<uint8_t> rows;

  size_t rowBytes() const { return size_t(width) * size_t(channels); }
  const uint8_t* row(uint32_t y) const { return rows.data() + size_t(y) * rowBytes(); }
};

struct PngError {
  PngStage stage = PngStage::kNone;
  std::string message;
};

// Decodes size bytes at data. Images wider or higher than maxSide, or with
// more than maxPixels pixels, are refused before any row buffer is made.
// On failure out is left empty and error says why.
bool decodePng(const uint8_t* data, size_t size, uint32_t maxSide, uint64_t maxPixels, PngPixels* out,
               PngError* error);

// What encodePng writes. rows holds height rows of the bytes PNG stores per
// row for the colour type and bit depth (no filter byte).
struct PngEncodeSpec {
  uint32_t width = 0;
  uint32_t height = 0;
  int colourType = 2;  // 0, 2, 3, 4 or 6
  int bitDepth = 8;    // 1, 2, 4, 8 or 16 as the colour type allows
  bool interlaced = false;
  std::vector<uint8_t> palette;       // R, G, B triples (colour type 3)
  std::vector<uint8_t> transparency;  // tRNS: palette alphas (type 3)
  // tRNS of grey or RGB images: the transparent sample values.
  bool hasTransparentColour = false;
  uint16_t transparentRed = 0, transparentGreen = 0, transparentBlue = 0, transparentGrey = 0;
  std::vector<uint8_t> rows;
};

// The PNG file; false (with the message in *error when given) when libpng
// refuses the description.
bool encodePng(const PngEncodeSpec& spec, std::vector<uint8_t>* out, std::string* error = nullptr);

// Writes 8-bit RGB rows (width x 3 bytes each) as a PNG file.
bool writeRgbPng(const char* path, uint32_t width, uint32_t height, const uint8_t* rgb);

}  // namespace plat
