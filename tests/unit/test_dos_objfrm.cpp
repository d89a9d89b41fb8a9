// The DOS memory primitives' own asm (GS = 0, 32-bit offsets), run on the x86-64 host
// over memory mapped at fixed addresses below 4 GB: element widths, out-parameters,
// empty ranges, overlap and a run that ends at FFFFFFFFh.
#if RZK_DOS_FRM_HOST

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <stdint.h>
#include <string.h>

// The macro makes the header's class arrive under the name obj_FRM_DOS, so to the compiler and
// linker it is a different type from anything called obj_FRM. The #undef straight after the
// include ends the renaming before the tests begin. The tests then call its methods with plain
// 32-bit addresses and look at the same bytes through host pointers, so what the primitives did is
// judged without relying on the primitives themselves.
#define obj_FRM obj_FRM_DOS
#include "objfrm.h"
#undef obj_FRM

namespace {

// Both stretches start on a page boundary, which a mapping at a fixed address needs.
const uint32_t LOW = 0x40000000;  // an ordinary stretch of memory
// TOP + SPAN is exactly 4 GB and wraps to 0 in 32 bits. Sums that pass through it still come out
// right: TOP + SPAN - 0x40 is FFFFFFC0h.
const uint32_t TOP = 0xFFFF0000;  // the last 64 KB below 4 GB
const uint32_t SPAN = 0x10000;

// The two stretches are mapped once for the whole suite and refilled with EEh before each test. A
// byte that still reads EEh therefore counts as untouched, which is how the tests notice writes
// outside a range; test data next to such a check must not be EEh itself.
class DosPrimitives : public ::testing::Test {
protected:
    // MAP_FIXED_NOREPLACE makes the call fail when something already lies at the address, where
    // plain MAP_FIXED would silently replace it. Comparing the result with the wanted address
    // covers both a failed call and a mapping placed elsewhere.
    static bool blMap(uint32_t dwAt)
    {
        void *p = mmap((void *)(uintptr_t)dwAt, SPAN, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        return p == (void *)(uintptr_t)dwAt;
    }
    static void SetUpTestSuite() { blMapped = blMap(LOW) && blMap(TOP); }
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running at all; without the mappings the
        // first access would fault and end the whole test program.
        if (!blMapped) GTEST_SKIP() << "cannot map memory below 4 GB here";
        memset(pb(LOW), 0xEE, SPAN);
        memset(pb(TOP), 0xEE, SPAN);
    }
    // The cast through uintptr_t widens without a sign, so FFFF0000h stays just below 4 GB in a
    // 64-bit pointer. Offsets added inside the parentheses wrap at 32 bits; an index applied to
    // the result does not.
    static uint8_t *pb(uint32_t dwAddress) { return (uint8_t *)(uintptr_t)dwAddress; }
    // Static because GoogleTest builds a new fixture object for each test, while the mapping is
    // made only once.
    static bool blMapped;
    obj_FRM_DOS FRM;
};
bool DosPrimitives::blMapped;

TEST_F(DosPrimitives, SingleAccessesAreLittleEndianAtAnyAlignment)
{
    const uint8_t abBytes[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    memcpy(pb(LOW + 1), abBytes, sizeof abBytes);
    // With 11h stored at LOW + 1, the word there is 2211h, and the double word at LOW + 3 takes
    // 33h 44h 55h 66h, lowest byte first, giving 66554433h.
    EXPECT_EQ(FRM.bPeek(LOW + 2), 0x22);
    EXPECT_EQ(FRM.wPeek(LOW + 1), 0x2211);
    EXPECT_EQ(FRM.dwPeek(LOW + 3), 0x66554433u);
    FRM.PokeW(LOW + 0x11, 0xA1B2);
    FRM.PokeDW(LOW + 0x23, 0xC1D2E3F4);
    FRM.PokeB(LOW + 0x30, 0x5A);
    // The EEh at either end of each array is the neighbouring fill byte, so one memcmp checks the
    // value, its byte order and that nothing beside it was written.
    const uint8_t abW[] = {0xEE, 0xB2, 0xA1, 0xEE}, abDW[] = {0xEE, 0xF4, 0xE3, 0xD2, 0xC1, 0xEE};
    EXPECT_EQ(memcmp(pb(LOW + 0x10), abW, sizeof abW), 0);
    EXPECT_EQ(memcmp(pb(LOW + 0x22), abDW, sizeof abDW), 0);
    EXPECT_EQ(pb(LOW + 0x30)[0], 0x5A);
    // a block read out into the program's own bytes: the count's bytes, none beyond
    uint8_t abOut[8];
    memset(abOut, 0, sizeof abOut);
    FRM.ReadBlockB(LOW + 1, abOut + 1, 6);
    const uint8_t abOutWant[] = {0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0};
    EXPECT_EQ(memcmp(abOut, abOutWant, sizeof abOut), 0);
    FRM.ReadBlockB(LOW + 0x30, abOut, 0);
    EXPECT_EQ(abOut[0], 0);
    // The double word fills the last four bytes below 4 GB as 04 03 02 01, so the word at
    // FFFFFFFEh reads 02 01, which is 0102h.
    FRM.PokeDW(0xFFFFFFFC, 0x01020304);
    EXPECT_EQ(FRM.dwPeek(0xFFFFFFFC), 0x01020304u);
    EXPECT_EQ(FRM.wPeek(0xFFFFFFFE), 0x0102);
}

TEST_F(DosPrimitives, FillsWriteExactlyTheirRange)
{
    // {width, offset, elements, one element as bytes in memory}
    struct {
        // abUnit holds the element as it lies in memory, lowest byte first: 5AA5C33Ch becomes 3C
        // C3 A5 5A. For width 8 the low double word is passed first and also lies first. The
        // offsets are far enough apart that no case disturbs the guard bytes of another.
        int nWidth;
        uint32_t dwOffset, dwCount;
        uint8_t abUnit[8];
    } astCase[] = {
        {1, 0x101, 5, {0x5A}},
        {2, 0x203, 3, {0xA5, 0x5A}},
        {4, 0x301, 4, {0x3C, 0xC3, 0xA5, 0x5A}},
        {8, 0x405, 2, {0x3C, 0xC3, 0xA5, 0x5A, 0x67, 0x45, 0x23, 0x01}},
        {1, 0x500, 0, {}},
        {2, 0x580, 0, {}},
        {4, 0x600, 0, {}},
        {8, 0x700, 0, {}},
    };
    for (auto &c : astCase) {
        uint32_t a = LOW + c.dwOffset;
        switch (c.nWidth) {
        case 1: FRM.FillB(a, 0x5A, c.dwCount); break;
        case 2: FRM.FillW(a, 0x5AA5, c.dwCount); break;
        case 4: FRM.FillDW(a, 0x5AA5C33C, c.dwCount); break;
        case 8: FRM.FillQW(a, 0x5AA5C33C, 0x01234567, c.dwCount); break;
        }
        uint32_t dwBytes = c.dwCount * c.nWidth;
        EXPECT_EQ(pb(a)[-1], 0xEE) << "width " << c.nWidth << ": byte before";
        for (uint32_t i = 0; i < dwBytes; i++)
            ASSERT_EQ(pb(a)[i], c.abUnit[i % c.nWidth]) << "width " << c.nWidth << " byte " << i;
        // With a count of 0, dwBytes is 0 and this looks at the start address itself, so an empty
        // fill that wrote even one element would show here.
        EXPECT_EQ(pb(a)[dwBytes], 0xEE) << "width " << c.nWidth << ": byte after";
    }
}

// The fills' write-and-read-back: each item of its width written, the value read back
// reported in order, nothing around the items touched.
TEST_F(DosPrimitives, FillReadBackReportsEachItemAsReadBack)
{
    for (int nWidth : {1, 2, 4}) {
        for (unsigned nCount : {1u, 5u, 32u}) {
            SCOPED_TRACE(std::to_string(nWidth) + "/" + std::to_string(nCount));
            memset(pb(LOW), 0xEE, 0x200);
            // One entry more than the largest count, so that the entry after the last reported
            // value can be checked for being left alone.
            uint32_t adwRead[33];
            memset(adwRead, 0x77, sizeof adwRead);
            // The value is cut to the item's width: EFh, CDEFh or all of 89ABCDEFh. Width 4 has
            // its own branch because shifting a 32-bit one by 32 bits is undefined.
            const uint32_t dwData = 0x89ABCDEF & (nWidth == 4 ? 0xFFFFFFFFu : (1u << (8 * nWidth)) - 1);
            FRM.FillReadBack(LOW + 3, nWidth, dwData, adwRead, nCount);
            for (unsigned i = 0; i < nCount; i++) {
                EXPECT_EQ(adwRead[i], dwData) << i;
                // Cleared first because only nWidth bytes are copied in; on a little-endian host
                // these are the low ones, so the cell compares directly with dwData.
                uint32_t dwCell = 0;
                memcpy(&dwCell, pb(LOW + 3 + i * nWidth), nWidth);
                EXPECT_EQ(dwCell, dwData) << i;
            }
            EXPECT_EQ(adwRead[nCount], 0x77777777u);
            EXPECT_EQ(pb(LOW + 2)[0], 0xEE);
            EXPECT_EQ(pb(LOW + 3 + nCount * nWidth)[0], 0xEE);
        }
    }
}

TEST_F(DosPrimitives, CopiesGoUpwardsWithoutOverlapHandling)
{
    for (int i = 0; i < 8; i++) pb(LOW)[i] = (uint8_t)(0x10 + i);
    // Arguments are source, target, count. Each byte must be stored before the next is read: 10h
    // goes to LOW + 1, is read from there and goes on to LOW + 2, until nine bytes hold 10h. A
    // copy that moved several bytes at a time, or ran backwards, would fail here.
    FRM.CopyBlockB(LOW, LOW + 1, 8);  // upwards overlap: the first byte repeats
    for (int i = 0; i < 9; i++) EXPECT_EQ(pb(LOW)[i], 0x10) << i;
    for (int i = 0; i < 8; i++) pb(LOW + 0x100)[i] = (uint8_t)(0x20 + i);
    FRM.CopyBlockB(LOW + 0x101, LOW + 0x100, 7);  // downwards overlap copies correctly
    for (int i = 0; i < 7; i++) EXPECT_EQ(pb(LOW + 0x100)[i], 0x21 + i) << i;
    for (int i = 0; i < 16; i++) pb(LOW + 0x201)[i] = (uint8_t)(0x30 + i);
    FRM.CopyBlockDW(LOW + 0x201, LOW + 0x302, 4);
    EXPECT_EQ(memcmp(pb(LOW + 0x201), pb(LOW + 0x302), 16), 0);
    EXPECT_EQ(pb(LOW + 0x302)[16], 0xEE);
    FRM.CopyBlockB(LOW + 0x201, LOW + 0x400, 0);
    FRM.CopyBlockDW(LOW + 0x201, LOW + 0x400, 0);
    EXPECT_EQ(pb(LOW + 0x400)[0], 0xEE);
}

TEST_F(DosPrimitives, BlockComparesReportTheTargetAddressAndBothValues)
{
    // Steps of 5 give 32 different byte values, so a value reported from the wrong place cannot
    // match by chance.
    for (int i = 0; i < 32; i++) pb(LOW)[i] = pb(LOW + 0x101)[i] = (uint8_t)(i * 5);
    uint32_t dwPos = 0x77, dwS = 0x77, dwT = 0x77;
    uint8_t bS = 0x77, bT = 0x77;
    EXPECT_EQ(FRM.blCompareBlockB(LOW, LOW + 0x101, 32, &dwPos, &bS, &bT), TRUE);
    EXPECT_EQ(FRM.blCompareBlockDW(LOW, LOW + 0x101, 8, &dwPos, &dwS, &dwT), TRUE);
    EXPECT_EQ(FRM.blCompareBlockB(LOW, LOW + 0x200, 0, &dwPos, &bS, &bT), TRUE);
    // When the blocks are equal, or empty, the out-parameters keep what the caller had in them.
    EXPECT_TRUE(dwPos == 0x77 && dwS == 0x77 && dwT == 0x77 && bS == 0x77 && bT == 0x77);

    pb(LOW + 0x101)[2] = 0xFF;
    EXPECT_EQ(FRM.blCompareBlockB(LOW, LOW + 0x101, 32, &dwPos, &bS, &bT), FALSE);
    EXPECT_EQ(dwPos, LOW + 0x103);
    EXPECT_EQ(bS, 10);
    EXPECT_EQ(bT, 0xFF);
    // The first difference is undone before the next is made; left in place, it would stop the
    // double word compare at element 0.
    pb(LOW + 0x101)[2] = 10;
    pb(LOW + 0x101)[13] = 0;
    EXPECT_EQ(FRM.blCompareBlockDW(LOW, LOW + 0x101, 8, &dwPos, &dwS, &dwT), FALSE);
    // Byte 13 lies in the double word that starts at byte 12, and the start of the element is
    // reported. The source bytes there are 60, 65, 70 and 75, or 3C 41 46 4B, hence 4B46413Ch
    // against 4B46003Ch.
    EXPECT_EQ(dwPos, LOW + 0x101 + 12);
    EXPECT_EQ(dwS, 0x4B46413Cu);
    EXPECT_EQ(dwT, 0x4B46003Cu);
}

TEST_F(DosPrimitives, PatternComparesStopAtTheFirstDifference)
{
    // {width, elements, element that differs (-1: none)}
    struct {
        int nWidth;
        uint32_t dwCount;
        int nDiff;
    } astCase[] = {
        {1, 16, -1}, {1, 16, 0}, {1, 16, 15}, {2, 8, 1},  {2, 8, -1}, {4, 6, 5},  {4, 6, -1},
        {8, 4, 2},   {8, 4, -1}, {1, 0, -1},  {2, 0, -1}, {4, 0, -1}, {8, 0, -1},
    };
    for (auto &c : astCase) {
        uint32_t a = LOW + 0x1001;  // odd: no access is aligned
        // 16 quad words are 128 bytes, more than the longest run of 32 bytes, so the damaged byte
        // is the only one that differs.
        FRM.FillQW(a, 0xA5A5A5A5, 0xA5A5A5A5, 16);
        if (c.nDiff >= 0) pb(a)[c.nDiff * c.nWidth + c.nWidth - 1] = 0x00;  // the element's top byte
        // All three widths of value start at 77h, because dwGot is taken from whichever one the
        // case uses and must still be 77h when nothing differed.
        uint32_t dwPos = 0x77, dwVal = 0x77;
        uint16_t wVal = 0x77;
        uint8_t bVal = 0x77;
        Boolean blEqual = FALSE;
        uint32_t dwGot = 0;
        switch (c.nWidth) {
        case 1:
            blEqual = FRM.blComparePatternB(a, c.dwCount, 0xA5, &dwPos, &bVal);
            dwGot = bVal;
            break;
        case 2:
            blEqual = FRM.blComparePatternW(a, c.dwCount, 0xA5A5, &dwPos, &wVal);
            dwGot = wVal;
            break;
        case 4:
            blEqual = FRM.blComparePatternDW(a, c.dwCount, 0xA5A5A5A5, &dwPos, &dwVal);
            dwGot = dwVal;
            break;
        case 8:
            blEqual = FRM.blComparePatternQW(a, c.dwCount, 0xA5A5A5A5, 0xA5A5A5A5, &dwPos, &dwVal);
            dwGot = dwVal;
            break;
        }
        if (c.nDiff < 0) {
            EXPECT_EQ(blEqual, TRUE) << c.nWidth << "/" << c.dwCount;
            EXPECT_EQ(dwPos, 0x77u);
            EXPECT_EQ(dwGot, 0x77u);
            continue;
        }
        EXPECT_EQ(blEqual, FALSE) << c.nWidth << "/" << c.nDiff;
        // a quad word reports the double word that differs: its high half here
        uint32_t dwWantPos = a + c.nDiff * c.nWidth + (c.nWidth == 8 ? 4 : 0);
        // Only the top byte was cleared, so a word reads 00A5h and a double word 00A5A5A5h. For
        // element 2 of width 8, byte 23 is cleared and the report is a + 20, the upper half of the
        // quad word at a + 16.
        uint32_t dwWantVal = c.nWidth == 1 ? 0x00 : c.nWidth == 2 ? 0x00A5 : 0x00A5A5A5;
        EXPECT_EQ(dwPos, dwWantPos) << c.nWidth << "/" << c.nDiff;
        EXPECT_EQ(dwGot, dwWantVal) << c.nWidth << "/" << c.nDiff;
    }
}

// The loops go 8 (the double word copy and compare) or 32 elements an iteration after the
// run's first (count mod 8 or 32): every count around a multiple of 8 and of 32 and a
// difference at every place of the body report the same as one element at a time would.
TEST_F(DosPrimitives, UnrolledRunsReportEveryPlaceOfTheirBody)
{
    const uint32_t dwSrc = LOW + 0x2001, dwTar = LOW + 0x6003;  // unaligned, like most runs
    for (int nWidth : {1, 2, 4}) {
        for (uint32_t dwCount : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 32u, 33u, 40u, 43u, 64u, 65u}) {
            uint32_t dwBytes = dwCount * nWidth;
            for (int nDiff = -1; nDiff < (int)dwCount; nDiff++) {
                // 300h bytes cover the longest run, 65 double words or 260 bytes, with a guard
                // byte on each side. Refilling both areas each time removes the difference of the
                // previous round.
                memset(pb(dwSrc - 1), 0xEE, 0x300);
                memset(pb(dwTar - 1), 0xEE, 0x300);
                // Each element becomes 40h, 4140h or 43424140h by width, which is dwPat cut to
                // that width, so one buffer serves both the block and the pattern compares.
                for (uint32_t i = 0; i < dwBytes; i++) pb(dwSrc)[i] = (uint8_t)(0x40 + i % nWidth);
                // the copy: exactly the run, nothing around it
                if (nWidth == 1)
                    FRM.CopyBlockB(dwSrc, dwTar, dwCount);
                else if (nWidth == 4)
                    FRM.CopyBlockDW(dwSrc, dwTar, dwCount);
                if (nWidth != 2) {
                    ASSERT_EQ(memcmp(pb(dwSrc), pb(dwTar), dwBytes), 0) << nWidth << "/" << dwCount;
                    ASSERT_EQ(pb(dwTar)[-1], 0xEE);
                    ASSERT_EQ(pb(dwTar)[dwBytes], 0xEE);
                } else {
                    // No word copy is tested here, so the target is simply prepared with memcpy.
                    memcpy(pb(dwTar), pb(dwSrc), dwBytes);
                }
                if (nDiff >= 0) {
                    // The source is changed only after the copy, so the target keeps the plain
                    // pattern and the two differ in exactly one element of the run.
                    pb(dwSrc)[nDiff * nWidth] ^= 0x10;  // the element's low byte
                    pb(dwSrc)[dwBytes] = 0x11;          // past the run: never seen
                }
                uint32_t dwPos = 0x77, dwS = 0x77, dwT = 0x77, dwPat = 0x43424140, dwWant = 0;
                Boolean blEqual = FALSE;
                // dwWant is the damaged element, zero-extended. Without a difference element 0 is
                // read instead, which keeps the index inside the run; the value is then not
                // compared.
                memcpy(&dwWant, pb(dwSrc) + (nDiff < 0 ? 0 : nDiff * nWidth), nWidth);
                if (nWidth == 1) {
                    uint8_t bS = 0x77, bT = 0x77, bV = 0x77;
                    blEqual = FRM.blCompareBlockB(dwSrc, dwTar, dwCount, &dwPos, &bS, &bT);
                    if (!blEqual) EXPECT_TRUE(bS == (uint8_t)dwWant && bT == 0x40) << dwCount << "/" << nDiff;
                    // The pattern compare reports an address in the run it was given, here the
                    // source, while the block compare reports one in the target, so the two
                    // positions are kept apart.
                    uint32_t dwPos2 = 0x77;
                    Boolean blEqual2 = FRM.blComparePatternB(dwSrc, dwCount, 0x40, &dwPos2, &bV);
                    EXPECT_EQ(blEqual2, blEqual);
                    if (!blEqual2)
                        EXPECT_TRUE(dwPos2 == dwSrc + nDiff && bV == (uint8_t)dwWant) << dwCount << "/" << nDiff;
                    // The byte values have been checked above; this only satisfies the check
                    // shared by the three widths.
                    dwS = dwWant;
                } else if (nWidth == 2) {
                    uint16_t wV = 0x77;
                    blEqual = FRM.blComparePatternW(dwSrc, dwCount, (uint16_t)dwPat, &dwPos, &wV);
                    dwS = wV;
                    // Moved by the same offset into the target, so the shared position check below
                    // fits this width too.
                    if (!blEqual) dwPos = dwTar + (dwPos - dwSrc);  // reported on the source
                } else {
                    blEqual = FRM.blCompareBlockDW(dwSrc, dwTar, dwCount, &dwPos, &dwS, &dwT);
                    uint32_t dwPos2 = 0x77, dwV = 0x77;
                    Boolean blEqual2 = FRM.blComparePatternDW(dwSrc, dwCount, dwPat, &dwPos2, &dwV);
                    EXPECT_EQ(blEqual2, blEqual);
                    if (!blEqual2) EXPECT_TRUE(dwPos2 == dwSrc + nDiff * 4 && dwV == dwWant) << dwCount << "/" << nDiff;
                    if (!blEqual) EXPECT_EQ(dwT, dwPat);
                }
                ASSERT_EQ(blEqual, blOf(nDiff < 0)) << nWidth << "/" << dwCount << "/" << nDiff;
                if (nDiff >= 0) {
                    EXPECT_EQ(dwPos, dwTar + nDiff * nWidth) << nWidth << "/" << dwCount << "/" << nDiff;
                    EXPECT_EQ(dwS, dwWant) << nWidth << "/" << dwCount << "/" << nDiff;
                }
            }
        }
    }
}

TEST_F(DosPrimitives, RunsThatEndAtTheTopOfTheAddressSpace)
{
    // Four double words from FFFFFFF0h end with the last byte below 4 GB, so the address after the
    // run wraps to 0. A loop that ran while its address was below that end would do nothing at
    // all.
    FRM.FillDW(0xFFFFFFF0, 0xA5A5A5A5, 4);
    FRM.FillW(0xFFFFFFE0, 0x1234, 8);
    uint32_t dwPos = 0, dwVal = 0;
    uint16_t wVal = 0;
    EXPECT_EQ(FRM.blComparePatternDW(0xFFFFFFF0, 4, 0xA5A5A5A5, &dwPos, &dwVal), TRUE);
    EXPECT_EQ(FRM.blComparePatternW(0xFFFFFFE0, 8, 0x1234, &dwPos, &wVal), TRUE);
    // This clears the top byte of the last double word, so the report must be FFFFFFFCh with
    // 00A5A5A5h.
    FRM.PokeB(0xFFFFFFFF, 0);
    EXPECT_EQ(FRM.blComparePatternDW(0xFFFFFFF0, 4, 0xA5A5A5A5, &dwPos, &dwVal), FALSE);
    EXPECT_EQ(dwPos, 0xFFFFFFFCu);
    EXPECT_EQ(dwVal, 0x00A5A5A5u);
    FRM.CopyBlockB(0xFFFFFFE0, LOW, 32);
    EXPECT_EQ(memcmp(pb(LOW), pb(0xFFFFFFE0), 32), 0);
    uint8_t abTop[16];
    FRM.ReadBlockB(0xFFFFFFF0, abTop, 16);
    EXPECT_EQ(memcmp(abTop, pb(0xFFFFFFF0), 16), 0);
}

// The memory test's elements: what each double word holds afterwards, where a walk stops
// at a difference, and what it reports there, up to the last double word below 4 GB.
TEST_F(DosPrimitives, MemoryTestElements)
{
    uint32_t dwPos = 1, dwRead = 2, dwState;
    // The second base is FFFFFFC0h, from which 16 double words reach exactly to 4 GB.
    for (uint32_t dwBase : {LOW + 0x100, TOP + SPAN - 0x40}) {
        SCOPED_TRACE(dwBase);
        dwPos = 1;
        // The last argument is XORed into each address: all ones stores the complement, 0 the
        // address itself.
        FRM.FillAddressDW(dwBase, 16, 0xFFFFFFFF);
        for (uint32_t i = 0; i < 16; i++) ASSERT_EQ(FRM.dwPeek(dwBase + 4 * i), ~(dwBase + 4 * i));
        EXPECT_TRUE(FRM.blCompareAddressDW(dwBase, 16, 0xFFFFFFFF, &dwPos, &dwRead));
        EXPECT_EQ(dwPos, 1u);  // untouched without a difference
        pb(dwBase + 4 * 9)[1] ^= 0x10;
        EXPECT_FALSE(FRM.blCompareAddressDW(dwBase, 16, 0xFFFFFFFF, &dwPos, &dwRead));
        EXPECT_EQ(dwPos, dwBase + 36);
        // Bit 4 of byte 1 is bit 12 of the double word, hence 1000h.
        EXPECT_EQ(dwRead, ~(dwBase + 36) ^ 0x1000);

        // each its own address, from a run that starts off the unrolled body (13 = 5 + 8)
        FRM.FillAddressDW(dwBase + 12, 13, 0);
        for (uint32_t i = 3; i < 16; i++) ASSERT_EQ(FRM.dwPeek(dwBase + 4 * i), dwBase + 4 * i);
        // The double word just below the run still holds the complement from the first fill, so
        // the second fill did not start too low.
        EXPECT_EQ(FRM.dwPeek(dwBase + 8), ~(dwBase + 8));
        EXPECT_TRUE(FRM.blCompareAddressDW(dwBase + 12, 13, 0, &dwPos, &dwRead));
        // The run covers double words 3 to 15. Number 4 falls in the five single steps at its
        // start, 14 in the unrolled body.
        for (uint32_t i : {4u, 14u}) {
            pb(dwBase + 4 * i)[3] ^= 0x80;
            EXPECT_FALSE(FRM.blCompareAddressDW(dwBase + 12, 13, 0, &dwPos, &dwRead));
            EXPECT_EQ(dwPos, dwBase + 4 * i);
            EXPECT_EQ(dwRead, (dwBase + 4 * i) ^ 0x80000000u);
            pb(dwBase + 4 * i)[3] ^= 0x80;
        }

        // march up and down: the differing double word is written too, and the walk stops
        FRM.FillDW(dwBase, 0x55555555, 16);
        pb(dwBase + 4 * 5)[0] = 0x54;
        // The arguments after the count are the value expected, the value written and whether to
        // walk downwards. Double words 0 to 4 match and are overwritten, 5 reads 55555554h, and 6
        // onwards stay as they were.
        EXPECT_FALSE(FRM.blMarchDW(dwBase, 16, 0x55555555, 0xAAAAAAAA, FALSE, &dwPos, &dwRead));
        EXPECT_EQ(dwPos, dwBase + 20);
        EXPECT_EQ(dwRead, 0x55555554u);
        EXPECT_EQ(FRM.dwPeek(dwBase + 20), 0xAAAAAAAAu);
        EXPECT_EQ(FRM.dwPeek(dwBase + 24), 0x55555555u);
        pb(dwBase + 4 * 12)[3] = 0x15;
        // Downwards, 15, 14 and 13 become 0 before 12 is found to differ; 11 is not reached.
        EXPECT_FALSE(FRM.blMarchDW(dwBase, 16, 0x55555555, 0, TRUE, &dwPos, &dwRead));
        EXPECT_EQ(dwPos, dwBase + 48);
        EXPECT_EQ(dwRead, 0x15555555u);
        EXPECT_EQ(FRM.dwPeek(dwBase + 60), 0u);
        EXPECT_EQ(FRM.dwPeek(dwBase + 44), 0x55555555u);
        // Double words 6 to 11 were reached by neither walk above, so they still hold 55555555h
        // and this one runs to its end.
        EXPECT_TRUE(FRM.blMarchDW(dwBase + 24, 6, 0x55555555, 1, TRUE, &dwPos, &dwRead));
        EXPECT_EQ(FRM.dwPeek(dwBase + 20), 0xAAAAAAAAu);  // below the walk, untouched

        // at an odd address each double word alone, in the same order
        if (dwBase == LOW + 0x100) {
            // Only at the low base, since 81h past FFFFFFC0h would go over 4 GB.
            FRM.FillDW(dwBase + 0x81, 7, 4);
            pb(dwBase + 0x81 + 4)[0] = 6;
            EXPECT_FALSE(FRM.blMarchDW(dwBase + 0x81, 4, 7, 9, TRUE, &dwPos, &dwRead));
            EXPECT_EQ(dwPos, dwBase + 0x85);
            EXPECT_EQ(dwRead, 6u);
            EXPECT_EQ(FRM.dwPeek(dwBase + 0x81 + 8), 9u);
            EXPECT_EQ(FRM.dwPeek(dwBase + 0x81), 7u);
            FRM.FillAddressDW(dwBase + 0x81, 4, 0);
            EXPECT_EQ(FRM.dwPeek(dwBase + 0x85), dwBase + 0x85);
            EXPECT_TRUE(FRM.blCompareAddressDW(dwBase + 0x81, 4, 0, &dwPos, &dwRead));
        }

        // 13 double words downwards: the 5 single steps first (the top ones), then the body
        FRM.FillDW(dwBase, 3, 16);
        for (uint32_t i : {14u, 12u, 5u}) {
            pb(dwBase + 4 * i)[0] = 2;
            // Expecting and writing the same value lets each walk repair the double word that
            // stopped it, so the next round again has a single difference. 14 and 12 are met in
            // the single steps, 5 in the body.
            EXPECT_FALSE(FRM.blMarchDW(dwBase + 12, 13, 3, 3, TRUE, &dwPos, &dwRead));
            EXPECT_EQ(dwPos, dwBase + 4 * i);
            EXPECT_EQ(dwRead, 2u);
            EXPECT_EQ(FRM.dwPeek(dwBase + 4 * i), 3u);  // written over
        }
        EXPECT_TRUE(FRM.blMarchDW(dwBase + 12, 13, 3, 4, TRUE, &dwPos, &dwRead));
        EXPECT_EQ(FRM.dwPeek(dwBase + 8), 3u);
        EXPECT_EQ(FRM.dwPeek(dwBase + 12), 4u);
        EXPECT_EQ(FRM.dwPeek(dwBase + 60), 4u);

        // the random pattern: the generator's sequence, the state at a difference
        dwState = 7;
        FRM.FillRandomDW(dwBase, 16, &dwState);
        uint32_t x = 7;
        // The generator is stepped before each store, so the first double word holds
        // dwNextRandom(7), not the seed, and the state left behind equals the last value stored.
        for (uint32_t i = 0; i < 16; i++) ASSERT_EQ(FRM.dwPeek(dwBase + 4 * i), x = dwNextRandom(x));
        EXPECT_EQ(dwState, x);
        dwState = 7;
        EXPECT_TRUE(FRM.blCompareRandomDW(dwBase, 16, &dwState, &dwPos, &dwRead));
        EXPECT_EQ(dwState, x);
        pb(dwBase + 8)[2] ^= 1;
        dwState = 7;
        EXPECT_FALSE(FRM.blCompareRandomDW(dwBase, 16, &dwState, &dwPos, &dwRead));
        EXPECT_EQ(dwPos, dwBase + 8);
        // At a difference the state stays at the value expected there. Double word 2 is the third
        // in the run, so that is three steps from the seed, and the caller can get the wrong bits
        // by XORing it with dwRead.
        EXPECT_EQ(dwState, dwNextRandom(dwNextRandom(dwNextRandom(7))));
        EXPECT_EQ(dwRead, dwState ^ 0x10000);
        // 13 from the second double word: a difference in the single steps and in the body
        dwState = 9;
        FRM.FillRandomDW(dwBase + 4, 13, &dwState);
        for (uint32_t i : {2u, 11u}) {
            pb(dwBase + 4 + 4 * i)[3] ^= 0x40;
            x = 9;
            // Element i is i + 1 steps from the seed, hence the inclusive bound.
            for (uint32_t j = 0; j <= i; j++) x = dwNextRandom(x);
            dwState = 9;
            EXPECT_FALSE(FRM.blCompareRandomDW(dwBase + 4, 13, &dwState, &dwPos, &dwRead));
            EXPECT_EQ(dwPos, dwBase + 4 + 4 * i);
            EXPECT_EQ(dwState, x);
            EXPECT_EQ(dwRead, x ^ 0x40000000u);
            // Flipping the bit back keeps element 2 from stopping the next round before it gets to
            // element 11.
            pb(dwBase + 4 + 4 * i)[3] ^= 0x40;
        }
    }
}

}  // namespace

#endif
