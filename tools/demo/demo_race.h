// The race levels' sprites, drawn by code: the player's craft (level
// sprite slot 10), the rival racer (17), the course's floating mines (14)
// and the ring template of the tunnel backdrop (21).
#pragma once

#include <cstdint>
#include <vector>

// Slot 10, the craft, seen from behind and banked to its left (the game
// mirrors it on the right half of the course): animation 0 racing (its
// exhaust flickering), 1 coming back after a lost life (blinking), 7 hit
// (tilted, sparks, the hull flashing). Its body is violet (0xB030D0 and
// shades), a colour nothing else on the race levels shows.
std::vector<uint8_t> demoCraftSprite();
// Slot 17, the rival: a wider orange racer (0xF07818 and shades), animation
// 0 racing, 2 bumped away (tilted, sparks); 1 repeats 0.
std::vector<uint8_t> demoRivalSprite();
// Slot 14, the course obstacle: a spiked mine, animation 0 of four frames
// that turn its spikes and blink its light.
std::vector<uint8_t> demoMineSprite();
// Slot 21, the ring template: module 0 is one quarter of the backdrop (its
// bottom-right corner the tunnel's centre), transparent but for thin rings
// whose alpha steps from ring to ring, so that the backdrop's alpha ramp
// makes them run outwards.
std::vector<uint8_t> demoRingTemplateSprite();
