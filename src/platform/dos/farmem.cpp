// farmem.cpp - the far heap over DOS memory blocks (INT 21h 48h/49h) and real-mode
// copies between segments. A block is named by its linear address, segment * 16.
// Failure: farmalloc returns 0 (not enough memory, or more than DOS can give at once).
#include "platform/farmem.h"

#include "dos.h"

enum { PARAGRAPH = 16, PARAGRAPHS_MAX = 0xFFFF, OWN_BLOCKS_MAX = 12, MCB_SIZE = 3 };

namespace {

// The far blocks held (segment, 0 for a free entry, and paragraphs) for nOwnMemory; a
// block past the table is not listed.
uint16_t awOwnSegment[OWN_BLOCKS_MAX], awOwnParagraphs[OWN_BLOCKS_MAX];
uint16_t wMcbParagraphs;  // movedata's target: in the data segment

}  // namespace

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
    uint16_t wSegment = (uint16_t)stR.eax;
    for (unsigned i = 0; i < OWN_BLOCKS_MAX; i++)
        if (awOwnSegment[i] == 0) {
            awOwnSegment[i] = wSegment;
            awOwnParagraphs[i] = (uint16_t)dwParagraphs;
            break;
        }
    return (uint32_t)wSegment * PARAGRAPH;
}

void farfree(uint32_t dwBlock)
{
    if (dwBlock == 0)
        return;
    DOSREGS stR;
    vInitRegs(&stR);
    stR.eax = 0x4900;
    uint16_t wSegment = (uint16_t)(dwBlock / PARAGRAPH);
    stR.es = wSegment;
    vInt21(&stR);
    for (unsigned i = 0; i < OWN_BLOCKS_MAX; i++)
        if (awOwnSegment[i] == wSegment)
            awOwnSegment[i] = 0;
}

unsigned nOwnMemory(uint32_t *pdwFirst, uint32_t *pdwLast, unsigned nMax)
{
    DOSREGS stR;
    vInitRegs(&stR);
    stR.eax = 0x6200;  // the PSP's segment
    vInt21(&stR);
    uint16_t wPsp = (uint16_t)stR.ebx;
    movedata((uint16_t)(wPsp - 1), MCB_SIZE, wDataSegment(), (uint16_t)(uint32_t)&wMcbParagraphs, 2);
    unsigned n = 0;
    if (nMax > 0) {
        pdwFirst[0] = (uint32_t)wPsp * PARAGRAPH;
        pdwLast[0] = ((uint32_t)wPsp + wMcbParagraphs) * PARAGRAPH - 1;
        n = 1;
    }
    for (unsigned i = 0; i < OWN_BLOCKS_MAX && n < nMax; i++)
        if (awOwnSegment[i] != 0) {
            pdwFirst[n] = (uint32_t)awOwnSegment[i] * PARAGRAPH;
            pdwLast[n] = ((uint32_t)awOwnSegment[i] + awOwnParagraphs[i]) * PARAGRAPH - 1;
            n++;
        }
    return n;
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
