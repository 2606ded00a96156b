// A boss that is always active (level flag 0x80) is taken back into the
// update by the activation even after its removal: the final boss relies
// on that to complete its level. A beaten brute standing where it fell
// must then be inert: no contact damage to a hero walking through the
// spot, no gun refills handed out by nobody.
#include <gtest/gtest.h>

#include "world/enemy_fixture.h"

class RemovedBossTest : public EnemyTest {};

TEST_F(RemovedBossTest, ABeatenBruteKeptInTheUpdateNeitherHurtsNorRefills) {
  cEnemy* brute = makeEnemy(9, kStartX, kStartY);  // on the hero's spot
  ASSERT_NE(brute, nullptr);
  brute->setFlags(cActor::kFlagAlwaysActive);
  brute->setBehaviourState(12);
  brute->m_energy = 0;
  brute->setBehaviourState(cActor::kStateRemoved);
  ASSERT_TRUE(brute->hasFlag(cActor::kFlagRemoved));

  // The activation takes it back: the path the removed boss comes by. The
  // camera is the fixture's view corner, so the hero stays in play too.
  cGame::s_cameraX = kStartX - 320;
  cGame::s_cameraY = kStartY - 400;
  cGameWorld::updateActivation();
  ASSERT_TRUE(hero->hasFlag(cActor::kFlagActive));
  ASSERT_TRUE(brute->hasFlag(cActor::kFlagActive));

  hero->m_invulnerableTime = -1;
  hero->m_energy = 100;
  cHero::s_gunEnergy = 0;
  cHero::s_gunBonus = 0;
  cHero::s_gunRefill = nullptr;
  const size_t pickups = spawned(12).size();
  for (int i = 0; i < 5; ++i) {
    cGameWorld::updateActivation();
    step();
  }
  EXPECT_EQ(hero->m_energy, 100);
  EXPECT_NE(hero->m_state, 5);
  EXPECT_EQ(cHero::s_gunRefill, nullptr);
  EXPECT_EQ(spawned(12).size(), pickups);
  EXPECT_EQ(brute->m_state, cActor::kStateRemoved);

  // The same brute alive on the spot does hurt: the fixture reaches it.
  hero->m_invulnerableTime = -1;
  cEnemy* alive = makeEnemy(9, kStartX, kStartY);
  ASSERT_NE(alive, nullptr);
  alive->setBehaviourState(1);
  step();
  EXPECT_LT(hero->m_energy, 100);
}
