/*
 * Turns key and value pairs into "key: value" lines in the order given, refusing a pair that could
 * not be read back unchanged.
 */
#include "tools/jad_writer.h"

#include <stdexcept>

namespace {

// An empty string passes, so a property may have an empty value. The casts keep bytes from 128 up
// from counting as blanks where char is signed.
bool blankAtEnds(const std::string& s) {
  return !s.empty() && (uint8_t(s.front()) <= 32 || uint8_t(s.back()) <= 32);
}

}  // namespace

std::vector<uint8_t> writeAppDescriptor(const AppProperties& properties, JadLineEnd lineEnd) {
  std::vector<uint8_t> out;
  for (const auto& [key, value] : properties) {
    if (key.empty()) throw std::invalid_argument("app.jad: empty key");
    if (key.find_first_of(":\r\n") != std::string::npos)
      throw std::invalid_argument("app.jad: key '" + key + "' holds a colon or line break");
    if (value.find_first_of("\r\n") != std::string::npos)
      throw std::invalid_argument("app.jad: value of '" + key + "' holds a line break");
    if (blankAtEnds(key) || blankAtEnds(value))
      throw std::invalid_argument("app.jad: blanks around the key or value of '" + key + "'");
    out.insert(out.end(), key.begin(), key.end());
    out.push_back(':');
    out.push_back(' ');
    out.insert(out.end(), value.begin(), value.end());
    if (lineEnd == JadLineEnd::kCrLf) out.push_back('\r');
    out.push_back('\n');
  }
  return out;
}
