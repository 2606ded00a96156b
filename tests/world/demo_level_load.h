// Loads demo level 0 from the data.bar of the runtime's install folder, for
// the world test and the world benchmark: the start-up's maths tables,
// image-cache pools and behaviour tables, then the loading screen's level
// phase, step by step. The statics set-up must have run over that
// data.bar. Plain C++ (no test framework).
#pragma once
#include <algorithm>
#include <string>

#include "classlib/string.h"
#include "game/cgame.h"
#include "gamelib/anim_player.h"
#include "gamelib/sprite.h"
#include "gamelib/tiles.h"
#include "runtime/array.h"
#include "runtime/constant_pool.h"
#include "world/actor.h"
#include "world/game_world.h"

namespace demo {

// Pool string of the maths pack.
constexpr jint kMathsPack = 188;

inline Bsprite* tileSet(jint layer) {
  ObjectArray* sets = cGame::s_tileSets;
  if (!sets || !sets->m_data || layer < 0 || layer >= sets->m_length) return nullptr;
  return static_cast<Bsprite*>(sets->get(layer));
}

// Start-up: the key arrays the game thread's start makes (no key held);
// state 1's and phase 0's maths tables, one image-cache pool of 300
// entries and the behaviour tables; level 0 at the fixed tick.
inline void startUp() {
  cGame::s_keyFrameState.store(ByteArray::create(cGame::kKeyCount));
  cGame::s_keyState.store(ByteArray::create(cGame::kKeyCount));
  cGame::loadPackArrayPair(getStringConstant(kMathsPack), 0, 1);
  ASprite::initImageCachePools(1);
  ASprite::initImageCachePool(0, 300);
  cGame::publishBehaviourTables();
  cGame::s_level = 0;
  cGame::s_realTimeLevel = 0;
  cGame::s_difficulty = 1;
  cGame::s_frameMs = cGame::kFixedFrameMs;
  cGame::s_frameFactor = cGame::kFixedFrameFactor;
  cGame::s_frameCounter = 0;
}

// The level phase of cGame::s_level (the demo has level 0 only), run by
// the loading screen's own steps, one after the other. false, with the
// level partly loaded, when the level tables the statics set-up makes are
// missing or the world has no tile layer 3.
inline bool loadLevel() {
  if (!cGame::s_levelShapeEntries || !cGame::s_levelLayerEntries || !cGame::s_levelSprites) return false;
  cGame::s_loadingPhase = 1;
  cGame::startLoadingPhase();
  while (!cGame::s_loadingDone) cGame::loadStep();
  return cGame::tileLayerParams(3) != nullptr;
}

}  // namespace demo
