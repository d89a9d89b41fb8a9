// bios.h - the system BIOS services the size detection methods call.
// DOS: a real INT 15h with every other register preserved. Simulated PC: the machine
// description answers.
#ifndef RZK_PLATFORM_BIOS_H
#define RZK_PLATFORM_BIOS_H

#include <stdint.h>

struct BIOSREGS {
    uint32_t eax, ebx, ecx, edx;
    uint16_t cf;  // carry flag after the call: 1 set, 0 clear
};

// INT 15h with EAX..EDX from *pRegs; ES:DI points at pBuffer (E820h's descriptor buffer,
// in the program's own segment on DOS). The registers and the carry come back in *pRegs.
void vBiosInt15(BIOSREGS *pRegs, void *pBuffer);

#endif
