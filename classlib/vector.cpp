/*
 * Keeps a growable list of references in an ObjectArray plus a count, and builds a last-in,
 * first-out stack on its end. Additions grow the buffer through ensureCapacityHelper, which puts a
 * larger copy in its place; removals close the gap and null the freed slot, so slots past the
 * count hold no stale references. Searches go through matches, which may run a program's equals
 * and so may leave an exception pending. Operations that change the list hold the object's
 * monitor, and they call one another while holding it, so it must be re-entrant.
 */
#include "classlib/vector.h"

#include <cstdint>
#include <cstring>

#include "classlib/string.h"
#include "classlib/throwable.h"
#include "platform/log.h"
#include "runtime/constant_pool.h"
#include "runtime/object_manager.h"
#include "runtime/translated.h"

namespace {

// A vector whose buffer could not be allocated thus has capacity 0, and the next addition tries to
// allocate again.
jint lengthOf(const ObjectArray* a) { return a ? a->m_length : 0; }

// Moves count slots between arrays (or within one) whose ranges the caller
// checked, as System.arraycopy does. Nothing in here allocates or waits,
// so no compaction moves a buffer under the copy.
void moveSlots(ObjectArray* src, jint srcPos, ObjectArray* dst, jint dstPos, jint count) {
  // Also protects a null src: growing a vector that has no buffer comes here with count 0.
  if (count <= 0) return;
  // Has to be memmove, since insertion and removal shift slots within one array and the ranges
  // overlap.
  memmove(dst->elements() + dstPos, src->elements() + srcPos, size_t(count) * sizeof(uint32_t));
}

// Clears the slots [from, to) (from < to checked by the loop).
void clearSlots(ObjectArray* a, jint from, jint to) {
  // Returns before touching a, which is null when the vector has no buffer; its count is 0 then.
  if (from >= to) return;
  for (jint i = from; i < to; ++i) a->set(i, nullptr);
}

}  // namespace

Object* java_util_Vector::initHeader(void* block) { return constructObject<java_util_Vector>(block, kClassId); }

// --------------------------------------------------------- construction

void java_util_Vector::initWithCapacityAndIncrement(jint initialCapacity, jint capacityIncrement) {
  registerFields(this, &m_elementData);
  // The fields are set before the capacity is tested, so a refused capacity still leaves a valid
  // empty vector.
  m_elementData = nullptr;
  m_elementCount = 0;
  m_capacityIncrement = 0;
  if (initialCapacity < 0) {
    throwNew<java_lang_IllegalArgumentException>(getStringConstant(215));
    return;
  }
  ObjectArray* data = ObjectArray::create(0, initialCapacity);
  if (!data) logPrintf("java_util_Vector: no memory for %d slots", int(initialCapacity));
  m_elementData = data;
  m_capacityIncrement = capacityIncrement;
}

void java_util_Vector::initWithCapacity(jint initialCapacity) { initWithCapacityAndIncrement(initialCapacity, 0); }

void java_util_Vector::init() { initWithCapacityAndIncrement(kDefaultCapacity, 0); }

void java_util_Vector::initFromVector(java_util_Vector* v) {
  if (!nullCheck(v)) {
    // Leaves a usable empty vector even though the argument was null.
    init();
    return;
  }
  initWithCapacityAndIncrement(v->size(), 0);
  CHECK_PENDING(1);
  // An exception from elementAt ends the copy, and the elements added so far stay.
  for (jint i = 0; i < v->size(); ++i) {
    Object* e = v->elementAt(i);
    CHECK_PENDING(2);
    addElement(e);
  }
}

// --------------------------------------------------------------- queries

jint java_util_Vector::size() { return m_elementCount; }

jboolean java_util_Vector::isEmpty() { return m_elementCount == 0; }

jint java_util_Vector::capacity() { return lengthOf(m_elementData); }

jboolean java_util_Vector::contains(Object* elem) { return indexOfFrom(elem, 0) >= 0; }

jint java_util_Vector::indexOf(Object* elem) { return indexOfFrom(elem, 0); }

bool java_util_Vector::matches(Object* elem, jint i) {
  Object* s = slot(i);
  // A null elem must not be called on, so it matches a null slot directly.
  if (isNullRef(elem)) return s == nullptr;
  return elem->equals(s) != 0;
}

jint java_util_Vector::indexOfFrom(Object* elem, jint index) {
  MonitorGuard guard(this);
  if (index < 0) {
    throwArrayIndexOutOfBounds(index);
    return -1;
  }
  for (jint i = index; i < m_elementCount; ++i) {
    bool found = matches(elem, i);
    // Tested before found is used, because the answer of an equals that raised means nothing.
    CHECK_PENDING(1, -1);
    if (found) return i;
  }
  return -1;
}

jint java_util_Vector::lastIndexOf(Object* elem) { return lastIndexOfFrom(elem, m_elementCount - 1); }

jint java_util_Vector::lastIndexOfFrom(Object* elem, jint index) {
  MonitorGuard guard(this);
  // An index of -1 passes and skips the loop, which is how lastIndexOf gets -1 from an empty
  // vector.
  if (index >= m_elementCount) {
    throwNew<java_lang_IndexOutOfBoundsException>(String::valueOfInt(index));
    return -1;
  }
  for (jint i = index; i >= 0; --i) {
    bool found = matches(elem, i);
    CHECK_PENDING(1, -1);
    if (found) return i;
  }
  return -1;
}

Object* java_util_Vector::elementAt(jint index) {
  MonitorGuard guard(this);
  if (index < 0 || index >= m_elementCount) {
    throwArrayIndexOutOfBounds(index);
    return nullptr;
  }
  return slot(index);
}

// Both read the element while they hold the monitor, so that a removal on
// another thread cannot slip in between the test and the read.
Object* java_util_Vector::firstElement() {
  MonitorGuard guard(this);
  return m_elementCount == 0 ? nullptr : slot(0);
}

Object* java_util_Vector::lastElement() {
  MonitorGuard guard(this);
  return m_elementCount == 0 ? nullptr : slot(m_elementCount - 1);
}

void java_util_Vector::copyInto(ObjectArray* anArray) {
  MonitorGuard guard(this);
  if (!nullCheck(anArray)) return;
  if (anArray->classId() != kClass_ObjectArray) {
    throwNew<java_lang_ArrayStoreException>();
    return;
  }
  // Checked in full before the first store, so a target that is too short is left unchanged. Slots
  // of a longer target past the count keep their contents.
  if (anArray->m_length < m_elementCount || (m_elementCount > 0 && !anArray->m_data)) {
    // The copy starts at the last index, which is the first one that does
    // not fit.
    throwArrayIndexOutOfBounds(m_elementCount - 1);
    return;
  }
  for (jint i = m_elementCount - 1; i >= 0; --i) anArray->set(i, slot(i));
}

// --------------------------------------------------------------- changes

bool java_util_Vector::ensureCapacityHelper(jint minCapacity) {
  jint oldCapacity = capacity();
  // Computed in 64 bits so that doubling cannot overflow before the cap. From capacity 10 with
  // increment 0 the result is 20, with increment 3 it is 13; if 50 slots are asked for, it is 50.
  int64_t newCapacity = m_capacityIncrement > 0 ? int64_t(oldCapacity) + m_capacityIncrement : 2 * int64_t(oldCapacity);
  if (newCapacity < minCapacity) newCapacity = minCapacity;
  if (newCapacity > INT32_MAX) newCapacity = INT32_MAX;
  ObjectArray* grown = ObjectArray::create(0, jint(newCapacity));
  if (!grown) {
    logPrintf("java_util_Vector: no memory for %d slots", int(newCapacity));
    return false;
  }
  moveSlots(m_elementData, 0, grown, 0, m_elementCount);
  // Replaced after the copy, so a failed allocation above leaves the old buffer and its elements
  // in place.
  m_elementData = grown;
  return true;
}

void java_util_Vector::addElement(Object* obj) {
  MonitorGuard guard(this);
  // When the buffer cannot grow, the element is not added, the count stays and this method raises
  // nothing itself.
  if (int64_t(m_elementCount) + 1 > capacity() && !ensureCapacityHelper(m_elementCount + 1)) return;
  m_elementData->set(m_elementCount, obj);
  ++m_elementCount;
}

void java_util_Vector::insertElementAt(Object* obj, jint index) {
  MonitorGuard guard(this);
  if (index < 0 || index > m_elementCount) {
    throwArrayIndexOutOfBounds(index);
    return;
  }
  if (int64_t(m_elementCount) + 1 > capacity() && !ensureCapacityHelper(m_elementCount + 1)) return;
  // The buffer must have room for one more slot by now. With 5 elements and index 2, slots 2 to 4
  // move to 3 to 5, and slot 2 is then overwritten. An index equal to the count moves nothing and
  // appends.
  moveSlots(m_elementData, index, m_elementData, index + 1, m_elementCount - index);
  m_elementData->set(index, obj);
  ++m_elementCount;
}

void java_util_Vector::setElementAt(Object* obj, jint index) {
  MonitorGuard guard(this);
  if (index < 0 || index >= m_elementCount) {
    throwArrayIndexOutOfBounds(index);
    return;
  }
  m_elementData->set(index, obj);
}

void java_util_Vector::removeElementAt(jint index) {
  MonitorGuard guard(this);
  if (index < 0 || index >= m_elementCount) {
    throwArrayIndexOutOfBounds(index);
    return;
  }
  // With 5 elements and index 1, after is 3: slots 2 to 4 move to 1 to 3, the count becomes 4 and
  // slot 4, now a duplicate, is nulled so that it keeps no object alive.
  jint after = m_elementCount - index - 1;
  moveSlots(m_elementData, index + 1, m_elementData, index, after);
  --m_elementCount;
  m_elementData->set(m_elementCount, nullptr);
}

jboolean java_util_Vector::removeElement(Object* obj) {
  MonitorGuard guard(this);
  // The monitor is held from the search to the removal, so another thread cannot shift the element
  // found.
  jint i = indexOfFrom(obj, 0);
  CHECK_PENDING(1, 0);
  if (i < 0) return 0;
  removeElementAt(i);
  return 1;
}

void java_util_Vector::removeAllElements() {
  MonitorGuard guard(this);
  // The buffer is kept, so the capacity does not change.
  clearSlots(m_elementData, 0, m_elementCount);
  m_elementCount = 0;
}

void java_util_Vector::setSize(jint newSize) {
  MonitorGuard guard(this);
  if (newSize < 0) {
    throwArrayIndexOutOfBounds(newSize);
    return;
  }
  if (newSize > m_elementCount && newSize > capacity()) {
    if (!ensureCapacityHelper(newSize)) return;
  } else {
    // Shrinking from 5 to 3 clears slots 3 and 4. Growing within the capacity gives an empty
    // range, as the slots past the count were nulled on removal.
    clearSlots(m_elementData, newSize, m_elementCount);
  }
  m_elementCount = newSize;
}

void java_util_Vector::ensureCapacity(jint minCapacity) {
  MonitorGuard guard(this);
  if (capacity() < minCapacity) ensureCapacityHelper(minCapacity);
}

void java_util_Vector::trimToSize() {
  MonitorGuard guard(this);
  if (m_elementCount >= capacity()) return;
  // May be an array of length 0; the next addition then gets 1 slot, because doubling 0 falls
  // below the minimum asked for.
  ObjectArray* trimmed = ObjectArray::create(0, m_elementCount);
  if (!trimmed) {
    logPrintf("java_util_Vector: no memory for %d slots", int(m_elementCount));
    return;
  }
  moveSlots(m_elementData, 0, trimmed, 0, m_elementCount);
  m_elementData = trimmed;
}

// ----------------------------------------------------------------- Stack

void java_util_Stack::init() { java_util_Vector::init(); }

Object* java_util_Stack::push(Object* item) {
  // The top of the stack is the vector's last element.
  addElement(item);
  return item;
}

Object* java_util_Stack::peek() {
  MonitorGuard guard(this);
  jint len = size();
  if (len == 0) {
    throwNew<java_util_EmptyStackException>();
    return nullptr;
  }
  return elementAt(len - 1);
}

Object* java_util_Stack::pop() {
  MonitorGuard guard(this);
  jint len = size();
  Object* obj = peek();
  // On an empty stack peek has raised; without this test removeElementAt would be called with -1.
  CHECK_PENDING(1, nullptr);
  removeElementAt(len - 1);
  return obj;
}

jboolean java_util_Stack::empty() { return size() == 0; }

jint java_util_Stack::search(Object* o) {
  MonitorGuard guard(this);
  jint i = lastIndexOf(o);
  CHECK_PENDING(1, -1);
  // Distance from the top, counted from 1: in a stack of 4, index 3 gives 1 and index 0 gives 4.
  // Searching from the end finds the match nearest the top.
  return i >= 0 ? size() - i : -1;
}

void java_util_Stack::addElementSynchronized(Object* obj) {
  // addElement enters the same monitor again, as do the methods called by the next two forwarders.
  MonitorGuard guard(this);
  addElement(obj);
}

void java_util_Stack::setElementAtSynchronized(Object* obj, jint index) {
  MonitorGuard guard(this);
  setElementAt(obj, index);
}

jboolean java_util_Stack::removeElementSynchronized(Object* obj) {
  MonitorGuard guard(this);
  return removeElement(obj);
}

Object* java_util_Stack::elementAtForward(jint index) { return elementAt(index); }
