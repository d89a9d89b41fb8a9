// sfloat.cpp - the "/CPS" percentage in integers (see sfloat.h). Nothing here fails.
#include "sfloat.h"

uint32_t dwSingleRatio(uint32_t dwNum, uint32_t dwDen)
{
    if (dwNum == 0)
        return 0;
    // The x87 rounds the quotient to 64 bits, then to 24. Rounding once to 24 bits gives
    // the same: a quotient of 32-bit integers that is not itself a halfway point between
    // floats lies at least 2^-57 of its value away from every one, more than the first
    // rounding (at most 2^-64) can move it.
    uint64_t qwRest = dwNum;
    int nExp = 0;
    while (qwRest < dwDen) {  // dwNum * 2^-nExp / dwDen in [1, 2)
        qwRest <<= 1;
        nExp--;
    }
    uint32_t dwQuot = 0;  // 1 + 23 fraction bits + the rounding bit
    for (int i = 0; i < 25; i++) {
        dwQuot <<= 1;
        if (qwRest >= dwDen) {
            qwRest -= dwDen;
            dwQuot |= 1;
        }
        qwRest <<= 1;
    }
    uint32_t dwKept = dwQuot >> 1;
    if ((dwQuot & 1) && (qwRest != 0 || (dwKept & 1)))
        dwKept++;
    if (dwKept == 1u << 24) {
        dwKept >>= 1;
        nExp++;
    }
    return (uint32_t)(nExp + 127) << 23 | (dwKept & 0x7FFFFFu);
}

// m * 2^nExp2 as a double, for 0 < m < 2^53 (exact; exponents stay in the normal range).
static uint64_t qwDoubleOfInteger(uint64_t qwMant, int nExp2)
{
    while (!(qwMant >> 52)) {
        qwMant <<= 1;
        nExp2--;
    }
    return (uint64_t)(nExp2 + 52 + 1023) << 52 | (qwMant & ((1ULL << 52) - 1));
}

uint64_t qwDoubleTimes100(uint32_t dwSingle)
{
    int nField = (int)(dwSingle >> 23) & 0xFF;
    uint32_t dwMant = dwSingle & 0x7FFFFFu;
    if (nField == 0 && dwMant == 0)
        return 0;
    if (nField == 0)
        nField = 1;
    else
        dwMant |= 1u << 23;
    return qwDoubleOfInteger((uint64_t)dwMant * 100, nField - 150);
}

uint64_t qwDoubleOfSingle(uint32_t dwSingle)
{
    uint64_t qwSign = (uint64_t)(dwSingle >> 31) << 63;
    int nField = (int)(dwSingle >> 23) & 0xFF;
    uint32_t dwMant = dwSingle & 0x7FFFFFu;
    if (nField == 0xFF)
        return qwSign | 0x7FF0000000000000ull | (dwMant ? 0x8000000000000ull | (uint64_t)dwMant << 29 : 0);
    if (nField == 0 && dwMant == 0)
        return qwSign;
    if (nField == 0)
        nField = 1;
    else
        dwMant |= 1u << 23;
    return qwSign | qwDoubleOfInteger(dwMant, nField - 150);
}

bool blDoubleNotAbove(uint64_t qwA, uint64_t qwB)
{
    const uint64_t qwMagnitude = 0x7FFFFFFFFFFFFFFFull, qwInf = 0x7FF0000000000000ull;
    if ((qwA & qwMagnitude) > qwInf || (qwB & qwMagnitude) > qwInf)
        return false;
    if ((qwA & qwMagnitude) == 0 && (qwB & qwMagnitude) == 0)
        return true;
    // sign and magnitude to one ascending order: negatives reversed below the positives
    uint64_t qwKeyA = (qwA >> 63) ? ~qwA : qwA | 0x8000000000000000ull;
    uint64_t qwKeyB = (qwB >> 63) ? ~qwB : qwB | 0x8000000000000000ull;
    return qwKeyA <= qwKeyB;
}
