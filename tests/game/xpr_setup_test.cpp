// The promotion's set-up from its data file and the MIDlet's properties,
// the offers, the visited marker and the new-offer icon, pause and resume,
// and the link thread with the opening of a link.
#include <chrono>
#include <filesystem>
#include <mutex>

#include "classlib/system.h"
#include "device/graphics.h"
#include "game/cgame.h"
#include "game/xpr_fixture.h"
#include "platform/shell.h"
#include "runtime/array.h"

namespace xprtest {
namespace {

using Graphics = javax_microedition_lcdui_Graphics;

// Writes a promotion data file, feeds it with a property list to XPR::init and reads the result
// back from XPR's statics; the later thread tests go on to start visits and watch links being
// opened. The file must be installed before init, which reads it and closes it again. XPR's
// statics are shared by the whole process and a second init keeps the first set-up, so loops over
// several cases call clearStatics and clinit before each new set-up. The thread tests replace the
// platform's spawn function with a recorder, so a link ends as an entry in a list instead of in a
// browser.
class XprSetUp : public XprTest {
 protected:
  // Source and properties are separate arguments so that a test can vary one and keep the sample
  // for the other. The data file goes in first because initWith reads it.
  void standard(const Properties& props = standardProperties(), PromoSource source = sampleSource()) {
    installPromo(writePromo(source));
    initWith(props);
  }
  static std::string listLink(jint list, jint entry) {
    auto* links = static_cast<ObjectArray*>(XPR::s_listLinks->get(list));
    if (!links || entry < 0 || entry >= links->m_length) return "<none>";
    return textOf(static_cast<String*>(links->get(entry)));
  }
  // -99 differs from the values the tests expect, so a missing row or an index out of range fails
  // the comparison.
  static jint listInt(ObjectArray* table, jint list, jint i) {
    auto* a = static_cast<IntArray*>(table->get(list));
    return a && i >= 0 && i < a->m_length ? (*a)[i] : -99;
  }
};

TEST_F(XprSetUp, PagesListsAndLinksFromTheDataFileAndProperties) {
  standard();
  EXPECT_TRUE(XPR::s_enabled);
  EXPECT_EQ(XPR::s_itemCount, 2);
  // Two item pages (0 and 1), the intro page (2) and the link page (5) leave 3 and 4 for the two
  // lists, which makes six.
  EXPECT_EQ(XPR::s_pageCount, 6);
  EXPECT_EQ(XPR::s_introPage, 2);
  EXPECT_EQ(XPR::s_linkPage, 5);
  EXPECT_EQ(XPR::s_lastLoadStep, 9);
  EXPECT_EQ((*XPR::s_altPageEntries)[0], -2);
  // The item's value 101 fills the template and its running number follows, padded to two digits.
  EXPECT_EQ(pageLink(0), "http://example.com/promo?id=101&item=01");
  EXPECT_EQ(pageLink(1), "http://example.com/promo?id=102&item=02");
  EXPECT_EQ((*XPR::s_pageKinds)[0], XPR::kItemPageKind);
  EXPECT_EQ((*XPR::s_pageKinds)[2], 0);
  EXPECT_EQ(pageLink(2), "http://example.com/promo?g=1&from=1") << "intro: the default link's template";
  EXPECT_EQ(pageLink(5), "http://example.com/promo?g=1&page=link");
  // Lists: "new" from the list's property; "all", the last name, has no
  // value under Promo-Pages and is not offered.
  EXPECT_EQ((*XPR::s_listEntryCounts)[0], 1);
  EXPECT_EQ(listLink(0, 0), "http://example.com/promo?id=201");
  EXPECT_EQ(listLink(1, 0), "http://example.com/promo?id=301");
  EXPECT_EQ(listInt(XPR::s_listEntryNames, 0, 0), 0);
  // A list's texts are counted back from its last one. The sample's list has two names, "new" and
  // "all", so the text of "new" is one before the last.
  EXPECT_EQ(listInt(XPR::s_listTextIndices, 0, 0), XPR::s_list0LastText - 1);
  EXPECT_EQ(listInt(XPR::s_listTextIndices, 1, 0), XPR::s_list1LastText - 1);
  for (jint p = 0; p < 6; ++p) EXPECT_TRUE(offered(p)) << p;
  EXPECT_EQ(XPR::s_availableCount, 6);
  EXPECT_EQ(XPR::getFirstAvailablePage(), 0);
  EXPECT_EQ(XPR::isOffered(), 1);
  EXPECT_EQ(XPR::getOfferStatus(), 0);
  EXPECT_EQ(textOf(XPR::s_bannerText), "NEW GAMES");
  // Geometry of the 640 x 480 page.
  EXPECT_EQ(XPR::s_pageCenterX, 320);
  EXPECT_EQ(XPR::s_pageCenterY, 240);
  // 5 percent of the height: 480 * 5 / 100 = 24. The button line at 446 agrees with 93 percent,
  // rounded down.
  EXPECT_EQ(XPR::s_topMargin, 24);
  EXPECT_EQ(XPR::s_bottomButtonY, 446);
  EXPECT_EQ(XPR::s_dataOffsets, nullptr) << "the file is closed after the set-up";
  // Everything the set-up made is reachable from the statics.
  app->m_objectManager->gc(4);
  // Read after the collection: a page link, a list link and the default link hang from different
  // statics, so a lost root in one of them shows here.
  EXPECT_EQ(pageLink(1), "http://example.com/promo?id=102&item=02");
  EXPECT_EQ(listLink(1, 0), "http://example.com/promo?id=301");
  EXPECT_EQ(textOf(XPR::s_defaultLink), "http://example.com/promo?g=1");
}

TEST_F(XprSetUp, ListEntriesByName) {
  PromoSource s = sampleSource();
  // The position of a name matters: "new" and "all" have rules of their own, the last name takes
  // its value from Promo-Pages, and a name in between that is neither is skipped even with a
  // value.
  s.header.list0 = {"new", "all", "other", "last"};
  Properties props = standardProperties();
  props.push_back({"Promo-List0", "new=7;all=8;other=9"});
  // Indices 3 and 4 rely on the order of standardProperties: 3 is replaced by the Promo-Pages
  // values and 4 is the sample's own Promo-List0. Adding or moving a property there breaks this
  // test.
  props[3].second = "intro=1;link=1;last=5";
  props.erase(props.begin() + 4);  // the first Promo-List0
  standard(props, s);
  // Four names but three entries, since "other" is dropped although the property gives it 9.
  EXPECT_EQ((*XPR::s_listEntryCounts)[0], 3);
  EXPECT_EQ(listLink(0, 0), "http://example.com/promo?id=7") << "\"new\": the item template";
  EXPECT_EQ(listLink(0, 1), "http://example.com/promo?g=1") << "\"all\": the default link";
  EXPECT_EQ(listLink(0, 2), "http://example.com/promo?g=1&from=5") << "the last name: Promo-Pages";
  EXPECT_EQ(listInt(XPR::s_listEntryNames, 0, 2), 3) << "\"other\" is skipped";
  // The text table is indexed by name and not by entry: entry 2 holds name 3, and name 3 has the
  // list's last text. Name 0 is three earlier.
  EXPECT_EQ(listInt(XPR::s_listTextIndices, 0, 3), XPR::s_list0LastText);
  EXPECT_EQ(listInt(XPR::s_listTextIndices, 0, 0), XPR::s_list0LastText - 3);
}

TEST_F(XprSetUp, NoValidValueOffersNothing) {
  // In the second case the values 0 and NULL count as no value. In the third " off " counts as no
  // address despite the blanks round it, and new=5 has no Promo-Template to be put into.
  const Properties cases[] = {
      {},
      {{"Promo-Template", "http://x/?id=[ID]"}, {"Promo-Items", "item0=0;item1=NULL"}},
      {{"Promo-URL", " off "}, {"Promo-Pages", "intro=1;link=1"}, {"Promo-List0", "new=5"}},
      // Without Promo-URL the "all" entries and the link page have no link.
      {{"Promo-Pages", "intro=1;link=1;all=1"}},
  };
  for (const Properties& props : cases) {
    SCOPED_TRACE(props.size());
    // Without this reset the first case's midlet would stay in place and init would skip the later
    // property lists.
    XPR::clearStatics();
    XPR::clinit();
    standard(props);
    // 0 means the set-up ran and found nothing to offer; before any set-up the count is -1.
    EXPECT_EQ(XPR::s_availableCount, 0);
    EXPECT_FALSE(XPR::s_enabled);
    EXPECT_EQ(XPR::isOffered(), 0);
    EXPECT_EQ(XPR::getOfferStatus(), -1);
    EXPECT_EQ(XPR::getFirstAvailablePage(), -1);
    Image* icon = Image::createImageWithSize(4, 4);
    Image* target = Image::createImageWithSize(8, 8);
    EXPECT_FALSE(XPR::drawNewIcon(Graphics::create(target), icon, 0, 0, 0));
  }
}

TEST_F(XprSetUp, AbsentPropertiesReadAsNull) {
  standard({{"Promo-URL", "http://example.com/"}});
  // A property the midlet lacks comes back as null and not as an error, so the banner text stays
  // null too.
  EXPECT_EQ(XPR::getAppProperty(str("Promo-Banner")), nullptr);
  EXPECT_EQ(XPR::s_bannerText, nullptr);
  EXPECT_EQ(textOf(XPR::getAppProperty(str("Promo-URL"))), "http://example.com/");
  EXPECT_EQ(textOf(XPR::s_linkTemplate), "");
  EXPECT_FALSE(XPR::s_addLinkParameters);
}

TEST_F(XprSetUp, ItemLinksCarryTheirRunningNumber) {
  std::vector<std::string> names;
  std::string values;
  for (int i = 0; i < 12; ++i) {
    // Item i gets the value 100 + i. As it0 takes no number, the running number of the others
    // equals their index: it3 is the third linked item and ends in item=03.
    names.push_back("it" + std::to_string(i));
    // it0 has no value: it takes no number.
    if (i > 0) values += "it" + std::to_string(i) + "=" + std::to_string(100 + i) + ";";
  }
  Properties props = {{"Promo-Template", "http://a.b/?id=[ID]"}, {"Promo-Items", values}};
  standard(props, sampleSource(names));
  EXPECT_EQ(XPR::s_itemLinkCount, 11);
  EXPECT_FALSE(offered(0));
  EXPECT_EQ(pageLink(1), "http://a.b/?id=101&item=01");
  EXPECT_EQ(pageLink(3), "http://a.b/?id=103&item=03") << "the third linked item";
  EXPECT_EQ(pageLink(10), "http://a.b/?id=110&item=10") << "the tenth";
  EXPECT_EQ(pageLink(11), "http://a.b/?id=111&item=11");

  // Without the marker in the template, no parameters.
  XPR::clearStatics();
  XPR::clinit();
  // The template loses its "?id=" part and keeps the bare [ID], so the value is still put in but
  // the running number is left off.
  props[0].second = "http://a.b/[ID]";
  standard(props, sampleSource(names));
  EXPECT_EQ(pageLink(3), "http://a.b/103");
}

TEST_F(XprSetUp, ASecondInitOnlyRedoesTheGeometry) {
  standard();
  javax_microedition_midlet_MIDlet* first = XPR::s_midlet;
  const std::string link = pageLink(0);
  // Another midlet, canvas and page size: the midlet already stored wins and its links stay, while
  // the centre and margins follow 320 x 200 (200 * 5 / 100 = 10).
  XPR::init(midletWith({{"Promo-Items", "item0=999"}}), newObject<Object>(kClass_Object), 320, 200);
  EXPECT_EQ(XPR::s_midlet, first);
  EXPECT_EQ(pageLink(0), link);
  EXPECT_EQ(XPR::s_pageCenterX, 160);
  EXPECT_EQ(XPR::s_topMargin, 10);
  EXPECT_EQ(XPR::s_bottomButtonY, 186);
}

TEST_F(XprSetUp, WithoutACanvasNothingIsSetUpYet) {
  installPromo(writePromo(sampleSource()));
  // A null canvas makes init leave before it stores the midlet. That matters because a stored
  // midlet would turn the next call, with a canvas, into a mere change of geometry.
  XPR::init(midletWith(standardProperties()), nullptr, 640, 480, nullptr);
  EXPECT_EQ(XPR::s_midlet, nullptr);
  EXPECT_FALSE(XPR::s_enabled);
  EXPECT_EQ(XPR::s_availableCount, -1);
  initWith(standardProperties());
  EXPECT_TRUE(XPR::s_enabled);
}

// The fifth argument of init is the game's listener. It is stored as given, while XPR also makes
// an object of its own that answers to both CommandListener and Runnable.
TEST_F(XprSetUp, AListenerSwitchesToCommands) {
  installPromo(writePromo(sampleSource()));
  Object* listener = newObject<Object>(kClass_Object);
  XPR::init(midletWith(standardProperties()), newObject<Object>(kClass_Object), 640, 480, listener);
  EXPECT_TRUE(XPR::s_useCommands);
  EXPECT_EQ(XPR::s_commandListener, listener);
  ASSERT_NE(XPR::s_listenerInstance, nullptr);
  EXPECT_NE(XPR::s_listenerInstance->getInterface(kClass_javax_microedition_lcdui_CommandListener), nullptr);
  EXPECT_NE(XPR::s_listenerInstance->getInterface(kClass_java_lang_Runnable), nullptr);
}

TEST_F(XprSetUp, AnUnusableHeaderSwitchesThePromotionOff) {
  PromoSource good = sampleSource();
  PromoSource noLanguage = good;
  noLanguage.header.languages = {};
  PromoBytes header = writePromoHeader(good.header);
  // The cut header is placed in an otherwise well-formed container, so the failure comes from
  // reading the header and not from the container.
  header.resize(header.size() - 3);  // the layout tag cut short
  std::vector<PromoBytes> cutEntries = {header, writePromoTexts(good.texts)};
  PromoSource badImages = good;
  // Three bytes are no image, yet the promotion stays on: a bad picture does not stop the set-up,
  // a bad header does.
  badImages.commonImages = {{1, 2, 3}};
  struct Case {
    const char* what;
    PromoBytes file;
    bool enabled;
  } cases[] = {
      {"no data file", {}, false},
      {"no language", writePromo(noLanguage), false},
      {"header cut short", writePromoContainer(cutEntries), false},
      {"empty header entry", writePromoContainer({{}, writePromoTexts(good.texts)}), false},
      {"a damaged image entry", writePromo(badImages), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XPR::clearStatics();
    XPR::clinit();
    installPromo(c.file);
    initWith(standardProperties());
    EXPECT_EQ(bool(XPR::s_enabled), c.enabled);
    EXPECT_EQ(XPR::isOffered(), c.enabled ? 1 : 0);
    // A header that cannot be read must not leave an exception behind, which would also carry over
    // into the next case.
    ASSERT_EQ(getPendingException(), nullptr);
  }
}

TEST_F(XprSetUp, TheVisitedMarkerIsARecordStore) {
  standard();
  // The first question looks for the record store and sets s_visitedKnown, so later questions can
  // be answered from memory.
  EXPECT_FALSE(XPR::wasVisited());
  EXPECT_TRUE(XPR::s_visitedKnown);
  XPR::markVisited();
  EXPECT_TRUE(XPR::wasVisited());
  // A later run finds the store.
  XPR::s_visited = 0;
  // Both flags are cleared to imitate a fresh start; with s_visitedKnown left set, the answer
  // could come from memory and the store would go untested.
  XPR::s_visitedKnown = 0;
  EXPECT_TRUE(XPR::wasVisited());
  ASSERT_EQ(getPendingException(), nullptr);
}

TEST_F(XprSetUp, TheNewOfferIconBlinksAfterMoreThan800Ms) {
  // With the fixed step the clock moves through advanceFixedClock, 40 ms a call, so the limit can
  // be met exactly.
  plat::setFixedStep(true);
  standard();
  Image* icon = Image::createImageWithSize(4, 4);
  Graphics* ig = Graphics::create(icon);
  ig->setColor(0xFF0000);
  ig->fillRect(0, 0, 4, 4);
  Image* target = Image::createImageWithSize(8, 8);
  Graphics* g = Graphics::create(target);
  // Draws on a black target and reads pixel (3, 3), which lies inside the 4 x 4 icon placed at (2,
  // 2). The alpha is masked off, as black is opaque too. drawNewIcon must return true even in the
  // hidden phase.
  auto drawn = [&] {
    g->setColor(0);
    g->fillRect(0, 0, 8, 8);
    EXPECT_TRUE(XPR::drawNewIcon(g, icon, 2, 2, 0));
    IntArray* rgb = IntArray::create(1);
    target->getRGB(rgb, 0, 1, 3, 3, 1, 1);
    return (uint32_t((*rgb)[0]) & 0xFFFFFF) != 0;
  };
  XPR::s_iconToggleTime = java_lang_System::currentTimeMillis();
  XPR::s_iconVisible = 1;
  for (int i = 0; i < 20; ++i) plat::advanceFixedClock();  // exactly 800 ms
  EXPECT_TRUE(drawn()) << "no toggle at 800 ms";
  // The 21st step makes 840 ms, the first time past the limit. The toggle restarts the count, so
  // the next change again takes 21 steps.
  plat::advanceFixedClock();
  EXPECT_FALSE(drawn()) << "toggled after more than 800 ms: hidden, still the icon's place";
  for (int i = 0; i < 21; ++i) plat::advanceFixedClock();
  EXPECT_TRUE(drawn());
  // Once visited, no icon.
  XPR::markVisited();
  EXPECT_FALSE(XPR::drawNewIcon(g, icon, 2, 2, 0));
  EXPECT_FALSE(XPR::drawNewIcon(nullptr, icon, 2, 2, 0));
}

TEST_F(XprSetUp, PauseSavesALoadingVisitAndResumeRestartsIt) {
  standard();
  // Pausing changes the state of a loading visit alone. Its resume sets the load step to -1, so
  // loading begins anew, while the other states keep their step of 3.
  struct Case {
    jint state;
    jint afterPause;
    jint afterResume;
    jint loadStep;
  } cases[] = {
      {XPR::kPageLoading, XPR::kPagePaused, XPR::kPageLoading, -1},
      {XPR::kPageBrowsing, XPR::kPageBrowsing, XPR::kPageBrowsing, 3},
      {XPR::kPageOpening, XPR::kPageOpening, XPR::kPageOpening, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    XPR::s_pageState.store(c.state);
    XPR::s_loadStep = 3;
    XPR::s_action.store(XPR::kActionBack);
    XPR::s_pointerActionPending.store(0);
    XPR::setPaused(1);
    EXPECT_EQ(XPR::s_pageState.load(), c.afterPause);
    // The pending Back key is dropped in each state, so a key from before the pause does not act
    // after it.
    EXPECT_EQ(XPR::s_action.load(), 0) << "input reset";
    EXPECT_EQ(XPR::s_pointerActionPending.load(), 1);
    XPR::setPaused(1);  // the second pause changes nothing
    EXPECT_EQ(XPR::s_pageState.load(), c.afterPause);
    XPR::setPaused(0);
    EXPECT_EQ(XPR::s_pageState.load(), c.afterResume);
    EXPECT_EQ(XPR::s_loadStep, c.loadStep);
  }
}

TEST_F(XprSetUp, TheGameReachesThePromotionThroughItsHooks) {
  EXPECT_FALSE(cGame::isPromotionOffered()) << "not set up yet";
  standard();
  EXPECT_TRUE(cGame::isPromotionOffered());
  // The game calls the promotion through function pointers, so each is checked for null before it
  // is used. The icon is offered here because no visit has been marked.
  const cGame::PromotionQueries& q = cGame::promotionQueries();
  ASSERT_NE(q.drawNewIcon, nullptr);
  EXPECT_TRUE(q.drawNewIcon(Graphics::create(Image::createImageWithSize(8, 8)), Image::createImageWithSize(2, 2), 0,
                            0, 0));
  ASSERT_NE(cGame::tickEntries().promotionSetPaused, nullptr);
  XPR::s_pageState.store(XPR::kPageLoading);
  // The hook must have the same effect as XPR::setPaused: loading becomes paused, and loading
  // again on resume.
  cGame::tickEntries().promotionSetPaused(1);
  EXPECT_EQ(XPR::s_pageState.load(), XPR::kPagePaused);
  cGame::tickEntries().promotionSetPaused(0);
  EXPECT_EQ(XPR::s_pageState.load(), XPR::kPageLoading);
}

#ifdef DEMO_DATA_FOLDER
// The demo's promotion, its pool strings and app.jad, as the game reads them.
TEST_F(XprSetUp, TheDemoPromotionIsCompleteAndOffersItsPages) {
  std::filesystem::copy_file(std::filesystem::path(DEMO_DATA_FOLDER) / "data.bar", folder / "data.bar",
                             std::filesystem::copy_options::overwrite_existing);
  start();
  auto* midlet = newObject<VantoSKPI>(VantoSKPI::kClassId);
  ASSERT_NE(midlet, nullptr);
  midlet->init();
  XPR::init(midlet, newObject<Object>(kClass_Object), 640, 480, nullptr);
  ASSERT_TRUE(XPR::s_enabled);
  EXPECT_EQ(XPR::s_pageCount, 6);
  EXPECT_EQ(XPR::getAvailableCount(), 6);
  EXPECT_EQ(pageLink(0), "http://example.com/promo?id=101&item=01");
  // The set-up has closed the data file, so it is opened again for the texts and the font and
  // closed at the end.
  ASSERT_EQ(XPR::openData(), 1);
  ASSERT_TRUE(XPR::loadTexts(0));
  ASSERT_TRUE(XPR::loadFont());
  const jint a = XPR::s_textBase;
  // Every text the normal layout shows.
  std::vector<jint> shown = {0, 1, 2, 3, 4, 5, a + XPR::kTextOk, a + XPR::kTextBack, a + XPR::kTextLinkButton,
                             a + XPR::kTextItemLinkButton};
  // Runs from the first list's first text to the second list's last, both included, and so covers
  // both lists.
  for (jint t = a + XPR::kTextList0First; t <= XPR::s_list1LastText; ++t) shown.push_back(t);
  for (jint t : shown) {
    SCOPED_TRACE(t);
    const std::string text = textOf(XPR::getText(t));
    // A reserved text reads as "null", as the check on a + 3 below shows, so this tells a real
    // text from a reserved one.
    EXPECT_NE(text, "null");
    for (char c : text) {
      if (c == '\n') continue;
      // The renderer gives a character without a metric row no width and draws nothing for it, so
      // a gap in the font would pass unseen on the page. A newline needs no glyph.
      EXPECT_GT(XPR::getCharMetric(static_cast<unsigned char>(c), XPR::s_metricColumnWidth), 0) << c;
    }
  }
  EXPECT_EQ(textOf(XPR::getText(a + 3)), "null") << "a reserved text";
  EXPECT_EQ(XPR::s_lineHeight, 19);
  EXPECT_EQ(XPR::s_charSpacing, -1);
  EXPECT_EQ(textOf(XPR::s_bannerText), "NEW GAMES");
  for (jint i = 0; i < 3; ++i) EXPECT_NE(XPR::s_fontImages->get(i), nullptr) << i;
  XPR::closeData();
}
#endif

// ---------------------------------------------------------------- thread

// Browser requests as the link thread makes them, with their time.
struct Requests {
  // The link thread adds requests while the test thread counts them. The tests read urls and first
  // directly once count() has reported the request.
  std::mutex lock;
  std::vector<std::string> urls;
  std::chrono::steady_clock::time_point first;
  size_t count() {
    std::lock_guard<std::mutex> g(lock);
    return urls.size();
  }
};
// Gives the plain function below access to the current test's record. It must be set for as long
// as that function is installed, as there is no null check.
Requests* g_requests = nullptr;

bool recordRequest(const char* const* argv, void*) {
  std::lock_guard<std::mutex> g(g_requests->lock);
  // The time is taken inside the first request, so the delay until the program ends is not
  // shortened by the test's own polling.
  if (g_requests->urls.empty()) g_requests->first = std::chrono::steady_clock::now();
  // argv[0] is the command and argv[1] the address. Returning true tells the caller that the
  // browser was started.
  g_requests->urls.push_back(argv[1] ? argv[1] : "");
  return true;
}

class XprThread : public XprTest {
 protected:
  void SetUp() override {
    XprTest::SetUp();
    g_requests = &m_requests;
    plat::setSpawnFunction(&recordRequest, nullptr);
    // A test whose link was opened ends the program by clearing this flag, so it is set before
    // each test and again after it.
    ApplicationImpl::getInstance()->m_running.store(1);
    installPromo(writePromo(sampleSource()));
    initWith(standardProperties());
    ASSERT_TRUE(XPR::s_enabled);
  }
  void TearDown() override {
    // A thread still alive could call recordRequest after the record is gone. So the threads end
    // first, then the function is removed, and the pointer is cleared last.
    XprTest::TearDown();  // the threads end first
    plat::setSpawnFunction(nullptr, nullptr);
    g_requests = nullptr;
    ApplicationImpl::getInstance()->m_running.store(1);
  }
  static bool running() { return ApplicationImpl::getInstance()->m_running.load() != 0; }
  Requests m_requests;
};

TEST_F(XprThread, APendingLinkIsOpenedWithinASecondAndTheProgramEnds200MsLater) {
  XPR::start(str("Loading"), 0);
  ASSERT_TRUE(waitFor([] { return XPR::s_threadCount.load() == 1; }, 2000));
  EXPECT_TRUE(XPR::s_active.load());
  EXPECT_TRUE(XPR::wasVisited()) << "the visit's start marks it";
  // Skips the loading by hand. The state is set before the link is posted: the thread puts it back
  // to browsing after opening, and a later store here could overwrite that.
  XPR::s_pageState.store(XPR::kPageOpening);
  const auto posted = std::chrono::steady_clock::now();
  XPR::s_pendingLink.store(str("http://example.com/promo?id=101&item=01&lang=en"));
  ASSERT_TRUE(waitFor([&] { return m_requests.count() == 1; }, 1500));
  EXPECT_LE(msSince(posted), 1300) << "one look a second, with room for a loaded machine";
  ASSERT_TRUE(waitFor([] { return !running(); }, 2000));
  const long long endedAfter = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - m_requests.first)
                                   .count();
  // The lower bound leaves 10 ms for rounding below the 200 ms delay; the upper one is wide
  // because a loaded machine may wake the thread late.
  EXPECT_GE(endedAfter, 190);
  EXPECT_LE(endedAfter, 700);
  EXPECT_EQ(m_requests.urls[0], "http://example.com/promo?id=101&item=01&lang=en");
  EXPECT_EQ(XPR::s_pageState.load(), XPR::kPageBrowsing);
  EXPECT_EQ(XPR::s_linkToOpen.load(), nullptr);
  EXPECT_TRUE(waitFor([] { return XPR::s_threadCount.load() == 0; }, 500)) << "its work is done";
}

TEST_F(XprThread, ALinkTheBrowserRefusesIsDroppedAndBrowsingGoesOn) {
  XPR::start(str("Loading"), 0);
  XPR::s_pageState.store(XPR::kPageOpening);
  XPR::s_pendingLink.store(str("file:///etc/passwd"));
  // A refused link makes no request to wait for, so the return to browsing is the sign that the
  // thread has dealt with it.
  ASSERT_TRUE(waitFor([] { return XPR::s_pageState.load() == XPR::kPageBrowsing; }, 1500));
  EXPECT_EQ(XPR::s_pendingLink.load(), nullptr);
  EXPECT_EQ(m_requests.count(), 0u);
  // Longer than the 200 ms between an opened link and the end of the program, so a wrongly ordered
  // end would show by now.
  plat::sleepMs(300);
  EXPECT_TRUE(running()) << "the program goes on";
  // An empty link opens nothing either.
  XPR::s_linkToOpen.store(str(""));
  XPR::openPendingLink();
  EXPECT_EQ(m_requests.count(), 0u);
}

TEST_F(XprThread, TwoQuickVisitsLeaveOneThreadAndOneRequest) {
  XPR::start(str("Loading"), 0);
  ASSERT_TRUE(waitFor([] { return XPR::s_threadCount.load() == 1; }, 2000));
  // The first visit ends and the second starts within the same second.
  XPR::s_active.store(0);
  // The first thread looks once a second and may sleep through the short gap, then find s_active
  // set again. The two visits must still settle on one thread.
  XPR::start(str("Loading"), 0);
  EXPECT_TRUE(waitFor([] { return XPR::s_threadCount.load() == 1; }, 1200));
  // The count may be 1 at once, before the second visit's thread has been counted, so it is
  // checked again a little later.
  plat::sleepMs(200);
  EXPECT_EQ(XPR::s_threadCount.load(), 1);
  XPR::s_pageState.store(XPR::kPageOpening);
  XPR::s_pendingLink.store(str("http://example.com/a"));
  ASSERT_TRUE(waitFor([&] { return m_requests.count() >= 1; }, 1500));
  ASSERT_TRUE(waitFor([] { return !running(); }, 2000));
  // Longer than one look, so a surplus thread would have had its turn to open the same link. The
  // wait above accepts one or more requests and the exact count is checked here.
  plat::sleepMs(1200);
  EXPECT_EQ(m_requests.count(), 1u);
}

TEST_F(XprThread, AnUnknownLanguageStartsNoVisit) {
  // Valid languages are 0 and 1, so 2 is the first number past the end and -1 the first below.
  XPR::start(str("Loading"), 2);  // the file has two languages
  XPR::start(str("Loading"), -1);
  EXPECT_FALSE(XPR::s_active.load());
  plat::sleepMs(50);
  EXPECT_EQ(XPR::s_threadCount.load(), 0);
  // 6 + 4 = 10, one more than s_lastLoadStep; the limit and the current page hold these values
  // although the visit was refused.
  EXPECT_EQ(XPR::s_loadStepLimit, XPR::s_pageCount + 4);
  EXPECT_EQ(XPR::s_currentPage, 0);
}

}  // namespace
}  // namespace xprtest
