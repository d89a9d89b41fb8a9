// sfloat.h - the "/CPS" percentage in integers: single-precision reals as their bits, so
// the verdict and the printed line are the same on every 386, with or without a
// coprocessor (and where x87 instructions cannot run in real mode at all). Each function
// gives bit for bit what the x87 gives for the expression it names.
#ifndef RZK_SFLOAT_H
#define RZK_SFLOAT_H

#include <stdint.h>

// (float)((long double)dwNum / (long double)dwDen), for dwNum <= dwDen, dwDen > 0.
uint32_t dwSingleRatio(uint32_t dwNum, uint32_t dwDen);
// (double)((long double)f * 100.0L) for a finite f >= 0 (exact: 24 bits times 7).
uint64_t qwDoubleTimes100(uint32_t dwSingle);
// (double)f: exact; a NaN keeps its sign and top payload bits and becomes quiet.
uint64_t qwDoubleOfSingle(uint32_t dwSingle);
// a <= b for two doubles: false when either is a NaN, -0 equal to +0.
bool blDoubleNotAbove(uint64_t qwA, uint64_t qwB);

#endif
