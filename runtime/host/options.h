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
//   --help            this text
#pragma once
#include <cstdint>
#include <string>

struct HostOptions {
  std::string dataFolder;
  bool headless = false;
  uint64_t frames = 0;
  std::string framePng;
  std::string logFile;
  bool help = false;
};

// False with a message for an unknown switch, a missing or bad value, or
// --frame-png without --frames.
bool parseHostOptions(int argc, const char* const* argv, HostOptions* options, std::string* error);
// The switches as --help prints them.
std::string hostUsage(const char* program);
// Hands the options to the layer and the shell: the install folder, the
// headless switch, the frame limit and the log file.
void applyHostOptions(const HostOptions& options);
