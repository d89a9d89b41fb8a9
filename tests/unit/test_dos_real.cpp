// The DOS runtime's reals in integers (qwParseReal, qwRoundBinary, dwSingleOfDouble)
// held against glibc's strtod and the host's float conversion: every form a user can
// type, the edges of the formats, and many random numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "platform/dos/format.h"

namespace {

uint64_t bits_of(double d)
{
    uint64_t q;
    std::memcpy(&q, &d, sizeof q);
    return q;
}

uint32_t bits_of(float f)
{
    uint32_t d;
    std::memcpy(&d, &f, sizeof d);
    return d;
}

double double_of(uint64_t q)
{
    double d;
    std::memcpy(&d, &q, sizeof d);
    return d;
}

// Our bits and end against strtod's, NaN payloads aside (both are quiet NaNs of the sign).
void expect_like_strtod(const std::string &s)
{
    char *pHostEnd;
    const char *pOurEnd;
    uint64_t qwHost = bits_of(std::strtod(s.c_str(), &pHostEnd));
    uint64_t qwOurs = qwParseReal(s.c_str(), &pOurEnd);
    if (std::isnan(double_of(qwHost))) {
        EXPECT_TRUE(std::isnan(double_of(qwOurs))) << "'" << s << "'";
        EXPECT_EQ(qwOurs >> 63, qwHost >> 63) << "'" << s << "'";
    } else {
        EXPECT_EQ(qwOurs, qwHost) << "'" << s << "' ours " << double_of(qwOurs) << " host " << double_of(qwHost);
    }
    EXPECT_EQ(pOurEnd - s.c_str(), pHostEnd - s.c_str()) << "'" << s << "'";
}

TEST(DosReal, FormsAUserTypes)
{
    const char *aszCase[] = {
        // decimal and exponent
        "0",
        "10",
        "10.0",
        "12.5",
        "  7",
        "+4",
        "-2.25",
        "1e1",
        "1E+1",
        "2.5e-3",
        "1e",
        "1e+",
        "7.e2",
        ".5",
        "5.",
        ".",
        "-.125x",
        "0.1",
        "0.3",
        "99.9999",
        "3.4028235e38",
        "3.4028236e38",
        "1e39",
        "1e-46",
        "1.4e-45",
        "7e-46",
        "123456789012345678",
        "12345678901234567890123",
        "1.7976931348623157e308",
        "1.7976931348623159e308",
        "2.2250738585072011e-308",
        "4.9406564584124654e-324",
        "2.4703282292062327e-324",
        "2.4703282292062328e-324",
        "1e-400",
        "1e400",
        "1e99999999999",
        "1e-99999999999",
        "0e999999",
        "000012.5000",
        "0.000000000000000000000000000000000000000000001",
        "9007199254740993",
        "9007199254740992.5",
        "2.0000000000000001",
        "1.00000000000000011102230246251565404236316680908203125",
        "1.000000000000000111022302462515654042363166809082031250000000001",
        // hexadecimal
        "0x10",
        "0X10",
        "0x1p4",
        "0x1P-2",
        "0x.8p1",
        "0x1.8",
        "0x1.",
        "0x",
        "0xg",
        "0x.p1",
        "-0x10",
        "0x1p",
        "0x1p+",
        "0xffffffffffffffffffff",
        "0x1.fffffffffffffp1023",
        "0x1.fffffffffffff8p1023",
        "0x1p-1074",
        "0x1p-1075",
        "0x1.0000000000001p-1075",
        "0x1.00000000000008p0",
        "0x1.00000000000018p0",
        "0x1.000000000000080000001p0",
        "0x0000000000000000000001p0",
        "0x1p99999",
        "0x1p-99999",
        "0x10.8.1",
        // words and junk
        "inf",
        "-INF",
        "Infinity",
        "infinit",
        "nan",
        "NaN",
        "-nan",
        "nan(123)",
        "nanx",
        "nan(",
        "abc",
        "-",
        "",
        " ",
        "+",
        "e5",
        "--1",
        "1..2",
        "1.2.3",
        "1,5",
    };
    for (const char *s : aszCase) expect_like_strtod(s);
}

TEST(DosReal, RandomNumbersReadAsTheHostReadsThem)
{
    std::mt19937_64 rng(20261221);
    char acText[128];
    for (int i = 0; i < 200000; i++) {
        double d = double_of(rng());
        if (!std::isfinite(d)) continue;
        // the shortest text, then texts with too few or too many digits
        static const int anDigits[] = {17, 9, 3, 25, 40};
        std::snprintf(acText, sizeof acText, "%.*e", anDigits[i % 5], d);
        expect_like_strtod(acText);
        std::snprintf(acText, sizeof acText, "%a", d);
        expect_like_strtod(acText);
        if (i % 4 == 0) {
            // a number near a halfway point between two doubles: its exact decimal text
            uint64_t q = bits_of(std::fabs(d));
            double lo = double_of(q), hi = std::nextafter(lo, INFINITY);
            if (std::isfinite(hi)) {
                long double mid = ((long double)lo + (long double)hi) / 2;
                std::snprintf(acText, sizeof acText, "%.40Le", mid);
                expect_like_strtod(acText);
            }
        }
    }
    for (int i = 0; i < 20000; i++) {
        // plain decimals of the kind typed as limits
        std::snprintf(acText, sizeof acText, "%u.%0*u", unsigned(rng() % 1000), int(rng() % 9 + 1),
                      unsigned(rng() % 1000000000));
        expect_like_strtod(acText);
    }
}

TEST(DosReal, LongTextsAndHalfwayPointsOfSubnormals)
{
    // the exact value of the halfway point above the smallest subnormal (767 digits of it),
    // then one digit more and less
    char acHalf[1200];
    std::snprintf(acHalf, sizeof acHalf, "%.1100Le", 0x1p-1075L);
    expect_like_strtod(acHalf);
    std::string s = acHalf;
    size_t e = s.find('e');
    expect_like_strtod(s.substr(0, e) + "1" + s.substr(e));
    std::snprintf(acHalf, sizeof acHalf, "%.1100Le", 0x1.8p-1074L);
    expect_like_strtod(acHalf);
    expect_like_strtod(std::string(2000, '9'));
    expect_like_strtod("0." + std::string(1000, '0') + "1");
    expect_like_strtod(std::string(900, '1') + "e-1000");
}

TEST(DosReal, SingleOfDoubleRoundsAsTheHost)
{
    std::mt19937_64 rng(7);
    auto expect_single = [](uint64_t q) {
        double d = double_of(q);
        uint32_t dwHost = bits_of((float)d);
        EXPECT_EQ(dwSingleOfDouble(q), dwHost) << std::hexfloat << d;
    };
    for (int i = 0; i < 1000000; i++) {
        uint64_t q = rng();
        expect_single(q);
        // exponents near the float range, mantissas near a halfway point
        uint64_t qwNear = (q & 0x800FFFFFE0000000ull) | (uint64_t)(0x380 - 40 + (q >> 20) % 200) << 52;
        expect_single(qwNear);
        expect_single(qwNear | 0x10000000ull);
        expect_single(qwNear | 0x10000000ull | (q & 1));
    }
    for (uint64_t q : {0ull, 0x8000000000000000ull, 0x7FF0000000000000ull, 0xFFF0000000000000ull, 0x7FF8000000000000ull,
                       0x7FF0000000000001ull, 0x47EFFFFFEFFFFFFFull, 0x47EFFFFFF0000000ull, 0x36A0000000000000ull,
                       0x3690000000000000ull, 0x3690000000000001ull, 1ull})
        expect_single(q);
}

}  // namespace
