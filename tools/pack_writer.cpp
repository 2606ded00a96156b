/*
 * Builds pack files, serialised arrays and string tables as byte vectors. writePack checks the
 * part table, turns each part's entries into their stored form with encodePackEntry and lets
 * writePart put the offset table before them. The static makers only fill source structs; range
 * checks wait until the data are encoded. Serialised arrays are written recursively, an object
 * array holding its children whole. The results are independent of each other: an array or table
 * becomes part of a pack when the caller passes its bytes as an entry's data.
 */
#include "tools/pack_writer.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

// Keeps the low 16 bits without a check, so callers bound their counts first.
void putU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

// Takes 64 bits so that an offset past 4 GB is caught here instead of wrapping.
void putU32(std::vector<uint8_t>& out, uint64_t v) {
  if (v > std::numeric_limits<uint32_t>::max()) throw std::invalid_argument("pack writer: a file beyond 4 GB");
  for (int b = 0; b < 4; ++b) out.push_back(uint8_t(v >> (8 * b)));
}

// One part file: its offsets (from base, the bytes that precede them in
// the file) and its entries.
std::vector<uint8_t> writePart(std::vector<uint8_t> head, const std::vector<std::vector<uint8_t>>& entries) {
  // Offsets count from the start of the file, so head and the table itself come first. A single
  // part with entries of 5 and 0 bytes has a 6-byte head and 3 offsets: 18, 23, 23. An empty entry
  // shows as two equal offsets.
  uint64_t offset = head.size() + 4 * (entries.size() + 1);
  for (const auto& e : entries) {
    putU32(head, offset);
    offset += e.size();
  }
  // The extra offset is the end of the last entry, from which its size follows.
  putU32(head, offset);
  for (const auto& e : entries) head.insert(head.end(), e.begin(), e.end());
  return head;
}

bool fits(int32_t v, int bytes) {
  switch (bytes) {
    case 1: return v >= -128 && v <= 127;
    case 2: return v >= -32768 && v <= 32767;
    default: return true;
  }
}

// Bytes per element of a stored width code.
int elementBytes(SerialArray::Kind kind, int width) {
  switch (kind) {
    case SerialArray::Kind::kBytes: return 1;
    case SerialArray::Kind::kShorts: return width == 0 ? 1 : 2;
    default: return width == 0 ? 1 : width == 1 ? 2 : 4;
  }
}

void writeArrayTo(const SerialArray& a, std::vector<uint8_t>& out) {
  const bool objects = a.kind == SerialArray::Kind::kObjects;
  const size_t count = objects ? a.children.size() : a.values.size();
  if (count > 0xFFFF) throw std::invalid_argument("serialised array: more than 65535 elements");
  int width = a.width;
  if (a.kind == SerialArray::Kind::kShorts || a.kind == SerialArray::Kind::kInts) {
    if (width < 0) {
      // The smallest signed size that holds all values: 5 and 200 in an int[] need 2 bytes, code
      // 1. A short[] has no 4-byte form, so 40000 also gets code 1 and passes the check below as
      // an unsigned 16-bit value.
      int need = 1;
      for (int32_t v : a.values)
        if (!fits(v, 1)) need = std::max(need, fits(v, 2) ? 2 : 4);
      if (a.kind == SerialArray::Kind::kShorts)
        width = need == 1 ? 0 : 1;
      else
        width = need == 1 ? 0 : need == 2 ? 1 : 2;
    }
    // The code has only the four high bits of the kind byte.
    if (width > 15) throw std::invalid_argument("serialised array: bad width code");
  } else {
    // These kinds have no width choice, so a width set by the caller is ignored.
    width = 0;
  }
  int kindCode = 0;
  switch (a.kind) {
    case SerialArray::Kind::kBytes: kindCode = 0; break;
    case SerialArray::Kind::kShorts: kindCode = 1; break;
    case SerialArray::Kind::kInts: kindCode = 2; break;
    case SerialArray::Kind::kObjects:
      if (a.objectKind < 3 || a.objectKind > 7) throw std::invalid_argument("serialised array: bad Object[] kind");
      kindCode = a.objectKind;
      break;
  }
  const bool wide = a.wideCount || count > 0xFF;
  // An int[] of 300 values stored in 16 bits gives 2 | 8 | 1 << 4 = 0x1A, then the count as 2C 01.
  out.push_back(uint8_t(kindCode | (wide ? 8 : 0) | width << 4));
  if (wide)
    putU16(out, uint32_t(count));
  else
    out.push_back(uint8_t(count));
  if (objects) {
    // Each child brings its own kind byte and count, so children may differ in kind and nest
    // further; the parent's values are not used.
    for (const SerialArray& child : a.children) writeArrayTo(child, out);
    return;
  }
  const int bytes = elementBytes(a.kind, width);
  for (int32_t v : a.values) {
    // byte[] elements and 16-bit short[] elements may be given unsigned.
    bool ok = fits(v, bytes) || (bytes == 1 && a.kind == SerialArray::Kind::kBytes && v >= 0 && v <= 255) ||
              (bytes == 2 && a.kind == SerialArray::Kind::kShorts && v >= 0 && v <= 0xFFFF);
    // A given width is held to as well: 200 in a short[] or int[] of width 0 is refused, while a
    // byte[] takes it as C8.
    if (!ok) throw std::invalid_argument("serialised array: a value does not fit its width");
    // The unsigned cast makes the shift give two's complement bytes: -2 in 16 bits is FE FF.
    for (int b = 0; b < bytes; ++b) out.push_back(uint8_t(uint32_t(v) >> (8 * b)));
  }
}

}  // namespace

PackEntrySource PackEntrySource::plain(std::vector<uint8_t> data, uint8_t type) {
  PackEntrySource e;
  e.kind = Kind::kPlain;
  e.type = type;
  e.data = std::move(data);
  return e;
}

PackEntrySource PackEntrySource::compressed(std::vector<uint8_t> data, uint8_t type, const LzmaWriterOptions& options) {
  PackEntrySource e;
  e.kind = Kind::kLzma;
  e.type = type;
  e.data = std::move(data);
  e.lzma = options;
  return e;
}

PackEntrySource PackEntrySource::empty() {
  PackEntrySource e;
  e.kind = Kind::kEmpty;
  return e;
}

PackEntrySource PackEntrySource::raw(std::vector<uint8_t> stored) {
  PackEntrySource e;
  e.kind = Kind::kRaw;
  e.data = std::move(stored);
  return e;
}

std::vector<uint8_t> encodePackEntry(const PackEntrySource& entry) {
  // An empty entry has not even a tag, and raw data leave before the type check, so any bytes can
  // be stored.
  if (entry.kind == PackEntrySource::Kind::kEmpty) return {};
  if (entry.kind == PackEntrySource::Kind::kRaw) return entry.data;
  // A plain type of 127 would read as the tag of a compressed entry of type 0. The limit also
  // keeps the highest compressed tag at 127 + 126 = 253, within a byte.
  if (entry.type > 126) throw std::invalid_argument("pack writer: entry type above 126");
  std::vector<uint8_t> out;
  if (entry.kind == PackEntrySource::Kind::kPlain) {
    out.push_back(entry.type);
    out.insert(out.end(), entry.data.begin(), entry.data.end());
  } else {
    out.push_back(uint8_t(127 + entry.type));
    std::vector<uint8_t> packed = writeLzmaStream(entry.data, entry.lzma);
    out.insert(out.end(), packed.begin(), packed.end());
  }
  return out;
}

std::vector<ArchiveEntry> writePack(const std::string& name, const std::vector<PackEntrySource>& entries,
                                    const std::vector<uint16_t>& partFirst, const std::string& separator) {
  if (entries.size() > 0x7FFF) throw std::invalid_argument("pack writer: more than 32767 entries");
  if (partFirst.empty() || partFirst.size() > 0x7FFF || partFirst[0] != 0)
    throw std::invalid_argument("pack writer: the part table must start at entry 0");
  // Equal neighbours are allowed and make a part without entries: in {0, 10, 10} part 1 is empty.
  for (size_t p = 1; p < partFirst.size(); ++p)
    if (partFirst[p] < partFirst[p - 1] || partFirst[p] > entries.size())
      throw std::invalid_argument("pack writer: the part table falls or passes the entry count");
  const std::string base = !name.empty() && name[0] == '/' ? name.substr(1) : name;

  std::vector<ArchiveEntry> files;
  for (size_t p = 0; p < partFirst.size(); ++p) {
    size_t begin = partFirst[p];
    // A part ends where the next one begins; the last takes the rest.
    size_t end = p + 1 < partFirst.size() ? partFirst[p + 1] : entries.size();
    std::vector<std::vector<uint8_t>> stored;
    for (size_t i = begin; i < end; ++i) stored.push_back(encodePackEntry(entries[i]));
    std::vector<uint8_t> head;
    // Only part 0 carries the counts and the part table. They go into head before writePart runs,
    // because its offsets depend on the length of head.
    if (p == 0) {
      putU16(head, uint32_t(entries.size()));
      putU16(head, uint32_t(partFirst.size()));
      for (uint16_t f : partFirst) putU16(head, f);
    }
    files.push_back({p == 0 ? base : base + separator + std::to_string(p), writePart(std::move(head), stored)});
  }
  return files;
}

SerialArray SerialArray::bytes(std::vector<int32_t> values) {
  SerialArray a;
  a.kind = Kind::kBytes;
  a.values = std::move(values);
  return a;
}

SerialArray SerialArray::shorts(std::vector<int32_t> values, int width) {
  SerialArray a;
  a.kind = Kind::kShorts;
  a.width = width;
  a.values = std::move(values);
  return a;
}

SerialArray SerialArray::ints(std::vector<int32_t> values, int width) {
  SerialArray a;
  a.kind = Kind::kInts;
  a.width = width;
  a.values = std::move(values);
  return a;
}

SerialArray SerialArray::objects(std::vector<SerialArray> children) {
  SerialArray a;
  a.kind = Kind::kObjects;
  // objectKind keeps its default of 3 unless the caller changes it on the result.
  a.children = std::move(children);
  return a;
}

std::vector<uint8_t> writeSerialArray(const SerialArray& array) {
  std::vector<uint8_t> out;
  writeArrayTo(array, out);
  return out;
}

std::vector<uint8_t> writeStringTable(const std::vector<std::string>& entries) {
  if (entries.size() > 255) throw std::invalid_argument("string table: more than 255 entries");
  std::vector<uint8_t> out;
  out.push_back(uint8_t(entries.size()));
  for (const std::string& e : entries) {
    // The length goes into one byte, so a longer text would be cut to a wrong length and shift all
    // that follows.
    if (e.size() > 255) throw std::invalid_argument("string table: an entry longer than 255 bytes");
    out.push_back(uint8_t(e.size()));
    out.insert(out.end(), e.begin(), e.end());
  }
  return out;
}
