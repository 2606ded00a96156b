// Writer of the resource archive "data.bar" for the content kit, and the
// big-endian byte writer that the other data formats of the kit share.
//
// Archive layout (all numbers big-endian): a signed 16-bit entry count, then
// per entry its name (unsigned 16-bit byte length, then modified UTF-8), the
// offset of its first byte from the start of the file and its size (32-bit
// each); the entries' bytes follow the index. Names are stored as given:
// the program looks "/constants.bin" up as the entry "constants.bin", so
// callers normally leave the leading '/' out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Appends big-endian values and modified UTF-8 strings to a byte vector.
class BigEndianWriter {
 public:
  void u8(uint32_t v) { m_bytes.push_back(uint8_t(v)); }
  void u16(uint32_t v);
  void i32(int32_t v);
  void bytes(const uint8_t* data, size_t size) { m_bytes.insert(m_bytes.end(), data, data + size); }
  void bytes(const std::vector<uint8_t>& data) { bytes(data.data(), data.size()); }
  // The 16-bit byte length, then the units in modified UTF-8 (the form the
  // data streams' readUTF reads). Throws std::invalid_argument when the
  // encoded form exceeds 65535 bytes.
  void utf(std::u16string_view units);
  // The same for UTF-8 text (decoded to UTF-16 first).
  void utf8(std::string_view text);

  const std::vector<uint8_t>& data() const { return m_bytes; }
  std::vector<uint8_t> take() { return std::move(m_bytes); }
  size_t size() const { return m_bytes.size(); }

 private:
  std::vector<uint8_t> m_bytes;
};

// Modified UTF-8: 0x0001-0x007F one byte, 0x0000 and 0x0080-0x07FF two
// bytes, everything else three bytes (surrogates one unit at a time).
std::vector<uint8_t> encodeModifiedUtf8(std::u16string_view units);
// UTF-8 text to UTF-16 units (code points above 0xFFFF become surrogate
// pairs). Throws std::invalid_argument for malformed UTF-8.
std::u16string utf8ToUnits(std::string_view text);

struct ArchiveEntry {
  std::string name;  // UTF-8 text, stored as given
  std::vector<uint8_t> data;
};

// The whole archive: the index, then each entry's bytes in order, each
// entry's offset pointing at its bytes. Throws std::invalid_argument for
// more than 32767 entries or a name whose encoded form is too long.
std::vector<uint8_t> writeArchive(const std::vector<ArchiveEntry>& entries);

// One index record as stored, for fixtures whose offsets and sizes are
// chosen by hand (entries that overlap, lie past the end, or are negative).
struct ArchiveIndexRecord {
  std::string name;
  int32_t offset;
  int32_t size;
};
// The index alone (count and records), for a fixture to append its own
// bytes to. count is the stored count (normally records.size()); a fixture
// may store a different one.
std::vector<uint8_t> writeArchiveIndex(const std::vector<ArchiveIndexRecord>& records);
std::vector<uint8_t> writeArchiveIndex(const std::vector<ArchiveIndexRecord>& records, int16_t count);
// Bytes of the index that writeArchive would write for these names: the
// offset of the first entry's data.
size_t archiveIndexSize(const std::vector<ArchiveEntry>& entries);
