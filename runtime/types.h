// Primitive types of the managed world and the 32-bit wrapping helpers.
#pragma once
#include <cstdint>

using jbyte = int8_t;
using jboolean = uint8_t;
using jchar = uint16_t;
using jshort = int16_t;
using jint = int32_t;
using jlong = int64_t;
using jfloat = float;
using jdouble = double;

// Arithmetic that the runtime defines as 32-bit wrapping.
inline jint wrapAdd(jint a, jint b) { return jint(uint32_t(a) + uint32_t(b)); }
inline jint wrapSub(jint a, jint b) { return jint(uint32_t(a) - uint32_t(b)); }
inline jint wrapMul(jint a, jint b) { return jint(uint32_t(a) * uint32_t(b)); }
inline jint wrapNeg(jint a) { return jint(0u - uint32_t(a)); }
inline jint wrapShl(jint a, int s) { return jint(uint32_t(a) << (s & 31)); }
inline jlong wrapAdd64(jlong a, jlong b) { return jlong(uint64_t(a) + uint64_t(b)); }
inline jlong wrapSub64(jlong a, jlong b) { return jlong(uint64_t(a) - uint64_t(b)); }
inline jlong wrapMul64(jlong a, jlong b) { return jlong(uint64_t(a) * uint64_t(b)); }
