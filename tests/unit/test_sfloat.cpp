// The "/CPS" percentage in integers (src/sfloat.cpp) against the x87 expression it
// replaces, evaluated by the host's x87 (long double is the 80-bit format here): the
// ratio, the percentage, the limit as printed and the verdict, bit for bit, over millions
// of random and edge pairs of 32-bit totals and limits of every kind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "sfloat.h"

static_assert(sizeof(long double) > sizeof(double), "the reference needs the x87 extended format");

namespace {

uint32_t bits_of(float f)
{
    uint32_t d;
    std::memcpy(&d, &f, sizeof d);
    return d;
}

uint64_t bits_of(double f)
{
    uint64_t q;
    std::memcpy(&q, &f, sizeof q);
    return q;
}

float float_of(uint32_t d)
{
    float f;
    std::memcpy(&f, &d, sizeof f);
    return f;
}

// What the program computed on the coprocessor: ratio, percentage, verdict.
struct Reference {
    uint32_t dwRatio;
    uint64_t qwPercent;
    bool blPass;
};

Reference reference(uint32_t dwDiff, uint32_t dwMax, float fLimit)
{
    volatile long double ldDiff = dwDiff, ldMax = dwMax;  // no folding at compile time
    float fSizePercent = (float)(ldDiff / ldMax);
    long double ldPercent = (long double)fSizePercent * 100.0L;
    return {bits_of(fSizePercent), bits_of((double)ldPercent), ldPercent <= (long double)fLimit};
}

// Limits around the percentage (equal, one step either side) and of every other kind.
std::vector<uint32_t> limits_for(const Reference &ref, uint32_t dwRandom)
{
    double dfPercent;
    std::memcpy(&dfPercent, &ref.qwPercent, sizeof dfPercent);
    float fPercent = (float)dfPercent;
    uint32_t dwNear = bits_of(fPercent);
    return {dwNear,
            dwNear + 1,
            dwNear - 1,
            bits_of((float)(dfPercent * (1 + 0x1p-30))),
            dwRandom,
            dwRandom | 0x80000000u,
            0x7FC00000u,
            0xFFC00000u,
            0x7F800000u,
            0xFF800000u,
            0,
            0x80000000u,
            0x41200000u /* 10 */,
            0x42C80000u /* 100 */,
            1u};
}

void expect_like_x87(uint32_t dwDiff, uint32_t dwMax, uint32_t dwRandomLimit)
{
    Reference ref = reference(dwDiff, dwMax, 0.0f);
    uint32_t dwRatio = dwSingleRatio(dwDiff, dwMax);
    ASSERT_EQ(dwRatio, ref.dwRatio) << dwDiff << "/" << dwMax;
    uint64_t qwPercent = qwDoubleTimes100(dwRatio);
    ASSERT_EQ(qwPercent, ref.qwPercent) << dwDiff << "/" << dwMax;
    for (uint32_t dwLimit : limits_for(ref, dwRandomLimit)) {
        float fLimit = float_of(dwLimit);
        ASSERT_EQ(blDoubleNotAbove(qwPercent, qwDoubleOfSingle(dwLimit)), reference(dwDiff, dwMax, fLimit).blPass)
            << dwDiff << "/" << dwMax << " limit " << std::hexfloat << fLimit;
    }
}

TEST(SoftPercent, EdgePairsGiveTheX87Results)
{
    const uint32_t adwEdge[] = {1,         2,          3,           5,           7,           10,
                                100,       1023,       1024,        1025,        0xFFFFFF,    0x1000000,
                                0x1000001, 0x7FFFFFFF, 0x80000000u, 0x80000001u, 0xFFFFFFFEu, 0xFFFFFFFFu,
                                524288,    4194304,    3670016,     2147483648u, 0xAAAAAAAAu, 0x55555555u};
    for (uint32_t dwMax : adwEdge)
        for (uint32_t dwDiff : adwEdge)
            if (dwDiff <= dwMax) expect_like_x87(dwDiff, dwMax, dwDiff ^ dwMax);
    for (uint32_t dwMax : adwEdge) expect_like_x87(0, dwMax, 0x3F800000u);
    for (uint32_t dwMax : adwEdge)
        for (uint32_t dwSmaller : adwEdge)  // a difference one KB off a larger total
            if (dwSmaller < dwMax) {
                expect_like_x87(dwMax - dwSmaller, dwMax, dwSmaller);
                expect_like_x87(dwSmaller - (dwSmaller > 0), dwMax, dwMax);
            }
}

TEST(SoftPercent, RandomPairsGiveTheX87Results)
{
    std::mt19937 rng(11);
    for (int i = 0; i < 3000000; i++) {
        uint32_t a = rng(), b = rng();
        switch (i % 4) {
        case 1: a >>= rng() % 32; break;             // every ratio magnitude
        case 2: a = b - (a >> (rng() % 32)); break;  // nearly the whole total
        case 3:
            b >>= rng() % 31;
            a %= b + 1;
            break;  // small totals
        default: break;
        }
        uint32_t dwMax = a > b ? a : b, dwDiff = a > b ? b : a;
        if (dwMax == 0) continue;
        expect_like_x87(dwDiff, dwMax, rng());
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST(SoftPercent, SinglesWidenAsTheX87WidensThem)
{
    std::mt19937 rng(5);
    auto expect_widened = [](uint32_t dw) {
        double df = (double)float_of(dw);
        if (std::isnan(df))  // the payload too: printf shows the sign of a NaN
            EXPECT_EQ(qwDoubleOfSingle(dw) >> 51, bits_of(df) >> 51) << std::hex << dw;
        else
            EXPECT_EQ(qwDoubleOfSingle(dw), bits_of(df)) << std::hex << dw;
    };
    for (int i = 0; i < 1000000; i++) expect_widened(rng());
    for (uint32_t dw : {0u, 0x80000000u, 1u, 0x807FFFFFu, 0x7F7FFFFFu, 0x7F800000u, 0xFF800000u, 0x7FC00000u,
                        0xFFC00000u, 0x7F800001u})
        expect_widened(dw);
}

}  // namespace
