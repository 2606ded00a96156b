/*
 * Checks a growable UTF-16 text buffer, both through its calls and by looking straight at its
 * storage fields. Text starts inside the object and moves to a data-heap buffer once it outgrows
 * the inline space; the tests follow capacity, ownership and release across that move. A zero unit
 * must follow the text after each change, so a capacity counts one unit more than the longest text
 * it can hold. Bad offsets and lengths are expected to be logged and to leave the text as it was.
 * The helpers build a buffer, read its units by length and test the terminator.
 */
#include <gtest/gtest.h>

#include <climits>

#include "platform/region.h"
#include "runtime/heap_walker.h"
#include "string_fixture.h"

namespace {

class StringBufferTest : public StringTest {
 public:
  // A failed allocation is passed on as null instead of being initialised.
  static StringBuffer* make(jint capacity = StringBuffer::kDefaultCapacity) {
    StringBuffer* sb = newObject<StringBuffer>(StringBuffer::kClassId);
    if (sb) sb->initWithCapacity(capacity);
    return sb;
  }
  // Starts from the default capacity, so longer texts go through growth. A call such as make(0)
  // picks the capacity overload, not a null text.
  static StringBuffer* make(const char* text) {
    StringBuffer* sb = make();
    sb->appendString(str(text));
    return sb;
  }
  // Reads by length and not up to a zero unit, so zero units inside the text stay visible to the
  // setLength checks.
  static std::u16string text(const StringBuffer* sb) {
    return std::u16string(reinterpret_cast<const char16_t*>(sb->m_chars), size_t(sb->m_length));
  }
  // The invariant after every change: the unit at the length is zero.
  static ::testing::AssertionResult terminated(const StringBuffer* sb) {
    // The length must be strictly below the capacity to leave a slot for the zero unit. Testing
    // this first also keeps the index in the next check within the storage.
    if (sb->m_length < 0 || sb->m_length >= sb->m_capacity)
      return ::testing::AssertionFailure() << "length " << sb->m_length << ", capacity " << sb->m_capacity;
    if (sb->m_chars[sb->m_length] != 0) return ::testing::AssertionFailure() << "no zero unit at the length";
    return ::testing::AssertionSuccess();
  }
};

TEST_F(StringBufferTest, ConstructionAndCapacities) {
  StringBuffer* sb = newObject<StringBuffer>(StringBuffer::kClassId);
  sb->init();
  EXPECT_EQ(sb->capacity(), 16);
  EXPECT_EQ(sb->length(), 0);
  EXPECT_TRUE(terminated(sb));
  // Up to 32 units stay inside the object; beyond, a data-heap buffer owned
  // by m_chars takes them.
  EXPECT_EQ(sb->m_chars, sb->m_inline);
  // 17 units and the zero unit need 18, more than 16; doubling to 32 still fits inside the object.
  sb->appendString(str("seventeen units!!"));
  EXPECT_EQ(sb->capacity(), 32);
  EXPECT_EQ(sb->m_chars, sb->m_inline);
  // Now 34 units and the zero unit need 35, so the capacity doubles to 64 units, which is 128
  // bytes.
  sb->appendString(str(" and sixteen more"));
  MemoryManager* data = MemoryManager::processDataHeap();
  ASSERT_TRUE(data->contains(sb->m_chars));
  EXPECT_EQ(sb->capacity(), 64);
  EXPECT_EQ(data->blockSize(sb->m_chars), 128);
  bool owned = false;
  // A block's payload starts headerSize() bytes after the block. The entry whose payload is
  // m_chars must carry the address of the field itself, not of the object.
  for (const auto& v : heapBlocks(*data))
    if (v.sizeWord < 0 && v.block + data->headerSize() == reinterpret_cast<uint8_t*>(sb->m_chars))
      owned = v.word1 == addressWord(&sb->m_chars);
  EXPECT_TRUE(owned) << "the buffer's owner is m_chars";
  EXPECT_EQ(text(sb), a("seventeen units!! and sixteen more"));
  EXPECT_TRUE(terminated(sb));

  // Capacity 0 allocates no storage at all; the first append has to create it.
  StringBuffer* none = make(0);
  EXPECT_EQ(none->m_chars, nullptr);
  EXPECT_EQ(none->capacity(), 0);
  none->appendChar('x');
  EXPECT_EQ(none->capacity(), 2) << "needed 2 against 2 x 0";
  EXPECT_EQ(text(none), u"x");
  EXPECT_TRUE(terminated(none));

  StringBuffer* fromString = newObject<StringBuffer>(StringBuffer::kClassId);
  fromString->initFromString(str("fives"));
  // Five units and the zero unit: the capacity is exact, without the default's spare room.
  EXPECT_EQ(fromString->capacity(), 6);
  EXPECT_EQ(fromString->length(), 5);
  EXPECT_EQ(text(fromString), a("fives"));
  EXPECT_TRUE(terminated(fromString));

  // A negative capacity is treated as 0 and logged.
  StringBuffer* negative = make(-3);
  EXPECT_EQ(negative->capacity(), 0);
  EXPECT_TRUE(log.contains("negative capacity"));
}

TEST_F(StringBufferTest, DestructorGivesTheBufferBack) {
  MemoryManager* data = MemoryManager::processDataHeap();
  // Built by hand outside the object list, so the collector never sees it.
  void* block = plat::lowCalloc(1, sizeof(StringBuffer));
  ASSERT_NE(block, nullptr);
  // The block is raw zeroed memory, so the object header has to be set up before init.
  auto* sb = static_cast<StringBuffer*>(StringBuffer::initHeader(block));
  sb->init();
  // Made before the reading of heapUsed: a String this long takes a data-heap buffer of its own,
  // which would spoil the comparison.
  String* longText = str("more than thirty-two units go to the data heap");
  int32_t before = data->heapUsed();
  sb->appendString(longText);
  ASSERT_TRUE(data->contains(sb->m_chars));
  EXPECT_GT(data->heapUsed(), before);
  // Called by hand because no delete or collection will do it. It gives back the data-heap buffer;
  // the object's own block goes back through lowFree.
  sb->~StringBuffer();
  EXPECT_EQ(data->heapUsed(), before);
  EXPECT_EQ(sb->m_chars, nullptr);
  plat::lowFree(block);
}

TEST_F(StringBufferTest, GrowthDoublesOrTakesWhatIsNeeded) {
  StringBuffer* sb = make();
  // 15 units and the zero unit fill the 16 exactly, so nothing grows yet.
  sb->appendString(str("fifteen units!!"));
  EXPECT_EQ(sb->capacity(), 16);
  // One more unit needs 17, and the capacity doubles.
  sb->appendChar('x');
  EXPECT_EQ(sb->capacity(), 32);
  EXPECT_EQ(text(sb), a("fifteen units!!x"));
  EXPECT_TRUE(terminated(sb));

  StringBuffer* big = make();
  big->appendString(str("forty units of text to append at once..."));
  // 40 units and the zero unit need 41, more than twice 16, so the new capacity is exactly what is
  // needed.
  EXPECT_EQ(big->capacity(), 41);
  EXPECT_TRUE(terminated(big));

  // 50 exceeds 41 but not twice 41, so doubling wins and gives 82. The smaller request after it
  // changes nothing.
  big->ensureCapacity(50);
  EXPECT_EQ(big->capacity(), 82);
  big->ensureCapacity(10);
  EXPECT_EQ(big->capacity(), 82);
  EXPECT_EQ(text(big), a("forty units of text to append at once..."));
}

TEST_F(StringBufferTest, AppendsOfEveryKind) {
  StringBuffer* sb = make();
  // A null String and a null Object both append the text "null". Each append returns the buffer,
  // which is what makes the chain possible.
  sb->appendString(nullptr)->appendChar(',')->appendObject(nullptr);
  EXPECT_EQ(text(sb), a("null,null"));

  struct Case {
    const char* what;
    void (*append)(StringBuffer*);
    const char* expected;
  };
  // A boolean counts as true for the value 1 alone, so 2 appends "false". Float and double texts
  // carry six decimals.
  const Case cases[] = {
      {"true", [](StringBuffer* b) { b->appendBoolean(1); }, "true"},
      {"false", [](StringBuffer* b) { b->appendBoolean(0); }, "false"},
      {"boolean 2", [](StringBuffer* b) { b->appendBoolean(2); }, "false"},
      {"int", [](StringBuffer* b) { b->appendInt(INT32_MIN); }, "-2147483648"},
      {"long", [](StringBuffer* b) { b->appendLong(INT64_MIN); }, "-9223372036854775808"},
      {"long 2^40", [](StringBuffer* b) { b->appendLong(jlong(1) << 40); }, "1099511627776"},
      {"float", [](StringBuffer* b) { b->appendFloat(1.5f); }, "1.500000"},
      {"double", [](StringBuffer* b) { b->appendDouble(-2.25); }, "-2.250000"},
      {"char", [](StringBuffer* b) { b->appendChar('q'); }, "q"},
      {"string", [](StringBuffer* b) { b->appendString(str("text")); }, "text"},
      {"string object", [](StringBuffer* b) { b->appendObject(str("object")); }, "object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StringBuffer* b = make();
    c.append(b);
    EXPECT_EQ(text(b), a(c.expected));
    EXPECT_TRUE(terminated(b));
  }

  // An Object appends its toString text.
  Object* plain = newObject<Object>(kClass_Object);
  StringBuffer* withObject = make();
  withObject->appendObject(plain);
  EXPECT_EQ(text(withObject), u(plain->toString()));
  // A long chain crosses several growths.
  StringBuffer* chain = make();
  std::u16string expected;
  // The text reaches 20 + 270 + 400 = 690 units, so the capacity doubles six times, from 16 to
  // 1024.
  for (int i = 0; i < 200; ++i) {
    chain->appendInt(i)->appendChar(' ');
    std::string n = std::to_string(i) + " ";
    expected += a(n.c_str());
  }
  EXPECT_EQ(text(chain), expected);
  EXPECT_TRUE(terminated(chain));
}

TEST_F(StringBufferTest, InsertsAtOffsets) {
  StringBuffer* sb = make("cd");
  sb->insertString(0, str("ab"));
  EXPECT_EQ(text(sb), a("abcd"));
  sb->insertChar(2, '-');
  EXPECT_EQ(text(sb), a("ab-cd"));
  // Each offset refers to the text as the calls before it left it: "ab-cd42", then "trueab-cd42",
  // and offset 4 now lies just behind "true".
  sb->insertInt(5, 42)->insertBoolean(0, 1)->insertCString(4, "[x]");
  EXPECT_EQ(text(sb), a("true[x]ab-cd42"));
  sb->insertObject(0, nullptr);
  EXPECT_EQ(text(sb), a("nulltrue[x]ab-cd42"));
  EXPECT_TRUE(terminated(sb));

  // Units taken from the buffer itself shift with the gap: copied first.
  StringBuffer* self = make("0123456789");
  // The source is "56789" at 5 to 9. Opening a gap of 5 at offset 2 moves those units to 10 to 14,
  // so copying from the old place after the shift would pick up other units.
  self->insertChars(2, self->m_chars + 5, 5);
  EXPECT_EQ(text(self), a("015678923456789"));
  EXPECT_TRUE(terminated(self));
  StringBuffer* selfGrow = make("abcdefghijklmno");  // 15 units, capacity 16
  // An offset equal to the length appends. The insert needs 31 units, so the buffer grows while
  // the source still points into its own storage.
  selfGrow->insertChars(15, selfGrow->m_chars, 15);
  EXPECT_EQ(text(selfGrow), a("abcdefghijklmnoabcdefghijklmno"));

  // Offsets outside 0..length change nothing.
  StringBuffer* bad = make("xyz");
  bad->insertString(4, str("!"));
  bad->insertChar(-1, '!');
  bad->insertInt(10, 1);
  EXPECT_EQ(text(bad), a("xyz"));
  EXPECT_TRUE(log.contains("StringBuffer.insert: offset 4 outside 0..3"));
}

TEST_F(StringBufferTest, DeleteNeverGrowsTheText) {
  StringBuffer* sb = make("abcde");
  // An end past the text is limited to the length, here 5.
  sb->delete_(2, 100);
  EXPECT_EQ(text(sb), a("ab"));
  EXPECT_TRUE(terminated(sb));

  struct Case {
    jint start, end;
    const char* expected;
  };
  // Covers a range inside, the whole text, empty ranges, start past end, start past the length and
  // a negative start. The last three leave the text alone.
  const Case cases[] = {
      {1, 3, "ade"}, {0, 5, ""},        {5, 5, "abcde"}, {3, 1, "abcde"},
      {6, 9, "abcde"}, {-1, 2, "abcde"}, {4, 5, "abcd"},  {2, 2, "abcde"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
    StringBuffer* b = make("abcde");
    b->delete_(c.start, c.end);
    EXPECT_EQ(text(b), a(c.expected));
    EXPECT_TRUE(terminated(b));
  }
  EXPECT_TRUE(log.contains("StringBuffer.delete: start 3 past end 1"));

  StringBuffer* one = make("abc");
  one->deleteCharAt(1);
  EXPECT_EQ(text(one), a("ac"));
  // After the first deletion the length is 2, so index 2 is the zero unit and must not be removed.
  one->deleteCharAt(2);
  one->deleteCharAt(-1);
  EXPECT_EQ(text(one), a("ac"));
}

TEST_F(StringBufferTest, SetLengthAlwaysTerminates) {
  // Exactly the capacity: the zero unit needs room, so the buffer grows.
  StringBuffer* sb = make(4);
  sb->appendString(str("abc"));
  ASSERT_EQ(sb->capacity(), 4);
  // The text may have 4 units, but the zero unit needs a fifth.
  sb->setLength(4);
  EXPECT_EQ(sb->length(), 4);
  EXPECT_TRUE(terminated(sb));
  EXPECT_EQ(text(sb), (std::u16string{'a', 'b', 'c', 0}));

  StringBuffer* shorter = make("abcdef");
  shorter->setLength(2);
  EXPECT_EQ(text(shorter), a("ab"));
  EXPECT_TRUE(terminated(shorter));
  // Growing again within the capacity shows zero units, not old text.
  shorter->setLength(5);
  // Units 2 to 4 held c, d and e before the text was shortened.
  EXPECT_EQ(text(shorter), (std::u16string{'a', 'b', 0, 0, 0}));
  EXPECT_TRUE(terminated(shorter));
  // Past the capacity.
  shorter->setLength(40);
  // 40 units and the zero unit; the growth rule may give more, so this is a lower bound.
  EXPECT_GE(shorter->capacity(), 41);
  EXPECT_TRUE(terminated(shorter));
  EXPECT_EQ(text(shorter).substr(0, 2), a("ab"));
  EXPECT_EQ(text(shorter).substr(2), std::u16string(38, u'\0'));

  shorter->setLength(-1);
  EXPECT_EQ(shorter->length(), 40);
  EXPECT_TRUE(log.contains("negative length"));
}

TEST_F(StringBufferTest, UnitAccessAndReverse) {
  StringBuffer* sb = make("abc");
  EXPECT_EQ(sb->charAt(2), 'c');
  // The index equal to the length is out of range here, although the zero unit is stored there.
  EXPECT_EQ(sb->charAt(3), 0);
  EXPECT_TRUE(log.contains("charAt OOB"));
  EXPECT_TRUE(log.contains("stacktrace:"));
  // Emptied so that the check after the next call can't be met by the earlier message.
  log.clear();
  EXPECT_EQ(sb->charAt(-1), 0);
  EXPECT_TRUE(log.contains("charAt OOB"));
  sb->setCharAt(0, 'X');
  // Writing at the length would overwrite the zero unit; the call is refused and the text stays
  // terminated.
  sb->setCharAt(3, 'Y');
  sb->setCharAt(-2, 'Y');
  EXPECT_TRUE(log.contains("setCharAt OOB"));
  EXPECT_EQ(text(sb), a("Xbc"));
  EXPECT_TRUE(terminated(sb));

  StringBuffer* r = make();
  r->appendChar(0x00E9)->appendChar(0x0041)->reverse();
  EXPECT_EQ(text(r), (std::u16string{0x0041, 0x00E9}));
  // Even and odd lengths, as the middle unit of an odd text stays in place, and the texts of 0 and
  // 1 units with nothing to swap.
  const char* texts[][2] = {{"", ""}, {"a", "a"}, {"abc", "cba"}, {"abcd", "dcba"}, {"abcde", "edcba"}};
  for (auto& t : texts) {
    StringBuffer* b = make(t[0]);
    b->reverse();
    EXPECT_EQ(text(b), a(t[1]));
  }

  CharArray* dst = CharArray::create(4);
  make("wxyz")->getChars(1, 3, dst, 1);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(dst->elements()), 4), (std::u16string{0, 'x', 'y', 0}));
  // The source end 5 is past the length 4; in the next call two units at index 3 would overrun the
  // 4-unit array. Both copy nothing, not even the part that fits.
  make("wxyz")->getChars(2, 5, dst, 0);
  make("wxyz")->getChars(0, 2, dst, 3);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(dst->elements()), 4), (std::u16string{0, 'x', 'y', 0}));
  EXPECT_TRUE(log.contains("StringBuffer.getChars"));
}

TEST_F(StringBufferTest, ToStringCopiesTheContent) {
  StringBuffer* sb = make("first part");
  String* first = sb->toString();
  // The text grows to 45 units and leaves the inline storage; the earlier String must not notice.
  sb->appendString(str(" and then a much longer second part"));
  String* second = sb->toString();
  EXPECT_EQ(u(first), a("first part")) << "the String has its own copy";
  EXPECT_EQ(u(second), a("first part and then a much longer second part"));
  EXPECT_NE(second->m_chars, sb->m_chars);
  // A buffer with null m_chars still gives an empty String.
  EXPECT_EQ(u(make(0)->toString()), a(""));
  // Slot 3 is what translated code calls.
  Object* asObject = sb;
  EXPECT_EQ(u(asObject->toString()), u(second));
}

TEST_F(StringBufferTest, ScratchBufferIsMadeOnceAndRooted) {
  // The buffer is made by the first request, not by the runtime's start.
  EXPECT_EQ(app->m_stringBuffer, nullptr);
  StringBuffer* scratch = getScratchStringBuffer();
  ASSERT_NE(scratch, nullptr);
  EXPECT_EQ(scratch->capacity(), 256);
  EXPECT_EQ(scratch->length(), 0);
  EXPECT_EQ(app->m_stringBuffer, scratch);
  EXPECT_EQ(getScratchStringBuffer(), scratch);
  // Drops the local pointer before collecting, so that it is not what keeps the buffer alive.
  scratch = nullptr;
  app->m_objectManager->gc(4);
  EXPECT_TRUE(app->m_objectManager->isRegistered(app->m_stringBuffer)) << "a collector root";
}

}  // namespace
