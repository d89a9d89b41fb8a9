// cpu.h - what the processor offers beyond a 386.
// DOS: probed with FNINIT/FNSTSW. Simulated PC: the machine description says.
#ifndef RZK_PLATFORM_CPU_H
#define RZK_PLATFORM_CPU_H

// A floating-point unit answers: an x87 instruction will not trap or hang. RZ-K itself
// no longer asks: its one real computation ("/CPS") is done in integers (sfloat.h).
bool blHasFPU();

#endif
