/*
 * Builds the archive in two passes, because the index comes first yet has to hold offsets that
 * depend on its own length. writeArchive measures the encoded index, gives each entry its offset
 * by adding up data sizes, then writes the index and appends the data in the same order. Names
 * pass from UTF-8 through UTF-16 units to modified UTF-8, both when measuring and when writing, so
 * the two lengths agree.
 */
#include "tools/archive_writer.h"

#include <limits>
#include <stdexcept>

void BigEndianWriter::u16(uint32_t v) {
  m_bytes.push_back(uint8_t(v >> 8));
  m_bytes.push_back(uint8_t(v));
}

void BigEndianWriter::i32(int32_t v) {
  // Shifting the unsigned form gives the two's complement bytes: -2 is written as FF FF FF FE.
  uint32_t u = uint32_t(v);
  for (int shift = 24; shift >= 0; shift -= 8) m_bytes.push_back(uint8_t(u >> shift));
}

void BigEndianWriter::utf(std::u16string_view units) {
  std::vector<uint8_t> encoded = encodeModifiedUtf8(units);
  // The limit applies to encoded bytes, not units: 30000 units of three bytes each are refused.
  // Checking before the first write leaves the buffer unchanged on a throw.
  if (encoded.size() > 0xFFFF) throw std::invalid_argument("modified UTF-8 string longer than 65535 bytes");
  u16(uint32_t(encoded.size()));
  bytes(encoded);
}

void BigEndianWriter::utf8(std::string_view text) { utf(utf8ToUnits(text)); }

std::vector<uint8_t> encodeModifiedUtf8(std::u16string_view units) {
  std::vector<uint8_t> out;
  out.reserve(units.size());
  for (char16_t c : units) {
    // Zero is left out here so that it takes the two-byte branch and becomes C0 80, which keeps
    // zero bytes out of the output.
    if (c >= 0x0001 && c <= 0x007F) {
      out.push_back(uint8_t(c));
    } else if (c <= 0x07FF) {
      out.push_back(uint8_t(0xC0 | ((c >> 6) & 0x1F)));
      out.push_back(uint8_t(0x80 | (c & 0x3F)));
    } else {
      out.push_back(uint8_t(0xE0 | (c >> 12)));
      out.push_back(uint8_t(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(uint8_t(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

namespace {
[[noreturn]] void bad() { throw std::invalid_argument("malformed UTF-8 text"); }
}  // namespace

std::u16string utf8ToUnits(std::string_view text) {
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    uint8_t b = uint8_t(text[i]);
    uint32_t cp;
    int extra;
    if (b < 0x80) {
      cp = b;
      extra = 0;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F;
      extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07;
      extra = 3;
    } else {
      bad();
    }
    // The loop condition keeps i below the size, so this subtraction cannot wrap.
    if (text.size() - i - 1 < size_t(extra)) bad();
    for (int k = 1; k <= extra; ++k) {
      uint8_t c = uint8_t(text[i + size_t(k)]);
      if ((c & 0xC0) != 0x80) bad();
      cp = (cp << 6) | (c & 0x3F);
    }
    i += size_t(extra) + 1;
    if (cp > 0x10FFFF) bad();
    if (cp >= 0x10000) {
      // For example, U+1F600 leaves 0xF600, which gives the units D83D and DE00.
      cp -= 0x10000;
      out.push_back(char16_t(0xD800 + (cp >> 10)));
      out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
  }
  return out;
}

namespace {

void checkCount(size_t n) {
  if (n > size_t(std::numeric_limits<int16_t>::max()))
    throw std::invalid_argument("archive: more than 32767 entries");
}

}  // namespace

size_t archiveIndexSize(const std::vector<ArchiveEntry>& entries) {
  checkCount(entries.size());
  size_t size = 2;
  for (const ArchiveEntry& e : entries) {
    BigEndianWriter w;
    w.utf8(e.name);
    // w.size() includes the two-byte length prefix; the 8 covers offset and size. A single entry
    // named "a.bin" gives 2 + 7 + 8 = 17.
    size += w.size() + 8;
  }
  return size;
}

std::vector<uint8_t> writeArchive(const std::vector<ArchiveEntry>& entries) {
  size_t position = archiveIndexSize(entries);
  std::vector<ArchiveIndexRecord> records;
  records.reserve(entries.size());
  for (const ArchiveEntry& e : entries) {
    // The first test must come first: it keeps the subtraction in the second from wrapping.
    // Together they make both int32_t casts below lossless.
    if (position > size_t(std::numeric_limits<int32_t>::max()) ||
        e.data.size() > size_t(std::numeric_limits<int32_t>::max()) - position)
      throw std::invalid_argument("archive: larger than 2 GB");
    records.push_back({e.name, int32_t(position), int32_t(e.data.size())});
    position += e.data.size();
  }
  std::vector<uint8_t> out = writeArchiveIndex(records);
  for (const ArchiveEntry& e : entries) out.insert(out.end(), e.data.begin(), e.data.end());
  return out;
}

std::vector<uint8_t> writeArchiveIndex(const std::vector<ArchiveIndexRecord>& records) {
  checkCount(records.size());
  return writeArchiveIndex(records, int16_t(records.size()));
}

std::vector<uint8_t> writeArchiveIndex(const std::vector<ArchiveIndexRecord>& records, int16_t count) {
  BigEndianWriter w;
  w.u16(uint16_t(count));
  // The loop follows the records, not count, so a differing count changes only the first two
  // bytes.
  for (const ArchiveIndexRecord& r : records) {
    w.utf8(r.name);
    w.i32(r.offset);
    w.i32(r.size);
  }
  return w.take();
}
