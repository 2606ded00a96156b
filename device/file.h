// File access: javax_microedition_io_File (class id 76), a lower-cased
// device path whose operations open it as a stream, test it, measure it,
// create or truncate it; and the file streams over a C stdio file that it
// opens (objects of class ids 21 and 23). Device paths reach the host's
// file system only through plat::openDeviceFile (platform/paths.h), which
// maps them and refuses unsafe names.
//
// Failures to open give null, false or 0 and are not logged. Once open,
// a stream reports what it could not do: short reads by their counts (0
// from readRange, -1 from read at the end of the file), failed writes and
// a failed close of an output file by java_io_IOException.
#pragma once
#include <cstdio>

#include "classlib/io_stream.h"

class String;
class java_util_Vector;

// A file input stream: class id 21. Its size is measured once, when it is
// made; bytes appended later are not counted by available().
class FileInputStream final : public java_io_InputStream {
 public:
  static constexpr jint kClassId = kClass_java_io_InputStream;

  ~FileInputStream() override;  // closes the file
  // len <= 0 gives 0; else one fread of up to len bytes; the count read,
  // 0 at the end of the file (never -1).
  jint readRange(ByteArray* b, jint off, jint len) override;
  jint read() override;  // the next byte, -1 at the end or on an error
  // n > 0: the position moves forward by n (past the end, if so) and n is
  // given back unchanged; else 0.
  jlong skip(jlong n) override;
  // size - position: negative once a skip went past the end.
  jint available() override;
  void close() override;
  void mark(jint readlimit) override;  // mark = position
  void reset() override;               // position = mark
  jboolean markSupported() override;   // true

  FILE* m_file;  // owned; null once closed
  jint m_mark;
  jint m_size;

  static Object* initHeader(void* block);
  // Takes over file (null makes a stream that has ended).
  void init(FILE* file);
};

// A file output stream: class id 23. flush does nothing (stdio's buffer
// reaches the file at close).
class FileOutputStream : public java_io_OutputStream {
 public:
  static constexpr jint kClassId = kClass_java_io_OutputStream;

  // Closes the file; a failure can only be logged there.
  ~FileOutputStream() override;
  // fclose; a failure (data that could not reach the file) raises
  // java_io_IOException. The handle is gone either way.
  void close() override;
  void flush() override;
  // A short fwrite raises java_io_IOException; so does a write to a closed
  // stream.
  void write(jint b) override;
  void writeRange(ByteArray* b, jint off, jint len) override;

  FILE* m_file;  // owned; null once closed

  static Object* initHeader(void* block);
  void init(FILE* file);
};

class javax_microedition_io_File : public Object {
 public:
  static constexpr jint kClassId = kClass_javax_microedition_io_File;

  // path.toLowerCase() (ASCII letters only); null for a null path.
  String* m_path;

  static Object* initHeader(void* block);
  void init(String* path);

  // fopen "rb": a new FileInputStream, or null.
  java_io_InputStream* openInputStream();
  // fopen "wb+" (created or truncated): a new FileOutputStream, or null.
  java_io_OutputStream* openOutputStream();
  // Whether the file opens for reading.
  jboolean exists();
  // The file's length in bytes; 0 when it does not open (at most
  // 2^31 - 1).
  jint length();
  // fopen "w" then fclose: creates the file or truncates it to 0 bytes;
  // false when it does not open or the close fails.
  jboolean create();
  // A new empty java_util_Vector: folder listing is not provided.
  java_util_Vector* list();
  // The whole file as a new byte array; null when it does not open.
  ByteArray* readAll();

 private:
  FILE* open(const char* mode);
};

// Every byte of a stream up to its end: null for a null stream; else a
// java_io_ByteArrayOutputStream filled with readArray calls of a 512-byte
// buffer while available() > 0, stopping early when a call gives nothing
// (a stream whose available() never reaches 0 cannot make it spin), then
// its toByteArray(). Null with the exception pending when a read raises.
ByteArray* readAllBytes(java_io_InputStream* in);

// Registers the header initialiser of javax_microedition_io_File.
void registerFileClasses();
