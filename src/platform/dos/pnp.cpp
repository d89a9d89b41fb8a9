// pnp.cpp - far calls into the PnP BIOS entry point: the argument words pushed last to
// first, a far call through the entry point, the stack restored by us (the convention is
// the caller's cleanup). The BIOS may use any register but the segment registers and SP.
#include "platform/pnp.h"

uint32_t fpFarPointer(const void *pData)
{
    uint16_t wDS;
    __asm__("movw %%ds, %0" : "=r"(wDS));
    return ((uint32_t)wDS << 16) | (uint16_t)(uintptr_t)pData;
}

uint16_t wPnPCall(uint32_t fpEntryPoint, const uint16_t *pwArgs, uint16_t wWords)
{
    uint32_t dwAX;
    uint32_t fpTarget = fpEntryPoint;
    uint32_t *pfpTarget = &fpTarget;
    uint32_t dwWords = wWords;

    __asm__ volatile("pushl %%ebp\n\t"
                     "movl %%esp, %%ebp\n\t"
                     "1:\n\t"
                     "testl %%ecx, %%ecx\n\t"
                     "jz 2f\n\t"
                     "decl %%ecx\n\t"
                     "pushw (%%esi,%%ecx,2)\n\t"
                     "jmp 1b\n"
                     "2:\n\t"
                     "lcallw *(%%edi)\n\t"
                     "movl %%ebp, %%esp\n\t"
                     "popl %%ebp\n\t"
                     "movzwl %%sp, %%esp\n\t"
                     "pushw %%ds\n\t"  // the compiler relies on ES = DS
                     "popw %%es\n\t"
                     "cld"
                     : "=a"(dwAX), "+S"(pwArgs), "+c"(dwWords), "+D"(pfpTarget)
                     :
                     : "ebx", "edx", "memory", "cc");
    return (uint16_t)dwAX;
}
