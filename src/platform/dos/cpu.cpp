// cpu.cpp - the floating-point unit probe on DOS. A 386 or 486SX may have no coprocessor:
// an x87 instruction there traps (EM set) or never finishes. The probe uses only the
// no-wait forms, with EM and TS cleared for its duration so that a missing unit just
// leaves the status word unwritten; CR0 is put back as it was. Called in real mode only
// (after flat real mode was set up), where CR0 can be read and written.
#include "platform/cpu.h"

#include <stdint.h>

enum : uint32_t { CR0_EM = 0x4, CR0_TS = 0x8 };

bool blHasFPU()
{
    uint32_t dwCR0, dwProbe;
    uint16_t wStatus = 0x5A5A, wControl = 0x5A5A;

    __asm__ volatile("movl %%cr0, %0" : "=r"(dwCR0));
    dwProbe = dwCR0 & ~(CR0_EM | CR0_TS);
    __asm__ volatile("movl %0, %%cr0" : : "r"(dwProbe) : "memory");
    __asm__ volatile("fninit\n\t"
                     "fnstsw %0"
                     : "=m"(wStatus));
    if (wStatus == 0)
        __asm__ volatile("fnstcw %0" : "=m"(wControl));
    __asm__ volatile("movl %0, %%cr0" : : "r"(dwCR0) : "memory");
    return wStatus == 0 && (wControl & 0x103F) == 0x003F;
}
