/*
 * Runs tasks at their due times on a thread that belongs to a Timer. The schedule methods turn a
 * delay or a Date into a due time for sched, which marks the task and puts it into a binary heap
 * ordered by due time; mainLoop waits for the head, then removes or reschedules it and runs it.
 * The sign of the stored period selects the mode: 0 runs once, negative is fixed delay, positive
 * fixed rate. Timer and thread share the queue under its monitor; where a task's lock is needed
 * too, it is taken second. The last part registers the utility classes and their static roots.
 */
#include "classlib/timer.h"

#include "classlib/calendar.h"
#include "classlib/random.h"
#include "classlib/system.h"
#include "classlib/throwable.h"
#include "classlib/timezone.h"
#include "platform/log.h"
#include "runtime/array.h"
#include "runtime/constant_pool.h"
#include "runtime/exceptions.h"
#include "runtime/monitors.h"
#include "runtime/object_manager.h"
#include "runtime/translated.h"

namespace {

// Constant pool indices of the exception messages, for raiseIllegalArgument and raiseIllegalState.
constexpr jint kMsgNegativeDelay = 230;
constexpr jint kMsgBadPeriod = 231;
constexpr jint kMsgNegativeTime = 232;
constexpr jint kMsgTimerCancelled = 233;
constexpr jint kMsgTaskNotNew = 234;

bool raiseIllegalArgument(jint poolIndex) {
  return throwNew<java_lang_IllegalArgumentException>(getStringConstant(poolIndex));
}

bool raiseIllegalState(jint poolIndex) {
  return throwNew<java_lang_IllegalStateException>(getStringConstant(poolIndex));
}

jlong now() { return java_lang_System::currentTimeMillis(); }

// A negative delay and a period that is not positive raise
// IllegalArgumentException; false then.
bool delayValid(jlong delay) {
  if (delay >= 0) return true;
  raiseIllegalArgument(kMsgNegativeDelay);
  return false;
}

// Zero must be refused here because a stored period of 0 means a single run, and a negative one
// because the sign is used to tell fixed delay from fixed rate.
bool periodValid(jlong period) {
  if (period > 0) return true;
  raiseIllegalArgument(kMsgBadPeriod);
  return false;
}

// The Date's time on the timer's scale (as the Date gives it).
bool dateTime(java_util_Date* date, jlong* time) {
  if (!nullCheck(date)) return false;
  *time = date->getTime();
  return true;
}

}  // namespace

// -------------------------------------------------------------- TaskQueue

Object* java_util_TaskQueue::initHeader(void* block) {
  return constructObject<java_util_TaskQueue>(block, kClassId);
}

void java_util_TaskQueue::initFields() {
  m_tasks = nullptr;
  m_size = 0;
  registerFields(this, &m_tasks);
}

void java_util_TaskQueue::init() {
  initFields();
  m_tasks = ObjectArray::create(0, kInitialLength);
  m_size = 0;
}

jboolean java_util_TaskQueue::isEmpty() { return m_size == 0 ? 1 : 0; }

// Empties the slots as well as the count, so that the array no longer keeps the dropped tasks
// reachable. Their states stay as they are: a dropped task still reads as scheduled.
void java_util_TaskQueue::clear() {
  ObjectArray* tasks = m_tasks;
  if (!isNullRef(tasks) && tasks->m_data)
    for (jint i = 1; i <= m_size && i < tasks->m_length; ++i) tasks->set(i, nullptr);
  m_size = 0;
}

// Valid positions run from 1 to m_size, as slot 0 of the array is unused; anything else gives
// null, which is how getMin answers on an empty queue.
java_util_TimerTask* java_util_TaskQueue::taskAt(jint i) const {
  ObjectArray* tasks = m_tasks;
  if (i < 1 || i > m_size || isNullRef(tasks) || !tasks->m_data || i >= tasks->m_length) return nullptr;
  return static_cast<java_util_TimerTask*>(tasks->get(i));
}

bool java_util_TaskQueue::add(java_util_TimerTask* task) {
  ObjectArray* tasks = m_tasks;
  jint length = (isNullRef(tasks) || !tasks->m_data) ? 0 : tasks->m_length;
  jint size = m_size + 1;
  // Slot 0 takes up one element, so an array of length 128 is full with 127 tasks: the next one
  // makes size 128 and the array grows to 256.
  if (size >= length) {
    jint newLength = length < kInitialLength / 2 ? kInitialLength : length * 2;
    ObjectArray* grown = ObjectArray::create(0, newLength);
    // A failed growth returns before m_size or m_tasks change, so the queue stays usable with its
    // old tasks.
    if (!grown || !grown->m_data) {
      logPrintf("java_util_TaskQueue::add(): no memory for %d tasks", int(newLength));
      return false;
    }
    tasks = m_tasks;
    if (length > 0) arraycopy(tasks, 0, grown, 0, size < length ? size : length);
    m_tasks = grown;
    tasks = grown;
  }
  // The count is raised before fixUp, since taskAt rejects positions beyond m_size and the new
  // entry would otherwise compare as due last and never rise.
  m_size = size;
  tasks->set(size, task);
  fixUp(size);
  return true;
}

java_util_TimerTask* java_util_TaskQueue::getMin() { return taskAt(1); }

void java_util_TaskQueue::removeMin() {
  if (m_size < 1) return;
  ObjectArray* tasks = m_tasks;
  // The last entry takes the root's place and its old slot is cleared afterwards. With a single
  // task both are slot 1, so this order leaves the slot null.
  tasks->set(1, tasks->get(m_size));
  tasks->set(m_size, nullptr);
  --m_size;
  fixDown(1);
}

void java_util_TaskQueue::rescheduleMin(jlong newTime) {
  java_util_TimerTask* head = getMin();
  if (!nullCheck(head)) return;
  // The entry sits at the root and has no parent, so sifting down alone restores the order. The
  // caller must hold the queue's monitor and have the right task at the head.
  head->m_nextExecutionTime = newTime;
  fixDown(1);
}

void java_util_TaskQueue::swap(jint a, jint b) {
  ObjectArray* tasks = m_tasks;
  Object* t = tasks->get(a);
  tasks->set(a, tasks->get(b));
  tasks->set(b, t);
}

namespace {

// The due time of a heap entry; a missing entry counts as due last.
jlong dueTime(const java_util_TaskQueue* q, jint i) {
  java_util_TimerTask* t = q->taskAt(i);
  return t ? t->m_nextExecutionTime : INT64_MAX;
}

}  // namespace

// The parent of k is k / 2, so an entry at 5 is compared with 2 and then 1. It stops at a parent
// due at the same time or earlier, so equal times cause no swap.
void java_util_TaskQueue::fixUp(jint k) {
  while (k > 1) {
    jint j = k >> 1;
    if (dueTime(this, j) <= dueTime(this, k)) break;
    swap(j, k);
    k = j;
  }
}

void java_util_TaskQueue::fixDown(jint k) {
  for (;;) {
    // The size is below the array length, so 2k cannot wrap.
    jint j = k << 1;
    if (j > m_size || j <= 0) break;
    // Picks the child that is due first, so that after the swap the new parent is not later than
    // its other child. With due times 9, 4, 6 the 9 changes places with the 4, giving 4, 9, 6.
    if (j < m_size && dueTime(this, j) > dueTime(this, j + 1)) ++j;
    if (dueTime(this, k) <= dueTime(this, j)) break;
    swap(k, j);
    k = j;
  }
}

// -------------------------------------------------------------- TimerTask

void* java_util_TimerTask::getInterface(jint classId) {
  if (classId == kClass_java_lang_Runnable) return static_cast<java_lang_Runnable*>(this);
  return Object::getInterface(classId);
}

void java_util_TimerTask::initFields() {
  m_lock = nullptr;
  m_state = kVirgin;
  m_nextExecutionTime = 0;
  m_period = 0;
  registerFields(this, &m_lock);
}

void java_util_TimerTask::init() {
  initFields();
  m_lock = newObject<Object>(kClass_Object);
  m_state = kVirgin;
  m_period = 0;
}

// Only marks the task; its entry stays in the heap until mainLoop finds it at the head. The result
// is 1 only for a task still scheduled: a repeating task gives 1 between runs, a single one that
// has fired or a second cancel gives 0.
jboolean java_util_TimerTask::cancel() {
  MonitorGuard guard(m_lock);
  jboolean result = m_state == kScheduled ? 1 : 0;
  m_state = kCancelled;
  return result;
}

jlong java_util_TimerTask::scheduledExecutionTime() {
  MonitorGuard guard(m_lock);
  // Steps back one period from the next due time, whichever sign the period has: 1500 with a
  // period of 500 or of -500 both give 1000. For a single run the period is 0 and the due time
  // itself comes back.
  return m_period < 0 ? wrapAdd64(m_nextExecutionTime, m_period) : wrapSub64(m_nextExecutionTime, m_period);
}

// ------------------------------------------------------------ TimerThread

Object* java_util_TimerThread::initHeader(void* block) {
  return constructObject<java_util_TimerThread>(block, kClassId);
}

void java_util_TimerThread::init(java_util_TaskQueue* queue) {
  // Both reference fields, before the Thread body registers its one (only
  // the first registration of a class counts): the queue must be traced
  // from the running thread.
  m_queue = nullptr;
  registerFields(this, &m_target, &m_queue);
  java_lang_Thread::init();
  m_newTasksMayBeScheduled = 1;
  m_queue = queue;
}

// Replaces Thread's run, so m_target plays no part in a timer thread.
void java_util_TimerThread::run() { mainLoop(); }

void java_util_TimerThread::mainLoop() {
  java_util_TaskQueue* queue = m_queue;
  if (!nullCheck(queue)) return;
  for (;;) {
    java_util_TimerTask* task = nullptr;
    bool fired = false;
    {
      // Held while the head is chosen and rescheduled, so sched and Timer::cancel cannot change
      // the heap in between. It is released before the task runs.
      MonitorGuard queueGuard(queue);
      while (queue->isEmpty() && m_newTasksMayBeScheduled) objectWait(queue, kIdleWait);
      // Still empty: the timer was cancelled and emptied.
      if (queue->isEmpty()) return;
      task = queue->getMin();
      if (!nullCheck(task)) {
        // An empty head entry is taken out, or the loop would meet it again on each pass.
        queue->removeMin();
        continue;
      }
      jlong current = 0;
      jlong executionTime = 0;
      {
        MonitorGuard taskGuard(task->m_lock);
        if (task->m_state == java_util_TimerTask::kCancelled) {
          // This is where a cancelled task leaves the heap; the loop then starts over with the
          // next head.
          queue->removeMin();
          continue;
        }
        current = now();
        executionTime = task->m_nextExecutionTime;
        // A task due exactly now fires.
        fired = executionTime <= current;
        if (fired) {
          if (task->m_period == 0) {
            queue->removeMin();
            // Set before the run, so a single task that cancels itself while running gets 0.
            task->m_state = java_util_TimerTask::kExecuted;
          } else {
            // Fixed delay counts from this run's start; fixed rate from the
            // planned time, so late runs follow one another until caught up.
            queue->rescheduleMin(task->m_period < 0 ? wrapSub64(current, task->m_period)
                                                    : wrapAdd64(executionTime, task->m_period));
          }
        }
      }
      // Sleeps until the head is due, for instance 300 ms for a task due at 1500 when it is 1200.
      // The loop then picks the head afresh, because a sooner task may have been added or the
      // queue emptied meanwhile.
      if (!fired) objectWait(queue, wrapSub64(executionTime, current));
    }
    if (fired) {
      // Runs with neither monitor held, so the task may itself schedule or cancel, and other
      // threads need not wait for it to finish.
      auto* runnable = static_cast<java_lang_Runnable*>(task->getInterface(kClass_java_lang_Runnable));
      if (runnable) runnable->run();
      // A run that left an exception pending does not stop the loop; the
      // exception is dropped so that the next task does not find it.
      if (getPendingException()) {
        logPrintf("java_util_TimerThread::mainLoop(): a task left an exception pending; dropped");
        clearPendingException();
      }
    }
  }
}

// ------------------------------------------------------------------ Timer

void java_util_Timer::initFields() {
  m_queue = nullptr;
  m_thread = nullptr;
  registerFields(this, &m_queue, &m_thread);
}

void java_util_Timer::init() {
  initFields();
  m_queue = newObject<java_util_TaskQueue>(java_util_TaskQueue::kClassId);
  if (!m_queue) {
    logPrintf("java_util_Timer::init(): no memory for the task queue");
    return;
  }
  m_queue->init();
  m_thread = newObject<java_util_TimerThread>(java_util_TimerThread::kClassId);
  if (!m_thread) {
    logPrintf("java_util_Timer::init(): no memory for the timer thread");
    return;
  }
  // The queue is handed over before start, because mainLoop returns at once when it finds none.
  m_thread->init(m_queue);
  m_thread->start();
}

void java_util_Timer::cancel() {
  MonitorGuard guard(m_queue);
  if (!guard.entered()) return;
  // The flag is cleared before the notify, all under the queue's monitor: the woken thread finds
  // an empty queue and no prospect of tasks, and its loop ends. A task already running is not
  // interrupted.
  if (nullCheck(m_thread)) m_thread->m_newTasksMayBeScheduled = 0;
  m_queue->clear();
  objectNotify(m_queue, 1);
}

void java_util_Timer::sched(java_util_TimerTask* task, jlong time, jlong period) {
  // Also catches a delay so large that adding it to the current time wrapped to a negative value.
  if (time < 0) {
    raiseIllegalArgument(kMsgNegativeTime);
    return;
  }
  if (!nullCheck(task)) return;
  MonitorGuard queueGuard(m_queue);
  if (!queueGuard.entered() || !nullCheck(m_thread)) return;
  if (!m_thread->m_newTasksMayBeScheduled) {
    raiseIllegalState(kMsgTimerCancelled);
    return;
  }
  // start can be refused when all thread slots are taken, and a loop may have ended, so a new
  // thread is made over the same queue. Tasks already waiting there are kept.
  if (!java_lang_Thread::isAlive(m_thread)) {
    auto* thread = newObject<java_util_TimerThread>(java_util_TimerThread::kClassId);
    if (thread) {
      thread->init(m_queue);
      m_thread = thread;
      thread->start();
    } else {
      logPrintf("java_util_Timer::sched(): no memory for a new timer thread");
    }
  }
  {
    MonitorGuard taskGuard(task->m_lock);
    // A task can be scheduled once only: one that is scheduled, executed or cancelled is refused,
    // so it cannot stand in two heaps.
    if (task->m_state != java_util_TimerTask::kVirgin) {
      raiseIllegalState(kMsgTaskNotNew);
      return;
    }
    // Time and period must be in place before add, whose fixUp orders the heap by the due time.
    task->m_nextExecutionTime = time;
    task->m_period = period;
    task->m_state = java_util_TimerTask::kScheduled;
  }
  if (!m_queue->add(task)) {
    // Not queued: the task stays new, as after a refused schedule.
    MonitorGuard taskGuard(task->m_lock);
    task->m_state = java_util_TimerTask::kVirgin;
    task->m_nextExecutionTime = 0;
    task->m_period = 0;
    return;
  }
  // A thread waiting for a later task must plan again.
  if (m_queue->getMin() == task) objectNotify(m_queue, 1);
}

void java_util_Timer::scheduleDelay(java_util_TimerTask* task, jlong delay) {
  if (delayValid(delay)) sched(task, wrapAdd64(now(), delay), 0);
}

void java_util_Timer::scheduleDate(java_util_TimerTask* task, java_util_Date* time) {
  jlong t = 0;
  if (dateTime(time, &t)) sched(task, t, 0);
}

void java_util_Timer::scheduleDelayPeriod(java_util_TimerTask* task, jlong delay, jlong period) {
  // The negated period marks fixed delay: 500 is stored as -500. Since periodValid has passed only
  // positive values, the negation cannot overflow.
  if (delayValid(delay) && periodValid(period)) sched(task, wrapAdd64(now(), delay), -period);
}

void java_util_Timer::scheduleDatePeriod(java_util_TimerTask* task, java_util_Date* firstTime, jlong period) {
  jlong t = 0;
  // The period is checked first, so with a bad period and a null date the period's exception is
  // the one raised.
  if (periodValid(period) && dateTime(firstTime, &t)) sched(task, t, -period);
}

void java_util_Timer::scheduleAtFixedRateDelay(java_util_TimerTask* task, jlong delay, jlong period) {
  // A period kept positive marks fixed rate.
  if (delayValid(delay) && periodValid(period)) sched(task, wrapAdd64(now(), delay), period);
}

void java_util_Timer::scheduleAtFixedRateDate(java_util_TimerTask* task, java_util_Date* firstTime, jlong period) {
  jlong t = 0;
  if (periodValid(period) && dateTime(firstTime, &t)) sched(task, t, period);
}

// ---------------------------------------------------------- registration

void registerTimerClasses() {
  registerHeaderInitializer(kClass_java_util_TaskQueue, sizeof(java_util_TaskQueue), &java_util_TaskQueue::initHeader);
  registerHeaderInitializer(kClass_java_util_TimerThread, sizeof(java_util_TimerThread),
                            &java_util_TimerThread::initHeader);
}

// Empties the statics of the time zone and calendar classes, so that no reference from an earlier
// start is left in them.
void clearUtilTimeStatics() {
  java_util_TimeZone::clearStatics();
  java_util_TimeZoneImpl::clearStatics();
  java_util_Calendar::clearStatics();
  java_util_CalendarImpl::clearStatics();
}

void registerUtilTimeClasses() {
  registerRandomClasses();
  registerTimeZoneClasses();
  registerCalendarClasses();
  registerTimerClasses();
  clearUtilTimeStatics();
}

namespace {

// Holds the addresses of the fields, not their values, so objects assigned later are found too. A
// new static reference field in these classes needs an entry here to count as a root.
Object** const kUtilTimeRoots[] = {
    &java_util_TimeZone::s_defaultZone,
    &java_util_TimeZoneImpl::s_monthLength,
    &java_util_TimeZoneImpl::s_zones,
    &java_util_TimeZoneImpl::s_ids,
    &java_util_Calendar::s_daysBeforeMonth,
    &java_util_Calendar::s_daysBeforeMonthLeap,
    &java_util_Calendar::s_instance,
    &java_util_Calendar::s_monthNames,
    &java_util_Calendar::s_dayNames,
    &java_util_CalendarImpl::s_daysBeforeMonth,
    &java_util_CalendarImpl::s_daysBeforeMonthLeap,
};

}  // namespace

Object** const* utilTimeStaticRoots(jint* count) {
  // The count follows the table's size by itself, and a caller that does not want it may pass
  // null.
  if (count) *count = jint(sizeof kUtilTimeRoots / sizeof kUtilTimeRoots[0]);
  return kUtilTimeRoots;
}
