/*
 * Exercises the operand stack on which translated bytecode runs: each operation takes its operands
 * from a Frame and leaves its result there. Every value slot has a tag beside it, 0 for a plain
 * value or null, 1 for a reference and 2 for each half of a long or double, and the tests check
 * values and tags together. Failures are seen in two places outside the frame, the log and the
 * pending exception. Both carry over from one step to the next, so they are cleared or taken
 * before a step that checks them.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "classlib/throwable.h"
#include "runtime/array.h"
#include "runtime/constant_pool.h"
#include "runtime/exceptions.h"
#include "runtime/object_manager.h"
#include "runtime/operand_stack.h"
#include "runtime_fixture.h"

namespace {

class OperandStackTest : public RuntimeTest {
 protected:
  // The base set-up has to run first because it may log; clearing the log last leaves it empty for
  // the test.
  void SetUp() override {
    RuntimeTest::SetUp();
    clearPendingException();
    log.clear();  // only what the test itself logs
  }
  // The pool must be unregistered here: PoolLookups registers the address of a local variable,
  // which no longer exists once the test body returns. Both resets happen before the base class
  // takes the runtime down.
  void TearDown() override {
    clearPendingException();
    registerConstantPool(nullptr);
    RuntimeTest::TearDown();
  }
  // Gives the class id of the pending exception, or -1 if there is none, and clears it so that the
  // next check sees only what comes after.
  static jint takePending() {
    java_lang_Throwable* e = getPendingException();
    clearPendingException();
    return e ? e->classId() : -1;
  }
  // Values and tags from the bottom up.
  static std::vector<jint> values(const OperandStack& s) { return std::vector<jint>(s.m_base, s.m_top); }
  // tagAt counts from the top, with 0 as the top slot, so the loop runs downwards to give the same
  // bottom-first order as values().
  static std::vector<int> tags(const OperandStack& s) {
    std::vector<int> t;
    for (jint d = s.depth() - 1; d >= 0; --d) t.push_back(s.tagAt(d));
    return t;
  }
  LogCapture log;
};

class Fields : public Object {
 public:
  jint m_count;
  jboolean m_flag;
};

}  // namespace

TEST_F(OperandStackTest, PushesWriteTags) {
  // The pushes below fill all eight slots: one each for null, the object, the integer and the
  // float, two for the long and two for pushRefDup.
  Frame<8> s;
  Object* obj = newObject<Object>(kClass_Object);
  s.pushRef(nullptr);
  s.pushRef(obj);
  s.pushInt(-1);
  s.pushLong(0x1122334455667788LL);
  s.pushFloat(1.5f);
  s.pushRefDup(obj);
  // Null gets tag 0 although it was pushed as a reference, so tag 1 always comes with a real
  // object here.
  EXPECT_EQ(tags(s), (std::vector<int>{0, 1, 0, 2, 2, 0, 1, 1}));
  EXPECT_EQ(s.m_base[3], 0x55667788) << "the low word goes into the lower slot";
  EXPECT_EQ(s.m_base[4], 0x11223344);
  EXPECT_EQ(s.popRef(), obj);
  EXPECT_EQ(s.popRef(), obj);
  EXPECT_EQ(s.popFloat(), 1.5f);
  EXPECT_EQ(s.popLong(), 0x1122334455667788LL);
  s.pop(3);
  EXPECT_EQ(s.depth(), 0);
  // After as many pops as pushes the tag pointer must be back at its start; a pop that moved only
  // the value pointer would fail here.
  EXPECT_EQ(s.m_tagTop, reinterpret_cast<uint8_t*>(&s) + sizeof(OperandStack))
      << "the tag bytes follow the frame record";

  s.pushIntDup(7);
  s.pushDouble(-2.25);
  EXPECT_EQ(tags(s), (std::vector<int>{0, 0, 2, 2}));
  EXPECT_EQ(s.popDouble(), -2.25);
  EXPECT_EQ(values(s), (std::vector<jint>{7, 7}));
}

TEST_F(OperandStackTest, PeekLongReadsTagsWithoutPopping) {
  Frame<4> s;
  s.pushLong(-0x123456789LL);
  // The tag at the given depth chooses the reading: tag 2 joins that slot with the one below it,
  // any other tag widens a single slot. The depth names the upper half, so once an integer is
  // pushed the same long is found at depth 1.
  EXPECT_EQ(s.peekLong(0), -0x123456789LL);
  s.pushInt(-5);
  EXPECT_EQ(s.peekLong(0), -5) << "an int slot is sign-extended";
  EXPECT_EQ(s.peekLong(1), -0x123456789LL);
  EXPECT_EQ(s.depth(), 3);
  // Three slots are in use, so depth 3 is the first one below the bottom.
  EXPECT_EQ(s.peekLong(3), 0) << "outside the stack";
}

TEST_F(OperandStackTest, ShufflesCarryTagsWithValues) {
  Object* obj = newObject<Object>(kClass_Object);
  // A reference takes one 32-bit slot holding the object's address word, so this is the value
  // expected in the raw slots.
  const jint ref = jint(addressWord(obj));
  Frame<8> s;
  s.pushInt(1);
  s.pushRef(obj);
  s.dup2();
  EXPECT_EQ(values(s), (std::vector<jint>{1, ref, 1, ref}));
  EXPECT_EQ(tags(s), (std::vector<int>{0, 1, 0, 1}));

  Frame<8> x1;  // w3 w2 w1 -> w2 w1 w3 w2 w1
  x1.pushRef(obj);
  x1.pushInt(2);
  x1.pushInt(3);
  x1.dup2_x1();
  EXPECT_EQ(values(x1), (std::vector<jint>{2, 3, ref, 2, 3}));
  EXPECT_EQ(tags(x1), (std::vector<int>{0, 0, 1, 0, 0})) << "no int slot is left tagged as a reference";

  Frame<8> x2;  // w3 w2 w1 -> w1 w3 w2 w1
  x2.pushRef(obj);
  x2.pushLong(5);
  // The shuffle works on single words and knows nothing of pairs: the long 5 lies as 5 with 0 on
  // top, and only that 0 is copied below the reference. Its tag 2 goes with it.
  x2.dup_x2();
  EXPECT_EQ(values(x2), (std::vector<jint>{0, ref, 5, 0}));
  EXPECT_EQ(tags(x2), (std::vector<int>{2, 1, 2, 2}));
  log.clear();
  x1.dump();  // reads only slots tagged as references
  // One heading and one line for each of the five slots, starting at the top as -1. The reference
  // was shuffled into the middle and so appears as -3; slots not tagged as references show a
  // question mark for the class.
  ASSERT_EQ(log.lines().size(), 6u);
  EXPECT_EQ(log.lines()[0], "OperandStack dump:");
  EXPECT_EQ(log.lines()[1], "\t-1 value=0x3 class=?");
  char expect[64];
  snprintf(expect, sizeof expect, "\t-3 value=0x%x class=Object", unsigned(ref));
  EXPECT_EQ(log.lines()[3], expect);
}

TEST_F(OperandStackTest, Comparisons) {
  struct IntCase {
    jint v1, v2;
    jint eq, ne, lt, ge, gt, le;
  };
  // The expected columns follow the order of the calls below. In the last row a comparison by
  // subtraction would overflow: INT32_MIN minus INT32_MAX wraps to 1 and would make the smaller
  // value look greater.
  const IntCase ints[] = {
      {3, 3, 1, 0, 0, 1, 0, 1},
      {2, 3, 0, 1, 1, 0, 0, 1},
      {3, 2, 0, 1, 0, 1, 1, 0},
      {INT32_MIN, INT32_MAX, 0, 1, 1, 0, 0, 1},
  };
  Frame<2> s;
  for (const IntCase& c : ints) {
    SCOPED_TRACE(testing::Message() << c.v1 << " vs " << c.v2);
    // v1 is pushed first, so the comparison reads as lower slot against top slot. Both operands
    // must be gone afterwards, and the outcome is returned directly, not pushed.
    auto run = [&](jint (OperandStack::*op)()) {
      s.pushInt(c.v1);
      s.pushInt(c.v2);
      jint r = (s.*op)();
      EXPECT_EQ(s.depth(), 0);
      return r;
    };
    EXPECT_EQ(run(&OperandStack::if_icmpeq), c.eq);
    EXPECT_EQ(run(&OperandStack::if_icmpne), c.ne);
    EXPECT_EQ(run(&OperandStack::if_icmplt), c.lt);
    EXPECT_EQ(run(&OperandStack::if_icmpge), c.ge);
    EXPECT_EQ(run(&OperandStack::if_icmpgt), c.gt);
    EXPECT_EQ(run(&OperandStack::if_icmple), c.le);
  }

  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct FloatCase {
    float v1, v2;
    jint result;
  };
  // NaN on either side gives -1, and the two zeros are equal. 1e-45f rounds to the smallest
  // positive float, so flushing such tiny values to zero would turn the expected 1 into 0.
  const FloatCase floats[] = {
      {1.0f, 2.0f, -1}, {2.0f, 1.0f, 1}, {1.0f, 1.0f, 0}, {nan, 1.0f, -1}, {1.0f, nan, -1},
      {nan, nan, -1},   {-0.0f, 0.0f, 0}, {inf, inf, 0},  {-inf, inf, -1}, {1e-45f, 0.0f, 1},
  };
  for (const FloatCase& c : floats) {
    SCOPED_TRACE(testing::Message() << c.v1 << " vs " << c.v2);
    s.pushFloat(c.v1);
    s.pushFloat(c.v2);
    s.fcmpl();
    ASSERT_EQ(s.depth(), 1);
    EXPECT_EQ(s.tagAt(0), kTagValue);
    EXPECT_EQ(s.popInt(), c.result);
  }
}

TEST_F(OperandStackTest, ElementOperations) {
  IntArray* ints = IntArray::create(2);
  ShortArray* shorts = ShortArray::create(1);
  CharArray* chars = CharArray::create(1);
  ByteArray* bytes = ByteArray::create(1);
  ObjectArray* refs = ObjectArray::create(0, 2);
  // Three slots are enough: a store needs array, index and value, pushed in that order.
  Frame<3> s;
  s.pushRef(ints), s.pushInt(1), s.pushInt(-9), s.iastore();
  s.pushRef(ints), s.pushInt(1), s.iaload();
  EXPECT_EQ(s.popInt(), -9);
  // The store keeps the low 16 bits, 0x8001, and the load extends their sign: 32769 - 65536 =
  // -32767.
  s.pushRef(shorts), s.pushInt(0), s.pushInt(0xFFFF8001), s.sastore();
  s.pushRef(shorts), s.pushInt(0), s.saload();
  EXPECT_EQ(s.popInt(), -32767);
  // Chars share sastore with shorts and differ only on loading: saload would turn these bits into
  // -1.
  s.pushRef(chars), s.pushInt(0), s.pushInt(0xFFFF), s.sastore();
  s.pushRef(chars), s.pushInt(0), s.caload();
  EXPECT_EQ(s.popInt(), 0xFFFF) << "chars load zero-extended";
  Array::set8(bytes, 0, 0xF0);
  s.pushRef(bytes), s.pushInt(0), s.baload();
  // 0xF0 is 240, which as a signed byte is 240 - 256 = -16.
  EXPECT_EQ(s.popInt(), -16);
  // iastore also stores references. The value gets its reference tag back from aaload, which must
  // therefore set it by itself.
  s.pushRef(refs), s.pushInt(1), s.pushRef(ints), s.iastore();
  s.pushRef(refs), s.pushInt(1), s.aaload();
  EXPECT_EQ(s.tagAt(0), kTagReference);
  EXPECT_EQ(s.popRef(), ints);
  s.pushRef(refs), s.pushInt(0), s.aaload();
  EXPECT_EQ(s.tagAt(0), kTagValue) << "a null element is pushed with tag 0";
  s.pop();
  s.pushRef(refs), s.arraylength();
  EXPECT_EQ(s.popInt(), 2);
  EXPECT_EQ(takePending(), -1);

  // Bad index: skipped, 0 pushed, the exception pending.
  s.pushRef(ints), s.pushInt(2), s.iaload();
  // The load still pushes a value after a failure, so the depth stays what the following code
  // expects. A failed store pushes nothing and only removes its three operands.
  EXPECT_EQ(s.popInt(), 0);
  EXPECT_EQ(takePending(), kClass_java_lang_ArrayIndexOutOfBoundsException);
  s.pushRef(ints), s.pushInt(-1), s.pushInt(5), s.iastore();
  EXPECT_EQ(takePending(), kClass_java_lang_ArrayIndexOutOfBoundsException);
  EXPECT_EQ(s.depth(), 0);

  // Null array: logged, 0 pushed, nothing raised.
  log.clear();
  s.pushRef(nullptr), s.pushInt(0), s.caload();
  EXPECT_EQ(s.popInt(), 0);
  s.pushRef(nullptr), s.arraylength();
  EXPECT_EQ(s.popInt(), 0);
  EXPECT_EQ(takePending(), -1);
  EXPECT_EQ(log.lines().at(0), "NullPointer");
}

TEST_F(OperandStackTest, FieldStoresSkipNullObjects) {
  auto* f = newObject<Fields>(kClass_Object);
  Frame<2> s;
  // This form is given the finished address of the field, so the object on the stack serves only
  // for the null check. The form with a member pointer finds the field from the object itself.
  s.pushRef(f), s.pushInt(42), s.putfieldInt(&f->m_count);
  EXPECT_EQ(f->m_count, 42);
  s.pushRef(f), s.pushInt(7), s.putfieldBoolean(&Fields::m_flag);
  EXPECT_EQ(f->m_flag, 1);
  s.pushRef(f), s.pushInt(-3), s.putfieldInt(&Fields::m_count);
  EXPECT_EQ(f->m_count, -3);

  // A null object: logged, both slots popped, nothing written.
  jint untouched = 11;
  jboolean flag = 0;
  log.clear();
  // The targets are local variables, so a write that ignored the null object would show up in them
  // instead of crashing.
  s.pushRef(nullptr), s.pushInt(5), s.putfieldInt(&untouched);
  s.pushRef(nullptr), s.pushInt(5), s.putfieldBoolean(&flag);
  s.pushRef(nullptr), s.pushInt(5), s.putfieldInt(&Fields::m_count);
  EXPECT_EQ(untouched, 11);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(s.depth(), 0);
  EXPECT_EQ(log.lines().at(0), "NullPointer");

  // A freed object counts as null.
  f->m_classId = jshort(uint16_t(kFreedClassId));
  s.pushRef(f), s.pushInt(9), s.putfieldInt(&Fields::m_count);
  // The memory is still there, so a store that checked only for a null pointer would have changed
  // the -3 to 9.
  EXPECT_EQ(f->m_count, -3);

  // The low byte of 256 is zero: cutting the value down to a byte instead of comparing it with
  // zero would give false.
  s.pushInt(256);
  s.popBoolean(&flag);
  EXPECT_EQ(flag, 1) << "any non-zero value is true";
  s.pushInt(0);
  s.popBoolean(&flag);
  EXPECT_EQ(flag, 0);
}

TEST_F(OperandStackTest, PoolLookups) {
  Frame<2> s;
  log.clear();
  s.ldc(0);
  // A failed lookup still pushes one slot, a null with tag 0.
  EXPECT_EQ(s.tagAt(0), kTagValue);
  EXPECT_EQ(s.popRef(), nullptr);
  ASSERT_GE(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[0], "NullPointer") << "no pool registered";
  EXPECT_EQ(log.lines()[1].rfind("stacktrace:", 0), 0u);

  ObjectArray* pool = ObjectArray::create(0, 3);
  Object* text = newObject<Object>(kClass_String);
  pool->set(2, text);
  // Registers the address of the variable, not the array itself. Lookups read the variable each
  // time, which is why setting it to null further down takes effect without another registration.
  registerConstantPool(&pool);
  s.ldc(2);
  EXPECT_EQ(s.tagAt(0), kTagReference);
  EXPECT_EQ(s.popRef(), text);
  EXPECT_EQ(takePending(), -1);

  // Index 3 is the first beyond the pool's length of 3, while 2 was still valid above.
  for (jint bad : {3, -1}) {
    EXPECT_EQ(getStringConstant(bad), nullptr);
    EXPECT_EQ(takePending(), kClass_java_lang_ArrayIndexOutOfBoundsException);
  }
  // A pool too short for the exception's own message does not recurse.
  ObjectArray* tiny = ObjectArray::create(0, 1);
  registerConstantPool(&tiny);
  EXPECT_EQ(getStringConstant(5), nullptr);
  EXPECT_EQ(takePending(), kClass_java_lang_ArrayIndexOutOfBoundsException);

  // Clearing the holder takes the pool away.
  tiny = nullptr;
  log.clear();
  EXPECT_EQ(getStringConstant(0), nullptr);
  EXPECT_TRUE(log.contains("NullPointer"));
}

TEST_F(OperandStackTest, ObjectOperations) {
  Frame<3> s;
  // The sizes are pushed from the outermost inwards, so 3 is popped first and belongs to the inner
  // arrays: two arrays of three ints.
  s.pushInt(2), s.pushInt(3), s.multianewarray("[[I", 2);
  ASSERT_EQ(s.depth(), 1);
  EXPECT_EQ(s.tagAt(0), kTagReference);
  auto* m = s.popRefAs<ObjectArray>();
  ASSERT_EQ(m->m_length, 2) << "the last popped size is the outermost";
  EXPECT_EQ(static_cast<Array*>(m->get(1))->m_length, 3);
  EXPECT_EQ(m->get(1)->classId(), kClass_IntArray);
  // Only two of the three levels get sizes, so the inner arrays hold references, and those stay
  // null.
  s.pushInt(2), s.pushInt(3), s.multianewarray("[[[I", 2);
  auto* p = s.popRefAs<ObjectArray>();
  EXPECT_EQ(p->get(0)->classId(), kClass_ObjectArray);
  EXPECT_EQ(static_cast<ObjectArray*>(p->get(0))->get(2), nullptr);

  // A bad dimension count pushes null and never pops below the frame.
  s.pushInt(4), s.multianewarray("[I", 300);
  ASSERT_EQ(s.depth(), 1);
  EXPECT_EQ(s.popRef(), nullptr);
  s.pushInt(4), s.pushInt(4), s.multianewarray("[I", 2);
  // Both sizes are consumed and replaced by the single null.
  EXPECT_EQ(s.depth(), 1);
  EXPECT_EQ(s.popRef(), nullptr) << "more dimensions than the descriptor has";

  // Creation by class id needs a registered header initialiser
  // (IOException has none).
  registerThrowableClasses();
  s.newInstance(kClass_java_io_IOException);
  EXPECT_EQ(s.tagAt(0), kTagValue);
  EXPECT_EQ(s.popRef(), nullptr);
  s.newInstance(kClass_java_lang_NullPointerException);
  EXPECT_EQ(s.tagAt(0), kTagReference);
  // Peeking leaves the exception on the stack, where the next instanceOf takes it as its operand.
  // The pointer is kept because later steps push it again.
  Object* npe = s.peekRef();
  EXPECT_EQ(npe->classId(), kClass_java_lang_NullPointerException);

  s.instanceOf(kClass_java_lang_RuntimeException);
  EXPECT_EQ(s.popInt(), 1);
  s.pushRef(npe), s.instanceOf(kClass_java_io_IOException);
  EXPECT_EQ(s.popInt(), 0);
  s.pushRef(nullptr), s.instanceOf(kClass_Object);
  EXPECT_EQ(s.popInt(), 0);

  log.clear();
  s.pushRef(nullptr);
  s.checkCast(kClass_java_io_IOException);
  s.pop();
  s.pushRef(npe);
  s.checkCast(kClass_java_lang_Throwable);
  EXPECT_TRUE(log.lines().empty()) << "null and instances pass";
  // Uses the reference that the successful cast before it left in place; athrow below then takes
  // the same slot, so these steps depend on their order.
  s.checkCast(kClass_java_io_IOException);
  EXPECT_EQ(s.depth(), 1) << "the cast leaves the reference";
  ASSERT_GE(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[0], "check cast");
  EXPECT_EQ(log.lines()[1].rfind("stacktrace:", 0), 0u);

  s.athrow();
  EXPECT_EQ(s.depth(), 0);
  EXPECT_EQ(getPendingException(), npe);
  s.pushRef(newObject<Object>(kClass_Object));
  s.athrow();  // not a throwable: raised as a throw of null is
  EXPECT_EQ(takePending(), kClass_java_lang_NullPointerException);
}
