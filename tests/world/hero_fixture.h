// The hero on a small fixture level, for the hero's tests.
//
// The level (world pixels; record positions are unsigned): a floor shape
// from (0, 1000) to (4000, 1000), active like every shape the activation
// keeps in play; level 2 (no special level rules), no camera zone, a world
// 2000 px high, a 640 x 480 view with its top-left corner at (1680, 600).
// The hero (type 1, id 1) stands at kStartX, kStartY = (2000, 1000) facing
// right in state 0, active, behaviour table 0,
// energy 100 of 100, its box the standing box (-20, -90)..(20, 0) px.
//
// The hero's sprite (level sprite slot 0) has the 64 animations the hero
// plays, each of three animation frames of one time unit (62 ms), so a
// row played once ends after five ticks of 50 ms. Frame 0 is the body,
// collision rectangle 0 = (-20, -90, 40, 90); frame 1, shown by the
// swing, whip and shot animations (40, 11-20, 30-39, 45-49), adds
// rectangle 0 = (0, -80, 120, 40) in front of the hero and rectangle 1 =
// (100, -70, 10, 10) at the whip's tip.
//
// Keys: hold() names the game keys down from the next frame on; step()
// turns them into the frame states the game reads (1 on the first frame
// down, counting while held, negative on the frame of release), advances
// the frame counter and runs one world step of the actors (the update
// pass over list 3, then their animation).
#pragma once
#include <algorithm>
#include <initializer_list>
#include <set>
#include <vector>

#include "gamelib/keys.h"
#include "world/shape_fixture.h"

class HeroTest : public ShapeTest {
 protected:
  static constexpr jint kPx = 256;
  static constexpr jint kHeroId = 1;
  static constexpr jint kStartX = 2000;
  static constexpr jint kStartY = 1000;

  void SetUp() override {
    ShapeTest::SetUp();
    cGame::s_keyState = ByteArray::create(cGame::kKeyCount);
    cGame::s_keyFrameState = ByteArray::create(cGame::kKeyCount);
    ASSERT_FALSE(isNullRef(cGame::s_keyFrameState.load()));
    m_held.clear();
    cGame::s_level = 2;
    cGame::s_realTimeLevel = 0;
    cGame::s_cameraZone = nullptr;
    cGame::s_worldHeight = 2000;
    cGame::s_frameCounter = 1;
    if (!isNullRef(cGame::s_viewRect) && cGame::s_viewRect->m_length >= 4) {
      (*cGame::s_viewRect)[0] = (kStartX - 320) * kPx;
      (*cGame::s_viewRect)[1] = (kStartY - 400) * kPx;
      (*cGame::s_viewRect)[2] = (kStartX + 320) * kPx;
      (*cGame::s_viewRect)[3] = (kStartY + 80) * kPx;
    }
    ASSERT_NE(installHeroSprite(), nullptr);
    hero = static_cast<cHero*>(add(1, kHeroId, kStartX, kStartY));
    ASSERT_NE(hero, nullptr);
    hero->initByType();
    hero->m_priority = TypePriorityTable::lookup(1);
    hero->m_behaviourTable = 0;
    hero->m_maxEnergy = 100;
    hero->m_energy = 100;
    hero->activate();
    hero->setBehaviourState(0);
    hero->setFlipX(false);
    setBoxPx(hero, -20, -90, 20, 0);
    floor = addShapeOwner({{0, kStartY}, {2 * kStartX, kStartY}});
    ASSERT_NE(floor, nullptr);
    floor->activate();
    // Settled on the floor (the landing's row ends) by steps without keys.
    for (int i = 0; i < 10 && !(hero->m_state == 0 && hero->isOnGround()); ++i) step();
    ASSERT_EQ(hero->m_state, 0);
    ASSERT_TRUE(hero->isOnGround());
  }

  void TearDown() override {
    cGame::s_keyState = nullptr;
    cGame::s_keyFrameState = nullptr;
    ShapeTest::TearDown();
  }

  // ------------------------------------------------------------- keys

  // The game keys down from the next frame on (the others up).
  void hold(std::initializer_list<jint> keys) { m_held = std::set<jint>(keys); }
  void hold(const std::vector<jint>& keys) { m_held = std::set<jint>(keys.begin(), keys.end()); }
  void release() { m_held.clear(); }

  // The frame states of the held keys: pressed (1) on the first frame,
  // counting up while held, minus the count on the frame of release.
  void applyKeys() {
    ByteArray* f = cGame::s_keyFrameState.load();
    for (jint k = 0; k < cGame::kKeyCount; ++k) {
      const jint old = Array::get8(f, k);
      jint now = 0;
      if (m_held.count(k))
        now = old > 0 ? std::min(old + 1, jint(cGame::kMaxHeldCount)) : 1;
      else if (old > 0)
        now = -old;
      Array::set8(f, k, jbyte(now));
    }
  }

  // One frame: the keys, the frame counter, the actors' world step.
  void step() {
    applyKeys();
    cGame::s_frameCounter += 1;
    cActor::updatePass(cActor::kListActive);
    cActor::animateList(cActor::kListActive);
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) step();
  }

  // Only the hero's update on the current key states (no motion).
  void updateOnly() {
    applyKeys();
    cGame::s_frameCounter += 1;
    hero->update();
  }

  // --------------------------------------------------------- queries

  bool facesLeft() const { return hero->isMirrored(); }
  // Velocities in whole px/s.
  jint velXPx() const { return hero->m_velX / kPx; }
  jint velYPx() const { return hero->m_velY / kPx; }

  // ---------------------------------------------------------- sprite

  static SpriteSource heroSpriteSource() {
    std::vector<uint8_t> pixels(16, 3);
    SpriteSource s = imageSprite({{4, 4}}, {pixels}, 0x1600);
    s.flags |= 0x8000 | 0x400;  // collision rectangles, 16-bit values
    s.frameModules = {{0, -2, -4, 0}};
    s.collisionRects = {{-20, -90, 40, 90}, {0, -80, 120, 40}, {100, -70, 10, 10}};
    SpriteFrame body;
    body.moduleCount = 1;
    body.firstModule = 0;
    body.rectCount = 1;
    body.box = {-2, -4, 4, 4};
    SpriteFrame reach = body;
    reach.rectCount = 2;
    // Frame 1's rectangles start at index 1 (the writer lists them frame
    // after frame).
    s.frames = {body, reach};
    for (int a = 0; a < 64; ++a) {
      const bool reaching = a == 40 || (a >= 11 && a <= 20) || (a >= 30 && a <= 39) || (a >= 45 && a <= 49);
      for (int k = 0; k < 3; ++k) s.animFrames.push_back({uint16_t(reaching ? 1 : 0), 1, 0, 0, 0});
      s.anims.push_back({3, int16_t(3 * a)});
    }
    return s;
  }
  static Bsprite* installHeroSprite() {
    Bsprite* s = loadSprite(heroSpriteSource());
    if (!s) return nullptr;
    s->buildModuleImages(0, 0, -1, -1);
    EXPECT_NE(cGame::s_levelSprites, nullptr);
    if (cGame::s_levelSprites) cGame::s_levelSprites->set(0, s);
    return s;
  }

  cHero* hero = nullptr;
  cActor* floor = nullptr;

 private:
  std::set<jint> m_held;
};
