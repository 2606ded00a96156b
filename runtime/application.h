// The two host records: Application (the MIDP world: MIDlet, displayable,
// screen, statics, collector, heaps, trace, pending exception) and the one
// process-wide ApplicationImpl.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/sync.h"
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
  std::atomic<uint32_t> m_lastGcTick;

  // Creates a zeroed Application and runs its init; tests use it to stand
  // up the runtime without a window. Returns the Application.
  Application* createApplication();
  // Closes and frees the Application made by createApplication.
  void destroyApplication();

  // Stop and restart the other registered threads around a collection.
  // Nothing to do while the runtime has no other threads to stop.
  void suspendThreads();
  void resumeThreads();
};

// The running Application (null before start-up and after teardown).
Application* getApplication();

// Prints the running Application's trace through the log.
void printStackTrace();
