/*
 * Classifies and case-maps 16-bit character units, and wraps a single unit in an object. The
 * static Character methods share one path: they run the converter lookup, ignore its result, cut
 * the argument to 16 bits and hand it to the fixed rules of the converter class. Those rules build
 * on one another, so a change to the letter ranges also changes the case mapping and the digit
 * values. The only shared state is the static converter field, which the lookup leaves null.
 */
#include "classlib/character.h"

#include "classlib/string.h"
#include "classlib/system.h"
#include "runtime/array.h"
#include "runtime/constant_pool.h"

Object* java_lang_Character::s_caseConverter = nullptr;

// ------------------------------------------------------- default converter

jboolean com_sun_cldc_i18n_uclc_DefaultCaseConverter::isLowerCase(jchar ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 223 && ch <= 246) || (ch >= 248 && ch <= 255);
}

jboolean com_sun_cldc_i18n_uclc_DefaultCaseConverter::isUpperCase(jchar ch) {
  // The gap at 215 is the Latin-1 multiplication sign: it has no case, and adding 32 would turn it
  // into 247, the division sign.
  return (ch >= 'A' && ch <= 'Z') || (ch >= 192 && ch <= 214) || (ch >= 216 && ch <= 222);
}

jboolean com_sun_cldc_i18n_uclc_DefaultCaseConverter::isDigit(jchar ch) { return ch >= '0' && ch <= '9'; }

jchar com_sun_cldc_i18n_uclc_DefaultCaseConverter::toLowerCase(jchar ch) {
  return isUpperCase(ch) ? jchar(ch + 32) : ch;
}

jchar com_sun_cldc_i18n_uclc_DefaultCaseConverter::toUpperCase(jchar ch) {
  return isLowerCase(ch) ? jchar(ch - 32) : ch;
}

jint com_sun_cldc_i18n_uclc_DefaultCaseConverter::digit(jchar ch, jint radix) {
  if (radix < 2 || radix > 36) return -1;
  jint value = -1;
  // The low five bits number the ASCII letters from 1 in either case: 'A' is 0x41, giving 1 + 9 =
  // 10, and 'z' is 0x7A, giving 26 + 9 = 35.
  if (isDigit(ch))
    value = ch - '0';
  else if (isUpperCase(ch) || isLowerCase(ch))
    value = (ch & 0x1F) + 9;
  // A value of -1 is below every accepted radix and passes through; 'f' is 15, so it counts in
  // radix 16 but gives -1 in radix 10.
  return value < radix ? value : -1;
}

// ---------------------------------------------------------------- Character

void java_lang_Character::clearStatics() { s_caseConverter = nullptr; }

Object* java_lang_Character::initHeader(void* block) { return constructObject<java_lang_Character>(block, kClassId); }

void java_lang_Character::init(jchar value) { m_value = value; }

jchar java_lang_Character::charValue() { return m_value; }

jint java_lang_Character::hashCode() { return m_value; }

jboolean java_lang_Character::equals(Object* other) {
  if (!isInstanceOf(other, kClassId)) return 0;
  return static_cast<java_lang_Character*>(other)->m_value == m_value ? 1 : 0;
}

// Made through a one-element char array's toString, like the profile.
String* java_lang_Character::toString() {
  CharArray* units = CharArray::create(1);
  if (!units) return nullptr;
  (*units)[0] = m_value;
  return units->toString();
}

Object* java_lang_Character::getCaseConverter() {
  if (s_caseConverter == nullptr) {
    String* name = java_lang_System::getProperty(getStringConstant(267));
    if (name == nullptr) name = getStringConstant(268);
    // The class found is not used: the default rules always apply.
    ClassDescriptor::forName(name);
    s_caseConverter = nullptr;
  }
  return s_caseConverter;
}

using Converter = com_sun_cldc_i18n_uclc_DefaultCaseConverter;

jboolean java_lang_Character::isLowerCase(jint ch) {
  getCaseConverter();
  // The cast keeps the low 16 bits, so 0x10041 is classified as 0x41, 'A'.
  return Converter::isLowerCase(jchar(ch));
}

jboolean java_lang_Character::isUpperCase(jint ch) {
  getCaseConverter();
  return Converter::isUpperCase(jchar(ch));
}

jboolean java_lang_Character::isDigit(jint ch) {
  getCaseConverter();
  return Converter::isDigit(jchar(ch));
}

jchar java_lang_Character::toLowerCase(jint ch) {
  getCaseConverter();
  return Converter::toLowerCase(jchar(ch));
}

jchar java_lang_Character::toUpperCase(jint ch) {
  getCaseConverter();
  return Converter::toUpperCase(jchar(ch));
}

jint java_lang_Character::digit(jint ch, jint radix) {
  getCaseConverter();
  return Converter::digit(jchar(ch), radix);
}
