// fleetscan-demo: the desktop program.
#include "shell/startup.h"

int main(int argc, char** argv) { return shell::ProgramMain(argc, argv); }
