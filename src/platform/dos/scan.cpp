// scan.cpp - reading numbers and fields from text: the engines behind sscanf, strtoul,
// atol and atof. Portable; integers wrap like the 16-bit build's registers instead of
// saturating, and nothing reports an error beyond what the C functions return.
#include <string.h>
#include "format.h"

namespace {

enum { LEN_HH = 1, LEN_H, LEN_L, LEN_LL, LEN_Z, SCAN_NUMBER_MAX = 64 };

bool blSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

int nDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return 99;
}

}  // namespace

unsigned long dwParseUnsigned(const char *szText, const char **ppEnd, int nBase)
{
    const char *p = szText;
    while (blSpace(*p))
        p++;
    bool blNegative = false;
    if (*p == '+' || *p == '-')
        blNegative = (*p++ == '-');
    if ((nBase == 0 || nBase == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && nDigitValue(p[2]) < 16) {
        p += 2;
        nBase = 16;
    } else if (nBase == 0) {
        nBase = (p[0] == '0') ? 8 : 10;
    }
    unsigned long dwValue = 0;
    const char *pDigits = p;
    while (nDigitValue(*p) < nBase)
        dwValue = dwValue * (unsigned long)nBase + (unsigned long)nDigitValue(*p++);
    if (ppEnd)
        *ppEnd = (p == pDigits) ? szText : p;
    if (p == pDigits)
        return 0;
    return blNegative ? 0 - dwValue : dwValue;
}

long lParseDecimal(const char *szText)
{
    return (long)dwParseUnsigned(szText, nullptr, 10);
}

// The word at p, compared without regard to case.
static bool blWordAt(const char *p, const char *szWord)
{
    for (; *szWord; p++, szWord++) {
        char c = *p;
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
        if (c != *szWord)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------
// Reals, read exactly and in integers only (no FPU instruction: a 386 may have none).
// The text's value is rounded once, to nearest with ties to even, as the C library
// does: decimal digits through a big integer, hexadecimal digits directly.

namespace {

enum {
    BIG_LIMBS = 122,         // 3904 bits: 10^1125 shifted by 64 (the largest divisor)
    REAL_DIGITS_KEPT = 800,  // more than any halfway point between doubles has (767)
    REAL_EXP_MAX = 100000
};  // exponents beyond this say the same as this

struct stBig {
    int nLimbs;
    uint32_t adw[BIG_LIMBS];  // least significant first
};

void vBigMulAdd(stBig &b, uint32_t dwMul, uint32_t dwAdd)
{
    uint64_t qwCarry = dwAdd;
    for (int i = 0; i < b.nLimbs; i++) {
        qwCarry += (uint64_t)b.adw[i] * dwMul;
        b.adw[i] = (uint32_t)qwCarry;
        qwCarry >>= 32;
    }
    if (qwCarry && b.nLimbs < BIG_LIMBS)
        b.adw[b.nLimbs++] = (uint32_t)qwCarry;
}

int nBigBits(const stBig &b)
{
    for (int i = b.nLimbs - 1; i >= 0; i--)
        for (int j = 31; j >= 0; j--)
            if ((b.adw[i] >> j) & 1)
                return 32 * i + j + 1;
    return 0;
}

void vBigShiftLeft(stBig &b, int nBits)
{
    int nWords = nBits / 32, nRest = nBits % 32;
    int nNew = b.nLimbs + nWords + 1;
    if (nNew > BIG_LIMBS)
        nNew = BIG_LIMBS;
    for (int i = nNew - 1; i >= 0; i--) {
        uint64_t qwPair = 0;
        int j = i - nWords;
        if (j >= 0 && j < b.nLimbs)
            qwPair = (uint64_t)b.adw[j] << 32;
        if (j - 1 >= 0 && j - 1 < b.nLimbs)
            qwPair |= b.adw[j - 1];
        b.adw[i] = (uint32_t)(qwPair >> (32 - nRest));
    }
    b.nLimbs = nNew;
}

void vBigShiftRight1(stBig &b)
{
    for (int i = 0; i < b.nLimbs; i++)
        b.adw[i] = (b.adw[i] >> 1) | (i + 1 < b.nLimbs ? b.adw[i + 1] << 31 : 0);
}

// x >= y
bool blBigNotBelow(const stBig &x, const stBig &y)
{
    int n = x.nLimbs > y.nLimbs ? x.nLimbs : y.nLimbs;
    for (int i = n - 1; i >= 0; i--) {
        uint32_t a = i < x.nLimbs ? x.adw[i] : 0, b = i < y.nLimbs ? y.adw[i] : 0;
        if (a != b)
            return a > b;
    }
    return true;
}

// x -= y, x >= y
void vBigSubtract(stBig &x, const stBig &y)
{
    uint32_t dwBorrow = 0;
    for (int i = 0; i < x.nLimbs; i++) {
        uint64_t qwSub = (uint64_t)(i < y.nLimbs ? y.adw[i] : 0) + dwBorrow;
        dwBorrow = x.adw[i] < qwSub ? 1 : 0;
        x.adw[i] = (uint32_t)(x.adw[i] - qwSub);
    }
}

void vBigTimesPower10(stBig &b, int nPower)
{
    for (; nPower >= 9; nPower -= 9)
        vBigMulAdd(b, 1000000000u, 0);
    uint32_t dwMul = 1;
    while (nPower-- > 0)
        dwMul *= 10;
    vBigMulAdd(b, dwMul, 0);
}

}  // namespace

uint64_t qwRoundBinary(uint64_t qwMant, int nExp2, bool blSticky, int nMantBits, int nBias)
{
    const uint64_t qwUnit = 1ULL << (nMantBits - 1);  // one step of the exponent field
    const uint64_t qwInf = (uint64_t)(2 * nBias + 1) * qwUnit;
    if (qwMant == 0)
        return 0;
    while (!(qwMant >> 63)) {
        qwMant <<= 1;
        nExp2--;
    }
    int nTop = nExp2 + 63;  // the value lies in [2^nTop, 2^(nTop+1))
    if (nTop > nBias)
        return qwInf;
    int nShift = 64 - nMantBits;
    if (nTop < 1 - nBias)  // below the smallest normal: fewer bits are kept
        nShift += 1 - nBias - nTop;
    if (nShift > 64)
        return 0;                   // below half the smallest step
    for (; nShift > 1; nShift--) {  // one bit at a time: 64-bit shifts by a count are long code
        blSticky |= (qwMant & 1) != 0;
        qwMant >>= 1;
    }
    bool blHalf = (qwMant & 1) != 0;
    qwMant >>= 1;
    if (blHalf && (blSticky || (qwMant & 1)))
        qwMant++;
    // A normal value's leading bit lands in the exponent field (one less is stored), so
    // a carry out of the mantissa moves the exponent up by itself.
    if (nTop >= 1 - nBias)
        qwMant += (uint64_t)(nTop + nBias - 1) * qwUnit;
    return qwMant >= qwInf ? qwInf : qwMant;
}

uint32_t dwSingleOfDouble(uint64_t qwBits)
{
    uint32_t dwSign = (uint32_t)(qwBits >> 32) & 0x80000000u;
    int nField = (int)((qwBits >> 52) & 0x7FF);
    uint64_t qwMant = qwBits & ((1ULL << 52) - 1);
    if (nField == 0x7FF)  // infinity; a NaN keeps its top payload bits, made quiet
        return dwSign | 0x7F800000u | (qwMant ? 0x400000u | (uint32_t)(qwMant >> 29) : 0);
    if (nField == 0)
        return dwSign | (uint32_t)qwRoundBinary(qwMant, -1074, false, 24, 127);
    return dwSign | (uint32_t)qwRoundBinary(qwMant | (1ULL << 52), nField - 1075, false, 24, 127);
}

uint64_t qwParseReal(const char *szText, const char **ppEnd)
{
    const char *p = szText;
    while (blSpace(*p))
        p++;
    uint64_t qwSign = 0;
    if (*p == '+' || *p == '-')
        qwSign = (*p++ == '-') ? 0x8000000000000000ull : 0;

    // "inf", "infinity" and "nan" in any case, as the C library reads them: a limit of
    // "nan" must compare false, not read as 0.
    if (blWordAt(p, "inf")) {
        p += blWordAt(p, "infinity") ? 8 : 3;
        if (ppEnd)
            *ppEnd = p;
        return qwSign | 0x7FF0000000000000ull;
    }
    if (blWordAt(p, "nan")) {
        p += 3;
        if (*p == '(') {  // nan(chars): the payload is not used
            const char *q = p + 1;
            while ((*q >= '0' && *q <= '9') || (*q >= 'a' && *q <= 'z') || (*q >= 'A' && *q <= 'Z') || *q == '_')
                q++;
            if (*q == ')')
                p = q + 1;
        }
        if (ppEnd)
            *ppEnd = p;
        return qwSign | 0x7FF8000000000000ull;
    }

    bool blHex = p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
                 (nDigitValue(p[2]) < 16 || (p[2] == '.' && nDigitValue(p[3]) < 16));
    int nBase = 10;
    if (blHex) {
        p += 2;
        nBase = 16;
    }
    // The digits: the first ones kept (16 hexadecimal, or REAL_DIGITS_KEPT decimal after
    // the leading zeros), later ones only move the exponent and say "not zero".
    const char *pDigits = p;
    bool blPoint = false, blDigits = false, blSticky = false;
    int nExp = 0, nKept = 0, nExp2 = 0;  // nExp counts digits, nExp2 bits
    uint64_t qwHex = 0;
    for (;; p++) {
        if (*p == '.' && !blPoint) {
            blPoint = true;
            continue;
        }
        int d = nDigitValue(*p);
        if (d >= nBase)
            break;
        blDigits = true;
        if (nKept == 0 && d == 0) {
            if (blPoint)
                nExp--;
            continue;
        }
        if (nKept < (blHex ? 16 : REAL_DIGITS_KEPT)) {
            if (blHex)
                qwHex = qwHex * 16 + (uint64_t)d;
            nKept++;
            if (blPoint)
                nExp--;
        } else {
            blSticky |= d != 0;
            if (!blPoint)
                nExp++;
        }
    }
    const char *pDigitsEnd = p;
    if (!blDigits) {
        if (ppEnd)
            *ppEnd = szText;
        return 0;
    }
    char cExp = blHex ? 'p' : 'e';
    if ((*p | 0x20) == cExp) {
        const char *q = p + 1;
        bool blExpNegative = false;
        if (*q == '+' || *q == '-')
            blExpNegative = (*q++ == '-');
        if (*q >= '0' && *q <= '9') {
            int nValue = 0;
            for (; *q >= '0' && *q <= '9'; q++)
                if (nValue < REAL_EXP_MAX)
                    nValue = nValue * 10 + (*q - '0');
            if (blHex)
                nExp2 = blExpNegative ? -nValue : nValue;
            else
                nExp += blExpNegative ? -nValue : nValue;
            p = q;
        }
    }
    if (ppEnd)
        *ppEnd = p;
    if (nKept == 0)
        return qwSign;
    if (blHex)  // each hexadecimal digit is four bits of exponent
        return qwSign | qwRoundBinary(qwHex, 4 * nExp + nExp2, blSticky, 53, 1023);

    // value = D * 10^nExp with D the kept digits (one more, a 1, stands for the dropped
    // ones that are not all zero: it keeps the value off every halfway point)
    if (nKept + nExp >= 310)
        return qwSign | 0x7FF0000000000000ull;
    if (nKept + nExp <= -324)
        return qwSign;
    stBig stD, stP;
    stD.nLimbs = 0;
    int nTaken = 0;
    bool blLead = true;
    for (const char *q = pDigits; q < pDigitsEnd && nTaken < nKept; q++) {
        if (*q == '.' || (blLead && *q == '0'))
            continue;
        blLead = false;
        vBigMulAdd(stD, 10, (uint32_t)(*q - '0'));
        nTaken++;
    }
    if (blSticky) {
        vBigMulAdd(stD, 10, 1);
        nExp--;
    }
    // D * 10^nExp as D (times 10^nExp) over 10^-nExp (or 1): 64 quotient bits by shift
    // and subtract, the remainder says "not exact"
    stP.adw[0] = 1;
    stP.nLimbs = 1;
    if (nExp >= 0)
        vBigTimesPower10(stD, nExp);
    else
        vBigTimesPower10(stP, -nExp);
    int nShift = nBigBits(stP) - nBigBits(stD) + 63;
    if (nShift > 0)
        vBigShiftLeft(stD, nShift);
    else
        vBigShiftLeft(stP, -nShift);
    vBigShiftLeft(stP, 63);
    uint64_t qwMant = 0;
    for (int i = 0; i < 64; i++) {
        qwMant <<= 1;
        if (blBigNotBelow(stD, stP)) {
            vBigSubtract(stD, stP);
            qwMant |= 1;
        }
        vBigShiftRight1(stP);
    }
    return qwSign | qwRoundBinary(qwMant, -nShift, nBigBits(stD) != 0, 53, 1023);
}

double dfParseReal(const char *szText, const char **ppEnd)
{
    uint64_t qwBits = qwParseReal(szText, ppEnd);
    double df;
    memcpy(&df, &qwBits, sizeof df);
    return df;
}

int nScanString(const char *szText, const char *szFormat, va_list ap)
{
    const char *s = szText;
    const char *f = szFormat;
    int nAssigned = 0;
    bool blConverted = false;
    while (*f) {
        if (blSpace(*f)) {
            while (blSpace(*f))
                f++;
            while (blSpace(*s))
                s++;
            continue;
        }
        if (*f != '%' || f[1] == '%') {
            if (*f == '%') {
                f++;
                while (blSpace(*s))
                    s++;
            }
            if (*s != *f)
                return (*s == '\0' && !blConverted) ? -1 : nAssigned;
            s++;
            f++;
            continue;
        }
        f++;
        bool blStore = true;
        if (*f == '*') {
            blStore = false;
            f++;
        }
        int nWidth = 0;
        while (*f >= '0' && *f <= '9')
            nWidth = nWidth * 10 + (*f++ - '0');
        int nLength = 0;
        if (*f == 'h') {
            nLength = (f[1] == 'h') ? LEN_HH : LEN_H;
            f += (nLength == LEN_HH) ? 2 : 1;
        } else if (*f == 'l') {
            nLength = (f[1] == 'l') ? LEN_LL : LEN_L;
            f += (nLength == LEN_LL) ? 2 : 1;
        } else if (*f == 'z') {
            nLength = LEN_Z;
            f++;
        }
        char cConv = *f++;

        if (cConv == 'n') {
            if (blStore)
                *va_arg(ap, int *) = (int)(s - szText);
            continue;
        }
        if (cConv != 'c')
            while (blSpace(*s))
                s++;
        if (*s == '\0')
            return blConverted ? nAssigned : -1;

        if (cConv == 'c' || cConv == 's') {
            if (nWidth == 0)
                nWidth = (cConv == 'c') ? 1 : 0x7FFF;
            char *pOut = blStore ? va_arg(ap, char *) : nullptr;
            int n = 0;
            while (n < nWidth && s[n] && (cConv == 'c' || !blSpace(s[n]))) {
                if (pOut)
                    pOut[n] = s[n];
                n++;
            }
            if (cConv == 'c' && n < nWidth)
                return nAssigned;
            if (pOut && cConv == 's')
                pOut[n] = '\0';
            s += n;
            blConverted = true;
            if (blStore)
                nAssigned++;
            continue;
        }

        int nBase;
        switch (cConv) {
        case 'd':
        case 'u': nBase = 10; break;
        case 'i': nBase = 0; break;
        case 'o': nBase = 8; break;
        case 'x':
        case 'X': nBase = 16; break;
        default: return nAssigned;  // a conversion this runtime does not read
        }
        // The field is the text up to the width: copy it so the parser cannot run past.
        char acField[SCAN_NUMBER_MAX];
        int nMax = (nWidth > 0 && nWidth < SCAN_NUMBER_MAX - 1) ? nWidth : SCAN_NUMBER_MAX - 1;
        int n = 0;
        while (n < nMax && s[n]) {
            acField[n] = s[n];
            n++;
        }
        acField[n] = '\0';
        const char *pEnd;
        unsigned long dwValue = dwParseUnsigned(acField, &pEnd, nBase);
        if (pEnd == acField)
            return nAssigned;
        s += pEnd - acField;
        blConverted = true;
        if (!blStore)
            continue;
        void *pOut = va_arg(ap, void *);
        switch (nLength) {
        case LEN_HH: *(unsigned char *)pOut = (unsigned char)dwValue; break;
        case LEN_H: *(unsigned short *)pOut = (unsigned short)dwValue; break;
        case LEN_L: *(unsigned long *)pOut = dwValue; break;
        case LEN_LL:
            *(unsigned long long *)pOut =
                (nBase == 10 && cConv != 'u') || nBase == 0 ? (unsigned long long)(long)dwValue : dwValue;
            break;
        case LEN_Z: *(size_t *)pOut = (size_t)dwValue; break;
        default: *(unsigned int *)pOut = (unsigned int)dwValue; break;
        }
        nAssigned++;
    }
    return nAssigned;
}
