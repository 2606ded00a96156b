// The camera: it follows one actor with a speed that accelerates towards a
// target point and halves near it, can be shaken, is clamped to the level,
// defines the view rectangle and scrolls the tile layers (with the bob and
// swing of levels 5 and 6, the real-time levels' backdrop and the
// background's vertical parallax).
#include <cstdint>
#include <cstdlib>

#include "game/cgame.h"
#include "gamelib/tiles.h"
#include "runtime/array.h"
#include "world/actor.h"
#include "world/game_world.h"
#include "world/hero.h"

jint cGameWorld::s_cameraTargetX = 0;
jint cGameWorld::s_cameraTargetY = 0;
jint cGameWorld::s_cameraSpeedX = 0;
jint cGameWorld::s_cameraSpeedY = 0;
jint cGameWorld::s_cameraMaxSpeedX = 0;
jint cGameWorld::s_cameraMaxSpeedY = 0;
jint cGameWorld::s_cameraMinX = 0;
jint cGameWorld::s_cameraMaxX = 0;
jint cGameWorld::s_cameraMinY = 0;
jint cGameWorld::s_cameraMaxY = 0;
jint cGameWorld::s_worldWidth = 0;
jint cGameWorld::s_worldHeight = 0;
jint cGameWorld::s_shakeX = 0;
jint cGameWorld::s_shakeY = 0;
jint cGameWorld::s_shakeSign = 0;
jint cGameWorld::s_shakeTimer = 0;

namespace {

// 8.8 motion constants.
constexpr jint kAccelX = 23040;           // 90.0
constexpr jint kAccelY = 92160;           // 360.0
constexpr jint kHeroFollowLimit = 307200;  // 1200.0
constexpr jint kSwingStep = 15360;        // 60.0, the swing and the bob
constexpr jint kHeroHeadOffset = 30720;   // 120 pixels

// Default speed limit of a camera step and the limit for other actors.
constexpr jint kDefaultLimit = 20;
constexpr jint kOtherActorLimit = 40;

// Hero states with their own reference point.
constexpr jint kHeroStateBounds = 106;
constexpr jint kHeroStateCentred = 137;

// The real-time player's states in which the camera centres on (0, 0).
constexpr jint kAltFirstCentred = 196;
constexpr jint kAltLastCentred = 201;

// (v + 128) >> 8 in 64 bits, taken as 32 bits: the nearest pixel of 8.8.
jint rr(int64_t v) { return jint(uint32_t(uint64_t((v + 128) >> 8))); }

jint clampInt(jint v, jint lo, jint hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

// A per-step amount from an 8.8 per-second constant and the frame factor.
jint perStep(jint constant) { return rr(rr(int64_t(constant) * cGame::s_frameFactor)); }

// One axis of the follow step: the limit tightened near the target, the
// speed accelerated towards it and clamped. Returns the new speed.
jint followAxis(jint d, jint accel, jint& limit, jint speed, bool headRule) {
  const int64_t ad = std::llabs(int64_t(d));
  if (ad <= 2 * int64_t(limit)) limit = jint(ad > 1 ? ad / 2 : ad);
  speed = d > 0 ? speed + accel : speed - accel;
  if (headRule) speed = -limit;
  return clampInt(speed, -limit, limit);
}

// The next shake offset: negated, then one less when it became positive.
jint nextShake(jint v) {
  v = -v;
  return v > 0 ? v - 1 : v;
}

// Scroll position of the background layer (0).
void scrollBackground() {
  const jint currentX = cGameWorld::tileLayerParam(0, VXLibPlayerTiles::kScrollX);
  jint x = 0, y = 0;
  if (cGame::s_realTimeLevel) {
    const jint v = cGame::s_altPlayer ? cGame::s_altPlayer->m_velY : 0;
    const jint moved = rr(int64_t(v) * cGame::s_frameFactor);
    x = currentX + (((moved >> 1) + 128) >> 8);
  } else if (cGame::isLevel5Or6()) {
    x = currentX;
    if ((cGame::s_frameCounter & 1) == 0) {
      x = currentX + cGame::s_backdropSwingDir * perStep(kSwingStep);
      if (x > 40) {
        x = 40;
        cGame::s_backdropSwingDir = -1;
      } else if (x < 0) {
        x = 0;
        cGame::s_backdropSwingDir = 1;
      }
    }
  } else {
    const jint h = cGameWorld::tileLayerParam(0, VXLibPlayerTiles::kLayerHeight);
    if (h > 480) {
      const int64_t w = cGame::s_worldWidth;
      const int64_t ratio = (((w - 480) * 256 * 512) / ((int64_t(h) - 480) * 256) + 1) >> 1;
      if (ratio != 0) {
        const int64_t t = ((int64_t(cGame::s_cameraY) * 256 * 512) / ratio + 1) >> 1;
        y = jint((t + 128) >> 8);
      }
    }
  }
  VXLibPlayerTiles::tileLayerSetPosition(0, x, y);
}

}  // namespace

void cGameWorld::updateCameraTarget() {
  cActor* a = s_cameraActor;
  // Without a followed actor there is nothing to aim at: the target stays.
  if (!a) return;
  jint cx, cy;
  if (a == s_hero) {
    const jint limit = ((rr(int64_t(kHeroFollowLimit) * cGame::s_frameFactor) + 128) >> 7) & ~1;
    s_cameraMaxSpeedX = s_cameraMaxSpeedY = limit;
    jint refX = a->m_x;
    if (a->m_state == kHeroStateBounds) {
      IntArray* b = a->getBounds();
      if (b && b->m_length >= 4) refX = jint((int64_t((*b)[0]) + (*b)[2]) / 2);
    }
    jint bottom = a->m_y;
    IntArray* box = a->m_collisionBox ? a->toWorldBox(a->m_collisionBox) : nullptr;
    if (box && box->m_length >= 4) bottom = (*box)[3];
    if (a->m_state == kHeroStateCentred) {
      cx = rr(a->m_x);
      cy = rr(a->m_y) - 100;
    } else {
      const jint ahead = a->isMirrored() ? -40 * 256 : 40 * 256;
      cx = rr(int64_t(refX) + ahead);
      cy = rr(int64_t(bottom) - 120 * 256) + 20;
    }
  } else if (a == s_altPlayer) {
    s_cameraSnap = true;
    s_cameraMaxSpeedY = kOtherActorLimit;
    cx = 0;
    cy = (a->m_state >= kAltFirstCentred && a->m_state <= kAltLastCentred) ? 0 : rr(a->m_y) - 300;
  } else {
    s_cameraMaxSpeedX = s_cameraMaxSpeedY = kOtherActorLimit;
    cx = rr(a->m_x);
    cy = rr(a->m_y) + 20;
  }
  s_cameraTargetX = clampInt(cx - 320, s_cameraMinX, s_cameraMaxX);
  s_cameraTargetY = clampInt(cy - 240, s_cameraMinY, s_cameraMaxY);
}

void cGameWorld::updateCamera() {
  jint& camX = cGame::s_cameraX;
  jint& camY = cGame::s_cameraY;
  if (s_cameraMode != 1) {
    s_cameraMaxSpeedX = s_cameraMaxSpeedY = kDefaultLimit;
    // A camera zone in control computes the target: the followed actor's,
    // offset and kept inside the zone.
    cActor* zone = s_cameraZone;
    if (zone && zone->m_state != 0)
      zone->applyCameraZoneTarget();
    else
      updateCameraTarget();
    if (s_cameraSnap) {
      camX = s_cameraTargetX;
      s_cameraSpeedX = 0;
      s_cameraSpeedY = s_cameraTargetY - camY;
      camY = s_cameraTargetY;
      s_cameraSnap = false;
    } else {
      const jint dx = s_cameraTargetX - camX;
      s_cameraSpeedX = followAxis(dx, perStep(kAccelX), s_cameraMaxSpeedX, s_cameraSpeedX, false);
      const jint dy = s_cameraTargetY - camY;
      // Moving up with the hero's head close to the top edge: full speed.
      const bool head = s_cameraActor && s_cameraActor == s_hero && dy < 0 &&
                        rr(int64_t(s_hero->m_y) - kHeroHeadOffset) - 80 < camY;
      s_cameraSpeedY = followAxis(dy, perStep(kAccelY), s_cameraMaxSpeedY, s_cameraSpeedY, head);
      camX += s_cameraSpeedX;
      camY += s_cameraSpeedY;
    }
  }

  if (s_shakeSign != 0) {
    s_shakeY = nextShake(s_shakeY);
    s_shakeX = nextShake(s_shakeX);
    s_shakeSign = -s_shakeSign;
    if (s_shakeX == 0 && s_shakeY == 0) s_shakeSign = 0;
  }
  camX += s_shakeX;
  camY += s_shakeY;
  s_shakeTimer -= cGame::s_frameMs;

  camX = clampInt(camX, s_cameraMinX, s_cameraMaxX);
  camY = clampInt(camY, s_cameraMinY, s_cameraMaxY);

  if (IntArray* v = cGame::s_viewRect; v && v->m_length >= 4) {
    // 8.8 edges; the int arithmetic wraps like the game's own (bounds far
    // beyond any level's still give a defined, if useless, view).
    (*v)[0] = wrapShl(camX, 8);
    (*v)[1] = wrapShl(camY, 8);
    (*v)[2] = wrapShl(wrapAdd(camX, cGame::s_realTimeLevel ? 999 : 639), 8);
    (*v)[3] = wrapShl(wrapAdd(camY, 479), 8);
  }

  if (cGame::isLevel5Or6()) {
    if (camY >= 20 && camY < s_worldHeight - 500) {
      s_layerBobY += cGame::s_layerBobDir * perStep(kSwingStep);
      if (s_layerBobY > 20) {
        s_layerBobY = 20;
        cGame::s_layerBobDir = -1;
      } else if (s_layerBobY < -20) {
        s_layerBobY = -20;
        cGame::s_layerBobDir = 1;
      }
    } else {
      s_layerBobY = 0;
    }
  }

  for (jint layer = 2; layer <= 4; ++layer)
    if (cGameWorld::levelHasLayer(layer)) VXLibPlayerTiles::tileLayerSetPosition(layer, camX, camY + s_layerBobY);
  if (cGameWorld::levelHasLayer(0)) scrollBackground();
}

void cGameWorld::startCameraShake(jint amplitude, jint durationMs) {
  if (s_shakeSign != 0 || s_shakeTimer > 0) return;
  s_shakeSign = 1;
  s_shakeX = s_shakeY = amplitude;
  s_shakeTimer = durationMs;
}

void cGameWorld::clearCameraStatics() {
  s_cameraTargetX = s_cameraTargetY = 0;
  s_cameraSpeedX = s_cameraSpeedY = 0;
  s_cameraMaxSpeedX = s_cameraMaxSpeedY = 0;
  s_cameraMinX = s_cameraMaxX = s_cameraMinY = s_cameraMaxY = 0;
  s_worldWidth = s_worldHeight = 0;
  s_shakeX = s_shakeY = s_shakeSign = s_shakeTimer = 0;
}
