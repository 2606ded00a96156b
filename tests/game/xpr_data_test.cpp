// The promotion's data file and texts: the container and its entry reads,
// the cursor readers, the text table, the font with its metric rows and
// recolourings, and the property texts (value validity, parameter lookup,
// banner formatting), with the reads of damaged files.
#include <cstring>

#include "game/xpr_fixture.h"
#include "runtime/array.h"

namespace xprtest {
namespace {

// The tests drive XPR's static functions on containers made by the fixture's writers: a test
// installs and opens one, loads its header, texts or font, then compares returned objects and
// XPR's static fields with the bytes written. Everything hangs on shared static state: the open
// file, the offset table, the read cursor, the font's metrics, the banner text. Loading therefore
// comes before the lookups that use it, and tests set the cursor, name lists and banner by hand.
// Damaged input is expected to show as null, 0, false or a shorter result.
class XprData : public XprTest {
 protected:
  // The file installed and opened.
  void open(const PromoBytes& file) {
    installPromo(file);
    // A failed ASSERT leaves only this helper, so the calling test would still run on after it.
    ASSERT_EQ(XPR::openData(), 1);
  }
  static std::vector<uint8_t> entry(jint i) { return contents(XPR::readDataEntry(i)); }
  static ByteArray* bytes(const PromoBytes& b) { return byteArray(b); }
  // r, g, b of a pixel of an image.
  static uint32_t pixel(Image* image, jint x, jint y) {
    // The one-element array takes a single pixel with alpha in its top byte, which the
    // transparency check of the font sheets reads by shifting right 24.
    IntArray* rgb = IntArray::create(1);
    image->getRGB(rgb, 0, 1, x, y, 1, 1);
    return uint32_t((*rgb)[0]);
  }
  static bool near(uint32_t a, uint32_t b) {
    // Alpha is left out, and each colour channel may differ by 8 at most: red 0x33 against 0x3B
    // still passes, against 0x3C it doesn't.
    for (int shift : {16, 8, 0}) {
      const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
      if (d < -8 || d > 8) return false;
    }
    return true;
  }
};

TEST_F(XprData, EntriesAreTheRangesBetweenOffsetsAndNothingElse) {
  // Entry i runs from offset i to offset i + 1, so three entries need four offsets, here 0, 3, 3
  // and 4. Entry 1 spans 3 to 3 and has nothing to return.
  open(writePromoContainer({{1, 2, 3}, {}, {4}}));
  EXPECT_EQ(XPR::s_dataOffsetCount, 4);
  EXPECT_EQ(entry(0), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(XPR::readDataEntry(1), nullptr) << "an empty entry";
  EXPECT_EQ(entry(2), (std::vector<uint8_t>{4}));
  EXPECT_EQ(XPR::readDataEntry(3), nullptr) << "index count - 1 is the end offset, no entry";
  EXPECT_EQ(XPR::readDataEntry(-1), nullptr);
  XPR::closeData();
  EXPECT_EQ(XPR::readDataEntry(0), nullptr) << "closed";
}

TEST_F(XprData, AFileOfCountOneHasNoEntries) {
  // The single offset has no successor to end a range, so even index 0 gives null although three
  // data bytes follow.
  open(writePromoContainerRaw({0}, {9, 9, 9}));
  EXPECT_EQ(XPR::s_dataOffsetCount, 1);
  for (jint i = -1; i <= 1; ++i) EXPECT_EQ(XPR::readDataEntry(i), nullptr) << i;
}

TEST_F(XprData, MissingOrCutShortFilesStayClosed) {
  installPromo({});
  EXPECT_EQ(XPR::openData(), 0);
  EXPECT_EQ(XPR::s_dataOffsets, nullptr);
  // Failure is told by the return value alone; an exception left pending would surface in later,
  // unrelated calls.
  ASSERT_EQ(getPendingException(), nullptr);
}

TEST_F(XprData, OffsetsOutsideTheFileReadAsNullAndSpareTheOtherEntries) {
  // Data area of 6 bytes. Entry 1 ends past it, entry 2 runs backwards,
  // entry 3 starts at a huge offset; entry 0 and 4 are sound.
  open(writePromoContainerRaw({0, 2, 100, 1, 0xFFFFFFF0u, 0xFFFFFFF8u}, {1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(entry(0), (std::vector<uint8_t>{1, 2}));
  // Entry 1 spans 2 to 100, entry 2 spans 100 to 1, entry 3 spans 1 to 0xFFFFFFF0 and entry 4
  // spans 0xFFFFFFF0 to 0xFFFFFFF8. Taken as signed numbers entry 4's bounds are -16 and -8,
  // rising and below the file's size, so a check of the upper limit alone would let it through.
  for (jint i : {1, 2, 3, 4}) EXPECT_EQ(XPR::readDataEntry(i), nullptr) << i;
  ASSERT_EQ(getPendingException(), nullptr);
  // Entry 1 claims bytes 2 to 9 of an area of 4. Entry 0 is read after it to show that a failed
  // read leaves the file usable.
  installPromo(writePromoContainerRaw({0, 2, 9}, {1, 2, 3, 4}));
  ASSERT_EQ(XPR::openData(), 1);
  EXPECT_EQ(XPR::readDataEntry(1), nullptr) << "the resource ends before the entry does";
  EXPECT_EQ(entry(0), (std::vector<uint8_t>{1, 2}));
}

TEST_F(XprData, CursorReadsStopAtTheEndOfTheirBytes) {
  PromoEntryWriter w;
  w.u16(0x1234).text("ab").textList({"x", "yz"}).u16(5).raw({1, 2});  // a blob claiming 5 of 2 bytes
  ByteArray* data = bytes(w.bytes());
  // The cursor is static and belongs to no array, so it must go back to 0 before each new one. The
  // reads below must follow the writing order: after the short, the text and the list it stands at
  // 2, 6 and 15 of 19 bytes.
  XPR::s_readCursor = 0;
  EXPECT_EQ(XPR::readShort(data), 0x1234);
  EXPECT_EQ(contents(XPR::readBytes(data)), (std::vector<uint8_t>{'a', 'b'}));
  ObjectArray* list = XPR::readStrings(data);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->m_length, 2);
  EXPECT_EQ(textOf(static_cast<String*>(list->get(1))), "yz");
  EXPECT_EQ(XPR::readBytes(data), nullptr) << "the blob runs past the entry";
  // The overrunning blob sends the cursor to the end. Left just after the length, the next read
  // would take the two leftover bytes for a value.
  EXPECT_EQ(XPR::s_readCursor, data->m_length);
  EXPECT_EQ(XPR::readShort(data), 0);
  EXPECT_EQ(XPR::readImage(data), nullptr);

  // A list whose count or last text runs past its bytes is no list.
  PromoEntryWriter many;
  many.u16(40).text("a");
  XPR::s_readCursor = 0;
  EXPECT_EQ(XPR::readStrings(bytes(many.bytes())), nullptr);
  PromoEntryWriter cut;
  // The first text is whole, yet the list is refused altogether, so callers don't get one with
  // gaps.
  cut.u16(2).text("a").u16(9).raw({'b'});
  XPR::s_readCursor = 0;
  EXPECT_EQ(XPR::readStrings(bytes(cut.bytes())), nullptr);
}

TEST_F(XprData, TextsOfALanguageWithEmptyAndMissingOnesAsNull) {
  PromoSource s = sampleSource();
  s.texts = {{"first", "", "third"}, {"erste", "zweite", "", "vierte"}};
  open(writePromo(s));
  ASSERT_TRUE(XPR::loadTexts(1));
  EXPECT_EQ(textOf(XPR::getText(0)), "erste");
  EXPECT_EQ(textOf(XPR::getText(3)), "vierte");
  // getText answers with the four-letter text "null", not a null pointer, so a caller can draw the
  // result without a check.
  EXPECT_EQ(textOf(XPR::getText(2)), "null") << "an empty text";
  EXPECT_EQ(textOf(XPR::getText(4)), "null") << "past the table";
  EXPECT_EQ(textOf(XPR::getText(-1)), "null");
  // Loading another language replaces the table: index 2, empty in language 1, now gives "third".
  ASSERT_TRUE(XPR::loadTexts(0));
  EXPECT_EQ(textOf(XPR::getText(2)), "third");
  EXPECT_EQ(textOf(XPR::getText(1)), "null");
  EXPECT_FALSE(XPR::loadTexts(2)) << "no third language";
}

TEST_F(XprData, TextEndOffsetsAndBlocksPastTheirBytes) {
  // One language: 6 text bytes, three texts ending at 2, 50 (past), 6.
  PromoEntryWriter block;
  // Three texts need only two stored ends, 2 and 50, because the last one runs to the end of the 6
  // text bytes.
  block.u16(6).raw({'a', 'b', 'c', 'd', 'e', 'f'}).u16(0).u16(3).u16(2).u16(50);
  PromoEntryWriter texts;
  texts.u16(uint32_t(block.bytes().size())).raw(block.bytes());
  PromoSource s = sampleSource();
  std::vector<PromoBytes> entries = {writePromoHeader(s.header), texts.bytes()};
  open(writePromoContainer(entries));
  ASSERT_TRUE(XPR::loadTexts(0));
  EXPECT_EQ(textOf(XPR::getText(0)), "ab");
  EXPECT_EQ(textOf(XPR::getText(1)), "null") << "its end lies past the text bytes";
  // The bad end 50 isn't taken as the next start: text 2 begins at 2, where text 0 ended, and runs
  // to 6.
  EXPECT_EQ(textOf(XPR::getText(2)), "cdef");

  // A block whose text bytes run past the entry reads as no texts.
  PromoEntryWriter cut;
  cut.u16(8).u16(200).raw({'a', 'b'});
  open(writePromoContainer({writePromoHeader(s.header), cut.bytes()}));
  EXPECT_FALSE(XPR::loadTexts(0));
  // Texts were loaded successfully just before, so null here also shows that the old table doesn't
  // outlive the failed load.
  EXPECT_EQ(XPR::s_texts, nullptr);
  EXPECT_EQ(textOf(XPR::getText(0)), "null");
}

TEST_F(XprData, TextIndicesFollowItemAndListCounts) {
  // The rows follow base = 3 + max(items, 1), last0 = base + 13 + max(k0, 1) and last1 = last0 +
  // max(k1, 1), so an empty list still takes one text. For 2 items with lists of 1 and 4 that
  // gives 5, then 5 + 13 + 1 = 19, then 19 + 4 = 23.
  struct Case {
    int items, k0, k1;
    jint base, last0, last1;
  } cases[] = {
      {0, 0, 0, 4, 18, 19},  // no item: A = 4
      {1, 2, 2, 4, 19, 21},
      {3, 3, 1, 6, 22, 23},  // F0 = A + 13 + 3; a single-name list 1: F0 + 1
      {2, 1, 4, 5, 19, 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items);
    // The lists are read from static fields, so they must be set before the call; the arrays stay
    // unfilled because only their lengths count.
    XPR::s_list0Names = ObjectArray::create(0, c.k0);
    XPR::s_list1Names = ObjectArray::create(0, c.k1);
    XPR::computeTextIndices(ObjectArray::create(0, c.items));
    EXPECT_EQ(XPR::s_textBase, c.base);
    EXPECT_EQ(XPR::s_list0LastText, c.last0);
    EXPECT_EQ(XPR::s_list1LastText, c.last1);
  }
}

TEST_F(XprData, MetricRowsOfFourOrSixBytesByTheLayoutTag) {
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide);
    PromoSource s = sampleSource();
    s.header.layoutTag = wide ? "wide" : "narrow";
    s.font.wideRows = wide;
    // 300 doesn't fit a byte and would come back as 44 if cut to one; 200 does fit, but would turn
    // into -56 if read as signed.
    s.font.glyphs = {{32, 3, 4, 5, 13}, {65, wide ? uint16_t(300) : uint16_t(200), 7, 6, 9}};
    open(writePromo(s));
    // The layout tag is in the header, so the header is read before the font whose row size
    // depends on it.
    ASSERT_NE(XPR::readHeader(), nullptr);
    ASSERT_TRUE(XPR::loadFont());
    EXPECT_EQ(XPR::s_metricRowExtra, wide ? 2 : 0);
    // There is one row for each code from 0 to the highest, 130: 524 bytes in narrow rows, 786 in
    // wide ones.
    EXPECT_EQ(XPR::s_charMetrics->m_length, 131 * (wide ? 6 : 4));
    EXPECT_EQ(XPR::getCharMetric(65, XPR::s_metricColumnX), wide ? 300 : 200) << "u16 x only in 6-byte rows";
    EXPECT_EQ(XPR::getCharMetric(65, XPR::s_metricColumnY), 7);
    EXPECT_EQ(XPR::getCharMetric(65, XPR::s_metricColumnWidth), 6);
    EXPECT_EQ(XPR::getCharMetric(65, XPR::s_metricColumnHeight), 9);
    EXPECT_EQ(XPR::getCharMetric(66, XPR::s_metricColumnWidth), 0) << "a row the file does not give";
    XPR::clinit();  // back to 4-byte rows for the next case
  }
}

TEST_F(XprData, LineHeightThirteenTakesNoGlyphSpacing) {
  struct Case {
    uint8_t height;
    jint spacing;
  } cases[] = {{13, 0}, {12, -1}, {14, -1}, {200, -1}};
  // 12 and 14 sit on both sides of the one height that takes no spacing; 200 reads as 200 - 256 =
  // -56.
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.height));
    PromoSource s = sampleSource();
    s.font.glyphs[0].height = c.height;  // the space's row
    open(writePromo(s));
    ASSERT_TRUE(XPR::loadFont());
    EXPECT_EQ(XPR::s_lineHeight, c.height > 127 ? c.height - 256 : c.height) << "a signed byte";
    EXPECT_EQ(XPR::s_charSpacing, c.spacing);
  }
}

TEST_F(XprData, RecordsAboveTheHighestCodeAreSkippedAndUnknownCharactersMeasureNothing) {
  PromoSource s = sampleSource();
  s.font.maxChar = 40;
  // Code 100 stands before 40 on purpose: its bytes must be consumed though it is skipped, or the
  // record for 40 would be read from the wrong place.
  s.font.glyphs = {{32, 0, 0, 5, 13}, {100, 0, 0, 7, 13}, {40, 10, 0, 4, 13}, {0xFFFF, 0, 0, 9, 9}};
  open(writePromo(s));
  ASSERT_TRUE(XPR::loadFont());
  EXPECT_EQ(XPR::s_charMetrics->m_length, 41 * 4);
  EXPECT_EQ(XPR::getCharMetric(40, XPR::s_metricColumnWidth), 4) << "the record after a skipped one";
  EXPECT_EQ(XPR::getCharMetric(100, XPR::s_metricColumnWidth), 0);
  EXPECT_EQ(XPR::getCharMetric(-1, XPR::s_metricColumnWidth), 0);
}

TEST_F(XprData, MetricRecordsCutShortKeepTheRowsBeforeThem) {
  PromoSource s = sampleSource();
  PromoEntryWriter font;
  // Claims three records of 6 bytes, holds one and a half.
  font.blob(s.font.sheet).u16(18).u16(130).u16(32).raw({0, 0, 5, 13}).u16(65).raw({1});
  // A record is a two-byte code and four metric bytes. The one for 65 breaks off after its first
  // metric byte, so its width stays 0, while the space's row still supplies the line height.
  open(writePromoContainer({writePromoHeader(s.header), writePromoTexts(s.texts), font.bytes()}));
  ASSERT_TRUE(XPR::loadFont());
  EXPECT_EQ(XPR::getCharMetric(32, XPR::s_metricColumnWidth), 5);
  EXPECT_EQ(XPR::getCharMetric(65, XPR::s_metricColumnWidth), 0);
  EXPECT_EQ(XPR::s_lineHeight, 13);
}

TEST_F(XprData, TheSheetsAreRecolouredInPaletteEntryOne) {
  PromoSource s = sampleSource();
  open(writePromo(s));
  ASSERT_TRUE(XPR::loadFont());
  ObjectArray* sheets = XPR::s_fontImages;
  ASSERT_NE(sheets, nullptr);
  // Sheet 0 keeps the ink of the file; the other two are the same picture with palette entry 1
  // replaced.
  const uint32_t expected[] = {kSheetInk, uint32_t(XPR::kFontColour1), uint32_t(XPR::kFontColour2)};
  for (jint i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    auto* sheet = static_cast<Image*>(sheets->get(i));
    ASSERT_NE(sheet, nullptr);
    // (0, 0) is the frame of glyph 32; (2, 2) is inside it, transparent.
    EXPECT_TRUE(near(pixel(sheet, 0, 0), expected[i])) << std::hex << pixel(sheet, 0, 0);
    EXPECT_EQ(pixel(sheet, 2, 2) >> 24, 0u);
  }
}

TEST_F(XprData, RecolouringWithoutAWholePaletteChunkUsesTheBytesUnchanged) {
  const PromoBytes rgb = picture(4, 4, 0xFF336699);  // no palette at all
  const PromoBytes pal = writePalettePng(4, 4, {0xFF000000, 0xFF336699}, std::vector<uint8_t>(16, 1));
  // In a PNG the four bytes before a chunk's type are its length, highest byte first. With p on
  // the "P", p - 1 is the lowest length byte and p - 2 the next, so 0x7F there adds 32512 bytes.
  size_t p = 0;
  while (p + 4 <= pal.size() && memcmp(&pal[p], "PLTE", 4) != 0) ++p;
  ASSERT_LT(p + 4, pal.size());
  PromoBytes longChunk = pal;
  longChunk[p - 2] = 0x7F;  // length far past the picture
  PromoBytes shortChunk = pal;
  // A palette entry takes three bytes, so entry 1 needs bytes 3 to 5 and a chunk of length 3 ends
  // just before it.
  shortChunk[p - 1] = 3;  // holds entry 0 only: entry 1 is outside it
  struct Case {
    const char* what;
    PromoBytes png;
    bool decodes;
  } cases[] = {{"no PLTE", rgb, true}, {"length past the end", longChunk, false}, {"entry past the chunk", shortChunk, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ByteArray* b = bytes(c.png);
    Image* image = XPR::createRecolouredImage(b, 0, jint(c.png.size()), 1, 0xFF0000);
    EXPECT_EQ(contents(b), c.png) << "nothing written";
    // For the two damaged lengths the image itself isn't checked, only that the bytes were left
    // alone.
    if (c.decodes) {
      ASSERT_NE(image, nullptr);
      EXPECT_TRUE(near(pixel(image, 1, 1), 0x336699));
    }
    // A picture that fails to decode may leave an exception pending, which must not carry over
    // into the next case.
    clearPendingException();
  }
  // A range that is not inside the array is refused.
  EXPECT_EQ(XPR::createRecolouredImage(bytes(pal), 4, jint(pal.size()), 1, 0), nullptr);
  // The sound palette chunk is patched and its CRC renewed: it decodes.
  ByteArray* b = bytes(pal);
  // A PNG chunk's CRC covers its data, so a new colour under the old CRC would make the chunk
  // invalid. All 16 pixels use index 1, so any of them shows the new colour.
  Image* image = XPR::createRecolouredImage(b, 0, jint(pal.size()), 1, 0xFF0000);
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(near(pixel(image, 0, 0), 0xFF0000));
}

// ------------------------------------------------------- property texts

TEST_F(XprData, ValueValidity) {
  installPromo({});
  // The flags are bits that each add refusals. Bit 1 refuses null and blank texts: null fails
  // under 7 and passes under 6. Bit 4 refuses "0" even with blanks around it, but compares the
  // whole text, so "00" passes under 7.
  struct Case {
    const char* text;  // null for a null text
    jint flags;
    bool valid;
  } cases[] = {
      {nullptr, 7, false}, {nullptr, 6, true}, {"", 7, false},     {"  ", 1, false},  {" off ", 7, false},
      {"Off", 1, true},    {"null", 7, false}, {"NuLL", 3, true},  {"0", 7, false},   {" 0 ", 4, false},
      {"00", 7, true},     {"http://a", 7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_EQ(bool(XPR::isValidValue(c.text ? str(c.text) : nullptr, c.flags)), c.valid);
  }
}

TEST_F(XprData, ParameterLookup) {
  installPromo({});
  // In the first row the value of "b" runs to the next semicolon, is trimmed from " 22 " to "22"
  // and takes the place of [ID]. A link or the word "off" is returned without the template, and a
  // value that counts as unset gives an empty text.
  struct Case {
    const char* source;
    const char* key;
    const char* templ;
    const char* result;
  } cases[] = {
      {"a=1;b= 22 ;c=3", "b", "u?id=[ID]&x", "u?id=22&x"},
      {"a=1;b=22", "b", " plain ", "plain"},  // no placeholder: the template
      {"a=1;link=http://x/y", "link", "t=[ID]", "http://x/y"},  // bare value
      {"a=off", "a", "t=[ID]", "off"},  // the keyword comes back bare
      {"a=0;b=2", "a", "t=[ID]", ""},
      {"a=null", "a", "t=[ID]", ""},
      {"a= ;b=2", "a", "t=[ID]", ""},
      {"a=1", "z", "t=[ID]", ""},  // no such key
      {"a=1", "a", "  ", ""},      // empty template
      {"xa=5;a=6", "a", "[ID]", "5"},  // the first "a=" found, inside "xa="
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " " + c.key);
    EXPECT_EQ(textOf(XPR::getParameterValue(str(c.source), str(c.key), str(c.templ))), c.result);
  }
  EXPECT_EQ(textOf(XPR::getParameterValue(nullptr, str("a"), str("t"))), "");
  EXPECT_EQ(textOf(XPR::getParameterValue(str("a=1"), str("a"), nullptr)), "");
}

TEST_F(XprData, BannerFormatting) {
  PromoSource s = sampleSource();
  open(writePromo(s));
  ASSERT_TRUE(XPR::loadFont());  // 5-pixel glyphs: 128 of them reach 640
  // The A and B words with their space are 121 glyphs, 605 pixels; the C word would bring the line
  // to 142 glyphs, 710 pixels. The space before the C word therefore becomes the newline. 130
  // glyphs without a space, 650 pixels, offer no place to break.
  const std::string words = std::string(60, 'A') + " " + std::string(60, 'B') + " " + std::string(20, 'C');
  struct Case {
    const char* what;
    std::string banner;
    const char* result;  // null: dropped
  } cases[] = {
      {"upper case", "new games", "NEW GAMES"},
      {"newline", "ONE\nTWO", "ONE\nTWO"},
      {"backslash n", "ONE\\nTWO", "ONE\nTWO"},
      {"leading newline ignored", "\nONE", "ONE"},
      {"a third line", "A\nB\nC", nullptr},
      {"character above 122", "A{B", nullptr},
      {"latin-1 letter", "CAF\xC9", nullptr},
      {"control character", "A\tB", nullptr},
      {"character 130 kept", "A\x82", "A\x82"},
      {"empty", "", nullptr},
      {"only blanks", "   ", nullptr},
      {"wraps at the last space past 640", words,
       "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB\n"
       "CCCCCCCCCCCCCCCCCCCC"},
      {"a word too long for a line", std::string(130, 'A'), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::u16string units;
    // Each byte becomes one unit, with no UTF-8 decoding. Going through unsigned char keeps 0xC9
    // at 201; a signed char would widen it to 0xFFC9.
    for (unsigned char ch : c.banner) units.push_back(char16_t(ch));
    XPR::s_bannerText = String::newFromUnits(reinterpret_cast<const jchar*>(units.data()), jint(units.size()));
    // The banner is formatted in place in the static field, and a refused one is left there as
    // null.
    XPR::formatBannerText();
    if (!c.result) {
      EXPECT_EQ(XPR::s_bannerText, nullptr) << textOf(XPR::s_bannerText);
      continue;
    }
    ASSERT_NE(XPR::s_bannerText, nullptr);
    std::u16string expected;
    for (const char* p = c.result; *p; ++p) expected.push_back(char16_t(static_cast<unsigned char>(*p)));
    EXPECT_EQ(String::toUnits(XPR::s_bannerText), expected) << textOf(XPR::s_bannerText);
  }
  // With no banner set, the call must leave the field null.
  XPR::s_bannerText = nullptr;
  XPR::formatBannerText();
  EXPECT_EQ(XPR::s_bannerText, nullptr);
}

}  // namespace
}  // namespace xprtest
