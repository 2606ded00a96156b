// Saved progress and options: the start-up load and its fallback to a
// fresh block, which records count as a save, the sound options from the
// application property, record 1 written by add or replace, failures that
// leave the block alone, and the little-endian byte operations.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "classlib/number.h"
#include "classlib/vector.h"
#include "device/rms.h"
#include "game/cgame.h"
#include "game/vanto_skpi.h"
#include "host/host_fixture.h"
#include "platform/rms_files.h"
#include "tools/jad_writer.h"

namespace {

namespace fs = std::filesystem;
using RecordStore = javax_microedition_rms_RecordStore;
using Bytes = std::vector<uint8_t>;

class SavesTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    user = root / "user";
    fs::create_directories(user);
    plat::setUserDataFolder(user.string());
  }
  void TearDown() override {
    plat::setReplaceFaultHook(nullptr, nullptr);
    plat::setUserDataFolder("");
    HostTest::TearDown();
  }

  static std::vector<std::string> pool() {
    std::vector<std::string> strings(280);
    for (size_t i = 0; i < strings.size(); ++i) strings[i] = "#" + std::to_string(i);
    strings[1] = "";
    strings[13] = "0";
    strings[45] = "UTF-8";
    strings[118] = "Record store full";
    strings[119] = "\\";
    strings[120] = "rms_";
    strings[121] = ".dat";
    strings[122] = "Cannot write record store index";
    strings[123] = "_";
    strings[162] = "savegame";
    strings[192] = "Sound-Prompt";
    strings[214] = "loadRecord: ";
    return strings;
  }
  // The runtime over an archive whose app.jad holds the sound property
  // (none when soundProperty is null), and the MIDlet made from it.
  void startGame(const char* soundProperty = nullptr) {
    AppProperties props = {{"MIDlet-Name", "Game"}};
    if (soundProperty) props.push_back({"Sound-Prompt", soundProperty});
    writeArchive({poolEntry(pool()), {"app.jad", writeAppDescriptor(props)}});
    start();
    auto* midlet = newObject<VantoSKPI>(VantoSKPI::kClassId);
    ASSERT_NE(midlet, nullptr);
    midlet->init();
    cGame::s_midlet = midlet;
  }

  // A new runtime and empty record folders, as a first start of the game.
  void freshRun() {
    releaseStatics(app);
    clearPendingException();
    ApplicationImpl::getInstance()->destroyApplication();
    app = ApplicationImpl::getInstance()->createApplication();
    ASSERT_NE(app, nullptr);
    fs::remove_all(user);
    fs::create_directories(user);
  }

  static RecordStore* store() { return RecordStore::openRecordStore(str("savegame"), 1); }
  static ByteArray* array(const Bytes& bytes) {
    ByteArray* b = ByteArray::create(jint(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i) (*b)[jint(i)] = jbyte(bytes[i]);
    return b;
  }
  static Bytes bytes(ByteArray* b, jint n = -1) {
    Bytes out;
    if (!b) return out;
    if (n < 0) n = b->m_length;
    for (jint i = 0; i < n; ++i) out.push_back(uint8_t((*b)[i]));
    return out;
  }
  // The ids the store lists.
  static std::vector<jint> ids(RecordStore* s) {
    std::vector<jint> out;
    for (jint i = 0; i < s->m_ids->size(); ++i)
      out.push_back(static_cast<java_lang_Integer*>(s->m_ids->elementAt(i))->m_value);
    return out;
  }
  static Bytes record1() {
    RecordStore* s = store();
    return s->getNumRecords() > 0 ? bytes(s->getRecord(1)) : Bytes{};
  }

  fs::path user;
};

TEST_F(SavesTest, FreshBlockSavedAndLoadedAgain) {
  // The property's value ends with "0": both options on; else off.
  struct Case {
    const char* property;
    jboolean on;
  } cases[] = {{"0", 1}, {"1", 0}, {nullptr, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property ? c.property : "<absent>");
    startGame(c.property);
    // State 1 sets both options from the property before the splash loads.
    cGame::s_musicOn = cGame::s_soundOn = cGame::checkAppProperty();
    cGame::loadProgress();
    EXPECT_EQ(cGame::s_noSaveFound, 1);
    ASSERT_NE(cGame::s_saveBlock, nullptr);
    EXPECT_EQ(cGame::s_saveBlock->m_length, cGame::kSaveBlockSize);
    EXPECT_EQ(cGame::s_musicOn, c.on);
    EXPECT_EQ(cGame::s_soundOn, c.on);
    // The fresh block was stored at once.
    EXPECT_EQ(record1(), (Bytes{1, 0, c.on, c.on, 0, 0, 0, 255, 0, 0, 0}));

    // The next start finds it.
    cGame::s_saveBlock = nullptr;
    cGame::s_noSaveFound = 0;
    cGame::s_musicOn = cGame::s_soundOn = 0;
    cGame::s_difficulty = 9;
    cGame::loadProgress();
    EXPECT_EQ(cGame::s_noSaveFound, 0);
    ASSERT_NE(cGame::s_saveBlock, nullptr);
    EXPECT_EQ(cGame::getByte(cGame::s_saveBlock, 7), -1);
    EXPECT_EQ(cGame::s_difficulty, 0);
    EXPECT_EQ(cGame::s_musicOn, c.on);
    EXPECT_EQ(cGame::s_soundOn, c.on);
    EXPECT_EQ(cGame::s_recordStore, nullptr);
    EXPECT_EQ(getPendingException(), nullptr);
    freshRun();
  }
}

TEST_F(SavesTest, TheFallbackTurnsSoundOnWhenThePropertySaysSo) {
  for (const char* property : {"0", "1"}) {
    SCOPED_TRACE(property);
    startGame(property);
    cGame::s_musicOn = cGame::s_soundOn = 0;
    cGame::loadProgress();
    const jboolean on = property[0] == '0';
    EXPECT_EQ(cGame::s_musicOn, on);
    EXPECT_EQ(cGame::s_soundOn, on);
    // A valid record decides alone.
    cGame::putByte(cGame::s_saveBlock, 2, 0);
    cGame::putByte(cGame::s_saveBlock, 3, 0);
    cGame::s_musicOn = cGame::s_soundOn = 0;
    cGame::saveProgress();
    cGame::loadProgress();
    EXPECT_EQ(cGame::s_musicOn, 0);
    EXPECT_EQ(cGame::s_soundOn, 0);
    freshRun();
  }
}

TEST_F(SavesTest, WhichRecordsCountAsASave) {
  struct Case {
    const char* name;
    Bytes record;
    bool accepted;
  } cases[] = {
      {"11 bytes", {1, 0, 1, 0, 0, 0, 0, 4, 0, 0, 2}, true},
      // Bytes 7 and 10 are kept as they were read.
      {"odd values kept", {1, 0, 0, 1, 0, 0, 0, 99, 0, 0, 7}, true},
      {"longer than 11", {1, 0, 1, 1, 0, 0, 0, 3, 0, 0, 1, 55, 66, 77}, true},
      {"10 bytes", {1, 0, 1, 1, 0, 0, 0, 4, 0, 0}, false},
      {"byte 0 = 2", {2, 0, 1, 1, 0, 0, 0, 4, 0, 0, 2}, false},
      {"empty", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startGame("1");
    RecordStore* s = store();
    ASSERT_EQ(s->addRecord(array(c.record), 0, jint(c.record.size())), 1);
    s->closeRecordStore();
    cGame::s_difficulty = -5;
    cGame::loadProgress();
    ASSERT_NE(cGame::s_saveBlock, nullptr);
    ASSERT_EQ(cGame::s_saveBlock->m_length, cGame::kSaveBlockSize);
    if (c.accepted) {
      EXPECT_EQ(cGame::s_noSaveFound, 0);
      EXPECT_EQ(bytes(cGame::s_saveBlock, jint(c.record.size())), c.record);
      EXPECT_EQ(cGame::s_difficulty, jint(int8_t(c.record[10])));
      EXPECT_EQ(cGame::s_musicOn, c.record[2] == 1);
      EXPECT_EQ(cGame::s_soundOn, c.record[3] == 1);
      // Nothing is written back by a load.
      EXPECT_EQ(record1(), c.record);
    } else {
      EXPECT_EQ(cGame::s_noSaveFound, 1);
      EXPECT_EQ(bytes(cGame::s_saveBlock, 11), (Bytes{1, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0}));
      EXPECT_EQ(record1(), bytes(cGame::s_saveBlock, 11));
    }
    EXPECT_EQ(ids(store()), std::vector<jint>{1});
    EXPECT_EQ(getPendingException(), nullptr);
    freshRun();
  }
}

TEST_F(SavesTest, SavingAddsIntoANewStoreAndReplacesInAnOldOne) {
  startGame();
  cGame::resetProgress();
  ASSERT_NE(cGame::s_saveBlock, nullptr);
  EXPECT_EQ(ids(store()), std::vector<jint>{1});
  EXPECT_EQ(record1(), (Bytes{1, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0}));

  cGame::s_musicOn = 1;
  cGame::putByte(cGame::s_saveBlock, 10, 2);
  cGame::putByte(cGame::s_saveBlock, 7, 3);
  // Bytes past 10 are the checkpoint: never stored.
  cGame::putByte(cGame::s_saveBlock, 11, 42);
  cGame::saveProgress();
  EXPECT_EQ(ids(store()), std::vector<jint>{1});
  EXPECT_EQ(record1(), (Bytes{1, 0, 1, 0, 0, 0, 0, 3, 0, 0, 2}));
  EXPECT_EQ(cGame::s_recordStore, nullptr);
  // The files agree: one record file, index listing id 1.
  EXPECT_TRUE(fs::exists(user / "rms_savegame.dat_1.dat"));
  EXPECT_FALSE(fs::exists(user / "rms_savegame.dat_2.dat"));
  EXPECT_EQ(getPendingException(), nullptr);
}

plat::ReplaceFault failEveryWrite(plat::ReplaceStep step, void*) {
  return step == plat::ReplaceStep::Write ? plat::ReplaceFault::Fail : plat::ReplaceFault::None;
}

TEST_F(SavesTest, AFailedWriteLeavesBlockAndRecordAsTheyWere) {
  startGame();
  cGame::resetProgress();
  cGame::putByte(cGame::s_saveBlock, 7, 5);
  cGame::saveProgress();
  const Bytes stored = record1();
  ASSERT_EQ(stored[7], 5);

  cGame::putByte(cGame::s_saveBlock, 7, 6);
  const Bytes before = bytes(cGame::s_saveBlock);
  plat::setReplaceFaultHook(failEveryWrite, nullptr);
  cGame::saveProgress();
  plat::setReplaceFaultHook(nullptr, nullptr);
  // Swallowed: nothing pending, the store closed, the block as it was.
  EXPECT_EQ(getPendingException(), nullptr);
  EXPECT_EQ(cGame::s_recordStore, nullptr);
  EXPECT_EQ(bytes(cGame::s_saveBlock), before);
  EXPECT_EQ(record1(), stored);

  // A first save into a new store that fails leaves no record behind, and
  // the next start falls back to a fresh block.
  freshRun();
  startGame();
  plat::setReplaceFaultHook(failEveryWrite, nullptr);
  cGame::loadProgress();
  plat::setReplaceFaultHook(nullptr, nullptr);
  EXPECT_EQ(getPendingException(), nullptr);
  ASSERT_NE(cGame::s_saveBlock, nullptr);
  EXPECT_EQ(cGame::getByte(cGame::s_saveBlock, 0), 1);
  EXPECT_EQ(store()->getNumRecords(), 0);
}

TEST_F(SavesTest, RecordFormsWithoutCallers) {
  startGame();
  EXPECT_EQ(cGame::openRecordStream(str("savegame")), nullptr) << "an empty store has no record";
  EXPECT_EQ(cGame::loadRecordData(str("savegame")), nullptr);
  cGame::saveRecordData(str("savegame"), array({7, 8, 9}));
  cGame::saveRecordData(str("savegame"), array({4, 5, 6, 200}));
  EXPECT_EQ(ids(store()), std::vector<jint>{1});
  EXPECT_EQ(bytes(cGame::loadRecordData(str("savegame"))), (Bytes{4, 5, 6, 200}));
  java_io_ByteArrayInputStream* in = cGame::openRecordStream(str("savegame"));
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->m_buf, cGame::s_recordData);
  EXPECT_EQ(drain(in), (Bytes{4, 5, 6, 200}));
  // A store name the record stores refuse is a failed load: null, nothing
  // pending, no store left open.
  EXPECT_EQ(cGame::loadRecord(str("..\\x")), nullptr);
  EXPECT_EQ(getPendingException(), nullptr);
  EXPECT_EQ(cGame::s_recordStore, nullptr);
}

TEST_F(SavesTest, ByteOperations) {
  startGame();
  ByteArray* b = ByteArray::create(8);
  struct Read {
    Bytes at0;
    jint byte0, short0;
  } reads[] = {
      {{0xFF, 0x7F}, -1, 32767},
      {{0x00, 0x80}, 0, -32768},
      {{0xFF, 0xFF}, -1, -1},
      {{0x34, 0x12}, 0x34, 0x1234},
  };
  for (const Read& r : reads) {
    (*b)[0] = jbyte(r.at0[0]);
    (*b)[1] = jbyte(r.at0[1]);
    EXPECT_EQ(cGame::getByte(b, 0), r.byte0);
    EXPECT_EQ(cGame::getShort(b, 0), r.short0);
  }
  // Writes give the next position and keep only the low bits.
  EXPECT_EQ(cGame::putByte(b, 0, 0x1FF), 1);
  EXPECT_EQ(cGame::putShort(b, 1, 0x12345), 3);
  EXPECT_EQ(cGame::putInt(b, 3, jint(0x80FF0102u)), 7);
  EXPECT_EQ(bytes(b), (Bytes{0xFF, 0x45, 0x23, 0x02, 0x01, 0xFF, 0x80, 0}));
  EXPECT_EQ(cGame::getInt(b, 3), jint(0x80FF0102u));
  EXPECT_EQ(cGame::getShort(b, 1), 0x2345);
  // The array's own check: an access past the end is refused, not made.
  EXPECT_EQ(cGame::putInt(b, 6, -1), 10);
  EXPECT_EQ(takePending(), kClass_java_lang_ArrayIndexOutOfBoundsException);
  EXPECT_EQ(bytes(b, 6), (Bytes{0xFF, 0x45, 0x23, 0x02, 0x01, 0xFF}));
}

}  // namespace
