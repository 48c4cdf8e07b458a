// fleetscan-demo: the desktop program.
#include "shell/startup.h"

int main(int argc, char** argv) { return fleetscan::shell::ProgramMain(argc, argv); }
