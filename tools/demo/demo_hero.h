// The hero's demo pictures, drawn by code: the hero's level sprite (slot
// 0) with every animation its states and the in-game screens play, the
// effects of slots 13 (impacts, sparks, cartridges, bubbles) and 15 (the
// special shot's beams), the hook of slot 11, and the tiles of level 0's
// special ground. Part of make_demo_data.
#pragma once

#include <cstdint>
#include <vector>

// Slot 0: animations 0 to 63, each frame facing right with its anchor at
// the middle of the feet (at the hands while hanging or swinging). The
// aimed attacks come in one animation per aim index (0 up, 1 up and
// ahead, 2 ahead, 3 down and ahead, 4 down): the whip 45 + aim (45 to 48),
// shooting 30 + 2 x aim and its end 31 + 2 x aim, shooting while hanging
// 11 + 2 x aim and its end 12 + 2 x aim; 49 is the whip in the air.
// Collision rectangle 0 lies on the swing frames of animation 40 (the body:
// the collision box while swinging on a hook), the whip frames (the whip's
// reach) and the shot frames (a small box at the muzzle, whose top-left
// corner places the special shot); rectangle 1 on the whip frames (on the
// crack frame a small box at the whip's tip, where its spark shows; empty
// on the others). Animation 0 is one standing frame, the figure 84 px tall.
std::vector<uint8_t> demoHeroSprite();

// Slot 13: animations 0 to 15 (0 burst, 1 whip spark, 2 dust, 3 and 4 the
// door's swirl opening and closing, 5 hit spark, 6 smoke, 7 cartridge, 8
// debris, 9 to 15 a bubble growing step by step).
std::vector<uint8_t> demoImpactSprite();

// Slot 15: animations 0 to 4, the special shot's beam by aim index (0 up, 1
// diagonally up, 2 straight ahead, 3 diagonally down, 4 down), growing from
// the anchor (the muzzle) over four frames.
std::vector<uint8_t> demoShotSprite();

// Slot 11: a ring on a short chain, its bottom 20 px below the anchor (the
// bottom of the hook's box, where a swinging hero holds it); animations 0
// to 7 show it.
std::vector<uint8_t> demoHookSprite();

// The colour indices of tile set 0's palette that the special-ground tiles
// are painted with.
struct DemoGroundInks {
  uint8_t outline, dirtDark, dirtMid, dirtLight, grassLight, stoneDark, stoneMid, stoneLight, bark,
      leafDark, petal, petalCentre;
};

// A 40 x 40 tile as colour indices, row by row (0 transparent).
struct DemoTilePicture {
  std::vector<uint8_t> px;
};

// Tiles of level 0's special ground, in this order: a plank (one-way
// ground), a bar (a ledge to hang from), a row of thorns (harmful ground),
// a springy mushroom cap (bouncy ground) and a stone block (the low
// ceiling).
std::vector<DemoTilePicture> demoFeatureTiles(const DemoGroundInks& inks);
