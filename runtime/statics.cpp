/*
 * Keeps the list of static field groups and the table of step functions, and drives both when an
 * Application's statics are set up and taken down. runStaticInitializers creates the block and
 * initialize takes it through clearing, root table, pool and steps; releaseStatics undoes this
 * through the destructor. Clearing and root collection both walk the groups through forEachGroup,
 * so a group known there takes part in each. Groups, step functions and the observer are file-wide
 * state that outlives a block, while the pool and root table belong to the block. Registration
 * therefore has to come before the set-up that is to use it.
 */
#include "runtime/statics.h"

#include <cstring>
#include <unordered_set>

#include "classlib/character.h"
#include "classlib/io_data.h"
#include "classlib/number.h"
#include "classlib/string.h"
#include "classlib/system.h"
#include "classlib/throwable.h"
#include "classlib/timer.h"
#include "platform/log.h"
#include "runtime/application.h"
#include "runtime/array.h"
#include "runtime/constant_pool.h"
#include "runtime/exceptions.h"
#include "runtime/host/archive.h"
#include "runtime/object_manager.h"

namespace {

// Groups and registration points are set while the runtime starts, on the
// UI thread, before the set-up reads them.
std::vector<StaticFieldGroup>& groups() {
  // The vector is made on first use and never destroyed, so a registration or release that runs
  // during static construction or exit still finds it.
  static std::vector<StaticFieldGroup>* list = new std::vector<StaticFieldGroup>;
  return *list;
}

// Indexed by step number, so entry 0 stays unused. The entries of the steps run from here also
// stay null, because setClassInitializer refuses them.
ClassInitializer g_initializers[kInitStepCount + 1];
InitStepObserver g_initStepObserver = nullptr;

// Indexed by step number: the empty first entry puts step 1 at index 1, and the order must follow
// InitStep or the log names the wrong step.
const char* const kStepNames[kInitStepCount + 1] = {
    "",
    "initTypePriorityPairs",
    "BitmapFont statics",
    "cActor::clinit",
    "hero statics",
    "game constants",
    "initMotionConstants",
    "VXLibPlayer statics",
    "cGame::clinit",
    "derived game constants",
    "DBEHAVIOR::clinit",
    "DENEMY::clinit",
    "enemy statics",
    "game table group",
    "java_lang_System::clinit",
    "java_lang_Boolean::clinit",
    "XPR::clinit",
    "ASprite::clinit",
    "java_lang_Runtime::clinit",
    "initTypeSpriteTable",
};

// Must list the same steps as the switch in classInitializer. A step found only in the switch
// could be registered with success and yet never run the registered function.
bool ownStep(InitStep step) {
  return step == InitStep::kGameTableGroup || step == InitStep::kSystem || step == InitStep::kBoolean ||
         step == InitStep::kRuntime;
}

// The library's groups, which the set-up always knows.
void clearLangStatics() {
  java_lang_System::clearStatics();
  java_lang_Runtime::clearStatics();
  java_lang_Character::clearStatics();
}

// Each element of s_longs is a reference of its own and needs its own entry. A reference field
// added to the group belongs here and in clearStatics, or the collector is not told of it.
Object** const kGameTableRoots[] = {
    &GameTableGroup::s_ints,
    &GameTableGroup::s_longs[0],
    &GameTableGroup::s_longs[1],
    &GameTableGroup::s_longs[2],
    &GameTableGroup::s_objects,
};

Object** const* gameTableRoots(jint* count) {
  *count = jint(sizeof kGameTableRoots / sizeof kGameTableRoots[0]);
  return kGameTableRoots;
}

// Held apart from the registered groups, so registerStaticFieldGroup does not compare against
// these and cannot replace one.
const StaticFieldGroup kBuiltInGroups[] = {
    {"java.lang", langStaticRoots, clearLangStatics},
    {"java.lang.Boolean", numberStaticRoots, java_lang_Boolean::clearStatics},
    {"java.util time classes", utilTimeStaticRoots, clearUtilTimeStatics},
    {"game table group", gameTableRoots, GameTableGroup::clearStatics},
};

template <class F>
void forEachGroup(F f) {
  // Built-in groups come first, then the others in order of registration, which is also the order
  // of the root table. f must not register a group, since growing the vector would invalidate this
  // loop.
  for (const StaticFieldGroup& g : kBuiltInGroups) f(g);
  for (const StaticFieldGroup& g : groups()) f(g);
}

// A step that leaves an exception pending must not hand it to the next
// one (which would take it at its first test and stop early).
void clearStepException(int step) {
  if (java_lang_Throwable* e = getPendingException()) {
    logPrintf("StaticClass::initialize: step %d (%s) left an exception of class %d pending; cleared", step,
              kStepNames[step], int(e->classId()));
    clearPendingException();
  }
}

}  // namespace

void registerStaticFieldGroup(const StaticFieldGroup& group) {
  for (StaticFieldGroup& g : groups()) {
    // Null roots or names do not count as equal. Without these tests, two differently named groups
    // that both have no reference fields would match, and the second would overwrite the first.
    if ((group.roots && g.roots == group.roots) || (group.name && g.name && strcmp(g.name, group.name) == 0)) {
      g = group;
      return;
    }
  }
  groups().push_back(group);
}

bool setClassInitializer(InitStep step, ClassInitializer initializer) {
  int n = int(step);
  if (n < 1 || n > kInitStepCount || ownStep(step)) return false;
  g_initializers[n] = initializer;
  return true;
}

ClassInitializer classInitializer(InitStep step) {
  int n = int(step);
  if (n < 1 || n > kInitStepCount) return nullptr;
  switch (step) {
    case InitStep::kGameTableGroup: return GameTableGroup::clinit;
    case InitStep::kSystem: return java_lang_System::clinit;
    case InitStep::kBoolean: return java_lang_Boolean::clinit;
    case InitStep::kRuntime: return java_lang_Runtime::clinit;
    default: return g_initializers[n];
  }
}

// ------------------------------------------------------ game table group

uint8_t GameTableGroup::s_flag = 0;
Object* GameTableGroup::s_ints = nullptr;
Object* GameTableGroup::s_longs[3] = {};
Object* GameTableGroup::s_objects = nullptr;

void GameTableGroup::clearStatics() {
  s_flag = 0;
  s_ints = nullptr;
  for (Object*& l : s_longs) l = nullptr;
  s_objects = nullptr;
}

void GameTableGroup::clinit() {
  s_flag = 0;
  // Each array goes straight into a field that fillRootTable has already listed, so a collection
  // run by a later create still finds the earlier arrays.
  s_ints = IntArray::create(24);
  for (Object*& l : s_longs) l = Long64Array::create(24);
  s_objects = ObjectArray::create(0, 24);
}

// ------------------------------------------------------------ the block

StaticClass::StaticClass() : m_constantPool(nullptr) {}

StaticClass::~StaticClass() { release(); }

void StaticClass::clearStatics() {
  m_constantPool = nullptr;
  forEachGroup([](const StaticFieldGroup& g) {
    if (g.clear) g.clear();
  });
}

void StaticClass::initialize() {
  // 1. Every static field empty.
  clearStatics();
  // 2. The descriptors: Application::init fills them before anything is
  // created; filling them again would drop the offset tables of objects
  // made since.
  ClassDescriptor* descriptors = classDescriptors();
  if (descriptors[kClass_Object].m_name == nullptr) initClassDescriptors(descriptors);
  // 4 before 3: the table lists field addresses, which exist before any
  // field is set, and the archive index that the pool's lookup loads lives
  // in static fields that must be roots while the pool's strings are made.
  fillRootTable();
  // 3. The string constant pool.
  loadConstantPool();
  // 5. The class initialisers.
  runClassInitializers();
}

void StaticClass::fillRootTable() {
  m_roots.clear();
  std::unordered_set<Object**> seen;
  forEachGroup([&](const StaticFieldGroup& g) {
    if (!g.roots) return;
    jint count = 0;
    Object** const* table = g.roots(&count);
    for (jint i = 0; table && i < count; ++i) {
      Object** field = table[i];
      if (!field) continue;
      // insert reports false for an address already seen. Lists A, B and then B, C give the table
      // A, B, C and one log line.
      if (!seen.insert(field).second) {
        logPrintf("StaticClass::fillRootTable: a static field of %s is listed twice; kept once", g.name);
        continue;
      }
      m_roots.push_back(field);
    }
  });
  ObjectManager* om = currentObjectManager();
  if (!om) return;
  // Hands over the vector's own storage, so this comes after the last push_back, which could move
  // it.
  om->setStaticRoots(m_roots.data(), jint(m_roots.size()));
  // The address of the pool word is registered, not its present value, so the pool that
  // loadConstantPool assigns later needs no second registration.
  om->setConstantPoolRoot(reinterpret_cast<Object**>(&m_constantPool));
  registerConstantPool(&m_constantPool);
}

void StaticClass::loadConstantPool() {
  m_constantPool = nullptr;
  String* name = String::newFromCString("/constants.bin");
  java_io_InputStream* in = name ? getResourceAsStream(name) : nullptr;
  // Clearing the exception does not end the load; the null test below decides that. A failed open
  // that gives no stream therefore logs both messages and leaves the pool null.
  if (getPendingException()) {
    logPrintf("StaticClass::loadConstantPool: opening /constants.bin failed; cleared");
    clearPendingException();
  }
  if (isNullRef(in)) {
    logPrintf("StaticClass::loadConstantPool: /constants.bin not found; no string constants");
    return;
  }
  // The stream is not closed: the collector closes the file with it.
  loadConstantPoolFrom(in);
}

bool StaticClass::loadConstantPoolFrom(java_io_InputStream* in) {
  m_constantPool = nullptr;
  auto* data = newObject<java_io_DataInputStream>(java_io_DataInputStream::kClassId);
  if (!data) {
    logPrintf("StaticClass::loadConstantPool: no memory for the stream");
    return false;
  }
  data->init(in);
  jint count = data->readInt();
  if (java_lang_Throwable* e = getPendingException()) {
    logPrintf("StaticClass::loadConstantPool: the string count could not be read (exception class %d); "
              "no string constants",
              int(e->classId()));
    clearPendingException();
    // Asks for an array of length zero, unlike the null pool left when the entry is not found.
    m_constantPool = ObjectArray::create(0, 0);
    return false;
  }
  // Every string takes at least its two length bytes.
  jint left = data->available();
  if (left < 0) left = 0;
  // The product is taken in 64 bits because a large count doubled would overflow 32. With 10 bytes
  // left, a count of 5 needs 10 and passes, while 6 needs 12 and is refused. A count of 0 passes
  // even with nothing left and gives an empty pool.
  if (count < 0 || int64_t(count) * kMinPoolStringBytes > int64_t(left)) {
    logPrintf("StaticClass::loadConstantPool: refused string count %d for %d bytes of strings; no string constants",
              int(count), int(left));
    m_constantPool = ObjectArray::create(0, 0);
    return false;
  }
  // Stored in the rooted pool word before any string is read, so the strings already set stay
  // reachable while readUTF allocates more.
  m_constantPool = ObjectArray::create(0, count);
  if (!m_constantPool) {
    logPrintf("StaticClass::loadConstantPool: no memory for %d string constants", int(count));
    return false;
  }
  for (jint i = 0; i < count; ++i) {
    String* s = data->readUTF();
    // Tested before the null check, so a null string that comes with an exception is reported as a
    // failed read and its exception is cleared.
    if (java_lang_Throwable* e = getPendingException()) {
      logPrintf("StaticClass::loadConstantPool: string %d of %d could not be read (exception class %d); "
                "the pool keeps the %d strings read",
                int(i), int(count), int(e->classId()), int(i));
      clearPendingException();
      return false;
    }
    if (isNullRef(s)) {
      // The heaps are full even after the collection the allocation ran:
      // every later string would force another full collection and fail
      // the same way, so loading stops here as a failed read does.
      logPrintf("StaticClass::loadConstantPool: string %d of %d could not be made (no memory); "
                "the pool keeps the %d strings read",
                int(i), int(count), int(i));
      return false;
    }
    s->m_collectable = 0;
    m_constantPool->set(i, s);
  }
  return true;
}

void StaticClass::runClassInitializers() {
  for (int step = 1; step <= kInitStepCount; ++step) {
    // The observer is called for an empty registration point too, so it sees all 19 numbers in
    // order.
    if (g_initStepObserver) g_initStepObserver(step);
    if (ClassInitializer init = classInitializer(InitStep(step))) init();
    clearStepException(step);
  }
}

// The leading :: selects the free function; without it the name would find this member, which
// takes no argument.
void StaticClass::freeReferenceOffsets() { ::freeReferenceOffsets(classDescriptors()); }

// Withdraws the roots from the collector before emptying m_roots, whose storage was handed over.
// Running it twice does no harm, so an explicit call may be followed by the destructor's.
void StaticClass::release() {
  m_constantPool = nullptr;
  registerConstantPool(nullptr);
  if (ObjectManager* om = currentObjectManager()) {
    om->setConstantPoolRoot(nullptr);
    om->setStaticRoots(nullptr, 0);
  }
  m_roots.clear();
  forEachGroup([](const StaticFieldGroup& g) {
    if (g.clear) g.clear();
  });
}

StaticClass* getStaticClass() {
  Application* app = getApplication();
  return app ? app->m_staticClass : nullptr;
}

StaticClass* runStaticInitializers(Application* app) {
  if (!app) return nullptr;
  if (app->m_staticClass) {
    logPrintf("runStaticInitializers: the statics are already set up");
    return app->m_staticClass;
  }
  auto* block = new StaticClass;
  // Stored before initialize runs, so that getStaticClass already finds the block from within a
  // class initialiser when app is the running Application.
  app->m_staticClass = block;
  block->initialize();
  return block;
}

void releaseStatics(Application* app) {
  if (!app || !app->m_staticClass) return;
  StaticClass* block = app->m_staticClass;
  // Detached before the delete, so getStaticClass no longer returns the block through app while it
  // is being released, and a second call returns early.
  app->m_staticClass = nullptr;
  delete block;  // releases it first
}

void setInitStepObserver(InitStepObserver observer) { g_initStepObserver = observer; }
