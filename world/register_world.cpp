// Registration of the actor classes: header initialisers, statics groups
// (emptied at each start, references rooted) and class initialisers.
#include "runtime/statics.h"
#include "world/actor.h"
#include "world/enemy.h"
#include "world/game_world.h"
#include "world/hero.h"
#include "world/submarine.h"

// Hands the runtime three tables for the actor classes and the game world: how to build an object
// in a raw block, how to empty and root static fields, and which class initialisers to run.
// Nothing is created or cleared here; only sizes and function pointers are passed on.
void registerWorldClasses() {
  registerHeaderInitializer(kClass_cActor, sizeof(cActor), &cActor::initHeader);
  registerHeaderInitializer(kClass_cEnemy, sizeof(cEnemy), &cEnemy::initHeader);
  registerHeaderInitializer(kClass_cHero, sizeof(cHero), &cHero::initHeader);
  // initHeader constructs the object in the block it is given, so the size must be this class's
  // own: cSubmarine adds four jint fields to cActor's.
  registerHeaderInitializer(kClass_cSubmarine, sizeof(cSubmarine), &cSubmarine::initHeader);
  registerStaticFieldGroup({"cActor", cActor::staticRoots, cActor::clearStatics});
  registerStaticFieldGroup({"cHero", cHero::staticRoots, cHero::clearStatics});
  // A null second entry means the group names no reference roots; a static object pointer added to
  // such a group needs a roots function too.
  registerStaticFieldGroup({"cEnemy", nullptr, cEnemy::clearStatics});
  // The one root is the shared thruster player; once cleared to null, the next paint makes it
  // again.
  registerStaticFieldGroup({"cSubmarine", cSubmarine::staticRoots, cSubmarine::clearStatics});
  registerStaticFieldGroup({"cGameWorld", cGameWorld::worldStaticRoots, cGameWorld::clearWorldStatics});
  registerStaticFieldGroup({"cGameWorld state", cGameWorld::stateStaticRoots, cGameWorld::clearStateStatics});
  registerStaticFieldGroup({"cGameWorld paint", cGameWorld::paintStaticRoots, cGameWorld::clearPaintStatics});
  registerStaticFieldGroup({"cGameWorld update", nullptr, cGameWorld::clearUpdateStatics});
  registerStaticFieldGroup({"cGameWorld hero messages", nullptr, cGameWorld::clearHeroMessageStatics});
  registerStaticFieldGroup({"cGameWorld camera", nullptr, cGameWorld::clearCameraStatics});
  registerStaticFieldGroup({"cGameWorld shapes", cGameWorld::shapeStaticRoots, cGameWorld::clearShapeStatics});
  registerStaticFieldGroup(
      {"cGameWorld level load", cGameWorld::levelLoadStaticRoots, cGameWorld::clearLevelLoadStatics});
  registerStaticFieldGroup(
      {"cGameWorld cinematics", cGameWorld::cinematicStaticRoots, cGameWorld::clearCinematicStatics});
  registerStaticFieldGroup(
      {"cGameWorld level reset", cGameWorld::levelResetStaticRoots, cGameWorld::clearLevelResetStatics});
  // This group also zeroes cActor's front zone bounds, which cActor's own groups need not repeat.
  registerStaticFieldGroup({"cGameWorld scene", cGameWorld::sceneStaticRoots, cGameWorld::clearSceneStatics});
  registerStaticFieldGroup({"cActor level objects", nullptr, cActor::clearLevelObjectStatics});
  setClassInitializer(InitStep::kActor, cActor::clinit);
  setClassInitializer(InitStep::kHeroStatics, cHero::clinit);
  setClassInitializer(InitStep::kEnemyStatics, cEnemy::clinit);
}
