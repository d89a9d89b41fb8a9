// The console object: hexadecimal and decimal argument parsing, string placement on a
// row, the character rows and the big digit glyphs, over the simulated screen.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

#include "function/function.h"
#include "platform/conio.h"
#include "platform/sim/sim.h"

namespace {

// Drives the global console object pega and reads the result back from the simulated machine's
// character cells, attributes and cursor. Both outlive a single test, so a test that draws calls
// fresh() first to start from a reset machine, a full window and the normal drawing mode. The
// parsing tests need no screen and compare return values only.
void fresh()
{
    sim::Config c;
    std::string err;
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(sim::machine().reset(c, &err)) << err;
    window(1, 1, 80, 25);
    textattr(7);
    pega.forTN4UI = FALSE;
}

// Takes columns and rows counted from 1, both ends included, and converts them to the machine's
// count from 0.
std::string cells(int y, int x1, int x2)
{
    std::string s;
    for (int x = x1; x <= x2; ++x) s += static_cast<char>(sim::machine().cell_char(x - 1, y - 1));
    return s;
}

TEST(Atoh, AgreesWithTheInputConversion)
{
    // Every text the C library's "%lX" reads within 32 bits reads the same here.
    for (const char *s : {"0", "1f", "1F", "12G4", "xyz", "", "  7fffffff", "FFFFFFFF", "-1", "+1A", "0x1F", "0X",
                          "0xg", "\t\n 10", "DEADBEEF", "-80000000", "00000000000000012"}) {
        // The zero stands as the expected result for texts such as "xyz", where sscanf stores
        // nothing.
        unsigned long expected = 0;
        sscanf(s, "%lX", &expected);
        // The host's long may have 64 bits; the cast keeps the low 32, so "-1" is expected as
        // FFFFFFFF.
        EXPECT_EQ(pega.atoh(s), static_cast<uint32_t>(expected)) << '"' << s << '"';
    }
}

TEST(Atoh, LongerNumbersKeepTheirLow32Bits)
{
    EXPECT_EQ(pega.atoh("123456789"), 0x23456789u);
    EXPECT_EQ(pega.atoh("FFFFFFFFFF"), 0xFFFFFFFFu);
    EXPECT_EQ(pega.atoh("100000000"), 0u);
}

TEST(Atol, SignedThirtyTwoBitsThatWrap)
{
    struct {
        const char *s;
        int32_t v;
    } cases[] = {
        {"512", 512},      {"  -3", -3},
        {"+7x", 7},        {"word", 0},
        {"", 0},           {"2147483647", 2147483647},
        {"4294967298", 2}, {"-2147483648", INT32_MIN},
        {"0x10", 0},       {"12 34", 12},
    };
    for (auto &c : cases) EXPECT_EQ(lAtol(c.s), c.v) << c.s;
}

TEST(PrintStr, PlacesStringsOnTheirRow)
{
    struct {
        const char *s;
        // location selects the placement: 0 centres, 1 ends the text in column 80, and a negative
        // value starts it at x. start is the expected first column, for example 80 - 11 + 1 = 70
        // for "Diagnostics".
        int x, location, start;
    } cases[] = {
        {"Memory Utility", 1, 0, 33},  // centred: (80 - 14) / 2
        {"Return_Code=0", 1, 0, 33},   // odd remaining width rounds down
        {"Return_Code=-1", 1, 0, 33},
        {"Diagnostics", 1, 1, 70},  // ends in column 80
        {"abc", 5, -1, 5},          // negative: starts at x
        {"abc", -4, -1, 1},         // a start below 1 becomes 1
    };
    for (auto &c : cases) {
        fresh();
        pega.PrintStr(c.x, 7, c.s, c.location, 9);
        std::string s = c.s;
        EXPECT_EQ(cells(7, c.start, c.start + (int)s.size() - 1), s) << c.s;
        EXPECT_EQ(sim::machine().cell_attr(c.start - 1, 6), 9) << c.s;
        // A blank to the left proves the text did not begin earlier; in column 1 there is no such
        // cell.
        if (c.start > 1) EXPECT_EQ(sim::machine().cell_char(c.start - 2, 6), ' ') << c.s;
    }
}

TEST(PrintStr, CharactersPastColumn80StackUpThere)
{
    fresh();
    // Ending 81 characters in column 80 would need column 0, so the text starts at 1. The 80th
    // character lands in column 80 and the final z replaces it.
    std::string s(81, 'a');
    s.back() = 'z';
    pega.PrintStr(1, 3, s.c_str(), 1, 7);
    EXPECT_EQ(cells(3, 1, 79), std::string(79, 'a'));
    EXPECT_EQ(sim::machine().cell_char(79, 2), 'z');
}

TEST(PrintCh, RepeatsFromTheCursorInOneCall)
{
    fresh();
    pega.PrintCh(1, 3, '=', 7, 80);
    EXPECT_EQ(cells(3, 1, 80), std::string(80, '='));
    // The cursor stays on the first cell although 80 characters were written.
    EXPECT_EQ(sim::machine().cursor_col, 0);
    EXPECT_EQ(sim::machine().cursor_row, 2);
    // Column 0 becomes 1 and row 99 becomes 25, which is cell (0, 24) counted from zero.
    pega.PrintCh(0, 99, '#', 12, 1);  // clamped, never rejected
    EXPECT_EQ(sim::machine().cell_char(0, 24), '#');
    EXPECT_EQ(sim::machine().cell_attr(0, 24), 12);
}

TEST(BigDigits, GlyphsPaintTheirWholeBox)
{
    fresh();
    pega.DisplayBigWord(20, 12, 8);
    const char *rows8[] = {"\xDB\xDB\xDB\xDB\xDB\xDB\xDB", "\xDB\xDB   \xDB\xDB", "\xDB\xDB\xDB\xDB\xDB\xDB\xDB",
                           "\xDB\xDB   \xDB\xDB", "\xDB\xDB\xDB\xDB\xDB\xDB\xDB"};
    for (int r = 0; r < 5; r++) EXPECT_EQ(cells(12 + r, 20, 26), rows8[r]);
    // Drawn over the 8 without clearing, so this matches only if the glyph's blanks are painted
    // too.
    pega.DisplayBigWord(20, 12, 1);
    for (int r = 0; r < 5; r++) EXPECT_EQ(cells(12 + r, 20, 26), "  \xDB\xDB   ");
    pega.DisplayBigWord(20, 12, 18);  // blank clears the box
    for (int r = 0; r < 5; r++) EXPECT_EQ(cells(12 + r, 20, 26), "       ");
    pega.DisplayBigWord(20, 12, 16);
    EXPECT_EQ(cells(14, 20, 26), "  ---  ");
}

TEST(BigDigits, PatternsOutsideTheTableDrawNothing)
{
    fresh();
    // 18 still draws a blank box, so 19 tests the first number past the table.
    for (int n : {19, -1, 1000}) {
        std::string before, after;
        for (int r = 0; r < 5; r++) before += cells(12 + r, 20, 26);
        pega.DisplayBigWord(20, 12, n);
        for (int r = 0; r < 5; r++) after += cells(12 + r, 20, 26);
        EXPECT_EQ(after, before) << n;
    }
}

TEST(ScreenSave, RestoreGivesBackTheSavedScreenAndFreesTheSlot)
{
    fresh();
    pega.PrintStr(1, 1, "before", -1, 7);
    ASSERT_EQ(pega.blSaveScreen(0), TRUE);
    pega.cls();
    EXPECT_EQ(cells(1, 1, 6), "      ");
    pega.RestoreScreen(0);
    EXPECT_EQ(cells(1, 1, 6), "before");
    // A slot value of 0 marks it as free.
    EXPECT_EQ(pega.TextBuffer[0], 0u);
    pega.RestoreScreen(0);  // an empty slot restores nothing
    EXPECT_EQ(cells(1, 1, 6), "before");
    pega.forTN4UI = TRUE;  // the plain variant saves nothing
    // The result is TRUE although nothing was saved, so only the slot tells the two cases apart.
    EXPECT_EQ(pega.blSaveScreen(0), TRUE);
    EXPECT_EQ(pega.TextBuffer[0], 0u);
    // pega is shared, so the mode must not leak into later tests.
    pega.forTN4UI = FALSE;
}

}  // namespace
