// The game's text packs: every text of one language as byte strings with
// an offset table, one pack entry per language, plus the game's UTF-8
// decoder, number formatting with a language's thousands separator and the
// substitution of parameter markers ('%', 's', a digit 0-9). cGame derives
// from this struct, so cGame::getString and cGame::s_texts name the
// members below.
//
// Text pack (little-endian): int32 count, count int32 end offsets (text i
// is bytes [end[i - 1], end[i]), text 0 starts at 0), then end[count - 1]
// bytes. Everything taken from the file is checked: a negative count,
// offsets that fall or are negative, and a pack whose offsets or bytes are
// cut short make the load fail (logged); a failed load leaves no pack
// loaded, never part of one.
//
// Game thread only: the static state is not locked.
#pragma once
#include "runtime/types.h"

class ByteArray;
class IntArray;
class Object;
class ObjectArray;
class String;
class java_io_InputStream;

struct cGameText {
  // Pool strings read here: the empty text, the leading zeros of the
  // groups ("0", "00"), the encoding name and the three separators.
  static constexpr jint kEmptyString = 1;
  static constexpr jint kOneZeroString = 13;
  static constexpr jint kEncodingString = 45;
  static constexpr jint kCommaString = 193;
  static constexpr jint kDotString = 194;
  static constexpr jint kSpaceString = 195;
  static constexpr jint kTwoZerosString = 213;
  // Language indices run 0..14.
  static constexpr jint kLanguageCount = 15;

  // ------------------------------------------------------------ state
  static jint s_textCount;
  // Encoding of the bytes; pool string 45 (the UTF-8 name) from the class
  // initialiser.
  static String* s_textEncoding;
  static ByteArray* s_textBytes;
  // int[count + 1]: 0, then the end offsets.
  static IntArray* s_textOffsets;
  // String[count] once cacheAllTexts has run (bytes and offsets dropped).
  static ObjectArray* s_texts;

  // Reads a text pack from in (after unloading the current one); returns
  // the bytes consumed from in. On a bad or short pack nothing stays
  // loaded (logged); a stream exception (java_lang_Exception) is taken.
  static jint loadTextPack(java_io_InputStream* in);
  // Forgets the loaded pack and its cache; the count becomes 0.
  static void unloadTextPack();
  // Text i: null for an empty text. With nothing loaded: null (logged as a
  // failed null check); i outside the pack raises
  // java_lang_ArrayIndexOutOfBoundsException and gives null.
  static String* getString(jint i);
  // The game's UTF-8 reading of data[offset, offset + length): one, two
  // and three-byte forms (lead bytes from 0xF0 read as three-byte leads);
  // pool string 1 for malformed data. A range outside data raises
  // java_lang_ArrayIndexOutOfBoundsException and gives null.
  static String* decodeUtf8(ByteArray* data, jint offset, jint length);
  // The decimal value with the thousands separator of the language (plain
  // for values up to 999, negative values and unknown languages).
  static String* formatNumber(jint value, jint language);
  // text with every marker "%s" + digit d replaced by params[d] (null
  // elements as "null"); a marker naming no parameter stays as text. text
  // itself when it holds no '%'.
  static String* formatParams(String* text, ObjectArray* params);
  // s_texts filled with getString of every index, then the bytes and
  // offsets dropped. Nothing when no pack is loaded.
  static void cacheAllTexts();

  // Every field above to 0 or null (the runtime's start and end).
  static void clearStatics();
  // The class initialiser's share: the encoding = pool string 45; the rest
  // stays 0 or null.
  static void clinitDefaults();
  // The addresses of the reference fields above, for the collector's root
  // table. Call it in its own statement before using count.
  static Object** const* staticRoots(int* count);
};

// Registers the text statics' group and installs the text-pack operations
// into the pack reader (cGame::loadTextPackFromPack).
void registerTextPackClasses();
