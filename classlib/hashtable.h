// java_util_Hashtable (class id 60): the map from keys to values, with
// separate chaining in an ObjectArray of buckets, a load factor of 75
// percent and growth to 2n + 1 buckets; java_util_HashtableEntry (61), one
// link of a chain; java_util_Hashtable_HashtableEnumerator (59), the walk
// over the keys or the values.
//
// A key's bucket is (hashCode AND 0x7FFFFFFF) modulo the number of buckets.
// A new entry becomes the head of its bucket. When a put finds count at the
// threshold (capacity x 75 / 100), it first rehashes: the table grows to
// 2n + 1 buckets (11, 23, 47, 95 ... with thresholds 8, 17, 35, 71), the
// old buckets are visited from the last to the first and each chain from
// its head, every entry pushed onto the head of its new bucket.
//
// Enumerators visit the buckets from the highest index down and each chain
// from its head, so of two keys in one bucket the later one comes first.
// An enumerator keeps the bucket array that was current when it was made.
//
// Lookups compare the stored hash first and then call the stored key's
// equals with the argument. Keys and values are never null: a null key or
// value raises java_lang_NullPointerException and changes nothing. The
// synchronized operations hold the Hashtable's monitor for their whole
// body and leave it on every way out; size, isEmpty and the enumerators
// take no lock.
#pragma once
#include "runtime/array.h"
#include "runtime/interfaces.h"
#include "runtime/object.h"

class String;

class java_util_HashtableEntry : public Object {
 public:
  static constexpr jint kClassId = kClass_java_util_HashtableEntry;

  jint m_hash;
  Object* m_key;
  Object* m_value;
  java_util_HashtableEntry* m_next;

  static Object* initHeader(void* block);
  // Registers key, value and next and clears every field.
  void init();
};

class java_util_Hashtable;

class java_util_Hashtable_HashtableEnumerator : public Object, public java_util_Enumeration {
 public:
  static constexpr jint kClassId = kClass_java_util_Hashtable_HashtableEnumerator;

  // Slot 5: answers java_util_Enumeration (57).
  void* getInterface(jint classId) override;
  // Enumeration slot 0: whether an element is left (finds the next
  // non-empty bucket when the current chain is done).
  jboolean hasMoreElements() override;
  // Enumeration slot 1: the next key or value; when none is left raises
  // java_util_NoSuchElementException with pool string 238 and gives null.
  Object* nextElement() override;

  jboolean m_keys;  // 1 keys, 0 values
  jint m_index;     // buckets not yet visited lie below it
  ObjectArray* m_table;
  java_util_HashtableEntry* m_entry;  // the next entry to hand out
  java_util_Hashtable* m_hashtable;

  static Object* initHeader(void* block);
  // Over the Hashtable's current buckets, before the first bucket walk.
  void init(java_util_Hashtable* hashtable, jboolean keys);

 private:
  // Moves to the head of the next non-empty bucket; false when none.
  bool advance();
};

class java_util_Hashtable : public Object {
 public:
  static constexpr jint kClassId = kClass_java_util_Hashtable;
  static constexpr jint kDefaultCapacity = 11;
  static constexpr jint kLoadPercent = 75;

  // Slot 3, synchronized: pool string 236, then key, pool string 14, value
  // for each entry in enumeration order with pool string 71 between
  // entries, then pool string 237.
  String* toString() override;
  virtual jint size();                      // slot 6
  virtual jboolean isEmpty();               // slot 7
  virtual jboolean contains(Object* value);  // slot 8, synchronized
  virtual void clear();                     // slot 9, synchronized

  ObjectArray* m_table;
  jint m_count;
  jint m_threshold;

  static Object* initHeader(void* block);

  // A negative capacity raises java_lang_IllegalArgumentException (the
  // Hashtable then has no buckets until its first put); 0 counts as 1.
  void initWithCapacity(jint initialCapacity);
  void init();  // 11 buckets, threshold 8

  // Synchronized; new enumerators over the keys or the values.
  java_util_Hashtable_HashtableEnumerator* keys();
  java_util_Hashtable_HashtableEnumerator* elements();
  jboolean containsKey(Object* key);  // synchronized
  Object* get(Object* key);           // synchronized; null when absent
  // Synchronized. Replaces the value of an equal key (returning the old
  // one, count unchanged) or adds an entry (returning null). When the new
  // entry cannot be made the Hashtable stays as it was (logged).
  Object* put(Object* key, Object* value);
  Object* remove(Object* key);  // synchronized; the removed value or null
  // Grows the table to 2n + 1 buckets (called by put with the monitor
  // held). When the new array cannot be had the table stays as it is and
  // chains simply grow longer (logged).
  void rehash();

  static jint bucketOf(jint hash, jint buckets) { return jint((uint32_t(hash) & 0x7FFFFFFFu) % uint32_t(buckets)); }
  static jint thresholdOf(jint capacity);

 private:
  // The entry of a non-null key with that hash in its chain, or null (also
  // when equals raised).
  java_util_HashtableEntry* find(Object* key, jint hash);
  // The Hashtable's iteration order over its current buckets.
  java_util_Hashtable_HashtableEnumerator* enumerator(jboolean keys);
};

// Registers the header initialisers of java_util_Vector (71),
// java_util_Hashtable_HashtableEnumerator (59), java_util_Hashtable (60)
// and java_util_HashtableEntry (61).
void registerCollectionClasses();
