// A promotion set up by hand for the page and painting tests: the game
// runtime (GameTest) with the promotion's pool words, the promotion's
// statics emptied, given their class values and rooted, the 640 x 480
// geometry, and builders for its pages, lists, images and font. No data
// file is read: the tests put the visit where they need it.
//
// The font's sheet gives every character code its own 8-pixel cell; the
// glyph of code c is a solid block of glyphColour(c), so a drawn text
// can be read back pixel by pixel.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "device/graphics.h"
#include "device/image.h"
#include "game/game_fixture.h"
#include "game/xpr.h"
#include "gamelib/screen_draw.h"

namespace xprtest {

using Graphics = javax_microedition_lcdui_Graphics;
using Image = javax_microedition_lcdui_Image;

constexpr jint kW = 640, kH = 480;
constexpr jint kGlyphColumn = 8;
constexpr jint kMaxChar = 130;

// Exact RGB565 colours for the glyphs the tests read back.
inline jint glyphColour(jint c) {
  switch (c) {
    case 'A':
      return 0xF80000;
    case 'B':
      return 0x00FC00;
    case '\\':
      return 0x0000F8;
    case 'x':
      return 0xF8FC00;
    case ' ':
      return 0x808080;
    default:
      return 0x404040;
  }
}

class XprPageTest : public gametest::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    const std::map<jint, const char*> pool = {{1, ""},   {11, "OFF"},  {12, "NULL"}, {13, "0"},
                                              {46, "zh"}, {47, "tw"},  {48, "&lang="}};
    for (const auto& [i, t] : pool) m_pool->set(i, str(t));
    XPR::clearStatics();
    XPR::clinit();
    jint n = 0;
    Object** const* roots = XPR::staticRoots(&n);
    rootGroup(roots, n);
    XPR::init(nullptr, nullptr, kW, kH);
    XPR::s_lineWidths = IntArray::create(XPR::kLineWidthCount);
  }
  void TearDown() override {
    cGameDraw::setPromotionPointerHooks({});
    XPR::clearStatics();
    GameTest::TearDown();
  }

  static Image* solidImage(jint w, jint h, jint rgb) {
    Image* img = Image::createImageWithSize(w, h);
    Graphics* g = img->getGraphics();
    g->setColor(rgb);
    g->fillRect(0, 0, w, h);
    return img;
  }
  static Image* page() { return solidImage(kW, kH, 0xFFFFFF); }
  static uint16_t pixel(Image* img, jint x, jint y) { return img->pixels16().row(y)[x]; }
  static bool hasColour(Image* img, jint x, jint y, jint rgb) { return pixel(img, x, y) == toRGB565(uint32_t(rgb)); }

  static ObjectArray* strings(const std::vector<std::string>& v) {
    ObjectArray* a = ObjectArray::create(0, jint(v.size()));
    for (size_t i = 0; i < v.size(); ++i) a->set(jint(i), str(v[i].c_str()));
    return a;
  }
  static IntArray* ints(const std::vector<jint>& v) {
    IntArray* a = IntArray::create(jint(v.size()));
    for (size_t i = 0; i < v.size(); ++i) (*a)[jint(i)] = v[i];
    return a;
  }
  static std::string textOf(String* s) { return s ? String::toCString(s) : "<null>"; }

  // items item pages, then intro, list 0, list 1, link (and alternate):
  // the offered pages get the link "http://e.test/p<page>", item pages
  // kind 4. Lists 0 and 1 have three names each, with no entry offered
  // until setList. Texts: "T<index>" for 64 indices. Browsing the first
  // offered page of an active visit.
  void setUpPages(jint items, const std::vector<jint>& offered, bool altLayout = false) {
    XPR::s_itemCount = items;
    XPR::s_introPage = items;
    XPR::s_list0Page = items + 1;
    XPR::s_list1Page = items + 2;
    XPR::s_linkPage = items + 3;
    XPR::s_altPage = items + 4;
    const jint count = items + 4 + (altLayout ? 1 : 0);
    XPR::s_pageCount = count;
    XPR::s_altLayoutFlags = BoolArray::create(1);
    (*XPR::s_altLayoutFlags)[0] = altLayout ? 1 : 0;
    XPR::s_pageLinks = ObjectArray::create(0, count);
    XPR::s_pageAvailable = BoolArray::create(count);
    XPR::s_pageKinds = IntArray::create(count);
    for (jint p : offered) {
      (*XPR::s_pageAvailable)[p] = 1;
      XPR::s_pageLinks->set(p, str(("http://e.test/p" + std::to_string(p)).c_str()));
      if (p < items) (*XPR::s_pageKinds)[p] = XPR::kItemPageKind;
    }
    XPR::s_languageCodes = strings({"en"});
    XPR::s_languageIndex = 0;
    XPR::s_list0Names = strings({"new", "a", "all"});
    XPR::s_list1Names = strings({"new", "b", "all"});
    XPR::s_list2Names = strings({});
    XPR::s_listLinks = ObjectArray::create(0, XPR::kListCount);
    XPR::s_listEntryNames = ObjectArray::create(0, XPR::kListCount);
    XPR::s_listTextIndices = ObjectArray::create(0, XPR::kListCount);
    XPR::s_listEntryCounts = IntArray::create(XPR::kListCount);
    XPR::s_textBase = 4 + (items > 1 ? items - 1 : 0);
    std::vector<std::string> texts;
    for (int i = 0; i < 64; ++i) texts.push_back("T" + std::to_string(i));
    XPR::s_texts = strings(texts);
    XPR::s_commonImages = ObjectArray::create(0, XPR::kCommonImageCount);
    XPR::s_pageImages = ObjectArray::create(0, count);
    XPR::s_listImages = ObjectArray::create(0, XPR::kListCount);
    for (jint k = 0; k < XPR::kListCount; ++k) XPR::s_listImages->set(k, ObjectArray::create(0, 3));
    XPR::s_enabled = 1;
    XPR::s_active.store(1);
    XPR::s_pageState.store(XPR::kPageBrowsing);
    XPR::s_loadStepLimit = count + 4;
    XPR::s_currentPage = XPR::getFirstAvailablePage();
    XPR::enterPage();
  }

  // List k offers one entry per link, entry j with name j, whose text
  // index is 40 + j; names[j]'s image is the given one.
  void setList(jint k, const std::vector<std::string>& links, Image* entryImage = nullptr) {
    const jint n = jint(links.size());
    ObjectArray* names = ObjectArray::create(0, n);
    for (jint j = 0; j < n; ++j) names->set(j, str(("n" + std::to_string(j)).c_str()));
    if (k == 0) XPR::s_list0Names = names;
    if (k == 1) XPR::s_list1Names = names;
    XPR::s_listLinks->set(k, strings(links));
    std::vector<jint> nameIndex, textIndex;
    for (jint j = 0; j < n; ++j) {
      nameIndex.push_back(j);
      textIndex.push_back(40 + j);
    }
    XPR::s_listEntryNames->set(k, ints(nameIndex));
    XPR::s_listTextIndices->set(k, ints(textIndex));
    (*XPR::s_listEntryCounts)[k] = n;
    ObjectArray* images = ObjectArray::create(0, n);
    for (jint j = 0; j < n; ++j) images->set(j, entryImage);
    XPR::s_listImages->set(k, images);
    const jint page = k == 0 ? XPR::s_list0Page : XPR::s_list1Page;
    (*XPR::s_pageAvailable)[page] = 1;
  }

  void showPage(jint page) {
    XPR::s_currentPage = page;
    XPR::enterPage();
  }

  // Common image i: a solid w x h block.
  static void setCommon(jint i, jint w, jint h, jint rgb) { XPR::s_commonImages->set(i, solidImage(w, h, rgb)); }

  // The three glyph sheets and 4-byte metric rows: glyph c in cell c,
  // width widths[c] (default 5, 0 for codes without a row), glyphHeight
  // high; the space's height is the line height.
  void setFont(jint lineHeight, jint spacing, std::map<jint, jint> widths = {}, jint glyphHeight = 10,
               std::vector<jint> withoutRow = {}) {
    // A grid of 16 cells a row (4-byte rows hold byte positions).
    const jint cellH = std::max(glyphHeight, lineHeight);
    Image* sheet = Image::createImageWithSize(16 * kGlyphColumn, (kMaxChar / 16 + 1) * cellH);
    Graphics* g = sheet->getGraphics();
    for (jint c = 0; c <= kMaxChar; ++c) {
      g->setColor(glyphColour(c));
      g->fillRect(c % 16 * kGlyphColumn, c / 16 * cellH, kGlyphColumn, cellH);
    }
    XPR::s_fontImages = ObjectArray::create(0, 3);
    for (jint i = 0; i < 3; ++i) XPR::s_fontImages->set(i, sheet);
    ByteArray* rows = ByteArray::create((kMaxChar + 1) * 4);
    for (jint c = 0; c <= kMaxChar; ++c) {
      bool skip = false;
      for (jint w : withoutRow) skip = skip || w == c;
      if (skip) continue;
      (*rows)[c * 4 + 0] = jbyte(c % 16 * kGlyphColumn);
      (*rows)[c * 4 + 1] = jbyte(c / 16 * cellH);
      (*rows)[c * 4 + 2] = jbyte(widths.count(c) ? widths[c] : 5);
      (*rows)[c * 4 + 3] = jbyte(c == ' ' ? lineHeight : glyphHeight);
    }
    XPR::s_charMetrics = rows;
    XPR::s_metricRowExtra = 0;
    XPR::s_lineHeight = lineHeight;
    XPR::s_charSpacing = spacing;
    XPR::s_fontIndex = 1;
  }
};

}  // namespace xprtest
