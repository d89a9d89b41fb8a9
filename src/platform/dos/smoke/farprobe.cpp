// farprobe.cpp - SMOKE.COM's own far module beside the text scanner: calls across the two
// code segments with arguments and results of every width (a structure returned through
// its hidden pointer too), and crossings nested as deep as the return stack allows.
#include <stdint.h>
#include <string.h>

#include "farprobe.h"

uint64_t qwFarChain(uint32_t dwDepth, uint64_t qwAcc, uint16_t w, const char *sz)
{
    if (dwDepth == 0)
        return qwAcc + w + strlen(sz);  // strlen: a crossing back into the main segment
    return qwNearChain(dwDepth - 1, qwAcc * 3 + dwDepth, w, sz);
}

stFarPair stFarSwap(int8_t c, uint32_t dw)
{
    stFarPair st = { dw ^ 0xFFFFFFFFu, (int32_t)c };
    return st;
}
