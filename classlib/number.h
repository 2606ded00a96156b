// The number wrappers java_lang_Integer (40), java_lang_Long (42),
// java_lang_Float (36), java_lang_Double (33), java_lang_Byte (30) and
// java_lang_Boolean (29), and the conversions between numbers and text.
//
// Text becomes a number by the C library's atoi and atof rules in the C
// locale: leading white space, an optional sign, then decimal digits (for
// atof also a fraction and an exponent, "inf" and "nan") up to the first
// other character; text without digits gives 0. Nothing is rejected
// ("12abc" is 12, "abc" is 0) and integers saturate at the 32-bit limits
// ("3000000000" is 2147483647). Hexadecimal is not read ("0x1A" is 0).
//
// Numbers become text as "%d", "%x", "%f" (six decimals) and the full
// signed decimal for 64-bit values would print them in the C locale,
// written into bounded buffers whatever the process locale is. Doubles
// convert to 32-bit ints by truncation, saturating at the limits (NaN
// gives 0).
//
// Each wrapper holds one value field after the header; its initFields
// clears the value and init stores the argument.
#pragma once
#include <cstddef>

#include "runtime/object.h"
#include "runtime/types.h"

class String;

// ------------------------------------------------------- text conversions

// atoi over zero-terminated text, saturating at the 32-bit limits.
jint parseDecimalInt(const char* text);
// atof over zero-terminated text in the C locale, decimal only. Beyond the
// double range: +/-infinity (too large) or +/-0 (too small).
jdouble parseDecimalDouble(const char* text);

// Room for every text below with its zero byte: "%f" of the most negative
// double is 317 characters.
constexpr size_t kNumberTextSize = 320;
// Each writes the text and a zero byte into buf (at least kNumberTextSize
// bytes) and returns the text's length.
int formatDecimal(char* buf, jint value);      // "%d"
int formatHex(char* buf, jint value);          // "%x" of the value as unsigned
int formatDecimal64(char* buf, jlong value);   // full signed decimal
int formatFixed(char* buf, jdouble value);     // "%f"; "inf", "-inf", "nan"

// The double truncated towards zero; beyond the 32-bit range the nearest
// limit; NaN gives 0.
jint doubleToInt(jdouble value);

// ---------------------------------------------------------------- Integer

class java_lang_Integer : public Object {
 public:
  static constexpr jint kClassId = kClass_java_lang_Integer;

  // Slot 1: other is an Integer whose intValue equals this value.
  jboolean equals(Object* other) override;
  String* toString() override;  // slot 3: toStringInt(value)
  jint hashCode() override;     // slot 4: the value
  virtual jbyte byteValue();    // slot 6
  virtual jshort shortValue();  // slot 7
  virtual jint intValue();      // slot 8
  virtual jlong longValue();    // slot 9

  jint m_value;

  static Object* initHeader(void* block);
  void initFields();
  void init(jint value);
  // A new Integer of value (null when the object heap is exhausted).
  static java_lang_Integer* create(jint value);

  static jint parseInt(String* s);
  // A radix other than 10 logs "base == 10" and the trace, then parses
  // decimal all the same.
  static jint parseIntRadix(String* s, jint radix);
  // A null s gives an Integer of 0.
  static java_lang_Integer* valueOf(String* s);

  static String* toStringInt(jint i);     // "%d"
  static String* toHexString(jint i);     // "ffffffff" for -1, "0" for 0
  static String* toBinaryString(jint i);  // "101" for 5, "" for 0
  // The other int-to-text form: "%d" as toStringInt.
  static String* toDecimalString(jint i);
};

// ------------------------------------------------------------------- Long

class java_lang_Long : public Object {
 public:
  static constexpr jint kClassId = kClass_java_lang_Long;

  // Slot 1: other is a Long whose longValue equals this value.
  jboolean equals(Object* other) override;
  String* toString() override;  // toStringLong(value)
  jint hashCode() override;     // the low 32 bits
  virtual jlong longValue();    // slot 6

  jlong m_value;

  void initFields();
  void init(jlong value);

  // atoi widened with its sign: the range of a 32-bit int.
  static jlong parseLong(String* s);
  static jlong parseLongRadix(String* s, jint radix);
  static String* toStringLong(jlong l);
};

// ------------------------------------------------------------------ Float

class java_lang_Float : public Object {
 public:
  static constexpr jint kClassId = kClass_java_lang_Float;

  // other is a Float whose value compares equal numerically (NaN never
  // equals, 0.0 equals -0.0).
  jboolean equals(Object* other) override;

  jfloat m_value;

  void initFields();
  void init(jfloat value);

  jfloat floatValue();
  jdouble doubleValue();
  jint intValue();  // saturating, as doubleToInt
  jlong longValue();
  jshort shortValue();
  jbyte byteValue();
};

// ----------------------------------------------------------------- Double

class java_lang_Double : public Object {
 public:
  static constexpr jint kClassId = kClass_java_lang_Double;

  // equals and hashCode are Object's (identity and address).
  String* toString() override;  // slot 3: "%f"
  virtual jbyte byteValue();    // slot 6: intValue narrowed
  virtual jshort shortValue();  // slot 7
  virtual jint intValue();      // slot 8: doubleToInt
  // Slot 9: the 32-bit int conversion widened with its sign.
  virtual jlong longValue();
  virtual jfloat floatValue();  // slot 10: rounded to float

  jdouble m_value;

  void initFields();
  void init(jdouble value);

  jdouble doubleValue();
  jboolean isNaN();
  jboolean isInfinite();  // +/-infinity

  // A null s logs and gives a Double of 0.0.
  static java_lang_Double* valueOf(String* s);
  static jdouble parseDouble(String* s);
};

// ------------------------------------------------------------------- Byte

class java_lang_Byte : public Object {
 public:
  static constexpr jint kClassId = kClass_java_lang_Byte;

  jboolean equals(Object* other) override;  // a Byte of the same value
  String* toString() override;              // "%d"
  jint hashCode() override;                 // the value

  jbyte m_value;

  void initFields();
  void init(jbyte value);
  jbyte byteValue();

  // v = parseIntRadix(s, radix); outside -128..127 raises
  // java_lang_NumberFormatException and gives 0.
  static jbyte parseByteRadix(String* s, jint radix);
  static jbyte parseByte(String* s);
};

// ---------------------------------------------------------------- Boolean

class java_lang_Boolean : public Object {
 public:
  static constexpr jint kClassId = kClass_java_lang_Boolean;

  jboolean equals(Object* other) override;  // slot 1: a Boolean of the same value
  String* toString() override;              // slot 3: pool string 271 or 272
  jint hashCode() override;                 // slot 4: 1 or 0

  jboolean m_value;  // 0 or 1

  // The constants (statics words 1005 and 1006).
  static Object* s_TRUE;
  static Object* s_FALSE;

  static Object* initHeader(void* block);
  void initFields();
  void init(jboolean value);  // stores value != 0
  jboolean booleanValue();

  static void clearStatics();
  // Makes TRUE (value 1) and FALSE (value 0).
  static void clinit();
};

// The addresses of the static reference fields of the number classes
// (Boolean's TRUE and FALSE), for the collector's table of static roots;
// count receives their number.
Object** const* numberStaticRoots(jint* count);

// Registers the header initialisers of java_lang_Boolean (29) and
// java_lang_Integer (40) and empties Boolean's statics.
void registerNumberClasses();
