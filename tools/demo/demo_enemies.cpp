// The enemies' pictures. Every figure is drawn into a picture of colour
// indices from a pose (a few numbers: a step, a wing beat, a jaw opening),
// shaded with a bevel and outlined, and placed on the actor's position by
// its anchor: the feet of walkers, the centre of flyers. Hurt and dying
// frames are made from a figure's own picture (flashed, tilted, crumbling).
#include "tools/demo/demo_enemies.h"

#include <cmath>
#include <map>
#include <utility>

#include "tools/demo/demo_draw.h"

namespace {

using demo::Palette;
using demo::Picture;
using demo::SpriteBuilder;

// Colour indices shared by every enemy palette: each sprite gives the
// body and accent ramps its own colours.
enum : uint8_t {
  kInk = 1,
  kBodyDark,
  kBody,
  kBodyLit,
  kAccDark,
  kAcc,
  kAccLit,
  kWhite,
  kRed,
  kMetalDark,
  kMetal,
  kFlash,
  kFire,
  kFireLit,
  kBone,
};

// A palette from the body ramp (dark, mid, lit) and the accent ramp.
Palette palette(uint32_t bodyDark, uint32_t body, uint32_t bodyLit, uint32_t accDark, uint32_t acc, uint32_t accLit) {
  return {0x00000000, 0xFF141018, bodyDark,   body,       bodyLit,    accDark,    acc,        accLit,
          0xFFF8F8F0, 0xFFD82020, 0xFF484C58, 0xFF9098A8, 0xFFFFF0F0, 0xFFF06010, 0xFFF8D840, 0xFFE0D8C0};
}

constexpr int kAnimations = 61;

// A picture and the pixel of it that lies on the actor's position.
struct Frame {
  Picture pic;
  int ax, ay;
};
struct Anim {
  std::vector<Frame> frames;
  int time = 4;
};

// Anchored at the bottom centre (feet) or at the centre.
Frame feet(Picture p) {
  const int ax = p.w / 2, ay = p.h;
  return {std::move(p), ax, ay};
}
Frame centred(Picture p) {
  const int ax = p.w / 2, ay = p.h / 2;
  return {std::move(p), ax, ay};
}

void shadeBody(Picture& p) {
  p.bevel(kBody, kBodyLit, kBodyDark);
  p.bevel(kAcc, kAccLit, kAccDark);
  p.bevel(kMetal, kWhite, kMetalDark);
}

// The figure with its body colours turned to the hit flash.
Frame flashed(const Frame& f) {
  Frame out = f;
  for (uint8_t& c : out.pic.px)
    if (c == kBody || c == kBodyLit || c == kAcc || c == kAccLit || c == kBodyDark) c = kFlash;
  return out;
}

// The figure turned by degrees about its anchor (nearest pixel), on a
// square picture large enough for every turn, the anchor at its centre.
Frame turned(const Frame& f, double degrees) {
  int r = 0;
  for (int y = 0; y <= f.pic.h; y += f.pic.h)
    for (int x = 0; x <= f.pic.w; x += f.pic.w)
      r = std::max(r, int(std::ceil(std::hypot(x - f.ax, y - f.ay))));
  Picture p(2 * r + 2, 2 * r + 2);
  const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      const double dx = x + 0.5 - (r + 1), dy = y + 0.5 - (r + 1);
      const int sx = int(std::floor(f.ax + dx * c + dy * s)), sy = int(std::floor(f.ay - dx * s + dy * c));
      p.set(x, y, f.pic.at(sx, sy));
    }
  return {std::move(p), r + 1, r + 1};
}

// The figure with a share of its pixels gone (it crumbles away).
Frame crumbled(const Frame& f, double share, uint32_t seed) {
  Frame out = f;
  for (int y = 0; y < out.pic.h; ++y)
    for (int x = 0; x < out.pic.w; ++x)
      if (double(demo::noise(x / 2, y / 2, seed) % 100) < share * 100) out.pic.set(x, y, 0);
  return out;
}

Frame shifted(const Frame& f, int dx, int dy) { return {f.pic, f.ax - dx, f.ay - dy}; }

// Hurt: flash, knocked back, flash, steady.
Anim hurtOf(const Frame& f) { return {{flashed(f), shifted(f, -3, 0), flashed(shifted(f, -2, 0)), f}, 2}; }
// Dying: flashing, keeling over, lying, crumbling away.
Anim dieOf(const Frame& f, double fall = 90) {
  const Frame lying = turned(f, fall);
  return {{flashed(f), turned(f, fall / 3), flashed(turned(f, fall * 2 / 3)), lying, crumbled(lying, 0.4, 3),
           crumbled(lying, 0.8, 4)},
          3};
}

// Dying for the biggest figures (the bosses): as dieOf, in as many frames,
// but falling straight over and crumbling once, without the tilted poses
// between, whose
// pictures (the figure turned on its corner) are the largest of all: the
// images the game keeps of a boss's frames must fit the data heap beside
// the level.
Anim dieHeavyOf(const Frame& f) {
  const Frame lying = turned(f, 90);
  const Frame lit = flashed(f);
  return {{lit, f, lit, lying, lying, crumbled(lying, 0.6, 3)}, 3};
}

// The sprite of the drawn animations; each frame's collision rectangle is
// its picture's opaque area shrunk by inset pixels on each side.
// A picture used by several frames is stored once: the game keeps one
// image of each module it draws, and the data heap has room for only so
// many pictures of the big figures.
std::vector<uint8_t> spriteOf(const std::map<int, Anim>& anims, const Palette& pal, int inset = 2) {
  SpriteBuilder b;
  std::map<int, std::vector<SpriteBuilder::Step>> steps;
  std::map<std::pair<std::pair<int, int>, std::vector<uint8_t>>, SpriteBuilder::Piece> pieces;
  for (const auto& [index, anim] : anims)
    for (const Frame& f : anim.frames) {
      const Picture& p = f.pic;
      const auto key = std::make_pair(std::make_pair(p.w, p.h), p.px);
      auto known = pieces.find(key);
      if (known == pieces.end()) known = pieces.emplace(key, b.image(p)).first;
      int x0, y0, x1, y1;
      p.opaqueBounds(&x0, &y0, &x1, &y1);
      const int in = std::min(inset, std::min((x1 - x0) / 4, (y1 - y0) / 4));
      b.collisionRect(x0 + in - f.ax, y0 + in - f.ay, std::max(1, x1 - x0 + 1 - 2 * in), std::max(1, y1 - y0 + 1 - 2 * in));
      steps[index].push_back({b.frame({{known->second, -f.ax, -f.ay}}, 1), anim.time});
    }
  const std::vector<SpriteBuilder::Step> first = steps.begin()->second;
  for (int a = 0; a < kAnimations; ++a) b.anim(steps.count(a) ? steps[a] : first);
  return b.write({pal});
}

// An eye looking right: white with a pupil.
void eye(Picture& p, double x, double y, double r, uint8_t pupil = kInk) {
  p.ellipse(x, y, r, r, kWhite);
  p.ellipse(x + r * 0.35, y, r * 0.5, r * 0.55, pupil);
}

// ------------------------------------------------------------ swooper

// wing: -1 up .. 1 down; fold: 0 spread .. 1 folded back; claws: legs out.
Frame swooper(double wing, double fold, bool claws) {
  Picture p(84, 56);
  const double cx = 42, cy = 26;
  const double span = 38 * (1 - 0.7 * fold), tipY = cy + wing * 18 + fold * 10;
  for (int side = -1; side <= 1; side += 2) {
    const double tip = cx + side * span, mid = cx + side * span * 0.55;
    p.polygon({{cx + side * 6, cy - 6}, {mid, tipY - 8 + wing * 4}, {tip, tipY}, {mid + side * 2, tipY + 6},
               {cx + side * 12, cy + 8}},
              kAcc);
    // The wing's ribs.
    p.line(cx + side * 6, cy - 4, tip, tipY, 1.5, kAccDark);
    p.line(mid, tipY - 6 + wing * 4, mid + side * 2, tipY + 5, 1.2, kAccDark);
  }
  if (claws) {
    p.line(cx - 5, cy + 10, cx - 8, cy + 24, 2.5, kBone);
    p.line(cx + 5, cy + 10, cx + 8, cy + 24, 2.5, kBone);
  }
  p.ellipse(cx, cy + 2, 11, 13, kBody);
  p.ellipse(cx + 3, cy - 10, 8, 7, kBody);
  p.polygon({{cx - 2, cy - 15}, {cx + 1, cy - 24}, {cx + 4, cy - 15}}, kBody);
  p.polygon({{cx + 5, cy - 15}, {cx + 9, cy - 23}, {cx + 10, cy - 13}}, kBody);
  shadeBody(p);
  eye(p, cx + 6, cy - 11, 2.6, kRed);
  p.line(cx + 4, cy - 5, cx + 10, cy - 5, 1, kInk);
  p.set(int(cx + 6), int(cy - 4), kWhite);
  p.set(int(cx + 9), int(cy - 4), kWhite);
  p.outline(kInk);
  return centred(std::move(p));
}

// ------------------------------------------------------------ crawler

// step: 0..3 the legs' phase; pinch: 0 claws down .. 1 raised; curl: legs
// folded round something held.
Frame crawler(int step, double pinch, double curl, double breathe = 0) {
  Picture p(96, 60);
  const double cx = 48, base = 59, top = base - 34 - breathe;
  for (int i = 0; i < 3; ++i)
    for (int side = -1; side <= 1; side += 2) {
      const double hx = cx + side * (8 + i * 9), lift = ((i + step + (side > 0)) % 2) ? 5 : 0;
      const double kx = hx + side * (12 - curl * 8), ky = base - 18 - lift;
      const double fx = hx + side * (18 - curl * 18), fy = base - lift * 0.5 - curl * 12;
      p.line(hx, base - 14, kx, ky, 3, kBodyDark);
      p.line(kx, ky, fx, fy, 2.5, kBodyDark);
    }
  // The claws, raised by pinch.
  for (int side = -1; side <= 1; side += 2) {
    const double sx = cx + side * 22, sy = base - 20, ex = cx + side * 36, ey = base - 26 - pinch * 22;
    p.line(sx, sy, ex, ey, 4, kAcc);
    p.ellipse(ex + side * 3, ey - 3, 7, 5, kAcc);
    p.polygon({{ex + side * 6, ey - 6}, {ex + side * 13, ey - 12 - pinch * 4}, {ex + side * 9, ey - 2}}, kAccLit);
  }
  p.ellipse(cx, top + 18, 26, 17, kBody);
  p.rect(int(cx - 26), int(top + 18), int(cx + 26), int(base - 12), 0);
  p.ellipse(cx, base - 14, 26, 5, kBody);
  // Bumps on the shell.
  for (int i = 0; i < 5; ++i) p.ellipse(cx - 16 + i * 8, top + 10 + (i % 2) * 4, 2.5, 2, kBodyLit);
  shadeBody(p);
  p.line(cx - 6, top + 4, cx - 8, top - 4, 1.5, kInk);
  p.line(cx + 6, top + 4, cx + 8, top - 4, 1.5, kInk);
  eye(p, cx - 8, top - 5, 3);
  eye(p, cx + 8, top - 5, 3);
  p.outline(kInk);
  return feet(std::move(p));
}

Frame shellChunk() {
  Picture p(20, 16);
  p.polygon({{1, 14}, {4, 3}, {12, 1}, {19, 7}, {16, 15}}, kBody);
  p.ellipse(9, 6, 2, 2, kBodyLit);
  shadeBody(p);
  p.outline(kInk);
  return centred(std::move(p));
}

Frame legPiece() {
  Picture p(22, 14);
  p.line(2, 11, 10, 3, 3, kBodyDark);
  p.line(10, 3, 19, 10, 2.5, kBodyDark);
  p.outline(kInk);
  return centred(std::move(p));
}

Anim spinning(const Frame& f) { return {{f, turned(f, 90), turned(f, 180), turned(f, 270)}, 2}; }

// ------------------------------------------------------------ brute

// stride -1..1 the legs; lift the right leg raised (0..1); arm the cannon's
// raise (0 down .. 1 level forward); recoil pushes it back; bob the body.
Frame brute(double stride, double lift, double arm, double recoil, double bob, double shove = 0) {
  Picture p(150, 150);
  const double cx = 66, base = 149, hip = base - 44 + bob;
  // Legs.
  p.line(cx - 14 - stride * 10, hip, cx - 16 - stride * 14, base - 6, 15, kBodyDark);
  p.roundRect(int(cx - 30 - stride * 14), int(base - 12), int(cx - 2 - stride * 14), int(base), 4, kBodyDark);
  const double ry = base - 6 - lift * 30;
  p.line(cx + 14 + stride * 10, hip, cx + 16 + stride * 14 + lift * 6, ry, 15, kBody);
  p.roundRect(int(cx + 2 + stride * 14 + lift * 6), int(ry - 6), int(cx + 32 + stride * 14 + lift * 6), int(ry + 6), 4,
              kBody);
  // The back arm (a fist), then the torso, the head, the cannon arm.
  p.line(cx - 26, hip - 50, cx - 34 + shove * 30, hip - 16, 12, kBodyDark);
  p.ellipse(cx - 34 + shove * 30, hip - 12, 10, 9, kBodyDark);
  p.ellipse(cx, hip - 36, 36, 40, kBody);
  p.ellipse(cx + 4, hip - 30, 20, 22, kAcc);
  for (int i = 0; i < 3; ++i) p.line(cx - 10, hip - 42 + i * 10, cx + 18, hip - 40 + i * 10, 1.5, kAccDark);
  const double hx = cx + 12, hy = hip - 82;
  p.ellipse(hx, hy, 17, 15, kBody);
  p.polygon({{hx - 12, hy - 8}, {hx - 20, hy - 24}, {hx - 5, hy - 13}}, kBone);
  p.polygon({{hx + 8, hy - 12}, {hx + 14, hy - 27}, {hx + 16, hy - 9}}, kBone);
  const double a = (1 - arm) * 70 * M_PI / 180, sx = cx + 24, sy = hip - 60;
  const double ex = sx + std::cos(a) * (54 - recoil * 10), ey = sy + std::sin(a) * (54 - recoil * 10);
  p.line(sx, sy, ex, ey, 18, kMetal);
  p.ellipse(ex, ey, 11, 11, kMetal);
  p.ellipse(ex + std::cos(a) * 4, ey + std::sin(a) * 4, 5, 5, kInk);
  shadeBody(p);
  // Eyes glowing under a heavy brow, a jaw with tusks.
  p.rect(int(hx - 9), int(hy - 5), int(hx + 14), int(hy - 3), kBodyDark);
  p.ellipse(hx + 2, hy, 2.5, 2, kFireLit);
  p.ellipse(hx + 10, hy, 2.5, 2, kFireLit);
  p.rect(int(hx - 2), int(hy + 7), int(hx + 12), int(hy + 8), kInk);
  p.polygon({{hx, hy + 7}, {hx + 2, hy + 2}, {hx + 3, hy + 7}}, kWhite);
  p.outline(kInk);
  return feet(std::move(p));
}

// ------------------------------------------------------------ weak point

Frame crystal(double glow) {
  Picture p(48, 64);
  const double cx = 24, cy = 32;
  p.ellipse(cx, cy, 14 + glow * 8, 20 + glow * 9, kAccDark);
  p.ellipse(cx, cy, 11 + glow * 5, 17 + glow * 6, kAcc);
  p.polygon({{cx, cy - 24}, {cx + 12, cy - 6}, {cx + 8, cy + 20}, {cx - 8, cy + 20}, {cx - 12, cy - 6}}, kBody);
  p.polygon({{cx, cy - 24}, {cx + 4, cy - 4}, {cx, cy + 20}, {cx - 4, cy - 4}}, kBodyLit);
  p.bevel(kBody, kBodyLit, kBodyDark);
  p.ellipse(cx - 3, cy - 10, 2, 3, kWhite);
  p.outline(kInk);
  return centred(std::move(p));
}

// ------------------------------------------------------------ chaser

// jaw 0 shut .. 1 wide open; tail -1..1.
Frame piranha(double jaw, double tail) {
  Picture p(72, 48);
  const double cx = 32, cy = 24;
  p.polygon({{cx - 20, cy}, {cx - 34, cy - 12 + tail * 4}, {cx - 30, cy + tail * 3}, {cx - 34, cy + 12 + tail * 4}},
            kAcc);
  p.polygon({{cx - 2, cy - 14}, {cx + 6, cy - 22}, {cx + 12, cy - 13}}, kAcc);
  p.ellipse(cx, cy, 24, 15, kBody);
  p.ellipse(cx + 2, cy + 7, 18, 6, kBodyLit);
  // The mouth: a wedge cut out, with teeth on both jaws.
  const double open = 3 + jaw * 11;
  p.polygon({{cx + 8, cy + 4}, {cx + 28, cy + 4 - open}, {cx + 28, cy + 4 + open}}, 0);
  shadeBody(p);
  for (int i = 0; i < 4; ++i) {
    const double tx = cx + 12 + i * 4, t = (tx - cx - 8) / 20.0;
    p.polygon({{tx, cy + 4 - open * t}, {tx + 2, cy + 4 - open * t}, {tx + 1, cy + 7 - open * t}}, kWhite);
    p.polygon({{tx, cy + 4 + open * t}, {tx + 2, cy + 4 + open * t}, {tx + 1, cy + 1 + open * t}}, kWhite);
  }
  eye(p, cx + 10, cy - 6, 3.5, kRed);
  p.outline(kInk);
  return centred(std::move(p));
}

// ------------------------------------------------------------ grabber

// wings: -1 raised .. 1 lowered; talons 0 closed .. 1 open; cracks 0..8.
Frame vulture(double wings, double talons, int cracks, double crouch = 0) {
  Picture p(150, 130);
  const double cx = 75, base = 129, body = base - 58 + crouch * 10;
  for (int side = -1; side <= 1; side += 2) {
    const double tipX = cx + side * 70, tipY = body - 20 + wings * 34;
    p.polygon({{cx + side * 10, body - 26}, {tipX, tipY}, {cx + side * 52, tipY + 14}, {cx + side * 40, tipY + 22},
               {cx + side * 16, body + 8}},
              kAcc);
    for (int f = 0; f < 3; ++f)
      p.line(cx + side * (24 + f * 12), body - 14 + wings * (10 + f * 7), cx + side * (30 + f * 12),
             body + 2 + wings * (14 + f * 7), 1.5, kAccDark);
  }
  // Legs and talons.
  for (int side = -1; side <= 1; side += 2) {
    const double lx = cx + side * 12, fy = base - 8;
    p.line(lx, body + 20, lx + side * 2, fy - 6, 6, kMetal);
    for (int t = -1; t <= 1; ++t) {
      const double a = (90 + t * (20 + talons * 30) + side * 10) * M_PI / 180;
      p.line(lx + side * 2, fy - 6, lx + side * 2 + std::cos(a) * 12, fy - 6 + std::sin(a) * 10, 3, kBone);
    }
  }
  p.ellipse(cx, body, 26, 30, kBody);
  p.ellipse(cx, body + 8, 15, 18, kBodyLit);
  // A bald head on a bent neck, a hooked beak.
  const double hx = cx + 10, hy = body - 40;
  p.line(cx, body - 20, hx, hy + 6, 9, kAccLit);
  p.ellipse(hx, hy, 12, 10, kAccLit);
  p.polygon({{hx + 8, hy - 5}, {hx + 24, hy}, {hx + 20, hy + 10}, {hx + 10, hy + 5}}, kFireLit);
  shadeBody(p);
  eye(p, hx + 3, hy - 3, 3, kRed);
  for (int i = 0; i < cracks; ++i) {
    const double sx = cx - 18 + double(demo::noise(i, 1, 21) % 36), sy = body - 18 + double(demo::noise(i, 2, 21) % 36);
    p.line(sx, sy, sx + 6, sy + 5, 1, kInk);
    p.line(sx + 6, sy + 5, sx + 4, sy + 10, 1, kInk);
  }
  p.outline(kInk);
  return feet(std::move(p));
}

Frame nest(int sway) {
  Picture p(70, 56);
  p.ellipse(35, 44, 33, 11, kAccDark);
  for (int i = 0; i < 9; ++i) p.line(4 + i * 7, 38 + (i % 3), 12 + i * 6, 52 - (i % 2) * 3, 2, kAcc);
  for (int e = 0; e < 3; ++e) p.ellipse(22 + e * 13, 30 - (e == 1 ? 4 : 0) + (e == sway ? -1 : 0), 8, 10, kBone);
  p.bevel(kBone, kWhite, kBodyDark);
  p.outline(kInk);
  return feet(std::move(p));
}

// ------------------------------------------------------------ spore pod

Frame sporePod(double sway) {
  Picture p(44, 64);
  const double base = 63, tx = 22 + sway * 5;
  p.line(22, base, tx, base - 30, 4, kAccDark);
  p.ellipse(14, base - 6, 8, 4, kAcc);
  p.ellipse(30, base - 5, 8, 4, kAcc);
  p.ellipse(tx, base - 40, 15, 17, kBody);
  for (int i = 0; i < 6; ++i) {
    const double a = i * M_PI / 3 + sway;
    p.ellipse(tx + std::cos(a) * 9, base - 40 + std::sin(a) * 10, 2.5, 2.5, kBodyLit);
  }
  shadeBody(p);
  p.outline(kInk);
  return feet(std::move(p));
}

// ------------------------------------------------------------ circler

Frame hornet(double wing) {
  Picture p(48, 44);
  const double cx = 24, cy = 24;
  p.ellipse(cx - 6, cy - 12 - wing * 3, 10, 6, kWhite);
  p.ellipse(cx + 6, cy - 13 + wing * 3, 10, 6, kWhite);
  p.ellipse(cx - 8, cy + 3, 13, 8, kBody);
  for (int i = 0; i < 3; ++i) p.rect(int(cx - 16 + i * 7), int(cy - 4), int(cx - 13 + i * 7), int(cy + 10), kInk);
  p.polygon({{cx - 21, cy + 3}, {cx - 27, cy + 6}, {cx - 20, cy + 7}}, kInk);
  p.ellipse(cx + 8, cy + 1, 7, 6, kAcc);
  p.ellipse(cx + 16, cy, 6, 6, kBody);
  shadeBody(p);
  eye(p, cx + 18, cy - 1, 2.2, kRed);
  p.line(cx + 5, cy + 6, cx + 2, cy + 13, 1.5, kInk);
  p.line(cx + 10, cy + 6, cx + 10, cy + 13, 1.5, kInk);
  p.outline(kInk);
  return centred(std::move(p));
}

// ------------------------------------------------------------ guard

// stride -1..1; sword angle in degrees (0 up, 90 forward); stun tilts the
// helmet.
Frame guard(double stride, double sword, double stun) {
  Picture p(130, 112);
  const double cx = 58, base = 111, hip = base - 40;
  p.line(cx - 6, hip, cx - 10 - stride * 10, base - 4, 9, kMetalDark);
  p.line(cx + 6, hip, cx + 10 + stride * 10, base - 4, 9, kMetal);
  p.roundRect(int(cx - 18 - stride * 10), int(base - 7), int(cx - 2 - stride * 10), int(base), 2, kMetalDark);
  p.roundRect(int(cx + 2 + stride * 10), int(base - 7), int(cx + 20 + stride * 10), int(base), 2, kMetal);
  // The shield arm behind, the torso with its tabard, the helmet.
  p.roundRect(int(cx - 26), int(hip - 44), int(cx - 8), int(hip - 6), 6, kAcc);
  p.line(cx - 17, hip - 38, cx - 17, hip - 12, 2, kAccLit);
  p.line(cx - 24, hip - 25, cx - 10, hip - 25, 2, kAccLit);
  p.roundRect(int(cx - 14), int(hip - 44), int(cx + 14), int(hip + 2), 8, kMetal);
  p.rect(int(cx - 8), int(hip - 40), int(cx + 8), int(hip + 4), kBody);
  const double hx = cx + 2 + stun * 4, hy = hip - 56 + stun * 3;
  p.roundRect(int(hx - 12), int(hy - 12), int(hx + 12), int(hy + 10), 7, kMetal);
  p.polygon({{hx - 4, hy - 12}, {hx + 2, hy - 26}, {hx + 6, hy - 12}}, kBody);
  // The sword arm.
  const double a = (sword - 90) * M_PI / 180, sx = cx + 10, sy = hip - 34;
  const double gx = sx + 16, gy = sy + 4;
  p.line(sx, sy, gx, gy, 7, kMetal);
  p.line(gx, gy, gx + std::cos(a) * 46, gy + std::sin(a) * 46, 5, kWhite);
  p.line(gx - std::sin(a) * 7, gy + std::cos(a) * 7, gx + std::sin(a) * 7, gy - std::cos(a) * 7, 3, kFireLit);
  shadeBody(p);
  p.rect(int(hx + 1), int(hy - 3), int(hx + 11), int(hy - 1), kInk);
  if (stun > 0)
    for (int i = 0; i < 3; ++i) p.ellipse(hx - 10 + i * 10, hy - 20 - (i % 2) * 4, 2, 2, kFireLit);
  p.outline(kInk);
  return feet(std::move(p));
}

// ------------------------------------------------------------ launcher

Frame hive(double pulse) {
  Picture p(70, 80);
  const double cx = 35;
  for (int i = 0; i < 5; ++i) p.ellipse(cx, 14 + i * 12, 14 + i * 5 + pulse * 2, 8, kBody);
  p.rect(int(cx - 2), 0, int(cx + 2), 8, kAccDark);
  shadeBody(p);
  for (int i = 1; i < 5; ++i) p.line(cx - 12 - i * 5, 20 + i * 12, cx + 12 + i * 5, 20 + i * 12, 1, kBodyDark);
  p.ellipse(cx, 52, 7, 6 + pulse * 2, kInk);
  p.ellipse(cx, 52, 3, 3, kFire);
  p.outline(kInk);
  return centred(std::move(p));
}

Frame drone(double wing) {
  Picture p(32, 28);
  p.ellipse(10, 7 - wing * 2, 7, 4, kWhite);
  p.ellipse(20, 7 + wing * 2, 7, 4, kWhite);
  p.ellipse(16, 16, 10, 7, kAcc);
  p.rect(10, 12, 11, 21, kInk);
  p.rect(16, 10, 17, 22, kInk);
  p.polygon({{5, 16}, {1, 18}, {6, 19}}, kInk);
  p.bevel(kAcc, kAccLit, kAccDark);
  eye(p, 23, 15, 2.5, kRed);
  p.outline(kInk);
  return centred(std::move(p));
}

// ------------------------------------------------------------ ambusher

// rise 0 under the ground .. 1 fully out; lunge leans it forward.
Frame mole(double rise, double lunge) {
  Picture p(80, 76);
  const double cx = 38 + lunge * 8, base = 75, top = base - 8 - rise * 56;
  if (rise > 0.05) {
    p.ellipse(cx, top + 30, 20, 30, kBody);
    p.ellipse(cx + 4, top + 36, 12, 20, kBodyLit);
    p.ellipse(cx + 14, top + 14, 8, 6, kAcc);  // the snout
    for (int c = 0; c < 3; ++c) p.line(cx + 16, top + 36 + c * 4, cx + 28 + lunge * 6, top + 32 + c * 5, 2, kBone);
    shadeBody(p);
    p.ellipse(cx + 20, top + 13, 2.5, 2, kInk);
    p.ellipse(cx + 4, top + 8, 2, 2, kInk);
    p.rect(0, int(base - 10), p.w - 1, p.h - 1, 0);
  }
  // The mound it comes out of.
  p.ellipse(40, base - 2, 38, 9, kAccDark);
  for (int i = 0; i < 7; ++i) p.ellipse(6 + i * 11, base - 6 - double(i % 3), 5, 3.5, kAcc);
  p.outline(kInk);
  return feet(std::move(p));
}

// ------------------------------------------------------------ trap

// shut 0 open .. 1 snapped; broken bends it.
Frame jaws(double shut, bool broken) {
  Picture p(96, 52);
  const double cx = 48, base = 51;
  p.roundRect(int(cx - 30), int(base - 8), int(cx + 30), int(base), 3, kMetalDark);
  for (int side = -1; side <= 1; side += 2) {
    const double a = (side < 0 ? 180 : 0) + side * (shut * 80 + (broken && side > 0 ? -30 : 0));
    const double r = a * M_PI / 180, hx = cx + side * 4, hy = base - 6;
    const double ex = hx + std::cos(r) * 42, ey = hy - std::fabs(std::sin(r)) * 42;
    p.line(hx, hy, ex, ey, 5, kMetal);
    for (int t = 1; t <= 4; ++t) {
      const double tx = hx + (ex - hx) * t / 4.5, ty = hy + (ey - hy) * t / 4.5;
      const double nx = -(ey - hy) / 42 * side, ny = (ex - hx) / 42 * side;
      p.polygon({{tx - 2, ty}, {tx + 2, ty}, {tx + nx * 8, ty - std::fabs(ny) * 8 - 2}}, kWhite);
    }
  }
  p.ellipse(cx, base - 6, 6, 5, kAcc);
  shadeBody(p);
  p.outline(kInk);
  return feet(std::move(p));
}

// ------------------------------------------------------------ warlock

// arms 0 down .. 1 raised; cast makes the hands glow; hover the robe's
// float; hunch bends it forward.
Frame warlock(double arms, double cast, double hover, double hunch = 0) {
  Picture p(150, 176);
  const double cx = 70, base = 175 - hover, waist = base - 66;
  p.polygon({{cx - 20, waist}, {cx + 20, waist}, {cx + 38, base}, {cx - 38, base}}, kBody);
  for (int i = 0; i < 6; ++i) p.polygon({{cx - 38 + i * 13, base}, {cx - 32 + i * 13, base - 8}, {cx - 26 + i * 13, base}}, 0);
  p.roundRect(int(cx - 24 + hunch * 6), int(waist - 54), int(cx + 24 + hunch * 6), int(waist + 6), 12, kBody);
  p.rect(int(cx - 4 + hunch * 6), int(waist - 50), int(cx + 4 + hunch * 6), int(base - 8), kAcc);
  const double hx = cx + 6 + hunch * 10, hy = waist - 70;
  p.ellipse(hx, hy, 15, 16, kAccDark);
  p.ellipse(hx + 3, hy + 2, 10, 11, kBone);
  for (int side = -1; side <= 1; side += 2)
    p.polygon({{hx + side * 8, hy - 10}, {hx + side * 26, hy - 30}, {hx + side * 20, hy - 8}}, kBone);
  for (int side = -1; side <= 1; side += 2) {
    const double sx = hx + side * 18, sy = waist - 44;
    const double a = (90 - side * (20 + arms * 110)) * M_PI / 180;
    const double ex = sx + std::cos(a) * 40 * side * side, ey = sy + std::sin(a) * 40;
    p.line(sx, sy, ex, ey, 10, kBody);
    p.ellipse(ex, ey, 6, 6, kBone);
    if (cast > 0) p.ellipse(ex, ey, 6 + cast * 8, 6 + cast * 8, kFire);
    if (cast > 0) p.ellipse(ex, ey, 3 + cast * 4, 3 + cast * 4, kFireLit);
  }
  shadeBody(p);
  p.ellipse(hx + 1, hy + 1, 2.5, 2, kRed);
  p.ellipse(hx + 8, hy + 1, 2.5, 2, kRed);
  p.outline(kInk);
  return feet(std::move(p));
}

// A flame that grows, roars and dies: size 0..1.
Frame flame(double size, int flicker) {
  Picture p(120, 60);
  const double len = 20 + size * 96, h = 8 + size * 20;
  p.polygon({{2, 30}, {len * 0.4, 30 - h}, {len, 30 - h * 0.3 + flicker}, {len * 0.9, 30 + h * 0.4}, {len * 0.4, 30 + h}},
            kFire);
  p.polygon({{2, 30}, {len * 0.35, 30 - h * 0.5}, {len * 0.75, 30}, {len * 0.35, 30 + h * 0.5}}, kFireLit);
  p.ellipse(8, 30, 5, 4, kWhite);
  p.outline(kRed);
  return {std::move(p), 2, 30};
}

Frame orbEye(double look) {
  Picture p(48, 48);
  p.ellipse(24, 24, 20, 20, kAccDark);
  p.ellipse(24, 24, 16, 16, kWhite);
  p.ellipse(24 + look * 5, 24, 8, 9, kAcc);
  p.ellipse(24 + look * 6, 24, 3.5, 6, kInk);
  p.ellipse(18, 17, 3, 3, kWhite);
  for (int i = 0; i < 8; ++i) {
    const double a = i * M_PI / 4;
    p.line(24 + std::cos(a) * 20, 24 + std::sin(a) * 20, 24 + std::cos(a) * 23, 24 + std::sin(a) * 23, 2, kAccDark);
  }
  p.outline(kInk);
  return centred(std::move(p));
}

// ------------------------------------------------------------ sprayer

Frame sprayer(double squeeze) {
  Picture p(72, 70);
  const double cx = 32, base = 69;
  p.ellipse(cx, base - 28 + squeeze * 3, 24 - squeeze * 3, 26 - squeeze * 4, kBody);
  for (int i = 0; i < 4; ++i) p.ellipse(cx - 10 + i * 7, base - 36 + (i % 2) * 10, 3, 3, kBodyLit);
  // The nozzle.
  p.polygon({{cx + 16, base - 40}, {cx + 36, base - 48 - squeeze * 4}, {cx + 38, base - 38}, {cx + 20, base - 30}}, kAcc);
  p.ellipse(cx, base - 3, 22, 4, kAccDark);
  shadeBody(p);
  eye(p, cx + 6, base - 38, 3, kRed);
  if (squeeze > 0)
    for (int i = 0; i < 4; ++i) p.ellipse(cx + 42 + i * 6, base - 46 - i * 2, 2 + squeeze, 2 + squeeze, kAccLit);
  p.outline(kInk);
  return feet(std::move(p));
}

Frame fragment(int kind) {
  Picture p(16, 16);
  if (kind == 0) p.polygon({{2, 13}, {7, 2}, {14, 9}}, kAcc);
  else if (kind == 1) p.ellipse(8, 8, 6, 5, kAccLit);
  else p.polygon({{1, 6}, {8, 1}, {15, 7}, {9, 14}}, kBody);
  shadeBody(p);
  p.outline(kInk);
  return centred(std::move(p));
}

}  // namespace

std::vector<uint8_t> demoSwooperSprite() {
  const Frame fly = swooper(0, 0, false);
  return spriteOf({{0, {{swooper(0.3, 1, false), swooper(0.5, 1, false)}, 3}},
                   {1, {{swooper(-1, 0.2, false), swooper(-0.6, 0.2, false)}, 3}},
                   {2, {{swooper(-1, 0, false), fly, swooper(1, 0, false), fly}, 2}},
                   {3, {{swooper(-0.8, 0, true), swooper(-0.2, 0, true)}, 3}},
                   {4, hurtOf(fly)},
                   {6, dieOf(fly, 180)}},
                  palette(0xFF701060, 0xFFE818B8, 0xFFF870E0, 0xFF402058, 0xFF7840A0, 0xFFA870D0));
}

std::vector<uint8_t> demoCrawlerSprite() {
  const Frame still = crawler(0, 0, 0);
  return spriteOf({{0, {{still, crawler(0, 0, 0, 2)}, 6}},
                   {1, {{crawler(0, 0, 0), crawler(1, 0, 0), crawler(2, 0, 0), crawler(3, 0, 0)}, 3}},
                   {2, {{crawler(0, 0.5, 0), crawler(0, 1, 0), crawler(0, 0.3, 0)}, 3}},
                   {3, {{crawler(0, 0.8, 1), crawler(1, 0.6, 1)}, 4}},
                   {4, spinning(shellChunk())},
                   {5, spinning(legPiece())},
                   {6, hurtOf(still)}},
                  palette(0xFF5A3010, 0xFFA86028, 0xFFD89050, 0xFF802010, 0xFFD04020, 0xFFF08050));
}

std::vector<uint8_t> demoBruteSprite() {
  // A big figure: its animations keep their frame counts and times (the
  // fight is timed by them) but share a few poses, so that the images the
  // game keeps of them fit the data heap beside the level.
  const Frame idle = brute(0, 0, 0, 0, 0);
  Anim stomp{{}, 2};
  for (double l : {0.0, 0.5, 1.0, 1.0, 0.5, 0.0, 0.0, 0.0}) stomp.frames.push_back(brute(0, l, 0, 0, l > 0 ? -2 : 3));
  Anim shoot{{}, 2};
  for (int f = 0; f < 16; ++f) {
    const double arm = std::min(1.0, (f / 2) / 4.0), recoil = f == 14 ? 1 : f == 15 ? 0.5 : 0;
    shoot.frames.push_back(brute(0, 0, arm, recoil, 0));
  }
  Anim walk{{}, 3};
  for (double s : {-1.0, 0.0, 1.0, 0.0}) walk.frames.push_back(brute(s, 0, 0.2, 0, s == 0 ? -2 : 0));
  return spriteOf({{0, {{idle, brute(0, 0, 0, 0, 2)}, 8}},
                   {1, stomp},
                   {2, shoot},
                   {3, {{brute(0, 0, 0.5, 0, 0), brute(0, 0, 0.75, 0, 0)}, 4}},
                   {4, walk},
                   {5, {{brute(0, 0, 0, 0, 0, 0.5), brute(0, 0, 0, 0, 0, 1), brute(0, 0, 0, 0, 0, 0.5)}, 3}},
                   {6, dieHeavyOf(idle)}},
                  palette(0xFF3C4038, 0xFF6E7468, 0xFF9CA494, 0xFF50301C, 0xFF805434, 0xFFB08050), 6);
}

std::vector<uint8_t> demoWeakPointSprite() {
  return spriteOf({{0, {{crystal(0), crystal(0.4), crystal(1), crystal(0.4)}, 4}}, {1, hurtOf(crystal(1))}},
                  palette(0xFF106070, 0xFF20B0C8, 0xFF90F0F8, 0xFF084050, 0xFF30E0E0, 0xFFC0FFFF));
}

std::vector<uint8_t> demoChaserSprite() {
  return spriteOf({{0, {{piranha(0.3, 0), piranha(1, 0.5), piranha(0.6, 0), piranha(0, -0.5)}, 2}},
                   {1, {{piranha(0.2, -1), piranha(0.2, 0), piranha(0.2, 1), piranha(0.2, 0)}, 3}}},
                  palette(0xFF204860, 0xFF3C7898, 0xFF78B0C8, 0xFF802818, 0xFFC84828, 0xFFF08860));
}

std::vector<uint8_t> demoGrabberSprite() {
  std::map<int, Anim> anims = {
      {0, {{vulture(-0.3, 0, 0), vulture(0, 0, 0)}, 4}},
      {1, {{vulture(-1, 1, 0), vulture(-0.8, 1, 0)}, 3}},
      {2, {{vulture(-1, 0.6, 0), vulture(-0.6, 0.6, 0)}, 2}},
      {3, {{vulture(1, 0.4, 0, 1), vulture(0.8, 0.4, 0, 0.5)}, 5}},
      {4, {{vulture(-1, 0.2, 0), vulture(0, 0.2, 0), vulture(1, 0.2, 0), vulture(0, 0.2, 0)}, 2}},
      {14, {{nest(0), nest(1), nest(2)}, 8}},
  };
  // Hurt: the lower its energy (the higher the animation), the more cracks.
  for (int a = 5; a <= 13; ++a) {
    const Frame f = vulture(-1, 1, a - 4);
    anims[a] = {{flashed(f), f}, 2};
  }
  return spriteOf(anims, palette(0xFF302028, 0xFF584048, 0xFF887078, 0xFF402418, 0xFF704030, 0xFFE0A090), 6);
}

std::vector<uint8_t> demoSporePodSprite() {
  return spriteOf({{0, {{sporePod(-1), sporePod(0), sporePod(1), sporePod(0)}, 6}}, {5, hurtOf(sporePod(0))}},
                  palette(0xFF505010, 0xFFA8A828, 0xFFE0E070, 0xFF1C4C18, 0xFF307828, 0xFF58A840));
}

std::vector<uint8_t> demoCirclerSprite() {
  return spriteOf({{0, {{hornet(-1), hornet(1)}, 1}}},
                  palette(0xFF806000, 0xFFE8B800, 0xFFF8E868, 0xFF604010, 0xFFA87020, 0xFFD8A048));
}

std::vector<uint8_t> demoGuardSprite() {
  Anim walk{{}, 3};
  for (double s : {-1.0, -0.3, 0.5, 1.0, 0.3, -0.5}) walk.frames.push_back(guard(s, 20, 0));
  return spriteOf({{0, {{guard(0, 10, 1), guard(0, 10, 0.6)}, 4}},
                   {2, {{guard(0.3, 0, 0), guard(0.5, 60, 0), guard(0.6, 110, 0), guard(0.6, 130, 0)}, 2}},
                   {3, {{guard(0.3, 100, 0), guard(0, 50, 0)}, 3}},
                   {4, walk}},
                  palette(0xFF601818, 0xFFB02828, 0xFFE05858, 0xFF182C60, 0xFF2850B0, 0xFF6088E0), 8);
}

std::vector<uint8_t> demoLauncherSprite() {
  return spriteOf({{0, {{hive(0), hive(0.5), hive(1), hive(0.5)}, 5}},
                   {1, hurtOf(hive(1))},
                   {2, {{drone(-1), drone(1)}, 1}}},
                  palette(0xFF705020, 0xFFC09040, 0xFFE8C878, 0xFF806000, 0xFFE0B000, 0xFFF8E870));
}

std::vector<uint8_t> demoAmbusherSprite() {
  return spriteOf({{0, {{mole(0.3, 0), mole(0.6, 0), mole(0.9, 0)}, 3}},
                   {1, {{mole(1, 0), mole(0.95, 0)}, 5}},
                   {2, {{mole(1, 0), mole(1, 0.3)}, 4}},
                   {3, {{mole(1, 0.5), mole(1, 1), mole(1, 0.6)}, 2}},
                   {4, {{mole(0.7, 0), mole(0.4, 0), mole(0.1, 0)}, 3}},
                   {5, {{mole(0.6, 0), mole(0.3, 0), mole(0, 0)}, 3}},
                   {6, {{mole(0, 0)}, 4}}},
                  palette(0xFF3C2418, 0xFF6C4430, 0xFF9C7058, 0xFF4C3820, 0xFF7C6040, 0xFFA88860));
}

std::vector<uint8_t> demoTrapSprite() {
  return spriteOf({{0, {{jaws(0, false)}, 4}},
                   {3, {{jaws(0.5, false), jaws(1, false), jaws(1, false), jaws(0.8, false)}, 2}},
                   {5, {{jaws(0.6, false), jaws(0.3, false), jaws(0, false)}, 4}},
                   {6, {{jaws(0.4, true), crumbled(jaws(0.4, true), 0.5, 9)}, 4}}},
                  palette(0xFF401010, 0xFF802020, 0xFFB04040, 0xFF603000, 0xFFC06000, 0xFFF0A040));
}

std::vector<uint8_t> demoWarlockSprite() {
  // The figure is the biggest of all: its animations share a few poses
  // (the frame counts and times stay as the fight is timed).
  const Frame stand = warlock(0, 0, 0), hover = warlock(0.2, 0, 2), high = warlock(0, 0, 4);
  const Frame rise1 = warlock(0.4, 0.2, 4), rise2 = warlock(0.8, 0.6, 8), rise3 = warlock(1, 1, 8);
  const Frame cast1 = warlock(0.5, 1, 0, 1), cast2 = warlock(0.5, 0.7, 0, 1), throwing = warlock(0.4, 0.2, 2, 0.5);
  return spriteOf({{0, {{stand}, 4}},
                   {1, {{hover, stand, stand, hover}, 6}},
                   {2, {{stand, hover, high, hover}, 4}},
                   {3, hurtOf(stand)},
                   {4, dieHeavyOf(stand)},
                   // Calling the drones (162, 163): a slow rise with glowing hands.
                   // (slow, so that a wave of drones comes every few seconds)
                   {5, {{hover, rise1, rise1, rise2, rise3, rise3}, 16}},
                   {6, {{rise3, rise3, rise2, rise2, rise1, hover}, 10}},
                   {7, {{cast1, cast1, cast2, cast2}, 4}},
                   {8, {{throwing, throwing}, 3}},
                   {9, {{flame(0.2, 0), flame(0.5, 2), flame(0.9, -2), flame(1, 3), flame(1, -3), flame(0.6, 0), flame(0.3, 1)}, 2}},
                   {10, {{orbEye(-1), orbEye(0), orbEye(1), orbEye(0)}, 5}}},
                  palette(0xFF281848, 0xFF483080, 0xFF7858B8, 0xFF300C0C, 0xFF802020, 0xFFC04848), 8);
}

std::vector<uint8_t> demoSprayerSprite() {
  return spriteOf({{0, spinning(fragment(0))},
                   {1, spinning(fragment(1))},
                   {2, spinning(fragment(2))},
                   {3, {{sprayer(0), sprayer(0.2)}, 6}},
                   {4, {{sprayer(0.5), sprayer(1), sprayer(0.7)}, 2}}},
                  palette(0xFF206020, 0xFF40A040, 0xFF80D870, 0xFF108068, 0xFF20C0A0, 0xFF80F0D8));
}
