// The five intrusive actor lists and the game's actor table.
//
// Membership is checked on every change: inserting an actor into a list
// it is already in, or removing one that is not in it, changes nothing (a
// second insertion would link the actor to itself, a removal of a
// non-member would rewrite the list head).
#include "game/cgame.h"
#include "platform/log.h"
#include "runtime/array.h"
#include "world/actor.h"
#include "world/game_world.h"

namespace {

bool validList(jint list) { return list >= 0 && list < cActor::kListCount; }

// A missing array, an index out of range and a null entry all give nullptr, so list walks and
// table searches simply end there.
cActor* actorAt(ObjectArray* array, jint i) {
  if (isNullRef(array) || !array->m_data || i < 0 || i >= array->m_length) return nullptr;
  Object* o = array->get(i);
  return isNullRef(o) ? nullptr : static_cast<cActor*>(o);
}

void setActorAt(ObjectArray* array, jint i, cActor* actor) {
  if (isNullRef(array) || !array->m_data || i < 0 || i >= array->m_length) return;
  array->set(i, actor);
}

// The actor's list arrays are present.
bool linked(const cActor* a) {
  return !isNullRef(a->m_next) && a->m_next->m_data && a->m_next->m_length >= cActor::kListCount &&
         !isNullRef(a->m_prev) && a->m_prev->m_data && a->m_prev->m_length >= cActor::kListCount &&
         !isNullRef(a->m_inList) && a->m_inList->m_data && a->m_inList->m_length >= cActor::kListCount;
}

void setHead(jint list, cActor* actor) { setActorAt(cActor::s_lists, list, actor); }

// One counter serves all the lists, so no two changes get the same number. A list whose version is
// the same as before has not changed in between.
void changed(jint list) { cActor::s_listVersion[list] = ++cActor::s_listStamp; }

}  // namespace

// ---------------------------------------------------------- versions

uint64_t cActor::s_listVersion[kListCount] = {};
uint64_t cActor::s_listStamp = 0;

void cActor::resetListVersions() {
  // The stamp is deliberately left running: versions given after a reset then differ from those
  // given before it, and an old remembered value cannot match by chance.
  for (uint64_t& v : s_listVersion) v = 0;
}

// ------------------------------------------------------------- lists

bool cActor::isInList(jint list) const { return validList(list) && linked(this) && (*m_inList)[list] != 0; }

cActor* cActor::nextInList(jint list) const { return validList(list) ? actorAt(m_next, list) : nullptr; }

cActor* cActor::prevInList(jint list) const { return validList(list) ? actorAt(m_prev, list) : nullptr; }

cActor* cActor::listHead(jint list) { return validList(list) ? actorAt(s_lists, list) : nullptr; }

// True while this actor belongs behind the other. Equal keys give false, so a newcomer goes in
// front of its equals; lists without a sort key always give true, which appends at the end.
bool cActor::sortsAfter(cActor* other, jint list) {
  if (list == kListPaint) return other->getDrawKey() < getDrawKey();
  if (list == kListActive) return other->m_priority < m_priority;
  return true;
}

void cActor::insertIntoList(jint list) {
  if (!validList(list) || !linked(this) || isInList(list)) return;
  (*m_inList)[list] = 1;
  cActor* before = nullptr;
  cActor* cur = listHead(list);
  // Stops at the first actor that must come after this one. With priorities 1, 3, 3, 5 in the
  // active list, a new 3 lands between the 1 and the first 3.
  while (cur && sortsAfter(cur, list)) {
    before = cur;
    cur = cur->nextInList(list);
  }
  m_prev->set(list, before);
  m_next->set(list, cur);
  if (before)
    before->m_next->set(list, this);
  else
    setHead(list, this);
  if (cur) cur->m_prev->set(list, this);
  changed(list);
}

void cActor::removeFromList(jint list) {
  if (!isInList(list)) return;
  // Both neighbours are read before this actor's own links are cleared below.
  cActor* before = prevInList(list);
  cActor* after = nextInList(list);
  if (before && linked(before))
    before->m_next->set(list, after);
  else if (listHead(list) == this)
    setHead(list, after);
  if (after && linked(after)) after->m_prev->set(list, before);
  m_next->set(list, nullptr);
  m_prev->set(list, nullptr);
  (*m_inList)[list] = 0;
  changed(list);
}

void cActor::removeFromAllLists() {
  for (jint list = 0; list < kListCount; ++list)
    if (isInList(list)) removeFromList(list);
}

void cActor::clearList(jint list) {
  // Each pass unlinks the head, which makes the next actor the head. An invalid list number has no
  // head and ends the loop at once.
  while (cActor* head = listHead(list)) {
    head->removeFromList(list);
    // A head that does not know itself a member cannot be unlinked: the
    // list is dropped rather than walked for ever.
    if (listHead(list) == head) {
      setHead(list, nullptr);
      if (validList(list)) changed(list);
      break;
    }
  }
}

cActor* cActor::findInList(jint id, jint list) {
  // Walks in list order and returns the first match, or null.
  for (cActor* a = listHead(list); a; a = a->nextInList(list))
    if (a->m_id == id) return a;
  return nullptr;
}

void cActor::paintList(jint list) {
  for (cActor* a = listHead(list); a;) {
    // Read before painting, because removal clears an actor's next link and would end the walk
    // early if paint() unlinked it.
    cActor* next = a->nextInList(list);
    a->paint();
    a = next;
  }
}

// -------------------------------------------------------- actor table

void cGameWorld::sortActorsById(jint from) {
  ObjectArray* t = s_actors;
  const jint count = s_actorCount;
  if (isNullRef(t) || !t->m_data || count < 1) return;
  // Exchange sort from the given index on; entries before it must already be in order. Empty
  // entries are skipped, not moved.
  for (jint a = from < 0 ? 0 : from; a <= count - 2; ++a) {
    for (jint i = a; i <= count - 1; ++i) {
      cActor* x = actorAt(t, a);
      cActor* y = actorAt(t, i);
      if (x && y && x->m_id > y->m_id) {
        setActorAt(t, a, y);
        setActorAt(t, i, x);
      }
    }
  }
  // The base lets getActorById narrow its search: with 4 entries and a last id of 9 it is 9 - 4 +
  // 1 = 6.
  if (cActor* last = actorAt(t, count - 1)) s_actorIdBase = last->m_id - count + 1;
}

// Binary search that needs the table sorted by distinct ids and the base set by sortActorsById.
// With ids 0, 5, 6, 9 and id 6, it probes index 3 (9), then 1 (5), then 2 and finds it.
cActor* cGameWorld::getActorById(jint id) {
  if (id <= 0) return nullptr;
  ObjectArray* t = s_actors;
  if (isNullRef(t) || !t->m_data) return nullptr;
  const jint count = s_actorCount < t->m_length ? s_actorCount : t->m_length;
  // Ids rise by at least 1 per entry, so an id cannot sit below index id - base. Id 9 with base 6
  // starts at 2; an id far past the last puts lo above hi and finds nothing.
  jint lo = id - s_actorIdBase - 1;
  if (lo < 0) lo = 0;
  jint hi = count - 1 < id ? count - 1 : id;
  jint probe = hi;
  while (lo <= hi) {
    cActor* a = actorAt(t, probe);
    if (!a) return nullptr;
    const jint d = a->m_id;
    if (d == id) return a;
    if (d > id)
      hi = probe;
    else
      lo = probe;
    const jint mid = (lo + hi) / 2;
    // A repeated probe means the range cannot shrink further. The upper end was probed earlier, so
    // no entry is missed.
    if (mid == probe) return nullptr;
    probe = mid;
  }
  return nullptr;
}

void cGameWorld::removeActor(cActor* actor) {
  if (isNullRef(actor)) return;
  ObjectArray* t = s_actors;
  if (!isNullRef(t) && t->m_data) {
    // Entry 0 is not searched.
    for (jint i = s_actorCount - 1; i >= 1; --i) {
      if (actorAt(t, i) != actor) continue;
      s_actorCount -= 1;
      // The last entry fills the gap and its old slot is cleared. If the removed actor was last,
      // it is copied onto itself and then cleared.
      setActorAt(t, i, actorAt(t, s_actorCount));
      setActorAt(t, s_actorCount, nullptr);
      // Restores the order and the id base. Removing 5 from 0, 3, 5, 8, 9 leaves 0, 3, 9, 8, which
      // becomes 0, 3, 8, 9 with base 6.
      sortActorsById(i - 1);
      break;
    }
  }
  // Runs even when the actor was not found in the table, so it leaves its lists either way.
  actor->removeFromAllLists();
}

void cGameWorld::clearActorTable() {
  ObjectArray* t = s_actors;
  // Uses the old count, so the count is zeroed only afterwards.
  for (jint i = 0; i < s_actorCount; ++i) setActorAt(t, i, nullptr);
  for (jint list = 0; list < cActor::kListCount; ++list) cActor::clearList(list);
  s_actorCount = 0;
  s_hero = nullptr;
  s_altPlayer = nullptr;
  s_type21Actor = nullptr;
}

bool cGameWorld::appendActor(cActor* actor) {
  ObjectArray* t = s_actors;
  if (isNullRef(actor) || isNullRef(t) || !t->m_data || s_actorCount < 0 || s_actorCount >= t->m_length) {
    logPrintf("cGame::appendActor: the actor table is missing or full (%d entries); actor not added", s_actorCount);
    return false;
  }
  // Added at the end without sorting; sortActorsById must run before getActorById can rely on the
  // order.
  t->set(s_actorCount, actor);
  s_actorCount += 1;
  return true;
}
