/*
 * Checks the immutable UTF-16 String: where its units live, how it is searched and compared, which
 * calls build new Strings, how bytes are decoded and encoded, and how the runtime uses it. A
 * String stores its text with a trailing zero unit, and m_count includes that unit while length()
 * does not; several results below, such as hash and comparison, depend on it. Short texts stay
 * inside the object, longer ones in a data-heap buffer that records the address of the m_chars
 * field, so compaction can move it. The suite names are aliases of one fixture, which supplies the
 * runtime, the log capture and the text helpers.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <memory>
#include <thread>

#include "classlib/string_codec.h"
#include "platform/region.h"
#include "runtime/heap_walker.h"
#include "string_fixture.h"

namespace {

using StringStorageTest = StringTest;
using StringQueryTest = StringTest;
using StringDerivedTest = StringTest;
using StringCodecTest = StringTest;
using StringRuntimeTest = StringTest;

// The owner word of the data-heap block whose payload is p (0 when none).
uint32_t ownerOf(const MemoryManager& heap, const void* p) {
  // A block's payload lies headerSize() bytes after its start, so that sum is compared with p.
  // Blocks whose size word is not negative are skipped.
  for (const auto& v : heapBlocks(heap))
    if (v.sizeWord < 0 && v.block + heap.headerSize() == p) return v.word1;
  // 0 can't equal the address of a field, so a missing block fails the owner checks.
  return 0;
}

// ------------------------------------------------------------------ storage

TEST_F(StringStorageTest, FourteenUnitsInlineFifteenInADataHeapBufferOwnedByTheField) {
  MemoryManager* data = MemoryManager::processDataHeap();
  String* inlined = str("fourteen units");  // 14
  ASSERT_NE(inlined, nullptr);
  EXPECT_EQ(inlined->length(), 14);
  // 14 units and the zero unit: the longest text that stays inside the object.
  EXPECT_EQ(inlined->m_count, 15);
  EXPECT_EQ(inlined->m_chars, inlined->m_inline);
  EXPECT_EQ(inlined->m_chars[14], 0);

  String* heaped = str("fifteen units!!");  // 15
  ASSERT_NE(heaped, nullptr);
  EXPECT_EQ(heaped->m_count, 16);
  ASSERT_NE(heaped->m_chars, heaped->m_inline);
  ASSERT_TRUE(data->contains(heaped->m_chars));
  // 16 units of 2 bytes each, the zero unit included.
  EXPECT_EQ(data->blockSize(heaped->m_chars), 32) << "16 units";
  // The recorded owner is the field's address, which is what lets the heap correct m_chars when it
  // moves the buffer.
  EXPECT_EQ(ownerOf(*data, heaped->m_chars), addressWord(&heaped->m_chars));
  EXPECT_EQ(heaped->m_chars[15], 0);
  EXPECT_EQ(u(heaped), a("fifteen units!!"));

  String* empty = str("");
  // An empty text still has its zero unit, so the count is never 0 after a filler has run.
  EXPECT_EQ(empty->m_count, 1);
  EXPECT_EQ(empty->length(), 0);
  EXPECT_EQ(empty->m_chars[0], 0);
}

TEST_F(StringStorageTest, DestructorGivesTheBufferBack) {
  MemoryManager* data = MemoryManager::processDataHeap();
  // Built by hand outside the object list, so the collector never sees it.
  void* block = plat::lowCalloc(1, sizeof(String));
  ASSERT_NE(block, nullptr);
  // The raw block gets its object header here; the filler below expects a set-up object.
  auto* s = static_cast<String*>(String::initHeader(block));
  // Read before the filler runs, so the difference is this String's buffer alone.
  int32_t before = data->heapUsed();
  s->initFromCString("a text that needs a buffer");
  EXPECT_GT(data->heapUsed(), before);
  // Releases the data-heap buffer but not the object's block, which came from lowCalloc and goes
  // back through lowFree.
  s->~String();
  EXPECT_EQ(data->heapUsed(), before);
  EXPECT_EQ(s->m_chars, nullptr);
  plat::lowFree(block);
}

TEST_F(StringStorageTest, BuffersFollowDataHeapCompaction) {
  MemoryManager* data = MemoryManager::processDataHeap();
  // 16384 ints of 4 bytes: large enough that few pairs fill the heap.
  constexpr jint kFillerInts = 16384;  // 64 KB
  constexpr jint kSlots = 256;
  // Holders on the stack keep everything reachable while the heap is full.
  ObjectArray* fillers = ObjectArray::create(0, kSlots);
  ObjectArray* strings = ObjectArray::create(0, kSlots);
  ASSERT_NE(fillers, nullptr);
  ASSERT_NE(strings, nullptr);
  // Filler, String, filler, String, ... until the data heap is full.
  jint n = 0;
  while (n < kSlots) {
    IntArray* filler = IntArray::create(kFillerInts);
    ASSERT_NE(filler, nullptr);
    fillers->set(n, filler);
    char text[32];
    // Ten characters and five digits make 15 units, the shortest text that needs a buffer, and the
    // number lets each String be recognised after the move.
    snprintf(text, sizeof text, "compacted-%05d", int(n));  // 15 units
    String* s = str(text);
    ASSERT_NE(s, nullptr);
    strings->set(n, s);
    ++n;
    // A full data heap doesn't make the allocation fail: the buffer comes from elsewhere. The pair
    // that shows this is already counted in n, so the loops below include it.
    if (!data->contains(filler->m_data) || !data->contains(s->m_chars)) break;
  }
  // Enough pairs for several holes; stopping short of kSlots proves the loop ended because the
  // heap was full.
  ASSERT_GT(n, 10);
  ASSERT_LT(n, kSlots) << "the data heap must fill up";
  // Free every filler buffer: 64 KB holes with a String buffer between
  // each pair.
  std::vector<const void*> before;
  for (jint i = 0; i < n; ++i) {
    auto* f = static_cast<IntArray*>(fillers->get(i));
    // Asked before the buffer is freed, since afterwards the address no longer belongs to the
    // array.
    bool inHeap = data->contains(f->m_data);
    int freed = freeBuffer(f->m_data);
    if (inHeap) {
      EXPECT_EQ(freed, 1);
    }
    // The array must not keep a pointer to the freed buffer, or a later release or read would use
    // it again.
    f->m_data = nullptr;
    f->m_length = 0;
    // Plain addresses, recorded for comparison and never read through.
    before.push_back(static_cast<String*>(strings->get(i))->m_chars);
  }
  // Twice a hole: no free block fits, so the heap compacts.
  IntArray* big = IntArray::create(2 * kFillerInts);
  ASSERT_NE(big, nullptr);
  // 128 KB can't fit in any one 64 KB hole, so landing in the data heap means the holes were
  // joined.
  EXPECT_TRUE(data->contains(big->m_data));
  int moved = 0;
  for (jint i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    auto* s = static_cast<String*>(strings->get(i));
    // Counts rather than requires a move for each String: buffers at the start of the heap, or
    // outside it, may stay where they are.
    if (s->m_chars != before[size_t(i)]) ++moved;
    char text[32];
    snprintf(text, sizeof text, "compacted-%05d", int(i));
    EXPECT_EQ(u(s), a(text));
    if (data->contains(s->m_chars)) {
      // After a move the owner word must still name the field, or the next compaction could not
      // correct it.
      EXPECT_EQ(ownerOf(*data, s->m_chars), addressWord(&s->m_chars));
    }
  }
  EXPECT_GE(moved, 1) << "compaction must have moved a String buffer";
  // Checks the block chain as a whole, since the Strings alone would not show a damaged header
  // between them.
  EXPECT_TRUE(heapIsConsistent(*data));
}

TEST_F(StringStorageTest, FillersFromArraysRangesAndNulls) {
  CharArray* chars = CharArray::create(4);
  for (jint i = 0; i < 4; ++i) chars->elements()[i] = jchar('w' + i);  // wxyz
  String* s = newObject<String>(String::kClassId);
  s->initFromChars(chars);
  EXPECT_EQ(u(s), a("wxyz"));
  s = newObject<String>(String::kClassId);
  // The arguments are start and count, not start and end: two units from index 1.
  s->initFromCharsRange(chars, 1, 2);
  EXPECT_EQ(u(s), a("xy"));

  ByteArray* b = bytes({0x41, 0xE9, 0x42});
  s = newObject<String>(String::kClassId);
  s->initFromBytes(b);
  EXPECT_EQ(u(s), (std::u16string{u'A', u'\u00E9', u'B'})) << "bytes are unsigned";

  // A range past the array is limited to it and logged.
  s = newObject<String>(String::kClassId);
  // Only index 2 of the requested 2 to 6 exists in the three bytes, so one byte is taken.
  s->initFromBytesRange(b, 2, 5);
  EXPECT_EQ(u(s), a("B"));
  EXPECT_TRUE(log.contains("String: range 2+5 outside a source of 3"));
  s = newObject<String>(String::kClassId);
  // The range covers -1 and 0. Its part before the array is cut off, not shifted, so a single byte
  // remains.
  s->initFromBytesRange(b, -1, 2);
  EXPECT_EQ(u(s), a("A"));

  // A null array is a failed null check and gives the empty text.
  log.clear();
  s = newObject<String>(String::kClassId);
  s->initFromBytes(nullptr);
  // The text is empty but valid: the count of 1 is the zero unit.
  EXPECT_EQ(s->m_count, 1);
  EXPECT_TRUE(log.contains("NullPointer"));

  StringBuffer* sb = newObject<StringBuffer>(StringBuffer::kClassId);
  sb->init();
  sb->appendString(str("from a buffer of more than fourteen"));
  s = newObject<String>(String::kClassId);
  s->initFromStringBuffer(sb);
  EXPECT_EQ(u(s), a("from a buffer of more than fourteen"));
  String* copy = newObject<String>(String::kClassId);
  copy->initFromString(s);
  EXPECT_EQ(u(copy), u(s));
  // Copying a String duplicates the units; the two never share a buffer, so each can release its
  // own.
  EXPECT_NE(copy->m_chars, s->m_chars);

  // The zero unit ends the source and isn't part of the text.
  const jchar wideText[] = {0x263A, 'x', 0};
  EXPECT_EQ(u(String::newFromWideCString(wideText)), (std::u16string{u'\u263A', u'x'}));
}

// ------------------------------------------------------------------ queries

TEST_F(StringQueryTest, HashIncludesTheZeroUnit) {
  EXPECT_EQ(str("")->hashCode(), 0);
  // 'a' is 97, and the zero unit adds one more round: 97 * 31 + 0 = 3007.
  EXPECT_EQ(str("a")->hashCode(), 3007);
  // The usual hash of the three units is 96354; the extra round multiplies it by 31.
  EXPECT_EQ(str("abc")->hashCode(), 2986974);
  // A long text wraps in 32 bits and gives the same value from either
  // storage.
  const char* text = "the quick brown fox jumps over the lazy dog";
  // Unsigned, so that overflow wraps by definition.
  uint32_t h = 0;
  for (const char* p = text; *p; ++p) h = 31u * h + uint8_t(*p);
  // The round for the zero unit: a multiplication with nothing added.
  h *= 31u;
  EXPECT_EQ(str(text)->hashCode(), jint(h));
}

TEST_F(StringQueryTest, CompareToCountsTheZeroUnit) {
  struct Case {
    std::u16string a, b;
    jint expected;
  };
  // Where one text ends first, its zero unit is compared with the other's next unit: "ab" against
  // "abc" gives 0 - 99. The difference is not a length difference, and units count as unsigned, so
  // 0xFFFF is the largest.
  const Case cases[] = {
      {u"ab", u"abc", -99}, {u"abc", u"abd", -1}, {u"abc", u"abc", 0}, {u"abc", u"ab", 99},
      {u"", u"", 0},        {u"\uFFFF", u"a", 0xFFFF - 'a'},            {u"a", u"", 'a'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a.begin(), c.a.end()) + " vs " + std::string(c.b.begin(), c.b.end()));
    EXPECT_EQ(wide(c.a)->compareTo(wide(c.b)), c.expected);
  }
}

TEST_F(StringQueryTest, EqualityPlainAndIgnoringAsciiCase) {
  String* abc = str("abc");
  EXPECT_TRUE(abc->equals(str("abc")));
  EXPECT_TRUE(abc->equals(abc));
  EXPECT_FALSE(abc->equals(str("abd")));
  EXPECT_FALSE(abc->equals(nullptr));
  // An object of another class is unequal rather than an error.
  EXPECT_FALSE(abc->equals(newObject<Object>(kClass_Object)));
  EXPECT_TRUE(str("ABC")->equalsIgnoreCase(abc));
  // A prefix is not enough: the lengths must match as well.
  EXPECT_FALSE(str("AB")->equalsIgnoreCase(str("ABC")));
  EXPECT_FALSE(abc->equalsIgnoreCase(nullptr));
  // Only ASCII letters fold.
  EXPECT_FALSE(wide(u"\u00C9")->equalsIgnoreCase(wide(u"\u00E9")));
}

TEST_F(StringQueryTest, CharAtReadsUpToTheZeroUnitAndRaisesBeyond) {
  String* s = str("ab");
  EXPECT_EQ(s->charAt(1), 'b');
  EXPECT_EQ(s->charAt(2), 0) << "the zero unit";
  // Reading at the length raises nothing, unlike a Java charAt; the exception starts one index
  // further.
  EXPECT_EQ(takePending(), -1);
  EXPECT_EQ(s->charAt(3), 0);
  // takePending also clears the exception, so the check for -1 below can't see this one.
  EXPECT_EQ(takePending(), kClass_java_lang_ArrayIndexOutOfBoundsException);
  EXPECT_EQ(s->charAt(-1), 0);
  EXPECT_EQ(takePending(), kClass_java_lang_ArrayIndexOutOfBoundsException);
}

TEST_F(StringQueryTest, IndexSearches) {
  String* s = str("hello world");  // length 11
  EXPECT_EQ(s->indexOfCharFrom('o', -5), 4) << "a negative start is 0";
  EXPECT_EQ(s->indexOfCharFrom('o', 5), 7);
  // A start at the length finds nothing, although the zero unit lies there.
  EXPECT_EQ(s->indexOfCharFrom('d', 11), -1);
  EXPECT_EQ(s->indexOfChar('z'), -1);
  // Cut to 16 bits, this value would be 'h' and would match at 0.
  EXPECT_EQ(s->indexOfChar('h' + 0x10000), -1) << "no unit is above 0xFFFF";
  EXPECT_EQ(s->lastIndexOfChar('o'), 7);
  // The backward search starts at the zero unit, so looking for 0 gives the length.
  EXPECT_EQ(s->lastIndexOfChar(0), 11) << "the zero unit is found";
  // The start is where the backward search begins: from 6 it passes 'w' and the space and stops at
  // 4. A start past the end is limited, a negative one finds nothing.
  EXPECT_EQ(s->lastIndexOfCharFrom('o', 6), 4);
  EXPECT_EQ(s->lastIndexOfCharFrom('o', 1000), 7);
  EXPECT_EQ(s->lastIndexOfCharFrom('h', -1), -1);

  struct Case {
    const char* needle;
    jint from;
    jint expected;
  };
  // Negative starts count as 0, even INT_MIN. An empty needle is found at its start, up to and
  // including the length 11; 12 is past it. The last two rows end exactly at the final unit.
  const Case cases[] = {
      {"world", 0, 6}, {"world", 6, 6},  {"world", 7, -1}, {"o", -3, 4},     {"lo w", INT_MIN, 3},
      {"", 4, 4},      {"", -2, 0},      {"", 11, 11},     {"", 12, -1},     {"hello world!", 0, -1},
      {"d", 10, 10},   {"ld", 9, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.needle) + " from " + std::to_string(c.from));
    EXPECT_EQ(s->indexOfStringFrom(str(c.needle), c.from), c.expected);
  }
  EXPECT_EQ(s->indexOfString(str("o w")), 4);
  // A null needle gives -1 and a logged null check, not an exception that stops the test.
  EXPECT_EQ(s->indexOfString(nullptr), -1);
  EXPECT_TRUE(log.contains("NullPointer"));
}

TEST_F(StringQueryTest, PrefixesSuffixesAndRegions) {
  String* s = str("prefix-body-suffix");
  EXPECT_TRUE(s->startsWith(str("prefix")));
  EXPECT_TRUE(s->startsWith(str("")));
  EXPECT_FALSE(s->startsWith(str("prefix-body-suffix!")));
  EXPECT_FALSE(s->startsWith(nullptr));
  // "body" begins at 7, behind "prefix-".
  EXPECT_TRUE(s->startsWithFrom(str("body"), 7));
  EXPECT_FALSE(s->startsWithFrom(str("body"), -1));
  EXPECT_FALSE(s->startsWithFrom(str(""), 19)) << "past the length";
  // The text has 18 units, so an empty prefix still matches at its very end.
  EXPECT_TRUE(s->startsWithFrom(str(""), 18));
  // 12 + 7 = 19 is one more than the length, though the first six units agree.
  EXPECT_FALSE(s->startsWithFrom(str("suffix!"), 12)) << "does not fit";
  EXPECT_TRUE(s->endsWith(str("suffix")));
  EXPECT_TRUE(s->endsWith(str("")));
  EXPECT_FALSE(s->endsWith(str("prefix")));
  EXPECT_FALSE(s->endsWith(nullptr));
  // A suffix longer than the text would need a negative start and is refused.
  EXPECT_FALSE(str("ab")->endsWith(str("xab")));

  String* abc = str("abc");
  // The first argument turns on case folding, then come this text's offset, the other text, its
  // offset and the length. Here "bc" is compared with "bc".
  EXPECT_TRUE(abc->regionMatches(0, 1, str("xbc"), 1, 2));
  EXPECT_FALSE(abc->regionMatches(0, 0, str("ABC"), 0, 3));
  EXPECT_TRUE(abc->regionMatches(1, 0, str("ABC"), 0, 3));
  // The counts include the zero unit: a region may end on it.
  EXPECT_TRUE(abc->regionMatches(0, 2, str("c"), 0, 2));
  // Offset 2 and length 3 reach past the zero unit of "abc", and length 3 also exceeds the two
  // units stored for "c".
  EXPECT_FALSE(abc->regionMatches(0, 2, str("c"), 0, 3));
  EXPECT_FALSE(abc->regionMatches(0, -1, abc, 0, 1));
  EXPECT_FALSE(abc->regionMatches(0, 0, abc, -1, 1));
  // An empty region matches even when both offsets stand on the zero unit.
  EXPECT_TRUE(abc->regionMatches(0, 3, abc, 3, 0));
}

// ------------------------------------------------------------ derived texts

TEST_F(StringDerivedTest, SubstringConcatReplace) {
  String* s = str("abcdef");
  EXPECT_EQ(u(s->substring(1, 4)), a("bcd"));
  EXPECT_EQ(u(s->substringFrom(4)), a("ef"));
  EXPECT_EQ(u(s->substring(6, 6)), a(""));
  // Even the full range gives a new object, so callers can't use identity to detect an unchanged
  // text.
  EXPECT_NE(s->substring(0, 6), s) << "always a new String";
  // Indices outside the String are limited and logged, never read past it.
  EXPECT_EQ(u(s->substring(4, 100)), a("ef"));
  // A negative start becomes 0 and the end stays 2; the range isn't moved.
  EXPECT_EQ(u(s->substring(-3, 2)), a("ab"));
  // A start past the end gives the empty text instead of swapping the two.
  EXPECT_EQ(u(s->substring(5, 2)), a(""));
  EXPECT_TRUE(log.contains("String.substring"));

  String* long1 = str("a longer first part, ");
  String* joined = long1->concat(str("then the rest"));
  EXPECT_EQ(u(joined), a("a longer first part, then the rest"));
  // An empty argument returns the receiver itself, unlike substring, which makes a new String.
  EXPECT_EQ(s->concat(str("")), s);

  // With nothing to change, replace returns the same object; the next line shows this also holds
  // when both characters are equal.
  EXPECT_EQ(s->replace('x', 'y'), s) << "no occurrence";
  EXPECT_EQ(s->replace('a', 'a'), s);
  String* r = str("banana")->replace('a', 'o');
  EXPECT_EQ(u(r), a("bonono"));
}

TEST_F(StringDerivedTest, CaseMappingAndTrim) {
  String* s = str("a1");
  String* upper = s->toUpperCase();
  EXPECT_EQ(u(upper), a("A1"));
  EXPECT_NE(upper, s);
  String* same = str("ABC");
  EXPECT_NE(same->toUpperCase(), same) << "a new object even when unchanged";
  // The four signs are the neighbours of the letter ranges in ASCII: '@' and '[' around the
  // capitals, '`' and '{' around the small letters. A range wrong by one would change them.
  // Letters outside ASCII stay as they are.
  EXPECT_EQ(u(wide(u"Zz\u00E9\u00C9[`{@")->toLowerCase()), std::u16string(u"zz\u00E9\u00C9[`{@"));
  EXPECT_EQ(u(wide(u"Zz\u00E9\u00C9[`{@")->toUpperCase()), std::u16string(u"ZZ\u00E9\u00C9[`{@"));

  EXPECT_EQ(u(str("  ")->trim()), a(""));
  // Cuts at both ends only; the space between x and y stays.
  EXPECT_EQ(u(str("\t x y \n")->trim()), a("x y"));
  String* plain = str("xy");
  String* trimmed = plain->trim();
  EXPECT_EQ(u(trimmed), a("xy"));
  // Like the case mappings, trim makes a new object even with nothing to cut.
  EXPECT_NE(trimmed, plain);
  // Units up to 0x20 are cut, control characters included; 0x21 is the first one kept.
  EXPECT_EQ(u(wide(u"\u0001 \u0021 \u0020")->trim()), std::u16string(u"\u0021"));
}

// ----------------------------------------------------------------- encodings

// Decodes bytes with the encoding name (null: none).
std::u16string decodeWith(const char* enc, std::initializer_list<int> values) {
  ByteArray* b = StringTest::bytes(values);
  String* s = newObject<String>(String::kClassId);
  // Takes the array's full length; a null name is passed on as a null String, to reach the default
  // encoding.
  s->initFromBytesRangeEncoding(b, 0, b->m_length, enc ? String::newFromCString(enc) : nullptr);
  return String::toUnits(s);
}

TEST_F(StringCodecTest, Utf8Decoding) {
  struct Case {
    const char* what;
    std::initializer_list<int> bytes;
    std::u16string expected;
  };
  // A byte that can't start a sequence is dropped by itself, and so is a sequence cut off by the
  // end. The marker bits of a following byte aren't checked: C3 29 gives (3 << 6) | 0x29 = 0xE9,
  // as C3 A9 would. A zero byte becomes a unit and doesn't end the text.
  const Case cases[] = {
      {"two bytes", {0xC3, 0xA9}, u"\u00E9"},
      {"three bytes", {0xE2, 0x82, 0xAC}, u"\u20AC"},
      {"stray continuation", {0x80, 0x41}, u"A"},
      {"four-byte lead", {0xF0, 0x41}, u"A"},
      {"zero byte", {0x00}, std::u16string(1, u'\0')},
      {"continuation form unchecked", {0xC3, 0x29}, u"\u00E9"},
      {"cut three-byte", {0x41, 0xE2, 0x82}, u"A"},
      {"cut two-byte", {0x41, 0xC3}, u"A"},
      {"long text", {0x4C, 0xC3, 0xA9, 0x76, 0x65, 0x6C, 0x20, 0x6E, 0x75, 0x6D, 0xC3, 0xA9, 0x72, 0x6F, 0x20, 0x32},
       u"L\u00E9vel num\u00E9ro 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(decodeWith("UTF-8", c.bytes), c.expected);
  }
}

TEST_F(StringCodecTest, ShiftJisDecodingKeepsRawCodes) {
  // The two bytes are joined as lead << 8 | trail into one unit, without mapping to Unicode.
  EXPECT_EQ(decodeWith("SJIS", {0x82, 0xA0}), std::u16string(1, char16_t(0x82A0)));
  // 0xB1 is not a lead byte, so it stands for itself.
  EXPECT_EQ(decodeWith("SJIS", {0xB1}), std::u16string(1, char16_t(0x00B1)));
  EXPECT_EQ(decodeWith("SJIS", {0x41, 0x82}), u"A") << "a lead byte cut off by the end";
  // 0xE0 leads a pair again, and 0x7F after the pair is a single byte.
  EXPECT_EQ(decodeWith("SJIS", {0xE0, 0x40, 0x7F}), (std::u16string{char16_t(0xE040), u'\u007F'}));
}

TEST_F(StringCodecTest, EncodingNames) {
  // The same two bytes tell the decoders apart: one unit from UTF-8, two from the byte-by-byte
  // one.
  const std::u16string utf8 = u"\u00E9";
  const std::u16string latin1 = u"\u00C3\u00A9";
  struct Case {
    const char* name;
    std::u16string expected;  // of the bytes C3 A9
  };
  // UTF-8 is recognised in any case shown, with or without the hyphen, but not with an underscore.
  // Other names, and null, fall back to one unit per byte without an error.
  const Case cases[] = {
      {"UTF-8", utf8}, {"utf-8", utf8},       {"Utf8", utf8},          {"UTF8", utf8},
      {nullptr, latin1}, {"ISO-8859-1", latin1}, {"iso-8859-1", latin1}, {"UNKNOWN", latin1},
      {"UTF-16", latin1}, {"utf_8", latin1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(null)");
    EXPECT_EQ(decodeWith(c.name, {0xC3, 0xA9}), c.expected);
  }
  // "SJIS" is compared exactly.
  EXPECT_EQ(decodeWith("SJIS", {0x82, 0xA0}), std::u16string(1, char16_t(0x82A0)));
  // In small letters the name is unknown, so the bytes are widened one by one.
  EXPECT_EQ(decodeWith("sjis", {0x82, 0xA0}), std::u16string(u"\u0082\u00A0"));
}

TEST_F(StringCodecTest, DecodersReadNothingPastTheRange) {
  // Exactly sized heap buffers: the address sanitizer reports any read
  // beyond them.
  struct Case {
    TextEncoding encoding;
    std::vector<uint8_t> bytes;
    std::u16string expected;
  };
  const Case cases[] = {
      {TextEncoding::kUtf8, {0xE2, 0x82}, u""},
      {TextEncoding::kUtf8, {0xE2}, u""},
      {TextEncoding::kUtf8, {0x41, 0xDF}, u"A"},
      {TextEncoding::kSjis, {0x81}, u""},
      {TextEncoding::kLatin1, {0xFF}, u"\u00FF"},
  };
  for (const Case& c : cases) {
    auto buffer = std::make_unique<uint8_t[]>(c.bytes.size());
    memcpy(buffer.get(), c.bytes.data(), c.bytes.size());
    jint count = jint(c.bytes.size());
    // Decoding takes two passes: this one measures, the next writes. They must agree, or the text
    // would be cut or its buffer overrun.
    jint n = decodedLength(c.encoding, buffer.get(), count);
    ASSERT_EQ(n, jint(c.expected.size()));
    // One unit more than needed, filled with a mark that shows a write past the capacity.
    std::u16string out(size_t(n) + 1, u'?');
    EXPECT_EQ(decodeUnits(c.encoding, buffer.get(), count, reinterpret_cast<jchar*>(out.data()), n), n);
    EXPECT_EQ(out.substr(0, size_t(n)), c.expected);
    EXPECT_EQ(out[size_t(n)], u'?') << "nothing written past the capacity";
  }
  // The same through a String over part of an array: the byte after the
  // range must not complete the sequence.
  ByteArray* b = bytes({0xE2, 0x82, 0x41});
  String* s = newObject<String>(String::kClassId);
  // The range ends after E2 82, yet 0x41 follows in the array. As following bytes aren't checked
  // for their form, a decoder reading on would accept it and produce a unit.
  s->assignUtf8(b, 0, 2);
  EXPECT_EQ(s->m_count, 1);
  s = newObject<String>(String::kClassId);
  // Starting at 0x82, the stray byte is dropped and the last byte is decoded as a letter.
  s->assignUtf8(b, 1, 2);
  EXPECT_EQ(u(s), a("A"));
}

TEST_F(StringCodecTest, EncodingToBytes) {
  // A zero unit becomes C0 80 instead of a zero byte, so the encoded text holds no byte that could
  // end a C string.
  EXPECT_EQ(contents(wide(std::u16string(1, u'\0'))->getBytesUtf8()), (std::vector<uint8_t>{0xC0, 0x80}));
  EXPECT_EQ(contents(wide(u"A\u00E9\u20AC")->getBytesUtf8()),
            (std::vector<uint8_t>{0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC}));
  // The last unit that takes two bytes and the first that takes three.
  EXPECT_EQ(contents(wide(u"\u07FF\u0800")->getBytesUtf8()),
            (std::vector<uint8_t>{0xDF, 0xBF, 0xE0, 0xA0, 0x80}));
  // A surrogate pair is encoded unit by unit.
  EXPECT_EQ(contents(wide(u"\U0001F600")->getBytesUtf8()),
            (std::vector<uint8_t>{0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}));
  // Without an encoding each unit is cut to its low byte, so 0x263A becomes 0x3A and can't be
  // recovered.
  EXPECT_EQ(contents(wide(u"A\u00E9\u263A")->getBytes()), (std::vector<uint8_t>{0x41, 0xE9, 0x3A}));
  EXPECT_EQ(contents(str("xy")->getBytesEncoding(str("utf-8"))), (std::vector<uint8_t>{'x', 'y'}));
  // Encoding is stricter than decoding: an unknown name gives null, not the byte-by-byte fallback,
  // so callers have to check the result.
  EXPECT_EQ(str("xy")->getBytesEncoding(str("ISO-8859-1")), nullptr) << "only UTF-8 is known";
  ByteArray* none = str("")->getBytesUtf8();
  // No text gives an empty array, which keeps null for the unknown encoding.
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->m_length, 0);

  // Decoding the encoded bytes gives the text back.
  String* text = wide(u"round trip \u00E9\u20AC\u0800 of more than fourteen");
  // One, two and three-byte units in a text too long for the inline storage.
  ByteArray* utf8 = text->getBytesUtf8();
  String* back = newObject<String>(String::kClassId);
  back->initFromBytesEncoding(utf8, str("UTF8"));
  EXPECT_TRUE(back->equals(text));
}

TEST_F(StringCodecTest, TwoThreadsDecodeAtOnce) {
  // Each thread decodes its own text over and over while the other does
  // the same; a shared scratch area would mix the texts.
  struct Job {
    std::vector<uint8_t> utf8;
    std::u16string expected;
  };
  // The texts use sequences of different lengths and share no unit, so a mixed result can't pass
  // as the expected one.
  const Job jobs[2] = {
      {{0x41, 0xC3, 0xA9, 0x41, 0xC3, 0xA9, 0x41, 0xC3, 0xA9, 0x41, 0xC3, 0xA9, 0x41, 0xC3, 0xA9, 0x41, 0xC3,
        0xA9, 0x41, 0xC3, 0xA9},
       u"A\u00E9A\u00E9A\u00E9A\u00E9A\u00E9A\u00E9A\u00E9"},
      {{0xE2, 0x82, 0xAC, 0x7A, 0xE2, 0x82, 0xAC, 0x7A, 0xE2, 0x82, 0xAC, 0x7A, 0xE2, 0x82, 0xAC, 0x7A, 0xE2,
        0x82, 0xAC, 0x7A, 0xE2, 0x82, 0xAC, 0x7A, 0xE2, 0x82, 0xAC, 0x7A, 0xE2, 0x82, 0xAC, 0x7A},
       u"\u20ACz\u20ACz\u20ACz\u20ACz\u20ACz\u20ACz\u20ACz\u20ACz"},
  };
  ByteArray* sources[2];
  for (int t = 0; t < 2; ++t) {
    sources[t] = ByteArray::create(jint(jobs[t].utf8.size()));
    // The sources are filled before the threads start and are just read by them.
    memcpy(sources[t]->m_data, jobs[t].utf8.data(), jobs[t].utf8.size());
  }
  String* encoding = str("UTF-8");
  // The workers count failures here, and the main thread checks the total after both have ended.
  std::atomic<int> wrong{0};
  std::atomic<bool> go{false};
  constexpr int kRounds = 2000;  // well below what would fill the heaps
  auto work = [&](int t) {
    while (!go.load()) std::this_thread::yield();
    for (int i = 0; i < kRounds; ++i) {
      String* s = newObject<String>(String::kClassId);
      // A failed allocation counts as an error and ends this worker, since there is no object to
      // fill.
      if (!s) {
        ++wrong;
        return;
      }
      // Both threads share the encoding String, so looking at its name must not change it.
      s->initFromBytesEncoding(sources[t], encoding);
      if (String::toUnits(s) != jobs[t].expected) ++wrong;
    }
  };
  std::thread first(work, 0);
  std::thread second(work, 1);
  // Releases both workers together; otherwise the first could be done before the second begins,
  // and nothing would overlap.
  go = true;
  first.join();
  second.join();
  EXPECT_EQ(wrong.load(), 0);
}

// ------------------------------------------------------- runtime operations

TEST_F(StringRuntimeTest, NumberTexts) {
  EXPECT_EQ(u(String::valueOfLong(jlong(1) << 40)), a("1099511627776"));
  EXPECT_EQ(u(String::valueOfLong(-1)), a("-1"));
  // The smallest value has no positive counterpart in 64 bits, so it can't be converted by
  // negating it first.
  EXPECT_EQ(u(String::valueOfLong(INT64_MIN)), a("-9223372036854775808"));
  EXPECT_EQ(u(String::valueOfInt(INT32_MIN)), a("-2147483648"));
  EXPECT_EQ(u(String::valueOfFloat(1.5f)), a("1.500000"));
  EXPECT_EQ(u(String::valueOfDouble(-0.25)), a("-0.250000"));
  // 309 digits before the point, then the point and six decimals: the text is never shortened to
  // an exponent form, and its buffer has to hold 316 characters.
  EXPECT_EQ(String::valueOfDouble(1e308)->length(), 309 + 7);
  EXPECT_EQ(u(String::valueOfBoolean(1)), a("true"));
  EXPECT_EQ(u(String::valueOfBoolean(0)), a("false"));
}

TEST_F(StringRuntimeTest, CStringCopiesAreOwned) {
  String* s = wide(u"path/with \u00E9 and more than fourteen");
  std::string copy = String::toCString(s);
  EXPECT_EQ(copy, "path/with \xE9 and more than fourteen");
  // Narrowing takes the low byte.
  EXPECT_EQ(String::toCString(wide(u"\u263A")), "\x3A");
  // Null gives an empty text and a logged null check, so the result is usable either way.
  EXPECT_EQ(String::toCString(nullptr), "");
  EXPECT_TRUE(log.contains("NullPointer"));

  // Filled beforehand to show that the call replaces the old text, on refusal as well.
  std::string out = "stale";
  EXPECT_TRUE(String::toCStringStrict(wide(u"host.example \u00E9"), &out));
  EXPECT_EQ(out, "host.example \xE9");
  // Each would turn into a different text when narrowed: 0x012E to '.', 0x263A to ':', and the
  // inner zero would end the C text after "a".
  const std::u16string refused[] = {u"evil\u012E", u"\u263A", std::u16string(u"a\0b", 3)};
  for (const auto& text : refused) {
    out = "stale";
    EXPECT_FALSE(String::toCStringStrict(wide(text), &out));
    EXPECT_EQ(out, "");
  }
  // The return value is what tells a refusal from an empty text, and null counts as a refusal.
  EXPECT_FALSE(String::toCStringStrict(nullptr, &out));
}

TEST_F(StringRuntimeTest, ComparingWithCText) {
  EXPECT_EQ(String::equalsCString(str("1.0"), "1.0"), 1);
  // Neither text may pass as a prefix of the other, so both directions are tried.
  EXPECT_EQ(String::equalsCString(str("1.0"), "1.00"), 0);
  EXPECT_EQ(String::equalsCString(str("1.00"), "1.0"), 0);
  EXPECT_EQ(String::equalsCString(str(""), ""), 1);
  EXPECT_EQ(String::equalsCString(str("abc"), "ABC"), 0);
  // Null on either side compares as unequal.
  EXPECT_EQ(String::equalsCString(nullptr, "x"), 0);
  EXPECT_EQ(String::equalsCString(str("x"), nullptr), 0);
  // Bytes above 0x7F compare as 0-255, as String's own C-text filler reads them.
  EXPECT_EQ(String::equalsCString(str("caf\xE9"), "caf\xE9"), 1);
  // 0xFFE9 ends in the byte 0xE9 but is a different unit: the text isn't narrowed before
  // comparing.
  EXPECT_EQ(String::equalsCString(wide(u"caf\uFFE9"), "caf\xE9"), 0);
  EXPECT_EQ(String::equalsIgnoreCaseCString(str("Audio/MIDI"), "audio/midi"), 1);
  // Case folding stops at ASCII here too, so the two accented letters differ.
  EXPECT_EQ(String::equalsIgnoreCaseCString(wide(u"\u00C9"), "\xE9"), 0);
}

TEST_F(StringRuntimeTest, ClassNamesAndObjectTexts) {
  // Names are registered with underscores, as getName shows below; dots in the argument match
  // them.
  EXPECT_EQ(ClassDescriptor::forName(str("java.util.Vector")), getClassDescriptor(kClass_java_util_Vector));
  EXPECT_EQ(ClassDescriptor::forName(str("java_lang_Thread")), getClassDescriptor(kClass_java_lang_Thread));
  EXPECT_EQ(ClassDescriptor::forName(str("com.sun.cldc.i18n.uclc.DefaultCaseConverter")),
            getClassDescriptor(kClass_com_sun_cldc_i18n_uclc_DefaultCaseConverter));
  EXPECT_EQ(ClassDescriptor::forName(str("Object")), getClassDescriptor(kClass_Object));
  EXPECT_EQ(ClassDescriptor::forName(str("java.util.vector")), nullptr) << "case-sensitive";
  // One character short and, on the next line, one too many: the whole name has to match.
  EXPECT_EQ(ClassDescriptor::forName(str("java.util.Vecto")), nullptr);
  EXPECT_EQ(ClassDescriptor::forName(str("java.util.VectorX")), nullptr);
  EXPECT_EQ(ClassDescriptor::forName(str("")), nullptr);
  // The low byte of 0x0165 is 'e'. Units are compared whole, so this can't match a name that ends
  // in 'e'.
  EXPECT_EQ(ClassDescriptor::forName(wide(u"cGam\u0165")), nullptr);
  EXPECT_EQ(takePending(), -1) << "no exception for an unknown name";

  EXPECT_EQ(u(getClassDescriptor(kClass_java_util_Vector)->getName()), a("java_util_Vector"));

  Object* plain = newObject<Object>(kClass_Object);
  char expected[64];
  // The text is the class name, the class id in decimal and the object's address in hex, so it
  // differs from run to run and is built from the object here.
  snprintf(expected, sizeof expected, "Object_id=16842752 @0x%x", unsigned(addressWord(plain)));
  EXPECT_EQ(u(plain->toString()), a(expected));
  String* s = str("self");
  // A String is its own text; no copy is made.
  EXPECT_EQ(s->toString(), s);
}

TEST_F(StringRuntimeTest, FactoriesForArraysExceptionsAndTheReport) {
  CharArray* chars = CharArray::create(4);
  // The zero at index 2 ends the text, so the 'x' behind it must not appear.
  const jchar units[] = {'h', 'i', 0, 'x'};
  memcpy(chars->m_data, units, sizeof units);
  EXPECT_EQ(u(chars->toString()), a("hi"));

  // Has to come before initWithIndex, which takes the first part of its message from entry 260,
  // the last of the 261.
  makePool(261, {{260, "Array index out of range: "}});
  auto* e = newObject<java_lang_ArrayIndexOutOfBoundsException>(kClass_java_lang_ArrayIndexOutOfBoundsException);
  e->initWithIndex(-7);
  EXPECT_EQ(u(e->m_message), a("Array index out of range: -7"));

  ObjectManager::StringInfoHook info = ObjectManager::stringInfoHook();
  ASSERT_NE(info, nullptr);
  // Pointed at itself so that it isn't null: the check below then proves that the hook wrote null.
  const void* buffer = &buffer;
  jint count = -1;
  EXPECT_TRUE(info(str("short"), &buffer, &count));
  EXPECT_EQ(buffer, nullptr);
  // An inline text has no separate buffer to report, so the hook gives null and 0 but still
  // returns true, as the object is a String.
  EXPECT_EQ(count, 0);
  String* longer = str("a text that needs a buffer");
  EXPECT_TRUE(info(longer, &buffer, &count));
  EXPECT_EQ(buffer, longer->m_chars);
  // The reported count includes the zero unit, matching the units the buffer holds for the text.
  EXPECT_EQ(count, longer->m_count);

  // String, StringBuffer and Runtime can be made by class id.
  Object* made = newInstanceByClassId(kClass_String);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->classId(), kClass_String);
  // The class id alone could be set on any object; the cast checks that the C++ type was
  // constructed.
  EXPECT_NE(dynamic_cast<String*>(made), nullptr);
  Object* madeBuffer = newInstanceByClassId(kClass_StringBuffer);
  ASSERT_NE(madeBuffer, nullptr);
  EXPECT_NE(dynamic_cast<StringBuffer*>(madeBuffer), nullptr);
  EXPECT_NE(newInstanceByClassId(kClass_java_lang_Runtime), nullptr);
}

TEST_F(StringRuntimeTest, GetCharsAndToCharArray) {
  String* s = str("abcdef");
  CharArray* dst = CharArray::create(5);
  // Units 1 to 3 go to indices 2 to 4, ending exactly at the end of the array.
  s->getChars(1, 4, dst, 2);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(dst->elements()), 5), (std::u16string{0, 0, 'b', 'c', 'd'}));
  // Out of range: logged, nothing copied.
  s->getChars(3, 7, dst, 0);
  // 3 + 3 = 6 exceeds the five units of the array. The calls around it fail for an end past the
  // text and a start past the end.
  s->getChars(0, 3, dst, 3);
  s->getChars(4, 3, dst, 0);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(dst->elements()), 5), (std::u16string{0, 0, 'b', 'c', 'd'}));
  EXPECT_TRUE(log.contains("String.getChars"));
  CharArray* all = s->toCharArray();
  // The array holds the text alone, without the zero unit that m_count includes.
  ASSERT_EQ(all->m_length, 6);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(all->elements()), 6), a("abcdef"));
}

}  // namespace
