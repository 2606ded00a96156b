// What the game relies on of the runtime core, one table per service: the
// resource opener, the application properties, the constant pool, the
// array creators and the multi-dimensional array of images, the type tests
// over interface ids and the superclass chain, arraycopy, the throttled
// collection, and threads (start runs the target, sleep is a parking point
// for a collection).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "classlib/string.h"
#include "classlib/system.h"
#include "classlib/thread.h"
#include "classlib/throwable.h"
#include "device/midlet.h"
#include "platform/clock.h"
#include "game/vanto_skpi.h"
#include "host/host_fixture.h"
#include "runtime/array.h"
#include "runtime/constant_pool.h"
#include "runtime/exceptions.h"
#include "runtime/host/archive.h"
#include "runtime/object.h"
#include "runtime/object_manager.h"
#include "runtime/operand_stack.h"
#include "runtime/thread_fixture.h"
#include "tools/jad_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Fixture for the tests that need a started runtime. Each test calls install itself, so none of
// them depends on state another one changed.
class RuntimeServicesTest : public HostTest {
 protected:
  // data.bar with a pool, app.jad and one entry, plus a separate file.
  void install() {
    // The pool strings get the indexes 0 to 3 in this order, with an empty one at 1. inside.bar
    // exists only in the archive and extra.bar only as a file, which lets the opener test tell the
    // two sources apart.
    writeArchive({poolEntry({"zero", "", "pack-name", "records"}),
                  {"app.jad", writeAppDescriptor({{"MIDlet-Version", "1.2.3"}, {"Sound", "on"}}, JadLineEnd::kLf)},
                  {"entry.bin", bytesOf("archived")},
                  {"inside.bar", bytesOf("archived bar")}});
    writeFile(folder / "extra.bar", bytesOf("separate file"));
    // Comes last, because the archive and the files have to be in place when the runtime starts.
    start();
  }
};

TEST_F(RuntimeServicesTest, ResourceOpenerTable) {
  install();
  // A row with found set but no bytes checks only that the name opens. The two .bar rows show the
  // order: the file of that name first, then the archive.
  struct Case {
    const char* name;
    bool found;
    const char* bytes;
  } cases[] = {
      {"app.jad", true, nullptr},                  // an archive entry (checked below)
      {"entry.bin", true, "archived"},             // any other name: the archive
      {"extra.bar", true, "separate file"},        // ".bar": the file of that name
      {"inside.bar", true, "archived bar"},        // ".bar" without a file: the archive
      {"missing.bin", false, nullptr},             // absent: null, never a stream
      {"missing.bar", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    java_io_InputStream* in = getResourceAsStream(str(c.name));
    EXPECT_EQ(in != nullptr, c.found);
    if (in && c.bytes) {
      EXPECT_EQ(drain(in), bytesOf(c.bytes));
    }
    // Each stream is closed before the next name is opened, and an exception left by an absent
    // name is dropped, so that no row affects the one after it.
    if (in) in->close();
    clearPendingException();
  }
}

TEST_F(RuntimeServicesTest, AppPropertyAbsentKeyGivesANewEmptyMarker) {
  install();
  auto* midlet = newObject<VantoSKPI>(VantoSKPI::kClassId);
  ASSERT_NE(midlet, nullptr);
  midlet->init();
  // "Sound" and "sound" differ only in case, and only the first was written. The empty key counts
  // as absent too, like any name that is not in the descriptor.
  struct Case {
    const char* key;
    const char* value;
  } cases[] = {
      {"MIDlet-Version", "1.2.3"},
      {"Sound", "on"},
      {"sound", kPropertyValueEmpty},  // keys are case-sensitive
      {"Absent", kPropertyValueEmpty},
      {"", kPropertyValueEmpty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    String* v = midlet->getAppProperty(str(c.key));
    // An ASSERT, because the next line reads the string's text.
    ASSERT_NE(v, nullptr) << "never null";
    EXPECT_EQ(text(v), c.value);
  }
  // A new String each time: the caller may keep or change it.
  String* a = midlet->getAppProperty(str("Absent"));
  String* b = midlet->getAppProperty(str("Absent"));
  // Different objects with equal text: code may compare the marker with equals, but not by
  // pointer.
  EXPECT_NE(a, b);
  EXPECT_TRUE(a->equals(b));
  // Without a property table the failed null check is logged and the
  // lookup goes on with the same answer.
  midlet->m_appProperties = nullptr;
  // Empties the log so that the NullPointer entry found below comes from this lookup and from
  // nothing earlier.
  log.clear();
  EXPECT_EQ(text(midlet->getAppProperty(str("Sound"))), kPropertyValueEmpty);
  EXPECT_TRUE(log.contains("NullPointer"));
  EXPECT_EQ(getPendingException(), nullptr) << "a null check raises nothing";
}

TEST_F(RuntimeServicesTest, ConstantPoolStringsByIndex) {
  install();
  struct Case {
    jint index;
    const char* text;
  } cases[] = {{0, "zero"}, {1, ""}, {2, "pack-name"}, {3, "records"}};
  for (const Case& c : cases) {
    String* s = getStringConstant(c.index);
    // Index 1 holds an empty text, which still has to be a real object and not null.
    ASSERT_NE(s, nullptr) << c.index;
    EXPECT_EQ(text(s), c.text) << c.index;
    // The same pool object every time (names compared by identity work).
    EXPECT_EQ(getStringConstant(c.index), s);
  }
}

TEST_F(RuntimeServicesTest, ArrayCreatorsGiveZeroedArraysOfTheLength) {
  install();
  // Each lambda names Array* as its return type, so that all of them convert to the same function
  // pointer. An object reference takes 4 bytes in these arrays, the same as an int.
  struct Case {
    const char* kind;
    Array* (*make)(jint);
    jint classId;
    jint elementSize;
  } cases[] = {
      {"Object", [](jint n) -> Array* { return ObjectArray::create(0, n); }, kClass_ObjectArray, 4},
      {"boolean", [](jint n) -> Array* { return BoolArray::create(n); }, kClass_BoolArray, 1},
      {"byte", [](jint n) -> Array* { return ByteArray::create(n); }, kClass_ByteArray, 1},
      {"short", [](jint n) -> Array* { return ShortArray::create(n); }, kClass_ShortArray, 2},
      {"int", [](jint n) -> Array* { return IntArray::create(n); }, kClass_IntArray, 4},
      {"long", [](jint n) -> Array* { return Long64Array::create(n); }, kClass_Long64Array, 8},
  };
  for (const Case& c : cases) {
    // Length 0 has to give a real array and not null.
    for (jint n : {0, 1, 4, 650}) {
      SCOPED_TRACE(std::string(c.kind) + "[" + std::to_string(n) + "]");
      // Dirty the heap first, so that zeroing is seen, not inherited.
      ByteArray* junk = ByteArray::create(n * 8 + 8);
      std::memset(junk->m_data, 0xA5, size_t(n * 8 + 8));
      Array* a = c.make(n);
      ASSERT_NE(a, nullptr);
      EXPECT_EQ(a->classId(), c.classId);
      EXPECT_EQ(a->m_length, n);
      const auto* p = static_cast<const uint8_t*>(a->m_data);
      EXPECT_EQ(a->getElementSize(), c.elementSize);
      size_t bytes = size_t(n) * size_t(a->getElementSize());
      size_t nonzero = 0;
      // The test of p allows an empty array to have no data pointer. Counting the nonzero bytes
      // gives one check per array in place of one per byte.
      for (size_t i = 0; p && i < bytes; ++i) nonzero += p[i] != 0;
      EXPECT_EQ(nonzero, 0u);
    }
  }
}

TEST_F(RuntimeServicesTest, NestedImageArrayIsFiveByTenNulls) {
  install();
  Frame<3> s;
  // The dimensions are pushed from the outside in, 5 rows and then 10 columns, and the last
  // argument says how many of them to take. The new array is left on the stack as the only result.
  s.pushInt(5), s.pushInt(10), s.multianewarray("[[Ljavax/microedition/lcdui/Image;", 2);
  auto* outer = s.popRefAs<ObjectArray>();
  ASSERT_NE(outer, nullptr);
  ASSERT_EQ(outer->m_length, 5);
  // Every row must exist as an array of its own length, while its elements stay null: only the two
  // given dimensions are created, no images.
  for (jint i = 0; i < 5; ++i) {
    auto* row = static_cast<ObjectArray*>(outer->get(i));
    ASSERT_NE(row, nullptr) << i;
    EXPECT_EQ(row->classId(), kClass_ObjectArray);
    ASSERT_EQ(row->m_length, 10);
    for (jint j = 0; j < 10; ++j) EXPECT_EQ(row->get(j), nullptr) << i << "," << j;
  }
}

// An actor-like object: answers the three method-less interfaces of the
// actor classes through getInterface; its class id names its place in the
// class table (the superclass chain).
class InterfaceHolder : public Object {
 public:
  // Each known id gets the address of its own member, so an answer is never null and the three can
  // be told apart. Other ids go to the base class, which answers null for an interface it does not
  // have.
  void* getInterface(jint classId) override {
    switch (classId) {
      case kClass_IActorType: return &m_actorType;
      case kClass_IConst: return &m_const;
      case kClass_IDef: return &m_def;
      default: return Object::getInterface(classId);
    }
  }
  EmptyInterfacePart m_actorType;
  EmptyInterfacePart m_const;
  EmptyInterfacePart m_def;
};

TEST_F(RuntimeServicesTest, InstanceTestsByInterfaceAndSuperclassChain) {
  install();
  // All rows use the same C++ class; only the class id in the header changes. Answers about
  // superclasses therefore come from the class table, and those about interfaces from
  // getInterface. IActor has no case there, so it must be refused.
  struct Case {
    const char* name;
    jint objectClass;  // the header class id
    jint tested;       // the id asked for
    jint expected;
  } cases[] = {
      {"actor answers IActorType", kClass_cActor, kClass_IActorType, 1},
      {"actor answers IConst", kClass_cActor, kClass_IConst, 1},
      {"actor answers IDef", kClass_cActor, kClass_IDef, 1},
      {"actor is an actor", kClass_cActor, kClass_cActor, 1},
      {"enemy is an actor", kClass_cEnemy, kClass_cActor, 1},
      {"hero is an actor", kClass_cHero, kClass_cActor, 1},
      {"submarine is an actor", kClass_cSubmarine, kClass_cActor, 1},
      {"every object is an Object", kClass_cHero, kClass_Object, 1},
      {"an actor is not an enemy", kClass_cActor, kClass_cEnemy, 0},
      {"an actor is not the canvas", kClass_cEnemy, kClass_cGame, 0},
      {"an interface it does not answer", kClass_cActor, kClass_IActor, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* obj = newObject<InterfaceHolder>(c.objectClass);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(isInstanceOf(obj, c.tested), c.expected);
    // Interface ids are taken to start at kClass_IActor. For those, isInstanceOf must agree with
    // what the object itself answers; a plain class id has no such counterpart.
    if (c.tested >= kClass_IActor) {
      EXPECT_EQ(obj->getInterface(c.tested) != nullptr, c.expected == 1);
    }
  }
  EXPECT_EQ(isInstanceOf(nullptr, kClass_cActor), 0) << "null is an instance of nothing";
  EXPECT_EQ(isInstanceOf(nullptr, kClass_Object), 0);
  // A plain object answers no interface.
  Object* plain = newObject<Object>(kClass_Object);
  EXPECT_EQ(plain->getInterface(kClass_IConst), nullptr);
}

// An object with ten reference fields, as the actor classes register.
class TenReferences : public Object {
 public:
  Object* m_refs[10];
  // A field that holds no reference, used below to offer the second registration a wrong list.
  jint m_value;
};

TEST_F(RuntimeServicesTest, ReferenceFieldsAreRecordedOnTheFirstConstructionOnly) {
  install();
  auto* first = newObject<TenReferences>(kClass_cSubmarine);
  ASSERT_NE(first, nullptr);
  ClassDescriptor* d = getClassDescriptor(kClass_cSubmarine);
  ASSERT_NE(d, nullptr);
  // Creating the object is not enough to record anything; only registerReferenceFields does that.
  ASSERT_EQ(d->m_referenceOffsets, nullptr) << "nothing recorded before the first construction";
  void* ten[10];
  for (int i = 0; i < 10; ++i) ten[i] = &first->m_refs[i];
  // Takes the addresses of the fields inside this one object. They are kept as distances from the
  // object's start, so they fit every other object of the class, wherever it lies.
  app->m_objectManager->registerReferenceFields(first, ten, 10);
  ASSERT_EQ(d->m_referenceCount, 10);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(d->m_referenceOffsets[i], jint(reinterpret_cast<char*>(&first->m_refs[i]) - reinterpret_cast<char*>(first)));
  // Later constructions register again; nothing changes.
  auto* second = newObject<TenReferences>(kClass_cSubmarine);
  // A shorter list that also contains the int field. If it were accepted, the count would drop to
  // 3 and a plain number would be recorded as a reference.
  void* three[3] = {&second->m_refs[0], &second->m_refs[1], &second->m_value};
  app->m_objectManager->registerReferenceFields(second, three, 3);
  EXPECT_EQ(d->m_referenceCount, 10);
  EXPECT_EQ(d->m_referenceOffsets[9], jint(reinterpret_cast<char*>(&first->m_refs[9]) - reinterpret_cast<char*>(first)));
}

TEST_F(RuntimeServicesTest, ArraycopyCopiesByteAndIntElements) {
  install();
  // Overlapping ranges must behave as if copied through a buffer. Moving {1, 2, 3} one place up
  // gives {1, 1, 2, 3}; a simple loop from the front would overwrite its own source and give {1,
  // 1, 1, 1}. The last row moves the other way, where a loop from the back would fail.
  struct Case {
    const char* name;
    bool ints;
    bool sameArray;
    std::vector<jint> src;
    std::vector<jint> dst;
    jint srcPos, dstPos, length;
    std::vector<jint> expected;  // dst afterwards (src when sameArray)
  } cases[] = {
      {"bytes into another array", false, false, {1, 2, 3, 4, 5}, {0, 0, 0, 0, 0}, 1, 2, 3, {0, 0, 2, 3, 4}},
      {"negative bytes stay bytes", false, false, {-1, -128, 127}, {9, 9, 9}, 0, 0, 3, {-1, -128, 127}},
      {"ints into another array", true, false, {10, -20, 30, 0x7FFFFFFF}, {0, 0, 0, 0}, 0, 0, 4, {10, -20, 30, 0x7FFFFFFF}},
      {"length 0 copies nothing", true, false, {1, 2}, {7, 7}, 0, 0, 0, {7, 7}},
      {"overlap forward within one array", true, true, {1, 2, 3, 4}, {}, 0, 1, 3, {1, 1, 2, 3}},
      {"overlap backward within one array", false, true, {1, 2, 3, 4}, {}, 1, 0, 3, {2, 3, 4, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Builds the array in the element type the row asks for. Values for byte rows must lie between
    // -128 and 127, or the cast would change them.
    auto make = [&](const std::vector<jint>& v) -> Array* {
      if (c.ints) {
        IntArray* a = IntArray::create(jint(v.size()));
        for (size_t i = 0; i < v.size(); ++i) a->elements()[i] = v[i];
        return a;
      }
      ByteArray* a = ByteArray::create(jint(v.size()));
      for (size_t i = 0; i < v.size(); ++i) a->elements()[i] = jbyte(v[i]);
      return a;
    };
    Array* src = make(c.src);
    // For the overlap rows source and target are the same object, and the row's dst list is not
    // used.
    Array* dst = c.sameArray ? src : make(c.dst);
    java_lang_System::arraycopy(src, c.srcPos, dst, c.dstPos, c.length);
    std::vector<jint> got;
    // Bytes are read back as signed values, so -1 must come out as -1 and not as 255.
    for (jint i = 0; i < dst->m_length; ++i) got.push_back(c.ints ? Array::get32(dst, i) : Array::get8(dst, i));
    EXPECT_EQ(got, c.expected);
    if (!c.sameArray) {
      std::vector<jint> srcAfter;
      for (jint i = 0; i < src->m_length; ++i) srcAfter.push_back(c.ints ? Array::get32(src, i) : Array::get8(src, i));
      EXPECT_EQ(srcAfter, c.src) << "the source is untouched";
    }
  }
}

TEST_F(RuntimeServicesTest, SystemGcCollectsAtMostOncePer2000ms) {
  install();
  ApplicationImpl* impl = ApplicationImpl::getInstance();
  // The rows keep their distance from the 2000 ms limit: at 1500 the test may lose almost half a
  // second before the call without changing the outcome.
  struct Case {
    const char* name;
    uint32_t lastAgo;  // ms since the last collection
    bool collects;
  } cases[] = {
      {"long ago", 5000, true},
      {"just over the interval", 2100, true},
      {"just under the interval", 1500, false},
      {"a moment ago", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Unsigned subtraction wraps, so this also works when the tick count is still below lastAgo:
    // the difference between the two ticks stays correct.
    uint32_t last = plat::GetTickCount() - c.lastAgo;
    impl->m_lastGcTick = last;
    java_lang_System::gc();
    // A collection is recognised by the new tick it stores. When the request is turned down, the
    // value set above stays.
    bool collected = impl->m_lastGcTick.load() != last;
    EXPECT_EQ(collected, c.collects);
  }
  // Two requests in a row: the second finds the first's tick.
  impl->m_lastGcTick = plat::GetTickCount() - 5000;
  // The tick lies 5000 ms back, so this first request goes through and stores the current time,
  // which then blocks the one right after it.
  java_lang_System::gc();
  uint32_t first = impl->m_lastGcTick.load();
  java_lang_System::gc();
  EXPECT_EQ(impl->m_lastGcTick.load(), first);
}

TEST_F(RuntimeServicesTest, ExceptionHandlersCatchExceptionAndItsSubclasses) {
  install();
  // A handler for java_lang_Exception over positions 10 to 19, as the run
  // loop, paint and the record-store and sound steps have.
  const ExceptionHandlerEntry table[] = {{kClass_java_lang_Exception, 10, 20}, {0, 0, 0}};
  // The expected handler is the row in the table, so 0 is a catch and -1 is none. Error is not
  // derived from Exception and passes through although position 11 is covered.
  struct Case {
    const char* name;
    bool (*raise)();
    jint position;
    jint handler;  // -1: travels up (stays pending)
  } cases[] = {
      {"Exception itself", [] { return throwNew<java_lang_Exception>(); }, 10, 0},
      {"an I/O failure", [] { return throwNew<java_io_IOException>(); }, 15, 0},
      {"end of stream", [] { return throwNew<java_io_EOFException>(); }, 19, 0},
      {"a missing record store", [] { return throwNew<javax_microedition_rms_RecordStoreNotFoundException>(); }, 12, 0},
      {"an unknown record id", [] { return throwNew<javax_microedition_rms_InvalidRecordIDException>(); }, 12, 0},
      {"a runtime exception", [] { return throwNew<java_lang_NullPointerException>(); }, 11, 0},
      {"a media failure", [] { return throwNew<javax_microedition_media_MediaException>(); }, 11, 0},
      {"an Error is no Exception", [] { return throwNew<java_lang_Error>(); }, 11, -1},
      {"outside the covered positions", [] { return throwNew<java_io_IOException>(); }, 20, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.raise());
    // Has to come before findExceptionHandler, which gets no position of its own and relies on the
    // one passed here.
    ASSERT_EQ(checkPendingException(c.position), 1);
    EXPECT_EQ(findExceptionHandler(table), c.handler);
    EXPECT_EQ(getPendingException() != nullptr, c.handler < 0) << "caught ones are cleared, others travel up";
    // Clears the uncaught ones, so that the next row starts with nothing pending.
    clearPendingException();
  }
  EXPECT_EQ(checkPendingException(3), 0) << "nothing pending";
  // With nothing pending the search finds no handler, even though the table has a row.
  EXPECT_EQ(findExceptionHandler(table), -1);
}

// ------------------------------------------------------------ threads

class RuntimeThreadServicesTest : public ThreadTest {};

TEST_F(RuntimeThreadServicesTest, StartRunsTheTargetOnItsOwnThread) {
  // 0 stands for "never ran". The value is atomic because the new thread writes it while this one
  // may read it.
  std::atomic<uint32_t> ranOn{0};
  java_lang_Thread* t = startThread([&] { ranOn = plat::currentThreadId(); });
  // Waits for the end before reading the id. The lambda also holds a reference to a local
  // variable, so the thread must not outlive this function.
  ASSERT_TRUE(waitDead(t));
  EXPECT_NE(ranOn.load(), 0u);
  EXPECT_NE(ranOn.load(), plat::currentThreadId());
}

TEST_F(RuntimeThreadServicesTest, SleepIsWhereACollectionParksTheThread) {
  if (impl()->m_preemptive) GTEST_SKIP() << "only the cooperative stop waits for parking points";
  std::atomic<bool> release{false};
  std::atomic<int> passes{0};
  // The run loop's shape while paused: sleep 1 ms until told otherwise.
  java_lang_Thread* t = startThread([&] {
    while (!release) {
      passes.fetch_add(1);
      java_lang_Thread::sleep(1);
    }
  });
  // More than three passes show that the thread is really going round its loop before it is
  // stopped.
  ASSERT_TRUE(waitFor([&] { return passes.load() > 3; }));
  auto start = std::chrono::steady_clock::now();
  // Does not return until the thread has parked, and the only place the loop offers for that is
  // its sleep.
  impl()->suspendThreads();
  // Returned: the thread has parked in one of its sleeps and stays there.
  EXPECT_LT(msSince(start), 2000);
  int parkedAt = passes.load();
  plat::sleepMs(50);
  // One extra pass is tolerated. 50 ms with a sleep of 1 ms leaves room for many passes, so a
  // thread that kept running would exceed it clearly.
  EXPECT_LE(passes.load(), parkedAt + 1) << "no further passes while the world is stopped";
  impl()->resumeThreads();
  EXPECT_TRUE(waitFor([&] { return passes.load() > parkedAt + 3; })) << "it runs on after the restart";
  // Set only after the threads run again, since a parked thread could not see it. Without it the
  // loop would never end and waitDead would wait in vain.
  release = true;
  ASSERT_TRUE(waitDead(t));
}

}  // namespace
