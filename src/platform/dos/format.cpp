// format.cpp - the printf engine of the DOS runtime, portable so the host tests can hold
// it against glibc. Integers never need 64-bit division (the 16-bit build has no libgcc);
// reals are converted exactly from the bits of the double, so no FPU instruction runs.
#include "format.h"

namespace {

enum {
    FLAG_LEFT = 1,
    FLAG_ZERO = 2,
    FLAG_SPACE = 4,
    FLAG_PLUS = 8,
    FLAG_ALT = 16,
    LEN_HH = 1,
    LEN_H,
    LEN_L,
    LEN_LL,
    LEN_Z,
    OUT_CHUNK = 80,
    // A double's integer part has at most 309 decimal digits (one more after rounding up);
    // its binary fraction has at most 1074 bits (a subnormal) plus 4 bits of headroom for
    // the multiplication by 10. Limbs are 16 bits so every step stays within 32 bits.
    REAL_INT_LIMBS = 64,
    REAL_FRAC_LIMBS = 70,
    REAL_INT_DIGITS = 312,
};

// The output of one call is gathered here and handed to the sink in pieces of up to
// OUT_CHUNK bytes (one piece for a short line): the sink's work is per piece, not per
// character or per field.
struct stOut {
    PFN_FORMAT_SINK pfnSink;
    void *pCtx;
    int nCount;
    unsigned nHeld;
    char acHeld[OUT_CHUNK];
};

void vFlushOut(stOut &stO)
{
    if (stO.nHeld) {
        stO.pfnSink(stO.pCtx, stO.acHeld, stO.nHeld);
        stO.nHeld = 0;
    }
}

void vEmit(stOut &stO, const char *p, unsigned n)
{
    stO.nCount += (int)n;
    while (n) {
        if (stO.nHeld == OUT_CHUNK)
            vFlushOut(stO);
        unsigned nPart = OUT_CHUNK - stO.nHeld;
        if (nPart > n)
            nPart = n;
        char *d = stO.acHeld + stO.nHeld;
        stO.nHeld += nPart;
        n -= nPart;
        while (nPart--)
            *d++ = *p++;
    }
}

void vPad(stOut &stO, char c, int n)
{
    while (n > 0) {
        if (stO.nHeld == OUT_CHUNK)
            vFlushOut(stO);
        stO.acHeld[stO.nHeld++] = c;
        stO.nCount++;
        n--;
    }
}

unsigned nStrLen(const char *s)
{
    unsigned n = 0;
    while (s[n])
        n++;
    return n;
}

// Divides v by a small base in place and returns the remainder, 16 bits at a time.
unsigned nDivSmall(uint64_t &v, unsigned nBase)
{
    uint32_t dwHi = (uint32_t)(v >> 32), dwLo = (uint32_t)v;
    if (dwHi == 0) {
        v = dwLo / nBase;
        return dwLo % nBase;
    }
    uint32_t adwPart[4] = { dwHi >> 16, dwHi & 0xFFFF, dwLo >> 16, dwLo & 0xFFFF };
    uint32_t dwRem = 0;
    for (int i = 0; i < 4; i++) {
        uint32_t dwCur = (dwRem << 16) | adwPart[i];
        adwPart[i] = dwCur / nBase;
        dwRem = dwCur % nBase;
    }
    v = ((uint64_t)((adwPart[0] << 16) | adwPart[1]) << 32) | ((adwPart[2] << 16) | adwPart[3]);
    return dwRem;
}

// Lays out sign/prefix, zeros and digits in a field as C requires.
void vEmitField(stOut &stO, unsigned nFlags, int nWidth, const char *szPrefix, int nZeros, const char *pDigits,
                int nDigits)
{
    int nPrefix = (int)nStrLen(szPrefix);
    int nPad = nWidth - nPrefix - nZeros - nDigits;
    if (!(nFlags & FLAG_LEFT))
        vPad(stO, ' ', nPad);
    vEmit(stO, szPrefix, (unsigned)nPrefix);
    vPad(stO, '0', nZeros);
    vEmit(stO, pDigits, (unsigned)nDigits);
    if (nFlags & FLAG_LEFT)
        vPad(stO, ' ', nPad);
}

void vFormatInteger(stOut &stO, char cConv, unsigned nFlags, int nWidth, int nPrecision, uint64_t qwValue,
                    bool blNegative)
{
    unsigned nBase = (cConv == 'o') ? 8 : (cConv == 'x' || cConv == 'X') ? 16 : 10;
    const char *szDigitSet = (cConv == 'X') ? "0123456789ABCDEF" : "0123456789abcdef";
    char acDigits[24];
    int nDigits = 0;
    bool blZero = (qwValue == 0);
    uint64_t v = qwValue;
    if (nBase == 16 && (v >> 32) == 0) {
        // the common "%02X", "%08lX": four bits a digit, no division
        for (uint32_t dw = (uint32_t)v; dw; dw >>= 4)
            acDigits[sizeof(acDigits) - 1 - nDigits++] = szDigitSet[dw & 15];
        v = 0;
    }
    while (v != 0)
        acDigits[sizeof(acDigits) - 1 - nDigits++] = szDigitSet[nDivSmall(v, nBase)];
    if (blZero && nPrecision != 0)
        acDigits[sizeof(acDigits) - 1 - nDigits++] = '0';

    char szPrefix[3] = { 0, 0, 0 };
    if (cConv == 'd' || cConv == 'i') {
        if (blNegative)
            szPrefix[0] = '-';
        else if (nFlags & FLAG_PLUS)
            szPrefix[0] = '+';
        else if (nFlags & FLAG_SPACE)
            szPrefix[0] = ' ';
    } else if ((nFlags & FLAG_ALT) && nBase == 16 && !blZero) {
        szPrefix[0] = '0';
        szPrefix[1] = cConv;
    }
    int nZeros = nPrecision > nDigits ? nPrecision - nDigits : 0;
    if ((nFlags & FLAG_ALT) && nBase == 8 && nZeros == 0 &&
        (nDigits == 0 || acDigits[sizeof(acDigits) - nDigits] != '0'))
        nZeros = 1;
    if ((nFlags & FLAG_ZERO) && !(nFlags & FLAG_LEFT) && nPrecision < 0) {
        int nFill = nWidth - (int)nStrLen(szPrefix) - nDigits;
        if (nFill > nZeros)
            nZeros = nFill;
    }
    vEmitField(stO, nFlags, nWidth, szPrefix, nZeros, acDigits + sizeof(acDigits) - nDigits, nDigits);
}

// Multiplies the fraction (scale 2^nScale) by 10 and returns the digit that moves above
// the binary point; the fraction keeps only the bits below it.
unsigned nNextFractionDigit(uint16_t *pwFrac, int nLimbs, int nScale)
{
    uint32_t dwCarry = 0;
    for (int i = 0; i < nLimbs; i++) {
        uint32_t dwCur = (uint32_t)pwFrac[i] * 10 + dwCarry;
        pwFrac[i] = (uint16_t)dwCur;
        dwCarry = dwCur >> 16;
    }
    int nTop = nScale / 16, nShift = nScale % 16;
    uint32_t dwWindow = ((uint32_t)pwFrac[nTop + 1] << 16) | pwFrac[nTop];
    pwFrac[nTop] &= (uint16_t)((1u << nShift) - 1);
    pwFrac[nTop + 1] = 0;
    return (dwWindow >> nShift) & 0xF;
}

// Compares the fraction left after the last digit with one half: -1 below, 0 equal, 1 above.
int nCompareHalf(const uint16_t *pwFrac, int nScale)
{
    if (nScale == 0)
        return -1;
    int nBit = nScale - 1;
    if (!((pwFrac[nBit / 16] >> (nBit % 16)) & 1))
        return -1;
    if (pwFrac[nBit / 16] & ((1u << (nBit % 16)) - 1))
        return 1;
    for (int i = nBit / 16 - 1; i >= 0; i--)
        if (pwFrac[i])
            return 1;
    return 0;
}

void vFormatReal(stOut &stO, char cConv, unsigned nFlags, int nWidth, int nPrecision, uint64_t qwBits)
{
    bool blNegative = (qwBits >> 63) != 0;
    int nExpField = (int)((qwBits >> 52) & 0x7FF);
    uint64_t qwMant = qwBits & ((1ULL << 52) - 1);
    char szSign[2] = { 0, 0 };
    if (blNegative)
        szSign[0] = '-';
    else if (nFlags & FLAG_PLUS)
        szSign[0] = '+';
    else if (nFlags & FLAG_SPACE)
        szSign[0] = ' ';

    if (nExpField == 0x7FF) {
        const char *szText = qwMant ? (cConv == 'F' ? "NAN" : "nan") : (cConv == 'F' ? "INF" : "inf");
        vEmitField(stO, nFlags, nWidth, szSign, 0, szText, 3);
        return;
    }
    if (nPrecision < 0)
        nPrecision = 6;
    int nExp2;
    if (nExpField == 0) {
        nExp2 = -1074;
    } else {
        qwMant |= 1ULL << 52;
        nExp2 = nExpField - 1075;
    }

    // value = integer part + fraction / 2^nScale, both exact
    uint16_t awInt[REAL_INT_LIMBS] = { 0 };
    uint16_t awFrac[REAL_FRAC_LIMBS] = { 0 };
    int nScale = 0;
    if (nExp2 >= 0) {
        for (int i = 0; i < 4; i++) {
            uint32_t dwPiece = (uint32_t)(qwMant >> (16 * i)) & 0xFFFF;
            int nBit = 16 * i + nExp2;
            awInt[nBit / 16] |= (uint16_t)(dwPiece << (nBit % 16));
            if (nBit / 16 + 1 < REAL_INT_LIMBS)
                awInt[nBit / 16 + 1] |= (uint16_t)((dwPiece << (nBit % 16)) >> 16);
        }
    } else {
        nScale = -nExp2;
        uint64_t qwInt = nScale < 64 ? qwMant >> nScale : 0;
        uint64_t qwFrac = nScale < 64 ? qwMant & ((1ULL << nScale) - 1) : qwMant;
        for (int i = 0; i < 4; i++) {
            awInt[i] = (uint16_t)(qwInt >> (16 * i));
            awFrac[i] = (uint16_t)(qwFrac >> (16 * i));
        }
    }
    int nFracLimbs = nScale / 16 + 2;

    // Pass 1: the digits up to the precision, to learn the rounding (half to even on an
    // exact tie, as glibc rounds) and how far a carry runs.
    uint16_t awWork[REAL_FRAC_LIMBS];
    for (int i = 0; i < REAL_FRAC_LIMBS; i++)
        awWork[i] = awFrac[i];
    int nLastNonNine = -1;  // index of the last fraction digit that is not 9
    unsigned nLastDigit = awInt[0] & 1;
    bool blFracLeft = nScale > 0;
    for (int i = 0; i < nPrecision && blFracLeft; i++) {
        nLastDigit = nNextFractionDigit(awWork, nFracLimbs, nScale);
        if (nLastDigit != 9)
            nLastNonNine = i;
        blFracLeft = false;
        for (int j = 0; j < nFracLimbs && !blFracLeft; j++)
            blFracLeft = awWork[j] != 0;
    }
    int nHalf = blFracLeft ? nCompareHalf(awWork, nScale) : -1;
    bool blRoundUp = nHalf > 0 || (nHalf == 0 && (nLastDigit & 1));
    bool blCarryIntoInt = blRoundUp && nLastNonNine < 0;
    if (blCarryIntoInt) {
        for (int i = 0; i < REAL_INT_LIMBS; i++)
            if (++awInt[i] != 0)
                break;
    }

    // Integer part in decimal, four digits per division.
    char acInt[REAL_INT_DIGITS];
    int nIntDigits = 0;
    int nIntLimbs = REAL_INT_LIMBS;
    while (nIntLimbs > 0 && awInt[nIntLimbs - 1] == 0)
        nIntLimbs--;
    while (nIntLimbs > 0) {
        uint32_t dwRem = 0;
        for (int i = nIntLimbs - 1; i >= 0; i--) {
            uint32_t dwCur = (dwRem << 16) | awInt[i];
            awInt[i] = (uint16_t)(dwCur / 10000);
            dwRem = dwCur % 10000;
        }
        while (nIntLimbs > 0 && awInt[nIntLimbs - 1] == 0)
            nIntLimbs--;
        for (int k = 0; k < 4 && (nIntLimbs > 0 || dwRem != 0); k++) {
            acInt[REAL_INT_DIGITS - 1 - nIntDigits++] = (char)('0' + dwRem % 10);
            dwRem /= 10;
        }
    }
    if (nIntDigits == 0)
        acInt[REAL_INT_DIGITS - 1 - nIntDigits++] = '0';

    bool blPoint = nPrecision > 0 || (nFlags & FLAG_ALT);
    int nLength = (int)nStrLen(szSign) + nIntDigits + (blPoint ? 1 : 0) + nPrecision;
    int nPad = nWidth - nLength;
    if (!(nFlags & FLAG_LEFT) && !(nFlags & FLAG_ZERO))
        vPad(stO, ' ', nPad);
    vEmit(stO, szSign, nStrLen(szSign));
    if (!(nFlags & FLAG_LEFT) && (nFlags & FLAG_ZERO))
        vPad(stO, '0', nPad);
    vEmit(stO, acInt + REAL_INT_DIGITS - nIntDigits, (unsigned)nIntDigits);
    if (blPoint)
        vEmit(stO, ".", 1);

    // Pass 2: the fraction digits again, now with the rounding applied.
    int i = 0;
    blFracLeft = nScale > 0;
    for (; i < nPrecision && blFracLeft; i++) {
        unsigned nDigit = nNextFractionDigit(awFrac, nFracLimbs, nScale);
        if (blRoundUp)
            nDigit = (i < nLastNonNine) ? nDigit : (i == nLastNonNine) ? nDigit + 1 : 0;
        vPad(stO, (char)('0' + nDigit), 1);
        blFracLeft = false;
        for (int j = 0; j < nFracLimbs && !blFracLeft; j++)
            blFracLeft = awFrac[j] != 0;
    }
    vPad(stO, '0', nPrecision - i);
    if (nFlags & FLAG_LEFT)
        vPad(stO, ' ', nPad);
}

struct stStringSink {
    char *pBuffer;
    size_t nSize, nUsed;
};

void vStringSink(void *pCtx, const char *pText, unsigned nLength)
{
    stStringSink *pstS = (stStringSink *)pCtx;
    for (unsigned i = 0; i < nLength; i++, pstS->nUsed++)
        if (pstS->nUsed + 1 < pstS->nSize)
            pstS->pBuffer[pstS->nUsed] = pText[i];
}

}  // namespace

int nFormat(PFN_FORMAT_SINK pfnSink, void *pCtx, const char *szFormat, va_list ap)
{
    stOut stO;
    stO.pfnSink = pfnSink;
    stO.pCtx = pCtx;
    stO.nCount = 0;
    stO.nHeld = 0;
    const char *p = szFormat;
    while (*p) {
        const char *pText = p;
        while (*p && *p != '%')
            p++;
        vEmit(stO, pText, (unsigned)(p - pText));
        if (!*p)
            break;

        const char *pSpec = p++;
        // The dumps' and fills' "%02X", "%04X", "%08lX": zeros to a width of one digit,
        // an unsigned int or long in hex capitals, written straight into the output.
        if (p[0] == '0' && p[1] >= '1' && p[1] <= '8' && (p[2] == 'X' || (p[2] == 'l' && p[3] == 'X'))) {
            unsigned long ulValue = p[2] == 'l' ? va_arg(ap, unsigned long) : va_arg(ap, unsigned int);
            const int nMost = (int)(2 * sizeof ulValue);
            int nDigits = 1;
            while (nDigits < nMost && (ulValue >> (4 * nDigits)) != 0)
                nDigits++;
            if (nDigits < p[1] - '0')
                nDigits = p[1] - '0';
            char acHex[2 * sizeof(unsigned long)];
            for (int i = nDigits; i-- > 0; ulValue >>= 4)
                acHex[i] = "0123456789ABCDEF"[ulValue & 15];
            vEmit(stO, acHex, (unsigned)nDigits);
            p += p[2] == 'l' ? 4 : 3;
            continue;
        }
        unsigned nFlags = 0;
        for (;; p++) {
            if (*p == '-')
                nFlags |= FLAG_LEFT;
            else if (*p == '0')
                nFlags |= FLAG_ZERO;
            else if (*p == ' ')
                nFlags |= FLAG_SPACE;
            else if (*p == '+')
                nFlags |= FLAG_PLUS;
            else if (*p == '#')
                nFlags |= FLAG_ALT;
            else
                break;
        }
        int nWidth = 0;
        if (*p == '*') {
            nWidth = va_arg(ap, int);
            if (nWidth < 0) {
                nFlags |= FLAG_LEFT;
                nWidth = -nWidth;
            }
            p++;
        } else {
            while (*p >= '0' && *p <= '9')
                nWidth = nWidth * 10 + (*p++ - '0');
        }
        int nPrecision = -1;
        if (*p == '.') {
            p++;
            nPrecision = 0;
            if (*p == '*') {
                nPrecision = va_arg(ap, int);
                if (nPrecision < 0)
                    nPrecision = -1;
                p++;
            } else {
                while (*p >= '0' && *p <= '9')
                    nPrecision = nPrecision * 10 + (*p++ - '0');
            }
        }
        int nLength = 0;
        if (*p == 'h') {
            nLength = (p[1] == 'h') ? LEN_HH : LEN_H;
            p += (nLength == LEN_HH) ? 2 : 1;
        } else if (*p == 'l') {
            nLength = (p[1] == 'l') ? LEN_LL : LEN_L;
            p += (nLength == LEN_LL) ? 2 : 1;
        } else if (*p == 'z') {
            nLength = LEN_Z;
            p++;
        }

        char cConv = *p;
        switch (cConv) {
        case 'd':
        case 'i': {
            int64_t qnValue;
            if (nLength == LEN_LL)
                qnValue = va_arg(ap, long long);
            else if (nLength == LEN_L)
                qnValue = va_arg(ap, long);
            else if (nLength == LEN_Z)
                qnValue = (int64_t)(ptrdiff_t)va_arg(ap, size_t);
            else
                qnValue = va_arg(ap, int);
            if (nLength == LEN_H)
                qnValue = (short)qnValue;
            if (nLength == LEN_HH)
                qnValue = (signed char)qnValue;
            bool blNegative = qnValue < 0;
            uint64_t qwMagnitude = blNegative ? 0 - (uint64_t)qnValue : (uint64_t)qnValue;
            vFormatInteger(stO, cConv, nFlags, nWidth, nPrecision, qwMagnitude, blNegative);
            break;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X': {
            uint64_t qwValue;
            if (nLength == LEN_LL)
                qwValue = va_arg(ap, unsigned long long);
            else if (nLength == LEN_L)
                qwValue = va_arg(ap, unsigned long);
            else if (nLength == LEN_Z)
                qwValue = va_arg(ap, size_t);
            else
                qwValue = va_arg(ap, unsigned int);
            if (nLength == LEN_H)
                qwValue = (unsigned short)qwValue;
            if (nLength == LEN_HH)
                qwValue = (unsigned char)qwValue;
            vFormatInteger(stO, cConv, nFlags, nWidth, nPrecision, qwValue, false);
            break;
        }
        case 'c': {
            char c = (char)va_arg(ap, int);
            vEmitField(stO, nFlags, nWidth, "", 0, &c, 1);
            break;
        }
        case 's': {
            const char *s = va_arg(ap, const char *);
            if (!s)
                s = (nPrecision < 0 || nPrecision >= 6) ? "(null)" : "";
            int n = 0;
            while (s[n] && (nPrecision < 0 || n < nPrecision))
                n++;
            vEmitField(stO, nFlags, nWidth, "", 0, s, n);
            break;
        }
        case 'f':
        case 'F': {
#if defined(__i386__)
            // On i386 a double travels as its 8 bytes on the stack: taking them as an
            // integer keeps the FPU out of printf (a 386 may have none).
            uint64_t qwBits = va_arg(ap, unsigned long long);
#else
            double dfValue = va_arg(ap, double);
            uint64_t qwBits;
            __builtin_memcpy(&qwBits, &dfValue, sizeof qwBits);
#endif
            vFormatReal(stO, cConv, nFlags, nWidth, nPrecision, qwBits);
            break;
        }
        case '%': vEmit(stO, "%", 1); break;
        case '\0':
            // a lone '%' at the very end prints nothing and makes the call fail, as in glibc
            vFlushOut(stO);
            return -1;
        default:
            // no conversion: the characters stand as written
            vEmit(stO, pSpec, (unsigned)(p + 1 - pSpec));
            break;
        }
        p++;
    }
    vFlushOut(stO);
    return stO.nCount;
}

int nFormatString(char *pBuffer, size_t nSize, const char *szFormat, va_list ap)
{
    stStringSink stS = { pBuffer, nSize, 0 };
    int n = nFormat(vStringSink, &stS, szFormat, ap);
    if (nSize)
        pBuffer[stS.nUsed < nSize ? stS.nUsed : nSize - 1] = '\0';
    return n;
}
