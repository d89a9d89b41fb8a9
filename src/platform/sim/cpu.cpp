// cpu.cpp - cpu.h on the simulated PC: the machine description says whether a
// floating-point unit answers (fpu=none: a 386 or 486SX without a coprocessor).
#include "platform/cpu.h"

#include "platform/sim/sim.h"

bool blHasFPU() { return sim::machine().config().fpu; }
