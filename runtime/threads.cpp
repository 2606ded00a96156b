// The thread table, the thread entry, the natives of java_lang_Thread and
// the stopping of the world (see threads.h).
#include "runtime/threads.h"

#include <chrono>
#include <string_view>

#include "classlib/thread.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/region.h"
#include "platform/shell.h"
#include "platform/suspend.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "runtime/application.h"
#include "runtime/exceptions.h"
#include "runtime/memory_manager.h"
#include "runtime/object_manager.h"
#include "runtime/thread_state.h"

void ThreadSlot::clear() {
  m_thread = nullptr;
  m_handle = nullptr;
  m_threadId = 0;
  m_stackTop = nullptr;
  m_savedSp = nullptr;
  m_parked.store(0);
  m_entered.store(0);
  m_suspend = nullptr;
  m_fakeStack = nullptr;
  m_platformPriority = 0;
  m_depth = 0;
  m_parkedForLock.store(0);
  m_stoppedBySignal = false;
  m_registerCount = 0;
  m_windowCount = 0;
}

namespace {

// The calling thread's slot while it is registered.
thread_local ThreadSlot* t_slot = nullptr;
// The calling thread is stopping the world: its own waits do not park.
thread_local bool t_stopping = false;

// The longest single sleep of the platform.
constexpr jlong kLongestSleep = 0xFFFFFFFE;

ApplicationImpl* impl() { return ApplicationImpl::getInstance(); }

// The enter side of every blocking wait of the platform layer, with the
// registers and stack pointer recorded by the parking hook. The outermost
// wait of a registered thread parks it.
void onParkCapture(const uintptr_t* registers, int count, const void* sp) {
  ThreadSlot* s = t_slot;
  if (!s || t_stopping) return;
  if (s->m_depth++ > 0) return;
  if (count > kParkedRegisterWords) count = kParkedRegisterWords;
  for (int i = 0; i < count; ++i) s->m_registers[i] = registers[i];
  s->m_registerCount = count;
  size_t words = kParkWindowWords;
  uintptr_t from = uintptr_t(sp);
  uintptr_t top = uintptr_t(s->m_stackTop);
  if (top <= from)
    words = 0;
  else if ((top - from) / sizeof(uintptr_t) < words)
    words = (top - from) / sizeof(uintptr_t);
  plat::copyStackWords(s->m_window, sp, words);
  s->m_windowCount = int(words);
  s->m_savedSp = sp;
  s->m_parkedForLock.store(plat::insideLockWait() ? 1 : 0, std::memory_order_relaxed);
  // Seen by a stopping thread only after everything above.
  s->m_parked.store(1, std::memory_order_seq_cst);
}

// The leave side: a thread leaving its outermost wait while the world is
// stopped stays parked until the world restarts.
void onBlockingLeave() {
  ThreadSlot* s = t_slot;
  if (!s || t_stopping) return;
  if (--s->m_depth > 0) return;
  impl()->leaveParked(s);
}

}  // namespace

void ApplicationImpl::leaveParked(ThreadSlot* s) {
  for (;;) {
    // Together with the stopping thread's store of m_stopRequested before
    // its look at m_parked: either it sees this thread running and waits
    // for it, or this thread sees the stop and parks again.
    s->m_parked.store(0, std::memory_order_seq_cst);
    if (!m_stopRequested.load(std::memory_order_seq_cst)) return;
    s->m_parked.store(1, std::memory_order_seq_cst);
    while (m_stopRequested.load(std::memory_order_acquire)) m_stopRequested.wait(1, std::memory_order_acquire);
  }
}

namespace {

bool slotParked(void* ctx) { return static_cast<ThreadSlot*>(ctx)->m_parked.load(std::memory_order_seq_cst) != 0; }

void waitUntilParked(ThreadSlot& s) {
  for (int round = 0; !slotParked(&s); ++round) {
    if (round < 1000)
      plat::yieldThread();
    else
      plat::sleepMs(1);
  }
}

const void* stackTopOfCallingThread(const void* fallback) {
  void* high = nullptr;
  if (plat::currentThreadStackBounds(nullptr, &high) && high) return high;
  return fallback;
}

bool platformIsPocketPc() {
  char16_t type[80] = {};
  if (!plat::SystemParametersInfoW(plat::SPI_GETPLATFORMTYPE, sizeof type, type, 0)) return false;
  type[79] = 0;
  return std::u16string_view(type) == u"PocketPC";
}

void runThread(java_lang_Thread* thread) {
  Object* target = thread->m_target;
  Object* runner = isNullRef(target) ? static_cast<Object*>(thread) : target;
  auto* runnable = static_cast<java_lang_Runnable*>(runner->getInterface(kClass_java_lang_Runnable));
  if (!runnable) {
    reportNullPointer();
    return;
  }
  runnable->run();
}

}  // namespace

// ------------------------------------------------------------ start-up

void ApplicationImpl::initThreads() {
  m_preemptive = platformIsPocketPc() ? 1 : 0;
  // The pending-exception state exists before the thread can be stopped,
  // so that making it never waits for a lock while the world is stopped.
  currentThreadState();
  closeThreads();
  int here = 0;
  {
    plat::Lock lock(m_threadLock);
    for (ThreadSlot& slot : m_threads) slot.clear();
    if (!m_uiThread) {
      // Outside the collected heaps: the collector never frees it.
      void* block = plat::lowCalloc(1, sizeof(java_lang_Thread));
      if (block) m_uiThread = constructObject<java_lang_Thread>(block, java_lang_Thread::kClassId);
    }
    if (m_uiThread) {
      m_uiThread->m_priority = 9 - kNormalPlatformPriority;
      m_uiThread->m_target = nullptr;
      ThreadSlot& s = m_threads[0];
      s.m_thread = m_uiThread;
      s.m_threadId = plat::currentThreadId();
      s.m_stackTop = stackTopOfCallingThread(&here);
      s.m_suspend = plat::registerSuspendTarget();
      s.m_fakeStack = plat::currentFakeStack();
      s.m_platformPriority = kNormalPlatformPriority;
      s.m_entered.store(1);
      t_slot = &s;
    } else {
      logPrintf("ApplicationImpl::initThreads(): no memory for the UI thread's Thread");
    }
  }
  m_stopRequested.store(0);
  {
    plat::Lock lock(m_monitorLock);
    clearMonitors();
  }
  m_lastGcTick = plat::GetTickCount();
  plat::setParkCapture(&onParkCapture);
  plat::setBlockingHooks(plat::BlockingHooks{plat::parkingEnterHook(), &onBlockingLeave});
  installMonitors();
}

void ApplicationImpl::closeThreads() {
  plat::Lock lock(m_threadLock);
  ThreadSlot& ui = m_threads[0];
  if (ui.m_thread && ui.m_threadId == plat::currentThreadId()) {
    plat::unregisterSuspendTarget(ui.m_suspend);
    ui.m_suspend = nullptr;
  }
  if (t_slot == &ui) t_slot = nullptr;
  for (ThreadSlot& slot : m_threads) slot.clear();
  if (m_uiThread) {
    m_uiThread->~java_lang_Thread();
    plat::lowFree(m_uiThread);
    m_uiThread = nullptr;
  }
  plat::Lock monitors(m_monitorLock);
  clearMonitors();
}

// --------------------------------------------------------- thread table

int ApplicationImpl::registerThread(java_lang_Thread* thread) {
  if (!thread) return -1;
  plat::Lock lock(m_threadLock);
  for (int i = 0; i < kMaxThreads; ++i) {
    if (!m_threads[i].m_thread) {
      m_threads[i].clear();
      m_threads[i].m_thread = thread;
      return i;
    }
  }
  return -1;
}

int ApplicationImpl::findThread(const java_lang_Thread* thread) {
  if (!thread) return -1;
  plat::Lock lock(m_threadLock);
  for (int i = 0; i < kMaxThreads; ++i)
    if (m_threads[i].m_thread == thread) return i;
  return -1;
}

int ApplicationImpl::findThreadById(uint32_t threadId) {
  plat::Lock lock(m_threadLock);
  for (int i = 0; i < kMaxThreads; ++i)
    if (m_threads[i].m_thread && m_threads[i].m_threadId == threadId) return i;
  return -1;
}

// ------------------------------------------------------ the thread entry

uint32_t threadEntry(void* arg) {
  auto* thread = static_cast<java_lang_Thread*>(arg);
  ApplicationImpl* a = impl();
  currentThreadState();
  plat::SuspendTarget* target = plat::registerSuspendTarget();
  int here = 0;
  const void* top = stackTopOfCallingThread(&here);
  ThreadSlot* slot = nullptr;
  {
    // A stop in progress holds the table lock: the thread waits here, not
    // yet counted, until the world restarts.
    plat::Lock lock(a->m_threadLock);
    int index = a->findThread(thread);
    if (index >= 0) {
      slot = &a->m_threads[index];
      slot->m_stackTop = top;
      slot->m_suspend = target;
      slot->m_fakeStack = plat::currentFakeStack();
      slot->m_depth = 0;
      slot->m_parked.store(0);
      slot->m_entered.store(1);
      t_slot = slot;
    }
  }
  if (!slot) {
    plat::unregisterSuspendTarget(target);
    return 0;
  }
  runThread(thread);
  {
    plat::Lock lock(a->m_threadLock);
    thread->m_collectable = 1;
    plat::ThreadHandle* handle = slot->m_handle;
    t_slot = nullptr;
    slot->clear();
    plat::unregisterSuspendTarget(target);
    // Nothing waits for the platform thread itself: it ends detached.
    plat::closeThread(handle);
  }
  return 0;
}

// ------------------------------------------------------------- natives

jint java_lang_Thread::start() {
  ApplicationImpl* a = impl();
  plat::Lock lock(a->m_threadLock);
  int existing = a->findThread(this);
  if (existing >= 0) return existing;
  int index = a->registerThread(this);
  if (index < 0) {
    logPrintf("java_lang_Thread::start(): all %d thread slots are in use; the thread is not started", kMaxThreads);
    // It will never run: nothing keeps it once it is unreachable.
    m_collectable = 1;
    return -1;
  }
  // Kept, with its target, while it runs (whatever its class).
  m_collectable = 0;
  plat::ThreadHandle* handle = plat::createThreadSuspended(&threadEntry, this);
  if (!handle) {
    logPrintf("java_lang_Thread::start(): the platform thread could not be created");
    a->m_threads[index].clear();
    m_collectable = 1;
    return -1;
  }
  ThreadSlot& s = a->m_threads[index];
  s.m_handle = handle;
  s.m_threadId = plat::threadId(handle);
  s.m_platformPriority = plat::threadPriority(handle);
  plat::resumeThread(handle);
  return index;
}

void java_lang_Thread::sleep(jlong ms) {
  // A negative time would be a wait of almost 50 days as 32 bits.
  if (ms < 0) ms = 0;
  ApplicationImpl* a = impl();
  ThreadSlot* s = t_slot;
  if (!a->m_preemptive && s && !t_stopping && a->m_stopRequested.load(std::memory_order_seq_cst)) {
    uint32_t started = plat::GetTickCount();
    uint32_t id = s->m_threadId;
    logPrintf("java_lang_Thread::sleep(): thread 0x%X suspending...", unsigned(id));
    {
      // An empty wait: the thread parks and stays parked until the world
      // restarts.
      plat::BlockingScope park;
    }
    logPrintf("java_lang_Thread::sleep(): thread 0x%X is awake", unsigned(id));
    jlong parked = jlong(uint32_t(plat::GetTickCount() - started));
    if (parked >= ms) return;
    ms -= parked;
  }
  plat::sleepMs(uint32_t(ms > kLongestSleep ? kLongestSleep : ms));
}

void java_lang_Thread::yield() { sleep(0); }

java_lang_Thread* java_lang_Thread::currentThread() {
  ApplicationImpl* a = impl();
  plat::Lock lock(a->m_threadLock);
  int index = a->findThreadById(plat::currentThreadId());
  return index >= 0 ? a->m_threads[index].m_thread : nullptr;
}

jint java_lang_Thread::activeCount() {
  ApplicationImpl* a = impl();
  plat::Lock lock(a->m_threadLock);
  jint n = 0;
  for (const ThreadSlot& s : a->m_threads) n += s.m_thread ? 1 : 0;
  return n;
}

jboolean java_lang_Thread::isAlive(java_lang_Thread* thread) { return impl()->findThread(thread) >= 0 ? 1 : 0; }

void java_lang_Thread::setPriority0(java_lang_Thread* thread, jint p) {
  ApplicationImpl* a = impl();
  plat::Lock lock(a->m_threadLock);
  int index = a->findThread(thread);
  if (index < 0) return;
  int priority = 9 - p;
  if (priority > 7) priority = 7;
  // Above the highest priority: the platform refuses it.
  if (priority < 0) return;
  ThreadSlot& s = a->m_threads[index];
  s.m_platformPriority = priority;
  if (s.m_handle) plat::setThreadPriority(s.m_handle, priority);
}

jint java_lang_Thread::platformPriority(java_lang_Thread* thread) {
  ApplicationImpl* a = impl();
  plat::Lock lock(a->m_threadLock);
  int index = a->findThread(thread);
  if (index < 0) return -1;
  const ThreadSlot& s = a->m_threads[index];
  return s.m_handle ? plat::threadPriority(s.m_handle) : s.m_platformPriority;
}

// ---------------------------------------------------- stopping the world

namespace {

// Takes everything a stop needs while the others still run (no stopped
// thread can then hold any of it) and announces the stop.
void beginStop(ApplicationImpl* a, uint32_t me) {
  // Taken before this thread counts as stopping: while another thread's
  // stop holds it, this thread parks in the wait like any other waiter,
  // so that stop (which waits for every registered thread to park) can
  // finish instead of waiting for this one for ever.
  a->m_threadLock.enter();
  t_stopping = true;
  a->m_monitorLock.enter();
  Application* app = a->m_application;
  MemoryManager* heaps[2] = {app ? app->m_objectHeap : nullptr, app ? app->m_dataHeap : nullptr};
  for (int i = 0; i < 2; ++i) {
    a->m_stopHeapLocks[i] = heaps[i] ? &heaps[i]->lock() : nullptr;
    if (a->m_stopHeapLocks[i]) a->m_stopHeapLocks[i]->enter();
  }
  a->m_stopOwner.store(me);
  a->m_stopDepth = 1;
  a->m_stopRequested.store(1, std::memory_order_seq_cst);
}

// A registered thread other than the caller that the stops hold.
bool stoppable(const ThreadSlot& s, uint32_t me) { return s.m_thread && s.m_entered.load() && s.m_threadId != me; }

bool atSafePoint(ThreadSlot& s) {
  return !s.m_stoppedBySignal && slotParked(&s) && s.m_parkedForLock.load(std::memory_order_relaxed) == 0;
}

}  // namespace

void ApplicationImpl::suspendThreads() {
  uint32_t me = plat::currentThreadId();
  if (m_stopOwner.load() == me) {
    ++m_stopDepth;
    return;
  }
  beginStop(this, me);
  for (ThreadSlot& s : m_threads) {
    s.m_stoppedBySignal = false;
    if (!stoppable(s, me)) continue;
    if (m_preemptive && s.m_suspend) {
      // A parked thread is stopped already and held at its wait's exit.
      if (slotParked(&s)) continue;
      plat::SuspendResult r = plat::suspendTarget(s.m_suspend, &slotParked, &s);
      if (r == plat::SuspendResult::kSuspended) {
        s.m_stoppedBySignal = true;
        continue;
      }
      if (r == plat::SuspendResult::kCancelled) continue;
      // The signal could not be sent: wait for the thread to park.
    }
    waitUntilParked(s);
  }
}

SafeStop stopThreadsAtSafePoints(uint32_t timeoutMs) {
  ApplicationImpl* a = impl();
  uint32_t me = plat::currentThreadId();
  if (a->m_stopOwner.load() == me) {
    for (ThreadSlot& s : a->m_threads)
      if (stoppable(s, me) && !atSafePoint(s)) return SafeStop::kThreadWaitsForLock;
    ++a->m_stopDepth;
    return SafeStop::kStopped;
  }
  beginStop(a, me);
  // Real time: the tick count may be the fixed frame clock, which stands
  // still between frames.
  auto start = std::chrono::steady_clock::now();
  auto limit = std::chrono::milliseconds(timeoutMs);
  SafeStop result = SafeStop::kStopped;
  for (ThreadSlot& s : a->m_threads) {
    s.m_stoppedBySignal = false;
    if (!stoppable(s, me)) continue;
    // No signal in either mode: the thread must reach a parking point.
    for (int round = 0; !slotParked(&s); ++round) {
      if (std::chrono::steady_clock::now() - start >= limit) {
        result = SafeStop::kTimedOut;
        break;
      }
      if (round < 1000)
        plat::yieldThread();
      else
        plat::sleepMs(1);
    }
    if (result != SafeStop::kStopped) break;
    // Parked for a lock: it may hold a raw pointer, and may wait for a
    // lock that this thread holds; it is neither moved under nor waited for.
    if (!atSafePoint(s)) {
      result = SafeStop::kThreadWaitsForLock;
      break;
    }
  }
  if (result != SafeStop::kStopped) a->resumeThreads();
  return result;
}

void ApplicationImpl::releaseStopHeapLocks() {
  for (int i = 1; i >= 0; --i) {
    if (!m_stopHeapLocks[i]) continue;
    m_stopHeapLocks[i]->leave();
    m_stopHeapLocks[i] = nullptr;
  }
}

void ApplicationImpl::resumeThreads() {
  if (m_stopOwner.load() != plat::currentThreadId()) return;
  if (--m_stopDepth > 0) return;
  for (ThreadSlot& s : m_threads) {
    if (!s.m_stoppedBySignal) continue;
    s.m_stoppedBySignal = false;
    plat::resumeTarget(s.m_suspend);
  }
  m_stopOwner.store(0);
  m_stopRequested.store(0, std::memory_order_seq_cst);
  m_stopRequested.notify_all();
  releaseStopHeapLocks();
  m_monitorLock.leave();
  m_threadLock.leave();
  t_stopping = false;
}

void ApplicationImpl::markThreadStacks(ObjectManager* om) {
  uint32_t me = plat::currentThreadId();
  if (!om || m_stopOwner.load() != me) return;
  m_stackScans.fetch_add(1);
  for (ThreadSlot& s : m_threads) {
    if (!s.m_thread || !s.m_entered.load() || s.m_threadId == me) continue;
    const void* sp;
    const uintptr_t* registers;
    int count = 0;
    if (s.m_stoppedBySignal) {
      sp = plat::suspendedStackPointer(s.m_suspend);
      registers = plat::suspendedRegisters(s.m_suspend, &count);
    } else {
      sp = s.m_savedSp;
      registers = s.m_registers;
      count = s.m_registerCount;
      ObjectManager::markWords(s.m_window, size_t(s.m_windowCount), om);
    }
    ObjectManager::markWords(registers, size_t(count), om);
    if (sp) plat::scanForeignStack(sp, s.m_stackTop, s.m_fakeStack, &ObjectManager::markWords, om);
  }
}
