// The game's resource packs: archive resources holding numbered entries,
// optionally split over several part files, each entry stored plainly or
// LZMA-compressed. cGame derives from this struct, so cGame::openPack and
// cGame::s_packOffsets name the members below.
//
// Pack file (little-endian): int16 total entries, int16 part count (>= 1),
// int16 first entry of each part (first[0] = 0, never falling, at most
// total), then part 0's entry offsets (uint32, its entry count + 1), then
// entry data. Part file p >= 1 is named pack name + pool string 194 + p in
// decimal and holds its own offsets, then its entry data. Offsets count from
// the start of their own file. A non-empty entry is a tag byte (0..126
// plain, the entry's type; 127..255 LZMA, type tag - 127) and its data; an
// empty entry has neither.
//
// One pack is open at a time. Its name, part table and offsets survive
// closePack, so a later seekPackEntry reopens whichever part it needs.
// Forward seeks read and discard through a 256-byte buffer, backward seeks
// reopen the part file and skip from its start: loaders read entries in
// ascending order.
//
// Everything taken from a file is checked: a pack whose header or offsets
// do not hold together is refused when it is opened (logged, no pack
// open); an entry index outside the pack, an entry whose offsets run
// backwards or past its file, and damaged or oversized LZMA data make the
// entry read fail (logged: seekPackEntry gives -1, the readers null). The
// byte readers report the bytes they really read, and the recorded
// position always counts the bytes really consumed from the part file.
//
// Stream exceptions (java_lang_Exception and subclasses) inside the byte
// readers and the array reader are taken (swallowed), as the game expects;
// others stay pending. Game thread only: the static state is unguarded.
#pragma once
#include "runtime/types.h"

class Array;
class ByteArray;
class IntArray;
class Object;
class ObjectArray;
class ShortArray;
class String;
class java_io_InputStream;

struct cGamePacks {
  // Compressed entries may not decode to more than this many bytes (the
  // game's largest are far smaller; the data heap holds 5 MB).
  static constexpr jint kMaxDecodedEntry = 16 << 20;
  // Nesting depth at which the serialised-array reader gives up.
  static constexpr jint kMaxArrayDepth = 16;
  // Pool strings: the part-file separator, the empty text and the text
  // encoding name.
  static constexpr jint kPartSeparatorString = 194;
  static constexpr jint kEmptyString = 1;
  static constexpr jint kEncodingString = 45;

  // ------------------------------------------------------- reader state
  // Name of the current pack; kept after closing, null when none is open
  // (or the last open failed).
  static String* s_packName;
  // Stream of the current part, or null.
  static java_io_InputStream* s_packStream;
  // Bytes consumed from the start of the current part file.
  static jint s_packPosition;
  static jshort s_packEntryCount;
  // Offsets of the current part (its entry count + 1), null when unknown.
  static IntArray* s_packOffsets;
  static jshort s_packPartCount;
  // First entry of each part.
  static ShortArray* s_packPartFirst;
  static jint s_packPart;
  // Type and compressed flag of the entry last located.
  static jint s_packEntryType;
  static jbyte s_packCompressed;
  // 256 bytes, made on first use.
  static ByteArray* s_skipBuffer;
  // Object[] of byte[]: the byte-string table.
  static ObjectArray* s_stringTable;
  // Bytes counted by readStreamByte and readStreamFully.
  static jint s_streamBytesRead;
  // LZMA: the compressed entry (header included) and how much of it the
  // decoder used, the decoded bytes and the probability model. Input and
  // model exist only during one readLzmaEntry; the range decoder's state
  // lives in the decoder itself.
  static ByteArray* s_lzmaInput;
  static jint s_lzmaInputLength;
  static jint s_lzmaInputPos;
  static ByteArray* s_lzmaOutput;
  static ShortArray* s_lzmaProbs;
  // The table loaded beside the cosine table by loadPackArrayPair.
  static Object* s_packArrayB;

  // --------------------------------------------------------- the reader
  // Makes name the current pack: nothing when it already is (even with its
  // stream closed); otherwise closes the current one, opens the resource
  // and reads the header and part 0's offsets. A missing resource or a bad
  // header leaves no pack open (logged).
  static void openPack(String* name);
  // Closes the stream (an exception from close is taken); position 0. The
  // name and tables stay.
  static void closePack();
  // Positions the stream on the data of entry index and sets the entry type
  // and compressed flag. The data length (the size less the tag; 0 for an
  // empty entry), or -1 when the entry cannot be reached (logged).
  static jint seekPackEntry(jint index);
  // The entry's data, decompressed when compressed; null when it cannot be
  // read whole or does not decode (logged).
  static ByteArray* readPackEntry(jint index);
  // The entry read as a serialised typed array; null on failure.
  static Array* readPackArray(jint index);
  // Loads the game's text pack from an entry through the text-pack reader
  // (setTextPackReader), then caches its texts. Nothing without a reader.
  static void loadTextPackFromPack(String* pack, jint index);
  // Absolute position in the current part; false when the part file ends
  // before it (or cannot be reopened).
  static bool seekPack(jint position);
  // Reads and discards n bytes; the count really skipped.
  static jint skipPackBytes(jint n);
  // The next byte 0-255; -1 at the end of the stream or without one; 0 when
  // the read raised an exception (taken).
  static jint readPackByte();
  // Fills buffer[offset ..] with up to length bytes; stops at the end of
  // the stream or at an exception (taken). The count read.
  static jint readPackBytes(ByteArray* buffer, jint offset, jint length);
  // Little-endian values from the pack stream (no caller in the game).
  static jint readPackShortLE();
  static jint readPackIntLE();
  static java_io_InputStream* openResourceStream(String* name);

  // The byte-string table (the sounds' content types): uint8 count, then
  // count times uint8 length and the bytes. Loaded once, through its own
  // stream: the pack's stream and position are left as they were. An entry
  // cut short by the end of the resource stays empty (logged).
  static void loadStringTable(String* name);
  // Entry index decoded in the encoding of pool string 45; pool string 1
  // for an index outside the table or an empty slot.
  static String* getTableString(jint index);

  // ----------------------------------------------------- stream readers
  // in.read(); a byte is counted in s_streamBytesRead; -1 at the end.
  static jint readStreamByte(java_io_InputStream* in);
  // Two bytes little-endian, unsigned; four bytes little-endian. Bytes past
  // the end read as 0xFF.
  static jint readStreamShort(java_io_InputStream* in);
  static jint readStreamInt(java_io_InputStream* in);
  // Up to length bytes into buffer[offset ..]; stops at the end of the
  // stream or at an exception (taken). The count read, also added to
  // s_streamBytesRead.
  static jint readStreamFully(java_io_InputStream* in, ByteArray* buffer, jint offset, jint length);
  // A serialised typed array: uint8 kind (bits 0-2: 0 byte[], 1 short[],
  // 2 int[], 3-7 Object[] of nested arrays; bit 3: 16-bit count; bits 4-7:
  // stored width of short and int elements), the count, the elements.
  // Null (logged) when the stream ends inside the array, the nesting goes
  // deeper than kMaxArrayDepth or memory runs out; a stream exception is
  // taken and gives null.
  static Array* readArray(java_io_InputStream* in);

  // --------------------------------------------------------------- LZMA
  // Reads an LZMA stream of length bytes (13-byte header, then the data)
  // from in and decodes it into s_lzmaOutput. False (logged, output null)
  // when the stream is short, the header is bad, the unpacked size exceeds
  // kMaxDecodedEntry or the data is damaged.
  static bool readLzmaEntry(java_io_InputStream* in, jint length);
  // Decodes s_lzmaInput into s_lzmaOutput with the model s_lzmaProbs (all
  // three made by readLzmaEntry); false with the reason logged.
  static bool lzmaDecode();

  // ------------------------------------------------ members with no caller
  // Opens pack and stores its entries a and b as the cosine table
  // (cGame::s_cosTable, int[] only) and s_packArrayB; a negative index
  // stores null. Closes the pack.
  static void loadPackArrayPair(String* pack, jint a, jint b);
  // When the sound system is ready and index >= 0: opens pack and hands
  // entry index's data and type to the sound loader as sound index.
  static void loadPackSound(String* pack, jint index, jboolean prefetch);

  // --------------------------------------------------- text-pack seam
  // The text-pack operations of cGame that loadTextPackFromPack drives;
  // installed by the text-pack code.
  struct TextPackReader {
    void (*unloadTextPack)();
    // Reads a text pack from in; the bytes it consumed.
    jint (*loadTextPack)(java_io_InputStream* in);
    void (*cacheAllTexts)();
  };
  static void setTextPackReader(const TextPackReader* reader);

  // Every field above to 0 or null (the runtime's start and end).
  static void clearStatics();
  // The addresses of the reference fields above, for the collector's root
  // table. Call it in its own statement before using count.
  static Object** const* staticRoots(int* count);

 private:
  // Reads part p's offsets from the current stream; false when they are
  // cut short (offsets null then).
  static bool readPackPartOffsets();
  // Opens the stream of the current part from its start (the pack itself
  // for part 0); false when it does not open.
  static bool reopenPartStream();
  // The header and part 0's offsets from a freshly opened pack stream.
  static bool readPackHeader();
  // Empties the part table and offsets (a refused pack).
  static void forgetPack();
  // readLzmaEntry on the pack stream with the position kept right.
  static ByteArray* readCompressedData(jint length);
};
