// java_lang_Math (class id 43): static operations only, never instantiated.
// The float forms widen their argument to double, call the C library and
// round the result to float. Integer absolute values keep the most negative
// value unchanged (it has no positive counterpart).
//
// Fixed16 is a small 16.16 fixed-point library (65536 = 1.0) beside it.
#pragma once
#include <cstdint>

#include "runtime/class_ids.h"
#include "runtime/types.h"

class java_lang_Math {
 public:
  static constexpr jint kClassId = kClass_java_lang_Math;
  // The profile's constants.
  static constexpr jdouble E = 2.718281828459045;
  static constexpr jdouble PI = 3.141592653589793;

  static jint absInt(jint a);
  static jlong absLong(jlong a);
  // a >= 0 gives a, else -a (so -0.0 and NaN come back negated or as they are
  // by the float comparison).
  static jfloat absFloat(jfloat a);
  static jdouble absDouble(jdouble a);
  static jint maxInt(jint a, jint b);
  static jlong maxLong(jlong a, jlong b);
  // a when a > b, else b (a NaN first argument gives b).
  static jfloat maxFloat(jfloat a, jfloat b);
  static jdouble maxDouble(jdouble a, jdouble b);
  static jint minInt(jint a, jint b);
  static jlong minLong(jlong a, jlong b);
  // a when a < b, else b.
  static jfloat minFloat(jfloat a, jfloat b);
  static jdouble minDouble(jdouble a, jdouble b);

  static jfloat sqrtFloat(jfloat a);
  static jdouble sqrtDouble(jdouble a);
  static jfloat sinFloat(jfloat a);
  static jdouble sinDouble(jdouble a);
  static jfloat cosFloat(jfloat a);
  static jdouble cosDouble(jdouble a);
  static jfloat asinFloat(jfloat a);
  static jfloat acosFloat(jfloat a);
  static jfloat tanFloat(jfloat a);
  static jfloat atan2Float(jfloat y, jfloat x);
  // (double) a x 0.017453292519943295, rounded to float.
  static jfloat toRadiansFloat(jfloat a);
  // The float product a x 180, widened, x 0.3183098861837907, rounded.
  static jfloat toDegreesFloat(jfloat a);
};

// 16.16 fixed point (no caller in the game).
struct Fixed16 {
  static constexpr jint kOne = 65536;
  static constexpr jint kHalfPi = 102943;
  static constexpr jint kPi = 205887;

  // The integer square root of a 32-bit unsigned value, bit by bit (16
  // result bits): the largest r with r x r <= value.
  static jint isqrt(uint32_t value);
  // The square root of a non-negative 16.16 value in 16.16 (negative: 0).
  static jint sqrt(jint value);
  // The sine of an angle in 16.16 degrees, from the table of the 360 whole
  // degrees with linear interpolation; any angle, taken modulo 360 degrees.
  static jint sinDegrees(jint angle);
  // The sine of whole degree d (0..359) in 16.16 (the table's entry).
  static jint sinTable(jint degree);
  // The arctangent of a 16.16 value in 16.16 radians; odd, so values below
  // -1.0 mirror those above 1.0.
  static jint atan(jint x);
  // The arcsine and arccosine of a 16.16 value in [-1, 1] (beyond it the
  // limit) in 16.16 radians; the square root is taken in 16.16.
  static jint asin(jint x);
  static jint acos(jint x);
};
