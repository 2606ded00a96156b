/*
 * Feeds the shell a game that writes down what happens to it, and brings the host up around that
 * game in two ways. Canvas and MIDlet callbacks go to one process-wide recorder, log lines to a
 * second, and drawn text to a list with its own lock. InProcessHost builds window and runtime
 * inside the test and leaves message dispatch to pump. runProgram hands the thread to WinMain and
 * ends the process through childExit. Both clear the records and install the MIDlet override
 * before the host starts, because this state outlives a single test.
 */
#include "shell_fixture.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "classlib/thread.h"
#include "device/display.h"
#include "device/graphics.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/shell.h"
#include "platform/video.h"
#include "runtime/host/shell_services.h"
#include "runtime/host/winmain.h"
#include "runtime/host/wndproc.h"
#include "runtime/object_manager.h"

namespace hosttest {

// ---------------------------------------------------------------- Recorder

void Recorder::add(const std::string& event) {
  std::lock_guard<std::mutex> g(m_mutex);
  m_events.push_back(event);
}

// Returns a copy taken under the lock, so a test can walk the list while the game thread keeps
// adding to it.
std::vector<std::string> Recorder::events() const {
  std::lock_guard<std::mutex> g(m_mutex);
  return m_events;
}

// The whole text must match: count("press 5") does not include "press 53", while matching("press
// 5") returns both.
int Recorder::count(const std::string& event) const {
  std::lock_guard<std::mutex> g(m_mutex);
  int n = 0;
  for (const auto& e : m_events) n += e == event ? 1 : 0;
  return n;
}

std::vector<std::string> Recorder::matching(const std::string& prefix) const {
  std::lock_guard<std::mutex> g(m_mutex);
  std::vector<std::string> out;
  for (const auto& e : m_events)
    if (e.compare(0, prefix.size(), prefix) == 0) out.push_back(e);
  return out;
}

void Recorder::clear() {
  std::lock_guard<std::mutex> g(m_mutex);
  m_events.clear();
}

Recorder& recorder() {
  static Recorder r;
  return r;
}

Recorder& logLines() {
  static Recorder r;
  return r;
}

void captureLog() {
  logLines().clear();
  // The lambda captures nothing, so it converts to the plain function pointer of the sink and
  // reaches its list through logLines().
  plat::setLogSink([](const char* line, void*) { logLines().add(line); }, nullptr);
}

TestConfig& config() {
  static TestConfig c;
  return c;
}

namespace {

std::atomic<bool> g_endGame{false};

void resetTestClasses() {
  // The flags must be down before a new game starts: a leftover g_endGame would end run before its
  // first frame, and a leftover s_hidden would keep paint from drawing or recording.
  g_endGame = false;
  TestCanvas::s_hidden = false;
  TestCanvas::s_destroyed = 0;
  TestMidlet::s_destroyed = 0;
}

}  // namespace

void endGame() { g_endGame = true; }

// -------------------------------------------------------------- TestCanvas

std::atomic<int> TestCanvas::s_paintTranslateX{0};
std::atomic<int> TestCanvas::s_paintTranslateY{0};
std::atomic<int> TestCanvas::s_paintClipW{0};
std::atomic<int> TestCanvas::s_paintClipH{0};
std::atomic<uint32_t> TestCanvas::s_paintColour{0};
std::atomic<int> TestCanvas::s_destroyed{0};
std::atomic<bool> TestCanvas::s_hidden{false};
std::atomic<int> TestMidlet::s_destroyed{0};

TestCanvas::~TestCanvas() { ++s_destroyed; }

void* TestCanvas::getInterface(jint classId) {
  // Runnable is the second base, so its part of the object lies at another address than the canvas
  // part. The cast moves the pointer before the type is lost in void*.
  if (classId == kClass_java_lang_Runnable) return static_cast<java_lang_Runnable*>(this);
  return javax_microedition_lcdui_Canvas::getInterface(classId);
}

namespace {

// An input event as recorded, with its frame and tick when asked for.
void recordInput(const std::string& event) {
  if (!config().recordFrames) {
    recorder().add(event);
    return;
  }
  // An event that arrives after 9 presented frames is recorded as frame 10, the first one that can
  // show its effect.
  recorder().add(event + " frame " + std::to_string(plat::presentedFrameCount() + 1) + " tick " +
                 std::to_string(plat::GetTickCount()));
}

}  // namespace

void TestCanvas::keyPressed(jint code) { recordInput("press " + std::to_string(code)); }
void TestCanvas::keyReleased(jint code) { recordInput("release " + std::to_string(code)); }
void TestCanvas::pointerPressed(jint x, jint y) {
  recordInput("pointerPressed " + std::to_string(x) + " " + std::to_string(y));
}
void TestCanvas::pointerReleased(jint x, jint y) {
  recordInput("pointerReleased " + std::to_string(x) + " " + std::to_string(y));
}
void TestCanvas::pointerDragged(jint x, jint y) {
  recordInput("pointerDragged " + std::to_string(x) + " " + std::to_string(y));
}
void TestCanvas::showNotify() {
  s_hidden = false;
  recorder().add("showNotify");
}
void TestCanvas::hideNotify() {
  s_hidden = true;
  recorder().add("hideNotify");
}

void TestCanvas::paint(javax_microedition_lcdui_Graphics* g) {
  // A hidden paint returns before the record is made, so counting "paint" counts the paints that
  // drew.
  if (s_hidden) return;
  s_paintTranslateX = g->getTranslateX();
  s_paintTranslateY = g->getTranslateY();
  s_paintClipW = g->getClipWidth();
  s_paintClipH = g->getClipHeight();
  // The incoming colour has to be read before the setColor below replaces it.
  s_paintColour = uint32_t(g->getColor());
  g->setColor(jint(config().background));
  g->fillRect(0, 0, 480, 640);
  for (const auto& b : config().boxes) {
    g->setColor(jint(b.colour));
    g->fillRect(b.x, b.y, b.w, b.h);
  }
  recorder().add("paint");
  if (config().collectInPaint) {
    if (ObjectManager* om = currentObjectManager()) om->gc(4);
  }
}

void TestCanvas::run() {
  recorder().add("run");
  // The flag is read once per pass, so a game asked to end still finishes its current frame and
  // sleep before it leaves the loop.
  while (!g_endGame) {
    repaint();
    serviceRepaints();
    java_lang_Thread::sleep(config().frameSleepMs);
  }
  if (config().closeWindowWhenEnding) plat::PostMessageW(mainWindow(), plat::WM_CLOSE, 0, 0);
  notifyDestroyed();
  recorder().add("run ended");
}

// -------------------------------------------------------------- TestMidlet

TestMidlet::~TestMidlet() { ++s_destroyed; }

void TestMidlet::startApp() {
  recorder().add("startApp");
  // A second startApp, as after a pause, records its event and stops here, so one MIDlet never
  // gets a second canvas or game thread.
  if (m_canvas || !config().makeCanvas) return;
  registerFields(this, &m_appProperties, &m_canvas);
  auto* canvas = newObject<TestCanvas>(kClass_javax_microedition_lcdui_Canvas);
  if (!canvas) return;
  m_canvas = canvas;
  if (auto* display = javax_microedition_lcdui_Display::getDisplay(this)) display->setCurrent(canvas);
  if (config().gameThread) {
    auto* thread = newObject<java_lang_Thread>(java_lang_Thread::kClassId);
    if (!thread) return;
    thread->initWithRunnable(canvas);
    thread->start();
  }
}

void TestMidlet::pauseApp() { recorder().add("pauseApp"); }

void TestMidlet::destroyApp(jboolean unconditional) {
  recorder().add(std::string("destroyApp ") + (unconditional ? "true" : "false"));
  // This raises the flag and does not wait for the game thread, so "run ended" may be recorded
  // after "destroyApp".
  endGame();
}

namespace {

javax_microedition_midlet_MIDlet* createTestMidlet() {
  return newObject<TestMidlet>(kClass_javax_microedition_midlet_MIDlet);
}

class IdleMidlet : public javax_microedition_midlet_MIDlet {
 public:
  // The text differs from TestMidlet's, so count("startApp") stays 0 when this class was the one
  // started.
  void startApp() override { recorder().add("idle startApp"); }
};

javax_microedition_midlet_MIDlet* createIdleMidlet() {
  return newObject<IdleMidlet>(kClass_javax_microedition_midlet_MIDlet);
}

Object* g_midletStatic = nullptr;
const MidletClass kTestMidletClass = {&createTestMidlet, nullptr, &g_midletStatic};
const MidletClass kIdleMidletClass = {&createIdleMidlet, nullptr, nullptr};

}  // namespace

const MidletClass* testMidletClass() { return &kTestMidletClass; }
const MidletClass* idleMidletClass() { return &kIdleMidletClass; }

// ------------------------------------------------------------- drawn text

namespace {

std::mutex g_textMutex;
std::vector<DrawnText> g_texts;

int recordText(const plat::TextTarget& target, const char16_t* text, int count, plat::RECT* rect,
               plat::UINT format, void*) {
  {
    std::lock_guard<std::mutex> g(g_textMutex);
    // The text is copied by its count, which needs no terminator, and the entry stays valid after
    // the caller's buffer is gone.
    g_texts.push_back(
        DrawnText{std::u16string(text, size_t(count)), *rect, format, target.textColor, target.bkMode});
  }
  if (rect->top >= 0 && rect->top < target.height) {
    // The pitch counts bytes, so the row offset is added to a byte pointer before the cast to
    // 16-bit pixels. With a pitch of 960, row 2 starts 1920 bytes in.
    auto* row = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(target.pixels) +
                                            size_t(rect->top) * size_t(target.pitch));
    // The span is cut to the target: a rectangle from -5 to 500 on a 480 wide target colours
    // pixels 0 to 479.
    for (int x = std::max(0, int(rect->left)); x < std::min(target.width, int(rect->right)); ++x)
      row[x] = plat::rgb565(target.textColor);
  }
  return 16;
}

}  // namespace

std::vector<DrawnText> drawnTexts() {
  std::lock_guard<std::mutex> g(g_textMutex);
  return g_texts;
}

void installTextRecorder() {
  {
    std::lock_guard<std::mutex> g(g_textMutex);
    g_texts.clear();
  }
  plat::setTextRasterizer(&recordText, nullptr);
}

// ---------------------------------------------------------------- desktop

HeadlessDesktop::HeadlessDesktop() {
  char tmpl[] = "/tmp/host_shell_test_XXXXXX";
  // mkdtemp writes the final name into tmpl, which is why that is a writable array. On failure
  // m_dir stays empty and the destructor has no folder to remove.
  if (mkdtemp(tmpl)) m_dir = tmpl;
  const char* old = getenv("XDG_RUNTIME_DIR");
  m_hadRuntimeDir = old != nullptr;
  // The old value is copied because the setenv below may invalidate the pointer getenv gave. The
  // separate flag tells an unset variable from an empty one, so the destructor can restore either.
  if (old) m_oldRuntimeDir = old;
  setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
  plat::setHeadless(true);
}

HeadlessDesktop::~HeadlessDesktop() {
  if (m_hadRuntimeDir)
    setenv("XDG_RUNTIME_DIR", m_oldRuntimeDir.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
}

// --------------------------------------------------------- InProcessHost

void InProcessHost::SetUp() {
  m_desktop = new HeadlessDesktop;
  captureLog();
  recorder().clear();
  config() = TestConfig{};
  // Without a game thread nothing repaints on its own, so the test decides when frames happen.
  // beforeInit runs later and may still change the configuration.
  config().gameThread = false;
  resetTestClasses();
  setMidletClassOverride(testMidletClass());
  installTextRecorder();
  // A failed ASSERT leaves SetUp at once but TearDown still runs, which is why TearDown tests impl
  // before using it.
  ASSERT_NE(registerWindowClass(nullptr), 0);
  ASSERT_EQ(InitInstance(nullptr, plat::SW_SHOW), 1);
  impl = ApplicationImpl::getInstance();
  ASSERT_EQ(impl->openDisplay(u"GDI"), 1);
  beforeInit();
  shellLanguage(9);
  ASSERT_EQ(impl->init(), 1);
  app = impl->m_application;
  g_application = app;
  pump();
}

void InProcessHost::TearDown() {
  if (impl) {
    impl->closeRuntime();
    impl->closeThreads();
    // getInstance hands out an object that outlives the test, so its flags are put back by hand
    // for the next SetUp.
    impl->m_active = 0;
    impl->m_paintBlocked = 0;
    impl->m_running = 1;
  }
  g_application = nullptr;
  stopPowerNotifications();
  // The device context is released while g_hwnd still names its window; the handle is cleared
  // further down.
  if (g_hdc) plat::ReleaseDC(g_hwnd, g_hdc);
  g_hdc = nullptr;
  plat::videoShutdown();
  g_hwnd = nullptr;
  g_swallowPenUp = 0;
  g_windowActive = 0;
  g_recaptureOrientation = 0;
  g_orientationPaused = 0;
  g_pointerScaleX = g_pointerScaleY = 1.0f;
  plat::setScreenSize(480, 640);
  plat::resetShellForTests();
  plat::setTextRasterizer(nullptr, nullptr);
  setMidletClassOverride(nullptr);
  // The sink stays in place until here, so the log lines of the teardown itself are captured too.
  plat::setLogSink(nullptr, nullptr);
  delete m_desktop;
  m_desktop = nullptr;
}

void InProcessHost::pump() {
  plat::MSG msg;
  while (plat::PeekMessageW(&msg, g_hwnd, 0, 0, plat::PM_REMOVE)) {
    // A quit message is taken off the queue and dropped, so the messages behind it are still
    // dispatched.
    if (msg.message == plat::WM_QUIT) continue;
    // The virtual key has to be asked for before TranslateMessage handles the key message. Other
    // messages set it to 0, so no earlier key lingers.
    g_imeVirtualKey = msg.message == plat::WM_KEYDOWN || msg.message == plat::WM_KEYUP
                          ? int(plat::ImmGetVirtualKey(g_hwnd))
                          : 0;
    plat::TranslateMessage(&msg);
    plat::DispatchMessageW(&msg);
  }
}

// ----------------------------------------------------------- child runs

void Checks::fail(const std::string& what) {
  std::lock_guard<std::mutex> g(m_mutex);
  m_failures.push_back(what);
}

bool Checks::ok() const {
  std::lock_guard<std::mutex> g(m_mutex);
  return m_failures.empty();
}

std::string Checks::report() const {
  std::lock_guard<std::mutex> g(m_mutex);
  std::string out;
  for (const auto& f : m_failures) out += "CHECK FAILED: " + f + "\n";
  return out;
}

Checks& checks() {
  static Checks c;
  return c;
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    // The clock is looked at only after the condition failed, so a condition that is already true
    // succeeds even with a timeout of 0.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

plat::HWND mainWindow() { return plat::FindWindowW(kWindowClassName, kWindowTitle); }

namespace {

std::string g_childDir;

[[noreturn]] void childExit(int code) {
  // The sink goes first, so that threads still running add no more lines while the log is counted
  // and printed.
  plat::setLogSink(nullptr, nullptr);
  int teardowns = 0, shutdowns = 0;
  for (const auto& line : logLines().events()) {
    teardowns += line == "Application::close" ? 1 : 0;
    shutdowns += line == "shutdownShell: the device is given back" ? 1 : 0;
  }
  if (code != 0 || !checks().ok()) {
    std::fprintf(stderr, "-- log of the failed run:\n");
    for (const auto& line : logLines().events()) std::fprintf(stderr, "%s\n", line.c_str());
    std::fprintf(stderr, "-- calls:\n");
    for (const auto& e : recorder().events())
      if (e != "paint") std::fprintf(stderr, "%s\n", e.c_str());
  }
  std::fprintf(stderr, "%sexit code: %d\nteardowns: %d shutdowns: %d\n", checks().report().c_str(),
               code, teardowns, shutdowns);
  std::error_code ec;
  // _exit runs no destructors, so the folder is removed here and both streams are flushed by hand.
  if (!g_childDir.empty()) std::filesystem::remove_all(g_childDir, ec);
  std::fflush(stdout);
  std::fflush(stderr);
  // WinMain's code 3 ends the child with 3; code 0 with a failed check ends it with 1.
  _exit(code == 0 && checks().ok() ? 0 : (code != 0 ? (code & 0xFF) : 1));
}

}  // namespace

int runProgram(const std::function<void()>& driver, const MidletClass* midlet, bool ownRuntimeFolder) {
  // The child never returns from here: its own desktop folder is removed
  // by childExit.
  if (ownRuntimeFolder) {
    new HeadlessDesktop;
    // The path is kept only for a folder made here. Otherwise g_childDir stays empty and childExit
    // leaves the shared folder alone.
    g_childDir = getenv("XDG_RUNTIME_DIR") ? getenv("XDG_RUNTIME_DIR") : "";
  } else {
    plat::setHeadless(true);
  }
  captureLog();
  recorder().clear();
  resetTestClasses();
  setMidletClassOverride(midlet);
  setProcessExit(&childExit);
  // The driver starts before WinMain has made a window, so it must wait for mainWindow() first. It
  // is never joined: _exit ends it with the process. config() is not reset here, so a scenario
  // sets it before the call.
  std::thread([driver] { driver(); }).detach();
  const int code = WinMain(nullptr, nullptr, u"", plat::SW_SHOW);
  childExit(code);
}

}  // namespace hosttest
