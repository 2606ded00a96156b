/*
 * Exercises the byte streams of the class library: input and output over arrays, a size-limited
 * window over another stream, data wrappers, the print stream and the default input methods. A
 * test builds a stream over a few known bytes, drives it, then compares the returned counts and
 * the array contents with those bytes. Failures do not arrive as C++ exceptions but as one pending
 * exception, which takePending() returns as a class id and clears, or -1 when there is none. It
 * therefore has to be called after each expected failure, before the next check. End of data, a
 * refused range and a null array are told apart by the returned value, the pending exception and
 * the log.
 */
#include <gtest/gtest.h>

#include <climits>

#include "classlib/system.h"
#include "io_fixture.h"

namespace {

using StreamTest = IoTest;

TEST_F(StreamTest, ByteArrayInputReadsItsRangeThenEnds) {
  ByteArray* buf = bytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 0xFF});
  auto* in = newObject<java_io_ByteArrayInputStream>(java_io_ByteArrayInputStream::kClassId);
  // The end is the smaller of offset plus length and the array length: 2 + 100 is cut to 10, which
  // leaves the eight bytes at 2 to 9.
  in->initRange(buf, 2, 100);
  EXPECT_EQ(in->m_count, 10) << "count is limited to the array";
  EXPECT_EQ(in->available(), 8);
  EXPECT_TRUE(in->markSupported());
  EXPECT_EQ(in->read(), 2);
  // The mark is at position 3, after one byte was read. Its argument of 0 does not limit it: seven
  // more bytes are read and reset() still comes back here.
  in->mark(0);
  ByteArray* dst = ByteArray::create(16);
  // Twelve bytes are asked for and seven remain, so the bytes 3 to 9 of the array land in dst[4]
  // to dst[10]. The last is 0xFF, which must arrive as data and not be taken for the end.
  EXPECT_EQ(in->readRange(dst, 4, 16 - 4), 7);
  EXPECT_EQ(contents(dst)[4], 3);
  EXPECT_EQ(contents(dst)[10], 0xFF);
  EXPECT_EQ(in->read(), -1);
  EXPECT_EQ(in->readRange(dst, 0, 4), -1);
  // At the end skip() reports 0, where the reads report -1.
  EXPECT_EQ(in->skip(5), 0);
  in->reset();
  EXPECT_EQ(in->read(), 3) << "reset returns to the mark";
  EXPECT_EQ(in->skip(-4), 0);
  // One byte was read after the reset, so the position is 4 and six bytes remain. The negative
  // skip before it must not have moved back.
  EXPECT_EQ(in->skip(1000), 6);
  EXPECT_EQ(in->available(), 0);
  EXPECT_EQ(in->readRange(dst, 0, 0), -1) << "the end comes before the length";
  EXPECT_EQ(takePending(), -1);

  // A start before the array is refused and the stream stays empty.
  auto* bad = newObject<java_io_ByteArrayInputStream>(java_io_ByteArrayInputStream::kClassId);
  bad->initRange(buf, -3, 5);
  EXPECT_EQ(takePending(), kClass_java_lang_ArrayIndexOutOfBoundsException);
  EXPECT_EQ(bad->read(), -1);
  EXPECT_EQ(bad->available(), 0);
  // A start past the array reads nothing.
  auto* past = newObject<java_io_ByteArrayInputStream>(java_io_ByteArrayInputStream::kClassId);
  // 12 + INT_MAX does not fit a jint. The end must still come out as 10, not as a wrapped negative
  // number.
  past->initRange(buf, 12, INT_MAX);
  EXPECT_EQ(past->m_count, 10);
  EXPECT_EQ(past->read(), -1);
  EXPECT_EQ(past->readRange(dst, 0, 1), -1);
  EXPECT_EQ(takePending(), -1);
}

// Every read and write checks (off, len) against the array before it
// touches anything.
TEST_F(StreamTest, RangesOutsideTheArrayAreRefusedEverywhere) {
  struct Range {
    jint off, len;
  };
  // The cases are a negative offset, a negative length, 5 + 6 = 11 in an array of ten, one byte at
  // the very end, and two pairs whose sum overflows to a negative number and would pass a plain
  // check of off + len against the length.
  const Range bad[] = {{-1, 1}, {0, -1}, {5, 6}, {10, 1}, {INT_MAX, 2}, {2, INT_MAX}};
  for (const Range& r : bad) {
    SCOPED_TRACE(testing::Message() << "off " << r.off << " len " << r.len);
    // The target is all 9s so that a stray write shows. The source is longer than the target, so a
    // refusal comes from the target's length and not from a lack of data.
    ByteArray* target = bytes({9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
    ByteArray* source = bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});

    java_io_ByteArrayInputStream* in = bais(source);
    // A refused read returns 0, since -1 would mean the end of the stream.
    EXPECT_EQ(in->readRange(target, r.off, r.len), 0);
    EXPECT_EQ(takePending(), kClass_java_lang_ArrayIndexOutOfBoundsException);
    EXPECT_EQ(in->available(), 12) << "nothing was consumed";

    // The window covers the whole source, so cutting a length to it cannot make a bad range good:
    // (2, INT_MAX) cut to 12 still runs past ten.
    EXPECT_EQ(window(bais(source), 12)->readRange(target, r.off, r.len), 0);
    EXPECT_EQ(takePending(), kClass_java_lang_ArrayIndexOutOfBoundsException);

    java_io_DataInputStream* data = dataIn(bais(source));
    EXPECT_EQ(data->readRange(target, r.off, r.len), 0);
    EXPECT_EQ(takePending(), kClass_java_lang_ArrayIndexOutOfBoundsException);
    data->readFullyRange(target, r.off, r.len);
    EXPECT_EQ(takePending(), kClass_java_lang_ArrayIndexOutOfBoundsException);
    // Still 12 after both calls: readFullyRange also checks the range before it reads its first
    // byte.
    EXPECT_EQ(data->available(), 12);
    EXPECT_EQ(contents(target), std::vector<uint8_t>(10, 9));

    java_io_ByteArrayOutputStream* out = baos();
    out->writeRange(target, r.off, r.len);
    EXPECT_EQ(takePending(), kClass_java_lang_ArrayIndexOutOfBoundsException);
    dataOut(out)->writeRange(target, r.off, r.len);
    EXPECT_EQ(takePending(), kClass_java_lang_ArrayIndexOutOfBoundsException);
    auto* print = newObject<java_io_PrintStream>(java_io_PrintStream::kClassId);
    print->init(out);
    // PrintStream drops only IOException and its subclasses, so the index exception has to come
    // through it.
    print->writeRange(target, r.off, r.len);
    EXPECT_EQ(takePending(), kClass_java_lang_ArrayIndexOutOfBoundsException);
    EXPECT_EQ(out->size(), 0);
  }
  // A null array fails the null check (logged) and nothing happens.
  EXPECT_EQ(bais(bytes({1}))->readRange(nullptr, 0, 1), 0);
  baos()->writeRange(nullptr, 0, 1);
  EXPECT_TRUE(log.contains("NullPointer"));
  EXPECT_EQ(takePending(), -1);
}

TEST_F(StreamTest, ResourceWindowEndsAtItsSize) {
  ByteArray* data = bytes({10, 11, 12, 13, 14, 15, 16, 17});
  java_io_ByteArrayInputStream* inner = bais(data);
  // The window starts where its inner stream stands, so skipping two bytes first makes it cover 12
  // to 15.
  EXPECT_EQ(inner->skip(2), 2);
  javax_microedition_io_ResourceInputStream* r = window(inner, 4);
  EXPECT_EQ(r->available(), 4);
  EXPECT_EQ(r->read(), 12);
  ByteArray* dst = ByteArray::create(8);
  // One of the four bytes is used, so 8 is cut to 3 and dst receives 13, 14 and 15.
  EXPECT_EQ(r->readRange(dst, 0, 8), 3) << "a read is cut to the window";
  EXPECT_EQ(contents(dst)[2], 15);
  EXPECT_EQ(r->available(), 0);
  EXPECT_EQ(r->read(), -1);
  EXPECT_EQ(inner->available(), 2) << "read() at the end reads nothing";
  // The two reads differ at the window's own end: read() returns -1 quietly, while readRange
  // returns 0 and leaves an exception pending.
  EXPECT_EQ(r->readRange(dst, 0, 8), 0);
  EXPECT_EQ(takePending(), kClass_java_io_EOFException) << "readRange raises at the end of its window";

  // skip is cut to the window; mark, reset and markSupported pass inward.
  javax_microedition_io_ResourceInputStream* s = window(bais(data), 5);
  EXPECT_TRUE(s->markSupported());
  EXPECT_EQ(s->skip(3), 3);
  EXPECT_EQ(s->skip(100), 2);
  EXPECT_EQ(s->available(), 0);
  EXPECT_EQ(s->read(), -1);
  EXPECT_EQ(window(bais(data), -3)->available(), 0) << "a negative size is an empty window";
}

TEST_F(StreamTest, ResourceWindowLongerThanItsStreamEndsWithTheStream) {
  // The inner stream holds 3 bytes, the window claims 10: reading stops
  // with the data instead of waiting for bytes that never come.
  javax_microedition_io_ResourceInputStream* r = window(bais(bytes({1, 2, 3})), 10);
  ByteArray* dst = ByteArray::create(16);
  EXPECT_EQ(r->readRange(dst, 0, 16), 3);
  // After the first read the window still counts seven bytes. The -1 from the inner stream must
  // clear that count, or available() would go on promising them.
  EXPECT_EQ(r->readRange(dst, 0, 16), -1) << "the inner end ends the window";
  EXPECT_EQ(r->available(), 0);
  EXPECT_EQ(r->read(), -1);
  EXPECT_EQ(takePending(), -1);

  javax_microedition_io_ResourceInputStream* bytewise = window(bais(bytes({7, 8})), 10);
  EXPECT_EQ(bytewise->read(), 7);
  EXPECT_EQ(bytewise->read(), 8);
  EXPECT_EQ(bytewise->read(), -1);
  EXPECT_EQ(bytewise->available(), 0);

  // readFully over it ends with EOFException, not a hang.
  java_io_DataInputStream* data = dataIn(window(bais(bytes({1, 2, 3})), 10));
  data->readFullyRange(dst, 0, 10);
  EXPECT_EQ(takePending(), kClass_java_io_EOFException);
}

TEST_F(StreamTest, ByteArrayOutputGrowsAndHandsOutItsBuffer) {
  java_io_ByteArrayOutputStream* out = baos();
  ASSERT_NE(out->m_buf, nullptr);
  EXPECT_EQ(out->m_buf->m_length, 32);
  // The values are 0x100 to 0x120. The last one is the 33rd byte, so it forces the growth from 32
  // to 64, and its low byte is 32.
  for (int i = 0; i < 33; ++i) out->write(0x100 + i);
  EXPECT_EQ(out->m_buf->m_length, 64) << "33 bytes double the buffer";
  EXPECT_EQ(out->size(), 33);
  EXPECT_EQ(written(out)[32], 32) << "the low byte is kept";

  // A range larger than twice the buffer takes exactly what it needs.
  ByteArray* big = ByteArray::create(200);
  // 33 + 200 = 233 is more than the doubled 128, so the buffer becomes 233 long and is exactly
  // full, which the toByteArray checks below depend on.
  out->writeRange(big, 0, 200);
  EXPECT_EQ(out->m_buf->m_length, 233);
  out->writeRange(big, 0, 0);
  EXPECT_EQ(out->size(), 233);

  // toByteArray copies unless closed with a full buffer.
  ByteArray* copy = out->toByteArray();
  EXPECT_NE(copy, out->m_buf);
  EXPECT_EQ(copy->m_length, 233);
  out->close();
  // Both conditions are needed. The copy above was made from a full but open stream, and after one
  // more write the stream is closed but its buffer has room again, so a copy is made once more.
  EXPECT_EQ(out->toByteArray(), out->m_buf);
  out->write(1);
  EXPECT_EQ(out->size(), 234) << "closing does not stop writes";
  EXPECT_NE(out->toByteArray(), out->m_buf);

  out->reset();
  EXPECT_EQ(out->size(), 0);
  // Each byte becomes one character of the same value: 0xE9 gives U+00E9 and is not decoded as
  // UTF-8.
  out->writeRange(bytes({'h', 0xE9, 'l'}), 0, 3);
  EXPECT_EQ(u(out->toString()), u"h\u00e9l");

  auto* negative = newObject<java_io_ByteArrayOutputStream>(java_io_ByteArrayOutputStream::kClassId);
  negative->initWithSize(-1);
  EXPECT_EQ(takePending(), kClass_java_lang_IllegalArgumentException);
  // Doubling an empty buffer gives nothing, so growth has to use the size needed.
  negative->write(5);
  EXPECT_EQ(written(negative), v({5})) << "an empty buffer still grows";
}

TEST_F(StreamTest, PrintStreamWritesTextAndDropsIOExceptions) {
  java_io_ByteArrayOutputStream* out = baos();
  auto* p = newObject<java_io_PrintStream>(java_io_PrintStream::kClassId);
  p->init(out);
  // Characters are written as their low byte: U+0141 becomes 0x41, U+0142 becomes 0x42 and 0x179
  // becomes 0x79.
  p->printString(wide(u"a\u0141"));
  p->printChar(u'\u0142');
  p->printBoolean(1);
  p->printlnBoolean(0);
  p->printInt(-42);
  p->printLong(INT64_MIN);
  p->println();
  p->printlnString(nullptr);
  p->printObject(str("o"));
  CharArray* chars = CharArray::create(2);
  (*chars)[0] = 'x';
  (*chars)[1] = 0x179;
  p->printChars(chars);
  p->printlnInt(7);
  // The literal is split after \x79 because a hex escape takes in every hex digit that follows,
  // and the 7 would join it.
  EXPECT_EQ(u(out->toString()), a("a\x41\x42truefalse\n-42-9223372036854775808\nnull\nox\x79" "7\n"));
  EXPECT_EQ(takePending(), -1);

  // IOException and its subclasses are dropped at every write; the print
  // goes on.
  auto* failing = FailingOutput<java_io_EOFException>::make(2);
  p = newObject<java_io_PrintStream>(java_io_PrintStream::kClassId);
  p->init(failing);
  CharArray* four = CharArray::create(4);
  for (jint i = 0; i < 4; ++i) (*four)[i] = jchar('a' + i);
  // Two bytes are accepted; 'c', 'd' and the later "5\n" are lost without the caller noticing.
  p->printChars(four);
  p->printlnInt(5);
  p->close();
  EXPECT_EQ(takePending(), -1);
  EXPECT_EQ(FailingOutput<java_io_EOFException>::s_written, v({'a', 'b'}));
  EXPECT_EQ(FailingOutput<java_io_EOFException>::s_closes, 1);

  // Anything else stays pending and ends the print.
  auto* broken = FailingOutput<java_lang_ArrayStoreException>::make(1);
  p = newObject<java_io_PrintStream>(java_io_PrintStream::kClassId);
  p->init(broken);
  p->printChars(four);
  EXPECT_EQ(takePending(), kClass_java_lang_ArrayStoreException);
  EXPECT_EQ(FailingOutput<java_lang_ArrayStoreException>::s_written, v({'a'}));
}

TEST_F(StreamTest, SystemOutDiscardsEverything) {
  java_lang_System::clinit();
  auto* out = static_cast<java_io_PrintStream*>(java_lang_System::s_out);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(java_lang_System::s_err, out);
  EXPECT_EQ(out->m_out->classId(), kClass_java_io_ConsoleOutputStream);
  // Clears what the set-up logged, so that the empty log at the end speaks only for the prints.
  log.clear();
  testing::internal::CaptureStdout();
  out->printBoolean(1);
  out->printlnString(str("text"));
  out->printlnObject(out);
  out->writeArray(ByteArray::create(1500));
  out->m_out->writeRange(ByteArray::create(4), 0, 4);
  out->flush();
  out->close();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(takePending(), -1);
  java_lang_System::clearStatics();
}

// An input stream with only read(): the default slots work through it.
class CountingInput : public java_io_InputStream {
 public:
  // The count is lowered even at the end, so it turns negative after a -1: 3 gives three bytes,
  // then -1, and leaves m_left at -1. It is set anew before the next use.
  jint read() override { return m_left-- > 0 ? 0x41 : -1; }
  jint m_left;
};

TEST_F(StreamTest, DefaultInputSlotsStopAtTheEnd) {
  // The object carries the class id of the base class, while virtual calls still reach the read()
  // above.
  auto* in = newObject<CountingInput>(kClass_java_io_InputStream);
  in->m_left = 3;
  ByteArray* dst = bytes({0, 0, 0, 0, 0});
  EXPECT_EQ(in->readArray(dst), 3) << "the count read, not the length asked";
  EXPECT_EQ(contents(dst), v({0x41, 0x41, 0x41, 0, 0}));
  // When the very first read() meets the end the result is -1, not a count of 0.
  EXPECT_EQ(in->readRange(dst, 0, 5), -1);
  in->m_left = 4;
  EXPECT_EQ(in->skip(10), 4);
  EXPECT_EQ(in->available(), 0);
  EXPECT_FALSE(in->markSupported());
  in->mark(1);
  in->reset();
  EXPECT_EQ(takePending(), -1) << "the default reset raises nothing";
}

}  // namespace
