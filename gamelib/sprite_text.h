// Sprite text: a Bsprite used as a bitmap font. Every character maps to a
// frame of the sprite (the character map: buckets of (character, frame)
// pairs, a character's bucket its code modulo the bucket count), and the x
// offset of the frame's first frame module is the character's advance.
// Every metric is used through the font's 8.8 text scale (negative =
// unscaled). The members are declared in gamelib/sprite.h.
//
// Inline codes (UTF-16 units) in texts:
//   '\\' '^'      toggle bold (one extra pixel per character)
//   '\\' '_'      toggle underline (the '_' frame centred under each
//                 character and space)
//   '\\' digit d  palette d (when the sprite has it)
//   0x01 c        palette c when it exists; 255 restores the saved palette
//   0x02 f        frame f of the sprite drawn as a character (a code
//                 naming no frame measures as frame 0 and draws nothing)
//   '\n'          next line at the anchored x
//   ' '           the space width; a break opportunity for wrapping
//   other codes below 0x20 are ignored.
//
// Line table (ASprite::s_lineTable, short[600], shared by every wrap):
// element 0 the line count L, then per line (end index in the text,
// exclusive; pixel width; style at the line's start: bits 0-11 palette,
// 4096 bold, 8192 underline). It holds at most 199 lines: a text that
// wraps into more keeps its rest on the 199th line.
//
// Anchors as the profile's Graphics: 1 horizontal centre, 8 right, 2
// vertical centre, 0x20 bottom; 0 left/top. Game thread only.
#pragma once
#include "runtime/types.h"

struct SpriteText {
  static constexpr jint kLineTableSize = 600;
  static constexpr jint kMaxLines = (kLineTableSize - 1) / 3;
  static constexpr jint kStyleBold = 4096;
  static constexpr jint kStyleUnderline = 8192;
  static constexpr jint kStylePaletteMask = 0xFFF;
  static constexpr jint kAnchorHCenter = 1;
  static constexpr jint kAnchorVCenter = 2;
  static constexpr jint kAnchorRight = 8;
  static constexpr jint kAnchorBottom = 0x20;
  // Pool strings: the empty text and the line break of wrapTextToString.
  static constexpr jint kEmptyString = 1;
  static constexpr jint kLineBreakString = 44;
};
