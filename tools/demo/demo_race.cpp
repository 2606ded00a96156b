// The race levels' sprites (demo_race.h). The racers are seen from behind
// as they run up the tunnel; their outlines are drawn as polygons about
// the picture's centre and turned by the bank angle, then shaded and
// outlined.
#include "tools/demo/demo_race.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "tools/demo/demo_draw.h"

namespace {

using demo::Palette;
using demo::Picture;
using demo::SpriteBuilder;
using Points = std::vector<std::pair<double, double>>;

// The rival's and the mine's animations: every one a behaviour table
// names exists; the ones not drawn repeat animation 0.
constexpr int kAnimations = 8;

// The points turned by `degrees` about (cx, cy).
Points turned(const Points& pts, double cx, double cy, double degrees) {
  const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
  Points out;
  for (const auto& [x, y] : pts) out.emplace_back(cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c);
  return out;
}

std::pair<double, double> turnedPoint(double x, double y, double cx, double cy, double degrees) {
  return turned({{x, y}}, cx, cy, degrees).front();
}

// A small four-pointed spark.
void spark(Picture& p, double x, double y, double size, uint8_t c, uint8_t core) {
  p.polygon({{x, y - size}, {x + size * 0.3, y}, {x, y + size}, {x - size * 0.3, y}}, c);
  p.polygon({{x - size, y}, {x, y - size * 0.3}, {x + size, y}, {x, y + size * 0.3}}, c);
  p.set(int(x), int(y), core);
}

// A picture and the point of it that lies on the actor's position.
struct Anchored {
  Picture p;
  int ax, ay;
};

Anchored centred(Picture p) {
  const int ax = p.w / 2, ay = p.h / 2;
  return {std::move(p), ax, ay};
}

// The picture cut down to its opaque pixels (the frame's box, and so the
// actor's collision box, is the picture's size), keeping its anchor.
Anchored cropped(const Picture& p) {
  int x0, y0, x1, y1;
  if (!p.opaqueBounds(&x0, &y0, &x1, &y1)) return centred(Picture(2, 2));
  Picture out(x1 - x0 + 1, y1 - y0 + 1);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) out.set(x - x0, y - y0, p.at(x, y));
  return {std::move(out), p.w / 2 - x0, p.h / 2 - y0};
}

// Frames of the anchored pictures, one collision rectangle each (the
// picture's size), the animations as lists of pictures shown `ticks` ticks
// each; animations below `count` not given (or given empty) repeat
// animation 0.
std::vector<uint8_t> spriteOf(const std::vector<std::vector<Anchored>>& anims, const Palette& palette, int count,
                              int ticks = 3) {
  SpriteBuilder b;
  std::vector<std::vector<int>> frames;
  for (const std::vector<Anchored>& pictures : anims) {
    frames.emplace_back();
    for (const Anchored& a : pictures) {
      b.collisionRect(-a.ax, -a.ay, a.p.w, a.p.h);
      frames.back().push_back(b.frame({{b.image(a.p), -a.ax, -a.ay}}, 1));
    }
  }
  for (size_t a = 0; a < size_t(count); ++a) {
    const std::vector<int>& f = a < frames.size() && !frames[a].empty() ? frames[a] : frames.front();
    std::vector<SpriteBuilder::Step> steps;
    for (int frame : f) steps.push_back({frame, ticks});
    b.anim(steps);
  }
  return b.write({palette});
}

std::vector<Anchored> centredAll(const std::vector<Picture>& pictures) {
  std::vector<Anchored> out;
  for (const Picture& p : pictures) out.push_back(centred(p));
  return out;
}

// ---------------------------------------------------------------- craft

enum : uint8_t {
  kInk = 1,
  kHull,
  kHullLit,
  kHullDark,
  kGlass,
  kGlassLit,
  kMetal,
  kMetalDark,
  kFlameHot,
  kFlame,
  kFlameRed,
  kWhite,
  kFlash,
};
const Palette kCraftPalette = {0x00000000, 0xFF101018, 0xFFB030D0, 0xFFD878F0, 0xFF681888, 0xFF38B8E8,
                               0xFFC8F4FF, 0xFF8890A0, 0xFF4A5060, 0xFFFFFFC0, 0xFFFFE040, 0xFFFF4830,
                               0xFFFFFFFF, 0xFFFFC8FF};

// The craft: a low wedge hull with a bubble canopy and two engine pods,
// turned by `bank` degrees (clockwise) about its anchor at the picture's
// centre; flame 0..2 sets the exhaust's length. Braking, the engines are
// cut back, the rear lamps glow and air brakes stand up from the hull.
Picture craft(double bank, int flame, bool flash, bool brake = false) {
  Picture p(100, 100);
  const double cx = 50, cy = 50;
  if (brake) flame = 0;
  // Exhaust first, behind the pods.
  for (int side = -1; side <= 1; side += 2) {
    const auto [fx, fy] = turnedPoint(cx + side * 18, cy + 14, cx, cy, bank);
    const double len = 7 + 4 * flame;
    const auto [tx, ty] = turnedPoint(cx + side * 18, cy + 14 + len, cx, cy, bank);
    p.line(fx, fy, tx, ty, 7, kFlameRed);
    p.line(fx, fy, (fx + 2 * tx) / 3, (fy + 2 * ty) / 3, 5, kFlame);
    p.line(fx, fy, (2 * fx + tx) / 3, (2 * fy + ty) / 3, 3, kFlameHot);
  }
  const uint8_t hull = flash ? kFlash : kHull;
  // Pods.
  for (int side = -1; side <= 1; side += 2)
    p.polygon(turned({{cx + side * 12, cy + 2}, {cx + side * 24, cy + 2}, {cx + side * 23, cy + 15}, {cx + side * 13, cy + 15}},
                     cx, cy, bank),
              kMetal);
  // The hull: wide at the back, a raised spine.
  p.polygon(turned({{cx - 34, cy + 6}, {cx - 20, cy - 6}, {cx + 20, cy - 6}, {cx + 34, cy + 6}, {cx + 26, cy + 12},
                    {cx - 26, cy + 12}},
                   cx, cy, bank),
            hull);
  p.polygon(turned({{cx - 9, cy - 8}, {cx + 9, cy - 8}, {cx + 14, cy + 8}, {cx - 14, cy + 8}}, cx, cy, bank), hull);
  p.bevel(hull, flash ? kWhite : kHullLit, flash ? kHull : kHullDark);
  p.bevel(kMetal, kWhite, kMetalDark);
  // A dark stripe along the rear of the hull.
  p.line(turnedPoint(cx - 24, cy + 9, cx, cy, bank).first, turnedPoint(cx - 24, cy + 9, cx, cy, bank).second,
         turnedPoint(cx + 24, cy + 9, cx, cy, bank).first, turnedPoint(cx + 24, cy + 9, cx, cy, bank).second, 2,
         kHullDark);
  // The canopy.
  const auto [gx, gy] = turnedPoint(cx, cy - 10, cx, cy, bank);
  p.ellipse(gx, gy, 10, 8, kGlass);
  p.bevel(kGlass, kGlassLit, kMetalDark);
  p.ellipse(gx - 3, gy - 3, 3, 2, kGlassLit);
  if (brake) {
    for (int side = -1; side <= 1; side += 2) {
      p.polygon(turned({{cx + side * 15, cy - 4}, {cx + side * 23, cy - 4}, {cx + side * 24, cy - 16}, {cx + side * 16, cy - 16}},
                       cx, cy, bank),
                kMetal);
      const auto [lx, ly] = turnedPoint(cx + side * 22, cy + 9, cx, cy, bank);
      p.ellipse(lx, ly, 3, 2.5, kFlameRed);
    }
  }
  // Fins at the hull's tips.
  for (int side = -1; side <= 1; side += 2) {
    const auto [tx, ty] = turnedPoint(cx + side * 31, cy + 4, cx, cy, bank);
    const auto [ux, uy] = turnedPoint(cx + side * 29, cy - 8, cx, cy, bank);
    p.line(tx, ty, ux, uy, 3, kMetal);
  }
  p.outline(kInk);
  return p;
}

// -------------------------------------------------------------- the rival

enum : uint8_t {
  kRInk = 1,
  kRHull,
  kRHullLit,
  kRHullDark,
  kRGlass,
  kRGlassLit,
  kRMetal,
  kRMetalDark,
  kRFlameHot,
  kRFlame,
  kRStripe,
  kRSpark,
};
const Palette kRivalPalette = {0x00000000, 0xFF101018, 0xFFF07818, 0xFFFFB868, 0xFF984008, 0xFF282C38, 0xFF7088A8,
                               0xFF9098A8, 0xFF484C58, 0xFFFFFFD0, 0xFFFFE858, 0xFF202020, 0xFFFFFF80};

// The rival: a flat racer with a rear wing on two struts over its hull, a
// dark visor, a black racing stripe and one wide engine.
Picture rival(double bank, int flame, bool sparks) {
  Picture p(84, 64);
  const double cx = 42, cy = 34;
  auto at = [&](double x, double y) { return turnedPoint(cx + x, cy + y, cx, cy, bank); };
  {
    const auto [fx, fy] = at(0, 12);
    const auto [tx, ty] = at(0, 20 + 5 * flame);
    p.line(fx, fy, tx, ty, 12, kRFlame);
    p.line(fx, fy, (fx + tx) / 2, (fy + ty) / 2, 6, kRFlameHot);
  }
  // The engine block under the hull.
  p.polygon(turned({{cx - 13, cy + 2}, {cx + 13, cy + 2}, {cx + 10, cy + 15}, {cx - 10, cy + 15}}, cx, cy, bank), kRMetal);
  // The hull.
  p.polygon(turned({{cx - 38, cy + 8}, {cx - 27, cy - 3}, {cx - 10, cy - 9}, {cx + 10, cy - 9}, {cx + 27, cy - 3},
                    {cx + 38, cy + 8}, {cx + 22, cy + 13}, {cx - 22, cy + 13}},
                   cx, cy, bank),
            kRHull);
  // The rear wing and its struts.
  for (int side = -1; side <= 1; side += 2) {
    const auto [sx, sy] = at(side * 17, -6);
    const auto [ux, uy] = at(side * 19, -19);
    p.line(sx, sy, ux, uy, 3, kRMetal);
  }
  p.polygon(turned({{cx - 32, cy - 25}, {cx + 32, cy - 25}, {cx + 30, cy - 18}, {cx - 30, cy - 18}}, cx, cy, bank), kRHull);
  p.bevel(kRHull, kRHullLit, kRHullDark);
  p.bevel(kRMetal, kRFlameHot, kRMetalDark);
  // A racing stripe over the spine and the wing, a visor across the
  // cockpit.
  p.polygon(turned({{cx - 3, cy - 9}, {cx + 3, cy - 9}, {cx + 4, cy + 13}, {cx - 4, cy + 13}}, cx, cy, bank), kRStripe);
  p.polygon(turned({{cx - 3, cy - 25}, {cx + 3, cy - 25}, {cx + 3, cy - 18}, {cx - 3, cy - 18}}, cx, cy, bank), kRStripe);
  p.polygon(turned({{cx - 11, cy - 6}, {cx + 11, cy - 6}, {cx + 8, cy + 1}, {cx - 8, cy + 1}}, cx, cy, bank), kRGlass);
  {
    const auto [vx, vy] = at(-6, -4);
    const auto [wx, wy] = at(2, -4);
    p.line(vx, vy, wx, wy, 1.5, kRGlassLit);
  }
  p.outline(kRInk);
  if (sparks) {
    spark(p, 10, 14, 7, kRSpark, kRFlameHot);
    spark(p, 74, 18, 6, kRSpark, kRFlameHot);
  }
  return p;
}

// ----------------------------------------------------------------- mine

enum : uint8_t {
  kMInk = 1,
  kSteel,
  kSteelLit,
  kSteelDark,
  kSpike,
  kSpikeDark,
  kLamp,
  kLampDim,
  kRust,
  kRivet,
};
const Palette kMinePalette = {0x00000000, 0xFF101018, 0xFF6A7078, 0xFFA8B0B8, 0xFF383C44, 0xFFD0D0D8,
                              0xFF70707C, 0xFFFF3838, 0xFF702020, 0xFF8A5A30, 0xFF2A2C30};

// A sea mine: a riveted, rust-streaked sphere with eight spikes turned by
// `turn` degrees and a lamp on top.
Picture mine(double turn, bool lit) {
  Picture p(60, 60);
  const double c = 30;
  for (int i = 0; i < 8; ++i) {
    const double a = (i * 45 + turn) * M_PI / 180.0;
    const double dx = std::cos(a), dy = std::sin(a);
    p.polygon({{c + dx * 29, c + dy * 29}, {c + dx * 15 - dy * 4, c + dy * 15 + dx * 4}, {c + dx * 15 + dy * 4, c + dy * 15 - dx * 4}},
              kSpike);
  }
  p.bevel(kSpike, kSteelLit, kSpikeDark);
  p.ellipse(c, c, 17, 17, kSteel);
  // Shading: lit to the upper left, dark to the lower right, with a
  // little noise for the pitted metal.
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      if (p.at(x, y) != kSteel) continue;
      const double l = (x - c) + (y - c);
      const uint32_t n = demo::noise(x, y, 31) % 16;
      if (l < -14 + int(n % 5)) p.set(x, y, kSteelLit);
      else if (l > 10 - int(n % 5)) p.set(x, y, kSteelDark);
      else if (n == 0) p.set(x, y, kSteelDark);
    }
  // Rust streaks running down.
  for (int s = 0; s < 3; ++s) {
    const int x0 = 20 + s * 9;
    const int len = 6 + int(demo::noise(s, 0, 33) % 8);
    for (int y = 30; y < 30 + len; ++y)
      if (p.at(x0, y) != 0) p.set(x0, y, kRust);
  }
  // A band of rivets round the middle.
  for (int i = 0; i < 6; ++i) p.set(16 + i * 5 + (i > 2 ? 1 : 0), int(c), kRivet);
  p.ellipse(c, c - 17, 4, 3, lit ? kLamp : kLampDim);
  p.outline(kMInk);
  return p;
}

// ----------------------------------------------------------------- ring

constexpr int kRingSize = 200;  // the template's width and height; 200 x 200 fits the decoder's work buffer

}  // namespace

std::vector<uint8_t> demoCraftSprite() {
  // The game picks the racing animation by the distance from the course's
  // middle: 6 within the middle sixth, down to 0 at the edge (9 to 15 the
  // same while braking), mirrored on the right half. The craft there rides
  // up the tunnel's wall, so each leans towards the tunnel's centre by the
  // wall's angle (220 degrees over the course's 1000 px).
  auto lean = [](int k) { return std::min(110.0, 0.22 * 500 * (6.5 - k) / 6); };
  std::vector<std::vector<Anchored>> anims(16);
  for (int k = 0; k <= 6; ++k) {
    for (int flame : {0, 2, 1}) anims[size_t(k)].push_back(cropped(craft(lean(k), flame, false)));
    for (int phase = 0; phase < 2; ++phase) anims[size_t(9 + k)].push_back(cropped(craft(lean(k), 0, false, true)));
  }
  // Hit (7 at the very edge, 8 elsewhere): knocked over, the hull
  // flashing, sparks about.
  for (int a = 7; a <= 8; ++a)
    for (int f = 0; f < 4; ++f) {
      Picture p = craft((a == 7 ? 110 : 0) + (f % 2 ? 14 : 24), 0, f % 2 == 0);
      spark(p, 22 + 6 * f, 26, 6, kFlame, kWhite);
      spark(p, 78 - 5 * f, 30 + 3 * f, 5, kFlame, kWhite);
      anims[size_t(a)].push_back(cropped(p));
    }
  return spriteOf(anims, kCraftPalette, 16);
}

std::vector<uint8_t> demoRivalSprite() {
  constexpr double kBank = -6;
  const std::vector<Picture> racing = {rival(kBank, 0, false), rival(kBank, 2, false), rival(kBank, 1, false)};
  const std::vector<Picture> bumped = {rival(12, 0, true), rival(18, 1, false), rival(12, 0, true)};
  return spriteOf({centredAll(racing), centredAll(racing), centredAll(bumped)}, kRivalPalette, kAnimations);
}

std::vector<uint8_t> demoMineSprite() {
  // Four frames of animation 0 (the paint keeps scaled images of frames 0
  // to 3): the spikes turn a quarter of their spacing per frame and the
  // lamp blinks.
  std::vector<Picture> frames;
  for (int f = 0; f < 4; ++f) frames.push_back(mine(f * 11.25, f < 2));
  return spriteOf({centredAll(frames)}, kMinePalette, kAnimations, 4);
}

std::vector<uint8_t> demoRingTemplateSprite() {
  // Index k (1 to 15) carries alpha 17 k; the backdrop reads only the
  // alpha. The rings lie at even steps of the square root of the distance
  // from the centre, so they crowd towards it like a tunnel's hoops, and
  // end at the template's edge so that the backdrop is round.
  Palette palette(16, 0x00000000);
  for (int k = 1; k < 16; ++k) palette[size_t(k)] = (uint32_t(17 * k) << 24) | 0xFFFFFFu;
  Picture p(kRingSize, kRingSize);
  for (int y = 0; y < kRingSize; ++y)
    for (int x = 0; x < kRingSize; ++x) {
      const double r = std::hypot(kRingSize - x - 0.5, kRingSize - y - 0.5);
      if (r < 6 || r > kRingSize - 1) continue;
      const double u = std::sqrt(r) * 1.25;
      const int ring = int(u);
      if (u - ring < 0.22) p.set(x, y, uint8_t(1 + ring % 15));
    }
  SpriteBuilder b;
  const int f = b.frame({{b.image(p, SpriteBuilder::kWorkBufferPixels), -kRingSize, -kRingSize}});
  b.anim({{f, 4}});
  return b.write({palette});
}
