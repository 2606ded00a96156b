/*
 * Encodes lists of strings as a big-endian constant pool and reads the text form of such a list.
 * parsePoolSource splits the text into lines, places each value in the slot its index names and
 * has unescape turn it into UTF-16 units. Its result suits the u16string overload of
 * writeConstantPool, while the other overloads encode UTF-8 texts directly. Parse errors go
 * through lineError, which adds the line number.
 */
#include "tools/pool_writer.h"

#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "tools/archive_writer.h"

std::vector<uint8_t> writeConstantPool(const std::vector<std::u16string>& strings) {
  if (strings.size() > size_t(INT32_MAX)) throw std::invalid_argument("pool: too many strings");
  BigEndianWriter w;
  w.i32(int32_t(strings.size()));
  for (const std::u16string& s : strings) w.utf(s);
  return w.take();
}

std::vector<uint8_t> writeConstantPool(const std::vector<std::string>& strings) {
  if (strings.size() > size_t(INT32_MAX)) throw std::invalid_argument("pool: too many strings");
  return writeConstantPool(strings, int32_t(strings.size()));
}

// count is written as given and never compared with the strings that follow.
std::vector<uint8_t> writeConstantPool(const std::vector<std::string>& strings, int32_t count) {
  BigEndianWriter w;
  w.i32(count);
  for (const std::string& s : strings) w.utf8(s);
  return w.take();
}

namespace {

[[noreturn]] void lineError(size_t line, const std::string& what) {
  throw std::invalid_argument("pool source line " + std::to_string(line) + ": " + what);
}

std::u16string unescape(std::string_view value, size_t line) {
  std::u16string out;
  size_t i = 0;
  while (i < value.size()) {
    size_t next = value.find('\\', i);
    // Copies the run up to the next backslash. Cutting there cannot split a character, as the
    // bytes of a multi-byte UTF-8 sequence are all above 0x7F.
    std::string_view plain = value.substr(i, next == std::string_view::npos ? std::string_view::npos : next - i);
    try {
      out += utf8ToUnits(plain);
    } catch (const std::invalid_argument&) {
      lineError(line, "malformed UTF-8");
    }
    if (next == std::string_view::npos) break;
    if (next + 1 >= value.size()) lineError(line, "backslash at the end of the value");
    char c = value[next + 1];
    // i passes the escape letter before the switch, so the 'u' case finds its digits at i and
    // moves on by four more.
    i = next + 2;
    switch (c) {
      case 'n': out.push_back(u'\n'); break;
      case 't': out.push_back(u'\t'); break;
      case '\\': out.push_back(u'\\'); break;
      case 'u': {
        if (value.size() - i < 4) lineError(line, "\\u needs four hex digits");
        std::string hex(value.substr(i, 4));
        char* end = nullptr;
        unsigned long unit = strtoul(hex.c_str(), &end, 16);
        if (end != hex.c_str() + 4) lineError(line, "\\u needs four hex digits");
        out.push_back(char16_t(unit));
        i += 4;
        break;
      }
      default:
        lineError(line, std::string("unknown escape \\") + c);
    }
  }
  return out;
}

}  // namespace

std::vector<std::u16string> parsePoolSource(const std::string& text, size_t minCount) {
  std::vector<std::u16string> strings;
  std::vector<bool> named;
  size_t pos = 0;
  size_t lineNo = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view line(text.data() + pos, (nl == std::string::npos ? text.size() : nl) - pos);
    pos = nl == std::string::npos ? text.size() : nl + 1;
    ++lineNo;
    // Done before the empty-line test, so that a blank line ending in CR LF is skipped too.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    size_t tab = line.find('\t');
    if (tab == std::string_view::npos || tab == 0) lineError(lineNo, "expected index<TAB>value");
    std::string digits(line.substr(0, tab));
    // Digits only, and at most six: stoul cannot overflow, and the pool stays within 1000000
    // slots.
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 6)
      lineError(lineNo, "bad index '" + digits + "'");
    size_t index = size_t(std::stoul(digits));
    // Lines may come in any order; both vectors grow together and skipped slots stay unnamed.
    if (index >= strings.size()) {
      strings.resize(index + 1);
      named.resize(index + 1, false);
    }
    // A separate flag is needed because a named value may be empty.
    if (named[index]) lineError(lineNo, "index " + digits + " named twice");
    named[index] = true;
    // Only the first tab separates; later ones belong to the value.
    strings[index] = unescape(line.substr(tab + 1), lineNo);
  }
  if (strings.size() < minCount) {
    strings.resize(minCount);
    named.resize(minCount, false);
  }
  // Fillers wait until all lines are read, as a later line may still name a gap. With indices 0
  // and 3 and a minCount of 6, slots 1, 2, 4 and 5 become #1, #2, #4 and #5.
  for (size_t i = 0; i < strings.size(); ++i) {
    if (named[i]) continue;
    const std::string digits = std::to_string(i);
    std::u16string filler(1, u'#');
    for (char d : digits) filler.push_back(char16_t(d));
    strings[i] = filler;
  }
  return strings;
}
