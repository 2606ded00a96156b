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
class DisplayDevice;
class javax_microedition_midlet_MIDlet;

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
  // When set, the next frame runs a forced collection instead of the
  // throttled one; every frame clears it.
  uint8_t m_gcRequested;
  // 1 after pauseApp, 0 after resumeApp (power and orientation pauses).
  std::atomic<uint8_t> m_paused;

  // The runtime core: heaps, collector, class descriptors and the class
  // registration (what tests stand up with createApplication).
  void initCore();
  // Start-up: initCore, then the statics block and its set-up (constant
  // pool and every class initialiser).
  void init();
  // The MIDlet's destroyApp(true), the statics released, the shutdown
  // collection (every object is freed), then what init made (heaps last).
  void close();

  // Stores the screen image and makes m_screenGraphics on it.
  void setScreenImage(Object* screenImage);
  // Makes the registered MIDlet (setMidletClass) and calls its startApp.
  // Without a registered class, or when the MIDlet's startApp neither made
  // a displayable current nor started a thread, it logs that there is
  // nothing to run and ends the program (notifyDestroyed).
  void startApp();
  // The pause pair of power events and a wrong display orientation: the
  // MIDlet's pauseApp and the displayable's hideNotify once (m_paused), and
  // the MIDlet's startApp and the displayable's showNotify after a pause.
  // Both need the MIDlet and a current displayable; without them nothing
  // changes.
  void pauseApp();
  void resumeApp();
  // One frame into the screen image (on the painting thread): the screen
  // graphics reset (translation 0, clip the whole screen, colour white),
  // the displayable's paint, the collector's chance (forced when
  // m_gcRequested). Without a displayable nothing is painted and nothing
  // collected; the clip is reset either way.
  void paintFrame();
  // The mapped key code to the current displayable (nothing without one).
  void keyPressed(jint code);
  void keyReleased(jint code);
  // Logs and calls the MIDlet's destroyApp(true) (close does the same).
  void destoryMIDlet();

  // Method-name trace of the translated call chain.
  void pushMethodName(const char* name);
  void popMethodName();
  // "stacktrace:\n" then one "%s\n" line per entry, newest first, built in
  // 512 bytes. Returns the length written.
  int buildTraceText(char* buf, int size) const;
  void printTraceStack() const;
};

// The MIDlet class that start-up makes: the game's, or a test's. The game
// registers its class from its class registration.
struct MidletClass {
  // A new MIDlet from the object heap with its header and table (not yet
  // constructed); null when it cannot be made.
  javax_microedition_midlet_MIDlet* (*create)();
  // Its constructor body (may be null).
  void (*init)(javax_microedition_midlet_MIDlet* midlet);
  // The class's static field that holds the MIDlet (may be null).
  Object** midletStatic;
};
// Null: no MIDlet (start-up then logs and ends the program).
void setMidletClass(const MidletClass* cls);
// Tests: a class that start-up makes in place of the registered one (the
// class registration runs again at every start and registers the game's);
// null removes it.
void setMidletClassOverride(const MidletClass* cls);
// The override when set, else the registered class (or null).
const MidletClass* midletClass();

class ApplicationImpl {
 public:
  ApplicationImpl();
  static ApplicationImpl* getInstance();

  // The flags that the UI thread and the painting thread share.
  // 1 while the wrong-orientation wait screen shows: frames are not
  // painted; the main loop clears it every pass.
  std::atomic<uint8_t> m_paintBlocked;
  Application* m_application;
  DisplayDevice* m_display;
  // Threads and monitors (runtime/threads.cpp, runtime/monitors.cpp).
  // m_preemptive: 1 stops other threads by suspending them, 0 lets them
  // park (from the platform type; tests may change it while no stop runs).
  uint8_t m_preemptive;
  // The main window is active (WM_ACTIVATE).
  std::atomic<uint8_t> m_active;
  // 1 from construction; the main loop runs while it is set.
  std::atomic<uint8_t> m_running;
  // The display's back buffer: 480 x 640 RGB565 pixels.
  uint16_t* m_screenBuffer;
  // The wave-out volume as the volume keys last read or set it: left in
  // the low 16 bits, right in the high 16 bits.
  uint32_t m_volume;
  // Held around every call into the current displayable and the MIDlet's
  // lifecycle slots (paint on the painting thread; keys, stylus, focus,
  // power and orientation on the UI thread), so that those never
  // interleave. Recursive: a showNotify that repaints takes it again.
  plat::CriticalSection m_displayableLock;
  ThreadSlot m_threads[kMaxThreads];
  plat::CriticalSection m_threadLock;
  plat::CriticalSection m_monitorLock;
  // 1 while the world is stopped; parked threads wait for it to clear.
  std::atomic<uint8_t> m_stopRequested;
  MonitorSlot m_monitors[kMaxMonitors];
  std::atomic<uint32_t> m_lastGcTick;

  // Creates a zeroed Application and runs its initCore; tests use it to
  // stand up the runtime without a window. Returns the Application.
  Application* createApplication();
  // Closes and frees the Application made by createApplication.
  void destroyApplication();

  // Start-up after the display is open: the thread and monitor tables, the
  // Application with its init, the screen image over the display's back
  // buffer (cleared to black), the screen graphics, the MIDlet and its
  // startApp. 0 when there is no open display or the screen cannot be
  // made.
  int init();
  // Opens the back-end named "GDI", "DDRAW" or "AUTO" (exactly) on the
  // main window, for the physical screen size; stores it in m_display
  // (also after a failed Open, except AUTO's DirectDraw attempt). Returns
  // Open's result; 0 for an unknown name.
  int openDisplay(const char16_t* name);
  // The main loop, then destroy (see runtime/host/winmain.h).
  void run();
  // One main-loop pass with Sleep(ms) in place of the two 5 ms sleeps.
  void pumpOnce(uint32_t ms);
  // The teardown, at most once per process: the other threads stopped for
  // good, the Application closed and freed, the display closed and freed.
  void destroy();
  bool destroyed() const { return m_destroyed; }
  // destroy's second half without stopping the other threads: closes and
  // frees the Application and the display. Tests that ran init call it
  // once their own threads have ended.
  void closeRuntime();
  // When the main window is active, not blocked and in front: paintFrame,
  // then the display's Present (what Canvas::repaint does).
  void presentFrame();
  // The volume keys: the left level up or down by 6553 (capped at 65535 and
  // 0), written to both channels of wave-out device 0.
  void volumeUp();
  void volumeDown();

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
  // Lets go of the heap locks the calling thread's stop holds, the stop
  // itself staying: the end of the runtime, which never resumes the
  // threads it stopped, frees the heaps (and their locks) next.
  void releaseStopHeapLocks();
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

 private:
  bool m_destroyed;
};

// The MIDlet's way to end the program (javax_microedition_midlet_MIDlet::
// notifyDestroyed): clears m_running, so the main loop ends at its next
// pass. Any thread.
void notifyDestroyed();

// The running Application (null before start-up and after teardown).
Application* getApplication();

// Prints the running Application's trace through the log.
void printStackTrace();
