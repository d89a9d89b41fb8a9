// main.cpp - rz-k-sim: the program's own main, started with the arguments after "--"
// on a machine that sim_start (machine.cpp) built before any static constructor ran.
#include "platform/sim/sim.h"

int rzk_main(int argc, char *argv[]);

// Tells the machine to read sim options from the command line.
extern "C" {
extern const char rzk_sim_command_line;
const char rzk_sim_command_line = 1;
}

int main() { return rzk_main(sim::program_argc(), sim::program_argv()); }
