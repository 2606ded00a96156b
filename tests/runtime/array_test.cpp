/*
 * Exercises the managed array classes through the real heaps: creation, element access, literals,
 * nested arrays, bulk copy, and the life of the separately allocated buffer. Most tests create
 * arrays, call a static operation, then read the outcome from three places: the stored elements,
 * the captured log and the thread's pending exception. The exception outlives the call that raised
 * it, so each check takes and clears it before the next operation. The last two tests turn to the
 * data heap itself, where buffers move during compaction and each array's data field has to
 * follow.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <vector>

#include "classlib/throwable.h"
#include "heap_walker.h"
#include "platform/region.h"
#include "runtime/array.h"
#include "runtime/exceptions.h"
#include "runtime/memory_manager.h"
#include "runtime_fixture.h"

namespace {

class ArrayTest : public RuntimeTest {
 protected:
  // The base set-up has to come first because it brings up the runtime the other steps work on.
  // Clearing the log afterwards matters to the tests that compare lines by index from 0.
  void SetUp() override {
    RuntimeTest::SetUp();
    clearPendingException();
    log.clear();  // only what the test itself logs
  }
  void TearDown() override {
    clearPendingException();
    // The factory is static and would outlast the test that installed it, so it is reset here,
    // while the runtime is still up.
    CharArray::setWideStringFactory(nullptr);
    RuntimeTest::TearDown();
  }
  // Class id of the pending exception (cleared), or -1 when none.
  static jint takePending() {
    // The pointer is taken before the slot is cleared and read afterwards. That holds because
    // nothing between the two steps allocates, so no collection can start there.
    java_lang_Throwable* e = getPendingException();
    clearPendingException();
    return e ? e->classId() : -1;
  }
  // Copies the elements out, so the result stays valid if the buffer later moves. The length must
  // not be negative, since it is used directly as the end of the range.
  static std::vector<jint> ints(IntArray* a) { return std::vector<jint>(a->elements(), a->elements() + a->m_length); }
  // A member is constructed before SetUp runs, so the capture also sees the lines of the runtime's
  // start; SetUp drops them.
  LogCapture log;
};

// One row per array class, which lets a single loop check them all. The create functions are
// wrapped because ObjectArray takes an extra first argument.
struct Kind {
  const char* name;
  std::function<Array*(jint)> create;
  jint classId;
  jint elementSize;
};

// References count as 4 bytes here, the same as an int, so element size alone cannot tell an
// ObjectArray from an IntArray.
const Kind kKinds[] = {
    {"ObjectArray", [](jint n) -> Array* { return ObjectArray::create(0, n); }, kClass_ObjectArray, 4},
    {"BoolArray", [](jint n) -> Array* { return BoolArray::create(n); }, kClass_BoolArray, 1},
    {"ByteArray", [](jint n) -> Array* { return ByteArray::create(n); }, kClass_ByteArray, 1},
    {"CharArray", [](jint n) -> Array* { return CharArray::create(n); }, kClass_CharArray, 2},
    {"ShortArray", [](jint n) -> Array* { return ShortArray::create(n); }, kClass_ShortArray, 2},
    {"IntArray", [](jint n) -> Array* { return IntArray::create(n); }, kClass_IntArray, 4},
    {"Long64Array", [](jint n) -> Array* { return Long64Array::create(n); }, kClass_Long64Array, 8},
    {"FloatArray", [](jint n) -> Array* { return FloatArray::create(n); }, kClass_FloatArray, 4},
    {"DoubleArray", [](jint n) -> Array* { return DoubleArray::create(n); }, kClass_DoubleArray, 8},
};

}  // namespace

TEST_F(ArrayTest, EveryClassCreatesWithItsIdSizeAndOwnedBuffer) {
  MemoryManager* data = MemoryManager::processDataHeap();
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    Array* empty = k.create(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->classId(), k.classId);
    // The class id fills the low 16 bits of the header word, and each of the two bytes above it
    // must be 1 in a new array.
    EXPECT_EQ(empty->headerWord(), 0x01010000u | uint32_t(k.classId));
    EXPECT_EQ(empty->m_length, 0);
    EXPECT_EQ(empty->m_data, nullptr) << "an empty array has no buffer";
    EXPECT_EQ(empty->getElementSize(), k.elementSize);

    Array* a = k.create(5);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_length, 5);
    ASSERT_TRUE(data->contains(a->m_data));
    // The heap may round a request up, so the block is allowed to be larger than the five elements
    // need.
    EXPECT_GE(data->blockSize(a->m_data), 5 * k.elementSize);
    EXPECT_EQ(uintptr_t(a->m_data) % 8, 0u);
    std::vector<char> zeros(size_t(5 * k.elementSize), 0);
    EXPECT_EQ(memcmp(a->m_data, zeros.data(), zeros.size()), 0) << "elements start zeroed";
    // The data field is the buffer's recorded owner.
    bool owned = false;
    // The walker reports where a block starts, while m_data points past the block's header, hence
    // the added header size. The owner word must hold the address of the field, not of the array,
    // because compaction has to rewrite that field when it moves the buffer.
    for (const auto& b : heapBlocks(*data))
      if (b.block + data->headerSize() == a->m_data) owned = b.word1 == addressWord(&a->m_data);
    EXPECT_TRUE(owned);
  }
}

TEST_F(ArrayTest, NegativeLengthIsLoggedAndYieldsNoBuffer) {
  IntArray* a = IntArray::create(-3);
  ASSERT_NE(a, nullptr);
  // The negative length is kept as given. Index 0 is not below -3, so the ordinary bounds check
  // turns away the load further down even though there is no buffer.
  EXPECT_EQ(a->m_length, -3);
  EXPECT_EQ(a->m_data, nullptr);
  ASSERT_GE(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[0], "length of array should be >= 0");
  // Searching backwards from position 0 can match at the very start alone, which makes this a
  // prefix test.
  EXPECT_EQ(log.lines()[1].rfind("stacktrace:", 0), 0u);
  EXPECT_EQ(takePending(), -1) << "nothing is thrown";

  EXPECT_EQ(Array::get32(a, 0), 0);
  EXPECT_EQ(takePending(), kClass_java_lang_ArrayIndexOutOfBoundsException);
}

TEST_F(ArrayTest, BufferThatCannotBeHadLeavesNoArray) {
  // 2^31 - 1 ints cannot be represented as one buffer.
  EXPECT_EQ(IntArray::create(INT32_MAX), nullptr);
  // At 4 bytes each the elements would need 8,589,934,588 bytes, beyond a 32-bit size. Unlike a
  // negative length, this failure returns no array at all.
  EXPECT_TRUE(log.contains("Array: no memory for"));
}

TEST_F(ArrayTest, CharArrayToStringStopsAtFirstZeroUnit) {
  CharArray* c = CharArray::create(3);
  ASSERT_NE(c, nullptr);
  for (jint i = 0; i < 3; ++i) EXPECT_EQ((*c)[i], 0);
  CharArray::setWideStringFactory(nullptr);
  EXPECT_EQ(c->toString(), nullptr) << "no String factory installed";

  // The factory is a plain function pointer, so the lambda cannot capture anything and reports
  // through statics. The result object merely lends its address; it is never used as a String.
  static CharArray* s_seenArray;
  static jint s_seenCount;
  static Object s_result;
  CharArray::setWideStringFactory([](CharArray* chars, jint count) {
    s_seenArray = chars;
    s_seenCount = count;
    return reinterpret_cast<String*>(&s_result);
  });
  EXPECT_EQ(c->toString(), reinterpret_cast<String*>(&s_result));
  EXPECT_EQ(s_seenArray, c);
  EXPECT_EQ(s_seenCount, 0) << "three zero units make the empty string";

  (*c)[0] = 'a';
  (*c)[1] = 'b';
  // The units are now 'a', 'b', 0, so the count handed to the factory ends at index 2.
  c->toString();
  EXPECT_EQ(s_seenCount, 2);
  (*c)[2] = 'c';
  c->toString();
  EXPECT_EQ(s_seenCount, 3) << "no zero unit: the whole array";
}

TEST_F(ArrayTest, ElementOperationsExtendAndCheck) {
  ByteArray* b = ByteArray::create(2);
  ShortArray* s = ShortArray::create(2);
  CharArray* c = CharArray::create(2);
  IntArray* i = IntArray::create(2);
  // 0x180 keeps its low byte 0x80, which reads back as -128. The 16-bit case below works alike:
  // 0x18000 keeps 0x8000, or -32768.
  Array::set8(b, 1, 0x180);
  EXPECT_EQ(Array::get8(b, 1), -128) << "bytes keep the low 8 bits, loaded sign-extended";
  Array::set16(s, 0, 0x18000);
  EXPECT_EQ(Array::get16(s, 0), -32768);
  Array::set16(c, 1, 0xFFFF);
  EXPECT_EQ((*c)[1], 0xFFFF);
  EXPECT_EQ(Array::get16(c, 1), -1) << "the 16-bit load sign-extends chars too";
  Array::set32(i, 1, INT32_MIN);
  EXPECT_EQ(Array::get32(i, 1), INT32_MIN);
  EXPECT_EQ(takePending(), -1);

  // Bad indices: skipped, loads give 0, the exception is pending.
  for (jint bad : {-1, 2, INT32_MIN, INT32_MAX}) {
    // -1 and 2 lie just outside a length of 2; the two extremes catch an index check that
    // overflows when it scales or adds.
    SCOPED_TRACE(bad);
    Array::set32(i, bad, 99);
    EXPECT_EQ(takePending(), kClass_java_lang_ArrayIndexOutOfBoundsException);
    EXPECT_EQ(Array::get32(i, bad), 0);
    EXPECT_EQ(takePending(), kClass_java_lang_ArrayIndexOutOfBoundsException);
    EXPECT_EQ(Array::get8(b, bad), 0);
    EXPECT_EQ(takePending(), kClass_java_lang_ArrayIndexOutOfBoundsException);
  }
  // Element 0 was never written and element 1 keeps its earlier value, so none of the stores of 99
  // landed.
  EXPECT_EQ(ints(i), (std::vector<jint>{0, INT32_MIN}));

  // A null array is logged and skipped; nothing is raised.
  log.clear();
  EXPECT_EQ(Array::get32(nullptr, 0), 0);
  Array::set16(nullptr, 0, 1);
  EXPECT_EQ(takePending(), -1);
  ASSERT_GE(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[0], "NullPointer");

  // An access of the wrong width never reaches past the buffer.
  EXPECT_EQ(Array::get32(b, 1), 0);
  // Index 1 is within the length of 2, so the bounds check alone would pass it. A 4-byte load
  // there would read bytes 4 to 7 of a 2-byte array, which is why the width is checked as well.
  EXPECT_EQ(takePending(), kClass_java_lang_ArrayStoreException);
  Array::set8(i, 0, 1);
  EXPECT_EQ(takePending(), kClass_java_lang_ArrayStoreException);
  EXPECT_EQ(Array::get32(i, 0), 0);
}

TEST_F(ArrayTest, ArrayLiterals) {
  ByteArray* b = ByteArray::create(3);
  // The non-zero fill makes an unwanted store visible; a fresh array is all zeros and could hide
  // one.
  memset(b->m_data, 7, 3);
  EXPECT_EQ(Array::setElements8(b, 0), b);
  EXPECT_EQ(memcmp(b->m_data, "\7\7\7", 3), 0) << "count 0 stores nothing";
  EXPECT_EQ(Array::setElements8(b, 3, 1, -1, 300), b);
  EXPECT_EQ(Array::get8(b, 0), 1);
  EXPECT_EQ(Array::get8(b, 1), -1);
  EXPECT_EQ(Array::get8(b, 2), 300 - 256);

  ShortArray* s = ShortArray::create(2);
  Array::setElements16(s, 2, -2, 0x12345);
  EXPECT_EQ(Array::get16(s, 0), -2);
  EXPECT_EQ(Array::get16(s, 1), 0x2345);

  IntArray* i = IntArray::create(3);
  Array::setElements32(i, 3, 5, -6, INT32_MAX);
  EXPECT_EQ(ints(i), (std::vector<jint>{5, -6, INT32_MAX}));

  Long64Array* l = Long64Array::create(2);
  // The count is in elements, not words: 2 longs take four 32-bit values, each pair given low word
  // first.
  Array::setElements64(l, 2, jint(0x55667788), jint(0x11223344), -1, jint(0x80000000));
  EXPECT_EQ((*l)[0], 0x1122334455667788LL) << "low word first";
  // The low word is -1 and must be joined as unsigned bits. Sign-extending it would turn the high
  // half from 0x80000000 into 0xFFFFFFFF.
  EXPECT_EQ(uint64_t((*l)[1]), 0x80000000FFFFFFFFull);
  EXPECT_EQ(takePending(), -1);

  // Too many values: what fits is stored, then the index error.
  IntArray* small = IntArray::create(2);
  // Values 1 and 2 go to indices 0 and 1; the third would need index 2 and raises the error. The
  // stores already made are not undone.
  EXPECT_EQ(Array::setElements32(small, 3, 1, 2, 3), small);
  EXPECT_EQ(ints(small), (std::vector<jint>{1, 2}));
  EXPECT_EQ(takePending(), kClass_java_lang_ArrayIndexOutOfBoundsException);

  log.clear();
  EXPECT_EQ(Array::setElements32(nullptr, 2, 1, 2), nullptr);
  EXPECT_TRUE(log.contains("NullPointer"));
}

TEST_F(ArrayTest, MultiDimensionalCreation) {
  const jint twoThree[] = {2, 3};
  ObjectArray* m = createMultiArray("[[I", 2, twoThree);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->classId(), kClass_ObjectArray);
  ASSERT_EQ(m->m_length, 2);
  for (jint k = 0; k < 2; ++k) {
    auto* row = static_cast<IntArray*>(m->get(k));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->classId(), kClass_IntArray);
    EXPECT_EQ(ints(row), (std::vector<jint>{0, 0, 0}));
  }
  // Each row must be an array of its own, or a store through one row would show in the other.
  EXPECT_NE(m->get(0), m->get(1));

  // Two of three dimensions: the inner arrays hold null elements.
  ObjectArray* p = createMultiArray("[[[I", 2, twoThree);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->m_length, 2);
  for (jint k = 0; k < 2; ++k) {
    auto* inner = static_cast<ObjectArray*>(p->get(k));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->classId(), kClass_ObjectArray);
    ASSERT_EQ(inner->m_length, 3);
    for (jint j = 0; j < 3; ++j) EXPECT_EQ(inner->get(j), nullptr);
  }

  // The leaf class follows the element letter; the outer array is always an
  // ObjectArray.
  struct Leaf {
    const char* descriptor;
    jint classId;
  };
  const Leaf leaves[] = {{"[[B", kClass_ByteArray},    {"[[C", kClass_CharArray}, {"[[D", kClass_DoubleArray},
                         {"[[F", kClass_FloatArray},   {"[[I", kClass_IntArray},  {"[[J", kClass_Long64Array},
                         {"[[S", kClass_ShortArray},   {"[[Z", kClass_BoolArray}, {"[[LFoo;", kClass_ObjectArray}};
  // An outer length of 1 leaves one row to inspect, and 4 is the length expected of the leaf
  // array.
  const jint oneFour[] = {1, 4};
  for (const Leaf& leaf : leaves) {
    SCOPED_TRACE(leaf.descriptor);
    ObjectArray* a = createMultiArray(leaf.descriptor, 2, oneFour);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->get(0), nullptr);
    EXPECT_EQ(a->get(0)->classId(), leaf.classId);
    EXPECT_EQ(static_cast<Array*>(a->get(0))->m_length, 4);
  }
  const jint three[] = {3, 2, 5};
  ObjectArray* deep = createMultiArray("[[[J", 3, three);
  ASSERT_NE(deep, nullptr);
  // The last index is followed in each dimension of the 3 by 2 by 5 array, so a level built with
  // another level's length would show up.
  auto* mid = static_cast<ObjectArray*>(deep->get(2));
  ASSERT_NE(mid, nullptr);
  ASSERT_EQ(mid->m_length, 2);
  ASSERT_NE(mid->get(1), nullptr);
  EXPECT_EQ(mid->get(1)->classId(), kClass_Long64Array);
  EXPECT_EQ(static_cast<Array*>(mid->get(1))->m_length, 5);

  // With one dimension just the first length is used, and nothing is created below the outer
  // array, so its single element stays null.
  ObjectArray* flat = createMultiArray("[I", 1, oneFour);
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(flat->classId(), kClass_ObjectArray);
  EXPECT_EQ(flat->m_length, 1);
  EXPECT_EQ(flat->get(0), nullptr);

  // More dimensions than the descriptor has, or none, are refused.
  EXPECT_EQ(createMultiArray("[[I", 3, three), nullptr);
  EXPECT_EQ(createMultiArray("[[I", 0, three), nullptr);
  EXPECT_TRUE(log.contains("multianewarray"));
}

TEST_F(ArrayTest, ArraycopyMovesLikeMemmove) {
  IntArray* a = IntArray::create(4);
  Array::setElements32(a, 4, 1, 2, 3, 4);
  // The ranges overlap with the destination ahead. Copying upwards one element at a time would
  // read values already overwritten and give 1, 1, 1, 1.
  arraycopy(a, 0, a, 1, 3);
  EXPECT_EQ(ints(a), (std::vector<jint>{1, 1, 2, 3}));
  Array::setElements32(a, 4, 1, 2, 3, 4);
  // This is the opposite overlap, where copying downwards would go wrong and give 4, 4, 4, 4.
  // Together the two calls rule out a fixed direction.
  arraycopy(a, 1, a, 0, 3);
  EXPECT_EQ(ints(a), (std::vector<jint>{2, 3, 4, 4}));
  arraycopy(a, 4, a, 0, 0);  // an empty copy at the end is fine
  EXPECT_EQ(takePending(), -1);

  // 8 bytes per element for longs and doubles.
  Long64Array* l1 = Long64Array::create(3);
  Long64Array* l2 = Long64Array::create(3);
  (*l1)[1] = 0x1122334455667788LL;
  (*l1)[2] = -2;
  // Elements 1 and 2 move to 0 and 1, so positions and length must both be scaled by 8; the
  // untouched third element shows that the copy stops after 16 bytes.
  arraycopy(l1, 1, l2, 0, 2);
  EXPECT_EQ((*l2)[0], 0x1122334455667788LL);
  EXPECT_EQ((*l2)[1], -2);
  EXPECT_EQ((*l2)[2], 0);
  DoubleArray* d1 = DoubleArray::create(2);
  DoubleArray* d2 = DoubleArray::create(2);
  (*d1)[0] = 1.0e300;
  (*d1)[1] = -0.125;
  arraycopy(d1, 0, d2, 0, 2);
  EXPECT_EQ((*d2)[0], 1.0e300);
  EXPECT_EQ((*d2)[1], -0.125);

  // References between reference arrays; a byte view takes byte arrays.
  ObjectArray* o1 = ObjectArray::create(0, 2);
  ObjectArray* o2 = ObjectArray::create(0, 2);
  o1->set(1, a);
  arraycopy(o1, 1, o2, 0, 1);
  EXPECT_EQ(o2->get(0), a);
  uint8_t raw[3] = {9, 8, 7};
  ByteArrayView* view = ByteArrayView::create(raw, 3);
  ByteArray* bytes = ByteArray::create(3);
  arraycopy(view, 0, bytes, 0, 3);
  EXPECT_EQ(memcmp(bytes->m_data, raw, 3), 0);
  EXPECT_EQ(takePending(), -1);
}

TEST_F(ArrayTest, CheckedArraycopyRaisesAndCopiesNothing) {
  IntArray* src = IntArray::create(4);
  Array::setElements32(src, 4, 1, 2, 3, 4);
  IntArray* dst = IntArray::create(4);
  ByteArray* bytes = ByteArray::create(16);
  FloatArray* floats = FloatArray::create(4);
  ObjectArray* refs = ObjectArray::create(0, 4);
  Object* plain = newObject<Object>(kClass_Object);
  // One refused call with its expected exception class. The positions are signed so that rows can
  // pass negative values.
  struct Case {
    const char* what;
    Object* src;
    jint srcPos;
    Object* dst;
    jint dstPos;
    jint length;
    jint raised;
  };
  // The bounds rows use arrays of 4: position 2 plus length 3 ends at 5. INT32_MAX plus 2 would
  // wrap to a negative number in 32 bits and slip under the length, so the sum must not be formed
  // that way. A zero length does not excuse a start of 5, though a start of 4 is accepted.
  const Case cases[] = {
      {"null source", nullptr, 0, dst, 0, 1, kClass_java_lang_NullPointerException},
      {"null destination", src, 0, nullptr, 0, 1, kClass_java_lang_NullPointerException},
      {"not an array", plain, 0, dst, 0, 1, kClass_java_lang_ArrayStoreException},
      {"other element size", src, 0, bytes, 0, 1, kClass_java_lang_ArrayStoreException},
      {"ints into references", src, 0, refs, 0, 1, kClass_java_lang_ArrayStoreException},
      {"references into ints", refs, 0, dst, 0, 1, kClass_java_lang_ArrayStoreException},
      {"negative length", src, 0, dst, 0, -1, kClass_java_lang_ArrayIndexOutOfBoundsException},
      {"negative source position", src, -1, dst, 0, 1, kClass_java_lang_ArrayIndexOutOfBoundsException},
      {"negative destination position", src, 0, dst, -1, 1, kClass_java_lang_ArrayIndexOutOfBoundsException},
      {"past the source", src, 2, dst, 0, 3, kClass_java_lang_ArrayIndexOutOfBoundsException},
      {"past the destination", src, 0, dst, 2, 3, kClass_java_lang_ArrayIndexOutOfBoundsException},
      {"position overflow", src, INT32_MAX, dst, 0, 2, kClass_java_lang_ArrayIndexOutOfBoundsException},
      {"start past the end", src, 5, dst, 0, 0, kClass_java_lang_ArrayIndexOutOfBoundsException},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    arraycopy(c.src, c.srcPos, c.dst, c.dstPos, c.length);
    EXPECT_EQ(takePending(), c.raised);
    // The destination is shared by the rows and never reset, so a partial copy made before an
    // exception would fail here.
    EXPECT_EQ(ints(dst), (std::vector<jint>{0, 0, 0, 0}));
    EXPECT_EQ(refs->get(0), nullptr);
  }
  // Same element size, no references: allowed (ints and floats).
  arraycopy(src, 0, floats, 0, 4);
  EXPECT_EQ(takePending(), -1);
  // The 16 bytes are compared raw because the copy moves bit patterns: the int 1 does not become
  // 1.0f.
  EXPECT_EQ(memcmp(floats->m_data, src->m_data, 16), 0);
}

TEST_F(ArrayTest, BuffersFollowDataHeapCompaction) {
  MemoryManager* data = MemoryManager::processDataHeap();
  constexpr jint kElements = 16384;  // 64 KB buffers
  // The arrays stay reachable through this holder (a local, so the stack
  // scan keeps it) should a collection run while the heap is full.
  ObjectArray* holder = ObjectArray::create(0, 128);
  ASSERT_NE(holder, nullptr);
  jint count = 0;
  while (count < holder->m_length) {
    IntArray* a = IntArray::create(kElements);
    ASSERT_NE(a, nullptr);
    // The array is stored before the heap is tested, so the one that ends the loop is kept too, at
    // index count - 1. The increment has already happened when the elements are filled: array k
    // holds (k + 1) * 100000 + e, and as e stays below 16384 no two arrays share a value.
    holder->set(count++, a);
    if (!data->contains(a->m_data)) break;  // the data heap is full
    for (jint k = 0; k < kElements; ++k) (*a)[k] = count * 100000 + k;
  }
  // More than ten arrays guarantee that those at 1, 3 and 5 exist with intact neighbours on both
  // sides.
  ASSERT_GT(count, 10);
  ASSERT_LT(count, holder->m_length) << "the data heap must fill up";
  auto* fallback = static_cast<IntArray*>(holder->get(count - 1));
  EXPECT_FALSE(data->contains(fallback->m_data)) << "the last buffer came from the fallback";
  EXPECT_TRUE(plat::inRegion(fallback->m_data));

  // Free the buffers of arrays 1, 3 and 5: three holes of one buffer each.
  for (jint k : {1, 3, 5}) {
    auto* a = static_cast<IntArray*>(holder->get(k));
    EXPECT_EQ(freeBuffer(a->m_data), 1);
    // The array's destructor frees whatever m_data names, so a stale pointer would release the
    // block twice. The zero length also marks the array for the checking loop to skip.
    a->m_data = nullptr;
    a->m_length = 0;
  }
  // These are plain copies that the heap does not know as owners, so compaction leaves them alone
  // and they still show the old addresses.
  std::vector<void*> before;
  for (jint k = 0; k < count; ++k) before.push_back(static_cast<Array*>(holder->get(k))->m_data);

  // Twice a buffer fits no hole: compaction moves an array between two holes.
  IntArray* big = IntArray::create(2 * kElements);
  ASSERT_NE(big, nullptr);
  // The request is 131072 bytes and each hole has about 65536, so landing in the data heap means
  // that neighbouring free space was joined first.
  EXPECT_TRUE(data->contains(big->m_data));
  int moved = 0;
  // The last array is left out because its buffer came from the fallback and does not take part in
  // compaction.
  for (jint k = 0; k < count - 1; ++k) {
    auto* a = static_cast<IntArray*>(holder->get(k));
    if (a->m_length == 0) continue;
    SCOPED_TRACE(k);
    ASSERT_TRUE(data->contains(a->m_data));
    if (a->m_data != before[size_t(k)]) ++moved;
    bool same = true;
    for (jint e = 0; e < kElements && same; ++e) same = (*a)[e] == (k + 1) * 100000 + e;
    EXPECT_TRUE(same) << "the contents move with the buffer";
  }
  EXPECT_GE(moved, 1) << "compaction must have moved a buffer";
  EXPECT_TRUE(heapIsConsistent(*data));
}

TEST_F(ArrayTest, DestructorFreesTheBufferAndViewsLeaveTheirs) {
  MemoryManager* data = MemoryManager::processDataHeap();
  // Built by hand outside the object list (the collector must not see it).
  void* block = plat::lowCalloc(1, sizeof(IntArray));
  ASSERT_NE(block, nullptr);
  IntArray* a = constructObject<IntArray>(block, kClass_IntArray);
  a->m_length = 6;
  // allocateData is given nothing but the array, so the length must be set before this call.
  a->m_data = Array::allocateData(a);
  ASSERT_TRUE(data->contains(a->m_data));
  Array::registerData(a, &a->m_data);
  int32_t used = data->heapUsed();
  // An explicit destructor call ends the object without releasing its own block, which came from
  // lowCalloc and is returned separately below.
  a->~IntArray();
  EXPECT_LT(data->heapUsed(), used) << "the destructor frees the buffer";
  plat::lowFree(block);

  // A view over a buffer it does not own frees nothing.
  void* memory = allocateBuffer(64);
  ASSERT_TRUE(data->contains(memory));
  void* viewBlock = plat::lowCalloc(1, sizeof(ShortArrayView));
  ShortArrayView* v = constructObject<ShortArrayView>(viewBlock, kClass_ShortArray);
  v->m_length = 32;
  v->m_data = memory;
  used = data->heapUsed();
  // Index 31 is the last of the 32 shorts in 64 bytes. The store must appear in the caller's
  // memory, which shows that the view works on it directly.
  Array::set16(v, 31, 5);
  EXPECT_EQ(static_cast<jshort*>(memory)[31], 5);
  v->~ShortArrayView();
  EXPECT_EQ(data->heapUsed(), used);
  EXPECT_EQ(freeBuffer(memory), 1) << "the memory is still the caller's";
  plat::lowFree(viewBlock);
  EXPECT_TRUE(heapIsConsistent(*data));

  // Created views carry the class id of their element type.
  uint8_t raw[4] = {};
  EXPECT_EQ(ByteArrayView::create(raw, 4)->classId(), kClass_ByteArray);
  EXPECT_EQ(ShortArrayView::create(raw, 2)->classId(), kClass_ShortArray);
  // The requested length of 4 is dropped to 0, so the bounds check refuses every index and the
  // null buffer is never read.
  EXPECT_EQ(ByteArrayView::create(nullptr, 4)->m_length, 0) << "no memory, no elements";
}
