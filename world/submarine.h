// cSubmarine (class id 122): the vehicle the hero boards. Four own fields
// after cActor's, all 0 at creation; it overrides slots 6, 7, 11, 12 and
// 14 and adds slot 16.
//
// While the hero is inside (cHero::s_vehicle), keys 3 and 4 steer by 10
// units a tick, key 5 thrusts along the steering direction, drag slows the
// motion, a wall contact mirrors the heading at the surface (a hard one
// costs a hull point) and a time limit runs down; a refill station tops it
// up. Out of hull or time the submarine sinks and the hero dies.
#pragma once
#include "world/actor.h"

class VXLibPlayer;

class cSubmarine : public cActor {
 public:
  static constexpr jint kClassId = kClass_cSubmarine;

  // States: new, waiting for the hero, driving, refilling, the hero gets
  // out, empty, sinking, sunk (the hero dies).
  static constexpr jint kStateNew = 0;
  static constexpr jint kStateWaiting = 141;
  static constexpr jint kStateDriving = 142;
  static constexpr jint kStateRefilling = 143;
  static constexpr jint kStateLeaving = 144;
  static constexpr jint kStateEmpty = 145;
  static constexpr jint kStateSinking = 146;
  static constexpr jint kStateSunk = 147;
  // Hull points when whole; ms of time on boarding.
  static constexpr jint kFullHull = 20;
  static constexpr jint kBoardingTime = 30000;

  // Slot 6: the state clock, the state's step, then the wall signal
  // cleared and the bubbles.
  void update() override;
  // Slot 7: the steering direction, brought into 0..255.
  void setAngle(jint angle) override;
  // Slot 11: the hull's damage animation, the submarine, then its two
  // thrusters (one shared player) at the collision box's sides.
  void paint() override;
  // Slot 12: cActor's shape contact, then slot 16; cActor's result.
  jboolean collideShape(cActor* mover, cActor* shapeActor, jint segment) override;
  // Slot 14: cActor's stop, thrust and speed 0.
  void stopMotion() override;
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
  // The registration (the submarine adds no reference field to cActor's)
  // and the zeroing of the four own fields.
  void clearFields();

  // ---- motion (submarine.cpp)
  // Fire key held: the tick's thrust along the steering direction added
  // to the velocity; speed and heading from the new velocity, the speed
  // capped at 400 px/s.
  void accelerate();
  // The tick's drag off the speed, not below 0.
  void decelerate();
  // The velocity from the speed along the heading.
  void applyHeading();
  // After a wall contact: a hit of 200 px/s or more across the surface
  // costs a hull point (none while invulnerable); the heading is mirrored
  // at the surface.
  void bounceOffWall();
  // Slot 7 with the steering direction turned by delta either way.
  void steerRight(jint delta);
  void steerLeft(jint delta);
  // On every 15th frame: a rising bubble effect at (x, y) (into
  // cActor::s_tempActor).
  static void emitBubbles(jint x, jint y);
  // The thrusters' player over the submarine's sprite (animation 43,
  // endless) into s_thrusterAnim; nothing without a sprite.
  void createThrusterAnim();

  static void clearStatics();
  static Object** const* staticRoots(jint* count);
};
