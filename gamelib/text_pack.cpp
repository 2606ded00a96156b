/*
 * Loads a pack of texts from a stream, hands them out by index, and formats numbers and parameter
 * markers for display. The pack is kept first as raw bytes with an offset table, and getString
 * decodes a text from them on each call. cacheAllTexts then turns every text into a String and
 * drops the bytes, after which lookups read the array. registerTextPackClasses passes the unload,
 * load and cache functions to cGamePacks, and loading unloads the former pack itself.
 */
#include "gamelib/text_pack.h"

#include <cstring>
#include <vector>

#include "classlib/io_stream.h"
#include "classlib/string.h"
#include "classlib/string_buffer.h"
#include "classlib/throwable.h"
#include "gamelib/pack.h"
#include "platform/log.h"
#include "runtime/array.h"
#include "runtime/constant_pool.h"
#include "runtime/exceptions.h"
#include "runtime/statics.h"
#include "runtime/translated.h"

// Stays set after caching, when the bytes and offsets are gone; unloadTextPack still uses it.
jint cGameText::s_textCount = 0;
// Null, or equal to the pool's encoding string, selects decodeUtf8 in getString; any other value
// goes to the String class's own decoding.
String* cGameText::s_textEncoding = nullptr;
// All texts back to back without separators; only the offsets tell where one ends.
ByteArray* cGameText::s_textBytes = nullptr;
// One more entry than there are texts: text i covers the bytes from entry i up to, but not
// including, entry i + 1.
IntArray* cGameText::s_textOffsets = nullptr;
// Null until cacheAllTexts has finished. Once set, getString reads nothing else.
ObjectArray* cGameText::s_texts = nullptr;

namespace {

// Takes a pending java_lang_Exception (or subclass); true when one was
// taken. Other throwables stay pending.
bool takeException() {
  java_lang_Throwable* e = getPendingException();
  if (!e || !isInstanceOf(e, kClass_java_lang_Exception)) return false;
  clearPendingException();
  return true;
}

// True for 0x80 to 0xBF, the bytes whose top two bits are 10.
bool isContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

String* emptyText() { return getStringConstant(cGameText::kEmptyString); }

// The bytes consumed from a stream since start (readStreamByte and
// readStreamFully count into s_streamBytesRead).
jint consumedSince(jint start) { return wrapSub(cGamePacks::s_streamBytesRead, start); }

// The separator pool string of a language and the value from which it is
// written; -1 for a language outside the table.
void separatorOf(jint language, jint* pool, jint* from) {
  // Indexed by language. A row starting at 10000 leaves 9999 ungrouped and splits 10000; a row
  // starting at 1000 already splits 1000.
  static const struct {
    jint pool;
    jint from;
  } kTable[cGameText::kLanguageCount] = {
      {cGameText::kCommaString, 1000},  {cGameText::kDotString, 1000},    {cGameText::kSpaceString, 10000},
      {cGameText::kSpaceString, 1000},  {cGameText::kSpaceString, 10000}, {cGameText::kDotString, 1000},
      {cGameText::kSpaceString, 10000}, {cGameText::kCommaString, 1000},  {cGameText::kCommaString, 1000},
      {cGameText::kCommaString, 1000},  {cGameText::kSpaceString, 10000}, {cGameText::kDotString, 10000},
      {cGameText::kSpaceString, 1000},  {cGameText::kSpaceString, 1000},  {cGameText::kDotString, 10000},
  };
  if (language < 0 || language >= cGameText::kLanguageCount) {
    *pool = -1;
    *from = 0;
    return;
  }
  *pool = kTable[language].pool;
  *from = kTable[language].from;
}

String* plainNumber(jint value) {
  auto* sb = newObject<StringBuffer>(StringBuffer::kClassId);
  if (!sb) return nullptr;
  sb->init();
  sb->appendString(emptyText());
  sb->appendInt(value);
  return sb->toString();
}

// The entries are positional: unload, load, cache. cGamePacks is given this object's address, so
// it must last as long as the program.
const cGamePacks::TextPackReader kTextPackReader = {
    cGameText::unloadTextPack,
    cGameText::loadTextPack,
    cGameText::cacheAllTexts,
};

}  // namespace

// ------------------------------------------------------------ loading

jint cGameText::loadTextPack(java_io_InputStream* in) {
  // The old pack goes first, so a failed load leaves no texts rather than the previous ones.
  unloadTextPack();
  if (!nullCheck(in)) return 0;
  const jint start = cGamePacks::s_streamBytesRead;
  // Shared exit for failures. It takes a pending Exception, so the caller sees only an empty pack,
  // and still returns the bytes consumed so far. Throwables that are not Exceptions stay pending.
  auto fail = [&](const char* why) {
    takeException();
    logPrintf("cGame::loadTextPack: %s; no texts loaded", why);
    unloadTextPack();
    return consumedSince(start);
  };

  const jint count = cGamePacks::readStreamInt(in);
  if (getPendingException()) return fail("the count could not be read");
  // The value read does not show whether the stream ended inside it, so the bytes consumed are
  // checked instead.
  if (consumedSince(start) < 4) return fail("the pack ends inside its count");
  if (count < 0) return fail("the count is negative");

  // The offsets are read before anything is made, so that a count the
  // stream cannot back costs no memory.
  std::vector<jint> ends;
  jint previous = 0;
  for (jint i = 0; i < count; ++i) {
    const jint before = cGamePacks::s_streamBytesRead;
    const jint end = cGamePacks::readStreamInt(in);
    if (getPendingException()) return fail("an offset could not be read");
    if (consumedSince(before) < 4) return fail("the pack ends inside its offsets");
    // previous starts at 0, so this also rejects a negative first offset. Equal offsets are
    // allowed and mark an empty text.
    if (end < previous) return fail("the offsets run backwards");
    ends.push_back(end);
    previous = end;
  }
  // The last end offset is also the size of all text bytes, or 0 for a pack without texts.
  const jint byteCount = previous;

  IntArray* offsets = IntArray::create(count + 1);
  if (!offsets) return fail("no memory for the offsets");
  {
    DataHeapPin pin;
    // The stream holds only end offsets, so a leading 0 is added as the first start. Ends 3, 3, 8
    // become 0, 3, 3, 8: text 1 is empty and text 2 has bytes 3 to 7.
    offsets->elements()[0] = 0;
    if (count > 0) memcpy(offsets->elements() + 1, ends.data(), size_t(count) * sizeof(jint));
  }
  ByteArray* bytes = ByteArray::create(byteCount);
  if (byteCount > 0 && !bytes) return fail("no memory for the text bytes");
  if (!bytes) bytes = ByteArray::create(0);
  if (byteCount > 0) {
    const jint got = cGamePacks::readStreamFully(in, bytes, 0, byteCount);
    if (getPendingException()) return fail("the text bytes could not be read");
    if (got < byteCount) return fail("the pack ends inside its text bytes");
  }
  // The statics are set only after the whole pack has been read, so lookups never see a
  // half-loaded one.
  s_textOffsets = offsets;
  s_textBytes = bytes;
  s_textCount = count;
  return consumedSince(start);
}

void cGameText::unloadTextPack() {
  if (!isNullRef(s_texts)) {
    const jint n = s_textCount < s_texts->m_length ? s_textCount : s_texts->m_length;
    // The entries are cleared too, so an array still referenced elsewhere keeps no Strings alive.
    for (jint i = 0; i < n; ++i) s_texts->set(i, nullptr);
    s_texts = nullptr;
  }
  s_textOffsets = nullptr;
  s_textBytes = nullptr;
  s_textCount = 0;
}

void cGameText::cacheAllTexts() {
  // Nothing to do without a pack, or when the texts are already cached and the bytes dropped.
  if (isNullRef(s_textOffsets) || isNullRef(s_textBytes)) return;
  const jint count = s_textCount;
  // Kept in a local until filled: getString reads the bytes while s_texts
  // is still null.
  ObjectArray* texts = ObjectArray::create(kClass_String, count);
  if (!texts) {
    logPrintf("cGame::cacheAllTexts: no memory for %d texts; the bytes are kept", int(count));
    return;
  }
  for (jint i = 0; i < count; ++i) {
    String* s = getString(i);
    // Returns with the statics unchanged, so lookups go on decoding from the bytes.
    if (getPendingException()) return;
    texts->set(i, s);
  }
  s_texts = texts;
  s_textBytes = nullptr;
  s_textOffsets = nullptr;
}

// ------------------------------------------------------------- lookup

String* cGameText::getString(jint i) {
  if (!isNullRef(s_texts)) {
    if (!Array::checkIndex(s_texts, i)) return nullptr;
    return static_cast<String*>(s_texts->get(i));
  }
  IntArray* offsets = s_textOffsets;
  if (!nullCheck(offsets) || !nullCheck(s_textBytes)) return nullptr;
  // The count is checked rather than the array length, since the offsets have one entry more: i
  // equal to the count would find a start but no end.
  if (i < 0 || i >= s_textCount) {
    throwNew<java_lang_ArrayIndexOutOfBoundsException>();
    return nullptr;
  }
  const jint start = (*offsets)[i];
  const jint end = (*offsets)[i + 1];
  // An empty text is returned as null, not as an empty String. cacheAllTexts stores that null, so
  // the result is the same before and after caching.
  if (start == end) return nullptr;
  String* encoding = getStringConstant(kEncodingString);
  if (isNullRef(s_textEncoding) || isNullRef(encoding) || s_textEncoding->compareTo(encoding) == 0)
    return decodeUtf8(s_textBytes, start, end - start);
  auto* s = newObject<String>(String::kClassId);
  if (s) s->initFromBytesRangeEncoding(s_textBytes, start, end - start, s_textEncoding);
  return s;
}

String* cGameText::decodeUtf8(ByteArray* data, jint offset, jint length) {
  if (!nullCheck(data)) return nullptr;
  // The sum is made in 64 bits, so a large offset plus length cannot wrap to a small value and
  // pass.
  if (offset < 0 || length < 0 || int64_t(offset) + length > data->m_length) {
    throwNew<java_lang_ArrayIndexOutOfBoundsException>();
    return nullptr;
  }
  std::vector<uint8_t> in(static_cast<size_t>(length));
  if (length > 0) {
    DataHeapPin pin;
    memcpy(in.data(), reinterpret_cast<const uint8_t*>(data->elements()) + offset, in.size());
  }
  std::vector<jchar> units;
  // Every unit takes at least one byte, so the byte count is enough room.
  units.reserve(in.size());
  const size_t end = in.size();
  size_t p = 0;
  while (p < end) {
    const uint8_t b0 = in[p];
    if (b0 < 0x80) {
      units.push_back(b0);
      p += 1;
    } else if (b0 >= 0xE0 && p + 2 < end && isContinuation(in[p + 1]) && isContinuation(in[p + 2])) {
      // E2 82 AC gives 2 << 12 | 2 << 6 | 0x2C = 0x20AC.
      units.push_back(jchar((b0 & 0x0F) << 12 | (in[p + 1] & 0x3F) << 6 | (in[p + 2] & 0x3F)));
      p += 3;
    } else if (b0 < 0xC0 || p + 1 >= end || !isContinuation(in[p + 1])) {
      // One malformed byte gives up the whole text and returns the empty one. Four-byte sequences
      // end here too: F0 9F 98 is taken as a three-byte form, and the 80 left over cannot start a
      // character.
      return emptyText();
    } else {
      // Two-byte form; a three-byte lead with one continuation byte left
      // is read the same way (its high bits fall outside the 11 kept).
      units.push_back(jchar((b0 << 6 & 0x7FF) | (in[p + 1] & 0x3F)));
      // C3 A9 keeps 0xC0 from the lead and adds 0x29, giving 0xE9.
      p += 2;
    }
  }
  return String::newFromUnits(units.data(), jint(units.size()));
}

// --------------------------------------------------------- formatting

String* cGameText::formatNumber(jint value, jint language) {
  // Negative values leave here as well, so they are written without separators whatever their
  // size.
  if (value <= 999) return plainNumber(value);
  jint pool, from;
  separatorOf(language, &pool, &from);
  if (pool < 0 || value < from) return plainNumber(value);
  String* separator = getStringConstant(pool);

  // Groups of three digits from the right; the leftmost is written plain.
  std::vector<jint> groups;
  jint rest = value;
  // 1234567 leaves the groups 567 and 234, in that order, and a rest of 1.
  while (rest >= 1000) {
    groups.push_back(rest % 1000);
    rest /= 1000;
  }
  auto* sb = newObject<StringBuffer>(StringBuffer::kClassId);
  if (!sb) return nullptr;
  sb->init();
  sb->appendString(emptyText());
  sb->appendInt(rest);
  // The groups were collected from the right, so they are written from the last one back.
  for (size_t k = groups.size(); k-- > 0;) {
    const jint group = groups[k];
    sb->appendString(separator);
    // appendInt writes no leading zeros, so they are added first: 1005 has the group 5, which must
    // appear as 005.
    if (group < 10)
      sb->appendString(getStringConstant(kTwoZerosString));
    else if (group < 100)
      sb->appendString(getStringConstant(kOneZeroString));
    sb->appendInt(group);
  }
  return sb->toString();
}

String* cGameText::formatParams(String* text, ObjectArray* params) {
  if (!nullCheck(text)) return nullptr;
  // Without a '%' the same String object is returned, not a copy.
  if (text->indexOfChar('%') < 0) return text;
  const jint length = text->length();
  const jint paramCount = isNullRef(params) ? 0 : params->m_length;
  auto* sb = newObject<StringBuffer>(StringBuffer::kClassId);
  if (!sb) return nullptr;
  sb->init();
  sb->appendString(emptyText());
  jint start = 0;
  jint i = 0;
  for (;;) {
    i = text->indexOfCharFrom('%', i);
    // A '%' in the last position has nothing after it and cannot begin a marker.
    if (i < 0 || i >= length - 1) break;
    // A marker is "%s" and one digit, so only parameters 0 to 9 can be named, in any order. "%s1
    // of %s0" with the parameters "9" and "3" becomes "3 of 9".
    const jint digit = i + 2 < length ? text->charAt(i + 2) - '0' : -1;
    // A marker naming no parameter is left in the text as it stands.
    if (text->charAt(i + 1) == 's' && digit >= 0 && digit <= 9 && digit < paramCount) {
      sb->appendString(text->substring(start, i));
      sb->appendString(static_cast<String*>(params->get(digit)));
      // Moves past the marker in the source text. An inserted parameter is not searched, so a
      // marker inside it stays as written.
      i += 3;
      start = i;
    } else {
      // start does not move, so the skipped characters are copied with the next piece or with the
      // tail.
      i += 1;
    }
  }
  sb->appendString(text->substringFrom(start));
  return sb->toString();
}

// ------------------------------------------------------------ statics

void cGameText::clearStatics() {
  s_textCount = 0;
  s_textEncoding = nullptr;
  s_textBytes = nullptr;
  s_textOffsets = nullptr;
  s_texts = nullptr;
}

// Uses the pool string that getString compares with, so the default encoding takes the decodeUtf8
// path.
void cGameText::clinitDefaults() { s_textEncoding = getStringConstant(kEncodingString); }

// Lists the address of each static that holds an object; s_textCount is a plain number and has no
// place here. A new reference static must be added here and in clearStatics.
Object** const* cGameText::staticRoots(int* count) {
  static Object** const kRoots[] = {
      reinterpret_cast<Object**>(&s_textEncoding),
      reinterpret_cast<Object**>(&s_textBytes),
      reinterpret_cast<Object**>(&s_textOffsets),
      reinterpret_cast<Object**>(&s_texts),
  };
  *count = static_cast<int>(sizeof(kRoots) / sizeof(kRoots[0]));
  return kRoots;
}

void registerTextPackClasses() {
  registerStaticFieldGroup({"cGameText", cGameText::staticRoots, cGameText::clearStatics});
  cGamePacks::setTextPackReader(&kTextPackReader);
}
