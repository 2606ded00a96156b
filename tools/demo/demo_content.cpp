// The demo's start-up and menu content, all made by code: the pictures are
// drawn as colour indices into small palettes (index 0 transparent) with
// shaded shapes and outlines, lettering is stamped from the demo's own font
// sources, and the tunes and sound effects are synthesised.
#include "tools/demo/demo_content.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "tools/demo/demo_draw.h"
#include "tools/font_builder.h"
#include "tools/level_writer.h"
#include "tools/pack_writer.h"
#include "tools/png_writer.h"
#include "tools/sound_writer.h"
#include "tools/sprite_writer.h"
#include "tools/text_pack_writer.h"

namespace {

using demo::bayer;
using demo::noise;
using demo::Palette;
using demo::Picture;
using demo::SpriteBuilder;
using demo::toArgb;

// The fixed game texts run up to 157; the demo pack holds a few more for
// the levels' text pages and scattered texts.
constexpr size_t kMinTexts = 168;
constexpr int kLevels = 10;
constexpr int kSounds = 17;
constexpr int kMusicTracks = 7;  // sounds 0-6 are tunes, 7-16 effects
// Content-type indices of the sound type table.
constexpr uint8_t kTypeWav = 0, kTypeMidi = 1;

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void append(std::vector<ArchiveEntry>& out, std::vector<ArchiveEntry> files) {
  for (ArchiveEntry& f : files) out.push_back(std::move(f));
}

// Lettering from a demo font source: each glyph ink (1, 2, 3) painted in
// the colour inks[ink - 1], scaled by scale.
struct Lettering {
  const FontSource& font;
  int scale;
  int width(const std::string& text) const {
    int w = 0;
    for (char ch : text) {
      if (ch == ' ') {
        w += (font.spaceWidth + font.gap) * scale;
        continue;
      }
      for (const FontGlyph& g : font.glyphs)
        if (g.ch == char16_t(uint8_t(ch))) w += (g.width + font.gap) * scale;
    }
    return w;
  }
  int height() const { return font.height * scale; }
  // The top-left corner of the text's first cell at (x, y).
  void draw(Picture& p, const std::string& text, int x, int y, const uint8_t inks[3]) const {
    for (char ch : text) {
      if (ch == ' ') {
        x += (font.spaceWidth + font.gap) * scale;
        continue;
      }
      for (const FontGlyph& g : font.glyphs) {
        if (g.ch != char16_t(uint8_t(ch))) continue;
        for (int gy = 0; gy < font.height * scale; ++gy)
          for (int gx = 0; gx < g.width * scale; ++gx) {
            const uint8_t ink = g.indices[size_t(gy / scale) * size_t(g.width) + size_t(gx / scale)];
            if (ink) p.set(x + gx, y + gy, inks[ink - 1]);
          }
        x += (g.width + font.gap) * scale;
      }
    }
  }
  void centred(Picture& p, const std::string& text, int cx, int y, const uint8_t inks[3]) const {
    draw(p, text, cx - width(text) / 2, y, inks);
  }
};


// ------------------------------------------------------ splash logo

// Logo colours.
enum : uint8_t {
  kLInk = 1, kLSkyTop, kLSkyLow, kLSun, kLSunRim, kLRockDark, kLRock, kLRockLit, kLSnow, kLSnowShade,
  kLGrass, kLGrassDark, kLWord, kLWordLit, kLWordRim
};
const Palette kLogoPalette = {0x00000000, 0xFF141828, 0xFF3A78D0, 0xFF8CC0F0, 0xFFFFD040, 0xFFF08020,
                              0xFF4A4E60, 0xFF6E7488, 0xFF9AA2B4, 0xFFFFFFFF, 0xFFC8D4E8, 0xFF4CA838,
                              0xFF2C7020, 0xFF1C3878, 0xFF4878D8, 0xFF0C1430};

// A mountain emblem in a disc over the game's name: the splash logo.
Picture splashLogo(const FontSource& menuFont) {
  Picture p(380, 230);
  const double cx = 190, cy = 84, r = 80;
  Picture disc(p.w, p.h);
  disc.ellipse(cx, cy, r, r, kLSkyTop);
  disc.verticalRamp(int(cy - r), int(cy + r), {kLSkyTop, kLSkyLow}, kLSkyTop);
  // The sun behind the peaks.
  disc.ellipse(cx + 36, cy - 22, 22, 22, kLSunRim);
  disc.ellipse(cx + 35, cy - 23, 19, 19, kLSun);
  // Two peaks, lit from the left, with snow caps.
  Picture rock(p.w, p.h);
  rock.polygon({{cx - 92, cy + 60}, {cx - 20, cy - 52}, {cx + 30, cy + 10}, {cx + 52, cy - 14}, {cx + 96, cy + 60}},
               kLRock);
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      if (rock.at(x, y) != kLRock) continue;
      // Faces right of the ridge lines lie in shade.
      // Each peak's face right of the line down from its top lies in
      // shade, up to the next peak's lit face.
      const bool leftShade = x > cx - 20 + (y - (cy - 52)) * 0.3 && x < cx + 30 + std::max(0.0, y - (cy + 10)) * 0.1;
      const bool shade = leftShade || x > cx + 52 + (y - (cy - 14)) * 0.3;
      const bool lit = !shade && noise(x / 3, y / 3, 5) % 7 == 0;
      rock.set(x, y, shade ? kLRockDark : lit ? kLRockLit : kLRock);
      if (y < cy - 52 + 30 - (noise(x / 4, 0, 6) % 6) && y > cy - 56) rock.set(x, y, shade ? kLSnowShade : kLSnow);
      if (y < cy - 14 + 14 - (noise(x / 4, 1, 7) % 4) && x > cx + 30) rock.set(x, y, shade ? kLSnowShade : kLSnow);
    }
  rock.outline(kLInk);
  // Grass in front.
  Picture grass(p.w, p.h);
  grass.ellipse(cx - 40, cy + 78, 90, 30, kLGrass);
  grass.ellipse(cx + 50, cy + 82, 80, 26, kLGrass);
  grass.bevel(kLGrass, kLGrass, kLGrassDark);
  disc.paste(rock, 0, 0);
  disc.paste(grass, 0, 0);
  // Keep only what lies in the disc, and ring it.
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      if (d <= r - 4) p.set(x, y, disc.at(x, y));
      else if (d <= r) p.set(x, y, d <= r - 1.5 ? kLWordLit : kLInk);
    }
  // The name below, two cells to a glyph pixel.
  const Lettering letters{menuFont, 2};
  const uint8_t inks[3] = {kLWord, kLWordRim, kLWordLit};
  letters.centred(p, "SKARNWOLD", 190, 168, inks);
  return p;
}

// ------------------------------------------------ second splash picture

// A night valley under the moon, framed: the second splash picture (PNG,
// direct colours from a larger palette).
std::vector<uint32_t> nightPicture(int w, int h) {
  enum : uint8_t {
    kSky0 = 1, kSky1, kSky2, kSky3, kSky4, kStar, kMoon, kMoonShade, kFar0, kFar1, kMid0, kMid1, kNear0, kNear1,
    kTree, kTreeLit, kLake0, kLake1, kGlow, kFrame, kFrameDark, kFigure, kFigureLit
  };
  const std::vector<uint32_t> pal = {
      0xFF000000, 0xFF060A24, 0xFF0E1640, 0xFF1C2460, 0xFF34306E, 0xFF523A78, 0xFFF8F8FF, 0xFFF4EEC8, 0xFFC8BE98,
      0xFF2C3468, 0xFF3A4278, 0xFF1C2650, 0xFF28325E, 0xFF101834, 0xFF182242, 0xFF0A1224, 0xFF1E3A3A,
      0xFF1A2C5A, 0xFF2A4078, 0xFFFFE8A0, 0xFFD8C8A0, 0xFF806850, 0xFF080810, 0xFFE07040};
  Picture p(w, h);
  p.rect(0, 0, w - 1, h - 1, kSky0);
  p.verticalRamp(0, h * 2 / 3, {kSky0, kSky1, kSky2, kSky3, kSky4});
  for (int i = 0; i < 90; ++i) {
    const int x = int(noise(i, 0, 21) % uint32_t(w)), y = int(noise(i, 1, 22) % uint32_t(h / 2));
    p.set(x, y, kStar);
    if (i % 9 == 0) {
      p.set(x + 1, y, kStar);
      p.set(x - 1, y, kStar);
      p.set(x, y + 1, kStar);
      p.set(x, y - 1, kStar);
    }
  }
  // The moon with its shaded limb.
  p.ellipse(w * 0.74, h * 0.22, 30, 30, kMoon);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (p.at(x, y) == kMoon && std::hypot(x - w * 0.74 + 10, y - h * 0.22 + 8) > 30) p.set(x, y, kMoonShade);
  // Three ridges, the farther the lighter.
  auto ridge = [&](double base, double amp, double freq, uint32_t seed, uint8_t c, uint8_t lit) {
    for (int x = 0; x < w; ++x) {
      const double top = base - amp * (0.6 * std::sin(x * freq + seed) + 0.4 * std::sin(x * freq * 2.7 + seed * 3));
      for (int y = int(top); y < h; ++y) p.set(x, y, y < top + 2 ? lit : c);
    }
  };
  ridge(h * 0.52, 26, 0.021, 1, kFar0, kFar1);
  ridge(h * 0.62, 20, 0.034, 4, kMid0, kMid1);
  // The lake with the moon's glow on it.
  p.rect(0, int(h * 0.74), w - 1, h - 1, kLake0);
  for (int y = int(h * 0.74); y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if ((y + int(noise(x / 9, y, 23) % 3)) % 5 == 0) p.set(x, y, kLake1);
      if (std::abs(x - w * 0.74) < 6 + (y - h * 0.74) * 0.4 && noise(x / 2, y, 24) % 3 == 0) p.set(x, y, kGlow);
    }
  ridge(h * 0.90, 6, 0.05, 7, kNear0, kNear1);
  // Pines on the near shore, leaving the moon's glow free.
  for (int t = 0; t < 9; ++t) {
    if (t == 6) continue;
    const double tx = 12 + t * 47 + double(noise(t, 2, 25) % 20), ty = h * 0.93, th = 40 + double(noise(t, 3, 26) % 34);
    p.polygon({{tx, ty - th}, {tx - th / 3.2, ty}, {tx + th / 3.2, ty}}, kTree);
    p.polygon({{tx, ty - th}, {tx - th / 3.2, ty}, {tx - 1, ty}}, kTreeLit);
  }
  // A figure on the rock, looking at the moon.
  const int fx = int(w * 0.42), fy = int(h * 0.88);
  p.ellipse(fx, fy, 30, 12, kNear1);
  p.rect(fx - 3, fy - 34, fx + 3, fy - 9, kFigure);
  p.ellipse(fx, fy - 39, 5, 6, kFigure);
  p.rect(fx + 3, fy - 30, fx + 13, fy - 28, kFigure);
  p.set(fx + 13, fy - 29, kFigureLit);
  // A frame of two lines.
  for (int i = 0; i < 4; ++i) {
    const uint8_t c = i == 1 || i == 2 ? kFrame : kFrameDark;
    for (int x = i; x < w - i; ++x) {
      p.set(x, i, c);
      p.set(x, h - 1 - i, c);
    }
    for (int y = i; y < h - i; ++y) {
      p.set(i, y, c);
      p.set(w - 1 - i, y, c);
    }
  }
  return toArgb(p, pal);
}

// The promotion entry's icon: a gift with a bow, wider than tall (PNG).
std::vector<uint32_t> promoIcon(int w, int h) {
  enum : uint8_t { kInk = 1, kBox, kBoxLit, kBoxDark, kRibbon, kRibbonLit, kStar };
  const std::vector<uint32_t> pal = {0x00000000, 0xFF201010, 0xFF30A040, 0xFF70D070, 0xFF207028,
                                     0xFFF03030, 0xFFFF9080, 0xFFFFE040};
  Picture p(w, h);
  p.roundRect(w / 2 - 16, 12, w / 2 + 16, h - 2, 3, kBox);
  p.bevel(kBox, kBoxLit, kBoxDark);
  p.rect(w / 2 - 2, 12, w / 2 + 2, h - 2, kRibbon);
  p.ellipse(w / 2 - 7, 9, 7, 5, kRibbon);
  p.ellipse(w / 2 + 7, 9, 7, 5, kRibbon);
  p.ellipse(w / 2 - 7, 8, 3, 2, kRibbonLit);
  p.ellipse(w / 2 + 7, 8, 3, 2, kRibbonLit);
  // Sparkles either side.
  for (int side : {-1, 1}) {
    const int sx = w / 2 + side * 24, sy = h / 2;
    p.line(sx - 5, sy, sx + 5, sy, 1.5, kStar);
    p.line(sx, sy - 5, sx, sy + 5, 1.5, kStar);
  }
  p.outline(kInk);
  return toArgb(p, pal);
}

// ---------------------------------------------------------------- title

enum : uint8_t {
  kTInk = 1, kTRidgeDark, kTRidge, kTRidgeLit, kTSnow, kTLetter, kTLetterLit, kTLetterRim, kTSpark, kTSmall,
  kTSmallRim
};
// Palette 0 for the black title screen, palette 1 for the white menus.
const Palette kTitleOnBlack = {0x00000000, 0xFF0A0C18, 0xFF283048, 0xFF3C4868, 0xFF5A6A90, 0xFFE8F0FF,
                               0xFFF8B828, 0xFFFFF0A0, 0xFF581800, 0xFFFFFFFF, 0xFFE85030, 0xFF300800};
const Palette kTitleOnWhite = {0x00000000, 0xFF0A0C18, 0xFF7A88A8, 0xFF98A6C4, 0xFFB8C4DC, 0xFFFFFFFF,
                               0xFF2050B0, 0xFF70A0F0, 0xFF081838, 0xFFFFE060, 0xFFC02818, 0xFF300800};

Picture titlePicture(const FontSource& menuFont, int w, int h) {
  Picture p(w, h);
  // A mountain ridge behind the name.
  // The ridge's broad shape, and its top with smaller peaks on it.
  auto broad = [w, h](double x) {
    const double t = x / w;
    return h * 0.62 - 52 * std::sin(t * M_PI) * (0.7 + 0.3 * std::sin(t * 23));
  };
  auto top = [w, &broad](double x) { return broad(x) - 10 * std::sin(x / w * 61); };
  for (int x = 0; x < w; ++x) {
    const double t = double(x) / w, y0 = top(x);
    // Slopes of the broad shape rising to the right face the light.
    const bool lit = broad(x + 4) < broad(x);
    const int bottom = int(h * 0.86) - int(noise(x / 5, 0, 41) % 3);
    for (int y = int(y0); y < bottom; ++y) {
      const bool snow = y < y0 + 7 + int(noise(x / 3, 1, 42) % 4) && t > 0.15 && t < 0.85;
      p.set(x, y, snow ? kTSnow : y < y0 + 2 ? kTRidgeLit : lit ? kTRidge : kTRidgeDark);
    }
  }
  p.outline(kTInk);
  const Lettering big{menuFont, 3};
  const uint8_t inks[3] = {kTLetter, kTLetterRim, kTLetterLit};
  big.centred(p, "SKARNWOLD", w / 2, 4, inks);
  const Lettering small{menuFont, 1};
  const uint8_t smallInks[3] = {kTSmall, kTSmallRim, kTSpark};
  small.centred(p, "P I K", w / 2, h - small.height() - 2, smallInks);
  return p;
}

// A four-pointed sparkle.
Picture sparkle(int size) {
  Picture p(size, size);
  const double c = size / 2.0;
  p.polygon({{c, 0}, {c + 2, c - 2}, {double(size), c}, {c + 2, c + 2}, {c, double(size)}, {c - 2, c + 2}, {0, c},
             {c - 2, c - 2}},
            kTSpark);
  return p;
}

// ------------------------------------------------------------ interface

enum : uint8_t {
  kIInk = 1, kIBarDark, kIBar, kIBarLit, kISelDark, kISel, kISelLit, kIOffDark, kIOff, kIWhite, kIArrow,
  kIArrowDark, kIPressed, kIPressedDark, kIDeep
};
// Light bars, so that both the white outlined menu font and the dark
// dialog font read on them; deep blue corner buttons and soft-key tab
// under white icons and labels.
const Palette kInterfacePalette = {0x00000000, 0xFF0C1020, 0xFF5078C0, 0xFF90B8F0, 0xFFD8E8FF, 0xFFD87018,
                                   0xFFFFB848, 0xFFFFF0B8, 0xFF707078, 0xFFB0B0B8, 0xFFFFFFFF, 0xFFFFE040,
                                   0xFFC89818, 0xFFF04030, 0xFFA01810, 0xFF1C3470};

// A menu row: a rounded bar with a bevel, in one of the three colourings.
Picture menuBar(int w, int h, uint8_t dark, uint8_t mid, uint8_t lit) {
  Picture p(w, h);
  p.roundRect(0, 0, w - 1, h - 1, h / 2 - 2, mid);
  p.verticalRamp(0, h - 1, {lit, mid, mid, dark}, mid);
  p.outline(kIInk);
  // A thin white line along the top inside.
  for (int x = h / 2; x < w - h / 2; ++x) p.set(x, 3, kIWhite);
  return p;
}

// A triangular arrow pointing up (dir 0), down (1), left (2) or right (3).
Picture arrow(int dir, uint8_t fill, uint8_t dark) {
  const int s = 44;
  Picture p(s, s);
  std::vector<std::pair<double, double>> tri;
  switch (dir) {
    case 0: tri = {{22, 4}, {42, 36}, {2, 36}}; break;
    case 1: tri = {{22, 40}, {2, 8}, {42, 8}}; break;
    case 2: tri = {{4, 22}, {36, 2}, {36, 42}}; break;
    default: tri = {{40, 22}, {8, 42}, {8, 2}}; break;
  }
  p.polygon(tri, fill);
  p.bevel(fill, kIWhite, dark);
  p.outline(kIInk);
  return p;
}

// A quarter disc filling a screen corner (corner 0 top-right, 1
// bottom-right), with an icon drawn by icon().
template <typename Icon>
Picture cornerButton(int corner, uint8_t fill, uint8_t dark, Icon icon) {
  const int s = 76;
  Picture p(s, s);
  const double cx = s, cy = corner == 0 ? 0 : s;
  p.ellipse(cx, cy, s, s, fill);
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x)
      if (p.at(x, y) == fill && std::hypot(x - cx, y - cy) > s - 6) p.set(x, y, dark);
  icon(p, 48, corner == 0 ? 26 : 50);
  p.outline(kIInk);
  return p;
}

std::vector<uint8_t> interfaceSprite() {
  SpriteBuilder b;
  const SpriteBuilder::Piece up = b.image(arrow(0, kIArrow, kIArrowDark));
  const SpriteBuilder::Piece upP = b.image(arrow(0, kIPressed, kIPressedDark));
  const SpriteBuilder::Piece down = b.image(arrow(1, kIArrow, kIArrowDark));
  const SpriteBuilder::Piece downP = b.image(arrow(1, kIPressed, kIPressedDark));
  const SpriteBuilder::Piece left = b.image(arrow(2, kIArrow, kIArrowDark));
  const SpriteBuilder::Piece leftP = b.image(arrow(2, kIPressed, kIPressedDark));
  const SpriteBuilder::Piece right = b.image(arrow(3, kIArrow, kIArrowDark));
  const SpriteBuilder::Piece rightP = b.image(arrow(3, kIPressed, kIPressedDark));
  const SpriteBuilder::Piece touch = b.box(96, 64);
  const SpriteBuilder::Piece bar = b.image(menuBar(440, 58, kIBarDark, kIBar, kIBarLit));
  const SpriteBuilder::Piece off = b.image(menuBar(440, 58, kIOffDark, kIOff, kIOff));
  const SpriteBuilder::Piece sel = b.image(menuBar(440, 58, kISelDark, kISel, kISelLit));
  auto cross = [](Picture& p, int x, int y) {
    p.line(x - 9, y - 9, x + 9, y + 9, 5, kIWhite);
    p.line(x + 9, y - 9, x - 9, y + 9, 5, kIWhite);
  };
  auto lines = [](Picture& p, int x, int y) {
    for (int i = -1; i <= 1; ++i) p.rect(x - 11, y + i * 8 - 2, x + 11, y + i * 8 + 2, kIWhite);
  };
  auto skip = [](Picture& p, int x, int y) {
    p.polygon({{x - 14.0, y - 10.0}, {x - 1.0, y + 0.0}, {x - 14.0, y + 10.0}}, kIWhite);
    p.polygon({{x - 1.0, y - 10.0}, {x + 12.0, y + 0.0}, {x - 1.0, y + 10.0}}, kIWhite);
  };
  const SpriteBuilder::Piece back = b.image(cornerButton(0, kIDeep, kIBarDark, cross));
  const SpriteBuilder::Piece backP = b.image(cornerButton(0, kISelDark, kISel, cross));
  const SpriteBuilder::Piece menu = b.image(cornerButton(1, kIDeep, kIBarDark, lines));
  const SpriteBuilder::Piece menuP = b.image(cornerButton(1, kISelDark, kISel, lines));
  const SpriteBuilder::Piece skipI = b.image(cornerButton(1, kIDeep, kIBarDark, skip));
  const SpriteBuilder::Piece skipP = b.image(cornerButton(1, kISelDark, kISel, skip));
  // The left soft key's tab under its label, with a lit top edge.
  Picture tab(190, 46), tabP(190, 46);
  tab.roundRect(-20, 0, 189, 60, 16, kIDeep);
  tab.bevel(kIDeep, kIBarDark, kIDeep);
  tab.outline(kIInk);
  tabP.roundRect(-20, 0, 189, 60, 16, kISelDark);
  tabP.bevel(kISelDark, kISel, kISelDark);
  tabP.outline(kIInk);
  const SpriteBuilder::Piece label = b.image(tab), labelP = b.image(tabP);
  Picture star = sparkle(24);
  for (uint8_t& c : star.px)
    if (c) c = kIArrow;
  star.outline(kIArrowDark);
  const SpriteBuilder::Piece spark = b.image(star);

  // Frames 0-5 the arrows of the menus and the help pages' left arrow, 6
  // and 7 the scroll arrows' touch boxes, 8-10 the menu rows (normal,
  // disabled, chosen), 11-18 the soft-key pictures, 19 and 20 the help
  // arrows' touch boxes, 21 and 22 the right arrow, 23 the transition's
  // sparkle.
  b.frame({{up, -22, -22}});
  b.frame({{upP, -22, -22}});
  b.frame({{down, -22, -22}});
  b.frame({{downP, -22, -22}});
  b.frame({{left, -22, -22}});
  b.frame({{leftP, -22, -22}});
  b.frame({{touch, -48, -32}});
  b.frame({{touch, -48, -32}});
  b.frame({{bar, -220, -29}});
  b.frame({{off, -220, -29}});
  b.frame({{sel, -220, -29}});
  b.frame({{back, -76, 0}});
  b.frame({{backP, -76, 0}});
  b.frame({{label, 0, -46}});
  b.frame({{labelP, 0, -46}});
  b.frame({{menu, -76, -76}});
  b.frame({{menuP, -76, -76}});
  b.frame({{skipI, -76, -76}});
  b.frame({{skipP, -76, -76}});
  b.frame({{touch, -48, -32}});
  b.frame({{touch, -48, -32}});
  b.frame({{right, -22, -22}});
  b.frame({{rightP, -22, -22}});
  b.frame({{spark, -12, -12}});

  // Animations: 0 and 1 the transition's sparkle, 2/3 the up arrow (idle,
  // pressed), 4/5 the down arrow, 6/7 the help pages' left arrow, 8/9 the
  // right arrow. The idle ones bob towards where they point.
  b.anim({{23, 3}, {23, 3, 0, -2}});
  b.anim({{23, 3}});
  b.anim({{0, 6}, {0, 6, 0, -3}});
  b.anim({{1, 3}, {1, 3, 0, -2}});
  b.anim({{2, 6}, {2, 6, 0, 3}});
  b.anim({{3, 3}, {3, 3, 0, 2}});
  b.anim({{4, 6}, {4, 6, -3, 0}});
  b.anim({{5, 3}, {5, 3, -2, 0}});
  b.anim({{21, 6}, {21, 6, 3, 0}});
  b.anim({{22, 3}, {22, 3, 2, 0}});
  return b.write({kInterfacePalette});
}

// ------------------------------------------------------ loading picture

enum : uint8_t {
  kPInk = 1, kPSky0, kPSky1, kPSky2, kPFar, kPFarLit, kPHill, kPHillLit, kPHillDark, kPPath, kPPathDark,
  kPFrame, kPSkin, kPSuit, kPTrousers
};
// Palette 0 the loading screen's, palette 1 the same scene at dusk (the
// intro story's backdrop, under white text).
const Palette kLoadingDay = {0x00000000, 0xFF10141C, 0xFF5890E0, 0xFF88B8F0, 0xFFC0DCF8, 0xFF6878A8,
                             0xFF8898C0, 0xFF3C8C30, 0xFF68B848, 0xFF24601C, 0xFFC8A068, 0xFF907048,
                             0xFFE8E0C8, 0xFFF0C090, 0xFFE02828, 0xFF2850C8};
const Palette kLoadingDusk = {0x00000000, 0xFF06080C, 0xFF1C1C48, 0xFF342858, 0xFF583868, 0xFF242C48,
                              0xFF343C60, 0xFF14301C, 0xFF204028, 0xFF0C1C10, 0xFF504030, 0xFF302418,
                              0xFF807868, 0xFF806048, 0xFF701414, 0xFF142864};

Picture loadingScene(int w, int h) {
  Picture p(w, h);
  p.rect(0, 0, w - 1, h - 1, kPSky0);
  p.verticalRamp(0, h / 2, {kPSky0, kPSky1, kPSky2});
  // Clouds.
  for (int c = 0; c < 4; ++c) {
    const double cx = 40 + c * 110 + double(noise(c, 0, 33) % 40), cy = 30 + double(noise(c, 1, 34) % 40);
    for (int k = 0; k < 4; ++k) p.ellipse(cx + k * 14 - 20, cy - (k % 2) * 6, 14, 9, kPFrame);
  }
  for (int x = 0; x < w; ++x) {
    const double far = h * 0.46 - 40 * std::fabs(std::sin(x * 0.013 + 0.7)) - 8 * std::sin(x * 0.07);
    for (int y = int(far); y < h; ++y)
      p.set(x, y, y < far + 2 ? kPFarLit : y < far + 10 && far < h * 0.36 ? kPFrame : kPFar);
    const double hill = h * 0.66 - 22 * std::sin(x * 0.018 + 2) - 6 * std::sin(x * 0.05);
    for (int y = int(hill); y < h; ++y)
      p.set(x, y, y < hill + 3 ? kPHillLit : noise(x / 3, y / 3, 31) % 9 == 0 ? kPHillDark : kPHill);
  }
  // Pines on the hills either side of the path.
  for (int t = 0; t < 7; ++t) {
    const double tx = t < 3 ? 30 + t * 45 : w - 40 - (t - 3) * 40, ty = h * 0.74 + double(noise(t, 0, 35) % 12);
    const double th = 34 + double(noise(t, 1, 36) % 20);
    p.rect(int(tx) - 2, int(ty), int(tx) + 2, int(ty) + 6, kPPathDark);
    p.polygon({{tx, ty - th}, {tx - th / 3, ty + 1}, {tx + th / 3, ty + 1}}, kPHillDark);
    p.polygon({{tx, ty - th}, {tx - th / 3, ty + 1}, {tx - 1, ty + 1}}, kPHill);
  }
  // A winding path towards the hills.
  for (int y = int(h * 0.70); y < h; ++y) {
    const double t = (y - h * 0.70) / (h * 0.30);
    const double cx = w * 0.5 + 40 * std::sin(t * 3), half = 6 + t * 40;
    for (int x = int(cx - half); x <= int(cx + half); ++x)
      p.set(x, y, noise(x / 2, y / 2, 32) % 6 == 0 ? kPPathDark : kPPath);
  }
  // A frame.
  for (int i = 0; i < 5; ++i) {
    const uint8_t c = i == 0 || i == 4 ? kPInk : kPFrame;
    for (int x = i; x < w - i; ++x) {
      p.set(x, i, c);
      p.set(x, h - 1 - i, c);
    }
    for (int y = i; y < h - i; ++y) {
      p.set(i, y, c);
      p.set(w - 1 - i, y, c);
    }
  }
  return p;
}

// The runner along the loading bar: pose 0..3 of a run, drawn facing
// right; the frame anchors it at the middle of its feet.
Picture runner(int pose) {
  static const double swings[4] = {1.0, 0.35, -1.0, -0.35};
  const double swing = swings[pose];
  const double lift = pose % 2 ? 2 : 0;  // the body rises between strides
  Picture p(36, 56);
  auto limb = [&p](double x0, double y0, double x1, double y1, double x2, double y2, double width, uint8_t c) {
    p.line(x0, y0, x1, y1, width, c);
    p.line(x1, y1, x2, y2, width, c);
  };
  // Back arm and leg first, in the darker suit colour.
  limb(17, 20 - lift, 17 - 7 * swing, 27 - lift, 17 - 5 * swing + 4, 33 - lift, 3.5, kPTrousers);
  limb(17, 33 - lift, 17 - 8 * swing, 43, 17 - 12 * swing, 53, 4.5, kPTrousers);
  p.ellipse(18, 17 - lift, 6, 10, kPSuit);
  limb(17, 33 - lift, 17 + 8 * swing, 43, 17 + 11 * swing, 53, 4.5, kPTrousers);
  limb(18, 20 - lift, 18 + 7 * swing, 27 - lift, 18 + 7 * swing + 5, 29 - lift, 3.5, kPSkin);
  p.ellipse(19, 7 - lift, 5.5, 6, kPSkin);
  p.rect(14, 1 - int(lift), 23, 3 - int(lift), kPSuit);
  p.outline(kPInk);
  return p;
}

std::vector<uint8_t> loadingSprite() {
  SpriteBuilder b;
  const SpriteBuilder::Piece scene = b.image(loadingScene(420, 250));
  b.frame({{scene, -210, -125}});
  std::vector<SpriteBuilder::Step> run;
  for (int pose = 0; pose < 4; ++pose) {
    const SpriteBuilder::Piece m = b.image(runner(pose));
    run.push_back({b.frame({{m, -18, -66}}), 2});
  }
  b.anim(run);
  return b.write({kLoadingDay, kLoadingDusk});
}

std::vector<uint8_t> titleSprite(const FontSource& menuFont) {
  SpriteBuilder b;
  const int w = 600, h = 150;
  const SpriteBuilder::Piece title = b.image(titlePicture(menuFont, w, h));
  const SpriteBuilder::Piece spark = b.image(sparkle(20));
  const int x0 = -w / 2, y0 = -225;
  b.frame({{title, x0, y0}});
  b.frame({{title, x0, y0}, {spark, x0 + 92, y0 + 4}});
  b.frame({{title, x0, y0}, {spark, x0 + 486, y0 + 52}});
  b.anim({{0, 20}, {1, 3}, {0, 14}, {2, 3}});
  return b.write({kTitleOnBlack, kTitleOnWhite});
}

std::vector<uint8_t> logoSprite(const FontSource& menuFont) {
  SpriteBuilder b;
  const Picture logo = splashLogo(menuFont);
  const SpriteBuilder::Piece m = b.image(logo);
  b.frame({{m, 0, 0}});
  b.anim({{0, 1}});
  return b.write({kLogoPalette});
}

// ---------------------------------------------------------------- fonts

struct DemoFonts {
  FontSource sources[3];
  BuiltFont built[3];
};

DemoFonts buildFonts(const std::string& source) {
  static const char* const files[3] = {"font_menu.txt", "font_text.txt", "font_effect.txt"};
  DemoFonts fonts;
  for (int i = 0; i < 3; ++i) {
    try {
      fonts.sources[i] = parseFontSource(readText(source + "/" + files[i]));
      fonts.built[i] = buildFont(fonts.sources[i]);
    } catch (const std::invalid_argument& e) {
      throw std::runtime_error(std::string(files[i]) + ": " + e.what());
    }
  }
  // The three fonts share one character map (entry 0 of the pack), so each
  // must send every character to the same frame.
  for (int i = 1; i < 3; ++i)
    if (fonts.built[i].charMap != fonts.built[0].charMap)
      throw std::runtime_error(std::string(files[i]) + ": its characters differ from font_menu.txt's");
  for (int c = 32; c < 127; ++c) {
    bool found = c == ' ';
    for (const FontGlyph& g : fonts.sources[0].glyphs) found = found || g.ch == char16_t(c);
    if (!found) throw std::runtime_error(std::string("font_menu.txt: no glyph for '") + char(c) + "'");
  }
  // The sprite digits are font 0's frames 2 to 11.
  for (int d = 0; d < 10; ++d)
    if (fonts.sources[0].glyphs.size() <= size_t(d) || fonts.sources[0].glyphs[size_t(d)].ch != char16_t('0' + d))
      throw std::runtime_error("font_menu.txt: the glyphs must start with the digits 0 to 9");
  return fonts;
}

// ---------------------------------------------------------------- sounds

constexpr uint32_t kEffectRate = 22050;

// Effect i (7..16) from its recipe: a tone sweeping from f0 to f1 Hz with
// a square or sine wave, noise mixed in, over ms milliseconds with a
// decaying envelope; arpeggios step through notes.
std::vector<uint8_t> effect(int i) {
  struct Recipe {
    double f0, f1, ms, noiseMix, square;
    std::vector<double> steps;  // frequency factors of an arpeggio
  };
  static const Recipe recipes[10] = {
      {300, 900, 180, 0.0, 1.0, {}},             // 7 jump
      {900, 120, 140, 0.5, 1.0, {}},             // 8 shot
      {660, 660, 240, 0.0, 0.0, {1, 1.25, 1.5, 2}},  // 9 pick-up
      {1200, 1000, 40, 0.0, 1.0, {}},            // 10 menu move
      {520, 520, 160, 0.0, 0.0, {1, 1.5}},       // 11 menu choice
      {180, 60, 160, 0.7, 1.0, {}},              // 12 hit
      {120, 40, 700, 0.9, 1.0, {}},              // 13 explosion
      {400, 400, 420, 0.0, 1.0, {1, 1.26, 1.5, 2, 2.52, 3}},  // 14 power-up
      {700, 200, 360, 0.1, 1.0, {}},             // 15 hurt
      {880, 880, 600, 0.0, 0.0, {1, 1.5}},       // 16 bell
  };
  const Recipe& r = recipes[i - kMusicTracks];
  WavSource wav;
  wav.sampleRate = kEffectRate;
  const int n = int(r.ms * kEffectRate / 1000);
  double phase = 0;
  uint32_t seed = uint32_t(i) * 7919u;
  double lowNoise = 0;
  for (int k = 0; k < n; ++k) {
    const double t = double(k) / n;
    double f = r.f0 + (r.f1 - r.f0) * t;
    if (!r.steps.empty()) f = r.f0 * r.steps[std::min(r.steps.size() - 1, size_t(t * double(r.steps.size())))];
    phase += f / kEffectRate;
    const double tone = r.square > 0.5 ? (std::fmod(phase, 1.0) < 0.5 ? 1.0 : -1.0) : std::sin(2 * M_PI * phase);
    seed = seed * 1103515245u + 12345u;
    const double white = double((seed >> 8) & 0xFFFF) / 32768.0 - 1.0;
    lowNoise += (white - lowNoise) * 0.25;
    const double env = std::pow(1.0 - t, 1.6) * std::min(1.0, k / 40.0);
    const double v = ((1 - r.noiseMix) * tone + r.noiseMix * lowNoise * 2.5) * env * 0.45;
    wav.samples.push_back(int16_t(std::clamp(v, -1.0, 1.0) * 32000));
  }
  return writeWav(wav);
}

// Tune i (0..6): a melody over a bass line on one channel, made from a
// short motif in the tune's own key, scale, instrument and tempo.
std::vector<uint8_t> tune(int i) {
  struct Style {
    uint8_t program, root;
    uint32_t tempo;
    int bars;
    bool minor;
    bool loops;
  };
  static const Style styles[kMusicTracks] = {
      {48, 60, 520000, 8, false, true},  // 0 title and menus: strings
      {80, 62, 430000, 8, true, true},   // 1 forest: square lead
      {11, 57, 600000, 8, true, true},   // 2 caves: vibraphone
      {29, 64, 380000, 8, false, true},  // 3 heights: guitar
      {19, 55, 560000, 8, true, true},   // 4 the last levels: organ
      {56, 67, 420000, 2, false, false}, // 5 level complete: trumpet
      {70, 52, 700000, 2, true, false},  // 6 game over: bassoon
  };
  const Style& s = styles[i];
  static const int major[7] = {0, 2, 4, 5, 7, 9, 11}, minor[7] = {0, 2, 3, 5, 7, 8, 10};
  const int* scale = s.minor ? minor : major;
  auto note = [&](int degree) {
    const int octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
    const int d = degree - octave * 7;
    return uint8_t(s.root + 12 * octave + scale[d]);
  };
  MidiTune t;
  t.division = 96;
  t.tempo = s.tempo;
  t.program = s.program;
  const uint32_t beat = 96;
  // Chord roots per bar (scale degrees) and the motif (degree offsets from
  // the chord root, in eighths; -99 a rest).
  static const int progression[8] = {0, 5, 3, 4, 0, 5, 1, 4};
  uint32_t seed = uint32_t(i + 1) * 2654435761u;
  for (int bar = 0; bar < s.bars; ++bar) {
    const int root = s.bars == 2 ? (bar == 0 ? 4 : 0) : progression[bar % 8];
    const uint32_t start = uint32_t(bar) * 4 * beat;
    // Bass: the chord root on beats 1 and 3, its fifth on 2 and 4.
    for (int b = 0; b < 4; ++b)
      t.notes.push_back({start + uint32_t(b) * beat, beat - 8, note(root + (b % 2 ? 4 : 0) - 14), 72});
    // Melody: eighth notes walking the chord, varied by a seeded choice.
    int degree = root + 2;
    for (int e = 0; e < 8; ++e) {
      seed = seed * 1664525u + 1013904223u;
      const int step = int((seed >> 24) % 5) - 2;
      if (e % 2 == 0) degree = root + (int((seed >> 20) % 3) * 2);
      else degree += step;
      if ((seed >> 16) % 7 == 0) continue;  // a rest
      const uint32_t len = (e == 7 || (seed >> 12) % 5 == 0) ? beat / 2 + beat / 4 : beat / 2 - 6;
      t.notes.push_back({start + uint32_t(e) * beat / 2, len, note(degree), uint8_t(90 + (e % 2 ? 0 : 14))});
    }
  }
  if (!s.loops) {
    // A held closing chord.
    const uint32_t end = uint32_t(s.bars) * 4 * beat;
    for (int d : {0, 2, 4}) t.notes.push_back({end, beat * 3, note(d), 96});
    t.notes.push_back({end, beat * 3, note(-7), 90});
  }
  t.endTick = uint32_t(s.bars) * 4 * beat + (s.loops ? 0 : beat * 3);
  return writeMidiTune(t);
}

// ------------------------------------------------------------ placeholders

// A colour per slot, spread round the hue circle.
uint32_t slotColour(int slot, double light) {
  const double hue = std::fmod(slot * 0.618034, 1.0) * 6;
  const int sector = int(hue);
  const double f = hue - sector;
  double r = 0, g = 0, b = 0;
  switch (sector) {
    case 0: r = 1, g = f; break;
    case 1: r = 1 - f, g = 1; break;
    case 2: g = 1, b = f; break;
    case 3: g = 1 - f, b = 1; break;
    case 4: r = f, b = 1; break;
    default: r = 1, b = 1 - f; break;
  }
  auto c = [light](double v) { return uint32_t(std::clamp((0.25 + 0.6 * v) * light, 0.0, 1.0) * 255); };
  return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

// Two-digit numbers in 3 x 5 cells, for the placeholders' labels.
void smallNumber(Picture& p, int value, int x, int y, uint8_t c) {
  static const char* const digits[10] = {"###.#.#.#.#.###", ".#.##..#..#.###", "###..#####..###",
                                         "###..####..####", "#.##.####..#..#", "####..###..####",
                                         "####..####.####", "###..#..#..#..#", "####.#####.####",
                                         "####.####..####"};
  const std::string text = std::to_string(value);
  for (char ch : text) {
    const char* d = digits[ch - '0'];
    for (int k = 0; k < 15; ++k)
      if (d[k] == '#') p.rect(x + (k % 3) * 2, y + (k / 3) * 2, x + (k % 3) * 2 + 1, y + (k / 3) * 2 + 1, c);
    x += 8;
  }
}

// ------------------------------------------------------------ world

constexpr int kTile = 40;
// The levels' tile-set entries per layer 0 to 4 (-1: no such layer).
constexpr int kLayerEntries[kLevels][5] = {{1, -1, 0, 0, -1},  {2, -1, -1, -1, -1}, {4, -1, 3, 3, -1},
                                           {4, -1, 3, 3, -1},  {2, -1, -1, -1, -1}, {6, -1, 5, 5, 5},
                                           {6, -1, 5, 5, 5},   {2, -1, -1, -1, -1}, {-1, -1, 7, 7, 7},
                                           {-1, -1, 7, 7, 7}};

// Ground tile frames (sets 3, 5, 7), background frames (sets 2, 4, 6).
enum GroundTile { kTop, kFill, kSlope, kPropA, kPropB, kGroundTiles };
enum BackTile { kBackTop, kBackFill, kBackDetail, kBackSky, kBackTiles };

// A tile set's colours: outline, three shades of the ground's fill, three
// of its surface, and two accents (index 0 transparent).
struct Theme {
  uint32_t ink, fillDark, fill, fillLit, topDark, top, topLit, accent, accentLit;
};
Palette themePalette(const Theme& t) {
  return {0x00000000, t.ink, t.fillDark, t.fill, t.fillLit, t.topDark, t.top, t.topLit, t.accent, t.accentLit};
}
enum : uint8_t { kWInk = 1, kWFillDark, kWFill, kWFillLit, kWTopDark, kWTop, kWTopLit, kWAccent, kWAccentLit };

Theme themeOf(int entry) {
  switch (entry) {
    case 2:
      return {0xFF0C1830, 0xFF1C4C8C, 0xFF2868B0, 0xFF4C8CD0, 0xFF6CA8E8,
              0xFF9CC8F0, 0xFFD8ECFC, 0xFFFFFFFF, 0xFFB8D8F0};
    case 3:
      return {0xFF140E0A, 0xFF3A2C24, 0xFF54423A, 0xFF6E5A4E, 0xFF5A5048,
              0xFF7C6E62, 0xFF9C8C7C, 0xFFC89828, 0xFFF0D060};
    case 4:
      return {0xFF08060A, 0xFF1A1418, 0xFF261E22, 0xFF34292C, 0xFF3A3034,
              0xFF4A3E40, 0xFF5A4C4C, 0xFF6A3818, 0xFFE0A040};
    case 5:
      return {0xFF101C2C, 0xFF6C8CB0, 0xFF8CACCC, 0xFFB0CCE4, 0xFFC8DCF0,
              0xFFE4F0FC, 0xFFFFFFFF, 0xFF60C0E8, 0xFFB8ECFF};
    case 6:
      return {0xFF141C30, 0xFF38486C, 0xFF4C5E86, 0xFF6678A0, 0xFF8898B8,
              0xFFB8C4DC, 0xFFE8EEF8, 0xFF2C3A5C, 0xFF9CB0D0};
    default:
      return {0xFF100C0C, 0xFF4A4448, 0xFF625A5E, 0xFF7C7478, 0xFF5C564C,
              0xFF7A7264, 0xFF9A9080, 0xFF8C2418, 0xFFE0B040};
  }
}

// Ground fill with a per-set texture: cracks in rock, packed snow, masonry.
void groundFill(Picture& p, int entry, int x, int y) {
  uint8_t c = kWFill;
  if (noise(x, y, uint32_t(entry)) % 11 == 0) c = kWFillLit;
  else if (noise(x / 2, y / 2, uint32_t(entry) + 9) % 7 == 0) c = kWFillDark;
  if (entry == 7) {
    // Masonry: courses of 20 px, joints offset every other course.
    const int course = y / 20, jx = (x + (course % 2) * 20) % 40;
    if (y % 20 == 0 || jx == 0) c = kWFillDark;
    else if (y % 20 == 1 || jx == 1) c = kWFillLit;
  }
  p.set(x, y, c);
}

Picture groundTile(int entry, GroundTile kind) {
  Picture p(kTile, kTile);
  auto surface = [&](int x, int s) {
    // The surface band from row s, 8 px deep, lit at its top.
    for (int y = s; y < s + 8 && y < kTile; ++y) p.set(x, y, y == s ? kWTopLit : y < s + 5 ? kWTop : kWTopDark);
  };
  switch (kind) {
    case kTop:
      for (int y = 8; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) groundFill(p, entry, x, y);
      for (int x = 0; x < kTile; ++x) surface(x, 0);
      break;
    case kFill:
      for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) groundFill(p, entry, x, y);
      break;
    case kSlope:  // rising from the bottom-left to the top-right corner
      for (int x = 0; x < kTile; ++x) {
        const int s = kTile - 1 - x;
        for (int y = s; y < kTile; ++y) groundFill(p, entry, x, y);
        surface(x, s);
      }
      break;
    case kPropA:  // a boulder, a snow drift or a crate
      if (entry == 7) {
        p.rect(6, 10, 33, 39, kWAccent);
        p.bevel(kWAccent, kWAccentLit, kWFillDark);
        p.line(8, 12, 31, 37, 2, kWFillDark);
        p.line(31, 12, 8, 37, 2, kWFillDark);
      } else {
        p.ellipse(20, 28, 17, 12, kWFill);
        p.bevel(kWFill, kWFillLit, kWFillDark);
      }
      p.outline(kWInk);
      break;
    case kPropB:  // a lamp, a crystal or a banner
      if (entry == 3) {
        p.rect(18, 8, 21, 39, kWFillDark);
        p.ellipse(20, 8, 6, 6, kWAccentLit);
        p.ellipse(20, 8, 3, 3, kWTopLit);
      } else if (entry == 5) {
        p.polygon({{20, 2}, {30, 26}, {20, 39}, {10, 26}}, kWAccent);
        p.polygon({{20, 2}, {10, 26}, {20, 39}}, kWAccentLit);
      } else {
        p.rect(10, 0, 29, 30, kWAccent);
        p.polygon({{10, 30}, {20, 38}, {30, 30}}, kWAccent);
        p.rect(17, 8, 22, 20, kWAccentLit);
      }
      p.outline(kWInk);
      break;
    default:
      break;
  }
  return p;
}

Picture backTile(int entry, BackTile kind) {
  Picture p(kTile, kTile);
  for (int y = 0; y < kTile; ++y)
    for (int x = 0; x < kTile; ++x) {
      switch (kind) {
        case kBackTop: {
          // A skyline: waves, cave teeth or peaks along the top half.
          const double t = x / double(kTile);
          const double top = entry == 2   ? 24 + 3 * std::sin(t * 2 * M_PI * 2)
                             : entry == 4 ? 8 + 10 * std::fabs(std::sin(t * M_PI * 2))
                                          : 30 - 26 * (1 - std::fabs(2 * t - 1));
          if (y >= top) p.set(x, y, y < top + 2 ? kWTopLit : y < top + 10 && entry == 6 ? kWTop : kWFill);
          else p.set(x, y, entry == 4 ? kWFillDark : entry == 6 ? kWTopLit : kWTop);
          break;
        }
        case kBackFill:
          p.set(x, y, noise(x / 3, y / 2, uint32_t(entry) + 60) % 9 == 0 ? kWFillLit : kWFill);
          break;
        case kBackDetail:
          p.set(x, y, ((x / 4 + y / 6) % 7 == 0 || noise(x, y, uint32_t(entry) + 61) % 13 == 0) ? kWFillDark : kWFill);
          break;
        default:  // kBackSky, plain but for a few glints on the water
          if (entry == 4) p.set(x, y, kWFillDark);
          else p.set(x, y, entry == 6 || noise(x / 4, y, 62) % 97 == 0 ? kWTopLit : kWTop);
          break;
      }
    }
  return p;
}

std::vector<uint8_t> tileSprite(const std::vector<Picture>& tiles, const Palette& palette) {
  SpriteBuilder b;
  for (const Picture& t : tiles) b.frame({{b.image(t), 0, 0}});
  return b.write({palette});
}

// A non-real-time level's ground: a floor up to column slopeAt, a slope
// of one cell, then a plateau one cell higher (in 48 x 15 cells, the
// floor's surface at row 12).
}  // namespace

std::array<int, 5> demoLayerTileSets(int level) {
  if (level < 0 || level >= kLevels) throw std::invalid_argument("no demo level " + std::to_string(level));
  std::array<int, 5> sets;
  for (int l = 0; l < 5; ++l) sets[size_t(l)] = kLayerEntries[level][l];
  return sets;
}

std::vector<uint8_t> demoTileSet(int entry) {
  if (entry < 2 || entry > 7) throw std::invalid_argument("demo tile sets 2 to 7 only");
  const Palette palette = themePalette(themeOf(entry));
  std::vector<Picture> tiles;
  if (entry == 2 || entry == 4 || entry == 6) {
    for (int k = 0; k < kBackTiles; ++k) tiles.push_back(backTile(entry, BackTile(k)));
  } else {
    for (int k = 0; k < kGroundTiles; ++k) tiles.push_back(groundTile(entry, GroundTile(k)));
  }
  return tileSprite(tiles, palette);
}

std::vector<std::string> parseTextSource(const std::string& text, size_t minCount) {
  std::map<long, std::string> given;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  auto fail = [&number](const std::string& what) {
    throw std::runtime_error("texts line " + std::to_string(number) + ": " + what);
  };
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) fail("no tab between the index and the text");
    const std::string index = line.substr(0, tab);
    if (index.empty() || index.size() > 5 || index.find_first_not_of("0123456789") != std::string::npos)
      fail("'" + index + "' is not an index");
    std::string value;
    for (size_t i = tab + 1; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == 'n' || line[i + 1] == '\\')) {
        value += line[i + 1] == 'n' ? '\n' : '\\';
        ++i;
      } else {
        value += line[i];
      }
    }
    if (!given.emplace(std::stol(index), value).second) fail("index " + index + " given twice");
  }
  size_t count = minCount;
  if (!given.empty()) count = std::max(count, size_t(given.rbegin()->first) + 1);
  std::vector<std::string> texts(count);
  for (size_t i = 0; i < count; ++i) {
    auto it = given.find(long(i));
    texts[i] = it != given.end() ? it->second : "#T" + std::to_string(i);
  }
  return texts;
}

std::vector<uint8_t> demoPlaceholderSprite(int slot) {
  enum : uint8_t { kInk = 1, kDark, kMid, kLit, kLabel };
  const Palette pal = {0x00000000, 0xFF101018, slotColour(slot, 0.6), slotColour(slot, 1.0), slotColour(slot, 1.35),
                       0xFFFFFFFF};
  SpriteBuilder b;
  Picture p(32, 32);
  p.roundRect(0, 0, 31, 31, 5, kMid);
  p.bevel(kMid, kLit, kDark);
  smallNumber(p, slot, slot < 10 ? 13 : 9, 11, kLabel);
  p.outline(kInk);
  const SpriteBuilder::Piece m = b.image(p);
  b.collisionRect(-16, -32, 32, 32);
  const int f = b.frame({{m, -16, -32}}, 1);
  for (int a = 0; a <= 60; ++a) b.anim({{f, 4}});
  return b.write({pal});
}

std::vector<uint8_t> demoTouchSprite() {
  enum : uint8_t { kInk = 1, kPad, kPadLit, kPadDark, kKey, kKeyLit, kKeyDark, kMark, kHeld };
  const Palette pal = {0x00000000, 0xFF101018, 0xFF505868, 0xFF8890A4, 0xFF303440, 0xFF3070D0,
                       0xFF70A8F8, 0xFF1C4080, 0xFFFFFFFF, 0xFFF08018};
  SpriteBuilder b;
  // The direction cross (frames 0 and 1): only its rim, its arrows and its
  // outline are drawn, so the scene (and the hero walking past it) shows
  // through the pad.
  Picture cross(150, 150);
  cross.roundRect(50, 0, 99, 149, 10, kPad);
  cross.roundRect(0, 50, 149, 99, 10, kPad);
  cross.bevel(kPad, kPadLit, kPadDark);
  for (auto [dx, dy] : {std::pair{0, -1}, {0, 1}, {-1, 0}, {1, 0}}) {
    const double cx = 75 + dx * 50, cy = 75 + dy * 50;
    cross.polygon({{cx + dx * 12 + dy * 0.0, cy + dy * 12 + dx * 0.0},
                   {cx - dx * 6 - dy * 12.0, cy - dy * 6 - dx * 12.0},
                   {cx - dx * 6 + dy * 12.0, cy - dy * 6 + dx * 12.0}},
                  kMark);
  }
  cross.outline(kInk);
  for (uint8_t& c : cross.px)
    if (c == kPad) c = 0;
  const SpriteBuilder::Piece crossM = b.image(cross);
  // Layout 3's cross has four arms only: a ring marks its centre.
  Picture ring(30, 30);
  ring.ellipse(15, 15, 14, 14, kPadLit);
  ring.ellipse(15, 15, 9, 9, 0);
  ring.outline(kInk);
  const SpriteBuilder::Piece ringM = b.image(ring);
  // A held direction: a bright quarter of the cross.
  Picture held(50, 50);
  held.roundRect(0, 0, 49, 49, 10, kHeld);
  held.outline(kInk);
  const SpriteBuilder::Piece heldM = b.image(held);
  // A round button with its mark: 'A' a dot (fire), 'B' a square (jump),
  // 'C' a triangle (the glide's fire), 'D' a ring (the race's corner
  // button), 'E' a cross (the one button), 'F' two dots (layout 3's fire).
  auto button = [](uint8_t fill, uint8_t lit, uint8_t dark, int r, char mark) {
    Picture p(2 * r, 2 * r);
    p.ellipse(r, r, r, r, fill);
    p.bevel(fill, lit, dark);
    const double q = r / 3.0;
    if (mark == 'A') p.ellipse(r, r, q, q, kMark);
    if (mark == 'B') p.rect(int(r - q), int(r - q), int(r + q), int(r + q), kMark);
    if (mark == 'C') p.polygon({{double(r), r - q}, {r + q, r + q}, {r - q, r + q}}, kMark);
    if (mark == 'D') {
      p.ellipse(r, r, q, q, kMark);
      p.ellipse(r, r, q / 2, q / 2, fill);
    }
    if (mark == 'E') {
      p.line(r - q, r - q, r + q, r + q, 4, kMark);
      p.line(r + q, r - q, r - q, r + q, 4, kMark);
    }
    if (mark == 'F') {
      p.ellipse(r - q, r, q / 2, q / 2, kMark);
      p.ellipse(r + q, r, q / 2, q / 2, kMark);
    }
    p.outline(kInk);
    return p;
  };
  auto idle = [&](int r, char mark) { return b.image(button(kKey, kKeyLit, kKeyDark, r, mark)); };
  auto pressed = [&](int r, char mark) { return b.image(button(kHeld, kMark, kKeyDark, r, mark)); };
  const SpriteBuilder::Piece fire = idle(44, 'A'), fireHeld = pressed(44, 'A');
  const SpriteBuilder::Piece jump = idle(36, 'B'), jumpHeld = pressed(36, 'B');
  const SpriteBuilder::Piece glide = idle(44, 'C'), glideHeld = pressed(44, 'C');
  const SpriteBuilder::Piece corner = idle(44, 'D'), cornerHeld = pressed(44, 'D');
  const SpriteBuilder::Piece cornerOff = b.image(button(kPad, kPadLit, kPadDark, 44, 'D'));
  const SpriteBuilder::Piece one = idle(50, 'E'), oneHeld = pressed(50, 'E');
  const SpriteBuilder::Piece twin = idle(44, 'F'), twinHeld = pressed(44, 'F');
  const SpriteBuilder::Piece wide = b.image(button(kPad, kPadLit, kPadDark, 48, 0));
  const SpriteBuilder::Piece wideHeld = b.image(button(kHeld, kMark, kPadDark, 48, 0));
  const SpriteBuilder::Piece brake = b.image(button(kPad, kPadLit, kPadDark, 36, 'B'));
  const SpriteBuilder::Piece brakeHeld = b.image(button(kHeld, kMark, kPadDark, 36, 'B'));

  // Pads at (150, 325): the cross is centred there; a held direction frame
  // covers that arm (4 up, 5 down, 6 left, 7 right, 8-11 the diagonals).
  b.frame({{crossM, -75, -75}});                   // 0
  b.frame({{crossM, -75, -75}, {ringM, -15, -15}});  // 1 (layout 3's idle cross)
  // 2 and 3: the fire buttons' idle pictures at the bottom-right corner
  // (layout 0's pair, layout 2's glide button).
  b.frame({{jump, -200, -84}, {fire, -100, -100}});
  b.frame({{glide, -100, -100}});
  const int arms[8][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
  for (const auto& a : arms) b.frame({{heldM, -25 + a[0] * 50, -25 + a[1] * 50}});  // 4-11
  b.frame({{jumpHeld, -200, -84}});    // 12 the '0' button held
  b.frame({{fireHeld, -100, -100}});   // 13 fire held
  b.frame({{glideHeld, -100, -100}});  // 14 layout 2's fire held
  // 15-18: the side buttons of the real-time levels (right idle and held,
  // left idle and held), at (640, 240) and (0, 240).
  b.frame({{wide, -100, -48}});
  b.frame({{wideHeld, -100, -48}});
  b.frame({{wide, 4, -48}});
  b.frame({{wideHeld, 4, -48}});
  // 19-21 the corner button of the real-time levels (idle, held, off).
  b.frame({{corner, -100, -100}});
  b.frame({{cornerHeld, -100, -100}});
  b.frame({{cornerOff, -100, -100}});
  // 22 the one button of layout 4; 23 its pressed look; 24/25 the
  // bottom-left button (idle, held); 26/27 layout 3's fire button (idle,
  // held).
  b.frame({{one, -112, -112}});
  b.frame({{oneHeld, -112, -112}});
  b.frame({{brake, 4, -76}});
  b.frame({{brakeHeld, 4, -76}});
  b.frame({{twin, -100, -100}});
  b.frame({{twinHeld, -100, -100}});
  b.anim({{0, 4}});
  return b.write({pal});
}

std::vector<ArchiveEntry> demoContentFiles(const std::string& source) {
  std::vector<ArchiveEntry> files;

  // The English texts; the fonts and the text pack are LZMA-compressed.
  std::vector<std::string> texts;
  try {
    texts = parseTextSource(readText(source + "/texts_en.txt"), kMinTexts);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(std::string("texts_en.txt: ") + e.what());
  }
  append(files, writePack("/text_en", {PackEntrySource::compressed(writeTextPack(texts))}));

  // Reference seconds per level (the level-complete board's time bonus).
  const std::vector<int32_t> referenceSeconds = {120, 150, 180, 180, 150, 210, 210, 180, 240, 300};
  static_assert(kLevels == 10);
  append(files,
         writePack("/tables", {PackEntrySource::plain(writeSerialArray(SerialArray::ints(referenceSeconds, 2)))}));

  DemoFonts fonts = buildFonts(source);
  std::vector<int32_t> charMap(fonts.built[0].charMap.begin(), fonts.built[0].charMap.end());
  std::vector<PackEntrySource> fontEntries = {
      PackEntrySource::compressed(writeSerialArray(SerialArray::shorts(charMap, 1)))};
  for (BuiltFont& f : fonts.built) fontEntries.push_back(PackEntrySource::compressed(writeSprite(f.sprite)));
  append(files, writePack("/fonts", fontEntries));

  const FontSource& menuFont = fonts.sources[0];
  append(files, writePack("/screens", {PackEntrySource::compressed(logoSprite(menuFont)),
                                       PackEntrySource::compressed(titleSprite(menuFont)),
                                       PackEntrySource::compressed(interfaceSprite()),
                                       PackEntrySource::compressed(loadingSprite())}));

  append(files, writePack("/pictures", {PackEntrySource::plain(writePng(56, 36, promoIcon(56, 36))),
                                        PackEntrySource::plain(writePng(400, 300, nightPicture(400, 300)))}));

  // The content types by index, then the sounds: tunes 0-6 (MIDI), effects
  // 7-16 (WAV), each entry's type its content type.
  files.push_back({"soundtypes", writeStringTable({"audio/x-wav", "audio/midi"})});
  std::vector<PackEntrySource> sounds;
  for (int i = 0; i < kSounds; ++i)
    sounds.push_back(i < kMusicTracks ? PackEntrySource::plain(tune(i), kTypeMidi)
                                      : PackEntrySource::plain(effect(i), kTypeWav));
  append(files, writePack("/sounds", sounds));
  return files;
}
