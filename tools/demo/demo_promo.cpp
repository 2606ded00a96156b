#include "tools/demo/demo_promo.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tools/demo/demo_content.h"
#include "tools/font_builder.h"
#include "tools/png_writer.h"
#include "tools/promo_writer.h"

namespace {

std::string readSource(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ------------------------------------------------------------- pictures

// An ARGB picture with a few drawing steps.
struct Picture {
  int w, h;
  std::vector<uint32_t> px;
  Picture(int width, int height, uint32_t fill) : w(width), h(height), px(size_t(width) * height, fill) {}
  void set(int x, int y, uint32_t c) {
    if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y) * w + x] = c;
  }
  void rect(int x0, int y0, int rw, int rh, uint32_t c) {
    for (int y = y0; y < y0 + rh; ++y)
      for (int x = x0; x < x0 + rw; ++x) set(x, y, c);
  }
  void frame(int x0, int y0, int rw, int rh, uint32_t c) {
    rect(x0, y0, rw, 1, c);
    rect(x0, y0 + rh - 1, rw, 1, c);
    rect(x0, y0, 1, rh, c);
    rect(x0 + rw - 1, y0, 1, rh, c);
  }
  void disc(int cx, int cy, int r, uint32_t c) {
    for (int y = -r; y <= r; ++y)
      for (int x = -r; x <= r; ++x)
        if (x * x + y * y <= r * r) set(cx + x, cy + y, c);
  }
  // Rows from top colour a to bottom colour b.
  void gradient(uint32_t a, uint32_t b) {
    for (int y = 0; y < h; ++y) {
      uint32_t c = 0xFF000000u;
      for (int s : {16, 8, 0}) {
        const int from = int((a >> s) & 0xFF), to = int((b >> s) & 0xFF);
        c |= uint32_t(from + (to - from) * y / std::max(1, h - 1)) << s;
      }
      rect(0, y, w, 1, c);
    }
  }
  // A triangle pointing left (dir -1) or right (dir 1) filling the picture.
  void arrow(int dir, uint32_t fill, uint32_t edge) {
    for (int y = 0; y < h; ++y) {
      const int half = h / 2;
      const int reach = w * (half - std::abs(y - half)) / std::max(1, half);
      for (int x = 0; x < reach; ++x) set(dir > 0 ? x : w - 1 - x, y, x + 1 >= reach ? edge : fill);
    }
  }
  std::vector<uint8_t> png() const { return writePng(uint32_t(w), uint32_t(h), px); }
};

constexpr uint32_t kClear = 0x00000000;
constexpr uint32_t kBlue = 0xFF1F5FBF;
constexpr uint32_t kDeep = 0xFF0B2D5B;
constexpr uint32_t kSand = 0xFFE8C878;
constexpr uint32_t kOrange = 0xFFF07820;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kGrey = 0xFF8890A0;
constexpr uint32_t kDark = 0xFF283040;

// A flying craft over clouds.
std::vector<uint8_t> skyPicture() {
  Picture p(200, 140, kWhite);
  p.gradient(0xFF6EB4F0, 0xFFD8ECFF);
  for (int i = 0; i < 4; ++i) p.disc(30 + 45 * i, 115 - (i % 2) * 10, 22, kWhite);
  p.rect(70, 50, 60, 14, kOrange);
  p.rect(92, 38, 16, 38, kOrange);
  p.rect(128, 54, 10, 6, kDark);
  p.frame(0, 0, 200, 140, kDark);
  return p.png();
}

// A submarine in the deep.
std::vector<uint8_t> deepPicture() {
  Picture p(200, 140, kDeep);
  p.gradient(0xFF2F6FBF, kDeep);
  p.rect(0, 122, 200, 18, kSand);
  p.rect(60, 60, 80, 26, 0xFFF0D020);
  p.disc(60, 73, 13, 0xFFF0D020);
  p.disc(140, 73, 13, 0xFFF0D020);
  p.rect(92, 46, 18, 16, 0xFFF0D020);
  for (int i = 0; i < 3; ++i) p.disc(84 + 16 * i, 73, 4, kBlue);
  p.frame(0, 0, 200, 140, kDark);
  return p.png();
}

// The intro page: a wide band of the maker's colours.
std::vector<uint8_t> introPicture() {
  Picture p(240, 120, kClear);
  p.rect(0, 20, 240, 80, kBlue);
  p.rect(0, 100, 240, 20, kOrange);
  for (int i = 0; i < 5; ++i) p.disc(30 + 45 * i, 60, 16, i % 2 ? kWhite : kSand);
  return p.png();
}

// A small flag-like badge of the language.
std::vector<uint8_t> languagePicture() {
  Picture p(40, 24, kBlue);
  p.rect(0, 9, 40, 6, kWhite);
  p.rect(17, 0, 6, 24, kWhite);
  p.frame(0, 0, 40, 24, kDark);
  return p.png();
}

std::vector<uint8_t> linkPicture() {
  Picture p(320, 180, kClear);
  p.rect(20, 20, 280, 140, kDark);
  p.frame(20, 20, 280, 140, kSand);
  for (int i = 0; i < 4; ++i) p.rect(44 + 64 * i, 60, 40, 60, i % 2 ? kOrange : kBlue);
  return p.png();
}

std::vector<uint8_t> listIcon(uint32_t colour) {
  Picture p(36, 36, kClear);
  p.disc(18, 18, 16, colour);
  p.disc(18, 18, 7, kWhite);
  return p.png();
}

std::vector<PromoBytes> commonImages() {
  std::vector<PromoBytes> images;
  for (int i = 0; i < 4; ++i) images.push_back(Picture(4, 4, kClear).png());  // loaded, never drawn
  Picture left(24, 40, kClear), leftOn(24, 40, kClear), right(24, 40, kClear), rightOn(24, 40, kClear);
  leftOn.arrow(-1, kOrange, kDark);
  left.arrow(-1, kBlue, kDark);
  rightOn.arrow(1, kOrange, kDark);
  right.arrow(1, kBlue, kDark);
  images.push_back(leftOn.png());   // 4
  images.push_back(left.png());     // 5
  images.push_back(rightOn.png());  // 6
  images.push_back(right.png());    // 7
  Picture back(24, 24, kClear);     // 8: a cross
  for (int i = 3; i < 21; ++i) {
    back.rect(i, i, 3, 3, kWhite);
    back.rect(23 - i - 2, i, 3, 3, kWhite);
  }
  images.push_back(back.png());
  Picture select(24, 24, kClear);  // 9: a tick
  for (int i = 0; i < 7; ++i) select.rect(3 + i, 12 + i, 3, 3, kWhite);
  for (int i = 0; i < 12; ++i) select.rect(10 + i, 18 - i, 3, 3, kWhite);
  images.push_back(select.png());
  Picture header(260, 48, kClear);  // 10: the header of the intro and link pages
  header.rect(0, 8, 260, 32, kBlue);
  header.rect(0, 40, 260, 4, kOrange);
  for (int i = 0; i < 8; ++i) header.disc(20 + 31 * i, 24, 9, kSand);
  images.push_back(header.png());
  images.push_back(listIcon(kGrey));  // 11: the last entry of a list
  Picture key(72, 40, kClear);        // 12: a soft key
  key.rect(0, 0, 72, 40, kDark);
  key.frame(0, 0, 72, 40, kGrey);
  images.push_back(key.png());
  Picture keyOn(72, 40, kClear);  // 13: pressed
  keyOn.rect(0, 0, 72, 40, kOrange);
  keyOn.frame(0, 0, 72, 40, kDark);
  images.push_back(keyOn.png());
  return images;
}

// ------------------------------------------------------------------ font

// The glyphs of a demo font source on one palette sheet: ink 1 is palette
// entry 1 (the one the promotion recolours), ink 2 entry 2, the rest
// transparent. Each glyph's cell has one more empty column, which the
// promotion's spacing of -1 (its line height is not 13) takes back; the
// space gets an empty cell of its width. Rows of at most 256 pixels, so
// that 4-byte metric rows hold every position.
PromoFont promoFont(const FontSource& source) {
  constexpr int kSheetWidth = 256;
  struct Cell {
    uint16_t code;
    int width;
    const FontGlyph* glyph;
  };
  std::vector<Cell> cells = {{32, source.spaceWidth, nullptr}};
  for (const FontGlyph& g : source.glyphs)
    if (g.ch > 32 && g.ch <= 130) cells.push_back({uint16_t(g.ch), g.width + 1, &g});
  std::vector<PromoGlyph> glyphs;
  int x = 0, y = 0;
  for (const Cell& c : cells) {
    if (x + c.width > kSheetWidth) {
      x = 0;
      y += source.height;
    }
    glyphs.push_back({c.code, uint16_t(x), uint16_t(y), uint8_t(c.width), uint8_t(source.height)});
    x += c.width;
  }
  const int height = y + source.height;
  if (y > 255) throw std::runtime_error("promo font: the glyph sheet is too tall");
  std::vector<uint8_t> indices(size_t(kSheetWidth) * height, 0);
  for (size_t i = 0; i < cells.size(); ++i) {
    if (!cells[i].glyph) continue;
    const FontGlyph& g = *cells[i].glyph;
    for (int gy = 0; gy < source.height; ++gy)
      for (int gx = 0; gx < g.width; ++gx) {
        const uint8_t ink = g.indices[size_t(gy) * g.width + gx];
        indices[size_t(glyphs[i].y + gy) * kSheetWidth + glyphs[i].x + gx] = ink == 1 ? 1 : ink == 2 ? 2 : 0;
      }
  }
  PromoFont f;
  f.sheet = writePalettePng(kSheetWidth, uint32_t(height), {kClear, 0xFF202838, 0xFFB0B8C8}, indices);
  f.maxChar = 130;
  f.glyphs = glyphs;
  return f;
}

}  // namespace

std::vector<uint8_t> demoPromoFile(const std::string& source) {
  PromoSource s;
  s.header.dataName = "demo promotion";
  s.header.languages = {"en"};
  s.header.items = {"item0", "item1"};
  s.header.list0 = {"new", "all"};
  s.header.list1 = {"new", "all"};
  std::vector<std::string> texts;
  try {
    texts = parseTextSource(readSource(source + "/promo_en.txt"), 23);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(std::string("promo_en.txt: ") + e.what());
  }
  // Indices the source leaves out are reserved: empty, so absent.
  for (std::string& t : texts)
    if (t.rfind("#T", 0) == 0) t.clear();
  s.texts = {texts};
  try {
    s.font = promoFont(parseFontSource(readSource(source + "/font_text.txt")));
  } catch (const std::invalid_argument& e) {
    throw std::runtime_error(std::string("font_text.txt: ") + e.what());
  }
  s.commonImages = commonImages();
  s.itemImages = {skyPicture(), deepPicture()};
  s.introImages = {introPicture(), languagePicture()};
  s.list0Images = {listIcon(kOrange)};
  s.list1Images = {listIcon(kBlue)};
  s.linkImages = {linkPicture()};
  return writePromo(s);
}
