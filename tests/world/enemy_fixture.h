// Enemies on the hero's fixture level (hero_fixture.h: the hero, id 1,
// standing at (2000, 1000) px on a floor from x 0 to 4000, the view
// (1680, 600)..(2320, 1080) px, keys and world steps).
//
// Every level sprite slot but the hero's (0) holds one enemy sprite, so an
// enemy of any type and everything the enemies spawn (effects, debris,
// pick-ups, rocks, drones, fragments) get an animation player. The enemy
// sprite is the hero's sprite source: 64 animations of three animation
// frames of one time unit (62 ms) each, collision rectangle 0 =
// (-20, -90, 40, 90) px; frame 1 (animations 11-20, 30-40, 45-49) adds
// rectangle 0 = (0, -80, 120, 40) and rectangle 1 = (100, -70, 10, 10).
//
// makeEnemy creates a cEnemy as the level loader does (record, list 1, the
// actor table) on the difficulty given, then runs the per-type set-up with
// its state event 3 (energy, damage and score from the enemy table, state
// 0 stored, the behaviour table by type) and activates it. The behaviour
// row of state 0 is entered by the set-up, without its animation step,
// as for a loaded enemy. Types without a sprite slot (31, 44, 45, 65) get
// a player over the enemy sprite (animation 0, endless, as a loaded
// player starts) before the set-up, so event 3 reaches them too. Ids are given from 100 up. Language 0; the random numbers
// are seeded with 1.
#pragma once
#include <initializer_list>
#include <vector>

#include "world/hero_fixture.h"

class EnemyTest : public HeroTest {
 protected:
  static constexpr jint kFirstEnemyId = 100;

  void SetUp() override {
    HeroTest::SetUp();
    m_nextEnemyId = kFirstEnemyId;
    cGame::s_language = 0;
    cGame::setRandomSeed(1);
    ASSERT_NE(cGame::s_levelCounters, nullptr);
    ASSERT_GT(cGame::s_levelCounters->m_length, 2);
    enemySprite = loadSprite(heroSpriteSource());
    ASSERT_NE(enemySprite, nullptr);
    enemySprite->buildModuleImages(0, 0, -1, -1);
    ObjectArray* slots = cGame::s_levelSprites;
    ASSERT_NE(slots, nullptr);
    for (jint s = 1; s < slots->m_length; ++s) slots->set(s, enemySprite);
  }

  // A set-up, active enemy of the type at (x, y) px on the difficulty;
  // params are its record values from 7 on (record animation 0).
  cEnemy* makeEnemy(jint type, jint x, jint y, jint difficulty = 1, std::initializer_list<jint> params = {}) {
    cGame::s_difficulty = difficulty;
    ShortArray* rec = record(type, m_nextEnemyId++, x, y, 0, 0, 0, params);
    if (!rec) return nullptr;
    auto* e = static_cast<cEnemy*>(cEnemy::createFromRecord(type, cActor::kListAll, rec));
    EXPECT_NE(e, nullptr);
    if (!e) return nullptr;
    addToTable(e);
    if (isNullRef(e->m_anim)) {
      e->m_anim = VXLibPlayer::VXLibPlayer_sprite(enemySprite, x, y);
      EXPECT_NE(e->m_anim, nullptr);
      if (e->m_anim) e->m_anim->setAnim(0, -1);
    }
    e->initByType();
    e->activate();
    return e;
  }

  // Level counter 2, the score the enemies add to.
  static jint score() { return (*cGame::s_levelCounters)[2]; }

  // The actors of a type spawned at run time (flag bit 31) and not
  // removed, in the order they were spawned (the actor table's).
  static std::vector<cActor*> spawned(jint type) {
    std::vector<cActor*> out;
    ObjectArray* table = cGame::s_actors;
    for (jint i = 0; table && i < cGame::s_actorCount && i < table->m_length; ++i) {
      auto* a = static_cast<cActor*>(table->get(i));
      if (a && a->m_type == type && a->hasFlag(cActor::kFlagSpawned) && !a->hasFlag(cActor::kFlagRemoved))
        out.push_back(a);
    }
    return out;
  }

  Bsprite* enemySprite = nullptr;

 private:
  jint m_nextEnemyId = kFirstEnemyId;
};
