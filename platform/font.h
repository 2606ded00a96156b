// Fonts and text: the layer's system font and the fonts made from a
// LOGFONTW-like request, their metrics and text extents, and text drawing
// into RGB565 pixels.
//
// The glyphs are DejaVu Sans (regular and bold, from fonts-dejavu-core)
// rasterised by FreeType in monochrome: every pixel of a glyph is either
// the text colour or left alone, never a blend, so that the colour key of
// keyed images stays exact. Italic fonts are the regular or bold outlines
// slanted; underlined fonts draw a line under each drawn line of text.
//
// Text is UTF-16 (surrogate pairs are one character; an unpaired surrogate
// and a character the font lacks draw the font's missing-glyph box). Widths
// are the sum of the characters' advances in whole pixels; there is no
// kerning, so the width of a text is the width of its parts added up. The
// cell of a line is its width by tmHeight pixels; the baseline lies
// tmAscent pixels below the cell's top.
//
// Drawing never writes outside the target's width x height pixels nor
// outside the clip rectangle it is given, and it needs no buffer of the
// text's size: glyphs go straight into the target, so a very long text
// costs only the time of its visible part (and of its measuring).
//
// Every function may be called from any thread (one lock serialises the
// rasteriser). No function calls GDI, so the GDI text hook (installGdiText)
// may use them with the GDI lock held.
#pragma once
#include <cstdint>

#include "platform/gdi.h"
#include "platform/wintypes.h"

namespace plat {

constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_SEMIBOLD = 600;  // and above: the bold face
constexpr LONG FW_BOLD = 700;

// The system font's size: 14 pixels to the em (tmHeight 17, tmAscent 13).
constexpr LONG kSystemFontEm = 14;
// Largest character or cell height a request may ask for.
constexpr LONG kMaxFontHeight = 512;

// A font request.
struct LOGFONTW {
  // < 0: the character height (pixels to the em) is -lfHeight;
  // > 0: the largest font whose cell (tmHeight) is at most lfHeight;
  // 0: the system font's size.
  LONG lfHeight;
  LONG lfWeight;  // FW_*; below FW_SEMIBOLD regular, else bold
  BYTE lfItalic;  // non-zero: slanted
  BYTE lfUnderline;  // non-zero: underlined
};

struct TEXTMETRICW {
  LONG tmHeight;  // tmAscent + tmDescent: the cell height
  LONG tmAscent;  // cell top to baseline
  LONG tmDescent;  // baseline to cell bottom
  LONG tmInternalLeading;  // tmHeight minus the em
  LONG tmExternalLeading;  // 0
  LONG tmAveCharWidth;  // advance of 'x'
  LONG tmMaxCharWidth;  // widest advance of the face at this size
  LONG tmWeight;  // FW_NORMAL or FW_BOLD
  BYTE tmItalic;
  BYTE tmUnderlined;
};

struct SIZE {
  LONG cx;
  LONG cy;
};

struct FontObject;  // opaque
using HFONT = FontObject*;

// The stock system font (DejaVu Sans, kSystemFontEm, regular), made on the
// first call; null when the font file cannot be loaded (logged once). It
// is never deleted.
HFONT GetSystemFont();

// A font for the request; null for a null request, a height beyond
// kMaxFontHeight or a font file that cannot be loaded.
HFONT CreateFontIndirectW(const LOGFONTW* request);
// Frees a font made by CreateFontIndirectW. FALSE for null, for the system
// font and for a handle that is not a live font.
BOOL DeleteFont(HFONT font);

// The font's metrics; FALSE (nothing written) for a font that is not live
// or a null out.
BOOL GetTextMetricsW(HFONT font, TEXTMETRICW* out);

// The extent of count units of text: cx the width, cy tmHeight. Widths add
// up in 64 bits and saturate at the largest LONG. FALSE for a font that is
// not live, a null out, count < 0, or a null text with count > 0.
BOOL GetTextExtentPoint32W(HFONT font, LPCWSTR text, int count, SIZE* size);
// The same, and: when fit is not null, the number of units from the start
// whose width is at most maxExtent (the two units of a pair count
// together); when dx is not null (count entries), dx[i] the width of units
// 0..i (both units of a pair get the width through the pair).
BOOL GetTextExtentExPointW(HFONT font, LPCWSTR text, int count, int maxExtent, int* fit, int* dx, SIZE* size);

// Draws count units as one line (line breaks are characters like others)
// with the cell's top-left at (x, y): glyph pixels become the RGB565 of
// target.textColor, all others are left as they are; with target.bkMode
// OPAQUE the cell is first filled with target.bkColor. clip (null: the
// whole target) limits what is written, as does the target's size.
// FALSE for a font that is not live, a target without pixels, count < 0 or
// a null text with count > 0.
BOOL textOut(HFONT font, const TextTarget& target, int x, int y, const RECT* clip, LPCWSTR text, int count);

// DrawTextW on a target: the text (count < 0: up to its zero unit) in the
// rectangle, in target coordinates.
// Lines: without DT_SINGLELINE a line ends at "\r\n", "\n" or "\r", and
// with DT_WORDBREAK also before a word that would pass the rectangle's
// right edge (at spaces; a word wider than the rectangle stays whole);
// with DT_SINGLELINE CR and LF are neither drawn nor measured and
// DT_WORDBREAK has no effect.
// Placement: each line left-aligned, centred (DT_CENTER: left + (width -
// line width) / 2, rounded down) or right-aligned (DT_RIGHT); the block of
// lines at the top, centred vertically (DT_VCENTER, rounded down; with
// several lines too) or at the bottom (DT_BOTTOM). With OPAQUE background
// mode each line's cell is filled with the background colour first. Drawing is cut to the rectangle unless DT_NOCLIP.
// DT_CALCRECT draws nothing and sets the rectangle's right and bottom to
// hold the text (its left and top stay).
// Returns the height of the lines (0 for nothing to draw, a null text or
// rectangle, a target without pixels or a font that is not live).
int drawTextRect(HFONT font, const TextTarget& target, LPCWSTR text, int count, RECT* rect, UINT format);

// Installs the system font as GDI's text rasteriser, so that DrawTextW on a
// device context draws with it (the DC's colours and background mode).
// Returns whether the system font could be loaded (the hook is installed
// either way and then draws nothing). Call it once at start-up.
bool installGdiText();

}  // namespace plat
