/*
 * Draws pseudo-random numbers by advancing a 48-bit seed and keeping its highest bits. Both
 * initialisers go through setSeed, and the integer, long and float draws are all built on next,
 * which advances the stored seed.
 */
#include "classlib/random.h"

#include "classlib/system.h"
#include "classlib/throwable.h"
#include "runtime/constant_pool.h"
#include "runtime/translated.h"

Object* java_util_Random::initHeader(void* block) { return constructObject<java_util_Random>(block, kClassId); }

void java_util_Random::init() { initWithSeed(java_lang_System::currentTimeMillis()); }

void java_util_Random::initWithSeed(jlong seed) {
  m_seed = 0;
  setSeed(seed);
}

void java_util_Random::setSeed(jlong seed) {
  MonitorGuard guard(this);
  m_seed = scramble(seed);
}

jint java_util_Random::next(jint bits) {
  if (bits < 0) bits = 0;
  if (bits > 48) bits = 48;
  uint64_t seed;
  {
    MonitorGuard guard(this);
    seed = step(m_seed);
    m_seed = seed;
  }
  return jint(uint32_t(seed >> (48 - bits)));
}

jint java_util_Random::nextInt() { return next(32); }

jint java_util_Random::nextIntBounded(jint n) {
  if (n <= 0) {
    throwNew<java_lang_IllegalArgumentException>(getStringConstant(kBadBoundString));
    return 0;
  }
  // For a power of two the product keeps the draw's top bits: with n = 8 and a draw of 2^30, 2^33
  // >> 31 gives 4.
  if ((n & wrapNeg(n)) == n) return jint((jlong(n) * jlong(next(31))) >> 31);
  jint bits;
  jint val;
  do {
    bits = next(31);
    val = bits % n;
    // A draw from the incomplete last block of n values is retried: the
    // sum then overflows below 0 as a 32-bit value.
  } while (wrapAdd(wrapSub(bits, val), n - 1) < 0);
  return val;
}

jlong java_util_Random::nextLong() {
  // Drawn in its own statement, so the high word comes first.
  uint64_t high = uint64_t(jlong(next(32))) << 32;
  return jlong(high + uint64_t(jlong(next(32))));
}

// 24 bits fit a float exactly, so the largest draw, 16777215, stays below 1 after the division.
jfloat java_util_Random::nextFloat() { return jfloat(next(24)) / 16777216.0f; }

void registerRandomClasses() {
  registerHeaderInitializer(kClass_java_util_Random, sizeof(java_util_Random), &java_util_Random::initHeader);
}
