// The reset of the per-level statics that the level loading, the restart
// and the checkpoint restore share: the pulses, the followed and held
// actors, the hero's level statics, the layer motion, the view, the camera
// and its bounds, the level's flags and counters.
#include "game/cgame.h"
#include "gamelib/tiles.h"
#include "runtime/array.h"
#include "world/actor.h"
#include "world/game_world.h"
#include "world/hero.h"
#include "world/submarine.h"

jboolean cGameWorld::s_timerShown = 0;
cActor* cActor::s_doorEffect = nullptr;

namespace {

// The view's size in world pixels.
constexpr jint kViewWidth = 640;
constexpr jint kViewHeight = 480;

// The motion constants that stand for the real-time levels' world size.
constexpr jint kRealTimeWidthConstant = 253;
constexpr jint kRealTimeHeightConstant = 255;

// The layer whose pixel size is the world's size.
constexpr jint kWorldLayer = 3;
// The background layer, whose scroll the camera moves by steps.
constexpr jint kBackgroundLayer = 0;

}  // namespace

void cGameWorld::resetLevelState(jboolean clearBounds) {
  s_triggerPulse = 0;
  s_triggerPulseFrames = 0;
  s_ringPhase = 0;

  s_cameraActor = nullptr;
  s_cameraZone = nullptr;
  cActor::s_tempActor = nullptr;
  cActor::s_tempActor2 = nullptr;
  cActor::s_doorEffect = nullptr;
  cActor::s_waveRunning = 0;

  cHero::s_shotEffect = nullptr;
  cHero::s_hitEffect = nullptr;
  cHero::s_target = nullptr;
  cHero::s_gunRefill = {};

  // Layer motion: no bob (moving up first), the background back at its
  // origin, its swing moving right first.
  s_layerBobY = 0;
  cGame::s_layerBobDir = -1;
  if (tileLayerParams(kBackgroundLayer)) VXLibPlayerTiles::tileLayerSetPosition(kBackgroundLayer, 0, 0);
  cGame::s_backdropSwingDir = 1;

  cGame::s_viewRect = IntArray::create(4);

  cGame::s_cameraX = 0;
  cGame::s_cameraY = 0;
  s_cameraTargetX = 0;
  s_cameraTargetY = 0;
  s_shakeX = 0;
  s_shakeY = 0;
  s_cameraMinX = 0;
  s_cameraMinY = 0;
  s_cameraMode = 0;

  cHero::s_inFrontZone = 0;
  cHero::s_reducedMode = 0;
  s_timerShown = 0;
  cSubmarine::s_thrusterAnim = nullptr;
  cHero::s_vehicle = nullptr;

  cGame::s_levelCounters = IntArray::create(6);

  if (clearBounds) {
    s_cameraMaxX = 0;
    s_cameraMaxY = 0;
  } else {
    if (cGame::s_realTimeLevel) {
      s_worldWidth = cGame::motionConstant(kRealTimeWidthConstant);
      s_worldHeight = cGame::motionConstant(kRealTimeHeightConstant);
    } else {
      s_worldWidth = tileLayerParam(kWorldLayer, VXLibPlayerTiles::kLayerWidth);
      s_worldHeight = tileLayerParam(kWorldLayer, VXLibPlayerTiles::kLayerHeight);
    }
    s_cameraMaxX = s_worldWidth - kViewWidth;
    s_cameraMaxY = s_worldHeight - kViewHeight;
  }

  s_blockingCinematics = 0;
}

void cGameWorld::clearLevelResetStatics() {
  s_timerShown = 0;
  cActor::s_doorEffect = nullptr;
}

Object** const* cGameWorld::levelResetStaticRoots(jint* count) {
  static Object** const kRoots[] = {reinterpret_cast<Object**>(&cActor::s_doorEffect)};
  *count = jint(sizeof kRoots / sizeof kRoots[0]);
  return kRoots;
}
