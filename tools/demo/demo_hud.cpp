// The head-up display's pictures and the pick-ups the help pages show, drawn
// by code: the HUD sprite (level sprite slot 2), the pick-ups (slot 7, whose
// animation 1 is also the HUD's energy icon), the race pick-ups (slot 16),
// the moving platform (slot 25) and the armoured beetle (slot 33).
#include "tools/demo/demo_hud.h"

#include <cmath>
#include <utility>

#include "tools/demo/demo_draw.h"

namespace {

using demo::Palette;
using demo::Picture;
using demo::SpriteBuilder;

// One palette for all these pictures, index 0 transparent.
enum : uint8_t {
  kInk = 1,
  kRed,
  kRedLit,
  kRedDark,
  kGold,
  kGoldLit,
  kGoldDark,
  kBlue,
  kBlueLit,
  kBlueDark,
  kGreen,
  kGreenLit,
  kGreenDark,
  kWhite,
  kGrey,
};
// The red is brighter than the hero's suit, which the demo tests find by its
// colour.
const Palette kPalette = {0x00000000, 0xFF101018, 0xFFF04040, 0xFFFF7A68, 0xFF801010, 0xFFE8B020, 0xFFFFE890,
                          0xFF906010, 0xFF3070D0, 0xFF90C8FF, 0xFF183C80, 0xFF38B040, 0xFFA0F090, 0xFF186020,
                          0xFFFFFFFF, 0xFF8890A0};

// Every animation a behaviour table may name exists: the ones a sprite
// does not draw repeat its first picture.
constexpr int kAnimations = 61;

void finishAnims(SpriteBuilder& b, int drawn, int firstFrame) {
  for (int a = drawn; a < kAnimations; ++a) b.anim({{firstFrame, 4}});
}

// A heart of the given size, centred in its picture.
Picture heart(int size, bool sparkle) {
  Picture p(size, size);
  const double r = size * 0.26;
  p.ellipse(size * 0.5 - r * 0.95, size * 0.36, r, r, kRed);
  p.ellipse(size * 0.5 + r * 0.95, size * 0.36, r, r, kRed);
  p.polygon({{size * 0.5 - 2 * r * 0.95, size * 0.42}, {size * 0.5 + 2 * r * 0.95, size * 0.42}, {size * 0.5, size - 2.0}},
            kRed);
  p.bevel(kRed, kRedLit, kRedDark);
  p.ellipse(size * 0.5 - r * 0.95, size * 0.3, r * 0.35, r * 0.35, kRedLit);
  if (sparkle) {
    p.rect(size / 2 - 1, size / 2 - 5, size / 2, size / 2 + 4, kWhite);
    p.rect(size / 2 - 5, size / 2 - 1, size / 2 + 4, size / 2, kWhite);
  }
  p.outline(kInk);
  return p;
}

// The hero's head: a red cap over a face, the lives icon and the extra life.
Picture heroHead(int w, int h) {
  Picture p(w, h);
  p.ellipse(w * 0.5, h * 0.58, w * 0.36, h * 0.38, kGoldLit);
  p.roundRect(int(w * 0.12), int(h * 0.08), int(w * 0.88), int(h * 0.42), 6, kRed);
  p.rect(int(w * 0.5), int(h * 0.34), int(w * 0.98), int(h * 0.44), kRedDark);
  p.bevel(kRed, kRedLit, kRedDark);
  p.ellipse(w * 0.38, h * 0.6, 2, 2.5, kInk);
  p.ellipse(w * 0.62, h * 0.6, 2, 2.5, kInk);
  p.line(w * 0.4, h * 0.8, w * 0.6, h * 0.8, 1.5, kRedDark);
  p.outline(kInk);
  return p;
}

// A coin seen at a turn: width fraction 1 (face on) down to a thin edge.
Picture coin(int size, double turn) {
  Picture p(size, size);
  const double rx = std::max(1.5, size * 0.45 * turn);
  p.ellipse(size * 0.5, size * 0.5, rx, size * 0.45, kGold);
  p.bevel(kGold, kGoldLit, kGoldDark);
  if (turn > 0.5) p.rect(size / 2 - 1, size / 4, size / 2 + 1, size * 3 / 4, kGoldDark);
  p.outline(kInk);
  return p;
}

// A canister of gun energy with a lightning mark.
Picture canister(int size) {
  Picture p(size, size);
  p.roundRect(size / 4, size / 6, size * 3 / 4, size - 2, 4, kGreen);
  p.rect(size * 3 / 8, 1, size * 5 / 8, size / 6, kGrey);
  p.bevel(kGreen, kGreenLit, kGreenDark);
  p.polygon({{size * 0.56, size * 0.3}, {size * 0.38, size * 0.6}, {size * 0.5, size * 0.6}, {size * 0.44, size * 0.86},
             {size * 0.64, size * 0.52}, {size * 0.52, size * 0.52}},
            kGoldLit);
  p.outline(kInk);
  return p;
}

// A glowing orb with rays; phase 0..3 turns the rays.
Picture orb(int size, int phase) {
  Picture p(size, size);
  const double c = size * 0.5;
  for (int i = 0; i < 4; ++i) {
    const double a = (i * 45 + phase * 11.25) * M_PI / 90.0;
    p.line(c + std::cos(a) * size * 0.2, c + std::sin(a) * size * 0.2, c + std::cos(a) * size * 0.48,
           c + std::sin(a) * size * 0.48, 2, kBlueLit);
  }
  p.ellipse(c, c, size * 0.27, size * 0.27, kBlue);
  p.bevel(kBlue, kBlueLit, kBlueDark);
  p.ellipse(c - 2, c - 2, size * 0.08, size * 0.08, kWhite);
  p.outline(kInk);
  return p;
}

// A shield crest.
Picture shield(int size, bool lit) {
  Picture p(size, size);
  p.polygon({{size * 0.12, size * 0.1}, {size * 0.88, size * 0.1}, {size * 0.88, size * 0.5}, {size * 0.5, size - 1.0},
             {size * 0.12, size * 0.5}},
            lit ? kBlueLit : kBlue);
  p.bevel(lit ? kBlueLit : kBlue, kWhite, kBlueDark);
  p.rect(size / 2 - 1, size / 5, size / 2 + 1, size * 3 / 4, kWhite);
  p.outline(kInk);
  return p;
}

// Green chevrons pointing up: the boost.
Picture chevrons(int size, int lit) {
  Picture p(size, size);
  for (int i = 0; i < 2; ++i) {
    const double y = size * (0.15 + i * 0.38);
    p.polygon({{size * 0.5, y}, {size * 0.92, y + size * 0.32}, {size * 0.72, y + size * 0.42}, {size * 0.5, y + size * 0.2},
               {size * 0.28, y + size * 0.42}, {size * 0.08, y + size * 0.32}},
              i == lit ? kGreenLit : kGreen);
  }
  p.bevel(kGreen, kGreenLit, kGreenDark);
  p.outline(kInk);
  return p;
}

// A sprite of animations, each a list of pictures shown 4 ticks each, every
// picture centred on the actor's position with a collision rectangle of
// its size; the animations it does not draw repeat its first picture.
std::vector<uint8_t> animatedSprite(const std::vector<std::vector<Picture>>& anims) {
  SpriteBuilder b;
  std::vector<std::vector<int>> frames;
  for (const std::vector<Picture>& pictures : anims) {
    frames.emplace_back();
    for (const Picture& p : pictures) {
      b.collisionRect(-p.w / 2, -p.h / 2, p.w, p.h);
      frames.back().push_back(b.frame({{b.image(p), -p.w / 2, -p.h / 2}}, 1));
    }
  }
  for (const std::vector<int>& f : frames) {
    std::vector<SpriteBuilder::Step> steps;
    for (int frame : f) steps.push_back({frame, 4});
    b.anim(steps);
  }
  finishAnims(b, int(anims.size()), frames.front().front());
  return b.write({kPalette});
}

}  // namespace

std::vector<uint8_t> demoHudSprite() {
  SpriteBuilder b;
  const SpriteBuilder::Piece head = b.image(heroHead(34, 30));
  const SpriteBuilder::Piece gun = b.image([] {
    Picture p(52, 26);
    p.roundRect(2, 4, 40, 15, 4, kGrey);
    p.rect(40, 7, 50, 12, kGrey);
    p.roundRect(8, 12, 18, 24, 3, kGrey);
    p.bevel(kGrey, kWhite, kInk);
    p.ellipse(30, 9, 3, 3, kGreen);
    p.outline(kInk);
    return p;
  }());
  const SpriteBuilder::Piece coinIcon = b.image(coin(30, 1.0));
  const SpriteBuilder::Piece shieldIcon = b.image(shield(30, false));
  auto mark = [](uint8_t fill, uint8_t lit) {
    Picture p(15, 14);
    p.polygon({{7.5, 0}, {15, 14}, {0, 14}}, fill);
    p.bevel(fill, lit, kInk);
    p.outline(kInk);
    return p;
  };
  const SpriteBuilder::Piece playerMark = b.image(mark(kGold, kGoldLit));
  const SpriteBuilder::Piece rivalMark = b.image(mark(kWhite, kWhite));
  const SpriteBuilder::Piece gauge = b.image([] {
    Picture p(362, 10);
    p.roundRect(0, 0, 361, 9, 4, kBlueDark);
    p.roundRect(2, 2, 359, 7, 2, kBlue);
    p.bevel(kBlue, kBlueLit, kBlueDark);
    for (int x = 30; x < 360; x += 36) p.rect(x, 2, x, 7, kBlueLit);
    p.outline(kInk);
    return p;
  }());
  std::vector<SpriteBuilder::Piece> orbs;
  for (int phase = 0; phase < 4; ++phase) orbs.push_back(b.image(orb(40, phase)));

  b.frame({{head, 0, 0}});  // 0 lives
  for (int f = 1; f <= 8; ++f) b.frame({});
  b.frame({{gun, 0, 2}});  // 9 gun energy
  for (int f = 10; f <= 15; ++f) b.frame({});
  b.frame({{coinIcon, 0, 0}});     // 16 the craft's coins
  b.frame({{shieldIcon, 0, 0}});   // 17 its shields
  b.frame({{playerMark, -9, 0}});  // 18 the craft on the gauge
  b.frame({{rivalMark, -9, 0}});   // 19 the rival on the gauge
  b.frame({{gauge, 0, 0}});        // 20 the gauge
  int firstOrb = -1;
  for (const SpriteBuilder::Piece& o : orbs) {
    const int f = b.frame({{o, 0, 0}});
    if (firstOrb < 0) firstOrb = f;
  }
  b.anim({{0, 4}});
  b.anim({{9, 4}});
  b.anim({{16, 4}});
  b.anim({{firstOrb, 3}, {firstOrb + 1, 3}, {firstOrb + 2, 3}, {firstOrb + 3, 3}});  // 3 special shots
  return b.write({kPalette});
}

std::vector<uint8_t> demoPickupSprite() {
  // Kinds 0-4: an extra life, a little energy, full energy, gun energy, a
  // special shot; each bobs or glints over a few frames.
  return animatedSprite({
      {heroHead(34, 32), heroHead(34, 32)},
      {heart(28, false), heart(30, false), heart(28, false)},
      {heart(38, true), heart(40, true)},
      {canister(36), canister(36)},
      {orb(38, 0), orb(38, 1), orb(38, 2), orb(38, 3)},
  });
}

std::vector<uint8_t> demoRacePickupSprite() {
  // Kinds 0-2 of the race course: a spinning coin, the boost, the shield.
  return animatedSprite({
      {coin(36, 1.0), coin(36, 0.6), coin(36, 0.2), coin(36, 0.6)},
      {chevrons(38, 0), chevrons(38, 1)},
      {shield(38, false), shield(38, true)},
  });
}

std::vector<uint8_t> demoPlatformSprite() {
  // A riveted plank on two girders.
  Picture p(64, 18);
  p.roundRect(0, 0, 63, 9, 3, kGold);
  p.bevel(kGold, kGoldLit, kGoldDark);
  for (int x = 6; x < 64; x += 13) p.ellipse(x, 5, 1.5, 1.5, kGoldDark);
  p.rect(8, 10, 13, 17, kGrey);
  p.rect(50, 10, 55, 17, kGrey);
  p.outline(kInk);
  return animatedSprite({{p}});
}

std::vector<uint8_t> demoBeetleSprite() {
  // An armoured beetle facing right: a green shell with a crest, three legs
  // a side and a pair of mandibles. Every frame is one picture of the same
  // size with the feet on its bottom row, so that the frame's box (the
  // beetle's collision box and its reach) stays put while the pose moves
  // inside it; the body sits at the picture's left, the mandibles' reach
  // at its right.
  constexpr int kW = 60, kH = 36;
  struct Pose {
    int step = 0;         // legs: 0 or 1
    double lift = 0;      // front raised (px)
    double reach = 0;     // head pushed forward (px)
    double jaw = 0;       // mandibles: 0 closed .. 1 wide open
    uint8_t shell = kGreen, shellLit = kGreenLit, shellDark = kGreenDark;
    bool cracked = false;
    bool flat = false;    // collapsed: legs folded, shell low
  };
  auto draw = [&](const Pose& q) {
    Picture p(kW, kH);
    const double ground = kH - 1;
    const double bodyY = q.flat ? ground - 8 : ground - 13;
    // Legs, front ones raised with the front.
    if (!q.flat) {
      for (int i = 0; i < 3; ++i) {
        const double x = 10 + i * 12, lean = (i + q.step) % 2 ? 4 : -4;
        const double hip = bodyY + 5 - q.lift * (i / 2.0) * 0.5;
        p.line(x, hip, x + lean, ground, 2, kInk);
      }
    } else {
      for (int i = 0; i < 3; ++i) p.line(8 + i * 12, ground - 2, 14 + i * 12, ground - 1, 2, kInk);
    }
    // Mandibles: two curved blades ahead of the head, opening up and down.
    const double hx = 36 + q.reach, hy = bodyY + 2 - q.lift;
    const double open = 2 + q.jaw * 7;
    p.polygon({{hx + 2, hy - 2}, {hx + 12, hy - open - 1}, {hx + 15, hy - open + 2}, {hx + 6, hy}}, kGrey);
    p.polygon({{hx + 2, hy + 2}, {hx + 12, hy + open + 1}, {hx + 15, hy + open - 2}, {hx + 6, hy}}, kGrey);
    // The head, then the shell over it.
    p.ellipse(hx, hy, 6, 6, q.shellDark);
    const double shellTilt = q.lift * 0.6;
    p.polygon({{3, bodyY + 5}, {8, bodyY - 8 - shellTilt * 0.2}, {22, bodyY - 12 - shellTilt * 0.6},
               {36 + q.reach * 0.5, bodyY - 7 - shellTilt}, {41 + q.reach * 0.5, bodyY + 1 - q.lift},
               {36 + q.reach * 0.5, bodyY + 6 - q.lift * 0.5}, {8, bodyY + 7}},
              q.shell);
    p.bevel(q.shell, q.shellLit, q.shellDark);
    // The crest along the shell, the eye on the head.
    p.line(8, bodyY - 5, 32 + q.reach * 0.5, bodyY - 7 - shellTilt, 2, q.shellLit);
    if (q.cracked) {
      p.line(14, bodyY - 10, 20, bodyY - 2, 1.5, kInk);
      p.line(20, bodyY - 2, 16, bodyY + 5, 1.5, kInk);
      p.line(28, bodyY - 9, 25, bodyY + 3, 1.5, kInk);
    }
    p.ellipse(hx + 2, hy - 2, 1.5, 1.5, q.flat ? kInk : kRed);
    p.outline(kInk);
    return p;
  };

  SpriteBuilder b;
  // Every frame: the picture with its bottom row on the actor's position
  // line + 15 (as the beetle stood before), its body centred on x.
  auto frame = [&](const Pose& q) {
    const Picture pic = draw(q);
    const SpriteBuilder::Piece piece = b.image(pic);
    b.collisionRect(-22, 15 - kH, kW, kH);
    return b.frame({{piece, -22, 15 - kH}}, 1);
  };
  auto anim = [&](const std::vector<std::pair<Pose, int>>& steps) {
    std::vector<SpriteBuilder::Step> out;
    for (const auto& [pose, time] : steps) out.push_back({frame(pose), time});
    b.anim(out);
  };
  Pose rest;
  Pose stepped = rest;
  stepped.step = 1;
  // 0: waiting, legs stepping.
  anim({{rest, 4}, {stepped, 4}});
  // 1: walking (no state plays it; the waiting steps).
  anim({{rest, 3}, {stepped, 3}});
  // 2: hurt: the shell flashes and the beetle flinches back.
  Pose flinch = rest;
  flinch.reach = -3;
  flinch.shell = kWhite;
  flinch.shellLit = kWhite;
  flinch.shellDark = kGrey;
  Pose flinch2 = rest;
  flinch2.reach = -2;
  flinch2.jaw = 0.5;
  anim({{flinch, 2}, {flinch2, 2}, {flinch, 2}});
  // 3: the strike that grabs the hero, as long as the hero's grab: crouch
  // with the mandibles open, lunge, snap shut, lift.
  Pose crouch = rest;
  crouch.reach = -3;
  crouch.jaw = 0.7;
  Pose lunge = rest;
  lunge.reach = 6;
  lunge.jaw = 1;
  lunge.step = 1;
  Pose snap = lunge;
  snap.jaw = 0;
  Pose hold = snap;
  hold.lift = 6;
  anim({{crouch, 2}, {lunge, 3}, {snap, 4}, {hold, 3}});
  // 4: dying: the shell cracks, then the beetle collapses.
  Pose cracked = rest;
  cracked.cracked = true;
  cracked.jaw = 0.6;
  Pose fallen = cracked;
  fallen.flat = true;
  fallen.shell = kGreenDark;
  fallen.shellLit = kGreen;
  fallen.shellDark = kInk;
  anim({{cracked, 3}, {fallen, 3}, {fallen, 3}});
  // 5: the throw, as long as the hero's held phase: the front rears up
  // with the hero, flings it with the mandibles opening, settles.
  Pose rear = hold;
  rear.lift = 12;
  rear.reach = 3;
  Pose fling = rear;
  fling.lift = 8;
  fling.reach = 7;
  fling.jaw = 1;
  Pose settle = rest;
  settle.jaw = 0.4;
  anim({{rear, 3}, {fling, 3}, {settle, 2}});
  finishAnims(b, 6, 0);
  return b.write({kPalette});
}
