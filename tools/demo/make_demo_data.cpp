// Builds the demo data.bar from the sources in this folder:
//   make_demo_data <source folder> <output data.bar>
// pool.txt becomes the entry "constants.bin" (the string constant pool) and
// app.jad the entry "app.jad" (the application properties, one
// "key: value" line each, rewritten by the properties writer so that a
// line the program would misread stops the build). The world's packs come
// from demo_level.cpp (the levels from levels/*.txt, pictures drawn by
// code),
// the start-up and menu content from demo_content.cpp (texts_en.txt, the
// font_*.txt glyph sources, pictures and sounds made by code), and the
// promotion's data file "promo.dat" from demo_promo.cpp (promo_en.txt).
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/archive_writer.h"
#include "tools/demo/demo_content.h"
#include "tools/demo/demo_level.h"
#include "tools/demo/demo_promo.h"
#include "tools/jad_writer.h"
#include "tools/pool_writer.h"

namespace {

// The highest pool index the program uses is 278.
constexpr size_t kPoolMinCount = 279;

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && uint8_t(s[b]) <= 32) ++b;
  while (e > b && uint8_t(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}

AppProperties parseJadSource(const std::string& text) {
  AppProperties props;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (trim(line).empty()) continue;
    size_t colon = line.find(':');
    if (colon == std::string::npos)
      throw std::runtime_error("app.jad line " + std::to_string(number) + ": no colon");
    props.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
  }
  return props;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + temp);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + temp);
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) throw std::runtime_error("cannot replace " + path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <source folder> <output data.bar>\n", argv[0]);
    return 2;
  }
  try {
    const std::string source = argv[1];
    std::vector<ArchiveEntry> entries;
    entries.push_back({"constants.bin", writeConstantPool(parsePoolSource(readText(source + "/pool.txt"), kPoolMinCount))});
    entries.push_back({"app.jad", writeAppDescriptor(parseJadSource(readText(source + "/app.jad")))});
    for (ArchiveEntry& file : demoWorldFiles(source)) entries.push_back(std::move(file));
    for (ArchiveEntry& file : demoContentFiles(source)) entries.push_back(std::move(file));
    entries.push_back({"promo.dat", demoPromoFile(source)});
    writeFile(argv[2], writeArchive(entries));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_demo_data: %s\n", e.what());
    return 1;
  }
  return 0;
}
