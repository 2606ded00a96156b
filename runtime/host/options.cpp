/*
 * Turns the command line into a HostOptions value and passes it on to the platform layer and the
 * log settings. parseHostOptions checks everything first, including the key script, and changes no
 * global setting itself; applyHostOptions then makes the settings take effect. Callers should
 * apply only options whose parse succeeded.
 */
#include "runtime/host/options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/keyscript.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/video.h"
#include "runtime/host/winmain.h"

namespace {

// The largest frame count accepted (about 8 years at 25 frames a second).
constexpr uint64_t kMaxFrames = 1ull << 32;

// Accepts a whole decimal number from 1 to kMaxFrames and writes *out only on success. Signs are
// refused up front because strtoull accepts them and wraps negatives: "-18446744073709551615"
// would come back as 1.
bool parseCount(const char* text, uint64_t* out) {
  if (!text || !*text || *text == '-' || *text == '+') return false;
  // strtoull sets errno on overflow but never clears it, so an old error would otherwise look like
  // a new one.
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text, &end, 10);
  // The test on end refuses trailing text: "25x" stops at the 'x' and fails, although 25 was read.
  if (errno != 0 || *end != '\0' || v == 0 || v > kMaxFrames) return false;
  *out = v;
  return true;
}

}  // namespace

// Results gather in a local copy, so *options is untouched on failure. When a switch is repeated
// the last value wins, and --help does not end the parse: a bad argument after it still fails.
bool parseHostOptions(int argc, const char* const* argv, HostOptions* options, std::string* error) {
  HostOptions o;
  auto fail = [error](const std::string& message) {
    if (error) *error = message;
    return false;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i] ? argv[i] : "";
    // Takes the next argument as the value and moves i past it. A missing or empty one fails, but
    // one that starts with "--" is taken as it stands: "--log --headless" logs to a file named
    // "--headless".
    auto value = [&](std::string* out) {
      if (i + 1 >= argc || !argv[i + 1] || !*argv[i + 1]) return false;
      *out = argv[++i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--data") {
      if (!value(&o.dataFolder)) return fail("--data needs a folder");
    } else if (arg == "--frames") {
      std::string n;
      if (!value(&n) || !parseCount(n.c_str(), &o.frames))
        return fail("--frames needs a count from 1 to " + std::to_string(kMaxFrames));
    } else if (arg == "--frame-png") {
      if (!value(&o.framePng)) return fail("--frame-png needs a file name");
    } else if (arg == "--log") {
      if (!value(&o.logFile)) return fail("--log needs a file name");
    } else if (arg == "--keys") {
      if (!value(&o.keysFile)) return fail("--keys needs a file name");
    } else if (arg == "--fixed-step") {
      o.fixedStep = true;
    } else {
      return fail("unknown argument: " + arg);
    }
  }
  // Checked after the loop so the two switches may come in either order. Zero can only mean that
  // --frames was absent, since parseCount refuses 0.
  if (!o.framePng.empty() && o.frames == 0) return fail("--frame-png needs --frames");
  // Loaded once all switches are read, so only the last --keys file is opened.
  if (!o.keysFile.empty()) {
    plat::ScriptError e;
    if (!plat::loadKeyScript(o.keysFile, &o.keyScript, &e))
      return fail("--keys " + o.keysFile + ": " + plat::describe(e));
  }
  if (options) *options = o;
  return true;
}

// A null or empty program name falls back to a fixed one. The text is written out by hand, so a
// switch changed in parseHostOptions must be changed here too.
std::string hostUsage(const char* program) {
  std::string p = program && *program ? program : "skarnwold-pik";
  return "usage: " + p +
         " [--data DIR] [--headless] [--frames N [--frame-png FILE]] [--log FILE]\n"
         "       [--keys FILE] [--fixed-step]\n"
         "\n"
         "  --data DIR        the folder holding data.bar (default: the demo data\n"
         "                    built beside the program, in data/)\n"
         "  --headless        no desktop window: SDL's offscreen video, no sound device\n"
         "                    (also when SKARNWOLD_HEADLESS=1 or no display is set)\n"
         "  --frames N        run N presented frames, then close the window\n"
         "  --frame-png FILE  write the last of those frames, as the window shows it,\n"
         "                    to a PNG file\n"
         "  --log FILE        send the log to FILE instead of standard output\n"
         "  --keys FILE       feed input from a script, one event a line by frame number\n"
         "                    (frames count from 1, the first frame shown):\n"
         "                      <frame> key <SDL key name> down|up   e.g. 10 key 5 down\n"
         "                      <frame> press|drag|release <x> <y>   stylus, in window\n"
         "                                     pixels of the landscape view (640 x 480)\n"
         "                      <frame> png <file>   write what the window shows after\n"
         "                                     that frame\n"
         "                    key names: Return, Up, Down, Left, Right, F1, F2, F6 to\n"
         "                    F9, 0 to 9, Keypad 0 to Keypad 9, A to Z. Input of frame\n"
         "                    N arrives before frame N is painted; '#' starts a comment\n"
         "                    line; frames never go down. A malformed line stops the\n"
         "                    program before it starts, naming the line\n"
         "  --fixed-step      the tick count advances exactly 40 ms per presented frame\n"
         "                    (from 100000) and stands still in between, so frame times,\n"
         "                    seeds and timers repeat from run to run; a frame then\n"
         "                    always counts as 40 ms, so the frame pacing does not wait\n"
         "  --help            show this text\n"
         "\n"
         "Keys: Enter and the arrows fire, F1 and F2 are the soft keys, F6 and F7 the\n"
         "volume, F8 '*', F9 '#', the digits and letters as they are; the mouse is the\n"
         "stylus.\n";
}

// Options left at their defaults are skipped, so settings made elsewhere stay as they are. The
// help flag is not looked at here; acting on it is up to the caller.
void applyHostOptions(const HostOptions& options) {
  if (!options.dataFolder.empty()) plat::setInstallFolder(options.dataFolder);
  // What the game writes under its install folder (the record stores) goes
  // to the user's data folder, so the install folder stays as installed.
  plat::setUserDataFolder(plat::hostFolder(plat::CSIDL_APPDATA, true));
  if (options.headless) plat::setHeadless(true);
  // Without --frame-png the file name passed is an empty string, not null.
  if (options.frames) plat::setFrameLimit(options.frames, options.framePng.c_str());
  if (!options.logFile.empty()) {
    // The flag and the path are set together, as the log needs both to go to the file.
    g_logToFile = 1;
    g_logFilePath = options.logFile;
  }
  if (options.fixedStep) plat::setFixedStep(true);
  if (!options.keyScript.empty()) plat::startKeyScript(options.keyScript);
}
