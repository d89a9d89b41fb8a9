// The DOS runtime's text engines (printf, sscanf, number parsing, ctime) built for the
// host and held against glibc: whatever RZ-K.COM prints must match what rz-k-sim prints.
#include <gtest/gtest.h>

#include <cmath>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <random>
#include <string>

#include "platform/dos/format.h"

#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
#pragma GCC diagnostic ignored "-Wformat-zero-length"
#pragma GCC diagnostic ignored "-Wformat-truncation"

namespace {

// Checks the DOS runtime's text functions by giving them and the host's C library the same input
// and comparing what comes back. Ours and Glibc each fold a formatted call into one string of its
// text, a bar and the returned count, so a single comparison covers both. The scan tests start two
// result records from the same fill values and compare them after each side has read the text. The
// number and calendar tests compare values, end positions and date texts directly. Tests share no
// state; each builds its own buffers and inputs.
std::string Ours(const char *szFormat, ...)
{
    char acBuf[1024];
    va_list ap;
    va_start(ap, szFormat);
    int n = nFormatString(acBuf, sizeof acBuf, szFormat, ap);
    va_end(ap);
    return std::string(acBuf) + "|" + std::to_string(n);
}

std::string Glibc(const char *szFormat, ...)
{
    char acBuf[1024];
    va_list ap;
    va_start(ap, szFormat);
    int n = vsnprintf(acBuf, sizeof acBuf, szFormat, ap);
    va_end(ap);
    return std::string(acBuf) + "|" + std::to_string(n);
}

// The arguments are expanded twice, once for each engine, so they must have no side effects. On
// failure the message shows their source text, which inside a loop means variable names and not
// values.
#define EXPECT_LIKE_GLIBC(...) EXPECT_EQ(Ours(__VA_ARGS__), Glibc(__VA_ARGS__)) << #__VA_ARGS__

TEST(DosPrintf, TheSystemsOwnFormats)
{
    EXPECT_LIKE_GLIBC("%8lX:  ", 0xB8000L);
    EXPECT_LIKE_GLIBC("%02X ", 0x7);
    EXPECT_LIKE_GLIBC("%08lX", 0xFEDCBA98UL);
    EXPECT_LIKE_GLIBC("%2X   %02X   %08lX%08lX - %08lX%08lX  %10ld  ", 0, 1, 0UL, 0x9FC00UL, 0UL, 0x9FFFFUL, 1L);
    EXPECT_LIKE_GLIBC("Return_Code=%d", -1);
    // A percent sign followed by a space and a newline is no defined conversion, so the expected
    // text is simply whatever glibc makes of it.
    EXPECT_LIKE_GLIBC("%f% \n", 12.5);
    EXPECT_LIKE_GLIBC("%f%\n", 99.999999);
    // The value is 99.951171875, which six decimals round up to 99.951172.
    EXPECT_LIKE_GLIBC("%ld/%ld = %f% <= ", 2047L, 2048L, 2047.0 * 100 / 2048);
    EXPECT_LIKE_GLIBC("Read Add=%lX -> Data=%04X ", 0xFFFFFFFFUL, 0xABCD);
    EXPECT_LIKE_GLIBC("Memory Address=%lX ,data=%X  != File %s ,data=%X\n", 0x100000UL, 0x5A, "DD.TXT", 0xA5);
    EXPECT_LIKE_GLIBC("In Protect Mode, Don't load EMM386.EXE ...\n\r");
}

// "%0<digit>X" and "%0<digit>lX" take a shorter way through the engine; every width,
// values shorter and longer than it, and conversions just beside the short way.
TEST(DosPrintf, ZeroPaddedHexOfEveryWidth)
{
    // The last value has 15 digits, longer than every width tried; the cast for "%X" cuts it to
    // 89ABCDEF. A width is only a minimum: ABCDE under "%03X" must print all five digits.
    const unsigned long aulValue[] = {0, 1, 0xF, 0x10, 0xABC, 0xABCDE, 0x7FFFFFFF, 0xFFFFFFFF, 0x123456789ABCDEFUL};
    for (int nWidth = 1; nWidth <= 9; nWidth++) {
        std::string szInt = "<%0" + std::to_string(nWidth) + "X>", szLong = "<%0" + std::to_string(nWidth) + "lX>";
        for (unsigned long ul : aulValue) {
            EXPECT_LIKE_GLIBC(szInt.c_str(), (unsigned)ul);
            EXPECT_LIKE_GLIBC(szLong.c_str(), ul);
        }
    }
    // Each conversion differs from the plain form in one respect: no width, a doubled zero, lower
    // case, a minus that cancels the zero padding, a precision that does the same, or another
    // length modifier. With "h" the value 0x12345 shrinks to 2345.
    EXPECT_LIKE_GLIBC("%0X|%00X|%0x|%02x|%02lx|%-02X|%02.1X|%02llX|%02hX", 5u, 6u, 7u, 8u, 9UL, 10u, 11u, 12ULL,
                      0x12345u);
}

// A call's output is handed on in pieces: texts and fields across their borders.
TEST(DosPrintf, LongOutputsAcrossPieces)
{
    const std::string sz90(90, 'a');
    // The middle number is wider than any of the texts: a minus sign, 147 zeros and 42 make up its
    // 150 characters.
    EXPECT_LIKE_GLIBC("%s%02X%-100s|%0150d|%s", sz90.c_str(), 0xAB, "left", -42, sz90.c_str());
    EXPECT_LIKE_GLIBC("0123456789012345678901234567890123456789012345678901234567890123456789012345678%08lX%c",
                      0xFEEDUL, 'z');
    EXPECT_LIKE_GLIBC("%200.3f|%-90.2f|", 1.5, -2.25);
}

TEST(DosPrintf, IntegersFlagsWidthPrecision)
{
    // The smallest int is written as a subtraction because 2147483648 does not fit an int, and
    // negating it would pass a long to "%d".
    EXPECT_LIKE_GLIBC("[%d|%i|%u|%x|%X|%o]", -2147483647 - 1, 0, 4294967295u, 0xdeadbeef, 0xdeadbeef, 8);
    EXPECT_LIKE_GLIBC("[%5d|%-5d|%05d|%+d|% d|%+05d|%-+6d|% 05d]", 42, 42, -42, 42, 42, 42, 42, -7);
    // A precision switches zero padding off, so "%08.3d" of 5 gives five spaces and 005. Zero with
    // precision 0 has no digits at all: "%.0d" prints nothing and "%5.0d" five spaces.
    EXPECT_LIKE_GLIBC("[%.3d|%8.3d|%-8.3d|%08.3d|%.0d|%5.0d|%.0x]", 5, -5, 5, 5, 0, 0, 0);
    // Zero gets no 0x prefix, yet "%#.0o" still prints one 0. In "%#08x" the prefix counts toward
    // the width: 0x0000ff.
    EXPECT_LIKE_GLIBC("[%#x|%#X|%#o|%#o|%#.0o|%#x|%#08x]", 255, 255, 8, 0, 0, 0, 255);
    // A negative width taken from the arguments means left-justify in its absolute value, and a
    // negative precision counts as none given.
    EXPECT_LIKE_GLIBC("[%*d|%-*d|%*d|%.*d|%.*d]", 6, 1, 6, 1, -6, 1, 4, 7, -1, 7);
    EXPECT_LIKE_GLIBC("[%ld|%lu|%lX|%10ld|%-10lx]", -123456789L, 4000000000UL, 0xC0FFEEUL, -1L, 0xABCL);
    EXPECT_LIKE_GLIBC("[%lld|%llu|%llX]", -9223372036854775807LL - 1, 18446744073709551615ULL, 0x0123456789ABCDEFULL);
    // The short modifiers narrow the promoted int again: 70000 becomes 4464 as a short, 300
    // becomes 44 as a signed char and 0x1FF becomes ff.
    EXPECT_LIKE_GLIBC("[%hd|%hu|%hhd|%hhx|%zu]", 70000, 70000, 300, 0x1FF, (size_t)12345);
}

TEST(DosPrintf, CharsStringsAndStrayPercents)
{
    EXPECT_LIKE_GLIBC("[%c|%3c|%-3c|%%|%5%]", 'A', 'b', 'c');
    EXPECT_LIKE_GLIBC("[%s|%8s|%-8s|%.2s|%8.2s|%.0s|%s]", "abc", "abc", "abc", "abc", "abc", "abc", "");
    // C leaves a null string undefined. The reference is glibc's habit of printing (null), or
    // nothing when the precision is too small for the whole word.
    EXPECT_LIKE_GLIBC("[%s|%.3s|%10s]", (char *)nullptr, (char *)nullptr, (char *)nullptr);
    EXPECT_LIKE_GLIBC("100%, %-5k and %.2y more");
    EXPECT_LIKE_GLIBC("%");
    // The format ends inside a conversion. The return value is part of the compared string, so it
    // has to agree here as well as the text.
    EXPECT_LIKE_GLIBC("tail %");
    EXPECT_LIKE_GLIBC("%d%%%d", 1, 2);
}

TEST(DosPrintf, RealsKnownCases)
{
    EXPECT_LIKE_GLIBC("[%f|%f|%f|%f|%f]", 0.0, -0.0, 1.0, 100.0, 1.0 / 3);
    // Exact ties go to the even digit: 0.5 gives 0, 1.5 and 2.5 both give 2, and 0.25 gives 0.2.
    // 1.005 is no tie, as the nearest double lies just below it, so it prints 1.00.
    EXPECT_LIKE_GLIBC("[%.0f|%.0f|%.0f|%.0f|%.1f|%.2f]", 0.5, 1.5, 2.5, 3.5, 0.25, 1.005);
    EXPECT_LIKE_GLIBC("[%10.3f|%-10.3f|%010.3f|%+f|% f|%+010.2f]", 3.14159, 3.14159, -3.14159, 2.0, 2.0, -1.5);
    EXPECT_LIKE_GLIBC("[%#.0f|%.10f|%.20f|%.40f]", 7.0, 0.1, 0.1, 1e-30);
    // Rounding here carries through the nines into a new leading digit: 9.9999996 becomes
    // 10.000000.
    EXPECT_LIKE_GLIBC("[%f|%f|%.3f]", 9.9999996, 999999.9999999, 99.9995);
    EXPECT_LIKE_GLIBC("[%f|%.0f|%f]", 1e300, 1.7976931348623157e308, 4.9e-324);
    // Zero padding does not apply to infinities and NaNs, so "%06f" of infinity is padded with
    // spaces.
    EXPECT_LIKE_GLIBC("[%f|%F|%5f|%-6f|%f|%06f]", 1.0 / 0.0, -1.0 / 0.0, 0.0 / 0.0, 1.0 / 0.0, -(0.0 / 0.0), 1.0 / 0.0);
    EXPECT_LIKE_GLIBC("[%*.*f|%.*f]", 12, 4, 2.71828, -3, 2.71828);
}

// Exact conversion and rounding are easy to get almost right; random bit patterns and
// precisions find the cases a table would miss.
TEST(DosPrintf, RealsRandomBitPatterns)
{
    // The fixed seed makes each run try the same numbers, so a failure can be repeated.
    std::mt19937_64 rng(20261206);
    for (int i = 0; i < 20000; i++) {
        uint64_t qwBits = rng();
        int nExpField = 1023 + (int)(rng() % 120) - 60;    // mostly 1e-18 .. 1e18
        // The remainder stops at 2046, which keeps out the field value 2047 of infinities and
        // NaNs; 0 gives the subnormals.
        if (i % 10 == 0) nExpField = (int)(rng() % 2047);  // anywhere, subnormals too
        // Only the 11 exponent bits are replaced; the sign and the 52 fraction bits stay random.
        qwBits = (qwBits & ~(0x7FFULL << 52)) | ((uint64_t)nExpField << 52);
        double dfValue;
        memcpy(&dfValue, &qwBits, sizeof dfValue);
        int nPrecision = (int)(rng() % 24);
        std::string ours = Ours("%.*f", nPrecision, dfValue), glibc = Glibc("%.*f", nPrecision, dfValue);
        ASSERT_EQ(ours, glibc) << "bits " << std::hex << qwBits << " precision " << std::dec << nPrecision;
    }
    // ties and near-ties of the percentage the size check prints
    for (long a = 0; a <= 4096; a++) {
        // The quotient is exact in a double, so real ties occur: a = 128 gives 3.125, printed by
        // "%.2f" as 3.12, and a = 8 gives 0.1953125, printed by "%f" as 0.195312.
        double dfValue = (double)a * 100 / 4096;
        ASSERT_EQ(Ours("%f%", dfValue), Glibc("%f%", dfValue)) << a;
        ASSERT_EQ(Ours("%.2f", dfValue), Glibc("%.2f", dfValue)) << a;
    }
}

TEST(DosPrintf, TruncationAndReturnValue)
{
    char acBuf[8];
    va_list ap;
    // Refills the buffer with '#' before each call, so bytes the engine left alone can be told
    // from bytes it wrote.
    auto Call = [&](size_t nSize, const char *szFormat, ...) {
        va_start(ap, szFormat);
        memset(acBuf, '#', sizeof acBuf);
        int n = nFormatString(acBuf, nSize, szFormat, ap);
        va_end(ap);
        return n;
    };
    // The return value is the length of the full text, 10, although only seven characters and the
    // terminator fit.
    EXPECT_EQ(Call(sizeof acBuf, "%s", "0123456789"), 10);
    EXPECT_STREQ(acBuf, "0123456");
    EXPECT_EQ(Call(1, "%d", 12345), 5);
    EXPECT_EQ(acBuf[0], '\0');
    // With size 0 not even a terminator may be written, so the first '#' must survive.
    EXPECT_EQ(Call(0, "abc"), 3);
    EXPECT_EQ(acBuf[0], '#');
}

// ---- reading ----

struct stScanResult {
    int nReturn;
    unsigned long dwA, dwB;
    // Sized for "%15s": 15 characters and the terminator.
    char szS[16];
    bool operator==(const stScanResult &o) const
    {
        return nReturn == o.nReturn && dwA == o.dwA && dwB == o.dwB && strcmp(szS, o.szS) == 0;
    }
};

std::ostream &operator<<(std::ostream &os, const stScanResult &r)
{
    return os << r.nReturn << " " << std::hex << r.dwA << " " << r.dwB << " '" << r.szS << "'";
}

stScanResult ScanOurs(const char *szText, const char *szFormat, bool blString)
{
    // The fill values reveal stray writes: a field that was not converted must still hold 0x5555
    // or "-". ScanGlibc has to start from the same ones.
    stScanResult r = {0, 0x5555, 0x5555, "-"};
    auto Call = [&](const char *t, const char *f, ...) {
        va_list ap;
        va_start(ap, f);
        int n = nScanString(t, f, ap);
        va_end(ap);
        return n;
    };
    // The flag picks the pointer type that the second conversion writes through. Formats with a
    // single conversion leave the second pointer unused.
    r.nReturn = blString ? Call(szText, szFormat, &r.dwA, r.szS) : Call(szText, szFormat, &r.dwA, &r.dwB);
    return r;
}

stScanResult ScanGlibc(const char *szText, const char *szFormat, bool blString)
{
    stScanResult r = {0, 0x5555, 0x5555, "-"};
    r.nReturn = blString ? sscanf(szText, szFormat, &r.dwA, r.szS) : sscanf(szText, szFormat, &r.dwA, &r.dwB);
    return r;
}

TEST(DosScan, FieldsLikeGlibc)
{
    struct {
        const char *szText, *szFormat;
        bool blString;
    } astCase[] = {
        {"1f", "%lX", false},  // the hexadecimal argument reader
        {"1F", "%lX", false},          {"  12G4", "%lX", false},
        {"xyz", "%lX", false},         {"", "%lX", false},
        {"   ", "%lX", false},         {"0x1A", "%lx", false},
        {"FFFFFFFF", "%lX", false},    {"12 34", "%lu %lu", false},
        {"12,34", "%lu,%lu", false},   {"12;34", "%lu,%lu", false},
        {"-5 +6", "%ld %ld", false},   {"0x10 010", "%li %li", false},
        {"123456", "%3lu%lu", false},  {"7 skip 8", "%lu %*s %lu", false},
        {"50% 9", "%lu%% %lu", false}, {"42 word", "%lu %15s", true},
        {"42word", "%lu%3s", true},    {"9", "%lu %15s", true},
    };
    for (auto &c : astCase)
        EXPECT_EQ(ScanOurs(c.szText, c.szFormat, c.blString), ScanGlibc(c.szText, c.szFormat, c.blString))
            << "'" << c.szText << "' with " << c.szFormat;
}

TEST(DosScan, NumbersLikeTheCLibrary)
{
    const char *aszText[] = {"0", "  42", "\t-42abc", "+7", "x", "", "0x1fz", "0X", "017", "-0x10", "  - 5"};
    for (const char *s : aszText) {
        // Base 0 takes the base from the prefix, so "017" reads as 15 there, as 17 in base 10 and
        // as 23 in base 16.
        for (int nBase : {0, 10, 16}) {
            char *pHostEnd;
            const char *pOurEnd;
            unsigned long dwHost = strtoul(s, &pHostEnd, nBase);
            EXPECT_EQ(dwParseUnsigned(s, &pOurEnd, nBase), dwHost) << "'" << s << "' base " << nBase;
            // The end is compared as an offset from the start. Text without a number, such as "  -
            // 5", must give 0, not the position after the blanks.
            EXPECT_EQ(pOurEnd - s, pHostEnd - s) << "'" << s << "' base " << nBase;
        }
        EXPECT_EQ(lParseDecimal(s), atol(s)) << "'" << s << "'";
    }
    // no saturation: the value wraps like the machine word (32 bits on DOS, 64 here)
    EXPECT_EQ(lParseDecimal("18446744073709551617"), 1L);
    // Minus (2^64 - 1) is 1 modulo 2^64.
    EXPECT_EQ(lParseDecimal("-18446744073709551615"), 1L);

    const char *aszReal[] = {"0",
                             "1.5",
                             "  -2.25",
                             "100",
                             "3.14159",
                             "0.1",
                             "1e3",
                             "2.5E-3",
                             "1e",
                             "7.e2",
                             ".5",
                             "-.125x",
                             "99.9999",
                             "123456789012345678",
                             "0.000000123",
                             "1e22",
                             "+4",
                             "abc",
                             "-",
                             "1.7976931348623157e308",
                             "12345678901234567890123",
                             "inf",
                             "-INF",
                             "Infinity",
                             "infinit"};
    for (const char *s : aszReal) {
        char *pHostEnd;
        const char *pOurEnd;
        double dfHost = strtod(s, &pHostEnd);
        EXPECT_EQ(dfParseReal(s, &pOurEnd), dfHost) << "'" << s << "'";
        // An unfinished tail is given back: "1e" ends after the 1 and "infinit" after "inf".
        EXPECT_EQ(pOurEnd - s, pHostEnd - s) << "'" << s << "'";
    }
    // "nan" is no number to compare with: it must not read as 0
    for (const char *s : {"nan", "NaN", "-nan", "nan(123)", "nanx", "nan("}) {
        char *pHostEnd;
        const char *pOurEnd;
        strtod(s, &pHostEnd);
        EXPECT_TRUE(std::isnan(dfParseReal(s, &pOurEnd))) << "'" << s << "'";
        EXPECT_EQ(pOurEnd - s, pHostEnd - s) << "'" << s << "'";
    }
}

TEST(DosCalendar, SecondsAndCtimeText)
{
    struct {
        int y, mo, d, h, mi, s;
    } astCase[] = {
        {1970, 1, 1, 0, 0, 0},      {1999, 12, 31, 23, 59, 59}, {2000, 2, 29, 12, 0, 0}, {2000, 3, 1, 0, 0, 1},
        {2024, 2, 29, 8, 5, 9},     {2026, 12, 6, 10, 0, 0},    {2038, 1, 19, 3, 14, 8}, {2100, 3, 1, 0, 0, 0},
        {2105, 12, 31, 23, 59, 59}, {1980, 1, 1, 0, 0, 0},      {2023, 3, 1, 1, 1, 1},
    };
    for (auto &c : astCase) {
        struct tm stTm = {};
        // struct tm counts years from 1900 and months from 0, while dwSecondsSince1970 takes both
        // as written.
        stTm.tm_year = c.y - 1900;
        stTm.tm_mon = c.mo - 1;
        stTm.tm_mday = c.d;
        stTm.tm_hour = c.h;
        stTm.tm_min = c.mi;
        stTm.tm_sec = c.s;
        // timegm reads the fields as UTC, so the host's time zone has no influence.
        time_t t = timegm(&stTm);
        uint32_t dwOurs = dwSecondsSince1970(c.y, c.mo, c.d, c.h, c.mi, c.s);
        // Both sides are widened first, so a time that did not fit 32 bits would show as a
        // difference. 2038-01-19 03:14:08 is 2^31, one past the signed range.
        EXPECT_EQ((long long)dwOurs, (long long)t) << c.y << "-" << c.mo << "-" << c.d;

        char szHost[64], szOurs[32];
        // The day is padded with a zero, as in "Dec 06", where the standard ctime pads with a
        // space.
        strftime(szHost, sizeof szHost, "%a %b %d %H:%M:%S %Y\n", gmtime(&t));
        RZK_DATETIME stOurs;
        vSplitSeconds(dwOurs, &stOurs);
        vFormatCtime(&stOurs, szOurs);
        EXPECT_STREQ(szOurs, szHost);
    }
}

}  // namespace
