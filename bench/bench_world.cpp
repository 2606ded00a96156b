// The actor paint pass against painting the actors' frames directly, on a
// 480 x 640 RGB565 screen:
//
//   paint_pass   cActor::paintPass over 100 active actors in view (the
//                paint list rebuilt by draw key, each actor's frame box
//                tested against the view, its player placed and rendered)
//                / the same 100 animation frames painted with
//                Bsprite::paintAnimFrame at the same positions in a plain
//                loop. Limit: ours / ref at most 1.3.
//
// Every actor shows a 48 x 48 frame of four cached 24 x 24 image modules;
// half of them are mirrored. Before timing, both sides paint once on cleared
// screens and must leave the same pixels.
//
//   contact_pass cActor::updatePass over 150 active standing actors with
//                gravity resting on a 60-segment collision shape floor
//                (motion, the contact pass against every active actor, the
//                shape's segment tests, contact resolution, the update) /
//                the pairwise sweptBoxesOverlap tests of the same 150 world
//                boxes and the rectangle tests of each box against every
//                segment, in plain loops. Limit: ours / ref at most 3.
//
// Before timing, one pass must leave every actor standing on the floor.
//
//   scene_paint  cGame::paintLevel on demo level 0 as its first world step
//                leaves it (from the built data.bar: the buffered
//                background image, tile layers 2 and 3 of 48 x 15 cells,
//                the actors' paint pass) / the same frame put together
//                directly: the background image drawn, layers 2 and 3 by
//                VXLibPlayer::tileLayerPaint, each painted actor's frame by
//                Bsprite::paintAnimFrame, then the same head-up display
//                call. Limit: ours / ref at most 1.2.
//
//   area_hit     cActor::hitActorsInBounds over 400 active actors (1 in 8
//                filtered out, 10 in the bounds) / the same actors walked
//                from a std::vector with the same tests, one direct call
//                per hit (bench/world_area_hit.h). Limit: ours / ref at
//                most 1.5.
//
// Before timing, both sides paint once on cleared screens and must leave
// the same pixels. The scene closes the runtime the pairs above share and
// runs the statics set-up over the demo data in a new one: it is
// registered last.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "bench/bench_main.h"
#include "bench/bench_runtime.h"
#include "bench/world_area_hit.h"
#include "classlib/string.h"
#include "device/graphics.h"
#include "device/image.h"
#include "game/cgame.h"
#include "game/tables.h"
#include "gamelib/anim_player.h"
#include "gamelib/maths.h"
#include "gamelib/sprite.h"
#include "gamelib/sprite_paint.h"
#include "platform/paths.h"
#include "runtime/statics.h"
#include "tests/world/demo_level_load.h"
#include "tools/sprite_writer.h"
#include "world/actor.h"
#include "world/game_world.h"

namespace {

using Image = javax_microedition_lcdui_Image;
using Graphics = javax_microedition_lcdui_Graphics;

// The screen's pixels after paint ran on it, cleared to black and
// unclipped first.
template <class F>
std::vector<uint16_t> paintedPixels(Image* screen, Graphics* graphics, F paint) {
  graphics->setClip(0, 0, 480, 640);
  graphics->setColor(0);
  graphics->fillRect(0, 0, 480, 640);
  paint();
  std::vector<uint16_t> pixels;
  DataHeapPin pin;
  PixelView16 v = screen->pixels16();
  for (jint y = 0; y < v.height; ++y) pixels.insert(pixels.end(), v.row(y), v.row(y) + v.width);
  return pixels;
}

constexpr int kActors = 100, kSide = 24, kModules = 4;
// Type 12's sprite slot is 7.
constexpr jint kType = 12;

struct Scene {
  Image* screen = nullptr;
  Graphics* graphics = nullptr;
  Bsprite* sprite = nullptr;
  std::vector<cActor*> actors;
  bool samePixels = false;

  Scene() {
    bench::startQuietRuntime();
    registerSpritePaintClasses();
    cGameTables::initTypeSpriteTable();
    cActor::clinit();
    screen = Image::createImageWithSize(480, 640);
    graphics = Graphics::create(screen);
    cGame::s_graphics = graphics;
    cGame::s_realTimeLevel = 0;
    cGame::s_cameraX = cGame::s_cameraY = 0;
    cGame::s_viewRect = IntArray::create(4);
    (*cGame::s_viewRect)[2] = 640 << 8;
    (*cGame::s_viewRect)[3] = 480 << 8;
    cGame::s_levelSprites = ObjectArray::create(0, 41);
    if (!screen || !graphics || !cActor::s_lists || !cGame::s_viewRect || !cGame::s_levelSprites) abort();

    // A figure of four image modules around its anchor.
    SpriteSource src;
    src.flags = 0x1000000 | 0x8 | 0x10;
    std::vector<uint32_t> palette(16);
    for (int i = 0; i < 16; ++i) palette[size_t(i)] = 0xFF000000u | uint32_t(i * 0x0F0D0B + 0x102030);
    palette[0] = 0x00FF00FF;
    src.palettes.palettes = {palette};
    src.palettes.pixelFormat = 0x1600;
    for (int m = 0; m < kModules; ++m) {
      src.modules.push_back(SpriteModule::image(kSide, kSide));
      std::vector<uint8_t> idx(kSide * kSide);
      for (int p = 0; p < kSide * kSide; ++p) idx[size_t(p)] = uint8_t((p / 5 + m) % 16);
      src.palettes.moduleData.push_back(encodePixels(0x1600, idx, 16));
      const int dx = (m % 2) * kSide - kSide, dy = (m / 2) * kSide - 2 * kSide;
      src.frameModules.push_back({uint16_t(m), int16_t(dx), int16_t(dy), 0});
    }
    SpriteFrame frame;
    frame.moduleCount = kModules;
    frame.box = {-kSide, -2 * kSide, 2 * kSide, 2 * kSide};
    src.frames = {frame};
    src.animFrames = {{0, 4, 0, 0, 0}};
    src.anims = {{1, 0}};
    std::vector<uint8_t> bytes = writeSprite(src);
    ByteArray* data = ByteArray::create(jint(bytes.size()));
    if (!data) abort();
    std::memcpy(data->elements(), bytes.data(), bytes.size());
    sprite = newObject<Bsprite>(Bsprite::kClassId);
    sprite->init();
    if (!sprite->load(data, 0)) abort();
    sprite->buildModuleImages(0, 0, -1, -1);
    cGame::s_levelSprites->set(cGame::getTypeSprite(kType, 0), sprite);

    // 100 actors spread over the view, every other one mirrored.
    for (int i = 0; i < kActors; ++i) {
      ShortArray* rec = ShortArray::create(7);
      if (!rec) abort();
      (*rec)[0] = jshort(kType);
      (*rec)[1] = jshort(i + 1);
      (*rec)[2] = jshort(40 + (i * 53) % 560);
      (*rec)[3] = jshort(60 + (i * 37) % 400);
      (*rec)[4] = jshort(i % 2);
      cActor* a = cActor::createFromRecord(kType, cActor::kListAll, rec);
      if (!a || !a->m_anim) abort();
      a->m_flags |= cActor::kFlagActive;
      a->insertIntoList(cActor::kListActive);
      actors.push_back(a);
    }

    std::vector<uint16_t> ours = paintedBy([] { cActor::paintPass(); });
    std::vector<uint16_t> ref = paintedBy([this] { paintFrames(); });
    int listed = 0;
    for (cActor* a = cActor::listHead(cActor::kListPaint); a; a = a->nextInList(cActor::kListPaint)) ++listed;
    samePixels = ours == ref && listed == kActors;
  }

  // The loop the pass is measured against: each actor's frame where its
  // player stands.
  void paintFrames() {
    for (cActor* a : actors) {
      VXLibPlayer* p = a->m_anim;
      sprite->paintAnimFrame(graphics, 0, 0, p->m_x, p->m_y, p->m_flags);
    }
  }

  template <class F>
  std::vector<uint16_t> paintedBy(F paint) {
    return paintedPixels(screen, graphics, paint);
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

void paintPassOurs(benchmark::State& state) {
  Scene& s = scene();
  if (!s.samePixels) {
    state.SkipWithError("the paint pass and the frame loop paint different pixels");
    return;
  }
  for (auto _ : state) cActor::paintPass();
  state.SetItemsProcessed(int64_t(state.iterations()) * kActors);
}

void paintPassRef(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) s.paintFrames();
  state.SetItemsProcessed(int64_t(state.iterations()) * kActors);
}

// ------------------------------------------------------------ contacts

constexpr int kMovers = 150, kSegments = 60;
constexpr jint kPx = 256;
constexpr jint kFloorY = 400, kSegmentWidth = 20;
// Type 12 (priority 50) stands and falls; type 2 carries the shape.
constexpr jint kMoverType = 12, kShapeType = 2;

struct ContactScene {
  cActor* floor = nullptr;
  std::vector<cActor*> movers;
  std::vector<jint> segmentRects;  // left, top, right, bottom per segment
  bool standing = false;

  static ShortArray* shortsOf(std::initializer_list<jint> values) {
    ShortArray* r = ShortArray::create(jint(values.size()));
    if (!r) abort();
    jint i = 0;
    for (jint v : values) (*r)[i++] = jshort(v);
    return r;
  }

  ContactScene() {
    scene();  // the runtime and the actor statics
    cGameTables::initTypePriorityPairs();
    cGameTables::initGameConstants();
    cGameTables::initMotionConstants();
    // The angle marks and the quarter-wave cosine table (256 = 1.0) the
    // maths pack supplies.
    cGameMaths::clinitDefaults();
    cGame::s_cosTable = IntArray::create(65);
    if (!cGame::s_cosTable) abort();
    for (jint i = 0; i <= 64; ++i) (*cGame::s_cosTable)[i] = jint(std::lround(256.0 * std::cos(M_PI / 2 * i / 64)));
    cGame::s_frameMs = cGame::kFixedFrameMs;
    cGame::s_frameFactor = cGame::kFixedFrameFactor;
    cGame::s_realTimeLevel = 0;
    cGame::s_hero = nullptr;
    cGame::s_actors = ObjectArray::create(0, cGame::kActorTableSize);
    cGame::s_actorCount = 0;
    cGame::s_actorIdBase = 1;
    if (!cGame::s_actors) abort();
    for (jint list : {cActor::kListAll, cActor::kListActive, cActor::kListPaint}) cActor::clearList(list);

    // One flat shape of 60 segments, 20 px each, along y = 400 px.
    cGame::s_shapeCount = 1;
    cGame::s_shapeValues = IntArray::create(1 + 500);
    cGame::s_shapePoints = ObjectArray::create(0, 1 + 500);
    cGame::s_shapeAngles = ObjectArray::create(0, 1 + 500);
    IntArray* points = IntArray::create(2 * (kSegments + 1));
    IntArray* angles = IntArray::create(kSegments);
    if (!cGame::s_shapeValues || !cGame::s_shapePoints || !cGame::s_shapeAngles || !points || !angles) abort();
    for (jint k = 0; k <= kSegments; ++k) (*points)[2 * k] = k * kSegmentWidth * kPx;
    cGame::s_shapePoints->set(0, points);
    cGame::s_shapeAngles->set(0, angles);
    const jint width = kSegments * kSegmentWidth;
    floor = cActor::createFromRecord(
        kShapeType, cActor::kListAll,
        shortsOf({kShapeType, 1, 0, kFloorY, 0x800, cActor::kExtraFlagShape, 0, 0, -1, -1, width + 2, 2}));
    if (!floor || !cGame::appendActor(floor)) abort();
    floor->initByType();
    floor->activate();
    for (jint k = 0; k < kSegments; ++k) {
      segmentRects.insert(segmentRects.end(),
                          {k * kSegmentWidth * kPx, kFloorY * kPx, (k + 1) * kSegmentWidth * kPx, kFloorY * kPx});
    }

    // 150 movers spread over the floor, resting just above it.
    for (int i = 0; i < kMovers; ++i) {
      const jint x = 10 + (i * 7919) % (width - 20);
      cActor* a = cActor::createFromRecord(kMoverType, cActor::kListAll, shortsOf({kMoverType, i + 2, x, kFloorY - 1}));
      if (!a || !cGame::appendActor(a)) abort();
      // No player: the pass's motion and contacts are measured, not the
      // animation (the paint scene put a sprite into type 12's slot).
      a->m_anim = nullptr;
      a->initByType();
      (*a->m_collisionBox)[0] = -8 * kPx;
      (*a->m_collisionBox)[1] = -16 * kPx;
      (*a->m_collisionBox)[2] = 8 * kPx;
      (*a->m_collisionBox)[3] = 0;
      a->updateWorldBox(0, 0, false);
      a->setFlags(cActor::kFlagStands | cActor::kFlagGravity);
      a->activate();
      movers.push_back(a);
    }
    cGame::sortActorsById(0);

    for (int step = 0; step < 4; ++step) cActor::updatePass(cActor::kListActive);
    standing = true;
    for (cActor* a : movers) standing = standing && a->isOnGround() && a->m_groundId == floor->m_id;
  }

  // The yardstick: every pair of world boxes and every box against every
  // segment's rectangle.
  jint pairwiseTests() const {
    jint hits = 0;
    for (cActor* a : movers) {
      for (cActor* b : movers)
        if (a != b && cActor::sweptBoxesOverlap(a->m_worldCollisionBox, b->m_worldCollisionBox)) ++hits;
      for (size_t k = 0; k < segmentRects.size(); k += 4)
        if (cActor::boxOverlapsRect(a->m_worldCollisionBox, segmentRects[k], segmentRects[k + 1], segmentRects[k + 2],
                                    segmentRects[k + 3]))
          ++hits;
    }
    return hits;
  }
};

ContactScene& contactScene() {
  static ContactScene s;
  return s;
}

void contactPassOurs(benchmark::State& state) {
  ContactScene& s = contactScene();
  if (!s.standing) {
    state.SkipWithError("the update pass does not leave the actors standing on the floor");
    return;
  }
  for (auto _ : state) cActor::updatePass(cActor::kListActive);
  state.SetItemsProcessed(int64_t(state.iterations()) * kMovers);
}

void contactPassRef(benchmark::State& state) {
  ContactScene& s = contactScene();
  for (auto _ : state) {
    jint hits = s.pairwiseTests();
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kMovers);
}

// --------------------------------------------------------- scene paint

struct LevelScene {
  // One actor's frame as the paint pass placed it.
  struct Frame {
    Bsprite* sprite;
    jint anim, frame, x, y, flags;
  };
  Image* screen = nullptr;
  Graphics* graphics = nullptr;
  std::vector<Frame> frames;
  bool samePixels = false;

  LevelScene() {
    // A runtime of its own with the statics set-up over the demo data (the
    // pairs above stand up a bare one and fill the statics by hand).
    ApplicationImpl* impl = ApplicationImpl::getInstance();
    if (impl->m_application) impl->destroyApplication();
    Application* app = impl->createApplication();
    if (!app) abort();
    plat::setInstallFolder(DEMO_DATA_FOLDER);
    runStaticInitializers(app);
    demo::startUp();
    if (!demo::loadLevel()) abort();
    screen = Image::createImageWithSize(480, 640);
    graphics = Graphics::create(screen);
    if (!screen || !graphics || !cGame::s_hero) abort();
    cGame::s_graphics = graphics;
    // The first frame paints the background image; later frames draw it.
    cGame::paintLevel();
    for (cActor* a = cActor::listHead(cActor::kListPaint); a; a = a->nextInList(cActor::kListPaint)) {
      VXLibPlayer* p = a->m_anim;
      if (p && p->m_sprite && a->hasAnimFrame())
        frames.push_back({p->m_sprite, p->m_anim, p->m_frame, p->m_x, p->m_y, p->m_flags});
    }
    std::vector<uint16_t> ours = paintedBy([] { cGame::paintLevel(); });
    std::vector<uint16_t> ref = paintedBy([this] { paintDirectly(); });
    samePixels = !frames.empty() && !cGame::s_backdropDirty && ours == ref;
  }

  void paintDirectly() {
    graphics->drawImage(cGame::s_backdropImage, 0, 0, 20);
    VXLibPlayer::tileLayerPaint(graphics, 0, 0, 2);
    VXLibPlayer::tileLayerPaint(graphics, 0, 0, 3);
    for (const Frame& f : frames) f.sprite->paintAnimFrame(graphics, f.anim, f.frame, f.x, f.y, f.flags);
    // The head-up display is the same call on both sides.
    cGame::paintHud();
  }

  template <class F>
  std::vector<uint16_t> paintedBy(F paint) {
    return paintedPixels(screen, graphics, paint);
  }
};

LevelScene& levelScene() {
  static LevelScene s;
  return s;
}

void scenePaintOurs(benchmark::State& state) {
  LevelScene& s = levelScene();
  if (!s.samePixels) {
    state.SkipWithError("paintLevel and the direct paint leave different pixels");
    return;
  }
  for (auto _ : state) cGame::paintLevel();
}

void scenePaintRef(benchmark::State& state) {
  LevelScene& s = levelScene();
  for (auto _ : state) s.paintDirectly();
}

}  // namespace

BENCHMARK(paintPassOurs)->Name("paint_pass.ours");
BENCHMARK(paintPassRef)->Name("paint_pass.ref");
BENCHMARK(contactPassOurs)->Name("contact_pass.ours");
BENCHMARK(contactPassRef)->Name("contact_pass.ref");
BENCHMARK(scenePaintOurs)->Name("scene_paint.ours");
BENCHMARK(scenePaintRef)->Name("scene_paint.ref");

BENCH_MAIN()
