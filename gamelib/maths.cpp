#include "gamelib/maths.h"

#include <cstdint>

#include "classlib/random.h"
#include "classlib/throwable.h"
#include "platform/log.h"
#include "runtime/array.h"
#include "runtime/translated.h"

jint cGameMaths::s_fixedOne = 0;
jint cGameMaths::s_angleUnits = 0;
jint cGameMaths::s_angleQuarter = 0;
jint cGameMaths::s_angleHalf = 0;
jint cGameMaths::s_angleThreeQuarters = 0;
jint cGameMaths::s_angleFull = 0;
IntArray* cGameMaths::s_cosTable = nullptr;
IntArray* cGameMaths::s_atanTable = nullptr;
java_util_Random* cGameMaths::s_random = nullptr;

namespace {

// The low 32 bits of a 64-bit value.
jint low32(jlong v) { return jint(uint32_t(uint64_t(v))); }

// A 64-bit value limited to the 32-bit range.
jint saturate32(jlong v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return jint(v);
}

// 32-bit division truncating towards zero, with INT_MIN / -1 wrapping to
// INT_MIN as the game's arithmetic defines it. divisor is not 0.
jint divide32(jint dividend, jint divisor) { return divisor == -1 ? wrapNeg(dividend) : dividend / divisor; }

// The arc tangent table's angle of the ratio p / q (0 <= p <= q, q > 0):
// table[p x one / q], computed in 64 bits so that long vectors index the
// table exactly.
jint octantAngle(jlong p, jlong q) {
  jlong index = p * jlong(cGameMaths::s_fixedOne) / q;
  return Array::get32(cGameMaths::s_atanTable, low32(index));
}

// Builds the arc tangent table when there is none: for i = 0 .. one,
// table[i] = atan2Search(one, i). It is kept only when it was built from a
// loaded cosine table without an exception, so that a call before the
// table is loaded does not leave a wrong table behind for good.
void buildAtanTable() {
  if (!isNullRef(cGameMaths::s_atanTable)) return;
  // One log line for a missing cosine table, not one per tangent.
  if (!nullCheck(cGameMaths::s_cosTable)) return;
  jint one = cGameMaths::s_fixedOne;
  IntArray* table = IntArray::create(wrapAdd(one, 1));
  if (!table) {
    logPrintf("cGame::atan2: no memory for the table");
    return;
  }
  for (jint i = 0; i <= one; ++i) {
    jint angle = cGameMaths::atan2Search(one, i);
    if (checkPendingException(1)) return;
    Array::set32(table, i, angle);
  }
  cGameMaths::s_atanTable = table;
}

}  // namespace

jint cGameMaths::roundFixed(jint v) { return jint((jlong(v) + s_fixedOne / 2) >> 8); }

jint cGameMaths::log2(jint v) {
  jint i = 0;
  while ((v >> i) > 1) ++i;
  return i;
}

jboolean cGameMaths::sameSign(jint a, jint b) { return (a ^ b) >= 0 ? 1 : 0; }

jboolean cGameMaths::sameSignLong(jlong a, jlong b) {
  jint high = low32(jlong(uint64_t(a) >> 32)) ^ low32(jlong(uint64_t(b) >> 32));
  return high >= 0 ? 1 : 0;
}

jint cGameMaths::cos(jint angle) {
  jint a = (angle < 0 ? wrapNeg(angle) : angle) & wrapSub(s_angleFull, 1);
  if (a <= s_angleQuarter) return Array::get32(s_cosTable, a);
  if (a < s_angleHalf) return wrapNeg(Array::get32(s_cosTable, s_angleHalf - a));
  if (a <= s_angleThreeQuarters) return wrapNeg(Array::get32(s_cosTable, a - s_angleHalf));
  return Array::get32(s_cosTable, wrapSub(s_angleFull, a));
}

jint cGameMaths::tan(jint angle) {
  jint numerator = cos(wrapSub(s_angleQuarter, angle));
  CHECK_PENDING(1, 0);
  jint denominator = cos(angle);
  CHECK_PENDING(2, 0);
  if (denominator == 0) return 0x7FFFFFFF;
  return divide32(wrapShl(numerator, 8), denominator);
}

jint cGameMaths::atanSearch(jint from, jint to, jint ratio) {
  if (from < to) {
    jint low = tan(from);
    CHECK_PENDING(1, 0);
    for (jint i = from; i < to; ++i) {
      jint high = tan(wrapAdd(i, 1));
      CHECK_PENDING(2, 0);
      if (ratio >= low && ratio < high) return i;
      low = high;
    }
  }
  if (from == s_angleQuarter || to == s_angleQuarter) return s_angleQuarter;
  if (from == s_angleThreeQuarters || to == s_angleThreeQuarters) return s_angleThreeQuarters;
  return 0;
}

jint cGameMaths::atan2Search(jint x, jint y) {
  if (x == 0) {
    if (y > 0) return s_angleQuarter;
    if (y < 0) return s_angleThreeQuarters;
    return 0;
  }
  // In 64 bits, limited to the int range: a steeper ratio than any
  // tangent stays steeper instead of wrapping round.
  jint ratio = saturate32(jlong(y) * s_fixedOne / x);
  if (x > 0) {
    if (y > 0) return atanSearch(0, s_angleQuarter, ratio);
    if (y == 0) return 0;
    return atanSearch(s_angleThreeQuarters, s_angleFull, ratio);
  }
  if (y > 0) return atanSearch(s_angleQuarter, s_angleHalf, ratio);
  if (y == 0) return s_angleHalf;
  return atanSearch(s_angleHalf, s_angleThreeQuarters, ratio);
}

jint cGameMaths::atan2(jint x, jint y) {
  buildAtanTable();
  CHECK_PENDING(1, 0);
  if (x == 0) {
    if (y > 0) return s_angleQuarter;
    if (y < 0) return s_angleThreeQuarters;
    return 0;
  }
  // Magnitudes in 64 bits: -INT_MIN is exact.
  const jlong X = x;
  const jlong Y = y;
  if (x > 0) {
    if (y >= 0) return X >= Y ? octantAngle(Y, X) : wrapSub(s_angleQuarter, octantAngle(X, Y));
    return X >= -Y ? wrapSub(s_angleFull, octantAngle(-Y, X)) : wrapAdd(s_angleThreeQuarters, octantAngle(X, -Y));
  }
  if (y >= 0) return -X >= Y ? wrapSub(s_angleHalf, octantAngle(Y, -X)) : wrapAdd(s_angleQuarter, octantAngle(-X, Y));
  return -X >= -Y ? wrapAdd(s_angleHalf, octantAngle(-Y, -X))
                  : wrapSub(s_angleThreeQuarters, octantAngle(-X, -Y));
}

jint cGameMaths::cosDeg(jint degrees) { return cos(low32(jlong(degrees) * s_angleUnits / 360)); }

jint cGameMaths::sinDeg(jint degrees) {
  return cos(wrapSub(s_angleQuarter, low32(jlong(degrees) * s_angleUnits / 360)));
}

jint cGameMaths::getRandom(jint min, jint max) {
  if (min == max) return max;
  java_util_Random* random = s_random;
  if (!nullCheck(random)) return min;
  // The next step of the 48-bit seed (taken under the Random's monitor):
  // bits 16 to 47 as a signed value.
  jint value = random->nextInt();
  // The magnitude and the span in 64 bits: |INT_MIN| and spans wider than
  // INT_MAX are exact, so the result stays inside the range.
  uint64_t magnitude = value < 0 ? uint64_t(-jlong(value)) : uint64_t(value);
  jlong range = jlong(max) - jlong(min);
  uint64_t span = range > 0 ? uint64_t(range) : uint64_t(-range);
  return low32(jlong(uint64_t(jlong(min)) + magnitude % span));
}

void cGameMaths::setRandomSeed(jlong seed) {
  if (isNullRef(s_random)) {
    auto* random = newObject<java_util_Random>(java_util_Random::kClassId);
    if (random) random->initWithSeed(0);
    s_random = random;
  }
  if (!nullCheck(s_random)) return;
  s_random->setSeed(seed);
}

jboolean cGameMaths::rectsOverlap(jint x1, jint y1, jint x2, jint y2, jint x3, jint y3, jint x4, jint y4) {
  return (x2 < x3 || x4 < x1 || y2 < y3 || y4 < y1) ? 0 : 1;
}

jint cGameMaths::fixedMul(jint a, jint b) { return low32((jlong(a) * jlong(b) + s_fixedOne / 2) >> 8); }

jint cGameMaths::fixedDiv(jint a, jint b) {
  if (b == 0) {
    throwNew<java_lang_ArithmeticException>();
    return 0;
  }
  jlong quotient = (jlong(a) * 512) / jlong(b);
  return low32((quotient + 1) >> 1);
}

void cGameMaths::clearStatics() {
  s_fixedOne = 0;
  s_angleUnits = 0;
  s_angleQuarter = 0;
  s_angleHalf = 0;
  s_angleThreeQuarters = 0;
  s_angleFull = 0;
  s_cosTable = nullptr;
  s_atanTable = nullptr;
  s_random = nullptr;
}

void cGameMaths::clinitDefaults() {
  s_fixedOne = 256;
  s_angleUnits = 256;
  s_angleQuarter = 64;
  s_angleHalf = 128;
  s_angleThreeQuarters = 192;
  s_angleFull = 256;
}

Object** const* cGameMaths::staticRoots(int* count) {
  static Object** const kRoots[] = {
      reinterpret_cast<Object**>(&s_cosTable),
      reinterpret_cast<Object**>(&s_atanTable),
      reinterpret_cast<Object**>(&s_random),
  };
  *count = static_cast<int>(sizeof(kRoots) / sizeof(kRoots[0]));
  return kRoots;
}
