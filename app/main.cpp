// skarnwold-pik: the game's process. The command line holds the platform
// layer's switches (runtime/host/options.h); then WinMain runs as on the
// device.
#include <cstdio>

#include "platform/font.h"
#include "platform/log.h"
#include "platform/shell.h"
#include "platform/video.h"
#include "runtime/host/options.h"
#include "runtime/host/winmain.h"

namespace {

bool g_pngWanted = false;

// A frame PNG that was asked for and not written makes the run fail.
void exitWithFrameCheck(int code) {
  bool written = false;
  if (code == 0 && g_pngWanted && !(plat::frameLimitReached(&written) && written)) {
    logPrintf("skarnwold-pik: the frame PNG was not written");
    code = 1;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}

}  // namespace

int main(int argc, char** argv) {
  HostOptions options;
  std::string error;
  if (!parseHostOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "skarnwold-pik: %s\n\n%s", error.c_str(), hostUsage(argv[0]).c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(hostUsage(argv[0]).c_str(), stdout);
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
