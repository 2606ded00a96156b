// java_util_Random: the 48-bit generator's sequence, bounded draws, the
// combined draws, and concurrent draws through the monitor.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "classlib/pool_fixture.h"
#include "classlib/random.h"
#include "classlib/register_strings.h"
#include "classlib/string.h"
#include "classlib/system.h"
#include "classlib/throwable.h"
#include "classlib/timer.h"
#include "runtime/array.h"
#include "runtime/constant_pool.h"
#include "runtime/exceptions.h"
#include "runtime/thread_fixture.h"

namespace {

// The generator written out over a 32-bit low word and a 16-bit high part,
// as the game's own draws step it: an implementation independent of the
// class's 64-bit arithmetic.
struct SplitSeed {
  // Bits 0 to 31 of the 48-bit seed.
  uint32_t lo;
  // Bits 32 to 47. Each writer masks it to 16 bits, so joining it with lo gives a value below
  // 2^48.
  uint32_t hi;

  // XORs the seed with the multiplier 0x5DEECE66D, split into 0xDEECE66D and 5. Bits 48 to 63 are
  // masked away; seed 0 gives hi 5 and lo 0xDEECE66D.
  static SplitSeed scrambled(int64_t seed) {
    return {uint32_t(uint64_t(seed)) ^ 0xDEECE66Du, (uint32_t(uint64_t(seed) >> 32) & 0xFFFF) ^ 0x5u};
  }
  // Computes seed * 0x5DEECE66D + 11 modulo 2^48.
  void step() {
    uint64_t product = uint64_t(lo) * 0xDEECE66Du + 11;
    uint32_t carry = uint32_t(product >> 32);
    // The high part sums lo times the multiplier's upper 5, the carry, and hi times its lower
    // word. 0xE66D is enough of that word because 16 bits are kept; hi times 5 would land at bit
    // 64 and drops out.
    hi = (lo * 5u + carry + hi * 0xE66Du) & 0xFFFF;
    // Assigned last: the line for hi still needs the old lo.
    lo = uint32_t(product);
  }
  // Steps first, then returns the top bits of the new seed. With 32 bits the shift is 16 and the
  // cast can make the result negative.
  int32_t next(int bits) {
    step();
    uint64_t seed = (uint64_t(hi) << 32) | lo;
    return int32_t(uint32_t(seed >> (48 - bits)));
  }
  int32_t nextBounded(int32_t n) {
    // A power of two takes the high bits of the draw: for n = 16 the result is the top 4 of the 31
    // bits, with no retry.
    if ((n & -n) == n) return int32_t((int64_t(n) * next(31)) >> 31);
    for (;;) {
      int32_t bits = next(31);
      int32_t val = bits % n;
      // Accepts a draw if its whole block of n values ends at or below 2^31 - 1. For n = 2^30 + 1
      // a draw in the second block gives 2^31 + 1 and is repeated. The sum is 64-bit because it
      // would overflow 32.
      if (int64_t(bits) - val + (n - 1) <= INT32_MAX) return val;
    }
  }
};

class RandomTest : public ThreadTest {
 public:
  void SetUp() override {
    // Runs first because installTextPool below needs app.
    ThreadTest::SetUp();
    registerStringClasses();
    registerUtilTimeClasses();
    clearPendingException();
    // A failed ASSERT inside the helper returns from the helper alone; the wrapper makes SetUp
    // stop too. Size 240 leaves room for index 235.
    ASSERT_NO_FATAL_FAILURE(installTextPool(app, &m_pool, 240, {{235, "n must be positive"}}));
  }
  void TearDown() override {
    clearPendingException();
    // Unregisters the pool root while app is still up, before the base tears the runtime down.
    removeTextPool(app, &m_pool);
    ThreadTest::TearDown();
  }
  static java_util_Random* seeded(jlong seed) {
    auto* r = newObject<java_util_Random>(java_util_Random::kClassId);
    r->initWithSeed(seed);
    return r;
  }
  // The runtime holds this member's address as its root, so TearDown must unregister it before the
  // fixture goes away.
  ObjectArray* m_pool = nullptr;
};

}  // namespace

TEST_F(RandomTest, PublishedSequencesOfSeedsZeroAndFortyTwo) {
  java_util_Random* zero = seeded(0);
  EXPECT_EQ(zero->m_seed, 0x5DEECE66DULL);
  EXPECT_EQ(zero->nextInt(), -1155484576);
  EXPECT_EQ(zero->nextInt(), -723955400);

  java_util_Random* fortyTwo = seeded(42);
  EXPECT_EQ(fortyTwo->nextInt(), -1170105035);
  // A fresh generator, since fortyTwo has already moved on by one step.
  java_util_Random* bounded = seeded(42);
  EXPECT_EQ(bounded->nextIntBounded(10), 0);
  EXPECT_EQ(bounded->nextIntBounded(10), 3);
  EXPECT_EQ(bounded->nextIntBounded(10), 8);
}

TEST_F(RandomTest, EveryDrawFollowsTheSplitWordStep) {
  // INT64_MIN and the last seed have bits above 47 set, which scrambling drops: they start like
  // seeds 0 and 77.
  const jlong seeds[] = {0, 1, 42, -1, INT64_MIN, 0x123456789ABCLL, jlong(0x7FFF000000000000ULL) | 77};
  for (jlong seed : seeds) {
    SCOPED_TRACE(seed);
    java_util_Random* r = seeded(seed);
    SplitSeed ref = SplitSeed::scrambled(seed);
    EXPECT_EQ(r->m_seed, (uint64_t(ref.hi) << 32) | ref.lo);
    // Widths are mixed on one generator, so a draw that took more or less than one step would
    // upset the next. ASSERT stops at the first difference, as later draws would differ too.
    for (int i = 0; i < 300; ++i) {
      ASSERT_EQ(r->nextInt(), ref.next(32)) << "draw " << i;
      ASSERT_EQ(r->next(31), ref.next(31)) << "draw " << i;
      ASSERT_EQ(r->next(24), ref.next(24)) << "draw " << i;
    }
    EXPECT_EQ(r->m_seed >> 48, 0u) << "the upper 16 bits stay 0";
  }
}

TEST_F(RandomTest, SetSeedDropsTheBitsAbove47) {
  java_util_Random* plain = seeded(0x0000123456789ABCLL);
  java_util_Random* high = seeded(jlong(0xFFFF123456789ABCULL));
  EXPECT_EQ(plain->m_seed, high->m_seed);
  EXPECT_EQ(plain->nextInt(), high->nextInt());
  // Reseeding after a draw replaces the whole state; nothing of the earlier sequence remains.
  high->setSeed(0);
  EXPECT_EQ(high->m_seed, 0x5DEECE66DULL);
}

TEST_F(RandomTest, BoundedDrawsStayInRangeAndRetryTheLastBlock) {
  // Powers of two, small bounds and bounds just above 2^30, where about
  // half of all draws fall into the incomplete last block and are retried.
  const jint bounds[] = {1, 2, 16, 1 << 30, 3, 10, 1000, (1 << 30) + 1, INT32_MAX};
  for (jint n : bounds) {
    SCOPED_TRACE(n);
    java_util_Random* r = seeded(7);
    SplitSeed ref = SplitSeed::scrambled(7);
    for (int i = 0; i < 200; ++i) {
      jint v = r->nextIntBounded(n);
      ASSERT_EQ(v, ref.nextBounded(n)) << "draw " << i;
      ASSERT_GE(v, 0);
      ASSERT_LT(v, n);
    }
    // Equal final seeds show that the retries matched as well, not just the returned values.
    EXPECT_EQ(r->m_seed, (uint64_t(ref.hi) << 32) | ref.lo) << "the same number of steps";
  }
  EXPECT_EQ(seeded(99)->nextIntBounded(1), 0);
}

TEST_F(RandomTest, NonPositiveBoundRaisesWithThePoolText) {
  for (jint n : {0, -5, INT32_MIN}) {
    SCOPED_TRACE(n);
    java_util_Random* r = seeded(1);
    // Kept to show that the bound is checked before the generator steps.
    uint64_t before = r->m_seed;
    EXPECT_EQ(r->nextIntBounded(n), 0);
    java_lang_Throwable* e = getPendingException();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->classId(), kClass_java_lang_IllegalArgumentException);
    // Compares pointers: the message is the pool's own String, not an equal copy.
    EXPECT_EQ(e->getMessage(), m_pool->get(235));
    clearPendingException();
    EXPECT_EQ(r->m_seed, before) << "no step";
  }
}

TEST_F(RandomTest, NextLongAddsTheSecondDrawSigned) {
  bool sawNegativeLow = false;
  for (jlong seed = 0; seed < 64; ++seed) {
    java_util_Random* r = seeded(seed);
    SplitSeed ref = SplitSeed::scrambled(seed);
    int32_t high = ref.next(32);
    int32_t low = ref.next(32);
    jlong v = r->nextLong();
    // The low half is sign-extended before the addition: high 5 and low -1 give 0x4FFFFFFFF. The
    // shift is done unsigned because high may be negative.
    EXPECT_EQ(v, int64_t(uint64_t(int64_t(high)) << 32) + int64_t(low));
    if (low < 0) {
      sawNegativeLow = true;
      // The negative second draw borrows one from the high word.
      EXPECT_EQ(int32_t(uint32_t(uint64_t(v) >> 32)), int32_t(uint32_t(high) - 1u));
    } else {
      EXPECT_EQ(int32_t(uint32_t(uint64_t(v) >> 32)), high);
    }
  }
  // Guards the test itself: without a negative second draw the borrow branch would go unchecked.
  EXPECT_TRUE(sawNegativeLow);
}

TEST_F(RandomTest, NextFloatIsTheTop24BitsBelowOne) {
  java_util_Random* r = seeded(5);
  SplitSeed ref = SplitSeed::scrambled(5);
  for (int i = 0; i < 2000; ++i) {
    jfloat f = r->nextFloat();
    // Exact comparison works because a float holds 24-bit integers exactly and dividing by 2^24
    // changes just the exponent.
    ASSERT_EQ(f, jfloat(ref.next(24)) / 16777216.0f);
    ASSERT_GE(f, 0.0f);
    ASSERT_LT(f, 1.0f);
  }
  // The seed one step before a seed whose top 24 bits are all set (the LCG
  // run backwards with the multiplier's inverse) gives the largest value.
  uint64_t inverse = java_util_Random::kMultiplier;
  // Newton's iteration modulo 2^64. An odd number is its own inverse modulo 8, so 3 bits are right
  // at the start and each round doubles them; six rounds exceed 64.
  for (int i = 0; i < 6; ++i) inverse *= 2 - java_util_Random::kMultiplier * inverse;
  const uint64_t target = 0xFFFFFF123456ULL;
  // Solves seed * multiplier + addend = target for the seed, so that the next step lands on
  // target.
  r->m_seed = ((target - java_util_Random::kAddend) * inverse) & java_util_Random::kMask;
  EXPECT_EQ(r->nextFloat(), 16777215.0f / 16777216.0f);
  EXPECT_EQ(r->m_seed, target);
}

TEST_F(RandomTest, UnseededGeneratorsScrambleTheTickCount) {
  auto* r = newObject<java_util_Random>(java_util_Random::kClassId);
  uint64_t before = uint64_t(java_lang_System::currentTimeMillis());
  r->init();
  uint64_t after = uint64_t(java_lang_System::currentTimeMillis());
  // XOR with the same constant undoes the scrambling. The tick count must fit in 48 bits for the
  // comparison with before and after to hold.
  uint64_t unscrambled = (r->m_seed ^ java_util_Random::kMultiplier) & java_util_Random::kMask;
  EXPECT_GE(unscrambled, before);
  EXPECT_LE(unscrambled, after);
}

TEST_F(RandomTest, ConcurrentDrawsNeitherLoseNorRepeatAStep) {
  constexpr int kPerThread = 3000;
  constexpr int kThreads = 3;
  java_util_Random* shared = seeded(2024);
  std::vector<std::vector<jint>> drawn(kThreads);
  std::atomic<int> done{0};
  for (int t = 0; t < kThreads; ++t) {
    // The outer vector is never resized after this, so the pointer stays valid while the thread
    // writes.
    std::vector<jint>* out = &drawn[size_t(t)];
    startThread([shared, out, &done] {
      out->reserve(kPerThread);
      for (int i = 0; i < kPerThread; ++i) out->push_back(shared->nextInt());
      done.fetch_add(1);
    });
  }
  ASSERT_TRUE(waitFor([&] { return done.load() == kThreads; }, 20000));
  // The counter rises inside the thread body, so the threads are also waited for until they are
  // dead before their results are read.
  for (java_lang_Thread* t : m_started) ASSERT_TRUE(waitDead(t));
  std::vector<jint> all;
  for (const auto& d : drawn) all.insert(all.end(), d.begin(), d.end());
  SplitSeed ref = SplitSeed::scrambled(2024);
  std::vector<jint> expected;
  for (int i = 0; i < kPerThread * kThreads; ++i) expected.push_back(ref.next(32));
  // The interleaving is unknown, so both sides are sorted: together the threads must hold exactly
  // the first 9000 draws. Two threads sharing a step would repeat one value and miss another.
  std::sort(all.begin(), all.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(all, expected);
}
