// video.cpp - the text screen and keyboard on DOS: video BIOS (INT 10h) for the cursor,
// its shape, character writes and scrolling, direct writes to the colour text memory at
// B800h, and the BIOS keyboard (INT 16h, with its buffer pointers in the BIOS data area).
#include "platform/video.h"

#include "dos.h"
#include "platform/pc.h"

namespace {

enum {
    TEXT_SEGMENT = 0xB800,
    BDA_CURSOR_PAGE_0 = 0x0050,  // column, then row, of page 0's cursor
    PAGE_0 = 0,
};

}  // namespace

// The cursor of page 0 as the BIOS keeps it in its data area (0040:0050h column,
// 0040:0051h row), the bytes INT 10h AH=03h returns: two reads instead of a BIOS call,
// for the console asks for it before every text it writes.
void vVideoGetCursor(uint8_t *pbCol, uint8_t *pbRow)
{
    uint16_t wCursor;
    __asm__ volatile("pushw %%es\n\t"
                     "movw %w1, %%es\n\t"
                     "movw %%es:%c2, %w0\n\t"
                     "popw %%es"
                     : "=r"(wCursor)
                     : "r"((uint16_t)BDA_SEGMENT), "i"(BDA_CURSOR_PAGE_0)
                     : "memory");
    *pbCol = (uint8_t)wCursor;
    *pbRow = (uint8_t)(wCursor >> 8);
}

void vVideoSetCursor(uint8_t bCol, uint8_t bRow)
{
    DOSREGS stR;
    vInitRegs(&stR);
    stR.eax = 0x0200;
    stR.ebx = PAGE_0 << 8;
    stR.edx = ((uint32_t)bRow << 8) | bCol;
    vInt10(&stR);
}

void vVideoSetCursorShape(uint8_t bStart, uint8_t bEnd)
{
    DOSREGS stR;
    vInitRegs(&stR);
    stR.eax = 0x0100;
    stR.ecx = ((uint32_t)bStart << 8) | bEnd;
    vInt10(&stR);
}

void vVideoWriteCharAttr(uint8_t bChar, uint8_t bAttr, uint16_t wCount)
{
    DOSREGS stR;
    vInitRegs(&stR);
    stR.eax = 0x0900 | bChar;
    stR.ebx = (PAGE_0 << 8) | bAttr;
    stR.ecx = wCount;
    vInt10(&stR);
}

void vVideoPutCell(uint8_t bCol, uint8_t bRow, uint8_t bChar, uint8_t bAttr)
{
    if (bCol >= SCREEN_COLS || bRow >= SCREEN_ROWS)
        return;
    uint32_t dwOffset = ((uint32_t)bRow * SCREEN_COLS + bCol) * 2;
    uint16_t wCell = (uint16_t)(((uint16_t)bAttr << 8) | bChar);
    __asm__ volatile("pushw %%es\n\t"
                     "movw %w2, %%es\n\t"
                     "movw %w1, %%es:(%0)\n\t"
                     "popw %%es"
                     :
                     : "r"(dwOffset), "r"(wCell), "r"((uint16_t)TEXT_SEGMENT)
                     : "memory");
}

void vVideoPutCells(uint8_t bCol, uint8_t bRow, const char *pText, int nCount, uint8_t bAttr)
{
    if (bRow >= SCREEN_ROWS || bCol >= SCREEN_COLS || nCount <= 0)
        return;
    if (nCount > SCREEN_COLS - bCol)
        nCount = SCREEN_COLS - bCol;
    uint32_t dwOffset = ((uint32_t)bRow * SCREEN_COLS + bCol) * 2;
    uint32_t dwEnd = dwOffset + 2u * (uint32_t)nCount;
    uint32_t dwCell = (uint32_t)bAttr << 8;
    // ES at the text segment once for the run; AH the attribute, AL each character.
    __asm__ volatile("pushw %%es\n\t"
                     "movw %w[seg], %%es\n"
                     "1:\n\t"
                     "movb (%[p]), %%al\n\t"
                     "incl %[p]\n\t"
                     "movw %%ax, %%es:(%[at])\n\t"
                     "addl $2, %[at]\n\t"
                     "cmpl %[end], %[at]\n\t"
                     "jb 1b\n\t"
                     "popw %%es"
                     : [at] "+r"(dwOffset), [p] "+r"(pText), [cell] "+a"(dwCell)
                     : [end] "r"(dwEnd), [seg] "r"((uint16_t)TEXT_SEGMENT)
                     : "memory", "cc");
}

// The aging test rewrites its values every pass: the digits go straight to the screen, the
// last first, ES at the text segment once.
void vVideoPutHex(uint8_t bCol, uint8_t bRow, uint32_t dwValue, uint8_t bDigits, uint8_t bAttr)
{
    uint32_t dwCount = bDigits;
    uint32_t dwAt = ((uint32_t)bRow * SCREEN_COLS + bCol + dwCount) * 2;
    uint32_t dwCell = (uint32_t)bAttr << 8, dwDigit = 0;
    __asm__ volatile("pushw %%es\n\t"
                     "movw %w[seg], %%es\n"
                     "1:\n\t"
                     "movl %[v], %[d]\n\t"
                     "andl $15, %[d]\n\t"
                     "movb %c[hex](%[d]), %%al\n\t"
                     "subl $2, %[at]\n\t"
                     "movw %%ax, %%es:(%[at])\n\t"
                     "shrl $4, %[v]\n\t"
                     "decl %[n]\n\t"
                     "jnz 1b\n\t"
                     "popw %%es"
                     : [at] "+r"(dwAt), [v] "+r"(dwValue), [n] "+r"(dwCount), [d] "+r"(dwDigit), [cell] "+a"(dwCell)
                     : [seg] "r"((uint16_t)TEXT_SEGMENT), [hex] "i"("0123456789ABCDEF")
                     : "memory", "cc");
}

void vVideoScrollUp(uint8_t bLeft, uint8_t bTop, uint8_t bRight, uint8_t bBottom, uint8_t bLines, uint8_t bAttr)
{
    DOSREGS stR;
    vInitRegs(&stR);
    stR.eax = 0x0600 | bLines;
    stR.ebx = (uint32_t)bAttr << 8;
    stR.ecx = ((uint32_t)bTop << 8) | bLeft;
    stR.edx = ((uint32_t)bBottom << 8) | bRight;
    vInt10(&stR);
}

bool blKbdHit()
{
    // The search command asks for every address: two words of the BIOS data area, no
    // BIOS call. The buffer is empty when head and tail meet. They are read through GS
    // = 0 (its base 0 reaches 0040:001Ah as 41Ah even without flat real mode; the memory
    // primitives leave GS at 0 anyway), so ES need not be saved and restored each time.
    bool blHit;
    uint32_t dwScratch = 0;
    __asm__ volatile("movw %w1, %%gs\n\t"
                     "movw %%gs:%c2, %w1\n\t"
                     "cmpw %%gs:%c3, %w1\n\t"
                     "setne %0"
                     : "=a"(blHit), "+r"(dwScratch)
                     : "i"(BDA + BDA_KBD_HEAD), "i"(BDA + BDA_KBD_TAIL)
                     : "memory", "cc");
    return blHit;
}

// The word at the head of the ring: 0040:head, read through GS = 0 as blKbdHit reads
// the pointers.
uint16_t wKbdPeek()
{
    uint32_t dwAt = 0;
    uint16_t wKey;
    __asm__ volatile("movw %w1, %%gs\n\t"
                     "movzwl %%gs:%c2, %1\n\t"
                     "movw %%gs:%c3(%1), %w0"
                     : "=r"(wKey), "+r"(dwAt)
                     : "i"(BDA + BDA_KBD_HEAD), "i"(BDA)
                     : "memory");
    return wKey;
}

uint16_t wKbdRead(bool blEnhanced)
{
    DOSREGS stR;
    vInitRegs(&stR);
    stR.eax = blEnhanced ? 0x1000 : 0x0000;
    vInt16(&stR);
    return (uint16_t)stR.eax;
}
