// Writers of the game's packs for the content kit: pack files with plain,
// LZMA-compressed and empty entries over one or more part files, the
// serialised typed arrays many entries hold, and the byte-string table.
//
// Pack layout (little-endian): int16 total entries, int16 part count, int16
// first entry of each part, then part 0's entry offsets (uint32, its entry
// count + 1, counted from the start of the file, header included) and its
// entry data. Part file p >= 1, named pack name + separator + p, holds its
// own offsets (from its own start) and entry data. A non-empty entry is a
// tag byte (0..126 plain: the type; 127 + type: LZMA) and its data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/archive_writer.h"
#include "tools/lzma_writer.h"

struct PackEntrySource {
  // kRaw: data are the stored form as they stand (tag included), for
  // fixtures of damaged entries.
  enum class Kind { kPlain, kLzma, kEmpty, kRaw };
  Kind kind = Kind::kPlain;
  // The entry's type, 0..126 (the sound loader reads it as the content
  // type index).
  uint8_t type = 0;
  std::vector<uint8_t> data;  // the plain bytes (compressed by the writer)
  LzmaWriterOptions lzma;

  static PackEntrySource plain(std::vector<uint8_t> data, uint8_t type = 0);
  static PackEntrySource compressed(std::vector<uint8_t> data, uint8_t type = 0, const LzmaWriterOptions& options = {});
  static PackEntrySource empty();
  static PackEntrySource raw(std::vector<uint8_t> stored);
};

// The stored form of one entry: tag and data (compressed for kLzma), or
// nothing for an empty entry. Throws std::invalid_argument for a type
// above 126.
std::vector<uint8_t> encodePackEntry(const PackEntrySource& entry);

// The archive entries of a pack named name as the game opens it ("/sprites":
// its files are stored without the leading '/', as the archive looks names
// up). partFirst holds the first entry of each part: {0} for one part, for
// example {0, 10, 25} for three. separator is the text of pool string 194.
// Throws std::invalid_argument for more than 32767 entries, a part table
// that does not start at 0, falls or passes the entry count, or a file
// beyond 4 GB.
std::vector<ArchiveEntry> writePack(const std::string& name, const std::vector<PackEntrySource>& entries,
                                    const std::vector<uint16_t>& partFirst = {0}, const std::string& separator = ".");

// A serialised typed array: kind byte (bits 0-2 element class: 0 byte[],
// 1 short[], 2 int[], 3..7 Object[]; bit 3: 16-bit count; bits 4-7: stored
// width of short and int elements), count, elements.
struct SerialArray {
  enum class Kind { kBytes, kShorts, kInts, kObjects };
  Kind kind = Kind::kBytes;
  // Stored width code: short[] 0 one signed byte, 1 (any other) 16 bits;
  // int[] 0 one signed byte, 1 16 bits, 2 32 bits. -1 picks the smallest
  // that holds every value.
  int width = -1;
  // Force the 16-bit count (it is used anyway above 255 elements).
  bool wideCount = false;
  // Element class code of an Object[] (3..7).
  int objectKind = 3;
  std::vector<int32_t> values;
  std::vector<SerialArray> children;

  static SerialArray bytes(std::vector<int32_t> values);
  static SerialArray shorts(std::vector<int32_t> values, int width = -1);
  static SerialArray ints(std::vector<int32_t> values, int width = -1);
  static SerialArray objects(std::vector<SerialArray> children);
};

// Throws std::invalid_argument for more than 65535 elements, a value that
// does not fit its stored width or a bad width or kind code.
std::vector<uint8_t> writeSerialArray(const SerialArray& array);

// The byte-string table: uint8 count, then per entry uint8 length and the
// bytes. Throws std::invalid_argument for more than 255 entries or an
// entry longer than 255 bytes.
std::vector<uint8_t> writeStringTable(const std::vector<std::string>& entries);
