// java_lang_Character's classification and case mapping, and the rules of
// com_sun_cldc_i18n_uclc_DefaultCaseConverter behind them: ASCII and the
// Latin-1 letters, with a plain +/- 32 for the case change.
//
// Every Character operation first looks up the case converter: it fetches
// the system property named by pool string 267 (pool string 268 when that
// gives null), looks the name up with Class.forName and leaves the
// converter field null, so the lookup runs each time and the rules are
// always the default converter's. The case converter is never
// instantiated; a Character object is the wrapper of one 16-bit unit.
#pragma once
#include "runtime/object.h"
#include "runtime/types.h"

class com_sun_cldc_i18n_uclc_DefaultCaseConverter {
 public:
  static constexpr jint kClassId = kClass_com_sun_cldc_i18n_uclc_DefaultCaseConverter;

  // 'a'-'z', 223-246 and 248-255.
  static jboolean isLowerCase(jchar ch);
  // 'A'-'Z', 192-214 and 216-222.
  static jboolean isUpperCase(jchar ch);
  static jboolean isDigit(jchar ch);  // '0'-'9'
  // ch + 32 for an upper-case unit (ch - 32 for a lower-case one), else ch.
  static jchar toLowerCase(jchar ch);
  static jchar toUpperCase(jchar ch);
  // -1 for a radix outside 2-36; a digit's value; a letter by the rules
  // above gives (ch & 0x1F) + 9; anything else -1; a value not below the
  // radix -1.
  static jint digit(jchar ch, jint radix);
};

class java_lang_Character : public Object {
 public:
  static constexpr jint kClassId = kClass_java_lang_Character;

  // The wrapper: hashCode is the unit, equals takes a Character of the same
  // unit, toString is a new one-unit String.
  jboolean equals(Object* other) override;
  String* toString() override;
  jint hashCode() override;

  jchar m_value;

  static Object* initHeader(void* block);
  void init(jchar value);
  jchar charValue();

  // The case converter: always null (see above).
  static Object* s_caseConverter;

  static void clearStatics();
  // Runs the lookup and returns the converter field (null).
  static Object* getCaseConverter();

  // The converter rule of the same name on ch taken as a 16-bit unit.
  static jboolean isLowerCase(jint ch);
  static jboolean isUpperCase(jint ch);
  static jboolean isDigit(jint ch);
  static jchar toLowerCase(jint ch);
  static jchar toUpperCase(jint ch);
  static jint digit(jint ch, jint radix);
};
