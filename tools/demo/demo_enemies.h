// The enemies' demo sprites, drawn by code: one sprite per level sprite
// slot that an enemy type draws with, every animation its behaviour table
// names drawn (walk, attack, hurt, die), and the effects the enemies spawn.
// Each sprite has animations 0 to 60; those a sprite does not draw repeat
// its animation 0.
#pragma once

#include <cstdint>
#include <vector>

// Slot 1, the swooper (type 4): a bat with magenta wings (0xE818B8 and
// shades, a colour no other demo sprite shows). 2 flying, 0 the swoop, 1
// pulling up, 3 riding on the hero, 4 hurt, 6 dying.
std::vector<uint8_t> demoSwooperSprite();
// Slot 5, the crawler (type 8): a rock crab. 0 waiting, 1 walking, 2 the
// pinch, 3 clinging, 6 hurt; 4 and 5 its debris (a shell chunk, a leg).
std::vector<uint8_t> demoCrawlerSprite();
// Slot 6, the brute (type 9): a stone ogre with a cannon arm. 0 waiting, 1
// the stomp, 2 shooting (sixteen frames, the shot leaves after the
// thirteenth), 3 turning, 4 walking, 5 the shove, 6 dying.
std::vector<uint8_t> demoBruteSprite();
// Slot 20, the weak point (type 23): a glowing crystal core. 0 pulsing, 1
// hurt.
std::vector<uint8_t> demoWeakPointSprite();
// Slot 23, the chaser (type 25): a cave piranha. 0 the bite, 1 swimming.
std::vector<uint8_t> demoChaserSprite();
// Slot 24, the grabber (type 32) and its nest (type 28): a clawed vulture.
// 0 holding, 1 dropping, 2 falling, 3 landed, 4 taking off, 5 to 13 hurt
// (more cracks the lower its energy), 14 the nest.
std::vector<uint8_t> demoGrabberSprite();
// Slot 27, the spore pod (type 46): 0 swaying.
std::vector<uint8_t> demoSporePodSprite();
// Slot 30, the circler (type 37): a hornet. 0 flying.
std::vector<uint8_t> demoCirclerSprite();
// Slot 31, the guard (type 38): an armoured knight. 0 stunned, 2 the
// strike, 3 recovering, 4 walking.
std::vector<uint8_t> demoGuardSprite();
// Slot 35, the launcher (type 49) and its drones (type 65): a hive. 0
// idle, 1 hurt; 2 the drone.
std::vector<uint8_t> demoLauncherSprite();
// Slot 36, the ambusher (type 47): a burrowing mole. 0 coming up, 1 and 2
// up, 3 lunging, 4 and 5 going down, 6 hidden.
std::vector<uint8_t> demoAmbusherSprite();
// Slot 37, the trap (type 48): spiked jaws. 0 open, 3 snapping (its
// collision rectangle is the bite), 5 resetting, 6 broken.
std::vector<uint8_t> demoTrapSprite();
// Slot 38, the final boss (type 51) and its partner (type 53): a horned
// warlock and an orbiting eye. 1 to 8 the boss's states (7 the flame
// attack), 9 a flame, 10 the eye.
std::vector<uint8_t> demoWarlockSprite();
// Slot 39, the sprayer (type 52) and the fragments: 0 to 2 fragments, 3 the
// sprayer waiting, 4 spraying.
std::vector<uint8_t> demoSprayerSprite();
