/*
 * Builds text in a zero-terminated array of 16-bit units that sits inside the object while small
 * and in a data-heap buffer once it outgrows that. Inserts share one path: check the offset, open
 * a gap, which may grow the storage, copy the units in, then set the length and the zero unit.
 * Numbers, booleans and null references are first turned into short 8-bit texts. Growth can
 * replace m_chars and move other heap buffers, so source pointers are read after it or their units
 * copied before it. The scratch buffer at the end is one such object, shared through the
 * Application.
 */
#include "classlib/string_buffer.h"

#include "classlib/number.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "classlib/string.h"
#include "platform/log.h"
#include "platform/sync.h"
#include "runtime/application.h"
#include "runtime/exceptions.h"
#include "runtime/memory_manager.h"
#include "runtime/translated.h"

namespace {

// Tells whether an address can move under the caller. Null, or a process without a data heap,
// gives false, so literals and stack buffers are used without a copy.
bool inDataHeap(const void* p) {
  MemoryManager* heap = MemoryManager::processDataHeap();
  return p && heap && heap->contains(p);
}

}  // namespace

// ------------------------------------------------------------ construction

Object* StringBuffer::initHeader(void* block) { return constructObject<StringBuffer>(block, kClassId); }

StringBuffer::~StringBuffer() { releaseBuffer(); }

void StringBuffer::releaseBuffer() {
  // isInline is also true for null, so only a data-heap buffer reaches freeBuffer. The test has to
  // come before m_chars is cleared.
  if (!isInline()) freeBuffer(m_chars);
  m_chars = nullptr;
  m_capacity = 0;
  m_length = 0;
}

void StringBuffer::init() { initWithCapacity(kDefaultCapacity); }

void StringBuffer::initWithCapacity(jint capacity) {
  // Also serves an object already in use: a data-heap buffer goes back first, since the
  // assignments below would drop the pointer to it.
  if (!isInline()) releaseBuffer();
  m_length = 0;
  if (capacity > 0 && capacity <= kInlineUnits) {
    // The usual case: the units stay inside the object.
    m_chars = m_inline;
    m_capacity = capacity;
    m_inline[0] = 0;
    return;
  }
  m_chars = nullptr;
  m_capacity = 0;
  if (capacity < 0) {
    logPrintf("StringBuffer: negative capacity %d", int(capacity));
    capacity = 0;
  }
  // From capacity 0 the doubling adds nothing, so grow takes exactly the amount asked: 256 gives
  // 256.
  if (capacity > 0) grow(capacity);
  // Writes the zero unit at 0. With capacity 0, or after a failed growth, m_chars is null and
  // setLength returns without touching it.
  setLength(0);
}

void StringBuffer::initFromString(String* str) {
  if (!nullCheck(str)) {
    initWithCapacity(kDefaultCapacity);
    return;
  }
  // Releasing first sets the capacity to 0, so the growth below gives exactly length + 1: 5 units
  // give capacity 6 inside the object, 40 give 41 on the data heap. If that growth fails, the
  // object stays a valid empty buffer.
  releaseBuffer();
  jint n = str->length();
  if (!grow(int64_t(n) + 1)) return;
  {
    // The units are fetched only now because the allocation in grow may have moved them.
    memcpy(m_chars, str->units(), size_t(n) * 2);
  }
  terminate(n);
}

String* StringBuffer::toString() {
  String* s = newObject<String>(String::kClassId);
  if (s) s->initFromStringBuffer(this);
  return s;
}

// ------------------------------------------------------------------ access

jchar StringBuffer::charAt(jint index) {
  if (index < 0 || index >= m_length || !m_chars) {
    logPrintf("charAt OOB");
    printStackTrace();
    return 0;
  }
  return m_chars[index];
}

void StringBuffer::setCharAt(jint index, jchar ch) {
  if (index < 0 || index >= m_length || !m_chars) {
    logPrintf("setCharAt OOB");
    printStackTrace();
    return;
  }
  m_chars[index] = ch;
}

void StringBuffer::getChars(jint srcBegin, jint srcEnd, CharArray* dst, jint dstBegin) {
  if (!nullCheck(dst)) return;
  // Taken in 64 bits so that extreme arguments cannot wrap before the range test.
  int64_t n = int64_t(srcEnd) - srcBegin;
  jint room = dst->m_data ? dst->m_length : 0;
  // The whole request is refused rather than trimmed. Copying 2..5 to position 1 has n = 3 and
  // needs an array of at least 4 units; an array without data counts as room 0.
  if (srcBegin < 0 || n < 0 || srcEnd > m_length || dstBegin < 0 || int64_t(dstBegin) + n > room) {
    logPrintf("StringBuffer.getChars: %d..%d to %d outside the buffer (%d) or the array (%d)", int(srcBegin),
              int(srcEnd), int(dstBegin), int(m_length), int(dst->m_length));
    return;
  }
  // An empty copy ends here because m_chars may be null when there are no units.
  if (n == 0) return;
  memmove(dst->elements() + dstBegin, m_chars + srcBegin, size_t(n) * 2);
}

// ------------------------------------------------------ length and content

bool StringBuffer::grow(int64_t needed) {
  // Callers that hold text pass length + 1 to cover the zero unit. A request that fits leaves
  // m_chars unchanged, and a refused one leaves the text and capacity as they were.
  if (needed <= m_capacity) return true;
  if (needed > kMaxCapacity) {
    logPrintf("StringBuffer: %" PRId64 " units are too many", needed);
    return false;
  }
  // Doubling keeps a long chain of appends from copying at each step: capacity 16 with 20 needed
  // becomes 32, and 32 with 100 needed becomes 100.
  int64_t capacity = 2 * int64_t(m_capacity);
  if (capacity < needed) capacity = needed;
  // The limit cannot fall below needed, which was tested against the same maximum above.
  if (capacity > kMaxCapacity) capacity = kMaxCapacity;
  // A result of at most 32 means the present capacity is at most 16, and buffers that small live
  // in m_inline, so there is nothing to copy.
  if (capacity <= kInlineUnits) {
    // Still inside the object: the units stay where they are.
    m_chars = m_inline;
    m_capacity = jint(capacity);
    return true;
  }
  auto* buffer = static_cast<jchar*>(allocateBuffer(capacity * 2));
  if (!buffer) {
    logPrintf("StringBuffer: no memory for %" PRId64 " units", capacity);
    return false;
  }
  MemoryManager* heap = MemoryManager::processDataHeap();
  if (isInline()) {
    // The new buffer has no owner yet, so nothing can move it meanwhile.
    if (m_chars) memcpy(buffer, m_inline, size_t(m_capacity) * 2);
    // From here m_inline is unused. The copy above had to come first, as it depends on the old
    // m_capacity.
    m_chars = buffer;
    m_capacity = jint(capacity);
    // Registers the field, not the object, as owner, so that the heap can update m_chars when it
    // moves the buffer.
    if (heap) heap->setOwner(buffer, &m_chars);
    return true;
  }
  // Nothing between the copy, the swap and the release allocates or
  // waits, so the old buffer cannot move (and m_chars change) in between.
  jchar* old = m_chars;
  memcpy(buffer, old, size_t(m_capacity) * 2);
  m_chars = buffer;
  m_capacity = jint(capacity);
  if (heap) heap->setOwner(buffer, &m_chars);
  // Freed last because it was the source of the copy.
  freeBuffer(old);
  return true;
}

void StringBuffer::ensureCapacity(jint minimumCapacity) {
  // The result can exceed the request because grow doubles: asking for 17 at capacity 16 gives 32.
  // A refusal shows only in the log and in capacity().
  if (m_capacity < minimumCapacity) grow(minimumCapacity);
}

void StringBuffer::setLength(jint newLength) {
  if (newLength < 0) {
    logPrintf("StringBuffer.setLength: negative length %d", int(newLength));
    return;
  }
  if (newLength == 0 && !m_chars) {
    // No buffer yet (capacity 0): nothing to terminate.
    m_length = 0;
    return;
  }
  // The zero unit needs room too: a length equal to the capacity grows.
  if (newLength >= m_capacity && !grow(int64_t(newLength) + 1)) return;
  // Shortening leaves old units in place, so they must be cleared before a longer length exposes
  // them again. Going from 3 to 16 at capacity 16 first grows to 32, then clears units 3 to 15.
  if (newLength > m_length) memset(m_chars + m_length, 0, size_t(newLength - m_length) * 2);
  m_chars[newLength] = 0;
  m_length = newLength;
}

void StringBuffer::terminate(jint newLength) {
  m_length = newLength;
  m_chars[newLength] = 0;
}

bool StringBuffer::checkOffset(const char* what, jint offset) const {
  // An offset equal to the length is valid: it is the append position.
  if (offset >= 0 && offset <= m_length) return true;
  logPrintf("StringBuffer.%s: offset %d outside 0..%d", what, int(offset), int(m_length));
  return false;
}

bool StringBuffer::openGap(jint offset, jint count) {
  // The extra 1 is the zero unit. With length 5, offset 2 and count 3, nine units are needed and
  // units 2 to 4 move to 5 to 7.
  int64_t needed = int64_t(m_length) + count + 1;
  if (needed > m_capacity && !grow(needed)) return false;
  // The ranges can overlap, hence memmove. The zero unit is not moved and m_length is unchanged,
  // so the caller must fill the gap and then call terminate.
  if (offset < m_length) memmove(m_chars + offset + count, m_chars + offset, size_t(m_length - offset) * 2);
  return true;
}

StringBuffer* StringBuffer::insertChars(jint offset, const jchar* units, jint count) {
  if (count <= 0) return this;
  if (!checkOffset("insert", offset)) return this;
  if (!units) {
    reportNullPointer();
    return this;
  }
  // Units inside this buffer would shift with the gap, and units in any
  // movable buffer could move with a growth: copy such units first.
  std::u16string copy;
  // Tested apart from the data heap because m_inline lies inside the object itself.
  bool own = m_chars && units >= m_chars && units < m_chars + m_capacity;
  if (own || inDataHeap(units)) {
    copy.assign(reinterpret_cast<const char16_t*>(units), size_t(count));
    units = reinterpret_cast<const jchar*>(copy.data());
  }
  if (!openGap(offset, count)) return this;
  memcpy(m_chars + offset, units, size_t(count) * 2);
  terminate(m_length + count);
  return this;
}

StringBuffer* StringBuffer::delete_(jint start, jint end) {
  if (start < 0 || start > m_length) {
    logPrintf("StringBuffer.delete: start %d outside 0..%d", int(start), int(m_length));
    return this;
  }
  if (end > m_length) end = m_length;
  if (end <= start) {
    // start past end would grow the text: nothing is removed.
    if (end < start) logPrintf("StringBuffer.delete: start %d past end %d", int(start), int(end));
    return this;
  }
  // Closes the hole with the tail: deleting 1..3 from six units moves units 3 to 5 down to 1 and
  // leaves length 4.
  memmove(m_chars + start, m_chars + end, size_t(m_length - end) * 2);
  terminate(m_length - (end - start));
  return this;
}

StringBuffer* StringBuffer::deleteCharAt(jint index) {
  // Stricter than delete_, which accepts a start equal to the length and would remove nothing
  // without a log entry.
  if (index < 0 || index >= m_length) {
    logPrintf("StringBuffer.deleteCharAt: index %d outside 0..%d", int(index), int(m_length - 1));
    return this;
  }
  return delete_(index, index + 1);
}

StringBuffer* StringBuffer::reverse() {
  jint n = m_length;
  if (n < 2) return this;
  // Starts at the innermost pair and works outwards. Five units swap 1 with 3, then 0 with 4, and
  // the middle one stays; four units swap 1 with 2, then 0 with 3.
  for (jint j = (n - 2) / 2; j >= 0; --j) {
    jchar t = m_chars[j];
    m_chars[j] = m_chars[n - 1 - j];
    m_chars[n - 1 - j] = t;
  }
  return this;
}

// ------------------------------------------------------- inserts, appends

StringBuffer* StringBuffer::insertLatin1(jint offset, const char* text, jint count) {
  if (count <= 0 || !checkOffset("insert", offset)) return this;
  // text is read after this possible growth, so it must not lie in movable memory. The callers
  // pass literals, stack buffers or copies.
  if (!openGap(offset, count)) return this;
  // The cast through uint8_t stops sign extension: byte 0xE9 becomes unit 0x00E9, not 0xFFE9.
  for (jint i = 0; i < count; ++i) m_chars[offset + i] = jchar(uint8_t(text[i]));
  terminate(m_length + count);
  return this;
}

StringBuffer* StringBuffer::insertString(jint offset, String* str) {
  if (isNullRef(str)) return insertLatin1(offset, "null", 4);
  jint count = str->length();
  if (count == 0 || !checkOffset("insert", offset)) return this;
  if (!openGap(offset, count)) return this;
  // The String's units are read after the growth, which may have moved them.
  {
    memcpy(m_chars + offset, str->units(), size_t(count) * 2);
  }
  terminate(m_length + count);
  return this;
}

StringBuffer* StringBuffer::insertObject(jint offset, Object* obj) {
  if (isNullRef(obj)) return insertLatin1(offset, "null", 4);
  // A null result from toString also ends up as "null", through the test in insertString.
  return insertString(offset, obj->toString());
}

StringBuffer* StringBuffer::insertBoolean(jint offset, jboolean b) {
  return b == 1 ? insertLatin1(offset, "true", 4) : insertLatin1(offset, "false", 5);
}

StringBuffer* StringBuffer::insertChar(jint offset, jchar c) {
  if (!checkOffset("insert", offset) || !openGap(offset, 1)) return this;
  m_chars[offset] = c;
  terminate(m_length + 1);
  return this;
}

StringBuffer* StringBuffer::insertInt(jint offset, jint i) {
  // The longest value, -2147483648, takes 11 characters and the terminator.
  char buf[16];
  int n = snprintf(buf, sizeof buf, "%d", int(i));
  return insertLatin1(offset, buf, n);
}

StringBuffer* StringBuffer::insertLong(jint offset, jlong l) {
  // The longest value takes 20 characters, sign included, and the terminator.
  char buf[24];
  int n = snprintf(buf, sizeof buf, "%" PRId64, int64_t(l));
  return insertLatin1(offset, buf, n);
}

StringBuffer* StringBuffer::insertFloat(jint offset, jfloat f) { return insertDouble(offset, jdouble(f)); }

StringBuffer* StringBuffer::insertDouble(jint offset, jdouble d) {
  // "%f" in the C locale whatever the process locale is.
  char buf[kNumberTextSize];
  int n = formatFixed(buf, d);
  return insertLatin1(offset, buf, n);
}

StringBuffer* StringBuffer::insertCString(jint offset, const char* text) {
  if (!text) {
    reportNullPointer();
    return this;
  }
  size_t n = strlen(text);
  // Tested before the conversion to jint below, which a larger size would not fit.
  if (n > size_t(kMaxCapacity)) {
    logPrintf("StringBuffer.insert: text of %zu bytes is too long", n);
    return this;
  }
  // A text inside a movable buffer could move with a growth.
  std::string copy;
  if (inDataHeap(text)) {
    // copy is declared outside this block so that its bytes last until the insert is done.
    copy.assign(text, n);
    text = copy.data();
  }
  return insertLatin1(offset, text, jint(n));
}

// -------------------------------------------------------------- scratch

StringBuffer* getScratchStringBuffer() {
  Application* app = getApplication();
  if (!app) return nullptr;
  // Two threads asking first must not both make one.
  static plat::CriticalSection lock;
  plat::Lock held(lock);
  if (!app->m_stringBuffer) {
    StringBuffer* sb = newObject<StringBuffer>(StringBuffer::kClassId);
    if (!sb) return nullptr;
    // Initialised before it is stored in the Application, so no other caller gets a buffer without
    // its capacity. The lock covers the creation only, not later use.
    sb->initWithCapacity(StringBuffer::kScratchCapacity);
    app->m_stringBuffer = sb;
  }
  return static_cast<StringBuffer*>(app->m_stringBuffer);
}
