/*
 * Checks the pack reader by building packs in memory, installing them as the runtime's archive and
 * comparing what cGamePacks returns with the bytes that went in. The order is fixed: install the
 * files, open a pack by name, then seek or read entries by number. The reader keeps its place in
 * static fields (name, stream, offsets, part, position, type, compression), so a test can look at
 * them between calls, and one read affects how the next one gets to its entry. Failing reads are
 * expected to give null or -1 and a log line, with no exception left pending.
 */
#include "gamelib/pack.h"

#include <algorithm>
#include <random>

#include "gamelib/maths.h"
#include "gamelib/sound.h"
#include "gamelib/pack_fixture.h"
#include "runtime/application.h"
#include "runtime/object_manager.h"
#include "tools/lzma_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The generator's seed is fixed, so a given n gives the same text on every run, and the text
// repeats enough to exercise LZMA matches. The last word is cut wherever n falls, so the result
// has exactly n bytes; n = 0 gives none.
Bytes textBytes(size_t n) {
  static const char* const words[] = {"tile", "layer", "sprite", "frame", "pack", "entry", "level", "sound"};
  Bytes out;
  std::mt19937 rng(7);
  while (out.size() < n) {
    const char* w = words[rng() % 8];
    for (const char* c = w; *c && out.size() < n; ++c) out.push_back(uint8_t(*c));
    if (out.size() < n) out.push_back(' ');
  }
  return out;
}

// Makes runs with a few distinct values: bytes 0 to 63 are 0xF8, 64 to 95 are 2, 96 to 127 are 3,
// and at 192 the 0xF8 run returns because 192 / 64 = 3.
Bytes imageBytes(size_t n) {
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) out[i] = uint8_t((i / 64) % 3 == 0 ? 0xF8 : (i % 256) / 32);
  return out;
}

// Keeps the low eight bits of each draw. Such data hardly compress, so they push the coder through
// literals rather than matches.
Bytes randomBytes(size_t n, uint32_t seed) {
  Bytes out(n);
  std::mt19937 rng(seed);
  for (uint8_t& b : out) b = uint8_t(rng());
  return out;
}

// Widens the elements to signed 32-bit values so that one comparison serves all three array
// classes. A null array, an empty one and one of another class all give an empty vector, so a test
// that must tell them apart checks the pointer and class first.
std::vector<int32_t> elementsOf(Array* a) {
  std::vector<int32_t> v;
  if (!a) return v;
  for (jint i = 0; i < a->m_length; ++i) {
    switch (a->classId()) {
      case kClass_ByteArray: v.push_back(Array::get8(a, i)); break;
      case kClass_ShortArray: v.push_back(Array::get16(a, i)); break;
      case kClass_IntArray: v.push_back(Array::get32(a, i)); break;
      default: break;
    }
  }
  return v;
}

using P = cGamePacks;

}  // namespace

TEST_F(PackTest, OnePartPackHoldsPlainCompressedAndEmptyEntries) {
  // The lengths differ, so reading the wrong entry shows up as a wrong size as well as wrong
  // bytes.
  const Bytes a = sequence(40, 1), b = sequence(300, 2), c = textBytes(5000);
  installPack("/p", {PackEntrySource::plain(a, 5), PackEntrySource::empty(), PackEntrySource::compressed(c, 3),
                     PackEntrySource::plain(b, 126)});
  P::openPack(str("/p"));
  ASSERT_NE(P::s_packOffsets, nullptr);
  // Header: total, parts, first[0]; then 5 offsets.
  EXPECT_EQ((*P::s_packOffsets)[0], 6 + 5 * 4);
  // A seek returns the stored size without the tag byte. With a 26-byte header the tag of entry 0
  // is at 26, and the seek has consumed it, so the position is 27.
  EXPECT_EQ(P::seekPackEntry(0), 40);
  EXPECT_EQ(P::s_packPosition, (*P::s_packOffsets)[0] + 1);
  EXPECT_EQ(P::s_packEntryType, 5);
  EXPECT_EQ(P::s_packCompressed, 0);

  // A read does its own seek, so it needs no seek before it.
  EXPECT_EQ(contents(P::readPackEntry(0)), a);
  // An empty entry is a zero-length array, while null means failure. contents() turns both into an
  // empty vector, hence the separate pointer check.
  ByteArray* none = P::readPackEntry(1);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->m_length, 0);
  EXPECT_EQ(contents(P::readPackEntry(2)), c);
  EXPECT_EQ(P::s_packEntryType, 3);
  EXPECT_EQ(P::s_packCompressed, 1);
  EXPECT_EQ(contents(P::readPackEntry(3)), b);
  EXPECT_EQ(P::s_packEntryType, 126);
  EXPECT_EQ(P::s_packCompressed, 0);
  EXPECT_EQ(getPendingException(), nullptr);
}

TEST_F(PackTest, ThreePartsFindEachEntryInItsPartFile) {
  // Entry i has 3 + i bytes and type i, so its size and its type each identify it.
  std::vector<PackEntrySource> entries;
  std::vector<Bytes> data;
  for (int i = 0; i < 30; ++i) {
    data.push_back(sequence(size_t(3 + i), uint8_t(i)));
    entries.push_back(i % 4 == 1 ? PackEntrySource::compressed(data.back(), uint8_t(i))
                                 : PackEntrySource::plain(data.back(), uint8_t(i)));
  }
  // The numbers are the first entry of each part: 0 to 9, 10 to 24 and 25 to 29. The first part
  // keeps the pack's own name and later ones add the separator and their number.
  std::vector<ArchiveEntry> files = writePack("/p", entries, {0, 10, 25});
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[1].name, "p.1");
  EXPECT_EQ(files[2].name, "p.2");
  install(files);
  P::openPack(str("/p"));

  // Entry 12: part 1 (10 <= 12 < 25), slot 2 of its 15 + 1 offsets.
  EXPECT_EQ(P::seekPackEntry(12), 15);
  EXPECT_EQ(P::s_packPart, 1);
  ASSERT_NE(P::s_packOffsets, nullptr);
  // The extra offset marks the end of the part's last entry, which has no following entry to end
  // it.
  EXPECT_EQ(P::s_packOffsets->m_length, 16);
  // Offsets are indexed within the part, so entry 12 uses slot 12 - 10 = 2.
  EXPECT_EQ(P::s_packPosition, (*P::s_packOffsets)[2] + 1);
  EXPECT_EQ(contents(P::readPackEntry(12)), data[12]);
  // Entry 25 is exactly where a part begins and must be found in part 2, not at the end of part 1.
  EXPECT_EQ(contents(P::readPackEntry(25)), data[25]);
  EXPECT_EQ(P::s_packPart, 2);

  // Every entry in a shuffled order, across parts and backwards.
  std::vector<int> order(30);
  for (int i = 0; i < 30; ++i) order[size_t(i)] = i;
  // The seed repeats the order with one standard library, but std::shuffle may give another order
  // with a different one, so the checks hold for whatever order comes out.
  std::shuffle(order.begin(), order.end(), std::mt19937(3));
  for (int i : order) {
    EXPECT_EQ(contents(P::readPackEntry(i)), data[size_t(i)]) << "entry " << i;
    EXPECT_EQ(P::s_packEntryType, i);
  }
  EXPECT_EQ(getPendingException(), nullptr);
}

TEST_F(PackTest, BackwardSeekReopensThePartFile) {
  std::vector<PackEntrySource> entries;
  for (int i = 0; i < 8; ++i) entries.push_back(PackEntrySource::plain(sequence(10, uint8_t(i))));
  installPack("/p", entries);
  P::openPack(str("/p"));
  // Reading entry 5 leaves the stream beyond entry 3, and the stream is only read forwards.
  ASSERT_NE(P::readPackEntry(5), nullptr);
  // Held here so that the old stream's address cannot be reused.
  java_io_InputStream* first = P::s_packStream;
  EXPECT_EQ(contents(P::readPackEntry(3)), sequence(10, 3));
  EXPECT_NE(P::s_packStream, first);
  java_io_InputStream* second = P::s_packStream;
  // Entry 4 follows entry 3, so the reader goes on with the stream it has.
  EXPECT_EQ(contents(P::readPackEntry(4)), sequence(10, 4));
  EXPECT_EQ(P::s_packStream, second);

  // Closed: the same pack name does nothing; the next seek reopens.
  P::closePack();
  // Closing drops the stream but keeps the name, which is why opening the same pack again is a
  // no-op and a later seek can still find the file.
  P::openPack(str("/p"));
  EXPECT_EQ(P::s_packStream, nullptr);
  EXPECT_EQ(contents(P::readPackEntry(7)), sequence(10, 7));
}

TEST_F(PackTest, TagsGiveTypeAndCompression) {
  // The two tags lie on either side of the border: 126 is still a plain entry of type 126, while
  // 127 is a compressed entry of type 0.
  installPack("/p", {PackEntrySource::raw({127, 0x5D, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
                     PackEntrySource::raw({126, 1, 2})});
  P::openPack(str("/p"));
  // This is the stored size, 18 bytes less the tag. A seek decodes nothing, so the unpacked size
  // plays no part in it.
  EXPECT_EQ(P::seekPackEntry(0), 17);
  EXPECT_EQ(P::s_packEntryType, 0);
  EXPECT_EQ(P::s_packCompressed, 1);
  EXPECT_EQ(P::seekPackEntry(1), 2);
  EXPECT_EQ(P::s_packEntryType, 126);
  EXPECT_EQ(P::s_packCompressed, 0);
}

TEST_F(PackTest, SerialisedArraysPlainAndCompressed) {
  // In the kind byte the low digit picks the array class (0 byte, 1 short, 2 int, 3 Object), the
  // high digit the stored element width (0 for 8 bits, 1 for 16, 2 for 32), and adding 8 makes the
  // count 16-bit instead of 8-bit. Numbers are stored low byte first and sign-extended: in the
  // first case 12 03 01 00 FF FF 00 80 is three 16-bit values, 1, -1 and -32768, put into an
  // int[].
  struct Case {
    const char* what;
    Bytes stored;
    jint classId;
    std::vector<int32_t> values;
  };
  const Case cases[] = {
      {"kind 0x12: 16-bit values widened into int[]", {0x12, 3, 0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80},
       kClass_IntArray, {1, -1, -32768}},
      {"kind 0x02: signed bytes into int[]", {0x02, 3, 0x7F, 0x80, 0xFF}, kClass_IntArray, {127, -128, -1}},
      {"kind 0x0A: 16-bit count", {0x0A, 0x02, 0x00, 5, 6}, kClass_IntArray, {5, 6}},
      {"kind 0x22: 32-bit ints", {0x22, 1, 0x78, 0x56, 0x34, 0x12}, kClass_IntArray, {0x12345678}},
      {"kind 0x00: byte[]", {0x00, 2, 0x80, 0x01}, kClass_ByteArray, {-128, 1}},
      {"kind 0x01: short[] of bytes", {0x01, 2, 0xFF, 0x05}, kClass_ShortArray, {-1, 5}},
      {"kind 0x11: short[] of 16-bit values", {0x11, 1, 0x34, 0x12}, kClass_ShortArray, {0x1234}},
      {"kind 0x08: empty, 16-bit count", {0x08, 0, 0}, kClass_ByteArray, {}},
  };
  std::vector<PackEntrySource> entries;
  // Each case goes in twice, plain at an even index and compressed at the odd one after it, so i /
  // 2 below leads back to the case.
  for (const Case& c : cases) {
    entries.push_back(PackEntrySource::plain(c.stored));
    entries.push_back(PackEntrySource::compressed(c.stored));
  }
  // Object[] (kind 3) of a byte[] and an int[], from the kit's writer.
  entries.push_back(PackEntrySource::plain(writeSerialArray(
      SerialArray::objects({SerialArray::bytes({7}), SerialArray::ints({16, -70000}), SerialArray::objects({})}))));
  installPack("/p", entries);
  P::openPack(str("/p"));
  // The last entry is the nested array, which has no row in the table and is checked on its own.
  for (size_t i = 0; i < entries.size() - 1; ++i) {
    const Case& c = cases[i / 2];
    Array* a = P::readPackArray(jint(i));
    ASSERT_NE(a, nullptr) << c.what;
    EXPECT_EQ(a->classId(), c.classId) << c.what;
    EXPECT_EQ(elementsOf(a), c.values) << c.what << (i % 2 ? " (compressed)" : "");
  }
  auto* nested = static_cast<ObjectArray*>(P::readPackArray(jint(entries.size() - 1)));
  ASSERT_NE(nested, nullptr);
  ASSERT_EQ(nested->classId(), kClass_ObjectArray);
  ASSERT_EQ(nested->m_length, 3);
  EXPECT_EQ(elementsOf(static_cast<Array*>(nested->get(0))), std::vector<int32_t>{7});
  EXPECT_EQ(elementsOf(static_cast<Array*>(nested->get(1))), (std::vector<int32_t>{16, -70000}));
  EXPECT_EQ(static_cast<Array*>(nested->get(2))->m_length, 0);
  EXPECT_EQ(getPendingException(), nullptr);
}

TEST_F(PackTest, DamagedArraysFailWithoutReadingIntoTheNextEntry) {
  Bytes deep;
  // Twenty Object[] of one element each, wrapped round an empty byte[]. The data are complete, so
  // depth is the only reason to refuse them.
  for (int i = 0; i < 20; ++i) deep.insert(deep.end(), {0x03, 1});
  deep.insert(deep.end(), {0x00, 0});
  installPack("/p", {PackEntrySource::plain({0x02, 5, 1, 2}),  // 3 elements missing
                     PackEntrySource::plain({0x12, 1, 0x10, 0x00}),
                     PackEntrySource::plain({0x0F}),  // Object[] whose count is missing
                     PackEntrySource::plain(deep), PackEntrySource::empty()});
  P::openPack(str("/p"));
  // The array claims five elements and its entry holds two. The next entry follows directly in the
  // file, so a reader not bounded by the entry would take that entry's tag and data as the missing
  // three.
  EXPECT_EQ(P::readPackArray(0), nullptr);
  EXPECT_TRUE(log.contains("cGame::readArray: the data end inside an array"));
  EXPECT_EQ(elementsOf(P::readPackArray(1)), std::vector<int32_t>{16});
  EXPECT_EQ(P::readPackArray(2), nullptr);
  // Cleared so that the next check cannot be met by a message from the entries above.
  log.clear();
  EXPECT_EQ(P::readPackArray(3), nullptr);
  EXPECT_TRUE(log.contains("arrays nested too deep"));
  // An empty entry lacks even a kind byte, so as an array it is null, although readPackEntry gives
  // a zero-length array for such an entry.
  EXPECT_EQ(P::readPackArray(4), nullptr);
  EXPECT_EQ(getPendingException(), nullptr);
}

TEST_F(PackTest, StringTableLeavesThePackPositionAlone) {
  const Bytes e0 = sequence(30, 1), e1 = sequence(50, 2);
  installPack("/p", {PackEntrySource::plain(e0), PackEntrySource::plain(e1)}, {0},
              {{"soundtypes", writeStringTable({"audio/midi", "audio/x-wav", "aud\xC3\xA9"})},
               {"short", {3, 2, 'a', 'b', 5, 'x'}}});
  P::openPack(str("/p"));
  EXPECT_EQ(contents(P::readPackEntry(0)), e0);
  // The table comes from another file while the pack stream stays open. Were the position to move
  // without that stream, the read of entry 1 would land on the wrong bytes.
  const jint position = P::s_packPosition;
  P::loadStringTable(str("/soundtypes"));
  EXPECT_EQ(P::s_packPosition, position);
  EXPECT_EQ(contents(P::readPackEntry(1)), e1);

  EXPECT_EQ(text(P::getTableString(0)), "audio/midi");
  // The two bytes C3 A9 become one character, which shows that the bytes are decoded and not
  // copied one to one.
  EXPECT_EQ(String::toUnits(P::getTableString(2)), u"aud\u00e9");  // UTF-8, pool string 45
  // Indexes outside 0 to 2 give the empty text, not null.
  EXPECT_EQ(text(P::getTableString(3)), "");
  EXPECT_EQ(text(P::getTableString(-1)), "");
  // Loaded once.
  ObjectArray* table = P::s_stringTable;
  // A table is already present, so this name is ignored and the pointer stays the same.
  P::loadStringTable(str("/short"));
  EXPECT_EQ(P::s_stringTable, table);

  // A table cut short keeps what was whole.
  P::s_stringTable = nullptr;
  P::loadStringTable(str("/short"));
  // The file announces three strings: "ab" is whole, but entry 1 claims five bytes and only one is
  // left.
  EXPECT_TRUE(log.contains("is cut short at entry 1"));
  EXPECT_EQ(text(P::getTableString(0)), "ab");
  EXPECT_EQ(text(P::getTableString(1)), "");
  EXPECT_EQ(getPendingException(), nullptr);
}

TEST_F(PackTest, BadHeadersLeaveNoPackOpen) {
  // Low byte first, so -1 becomes FF FF, the negative total used below.
  auto u16 = [](int v) { return Bytes{uint8_t(v), uint8_t(v >> 8)}; };
  auto cat = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  // Right for one entry in one part: the header takes 6 + 8 = 14 bytes, and both offsets point
  // just behind it to an entry of no bytes. Cases that use it therefore fail for the field they
  // change; with a total of 2 it is itself too short, as three offsets are needed.
  const Bytes offsets = {14, 0, 0, 0, 14, 0, 0, 0};
  const struct {
    const char* what;
    Bytes file;
  } cases[] = {
      {"empty file", {}},
      {"negative total", cat({u16(-1), u16(1), u16(0), offsets})},
      {"no parts", cat({u16(1), u16(0)})},
      {"first part not at 0", cat({u16(1), u16(1), u16(1), offsets})},
      {"falling part table", cat({u16(5), u16(3), u16(0), u16(3), u16(2)})},
      {"part beyond the total", cat({u16(2), u16(2), u16(0), u16(3)})},
      {"offsets cut short", cat({u16(2), u16(1), u16(0), offsets})},
      {"part table cut short", cat({u16(2), u16(4), u16(0)})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs its own archive, so the runtime is taken down and set up again before the
    // install.
    TearDown();
    SetUp();
    log.clear();
    install({{"p", c.file}});
    P::openPack(str("/p"));
    EXPECT_TRUE(log.contains("is not a valid pack"));
    // Unlike a closed pack, a refused one leaves no name behind, so the seek below has nothing to
    // reopen and returns -1.
    EXPECT_EQ(P::s_packName, nullptr);
    EXPECT_EQ(P::s_packStream, nullptr);
    EXPECT_EQ(P::seekPackEntry(0), -1);
    EXPECT_EQ(P::readPackEntry(0), nullptr);
    EXPECT_EQ(getPendingException(), nullptr);
  }
  log.clear();
  P::openPack(str("/missing"));
  EXPECT_TRUE(log.contains("cGame::openPack: no pack \"/missing\""));
  EXPECT_EQ(P::readPackArray(0), nullptr);
}

TEST_F(PackTest, BadEntriesFailAloneAndTheRestStillRead) {
  auto u16 = [](int v) { return Bytes{uint8_t(v), uint8_t(v >> 8)}; };
  auto u32 = [](uint32_t v) { return Bytes{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; };
  // 4 entries, one part: header 6 bytes, 5 offsets, data from 26.
  Bytes file;
  // The file ends at 32. Entry 0 spans 26 to 30, entry 1 runs from 30 back to 28, entry 2 starts
  // inside at 28 but ends at 5000, and entry 3 starts at 5000, so each bad entry breaks a
  // different rule.
  for (const Bytes& b : {u16(4), u16(1), u16(0), u32(26), u32(30), u32(28), u32(5000), u32(5010)})
    file.insert(file.end(), b.begin(), b.end());
  file.insert(file.end(), {0, 'a', 'b', 'c', 0, 'x'});
  // A pack of two parts whose part file is missing.
  std::vector<ArchiveEntry> two =
      writePack("/q", {PackEntrySource::plain({1}), PackEntrySource::plain({2})}, {0, 1});
  // Drops the second part's file, which writePack puts last.
  two.pop_back();
  two.push_back({"p", file});
  install(two);

  P::openPack(str("/p"));
  EXPECT_EQ(P::seekPackEntry(-1), -1);
  // There are five offsets for four entries, so number 4 has a slot in the table but is no entry.
  EXPECT_EQ(P::seekPackEntry(4), -1);
  EXPECT_TRUE(log.contains("entry 4 is outside pack \"/p\" of 4 entries"));
  EXPECT_EQ(P::readPackEntry(1), nullptr);  // offsets run backwards
  EXPECT_TRUE(log.contains("has bad offsets (30, 28)"));
  EXPECT_EQ(P::readPackEntry(2), nullptr);  // ends past the file
  EXPECT_TRUE(log.contains("runs past the end of its file"));
  EXPECT_EQ(P::readPackEntry(3), nullptr);  // starts past the file
  EXPECT_TRUE(log.contains("lies past the end of its part file"));
  // The good entry is read last to show that the four failures did not spoil the open pack.
  EXPECT_EQ(contents(P::readPackEntry(0)), (Bytes{'a', 'b', 'c'}));

  log.clear();
  P::openPack(str("/q"));
  EXPECT_EQ(P::readPackEntry(1), nullptr);
  EXPECT_TRUE(log.contains("part 1 of pack \"/q\" does not open"));
  // A part that fails to open must not stop a return to part 0, and asking for the missing part
  // again must fail again.
  EXPECT_EQ(contents(P::readPackEntry(0)), Bytes{1});
  EXPECT_EQ(P::readPackEntry(1), nullptr);
  EXPECT_EQ(getPendingException(), nullptr);
}

TEST_F(PackTest, LzmaEntriesDecodeToTheirInputExactly) {
  std::vector<Bytes> inputs;
  // Zero must decode to a zero-length array rather than null, and the larger sizes make the
  // decoder run over long outputs.
  for (size_t n : {size_t(0), size_t(1), size_t(100), size_t(5000), size_t(70000), size_t(300000)}) {
    inputs.push_back(textBytes(n));
    inputs.push_back(imageBytes(n));
    inputs.push_back(randomBytes(n, uint32_t(n)));
  }
  std::vector<PackEntrySource> entries;
  for (size_t i = 0; i < inputs.size(); ++i) {
    LzmaWriterOptions options;
    // Inputs come in threes, so remainder 1 picks the image data of each size; the text and random
    // data keep the default options.
    if (i % 3 == 1) {  // other literal and position settings
      options.lc = 0;
      options.lp = 2;
      options.pb = 0;
    }
    entries.push_back(PackEntrySource::compressed(inputs[i], 0, options));
  }
  installPack("/p", entries);
  P::openPack(str("/p"));
  for (size_t i = 0; i < inputs.size(); ++i) {
    ByteArray* out = P::readPackEntry(jint(i));
    ASSERT_NE(out, nullptr) << "entry " << i;
    EXPECT_EQ(out->m_length, jint(inputs[i].size()));
    // Compared inside EXPECT_TRUE, so a mismatch prints the entry number and not up to 300000
    // bytes.
    EXPECT_TRUE(contents(out) == inputs[i]) << "entry " << i;
    // The decoder's working state is static and must be released after every entry, including the
    // empty ones.
    EXPECT_EQ(P::s_lzmaInput, nullptr);
    EXPECT_EQ(P::s_lzmaProbs, nullptr);
  }
}

TEST_F(PackTest, DamagedLzmaEntriesFailCleanly) {
  const Bytes input = textBytes(20000);
  // In the stored form the tag is byte 0, the properties byte is 1, the dictionary size is 2 to 5,
  // the unpacked size is 6 to 13, and the coded data start at 14.
  const Bytes good = encodePackEntry(PackEntrySource::compressed(input));
  auto changed = [&](size_t at, uint8_t value) {
    Bytes b = good;
    b[at] = value;
    return b;
  };
  Bytes huge = good;  // unpacked size above the limit
  // The low size bytes become 01 00 00 02, which is 0x02000001, one byte more than 32 MiB.
  huge[1 + 5] = 0x01;
  huge[1 + 6] = 0x00;
  huge[1 + 7] = 0x00;
  huge[1 + 8] = 0x02;
  // The header survives the cut and still promises 20000 bytes.
  const Bytes cut(good.begin(), good.begin() + long(good.size() / 2));
  Bytes longer = good;  // claims more output than the data hold
  // 25000 is 0x61A8, so the two low bytes A8 and 61 are enough; the higher size bytes are already
  // zero.
  longer[1 + 5] = uint8_t(input.size() + 5000);
  longer[1 + 6] = uint8_t((input.size() + 5000) >> 8);
  // The properties byte packs lc, lp and pb as (pb * 5 + lp) * 9 + lc, with a largest value of
  // 224, so 225 is the first one that is out of range.
  const struct {
    const char* what;
    Bytes stored;
  } cases[] = {
      {"properties byte 225", changed(1, 225)},
      {"unpacked size beyond reason", huge},
      {"stream cut in half", cut},
      {"output longer than the data", longer},
      {"no room for the header", Bytes{127, 0x5D, 0, 0}},
  };
  std::vector<PackEntrySource> entries;
  for (const auto& c : cases) entries.push_back(PackEntrySource::raw(c.stored));
  // A sound entry after the damaged ones shows that the reader still finds its way.
  entries.push_back(PackEntrySource::plain({9, 8, 7}));
  installPack("/p", entries);
  P::openPack(str("/p"));
  for (size_t i = 0; i < std::size(cases); ++i) {
    log.clear();
    EXPECT_EQ(P::readPackEntry(jint(i)), nullptr) << cases[i].what;
    EXPECT_TRUE(log.contains("cGame::lzmaDecode") || log.contains("cGame::readLzmaEntry")) << cases[i].what;
    EXPECT_EQ(getPendingException(), nullptr);
  }
  EXPECT_EQ(contents(P::readPackEntry(jint(std::size(cases)))), (Bytes{9, 8, 7}));

  // Bytes flipped anywhere in the data: a failure, or exactly the size.
  std::vector<PackEntrySource> flipped;
  std::mt19937 rng(11);
  for (int i = 0; i < 40; ++i) {
    Bytes b = good;
    // Starting at 14 spares the tag and header, and XOR with 1 to 255 cannot leave the byte as it
    // was.
    b[14 + rng() % (b.size() - 14)] ^= uint8_t(1 + rng() % 255);
    flipped.push_back(PackEntrySource::raw(b));
  }
  TearDown();
  SetUp();
  installPack("/f", flipped);
  P::openPack(str("/f"));
  for (int i = 0; i < 40; ++i) {
    ByteArray* out = P::readPackEntry(i);
    // The format carries no checksum, so a flipped byte may still decode to wrong bytes. Only the
    // length can be required here.
    if (out) {
      EXPECT_EQ(out->m_length, jint(input.size()));
    }
    EXPECT_EQ(getPendingException(), nullptr);
  }
}

TEST_F(PackTest, ReadersReportWhatTheyReallyRead) {
  installPack("/p", {PackEntrySource::plain(sequence(20, 4))});
  P::openPack(str("/p"));
  ASSERT_EQ(P::seekPackEntry(0), 20);
  const jint start = P::s_packPosition;
  ByteArray* buffer = ByteArray::create(64);
  // Asks for 64 bytes where 20 remain; the result and the position count the 20 delivered, not the
  // request.
  EXPECT_EQ(P::readPackBytes(buffer, 0, 64), 20);
  EXPECT_EQ(P::s_packPosition, start + 20);
  // At the end a block read reports 0 and a single-byte read reports -1, and neither moves the
  // position.
  EXPECT_EQ(P::readPackBytes(buffer, 0, 8), 0);
  EXPECT_EQ(P::readPackByte(), -1);
  EXPECT_EQ(P::s_packPosition, start + 20);

  auto* in = newObject<java_io_ByteArrayInputStream>(java_io_ByteArrayInputStream::kClassId);
  in->init(byteArray({1, 2, 3, 4, 5}));
  // The counter is a running total that the readers add to, so it is set to zero before measuring.
  P::s_streamBytesRead = 0;
  EXPECT_EQ(P::readStreamFully(in, buffer, 10, 10), 5);
  EXPECT_EQ(P::s_streamBytesRead, 5);
  // Reaching the end gives -1 and is not counted as a byte.
  EXPECT_EQ(P::readStreamByte(in), -1);
  EXPECT_EQ(P::s_streamBytesRead, 5);
  in->init(byteArray({0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(P::readStreamShort(in), 0x1234);
  // Four FF bytes are the number -1, so here -1 is a value and not a sign of the end.
  EXPECT_EQ(P::readStreamInt(in), -1);
  EXPECT_EQ(getPendingException(), nullptr);
}

namespace {

// Records the order of the reader's callbacks, which a test compares as a whole.
std::vector<std::string> g_calls;
Bytes g_textBytes;

void fakeUnload() { g_calls.push_back("unload"); }
// Reads until the stream says it is at its end, so a stream that ran on past the entry would show
// up as extra bytes in g_textBytes.
jint fakeLoad(java_io_InputStream* in) {
  g_calls.push_back("load");
  g_textBytes.clear();
  for (jint c; (c = cGamePacks::readStreamByte(in)) >= 0;) g_textBytes.push_back(uint8_t(c));
  return jint(g_textBytes.size());
}
void fakeCache() { g_calls.push_back("cache"); }
const cGamePacks::TextPackReader kFakeReader = {fakeUnload, fakeLoad, fakeCache};

}  // namespace

TEST_F(PackTest, TextPackFromPlainAndCompressedEntries) {
  const Bytes plainText = textBytes(300), packedText = textBytes(2000);
  installPack("/text_en", {PackEntrySource::plain(plainText), PackEntrySource::compressed(packedText),
                           PackEntrySource::plain({1})});
  // The text-pack code installs its reader at class registration; each
  // runtime's registration installs it again.
  P::setTextPackReader(nullptr);
  // With no reader set the load must log and return instead of calling through a null pointer.
  P::loadTextPackFromPack(str("/text_en"), 0);
  EXPECT_TRUE(log.contains("no text-pack reader"));

  P::setTextPackReader(&kFakeReader);
  g_calls.clear();
  P::loadTextPackFromPack(str("/text_en"), 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"unload", "load", "cache"}));
  EXPECT_EQ(g_textBytes, plainText);  // the entry's bytes only
  // Loading text closes the pack stream behind it; the pack name stays, so a later read can reopen
  // it.
  EXPECT_EQ(P::s_packStream, nullptr);
  g_calls.clear();
  // A compressed entry reaches the reader already unpacked, through the same three calls in the
  // same order.
  P::loadTextPackFromPack(str("/text_en"), 1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"unload", "load", "cache"}));
  EXPECT_EQ(g_textBytes, packedText);
  // The pack stays usable afterwards.
  EXPECT_EQ(contents(P::readPackEntry(2)), Bytes{1});
  // Takes the fakes out again so that they are not called after this test.
  P::setTextPackReader(nullptr);
}

TEST_F(PackTest, ArrayPairFillsTheCosineTable) {
  installPack("/maths", {PackEntrySource::plain(writeSerialArray(SerialArray::ints({256, 255, 251}))),
                         PackEntrySource::plain(writeSerialArray(SerialArray::shorts({1, 2})))});
  // The first index fills the cosine table and the second fills s_packArrayB; the pack is closed
  // afterwards.
  P::loadPackArrayPair(str("/maths"), 0, 1);
  ASSERT_NE(cGameMaths::s_cosTable, nullptr);
  EXPECT_EQ(elementsOf(cGameMaths::s_cosTable), (std::vector<int32_t>{256, 255, 251}));
  EXPECT_EQ(elementsOf(static_cast<Array*>(P::s_packArrayB)), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(P::s_packStream, nullptr);
  // Only an int[] serves as the cosine table; a negative index stores null.
  P::loadPackArrayPair(str("/maths"), 1, -1);
  // The refused entry is a short[]. The old table is replaced by null, not kept.
  EXPECT_EQ(cGameMaths::s_cosTable, nullptr);
  EXPECT_TRUE(log.contains("entry 1 is not an int[] table"));
  EXPECT_EQ(P::s_packArrayB, nullptr);
  cGameMaths::s_cosTable = nullptr;
}

TEST_F(PackTest, PackSoundGoesToItsSlotWithItsType) {
  installPack("/sounds", {PackEntrySource::plain({1}), PackEntrySource::compressed(textBytes(500), 2)});
  // Not ready yet: nothing is opened.
  P::loadPackSound(str("/sounds"), 1, 0);
  // The missing name proves that the call returned before it opened the pack.
  EXPECT_EQ(P::s_packName, nullptr);
  VXLibPlayerSound::initSound(3);
  ASSERT_TRUE(VXLibPlayerSound::s_soundReady);
  P::loadPackSound(str("/sounds"), 1, 0);
  // A negative index is ignored and leaves the slots as they are.
  P::loadPackSound(str("/sounds"), -1, 0);
  // The sound lands, unpacked, in the slot with its entry's number, and the entry type from the
  // tag becomes the sound type.
  EXPECT_EQ(contents(static_cast<ByteArray*>(VXLibPlayerSound::s_soundData->get(1))), textBytes(500));
  EXPECT_EQ((*VXLibPlayerSound::s_soundTypes)[1], 2);
  EXPECT_EQ(VXLibPlayerSound::s_soundData->get(0), nullptr);
}

TEST_F(PackTest, ReaderStateSurvivesACollection) {
  std::vector<PackEntrySource> entries;
  for (int i = 0; i < 4; ++i) entries.push_back(PackEntrySource::plain(sequence(100, uint8_t(i))));
  // Entries 0 and 1 are in the first part, 2 and 3 in the second, so the reads after the
  // collection need a step back in one part and then a change of part.
  std::vector<ArchiveEntry> files = writePack("/p", entries, {0, 2});
  files.push_back({"t", writeStringTable({"x"})});
  install(files);
  P::openPack(str("/p"));
  P::loadStringTable(str("/t"));
  ASSERT_EQ(P::seekPackEntry(3), 100);
  // The pack name, offsets, stream and string table are held by static fields at this point. A
  // field the collector did not treat as a root would leave the reads below using a freed object.
  app->m_objectManager->gc(4);
  EXPECT_EQ(contents(P::readPackEntry(2)), sequence(100, 2));
  EXPECT_EQ(contents(P::readPackEntry(0)), sequence(100, 0));
  EXPECT_EQ(text(P::getTableString(0)), "x");
}

// Uses no fixture, as the writer works on plain vectors without a runtime.
TEST(PackWriter, RefusesWhatTheReaderCannotRead) {
  // Type 127 on a plain entry would produce the tag that means compressed.
  EXPECT_THROW(encodePackEntry(PackEntrySource::plain({1}, 127)), std::invalid_argument);
  EXPECT_THROW(writePack("/p", {PackEntrySource::empty()}, {1}), std::invalid_argument);
  // A part starting at entry 2 lies beyond a pack of one entry.
  EXPECT_THROW(writePack("/p", {PackEntrySource::empty()}, {0, 2}), std::invalid_argument);
  // The total is a signed 16-bit number, so 0x8000 entries would read back as negative.
  EXPECT_THROW(writePack("/p", std::vector<PackEntrySource>(0x8000, PackEntrySource::empty())), std::invalid_argument);
  EXPECT_THROW(writeSerialArray(SerialArray::shorts({70000})), std::invalid_argument);
  // Width 0 stores each element in one byte, which cannot hold 300.
  EXPECT_THROW(writeSerialArray(SerialArray::ints({300}, 0)), std::invalid_argument);
  // 0x10000 is one more than a 16-bit count can express.
  EXPECT_THROW(writeSerialArray(SerialArray::bytes(std::vector<int32_t>(0x10000, 0))), std::invalid_argument);
  // A string's length and the number of strings take one byte each, so 255 is the most for both.
  EXPECT_THROW(writeStringTable({std::string(256, 'x')}), std::invalid_argument);
  EXPECT_THROW(writeStringTable(std::vector<std::string>(256, "x")), std::invalid_argument);
  // The smallest width that holds the values, and the 16-bit count above
  // 255 elements.
  EXPECT_EQ(writeSerialArray(SerialArray::ints({1, -300})), (Bytes{0x12, 2, 1, 0, 0xD4, 0xFE}));
  // 256 elements are the first count that needs two bytes, so the kind gains the 8 and the count
  // is stored as 00 01.
  const Bytes wide = writeSerialArray(SerialArray::bytes(std::vector<int32_t>(256, 0)));
  EXPECT_EQ(Bytes(wide.begin(), wide.begin() + 3), (Bytes{0x08, 0, 1}));
}
