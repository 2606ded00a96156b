// The text encodings of the string classes over plain memory: the decoders
// that turn bytes into UTF-16 units (ISO-8859-1, UTF-8, Shift-JIS), the
// UTF-8 encoder, and the choice of a decoding by encoding name.
//
// The functions read only inside the ranges they are given and allocate
// nothing, so String can size its storage with one pass and fill it with a
// second one without a shared scratch buffer.
#pragma once
#include <cstdint>

#include "runtime/types.h"

enum class TextEncoding : uint8_t {
  kLatin1,  // one byte per unit, 0-255
  kUtf8,
  kSjis,    // raw Shift-JIS codes, not mapped to Unicode
};

// The decoding for an encoding name held as UTF-16 units (null for no name):
// no name decodes as ISO-8859-1; "UTF-8" and "UTF8" with ASCII letters in
// any case as UTF-8; exactly "ISO-8859-1" as ISO-8859-1; exactly "SJIS" as
// Shift-JIS; any other name as ISO-8859-1.
TextEncoding textEncodingForName(const jchar* name, jint length);

// Whether the units equal the 8-bit text (bytes taken as 0-255) one for one,
// with the same length; foldCase folds 'A'-'Z' to 'a'-'z' on both sides.
bool unitsEqualText(const jchar* units, jint length, const char* text, bool foldCase);

// The number of units that decoding bytes[0, count) gives.
//
// UTF-8: a byte below 0x80 is one unit; 0xC0-0xDF starts a two-byte
// sequence and 0xE0-0xEF a three-byte one (continuation bytes are not
// tested for their form, only their low six bits are used); 0x80-0xBF and
// 0xF0-0xFF are skipped. Shift-JIS: a byte below 0x80 or in 0xA0-0xDF is
// its own unit; any other byte and the next one form the unit
// (first << 8) | second.
//
// A multi-byte sequence cut short by the end of the range yields nothing:
// nothing past bytes[count - 1] is read.
jint decodedLength(TextEncoding encoding, const uint8_t* bytes, jint count);

// Decodes bytes[0, count) into out, writing at most capacity units; returns
// the number of units written.
jint decodeUnits(TextEncoding encoding, const uint8_t* bytes, jint count, jchar* out, jint capacity);

// UTF-8 as the profile's data streams write it: 0x0001-0x007F one byte; the
// unit 0 and 0x0080-0x07FF two bytes (so 0 becomes C0 80); 0x0800-0xFFFF
// three bytes; surrogates are encoded one unit at a time.
int64_t utf8EncodedLength(const jchar* units, jint count);
// Writes the encoding of units[0, count) to out, which must hold
// utf8EncodedLength bytes; returns the number written.
int64_t utf8Encode(const jchar* units, jint count, uint8_t* out);
