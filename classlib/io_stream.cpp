/*
 * Implements the byte streams over arrays, over a window of an inner stream and over a console
 * that discards its input. The base classes build the bulk operations from single-byte read() and
 * write(), so a subclass needs only those, and the array streams override them with block copies.
 * Errors travel as pending exceptions, so a position or count moves only after the pending check
 * that follows a copy or an inner bulk call. An init body must run before any use, as it registers
 * the reference field and sets the counters.
 */
#include "classlib/io_stream.h"

#include <algorithm>
#include <cstring>

#include "classlib/string.h"
#include "classlib/throwable.h"
#include "platform/log.h"
#include "runtime/translated.h"

bool checkByteRange(ByteArray* b, jint off, jint len) {
  if (!nullCheck(b)) return false;
  // The sum is taken in 64 bits: off 2147483647 with len 1 gives 2147483648 and is refused, where
  // a 32-bit sum would overflow.
  if (off < 0 || len < 0 || int64_t(off) + len > byteLength(b)) {
    throwNew<java_lang_ArrayIndexOutOfBoundsException>();
    return false;
  }
  return true;
}

// ------------------------------------------------------------ InputStream

jint java_io_InputStream::readRange(ByteArray* b, jint off, jint len) {
  if (!checkByteRange(b, off, len)) return 0;
  jint n = 0;
  while (n < len) {
    jint c = read();
    // The exception test comes before the value test because a read that raised may give 0, which
    // would otherwise be stored as data.
    CHECK_PENDING(1, n);
    if (c < 0) return n == 0 ? -1 : n;
    // Keeps the bit pattern: a read result of 200 is stored as -56.
    b->elements()[off + n] = int8_t(uint8_t(c));
    ++n;
  }
  return n;
}

jint java_io_InputStream::readArray(ByteArray* b) {
  if (!nullCheck(b)) return 0;
  return readRange(b, 0, byteLength(b));
}

jlong java_io_InputStream::skip(jlong n) {
  jlong done = 0;
  // A zero or negative n reads nothing and gives 0.
  while (done < n) {
    jint c = read();
    CHECK_PENDING(1, done);
    if (c < 0) break;
    ++done;
  }
  return done;
}

jint java_io_InputStream::available() { return 0; }

void java_io_InputStream::close() {}

void java_io_InputStream::mark(jint) { MonitorGuard guard(this); }

void java_io_InputStream::reset() { MonitorGuard guard(this); }

jboolean java_io_InputStream::markSupported() { return 0; }

// ----------------------------------------------------------- OutputStream

void java_io_OutputStream::close() {}

void java_io_OutputStream::flush() {}

void java_io_OutputStream::writeRange(ByteArray* b, jint off, jint len) {
  if (!checkByteRange(b, off, len)) return;
  for (jint i = 0; i < len; ++i) {
    // Read again each time: the write may allocate and move the buffer.
    jint v = Array::get8(b, off + i);
    write(v);
    CHECK_PENDING(1);
  }
}

void java_io_OutputStream::writeArray(ByteArray* b) {
  if (!nullCheck(b)) return;
  writeRange(b, 0, byteLength(b));
}

// ---------------------------------------------------- ByteArrayInputStream

Object* java_io_ByteArrayInputStream::initHeader(void* block) {
  return constructObject<java_io_ByteArrayInputStream>(block, kClassId);
}

void java_io_ByteArrayInputStream::init(ByteArray* buf) {
  registerFields(this, &m_buf);
  m_buf = buf;
  m_pos = 0;
  m_mark = 0;
  // A null buffer fails the null check and leaves count at 0, so read() gives -1 at once.
  m_count = nullCheck(buf) ? byteLength(buf) : 0;
}

void java_io_ByteArrayInputStream::initRange(ByteArray* buf, jint offset, jint length) {
  registerFields(this, &m_buf);
  m_buf = buf;
  // Zeroed before the checks, so that each early return leaves an empty stream.
  m_pos = m_mark = m_count = 0;
  if (!nullCheck(buf)) return;
  if (offset < 0 || length < 0) {
    // A negative start would read before the array.
    throwNew<java_lang_ArrayIndexOutOfBoundsException>();
    return;
  }
  m_pos = offset;
  m_mark = offset;
  // With a buffer of 10 bytes, offset 8 and length 5, the end is min(13, 10) = 10, which leaves
  // two bytes to read. The 64-bit sum keeps a large offset plus length from overflowing.
  m_count = jint(std::min<int64_t>(int64_t(offset) + length, byteLength(buf)));
}

jint java_io_ByteArrayInputStream::read() {
  MonitorGuard guard(this);
  // pos may have been left past count by the constructor; never below 0.
  if (m_pos < 0 || m_pos >= m_count || m_count > byteLength(m_buf)) return -1;
  return uint8_t(m_buf->elements()[m_pos++]);
}

jint java_io_ByteArrayInputStream::readRange(ByteArray* b, jint off, jint len) {
  MonitorGuard guard(this);
  if (!checkByteRange(b, off, len)) return 0;
  // The end test comes before the length test: a request for 0 bytes gives -1 at the end but 0
  // before it.
  if (m_pos >= m_count) return -1;
  jint n = std::min(len, m_count - m_pos);
  if (n <= 0) return 0;
  arraycopy(m_buf, m_pos, b, off, n);
  CHECK_PENDING(1, 0);
  m_pos += n;
  return n;
}

jlong java_io_ByteArrayInputStream::skip(jlong n) {
  MonitorGuard guard(this);
  // With pos 7 and count 10, a skip of 5 moves 3 and returns 3. A negative n moves nothing and
  // gives 0.
  jlong k = std::min<jlong>(n, jlong(m_count) - m_pos);
  if (k < 0) return 0;
  m_pos += jint(k);
  return k;
}

jint java_io_ByteArrayInputStream::available() {
  MonitorGuard guard(this);
  return m_count - m_pos;
}

void java_io_ByteArrayInputStream::close() { MonitorGuard guard(this); }

void java_io_ByteArrayInputStream::mark(jint) { m_mark = m_pos; }

void java_io_ByteArrayInputStream::reset() {
  MonitorGuard guard(this);
  m_pos = m_mark;
}

jboolean java_io_ByteArrayInputStream::markSupported() { return 1; }

// ------------------------------------------------------ ResourceInputStream

Object* javax_microedition_io_ResourceInputStream::initHeader(void* block) {
  return constructObject<javax_microedition_io_ResourceInputStream>(block, kClassId);
}

void javax_microedition_io_ResourceInputStream::init(java_io_InputStream* in, jint size) {
  registerFields(this, &m_in);
  m_in = in;
  m_size = std::max(size, 0);
  m_pos = 0;
}

jint javax_microedition_io_ResourceInputStream::endOfWindow() {
  // A missing inner stream leaves the position alone, so each further read fails the null check
  // again. In the other cases the position moves to the size, which makes the end permanent: later
  // reads no longer reach the inner stream.
  if (m_pos < m_size && !nullCheck(m_in)) return -1;
  m_pos = m_size;
  return -1;
}

jint javax_microedition_io_ResourceInputStream::read() { return readByte(); }

jint javax_microedition_io_ResourceInputStream::readRange(ByteArray* b, jint off, jint len) {
  // Tested before the arguments, so even a bad range raises java_io_EOFException once the window
  // is used up.
  if (m_size < int64_t(m_pos) + 1) {
    throwNew<java_io_EOFException>();
    return 0;
  }
  if (!checkByteRange(b, off, len)) return 0;
  if (!nullCheck(m_in)) return 0;
  // With a size of 100 and a position of 90, a request for 32 bytes asks the inner stream for 10.
  jint want = std::min(len, m_size - m_pos);
  jint n = m_in->readRange(b, off, want);
  CHECK_PENDING(1, 0);
  // The test on want keeps a request for 0 bytes from ending the window.
  if (want > 0 && n <= 0) {
    // Nothing more inside the window (an entry cut short by the end of its
    // file): end the window rather than report 0 for ever.
    m_pos = m_size;
    return -1;
  }
  // Never trust the inner count beyond what was asked.
  n = std::clamp(n, 0, want);
  m_pos += n;
  return n;
}

jlong javax_microedition_io_ResourceInputStream::skip(jlong n) {
  if (!nullCheck(m_in)) return 0;
  jlong left = jlong(m_size) - m_pos;
  if (n >= left) n = left;
  jlong done = m_in->skip(n);
  CHECK_PENDING(1, 0);
  // Holds the position within 0 to m_size whatever the inner stream reports: at position 5, a
  // result of -8 becomes -5 and the position returns to 0.
  done = std::clamp<jlong>(done, jlong(-m_pos), left);
  m_pos += jint(done);
  return done;
}

jint javax_microedition_io_ResourceInputStream::available() { return m_size - m_pos; }

void javax_microedition_io_ResourceInputStream::close() {
  if (nullCheck(m_in)) m_in->close();
}

void javax_microedition_io_ResourceInputStream::mark(jint readlimit) {
  if (nullCheck(m_in)) m_in->mark(readlimit);
}

void javax_microedition_io_ResourceInputStream::reset() {
  if (nullCheck(m_in)) m_in->reset();
}

jboolean javax_microedition_io_ResourceInputStream::markSupported() {
  return nullCheck(m_in) ? m_in->markSupported() : 0;
}

// ---------------------------------------------------- ConsoleOutputStream

Object* java_io_ConsoleOutputStream::initHeader(void* block) {
  return constructObject<java_io_ConsoleOutputStream>(block, kClassId);
}

void java_io_ConsoleOutputStream::init() {}

void java_io_ConsoleOutputStream::close() {}

void java_io_ConsoleOutputStream::flush() {}

void java_io_ConsoleOutputStream::write(jint) {}

void java_io_ConsoleOutputStream::writeRange(ByteArray*, jint, jint) {}

void java_io_ConsoleOutputStream::writeArray(ByteArray* b) {
  if (!nullCheck(b)) return;
  constexpr jint kPiece = 512;
  jint n = byteLength(b);
  // An array of 1200 bytes goes out as pieces of 512, 512 and 176.
  for (jint done = 0; done < n; done += kPiece) writeRange(b, done, std::min(kPiece, n - done));
}

// --------------------------------------------------- ByteArrayOutputStream

Object* java_io_ByteArrayOutputStream::initHeader(void* block) {
  return constructObject<java_io_ByteArrayOutputStream>(block, kClassId);
}

void java_io_ByteArrayOutputStream::init() { initWithSize(kDefaultSize); }

void java_io_ByteArrayOutputStream::initWithSize(jint size) {
  registerFields(this, &m_buf);
  // Set to null before the allocation, so the registered field holds a defined value while create
  // runs and stays null if create fails.
  m_buf = nullptr;
  m_count = 0;
  m_closed = 0;
  if (size < 0) {
    throwNew<java_lang_IllegalArgumentException>();
    // Construction goes on with the exception pending, so the object still gets a buffer, of
    // length 0.
    size = 0;
  }
  m_buf = ByteArray::create(size);
  if (!m_buf) logPrintf("java_io_ByteArrayOutputStream: no memory for %d bytes", int(size));
}

bool java_io_ByteArrayOutputStream::ensureRoom(jint n) {
  jint length = byteLength(m_buf);
  int64_t needed = int64_t(m_count) + n;
  // The test on m_buf lets a stream whose first allocation failed try again at its next write.
  if (m_buf && needed <= length) return true;
  // A full buffer of 32 grows to 64 for one more byte, but to 132 for 100 more, since doubling
  // would not be enough.
  int64_t grown = std::max<int64_t>(2 * int64_t(length), needed);
  if (needed > INT32_MAX) {
    logPrintf("java_io_ByteArrayOutputStream: %lld bytes do not fit a byte array", static_cast<long long>(needed));
    throwNew<java_io_IOException>();
    return false;
  }
  // Doubling may pass the largest array length although the needed size fits, so only the spare
  // room is cut.
  grown = std::min<int64_t>(grown, INT32_MAX);
  ByteArray* bigger = ByteArray::create(jint(grown));
  if (!bigger) {
    logPrintf("java_io_ByteArrayOutputStream: no memory to grow to %lld bytes", static_cast<long long>(grown));
    throwNew<java_io_IOException>();
    return false;
  }
  if (m_count > 0) arraycopy(m_buf, 0, bigger, 0, m_count);
  CHECK_PENDING(1, false);
  // Replaced only after the copy has succeeded; on each failure path the old buffer and its bytes
  // stay in place.
  m_buf = bigger;
  return true;
}

void java_io_ByteArrayOutputStream::write(jint b) {
  MonitorGuard guard(this);
  if (!ensureRoom(1)) return;
  // m_buf is read after ensureRoom, which may have replaced it.
  m_buf->elements()[m_count++] = int8_t(uint8_t(b));
}

void java_io_ByteArrayOutputStream::writeRange(ByteArray* b, jint off, jint len) {
  MonitorGuard guard(this);
  if (!checkByteRange(b, off, len)) return;
  if (len == 0) return;
  if (!ensureRoom(len)) return;
  arraycopy(b, off, m_buf, m_count, len);
  CHECK_PENDING(1);
  m_count += len;
}

void java_io_ByteArrayOutputStream::close() {
  MonitorGuard guard(this);
  m_closed = 1;
}

void java_io_ByteArrayOutputStream::reset() {
  MonitorGuard guard(this);
  // Keeps the buffer at its grown size for reuse and leaves the closed flag as it is.
  m_count = 0;
}

jint java_io_ByteArrayOutputStream::size() { return m_count; }

ByteArray* java_io_ByteArrayOutputStream::toByteArray() {
  MonitorGuard guard(this);
  // The caller then shares the array with the stream. A closed stream with 20 bytes in a buffer of
  // 32 still gives a copy of 20.
  if (m_closed && m_buf && m_count == m_buf->m_length) return m_buf;
  ByteArray* copy = ByteArray::create(m_count);
  if (!copy) return nullptr;
  if (m_count > 0) arraycopy(m_buf, 0, copy, 0, m_count);
  CHECK_PENDING(1, nullptr);
  return copy;
}

String* java_io_ByteArrayOutputStream::toString() {
  String* s = newObject<String>(String::kClassId);
  if (!s) return nullptr;
  // Without a buffer, after a failed allocation, the result is an empty String.
  if (m_buf)
    s->assignLatin1(m_buf, 0, m_count);
  else
    s->initEmpty();
  return s;
}
