// The typed streams: java_io_DataInputStream and java_io_DataOutputStream,
// big-endian integers and the modified UTF-8 form of readUTF/writeUTF that
// the archive index, the constant pool and the record store index use.
//
// Modified UTF-8: an unsigned 16-bit big-endian count L of encoded bytes,
// then L bytes. Units 0x0001-0x007F take one byte, 0x0000 and
// 0x0080-0x07FF two, 0x0800-0xFFFF three (surrogates one by one). The
// reader accepts a plain 0x00 byte and overlong forms; a byte 0x80-0xBF or
// 0xF0-0xFF where a form starts, or a form cut by L or with a bad
// continuation byte, raises java_io_UTFDataFormatException.
#pragma once
#include "classlib/io_stream.h"

// Class id 18: every slot passes to the inner stream (mark and reset
// synchronized on this stream). The typed readers read all of their bytes
// with read() (slot 8) first and then test them: any negative value raises
// java_io_EOFException and the reader gives 0.
class java_io_DataInputStream final : public java_io_InputStream {
 public:
  static constexpr jint kClassId = kClass_java_io_DataInputStream;

  jint readRange(ByteArray* b, jint off, jint len) override;
  jint readArray(ByteArray* b) override;  // in.readRange(b, 0, b.length)
  jint read() override;
  jlong skip(jlong n) override;
  jint available() override;
  void close() override;
  void mark(jint readlimit) override;
  void reset() override;
  jboolean markSupported() override;

  java_io_InputStream* m_in;

  static Object* initHeader(void* block);
  void init(java_io_InputStream* in);

  // readFullyRange(b, 0, b.length).
  void readFully(ByteArray* b);
  // Fills b[off .. off+len-1] with repeated readRange calls. A call that
  // gives less than 1 before len bytes arrived raises java_io_EOFException;
  // a call after which an exception is pending ends it at once.
  void readFullyRange(ByteArray* b, jint off, jint len);
  // skip(n - done) until n bytes are skipped or a call skips fewer than 1;
  // the count skipped.
  jint skipBytes(jint n);
  jboolean readBoolean();
  jbyte readByte();
  jint readUnsignedByte();
  jshort readShort();
  jint readUnsignedShort();
  jchar readChar();
  jint readInt();
  jlong readLong();
  // Null (with the exception pending) at the end of the data or on a
  // malformed form.
  String* readUTF();
};

// Class id 19: every slot passes to the inner stream. The typed writers
// send each byte through write() (slot 8) and stop at the first write after
// which an exception is pending.
class java_io_DataOutputStream : public java_io_OutputStream {
 public:
  static constexpr jint kClassId = kClass_java_io_DataOutputStream;
  // The most encoded bytes the 16-bit count of writeUTF can name.
  static constexpr jint kMaxUtfBytes = 0xFFFF;

  void close() override;
  void flush() override;
  void write(jint b) override;
  void writeRange(ByteArray* b, jint off, jint len) override;
  void writeArray(ByteArray* b) override;  // out.writeRange(b, 0, b.length)

  java_io_OutputStream* m_out;

  static Object* initHeader(void* block);
  void init(java_io_OutputStream* out);

  void writeBoolean(jboolean v);
  void writeByte(jint v);
  void writeShort(jint v);
  void writeChar(jint v);
  void writeInt(jint v);
  void writeLong(jlong v);
  // High byte, then low byte of each unit; no count.
  void writeChars(String* s);
  // The count and the encoded bytes in one writeArray call. A String whose
  // encoding passes kMaxUtfBytes raises java_io_UTFDataFormatException and
  // writes nothing.
  void writeUTF(String* s);
};
