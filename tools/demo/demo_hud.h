// The head-up display's sprite and the pictures of the help pages, drawn by
// code (level sprite slots 2, 7, 16, 25 and 33).
#pragma once

#include <cstdint>
#include <vector>

// Slot 2: frame 0 the lives icon, 9 the gun energy, 16 and 17 the craft's
// coins and shields, 18 and 19 the craft's and the rival's marks, 20 the
// chase gauge; animation 3 the special shots.
std::vector<uint8_t> demoHudSprite();
// Slot 7, the pick-ups: animation k shows kind k (0 an extra life, 1 a
// little energy, also the HUD's energy icon, 2 full energy, 3 gun energy, 4
// a special shot).
std::vector<uint8_t> demoPickupSprite();
// Slot 16, the race course's pick-ups: animation 0 the coin, 1 the boost, 2
// the shield.
std::vector<uint8_t> demoRacePickupSprite();
// Slot 25, the moving platform.
std::vector<uint8_t> demoPlatformSprite();
// Slot 33, the armoured beetle.
std::vector<uint8_t> demoBeetleSprite();
