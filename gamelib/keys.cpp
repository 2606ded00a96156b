#include "gamelib/keys.h"

#include <cstring>

#include "classlib/hashtable.h"
#include "classlib/number.h"
#include "classlib/string.h"
#include "gamelib/cgame_shared.h"
#include "runtime/array.h"
#include "runtime/translated.h"

// The collector reads each root slot as an Object*: an atomic pointer must
// be the plain pointer in memory.
static_assert(sizeof(std::atomic<ByteArray*>) == sizeof(ByteArray*));
static_assert(std::atomic<ByteArray*>::is_always_lock_free);

std::atomic<ByteArray*> cGameKeys::s_keyState{nullptr};
std::atomic<ByteArray*> cGameKeys::s_keyFrameState{nullptr};
std::atomic<jint> cGameKeys::s_lastKeyCode{0};
jint cGameKeys::s_lastActiveKey = 0;
jint cGameKeys::s_keyDownThisFrame = 0;
jlong cGameKeys::s_keyDownTime = 0;
jint cGameKeys::s_keyLockTime = 0;
java_util_Hashtable* cGameKeys::s_keyMap = nullptr;
java_util_Hashtable* cGameKeys::s_keyMapExtra = nullptr;

namespace {

struct KeyMapping {
  jint code;
  jint index;
};

const KeyMapping kMainMap[] = {
    {'2', 1}, {'8', 2},  {'4', 3},  {'6', 4},  {'5', 5},  {'0', 6},  {'1', 7},
    {'3', 9}, {'7', 13}, {'9', 15}, {'*', 16}, {'#', 17}, {-6, 18}, {-7, 19},
};
const KeyMapping kExtraMap[] = {{-1, 1}, {-2, 2}, {-3, 3}, {-4, 4}, {-5, 5}};

// The Integer value stored for a key, or null when the map has none.
// Leaves a pending exception of the lookup as it is.
Object* lookUp(java_util_Hashtable* map, java_lang_Integer* key) {
  if (isNullRef(map)) return nullptr;
  return map->get(key);
}

// Puts code -> index into map with new Integers; false when the map is
// missing (logged by the null check) or an exception is pending afterwards
// (an Integer could not be made).
bool putMapping(java_util_Hashtable* map, const KeyMapping& m) {
  if (!nullCheck(map)) return false;
  java_lang_Integer* key = java_lang_Integer::create(m.code);
  java_lang_Integer* value = java_lang_Integer::create(m.index);
  map->put(key, value);
  return !checkPendingException(1);
}

java_util_Hashtable* newKeyMap() {
  auto* h = newObject<java_util_Hashtable>(java_util_Hashtable::kClassId);
  if (h) h->init();
  return h;
}

// The frame state of key, read under the data heap's lock. ok is false
// when the index is outside the array (the exception is then pending); a
// missing array is logged by the null check and reads as 0.
jint frameState(jint key, bool* ok) {
  *ok = true;
  ByteArray* frame = cGameKeys::s_keyFrameState.load();
  if (!nullCheck(frame)) return 0;
  if (!Array::checkIndex(frame, key)) {
    *ok = false;
    return 0;
  }
  DataHeapPin pin;
  return frame->elements()[key];
}

// The highest index from 23 down whose frame state satisfies test, else -1.
template <class Test>
jint highestKeyWhere(Test test) {
  ByteArray* frame = cGameKeys::s_keyFrameState.load();
  if (!nullCheck(frame)) return -1;
  if (!Array::checkIndex(frame, cGameKeys::kKeyCount - 1)) return -1;
  DataHeapPin pin;
  const int8_t* states = frame->elements();
  for (jint k = cGameKeys::kKeyCount - 1; k >= 0; --k)
    if (test(jint(states[k]))) return k;
  return -1;
}

}  // namespace

jint cGameKeys::getKeyIndex(jint code) {
  if (isNullRef(s_keyMap)) return 0;
  java_lang_Integer* key = java_lang_Integer::create(code);
  // Without memory for the key the code counts as unmapped.
  if (!key) return 0;
  Object* value = lookUp(s_keyMap, key);
  CHECK_PENDING(1, 0);
  if (isNullRef(value)) {
    value = lookUp(s_keyMapExtra, key);
    CHECK_PENDING(2, 0);
  }
  // The maps hold Integers only; anything else counts as unmapped.
  if (isNullRef(value) || !isInstanceOf(value, kClass_java_lang_Integer)) return 0;
  return static_cast<java_lang_Integer*>(value)->intValue();
}

void cGameKeys::createKeyMaps() {
  s_keyMapExtra = newKeyMap();
  s_keyMap = newKeyMap();
}

void cGameKeys::initKeyMap() {
  createKeyMaps();
  for (const KeyMapping& m : kMainMap)
    if (!putMapping(s_keyMap, m)) return;
  for (const KeyMapping& m : kExtraMap)
    if (!putMapping(s_keyMapExtra, m)) return;
}

void cGameKeys::keyPressed(jint code) {
  s_lastKeyCode.store(code);
  jint k = getKeyIndex(code);
  CHECK_PENDING(1);
  ByteArray* live = s_keyState.load();
  if (isNullRef(live)) return;
  if (!Array::checkIndex(live, k)) return;
  DataHeapPin pin;
  int8_t& state = live->elements()[k];
  // A key already down (auto-repeat) keeps its count.
  if (state > 0) return;
  // A release that no update has seen yet is dropped by the new press.
  if (state < 0) state = 0;
  if (state < kMaxHeldCount) state = int8_t(state + 1);
}

void cGameKeys::keyReleased(jint code) {
  jint k = getKeyIndex(code);
  CHECK_PENDING(1);
  ByteArray* live = s_keyState.load();
  if (isNullRef(live)) return;
  if (!Array::checkIndex(live, k)) return;
  DataHeapPin pin;
  int8_t& state = live->elements()[k];
  if (state > 0) state = int8_t(-state);
}

void cGameKeys::updateKeyStates() {
  s_lastActiveKey = -1;
  s_keyDownThisFrame = -1;
  ByteArray* live = s_keyState.load();
  ByteArray* frame = s_keyFrameState.load();
  if (nullCheck(live) && nullCheck(frame)) {
    jint count = kKeyCount;
    if (live->m_length < count) count = live->m_length;
    if (frame->m_length < count) count = frame->m_length;
    if (count < 0) count = 0;
    {
      DataHeapPin pin;
      int8_t* l = live->elements();
      int8_t* f = frame->elements();
      for (jint k = 0; k < count; ++k) {
        jint v = l[k];
        f[k] = int8_t(v);
        if (v == 0) continue;
        s_lastActiveKey = k;
        if (v < 0) {
          // The release is shown for exactly one frame.
          l[k] = 0;
          continue;
        }
        if (v >= kMaxHeldCount) continue;
        if (v == 1) {
          s_keyDownThisFrame = k;
          s_keyDownTime = cGameShared::s_frameTime;
        }
        ++v;
        // The soft keys are one-frame pulses: released in the next frame
        // even while the key is held.
        if (k >= kFirstPulseKey) v = -v;
        l[k] = int8_t(v);
      }
    }
    if (count < kKeyCount) {
      // An array shorter than the key count: the first missing index
      // raises, as a checked access would, and the update ends there.
      Array::checkIndex(live->m_length <= count ? static_cast<Array*>(live) : static_cast<Array*>(frame), count);
      return;
    }
  }
  if (s_keyLockTime >= 1) {
    if (s_keyLockTime != kLockUntilCleared) s_keyLockTime = wrapSub(s_keyLockTime, cGameShared::s_frameMs);
    // Every key state of this frame is cleared while the lock lasts.
    resetKeys();
  }
}

void cGameKeys::resetKeys() {
  ByteArray* live = s_keyState.load();
  ByteArray* frame = s_keyFrameState.load();
  if (isNullRef(live) || isNullRef(frame)) return;
  DataHeapPin pin;
  if (live->m_data && live->m_length > 0) std::memset(live->m_data, 0, size_t(live->m_length));
  if (frame->m_data && frame->m_length > 0) std::memset(frame->m_data, 0, size_t(frame->m_length));
}

jboolean cGameKeys::isKeyDown(jint key) {
  bool ok;
  jint s = frameState(key, &ok);
  return ok && s > 0 ? 1 : 0;
}

jboolean cGameKeys::isKeyUp(jint key) {
  bool ok;
  jint s = frameState(key, &ok);
  return ok && s <= 0 ? 1 : 0;
}

jboolean cGameKeys::isKeyPressed(jint key) {
  bool ok;
  jint s = frameState(key, &ok);
  return ok && s == 1 ? 1 : 0;
}

jboolean cGameKeys::isKeyReleased(jint key) {
  bool ok;
  jint s = frameState(key, &ok);
  return ok && s < 0 ? 1 : 0;
}

jint cGameKeys::getPressedKey() {
  return highestKeyWhere([](jint s) { return s == 1; });
}

jint cGameKeys::getReleasedKey() {
  return highestKeyWhere([](jint s) { return s < 0; });
}

void cGameKeys::clearStatics() {
  s_keyState.store(nullptr);
  s_keyFrameState.store(nullptr);
  s_lastKeyCode.store(0);
  s_lastActiveKey = 0;
  s_keyDownThisFrame = 0;
  s_keyDownTime = 0;
  s_keyLockTime = 0;
  s_keyMap = nullptr;
  s_keyMapExtra = nullptr;
}

void cGameKeys::clinitDefaults() { s_lastKeyCode.store(kNoKeyCode); }

Object** const* cGameKeys::staticRoots(int* count) {
  static Object** const kRoots[] = {
      reinterpret_cast<Object**>(&s_keyState),
      reinterpret_cast<Object**>(&s_keyFrameState),
      reinterpret_cast<Object**>(&s_keyMap),
      reinterpret_cast<Object**>(&s_keyMapExtra),
  };
  *count = static_cast<int>(sizeof(kRoots) / sizeof(kRoots[0]));
  return kRoots;
}
