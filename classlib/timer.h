// The task timer: java_util_Timer (class id 66) owns one background thread,
// a java_util_TimerThread (68), and a priority queue of tasks, a
// java_util_TaskQueue (65). Programs subclass java_util_TimerTask (67) and
// give it a run; the timer thread calls it once, or repeatedly at a fixed
// delay after each run's start or at a fixed rate from the planned times.
//
// Times are milliseconds of java_lang_System::currentTimeMillis (the tick
// count); a Date given to a schedule operation is read on the same scale.
//
// Locks: the queue's monitor guards the heap, its size and the thread's
// m_newTasksMayBeScheduled; each task's m_lock monitor guards its state
// and times. The order is always queue first, then task. A task's run is
// called with no lock held.
//
// The timer thread is kept by the collector while it runs (a started
// thread is not collectable, and its queue is a traced reference field),
// and it counts as parked for a collection while it waits on the queue.
#pragma once
#include "classlib/thread.h"
#include "runtime/interfaces.h"
#include "runtime/object.h"
#include "runtime/types.h"

class ObjectArray;
class java_util_Date;
class java_util_TimerTask;

class java_util_TaskQueue : public Object {
 public:
  static constexpr jint kClassId = kClass_java_util_TaskQueue;
  static constexpr jint kInitialLength = 4;

  // Slot 6.
  virtual jboolean isEmpty();
  // Slot 7: drops every task; the size becomes 0.
  virtual void clear();

  // A binary min-heap on the tasks' next execution times, from index 1
  // (index 0 unused): the parent of k is k / 2, its children 2k and 2k + 1.
  ObjectArray* m_tasks;
  jint m_size;

  static Object* initHeader(void* block);
  // An array of 4, size 0.
  void init();
  void initFields();
  // Adds the task; the array doubles when the size reaches its length.
  // false (logged, nothing added) when the larger array cannot be had.
  bool add(java_util_TimerTask* task);
  // The task due first (null when empty).
  java_util_TimerTask* getMin();
  void removeMin();
  // Gives the head a new time and restores the heap order.
  void rescheduleMin(jlong newTime);
  void fixUp(jint k);
  void fixDown(jint k);

  // The task at heap index i (null outside 1..m_size).
  java_util_TimerTask* taskAt(jint i) const;

 private:
  void swap(jint a, jint b);
};

class java_util_TimerTask : public Object, public java_lang_Runnable {
 public:
  static constexpr jint kClassId = kClass_java_util_TimerTask;
  static constexpr jint kVirgin = 0;
  static constexpr jint kScheduled = 1;
  static constexpr jint kExecuted = 2;
  static constexpr jint kCancelled = 3;

  // Slot 5: answers java_lang_Runnable (the subclass's run).
  void* getInterface(jint classId) override;

  // A plain Object whose monitor guards the state and times.
  Object* m_lock;
  // kVirgin, kScheduled, kExecuted (a one-shot task that has run or is
  // running) or kCancelled.
  jint m_state;
  jlong m_nextExecutionTime;
  // 0 one-shot; > 0 fixed rate with this period; < 0 fixed delay with the
  // negated period.
  jlong m_period;

  // The constructor body: the lock object, state 0, period 0.
  void init();
  void initFields();
  // true when the task was scheduled (and so would have run again);
  // afterwards it is cancelled. A cancelled task stays queued until the
  // thread meets it.
  jboolean cancel();
  // The planned time of the latest run.
  jlong scheduledExecutionTime();
};

class java_util_TimerThread : public java_lang_Thread {
 public:
  static constexpr jint kClassId = kClass_java_util_TimerThread;
  // The longest idle wait before the loop tests again.
  static constexpr jlong kIdleWait = 30000;

  // Runnable slot 0: mainLoop; the thread ends when it returns.
  void run() override;

  jboolean m_newTasksMayBeScheduled;
  java_util_TaskQueue* m_queue;

  // Shares Thread's operation table; collectable until it is started.
  static Object* initHeader(void* block);
  // The Thread() body, then scheduling allowed and the queue kept.
  void init(java_util_TaskQueue* queue);
  // Runs the tasks as they fall due until the timer is cancelled and its
  // queue emptied.
  void mainLoop();
};

class java_util_Timer : public Object {
 public:
  static constexpr jint kClassId = kClass_java_util_Timer;

  java_util_TaskQueue* m_queue;
  java_util_TimerThread* m_thread;

  // A new queue and a started TimerThread over it.
  void init();
  void initFields();
  // No new tasks; the queue is emptied and the thread woken, which then
  // ends.
  void cancel();
  // Queues the task for time (period as stored in the task). Raises
  // java_lang_IllegalArgumentException (pool string 232) for a negative
  // time, java_lang_IllegalStateException for a cancelled timer (233) or a
  // task not new (234); nothing is queued then.
  void sched(java_util_TimerTask* task, jlong time, jlong period);
  // The profile's schedule forms. A negative delay raises with pool string
  // 230, a period <= 0 with 231.
  void scheduleDelay(java_util_TimerTask* task, jlong delay);
  void scheduleDate(java_util_TimerTask* task, java_util_Date* time);
  void scheduleDelayPeriod(java_util_TimerTask* task, jlong delay, jlong period);
  void scheduleDatePeriod(java_util_TimerTask* task, java_util_Date* firstTime, jlong period);
  void scheduleAtFixedRateDelay(java_util_TimerTask* task, jlong delay, jlong period);
  void scheduleAtFixedRateDate(java_util_TimerTask* task, java_util_Date* firstTime, jlong period);
};

// Registers the header initialisers of TaskQueue and TimerThread.
void registerTimerClasses();

// Random, the time zones, Calendar and Date, and the timer: every header
// initialiser of these classes, and their statics emptied.
void registerUtilTimeClasses();
// Empties the statics of the time zones and the calendar. None of these
// classes has a class initialiser: their statics are made on first use.
void clearUtilTimeStatics();
// The addresses of the static reference fields of the time zones and the
// calendar, for the collector's table of static roots; count receives
// their number.
Object** const* utilTimeStaticRoots(jint* count);
