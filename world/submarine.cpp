// cSubmarine's creation, constructor body and statics.
#include "world/submarine.h"

#include "gamelib/anim_player.h"
#include "runtime/object_manager.h"

jint cSubmarine::s_timeLeft = 0;
jint cSubmarine::s_timeMax = 0;
VXLibPlayer* cSubmarine::s_thrusterAnim = nullptr;
jboolean cSubmarine::s_hitWall = 0;
jint cSubmarine::s_wallDirX = 0;
jint cSubmarine::s_wallDirY = 0;

Object* cSubmarine::initHeader(void* block) { return constructObject<cSubmarine>(block, kClassId); }

bool cSubmarine::init() {
  const bool ok = cActor::init();
  m_thrust = m_steerAngle = m_heading = m_hull = 0;
  return ok;
}

cSubmarine* cSubmarine::createFromRecord(jint type, jint list, ShortArray* record) {
  auto* s = newObject<cSubmarine>(kClassId);
  bool ok = s && s->init();
  return static_cast<cSubmarine*>(finishCreate(s, ok, "cSubmarine", type, list, record));
}

// The wall signal of the submarine's shape contact is the submarine's own
// code; until then a contact asks for no further iteration.
jboolean cSubmarine::collideSlope(cActor*, cActor*, jint) { return 0; }

void cSubmarine::clearStatics() {
  s_timeLeft = s_timeMax = 0;
  s_thrusterAnim = nullptr;
  s_hitWall = 0;
  s_wallDirX = s_wallDirY = 0;
}

Object** const* cSubmarine::staticRoots(jint* count) {
  static Object** const kRoots[] = {reinterpret_cast<Object**>(&s_thrusterAnim)};
  *count = 1;
  return kRoots;
}
