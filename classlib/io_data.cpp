/*
 * Reads and writes typed binary values, most significant byte first, on top of another byte
 * stream. The typed readers collect single bytes through read, and the typed writers send theirs
 * through write, except that writeUTF builds its whole encoding in an array and sends it in one
 * call. Failures travel as pending exceptions, so a reader's 0, null or false means something only
 * when none is pending. The string form is a 16-bit byte count followed by units of one to three
 * bytes, and the reader and writer here must agree on it.
 */
#include "classlib/io_data.h"

#include <string>
#include <typeinfo>

#include "classlib/string.h"
#include "classlib/throwable.h"
#include "platform/log.h"
#include "runtime/translated.h"

// -------------------------------------------------------- DataInputStream

Object* java_io_DataInputStream::initHeader(void* block) {
  return constructObject<java_io_DataInputStream>(block, kClassId);
}

void java_io_DataInputStream::init(java_io_InputStream* in) {
  registerFields(this, &m_in);
  m_in = in;
}

jint java_io_DataInputStream::readRange(ByteArray* b, jint off, jint len) {
  if (!checkByteRange(b, off, len)) return 0;
  if (!nullCheck(m_in)) return 0;
  return m_in->readRange(b, off, len);
}

jint java_io_DataInputStream::readArray(ByteArray* b) {
  if (!nullCheck(b) || !nullCheck(m_in)) return 0;
  return m_in->readRange(b, 0, byteLength(b));
}

jint java_io_DataInputStream::read() {
  // A stream without a source has ended.
  if (!nullCheck(m_in)) return -1;
  // Archive entries come through a resource window: its read is called
  // directly, saving an indirect call per byte of the typed readers.
  if (typeid(*m_in) == typeid(javax_microedition_io_ResourceInputStream))
    return static_cast<javax_microedition_io_ResourceInputStream*>(m_in)->readByte();
  // The typeid test matches the exact class only, so a class derived from the resource stream also
  // comes this way.
  return m_in->read();
}

jlong java_io_DataInputStream::skip(jlong n) { return nullCheck(m_in) ? m_in->skip(n) : 0; }

jint java_io_DataInputStream::available() { return nullCheck(m_in) ? m_in->available() : 0; }

void java_io_DataInputStream::close() {
  if (nullCheck(m_in)) m_in->close();
}

void java_io_DataInputStream::mark(jint readlimit) {
  // Of this stream's own methods, only mark and reset hold its monitor; the reads take no lock
  // here.
  MonitorGuard guard(this);
  if (nullCheck(m_in)) m_in->mark(readlimit);
}

void java_io_DataInputStream::reset() {
  MonitorGuard guard(this);
  if (nullCheck(m_in)) m_in->reset();
}

jboolean java_io_DataInputStream::markSupported() { return nullCheck(m_in) ? m_in->markSupported() : 0; }

void java_io_DataInputStream::readFully(ByteArray* b) {
  if (!nullCheck(b)) return;
  readFullyRange(b, 0, byteLength(b));
}

void java_io_DataInputStream::readFullyRange(ByteArray* b, jint off, jint len) {
  if (!checkByteRange(b, off, len)) return;
  jint n = 0;
  // The source may deliver less than asked: if 10 bytes are wanted and 4 arrive, the next request
  // is for 6 at off + 4. A length of 0 reads nothing and cannot raise the end-of-file exception.
  while (n < len) {
    jint count = readRange(b, off + n, len - n);
    // Tested before the count, because a failed readRange can also give 0 and would otherwise
    // raise an end-of-file exception on top of the pending one.
    CHECK_PENDING(1);
    if (count < 1) {
      throwNew<java_io_EOFException>();
      return;
    }
    // An inner stream never hands back more than it was asked for.
    n += count < len - n ? count : len - n;
  }
}

jint java_io_DataInputStream::skipBytes(jint n) {
  jint done = 0;
  while (done < n) {
    jlong k = skip(jlong(n) - done);
    CHECK_PENDING(1, done);
    // Unlike readFullyRange, running out is not an error here: the caller gets the number skipped
    // so far, which may be below n.
    if (k < 1) break;
    // The step is capped at what is left, so done cannot pass n even if the source reports more.
    done += k < jlong(n) - done ? jint(k) : n - done;
  }
  return done;
}

namespace {

// Reads count bytes through the stream's read() slot into out; raises
// java_io_EOFException (false) when any of them was missing. All reads are
// made before the test. A read that raises gives -1 or 0, so only those
// results need the test for a pending exception (which would cost more
// than the rest of a byte's read).
template <int count>
bool readBytes(java_io_DataInputStream* in, jint (&out)[count]) {
  jint any = 0;
  for (int i = 0; i < count; ++i) {
    out[i] = in->read();
    if (out[i] <= 0) CHECK_PENDING(1, false);
    // The OR keeps the sign bit of a -1 from any position, so one test after the loop covers all
    // the bytes: 0x12 | -1 is still negative.
    any |= out[i];
  }
  if (any < 0) {
    throwNew<java_io_EOFException>();
    return false;
  }
  return true;
}

}  // namespace

jboolean java_io_DataInputStream::readBoolean() {
  jint b[1];
  return readBytes(this, b) && b[0] != 0;
}

jbyte java_io_DataInputStream::readByte() {
  jint b[1];
  // The detour through uint8_t maps 0 to 255 onto the signed byte range, so 0xFF becomes -1.
  return readBytes(this, b) ? jbyte(uint8_t(b[0])) : 0;
}

jint java_io_DataInputStream::readUnsignedByte() {
  jint b[1];
  return readBytes(this, b) ? b[0] & 0xFF : 0;
}

// The 16 bits are reinterpreted as signed: bytes FF FE give 65534, which becomes -2. After an end
// of file the result is 0 with the exception pending.
jshort java_io_DataInputStream::readShort() { return jshort(uint16_t(readUnsignedShort())); }

jint java_io_DataInputStream::readUnsignedShort() {
  jint b[2];
  return readBytes(this, b) ? ((b[0] & 0xFF) << 8) + (b[1] & 0xFF) : 0;
}

jchar java_io_DataInputStream::readChar() { return jchar(readUnsignedShort()); }

jint java_io_DataInputStream::readInt() {
  jint b[4];
  if (!readBytes(this, b)) return 0;
  // The shifts are done unsigned, so a first byte of 0x80 or more reaches the sign bit without
  // overflowing a signed value.
  return jint((uint32_t(b[0] & 0xFF) << 24) | (uint32_t(b[1] & 0xFF) << 16) | (uint32_t(b[2] & 0xFF) << 8) |
              uint32_t(b[3] & 0xFF));
}

jlong java_io_DataInputStream::readLong() {
  jint high = readInt();
  CHECK_PENDING(1, 0);
  jint low = readInt();
  CHECK_PENDING(2, 0);
  // The low half is widened as unsigned. As a negative jint it would be sign-extended and
  // overwrite the high half with ones.
  return jlong((uint64_t(uint32_t(high)) << 32) | uint32_t(low));
}

String* java_io_DataInputStream::readUTF() {
  jint length = readUnsignedShort();
  CHECK_PENDING(1, nullptr);
  // The prefix counts bytes, not characters. Each character takes at least one byte, so a char
  // array of the same length is large enough.
  CharArray* chars = CharArray::create(length);
  ByteArray* bytes = ByteArray::create(length);
  if (!chars || !bytes) {
    logPrintf("java_io_DataInputStream::readUTF: no memory for %d bytes", int(length));
    return nullptr;
  }
  // The full byte count is consumed before decoding starts, so malformed content still leaves the
  // stream just behind this string.
  readFullyRange(bytes, 0, length);
  CHECK_PENDING(2, nullptr);
  jint j = 0;
  bool malformed = false;
  {
    // No allocation below until the String: the buffers stay where they are.
    const uint8_t* in = reinterpret_cast<const uint8_t*>(bytes->elements());
    jchar* out = chars->elements();
    auto continuation = [](uint8_t c) { return (c & 0xC0) == 0x80; };
    for (jint i = 0; i < length;) {
      uint8_t d = in[i];
      if (d < 0x80) {
        out[j++] = d;
        i += 1;
      } else if (d >= 0xC0 && d <= 0xDF) {
        // The length test must come first, as it keeps in[i + 1] inside the array when a lead byte
        // is the last one.
        if (i + 2 > length || !continuation(in[i + 1])) {
          malformed = true;
          break;
        }
        // Five bits come from the lead byte and six from the next: C3 A9 gives 0xC0 | 0x29 = 0xE9.
        out[j++] = jchar(((d & 0x1F) << 6) | (in[i + 1] & 0x3F));
        i += 2;
      } else if (d >= 0xE0 && d <= 0xEF) {
        if (i + 3 > length || !continuation(in[i + 1]) || !continuation(in[i + 2])) {
          malformed = true;
          break;
        }
        // Four, six and six bits are joined: E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC.
        out[j++] = jchar(((d & 0x0F) << 12) | ((in[i + 1] & 0x3F) << 6) | (in[i + 2] & 0x3F));
        i += 3;
      } else {
        // 0x80-0xBF cannot start a form; 0xF0-0xFF are not part of it.
        malformed = true;
        break;
      }
    }
  }
  // Raised only after the block with the raw buffer pointers has ended, since creating the
  // exception may allocate.
  if (malformed) {
    throwNew<java_io_UTFDataFormatException>();
    return nullptr;
  }
  String* s = newObject<String>(String::kClassId);
  if (!s) return nullptr;
  // Only the first j units are filled; j is smaller than length as soon as one character took
  // several bytes.
  s->assignChars(chars, 0, j);
  return s;
}

// ------------------------------------------------------- DataOutputStream

Object* java_io_DataOutputStream::initHeader(void* block) {
  return constructObject<java_io_DataOutputStream>(block, kClassId);
}

void java_io_DataOutputStream::init(java_io_OutputStream* out) {
  registerFields(this, &m_out);
  m_out = out;
}

void java_io_DataOutputStream::close() {
  if (nullCheck(m_out)) m_out->close();
}

void java_io_DataOutputStream::flush() {
  if (nullCheck(m_out)) m_out->flush();
}

void java_io_DataOutputStream::write(jint b) {
  if (nullCheck(m_out)) m_out->write(b);
}

void java_io_DataOutputStream::writeRange(ByteArray* b, jint off, jint len) {
  if (!checkByteRange(b, off, len)) return;
  if (nullCheck(m_out)) m_out->writeRange(b, off, len);
}

void java_io_DataOutputStream::writeArray(ByteArray* b) {
  if (!nullCheck(b)) return;
  if (nullCheck(m_out)) m_out->writeRange(b, 0, byteLength(b));
}

namespace {

// The bytes of v, most significant first, each through the stream's
// write() slot; stops at the first pending exception.
void writeBigEndian(java_io_DataOutputStream* out, uint64_t v, int bytes) {
  // Counts the shift down from the top byte: 0x1234 with two bytes sends 0x12 at shift 8, then
  // 0x34 at shift 0. Bits above the requested bytes are dropped, so writeShort and writeChar take
  // the low 16 bits of their argument.
  for (int i = bytes - 1; i >= 0; --i) {
    out->write(jint((v >> (8 * i)) & 0xFF));
    CHECK_PENDING(1);
  }
}

}  // namespace

void java_io_DataOutputStream::writeBoolean(jboolean v) { write(v ? 1 : 0); }

void java_io_DataOutputStream::writeByte(jint v) { write(v & 0xFF); }

void java_io_DataOutputStream::writeShort(jint v) { writeBigEndian(this, uint32_t(v), 2); }

void java_io_DataOutputStream::writeChar(jint v) { writeBigEndian(this, uint32_t(v), 2); }

void java_io_DataOutputStream::writeInt(jint v) { writeBigEndian(this, uint32_t(v), 4); }

void java_io_DataOutputStream::writeLong(jlong v) { writeBigEndian(this, uint64_t(v), 8); }

void java_io_DataOutputStream::writeChars(String* s) {
  if (!nullCheck(s)) return;
  // A copy: the writes may allocate and move the String's buffer.
  std::u16string units = String::toUnits(s);
  // No length is written, so whoever reads the characters back must know how many there are.
  for (char16_t c : units) {
    writeBigEndian(this, c, 2);
    CHECK_PENDING(1);
  }
}

void java_io_DataOutputStream::writeUTF(String* s) {
  if (!nullCheck(s)) return;
  std::u16string units = String::toUnits(s);
  int64_t length = 0;
  // Zero takes two bytes, so the encoded text contains no zero byte. Surrogates are counted as
  // separate units of three bytes each. For example, 0x41, 0xE9 and 0x20AC need 1 + 2 + 3 = 6
  // bytes.
  for (char16_t c : units) length += c >= 0x0001 && c <= 0x007F ? 1 : c <= 0x07FF ? 2 : 3;
  if (length > kMaxUtfBytes) {
    // The 16-bit count cannot name it; a cut count would corrupt the data.
    throwNew<java_io_UTFDataFormatException>();
    return;
  }
  // The two extra bytes hold the count, which does not include itself.
  ByteArray* encoded = ByteArray::create(jint(length) + 2);
  if (!encoded) {
    logPrintf("java_io_DataOutputStream::writeUTF: no memory for %d bytes", int(length) + 2);
    return;
  }
  {
    auto* p = reinterpret_cast<uint8_t*>(encoded->elements());
    *p++ = uint8_t(length >> 8);
    *p++ = uint8_t(length);
    // The ranges must match those of the counting loop above, because the array was sized from
    // that count and the writes here are not bounds-checked.
    for (char16_t c : units) {
      if (c >= 0x0001 && c <= 0x007F) {
        *p++ = uint8_t(c);
      } else if (c <= 0x07FF) {
        *p++ = uint8_t(0xC0 | ((c >> 6) & 0x1F));
        *p++ = uint8_t(0x80 | (c & 0x3F));
      } else {
        *p++ = uint8_t(0xE0 | (c >> 12));
        *p++ = uint8_t(0x80 | ((c >> 6) & 0x3F));
        *p++ = uint8_t(0x80 | (c & 0x3F));
      }
    }
  }
  writeArray(encoded);
}
