#include "device/file.h"

#include <climits>
#include <cstdint>
#include <string>

#include "classlib/string.h"
#include "classlib/throwable.h"
#include "classlib/vector.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "runtime/translated.h"

namespace {

jint clampToJint(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return jint(v);
}

// The length of an open file (its position is left at the start); 0 when
// it cannot be measured.
jint measure(FILE* f) {
  if (fseek(f, 0, SEEK_END) != 0) return 0;
  long end = ftell(f);
  fseek(f, 0, SEEK_SET);
  return end < 0 ? 0 : clampToJint(end);
}

}  // namespace

// --------------------------------------------------------- FileInputStream

Object* FileInputStream::initHeader(void* block) { return constructObject<FileInputStream>(block, kClassId); }

void FileInputStream::init(FILE* file) {
  m_file = file;
  m_mark = 0;
  m_size = file ? measure(file) : 0;
}

FileInputStream::~FileInputStream() { FileInputStream::close(); }

jint FileInputStream::readRange(ByteArray* b, jint off, jint len) {
  if (!checkByteRange(b, off, len)) return 0;
  if (len <= 0 || !m_file) return 0;
  size_t n = fread(b->elements() + off, 1, size_t(len), m_file);
  return jint(n);
}

jint FileInputStream::read() {
  if (!m_file) return -1;
  // The handle is this stream's own and the stream belongs to one thread:
  // stdio's lock would only slow the byte-by-byte readers down.
  int c = plat::readFileByte(m_file);
  return c == EOF ? -1 : c;
}

jlong FileInputStream::skip(jlong n) {
  if (n <= 0 || !m_file) return 0;
  long pos = ftell(m_file);
  if (pos < 0) return 0;
  // Past the end is allowed (reads then give nothing); the count comes back
  // as asked, without clamping to the file's end.
  long target = n > LONG_MAX - pos ? LONG_MAX : pos + long(n);
  if (fseek(m_file, target, SEEK_SET) != 0) return 0;
  return n;
}

jint FileInputStream::available() {
  if (!m_file) return 0;
  long pos = ftell(m_file);
  if (pos < 0) return 0;
  return clampToJint(int64_t(m_size) - pos);
}

void FileInputStream::close() {
  if (!m_file) return;
  fclose(m_file);
  m_file = nullptr;
}

void FileInputStream::mark(jint) {
  if (!m_file) return;
  long pos = ftell(m_file);
  m_mark = pos < 0 ? 0 : clampToJint(pos);
}

void FileInputStream::reset() {
  if (m_file) fseek(m_file, m_mark, SEEK_SET);
}

jboolean FileInputStream::markSupported() { return 1; }

// -------------------------------------------------------- FileOutputStream

Object* FileOutputStream::initHeader(void* block) { return constructObject<FileOutputStream>(block, kClassId); }

void FileOutputStream::init(FILE* file) { m_file = file; }

FileOutputStream::~FileOutputStream() {
  if (m_file && fclose(m_file) != 0) logPrintf("FileOutputStream: data lost when a file was closed by the collector");
  m_file = nullptr;
}

void FileOutputStream::close() {
  if (!m_file) return;
  int rc = fclose(m_file);
  m_file = nullptr;
  if (rc != 0) throwNew<java_io_IOException>();
}

void FileOutputStream::flush() {}

void FileOutputStream::write(jint b) {
  if (!m_file || putc(b & 0xFF, m_file) == EOF) throwNew<java_io_IOException>();
}

void FileOutputStream::writeRange(ByteArray* b, jint off, jint len) {
  if (!checkByteRange(b, off, len)) return;
  if (len == 0) return;
  if (!m_file) {
    throwNew<java_io_IOException>();
    return;
  }
  size_t written;
  {
    written = fwrite(b->elements() + off, 1, size_t(len), m_file);
  }
  // Raised after the write: the exception is allocated.
  if (written != size_t(len)) throwNew<java_io_IOException>();
}

// -------------------------------------------------------------------- File

Object* javax_microedition_io_File::initHeader(void* block) {
  return constructObject<javax_microedition_io_File>(block, kClassId);
}

void javax_microedition_io_File::init(String* path) {
  registerFields(this, &m_path);
  m_path = nullptr;
  if (nullCheck(path)) m_path = path->toLowerCase();
}

FILE* javax_microedition_io_File::open(const char* mode) {
  if (isNullRef(m_path)) return nullptr;
  std::u16string units = String::toUnits(m_path);
  return plat::openDeviceFile(units, mode);
}

namespace {

// A new stream of class S over f, which it then owns; null (f closed) when
// the heap is exhausted, null for a null f.
template <class S>
S* newFileStream(FILE* f) {
  if (!f) return nullptr;
  auto* stream = newObject<S>(S::kClassId);
  if (!stream) {
    fclose(f);
    return nullptr;
  }
  stream->init(f);
  return stream;
}

}  // namespace

java_io_InputStream* javax_microedition_io_File::openInputStream() {
  return newFileStream<FileInputStream>(open("rb"));
}

java_io_OutputStream* javax_microedition_io_File::openOutputStream() {
  return newFileStream<FileOutputStream>(open("wb+"));
}

jboolean javax_microedition_io_File::exists() {
  FILE* f = open("rb");
  if (!f) return 0;
  fclose(f);
  return 1;
}

jint javax_microedition_io_File::length() {
  FILE* f = open("rb");
  if (!f) return 0;
  jint n = measure(f);
  fclose(f);
  return n;
}

jboolean javax_microedition_io_File::create() {
  FILE* f = open("w");
  if (!f) return 0;
  return fclose(f) == 0;
}

java_util_Vector* javax_microedition_io_File::list() {
  auto* v = newObject<java_util_Vector>(java_util_Vector::kClassId);
  if (v) v->init();
  return v;
}

ByteArray* javax_microedition_io_File::readAll() {
  java_io_InputStream* in = openInputStream();
  if (!in) return nullptr;
  ByteArray* bytes = readAllBytes(in);
  // The handle is given back now rather than when the collector finds it.
  in->close();
  return bytes;
}

ByteArray* readAllBytes(java_io_InputStream* in) {
  if (isNullRef(in)) return nullptr;
  auto* out = newObject<java_io_ByteArrayOutputStream>(java_io_ByteArrayOutputStream::kClassId);
  if (!out) return nullptr;
  out->init();
  ByteArray* buffer = ByteArray::create(512);
  if (!buffer) return nullptr;
  while (true) {
    jint left = in->available();
    CHECK_PENDING(1, nullptr);
    if (left <= 0) break;
    jint n = in->readArray(buffer);
    CHECK_PENDING(2, nullptr);
    // A stream that gives nothing has ended, whatever available() says.
    if (n <= 0) break;
    out->writeRange(buffer, 0, n);
    CHECK_PENDING(3, nullptr);
  }
  return out->toByteArray();
}

void registerFileClasses() {
  registerHeaderInitializer(kClass_javax_microedition_io_File, sizeof(javax_microedition_io_File),
                            &javax_microedition_io_File::initHeader);
}
