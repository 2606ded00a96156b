// java_lang_Thread (class id 51). The profile side (fields, constructors,
// priority, run, join, toString) is in classlib/thread.cpp; the natives
// over the thread table (start, sleep, yield, currentThread, activeCount,
// isAlive, setPriority0) are in runtime/threads.cpp.
//
// Layout after the object header: the Runnable interface part, priority,
// target. A Thread is not collectable from its start until its run
// returns; its target is a registered reference field, so a running
// thread's target is kept as well.
#pragma once
#include "runtime/interfaces.h"
#include "runtime/object.h"

class java_lang_Thread : public Object, public java_lang_Runnable {
 public:
  static constexpr jint kClassId = kClass_java_lang_Thread;
  static constexpr jint kMinPriority = 1;
  static constexpr jint kNormPriority = 5;
  static constexpr jint kMaxPriority = 10;

  // Slot 3: pool string 261, the decimal hashCode, pool string 193, the
  // decimal priority and pool string 262.
  String* toString() override;
  // Slot 5: answers java_lang_Runnable (46).
  void* getInterface(jint classId) override;
  // Slot 6: starts the thread (a Thread that has a slot is not started
  // again). The slot index, or -1 when the thread is refused (all 8 slots
  // taken, logged) or cannot be created.
  virtual jint start();
  // Slot 7.
  virtual jint getPriority();
  // Runnable slot 0: the target's run through its Runnable part; without a
  // target nothing.
  void run() override;

  jint m_priority;
  Object* m_target;

  static Object* initHeader(void* block);
  // Thread(): priority 5, then the calling thread's priority; no target;
  // setPriority(priority).
  void init();
  // Thread(Runnable target): the same with the target stored.
  void initWithRunnable(Object* target);
  // 1 to 10: stored and applied (setPriority0); anything else raises
  // java_lang_IllegalArgumentException and changes nothing.
  void setPriority(jint p);
  // Returns at once on the current thread; else yields until the thread
  // is no longer alive.
  void join();

  // Natives (runtime/threads.cpp).
  // Sleeps ms milliseconds (a negative value counts as 0; 0 yields). In
  // cooperative mode while a collection stops the world the thread parks
  // first and then sleeps what is left.
  static void sleep(jlong ms);
  static void yield();
  // The calling thread's Thread; null on a thread the runtime did not
  // start (the UI thread is registered by ApplicationImpl::initThreads).
  static java_lang_Thread* currentThread();
  // Occupied slots, the UI thread included.
  static jint activeCount();
  // Whether the Thread has a slot.
  static jboolean isAlive(java_lang_Thread* thread);
  // With a slot: platform priority min(9 - p, 7); a negative result is
  // refused (unchanged).
  static void setPriority0(java_lang_Thread* thread, jint p);
  // The platform priority of the Thread's slot, -1 without one (tests).
  static jint platformPriority(java_lang_Thread* thread);
};

// Registers the Thread's header initialiser.
void registerThreadClasses();
