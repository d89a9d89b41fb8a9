// stdlib.cpp - number conversions over the portable parsers, and the pseudo-random
// generator (the classic 32-bit LCG; its high bits give 0..32767).
#include <stdint.h>
#include <stdlib.h>

#include "format.h"
#include "platform/real.h"

namespace {

// State shared by srand and rand. Starting at 1, it gives a program that never calls srand the
// same sequence as srand(1).
uint32_t dwRandSeed = 1;

}  // namespace

int atoi(const char *s)
{
    return (int)lParseDecimal(s);
}

long atol(const char *s)
{
    return lParseDecimal(s);
}

double atof(const char *s)
{
    return dfParseReal(s, nullptr);
}

uint32_t dwSingleOfText(const char *szText)
{
    return dwSingleOfDouble(qwParseReal(szText, nullptr));
}

double strtod(const char *s, char **ppEnd)
{
    const char *pEnd;
    double dfValue = dfParseReal(s, &pEnd);
    // ppEnd may be null; the parser writes to the local pEnd either way.
    if (ppEnd)
        *ppEnd = (char *)pEnd;
    return dfValue;
}

unsigned long strtoul(const char *s, char **ppEnd, int nBase)
{
    const char *pEnd;
    unsigned long dwValue = dwParseUnsigned(s, &pEnd, nBase);
    if (ppEnd)
        *ppEnd = (char *)pEnd;
    return dwValue;
}

long strtol(const char *s, char **ppEnd, int nBase)
{
    // The unsigned result is only converted, not clamped to the range of long: with a 32-bit long,
    // 0xFFFFFFFF comes back as -1.
    return (long)strtoul(s, ppEnd, nBase);
}

int abs(int n)
{
    return n < 0 ? -n : n;
}

long labs(long n)
{
    return n < 0 ? -n : n;
}

void srand(unsigned int nSeed)
{
    dwRandSeed = nSeed;
}

int rand()
{
    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. From seed 1 the state
    // becomes 22695478, and bits 16 to 30 give 346.
    dwRandSeed = dwRandSeed * 22695477u + 1;
    return (int)((dwRandSeed >> 16) & 0x7FFF);
}
