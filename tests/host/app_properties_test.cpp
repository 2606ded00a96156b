// The application properties: the app.jad parser, the MIDlet's table and
// getAppProperty.
#include <string>
#include <utility>
#include <vector>

#include "classlib/hashtable.h"
#include "game/vanto_skpi.h"
#include "host_fixture.h"
#include "runtime/host/app_properties.h"
#include "tools/jad_writer.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Each byte becomes one UTF-16 unit, so the offsets parseAppDescriptor returns for units also
// index text. The cast to uint8_t prevents sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
Pairs parse(const std::string& text) {
  std::u16string units;
  for (char c : text) units.push_back(char16_t(uint8_t(c)));
  Pairs out;
  for (const AppDescriptorLine& l : parseAppDescriptor(units)) {
    // The ranges are half open and leave out the surrounding blanks: in the "spaced value" case
    // the key is 3 to 6 and the value 12 to 24. Equal begin and end give an empty string.
    std::string key(text.begin() + long(l.keyBegin), text.begin() + long(l.keyEnd));
    std::string value(text.begin() + long(l.valueBegin), text.begin() + long(l.valueEnd));
    out.emplace_back(key, value);
  }
  return out;
}

TEST(AppDescriptorParse, Lines) {
  struct Case {
    const char* text;
    Pairs expected;
  } cases[] = {
      {"MIDlet-Name: Game\n", {{"MIDlet-Name", "Game"}}},
      {"MIDlet-Name: Game\r\nNext: 2\r\n", {{"MIDlet-Name", "Game"}, {"Next", "2"}}},
      {" \t Key \t:   spaced value  \n", {{"Key", "spaced value"}}},
      {"URL: http://example.com:80/a?b=c\n", {{"URL", "http://example.com:80/a?b=c"}}},
      {"Last: no line end", {{"Last", "no line end"}}},
      {"Empty:\nAlso empty:   \r\n", {{"Empty", ""}, {"Also empty", ""}}},
      {": no key\n", {{"", "no key"}}},
      // Lines without a colon hold no property and are skipped; the colon
      // search does not run on into the next line.
      {"no colon here\nK: v\n\n\r\nplain\nL: w", {{"K", "v"}, {"L", "w"}}},
      {"\n\n", {}},
      {"", {}},
      {"tail without colon", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse(c.text), c.expected) << c.text;
}

class AppPropertiesTest : public HostTest {
 protected:
  // ASSERT_NE cannot be used in a function that returns a value, so a failed allocation is
  // recorded here and the null is handed on; a caller that uses the result has to check it.
  VantoSKPI* makeMidlet() {
    auto* midlet = newObject<VantoSKPI>(VantoSKPI::kClassId);
    EXPECT_NE(midlet, nullptr);
    if (midlet) midlet->init();
    return midlet;
  }
  std::string property(VantoSKPI* midlet, const char* key) { return text(midlet->getAppProperty(str(key))); }
};

TEST_F(AppPropertiesTest, MidletReadsAppJad) {
  std::vector<uint8_t> jad = writeAppDescriptor(
      {{"MIDlet-Name", "Game"}, {"MIDlet-Version", "1.0.0"}, {"Promo-URL", "http://example.com:8080/p?x=1"}},
      JadLineEnd::kCrLf);
  // Appended raw because the writer refuses outer blanks and produces no line without a colon. The
  // second MIDlet-Name has to follow the first for the replacement to show.
  const std::string extra = "broken line\nMIDlet-Name :  Second  \n caf\xe9: \xe9t\xe9\n";
  jad.insert(jad.end(), extra.begin(), extra.end());
  writeArchive({poolEntry(), {"app.jad", jad}});
  start();
  VantoSKPI* midlet = makeMidlet();
  ASSERT_NE(midlet, nullptr);
  EXPECT_EQ(VantoSKPI::s_self, midlet);
  // A later line with the same key replaces the value.
  EXPECT_EQ(property(midlet, "MIDlet-Name"), "Second");
  EXPECT_EQ(property(midlet, "MIDlet-Version"), "1.0.0");
  EXPECT_EQ(property(midlet, "Promo-URL"), "http://example.com:8080/p?x=1");
  // One character per byte (ISO-8859-1).
  String* latin = midlet->getAppProperty(str("caf\xe9"));
  EXPECT_EQ(String::toUnits(latin), u"\u00e9t\u00e9");
  EXPECT_EQ(property(midlet, "Absent"), kPropertyValueEmpty);
  // Keys are compared with case, unlike entry names in the archive.
  EXPECT_EQ(property(midlet, "midlet-name"), kPropertyValueEmpty);
  EXPECT_EQ(property(midlet, "broken line"), kPropertyValueEmpty);
  EXPECT_EQ(getPendingException(), nullptr);
}

TEST_F(AppPropertiesTest, MissingAppJadGivesEmptyValues) {
  writeArchive({poolEntry()});
  start();
  VantoSKPI* midlet = makeMidlet();
  ASSERT_NE(midlet, nullptr);
  EXPECT_TRUE(log.contains("no app.jad"));
  ASSERT_NE(midlet->m_appProperties, nullptr);
  EXPECT_EQ(midlet->m_appProperties->size(), 0);
  EXPECT_EQ(property(midlet, "MIDlet-Name"), kPropertyValueEmpty);
  EXPECT_EQ(getPendingException(), nullptr);
}

TEST_F(AppPropertiesTest, PropertiesSurviveCollectionsThroughTheMidletStatic) {
  writeArchive({poolEntry(), {"app.jad", writeAppDescriptor({{"Key", "Value"}})}});
  start();
  // The returned pointer is dropped, so the test reaches the midlet through s_self alone after the
  // collection.
  makeMidlet();
  ApplicationImpl::getInstance()->m_lastGcTick = 0;
  app->m_objectManager->gc(4);
  auto* midlet = static_cast<VantoSKPI*>(VantoSKPI::s_self);
  // Checked before the midlet is used, because a collected object would leave s_self pointing at
  // freed memory.
  ASSERT_TRUE(app->m_objectManager->isRegistered(midlet));
  EXPECT_EQ(property(midlet, "Key"), "Value");
}

TEST(AppDescriptorWriter, RefusesWhatTheReaderWouldNotGiveBack) {
  // Key "a:b" with value "v" would be written as "a:b: v" and read back as key "a" with value "b:
  // v". Outer blanks would be lost to trimming.
  const AppProperties bad[] = {
      {{"", "v"}}, {{"a:b", "v"}}, {{" key", "v"}}, {{"key", "v "}}, {{"key", "two\nlines"}}, {{"k\r", "v"}},
  };
  for (const AppProperties& p : bad) EXPECT_THROW(writeAppDescriptor(p), std::invalid_argument) << p[0].first;
  // A colon in a value is accepted because the first colon of a line ends the key. An empty value
  // still gets the blank after its colon.
  std::vector<uint8_t> ok = writeAppDescriptor({{"A", "b: c"}, {"D", ""}});
  EXPECT_EQ(std::string(ok.begin(), ok.end()), "A: b: c\nD: \n");
}

}  // namespace
