/*
 * Tests loading a pack of texts from a byte stream or a pack entry, looking texts up by index,
 * decoding UTF-8, grouping the digits of numbers and filling parameter markers. The loaded texts
 * live in static fields, first as raw bytes with offsets and, once cached, as a table of strings.
 * A test therefore sees whatever the previous load left until a new load or an unload replaces it.
 */
#include "gamelib/text_pack.h"

#include "classlib/string.h"
#include "gamelib/pack_fixture.h"
#include "runtime/array.h"
#include "runtime/object_manager.h"
#include "tools/text_pack_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;
using T = cGameText;

// SetUp only queues the string pool entry. Each test must call startWith before it makes strings
// or loads texts, since that is what writes the archive and starts the runtime.
class TextPackTest : public PackTest {
 protected:
  void SetUp() override {
    PackTest::SetUp();
    std::vector<std::string> pool = poolStrings();
    // The pieces the expected numbers are made of: zero padding and the comma, dot and space
    // separators.
    pool[13] = "0";
    pool[193] = ",";
    pool[194] = ".";
    pool[195] = " ";
    pool[213] = "00";
    files.push_back(poolEntry(pool));
  }
  void TearDown() override {
    // The statics outlive the fixture object, so they are cleared here or the next test would
    // start with these texts.
    T::unloadTextPack();
    PackTest::TearDown();
  }
  // Puts a test's own entries ahead of the pool entry. The archive has to be written before start,
  // and the defaults set after it.
  void startWith(std::vector<ArchiveEntry> more = {}) {
    more.insert(more.end(), files.begin(), files.end());
    writeArchive(more);
    start();
    T::clinitDefaults();
  }

  // A stream over bytes.
  static java_io_InputStream* streamOf(const Bytes& bytes) {
    auto* in = newObject<java_io_ByteArrayInputStream>(java_io_ByteArrayInputStream::kClassId);
    in->init(byteArray(bytes));
    return in;
  }
  // Low byte first: 3 becomes 03 00 00 00. The unsigned cast makes -1 come out as four FF bytes.
  static Bytes le32(std::initializer_list<int32_t> values) {
    Bytes out;
    for (int32_t v : values)
      for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    return out;
  }
  // Null gets a visible marker so that a failed comparison can tell it from an empty string.
  static std::u16string units(const String* s) { return s ? String::toUnits(s) : u"<null>"; }

  std::vector<ArchiveEntry> files;
};

TEST_F(TextPackTest, LoadsLooksUpCachesAndUnloads) {
  startWith();
  const Bytes pack = writeTextPack({"Start", "", "Caf\xC3\xA9", "x"});
  // The return value is the number of bytes read, here the whole pack.
  EXPECT_EQ(T::loadTextPack(streamOf(pack)), jint(pack.size()));
  ASSERT_EQ(T::s_textCount, 4);
  EXPECT_EQ(text(T::getString(0)), "Start");
  EXPECT_EQ(T::getString(1), nullptr);  // an empty text is null, not ""
  EXPECT_EQ(units(T::getString(2)), u"Caf\u00E9");
  // Valid indices are 0 to 3, so 4 gives null and also leaves an exception pending.
  EXPECT_EQ(T::getString(4), nullptr);
  EXPECT_EQ(takePending(), kClass_java_lang_ArrayIndexOutOfBoundsException);

  T::cacheAllTexts();
  EXPECT_EQ(T::s_textBytes, nullptr);
  EXPECT_EQ(T::s_textOffsets, nullptr);
  // With the bytes gone, the texts can't be decoded again, so the cached strings have to survive a
  // collection.
  app->m_objectManager->gc(4);
  EXPECT_EQ(text(T::getString(3)), "x");
  EXPECT_EQ(T::getString(1), nullptr);
  EXPECT_EQ(units(T::getString(2)), u"Caf\u00E9");

  T::unloadTextPack();
  EXPECT_EQ(T::s_texts, nullptr);
  EXPECT_EQ(T::s_textCount, 0);
  EXPECT_EQ(T::getString(0), nullptr);  // nothing loaded: logged, null
  EXPECT_EQ(takePending(), -1);
}

TEST_F(TextPackTest, BadOrTruncatedPacksFailToLoad) {
  startWith();
  const Bytes good = writeTextPack({"one", "two"});
  // A pack is a count, one offset per text, then the bytes. The values 2, 3, 1 thus mean two texts
  // whose offsets fall from 3 to 1.
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"cut in the count", Bytes{2, 0}},
      {"negative count", le32({-1})},
      {"cut in the offsets", le32({2, 3})},
      {"offsets run backwards", le32({2, 3, 1, 0x41414141})},
      {"bytes cut short", Bytes(good.begin(), good.end() - 1)},
      {"huge byte count", le32({1, 0x7FFFFFF0, 0})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A good pack first: a failed load leaves nothing of either behind.
    T::loadTextPack(streamOf(good));
    ASSERT_EQ(T::s_textCount, 2);
    EXPECT_LE(T::loadTextPack(streamOf(c.bytes)), jint(c.bytes.size()));
    EXPECT_EQ(T::s_textCount, 0);
    EXPECT_EQ(T::s_textOffsets, nullptr);
    EXPECT_EQ(T::s_textBytes, nullptr);
    EXPECT_TRUE(log.contains("no texts loaded"));
    // An exception left by one case would otherwise show up in the next.
    clearPendingException();
    T::cacheAllTexts();
    EXPECT_EQ(T::s_texts, nullptr);
  }
}

TEST_F(TextPackTest, FromPackEntryPlainAndCompressed) {
  const Bytes pack = writeTextPack({"Hello", "%s1 and %s0"});
  startWith(writePack("/text_en", {PackEntrySource::plain(pack), PackEntrySource::compressed(pack),
                                   PackEntrySource::plain(Bytes(pack.begin(), pack.end() - 2))}));
  for (jint entry : {0, 1}) {
    SCOPED_TRACE(entry);
    cGamePacks::loadTextPackFromPack(str("/text_en"), entry);
    ASSERT_NE(T::s_texts, nullptr);
    // Loading from a pack entry also caches the strings at once, so no raw bytes remain.
    EXPECT_EQ(T::s_textBytes, nullptr);
    EXPECT_EQ(text(T::getString(0)), "Hello");
    EXPECT_EQ(cGamePacks::s_packStream, nullptr);
  }
  // A truncated entry: nothing loaded, and the pack reader goes on.
  cGamePacks::loadTextPackFromPack(str("/text_en"), 2);
  EXPECT_EQ(T::s_texts, nullptr);
  EXPECT_EQ(T::s_textCount, 0);
  EXPECT_EQ(contents(cGamePacks::readPackEntry(0)), pack);
}

TEST_F(TextPackTest, Utf8Decoding) {
  startWith();
  // The two-byte form of E2 82 keeps the low five bits of E2, which are 2, and the low six of 82,
  // also 2: 2 * 64 + 2 = 0x82.
  const struct {
    Bytes bytes;
    std::u16string expected;
  } cases[] = {
      {{0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC}, u"A\u00E9\u20AC"},
      {{0x80}, u""},              // a lone continuation byte
      {{0x41, 0xC3}, u""},        // a two-byte lead at the end
      {{0xC3, 0x41}, u""},        // a lead without its continuation
      {{0xE2, 0x82}, u"\u0082"},  // three-byte lead with one byte left: two-byte form
      {{0xF0, 0x9F, 0x98, 0x80}, u""},  // four-byte forms end at the stray byte
      {{}, u""},
  };
  for (const auto& c : cases) {
    ByteArray* data = byteArray(c.bytes);
    EXPECT_EQ(units(T::decodeUtf8(data, 0, jint(c.bytes.size()))), c.expected);
  }
  // The malformed result is pool string 1 itself.
  EXPECT_EQ(T::decodeUtf8(byteArray({0x80}), 0, 1), getStringConstant(1));
  // Decoding a middle range only reads that range.
  EXPECT_EQ(units(T::decodeUtf8(byteArray({0x80, 0x41, 0x42, 0x80}), 1, 2)), u"AB");
  // A range past the end of the array raises an exception, unlike a sequence cut off inside its
  // range.
  EXPECT_EQ(T::decodeUtf8(byteArray({0x41}), 0, 2), nullptr);
  EXPECT_EQ(takePending(), kClass_java_lang_ArrayIndexOutOfBoundsException);
}

TEST_F(TextPackTest, FormatNumberByLanguage) {
  startWith();
  // The language picks the separator, and 20 and -1 have none. Languages 2 and 11 leave four
  // digits ungrouped, while 3 groups them. Negative values stay ungrouped. 1005 and 1050 check
  // that inner groups keep their zeros: 1 and 5 must give 1,005.
  const struct {
    jint value, language;
    const char* expected;
  } cases[] = {
      {999, 0, "999"},          {1000, 0, "1,000"},       {1234567, 0, "1,234,567"},
      {1005, 7, "1,005"},       {1050, 9, "1,050"},       {5000, 2, "5000"},
      {50000, 2, "50 000"},     {12345, 1, "12.345"},     {9999, 11, "9999"},
      {10000, 14, "10.000"},    {2000, 3, "2 000"},       {-5000, 0, "-5000"},
      {12345, 20, "12345"},     {12345, -1, "12345"},     {2147483647, 5, "2.147.483.647"},
  };
  for (const auto& c : cases) EXPECT_EQ(text(T::formatNumber(c.value, c.language)), c.expected) << c.value;
}

TEST_F(TextPackTest, FormatParams) {
  startWith();
  ObjectArray* params = ObjectArray::create(kClass_String, 2);
  params->set(0, str("a"));
  params->set(1, str("b"));
  String* plain = str("no markers");
  // Without a marker the same String object comes back, not a copy.
  EXPECT_EQ(T::formatParams(plain, params), plain);
  // A marker is %s followed by a digit. In "%%s1" the first percent sign starts no marker and
  // stays, then %s1 becomes b.
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"%s1 word %s0", "b word a"},
      {"100%", "100%"},
      {"%sx %s", "%sx %s"},
      {"%s0%s0", "aa"},
      {"%s5 and %s1", "%s5 and b"},  // a marker beyond the parameters stays
      {"%%s1", "%b"},
  };
  for (const auto& c : cases) EXPECT_EQ(text(T::formatParams(str(c.text), params)), c.expected) << c.text;
  // A null parameter prints as the word null, while a null array leaves the marker in place.
  params->set(0, nullptr);
  EXPECT_EQ(text(T::formatParams(str("[%s0]"), params)), "[null]");
  EXPECT_EQ(text(T::formatParams(str("[%s0]"), nullptr)), "[%s0]");
}

}  // namespace
