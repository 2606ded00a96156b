// The game's integer maths: cosine over the quarter-wave table, tangent,
// the arc tangent with its lazily built table, degree forms, rounding and
// the fixed-point helpers, and the game's random numbers against
// java_util_Random.
#include "gamelib/maths.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "classlib/library_fixture.h"
#include "classlib/random.h"
#include "runtime/array.h"

namespace {

using M = cGameMaths;

class MathsTest : public LibraryTest {
 public:
  void SetUp() override {
    LibraryTest::SetUp();
    M::clearStatics();
    M::clinitDefaults();
    int count = 0;
    Object** const* roots = M::staticRoots(&count);
    app->m_objectManager->setStaticRoots(roots, count);
  }
  void TearDown() override {
    app->m_objectManager->setStaticRoots(nullptr, 0);
    M::clearStatics();
    LibraryTest::TearDown();
  }

  // A table of n entries, entry i = f(i).
  static IntArray* makeTable(jint n, const std::function<jint(jint)>& f) {
    IntArray* t = IntArray::create(n);
    for (jint i = 0; i < n; ++i) Array::set32(t, i, f(i));
    return t;
  }
  // The cosine of quarter-turn angles 0..64 at the given scale.
  static IntArray* cosineTable(double scale) {
    return makeTable(65, [scale](jint i) { return jint(std::lround(scale * std::cos(M_PI / 2 * i / 64))); });
  }
  // Distinct entries, so a wrong index shows.
  static IntArray* markedTable() {
    return makeTable(65, [](jint i) { return 1000 + i; });
  }
  static jint at(IntArray* t, jint i) { return Array::get32(t, i); }
};

TEST_F(MathsTest, CosineReadsTheQuarterWaveByQuadrant) {
  IntArray* t = markedTable();
  M::s_cosTable = t;
  struct Case {
    jint angle, expected;
  };
  const Case cases[] = {
      {0, at(t, 0)},          {64, at(t, 64)},   {-10, at(t, 10)},  {300, at(t, 44)},
      {100, -at(t, 28)},      {150, -at(t, 22)}, {200, at(t, 56)},  {128, -at(t, 0)},
      {192, -at(t, 64)},      {65, -at(t, 63)},  {193, at(t, 63)},  {255, at(t, 1)},
      {256, at(t, 0)},        {-300, at(t, 44)},
      {INT32_MIN, at(t, 0)},  // |INT_MIN| wraps to itself; its low bits are 0
      {INT32_MAX, at(t, 1)},  // 0x7FFFFFFF AND 255 = 255
  };
  for (const Case& c : cases) EXPECT_EQ(M::cos(c.angle), c.expected) << "angle " << c.angle;
  EXPECT_EQ(getPendingException(), nullptr);
}

TEST_F(MathsTest, CosineWithoutAUsableTable) {
  EXPECT_EQ(M::cos(10), 0);
  EXPECT_TRUE(log.contains("NullPointer"));
  EXPECT_EQ(getPendingException(), nullptr);

  M::s_cosTable = makeTable(20, [](jint i) { return i; });
  EXPECT_EQ(M::cos(19), 19);
  EXPECT_EQ(M::cos(40), 0);
  EXPECT_EQ(takePending().classId, kClass_java_lang_ArrayIndexOutOfBoundsException);
  EXPECT_EQ(M::tan(40), 0);
  EXPECT_EQ(takePending().classId, kClass_java_lang_ArrayIndexOutOfBoundsException);
}

TEST_F(MathsTest, TangentIsTheEightEightRatio) {
  IntArray* t = cosineTable(256);
  M::s_cosTable = t;
  struct Case {
    jint angle, expected;
  };
  const Case cases[] = {
      {0, 0},                                          // cos(64) is 0
      {32, 256},                                       // 45 degrees: 1.0
      {-32, -256},                                     // cos(96) / cos(-32)
      {96, -256},                                      // cos(-32) / cos(96)
      {64, 0x7FFFFFFF},                                // cos(64) = 0
      {192, 0x7FFFFFFF},                               // cos(192) = -t[64] = 0
      {16, (at(t, 48) << 8) / at(t, 16)},              // truncated
      {200, (-at(t, 8) * 256) / at(t, 56)},            // towards zero
  };
  for (const Case& c : cases) EXPECT_EQ(M::tan(c.angle), c.expected) << "angle " << c.angle;

  // A table whose numerator << 8 is INT_MIN over a cosine of -1: the
  // quotient wraps to INT_MIN instead of overflowing.
  M::s_cosTable = makeTable(65, [](jint i) { return i == 28 ? 1 : i == 36 ? 0x800000 : 5; });
  EXPECT_EQ(M::tan(100), INT32_MIN);
  // The shift itself wraps: 0x01000001 << 8 = 0x00000100 over cos(0) = 5.
  M::s_cosTable = makeTable(65, [](jint i) { return i == 64 ? 0x01000001 : 5; });
  EXPECT_EQ(M::tan(0), 0x100 / 5);
}

TEST_F(MathsTest, ArcTangentEdgeCasesAndItsTable) {
  M::s_cosTable = cosineTable(256);
  EXPECT_EQ(M::s_atanTable, nullptr);
  EXPECT_EQ(M::atan2(0, 0), 0);
  IntArray* a = M::s_atanTable;
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->m_length, 257);
  // First-octant angles, rising from 0 to the eighth of a turn.
  EXPECT_EQ(at(a, 0), 0);
  EXPECT_EQ(at(a, 256), 32);
  for (jint i = 1; i <= 256; ++i) EXPECT_LE(at(a, i - 1), at(a, i)) << i;
  for (jint i = 0; i <= 256; ++i) EXPECT_EQ(at(a, i), M::atan2Search(256, i)) << i;

  struct Case {
    jint x, y, expected;
  };
  const Case cases[] = {
      {1, 0, at(a, 0)},         {0, 5, 64},
      {-3, 0, 128 - at(a, 0)},  {0, -5, 192},
      {5, 5, at(a, 256)},       {-5, 5, 128 - at(a, 256)},
      {-5, -5, 128 + at(a, 256)}, {5, -5, 256 - at(a, 256)},
      {2, 1, at(a, 128)},       {1, 2, 64 - at(a, 128)},
      {-2, 1, 128 - at(a, 128)}, {-1, 2, 64 + at(a, 128)},
      {-2, -1, 128 + at(a, 128)}, {-1, -2, 192 - at(a, 128)},
      {2, -1, 256 - at(a, 128)}, {1, -2, 192 + at(a, 128)},
      // Less than a table step below the +x axis: the full turn itself.
      {1000, -1, 256},
  };
  for (const Case& c : cases) EXPECT_EQ(M::atan2(c.x, c.y), c.expected) << c.x << ", " << c.y;
  // The table is built once.
  EXPECT_EQ(M::s_atanTable, a);
}

TEST_F(MathsTest, ArcTangentFollowsTheVectorRoundTheCircle) {
  M::s_cosTable = cosineTable(1024);
  for (jint angle = 0; angle < 256; ++angle) {
    double r = 1e6;
    jint x = jint(std::lround(r * std::cos(2 * M_PI * angle / 256)));
    jint y = jint(std::lround(r * std::sin(2 * M_PI * angle / 256)));
    jint got = M::atan2(x, y);
    EXPECT_GE(got, 0);
    EXPECT_LE(got, 256);
    jint diff = (got - angle) & 255;
    EXPECT_TRUE(diff <= 1 || diff == 255) << "angle " << angle << " gave " << got;
  }
}

TEST_F(MathsTest, ArcTangentOfLongVectorsMatchesShortOnes) {
  M::s_cosTable = cosineTable(256);
  // y x one would pass 2^31 for these: the angle must not change.
  struct Case {
    jint x, y;
    jint k;
  };
  const Case cases[] = {{2, 1, 50000000}, {1, 2, 50000000}, {-2, 1, 100000000}, {3, -1, 700000000}};
  for (const Case& c : cases) {
    jint small = M::atan2(c.x, c.y);
    EXPECT_EQ(M::atan2(c.x * c.k, c.y * c.k), small) << c.x << ", " << c.y;
  }
  EXPECT_EQ(M::atan2(INT32_MAX, INT32_MAX), 32);
  EXPECT_EQ(M::atan2(INT32_MIN, 0), 128);
  EXPECT_EQ(M::atan2(0, INT32_MIN), 192);
  EXPECT_EQ(M::atan2(INT32_MIN, INT32_MIN), 160);
  EXPECT_EQ(M::atan2(1, INT32_MIN), 192);
  EXPECT_EQ(getPendingException(), nullptr);
}

TEST_F(MathsTest, ArcTangentTableWaitsForTheCosineTable) {
  // Without cosines the answer is meaningless (the failed null checks read
  // 0), but nothing is pending and nothing is kept.
  log.clear();
  M::atan2(3, 4);
  EXPECT_TRUE(log.contains("NullPointer"));
  EXPECT_EQ(getPendingException(), nullptr);
  // No table built from missing cosines, so none stays wrong.
  EXPECT_EQ(M::s_atanTable, nullptr);
  // A short cosine table raises and leaves no table either.
  M::s_cosTable = makeTable(10, [](jint i) { return 256 - i; });
  EXPECT_EQ(M::atan2(3, 4), 0);
  EXPECT_EQ(takePending().classId, kClass_java_lang_ArrayIndexOutOfBoundsException);
  EXPECT_EQ(M::s_atanTable, nullptr);

  M::s_cosTable = cosineTable(256);
  EXPECT_EQ(M::atan2(5, 5), 32);
  EXPECT_NE(M::s_atanTable, nullptr);
}

TEST_F(MathsTest, SearchesPastTheirEnd) {
  M::s_cosTable = cosineTable(256);
  struct Case {
    jint from, to, ratio, expected;
  };
  const Case cases[] = {
      {0, 64, 256, 32},            // tan(32) = 256 <= 256 < tan(33)
      {0, 64, 0x7FFFFFFF, 64},     // steeper than any: the quarter
      {64, 128, 0x7FFFFFFF, 64},   // from is the quarter
      {128, 192, 0x7FFFFFFF, 192},  // to is three quarters
      {192, 256, 0x7FFFFFFF, 192},  // from is three quarters
      {0, 10, 0x7FFFFFFF, 0},
      {5, 5, 0, 0},                // empty range
  };
  for (const Case& c : cases)
    EXPECT_EQ(M::atanSearch(c.from, c.to, c.ratio), c.expected) << c.from << ".." << c.to << " " << c.ratio;

  struct Search {
    jint x, y, expected;
  };
  const Search searches[] = {
      {0, 3, 64}, {0, -3, 192}, {0, 0, 0}, {4, 0, 0}, {-4, 0, 128}, {7, 7, 32}, {-7, -7, 160}, {-7, 7, 96},
      // y x one overflows 32 bits: the ratio stays steep.
      {1, 20000000, 64},
  };
  for (const Search& s : searches) EXPECT_EQ(M::atan2Search(s.x, s.y), s.expected) << s.x << ", " << s.y;
}

TEST_F(MathsTest, DegreeForms) {
  IntArray* t = markedTable();
  M::s_cosTable = t;
  // The sine is the cosine of quarter - units, with units = degrees x 256
  // / 360 truncated: 10 degrees are 7 units.
  struct Case {
    jint degrees, cosine, sine;
  };
  const Case cases[] = {
      {0, at(t, 0), at(t, 64)},     {90, at(t, 64), at(t, 0)},    {45, at(t, 32), at(t, 32)},
      {-90, at(t, 64), -at(t, 0)},  {180, -at(t, 0), at(t, 64)},  {360, at(t, 0), -at(t, 64)},
      {10, at(t, 7), at(t, 57)},
      // 9000000 x 256 passes 2^31; the whole product gives 6400000 units,
      // a multiple of the full turn.
      {9000000, at(t, 0), -at(t, 64)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(M::cosDeg(c.degrees), c.cosine) << c.degrees;
    EXPECT_EQ(M::sinDeg(c.degrees), c.sine) << c.degrees;
  }
}

TEST_F(MathsTest, RoundingLogarithmAndSigns) {
  struct Round {
    jint v, expected;
  };
  const Round rounds[] = {{383, 1}, {384, 2}, {-128, 0}, {-129, -1}, {0, 0}, {256, 1}, {INT32_MAX, 8388608},
                          {INT32_MIN, -8388608}};
  for (const Round& r : rounds) EXPECT_EQ(M::roundFixed(r.v), r.expected) << r.v;

  struct Log {
    jint v, expected;
  };
  const Log logs[] = {{1, 0}, {2, 1}, {8, 3}, {9, 3}, {0, 0}, {-5, 0}, {3, 1}, {4, 2}, {INT32_MAX, 30}};
  for (const Log& l : logs) EXPECT_EQ(M::log2(l.v), l.expected) << l.v;

  EXPECT_TRUE(M::sameSign(3, 7));
  EXPECT_TRUE(M::sameSign(-3, -7));
  EXPECT_TRUE(M::sameSign(0, 5));
  EXPECT_FALSE(M::sameSign(-1, 0));
  EXPECT_FALSE(M::sameSign(INT32_MIN, INT32_MAX));
  EXPECT_TRUE(M::sameSignLong(INT64_C(0x80000000), 1));  // both high words 0
  EXPECT_FALSE(M::sameSignLong(INT64_C(-1), INT64_C(0x7FFFFFFFFFFFFFFF)));
  EXPECT_TRUE(M::sameSignLong(INT64_C(-0x100000000), INT64_C(-5)));
}

TEST_F(MathsTest, FixedPointHelpers) {
  struct Mul {
    jint a, b, expected;
  };
  const Mul muls[] = {{768, 512, 1536}, {-128, 128, -64}, {384, 256, 384}, {1, 128, 1},
                      {INT32_MAX, INT32_MAX, -16777216}};  // low 32 bits of the 64-bit result
  for (const Mul& m : muls) EXPECT_EQ(M::fixedMul(m.a, m.b), m.expected) << m.a << " x " << m.b;

  struct Div {
    jint a, b, expected;
  };
  const Div divs[] = {{256, 512, 128}, {768, 256, 768}, {256, 768, 85}, {512, 768, 171}, {-256, 768, -85},
                      {INT32_MIN, -1, 0}};  // 2^39 in 64 bits: low word 0
  for (const Div& d : divs) EXPECT_EQ(M::fixedDiv(d.a, d.b), d.expected) << d.a << " / " << d.b;
  EXPECT_EQ(getPendingException(), nullptr);
  EXPECT_EQ(M::fixedDiv(5, 0), 0);
  EXPECT_EQ(takePending().classId, kClass_java_lang_ArithmeticException);

  EXPECT_TRUE(M::rectsOverlap(0, 0, 10, 10, 5, 5, 15, 15));
  EXPECT_TRUE(M::rectsOverlap(0, 0, 10, 10, 10, 10, 20, 20));  // touching corners
  EXPECT_FALSE(M::rectsOverlap(0, 0, 10, 10, 11, 0, 20, 10));
  EXPECT_FALSE(M::rectsOverlap(11, 0, 20, 10, 0, 0, 10, 10));
  EXPECT_FALSE(M::rectsOverlap(0, 0, 10, 10, 0, 11, 10, 20));
  EXPECT_FALSE(M::rectsOverlap(0, 11, 10, 20, 0, 0, 10, 10));
}

// The inverse of the generator's odd multiplier modulo 2^48.
uint64_t multiplierInverse() {
  uint64_t x = java_util_Random::kMultiplier;  // right to 3 bits
  for (int i = 0; i < 5; ++i) x *= 2 - java_util_Random::kMultiplier * x;
  return x & java_util_Random::kMask;
}

TEST_F(MathsTest, RandomNumbersFollowTheLibraryGenerator) {
  EXPECT_EQ(M::getRandom(3, 3), 3);
  // No generator yet: min, logged.
  EXPECT_EQ(M::getRandom(0, 10), 0);
  EXPECT_TRUE(log.contains("NullPointer"));

  M::setRandomSeed(42);
  java_util_Random* r = M::s_random;
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->classId(), kClass_java_util_Random);
  auto* reference = newObject<java_util_Random>(java_util_Random::kClassId);
  reference->initWithSeed(42);
  for (int i = 0; i < 200; ++i) {
    jint v = reference->nextInt();
    jlong magnitude = v < 0 ? -jlong(v) : jlong(v);
    jint expected = jint(-50 + magnitude % 150);
    jint got = M::getRandom(-50, 100);
    ASSERT_EQ(got, expected) << "draw " << i;
  }
  // min = max does not step the generator.
  EXPECT_EQ(M::getRandom(7, 7), 7);
  EXPECT_EQ(r->m_seed, reference->m_seed);

  // Seeding again keeps the object and restarts the sequence.
  M::setRandomSeed(42);
  EXPECT_EQ(M::s_random, r);
  reference->setSeed(42);
  for (int i = 0; i < 20; ++i) {
    jint got = M::getRandom(0, 10);
    EXPECT_GE(got, 0);
    EXPECT_LT(got, 10);
    jint v = reference->nextInt();
    EXPECT_EQ(got, jint((v < 0 ? -jlong(v) : jlong(v)) % 10));
  }
}

TEST_F(MathsTest, RandomResultsStayInsideTheRange) {
  M::setRandomSeed(1);
  java_util_Random* r = M::s_random;
  // The seed whose next step makes the 32-bit draw INT_MIN.
  const uint64_t drawsIntMin = ((uint64_t(0x80000000) << 16) - java_util_Random::kAddend) * multiplierInverse() &
                               java_util_Random::kMask;
  ASSERT_EQ(jint(uint32_t(java_util_Random::step(drawsIntMin) >> 16)), INT32_MIN);

  struct Case {
    jint min, max, expected;
  };
  // |INT_MIN| is 2^31: 2^31 mod 3 = 2, mod 20 = 8, mod (2^32 - 1) = 2^31.
  const Case cases[] = {{5, 8, 7}, {-10, 10, -2}, {INT32_MIN, INT32_MAX, 0}, {0, 1, 0}};
  for (const Case& c : cases) {
    r->m_seed = drawsIntMin;
    EXPECT_EQ(M::getRandom(c.min, c.max), c.expected) << c.min << ".." << c.max;
  }

  // A span wider than INT_MAX: min + |draw| (0 .. 2^31), not min every
  // time as a span wrapped to -1 would give.
  M::setRandomSeed(99);
  jint distinct = 0;
  jint previous = INT32_MIN;
  for (int i = 0; i < 64; ++i) {
    jint v = M::getRandom(INT32_MIN, INT32_MAX);
    EXPECT_LE(v, 0);
    if (v != previous) ++distinct;
    previous = v;
  }
  EXPECT_GT(distinct, 32);
  // A reversed range counts up from min by the span.
  for (int i = 0; i < 64; ++i) {
    jint v = M::getRandom(10, 0);
    EXPECT_GE(v, 10);
    EXPECT_LT(v, 20);
  }
}

TEST_F(MathsTest, TablesAndGeneratorAreKeptThroughTheRootTable) {
  M::s_cosTable = cosineTable(256);
  M::atan2(1, 1);
  M::setRandomSeed(5);
  int count = 0;
  Object** const* roots = M::staticRoots(&count);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(*roots[0], M::s_cosTable);
  EXPECT_EQ(*roots[1], M::s_atanTable);
  EXPECT_EQ(*roots[2], M::s_random);
  app->m_objectManager->gc(4);
  EXPECT_FALSE(isNullRef(M::s_cosTable));
  EXPECT_FALSE(isNullRef(M::s_atanTable));
  EXPECT_FALSE(isNullRef(M::s_random));
  EXPECT_EQ(M::cos(0), 256);
  EXPECT_EQ(M::atan2(5, 5), 32);
  EXPECT_GE(M::getRandom(0, 4), 0);
}

}  // namespace
