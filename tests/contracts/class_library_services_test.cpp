// What the game relies on of the class library, one table per service:
// Strings from bytes by encoding name, the text operations the screens,
// the promotion and the property test use, ASCII-only upper case, the
// StringBuffer appends that build number texts (null as "null"), integer
// Math, the millisecond clock, and a Runnable thread's priority.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "classlib/library_fixture.h"
#include "classlib/math.h"
#include "classlib/string_buffer.h"
#include "classlib/system.h"
#include "classlib/thread.h"

namespace {

using M = java_lang_Math;

class ClassLibraryServicesTest : public LibraryTest {
 protected:
  static String* wide(const std::u16string& units) {
    return String::newFromUnits(reinterpret_cast<const jchar*>(units.data()), jint(units.size()));
  }
  static std::u16string u(const String* s) { return String::toUnits(s); }
  static ByteArray* bytes(const std::vector<int>& values) {
    ByteArray* b = ByteArray::create(jint(values.size()));
    for (size_t i = 0; i < values.size(); ++i) b->elements()[i] = jbyte(uint8_t(values[i]));
    return b;
  }
  static String* decoded(const std::vector<int>& values, jint off, jint len, const char* enc) {
    auto* s = newObject<String>(String::kClassId);
    s->initFromBytesRangeEncoding(bytes(values), off, len, enc ? str(enc) : nullptr);
    return s;
  }
};

TEST_F(ClassLibraryServicesTest, StringsFromBytesByEncodingName) {
  // "é" in UTF-8, a Latin-1 byte, and a two-byte Shift-JIS code.
  const std::vector<int> utf8 = {'a', 0xC3, 0xA9, 'b'};
  struct Case {
    const char* enc;
    std::vector<int> bytes;
    jint off, len;
    std::u16string expected;
  } cases[] = {
      {"UTF-8", utf8, 0, 4, u"a\u00E9b"},
      {"UTF8", utf8, 0, 4, u"a\u00E9b"},
      {"utf-8", utf8, 0, 4, u"a\u00E9b"},
      {"Utf8", utf8, 0, 4, u"a\u00E9b"},
      {"UTF-8", utf8, 1, 2, u"\u00E9"},  // the range only
      // Three-byte form.
      {"UTF-8", {0xE2, 0x82, 0xAC}, 0, 3, u"\u20AC"},
      // Shift-JIS keeps the raw code of a two-byte character; ASCII and
      // half-width katakana are one unit each.
      {"SJIS", {'A', 0x82, 0xA0, 0xB1}, 0, 4, u"A\x82A0\u00B1"},
      // Every other name, and none, reads one byte per character.
      {"ISO-8859-1", utf8, 0, 4, u"a\u00C3\u00A9b"},
      {"ASCII", utf8, 0, 4, u"a\u00C3\u00A9b"},
      {"sjis", {'A', 0x82, 0xA0}, 0, 3, u"A\u0082\u00A0"},
      {"", {0xFF, 0x41}, 0, 2, u"\u00FFA"},
      {nullptr, {0xE9}, 0, 1, u"\u00E9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.enc ? c.enc : "(null)");
    EXPECT_EQ(u(decoded(c.bytes, c.off, c.len, c.enc)), c.expected);
    clearPendingException();
  }
  // The encoding-less range constructor: ISO-8859-1.
  auto* s = newObject<String>(String::kClassId);
  s->initFromBytesRange(bytes({'x', 0xE9, 0xC3, 'y'}), 1, 2);
  EXPECT_EQ(u(s), u"\u00E9\u00C3");
}

TEST_F(ClassLibraryServicesTest, TextOperationsTheGameUses) {
  struct Case {
    const char* name;
    std::u16string got;
    std::u16string expected;
  } cases[] = {
      {"valueOfInt", u(String::valueOfInt(-120345)), u"-120345"},
      {"valueOfInt min", u(String::valueOfInt(INT_MIN)), u"-2147483648"},
      {"substring", u(str("Level 12")->substring(6, 8)), u"12"},
      {"one-character substring", u(str("abc")->substring(1, 2)), u"b"},
      {"empty substring", u(str("abc")->substring(3, 3)), u""},
      {"substringFrom", u(str("key=value")->substringFrom(4)), u"value"},
      {"trim", u(str(" \t value \r\n")->trim()), u"value"},
      {"trim of blanks only", u(str(" \t\n")->trim()), u""},
      {"trim of control characters", u(wide(u"\x01x\x1F")->trim()), u"x"},
      {"toLowerCase", u(str("MiXeD 1")->toLowerCase()), u"mixed 1"},
      // Upper case for ASCII letters only: accented letters, digits and
      // marks stay as they are.
      {"toUpperCase", u(str("press 5 to start")->toUpperCase()), u"PRESS 5 TO START"},
      {"toUpperCase ASCII only", u(wide(u"\u00E9t\u00E9 \u00FF\u00B5z")->toUpperCase()), u"\u00E9T\u00E9 \u00FF\u00B5Z"},
      {"toUpperCase edges", u(str("`az{@AZ[")->toUpperCase()), u"`AZ{@AZ["},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;

  struct Search {
    const char* text;
    const char* needle;
    jint from;  // -1: the form without a start index
    jint expected;
  } searches[] = {
      {"a=b&c=d", "c=", -1, 4},    {"a=b&c=d", "=", -1, 1},  {"a=b&c=d", "=", 2, 5},
      {"a=b&c=d", "x", -1, -1},    {"abcabc", "bc", 2, 4},   {"abc", "abcd", -1, -1},
      {"abc", "", -1, 0},          {"abc", "c", 3, -1},      {"", "a", -1, -1},
  };
  for (const Search& s : searches) {
    jint got = s.from < 0 ? str(s.text)->indexOfString(str(s.needle))
                          : str(s.text)->indexOfStringFrom(str(s.needle), s.from);
    EXPECT_EQ(got, s.expected) << s.text << " / " << s.needle << " from " << s.from;
  }

  struct Compare {
    const char* a;
    const char* b;
    bool equal;
    jint sign;  // of compareTo
    bool starts, ends;
  } compares[] = {
      {"http://x", "http://x", true, 0, true, true},
      {"http://x", "http", false, 1, true, false},
      {"abc", "abd", false, -1, false, false},
      {"abc", "c", false, -1, false, true},
      {"", "", true, 0, true, true},
      {"Abc", "abc", false, -1, false, false},
  };
  for (const Compare& c : compares) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    String* a = str(c.a);
    EXPECT_EQ(a->equals(str(c.b)) != 0, c.equal);
    jint cmp = a->compareTo(str(c.b));
    EXPECT_EQ((cmp > 0) - (cmp < 0), c.sign);
    EXPECT_EQ(a->startsWith(str(c.b)) != 0, c.starts);
    EXPECT_EQ(a->endsWith(str(c.b)) != 0, c.ends);
  }
  EXPECT_FALSE(str("x")->equals(nullptr)) << "null is equal to nothing";
}

TEST_F(ClassLibraryServicesTest, StringBufferBuildsNumberTexts) {
  struct Case {
    const char* name;
    void (*build)(StringBuffer*);
    const char* expected;
  } cases[] = {
      {"a null String appends \"null\"", [](StringBuffer* b) { b->appendString(nullptr); }, "null"},
      {"null between texts",
       [](StringBuffer* b) { b->appendString(str("a"))->appendString(nullptr)->appendString(str("b")); }, "anullb"},
      {"lives counter",
       [](StringBuffer* b) { b->appendChar('x')->appendInt(3)->appendChar(' ')->appendInt(-45); }, "x3 -45"},
      {"page numbers", [](StringBuffer* b) { b->appendInt(2)->appendChar('/')->appendInt(10); }, "2/10"},
      {"int extremes", [](StringBuffer* b) { b->appendInt(INT_MIN)->appendChar(',')->appendInt(INT_MAX); },
       "-2147483648,2147483647"},
      // A pack name from a pool text and a language code, past the
      // starting capacity.
      {"grows past its capacity",
       [](StringBuffer* b) { b->appendString(str("texts_"))->appendString(str("en"))->appendString(str(".pack.data")); },
       "texts_en.pack.data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* b = newObject<StringBuffer>(StringBuffer::kClassId);
    b->initWithCapacity(4);
    c.build(b);
    String* s = b->toString();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(text(s), c.expected);
    // toString gives a new String each time.
    EXPECT_NE(b->toString(), s);
  }
}

TEST_F(ClassLibraryServicesTest, IntegerMathAndTheClock) {
  struct Case {
    const char* name;
    jlong got, expected;
  } cases[] = {
      {"minInt", M::minInt(-3, 2), -3},
      {"maxInt", M::maxInt(-3, 2), 2},
      {"minInt equal", M::minInt(7, 7), 7},
      {"absInt", M::absInt(-17), 17},
      {"absInt 0", M::absInt(0), 0},
      {"absInt min wraps", M::absInt(INT_MIN), INT_MIN},
      {"minLong", M::minLong(jlong(1) << 40, 5), 5},
      {"maxLong", M::maxLong(jlong(1) << 40, 5), jlong(1) << 40},
      {"maxLong negative", M::maxLong(-(jlong(1) << 40), -5), -5},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;

  // Milliseconds since the device started: high word 0, never falling.
  jlong a = java_lang_System::currentTimeMillis();
  java_lang_Thread::sleep(20);
  jlong b = java_lang_System::currentTimeMillis();
  EXPECT_EQ(a >> 32, 0);
  EXPECT_EQ(b >> 32, 0);
  EXPECT_GE(b - a, 15);
  EXPECT_LT(b - a, 2000);
}

TEST_F(ClassLibraryServicesTest, RunnableThreadTakesItsCreatorsPriority) {
  java_lang_Thread* self = java_lang_Thread::currentThread();
  ASSERT_NE(self, nullptr);
  const jint original = self->getPriority();
  for (jint p : {2, 7, 10}) {
    SCOPED_TRACE(p);
    self->setPriority(p);
    EXPECT_EQ(self->getPriority(), p);
    java_lang_Thread* t = makeThread([] {});
    EXPECT_EQ(t->getPriority(), p) << "the priority of the creating thread";
    // The game gives its thread the starter's priority explicitly too.
    t->setPriority(self->getPriority());
    EXPECT_EQ(t->getPriority(), p);
  }
  self->setPriority(original);
}

}  // namespace
