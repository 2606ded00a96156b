/*
 * Checks property lookup, the static slots, the clocks, the memory figures and the forwarded array
 * copy of java_lang_System and java_lang_Runtime. The fixture builds a constant pool and hands the
 * static slots to the object manager as roots before a test runs. Statics are filled by clinit, so
 * the tests that need them call it first, and teardown empties them because they outlive a test.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "classlib/character.h"
#include "classlib/system.h"
#include "platform/clock.h"
#include "string_fixture.h"

namespace {

class SystemTest : public StringTest {
 protected:
  void SetUp() override {
    StringTest::SetUp();
    // Property lookup reads its key and value from pool slots 263 and 264, so the pool must be
    // longer than 264.
    makePool(270, {{263, "microedition.encoding"}, {264, "ISO-8859-1"}});
    jint count = 0;
    Object** const* roots = langStaticRoots(&count);
    // The roots are addresses of static slots, not of objects, so they can be set here while the
    // slots are still empty and clinit fills them later.
    app->m_objectManager->setStaticRoots(roots, count);
  }
  void TearDown() override {
    if (app && app->m_objectManager) app->m_objectManager->setStaticRoots(nullptr, 0);
    java_lang_System::clearStatics();
    java_lang_Runtime::clearStatics();
    StringTest::TearDown();
  }
};

TEST_F(SystemTest, PropertiesAnswerEveryKey) {
  java_lang_System::clinit();
  ASSERT_NE(java_lang_System::s_properties, nullptr);
  ASSERT_NE(java_lang_System::s_out, nullptr);
  EXPECT_EQ(java_lang_System::s_out->classId(), kClass_java_io_PrintStream);
  EXPECT_EQ(java_lang_System::s_err, java_lang_System::s_out);

  EXPECT_EQ(u(java_lang_System::getProperty(str("microedition.media.version"))), a("1.0"));
  // The pool's key (an equal String, not only the same object) gives the
  // pool's value itself.
  EXPECT_EQ(java_lang_System::getProperty(poolString(263)), poolString(264));
  EXPECT_EQ(java_lang_System::getProperty(str("microedition.encoding")), poolString(264));
  // A prefix of the media key is looked up in the table like any key.
  const char* absent[] = {"microedition.media", "microedition.media.version2", "", "MICROEDITION.ENCODING"};
  for (const char* key : absent) {
    SCOPED_TRACE(key);
    EXPECT_EQ(u(java_lang_System::getProperty(str(key))), a("PROPERTY VALUE EMPTY"));
  }
  // A null key logs a NullPointer but still returns the fallback text.
  EXPECT_EQ(u(java_lang_System::getProperty(nullptr)), a("PROPERTY VALUE EMPTY"));
  EXPECT_TRUE(log.contains("NullPointer"));
}

TEST_F(SystemTest, StaticsAreRootsAndAreEmptiedAtStart) {
  java_lang_System::clinit();
  java_lang_Runtime::clinit();
  Object* properties = java_lang_System::s_properties;
  Object* runtime = java_lang_Runtime::s_runtime;
  app->m_objectManager->gc(4);
  EXPECT_TRUE(app->m_objectManager->isRegistered(properties));
  EXPECT_TRUE(app->m_objectManager->isRegistered(runtime));
  EXPECT_EQ(java_lang_System::getProperty(str("microedition.encoding")), poolString(264));

  // The count is pinned, so adding or removing a static slot in the list means changing the 5 as
  // well.
  jint count = 0;
  Object** const* roots = langStaticRoots(&count);
  EXPECT_EQ(count, 5);
  bool listsCaseConverter = false;
  for (jint i = 0; i < count; ++i) listsCaseConverter |= roots[i] == &java_lang_Character::s_caseConverter;
  EXPECT_TRUE(listsCaseConverter);

  // Registering the classes again nulls what clinit stored, so clinit has to run once more before
  // the statics are used.
  registerStringClasses();
  EXPECT_EQ(java_lang_System::s_properties, nullptr);
  EXPECT_EQ(java_lang_Runtime::s_runtime, nullptr);
}

TEST_F(SystemTest, ClocksUseTheTickCountAndTheWallClock) {
  uint32_t before = plat::GetTickCount();
  jlong now = java_lang_System::currentTimeMillis();
  uint32_t after = plat::GetTickCount();
  // The 32-bit tick is widened without its sign: 0x80000000 gives 2147483648, not a negative time.
  EXPECT_EQ(uint64_t(now) >> 32, 0u) << "the high word is 0";
  EXPECT_GE(uint32_t(now) - before, 0u);
  // Unsigned subtraction survives a wrap of the counter: before 0xFFFFFFFE and now 1 give 3.
  EXPECT_LE(uint32_t(now) - before, after - before);

  jlong wall = currentWallClockMillis();
  jlong seconds = jlong(time(nullptr));
  EXPECT_EQ(wall % 1000, 0);
  // The wall clock has whole seconds and is read before time(), so the difference is 0, or 1000 if
  // a second turns over in between.
  EXPECT_LE(seconds * 1000 - wall, 2000);
  EXPECT_GE(seconds * 1000 - wall, 0);
}

TEST_F(SystemTest, RuntimeObjectAndMemoryFigures) {
  EXPECT_EQ(java_lang_Runtime::getRuntime(), nullptr);
  java_lang_Runtime::clinit();
  java_lang_Runtime* rt = java_lang_Runtime::getRuntime();
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(rt->classId(), kClass_java_lang_Runtime);
  // exit has to return to its caller here, or the checks below would never run.
  rt->exit(0);
  rt->gc();
  jlong total = java_lang_Runtime::totalMemory();
  jlong free = java_lang_Runtime::freeMemory();
  plat::MemoryStatus status;
  plat::GlobalMemoryStatus(&status);
  EXPECT_EQ(total, jlong(status.totalPhys));
  EXPECT_GT(total, 0);
  EXPECT_GT(free, 0);
  EXPECT_LE(free, total);
}

TEST_F(SystemTest, ArraycopyForwardsTheCheckedCopy) {
  IntArray* src = IntArray::create(3);
  IntArray* dst = IntArray::create(3);
  for (jint i = 0; i < 3; ++i) (*src)[i] = 10 + i;
  java_lang_System::arraycopy(src, 1, dst, 0, 2);
  EXPECT_EQ((*dst)[0], 11);
  EXPECT_EQ((*dst)[1], 12);
  // Two elements from index 2 would end at 4 in an array of 3, so the exception is left pending.
  java_lang_System::arraycopy(src, 2, dst, 0, 2);
  EXPECT_EQ(takePending(), kClass_java_lang_ArrayIndexOutOfBoundsException);
}

}  // namespace
