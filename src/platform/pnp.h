// pnp.h - far calls into the PnP BIOS. DOS: the real-mode entry point is called as a far
// function, its arguments pushed as 16-bit words. Simulated PC: no PnP BIOS functions
// (every call answers "function not supported").
#ifndef RZK_PLATFORM_PNP_H
#define RZK_PLATFORM_PNP_H

#include <stdint.h>

enum { PNP_FUNCTION_NOT_SUPPORTED = 0x82 };

// Calls fpEntryPoint (segment in the high word, offset in the low word) with the
// wWords words of pwArgs on the stack, pwArgs[0] on top (pushed last), as the PnP BIOS
// calling convention has it; the caller's stack is cleaned up here. Returns AX.
uint16_t wPnPCall(uint32_t fpEntryPoint, const uint16_t *pwArgs, uint16_t wWords);
// The segment:offset far pointer of one of the program's own variables.
uint32_t fpFarPointer(const void *pData);

#endif
