// The game's integer maths: 8.8 fixed-point numbers, angles of 256 units
// per turn, cosine from a quarter-wave table of the game's data, tangent
// and arc tangent derived from it, and the game's random numbers. cGame
// derives from this struct, so cGame::cos and cGame::s_cosTable name the
// members below.
//
// Angles grow from the +x axis toward +y (with the y of the arguments);
// 0 .. 255 is one turn, and any int is reduced by |angle| AND (full - 1).
//
// Arithmetic that could overflow a 32-bit int is done in 64 bits where the
// exact value fits the result, and wraps through unsigned arithmetic where
// the game's 32-bit wrapping is the defined result (the tangent's << 8).
//
// Game thread only, except the random numbers: getRandom and setRandomSeed
// step and seed the shared java_util_Random under its monitor.
#pragma once
#include "runtime/types.h"

class IntArray;
class Object;
class java_util_Random;

struct cGameMaths {
  // Values from the class initialiser (clinitDefaults).
  static jint s_fixedOne;            // 256: fixed-point one, 8 fraction bits
  static jint s_angleUnits;          // 256: angle units per turn
  static jint s_angleQuarter;        // 64
  static jint s_angleHalf;           // 128
  static jint s_angleThreeQuarters;  // 192
  static jint s_angleFull;           // 256, a power of two
  // Cosine for angles 0 .. quarter (at least quarter + 1 entries), fixed
  // point in the data's own scale; loaded from the game's maths pack.
  static IntArray* s_cosTable;
  // int[one + 1]: the first-octant angle of each ratio 0 .. one (over one),
  // built on the first atan2.
  static IntArray* s_atanTable;
  // The game's generator, created by setRandomSeed.
  static java_util_Random* s_random;

  // (v + one / 2) >> 8: the 8.8 value rounded to an integer.
  static jint roundFixed(jint v);
  // The smallest i >= 0 with (v >> i) <= 1 (0 for v <= 1).
  static jint log2(jint v);
  // (a XOR b) >= 0; the 64-bit form compares the high words.
  static jboolean sameSign(jint a, jint b);
  static jboolean sameSignLong(jlong a, jlong b);

  // The table's cosine of the angle; 0 with the null check logged when no
  // table is loaded, java_lang_ArrayIndexOutOfBoundsException when it is
  // shorter than quarter + 1 entries.
  static jint cos(jint angle);
  // (cos(quarter - angle) << 8) / cos(angle), 8.8, truncated towards zero;
  // 0x7FFFFFFF when cos(angle) is 0.
  static jint tan(jint angle);
  // The angle of the vector (x, y); 0 for (0, 0). The octant formulas
  // give 0 .. 256: a vector just below the +x axis (less than one table
  // step) comes out as the full turn, 256, the same direction as 0 for
  // cos and every other angle-taking function here.
  static jint atan2(jint x, jint y);
  // The searches that build the arc tangent table: the angle of (x, y) by
  // comparing y x one / x with the tangents of its quadrant.
  static jint atan2Search(jint x, jint y);
  // The i in from .. to - 1 with tan(i) <= ratio < tan(i + 1); past the
  // end quarter when from or to is the quarter, three quarters when from
  // or to is three quarters, else 0.
  static jint atanSearch(jint from, jint to, jint ratio);
  // cos(degrees x units / 360) and cos(quarter - degrees x units / 360).
  static jint cosDeg(jint degrees);
  static jint sinDeg(jint degrees);

  // max when min equals max; otherwise min + (|next 32-bit value| mod
  // (max - min)), always in [min, max) for max > min (for max < min the
  // same offset from min, in [min, 2 min - max)). The draw is the next
  // nextInt() of s_random; min without a generator (logged).
  static jint getRandom(jint min, jint max);
  // Creates s_random (seed 0) when there is none, then seeds it:
  // (seed XOR 0x5DEECE66D) mod 2^48.
  static void setRandomSeed(jlong seed);

  // Members the game does not call.
  // The boxes (x1, y1)-(x2, y2) and (x3, y3)-(x4, y4) overlap unless
  // x2 < x3, x4 < x1, y2 < y3 or y4 < y1.
  static jboolean rectsOverlap(jint x1, jint y1, jint x2, jint y2, jint x3, jint y3, jint x4, jint y4);
  // (a x b + one / 2) >> 8 in 64 bits, the low 32 bits.
  static jint fixedMul(jint a, jint b);
  // ((a << 9) / b + 1) >> 1 in 64 bits, the low 32 bits: the rounded 8.8
  // quotient. b == 0 raises java_lang_ArithmeticException and gives 0.
  static jint fixedDiv(jint a, jint b);

  // Every field above to 0 or null (the runtime's start and end).
  static void clearStatics();
  // The class initialiser's values: one 256, units 256, the marks 64, 128,
  // 192 and 256; the tables and the generator stay null.
  static void clinitDefaults();
  // The addresses of the reference fields above, for the collector's root
  // table. Call it in its own statement before using count.
  static Object** const* staticRoots(int* count);
};
