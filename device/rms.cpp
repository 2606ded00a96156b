/*
 * Keeps record stores as files: an index file per store with the last id given out, the id count
 * and the ids, and a separate file for each record. Opening builds the index path and looks it up,
 * under a lock, in the table of open stores; the index is read only when no object exists for that
 * path. Adding and deleting change the id list in memory, then writeIndex replaces the index file
 * whole, and a failure there puts the list back. Enumerations are cursors over the store's current
 * id list. Failures are left as pending exceptions for the caller to test.
 */
#include "device/rms.h"

#include <climits>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "classlib/io_data.h"
#include "classlib/io_stream.h"
#include "classlib/number.h"
#include "classlib/string.h"
#include "classlib/string_buffer.h"
#include "classlib/throwable.h"
#include "classlib/vector.h"
#include "device/file.h"
#include "platform/log.h"
#include "platform/rms_files.h"
#include "platform/sync.h"
#include "runtime/constant_pool.h"
#include "runtime/host/archive.h"
#include "runtime/statics.h"
#include "runtime/translated.h"

using RecordStore = javax_microedition_rms_RecordStore;
using RecordEnumerationImpl = javax_microedition_rms_RecordEnumerationImpl;

// Null until the first open makes the table. Closing a store does not take it out, so a later open
// of the same path returns the same object.
Object* RecordStore::s_openStores = nullptr;

namespace {

// Guards the table of open stores: a lookup and the insertion of a new
// store form one step, so one name never gets two store objects.
plat::CriticalSection& tableLock() {
  // Allocated once and never deleted, so no destructor runs at process exit while another thread
  // might still use the lock.
  static plat::CriticalSection* lock = new plat::CriticalSection;
  return *lock;
}

java_util_Vector* openStores() { return static_cast<java_util_Vector*>(RecordStore::s_openStores); }

// The int value of an element of an id list (0 for a null element).
jint idValue(Object* element) {
  if (isNullRef(element)) return 0;
  return static_cast<java_lang_Integer*>(element)->m_value;
}

// The element at i of a list that holds more than i elements.
Object* elementOf(java_util_Vector* v, jint i) { return v->elementAt(i); }

// Null when the object cannot be made, so users of the result, m_ids included, test it first.
java_util_Vector* newVector(jint capacity, jint increment) {
  auto* v = newObject<java_util_Vector>(java_util_Vector::kClassId);
  if (v) v->initWithCapacityAndIncrement(capacity, increment);
  return v;
}

StringBuffer* newBuffer() {
  auto* sb = newObject<StringBuffer>(StringBuffer::kClassId);
  if (sb) sb->init();
  return sb;
}

javax_microedition_io_File* newFile(String* path) {
  // A null path gives a null File: a path that could not be built then shows up as a failed file,
  // which the callers test anyway.
  if (isNullRef(path)) return nullptr;
  auto* f = newObject<javax_microedition_io_File>(javax_microedition_io_File::kClassId);
  if (f) f->init(path);
  return f;
}

// Whether a store, vendor or suite name may become part of a path: no
// backslash (the path separator), no "..", no control character and no
// unit above 0xFF (which the file names cannot hold).
bool acceptableName(String* s) {
  const jint n = s->length();
  for (jint i = 0; i < n; ++i) {
    jchar c = s->charAt(i);
    if (c == u'\\' || c < 0x20 || c == 0x7F || c > 0xFF) return false;
    // A single dot passes: "a.b" is accepted, "a..b" is refused. The i + 1 < n test keeps the
    // look-ahead inside the string.
    if (c == u'.' && i + 1 < n && s->charAt(i + 1) == u'.') return false;
  }
  return true;
}

bool nonEmpty(String* s) { return !isNullRef(s) && s->length() > 0; }

jchar lowerAscii(jchar c) { return c >= u'A' && c <= u'Z' ? jchar(c + (u'a' - u'A')) : c; }

// Whether two paths name the same files (the file layer lower-cases ASCII
// letters only).
bool samePath(String* a, String* b) {
  // Equal lengths are settled first, so one bound serves for indexing both strings.
  if (isNullRef(a) || isNullRef(b) || a->length() != b->length()) return false;
  for (jint i = 0, n = a->length(); i < n; ++i)
    if (lowerAscii(a->charAt(i)) != lowerAscii(b->charAt(i))) return false;
  return true;
}

// The bytes [offset, offset + count) of an array as an owned copy (the
// array's buffer may move at the next allocation).
std::vector<uint8_t> copyBytes(ByteArray* data, jint offset, jint count) {
  // The range is not checked here: callers run checkByteRange first or pass the whole array. A
  // null array, a count of 0 or less, or a missing buffer gives an empty vector.
  std::vector<uint8_t> out;
  if (isNullRef(data) || count <= 0 || !data->m_data) return out;
  const auto* p = reinterpret_cast<const uint8_t*>(data->elements()) + offset;
  out.assign(p, p + count);
  return out;
}

// Replaces the file of a File object whole; the File's path is already in
// lower case.
bool replaceFile(javax_microedition_io_File* file, const std::vector<uint8_t>& bytes) {
  // Accepts a null File and answers false, which lets callers pass the result of newFile directly.
  if (!file || isNullRef(file->m_path)) return false;
  std::u16string path = String::toUnits(file->m_path);
  return plat::replaceDeviceFile(path, bytes.data(), bytes.size());
}

void raiseStoreException(String* message) { throwNew<javax_microedition_rms_RecordStoreException>(message); }
void raiseIndexWriteFailed() { raiseStoreException(getStringConstant(RecordStore::kPoolIndexWriteMessage)); }
void raiseInvalidId(jint id) { throwNew<javax_microedition_rms_InvalidRecordIDException>(String::valueOfInt(id)); }
void raiseStoreFull() {
  throwNew<javax_microedition_rms_RecordStoreFullException>(getStringConstant(RecordStore::kPoolFullMessage));
}

// The statics group of the table of open stores.
Object** const kRmsRoots[] = {&RecordStore::s_openStores};
// Hands out the addresses of the static slots, not their present values, so the list stays right
// when a slot is assigned later.
Object** const* rmsRoots(jint* count) {
  *count = jint(sizeof kRmsRoots / sizeof kRmsRoots[0]);
  return kRmsRoots;
}

}  // namespace

// ------------------------------------------------------------ construction

Object* RecordStore::initHeader(void* block) { return constructObject<RecordStore>(block, kClassId); }

void RecordStore::clearStatics() { s_openStores = nullptr; }

// Starts as an empty store: last id 0 makes the first record id 1. readIndex then replaces these
// values as far as the file goes. m_version is not part of the index file, so it is 1 for each new
// store object.
void RecordStore::init(String* path, jboolean exists) {
  registerFields(this, &m_name, &m_ids);
  m_name = path;
  m_ids = newVector(10, 0);
  m_lastId = 0;
  m_version = 1;
  if (exists) readIndex();
}

// Reads what writeIndex wrote: last id, count, then the ids, four bytes each. Damage does not fail
// the open; unusable entries are dropped and the rest is kept.
void RecordStore::readIndex() {
  javax_microedition_io_File* file = newFile(m_name);
  java_io_InputStream* in = file ? file->openInputStream() : nullptr;
  if (!in) return;
  auto* data = newObject<java_io_DataInputStream>(java_io_DataInputStream::kClassId);
  if (!data || !m_ids) {
    in->close();
    return;
  }
  data->init(in);
  // An empty or cut index ends the reading here; what was read stays.
  jint lastId = data->readInt();
  if (getPendingException()) {
    clearPendingException();
    in->close();
    return;
  }
  m_lastId = lastId;
  jint count = data->readInt();
  // The last id was read but the count was not: the store keeps that last id and lists no records.
  if (getPendingException()) {
    clearPendingException();
    count = 0;
  }
  // The count can only be as large as the ids the file holds.
  jint present = data->available() / 4;
  // A negative count passes this test and simply makes the loop below run zero times.
  if (count > present) {
    logPrintf("RecordStore: the index lists %d records but holds %d ids; read those", int(count), int(present));
    count = present;
  }
  jint largest = 0;
  std::unordered_set<jint> seen;
  for (jint i = 0; i < count; ++i) {
    jint id = data->readInt();
    if (getPendingException()) {
      clearPendingException();
      break;
    }
    // An id this store could not have given out, or one listed twice,
    // would let a later record overwrite a listed record's file.
    if (id < 1 || !seen.insert(id).second) {
      logPrintf("RecordStore: index entry %d (id %d) dropped", int(i), int(id));
      continue;
    }
    java_lang_Integer* value = java_lang_Integer::create(id);
    // addElement returns no result, so an unchanged size is the sign that the list could not take
    // the element.
    jint before = m_ids->size();
    if (value) m_ids->addElement(value);
    if (!value || m_ids->size() == before) {
      clearPendingException();
      logPrintf("RecordStore: no memory for the index; %d ids read", int(before));
      break;
    }
    if (id > largest) largest = id;
  }
  // Keeps addRecord from giving out an id that is already listed. Example: the ints 2, 4, 3, 3, 7
  // give last id 2 and count 4, cut to the 3 ids present; the second 3 is dropped, the list
  // becomes 3, 7, and the last id is raised from 2 to 7.
  if (m_lastId < largest) m_lastId = largest;
  // Reached with a negative value only when no id was accepted; 0 makes the next record id 1.
  if (m_lastId < 0) m_lastId = 0;
  in->close();
}

// ----------------------------------------------------------------- opening

RecordStore* RecordStore::openRecordStore(String* name, jboolean createIfNecessary) {
  return openRecordStore(name, createIfNecessary, 0, 1);
}

// The two unnamed arguments have no effect. Passing the empty constant for vendor and suite sends
// the store to the install folder.
RecordStore* RecordStore::openRecordStore(String* name, jboolean createIfNecessary, jint, jboolean) {
  String* empty = getStringConstant(kPoolEmpty);
  return openCommon(name, empty, empty, createIfNecessary);
}

// Never creates a store: a missing index file ends in the not-found exception. If vendor or suite
// is null or empty, the install folder is used instead.
RecordStore* RecordStore::openRecordStore(String* name, String* vendorName, String* suiteName) {
  return openCommon(name, vendorName, suiteName, 0);
}

RecordStore* RecordStore::openCommon(String* name, String* vendor, String* suite, jboolean createIfNecessary) {
  if (!nullCheck(name)) return nullptr;
  // Both parts are needed for the suite folder; with just one of them the path is the same as with
  // none.
  const bool inSuiteFolder = nonEmpty(vendor) && nonEmpty(suite);
  // Null entries stand for parts that will not enter the path, so vendor and suite are checked
  // only when they are used. The exception carries the refused part as its message.
  for (String* part : {name, inSuiteFolder ? vendor : nullptr, inSuiteFolder ? suite : nullptr}) {
    if (part && !acceptableName(part)) {
      throwNew<javax_microedition_rms_RecordStoreNotFoundException>(part);
      return nullptr;
    }
  }
  String* separator = getStringConstant(kPoolSeparator);
  StringBuffer* sb = newBuffer();
  if (!sb) return nullptr;
  if (inSuiteFolder) {
    sb->appendString(getProgramFilesFolder());
    sb->appendString(separator);
    sb->appendString(vendor);
    sb->appendString(separator);
    sb->appendString(suite);
  } else {
    sb->appendString(getInstallFolder());
  }
  sb->appendString(separator);
  sb->appendString(getStringConstant(kPoolIndexPrefix));
  sb->appendString(name);
  sb->appendString(getStringConstant(kPoolExtension));
  String* path = sb->toString();
  // Done before the lookup, so the table and the file layer see the same final path. replace can
  // yield null, hence the test on each pass and again after the loop.
  for (jchar c : {u'/', u':', u'*', u'?', u'<', u'>', u'|'})
    if (path) path = path->replace(c, u'_');
  if (!path) return nullptr;

  // Held until the method returns, including the index reading in init: a second thread opening
  // the same name waits and then finds a filled store.
  plat::Lock lock(tableLock());
  if (!openStores()) {
    RecordStore::s_openStores = newVector(4, 0);
    if (!openStores()) return nullptr;
  }
  java_util_Vector* table = openStores();
  for (jint i = 0, n = table->size(); i < n; ++i) {
    auto* open = static_cast<RecordStore*>(elementOf(table, i));
    // An open store is returned as it stands; neither its file nor createIfNecessary is looked at.
    if (!isNullRef(open) && samePath(open->m_name, path)) return open;
  }
  javax_microedition_io_File* index = newFile(path);
  jboolean exists = index ? index->exists() : 0;
  if (!exists && !createIfNecessary) {
    throwNew<javax_microedition_rms_RecordStoreNotFoundException>(path);
    return nullptr;
  }
  auto* store = newObject<RecordStore>(kClassId);
  if (!store) return nullptr;
  // For a store that has no index yet, only the object is made here. The file appears with the
  // first successful writeIndex, for example from addRecord or closeRecordStore.
  store->init(path, exists);
  table->addElement(store);
  return store;
}

void RecordStore::deleteRecordStore(String* name) {
  // Opened without creating, so deleting an unknown store leaves the not-found exception pending
  // and creates nothing.
  RecordStore* store = openRecordStore(name, 0);
  CHECK_PENDING(1);
  if (!nullCheck(store)) return;
  // Empties the store instead of removing it: the index stays as a file of length zero and the
  // object stays in the table.
  store->deleteAllRecords();
  CHECK_PENDING(2);
  // The index is empty now: the next record starts again at id 1, as a
  // fresh open of the empty index would have it.
  store->m_lastId = 0;
}

ObjectArray* RecordStore::listRecordStores() {
  // Looks in the install folder only, so stores opened through a vendor and suite folder are not
  // listed.
  javax_microedition_io_File* folder = newFile(getInstallFolder());
  java_util_Vector* files = folder ? folder->list() : nullptr;
  String* prefix = getStringConstant(kPoolIndexPrefix);
  String* extension = getStringConstant(kPoolExtension);
  java_util_Vector* names = newVector(10, 0);
  if (!names) return nullptr;
  if (files && !isNullRef(prefix) && !isNullRef(extension)) {
    for (jint i = 0, n = files->size(); i < n; ++i) {
      auto* file = static_cast<String*>(elementOf(files, i));
      if (isNullRef(file) || !file->startsWith(prefix) || !file->endsWith(extension)) continue;
      // Prefix and extension may overlap in a short name and both tests above still pass. With
      // prefix "ab." and extension ".x", the name "ab.x" has length 4, less than 3 + 2, and
      // substring would get an end before its start.
      if (file->length() < prefix->length() + extension->length()) continue;
      names->addElement(file->substring(prefix->length(), file->length() - extension->length()));
    }
  }
  ObjectArray* result = ObjectArray::create(0, names->size());
  if (result) names->copyInto(result);
  return result;
}

// ----------------------------------------------------------------- records

javax_microedition_io_File* RecordStore::recordFile(jint id) {
  // The path extends the whole index path: for id 7 it is m_name, the separator, "7" and the
  // extension. The id alone therefore finds the file, and an id used again means the same file.
  StringBuffer* sb = newBuffer();
  if (!sb) return nullptr;
  sb->appendString(m_name);
  sb->appendString(getStringConstant(kPoolRecordSeparator));
  sb->appendInt(id);
  sb->appendString(getStringConstant(kPoolExtension));
  return newFile(sb->toString());
}

jint RecordStore::indexOfId(jint id) {
  if (!nullCheck(m_ids)) return -1;
  // A linear search, because the list keeps the order of adding or of the index file and is not
  // known to be sorted.
  for (jint i = 0, n = m_ids->size(); i < n; ++i)
    if (idValue(elementOf(m_ids, i)) == id) return i;
  return -1;
}

bool RecordStore::containsId(jint id) { return indexOfId(id) >= 0; }

// Builds the whole image in memory before touching the file, so running out of memory leaves the
// old index in place. Ids 1 and 3 with last id 3 give the ints 3, 2, 1, 3, which is 16 bytes. On
// false an exception is pending.
bool RecordStore::writeIndex() {
  if (!nullCheck(m_ids)) return false;
  auto* buffer = newObject<java_io_ByteArrayOutputStream>(java_io_ByteArrayOutputStream::kClassId);
  auto* out = newObject<java_io_DataOutputStream>(java_io_DataOutputStream::kClassId);
  if (!buffer || !out) {
    raiseIndexWriteFailed();
    return false;
  }
  buffer->init();
  out->init(buffer);
  out->writeInt(m_lastId);
  out->writeInt(m_ids->size());
  for (jint i = 0, n = m_ids->size(); i < n && !getPendingException(); ++i) out->writeInt(idValue(elementOf(m_ids, i)));
  out->close();
  // Whatever went wrong while building is dropped in favour of the one index-write exception, so
  // callers meet a single kind of failure.
  ByteArray* bytes = getPendingException() ? nullptr : buffer->toByteArray();
  clearPendingException();
  if (!bytes || !replaceFile(newFile(m_name), copyBytes(bytes, 0, byteLength(bytes)))) {
    raiseIndexWriteFailed();
    return false;
  }
  return true;
}

// Writes the index and releases nothing: other holders of the same store object can go on using
// it. A failed write leaves its exception pending.
void RecordStore::closeRecordStore() { writeIndex(); }

namespace {

// Writes a record's file whole: the bytes of data (none for null data);
// false with RecordStoreException (the record file's path) pending when the
// file could not be written, which leaves its old content.
bool writeRecord(javax_microedition_io_File* file, ByteArray* data, jint offset, jint numBytes) {
  // A null File means the path or the File object could not be made, so there is no path to give
  // as the message.
  if (!file) {
    raiseStoreException(nullptr);
    return false;
  }
  // With null data the offset and length are ignored and the file becomes empty.
  std::vector<uint8_t> bytes = isNullRef(data) ? std::vector<uint8_t>() : copyBytes(data, offset, numBytes);
  if (!replaceFile(file, bytes)) {
    raiseStoreException(file->m_path);
    return false;
  }
  return true;
}

// Reads count bytes of a record file into buffer from offset (the range is
// checked); false when the file does not give them all.
bool readRecord(javax_microedition_io_File* file, ByteArray* buffer, jint offset, jint count) {
  java_io_InputStream* in = file->openInputStream();
  if (!in) return false;
  auto* data = newObject<java_io_DataInputStream>(java_io_DataInputStream::kClassId);
  if (!data) {
    in->close();
    return false;
  }
  data->init(in);
  data->readFullyRange(buffer, offset, count);
  // The stream's exception is turned into the result; the caller raises its own exception with the
  // record's path. The stream is closed on success and failure alike.
  bool ok = getPendingException() == nullptr;
  clearPendingException();
  in->close();
  return ok;
}

}  // namespace

// The record file is written first, then the list and the index. If a later step fails, the file
// is left unlisted and m_lastId is as before, so the next add takes the same id and overwrites it.
// A return of 0 means failure, since ids start at 1.
jint RecordStore::addRecord(ByteArray* data, jint offset, jint numBytes) {
  if (!nullCheck(m_ids)) return 0;
  // getSizeAvailable() is never below numBytes: the store is never full.
  if (!isNullRef(data) && !checkByteRange(data, offset, numBytes)) return 0;
  // Ids are not reused after a delete, so the largest int ends the supply; the test also keeps the
  // addition below from overflowing.
  if (m_lastId == INT32_MAX) {
    raiseStoreFull();
    return 0;
  }
  const jint id = m_lastId + 1;
  if (!writeRecord(recordFile(id), data, offset, numBytes)) return 0;
  java_lang_Integer* value = java_lang_Integer::create(id);
  jint before = m_ids->size();
  if (value) m_ids->addElement(value);
  if (!value || m_ids->size() == before) {
    clearPendingException();
    raiseIndexWriteFailed();
    return 0;
  }
  // writeIndex reads both fields, so they must hold the new state before the call and be restored
  // after a failure. With ids 1, 2 and last id 2, id 3 goes to position 2; undoing removes
  // position 2 and sets the last id back to 2.
  const jint previousLastId = m_lastId;
  m_lastId = id;
  if (!writeIndex()) {
    // The index on file does not list the id: neither does the store.
    m_ids->removeElementAt(before);
    m_lastId = previousLastId;
    return 0;
  }
  return id;
}

void RecordStore::setRecord(jint id, ByteArray* data, jint offset, jint numBytes) {
  if (!containsId(id)) {
    raiseInvalidId(id);
    return;
  }
  // getSizeAvailable() is never below numBytes - getRecordSize(id).
  if (!isNullRef(data) && !checkByteRange(data, offset, numBytes)) return;
  if (!writeRecord(recordFile(id), data, offset, numBytes)) return;
  // The id list is unchanged by an overwrite. If this write fails its exception is pending, but
  // the record already has its new content.
  writeIndex();
}

// The index is written before the record's file is touched, the reverse of addRecord, so a failed
// index write leaves a listed record with its content intact. An unknown id is ignored without an
// exception, unlike in setRecord and getRecord.
void RecordStore::deleteRecord(jint id) {
  if (!nullCheck(m_ids)) return;
  jint at = -1;
  // Searched from the end, which finds the element at once when deleteAllRecords removes the last
  // one.
  for (jint i = m_ids->size() - 1; i >= 0; --i) {
    if (idValue(elementOf(m_ids, i)) == id) {
      at = i;
      break;
    }
  }
  if (at < 0) return;
  Object* value = elementOf(m_ids, at);
  m_ids->removeElementAt(at);
  if (!writeIndex()) {
    // The index on file still lists the record, and so does the store.
    java_lang_Throwable* failure = getPendingException();
    // The index failure is set aside while the list is repaired. insertElementAt may leave an
    // exception of its own; that one is cleared so the caller sees the original.
    clearPendingException();
    m_ids->insertElementAt(value, at);
    clearPendingException();
    if (failure) throwException(failure);
    return;
  }
  // The record is gone from the index; its file is only emptied.
  javax_microedition_io_File* file = recordFile(id);
  // By now the record counts as deleted, so a failure here is logged and not reported to the
  // caller.
  if (!file || !file->create()) logPrintf("RecordStore: the file of deleted record %d could not be emptied", int(id));
}

ByteArray* RecordStore::getRecord(jint id) {
  if (!containsId(id)) {
    raiseInvalidId(id);
    return nullptr;
  }
  javax_microedition_io_File* file = recordFile(id);
  // A listed record without a file gives null and raises nothing here, while a file of length zero
  // gives an empty array.
  if (!file || !file->exists()) return nullptr;
  jint size = file->length();
  ByteArray* record = ByteArray::create(size);
  // The buffer is required only for a size above 0, so an empty record may have an array without
  // one.
  if (!record || (size > 0 && !record->m_data) || !readRecord(file, record, 0, size)) {
    raiseStoreException(file->m_path);
    return nullptr;
  }
  return record;
}

jint RecordStore::getRecord(jint id, ByteArray* buffer, jint offset) {
  if (!containsId(id)) {
    raiseInvalidId(id);
    return 0;
  }
  javax_microedition_io_File* file = recordFile(id);
  if (!file || !file->exists()) return 0;
  jint size = file->length();
  // The whole record must fit: 10 bytes at offset 4 need a buffer of at least 14. Nothing is
  // copied when the check fails.
  if (!checkByteRange(buffer, offset, size)) return 0;
  if (!readRecord(file, buffer, offset, size)) {
    raiseStoreException(file->m_path);
    return 0;
  }
  return size;
}

jint RecordStore::getRecordSize(jint id) {
  if (!containsId(id)) {
    raiseInvalidId(id);
    return 0;
  }
  javax_microedition_io_File* file = recordFile(id);
  return file ? file->length() : 0;
}

jint RecordStore::getSize() {
  if (!nullCheck(m_ids)) return 0;
  // Summed in 64 bits and capped at the end: two records of 1,500,000,000 bytes give
  // 3,000,000,000, returned as 2,147,483,647.
  int64_t total = 0;
  // The size is read again on each pass, so a list that has become shorter ends the loop earlier.
  for (jint i = 0; i < m_ids->size(); ++i) {
    jint size = getRecordSize(idValue(elementOf(m_ids, i)));
    if (java_lang_Throwable* e = getPendingException()) {
      // A store exception costs only the one record, which is left out of the sum. Another kind of
      // exception stays pending and makes the result 0.
      if (!isInstanceOf(e, kClass_javax_microedition_rms_RecordStoreException)) return 0;
      clearPendingException();
      continue;
    }
    total += size;
  }
  return total > INT32_MAX ? INT32_MAX : jint(total);
}

jint RecordStore::getNumRecords() { return nullCheck(m_ids) ? m_ids->size() : 0; }

// The unsigned addition avoids signed overflow at the largest id, where the result turns negative;
// addRecord refuses to add at that point.
jint RecordStore::getNextRecordID() { return jint(uint32_t(m_lastId) + 1u); }

// The filter, the comparator and the flag are unnamed and unused: an enumeration walks all records
// in list order.
RecordEnumerationImpl* RecordStore::enumerateRecords(javax_microedition_rms_RecordFilter*,
                                                     javax_microedition_rms_RecordComparator*, jboolean) {
  auto* e = newObject<RecordEnumerationImpl>(RecordEnumerationImpl::kClassId);
  if (e) e->init(this);
  return e;
}

void RecordStore::deleteAllRecords() {
  if (!nullCheck(m_ids)) return;
  // Runs from the end so that a removal does not shift the elements still to come. Each
  // deleteRecord writes the index: with ids 1, 2, 3 and a failure at 2, both the list and the file
  // keep 1, 2.
  for (jint i = m_ids->size() - 1; i >= 0; --i) {
    if (i >= m_ids->size()) continue;
    deleteRecord(idValue(elementOf(m_ids, i)));
    CHECK_PENDING(1);
  }
  // Replaces the index, by now without ids, with a file of zero bytes, which readIndex takes as
  // last id 0 and no records.
  if (!replaceFile(newFile(m_name), {})) raiseIndexWriteFailed();
}

// ------------------------------------------------------------- enumeration

Object* RecordEnumerationImpl::initHeader(void* block) { return constructObject<RecordEnumerationImpl>(block, kClassId); }

void RecordEnumerationImpl::init(javax_microedition_rms_RecordStore* store) {
  registerFields(this, &m_store);
  m_store = store;
  // The cursor is the position of the next element; the previous one is at m_index - 1.
  m_index = 0;
}

void* RecordEnumerationImpl::getInterface(jint classId) {
  if (classId == kClass_javax_microedition_rms_RecordEnumeration)
    return static_cast<javax_microedition_rms_RecordEnumeration*>(this);
  return Object::getInterface(classId);
}

jint RecordEnumerationImpl::numRecords() { return nullCheck(m_store) ? m_store->getNumRecords() : 0; }

jint RecordEnumerationImpl::idAt(jint i, bool* ok) {
  *ok = false;
  // The flag is needed because a returned 0 alone cannot mark failure: idValue also gives 0 for a
  // null element.
  if (!nullCheck(m_store)) return 0;
  // The bound is the store's current count. Stepping past the end, or back from the start with i =
  // -1, ends in the exception, whose message is built from the position, not from a record id.
  if (i < 0 || i >= numRecords()) {
    StringBuffer* sb = newBuffer();
    String* message = nullptr;
    if (sb) {
      sb->appendString(getStringConstant(javax_microedition_rms_RecordStore::kPoolEmpty));
      sb->appendInt(i);
      message = sb->toString();
    }
    throwNew<javax_microedition_rms_InvalidRecordIDException>(message);
    return 0;
  }
  *ok = true;
  return idValue(elementOf(m_store->m_ids, i));
}

jint RecordEnumerationImpl::nextRecordId() {
  bool ok;
  // The cursor moves only on success. Over ids 4, 5, 9 the first call gives 4 and moves to 1;
  // previousRecordId then gives 4 again and moves back to 0.
  jint id = idAt(m_index, &ok);
  if (ok) ++m_index;
  return id;
}

jint RecordEnumerationImpl::previousRecordId() {
  bool ok;
  jint id = idAt(m_index - 1, &ok);
  if (ok) --m_index;
  return id;
}

ByteArray* RecordEnumerationImpl::nextRecord() {
  bool ok;
  jint id = idAt(m_index, &ok);
  if (!ok) return nullptr;
  ByteArray* record = m_store->getRecord(id);
  // Leaves before the cursor moves, so a record that failed to read can be tried again. A null
  // record without an exception still counts as a step.
  CHECK_PENDING(1, nullptr);
  ++m_index;
  return record;
}

ByteArray* RecordEnumerationImpl::previousRecord() {
  bool ok;
  jint id = idAt(m_index - 1, &ok);
  if (!ok) return nullptr;
  ByteArray* record = m_store->getRecord(id);
  // As in nextRecord, a failed read leaves the cursor where it was.
  CHECK_PENDING(1, nullptr);
  --m_index;
  return record;
}

// Compared with the current count, so a record added during the walk is still reached.
jboolean RecordEnumerationImpl::hasNextElement() { return m_index < numRecords(); }

jboolean RecordEnumerationImpl::hasPreviousElement() { return m_index > 0; }

void RecordEnumerationImpl::reset() { m_index = 0; }

// ---------------------------------------------------------- registration

void registerRmsClasses() {
  registerHeaderInitializer(kClass_javax_microedition_rms_RecordStore, sizeof(RecordStore), &RecordStore::initHeader);
  registerHeaderInitializer(kClass_javax_microedition_rms_RecordEnumerationImpl, sizeof(RecordEnumerationImpl),
                            &RecordEnumerationImpl::initHeader);
  // Ties the root list to the function that resets it: a further static reference has to be
  // entered in both kRmsRoots and clearStatics.
  registerStaticFieldGroup({"javax.microedition.rms", rmsRoots, RecordStore::clearStatics});
}
