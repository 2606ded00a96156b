// javax_microedition_lcdui_Font (class id 88): the profile's fonts over the
// one real font, the layer's system font (platform/font.h).
//
// A Font keeps the face, style and size it was asked for, but every font
// carries the system font's metrics (height = tmHeight, baseline position
// = tmAscent) and every width is measured in the system font, whatever the
// Font asked. Graphics draws all text in the system font (graphics_text.cpp).
//
// Statics (the group "javax.microedition.lcdui.Font", both roots): the
// default font, made on first use, and the font cache, a Hashtable made on
// first use (4 buckets, threshold 3) that maps Integer(face | style | size)
// to the Font made for that request. Cached fonts are never removed.
#pragma once
#include <cstdint>

#include "runtime/array.h"
#include "runtime/object.h"

class String;
class java_util_Hashtable;

class javax_microedition_lcdui_Font : public Object {
 public:
  static constexpr jint kClassId = kClass_javax_microedition_lcdui_Font;

  static constexpr jint kFaceSystem = 0;
  static constexpr jint kFaceMonospace = 32;
  static constexpr jint kFaceProportional = 64;
  static constexpr jint kStylePlain = 0;
  static constexpr jint kStyleBold = 1;
  static constexpr jint kStyleItalic = 2;
  static constexpr jint kStyleUnderlined = 4;
  static constexpr jint kSizeMedium = 0;
  static constexpr jint kSizeSmall = 8;
  static constexpr jint kSizeLarge = 16;
  static constexpr jint kFontStaticText = 0;
  static constexpr jint kFontInputText = 1;

  virtual jint getSize();    // slot 6
  virtual jint getHeight();  // slot 7

  jint m_face;
  jint m_style;
  jint m_size;
  jint m_baseline;  // the system font's ascent
  jint m_height;    // the system font's height

  static Object* initHeader(void* block);

  jint getFace() const { return m_face; }
  jint getStyle() const { return m_style; }
  jint getBaselinePosition() const { return m_baseline; }
  jboolean isPlain() const { return m_style == kStylePlain; }
  jboolean isBold() const { return (m_style & kStyleBold) != 0; }
  jboolean isItalic() const { return (m_style & kStyleItalic) != 0; }
  jboolean isUnderlined() const { return (m_style & kStyleUnderlined) != 0; }

  // Stores face, style and size and the system font's metrics (0 without
  // the system font).
  void loadMetrics(jint face, jint style, jint size);

  // The default font: on the first call a new Font (0, 0, 0) kept in the
  // statics; the same object afterwards. Null only when the object heap is
  // exhausted.
  static javax_microedition_lcdui_Font* getDefaultFont();
  // 0 or 1: the default font; any other value raises
  // java_lang_IllegalArgumentException (null result).
  static javax_microedition_lcdui_Font* getFontBySpecifier(jint fontSpecifier);
  // The cached font for Integer(face | style | size), made and cached on
  // the first request. Values outside the profile's constants can share a
  // key with another request; such a request gets a new Font of its own
  // (not cached) rather than a font that reports other values.
  static javax_microedition_lcdui_Font* getFont(jint face, jint style, jint size);

  // Widths in the system font. A null String or array fails the null check
  // (logged) and gives 0; a range outside the text or array raises
  // java_lang_ArrayIndexOutOfBoundsException and gives 0.
  jint stringWidth(String* str);
  jint charWidth(jchar ch);
  jint substringWidth(String* str, jint offset, jint length);
  jint charsWidth(CharArray* chars, jint offset, jint length);

  // The static fields: roots and their reset.
  static Object* s_defaultFont;
  static Object* s_cache;  // java_util_Hashtable
  static void clearStatics();
};

// The addresses of the Font statics (the collector's roots).
Object** const* fontStaticRoots(jint* count);

// The system font's measures shared by Font and the text drawing of
// Graphics: the width of units in the system font (0 without it), and its
// height and ascent.
jint systemTextWidth(const jchar* units, jint count);
struct SystemFontMetrics {
  jint height = 0;
  jint ascent = 0;
};
SystemFontMetrics systemFontMetrics();

// Registers Font's header initialiser and its statics group.
void registerFontClasses();
