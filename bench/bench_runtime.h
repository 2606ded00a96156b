// The runtime a benchmark stands up for itself.
#pragma once
#include <cstdlib>

#include "platform/clock.h"
#include "platform/region.h"
#include "runtime/application.h"
#include "runtime/memory_manager.h"
#include "runtime/object_manager.h"

namespace bench {

// Stands up the runtime as Application::init does, without its start-up
// log lines (whatever else logs goes to standard error: bench_main.h).
// ApplicationImpl::destroyApplication closes it again.
inline Application* startQuietRuntime() {
  auto* app = static_cast<Application*>(plat::lowCalloc(1, sizeof(Application)));
  if (!app) abort();
  ApplicationImpl* impl = ApplicationImpl::getInstance();
  impl->m_application = app;
  impl->m_lastGcTick = plat::GetTickCount();
  app->m_objectHeap = new MemoryManager(kObjectHeapSize, false);
  app->m_dataHeap = new MemoryManager(kDataHeapSize, true);
  MemoryManager::setProcessHeaps(app->m_objectHeap, app->m_dataHeap);
  app->m_objectManager = new ObjectManager(app);
  initClassDescriptors(classDescriptors());
  return app;
}

}  // namespace bench
