// xms.cpp - the XMS driver on DOS: INT 2Fh AX=4300h tells whether one is loaded (AL=80h),
// AX=4310h gives its entry point in ES:BX, which vXmsCall calls far.
#include "platform/xms.h"

#include "dos.h"

extern "C" {
uint32_t gdwXmsEntry;  // segment:offset of the entry point, as a far call takes it
}

Boolean blXmsDriver()
{
    DOSREGS stR;
    vInitRegs(&stR);
    stR.eax = 0x4300;
    vInt2F(&stR);
    if ((stR.eax & 0xFF) != 0x80)
        return FALSE;
    vInitRegs(&stR);
    stR.eax = 0x4310;
    vInt2F(&stR);
    gdwXmsEntry = ((uint32_t)stR.es << 16) | (stR.ebx & 0xFFFF);
    return TRUE;
}

// The far call through DS: gdwXmsEntry lies in the data segment, which is not the code
// segment (a CS-relative call would take its pointer from the code at the same offset).
// The driver keeps the segment registers and BP; ES is kept here all the same, and the
// top half of ESP cleared as after a BIOS call.
void vXmsCall(XMSREGS *pRegs)
{
    uint32_t eax = pRegs->eax, ebx = pRegs->ebx, edx = pRegs->edx, ecx = 0;
    __asm__ volatile("pushw %%es\n\t"
                     "lcallw *%[entry]\n\t"
                     "movzwl %%sp, %%esp\n\t"
                     "popw %%es"
                     : "+a"(eax), "+b"(ebx), "+d"(edx), "+c"(ecx)
                     : [entry] "m"(gdwXmsEntry)
                     : "esi", "edi", "cc", "memory");
    pRegs->eax = eax;
    pRegs->ebx = ebx;
    pRegs->edx = edx;
}
