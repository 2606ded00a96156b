/*
 * Implements arrays as two allocations: the object itself and a separate element buffer that
 * m_data points to. A creator makes the object through newObject, then construct sets its length
 * and obtains the buffer. Element access and literals go through shared helpers that check for
 * null, element width and range before memory is touched. Failures mostly become pending
 * exceptions rather than C++ ones, so execution continues and every helper must return something
 * harmless. Because allocation can move buffers, m_data is read again after anything that
 * allocates.
 */
#include "runtime/array.h"

#include <atomic>
#include <cstdarg>
#include <cstring>

#include "classlib/throwable.h"
#include "platform/log.h"
#include "runtime/application.h"
#include "runtime/memory_manager.h"

namespace {

// Null until setWideStringFactory runs; until then CharArray::toString gives null.
std::atomic<CharArray::WideStringFactory> g_wideStringFactory{nullptr};

// Depends on the array class ids being contiguous, from kClass_ObjectArray to kClass_DoubleArray.
bool isArrayClass(jint classId) { return classId >= kClass_ObjectArray && classId <= kClass_DoubleArray; }

// The address of element index of an access of width bytes, or null when the
// access is skipped (null array logged, bad width or index raised).
void* elementAddress(Array* array, jint index, jint width) {
  if (isNullRef(array)) {
    reportNullPointer();
    return nullptr;
  }
  // The width is tested before the index, so a 2-byte access at a bad index of an IntArray raises
  // the store exception, not the index one.
  jint size = array->getElementSize();
  if (size != width) {
    logPrintf("Array: %d-byte access to an array of %d-byte elements", int(width), int(size));
    throwNew<java_lang_ArrayStoreException>();
    return nullptr;
  }
  if (!Array::checkIndex(array, index)) return nullptr;
  return static_cast<char*>(array->m_data) + size_t(index) * size_t(width);
}

// How many of count literal elements of width bytes fit the array; raises
// the fitting exception when not all do. -1: nothing to store (null array).
jint literalCount(Array* array, jint count, jint width) {
  if (isNullRef(array)) {
    reportNullPointer();
    return -1;
  }
  // An empty literal succeeds before the width is looked at, so it raises nothing on an array of
  // any element size.
  if (count <= 0) return 0;
  jint size = array->getElementSize();
  if (size != width) {
    logPrintf("Array: %d-byte literal for an array of %d-byte elements", int(width), int(size));
    throwNew<java_lang_ArrayStoreException>();
    return 0;
  }
  // A missing buffer or a negative length counts as no room. With count 5 and length 3 the result
  // is 3: the caller stores three elements while the index exception is already pending.
  jint room = array->m_data && array->m_length > 0 ? array->m_length : 0;
  if (count > room) {
    logPrintf("Array: literal of %d elements for an array of %d", int(count), int(array->m_length));
    throwNew<java_lang_ArrayIndexOutOfBoundsException>();
    return room;
  }
  return count;
}

// The leaf array class of a multi-dimensional creation by its element
// descriptor character.
Array* createLeaf(char element, jint length) {
  // Anything but a primitive letter, including '[' for a dimension left without a size, gives a
  // reference array whose elements start out null.
  switch (element) {
    case 'B': return ByteArray::create(length);
    case 'C': return CharArray::create(length);
    case 'D': return DoubleArray::create(length);
    case 'F': return FloatArray::create(length);
    case 'I': return IntArray::create(length);
    case 'J': return Long64Array::create(length);
    case 'S': return ShortArray::create(length);
    case 'Z': return BoolArray::create(length);
    default: return ObjectArray::create(0, length);
  }
}

}  // namespace

// ------------------------------------------------------------------ Array

Array::~Array() {
  // An ArrayView has already set m_data to null in its own destructor, which runs first, so
  // borrowed memory is not released here.
  freeBuffer(m_data);
  m_data = nullptr;
}

void* Array::allocateData(Array* array) {
  if (!array || array->m_length < 1) return nullptr;
  // The product is formed in 64 bits: 536870912 elements of 8 bytes are 4294967296 bytes, which
  // would wrap to 0 in 32 bits.
  int64_t bytes = int64_t(array->m_length) * array->getElementSize();
  return allocateBuffer(bytes);
}

void Array::registerData(Array* array, void** field) {
  if (!array || !field || !*field) return;
  if (MemoryManager* heap = MemoryManager::processDataHeap()) heap->setOwner(*field, field);
}

// True means that no needed buffer is missing, not that elements exist. A negative length is
// logged and kept in m_length with a null buffer, so code that walks elements must treat any
// length below 1 as empty.
bool Array::construct(jint length) {
  m_length = length;
  m_data = nullptr;
  if (length < 0) {
    logPrintf("length of array should be >= 0");
    printStackTrace();
    return true;
  }
  if (length == 0) return true;
  m_data = allocateData(this);
  if (!m_data) {
    // An array must never claim elements it has no memory for.
    logPrintf("Array: no memory for %d elements of %d bytes", int(length), int(getElementSize()));
    m_length = 0;
    return false;
  }
  registerData(this, &m_data);
  return true;
}

// The class id goes to newObject before construct runs, because construct calls the virtual
// getElementSize and needs the finished header.
template <class A>
A* Array::createOf(jint length) {
  A* a = newObject<A>(A::kClassId);
  if (!a) return nullptr;
  // A refused array is left empty for the collector to free.
  return a->construct(length) ? a : nullptr;
}

// A null array raises the index exception here; elementAddress filters null out beforehand so that
// it is only reported.
bool Array::checkIndex(Array* array, jint index) {
  if (array && array->m_data && index >= 0 && index < array->m_length) return true;
  throwNew<java_lang_ArrayIndexOutOfBoundsException>();
  return false;
}

// Returns the raw 32 bits whatever the element type: a FloatArray element 1.0f reads as
// 0x3F800000. The memcpy avoids reading a float through an integer pointer.
jint Array::get32(Array* array, jint index) {
  void* p = elementAddress(array, index, 4);
  if (!p) return 0;
  jint v;
  memcpy(&v, p, 4);
  return v;
}

void Array::set32(Array* array, jint index, jint value) {
  if (void* p = elementAddress(array, index, 4)) memcpy(p, &value, 4);
}

// The value is sign-extended for every 2-byte class, so a CharArray unit 0xFFFF comes back as -1
// and a caller wanting a char must mask it.
jint Array::get16(Array* array, jint index) {
  void* p = elementAddress(array, index, 2);
  return p ? jint(*static_cast<jshort*>(p)) : 0;
}

// Only the low 16 bits are kept: 0x12345 stores 0x2345.
void Array::set16(Array* array, jint index, jint value) {
  if (void* p = elementAddress(array, index, 2)) *static_cast<uint16_t*>(p) = uint16_t(value);
}

jint Array::get8(Array* array, jint index) {
  void* p = elementAddress(array, index, 1);
  return p ? jint(*static_cast<jbyte*>(p)) : 0;
}

void Array::set8(Array* array, jint index, jint value) {
  if (void* p = elementAddress(array, index, 1)) *static_cast<uint8_t*>(p) = uint8_t(value);
}

// Arguments narrower than int arrive promoted to int, hence va_arg with int and the cast. With n
// at 0 the buffer pointer may be null but is not dereferenced.
Array* Array::setElements8(Array* array, jint count, ...) {
  jint n = literalCount(array, count, 1);
  if (n < 0) return nullptr;
  va_list ap;
  va_start(ap, count);
  auto* d = static_cast<uint8_t*>(array->m_data);
  for (jint i = 0; i < n; ++i) d[i] = uint8_t(va_arg(ap, int));
  va_end(ap);
  return array;
}

Array* Array::setElements16(Array* array, jint count, ...) {
  jint n = literalCount(array, count, 2);
  if (n < 0) return nullptr;
  va_list ap;
  va_start(ap, count);
  auto* d = static_cast<uint16_t*>(array->m_data);
  for (jint i = 0; i < n; ++i) d[i] = uint16_t(va_arg(ap, int));
  va_end(ap);
  return array;
}

Array* Array::setElements32(Array* array, jint count, ...) {
  jint n = literalCount(array, count, 4);
  if (n < 0) return nullptr;
  va_list ap;
  va_start(ap, count);
  auto* d = static_cast<char*>(array->m_data);
  for (jint i = 0; i < n; ++i) {
    jint v = va_arg(ap, int);
    memcpy(d + size_t(i) * 4, &v, 4);
  }
  va_end(ap);
  return array;
}

// count is in elements, so the caller passes twice as many ints.
Array* Array::setElements64(Array* array, jint count, ...) {
  jint n = literalCount(array, count, 8);
  if (n < 0) return nullptr;
  va_list ap;
  va_start(ap, count);
  auto* d = static_cast<char*>(array->m_data);
  for (jint i = 0; i < n; ++i) {
    // Two separate statements fix the reading order. The unsigned casts keep a negative low word
    // from spreading into the high half: low -1, high 2 gives 0x2FFFFFFFF.
    uint32_t low = uint32_t(va_arg(ap, int));
    uint32_t high = uint32_t(va_arg(ap, int));
    uint64_t v = (uint64_t(high) << 32) | low;
    memcpy(d + size_t(i) * 8, &v, 8);
  }
  va_end(ap);
  return array;
}

// Recursion peels one '[' and one size per level. For "[[I" with sizes 2 and 3, this gets "[I",
// remaining 1 and size 3, so descriptor[1] is 'I' and both elements become IntArrays of 3. An
// element that cannot be made does not stop the loop.
void Array::fillDimensions(Array* array, const char* descriptor, jint remaining, const jint* sizes) {
  if (!array || array->m_length <= 0 || remaining <= 0) return;
  auto* outer = static_cast<ObjectArray*>(array);
  for (jint i = 0; i < outer->m_length; ++i) {
    Array* element;
    if (remaining == 1) {
      element = createLeaf(descriptor[1], sizes[0]);
    } else {
      element = ObjectArray::create(0, sizes[0]);
      fillDimensions(element, descriptor + 1, remaining - 1, sizes + 1);
    }
    // The creation above may have moved the outer buffer: store through
    // m_data as it is now.
    outer->set(i, element);
  }
}

ObjectArray* createMultiArray(const char* descriptor, jint dimensions, const jint* sizes) {
  jint depth = 0;
  while (descriptor && descriptor[depth] == '[') ++depth;
  // Fewer sizes than brackets are allowed; the unsized inner levels stay null references.
  if (dimensions < 1 || dimensions > depth || !sizes) {
    logPrintf("multianewarray: %d dimensions for descriptor %s", int(dimensions),
              descriptor ? descriptor : "(null)");
    return nullptr;
  }
  ObjectArray* outer = ObjectArray::create(0, sizes[0]);
  if (outer) Array::fillDimensions(outer, descriptor + 1, dimensions - 1, sizes + 1);
  return outer;
}

// --------------------------------------------------------------- creators

ObjectArray* ObjectArray::create(jint, jint length) { return createOf<ObjectArray>(length); }
// The creators are defined here because the body of createOf is visible only in this source file.
BoolArray* BoolArray::create(jint length) { return createOf<BoolArray>(length); }
ByteArray* ByteArray::create(jint length) { return createOf<ByteArray>(length); }
CharArray* CharArray::create(jint length) { return createOf<CharArray>(length); }
ShortArray* ShortArray::create(jint length) { return createOf<ShortArray>(length); }
IntArray* IntArray::create(jint length) { return createOf<IntArray>(length); }
Long64Array* Long64Array::create(jint length) { return createOf<Long64Array>(length); }
FloatArray* FloatArray::create(jint length) { return createOf<FloatArray>(length); }
DoubleArray* DoubleArray::create(jint length) { return createOf<DoubleArray>(length); }

String* CharArray::toString() {
  // Counts up to the first zero unit: 'a', 'b', 0, 'c' gives 2. The units pointer is not used
  // after the factory call, which may move the buffer.
  jint count = 0;
  const jchar* units = elements();
  while (count < m_length && units && units[count] != 0) ++count;
  WideStringFactory f = g_wideStringFactory.load(std::memory_order_acquire);
  return f ? f(this, count) : nullptr;
}

void CharArray::setWideStringFactory(WideStringFactory factory) {
  // Release pairs with the acquire load in toString, so a thread that sees the factory also sees
  // what was written before it was installed.
  g_wideStringFactory.store(factory, std::memory_order_release);
}

// -------------------------------------------------------------- arraycopy

void arraycopy(Object* src, jint srcPos, Object* dst, jint dstPos, jint length) {
  if (isNullRef(src) || isNullRef(dst)) {
    throwNew<java_lang_NullPointerException>();
    return;
  }
  // Must come before the casts to Array, since any Object may be passed in.
  if (!isArrayClass(src->classId()) || !isArrayClass(dst->classId())) {
    throwNew<java_lang_ArrayStoreException>();
    return;
  }
  auto* s = static_cast<Array*>(src);
  auto* d = static_cast<Array*>(dst);
  jint size = s->getElementSize();
  // References may only go into reference arrays, and bytes must keep their
  // width.
  bool srcRefs = s->classId() == kClass_ObjectArray;
  bool dstRefs = d->classId() == kClass_ObjectArray;
  // Equal width is not enough: int words copied into an ObjectArray would be followed as
  // references by the collector. IntArray to FloatArray passes and copies bits without conversion.
  if (srcRefs != dstRefs || size != d->getElementSize()) {
    throwNew<java_lang_ArrayStoreException>();
    return;
  }
  // The sums are 64-bit so that position 2147483647 plus length 1 cannot wrap negative and pass. A
  // position equal to the array length is valid when length is 0.
  if (length < 0 || srcPos < 0 || dstPos < 0 || int64_t(srcPos) + length > s->m_length ||
      int64_t(dstPos) + length > d->m_length) {
    throwNew<java_lang_ArrayIndexOutOfBoundsException>();
    return;
  }
  // Leaves before memmove because an empty array has a null m_data.
  if (length == 0) return;
  // Overlapping ranges of one array copy as if through a temporary.
  memmove(static_cast<char*>(d->m_data) + size_t(dstPos) * size_t(size),
          static_cast<const char*>(s->m_data) + size_t(srcPos) * size_t(size),
          size_t(length) * size_t(size));
}
