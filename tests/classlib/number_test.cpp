// The number wrappers, parsing and formatting of numbers, java_lang_Math
// and the 16.16 fixed-point functions.
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "classlib/math.h"
#include "classlib/number.h"
#include "library_fixture.h"

namespace {

using NumberTest = LibraryTest;

constexpr jint kMin = std::numeric_limits<jint>::min();
constexpr jint kMax = std::numeric_limits<jint>::max();

// Parsing skips leading white space, takes at most one sign, then reads digits up to the first
// other character. A value outside 32 bits stops at the nearest limit.
TEST_F(NumberTest, ParseIntFollowsAtoiAndSaturates) {
  struct Case {
    std::u16string text;
    jint value;
  };
  // "- 5" and "--5" give 0 because no digit follows the first sign directly, and "0x1A" stops at
  // the x. The text of 26 nines would overflow even a 64-bit sum, so the limit has to be applied
  // while the digits are read, not at the end.
  const Case cases[] = {
      {u" -42x", -42},
      {u"", 0},
      {u"12abc", 12},
      {u"abc", 0},
      {u"+7", 7},
      {u"\t\n\v\f\r 9", 9},
      {u"- 5", 0},
      {u"--5", 0},
      {u"0x1A", 0},
      {u"007", 7},
      {u"2147483647", kMax},
      {u"-2147483648", kMin},
      {u"3000000000", kMax},
      {u"-3000000000", kMin},
      {u"99999999999999999999999999", kMax},
      // A unit above 0xFF ends the number (its low byte would read as '1').
      {u"\u0131", 0},
      {u"4\u01312", 4},
  };
  for (const Case& c : cases) {
    // Built from 16-bit units because some cases hold characters above 0xFF, which must reach the
    // parser unchanged.
    String* s = String::newFromUnits(reinterpret_cast<const jchar*>(c.text.data()), jint(c.text.size()));
    // text() narrows each unit to a char, so the trace shows U+0131 as a plain 1.
    SCOPED_TRACE(text(s));
    EXPECT_EQ(java_lang_Integer::parseInt(s), c.value);
    // parseLong shares the int limits: "3000000000" gives 2147483647 although a jlong could hold
    // the number.
    EXPECT_EQ(java_lang_Long::parseLong(s), jlong(c.value)) << "the range of a 32-bit int";
  }
  // A caller cannot tell a text without a number from "0", since both give 0 with nothing pending.
  EXPECT_EQ(takePending().classId, -1) << "parsing never raises";
}

TEST_F(NumberTest, RadixOtherThanTenIsLoggedAndIgnored) {
  // The text is still read as decimal whatever the radix: "ff" has no decimal digit and gives 0,
  // and "20" with radix 8 below gives 20, not 16.
  EXPECT_EQ(java_lang_Integer::parseIntRadix(str("ff"), 16), 0);
  EXPECT_TRUE(log.contains("base == 10"));
  EXPECT_TRUE(log.contains("stacktrace:"));
  // The log must be emptied here, or the line of the first call would make the later check for no
  // message fail.
  log.clear();
  EXPECT_EQ(java_lang_Integer::parseIntRadix(str("15"), 10), 15);
  EXPECT_EQ(java_lang_Long::parseLongRadix(str("-15"), 10), -15);
  EXPECT_FALSE(log.contains("base == 10"));
  EXPECT_EQ(java_lang_Long::parseLongRadix(str("20"), 8), 20);
  EXPECT_TRUE(log.contains("base == 10"));

  java_lang_Integer* i = java_lang_Integer::valueOf(str(" 15 "));
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(i->intValue(), 15);
  // A null text gives a wrapper holding 0, not a null reference.
  java_lang_Integer* z = java_lang_Integer::valueOf(nullptr);
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->intValue(), 0);
}

TEST_F(NumberTest, ParseByteChecksTheRange) {
  struct Case {
    const char* text;
    jbyte value;
    bool raises;
  };
  // The text is parsed as an int before the range check. "3000000000" first stops at 2147483647
  // and is then refused, while "x" parses as 0, which is in range, so it raises nothing.
  const Case cases[] = {{"-128", -128, false}, {"127", 127, false}, {"200", 0, true},
                        {"-129", 0, true},     {"x", 0, false},     {"3000000000", 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(java_lang_Byte::parseByte(str(c.text)), c.value);
    // Taking the exception also clears it, so one case cannot leak into the next.
    EXPECT_EQ(takePending().classId, c.raises ? kClass_java_lang_NumberFormatException : -1);
  }
}

TEST_F(NumberTest, ParseDoubleFollowsAtofDecimalOnly) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* text;
    double value;
  };
  // An exponent without digits is ignored, so "1e" is 1, and hex is not read, so "0x10" is 0.
  // Range is judged on the whole value, not on the exponent alone: "0.0000001e320" is 1e313 and
  // overflows, the 30-digit number with e-400 is about 1.2e-371 and becomes 0, and a zero mantissa
  // stays 0 even with e999. 4e-320 lies below the normal range but must survive as a subnormal.
  const Case cases[] = {
      {"3.5", 3.5},     {" -2.5e3x", -2500.0}, {"abc", 0.0},   {"", 0.0},       {".5", 0.5},
      {"5.", 5.0},      {"+1e2", 100.0},       {"1e", 1.0},    {"0x10", 0.0},   {"--1", 0.0},
      {"1e400", inf},   {"-1e400", -inf},      {"1e-400", 0.0}, {"0.000e999", 0.0},
      {"123456789012345678901234567890e-400", 0.0}, {"0.0000001e320", inf},
      {"inf", inf},     {"-Infinity", -inf},   {"4e-320", 4e-320},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(java_lang_Double::parseDouble(str(c.text)), c.value);
  }
  // These two stand outside the table because == cannot check them: NaN is not equal to itself,
  // and -0.0 equals 0.0, so only the sign bit shows that the minus was kept.
  EXPECT_TRUE(std::isnan(java_lang_Double::parseDouble(str("nan"))));
  EXPECT_TRUE(std::signbit(java_lang_Double::parseDouble(str("-1e-400"))));

  java_lang_Double* d = java_lang_Double::valueOf(str("2.25"));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->doubleValue(), 2.25);
  java_lang_Double* n = java_lang_Double::valueOf(nullptr);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->doubleValue(), 0.0);
  EXPECT_TRUE(log.contains("java_lang_Double::valueOf(): param0 is NULL, returning 0.0 Double."));
}

TEST_F(NumberTest, IntegerTexts) {
  struct Case {
    jint value;
    const char* decimal;
    const char* hex;
    const char* binary;
  };
  // Hex and binary show the 32 bits as unsigned, without leading zeros, so -1 becomes eight f
  // digits. Zero is \"0\" in hex but an empty text in binary. The smallest value has no positive
  // counterpart in a jint, so its decimal text cannot come from simply negating it.
  const Case cases[] = {
      {0, "0", "0", ""},
      {5, "5", "5", "101"},
      {-1, "-1", "ffffffff", "11111111111111111111111111111111"},
      {255, "255", "ff", "11111111"},
      {kMin, "-2147483648", "80000000", "10000000000000000000000000000000"},
      {kMax, "2147483647", "7fffffff", "1111111111111111111111111111111"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(text(java_lang_Integer::toStringInt(c.value)), c.decimal);
    EXPECT_EQ(text(java_lang_Integer::toDecimalString(c.value)), c.decimal);
    EXPECT_EQ(text(java_lang_Integer::toHexString(c.value)), c.hex);
    EXPECT_EQ(text(java_lang_Integer::toBinaryString(c.value)), c.binary);
    EXPECT_EQ(text(java_lang_Integer::create(c.value)->toString()), c.decimal);
  }
  struct LongCase {
    jlong value;
    const char* text;
  };
  // The powers of two have a low word of 0, so their text is right only if the high word takes
  // part. The smallest value again cannot be negated.
  const LongCase longs[] = {{-1, "-1"},
                            {jlong(1) << 32, "4294967296"},
                            {jlong(1) << 40, "1099511627776"},
                            {std::numeric_limits<jlong>::min(), "-9223372036854775808"},
                            {std::numeric_limits<jlong>::max(), "9223372036854775807"}};
  for (const LongCase& c : longs) EXPECT_EQ(text(java_lang_Long::toStringLong(c.value)), c.text);
}

TEST_F(NumberTest, DoubleTextsAreBoundedFixedSixDecimals) {
  struct Case {
    double value;
    const char* text;
  };
  // The sixth decimal is rounded, so 2/3 ends in 7 and 1e-7 disappears. Negative zero keeps its
  // sign, and the infinities get no decimals.
  const Case cases[] = {{0.5, "0.500000"},         {-0.0, "-0.000000"},
                        {2.0 / 3.0, "0.666667"},   {123456789.125, "123456789.125000"},
                        {1e-7, "0.000000"},        {std::numeric_limits<double>::infinity(), "inf"},
                        {-std::numeric_limits<double>::infinity(), "-inf"}};
  for (const Case& c : cases) {
    auto* d = newObject<java_lang_Double>(java_lang_Double::kClassId);
    d->init(c.value);
    EXPECT_EQ(text(d->toString()), c.text);
  }
  // The longest texts: 1e308 has 309 digits, -DBL_MAX 310 and the sign.
  char buf[kNumberTextSize];
  int n = formatFixed(buf, 1e308);
  // 309 digits, the point and six decimals make 316. The sign adds one for the negative limit
  // below, so the buffer needs room for 317 characters and the terminator.
  EXPECT_EQ(n, 316);
  // 1e308 has no exact double, so the exact digits of the nearest one are expected rather than
  // zeros throughout.
  EXPECT_EQ(std::strncmp(buf, "1000000000000000010979", 22), 0);
  EXPECT_STREQ(buf + n - 7, ".000000");
  n = formatFixed(buf, -std::numeric_limits<double>::max());
  EXPECT_EQ(n, 317);
  EXPECT_EQ(int(std::strlen(buf)), n);
  auto* big = newObject<java_lang_Double>(java_lang_Double::kClassId);
  big->init(-std::numeric_limits<double>::max());
  EXPECT_EQ(big->toString()->length(), 317);
}

// Number texts do not follow the process locale. Only runs where a locale
// with a decimal comma is installed.
TEST_F(NumberTest, TextsIgnoreTheProcessLocale) {
  // Systems spell the same locale differently, so both forms are tried and the first one accepted
  // is used.
  const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"};
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // A later setlocale call may overwrite the string behind the returned pointer, so the name is
  // copied before the loop.
  std::string saved = old ? old : "C";
  const char* used = nullptr;
  for (const char* name : names)
    if (std::setlocale(LC_NUMERIC, name)) {
      used = name;
      break;
    }
  // A failed setlocale leaves the locale as it was, so there is nothing to restore when skipping.
  if (!used) GTEST_SKIP() << "no locale with a decimal comma is installed";
  auto* d = newObject<java_lang_Double>(java_lang_Double::kClassId);
  d->init(3.25);
  std::string t = text(d->toString());
  double parsed = java_lang_Double::parseDouble(str("3.25"));
  // The old locale comes back before the checks, so neither a failure report nor a later test runs
  // under the borrowed one.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(t, "3.250000") << used;
  EXPECT_EQ(parsed, 3.25) << used;
}

TEST_F(NumberTest, DoubleConversionsSaturate) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    jint asInt;
  };
  // Conversion cuts toward zero: -2147483647.9 becomes -2147483647, not the minimum. Values past
  // the limits stop there and NaN gives 0. A plain C++ cast is undefined for these, so the range
  // must be tested before casting.
  const Case cases[] = {{2.9, 2},           {-2.9, -2},         {1e10, kMax},   {-1e10, kMin}, {inf, kMax},
                        {-inf, kMin},       {nan, 0},           {2147483647.5, kMax}, {-2147483648.9, kMin},
                        {-2147483647.9, -2147483647}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(doubleToInt(c.value), c.asInt);
    auto* d = newObject<java_lang_Double>(java_lang_Double::kClassId);
    d->init(c.value);
    EXPECT_EQ(d->intValue(), c.asInt);
    // For 1e10 the long is therefore 2147483647, not 10000000000.
    EXPECT_EQ(d->longValue(), jlong(c.asInt)) << "the int conversion widened";
    // Short and byte keep the low bits of the int rather than saturating: 1e10 becomes 2147483647
    // and then -1.
    EXPECT_EQ(d->shortValue(), jshort(c.asInt));
    EXPECT_EQ(d->byteValue(), jbyte(c.asInt));
  }
  auto* d = newObject<java_lang_Double>(java_lang_Double::kClassId);
  d->init(300.7);
  // 300 is 0x12C, and its low byte 0x2C is 44.
  EXPECT_EQ(d->byteValue(), 44) << "300 narrowed";
  d->init(1e300);
  EXPECT_EQ(d->floatValue(), std::numeric_limits<float>::infinity());
  EXPECT_FALSE(d->isInfinite()) << "only the float is out of range";
  d->init(-inf);
  EXPECT_EQ(d->floatValue(), -std::numeric_limits<float>::infinity());
  EXPECT_TRUE(d->isInfinite());
  d->init(nan);
  EXPECT_TRUE(d->isNaN());
  EXPECT_FALSE(d->isInfinite());
  d->init(0.1);
  EXPECT_EQ(d->floatValue(), 0.1f);
  // Double's equals and hashCode are Object's.
  auto* e = newObject<java_lang_Double>(java_lang_Double::kClassId);
  e->init(0.1);
  // Two wrappers of the same value are unequal because only identity counts, unlike the other
  // number wrappers tested below.
  EXPECT_FALSE(d->equals(e));
  EXPECT_TRUE(d->equals(d));

  auto* f = newObject<java_lang_Float>(java_lang_Float::kClassId);
  f->init(3e9f);
  EXPECT_EQ(f->intValue(), kMax);
  // Float converts to long directly, so 3e9 survives here while Double's longValue would stop at
  // the int limit. The float holds 3e9 exactly, so an exact comparison is possible.
  EXPECT_EQ(f->longValue(), 3000000000LL);
  EXPECT_EQ(f->doubleValue(), 3e9);
  f->init(-1.5f);
  EXPECT_EQ(f->shortValue(), -1);
  EXPECT_EQ(f->byteValue(), -1);
  EXPECT_EQ(f->floatValue(), -1.5f);
}

TEST_F(NumberTest, WrapperEqualityAndHashes) {
  // 0x1ff is 511: the low byte is 0xff, which reads as -1, while a short still holds the whole
  // value.
  java_lang_Integer* a = java_lang_Integer::create(0x1ff);
  EXPECT_TRUE(a->equals(java_lang_Integer::create(0x1ff)));
  EXPECT_FALSE(a->equals(java_lang_Integer::create(0x1fe)));
  EXPECT_FALSE(a->equals(nullptr));
  // The text has the same digits, but equals also requires the same class.
  EXPECT_FALSE(a->equals(str("511")));
  EXPECT_EQ(a->hashCode(), 0x1ff);
  EXPECT_EQ(a->byteValue(), -1);
  EXPECT_EQ(a->shortValue(), 0x1ff);
  // Adding 131072 gives 61072, which has the same low 16 bits as -70000; as a short both are
  // -4464.
  EXPECT_EQ(java_lang_Integer::create(-70000)->shortValue(), jshort(-70000 + 65536 * 2));
  EXPECT_EQ(java_lang_Integer::create(-1)->longValue(), -1);

  auto* l = newObject<java_lang_Long>(java_lang_Long::kClassId);
  // The two words differ so that a comparison of low words alone would be caught: 7 must not equal
  // this value, although both hash to 7.
  l->init((jlong(5) << 32) | 7);
  auto* m = newObject<java_lang_Long>(java_lang_Long::kClassId);
  m->init((jlong(5) << 32) | 7);
  EXPECT_TRUE(l->equals(m));
  m->init(7);
  EXPECT_FALSE(l->equals(m));
  EXPECT_FALSE(l->equals(java_lang_Integer::create(7)));
  EXPECT_EQ(l->hashCode(), 7) << "the low word";
  EXPECT_EQ(text(l->toString()), "21474836487");

  auto* f = newObject<java_lang_Float>(java_lang_Float::kClassId);
  auto* g = newObject<java_lang_Float>(java_lang_Float::kClassId);
  f->init(0.0f);
  g->init(-0.0f);
  // The floats are compared with ==, so the two zeros are equal and NaN differs even from itself.
  // Java's own Float.equals compares bits and gives the opposite in both cases.
  EXPECT_TRUE(f->equals(g));
  f->init(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FALSE(f->equals(f)) << "NaN never equals";

  auto* b = newObject<java_lang_Byte>(java_lang_Byte::kClassId);
  auto* c = newObject<java_lang_Byte>(java_lang_Byte::kClassId);
  b->init(-5);
  c->init(-5);
  EXPECT_TRUE(b->equals(c));
  EXPECT_FALSE(b->equals(java_lang_Integer::create(-5)));
  EXPECT_EQ(b->hashCode(), -5);
  EXPECT_EQ(text(b->toString()), "-5");
}

TEST_F(NumberTest, BooleanConstantsAreRoots) {
  EXPECT_EQ(java_lang_Boolean::s_TRUE, nullptr) << "emptied when the classes are registered";
  java_lang_Boolean::clinit();
  auto* t = static_cast<java_lang_Boolean*>(java_lang_Boolean::s_TRUE);
  auto* f = static_cast<java_lang_Boolean*>(java_lang_Boolean::s_FALSE);
  ASSERT_NE(t, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(t->booleanValue(), 1);
  EXPECT_EQ(f->booleanValue(), 0);
  EXPECT_EQ(t->hashCode(), 1);
  EXPECT_EQ(f->hashCode(), 0);
  // Compares references: toString hands out the pool's own string and creates no new one.
  EXPECT_EQ(t->toString(), poolString(271));
  EXPECT_EQ(f->toString(), poolString(272));
  auto* other = static_cast<java_lang_Boolean*>(newInstanceByClassId(kClass_java_lang_Boolean));
  ASSERT_NE(other, nullptr);
  other->init(5);
  EXPECT_EQ(other->booleanValue(), 1) << "any non-zero argument is true";
  EXPECT_TRUE(t->equals(other));
  EXPECT_FALSE(f->equals(other));
  EXPECT_FALSE(t->equals(java_lang_Integer::create(1)));

  jint count = 0;
  // The roots are the addresses of the static fields, not the objects, so the collector finds
  // whatever the fields hold at that moment.
  Object** const* roots = numberStaticRoots(&count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(roots[0], &java_lang_Boolean::s_TRUE);
  EXPECT_EQ(roots[1], &java_lang_Boolean::s_FALSE);
  // The roots must be set before the collection. The local references are then cleared, so that
  // the static fields are what keeps the two objects alive.
  app->m_objectManager->setStaticRoots(roots, count);
  Object* trueAddress = t;
  t = nullptr;
  f = nullptr;
  other = nullptr;
  app->m_objectManager->gc(4);
  EXPECT_TRUE(app->m_objectManager->isRegistered(trueAddress));
  EXPECT_TRUE(app->m_objectManager->isRegistered(java_lang_Boolean::s_FALSE));
  // The roots are detached before the classes are registered again, which empties both constants.
  app->m_objectManager->setStaticRoots(nullptr, 0);
  registerNumberClasses();
  EXPECT_EQ(java_lang_Boolean::s_TRUE, nullptr);
  EXPECT_EQ(java_lang_Boolean::s_FALSE, nullptr);
}

TEST_F(NumberTest, MathIntegersAndFloats) {
  // The positive value 2147483648 does not fit a jint, so the minimum comes back unchanged; the
  // same holds for jlong.
  EXPECT_EQ(java_lang_Math::absInt(kMin), kMin);
  EXPECT_EQ(java_lang_Math::absInt(-5), 5);
  EXPECT_EQ(java_lang_Math::absLong(std::numeric_limits<jlong>::min()), std::numeric_limits<jlong>::min());
  EXPECT_EQ(java_lang_Math::absLong(-(jlong(1) << 40)), jlong(1) << 40);
  EXPECT_EQ(java_lang_Math::maxInt(-3, 2), 2);
  EXPECT_EQ(java_lang_Math::minInt(-3, 2), -3);
  EXPECT_EQ(java_lang_Math::maxLong(-1, 0), 0);
  // Signed over the whole 64 bits: a larger low word does not win.
  EXPECT_EQ(java_lang_Math::maxLong(jlong(1) << 32, 0xFFFFFFFFLL), jlong(1) << 32);
  EXPECT_EQ(java_lang_Math::minLong(-(jlong(1) << 32), 1), -(jlong(1) << 32));

  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Every ordered comparison with NaN is false, so with NaN first the second argument is returned.
  // Java's Math.max would give NaN.
  EXPECT_EQ(java_lang_Math::maxFloat(nan, 1.0f), 1.0f);
  EXPECT_EQ(java_lang_Math::minFloat(nan, 1.0f), 1.0f);
  EXPECT_EQ(java_lang_Math::maxFloat(2.0f, 1.0f), 2.0f);
  EXPECT_EQ(java_lang_Math::minDouble(2.0, 1.0), 1.0);
  EXPECT_EQ(java_lang_Math::maxDouble(2.0, 1.0), 2.0);
  EXPECT_EQ(java_lang_Math::absFloat(-2.5f), 2.5f);
  EXPECT_EQ(java_lang_Math::absDouble(-2.5), 2.5);
  EXPECT_TRUE(std::signbit(java_lang_Math::absFloat(-0.0f))) << "-0.0 >= 0 holds: returned as it is";

  EXPECT_FLOAT_EQ(java_lang_Math::sqrtFloat(2.0f), 1.41421356f);
  EXPECT_DOUBLE_EQ(java_lang_Math::sqrtDouble(2.0), std::sqrt(2.0));
  // The float checks allow a few units in the last place, so the way a function rounds its result
  // does not matter.
  EXPECT_FLOAT_EQ(java_lang_Math::sinFloat(1.0f), float(std::sin(1.0)));
  EXPECT_FLOAT_EQ(java_lang_Math::cosFloat(1.0f), float(std::cos(1.0)));
  EXPECT_DOUBLE_EQ(java_lang_Math::sinDouble(0.5), std::sin(0.5));
  EXPECT_DOUBLE_EQ(java_lang_Math::cosDouble(0.5), std::cos(0.5));
  EXPECT_FLOAT_EQ(java_lang_Math::asinFloat(0.5f), float(std::asin(0.5)));
  EXPECT_FLOAT_EQ(java_lang_Math::acosFloat(0.5f), float(std::acos(0.5)));
  EXPECT_FLOAT_EQ(java_lang_Math::tanFloat(0.5f), float(std::tan(0.5)));
  // With the arguments swapped, the result would be 0 instead of half of pi.
  EXPECT_FLOAT_EQ(java_lang_Math::atan2Float(1.0f, 0.0f), float(java_lang_Math::PI / 2)) << "y comes first";
  EXPECT_FLOAT_EQ(java_lang_Math::atan2Float(0.0f, -1.0f), float(java_lang_Math::PI));
  EXPECT_FLOAT_EQ(java_lang_Math::toRadiansFloat(180.0f), float(java_lang_Math::PI));
  EXPECT_FLOAT_EQ(java_lang_Math::toDegreesFloat(float(java_lang_Math::PI)), 180.0f);
  EXPECT_DOUBLE_EQ(java_lang_Math::E, std::exp(1.0));
}

TEST_F(NumberTest, FixedPointFunctions) {
  struct Root {
    uint32_t value;
    jint root;
  };
  // The root is rounded down, so 15 gives 3. The argument is unsigned: 0xFFFFFFFF must give 65535,
  // the largest root whose square fits 32 bits.
  const Root roots[] = {{0, 0}, {1, 1}, {15, 3}, {16, 4}, {65535, 255}, {65536, 256}, {0xFFFFFFFFu, 65535}};
  for (const Root& r : roots) EXPECT_EQ(Fixed16::isqrt(r.value), r.root) << r.value;
  // 4.0 is stored as 262144, whose integer root is 512. That has to be scaled by 256 to give
  // 131072, which is 2.0 in 16.16.
  EXPECT_EQ(Fixed16::sqrt(4 * Fixed16::kOne), 2 * Fixed16::kOne);
  EXPECT_EQ(Fixed16::sqrt(Fixed16::kOne / 4), Fixed16::kOne / 2);
  EXPECT_EQ(Fixed16::sqrt(-1), 0);

  const jint one = Fixed16::kOne;
  EXPECT_EQ(Fixed16::sinTable(0), 0);
  EXPECT_EQ(Fixed16::sinTable(90), one);
  EXPECT_EQ(Fixed16::sinTable(270), -one);
  // sinDegrees takes degrees in 16.16, while sinTable takes whole degrees, hence the shift.
  EXPECT_EQ(Fixed16::sinDegrees(90 << 16), one);
  EXPECT_EQ(Fixed16::sinDegrees(30 << 16), 32768);
  EXPECT_EQ(Fixed16::sinDegrees(450 << 16), one) << "modulo 360 degrees";
  // A negative angle must wrap upward, from -90 to 270, before it can select a table entry.
  EXPECT_EQ(Fixed16::sinDegrees(-(90 << 16)), -one);
  // Halfway between two entries, and between entry 359 and entry 0.
  EXPECT_EQ(Fixed16::sinDegrees((10 << 16) + 32768), (Fixed16::sinTable(10) + Fixed16::sinTable(11)) / 2);
  // Above 359 degrees the upper neighbour is entry 0, not an entry past the table. Its value is 0,
  // so half of entry 359 remains.
  EXPECT_EQ(Fixed16::sinDegrees((359 << 16) + 32768), Fixed16::sinTable(359) / 2);

  // Within about 0.0005 of the true values.
  auto near = [](jint fixed, double expected) { return std::fabs(fixed / 65536.0 - expected) < 5e-4; };
  const double xs[] = {0.0, 0.25, 0.5, 0.75, 1.0, 1.5, 4.0, 100.0, -0.5, -3.0};
  // The inputs go well past 1.0 and below 0, since atan has no limited domain as asin and acos
  // have.
  for (double x : xs) EXPECT_PRED2(near, Fixed16::atan(jint(x * one)), std::atan(x)) << "atan " << x;
  const double us[] = {-1.0, -0.7, -0.25, 0.0, 0.3, 0.5, 0.9, 1.0};
  for (double u : us) {
    EXPECT_PRED2(near, Fixed16::asin(jint(u * one)), std::asin(u)) << "asin " << u;
    EXPECT_PRED2(near, Fixed16::acos(jint(u * one)), std::acos(u)) << "acos " << u;
  }
  EXPECT_EQ(Fixed16::asin(2 * one), Fixed16::asin(one)) << "beyond 1.0: the limit";
  // At the limit the result must be exactly the constant, without the tolerance used above.
  EXPECT_EQ(Fixed16::asin(one), Fixed16::kHalfPi);
}

}  // namespace
