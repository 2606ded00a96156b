// The desktop window over SDL2, the device screen's pixels, frame capture
// to PNG and synthetic events. See video.h for the screen turn and the
// keyboard table.
#include "platform/video.h"

#include <SDL.h>
#include <png.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/clock.h"
#include "platform/keyscript.h"
#include "platform/log.h"
#include "platform/shell.h"
#include "platform/video_internal.h"

namespace plat {
namespace {

// Keeps a 16-bit device screen in memory and shows it, turned a quarter, in an SDL window with the
// sides swapped. Presenting a frame sets a dirty flag; the pump, on the thread that started SDL,
// applies queued window requests, hands translated events to a sink and then redraws if the flag
// is set. The injection calls queue SDL events that take the same route as real input. All state
// sits in one VideoState, whose recursive mutex guards the pixels, and shutdown frees those only
// when nothing pins them.
struct VideoState {
  std::recursive_mutex screenMutex;  // also guards GDI and DirectDraw objects
  // Screen (under screenMutex).
  int screenW = 480;
  int screenH = 640;
  // RGB565, row by row, screenW pixels to a row. Empty until screenPixels first needs it; once
  // filled, setScreenSize refuses a new size.
  std::vector<uint16_t> pixels;
  int pins = 0;
  std::atomic<uint64_t> frames{0};
  std::atomic<bool> dirty{false};
  // Frame limit (under screenMutex, apart from the flags).
  uint64_t frameLimit = 0;
  std::string framePng;
  std::atomic<bool> limitReached{false};
  std::atomic<bool> limitPngWritten{false};
  std::atomic<bool> limitClose{false};
  // The display's orientation when the video started (SDL thread).
  int startOrientation = 0;
  // Window changes asked for off the SDL thread, made by its next pump:
  // -1 none, 0 hide, 1 show; minimise; raise.
  std::atomic<int> pendingShow{-1};
  std::atomic<bool> pendingMinimize{false};
  std::atomic<bool> pendingRaise{false};

  // SDL (SDL thread only, apart from the flags).
  std::atomic<bool> headlessForced{false};
  std::atomic<bool> running{false};
  std::thread::id sdlThread;
  std::string driver;
  SDL_Window* window = nullptr;
  SDL_Surface* landscape = nullptr;  // the screen turned upright
  bool penDown = false;
};

VideoState& state() {
  static VideoState s;
  return s;
}

bool envSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// A forced setting wins, then the variable, then a missing display. SKARNWOLD_HEADLESS=0 only
// withdraws the request: with neither DISPLAY nor WAYLAND_DISPLAY set the answer is still true.
bool headlessWanted() {
  VideoState& s = state();
  if (s.headlessForced) return true;
  const char* h = std::getenv("SKARNWOLD_HEADLESS");
  if (h && *h && std::strcmp(h, "0") != 0) return true;
  return !envSet("DISPLAY") && !envSet("WAYLAND_DISPLAY");
}

// Hints are cleared by SDL_Quit, so they are set before every start.
bool startSdlVideo(const char* driver) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The window is drawn through its own framebuffer; no GL renderer.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (driver) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    logPrintf("video: cannot start SDL video%s%s: %s", driver ? " driver " : "",
              driver ? driver : "", SDL_GetError());
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    return false;
  }
  return true;
}

bool ensureSdl() {
  VideoState& s = state();
  if (s.running) return true;
  bool ok = false;
  if (!headlessWanted()) ok = startSdlVideo(nullptr);
  // Reached when headless is wanted and also when the desktop driver failed, so a DISPLAY that
  // cannot be opened still gives a running video, just without a visible window.
  if (!ok) ok = startSdlVideo("offscreen") || startSdlVideo("dummy");
  if (!ok) return false;
  const char* name = SDL_GetCurrentVideoDriver();
  s.driver = name ? name : "";
  // The calling thread becomes the SDL thread. The id is written before running is set, so a
  // thread that reads running as true also reads a finished id.
  s.sdlThread = std::this_thread::get_id();
  s.startOrientation = int(SDL_GetDisplayOrientation(0));
  s.running = true;
  logPrintf("video: SDL video driver %s", s.driver.c_str());
  return true;
}

bool onSdlThread() {
  VideoState& s = state();
  return s.running && std::this_thread::get_id() == s.sdlThread;
}

// The rectangle of the window that shows the landscape image (lw x lh),
// scaled with its aspect kept and centred.
SDL_Rect letterbox(int winW, int winH, int lw, int lh) {
  SDL_Rect r{0, 0, winW, winH};
  if (winW <= 0 || winH <= 0) return r;
  // Compares the aspect ratios by cross-multiplying, in 64 bits against overflow. A 1000 x 1000
  // window with a 640 x 480 image gives 480000 <= 640000, so the width is filled, h becomes 750
  // and the bars above and below are 125 high.
  if (int64_t(winW) * lh <= int64_t(winH) * lw) {
    r.w = winW;
    r.h = int(int64_t(winW) * lh / lw);
  } else {
    r.h = winH;
    r.w = int(int64_t(winH) * lw / lh);
  }
  // Rounding down can give 0 in a very thin window (1 * 480 / 640), and windowToScreen divides by
  // these sides.
  if (r.w < 1) r.w = 1;
  if (r.h < 1) r.h = 1;
  r.x = (winW - r.w) / 2;
  r.y = (winH - r.h) / 2;
  return r;
}

// The keyboard table of video.h. Returns 0 for keys that are not delivered.
int virtualKeyFor(const SDL_Keysym& k) {
  // Digits and named keys go by scancode, so their position counts whatever the layout; letters go
  // by keycode, so the layout's letter counts. Zero has its own cases because SDL numbers its
  // scancode after 9, outside the runs from 1 to 9.
  switch (k.scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return VK_RETURN;
    case SDL_SCANCODE_UP:
      return VK_UP;
    case SDL_SCANCODE_DOWN:
      return VK_DOWN;
    case SDL_SCANCODE_LEFT:
      return VK_LEFT;
    case SDL_SCANCODE_RIGHT:
      return VK_RIGHT;
    case SDL_SCANCODE_F1:
      return VK_F1;
    case SDL_SCANCODE_F2:
      return VK_F2;
    case SDL_SCANCODE_F6:
    case SDL_SCANCODE_VOLUMEUP:
      return VK_F6;
    case SDL_SCANCODE_F7:
    case SDL_SCANCODE_VOLUMEDOWN:
      return VK_F7;
    case SDL_SCANCODE_F8:
      return VK_F8;
    case SDL_SCANCODE_F9:
      return VK_F9;
    case SDL_SCANCODE_KP_0:
      return VK_NUMPAD0;
    case SDL_SCANCODE_0:
      return '0';
    default:
      break;
  }
  if (k.scancode >= SDL_SCANCODE_KP_1 && k.scancode <= SDL_SCANCODE_KP_9)
    return VK_NUMPAD0 + 1 + (k.scancode - SDL_SCANCODE_KP_1);
  if (k.scancode >= SDL_SCANCODE_1 && k.scancode <= SDL_SCANCODE_9)
    return '1' + (k.scancode - SDL_SCANCODE_1);
  if (k.sym >= SDLK_a && k.sym <= SDLK_z) return 'A' + (k.sym - SDLK_a);
  return 0;
}

// Turns the screen into the landscape surface. Caller holds screenMutex.
void turnScreen(VideoState& s) {
  SDL_Surface* l = s.landscape;
  if (!l || s.pixels.empty()) return;
  const int w = s.screenW;
  for (int ly = 0; ly < l->h; ++ly) {
    auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(l->pixels) + ly * l->pitch);
    // Landscape row ly is screen column w - 1 - ly, read from top to bottom. With w = 480, row 0
    // shows column 479 and row 479 shows column 0. The surface was made screenH wide and screenW
    // high, which keeps the reads inside pixels.
    const uint16_t* col = s.pixels.data() + (w - 1 - ly);
    for (int lx = 0; lx < l->w; ++lx) row[lx] = col[size_t(lx) * w];
  }
}

void refreshWindow(VideoState& s) {
  if (!s.window || !s.landscape) return;
  {
    std::lock_guard<std::recursive_mutex> g(s.screenMutex);
    // Cleared before the copy and under the lock: a frame presented during the scaling below sets
    // the flag again, and the next pump draws it. Clearing it after the blit would lose that
    // frame.
    s.dirty = false;
    turnScreen(s);
  }
  // Asked for on each redraw, because SDL drops the old window surface when the window is resized.
  SDL_Surface* ws = SDL_GetWindowSurface(s.window);
  if (!ws) return;
  SDL_Rect r = letterbox(ws->w, ws->h, s.landscape->w, s.landscape->h);
  SDL_FillRect(ws, nullptr, SDL_MapRGB(ws->format, 0, 0, 0));
  SDL_BlitScaled(s.landscape, nullptr, ws, &r);
  SDL_UpdateWindowSurface(s.window);
}

void sendPen(VideoState& s, detail::HostEventSink sink, detail::HostEvent::Kind kind, int wx,
             int wy) {
  int ww = 0, wh = 0;
  SDL_GetWindowSize(s.window, &ww, &wh);
  detail::HostEvent e{kind};
  windowToScreen(wx, wy, ww, wh, s.screenW, s.screenH, &e.x, &e.y);
  sink(e);
}

void translate(VideoState& s, const SDL_Event& ev, detail::HostEventSink sink) {
  using detail::HostEvent;
  switch (ev.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      int vk = virtualKeyFor(ev.key.keysym);
      if (!vk) return;
      HostEvent e{ev.type == SDL_KEYDOWN ? HostEvent::KeyDown : HostEvent::KeyUp};
      e.vk = vk;
      e.repeat = ev.key.repeat != 0;
      sink(e);
      return;
    }
    case SDL_MOUSEBUTTONDOWN:
      if (ev.button.button != SDL_BUTTON_LEFT) return;
      s.penDown = true;
      sendPen(s, sink, HostEvent::PenDown, ev.button.x, ev.button.y);
      return;
    case SDL_MOUSEBUTTONUP:
      // A release whose press was not seen here, such as one begun in another window, makes no
      // PenUp.
      if (ev.button.button != SDL_BUTTON_LEFT || !s.penDown) return;
      s.penDown = false;
      sendPen(s, sink, HostEvent::PenUp, ev.button.x, ev.button.y);
      return;
    case SDL_MOUSEMOTION:
      // The stylus only moves while it touches.
      if (s.penDown) sendPen(s, sink, HostEvent::PenMove, ev.motion.x, ev.motion.y);
      return;
    case SDL_QUIT:
      sink(HostEvent{HostEvent::Close});
      return;
    case SDL_DISPLAYEVENT:
      // The turn is measured from the orientation that ensureSdl recorded for display 0, not from
      // the previous event.
      if (ev.display.event == SDL_DISPLAYEVENT_ORIENTATION && ev.display.display == 0) {
        DWORD o = orientationForDesktopTurn(s.startOrientation, int(ev.display.data1));
        logPrintf("video: the display turned (SDL orientation %d); device orientation %u",
                  int(ev.display.data1), unsigned(o));
        simulateOrientationChange(o);
      }
      return;
    case SDL_APP_WILLENTERBACKGROUND:
      if (detail::desktopPowerEventsEnabled()) simulatePowerTransition(POWER_STATE_SUSPEND, u"suspend");
      return;
    case SDL_APP_DIDENTERFOREGROUND:
      if (detail::desktopPowerEventsEnabled()) simulatePowerTransition(POWER_STATE_ON, u"on");
      return;
    case SDL_WINDOWEVENT:
      switch (ev.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          sink(HostEvent{HostEvent::FocusGained});
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          sink(HostEvent{HostEvent::FocusLost});
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          sink(HostEvent{HostEvent::Minimized});
          break;
        case SDL_WINDOWEVENT_RESTORED:
          sink(HostEvent{HostEvent::Restored});
          s.dirty = true;
          break;
        case SDL_WINDOWEVENT_CLOSE:
          sink(HostEvent{HostEvent::Close});
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          s.dirty = true;
          break;
        default:
          break;
      }
      return;
    default:
      return;
  }
}

bool pushEvent(SDL_Event& ev) {
  VideoState& s = state();
  if (!s.running || !s.window) return false;
  // This only queues: 1 means the event waits for videoPump, which may still drop it in translate;
  // 0 means an event filter removed it, and a negative number is an error.
  return SDL_PushEvent(&ev) == 1;
}

uint32_t windowId() { return SDL_GetWindowID(state().window); }

}  // namespace

// --- detail ---
namespace detail {

std::recursive_mutex& screenMutex() { return state().screenMutex; }

uint16_t* screenPixels() {
  VideoState& s = state();
  // The first use allocates a zeroed, black screen, which also fixes its size. Callers in this
  // file hold the screen mutex, since the vector may change here.
  if (s.pixels.empty()) s.pixels.assign(size_t(s.screenW) * s.screenH, 0);
  return s.pixels.data();
}

// Each pin needs one unpin. While the count is above zero videoShutdown leaves the pixels in
// place, so pointers from screenPixels stay valid.
void pinScreen() { ++state().pins; }
void unpinScreen() { --state().pins; }

void screenPresented() {
  VideoState& s = state();
  const uint64_t n = ++s.frames;
  s.dirty = true;
  // The fixed clock steps with the frame; then the script's captures of
  // this frame.
  advanceFixedClock();
  keyScriptFramePresented(n);
  // The equality ties the capture to one single frame. writeFramePng locks the screen mutex again,
  // which a thread already holding it may do because the mutex is recursive.
  if (s.frameLimit && n == s.frameLimit && !s.limitReached) {
    if (!s.framePng.empty()) {
      s.limitPngWritten = writeFramePng(s.framePng.c_str());
      if (s.limitPngWritten) logPrintf("video: frame %llu written to %s", (unsigned long long)n, s.framePng.c_str());
    }
    s.limitReached = true;
    s.limitClose = true;
  }
}

bool takeFrameLimitClose() { return state().limitClose.exchange(false); }

bool videoOpenWindow(const std::string& titleUtf8, bool visible) {
  VideoState& s = state();
  if (!ensureSdl()) return false;
  if (s.window) return true;
  const int lw = s.screenH, lh = s.screenW;  // landscape
  Uint32 flags = SDL_WINDOW_RESIZABLE | (visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
  s.window = SDL_CreateWindow(titleUtf8.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              lw, lh, flags);
  if (!s.window) {
    logPrintf("video: cannot create the window: %s", SDL_GetError());
    return false;
  }
  s.landscape = SDL_CreateRGBSurfaceWithFormat(0, lw, lh, 16, SDL_PIXELFORMAT_RGB565);
  if (!s.landscape) {
    logPrintf("video: cannot create the landscape surface: %s", SDL_GetError());
    // Window and landscape surface exist together or not at all. A window kept without its surface
    // would count as open on the next call, yet refreshWindow would never draw it.
    SDL_DestroyWindow(s.window);
    s.window = nullptr;
    return false;
  }
  SDL_StopTextInput();
  s.penDown = false;
  {
    std::lock_guard<std::recursive_mutex> g(s.screenMutex);
    screenPixels();
  }
  s.dirty = true;
  return true;
}

void videoCloseWindow() {
  VideoState& s = state();
  // Requests left over from this window must not act on the next one.
  s.pendingShow = -1;
  s.pendingMinimize = false;
  s.pendingRaise = false;
  if (s.landscape) SDL_FreeSurface(s.landscape);
  s.landscape = nullptr;
  if (s.window) SDL_DestroyWindow(s.window);
  s.window = nullptr;
  s.penDown = false;
}

// SDL's window calls belong to the SDL thread; other threads leave them to
// its next pump.
void videoShowWindow(bool show) {
  VideoState& s = state();
  if (!s.window) return;
  if (!onSdlThread()) {
    // Only the latest wish is kept: a hide followed by a show before the next pump ends as a show.
    s.pendingShow = show ? 1 : 0;
    return;
  }
  if (show)
    SDL_ShowWindow(s.window);
  else
    SDL_HideWindow(s.window);
}

void videoMinimizeWindow() {
  VideoState& s = state();
  if (!s.window) return;
  if (!onSdlThread()) {
    s.pendingMinimize = true;
    return;
  }
  SDL_MinimizeWindow(s.window);
}

void videoRaiseWindow() {
  VideoState& s = state();
  if (!s.window) return;
  if (!onSdlThread()) {
    s.pendingRaise = true;
    return;
  }
  SDL_ShowWindow(s.window);
  SDL_RestoreWindow(s.window);
  SDL_RaiseWindow(s.window);
  s.dirty = true;
}

void videoPump(HostEventSink sink) {
  VideoState& s = state();
  if (!onSdlThread() || !s.window) return;
  // Each exchange takes a request and clears it in one step, so one arriving meanwhile waits for
  // the next pump instead of being lost. On this thread the calls act at once. Raise comes last
  // and also shows and restores the window, so it prevails over a hide or minimise queued with it.
  const int show = s.pendingShow.exchange(-1);
  if (show >= 0) videoShowWindow(show == 1);
  if (s.pendingMinimize.exchange(false)) videoMinimizeWindow();
  if (s.pendingRaise.exchange(false)) videoRaiseWindow();
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) translate(s, ev, sink);
  // Drawn after the events, so an expose or resize in this batch is answered in the same pump, and
  // several presented frames cost one redraw.
  if (s.dirty) refreshWindow(s);
}

}  // namespace detail

// --- public ---

void setHeadless(bool headless) { state().headlessForced = headless; }

bool isHeadless() {
  VideoState& s = state();
  // The running driver decides, so a desktop start that fell back to offscreen counts as headless.
  if (s.running) return s.driver == "offscreen" || s.driver == "dummy";
  return headlessWanted();
}

bool videoRunning() { return state().running; }

const char* videoDriverName() { return state().running ? state().driver.c_str() : ""; }

void videoShutdown() {
  VideoState& s = state();
  detail::windowsReset();
  if (s.running && !onSdlThread())
    logPrintf("video: videoShutdown called off the SDL thread");
  detail::videoCloseWindow();
  if (s.running) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // Other parts of the program may still use SDL (sound).
    if (SDL_WasInit(0) == 0) SDL_Quit();
    s.running = false;
    s.driver.clear();
  }
  std::lock_guard<std::recursive_mutex> g(s.screenMutex);
  if (s.pins == 0) {
    // The swap gives the memory back, and the empty vector lets setScreenSize accept a new size.
    std::vector<uint16_t>().swap(s.pixels);
  } else {
    logPrintf("video: the screen stays while a DirectDraw primary surface uses it");
  }
  // The frame limit is an absolute count, so it is dropped together with the counter it refers to.
  s.frames = 0;
  s.dirty = false;
  s.frameLimit = 0;
  s.framePng.clear();
  // What the last limit gave stays readable: the process checks it at its
  // exit, after the window path's teardown closed the video.
  s.limitClose = false;
}

bool setScreenSize(int width, int height) {
  VideoState& s = state();
  std::lock_guard<std::recursive_mutex> g(s.screenMutex);
  // The landscape surface and any held pixel pointers depend on the current size, so it cannot
  // change once the pixels exist. Each side must lie from 16 to 4096.
  if (!s.pixels.empty() || width < 16 || height < 16 || width > 4096 || height > 4096)
    return false;
  s.screenW = width;
  s.screenH = height;
  return true;
}

int screenWidth() { return state().screenW; }
int screenHeight() { return state().screenH; }

uint64_t presentedFrameCount() { return state().frames; }

std::vector<uint16_t> screenSnapshot() {
  VideoState& s = state();
  std::lock_guard<std::recursive_mutex> g(s.screenMutex);
  detail::screenPixels();
  return s.pixels;
}

bool writeFramePng(const char* path) {
  if (!path || !*path) return false;
  VideoState& s = state();
  std::vector<uint8_t> rgb;
  int lw, lh;
  {
    std::lock_guard<std::recursive_mutex> g(s.screenMutex);
    const uint16_t* px = detail::screenPixels();
    const int w = s.screenW;
    lw = s.screenH;
    lh = s.screenW;
    rgb.resize(size_t(lw) * lh * 3);
    uint8_t* out = rgb.data();
    for (int ly = 0; ly < lh; ++ly) {
      for (int lx = 0; lx < lw; ++lx) {
        // The same turn as in turnScreen, so the picture is upright; it is taken from the screen
        // itself and needs no window.
        uint16_t p = px[size_t(lx) * w + (w - 1 - ly)];
        *out++ = uint8_t(((p >> 11) << 3) | (p >> 13));
        // The top bits are repeated in the low bits so that full intensity stays full: red 31
        // gives 248 | 7 = 255, and green 32 gives 128 | 2 = 130. A plain shift would stop at 248
        // or 252.
        uint8_t g6 = (p >> 5) & 0x3F;
        *out++ = uint8_t((g6 << 2) | (g6 >> 4));
        uint8_t b5 = p & 0x1F;
        *out++ = uint8_t((b5 << 3) | (b5 >> 2));
      }
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(lw);
  image.height = png_uint_32(lh);
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, path, 0, rgb.data(), png_int_32(lw * 3), nullptr)) {
    logPrintf("writeFramePng: cannot write %s: %s", path, image.message);
    png_image_free(&image);
    return false;
  }
  return true;
}

void setFrameLimit(uint64_t frames, const char* pngPath) {
  VideoState& s = state();
  std::lock_guard<std::recursive_mutex> g(s.screenMutex);
  // Counted from now: a limit of 10 set after 5 frames is stored as 15, the value screenPresented
  // compares with. Zero turns the limit off.
  s.frameLimit = frames ? s.frames + frames : 0;
  s.framePng = pngPath ? pngPath : "";
  s.limitReached = false;
  s.limitPngWritten = false;
  s.limitClose = false;
}

bool frameLimitReached(bool* pngWritten) {
  VideoState& s = state();
  if (pngWritten) *pngWritten = s.limitPngWritten;
  return s.limitReached;
}

uint32_t orientationForDesktopTurn(int startOrientation, int nowOrientation) {
  // Quarter turns of each SDL orientation, counter-clockwise from landscape.
  auto quarters = [](int o) {
    switch (o) {
      case SDL_ORIENTATION_LANDSCAPE: return 0;
      case SDL_ORIENTATION_PORTRAIT: return 1;
      case SDL_ORIENTATION_LANDSCAPE_FLIPPED: return 2;
      case SDL_ORIENTATION_PORTRAIT_FLIPPED: return 3;
      default: return -1;
    }
  };
  const int a = quarters(startOrientation), b = quarters(nowOrientation);
  if (a < 0 || b < 0) return DMDO_0;
  // Adding 4 keeps the remainder from going negative: started in portrait (1) and now in landscape
  // (0) gives (0 - 1 + 4) % 4 = 3, so DMDO_270.
  switch ((b - a + 4) % 4) {
    case 1: return DMDO_90;
    case 2: return DMDO_180;
    case 3: return DMDO_270;
    default: return DMDO_0;
  }
}

void hostWindowSize(int* width, int* height) {
  VideoState& s = state();
  int w = 0, h = 0;
  if (s.window) SDL_GetWindowSize(s.window, &w, &h);
  if (width) *width = w;
  if (height) *height = h;
}

bool resizeHostWindow(int width, int height) {
  VideoState& s = state();
  if (!s.window || width < 1 || height < 1) return false;
  SDL_SetWindowSize(s.window, width, height);
  s.dirty = true;
  return true;
}

// Reads the window's own framebuffer, bars included, so a presented frame is seen here only after
// videoPump has drawn it. It needs the SDL thread and handles pixels of 2 or 4 bytes; other
// formats give false.
bool hostWindowPixel(int wx, int wy, uint8_t rgb[3]) {
  VideoState& s = state();
  if (!s.window || !onSdlThread()) return false;
  SDL_Surface* ws = SDL_GetWindowSurface(s.window);
  if (!ws || wx < 0 || wy < 0 || wx >= ws->w || wy >= ws->h) return false;
  const int bpp = ws->format->BytesPerPixel;
  const uint8_t* p = static_cast<const uint8_t*>(ws->pixels) + wy * ws->pitch + wx * bpp;
  Uint32 v = 0;
  if (bpp == 4) {
    std::memcpy(&v, p, 4);
  } else if (bpp == 2) {
    Uint16 v16;
    std::memcpy(&v16, p, 2);
    v = v16;
  } else {
    return false;
  }
  SDL_GetRGB(v, ws->format, &rgb[0], &rgb[1], &rgb[2]);
  return true;
}

void windowToScreen(int wx, int wy, int windowWidth, int windowHeight, int screenW, int screenH,
                    int* x, int* y) {
  const int lw = screenH, lh = screenW;
  SDL_Rect r = letterbox(windowWidth, windowHeight, lw, lh);
  // Pixel centres, floored; points in the bars clamp to the nearest edge.
  auto toLandscape = [](int v, int origin, int extent, int size) {
    int64_t off = int64_t(v) - origin;
    if (off < 0) return 0;
    // Maps the centre of the window pixel, off + 1/2, in whole numbers. With 1280 window pixels
    // for 640 image pixels, off = 3 gives 7 * 640 / 2560 = 1, the fraction dropped. A point past
    // the far edge gives l >= size and becomes size - 1.
    int64_t l = (2 * off + 1) * size / (2 * int64_t(extent));
    return l >= size ? size - 1 : int(l);
  };
  int lx = toLandscape(wx, r.x, r.w, lw);
  int ly = toLandscape(wy, r.y, r.h, lh);
  // The inverse of turnScreen. For a 480 x 640 screen in a 640 x 480 window, a click at (0, 0)
  // gives x = 479, y = 0, and one at (639, 479) gives x = 0, y = 639.
  if (x) *x = screenW - 1 - ly;
  if (y) *y = lx;
}

bool injectKey(const char* keyName, bool down, bool repeat) {
  if (!keyName) return false;
  SDL_Keycode sym = SDL_GetKeyFromName(keyName);
  if (sym == SDLK_UNKNOWN) return false;
  SDL_Event ev;
  std::memset(&ev, 0, sizeof ev);
  ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  ev.key.windowID = windowId();
  ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  ev.key.repeat = repeat ? 1 : 0;
  ev.key.keysym.sym = sym;
  // virtualKeyFor goes by the scancode for keys other than letters, so the event must carry it
  // besides the keycode.
  ev.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
  return pushEvent(ev);
}

// Takes window coordinates, as a real click does. translate reacts to the left button alone;
// another button is queued, returns true and is then ignored. Injected motion likewise counts only
// between a left press and its release.
bool injectMouseButton(int wx, int wy, bool down, int button) {
  SDL_Event ev;
  std::memset(&ev, 0, sizeof ev);
  ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  ev.button.windowID = windowId();
  ev.button.button = Uint8(button);
  ev.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  ev.button.clicks = 1;
  ev.button.x = wx;
  ev.button.y = wy;
  return pushEvent(ev);
}

bool injectMouseMotion(int wx, int wy) {
  SDL_Event ev;
  std::memset(&ev, 0, sizeof ev);
  ev.type = SDL_MOUSEMOTION;
  ev.motion.windowID = windowId();
  ev.motion.x = wx;
  ev.motion.y = wy;
  return pushEvent(ev);
}

bool injectWindowEvent(HostWindowEvent event) {
  SDL_Event ev;
  std::memset(&ev, 0, sizeof ev);
  ev.type = SDL_WINDOWEVENT;
  ev.window.windowID = windowId();
  // Only the notification is queued: the SDL window itself is not minimised, focused or closed by
  // it.
  switch (event) {
    case HostWindowEvent::FocusGained:
      ev.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
      break;
    case HostWindowEvent::FocusLost:
      ev.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
      break;
    case HostWindowEvent::Minimized:
      ev.window.event = SDL_WINDOWEVENT_MINIMIZED;
      break;
    case HostWindowEvent::Restored:
      ev.window.event = SDL_WINDOWEVENT_RESTORED;
      break;
    case HostWindowEvent::Close:
      ev.window.event = SDL_WINDOWEVENT_CLOSE;
      break;
  }
  return pushEvent(ev);
}

bool keyNameKnown(const char* keyName) {
  if (!keyName || !*keyName) return false;
  return SDL_GetKeyFromName(keyName) != SDLK_UNKNOWN;
}

bool keyNameDelivered(const char* keyName) {
  if (!keyNameKnown(keyName)) return false;
  // The scancode the injection will carry, from SDL's default layout (the
  // keymap of a running video is the same for the offscreen driver).
  SDL_Keysym k{};
  k.sym = SDL_GetKeyFromName(keyName);
  k.scancode = SDL_GetScancodeFromName(keyName);
  if (k.scancode == SDL_SCANCODE_UNKNOWN && k.sym >= SDLK_a && k.sym <= SDLK_z)
    k.scancode = SDL_Scancode(SDL_SCANCODE_A + (k.sym - SDLK_a));
  if (k.scancode == SDL_SCANCODE_UNKNOWN && k.sym >= SDLK_1 && k.sym <= SDLK_9)
    k.scancode = SDL_Scancode(SDL_SCANCODE_1 + (k.sym - SDLK_1));
  // Zero cannot join the range above: its keycode comes before that of 1, while its scancode comes
  // after that of 9.
  if (k.scancode == SDL_SCANCODE_UNKNOWN && k.sym == SDLK_0) k.scancode = SDL_SCANCODE_0;
  return virtualKeyFor(k) != 0;
}

}  // namespace plat
