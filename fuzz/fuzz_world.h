// What the world's fuzz targets set up before an input, as the loading
// steps leave it: the behaviour tables, the cosine table, level 0 at the
// fixed tick.
#pragma once
#include <cmath>

#include "game/cgame.h"
#include "game/tables.h"
#include "runtime/array.h"

namespace fuzz {

// false when the heap cannot hold the tables.
inline bool prepareWorld() {
  ObjectArray* tables = ObjectArray::create(0, DBEHAVIOR::kTableCount);
  IntArray* cosines = IntArray::create(65);
  if (!tables || !tables->m_data || !cosines || !cosines->m_data) return false;
  for (jint k = 0; k < DBEHAVIOR::kTableCount; ++k) tables->set(k, DBEHAVIOR::s_tables[k]);
  cGame::s_behaviourTables = tables;
  for (jint i = 0; i <= 64; ++i) (*cosines)[i] = jint(std::lround(256.0 * std::cos(M_PI / 2 * i / 64)));
  cGame::s_cosTable = cosines;
  cGame::s_level = 0;
  cGame::s_realTimeLevel = 0;
  cGame::s_frameMs = cGame::kFixedFrameMs;
  cGame::s_frameFactor = cGame::kFixedFrameFactor;
  cGame::s_difficulty = 1;
  return true;
}

// prepareWorld, and what the start-up leaves before a level's actors are
// read: the key arrays (no key held), a 1280 x 960 world with the camera
// bounds of a 640 x 480 view, frame 0. false when the heap cannot hold it.
inline bool prepareLevelWorld() {
  cGame::s_keyFrameState.store(ByteArray::create(cGame::kKeyCount));
  cGame::s_keyState.store(ByteArray::create(cGame::kKeyCount));
  if (!cGame::s_keyFrameState.load() || !cGame::s_keyState.load() || !prepareWorld()) return false;
  cGame::s_frameCounter = 0;
  cGame::s_worldWidth = 1280;
  cGame::s_worldHeight = 960;
  cGame::s_cameraMinX = cGame::s_cameraMinY = 0;
  cGame::s_cameraMaxX = 640;
  cGame::s_cameraMaxY = 480;
  return true;
}

}  // namespace fuzz
