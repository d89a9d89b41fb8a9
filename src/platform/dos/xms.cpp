// xms.cpp - the XMS driver on DOS: INT 2Fh AX=4300h tells whether one is loaded (AL=80h),
// AX=4310h gives its entry point in ES:BX, which vXmsEntryCall calls far.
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

void vXmsCall(XMSREGS *pRegs)
{
    DOSREGS stR;
    vInitRegs(&stR);
    stR.eax = pRegs->eax;
    stR.ebx = pRegs->ebx;
    stR.edx = pRegs->edx;
    vXmsEntryCall(&stR);
    pRegs->eax = stR.eax;
    pRegs->ebx = stR.ebx;
    pRegs->edx = stR.edx;
}
