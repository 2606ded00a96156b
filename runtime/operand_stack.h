// The operand-stack frame of a translated method: 32-bit value slots with a
// tag byte per slot, kept on the machine stack so that the collector's
// conservative scan sees every reference on it.
//
// Tags: 0 a primitive value or null, 1 a non-null reference, 2 either slot
// of a 64-bit value (low word in the lower slot). References are held as
// 32-bit words (all managed memory lies below 4 GB).
//
// A method declares Frame<max depth> and works on it:
//   Frame<3> s;
//   s.pushRef(array);
//   s.pushInt(2);
//   s.iaload();
//   jint v = s.popInt();
// The operations do not check for overflow or underflow: the depth comes
// from the method's own code.
#pragma once
#include <bit>
#include <cassert>
#include <cstdint>

#include "runtime/object.h"

class Array;

enum OperandTag : uint8_t {
  kTagValue = 0,
  kTagReference = 1,
  kTagWide = 2,
};

class OperandStack {
 public:
  // The frame record over a method's value array; the tag bytes follow
  // the record (Frame lays them out so).
  OperandStack(jint* values, uint8_t* tags) : m_base(values), m_top(values), m_tagTop(tags) {}
  OperandStack(const OperandStack&) = delete;
  OperandStack& operator=(const OperandStack&) = delete;

  jint depth() const { return jint(m_top - m_base); }
  // The tag of the slot depth slots below the top (0: the top).
  uint8_t tagAt(jint depth) const { return m_tagTop[-1 - depth]; }
  // Drops every slot (a handler starts with only the exception on it).
  void clear() {
    m_tagTop -= depth();
    m_top = m_base;
  }

  // ------------------------------------------------------------- pushes
  void pushInt(jint v) {
    *m_top++ = v;
    *m_tagTop++ = kTagValue;
  }
  void pushFloat(jfloat v) { pushInt(std::bit_cast<jint>(v)); }
  void pushLong(jlong v) {
    uint64_t u = uint64_t(v);
    *m_top++ = jint(uint32_t(u));
    *m_tagTop++ = kTagWide;
    *m_top++ = jint(uint32_t(u >> 32));
    *m_tagTop++ = kTagWide;
  }
  void pushDouble(jdouble v) { pushLong(std::bit_cast<jlong>(v)); }
  void pushRef(const Object* ref) {
    assert(uintptr_t(ref) <= UINT32_MAX && "managed references lie below 4 GB");
    *m_top++ = jint(addressWord(ref));
    *m_tagTop++ = ref ? kTagReference : kTagValue;
  }
  // ref twice: the new-then-dup idiom before a constructor call.
  void pushRefDup(const Object* ref) {
    pushRef(ref);
    dup();
  }
  void pushIntDup(jint v) {
    pushInt(v);
    pushInt(v);
  }
  // Pool string index, tag 1 (tag 0 when the lookup gave null).
  void ldc(jint index);

  // --------------------------------------------------------------- pops
  jint popInt() {
    --m_tagTop;
    return *--m_top;
  }
  jfloat popFloat() { return std::bit_cast<jfloat>(popInt()); }
  jlong popLong() {
    uint32_t high = uint32_t(popInt());
    uint32_t low = uint32_t(popInt());
    return jlong((uint64_t(high) << 32) | low);
  }
  jdouble popDouble() { return std::bit_cast<jdouble>(popLong()); }
  Object* popRef() { return refOf(popInt()); }
  template <class T>
  T* popRefAs() {
    return static_cast<T*>(popRef());
  }
  void pop(jint n = 1) {
    m_top -= n;
    m_tagTop -= n;
  }
  jint peekInt(jint depth = 0) const { return m_top[-1 - depth]; }
  Object* peekRef(jint depth = 0) const { return refOf(m_top[-1 - depth]); }
  // Without popping: when the slot depth below the top is tagged 2, the
  // 64-bit value whose upper word is that slot and lower word the slot
  // below it; otherwise that slot sign-extended. 0 for a slot outside the
  // stack.
  jlong peekLong(jint depth) const;

  // --------------------------------------------------- stack shuffles
  // Tags always travel with their values.
  void dup() {
    *m_top = m_top[-1];
    *m_tagTop = m_tagTop[-1];
    ++m_top;
    ++m_tagTop;
  }
  // w2 w1 -> w2 w1 w2 w1
  void dup2();
  // w3 w2 w1 -> w2 w1 w3 w2 w1
  void dup2_x1();
  // w3 w2 w1 -> w1 w3 w2 w1
  void dup_x2();

  // --------------------------------------------------- array elements
  // Stores pop value, index, array; loads pop index, array and push the
  // element. A null array is logged and skipped (loads push 0); a bad index
  // raises java_lang_ArrayIndexOutOfBoundsException (pending).
  void iastore();  // 32-bit element (int, float and reference arrays)
  void sastore();  // low 16 bits (short and char arrays)
  void aaload();   // reference element, tag 1 when non-null
  void iaload();   // 32-bit element
  void saload();   // 16-bit element, sign-extended
  void caload();   // 16-bit element, zero-extended
  void baload();   // byte element, sign-extended (byte and boolean arrays)
  // Pops an array and pushes its length (0 for a null array, logged).
  void arraylength();

  // ------------------------------------------------------------ fields
  // The object lies below the value. Both are popped; a null (or freed)
  // object is logged and nothing is written.
  void putfieldInt(jint* field);
  void putfieldBoolean(jboolean* field);
  template <class C>
  void putfieldInt(jint C::*member) {
    jint value = popInt();
    Object* obj = popRef();
    if (checkObject(obj)) static_cast<C*>(obj)->*member = value;
  }
  template <class C>
  void putfieldBoolean(jboolean C::*member) {
    jint value = popInt();
    Object* obj = popRef();
    if (checkObject(obj)) static_cast<C*>(obj)->*member = value != 0;
  }
  // Pops the top value and stores (value != 0) as one byte at out.
  void popBoolean(jboolean* out) { *out = popInt() != 0; }

  // ------------------------------------------------------- comparisons
  // Pop value2, then value1; 1 when the comparison of value1 with value2
  // holds, else 0.
  jint if_icmpeq();
  jint if_icmpne();
  jint if_icmplt();
  jint if_icmpge();
  jint if_icmpgt();
  jint if_icmple();
  // Pops value2, then value1 (floats); pushes 1 when value1 > value2, 0 when
  // they are equal, else -1 (a NaN gives -1).
  void fcmpl();

  // ----------------------------------------------------------- objects
  // Pops the dimensions sizes (the last popped is the outermost) and pushes
  // the new array (createMultiArray).
  void multianewarray(const char* descriptor, jint dimensions);
  // Pushes newInstanceByClassId (classId).
  void newInstance(jint classId);
  // Pops a reference and pushes isInstanceOf (ref, classId).
  void instanceOf(jint classId);
  // Tests the top reference: a non-null reference that is not an instance
  // logs "check cast" and prints the trace.
  void checkCast(jint classId) const;
  // Pops an exception and raises it (throwException).
  void athrow();
  // Logs "OperandStack dump:" and one line per slot from the top down.
  void dump() const;

  jint* m_base;
  jint* m_top;
  uint8_t* m_tagTop;

 private:
  static Object* refOf(jint word) { return reinterpret_cast<Object*>(uintptr_t(uint32_t(word))); }
  // The null check of a field store.
  static bool checkObject(const Object* obj);
};

// A method's frame: the record, its tag bytes right after it, and the value
// slots.
template <int N>
class Frame : public OperandStack {
  static_assert(N > 0, "a frame has at least one slot");

 public:
  Frame() : OperandStack(m_values, m_tags) {}

 private:
  uint8_t m_tags[N];
  jint m_values[N];
};
