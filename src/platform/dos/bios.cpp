// bios.cpp - INT 15h for the size detection methods: EAX..EDX as given, ES:DI at the
// caller's buffer in our segment, every other register of ours preserved by the primitive.
#include "platform/bios.h"

#include "dos.h"

void vBiosInt15(BIOSREGS *pRegs, void *pBuffer)
{
    DOSREGS stR;
    vInitRegs(&stR);
    stR.eax = pRegs->eax;
    stR.ebx = pRegs->ebx;
    stR.ecx = pRegs->ecx;
    stR.edx = pRegs->edx;
    stR.edi = wOffsetOf(pBuffer);
    vInt15(&stR);
    pRegs->eax = stR.eax;
    pRegs->ebx = stR.ebx;
    pRegs->ecx = stR.ecx;
    pRegs->edx = stR.edx;
    pRegs->cf = (stR.eflags & EFLAGS_CF) ? 1 : 0;
}
