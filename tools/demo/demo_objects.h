// The level objects' sprites, drawn by code, by level sprite slot. Every
// sprite has the animations its types' behaviour tables and routines name;
// the ones a sprite does not draw repeat its first picture.
#pragma once

#include <cstdint>
#include <vector>

// Slot 3, the water zone: a pool of translucent water whose surface
// ripples (animation 0), 240 px wide and 70 px deep below the actor's
// position, its waves rising 6 px above it.
std::vector<uint8_t> demoWaterSprite();
// Slot 4, the line platform: a raft on a pulley, animation 0 at rest, 1
// moving (the pulley turning), 2 at the end of its line.
std::vector<uint8_t> demoRaftSprite();
// Slot 8, the thrown objects: animations 0 to 3 those of the water zones
// (a yellow fish, a green fish, a pebble, a shell), 4 the brute's falling
// rock and 5 its fire-ball shot, each turning or flickering as it flies.
// The fish's yellow is 0xF0C828.
std::vector<uint8_t> demoThrownSprite();
// Slot 12, the door: an arched wooden door 60 x 90 px standing on the
// actor's position; animation 0 shut, 1 its window glowing.
std::vector<uint8_t> demoDoorSprite();
// Slot 18, the owl that wakes when the hero comes near (animation 0
// asleep, 1 awake and flapping) and the carrier's waiting marker
// (animation 8: a bouncing arrow).
std::vector<uint8_t> demoOwlSprite();
// Slot 19, the hit switch and the short-lived objects it sends away: the
// switch a target on a post (animation 0, 1 hit), the objects crates
// (animation 2 whole, 3 cracked).
std::vector<uint8_t> demoCrateSprite();
// Slot 22, the droppers' drops: animation 1 a drop of green slime falling
// 80 px and splashing (harmful while falling), 0 and 2 the same in other
// colours, 3 and 4 a vent puffing steam, 5 a harmless puff.
std::vector<uint8_t> demoDropSprite();
// Slot 26, the lever and its gate: animation 0 the gate (an iron
// portcullis 40 x 160 px), 2 the lever at rest, 1 the lever being pulled
// over in four frames.
std::vector<uint8_t> demoGateSprite();
// Slot 28, the wave trigger's warning sign (animation 0, 1 blinking) and
// the falling rocks it drops (animation 2, tumbling).
std::vector<uint8_t> demoRockfallSprite();
// Slot 29, the submarine: animation 0 afloat, 1 sinking (played once), 3
// to 10 ever more damaged, and the thrusters' 32 directions without
// thrust (11 to 42) and with thrust (43 to 74). Every frame's collision
// rectangle 1 reaches 24 px below the hull (where it finds refill
// stations).
std::vector<uint8_t> demoSubmarineSprite();
// Slot 32, the refill station: an air pump on the pool's floor, its lamp
// blinking.
std::vector<uint8_t> demoStationSprite();
// Slot 34, the carrier: a mine cart, animation 0 rolling, 1 standing, 2
// rolling fast with sparks.
std::vector<uint8_t> demoCartSprite();
