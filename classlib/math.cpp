/*
 * Carries out the numeric operations of java_lang_Math, each a single expression, and the 16.16
 * arithmetic of Fixed16. Fixed16 takes roots by shifts and subtractions, sines from a table filled
 * on first use, and inverse trigonometry from polynomials evaluated in 64 bits. asin and acos
 * clamp their input and share arcCore, using symmetry for negative values so that the core sees 0
 * to 1.0. That table is the one piece of state.
 */
#include "classlib/math.h"

#include <array>
#include <cmath>

// ------------------------------------------------------------------ Math

jint java_lang_Math::absInt(jint a) { return a < 0 ? wrapNeg(a) : a; }

// Negating in uint64_t wraps, where signed negation of the most negative value would be undefined.
jlong java_lang_Math::absLong(jlong a) { return a < 0 ? jlong(0 - uint64_t(a)) : a; }

jfloat java_lang_Math::absFloat(jfloat a) { return a >= 0.0f ? a : -a; }

jdouble java_lang_Math::absDouble(jdouble a) { return a >= 0.0 ? a : -a; }

jint java_lang_Math::maxInt(jint a, jint b) { return a >= b ? a : b; }

jlong java_lang_Math::maxLong(jlong a, jlong b) { return a >= b ? a : b; }

jfloat java_lang_Math::maxFloat(jfloat a, jfloat b) { return a > b ? a : b; }

jdouble java_lang_Math::maxDouble(jdouble a, jdouble b) { return a > b ? a : b; }

jint java_lang_Math::minInt(jint a, jint b) { return a <= b ? a : b; }

jlong java_lang_Math::minLong(jlong a, jlong b) { return a <= b ? a : b; }

jfloat java_lang_Math::minFloat(jfloat a, jfloat b) { return a < b ? a : b; }

jdouble java_lang_Math::minDouble(jdouble a, jdouble b) { return a < b ? a : b; }

jfloat java_lang_Math::sqrtFloat(jfloat a) { return jfloat(std::sqrt(jdouble(a))); }

jdouble java_lang_Math::sqrtDouble(jdouble a) { return std::sqrt(a); }

jfloat java_lang_Math::sinFloat(jfloat a) { return jfloat(std::sin(jdouble(a))); }

jdouble java_lang_Math::sinDouble(jdouble a) { return std::sin(a); }

jfloat java_lang_Math::cosFloat(jfloat a) { return jfloat(std::cos(jdouble(a))); }

jdouble java_lang_Math::cosDouble(jdouble a) { return std::cos(a); }

jfloat java_lang_Math::asinFloat(jfloat a) { return jfloat(std::asin(jdouble(a))); }

jfloat java_lang_Math::acosFloat(jfloat a) { return jfloat(std::acos(jdouble(a))); }

jfloat java_lang_Math::tanFloat(jfloat a) { return jfloat(std::tan(jdouble(a))); }

jfloat java_lang_Math::atan2Float(jfloat y, jfloat x) { return jfloat(std::atan2(jdouble(y), jdouble(x))); }

jfloat java_lang_Math::toRadiansFloat(jfloat a) { return jfloat(jdouble(a) * 0.017453292519943295); }

jfloat java_lang_Math::toDegreesFloat(jfloat a) { return jfloat(jdouble(a * 180.0f) * 0.3183098861837907); }

// --------------------------------------------------------------- Fixed16

namespace {

// The bit-by-bit square root: the largest r with r x r <= value.
template <class U>
U rootOf(U value) {
  U op = value;
  U res = 0;
  // one steps down the powers of four while op holds the remainder. For 10, one starts at 4,
  // leaving op 6 and res 4; at 1, 6 >= 5 leaves op 1 and res 3. For 0, one shifts down to 0 and
  // the root is 0.
  U one = U(1) << (sizeof(U) * 8 - 2);
  while (one > op) one >>= 2;
  while (one != 0) {
    if (op >= res + one) {
      op -= res + one;
      res = (res >> 1) + one;
    } else {
      res >>= 1;
    }
    one >>= 2;
  }
  return res;
}

const std::array<jint, 360>& sineTable() {
  static const std::array<jint, 360> table = [] {
    std::array<jint, 360> t{};
    for (int d = 0; d < 360; ++d) t[size_t(d)] = jint(std::lround(std::sin(d * 3.141592653589793 / 180.0) * 65536.0));
    return t;
  }();
  return table;
}

// The product of two 16.16 values.
int64_t mul16(int64_t a, int64_t b) { return (a * b) >> 16; }

// The arctangent polynomial for 0 <= x <= 1.0.
int64_t atanCore(int64_t x) {
  int64_t x2 = mul16(x, x);
  // At x = 65536 p runs through -4214, 7591, -14055 and 51472, so the result is about pi/4.
  int64_t p = mul16(1365, x2) - 5579;
  p = mul16(p, x2) + 11805;
  p = mul16(p, x2) - 21646;
  p = mul16(p, x2) + 65527;
  return mul16(p, x);
}

// sqrt(1 - x) p(x) for 0 <= x <= 1.0, the common part of asin and acos.
int64_t arcCore(int64_t x) {
  int64_t p = 102939 - mul16(13901, x) + mul16(4866, mul16(x, x)) - mul16(1228, mul16(x, mul16(x, x)));
  // The root is 0 at x = 1.0, which makes asin(1.0) exactly kHalfPi and acos(1.0) exactly 0.
  return mul16(Fixed16::sqrt(jint(Fixed16::kOne - x)), p);
}

int64_t clampUnit(jint x) { return x > Fixed16::kOne ? Fixed16::kOne : x < -Fixed16::kOne ? -Fixed16::kOne : x; }

}  // namespace

jint Fixed16::isqrt(uint32_t value) { return jint(rootOf<uint32_t>(value)); }

jint Fixed16::sqrt(jint value) {
  if (value <= 0) return 0;
  // Shifting by 16 keeps the scale: 4.0 is 262144, which becomes 2^34 with the root 131072, or
  // 2.0.
  return jint(rootOf<uint64_t>(uint64_t(value) << 16));
}

jint Fixed16::sinTable(jint degree) {
  jint d = degree % 360;
  // % keeps the dividend's sign, so -90 has to be moved up to 270.
  if (d < 0) d += 360;
  return sineTable()[size_t(d)];
}

jint Fixed16::sinDegrees(jint angle) {
  constexpr int64_t kFullTurn = 360 * int64_t(kOne);
  int64_t a = int64_t(angle) % kFullTurn;
  if (a < 0) a += kFullTurn;
  const std::array<jint, 360>& t = sineTable();
  size_t i = size_t(a >> 16);
  int64_t frac = a & 0xFFFF;
  int64_t from = t[i];
  // Degree 359 interpolates towards entry 0. At 30.5 degrees, from 32768 and to 33754 give 33261.
  int64_t to = t[(i + 1) % 360];
  return jint(from + (((to - from) * frac) >> 16));
}

jint Fixed16::atan(jint x) {
  // Widened first because the most negative jint has no 32-bit negation.
  int64_t v = x;
  bool negative = v < 0;
  if (negative) v = -v;
  // Above 1.0, atan(x) = pi/2 - atan(1/x) brings the argument into atanCore's range; for 2.0 the
  // reciprocal is 2^32 / 131072 = 32768, or 0.5.
  int64_t r = v <= kOne ? atanCore(v) : kHalfPi - atanCore((int64_t(1) << 32) / v);
  return jint(negative ? -r : r);
}

jint Fixed16::asin(jint x) {
  int64_t v = clampUnit(x);
  if (v < 0) return jint(-(kHalfPi - arcCore(-v)));
  return jint(kHalfPi - arcCore(v));
}

jint Fixed16::acos(jint x) {
  int64_t v = clampUnit(x);
  if (v < 0) return jint(kPi - arcCore(-v));
  return jint(arcCore(v));
}
