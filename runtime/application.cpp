#include "runtime/application.h"

#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/region.h"
#include "runtime/class_registry.h"
#include "runtime/exceptions.h"
#include "runtime/memory_manager.h"
#include "runtime/object.h"
#include "runtime/object_manager.h"

namespace {
ApplicationImpl g_applicationImpl;
}

ApplicationImpl::ApplicationImpl()
    : m_paintBlocked(0),
      m_application(nullptr),
      m_preemptive(0),
      m_running(1),
      m_stopRequested(0),
      m_lastGcTick(0),
      m_stopOwner(0),
      m_stopDepth(0),
      m_stopHeapLocks{},
      m_stackScans(0),
      m_uiThread(nullptr),
      m_monitorFilter(0),
      m_monitorsInUse(0) {
  for (ThreadSlot& slot : m_threads) slot.clear();
  clearMonitors();
}

ApplicationImpl* ApplicationImpl::getInstance() { return &g_applicationImpl; }

Application* getApplication() { return g_applicationImpl.m_application; }

Application* ApplicationImpl::createApplication() {
  auto* app = static_cast<Application*>(plat::lowCalloc(1, sizeof(Application)));
  if (!app) return nullptr;
  // The process entry installs the new-handler at start-up as well; a
  // runtime made without it (tests, tools) gets it here.
  installNewHandler();
  m_application = app;
  m_lastGcTick = plat::GetTickCount();
  app->init();
  return app;
}

void ApplicationImpl::destroyApplication() {
  Application* app = m_application;
  if (!app) return;
  app->close();
  m_application = nullptr;
  plat::lowFree(app);
}

void Application::init() {
  logPrintf("new MemoryManagers");
  m_objectHeap = new MemoryManager(kObjectHeapSize, false);
  m_dataHeap = new MemoryManager(kDataHeapSize, true);
  MemoryManager::setProcessHeaps(m_objectHeap, m_dataHeap);
  logPrintf("new ObjectManager");
  m_objectManager = new ObjectManager(this);
  m_traceDepth = 0;
  m_gcRequested = 0;
  m_paused = 0;
  m_stringBuffer = nullptr;
  initClassDescriptors(classDescriptors());
  registerClasses();
  logPrintf("Application::init");
}

void Application::close() {
  // The shutdown collection frees every object while the heaps and the
  // class descriptors are still there for their destructors.
  if (m_objectManager) m_objectManager->gc(2);
  freeReferenceOffsets(classDescriptors());
  delete m_objectManager;
  m_objectManager = nullptr;
  MemoryManager::setProcessHeaps(nullptr, nullptr);
  delete m_dataHeap;
  delete m_objectHeap;
  m_dataHeap = nullptr;
  m_objectHeap = nullptr;
}

namespace {
// The trace is shared by all threads; the lock keeps two threads that push
// and pop at once (two collections) from racing on the depth.
// Never destroyed, so that a collection late in the process exit finds it.
plat::CriticalSection& traceLock() {
  static plat::CriticalSection* lock = new plat::CriticalSection;
  return *lock;
}
}  // namespace

void Application::pushMethodName(const char* name) {
  plat::Lock lock(traceLock());
  // A full trace drops further names rather than writing past the table.
  if (m_traceDepth >= 0 && m_traceDepth < kTraceStackSize) m_traceStack[m_traceDepth] = name;
  ++m_traceDepth;
}

void Application::popMethodName() {
  plat::Lock lock(traceLock());
  if (m_traceDepth > 0) --m_traceDepth;
}

int Application::buildTraceText(char* buf, int size) const {
  if (size <= 0) return 0;
  plat::Lock lock(traceLock());
  int len = snprintf(buf, size_t(size), "stacktrace:\n");
  if (len >= size) return size - 1;
  int depth = m_traceDepth < kTraceStackSize ? m_traceDepth : kTraceStackSize;
  for (int i = depth - 1; i >= 0 && len < size - 1; --i) {
    int n = snprintf(buf + len, size_t(size - len), "%s\n", m_traceStack[i] ? m_traceStack[i] : "");
    if (n < 0) break;
    len += n;
    if (len >= size) return size - 1;
  }
  return len;
}

void Application::printTraceStack() const {
  char buf[512];
  buildTraceText(buf, sizeof buf);
  logPrintf("%s", buf);
}

void printStackTrace() {
  if (Application* app = getApplication()) app->printTraceStack();
}
