// Window classes, windows, the process's message queue and activation.
#include "platform/window.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/shell.h"
#include "platform/video_internal.h"

namespace plat {

// One object stands for a window of this process, the task bar or a window found in another
// process, and its address is the HWND callers hold. The proc, lock and told flags are put to use
// for Normal windows; a Remote entry carries its names and key so that a front request can be
// sent.
struct Window {
  enum class Kind { Normal, TaskBar, Remote } kind = Kind::Normal;
  std::u16string className;
  std::u16string title;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  HWND parent = nullptr;
  RECT rect{};
  bool visible = false;
  bool minimized = false;
  bool invalid = false;
  // The low byte of wParam from the last WM_KEYDOWN or WM_KEYUP that PeekMessageW removed for this
  // window; ImmGetVirtualKey reads it. Peeking without PM_REMOVE leaves it alone.
  UINT lastVk = 0;
  // What the window procedure was last told: the activation and focus
  // messages of the layer that PeekMessageW last removed for this window.
  bool toldActive = false;
  // Kept apart from toldActive because the two messages are removed one at a time, so a change of
  // activation can fall between them.
  bool toldFocus = false;
  std::string key;               // single-instance key (top-level and remote)
  // Null on a top-level window when another window of this process already holds the same key, or
  // when no lock could be had. The struct has no destructor that frees it: releaseLock, or the
  // failure path in CreateWindowExW, must do so.
  InstanceLock* lock = nullptr;  // held for key by this window
};

namespace {

struct WindowClass {
  std::u16string name;
  WNDPROC proc;
  UINT style;
  ATOM atom;
};

// A waiting message. layerFocus marks the WM_ACTIVATE, WM_SETFOCUS and
// WM_KILLFOCUS that the layer posts for a change of the active window
// (setActive); messages posted with PostMessageW are never taken back.
struct Queued : MSG {
  Queued(const MSG& m, bool focus = false) : MSG(m), layerFocus(focus) {}
  bool layerFocus;
};

// Everything the public functions share, guarded by mutex. Functions that call a window procedure
// first leave the locked scope, since the procedure may call back into this API or block.
struct WindowState {
  // Recursive: window procedures are never called with it held, but the
  // helpers below nest.
  std::recursive_mutex mutex;
  std::vector<WindowClass> classes;
  // Counts on across windowsReset, which clears the classes but not this, so a class registered
  // after a reset gets a fresh number.
  ATOM nextAtom = 0xC000;
  // Held through pointers so that a Window keeps its address, and with it its HWND, while the
  // vector grows or shrinks.
  std::vector<std::unique_ptr<Window>> windows;  // Normal windows
  std::vector<std::unique_ptr<Window>> remotes;  // found in other processes
  std::unique_ptr<Window> taskBar;
  std::deque<Queued> queue;
  // Quit is a flag rather than a queue entry: PeekMessageW makes the WM_QUIT up from it once no
  // waiting message matches.
  bool quit = false;
  int quitCode = 0;
  HWND active = nullptr;
  HWND host = nullptr;  // the window shown in the desktop window
  // The last stylus position in screen coordinates. It is stamped into messages as they are queued
  // or made up, key messages included.
  POINT pen{0, 0};
};

WindowState& state() {
  static WindowState s;
  return s;
}

// Atomic and outside WindowState, so AllKeys and allKeysMode work without taking the mutex.
std::atomic<bool> g_allKeys{false};

// Compares without regard to case for a to z only, by subtracting 32: 'h' (104) becomes 'H' (72).
// Other characters must match exactly. Class names are compared this way, window titles are not.
bool sameClassName(const std::u16string& a, const char16_t* b) {
  size_t n = wideLength(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = char16_t(x - 32);
    if (y >= u'a' && y <= u'z') y = char16_t(y - 32);
    if (x != y) return false;
  }
  return true;
}

// Programs for this platform may set the lowest bit of a handle passed to SetForegroundWindow.
// Window objects are aligned to more than one byte, so that bit is free and clearing it gives the
// real address back.
Window* stripBit(HWND h) { return reinterpret_cast<Window*>(uintptr_t(h) & ~uintptr_t(1)); }

// The live window behind a handle, or null. Caller holds the mutex.
Window* lookup(WindowState& s, HWND h) {
  // The pointer is only compared with the owned ones until a match is found, so a stale or made-up
  // handle gives null instead of being dereferenced.
  Window* w = stripBit(h);
  if (!w) return nullptr;
  for (auto& p : s.windows)
    if (p.get() == w) return w;
  for (auto& p : s.remotes)
    if (p.get() == w) return w;
  if (s.taskBar && s.taskBar.get() == w) return w;
  return nullptr;
}

// Narrows lookup to windows that have a procedure and can receive messages; the task bar and
// Remote handles count as unknown here.
Window* lookupNormal(WindowState& s, HWND h) {
  Window* w = lookup(s, h);
  return w && w->kind == Window::Kind::Normal ? w : nullptr;
}

// Appends one message with the current tick count and pen position. It does not check hwnd:
// callers pass a live window, or null for a message that belongs to no window.
void post(WindowState& s, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, bool layerFocus = false) {
  s.queue.push_back(Queued(MSG{hwnd, msg, wp, lp, GetTickCount(), s.pen}, layerFocus));
}

// Brings what w's procedure will be told in line with whether w is active
// now. The messages are measured against what the procedure was last told,
// not against the previous request: the layer's waiting activation and
// focus messages for w are taken back, and a message is posted only where
// the state now differs from the one last delivered. So a burst of changes
// before the next pump (the focus taken and handed back) posts nothing, and
// whatever burst came, the queue holds at most one WM_ACTIVATE and one
// focus message per window, both telling the state at its end.
void announce(WindowState& s, Window* w, bool active) {
  // Taking back must come before the comparisons below. Say WM_ACTIVATE was removed by the pump
  // but WM_SETFOCUS still waits when w loses activation: the WM_SETFOCUS goes, toldFocus is still
  // false so no WM_KILLFOCUS is posted, and only WM_ACTIVATE with WA_INACTIVE follows.
  s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(),
                               [w](const Queued& m) { return m.layerFocus && m.hwnd == w; }),
                s.queue.end());
  if (w->toldActive != active) post(s, w, WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0, true);
  if (w->toldFocus != active) post(s, w, active ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0, true);
}

// Moves activation to w (null: no window active): the window losing it is
// told first, then the one gaining it. Nothing when it does not change.
// Caller holds the mutex.
void setActive(WindowState& s, Window* w) {
  if (s.active == w) return;
  Window* old = s.active;
  // Set before the messages are posted, so key events and GetForegroundWindow use the new window
  // at once, even though the procedures hear of the change only when the queue is pumped.
  s.active = w;
  if (old) announce(s, old, false);
  if (w) announce(s, w, true);
}

// PeekMessageW removes m: a layer focus message is now what its window's
// procedure was told. Caller holds the mutex.
void delivered(WindowState& s, const Queued& m) {
  if (!m.layerFocus) return;
  // Handles are looked up again because a queued message stores just the handle, and the told
  // flags live in the window.
  Window* w = lookupNormal(s, m.hwnd);
  if (!w) return;
  if (m.message == WM_ACTIVATE)
    w->toldActive = m.wParam != WA_INACTIVE;
  else
    w->toldFocus = m.message == WM_SETFOCUS;
}

// Brings a window of this process to the front. Caller holds the mutex.
void bringToFront(WindowState& s, Window* w) {
  if (w == s.host) detail::videoRaiseWindow();
  w->minimized = false;
  w->visible = true;
  setActive(s, w);
}

std::string keyFor(const std::u16string& cls, const std::u16string& title) {
  return instanceKey(cls.c_str(), title.c_str());
}

// Releases the window's lock unless another window holds the same key.
void releaseLock(WindowState& s, Window* w) {
  if (!w->lock) return;
  for (auto& p : s.windows) {
    // Windows of one process with the same class and title share a single lock. Passing it on
    // keeps the process registered as the running instance until the last of them goes.
    if (p.get() != w && p->key == w->key && !p->lock) {
      p->lock = w->lock;  // hand it over
      w->lock = nullptr;
      return;
    }
  }
  releaseInstanceLock(w->lock);
  w->lock = nullptr;
}

// Takes w out of all shared state and then frees it, so w must not be used afterwards. No message
// is sent or posted; DestroyWindow calls the procedure with WM_DESTROY before coming here. Caller
// holds the mutex.
void removeWindow(WindowState& s, Window* w) {
  // Purged while w is still alive, so no queued message keeps a handle whose address a later
  // window might be given.
  s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(),
                               [w](const MSG& m) { return m.hwnd == w; }),
                s.queue.end());
  // Cleared directly instead of through setActive, which would post deactivation messages to a
  // window about to be freed.
  if (s.active == w) s.active = nullptr;
  releaseLock(s, w);
  if (s.host == w) {
    detail::videoCloseWindow();
    // Other windows are not promoted to host; the next top-level window created takes the place.
    s.host = nullptr;
  }
  s.windows.erase(std::remove_if(s.windows.begin(), s.windows.end(),
                                 [w](const std::unique_ptr<Window>& p) { return p.get() == w; }),
                  s.windows.end());
}

// The sink that videoPump calls for desktop events. It only updates state and queues messages, so
// procedures run later, from DispatchMessageW. Without a host window the event is dropped.
void onHostEvent(const detail::HostEvent& e) {
  using detail::HostEvent;
  WindowState& s = state();
  std::lock_guard<std::recursive_mutex> g(s.mutex);
  Window* host = s.host;
  if (!host) return;
  switch (e.kind) {
    case HostEvent::KeyDown:
      // Keys go to the active window, which need not be the host, and are lost when none is
      // active. In lParam the low word is a repeat count of 1, and bit 30 (0x40000000) says the
      // key was already down.
      if (s.active) post(s, s.active, WM_KEYDOWN, WPARAM(e.vk), e.repeat ? 0x40000001 : 1);
      break;
    case HostEvent::KeyUp:
      // Bits 30 and 31 are both set, the Windows form of a release: the key was down before and is
      // now going up.
      if (s.active) post(s, s.active, WM_KEYUP, WPARAM(e.vk), LPARAM(0xC0000001u));
      break;
    case HostEvent::PenDown:
    case HostEvent::PenMove:
    case HostEvent::PenUp: {
      s.pen = POINT{e.x, e.y};
      UINT msg = e.kind == HostEvent::PenDown  ? WM_LBUTTONDOWN
                 : e.kind == HostEvent::PenMove ? WM_MOUSEMOVE
                                                : WM_LBUTTONUP;
      // Stylus messages go to the host whether or not it is active. The point is packed with x in
      // the low word and y in the high word: (100, 20) gives 0x00140064.
      post(s, host, msg, e.kind == HostEvent::PenUp ? 0 : MK_LBUTTON, MAKELPARAM(e.x, e.y));
      break;
    }
    case HostEvent::FocusGained:
      host->minimized = false;
      setActive(s, host);
      break;
    case HostEvent::FocusLost:
      setActive(s, nullptr);
      break;
    case HostEvent::Minimized:
      host->minimized = true;
      // Deactivates here as well as on FocusLost; whichever event comes second finds no active
      // window and changes nothing.
      setActive(s, nullptr);
      break;
    // Only clears the flag. Activation follows with FocusGained.
    case HostEvent::Restored:
      host->minimized = false;
      break;
    case HostEvent::Close:
      post(s, host, WM_CLOSE, 0, 0);
      break;
  }
}

// Desktop events and bring-to-front requests from later starts.
void pump() {
  detail::videoPump(&onHostEvent);
  WindowState& s = state();
  std::lock_guard<std::recursive_mutex> g(s.mutex);
  // The host is tested first because takeFrameLimitClose reports a reached limit once; with no
  // window to close, the request stays pending.
  if (s.host && detail::takeFrameLimitClose()) {
    logPrintf("window: the frame limit is reached; closing the window");
    post(s, s.host, WM_CLOSE, 0, 0);
  }
  for (auto& p : s.windows) {
    // Only the lock's holder is asked, so with several windows of the same key the one holding the
    // lock comes to the front.
    if (p->lock && takeFrontRequest(p->lock)) {
      logPrintf("window: a second start asked for the front");
      bringToFront(s, p.get());
    }
  }
}

// The range is inclusive at both ends, and 0 with 0 means no range. With a filter window, messages
// posted to a null handle do not match.
bool matches(const MSG& m, Window* filter, UINT min, UINT max) {
  if (filter && m.hwnd != filter) return false;
  if (min == 0 && max == 0) return true;
  return m.message >= min && m.message <= max;
}

}  // namespace

namespace detail {

bool isWindow(HWND hwnd) {
  WindowState& s = state();
  std::lock_guard<std::recursive_mutex> g(s.mutex);
  return lookupNormal(s, hwnd) != nullptr;
}

// Removing from the back passes shared locks to the windows that remain, and the last holder
// releases them. The host's removal also closes the desktop window.
void windowsReset() {
  WindowState& s = state();
  std::lock_guard<std::recursive_mutex> g(s.mutex);
  while (!s.windows.empty()) removeWindow(s, s.windows.back().get());
  s.remotes.clear();
  s.taskBar.reset();
  s.classes.clear();
  s.queue.clear();
  s.quit = false;
  s.quitCode = 0;
  s.active = nullptr;
  s.pen = POINT{0, 0};
  g_allKeys = false;
}

}  // namespace detail

ATOM RegisterClassW(const WNDCLASSW* wc) {
  // Returns 0 for a missing procedure or empty name, and below for a name already registered in
  // any case of letters, so the first registration stands.
  if (!wc || !wc->lpfnWndProc || wideLength(wc->lpszClassName) == 0) return 0;
  WindowState& s = state();
  std::lock_guard<std::recursive_mutex> g(s.mutex);
  for (auto& c : s.classes)
    if (sameClassName(c.name, wc->lpszClassName)) return 0;
  ATOM atom = s.nextAtom++;
  s.classes.push_back(WindowClass{wc->lpszClassName, wc->lpfnWndProc, wc->style, atom});
  return atom;
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  WindowState& s = state();
  std::lock_guard<std::recursive_mutex> g(s.mutex);
  // Windows copy the procedure out of the class, but a class still counts as in use while any
  // window, child windows included, carries its name.
  for (auto& w : s.windows)
    if (sameClassName(w->className, className)) return FALSE;  // still in use
  auto it = std::find_if(s.classes.begin(), s.classes.end(),
                         [&](const WindowClass& c) { return sameClassName(c.name, className); });
  if (it == s.classes.end()) return FALSE;
  s.classes.erase(it);
  return TRUE;
}

// Checks and registers the window under the mutex, then calls WM_CREATE without it. The order
// matters: the instance lock comes before the desktop window, so a second start gives up without
// opening one, and the window is listed before WM_CREATE so its procedure can use the handle.
HWND CreateWindowExW(DWORD, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, void*, HINSTANCE, void*) {
  WindowState& s = state();
  Window* w;
  {
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    auto cls = std::find_if(s.classes.begin(), s.classes.end(), [&](const WindowClass& c) {
      return sameClassName(c.name, className);
    });
    if (cls == s.classes.end()) {
      logPrintf("CreateWindowExW: class %s is not registered", toUtf8(className).c_str());
      return nullptr;
    }
    if (parent && !lookupNormal(s, parent)) return nullptr;
    auto win = std::make_unique<Window>();
    win->className = cls->name;
    win->title = title ? title : u"";
    win->proc = cls->proc;
    win->style = style;
    win->parent = parent;
    // A RECT stores edges, not sizes: x 10 with width 240 gives left 10 and right 250.
    win->rect = RECT{x, y, x + width, y + height};
    win->visible = (style & WS_VISIBLE) != 0;
    // Child windows take no instance lock and do not become the host.
    if (!parent) {
      win->key = keyFor(win->className, win->title);
      bool shared = false;
      // A second window with the same key in this process must not be taken for a second start, so
      // it goes without a lock of its own.
      for (auto& p : s.windows)
        if (p->key == win->key) shared = true;
      if (!shared) {
        InstanceStatus status;
        win->lock = acquireInstanceLock(win->key.c_str(), &status);
        if (status == InstanceStatus::Running) {
          logPrintf("CreateWindowExW: \"%s\" runs in another process; asked it to come to the front",
                    toUtf8(win->title).c_str());
          return nullptr;
        }
        if (status == InstanceStatus::Failed)
          logPrintf("CreateWindowExW: no single-instance lock; going on without it");
      }
      // The first top-level window gets the one desktop window; later ones exist for messages and
      // state only.
      if (!s.host) {
        if (!detail::videoOpenWindow(toUtf8(win->title), win->visible)) {
          // The window is not listed yet, so removeWindow will not run for it and the lock has to
          // be given back here.
          if (win->lock) releaseInstanceLock(win->lock);
          return nullptr;
        }
        s.host = win.get();
      }
    }
    // The raw pointer stays good after the move, because only ownership passes to the vector.
    w = win.get();
    s.windows.push_back(std::move(win));
  }
  // A result of -1 refuses creation. DestroyWindow then sends WM_DESTROY too, so the procedure
  // must cope with that after a failed WM_CREATE.
  if (w->proc(w, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(w);
    return nullptr;
  }
  return w;
}

BOOL DestroyWindow(HWND hwnd) {
  WindowState& s = state();
  Window* w;
  {
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    w = lookupNormal(s, hwnd);
    if (!w) return FALSE;
  }
  // Called while the window is still listed, so the procedure can use its handle during
  // WM_DESTROY.
  w->proc(w, WM_DESTROY, 0, 0);
  std::lock_guard<std::recursive_mutex> g(s.mutex);
  if (lookupNormal(s, w)) removeWindow(s, w);  // the procedure may have destroyed it
  return TRUE;
}

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM, LPARAM) {
  switch (msg) {
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_PAINT:
      // Without this, a window that leaves WM_PAINT to the default would stay invalid and
      // PeekMessageW would report WM_PAINT again and again.
      ValidateRect(hwnd, nullptr);
      return 0;
    default:
      return 0;
  }
}

// Does not wait. Sources are tried in order: queued messages, then quit, then painting, so
// repaints wait until no matching message is left.
BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT min, UINT max, UINT removeFlags) {
  if (!msg) return FALSE;
  pump();
  WindowState& s = state();
  std::lock_guard<std::recursive_mutex> g(s.mutex);
  Window* filter = nullptr;
  if (hwnd) {
    filter = lookupNormal(s, hwnd);
    if (!filter) return FALSE;
  }
  const bool remove = (removeFlags & PM_REMOVE) != 0;
  for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
    if (!matches(*it, filter, min, max)) continue;
    *msg = *it;
    if (remove) {
      // Must come before the erase, which ends the life of the entry. The caller's copy cannot
      // serve instead: MSG has no layerFocus mark.
      delivered(s, *it);
      s.queue.erase(it);
      if (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) {
        if (Window* w = lookupNormal(s, msg->hwnd)) w->lastVk = UINT(msg->wParam & 0xFF);
      }
    }
    return TRUE;
  }
  // The window and range filters are not applied to quit. Peeking without PM_REMOVE leaves it set,
  // so WM_QUIT is seen again on the next call.
  if (s.quit) {
    *msg = MSG{nullptr, WM_QUIT, WPARAM(intptr_t(s.quitCode)), 0, GetTickCount(), s.pen};
    if (remove) s.quit = false;
    return TRUE;
  }
  for (auto& p : s.windows) {
    Window* w = p.get();
    // WM_PAINT is made from the flag and not queued, so many InvalidateRect calls before a repaint
    // lead to one message.
    if (!w->invalid || (filter && filter != w)) continue;
    MSG paint{w, WM_PAINT, 0, 0, GetTickCount(), s.pen};
    if (!matches(paint, filter, min, max)) continue;
    *msg = paint;  // stays until the window is validated
    return TRUE;
  }
  return FALSE;
}

// Posts no character message; it only tells whether the message was a key message.
BOOL TranslateMessage(const MSG* msg) {
  return msg && (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) ? TRUE : FALSE;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  WNDPROC proc;
  {
    WindowState& s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    Window* w = lookupNormal(s, msg->hwnd);
    if (!w) return 0;
    // The procedure is copied out so the call below runs without the mutex. A message whose window
    // has gone since it was peeked gives 0.
    proc = w->proc;
  }
  return proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WindowState& s = state();
  std::lock_guard<std::recursive_mutex> g(s.mutex);
  if (hwnd == HWND_BROADCAST) {
    // A broadcast reaches the top-level windows of this process, one queued copy for each, and
    // succeeds even when there are none.
    for (auto& p : s.windows)
      if (!p->parent) post(s, p.get(), msg, wParam, lParam);
    return TRUE;
  }
  if (!hwnd) {
    post(s, nullptr, msg, wParam, lParam);
    return TRUE;
  }
  Window* w = lookupNormal(s, hwnd);
  if (!w) return FALSE;
  post(s, w, msg, wParam, lParam);
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  WindowState& s = state();
  std::lock_guard<std::recursive_mutex> g(s.mutex);
  // A second call before WM_QUIT is fetched replaces the exit code; it does not produce a second
  // WM_QUIT.
  s.quit = true;
  s.quitCode = exitCode;
}

BOOL SetForegroundWindow(HWND hwnd) {
  WindowState& s = state();
  std::unique_lock<std::recursive_mutex> g(s.mutex);
  Window* w = lookup(s, hwnd);
  if (!w || w->kind == Window::Kind::TaskBar) return FALSE;
  if (w->kind == Window::Kind::Remote) {
    // The key is copied because the Window may be freed once the mutex is released, and the
    // request to the other process is sent without holding up this one.
    std::string key = w->key;
    g.unlock();
    return sendFrontRequest(key.c_str()) ? TRUE : FALSE;
  }
  bringToFront(s, w);
  return TRUE;
}

HWND GetForegroundWindow() {
  WindowState& s = state();
  std::lock_guard<std::recursive_mutex> g(s.mutex);
  return s.active;
}

// The result is whether the window was visible before, not whether the call worked: showing a
// hidden window returns FALSE.
BOOL ShowWindow(HWND hwnd, int command) {
  WindowState& s = state();
  std::lock_guard<std::recursive_mutex> g(s.mutex);
  Window* w = lookup(s, hwnd);
  if (!w || w->kind == Window::Kind::Remote) return FALSE;
  BOOL wasVisible = w->visible ? TRUE : FALSE;
  if (w->kind == Window::Kind::TaskBar) {
    // For the task bar only a flag changes, which IsWindowVisible reports.
    w->visible = command != SW_HIDE && command != SW_MINIMIZE;
    return wasVisible;
  }
  const bool isHost = w == s.host;
  switch (command) {
    case SW_HIDE:
      w->visible = false;
      if (isHost) detail::videoShowWindow(false);
      if (s.active == w) setActive(s, nullptr);
      break;
    case SW_MINIMIZE:
      w->minimized = true;
      if (isHost) detail::videoMinimizeWindow();
      if (s.active == w) setActive(s, nullptr);
      break;
    case SW_SHOW:
      w->visible = true;
      if (isHost) detail::videoShowWindow(true);
      // A minimized window is made visible but not activated; SW_RESTORE or SW_SHOWNORMAL clears
      // the minimized state through bringToFront.
      if (!w->minimized) setActive(s, w);
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
      bringToFront(s, w);
      break;
    default:
      return FALSE;
  }
  return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd) {
  WindowState& s = state();
  std::lock_guard<std::recursive_mutex> g(s.mutex);
  Window* w = lookup(s, hwnd);
  return w && w->kind != Window::Kind::Remote && w->visible ? TRUE : FALSE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  WindowState& s = state();
  std::lock_guard<std::recursive_mutex> g(s.mutex);
  Window* w = lookupNormal(s, hwnd);
  if (!w) return FALSE;
  // Only the stored rectangle changes; the desktop window keeps its size and no message is posted.
  w->rect = RECT{x, y, x + width, y + height};
  return TRUE;
}

// Calls the procedure with WM_PAINT at once, past the queue and without the mutex. The invalid
// flag is left for the procedure to clear through ValidateRect or DefWindowProcW.
BOOL UpdateWindow(HWND hwnd) {
  WNDPROC proc;
  {
    WindowState& s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    Window* w = lookupNormal(s, hwnd);
    if (!w) return FALSE;
    if (!w->invalid) return TRUE;
    proc = w->proc;
  }
  proc(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

// The rectangle is ignored: a window is invalid as a whole or not at all. A null handle marks all
// windows of this process.
BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL) {
  WindowState& s = state();
  std::lock_guard<std::recursive_mutex> g(s.mutex);
  if (!hwnd) {
    for (auto& p : s.windows) p->invalid = true;
    return TRUE;
  }
  Window* w = lookupNormal(s, hwnd);
  if (!w) return FALSE;
  w->invalid = true;
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT*) {
  WindowState& s = state();
  std::lock_guard<std::recursive_mutex> g(s.mutex);
  if (!hwnd) {
    for (auto& p : s.windows) p->invalid = false;
    return TRUE;
  }
  Window* w = lookupNormal(s, hwnd);
  if (!w) return FALSE;
  w->invalid = false;
  return TRUE;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR title) {
  if (wideLength(className) == 0) return nullptr;
  WindowState& s = state();
  std::lock_guard<std::recursive_mutex> g(s.mutex);
  // Own top-level windows come first, where a null title matches any. The task bar follows, then
  // other processes, which need both names.
  for (auto& p : s.windows) {
    if (!p->parent && sameClassName(p->className, className) && (!title || p->title == title))
      return p.get();
  }
  if (sameClassName(u"HHTaskBar", className)) {
    if (!s.taskBar) {
      s.taskBar = std::make_unique<Window>();
      s.taskBar->kind = Window::Kind::TaskBar;
      s.taskBar->className = u"HHTaskBar";
      s.taskBar->visible = true;
    }
    return s.taskBar.get();
  }
  if (!title) return nullptr;  // other processes publish class and title together
  std::string key = instanceKey(className, title);
  if (!instanceRunning(key.c_str())) return nullptr;
  // Reusing the entry gives the same handle for repeated searches. The check above runs first, so
  // an entry whose process has ended is not returned.
  for (auto& p : s.remotes)
    if (p->key == key) return p.get();
  auto remote = std::make_unique<Window>();
  remote->kind = Window::Kind::Remote;
  remote->className = className;
  remote->title = title;
  remote->key = key;
  s.remotes.push_back(std::move(remote));
  return s.remotes.back().get();
}

UINT ImmGetVirtualKey(HWND hwnd) {
  WindowState& s = state();
  std::lock_guard<std::recursive_mutex> g(s.mutex);
  Window* w = lookupNormal(s, hwnd);
  return w ? w->lastVk : 0;
}

BOOL AllKeys(BOOL all) {
  g_allKeys = all != FALSE;
  return TRUE;
}

bool allKeysMode() { return g_allKeys; }

// Queues a key for the active window as a desktop key would, but with no repeat mark. The key is
// dropped when no window is active.
void keybd_event(BYTE vk, BYTE, DWORD flags, uintptr_t) {
  WindowState& s = state();
  std::lock_guard<std::recursive_mutex> g(s.mutex);
  if (!s.active) return;
  if (flags & KEYEVENTF_KEYUP)
    post(s, s.active, WM_KEYUP, vk, LPARAM(0xC0000001u));
  else
    post(s, s.active, WM_KEYDOWN, vk, 1);
}

}  // namespace plat
