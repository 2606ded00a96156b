/*
 * Carries out stack-machine operations on a frame of 32-bit slots: operands are popped, the work
 * is done here or handed to the array, class and exception functions, and a result, if there is
 * one, is pushed back. m_top and m_tagTop must move by the same amount, because a tag is found by
 * its distance from the top. Null operands still use up their slots, so the depth afterwards does
 * not depend on whether an object was null.
 */
#include "runtime/operand_stack.h"

#include "classlib/throwable.h"
#include "platform/log.h"
#include "runtime/application.h"
#include "runtime/array.h"
#include "runtime/constant_pool.h"
#include "runtime/exceptions.h"

// A freed object is refused like null; callers must skip the access when this returns false.
bool OperandStack::checkObject(const Object* obj) {
  if (!isNullRef(obj)) return true;
  reportNullPointer();
  return false;
}

void OperandStack::ldc(jint index) { pushRef(reinterpret_cast<const Object*>(getStringConstant(index))); }

jlong OperandStack::peekLong(jint depth) const {
  jint size = this->depth();
  if (depth < 0 || depth >= size) return 0;
  const jint* slot = m_top - 1 - depth;
  // Both halves carry the wide tag, so depth must name the upper one. After pushLong(0x100000002)
  // the top slot holds 1 and the one below 2, and peekLong(0) joins them again. The size test
  // keeps slot[-1] from reading below the frame's base.
  if (tagAt(depth) == kTagWide && depth + 1 < size) {
    uint32_t high = uint32_t(slot[0]);
    uint32_t low = uint32_t(slot[-1]);
    return jlong((uint64_t(high) << 32) | low);
  }
  return jlong(slot[0]);
}

void OperandStack::dup2() {
  jint w2 = m_top[-2], w1 = m_top[-1];
  uint8_t t2 = m_tagTop[-2], t1 = m_tagTop[-1];
  m_top[0] = w2;
  m_top[1] = w1;
  m_tagTop[0] = t2;
  m_tagTop[1] = t1;
  m_top += 2;
  m_tagTop += 2;
}

void OperandStack::dup2_x1() {
  // The words and tags are read before the first write because source and target slots overlap: 7
  // 8 9 becomes 8 9 7 8 9. Two free slots are needed above the top.
  jint w3 = m_top[-3], w2 = m_top[-2], w1 = m_top[-1];
  uint8_t t3 = m_tagTop[-3], t2 = m_tagTop[-2], t1 = m_tagTop[-1];
  jint* v = m_top - 3;
  uint8_t* t = m_tagTop - 3;
  v[0] = w2, v[1] = w1, v[2] = w3, v[3] = w2, v[4] = w1;
  t[0] = t2, t[1] = t1, t[2] = t3, t[3] = t2, t[4] = t1;
  m_top += 2;
  m_tagTop += 2;
}

void OperandStack::dup_x2() {
  jint w3 = m_top[-3], w2 = m_top[-2], w1 = m_top[-1];
  uint8_t t3 = m_tagTop[-3], t2 = m_tagTop[-2], t1 = m_tagTop[-1];
  jint* v = m_top - 3;
  uint8_t* t = m_tagTop - 3;
  v[0] = w1, v[1] = w3, v[2] = w2, v[3] = w1;
  t[0] = t1, t[1] = t3, t[2] = t2, t[3] = t1;
  m_top += 1;
  m_tagTop += 1;
}

// ------------------------------------------------------------ elements

void OperandStack::iastore() {
  // Value and index are popped in statements of their own, since C++ does not fix the order in
  // which call arguments are evaluated.
  jint value = popInt();
  jint index = popInt();
  Array::set32(static_cast<Array*>(popRef()), index, value);
}

void OperandStack::sastore() {
  jint value = popInt();
  jint index = popInt();
  Array::set16(static_cast<Array*>(popRef()), index, value);
}

void OperandStack::aaload() {
  jint index = popInt();
  // pushRef sets the tag from the loaded word, so a null element is tagged as a plain value.
  pushRef(refOf(Array::get32(static_cast<Array*>(popRef()), index)));
}

void OperandStack::iaload() {
  jint index = popInt();
  pushInt(Array::get32(static_cast<Array*>(popRef()), index));
}

void OperandStack::saload() {
  jint index = popInt();
  pushInt(Array::get16(static_cast<Array*>(popRef()), index));
}

void OperandStack::caload() {
  jint index = popInt();
  // The mask undoes sign extension: a stored 0xFFFF is pushed as 65535, not -1.
  pushInt(Array::get16(static_cast<Array*>(popRef()), index) & 0xFFFF);
}

void OperandStack::baload() {
  jint index = popInt();
  pushInt(Array::get8(static_cast<Array*>(popRef()), index));
}

void OperandStack::arraylength() {
  auto* array = static_cast<Array*>(popRef());
  pushInt(checkObject(array) ? array->m_length : 0);
}

// -------------------------------------------------------------- fields

void OperandStack::putfieldInt(jint* field) {
  jint value = popInt();
  Object* obj = popRef();
  // The field address comes from the caller and is written through only once the object has passed
  // the check.
  if (checkObject(obj)) *field = value;
}

void OperandStack::putfieldBoolean(jboolean* field) {
  jint value = popInt();
  Object* obj = popRef();
  if (checkObject(obj)) *field = value != 0;
}

// --------------------------------------------------------- comparisons

jint OperandStack::if_icmpeq() {
  // Declarators run left to right, so v2 takes the top slot. With 3 pushed before 5, v1 is 3 and
  // v2 is 5, and if_icmplt gives 1.
  jint v2 = popInt(), v1 = popInt();
  return v1 == v2;
}
jint OperandStack::if_icmpne() {
  jint v2 = popInt(), v1 = popInt();
  return v1 != v2;
}
jint OperandStack::if_icmplt() {
  jint v2 = popInt(), v1 = popInt();
  return v1 < v2;
}
jint OperandStack::if_icmpge() {
  jint v2 = popInt(), v1 = popInt();
  return v1 >= v2;
}
jint OperandStack::if_icmpgt() {
  jint v2 = popInt(), v1 = popInt();
  return v1 > v2;
}
jint OperandStack::if_icmple() {
  jint v2 = popInt(), v1 = popInt();
  return v1 <= v2;
}

void OperandStack::fcmpl() {
  jfloat v2 = popFloat(), v1 = popFloat();
  // Compared directly rather than through v1 - v2, which gives the same
  // answer except for two equal infinities (their difference is NaN).
  pushInt(v1 > v2 ? 1 : v1 == v2 ? 0 : -1);
}

// ------------------------------------------------------------- objects

void OperandStack::multianewarray(const char* descriptor, jint dimensions) {
  // A descriptor names at most 255 dimensions.
  jint sizes[255];
  if (dimensions < 1 || dimensions > 255) {
    logPrintf("multianewarray: %d dimensions", int(dimensions));
    // Drop the sizes, never more than the frame holds.
    if (dimensions > 0) pop(dimensions < depth() ? dimensions : depth());
    // A null result takes the array's place, so the caller still finds a reference to pop.
    pushRef(nullptr);
    return;
  }
  // Filled from the back: sizes pushed as 2, 3 end up as sizes[0] = 2 and sizes[1] = 3.
  for (jint i = dimensions - 1; i >= 0; --i) sizes[i] = popInt();
  pushRef(createMultiArray(descriptor, dimensions, sizes));
}

void OperandStack::newInstance(jint classId) { pushRef(newInstanceByClassId(classId)); }

void OperandStack::instanceOf(jint classId) {
  Object* ref = popRef();
  pushInt(isNullRef(ref) ? 0 : isInstanceOf(ref, classId));
}

void OperandStack::checkCast(jint classId) const {
  // The reference stays on the stack whatever the outcome. One to a freed object is not nullptr,
  // yet isNullRef holds for it, so it is logged as a failed cast.
  Object* ref = peekRef();
  // null passes every cast.
  if (ref == nullptr || (!isNullRef(ref) && isInstanceOf(ref, classId))) return;
  logPrintf("check cast");
  printStackTrace();
}

void OperandStack::athrow() {
  Object* ref = popRef();
  // Only throwables can be raised; anything else is raised as a throw of
  // null would be.
  java_lang_Throwable* e =
      !isNullRef(ref) && isInstanceOf(ref, kClass_java_lang_Throwable) ? static_cast<java_lang_Throwable*>(ref)
                                                                       : nullptr;
  throwException(e);
}

void OperandStack::dump() const {
  logPrintf("OperandStack dump:");
  jint size = depth();
  for (jint d = 0; d < size; ++d) {
    jint value = m_top[-1 - d];
    const char* name = "?";
    // Only a slot tagged as a reference may be followed as an address; a primitive keeps the name
    // "?".
    if (value != 0 && tagAt(d) == kTagReference) {
      Object* obj = refOf(value);
      if (const ClassDescriptor* cls = getClassDescriptor(obj->classId())) name = cls->m_name;
    }
    logPrintf("\t%d value=0x%x class=%s", int(-1 - d), unsigned(value), name);
  }
}
