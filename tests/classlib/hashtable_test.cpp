// java_util_Hashtable and its enumerator: capacities, thresholds and the
// rehash order, enumeration order, replacement and removal in chains,
// nulls (keys included), toString and the monitor on the error paths.
#include <functional>
#include <vector>

#include "classlib/hashtable.h"
#include "classlib/number.h"
#include "library_fixture.h"

namespace {

class HashtableTest : public LibraryTest {
 public:
  // Goes through initWithCapacity even for the default, so a negative capacity leaves its
  // exception pending for the caller to take.
  static java_util_Hashtable* table(jint capacity = java_util_Hashtable::kDefaultCapacity) {
    auto* h = newObject<java_util_Hashtable>(java_util_Hashtable::kClassId);
    h->initWithCapacity(capacity);
    return h;
  }
  // Integer keys hash to their value, so their buckets are known.
  static java_lang_Integer* num(jint v) { return java_lang_Integer::create(v); }
  // The value is ten times the key, so a lookup or a walk can tell a value from its key and from
  // its neighbours' values.
  static void put(java_util_Hashtable* h, jint key) { h->put(num(key), num(key * 10)); }
  // Works for keys and for elements alike, since both come as the same enumerator class. The
  // contents must be Integers because of the unchecked cast.
  static std::vector<jint> walk(java_util_Hashtable_HashtableEnumerator* e) {
    std::vector<jint> out;
    auto* en = static_cast<java_util_Enumeration*>(e->getInterface(kClass_java_util_Enumeration));
    while (en->hasMoreElements()) out.push_back(static_cast<java_lang_Integer*>(en->nextElement())->intValue());
    return out;
  }
  static std::vector<jint> keyOrder(java_util_Hashtable* h) { return walk(h->keys()); }
};

TEST_F(HashtableTest, CapacitiesAndThresholdsGrowByRehash) {
  java_util_Hashtable* h = table();
  EXPECT_EQ(h->m_table->m_length, 11);
  // The threshold is three quarters of the bucket count, rounded down: 11 * 3 / 4 = 8.
  EXPECT_EQ(h->m_threshold, 8);
  auto* d = newObject<java_util_Hashtable>(java_util_Hashtable::kClassId);
  d->init();
  EXPECT_EQ(d->m_table->m_length, 11);
  EXPECT_EQ(d->m_threshold, 8);

  struct Step {
    jint puts, capacity, threshold;
  };
  // The ninth put finds count 8 at the threshold and rehashes first.
  const Step steps[] = {{8, 11, 8}, {9, 23, 17}, {17, 23, 17}, {18, 47, 35}, {36, 95, 71}};
  // Carries over from step to step, so one table grows through the whole list. Each rehash makes 2
  // * n + 1 buckets: 11, 23, 47, 95, with thresholds 8, 17, 35 and 71.
  jint done = 0;
  for (const Step& s : steps) {
    while (done < s.puts) put(h, done++);
    SCOPED_TRACE(testing::Message() << s.puts << " puts");
    EXPECT_EQ(h->size(), s.puts);
    EXPECT_EQ(h->m_table->m_length, s.capacity);
    EXPECT_EQ(h->m_threshold, s.threshold);
  }
  // Each key has to be found again after three rehashes, which shows that entries moved to the
  // bucket for the new capacity.
  for (jint k = 0; k < done; ++k) {
    Object* v = h->get(num(k));
    ASSERT_NE(v, nullptr) << k;
    EXPECT_EQ(static_cast<java_lang_Integer*>(v)->intValue(), k * 10);
  }
}

TEST_F(HashtableTest, ZeroCapacityRehashesBeforeTheFirstAdd) {
  java_util_Hashtable* h = table(0);
  // A request for no buckets still gets one, since a bucket index is taken modulo the length. Its
  // threshold is 3 / 4 = 0, so an empty table is already full: count 0 meets threshold 0, and the
  // first put grows it to 2 * 1 + 1 = 3.
  EXPECT_EQ(h->m_table->m_length, 1);
  EXPECT_EQ(h->m_threshold, 0);
  put(h, 5);
  EXPECT_EQ(h->m_table->m_length, 3) << "rehashed first, then added";
  EXPECT_EQ(h->m_threshold, 2);
  EXPECT_EQ(h->size(), 1);
  // The new entry went into the new table: 5 % 3 = 2.
  EXPECT_NE(h->m_table->get(2), nullptr);

  table(-1);
  EXPECT_EQ(takePending().classId, kClass_java_lang_IllegalArgumentException);
}

TEST_F(HashtableTest, EnumerationGoesDownTheBucketsAndDownEachChain) {
  java_util_Hashtable* h = table();
  // 3 and 14 share bucket 3 (14 put later, so first); 5 is alone in 5.
  put(h, 3);
  put(h, 5);
  put(h, 14);
  // Buckets are visited from the highest index to the lowest, and a chain from its newest entry to
  // its oldest.
  EXPECT_EQ(keyOrder(h), (std::vector<jint>{5, 14, 3}));
  EXPECT_EQ(walk(h->elements()), (std::vector<jint>{50, 140, 30}));

  // A chain that stays together through a rehash comes out reversed:
  // 1 and 254 share bucket 1 of both 11 and 23 buckets.
  java_util_Hashtable* r = table();
  put(r, 1);
  put(r, 254);
  EXPECT_EQ(keyOrder(r), (std::vector<jint>{254, 1}));
  java_util_Hashtable_HashtableEnumerator* before = r->keys();
  // Seven more keys make nine in all. With 23 buckets they land in 22, 10, 21, 9, 20, 8 and 19, so
  // bucket 1 stays the lowest one in use and its chain comes last in the walk.
  for (jint k = 2; k < 9; ++k) put(r, k * 1000);  // the ninth put rehashes
  ASSERT_EQ(r->m_table->m_length, 23);
  std::vector<jint> after = keyOrder(r);
  ASSERT_EQ(after.size(), 9u);
  // Rehashing takes a chain from its head and puts each entry at the front of its new bucket, so
  // 254 moves first and 1 ends up before it.
  EXPECT_EQ(std::vector<jint>(after.end() - 2, after.end()), (std::vector<jint>{1, 254}));
  // An enumerator made before keeps the old bucket array.
  EXPECT_EQ(before->m_table->m_length, 11);
  EXPECT_NE(before->m_table, r->m_table);
}

TEST_F(HashtableTest, ExhaustedEnumeratorRaisesWithThePoolMessage) {
  java_util_Hashtable* h = table();
  put(h, 1);
  java_util_Hashtable_HashtableEnumerator* e = h->keys();
  auto* en = static_cast<java_util_Enumeration*>(e->getInterface(kClass_java_util_Enumeration));
  ASSERT_NE(en, nullptr);
  EXPECT_EQ(e->getInterface(kClass_java_lang_Runnable), nullptr);
  // nextElement finds the bucket itself, without hasMoreElements.
  Object* k = en->nextElement();
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(static_cast<java_lang_Integer*>(k)->intValue(), 1);
  EXPECT_FALSE(en->hasMoreElements());
  // Running past the end both returns null and leaves an exception pending, so a caller cannot
  // rely on the null alone.
  EXPECT_EQ(en->nextElement(), nullptr);
  Raised r = takePending();
  EXPECT_EQ(r.classId, kClass_java_util_NoSuchElementException);
  EXPECT_EQ(r.message, "Hashtable Enumerator");
  EXPECT_TRUE(walk(table()->elements()).empty());
}

TEST_F(HashtableTest, PutReplacesGetAndRemoveFollowTheChain) {
  java_util_Hashtable* h = table();
  Object* first = str("first");
  // put returns the value it displaced, or null when the key is new.
  EXPECT_EQ(h->put(str("k"), first), nullptr);
  Object* second = str("second");
  EXPECT_EQ(h->put(str("k"), second), first) << "an equal key replaces the value";
  EXPECT_EQ(h->size(), 1);
  EXPECT_EQ(h->get(str("k")), second);
  EXPECT_TRUE(h->containsKey(str("k")));
  EXPECT_FALSE(h->containsKey(str("K")));
  EXPECT_TRUE(h->contains(str("second")));
  EXPECT_FALSE(h->contains(str("first")));
  EXPECT_EQ(h->get(str("absent")), nullptr);
  EXPECT_EQ(h->remove(str("absent")), nullptr);

  // Three keys in bucket 2: 2, 13, 24 (the chain is 24, 13, 2).
  for (jint k : {2, 13, 24}) put(h, k);
  // The entry for "k" is still there beside the three numbers.
  EXPECT_EQ(h->size(), 4);
  Object* v = h->remove(num(13));  // the middle of the chain
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(static_cast<java_lang_Integer*>(v)->intValue(), 130);
  EXPECT_EQ(h->size(), 3);
  EXPECT_EQ(h->get(num(13)), nullptr);
  EXPECT_NE(h->get(num(2)), nullptr);
  EXPECT_NE(h->get(num(24)), nullptr);
  // Taking out the head must point the bucket itself at the next entry, while a middle entry needs
  // its predecessor relinked.
  h->remove(num(24));  // the head
  EXPECT_NE(h->get(num(2)), nullptr);
  h->remove(num(2));
  // Removing the last entry of a chain leaves a null bucket, not a stale entry.
  EXPECT_EQ(h->m_table->get(2), nullptr);
  EXPECT_EQ(h->size(), 1);
  EXPECT_FALSE(h->isEmpty());
  // -1 means that nothing is pending: a missing key is reported by null alone, in get and in
  // remove.
  EXPECT_EQ(takePending().classId, -1);
}

TEST_F(HashtableTest, NullsRaiseChangeNothingAndLeaveTheMonitor) {
  java_util_Hashtable* h = table();
  put(h, 1);
  // Equal to the key already stored, so put(key, null) meets an existing entry, and a value
  // overwritten before the null check would show up below.
  Object* k = num(1);
  Object* v = num(7);
  struct Case {
    const char* what;
    std::function<void(java_util_Hashtable*)> op;
  };
  const Case cases[] = {
      {"put(key, null)", [k](java_util_Hashtable* t) { t->put(k, nullptr); }},
      {"put(null, value)", [v](java_util_Hashtable* t) { t->put(nullptr, v); }},
      {"get(null)", [](java_util_Hashtable* t) { t->get(nullptr); }},
      {"containsKey(null)", [](java_util_Hashtable* t) { t->containsKey(nullptr); }},
      {"remove(null)", [](java_util_Hashtable* t) { t->remove(nullptr); }},
      {"contains(null)", [](java_util_Hashtable* t) { t->contains(nullptr); }},
  };
  // The cases share one table, so damage done by one of them also shows in those after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.op(h);
    EXPECT_EQ(takePending().classId, kClass_java_lang_NullPointerException);
    EXPECT_EQ(h->size(), 1);
    ASSERT_NE(h->get(num(1)), nullptr);
    EXPECT_EQ(static_cast<java_lang_Integer*>(h->get(num(1)))->intValue(), 10);
    // An early exit that kept the monitor would go unnoticed on this thread, which could enter
    // again; another thread has to try.
    EXPECT_TRUE(otherThreadCanEnter(h));
  }
}

TEST_F(HashtableTest, ToStringJoinsInEnumerationOrder) {
  java_util_Hashtable* h = table();
  EXPECT_EQ(text(h->toString()), "{}");
  h->put(num(3), str("c"));
  h->put(num(5), str("e"));
  h->put(num(14), str("n"));
  // Same order as the enumerators: bucket 5 first, then bucket 3 with 14 in front of 3.
  EXPECT_EQ(text(h->toString()), "{5=e, 14=n, 3=c}");
  EXPECT_TRUE(otherThreadCanEnter(h));
}

TEST_F(HashtableTest, ClearKeepsTheCapacityAndTheThreshold) {
  java_util_Hashtable* h = table();
  for (jint k = 0; k < 9; ++k) put(h, k);
  ASSERT_EQ(h->m_table->m_length, 23);
  h->clear();
  EXPECT_EQ(h->size(), 0);
  EXPECT_TRUE(h->isEmpty());
  for (jint i = 0; i < 23; ++i) EXPECT_EQ(h->m_table->get(i), nullptr);
  // The seventeenth put finds count 16, still below the threshold of 17; the next one finds 17 and
  // rehashes to 47.
  for (jint k = 0; k < 17; ++k) put(h, k);
  EXPECT_EQ(h->m_table->m_length, 23) << "no rehash below the old threshold";
  put(h, 17);
  EXPECT_EQ(h->m_table->m_length, 47);
}

TEST_F(HashtableTest, EntriesSurviveACollection) {
  java_util_Hashtable* h = table();
  // Forty entries take the table through its rehashes to 95 buckets, so the collection meets a
  // grown table.
  for (int i = 0; i < 40; ++i) {
    char key[16];
    snprintf(key, sizeof key, "key%d", i);
    h->put(str(key), java_lang_Integer::create(i));
  }
  // The test keeps no pointers to the keys and values, so they survive only if marking reaches
  // them through the table and its chains.
  app->m_objectManager->gc(4);
  for (int i = 0; i < 40; ++i) {
    char key[16];
    snprintf(key, sizeof key, "key%d", i);
    Object* v = h->get(str(key));
    ASSERT_NE(v, nullptr) << key;
    // Asked before the cast and the read, because a collected object would leave v dangling.
    ASSERT_TRUE(app->m_objectManager->isRegistered(v));
    EXPECT_EQ(static_cast<java_lang_Integer*>(v)->intValue(), i);
  }
}

TEST_F(HashtableTest, RegisteredForCreationById) {
  const jint ids[] = {kClass_java_util_Hashtable, kClass_java_util_HashtableEntry,
                      kClass_java_util_Hashtable_HashtableEnumerator};
  for (jint id : ids) {
    Object* o = newInstanceByClassId(id);
    ASSERT_NE(o, nullptr) << id;
    EXPECT_EQ(o->classId(), id);
  }
  // Made by id with no table behind it, the enumerator must still answer for its interface.
  auto* e = static_cast<java_util_Hashtable_HashtableEnumerator*>(
      newInstanceByClassId(kClass_java_util_Hashtable_HashtableEnumerator));
  EXPECT_NE(e->getInterface(kClass_java_util_Enumeration), nullptr);
}

}  // namespace
