// real.cpp - real.h on the simulated PC: the host's atof, rounded to float.
#include "platform/real.h"

#include <stdlib.h>
#include <string.h>

uint32_t dwSingleOfText(const char *szText)
{
    float f = (float)atof(szText);
    uint32_t dwBits;
    memcpy(&dwBits, &f, sizeof dwBits);
    return dwBits;
}
