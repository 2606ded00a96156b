/*
 * Drives the data input and output streams over in-memory byte arrays and compares exact bytes,
 * values and pending exceptions. Input goes from a byte list through a byte-array stream into the
 * reader, and output is collected in a byte-array stream whose contents are compared or read back.
 * Errors are left pending rather than thrown as C++ exceptions, so a test takes the pending one
 * after the call, with -1 for none. Two special streams, one raising on read and one failing after
 * a byte budget, show where a reader or writer stops.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "io_fixture.h"

namespace {

using DataTest = IoTest;

TEST_F(DataTest, TypedReadersAreBigEndian) {
  struct Case {
    const char* what;
    std::initializer_list<int> in;
    // Widening each result to jlong lets one table hold all the readers; signed results keep their
    // sign, so readByte of 0xFF is -1 while readUnsignedByte gives 255.
    std::function<jlong(java_io_DataInputStream*)> read;
    jlong expected;
  };
  // The readLong bytes have a low half of all ones. If that half were sign-extended when joined,
  // it would spoil the high half 0x80000001.
  const Case cases[] = {
      {"readInt", {0x12, 0x34, 0x56, 0x78}, [](auto* d) { return d->readInt(); }, 0x12345678},
      {"readInt negative", {0xFF, 0xFF, 0xFF, 0xFE}, [](auto* d) { return d->readInt(); }, -2},
      {"readByte", {0xFF}, [](auto* d) { return d->readByte(); }, -1},
      {"readUnsignedByte", {0xFF}, [](auto* d) { return d->readUnsignedByte(); }, 255},
      {"readShort", {0x80, 0x00}, [](auto* d) { return d->readShort(); }, -32768},
      {"readUnsignedShort", {0x80, 0x01}, [](auto* d) { return d->readUnsignedShort(); }, 0x8001},
      {"readChar", {0xE9, 0x01}, [](auto* d) { return d->readChar(); }, 0xE901},
      {"readBoolean 0", {0x00}, [](auto* d) { return d->readBoolean(); }, 0},
      {"readBoolean 2", {0x02}, [](auto* d) { return d->readBoolean(); }, 1},
      {"readLong",
       {0x80, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF},
       [](auto* d) { return d->readLong(); },
       jlong(0x80000001FFFFFFFFull)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    java_io_DataInputStream* d = dataIn(c.in);
    EXPECT_EQ(c.read(d), c.expected);
    EXPECT_EQ(takePending(), -1);
    // Nothing left over means the reader consumed exactly the width of its type.
    EXPECT_EQ(d->available(), 0);
  }
}

TEST_F(DataTest, ReadersRaiseEOFExceptionAfterReadingEverything) {
  // One byte short of an int: the result is 0, not a value built from the three bytes that were
  // there.
  java_io_DataInputStream* d = dataIn({1, 2, 3});
  EXPECT_EQ(d->readInt(), 0);
  EXPECT_EQ(takePending(), kClass_java_io_EOFException);
  EXPECT_EQ(d->available(), 0) << "all four reads were made before the test";

  const std::function<void(java_io_DataInputStream*)> readers[] = {
      [](auto* s) { s->readBoolean(); }, [](auto* s) { s->readByte(); },  [](auto* s) { s->readUnsignedByte(); },
      [](auto* s) { s->readShort(); },   [](auto* s) { s->readChar(); },  [](auto* s) { s->readLong(); },
      [](auto* s) { s->readUTF(); },
  };
  for (const auto& read : readers) {
    read(dataIn({}));
    EXPECT_EQ(takePending(), kClass_java_io_EOFException);
  }
  // readLong with one int present.
  EXPECT_EQ(dataIn({0, 0, 0, 1, 2})->readLong(), 0);
  // The first int was complete, yet the result is 0 and not 1 shifted up by 32 bits.
  EXPECT_EQ(takePending(), kClass_java_io_EOFException);
}

// An inner stream whose read raises IOException, giving `result`.
class RaisingInput : public java_io_InputStream {
 public:
  jint read() override {
    ++m_calls;
    throwNew<java_io_IOException>();
    return m_result;
  }
  jint m_result;
  // Not set by the test, so the expected count of 1 relies on a new object starting at zero.
  jint m_calls;
};

TEST_F(DataTest, ReadersStopAtTheInnerStreamsException) {
  // -1 looks like the end of the stream and 0 like an ordinary byte. Both must end the same way,
  // so the reader has to look at the pending exception and not just at the value.
  for (jint result : {-1, 0}) {
    SCOPED_TRACE(result);
    auto* inner = newObject<RaisingInput>(kClass_java_io_InputStream);
    inner->m_result = result;
    java_io_DataInputStream* d = dataIn(inner);
    EXPECT_EQ(d->readInt(), 0);
    EXPECT_EQ(takePending(), kClass_java_io_IOException) << "not replaced by EOFException";
    EXPECT_EQ(inner->m_calls, 1) << "the reader ends at the first raising read";
    EXPECT_EQ(d->readUTF(), nullptr);
    EXPECT_EQ(takePending(), kClass_java_io_IOException);
  }
}

TEST_F(DataTest, ReadUTFDecodesModifiedUtf8) {
  struct Case {
    std::initializer_list<int> in;
    std::u16string expected;
  };
  // The first two bytes count the encoded bytes, not the characters. C3 A9 decodes as (3 << 6) |
  // 0x29 = 0xE9. Surrogates are encoded one by one in three bytes each, so a pair takes six. In
  // the last case the count of 4 covers 'a', DF BF and 'b', and 'z' stays unread.
  const Case good[] = {
      {{0x00, 0x00}, u""},
      {{0x00, 0x02, 0xC3, 0xA9}, u"\u00e9"},
      {{0x00, 0x02, 0xC0, 0x80}, std::u16string(1, u'\0')},
      {{0x00, 0x01, 0x00}, std::u16string(1, u'\0')},
      {{0x00, 0x03, 0xE2, 0x82, 0xAC}, u"\u20ac"},
      {{0x00, 0x02, 0xC1, 0x81}, u"A"},  // overlong forms are accepted
      {{0x00, 0x06, 0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}, u"\xd83d\xde00"},
      {{0x00, 0x04, 'a', 0xDF, 0xBF, 'b', 'z'}, u"a\u07ffb"},
  };
  for (const Case& c : good) {
    SCOPED_TRACE(testing::PrintToString(std::vector<int>(c.in)));
    java_io_DataInputStream* d = dataIn(c.in);
    String* s = d->readUTF();
    EXPECT_EQ(takePending(), -1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(u(s), c.expected);
  }
  // Four encoded bytes make three units, so the string must be cut to the decoded length.
  EXPECT_EQ(dataIn({0x00, 0x04, 'a', 0xDF, 0xBF, 'b', 'z'})->readUTF()->length(), 3);

  struct Bad {
    std::initializer_list<int> in;
    jint exception;
  };
  // A format error means the counted bytes are present but malformed: a stray continuation byte, a
  // sequence cut by the count, a second byte not of the form 10xxxxxx, or a four-byte lead such as
  // F0. Too few bytes for the count, or for the two count bytes themselves, is an end of file
  // instead.
  const Bad bad[] = {
      {{0x00, 0x01, 0x80}, kClass_java_io_UTFDataFormatException},
      {{0x00, 0x02, 0xE2, 0x82}, kClass_java_io_UTFDataFormatException},  // cut by L
      {{0x00, 0x01, 0xC3}, kClass_java_io_UTFDataFormatException},
      {{0x00, 0x02, 0xC3, 0x41}, kClass_java_io_UTFDataFormatException},
      {{0x00, 0x03, 0xE2, 0x41, 0x80}, kClass_java_io_UTFDataFormatException},
      {{0x00, 0x04, 0xF0, 0x9F, 0x98, 0x80}, kClass_java_io_UTFDataFormatException},
      {{0x00, 0x01, 0xFF}, kClass_java_io_UTFDataFormatException},
      {{0x00, 0x05, 'a', 'b'}, kClass_java_io_EOFException},  // truncated string
      {{0x00}, kClass_java_io_EOFException},
  };
  for (const Bad& c : bad) {
    SCOPED_TRACE(testing::PrintToString(std::vector<int>(c.in)));
    EXPECT_EQ(dataIn(c.in)->readUTF(), nullptr);
    EXPECT_EQ(takePending(), c.exception);
  }
}

TEST_F(DataTest, WriteUTFEncodesAndRoundTrips) {
  struct Case {
    std::u16string text;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {u"", v({0x00, 0x00})},
      {std::u16string(1, u'\0'), v({0x00, 0x02, 0xC0, 0x80})},
      {u"A\u00e9\u20ac", v({0x00, 0x06, 'A', 0xC3, 0xA9, 0xE2, 0x82, 0xAC})},
      {u"\xd83d\xde00", v({0x00, 0x06, 0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80})},
  };
  for (const Case& c : cases) {
    java_io_ByteArrayOutputStream* out = baos();
    dataOut(out)->writeUTF(wide(c.text));
    EXPECT_EQ(takePending(), -1);
    EXPECT_EQ(written(out), c.bytes);
    // Reading the bytes back shows that both sides agree on the format, beyond the fixed bytes
    // above.
    EXPECT_EQ(u(dataIn(bais(out->toByteArray()))->readUTF()), c.text);
  }
}

TEST_F(DataTest, WriteUTFRefusesMoreThan65535Bytes) {
  // 21845 three-byte units are 65535 bytes: the largest that fits.
  std::u16string largest(21845, u'\u20ac');
  java_io_ByteArrayOutputStream* out = baos();
  dataOut(out)->writeUTF(wide(largest));
  EXPECT_EQ(takePending(), -1);
  // 65535 bytes of text plus the two count bytes.
  EXPECT_EQ(out->size(), 65537);
  EXPECT_EQ(u(dataIn(bais(out->toByteArray()))->readUTF()), largest);

  // One byte more cannot be counted in 16 bits: refused, nothing written
  // (a cut count would make the reader lose its place).
  std::u16string tooLong = largest + u"x";
  out->reset();
  dataOut(out)->writeUTF(wide(tooLong));
  EXPECT_EQ(takePending(), kClass_java_io_UTFDataFormatException);
  // The length has to be worked out before the count is written, or two bytes would already be
  // here.
  EXPECT_EQ(out->size(), 0);
  // Here the number of units alone passes the limit, even at one byte each.
  dataOut(out)->writeUTF(wide(std::u16string(70000, u'a')));
  EXPECT_EQ(takePending(), kClass_java_io_UTFDataFormatException);
  EXPECT_EQ(out->size(), 0);
}

TEST_F(DataTest, TypedWritersAreBigEndianAndStopAtTheFirstFailure) {
  java_io_ByteArrayOutputStream* out = baos();
  java_io_DataOutputStream* d = dataOut(out);
  d->writeBoolean(1);
  d->writeBoolean(0);
  // Just the low eight bits go out, so 0x1FF is written as 0xFF.
  d->writeByte(0x1FF);
  d->writeShort(-2);
  d->writeChar(0x20AC);
  d->writeInt(0x12345678);
  d->writeLong(jlong(0x0102030405060708ll));
  // Writes two bytes per unit with no count in front, unlike writeUTF.
  d->writeChars(wide(u"A\u0142"));
  d->writeArray(bytes({0xAA, 0xBB}));
  // Offset 1 and length 1 pick the single byte 2.
  d->writeRange(bytes({1, 2, 3}), 1, 1);
  EXPECT_EQ(takePending(), -1);
  EXPECT_EQ(written(out), v({1, 0, 0xFF, 0xFF, 0xFE, 0x20, 0xAC, 0x12, 0x34, 0x56, 0x78, 1, 2, 3, 4, 5, 6, 7, 8, 0,
                             'A', 0x01, 0x42, 0xAA, 0xBB, 2}));

  // A write after which an exception is pending ends the writer.
  auto* failing = FailingOutput<java_io_IOException>::make(2);
  dataOut(failing)->writeInt(0x01020304);
  EXPECT_EQ(takePending(), kClass_java_io_IOException);
  // The failing stream keeps its bytes in a static list that make clears, so they must be compared
  // before the next stream is made.
  EXPECT_EQ(FailingOutput<java_io_IOException>::s_written, v({1, 2}));
  failing = FailingOutput<java_io_IOException>::make(3);
  dataOut(failing)->writeChars(wide(u"abc"));
  EXPECT_EQ(takePending(), kClass_java_io_IOException);
  // A budget of three runs out between the two bytes of 'b', leaving half a character written.
  EXPECT_EQ(FailingOutput<java_io_IOException>::s_written, v({0, 'a', 0}));
}

TEST_F(DataTest, ReadFullySkipBytesAndPassThroughSlots) {
  java_io_DataInputStream* d = dataIn({1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_TRUE(d->markSupported());
  EXPECT_EQ(d->skipBytes(2), 2);
  // Marked after two bytes were skipped, so reset returns to the byte 3 and not to the start.
  d->mark(10);
  ByteArray* dst = ByteArray::create(4);
  d->readFully(dst);
  EXPECT_EQ(contents(dst), v({3, 4, 5, 6}));
  d->reset();
  EXPECT_EQ(d->read(), 3);
  // After reset and one read, the bytes 4 to 8 remain, so a request for 100 skips 5 and raises
  // nothing.
  EXPECT_EQ(d->skipBytes(100), 5) << "stops when a skip gives nothing";
  d->readFully(dst);
  EXPECT_EQ(takePending(), kClass_java_io_EOFException);
  // At the end of the data, an ordinary array read reports -1 where readFully raises.
  EXPECT_EQ(d->readArray(dst), -1);

  // Over a resource window at its end, readFully ends with the window's
  // own EOFException.
  java_io_DataInputStream* w = dataIn(window(bais(bytes({1, 2, 3})), 2));
  w->readFullyRange(dst, 0, 3);
  EXPECT_EQ(takePending(), kClass_java_io_EOFException);
  // dst held 4 here before, so the 2 shows that bytes read ahead of the failure stay in the array.
  EXPECT_EQ(contents(dst)[1], 2);

  // A stream without a source has ended.
  java_io_DataInputStream* none = dataIn(static_cast<java_io_InputStream*>(nullptr));
  EXPECT_EQ(none->read(), -1);
  EXPECT_EQ(none->readInt(), 0);
  EXPECT_EQ(takePending(), kClass_java_io_EOFException);
  // The missing source is noted in the log, while the caller sees just an ended stream.
  EXPECT_TRUE(log.contains("NullPointer"));
}

}  // namespace
