// The real-time race of levels 1, 4 and 7: the craft the player steers
// (type 14, cGame::s_altPlayer) and its rival (type 21,
// cGame::s_type21Actor), both enemies whose update runs these routines
// after the state clock.
//
// The course is 1000 px wide (x from 0 to 1000 px) and 36000 px long (y
// from 36000 px at the start to 0 at the finish); its width, half width,
// length and the rival's turning marks are motion constants. Positions are
// 8.8, speeds 8.8 px/s, accelerations 8.8 px/s^2.
//
// Working values: the craft's m_params [0] coins, [1] shields left, [2]
// boost ms left, [3] shield ms left; the rival's m_params [0] boost ms left.
// A missing parameter array or element reads as 0 and is not written.
//
// Game thread only.
#include "game/cgame.h"
#include "gamelib/anim_player.h"
#include "runtime/array.h"
#include "runtime/translated.h"
#include "world/enemy.h"
#include "world/hero.h"

namespace {

constexpr jint kPx = 256;

// Motion constants of the course.
constexpr jint kCourseWidthConstant = 253;   // 1000 px
constexpr jint kCourseHalfConstant = 254;    // 500 px
constexpr jint kCourseLengthConstant = 255;  // 36000 px
constexpr jint kLeftMarkConstant = 158;      // 480 px
constexpr jint kRightMarkConstant = 159;     // 520 px

// Game keys.
constexpr jint kKeyBrake = 2;
constexpr jint kKeyLeft = 3;
constexpr jint kKeyRight = 4;
constexpr jint kKeyShield = 5;

// Game states.
constexpr jint kGameLifeLost = 15;
constexpr jint kGameLevelComplete = 19;

// Music tracks of the finish.
constexpr jint kMusicLost = 5;
constexpr jint kMusicWon = 6;

// The craft.
constexpr jint kParamShields = 1;
constexpr jint kParamBoost = 2;
constexpr jint kParamShieldTime = 3;
constexpr jint kShieldMs = 5000;
constexpr jint kShieldType = 61;
constexpr jint kShieldSlot = 13;
constexpr jint kShieldAnim = 6;
constexpr jint kSteerSpeed = 900 * kPx;
constexpr jint kBoostAccel = -200 * kPx;
constexpr jint kBoostTopSpeed = -800 * kPx;
constexpr jint kSlowDown = 200 * kPx;
constexpr jint kBrakeSpeed = -100 * kPx;
constexpr jint kCruiseSpeed = -400 * kPx;
constexpr jint kCruiseAccel = 200 * kPx;
// The rival's head start before the craft may move.
constexpr jint kStartGap = 240 * kPx;
// The finish drifts: -(900 px/s) >> 3 and -(-400 px/s) >> 2.
constexpr jint kDriftX = kSteerSpeed >> 3;
constexpr jint kDriftY = (-kCruiseSpeed) >> 2;
constexpr jint kFinishWaitMs = 3000;

// Craft states.
constexpr jint kCraftStart = 0;
constexpr jint kCraftRacing = 1;
constexpr jint kCraftHurt = 5;
constexpr jint kCraftDestroyed = 20;
constexpr jint kCraftWonWaiting = 197;
constexpr jint kCraftOffRight = 198;
constexpr jint kCraftLost = 199;
constexpr jint kCraftWon = 200;

// The rival.
constexpr jint kParamRivalBoost = 0;
constexpr jint kObstacleType = 19;
constexpr jint kDodgeSpeed = 2 * 600 * kPx;
constexpr jint kDriftSpeed = 600 * kPx;
constexpr jint kBumpSpeed = 300 * kPx;
constexpr jint kRivalBoostSpeed = -1000 * kPx;
constexpr jint kLaunchSpeed = -1000 * kPx;
constexpr jint kRivalCruiseSpeed = -340 * kPx;
constexpr jint kCatchUpSpeed = -500 * kPx;
constexpr jint kLaunchStretch = 480 * kPx;
constexpr jint kBehindView = 240 * kPx;
constexpr jint kIdleMs = 2000;
constexpr jint kDodgeMs = 99;
constexpr jint kRivalStart = 0;
constexpr jint kRivalSteering = 1;
constexpr jint kRivalBumped = 2;

jint courseWidth() { return cGame::motionConstant(kCourseWidthConstant); }
jint courseHalf() { return cGame::motionConstant(kCourseHalfConstant); }
jint courseLength() { return cGame::motionConstant(kCourseLengthConstant); }

bool hasParam(const cActor* a, jint i) {
  IntArray* p = a->m_params;
  return !isNullRef(p) && p->m_data && i >= 0 && i < p->m_length;
}
jint param(const cActor* a, jint i) { return hasParam(a, i) ? (*a->m_params)[i] : 0; }
void setParam(cActor* a, jint i, jint v) {
  if (hasParam(a, i)) (*a->m_params)[i] = v;
}

// View rectangle edge k (0 left, 1 top, 2 right, 3 bottom), 8.8; false
// without a view.
bool viewEdge(jint k, jint* out) {
  IntArray* v = cGame::s_viewRect;
  if (isNullRef(v) || !v->m_data || v->m_length < 4) return false;
  *out = (*v)[k];
  return true;
}

// x kept inside the course; the sideways speed stops at either edge.
void clampToCourse(cActor* a) {
  const jint right = courseWidth();
  if (a->m_x > right) {
    a->m_x = right;
    a->m_velX = 0;
  } else if (a->m_x < 0) {
    a->m_x = 0;
    a->m_velX = 0;
  }
}

// The box has left the view to the right, or downwards (down) or upwards.
bool hasLeftView(cActor* a, bool down) {
  IntArray* box = a->m_worldCollisionBox;
  jint viewRight = 0, viewTop = 0, viewBottom = 0;
  if (isNullRef(box) || !box->m_data || box->m_length < 4) return false;
  if (!viewEdge(2, &viewRight) || !viewEdge(1, &viewTop) || !viewEdge(3, &viewBottom)) return false;
  if ((*box)[0] > viewRight) return true;
  return down ? (*box)[1] > viewBottom : (*box)[3] < viewTop;
}

// The music ends (a stop on the music channel when music is on), then
// track plays once.
void finishMusic(jint track) {
  cGame::stopChannel(cGame::kMusicChannel);
  cGame::playMusic(track, 0);
}

}  // namespace

// ------------------------------------------------------------ the craft

void cEnemy::updateCraft() {
  // The hidden key sequence finishes the level.
  if (cGame::checkCheatSequence()) {
    cGame::s_pauseRequested = 1;
    cGame::setState(kGameLevelComplete);
  }
  cHero::s_energy = m_energy;

  auto removeShield = [this]() {
    if (!isNullRef(m_link)) m_link->setBehaviourState(kStateRemoved);
    m_link = nullptr;
  };
  cActor* rival = cGame::s_type21Actor;
  const bool hasRival = !isNullRef(rival);

  switch (m_state) {
    case kCraftStart:
      setBehaviourState(kCraftRacing);
      break;

    case kCraftRacing: {
      // Shield: one per release of key 5, none while one runs.
      if (cGame::isKeyReleased(kKeyShield) && param(this, kParamShields) > 0 &&
          param(this, kParamShieldTime) < 1 && hasParam(this, kParamShieldTime)) {
        setParam(this, kParamShieldTime, kShieldMs);
        setParam(this, kParamShields, param(this, kParamShields) - 1);
        removeShield();
        m_link = spawn(kShieldType, kShieldSlot, m_x, m_y);
        if (m_link) m_link->setAnim(kShieldAnim, -1);
      }
      if (param(this, kParamShieldTime) > 0) {
        setParam(this, kParamShieldTime, wrapSub(param(this, kParamShieldTime), cGame::s_frameMs));
        if (!isNullRef(m_link)) {
          m_link->m_x = m_x;
          m_link->m_y = m_y;
        }
      } else {
        removeShield();
      }

      // Steering.
      if (cGame::isKeyDown(kKeyLeft))
        m_velX = -kSteerSpeed;
      else if (cGame::isKeyDown(kKeyRight))
        m_velX = kSteerSpeed;
      else
        m_velX = 0;
      clampToCourse(this);
      setAnim(0, -1);
      setFlipX(m_x >= courseHalf());
      clampToCourse(this);

      // Vertical motion once the rival has left the start. Without a rival
      // there is nobody to wait for.
      if (hasRival && rival->m_y > wrapSub(courseLength(), kStartGap)) {
        m_velY = 0;
      } else if (param(this, kParamBoost) > 0) {
        m_accelY = kBoostAccel;
        if (m_velY < kBoostTopSpeed) m_velY = kBoostTopSpeed;
        cGame::s_ringSpeed = (wrapSub(128, m_velY) >> 10) / 3;
        setParam(this, kParamBoost, wrapSub(param(this, kParamBoost), cGame::s_frameMs));
        const bool boosting = param(this, kParamBoost) >= 1;
        if (!boosting) m_accelY = kSlowDown;
        // Blinks while the boost runs.
        if ((cGame::s_frameCounter & 1) != 0 || !boosting)
          clearFlags(kFlagHidden);
        else
          setFlags(kFlagHidden);
      } else {
        if (cGame::isKeyDown(kKeyBrake)) {
          m_accelY = kSlowDown;
          if (m_velY > kBrakeSpeed) m_velY = kBrakeSpeed;
        } else if (m_velY > kCruiseSpeed) {
          m_accelY = -kCruiseAccel;
        } else if (m_velY < kCruiseSpeed) {
          m_accelY = kCruiseAccel;
        }
        cGame::s_ringSpeed = wrapSub(128, m_velY) >> 11;
      }

      // Finish.
      if (m_y <= 0) {
        if (hasRival && rival->m_y < 1) {
          setBehaviourState(kCraftLost);
          finishMusic(kMusicLost);
        } else {
          setBehaviourState(kCraftWon);
          cGame::s_gaugePlayerY = m_y;
          cGame::s_gaugeChaserY = hasRival ? rival->m_y : cGame::s_gaugeChaserY;
        }
        removeShield();
      }
      break;
    }

    case kCraftHurt:
      if (m_energy < 1) m_nextState = kCraftDestroyed;
      break;

    case kCraftDestroyed:
      cGame::setState(kGameLifeLost);
      break;

    case kCraftWonWaiting:
      m_velX = -kDriftX;
      m_velY = kDriftY;
      s_finishTimer -= cGame::s_frameMs;
      if (s_finishTimer <= 0) {
        cGame::s_pauseRequested = 1;
        cGame::setState(kGameLevelComplete);
        setFlags(kFlagHidden);
        s_finishTimer = kFinishWaitMs;
      }
      break;

    case kCraftOffRight:
      m_velX = kDriftX;
      m_velY = kDriftY;
      if (hasLeftView(this, true)) cGame::setState(kGameLifeLost);
      break;

    case kCraftLost:
      m_velX = kDriftX;
      m_velY = -kDriftY;
      if (hasLeftView(this, false)) cGame::setState(kGameLifeLost);
      break;

    case kCraftWon:
      m_velX = kDriftX;
      m_velY = -kDriftY;
      if (hasLeftView(this, false)) {
        finishMusic(kMusicWon);
        setBehaviourState(kCraftWonWaiting);
        setFlags(kFlagHidden);
      }
      break;

    default:
      break;
  }

  // Both racers' positions for the HUD's gauge.
  if (m_state != kCraftWonWaiting && m_state != kCraftWon) {
    cGame::s_gaugePlayerY = m_y;
    if (hasRival) cGame::s_gaugeChaserY = rival->m_y;
  }
}

// ------------------------------------------------------------ the rival

void cEnemy::updateRival() {
  if (m_state == kRivalStart) setBehaviourState(kRivalSteering);
  if (m_state != kRivalSteering && m_state != kRivalBumped) return;

  const jint half = courseHalf();
  if (m_state == kRivalSteering) {
    // Dodges the nearest obstacle ahead towards the middle; otherwise
    // drifts sideways now and then.
    setHitTypes(1 << kObstacleType, 0, 0, 0);
    if (findNearestAbove()) {
      m_velX = m_x > half ? -kDodgeSpeed : kDodgeSpeed;
      m_stateTime = 0;
    } else if (m_velX == 0 && m_stateTime >= kIdleMs) {
      m_velX = m_x > half ? -kDriftSpeed : kDriftSpeed;
      m_stateTime = 0;
    } else {
      const jint width = courseWidth();
      const bool dodged = (m_velX == kDodgeSpeed || m_velX == -kDodgeSpeed) && m_stateTime > kDodgeMs;
      const bool farRight = m_velX == kDriftSpeed && m_x >= width / 4 * 3;
      const bool farLeft = m_velX == -kDriftSpeed && m_x <= width / 4;
      if (dodged || farRight || farLeft) {
        m_velX = 0;
        m_stateTime = 0;
      }
    }
  }

  clampToCourse(this);
  if (m_state == kRivalSteering) setAnim(0, -1);
  // Turns only outside the band between the marks.
  if (m_x <= cGame::motionConstant(kLeftMarkConstant))
    setFlipX(false);
  else if (m_x >= cGame::motionConstant(kRightMarkConstant))
    setFlipX(true);
  clampToCourse(this);

  if (m_hitTimer > 0) {
    m_velY = 0;
  } else if (param(this, kParamRivalBoost) > 0) {
    m_velY = kRivalBoostSpeed;
    setParam(this, kParamRivalBoost, wrapSub(param(this, kParamRivalBoost), cGame::s_frameMs));
    if ((cGame::s_frameCounter & 1) == 0 && param(this, kParamRivalBoost) > 0)
      setFlags(kFlagHidden);
    else
      clearFlags(kFlagHidden);
  } else if (m_y >= wrapSub(courseLength(), kLaunchStretch)) {
    m_velY = kLaunchSpeed;
  } else {
    jint viewBottom = 0;
    const bool near = !viewEdge(3, &viewBottom) || m_y <= wrapAdd(viewBottom, kBehindView);
    m_velY = near ? kRivalCruiseSpeed : kCatchUpSpeed;
  }

  if (m_y < 1) {
    setBehaviourState(kStateRemoved);
    return;
  }

  cActor* craft = cGame::s_altPlayer;
  if (m_state == kRivalSteering && !isNullRef(craft) &&
      sweptBoxesOverlap(m_worldCollisionBox, craft->m_worldCollisionBox)) {
    setBehaviourState(kRivalBumped);
    m_velX = m_x <= craft->m_x ? -kBumpSpeed : kBumpSpeed;
  }
}
