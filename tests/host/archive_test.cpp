// The resource archive: name lookup, entry windows, the ".bar" file rule
// and damaged archives.
#include <string>
#include <vector>

#include "host_fixture.h"
#include "runtime/host/archive.h"

namespace {

class ArchiveTest : public HostTest {
 protected:
  // The entry named by a lookup, or "<null>".
  std::string open(const char* name) {
    java_io_InputStream* in = getResourceAsStream(str(name));
    // A missing entry becomes a marker string, so that it stays distinct from an entry that exists
    // but holds no bytes, which gives "".
    if (!in) return "<null>";
    std::vector<uint8_t> bytes = drain(in);
    in->close();
    return std::string(bytes.begin(), bytes.end());
  }
};

TEST_F(ArchiveTest, NamesMatchWholeIgnoringCaseWithOneLeadingSlash) {
  // "snd" and "snd1" share a prefix, so "sn" and "snd10" catch a comparison that stops at the
  // shorter of the two names, in either direction. Only one slash is dropped: "//constants.bin" is
  // looked up as "/constants.bin" and matches nothing.
  writeArchive({poolEntry(), {"snd", bytesOf("short")}, {"snd1", bytesOf("long")}, {"Mixed.Case", bytesOf("mc")}});
  start();
  const std::vector<uint8_t> poolBytes = poolEntry().data;
  const std::string pool(poolBytes.begin(), poolBytes.end());
  struct Case {
    const char* name;
    std::string expected;
  } cases[] = {
      {"/constants.bin", pool}, {"constants.bin", pool}, {"/CONSTANTS.BIN", pool}, {"//constants.bin", "<null>"},
      {"snd", "short"},         {"/snd1", "long"},       {"sn", "<null>"},          {"snd10", "<null>"},
      {"mixed.case", "mc"},     {"/MIXED.CASE", "mc"},   {"", "<null>"},            {"/", "<null>"},
  };
  for (const Case& c : cases) EXPECT_EQ(open(c.name), c.expected) << c.name;
  EXPECT_EQ(getPendingException(), nullptr);
}

TEST_F(ArchiveTest, EntryStreamIsExactlyItsWindow) {
  // Entries whose bytes lie anywhere in the file: by hand, overlapping and
  // out of index order.
  std::vector<uint8_t> pool = writeConstantPool(std::vector<std::string>{"x"});
  const std::string payload = "0123456789";
  // The offsets are zero at first because they depend on the size of the index, which depends on
  // the names but not on the numbers. The index is measured with these records, the offsets are
  // filled in, and the index is written again at the same size.
  std::vector<ArchiveIndexRecord> records = {{"constants.bin", 0, int32_t(pool.size())}, {"mid", 0, 4}, {"tail", 0, 3}};
  size_t indexSize = writeArchiveIndex(records).size();
  records[0].offset = int32_t(indexSize + payload.size());
  // In the payload "0123456789", "mid" covers positions 3 to 6 and "tail" positions 5 to 7, so the
  // two share the bytes '5' and '6'. The pool, first in the index, lies last in the file.
  records[1].offset = int32_t(indexSize + 3);
  records[2].offset = int32_t(indexSize + 5);
  std::vector<uint8_t> file = writeArchiveIndex(records);
  file.insert(file.end(), payload.begin(), payload.end());
  file.insert(file.end(), pool.begin(), pool.end());
  writeFile(folder / "data.bar", file);
  start();

  java_io_InputStream* in = getResourceAsStream(str("mid"));
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->available(), 4);
  EXPECT_EQ(in->read(), '3');
  EXPECT_EQ(in->available(), 3);
  EXPECT_EQ(drain(in), bytesOf("456"));
  // The file goes on with '7' here, so the end of the stream comes from the entry's size and not
  // from the end of the file.
  EXPECT_EQ(in->read(), -1);
  in->close();
  EXPECT_EQ(open("tail"), "567");
  // Each open has its own handle and position.
  java_io_InputStream* a = getResourceAsStream(str("mid"));
  java_io_InputStream* b = getResourceAsStream(str("mid"));
  EXPECT_EQ(a->read(), '3');
  EXPECT_EQ(a->read(), '4');
  // Stream a has moved on by two bytes, yet b still starts at the first byte of the window.
  EXPECT_EQ(b->read(), '3');
  a->close();
  b->close();
}

TEST_F(ArchiveTest, FirstOfTwoEqualNamesWins) {
  // The two names differ only in case, which lookups ignore, so the order of the records decides
  // and the second entry cannot be reached by name.
  writeArchive({poolEntry(), {"dup", bytesOf("first")}, {"DUP", bytesOf("second")}});
  start();
  EXPECT_EQ(open("/dup"), "first");
  EXPECT_EQ(open("Dup"), "first");
}

TEST_F(ArchiveTest, BarNameOpensTheFileOfTheInstallFolder) {
  // "extra.bar" exists both as an entry and as a file, with different bytes, so the result shows
  // which one was opened. "only.bar" has no file and shows the fallback.
  writeArchive({poolEntry(), {"extra.bar", bytesOf("archived")}, {"only.bar", bytesOf("archived only")}});
  writeFile(folder / "extra.bar", bytesOf("file bytes"));
  start();
  EXPECT_EQ(open("extra.bar"), "file bytes");
  EXPECT_EQ(open("/extra.bar"), "file bytes");
  // File names are lower-cased on the way to the file.
  EXPECT_EQ(open("/Extra.bar"), "file bytes");
  // No such file: the archive entry.
  EXPECT_EQ(open("only.bar"), "archived only");
  EXPECT_EQ(open("none.bar"), "<null>");
}

TEST_F(ArchiveTest, BarNameCannotLeaveTheInstallFolder) {
  writeArchive({poolEntry()});
  // The target files really exist, so a null result for their paths comes from the refusal and not
  // from a file that is missing.
  writeFile(root / "outside.bar", bytesOf("outside"));
  std::filesystem::create_directories(folder / "sub");
  writeFile(folder / "sub" / "inner.bar", bytesOf("inner"));
  start();
  // The names hold a separator of either kind, a colon or a control character. "//inner.bar" still
  // has a slash after the one leading slash is dropped.
  const char* refused[] = {"../outside.bar", "/../outside.bar", "..\\outside.bar", "sub/inner.bar",
                           "sub\\inner.bar", "//inner.bar",     "x:inner.bar",     "\x01.bar"};
  for (const char* name : refused) {
    // Cleared for each name, so that the message checked below cannot be left over from an earlier
    // one.
    log.clear();
    EXPECT_EQ(open(name), "<null>") << name;
    EXPECT_TRUE(log.contains("not a file name of the install folder")) << name;
  }
  EXPECT_EQ(getPendingException(), nullptr);
}

TEST_F(ArchiveTest, MissingArchiveGivesNullLookupsAndOneClearLine) {
  start();
  EXPECT_TRUE(log.contains("data.bar"));
  EXPECT_TRUE(log.contains("cannot be opened"));
  EXPECT_TRUE(log.contains("/constants.bin not found"));
  // start() has already tried the archive and logged the failure. Clearing the log here lets the
  // check below show that later lookups do not open it again.
  log.clear();
  EXPECT_EQ(open("/constants.bin"), "<null>");
  EXPECT_EQ(open("app.jad"), "<null>");
  // The index is not tried again.
  EXPECT_FALSE(log.contains("cannot be opened"));
  EXPECT_EQ(ResourceArchive::entryCount(), 0);
  EXPECT_EQ(getPendingException(), nullptr);
}

TEST_F(ArchiveTest, DamagedArchivesGiveNullLookupsAndALogLine) {
  const std::vector<ArchiveEntry> entries = {{"first", bytesOf("AAAA")}, {"second", bytesOf("BBBB")}};
  // The global function returns the archive as bytes. The qualifier is needed because the
  // fixture's member of the same name, which writes the file, hides it.
  const std::vector<uint8_t> whole = ::writeArchive(entries);
  const size_t indexSize = archiveIndexSize(entries);
  // The first record ends after its count (2), name (2 + 5) and numbers (8).
  const size_t firstRecordEnd = 2 + 7 + 8;
  auto cut = [&](size_t n) { return std::vector<uint8_t>(whole.begin(), whole.begin() + long(n)); };
  // The count is a signed 16-bit number, high byte first: 00 02 becomes FF 02, which is -254.
  // Changing the low byte to 9 below makes it claim nine records.
  std::vector<uint8_t> negativeCount = whole;
  negativeCount[0] = 0xFF;
  // After the two real records the reader runs into the entry data. "AA" read as a name length is
  // 0x4141, or 16705, far beyond the eight bytes left, so reading stops after two records and
  // those two stay usable.
  std::vector<uint8_t> countTooLarge = whole;
  countTooLarge[1] = 9;
  // The index is rebuilt with the same names and so keeps its size, which leaves the second offset
  // correct. One bad record must not take the other entry with it.
  std::vector<uint8_t> badOffset = writeArchiveIndex({{"first", -5, 4}, {"second", int32_t(indexSize + 4), 4}});
  badOffset.insert(badOffset.end(), whole.begin() + long(indexSize), whole.end());
  std::vector<uint8_t> badSize = writeArchiveIndex({{"first", int32_t(indexSize), -1}, {"second", int32_t(indexSize + 4), 4}});
  badSize.insert(badSize.end(), whole.begin() + long(indexSize), whole.end());

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* logText;
    bool firstOpens;
    bool secondOpens;
  } cases[] = {
      {"empty file", {}, "has no entry count", false, false},
      {"one byte", cut(1), "has no entry count", false, false},
      {"cut inside the first record", cut(firstRecordEnd - 3), "cut short after 0 of 2", false, false},
      {"cut after the first record", cut(firstRecordEnd), "cut short after 1 of 2", false, false},
      {"cut inside the second entry", cut(whole.size() - 2), "\"second\" (offset", true, false},
      {"negative count", negativeCount, "negative entry count", false, false},
      {"count beyond the records", countTooLarge, "cut short after 2 of 9", true, true},
      {"negative offset", badOffset, "\"first\" (offset -5", false, true},
      {"negative size", badSize, "\"first\" (offset", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The statics hold the index, so they are released before the file changes and initialised
    // again afterwards; otherwise a case would still see the previous archive. The log is cleared
    // in between because the messages are checked before the first lookup.
    releaseStatics(app);
    writeFile(folder / "data.bar", c.bytes);
    log.clear();
    runStaticInitializers(app);
    EXPECT_TRUE(log.contains(c.logText));
    EXPECT_EQ(getPendingException(), nullptr);
    java_io_InputStream* first = getResourceAsStream(str("first"));
    java_io_InputStream* second = getResourceAsStream(str("second"));
    EXPECT_EQ(first != nullptr, c.firstOpens);
    EXPECT_EQ(second != nullptr, c.secondOpens);
    // Guarded so that an entry that wrongly fails to open is reported by the checks above and does
    // not crash the remaining cases.
    if (first) {
      EXPECT_EQ(drain(first), bytesOf("AAAA"));
    }
    if (second) {
      EXPECT_EQ(drain(second), bytesOf("BBBB"));
    }
    EXPECT_EQ(getResourceAsStream(str("third")), nullptr);
    EXPECT_EQ(getPendingException(), nullptr);
  }
}

TEST_F(ArchiveTest, FolderNames) {
  EXPECT_EQ(text(getProgramFilesFolder()), "\\Program Files");
  EXPECT_EQ(text(getInstallFolder()), "\\Program Files\\Vantorix\\Skarnwold Pik");
  EXPECT_EQ(text(getDataArchivePath()), "\\Program Files\\Vantorix\\Skarnwold Pik\\data.bar");
  // Made outside the heaps once: the same objects survive a collection and
  // every Application.
  String* install = getInstallFolder();
  EXPECT_FALSE(app->m_objectManager->isRegistered(install));
  app->m_objectManager->gc(4);
  // This compares pointers, not text: the call has to return the very same object after the
  // collection.
  EXPECT_EQ(getInstallFolder(), install);
  EXPECT_EQ(text(install), "\\Program Files\\Vantorix\\Skarnwold Pik");
}

TEST_F(ArchiveTest, IndexSurvivesCollections) {
  writeArchive({poolEntry(), {"kept", bytesOf("still here")}});
  start();
  // The count covers the constant pool entry as well as "kept".
  EXPECT_EQ(ResourceArchive::entryCount(), 2);
  ApplicationImpl::getInstance()->m_lastGcTick = 0;
  app->m_objectManager->gc(0);
  app->m_objectManager->gc(4);
  EXPECT_EQ(open("kept"), "still here");
}

}  // namespace
