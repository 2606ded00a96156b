/*
 * Converts between text and numbers and wraps single values in objects for the Java number
 * classes. Parsing goes from a String through numberText to bytes and then to parseDecimalInt or
 * parseDecimalDouble, which fall back to 0 or a limit instead of failing. Printing runs the other
 * way: a formatter fills a stack buffer and latin1 makes a String of it. The Long and Byte parsers
 * are built on the int parser and share its 32-bit saturation. registerNumberClasses empties the
 * Boolean constants that clinit fills, so it has to run before clinit.
 */
#include "classlib/number.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "classlib/string.h"
#include "classlib/throwable.h"
#include "platform/log.h"
#include "runtime/application.h"
#include "runtime/constant_pool.h"
#include "runtime/object_manager.h"
#include "runtime/translated.h"

Object* java_lang_Boolean::s_TRUE = nullptr;
Object* java_lang_Boolean::s_FALSE = nullptr;

namespace {

Object** const kNumberRoots[] = {
    &java_lang_Boolean::s_TRUE,
    &java_lang_Boolean::s_FALSE,
};

// White space of the C locale.
bool isCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a decimal floating-point text [p, end) that lies beyond the
// double range is too large (else too small): the position of its first
// significant digit relative to the point, plus the exponent.
bool beyondRangeIsLarge(const char* p, const char* end) {
  // Finds the decimal position of the first significant digit: intDigits counts the integer digits
  // from that digit on, zerosAfterPoint the zeros before it when the integer part has no other
  // digits.
  int64_t intDigits = 0;
  int64_t zerosAfterPoint = 0;
  bool afterPoint = false;
  bool significant = false;
  const char* q = p;
  for (; q < end && *q != 'e' && *q != 'E'; ++q) {
    if (*q == '.') {
      afterPoint = true;
      continue;
    }
    if (!significant && *q == '0') {
      if (afterPoint) ++zerosAfterPoint;
      continue;
    }
    significant = true;
    if (!afterPoint) ++intDigits;
  }
  int64_t exponent = 0;
  bool negativeExponent = false;
  if (q < end) {
    ++q;
    if (q < end && (*q == '+' || *q == '-')) negativeExponent = *q++ == '-';
    // Growth stops once the exponent reaches 1000000000, so a long run of digits cannot overflow
    // int64_t.
    for (; q < end && isDigit(*q); ++q)
      if (exponent < 1000000000) exponent = exponent * 10 + (*q - '0');
  }
  if (negativeExponent) exponent = -exponent;
  // 1e400 gives 1 + 400 = 401 and counts as too large; 0.001e-400 gives -2 - 400 = -402 and counts
  // as too small.
  return (intDigits > 0 ? intDigits : -zerosAfterPoint) + exponent > 0;
}

// The String as 8-bit text for the parsers. A unit above 0xFF can never be
// part of a number, so it becomes a character that ends the parse (rather
// than its low byte, which might be a digit). A null String is the
// caller's error: logged, the empty text.
std::string numberText(const String* s) {
  if (isNullRef(s)) {
    reportNullPointer();
    return std::string();
  }
  std::u16string units = String::toUnits(s);
  // A zero unit is copied as it is, and since the parsers read zero-terminated text, they stop
  // there.
  std::string text(units.size(), '\0');
  for (size_t i = 0; i < units.size(); ++i) text[i] = units[i] > 0xFF ? '\x7f' : char(uint8_t(units[i]));
  return text;
}

// The saturating conversion to 64 bits (Float's longValue).
jlong doubleToLong(jdouble value) {
  // NaN goes first because it fails both comparisons below and would reach a cast that is
  // undefined for it.
  if (std::isnan(value)) return 0;
  // The constant rounds to 2^63 as a double, one more than INT64_MAX, so >= stops the first value
  // the cast could not hold.
  if (value >= 9223372036854775807.0) return INT64_MAX;
  if (value <= -9223372036854775808.0) return INT64_MIN;
  return jlong(value);
}

// The double rounded to float, beyond the float range infinity (with the
// sign), as the platform's rounding gives it.
jfloat doubleToFloat(jdouble value) {
  constexpr jdouble kMax = std::numeric_limits<jfloat>::max();
  constexpr jdouble kOverflow = 0x1.ffffffp127;  // the largest float + half a step
  jdouble magnitude = std::fabs(value);
  // The exact halfway value rounds to even, which is infinity, hence >=. Between kMax and that
  // point the largest float is chosen explicitly, because C++ leaves casts beyond the float range
  // undefined. NaN fails both tests and stays NaN through the cast.
  if (magnitude >= kOverflow) return jfloat(std::copysign(std::numeric_limits<jdouble>::infinity(), value));
  if (magnitude > kMax) return jfloat(std::copysign(kMax, value));
  return jfloat(value);
}

String* latin1(const char* text, int n) { return String::newFromLatin1(text, jint(n)); }

}  // namespace

// ------------------------------------------------------- text conversions

jint parseDecimalInt(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (isCSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // A negative number may reach the magnitude 2147483648, one more than a positive one.
  const int64_t limit = negative ? int64_t(1) << 31 : (int64_t(1) << 31) - 1;
  int64_t v = 0;
  for (; isDigit(*p); ++p) {
    v = v * 10 + (*p - '0');
    // Clamping after each digit keeps v * 10 + 9 within int64_t however long the text is. With
    // 3000000000 the last digit takes v past the limit, so it becomes 2147483647, and further
    // digits leave it there.
    if (v > limit) v = limit;
  }
  return jint(negative ? -v : v);
}

// std::from_chars skips no white space and accepts no plus sign, so both are handled here before
// it runs.
jdouble parseDecimalDouble(const char* text) {
  if (!text) return 0.0;
  const char* p = text;
  while (isCSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // The reader below takes a minus of its own; a second sign is no number.
  if (*p == '+' || *p == '-') return 0.0;
  const char* end = p + std::strlen(p);
  jdouble v = 0.0;
  std::from_chars_result r = std::from_chars(p, end, v, std::chars_format::general);
  // Text with no number gives plain 0.0 even after a minus, as this return comes before the sign
  // is applied.
  if (r.ec == std::errc::invalid_argument) return 0.0;
  // from_chars leaves v unchanged when out of range, so the direction is worked out from the text
  // up to r.ptr, where the number ended.
  if (r.ec == std::errc::result_out_of_range)
    v = beyondRangeIsLarge(p, r.ptr) ? std::numeric_limits<jdouble>::infinity() : 0.0;
  // Negating last turns -1e400 into -infinity and -0 into -0.0.
  return negative ? -v : v;
}

namespace {

// Ends the text written by to_chars with a zero byte; its length.
int finishText(char* buf, std::to_chars_result r) {
  // to_chars writes no terminator. The formatters pass an end one byte short of the buffer, which
  // leaves room for the zero.
  if (r.ec != std::errc()) {
    buf[0] = '\0';
    return 0;
  }
  *r.ptr = '\0';
  return int(r.ptr - buf);
}

}  // namespace

int formatDecimal(char* buf, jint value) {
  return finishText(buf, std::to_chars(buf, buf + kNumberTextSize - 1, value));
}

int formatHex(char* buf, jint value) {
  // As unsigned, -1 prints as ffffffff; std::to_chars would give a signed value a minus sign.
  return finishText(buf, std::to_chars(buf, buf + kNumberTextSize - 1, uint32_t(value), 16));
}

int formatDecimal64(char* buf, jlong value) {
  return finishText(buf, std::to_chars(buf, buf + kNumberTextSize - 1, value));
}

int formatFixed(char* buf, jdouble value) {
  return finishText(buf,
                             std::to_chars(buf, buf + kNumberTextSize - 1, value, std::chars_format::fixed, 6));
}

jint doubleToInt(jdouble value) {
  if (std::isnan(value)) return 0;
  // Both limits are exact in a double, so whatever passes these tests fits the cast, which drops
  // the fraction: -2.9 becomes -2.
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return jint(value);
}

// ---------------------------------------------------------------- Integer

Object* java_lang_Integer::initHeader(void* block) { return constructObject<java_lang_Integer>(block, kClassId); }

void java_lang_Integer::initFields() { m_value = 0; }

void java_lang_Integer::init(jint value) { m_value = value; }

java_lang_Integer* java_lang_Integer::create(jint value) {
  auto* i = newObject<java_lang_Integer>(kClassId);
  if (i) i->init(value);
  return i;
}

jboolean java_lang_Integer::equals(Object* other) {
  if (!isInstanceOf(other, kClassId)) return 0;
  return static_cast<java_lang_Integer*>(other)->intValue() == m_value ? 1 : 0;
}

String* java_lang_Integer::toString() { return toStringInt(m_value); }

jint java_lang_Integer::hashCode() { return m_value; }

jbyte java_lang_Integer::byteValue() { return jbyte(m_value); }

jshort java_lang_Integer::shortValue() { return jshort(m_value); }

jint java_lang_Integer::intValue() { return m_value; }

jlong java_lang_Integer::longValue() { return jlong(m_value); }

// The temporary from numberText lives until the full expression ends, so c_str() stays valid
// throughout the parse. A null s is reported there and parses as 0.
jint java_lang_Integer::parseInt(String* s) { return parseDecimalInt(numberText(s).c_str()); }

jint java_lang_Integer::parseIntRadix(String* s, jint radix) {
  if (radix != 10) {
    logPrintf("base == 10");
    printStackTrace();
  }
  return parseInt(s);
}

java_lang_Integer* java_lang_Integer::valueOf(String* s) {
  // Null is tested first, so unlike parseInt this does not report it.
  return create(isNullRef(s) ? 0 : parseDecimalInt(numberText(s).c_str()));
}

String* java_lang_Integer::toStringInt(jint i) {
  char buf[kNumberTextSize];
  return latin1(buf, formatDecimal(buf, i));
}

String* java_lang_Integer::toHexString(jint i) {
  char buf[kNumberTextSize];
  return latin1(buf, formatHex(buf, i));
}

String* java_lang_Integer::toBinaryString(jint i) {
  char buf[33];
  int pos = 32;
  buf[pos] = '\0';
  // Writes the lowest bit first, moving backwards from the end: 5 gives 1, 0, 1. Being unsigned, v
  // takes in zeros from the left and reaches 0 even for -1, which fills all 32 places.
  for (uint32_t v = uint32_t(i); v != 0; v >>= 1) buf[--pos] = char('0' + (v & 1));
  return latin1(buf + pos, 32 - pos);
}

String* java_lang_Integer::toDecimalString(jint i) { return toStringInt(i); }

// ------------------------------------------------------------------- Long

void java_lang_Long::initFields() { m_value = 0; }

void java_lang_Long::init(jlong value) { m_value = value; }

jboolean java_lang_Long::equals(Object* other) {
  if (!isInstanceOf(other, kClassId)) return 0;
  return static_cast<java_lang_Long*>(other)->longValue() == m_value ? 1 : 0;
}

String* java_lang_Long::toString() { return toStringLong(m_value); }

jint java_lang_Long::hashCode() { return jint(uint32_t(uint64_t(m_value))); }

jlong java_lang_Long::longValue() { return m_value; }

jlong java_lang_Long::parseLong(String* s) { return jlong(java_lang_Integer::parseInt(s)); }

jlong java_lang_Long::parseLongRadix(String* s, jint radix) {
  return jlong(java_lang_Integer::parseIntRadix(s, radix));
}

String* java_lang_Long::toStringLong(jlong l) {
  char buf[kNumberTextSize];
  return latin1(buf, formatDecimal64(buf, l));
}

// ------------------------------------------------------------------ Float

void java_lang_Float::initFields() { m_value = 0.0f; }

void java_lang_Float::init(jfloat value) { m_value = value; }

jboolean java_lang_Float::equals(Object* other) {
  if (!isInstanceOf(other, kClassId)) return 0;
  return static_cast<java_lang_Float*>(other)->m_value == m_value ? 1 : 0;
}

jfloat java_lang_Float::floatValue() { return m_value; }

jdouble java_lang_Float::doubleValue() { return jdouble(m_value); }

jint java_lang_Float::intValue() { return doubleToInt(jdouble(m_value)); }

jlong java_lang_Float::longValue() { return doubleToLong(jdouble(m_value)); }

// Saturates to 32 bits before narrowing: 70000.0 gives 4464, while 1e10 becomes 2147483647 and
// then -1.
jshort java_lang_Float::shortValue() { return jshort(intValue()); }

jbyte java_lang_Float::byteValue() { return jbyte(intValue()); }

// ----------------------------------------------------------------- Double

void java_lang_Double::initFields() { m_value = 0.0; }

void java_lang_Double::init(jdouble value) { m_value = value; }

String* java_lang_Double::toString() {
  char buf[kNumberTextSize];
  return latin1(buf, formatFixed(buf, m_value));
}

jbyte java_lang_Double::byteValue() { return jbyte(intValue()); }

jshort java_lang_Double::shortValue() { return jshort(intValue()); }

jint java_lang_Double::intValue() { return doubleToInt(m_value); }

jlong java_lang_Double::longValue() { return jlong(intValue()); }

jfloat java_lang_Double::floatValue() { return doubleToFloat(m_value); }

jdouble java_lang_Double::doubleValue() { return m_value; }

jboolean java_lang_Double::isNaN() { return std::isnan(m_value) ? 1 : 0; }

jboolean java_lang_Double::isInfinite() { return std::isinf(m_value) ? 1 : 0; }

java_lang_Double* java_lang_Double::valueOf(String* s) {
  jdouble v = 0.0;
  if (isNullRef(s))
    logPrintf("java_lang_Double::valueOf(): param0 is NULL, returning 0.0 Double.\n");
  else
    v = parseDecimalDouble(numberText(s).c_str());
  auto* d = newObject<java_lang_Double>(kClassId);
  if (d) d->init(v);
  return d;
}

jdouble java_lang_Double::parseDouble(String* s) { return parseDecimalDouble(numberText(s).c_str()); }

// ------------------------------------------------------------------- Byte

void java_lang_Byte::initFields() { m_value = 0; }

void java_lang_Byte::init(jbyte value) { m_value = value; }

jboolean java_lang_Byte::equals(Object* other) {
  if (!isInstanceOf(other, kClassId)) return 0;
  return static_cast<java_lang_Byte*>(other)->byteValue() == m_value ? 1 : 0;
}

String* java_lang_Byte::toString() {
  char buf[kNumberTextSize];
  return latin1(buf, formatDecimal(buf, m_value));
}

jint java_lang_Byte::hashCode() { return m_value; }

jbyte java_lang_Byte::byteValue() { return m_value; }

jbyte java_lang_Byte::parseByteRadix(String* s, jint radix) {
  jint v = java_lang_Integer::parseIntRadix(s, radix);
  // Tested before narrowing, or 300 would pass as 44. Saturated values such as 2147483647 fail
  // here too, while text without digits is 0 and passes.
  if (v < -128 || v > 127) {
    throwNew<java_lang_NumberFormatException>();
    return 0;
  }
  return jbyte(v);
}

jbyte java_lang_Byte::parseByte(String* s) {
  jbyte v = parseByteRadix(s, 10);
  // The 0 returned with an exception looks like a parsed 0, so the pending exception has to be
  // checked separately.
  CHECK_PENDING(1, 0);
  return v;
}

// ---------------------------------------------------------------- Boolean

Object* java_lang_Boolean::initHeader(void* block) { return constructObject<java_lang_Boolean>(block, kClassId); }

void java_lang_Boolean::initFields() { m_value = 0; }

// Reducing to 0 or 1 matters because equals compares m_value directly, and toString and hashCode
// test for exactly 1; a stored 2 would differ from TRUE and hash to 0.
void java_lang_Boolean::init(jboolean value) { m_value = value != 0 ? 1 : 0; }

jboolean java_lang_Boolean::booleanValue() { return m_value; }

jboolean java_lang_Boolean::equals(Object* other) {
  if (!isInstanceOf(other, kClassId)) return 0;
  return static_cast<java_lang_Boolean*>(other)->m_value == m_value ? 1 : 0;
}

String* java_lang_Boolean::toString() { return getStringConstant(m_value == 1 ? 271 : 272); }

jint java_lang_Boolean::hashCode() { return m_value == 1 ? 1 : 0; }

void java_lang_Boolean::clearStatics() {
  s_TRUE = nullptr;
  s_FALSE = nullptr;
}

void java_lang_Boolean::clinit() {
  auto* t = newObject<java_lang_Boolean>(kClassId);
  if (t) t->init(1);
  // Stored before the second allocation, so the first object is already reachable through
  // kNumberRoots by then. A failed allocation leaves its static null, and the log line below
  // reports it.
  s_TRUE = t;
  auto* f = newObject<java_lang_Boolean>(kClassId);
  if (f) f->init(0);
  s_FALSE = f;
  if (!t || !f) logPrintf("java_lang_Boolean::clinit: no memory for the constants");
}

// ----------------------------------------------------------- registration

Object** const* numberStaticRoots(jint* count) {
  if (count) *count = jint(sizeof kNumberRoots / sizeof kNumberRoots[0]);
  return kNumberRoots;
}

void registerNumberClasses() {
  registerHeaderInitializer(kClass_java_lang_Boolean, sizeof(java_lang_Boolean), &java_lang_Boolean::initHeader);
  registerHeaderInitializer(kClass_java_lang_Integer, sizeof(java_lang_Integer), &java_lang_Integer::initHeader);
  // TRUE and FALSE read as null from here until clinit runs.
  java_lang_Boolean::clearStatics();
}
