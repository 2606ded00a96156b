// The program's entry behind main(): the command line's switches
// (options.h), then WinMain as on the device, then the checks of a counted
// run. app/main.cpp is only this call; a test child process that needs
// hooks of its own (a MIDlet class override, a frame hook, winmain.h) sets
// them and then calls it with the same switches as the program.
#pragma once

// Parses argv; a bad switch or a malformed --keys file prints the reason
// and the usage to standard error and returns 2; --help prints the usage
// and returns 0. Otherwise it applies the switches and runs WinMain, and
// does not return: the process ends with WinMain's code, or 1 when a
// capture that was asked for (--frame-png, a script's png line) was not
// written.
int programMain(int argc, char** argv);
