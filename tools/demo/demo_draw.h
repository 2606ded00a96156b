// Drawing aids of the demo content: pictures of palette indices drawn with
// shaded shapes and outlines, and a sprite builder that turns them into the
// sprite format's modules, frames and animations.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "tools/sprite_writer.h"

namespace demo {

inline uint32_t noise(int x, int y, uint32_t seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// ------------------------------------------------------------- pictures

// The 4 x 4 ordered-dither threshold (0..15) of a pixel.
inline int bayer(int x, int y) {
  static const int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  return m[y & 3][x & 3];
}

// Colour indices, row by row; 0 is transparent.
struct Picture {
  int w, h;
  std::vector<uint8_t> px;
  Picture(int width, int height) : w(width), h(height), px(size_t(width) * size_t(height), 0) {}
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
  uint8_t at(int x, int y) const { return inside(x, y) ? px[size_t(y) * size_t(w) + size_t(x)] : 0; }
  void set(int x, int y, uint8_t c) {
    if (inside(x, y)) px[size_t(y) * size_t(w) + size_t(x)] = c;
  }
  void rect(int x0, int y0, int x1, int y1, uint8_t c) {  // inclusive
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) set(x, y, c);
  }
  void ellipse(double cx, double cy, double rx, double ry, uint8_t c) {
    for (int y = std::max(0, int(cy - ry - 1)); y <= std::min(h - 1, int(cy + ry + 1)); ++y)
      for (int x = std::max(0, int(cx - rx - 1)); x <= std::min(w - 1, int(cx + rx + 1)); ++x) {
        const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
        if (dx * dx + dy * dy <= 1.0) set(x, y, c);
      }
  }
  // A rectangle with corners rounded by radius r (inclusive bounds).
  void roundRect(int x0, int y0, int x1, int y1, int r, uint8_t c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const int cx = x < x0 + r ? x0 + r : x > x1 - r ? x1 - r : x;
        const int cy = y < y0 + r ? y0 + r : y > y1 - r ? y1 - r : y;
        const int dx = x - cx, dy = y - cy;
        if (dx * dx + dy * dy <= r * r) set(x, y, c);
      }
  }
  // A filled polygon (even-odd rule at pixel centres).
  void polygon(const std::vector<std::pair<double, double>>& pts, uint8_t c) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const double px0 = x + 0.5, py0 = y + 0.5;
        bool in = false;
        for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
          const auto& a = pts[i];
          const auto& b = pts[j];
          if ((a.second > py0) != (b.second > py0) &&
              px0 < (b.first - a.first) * (py0 - a.second) / (b.second - a.second) + a.first)
            in = !in;
        }
        if (in) set(x, y, c);
      }
  }
  // A line of the given thickness between two points.
  void line(double x0, double y0, double x1, double y1, double width, uint8_t c) {
    const double len = std::max(1.0, std::hypot(x1 - x0, y1 - y0));
    for (double t = 0; t <= len; t += 0.5) {
      const double x = x0 + (x1 - x0) * t / len, y = y0 + (y1 - y0) * t / len;
      ellipse(x, y, width / 2, width / 2, c);
    }
  }
  // Every pixel of colour from in rows y0..y1 gets a dithered vertical blend
  // of the colours in ramp (top to bottom).
  void verticalRamp(int y0, int y1, const std::vector<uint8_t>& ramp, uint8_t only = 0) {
    const int steps = int(ramp.size()) - 1;
    for (int y = std::max(0, y0); y <= std::min(h - 1, y1); ++y) {
      const double t = y1 == y0 ? 0 : double(y - y0) / double(y1 - y0) * steps;
      const int base = std::min(steps, int(t));
      const int frac = int((t - base) * 16);
      for (int x = 0; x < w; ++x) {
        if (only && at(x, y) != only) continue;
        const int i = std::min(steps, base + (frac > bayer(x, y) ? 1 : 0));
        set(x, y, ramp[size_t(i)]);
      }
    }
  }
  // Every opaque pixel with a transparent 4-neighbour (or the picture's
  // edge when edges is set) becomes colour c.
  void outline(uint8_t c, bool edges = false) {
    std::vector<uint8_t> out = px;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (!at(x, y)) continue;
        const int n[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto& p : n) {
          if ((!inside(p[0], p[1]) && edges) || (inside(p[0], p[1]) && !at(p[0], p[1]))) {
            out[size_t(y) * size_t(w) + size_t(x)] = c;
            break;
          }
        }
      }
    px = std::move(out);
  }
  // Pixels of colour from whose upper-left neighbour is not of that colour
  // (a lit edge) become lit; those whose lower-right one is not become dark.
  void bevel(uint8_t from, uint8_t lit, uint8_t dark) {
    std::vector<uint8_t> out = px;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (at(x, y) != from) continue;
        if (at(x - 1, y - 1) != from || at(x, y - 1) != from) out[size_t(y) * size_t(w) + size_t(x)] = lit;
        else if (at(x + 1, y + 1) != from || at(x, y + 1) != from) out[size_t(y) * size_t(w) + size_t(x)] = dark;
      }
    px = std::move(out);
  }
  // The smallest rectangle (inclusive) holding every opaque pixel; false,
  // and all four 0, for a picture without one.
  bool opaqueBounds(int* x0, int* y0, int* x1, int* y1) const {
    *x0 = w, *y0 = h, *x1 = -1, *y1 = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (at(x, y)) {
          *x0 = std::min(*x0, x);
          *y0 = std::min(*y0, y);
          *x1 = std::max(*x1, x);
          *y1 = std::max(*y1, y);
        }
    if (*x1 >= 0) return true;
    *x0 = *y0 = *x1 = *y1 = 0;
    return false;
  }
  void paste(const Picture& p, int x0, int y0) {
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x)
        if (uint8_t c = p.at(x, y)) set(x0 + x, y0 + y, c);
  }
};

inline std::vector<uint32_t> toArgb(const Picture& p, const std::vector<uint32_t>& palette) {
  std::vector<uint32_t> out(p.px.size());
  for (size_t i = 0; i < p.px.size(); ++i) out[i] = palette.at(p.px[i]);
  return out;
}

// ------------------------------------------------------------- sprites

// A sprite of image and box modules, frames made of them, and animations;
// frames and animations are numbered in the order they are added. A
// picture becomes strips of image modules, each small enough for the
// sprite decoder's work buffer.
class SpriteBuilder {
 public:
  // The sprite decoder builds a module's image in a work buffer of this
  // many pixels.
  static constexpr int kWorkBufferPixels = 40960;
  // Pictures are cut into strips of at most a fifth of that, so that the
  // image kept of each (4 bytes a pixel) is a block the data heap still
  // finds room for late in a level, among the others.
  static constexpr int kMaxModulePixels = 8192;
  struct Part {
    int module;
    int x, y;
  };
  // A picture's modules, placed relative to its top-left corner.
  using Piece = std::vector<Part>;
  struct Placed {
    const Piece& piece;
    int x, y;
  };
  struct Step {
    int frame;
    int time;
    int x = 0, y = 0;
  };

  // The picture as modules of at most maxPixels each (strips of whole
  // rows); a picture read back as one image (the race's ring template)
  // passes the decoder's whole work buffer, kWorkBufferPixels.
  Piece image(const Picture& p, int maxPixels = kMaxModulePixels) {
    Piece piece;
    const int rows = std::max(1, maxPixels / std::max(1, p.w));
    for (int y0 = 0; y0 < p.h; y0 += rows) {
      const int h = std::min(rows, p.h - y0);
      std::vector<uint8_t> strip(p.px.begin() + ptrdiff_t(y0) * p.w, p.px.begin() + ptrdiff_t(y0 + h) * p.w);
      m_s.modules.push_back(SpriteModule::image(uint16_t(p.w), uint16_t(h)));
      m_s.palettes.moduleData.push_back(encodePixels(0x1600, strip, 16));
      m_sizes.emplace_back(p.w, h);
      piece.push_back({int(m_s.modules.size() - 1), 0, y0});
    }
    return piece;
  }
  Piece box(int w, int h) {
    m_s.modules.push_back(SpriteModule::box(uint16_t(w), uint16_t(h)));
    m_s.palettes.moduleData.push_back({});
    m_sizes.emplace_back(w, h);
    return {{int(m_s.modules.size() - 1), 0, 0}};
  }
  // A frame of the placed pieces; its box holds them all.
  int frame(const std::vector<Placed>& placed, int collisionRects = 0) {
    std::vector<Part> parts;
    for (const Placed& pl : placed)
      for (const Part& p : pl.piece) parts.push_back({p.module, pl.x + p.x, pl.y + p.y});
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -(1 << 20), y1 = -(1 << 20);
    for (const Part& p : parts) {
      x0 = std::min(x0, p.x);
      y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x + m_sizes[size_t(p.module)].first);
      y1 = std::max(y1, p.y + m_sizes[size_t(p.module)].second);
    }
    if (parts.empty()) x0 = y0 = x1 = y1 = 0;
    SpriteFrame f;
    f.moduleCount = uint8_t(parts.size());
    f.firstModule = int16_t(m_s.frameModules.size());
    f.rectCount = uint8_t(collisionRects);
    f.box = {int16_t(x0), int16_t(y0), uint16_t(x1 - x0), uint16_t(y1 - y0)};
    for (const Part& p : parts) m_s.frameModules.push_back({uint16_t(p.module), int16_t(p.x), int16_t(p.y), 0});
    m_s.frames.push_back(f);
    return int(m_s.frames.size() - 1);
  }
  int anim(const std::vector<Step>& steps) {
    m_s.anims.push_back({uint8_t(steps.size()), int16_t(m_s.animFrames.size())});
    for (const Step& s : steps)
      m_s.animFrames.push_back({uint16_t(s.frame), uint8_t(s.time), int16_t(s.x), int16_t(s.y), 0});
    return int(m_s.anims.size() - 1);
  }
  void collisionRect(int x, int y, int w, int h) {
    m_s.collisionRects.push_back({int16_t(x), int16_t(y), uint16_t(w), uint16_t(h)});
  }

  std::vector<uint8_t> write(const std::vector<std::vector<uint32_t>>& palettes) {
    m_s.flags = 0x1000000 | 0x8 | 0x10 | 0x80 | 0x400 | 0x40000 | (m_s.collisionRects.empty() ? 0 : 0x8000);
    m_s.palettes.format = 0x8888;
    m_s.palettes.pixelFormat = 0x1600;
    m_s.palettes.palettes = palettes;
    for (std::vector<uint32_t>& p : m_s.palettes.palettes) p.resize(16, 0xFF000000u);
    return writeSprite(m_s);
  }

 private:
  SpriteSource m_s;
  std::vector<std::pair<int, int>> m_sizes;
};

// A palette of 16 colours, index 0 transparent.
using Palette = std::vector<uint32_t>;
}  // namespace demo
