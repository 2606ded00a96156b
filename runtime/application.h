// The two host records: Application (the MIDP world: MIDlet, displayable,
// screen, statics, collector, heaps, trace, pending exception) and the one
// process-wide ApplicationImpl.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/sync.h"
#include "runtime/monitors.h"
#include "runtime/threads.h"
#include "runtime/types.h"

class Object;
class ObjectManager;
class MemoryManager;
class StaticClass;

constexpr int kTraceStackSize = 256;
constexpr uint32_t kObjectHeapSize = 0x300000;
constexpr uint32_t kDataHeapSize = 0x500000;

class Application {
 public:
  // The collector's roots of this record: the first five fields.
  Object* m_midlet;
  Object* m_currentDisplayable;
  Object* m_screenImage;
  Object* m_screenGraphics;
  Object* m_stringBuffer;

  StaticClass* m_staticClass;
  ObjectManager* m_objectManager;
  MemoryManager* m_objectHeap;
  MemoryManager* m_dataHeap;
  const char* m_traceStack[kTraceStackSize];
  jint m_traceDepth;
  uint8_t m_gcRequested;
  uint8_t m_paused;

  // Creates the heaps, the collector and the class descriptors.
  void init();
  // Runs the shutdown collection (every object is freed), then frees what
  // init made (heaps last).
  void close();

  // Method-name trace of the translated call chain.
  void pushMethodName(const char* name);
  void popMethodName();
  // "stacktrace:\n" then one "%s\n" line per entry, newest first, built in
  // 512 bytes. Returns the length written.
  int buildTraceText(char* buf, int size) const;
  void printTraceStack() const;
};

class ApplicationImpl {
 public:
  ApplicationImpl();
  static ApplicationImpl* getInstance();

  uint8_t m_paintBlocked;
  Application* m_application;
  // Threads and monitors (runtime/threads.cpp, runtime/monitors.cpp).
  // m_preemptive: 1 stops other threads by suspending them, 0 lets them
  // park (from the platform type; tests may change it while no stop runs).
  uint8_t m_preemptive;
  uint8_t m_running;
  ThreadSlot m_threads[kMaxThreads];
  plat::CriticalSection m_threadLock;
  plat::CriticalSection m_monitorLock;
  // 1 while the world is stopped; parked threads wait for it to clear.
  std::atomic<uint8_t> m_stopRequested;
  MonitorSlot m_monitors[kMaxMonitors];
  std::atomic<uint32_t> m_lastGcTick;

  // Creates a zeroed Application and runs its init; tests use it to stand
  // up the runtime without a window. Returns the Application.
  Application* createApplication();
  // Closes and frees the Application made by createApplication.
  void destroyApplication();

  // The thread and monitor part of start-up: the stop mode from the
  // platform type, the thread table with the calling thread in slot 0 as
  // the UI thread, the monitor table, the blocking and monitor hooks.
  // Tests call it to register their main thread; closeThreads undoes it
  // (no other registered thread may be running then).
  void initThreads();
  void closeThreads();

  // The thread table (each under m_threadLock): the first free slot gets
  // the thread (-1 when all 8 are taken); the slot of a Thread object or
  // of a thread id, or -1.
  int registerThread(java_lang_Thread* thread);
  int findThread(const java_lang_Thread* thread);
  int findThreadById(uint32_t threadId);

  // Stop and restart the other registered threads around a collection
  // (see runtime/threads.h). Nested calls by the stopping thread count.
  void suspendThreads();
  void resumeThreads();
  // The collector's scan of every other registered thread's stack and
  // registers; only while the world is stopped.
  void markThreadStacks(ObjectManager* om);
  // Collections that scanned the other threads' stacks (tests).
  uint32_t stackScanCount() const { return m_stackScans.load(); }

  // The monitor table (runtime/monitors.h): the index of the object's
  // slot; when absent and create is set a slot is assigned; -1 when none
  // is found or can be had. Under m_monitorLock.
  int getMonitor(Object* object, bool create);
  // Lists the calling thread as a waiter of the slot: the word index, or
  // -1 when all 8 words are taken. Under m_monitorLock.
  int addWaiter(int slot);
  // Releases the slot of a dying object.
  void releaseMonitor(Object* object);

  // Internal to the thread and monitor tables.
  void clearMonitors();
  // Waits until the calling, parked thread may go on after a stop.
  void leaveParked(ThreadSlot* slot);
  // The stopping thread and its nesting; heaps locked for the stop.
  std::atomic<uint32_t> m_stopOwner;
  int m_stopDepth;
  plat::CriticalSection* m_stopHeapLocks[2];
  std::atomic<uint32_t> m_stackScans;
  java_lang_Thread* m_uiThread;
  // Hash bits of the objects that have a monitor slot (a quick test for
  // the release at every object's death), and their count.
  std::atomic<uint64_t> m_monitorFilter;
  std::atomic<int> m_monitorsInUse;
};

// The running Application (null before start-up and after teardown).
Application* getApplication();

// Prints the running Application's trace through the log.
void printStackTrace();
