// scan.cpp - reading numbers and fields from text: the engines behind sscanf, strtoul,
// atol and atof. Portable; integers wrap like the 16-bit build's registers instead of
// saturating, and nothing reports an error beyond what the C functions return.
#include <string.h>
#include "format.h"

namespace {

enum { LEN_HH = 1, LEN_H, LEN_L, LEN_LL, LEN_Z, SCAN_NUMBER_MAX = 64,
       REAL_DIGITS_MAX = 18,        // below 2^63: converts to double without a libgcc helper
       REAL_EXACT_POWER = 22 };     // 10^22 is the largest power of ten a double holds exactly

bool blSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

int nDigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

} // namespace

unsigned long dwParseUnsigned(const char *szText, const char **ppEnd, int nBase)
{
    const char *p = szText;
    while (blSpace(*p))
        p++;
    bool blNegative = false;
    if (*p == '+' || *p == '-')
        blNegative = (*p++ == '-');
    if ((nBase == 0 || nBase == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
        nDigitValue(p[2]) < 16) {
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

static double dfFromBits(bool blNegative, uint64_t qwBits)
{
    double df;
    if (blNegative)
        qwBits |= 0x8000000000000000ull;
    memcpy(&df, &qwBits, sizeof df);
    return df;
}

double dfParseReal(const char *szText, const char **ppEnd)
{
    static const double adfPower2[] = {1e1, 1e2, 1e4, 1e8, 1e16, 1e32, 1e64, 1e128, 1e256};
    const char *p = szText;
    while (blSpace(*p))
        p++;
    bool blNegative = false;
    if (*p == '+' || *p == '-')
        blNegative = (*p++ == '-');

    // "inf", "infinity" and "nan" in any case, as the C library reads them: a limit of
    // "nan" must compare false, not read as 0.
    if (blWordAt(p, "inf")) {
        p += blWordAt(p, "infinity") ? 8 : 3;
        if (ppEnd)
            *ppEnd = p;
        return dfFromBits(blNegative, 0x7FF0000000000000ull);
    }
    if (blWordAt(p, "nan")) {
        p += 3;
        if (*p == '(') {                // nan(chars): the payload is not used
            const char *q = p + 1;
            while ((*q >= '0' && *q <= '9') || (*q >= 'a' && *q <= 'z') || (*q >= 'A' && *q <= 'Z') || *q == '_')
                q++;
            if (*q == ')')
                p = q + 1;
        }
        if (ppEnd)
            *ppEnd = p;
        return dfFromBits(blNegative, 0x7FF8000000000000ull);
    }

    // Up to 18 significant digits exactly; later ones only move the decimal exponent.
    int64_t qnMant = 0;
    int nSignificant = 0, nExp10 = 0;
    bool blDigits = false;
    for (; *p >= '0' && *p <= '9'; p++, blDigits = true) {
        if (nSignificant < REAL_DIGITS_MAX) {
            qnMant = qnMant * 10 + (*p - '0');
            if (qnMant)
                nSignificant++;
        } else {
            nExp10++;
        }
    }
    if (*p == '.') {
        for (p++; *p >= '0' && *p <= '9'; p++, blDigits = true) {
            if (nSignificant < REAL_DIGITS_MAX) {
                qnMant = qnMant * 10 + (*p - '0');
                nExp10--;
                if (qnMant)
                    nSignificant++;
            }
        }
    }
    if (!blDigits) {
        if (ppEnd)
            *ppEnd = szText;
        return 0.0;
    }
    if (*p == 'e' || *p == 'E') {
        const char *q = p + 1;
        bool blExpNegative = false;
        if (*q == '+' || *q == '-')
            blExpNegative = (*q++ == '-');
        if (*q >= '0' && *q <= '9') {
            int nExp = 0;
            for (; *q >= '0' && *q <= '9'; q++)
                if (nExp < 10000)
                    nExp = nExp * 10 + (*q - '0');
            nExp10 += blExpNegative ? -nExp : nExp;
            p = q;
        }
    }
    if (ppEnd)
        *ppEnd = p;

    double dfValue = (double)qnMant;
    if (qnMant != 0) {
        // One multiplication or division by an exact power of ten rounds correctly for
        // mantissas below 2^53; larger exponents go by binary powers (close, not exact).
        int nAbs = nExp10 < 0 ? -nExp10 : nExp10;
        double dfScale = 1.0;
        for (int i = 0; nAbs && i < (int)(sizeof adfPower2 / sizeof adfPower2[0]); i++, nAbs >>= 1)
            if (nAbs & 1)
                dfScale *= adfPower2[i];
        if (nAbs)
            dfValue = nExp10 < 0 ? 0.0 : dfValue * 1e256 * 1e256;
        else
            dfValue = nExp10 < 0 ? dfValue / dfScale : dfValue * dfScale;
    }
    return blNegative ? -dfValue : dfValue;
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
        if (*f == 'h') { nLength = (f[1] == 'h') ? LEN_HH : LEN_H; f += (nLength == LEN_HH) ? 2 : 1; }
        else if (*f == 'l') { nLength = (f[1] == 'l') ? LEN_LL : LEN_L; f += (nLength == LEN_LL) ? 2 : 1; }
        else if (*f == 'z') { nLength = LEN_Z; f++; }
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
        case 'd': case 'u': nBase = 10; break;
        case 'i': nBase = 0; break;
        case 'o': nBase = 8; break;
        case 'x': case 'X': nBase = 16; break;
        default: return nAssigned;      // a conversion this runtime does not read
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
            *(unsigned long long *)pOut = (nBase == 10 && cConv != 'u') || nBase == 0
                                              ? (unsigned long long)(long)dwValue : dwValue;
            break;
        case LEN_Z: *(size_t *)pOut = (size_t)dwValue; break;
        default: *(unsigned int *)pOut = (unsigned int)dwValue; break;
        }
        nAssigned++;
    }
    return nAssigned;
}
