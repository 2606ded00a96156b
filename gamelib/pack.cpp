/*
 * Reads numbered entries out of pack resources that may be split over several part files, and
 * turns them into byte arrays, typed arrays, texts or sounds. openPack reads the header and the
 * offsets of part 0; seekPackEntry then picks the part, moves its stream to the entry and reads
 * the tag, and the entry readers consume the payload from there. Compressed payloads pass through
 * readLzmaEntry and lzmaDecode, which hand buffers over in static fields. One stream, one position
 * and one set of header fields serve all these calls, so a seek and the read that uses it must not
 * be separated by another pack operation. Closing drops the stream but keeps the header, which
 * lets a later seek reopen the file by itself.
 */
#include "gamelib/pack.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "classlib/io_stream.h"
#include "classlib/string.h"
#include "classlib/string_buffer.h"
#include "classlib/throwable.h"
#include "gamelib/lzma_decoder.h"
#include "gamelib/maths.h"
#include "gamelib/sound.h"
#include "platform/log.h"
#include "runtime/array.h"
#include "runtime/constant_pool.h"
#include "runtime/exceptions.h"
#include "runtime/host/archive.h"
#include "runtime/object.h"
#include "runtime/translated.h"

// Outlives closePack: a name with no stream means the header fields below still describe this pack
// and seekPackEntry can reopen it.
String* cGamePacks::s_packName = nullptr;
java_io_InputStream* cGamePacks::s_packStream = nullptr;
// Bytes consumed from the start of the current part file, header included, because entry offsets
// count from there. Code that reads the stream without readPackByte or readPackBytes must add its
// own count.
jint cGamePacks::s_packPosition = 0;
jshort cGamePacks::s_packEntryCount = 0;
// Offsets of the entries of part s_packPart, with one extra at the end, so entry k spans
// offsets[k] to offsets[k + 1]. Null when they could not be read.
IntArray* cGamePacks::s_packOffsets = nullptr;
jshort cGamePacks::s_packPartCount = 0;
// The index of the first entry in each part. With 5 entries and {0, 3}, part 0 holds entries 0 to
// 2 and part 1 holds 3 and 4.
ShortArray* cGamePacks::s_packPartFirst = nullptr;
jint cGamePacks::s_packPart = 0;
// Set with s_packCompressed by seekPackEntry from the entry's tag; the next seek to a non-empty
// entry replaces it.
jint cGamePacks::s_packEntryType = 0;
jbyte cGamePacks::s_packCompressed = 0;
ByteArray* cGamePacks::s_skipBuffer = nullptr;
ObjectArray* cGamePacks::s_stringTable = nullptr;
// Counts what the readStream functions consume, from whichever stream they are given. Callers
// reset it, save it or take differences to learn the length of one read.
jint cGamePacks::s_streamBytesRead = 0;
// The LZMA fields carry data between readCompressedData, readLzmaEntry and lzmaDecode, and keep
// the buffers listed in staticRoots while others are allocated.
ByteArray* cGamePacks::s_lzmaInput = nullptr;
jint cGamePacks::s_lzmaInputLength = 0;
jint cGamePacks::s_lzmaInputPos = 0;
ByteArray* cGamePacks::s_lzmaOutput = nullptr;
ShortArray* cGamePacks::s_lzmaProbs = nullptr;
Object* cGamePacks::s_packArrayB = nullptr;

namespace {

constexpr jint kSkipBufferSize = 256;

// Holds the caller's pointer, not a copy, so the reader object must outlive its use here.
std::atomic<const cGamePacks::TextPackReader*> g_textPackReader{nullptr};

// Takes a pending java_lang_Exception (or subclass), as the readers'
// handlers do; true when one was taken. Other throwables stay pending.
bool takeException() {
  // Anything that is not a java_lang_Exception is left pending, so callers that test pending()
  // still see it as a failure.
  java_lang_Throwable* e = getPendingException();
  if (!e || !isInstanceOf(e, kClass_java_lang_Exception)) return false;
  clearPendingException();
  return true;
}

bool pending() { return getPendingException() != nullptr; }

std::string nameText(const String* name) { return isNullRef(name) ? std::string("<null>") : String::toCString(name); }

// The name of part p of the pack name: name + pool string 194 + p. Null
// when the separator or the text cannot be had.
String* partFileName(String* name, jint part) {
  String* separator = getStringConstant(cGamePacks::kPartSeparatorString);
  if (isNullRef(separator)) return nullptr;
  auto* sb = newObject<StringBuffer>(StringBuffer::kClassId);
  if (!sb) return nullptr;
  sb->init();
  sb->appendString(name);
  sb->appendString(separator);
  sb->appendInt(part);
  return sb->toString();
}

// One serialised array: reads element bytes first, then makes the array, so
// that nothing is allocated for data that is cut short.
struct ArrayReader {
  java_io_InputStream* in;
  bool failed = false;

  // The next byte, or -1 (failed set) at the end or on an exception.
  jint next() {
    // The exception is tested before the value, since the returned byte means nothing when the
    // read raised.
    jint c = cGamePacks::readStreamByte(in);
    if (pending()) {
      takeException();
      failed = true;
      return -1;
    }
    if (c < 0) failed = true;
    return c;
  }

  Array* fail(const char* why) {
    failed = true;
    logPrintf("cGame::readArray: %s", why);
    return nullptr;
  }

  // The kind byte holds the element type in bits 0 to 2, a two-byte count flag in bit 3 and a
  // width code above. For example 1A 03 00 FE FF ... is type 2 (int), long count 3, width code 1,
  // so 2 bytes per element, and the first element is 0xFFFE, widened to -2.
  Array* read(jint depth) {
    // Each level of nesting is a level of native recursion, so the depth is bounded here before
    // another byte is read.
    if (depth >= cGamePacks::kMaxArrayDepth) return fail("arrays nested too deep");
    jint kind = next();
    if (failed) return fail("the data end inside an array");
    jint count;
    if (kind & 8) {
      jint lo = next();
      jint hi = next();
      // A failed read puts -1 into the count; the check of failed below must come before the count
      // is used.
      count = lo | hi << 8;
    } else {
      count = next();
    }
    if (failed) return fail("the data end inside an array");
    jint width = kind >> 4;
    switch (kind & 7) {
      case 0:
        return readPrimitive<ByteArray>(count, 1);
      case 1:
        return readPrimitive<ShortArray>(count, width == 0 ? 1 : 2);
      case 2:
        return readPrimitive<IntArray>(count, width == 0 ? 1 : width == 1 ? 2 : 4);
      // Types 3 to 7 all mean an array of arrays, each element being a complete serialised array
      // with its own kind byte.
      default:
        return readObjects(count, depth);
    }
  }

  // count elements of bytesPerElement bytes each (little-endian, signed),
  // widened into the array's element type.
  template <class A>
  Array* readPrimitive(jint count, jint bytesPerElement) {
    // At most 65535 elements of 4 bytes, since the count comes from one or two bytes.
    std::vector<uint8_t> bytes(size_t(count) * size_t(bytesPerElement));
    for (uint8_t& b : bytes) {
      jint c = next();
      if (failed) return fail("the data end inside an array");
      b = uint8_t(c);
    }
    A* array = A::create(count);
    if (!array) return fail("no memory for an array");
    if (count == 0) return array;
    // The raw element pointer is used under the pin, which keeps the array in place for the whole
    // loop.
    DataHeapPin pin;
    auto* out = array->elements();
    const uint8_t* p = bytes.data();
    for (jint i = 0; i < count; ++i, p += bytesPerElement) {
      int32_t v;
      switch (bytesPerElement) {
        // The casts through signed types extend the sign: the byte 0xFF becomes -1 in a short or
        // int array, not 255.
        case 1: v = int8_t(p[0]); break;
        case 2: v = int16_t(uint16_t(p[0] | p[1] << 8)); break;
        default: v = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
      }
      out[i] = static_cast<typename A::Element>(v);
    }
    return array;
  }

  Array* readObjects(jint count, jint depth) {
    ObjectArray* array = ObjectArray::create(0, count);
    if (!array) return fail("no memory for an array");
    for (jint i = 0; i < count; ++i) {
      Array* child = read(depth + 1);
      // The inner read has logged the reason already. The partly filled array is dropped, so a
      // caller gets the whole tree or nothing.
      if (failed) return nullptr;
      array->set(i, child);
    }
    return array;
  }
};

}  // namespace

// ------------------------------------------------------------ the reader

void cGamePacks::openPack(String* name) {
  // The same name returns at once even when the stream is closed; the header is still held and
  // seekPackEntry reopens the file when an entry is wanted.
  if (!isNullRef(s_packName) && nullCheck(name) && s_packName->compareTo(name) == 0) return;
  closePack();
  s_packName = name;
  s_packStream = openResourceStream(name);
  if (isNullRef(s_packStream)) {
    logPrintf("cGame::openPack: no pack \"%s\"", nameText(name).c_str());
    s_packStream = nullptr;
    // Without this the failed name would stay, and a later openPack of it would return early as if
    // the pack were loaded.
    forgetPack();
    return;
  }
  if (!readPackHeader()) {
    logPrintf("cGame::openPack: \"%s\" is not a valid pack", nameText(name).c_str());
    closePack();
    forgetPack();
  }
}

// Layout: entry count, part count, the first entry of each part (16 bits each, little-endian),
// then the offsets of part 0. The static fields are set after the checks on the counts and part
// table have passed.
bool cGamePacks::readPackHeader() {
  s_packPosition = 0;
  bool ended = false;
  auto int16 = [&ended]() -> jint {
    jint lo = readPackByte();
    jint hi = readPackByte();
    if (lo < 0 || hi < 0) ended = true;
    // Sign extension turns a count of 0x8000 or more negative, so the range checks below reject
    // it.
    return jint(jshort(uint16_t((lo & 0xFF) | (hi & 0xFF) << 8)));
  };
  jint total = int16();
  jint parts = int16();
  if (ended || total < 0 || parts < 1) return false;
  ShortArray* first = ShortArray::create(parts);
  if (!first) return false;
  jint previous = 0;
  for (jint p = 0; p < parts; ++p) {
    jint v = int16();
    // first[0] = 0; then never falling and never past the total.
    if (ended || (p == 0 && v != 0) || v < previous || v > total) return false;
    (*first)[p] = jshort(v);
    previous = v;
  }
  s_packEntryCount = jshort(total);
  s_packPartCount = jshort(parts);
  s_packPartFirst = first;
  s_packPart = 0;
  // Must follow the assignments above, which it reads, and needs the stream just past the part
  // table.
  return readPackPartOffsets();
}

// Expects the stream at the offsets: after the header in part 0, at the very start of the file in
// the other parts. The values are not checked here; seekPackEntry checks the pair it uses.
bool cGamePacks::readPackPartOffsets() {
  // Cleared first, so a failure leaves null and not the offsets of another part.
  s_packOffsets = nullptr;
  ShortArray* first = s_packPartFirst;
  jint part = s_packPart;
  if (isNullRef(first) || part < 0 || part >= first->m_length) return false;
  jint begin = (*first)[part];
  jint end = part + 1 == s_packPartCount ? s_packEntryCount : (*first)[part + 1];
  jint n = end - begin;
  if (n < 0) return false;
  // For entries 3 and 4 of a 5-entry pack, n is 2 and three offsets are read; the third is the end
  // of entry 4.
  IntArray* offsets = IntArray::create(n + 1);
  if (!offsets) return false;
  for (jint i = 0; i <= n; ++i) {
    uint32_t v = 0;
    for (int b = 0; b < 4; ++b) {
      jint c = readPackByte();
      if (c < 0) {
        logPrintf("cGame::readPackPartOffsets: the offsets of part %d are cut short", int(part));
        return false;
      }
      v |= uint32_t(c) << (8 * b);
    }
    (*offsets)[i] = jint(v);
  }
  s_packOffsets = offsets;
  return true;
}

void cGamePacks::forgetPack() {
  s_packName = nullptr;
  s_packEntryCount = 0;
  s_packPartCount = 0;
  s_packPartFirst = nullptr;
  s_packOffsets = nullptr;
  s_packPart = 0;
}

// Keeps the name, part table and offsets for a later reopening. An exception from close() is
// taken, so closing does not disturb the caller.
void cGamePacks::closePack() {
  java_io_InputStream* in = s_packStream;
  if (!isNullRef(in)) {
    in->close();
    takeException();
  }
  s_packStream = nullptr;
  s_packPosition = 0;
}

bool cGamePacks::reopenPartStream() {
  String* name = s_packPart == 0 ? s_packName : partFileName(s_packName, s_packPart);
  // A new stream starts at byte 0. The header or offsets at the front are not read here; the
  // caller either reads them or skips over them with seekPack.
  s_packPosition = 0;
  s_packStream = isNullRef(name) ? nullptr : openResourceStream(name);
  if (isNullRef(s_packStream)) {
    s_packStream = nullptr;
    logPrintf("cGame::seekPackEntry: part %d of pack \"%s\" does not open", int(s_packPart),
              nameText(s_packName).c_str());
    return false;
  }
  return true;
}

// Leaves the stream on the first payload byte and returns the payload length, 0 for an empty
// entry, or -1 on failure. Sets the type and compression fields that the entry readers use.
jint cGamePacks::seekPackEntry(jint index) {
  ShortArray* first = s_packPartFirst;
  jint parts = s_packPartCount;
  if (isNullRef(first) || parts < 1 || first->m_length < parts) {
    logPrintf("cGame::seekPackEntry: no pack is open");
    return -1;
  }
  if (index < 0 || index >= s_packEntryCount) {
    logPrintf("cGame::seekPackEntry: entry %d is outside pack \"%s\" of %d entries", int(index),
              nameText(s_packName).c_str(), int(s_packEntryCount));
    return -1;
  }
  // Searching from the last part down passes over empty parts: with first {0, 3, 3}, entry 3 is
  // found in part 2, not in the empty part 1.
  jint part = parts - 1;
  while (part > 0 && index < (*first)[part]) --part;

  bool reopenPack = false;
  if (part != s_packPart) {
    // Set before the reopening, because reopenPartStream builds the file name and
    // readPackPartOffsets picks its range from it.
    s_packPart = part;
    closePack();
    if (part == 0) {
      reopenPack = true;
    } else if (!reopenPartStream() || !readPackPartOffsets()) {
      closePack();
      // The old part's offsets must not be paired with the new part number. With null here, the
      // next seek to this part tries to read them again.
      s_packOffsets = nullptr;
      return -1;
    }
  } else if (isNullRef(s_packStream)) {
    if (part == 0) {
      reopenPack = true;
    } else {
      if (!reopenPartStream()) return -1;
      // Offsets that could not be read before are read now.
      if (isNullRef(s_packOffsets) && !readPackPartOffsets()) {
        closePack();
        return -1;
      }
    }
  }
  if (reopenPack) {
    // Part 0 is the pack itself: its header and offsets are read again.
    String* name = s_packName;
    // Clearing the name defeats openPack's early return for an equal name, so the file is really
    // opened again.
    s_packName = nullptr;
    openPack(name);
    // openPack reports failure by forgetting the pack, which shows here as a missing part table.
    if (isNullRef(s_packPartFirst)) return -1;
  }

  IntArray* offsets = s_packOffsets;
  // Offsets are indexed within the part: entry 4 of a part that starts at 3 uses k = 1, and needs
  // offsets 1 and 2.
  jint k = index - (*s_packPartFirst)[part];
  if (isNullRef(offsets) || k < 0 || k + 1 >= offsets->m_length) {
    logPrintf("cGame::seekPackEntry: no offsets for entry %d", int(index));
    return -1;
  }
  jint start = (*offsets)[k];
  jint end = (*offsets)[k + 1];
  if (start < 0 || end < start) {
    logPrintf("cGame::seekPackEntry: entry %d of pack \"%s\" has bad offsets (%d, %d)", int(index),
              nameText(s_packName).c_str(), int(start), int(end));
    return -1;
  }
  // Cleared before the early returns, so an empty entry counts as uncompressed whatever the
  // previous one was.
  s_packCompressed = 0;
  if (!seekPack(start)) {
    logPrintf("cGame::seekPackEntry: entry %d lies past the end of its part file", int(index));
    return -1;
  }
  // An empty entry has no tag byte; reading one would take the first byte of whatever follows.
  if (end == start) return 0;
  jint tag = readPackByte();
  if (tag < 0) {
    logPrintf("cGame::seekPackEntry: entry %d lies past the end of its part file", int(index));
    return -1;
  }
  s_packEntryType = tag;
  // Tags from 127 up mark compressed data with the type shifted by 127: tag 3 is type 3 plain, tag
  // 130 is type 3 compressed.
  if (tag > 126) {
    s_packEntryType = tag - 127;
    s_packCompressed = 1;
  }
  // The tag is part of the entry's span: offsets 100 and 141 give 40 payload bytes.
  return end - start - 1;
}

bool cGamePacks::seekPack(jint target) {
  if (target < 0) return false;
  if (target == s_packPosition && !isNullRef(s_packStream)) return true;
  // The stream is read forwards, so going back, say from 500 to 120, reopens the part file and
  // skips 120 bytes from its start.
  if (target < s_packPosition || isNullRef(s_packStream)) {
    closePack();
    if (!reopenPartStream()) return false;
  }
  jint n = target - s_packPosition;
  return skipPackBytes(n) == n;
}

// Skips by reading into a scratch buffer, so s_packPosition advances in readPackBytes. A skip of
// 600 reads 256, 256 and 88; a short piece ends the loop and the smaller total tells seekPack it
// failed.
jint cGamePacks::skipPackBytes(jint n) {
  if (n <= 0) return 0;
  if (isNullRef(s_skipBuffer)) {
    s_skipBuffer = ByteArray::create(kSkipBufferSize);
    if (!s_skipBuffer) return 0;
  }
  jint done = 0;
  while (done < n) {
    jint piece = n - done < kSkipBufferSize ? n - done : kSkipBufferSize;
    jint got = readPackBytes(s_skipBuffer, 0, piece);
    done += got;
    if (got < piece) break;
  }
  return done;
}

// Returns -1 at the end of the data or without a stream. A taken exception gives 0 and does not
// move the position.
jint cGamePacks::readPackByte() {
  java_io_InputStream* in = s_packStream;
  if (!nullCheck(in)) return -1;
  jint c = in->read();
  if (pending()) {
    takeException();
    return 0;
  }
  if (c < 0) return -1;
  ++s_packPosition;
  return c;
}

// Reads into buffer[offset .. offset + length) until it is full, the
// stream ends or raises (the exception is taken); the bytes read.
static jint readUntilFullOrEnd(java_io_InputStream* in, ByteArray* buffer, jint offset, jint length) {
  jint done = 0;
  while (done < length) {
    // One readRange may deliver less than asked, so the rest is requested again from where it
    // stopped.
    jint got = in->readRange(buffer, offset + done, length - done);
    if (pending()) {
      takeException();
      break;
    }
    if (got < 1) break;
    done += got;
  }
  return done;
}

jint cGamePacks::readPackBytes(ByteArray* buffer, jint offset, jint length) {
  if (length <= 0) return 0;
  if (!checkByteRange(buffer, offset, length)) return 0;
  java_io_InputStream* in = s_packStream;
  if (!nullCheck(in)) return 0;
  jint done = readUntilFullOrEnd(in, buffer, offset, length);
  s_packPosition += done;
  return done;
}

// The result is 0 to 65535, not sign-extended: bytes 34 12 give 0x1234. The mask turns the -1 of
// an ended stream into 0xFF, so the end cannot be told from data here.
jint cGamePacks::readPackShortLE() {
  jint lo = readPackByte();
  jint hi = readPackByte();
  return (lo & 0xFF) | (hi & 0xFF) << 8;
}

jint cGamePacks::readPackIntLE() {
  uint32_t v = 0;
  for (int b = 0; b < 4; ++b) v |= uint32_t(readPackByte() & 0xFF) << (8 * b);
  return jint(v);
}

java_io_InputStream* cGamePacks::openResourceStream(String* name) { return getResourceAsStream(name); }

// Call right after seekPackEntry, with its length. Returns the decoded bytes, or null on failure.
ByteArray* cGamePacks::readCompressedData(jint length) {
  java_io_InputStream* in = s_packStream;
  if (!nullCheck(in)) return nullptr;
  // Checked before any buffer is made, so a damaged offset cannot cause a large allocation.
  if (in->available() < length) {
    logPrintf("cGame::readPackEntry: a compressed entry of %d bytes runs past the end of its file", int(length));
    return nullptr;
  }
  jint before = s_streamBytesRead;
  bool ok = readLzmaEntry(in, length);
  // The LZMA reader goes through readStreamFully, which moves the stream counter but not the pack
  // position. The difference brings the position back in step with the stream.
  s_packPosition += s_streamBytesRead - before;
  ByteArray* out = ok ? s_lzmaOutput : nullptr;
  // The caller now holds the result; the static field lets go of it so that it does not keep the
  // array alive.
  s_lzmaOutput = nullptr;
  return out;
}

ByteArray* cGamePacks::readPackEntry(jint index) {
  jint length = seekPackEntry(index);
  if (length < 0) return nullptr;
  if (s_packCompressed) return readCompressedData(length);
  java_io_InputStream* in = s_packStream;
  if (!nullCheck(in)) return nullptr;
  if (in->available() < length) {
    logPrintf("cGame::readPackEntry: entry %d of %d bytes runs past the end of its file", int(index), int(length));
    return nullptr;
  }
  ByteArray* data = ByteArray::create(length);
  if (!data) return nullptr;
  if (readPackBytes(data, 0, length) != length) {
    logPrintf("cGame::readPackEntry: entry %d is cut short", int(index));
    return nullptr;
  }
  return data;
}

Array* cGamePacks::readPackArray(jint index) {
  jint length = seekPackEntry(index);
  if (length < 0) return nullptr;
  // Starts the count at zero so that, for a plain entry, it equals the bytes readArray took from
  // the pack.
  s_streamBytesRead = 0;
  if (s_packCompressed) {
    // The stream stands just after the tag: the compressed data are read
    // from here.
    ByteArray* data = readCompressedData(length);
    if (!data) return nullptr;
    auto* in = newObject<java_io_ByteArrayInputStream>(java_io_ByteArrayInputStream::kClassId);
    if (!in) return nullptr;
    in->init(data);
    // These bytes come from memory, so they are not added to s_packPosition; readCompressedData
    // has already accounted for the compressed ones.
    return readArray(in);
  }
  // The reader sees the entry's bytes only, so a damaged array cannot run
  // on into the next entry.
  auto* window = newObject<javax_microedition_io_ResourceInputStream>(
      javax_microedition_io_ResourceInputStream::kClassId);
  if (!window) return nullptr;
  window->init(s_packStream, length);
  Array* array = readArray(window);
  // The window reads s_packStream directly, behind the position's back. It may stop before the
  // entry's end, and the next seek skips the rest.
  s_packPosition += s_streamBytesRead;
  return array;
}

void cGamePacks::setTextPackReader(const TextPackReader* reader) { g_textPackReader.store(reader); }

void cGamePacks::loadTextPackFromPack(String* pack, jint index) {
  const TextPackReader* reader = g_textPackReader.load();
  if (!reader) {
    logPrintf("cGame::loadTextPackFromPack: no text-pack reader is installed");
    return;
  }
  // The old texts go before the new ones are looked up, so a failure below leaves them unloaded.
  reader->unloadTextPack();
  openPack(pack);
  jint length = seekPackEntry(index);
  if (length < 0) {
    closePack();
    return;
  }
  if (s_packCompressed) {
    ByteArray* data = readCompressedData(length);
    auto* in = data ? newObject<java_io_ByteArrayInputStream>(java_io_ByteArrayInputStream::kClassId) : nullptr;
    if (in) {
      in->init(data);
      reader->loadTextPack(in);
    }
  } else {
    auto* window = newObject<javax_microedition_io_ResourceInputStream>(
        javax_microedition_io_ResourceInputStream::kClassId);
    if (window) {
      window->init(s_packStream, length);
      s_packPosition += reader->loadTextPack(window);
    }
  }
  // The pack's name and header stay, so a following load from the same pack reopens the stream
  // without a new openPack setup by the caller.
  closePack();
  reader->cacheAllTexts();
}

// ------------------------------------------------------ the string table

void cGamePacks::loadStringTable(String* name) {
  if (!isNullRef(s_stringTable)) return;
  java_io_InputStream* in = openResourceStream(name);
  if (isNullRef(in)) {
    logPrintf("cGame::loadStringTable: no resource \"%s\"", nameText(name).c_str());
    return;
  }
  // The table's bytes are counted apart from everything else.
  jint savedCount = s_streamBytesRead;
  jint count = readStreamByte(in);
  ObjectArray* table = count >= 0 && !pending() ? ObjectArray::create(0, count) : nullptr;
  if (table) {
    for (jint i = 0; i < count; ++i) {
      jint length = readStreamByte(in);
      if (length < 0 || pending()) {
        logPrintf("cGame::loadStringTable: \"%s\" is cut short at entry %d", nameText(name).c_str(), int(i));
        // The entries read so far are kept; the missing ones stay null and getTableString gives
        // the empty-string constant for them.
        break;
      }
      ByteArray* bytes = ByteArray::create(length);
      if (!bytes) break;
      if (readStreamFully(in, bytes, 0, length) != length) {
        logPrintf("cGame::loadStringTable: \"%s\" is cut short at entry %d", nameText(name).c_str(), int(i));
        break;
      }
      table->set(i, bytes);
    }
  } else {
    logPrintf("cGame::loadStringTable: \"%s\" holds no table", nameText(name).c_str());
  }
  // Taken before close(), so the stream is not closed with an exception pending, and once more
  // after it for close() itself.
  takeException();
  in->close();
  takeException();
  s_streamBytesRead = savedCount;
  s_stringTable = table;
}

// Decodes the stored bytes into a new String on each call. A missing table, an index out of range
// or a null entry gives a pool constant instead.
String* cGamePacks::getTableString(jint index) {
  ObjectArray* table = s_stringTable;
  if (!nullCheck(table) || index < 0 || index >= table->m_length || !table->m_data)
    return getStringConstant(kEmptyString);
  auto* bytes = static_cast<ByteArray*>(table->get(index));
  if (isNullRef(bytes)) return getStringConstant(kEmptyString);
  String* encoding = getStringConstant(kEncodingString);
  auto* s = newObject<String>(String::kClassId);
  if (s) s->initFromBytesEncoding(bytes, encoding);
  return s;
}

// -------------------------------------------------------- stream readers

jint cGamePacks::readStreamByte(java_io_InputStream* in) {
  if (!nullCheck(in)) return -1;
  jint c = in->read();
  if (c >= 0 && !pending()) ++s_streamBytesRead;
  return c;
}

jint cGamePacks::readStreamShort(java_io_InputStream* in) {
  jint lo = readStreamByte(in) & 0xFF;
  jint hi = readStreamByte(in) & 0xFF;
  return lo | hi << 8;
}

// Built in unsigned arithmetic so that a high byte of 0x80 or more can be shifted into bit 31.
// Past the end each byte reads as 0xFF.
jint cGamePacks::readStreamInt(java_io_InputStream* in) {
  uint32_t v = 0;
  for (int b = 0; b < 4; ++b) v |= uint32_t(readStreamByte(in) & 0xFF) << (8 * b);
  return jint(v);
}

jint cGamePacks::readStreamFully(java_io_InputStream* in, ByteArray* buffer, jint offset, jint length) {
  if (length <= 0) return 0;
  if (!checkByteRange(buffer, offset, length)) return 0;
  if (!nullCheck(in)) return 0;
  jint done = readUntilFullOrEnd(in, buffer, offset, length);
  s_streamBytesRead += done;
  return done;
}

// Takes any stream standing on a kind byte. Bytes after the array are left unread.
Array* cGamePacks::readArray(java_io_InputStream* in) {
  if (!nullCheck(in)) return nullptr;
  ArrayReader reader{in};
  Array* array = reader.read(0);
  return reader.failed ? nullptr : array;
}

// ------------------------------------------------------------------ LZMA

bool cGamePacks::readLzmaEntry(java_io_InputStream* in, jint length) {
  s_lzmaOutput = nullptr;
  if (length < jint(kLzmaHeaderSize)) {
    logPrintf("cGame::readLzmaEntry: an LZMA entry of %d bytes has no room for its header", int(length));
    return false;
  }
  s_lzmaInput = ByteArray::create(length);
  s_lzmaInputLength = length;
  s_lzmaInputPos = 0;
  bool ok = false;
  if (!s_lzmaInput) {
    logPrintf("cGame::readLzmaEntry: no memory for %d compressed bytes", int(length));
  } else if (readStreamFully(in, s_lzmaInput, 0, length) != length) {
    logPrintf("cGame::readLzmaEntry: the LZMA entry is cut short");
  } else {
    ok = lzmaDecode();
  }
  s_lzmaProbs = nullptr;
  s_lzmaInput = nullptr;
  if (!ok) s_lzmaOutput = nullptr;
  return ok;
}

bool cGamePacks::lzmaDecode() {
  ByteArray* input = s_lzmaInput;
  if (!nullCheck(input)) return false;
  jint length = s_lzmaInputLength;
  if (length > input->m_length || length < jint(kLzmaHeaderSize) || !input->m_data) {
    logPrintf("cGame::lzmaDecode: no LZMA input");
    return false;
  }
  // The header is copied out and the pin released before the allocations below.
  uint8_t head[kLzmaHeaderSize];
  {
    DataHeapPin pin;
    memcpy(head, input->elements(), kLzmaHeaderSize);
  }
  LzmaHeader header;
  std::string error;
  // The size limit is passed to the parser, so the unpacked size is bounded before it is used to
  // allocate the output.
  if (!parseLzmaHeader(head, kLzmaHeaderSize, header, &error, uint32_t(kMaxDecodedEntry))) {
    logPrintf("cGame::lzmaDecode: %s", error.c_str());
    return false;
  }
  s_lzmaOutput = ByteArray::create(jint(header.unpackedSize));
  s_lzmaProbs = s_lzmaOutput ? ShortArray::create(jint(lzmaProbabilityCount(header.properties))) : nullptr;
  if (!s_lzmaOutput || !s_lzmaProbs) {
    logPrintf("cGame::lzmaDecode: no memory to decode %u bytes", unsigned(header.unpackedSize));
    s_lzmaOutput = nullptr;
    return false;
  }
  bool ok;
  {
    // Nothing below allocates: the three buffers stay where they are.
    DataHeapPin pin;
    LzmaDecoder decoder(header.properties, reinterpret_cast<uint16_t*>(s_lzmaProbs->elements()));
    const auto* in = reinterpret_cast<const uint8_t*>(s_lzmaInput->elements()) + kLzmaHeaderSize;
    auto* out = reinterpret_cast<uint8_t*>(s_lzmaOutput->elements());
    ok = decoder.lzmaDecode(in, size_t(length) - kLzmaHeaderSize, out, header.unpackedSize, &error);
    // Recorded for failed decoding too; counts from the start of the entry, header included.
    s_lzmaInputPos = jint(kLzmaHeaderSize + decoder.inputUsed());
  }
  if (!ok) {
    logPrintf("cGame::lzmaDecode: damaged LZMA data (%s)", error.c_str());
    s_lzmaOutput = nullptr;
  }
  return ok;
}

// ---------------------------------------------------- members with no caller

void cGamePacks::loadPackArrayPair(String* pack, jint a, jint b) {
  openPack(pack);
  Array* table = a >= 0 ? readPackArray(a) : nullptr;
  // The entry's own kind byte decides its class, so it must be checked before the cast; cosine
  // lookups read the table as ints.
  if (table && table->classId() != kClass_IntArray) {
    logPrintf("cGame::loadPackArrayPair: entry %d is not an int[] table", int(a));
    table = nullptr;
  }
  // Both fields are replaced on every call: a negative index or an unreadable entry stores null.
  cGameMaths::s_cosTable = static_cast<IntArray*>(table);
  s_packArrayB = b >= 0 ? readPackArray(b) : nullptr;
  closePack();
}

void cGamePacks::loadPackSound(String* pack, jint index, jboolean prefetch) {
  if (!VXLibPlayerSound::s_soundReady || index < 0) return;
  openPack(pack);
  ByteArray* data = readPackEntry(index);
  if (!data) return;
  // s_packEntryType still belongs to this entry because readPackEntry did the last seek. Another
  // seek in between could change it.
  VXLibPlayerSound::loadSound(data, s_packEntryType, index, prefetch);
}

// --------------------------------------------------------------- statics

void cGamePacks::clearStatics() {
  s_packName = nullptr;
  s_packStream = nullptr;
  s_packPosition = 0;
  s_packEntryCount = 0;
  s_packOffsets = nullptr;
  s_packPartCount = 0;
  s_packPartFirst = nullptr;
  s_packPart = 0;
  s_packEntryType = 0;
  s_packCompressed = 0;
  s_skipBuffer = nullptr;
  s_stringTable = nullptr;
  s_streamBytesRead = 0;
  s_lzmaInput = nullptr;
  s_lzmaInputLength = 0;
  s_lzmaInputPos = 0;
  s_lzmaOutput = nullptr;
  s_lzmaProbs = nullptr;
  s_packArrayB = nullptr;
}

// Gives the addresses of the fields, not their values, so the list holds when they are reassigned.
// A new reference field must be added here, or the collector will not learn of it from this list.
Object** const* cGamePacks::staticRoots(int* count) {
  static Object** const kRoots[] = {
      reinterpret_cast<Object**>(&s_packName),    reinterpret_cast<Object**>(&s_packStream),
      reinterpret_cast<Object**>(&s_packOffsets), reinterpret_cast<Object**>(&s_packPartFirst),
      reinterpret_cast<Object**>(&s_skipBuffer),  reinterpret_cast<Object**>(&s_stringTable),
      reinterpret_cast<Object**>(&s_lzmaInput),   reinterpret_cast<Object**>(&s_lzmaOutput),
      reinterpret_cast<Object**>(&s_lzmaProbs),   &s_packArrayB,
  };
  *count = static_cast<int>(sizeof(kRoots) / sizeof(kRoots[0]));
  return kRoots;
}
