// The level objects' sprites (demo_objects.h), drawn by code in one palette
// with shading and outlines.
#include "tools/demo/demo_objects.h"

#include <cmath>
#include <utility>

#include "tools/demo/demo_draw.h"

namespace {

using demo::Palette;
using demo::Picture;
using demo::SpriteBuilder;

// The values index kPalette, so the two must keep the same order: kInk = 1 is its second entry and
// kWhite = 15 its last. Index 0 has no name here because it is the fully transparent entry, the
// background of each picture.
enum : uint8_t {
  kInk = 1,
  kWoodDark,
  kWood,
  kWoodLit,
  kIronDark,
  kIron,
  kIronLit,
  kWaterDark,
  kWater,
  kFoam,
  kYellow,
  kYellowDark,
  kOrange,
  kGreen,
  kWhite,
};
// The water is translucent; everything else opaque. No red: the demo tests
// find the hero by its suit's red.
const Palette kPalette = {0x00000000, 0xFF101018, 0xFF5A3414, 0xFF8A5A2A, 0xFFC08A4A, 0xFF3A4048,
                          0xFF6A7480, 0xFFA8B4C0, 0xB0183C78, 0xB02A64B0, 0xE0C8E8FF, 0xFFF0C828,
                          0xFFA07810, 0xFFF89030, 0xFF3C9C48, 0xFFFFFFFF};

// Every animation a behaviour table may name exists.
constexpr int kAnimations = 61;

// A picture placed with its top-left corner at (x, y) from the actor's
// position.
struct Pose {
  // Its size also becomes the size of the collision rectangle in posedSprite, so a bigger canvas
  // makes a bigger rectangle even where the added pixels are transparent.
  Picture picture;
  int x, y;
};
// The size is read before the picture is moved into the pose, because the braces are evaluated
// left to right and p must not be asked for its size after the move. A 60 x 90 door lands at (-30,
// -90), so its last row lies just above the position.
Pose standing(Picture p) {  // bottom centre on the position
  const int w = p.w, h = p.h;
  return {std::move(p), -w / 2, -h};
}
// Takes the size before the move, as standing does. A 100 x 44 raft lands at (-50, -22).
Pose centred(Picture p) {
  const int w = p.w, h = p.h;
  return {std::move(p), -w / 2, -h / 2};
}

// A sprite of animations, each a list of poses shown `time` ticks each,
// with a collision rectangle of each pose's picture; animations up to
// `total` that are not drawn repeat the first pose.
// A second rectangle per frame, when given: (x, y, w, h) from the first.
struct SecondRect {
  // Differences from the picture's own rectangle, not a size of their own: dh = 24 on a picture 64
  // px high gives a rectangle 88 px high.
  int dx = 0, dy = 0, dw = 0, dh = 0;
  bool used = false;
};
// Builds the frames first, remembering their numbers per animation, then the animations from those
// numbers, then the fillers. The order of anims is the order of the animation numbers, so
// inserting one shifts all that follow. The first animation needs at least one pose, since the
// fillers take their frame from it.
std::vector<uint8_t> posedSprite(const std::vector<std::vector<Pose>>& anims, int time = 4,
                                 int total = kAnimations, SecondRect second = {}) {
  // One builder collects images, rectangles, frames and animations, and b.write at the end turns
  // them into the bytes of the sprite.
  SpriteBuilder b;
  std::vector<std::vector<int>> frames;
  for (const std::vector<Pose>& poses : anims) {
    frames.emplace_back();
    for (const Pose& p : poses) {
      // The rectangles are added just before the frame they belong to, and the count passed to
      // b.frame has to match the number added here: one, or two with a second rectangle.
      b.collisionRect(p.x, p.y, p.picture.w, p.picture.h);
      if (second.used)
        b.collisionRect(p.x + second.dx, p.y + second.dy, p.picture.w + second.dw, p.picture.h + second.dh);
      frames.back().push_back(b.frame({{b.image(p.picture), p.x, p.y}}, second.used ? 2 : 1));
    }
  }
  for (const std::vector<int>& f : frames) {
    std::vector<SpriteBuilder::Step> steps;
    for (int frame : f) steps.push_back({frame, time});
    b.anim(steps);
  }
  // With three animations drawn and a total of 61, numbers 3 to 60 become still pictures. When
  // anims already has `total` entries or more, the loop adds nothing.
  for (int a = int(anims.size()); a < total; ++a) b.anim({{frames.front().front(), time}});
  return b.write({kPalette});
}

// Wood grain: planks running along x, shaded by noise.
void woodGrain(Picture& p, uint32_t seed) {
  // Recolours only pixels that are plain kWood, so call it after the wood is filled and before
  // seams, bands or cracks are drawn over it. Wood painted later stays without grain.
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      if (p.at(x, y) != kWood) continue;
      // Dividing x by 6 gives all pixels of a 6 px run the same value, which makes short
      // horizontal streaks. Of the nine remainders one turns dark, one lit, and seven leave the
      // wood as it is.
      const uint32_t n = demo::noise(x / 6, y, seed) % 9;
      p.set(x, y, n == 0 ? kWoodDark : n == 1 ? kWoodLit : kWood);
    }
}

// ------------------------------------------------------------- water

// One 40 px strip of the pool; the ripple's period is the strip's width,
// so strips side by side make one surface.
constexpr int kWaterStrip = 40, kWaterStrips = 6;
// The phase shifts the wave by 10 px, a quarter of its 40 px period, so phases 0 to 3 loop without
// a jump.
Picture water(int phase) {
  Picture p(kWaterStrip, 76);
  for (int x = 0; x < p.w; ++x) {
    // The surface lies between rows 3 and 9 around a mean of 6. The caller places the strip at y =
    // -6 so that this mean falls on the actor's position.
    const double top = 6 + 3.0 * std::sin((x + phase * 10) * 2 * M_PI / kWaterStrip);
    // Starting at the truncated height makes the foam two or three pixels thick: a top of 6 gives
    // rows 6 and 7, a top of 6.5 gives rows 6 to 8.
    for (int y = int(top); y < p.h; ++y) p.set(x, y, y < top + 2 ? kFoam : kWater);
  }
  p.verticalRamp(20, 75, {kWater, kWaterDark}, kWater);
  // Glints on the surface.
  for (int i = 0; i < 2; ++i) {
    // x stays within 2 to 31, so a glint ends at 37 at the latest and is never cut at the seam
    // between two strips. Phase 3 with i = 1 gives x = 30, y = 25.
    const int x = (i * 19 + phase * 13) % 30 + 2, y = 16 + ((i + phase) % 3) * 9;
    p.rect(x, y, x + 6, y, kFoam);
  }
  return p;
}

// --------------------------------------------------------------- raft

Picture raft(int turn, bool lit) {
  // turn counts eighths of a revolution. The spoke is a line right through the hub and looks the
  // same after half a revolution, so turns 0 to 3 are a complete cycle.
  Picture p(100, 44);
  // The pulley on the line, its rope down to the raft.
  p.ellipse(50, 8, 8, 8, kIron);
  p.bevel(kIron, kIronLit, kIronDark);
  const double a = turn * M_PI / 4;
  p.line(50 - 6 * std::cos(a), 8 - 6 * std::sin(a), 50 + 6 * std::cos(a), 8 + 6 * std::sin(a), 2, kIronDark);
  p.line(50, 14, 12, 30, 2, kWoodDark);
  p.line(50, 14, 88, 30, 2, kWoodDark);
  p.roundRect(2, 30, 97, 42, 3, kWood);
  // Has to follow the deck's fill and precede the plank seams and the lamp, which are drawn on top
  // of the grain.
  woodGrain(p, 21);
  for (int x = 10; x < 96; x += 16) p.rect(x, 31, x, 41, kWoodDark);
  if (lit) p.rect(44, 33, 56, 38, kYellow);
  p.outline(kInk);
  return p;
}

// ------------------------------------------------------ thrown objects

Picture fish(uint8_t body, uint8_t fin, int flap) {
  // The fish faces left, its eye at x = 7 and its tail on the right. A nonzero flap spreads the
  // tail from rows 4 to 14 out to rows 2 to 16.
  Picture p(30, 18);
  p.ellipse(13, 9, 11, 6, body);
  p.polygon({{22, 9}, {29, flap ? 2.0 : 4.0}, {29, flap ? 16.0 : 14.0}}, fin);
  p.bevel(body, kWhite, fin);
  p.ellipse(7, 7, 1.5, 1.5, kInk);
  p.outline(kInk);
  return p;
}

// Odd and even turns swap a taller ellipse for a flatter one, which reads as tumbling when the two
// alternate.
Picture pebble(int turn) {
  Picture p(20, 20);
  p.ellipse(10, 10, turn % 2 ? 8 : 9, turn % 2 ? 9 : 7, kIron);
  p.bevel(kIron, kIronLit, kIronDark);
  p.outline(kInk);
  return p;
}

// The ribs fan out from the bottom at (11, 19). turn only moves their upper ends one pixel left or
// right, so the shell seems to rock.
Picture shell(int turn) {
  Picture p(22, 20);
  p.ellipse(11, 12, 10, 8, kOrange);
  for (int k = -2; k <= 2; ++k) p.line(11, 19, 11 + k * 4 + (turn ? 1 : -1), 5, 1, kYellowDark);
  p.outline(kInk);
  return p;
}

// The brute's shot: a fire ball with its flame trailing to the left.
Picture fireBall(int flicker) {
  // Painted from back to front: the flame, then the ball, then the hotter cores. flicker pulls the
  // flame's tip from x = 4 to x = 6.
  Picture p(34, 22);
  p.polygon({{4.0 + flicker * 2, 11}, {20, 3}, {20, 19}}, kOrange);
  p.ellipse(22, 11, 9, 9, kOrange);
  p.ellipse(23, 11, 6, 6, kYellow);
  p.ellipse(24, 10, 2.5, 2.5, kWhite);
  p.outline(kInk);
  return p;
}

// --------------------------------------------------------------- door

Picture door(bool glow) {
  Picture p(60, 90);
  // The large radius would round the lower corners too. The rectangle from row 30 down squares
  // them again and leaves only the arch at the top; the wooden inset is made the same way.
  p.roundRect(0, 0, 59, 89, 28, kIronDark);
  p.rect(0, 30, 59, 89, kIronDark);
  p.roundRect(6, 6, 53, 89, 23, kWood);
  p.rect(6, 30, 53, 89, kWood);
  woodGrain(p, 31);
  for (int x = 18; x < 50; x += 12) p.rect(x, 8, x, 89, kWoodDark);
  // Iron bands, the ring handle and the small window.
  p.rect(6, 40, 53, 43, kIron);
  p.rect(6, 70, 53, 73, kIron);
  p.ellipse(44, 57, 4, 4, kIronLit);
  p.ellipse(44, 57, 2, 2, kWood);
  p.ellipse(30, 22, 7, 7, glow ? kYellow : kInk);
  if (glow) p.ellipse(28, 20, 2.5, 2.5, kWhite);
  p.outline(kInk);
  return p;
}

// ---------------------------------------------------------------- owl

Picture owl(bool awake, int wing) {
  // wing matters only when the owl is awake: 0 raises the tips, 1 holds them level and 2 lowers
  // them. y grows downward, so the lift of -8 is the raised one, with the tips at row 6.
  Picture p(44, 40);
  if (awake) {
    const double lift = wing == 0 ? -8 : wing == 1 ? 0 : 6;
    p.polygon({{12, 18}, {0, 14 + lift}, {4, 28}}, kWoodDark);
    p.polygon({{32, 18}, {43, 14 + lift}, {40, 28}}, kWoodDark);
  }
  p.ellipse(22, 22, 13, 16, kWood);
  p.ellipse(22, 27, 8, 9, kWoodLit);
  p.polygon({{11, 9}, {15, 2}, {18, 9}}, kWood);
  p.polygon({{26, 9}, {29, 2}, {33, 9}}, kWood);
  for (int side : {-1, 1}) {
    p.ellipse(22 + side * 6, 15, 5, 5, kYellow);
    if (awake)
      p.ellipse(22 + side * 6, 15, 2, 2.5, kInk);
    else
      p.line(22 + side * 6 - 4, 15, 22 + side * 6 + 4, 15, 1.5, kYellowDark);
  }
  p.polygon({{20, 19}, {24, 19}, {22, 24}}, kOrange);
  p.rect(15, 37, 18, 39, kOrange);
  p.rect(26, 37, 29, 39, kOrange);
  p.outline(kInk);
  return p;
}

Picture arrow(int bounce) {
  Picture p(28, 40);
  // Each bounce lowers the arrow by 4 px. At bounce 2 the tip reaches row 39, the last of the
  // picture, so a larger value would need a higher canvas.
  const int y = 4 + bounce * 4;
  p.rect(10, y, 17, y + 14, kYellow);
  p.polygon({{2, y + 14.0}, {26, y + 14.0}, {14, y + 27.0}}, kYellow);
  p.bevel(kYellow, kWhite, kYellowDark);
  p.outline(kInk);
  return p;
}

// -------------------------------------------------------------- crate

Picture crate(bool cracked) {
  Picture p(48, 48);
  p.rect(0, 0, 47, 47, kWood);
  woodGrain(p, 41);
  p.rect(0, 0, 47, 4, kWoodDark);
  p.rect(0, 43, 47, 47, kWoodDark);
  p.rect(0, 0, 4, 47, kWoodDark);
  p.rect(43, 0, 47, 47, kWoodDark);
  p.line(4, 4, 43, 43, 4, kWoodDark);
  if (cracked) {
    p.line(30, 0, 22, 20, 2, kInk);
    p.line(22, 20, 34, 32, 2, kInk);
  }
  // The wood fills the picture to its edges and leaves no free pixels around it for an outline,
  // unlike most shapes here; this is the one call that passes true.
  p.outline(kInk, true);
  return p;
}

// A round target on a post: the switch that a hit sets off.
Picture target(bool hit) {
  Picture p(40, 56);
  p.rect(18, 30, 21, 55, kWoodDark);
  // A hit knocks the disc 6 px right and 3 px down while the post stays, so the target looks
  // knocked askew.
  const double cx = hit ? 26 : 20, cy = hit ? 20 : 17;
  p.ellipse(cx, cy, 16, 16, kWood);
  p.ellipse(cx, cy, 11, 11, kWhite);
  p.ellipse(cx, cy, 6, 6, hit ? kYellow : kOrange);
  p.bevel(kWood, kWoodLit, kWoodDark);
  p.outline(kInk);
  return p;
}

// -------------------------------------------------------------- drops

Pose drop(uint8_t colour, uint8_t shadeColour, int step) {
  // Steps 0 to 3 fall 20 px each; 4 and 5 splash on the floor 80 px down.
  if (step < 4) {
    // The fall is in the pose's y offset, 0, 20, 40 and 60, so the actor need not move.
    // posedSprite derives the collision rectangle from the same offset, and it falls along with
    // the drop.
    Picture p(12, 18);
    p.ellipse(6, 11, 5, 6, colour);
    p.polygon({{2, 10}, {10, 10}, {6, 0}}, colour);
    p.bevel(colour, kWhite, shadeColour);
    p.outline(kInk);
    return {std::move(p), -6, step * 20};
  }
  Picture p(36, 14);
  // From step 4 to 5 the puddle's half-width grows from 10 to 16 and the outer droplets move from
  // 7 to about 11 px off centre, while all three rise by 2 px.
  const double r = step == 4 ? 10 : 16;
  p.ellipse(18, 11, r, 3, colour);
  for (int k = -1; k <= 1; ++k) p.ellipse(18 + k * r * 0.7, 5 - (step - 4) * 2, 2.5, 2.5, colour);
  p.outline(kInk);
  return {std::move(p), -18, 74};
}

// A higher puff keeps the earlier clouds and adds one, 12 px further up, 2 px wider in radius and
// on the other side. Puff 2 has clouds at rows 44, 32 and 20 with radii 8, 10 and 12.
Pose steam(int puff) {
  Picture p(40, 60);
  p.rect(12, 52, 27, 59, kIron);
  p.bevel(kIron, kIronLit, kIronDark);
  for (int k = 0; k <= puff; ++k) p.ellipse(20 + (k % 2 ? 4 : -4), 44 - k * 12, 8 + k * 2, 7, kFoam);
  p.outline(kInk);
  return {std::move(p), -20, -60};
}

// --------------------------------------------------------- lever, gate

Picture gate() {
  Picture p(40, 160);
  for (int x = 2; x < 40; x += 12) p.rect(x, 0, x + 5, 151, kIron);
  for (int y = 8; y < 150; y += 28) p.rect(0, y, 39, y + 4, kIron);
  for (int x = 2; x < 40; x += 12) p.polygon({{double(x), 151}, {x + 6.0, 151}, {x + 3.0, 159}}, kIronLit);
  p.bevel(kIron, kIronLit, kIronDark);
  p.outline(kInk);
  return p;
}

Picture lever(int step) {  // 0 upright to the left .. 3 over to the right
  Picture p(50, 50);
  p.roundRect(8, 38, 41, 49, 3, kIron);
  p.bevel(kIron, kIronLit, kIronDark);
  // The angles run -135, -105, -75 and -45 degrees. With y growing downward a negative angle
  // points up, so the handle swings over the top from left to right.
  const double a = (-135 + step * 30) * M_PI / 180;
  p.line(25, 40, 25 + 30 * std::cos(a), 40 + 30 * std::sin(a), 4, kWoodDark);
  p.ellipse(25 + 30 * std::cos(a), 40 + 30 * std::sin(a), 5, 5, kOrange);
  p.outline(kInk);
  return p;
}

// ------------------------------------------------------ warning, rocks

Picture sign(bool lit) {
  Picture p(44, 64);
  p.rect(20, 30, 23, 63, kWoodDark);
  p.polygon({{22, 0}, {44, 36}, {0, 36}}, lit ? kYellow : kYellowDark);
  p.rect(20, 10, 23, 24, kInk);
  p.rect(20, 28, 23, 31, kInk);
  p.outline(kInk);
  return p;
}

Picture rock(int turn) {
  Picture p(26, 26);
  std::vector<std::pair<double, double>> pts;
  for (int k = 0; k < 7; ++k) {
    // Half a step of turn rotates the outline by about 26 degrees. Seven corners with alternating
    // radii never alternate evenly, so turn 2, a whole corner on, still looks different from turn
    // 0.
    const double a = (k + turn * 0.5) * 2 * M_PI / 7, r = k % 2 ? 11 : 12.5;
    pts.push_back({13 + r * std::cos(a), 13 + r * std::sin(a)});
  }
  p.polygon(pts, kIron);
  p.bevel(kIron, kIronLit, kIronDark);
  p.outline(kInk);
  return p;
}

// ---------------------------------------------------------- submarine

// damage 0 whole .. 8 wrecked; tilt in degrees.
Picture submarine(int damage, double tilt, int light) {
  // Drawn level first; a tilt then rotates the finished picture, damage and outline included.
  Picture flat(110, 64);
  flat.roundRect(4, 22, 105, 57, 17, kYellow);
  flat.roundRect(40, 6, 70, 28, 6, kYellow);
  flat.rect(53, 0, 56, 8, kIron);
  flat.bevel(kYellow, kWhite, kYellowDark);
  for (int k = 0; k < 3; ++k) {
    flat.ellipse(30 + k * 25, 39, 6, 6, kIron);
    // The bright porthole is the one where k + light divides by 3, so light 0, 1, 2 picks the
    // left, the right and the middle one.
    flat.ellipse(30 + k * 25, 39, 4, 4, (k + light) % 3 ? kWater : kFoam);
  }
  for (int d = 0; d < damage; ++d) {
    // The places depend only on d, so damage n + 1 shows the n marks of the stage before plus a
    // new one. The ranges, x from 10 to 97 and y from 26 to 51, keep the marks on the hull.
    const int x = 10 + int(demo::noise(d, 1, 51) % 88), y = 26 + int(demo::noise(d, 2, 51) % 26);
    flat.line(x, y, x + 6, y + 4, 2, kIronDark);
    flat.ellipse(x + 3, y + 2, 2, 2, kInk);
  }
  flat.outline(kInk);
  if (tilt == 0) return flat;
  // A square canvas as wide as the hull is long gives the tilted hull height to turn in. It also
  // makes the collision rectangle 110 x 110 instead of 110 x 64.
  Picture p(flat.w, flat.w);
  const double c = std::cos(tilt * M_PI / 180), s = std::sin(tilt * M_PI / 180);
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      const double dx = x - p.w / 2.0, dy = y - p.h / 2.0;
      // Works backwards from each target pixel to its source, so rotation leaves no holes, and
      // copies palette indices without blending. A positive tilt lowers the right end. Corners ask
      // for places outside the flat picture, at 40 degrees pixel (0, 0) for (-22, 25), so at() has
      // to answer those with 0 for them to stay transparent.
      const int sx = int(std::lround(c * dx + s * dy + flat.w / 2.0)), sy = int(std::lround(-s * dx + c * dy + flat.h / 2.0));
      p.set(x, y, flat.at(sx, sy));
    }
  return p;
}

// A thruster pod with its nozzle pointing against steering direction
// `angle` (0..255, 0 right, 64 down), with a flame when pushing.
Picture thruster(int angle, bool thrust) {
  Picture p(40, 40);
  // Adding 128 is half a turn. Steering angle 0, to the right, puts the nozzle's end at (11, 20),
  // left of the pod; angle 64 puts it above, at (20, 11).
  const double a = (angle + 128) * 2 * M_PI / 256;
  const double nx = 20 + 9 * std::cos(a), ny = 20 + 9 * std::sin(a);
  // Drawn before the nozzle and the pod, which then cover the root of the flame.
  if (thrust) p.line(nx, ny, 20 + 18 * std::cos(a), 20 + 18 * std::sin(a), 5, kOrange);
  p.line(20, 20, nx, ny, 5, kIronDark);
  p.ellipse(20, 20, 6, 6, kIron);
  p.bevel(kIron, kIronLit, kIronDark);
  p.outline(kInk);
  return p;
}

// ----------------------------------------------------------- station

Picture station(bool lamp) {
  Picture p(60, 72);
  p.roundRect(6, 24, 53, 71, 6, kIron);
  p.bevel(kIron, kIronLit, kIronDark);
  p.rect(26, 4, 33, 24, kIronDark);
  p.ellipse(30, 6, 7, 6, lamp ? kYellow : kYellowDark);
  p.rect(14, 34, 45, 44, kInk);
  for (int x = 16; x < 44; x += 6) p.rect(x, 36, x + 3, 42, kGreen);
  p.ellipse(30, 58, 7, 7, kIronDark);
  p.ellipse(30, 58, 4, 4, kFoam);
  p.outline(kInk);
  return p;
}

// --------------------------------------------------------------- cart

Picture cart(int spoke, bool sparks) {
  // The wheels reach row 49, the last of the picture, so standing() sets them on the ground. As
  // with the raft's pulley, spoke counts eighths of a revolution and repeats after four.
  Picture p(90, 50);
  p.polygon({{0, 6}, {89, 6}, {80, 38}, {9, 38}}, kWood);
  woodGrain(p, 61);
  p.rect(0, 6, 89, 10, kIron);
  p.rect(14, 22, 75, 25, kIron);
  for (int cx : {22, 68}) {
    p.ellipse(cx, 40, 9, 9, kIronDark);
    p.ellipse(cx, 40, 6, 6, kIron);
    const double a = spoke * M_PI / 4;
    p.line(cx - 6 * std::cos(a), 40 - 6 * std::sin(a), cx + 6 * std::cos(a), 40 + 6 * std::sin(a), 2, kIronDark);
  }
  if (sparks)
    for (int k = 0; k < 4; ++k) p.set(84 - k * 3, 46 - k % 2 * 3, kYellow);
  p.outline(kInk);
  return p;
}

}  // namespace

// Assembled by hand because posedSprite puts just one image in a frame, while the pool needs the
// same strip several times.
std::vector<uint8_t> demoWaterSprite() {
  // Each frame the strip of its phase six times over: one small image per
  // phase to decode and cache.
  SpriteBuilder b;
  std::vector<SpriteBuilder::Step> steps;
  // Half of 6 x 40 px to the left, so the pool runs from -120 to 119 around the actor's position.
  const int left = -kWaterStrip * kWaterStrips / 2;
  for (int phase = 0; phase < 4; ++phase) {
    const SpriteBuilder::Piece strip = b.image(water(phase));
    std::vector<SpriteBuilder::Placed> placed;
    for (int k = 0; k < kWaterStrips; ++k) placed.push_back({strip, left + k * kWaterStrip, -6});
    // One rectangle covers the whole pool, including the wave crests, instead of one per strip.
    b.collisionRect(left, -6, kWaterStrip * kWaterStrips, 76);
    steps.push_back({b.frame(placed, 1), 3});
  }
  b.anim(steps);
  // The fillers hold the first phase, so only animation 0 ripples.
  for (int a = 1; a < kAnimations; ++a) b.anim({steps.front()});
  return b.write({kPalette});
}

std::vector<uint8_t> demoRaftSprite() {
  return posedSprite({{centred(raft(0, false))},
                      {centred(raft(0, true)), centred(raft(1, true)), centred(raft(2, true)), centred(raft(3, true))},
                      {centred(raft(0, false))}});
}

std::vector<uint8_t> demoThrownSprite() {
  return posedSprite({{centred(fish(kYellow, kYellowDark, 0)), centred(fish(kYellow, kYellowDark, 1))},
                      {centred(fish(kGreen, kWoodDark, 0)), centred(fish(kGreen, kWoodDark, 1))},
                      {centred(pebble(0)), centred(pebble(1))},
                      {centred(shell(0)), centred(shell(1))},
                      {centred(rock(0)), centred(rock(1))},
                      {centred(fireBall(0)), centred(fireBall(1))}});
}

std::vector<uint8_t> demoDoorSprite() {
  // Six ticks per pose: animation 1 blinks the window, lit for six and dark for six.
  return posedSprite({{standing(door(false))}, {standing(door(true)), standing(door(false))}}, 6);
}

std::vector<uint8_t> demoOwlSprite() {
  // The level wing pose comes twice, between up and down and again on the way back, so the
  // flapping loops smoothly.
  std::vector<std::vector<Pose>> anims = {{standing(owl(false, 0))},
                                          {standing(owl(true, 0)), standing(owl(true, 1)), standing(owl(true, 2)),
                                           standing(owl(true, 1))}};
  // Animations 2 to 7 the sleeping owl, 8 the carrier's waiting marker.
  while (anims.size() < 8) anims.push_back({standing(owl(false, 0))});
  anims.push_back({standing(arrow(0)), standing(arrow(1)), standing(arrow(2)), standing(arrow(1))});
  return posedSprite(anims);
}

std::vector<uint8_t> demoCrateSprite() {
  // Animation 1 goes hit, unhit, hit: the disc springs back once before it rests on the knocked
  // pose.
  return posedSprite({{standing(target(false))},
                      {standing(target(true)), standing(target(false)), standing(target(true))},
                      {standing(crate(false))},
                      {standing(crate(true))}});
}

std::vector<uint8_t> demoDropSprite() {
  auto fall = [](uint8_t colour, uint8_t shadeColour) {
    std::vector<Pose> poses;
    for (int step = 0; step < 6; ++step) poses.push_back(drop(colour, shadeColour, step));
    return poses;
  };
  // Three ticks per pose make one fall with its splash 18 ticks long.
  return posedSprite({fall(kOrange, kYellowDark),
                      fall(kGreen, kWoodDark),
                      fall(kFoam, kWater),
                      {steam(0), steam(1), steam(2)},
                      {steam(0)},
                      {steam(1)}},
                     3);
}

std::vector<uint8_t> demoGateSprite() {
  // The offset is what standing() would give for a 40 x 160 picture: the spikes end at the actor's
  // position.
  return posedSprite({{{gate(), -20, -160}},
                      {standing(lever(0)), standing(lever(1)), standing(lever(2)), standing(lever(3))},
                      {standing(lever(0))},
                      {standing(lever(3))}});
}

std::vector<uint8_t> demoRockfallSprite() {
  return posedSprite({{standing(sign(false))},
                      {standing(sign(true)), standing(sign(false))},
                      {centred(rock(0)), centred(rock(1)), centred(rock(2)), centred(rock(3))}});
}

std::vector<uint8_t> demoSubmarineSprite() {
  std::vector<std::vector<Pose>> anims;
  anims.push_back({centred(submarine(0, 0, 0)), centred(submarine(0, 0, 1)), centred(submarine(0, 0, 2))});
  // Sinking raises tilt and damage together, up to 55 degrees and the full 8 marks.
  anims.push_back({centred(submarine(6, 10, 0)), centred(submarine(7, 25, 0)), centred(submarine(8, 40, 0)),
                   centred(submarine(8, 55, 0))});
  anims.push_back({centred(submarine(0, 0, 0))});
  // These must land on numbers 3 to 10, right after the three above, and the thrusters rely on
  // starting at 11. Adding an animation earlier moves both ranges.
  for (int damage = 1; damage <= 8; ++damage) anims.push_back({centred(submarine(damage, 0, 0))});
  // Thruster animation 11 + i shows steering angle (i - 15) * 8.
  for (bool thrust : {false, true})
    for (int i = 0; i < 32; ++i) {
      // Adding 32 keeps the left side of % from going negative. i = 0 gives 17 * 8 = 136, which is
      // -120 in a circle of 256; i = 15 gives 0 and i = 31 gives 128.
      const int angle = ((i - 15 + 32) % 32) * 8;
      if (thrust)
        anims.push_back({centred(thruster(angle, true)), centred(thruster(angle, false))});
      else
        anims.push_back({centred(thruster(angle, false))});
    }
  // Rectangle 1 of every frame, the submarine's reach when it scans for
  // the refill stations under it: the picture and 24 px below.
  return posedSprite(anims, 3, int(anims.size()), {0, 0, 0, 24, true});
}

std::vector<uint8_t> demoStationSprite() {
  return posedSprite({{standing(station(true)), standing(station(false))}, {standing(station(true))}}, 8);
}

std::vector<uint8_t> demoCartSprite() {
  // Rolling advances the spoke by an eighth of a revolution per pose, the fast animation by a
  // quarter at the same three ticks, so the wheels seem to spin faster.
  return posedSprite({{standing(cart(0, false)), standing(cart(1, false))},
                      {standing(cart(0, false))},
                      {standing(cart(0, true)), standing(cart(2, false))}},
                     3);
}
