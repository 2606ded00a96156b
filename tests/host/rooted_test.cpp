// The extra roots behind Rooted<T>: an object that only a fixture member
// holds survives a full collection when the member is Rooted, and is freed
// when it is a plain pointer (the collector does not scan C++ objects).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "rooted.h"
#include "runtime/extra_roots.h"
#include "runtime/object_manager.h"
#include "runtime/runtime_fixture.h"
#include "stack_scrub.h"

#define NOINLINE __attribute__((noinline))

namespace {

std::vector<int> g_freed;

class Tracked : public Object {
 public:
  ~Tracked() override { g_freed.push_back(m_id); }
  jint m_id = 0;
  jint m_payload[3];
};

NOINLINE Tracked* makeTracked(int id) {
  auto* t = newObject<Tracked>(kClass_Object);
  if (t) t->m_id = id;
  return t;
}

using stack_scrub::deep;
using stack_scrub::scrubStack;

bool freed(int id) {
  for (int f : g_freed)
    if (f == id) return true;
  return false;
}

class FixtureHeld : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    g_freed.clear();
    deep([this] {
      rooted = makeTracked(1);
      plain = makeTracked(2);
    });
    scrubStack();
  }
  void TearDown() override {
    rooted = nullptr;
    RuntimeTest::TearDown();
  }
  void collect() {
    scrubStack();
    app->m_objectManager->gc(4);
  }

  Rooted<Tracked> rooted;
  Tracked* plain = nullptr;
};

TEST_F(FixtureHeld, ARootedMemberSurvivesAFullCollectionAndAPlainOneDoesNot) {
  // Every look at the objects happens below the test's own frame, so that
  // no copy of their addresses stays where the stack scan finds it.
  auto idOf = [this] {
    int id = 0;
    deep([&] { id = rooted.get() ? rooted->m_id : -1; });
    return id;
  };
  bool made = false;
  deep([&] { made = rooted.get() && plain; });
  ASSERT_TRUE(made);
  collect();
  EXPECT_FALSE(freed(1)) << "the Rooted member keeps its object";
  EXPECT_EQ(idOf(), 1);
  EXPECT_TRUE(freed(2)) << "a plain member is not a root (the fault Rooted mends)";
  plain = nullptr;
  // Assigning lets the old object go and keeps the new one.
  deep([this] { rooted = makeTracked(3); });
  collect();
  EXPECT_TRUE(freed(1));
  EXPECT_FALSE(freed(3));
  EXPECT_EQ(idOf(), 3);
}

TEST(ExtraRoots, RegistrationsComeAndGoWithTheHolders) {
  const int before = extraRootCount();
  {
    Rooted<Object> a;
    Rooted<Object> b;
    EXPECT_EQ(extraRootCount(), before + 2);
  }
  EXPECT_EQ(extraRootCount(), before);
  Object* slot = nullptr;
  EXPECT_FALSE(unregisterExtraRoot(&slot)) << "not registered";
  EXPECT_FALSE(registerExtraRoot(nullptr));
  // The table is bounded: a full table refuses (and frees up again).
  std::vector<Object*> slots(kMaxExtraRoots);
  int taken = 0;
  while (taken < kMaxExtraRoots && registerExtraRoot(&slots[size_t(taken)])) ++taken;
  EXPECT_EQ(taken, kMaxExtraRoots - before);
  for (int i = 0; i < taken; ++i) EXPECT_TRUE(unregisterExtraRoot(&slots[size_t(i)]));
  EXPECT_EQ(extraRootCount(), before);
}

}  // namespace
