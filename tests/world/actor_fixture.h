// A runtime for the world's tests: the real statics set-up (so the actor
// classes' statics, the hero's and the enemies' have their first values
// and are roots), the behaviour tables published in
// cGame::s_behaviourTables, an empty 650-entry actor table, the fixed
// tick (50 ms, factor 12), a test sprite made with the content kit's
// sprite writer, and helpers that make actors from records.
//
// The test sprite (palette of 16 opaque colours 0xFF100000 + i, images
// built for palette 0, collision rectangles):
//   modules   0: 4 x 4 image, pixel (x, y) = colour index 1 + x + 4 y (1..16
//                wraps to 0 at 16)
//             1: 8 x 6 image, every pixel colour index 2
//   frames    0: module 0 at (0, 0); box (0, 0, 4, 4); one collision
//                rectangle (0, 0, 4, 4)
//             1: module 1 at (-4, -6); box (-4, -6, 8, 6); collision
//                rectangle (-4, -6, 8, 6)
//             2: module 0 at (0, 0) and module 1 at (4, 0); box (0, 0,
//                12, 6); no collision rectangle
//   animation frames
//             0: frame 0, time 2, offset (0, 0)
//             1: frame 1, time 2, offset (3, -2)
//             2: frame 1, time 1, offset (0, 0), transform 1 (mirrored)
//             3: frame 2, time 3, offset (-5, 4), transform 2 (flipped)
//   animations
//             0: animation frames 0, 1 (two frames)
//             1: animation frame 2
//             2: animation frame 3
//             3: animation frames 0, 1, 2, 3
#pragma once
#include <cmath>
#include <initializer_list>
#include <vector>

#include "game/cgame.h"
#include "game/tables.h"
#include "gamelib/anim_player.h"
#include "gamelib/sprite_fixture.h"
#include "platform/clock.h"
#include "rooted.h"
#include "runtime/application.h"
#include "runtime/array.h"
#include "world/actor.h"
#include "world/enemy.h"
#include "world/game_world.h"
#include "world/hero.h"
#include "world/submarine.h"

class ActorTest : public SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    startRuntime();
    publishBehaviourTables();
    cGame::s_actors = ObjectArray::create(0, cGame::kActorTableSize);
    cGame::s_actorCount = 0;
    cGame::s_frameMs = cGame::kFixedFrameMs;
    cGame::s_frameFactor = cGame::kFixedFrameFactor;
    cGame::s_difficulty = 1;
  }

  // cGame::s_behaviourTables = the 31 tables of DBEHAVIOR, published by the
  // loading step that does it in the game.
  static void publishBehaviourTables() {
    cGame::publishBehaviourTables();
    ASSERT_NE(cGame::s_behaviourTables, nullptr);
  }

  // The game's quarter-wave cosine table (65 entries, 256 = 1.0), as the
  // maths pack supplies it; cGame::cos, sine and atan2 read it.
  static void installCosTable() {
    IntArray* t = IntArray::create(65);
    ASSERT_NE(t, nullptr);
    for (jint i = 0; i <= 64; ++i) (*t)[i] = jint(std::lround(256.0 * std::cos(M_PI / 2 * i / 64)));
    cGame::s_cosTable = t;
  }

  // ---------------------------------------------------------- records

  static ShortArray* record(std::initializer_list<jint> values) {
    ShortArray* r = ShortArray::create(jint(values.size()));
    EXPECT_NE(r, nullptr);
    if (!r) return nullptr;
    jint i = 0;
    for (jint v : values) (*r)[i++] = jshort(v);
    return r;
  }
  // A record of type, id, x, y (pixels), flags, extra flags, animation, then
  // the parameters from value 7 on.
  static ShortArray* record(jint type, jint id, jint x, jint y, jint flags = 0, jint extra = 0, jint anim = 0,
                            std::initializer_list<jint> params = {}) {
    std::vector<jint> v = {type, id, x, y, flags, extra, anim};
    v.insert(v.end(), params.begin(), params.end());
    ShortArray* r = ShortArray::create(jint(v.size()));
    EXPECT_NE(r, nullptr);
    if (!r) return nullptr;
    for (size_t i = 0; i < v.size(); ++i) (*r)[jint(i)] = jshort(v[i]);
    return r;
  }

  // ----------------------------------------------------------- actors

  // The actor of the record's type created as the level loader creates it
  // (type 1 cHero, type 36 cSubmarine, the enemy types cEnemy, any other
  // cActor), in list 1. Not in the actor table (see addToTable).
  static cActor* create(ShortArray* rec, jint list = cActor::kListAll) {
    const jint type = cActor::recordValueOf(rec, 0);
    switch (type) {
      case 1:
        return cHero::createFromRecord(type, list, rec);
      case 36:
        return cSubmarine::createFromRecord(type, list, rec);
      case 4: case 8: case 9: case 14: case 21: case 23: case 25: case 28: case 31: case 32: case 37:
      case 38: case 41: case 44: case 45: case 46: case 47: case 48: case 49: case 51: case 52: case 65:
        return cEnemy::createFromRecord(type, list, rec);
      default:
        return cActor::createFromRecord(type, list, rec);
    }
  }
  static cActor* create(jint type, jint id, jint x = 0, jint y = 0, jint flags = 0,
                        std::initializer_list<jint> params = {}) {
    return create(record(type, id, x, y, flags, 0, 0, params));
  }
  // Created, appended to the actor table (kept sorted) and, for types 1,
  // 14 and 21, kept where the level loader keeps them.
  static cActor* add(ShortArray* rec) {
    cActor* a = create(rec);
    if (!a) return nullptr;
    addToTable(a);
    return a;
  }
  static cActor* add(jint type, jint id, jint x = 0, jint y = 0, jint flags = 0,
                     std::initializer_list<jint> params = {}) {
    return add(record(type, id, x, y, flags, 0, 0, params));
  }
  static void addToTable(cActor* a) {
    EXPECT_TRUE(cGame::appendActor(a));
    if (a->m_type == 1) cGame::s_hero = static_cast<cHero*>(a);
    if (a->m_type == 14) cGame::s_altPlayer = a;
    if (a->m_type == 21) cGame::s_type21Actor = a;
    cGame::sortActorsById(0);
  }

  // The ids of a list from its head.
  static std::vector<jint> listIds(jint list) {
    std::vector<jint> ids;
    for (cActor* a = cActor::listHead(list); a && ids.size() < 1000; a = a->nextInList(list)) ids.push_back(a->m_id);
    return ids;
  }
  // The ids of a list walked backwards from its last member.
  static std::vector<jint> listIdsBackwards(jint list) {
    cActor* last = cActor::listHead(list);
    for (size_t n = 0; last && last->nextInList(list) && n < 1000; ++n) last = last->nextInList(list);
    std::vector<jint> ids;
    for (cActor* a = last; a && ids.size() < 1000; a = a->prevInList(list)) ids.insert(ids.begin(), a->m_id);
    return ids;
  }
  // The ids of the actor table's entries in use.
  static std::vector<jint> tableIds() {
    std::vector<jint> ids;
    for (jint i = 0; i < cGame::s_actorCount; ++i) {
      auto* a = static_cast<cActor*>(cGame::s_actors->get(i));
      ids.push_back(a ? a->m_id : -9999);
    }
    return ids;
  }

  // ----------------------------------------------------------- sprite

  static SpriteSource testSpriteSource() {
    std::vector<uint8_t> m0(16), m1(48, 2);
    for (int i = 0; i < 16; ++i) m0[size_t(i)] = uint8_t((1 + i) % 16);
    SpriteSource s = imageSprite({{4, 4}, {8, 6}}, {m0, m1}, 0x1600);
    s.flags |= 0x8000;
    s.frameModules = {{0, 0, 0, 0}, {1, -4, -6, 0}, {0, 0, 0, 0}, {1, 4, 0, 0}};
    s.collisionRects = {{0, 0, 4, 4}, {-4, -6, 8, 6}};
    SpriteFrame f0;
    f0.moduleCount = 1;
    f0.firstModule = 0;
    f0.rectCount = 1;
    f0.box = {0, 0, 4, 4};
    SpriteFrame f1;
    f1.moduleCount = 1;
    f1.firstModule = 1;
    f1.rectCount = 1;
    f1.box = {-4, -6, 8, 6};
    SpriteFrame f2;
    f2.moduleCount = 2;
    f2.firstModule = 2;
    f2.rectCount = 0;
    f2.box = {0, 0, 12, 6};
    s.frames = {f0, f1, f2};
    s.animFrames = {{0, 2, 0, 0, 0}, {1, 2, 3, -2, 0}, {1, 1, 0, 0, 1}, {2, 3, -5, 4, 2}};
    s.anims = {{2, 0}, {1, 2}, {1, 3}, {4, 0}};
    return s;
  }
  // The test sprite loaded, its images built for palette 0.
  static Bsprite* testSprite() {
    Bsprite* s = loadSprite(testSpriteSource());
    if (s) s->buildModuleImages(0, 0, -1, -1);
    return s;
  }
  // The test sprite put into slot of the level sprite table.
  static Bsprite* installSprite(jint slot) {
    Bsprite* s = testSprite();
    EXPECT_NE(cGame::s_levelSprites, nullptr);
    if (cGame::s_levelSprites && slot >= 0 && slot < cGame::s_levelSprites->m_length) cGame::s_levelSprites->set(slot, s);
    return s;
  }
  // The test sprite put into the slot of an actor type; null for a type
  // without a sprite slot.
  static Bsprite* installSpriteForType(jint type) {
    const jint slot = cGame::getTypeSprite(type, 0);
    return slot < 0 ? nullptr : installSprite(slot);
  }

  // ------------------------------------------------------- collection

  void collect() {
    ApplicationImpl::getInstance()->m_lastGcTick = plat::GetTickCount() - 10000;
    app->m_objectManager->gc(4);
  }
};
