// Record stores: javax_microedition_rms_RecordStore (class id 110), the
// persistent store of numbered byte records, and
// javax_microedition_rms_RecordEnumerationImpl (class id 107), the walk over
// a store's records in the order they were added.
//
// A store is plain files in the install folder (device paths; the file
// layer maps them into the user's data folder when one is set):
//   index file   <folder>\rms_<name>.dat            pool strings 119, 120, 121
//   record file  <index file>_<id>.dat               pool strings 123, 121
// The index is big-endian int32s: the last id given out, the record count
// n, then the n record ids in the order they were added. A record file
// holds the record's bytes and nothing else. After a path is assembled,
// every / : * ? < > | in it becomes '_'; names are used in lower case.
//
// Every change is written through at once: the record's file first, then
// the index. Each file is replaced whole (platform/rms_files.h): a failed
// or interrupted write leaves the old content, and it is reported as
// javax_microedition_rms_RecordStoreException; an id is listed only once
// its record is written, and memory is put back as it was when a write
// fails, so the store object and its files always agree.
//
// One store object per store: a second open of the same name (letter case
// ignored) gives the object already open, so two objects can never write
// different indexes over the same files. The objects stay in the table of
// open stores (a statics group) until the statics are released; a store
// works before, between and after its opens and closes.
//
// Store, vendor and suite names that hold '\', "..", a control character or
// a unit above 0xFF are refused (RecordStoreNotFoundException with the
// refused name), so that no name reaches outside the store's folder.
//
// Not synchronized beyond the table of open stores: a store belongs to one
// thread at a time.
#pragma once
#include "runtime/array.h"
#include "runtime/object.h"
#include "runtime/object_manager.h"

class String;
class java_util_Vector;
class javax_microedition_io_File;
class javax_microedition_rms_RecordEnumerationImpl;
// The filter and comparator of enumerateRecords, which are not used.
class javax_microedition_rms_RecordFilter;
class javax_microedition_rms_RecordComparator;

class javax_microedition_rms_RecordStore : public Object {
 public:
  static constexpr jint kClassId = kClass_javax_microedition_rms_RecordStore;
  // What getSizeAvailable always reports.
  static constexpr jint kSizeAvailable = 0x7FFFFFFF;
  // Pool strings of the paths and messages.
  static constexpr jint kPoolEmpty = 1;
  static constexpr jint kPoolFullMessage = 118;
  static constexpr jint kPoolSeparator = 119;
  static constexpr jint kPoolIndexPrefix = 120;
  static constexpr jint kPoolExtension = 121;
  static constexpr jint kPoolIndexWriteMessage = 122;
  static constexpr jint kPoolRecordSeparator = 123;

  // Slot 6: the sum of getRecordSize over every id (at most 2^31 - 1). An
  // id whose size raises InvalidRecordIDException or RecordStoreException is
  // skipped; any other exception gives 0 and stays pending.
  virtual jint getSize();

  // The index-file path as built at open, in the letter case of the name.
  String* m_name;
  // The record ids as java_lang_Integer, in the order they were added.
  java_util_Vector* m_ids;
  // The highest id given out so far; the next record gets m_lastId + 1.
  jint m_lastId;
  // 1, set at construction.
  jint m_version;

  static Object* initHeader(void* block);
  // Store construction: name = path, a new Vector (capacity 10, increment
  // 0), version 1. With exists the index is read (see readIndex); else last
  // id 0 and nothing is written until the first change or close.
  void init(String* path, jboolean exists);

  // ------------------------------------------------------------- opening
  // openRecordStore(name, createIfNecessary, 0, true).
  static javax_microedition_rms_RecordStore* openRecordStore(String* name, jboolean createIfNecessary);
  // The store in the install folder (vendor and suite are pool string 1);
  // authmode and writable are not used.
  static javax_microedition_rms_RecordStore* openRecordStore(String* name, jboolean createIfNecessary, jint authmode,
                                                             jboolean writable);
  // With vendor and suite both non-empty, the store in the folder
  // "\Program Files\<vendor>\<suite>"; else the install folder's. Never
  // creates.
  static javax_microedition_rms_RecordStore* openRecordStore(String* name, String* vendorName, String* suiteName);
  // The common open. The store already open under this path is returned;
  // else, when the index file exists or createIfNecessary, a new store;
  // else RecordStoreNotFoundException with the path, and null.
  static javax_microedition_rms_RecordStore* openCommon(String* name, String* vendor, String* suite,
                                                        jboolean createIfNecessary);
  // openRecordStore(name, false), then deleteAllRecords; the store then
  // has no records and last id 0, as a fresh open of its empty index finds.
  static void deleteRecordStore(String* name);
  // The store names among the install folder's files (pool string 120 cut
  // from the front, 121 from the end). The file layer lists no folder, so
  // the array is empty.
  static ObjectArray* listRecordStores();

  // ------------------------------------------------------------ records
  // Writes the index file; a failure raises RecordStoreException (pool
  // string 122). The store stays usable.
  void closeRecordStore();
  // The new record's id (last id + 1). The record file is written, then
  // the id listed and the index written. A null data gives an empty record;
  // otherwise [offset, offset + numBytes) must lie in data
  // (java_lang_ArrayIndexOutOfBoundsException). A failed write raises
  // RecordStoreException, gives 0 and changes nothing; with the last id at
  // 2^31 - 1 no id is left (RecordStoreFullException, pool string 118).
  jint addRecord(ByteArray* data, jint offset, jint numBytes);
  // Replaces a record's bytes (range and null data as addRecord). An id not
  // in the store raises InvalidRecordIDException (the id in decimal); a
  // failed write of the record keeps the old bytes and raises
  // RecordStoreException; then the index is written.
  void setRecord(jint id, ByteArray* data, jint offset, jint numBytes);
  // Removes a record: an id not in the store changes nothing and raises
  // nothing. The index without the id is written (a failure keeps the id
  // listed and raises RecordStoreException, pool string 122), then the
  // record file is truncated to 0 bytes.
  void deleteRecord(jint id);
  // The record's bytes, a new array of the record file's length; null when
  // the record file does not exist. InvalidRecordIDException for an id not
  // in the store; RecordStoreException (the record file's path) when the
  // file cannot be read whole.
  ByteArray* getRecord(jint id);
  // Reads the record into buffer from offset and gives its size; 0 when the
  // record file does not exist. The record must fit
  // (java_lang_ArrayIndexOutOfBoundsException, nothing written); otherwise
  // as getRecord(id).
  jint getRecord(jint id, ByteArray* buffer, jint offset);
  // The record file's length (0 when it does not open);
  // InvalidRecordIDException for an id not in the store.
  jint getRecordSize(jint id);
  jint getSizeAvailable() { return kSizeAvailable; }
  jint getNumRecords();
  // Last id + 1 (wrapping).
  jint getNextRecordID();
  jint getVersion() { return m_version; }
  String* getName() { return m_name; }
  // A new enumeration over this store; the arguments are not used.
  javax_microedition_rms_RecordEnumerationImpl* enumerateRecords(javax_microedition_rms_RecordFilter* filter,
                                                                 javax_microedition_rms_RecordComparator* comparator,
                                                                 jboolean keepUpdated);
  // deleteRecord for every id, the last first, then the index file is
  // emptied (0 bytes); stops at the first failure, which stays pending.
  void deleteAllRecords();

  // --------------------------------------------------------- internals
  // Whether id is listed (a scan comparing int values).
  bool containsId(jint id);
  // The index of id in m_ids, -1 when it is not listed.
  jint indexOfId(jint id);
  // Reads the index file into the fields. Read errors end the reading (and
  // are dropped): what was read stays. A count above what the file holds is
  // cut to the ids present; ids below 1 and repeated ids are dropped, and
  // the last id is raised to the largest id listed, so that the next record
  // never takes the id of a listed one.
  void readIndex();
  // Writes the index file whole; false with RecordStoreException (pool
  // string 122) pending when it could not be written.
  bool writeIndex();
  // A File over the record file of id.
  javax_microedition_io_File* recordFile(jint id);

  // The table of open stores (a java_util_Vector), a collector root
  // through the statics group that registerRmsClasses adds.
  static Object* s_openStores;
  static void clearStatics();
};

// The profile's enumeration interface (class id 106), in slot order.
class javax_microedition_rms_RecordEnumeration {
 public:
  virtual jint numRecords() = 0;
  virtual ByteArray* nextRecord() = 0;
  virtual jint nextRecordId() = 0;
  virtual ByteArray* previousRecord() = 0;
  virtual jint previousRecordId() = 0;
  virtual jboolean hasNextElement() = 0;
  virtual jboolean hasPreviousElement() = 0;
  virtual void reset() = 0;
  virtual void rebuild() = 0;
  virtual void keepUpdated(jboolean keepUpdated) = 0;
  virtual jboolean isKeptUpdated() = 0;
  virtual void destroy() = 0;

 protected:
  ~javax_microedition_rms_RecordEnumeration() = default;
};

// A cursor between the store's records: index is the number of records
// before it. It reads the store's id list directly, so records added or
// deleted later show at once. A step that cannot be taken raises
// InvalidRecordIDException (pool string 1 + the index asked for) and leaves
// the cursor where it was.
class javax_microedition_rms_RecordEnumerationImpl : public Object, public javax_microedition_rms_RecordEnumeration {
 public:
  static constexpr jint kClassId = kClass_javax_microedition_rms_RecordEnumerationImpl;

  // Slot 5: answers javax_microedition_rms_RecordEnumeration (106).
  void* getInterface(jint classId) override;

  jint numRecords() override;  // the store's number of ids
  // getRecord of the next id, then the cursor moves forward.
  ByteArray* nextRecord() override;
  // The id after the cursor (ids[index]), then index + 1.
  jint nextRecordId() override;
  // getRecord of the previous id, then the cursor moves back.
  ByteArray* previousRecord() override;
  // The id before the cursor (ids[index - 1]), then index - 1.
  jint previousRecordId() override;
  jboolean hasNextElement() override;      // index < numRecords
  jboolean hasPreviousElement() override;  // index > 0
  void reset() override;                   // index = 0
  void rebuild() override {}
  void keepUpdated(jboolean) override {}
  jboolean isKeptUpdated() override { return 0; }
  void destroy() override {}

  jint m_index;
  javax_microedition_rms_RecordStore* m_store;

  static Object* initHeader(void* block);
  void init(javax_microedition_rms_RecordStore* store);

 private:
  // The id at position i of the store, or InvalidRecordIDException
  // (pending) and 0.
  jint idAt(jint i, bool* ok);
};

// Registers the header initialisers of both classes and the statics group
// of the table of open stores.
void registerRmsClasses();
