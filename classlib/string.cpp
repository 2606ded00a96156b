/*
 * Stores, compares, searches and converts the system's text. A creator allocates the object and
 * runs one filler, which settles the source range, calls reserveUnits for the storage, copies the
 * units in and lets OwnerOnExit register a heap buffer. Methods that derive a changed text fill a
 * fresh String, patch it where needed before returning it, and leave the source alone. Because an
 * allocation can move buffers, unit and element pointers are fetched after it, and long raw
 * sources inside the data heap are copied aside before the new buffer is reserved. The lookup of a
 * class by name closes the code.
 */
#include "classlib/string.h"

#include "classlib/number.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "classlib/string_buffer.h"
#include "classlib/throwable.h"
#include "platform/log.h"
#include "runtime/exceptions.h"
#include "runtime/translated.h"

namespace {

// Tells the fillers whether a raw source pointer could be moved by their own allocation. A null
// pointer, or a process without a data heap, gives false, so no copy is made.
bool inDataHeap(const void* p) {
  MemoryManager* heap = MemoryManager::processDataHeap();
  return p && heap && heap->contains(p);
}

jchar toLowerAscii(jchar c) { return c >= 'A' && c <= 'Z' ? jchar(c + 32) : c; }
jchar toUpperAscii(jchar c) { return c >= 'a' && c <= 'z' ? jchar(c - 32) : c; }

// Limits the range [*offset, *offset + *count) to [0, available), logging
// when it had to.
void limitRange(const char* what, jint available, jint* offset, jint* count) {
  // 64-bit sums keep offset + count from overflowing. Units before the source are dropped, not
  // shifted: offset -2, count 5 and 10 available become offset 0, count 3. A negative count, or an
  // offset past the end, leaves a count of 0.
  int64_t begin = *offset;
  int64_t end = begin + *count;
  if (begin >= 0 && *count >= 0 && end <= available) return;
  logPrintf("%s: range %d+%d outside a source of %d", what, int(*offset), int(*count), int(available));
  if (begin < 0) begin = 0;
  if (begin > available) begin = available;
  if (end < begin) end = begin;
  if (end > available) end = available;
  *offset = jint(begin);
  *count = jint(end - begin);
}

const uint8_t* byteElements(ByteArray* bytes) { return reinterpret_cast<const uint8_t*>(bytes->elements()); }

// Elements a filler may read from an array (none while it has no buffer).
jint availableElements(const Array* array) { return array->m_data ? array->m_length : 0; }

String* newString() { return newObject<String>(String::kClassId); }

}  // namespace

// ---------------------------------------------------------------- storage

Object* String::initHeader(void* block) { return constructObject<String>(block, kClassId); }

String::~String() { releaseStorage(); }

// Puts the String back in its unfilled state: m_chars null and m_count 0, which length() reads as
// 0. The inline area is part of the object, so only a separate buffer is freed.
void String::releaseStorage() {
  if (m_chars && m_chars != m_inline) freeBuffer(m_chars);
  m_chars = nullptr;
  m_count = 0;
}

bool String::reserveUnits(int64_t n) {
  releaseStorage();
  if (n < 0) n = 0;
  // Only the closing zero unit is written here. The units before it keep their old contents until
  // the filler overwrites them, so a filler must supply all n.
  if (n <= kMaxInlineLength) {
    m_chars = m_inline;
    m_inline[n] = 0;
    m_count = jint(n + 1);
    return true;
  }
  // n stays below INT32_MAX so that n + 1 still fits m_count. The byte size is computed in 64
  // bits: a text of 15 units, the first length too long for the inline area, asks for 32 bytes.
  void* buffer = n < INT32_MAX ? allocateBuffer((n + 1) * 2) : nullptr;
  if (!buffer) {
    logPrintf("String: no memory for %" PRId64 " units", n);
    m_chars = m_inline;
    m_inline[0] = 0;
    m_count = 1;
    return false;
  }
  // allocateBuffer zeroes, so the zero unit is already in place. The owner
  // is recorded once the units are in (OwnerOnExit): until then nothing
  // can move the buffer, so filling it needs no pin.
  m_chars = static_cast<jchar*>(buffer);
  m_count = jint(n + 1);
  return true;
}

// Registers the address of the m_chars field, not just the buffer, so the heap can rewrite the
// field when it moves the buffer. Inline text has nothing to register.
void String::recordOwner() {
  if (isInline()) return;
  if (MemoryManager* heap = MemoryManager::processDataHeap()) heap->setOwner(m_chars, &m_chars);
}

jchar String::charAt(jint index) const {
  if (index >= 0 && index < m_count) return units()[index];
  throwArrayIndexOutOfBounds(index);
  return 0;
}

// ---------------------------------------------------------------- fillers
//
// Each filler: reserve the storage (the only allocation), then copy with
// raw pointers fetched after it. Another thread's compaction moves nothing
// while this thread runs between parking points (the data heap compacts
// only with every other thread stopped at a safe point).

void String::initEmpty() { reserveUnits(0); }

// A null array still reserves the empty text, so the String ends up filled, with m_count 1 and a
// zero unit, rather than unfilled with m_count 0. The other fillers treat a null source the same
// way.
void String::initFromChars(CharArray* value) {
  if (!nullCheck(value)) {
    reserveUnits(0);
    return;
  }
  assignChars(value, 0, availableElements(value));
}

void String::initFromCharsRange(CharArray* value, jint offset, jint count) { assignChars(value, offset, count); }

void String::initFromBytes(ByteArray* bytes) {
  if (!nullCheck(bytes)) {
    reserveUnits(0);
    return;
  }
  assignLatin1(bytes, 0, availableElements(bytes));
}

void String::initFromBytesRange(ByteArray* bytes, jint off, jint len) { assignLatin1(bytes, off, len); }

void String::initFromBytesEncoding(ByteArray* bytes, String* enc) {
  if (!nullCheck(bytes)) {
    reserveUnits(0);
    return;
  }
  assignBytesEncoding(bytes, 0, availableElements(bytes), enc);
}

void String::initFromBytesRangeEncoding(ByteArray* bytes, jint off, jint len, String* enc) {
  assignBytesEncoding(bytes, off, len, enc);
}

void String::initFromStringBuffer(StringBuffer* buffer) {
  if (!nullCheck(buffer)) {
    reserveUnits(0);
    return;
  }
  jint n = buffer->m_chars ? buffer->m_length : 0;
  // After a failed reservation the String already holds the empty text and has only inline room,
  // so copying n units would overrun it. For n == 0 the zero unit is in place and nothing is left
  // to do.
  if (!reserveUnits(n) || n == 0) return;
  // The destructor runs on leaving the function, after the copy below. Registering earlier would
  // allow the buffer to move while it is being filled.
  OwnerOnExit owner{this};
  // Read after the allocation: the buffer may have moved.
  memcpy(m_chars, buffer->m_chars, size_t(n) * 2);
}

void String::initFromString(String* other) {
  if (!nullCheck(other)) {
    reserveUnits(0);
    return;
  }
  assignFromString(other, 0, other->length());
}

void String::initFromCString(const char* text) {
  if (!text) {
    reportNullPointer();
    reserveUnits(0);
    return;
  }
  size_t n = strlen(text);
  if (n >= size_t(INT32_MAX)) {
    logPrintf("String: text of %zu bytes is too long", n);
    reserveUnits(0);
    return;
  }
  // One byte per unit. A text inside a movable buffer is copied first: the
  // allocation below could move it.
  std::string copy;
  // Texts of up to 14 units go into the inline area without a new buffer, so they are read
  // straight from the source.
  if (n > size_t(kMaxInlineLength) && inDataHeap(text)) {
    copy.assign(text, n);
    text = copy.data();
  }
  if (!reserveUnits(jint(n))) return;
  OwnerOnExit owner{this};
  // The cast through uint8_t prevents sign extension where char is signed: byte 0xE9 becomes unit
  // 0x00E9, not 0xFFE9.
  for (size_t i = 0; i < n; ++i) m_chars[i] = jchar(uint8_t(text[i]));
}

void String::initFromWideCString(const jchar* text) {
  if (!text) {
    reportNullPointer();
    reserveUnits(0);
    return;
  }
  jint n = 0;
  while (text[n] != 0 && n < INT32_MAX - 1) ++n;
  assignUnits(text, 0, n);
}

void String::assignChars(CharArray* value, jint offset, jint count) {
  if (!nullCheck(value)) {
    reserveUnits(0);
    return;
  }
  // The range is settled before the storage is reserved, because the limited count decides the
  // size. The element pointer is taken only afterwards, from the array object.
  limitRange("String", availableElements(value), &offset, &count);
  if (!reserveUnits(count) || count == 0) return;
  OwnerOnExit owner{this};
  memcpy(m_chars, value->elements() + offset, size_t(count) * 2);
}

void String::assignLatin1(ByteArray* bytes, jint offset, jint count) {
  if (!nullCheck(bytes)) {
    reserveUnits(0);
    return;
  }
  limitRange("String", availableElements(bytes), &offset, &count);
  if (!reserveUnits(count) || count == 0) return;
  OwnerOnExit owner{this};
  const uint8_t* src = byteElements(bytes) + offset;
  for (jint i = 0; i < count; ++i) m_chars[i] = src[i];
}

// Nothing here can check the range against the source, so the caller must guarantee that count
// units are readable from units + offset. A null source is reported only when units were asked
// for; with a count of 0 it quietly gives the empty text.
void String::assignUnits(const jchar* units, jint offset, jint count) {
  if (count < 0) count = 0;
  if (!units) {
    if (count > 0) reportNullPointer();
    reserveUnits(0);
    return;
  }
  const jchar* src = units + offset;
  std::u16string copy;
  if (count > kMaxInlineLength && inDataHeap(src)) {
    copy.assign(reinterpret_cast<const char16_t*>(src), size_t(count));
    src = reinterpret_cast<const jchar*>(copy.data());
  }
  if (!reserveUnits(count) || count == 0) return;
  OwnerOnExit owner{this};
  memcpy(m_chars, src, size_t(count) * 2);
}

void String::assignUnitsLength(const jchar* units, jint length) { assignUnits(units, 0, length); }

void String::assignFromString(const String* source, jint offset, jint count) {
  if (isNullRef(source)) {
    reportNullPointer();
    reserveUnits(0);
    return;
  }
  limitRange("String", source->length(), &offset, &count);
  // reserveUnits frees the old buffer before it gets a new one, so the source units would be gone
  // by the time of the copy. The saved copy already starts at offset, which is why it is assigned
  // from 0.
  if (source == this) {
    // Refilling from itself: keep the units before the storage is replaced.
    std::u16string copy = toUnits(this).substr(size_t(offset), size_t(count));
    assignUnits(reinterpret_cast<const jchar*>(copy.data()), 0, count);
    return;
  }
  if (!reserveUnits(count) || count == 0) return;
  OwnerOnExit owner{this};
  memcpy(m_chars, source->units() + offset, size_t(count) * 2);
}

void String::fillEncoded(ByteArray* bytes, jint offset, jint count, TextEncoding encoding) {
  if (!nullCheck(bytes)) {
    reserveUnits(0);
    return;
  }
  limitRange("String", availableElements(bytes), &offset, &count);
  // Two passes over the bytes: the first sizes the storage, the second
  // decodes straight into it, with the pointers fetched again after the
  // allocation between them. Nothing is shared with other threads.
  jint n;
  {
    n = decodedLength(encoding, byteElements(bytes) + offset, count);
  }
  if (!reserveUnits(n) || n == 0) return;
  OwnerOnExit owner{this};
  // n is passed as the room in m_chars, so the second pass is told the size that the first one
  // measured.
  jint written = decodeUnits(encoding, byteElements(bytes) + offset, count, m_chars, n);
  if (written < n) {
    // The bytes changed between the passes; keep what was decoded.
    m_chars[written] = 0;
    // Only the recorded count shrinks; the buffer keeps its size. isInline goes by the pointer, so
    // a text cut to 14 units or fewer here still counts as having a heap buffer.
    m_count = written + 1;
  }
}

void String::assignUtf8(ByteArray* bytes, jint offset, jint count) {
  fillEncoded(bytes, offset, count, TextEncoding::kUtf8);
}

void String::assignSjis(ByteArray* bytes, jint offset, jint count) {
  fillEncoded(bytes, offset, count, TextEncoding::kSjis);
}

void String::assignBytesEncoding(ByteArray* bytes, jint offset, jint count, String* enc) {
  TextEncoding encoding = TextEncoding::kLatin1;
  // A missing name is not an error when decoding and selects one byte per unit. getBytesEncoding
  // differs: it reports a null name and returns null.
  if (!isNullRef(enc)) {
    encoding = textEncodingForName(enc->units(), enc->length());
  }
  if (encoding == TextEncoding::kLatin1)
    assignLatin1(bytes, offset, count);
  else
    fillEncoded(bytes, offset, count, encoding);
}

// --------------------------------------------------------------- creators

String* String::newFromCString(const char* text) {
  // Null means that the object itself could not be allocated. If only the buffer fails, the caller
  // still gets a String, holding the empty text.
  String* s = newString();
  if (s) s->initFromCString(text);
  return s;
}

String* String::newFromWideCString(const jchar* text) {
  String* s = newString();
  if (s) s->initFromWideCString(text);
  return s;
}

// A String of count bytes decoded in enc. Bytes that lie in the data heap
// are copied out first: making the String may compact it.
String* String::newDecoded(TextEncoding enc, const char* bytes, jint count) {
  // A null pointer with a count of 0 is accepted silently. With a positive count it is reported
  // and the count becomes 0, so the decoders are asked for no bytes.
  if (!bytes && count > 0) {
    reportNullPointer();
    count = 0;
  }
  String* s = newString();
  if (!s) return nullptr;
  if (count < 0) count = 0;
  std::string copy;
  if (inDataHeap(bytes)) {
    copy.assign(bytes, size_t(count));
    bytes = copy.data();
  }
  const auto* b = reinterpret_cast<const uint8_t*>(bytes);
  jint n = decodedLength(enc, b, count);
  if (!s->reserveUnits(n) || n == 0) return s;
  OwnerOnExit owner{s};
  decodeUnits(enc, b, count, s->m_chars, n);
  return s;
}

String* String::newFromLatin1(const char* bytes, jint count) { return newDecoded(TextEncoding::kLatin1, bytes, count); }

String* String::newFromUtf8(const char* bytes, jint count) { return newDecoded(TextEncoding::kUtf8, bytes, count); }

String* String::newFromUnits(const jchar* units, jint count) {
  String* s = newString();
  if (s) s->assignUnits(units, 0, count);
  return s;
}

// ---------------------------------------------------------------- queries

jboolean String::equals(Object* other) {
  // The class test must come before the cast to String. compareTo gives 0 only when the counts and
  // all units agree, so an unfilled String (m_count 0) does not equal a filled empty one (m_count
  // 1).
  if (isNullRef(other) || other->classId() != kClassId) return 0;
  if (other == this) return 1;
  return compareTo(static_cast<String*>(other)) == 0 ? 1 : 0;
}

String* String::toString() { return this; }

jint String::hashCode() {
  const jchar* u = units();
  // Unsigned arithmetic makes overflow wrap instead of being undefined. For "ab" the steps are 97,
  // then 97 * 31 + 98 = 3105, then 3105 * 31 + 0 = 96255 for the zero unit.
  uint32_t h = 0;
  // The zero unit takes part: the value is 31 times the profile's hash.
  for (jint i = 0; i < m_count; ++i) h = 31u * h + u[i];
  return jint(h);
}

jint String::compareTo(String* other) {
  if (isNullRef(other)) {
    reportNullPointer();
    return m_count;
  }
  const jchar* a = units();
  const jchar* b = other->units();
  jint n = m_count < other->m_count ? m_count : other->m_count;
  for (jint i = 0; i < n; ++i)
    if (a[i] != b[i]) return jint(a[i]) - jint(b[i]);
  // Reached only when one String's units, its zero unit included, begin the other's. "ab" against
  // "ab" plus an embedded zero unit compares three equal units and gives 3 - 4 = -1.
  return m_count - other->m_count;
}

jboolean String::equalsIgnoreCase(String* other) {
  // Equal lengths are required first, so one index can run over both texts without leaving either.
  // Unlike equals, this goes by length(), so an unfilled String matches an empty one.
  if (isNullRef(other) || other->length() != length()) return 0;
  const jchar* a = units();
  const jchar* b = other->units();
  for (jint i = 0, n = length(); i < n; ++i)
    if (toLowerAscii(a[i]) != toLowerAscii(b[i])) return 0;
  return 1;
}

jboolean String::regionMatches(jboolean ignoreCase, jint toffset, String* other, jint ooffset, jint len) {
  if (isNullRef(other)) {
    reportNullPointer();
    return 0;
  }
  // The counts include the zero units, so a region may end on them.
  if (ooffset < 0 || toffset < 0 || int64_t(toffset) > int64_t(m_count) - len ||
      int64_t(ooffset) > int64_t(other->m_count) - len)
    return 0;
  // "abc" has m_count 4, so a region at offset 2 with len 2 is accepted and compares 'c' and the
  // zero unit. A len of 0 or less compares nothing and gives 1 when the offsets pass the test.
  const jchar* a = units() + toffset;
  const jchar* b = other->units() + ooffset;
  for (jint i = 0; i < len; ++i) {
    jchar c1 = a[i];
    jchar c2 = b[i];
    if (c1 == c2) continue;
    if (!ignoreCase) return 0;
    jchar u1 = toUpperAscii(c1);
    jchar u2 = toUpperAscii(c2);
    if (u1 == u2) continue;
    if (toLowerAscii(u1) == toLowerAscii(u2)) continue;
    return 0;
  }
  return 1;
}

jboolean String::startsWith(String* prefix) {
  if (isNullRef(prefix)) return 0;
  return startsWithFrom(prefix, 0);
}

// Rejects a negative toffset rather than limiting it, and endsWith depends on that. The sum is
// formed in 64 bits, and an empty prefix matches at any offset from 0 to length().
jboolean String::startsWithFrom(String* prefix, jint toffset) {
  if (isNullRef(prefix) || toffset < 0 || toffset > length()) return 0;
  jint n = prefix->length();
  if (int64_t(toffset) + n > length()) return 0;
  return memcmp(units() + toffset, prefix->units(), size_t(n) * 2) == 0 ? 1 : 0;
}

jboolean String::endsWith(String* suffix) {
  if (isNullRef(suffix)) return 0;
  // A suffix longer than this text gives a negative offset, which startsWithFrom answers with 0:
  // "b" tested for "ab" asks for offset -1. An empty suffix asks for offset length() and matches.
  return startsWithFrom(suffix, length() - suffix->length());
}

jint String::indexOfCharFrom(jint ch, jint fromIndex) {
  if (fromIndex < 0) fromIndex = 0;
  const jchar* u = units();
  // The scan stops before the zero unit, so searching for 0 finds only embedded zeros. A ch
  // outside 0 to 65535 matches nothing, because single units are compared.
  for (jint i = fromIndex, n = length(); i < n; ++i)
    if (jint(u[i]) == ch) return i;
  return -1;
}

jint String::lastIndexOfChar(jint ch) { return lastIndexOfCharFrom(ch, length()); }

jint String::lastIndexOfCharFrom(jint ch, jint fromIndex) {
  if (fromIndex < 0) return -1;
  jint start = fromIndex < length() ? fromIndex : length();
  // m_count may be 0 for a String no filler has run on: nothing to find.
  if (m_count == 0) return -1;
  const jchar* u = units();
  // Starting at length() includes the zero unit: in "abc" a search for 0 from the end returns 3,
  // whereas indexOfCharFrom returns -1.
  for (jint i = start; i >= 0; --i)
    if (jint(u[i]) == ch) return i;
  return -1;
}

jint String::indexOfStringFrom(String* str, jint fromIndex) {
  if (isNullRef(str)) {
    reportNullPointer();
    return -1;
  }
  jint m = str->length();
  if (m == 1) return indexOfCharFrom(str->units()[0], fromIndex);
  const jchar* u = units();
  const jchar* s = str->units();
  // The last possible start is length() - m: "ca" in "abcabc" tries starts up to 4 and matches at
  // 2. If str is longer than this text, last is negative and the loop never runs. An empty str
  // matches at the starting index itself, provided that is not past length().
  for (jint a = fromIndex < 0 ? 0 : fromIndex, last = length() - m; a <= last; ++a)
    if (memcmp(u + a, s, size_t(m) * 2) == 0) return a;
  return -1;
}

// --------------------------------------------------------- derived Strings

String* String::copyRange(jint begin, jint end) {
  String* s = newString();
  if (s) s->assignFromString(this, begin, end - begin);
  return s;
}

String* String::substring(jint beginIndex, jint endIndex) {
  jint n = length();
  // A bad range is narrowed, and no exception is raised. For "hello", 3..9 becomes 3..5, -2..2
  // becomes 0..2 and 4..1 becomes 4..4, the empty text. The end is raised to the begin last, so
  // copyRange never gets a negative count.
  if (beginIndex < 0 || beginIndex > endIndex || endIndex > n) {
    logPrintf("String.substring: %d..%d outside 0..%d", int(beginIndex), int(endIndex), int(n));
    if (beginIndex < 0) beginIndex = 0;
    if (beginIndex > n) beginIndex = n;
    if (endIndex > n) endIndex = n;
    if (endIndex < beginIndex) endIndex = beginIndex;
  }
  return copyRange(beginIndex, endIndex);
}

String* String::substringFrom(jint beginIndex) { return substring(beginIndex, length()); }

String* String::concat(String* str) {
  if (isNullRef(str)) {
    reportNullPointer();
    return this;
  }
  // Returning this instead of a copy is possible because a filled String no longer changes.
  // Callers must therefore not expect a distinct object.
  if (str->length() == 0) return this;
  jint a = length();
  jint b = str->length();
  String* s = newString();
  // The sum is widened before adding, so two very long texts reach reserveUnits as a true length
  // and are refused there. In that case the caller gets the empty text, not null.
  if (!s || !s->reserveUnits(int64_t(a) + b)) return s;
  OwnerOnExit owner{s};
  memcpy(s->m_chars, units(), size_t(a) * 2);
  memcpy(s->m_chars + a, str->units(), size_t(b) * 2);
  return s;
}

String* String::replace(jchar oldChar, jchar newChar) {
  if (oldChar == newChar) return this;
  jint first = indexOfCharFrom(oldChar, 0);
  if (first < 0) return this;
  String* s = copyRange(0, length());
  if (!s) return nullptr;
  // The bound comes from the copy, not from this String: if its buffer could not be allocated, the
  // copy is empty and the loop must not touch it. Writing into s is allowed only because nobody
  // else has seen it yet. The case conversions below work the same way.
  for (jint i = first, n = s->length(); i < n; ++i)
    if (s->m_chars[i] == oldChar) s->m_chars[i] = newChar;
  return s;
}

String* String::toLowerCase() {
  String* s = copyRange(0, length());
  if (!s) return nullptr;
  for (jint i = 0, n = s->length(); i < n; ++i) s->m_chars[i] = toLowerAscii(s->m_chars[i]);
  return s;
}

String* String::toUpperCase() {
  String* s = copyRange(0, length());
  if (!s) return nullptr;
  for (jint i = 0, n = s->length(); i < n; ++i) s->m_chars[i] = toUpperAscii(s->m_chars[i]);
  return s;
}

String* String::trim() {
  // Cuts units up to 32 at both ends, control characters included. For "  ab " (n = 5), j stops at
  // 2 and k at 3, so 2..4 is copied. The raw pointer is confined to its own block because
  // copyRange allocates.
  jint n = length();
  jint j = 0;
  jint k = n - 1;
  {
    const jchar* u = units();
    while (j < n && u[j] <= 32) ++j;
    while (k >= j && u[k] <= 32) --k;
  }
  // When every unit is blank, j reaches n and the empty text is returned as a new String.
  if (j >= n) return copyRange(0, 0);
  return copyRange(j, k + 1);
}

// ------------------------------------------------------------ conversions

ByteArray* String::getBytes() {
  jint n = length();
  ByteArray* a = ByteArray::create(n);
  // An array can exist without a buffer, so m_data is tested before elements are written. In that
  // case the array is returned as it is.
  if (!a || n == 0 || !a->m_data) return a;
  const jchar* u = units();
  int8_t* d = a->elements();
  // The narrowing loses the high byte: unit 0x3042 is stored as 0x42.
  for (jint i = 0; i < n; ++i) d[i] = int8_t(uint8_t(u[i]));
  return a;
}

ByteArray* String::getBytesEncoding(String* enc) {
  if (isNullRef(enc)) {
    reportNullPointer();
    return nullptr;
  }
  if (equalsIgnoreCaseCString(enc, "UTF8") || equalsIgnoreCaseCString(enc, "UTF-8")) return getBytesUtf8();
  return nullptr;
}

ByteArray* String::getBytesUtf8() {
  int64_t n;
  {
    // The size is counted in 64 bits because one unit can need three bytes, so a long text can
    // exceed the largest array length. units() is called again for the encoding, since creating
    // the array may move the buffer.
    n = utf8EncodedLength(units(), length());
  }
  if (n > INT32_MAX) {
    logPrintf("String.getBytes: %" PRId64 " bytes of UTF-8 are too many", n);
    return nullptr;
  }
  ByteArray* a = ByteArray::create(jint(n));
  if (!a || n == 0 || !a->m_data) return a;
  utf8Encode(units(), length(), reinterpret_cast<uint8_t*>(a->elements()));
  return a;
}

void String::getChars(jint srcBegin, jint srcEnd, CharArray* dst, jint dstBegin) {
  if (!nullCheck(dst)) return;
  // Widened so that extreme arguments cannot overflow the subtraction or the end check on dst. The
  // range test must come before the copy, since memmove checks nothing.
  int64_t n = int64_t(srcEnd) - srcBegin;
  if (srcBegin < 0 || n < 0 || srcEnd > length() || dstBegin < 0 ||
      int64_t(dstBegin) + n > availableElements(dst)) {
    logPrintf("String.getChars: %d..%d to %d outside the String (%d) or the array (%d)", int(srcBegin),
              int(srcEnd), int(dstBegin), int(length()), int(dst->m_length));
    return;
  }
  if (n == 0) return;
  memmove(dst->elements() + dstBegin, units() + srcBegin, size_t(n) * 2);
}

CharArray* String::toCharArray() {
  jint n = length();
  CharArray* a = CharArray::create(n);
  if (!a || n == 0 || !a->m_data) return a;
  memcpy(a->elements(), units(), size_t(n) * 2);
  return a;
}

String* String::valueOfInt(jint i) {
  // The longest value, -2147483648, takes 11 characters and a terminator, so 16 bytes are enough.
  // A long needs at most 20 and a terminator, within the 24 bytes used below.
  char buf[16];
  int n = snprintf(buf, sizeof buf, "%d", int(i));
  return newFromLatin1(buf, n);
}

String* String::valueOfLong(jlong l) {
  char buf[24];
  int n = snprintf(buf, sizeof buf, "%" PRId64, int64_t(l));
  return newFromLatin1(buf, n);
}

String* String::valueOfFloat(jfloat f) { return valueOfDouble(jdouble(f)); }

String* String::valueOfDouble(jdouble d) {
  // "%f" in the C locale whatever the process locale is.
  char buf[kNumberTextSize];
  int n = formatFixed(buf, d);
  return newFromLatin1(buf, n);
}

String* String::valueOfBoolean(jboolean b) { return newFromCString(b ? "true" : "false"); }

// --------------------------------------------------------------- runtime

std::string String::toCString(const String* s) {
  if (isNullRef(s)) {
    reportNullPointer();
    return std::string();
  }
  jint n = s->length();
  std::string out(size_t(n), '\0');
  const jchar* u = s->units();
  // Embedded zero units become zero bytes inside the result, so a C function that reads it through
  // c_str() stops at the first one. toCStringStrict refuses such texts.
  for (jint i = 0; i < n; ++i) out[size_t(i)] = char(uint8_t(u[i]));
  return out;
}

bool String::toCStringStrict(const String* s, std::string* out) {
  if (out) out->clear();
  if (isNullRef(s)) {
    reportNullPointer();
    return false;
  }
  if (!out) return false;
  jint n = s->length();
  // The text is built in a local and moved to *out only after every unit has passed, so a failure
  // halfway leaves *out empty instead of partly filled.
  std::string text(size_t(n), '\0');
  {
    const jchar* u = s->units();
    for (jint i = 0; i < n; ++i) {
      if (u[i] == 0 || u[i] > 0xFF) return false;
      text[size_t(i)] = char(uint8_t(u[i]));
    }
  }
  *out = std::move(text);
  return true;
}

jint String::equalsCString(const String* s, const char* text) {
  if (isNullRef(s) || !text) return 0;
  return unitsEqualText(s->units(), s->length(), text, false) ? 1 : 0;
}

jint String::equalsIgnoreCaseCString(const String* s, const char* text) {
  if (isNullRef(s) || !text) return 0;
  return unitsEqualText(s->units(), s->length(), text, true) ? 1 : 0;
}

std::u16string String::toUnits(const String* s) {
  if (isNullRef(s)) return std::u16string();
  return std::u16string(reinterpret_cast<const char16_t*>(s->units()), size_t(s->length()));
}

// ------------------------------------------------------------ Class.forName

ClassDescriptor* ClassDescriptor::forName(String* name) {
  if (isNullRef(name)) {
    reportNullPointer();
    return nullptr;
  }
  const jchar* u = name->units();
  jint n = name->length();
  // Dots read as underscores (java.util.Vector names java_util_Vector);
  // the first exact, case-sensitive match wins.
  for (jint id = 0; id < kClassCount; ++id) {
    ClassDescriptor* d = getClassDescriptor(id);
    if (!d || !d->m_name) continue;
    const char* t = d->m_name;
    jint i = 0;
    for (; i < n; ++i) {
      if (t[i] == 0) break;
      jchar c = u[i] == '.' ? jchar('_') : u[i];
      if (jchar(uint8_t(t[i])) != c) break;
    }
    // Both texts must end together: "java.util.Vec" uses up all its units, but t[n] is then 't',
    // so java_util_Vector does not match. If the class name is the shorter one, the loop breaks
    // with i < n and t[n], which would lie past its terminator, is not read.
    if (i == n && t[n] == 0) return d;
  }
  return nullptr;
}
