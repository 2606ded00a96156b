/*
 * Converts between encoded bytes and 16-bit units over memory supplied by the caller. One walker
 * per multi-byte encoding turns bytes into units and hands them to a callback; counting and
 * decoding differ only in that callback, so both agree on the number of units. The UTF-8 encoder
 * likewise pairs a length pass with a writing pass, and the two must keep the same ranges.
 */
#include "classlib/string_codec.h"

namespace {

// Upper and lower case ASCII letters lie 32 apart; other units pass unchanged.
jchar foldAscii(jchar c) { return c >= 'A' && c <= 'Z' ? jchar(c + 32) : c; }

// Walks the decoding of bytes[0, count), handing each unit to emit, which
// returns false to stop. Never reads past bytes[count - 1].
template <class Emit>
void walkUtf8(const uint8_t* b, jint count, Emit&& emit) {
  jint i = 0;
  while (i < count) {
    uint32_t c = b[i];
    // The top four bits of the lead byte give the length of the sequence.
    switch (c >> 4) {
      case 0x0: case 0x1: case 0x2: case 0x3: case 0x4: case 0x5: case 0x6: case 0x7:
        if (!emit(jchar(c))) return;
        i += 1;
        break;
      case 0xC: case 0xD:
        if (count - i < 2) return;  // cut short by the end of the range
        // Five bits from the lead and six from the next byte: C3 A9 gives 0x00E9.
        if (!emit(jchar(((c & 0x1F) << 6) | (b[i + 1] & 0x3Fu)))) return;
        i += 2;
        break;
      case 0xE:
        if (count - i < 3) return;
        // Four, six and six bits: E3 81 82 gives 0x3042.
        if (!emit(jchar(((c & 0x0F) << 12) | ((b[i + 1] & 0x3Fu) << 6) | (b[i + 2] & 0x3Fu)))) return;
        i += 3;
        break;
      default:  // a stray continuation byte, or a four-byte lead: skipped
        // Advancing by one byte also skips the continuation bytes of a four-byte sequence one by
        // one, so the whole sequence gives no unit.
        i += 1;
        break;
    }
  }
}

template <class Emit>
void walkSjis(const uint8_t* b, jint count, Emit&& emit) {
  jint i = 0;
  while (i < count) {
    uint32_t c = b[i];
    if (c < 0x80 || (c >= 0xA0 && c <= 0xDF)) {
      // ASCII and the half-width katakana keep their byte value.
      if (!emit(jchar(c))) return;
      i += 1;
    } else {
      if (count - i < 2) return;  // a lead byte without its second byte
      // The bytes are joined without any table: 82 A0 gives the unit 0x82A0.
      if (!emit(jchar((c << 8) | b[i + 1]))) return;
      i += 2;
    }
  }
}

template <class Emit>
void walk(TextEncoding encoding, const uint8_t* bytes, jint count, Emit&& emit) {
  if (!bytes || count <= 0) return;
  switch (encoding) {
    case TextEncoding::kUtf8:
      walkUtf8(bytes, count, emit);
      break;
    case TextEncoding::kSjis:
      walkSjis(bytes, count, emit);
      break;
    case TextEncoding::kLatin1:
      for (jint i = 0; i < count; ++i)
        if (!emit(jchar(bytes[i]))) return;
      break;
  }
}

}  // namespace

bool unitsEqualText(const jchar* units, jint length, const char* text, bool foldCase) {
  if (!text || length < 0 || (length > 0 && !units)) return false;
  for (jint i = 0; i < length; ++i) {
    jchar t = jchar(uint8_t(text[i]));
    // Stopping at the terminator keeps the next round from reading past the end of text.
    if (t == 0) return false;  // the text is shorter
    jchar u = units[i];
    if (foldCase ? foldAscii(u) != foldAscii(t) : u != t) return false;
  }
  // All units matched, so the result depends on text ending here too; otherwise a mere prefix
  // would count as equal.
  return text[length] == 0;
}

TextEncoding textEncodingForName(const jchar* name, jint length) {
  if (!name) return TextEncoding::kLatin1;
  if (unitsEqualText(name, length, "UTF-8", true) || unitsEqualText(name, length, "UTF8", true))
    return TextEncoding::kUtf8;
  if (unitsEqualText(name, length, "ISO-8859-1", false)) return TextEncoding::kLatin1;
  if (unitsEqualText(name, length, "SJIS", false)) return TextEncoding::kSjis;
  // A name outside the table: one byte per unit, so the text stays whole.
  return TextEncoding::kLatin1;
}

jint decodedLength(TextEncoding encoding, const uint8_t* bytes, jint count) {
  jint n = 0;
  walk(encoding, bytes, count, [&](jchar) {
    ++n;
    return true;
  });
  return n;
}

jint decodeUnits(TextEncoding encoding, const uint8_t* bytes, jint count, jchar* out, jint capacity) {
  jint n = 0;
  if (!out || capacity <= 0) return 0;
  walk(encoding, bytes, count, [&](jchar u) {
    out[n++] = u;
    // Tested after the write, which is why a capacity of 0 has to be turned away before the walk.
    // Returning false stops the walk once out is full.
    return n < capacity;
  });
  return n;
}

int64_t utf8EncodedLength(const jchar* units, jint count) {
  int64_t n = 0;
  for (jint i = 0; i < count; ++i) {
    jchar u = units[i];
    // The unit 0 fails the first test and falls to the two-byte case.
    n += (u >= 0x0001 && u <= 0x007F) ? 1 : (u <= 0x07FF ? 2 : 3);
  }
  return n;
}

int64_t utf8Encode(const jchar* units, jint count, uint8_t* out) {
  int64_t n = 0;
  for (jint i = 0; i < count; ++i) {
    uint32_t u = units[i];
    if (u >= 0x0001 && u <= 0x007F) {
      out[n++] = uint8_t(u);
    } else if (u <= 0x07FF) {
      // For example, 0x00E9 becomes C3 A9, and the unit 0 becomes C0 80, which keeps zero bytes
      // out of the result.
      out[n++] = uint8_t(0xC0 | ((u >> 6) & 0x1F));
      out[n++] = uint8_t(0x80 | (u & 0x3F));
    } else {
      out[n++] = uint8_t(0xE0 | (u >> 12));
      out[n++] = uint8_t(0x80 | ((u >> 6) & 0x3F));
      out[n++] = uint8_t(0x80 | (u & 0x3F));
    }
  }
  return n;
}
