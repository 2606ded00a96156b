// The Application's frame cycle, pause pair, key forwarding and close, and
// the screen classes (Display, Canvas, GameCanvas, Command), on a host
// brought up in this process.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "classlib/string.h"
#include "classlib/throwable.h"
#include "device/command.h"
#include "device/display.h"
#include "device/graphics.h"
#include "device/image.h"
#include "platform/clock.h"
#include "platform/video.h"
#include "runtime/exceptions.h"
#include "runtime/host/display_device.h"
#include "runtime/host/winmain.h"
#include "runtime/host/wndproc.h"
#include "runtime/memory_manager.h"
#include "runtime/object_manager.h"
#include "shell_fixture.h"
#include "stack_scrub.h"

using namespace plat;
using namespace hosttest;

// Keeps makeGarbage in a stack frame of its own, so that its pointers do not end up in the frame
// of the test that calls it.
#define NOINLINE __attribute__((noinline))

namespace {

// Shared by all tests in the process, so a test sets it to 0 before it makes garbage.
int g_garbageFreed = 0;

// An object whose only purpose is to be collected: the destructor counts each one freed, which
// lets a test tell whether a collection ran.
class Garbage : public Object {
 public:
  ~Garbage() override { ++g_garbageFreed; }
  jint m_payload[4];
};

NOINLINE void makeGarbage(int n) {
  // The returned pointers are dropped at once, so nothing refers to the objects afterwards.
  for (int i = 0; i < n; ++i) newObject<Garbage>(kClass_Object);
}

using stack_scrub::deep;
using stack_scrub::scrubStack;

uint16_t* buffer() { return ApplicationImpl::getInstance()->m_screenBuffer; }

class FrameCycleTest : public InProcessHost {
 protected:
  // Fills the buffer with white before the Application starts. Without this, a buffer that
  // happened to be black already would pass the start-up test even if nothing cleared it.
  void beforeInit() override {
    // Whatever the buffer held, start-up clears it.
    auto* px = static_cast<uint16_t*>(impl->m_display->GetBuffer());
    for (int i = 0; i < 480 * 640; ++i) px[i] = 0xFFFF;
  }
  javax_microedition_lcdui_Graphics* screenGraphics() {
    return static_cast<javax_microedition_lcdui_Graphics*>(app->m_screenGraphics);
  }
  // The cast is unchecked, so this may be used only while a TestCanvas is current, not after a
  // test has put null or a GameCanvas there.
  TestCanvas* canvas() { return static_cast<TestCanvas*>(app->m_currentDisplayable); }
  int paints() { return recorder().count("paint"); }
};

TEST_F(FrameCycleTest, StartUpMakesTheScreenOverABlackBackBuffer) {
  int nonZero = 0;
  for (int i = 0; i < 480 * 640; ++i) nonZero += buffer()[i] != 0;
  EXPECT_EQ(nonZero, 0);
  ASSERT_NE(app->m_screenImage, nullptr);
  auto* screen = static_cast<javax_microedition_lcdui_Image*>(app->m_screenImage);
  EXPECT_EQ(screen->getWidth(), 480);
  EXPECT_EQ(screen->getHeight(), 640);
  ASSERT_NE(screenGraphics(), nullptr);
  // The screen Graphics draws into the screen image, so what a canvas paints ends up in the back
  // buffer checked above.
  EXPECT_EQ(screenGraphics()->m_target, screen);
  // The MIDlet was made, stored in its class's static and started; its
  // startApp made the canvas current.
  EXPECT_NE(app->m_midlet, nullptr);
  EXPECT_GE(recorder().count("startApp"), 1);
  ASSERT_NE(canvas(), nullptr);
  EXPECT_EQ(canvas()->getWidth(), 480);
  EXPECT_EQ(canvas()->getHeight(), 640);
  EXPECT_TRUE(logLines().count("Application::startApp") == 1);
  EXPECT_EQ(impl->m_active.load(), 1) << "the start-up messages activated the window";
}

TEST_F(FrameCycleTest, AFrameWithoutDisplayableLeavesTheBufferAndPresentsIt) {
  app->m_currentDisplayable = nullptr;
  // The value wraps at 16 bits (i = 21846 gives 65538, stored as 2), so the comparison below
  // applies the same cast.
  for (int i = 0; i < 480 * 640; ++i) buffer()[i] = uint16_t(i * 3);
  // A narrow clip, so that the full clip found at the end proves the frame resets the Graphics
  // even when nobody paints.
  screenGraphics()->setClip(1, 2, 3, 4);
  g_garbageFreed = 0;
  // The garbage is made through deep and the stack is then scrubbed, so that no leftover pointer
  // can keep it alive. Zero objects freed then means that no collection ran, not that one ran and
  // found them in use.
  deep([] { makeGarbage(5); });
  scrubStack();
  // Even a forced collection is skipped while there is no displayable.
  app->m_gcRequested = 1;
  const uint64_t frames = presentedFrameCount();
  // Called directly, since there is no current canvas to ask for a repaint.
  impl->presentFrame();
  EXPECT_EQ(presentedFrameCount(), frames + 1);
  std::vector<uint16_t> screen = screenSnapshot();
  int changed = 0, notShown = 0;
  for (int i = 0; i < 480 * 640; ++i) {
    changed += buffer()[i] != uint16_t(i * 3);
    notShown += screen[size_t(i)] != buffer()[i];
  }
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(notShown, 0);
  EXPECT_EQ(paints(), 0);
  EXPECT_EQ(g_garbageFreed, 0) << "no collection without a displayable";
  EXPECT_EQ(screenGraphics()->getClipX(), 0);
  EXPECT_EQ(screenGraphics()->getClipWidth(), 480);
  EXPECT_EQ(screenGraphics()->getClipHeight(), 640);
}

TEST_F(FrameCycleTest, PaintGetsAResetScreenGraphicsAndTheFrameIsPresented) {
  config().background = 0x0000FF;
  config().boxes = {{10, 20, 30, 40, 0xFF0000}};
  // Translation, clip and colour are all moved away from their defaults, so each value that paint
  // records below shows a reset and not a state nobody had touched.
  screenGraphics()->translate(10, 20);
  screenGraphics()->setClip(5, 5, 10, 10);
  screenGraphics()->setColor(0x123456);
  canvas()->repaint();
  ASSERT_EQ(paints(), 1);
  EXPECT_EQ(TestCanvas::s_paintTranslateX.load(), 0);
  EXPECT_EQ(TestCanvas::s_paintTranslateY.load(), 0);
  EXPECT_EQ(TestCanvas::s_paintClipW.load(), 480);
  EXPECT_EQ(TestCanvas::s_paintClipH.load(), 640);
  EXPECT_EQ(TestCanvas::s_paintColour.load(), 0xFFFFFFFFu) << "white, made opaque";
  EXPECT_EQ(buffer()[0], 0x001F);
  // Pixel (15, 25) lies inside the box, which covers columns 10 to 39 and rows 20 to 59. Its red
  // 0xFF0000 becomes 0xF800 in 16 bits, as the blue background becomes 0x001F.
  EXPECT_EQ(buffer()[25 * 480 + 15], 0xF800);
  EXPECT_EQ(buffer()[60 * 480 + 40], 0x001F) << "the box ends before (40, 60)";
  EXPECT_EQ(screenSnapshot()[25 * 480 + 15], 0xF800);
}

TEST_F(FrameCycleTest, EachFrameCollectsThrottledOrForcedWhenAsked) {
  g_garbageFreed = 0;
  deep([] { makeGarbage(6); });
  scrubStack();
  // Start-up has just collected (or set the tick): a throttled frame
  // keeps the garbage.
  impl->m_lastGcTick = GetTickCount();
  canvas()->repaint();
  EXPECT_EQ(g_garbageFreed, 0);
  // The request overrides the throttle: the tick was set only just before, yet this frame frees
  // all six objects.
  app->m_gcRequested = 1;
  scrubStack();
  canvas()->repaint();
  EXPECT_EQ(g_garbageFreed, 6);
  EXPECT_EQ(app->m_gcRequested, 0) << "every frame clears the request";
  EXPECT_EQ(paints(), 2);
}

TEST_F(FrameCycleTest, RepaintDoesNothingWhileInactiveBlockedOrBehindAnotherWindow) {
  const uint64_t frames = presentedFrameCount();
  // Three separate conditions hold a repaint back, and each is undone before the next is tried, so
  // that none hides another. The frame count is checked as well as the paints, because a skipped
  // repaint must not present an old buffer either.
  MainWndProc(g_hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_EQ(impl->m_active.load(), 0);
  canvas()->repaint();
  canvas()->serviceRepaints();
  MainWndProc(g_hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
  impl->m_paintBlocked = 1;
  canvas()->repaint();
  impl->m_paintBlocked = 0;
  EXPECT_EQ(paints(), 0);
  EXPECT_EQ(presentedFrameCount(), frames);

  // Another window in front (its activation messages not yet dispatched).
  WNDCLASSW wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); };
  wc.lpszClassName = u"OtherClass";
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND other = CreateWindowExW(0, u"OtherClass", u"Another", WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  // With the messages still waiting, m_active has not yet changed, so here it is the check of the
  // foreground window that stops the repaint.
  ASSERT_TRUE(SetForegroundWindow(other));
  canvas()->repaint();
  EXPECT_EQ(paints(), 0);
  EXPECT_EQ(presentedFrameCount(), frames);
  // The same call paints once the window is in front again, so the refusals above came from the
  // conditions and not from a canvas that could not paint.
  ASSERT_TRUE(SetForegroundWindow(g_hwnd));
  canvas()->repaint();
  EXPECT_EQ(paints(), 1);
  EXPECT_EQ(presentedFrameCount(), frames + 1);
}

TEST_F(FrameCycleTest, PauseAndResumeComeInPairs) {
  recorder().clear();
  app->resumeApp();
  EXPECT_TRUE(recorder().events().empty()) << "no resume without a pause";
  // The second pauseApp finds m_paused already set and sends nothing. The MIDlet is told first and
  // the displayable after it, in both directions: pauseApp then hideNotify, startApp then
  // showNotify.
  app->pauseApp();
  app->pauseApp();
  EXPECT_EQ(recorder().events(), (std::vector<std::string>{"pauseApp", "hideNotify"}));
  EXPECT_EQ(app->m_paused.load(), 1);
  app->resumeApp();
  app->resumeApp();
  EXPECT_EQ(recorder().events(),
            (std::vector<std::string>{"pauseApp", "hideNotify", "startApp", "showNotify"}));
  EXPECT_EQ(app->m_paused.load(), 0);

  // Without a displayable neither changes anything.
  Object* d = app->m_currentDisplayable;
  app->m_currentDisplayable = nullptr;
  app->pauseApp();
  EXPECT_EQ(app->m_paused.load(), 0);
  app->m_currentDisplayable = d;
  EXPECT_EQ(recorder().events().size(), 4u);
}

TEST_F(FrameCycleTest, KeysGoToTheCurrentDisplayable) {
  recorder().clear();
  // Key codes are passed on as they are, with no translation at this level.
  app->keyPressed(-999);
  app->keyReleased(-6);
  Object* d = app->m_currentDisplayable;
  app->m_currentDisplayable = nullptr;
  // Has no receiver and is dropped, so the list below holds only the first two keys.
  app->keyPressed(1);
  app->m_currentDisplayable = d;
  EXPECT_EQ(recorder().events(), (std::vector<std::string>{"press -999", "release -6"}));
}

TEST_F(FrameCycleTest, InputAndFocusBeforeStartUpHasFinishedAreDropped) {
  recorder().clear();
  // The window procedure reaches the Application through this pointer, so clearing it is enough to
  // imitate start-up; app itself stays alive and is put back below.
  g_application = nullptr;  // as before ApplicationImpl::init returns
  MainWndProc(g_hwnd, WM_KEYDOWN, WPARAM(VK_RETURN), 1);
  // Bits 30 and 31 are set, as Windows sends them with a key-up: the key was down before and is
  // now being released.
  MainWndProc(g_hwnd, WM_KEYUP, WPARAM(VK_RETURN), LPARAM(0xC0000001u));
  MainWndProc(g_hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  MainWndProc(g_hwnd, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  MainWndProc(g_hwnd, WM_KILLFOCUS, 0, 0);
  MainWndProc(g_hwnd, WM_SETFOCUS, 0, 0);
  EXPECT_TRUE(recorder().events().empty());
  g_application = app;
  // The same key that was dropped above now arrives, so it was the missing Application that held
  // it back and not the key mapping.
  MainWndProc(g_hwnd, WM_KEYDOWN, WPARAM(VK_RETURN), 1);
  EXPECT_EQ(recorder().events(), (std::vector<std::string>{"press -999"}));
}

TEST_F(FrameCycleTest, CloseFreesEveryObjectAndBothHeaps) {
  ASSERT_NE(app->m_currentDisplayable, nullptr);
  g_garbageFreed = 0;
  // No scrub is needed here, because closing frees every object whether or not something still
  // points to it.
  deep([] { makeGarbage(3); });
  recorder().clear();
  logLines().clear();
  // Tells the MIDlet first, while its objects still exist, then frees the objects and both heaps.
  // The current displayable and the MIDlet go too, although a collection during a frame would keep
  // them.
  impl->closeRuntime();
  EXPECT_EQ(recorder().events(), (std::vector<std::string>{"destroyApp true"}));
  EXPECT_EQ(logLines().matching("Application::")[0], "Application::close");
  EXPECT_EQ(logLines().matching("Application::")[1], "Application::destoryMIDlet");
  EXPECT_EQ(TestCanvas::s_destroyed.load(), 1) << "the current displayable was freed too";
  EXPECT_EQ(TestMidlet::s_destroyed.load(), 1);
  EXPECT_EQ(g_garbageFreed, 3);
  EXPECT_EQ(impl->m_application, nullptr);
  EXPECT_EQ(impl->m_display, nullptr);
  EXPECT_EQ(MemoryManager::processObjectHeap(), nullptr);
  EXPECT_EQ(MemoryManager::processDataHeap(), nullptr);
  EXPECT_EQ(currentObjectManager(), nullptr);
  // closeRuntime has done away with the Application, so the fixture's copy of the pointer must not
  // be used after this.
  app = nullptr;
}

TEST_F(FrameCycleTest, CloseWithoutMidletSaysSo) {
  // With the pointer cleared there is no MIDlet to tell, and the close logs that and carries on.
  app->m_midlet = nullptr;
  logLines().clear();
  impl->closeRuntime();
  EXPECT_EQ(logLines().count("m_midlet is already NULL."), 1);
  app = nullptr;
}

// ------------------------------------------------------ screen classes

TEST_F(FrameCycleTest, DisplaysAreNewEachTimeAndShareTheCurrentDisplayable) {
  auto* a = javax_microedition_lcdui_Display::getDisplay(app->m_midlet);
  // Null is accepted as the MIDlet, and the Display it gives works on the same Application, as b
  // clearing what a has set shows below.
  auto* b = javax_microedition_lcdui_Display::getDisplay(nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->classId(), kClass_javax_microedition_lcdui_Display);
  auto* other = newObject<TestCanvas>(kClass_javax_microedition_lcdui_Canvas);
  recorder().clear();
  a->setCurrent(other);
  EXPECT_EQ(app->m_currentDisplayable, other);
  b->setCurrent(nullptr);
  EXPECT_EQ(app->m_currentDisplayable, nullptr);
  EXPECT_TRUE(recorder().events().empty()) << "setCurrent sends no notification and paints nothing";
}

TEST_F(FrameCycleTest, CommandChecksItsTypeThenItsLabel) {
  // The table holds both ends of the check: types 0 and 9 are refused, 8 is still accepted. Type 0
  // also lacks a label, so the exception raised shows which check runs first.
  struct Case {
    jint type;
    bool withLabel;
    jint expected;  // class id of the raised exception, 0 for none
  } cases[] = {
      {9, true, kClass_java_lang_IllegalArgumentException},
      {0, false, kClass_java_lang_IllegalArgumentException},  // the type is checked first
      {1, false, kClass_java_lang_NullPointerException},
      {4, true, 0},
      {8, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    auto* cmd = newObject<javax_microedition_lcdui_Command>(javax_microedition_lcdui_Command::kClassId);
    ASSERT_NE(cmd, nullptr);
    String* label = c.withLabel ? String::newFromCString("OK") : nullptr;
    cmd->init(label, c.type, 3);
    java_lang_Throwable* e = getPendingException();
    EXPECT_EQ(e ? e->classId() : 0, c.expected);
    // The exception stays pending until cleared and would otherwise be taken for the result of the
    // next case.
    clearPendingException();
    if (c.expected == 0) {
      EXPECT_EQ(cmd->getLabel(), label);
      EXPECT_EQ(cmd->getLongLabel(), nullptr);
      EXPECT_EQ(cmd->getCommandType(), c.type);
      EXPECT_EQ(cmd->getPriority(), 3);
    }
  }
  auto* cmd = newObject<javax_microedition_lcdui_Command>(javax_microedition_lcdui_Command::kClassId);
  String* shortLabel = String::newFromCString("Back");
  String* longLabel = String::newFromCString("Go back");
  // The long form takes the short label first. The loop above shows that a command made without a
  // long label returns null for it.
  cmd->initWithLongLabel(shortLabel, longLabel, javax_microedition_lcdui_Command::kBack, 1);
  EXPECT_EQ(getPendingException(), nullptr);
  EXPECT_EQ(cmd->getLongLabel(), longLabel);
}

TEST_F(FrameCycleTest, GameCanvasFlushesItsImageWithinTheGivenRectangleOnly) {
  auto* gc = newObject<javax_microedition_lcdui_game_GameCanvas>(
      javax_microedition_lcdui_game_GameCanvas::kClassId);
  ASSERT_NE(gc, nullptr);
  gc->init(0);
  ASSERT_NE(gc->m_offscreen, nullptr);
  EXPECT_EQ(gc->m_offscreen->getWidth(), 480);
  EXPECT_EQ(gc->m_offscreen->getHeight(), 640);
  javax_microedition_lcdui_Graphics* g1 = gc->getGraphics();
  javax_microedition_lcdui_Graphics* g2 = gc->getGraphics();
  ASSERT_NE(g1, nullptr);
  EXPECT_NE(g1, g2);
  g1->setColor(0xFF0000);
  g1->fillRect(0, 0, 480, 640);

  // The buffer turns green only after the red drawing, so any red found in it below was brought
  // there by a flush or a paint.
  for (int i = 0; i < 480 * 640; ++i) buffer()[i] = 0x07E0;
  javax_microedition_lcdui_Graphics* screen = screenGraphics();
  // This clip leaves out pixel (0, 0), yet the flush reaches it: flushGraphics works with its own
  // rectangle and then puts the caller's clip back, as the four checks after it show.
  screen->setClip(3, 4, 100, 200);
  gc->flushGraphics(0, 0, 10, 10);
  EXPECT_EQ(screen->getClipX(), 3);
  EXPECT_EQ(screen->getClipY(), 4);
  EXPECT_EQ(screen->getClipWidth(), 100);
  EXPECT_EQ(screen->getClipHeight(), 200);
  EXPECT_EQ(buffer()[0], 0xF800);
  EXPECT_EQ(buffer()[9 * 480 + 9], 0xF800);
  // The rectangle covers columns and rows 0 to 9, so (10, 10) and (10, 0) are the first pixels
  // outside it and stay green.
  EXPECT_EQ(buffer()[10 * 480 + 10], 0x07E0);
  EXPECT_EQ(buffer()[0 * 480 + 10], 0x07E0);

  // Made current, its paint draws the whole image.
  app->m_currentDisplayable = gc;
  gc->repaint();
  // The far corner was outside the flush and still green, so red here shows that paint is not
  // limited to the flushed rectangle.
  EXPECT_EQ(buffer()[639 * 480 + 479], 0xF800);
}

}  // namespace
