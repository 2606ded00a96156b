// The level's tile layers as the world code asks about them: which layers
// a level has (its tile-set entry per layer) and the values of a layer's
// params record once the tile system has set it up.
#include "game/cgame.h"
#include "gamelib/tiles.h"
#include "runtime/array.h"
#include "world/game_world.h"

namespace {
constexpr jint kLayersPerLevel = 5;
}

jint cGameWorld::levelLayerEntry(jint level, jint layer) {
  IntArray* entries = cGame::s_levelLayerEntries;
  if (isNullRef(entries) || !entries->m_data || level < 0 || layer < 0 || layer >= kLayersPerLevel) return -1;
  const int64_t index = int64_t(level) * kLayersPerLevel + layer;
  return index < entries->m_length ? (*entries)[jint(index)] : -1;
}

bool cGameWorld::levelHasLayer(jint layer) { return levelLayerEntry(cGame::s_level, layer) != -1; }

IntArray* cGameWorld::tileLayerParams(jint layer) {
  ObjectArray* all = VXLibPlayerTiles::s_tileLayerParams;
  if (isNullRef(all) || !all->m_data || layer < 0 || layer >= all->m_length) return nullptr;
  Object* o = all->get(layer);
  if (isNullRef(o) || o->classId() != kClass_IntArray) return nullptr;
  auto* p = static_cast<IntArray*>(o);
  return p->m_data && p->m_length >= VXLibPlayerTiles::kParamCount ? p : nullptr;
}

jint cGameWorld::tileLayerParam(jint layer, jint param) {
  IntArray* p = tileLayerParams(layer);
  return p && param >= 0 && param < p->m_length ? (*p)[param] : 0;
}
