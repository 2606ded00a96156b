// Pixel helpers shared by the renderer's files.
#pragma once
#include <cstdint>

#include "runtime/types.h"

// The line rule: D' = D + floor((S - D) x a / 256) for each RGB565 field of
// the destination D and the source S.
struct LineBlend {
  jint red, green, blue, alpha;
  LineBlend(uint16_t source, jint a) : red(source >> 11), green((source >> 5) & 0x3F), blue(source & 0x1F), alpha(a) {}
  uint16_t operator()(uint16_t d) const { return blendLine(d, red, green, blue, alpha); }
  static uint16_t blendLine(uint16_t d, jint sr, jint sg, jint sb, jint a) {
    jint dr = d >> 11, dg = (d >> 5) & 0x3F, db = d & 0x1F;
    // Arithmetic shifts floor the negative differences too.
    dr += ((sr - dr) * a) >> 8;
    dg += ((sg - dg) * a) >> 8;
    db += ((sb - db) * a) >> 8;
    return uint16_t((dr << 11) | (dg << 5) | db);
  }
};

// RGB565 of 8-bit channels.
inline uint16_t rgb565(uint32_t r, uint32_t g, uint32_t b) {
  return uint16_t(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
}

// ARGB4444 of 8-bit channels: the top nibble of each.
inline uint16_t argb4444(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return uint16_t(((a & 0xF0) << 8) | ((r & 0xF0) << 4) | (g & 0xF0) | (b >> 4));
}
