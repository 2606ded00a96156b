/*
 * Turns a parsed command line into one run of the shell and settles the process's exit code.
 * programMain applies the switches, installs exitWithFrameCheck as the process exit and only then
 * calls WinMain, because a quit met in the message pump ends the process inside that call. Both
 * endings therefore pass through the same capture checks. g_pngWanted carries the option across,
 * since the exit function receives nothing but a code.
 */
#include "runtime/host/program_main.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/font.h"
#include "platform/keyscript.h"
#include "platform/log.h"
#include "platform/shell.h"
#include "platform/video.h"
#include "runtime/host/options.h"
#include "runtime/host/winmain.h"

namespace {

bool g_pngWanted = false;

// A capture that was asked for and not written makes the run fail.
void exitWithFrameCheck(int code) {
  bool written = false;
  // Looked at only when the run is otherwise good, so a code of -1 from WinMain stays -1. With
  // code 0, the frame limit must have been reached and the file written, or the code becomes 1.
  if (code == 0 && g_pngWanted && !(plat::frameLimitReached(&written) && written)) {
    logPrintf("skarnwold-pik: the frame PNG was not written");
    code = 1;
  }
  if (const int failed = plat::keyScriptFailedCaptures()) {
    logPrintf("skarnwold-pik: %d capture%s of the --keys script could not be written", failed,
              failed == 1 ? "" : "s");
    if (code == 0) code = 1;
  }
  if (const int left = plat::keyScriptPendingCaptures())
    logPrintf("skarnwold-pik: the program ended before %d capture%s of the --keys script", left,
              left == 1 ? "" : "s");
  // _Exit need not flush open streams, so the log lines above could be lost without these calls.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}

}  // namespace

int programMain(int argc, char** argv) {
  const char* name = argc > 0 && argv[0] ? argv[0] : "skarnwold-pik";
  HostOptions options;
  std::string error;
  if (!parseHostOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "skarnwold-pik: %s\n\n%s", error.c_str(), hostUsage(name).c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(hostUsage(name).c_str(), stdout);
    return 0;
  }
  applyHostOptions(options);
  g_pngWanted = !options.framePng.empty();
  setProcessExit(&exitWithFrameCheck);
  // Ctrl+Z and fg pause and resume the game as the device's power events.
  plat::enableDesktopPowerEvents(true);
  // The system font draws the shell's own texts (the wait screen).
  if (!plat::installGdiText()) logPrintf("skarnwold-pik: the system font cannot be loaded; no shell texts");
  const int code = WinMain(nullptr, nullptr, u"", plat::SW_SHOW);
  if (options.frames && !plat::frameLimitReached())
    logPrintf("skarnwold-pik: the program ended before %llu frames were shown",
              (unsigned long long)options.frames);
  exitProcess(code);
}
