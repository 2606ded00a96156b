// java_util_Random (class id 63): the library's pseudo-random generator, a
// 48-bit linear congruential generator with multiplier 0x5DEECE66D and
// addend 11. The game's own draws (gamelib) step a seed with the same
// arithmetic, so both give the same numbers for the same seed.
//
// Each step of the seed happens inside the Random's monitor, so concurrent
// draws never lose or repeat a step; compound draws (nextLong, the retry
// loop of nextIntBounded) take the monitor once per step.
#pragma once
#include <cstdint>

#include "runtime/object.h"
#include "runtime/types.h"

class java_util_Random : public Object {
 public:
  static constexpr jint kClassId = kClass_java_util_Random;
  static constexpr uint64_t kMultiplier = 0x5DEECE66DULL;
  static constexpr uint64_t kAddend = 0xB;
  static constexpr uint64_t kMask = (uint64_t(1) << 48) - 1;
  // The message of nextIntBounded's exception.
  static constexpr jint kBadBoundString = 235;

  // The seed: 48 significant bits, bits 48-63 always 0.
  uint64_t m_seed;

  // Uses Object's operation table.
  static Object* initHeader(void* block);

  // Random(): seeded from the tick count (currentTimeMillis), scrambled as
  // setSeed does.
  void init();
  // Random(long seed): the field cleared, then setSeed(seed).
  void initWithSeed(jlong seed);
  // seed = (seed XOR 0x5DEECE66D) AND (2^48 - 1); synchronized.
  void setSeed(jlong seed);
  // Steps the seed and returns its top bits (bits clamped to 0..48; the
  // profile's callers pass 24, 31 and 32), as a 32-bit int; synchronized.
  jint next(jint bits);
  jint nextInt();
  // n <= 0 raises java_lang_IllegalArgumentException (pool string 235) and
  // gives 0; else a value in 0..n-1.
  jint nextIntBounded(jint n);
  // (next(32) << 32) + next(32), the second draw added as a signed value.
  jlong nextLong();
  // next(24) / 2^24: in [0, 1).
  jfloat nextFloat();

  // The arithmetic alone, for callers that step a seed of their own.
  static uint64_t scramble(jlong seed) { return (uint64_t(seed) ^ kMultiplier) & kMask; }
  static uint64_t step(uint64_t seed) { return (seed * kMultiplier + kAddend) & kMask; }
};

// Registers Random's header initialiser.
void registerRandomClasses();
