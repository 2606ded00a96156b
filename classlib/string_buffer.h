// StringBuffer (class id 3): the growable text buffer. Translated code
// builds every concatenation with one: new StringBuffer (capacity 16), a
// chain of appends, then toString (slot 3).
//
// m_chars holds m_capacity units (null while the capacity is 0). A capacity
// of up to 32 units uses m_inline inside the object, so the usual
// concatenation (16 units, grown once to 32) needs no buffer of its own; a
// larger one is a data-heap buffer whose owner is the m_chars field.
// m_chars is not a reference field. The unit at m_length is always a zero
// unit once there are units. Growth takes max(units needed, 2 x capacity)
// and copies the old capacity; the capacities are the same wherever the
// units live.
//
// A StringBuffer is used by one thread at a time. Bad offsets and indices
// never reach outside the buffer: they are logged and the operation does
// nothing (charAt gives 0).
#pragma once
#include "classlib/string.h"
#include "runtime/array.h"
#include "runtime/object.h"
#include "runtime/object_manager.h"

class StringBuffer : public Object {
 public:
  static constexpr jint kClassId = kClass_StringBuffer;
  static constexpr jint kDefaultCapacity = 16;
  // Units held inside the object.
  static constexpr jint kInlineUnits = 32;
  // The Application's scratch buffer starts with this capacity.
  static constexpr jint kScratchCapacity = 256;
  // The most units a buffer may hold (the data heap's blocks are sized in
  // 32-bit words).
  static constexpr jint kMaxCapacity = 0x3FFFFFF0;

  ~StringBuffer() override;      // slot 0: gives a data-heap buffer back
  String* toString() override;  // slot 3: a new String of the content

  jchar* m_chars;  // m_inline, a data-heap buffer, or null
  jint m_capacity;
  jint m_length;
  jchar m_inline[kInlineUnits];

  static Object* initHeader(void* block);

  // ------------------------------------------------------ construction
  void init();  // StringBuffer(): capacity 16
  // A negative capacity is logged and taken as 0.
  void initWithCapacity(jint capacity);
  // Capacity length + 1 with the String's units; a null String is logged
  // and gives an empty buffer of capacity 16.
  void initFromString(String* str);

  // ------------------------------------------------------------ access
  jint length() const { return m_length; }
  jint capacity() const { return m_capacity; }
  // Whether the units lie inside the object (or there are none).
  bool isInline() const { return m_chars == nullptr || m_chars == m_inline; }
  // Outside 0..length-1: logs "charAt OOB" and the trace, gives 0.
  jchar charAt(jint index);
  // Outside 0..length-1: logs "setCharAt OOB" and the trace, stores nothing.
  void setCharAt(jint index, jchar ch);
  void getChars(jint srcBegin, jint srcEnd, CharArray* dst, jint dstBegin);

  // --------------------------------------------------- length, content
  void ensureCapacity(jint minimumCapacity);
  // Units between the old and a larger new length become zero units; the
  // unit at newLength is always a zero unit (the buffer grows when
  // newLength reaches the capacity). A negative length is logged, ignored.
  void setLength(jint newLength);
  // The core of every insert and append: count units at offset (0 to
  // length). The units may lie anywhere, this buffer included.
  StringBuffer* insertChars(jint offset, const jchar* units, jint count);
  // delete(start, end): end is limited to the length; start outside
  // 0..length or past end is logged and nothing changes.
  StringBuffer* delete_(jint start, jint end);
  StringBuffer* deleteCharAt(jint index);
  StringBuffer* reverse();

  // ------------------------------------------------- inserts, appends
  // A null String or Object gives "null"; a boolean gives "true" only for
  // the value 1; numbers as "%d", the full signed decimal, "%f" and "%lf".
  StringBuffer* insertString(jint offset, String* str);
  StringBuffer* appendString(String* str);
  StringBuffer* insertObject(jint offset, Object* obj);
  StringBuffer* appendObject(Object* obj) { return insertObject(m_length, obj); }
  StringBuffer* insertBoolean(jint offset, jboolean b);
  StringBuffer* appendBoolean(jboolean b) { return insertBoolean(m_length, b); }
  StringBuffer* insertChar(jint offset, jchar c);
  StringBuffer* appendChar(jchar c) {
    if (int64_t(m_length) + 1 < m_capacity) {
      m_chars[m_length++] = c;
      m_chars[m_length] = 0;
      return this;
    }
    return insertChar(m_length, c);
  }
  StringBuffer* insertInt(jint offset, jint i);
  StringBuffer* appendInt(jint i) { return insertInt(m_length, i); }
  StringBuffer* insertLong(jint offset, jlong l);
  StringBuffer* appendLong(jlong l) { return insertLong(m_length, l); }
  StringBuffer* insertFloat(jint offset, jfloat f);
  StringBuffer* appendFloat(jfloat f) { return insertFloat(m_length, f); }
  StringBuffer* insertDouble(jint offset, jdouble d);
  StringBuffer* appendDouble(jdouble d) { return insertDouble(m_length, d); }
  // A zero-terminated 8-bit text, one byte (0-255) per unit.
  StringBuffer* insertCString(jint offset, const char* text);

 private:
  // Capacity of at least needed units (max(needed, 2 x capacity)); false,
  // logged, when the memory cannot be had.
  bool grow(int64_t needed);
  // Room for count units at offset: grows when needed and moves the tail
  // up. false when refused (logged).
  bool openGap(jint offset, jint count);
  bool checkOffset(const char* what, jint offset) const;
  // Gives a data-heap buffer back and leaves no units.
  void releaseBuffer();
  // Sets the length after the content is in place and writes the zero
  // unit (the capacity is known to exceed newLength).
  void terminate(jint newLength);
  StringBuffer* insertLatin1(jint offset, const char* text, jint count);
};

// Appending a short String that fits needs no gap, no growth and nothing
// that can move: that case is done here, every other one by insertString.
inline StringBuffer* StringBuffer::appendString(String* str) {
  if (!isNullRef(str) && str->isInline()) {
    jint count = str->length();
    if (int64_t(m_length) + count < m_capacity) {
      const jchar* src = str->units();
      jchar* dst = m_chars + m_length;
      for (jint i = 0; i < count; ++i) dst[i] = src[i];
      m_length += count;
      m_chars[m_length] = 0;
      return this;
    }
  }
  return insertString(m_length, str);
}

// The Application's shared scratch StringBuffer (Application::m_stringBuffer,
// a collector root): made on first use with capacity 256 and kept for the
// life of the Application; null without one. Whoever uses it resets its
// length first and must not share it between threads.
StringBuffer* getScratchStringBuffer();
