// Arrays: a small object (class id 4 to 12) with a length and a pointer to
// its elements, which live in one data-heap buffer owned by the m_data
// field (recorded as the buffer's owner so compaction can move it).
//
// ObjectArray elements are references held as 32-bit words (all managed
// memory lies below 4 GB). Never keep an element pointer across anything
// that can allocate: read m_data again.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "runtime/object.h"
#include "runtime/object_manager.h"

class Array : public Object {
 public:
  // Frees the element buffer (data heap, object heap or fallback).
  ~Array() override;
  virtual jint getElementSize() const = 0;  // slot 6

  jint m_length;
  void* m_data;

  // Zeroed buffer of m_length x element size (data heap, then the
  // fallback); null when m_length < 1 or the memory cannot be had.
  static void* allocateData(Array* array);
  // Records *field (the array's data field) as the buffer's owner.
  static void registerData(Array* array, void** field);

  // Whether index lies in 0..length-1 (of an array with elements); when not,
  // raises java_lang_ArrayIndexOutOfBoundsException as the pending exception.
  static bool checkIndex(Array* array, jint index);

  // Element operations of translated code: null check (logs "NullPointer"
  // and skips), index check, then the access. An access whose width is not
  // the array's element size raises java_lang_ArrayStoreException. Loads of
  // a skipped access give 0.
  static jint get32(Array* array, jint index);
  static void set32(Array* array, jint index, jint value);
  static jint get16(Array* array, jint index);
  static void set16(Array* array, jint index, jint value);
  static jint get8(Array* array, jint index);
  static void set8(Array* array, jint index, jint value);
  // Array literals: count variadic ints into elements 0..count-1. A null
  // array logs "NullPointer" and gives null; a count beyond the length
  // stores what fits and raises java_lang_ArrayIndexOutOfBoundsException.
  static Array* setElements8(Array* array, jint count, ...);
  static Array* setElements16(Array* array, jint count, ...);
  static Array* setElements32(Array* array, jint count, ...);
  // 8-byte elements taken from the arguments as word pairs, low word first.
  static Array* setElements64(Array* array, jint count, ...);

  // Fills an ObjectArray with arrays for the remaining dimensions of a
  // multi-dimensional creation: descriptor is the type after the array's
  // own '[', sizes the lengths of the remaining given dimensions.
  static void fillDimensions(Array* array, const char* descriptor, jint remaining, const jint* sizes);

  // Length (with the negative-length diagnostic) and buffer of an object
  // whose header is written. false when a buffer was needed and none could
  // be had: the array is then left empty (length 0, no buffer).
  bool construct(jint length);

 protected:
  // A new registered A of length elements; null when the object heap or
  // the buffer cannot be had.
  template <class A>
  static A* createOf(jint length);
};

// A typed array class over elements of type T.
template <class T, int kId>
class TypedArray : public Array {
 public:
  using Element = T;
  static constexpr int kClassId = kId;
  jint getElementSize() const override { return jint(sizeof(T)); }
  T* elements() const { return static_cast<T*>(m_data); }
  // Unchecked element reference: callers check the index first.
  T& operator[](jint i) const { return elements()[i]; }
};

class ObjectArray : public TypedArray<uint32_t, kClass_ObjectArray> {
 public:
  // elementType is 0 at every call and unused.
  static ObjectArray* create(jint elementType, jint length);
  Object* get(jint i) const { return fromRef(elements()[i]); }
  void set(jint i, Object* value) { elements()[i] = toRef(value); }
  static Object* fromRef(uint32_t word) { return reinterpret_cast<Object*>(uintptr_t(word)); }
  static uint32_t toRef(const Object* obj) { return addressWord(obj); }
};
class BoolArray : public TypedArray<uint8_t, kClass_BoolArray> {
 public:
  static BoolArray* create(jint length);
};
class ByteArray : public TypedArray<int8_t, kClass_ByteArray> {
 public:
  static ByteArray* create(jint length);
};
class CharArray : public TypedArray<jchar, kClass_CharArray> {
 public:
  static CharArray* create(jint length);
  // A new String of the units up to the first zero unit or the end (null
  // while no factory is installed).
  String* toString() override;

  // Makes a String of the first count units of chars; installed by the
  // string classes. It must read chars->m_data after its own allocations
  // (compaction may move the buffer).
  using WideStringFactory = String* (*)(CharArray* chars, jint count);
  static void setWideStringFactory(WideStringFactory factory);
};
class ShortArray : public TypedArray<jshort, kClass_ShortArray> {
 public:
  static ShortArray* create(jint length);
};
class IntArray : public TypedArray<jint, kClass_IntArray> {
 public:
  static IntArray* create(jint length);
  // A new array holding the values in order (null, or no elements, when it
  // cannot be made).
  static IntArray* of(std::initializer_list<jint> values) {
    IntArray* a = create(jint(values.size()));
    if (!a || !a->m_data) return a;
    jint i = 0;
    for (jint v : values) a->elements()[i++] = v;
    return a;
  }
};
class Long64Array : public TypedArray<jlong, kClass_Long64Array> {
 public:
  static Long64Array* create(jint length);
};
class FloatArray : public TypedArray<jfloat, kClass_FloatArray> {
 public:
  static FloatArray* create(jint length);
};
class DoubleArray : public TypedArray<jdouble, kClass_DoubleArray> {
 public:
  static DoubleArray* create(jint length);
};

// A non-owning view: m_data points into memory the array does not own (a
// caller's buffer, the frame buffer). Its destructor only forgets m_data.
template <class Base>
class ArrayView : public Base {
 public:
  ~ArrayView() override { this->m_data = nullptr; }
  // Creates a registered view object over memory of length elements, with
  // the class id of its element type. No owner is recorded: the memory must
  // not be a movable data-heap block. Null when the object heap is
  // exhausted.
  static ArrayView* create(void* memory, jint length) {
    ArrayView* v = newObject<ArrayView>(Base::kClassId);
    if (v) {
      v->m_length = memory ? length : 0;
      v->m_data = memory;
    }
    return v;
  }
};
using ByteArrayView = ArrayView<ByteArray>;
using ShortArrayView = ArrayView<ShortArray>;

// java_lang_System::arraycopy with the profile's checks: null arrays raise
// java_lang_NullPointerException, mismatched element kinds
// java_lang_ArrayStoreException, ranges outside either array
// java_lang_ArrayIndexOutOfBoundsException (pending exceptions); nothing is
// copied then. Overlapping copies within one array behave like memmove.
// Arrays may differ in class only when their element sizes agree and
// neither holds references.
void arraycopy(Object* src, jint srcPos, Object* dst, jint dstPos, jint length);

// The multi-dimensional creation: an ObjectArray of sizes[0] elements, each
// filled for the remaining dimensions - 1 given sizes (see fillDimensions).
// Null when dimensions is below 1 or above the number of '[' that start
// descriptor (logged), or when the object heap is exhausted.
ObjectArray* createMultiArray(const char* descriptor, jint dimensions, const jint* sizes);
