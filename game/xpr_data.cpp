// The promotion's data file: the indexed container, the cursor readers over
// its entries, entry 0 (languages, items, lists, layout), the text table of
// a language, the bitmap font with its metric rows and recolourings, and
// the small text routines over application properties (value validity,
// parameter lookup with a placeholder, banner formatting).
//
// Nothing read from the file is trusted: offsets must lie inside the
// resource and rise, every blob, text and text list must fit its entry,
// text end offsets must fit their block. What does not fit reads as null,
// and the caller leaves the slots it would have filled empty.
#include <cstring>
#include <string>

#include "classlib/io_stream.h"
#include "classlib/string.h"
#include "classlib/string_buffer.h"
#include "classlib/system.h"
#include "device/image.h"
#include "game/xpr.h"
#include "platform/log.h"
#include "runtime/array.h"
#include "runtime/constant_pool.h"
#include "runtime/exceptions.h"
#include "runtime/host/archive.h"
#include "runtime/object_manager.h"

namespace {

using Image = javax_microedition_lcdui_Image;

// The file's header: the u16 count, then one u32 offset per count.
constexpr jint kCountBytes = 2;
constexpr jint kOffsetBytes = 4;
// A metric record: u16 character code, then the row.
constexpr jint kRecordCodeBytes = 2;
constexpr jint kRowBytes = 4;
// Line height that takes no glyph spacing.
constexpr jint kTightLineHeight = 13;
constexpr jint kSpace = 32;
constexpr jint kNewline = 10;
constexpr jint kBannerFirst = 32;
constexpr jint kBannerLast = 122;
constexpr jint kBannerExtra = 130;
constexpr jint kBannerMaxLines = 3;

// Pool strings are fetched by number at each use, so the comparisons below follow whatever text
// the constant pool holds for the kPool indices.
String* pool(jint index) { return getStringConstant(index); }
std::u16string poolUnits(jint index) { return String::toUnits(pool(index)); }

String* emptyText() { return pool(XPR::kPoolEmpty); }

String* newUnits(const std::u16string& u) {
  return String::newFromUnits(reinterpret_cast<const jchar*>(u.data()), jint(u.size()));
}

// Java's trim: units up to the space are cut at both ends.
std::u16string trimmed(const std::u16string& u) {
  // A text of blanks only ends with j equal to k and gives an empty result, which is what the
  // callers test for.
  size_t j = 0, k = u.size();
  while (j < k && u[j] <= kSpace) ++j;
  while (k > j && u[k - 1] <= kSpace) --k;
  return u.substr(j, k - j);
}

// Only a to z change. Accented letters and digits keep their codes, so the result does not depend
// on a locale.
std::u16string upper(std::u16string u) {
  for (char16_t& c : u)
    if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
  return u;
}

// Whether n more bytes of data lie at the cursor.
bool fits(ByteArray* data, jint n) {
  // The sum is taken in 64 bits so that a large n cannot wrap round and seem to fit. A null array
  // fits nothing, not even n = 0.
  return !isNullRef(data) && n >= 0 && int64_t(XPR::s_readCursor) + n <= int64_t(data->m_length) &&
         XPR::s_readCursor >= 0;
}

// A cursor read that ran past the entry: the cursor stands at its end.
void overrun(ByteArray* data) { XPR::s_readCursor = isNullRef(data) ? 0 : data->m_length; }

// Array elements are signed. Without the uint8_t step a byte such as 0xB4 would become -76, and
// its sign bits would spoil the value that readShort puts together with OR.
jint byteAt(ByteArray* data, jint i) { return jint(uint8_t(data->elements()[i])); }

// A String of the latin-1 bytes data[offset, offset + length).
String* latin1(ByteArray* data, jint offset, jint length) {
  auto* s = newObject<String>(String::kClassId);
  if (s) s->initFromBytesRange(data, offset, length);
  return s;
}

// The blob's offset and length at the cursor; the cursor moves past it.
// false (cursor at the end) when the blob does not fit.
bool takeBlob(ByteArray* data, jint* offset, jint* length) {
  // The length word is checked here because readShort answers 0 past the end, which would look
  // like a valid empty blob.
  if (!fits(data, 2)) {
    overrun(data);
    return false;
  }
  const jint n = XPR::readShort(data);
  if (!fits(data, n)) {
    overrun(data);
    return false;
  }
  *offset = XPR::s_readCursor;
  *length = n;
  // Nothing is copied: the caller gets a range inside data. For the bytes 03 00 61 62 63 at cursor
  // 0, offset is 2, length is 3 and the cursor ends at 5.
  XPR::s_readCursor += n;
  return true;
}

// The text at the cursor as latin-1; null when it does not fit.
String* readText(ByteArray* data) {
  jint offset = 0, length = 0;
  if (!takeBlob(data, &offset, &length)) return nullptr;
  return latin1(data, offset, length);
}

// The CRC-32 that PNG chunks carry: start from all ones, take the bits lowest first and invert at
// the end. The term 0u - (c & 1u) is all ones when the low bit is set and 0 otherwise, so the
// polynomial is applied without a branch.
uint32_t crc32(const int8_t* bytes, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= uint8_t(bytes[i]);
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// Reads exactly n bytes of in into out[0, n); false when it ends first.
bool readFully(java_io_InputStream* in, ByteArray* out, jint n) {
  jint done = 0;
  while (done < n) {
    // One call may deliver fewer bytes than asked for, hence the loop. A result of 0 counts as the
    // end too, otherwise a stream that makes no progress would keep the loop running.
    const jint got = in->readRange(out, done, n - done);
    if (getPendingException() || got <= 0) return false;
    done += got;
  }
  return true;
}

// Little-endian. ok is only ever set to false, so a caller can make several reads and test it
// once; the number returned after a failure has no meaning.
jint readU16(java_io_InputStream* in, bool* ok) {
  const jint lo = in->read();
  const jint hi = in->read();
  if (lo < 0 || hi < 0 || getPendingException()) *ok = false;
  return (lo & 0xFF) | (hi & 0xFF) << 8;
}

// The result is 64 bits wide so that a value such as 0x80000000 stays positive and openData can
// recognise it as too large.
int64_t readU32(java_io_InputStream* in, bool* ok) {
  uint32_t v = 0;
  for (int b = 0; b < 4; ++b) {
    const jint c = in->read();
    if (c < 0) *ok = false;
    v |= uint32_t(c & 0xFF) << (8 * b);
  }
  if (getPendingException()) *ok = false;
  return int64_t(v);
}

// An exception raised by close itself is dropped, but one that was pending before stays for the
// caller, who still has to see that the read failed.
void closeStream(java_io_InputStream* in) {
  const bool pendingBefore = getPendingException() != nullptr;
  in->close();
  if (!pendingBefore) clearPendingException();
}

}  // namespace

// ------------------------------------------------------------ the reader

void XPR::closeData() {
  s_dataOffsetCount = 0;
  s_dataOffsets = nullptr;
  s_dataSize = 0;
}

jint XPR::openData() {
  // The old state goes first and the new one is stored only after the whole header has been read,
  // so each failure exit leaves the reader closed.
  closeData();
  java_lang_System::gc();
  java_io_InputStream* in = getResourceAsStream(pool(kPoolDataName));
  if (isNullRef(in)) {
    clearPendingException();
    return 0;
  }
  bool ok = true;
  const jint count = readU16(in, &ok);
  IntArray* offsets = ok ? IntArray::create(count) : nullptr;
  if (ok && count > 0 && (!offsets || !offsets->m_data)) ok = false;
  for (jint i = 0; ok && i < count; ++i) {
    // The table is only copied here. Whether two neighbouring offsets rise and lie inside the data
    // is decided by readDataEntry, entry by entry, so one bad pair does not cost the other
    // entries.
    const int64_t v = readU32(in, &ok);
    // Offsets beyond the int range can name no byte of the file.
    (*offsets)[i] = v > 0x7FFFFFFF ? -1 : jint(v);
  }
  // Must be asked after the last offset is read and before the stream closes: it then gives the
  // bytes behind the header, the base from which the offsets count.
  const jint rest = ok ? in->available() : 0;
  closeStream(in);
  if (!ok || getPendingException()) {
    clearPendingException();
    logPrintf("XPR::openData: the data file's header is cut short");
    return 0;
  }
  s_dataOffsetCount = count;
  s_dataOffsets = offsets;
  s_dataSize = rest;
  return 1;
}

// Opens the resource anew for each entry and skips to its bytes, so no stream stays open between
// calls. openData must have succeeded before. The cursor is not touched: callers set s_readCursor
// to 0 before they parse.
ByteArray* XPR::readDataEntry(jint index) {
  IntArray* offsets = s_dataOffsets;
  // An entry ends where the next one starts, so n offsets describe n - 1 entries: with 11 offsets
  // the last valid index is 9.
  if (s_dataOffsetCount == 0 || isNullRef(offsets) || index < 0 || index >= s_dataOffsetCount - 1 ||
      index + 1 >= offsets->m_length)
    return nullptr;
  const jint start = (*offsets)[index];
  const jint end = (*offsets)[index + 1];
  if (start < 0 || end < start || end > s_dataSize) {
    // Two equal offsets are an empty entry or a pair that openData marked -1; both give null
    // without a log line.
    if (end != start) logPrintf("XPR::readDataEntry: entry %d has offsets %d..%d outside the file", int(index),
                                int(start), int(end));
    return nullptr;
  }
  if (end == start) return nullptr;
  java_io_InputStream* in = getResourceAsStream(pool(kPoolDataName));
  if (isNullRef(in)) {
    clearPendingException();
    return nullptr;
  }
  // Offsets count from the end of the header. With 11 offsets the header takes 2 + 4 * 11 = 46
  // bytes, so an entry with start 100 begins at byte 146 of the resource.
  const int64_t skip = int64_t(kCountBytes) + int64_t(kOffsetBytes) * s_dataOffsetCount + start;
  ByteArray* out = nullptr;
  // A skip that stops short would put the read at the wrong place, so only the exact distance is
  // accepted.
  if (in->skip(skip) == skip && !getPendingException()) {
    out = ByteArray::create(end - start);
    if (out && out->m_data && !readFully(in, out, end - start)) out = nullptr;
  }
  closeStream(in);
  if (getPendingException()) {
    clearPendingException();
    out = nullptr;
  }
  if (!out || !out->m_data) {
    logPrintf("XPR::readDataEntry: entry %d could not be read", int(index));
    return nullptr;
  }
  return out;
}

jint XPR::readShort(ByteArray* data) {
  if (!fits(data, 2)) {
    overrun(data);
    return 0;
  }
  // Low byte first and unsigned: 34 12 gives 0x1234, and the range is 0 to 65535. Since a failed
  // read also gives 0, callers that must tell the two apart call fits first.
  const jint v = byteAt(data, s_readCursor) | byteAt(data, s_readCursor + 1) << 8;
  s_readCursor += 2;
  return v;
}

ByteArray* XPR::readBytes(ByteArray* data) {
  jint offset = 0, length = 0;
  if (!takeBlob(data, &offset, &length)) return nullptr;
  // A blob of length 0 gives an empty array, while null means that the blob did not fit or the
  // heap was full.
  ByteArray* out = ByteArray::create(length);
  if (!out) return nullptr;
  if (length > 0 && out->m_data) memcpy(out->elements(), data->elements() + offset, size_t(length));
  return out;
}

Image* XPR::readImage(ByteArray* data) {
  jint offset = 0, length = 0;
  if (!takeBlob(data, &offset, &length)) return nullptr;
  Image* image = Image::createImageFromBytes(data, offset, length);
  // The cursor already stands behind the blob, so a picture that cannot be decoded gives null and
  // the values after it can still be read.
  if (getPendingException()) {
    clearPendingException();
    image = nullptr;
  }
  return image;
}

ObjectArray* XPR::readStrings(ByteArray* data) {
  if (!fits(data, 2)) {
    overrun(data);
    return nullptr;
  }
  const jint count = readShort(data);
  // Each text takes at least its two length bytes.
  if (!fits(data, 2 * count)) {
    // Refused before the array is created: a count of 1000 with 50 bytes left would need at least
    // 2000 bytes.
    overrun(data);
    return nullptr;
  }
  ObjectArray* out = ObjectArray::create(0, count);
  if (!out || (count > 0 && !out->m_data)) return nullptr;
  for (jint i = 0; i < count; ++i) {
    String* s = readText(data);
    // One missing text gives up the whole list, so a list that is returned has no null in it.
    if (!s) return nullptr;
    out->set(i, s);
  }
  return out;
}

// ------------------------------------------------------------- entry 0

ObjectArray* XPR::readHeader() {
  // The order of the reads is the layout of the entry. Each read runs only if the one before it
  // succeeded, so a failure anywhere leaves tag null and a single test covers them all.
  ByteArray* data = readDataEntry(kEntryHeader);
  if (!data) return nullptr;
  s_readCursor = 0;
  readShort(data);
  String* name = readText(data);
  ObjectArray* languages = name ? readStrings(data) : nullptr;
  ObjectArray* items = languages ? readStrings(data) : nullptr;
  ObjectArray* list0 = items ? readStrings(data) : nullptr;
  ObjectArray* list1 = list0 ? readStrings(data) : nullptr;
  ObjectArray* list2 = list1 ? readStrings(data) : nullptr;
  // Checked apart from the read because a flag past the end would otherwise pass as 0.
  const bool flagFits = list2 && fits(data, 2);
  const jint flag = flagFits ? readShort(data) : 0;
  String* tag = flagFits ? readText(data) : nullptr;
  if (!tag) {
    logPrintf("XPR: the data file's header entry is cut short");
    return nullptr;
  }
  if (languages->m_length < 1) {
    logPrintf("XPR: the data file names no language");
    return nullptr;
  }
  // The statics change only from here on, when the entry is known to be complete; a null return
  // leaves them as they were.
  s_languageCodes = languages;
  s_list0Names = list0;
  s_list1Names = list1;
  s_list2Names = list2;
  if (!isNullRef(s_altLayoutFlags) && s_altLayoutFlags->m_length > 0 && s_altLayoutFlags->m_data)
    (*s_altLayoutFlags)[0] = flag == 1;
  s_layoutTag = tag;
  if (tag->equals(pool(kPoolWideTag))) {
    // A 6-byte row holds x in bytes 0 and 1, y in 2 and 3, width in 4 and height in 5. Without
    // this tag the column values stay as they are. loadFont sizes its rows by these values, so the
    // header has to be read before the font.
    s_metricRowExtra = 2;
    s_metricColumnX = 0;
    s_metricColumnY = 2;
    s_metricColumnWidth = 4;
    s_metricColumnHeight = 5;
  }
  return items;
}

// ---------------------------------------------------------------- texts

jboolean XPR::loadTexts(jint language) {
  // Cleared first and set again only at the end, so the texts of an earlier language cannot remain
  // after a failure.
  s_texts = nullptr;
  s_textEnds = nullptr;
  ByteArray* data = readDataEntry(kEntryTexts);
  if (!data || language < 0) return 0;
  s_readCursor = 0;
  // Blocks follow one another, each led by a size that does not count its own two bytes. If
  // language lies past the last block, the cursor ends at the end of the data and the check after
  // the loop refuses it.
  for (jint i = 0; i < language; ++i) {
    const jint size = readShort(data);
    if (!fits(data, size)) return 0;
    s_readCursor += size;
  }
  if (!fits(data, 4)) return 0;
  readShort(data);  // the block's size
  const jint n = readShort(data);
  if (!fits(data, n)) return 0;
  const jint textStart = s_readCursor;
  s_readCursor += n;
  if (!fits(data, 4)) return 0;
  readShort(data);
  const jint count = readShort(data);
  // Only count - 1 ends are stored, because the last text always ends at n.
  if (count > 0 && !fits(data, 2 * (count - 1))) return 0;
  ShortArray* ends = ShortArray::create(count);
  ObjectArray* texts = ObjectArray::create(0, count);
  if (!ends || !texts || (count > 0 && (!ends->m_data || !texts->m_data))) return 0;
  // The ends are held as signed 16-bit values; an end above 32767 turns negative here and is
  // restored by the uint16_t step in the loop below.
  for (jint i = 0; i < count; ++i) (*ends)[i] = jshort(i < count - 1 ? readShort(data) : n);
  String* encoding = pool(kPoolEncoding);
  jint start = 0;
  for (jint i = 0; i < count; ++i) {
    // With n = 9 and the stored ends 5 and 2, text 0 is bytes 0 to 4, text 1 stays null since 2 <
    // 5, and text 2 is bytes 5 to 8.
    const jint end = jint(uint16_t((*ends)[i]));
    // An end before its start or past the text bytes leaves the text
    // absent, and the next text starts where the last sound one ended.
    if (end < start || end > n) continue;
    if (end > start) {
      auto* s = newObject<String>(String::kClassId);
      if (s) {
        s->initFromBytesRangeEncoding(data, textStart + start, end - start, encoding);
        texts->set(i, s);
      }
    }
    start = end;
  }
  s_texts = texts;
  s_textEnds = ends;
  return 1;
}

String* XPR::getText(jint index) {
  ObjectArray* texts = s_texts;
  Object* text = nullptr;
  // A closed table, an index out of range and an empty text all lead to the same result as an
  // absent text. A null return happens only on the allocation path.
  if (!isNullRef(texts) && texts->m_data && index >= 0 && index < texts->m_length) text = texts->get(index);
  auto* sb = newObject<StringBuffer>(StringBuffer::kClassId);
  if (!sb) return nullptr;
  sb->init();
  sb->appendString(emptyText());
  sb->appendString(static_cast<String*>(text));
  return sb->toString();
}

// Works out where the texts of the lists lie from the number of names, so it needs the list names
// that readHeader stores. An empty list still takes up one text, as a list of one does.
void XPR::computeTextIndices(ObjectArray* itemNames) {
  const jint n = isNullRef(itemNames) ? 0 : itemNames->m_length;
  const jint k0 = isNullRef(s_list0Names) ? 0 : s_list0Names->m_length;
  const jint k1 = isNullRef(s_list1Names) ? 0 : s_list1Names->m_length;
  s_textBase = 4 + (n - 1 > 0 ? n - 1 : 0);
  // With 5 items, 3 names in list 0 and 2 in list 1, the base is 4 + 4 = 8. List 0 starts at 8 +
  // 14 = 22 and ends at 8 + 13 + 3 = 24, and list 1 ends at 26.
  s_list0LastText = k0 > 1 ? s_textBase + 13 + k0 : s_textBase + kTextList0First;
  s_list1LastText = k1 > 1 ? s_list0LastText + k1 : s_list0LastText + 1;
}

// ----------------------------------------------------------------- font

jint XPR::getCharMetric(jint ch, jint column) {
  ByteArray* rows = s_charMetrics;
  const jint rowSize = kRowBytes + s_metricRowExtra;
  if (isNullRef(rows) || !rows->m_data || ch < 0 || column < 0 || column >= rowSize) return 0;
  // For character 65 in 6-byte rows, the width in column 4 is at 65 * 6 + 4 = 394.
  const int64_t at = int64_t(ch) * rowSize + column;
  // Only x and y of the 6-byte layout take two bytes, low byte first; the other columns are single
  // unsigned bytes.
  const bool wide = s_metricRowExtra == 2 && (column == s_metricColumnX || column == s_metricColumnY);
  if (at + (wide ? 2 : 1) > rows->m_length) return 0;
  const jint lo = byteAt(rows, jint(at));
  return wide ? lo | byteAt(rows, jint(at) + 1) << 8 : lo;
}

// Changes the caller's bytes in place and then decodes them, so the new colour stays in the array
// for whoever decodes it next.
Image* XPR::createRecolouredImage(ByteArray* bytes, jint offset, jint length, jint paletteIndex, jint rgb) {
  if (isNullRef(bytes) || !bytes->m_data || offset < 0 || length < 0 ||
      int64_t(offset) + length > bytes->m_length)
    return nullptr;
  int8_t* b = bytes->elements();
  const jint end = offset + length;
  jint p = -1;
  // A plain byte search that takes the first match; it does not walk the PNG chunk by chunk.
  for (jint i = offset; i + 4 <= end; ++i) {
    if (b[i] == 'P' && b[i + 1] == 'L' && b[i + 2] == 'T' && b[i + 3] == 'E') {
      p = i;
      break;
    }
  }
  // The chunk's length word before it, its data and its CRC must all lie
  // inside the PNG, and the entry inside the palette; else the bytes are
  // used as they are.
  if (p >= offset + 4 && paletteIndex >= 0) {
    // PNG stores numbers high byte first, unlike the data file around it.
    const uint32_t d = uint32_t(uint8_t(b[p - 4])) << 24 | uint32_t(uint8_t(b[p - 3])) << 16 |
                       uint32_t(uint8_t(b[p - 2])) << 8 | uint32_t(uint8_t(b[p - 1]));
    // Besides the d data bytes, 4 bytes of chunk name and 4 of CRC must fit. Palette entry 1 needs
    // d to be at least 6.
    if (int64_t(p) + 4 + d + 4 <= end && int64_t(3) * paletteIndex + 3 <= int64_t(d)) {
      const jint entry = p + 4 + 3 * paletteIndex;
      b[entry] = int8_t(rgb >> 16);
      b[entry + 1] = int8_t(rgb >> 8);
      b[entry + 2] = int8_t(rgb);
      // The CRC covers the chunk name and its data but not the length word, hence the start at p
      // and d + 4 bytes. With the old CRC a decoder may reject the picture.
      const uint32_t crc = crc32(b + p, size_t(d) + 4);
      const jint at = p + 4 + jint(d);
      b[at] = int8_t(crc >> 24);
      b[at + 1] = int8_t(crc >> 16);
      b[at + 2] = int8_t(crc >> 8);
      b[at + 3] = int8_t(crc);
    } else {
      logPrintf("XPR: the font's palette chunk does not fit its picture; not recoloured");
    }
  } else {
    logPrintf("XPR: the font's picture has no palette; not recoloured");
  }
  java_lang_System::gc();
  return Image::createImageFromBytes(bytes, offset, length);
}

jboolean XPR::loadFont() {
  ByteArray* data = readDataEntry(kEntryFont);
  if (!data) return 0;
  ObjectArray* sheets = ObjectArray::create(0, 3);
  if (!sheets || !sheets->m_data) return 0;
  s_readCursor = 0;
  // The length is read ahead and the cursor set back, because readImage takes the same length word
  // itself while the recolouring needs the range: the PNG starts at byte 2.
  const jint pngLength = readShort(data);
  s_readCursor = 0;
  // The plain sheet must be decoded first, since the two calls below overwrite palette entry 1 in
  // data. The second of them replaces the colour written by the first.
  sheets->set(0, readImage(data));
  if (sheets->get(0)) {
    sheets->set(1, createRecolouredImage(data, 2, pngLength, 1, kFontColour1));
    sheets->set(2, createRecolouredImage(data, 2, pngLength, 1, kFontColour2));
  }
  // Stored before the metrics are read, so a return of 0 further down can leave the sheets set.
  s_fontImages = sheets;
  if (!fits(data, 4)) return 0;
  const jint size = readShort(data);
  const jint maxChar = readShort(data);
  const jint rowSize = kRowBytes + s_metricRowExtra;
  // Rows are indexed directly by character code, so the size follows the highest code and not the
  // number of records.
  ByteArray* rows = ByteArray::create((maxChar + 1) * rowSize);
  if (!rows || !rows->m_data) return 0;
  // size counts bytes. With 4-byte rows a record takes 6, so 600 bytes are 100 records; with
  // 6-byte rows the same size holds 75.
  const jint records = size / (kRecordCodeBytes + rowSize);
  for (jint r = 0; r < records; ++r) {
    if (!fits(data, kRecordCodeBytes + rowSize)) {
      logPrintf("XPR: the font's metric records are cut short after %d of %d", int(r), int(records));
      break;
    }
    const jint code = readShort(data);
    // A record above the highest code has no row to go to.
    if (code <= maxChar) memcpy(rows->elements() + code * rowSize, data->elements() + s_readCursor, size_t(rowSize));
    // Moves on for skipped records too, otherwise the next code would be read from the middle of a
    // row.
    s_readCursor += rowSize;
  }
  s_charMetrics = rows;
  // The space row stands for the whole font. If the highest code is below 32 there is no such row
  // and the line height becomes 0.
  const jint heightAt = kSpace * rowSize + s_metricColumnHeight;
  s_lineHeight = heightAt < rows->m_length ? jint(rows->elements()[heightAt]) : 0;
  s_charSpacing = s_lineHeight == kTightLineHeight ? 0 : -1;
  // Has to come after the metrics and the columns are set, because the banner is wrapped by glyph
  // widths.
  formatBannerText();
  return 1;
}

// ------------------------------------------------------- property texts

jboolean XPR::isValidValue(String* text, jint flags) {
  // A missing text fails only when kFlagNotEmpty is asked for; the other two flags alone let it
  // pass.
  if (isNullRef(text)) return (flags & kFlagNotEmpty) == 0;
  const std::u16string t = trimmed(String::toUnits(text));
  if ((flags & kFlagNotEmpty) && t.empty()) return 0;
  // The text is upper-cased but the pool words are not, so they match in either case only if they
  // are held in capitals.
  const std::u16string u = upper(t);
  if ((flags & kFlagNotOff) && u == poolUnits(kPoolOff)) return 0;
  if ((flags & kFlagNotNull) && (u == poolUnits(kPoolNull) || u == poolUnits(kPoolZero))) return 0;
  return 1;
}

// Finds key and separator in source, takes the value up to the terminator and puts it into templ.
// Failures give the empty text rather than null, apart from a failed allocation of the result.
String* XPR::getParameterValue(String* source, String* key, String* templ) {
  if (isNullRef(source) || isNullRef(key) || isNullRef(templ)) return emptyText();
  const std::u16string src = String::toUnits(source);
  const std::u16string k = String::toUnits(key);
  const size_t p = src.find(k + poolUnits(kPoolSeparator));
  const std::u16string t = trimmed(String::toUnits(templ));
  // A blank template gives the empty text even when the key is present.
  if (p == std::u16string::npos || t.empty()) return emptyText();
  // The 1 stands for the separator, which is taken to be one unit long.
  const size_t start = p + k.size() + 1;
  size_t end = src.find(poolUnits(kPoolTerminator), start);
  // The last parameter of a source needs no terminator.
  if (end == std::u16string::npos) end = src.size();
  const std::u16string value = trimmed(src.substr(start, end - start));
  const std::u16string up = upper(value);
  if (value.empty() || value == poolUnits(kPoolZero) || up == poolUnits(kPoolNull)) return emptyText();
  // These values are returned bare, without the template, so that the caller can recognise a
  // switched-off entry or use the link page's value directly.
  if (up == poolUnits(kPoolOff) || k == poolUnits(kPoolLinkKey)) return newUnits(value);
  const std::u16string placeholder = poolUnits(kPoolPlaceholder);
  const size_t m = placeholder.empty() ? std::u16string::npos : t.find(placeholder);
  // A template without the placeholder is a fixed text and is used whole; the value then only
  // decides that there is a result.
  if (m == std::u16string::npos) return newUnits(t);
  // With the value 12 and a template of ab, the placeholder and cd, the result is ab12cd. Only the
  // first placeholder is replaced.
  return newUnits(t.substr(0, m) + value + t.substr(m + placeholder.size()));
}

// Replaces s_bannerText by its upper-case, wrapped form, or by null when it cannot be shown. One
// unsuitable character gives up the whole banner; nothing is left out or cut short.
void XPR::formatBannerText() {
  String* banner = s_bannerText;
  if (isNullRef(banner) || banner->length() == 0) {
    s_bannerText = nullptr;
    return;
  }
  const std::u16string in = upper(String::toUnits(banner));
  const std::u16string lineBreak = poolUnits(kPoolLineBreak);
  std::u16string out;
  jint lines = 1;
  jint width = 0;
  jint lastSpace = 0;
  jint widthAtSpace = 0;
  bool dropped = false;
  for (size_t i = 0; i < in.size() && !dropped; ++i) {
    const jint c = in[i];
    bool isBreak = false;
    if ((c < kBannerFirst || c > kBannerLast) && c != kBannerExtra) {
      if (c != kNewline) {
        dropped = true;
        break;
      }
      isBreak = true;
    } else if (c == '\\' && i + 1 < in.size() && (in[i + 1] == u'n' || in[i + 1] == u'N')) {
      isBreak = true;
      // Steps over the letter of the two-unit escape, which would otherwise be written out as
      // text.
      ++i;
    } else {
      out.push_back(char16_t(c));
      width += getCharMetric(c, s_metricColumnWidth);
      if (c == kSpace) {
        // An index into out, where the wrap below cuts, and not into in; the two drift apart once
        // an escape has been read.
        lastSpace = jint(out.size()) - 1;
        widthAtSpace = width;
      }
    }
    // Breaks before the first character are ignored, so a banner does not begin with an empty
    // line.
    if (isBreak && !out.empty()) {
      ++lines;
      if (lines == kBannerMaxLines) {
        dropped = true;
        break;
      }
      out += lineBreak;
      width = 0;
    }
    if (width >= kBannerWidth) {
      if (lines > 2) {
        dropped = true;
        break;
      }
      if (size_t(lastSpace) == i) {
        out += lineBreak;
        width = 0;
      } else if (lastSpace == 0) {
        dropped = true;
        break;
      } else {
        // The break takes the place of the last space. If the width up to and including that space
        // was 400 and a letter brings the line to 645, the part moved down starts the new line
        // with 245.
        out = out.substr(0, size_t(lastSpace)) + lineBreak + out.substr(size_t(lastSpace) + 1);
        width -= widthAtSpace;
      }
      ++lines;
    }
  }
  String* result = dropped ? nullptr : newUnits(out);
  // A banner of blanks only, or one that spells a pool word for no value, ends as null as well, so
  // later code needs to test for null only.
  s_bannerText = result && isValidValue(result, kValidFlags) ? result : nullptr;
}
