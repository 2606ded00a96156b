// cSubmarine (class id 122): the vehicle the hero boards. Four own fields
// after cActor's, all 0 at creation; it overrides slots 6, 7, 11, 12 and
// 14 and adds slot 16.
#pragma once
#include "world/actor.h"

class VXLibPlayer;

class cSubmarine : public cActor {
 public:
  static constexpr jint kClassId = kClass_cSubmarine;

  // Slot 16: the corner snag and the wall signal after a shape contact.
  virtual jboolean collideSlope(cActor* mover, cActor* shapeActor, jint segment);

  // --------------------------------------------------------- fields
  jint m_thrust;
  jint m_steerAngle;
  jint m_heading;
  jint m_hull;

  // --------------------------------------------------------- statics
  static jint s_timeLeft;
  static jint s_timeMax;
  static VXLibPlayer* s_thrusterAnim;
  static jboolean s_hitWall;
  static jint s_wallDirX;
  static jint s_wallDirY;

  static Object* initHeader(void* block);
  // A new cSubmarine: init, initFromRecord, inserted into list; null
  // (logged) when the heap cannot hold it.
  static cSubmarine* createFromRecord(jint type, jint list, ShortArray* record);
  // The constructor body: cActor::init; the own fields stay 0.
  bool init();

  static void clearStatics();
  static Object** const* staticRoots(jint* count);
};
