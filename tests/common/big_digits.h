// big_digits.h - what the screen shows for a value in big digits: each digit a glyph of
// 7 x 5 cells, ten columns a digit, the value centred on column 40, rows 12 to 16; the
// unit after the last digit on row 16.
#ifndef RZK_TESTS_COMMON_BIG_DIGITS_H
#define RZK_TESTS_COMMON_BIG_DIGITS_H

#include <stddef.h>

#include <string>

// Row `row` (0 the top) of the glyph of `digit` as CP437 cells: DBh a full block, else a
// blank.
inline std::string big_digit_cells(int digit, int row)
{
    static const char *const kGlyphs[10][5] = {
        {"#######", "##   ##", "##   ##", "##   ##", "#######"},
        {"  ##   ", "  ##   ", "  ##   ", "  ##   ", "  ##   "},
        {"#######", "     ##", "#######", "##     ", "#######"},
        {"#######", "     ##", "#######", "     ##", "#######"},
        {"##   ##", "##   ##", "#######", "     ##", "     ##"},
        {"#######", "##     ", "#######", "     ##", "#######"},
        {"#######", "##     ", "#######", "##   ##", "#######"},
        {"#######", "     ##", "     ##", "     ##", "     ##"},
        {"#######", "##   ##", "#######", "##   ##", "#######"},
        {"#######", "##   ##", "#######", "     ##", "#######"},
    };
    std::string cells;
    for (const char *p = kGlyphs[digit][row]; *p; p++) cells += *p == '#' ? '\xDB' : ' ';
    return cells;
}

// The first column (1-based) of digit k of a value of n digits.
inline int big_digit_column(size_t n, size_t k) { return 40 - 5 * static_cast<int>(n) + 10 * static_cast<int>(k); }

// The column of the unit after a value of n digits.
inline int big_digit_unit_column(size_t n) { return 39 + 5 * static_cast<int>(n); }

#endif
