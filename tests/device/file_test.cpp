/*
 * Checks the device's File class and its streams against real host files. The fixture points the
 * install folder at a scratch directory; tests then plant bytes with ordinary C++ streams and read
 * them through a device path, or write through the device and read the host file back. A failure
 * appears as a null, false, zero or -1 result, as a pending exception, or as both, and
 * takePending() yields -1 when nothing is pending. The later tests redirect the install folder to
 * system directories, cut archive entries short, and let the collector close a stream.
 */
#include "device/file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "classlib/io_fixture.h"
#include "classlib/vector.h"
#include "platform/paths.h"
#include "platform/tempdir.h"

namespace {

namespace fs = std::filesystem;

constexpr const char16_t* kInstall = u"\\Program Files\\Vantorix\\Skarnwold Pik\\";

class FileTest : public IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    // The private temporary folder is this process's own.
    folder = fs::path(plat::tempFolder()) / "file-test";
    // Needed before put(): an ofstream does not create missing directories.
    fs::create_directories(folder);
    plat::setInstallFolder(folder.string());
    plat::setUserDataFolder("");
  }
  void TearDown() override {
    plat::setInstallFolder("");
    // Removes the scratch folder by its own member, not by the current install folder, which a
    // test may have redirected to /dev or /proc.
    fs::remove_all(folder);
    IoTest::TearDown();
  }
  // A File for a name in the install folder.
  static javax_microedition_io_File* file(const std::u16string& name) {
    auto* f = newObject<javax_microedition_io_File>(javax_microedition_io_File::kClassId);
    f->init(wide(kInstall + name));
    return f;
  }
  void put(const std::string& name, const std::string& bytes) {
    // The temporary stream is destroyed at the end of the statement, so the bytes are flushed and
    // the file closed before a File opens it.
    std::ofstream(folder / name, std::ios::binary) << bytes;
  }
  // A missing file also gives an empty string, so comparing with "" does not prove that the file
  // exists.
  std::string get(const std::string& name) {
    std::ifstream in(folder / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Unchecked cast, for streams from File::openInputStream() only. classId() cannot confirm the
  // type, since these streams report plain java_io_InputStream.
  static FileInputStream* fileIn(java_io_InputStream* in) { return static_cast<FileInputStream*>(in); }
  fs::path folder;
};

TEST_F(FileTest, PathWithCapitalsOpensTheLowerCaseFile) {
  put("data.bar", "archive");
  javax_microedition_io_File* f = file(u"Data.BAR");
  EXPECT_EQ(u(f->m_path), u"\\program files\\vantorix\\skarnwold pik\\data.bar");
  EXPECT_TRUE(f->exists());
  EXPECT_EQ(f->length(), 7);
  java_io_InputStream* in = f->openInputStream();
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->classId(), kClass_java_io_InputStream);
  EXPECT_EQ(in->read(), 'a');
  in->close();
  // The whole file comes back, although the stream above had already consumed the 'a'.
  EXPECT_EQ(contents(f->readAll()), v({'a', 'r', 'c', 'h', 'i', 'v', 'e'}));

  // Host names with capitals are not reached.
  put("Upper.dat", "x");
  EXPECT_FALSE(file(u"Upper.dat")->exists());
}

TEST_F(FileTest, MissingFilesCreateAndList) {
  javax_microedition_io_File* f = file(u"missing.idx");
  EXPECT_EQ(f->openInputStream(), nullptr);
  EXPECT_FALSE(f->exists());
  EXPECT_EQ(f->length(), 0);
  EXPECT_EQ(f->readAll(), nullptr);
  EXPECT_TRUE(f->create());
  EXPECT_TRUE(f->exists());
  EXPECT_EQ(f->length(), 0);
  // An existing empty file gives an array of length 0, where the missing one gave null.
  ByteArray* empty = f->readAll();
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->m_length, 0);

  put("full.idx", "12345");
  EXPECT_TRUE(file(u"full.idx")->create());
  EXPECT_EQ(get("full.idx"), "") << "create truncates";

  // The vector is empty but not null, even though the folder holds two files by now.
  java_util_Vector* listing = f->list();
  ASSERT_NE(listing, nullptr);
  EXPECT_EQ(listing->size(), 0);

  // Refused and null paths fail like missing files, quietly.
  auto* none = newObject<javax_microedition_io_File>(javax_microedition_io_File::kClassId);
  none->init(nullptr);
  EXPECT_FALSE(none->exists());
  EXPECT_EQ(none->openOutputStream(), nullptr);
  EXPECT_FALSE(file(u"..\\escape")->create());
  EXPECT_FALSE(fs::exists(folder.parent_path() / "escape"));
  EXPECT_EQ(takePending(), -1);
}

TEST_F(FileTest, InputStreamCountsSkipsPastTheEndAndResets) {
  put("ten.bin", "0123456789");
  FileInputStream* in = fileIn(file(u"ten.bin")->openInputStream());
  ASSERT_NE(in, nullptr);
  EXPECT_TRUE(in->markSupported());
  EXPECT_EQ(in->available(), 10);
  EXPECT_EQ(in->read(), '0');
  EXPECT_EQ(in->available(), 9);
  ByteArray* dst = bytes({7, 7, 7, 7});
  // A zero-length read consumes nothing: the next read still starts at '1'.
  EXPECT_EQ(in->readRange(dst, 0, 0), 0);
  EXPECT_EQ(in->readRange(dst, 1, 2), 2);
  EXPECT_EQ(contents(dst), v({7, '1', '2', 7}));
  // mark after 3 bytes, 4 more, reset: the 4th byte comes next.
  in->mark(0);
  // The limit of 0 given to mark does not matter: four bytes are read, from position 3 to 7, and
  // reset still goes back to 3.
  EXPECT_EQ(in->readArray(dst), 4);
  in->reset();
  EXPECT_EQ(in->read(), '3');
  // The mark survives a reset, so this returns to position 3 a second time.
  in->reset();

  EXPECT_EQ(in->skip(100), 100) << "the count comes back unclamped";
  EXPECT_EQ(in->available(), 10 - 103);
  // Past the end readRange gives 0, while the single-byte read gives -1.
  EXPECT_EQ(in->readRange(dst, 0, 4), 0);
  EXPECT_EQ(in->read(), -1);
  EXPECT_EQ(in->skip(-5), 0);
  EXPECT_EQ(contents(readAllBytes(in)), v({})) << "available() is negative: nothing to read";
  in->reset();
  EXPECT_EQ(in->read(), '3');

  // A range outside the buffer reads nothing.
  EXPECT_EQ(in->readRange(dst, 2, 3), 0);
  // Offset 2 plus length 3 is 5, beyond the 4-byte buffer. The stream stays at position 4, so '4'
  // is read next.
  EXPECT_EQ(takePending(), kClass_java_lang_ArrayIndexOutOfBoundsException);
  EXPECT_EQ(in->read(), '4');

  in->close();
  EXPECT_EQ(in->m_file, nullptr);
  // A second close is harmless because the first one set m_file to null.
  in->close();
  EXPECT_EQ(in->read(), -1);
  EXPECT_EQ(in->available(), 0);
}

TEST_F(FileTest, OutputStreamTruncatesAndWrites) {
  put("rec.dat", "old contents");
  javax_microedition_io_File* f = file(u"REC.dat");
  java_io_OutputStream* out = f->openOutputStream();
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->classId(), kClass_java_io_OutputStream);
  EXPECT_EQ(f->length(), 0) << "truncated before anything is written";
  java_io_DataOutputStream* d = dataOut(out);
  d->writeInt(0x41424344);
  d->writeRange(bytes({'x', 'y', 'z'}), 1, 2);
  d->writeUTF(str("ok"));
  d->flush();
  d->close();
  EXPECT_EQ(takePending(), -1);
  // The explicit length keeps the literal from ending at its zero byte: 4 bytes of big-endian int,
  // 2 of the range, 2 of UTF length and 2 of text make 10.
  EXPECT_EQ(get("rec.dat"), std::string("ABCDyz\0\2ok", 10));

  java_io_DataInputStream* back = dataIn(f->openInputStream());
  EXPECT_EQ(back->readInt(), 0x41424344);
  EXPECT_EQ(back->skipBytes(2), 2);
  EXPECT_EQ(u(back->readUTF()), u"ok");
  back->close();

  // Only the wrapper d was closed; its close reached out as well.
  out->write(1);
  EXPECT_EQ(takePending(), kClass_java_io_IOException) << "a closed stream cannot be written";
}

TEST_F(FileTest, WriteFailuresAreReported) {
  // /dev/full takes the open and fails every write that reaches it.
  plat::setInstallFolder("/dev");
  java_io_OutputStream* small = file(u"full")->openOutputStream();
  ASSERT_NE(small, nullptr);
  small->writeArray(bytes({1, 2, 3}));
  EXPECT_EQ(takePending(), -1) << "still in stdio's buffer";
  small->close();
  EXPECT_EQ(takePending(), kClass_java_io_IOException) << "the data never reached the file";

  java_io_OutputStream* big = file(u"full")->openOutputStream();
  ASSERT_NE(big, nullptr);
  // 64 KiB is too much for the stdio buffer, so the failure shows at the write, not at the close.
  big->writeArray(ByteArray::create(64 * 1024));
  EXPECT_EQ(takePending(), kClass_java_io_IOException);
  // Single bytes gather in the buffer, so the error comes only when it spills; the loop stops
  // there.
  for (int i = 0; i < 64 * 1024 && !getPendingException(); ++i) big->write(i);
  EXPECT_EQ(takePending(), kClass_java_io_IOException);
  big->close();
  // Whether this close raises again is left open; either way the next checks start with nothing
  // pending.
  clearPendingException();

  // A read-only location: nothing new can be made there, and an existing
  // read-only file is refused at the open or, for a user who may open it
  // anyway, when the data cannot reach it.
  plat::setInstallFolder("/proc");
  EXPECT_EQ(file(u"new-file")->openOutputStream(), nullptr);
  EXPECT_FALSE(file(u"new-file")->create());
  EXPECT_EQ(takePending(), -1);
  if (java_io_OutputStream* ro = file(u"version")->openOutputStream()) {
    ro->writeArray(bytes({'x'}));
    if (takePending() == -1) {
      ro->close();
      EXPECT_EQ(takePending(), kClass_java_io_IOException);
    }
  }
}

TEST_F(FileTest, ArchiveEntryCutShortByTheFileEndsReading) {
  std::string content(100, '\0');
  // Each byte's value equals its offset, so a value read back tells where it came from.
  for (int i = 0; i < 100; ++i) content[size_t(i)] = char(i);
  put("data.bar", content);
  javax_microedition_io_File* f = file(u"data.bar");

  // Entry at offset 40 claiming 1000 bytes: only 60 exist.
  auto entry = [&] {
    // Each entry gets a fresh stream, because reading a window moves the stream beneath it.
    java_io_InputStream* in = f->openInputStream();
    EXPECT_EQ(in->skip(40), 40);
    return window(in, 1000);
  };
  java_io_DataInputStream* bytewise = dataIn(entry());
  // The cap of 2000 ends the loop even if the end is never reported.
  int count = 0;
  while (bytewise->read() >= 0 && count < 2000) ++count;
  EXPECT_EQ(count, 60);
  EXPECT_EQ(bytewise->available(), 0);

  ByteArray* all = readAllBytes(entry());
  ASSERT_NE(all, nullptr);
  ASSERT_EQ(all->m_length, 60);
  EXPECT_EQ(contents(all)[0], 40);
  EXPECT_EQ(contents(all)[59], 99);

  ByteArray* dst = ByteArray::create(1000);
  dataIn(entry())->readFully(dst);
  EXPECT_EQ(takePending(), kClass_java_io_EOFException);

  // An entry starting past the end of the file gives nothing at all.
  java_io_InputStream* late = f->openInputStream();
  // The skip is not clamped to the 100 bytes, so the window starts beyond the end.
  late->skip(500);
  javax_microedition_io_ResourceInputStream* r = window(late, 10);
  EXPECT_EQ(r->read(), -1);
  EXPECT_EQ(r->available(), 0);
  EXPECT_EQ(readAllBytes(window(f->openInputStream(), 0))->m_length, 0);

  // An entry that fits: exact bytes, then -1 from read and EOFException
  // from readRange.
  java_io_InputStream* in = f->openInputStream();
  in->skip(98);
  javax_microedition_io_ResourceInputStream* exact = window(in, 2);
  EXPECT_EQ(exact->read(), 98);
  EXPECT_EQ(exact->read(), 99);
  EXPECT_EQ(exact->read(), -1);
  // Unlike FileInputStream, which returns a quiet 0 at its end, the window also raises an
  // exception.
  EXPECT_EQ(exact->readRange(dst, 0, 1), 0);
  EXPECT_EQ(takePending(), kClass_java_io_EOFException);
  EXPECT_EQ(readAllBytes(nullptr), nullptr);
}

// Made in a frame of its own so that no reference to the stream stays on
// the test's stack.
__attribute__((noinline)) void writeWithoutClosing(javax_microedition_io_File* f) {
  java_io_OutputStream* out = f->openOutputStream();
  out->writeArray(StringTest::bytes({'a', 'b', 'c'}));
}

// Overwrites the stack area the previous call used, where a stale stream pointer could keep the
// object alive. The asm statement makes the buffer count as used, so the compiler cannot drop the
// memset.
__attribute__((noinline)) void scrubStack() {
  char pad[4096];
  memset(pad, 0, sizeof pad);
  asm volatile("" : : "r"(pad) : "memory");
}

TEST_F(FileTest, CollectedStreamClosesItsFile) {
  javax_microedition_io_File* f = file(u"late.dat");
  writeWithoutClosing(f);
  EXPECT_EQ(get("late.dat"), "") << "still buffered";
  // Must come between the writing call and gc(), or a leftover reference could still hold the
  // stream.
  scrubStack();
  app->m_objectManager->gc(4);
  EXPECT_EQ(get("late.dat"), "abc") << "the destructor closed the file";
}

}  // namespace
