/*
 * Tests how pending exceptions are raised, matched to handler rows, passed to callers and kept
 * apart per thread, and how native C++ throws behave beside them. A throw stores the exception in
 * the current thread's state, a check records the position reached, and a search compares that
 * position and the exception's class with a handler table. The small functions shaped like
 * translated methods run these steps through a frame or a macro, and the tests read the outcome
 * from return values, flags and the pending slot. Pending exceptions, monitor hooks and the string
 * factory outlive a single call, so tests reset them between steps.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "classlib/throwable.h"
#include "runtime/application.h"
#include "runtime/exceptions.h"
#include "runtime/interfaces.h"
#include "runtime/thread_state.h"
#include "runtime/translated.h"
#include "runtime_fixture.h"

namespace {

// Stands in for the string classes: every made String is a plain object of
// the String class id whose text is remembered here.
class FakeStrings {
 public:
  // The map is static because the factory is a plain static function with no object to reach. Two
  // instances alive at once would therefore share and clear each other's texts.
  FakeStrings() {
    s_texts.clear();
    Object::setStringFactory(&make);
  }
  // Uninstalling the factory first means no String can be recorded after the map is emptied. The
  // keys are raw object addresses, so keeping them would let a later object at the same address
  // show an old text.
  ~FakeStrings() {
    Object::setStringFactory(nullptr);
    s_texts.clear();
  }
  // Looks the pointer up by address and never dereferences it, so null or a foreign pointer gives
  // the marker text.
  static std::string text(const String* s) {
    auto it = s_texts.find(s);
    return it == s_texts.end() ? "<not a made string>" : it->second;
  }

 private:
  // The result is really an Object carrying the String class id, so it serves for identity and
  // class checks, while its text can be read only through text(). A failed allocation returns null
  // and records nothing.
  static String* make(const char* t) {
    Object* o = newObject<Object>(kClass_String);
    if (!o) return nullptr;
    auto* s = reinterpret_cast<String*>(o);
    s_texts[s] = t;
    return s;
  }
  static inline std::map<const String*, std::string> s_texts;
};

class ExceptionsTest : public RuntimeTest {
 protected:
  // The base set-up runs first, so an exception or log line it leaves behind is cleared before the
  // test body starts.
  void SetUp() override {
    RuntimeTest::SetUp();
    clearPendingException();
    log.clear();  // only what the test itself logs
  }
  // Hooks and the pending exception are dropped before the base tears down, so neither reaches the
  // next test, even when an assertion ended this one early.
  void TearDown() override {
    clearPendingException();
    setMonitorHooks(nullptr, nullptr);
    RuntimeTest::TearDown();
  }
  LogCapture log;
};

// Each row holds a class id, a first position and an end position; the all-zero row ends the
// table. An EOFException at position 2 selects row 0, at 3 only row 1 still covers it, and at 5 no
// row does.
const ExceptionHandlerEntry kIoThenAny[] = {
    {kClass_java_io_IOException, 0, 3},
    {kClass_java_lang_Exception, 0, 5},
    {0, 0, 0},
};

// An exception class that also implements Runnable (answers slot 5).
class RunnableException : public java_lang_Exception, public java_lang_Runnable {
 public:
  void run() override {}
  // The cast moves the pointer to the Runnable base, which lies at a different address from the
  // exception base. Returning plain this as void* would make callers use the wrong virtual table.
  void* getInterface(jint id) override {
    return id == kClass_java_lang_Runnable ? static_cast<java_lang_Runnable*>(this) : nullptr;
  }
};

// The throw comes first because the check stores the position only while something is pending.
// Returns 1 in that case.
jint raiseAt(jint position, java_lang_Throwable* e) {
  throwException(e);
  return checkPendingException(position);
}

// A callee that raises java_io_EOFException when asked to, else gives 5.
jint readValue(bool raise) {
  if (raise) {
    throwNew<java_io_EOFException>();
    // This 0 is only a filler; callers must check for a pending exception before using it.
    return 0;
  }
  return 5;
}

// Shaped like a translated method: the call at position 2 is covered by the
// handler table's row 0. The handler stores what it found on the stack.
jint translatedMethod(bool raise, const ExceptionHandlerEntry* table, Object** caught, jint* depthInHandler) {
  Frame<3> s;
  // The 1 lies below the call's result, as an operand would in the middle of an expression.
  // Without a throw the sum is 5 + 1 = 6; with one, the handler must not find this value on its
  // stack.
  s.pushInt(1);
  s.pushInt(readValue(raise));
  // The result is a row index, kNothingPending, or a value for no matching row. In the last case
  // the default branch returns 0 and leaves the exception pending for the caller.
  switch (catchPending(s, 2, table)) {
    case kNothingPending: break;
    case 0: goto handler0;
    default: return 0;
  }
  return s.popInt() + s.popInt();
// The depth is read before the pop, since popping the exception would lower it.
handler0:
  *depthInHandler = s.depth();
  *caught = s.popRef();
  return -1;
}

jint methodWithoutHandlers(bool raise, bool* reachedEnd) {
  jint v = readValue(raise);
  // The first argument is the position, the second the value to return when something is pending.
  // That early return skips the flag below, which is how the tests see it.
  CHECK_PENDING(0, 0);
  *reachedEnd = true;
  return v;
}

void voidMethodWithoutHandlers(bool raise, bool* reachedEnd) {
  readValue(raise);
  CHECK_PENDING(0);
  *reachedEnd = true;
}

}  // namespace

TEST_F(ExceptionsTest, HandlerRowsSelectByPositionAndClass) {
  auto* eof = newThrowable<java_io_EOFException>();
  ASSERT_NE(eof, nullptr);
  struct Case {
    jint position;
    jint handler;
  };
  // Row 0 covers 0..2 (to is exclusive), row 1 covers 0..4.
  for (Case c : {Case{0, 0}, Case{2, 0}, Case{3, 1}, Case{4, 1}, Case{5, -1}, Case{-1, -1}}) {
    SCOPED_TRACE(c.position);
    ASSERT_EQ(raiseAt(c.position, eof), 1);
    EXPECT_EQ(findExceptionHandler(kIoThenAny), c.handler);
    if (c.handler >= 0)
      EXPECT_EQ(getPendingException(), nullptr) << "a found handler clears the exception";
    else
      EXPECT_EQ(getPendingException(), eof) << "no handler: still pending for the caller";
    // Rows expecting -1 leave the exception pending, so it is removed before the next case.
    clearPendingException();
  }

  // from is inclusive.
  const ExceptionHandlerEntry fromTwo[] = {{kClass_java_lang_Throwable, 2, 4}, {0, 0, 0}};
  raiseAt(1, eof);
  EXPECT_EQ(findExceptionHandler(fromTwo), -1);
  // The failed search kept the exception pending, so a new check is enough to move it from
  // position 1 to 2, the first one covered, without throwing again.
  checkPendingException(2);
  EXPECT_EQ(findExceptionHandler(fromTwo), 0);

  // Rows are tried in order; a class that is not caught falls through.
  auto* npe = newThrowable<java_lang_NullPointerException>();
  raiseAt(1, npe);
  EXPECT_EQ(findExceptionHandler(kIoThenAny), 1);
  const ExceptionHandlerEntry onlyIo[] = {{kClass_java_io_IOException, 0, 9}, {0, 0, 0}};
  raiseAt(1, npe);
  EXPECT_EQ(findExceptionHandler(onlyIo), -1);
}

TEST_F(ExceptionsTest, InterfaceRowMatchesOnlyThroughTheLookup) {
  const ExceptionHandlerEntry runnableRow[] = {{kClass_java_lang_Runnable, 0, 9}, {0, 0, 0}};
  auto* plain = newThrowable<java_io_EOFException>();
  raiseAt(1, plain);
  EXPECT_EQ(findExceptionHandler(runnableRow), -1);
  clearPendingException();

  // The object carries the class id of java_lang_Exception, so the id alone does not name
  // Runnable. The row can match only through getInterface.
  auto* runnable = newObject<RunnableException>(kClass_java_lang_Exception);
  ASSERT_NE(runnable, nullptr);
  runnable->init();
  raiseAt(1, runnable);
  EXPECT_EQ(findExceptionHandler(runnableRow), 0);
}

TEST_F(ExceptionsTest, NothingPending) {
  raiseAt(3, newThrowable<java_lang_Exception>());
  clearPendingException();
  EXPECT_EQ(checkPendingException(7), 0);
  EXPECT_EQ(currentThreadState()->m_exceptionPosition, 3) << "the position is left unchanged";
  EXPECT_EQ(getPendingException(), nullptr);
  EXPECT_EQ(findExceptionHandler(kIoThenAny), -1);
  const ExceptionHandlerEntry empty[] = {{0, 0, 0}};
  EXPECT_EQ(findExceptionHandler(empty), -1);
  EXPECT_EQ(findExceptionHandler(nullptr), -1);
}

TEST_F(ExceptionsTest, ThrowStoresTheTraceAndReplacesThePending) {
  auto* first = newThrowable<java_io_EOFException>();
  auto* second = newThrowable<java_lang_IllegalStateException>();
  // Without a factory no trace can be built, yet the throw must still make the exception pending.
  Object::setStringFactory(nullptr);
  EXPECT_EQ(throwException(first), nullptr) << "no String factory installed";
  EXPECT_EQ(first->m_stackTrace, nullptr);
  EXPECT_EQ(getPendingException(), first);
  {
    FakeStrings strings;
    String* trace = throwException(second);
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(second->m_stackTrace, trace);
    EXPECT_EQ(FakeStrings::text(trace), "stacktrace:\n");
    EXPECT_EQ(getPendingException(), second) << "the newer exception replaces the older";

    app->pushMethodName("ObjectManager::gc()");
    trace = throwException(first);
    app->popMethodName();
    EXPECT_EQ(FakeStrings::text(trace), "stacktrace:\nObjectManager::gc()\n");
    EXPECT_EQ(FakeStrings::text(getStackTrace(app)), "stacktrace:\n");
    EXPECT_EQ(getStackTrace(nullptr), nullptr);
  }

  // A throw of null raises NullPointerException.
  log.clear();
  // The log was just cleared so that its first line comes from this throw.
  throwException(nullptr);
  java_lang_Throwable* e = getPendingException();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->classId(), kClass_java_lang_NullPointerException);
  EXPECT_EQ(log.lines().at(0), "NullPointer");
}

TEST_F(ExceptionsTest, PendingExceptionBelongsToItsThread) {
  auto* mine = newThrowable<java_io_EOFException>();
  throwException(mine);
  jint seenThere = -1;
  // Starting values differ from the expected ones, so the checks below fail if the thread never
  // wrote them. They are read only after the join, which orders the accesses.
  java_lang_Throwable* pendingThere = mine;
  java_lang_Throwable* theirs = nullptr;
  std::thread other([&] {
    seenThere = checkPendingException(4);
    pendingThere = getPendingException();
    theirs = newThrowable<java_lang_IllegalArgumentException>();
    throwException(theirs);
  });
  other.join();
  EXPECT_EQ(seenThere, 0);
  EXPECT_EQ(pendingThere, nullptr);
  ASSERT_NE(theirs, nullptr);
  EXPECT_EQ(getPendingException(), mine) << "another thread's throw leaves this thread's exception";
}

TEST_F(ExceptionsTest, TranslatedMethodContinuesInItsHandlerOrReturns) {
  Object* caught = nullptr;
  jint depth = -1;
  EXPECT_EQ(translatedMethod(false, kIoThenAny, &caught, &depth), 6);

  EXPECT_EQ(translatedMethod(true, kIoThenAny, &caught, &depth), -1);
  ASSERT_NE(caught, nullptr);
  EXPECT_EQ(caught->classId(), kClass_java_io_EOFException);
  EXPECT_EQ(depth, 1) << "the handler starts with the exception alone on its stack";
  EXPECT_EQ(getPendingException(), nullptr);

  // The row covers positions 3 and 4, while the call sits at 2, so the class matches but the range
  // does not.
  const ExceptionHandlerEntry notCovering[] = {{kClass_java_io_IOException, 3, 5}, {0, 0, 0}};
  caught = nullptr;
  EXPECT_EQ(translatedMethod(true, notCovering, &caught, &depth), 0);
  EXPECT_EQ(caught, nullptr);
  java_lang_Throwable* pending = getPendingException();
  ASSERT_NE(pending, nullptr);
  EXPECT_EQ(pending->classId(), kClass_java_io_EOFException);
  clearPendingException();

  bool reached = false;
  EXPECT_EQ(methodWithoutHandlers(false, &reached), 5);
  EXPECT_TRUE(reached);
  reached = false;
  EXPECT_EQ(methodWithoutHandlers(true, &reached), 0);
  EXPECT_FALSE(reached);
  clearPendingException();
  voidMethodWithoutHandlers(true, &reached);
  EXPECT_FALSE(reached);
  // A leftover exception would make the next call return early even though it raises nothing.
  clearPendingException();
  voidMethodWithoutHandlers(false, &reached);
  EXPECT_TRUE(reached);
}

TEST_F(ExceptionsTest, NullCheckLogsAndRefuses) {
  Object* live = newObject<Object>(kClass_Object);
  EXPECT_TRUE(nullCheck(live));
  EXPECT_TRUE(log.lines().empty());
  EXPECT_FALSE(nullCheck(nullptr));
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[0], "NullPointer");
  EXPECT_EQ(log.lines()[1].rfind("stacktrace:", 0), 0u);
  // Only the class id is overwritten; the memory stays allocated, so reading the object afterwards
  // is still valid.
  live->m_classId = jshort(uint16_t(kFreedClassId));
  EXPECT_FALSE(nullCheck(live)) << "a freed object counts as null";
  EXPECT_EQ(getPendingException(), nullptr) << "the check raises nothing";
}

namespace {
// Global because the hook lambdas capture nothing and need somewhere to record their events.
std::vector<std::pair<char, Object*>> g_monitorEvents;

// Path 0 returns early, path 1 leaves through the macro's return and path 2 reaches the end. The
// guard's destructor must run on each, giving the events e, b, x.
jint synchronizedBody(Object* obj, int path) {
  MonitorGuard guard(obj);
  g_monitorEvents.push_back({'b', obj});
  if (path == 0) return 1;
  if (path == 1) {
    throwNew<java_lang_IllegalStateException>();
    CHECK_PENDING(4, 0);
  }
  return 2;
}
}  // namespace

TEST_F(ExceptionsTest, MonitorGuardLeavesOnEveryPath) {
  setMonitorHooks([](Object* o) { g_monitorEvents.push_back({'e', o}); },
                  [](Object* o) { g_monitorEvents.push_back({'x', o}); });
  Object* obj = newObject<Object>(kClass_Object);
  for (int path : {0, 1, 2}) {
    SCOPED_TRACE(path);
    g_monitorEvents.clear();
    synchronizedBody(obj, path);
    const std::vector<std::pair<char, Object*>> expect = {{'e', obj}, {'b', obj}, {'x', obj}};
    EXPECT_EQ(g_monitorEvents, expect);
  }
  // Path 2 ran after path 1 without checking or clearing, so the exception is still there.
  EXPECT_NE(getPendingException(), nullptr) << "the exceptional path left its exception pending";

  g_monitorEvents.clear();
  {
    MonitorGuard none(nullptr);
    EXPECT_FALSE(none.entered());
  }
  EXPECT_TRUE(g_monitorEvents.empty());
  EXPECT_TRUE(log.contains("NullPointer"));
}

namespace {
// One instance per catch type, since a catch clause needs its type at compile time. Catching by
// reference keeps the thrown object whole.
template <class Catch>
void expectCaughtAs(String* message) {
  SCOPED_TRACE(typeid(Catch).name());
  bool caught = false;
  try {
    throwNativeIllegalStateException(message);
  } catch (Catch& c) {
    caught = true;
    EXPECT_EQ(c.classId(), kClass_java_lang_IllegalStateException);
    EXPECT_EQ(c.headerWord(), 0x01010000u | kClass_java_lang_IllegalStateException);
    EXPECT_EQ(c.toString(), message) << "the exception table's toString gives the message";
  }
  EXPECT_TRUE(caught);
}
}  // namespace

TEST_F(ExceptionsTest, NativeIllegalStateExceptionIsCaughtByEveryCatchType) {
  // The tests compare this message by address only, so no factory or text is needed.
  auto* message = reinterpret_cast<String*>(newObject<Object>(kClass_String));
  expectCaughtAs<java_lang_IllegalStateException>(message);
  expectCaughtAs<java_lang_RuntimeException>(message);
  expectCaughtAs<java_lang_Exception>(message);
  expectCaughtAs<java_lang_Throwable>(message);

  // By value: the copy keeps the header and, for Throwable, the fields.
  // Catching by value (slicing to the catch type) is the point here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcatch-value"
  try {
    throwNativeIllegalStateException(message);
  } catch (java_lang_Throwable t) {
    // The copy's C++ type is the base class, yet its class id still names the thrown class because
    // the id is data in the object.
    EXPECT_EQ(t.classId(), kClass_java_lang_IllegalStateException);
    EXPECT_EQ(t.m_message, message);
    EXPECT_EQ(t.m_stackTrace, nullptr);
    EXPECT_EQ(t.toString(), message);
  }
  bool asObject = false;
  try {
    // Handlers are tried in order, so the unrelated IOException clause comes first to show that it
    // is passed over before Object matches.
    throwNativeIllegalStateException();
  } catch (java_io_IOException&) {
    ADD_FAILURE() << "not an IOException";
  } catch (Object o) {
    asObject = true;
    EXPECT_EQ(o.headerWord(), 0x01010000u | kClass_java_lang_IllegalStateException);
  }
#pragma GCC diagnostic pop
  EXPECT_TRUE(asObject);
  EXPECT_EQ(getPendingException(), nullptr) << "native exceptions are not pending exceptions";
}

TEST_F(ExceptionsTest, NewHandlerPrintsAndThrows) {
  testing::internal::CaptureStdout();
  std::string what;
  try {
    // Called directly, so the test needs no real memory exhaustion.
    newHandler();
  } catch (const std::bad_alloc& e) {
    what = e.what();
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: Operator new failed: out of store.\n");
  EXPECT_EQ(what, "bad allocation");

  // The second capture keeps the repeated message out of the test output. The first had to be
  // collected already, as only one stdout capture can be active.
  testing::internal::CaptureStdout();
  EXPECT_THROW(newHandler(), std::bad_alloc);
  testing::internal::GetCapturedStdout();

  // The new handler is process-wide, so the earlier one is saved and put back for later tests.
  std::new_handler before = std::get_new_handler();
  installNewHandler();
  EXPECT_EQ(std::get_new_handler(), &newHandler);
  std::set_new_handler(before);
}
