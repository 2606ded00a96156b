// A runtime for the promotion: threads, a data.bar holding the constant
// pool the promotion reads and a promotion data file made with the content
// kit, the statics set-up run over it (the promotion's class initial values
// included), record stores in a folder of the test's own, and a MIDlet
// whose application properties the test gives.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "classlib/hashtable.h"
#include "classlib/string.h"
#include "classlib/thread.h"
#include "device/image.h"
#include "game/vanto_skpi.h"
#include "game/xpr.h"
#include "gamelib/pack_fixture.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "runtime/application.h"
#include "runtime/thread_fixture.h"
#include "tools/png_writer.h"
#include "tools/promo_writer.h"

namespace xprtest {

using Image = javax_microedition_lcdui_Image;
using Properties = std::vector<std::pair<std::string, std::string>>;

// Glyph cells of the sample font: 5 x 13 (line height 13: no spacing).
constexpr uint8_t kGlyphWidth = 5;
constexpr uint8_t kGlyphHeight = 13;
constexpr uint32_t kSheetBackground = 0x00000000;
constexpr uint32_t kSheetInk = 0xFF202020;

// The properties of a promotion with two items, the intro, both lists and
// the link page.
inline Properties standardProperties() {
  return {
      {"Promo-URL", "http://example.com/promo?g=1"},
      {"Promo-Template", "http://example.com/promo?id=[ID]"},
      {"Promo-Items", "item0=101;item1=102"},
      {"Promo-Pages", "intro=1;link=1"},
      {"Promo-List0", "new=201"},
      {"Promo-List1", "new=301"},
      {"Promo-Banner", "NEW GAMES"},
  };
}

class XprTest : public PackTest {
 protected:
  void SetUp() override {
    PackTest::SetUp();
    registerThreadClasses();
    ApplicationImpl::getInstance()->initThreads();
    plat::setUserDataFolder((root / "user").string());
  }
  void TearDown() override {
    // The link threads leave once their visit has ended.
    XPR::s_active.store(0);
    EXPECT_TRUE(waitFor([] { return XPR::s_threadCount.load() == 0; }, 5000));
    plat::setFixedStep(false);
    ApplicationImpl::getInstance()->closeThreads();
    PackTest::TearDown();
    plat::setUserDataFolder("");
  }

  static std::vector<std::string> xprPool() {
    std::vector<std::string> p = poolStrings();
    const std::pair<int, const char*> strings[] = {
        {0, "/promo.dat"},    {11, "OFF"},          {12, "NULL"},          {13, "0"},
        {14, "="},            {15, ";"},            {16, "link"},          {17, "[ID]"},
        {19, "&item="},       {20, "&from=[ID]"},   {21, "Promo-Pages"},   {22, "new"},
        {23, "all"},          {26, "wide"},         {29, "Promo-Template"}, {30, "?"},
        {31, "Promo-Items"},  {32, "Promo-URL"},    {33, "Promo-Banner"},  {34, "intro"},
        {36, "Promo-List0"},  {37, "Promo-List1"},  {38, "&page=link"},    {44, "\n"},
        {46, "zh"},           {47, "tw"},           {48, "&lang="},        {49, "promovisit"},
    };
    for (const auto& [i, s] : strings) p[size_t(i)] = s;
    return p;
  }

  // data.bar with the pool and the promotion file (none when empty), then
  // the statics set-up (after the release of an earlier one).
  void installPromo(const PromoBytes& file) {
    releaseStatics(app);  // a test may install a second file
    std::vector<ArchiveEntry> files;
    if (!file.empty()) files.push_back({"promo.dat", file});
    files.push_back(poolEntry(xprPool()));
    writeArchive(files);
    start();
  }

  // A glyph: a frame of ink inside the cell.
  static bool frameGlyph(uint16_t, int x, int y) {
    return x == 0 || y == 0 || x == kGlyphWidth - 1 || y == kGlyphHeight - 1;
  }
  static PromoFont sampleFont(uint8_t height = kGlyphHeight, bool wide = false) {
    PromoSheet sheet =
        makePromoSheet(32, 130, kGlyphWidth, height, 20, {kSheetBackground, kSheetInk}, &XprTest::frameGlyph);
    PromoFont f;
    f.sheet = sheet.png;
    f.wideRows = wide;
    f.maxChar = 130;
    f.glyphs = sheet.glyphs;
    return f;
  }
  static PromoBytes picture(uint32_t w, uint32_t h, uint32_t colour) {
    return writePng(w, h, std::vector<uint32_t>(size_t(w) * h, colour));
  }

  // A promotion with the given item names, lists "new" and "all", one
  // text per index (text i is "T<i>"), the sample font and small images.
  static PromoSource sampleSource(std::vector<std::string> items = {"item0", "item1"}) {
    PromoSource s;
    s.header.languages = {"en", "zh"};
    s.header.items = std::move(items);
    s.header.list0 = {"new", "all"};
    s.header.list1 = {"new", "all"};
    const size_t textCount = 4 + (s.header.items.size() > 1 ? s.header.items.size() - 1 : 0) + 20;
    for (int lang = 0; lang < 2; ++lang) {
      std::vector<std::string> texts;
      for (size_t i = 0; i < textCount; ++i) texts.push_back(std::string(lang ? "Z" : "T") + std::to_string(i));
      s.texts.push_back(texts);
    }
    s.font = sampleFont();
    for (int i = 0; i < XPR::kCommonImageCount; ++i) s.commonImages.push_back(picture(8, 8, 0xFF000000u + uint32_t(i)));
    for (size_t i = 0; i < s.header.items.size(); ++i) s.itemImages.push_back(picture(40, 30, 0xFF00FF00));
    s.introImages = {picture(120, 60, 0xFF0000FF), picture(20, 10, 0xFFFF0000), picture(20, 10, 0xFFFF00FF)};
    s.list0Images = {picture(10, 10, 0xFF808080)};
    s.list1Images = {picture(10, 10, 0xFF808080)};
    s.linkImages = {picture(60, 40, 0xFF00FFFF)};
    return s;
  }

  // A MIDlet whose property table holds exactly props.
  static VantoSKPI* midletWith(const Properties& props) {
    auto* midlet = newObject<VantoSKPI>(VantoSKPI::kClassId);
    auto* table = newObject<java_util_Hashtable>(java_util_Hashtable::kClassId);
    if (!midlet || !table) return nullptr;
    table->init();
    midlet->m_appProperties = table;
    for (const auto& [k, v] : props) table->put(str(k.c_str()), str(v.c_str()));
    return midlet;
  }

  // The set-up as the start-up loading runs it: a canvas stand-in (any
  // object), 640 x 480, no listener.
  static void initWith(const Properties& props) {
    VantoSKPI* midlet = midletWith(props);
    Object* canvas = newObject<Object>(kClass_Object);
    XPR::init(midlet, canvas, 640, 480, nullptr);
  }

  static std::string textOf(String* s) { return s ? String::toCString(s) : std::string("<null>"); }
  static std::string pageLink(jint page) {
    ObjectArray* links = XPR::s_pageLinks;
    if (!links || page < 0 || page >= links->m_length) return "<none>";
    return textOf(static_cast<String*>(links->get(page)));
  }
  static bool offered(jint page) {
    BoolArray* a = XPR::s_pageAvailable;
    return a && page >= 0 && page < a->m_length && (*a)[page];
  }
};

}  // namespace xprtest
