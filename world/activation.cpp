// Activation: every world step the level's actors near the camera's view
// take part in the update and far ones leave it, so only a neighbourhood
// of the view costs time. Triggers and an enemy switch actors by id.
//
// Near: a collision-shape actor (type 2) while its world box overlaps the
// view widened by 1200 px on every side; any other actor while the
// city-block distance of its position from the view centre is below
// 1200 px. Game thread only.
#include <cstdint>
#include <cstdlib>

#include "game/cgame.h"
#include "runtime/array.h"
#include "runtime/translated.h"
#include "world/actor.h"
#include "world/game_world.h"

namespace {

constexpr jint kTypeShape = 2;
// The near distance, pixels, and the same as an 8.8 box margin.
constexpr int64_t kNearDistance = 1200;
constexpr jint kNearMargin = 1200 * 256;
// The view centre relative to the camera's corner (the view is 640 x 480).
constexpr int64_t kViewCentreX = 320;
constexpr int64_t kViewCentreY = 240;

// The nearest pixel of an 8.8 value.
int64_t roundPixel(jint v) { return (int64_t(v) + 128) >> 8; }

}  // namespace

bool cGameWorld::isActorNearView(cActor* a) {
  if (!nullCheck(a)) return false;
  if (a->m_type == kTypeShape) return isBoxNearView(a->toWorldBox(a->m_collisionBox), kNearMargin);
  const int64_t dx = int64_t(cGame::s_cameraX) + kViewCentreX - roundPixel(a->m_x);
  const int64_t dy = int64_t(cGame::s_cameraY) + kViewCentreY - roundPixel(a->m_y);
  return std::llabs(dx) + std::llabs(dy) < kNearDistance;
}

void cGameWorld::updateActivation() {
  cActor::clearList(cActor::kListActivation);
  constexpr jint kSkipNear = cActor::kFlagHeldInactive | cActor::kFlagRemoved | cActor::kFlagNoActivationList;
  for (cActor* a = cActor::listHead(cActor::kListAll); a;) {
    // Activation may move the actor between lists: take the link first.
    cActor* next = a->nextInList(cActor::kListAll);
    if (a->hasFlag(cActor::kFlagAlwaysActive)) {
      a->activate();
    } else if (isActorNearView(a)) {
      if (!a->hasFlag(kSkipNear))
        a->insertIntoList(cActor::kListActivation);
      else if (a->hasFlag(cActor::kFlagHeldInactive))
        a->deactivate(false);
    } else {
      a->deactivate(false);
    }
    a = next;
  }
  for (cActor* a = cActor::listHead(cActor::kListActivation); a;) {
    cActor* next = a->nextInList(cActor::kListActivation);
    if (!a->hasFlag(cActor::kFlagActive)) a->activate();
    a = next;
  }
}

cActor* cGameWorld::enableById(jint id) {
  if (id <= 0) return nullptr;
  cActor* a = getActorById(id);
  if (a && !a->hasFlag(cActor::kFlagSpawned) && a->m_type != kTypeShape) {
    a->activate();
    return a;
  }
  // Otherwise the id may name a cinematic: one that is not running (never
  // started or stopped) starts from its first frame.
  const jint index = findCinematicIndex(id);
  ShortArray* frames = s_cinematicFrames;
  if (index >= 0 && !isNullRef(frames) && frames->m_data && index < frames->m_length && (*frames)[index] < 0)
    startCinematic(index);
  return nullptr;
}

cActor* cGameWorld::disableById(jint id, jboolean final) {
  if (id <= 0) return nullptr;
  cActor* a = getActorById(id);
  if (!a || a->hasFlag(cActor::kFlagSpawned)) return nullptr;
  a->deactivate(final != 0);
  return a;
}
