// Level objects and effects: water zones and their thrown objects, race
// obstacles, doors, wave triggers and wave droppers, droppers, carriers.
//
// The fixture is the hero's level (hero_fixture.h): the hero stands at
// (2000, 1000) px, box (-20, -90)..(20, 0), the view spans (1680, 600) to
// (2320, 1080) px. The test sprite is put into every slot the objects draw
// from, so each spawned actor has frames to measure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "world/hero_fixture.h"

namespace {

constexpr jint kPx = 256;

// A target that records the damage messages it receives.
class Target : public cActor {
 public:
  void handleMessage(cActor* sender, jint message, jint a, jint b, jint c) override {
    if (message == 0) damage.push_back(c);
    cActor::handleMessage(sender, message, a, b, c);
  }
  std::vector<jint> damage;
};

class LevelObjectTest : public HeroTest {
 protected:
  void SetUp() override {
    HeroTest::SetUp();
    for (jint slot : {8, 13, 18, 22, 28}) ASSERT_NE(installEffectSprite(slot), nullptr);
    cGame::s_cameraX = 1680;
    cGame::s_cameraY = 600;
    cActor::s_doorEffect = nullptr;
    cActor::s_waveRunning = 0;
  }

  // The test sprite with 16 animations (the effects play animations up to
  // 15): animations 0 to 3 as in the test sprite, then copies of
  // animation 3 (four frames).
  static Bsprite* installEffectSprite(jint slot) {
    SpriteSource src = testSpriteSource();
    while (src.anims.size() < 16) src.anims.push_back(src.anims[3]);
    Bsprite* s = loadSprite(src);
    if (!s) return nullptr;
    s->buildModuleImages(0, 0, -1, -1);
    cGame::s_levelSprites->set(slot, s);
    return s;
  }

  // An object of the level with its record values from 7 on, set up by
  // type and active.
  cActor* object(jint type, jint id, jint x, jint y, std::initializer_list<jint> params) {
    cActor* a = add(type, id, x, y, 0, params);
    EXPECT_NE(a, nullptr);
    if (!a) return nullptr;
    a->initByType();
    a->activate();
    return a;
  }

  // The actors of a type in the actor table, in table order.
  static std::vector<cActor*> actorsOfType(jint type) {
    std::vector<cActor*> out;
    for (jint i = 0; i < cGame::s_actorCount; ++i) {
      auto* a = static_cast<cActor*>(cGame::s_actors->get(i));
      if (a && a->m_type == type) out.push_back(a);
    }
    return out;
  }

  // The hero at (x, y) px, standing or in the air, with a vertical speed
  // in px/s, still, its standing box and the world box at the new place.
  void heroAt(jint x, jint y, jint velYPx, bool onGround) {
    hero->m_x = x * kPx;
    hero->m_y = y * kPx;
    hero->m_velY = velYPx * kPx;
    if (onGround) {
      hero->setFlags(cActor::kFlagStands);
      hero->m_groundId = floor->m_id;
    } else {
      hero->m_groundId = -1;
    }
    hero->m_moveX = 0;
    hero->m_moveY = 0;
    setBoxPx(hero, -20, -90, 20, 0);
  }

  // Plays the effect's animation to its end (at most 200 ticks).
  static void finishAnim(cActor* a) {
    for (int i = 0; i < 200 && !a->m_anim->isAnimDone(); ++i) a->m_anim->update(cGame::s_frameMs);
    ASSERT_TRUE(a->m_anim->isAnimDone());
  }
};

// ------------------------------------------------------------ water zone

// The zone at (2000, 1000): top edge 1900..2100 at y 800, bottom edge
// 1900..2100 at y 1050 (record values 7..13).
TEST_F(LevelObjectTest, WaterZoneThrowsOnClockZeroThenEvery2000MsAboveTheTopEdge) {
  cActor* zone = object(6, 10, 2000, 1000, {-100, -200, 100, 0, -100, 50, 100});
  ASSERT_NE(zone, nullptr);
  std::vector<jint> throwsAt;
  jint clock = 0;
  for (int step = 0; step <= 100; ++step) {
    const size_t before = actorsOfType(58).size();
    zone->m_stateTime = step == 0 ? 0 : zone->m_stateTime + cGame::s_frameMs;
    zone->updateWaterZone();
    if (actorsOfType(58).size() > before) throwsAt.push_back(clock);
    clock += cGame::s_frameMs;
  }
  EXPECT_EQ(throwsAt, (std::vector<jint>{0, 2000, 4000}));

  for (cActor* t : actorsOfType(58)) {
    EXPECT_EQ(t->m_y, 760 * kPx);  // 40 px above the top edge
    EXPECT_GE(t->m_x, 1900 * kPx);
    EXPECT_LT(t->m_x, 2100 * kPx);
    EXPECT_EQ(t->m_velY, -700 * kPx);
    EXPECT_EQ(t->m_link, zone);
    EXPECT_FALSE(t->hasFlag(cActor::kFlagStands));
  }
}

TEST_F(LevelObjectTest, ThrownObjectSinksInItsZoneAndFallsFreelyBelowIt) {
  cActor* zone = object(6, 10, 2000, 1000, {-100, -200, 100, 0, -100, 50, 100});
  ASSERT_NE(zone, nullptr);
  zone->m_stateTime = 0;
  zone->updateWaterZone();
  std::vector<cActor*> thrown = actorsOfType(58);
  ASSERT_EQ(thrown.size(), 1u);
  cActor* t = thrown[0];
  t->m_groundId = -1;

  t->m_y = 760 * kPx;  // above the water: untouched
  t->updateThrownObject();
  EXPECT_EQ(t->m_velY, -700 * kPx);

  t->m_y = 900 * kPx;  // back in the water
  t->updateThrownObject();
  EXPECT_EQ(t->m_velY, 120 * kPx);
  EXPECT_FALSE(t->hasFlag(cActor::kFlagGravity));
  EXPECT_EQ(t->m_link, zone);

  t->m_y = 1051 * kPx;  // past the bottom edge
  t->updateThrownObject();
  EXPECT_TRUE(t->hasFlag(cActor::kFlagGravity));
  EXPECT_TRUE(t->hasFlag(cActor::kFlagStands));
  EXPECT_EQ(t->m_link, nullptr);
}

TEST_F(LevelObjectTest, WaterZoneTellsTheHeroInsideItAndStopsItRisingOutOfIt) {
  struct Case {
    const char* what;
    std::initializer_list<jint> record;  // values 7..13
    jint heroY;
    jint velY;
    bool inWater;
    jint velYAfter;
  };
  const Case cases[] = {
      {"inside", {-100, -200, 100, 0, -100, 50, 100}, 1000, 0, true, 0},
      {"rising with the head above the surface", {-100, -200, 100, 0, -100, 50, 100}, 850, -100, true, 0},
      {"rising below the surface", {-100, -200, 100, 0, -100, 50, 100}, 1000, -100, true, -100},
      {"above the zone", {-100, -200, 100, 0, -100, 50, 100}, 790, -100, false, -100},
      {"more than 90 px below it", {-100, -200, 100, 0, -100, 50, 100}, 1141, 0, false, 0},
      {"left of the bottom edge", {-100, -200, 100, 0, 10, 50, 100}, 1000, 0, false, 0},
      // Top and bottom edge at one height: no slope to divide by.
      {"flat zone", {-100, 30, 100, 0, -100, 30, 100}, 1080, -100, false, -100},
  };
  jint id = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cActor* zone = object(6, id++, 2000, 1000, c.record);
    ASSERT_NE(zone, nullptr);
    zone->m_stateTime = 100;  // no thrown object on this step
    heroAt(2000, c.heroY, c.velY, false);
    hero->clearFlags(cActor::kFlagInWater);
    zone->updateWaterZone();
    EXPECT_EQ(hero->hasFlag(cActor::kFlagInWater), c.inWater);
    EXPECT_EQ(hero->m_velY, c.velYAfter * kPx);
    zone->deactivate(true);
  }
}

// ---------------------------------------------------------- race obstacle

TEST_F(LevelObjectTest, RaceObstacleSparesProtectedRacersAndBurstsOnlyOnTheCraft) {
  struct Case {
    const char* what;
    jint racerType;
    jint protection;  // craft parameter 2, rival parameter 0
    bool hit;
    bool bursts;
  };
  const Case cases[] = {
      {"craft", 14, 0, true, true},
      {"shielded craft", 14, 1000, false, false},
      {"rival", 21, 0, true, false},
      {"boosting rival", 21, 3000, false, false},
  };
  installSpriteForType(19);
  jint id = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cGame::s_altPlayer = nullptr;
    cGame::s_type21Actor = nullptr;
    cActor* racer = object(c.racerType, id++, 2000, 900, {});
    ASSERT_NE(racer, nullptr);
    setBoxPx(racer, -20, -20, 20, 20);
    (*racer->m_params)[c.racerType == 14 ? 2 : 0] = c.protection;
    cActor* obstacle = object(19, id++, 2000, 900, {});
    ASSERT_NE(obstacle, nullptr);
    const size_t effects = actorsOfType(61).size();
    cActor::s_lastHit = nullptr;
    obstacle->updateObstacle();
    EXPECT_EQ(cActor::s_lastHit == racer, c.hit);
    EXPECT_EQ(obstacle->m_state == cActor::kStateRemoved, c.bursts);
    // Three flying pieces and one flash.
    EXPECT_EQ(actorsOfType(61).size() - effects, c.bursts ? 4u : 0u);
    if (c.bursts) {
      std::vector<cActor*> fx = actorsOfType(61);
      for (size_t k = fx.size() - 4; k < fx.size() - 1; ++k) {
        EXPECT_GE(std::abs(fx[k]->m_velX), 1000 * kPx);
        EXPECT_LT(std::abs(fx[k]->m_velX), 2000 * kPx);
      }
    }
    racer->deactivate(true);
    if (obstacle->m_state != cActor::kStateRemoved) obstacle->deactivate(true);
  }
}

// ------------------------------------------------------------------ doors

// Door record values 7..18: 11 destination door, 12 camera zone, 13
// disabled, 14 reduced mode, 15 and 16 destination, 18 level end.

TEST_F(LevelObjectTest, DisabledDoorNeverTeleports) {
  cActor* door = object(18, 10, 2000, 1000, {0, 0, 0, 0, 0, 0, 1, 0, 3000, 1000, 0, -1});
  ASSERT_NE(door, nullptr);
  setBoxPx(door, -30, -100, 30, 0);
  for (int i = 0; i < 50; ++i) {
    heroAt(2000, 990, 100, false);
    door->updateDoor();
  }
  EXPECT_EQ(cActor::s_doorEffect, nullptr);
  EXPECT_EQ(hero->m_x, 2000 * kPx);
  EXPECT_FALSE(hero->hasFlag(cActor::kFlagHeldInactive));
}

TEST_F(LevelObjectTest, DoorNeedsAFallingHeroAndEndsTheLevelAfterTheEntryAnimation) {
  // A destination as well (a door is usable only with one or r18 = -1).
  cActor* door = object(18, 10, 2000, 1000, {0, 0, 0, 0, 0, 0, 0, 0, 3000, 1000, 0, 0});
  ASSERT_NE(door, nullptr);
  setBoxPx(door, -30, -100, 30, 0);
  cGame::s_stateChangeRequested = 0;
  cGame::s_pauseRequested = 0;

  // Standing or rising into the door does nothing.
  heroAt(2000, 1000, 0, true);
  door->updateDoor();
  heroAt(2000, 990, -100, false);
  door->updateDoor();
  EXPECT_EQ(cActor::s_doorEffect, nullptr);

  heroAt(2000, 990, 100, false);
  door->updateDoor();
  cActor* effect = cActor::s_doorEffect;
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->m_anim->m_anim, 3);
  EXPECT_TRUE(hero->hasFlag(cActor::kFlagHeldInactive));
  EXPECT_TRUE(effect->hasFlag(cActor::kFlagAlwaysActive));

  // While animation 3 plays the level goes on.
  for (int i = 0; i < 3; ++i) {
    effect->m_anim->update(cGame::s_frameMs);
    door->updateDoor();
  }
  EXPECT_FALSE(cGame::s_stateChangeRequested);

  finishAnim(effect);
  effect->updateEffect();  // animation 3 done: the effect stays
  EXPECT_EQ(cActor::s_doorEffect, effect);
  door->updateDoor();
  EXPECT_TRUE(cGame::s_stateChangeRequested);
  EXPECT_EQ(cGame::s_nextState, 19);
  EXPECT_TRUE(cGame::s_pauseRequested);
  EXPECT_TRUE(door->hasFlag(cActor::kFlagHidden));
  EXPECT_EQ(hero->m_x, 2000 * kPx);
}

TEST_F(LevelObjectTest, DoorTakesTheHeroToItsPartnerWhichWaitsUntilTheHeroLeavesIt) {
  cActor* a = object(18, 10, 2000, 1000, {0, 0, 0, 0, 11, 0, 0, 0, 0, 0, 0, -1});
  cActor* b = object(18, 11, 2200, 1000, {0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, -1});
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  setBoxPx(a, -30, -100, 30, 0);
  setBoxPx(b, -30, -100, 30, 0);

  heroAt(2000, 990, 100, false);
  a->updateDoor();
  cActor* effect = cActor::s_doorEffect;
  ASSERT_NE(effect, nullptr);
  finishAnim(effect);
  a->updateDoor();
  EXPECT_EQ(hero->m_x, 2200 * kPx);
  EXPECT_EQ(hero->m_y, 1000 * kPx);
  EXPECT_EQ(effect->m_x, 2200 * kPx);
  EXPECT_EQ(effect->m_anim->m_anim, 4);
  EXPECT_EQ(hero->m_state, 0);

  // Animation 4 ends the transition: the hero is free again.
  finishAnim(effect);
  effect->updateEffect();
  EXPECT_EQ(cActor::s_doorEffect, nullptr);
  EXPECT_EQ(effect->m_state, cActor::kStateRemoved);
  EXPECT_FALSE(hero->hasFlag(cActor::kFlagHeldInactive));

  // Falling in the door it arrived at does nothing until it has left it.
  for (int i = 0; i < 5; ++i) {
    heroAt(2200, 990, 100, false);
    b->updateDoor();
  }
  EXPECT_EQ(cActor::s_doorEffect, nullptr);
  heroAt(2400, 990, 100, false);
  b->updateDoor();
  heroAt(2200, 990, 100, false);
  b->updateDoor();
  EXPECT_NE(cActor::s_doorEffect, nullptr);
}

TEST_F(LevelObjectTest, DoorHandsTheCameraToTheZoneOfItsDestination) {
  // Door 10 in camera zone 20 leads to door 11 in zone 21 (record value 12).
  cActor* a = object(18, 10, 2000, 1000, {0, 0, 0, 0, 11, 20, 0, 0, 0, 0, 0, -1});
  cActor* b = object(18, 11, 2600, 1000, {0, 0, 0, 0, 10, 21, 0, 0, 0, 0, 0, -1});
  cActor* zoneA = object(11, 20, 2000, 1000, {});
  cActor* zoneB = add(11, 21, 2600, 1000, 0, {});
  ASSERT_TRUE(a && b && zoneA && zoneB);
  zoneB->initByType();
  setBoxPx(a, -30, -100, 30, 0);
  setBoxPx(b, -30, -100, 30, 0);
  setBoxPx(zoneA, -200, -200, 200, 200);
  setBoxPx(zoneB, -200, -200, 200, 200);
  // The camera may go anywhere in a 4000 x 2000 px world.
  cGame::s_cameraMaxX = 4000 - 640;
  cGame::s_cameraMaxY = 2000 - 480;
  cGame::s_cameraActor = hero;
  zoneA->updateCameraZone();
  ASSERT_EQ(cGame::s_cameraZone, zoneA);

  heroAt(2000, 990, 100, false);
  a->updateDoor();
  ASSERT_NE(cActor::s_doorEffect, nullptr);
  finishAnim(cActor::s_doorEffect);
  a->updateDoor();
  EXPECT_EQ(hero->m_x, 2600 * kPx);
  EXPECT_EQ(cGame::s_cameraZone, zoneB);
  // The camera has jumped to the hero.
  EXPECT_LE(cGame::s_cameraX, 2600);
  EXPECT_GE(cGame::s_cameraX + 640, 2600);
  EXPECT_TRUE(zoneB->hasFlag(cActor::kFlagActive));
  EXPECT_EQ(zoneA->m_state, 0);
}

// ------------------------------------------------------------------ waves

TEST_F(LevelObjectTest, WaveTriggerRunsOneSequenceOfSixWavesOf17Hazards) {
  // Zone (-50, -150) px from the trigger, 100 x 200 px: the hero is in it.
  cActor* trigger = object(35, 10, 2000, 1000, {-50, -150, 100, 200});
  cActor* other = object(35, 11, 2000, 1000, {-50, -150, 100, 200});
  ASSERT_NE(trigger, nullptr);
  ASSERT_NE(other, nullptr);
  auto run = [](cActor* a, void (cActor::*routine)()) {
    a->updateStateClock();
    (a->*routine)();
  };
  run(trigger, &cActor::updateWaveTrigger);
  run(trigger, &cActor::updateWaveTrigger);
  EXPECT_EQ(trigger->m_state, 246);
  EXPECT_TRUE(cActor::s_waveRunning);
  // A second trigger does not start while a sequence runs.
  for (int i = 0; i < 3; ++i) run(other, &cActor::updateWaveTrigger);
  EXPECT_EQ(other->m_state, 245);

  run(trigger, &cActor::updateWaveTrigger);
  std::vector<cActor*> droppers = actorsOfType(63);
  ASSERT_EQ(droppers.size(), 1u);
  cActor* w = droppers[0];
  EXPECT_EQ(w->m_state, 255);

  // The waves: 17 hazards each at the top of the view, 40 px apart, even
  // waves from the right edge leftwards, odd ones from the left edge.
  std::vector<std::vector<jint>> waves;
  size_t seen = 0;
  for (int i = 0; i < 2000 && w->m_state != cActor::kStateRemoved; ++i) {
    const jint wave = (*w->m_params)[0];
    run(w, &cActor::updateWaveDropper);
    run(trigger, &cActor::updateWaveTrigger);
    std::vector<cActor*> hazards = actorsOfType(64);
    for (; seen < hazards.size(); ++seen) {
      if (size_t(wave) >= waves.size()) waves.resize(size_t(wave) + 1);
      EXPECT_EQ(hazards[seen]->m_y, 600 * kPx);
      waves[size_t(wave)].push_back(hazards[seen]->m_x / kPx);
    }
  }
  ASSERT_EQ(waves.size(), 6u);
  for (size_t k = 0; k < waves.size(); ++k) {
    SCOPED_TRACE(k);
    ASSERT_EQ(waves[k].size(), 17u);
    for (size_t j = 0; j < 17; ++j) {
      const jint expected = k % 2 == 0 ? 2320 - 40 * jint(j) : 1680 + 40 * jint(j);
      EXPECT_EQ(waves[k][j], expected);
    }
  }
  EXPECT_EQ(w->m_state, cActor::kStateRemoved);
  EXPECT_FALSE(cActor::s_waveRunning);
  // The first trigger has had its sequence; the second may start one now.
  // (The finished dropper has left the actor table.)
  for (int i = 0; i < 5; ++i) run(trigger, &cActor::updateWaveTrigger);
  EXPECT_TRUE(actorsOfType(63).empty());
  EXPECT_FALSE(cActor::s_waveRunning);
  run(other, &cActor::updateWaveTrigger);
  EXPECT_EQ(other->m_state, 246);
}

TEST_F(LevelObjectTest, LevelResetEndsTheWaveSequenceFlag) {
  cActor::s_waveRunning = 1;
  cGame::resetLevelState(1);
  EXPECT_FALSE(cActor::s_waveRunning);
}

TEST_F(LevelObjectTest, WaveStartsAtTheViewEdgeOfTheMomentItStarts) {
  cActor* w = cActor::spawn(63, -1, 0, 0);
  ASSERT_NE(w, nullptr);
  w->m_params = IntArray::create(4);
  w->setBehaviourState(255);
  cGame::s_cameraX = 500;
  w->updateWaveDropper();
  EXPECT_EQ(w->m_state, 254);
  EXPECT_EQ((*w->m_params)[2], (500 + 640) * kPx);

  // Wave 1 waits 700 ms, then starts from the left edge where the view is
  // by then.
  (*w->m_params)[0] = 1;
  w->setBehaviourState(255);
  cGame::s_cameraX = 800;
  w->m_stateTime = 650;
  w->updateWaveDropper();
  EXPECT_EQ(w->m_state, 255);
  w->m_stateTime = 700;
  w->updateWaveDropper();
  EXPECT_EQ(w->m_state, 254);
  EXPECT_EQ((*w->m_params)[2], 800 * kPx);
}

// --------------------------------------------------------------- droppers

TEST_F(LevelObjectTest, DropperMarchesItsDropsSidewaysThenPauses) {
  // Subtype 1: r7 = 120 px, r10 = 100 ms between drops, r11 = 500 ms pause.
  cActor* dropper = object(24, 10, 2000, 900, {120, 0, 1, 100, 500});
  ASSERT_NE(dropper, nullptr);
  std::vector<std::pair<int, jint>> drops;  // step, offset in px
  size_t seen = 0;
  for (int step = 0; step < 20; ++step) {
    dropper->updateDropper();
    std::vector<cActor*> all = actorsOfType(24);
    for (; seen < all.size(); ++seen) {
      if (all[seen] == dropper) continue;
      EXPECT_EQ(all[seen]->m_state, 224);
      EXPECT_EQ(all[seen]->m_y, 900 * kPx);
      drops.emplace_back(step, all[seen]->m_x / kPx - 2000);
    }
  }
  EXPECT_EQ(drops, (std::vector<std::pair<int, jint>>{{0, 0}, {2, 40}, {4, 80}, {14, 0}, {16, 40}, {18, 80}}));
}

TEST_F(LevelObjectTest, SpanDropperDropsPairsRisingUntilItsHeightThenWaitsAgain) {
  // Subtype 2 at (2000, 1000): span 200 px, pairs up to r8 = -80 px, 100 ms
  // between pairs, no wait before the first.
  cActor* dropper = object(24, 10, 2000, 1000, {200, -80, 2, 100, 0});
  ASSERT_NE(dropper, nullptr);
  dropper->updateDropper();
  ASSERT_EQ(dropper->m_state, 216);
  heroAt(2000, 990, 0, true);  // on the span's left end: not inside
  dropper->updateDropper();
  EXPECT_EQ(dropper->m_state, 216);
  heroAt(2050, 990, 0, true);
  dropper->updateDropper();
  ASSERT_EQ(dropper->m_state, 217);

  std::vector<std::pair<jint, jint>> drops;  // px
  size_t seen = 0;
  for (int i = 0; i < 6 && dropper->m_state == 217; ++i) {
    dropper->updateDropper();
    std::vector<cActor*> all = actorsOfType(24);
    for (; seen < all.size(); ++seen)
      if (all[seen] != dropper) drops.emplace_back(all[seen]->m_x / kPx, all[seen]->m_y / kPx);
  }
  EXPECT_EQ(drops, (std::vector<std::pair<jint, jint>>{{2090, 1000}, {2110, 1000}, {2090, 960}, {2110, 960}}));
  EXPECT_EQ(dropper->m_state, 216);
}

TEST_F(LevelObjectTest, RollingDropperStartsWithTheHeroInItsRectangleEitherWayRound) {
  struct Case {
    jint r7, r8;  // the rectangle's far corner from the dropper, px
    jint heroX, heroY;
    bool starts;
  };
  const Case cases[] = {
      {200, 100, 2100, 1050, true},  {-200, -100, 1900, 950, true}, {-200, 100, 1900, 1050, true},
      {200, 100, 1900, 1050, false}, {200, 100, 2100, 1100, false},  // on the edge: not strictly inside
  };
  jint id = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.r7 << ", " << c.r8 << " hero " << c.heroX << ", " << c.heroY);
    cActor* dropper = object(24, id++, 2000, 1000, {c.r7, c.r8, 3, 100, 200});
    ASSERT_NE(dropper, nullptr);
    dropper->updateDropper();
    ASSERT_EQ(dropper->m_state, 218);
    heroAt(c.heroX, c.heroY, 0, true);
    const size_t before = actorsOfType(24).size();
    dropper->updateDropper();
    EXPECT_EQ(dropper->m_state == 219, c.starts);
    EXPECT_EQ(actorsOfType(24).size() - before, c.starts ? 1u : 0u);
    if (c.starts) {
      EXPECT_EQ(actorsOfType(24).back()->m_state, 226);  // harmless
      EXPECT_TRUE(dropper->hasFlag(cActor::kFlagAlwaysActive));
      // After r11 ms it rolls towards the rectangle's side at 320 px/s.
      for (int i = 0; i < 4; ++i) dropper->updateDropper();
      EXPECT_EQ(dropper->m_state, 220);
      EXPECT_EQ(dropper->m_velX, (c.r7 < 1 ? -320 : 320) * kPx);
    }
    dropper->deactivate(true);
  }
}

TEST_F(LevelObjectTest, DropsHurtOnlyInTheirHarmfulPart) {
  struct Case {
    jint state;
    jint frame;  // of animation 3 (four frames)
    bool hurts;
  };
  const Case cases[] = {{226, 0, false}, {224, 2, true}, {224, 3, false}, {225, 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " frame " << c.frame);
    cActor* drop = cActor::spawn(24, 22, 2000 * kPx, 950 * kPx);
    ASSERT_NE(drop, nullptr);
    drop->setBehaviourState(c.state);
    drop->m_anim->m_anim = 3;
    drop->m_anim->m_frame = c.frame;
    drop->m_anim->m_done = 0;
    hero->m_energy = 100;
    hero->m_invulnerableTime = -1;
    cActor::s_tempActor = nullptr;
    drop->updateDropper();
    EXPECT_EQ(cActor::s_tempActor == hero, c.hurts);
    drop->deactivate(true);
  }
}

// ---------------------------------------------------------- special shot

TEST_F(LevelObjectTest, DiagonalBeamHitsPaintedTargetsAlongItsLineAheadOfTheHero) {
  struct Case {
    const char* what;
    jint anim;  // 1 rises, 3 falls
    bool mirrored;
    jint dx, dy;  // target centre from the effect, px
    jint type;
    std::vector<jint> damage;
  };
  const Case cases[] = {
      {"up-right, rising beam", 1, false, 100, -100, 4, {300}},
      {"far up-right", 1, false, 300, -300, 4, {300}},
      {"type 32 takes less", 1, false, 100, -100, 32, {50}},
      {"down-right, rising beam", 1, false, 100, 100, 4, {}},
      {"down-right, falling beam", 3, false, 100, 100, 4, {300}},
      {"behind the hero", 1, false, -100, -100, 4, {}},
      {"up-left, mirrored", 1, true, -100, -100, 4, {300}},
      {"not a target type", 1, false, 100, -100, 7, {}},
  };
  const jint ex = 2000, ey = 950;
  jint id = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* t = newObject<Target>(cActor::kClassId);
    ASSERT_TRUE(t && t->init());
    cActor* made = cActor::finishCreate(t, true, "target", c.type, cActor::kListAll,
                                        record(c.type, id++, ex + c.dx, ey + c.dy));
    ASSERT_EQ(made, t);
    addToTable(t);
    setBoxPx(t, -10, -10, 10, 10);
    cActor::clearList(cActor::kListPaint);
    t->insertIntoList(cActor::kListPaint);

    cActor* shot = cActor::spawn(61, 13, ex * kPx, ey * kPx);
    ASSERT_NE(shot, nullptr);
    shot->m_anim->setAnim(c.anim, -1);
    shot->setFlipX(c.mirrored);
    shot->insertIntoList(cActor::kListPaint);
    cHero::s_shotEffect = shot;
    shot->updateEffect();
    EXPECT_EQ(t->damage, c.damage);
    EXPECT_EQ(cHero::s_shotEffect, shot);
    shot->deactivate(true);
    t->deactivate(true);
  }
  cHero::s_shotEffect = nullptr;
}

TEST_F(LevelObjectTest, SmallEffectsRiseStopAndSwayByTheirAnimation) {
  struct Case {
    const char* what;
    jint anim;
    jint clock;
    bool onGround;
    jint velX, velY;  // px/s after the step; velX -1 for "not tested"
    jint animAfter;
  };
  const Case cases[] = {
      {"7 on the ground rises", 7, 50, true, -1, -100, 7},
      {"7 in the air goes on", 7, 50, false, 55, 0, 7},
      {"8 before 200 ms", 8, 150, false, 55, 0, 8},
      {"8 after 200 ms stops", 8, 200, false, 0, 0, 8},
      {"9 at 400 ms turns into 10", 9, 400, false, 100, 0, 10},
      {"15, first quarter: right", 15, 50, false, 100, 0, 15},
      {"15, second quarter: left", 15, 150, false, -100, 0, 15},
      {"15, third quarter: left", 15, 250, false, -100, 0, 15},
      {"15, fourth quarter: right", 15, 350, false, 100, 0, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cActor* e = cActor::spawn(61, 13, 2000 * kPx, 950 * kPx);
    ASSERT_NE(e, nullptr);
    e->m_anim->setAnim(c.anim, -1);
    e->m_stateTime = c.clock;
    e->m_velX = 55 * kPx;
    e->m_velY = 0;
    if (c.onGround) {
      e->setFlags(cActor::kFlagStands);
      e->m_groundId = floor->m_id;
    }
    e->updateEffect();
    if (c.velX != -1) {
      EXPECT_EQ(e->m_velX, c.velX * kPx);
    }
    EXPECT_EQ(e->m_velY, c.velY * kPx);
    EXPECT_EQ(e->m_anim->m_anim, c.animAfter);
    if (c.onGround) {
      // 0 to 100 px/s against the facing direction (the effect faces right).
      EXPECT_FALSE(e->hasFlag(cActor::kFlagStands));
      EXPECT_LE(e->m_velX, 0);
      EXPECT_GE(e->m_velX, -100 * kPx);
    }
    e->deactivate(true);
  }
}

TEST_F(LevelObjectTest, FinishedEffectIsRemovedAndNoLongerTheHerosShot) {
  cActor* shot = cActor::spawn(61, 13, 2000 * kPx, 950 * kPx);
  ASSERT_NE(shot, nullptr);
  shot->m_anim->setAnim(0, 1);
  cHero::s_shotEffect = shot;
  finishAnim(shot);
  shot->updateEffect();
  EXPECT_EQ(shot->m_state, cActor::kStateRemoved);
  EXPECT_EQ(cHero::s_shotEffect, nullptr);
}

// ---------------------------------------------------------- line platform

// The platform hangs at (2000, 920) px, box (-40, -20)..(40, 0): the
// standing hero's top corners (y 910) lie in it.
TEST_F(LevelObjectTest, LinePlatformStartsWhenMountedOnlyOnASlopedLine) {
  struct Case {
    const char* what;
    std::initializer_list<jint> line;  // values 7..10
    jint state;
  };
  const Case cases[] = {
      {"horizontal", {0, 0, 200, 0}, 0},
      {"sloped", {0, 0, 200, 100}, 157},
  };
  jint id = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hero->m_link = nullptr;
    hero->setBehaviourState(0);
    heroAt(2000, 1000, 0, true);
    cActor* platform = object(7, id++, 2000, 920, c.line);
    ASSERT_NE(platform, nullptr);
    setBoxPx(platform, -40, -20, 40, 0);
    platform->updateLinePlatform();
    EXPECT_EQ(hero->m_link, platform);
    EXPECT_EQ(hero->m_state, 135);
    EXPECT_EQ(platform->m_state, c.state);
    platform->deactivate(true);
  }
}

TEST_F(LevelObjectTest, SlopedPlatformFinishesAtTheEndOfItsLine) {
  cActor* platform = object(7, 10, 2000, 920, {0, 0, 200, 100});
  ASSERT_NE(platform, nullptr);
  platform->setBehaviourState(157);
  hero->m_link = platform;  // already carried
  platform->m_velX = 1000 * kPx;
  platform->m_velY = 1000 * kPx;
  platform->m_x = 2100 * kPx;
  platform->updateLinePlatform();
  EXPECT_EQ(platform->m_state, 157);
  EXPECT_EQ(platform->m_y, 970 * kPx);  // on the line, halfway
  // Clamped to 300 px/s along the line.
  EXPECT_LE(std::abs(platform->m_velX), 300 * kPx);
  EXPECT_LE(std::abs(platform->m_velY), 300 * kPx);
  platform->m_x = 2200 * kPx;
  platform->updateLinePlatform();
  EXPECT_EQ(platform->m_state, 159);
}

TEST_F(LevelObjectTest, PushedPlatformStopsWhenBrakedAndFinishesOffItsLine) {
  struct Case {
    const char* what;
    jint x;  // px when the push is over
    jint state;
  };
  // A push from the hero facing right: leftwards at 400 px/s, braking.
  const Case cases[] = {{"braked on the line", 2100, 156}, {"pushed past the start", 1990, 159}};
  jint id = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hero->m_link = nullptr;
    hero->setFlipX(false);
    cHero::s_target = nullptr;
    cActor* platform = object(7, id++, 2000, 920, {0, 0, 200, 0});
    ASSERT_NE(platform, nullptr);
    platform->handleMessage(hero, 102, 0, 0, 0);
    ASSERT_EQ(platform->m_state, 158);
    ASSERT_LT(platform->m_velX, 0);
    platform->m_x = c.x * kPx;
    for (int i = 0; i < 100 && platform->m_state == 158; ++i) {
      platform->accelerateX(platform->m_accelX);
      platform->updateLinePlatform();
    }
    EXPECT_EQ(platform->m_state, c.state);
    platform->deactivate(true);
  }
}

// ---------------------------------------------------------- refill station

TEST_F(LevelObjectTest, RefillStationHoldsItsSubmarineThenBursts) {
  cActor* station = object(40, 10, 2000, 900, {30});
  cActor* sub = object(36, 11, 1500, 900, {});
  ASSERT_TRUE(station && sub);
  station->updateRefillStation();
  EXPECT_EQ(station->m_state, 262);

  // Taken by the submarine's touch: held in the refill state each step.
  station->setBehaviourState(263);
  station->m_link = sub;
  sub->setBehaviourState(142);
  station->updateRefillStation();
  EXPECT_EQ(sub->m_state, 143);

  station->setBehaviourState(264);
  const size_t effects = actorsOfType(61).size();
  station->updateRefillStation();
  EXPECT_EQ(station->m_state, cActor::kStateRemoved);
  EXPECT_GE(actorsOfType(61).size(), effects + 1);
}

// ---------------------------------------------------------------- carrier

TEST_F(LevelObjectTest, CarrierTakesOnlyAFallingHero) {
  struct Case {
    const char* what;
    jint velY;
    bool onGround;
    bool boards;
  };
  const Case cases[] = {
      {"walking into it", 0, true, false},
      {"jumping up through it", -200, false, false},
      {"falling onto it", 100, false, true},
  };
  jint id = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hero->m_link = nullptr;
    hero->setBehaviourState(0);
    hero->setFlipX(false);
    cActor* carrier = object(42, id++, 2000, 1000, {-100, -500});
    ASSERT_NE(carrier, nullptr);
    setBoxPx(carrier, -40, -20, 40, 0);
    carrier->setBehaviourState(278);
    heroAt(2000, 1000, c.velY, c.onGround);
    carrier->updateCarrier();
    EXPECT_EQ(carrier->m_state == 279, c.boards);
    EXPECT_EQ(hero->m_link == carrier, c.boards);
    EXPECT_EQ(carrier->m_link == hero, c.boards);
    EXPECT_EQ(hero->m_state == 138, c.boards);
    if (c.boards) {
      EXPECT_TRUE(hero->isMirrored());
      EXPECT_EQ(carrier->m_velX, -300 * kPx);
    }
    carrier->deactivate(true);
  }
}

TEST_F(LevelObjectTest, CarrierSetsItsRiderDownAtItsMark) {
  installSpriteForType(42);
  cActor* carrier = object(42, 10, 2000, 1000, {-100, -150});
  ASSERT_NE(carrier, nullptr);
  setBoxPx(carrier, -40, -20, 40, 0);
  carrier->setBehaviourState(278);
  heroAt(2000, 1000, 100, false);
  carrier->updateCarrier();
  ASSERT_EQ(carrier->m_state, 279);

  carrier->m_x = 1900 * kPx;  // past r7, not yet at r8
  carrier->updateCarrier();
  EXPECT_EQ(hero->m_x, 1900 * kPx);
  EXPECT_EQ(carrier->m_state, 279);

  carrier->m_x = 1850 * kPx;
  carrier->updateCarrier();
  EXPECT_EQ(carrier->m_state, 281);
  EXPECT_EQ(carrier->m_velX, 600 * kPx);
  EXPECT_TRUE(carrier->isMirrored());
  EXPECT_FALSE(hero->isMirrored());
  EXPECT_EQ(hero->m_state, 0);
  EXPECT_EQ(hero->m_link, nullptr);
}

}  // namespace
