// Input scripts for headless and repeatable runs (--keys FILE): desktop
// input and frame captures by frame number, fed through the same desktop
// events as a real keyboard and mouse (video.h injectKey and the mouse
// injections), so key translation, stylus scaling and the host's locks all
// take part.
//
// The text, one event a line (blank lines and lines starting with '#' are
// skipped; fields are separated by spaces or tabs):
//
//   <frame> key <SDL key name> down|up    a desktop key ("Return", "Up",
//                                         "F1", "5", "Keypad 5", "A"); the
//                                         name may hold spaces
//   <frame> press <x> <y>                 left button down at window pixel
//   <frame> drag <x> <y>                  the mouse moves (while pressed)
//   <frame> release <x> <y>               left button up
//   <frame> png <file>                    writes what the window shows
//                                         after that frame (landscape)
//
// Frames are the presented frames counted from 1 (presentedFrameCount
// after the frame is shown). Input of frame N reaches the window procedure
// after frame N - 1 is shown and before frame N is painted; "N png" is
// written once frame N is shown. Window pixels are those of the landscape
// view (640 x 480 when the window has its first size), as a mouse gives
// them. Frame numbers never go down from one line to the next; several
// lines may name the same frame and keep their order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace plat {

struct ScriptEvent {
  enum class Kind { KeyDown, KeyUp, Press, Drag, Release, Png };
  uint64_t frame = 0;
  Kind kind = Kind::KeyDown;
  std::string text;  // the key name or the PNG file
  int x = 0, y = 0;  // window pixels (press, drag, release)
  int line = 0;      // 1-based line of the script
};

struct ScriptError {
  int line = 0;  // 0: not a line's fault (the file cannot be read)
  std::string message;
};

// The largest frame number and window coordinate a script may name.
constexpr uint64_t kMaxScriptFrame = 1ull << 32;
constexpr int kMaxScriptCoordinate = 32767;

// A script as a run holds it: 20 bytes an event, each distinct key name
// and file name stored once, whatever the script's length (a long random
// script has tens of thousands of events). Read-only once made; copies
// share the one store.
class KeyScript {
 public:
  struct Store;  // the packed events (keyscript.cpp)
  KeyScript() = default;
  explicit KeyScript(std::shared_ptr<const Store> store) : store_(std::move(store)) {}
  bool empty() const { return size() == 0; }
  size_t size() const;
  // The events in the script's order, unpacked.
  std::vector<ScriptEvent> events() const;
  // Heap bytes the store holds (its events, names and their tables).
  size_t storedBytes() const;
  const Store* store() const { return store_.get(); }

 private:
  std::shared_ptr<const Store> store_;
};

// Pure: text to events. False at the first malformed line (unknown verb,
// unknown or undeliverable key name, bad number, missing or extra fields,
// a frame smaller than the previous line's), with its line and what is
// wrong; the events are then left empty.
bool parseKeyScript(const std::string& text, KeyScript* script, ScriptError* error);
bool parseKeyScript(const std::string& text, std::vector<ScriptEvent>* events, ScriptError* error);
// Reads and parses a file, a line at a time (the file's text is never
// held whole; a file that can be read twice is counted first so that the
// events are stored without spare room).
bool loadKeyScript(const std::string& path, KeyScript* script, ScriptError* error);
bool loadKeyScript(const std::string& path, std::vector<ScriptEvent>* events, ScriptError* error);
// "line N: message" (or the message alone for line 0).
std::string describe(const ScriptError& error);

// --- Feeding a running program ---
// Installs the script for the run (frames counted from the frame count at
// this call; replaces an earlier script). An empty script turns it off.
// The run shares the script's store; stopKeyScript lets it go.
void startKeyScript(KeyScript script);
// Forgets the script and releases a thread waiting in waitForKeyScript.
void stopKeyScript();
bool keyScriptActive();

// On the SDL thread, before it pumps the desktop's events: injects every
// key and mouse event due by the next frame (presentedFrameCount() + 1)
// that was not fed yet. Returns a ticket for keyScriptDelivered.
uint64_t feedKeyScript();
// After the pump has dispatched every message (a PeekMessageW loop that
// ran dry): what was fed with the ticket has reached the window procedure.
void keyScriptDelivered(uint64_t ticket);
// On the presenting thread, before it paints the next frame (outside every
// lock the window procedure takes): waits, as a parked thread, until the
// input due by that frame is delivered. Returns at once when nothing is due.
// Gives up with a log line when no pump delivers it for 10 s. The pumping
// thread itself never waits (its input comes with its next pump).
void waitForKeyScript();
// The layer calls it after each presented frame (the frame's number): the
// captures due are written.
void keyScriptFramePresented(uint64_t frame);
// Captures that could not be written, and those whose frame was not
// reached, since startKeyScript.
int keyScriptFailedCaptures();
int keyScriptPendingCaptures();

}  // namespace plat
