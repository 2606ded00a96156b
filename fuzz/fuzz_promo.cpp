// Feeds arbitrary bytes to the promotion's data-file readers. The input is
// a u16 k (low byte first), then the data file, then k bytes for the
// property routines. The data file becomes "promo.dat" of the archive; the
// set-up reads its header, then every language's texts are loaded, looked
// up and measured, the font is loaded (both recolourings), and every image
// entry is read image by image. The last k bytes, split at zero bytes into
// source, key and template, go through the value validity, the parameter
// lookup and the banner formatting. Nothing may stay pending.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "classlib/string.h"
#include "fuzz/fuzz_runtime.h"
#include "game/xpr.h"
#include "runtime/application.h"
#include "runtime/array.h"
#include "runtime/exceptions.h"
#include "runtime/statics.h"
#include "tools/archive_writer.h"
#include "tools/pool_writer.h"

namespace {

Application* g_app = nullptr;
std::string g_folder;
std::vector<std::string> g_pool;

void checkNothingPending() {
  if (getPendingException()) __builtin_trap();
}

String* latin1(const uint8_t* p, size_t n) { return String::newFromLatin1(reinterpret_cast<const char*>(p), jint(n)); }

void measure(String* text) {
  XPR::s_measureOnly = 1;
  XPR::drawWrappedText(text, nullptr, 0, 0, 0, 0);
  if (XPR::s_measureOnly) __builtin_trap();
  checkNothingPending();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_folder = fuzz::quietInstallFolder("promo");
  if (g_folder.empty()) return 1;
  g_pool.assign(279, "#");
  const std::pair<int, const char*> strings[] = {
      {0, "/promo.dat"}, {1, ""},      {11, "OFF"},  {12, "NULL"}, {13, "0"},     {14, "="},  {15, ";"},
      {16, "link"},      {17, "[ID]"}, {26, "wide"}, {44, "\n"},   {45, "UTF-8"}, {46, "zh"}, {47, "tw"},
  };
  for (const auto& [i, s] : strings) g_pool[size_t(i)] = s;
  g_app = fuzz::startRuntime();
  return g_app ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 200000) return 0;
  const size_t k = size_t(data[0]) | size_t(data[1]) << 8;
  if (k > size - 2) return 0;
  const std::vector<uint8_t> file(data + 2, data + size - k);
  const uint8_t* props = data + size - k;

  {
    std::vector<uint8_t> archive =
        writeArchive({{"constants.bin", writeConstantPool(g_pool)}, {"promo.dat", file}});
    std::ofstream out(g_folder + "/data.bar", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(archive.data()), std::streamsize(archive.size()));
  }
  runStaticInitializers(g_app);
  checkNothingPending();
  XPR::clearStatics();
  XPR::clinit();
  XPR::s_pageWidth = 640;
  XPR::s_pageHeight = 480;
  XPR::s_lineWidths = IntArray::create(XPR::kLineWidthCount);

  // The set-up's reading of the header (no MIDlet: no property).
  XPR::setUp();
  checkNothingPending();
  if (XPR::s_enabled) __builtin_trap();  // nothing can be offered without properties
  if (XPR::openData()) {
    const jint languages = XPR::s_languageCodes ? XPR::s_languageCodes->m_length : 0;
    for (jint lang = 0; lang < languages && lang < 8; ++lang) {
      XPR::loadTexts(lang);
      checkNothingPending();
      const jint count = XPR::s_texts ? XPR::s_texts->m_length : 0;
      for (jint i = -1; i <= count && i < 300; ++i) {
        String* t = XPR::getText(i);
        if (!t) __builtin_trap();
        measure(t);
      }
    }
    XPR::loadFont();
    checkNothingPending();
    for (jint c = -1; c <= 300; ++c)
      for (jint col = -1; col <= 6; ++col) XPR::getCharMetric(c, col);
    for (jint entry = XPR::kEntryCommonImages; entry <= XPR::kEntryAltImage; ++entry) {
      ByteArray* bytes = XPR::readDataEntry(entry);
      XPR::s_readCursor = 0;
      for (int i = 0; bytes && i < 64 && XPR::s_readCursor < bytes->m_length; ++i) XPR::readImage(bytes);
      checkNothingPending();
    }
  }
  checkNothingPending();

  // The property routines over the second part.
  std::vector<String*> parts;
  size_t start = 0;
  for (size_t i = 0; i <= k && parts.size() < 3; ++i) {
    if (i == k || props[i] == 0) {
      parts.push_back(latin1(props + start, i - start));
      start = i + 1;
    }
  }
  while (parts.size() < 3) parts.push_back(nullptr);
  for (String* p : parts)
    for (jint flags = 0; flags < 8; ++flags) XPR::isValidValue(p, flags);
  if (!XPR::getParameterValue(parts[0], parts[1], parts[2])) __builtin_trap();
  XPR::s_bannerText = parts[0];
  XPR::formatBannerText();
  measure(XPR::s_bannerText);
  checkNothingPending();

  XPR::clearStatics();
  if (StaticClass* block = g_app->m_staticClass) fuzz::handBackPoolStrings(block->constantPool());
  releaseStatics(g_app);
  g_app->m_objectManager->gc(4);
  return 0;
}
