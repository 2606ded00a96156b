#include "runtime/application.h"

#include <cstdio>
#include <cstring>

#include "classlib/string.h"
#include "classlib/thread.h"
#include "device/canvas.h"
#include "device/graphics.h"
#include "device/image.h"
#include "device/midlet.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/region.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "runtime/class_registry.h"
#include "runtime/exceptions.h"
#include "runtime/host/display_device.h"
#include "runtime/host/winmain.h"
#include "runtime/memory_manager.h"
#include "runtime/object.h"
#include "runtime/object_manager.h"
#include "runtime/statics.h"

namespace {
ApplicationImpl g_applicationImpl;

std::atomic<const MidletClass*> g_midletClass{nullptr};
std::atomic<const MidletClass*> g_midletClassOverride{nullptr};

javax_microedition_lcdui_Displayable* displayableOf(const Application* app) {
  return static_cast<javax_microedition_lcdui_Displayable*>(app->m_currentDisplayable);
}

javax_microedition_midlet_MIDlet* midletOf(const Application* app) {
  return static_cast<javax_microedition_midlet_MIDlet*>(app->m_midlet);
}

plat::CriticalSection& displayableLock() { return g_applicationImpl.m_displayableLock; }
}  // namespace

void setMidletClass(const MidletClass* cls) { g_midletClass.store(cls); }
void setMidletClassOverride(const MidletClass* cls) { g_midletClassOverride.store(cls); }
const MidletClass* midletClass() {
  const MidletClass* cls = g_midletClassOverride.load();
  return cls ? cls : g_midletClass.load();
}

void notifyDestroyed() { g_applicationImpl.m_running.store(0); }

ApplicationImpl::ApplicationImpl()
    : m_paintBlocked(0),
      m_application(nullptr),
      m_display(nullptr),
      m_preemptive(0),
      m_active(0),
      m_running(1),
      m_screenBuffer(nullptr),
      m_volume(0),
      m_stopRequested(0),
      m_lastGcTick(0),
      m_stopOwner(0),
      m_stopDepth(0),
      m_stopHeapLocks{},
      m_stackScans(0),
      m_uiThread(nullptr),
      m_monitorFilter(0),
      m_monitorsInUse(0),
      m_destroyed(false) {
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
  app->initCore();
  return app;
}

void ApplicationImpl::destroyApplication() {
  Application* app = m_application;
  if (!app) return;
  app->close();
  m_application = nullptr;
  plat::lowFree(app);
}

int ApplicationImpl::init() {
  m_running.store(1);
  // The stop mode from the platform type, the thread table with this
  // thread as the UI thread, the monitor table, the last collection's tick.
  initThreads();
  auto* app = static_cast<Application*>(plat::lowCalloc(1, sizeof(Application)));
  if (!app) {
    logPrintf("ApplicationImpl::init(): no memory for the Application");
    return 0;
  }
  m_application = app;
  app->init();
  m_screenBuffer = m_display ? static_cast<uint16_t*>(m_display->GetBuffer()) : nullptr;
  if (!m_screenBuffer) {
    logPrintf("ApplicationImpl::init(): there is no display buffer for the screen image");
    return 0;
  }
  ScreenImage* screen = ScreenImage::create(kVirtualScreenWidth, kVirtualScreenHeight, m_screenBuffer);
  if (!screen) {
    logPrintf("ApplicationImpl::init(): the screen image cannot be made");
    return 0;
  }
  // The back buffer starts black: the pixels of a new (all zero) image of
  // the screen's size.
  {
    javax_microedition_lcdui_Image* blank =
        javax_microedition_lcdui_Image::createImageWithSize(kVirtualScreenWidth, kVirtualScreenHeight);
    DataHeapPin pin;
    PixelView16 v = blank ? blank->pixels16() : PixelView16{};
    for (int y = 0; y < kVirtualScreenHeight; ++y) {
      uint16_t* row = m_screenBuffer + size_t(y) * kVirtualScreenWidth;
      if (v)
        std::memcpy(row, v.row(y), size_t(kVirtualScreenWidth) * 2);
      else
        std::memset(row, 0, size_t(kVirtualScreenWidth) * 2);
    }
  }
  app->setScreenImage(screen);
  app->startApp();
  return 1;
}

void ApplicationImpl::closeRuntime() {
  if (Application* app = m_application) {
    app->close();
    m_application = nullptr;
    plat::lowFree(app);
  }
  if (m_display) {
    m_display->Close();
    delete m_display;
    m_display = nullptr;
  }
  m_screenBuffer = nullptr;
}

void ApplicationImpl::presentFrame() {
  if (!m_active.load() || m_paintBlocked.load() == 1) return;
  if (!g_hwnd || plat::GetForegroundWindow() != g_hwnd) return;
  Application* app = m_application;
  if (!app) return;
  hostBeforeFrame();
  plat::Lock lock(m_displayableLock);
  app->paintFrame();
  if (m_display) m_display->Present();
  hostAfterFrame();
}

// ------------------------------------------------------------ Application

void Application::initCore() {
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
}

void Application::init() {
  initCore();
  logPrintf("new StaticClass");
  logPrintf("Application::init");
  // The constant pool and every class initialiser, in their fixed order.
  runStaticInitializers(this);
}

void Application::setScreenImage(Object* screenImage) {
  m_screenImage = screenImage;
  logPrintf("m_screenGraphics");
  auto* image = static_cast<javax_microedition_lcdui_Image*>(screenImage);
  m_screenGraphics = isNullRef(image) ? nullptr : javax_microedition_lcdui_Graphics::create(image);
}

void Application::startApp() {
  const MidletClass* cls = midletClass();
  javax_microedition_midlet_MIDlet* midlet = cls && cls->create ? cls->create() : nullptr;
  if (!midlet) {
    logPrintf(cls ? "Application::startApp: the MIDlet cannot be made; nothing to run"
                  : "Application::startApp: no MIDlet to make; nothing to run");
    notifyDestroyed();
    return;
  }
  m_midlet = midlet;
  if (cls->midletStatic) *cls->midletStatic = midlet;
  if (cls->init) cls->init(midlet);
  logPrintf("Application::startApp");
  bool showsNothing;
  {
    plat::Lock lock(displayableLock());
    midlet->startApp();
    // Read under the lock: the game thread the MIDlet started may be
    // setting its displayable at this moment.
    showsNothing = isNullRef(m_currentDisplayable);
  }
  // A MIDlet that neither shows a displayable nor runs a thread of its own
  // has nothing that could ever run: the program ends.
  if (showsNothing && java_lang_Thread::activeCount() <= 1) {
    logPrintf("Application::startApp: the MIDlet shows nothing and runs no thread; nothing to run");
    notifyDestroyed();
  }
}

void Application::pauseApp() {
  plat::Lock lock(displayableLock());
  if (m_paused == 1) return;
  if (isNullRef(m_midlet) || isNullRef(m_currentDisplayable)) return;
  midletOf(this)->pauseApp();
  displayableOf(this)->hideNotify();
  m_paused = 1;
}

void Application::resumeApp() {
  plat::Lock lock(displayableLock());
  if (m_paused == 0) return;
  if (isNullRef(m_midlet) || isNullRef(m_currentDisplayable)) return;
  midletOf(this)->startApp();
  displayableOf(this)->showNotify();
  m_paused = 0;
}

void Application::paintFrame() {
  plat::Lock lock(displayableLock());
  auto* g = static_cast<javax_microedition_lcdui_Graphics*>(m_screenGraphics);
  if (isNullRef(g)) return;
  if (!isNullRef(m_currentDisplayable)) {
    auto* screen = static_cast<javax_microedition_lcdui_Image*>(m_screenImage);
    g->translate(-g->getTranslateX(), -g->getTranslateY());
    g->setClip(0, 0, screen->getWidth(), screen->getHeight());
    g->setColor(0x00FFFFFF);
    displayableOf(this)->paint(g);
    if (m_objectManager) m_objectManager->gc(m_gcRequested ? 4 : 0);
    m_gcRequested = 0;
  }
  g->setClip(0, 0, kVirtualScreenWidth, kVirtualScreenHeight);
}

void Application::keyPressed(jint code) {
  plat::Lock lock(displayableLock());
  if (!isNullRef(m_currentDisplayable)) displayableOf(this)->keyPressed(code);
}

void Application::keyReleased(jint code) {
  plat::Lock lock(displayableLock());
  if (!isNullRef(m_currentDisplayable)) displayableOf(this)->keyReleased(code);
}

void Application::destoryMIDlet() {
  logPrintf("Application::destoryMIDlet");
  if (isNullRef(m_midlet)) {
    logPrintf("m_midlet is already NULL.");
    return;
  }
  midletOf(this)->destroyApp(1);
}

void Application::close() {
  logPrintf("Application::close");
  destoryMIDlet();
  m_screenImage = nullptr;
  m_screenGraphics = nullptr;
  m_midlet = nullptr;
  m_stringBuffer = nullptr;
  // The pool and the roots go before the shutdown collection, which then
  // frees every object, the former pool strings included.
  releaseStatics(this);
  // The shutdown collection frees every object while the heaps and the
  // class descriptors are still there for their destructors.
  if (m_objectManager) m_objectManager->gc(2);
  m_currentDisplayable = nullptr;
  freeReferenceOffsets(classDescriptors());
  delete m_objectManager;
  m_objectManager = nullptr;
  MemoryManager::setProcessHeaps(nullptr, nullptr);
  // The end of the run stops the other threads for good, its stop holding
  // the heaps' locks: they are let go before the heaps (and the locks) are
  // freed.
  if (ApplicationImpl* impl = ApplicationImpl::getInstance())
    if (impl->m_stopOwner.load() == plat::currentThreadId()) impl->releaseStopHeapLocks();
  delete m_objectHeap;
  m_objectHeap = nullptr;
  delete m_dataHeap;
  m_dataHeap = nullptr;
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
