/*
 * Checks the exception classes against the class table: their superclass links, creation by class
 * id, the message each constructor body stores, and which handler rows catch them.
 * THROWABLE_CLASSES is expanded into kEntries, so the family tests cover each row of that list.
 * Exceptions here are a pending object rather than C++ throws, so tests read it with
 * getPendingException and clear it between cases. The constant pool and the index message factory
 * are registered globally, and teardown removes both.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>

#include "classlib/throwable.h"
#include "runtime/array.h"
#include "runtime/class_table.h"
#include "runtime/constant_pool.h"
#include "runtime/exceptions.h"
#include "runtime/runtime_fixture.h"

namespace {

class ThrowableTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    clearPendingException();
  }
  void TearDown() override {
    clearPendingException();
    // The registration holds the address of m_pool, a field of this fixture, so it must be dropped
    // before the fixture object is destroyed.
    registerConstantPool(nullptr);
    setIndexMessageFactory(nullptr);
    RuntimeTest::TearDown();
  }
  // A pool of n distinct String-class objects.
  void makePool(jint n) {
    m_pool = ObjectArray::create(0, n);
    ASSERT_NE(m_pool, nullptr);
    // The entries carry the String class id but are bare Objects without text. That is enough for
    // tests that compare messages by address.
    for (jint i = 0; i < n; ++i) m_pool->set(i, newObject<Object>(kClass_String));
    registerConstantPool(&m_pool);
  }
  // Use the result for pointer comparison only, since no real String lies behind it.
  String* poolString(jint i) const { return reinterpret_cast<String*>(m_pool->get(i)); }
  ObjectArray* m_pool = nullptr;
};

// One row per subclass, taken from the macro list. Throwable itself has no row, so tests that need
// it add it separately.
struct Entry {
  const char* name;
  jint classId;
  jint superclassId;
  bool messageCtor;
  bool headerInit;
};

// #Name turns the class name into the string compared with the descriptor, the 1 flags become
// bools, and Extra is ignored.
#define THROWABLE_ENTRY(Name, Super, Msg, Hdr, Extra) {#Name, Name::kClassId, Super::kClassId, Msg == 1, Hdr == 1},
const Entry kEntries[] = {THROWABLE_CLASSES(THROWABLE_ENTRY)};
#undef THROWABLE_ENTRY

// Makes e pending and looks it up in a table with one real row followed by a zero row; a result of
// 0 means that row took it. The pending exception is cleared so that calls don't affect each
// other.
bool catches(jint rowClass, java_lang_Throwable* e) {
  const ExceptionHandlerEntry table[] = {{rowClass, 0, 1}, {0, 0, 0}};
  throwException(e);
  checkPendingException(0);
  jint h = findExceptionHandler(table);
  clearPendingException();
  return h == 0;
}

}  // namespace

TEST_F(ThrowableTest, FamilyMatchesTheClassTable) {
  // 25 rows plus Throwable make 26. The set of ids must reach the same size, which would fail if
  // two classes shared an id.
  ASSERT_EQ(std::size(kEntries) + 1, 26u) << "Throwable and its 25 subclasses";
  std::set<jint> ids = {kClass_java_lang_Throwable};
  for (const Entry& e : kEntries) {
    SCOPED_TRACE(e.name);
    ids.insert(e.classId);
    const ClassDescriptor* d = getClassDescriptor(e.classId);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->m_name, e.name);
    // The superclass named in the macro list must agree with the one in the class table, because
    // handler matching walks the table.
    EXPECT_EQ(d->m_superclassId, e.superclassId);
    EXPECT_EQ(isSubclassOf(d, getClassDescriptor(kClass_java_lang_Throwable)), 1);
  }
  EXPECT_EQ(ids.size(), 26u);
  EXPECT_EQ(kSuperclassIds[kClass_java_lang_Throwable], kClass_Object);
  // Only these three have no message constructor.
  std::set<std::string> noMessage;
  for (const Entry& e : kEntries)
    if (!e.messageCtor) noMessage.insert(e.name);
  EXPECT_EQ(noMessage, (std::set<std::string>{"java_util_EmptyStackException", "java_io_UTFDataFormatException",
                                               "java_io_EOFException"}));
}

TEST_F(ThrowableTest, HeaderInitialisersMakeExactlyTheirClasses) {
  registerThrowableClasses();
  std::set<jint> created;
  for (const Entry& e : kEntries) {
    SCOPED_TRACE(e.name);
    Object* obj = newInstanceByClassId(e.classId);
    // Classes without a header initialiser can't be made by id, so the result is null rather than
    // a partly set up object.
    if (!e.headerInit) {
      EXPECT_EQ(obj, nullptr);
      continue;
    }
    ASSERT_NE(obj, nullptr);
    created.insert(e.classId);
    // The class id sits in the low bits under a fixed upper part: id 20 gives 0x01010014.
    EXPECT_EQ(obj->headerWord(), 0x01010000u | uint32_t(e.classId));
    auto* t = static_cast<java_lang_Throwable*>(obj);
    EXPECT_EQ(t->m_message, nullptr);
    EXPECT_EQ(t->m_stackTrace, nullptr);
  }
  // Spelling out the ids catches a flag changed in the macro list, which the loop alone would
  // simply follow.
  EXPECT_EQ(created, (std::set<jint>{20, 25, 27, 35, 37, 38, 39, 44, 45, 48, 56, 62, 104, 111, 112, 113}));
  EXPECT_EQ(newInstanceByClassId(kClass_java_lang_Throwable), nullptr);
}

TEST_F(ThrowableTest, ConstructorBodies) {
  // Slot 1 is the default message and slot 2 the explicit one, so the two cases can't be confused.
  makePool(3);
  auto* npe = newObject<java_lang_NullPointerException>(kClass_java_lang_NullPointerException);
  ASSERT_NE(npe, nullptr);
  npe->m_stackTrace = reinterpret_cast<String*>(npe);  // stale values are cleared
  npe->init();
  EXPECT_EQ(npe->m_message, poolString(1)) << "the no-argument body takes pool string 1";
  EXPECT_EQ(npe->m_stackTrace, nullptr);
  // toString returns the message object itself, with no class name in front.
  EXPECT_EQ(npe->toString(), poolString(1));
  EXPECT_EQ(npe->getMessage(), poolString(1));

  // The two reference fields are the class's layout for the collector.
  const ClassDescriptor* d = getClassDescriptor(kClass_java_lang_NullPointerException);
  // Offsets are counted from the start of the object. Moving or adding a reference field means
  // updating the descriptor too, or the collector would follow the wrong slots.
  ASSERT_EQ(d->m_referenceCount, 2);
  EXPECT_EQ(d->m_referenceOffsets[0], jint(reinterpret_cast<char*>(&npe->m_message) - reinterpret_cast<char*>(npe)));
  EXPECT_EQ(d->m_referenceOffsets[1],
            jint(reinterpret_cast<char*>(&npe->m_stackTrace) - reinterpret_cast<char*>(npe)));

  auto* iae = newThrowable<java_lang_IllegalArgumentException>(poolString(2));
  ASSERT_NE(iae, nullptr);
  EXPECT_EQ(iae->toString(), poolString(2));
  auto* none = newThrowable<java_lang_IllegalArgumentException>(nullptr);
  EXPECT_EQ(none->toString(), nullptr) << "a null message stays null";

  auto* base = newObject<java_lang_Throwable>(kClass_java_lang_Throwable);
  base->initFields();
  EXPECT_EQ(base->m_message, nullptr);
  EXPECT_EQ(getClassDescriptor(kClass_java_lang_Throwable)->m_referenceCount, 2);

  // Without a pool the message is null and the lookup is logged.
  registerConstantPool(nullptr);
  LogCapture log;
  auto* eof = newThrowable<java_io_EOFException>();
  EXPECT_EQ(eof->m_message, nullptr);
  EXPECT_TRUE(log.contains("NullPointer"));
}

TEST_F(ThrowableTest, IndexConstructorBuildsItsMessage) {
  // The index constructor reads slot 260, so 261 entries is the smallest pool that holds it.
  makePool(261);
  auto* e = newObject<java_lang_ArrayIndexOutOfBoundsException>(kClass_java_lang_ArrayIndexOutOfBoundsException);
  setIndexMessageFactory(nullptr);
  e->initWithIndex(7);
  EXPECT_EQ(e->m_message, nullptr) << "no message factory installed";

  // Static because the factory is a lambda without captures and so can't reach ordinary locals.
  static String* s_prefix;
  static jint s_index;
  setIndexMessageFactory([](String* prefix, jint index) {
    s_prefix = prefix;
    s_index = index;
    return prefix;
  });
  // The index is passed on unchanged even when negative. The stub returns its prefix, so finding
  // slot 260 in m_message shows that the factory's result is what gets stored.
  e->initWithIndex(-4);
  EXPECT_EQ(s_prefix, poolString(260));
  EXPECT_EQ(s_index, -4);
  EXPECT_EQ(e->m_message, poolString(260));
  EXPECT_EQ(e->m_stackTrace, nullptr);
}

TEST_F(ThrowableTest, ThrowNewRaisesWithTheTrace) {
  makePool(2);
  // throwNew creates the object and leaves it pending, then returns true; control carries on at
  // the next line.
  EXPECT_TRUE(throwNew<java_util_EmptyStackException>());
  java_lang_Throwable* e = getPendingException();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->classId(), kClass_java_util_EmptyStackException);
  EXPECT_EQ(e->m_message, poolString(1));
  clearPendingException();
  // Slot 0 differs from the default in slot 1, so the check proves that the given message was
  // used.
  EXPECT_TRUE(throwNew<java_lang_IllegalStateException>(poolString(0)));
  EXPECT_EQ(getPendingException()->m_message, poolString(0));
}

// No pool is made here, since matching depends on the class alone and not on the message.
TEST_F(ThrowableTest, HandlersFollowTheHierarchy) {
  auto* eof = newThrowable<java_io_EOFException>();
  auto* io = newThrowable<java_io_IOException>();
  auto* aioobe = newThrowable<java_lang_ArrayIndexOutOfBoundsException>();
  EXPECT_TRUE(catches(kClass_java_lang_Exception, eof)) << "chain 20, 22, 35";
  EXPECT_TRUE(catches(kClass_java_io_IOException, eof));
  EXPECT_TRUE(catches(kClass_java_lang_Throwable, eof));
  // IOException and RuntimeException are separate branches below Exception, so neither catches the
  // other.
  EXPECT_FALSE(catches(kClass_java_lang_RuntimeException, io));
  EXPECT_FALSE(catches(kClass_java_io_EOFException, io)) << "a superclass is not caught by a subclass row";
  EXPECT_TRUE(catches(kClass_java_lang_IndexOutOfBoundsException, aioobe));
  EXPECT_TRUE(catches(kClass_java_lang_RuntimeException, aioobe));
  EXPECT_FALSE(catches(kClass_java_lang_Error, aioobe));

  // Classes that are never created still answer the superclass walk.
  struct Walk {
    jint from, to, result;
  };
  // Both ends of a walk are descriptors from the class table, so no object is needed. The rows
  // with result 0 cross between branches, such as Error to Exception, which meet only at
  // Throwable.
  const Walk walks[] = {
      {kClass_javax_microedition_rms_RecordStoreNotOpenException, kClass_javax_microedition_rms_RecordStoreException, 1},
      {kClass_javax_microedition_rms_RecordStoreNotOpenException, kClass_java_lang_Exception, 1},
      {kClass_javax_microedition_media_MediaException, kClass_java_lang_Throwable, 1},
      {kClass_javax_microedition_media_MediaException, kClass_java_lang_RuntimeException, 0},
      {kClass_javax_microedition_io_ConnectionNotFoundException, kClass_java_io_IOException, 1},
      {kClass_java_lang_Error, kClass_java_lang_Exception, 0},
  };
  for (const Walk& w : walks)
    EXPECT_EQ(isSubclassOf(getClassDescriptor(w.from), getClassDescriptor(w.to)), w.result) << w.from << " -> " << w.to;
}
