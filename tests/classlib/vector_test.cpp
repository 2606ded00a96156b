// java_util_Vector and java_util_Stack: growth sequences, index errors
// (negative indices and sizes included) under the monitor, searches,
// removals, setSize, copyInto and the Stack operations.
#include <functional>
#include <vector>

#include "classlib/number.h"
#include "classlib/vector.h"
#include "library_fixture.h"

namespace {

// Each test builds a small Vector or Stack, runs operations on it and compares the contents, the
// capacity, the raw element array and the pending exception. A failing operation does not throw in
// C++: it leaves a Java exception pending, which takePending() fetches and clears, with class id
// -1 meaning that nothing was raised. The helpers build on each other: numbers() fills a Vector
// made by vector(), and values() reads it back through valueAt(). Because a pending exception
// stays until it is taken, a -1 check also covers the calls made since the previous takePending().
class VectorTest : public LibraryTest {
 public:
  static java_util_Vector* vector(jint capacity = 10, jint increment = 0) {
    // Allocation and construction are separate steps: newObject() only makes the object, and an
    // init method has to run before it is used. With a negative capacity the object is still
    // returned, with the exception pending.
    auto* v = newObject<java_util_Vector>(java_util_Vector::kClassId);
    v->initWithCapacityAndIncrement(capacity, increment);
    return v;
  }
  // A Vector of Integers 0..n-1.
  static java_util_Vector* numbers(jint n) {
    // The default capacity of 10 matters to callers: numbers(3) has seven spare slots, so tests
    // can tell a changed size from a changed capacity.
    java_util_Vector* v = vector();
    for (jint i = 0; i < n; ++i) v->addElement(java_lang_Integer::create(i));
    return v;
  }
  static jint valueAt(java_util_Vector* v, jint i) {
    Object* o = v->elementAt(i);
    // A null element reads as -1, which no Integer made by numbers() has. The cast is unchecked,
    // so use this only on Vectors that hold Integers or nulls.
    return o ? static_cast<java_lang_Integer*>(o)->intValue() : -1;
  }
  static std::vector<jint> values(java_util_Vector* v) {
    std::vector<jint> out;
    // Covers only the slots below size(). Tests that care about the slots behind them read
    // m_elementData directly.
    for (jint i = 0; i < v->size(); ++i) out.push_back(valueAt(v, i));
    return out;
  }
};

TEST_F(VectorTest, GrowthFollowsTheIncrementOrDoubles) {
  struct Case {
    jint capacity, increment;
    std::vector<jint> capacities;  // after each growth, starting with the initial one
  };
  // With increment 0 the capacity doubles, except that 0 has to become 1 since doubling it would
  // never make room. With a positive increment it grows by that amount: 4, 4 + 3 = 7, 7 + 3 = 10.
  const Case cases[] = {
      {10, 0, {10, 20, 40}},
      {0, 0, {0, 1, 2, 4}},
      {4, 3, {4, 7, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Vector(" << c.capacity << ", " << c.increment << ")");
    java_util_Vector* v = vector(c.capacity, c.increment);
    std::vector<jint> seen{v->capacity()};
    // Adds elements until as many capacities were seen as the case lists. For 10, 20, 40 that
    // takes 21 additions: the 11th causes the first growth and the 21st the second.
    while (int(seen.size()) < int(c.capacities.size())) {
      // The value is the size before the addition, so each element equals its own index, which the
      // check after the loop relies on.
      v->addElement(java_lang_Integer::create(v->size()));
      if (v->capacity() != seen.back()) {
        // Pushed before the check so that the second to last entry is the old capacity: at the
        // growth from 10 to 20 the size is 11.
        seen.push_back(v->capacity());
        // Growth happens exactly when the array is full.
        EXPECT_EQ(v->size(), seen[seen.size() - 2] + 1);
      }
    }
    EXPECT_EQ(seen, c.capacities);
    // The elements survive every copy.
    for (jint i = 0; i < v->size(); ++i) EXPECT_EQ(valueAt(v, i), i);
  }
  // Vector() is (10, 0).
  auto* d = newObject<java_util_Vector>(java_util_Vector::kClassId);
  d->init();
  EXPECT_EQ(d->capacity(), 10);
  EXPECT_EQ(d->m_capacityIncrement, 0);
}

TEST_F(VectorTest, NegativeCapacityRaisesWithThePoolMessage) {
  java_util_Vector* v = vector(-1);
  Raised r = takePending();
  EXPECT_EQ(r.classId, kClass_java_lang_IllegalArgumentException);
  EXPECT_EQ(r.message, "Illegal Capacity");
  // What is left is an empty Vector that still works.
  EXPECT_EQ(v->capacity(), 0);
  // With capacity 0 the first addition already has to grow the array, so this also shows that the
  // failed constructor left a usable one behind.
  v->addElement(str("a"));
  EXPECT_EQ(takePending().classId, -1);
  EXPECT_EQ(v->size(), 1);
}

// Every failing operation raises its exception, changes nothing and leaves
// the monitor free for another thread.
TEST_F(VectorTest, IndexErrorsRaiseAndLeaveTheMonitor) {
  struct Case {
    const char* what;
    // Runs on a fresh Vector of size 3, where 0 to 2 are valid for access and 0 to 3 for
    // insertion. That is why 3 is the first bad index for elementAt but 4 for insertElementAt.
    std::function<void(java_util_Vector*)> op;
    jint classId;
    const char* message;
  };
  Object* x = str("x");
  // One slot too short for three elements. The message expected for it names index 2, the first
  // slot the target lacks.
  ObjectArray* shortArray = ObjectArray::create(0, 2);
  // lastIndexOfFrom stands apart from the rest: it raises the more general
  // IndexOutOfBoundsException, and its message is the bare index.
  const Case cases[] = {
      {"elementAt(size)", [](java_util_Vector* v) { v->elementAt(3); }, kClass_java_lang_ArrayIndexOutOfBoundsException,
       "Array index out of range: 3"},
      {"elementAt(-1)", [](java_util_Vector* v) { v->elementAt(-1); }, kClass_java_lang_ArrayIndexOutOfBoundsException,
       "Array index out of range: -1"},
      {"setElementAt(size)", [x](java_util_Vector* v) { v->setElementAt(x, 3); },
       kClass_java_lang_ArrayIndexOutOfBoundsException, "Array index out of range: 3"},
      {"setElementAt(-1)", [x](java_util_Vector* v) { v->setElementAt(x, -1); },
       kClass_java_lang_ArrayIndexOutOfBoundsException, "Array index out of range: -1"},
      {"removeElementAt(size)", [](java_util_Vector* v) { v->removeElementAt(3); },
       kClass_java_lang_ArrayIndexOutOfBoundsException, "Array index out of range: 3"},
      {"removeElementAt(-2)", [](java_util_Vector* v) { v->removeElementAt(-2); },
       kClass_java_lang_ArrayIndexOutOfBoundsException, "Array index out of range: -2"},
      {"insertElementAt(size + 1)", [x](java_util_Vector* v) { v->insertElementAt(x, 4); },
       kClass_java_lang_ArrayIndexOutOfBoundsException, "Array index out of range: 4"},
      {"insertElementAt(-1)", [x](java_util_Vector* v) { v->insertElementAt(x, -1); },
       kClass_java_lang_ArrayIndexOutOfBoundsException, "Array index out of range: -1"},
      {"indexOfFrom(-1)", [x](java_util_Vector* v) { v->indexOfFrom(x, -1); },
       kClass_java_lang_ArrayIndexOutOfBoundsException, "Array index out of range: -1"},
      {"lastIndexOfFrom(size)", [x](java_util_Vector* v) { v->lastIndexOfFrom(x, 3); },
       kClass_java_lang_IndexOutOfBoundsException, "3"},
      {"setSize(-1)", [](java_util_Vector* v) { v->setSize(-1); }, kClass_java_lang_ArrayIndexOutOfBoundsException,
       "Array index out of range: -1"},
      {"copyInto(short array)", [shortArray](java_util_Vector* v) { v->copyInto(shortArray); },
       kClass_java_lang_ArrayIndexOutOfBoundsException, "Array index out of range: 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    java_util_Vector* v = numbers(3);
    c.op(v);
    // Taken before the Vector is read back, so the result belongs to the operation alone.
    Raised r = takePending();
    EXPECT_EQ(r.classId, c.classId);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(values(v), (std::vector<jint>{0, 1, 2}));
    // An insertion that grew the array before checking its index would show here.
    EXPECT_EQ(v->capacity(), 10);
    // Java monitors are re-entrant, so this thread could enter again even if the operation had
    // kept the lock. Only another thread can tell.
    EXPECT_TRUE(otherThreadCanEnter(v));
  }
  EXPECT_EQ(shortArray->get(0), nullptr) << "a short target receives nothing";
  EXPECT_EQ(shortArray->get(1), nullptr);
}

TEST_F(VectorTest, InsertAndRemoveMoveTheTail) {
  java_util_Vector* v = numbers(4);
  v->insertElementAt(java_lang_Integer::create(9), 1);
  EXPECT_EQ(values(v), (std::vector<jint>{0, 9, 1, 2, 3}));
  v->insertElementAt(java_lang_Integer::create(7), v->size());  // appends
  EXPECT_EQ(values(v), (std::vector<jint>{0, 9, 1, 2, 3, 7}));

  v->removeElementAt(0);
  EXPECT_EQ(values(v), (std::vector<jint>{9, 1, 2, 3, 7}));
  v->removeElementAt(v->size() - 1);
  EXPECT_EQ(values(v), (std::vector<jint>{9, 1, 2, 3}));
  // The size went from 6 to 4, so slots 4 and 5 are the freed ones. A reference left there would
  // be invisible to values().
  EXPECT_EQ(v->m_elementData->get(4), nullptr) << "the freed slots are cleared";
  EXPECT_EQ(v->m_elementData->get(5), nullptr);

  // Inserting into a full Vector grows it first.
  java_util_Vector* full = vector(2, 0);
  full->addElement(java_lang_Integer::create(1));
  full->addElement(java_lang_Integer::create(2));
  // Both elements have to reach the new array and move up by one: 1, 2 becomes 0, 1, 2 while the
  // capacity doubles from 2 to 4.
  full->insertElementAt(java_lang_Integer::create(0), 0);
  EXPECT_EQ(full->capacity(), 4);
  EXPECT_EQ(values(full), (std::vector<jint>{0, 1, 2}));
  EXPECT_EQ(takePending().classId, -1);
}

TEST_F(VectorTest, SearchesUseTheArgumentsEquals) {
  java_util_Vector* v = vector();
  v->addElement(str("a"));
  v->addElement(nullptr);
  v->addElement(str("b"));
  v->addElement(str("a"));
  v->addElement(nullptr);

  EXPECT_TRUE(v->contains(str("b"))) << "an equal, distinct String";
  EXPECT_FALSE(v->contains(str("c")));
  EXPECT_EQ(v->indexOf(nullptr), 1);
  EXPECT_EQ(v->indexOfFrom(nullptr, 2), 4);
  EXPECT_EQ(v->indexOf(str("a")), 0);
  EXPECT_EQ(v->indexOfFrom(str("a"), 1), 3);
  // A start equal to the size is accepted here, while lastIndexOfFrom raises for it.
  EXPECT_EQ(v->indexOfFrom(str("a"), 5), -1) << "from the end: nothing";
  EXPECT_EQ(v->lastIndexOf(str("a")), 3);
  // The backward search includes its start index: from 2 it passes "b" and null and finds the "a"
  // at 0, not the one at 3.
  EXPECT_EQ(v->lastIndexOfFrom(str("a"), 2), 0);
  EXPECT_EQ(v->lastIndexOfFrom(nullptr, 3), 1);
  // A start of -1 means nothing is left to search and raises nothing, unlike indexOfFrom(-1).
  EXPECT_EQ(v->lastIndexOfFrom(str("a"), -1), -1);
  // Objects without an equals of their own match only themselves.
  auto* o = newObject<Object>(kClass_Object);
  v->addElement(o);
  EXPECT_EQ(v->indexOf(o), 5);
  EXPECT_EQ(v->indexOf(newObject<Object>(kClass_Object)), -1);

  // Only the first match goes. The rest is null, "b", "a", null, o, so the next "a" is now at 2.
  EXPECT_TRUE(v->removeElement(str("a")));
  EXPECT_EQ(v->size(), 5);
  EXPECT_EQ(v->indexOf(str("a")), 2);
  EXPECT_FALSE(v->removeElement(str("zz")));
  EXPECT_EQ(takePending().classId, -1);

  java_util_Vector* empty = vector();
  EXPECT_EQ(empty->lastIndexOf(str("a")), -1);
  EXPECT_EQ(takePending().classId, -1);
}

TEST_F(VectorTest, FirstAndLastElement) {
  java_util_Vector* v = vector();
  // Standard Java raises NoSuchElementException here; this Vector returns null, so the result
  // alone does not tell an empty Vector from a null first element.
  EXPECT_EQ(v->firstElement(), nullptr);
  EXPECT_EQ(v->lastElement(), nullptr);
  EXPECT_EQ(takePending().classId, -1) << "an empty Vector raises nothing";
  Object* a = str("a");
  Object* b = str("b");
  v->addElement(a);
  v->addElement(b);
  EXPECT_EQ(v->firstElement(), a);
  EXPECT_EQ(v->lastElement(), b);
  EXPECT_TRUE(otherThreadCanEnter(v));
}

TEST_F(VectorTest, SetSizeClearsOrGrows) {
  java_util_Vector* v = numbers(5);
  v->setSize(2);
  EXPECT_EQ(v->size(), 2);
  EXPECT_EQ(v->m_elementData->get(2), nullptr);
  EXPECT_EQ(v->m_elementData->get(4), nullptr);
  v->setSize(4);  // within the capacity: the new slots are null
  EXPECT_EQ(v->size(), 4);
  EXPECT_EQ(v->elementAt(3), nullptr);
  v->setSize(0);
  // Runs to the capacity rather than the size, which is 0, to look at every slot of the array.
  for (jint i = 0; i < v->capacity(); ++i) EXPECT_EQ(v->m_elementData->get(i), nullptr);

  java_util_Vector* g = numbers(3);
  // The capacity is 10, and doubling it to 20 covers 15. For 55 below, doubling 20 gives only 40,
  // so the requested size is used instead.
  g->setSize(15);  // doubling is enough
  EXPECT_EQ(g->capacity(), 20);
  g->setSize(55);  // more than double: exactly the size
  EXPECT_EQ(g->capacity(), 55);
  EXPECT_EQ(g->size(), 55);
  EXPECT_EQ(valueAt(g, 2), 2);
  EXPECT_EQ(g->elementAt(54), nullptr);
  EXPECT_EQ(takePending().classId, -1);
}

TEST_F(VectorTest, CopyIntoTrimAndEnsure) {
  java_util_Vector* v = numbers(3);
  ObjectArray* a = ObjectArray::create(0, 5);
  Object* marker = str("keep");
  a->set(3, marker);
  v->copyInto(a);
  for (jint i = 0; i < 3; ++i) EXPECT_EQ(a->get(i), v->elementAt(i));
  EXPECT_EQ(a->get(3), marker) << "slots past the size are untouched";

  v->copyInto(nullptr);
  EXPECT_TRUE(log.contains("NullPointer"));
  IntArray* ints = IntArray::create(5);
  // The cast gets an int array past the C++ type check, leaving the runtime check to refuse it.
  // Its length of 5 is enough for three elements, so the length cannot be the cause of the
  // exception.
  v->copyInto(reinterpret_cast<ObjectArray*>(ints));
  EXPECT_EQ(takePending().classId, kClass_java_lang_ArrayStoreException);

  v->trimToSize();
  EXPECT_EQ(v->capacity(), 3);
  EXPECT_EQ(values(v), (std::vector<jint>{0, 1, 2}));
  v->ensureCapacity(2);
  EXPECT_EQ(v->capacity(), 3);
  // One more than the capacity of 3 left by trimToSize(), so the array doubles to 6 instead of
  // growing to 4.
  v->ensureCapacity(4);
  EXPECT_EQ(v->capacity(), 6) << "the growth rule applies";
  v->removeAllElements();
  EXPECT_EQ(v->size(), 0);
  EXPECT_TRUE(v->isEmpty());
  for (jint i = 0; i < 3; ++i) EXPECT_EQ(v->m_elementData->get(i), nullptr);

  auto* copy = newObject<java_util_Vector>(java_util_Vector::kClassId);
  // The copy is sized by the four elements, not by the source's capacity of 10.
  copy->initFromVector(numbers(4));
  EXPECT_EQ(copy->capacity(), 4);
  EXPECT_EQ(values(copy), (std::vector<jint>{0, 1, 2, 3}));
}

TEST_F(VectorTest, ElementsSurviveACollection) {
  // Starting at 2, fifty additions grow the array five times, up to 64, so the collection meets an
  // array that has been replaced repeatedly.
  java_util_Vector* v = vector(2, 0);
  for (int i = 0; i < 50; ++i) v->addElement(java_lang_Integer::create(i * 3));
  // Only the Vector's array holds the Integers.
  app->m_objectManager->gc(4);
  // Registration is asserted before anything is read through the pointer, here for the array and
  // in the loop for each Integer, so a collected object stops the test before it is used.
  ASSERT_TRUE(app->m_objectManager->isRegistered(v->m_elementData));
  for (jint i = 0; i < 50; ++i) {
    ASSERT_TRUE(app->m_objectManager->isRegistered(v->elementAt(i)));
    EXPECT_EQ(valueAt(v, i), i * 3);
  }
}

TEST_F(VectorTest, RegisteredForCreationById) {
  Object* o = newInstanceByClassId(kClass_java_util_Vector);
  ASSERT_NE(o, nullptr);
  auto* v = static_cast<java_util_Vector*>(o);
  // Creation by id does not run a constructor either, so init() is still needed before the first
  // element.
  v->init();
  v->addElement(str("a"));
  EXPECT_EQ(v->size(), 1);
}

TEST_F(VectorTest, StackIsLastInFirstOut) {
  auto* s = newObject<java_util_Stack>(java_util_Stack::kClassId);
  s->init();
  EXPECT_TRUE(s->empty());
  EXPECT_EQ(s->peek(), nullptr);
  // Taken between the two calls, so that the next check sees the exception of pop() and not the
  // one left by peek().
  EXPECT_EQ(takePending().classId, kClass_java_util_EmptyStackException);
  EXPECT_EQ(s->pop(), nullptr);
  EXPECT_EQ(takePending().classId, kClass_java_util_EmptyStackException);
  EXPECT_TRUE(otherThreadCanEnter(s));

  Object* a = str("a");
  Object* b = str("b");
  EXPECT_EQ(s->push(a), a);
  EXPECT_EQ(s->push(b), b);
  s->push(a);
  // Positions count from 1 at the top. The stack is a, b, a, so the nearer a is reported and not
  // the one at position 3.
  EXPECT_EQ(s->search(a), 1) << "the top";
  EXPECT_EQ(s->search(b), 2);
  EXPECT_EQ(s->search(str("c")), -1);
  EXPECT_EQ(s->peek(), a);
  EXPECT_EQ(s->pop(), a);
  EXPECT_EQ(s->pop(), b);
  EXPECT_EQ(s->size(), 1);
  EXPECT_EQ(s->m_elementData->get(1), nullptr);

  s->addElementSynchronized(b);
  // Only the first a is left on the stack at this point. Adding b and replacing it gives a, a, and
  // the removal below takes away just one of them.
  s->setElementAtSynchronized(a, 1);
  EXPECT_EQ(s->elementAtForward(1), a);
  EXPECT_TRUE(s->removeElementSynchronized(a));
  EXPECT_EQ(s->size(), 1);
  EXPECT_EQ(takePending().classId, -1);
  EXPECT_TRUE(otherThreadCanEnter(s));
}

}  // namespace
