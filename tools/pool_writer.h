// Writer of the string constant pool "/constants.bin" for the content kit:
// a big-endian 32-bit count, then each string as the data streams' writeUTF
// writes it (16-bit byte length, modified UTF-8).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Throws std::invalid_argument for a string whose encoded form exceeds
// 65535 bytes.
std::vector<uint8_t> writeConstantPool(const std::vector<std::u16string>& strings);
// The same for UTF-8 texts (malformed UTF-8 throws std::invalid_argument).
std::vector<uint8_t> writeConstantPool(const std::vector<std::string>& strings);
// With the stored count chosen by the caller (fixtures for a count that does
// not match the strings that follow).
std::vector<uint8_t> writeConstantPool(const std::vector<std::string>& strings, int32_t count);

// The demo pool's text file: one "index<TAB>value" line per string. In the
// value, "\n", "\t", "\\" and "\uXXXX" stand for a line feed, a tab, a
// backslash and a UTF-16 unit; any other text is UTF-8. Empty lines and
// lines starting with '#' are comments. The pool gets max index + 1 strings
// (at least minCount); slots that no line names get the filler "#<index>".
// Throws std::invalid_argument, naming the line, for a malformed line, an
// index named twice or a bad escape.
std::vector<std::u16string> parsePoolSource(const std::string& text, size_t minCount = 0);
