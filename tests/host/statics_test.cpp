// The statics set-up: the constant pool, the root table, the order of the
// class initialisers, failures of the pool and the release at close.
#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "classlib/number.h"
#include "classlib/system.h"
#include "host_fixture.h"
#include "platform/clock.h"
#include "platform/region.h"
#include "runtime/host/archive.h"

namespace {

// Runs the static set-up against small archives that each test writes itself, then inspects the
// block it returns, the static fields and the log. The archive has to be written before start() or
// runStaticInitializers() is called, because the constant pool is read from it during the set-up.
// Step hooks, registered field groups and static fields are global and outlive a test, so TearDown
// takes the hooks out before the base class closes the application. Collections forced between
// set-up and checks show which objects are really held by the pool and the roots. The last tests
// release the statics, start them a second time, and open the demo data.
class StaticsTest : public HostTest {
 protected:
  void TearDown() override {
    for (int step = 1; step <= kInitStepCount; ++step) setClassInitializer(InitStep(step), nullptr);
    HostTest::TearDown();
  }
  // A throttled collection that is due, then a forced one.
  void collect() {
    // The last tick is moved ten seconds into the past so that the throttle does not skip the
    // collection of mode 0 on the next line.
    ApplicationImpl::getInstance()->m_lastGcTick = plat::GetTickCount() - 10000;
    app->m_objectManager->gc(0);
    app->m_objectManager->gc(4);
  }
  std::string poolText(jint i) { return text(getStringConstant(i)); }
};

TEST_F(StaticsTest, PoolHoldsTheFileCountOfUncollectableStrings) {
  std::vector<std::u16string> strings;
  // The letter repeats every 26 entries, so strings 5 and 31 have the same text; the checks below
  // therefore compare texts per index and not object identity.
  for (int i = 0; i < 300; ++i) strings.push_back(u"string " + std::u16string(1, char16_t(u'A' + i % 26)));
  strings[1] = u"";
  strings[2] = u"caf\u00e9 \u20ac";              // two- and three-byte forms
  // Built from a count and a character, because a plain literal would end at its zero unit and
  // give an empty string.
  strings[3] = std::u16string(1, u'\0') + u"x";  // the unit 0 (C0 80)
  strings[4] = std::u16string(40, u'L');          // longer than the inline text
  writeArchive({{"constants.bin", writeConstantPool(strings)}});
  StaticClass* block = start();
  ASSERT_NE(block->constantPool(), nullptr);
  EXPECT_EQ(block->constantPool()->m_length, 300);

  collect();
  // A second round shows that the strings survive repeated collections and not just the first one
  // after their creation.
  collect();
  ObjectArray* pool = block->constantPool();
  ASSERT_TRUE(app->m_objectManager->isRegistered(pool));
  for (jint i = 0; i < 300; ++i) {
    String* s = getStringConstant(i);
    ASSERT_NE(s, nullptr) << i;
    EXPECT_TRUE(app->m_objectManager->isRegistered(s)) << i;
    EXPECT_EQ(s->m_collectable, 0) << i;
    // Compared as UTF-16 units, so the zero unit and the non-ASCII characters must come through
    // decoding unchanged.
    EXPECT_EQ(String::toUnits(s), strings[size_t(i)]) << i;
  }
}

TEST_F(StaticsTest, EveryRootEntryIsADistinctStaticReferenceField) {
  writeArchive({poolEntry()});
  StaticClass* block = start();
  const std::vector<Object**>& roots = block->rootTable();
  std::set<Object**> distinct(roots.begin(), roots.end());
  // A set drops repeats, so equal sizes mean that no field is listed twice. A field listed twice
  // would make the set smaller than the table.
  EXPECT_EQ(distinct.size(), roots.size());
  EXPECT_EQ(distinct.count(nullptr), 0u);
  // Fields of every group the set-up knows of.
  Object** expected[] = {&java_lang_System::s_out,       &java_lang_System::s_properties,
                         &java_lang_Runtime::s_runtime,  &java_lang_Boolean::s_TRUE,
                         &java_lang_Boolean::s_FALSE,    &ResourceArchive::s_file,
                         &ResourceArchive::s_names,      &ResourceArchive::s_offsets,
                         &ResourceArchive::s_sizes,      &GameTableGroup::s_ints,
                         &GameTableGroup::s_longs[2],    &GameTableGroup::s_objects};
  for (Object** field : expected) EXPECT_EQ(distinct.count(field), 1u);
  // What the set-up made lives through collections only by these roots.
  collect();
  for (Object** field : roots) {
    // A root may still be null after start-up; only fields that hold something are checked. Such
    // an object must be known to the object manager or lie in a platform region.
    if (*field) {
      EXPECT_TRUE(app->m_objectManager->isRegistered(*field) || plat::inRegion(*field));
    }
  }
  EXPECT_NE(java_lang_Boolean::s_TRUE, nullptr);
  EXPECT_NE(java_lang_Runtime::s_runtime, nullptr);
  EXPECT_EQ(static_cast<Array*>(GameTableGroup::s_longs[1])->m_length, 24);
  EXPECT_EQ(GameTableGroup::s_longs[1]->classId(), kClass_Long64Array);
  EXPECT_EQ(GameTableGroup::s_objects->classId(), kClass_ObjectArray);
}

Object* g_groupField;
// Three entries for two distinct fields: the repeated one must be logged and rooted once, and the
// library's field must also end up in the table once.
Object** const kGroupRoots[] = {&g_groupField, &g_groupField, &java_lang_System::s_err};
Object** const* groupRoots(jint* count) {
  *count = 3;
  return kGroupRoots;
}

TEST_F(StaticsTest, RegisteredGroupsAreEmptiedAndRootedEachOnce) {
  // A group has a name, a function that lists its fields and a function that empties them. Both
  // functions are captureless, so the field they work on has to be a global.
  registerStaticFieldGroup({"test group", groupRoots, [] { g_groupField = nullptr; }});
  writeArchive({poolEntry()});
  // A made-up address that is not an object. It must be gone before any collection follows the
  // roots, which is why emptying comes first in the set-up.
  g_groupField = reinterpret_cast<Object*>(uintptr_t(0x10));  // emptied by step 1
  StaticClass* block = start();
  EXPECT_EQ(g_groupField, nullptr);
  EXPECT_TRUE(log.contains("listed twice"));
  const auto& roots = block->rootTable();
  EXPECT_EQ(std::count(roots.begin(), roots.end(), &g_groupField), 1);
  EXPECT_EQ(std::count(roots.begin(), roots.end(), &java_lang_System::s_err), 1);
  // The test keeps no other reference to this array, so it stays registered through collect() only
  // if the field itself is a root.
  g_groupField = IntArray::create(5);
  collect();
  EXPECT_TRUE(app->m_objectManager->isRegistered(g_groupField));
  registerStaticFieldGroup({"test group", nullptr, nullptr});
}

// What each game step saw of the library's steps.
struct Seen {
  // Counted from 1, like InitStep; the flags after it tell whether one field of each library step
  // was already set when this step ran.
  int step;
  bool system;
  bool boolean;
  bool runtime;
  bool tables;
};
// Filled by hooks that take no arguments and capture nothing, hence a global. Tests that use it
// clear it first, or entries of an earlier test would be counted.
std::vector<Seen> g_seen;
// The step number is a template argument because the hook is called without one; each N gives a
// separate function to register.
template <int N>
void record() {
  g_seen.push_back({N, java_lang_System::s_properties != nullptr, java_lang_Boolean::s_TRUE != nullptr,
                    java_lang_Runtime::s_runtime != nullptr, GameTableGroup::s_ints != nullptr});
}
// The sequence runs from 0 to kInitStepCount - 1 and the steps from 1, hence N + 1. Results are
// ignored here: the library's own steps refuse the hook, which the test below checks by name.
template <int... N>
void registerAll(std::integer_sequence<int, N...>) {
  (setClassInitializer(InitStep(N + 1), record<N + 1>), ...);
}

TEST_F(StaticsTest, ClassInitialisersRunOnceInTheirBindingOrder) {
  g_seen.clear();
  registerAll(std::make_integer_sequence<int, kInitStepCount>());
  // The library's own steps are not registration points.
  EXPECT_FALSE(setClassInitializer(InitStep::kSystem, record<14>));
  EXPECT_FALSE(setClassInitializer(InitStep::kBoolean, record<15>));
  EXPECT_FALSE(setClassInitializer(InitStep::kRuntime, record<18>));
  EXPECT_FALSE(setClassInitializer(InitStep::kGameTableGroup, record<13>));
  writeArchive({poolEntry()});
  start();
  std::vector<int> order;
  for (const Seen& s : g_seen) order.push_back(s.step);
  // Steps 13, 14, 15 and 18 are missing because they belong to the library and took no hook; 15 of
  // the 19 numbers remain, each once and ascending.
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 17, 19}));
  for (const Seen& s : g_seen) {
    SCOPED_TRACE(s.step);
    // Each library step must have run before any later hook and after any earlier one. Step 12
    // sees none of the four, step 16 sees all but the runtime, and step 19 sees all.
    EXPECT_EQ(s.tables, s.step > 13);
    EXPECT_EQ(s.system, s.step > 14);
    EXPECT_EQ(s.boolean, s.step > 15);
    EXPECT_EQ(s.runtime, s.step > 18);
  }
}

TEST_F(StaticsTest, AStepsPendingExceptionDoesNotReachTheNextStep) {
  g_seen.clear();
  setClassInitializer(InitStep::kGame, [] { throwNew<java_lang_IllegalStateException>(); });
  setClassInitializer(InitStep::kDerivedConstants, [] {
    // The first flag is borrowed here: it holds whether an exception was pending when step 9
    // began, not the state of the system class.
    g_seen.push_back({9, getPendingException() != nullptr, false, false, false});
  });
  writeArchive({poolEntry()});
  start();
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_FALSE(g_seen[0].system);
  EXPECT_TRUE(log.contains("step 8 (cGame::clinit) left an exception"));
}

TEST_F(StaticsTest, FailedPoolLoadsAreClearedAndStartUpGoesOn) {
  // Announces three strings, gives two whole ones, then a length of 10 with only three bytes
  // behind it.
  BigEndianWriter cutString;
  cutString.i32(3);
  cutString.utf8("one");
  cutString.utf8("two");
  cutString.u16(10);
  cutString.bytes(bytesOf("thr"));
  // The second string is the single byte 0x80, a continuation byte that cannot begin a UTF-8
  // character.
  BigEndianWriter badForm;
  badForm.i32(2);
  badForm.utf8("ok");
  badForm.u16(1);
  badForm.u8(0x80);
  struct Case {
    const char* what;
    std::vector<uint8_t> pool;
    jint length;  // -1: no pool at all
    jint read;    // strings that must be there
    const char* logText;
  } cases[] = {
      {"count larger than the bytes allow", writeConstantPool({"a", "b"}, 1000), 0, 0, "refused string count 1000"},
      {"count of 2^31 - 1", writeConstantPool({"a"}, INT32_MAX), 0, 0, "refused string count 2147483647"},
      {"negative count", writeConstantPool({"a"}, -1), 0, 0, "refused string count -1"},
      {"no count", {0, 0}, 0, 0, "the string count could not be read"},
      {"string cut short", cutString.take(), 3, 2, "string 2 of 3 could not be read"},
      {"malformed string", badForm.take(), 2, 1, "string 1 of 2 could not be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without the release, fields set by the previous case could satisfy the checks of the later
    // steps below.
    releaseStatics(app);
    writeArchive({{"constants.bin", c.pool}});
    log.clear();
    StaticClass* block = runStaticInitializers(app);
    EXPECT_TRUE(log.contains(c.logText));
    EXPECT_EQ(getPendingException(), nullptr);
    ASSERT_NE(block->constantPool(), nullptr);
    // A refused or unreadable count still leaves a pool, of length 0. After a bad string the pool
    // keeps its announced length, and the entries from that string on stay null.
    EXPECT_EQ(block->constantPool()->m_length, c.length);
    for (jint i = 0; i < c.length; ++i) {
      String* s = static_cast<String*>(block->constantPool()->get(i));
      // For the cut pool read is 2, so entries 0 and 1 must exist and entry 2 must be null.
      EXPECT_EQ(s != nullptr, i < c.read) << i;
    }
    // The later steps still ran.
    EXPECT_NE(java_lang_System::s_properties, nullptr);
    EXPECT_NE(java_lang_Boolean::s_TRUE, nullptr);
    EXPECT_NE(java_lang_Runtime::s_runtime, nullptr);
  }
}

// Empty strings pass the count check (two bytes each) but 80,000 of them do
// not fit the object heap: loading stops at the first String that cannot
// be made, at once, instead of forcing a full collection for every later
// string; start-up goes on with the strings made.
TEST_F(StaticsTest, APoolBeyondTheObjectHeapStopsAtTheFirstStringNotMade) {
  constexpr jint kCount = 80000;
  writeArchive({{"constants.bin", writeConstantPool(std::vector<std::string>(size_t(kCount), ""))}});
  log.clear();
  const auto began = std::chrono::steady_clock::now();
  StaticClass* block = runStaticInitializers(app);
  const auto took = std::chrono::steady_clock::now() - began;
  EXPECT_LT(took, std::chrono::milliseconds(1000))
      << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  EXPECT_EQ(getPendingException(), nullptr);
  ASSERT_NE(block, nullptr);
  ObjectArray* pool = block->constantPool();
  ASSERT_NE(pool, nullptr);
  ASSERT_EQ(pool->m_length, kCount);
  jint made = 0;
  while (made < kCount && pool->get(made)) ++made;
  EXPECT_GT(made, 0);
  EXPECT_LT(made, kCount);
  // Counts strings found behind the first gap; one would mean that loading went on after the
  // failure.
  jint later = 0;
  for (jint i = made; i < kCount; ++i) later += pool->get(i) != nullptr;
  EXPECT_EQ(later, 0) << "no string after the first one not made";
  int lines = 0;
  for (const std::string& l : log.lines()) lines += l.find("could not be made") != std::string::npos;
  // One line for the whole pool, since a loader that went on would log thousands of failures.
  EXPECT_EQ(lines, 1);
  EXPECT_TRUE(log.contains("string " + std::to_string(made) + " of 80000 could not be made"));
  // The set-up went on past the pool.
  EXPECT_EQ(block->rootTable().empty(), false);
  EXPECT_EQ(text(getStringConstant(0)), "");
}

TEST_F(StaticsTest, MissingPoolLeavesNoPool) {
  // The archive itself is valid and only the pool's entry is absent, so the failure concerns that
  // entry alone.
  writeArchive({{"other", bytesOf("x")}});
  StaticClass* block = start();
  EXPECT_TRUE(log.contains("/constants.bin not found"));
  EXPECT_EQ(block->constantPool(), nullptr);
  EXPECT_NE(java_lang_Runtime::s_runtime, nullptr);
  log.clear();
  // With no pool the lookup answers null and logs the exception, but leaves nothing pending for
  // the caller.
  EXPECT_EQ(getStringConstant(1), nullptr);
  EXPECT_TRUE(log.contains("NullPointer"));
  EXPECT_EQ(getPendingException(), nullptr);
}

TEST_F(StaticsTest, ReleaseTakesThePoolAndTheStaticsAway) {
  writeArchive({poolEntry({"zero", "one"})});
  start();
  EXPECT_EQ(poolText(1), "one");
  EXPECT_NE(getStaticClass(), nullptr);
  releaseStatics(app);
  EXPECT_EQ(app->m_staticClass, nullptr);
  EXPECT_EQ(getStaticClass(), nullptr);
  EXPECT_EQ(java_lang_System::s_properties, nullptr);
  EXPECT_EQ(ResourceArchive::s_names, nullptr);
  EXPECT_EQ(GameTableGroup::s_ints, nullptr);
  log.clear();
  EXPECT_EQ(getStringConstant(1), nullptr);
  EXPECT_TRUE(log.contains("NullPointer"));
  // Nothing is kept now: a collection frees the former pool's strings too
  // once they are collectable again (the shutdown collection does that).
  app->m_objectManager->gc(2);
  // The count must reach zero, so an object still held by a root or by the released pool would
  // show up here.
  EXPECT_EQ(app->m_objectManager->objectCount(), 0);
  // A second set-up reads the archive again.
  start();
  EXPECT_EQ(poolText(1), "one");
}

TEST_F(StaticsTest, DemoDataOpensThroughTheArchive) {
  plat::setInstallFolder(DEMO_DATA_FOLDER);
  StaticClass* block = start();
  ASSERT_NE(block->constantPool(), nullptr);
  // The last valid index is therefore 278, which the table below also reads.
  EXPECT_EQ(block->constantPool()->m_length, 279);
  struct {
    jint index;
    const char* text;
  } expected[] = {{0, "/promo.dat"}, {1, ""},      {2, "#2"},         {13, "0"},        {14, "="},
                  {44, "\n"},        {45, "UTF-8"}, {119, "\\"},      {132, "/text_"},  {193, ","},
                  {194, "."},        {195, " "},    {263, "microedition.encoding"}, {278, "Illegal volume: "}};
  for (const auto& e : expected) EXPECT_EQ(poolText(e.index), e.text) << e.index;
  // The key is taken from the pool, so this joins the pool's text to the properties made by the
  // system class's step.
  EXPECT_EQ(text(java_lang_System::getProperty(getStringConstant(263))), "ISO-8859-1");
  EXPECT_EQ(text(java_lang_Boolean::s_TRUE->toString()), "true");
  java_io_InputStream* jad = getResourceAsStream(str("app.jad"));
  ASSERT_NE(jad, nullptr);
  std::vector<uint8_t> bytes = drain(jad);
  EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("MIDlet-Version: 1.0.0\n"), std::string::npos);
  EXPECT_FALSE(log.contains("left an exception"));
}

}  // namespace
