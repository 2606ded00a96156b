// Record stores: the index and record files byte for byte, records kept
// across a new runtime, the shared store per name, refused names, the index
// reader on damaged files, enumerations, and writes that fail or are cut off
// at every step.
#include "device/rms.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "classlib/number.h"
#include "classlib/vector.h"
#include "host/host_fixture.h"
#include "platform/rms_files.h"
#include "runtime/object_manager.h"

namespace {

namespace fs = std::filesystem;
using RecordStore = javax_microedition_rms_RecordStore;
using Bytes = std::vector<uint8_t>;

constexpr jint kNotFound = kClass_javax_microedition_rms_RecordStoreNotFoundException;
constexpr jint kInvalidId = kClass_javax_microedition_rms_InvalidRecordIDException;
constexpr jint kStoreError = kClass_javax_microedition_rms_RecordStoreException;
constexpr jint kIndexOutOfBounds = kClass_java_lang_ArrayIndexOutOfBoundsException;

Bytes be(std::initializer_list<int32_t> words) {
  Bytes out;
  for (int32_t w : words)
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(uint32_t(w) >> shift));
  return out;
}

class RmsTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    user = root / "user";
    fs::create_directories(user);
    plat::setUserDataFolder(user.string());
    startRuntime();
  }
  void TearDown() override {
    plat::setReplaceFaultHook(nullptr, nullptr);
    plat::setUserDataFolder("");
    HostTest::TearDown();
  }

  static std::vector<std::string> pool() {
    std::vector<std::string> strings(280);
    // Fillers "#<index>" for the strings these tests do not use.
    for (size_t i = 0; i < strings.size(); ++i) {
      strings[i] = std::to_string(i);
      strings[i].insert(strings[i].begin(), '#');
    }
    strings[1] = "";
    strings[118] = "Record store full";
    strings[119] = "\\";
    strings[120] = "rms_";
    strings[121] = ".dat";
    strings[122] = "Cannot write record store index";
    strings[123] = "_";
    return strings;
  }
  void startRuntime() {
    writeArchive({poolEntry(pool())});
    start();
  }
  // A new runtime over the same folders, as at the next start of the game.
  void restart() {
    releaseStatics(app);
    clearPendingException();
    ApplicationImpl::getInstance()->destroyApplication();
    app = ApplicationImpl::getInstance()->createApplication();
    ASSERT_NE(app, nullptr);
    startRuntime();
  }

  static RecordStore* open(const char* name, bool create = true) {
    return RecordStore::openRecordStore(str(name), jboolean(create));
  }
  static ByteArray* array(const std::string& text) {
    ByteArray* b = ByteArray::create(jint(text.size()));
    for (size_t i = 0; i < text.size(); ++i) b->elements()[i] = int8_t(text[i]);
    return b;
  }
  static std::string textOf(ByteArray* b) {
    if (!b) return "<null>";
    std::string s;
    for (jint i = 0; i < b->m_length; ++i) s += char(b->elements()[i]);
    return s;
  }
  jint add(RecordStore* s, const std::string& text) { return s->addRecord(array(text), 0, jint(text.size())); }

  Bytes file(const std::string& name) const {
    std::ifstream in(user / name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  std::string fileText(const std::string& name) const {
    Bytes b = file(name);
    return std::string(b.begin(), b.end());
  }
  void put(const std::string& name, const Bytes& bytes) const { writeFile(user / name, bytes); }
  // Every file name in the user and install folders apart from data.bar.
  std::vector<std::string> storeFiles() const {
    std::vector<std::string> names;
    for (const fs::path& dir : {user, folder})
      for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename() != "data.bar") names.push_back(entry.path().filename().string());
    return names;
  }
  static String* wide(const std::u16string& units) {
    return String::newFromUnits(reinterpret_cast<const jchar*>(units.data()), jint(units.size()));
  }
  static std::string message() {
    java_lang_Throwable* e = getPendingException();
    return e ? text(e->getMessage()) : "<none>";
  }

  fs::path user;
};

TEST_F(RmsTest, AddAndDeleteWriteTheIndexByteForByte) {
  RecordStore* s = open("save");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(takePending(), -1);
  EXPECT_EQ(text(s->getName()), "\\Program Files\\Vantorix\\Skarnwold Pik\\rms_save.dat");
  EXPECT_EQ(s->getVersion(), 1);
  EXPECT_EQ(s->getSizeAvailable(), 0x7FFFFFFF);
  // Nothing is written before the first change.
  EXPECT_TRUE(storeFiles().empty());

  EXPECT_EQ(add(s, "0123456789"), 1);
  EXPECT_EQ(file("rms_save.dat"), be({1, 1, 1}));
  EXPECT_EQ(fileText("rms_save.dat_1.dat"), "0123456789");
  EXPECT_EQ(add(s, "abc"), 2);
  EXPECT_EQ(file("rms_save.dat"), be({2, 2, 1, 2}));
  EXPECT_EQ(s->m_ids->size(), 2);
  EXPECT_EQ(s->getSize(), 13);
  EXPECT_EQ(s->getRecordSize(2), 3);
  EXPECT_EQ(s->getNextRecordID(), 3);
  // Record stores go to the user's folder, never to the install folder.
  EXPECT_FALSE(fs::exists(folder / "rms_save.dat"));

  s->deleteRecord(1);
  EXPECT_EQ(takePending(), -1);
  EXPECT_EQ(file("rms_save.dat"), be({2, 1, 2}));
  EXPECT_TRUE(fs::exists(user / "rms_save.dat_1.dat"));
  EXPECT_EQ(fs::file_size(user / "rms_save.dat_1.dat"), 0u);
  // Unknown ids: deleting is quiet, the others raise with the id.
  s->deleteRecord(1);
  s->deleteRecord(77);
  EXPECT_EQ(takePending(), -1);
  EXPECT_EQ(file("rms_save.dat"), be({2, 1, 2}));
  EXPECT_EQ(s->getRecord(1), nullptr);
  EXPECT_EQ(message(), "1");
  EXPECT_EQ(takePending(), kInvalidId);
  s->setRecord(5, array("x"), 0, 1);
  EXPECT_EQ(takePending(), kInvalidId);
  s->getRecordSize(-3);
  EXPECT_EQ(message(), "-3");
  EXPECT_EQ(takePending(), kInvalidId);

  EXPECT_EQ(add(s, "new"), 3);
  EXPECT_EQ(file("rms_save.dat"), be({3, 2, 2, 3}));
  s->setRecord(2, array("replaced"), 0, 8);
  EXPECT_EQ(takePending(), -1);
  EXPECT_EQ(fileText("rms_save.dat_2.dat"), "replaced");
  // A record added with null data is empty, and reads as an empty array.
  EXPECT_EQ(s->addRecord(nullptr, 0, 5), 4);
  ByteArray* empty = s->getRecord(4);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->m_length, 0);
  EXPECT_EQ(takePending(), -1);
}

TEST_F(RmsTest, RecordsSurviveCloseAndANewRuntime) {
  RecordStore* s = open("SaveGame");
  EXPECT_EQ(add(s, "progress:11"), 1);
  EXPECT_EQ(add(s, "options"), 2);
  s->deleteRecord(1);
  s->closeRecordStore();
  EXPECT_EQ(takePending(), -1);
  // File names are in lower case.
  EXPECT_EQ(file("rms_savegame.dat"), be({2, 1, 2}));

  restart();
  RecordStore* again = open("savegame", false);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(takePending(), -1);
  // What the game reads to learn whether the store holds a record.
  EXPECT_EQ(again->m_ids->size(), 1);
  EXPECT_EQ(again->getNumRecords(), 1);
  EXPECT_EQ(textOf(again->getRecord(2)), "options");
  EXPECT_EQ(again->getNextRecordID(), 3);
  ByteArray* buffer = array("..........");
  EXPECT_EQ(again->getRecord(2, buffer, 2), 7);
  EXPECT_EQ(textOf(buffer), "..options.");
  // A buffer too short for the record receives nothing.
  EXPECT_EQ(again->getRecord(2, buffer, 4), 0);
  EXPECT_EQ(takePending(), kIndexOutOfBounds);
  EXPECT_EQ(textOf(buffer), "..options.");
  EXPECT_EQ(add(again, "third"), 3);

  restart();
  RecordStore* third = open("SAVEGAME", false);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->getNumRecords(), 2);
  EXPECT_EQ(textOf(third->getRecord(3)), "third");
}

TEST_F(RmsTest, MissingStoresAndDeletedStores) {
  EXPECT_EQ(open("absent", false), nullptr);
  EXPECT_EQ(message(), "\\Program Files\\Vantorix\\Skarnwold Pik\\rms_absent.dat");
  EXPECT_EQ(takePending(), kNotFound);
  RecordStore::deleteRecordStore(str("absent"));
  EXPECT_EQ(takePending(), kNotFound);
  EXPECT_TRUE(storeFiles().empty());

  RecordStore* s = open("gone");
  add(s, "one");
  add(s, "two");
  RecordStore::deleteRecordStore(str("gone"));
  EXPECT_EQ(takePending(), -1);
  EXPECT_EQ(file("rms_gone.dat"), Bytes());
  EXPECT_TRUE(fs::exists(user / "rms_gone.dat"));
  EXPECT_EQ(fs::file_size(user / "rms_gone.dat_1.dat"), 0u);
  EXPECT_EQ(fs::file_size(user / "rms_gone.dat_2.dat"), 0u);
  // The store open in this runtime agrees with what a new one reads.
  EXPECT_EQ(s->getNumRecords(), 0);
  EXPECT_EQ(s->getNextRecordID(), 1);
  restart();
  RecordStore* fresh = open("gone", false);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->getNumRecords(), 0);
  EXPECT_EQ(fresh->m_lastId, 0);
  EXPECT_EQ(add(fresh, "again"), 1);

  ObjectArray* names = RecordStore::listRecordStores();
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(names->m_length, 0);
}

TEST_F(RmsTest, OneStoreObjectPerName) {
  RecordStore* a = open("Shared");
  RecordStore* b = open("shared", false);
  EXPECT_EQ(a, b);
  add(a, "from a");
  add(b, "from b");
  // Closing one use leaves the store working, and the next open finds it.
  a->closeRecordStore();
  EXPECT_EQ(add(a, "after close"), 3);
  EXPECT_EQ(open("SHARED", false), a);
  EXPECT_EQ(file("rms_shared.dat"), be({3, 3, 1, 2, 3}));

  // The table of open stores is a collector root: with no other reference
  // left, the store is still the one that the next open gives.
  const uintptr_t hidden = reinterpret_cast<uintptr_t>(a) ^ 0x5A5A5A5A;
  a = b = nullptr;
  app->m_objectManager->gc(4);
  RecordStore* c = open("shared", false);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(c), hidden ^ 0x5A5A5A5A);
  ASSERT_EQ(c->classId(), kClass_javax_microedition_rms_RecordStore);
  EXPECT_EQ(c->getNumRecords(), 3);
  EXPECT_EQ(textOf(c->getRecord(2)), "from b");
}

TEST_F(RmsTest, NamesMapToFilesAndUnsafeNamesAreRefused) {
  // The seven replaced characters give the files of the name with '_'.
  RecordStore* s = open("a:b/c*d?e<f>g|h");
  EXPECT_EQ(text(s->getName()), "\\Program Files\\Vantorix\\Skarnwold Pik\\rms_a_b_c_d_e_f_g_h.dat");
  EXPECT_EQ(open("a_b_c_d_e_f_g_h", false), s);
  add(s, "mapped");
  restart();
  RecordStore* same = open("a_b_c_d_e_f_g_h", false);
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(textOf(same->getRecord(1)), "mapped");
  restart();
  EXPECT_NE(open("a/b:c*d?e<f>g|h", false), nullptr);
  EXPECT_EQ(takePending(), -1);

  const std::u16string refused[] = {u"..\\..\\escape", u"a\\b", u"up..", u"bell\a", u"tab\t", u"del\x7F",
                                    u"wide\u0100"};
  for (const std::u16string& name : refused) {
    for (bool create : {false, true}) {
      EXPECT_EQ(RecordStore::openRecordStore(wide(name), jboolean(create)), nullptr);
      EXPECT_EQ(takePending(), kNotFound);
    }
    // Vendor and suite names are held to the same rule.
    EXPECT_EQ(RecordStore::openRecordStore(str("save"), wide(name), str("suite")), nullptr);
    EXPECT_EQ(takePending(), kNotFound);
    EXPECT_EQ(RecordStore::openRecordStore(str("save"), str("Vantorix"), wide(name)), nullptr);
    EXPECT_EQ(takePending(), kNotFound);
  }
  // Only the stores made above exist.
  for (const std::string& f : storeFiles()) EXPECT_EQ(f.rfind("rms_a_b_c_d_e_f_g_h.dat", 0), 0u) << f;
}

TEST_F(RmsTest, VendorAndSuiteFolders) {
  add(open("save"), "mine");
  // This suite's own vendor and suite name the install folder.
  RecordStore* own = RecordStore::openRecordStore(str("save"), str("Vantorix"), str("Skarnwold Pik"));
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(textOf(own->getRecord(1)), "mine");
  // An empty vendor or suite means the install folder as well.
  EXPECT_EQ(RecordStore::openRecordStore(str("save"), str(""), str("Other")), own);
  // Another suite's store is not on this device.
  EXPECT_EQ(RecordStore::openRecordStore(str("save"), str("Other"), str("Suite")), nullptr);
  EXPECT_EQ(message(), "\\Program Files\\Other\\Suite\\rms_save.dat");
  EXPECT_EQ(takePending(), kNotFound);
}

TEST_F(RmsTest, DamagedIndexFilesAreReadSafely) {
  struct Case {
    const char* what;
    Bytes index;
    std::vector<jint> ids;
    jint nextId;
  };
  Bytes cut = be({5, 2, 3});
  cut.push_back(0);
  const Case cases[] = {
      {"empty file", {}, {}, 1},
      {"last id only", be({4}), {}, 5},
      {"count far above the ids held", be({9, 0x7FFFFFFF, 3, 9}), {3, 9}, 10},
      {"negative count", be({2, -1, 1, 2}), {}, 3},
      {"an id cut short", cut, {3}, 6},
      {"ids below 1 and repeated ids", be({6, 5, 0, 4, -2, 4, 6}), {4, 6}, 7},
      {"an id above the last id", be({2, 2, 1, 40}), {1, 40}, 41},
      {"a negative last id", be({-7, 0}), {}, 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "damaged" + std::to_string(++n);
    put("rms_" + name + ".dat", c.index);
    RecordStore* s = open(name.c_str(), false);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(takePending(), -1);
    std::vector<jint> ids;
    for (jint i = 0; i < s->m_ids->size(); ++i)
      ids.push_back(static_cast<java_lang_Integer*>(s->m_ids->elementAt(i))->m_value);
    EXPECT_EQ(ids, c.ids);
    // A new record never takes the id of a listed one.
    EXPECT_EQ(add(s, "new"), c.nextId);
  }
}

TEST_F(RmsTest, RecordSizesFromFilesNeverOverrunABuffer) {
  RecordStore* s = open("big");
  add(s, "small");
  add(s, "x");
  // Record files grown far beyond what memory holds (sparse files).
  fs::resize_file(user / "rms_big.dat_1.dat", 0x7FFFFFFF);
  fs::resize_file(user / "rms_big.dat_2.dat", 0x7FFFFFF0);
  EXPECT_EQ(s->getRecordSize(1), 0x7FFFFFFF);
  EXPECT_EQ(s->getSize(), 0x7FFFFFFF);
  // A record that cannot be read whole is an error, not an empty record.
  EXPECT_EQ(s->getRecord(1), nullptr);
  EXPECT_EQ(takePending(), kStoreError);
  ByteArray* buffer = array("16 bytes of room");
  EXPECT_EQ(s->getRecord(2, buffer, 0), 0);
  EXPECT_EQ(takePending(), kIndexOutOfBounds);
  EXPECT_EQ(textOf(buffer), "16 bytes of room");
  // A listed record whose file is gone reads as null (size 0).
  fs::remove(user / "rms_big.dat_2.dat");
  EXPECT_EQ(s->getRecord(2), nullptr);
  EXPECT_EQ(s->getRecordSize(2), 0);
  EXPECT_EQ(takePending(), -1);
}

TEST_F(RmsTest, FailedWritesAreReportedAndListNothing) {
  RecordStore* s = open("nowhere");
  // The user's folder disappears: nothing can be written any more.
  fs::remove_all(user);
  EXPECT_EQ(add(s, "lost"), 0);
  EXPECT_EQ(takePending(), kStoreError);
  EXPECT_EQ(s->getNumRecords(), 0);
  EXPECT_EQ(s->getNextRecordID(), 1);
  s->closeRecordStore();
  EXPECT_EQ(message(), "Cannot write record store index");
  EXPECT_EQ(takePending(), kStoreError);
  fs::create_directories(user);
  EXPECT_EQ(add(s, "kept"), 1);
  EXPECT_EQ(file("rms_nowhere.dat"), be({1, 1, 1}));
}

TEST_F(RmsTest, EnumerationWalksTheIdsInOrder) {
  put("rms_walk.dat", be({9, 3, 4, 7, 9}));
  put("rms_walk.dat_4.dat", {'f', 'o', 'u', 'r'});
  put("rms_walk.dat_7.dat", {'s', 'e', 'v', 'e', 'n'});
  put("rms_walk.dat_9.dat", {'n', 'i', 'n', 'e'});
  RecordStore* s = open("walk", false);
  ASSERT_NE(s, nullptr);
  javax_microedition_rms_RecordEnumerationImpl* impl = s->enumerateRecords(nullptr, nullptr, 1);
  ASSERT_NE(impl, nullptr);
  auto* e = static_cast<javax_microedition_rms_RecordEnumeration*>(
      impl->getInterface(kClass_javax_microedition_rms_RecordEnumeration));
  ASSERT_EQ(e, static_cast<javax_microedition_rms_RecordEnumeration*>(impl));
  EXPECT_EQ(e->numRecords(), 3);
  EXPECT_FALSE(e->isKeptUpdated());
  std::vector<jint> forward;
  while (e->hasNextElement()) forward.push_back(e->nextRecordId());
  EXPECT_EQ(forward, (std::vector<jint>{4, 7, 9}));
  EXPECT_EQ(e->nextRecordId(), 0);
  EXPECT_EQ(message(), "3");
  EXPECT_EQ(takePending(), kInvalidId);
  // Back again: each step gives the record before the cursor.
  std::vector<jint> backward;
  while (e->hasPreviousElement()) backward.push_back(e->previousRecordId());
  EXPECT_EQ(backward, (std::vector<jint>{9, 7, 4}));
  EXPECT_EQ(e->previousRecord(), nullptr);
  EXPECT_EQ(takePending(), kInvalidId);
  EXPECT_EQ(textOf(e->nextRecord()), "four");
  EXPECT_EQ(textOf(e->previousRecord()), "four");
  EXPECT_EQ(textOf(e->nextRecord()), "four");
  EXPECT_EQ(textOf(e->nextRecord()), "seven");
  // Records added or deleted later show at once.
  s->deleteRecord(9);
  EXPECT_EQ(add(s, "ten"), 10);
  EXPECT_EQ(textOf(e->nextRecord()), "ten");
  EXPECT_FALSE(e->hasNextElement());
  EXPECT_EQ(e->nextRecord(), nullptr);
  EXPECT_EQ(takePending(), kInvalidId);
  e->reset();
  EXPECT_EQ(e->nextRecordId(), 4);
  EXPECT_EQ(takePending(), -1);
}

// ------------------------------------------------------- fault injection

struct Fault {
  int replacement;  // which replacement of the operation (0 the first)
  plat::ReplaceStep step;
  plat::ReplaceFault fault;
  int seen = -1;  // Create steps seen so far
};

plat::ReplaceFault inject(plat::ReplaceStep step, void* context) {
  auto* f = static_cast<Fault*>(context);
  if (step == plat::ReplaceStep::Create) ++f->seen;
  return f->seen == f->replacement && step == f->step ? f->fault : plat::ReplaceFault::None;
}

constexpr plat::ReplaceStep kSteps[] = {plat::ReplaceStep::Create, plat::ReplaceStep::Write, plat::ReplaceStep::Sync,
                                        plat::ReplaceStep::Close, plat::ReplaceStep::Rename};

TEST_F(RmsTest, ASaveCutAtAnyStepKeepsTheOldRecordOrTheNewOne) {
  int round = 0;
  for (plat::ReplaceFault kind : {plat::ReplaceFault::Fail, plat::ReplaceFault::Abandon}) {
    // A save replaces the record's file (replacement 0), then the index (1).
    for (int replacement : {0, 1}) {
      for (plat::ReplaceStep step : kSteps) {
        SCOPED_TRACE("fault " + std::to_string(int(kind)) + " replacement " + std::to_string(replacement) + " step " +
                     std::to_string(int(step)));
        const std::string name = "cut" + std::to_string(++round);
        const std::string oldSave = "old save " + std::to_string(round);
        const std::string newSave = "the new save, longer " + std::to_string(round);
        RecordStore* s = open(name.c_str());
        ASSERT_EQ(add(s, oldSave), 1);
        Fault fault{replacement, step, kind};
        plat::setReplaceFaultHook(inject, &fault);
        s->setRecord(1, array(newSave), 0, jint(newSave.size()));
        plat::setReplaceFaultHook(nullptr, nullptr);
        // The failure is reported.
        EXPECT_EQ(takePending(), kStoreError);
        // The next start finds one whole record: the old one while the
        // record's file was still being written, else the new one.
        restart();
        RecordStore* again = open(name.c_str(), false);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->getNumRecords(), 1);
        EXPECT_EQ(textOf(again->getRecord(1)), replacement == 0 ? oldSave : newSave);
        EXPECT_EQ(takePending(), -1);
      }
    }
  }
}

TEST_F(RmsTest, AFirstSaveCutAtAnyStepListsNoRecordWithoutItsBytes) {
  int round = 0;
  for (plat::ReplaceFault kind : {plat::ReplaceFault::Fail, plat::ReplaceFault::Abandon}) {
    for (int replacement : {0, 1}) {
      for (plat::ReplaceStep step : kSteps) {
        SCOPED_TRACE("fault " + std::to_string(int(kind)) + " replacement " + std::to_string(replacement) + " step " +
                     std::to_string(int(step)));
        const std::string name = "first" + std::to_string(++round);
        RecordStore* s = open(name.c_str());
        s->closeRecordStore();
        Fault fault{replacement, step, kind};
        plat::setReplaceFaultHook(inject, &fault);
        EXPECT_EQ(add(s, "first save"), 0);
        plat::setReplaceFaultHook(nullptr, nullptr);
        EXPECT_EQ(takePending(), kStoreError);
        // The store in memory agrees with its files: no record, id 1 free.
        EXPECT_EQ(s->getNumRecords(), 0);
        restart();
        RecordStore* again = open(name.c_str(), false);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->getNumRecords(), 0);
        EXPECT_EQ(add(again, "retried"), 1);
        EXPECT_EQ(textOf(again->getRecord(1)), "retried");
      }
    }
  }
}

TEST_F(RmsTest, AFailedDeleteKeepsTheRecordListed) {
  RecordStore* s = open("keep");
  add(s, "one");
  add(s, "two");
  Fault fault{0, plat::ReplaceStep::Rename, plat::ReplaceFault::Fail};
  plat::setReplaceFaultHook(inject, &fault);
  s->deleteRecord(1);
  plat::setReplaceFaultHook(nullptr, nullptr);
  EXPECT_EQ(message(), "Cannot write record store index");
  EXPECT_EQ(takePending(), kStoreError);
  EXPECT_EQ(s->getNumRecords(), 2);
  EXPECT_EQ(textOf(s->getRecord(1)), "one");
  EXPECT_EQ(file("rms_keep.dat"), be({2, 2, 1, 2}));
  s->deleteRecord(1);
  EXPECT_EQ(takePending(), -1);
  EXPECT_EQ(file("rms_keep.dat"), be({2, 1, 2}));
}

}  // namespace
