// The program's command line: the switches of the platform layer (the
// process entry itself reads no argument).
//
//   --data DIR        the folder holding data.bar (default: the built demo
//                     data, "data" beside the program)
//   --headless        no desktop window: SDL's offscreen video and no sound
//                     device (also SKARNWOLD_HEADLESS=1, or no display)
//   --frames N        run N presented frames, then close the window
//   --frame-png FILE  write the last of those frames, as the window shows
//                     it (landscape), to a PNG file (needs --frames)
//   --log FILE        send the log to FILE instead of standard output
//   --keys FILE       an input script (platform/keyscript.h): keys, stylus
//                     presses, drags and releases, and PNG captures by
//                     frame number; read before the program starts, a
//                     malformed line is refused with its line number
//   --fixed-step      the tick count advances exactly 40 ms per presented
//                     frame (platform/clock.h), so runs repeat
//   --help            this text
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/keyscript.h"

struct HostOptions {
  std::string dataFolder;
  bool headless = false;
  uint64_t frames = 0;
  std::string framePng;
  std::string logFile;
  std::string keysFile;
  plat::KeyScript keyScript;  // read from keysFile
  bool fixedStep = false;
  bool help = false;
};

// False with a message for an unknown switch, a missing or bad value,
// --frame-png without --frames, or a --keys file that cannot be read or
// has a malformed line (the message names the file and the line).
bool parseHostOptions(int argc, const char* const* argv, HostOptions* options, std::string* error);
// The switches as --help prints them.
std::string hostUsage(const char* program);
// Hands the options to the layer and the shell: the install folder, the
// headless switch, the frame limit, the log file, the fixed clock and the
// input script.
void applyHostOptions(const HostOptions& options);
