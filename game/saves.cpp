// Saved progress and options: the save block, its 11 stored bytes as
// record 1 of the game's record store, the start-up load with its fallback
// to a fresh block, and the little-endian byte operations the checkpoint
// code builds on.
//
// Each record operation opens the store, does its work and closes it
// again. A failure while reading or writing is caught here (the store's
// pending exception is dropped) and leaves the in-memory block as it was;
// nothing is shown to the player.
#include <algorithm>

#include "classlib/io_stream.h"
#include "classlib/string.h"
#include "classlib/system.h"
#include "classlib/throwable.h"
#include "classlib/vector.h"
#include "device/rms.h"
#include "game/cgame.h"
#include "platform/log.h"
#include "runtime/array.h"
#include "runtime/constant_pool.h"
#include "runtime/exceptions.h"

using RecordStore = javax_microedition_rms_RecordStore;

ByteArray* cGame::s_saveBlock = nullptr;
RecordStore* cGame::s_recordStore = nullptr;
jboolean cGame::s_noSaveFound = 0;
ByteArray* cGame::s_recordData = nullptr;

namespace {

// Validity marker of byte 0, and the furthest level before any was reached.
constexpr jint kValidMarker = 1;
constexpr jint kNoLevelReached = -1;

String* storeName() { return getStringConstant(cGame::kSaveStoreString); }

// Whether the open store lists at least one record.
bool storeHoldsRecord(RecordStore* store) {
  return !isNullRef(store) && !isNullRef(store->m_ids) && store->m_ids->size() > 0;
}

// The diagnostic line of a failed load (pool string 214 and the error),
// composed and dropped as on the device, which has no console. The error
// is the pending exception, which is cleared.
void dropLoadError() {
  java_lang_Throwable* e = getPendingException();
  clearPendingException();
  if (isNullRef(e)) return;
  String* prefix = getStringConstant(cGame::kSaveErrorString);
  String* what = e->toString();
  if (!isNullRef(prefix) && !isNullRef(what)) {
    String* line = prefix->concat(what);
    (void)line;
  }
  clearPendingException();
}

}  // namespace

// ------------------------------------------------------ progress, options

void cGame::resetProgress() {
  ByteArray* block = ByteArray::create(kSaveBlockSize);
  if (isNullRef(block)) {
    logPrintf("cGame::resetProgress: no memory for the save block\n");
    return;
  }
  s_saveBlock = block;
  putByte(block, 0, kValidMarker);
  putByte(block, kSaveLevelByte, kNoLevelReached);
  saveProgress();
}

void cGame::loadProgress() {
  ByteArray* record = loadRecord(storeName());
  if (!isNullRef(record) && record->m_length > kSaveRecordSize - 1 && getByte(record, 0) == kValidMarker) {
    ByteArray* block = ByteArray::create(kSaveBlockSize);
    if (!isNullRef(block)) {
      java_lang_System::arraycopy(record, 0, block, 0, std::min(record->m_length, kSaveBlockSize));
      s_saveBlock = block;
      loadOptions();
      return;
    }
    logPrintf("cGame::loadProgress: no memory for the save block\n");
  }
  s_noSaveFound = 1;
  resetProgress();
  if (checkAppProperty()) {
    s_musicOn = 1;
    s_soundOn = 1;
  }
}

void cGame::loadOptions() {
  ByteArray* block = s_saveBlock;
  if (isNullRef(block)) {
    reportNullPointer();
    return;
  }
  s_difficulty = getByte(block, kSaveDifficultyByte);
  s_musicOn = getByte(block, kSaveMusicByte) == 1 ? 1 : 0;
  s_soundOn = getByte(block, kSaveSoundByte) == 1 ? 1 : 0;
}

void cGame::saveProgress() {
  ByteArray* block = s_saveBlock;
  if (isNullRef(block)) {
    reportNullPointer();
    return;
  }
  putByte(block, kSaveMusicByte, s_musicOn ? 1 : 0);
  putByte(block, kSaveSoundByte, s_soundOn ? 1 : 0);
  ByteArray* record = ByteArray::create(kSaveRecordSize);
  if (isNullRef(record)) {
    logPrintf("cGame::saveProgress: no memory for the record\n");
    return;
  }
  java_lang_System::arraycopy(block, 0, record, 0, kSaveRecordSize);
  saveRecord(storeName(), record, 0, kSaveRecordSize);
}

// ------------------------------------------------------------ record store

void cGame::openRecordStore(String* name) {
  s_recordStore = RecordStore::openRecordStore(name, 1);
}

void cGame::closeRecordStore() {
  RecordStore* store = s_recordStore;
  if (!isNullRef(store)) {
    const bool pendingBefore = getPendingException() != nullptr;
    store->closeRecordStore();
    // The close's own failure is ignored; an earlier error stays the
    // caller's.
    if (!pendingBefore) clearPendingException();
  }
  s_recordStore = nullptr;
}

ByteArray* cGame::loadRecord(String* name) {
  openRecordStore(name);
  ByteArray* data = nullptr;
  if (!getPendingException()) {
    if (!storeHoldsRecord(s_recordStore)) {
      closeRecordStore();
      return nullptr;
    }
    data = s_recordStore->getRecord(kSaveRecordId);
  }
  if (getPendingException()) {
    dropLoadError();
    closeRecordStore();
    return nullptr;
  }
  closeRecordStore();
  return data;
}

void cGame::saveRecord(String* name, ByteArray* data, jint offset, jint length) {
  openRecordStore(name);
  if (!getPendingException() && !isNullRef(s_recordStore)) {
    if (storeHoldsRecord(s_recordStore))
      s_recordStore->setRecord(kSaveRecordId, data, offset, length);
    else
      s_recordStore->addRecord(data, offset, length);
  }
  clearPendingException();
  closeRecordStore();
}

ByteArray* cGame::loadRecordData(String* name) { return loadRecord(name); }

void cGame::saveRecordData(String* name, ByteArray* data) {
  saveRecord(name, data, 0, isNullRef(data) ? 0 : data->m_length);
}

java_io_ByteArrayInputStream* cGame::openRecordStream(String* name) {
  s_recordData = loadRecord(name);
  if (isNullRef(s_recordData)) return nullptr;
  auto* in = newObject<java_io_ByteArrayInputStream>(java_io_ByteArrayInputStream::kClassId);
  if (isNullRef(in)) return nullptr;
  in->init(s_recordData);
  return in;
}

// ---------------------------------------------------------- byte access

jint cGame::putByte(ByteArray* buf, jint pos, jint v) {
  Array::set8(buf, pos, v);
  return pos + 1;
}

jint cGame::putShort(ByteArray* buf, jint pos, jint v) {
  Array::set8(buf, pos, v & 0xFF);
  Array::set8(buf, pos + 1, (v >> 8) & 0xFF);
  return pos + 2;
}

jint cGame::putInt(ByteArray* buf, jint pos, jint v) {
  const uint32_t u = uint32_t(v);
  for (jint i = 0; i < 4; ++i) Array::set8(buf, pos + i, jint((u >> (8 * i)) & 0xFF));
  return pos + 4;
}

jint cGame::getByte(ByteArray* buf, jint pos) { return jint(int8_t(Array::get8(buf, pos))); }

jint cGame::getShort(ByteArray* buf, jint pos) {
  const uint32_t lo = uint32_t(Array::get8(buf, pos)) & 0xFF;
  const uint32_t hi = uint32_t(Array::get8(buf, pos + 1)) & 0xFF;
  return jint(int16_t(uint16_t(lo | hi << 8)));
}

jint cGame::getInt(ByteArray* buf, jint pos) {
  uint32_t u = 0;
  for (jint i = 0; i < 4; ++i) u |= (uint32_t(Array::get8(buf, pos + i)) & 0xFF) << (8 * i);
  return jint(u);
}

// ------------------------------------------------------------- statics

void cGame::clearSaveStatics() {
  s_saveBlock = nullptr;
  s_recordStore = nullptr;
  s_noSaveFound = 0;
  s_recordData = nullptr;
}

Object** const* cGame::saveStaticRoots(jint* count) {
  static Object** const kRoots[] = {
      reinterpret_cast<Object**>(&s_saveBlock),
      reinterpret_cast<Object**>(&s_recordStore),
      reinterpret_cast<Object**>(&s_recordData),
  };
  *count = jint(sizeof kRoots / sizeof kRoots[0]);
  return kRoots;
}
