// farmem.h - the far heap (memory outside the program's own segments) and real-mode
// block moves between segments. Far blocks are named by their linear address
// (segment * 16, offset 0); 0 means no block. These work without flat real mode.
#ifndef RZK_PLATFORM_FARMEM_H
#define RZK_PLATFORM_FARMEM_H

#include <stdint.h>

uint32_t farmalloc(uint32_t dwBytes);  // DOS: INT 21h 48h; 0 when there is not enough
void farfree(uint32_t dwBlock);        // DOS: INT 21h 49h
// The program's own memory, which a search of memory passes over (its command line, its
// buffers, its table copies): up to nMax ranges of linear addresses, first and last byte
// each, in no particular order; returns how many. DOS: the memory block from the PSP on
// (as long as DOS's memory control block before it says), then the far blocks it holds.
unsigned nOwnMemory(uint32_t *pdwFirst, uint32_t *pdwLast, unsigned nMax);
// Copies wCount bytes from wSrcSeg:wSrcOff to wDstSeg:wDstOff (real-mode addressing).
void movedata(uint16_t wSrcSeg, uint16_t wSrcOff, uint16_t wDstSeg, uint16_t wDstOff, uint16_t wCount);

#endif
