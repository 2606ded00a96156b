// String (class id 2): the immutable UTF-16 text of the whole system.
//
// A String holds m_count units, the last of which is always a zero unit
// (so length() is m_count - 1). Texts of up to 14 units live in m_inline
// inside the object; longer ones in a data-heap buffer whose owner is the
// m_chars field, so compaction can move it and rewrite m_chars. The buffer
// is not a reference field: the collector never follows m_chars.
//
// Creation: translated code allocates with newObject<String>, then calls
// one filler (an init... member). Runtime code uses the new... creators,
// which do both. A String is filled once and never changes afterwards.
//
// Raw pointers into a String's units (units(), m_chars) are valid only
// until the next allocation: a data-heap buffer can move then. Copy out
// what must be kept, or read the units again through the String.
#pragma once
#include <cstddef>
#include <string>

#include "classlib/string_codec.h"
#include "runtime/array.h"
#include "runtime/memory_manager.h"
#include "runtime/object.h"
#include "runtime/object_manager.h"

class StringBuffer;

// Holds the process data heap's lock, so that no other thread can compact
// the heap (and move a buffer) while raw element pointers are in use. Take
// it around a copy, never around an allocation.
class DataHeapPin {
 public:
  DataHeapPin() : DataHeapPin(true) {}
  // engage false: nothing is held (no data-heap buffer is involved).
  explicit DataHeapPin(bool engage) : m_heap(engage ? MemoryManager::processDataHeap() : nullptr) {
    if (m_heap) m_heap->lock().enter();
  }
  ~DataHeapPin() {
    if (m_heap) m_heap->lock().leave();
  }
  DataHeapPin(const DataHeapPin&) = delete;
  DataHeapPin& operator=(const DataHeapPin&) = delete;

 private:
  MemoryManager* m_heap;
};

class String : public Object {
 public:
  static constexpr jint kClassId = kClass_String;
  // The inline area: 16 units, enough for 14 characters and the zero unit.
  static constexpr jint kInlineUnits = 16;
  static constexpr jint kMaxInlineLength = 14;

  ~String() override;                       // slot 0: gives a data-heap buffer back
  jboolean equals(Object* other) override;  // slot 1
  String* toString() override;              // slot 3: this
  jint hashCode() override;                 // slot 4

  jchar m_inline[kInlineUnits];
  jchar* m_chars;  // m_inline or a data-heap buffer; null until filled
  jint m_count;    // units held, the zero unit included

  // ------------------------------------------------------------ access
  jint length() const { return m_count > 0 ? m_count - 1 : 0; }
  // The units (the zero unit follows the last one); see the note above.
  const jchar* units() const { return m_chars ? m_chars : m_inline; }
  // The unit at index; index length() gives the zero unit. Any other index
  // raises java_lang_ArrayIndexOutOfBoundsException (pending) and gives 0.
  jchar charAt(jint index) const;
  // Whether the units lie in m_inline (no data-heap buffer).
  bool isInline() const { return m_chars == nullptr || m_chars == m_inline; }

  // The header initialiser: a zeroed block becomes an empty, unfilled String.
  static Object* initHeader(void* block);

  // ------------------------------------------------- constructor bodies
  // A null array is logged as a failed null check and gives the empty text.
  // A range outside the array is logged and limited to the array.
  void initEmpty();
  void initFromChars(CharArray* value);
  void initFromCharsRange(CharArray* value, jint offset, jint count);
  void initFromBytes(ByteArray* bytes);                          // ISO-8859-1
  void initFromBytesRange(ByteArray* bytes, jint off, jint len);  // ISO-8859-1
  void initFromBytesEncoding(ByteArray* bytes, String* enc);
  void initFromBytesRangeEncoding(ByteArray* bytes, jint off, jint len, String* enc);
  void initFromStringBuffer(StringBuffer* buffer);
  void initFromString(String* other);
  // A zero-terminated 8-bit text, one byte (0-255) per unit.
  void initFromCString(const char* text);
  // A zero-terminated UTF-16 text.
  void initFromWideCString(const jchar* text);

  // ---------------------------------------------------- internal fillers
  // Each applies the storage rule and writes the zero unit.
  void assignChars(CharArray* value, jint offset, jint count);
  void assignLatin1(ByteArray* bytes, jint offset, jint count);
  void assignUnits(const jchar* units, jint offset, jint count);
  void assignUnitsLength(const jchar* units, jint length);
  void assignUtf8(ByteArray* bytes, jint offset, jint count);
  void assignSjis(ByteArray* bytes, jint offset, jint count);
  // By encoding name: null ISO-8859-1; "UTF-8"/"UTF8" (ASCII case ignored)
  // UTF-8; "ISO-8859-1" ISO-8859-1; "SJIS" Shift-JIS; any other name
  // ISO-8859-1.
  void assignBytesEncoding(ByteArray* bytes, jint offset, jint count, String* enc);
  // Units [offset, offset + count) of another String (read after this
  // String's storage is allocated, so a moved buffer is followed).
  void assignFromString(const String* source, jint offset, jint count);

  // ------------------------------------------- creators for runtime code
  // Each gives null when the object heap is exhausted.
  static String* newFromCString(const char* text);  // 8-bit, zero-terminated
  static String* newFromWideCString(const jchar* text);
  static String* newFromLatin1(const char* bytes, jint count);
  // UTF-8 bytes decoded as the encoding filler does (no range over-read).
  static String* newFromUtf8(const char* bytes, jint count);
  static String* newFromUnits(const jchar* units, jint count);

  // ----------------------------------------------------------- queries
  // Unsigned unit comparison over min(m_count) units, the zero units
  // included; at the first difference this unit minus other unit, else the
  // count difference ("ab" against "abc" gives -99).
  jint compareTo(String* other);
  jboolean equalsIgnoreCase(String* other);
  jboolean regionMatches(jboolean ignoreCase, jint toffset, String* other, jint ooffset, jint len);
  jboolean startsWith(String* prefix);
  jboolean startsWithFrom(String* prefix, jint toffset);
  jboolean endsWith(String* suffix);
  jint indexOfChar(jint ch) { return indexOfCharFrom(ch, 0); }
  jint indexOfCharFrom(jint ch, jint fromIndex);
  // These scan from index length (the zero unit) down.
  jint lastIndexOfChar(jint ch);
  jint lastIndexOfCharFrom(jint ch, jint fromIndex);
  jint indexOfStringFrom(String* str, jint fromIndex);
  jint indexOfString(String* str) { return indexOfStringFrom(str, 0); }

  // --------------------------------------------------- derived Strings
  // Indices outside 0 <= begin <= end <= length are logged and limited.
  String* substring(jint beginIndex, jint endIndex);
  String* substringFrom(jint beginIndex);
  String* concat(String* str);
  String* replace(jchar oldChar, jchar newChar);
  String* toLowerCase();  // ASCII only, always a new String
  String* toUpperCase();
  String* trim();

  // ------------------------------------------------------- conversions
  ByteArray* getBytes();  // each unit's low 8 bits
  // "UTF8"/"UTF-8" (ASCII case ignored): getBytesUtf8; any other name: null.
  ByteArray* getBytesEncoding(String* enc);
  ByteArray* getBytesUtf8();
  // A range outside the String or dst is logged and nothing is copied.
  void getChars(jint srcBegin, jint srcEnd, CharArray* dst, jint dstBegin);
  CharArray* toCharArray();
  static String* valueOfInt(jint i);        // "%d"
  static String* valueOfLong(jlong l);      // full signed decimal
  static String* valueOfFloat(jfloat f);    // "%f" of the value widened
  static String* valueOfDouble(jdouble d);  // "%f"
  static String* valueOfBoolean(jboolean b);

  // ------------------------------------------------ runtime operations
  // An owned 8-bit copy: each unit's low 8 bits (for number parsing and
  // other C library calls). A null String logs the failed null check and
  // gives the empty text.
  static std::string toCString(const String* s);
  // The same for paths and host names: false (out cleared) when s is null
  // or holds a unit above 0xFF or a zero unit, which the narrowing would
  // turn into a different name.
  static bool toCStringStrict(const String* s, std::string* out);
  // 1 when the units equal the text's bytes (0-255) one for one and the
  // lengths agree, else 0 (also for a null String or text).
  static jint equalsCString(const String* s, const char* text);
  // The same with 'A'-'Z' folded to 'a'-'z' on both sides.
  static jint equalsIgnoreCaseCString(const String* s, const char* text);
  // The units as a C++ string (tests and diagnostics).
  static std::u16string toUnits(const String* s);

 private:
  // Storage for n units and the zero unit by the storage rule; m_count set,
  // unit n zeroed. A request that cannot be served is logged and leaves the
  // empty text (false). Frees any earlier data-heap buffer. A new buffer has
  // no owner until recordOwner: nothing can move it while it is filled.
  bool reserveUnits(int64_t n);
  // Records m_chars as the owner of a data-heap buffer.
  void recordOwner();
  // Records the owner when a filler is done with the new buffer.
  struct OwnerOnExit {
    String* string;
    ~OwnerOnExit() { string->recordOwner(); }
  };
  void releaseStorage();
  void fillEncoded(ByteArray* bytes, jint offset, jint count, TextEncoding encoding);
  // A new String of count bytes decoded in the encoding (newFromLatin1,
  // newFromUtf8).
  static String* newDecoded(TextEncoding encoding, const char* bytes, jint count);
  // A new String made by reserve + copy of units [begin, end) of this.
  String* copyRange(jint begin, jint end);
};
