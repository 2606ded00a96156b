// The byte streams: the two abstract families java_io_InputStream and
// java_io_OutputStream with their slot layouts, the byte-array streams, the
// resource window over an inner stream and the console stream behind
// System.out and System.err.
//
// Input streams have the slots 6-14 readRange, readArray, read, skip,
// available, close, mark, reset, markSupported; output streams the slots
// 6-10 close, flush, write, writeRange, writeArray. Errors are pending
// exceptions; every (b, off, len) range is checked against the array before
// anything is read or written: a null array fails the null check (logged,
// nothing happens) and a range outside the array raises
// java_lang_ArrayIndexOutOfBoundsException.
//
// Construction as translated code does it: newObject<T>(T::kClassId), then
// one init... body, which registers the reference fields first.
#pragma once
#include "runtime/array.h"
#include "runtime/object.h"
#include "runtime/object_manager.h"

class String;

// Whether b is non-null and [off, off + len) lies within it. A null b is
// logged as a failed null check; a bad range raises
// java_lang_ArrayIndexOutOfBoundsException. Both give false.
bool checkByteRange(ByteArray* b, jint off, jint len);
// The usable length of a byte array: 0 for null or one without elements.
inline jint byteLength(const ByteArray* b) { return b && b->m_data && b->m_length > 0 ? b->m_length : 0; }

// Class id 21. Its own objects are the file input streams (device/file.h).
class java_io_InputStream : public Object {
 public:
  static constexpr jint kClassId = kClass_java_io_InputStream;

  // Slot 6. Bytes into b[off ..]; the count read, or -1 at the end where the
  // class says so. The default reads through read(): it stops at the end
  // of the data and gives the count read, or -1 when there was none.
  virtual jint readRange(ByteArray* b, jint off, jint len);
  // Slot 7: this->readRange(b, 0, b.length).
  virtual jint readArray(ByteArray* b);
  // Slot 8: the next byte 0-255, or -1 at the end. A read that raises an
  // exception gives -1 (or 0): the typed readers test for a pending
  // exception only after such results.
  virtual jint read() = 0;
  // Slot 9: by default reads and discards up to n bytes through read();
  // the count skipped.
  virtual jlong skip(jlong n);
  // Slot 10: 0 by default.
  virtual jint available();
  // Slot 11: nothing by default.
  virtual void close();
  // Slots 12 and 13: nothing by default (synchronized); reset raises
  // nothing.
  virtual void mark(jint readlimit);
  virtual void reset();
  // Slot 14: false by default.
  virtual jboolean markSupported();
};

// Class id 23. Its own objects are the file output streams.
class java_io_OutputStream : public Object {
 public:
  static constexpr jint kClassId = kClass_java_io_OutputStream;

  virtual void close();     // slot 6: nothing by default
  virtual void flush();     // slot 7: nothing by default
  virtual void write(jint b) = 0;  // slot 8: the low 8 bits of b
  // Slot 9: by default each byte through write(), stopping at the first
  // pending exception.
  virtual void writeRange(ByteArray* b, jint off, jint len);
  // Slot 10: this->writeRange(b, 0, b.length).
  virtual void writeArray(ByteArray* b);
};

// Class id 15: reads buf[pos .. count-1]. read, readRange, skip, available,
// close and reset are synchronized on the stream.
class java_io_ByteArrayInputStream : public java_io_InputStream {
 public:
  static constexpr jint kClassId = kClass_java_io_ByteArrayInputStream;

  jint readRange(ByteArray* b, jint off, jint len) override;
  jint read() override;
  jlong skip(jlong n) override;
  jint available() override;  // count - pos
  void close() override;      // nothing
  void mark(jint readlimit) override;  // mark = pos
  void reset() override;               // pos = mark
  jboolean markSupported() override;   // true

  ByteArray* m_buf;
  jint m_pos;
  jint m_mark;
  jint m_count;

  static Object* initHeader(void* block);
  // pos = 0, mark = 0, count = buf.length.
  void init(ByteArray* buf);
  // pos = mark = offset, count = min(offset + length, buf.length). A
  // negative offset or length raises java_lang_ArrayIndexOutOfBoundsException
  // and leaves the stream empty.
  void initRange(ByteArray* buf, jint offset, jint length);
};

// Class id 80: a window of size bytes of an inner stream (an archive entry
// inside the archive file). Not synchronized. When the inner stream ends
// before the window does (an entry cut short by the end of its file), the
// window ends there: available() becomes 0, the read that found the end
// gives -1, and later reads behave as at the end of the window.
class javax_microedition_io_ResourceInputStream final : public java_io_InputStream {
 public:
  static constexpr jint kClassId = kClass_javax_microedition_io_ResourceInputStream;

  // At the end of the window: java_io_EOFException (pending), result 0.
  jint readRange(ByteArray* b, jint off, jint len) override;
  jint read() override;  // -1 at the end of the window
  // n is cut to what is left of the window; in.skip's result is added to
  // pos and returned.
  jlong skip(jlong n) override;
  jint available() override;  // size - pos
  void close() override;      // in.close()
  // mark, reset and markSupported pass to the inner stream; the window
  // position is not saved by mark.
  void mark(jint readlimit) override;
  void reset() override;
  jboolean markSupported() override;

  java_io_InputStream* m_in;
  jint m_size;
  jint m_pos;

  // The body of read(), inline for the data stream's typed readers, which
  // read archive entries byte by byte through it.
  jint readByte() {
    if (m_size <= m_pos || isNullRef(m_in)) return endOfWindow();
    jint c = m_in->read();
    if (c < 0) return endOfWindow();
    ++m_pos;
    return c;
  }

  static Object* initHeader(void* block);
  // A negative size counts as an empty window.
  void init(java_io_InputStream* in, jint size);

 private:
  // -1 for read() at the end: of the window, or of the inner stream, which
  // ends the window too (an entry cut short by the end of its file). A
  // missing inner stream fails the null check.
  jint endOfWindow();
};

// Class id 17: the stream behind System.out and System.err; discards
// everything written to it.
class java_io_ConsoleOutputStream : public java_io_OutputStream {
 public:
  static constexpr jint kClassId = kClass_java_io_ConsoleOutputStream;

  void close() override;
  void flush() override;
  void write(jint b) override;
  void writeRange(ByteArray* b, jint off, jint len) override;
  // Walks the array in pieces of at most 512 bytes, writing nothing.
  void writeArray(ByteArray* b) override;

  static Object* initHeader(void* block);
  void init();
};

// Class id 16: a growable byte buffer. write, writeRange, reset,
// toByteArray and close are synchronized on the stream.
class java_io_ByteArrayOutputStream : public java_io_OutputStream {
 public:
  static constexpr jint kClassId = kClass_java_io_ByteArrayOutputStream;
  static constexpr jint kDefaultSize = 32;

  String* toString() override;  // slot 3: the first count bytes, ISO-8859-1
  // Slot 6: closed = true. Later writes still work; closing only lets
  // toByteArray hand out the buffer itself.
  void close() override;
  void write(jint b) override;
  // When count + n exceeds the buffer, a new one of max(2 x length,
  // count + n) bytes replaces it. A buffer that cannot be had (or would
  // pass 2^31 - 1 bytes) raises java_io_IOException and stores nothing.
  void writeRange(ByteArray* b, jint off, jint len) override;
  virtual void reset();  // slot 11: count = 0
  virtual jint size();   // slot 12: count

  ByteArray* m_buf;
  jint m_count;
  uint8_t m_closed;

  static Object* initHeader(void* block);
  void init();  // a buffer of 32 bytes
  // A negative size raises java_lang_IllegalArgumentException and gives an
  // empty buffer.
  void initWithSize(jint size);
  // The buffer itself when closed and count equals its length, else a new
  // array of the first count bytes.
  ByteArray* toByteArray();

 private:
  // Room for n more bytes; false (pending exception) when it cannot be had.
  bool ensureRoom(jint n);
};
