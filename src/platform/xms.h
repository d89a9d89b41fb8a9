// xms.h - the XMS driver: whether one is loaded (INT 2Fh AX=4300h) and calls of its far
// entry point (INT 2Fh AX=4310h). DOS: the driver itself. Simulated PC: a model of one
// over the free blocks the machine description gives (xms= keys).
#ifndef RZK_PLATFORM_XMS_H
#define RZK_PLATFORM_XMS_H

#include <stdint.h>

#include "types.h"

struct XMSREGS {
    uint32_t eax, ebx, edx;  // in: AH the function, BX and DX (EDX) its values; out: as the driver returns them
};

// TRUE when an XMS driver is loaded; its entry point is then kept for vXmsCall.
Boolean blXmsDriver();
// One call of the driver's entry point; only after blXmsDriver returned TRUE.
void vXmsCall(XMSREGS *pRegs);

#endif
