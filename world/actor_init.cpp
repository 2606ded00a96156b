// Creation of actors from their level records, the constructor body, the
// per-type set-up, and the class's statics with their initialiser.
#include <initializer_list>

#include "device/image.h"
#include "game/cgame.h"
#include "game/tables.h"
#include "gamelib/anim_player.h"
#include "platform/log.h"
#include "runtime/array.h"
#include "runtime/object_manager.h"
#include "world/actor.h"
#include "world/hero.h"

// Turns a level record into a listed actor in stages and owns the storage all actors share.
// createFromRecord allocates, init gives neutral values and the per-actor arrays, and finishCreate
// copies the record and links the actor into one list. initByType is a separate later pass: it
// reads the type, record values, position and animation player that initFromRecord left behind.
// clinit must run before an actor can be listed, since it creates the array of list heads;
// clearStatics drops the same statics, and staticRoots hands out their addresses.
ObjectArray* cActor::s_lists = nullptr;
jint cActor::s_hitTypes0 = 0;
jint cActor::s_hitTypes1 = 0;
jint cActor::s_hitTypes2 = 0;
jint cActor::s_hitTypes3 = 0;
cActor* cActor::s_lastHit = nullptr;
IntArray* cActor::s_scratchRect = nullptr;
cActor* cActor::s_tempActor2 = nullptr;
ObjectArray* cActor::s_images = nullptr;
IntArray* cActor::s_typeFlags60 = nullptr;
IntArray* cActor::s_pair = nullptr;
IntArray* cActor::s_dirX = nullptr;
IntArray* cActor::s_dirY = nullptr;
ShortArray* cActor::s_dirSign = nullptr;
cActor* cActor::s_shapeEndActor = nullptr;
jint cActor::s_shapeEndSegment = 0;
cActor* cActor::s_shapeOwner = nullptr;
jint cActor::s_shapeIndex = 0;
IntArray* cActor::s_shapePointList = nullptr;
jint cActor::s_shapePointY = 0;
IntArray* cActor::s_scratchBoxA = nullptr;
IntArray* cActor::s_scratchBoxB = nullptr;
IntArray* cActor::s_touched = nullptr;
jint cActor::s_touchCount = 0;
jint cActor::s_contactPasses = 0;
cActor* cActor::s_tempActor = nullptr;

namespace {

bool typeIn(jint type, std::initializer_list<jint> types) {
  for (jint t : types)
    if (t == type) return true;
  return false;
}

// The lives, energy and gun energy a level start gives the hero (types 1
// and 14), unless the level follows a completed one (previous state 19);
// the lives only when it does not follow a lost life (15).
void startHeroStatics(bool clearShots) {
  if (cGame::s_previousState == 19) return;
  // Lives fall as difficulty rises: difficulty 1 gives 5 - 1 = 4 lives, and it is also the one
  // setting that gets 1500 gun energy.
  if (cGame::s_previousState != 15) cHero::s_lives = 5 - cGame::s_difficulty;
  cHero::s_gunEnergy = cGame::s_difficulty == 1 ? 1500 : 1000;
  // Type 1 clears the special shots; type 14 passes false and keeps them.
  if (clearShots) cHero::s_specialShots = 0;
  cHero::s_energy = 100;
}

}  // namespace

// ----------------------------------------------------------- creation

Object* cActor::initHeader(void* block) { return constructObject<cActor>(block, kClassId); }

bool cActor::init() {
  // Registration comes before the first array is created, so the reference fields are known when
  // an allocation runs a collection.
  registerFields(this, &m_record, &m_link, &m_collisionBox, &m_worldCollisionBox, &m_scratchBox, &m_next, &m_prev,
                 &m_inList, &m_params, &m_anim);
  m_id = 0;
  m_state = 0;
  m_record = nullptr;
  m_x = m_y = 0;
  m_animOffsetX = m_animOffsetY = 0;
  m_moveX = m_moveY = 0;
  m_velX = m_velY = 0;
  m_accelX = m_accelY = 0;
  m_speed = 0;
  // The states use -1 for none, because 0 is a state an actor can be in: m_state starts there.
  m_nextState = -1;
  m_prevState = -1;
  m_angle = -1;
  m_priority = 0;
  m_link = nullptr;
  m_stateTime = 0;
  m_stateStartFrame = 0;
  m_behaviourTable = -1;
  m_behaviourRow = -1;
  m_contactKind = 0;
  m_contactBits = 0;
  m_contactId = -1;
  // No actor matches -1, as getActorById returns null for ids of 0 or less.
  m_groundId = -1;
  m_prevGroundId = -1;
  m_prevContactBits = 0;
  m_prevContactId = -1;
  m_prevContactHigh = 0;
  m_type = 0;
  m_flags = 0;
  m_extraFlags = 0;
  m_params = nullptr;
  m_anim = nullptr;
  // Each array is stored as soon as it exists: the actor (on the caller's
  // stack) keeps the earlier ones through a collection the next may run.
  m_collisionBox = IntArray::create(4);
  m_worldCollisionBox = IntArray::create(4);
  m_scratchBox = IntArray::create(4);
  m_next = ObjectArray::create(0, kListCount);
  m_prev = ObjectArray::create(0, kListCount);
  m_inList = BoolArray::create(kListCount);
  // One missing array fails the whole init, and finishCreate then drops the actor. The list arrays
  // are tested down to their data because linked() refuses an actor without it.
  return m_collisionBox && m_worldCollisionBox && m_scratchBox && m_next && m_next->m_data && m_prev &&
         m_prev->m_data && m_inList && m_inList->m_data;
}

// Shared last step of creation: a null actor and a failed init both end in a log line and a null
// result, so callers must expect null.
cActor* cActor::finishCreate(cActor* actor, bool initOk, const char* className, jint type, jint list,
                             ShortArray* record) {
  if (!actor || !initOk) {
    logPrintf("%s::createFromRecord: no memory for an actor of type %d; skipped", className, type);
    return nullptr;
  }
  actor->initFromRecord(type, record);
  // Comes after the record is read, because a sorted list places the actor by its values at this
  // moment. An invalid list number is ignored, and the actor is returned unlisted.
  actor->insertIntoList(list);
  return actor;
}

cActor* cActor::createFromRecord(jint type, jint list, ShortArray* record) {
  auto* a = newObject<cActor>(kClassId);
  bool ok = a && a->init();
  return finishCreate(a, ok, "cActor", type, list, record);
}

// Without a record, the id, position and flags keep the zeros from init; the animation player and
// camera steps still run.
void cActor::initFromRecord(jint type, ShortArray* record) {
  m_type = type;
  m_record = record;
  if (hasRecord()) {
    m_id = recordValue(kRecId);
    // Positions are held in 256ths of a pixel: a record x of 300 becomes 76800. The mask reads the
    // 16-bit value as unsigned, so a stored -1 means 65535, not a place left of the origin.
    m_x = (recordValue(kRecX) & 0xFFFF) << 8;
    m_y = (recordValue(kRecY) & 0xFFFF) << 8;
    m_flags = recordValue(kRecFlags);
    m_extraFlags = recordValue(kRecExtraFlags);
  }
  m_animOffsetX = m_animOffsetY = 0;
  createAnimPlayer();
  // The latest actor of type 1 or 14 takes the camera. The snap is requested just when the camera
  // changes actor, so repeating this for the same one does not jump the view.
  if ((type == 1 || type == 14) && cGame::s_cameraActor != this) {
    cGame::s_cameraActor = this;
    cGame::s_cameraSnap = 1;
  }
}

// Folds 0..255 into two bands around the vertical, with 256 units to a full turn: 0 gives 32, 127
// gives 95, 128 gives 160 and 255 gives 223. Near-horizontal angles cannot come out.
jint cActor::foldRandomAngle(jint r) { return r < 128 ? (r + 64) >> 1 : (r + 192) >> 1; }

// The steps depend on their order: flags and parameters by type first, then the starting state,
// then the box taken from the result. Run it after initFromRecord.
void cActor::initByType() {
  // Gravity and standing, by the type modulo 64 (the spawned enemy type 65
  // stands as type 1 does).
  const jint t64 = m_type % 64;
  if (typeIn(t64, {8, 9, 26, 31, 32, 38, 41, 58})) m_flags |= kFlagGravity;
  // Types 1 and 27 are in this list but not the one above: they stand without being given gravity
  // here.
  if (typeIn(t64, {1, 8, 9, 26, 27, 31, 32, 38, 41, 58})) m_flags |= kFlagStands;

  // The array may be missing after a failed allocation, so the cases that fill it test m_params
  // and its data first.
  auto params = [this](jint n) { m_params = IntArray::create(n); };
  auto v = [this](jint n) { return recordValue(n); };
  switch (m_type) {
    case 1: {
      m_flags |= kFlagHero;
      startHeroStatics(true);
      cHero* hero = cGame::s_hero;
      if (!isNullRef(hero)) {
        hero->m_maxEnergy = 100;
        // Level 8 starts with full energy even after a completed level, when startHeroStatics
        // returns early and leaves the old value. It must therefore follow that call.
        if (cGame::s_level == 8) {
          hero->m_energy = hero->m_maxEnergy;
          cHero::s_energy = hero->m_maxEnergy;
        }
      }
      break;
    }
    case 5:
      // Attached to the shape marks (value 8 = 5) or to the ground segment
      // (value 8 = 2) under its box.
      if (v(8) == 5) {
        // With any value 8 other than 5 or 2, a type 5 actor keeps the null m_params from init.
        params(5);
        attachToShapeMarks();
      } else if (v(8) == 2) {
        params(2);
        attachToGroundSegment();
      }
      break;
    case 6:
      params(7);
      // Each pair is added in whole pixels and then shifted: values 100 and 20 give 120 * 256 =
      // 30720. Entry 0 is not set here.
      if (m_params && m_params->m_data) {
        (*m_params)[1] = wrapShl(wrapAdd(v(3), v(8)), 8);
        (*m_params)[2] = wrapShl(wrapAdd(v(3), v(12)), 8);
        (*m_params)[3] = wrapShl(wrapAdd(v(2), v(7)), 8);
        (*m_params)[4] = wrapShl(wrapAdd(v(2), v(9)), 8);
        (*m_params)[5] = wrapShl(wrapAdd(v(2), v(11)), 8);
        (*m_params)[6] = wrapShl(wrapAdd(v(2), v(13)), 8);
      }
      m_flags |= kFlagPaintFirst;
      break;
    case 7:
      params(5);
      // Stores two end points as offsets from the actor: at x 25600 (pixel 100), a value 7 of -20
      // gives 20480 (pixel 80). Entry 4 is 0 when both ends have the same y, otherwise 1.
      if (m_params && m_params->m_data) {
        (*m_params)[0] = wrapAdd(m_x, wrapShl(v(7), 8));
        (*m_params)[1] = wrapAdd(m_y, wrapShl(v(8), 8));
        (*m_params)[2] = wrapAdd(m_x, wrapShl(v(9), 8));
        (*m_params)[3] = wrapAdd(m_y, wrapShl(v(10), 8));
        (*m_params)[4] = v(8) == v(10) ? 0 : 1;
      }
      // Direction from the first end point to the second. The x difference is passed first, and
      // the values stay in pixels because scaling both would not change the angle.
      m_angle = cGame::atan2(v(9) - v(7), v(10) - v(8));
      break;
    case 9:
    case 25:
      params(2);
      break;
    case 13:
      m_flags |= kFlagPaintFirst;
      break;
    case 14:
      params(4);
      startHeroStatics(false);
      break;
    case 18:
    case 35:
    case 59:
    case 61:
    case 65:
      params(1);
      break;
    case 21:
      params(1);
      m_flags |= kFlagAlwaysActive;
      break;
    case 24:
      // Value 9 picks the variant, so without a record there is nothing to choose by and no
      // parameters are made.
      if (!hasRecord()) break;
      switch (v(9)) {
        case 0:
          params(1);
          break;
        case 1:
        case 2:
        case 4:
          params(2);
          m_flags |= kFlagHidden;
          break;
        case 3:
          params(1);
          m_flags |= kFlagHidden | kFlagGravity | kFlagStands;
          break;
        default:
          break;
      }
      break;
    case 29:
      params(1);
      m_flags |= kFlagContactKind | kFlagType29Or53;
      break;
    case 30:
      params(2);
      if (v(7) == 0) m_flags |= kFlagContactKind;
      break;
    case 32:
      params(2);
      m_flags |= kFlagHidden;
      break;
    case 37:
      // The fold keeps the random heading within about 45 degrees of straight up or down.
      m_angle = foldRandomAngle(cGame::getRandom(0, 256));
      break;
    case 43:
      m_flags |= kFlagContactKind;
      break;
    case 47:
      if (v(11) == 1) m_flags |= kFlagHidden;
      break;
    case 51:
      params(8);
      break;
    case 53:
      params(3);
      // updateOrbit uses these: entry 0 is the current angle, advanced by value 8 at each step,
      // and entries 1 and 2 are the centre it circles at a radius of value 7.
      if (m_params && m_params->m_data) {
        (*m_params)[0] = v(9);
        (*m_params)[1] = m_x;
        (*m_params)[2] = m_y;
      }
      m_flags |= kFlagContactKind | kFlagAlwaysActive | kFlagType29Or53;
      // Must follow the copies above, or the centre would move too. A value 7 of 40 puts the actor
      // 10240 units (40 pixels) from its centre.
      m_y = wrapAdd(m_y, wrapShl(v(7), 8));
      break;
    case 64:
      // 64 modulo 64 is 0, which neither list at the top holds, so this type sets both flags
      // itself.
      m_flags |= kFlagGravity | kFlagStands;
      break;
    default:
      break;
  }

  if (!isNullRef(m_anim)) {
    m_anim->m_frame = 0;
    m_anim->m_time = 0;
    // The table is chosen before the state is entered, because init leaves the behaviour table at
    // -1.
    onStateEvent(this, kEventChooseTable, 0, 0, m_type);
    setState(m_state);
  }
  // insertIntoList compares priorities while inserting, so setting this does not move an actor
  // that is already in the active list.
  m_priority = TypePriorityTable::lookup(m_type);
  // Last, so that the box reflects the starting state and the y that type 53 has moved.
  updateCollisionBox();
}

// ------------------------------------------------------------ statics

void cActor::clinit() {
  s_lists = ObjectArray::create(0, kListCount);
  resetListVersions();
  s_hitTypes0 = s_hitTypes1 = s_hitTypes2 = s_hitTypes3 = 0;
  s_lastHit = nullptr;
  s_scratchRect = IntArray::create(4);
  s_tempActor2 = nullptr;
  const jint sizes[2] = {5, 10};
  s_images = createMultiArray("[[Ljavax/microedition/lcdui/Image;", 2, sizes);
  // Indexed by 0 to 59, so types such as 64 and 65 have no entry and need a range check first.
  s_typeFlags60 = IntArray::create(60);
  if (s_typeFlags60 && s_typeFlags60->m_data)
    for (jint i : {38, 43, 46, 51, 54, 58, 59}) (*s_typeFlags60)[i] = 1;
  // pointAtDistance returns its x and y here. The next call overwrites them, so read both at once,
  // as updateOrbit does.
  s_pair = IntArray::create(2);
  // The three direction arrays share an index: entry 1 is x -128, y -128 with sign 1. The sign is
  // opposite to that of the y entry, so change them together.
  s_dirX = IntArray::of({128, -128, 128, -128});
  s_dirY = IntArray::of({-128, -128, 128, 128});
  s_dirSign = ShortArray::create(4);
  if (s_dirSign && s_dirSign->m_data) {
    (*s_dirSign)[0] = 1;
    (*s_dirSign)[1] = 1;
    (*s_dirSign)[2] = -1;
    (*s_dirSign)[3] = -1;
  }
  s_shapeEndActor = nullptr;
  s_shapeEndSegment = 0;
  s_shapeOwner = nullptr;
  s_shapeIndex = 0;
  s_shapePointList = nullptr;
  s_shapePointY = 0;
  s_scratchBoxA = IntArray::create(4);
  s_scratchBoxB = IntArray::create(4);
  s_touched = IntArray::create(20);
  s_touchCount = 0;
  s_contactPasses = 0;
  s_tempActor = nullptr;
  s_carryXDone = 0;
}

// Objects are let go by dropping the references, not freed here. Until clinit runs again listHead
// returns null for every list.
void cActor::clearStatics() {
  s_lists = nullptr;
  resetListVersions();
  s_hitTypes0 = s_hitTypes1 = s_hitTypes2 = s_hitTypes3 = 0;
  s_lastHit = nullptr;
  s_scratchRect = nullptr;
  s_tempActor2 = nullptr;
  s_images = nullptr;
  s_typeFlags60 = nullptr;
  s_pair = nullptr;
  s_dirX = s_dirY = nullptr;
  s_dirSign = nullptr;
  s_shapeEndActor = nullptr;
  s_shapeEndSegment = 0;
  s_shapeOwner = nullptr;
  s_shapeIndex = 0;
  s_shapePointList = nullptr;
  s_shapePointY = 0;
  s_scratchBoxA = s_scratchBoxB = nullptr;
  s_touched = nullptr;
  s_touchCount = 0;
  s_contactPasses = 0;
  s_tempActor = nullptr;
  s_carryXDone = 0;
}

Object** const* cActor::staticRoots(jint* count) {
  // Holds addresses, not values, so the table stays right when a static is reassigned. A new
  // static that refers to an object needs an entry here, or a collection would not see it as a
  // root.
  static Object** const kRoots[] = {
      reinterpret_cast<Object**>(&s_lists),         reinterpret_cast<Object**>(&s_lastHit),
      reinterpret_cast<Object**>(&s_scratchRect),   reinterpret_cast<Object**>(&s_tempActor2),
      reinterpret_cast<Object**>(&s_images),        reinterpret_cast<Object**>(&s_typeFlags60),
      reinterpret_cast<Object**>(&s_pair),          reinterpret_cast<Object**>(&s_dirX),
      reinterpret_cast<Object**>(&s_dirY),          reinterpret_cast<Object**>(&s_dirSign),
      reinterpret_cast<Object**>(&s_shapeEndActor), reinterpret_cast<Object**>(&s_shapeOwner),
      reinterpret_cast<Object**>(&s_shapePointList), reinterpret_cast<Object**>(&s_scratchBoxA),
      reinterpret_cast<Object**>(&s_scratchBoxB),   reinterpret_cast<Object**>(&s_touched),
      reinterpret_cast<Object**>(&s_tempActor),
  };
  *count = jint(sizeof kRoots / sizeof kRoots[0]);
  return kRoots;
}
