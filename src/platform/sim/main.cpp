// main.cpp - rz-k-sim: the program's own main, started with the arguments after "--"
// on a machine that sim_start (machine.cpp) built before any static constructor ran.
#include "platform/sim/sim.h"

int rzk_main(int argc, char *argv[]);

// Tells the machine to read sim options from the command line.
extern "C" {
extern const char rzk_sim_command_line;
const char rzk_sim_command_line = 1;
}

// --batch FILE.BAT [args]: the batch rehearsed, each RZ-K line a run of rzk_main.
int main()
{
    if (sim::batch_asked()) return sim::run_batch(rzk_main);
    return rzk_main(sim::program_argc(), sim::program_argv());
}
