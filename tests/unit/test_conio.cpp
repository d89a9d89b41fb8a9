// The console layer over the simulated screen: wrapping at the window's right edge, line
// ends, scrolling inside the window, cursor coordinates relative to the window, colours,
// extended keys, and the two columns of the usage text landing on the rows they must.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/conio.h"
#include "platform/video.h"
#include "platform/sim/sim.h"

namespace {

sim::Machine &fresh(const std::vector<std::string> &settings = {})
{
    sim::Config c;
    std::string err;
    for (const std::string &s : settings) EXPECT_TRUE(c.set(s, &err)) << err;
    EXPECT_TRUE(sim::machine().reset(c, &err)) << err;
    window(1, 1, 80, 25);
    textattr(7);
    return sim::machine();
}

// Row y (1-based), columns x1..x2, as text.
std::string cells(int y, int x1, int x2)
{
    std::string s;
    for (int x = x1; x <= x2; ++x) s += static_cast<char>(sim::machine().cell_char(x - 1, y - 1));
    return s;
}

}  // namespace

TEST(Conio, WrapAndLineEndsInsideTheWindow)
{
    struct Case {
        const char *text;
        std::vector<std::string> rows;  // rows 1..3 of the 10-column window at column 11
        int x, y;                       // cursor afterwards, window-relative
    };
    const Case cases[] = {
        {"0123456789AB", {"0123456789", "AB        ", "          "}, 3, 2},
        {"0123456789", {"0123456789", "          ", "          "}, 1, 2},  // exact width: next row
        {"ab\ncd", {"ab        ", "  cd      ", "          "}, 5, 2},      // "\n" keeps the column
        {"ab\n\rcd", {"ab        ", "cd        ", "          "}, 3, 2},
        {"abc\b\bX", {"aXc       ", "          ", "          "}, 3, 1},
        {"\b\bX\a", {"X         ", "          ", "          "}, 2, 1},  // not past the left edge
        {"0123456789\r\nX", {"0123456789", "          ", "X         "}, 2, 3},
    };
    for (const Case &c : cases) {
        fresh();
        window(11, 1, 20, 3);
        cprintf("%s", c.text);
        for (int y = 1; y <= 3; ++y) EXPECT_EQ(cells(y, 11, 20), c.rows[y - 1]) << c.text << " row " << y;
        EXPECT_EQ(wherex(), c.x) << c.text;
        EXPECT_EQ(wherey(), c.y) << c.text;
        EXPECT_EQ(cells(1, 1, 10), std::string(10, ' ')) << c.text;  // nothing left of it
        EXPECT_EQ(cells(1, 21, 21), " ") << c.text;
    }
}

TEST(Conio, BelowTheBottomTheWindowScrollsAlone)
{
    sim::Machine &m = fresh();
    vVideoPutCell(0, 4, '#', 0x07);  // row 5, outside the window
    vVideoPutCell(9, 1, '|', 0x07);  // row 2, column 10: right of it
    window(1, 2, 9, 4);
    textattr(0x1E);
    cprintf("one\n\rtwo\n\rthree\n\rfour");
    EXPECT_EQ(cells(2, 1, 9), "two      ");
    EXPECT_EQ(cells(3, 1, 9), "three    ");
    EXPECT_EQ(cells(4, 1, 9), "four     ");
    EXPECT_EQ(cells(5, 1, 1), "#");
    EXPECT_EQ(cells(2, 10, 10), "|");
    EXPECT_EQ(m.cell_attr(8, 3), 0x1E);  // the new row is blank in the text colour
    EXPECT_EQ(wherey(), 3);
    // A full last row wraps and scrolls at once.
    cprintf("\r123456789");
    EXPECT_EQ(cells(3, 1, 9), "123456789");
    EXPECT_EQ(cells(4, 1, 9), "         ");
    EXPECT_EQ(wherex(), 1);
    EXPECT_EQ(wherey(), 3);
}

TEST(Conio, CursorIsTheBiosCursorRelativeToTheWindow)
{
    sim::Machine &m = fresh();
    window(41, 4, 80, 23);
    EXPECT_EQ(m.cursor_col, 40);  // window() homes the cursor
    EXPECT_EQ(m.cursor_row, 3);
    gotoxy(5, 2);
    EXPECT_EQ(m.cursor_col, 44);
    EXPECT_EQ(m.cursor_row, 4);
    EXPECT_EQ(wherex(), 5);
    EXPECT_EQ(wherey(), 2);
    gotoxy(41, 1);  // outside the window: ignored
    gotoxy(1, 21);
    gotoxy(0, 1);
    EXPECT_EQ(wherex(), 5);
    EXPECT_EQ(wherey(), 2);
    window(1, 1, 81, 25);  // not a window: ignored
    window(10, 5, 9, 6);
    EXPECT_EQ(wherex(), 5);
    vVideoSetCursor(0, 0);  // moved by someone else (DOS teletype)
    cprintf("Z");
    EXPECT_EQ(cells(1, 1, 1), "Z");
    window(1, 1, 80, 25);
    gotoxy(80, 25);
    EXPECT_EQ(m.cursor_col, 79);
    EXPECT_EQ(m.cursor_row, 24);
}

TEST(Conio, ClearScreenUsesTheAttributeAndHomes)
{
    sim::Machine &m = fresh();
    cprintf("outside");
    window(3, 3, 6, 4);
    cprintf("in");
    textbackground(1);
    textcolor(14);
    clrscr();
    EXPECT_EQ(cells(3, 3, 6), "    ");
    EXPECT_EQ(m.cell_attr(5, 3), 0x1E);
    EXPECT_EQ(m.cell_attr(6, 3), 0x07);  // column 7 is outside
    EXPECT_EQ(cells(1, 1, 7), "outside");
    EXPECT_EQ(wherex(), 1);
    EXPECT_EQ(m.cursor_col, 2);
    EXPECT_EQ(m.cursor_row, 2);
}

TEST(Conio, ColourAndBackgroundKeepEachOther)
{
    struct Case {
        int attr, color, background, result;
    };
    const Case cases[] = {
        {0x07, 12, -1, 0x0C}, {0x1F, 8, -1, 0x18}, {0x07, 4 + 128, -1, 0x84},  // colour + BLINK
        {0x8C, -1, 2, 0xAC},                                                   // background keeps the blink bit
        {0x0C, -1, 9, 0x1C},                                                   // only three background bits
    };
    for (const Case &c : cases) {
        fresh();
        textattr(c.attr);
        if (c.color >= 0) textcolor(c.color);
        if (c.background >= 0) textbackground(c.background);
        putch('*');
        EXPECT_EQ(sim::machine().cell_attr(0, 0), c.result) << c.attr << " " << c.color << " " << c.background;
    }
}

TEST(Conio, ExtendedKeysComeAsZeroThenScanCode)
{
    fresh({"keys=F10,a,Up"});
    EXPECT_TRUE(kbhit());
    const int want[] = {0, 0x44, 'a', 0, 0x48};
    for (int k : want) EXPECT_EQ(getch(), k);
    EXPECT_FALSE(kbhit());
}

// The usage text: two windows, strings written one call each exactly as the program
// writes them. The left column must end with the cursor on row 23, the right one on row
// 22, and neither may scroll (row 4 keeps its first line).
TEST(Conio, UsageTextColumnsLandOnTheirRows)
{
    static const char *const LEFT[] = {
        "-nl: No display the logo and no clear\n\r",  "-erv <ErrorLevel>: Return Error Code\n\r",
        "---------------------------------------",    "/D <add>: Dump data. /A <add>: RW test\n\r",
        "/T <add1> <add2> <s> [<n>]: Search\n\r",     "  string<s> from add1 to add2.\n\r",
        "  (<n>: Max Amount. Default = 10)\n\r",      " -h: Regard <s> as Hex data\n\r",
        "/DD <add1> <add2>: Dump data add1~add2\n\r", " -bin <file>: Save to a binary file.\n\r",
        "/RF <fn>: Restore memory data.\n\r",         "/RBit <add> <Data>: Read the bit(bit6~4",
        "  of <Data>) and check with bit0.\n\r",      "/WBit <add> <Data>: Write the bit(bit6~",
        "  4 of <Data>) with the bit0 of <Data>\n\r", "/RB|/RW|/RD <add>: Read byte|word|dword",
        " -cd <d>: Set the check data(HEX)\n\r",      " -mask <d>: Set the mask data(HEX)\n\r",
        "/WB|/WW|/WD <add> <data>: Write byte|\n\r",
    };
    static const char *const RIGHT[] = {
        "  word|dword\n\r",
        "/FB|/FW|/FD <add> <data> <size>: Fill a   byte|word|dword to add by size\n\r",
        "/B|/C <add1> <add2> <size>: Backup|Compare data\n\r",
        "/CPB|/CPW|/CPD <add> <P> <size>: Compare  pattern(byte,word,dword) by size\n\r",
        "/S <M> <K>: Check mem. size <M>MB, <K>KB",
        " -s <L> <H>: Set check range in MB.\n\r",
        " -t <t>: Set memory size detect method.\n\r",
        "  <t>: 1: INT15 E820, 2: INT15 E801,\n\r",
        "       3: Sizing    , 4: DMI type6  \n\r",
        "       5: DMItype17 , 6: DMI type19  \n\r",
        "/CM <DIMMnum> <size>: Check DIMM slot\n\r  memory size.\n\r",
        "/CS <DIMMnum> <speed> [<DDR>]|\n\r",
        "/CWS <sp> [<DDR>]: Check DIMM-slot|\n\r",
        "  Working memory speed.\n\r",
        "/CPS [<%>]: Compare Mem Size (DMI17&19)",
    };
    fresh();
    window(1, 4, 39, 23);
    textattr(7);
    for (const char *s : LEFT) {
        textattr(s[0] == '-' && s[1] == '-' ? 8 : 7);
        cprintf("%s", s);
    }
    EXPECT_EQ(wherey() + 3, 23);
    EXPECT_EQ(wherex(), 1);
    window(41, 4, 80, 23);
    for (const char *s : RIGHT) cprintf("%s", s);
    EXPECT_EQ(wherey() + 3, 22);
    EXPECT_EQ(wherex(), 40);  // right after the last character

    struct Row {
        int y;
        int x1, x2;
        const char *text;
    };
    const Row rows[] = {
        {4, 1, 39, "-nl: No display the logo and no clear  "},
        {6, 1, 39, "---------------------------------------"},
        {15, 1, 39, "/RBit <add> <Data>: Read the bit(bit6~4"},
        {16, 1, 39, "  of <Data>) and check with bit0.      "},
        {19, 1, 39, "/RB|/RW|/RD <add>: Read byte|word|dword"},
        {22, 1, 39, "/WB|/WW|/WD <add> <data>: Write byte|  "},
        {23, 1, 39, "                                       "},
        {4, 41, 80, "  word|dword                            "},
        {5, 41, 80, "/FB|/FW|/FD <add> <data> <size>: Fill a "},
        {6, 41, 80, "  byte|word|dword to add by size        "},
        {7, 41, 80, "/B|/C <add1> <add2> <size>: Backup|Compa"},
        {8, 41, 80, "re data                                 "},
        {11, 41, 80, "/S <M> <K>: Check mem. size <M>MB, <K>KB"},
        {12, 41, 80, " -s <L> <H>: Set check range in MB.     "},
        {18, 41, 80, "  memory size.                          "},
        {22, 41, 80, "/CPS [<%>]: Compare Mem Size (DMI17&19) "},
        {23, 41, 80, "                                        "},
    };
    for (const Row &r : rows) EXPECT_EQ(cells(r.y, r.x1, r.x2), r.text) << "row " << r.y;
    EXPECT_EQ(sim::machine().cell_attr(0, 5), 8);  // the rule line
    EXPECT_EQ(sim::machine().cell_attr(0, 6), 7);
    EXPECT_EQ(cells(4, 40, 40), " ");  // the gap column is never written
}
