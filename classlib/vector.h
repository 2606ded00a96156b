// java_util_Vector (class id 71), the growable array of references, and
// java_util_Stack (class id 64), its last-in-first-out subclass.
//
// Layout after the object header: elementData (an ObjectArray whose length
// is the capacity; the one reference field), elementCount (slots in use, at
// 0..elementCount-1) and capacityIncrement (the growth step; 0 or less
// doubles). Slots at elementCount and above are always null.
//
// Growth takes elementData.length + capacityIncrement (or twice the length)
// and at least the size needed: a default Vector grows 10, 20, 40; one of
// capacity 0 grows 1, 2, 4; Vector(4, 3) grows 4, 7, 10.
//
// The operations marked synchronized hold the Vector's monitor for their
// whole body and leave it on every way out. Errors are pending exceptions
// and leave the Vector unchanged: bad indices raise
// java_lang_ArrayIndexOutOfBoundsException (pool string 260 + index),
// negative ones included, so nothing is ever read or written outside
// elementData. A growth that cannot get memory is logged and the operation
// changes nothing.
//
// The element buffer lives in the data heap and can move at any
// allocation: elements are always read through elementData afresh, and the
// bulk moves and clears work on the raw slots only between an allocation
// and the next one (or the next wait).
#pragma once
#include "runtime/array.h"
#include "runtime/object.h"

class java_util_Vector : public Object {
 public:
  static constexpr jint kClassId = kClass_java_util_Vector;
  static constexpr jint kDefaultCapacity = 10;

  virtual jint size();                      // slot 6
  virtual jboolean isEmpty();               // slot 7
  virtual jboolean contains(Object* elem);  // slot 8: indexOfFrom(elem, 0) >= 0
  virtual void removeAllElements();         // slot 9, synchronized

  ObjectArray* m_elementData;
  jint m_elementCount;
  jint m_capacityIncrement;

  static Object* initHeader(void* block);

  // ------------------------------------------------------- construction
  // A negative capacity raises java_lang_IllegalArgumentException with pool
  // string 215 and leaves a Vector of capacity 0.
  void initWithCapacityAndIncrement(jint initialCapacity, jint capacityIncrement);
  void initWithCapacity(jint initialCapacity);  // increment 0
  void init();                                  // capacity 10, increment 0
  // Capacity v.size(), then each of v's elements in order.
  void initFromVector(java_util_Vector* v);

  // ------------------------------------------------------------ queries
  jint capacity();
  jint indexOf(Object* elem);
  // Synchronized. The first i in [index, elementCount) whose slot matches:
  // both null, or elem.equals(slot). -1 when none. A negative index raises
  // java_lang_ArrayIndexOutOfBoundsException.
  jint indexOfFrom(Object* elem, jint index);
  jint lastIndexOf(Object* elem);
  // Synchronized. index >= elementCount raises
  // java_lang_IndexOutOfBoundsException whose message is the decimal index;
  // else the highest matching i <= index, or -1.
  jint lastIndexOfFrom(Object* elem, jint index);
  Object* elementAt(jint index);  // synchronized
  // Synchronized; null when empty.
  Object* firstElement();
  Object* lastElement();
  // Synchronized. Copies the elements into anArray at the same indices,
  // the last one first. A null array is logged; an array shorter than
  // elementCount raises java_lang_ArrayIndexOutOfBoundsException and
  // receives nothing; an array that cannot hold references raises
  // java_lang_ArrayStoreException.
  void copyInto(ObjectArray* anArray);

  // ------------------------------------------- changes (all synchronized)
  void addElement(Object* obj);
  // index 0..elementCount; elementCount appends.
  void insertElementAt(Object* obj, jint index);
  void setElementAt(Object* obj, jint index);
  void removeElementAt(jint index);
  jboolean removeElement(Object* obj);
  // A newSize above both elementCount and the capacity grows the Vector
  // (by the growth step, or to newSize when that is more); else the slots
  // [newSize, elementCount) are cleared. A negative size raises
  // java_lang_ArrayIndexOutOfBoundsException.
  void setSize(jint newSize);
  void ensureCapacity(jint minCapacity);
  void trimToSize();

  // The growth step, with the monitor held: false (logged, nothing
  // changed) when the new array cannot be had.
  bool ensureCapacityHelper(jint minCapacity);

 protected:
  // Element i (the caller checked it).
  Object* slot(jint i) const { return m_elementData->get(i); }
  // Whether elem matches the element at i, as the searches compare.
  bool matches(Object* elem, jint i);
};

class java_util_Stack : public java_util_Vector {
 public:
  static constexpr jint kClassId = kClass_java_util_Stack;

  void init();  // Vector(): capacity 10, doubling
  Object* push(Object* item);
  // Synchronized. The top element; an empty Stack raises
  // java_util_EmptyStackException.
  Object* peek();
  // Synchronized. Removes and returns the top element (as peek raises).
  Object* pop();
  jboolean empty();
  // Synchronized. 1 for the top element, counting down; -1 when absent.
  jint search(Object* o);

  // Twins of the Vector operations under one more monitor entry.
  void addElementSynchronized(Object* obj);
  void setElementAtSynchronized(Object* obj, jint index);
  jboolean removeElementSynchronized(Object* obj);
  Object* elementAtForward(jint index);
};
