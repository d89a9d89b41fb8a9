// format.h - the runtime's portable text engines: printf-style formatting, scanf-style
// reading, decimal/real number parsing, the command tail and the calendar. Plain C++ without the C library,
// so the same code runs in RZ-K.COM and in the host unit tests that hold it against glibc.
// Nothing here fails loudly: bad input gives the C library's answer (0, fewer fields).
#ifndef RZK_DOS_FORMAT_H
#define RZK_DOS_FORMAT_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

// Receives formatted text in pieces; pCtx is the caller's (a FILE, a buffer).
typedef void (*PFN_FORMAT_SINK)(void *pCtx, const char *pText, unsigned nLength);

// printf conversions d i u o x X c s f F % with flags - 0 space + #, width, precision, '*',
// and the modifiers hh h l ll z. "l" is `long` of the platform. Returns the characters
// produced. A '%' that starts no conversion is copied as it stands, as glibc does.
int nFormat(PFN_FORMAT_SINK pfnSink, void *pCtx, const char *szFormat, va_list ap);
// vsnprintf semantics: at most nSize-1 characters and a terminating zero (nothing when
// nSize is 0); returns the length the whole text would have.
int nFormatString(char *pBuffer, size_t nSize, const char *szFormat, va_list ap);

// sscanf semantics for d i u o x X c s n % with width, '*', hh h l ll z: returns the fields
// assigned, or -1 when the text ends before the first conversion.
int nScanString(const char *szText, const char *szFormat, va_list ap);

// strtoul/strtol semantics (base 0, 8, 10, 16; white space, sign, "0x"), wrapping on
// overflow instead of saturating; *ppEnd (if given) is where reading stopped.
unsigned long dwParseUnsigned(const char *szText, const char **ppEnd, int nBase);
long lParseDecimal(const char *szText);  // atol: wraps like the machine
// strtod semantics (decimal, exponent, hexadecimal "0x1.8p3", inf, infinity, nan): the
// bits of the double, rounded once to nearest even like the C library, in integers only.
uint64_t qwParseReal(const char *szText, const char **ppEnd);
double dfParseReal(const char *szText, const char **ppEnd);  // atof/strtod over qwParseReal
// m * 2^nExp2 (sticky: a nonzero remainder lies below m) rounded to nearest even into an
// IEEE format of nMantBits significant bits and exponent bias nBias, without its sign:
// 53/1023 double, 24/127 single. Overflow gives infinity, underflow the subnormals and 0.
uint64_t qwRoundBinary(uint64_t qwMant, int nExp2, bool blSticky, int nMantBits, int nBias);
// The bits of (float) of a double given by its bits, as the x87 and SSE round it.
uint32_t dwSingleOfDouble(uint64_t qwBits);

// The DOS command tail as arguments: spaces and tabs separate, double quotes group (and
// are dropped), so "" is an empty argument and a"b c"d is "ab cd". apArgv[0] is "RZ-K";
// at most nMaxArgs more follow, then a null pointer (apArgv holds nMaxArgs + 2). pText
// receives the arguments' text: nLength + nMaxArgs + 1 bytes always suffice.
int nSplitCommandTail(const char *pTail, int nLength, char *pText, char **apArgv, int nMaxArgs);

// Calendar: seconds since 1970-01-01 00:00:00 of a date and time (no time zone), and the
// fields back. nMonth 1..12, nDay 1..31. Valid for the years 1970..2105 on a 32-bit long.
struct RZK_DATETIME {
    int nYear, nMonth, nDay, nHour, nMinute, nSecond, nWeekday, nYearday;  // Sunday = 0
};
uint32_t dwSecondsSince1970(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond);
void vSplitSeconds(uint32_t dwSeconds, RZK_DATETIME *pstTime);
// "Www Mmm dd hh:mm:ss yyyy\n" with the day as two digits; szOut holds 26 characters.
void vFormatCtime(const RZK_DATETIME *pstTime, char *szOut);

#endif
