/*
 * Implements a chained hash map, its entries and the enumerators that walk it. Lookups go from the
 * key's hashCode to a bucket and then along that bucket's chain; put, get, containsKey and remove
 * all compare the stored hash before calling equals. Growth happens only inside put, which
 * replaces the bucket array but relinks the same entry objects. Calls into keys and values can
 * raise, so each is followed by a test for a pending exception before its result is used. Public
 * operations that touch the chains run under the Hashtable's monitor, while an enumerator works
 * without it on the bucket array it took at creation.
 */
#include "classlib/hashtable.h"

#include <cstdint>

#include "classlib/string.h"
#include "classlib/string_buffer.h"
#include "classlib/throwable.h"
#include "classlib/vector.h"
#include "platform/log.h"
#include "runtime/constant_pool.h"
#include "runtime/object_manager.h"
#include "runtime/translated.h"

// ------------------------------------------------------------------ entry

Object* java_util_HashtableEntry::initHeader(void* block) {
  return constructObject<java_util_HashtableEntry>(block, kClassId);
}

void java_util_HashtableEntry::init() {
  // Only the three reference fields are registered; m_hash is a plain integer.
  registerFields(this, &m_key, &m_value, &m_next);
  m_hash = 0;
  m_key = nullptr;
  m_value = nullptr;
  m_next = nullptr;
}

// ------------------------------------------------------------- enumerator

Object* java_util_Hashtable_HashtableEnumerator::initHeader(void* block) {
  return constructObject<java_util_Hashtable_HashtableEnumerator>(block, kClassId);
}

void java_util_Hashtable_HashtableEnumerator::init(java_util_Hashtable* hashtable, jboolean keys) {
  registerFields(this, &m_table, &m_entry, &m_hashtable);
  m_keys = keys ? 1 : 0;
  m_table = hashtable->m_table;
  // Starts one past the last bucket because advance decrements before it reads. Without a bucket
  // array the index is 0 and the walk is empty at once.
  m_index = m_table ? m_table->m_length : 0;
  m_entry = nullptr;
  m_hashtable = hashtable;
}

void* java_util_Hashtable_HashtableEnumerator::getInterface(jint classId) {
  // The cast matters: Enumeration is the second base class, so its part of the object can lie at
  // another address than this, and a void pointer would lose that adjustment.
  if (classId == kClass_java_util_Enumeration) return static_cast<java_util_Enumeration*>(this);
  return Object::getInterface(classId);
}

bool java_util_Hashtable_HashtableEnumerator::advance() {
  ObjectArray* table = m_table;
  if (!table) return false;
  while (m_index > 0) {
    --m_index;
    auto* head = static_cast<java_util_HashtableEntry*>(table->get(m_index));
    if (head) {
      m_entry = head;
      return true;
    }
  }
  return false;
}

jboolean java_util_Hashtable_HashtableEnumerator::hasMoreElements() {
  // Finding an entry does not use it up: it stays in m_entry until nextElement takes it, so
  // repeated calls give the same answer and skip nothing.
  if (m_entry) return 1;
  return advance() ? 1 : 0;
}

Object* java_util_Hashtable_HashtableEnumerator::nextElement() {
  if (!m_entry && !advance()) {
    throwNew<java_util_NoSuchElementException>(getStringConstant(238));
    return nullptr;
  }
  java_util_HashtableEntry* e = m_entry;
  // Steps along the chain before returning. At the end of a chain this is null, which makes the
  // next call look for another bucket.
  m_entry = e->m_next;
  return m_keys ? e->m_key : e->m_value;
}

// -------------------------------------------------------------- Hashtable

Object* java_util_Hashtable::initHeader(void* block) { return constructObject<java_util_Hashtable>(block, kClassId); }

// The product is formed in 64 bits, since a capacity of 30,000,000 times 75 already exceeds a
// jint. Division rounds down: 11 buckets give 825 / 100 = 8, and a single bucket gives 0.
jint java_util_Hashtable::thresholdOf(jint capacity) { return jint(int64_t(capacity) * kLoadPercent / 100); }

void java_util_Hashtable::initWithCapacity(jint initialCapacity) {
  registerFields(this, &m_table);
  // The fields are set before the argument is tested, so both early returns leave a usable empty
  // table. With count and threshold both 0, the first put of a new key calls rehash, which goes
  // from 0 buckets to 1.
  m_table = nullptr;
  m_count = 0;
  m_threshold = 0;
  if (initialCapacity < 0) {
    throwNew<java_lang_IllegalArgumentException>();
    return;
  }
  if (initialCapacity == 0) initialCapacity = 1;
  ObjectArray* table = ObjectArray::create(0, initialCapacity);
  if (!table) {
    logPrintf("java_util_Hashtable: no memory for %d buckets", int(initialCapacity));
    return;
  }
  m_table = table;
  m_threshold = thresholdOf(initialCapacity);
}

void java_util_Hashtable::init() { initWithCapacity(kDefaultCapacity); }

jint java_util_Hashtable::size() { return m_count; }

jboolean java_util_Hashtable::isEmpty() { return m_count == 0; }

java_util_Hashtable_HashtableEnumerator* java_util_Hashtable::enumerator(jboolean keys) {
  MonitorGuard guard(this);
  auto* e = newObject<java_util_Hashtable_HashtableEnumerator>(java_util_Hashtable_HashtableEnumerator::kClassId);
  if (!e) {
    logPrintf("java_util_Hashtable: no memory for an enumerator");
    return nullptr;
  }
  e->init(this, keys);
  return e;
}

java_util_Hashtable_HashtableEnumerator* java_util_Hashtable::keys() { return enumerator(1); }

java_util_Hashtable_HashtableEnumerator* java_util_Hashtable::elements() { return enumerator(0); }

jboolean java_util_Hashtable::contains(Object* value) {
  MonitorGuard guard(this);
  if (isNullRef(value)) {
    throwNew<java_lang_NullPointerException>();
    return 0;
  }
  ObjectArray* table = m_table;
  // A missing bucket array starts the loop at -1, so the search ends with 0. Values have no index,
  // so this visits every entry until a match.
  for (jint i = table ? table->m_length - 1 : -1; i >= 0; --i) {
    for (auto* e = static_cast<java_util_HashtableEntry*>(table->get(i)); e; e = e->m_next) {
      jboolean same = e->m_value->equals(value);
      CHECK_PENDING(1, 0);
      if (same) return 1;
    }
  }
  return 0;
}

java_util_HashtableEntry* java_util_Hashtable::find(Object* key, jint hash) {
  ObjectArray* table = m_table;
  if (!table || table->m_length <= 0) return nullptr;
  for (auto* e = static_cast<java_util_HashtableEntry*>(table->get(bucketOf(hash, table->m_length))); e;
       e = e->m_next) {
    // Different hashes can share a bucket: with 11 buckets, 3 and 14 both land in bucket 3. The
    // comparison passes over such entries without calling equals.
    if (e->m_hash != hash) continue;
    jboolean same = e->m_key->equals(key);
    CHECK_PENDING(1, nullptr);
    if (same) return e;
  }
  return nullptr;
}

jboolean java_util_Hashtable::containsKey(Object* key) {
  MonitorGuard guard(this);
  if (isNullRef(key)) {
    throwNew<java_lang_NullPointerException>();
    return 0;
  }
  jint hash = key->hashCode();
  CHECK_PENDING(1, 0);
  // An exception from equals also makes find return null, so the caller sees 0 together with the
  // pending exception.
  return find(key, hash) ? 1 : 0;
}

Object* java_util_Hashtable::get(Object* key) {
  MonitorGuard guard(this);
  if (isNullRef(key)) {
    throwNew<java_lang_NullPointerException>();
    return nullptr;
  }
  jint hash = key->hashCode();
  CHECK_PENDING(1, nullptr);
  java_util_HashtableEntry* e = find(key, hash);
  return e ? e->m_value : nullptr;
}

Object* java_util_Hashtable::put(Object* key, Object* value) {
  // A put that rehashes leaves the monitor and starts again.
  for (;;) {
    // The guard lives for one pass of the loop, so continue releases the monitor, and the next
    // pass repeats the null tests, the hash and the search against the table as it then stands.
    MonitorGuard guard(this);
    if (isNullRef(value) || isNullRef(key)) {
      throwNew<java_lang_NullPointerException>();
      return nullptr;
    }
    jint hash = key->hashCode();
    CHECK_PENDING(1, nullptr);
    java_util_HashtableEntry* existing = find(key, hash);
    // A null from find may mean that equals raised. Without this test the key would be taken as
    // absent and could be added a second time.
    CHECK_PENDING(2, nullptr);
    if (existing) {
      Object* old = existing->m_value;
      existing->m_value = value;
      return old;
    }
    // The test comes before the new entry is counted: with 11 buckets and a threshold of 8, the
    // ninth distinct key causes the growth. Replacing the value of an existing key has already
    // returned and never grows the table.
    if (m_count >= m_threshold) {
      ObjectArray* before = m_table;
      rehash();
      // Start again only if the array was really replaced. When rehash could not grow it, the
      // entry goes into the existing buckets; an unconditional retry could loop without end.
      if (m_table != before) continue;
    }
    if (!m_table || m_table->m_length <= 0) {
      logPrintf("java_util_Hashtable::put: no buckets");
      return nullptr;
    }
    auto* e = newObject<java_util_HashtableEntry>(java_util_HashtableEntry::kClassId);
    if (!e) {
      logPrintf("java_util_Hashtable::put: no memory for an entry");
      return nullptr;
    }
    e->init();
    e->m_hash = hash;
    e->m_key = key;
    e->m_value = value;
    // The array is read from the field again after the allocation above, because an allocation may
    // compact the heap and move it.
    ObjectArray* table = m_table;
    jint b = bucketOf(hash, table->m_length);
    // The old head is linked behind the new entry before the bucket is changed, otherwise the rest
    // of the chain would be lost.
    e->m_next = static_cast<java_util_HashtableEntry*>(table->get(b));
    table->set(b, e);
    ++m_count;
    return nullptr;
  }
}

Object* java_util_Hashtable::remove(Object* key) {
  MonitorGuard guard(this);
  if (isNullRef(key)) {
    throwNew<java_lang_NullPointerException>();
    return nullptr;
  }
  jint hash = key->hashCode();
  CHECK_PENDING(1, nullptr);
  ObjectArray* table = m_table;
  if (!table || table->m_length <= 0) return nullptr;
  jint b = bucketOf(hash, table->m_length);
  java_util_HashtableEntry* prev = nullptr;
  for (auto* e = static_cast<java_util_HashtableEntry*>(table->get(b)); e; prev = e, e = e->m_next) {
    if (e->m_hash != hash) continue;
    jboolean same = e->m_key->equals(key);
    CHECK_PENDING(2, nullptr);
    if (!same) continue;
    // An entry with a predecessor is bypassed; the head of a chain has none, so the bucket itself
    // must be changed. The removed entry keeps its own m_next, so an enumerator already standing
    // on it can still go on down the chain.
    if (prev)
      prev->m_next = e->m_next;
    else
      table->set(b, e->m_next);
    --m_count;
    return e->m_value;
  }
  return nullptr;
}

void java_util_Hashtable::clear() {
  MonitorGuard guard(this);
  ObjectArray* table = m_table;
  // Only the buckets are emptied. The array and the threshold stay, so a table that has grown
  // keeps its capacity.
  for (jint i = table ? table->m_length - 1 : -1; i >= 0; --i) table->set(i, nullptr);
  m_count = 0;
}

void java_util_Hashtable::rehash() {
  ObjectArray* old = m_table;
  jint oldCapacity = old ? old->m_length : 0;
  // Computed in 64 bits because 2n + 1 no longer fits a jint once n exceeds 1,073,741,823. A
  // missing table counts as 0 buckets and grows to 1.
  int64_t newCapacity = 2 * int64_t(oldCapacity) + 1;
  if (newCapacity > INT32_MAX) {
    // No larger table can exist: stop asking for one.
    m_threshold = INT32_MAX;
    return;
  }
  ObjectArray* grown = ObjectArray::create(0, jint(newCapacity));
  if (!grown) {
    logPrintf("java_util_Hashtable::rehash: no memory for %d buckets", int(newCapacity));
    return;
  }
  // Threshold and table change only once the new array exists. After a failed allocation the old
  // threshold stands, so the next put of a new key tries to grow again.
  m_threshold = thresholdOf(jint(newCapacity));
  m_table = grown;
  // Nothing below allocates or waits, so no compaction moves either bucket
  // array meanwhile.
  for (jint i = oldCapacity - 1; i >= 0; --i) {
    auto* e = static_cast<java_util_HashtableEntry*>(old->get(i));
    while (e) {
      // The successor is saved first, since pushing the entry onto its new bucket overwrites
      // m_next. Two entries of one chain that meet again in a new bucket therefore end up in
      // reverse order.
      java_util_HashtableEntry* next = e->m_next;
      // The stored hash is used, so no key's hashCode runs here, which could allocate or raise
      // with the entries half moved.
      jint b = bucketOf(e->m_hash, jint(newCapacity));
      e->m_next = static_cast<java_util_HashtableEntry*>(grown->get(b));
      grown->set(b, e);
      e = next;
    }
  }
}

String* java_util_Hashtable::toString() {
  MonitorGuard guard(this);
  jint n = size();
  auto* sb = newObject<StringBuffer>(StringBuffer::kClassId);
  if (!sb) return nullptr;
  sb->initWithCapacity(16);
  sb->appendString(getStringConstant(236));
  CHECK_PENDING(1, nullptr);
  // Both walks start from the same array under the monitor held here, so they advance in step and
  // pair each key with its own value. Creating them enters the same monitor again, so it has to be
  // re-entrant.
  java_util_Hashtable_HashtableEnumerator* keyWalk = keys();
  java_util_Hashtable_HashtableEnumerator* valueWalk = elements();
  if (!nullCheck(keyWalk) || !nullCheck(valueWalk)) return nullptr;
  auto* keyEnum = static_cast<java_util_Enumeration*>(keyWalk->getInterface(kClass_java_util_Enumeration));
  auto* valueEnum = static_cast<java_util_Enumeration*>(valueWalk->getInterface(kClass_java_util_Enumeration));
  for (jint i = 0; i < n; ++i) {
    Object* key = keyEnum->nextElement();
    CHECK_PENDING(2, nullptr);
    Object* value = valueEnum->nextElement();
    CHECK_PENDING(3, nullptr);
    if (!nullCheck(key) || !nullCheck(value)) return nullptr;
    sb->appendString(key->toString());
    CHECK_PENDING(4, nullptr);
    sb->appendString(getStringConstant(14));
    CHECK_PENDING(5, nullptr);
    sb->appendString(value->toString());
    CHECK_PENDING(6, nullptr);
    // The count taken at the start tells which entry is last: three entries get two separators,
    // and an empty table gets none.
    if (i < n - 1) {
      sb->appendString(getStringConstant(71));
      CHECK_PENDING(7, nullptr);
    }
  }
  sb->appendString(getStringConstant(237));
  CHECK_PENDING(8, nullptr);
  return sb->toString();
}

// ----------------------------------------------------------- registration

void registerCollectionClasses() {
  registerHeaderInitializer(kClass_java_util_Vector, sizeof(java_util_Vector), &java_util_Vector::initHeader);
  // Id, size and initialiser must all belong to the same class.
  registerHeaderInitializer(kClass_java_util_Hashtable_HashtableEnumerator,
                            sizeof(java_util_Hashtable_HashtableEnumerator),
                            &java_util_Hashtable_HashtableEnumerator::initHeader);
  registerHeaderInitializer(kClass_java_util_Hashtable, sizeof(java_util_Hashtable), &java_util_Hashtable::initHeader);
  registerHeaderInitializer(kClass_java_util_HashtableEntry, sizeof(java_util_HashtableEntry),
                            &java_util_HashtableEntry::initHeader);
}
