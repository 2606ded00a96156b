// The level's cinematics as data: loading them from entry 1 of the level
// pack, resetting their states at a restart, finding one by id and
// stopping one (the start and the frames are cinematics_run.cpp's).
//
// The entry comes from the resource archive, so every count and length in
// it is checked against the bytes present: a negative count means none,
// and data cut short keeps the cinematics read whole before it and logs
// one line. Nothing outside the entry is read.
#include <vector>

#include "game/cgame.h"
#include "platform/log.h"
#include "runtime/array.h"
#include "world/actor.h"
#include "world/game_world.h"
#include "world/hero.h"

ShortArray* cGameWorld::s_cinematicIds = nullptr;
ObjectArray* cGameWorld::s_cinematicTracks = nullptr;
ShortArray* cGameWorld::s_cinematicFrames = nullptr;
ByteArray* cGameWorld::s_cinematicFlags = nullptr;
ObjectArray* cGameWorld::s_cinematicSlots = nullptr;
jint cGameWorld::s_blockingCinematics = 0;

namespace {

// Highest sprite slot a kind-3 track may name.
constexpr jint kMaxSpriteSlot = 40;
// Message to the actor a kind-2 track releases.
constexpr jint kMessageReleased = 25;


// A little-endian reader over a byte range; every read checks that its
// bytes are present and reports false otherwise.
struct Reader {
  const uint8_t* data;
  jint length;
  jint pos = 0;
  bool int8(jint* v) {
    if (length - pos < 1) return false;
    *v = jint(int8_t(data[pos++]));
    return true;
  }
  bool int16(jint* v) {
    if (length - pos < 2) return false;
    *v = jint(int16_t(uint16_t(data[pos] | data[pos + 1] << 8)));
    pos += 2;
    return true;
  }
  bool skip(jint n) {
    if (length - pos < n) return false;
    pos += n;
    return true;
  }
};

struct TrackRange {
  jint start, end;
  // The sprite slot of a kind-3 track, -1 for the other kinds.
  jint slot;
};
struct Parsed {
  jint id;
  std::vector<TrackRange> tracks;
};

// One cinematic record; false when the data ends inside it.
bool parseCinematic(Reader& in, Parsed* out, jlong* slots) {
  jint trackCount = 0;
  if (!in.int16(&out->id) || !in.int8(&trackCount) || !in.skip(2)) return false;
  for (jint t = 0; t < trackCount; ++t) {
    const jint start = in.pos;
    jint kind = 0, target = 0, steps = 0;
    if (!in.int8(&kind) || !in.skip(1)) return false;
    if ((kind == 2 || kind == 3) && !in.int16(&target)) return false;
    if (!in.int16(&steps)) return false;
    for (jint s = 0; s < steps; ++s) {
      jint frame = 0, commands = 0;
      if (!in.int16(&frame) || !in.int8(&commands)) return false;
      for (jint c = 0; c < commands; ++c) {
        jint opcode = 0;
        if (!in.int8(&opcode) || !in.skip(cGameWorld::cinematicOperandSize(opcode))) return false;
      }
    }
    if (kind == 3) {
      if (target >= 0 && target <= kMaxSpriteSlot)
        *slots |= jlong(1) << target;
      else
        logPrintf("cGame::loadCinematics: cinematic %d names sprite slot %d outside 0..%d; slot not loaded",
                  int(out->id), int(target), int(kMaxSpriteSlot));
    }
    out->tracks.push_back({start, in.pos, kind == 3 ? target : -1});
  }
  return true;
}

ByteArray* track(jint index, jint t) {
  ObjectArray* tracks = cGame::s_cinematicTracks;
  if (isNullRef(tracks) || !tracks->m_data || index >= tracks->m_length) return nullptr;
  auto* list = static_cast<ObjectArray*>(tracks->get(index));
  if (isNullRef(list) || !list->m_data || t >= list->m_length) return nullptr;
  auto* bytes = static_cast<ByteArray*>(list->get(t));
  return isNullRef(bytes) || !bytes->m_data ? nullptr : bytes;
}

// A kind-3 track's target field back to the slot it was loaded with.
void restoreSlot(jint index, jint t) {
  ByteArray* bytes = track(index, t);
  if (!bytes || bytes->m_length < 4 || (*bytes)[0] != 3) return;
  const jint slot = cGameWorld::cinematicKeptSlot(index, t);
  (*bytes)[2] = jbyte(slot & 0xFF);
  (*bytes)[3] = jbyte((slot >> 8) & 0xFF);
}

}  // namespace

void cGameWorld::clearCinematicStatics() {
  s_cinematicSpriteSlots = 0;
  s_cinematicIds = nullptr;
  s_cinematicTracks = nullptr;
  s_cinematicFrames = nullptr;
  s_cinematicFlags = nullptr;
  s_cinematicSlots = nullptr;
  s_blockingCinematics = 0;
}

Object** const* cGameWorld::cinematicStaticRoots(jint* count) {
  static Object** const kRoots[] = {
      reinterpret_cast<Object**>(&s_cinematicIds), reinterpret_cast<Object**>(&s_cinematicTracks),
      reinterpret_cast<Object**>(&s_cinematicFrames), reinterpret_cast<Object**>(&s_cinematicFlags),
      reinterpret_cast<Object**>(&s_cinematicSlots)};
  *count = jint(sizeof kRoots / sizeof kRoots[0]);
  return kRoots;
}

void cGameWorld::loadCinematics(ByteArray* data) {
  // A copy: the allocations below may move the array's buffer.
  std::vector<uint8_t> bytes;
  if (!isNullRef(data) && data->m_data) {
    const auto* p = reinterpret_cast<const uint8_t*>(data->elements());
    bytes.assign(p, p + data->m_length);
  }
  loadCinematics(bytes.data(), jint(bytes.size()));
}

void cGameWorld::loadCinematics(const uint8_t* data, jint length) {
  Reader in{data, data ? length : 0};
  std::vector<Parsed> parsed;
  jlong slots = 0;
  jint count = 0;
  if (in.int8(&count)) {
    for (jint i = 0; i < count; ++i) {
      Parsed p{};
      jlong trackSlots = 0;
      if (!parseCinematic(in, &p, &trackSlots)) {
        logPrintf("cGame::loadCinematics: cinematic %d of %d runs past the entry of %d bytes; %d kept", int(i), int(count),
                  int(in.length), int(i));
        break;
      }
      slots |= trackSlots;
      parsed.push_back(std::move(p));
    }
  } else {
    logPrintf("cGame::loadCinematics: the cinematics entry is empty or missing; no cinematics");
  }
  s_usedSpriteSlots |= slots;
  s_cinematicSpriteSlots = slots;

  const jint n = jint(parsed.size());
  s_cinematicIds = ShortArray::create(n);
  s_cinematicTracks = ObjectArray::create(0, n);
  s_cinematicSlots = ObjectArray::create(0, n);
  s_cinematicFrames = nullptr;
  s_cinematicFlags = nullptr;
  if (isNullRef(s_cinematicIds) || isNullRef(s_cinematicTracks) || isNullRef(s_cinematicSlots) ||
      (n > 0 && (!s_cinematicIds->m_data || !s_cinematicTracks->m_data || !s_cinematicSlots->m_data))) {
    logPrintf("cGame::loadCinematics: no memory for %d cinematics", int(n));
    s_cinematicIds = ShortArray::create(0);
    s_cinematicTracks = ObjectArray::create(0, 0);
    s_cinematicSlots = ObjectArray::create(0, 0);
    resetCinematicStates();
    return;
  }
  for (jint i = 0; i < n; ++i) {
    const Parsed& p = parsed[size_t(i)];
    (*s_cinematicIds)[i] = jshort(p.id);
    ShortArray* slots = ShortArray::create(jint(p.tracks.size()));
    if (!isNullRef(slots) && (p.tracks.empty() || slots->m_data))
      for (size_t t = 0; t < p.tracks.size(); ++t) (*slots)[jint(t)] = jshort(p.tracks[t].slot);
    s_cinematicSlots->set(i, slots);
    ObjectArray* list = ObjectArray::create(0, jint(p.tracks.size()));
    s_cinematicTracks->set(i, list);
    if (isNullRef(list) || (!p.tracks.empty() && !list->m_data)) {
      logPrintf("cGame::loadCinematics: no memory for the tracks of cinematic %d", int(p.id));
      continue;
    }
    for (size_t t = 0; t < p.tracks.size(); ++t) {
      const jint size = p.tracks[t].end - p.tracks[t].start;
      ByteArray* bytes = ByteArray::create(size + 2);
      list = static_cast<ObjectArray*>(s_cinematicTracks->get(i));
      list->set(jint(t), bytes);
      if (isNullRef(bytes) || !bytes->m_data) continue;
      for (jint k = 0; k < size; ++k) (*bytes)[k] = jbyte(data[p.tracks[t].start + k]);
    }
  }
  resetCinematicStates();
}

jint cGameWorld::cinematicCount() {
  ShortArray* ids = s_cinematicIds;
  return isNullRef(ids) || !ids->m_data ? 0 : ids->m_length;
}

void cGameWorld::resetCinematicStates() {
  const jint n = cinematicCount();
  s_cinematicFrames = ShortArray::create(n);
  s_cinematicFlags = ByteArray::create(n);
  // A kind-3 track stopped by the reset while running held its actor's id
  // in the target field: the next start must find the slot there again.
  for (jint i = 0; i < n; ++i)
    for (jint t = 0; track(i, t); ++t) restoreSlot(i, t);
  if (isNullRef(s_cinematicFrames) || !s_cinematicFrames->m_data) return;
  for (jint i = 0; i < s_cinematicFrames->m_length; ++i) (*s_cinematicFrames)[i] = -1;
}

jint cGameWorld::cinematicKeptSlot(jint index, jint t) {
  ObjectArray* all = s_cinematicSlots;
  if (isNullRef(all) || !all->m_data || index < 0 || index >= all->m_length) return -1;
  auto* slots = static_cast<ShortArray*>(all->get(index));
  if (isNullRef(slots) || !slots->m_data || t < 0 || t >= slots->m_length) return -1;
  return (*slots)[t];
}

jint cGameWorld::findCinematicIndex(jint id) {
  const jint n = cinematicCount();
  for (jint i = 0; i < n; ++i)
    if ((*s_cinematicIds)[i] == id) return i;
  return -1;
}

void cGameWorld::stopCinematic(jint index) {
  ShortArray* frames = s_cinematicFrames;
  ByteArray* flags = s_cinematicFlags;
  if (index < 0 || isNullRef(frames) || !frames->m_data || index >= frames->m_length) return;
  if ((*frames)[index] < 0) return;
  (*frames)[index] = -2;
  if (!isNullRef(flags) && flags->m_data && index < flags->m_length) {
    jint f = ((*flags)[index] | 4) & ~1;
    if (!isNullRef(s_hero) && s_hero->m_energy <= 0) f &= ~2;
    (*flags)[index] = jbyte(f);
  }
  ObjectArray* tracks = s_cinematicTracks;
  if (isNullRef(tracks) || !tracks->m_data || index >= tracks->m_length) return;
  auto* list = static_cast<ObjectArray*>(tracks->get(index));
  const jint count = isNullRef(list) || !list->m_data ? 0 : list->m_length;
  for (jint t = 0; t < count; ++t) {
    ByteArray* bytes = track(index, t);
    if (!bytes || bytes->m_length < 1) continue;
    const jint kind = (*bytes)[0];
    if (kind == 1) {
      if (s_cameraMode == 1) s_cameraMode = 2;
      continue;
    }
    if ((kind != 2 && kind != 3) || bytes->m_length < 4) continue;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes->elements());
    if (kind == 2) {
      cActor* actor = getActorById(jint(int16_t(uint16_t(p[2] | p[3] << 8))));
      if (isNullRef(actor)) continue;
      actor->clearFlags(cActor::kFlagCinematic);
      actor->handleMessage(nullptr, kMessageReleased, 0, 0, 0);
    } else {
      // The run-time actor of a running kind-3 track (its id may lie above
      // 32767) leaves the level; the slot it was made for goes back into
      // the target field for the next start.
      cActor* actor = getActorById(jint(p[2] | p[3] << 8));
      restoreSlot(index, t);
      if (!isNullRef(actor)) actor->deactivate(true);
    }
  }
}

jint cGameWorld::cinematicOperandSize(jint opcode) {
  switch (opcode) {
    case 11: case 12: case 21: case 23: case 24: case 31: case 34: case 38: case 41: case 43: case 44:
      return 4;
    case 22: case 42:
      return 1;
    case 32: case 37:
      return 2;
    case 35: case 39:
      return 6;
    case 36:
      return 8;
    default:
      return 0;
  }
}
