// Writer of the application properties file "app.jad" for the content kit:
// ISO-8859-1 text, one "key: value" line per property.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using AppProperties = std::vector<std::pair<std::string, std::string>>;

enum class JadLineEnd { kLf, kCrLf };

// Keys and values are 8-bit text used byte for byte (ISO-8859-1). Throws
// std::invalid_argument for an empty key, a key holding ':' or a line
// break, a key or value with blanks (bytes <= 32) at either end, or a value
// holding a line break: the reader would not give such a property back as
// written.
std::vector<uint8_t> writeAppDescriptor(const AppProperties& properties, JadLineEnd lineEnd = JadLineEnd::kLf);
