// Sprite text: character map, measuring, drawing, pages and word wrapping
// (see gamelib/sprite_text.h).
#include "gamelib/sprite_text.h"

#include <algorithm>
#include <string>
#include <vector>

#include "classlib/string.h"
#include "classlib/string_buffer.h"
#include "gamelib/draw_log.h"
#include "gamelib/sprite.h"
#include "platform/log.h"
#include "runtime/array.h"
#include "runtime/constant_pool.h"
#include "runtime/exceptions.h"
#include "runtime/translated.h"

namespace {

using Graphics = javax_microedition_lcdui_Graphics;

// The text's units: the String, else the char[]. Copied, so that painting
// (which allocates) never reads through a moved buffer.
std::u16string unitsOf(String* text, CharArray* chars) {
  // When both are given, the String wins and the char[] is ignored. With neither, the result is
  // empty, which callers treat as a text of no units.
  if (!isNullRef(text)) return String::toUnits(text);
  std::u16string out;
  if (!isNullRef(chars) && chars->m_length > 0 && chars->m_data) {
    DataHeapPin pin;
    out.assign(reinterpret_cast<const char16_t*>(chars->elements()), size_t(chars->m_length));
  }
  return out;
}

// Metrics through the 8.8 text scale.
jint scaled(const Bsprite* s, jint v) { return s->m_textScale < 0 ? v : wrapMul(s->m_textScale, v) >> 8; }

// Every use of a frame number from a character or code passes this test first, since a text can
// name any 16-bit value.
bool isFrame(Bsprite* s, jint frame) { return frame >= 0 && frame < s->getFrameCount(); }

// A frame's advance: the x of its first frame module, scaled; 0 for a frame
// without modules or one that does not exist.
jint advanceOf(Bsprite* s, jint frame) {
  // The count byte is masked with 0xFF, so a frame with 200 modules is not taken for a negative
  // count.
  if (!isFrame(s, frame) || (Array::get8(s->m_frameModuleCount, frame) & 0xFF) == 0) return 0;
  jint x = s->getFrameModuleX(frame, 0);
  // A failed module lookup counts as advance 0, and the exception is cleared so that measuring the
  // rest of the text goes on.
  if (getPendingException()) {
    clearPendingException();
    return 0;
  }
  // With a text scale of 384 (1.5 in 8.8) a module x of 10 advances 3840 >> 8 = 15; a negative
  // scale leaves it at 10.
  return scaled(s, x);
}

// The frame a 0x02 code names, frame 0 when it names none.
jint codedFrame(Bsprite* s, jint unit) { return isFrame(s, unit) ? unit : 0; }

// The range the range statics select in a text of length units.
void selectedRange(jint length, jint* start, jint* end) {
  // A negative static means unset: start falls back to 0 and end to the length. The end is cut
  // first and the start is then cut to it, so start <= end holds on return. With length 10, start
  // 12 and end -1 the result is the empty range 10..10.
  jint s = ASprite::s_textStart < 0 ? 0 : ASprite::s_textStart;
  jint e = ASprite::s_textEnd < 0 ? length : ASprite::s_textEnd;
  if (e > length) e = length;
  if (s > e) s = e;
  *start = s;
  *end = e;
}

bool isDigit(jint c) { return c >= '0' && c <= '9'; }

}  // namespace

// ------------------------------------------------------ character map

void Bsprite::setCharMap(ShortArray* map) {
  // The source holds the bucket count n, then one (character, frame) pair for each bucket, then
  // runs of bucket, pair count k and k more pairs. {2, a,b, c,d, 1,1, e,f} gives bucket 0 the pair
  // a,b and bucket 1 the pairs c,d and e,f.
  if (!nullCheck(map)) return;
  const jint length = map->m_length;
  std::vector<jshort> src(size_t(std::max<jint>(length, 0)));
  if (length > 0) {
    DataHeapPin pin;
    std::copy(map->elements(), map->elements() + length, src.begin());
  }
  const jint n = length > 0 ? src[0] : 0;
  // A map too short for the first pair of each bucket removes the current character map instead of
  // keeping the old one.
  if (n <= 0 || 1 + 2 * int64_t(n) > length) {
    logPrintf("Bsprite::setCharMap: %d buckets in a map of %d values; no character map", int(n), int(length));
    m_charMap = nullptr;
    m_charMapBuckets = 0;
    return;
  }
  std::vector<std::vector<jshort>> buckets(static_cast<size_t>(n));
  for (jint k = 0; k < n; ++k) buckets[size_t(k)] = {src[size_t(1 + 2 * k)], src[size_t(2 + 2 * k)]};
  for (jint p = 1 + 2 * n; p < length;) {
    const jint bucket = src[size_t(p)];
    const jint k = p + 1 < length ? src[size_t(p + 1)] : -1;
    // The run must lie wholly inside the source before anything is copied. Buckets filled by
    // earlier runs are kept when one fails.
    if (bucket < 0 || bucket >= n || k < 0 || p + 2 + 2 * int64_t(k) > length) {
      logPrintf("Bsprite::setCharMap: a run at %d names bucket %d with %d pairs; the rest is ignored", int(p),
                int(bucket), int(k));
      break;
    }
    auto& b = buckets[size_t(bucket)];
    b.insert(b.end(), src.begin() + p + 2, src.begin() + p + 2 + 2 * k);
    // Even a run of no pairs moves p by 2, so the loop ends.
    p += 2 + 2 * k;
  }
  // The table is filled through a local. An allocation that fails below returns with the former
  // map and bucket count still in use.
  ObjectArray* table = ObjectArray::create(kClass_ShortArray, n);
  if (!table) return;
  for (jint k = 0; k < n; ++k) {
    const auto& b = buckets[size_t(k)];
    ShortArray* pairs = ShortArray::create(jint(b.size()));
    if (!pairs) return;
    {
      DataHeapPin pin;
      std::copy(b.begin(), b.end(), pairs->elements());
    }
    table->set(k, pairs);
  }
  m_charMap = table;
  m_charMapBuckets = jshort(n);
  // Comes last, so that it runs with the new map and its bucket count already in place.
  initFontMetrics();
}

// ---------------------------------------------------------- measuring

void Bsprite::measureText(String* text, CharArray* chars) {
  // Results go to s_textWidth and s_textHeight, which the next measurement overwrites, so a caller
  // must read them at once. With neither text given, both keep their old values.
  if (isNullRef(text) && isNullRef(chars)) return;
  const std::u16string u = unitsOf(text, chars);
  jint start, end;
  // Only the start and end statics narrow the measurement. s_textLimit is left out, so a text
  // revealed unit by unit keeps its anchored position.
  selectedRange(jint(u.size()), &start, &end);
  const jint spacing = getCharSpacing();
  const jint lineStep = wrapAdd(getLineSpacing(), getLineHeight());
  jint width = 0, widest = 0;
  // One line is counted from the outset, so an empty text is one line high. Three lines of height
  // 12 with spacing 2 give 12 + 14 + 14 = 40.
  jint height = getLineHeight();
  // The toggle is followed in a local. Measuring must leave m_bold alone, because drawText
  // measures first and then starts drawing from the same state.
  bool bold = m_bold != 0;
  for (jint i = start; i < end; ++i) {
    const jint c = u[size_t(i)];
    if (c == '\\') {
      // Any backslash pair takes two units and no width; only the bold toggle changes what later
      // characters measure.
      if (i + 1 < end && u[size_t(i + 1)] == '^') bold = !bold;
      ++i;
    } else if (c > 32) {
      width = wrapAdd(width, advanceOf(this, getCharFrame(c)) + spacing + (bold ? 1 : 0));
    } else if (c == 2) {
      if (i + 1 < end) width = wrapAdd(width, advanceOf(this, codedFrame(this, u[size_t(i + 1)])));
      ++i;
    } else if (c == 32) {
      width = wrapAdd(width, getSpaceWidth());
    } else if (c == '\n') {
      widest = std::max(widest, width);
      width = 0;
      height = wrapAdd(height, lineStep);
    } else if (c == 1) {
      ++i;
    }
  }
  widest = std::max(widest, width);
  // Each character adds the spacing behind it, and the gap after the last one is not part of the
  // width. Two characters of advance 6 with spacing 1 give 14 - 1 = 13. The test keeps an empty
  // text at 0.
  if (widest > 0) widest -= spacing;
  s_textWidth = widest;
  s_textHeight = height;
}

// ------------------------------------------------------------ drawing

void Bsprite::drawText(Graphics* g, String* text, CharArray* chars, jint x, jint y, jint anchor,
                       jboolean keepPalette) {
  if (isNullRef(text) && isNullRef(chars)) return;
  const DrawLogScope logged(this, g, text, chars, x, y, anchor, keepPalette);
  // The baseline offset goes through the text scale like the other metrics, before the anchor
  // moves y.
  y = wrapAdd(y, scaled(this, m_baseline));
  // Must precede the anchor steps, which read the width and height it leaves in the statics.
  measureText(text, chars);
  if (anchor & SpriteText::kAnchorRight)
    x = wrapSub(x, s_textWidth);
  else if (anchor & SpriteText::kAnchorHCenter)
    x = wrapSub(x, s_textWidth >> 1);
  if (anchor & SpriteText::kAnchorBottom)
    y = wrapSub(y, s_textHeight);
  else if (anchor & SpriteText::kAnchorVCenter)
    y = wrapSub(y, s_textHeight >> 1);
  // Without keepPalette the saved palette stays what an outer caller stored. drawWrappedText
  // depends on this for the code that restores it.
  if (keepPalette) s_savedPalette = m_currentPalette;

  const std::u16string u = unitsOf(text, chars);
  jint start, end;
  selectedRange(jint(u.size()), &start, &end);
  // The limit is an index into the whole text, not a count from start. For the range 10..20, a
  // limit of 15 draws 10..15 and a limit of 5 draws nothing, since the end is held at start.
  if (s_textLimit >= 0 && s_textLimit < end) end = std::max(s_textLimit, start);

  const jint spacing = getCharSpacing();
  const jint lineStep = wrapAdd(getLineSpacing(), getLineHeight());
  // Newlines return to this x. The anchor was applied once to the widest line, so the lines of one
  // call share a left edge.
  const jint x0 = x;
  // Centres the '_' frame in the given width: an advance of 6 under a width of 10 starts 2 pixels
  // in. A sprite without that frame draws no underline.
  auto underscore = [&](jint at, jint width) {
    const jint frame = getCharFrame('_');
    if (isFrame(this, frame)) paintFrame(g, frame, wrapAdd(at, (width - advanceOf(this, frame)) >> 1), y, 0);
  };
  // A frame that does not exist paints nothing and has advance 0, so x moves by the spacing alone.
  auto paintChar = [&](jint frame) {
    const jint advance = advanceOf(this, frame);
    if (isFrame(this, frame)) {
      paintFrame(g, frame, x, y, 0);
      if (m_underline) underscore(x, advance);
      // Bold is the same frame painted again one pixel to the right. x takes that pixel too, which
      // matches the one measureText adds. The underline is placed before this shift.
      if (m_bold) {
        paintFrame(g, frame, wrapAdd(x, 1), y, 0);
        x = wrapAdd(x, 1);
      }
    }
    x = wrapAdd(x, advance + spacing);
  };
  for (jint i = start; i < end; ++i) {
    const jint c = u[size_t(i)];
    if (c == '\\') {
      if (i + 1 < end) {
        const jint n = u[size_t(i + 1)];
        // The toggles write the sprite's own members, so bold and underline outlast this call.
        // drawPage needs that for a style that runs on over its lines.
        if (n == '^')
          m_bold = jbyte(!m_bold);
        else if (n == '_')
          m_underline = jbyte(!m_underline);
        else if (isDigit(n))
          setPalette(n - '0');
      }
      ++i;
    } else if (c == 1) {
      if (i + 1 < end) {
        const jint p = u[size_t(i + 1)];
        // 255 is tested first, otherwise it would be compared with the palette count as an
        // ordinary index.
        if (p == 255)
          setPalette(s_savedPalette);
        else if (p < m_paletteCount)
          setPalette(p);
      }
      ++i;
    } else if (c == 2) {
      if (i + 1 < end) {
        const jint f = u[size_t(i + 1)];
        if (isFrame(this, f)) {
          paintChar(f);
        } else {
          // Nothing is painted, but x moves by frame 0's advance, the width measureText counted
          // for the same code.
          logPrintf("Bsprite::drawText: frame code %d names no frame", int(f));
          x = wrapAdd(x, advanceOf(this, 0) + spacing);
        }
      }
      ++i;
    } else if (c > 32) {
      paintChar(getCharFrame(c));
    } else if (c == 32) {
      if (m_underline) underscore(x, getSpaceWidth());
      x = wrapAdd(x, getSpaceWidth());
    } else if (c == '\n') {
      x = x0;
      y = wrapAdd(y, lineStep);
    }
    // Leaves only the loop, so the palette is still restored below.
    if (getPendingException()) break;
  }
  if (keepPalette) setPalette(s_savedPalette);
}

// The range and limit statics apply here too; they must be -1 for the whole text to be drawn.
void Bsprite::drawString(Graphics* g, String* text, jint x, jint y, jint anchor, jboolean keepPalette) {
  drawText(g, text, nullptr, x, y, anchor, keepPalette);
}

void Bsprite::drawPage(Graphics* g, String* text, jint x, jint y, jint anchor, jint start, jint end) {
  if (!nullCheck(text)) return;
  const jint length = text->length();
  // The end is clamped first because the start is then clamped against it, so a reversed range
  // becomes empty.
  end = std::clamp(end, 0, length);
  start = std::clamp(start, 0, end);
  jint newlines = 0;
  for (jint i = start; i < end; ++i)
    if (text->charAt(i) == '\n') ++newlines;
  // Line i lies between boundaries i and i + 1, so a range with one newline has two lines and
  // needs three slots.
  IntArray* positions = IntArray::create(newlines + 2);
  if (!positions) return;
  const jint lines = findCharPositions(text, start, end, '\n', positions);
  const jint step = wrapAdd(getLineSpacing(), getLineHeight());
  // Only the steps between lines are taken off here, as drawText anchors each line by its own
  // height. Three lines with a step of 14 move a bottom-anchored y up by 28.
  const jint block = wrapMul(step, lines - 1);
  if (anchor & SpriteText::kAnchorBottom)
    y = wrapSub(y, block);
  else if (anchor & SpriteText::kAnchorVCenter)
    y = wrapSub(y, block >> 1);
  for (jint i = 0; i < lines; ++i) {
    // The boundary is the position before the line, hence the + 1. Each line is measured alone, so
    // right and centre anchors align every line by its own width.
    s_textStart = (*positions)[i] + 1;
    s_textEnd = (*positions)[i + 1];
    drawText(g, text, nullptr, x, y, anchor, 0);
    y = wrapAdd(y, step);
  }
  // Back to unset, or every later drawText would be cut to the last line of this page.
  s_textStart = -1;
  s_textEnd = -1;
}

void Bsprite::drawPageAll(Graphics* g, String* text, jint x, jint y, jint anchor) {
  if (!nullCheck(text)) return;
  drawPage(g, text, x, y, anchor, 0, text->length());
}

// ----------------------------------------------------------- wrapping

ShortArray* Bsprite::wrapText(String* text, jint width) {
  if (!nullCheck(text)) return nullptr;
  // Made once and filled again by every wrap. The returned array is this shared table, so a caller
  // must finish with it before the next wrap.
  if (isNullRef(s_lineTable)) s_lineTable = ShortArray::create(SpriteText::kLineTableSize);
  ShortArray* table = s_lineTable;
  // One count and one line of three values are the least the table must hold.
  if (!table || table->m_length < 4) return nullptr;
  const std::u16string u = String::toUnits(text);
  const jint length = jint(u.size());
  const jint spaceWidth = getSpaceWidth();
  const jint spacing = getCharSpacing();

  struct Style {
    bool bold, underline;
    jint palette;
    jint word() const {
      // Palette 3 in bold packs to 3 + 4096 = 4099, and with underline as well to 12291.
      return (palette & SpriteText::kStylePaletteMask) + (bold ? SpriteText::kStyleBold : 0) +
             (underline ? SpriteText::kStyleUnderline : 0);
    }
  };
  // Style codes are followed in this copy, which starts from the sprite's state; the sprite's
  // members do not change while wrapping.
  Style style{m_bold != 0, m_underline != 0, m_currentPalette & SpriteText::kStylePaletteMask};
  jint lineStyle = style.word();
  jint index = 1;
  jint running = 0;
  // Index of the last space on the current line, or -1 when the line has no place to break.
  jint breakAt = -1;
  // The style in force at that space, needed because wrapping goes back there and reads later
  // toggles again.
  Style breakStyle = style;
  // Width added after the last space; subtracting it from running gives the line's width up to the
  // break.
  jint sinceBreak = 0;
  // The spaces of the run that ends at position p.
  auto spacesEndingAt = [&](jint p) {
    jint k = 0;
    while (p - k >= 0 && u[size_t(p - k)] == ' ') ++k;
    return k;
  };
  // The table keeps room for the last line: once only that slot is left,
  // the rest of the text stays on it.
  auto full = [&]() { return index + 6 > table->m_length; };
  // Stores the line with the style it began with, then makes nextStyle the start style of the
  // following line and clears the line's counters.
  auto close = [&](jint end, jint w, jint nextStyle) {
    DataHeapPin pin;
    (*table)[index] = jshort(end);
    (*table)[index + 1] = jshort(w);
    (*table)[index + 2] = jshort(lineStyle);
    index += 3;
    lineStyle = nextStyle;
    running = 0;
    breakAt = -1;
    sinceBreak = 0;
  };

  // With 600 slots the loop stops at index 595, after 198 closed lines, and the block below writes
  // the 199th.
  for (jint i = 0; i < length && !full(); ++i) {
    const jint c = u[size_t(i)];
    if (c == ' ') {
      running = wrapAdd(running, spaceWidth);
      breakAt = i;
      breakStyle = style;
      sinceBreak = 0;
      // The space itself passes the limit. It and the spaces after it stay at the end of this
      // line, so the next one starts with a visible character or a code. With width 20, a running
      // 18 and a space of 4, running becomes 22 and the stored width is 18.
      if (running > width) {
        const jint w = wrapSub(running, wrapMul(spacesEndingAt(i), spaceWidth));
        jint e = i;
        while (e < length && u[size_t(e)] == ' ') ++e;
        close(e, w, style.word());
        i = e - 1;
      }
    } else if (c == '\\') {
      if (i + 1 < length) {
        const jint n = u[size_t(i + 1)];
        if (n == '^')
          style.bold = !style.bold;
        else if (n == '_')
          style.underline = !style.underline;
        else if (isDigit(n) && n - '0' < m_paletteCount)
          style.palette = n - '0';
      }
      ++i;
    } else if (c == '\n') {
      // The end excludes the newline, so the next line's range begins on it. drawWrappedText steps
      // over it and wrapTextToString copies it.
      close(i, running, style.word());
    } else if (c > 32 || (c == 2 && i + 1 < length)) {
      // The ++i takes the frame unit along with its code, so it is not read again as a character.
      const jint frame = c == 2 ? codedFrame(this, u[size_t(++i)]) : getCharFrame(c);
      const jint a = advanceOf(this, frame) + spacing + (style.bold ? 1 : 0);
      running = wrapAdd(running, a);
      sinceBreak = wrapAdd(sinceBreak, a);
      // Without a space on the line nothing is cut: a word wider than the limit runs on until the
      // next space or newline.
      if (running > width && breakAt >= 0) {
        const jint b = breakAt;
        // With advances of 7, spaces of 4 and width 40, "aaa bbb" reaches 46 at the last b. 21
        // since the break and 4 for the space come off, which leaves 21. The line closes at 4 and
        // reading resumes there.
        const jint w = wrapSub(wrapSub(running, sinceBreak), wrapMul(spacesEndingAt(b), spaceWidth));
        style = breakStyle;
        close(b + 1, w, breakStyle.word());
        // The characters after the break are measured again on the new
        // line.
        i = b;
      }
    } else if (c == 1) {
      ++i;
    }
  }
  {
    // Written for every text, so an empty one still yields one line with end 0 and width 0.
    DataHeapPin pin;
    (*table)[index] = jshort(length);
    (*table)[index + 1] = jshort(running);
    (*table)[index + 2] = jshort(lineStyle);
    // Steps past the last line so that the count includes it: a single line leaves index 4, and (4
    // - 1) / 3 = 1.
    index += 3;
    (*table)[0] = jshort((index - 1) / 3);
  }
  return table;
}

String* Bsprite::wrapTextToString(String* text, jint width) {
  ShortArray* lines = wrapText(text, width);
  if (!lines) return nullptr;
  const jint length = text->length();
  auto* sb = newObject<StringBuffer>(StringBuffer::kClassId);
  if (!sb) return nullptr;
  sb->init();
  sb->appendString(getStringConstant(SpriteText::kEmptyString));
  const jint n = (*lines)[0];
  jint previous = 0;
  for (jint l = 0; l < n; ++l) {
    // Holding the end between the previous one and the length keeps the substring range valid.
    const jint end = std::clamp<jint>((*lines)[1 + 3 * l], previous, length);
    // A line that follows a newline of the text already starts with it: "ab\ncd" is cut into "ab"
    // and "\ncd". The break string is added only where wrapping made the break.
    if (l > 0 && !(previous < length && text->charAt(previous) == '\n'))
      sb->appendString(getStringConstant(SpriteText::kLineBreakString));
    sb->appendString(text->substring(previous, end));
    previous = end;
  }
  return sb->toString();
}

void Bsprite::drawWrappedText(Graphics* g, String* text, ShortArray* lines, jint x, jint y, jint firstLine,
                              jint lineCount, jint anchor, jint charLimit) {
  if (!nullCheck(text) || !nullCheck(lines) || lines->m_length < 1) return;
  const jint length = text->length();
  // A count beyond what the table holds is cut to its lines.
  const jint n = std::min<jint>((*lines)[0], (lines->m_length - 1) / 3);
  if (firstLine < 0) firstLine = 0;
  jint shown = (lineCount < 0 || int64_t(firstLine) + lineCount > n) ? n - firstLine : lineCount;
  if (shown <= 0) return;
  const jint step = wrapAdd(getLineHeight(), getLineSpacing());
  const jint block = wrapMul(step, shown - 1);
  if (anchor & SpriteText::kAnchorBottom)
    y = wrapSub(y, block);
  else if (anchor & SpriteText::kAnchorVCenter)
    y = wrapSub(y, block >> 1);
  // Stored once for all lines. The drawText calls below pass keepPalette 0 and leave it alone, so
  // the restoring code returns to the caller's palette on any line.
  s_savedPalette = m_currentPalette;
  const jbyte bold = m_bold, underline = m_underline;

  auto lineStart = [&](jint l) {
    if (l == 0) return jint(0);
    // A line starts where the one before it ended, one further when a newline stands there.
    const jint end = std::clamp<jint>((*lines)[1 + 3 * (l - 1)], 0, length);
    return end < length && text->charAt(end) == '\n' ? end + 1 : end;
  };
  // charLimit counts units from the first shown line, codes included, while the static is a
  // position in the text. A limit of 5 on a line starting at 12 becomes 17.
  if (charLimit >= 0) s_textLimit = wrapAdd(charLimit, lineStart(firstLine));
  for (jint l = firstLine; l < firstLine + shown; ++l) {
    const jint start = lineStart(l);
    const jint end = (*lines)[1 + 3 * l];
    const jint width = (*lines)[2 + 3 * l];
    const jint style = (*lines)[3 + 3 * l];
    jint lx = x;
    if (anchor & SpriteText::kAnchorRight)
      lx = wrapSub(x, m_textScale < 0 ? width : wrapMul(m_textScale, width) >> 8);
    else if (anchor & SpriteText::kAnchorHCenter)
      lx = wrapSub(x, m_textScale < 0 ? width / 2 : wrapMul(m_textScale, width) >> 9);
    jint ly = y;
    if (anchor & SpriteText::kAnchorBottom)
      ly = wrapSub(y, getLineHeight());
    else if (anchor & SpriteText::kAnchorVCenter)
      ly = wrapSub(y, getLineHeight() / 2);
    // Taken from the table and not from the line drawn before, so drawing can begin at any line in
    // the right style.
    m_bold = jbyte((style & SpriteText::kStyleBold) != 0);
    m_underline = jbyte((style & SpriteText::kStyleUnderline) != 0);
    setPalette(style & SpriteText::kStylePaletteMask);
    s_textStart = start;
    // The end never falls below start, which is at least 0; a negative end would mean unset and
    // draw to the end of the text.
    s_textEnd = std::max(start, end);
    // Anchor 0, because lx and ly already include it.
    drawText(g, text, nullptr, lx, ly, 0, 0);
    y = wrapAdd(y, step);
    if (getPendingException()) break;
  }
  // Reached after an exception as well, so the range, limit, palette and style are put back in
  // either case.
  s_textStart = -1;
  s_textEnd = -1;
  s_textLimit = -1;
  setPalette(s_savedPalette);
  m_bold = bold;
  m_underline = underline;
}
