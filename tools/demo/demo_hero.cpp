// The hero's demo pictures. The figure is drawn from a pose: joints of a
// stick skeleton (hip, neck, head, knees, feet, elbows, hands) relative to
// the anchor, facing right, in the units of a 56 px figure that is drawn
// at kHeroScale; limbs are capsules in the suit's colours, then everything
// gets a dark outline. Poses are moved, bent and turned to give every
// animation its frames. The effects and the hook are drawn 1:1.
#include "tools/demo/demo_hero.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "tools/sprite_writer.h"

namespace {

constexpr uint16_t kPixelFormat = 0x1600;  // 4 bits per pixel
// Collision rectangles, 16-bit coordinates everywhere, palettes, wide
// module sizes.
constexpr uint32_t kSpriteFlags = 0x1000000 | 0x8000 | 0x400 | 0x10 | 0x8;

struct Pt {
  double x = 0, y = 0;
};
Pt operator+(Pt a, Pt b) { return {a.x + b.x, a.y + b.y}; }
Pt operator-(Pt a, Pt b) { return {a.x - b.x, a.y - b.y}; }
Pt operator*(Pt a, double k) { return {a.x * k, a.y * k}; }

Pt rotate(Pt p, Pt centre, double degrees) {
  const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
  const Pt d = p - centre;
  return {centre.x + d.x * c - d.y * s, centre.y + d.x * s + d.y * c};
}

// Colour indices row by row with the anchor inside; 0 is transparent.
struct Canvas {
  int w, h, ax, ay;  // (ax, ay): the anchor's pixel
  // Points and radii given to capsule, disc and ring are multiplied by k.
  double k = 1.0;
  std::vector<uint8_t> px;
  Canvas(int width, int height, int anchorX, int anchorY)
      : w(width), h(height), ax(anchorX), ay(anchorY), px(size_t(width * height), 0) {}
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
  uint8_t at(int x, int y) const { return inside(x, y) ? px[size_t(y * w + x)] : 0; }
  void set(int x, int y, uint8_t c) {
    if (inside(x, y)) px[size_t(y * w + x)] = c;
  }
  // Pixels whose centre lies within r of the segment a-b (anchor-relative).
  void capsule(Pt a, Pt b, double r, uint8_t c) {
    a = a * k, b = b * k, r *= k;
    const int x0 = int(std::floor(std::min(a.x, b.x) - r)) + ax, x1 = int(std::ceil(std::max(a.x, b.x) + r)) + ax;
    const int y0 = int(std::floor(std::min(a.y, b.y) - r)) + ay, y1 = int(std::ceil(std::max(a.y, b.y) + r)) + ay;
    const Pt d = b - a;
    const double len2 = d.x * d.x + d.y * d.y;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const Pt p{x + 0.5 - ax, y + 0.5 - ay};
        double t = len2 > 0 ? ((p.x - a.x) * d.x + (p.y - a.y) * d.y) / len2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        const Pt q = a + d * t;
        const double dx = p.x - q.x, dy = p.y - q.y;
        if (dx * dx + dy * dy <= r * r) set(x, y, c);
      }
  }
  void disc(Pt centre, double rx, double ry, uint8_t c) {
    centre = centre * k, rx *= k, ry *= k;
    for (int y = int(centre.y - ry) - 1 + ay; y <= int(centre.y + ry) + 1 + ay; ++y)
      for (int x = int(centre.x - rx) - 1 + ax; x <= int(centre.x + rx) + 1 + ax; ++x) {
        const double dx = (x + 0.5 - ax - centre.x) / rx, dy = (y + 0.5 - ay - centre.y) / ry;
        if (dx * dx + dy * dy <= 1.0) set(x, y, c);
      }
  }
  void ring(Pt centre, double r, double thickness, uint8_t c) {
    centre = centre * k, r *= k, thickness *= k;
    for (int y = int(centre.y - r) - 2 + ay; y <= int(centre.y + r) + 2 + ay; ++y)
      for (int x = int(centre.x - r) - 2 + ax; x <= int(centre.x + r) + 2 + ax; ++x) {
        const double d = std::hypot(x + 0.5 - ax - centre.x, y + 0.5 - ay - centre.y);
        if (std::fabs(d - r) <= thickness / 2) set(x, y, c);
      }
  }
  // Every opaque pixel with a transparent 4-neighbour (or at the edge when
  // edges is set) becomes colour c.
  void outline(uint8_t c, bool edges) {
    std::vector<uint8_t> out = px;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (!at(x, y)) continue;
        const int n[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto& p : n)
          if ((!inside(p[0], p[1]) && edges) || (inside(p[0], p[1]) && !at(p[0], p[1]))) {
            out[size_t(y * w + x)] = c;
            break;
          }
      }
    px = std::move(out);
  }
};

// A sprite of one image module per frame, animations as lists of
// animation frames, collision rectangles per frame.
struct AnimFrame {
  int frame, time, dx = 0, dy = 0;
};
struct SpriteBuilder {
  std::vector<Canvas> frames;
  std::vector<std::vector<SpriteRect>> rects;  // per frame
  std::vector<std::vector<AnimFrame>> anims;

  int add(Canvas c, std::vector<SpriteRect> r = {}) {
    frames.push_back(std::move(c));
    rects.push_back(std::move(r));
    return int(frames.size()) - 1;
  }
  std::vector<uint8_t> write(const std::vector<uint32_t>& palette) const {
    SpriteSource s;
    s.flags = kSpriteFlags;
    for (size_t i = 0; i < frames.size(); ++i) {
      const Canvas& c = frames[i];
      s.modules.push_back(SpriteModule::image(uint16_t(c.w), uint16_t(c.h)));
      s.palettes.moduleData.push_back(encodePixels(kPixelFormat, c.px, int(palette.size())));
      s.frameModules.push_back({uint16_t(i), int16_t(-c.ax), int16_t(-c.ay), 0});
      SpriteFrame f;
      f.moduleCount = 1;
      f.firstModule = int16_t(i);
      f.rectCount = uint8_t(rects[i].size());
      for (const SpriteRect& r : rects[i]) s.collisionRects.push_back(r);
      f.box = {int16_t(-c.ax), int16_t(-c.ay), uint16_t(c.w), uint16_t(c.h)};
      s.frames.push_back(f);
    }
    for (const std::vector<AnimFrame>& a : anims) {
      s.anims.push_back({uint8_t(a.size()), int16_t(s.animFrames.size())});
      for (const AnimFrame& f : a)
        s.animFrames.push_back({uint16_t(f.frame), uint8_t(f.time), int16_t(f.dx), int16_t(f.dy), 0});
    }
    s.palettes.format = 0x8888;
    s.palettes.palettes = {palette};
    s.palettes.pixelFormat = kPixelFormat;
    return writeSprite(s);
  }
};

std::vector<AnimFrame> frames(std::initializer_list<int> list, int time) {
  std::vector<AnimFrame> out;
  for (int f : list) out.push_back({f, time});
  return out;
}

// ---------------------------------------------------------------- hero

constexpr uint8_t kInk = 1, kSkin = 2, kSkinShade = 3, kSuit = 4, kSuitShade = 5, kSuitLight = 6, kTrousers = 7,
                  kTrousersShade = 8, kBoot = 9, kHair = 10, kEye = 11, kBelt = 12, kMetal = 13, kWhip = 14;
// A bright red suit, blue trousers and a brown leather whip.
const std::vector<uint32_t> kHeroPalette = {
    0x00000000, 0xFF101018, 0xFFF0C090, 0xFFC89060, 0xFFE02828, 0xFFA01818, 0xFFFF6A50, 0xFF2850C8,
    0xFF183088, 0xFF5A3414, 0xFF3A2410, 0xFFF8F8F0, 0xFFF8D030, 0xFF606870, 0xFF8A5A2A, 0xFF000000,
};
// The figure is drawn 1.5 times the size of its pose's numbers (which
// follow a 56 px tall figure): 84 px tall, near the 90 px of the hero's
// standing collision box.
constexpr double kHeroScale = 1.5;

// Joints relative to the anchor in pose units, facing right (y grows
// downward).
struct Pose {
  Pt hip{0, -21}, neck{0, -38}, head{0.5, -46.5};
  Pt frontKnee{2, -11}, frontFoot{3, -2.5}, backKnee{-2, -11}, backFoot{-3, -2.5};
  Pt frontElbow{4, -30}, frontHand{6, -23}, backElbow{-5, -30}, backHand{-6, -23};
  bool gun = false;       // a gun in the front hand, along the forearm
  std::vector<Pt> whip;   // the whip's polyline from the front hand
  std::vector<Pt*> joints() {
    return {&hip, &neck, &head, &frontKnee, &frontFoot, &backKnee, &backFoot, &frontElbow, &frontHand, &backElbow,
            &backHand};
  }
  Pose moved(Pt d) const {
    Pose p = *this;
    for (Pt* j : p.joints()) *j = *j + d;
    for (Pt& w : p.whip) w = w + d;
    return p;
  }
  Pose turned(Pt centre, double degrees) const {
    Pose p = *this;
    for (Pt* j : p.joints()) *j = rotate(*j, centre, degrees);
    for (Pt& w : p.whip) w = rotate(w, centre, degrees);
    return p;
  }
};

Pt gunTip(const Pose& p) {
  const Pt d = p.frontHand - p.frontElbow;
  const double len = std::hypot(d.x, d.y);
  return len > 0 ? p.frontHand + d * (7.0 / len) : p.frontHand;
}

// The figure of a pose on a canvas just large enough for it.
Canvas drawPose(Pose pose) {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::vector<Pt> all;
  for (Pt* j : pose.joints()) all.push_back(*j);
  for (const Pt& w : pose.whip) all.push_back(w);
  if (pose.gun) all.push_back(gunTip(pose));
  for (const Pt& q : all) {
    const Pt p = q * kHeroScale;
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  const int margin = 14;
  const int ax = int(std::ceil(-x0)) + margin, ay = int(std::ceil(-y0)) + margin;
  Canvas c(ax + int(std::ceil(x1)) + margin, ay + int(std::ceil(y1)) + margin, ax, ay);
  c.k = kHeroScale;

  const Pt toe{4, 0};
  // Back limbs in the shaded colours.
  c.capsule(pose.neck + Pt{-1, 2}, pose.backElbow, 2.0, kSuitShade);
  c.capsule(pose.backElbow, pose.backHand, 1.8, kSuitShade);
  c.disc(pose.backHand, 2.0, 2.0, kSkinShade);
  c.capsule(pose.hip, pose.backKnee, 3.0, kTrousersShade);
  c.capsule(pose.backKnee, pose.backFoot, 3.0, kTrousersShade);
  c.capsule(pose.backFoot, pose.backFoot + toe, 2.5, kBoot);
  // The body: suit, its lit side and the belt at the hip.
  c.capsule(pose.hip, pose.neck, 6.5, kSuit);
  c.capsule(pose.hip + Pt{-3, 0}, pose.neck + Pt{-3, 0}, 2.0, kSuitLight);
  c.capsule(pose.hip + Pt{4, 0}, pose.neck + Pt{4, 0}, 1.5, kSuitShade);
  c.capsule(pose.hip, pose.frontKnee, 3.0, kTrousers);
  c.capsule(pose.frontKnee, pose.frontFoot, 3.0, kTrousers);
  c.capsule(pose.frontFoot, pose.frontFoot + toe, 2.5, kBoot);
  {
    // The belt: a band across the body just above the hip.
    Pt d = pose.neck - pose.hip;
    const double len = std::hypot(d.x, d.y);
    if (len > 0) d = d * (1.0 / len);
    const Pt across{-d.y * 5.5, d.x * 5.5}, at = pose.hip + d * 2.5;
    c.capsule(at - across, at + across, 1.5, kBelt);
  }
  // Head, hair, eye.
  c.disc(pose.head, 7, 8, kSkin);
  c.disc(pose.head + Pt{3.5, 2}, 3, 4, kSkinShade);
  c.disc(pose.head + Pt{-1, -5.5}, 7, 4, kHair);
  c.capsule(pose.head + Pt{2, -1}, pose.head + Pt{3, -1}, 0.8, kEye);
  // Front arm, gun and whip.
  c.capsule(pose.neck + Pt{1, 2}, pose.frontElbow, 2.0, kSuit);
  c.capsule(pose.frontElbow, pose.frontHand, 1.8, kSuit);
  c.disc(pose.frontHand, 2.0, 2.0, kSkin);
  if (pose.gun) c.capsule(pose.frontHand, gunTip(pose), 1.5, kMetal);
  Pt from = pose.frontHand;
  for (const Pt& w : pose.whip) {
    c.capsule(from, w, 0.9, kWhip);
    from = w;
  }
  c.outline(kInk, false);
  return c;
}

// A small box around pose point p, as a collision rectangle (in the
// drawn figure's pixels).
SpriteRect boxAt(Pt p, int half) {
  p = p * kHeroScale;
  return {int16_t(std::lround(p.x) - half), int16_t(std::lround(p.y) - half), uint16_t(2 * half), uint16_t(2 * half)};
}

// The rectangle covering the pose points, widened by m pixels.
SpriteRect cover(const std::vector<Pt>& pts, int m) {
  double x0 = pts[0].x * kHeroScale, y0 = pts[0].y * kHeroScale, x1 = x0, y1 = y0;
  for (const Pt& q : pts) {
    const Pt p = q * kHeroScale;
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  return {int16_t(std::floor(x0) - m), int16_t(std::floor(y0) - m), uint16_t(std::ceil(x1 - x0) + 2 * m),
          uint16_t(std::ceil(y1 - y0) + 2 * m)};
}

Pose walking(double phase) {
  Pose p;
  const double s = std::sin(phase), c = std::cos(phase);
  p.frontFoot = {7 * s, -2.5 - std::max(0.0, 4 * c)};
  p.backFoot = {-7 * s, -2.5 - std::max(0.0, -4 * c)};
  p.frontKnee = {2 + 4 * s, -11};
  p.backKnee = {2 - 4 * s, -11};
  p.frontElbow = {-4 * s + 2, -30};
  p.frontHand = {-7 * s + 3, -23};
  p.backElbow = {4 * s - 2, -30};
  p.backHand = {7 * s - 3, -23};
  p.hip = {1, -21 + std::fabs(c)};
  p.neck = {2, -38 + std::fabs(c)};
  p.head = {3, -46.5 + std::fabs(c)};
  return p;
}

Pose jumping() {
  Pose p;
  p.frontKnee = {6, -18};
  p.frontFoot = {2, -10};
  p.backKnee = {-1, -15};
  p.backFoot = {-6, -7};
  p.frontElbow = {6, -44};
  p.frontHand = {9, -52};
  p.backElbow = {-6, -43};
  p.backHand = {-9, -50};
  return p;
}

Pose falling() {
  Pose p;
  p.frontKnee = {3, -10};
  p.frontFoot = {5, -1};
  p.backKnee = {-3, -12};
  p.backFoot = {-5, -4};
  p.frontElbow = {9, -40};
  p.frontHand = {15, -44};
  p.backElbow = {-9, -39};
  p.backHand = {-15, -43};
  return p;
}

// Knees bent by depth (0 standing, 1 deep crouch).
Pose crouching(double depth) {
  Pose p;
  const double drop = 16 * depth;
  p.hip = {-1 * depth, -21 + drop};
  p.neck = {4 * depth, -38 + drop * 1.2};
  p.head = {0.5 + 6 * depth, -46.5 + drop * 1.2};
  p.frontKnee = {2 + 7 * depth, -11 + 3 * depth};
  p.backKnee = {-2 + 4 * depth, -11 + 4 * depth};
  p.frontElbow = {7 + 3 * depth, -30 + drop};
  p.frontHand = {10 + 3 * depth, -24 + drop};
  p.backElbow = {-3, -30 + drop};
  p.backHand = {-1, -23 + drop};
  return p;
}

// Knees to the chest, for the somersault and the throw.
Pose curled() {
  Pose p;
  p.hip = {0, -22};
  p.neck = {3, -36};
  p.head = {9, -40};
  p.frontKnee = {9, -30};
  p.frontFoot = {4, -20};
  p.backKnee = {7, -27};
  p.backFoot = {1, -18};
  p.frontElbow = {10, -31};
  p.frontHand = {9, -26};
  p.backElbow = {6, -30};
  p.backHand = {6, -25};
  return p;
}

// Hanging by both hands from the anchor.
Pose hanging(double legSwing) {
  Pose p;
  p.frontHand = {2, 0};
  p.backHand = {-2, 0};
  p.frontElbow = {5, 8};
  p.backElbow = {-5, 8};
  p.neck = {0, 17};
  p.head = {0.5, 10};
  p.hip = {0, 34};
  p.frontKnee = {2 + legSwing, 45};
  p.frontFoot = {3 + 2 * legSwing, 54};
  p.backKnee = {-2 + legSwing * 0.5, 45};
  p.backFoot = {-3 + legSwing, 54};
  return p;
}

// Hand over hand: one hand ahead of the other.
Pose climbing(double reach) {
  Pose p = hanging(reach / 3);
  p.frontHand = {reach, 0};
  p.frontElbow = {reach + 2, 8};
  p.backHand = {-reach, 2};
  p.backElbow = {-reach - 2, 10};
  return p;
}

Pose pulledUp(double rise) {
  Pose p = hanging(0).moved({0, -rise});
  p.frontHand = {6, 0};
  p.backHand = {-6, 0};
  p.frontElbow = {9, -rise / 2};
  p.backElbow = {-9, -rise / 2};
  return p;
}

// The direction of an aim index (0 up, 1 up and ahead, 2 ahead, 3 down and
// ahead, 4 down), facing right, y growing downward.
Pt aimDirection(int aim) {
  const double a = (90.0 - 45.0 * aim) * M_PI / 180.0;
  return {std::cos(a), -std::sin(a)};
}

// The gun arm along the aim from the shoulder; the other hand steadies it.
Pose shooting(int aim, double recoil) {
  Pose p;
  const Pt shoulder{2, -35}, d = aimDirection(aim);
  p.frontElbow = shoulder + d * (8 - recoil);
  p.frontHand = shoulder + d * (14 - recoil);
  p.backElbow = shoulder + Pt{-2, 5} + d * (4 - recoil);
  p.backHand = shoulder + d * (10 - recoil) + Pt{0, 2};
  p.gun = true;
  p.backFoot = {-5, -2.5};
  p.backKnee = {-3, -11};
  p.frontFoot = {6, -2.5};
  p.frontKnee = {5, -11};
  return p;
}

// Hanging by the back hand, the gun arm along the aim.
Pose hangShooting(int aim, double recoil) {
  Pose p = hanging(2);
  p.backHand = {0, 0};
  p.backElbow = {-2, 8};
  const Pt shoulder{2, 18}, d = aimDirection(aim);
  p.frontElbow = shoulder + d * (8 - recoil);
  p.frontHand = shoulder + d * (14 - recoil);
  p.gun = true;
  return p;
}

// The whip from the front hand, by phase: the wind-up behind the head, the
// throw overhead, the crack along the aim (0 up, 1 up and ahead, 2 ahead, 3
// down and ahead) and the follow-through below it.
Pose whipping(int phase, bool air, int aim) {
  Pose p = air ? jumping() : Pose{};
  if (!air) {
    p.frontFoot = {7, -2.5};
    p.frontKnee = {6, -11};
    p.backFoot = {-6, -2.5};
    p.backKnee = {-3, -11};
  }
  p.backElbow = {-4, -30};
  p.backHand = {-2, -24};
  // Angles of the crack by aim, in degrees above the horizontal; the down
  // diagonal stays above the feet.
  const double crack[4] = {80, 45, 12, -20};
  const Pt shoulder{2, -36};
  auto along = [](double degrees) {
    const double a = degrees * M_PI / 180.0;
    return Pt{std::cos(a), -std::sin(a)};
  };
  switch (phase) {
    case 0:
      p.frontElbow = {-3, -44};
      p.frontHand = {-7, -50};
      p.whip = {{-16, -48}, {-24, -40}, {-28, -30}};
      break;
    case 1:
      p.frontElbow = {5, -45};
      p.frontHand = {10, -50};
      p.whip = {{18, -62}, {24, -76}, {20, -86}};
      break;
    default: {
      const double angle = crack[aim] - (phase == 3 ? 30 : 0);
      const Pt d = along(angle);
      p.frontElbow = shoulder + d * 8;
      p.frontHand = shoulder + d * 15;
      p.whip.clear();
      // Straight at the crack, sagging a little after it.
      for (int k = 1; k <= 4; ++k)
        p.whip.push_back(p.frontHand + d * (17.0 * k) + Pt{0, phase == 3 ? 2.0 * k * k : 0.0});
      break;
    }
  }
  return p;
}

Pose gliding() {
  Pose p;
  p.frontElbow = {10, -40};
  p.frontHand = {20, -42};
  p.backElbow = {-10, -40};
  p.backHand = {-20, -42};
  p.frontKnee = {1, -11};
  p.frontFoot = {1, -2.5};
  p.backKnee = {-1, -11};
  p.backFoot = {-2, -3};
  return p.turned({0, -28}, 12);
}

Pose cheering(double lift) {
  Pose p = Pose{}.moved({0, -lift});
  p.frontElbow = {6, -46 - lift};
  p.frontHand = {8, -56 - lift};
  p.backElbow = {-6, -46 - lift};
  p.backHand = {-8, -56 - lift};
  return p;
}

Pose hurt() {
  Pose p = Pose{}.turned({0, 0}, -14);
  p.frontElbow = {8, -40};
  p.frontHand = {14, -46};
  p.backElbow = {-12, -36};
  p.backHand = {-16, -42};
  return p;
}

Pose operating(double push) {
  Pose p = crouching(0.3);
  p.frontElbow = {10, -28};
  p.frontHand = {14 + push, -20};
  p.backElbow = {6, -28};
  p.backHand = {12 + push, -19};
  return p;
}

// Lying on the back, head behind, along the ground.
Pose lying() { return Pose{}.turned({0, -4}, -90).moved({12, 0}); }

// One half of the standing figure (left: the columns left of the anchor).
Canvas halfFigure(bool left) {
  Canvas c = drawPose(Pose{});
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x)
      if ((x < c.ax) != left) c.set(x, y, 0);
  return c;
}

}  // namespace

std::vector<uint8_t> demoHeroSprite() {
  SpriteBuilder b;
  const int stand = b.add(drawPose(Pose{}));
  std::vector<int> walk;
  for (int k = 0; k < 4; ++k) walk.push_back(b.add(drawPose(walking(k * M_PI / 2 + M_PI / 4))));
  const int jump = b.add(drawPose(jumping()));
  const int fall = b.add(drawPose(falling()));
  const int land = b.add(drawPose(crouching(0.5)));
  const int crouchHalf = b.add(drawPose(crouching(0.6)));
  const int crouch = b.add(drawPose(crouching(1.0)));
  std::vector<int> tumble;
  for (int k = 0; k < 4; ++k) tumble.push_back(b.add(drawPose(curled().turned({4, -28}, 90.0 * k))));
  const int hang = b.add(drawPose(hanging(0)));
  const int hangSwing = b.add(drawPose(hanging(5)));
  std::vector<int> climb;
  for (double reach : {6.0, 0.0, -6.0}) climb.push_back(b.add(drawPose(climbing(reach))));
  const int pulling = b.add(drawPose(pulledUp(14)));
  const int pulled = b.add(drawPose(crouching(0.8).moved({0, -2})));
  const int hurtFrame = b.add(drawPose(hurt()));
  Pose stunned = crouching(0.3);
  stunned.frontElbow = {8, -40};
  stunned.frontHand = {5, -46};
  stunned.backElbow = {-7, -40};
  stunned.backHand = {-4, -47};
  const int stun = b.add(drawPose(stunned));
  const int down = b.add(drawPose(lying()));
  std::vector<int> swim;
  for (double kick : {-4.0, 4.0}) {
    Pose s = walking(kick > 0 ? M_PI / 2 : -M_PI / 2).turned({0, -28}, 75);
    swim.push_back(b.add(drawPose(s)));
  }

  // Shooting by aim index: rectangle 0 a small box at the muzzle.
  std::vector<std::vector<int>> shot(5), hangShot(5);
  std::vector<int> shotEnd(5), hangShotEnd(5);
  for (int aim = 0; aim < 5; ++aim) {
    for (double recoil : {0.0, 2.0, 0.0}) {
      const Pose s = shooting(aim, recoil);
      shot[size_t(aim)].push_back(b.add(drawPose(s), {boxAt(gunTip(s), 2)}));
      const Pose h = hangShooting(aim, recoil);
      hangShot[size_t(aim)].push_back(b.add(drawPose(h), {boxAt(gunTip(h), 2)}));
    }
    Pose lowering = shooting(aim, 4);
    lowering.frontHand = {10, -26};
    lowering.frontElbow = {6, -31};
    shotEnd[size_t(aim)] = b.add(drawPose(lowering));
    hangShotEnd[size_t(aim)] = b.add(drawPose(hangShooting(aim, 4)));
  }

  // The whip: rectangle 0 its reach (the hand to the tip, widened), 1 a
  // small box at the tip where it cracks; on the other whip frames
  // rectangle 1 is empty (no width), so the crack shows once.
  auto whipFrames = [&b](bool air, int aim) {
    std::vector<int> out;
    for (int phase = 0; phase < 4; ++phase) {
      const Pose w = whipping(phase, air, aim);
      std::vector<Pt> reach = {w.frontHand};
      reach.insert(reach.end(), w.whip.begin(), w.whip.end());
      SpriteRect tip = boxAt(w.whip.back(), 4);
      if (phase != 2) tip.w = tip.h = 0;
      out.push_back(b.add(drawPose(w), {cover(reach, 10), tip}));
    }
    return out;
  };
  std::vector<std::vector<int>> whip;
  for (int aim = 0; aim < 4; ++aim) whip.push_back(whipFrames(false, aim));
  const std::vector<int> airWhip = whipFrames(true, 2);

  // Swinging from a hook, the anchor at the hands: rectangle 0 the body.
  std::vector<int> swing;
  for (double angle : {-24.0, 0.0, 24.0}) {
    Pose s = hanging(angle / 6).turned({0, 0}, -angle);
    std::vector<Pt> body;
    for (const Pt* j : s.joints()) body.push_back(*j);
    swing.push_back(b.add(drawPose(s), {cover(body, 4)}));
  }

  const int glide = b.add(drawPose(gliding()));
  std::vector<int> struggle;
  for (double kick : {-1.0, 1.0}) {
    Pose s = hanging(6 * kick).moved({0, -40});
    s.frontHand = {4, -44};
    s.backHand = {-4, -44};
    struggle.push_back(b.add(drawPose(s)));
  }
  Pose limp = hanging(0).moved({0, -54});
  limp.frontHand = {6, -20};
  limp.backHand = {-6, -20};
  limp.frontElbow = {7, -28};
  limp.backElbow = {-7, -28};
  const int held = b.add(drawPose(limp));
  const int thrown1 = b.add(drawPose(curled().turned({4, -28}, 45)));
  const int thrown2 = b.add(drawPose(curled().turned({4, -28}, 225)));
  const int operate1 = b.add(drawPose(operating(0)));
  const int operate2 = b.add(drawPose(operating(4)));
  std::vector<int> dying = {hurtFrame, b.add(drawPose(crouching(0.9).turned({0, 0}, -20))),
                            b.add(drawPose(Pose{}.turned({0, -4}, -55).moved({6, 0}))), down};
  const int cheer1 = b.add(drawPose(cheering(0)));
  const int cheer2 = b.add(drawPose(cheering(10)));
  const int leftHalf = b.add(halfFigure(true));
  const int rightHalf = b.add(halfFigure(false));

  // Every animation 0 to 63 exists; those no state plays stand.
  b.anims.assign(64, frames({stand}, 4));
  auto set = [&b](int anim, const std::vector<int>& list, int time) {
    b.anims[size_t(anim)].clear();
    for (int f : list) b.anims[size_t(anim)].push_back({f, time});
  };
  set(2, walk, 3);
  set(3, {land}, 3);
  set(4, {jump}, 4);
  set(5, {fall}, 4);
  set(6, tumble, 2);
  set(7, {fall}, 4);
  set(8, {hang, hangSwing}, 4);
  set(9, {hangSwing, hang}, 2);
  set(10, {hang}, 4);
  // The aimed attacks: whip 45 + aim (45 to 48), shooting 30 + 2 x aim
  // and its end 31 + 2 x aim, shooting while hanging or carried 11 + 2 x
  // aim and its end 12 + 2 x aim.
  for (int aim = 0; aim < 5; ++aim) {
    const std::vector<int>& hs = hangShot[size_t(aim)];
    set(11 + 2 * aim, hs, 2);
    set(12 + 2 * aim, {hangShotEnd[size_t(aim)], hang}, 2);
    set(30 + 2 * aim, shot[size_t(aim)], 2);
    set(31 + 2 * aim, {shotEnd[size_t(aim)]}, 3);
    if (aim < 4) set(45 + aim, whip[size_t(aim)], 2);
  }
  // Hand over hand: the animation moves the hero forward.
  b.anims[21] = {{climb[0], 3, 0, 0}, {climb[1], 3, 6, 0}, {climb[2], 3, 12, 0}};
  set(22, {hang, pulling}, 3);
  set(23, {pulling, hang}, 3);
  set(24, {pulled}, 4);
  set(25, {hurtFrame, hurtFrame}, 4);
  set(26, {stun}, 4);
  set(27, {hangSwing, hang}, 3);
  set(28, swim, 4);
  set(29, swim, 5);
  set(40, {swing[1], swing[2], swing[1], swing[0], swing[1], swing[2]}, 2);
  set(41, {whip[2][0]}, 2);
  set(42, {airWhip[0]}, 2);
  set(49, airWhip, 2);
  set(50, {crouchHalf, crouch}, 2);
  set(51, {crouch}, 4);
  set(52, {crouch, crouchHalf}, 2);
  set(53, {glide}, 4);
  set(54, {hurtFrame, down, down}, 3);
  set(55, {cheer1, cheer2, cheer1, cheer2}, 4);
  set(56, {struggle[0], struggle[1], struggle[0], struggle[1]}, 3);
  set(57, {struggle[1], struggle[0], struggle[1], struggle[0]}, 3);
  set(58, {held, held}, 4);
  set(59, {thrown1, thrown2}, 3);
  set(60, {operate1, operate2}, 4);
  set(61, {rightHalf}, 4);
  set(62, {dying[0], dying[1], dying[2], dying[3], dying[3]}, 4);
  set(63, {leftHalf}, 4);
  return b.write(kHeroPalette);
}

// ------------------------------------------------------------ effects

namespace {

constexpr uint8_t kFxInk = 1, kFxWhite = 2, kFxYellow = 3, kFxOrange = 4, kFxRed = 5, kFxGreyLight = 6,
                  kFxGreyDark = 7, kFxBrass = 8, kFxBrassDark = 9, kFxBubbleLight = 10, kFxBubble = 11,
                  kFxBrown = 12, kFxCyan = 13, kFxBlue = 14, kFxViolet = 15;
const std::vector<uint32_t> kEffectPalette = {
    0x00000000, 0xFF181820, 0xFFFFFFF8, 0xFFFFE850, 0xFFFF9A20, 0xFFE03010, 0xFFC8C8C0, 0xFF787870,
    0xFFE0B040, 0xFF9A7020, 0xFFD8F4FF, 0xFF70B8E8, 0xFF6A4424, 0xFF80F8FF, 0xFF2888F0, 0xFFB060F0,
};

// A star of n points, radius r, around the anchor.
Canvas star(double r, int points, uint8_t outer, uint8_t inner) {
  const int s = int(std::ceil(r)) + 3;
  Canvas c(2 * s, 2 * s, s, s);
  for (int k = 0; k < points; ++k) {
    const double a = 2 * M_PI * k / points;
    c.capsule({0, 0}, {r * std::cos(a), r * std::sin(a)}, std::max(1.0, r / 6), outer);
  }
  c.disc({0, 0}, r / 2.2, r / 2.2, outer);
  c.disc({0, 0}, r / 3.5, r / 3.5, inner);
  return c;
}

Canvas puff(double r, uint8_t main, uint8_t shadeColour) {
  const int s = int(std::ceil(r * 1.6)) + 3;
  Canvas c(2 * s, 2 * s, s, s);
  c.disc({-r * 0.6, 0}, r * 0.7, r * 0.6, main);
  c.disc({r * 0.6, 0}, r * 0.7, r * 0.6, main);
  c.disc({0, -r * 0.4}, r * 0.8, r * 0.7, main);
  c.disc({r * 0.3, r * 0.2}, r * 0.4, r * 0.3, shadeColour);
  c.outline(kFxInk, false);
  return c;
}

Canvas bubble(double r) {
  const int s = int(std::ceil(r)) + 2;
  Canvas c(2 * s, 2 * s, s, s);
  c.ring({0, 0}, r, 1.4, kFxBubble);
  c.disc({-r * 0.35, -r * 0.35}, std::max(0.8, r * 0.25), std::max(0.8, r * 0.25), kFxBubbleLight);
  return c;
}

}  // namespace

std::vector<uint8_t> demoImpactSprite() {
  SpriteBuilder b;
  std::vector<int> burst;
  for (double r : {5.0, 10.0, 14.0, 11.0}) burst.push_back(b.add(star(r, 8, r > 12 ? kFxOrange : kFxYellow, kFxWhite)));
  std::vector<int> spark;
  for (double r : {6.0, 10.0, 7.0}) spark.push_back(b.add(star(r, 4, kFxWhite, kFxYellow)));
  std::vector<int> dust;
  for (double r : {4.0, 7.0, 9.0}) dust.push_back(b.add(puff(r, kFxGreyLight, kFxGreyDark)));
  std::vector<int> swirl;
  for (double r : {6.0, 12.0, 18.0}) {
    Canvas c(2 * int(r) + 6, 2 * int(r) + 6, int(r) + 3, int(r) + 3);
    c.ring({0, 0}, r, 3, kFxViolet);
    c.ring({0, 0}, r * 0.6, 2, kFxCyan);
    swirl.push_back(b.add(std::move(c)));
  }
  std::vector<int> hit;
  for (double r : {3.0, 6.0, 4.0}) hit.push_back(b.add(star(r, 6, kFxRed, kFxYellow)));
  std::vector<int> smoke;
  for (double r : {5.0, 8.0}) smoke.push_back(b.add(puff(r, kFxGreyDark, kFxInk)));
  Canvas shellA(9, 5, 4, 2), shellB(5, 9, 2, 4);
  for (int x = 0; x < 9; ++x)
    for (int y = 1; y < 4; ++y) shellA.set(x, y, x < 2 ? kFxBrassDark : kFxBrass);
  for (int y = 0; y < 9; ++y)
    for (int x = 1; x < 4; ++x) shellB.set(x, y, y < 2 ? kFxBrassDark : kFxBrass);
  const int shell1 = b.add(std::move(shellA)), shell2 = b.add(std::move(shellB));
  std::vector<int> debris;
  for (int k = 0; k < 2; ++k) {
    Canvas c(10, 10, 5, 5);
    c.disc({k ? 0.5 : -0.5, 0}, 3.5, 2.5 + k, kFxBrown);
    c.outline(kFxInk, false);
    debris.push_back(b.add(std::move(c)));
  }
  std::vector<int> bubbles;
  for (int k = 0; k < 7; ++k) bubbles.push_back(b.add(bubble(2.0 + k)));

  b.anims = {frames({burst[0], burst[1], burst[2], burst[3]}, 2),
             frames({spark[0], spark[1], spark[2]}, 2),
             frames({dust[0], dust[1], dust[2]}, 2),
             frames({swirl[0], swirl[1], swirl[2]}, 3),
             frames({swirl[2], swirl[1], swirl[0]}, 3),
             frames({hit[0], hit[1], hit[2]}, 2),
             frames({smoke[0], smoke[1]}, 3),
             frames({shell1, shell2}, 2),
             frames({debris[0], debris[1]}, 3)};
  for (int k = 0; k < 7; ++k) b.anims.push_back(frames({bubbles[size_t(k)]}, 4));
  return b.write(kEffectPalette);
}

std::vector<uint8_t> demoShotSprite() {
  SpriteBuilder b;
  // Directions by aim index, facing right: up, up and ahead, ahead, down
  // and ahead, down.
  const Pt dirs[5] = {{0, -1}, {M_SQRT1_2, -M_SQRT1_2}, {1, 0}, {M_SQRT1_2, M_SQRT1_2}, {0, 1}};
  for (const Pt& d : dirs) {
    std::vector<int> list;
    for (double len : {40.0, 90.0, 140.0, 180.0}) {
      const Pt end = d * len;
      const int x0 = int(std::floor(std::min(0.0, end.x))) - 6, y0 = int(std::floor(std::min(0.0, end.y))) - 6;
      const int x1 = int(std::ceil(std::max(0.0, end.x))) + 6, y1 = int(std::ceil(std::max(0.0, end.y))) + 6;
      Canvas c(x1 - x0, y1 - y0, -x0, -y0);
      c.capsule({0, 0}, end, 4.5, kFxBlue);
      c.capsule({0, 0}, end, 3.0, kFxCyan);
      c.capsule(d * (len * 0.2), end, 1.2, kFxWhite);
      c.disc(end, 5, 5, kFxCyan);
      c.disc(end, 2.5, 2.5, kFxWhite);
      list.push_back(b.add(std::move(c)));
    }
    b.anims.push_back(frames({list[0], list[1], list[2], list[3]}, 2));
  }
  return b.write(kEffectPalette);
}

std::vector<uint8_t> demoHookSprite() {
  SpriteBuilder b;
  // The ring's bottom at the bottom of the hook's box (20 px below its
  // centre), where the swinging hero's hands hold it.
  Canvas c(28, 60, 14, 36);
  for (int k = 0; k < 4; ++k) c.ring({0, -26.0 + 6 * k}, 2.5, 1.6, kFxGreyDark);
  c.ring({0, 9}, 10, 4, kFxGreyLight);
  c.ring({0, 9}, 10, 1.4, kFxWhite);
  c.outline(kFxInk, false);
  const int ring = b.add(std::move(c));
  b.anims.assign(8, frames({ring}, 4));
  return b.write(kEffectPalette);
}

// -------------------------------------------------- special-ground tiles

std::vector<DemoTilePicture> demoFeatureTiles(const DemoGroundInks& k) {
  constexpr int kTile = 40;
  auto tile = [] { return Canvas(kTile, kTile, 0, 0); };
  std::vector<DemoTilePicture> out;

  // Plank: a wooden board along the cell's top edge, with its grain.
  Canvas plank = tile();
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < kTile; ++x)
      plank.set(x, y, y == 0 ? k.dirtLight : (x * 7 + y * 3) % 11 == 0 ? k.dirtDark : k.dirtMid);
  for (int x : {6, 33}) plank.disc({x + 0.5, 5}, 1.2, 1.2, k.stoneLight);
  plank.outline(k.outline, false);
  out.push_back({plank.px});

  // Bar: a round wooden pole along the top edge, held by brackets.
  Canvas bar = tile();
  bar.capsule({0, 4}, {kTile, 4}, 3.5, k.bark);
  bar.capsule({0, 3}, {kTile, 3}, 1.2, k.dirtLight);
  for (int x : {4, 35}) bar.capsule({x + 0.5, 0}, {x + 0.5, 9}, 1.5, k.stoneMid);
  bar.outline(k.outline, false);
  out.push_back({bar.px});

  // Thorns: a row of spikes standing on the cell's bottom edge.
  Canvas thorns = tile();
  for (int s = 0; s < 5; ++s) {
    const double cx = 4 + s * 8;
    for (int y = 22; y < kTile; ++y) {
      const double half = (y - 22) * 4.0 / 18.0;
      for (int x = int(cx - half); x <= int(cx + half); ++x)
        thorns.set(x, y, x < cx ? k.stoneLight : k.stoneMid);
    }
  }
  for (int x = 0; x < kTile; ++x) thorns.set(x, kTile - 1, k.leafDark);
  thorns.outline(k.outline, false);
  out.push_back({thorns.px});

  // Mushroom cap: a pink springy cap on a pale stalk.
  Canvas cap = tile();
  cap.capsule({20, 24}, {20, 40}, 5, k.grassLight);
  cap.disc({20, 13}, 19.5, 12, k.petal);
  for (int x = 0; x < kTile; ++x)
    for (int y = 13; y < 26; ++y)
      if (cap.at(x, y) == k.petal) cap.set(x, y, k.dirtLight);
  for (const Pt& d : {Pt{10, 8}, Pt{22, 5}, Pt{30, 11}}) cap.disc(d, 2.5, 2, k.petalCentre);
  cap.outline(k.outline, false);
  out.push_back({cap.px});

  // Stone block: dressed stones in two courses.
  Canvas block = tile();
  for (int y = 0; y < kTile; ++y)
    for (int x = 0; x < kTile; ++x) {
      const int course = y / 20, joint = (x + course * 10) % 20;
      const bool mortar = y % 20 == 0 || joint == 0;
      block.set(x, y, mortar ? k.stoneDark : (x + y) % 9 == 0 ? k.stoneLight : k.stoneMid);
    }
  out.push_back({block.px});
  return out;
}
