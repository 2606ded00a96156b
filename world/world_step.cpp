// One world step: the gameplay state runs it once per tick, the level
// loading and the restart once at their end.
#include "game/cgame.h"
#include "runtime/array.h"
#include "world/actor.h"
#include "world/game_world.h"
#include "world/hero.h"

namespace {

// The gun recharges by one unit every 6 frames up to this level, and an
// empty gun gets its first unit back every 12 frames.
constexpr jint kGunRechargeLimit = 100;
constexpr jint kGunRechargeFrames = 6;
constexpr jint kGunEmptyFrames = 12;
// Units a pending gun bonus hands over per step.
constexpr jint kGunBonusStep = 2;

void updateGunEnergy() {
  jint& energy = cHero::s_gunEnergy;
  const jint frame = cGame::s_frameCounter;
  if (energy > 0 && energy < kGunRechargeLimit && frame % kGunRechargeFrames == 0) ++energy;
  if (energy == 0 && frame % kGunEmptyFrames == 0) energy = 1;
  if (cHero::s_gunBonus > 0) {
    cHero::s_gunBonus -= kGunBonusStep;
    energy = wrapAdd(energy, kGunBonusStep);
  }
}

}  // namespace

jint cGameWorld::updateLevel() {
  if (IntArray* counters = cGame::s_levelCounters; !isNullRef(counters) && counters->m_data && counters->m_length > 0)
    (*counters)[0] = wrapAdd((*counters)[0], cGame::s_frameMs);
  updateActivation();
  cActor::updatePass(cActor::kListActive);
  cActor::animateList(cActor::kListActive);
  s_blockingCinematics = runCinematics();
  updateCamera();
  updateGunEnergy();
  return 0;
}
