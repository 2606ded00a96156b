// The game's key input: the key maps, the live states written by the key
// slots, the per-frame update (counts, one-frame releases, soft-key
// pulses, the key lock), the queries, and presses from another thread.
#include "gamelib/keys.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "classlib/hashtable.h"
#include "classlib/library_fixture.h"
#include "classlib/number.h"
#include "gamelib/cgame_shared.h"
#include "runtime/array.h"

namespace {

using K = cGameKeys;

class KeysTest : public LibraryTest {
 public:
  void SetUp() override {
    LibraryTest::SetUp();
    cGameShared::clearStatics();
    K::clearStatics();
    K::clinitDefaults();
    int count = 0;
    Object** const* roots = K::staticRoots(&count);
    app->m_objectManager->setStaticRoots(roots, count);
    // What the canvas's constructor and the game's set-up do.
    K::initKeyMap();
    K::s_keyState = ByteArray::create(K::kKeyCount);
    K::s_keyFrameState = ByteArray::create(K::kKeyCount);
    ASSERT_FALSE(isNullRef(K::s_keyMap));
    ASSERT_FALSE(isNullRef(K::s_keyState.load()));
    log.clear();
  }
  void TearDown() override {
    app->m_objectManager->setStaticRoots(nullptr, 0);
    K::clearStatics();
    cGameShared::clearStatics();
    LibraryTest::TearDown();
  }

  static jint live(jint k) { return Array::get8(K::s_keyState.load(), k); }
  static jint frame(jint k) { return Array::get8(K::s_keyFrameState.load(), k); }
  // Runs n updates and returns the frame state of key after each.
  static std::vector<jint> frames(jint key, int n) {
    std::vector<jint> out;
    for (int i = 0; i < n; ++i) {
      K::updateKeyStates();
      out.push_back(frame(key));
    }
    return out;
  }
};

TEST_F(KeysTest, CodesMapToKeyIndices) {
  struct Case {
    jint code, index;
  };
  const Case cases[] = {
      {'2', 1},  {'8', 2},  {'4', 3},  {'6', 4},  {'5', 5},  {'0', 6},  {'1', 7},  {'3', 9},
      {'7', 13}, {'9', 15}, {'*', 16}, {'#', 17}, {-6, 18},  {-7, 19},  {-1, 1},   {-2, 2},
      {-3, 3},   {-4, 4},   {-5, 5},
      // Enter and the arrows, letters and anything else: key 0.
      {-999, 0}, {'a', 0},  {'Z', 0},  {-8, 0},   {0, 0},    {-9999, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(K::getKeyIndex(c.code), c.index) << "code " << c.code;
  EXPECT_EQ(K::s_keyMap->size(), 14);
  EXPECT_EQ(K::s_keyMapExtra->size(), 5);

  // The main map answers first; the extra map only when it has no entry.
  K::s_keyMap->put(java_lang_Integer::create(-1), java_lang_Integer::create(7));
  EXPECT_EQ(K::getKeyIndex(-1), 7);
  EXPECT_EQ(K::getKeyIndex(-2), 2);

  // Before the maps exist every code is key 0.
  K::s_keyMap = nullptr;
  K::s_keyMapExtra = nullptr;
  EXPECT_EQ(K::getKeyIndex('5'), 0);
  EXPECT_EQ(K::getKeyIndex(-1), 0);
  EXPECT_EQ(getPendingException(), nullptr);
}

TEST_F(KeysTest, PressAndReleaseBetweenUpdatesShowsOnlyTheRelease) {
  K::keyPressed('5');
  K::keyReleased('5');
  K::updateKeyStates();
  EXPECT_EQ(frame(5), -1);
  EXPECT_TRUE(K::isKeyReleased(5));
  EXPECT_FALSE(K::isKeyPressed(5));
  EXPECT_FALSE(K::isKeyDown(5));
  EXPECT_TRUE(K::isKeyUp(5));
  EXPECT_EQ(K::getReleasedKey(), 5);
  EXPECT_EQ(K::getPressedKey(), -1);
  EXPECT_EQ(K::s_lastActiveKey, 5);
  EXPECT_EQ(K::s_keyDownThisFrame, -1);
  EXPECT_EQ(live(5), 0);

  K::updateKeyStates();
  EXPECT_EQ(frame(5), 0);
  EXPECT_FALSE(K::isKeyReleased(5));
  EXPECT_TRUE(K::isKeyUp(5));
  EXPECT_EQ(K::getReleasedKey(), -1);
  EXPECT_EQ(K::s_lastActiveKey, -1);
}

TEST_F(KeysTest, HeldKeyCountsToItsLimitThenShowsTheReleaseOnce) {
  cGameShared::s_frameTime = 5000;
  K::keyPressed('2');
  std::vector<jint> seen;
  for (int i = 0; i < 200; ++i) {
    K::updateKeyStates();
    seen.push_back(frame(1));
    if (i == 0) {
      EXPECT_TRUE(K::isKeyPressed(1));
      EXPECT_EQ(K::getPressedKey(), 1);
      EXPECT_EQ(K::s_keyDownThisFrame, 1);
      EXPECT_EQ(K::s_keyDownTime, 5000);
    } else {
      EXPECT_FALSE(K::isKeyPressed(1));
      EXPECT_EQ(K::s_keyDownThisFrame, -1);
    }
    EXPECT_TRUE(K::isKeyDown(1));
    cGameShared::s_frameTime += 50;
  }
  for (int i = 0; i < 200; ++i) EXPECT_EQ(seen[size_t(i)], i < 126 ? i + 1 : 126) << "frame " << i;
  EXPECT_EQ(K::s_keyDownTime, 5000);

  K::keyReleased('2');
  EXPECT_EQ(frames(1, 3), (std::vector<jint>{-126, 0, 0}));
}

TEST_F(KeysTest, RepeatedPressOfAHeldKeyKeepsTheCount) {
  K::keyPressed('6');
  EXPECT_EQ(frames(4, 3), (std::vector<jint>{1, 2, 3}));
  K::keyPressed('6');  // auto-repeat
  K::keyPressed('6');
  EXPECT_EQ(frames(4, 2), (std::vector<jint>{4, 5}));
}

TEST_F(KeysTest, PressAfterAnUnseenReleaseStartsANewPress) {
  K::keyPressed('4');
  EXPECT_EQ(frames(3, 2), (std::vector<jint>{1, 2}));
  K::keyReleased('4');
  K::keyPressed('4');
  EXPECT_EQ(frames(3, 2), (std::vector<jint>{1, 2}));
}

TEST_F(KeysTest, TwoCodesOfOneIndexShareItsState) {
  K::keyPressed('2');
  K::updateKeyStates();
  K::keyPressed(-1);  // the same index, already down
  EXPECT_EQ(frames(1, 1), (std::vector<jint>{2}));
  K::keyReleased(-1);  // releases the index although '2' is still held
  EXPECT_EQ(frames(1, 2), (std::vector<jint>{-3, 0}));
  EXPECT_EQ(K::getReleasedKey(), -1);
  K::keyReleased('2');  // not down: nothing changes
  EXPECT_EQ(frames(1, 1), (std::vector<jint>{0}));
}

TEST_F(KeysTest, SoftKeysArePulses) {
  K::keyPressed(-6);
  EXPECT_EQ(frames(18, 4), (std::vector<jint>{1, -2, 0, 0}));
  // Held all along; the release changes nothing, a new press starts a new
  // pulse.
  K::keyReleased(-6);
  EXPECT_EQ(live(18), 0);
  K::keyPressed(-6);
  K::updateKeyStates();
  EXPECT_TRUE(K::isKeyPressed(18));
  EXPECT_EQ(K::getPressedKey(), 18);
  K::updateKeyStates();
  EXPECT_TRUE(K::isKeyReleased(18));
  EXPECT_EQ(K::getReleasedKey(), 18);

  K::keyPressed(-7);
  EXPECT_EQ(frames(19, 3), (std::vector<jint>{1, -2, 0}));
}

TEST_F(KeysTest, QueriesPickTheHighestKeyAndLastActiveKey) {
  K::keyPressed('5');   // 5
  K::keyPressed('9');   // 15
  K::keyPressed('#');   // 17
  K::keyPressed('1');   // 7
  K::keyReleased('1');  // released before any update
  K::updateKeyStates();
  EXPECT_EQ(K::getPressedKey(), 17);
  EXPECT_EQ(K::s_keyDownThisFrame, 17);
  EXPECT_EQ(K::s_lastActiveKey, 17);
  EXPECT_EQ(K::getReleasedKey(), 7);
  K::keyReleased('#');
  K::keyReleased('9');
  K::updateKeyStates();
  EXPECT_EQ(K::getPressedKey(), -1);
  EXPECT_EQ(K::getReleasedKey(), 17);
  EXPECT_EQ(K::s_lastActiveKey, 17);
  K::updateKeyStates();
  EXPECT_EQ(K::s_lastActiveKey, 5);
  EXPECT_TRUE(K::isKeyDown(5));
}

TEST_F(KeysTest, EnterCountsAsKeyZeroAndTheLastCodeIsKept) {
  EXPECT_EQ(K::s_lastKeyCode.load(), K::kNoKeyCode);
  K::keyPressed(-999);
  EXPECT_EQ(K::s_lastKeyCode.load(), -999);
  K::updateKeyStates();
  EXPECT_TRUE(K::isKeyPressed(0));
  EXPECT_EQ(K::getPressedKey(), 0);
  K::keyReleased('q');  // also key 0
  K::updateKeyStates();
  EXPECT_TRUE(K::isKeyReleased(0));
  EXPECT_EQ(K::s_lastKeyCode.load(), -999);
}

TEST_F(KeysTest, ResetClearsBothArraysOnlyWhenBothExist) {
  K::keyPressed('5');
  K::keyPressed('8');
  K::updateKeyStates();
  K::resetKeys();
  for (jint k = 0; k < K::kKeyCount; ++k) {
    EXPECT_EQ(live(k), 0) << k;
    EXPECT_EQ(frame(k), 0) << k;
  }
  K::keyPressed('5');
  ByteArray* frameArray = K::s_keyFrameState.load();
  K::s_keyFrameState = nullptr;
  K::resetKeys();
  EXPECT_EQ(live(5), 1);
  K::s_keyFrameState = frameArray;
}

TEST_F(KeysTest, KeyLockClearsEveryFrameWhileItCountsDown) {
  cGameShared::s_frameMs = 40;
  K::s_keyLockTime = 100;
  K::keyPressed('5');
  K::updateKeyStates();
  EXPECT_FALSE(K::isKeyDown(5));
  EXPECT_EQ(live(5), 0);
  EXPECT_EQ(K::s_keyLockTime, 60);
  K::updateKeyStates();
  K::updateKeyStates();
  EXPECT_EQ(K::s_keyLockTime, -20);
  K::keyPressed('5');
  K::updateKeyStates();
  EXPECT_TRUE(K::isKeyPressed(5));

  K::s_keyLockTime = K::kLockUntilCleared;
  for (int i = 0; i < 3; ++i) {
    K::keyPressed('8');
    K::updateKeyStates();
    EXPECT_FALSE(K::isKeyDown(2));
  }
  EXPECT_EQ(K::s_keyLockTime, K::kLockUntilCleared);
}

TEST_F(KeysTest, MissingArraysAndBadIndices) {
  // Queries outside the array raise and answer false.
  struct Query {
    const char* name;
    jboolean (*fn)(jint);
  };
  const Query queries[] = {{"down", &K::isKeyDown},
                           {"up", &K::isKeyUp},
                           {"pressed", &K::isKeyPressed},
                           {"released", &K::isKeyReleased}};
  for (const Query& q : queries) {
    for (jint k : {-1, 24}) {
      EXPECT_EQ(q.fn(k), 0) << q.name << " " << k;
      EXPECT_EQ(takePending().classId, kClass_java_lang_ArrayIndexOutOfBoundsException) << q.name << " " << k;
    }
  }

  // The handlers do nothing before the arrays exist or after they are
  // dropped, without a log line; the last code is still kept.
  K::s_keyState = nullptr;
  K::s_keyFrameState = nullptr;
  log.clear();
  K::keyPressed('5');
  K::keyReleased('5');
  EXPECT_EQ(K::s_lastKeyCode.load(), '5');
  EXPECT_FALSE(log.contains("NullPointer"));
  EXPECT_EQ(getPendingException(), nullptr);
  // Queries without frame states go on as a failed null check does.
  EXPECT_FALSE(K::isKeyDown(5));
  EXPECT_TRUE(K::isKeyUp(5));
  EXPECT_EQ(K::getPressedKey(), -1);
  EXPECT_TRUE(log.contains("NullPointer"));
}

TEST_F(KeysTest, MapsAndArraysAreKeptThroughTheRootTable) {
  int count = 0;
  Object** const* roots = K::staticRoots(&count);
  ASSERT_EQ(count, 4);
  std::vector<Object*> held;
  for (int i = 0; i < count; ++i) held.push_back(*roots[i]);
  EXPECT_EQ(held[0], K::s_keyState.load());
  EXPECT_EQ(held[1], K::s_keyFrameState.load());
  EXPECT_EQ(held[2], K::s_keyMap);
  EXPECT_EQ(held[3], K::s_keyMapExtra);
  held.clear();
  app->m_objectManager->gc(4);
  EXPECT_EQ(K::getKeyIndex('9'), 15);
  EXPECT_EQ(K::getKeyIndex(-3), 3);
  K::keyPressed('9');
  K::updateKeyStates();
  EXPECT_TRUE(K::isKeyPressed(15));
}

// Polls cond without sleeping for at most ms; whether it became true.
template <class F>
bool spinUntil(F cond, int ms) {
  auto start = std::chrono::steady_clock::now();
  while (!cond()) {
    if (msSince(start) > ms) return false;
    std::this_thread::yield();
  }
  return true;
}

// Presses and releases from another thread while this one runs frame
// updates as fast as it can: every press must show up as a pressed frame
// and every awaited release as a released frame. A press or release that
// an update overwrote would leave the other thread waiting.
TEST_F(KeysTest, KeysFromAnotherThreadAreNeverLost) {
  constexpr int kRounds = 10000;
  std::atomic<int> pressesSeen{0};
  std::atomic<int> releasesSeen{0};
  std::atomic<bool> done{false};
  std::atomic<bool> failed{false};
  startThread([&] {
    for (int i = 0; i < kRounds; ++i) {
      K::keyPressed('5');
      if (!spinUntil([&] { return pressesSeen.load() > i; }, 5000)) {
        failed = true;
        break;
      }
      int before = releasesSeen.load();
      K::keyReleased('5');
      // Every other round the next press follows at once, racing the
      // update that clears the release; the others wait for the release.
      if (i % 2 == 0 && !spinUntil([&] { return releasesSeen.load() > before; }, 5000)) {
        failed = true;
        break;
      }
    }
    done = true;
  });
  auto start = std::chrono::steady_clock::now();
  while (!done && msSince(start) < 120000) {
    K::updateKeyStates();
    if (K::isKeyPressed(5)) ++pressesSeen;
    if (K::isKeyReleased(5)) ++releasesSeen;
  }
  ASSERT_TRUE(done.load());
  EXPECT_FALSE(failed.load());
  EXPECT_EQ(pressesSeen.load(), kRounds);
  EXPECT_GE(releasesSeen.load(), kRounds / 2);
}

}  // namespace
