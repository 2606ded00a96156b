// The system font and text drawing over FreeType, in monochrome.
#include "platform/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <limits>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/log.h"

namespace plat {

namespace {

// Turns font requests into FreeType faces, and UTF-16 text into widths or RGB565 pixels. makeFont
// builds a FontObject, and glyphOf fills its glyph cache on demand; measuring and drawing both
// read advances from that cache, so their widths agree. One process-wide mutex guards the library,
// the system font, the set of live handles and the caches, and the helpers expect it to be held.
// drawTextRect splits text into lines and places them, and drawLine cuts each glyph to the clip
// box before writing pixels.
constexpr const char* kRegularFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBoldFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// Glyphs kept per font; the cache starts again when it is full.
constexpr size_t kMaxCachedGlyphs = 4096;
// The slant of italic fonts: x += 0.2126 y (16.16 fixed point).
constexpr FT_Fixed kItalicShear = 0x0366A;

// One rendered character: a 1-bit bitmap (most significant bit first) and
// its place relative to the pen on the baseline.
struct Glyph {
  int left = 0;  // first column, from the pen
  int top = 0;  // first row, above the baseline
  int width = 0;
  int rows = 0;
  int pitch = 0;  // bytes per row
  // Whole pixels the pen moves; set even when there is no bitmap, as for a space.
  int advance = 0;
  std::vector<uint8_t> bits;
  // Column c is bit 7 - (c & 7) of byte c >> 3: column 10 is bit 5 of byte 1. Nothing is
  // range-checked, so r and c must lie inside rows and width.
  bool bit(int r, int c) const { return (bits[size_t(r) * pitch + (c >> 3)] >> (7 - (c & 7))) & 1; }
};

}  // namespace

// The object behind an HFONT. It owns its face, which stays set to em pixels after makeFont, so
// glyphOf loads glyphs without setting the size again.
struct FontObject {
  FT_Face face = nullptr;
  bool italic = false;
  bool underline = false;
  int em = 0;
  TEXTMETRICW metrics{};
  int underlineTop = 0;  // rows below the baseline
  int underlineRows = 1;
  // Filled by glyphOf. Growth keeps references to entries valid, but the clear of a full cache
  // does not.
  std::unordered_map<char32_t, Glyph> glyphs;
};

namespace {

struct FontState {
  std::mutex mutex;
  FT_Library library = nullptr;
  // Makes a failed start final: it is neither retried nor logged again.
  bool libraryFailed = false;
  FontObject* systemFont = nullptr;
  // Kept apart from the pointer because null is also the result of a failed try.
  bool systemTried = false;
  // The handles that may be dereferenced; makeFont adds them and DeleteFont removes them.
  std::unordered_set<FontObject*> live;
};

// Never destroyed: the rasteriser may be called while the process exits.
FontState& state() {
  // A local static is initialised once even when several threads arrive together, so the mutex
  // inside it exists before anyone locks it.
  static FontState* s = new FontState;
  return *s;
}

using Guard = std::lock_guard<std::mutex>;

// Everything below runs with state().mutex held.

FT_Library library() {
  FontState& s = state();
  if (!s.library && !s.libraryFailed) {
    if (FT_Init_FreeType(&s.library) != 0) {
      s.library = nullptr;
      s.libraryFailed = true;
      logPrintf("SystemFont: FreeType cannot be started; text is not drawn");
    }
  }
  return s.library;
}

// The cell height of a face at em pixels.
int cellHeightAt(FT_Face face, int em) {
  // A size the face refuses counts as too tall, so makeFont's search steps on to a smaller one.
  // The call also changes the face's current size.
  if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(em)) != 0) return std::numeric_limits<int>::max();
  const FT_Size_Metrics& m = face->size->metrics;
  // FreeType gives 1/64 pixels, with the descender negative. Each part is rounded up by itself:
  // 800 and -208 give 13 + 4 = 17 rows.
  return int((m.ascender + 63) >> 6) + int((-m.descender + 63) >> 6);
}

// Declared early because makeFont measures 'x' with it.
const Glyph& glyphOf(FontObject* f, char32_t ch);

FontObject* makeFont(const LOGFONTW& request) {
  // The bound also keeps the negation of lfHeight from overflowing and limits the size search to
  // about 512 steps.
  if (request.lfHeight < -kMaxFontHeight || request.lfHeight > kMaxFontHeight) return nullptr;
  FT_Library lib = library();
  if (!lib) return nullptr;
  const bool bold = request.lfWeight >= FW_SEMIBOLD;
  const char* file = bold ? kBoldFile : kRegularFile;
  FT_Face face = nullptr;
  if (FT_New_Face(lib, file, 0, &face) != 0) {
    logPrintf("SystemFont: cannot load the font file %s", file);
    return nullptr;
  }
  // Height 0 keeps this value, -20 gives 20 pixels to the em, and 20 starts at 20 and goes down
  // until the whole cell fits in 20 rows.
  int em = kSystemFontEm;
  if (request.lfHeight < 0) {
    em = -request.lfHeight;
  } else if (request.lfHeight > 0) {
    // The largest size whose cell fits the height (at least 1).
    em = request.lfHeight;
    while (em > 1 && cellHeightAt(face, em) > request.lfHeight) --em;
  }
  // Only the search above sets a size, and not when it starts at 1, so the final one is set here
  // for every path. The metrics and all later glyphs depend on it.
  if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(em)) != 0) {
    logPrintf("SystemFont: %s has no size of %d pixels", file, em);
    FT_Done_Face(face);
    return nullptr;
  }
  auto* f = new FontObject;
  f->face = face;
  f->italic = request.lfItalic != 0;
  f->underline = request.lfUnderline != 0;
  f->em = em;
  const FT_Size_Metrics& m = face->size->metrics;
  TEXTMETRICW& tm = f->metrics;
  tm.tmAscent = LONG((m.ascender + 63) >> 6);
  tm.tmDescent = LONG((-m.descender + 63) >> 6);
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - em);
  tm.tmExternalLeading = 0;
  tm.tmMaxCharWidth = LONG((m.max_advance + 32) >> 6);
  // Reports the face in use, not the weight asked for: a request of 650 reads back as 700.
  tm.tmWeight = bold ? FW_BOLD : FW_NORMAL;
  tm.tmItalic = f->italic ? 1 : 0;
  tm.tmUnderlined = f->underline ? 1 : 0;
  // The underline: the face's position and thickness (font units) scaled.
  const int64_t upem = std::max<int64_t>(1, face->units_per_EM);
  // The position is negative below the baseline, hence the sign change; adding half of upem rounds
  // to the nearest row. With 2048 units per em, -400 at em 14 gives (5600 + 1024) / 2048 = 3.
  f->underlineTop = std::max(1, int((-int64_t(face->underline_position) * em + upem / 2) / upem));
  f->underlineRows = std::max(1, int((int64_t(face->underline_thickness) * em + upem / 2) / upem));
  // A line that would leave the cell moves up to end at its bottom, but not above the baseline:
  // top 3 with 2 rows and a descent of 4 becomes top 2.
  if (f->underlineTop + f->underlineRows > tm.tmDescent)
    f->underlineTop = std::max(0, int(tm.tmDescent) - f->underlineRows);
  // Must follow the size and italic settings, since this renders 'x' and caches it.
  tm.tmAveCharWidth = glyphOf(f, U'x').advance;
  state().live.insert(f);
  return f;
}

FontObject* systemFont() {
  FontState& s = state();
  if (!s.systemTried) {
    // Set before the attempt, so a failure counts as the one try.
    s.systemTried = true;
    LOGFONTW request{0, FW_NORMAL, 0, 0};
    s.systemFont = makeFont(request);
    if (!s.systemFont) logPrintf("SystemFont: no system font; text is not drawn");
  }
  return s.systemFont;
}

// Looks the pointer up without reading through it, so a handle outside the set is refused without
// touching its memory.
FontObject* liveFont(HFONT font) { return font && state().live.count(font) ? font : nullptr; }

// The glyph of a character: its outline hinted for monochrome, slanted
// for italic fonts, rendered to one bit per pixel. A character the font
// lacks gets the missing-glyph box (glyph 0); a glyph that cannot be
// rendered is blank with no advance.
const Glyph& glyphOf(FontObject* f, char32_t ch) {
  auto it = f->glyphs.find(ch);
  if (it != f->glyphs.end()) return it->second;
  // This ends every reference returned earlier for the font, so callers must finish with one glyph
  // before asking for the next.
  if (f->glyphs.size() >= kMaxCachedGlyphs) f->glyphs.clear();
  // The entry exists before loading starts, so a character that fails is cached as blank and not
  // tried again.
  Glyph& g = f->glyphs[ch];
  FT_Face face = f->face;
  const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(ch));
  // Embedded bitmaps are skipped because only an outline can be slanted below.
  if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) != 0) return g;
  FT_GlyphSlot slot = face->glyph;
  g.advance = int((slot->advance.x + 32) >> 6);
  // The slant comes after the advance is taken and before rendering, so italic text keeps the
  // upright advances.
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE && f->italic) {
    FT_Matrix shear{0x10000, kItalicShear, 0, 0x10000};
    FT_Outline_Transform(&slot->outline, &shear);
  }
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return g;
  const FT_Bitmap& b = slot->bitmap;
  // A space ends here, with no pixels but its advance already stored.
  if (b.pixel_mode != FT_PIXEL_MODE_MONO || b.width == 0 || b.rows == 0) return g;
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.width = int(b.width);
  g.rows = int(b.rows);
  g.pitch = int((b.width + 7) / 8);
  g.bits.resize(size_t(g.pitch) * g.rows);
  for (int r = 0; r < g.rows; ++r) {
    // With a negative pitch the top row lies last in memory: for 3 rows and pitch -4, row 0 is
    // read at (0 - 2) * -4 = 8 and row 2 at 0. The copy is top row first either way.
    const uint8_t* src = b.buffer + (b.pitch >= 0 ? ptrdiff_t(r) : ptrdiff_t(r) - (g.rows - 1)) * b.pitch;
    std::copy(src, src + g.pitch, g.bits.begin() + ptrdiff_t(r) * g.pitch);
  }
  return g;
}

// The next character of text[*i .. count), advancing *i.
char32_t nextChar(const char16_t* text, int count, int* i) {
  char32_t c = text[(*i)++];
  // The bound on *i stops a high surrogate at the end from reading past the text; it is returned
  // unpaired.
  if (c >= 0xD800 && c < 0xDC00 && *i < count) {
    const char32_t low = text[*i];
    if (low >= 0xDC00 && low < 0xE000) {
      ++*i;
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
    }
  }
  return c;
}

// Sums in 64 bits, as a long text can pass the range of int. Glyphs not yet cached are rendered on
// the way.
int64_t widthOf(FontObject* f, const char16_t* text, int count) {
  int64_t w = 0;
  for (int i = 0; i < count;) w += glyphOf(f, nextChar(text, count, &i)).advance;
  return w;
}

LONG saturate(int64_t v) {
  return LONG(std::clamp<int64_t>(v, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}

// A clip box in target pixels: [x0, x1) x [y0, y1).
struct Box {
  int64_t x0, y0, x1, y1;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// The clip can only shrink the target's own box, which keeps writes inside the pixels. A clip
// wholly outside gives a box that empty() reports.
Box clipBox(const TextTarget& t, const RECT* clip) {
  Box b{0, 0, t.width, t.height};
  if (clip) {
    b.x0 = std::max<int64_t>(b.x0, clip->left);
    b.y0 = std::max<int64_t>(b.y0, clip->top);
    b.x1 = std::min<int64_t>(b.x1, clip->right);
    b.y1 = std::min<int64_t>(b.y1, clip->bottom);
  }
  return b;
}

// The pitch is in bytes, so the row is found through a byte pointer. The caller must keep y inside
// the target.
uint16_t* rowOf(const TextTarget& t, int64_t y) {
  return reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(t.pixels) + ptrdiff_t(y) * t.pitch);
}

// Cuts area to clip and checks nothing else, so clip must already lie inside the target.
void fillBox(const TextTarget& t, Box area, const Box& clip, uint16_t colour) {
  area.x0 = std::max(area.x0, clip.x0);
  area.y0 = std::max(area.y0, clip.y0);
  area.x1 = std::min(area.x1, clip.x1);
  area.y1 = std::min(area.y1, clip.y1);
  if (area.empty()) return;
  for (int64_t y = area.y0; y < area.y1; ++y) std::fill(rowOf(t, y) + area.x0, rowOf(t, y) + area.x1, colour);
}

// One line with its cell at (x, y), cut to clip (already inside the
// target).
void drawLine(FontObject* f, const TextTarget& t, int64_t x, int64_t y, const Box& clip, const char16_t* text,
              int count) {
  if (clip.empty() || count <= 0) return;
  const TEXTMETRICW& tm = f->metrics;
  // The whole line's background goes down first; filling cell by cell would erase glyph parts that
  // overhang a neighbour.
  if (t.bkMode == OPAQUE)
    fillBox(t, Box{x, y, x + widthOf(f, text, count), y + tm.tmHeight}, clip, rgb565(t.bkColor));
  const uint16_t colour = rgb565(t.textColor);
  const int64_t baseline = y + tm.tmAscent;
  // No glyph reaches further than two ems left of its pen.
  const int64_t reach = 2 * int64_t(f->em) + 2;
  int64_t pen = x;
  bool cut = false;
  for (int i = 0; i < count;) {
    // Stops measuring once nothing more can show: at em 14 the reach is 30, so a clip ending at
    // 100 stops the loop at pen 130.
    if (pen - reach >= clip.x1) {
      cut = true;
      break;
    }
    const Glyph& g = glyphOf(f, nextChar(text, count, &i));
    const int64_t gx = pen + g.left, gy = baseline - g.top;
    // The pen moves before the visibility test, so skipped glyphs still take up their width.
    pen += g.advance;
    if (gx >= clip.x1 || gx + g.width <= clip.x0 || gy >= clip.y1 || gy + g.rows <= clip.y0) continue;
    // Turns the clip into the glyph's own rows and columns: with gy 10 and clip.y0 12, drawing
    // starts at row 2.
    const int r0 = int(std::max<int64_t>(0, clip.y0 - gy)), r1 = int(std::min<int64_t>(g.rows, clip.y1 - gy));
    const int c0 = int(std::max<int64_t>(0, clip.x0 - gx)), c1 = int(std::min<int64_t>(g.width, clip.x1 - gx));
    for (int r = r0; r < r1; ++r) {
      uint16_t* out = rowOf(t, gy + r);
      for (int c = c0; c < c1; ++c)
        if (g.bit(r, c)) out[gx + c] = colour;
    }
  }
  if (f->underline) {
    const int64_t top = baseline + f->underlineTop;
    // After an early stop the pen is not the line's end, so the underline runs to the clip edge,
    // which is all that can show.
    fillBox(t, Box{x, top, cut ? clip.x1 : pen, top + f->underlineRows}, clip, colour);
  }
}

// Two bytes per pixel must fit in a row, which also refuses a negative pitch.
bool usable(const TextTarget& t) { return t.pixels && t.width > 0 && t.height > 0 && t.pitch >= t.width * 2; }

// A line of drawTextRect: units [begin, end) of the text.
struct LineRange {
  int begin, end;
};

// Splits the text into lines by the format's rules.
std::vector<LineRange> splitLines(FontObject* f, const char16_t* text, int count, int64_t width, UINT format) {
  std::vector<LineRange> lines;
  int i = 0;
  // The <= lets a final line break produce an empty last line: "a\n" gives [0, 1) and [2, 2).
  while (i <= count) {
    int end = i;
    while (end < count && text[end] != u'\n' && text[end] != u'\r') ++end;
    if (!(format & DT_WORDBREAK)) {
      lines.push_back({i, end});
    } else {
      // Words of [i, end): break before a word that would pass the width.
      int start = i;
      int64_t lineWidth = 0;
      int k = i;
      while (true) {
        int spaceEnd = k;
        while (spaceEnd < end && text[spaceEnd] == u' ') ++spaceEnd;
        int wordEnd = spaceEnd;
        while (wordEnd < end && text[wordEnd] != u' ') ++wordEnd;
        // The only way out of the word loop, also reached with no spaces left. The line ends at k,
        // so trailing spaces are not part of it, and an empty line still gets an entry.
        if (spaceEnd == end) {  // trailing spaces
          lines.push_back({start, k});
          break;
        }
        // Includes the spaces before the word. With advances of 1 and width 4, "aa bb" has 2 + 3 >
        // 4, so it splits into [0, 2) and [3, 5).
        const int64_t add = widthOf(f, text + k, wordEnd - k);
        // k > start keeps a line's first word whole even when it is too wide, so no break leaves
        // an empty line.
        if (k > start && lineWidth + add > width) {
          lines.push_back({start, k});
          // The spaces at the break belong to neither line, so the new line's width is measured
          // without them.
          start = spaceEnd;
          lineWidth = widthOf(f, text + spaceEnd, wordEnd - spaceEnd);
        } else {
          lineWidth += add;
        }
        k = wordEnd;
      }
    }
    // Must come before text[end] is read below.
    if (end >= count) break;
    // Steps over "\r\n" as one break, testing that a second unit exists before reading it.
    i = end + (text[end] == u'\r' && end + 1 < count && text[end + 1] == u'\n' ? 2 : 1);
  }
  return lines;
}

}  // namespace

HFONT GetSystemFont() {
  Guard guard(state().mutex);
  return systemFont();
}

HFONT CreateFontIndirectW(const LOGFONTW* request) {
  if (!request) return nullptr;
  Guard guard(state().mutex);
  return makeFont(*request);
}

BOOL DeleteFont(HFONT font) {
  Guard guard(state().mutex);
  FontObject* f = liveFont(font);
  // The system font is refused because GetSystemFont keeps handing out the same pointer.
  if (!f || f == state().systemFont) return FALSE;
  state().live.erase(f);
  FT_Done_Face(f->face);
  delete f;
  return TRUE;
}

BOOL GetTextMetricsW(HFONT font, TEXTMETRICW* out) {
  Guard guard(state().mutex);
  FontObject* f = liveFont(font);
  if (!f || !out) return FALSE;
  *out = f->metrics;
  return TRUE;
}

BOOL GetTextExtentPoint32W(HFONT font, LPCWSTR text, int count, SIZE* size) {
  // Takes no lock here: the mutex is not recursive and the called function locks it.
  return GetTextExtentExPointW(font, text, count, 0, nullptr, nullptr, size);
}

BOOL GetTextExtentExPointW(HFONT font, LPCWSTR text, int count, int maxExtent, int* fit, int* dx, SIZE* size) {
  Guard guard(state().mutex);
  FontObject* f = liveFont(font);
  if (!f || !size || count < 0 || (!text && count > 0)) return FALSE;
  int64_t w = 0;
  int fitted = 0;
  for (int i = 0; i < count;) {
    // Remembers where the character began, so both units of a pair get the same dx.
    const int first = i;
    w += glyphOf(f, nextChar(text, count, &i)).advance;
    // i is already past the whole character. Three advances of 8 with maxExtent 20 give widths 8,
    // 16 and 24, so fitted ends at 2.
    if (w <= maxExtent) fitted = i;
    if (dx)
      for (int k = first; k < i; ++k) dx[k] = int(saturate(w));
  }
  if (fit) *fit = fitted;
  size->cx = saturate(w);
  size->cy = f->metrics.tmHeight;
  return TRUE;
}

BOOL textOut(HFONT font, const TextTarget& target, int x, int y, const RECT* clip, LPCWSTR text, int count) {
  Guard guard(state().mutex);
  FontObject* f = liveFont(font);
  if (!f || !usable(target) || count < 0 || (!text && count > 0)) return FALSE;
  drawLine(f, target, x, y, clipBox(target, clip), text, count);
  return TRUE;
}

int drawTextRect(HFONT font, const TextTarget& target, LPCWSTR text, int count, RECT* rect, UINT format) {
  Guard guard(state().mutex);
  FontObject* f = liveFont(font);
  if (!f || !text || !rect) return 0;
  // Measuring alone works without a usable target.
  if (!(format & DT_CALCRECT) && !usable(target)) return 0;
  if (count < 0) count = int(std::min<size_t>(wideLength(text), size_t(std::numeric_limits<int>::max())));
  // Lives at function level because text points into it until the last line is drawn.
  std::u16string single;
  if (format & DT_SINGLELINE) {
    format &= ~UINT(DT_WORDBREAK);
    single.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
      if (text[i] != u'\r' && text[i] != u'\n') single.push_back(text[i]);
    text = single.data();
    count = int(single.size());
  }
  // Tested after CR and LF are removed, so a single-line text of only breaks ends here too.
  if (count == 0) {
    if (format & DT_CALCRECT) {
      rect->right = rect->left;
      rect->bottom = rect->top;
    }
    return 0;
  }
  const int64_t rectWidth = int64_t(rect->right) - rect->left;
  const std::vector<LineRange> lines = splitLines(f, text, count, rectWidth, format);
  const int64_t lineHeight = f->metrics.tmHeight;
  const int64_t total = lineHeight * int64_t(lines.size());
  if (format & DT_CALCRECT) {
    int64_t widest = 0;
    for (const LineRange& l : lines) widest = std::max(widest, widthOf(f, text + l.begin, l.end - l.begin));
    // Word breaks used the incoming width, but the new right edge follows the widest line, so the
    // rectangle may shrink or grow.
    rect->right = saturate(rect->left + widest);
    rect->bottom = saturate(rect->top + total);
    return int(saturate(total));
  }
  int64_t top = rect->top;
  // The shift rounds down for negative values too: a block of 51 rows in 20 gives -31 >> 1 = -16,
  // where division would give -15.
  if (format & DT_VCENTER)
    top += ((int64_t(rect->bottom) - rect->top) - total) >> 1;
  else if (format & DT_BOTTOM)
    top = rect->bottom - total;
  // DT_NOCLIP lifts only the rectangle's limit; the target's bounds still hold.
  const Box clip = clipBox(target, (format & DT_NOCLIP) ? nullptr : rect);
  for (const LineRange& l : lines) {
    const int n = l.end - l.begin;
    int64_t left = rect->left;
    if (format & (DT_CENTER | DT_RIGHT)) {
      const int64_t w = widthOf(f, text + l.begin, n);
      // DT_CENTER wins when both flags are set. A line of 33 in a width of 100 moves right by 67
      // >> 1 = 33.
      left = (format & DT_CENTER) ? left + ((rectWidth - w) >> 1) : rect->right - w;
    }
    // Lines whose cell misses the clip are not drawn, but top still moves on for the next one.
    if (top + lineHeight > clip.y0 && top < clip.y1) drawLine(f, target, left, top, clip, text + l.begin, n);
    top += lineHeight;
  }
  return int(saturate(total));
}

bool installGdiText() {
  setTextRasterizer(
      [](const TextTarget& target, const char16_t* text, int count, RECT* rect, UINT format, void*) {
        // GetSystemFont releases the lock before drawTextRect takes it again.
        HFONT f = GetSystemFont();
        return f ? drawTextRect(f, target, text, count, rect, format) : 0;
      },
      nullptr);
  // Loads the font now, so a failure shows at start-up and not at the first drawing.
  return GetSystemFont() != nullptr;
}

}  // namespace plat
