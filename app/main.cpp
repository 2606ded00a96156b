// skarnwold-pik: the game's process. The command line holds the platform
// layer's switches (runtime/host/options.h); then WinMain runs as on the
// device (runtime/host/program_main.h).
#include "runtime/host/program_main.h"

int main(int argc, char** argv) { return programMain(argc, argv); }
