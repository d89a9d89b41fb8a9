// real.h - reading a real number from the command line without the FPU.
// DOS: the runtime's integer parser (a 386 may have no coprocessor). Simulated PC: the
// host's C library. Both read what the C library's atof reads.
#ifndef RZK_PLATFORM_REAL_H
#define RZK_PLATFORM_REAL_H

#include <stdint.h>

// The bits of (float)atof(szText).
uint32_t dwSingleOfText(const char *szText);

#endif
