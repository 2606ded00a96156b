// Pixel effects for sprite painting and the RGB helpers they use.
//
// Effect n is bit 1 << n of s_effectBits. Effects 5, 6, 7, 8, 10 and 11 act
// on each module's pixels as the sprite painter draws it; 0-4 and 9 are the
// game flow's screen effects, only requested and recorded here.
//
//   5 additive blend with the screen      8 glint band {mode, position,
//   6 lightening blend with the screen      width, colour, centred, shift}
//   7 grey {mode, alpha, factor}          10 fixed alpha {mode, alpha}
//                                         11 scale {mode, percent, alpha}
//
// Element 0 of an effect's parameters is its alpha mode: 1 never multiply
// the effect's alpha with each pixel's own, 2 always, anything else as the
// caller's alpha flag says.
//
// Pixel blocks are int[] of 0xAARRGGBB, row by row; magenta (RGB 0xFF00FF)
// is the sprite data's transparent key. The pipeline works in the two
// shared 40,960-int work buffers of ASprite; blocks that do not fit them are
// refused (logged) rather than written past their ends, and every kernel
// checks its indices against the arrays it is given.
//
// cGame derives from this struct, so cGame::s_effectBits and
// cGame::applyPixelEffects name the members below. Game thread only.
#pragma once
#include "runtime/types.h"

class IntArray;
class Object;
class ObjectArray;
class javax_microedition_lcdui_Graphics;
class javax_microedition_lcdui_Image;

struct cGameEffects {
  // Effect bits.
  static constexpr jint kScreenEffectMask = 0x27F;  // effects 0-6 and 9
  static constexpr jint kModuleEffectMask = 0xDE0;  // 5, 6, 7, 8, 10, 11
  static constexpr jint kTransformingEffectMask = 0xD80;  // 7, 8, 10, 11
  static constexpr jint kEffectAdditive = 5;
  static constexpr jint kEffectLighten = 6;
  static constexpr jint kEffectGray = 7;
  static constexpr jint kEffectGlint = 8;
  static constexpr jint kEffectAlpha = 10;
  static constexpr jint kEffectScale = 11;
  static constexpr jint kEffectCount = 12;

  // ------------------------------------------------------------ statics
  // Effects 0-6 and 9 may be enabled and the screen may be read back; 1 from
  // the class initialiser and never changed.
  static jboolean s_effectsAllowed;
  // The sprite painter's own switch for the per-module pipeline; 1 from the
  // class initialiser and never changed.
  static jboolean s_spriteEffectsAllowed;
  // Bit n set: effect n enabled.
  static jint s_effectBits;
  // Object[] of int[]: per effect number its parameters (made by the game
  // flow; resetEffectParams writes the defaults).
  static ObjectArray* s_effectParams;
  // The block last returned by the pipeline is to be drawn with its alpha,
  // and its size (width and height swapped when a rotation was applied).
  static jboolean s_effectBlockAlpha;
  static jint s_effectBlockWidth;
  static jint s_effectBlockHeight;
  // The off-screen frame image that effects 5 and 6 read back.
  static javax_microedition_lcdui_Image* s_frameImage;
  // Bit n: screen effect n requested (the game flow clears the word once
  // the frame's screen effect has been drawn); non-zero while one runs.
  static jint s_screenEffectRequests;
  static jint s_screenEffectActive;
  // The 16 x 16 tile of the last colour asked of getColorTile, that colour
  // and the pixel buffer it was made from.
  static javax_microedition_lcdui_Image* s_colorTile;
  static jint s_colorTileColor;
  static IntArray* s_colorTilePixels;

  // ------------------------------------------------------- effect word
  // Sets the effect's bit; without s_effectsAllowed, a bit of 0x27F clears
  // all of 0x27F again. Effects 0-4 are also requested. With resetParams
  // the effect's defaults are written.
  static void enableEffect(jint effect, jboolean resetParams);
  static jboolean isEffectEnabled(jint effect);
  static void requestScreenEffect(jint n);
  // The active word or the requests are non-zero.
  static jboolean isScreenEffectActive();
  // Mode 1: false; mode 2: true; otherwise flag.
  static jboolean resolveAlphaMode(jboolean flag, jint mode);
  // The defaults of an effect's parameters (7 {-1, -1, 0}, 8 {-1, 0, 40,
  // 0xFFFFFF, 0, 8}, 10 {-1, 255}, 11 {-1, 100, -1}, and those of the
  // screen effects 0, 1 and 9); other numbers, a missing table or an array
  // too short for the slots change nothing (logged).
  static void resetEffectParams(jint effect);

  // ------------------------------------------------------------ pipeline
  // Runs the first enabled effect of 11, 10, 7, 8, 5/6 on the w x h block.
  // A non-null result is a block of s_effectBlockWidth x s_effectBlockHeight
  // for the caller to draw at (x, y), with alpha when s_effectBlockAlpha;
  // null: nothing more to draw (the effect drew itself, none is enabled, or
  // the block is empty or too large for the work buffers).
  static IntArray* applyPixelEffects(javax_microedition_lcdui_Graphics* g, IntArray* pixels, jint x, jint y, jint w,
                                     jint h, jint transform, jboolean keyMagenta, jboolean alphaFlag);
  // The image's pixels (0, 0, w, h) read into the work buffer, then
  // applyPixelEffects.
  static IntArray* applyEffectsToImage(javax_microedition_lcdui_Graphics* g, javax_microedition_lcdui_Image* img,
                                       jint x, jint y, jint w, jint h, jint transform, jboolean keyMagenta,
                                       jboolean alphaFlag);

  // ------------------------------------------------------ RGB helpers
  // drawRGB with g's translation taken off for the call and added to the
  // position instead.
  static void drawPixels(javax_microedition_lcdui_Graphics* g, IntArray* pixels, jint offset, jint scan, jint x,
                         jint y, jint w, jint h, jboolean alpha);
  // With s_effectsAllowed: getRGB of that region of s_frameImage into dst.
  static void readScreenPixels(IntArray* dst, jint offset, jint scan, jint x, jint y, jint w, jint h);
  // Effects 5 and 6: the block blended into dst (the screen read back when
  // readBack), cut to g's clip; returns dst, or src when nothing is
  // visible.
  static IntArray* blendPixelsOnScreen(javax_microedition_lcdui_Graphics* g, IntArray* src, IntArray* dst, jint x,
                                       jint y, jint w, jint h, jint transform, jboolean additive, jboolean lighten,
                                       jboolean readBack);
  // Effect 11: draws the block scaled by percent, in batches of whole rows
  // that fit dst.
  static void drawScaledPixels(javax_microedition_lcdui_Graphics* g, IntArray* src, IntArray* dst, jint x, jint y,
                               jint w, jint h, jint percent, jint alpha, jboolean keyMagenta, jboolean multiplyAlpha);
  // Effect 8: draws the block, returns the glint overlay for the caller.
  static IntArray* applyGlintEffect(javax_microedition_lcdui_Graphics* g, IntArray* src, IntArray* dst, jint x,
                                    jint y, jint w, jint h, jint transform, jboolean multiplyAlpha);
  // Anti-aliased line of colour rgb whose alpha runs from alpha0 to alpha1.
  static void drawAlphaLine(javax_microedition_lcdui_Graphics* g, jint x0, jint y0, jint x1, jint y1, jint rgb,
                            jint alpha0, jint alpha1);

  // ------------------------------------------------------------- kernels
  // For rows rowStart, rowStart + rowStep, ... while the row differs from
  // rowEnd, and lastCol + 1 pixels per row: the source index starts at
  // srcBase + srcCol and moves by colStep; srcBase moves by srcRowStep after
  // each row. dst is filled in order from index 0. Additive: channel sums
  // capped at 255; lighten: d + d x s / 64 capped at 255; alpha 0. The walk
  // stops (logged) at the first index outside either array, or after more
  // rows than dst can hold.
  static void blitAdditive(IntArray* src, jint srcBase, jint srcCol, jint srcRowStep, IntArray* dst, jint rowStart,
                           jint rowStep, jint rowEnd, jint lastCol, jint colStep);
  static void blitLighten(IntArray* src, jint srcBase, jint srcCol, jint srcRowStep, IntArray* dst, jint rowStart,
                          jint rowStep, jint rowEnd, jint lastCol, jint colStep);
  // Effect 7 over count pixels (see the .cpp); returns dst, or src when
  // factor > 254 without alpha. Sets s_effectBlockAlpha when alpha >= 0.
  static IntArray* applyGrayEffect(IntArray* src, IntArray* dst, jint count, jint factor, jint alpha,
                                   jboolean keyMagenta, jboolean multiplyAlpha);
  // Effect 10 with alpha clamped to 0..255; returns dst and sets
  // s_effectBlockAlpha.
  static IntArray* applyAlphaEffect(IntArray* src, IntArray* dst, jint count, jint alpha, jboolean keyMagenta,
                                    jboolean multiplyAlpha);
  // (pixel & 0xFFFF0000) | R x 257: G = B = R.
  static jint greyFromRed(jint pixel);
  // A 16 x 16 image of one ARGB colour; the kept tile when argb is the
  // colour of the last call and that tile exists. Null when it cannot be
  // made (logged).
  static javax_microedition_lcdui_Image* getColorTile(jint argb);

  // Every field above to 0 or null.
  static void clearStatics();
  // The class initialiser's values: both permissions 1, the rest 0 or null.
  static void clinitDefaults();
  static Object** const* staticRoots(int* count);
};

// Registers the effect statics and those of the screen drawing helpers
// (registerScreenDrawClasses) with the statics set-up.
void registerEffectsClasses();
