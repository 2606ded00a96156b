// The content kit's pool source format and archive layout.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tools/archive_writer.h"
#include "tools/pool_writer.h"

namespace {

// The second argument sets the pool size. Ids the source leaves out are filled with "#id", so 1, 3
// and 5 read #1, #3 and #5, while id 4, with nothing after its tab, stays empty.
TEST(PoolSource, EscapesFillersAndComments) {
  const std::string source =
      "# comment\n"
      "0\tplain text \n"
      "\n"
      "2\ta\\nb\\\\c\\td\\u00e9\r\n"
      "4\t\n";
  std::vector<std::u16string> pool = parsePoolSource(source, 6);
  ASSERT_EQ(pool.size(), 6u);
  EXPECT_EQ(pool[0], u"plain text ");
  EXPECT_EQ(pool[1], u"#1");
  EXPECT_EQ(pool[2], u"a\nb\\c\td\u00e9");
  EXPECT_EQ(pool[3], u"#3");
  EXPECT_EQ(pool[4], u"");
  EXPECT_EQ(pool[5], u"#5");
  // With no size given the pool ends at the highest id, so id 3 makes four entries.
  EXPECT_EQ(parsePoolSource("3\tx\n").size(), 4u);
}

TEST(PoolSource, RefusesMalformedLines) {
  const char* bad[] = {"1\ta\n1\tb\n", "x\tvalue\n", "no tab\n", "\tvalue\n", "1\tend\\\n", "1\t\\q\n", "1\t\\u12\n"};
  for (const char* text : bad) EXPECT_THROW(parsePoolSource(text), std::invalid_argument) << text;
}

TEST(ArchiveWriter, IndexLayout) {
  std::vector<uint8_t> bar = writeArchive({{"ab", {1, 2, 3}}, {"c", {}}});
  // Offsets count from the start of the archive: 2 bytes of count, 12 for the first index entry
  // and 11 for the second put the data at 25, and 25 + 3 gives 28.
  const std::vector<uint8_t> expected = {0, 2,                       // count
                                         0, 2, 'a', 'b', 0, 0, 0, 25, 0, 0, 0, 3,  // "ab" at 25, 3 bytes
                                         0, 1, 'c', 0, 0, 0, 28, 0, 0, 0, 0,      // "c" at 28, empty
                                         1, 2, 3};
  EXPECT_EQ(bar, expected);
  // The explicit length keeps the leading NUL, which would otherwise end the literal.
  EXPECT_EQ(encodeModifiedUtf8(std::u16string(u"\0\u00e9\u20ac", 3)),
            (std::vector<uint8_t>{0xC0, 0x80, 0xC3, 0xA9, 0xE2, 0x82, 0xAC}));
  EXPECT_THROW(writeArchive(std::vector<ArchiveEntry>(32768)), std::invalid_argument);
  EXPECT_THROW(utf8ToUnits("\xC3"), std::invalid_argument);
}

}  // namespace
