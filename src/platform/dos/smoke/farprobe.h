// farprobe.h - the far module of SMOKE.COM (farprobe.cpp) and the main-segment function it
// calls back (smoke.cpp).
#ifndef RZK_SMOKE_FARPROBE_H
#define RZK_SMOKE_FARPROBE_H

#include <stdint.h>

struct stFarPair {
    uint32_t dwFirst;
    int32_t nSecond;
};

// qwFarChain(d) calls qwNearChain(d - 1), which calls qwFarChain(d - 1) back, down to
// qwFarChain(0), which calls strlen: a call of qwFarChain(d) from the main segment has
// 2 * d + 2 crossings under way at once at its deepest point.
uint64_t qwFarChain(uint32_t dwDepth, uint64_t qwAcc, uint16_t w, const char *sz);
uint64_t qwNearChain(uint32_t dwDepth, uint64_t qwAcc, uint16_t w, const char *sz);
stFarPair stFarSwap(int8_t c, uint32_t dw);

#endif
