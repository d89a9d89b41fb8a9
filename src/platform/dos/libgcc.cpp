// libgcc.cpp - the helpers gcc calls for 64-bit division. The host's libgcc is 32-bit
// code and cannot be linked into the 16-bit program, so these are ours: shift and
// subtract, with no 64-bit division inside (that would call ourselves).
#include <stdint.h>

extern "C" {
uint64_t __udivmoddi4(uint64_t qwNum, uint64_t qwDen, uint64_t *pqwRem);
uint64_t __udivdi3(uint64_t qwNum, uint64_t qwDen);
uint64_t __umoddi3(uint64_t qwNum, uint64_t qwDen);
int64_t __divdi3(int64_t qnNum, int64_t qnDen);
int64_t __moddi3(int64_t qnNum, int64_t qnDen);
}

uint64_t __udivmoddi4(uint64_t qwNum, uint64_t qwDen, uint64_t *pqwRem)
{
    uint64_t qwQuot = 0, qwRem = 0;
    if (qwDen == 0) {
        // as the processor would, but without a fault nobody can catch in real mode
        if (pqwRem)
            *pqwRem = qwNum;
        return ~0ULL;
    }
    if ((qwNum >> 32) == 0 && (qwDen >> 32) == 0) {
        uint32_t dwNum = (uint32_t)qwNum, dwDen = (uint32_t)qwDen;
        if (pqwRem)
            *pqwRem = dwNum % dwDen;
        return dwNum / dwDen;
    }
    for (int i = 63; i >= 0; i--) {
        qwRem = (qwRem << 1) | ((qwNum >> i) & 1);
        if (qwRem >= qwDen) {
            qwRem -= qwDen;
            qwQuot |= 1ULL << i;
        }
    }
    if (pqwRem)
        *pqwRem = qwRem;
    return qwQuot;
}

uint64_t __udivdi3(uint64_t qwNum, uint64_t qwDen)
{
    return __udivmoddi4(qwNum, qwDen, nullptr);
}

uint64_t __umoddi3(uint64_t qwNum, uint64_t qwDen)
{
    uint64_t qwRem;
    __udivmoddi4(qwNum, qwDen, &qwRem);
    return qwRem;
}

int64_t __divdi3(int64_t qnNum, int64_t qnDen)
{
    bool blNegative = (qnNum < 0) != (qnDen < 0);
    uint64_t qwNum = qnNum < 0 ? 0 - (uint64_t)qnNum : (uint64_t)qnNum;
    uint64_t qwDen = qnDen < 0 ? 0 - (uint64_t)qnDen : (uint64_t)qnDen;
    uint64_t qwQuot = __udivmoddi4(qwNum, qwDen, nullptr);
    return blNegative ? (int64_t)(0 - qwQuot) : (int64_t)qwQuot;
}

int64_t __moddi3(int64_t qnNum, int64_t qnDen)
{
    uint64_t qwNum = qnNum < 0 ? 0 - (uint64_t)qnNum : (uint64_t)qnNum;
    uint64_t qwDen = qnDen < 0 ? 0 - (uint64_t)qnDen : (uint64_t)qnDen;
    uint64_t qwRem;
    __udivmoddi4(qwNum, qwDen, &qwRem);
    return qnNum < 0 ? (int64_t)(0 - qwRem) : (int64_t)qwRem;
}
