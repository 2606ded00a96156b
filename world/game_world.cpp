// The world's cGame statics: definitions, emptying and roots.
#include "world/game_world.h"

#include "game/cgame.h"
#include "gamelib/sprite.h"
#include "runtime/array.h"
#include "runtime/object.h"

// Keeps the world's shared state, gives out the addresses of its six references as roots and looks
// up level sprites with checks. A reference static added here needs an entry in both
// clearWorldStatics and worldStaticRoots.
ObjectArray* cGameWorld::s_actors = nullptr;
jint cGameWorld::s_actorCount = 0;
jint cGameWorld::s_actorIdBase = 0;
cHero* cGameWorld::s_hero = nullptr;
cActor* cGameWorld::s_altPlayer = nullptr;
cActor* cGameWorld::s_type21Actor = nullptr;
cActor* cGameWorld::s_cameraActor = nullptr;
jboolean cGameWorld::s_cameraSnap = 0;
jint cGameWorld::s_difficulty = 0;
ObjectArray* cGameWorld::s_behaviourTables = nullptr;
jlong cGameWorld::s_usedSpriteSlots = 0;

void cGameWorld::clearWorldStatics() {
  s_actors = nullptr;
  s_actorCount = 0;
  s_actorIdBase = 0;
  s_hero = nullptr;
  s_altPlayer = nullptr;
  s_type21Actor = nullptr;
  s_cameraActor = nullptr;
  s_cameraSnap = 0;
  s_difficulty = 0;
  s_behaviourTables = nullptr;
  s_usedSpriteSlots = 0;
}

Object** const* cGameWorld::worldStaticRoots(jint* count) {
  // Holds the addresses of the statics, not of the objects, so one table built on the first call
  // stays right when a static is reassigned.
  static Object** const kRoots[] = {
      reinterpret_cast<Object**>(&s_actors),      reinterpret_cast<Object**>(&s_hero),
      reinterpret_cast<Object**>(&s_altPlayer),   reinterpret_cast<Object**>(&s_type21Actor),
      reinterpret_cast<Object**>(&s_cameraActor), reinterpret_cast<Object**>(&s_behaviourTables),
  };
  *count = jint(sizeof kRoots / sizeof kRoots[0]);
  return kRoots;
}

Bsprite* cGameWorld::levelSprite(jint slot) {
  ObjectArray* sprites = cGame::s_levelSprites;
  if (isNullRef(sprites) || !sprites->m_data || slot < 0 || slot >= sprites->m_length) return nullptr;
  Object* o = sprites->get(slot);
  // static_cast checks nothing at run time, so the exact class id is compared first; an object
  // with another id gives null.
  if (isNullRef(o) || o->classId() != kClass_Bsprite) return nullptr;
  return static_cast<Bsprite*>(o);
}
