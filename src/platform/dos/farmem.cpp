// farmem.cpp - the far heap over DOS memory blocks (INT 21h 48h/49h) and real-mode
// copies between segments. A block is named by its linear address, segment * 16.
// Failure: farmalloc returns 0 (not enough memory, or more than DOS can give at once).
#include "platform/farmem.h"

#include "dos.h"

enum { PARAGRAPH = 16, PARAGRAPHS_MAX = 0xFFFF };

uint32_t farmalloc(uint32_t dwBytes)
{
    uint32_t dwParagraphs = (dwBytes + PARAGRAPH - 1) / PARAGRAPH;
    if (dwBytes == 0 || dwParagraphs > PARAGRAPHS_MAX)
        return 0;
    DOSREGS stR;
    vInitRegs(&stR);
    stR.eax = 0x4800;
    stR.ebx = dwParagraphs;
    vInt21(&stR);
    if (stR.eflags & EFLAGS_CF)
        return 0;
    return (stR.eax & 0xFFFF) * PARAGRAPH;
}

void farfree(uint32_t dwBlock)
{
    if (dwBlock == 0)
        return;
    DOSREGS stR;
    vInitRegs(&stR);
    stR.eax = 0x4900;
    stR.es = (uint16_t)(dwBlock / PARAGRAPH);
    vInt21(&stR);
}

void movedata(uint16_t wSrcSeg, uint16_t wSrcOff, uint16_t wDstSeg, uint16_t wDstOff, uint16_t wCount)
{
    // Real-mode addressing (16-bit SI/DI/CX), so it works with or without flat real mode.
    // DS and ES are ours again before the compiler sees memory.
    uint32_t dwSrc = wSrcOff, dwDst = wDstOff, dwCount = wCount;
    __asm__ volatile("pushw %%ds\n\t"
                     "pushw %%es\n\t"
                     "movw %w3, %%es\n\t"
                     "movw %w4, %%ds\n\t"
                     "cld\n\t"
                     "rep movsb\n\t"
                     "popw %%es\n\t"
                     "popw %%ds"
                     : "+S"(dwSrc), "+D"(dwDst), "+c"(dwCount)
                     : "r"(wDstSeg), "r"(wSrcSeg)
                     : "memory");
}
