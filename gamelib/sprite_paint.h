// Sprite painting and measuring: the module painter behind
// Bsprite::paintModule and the frame measurer of the loader, installed into
// the sprite classes' seams, plus the animation player's classes.
//
// The game lays its scenes out on a landscape plane (640 x 480); the screen
// is portrait (480 x 640). paintModule turns every module by 90 degrees
// clockwise: a module painted at game (x, y) with transform t lands at
// screen (480 - y - e, x), e its extent along the game's y axis, with t
// followed by one more rotation. Everything below paintModule works in
// screen pixels. Declarations of the painting members are in sprite.h.
#pragma once
#include "runtime/types.h"

// The screen width that the game's y axis is turned onto.
constexpr jint kSpriteScreenTurn = 480;

// Installs the painter and the measurer into the sprite classes and
// registers the animation player's classes and statics.
void registerSpritePaintClasses();
