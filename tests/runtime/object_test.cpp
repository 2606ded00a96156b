/*
 * Pins down the object model that translated classes rest on: the header word, the common virtual
 * slots, instance tests, the class table, creation by id, the object list and the method trace.
 * Objects are made through newObject or newInstanceByClassId, and the tests then read header
 * fields, class descriptors or the object manager directly. The class id given at creation is
 * independent of the C++ type, so two local shapes can borrow the ids of real classes and be
 * judged by those classes' table entries. Descriptors and the object list outlive a single object,
 * so several checks compare against a count or a state read beforehand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "runtime/class_table.h"
#include "runtime/interfaces.h"
#include "runtime/object.h"
#include "runtime/object_manager.h"
#include "runtime_fixture.h"

namespace {

// Shaped like the game canvas: a Runnable table part, then the empty parts
// of IActor, IConst and IDef, with the canvas's class id.
class GameShaped : public Object, public java_lang_Runnable {
 public:
  // Counts calls so that a call through the pointer from getInterface can be shown to reach this
  // very object.
  void run() override { ++m_runs; }
  // The cast to java_lang_Runnable moves the pointer to that base inside the object. The void*
  // result drops the type, so a caller must cast it back to the same part type; returning plain
  // this would make run() go through Object's table. Superclasses such as Canvas get null here and
  // are found through the class table's chain instead.
  void* getInterface(jint id) override {
    switch (id) {
      case kClass_java_lang_Runnable: return static_cast<java_lang_Runnable*>(this);
      case kClass_IActor: return &m_actorPart;
      case kClass_IConst: return &m_constPart;
      case kClass_IDef: return &m_defPart;
      default: return nullptr;
    }
  }
  EmptyInterfacePart m_actorPart;
  EmptyInterfacePart m_constPart;
  EmptyInterfacePart m_defPart;
  // Has no initialiser: the expected count of 1 after a single run() relies on newObject
  // delivering the field as zero.
  jint m_runs;
};

// Two references with a plain integer between them, so the registered offsets are not adjacent and
// the integer must not be listed. With 8-byte pointers the second reference lies 16 bytes after
// the first (8 for the pointer, 4 for the integer, 4 of padding).
class Holder : public Object {
 public:
  Object* m_first;
  jint m_value;
  Object* m_second;
};

}  // namespace

using ObjectModelTest = RuntimeTest;

TEST_F(ObjectModelTest, BirthHeaderWord) {
  Object* plain = newObject<Object>(kClass_Object);
  ASSERT_NE(plain, nullptr);
  // The low 16 bits hold the class id, here 0, and bit 16 is the collectable flag. A thread is
  // born with that bit clear, which gives 0x01000000 combined with its id.
  EXPECT_EQ(plain->headerWord(), 0x01010000u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(plain) % 8, 0u) << "objects are 8-byte aligned";
  EXPECT_EQ(reinterpret_cast<char*>(&plain->m_classId) - reinterpret_cast<char*>(plain), jint(sizeof(void*)))
      << "the header word follows the table pointer";

  // The thread class is born uncollectable, its timer subclass is not.
  Object* thread = newObject<Object>(kClass_java_lang_Thread);
  Object* timerThread = newObject<Object>(kClass_java_util_TimerThread);
  EXPECT_EQ(thread->headerWord(), 0x01000000u | kClass_java_lang_Thread);
  EXPECT_EQ(timerThread->headerWord(), 0x01010000u | kClass_java_util_TimerThread);
}

TEST_F(ObjectModelTest, CommonSlots) {
  Object* a = newObject<Object>(kClass_Object);
  Object* b = newObject<Object>(kClass_Object);
  EXPECT_EQ(a->equals(a), 1);
  EXPECT_EQ(a->equals(b), 0);
  EXPECT_EQ(a->equals(nullptr), 0);
  EXPECT_EQ(uint32_t(a->hashCode()), addressWord(a));
  EXPECT_EQ(a->getInterface(kClass_java_lang_Runnable), nullptr);

  char buf[64];
  char expect[64];
  // 16842752 is 0x01010000 in decimal: describe prints the whole header word, not the class id,
  // which would be 0.
  snprintf(expect, sizeof expect, "Object_id=16842752 @0x%x", unsigned(addressWord(a)));
  EXPECT_STREQ(a->describe(buf, sizeof buf), expect);

  LogCapture log;
  EXPECT_EQ(a->clone(), nullptr);
  ASSERT_GE(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[0], "clone");
  // The trace text varies, so only its start is compared: rfind with position 0 can match nowhere
  // but at the beginning.
  EXPECT_EQ(log.lines()[1].rfind("stacktrace:", 0), 0u);
}

TEST_F(ObjectModelTest, InstanceOfThroughPartsAndChain) {
  // The cGame id lets both routes of the instance test take part: the interface ids are answered
  // by getInterface, while Canvas, Displayable and Object come from the superclass chain of cGame.
  // IActorType is on neither route. kClassCount and -1 are outside the table and must answer 0.
  GameShaped* game = newObject<GameShaped>(kClass_cGame);
  ASSERT_NE(game, nullptr);
  struct Case {
    jint id;
    jint expected;
  } cases[] = {
      {kClass_java_lang_Runnable, 1}, {kClass_IActor, 1}, {kClass_IConst, 1}, {kClass_IDef, 1},
      {kClass_javax_microedition_lcdui_Canvas, 1}, {kClass_javax_microedition_lcdui_Displayable, 1},
      {kClass_Object, 1}, {kClass_cGame, 1}, {kClass_IActorType, 0}, {kClass_java_lang_Thread, 0},
      {kClass_javax_microedition_lcdui_game_GameCanvas, 0}, {kClassCount, 0}, {-1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(isInstanceOf(game, c.id), c.expected) << "class id " << c.id;

  // Every part has its own address inside the object, and calls through
  // the table part reach the object.
  void* parts[] = {game->getInterface(46), game->getInterface(128), game->getInterface(130), game->getInterface(131)};
  // The last three parts are members of one type, which C++ never places at the same address.
  // Comparing with j < i covers each pair once, six in all.
  for (int i = 0; i < 4; ++i) {
    EXPECT_GE(static_cast<char*>(parts[i]), reinterpret_cast<char*>(game));
    EXPECT_LT(static_cast<char*>(parts[i]), reinterpret_cast<char*>(game) + sizeof(GameShaped));
    for (int j = 0; j < i; ++j) EXPECT_NE(parts[i], parts[j]);
  }
  static_cast<java_lang_Runnable*>(parts[0])->run();
  EXPECT_EQ(game->m_runs, 1);

  // Null is an instance of nothing, not even of Object, so the whole id range has to answer 0.
  for (jint id = 0; id < kClassCount; ++id) EXPECT_EQ(isInstanceOf(nullptr, id), 0);
}

TEST_F(ObjectModelTest, ClassTable) {
  // Names and superclass chains as the class table gives them.
  EXPECT_STREQ(getClassDescriptor(0)->m_name, "Object");
  EXPECT_EQ(getClassDescriptor(0)->m_superclassId, kNoSuperclass);
  EXPECT_STREQ(getClassDescriptor(133)->m_name, "Z");
  EXPECT_STREQ(getClassDescriptor(kClass_java_util_Vector)->m_name, "java_util_Vector");
  // 134 and -1 are the ids just outside the two ends of the table.
  EXPECT_EQ(getClassDescriptor(134), nullptr);
  EXPECT_EQ(getClassDescriptor(-1), nullptr);
  // A descriptor must carry the id it was fetched by, so an entry out of place fails here.
  for (jint id = 0; id < kClassCount; ++id) EXPECT_EQ(getClassDescriptor(id)->m_classId, id);

  // The test is directional: Object is an ancestor of Thread, but the reverse pair gives 0.
  // EOFException and RuntimeException are separate branches below Exception, so a shared ancestor
  // is not enough. Interfaces also have Object as their superclass in this table.
  struct Chain {
    jint cls, ancestor, expected;
  } chains[] = {
      {kClass_java_lang_ArrayIndexOutOfBoundsException, kClass_java_lang_Throwable, 1},
      {kClass_java_lang_NumberFormatException, kClass_java_lang_IllegalArgumentException, 1},
      {kClass_javax_microedition_rms_RecordStoreNotFoundException, kClass_java_lang_Exception, 1},
      {kClass_java_io_EOFException, kClass_java_lang_RuntimeException, 0},
      {kClass_java_lang_Error, kClass_java_lang_Exception, 0},
      {kClass_cHero, kClass_cActor, 1},
      {kClass_VantoSKPI, kClass_javax_microedition_midlet_MIDlet, 1},
      {kClass_java_util_Stack, kClass_java_util_Vector, 1},
      {kClass_java_lang_Runnable, kClass_Object, 1},
      {kClass_Object, kClass_java_lang_Thread, 0},
  };
  for (const Chain& c : chains)
    EXPECT_EQ(isSubclassOf(getClassDescriptor(c.cls), getClassDescriptor(c.ancestor)), c.expected)
        << c.cls << " -> " << c.ancestor;
}

TEST_F(ObjectModelTest, ForName) {
  // The table stores java_util_Vector, so a dot in the text has to match an underscore. The
  // underscore form is accepted as it stands, and the whole length must agree.
  EXPECT_EQ(ClassDescriptor::forNameText("java.util.Vector"), getClassDescriptor(kClass_java_util_Vector));
  EXPECT_EQ(ClassDescriptor::forNameText("java_lang_Thread"), getClassDescriptor(kClass_java_lang_Thread));
  EXPECT_EQ(ClassDescriptor::forNameText("cGame"), getClassDescriptor(kClass_cGame));
  EXPECT_EQ(ClassDescriptor::forNameText("java.util.vector"), nullptr) << "case-sensitive";
  EXPECT_EQ(ClassDescriptor::forNameText("java.util.Vecto"), nullptr) << "no prefix match";
  EXPECT_EQ(ClassDescriptor::forNameText("java.util.VectorX"), nullptr);
  EXPECT_EQ(ClassDescriptor::forNameText(nullptr), nullptr);
}

TEST_F(ObjectModelTest, ReferenceOffsetsRegisteredOnce) {
  ClassDescriptor* d = getClassDescriptor(kClass_java_util_Date);
  // The test needs a class id for which nothing has been registered yet, since only the first
  // registration counts.
  EXPECT_EQ(d->m_referenceOffsets, nullptr);
  EXPECT_EQ(d->m_referenceCount, 0);

  Holder* h = newObject<Holder>(kClass_java_util_Date);
  registerFields(h, &h->m_first, &h->m_second);
  ASSERT_EQ(d->m_referenceCount, 2);
  // Distance in bytes from the start of the object, the unit in which the descriptor stores its
  // fields.
  auto offset = [&](void* field) { return jint(static_cast<char*>(field) - reinterpret_cast<char*>(h)); };
  EXPECT_EQ(d->m_referenceOffsets[0], offset(&h->m_first));
  EXPECT_EQ(d->m_referenceOffsets[1], offset(&h->m_second));

  // A superclass level registering a shorter list, and later objects,
  // leave the table as the first call made it.
  jint* table = d->m_referenceOffsets;
  registerFields(h, &h->m_first);
  Holder* h2 = newObject<Holder>(kClass_java_util_Date);
  registerFields(h2, &h2->m_second);
  // Comparing the pointer as well as the count shows that the later calls neither replaced nor
  // extended the table.
  EXPECT_EQ(d->m_referenceOffsets, table);
  EXPECT_EQ(d->m_referenceCount, 2);

  // A class with no reference fields registers nothing.
  Object* plain = newObject<Object>(kClass_java_util_Random);
  registerFields(plain);
  EXPECT_EQ(getClassDescriptor(kClass_java_util_Random)->m_referenceCount, 0);
}

TEST_F(ObjectModelTest, NewInstanceByClassId) {
  // Creation by id needs the size to allocate and a function that turns the raw block into an
  // object, so this must come before newInstanceByClassId.
  registerHeaderInitializer(kClass_Object, sizeof(Object), [](void* b) { return Object::initHeader(b); });
  jint before = app->m_objectManager->objectCount();
  Object* o = newInstanceByClassId(kClass_Object);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->headerWord(), 0x01010000u);
  EXPECT_EQ(app->m_objectManager->objectCount(), before + 1);
  EXPECT_TRUE(app->m_objectManager->isRegistered(o));
  EXPECT_EQ(newInstanceByClassId(kClass_IActor), nullptr) << "interfaces have no initialiser";
  EXPECT_EQ(newInstanceByClassId(500), nullptr);
  EXPECT_EQ(newInstanceByClassId(-1), nullptr);
}

// With every class registered as the runtime does, each class of the
// header-initialiser table is made by id with its own class id, and every
// other id gives null, also where a class's creator registered one for its
// own use (AudioClip 13, Character 31, Graphics 89, GameCanvas 91).
TEST_F(ObjectModelTest, NewInstanceByClassIdAnswersOnlyTheHeaderInitialiserTable) {
  const std::set<jint> table = {0,  2,  3,  15, 16, 17, 18, 19, 20,  24,  25,  27,  29,  35,
                                37, 38, 39, 40, 44, 45, 47, 48, 51,  53,  55,  56,  59,  60,
                                61, 62, 63, 65, 68, 70, 71, 76, 80,  84,  86,  88,  90,  104,
                                107, 110, 111, 112, 113, 117, 118, 119, 120, 121, 122, 126, 132};
  // The set drops duplicates, so a repeated id in the list above would lower this count.
  ASSERT_EQ(table.size(), 55u);
  // The actors, the canvas and XPR are the game's classes and register
  // with it.
  const std::set<jint> game = {118, 119, 120, 121, 122, 132};
  for (jint id = 0; id < kClassCount; ++id) {
    SCOPED_TRACE(id);
    // Holds for the game's ids too, even when no object can be made for them below.
    EXPECT_EQ(hasHeaderInitializer(id), table.count(id) == 1);
    Object* o = newInstanceByClassId(id);
    if (!table.count(id)) {
      EXPECT_EQ(o, nullptr);
      continue;
    }
    // Only a game class may yield null here; if an object is made, it must pass the same checks as
    // the others.
    if (game.count(id) && !o) continue;
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->classId(), id);
    EXPECT_EQ(o->m_collectable, id == kClass_java_lang_Thread ? 0 : 1);
  }
}

TEST_F(ObjectModelTest, FreedObjectCountsAsNull) {
  Object* o = newObject<Object>(kClass_Object);
  EXPECT_FALSE(isNullRef(o));
  // Writes only the marker and leaves the memory alive, so the object can still be read. isNullRef
  // therefore has to look at the class id, not just at the pointer.
  o->m_classId = jshort(uint16_t(kFreedClassId));
  EXPECT_TRUE(isNullRef(o));
  EXPECT_TRUE(isNullRef(nullptr));
}

TEST_F(ObjectModelTest, ObjectListGrowsAndKeepsOrder) {
  ObjectManager* om = app->m_objectManager;
  jint start = om->objectCount();
  Object* last = nullptr;
  // Enough objects to force two growth steps, 512 to 1024 to 2048. The exact capacity checked
  // below holds while the total lies between 1025 and 2048, so at most 548 objects may exist
  // beforehand.
  for (int i = 0; i < 1500; ++i) last = newObject<Object>(kClass_Object);
  EXPECT_EQ(om->objectCount(), start + 1500);
  EXPECT_EQ(om->objectAt(om->objectCount() - 1), last);
  EXPECT_GE(om->m_capacity, om->m_count);
  EXPECT_EQ(om->m_capacity, 2048) << "512 first, then doubling";
}

TEST_F(ObjectModelTest, TraceText) {
  char buf[512];
  app->buildTraceText(buf, sizeof buf);
  EXPECT_STREQ(buf, "stacktrace:\n");
  app->pushMethodName("A::first");
  app->pushMethodName("B::second");
  app->buildTraceText(buf, sizeof buf);
  // The newest name comes first, as in a stack trace.
  EXPECT_STREQ(buf, "stacktrace:\nB::second\nA::first\n");
  app->popMethodName();
  app->popMethodName();
  app->popMethodName();  // popping an empty trace is harmless
  EXPECT_EQ(app->m_traceDepth, 0);

  // A trace longer than the buffer is cut, never overrun.
  std::string longName(300, 'x');
  for (int i = 0; i < 300; ++i) app->pushMethodName(longName.c_str());
  char small[512];
  // No byte of the buffer is zero before the call, so strlen agrees with the returned length only
  // if the terminator was written exactly there. The 300 names of 300 characters would need about
  // 90000 bytes.
  memset(small, 0x7f, sizeof small);
  int len = app->buildTraceText(small, sizeof small);
  EXPECT_LT(len, 512);
  EXPECT_EQ(strlen(small), size_t(len));
}
