// javax_microedition_lcdui_Font: the font objects, the default font, the
// font cache and the widths, all over the layer's system font.
#include "device/font.h"

#include <algorithm>
#include <limits>

#include "classlib/hashtable.h"
#include "classlib/number.h"
#include "classlib/string.h"
#include "classlib/throwable.h"
#include "platform/font.h"
#include "platform/log.h"
#include "runtime/object_manager.h"
#include "runtime/statics.h"
#include "runtime/translated.h"

using Font = javax_microedition_lcdui_Font;

Object* Font::s_defaultFont = nullptr;
Object* Font::s_cache = nullptr;

namespace {

// Holds the addresses of the statics, not their values, so the roots stay right when a font or the
// cache is made later. A further static reference needs an entry here and a reset in clearStatics.
Object** const kFontRoots[] = {&Font::s_defaultFont, &Font::s_cache};

// The cache: 4 buckets, so that the rehash threshold is 3.
constexpr jint kCacheCapacity = 4;

// A new Font with the request and the system metrics; null when the object
// heap is exhausted (logged).
Font* newFont(jint face, jint style, jint size) {
  Font* f = newObject<Font>(Font::kClassId);
  if (!f) {
    logPrintf("javax_microedition_lcdui_Font: no memory for a font");
    return nullptr;
  }
  f->loadMetrics(face, style, size);
  return f;
}

// Makes the table on first use. When the heap has no room it gives null and leaves s_cache null,
// so the next call tries again.
java_util_Hashtable* cache() {
  if (isNullRef(Font::s_cache)) {
    auto* table = newObject<java_util_Hashtable>(java_util_Hashtable::kClassId);
    if (!table) return nullptr;
    table->initWithCapacity(kCacheCapacity);
    Font::s_cache = table;
  }
  return static_cast<java_util_Hashtable*>(Font::s_cache);
}

// An index range [offset, offset + length) inside a text of size units;
// raises ArrayIndexOutOfBoundsException when it is not.
bool rangeInside(jint offset, jint length, jint size) {
  // The sum is taken in 64 bits: offset 1 with length 2147483647 would overflow 32 and could pass.
  // An empty range at the very end, offset == size, is accepted.
  if (offset >= 0 && length >= 0 && int64_t(offset) + length <= size) return true;
  throwNew<java_lang_ArrayIndexOutOfBoundsException>();
  return false;
}

}  // namespace

Object** const* fontStaticRoots(jint* count) {
  *count = jint(sizeof kFontRoots / sizeof kFontRoots[0]);
  return kFontRoots;
}

jint systemTextWidth(const jchar* units, jint count) {
  plat::SIZE extent{0, 0};
  plat::HFONT font = plat::GetSystemFont();
  // A missing font and a failed measurement both give 0, so callers need no error path of their
  // own.
  if (!font || !plat::GetTextExtentPoint32W(font, reinterpret_cast<const char16_t*>(units), count, &extent)) return 0;
  return extent.cx;
}

SystemFontMetrics systemFontMetrics() {
  // The fields start at 0 and stay so when the font or its metrics are not available.
  SystemFontMetrics m;
  plat::TEXTMETRICW tm{};
  plat::HFONT font = plat::GetSystemFont();
  if (font && plat::GetTextMetricsW(font, &tm)) {
    m.height = tm.tmHeight;
    m.ascent = tm.tmAscent;
  }
  return m;
}

// ------------------------------------------------------------------ Font

Object* Font::initHeader(void* block) { return constructObject<Font>(block, kClassId); }

jint Font::getSize() { return m_size; }
jint Font::getHeight() { return m_height; }

void Font::loadMetrics(jint face, jint style, jint size) {
  m_face = face;
  m_style = style;
  m_size = size;
  const SystemFontMetrics m = systemFontMetrics();
  m_height = m.height;
  m_baseline = m.ascent;
}

Font* Font::getDefaultFont() {
  if (isNullRef(s_defaultFont)) s_defaultFont = newFont(kFaceSystem, kStylePlain, kSizeMedium);
  return static_cast<Font*>(s_defaultFont);
}

Font* Font::getFontBySpecifier(jint fontSpecifier) {
  if (fontSpecifier == kFontStaticText || fontSpecifier == kFontInputText) return getDefaultFont();
  throwNew<java_lang_IllegalArgumentException>();
  return nullptr;
}

Font* Font::getFont(jint face, jint style, jint size) {
  java_util_Hashtable* table = cache();
  // Within the profile's constants face, style and size use separate bits, so each request has its
  // own key: face 64, style 1, size 8 give 73. Outside them keys can meet: style 8 with size 0
  // gives 8, as does style 0 with size 8.
  java_lang_Integer* key = java_lang_Integer::create(face | style | size);
  // The cache is only a saving: without a table or a key the request still gets a font.
  if (!table || !key) {
    logPrintf("javax_microedition_lcdui_Font::getFont: no memory for the font cache; the font is not cached");
    return newFont(face, style, size);
  }
  Object* cached = table->get(key);
  if (!isNullRef(cached) && cached->classId() == kClassId) {
    auto* f = static_cast<Font*>(cached);
    // The stored values decide, not the key, so a shared key cannot return a font with another
    // style or size.
    if (f->m_face == face && f->m_style == style && f->m_size == size) return f;
    // Another request with the same key (values outside the constants).
    return newFont(face, style, size);
  }
  Font* f = newFont(face, style, size);
  if (f) table->put(key, f);
  return f;
}

jint Font::stringWidth(String* str) {
  if (!nullCheck(str)) return 0;
  return systemTextWidth(str->units(), str->length());
}

jint Font::charWidth(jchar ch) { return systemTextWidth(&ch, 1); }

jint Font::substringWidth(String* str, jint offset, jint length) {
  if (!nullCheck(str)) return 0;
  // The range is checked before the offset is added to the text pointer, so the measured units lie
  // inside the string.
  if (!rangeInside(offset, length, str->length())) return 0;
  return systemTextWidth(str->units() + offset, length);
}

jint Font::charsWidth(CharArray* chars, jint offset, jint length) {
  if (!nullCheck(chars)) return 0;
  if (!rangeInside(offset, length, chars->m_length)) return 0;
  if (length == 0 || !chars->m_data) return 0;
  return systemTextWidth(chars->elements() + offset, length);
}

// Later calls of getDefaultFont and getFont find null and make new objects.
void Font::clearStatics() {
  s_defaultFont = nullptr;
  s_cache = nullptr;
}

void registerFontClasses() {
  registerHeaderInitializer(kClass_javax_microedition_lcdui_Font, sizeof(Font), &Font::initHeader);
  registerStaticFieldGroup({"javax.microedition.lcdui.Font", fontStaticRoots, Font::clearStatics});
}
