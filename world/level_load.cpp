// Level loading: the actor table from the level's actor records, the
// collision shapes with their type-2 actors from the shape pack, the tile
// sets of the level's layers, and the restart of a level from the data in
// memory.
//
// Both loaders read data that comes from the resource archive, so every
// count and length in it is checked against the bytes actually present:
// reading stops at the first record that is malformed or cut short, keeps
// what was read before it and logs one line. The actor table holds 650
// entries; level and shape actors beyond that are not created.
#include <algorithm>

#include "game/cgame.h"
#include "gamelib/pack.h"
#include "gamelib/sprite.h"
#include "platform/log.h"
#include "classlib/string.h"
#include "runtime/array.h"
#include "runtime/constant_pool.h"
#include "world/actor.h"
#include "world/enemy.h"
#include "world/game_world.h"
#include "world/hero.h"
#include "world/submarine.h"

ByteArray* cGameWorld::s_levelActorData = nullptr;
jlong cGameWorld::s_cinematicSpriteSlots = 0;

namespace {

// Pool text of the shape pack's name.
constexpr jint kShapePackString = 152;
// Spare entries of the shape tables beyond the level's shapes.
constexpr jint kShapeTableSpare = 500;
// Most segments a shape may have (points M - 1).
constexpr jint kMaxShapeSegments = 8191;

// Sprite slots every level needs (0, 2, 13, 15), and the real-time levels'
// (2, 13, 21).
constexpr jlong kBaseSpriteSlots = 0xA005;
constexpr jlong kRealTimeSpriteSlots = 0x202004;

enum class Kind { kSkip, kActor, kHero, kEnemy, kSubmarine };

Kind kindOfType(jint type) {
  switch (type) {
    case 1: return Kind::kHero;
    case 14: case 21:
    case 4: case 8: case 9: case 23: case 25: case 28: case 31: case 32: case 37: case 38: case 41:
    case 44: case 45: case 46: case 47: case 48: case 49: case 51: case 52: case 65:
      return Kind::kEnemy;
    case 36: return Kind::kSubmarine;
    case 16: case 17: case 26: case 27: case 50: case 59: case 60: return Kind::kSkip;
    default: return Kind::kActor;
  }
}

// A little-endian reader over a byte array that never reads past its end.
struct EntryReader {
  const ByteArray* data;
  jint pos = 0;
  jint length() const { return isNullRef(data) || !data->m_data ? 0 : data->m_length; }
  jint left() const { return length() - pos; }
  jint byte() { return jint(jbyte(data->elements()[pos++])); }
  // Signed 16 bits; the caller has checked that two bytes are left.
  jint int16() {
    const auto* p = reinterpret_cast<const uint8_t*>(data->elements()) + pos;
    pos += 2;
    return jint(jshort(uint16_t(p[0] | p[1] << 8)));
  }
};

bool fitsInt16(jint v) { return v >= -32768 && v <= 32767; }

bool tableFull() {
  ObjectArray* t = cGame::s_actors;
  return isNullRef(t) || !t->m_data || cGame::s_actorCount >= t->m_length;
}

}  // namespace

void cGameWorld::clearLevelLoadStatics() {
  s_levelActorData = nullptr;
  s_cinematicSpriteSlots = 0;
}

Object** const* cGameWorld::levelLoadStaticRoots(jint* count) {
  static Object** const kRoots[] = {reinterpret_cast<Object**>(&s_levelActorData)};
  *count = jint(sizeof kRoots / sizeof kRoots[0]);
  return kRoots;
}

void cGameWorld::loadLevelActors() {
  s_usedSpriteSlots = cGame::s_realTimeLevel ? kRealTimeSpriteSlots : kBaseSpriteSlots;
  Long64Array* slots = cGame::s_levelSpriteSlots;
  if (!isNullRef(slots) && slots->m_data && cGame::s_level >= 0 && cGame::s_level < slots->m_length)
    s_usedSpriteSlots |= (*slots)[cGame::s_level];
  // The cinematics were read before the actors; their kind-3 tracks' sprite
  // slots stay needed.
  s_usedSpriteSlots |= s_cinematicSpriteSlots;

  s_actors = ObjectArray::create(0, kActorTableSize);
  s_actorCount = 0;
  for (jint list = 0; list < cActor::kListCount; ++list) cActor::clearList(list);
  if (isNullRef(s_actors) || !s_actors->m_data) {
    logPrintf("cGame::loadLevelActors: no memory for the actor table");
    s_actors = nullptr;
    return;
  }

  EntryReader in{s_levelActorData};
  while (in.left() > 0) {
    const jint start = in.pos;
    const jint n = in.byte();
    if (n < 1) {
      logPrintf("cGame::loadLevelActors: record at byte %d has count %d; the records after it are not read",
                int(start), int(n));
      break;
    }
    if (in.left() < 2 * n) {
      logPrintf("cGame::loadLevelActors: record at byte %d of %d values is cut short; it is not read", int(start),
                int(n));
      break;
    }
    ShortArray* record = ShortArray::create(n);
    if (!record) {
      logPrintf("cGame::loadLevelActors: no memory for the record at byte %d; the records after it are not read",
                int(start));
      break;
    }
    for (jint k = 0; k < n; ++k) (*record)[k] = jshort(in.int16());
    const jint type = (*record)[cActor::kRecType];
    const Kind kind = kindOfType(type);
    if (kind == Kind::kSkip) continue;
    if (tableFull()) {
      logPrintf("cGame::loadLevelActors: the actor table is full (%d entries); the records from byte %d are not read",
                int(s_actorCount), int(start));
      break;
    }
    cActor* actor = nullptr;
    switch (kind) {
      case Kind::kHero: actor = cHero::createFromRecord(type, cActor::kListAll, record); break;
      case Kind::kEnemy: actor = cEnemy::createFromRecord(type, cActor::kListAll, record); break;
      case Kind::kSubmarine: actor = cSubmarine::createFromRecord(type, cActor::kListAll, record); break;
      default: actor = cActor::createFromRecord(type, cActor::kListAll, record); break;
    }
    if (!actor) continue;
    if (!appendActor(actor)) {
      actor->removeFromAllLists();
      continue;
    }
    if (type == 1) s_hero = static_cast<cHero*>(actor);
    if (type == 14) s_altPlayer = actor;
    if (type == 21) s_type21Actor = actor;
  }
  sortActorsById(0);
}

void cGameWorld::loadCollisionShapes() {
  IntArray* entries = cGame::s_levelShapeEntries;
  jint entry = -1;
  if (!isNullRef(entries) && entries->m_data && cGame::s_level >= 0 && cGame::s_level < entries->m_length)
    entry = (*entries)[cGame::s_level];
  ByteArray* data = nullptr;
  String* packName = entry >= 0 ? getStringConstant(kShapePackString) : nullptr;
  if (!isNullRef(packName)) {
    cGame::openPack(packName);
    data = cGame::readPackEntry(entry);
    cGame::closePack();
  }
  if (isNullRef(data)) logPrintf("cGame::loadCollisionShapes: shape entry %d cannot be read; no shapes", int(entry));
  loadShapesFromEntry(data);
}

jint cGameWorld::loadShapesFromEntry(ByteArray* entry) {
  EntryReader in{entry};
  jint n = 0;
  jint v = 0;
  if (!isNullRef(entry) && in.left() < 4) {
    logPrintf("cGame::loadCollisionShapes: the shape entry of %d bytes has no header; no shapes", int(in.length()));
  } else if (!isNullRef(entry)) {
    n = in.int16();
    v = in.int16();
    if (n < 0 || v < 0) {
      logPrintf("cGame::loadCollisionShapes: shape entry gives %d shapes of %d values; no shapes", int(n), int(v));
      n = 0;
    }
  }

  s_shapeCount = 0;
  s_shapeValues = IntArray::create(n + kShapeTableSpare);
  s_shapePoints = ObjectArray::create(0, n + kShapeTableSpare);
  s_shapeAngles = ObjectArray::create(0, n + kShapeTableSpare);
  if (!s_shapeValues || !s_shapePoints || !s_shapePoints->m_data || !s_shapeAngles || !s_shapeAngles->m_data) {
    logPrintf("cGame::loadCollisionShapes: no memory for the tables of %d shapes", int(n));
    s_shapeValues = nullptr;
    s_shapePoints = nullptr;
    s_shapeAngles = nullptr;
    return 0;
  }

  for (jint i = 0; i < n; ++i) {
    const jint start = in.pos;
    if (in.left() < 2 * v + 2) {
      logPrintf("cGame::loadCollisionShapes: shape %d at byte %d is cut short; %d shapes kept", int(i), int(start),
                int(i));
      break;
    }
    jint value = 0;
    for (jint k = 0; k < v; ++k) value = in.int16();
    const jint m = in.int16();
    if (m < 1 || m - 1 > kMaxShapeSegments) {
      logPrintf("cGame::loadCollisionShapes: shape %d has %d points; %d shapes kept", int(i), int(m), int(i));
      break;
    }
    if (in.left() < 4 * m) {
      logPrintf("cGame::loadCollisionShapes: the points of shape %d are cut short; %d shapes kept", int(i), int(i));
      break;
    }
    if (tableFull()) {
      logPrintf("cGame::loadCollisionShapes: the actor table is full (%d entries); %d shapes kept",
                int(s_actorCount), int(i));
      break;
    }
    // The box is checked before anything is stored, so a refused shape
    // leaves nothing behind.
    const jint pointsAt = in.pos;
    jint x0 = 0, y0 = 0, minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (jint k = 0; k < m; ++k) {
      const jint x = in.int16();
      const jint y = in.int16();
      if (k == 0) {
        x0 = minX = maxX = x;
        y0 = minY = maxY = y;
      }
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
    const jint left = minX - x0 - 1;
    const jint top = minY - y0 - 1;
    const jint width = std::max(maxX - minX + 2, 1);
    const jint height = std::max(maxY - minY + 2, 1);
    if (!fitsInt16(left) || !fitsInt16(top) || !fitsInt16(width) || !fitsInt16(height)) {
      logPrintf("cGame::loadCollisionShapes: the box of shape %d does not fit its record; %d shapes kept", int(i),
                int(i));
      break;
    }
    // Ids continue the table's sequence; with an empty table and no
    // earlier base the first shape takes id 1 (ids of 0 and below are
    // never found).
    if (s_actorCount == 0 && s_actorIdBase <= 0) s_actorIdBase = 1;
    const jint id = s_actorCount + s_actorIdBase;
    if (!fitsInt16(id)) {
      logPrintf("cGame::loadCollisionShapes: the id %d of shape %d does not fit its record; %d shapes kept", int(id),
                int(i), int(i));
      break;
    }

    IntArray* points = IntArray::create(2 * m);
    if (points) s_shapePoints->set(i, points);
    IntArray* angles = IntArray::create(m - 1);
    if (angles) s_shapeAngles->set(i, angles);
    ShortArray* record = ShortArray::create(12);
    if (!points || !angles || !record) {
      s_shapePoints->set(i, nullptr);
      s_shapeAngles->set(i, nullptr);
      logPrintf("cGame::loadCollisionShapes: no memory for shape %d; %d shapes kept", int(i), int(i));
      break;
    }
    in.pos = pointsAt;
    for (jint k = 0; k < m; ++k) {
      (*points)[2 * k] = (in.int16() - x0) << 8;
      (*points)[2 * k + 1] = (in.int16() - y0) << 8;
      if (k > 0)
        (*angles)[k - 1] =
            cGame::atan2((*points)[2 * k] - (*points)[2 * k - 2], (*points)[2 * k + 1] - (*points)[2 * k - 1]);
    }
    (*s_shapeValues)[i] = value;

    const jshort values[12] = {2,
                               jshort(id),
                               jshort(x0),
                               jshort(y0),
                               jshort(0x800),
                               2,
                               0,
                               jshort(i),
                               jshort(left),
                               jshort(top),
                               jshort(width),
                               jshort(height)};
    for (jint k = 0; k < 12; ++k) (*record)[k] = values[k];
    cActor* owner = cActor::createFromRecord(2, cActor::kListAll, record);
    if (!owner || !appendActor(owner)) {
      s_shapePoints->set(i, nullptr);
      s_shapeAngles->set(i, nullptr);
      (*s_shapeValues)[i] = 0;
      if (owner) owner->removeFromAllLists();
      logPrintf("cGame::loadCollisionShapes: shape %d has no actor; %d shapes kept", int(i), int(i));
      break;
    }
    s_shapeCount = i + 1;
  }
  return s_shapeCount;
}

namespace {

// A tile-set sprite from entry entry of the open pack, images built on use,
// the pixel data kept; null (logged by the sprite) when it cannot be read.
Bsprite* newTileset(jint entry) { return Bsprite::createFromPack(entry, 1, 0, 0, 0, 1, 0); }

Bsprite* tilesetOf(jint layer) {
  ObjectArray* sets = cGame::s_tileSets;
  if (isNullRef(sets) || !sets->m_data || layer >= sets->m_length) return nullptr;
  auto* sprite = static_cast<Bsprite*>(sets->get(layer));
  return isNullRef(sprite) ? nullptr : sprite;
}

// Stores sprite as layer's tile set in cache pool 0.
void setTileset(jint layer, Bsprite* sprite) {
  ObjectArray* sets = cGame::s_tileSets;
  if (isNullRef(sets) || !sets->m_data || layer >= sets->m_length) {
    logPrintf("cGame::loadLevelTilesets: no tile-set table; layer %d has no tile set", int(layer));
    return;
  }
  sets->set(layer, sprite);
  if (sprite) sprite->setImageCachePool(0);
}

}  // namespace

void cGameWorld::loadLevelTilesets() {
  const jint level = cGame::s_level;
  const jint e0 = levelLayerEntry(level, 0), e2 = levelLayerEntry(level, 2), e3 = levelLayerEntry(level, 3),
             e4 = levelLayerEntry(level, 4);
  if (e0 != -1) setTileset(0, newTileset(e0));
  if (e2 != -1) setTileset(2, newTileset(e2));
  if (e3 != -1) {
    Bsprite* shared = e3 == e2 ? tilesetOf(2) : nullptr;
    setTileset(3, shared ? shared : newTileset(e3));
  }
  if (e4 != -1) {
    Bsprite* shared = e4 == e2 ? tilesetOf(2) : nullptr;
    if (!shared && e4 == e3) shared = tilesetOf(3);
    setTileset(4, shared ? shared : newTileset(e4));
  }
}

void cGameWorld::restartLevel(jboolean fromCheckpoint) {
  s_backdropHidden = 0;
  resetLevelState(0);
  resetCinematicStates();
  clearActorTable();
  loadLevelActors();

  IntArray* shapeEntries = cGame::s_levelShapeEntries;
  if (!isNullRef(shapeEntries) && shapeEntries->m_data && cGame::s_level >= 0 &&
      cGame::s_level < shapeEntries->m_length && (*shapeEntries)[cGame::s_level] != -1)
    loadCollisionShapes();

  // The per-type set-up of the actors present now; actors it may spawn are
  // set up by the spawn itself.
  const jint count = s_actorCount;
  for (jint i = 0; i < count; ++i) {
    ObjectArray* table = s_actors;
    if (isNullRef(table) || !table->m_data || i >= table->m_length) break;
    auto* actor = static_cast<cActor*>(table->get(i));
    if (!isNullRef(actor)) actor->initByType();
  }

  // After a lost life the level goes back to its checkpoint (when the block
  // holds one) and the hero is refilled; otherwise the level starts afresh
  // with a new level-start checkpoint. The options come from the block.
  ByteArray* save = cGame::s_saveBlock;
  if (fromCheckpoint && !isNullRef(save) && cGame::getShort(save, cGame::kCheckpointIdByte) > 0) {
    cGame::restoreCheckpoint();
    cGame::loadOptions();
    if (!isNullRef(s_hero)) s_hero->m_energy = 100;
  } else {
    cGame::loadOptions();
    cGame::saveCheckpoint(0);
  }

  updateLevel();
  s_cameraSnap = 1;
}
