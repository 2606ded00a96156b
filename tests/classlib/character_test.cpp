/*
 * Pins down character classification, case mapping, digit values, the converter lookup and the
 * boxed character, with expectations limited to ASCII and Latin-1 plus a few units beyond. The
 * fixture builds a constant pool and runs the static initialiser of java_lang_System before a test
 * body starts, then undoes the statics before the base teardown. The static methods are driven
 * from tables of edge values. The lookup test reads the shared log, so what set-up writes there
 * must be gone first.
 */
#include <gtest/gtest.h>

#include "classlib/character.h"
#include "classlib/system.h"
#include "string_fixture.h"

namespace {

class CharacterTest : public StringTest {
 protected:
  void SetUp() override {
    StringTest::SetUp();
    makePool(270, {{263, "microedition.encoding"},
                   {264, "ISO-8859-1"},
                   {267, "microedition.caseconverter"},
                   {268, "com.sun.cldc.i18n.uclc.DefaultCaseConverter"}});
    // The pool has to be in place before this runs, and the log is cleared after it so that later
    // log checks see just the test's own messages.
    java_lang_System::clinit();
    log.clear();
  }
  void TearDown() override {
    java_lang_System::clearStatics();
    StringTest::TearDown();
  }
};

TEST_F(CharacterTest, ClassificationFollowsTheDefaultConverter) {
  struct Case {
    jint ch;
    bool lower, upper, digit;
  };
  // Values sit on both sides of each range edge: 192 to 222 are upper case and 223 to 255 lower
  // case, except 215 and 247, which lie inside those ranges but have no case.
  const Case cases[] = {
      {'a', true, false, false}, {'z', true, false, false}, {'A', false, true, false}, {'Z', false, true, false},
      {'0', false, false, true}, {'9', false, false, true}, {'@', false, false, false}, {'[', false, false, false},
      {191, false, false, false}, {192, false, true, false}, {214, false, true, false}, {215, false, false, false},
      {216, false, true, false}, {222, false, true, false}, {223, true, false, false}, {246, true, false, false},
      {247, false, false, false}, {248, true, false, false}, {255, true, false, false}, {256, false, false, false},
      // The argument is taken as a 16-bit unit.
      {0x10000 + 'a', true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ch);
    EXPECT_EQ(java_lang_Character::isLowerCase(c.ch), c.lower);
    EXPECT_EQ(java_lang_Character::isUpperCase(c.ch), c.upper);
    EXPECT_EQ(java_lang_Character::isDigit(c.ch), c.digit);
  }
}

TEST_F(CharacterTest, CaseMappingMovesBy32) {
  // Mapping is plain arithmetic on whatever counts as lower case: 223 - 32 = 191, although 191 is
  // not a letter.
  EXPECT_EQ(java_lang_Character::toUpperCase(223), 191);
  EXPECT_EQ(java_lang_Character::toUpperCase(255), 223);
  EXPECT_EQ(java_lang_Character::toUpperCase('q'), 'Q');
  EXPECT_EQ(java_lang_Character::toUpperCase('Q'), 'Q');
  // 215 is not upper case, so it stays as it is instead of becoming 247.
  EXPECT_EQ(java_lang_Character::toLowerCase(215), 215);
  EXPECT_EQ(java_lang_Character::toLowerCase(192), 224);
  EXPECT_EQ(java_lang_Character::toLowerCase('M'), 'm');
  EXPECT_EQ(java_lang_Character::toLowerCase(0x0100), 0x0100);
}

TEST_F(CharacterTest, Digits) {
  struct Case {
    jint ch, radix, expected;
  };
  // A letter's value is (ch & 0x1F) + 9: 'z' gives 26 + 9 = 35, and 192 gives 0 + 9 = 9. The value
  // must be below the radix, so 'a' (10) fails in radix 10 and passes in 11. For 254 the value is
  // 39, below 40, so the radix limit alone rejects it.
  const Case cases[] = {
      {'z', 36, 35}, {'Z', 36, 35}, {'9', 8, -1}, {'7', 8, 7},   {192, 16, 9}, {'a', 10, -1},
      {'a', 11, 10}, {'5', 1, -1},  {'5', 37, -1}, {'0', 2, 0},  {'-', 10, -1},
      {255, 36, -1},  // (255 & 0x1F) + 9 = 40
      {254, 40, -1}, // radix above 36
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ch) + " radix " + std::to_string(c.radix));
    EXPECT_EQ(java_lang_Character::digit(c.ch, c.radix), c.expected);
  }
}

TEST_F(CharacterTest, ConverterLookupRunsAndLeavesTheFieldNull) {
  EXPECT_EQ(java_lang_Character::getCaseConverter(), nullptr);
  EXPECT_EQ(java_lang_Character::s_caseConverter, nullptr);
  EXPECT_FALSE(log.contains("NullPointer")) << "the pool names the property and the class";
  // Without a pool the lookup logs the failed pool reads and the rules
  // still apply.
  registerConstantPool(nullptr);
  EXPECT_EQ(java_lang_Character::toUpperCase('b'), 'B');
  EXPECT_TRUE(log.contains("NullPointer"));
}

}  // namespace

namespace {

TEST_F(CharacterTest, WrapperHoldsOneUnit) {
  auto* a = newObject<java_lang_Character>(java_lang_Character::kClassId);
  auto* b = newObject<java_lang_Character>(java_lang_Character::kClassId);
  auto* c = newObject<java_lang_Character>(java_lang_Character::kClassId);
  ASSERT_TRUE(a && b && c);
  a->init(0x20AC);
  b->init(0x20AC);
  c->init('x');
  EXPECT_EQ(a->charValue(), 0x20AC);
  EXPECT_EQ(a->hashCode(), 0x20AC);
  EXPECT_TRUE(a->equals(b));
  EXPECT_FALSE(a->equals(c));
  // Equal text is not enough: a String is never equal to a wrapper.
  EXPECT_FALSE(a->equals(String::newFromCString("x")));
  String* text = c->toString();
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(String::equalsCString(text, "x"));
  EXPECT_EQ(text->length(), 1);
}

}  // namespace
