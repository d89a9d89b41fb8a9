// The driver on the simulated PC: the banner, the usage text in its two windows, the
// single exit with its return code line, the option passes, the help switches and a
// processor that already runs in protected mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simrun.h"

namespace {

// Cells x1..x2 of row y as text (CP437 codes, one byte per cell).

const char *const kUsageRows[] = {
    // rows 4 to 22: the left window (columns 1-39), "|", the right window (41-80)
    "-nl: No display the logo and no clear  |  word|dword",
    "-erv <ErrorLevel>: Return Error Code   |/FB|/FW|/FD <add> <data> <size>: Fill a",
    "---------------------------------------|  byte|word|dword to add by size",
    "/D <add>: Dump data. /A <add>: RW test |/B|/C <add1> <add2> <size>: Backup|Compa",
    "/T <add1> <add2> <s> [<n>]: Search     |re data",
    "  string<s> from add1 to add2.         |/CPB|/CPW|/CPD <add> <P> <size>: Compare",
    "  (<n>: Max Amount. Default = 10)      |  pattern(byte,word,dword) by size",
    " -h: Regard <s> as Hex data            |/S <M> <K>: Check mem. size <M>MB, <K>KB",
    "/DD <add1> <add2>: Dump data add1~add2 | -s <L> <H>: Set check range in MB.",
    " -bin <file>: Save to a binary file.   | -t <t>: Set memory size detect method.",
    "/RF <fn>: Restore memory data.         |  <t>: 1: INT15 E820, 2: INT15 E801,",
    "/RBit <add> <Data>: Read the bit(bit6~4|       3: Sizing, 4|5|6: DMI type6|17|19",
    "  of <Data>) and check with bit0.      |/CM <DIMMnum> <size>: Check DIMM size",
    "/WBit <add> <Data>: Write the bit(bit6~|/CS <DIMMnum> <speed> [<DDR>]|",
    "  4 of <Data>) with the bit0 of <Data> |/CWS <sp> [<DDR>]: Check slot|work speed",
    "/RB|/RW|/RD <add>: Read byte|word|dword|/CPS [<%>]: Compare Mem Size (DMI17&19)",
    " -cd <d>: Set the check data(HEX)      |/MT [start end]: Memory test above 1MB",
    " -mask <d>: Set the mask data(HEX)     | -pass N|-min M: N passes|M minutes",
    "/WB|/WW|/WD <add> <data>: Write byte|  | -seed N: Set the random data seed",
};

TEST(Front, NoArgumentsShowsBannerUsageAndReturnCode)
{
    SimResult r = run_checked({});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.text(33, 46, 1), "Memory Utility");
    EXPECT_EQ(r.attr(33, 1), 7);
    EXPECT_EQ(r.text(70, 80, 2), "Diagnostics");
    EXPECT_EQ(r.attr(70, 2), 8);
    EXPECT_EQ(r.attr(80, 2), 8);
    std::string rights = trimmed(r.text(1, 69, 2));
    size_t first = rights.find_first_not_of(' ');
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(rights.size() - first, 52u);  // one centred line of 52 characters
    EXPECT_EQ(first, (80 - 52) / 2 - 1);
    EXPECT_NE(rights.find("2010-08-31"), std::string::npos);
    EXPECT_NE(rights.find("1.04"), std::string::npos);
    EXPECT_EQ(r.text(1, 80, 3), std::string(80, '='));

    for (int y = 4; y <= 22; y++) {
        SCOPED_TRACE(y);
        EXPECT_EQ(trimmed(r.text(1, 80, y)), kUsageRows[y - 4]);
        EXPECT_EQ(r.ch(40, y), '|');
        EXPECT_EQ(r.attr(40, y), 8);
        EXPECT_EQ(r.attr(1, y), y == 6 ? 8 : 7);  // the rule line is dark grey
        EXPECT_EQ(r.attr(41, y), 7);
    }
    EXPECT_EQ(r.text(1, 39, 23), std::string(39, '-'));
    EXPECT_EQ(r.ch(40, 23), 0xC1);
    EXPECT_EQ(r.text(41, 80, 23), std::string(40, '-'));
    EXPECT_EQ(r.attr(1, 23), 8);
    EXPECT_EQ(trimmed(r.text(1, 80, 24)), "");
    EXPECT_EQ(r.text(33, 46, 25), "Return_Code=-1");
    EXPECT_EQ(r.attr(33, 25), 8);
    EXPECT_EQ(trimmed(r.text(1, 32, 25)), "");
    EXPECT_EQ(r.cursor_x, 1);
    EXPECT_EQ(r.cursor_y, 23);
    EXPECT_EQ(r.cursor_start, 14);  // the cursor is on again at exit
    EXPECT_EQ(r.cursor_end, 15);
}

TEST(Front, ReturnCodeZeroStartsInColumn33)
{
    SimResult r = run_checked({"/RB", "1000", "-cd", "0"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text(33, 45, 25), "Return_Code=0");
    EXPECT_EQ(r.ch(46, 25), ' ');
}

TEST(Front, NoLogoLeavesTitleRowsAndBottomRowAlone)
{
    // The screen is filled before the run; with "-nl" rows 1, 2 and 25 keep it, while
    // the usage text still draws its rules and separator.
    SimResult r = run_checked({"-nl", "?"}, {"preset=B8000=41074107"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.ch(1, 1), 'A');
    EXPECT_EQ(r.ch(2, 1), 'A');
    EXPECT_EQ(trimmed(r.text(3, 80, 1)), "");
    EXPECT_EQ(trimmed(r.text(1, 80, 25)), "");
    EXPECT_EQ(r.text(1, 80, 3), std::string(80, '='));
    EXPECT_EQ(trimmed(r.text(1, 80, 4)), kUsageRows[0]);
    EXPECT_EQ(r.ch(40, 23), 0xC1);
}

TEST(Front, NoDisplayLeavesTheScreenAsItFoundIt)
{
    std::string fill;
    for (int i = 0; i < 2000; i++) fill += "2E1E";  // '.' in yellow on blue everywhere
    SimResult r = run_checked({"-nd", "/RB", "1000"}, {"preset=B8000=" + fill, "cursor_at=7,9"});
    EXPECT_EQ(r.status, 255);
    for (int y = 1; y <= 25; y++)
        for (int x = 1; x <= 80; x++)
            if (r.ch(x, y) != '.' || r.attr(x, y) != 0x1E) FAIL() << "cell " << x << "," << y << " changed";
    EXPECT_EQ(r.cursor_x, 7);
    EXPECT_EQ(r.cursor_y, 9);
    EXPECT_EQ(r.out, "Read Add=1000 -> Data=00 ");
}

TEST(Front, PlainOutputSendsTheConsoleRowsToStandardOutput)
{
    SimResult r = run_checked({"-4UI", "-nl", "/CM", "1", "2048"}, {"redirected=yes"});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.out.find("Check Size Fail !!"), std::string::npos);
    SimResult banner = run_checked({"-4UI"}, {"redirected=yes"});
    EXPECT_NE(banner.out.find("Memory Utility"), std::string::npos);
    EXPECT_NE(banner.out.find(std::string(80, '=')), std::string::npos);
    EXPECT_NE(banner.out.find("Return_Code=-1"), std::string::npos);
}

struct MatchCase {
    std::vector<std::string> args;
    int status;
    const char *out;
};

void PrintTo(const MatchCase &c, std::ostream *os)
{
    for (const std::string &a : c.args) *os << a << ' ';
}

class Matching : public ::testing::TestWithParam<MatchCase> {};

TEST_P(Matching, WholeArgumentsIgnoringCase)
{
    const MatchCase &c = GetParam();
    SimResult r = run_checked(c.args, {"preset=1000=5A"});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, Matching,
    ::testing::Values(MatchCase{{"/rb", "1000", "-CD", "5a"}, 0, "Read Add=1000 -> Data=5A -> CheckData=5A "},
                      MatchCase{{"/Rb", "1000", "-mask", "F0", "-cd", "50"},
                                0,
                                "Read Add=1000 -> Data=5A -> MaskHEX=F0 -> DataAfterMask=50 -> CheckData=50 "},
                      // options behind the command still apply: the passes run before the command pass
                      MatchCase{{"/RB", "1000", "-cd", "5B"}, 255, "Read Add=1000 -> Data=5A -> CheckData=5B "},
                      // a prefix never matches: "/RBX" is no command, "-cdx" no option
                      MatchCase{{"/RBX", "1000"}, 255, ""},
                      MatchCase{{"/RB", "1000", "-cdx", "5A"}, 255, "Read Add=1000 -> Data=5A "},
                      // "-erv" is not an option; the usage text follows
                      MatchCase{{"-erv", "3"}, 255, ""},
                      // only the first command runs
                      MatchCase{
                          {"/RB", "1000", "-cd", "5A", "/RB", "2000"}, 0, "Read Add=1000 -> Data=5A -> CheckData=5A "},
                      // a help switch after the command is never reached; one before it wins
                      MatchCase{{"/RB", "1000", "?"}, 255, "Read Add=1000 -> Data=5A "},
                      MatchCase{{"/?", "/RB", "1000", "-cd", "5A"}, 255, ""}, MatchCase{{"/HELP"}, 255, ""},
                      // an option whose value is missing at the end of the line reads nothing beyond it
                      MatchCase{{"/RB", "1000", "-cd"}, 255, "Parameter .. ERROR"},
                      MatchCase{{"/RB", "1000", "-Mask"}, 255, "Parameter .. ERROR"},
                      MatchCase{{"/S", "-s", "500"}, 255, "Parameter .. ERROR"},
                      MatchCase{{"/DD", "1000", "1000", "-bin"}, 255, "Parameter .. ERROR"},
                      MatchCase{{"-t"}, 255, "Parameter .. ERROR"}));

TEST(Front, HelpSwitchShowsUsageWithoutCommand)
{
    for (const char *help : {"?", "/?", "/h", "/help", "/H"}) {
        SimResult r = run_checked({help});
        EXPECT_EQ(r.status, 255) << help;
        EXPECT_EQ(trimmed(r.text(1, 80, 4)), kUsageRows[0]) << help;
    }
    SimResult r = run_checked({"-h"});  // "-h" is the search option
    EXPECT_EQ(trimmed(r.text(1, 80, 4)), kUsageRows[0]);
}

TEST(Front, SizeMethodOptionsLastOneWins)
{
    // "-t 2 -t17": DMI type 17 (no SMBIOS here: 0 KB, which fails even against 0; E801
    // would pass); "-t17 -t 2": E801.
    SimResult a = run_checked({"-t", "2", "-t17", "/S", "0"}, {"e801=0:0:3C00:3F00"});
    EXPECT_EQ(a.status, 255);
    SimResult a2 = run_checked({"-t", "2", "-t17", "/S", "1024"}, {"e801=0:0:3C00:3F00"});
    EXPECT_EQ(a2.status, 255);
    SimResult b = run_checked({"-t17", "-t", "2", "/S", "1024"}, {"e801=0:0:3C00:3F00"});
    EXPECT_EQ(b.status, 0);
    SimResult c = run_checked({"/S", "1024", "-t", "2"}, {"e801=0:0:3C00:3F00"});
    EXPECT_EQ(c.status, 0);
    // "-t" with 0, 7 or a word selects the E820 map
    for (const char *t : {"0", "1", "7", "word", "-3"}) {
        SimResult e = run_checked({"-t", t, "/S", "2"}, {"memory=2", "e820=0:9FC00:1", "e820=100000:100000:1"});
        EXPECT_EQ(e.status, 0) << t;
    }
}

TEST(Front, BinFileNameTooLongIsRefusedNotCut)
{
    SimResult r = run_checked({"/DD", "1000", "100F", "-bin", "ABCDEFGHIJKLMNOPQRST.BIN"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.files.count("ABCDEFGHIJKLMNOPQRS"), 0u);
    EXPECT_EQ(r.files.size(), 0u);
    EXPECT_NE(r.out.find("Too Long"), std::string::npos);
    SimResult ok = run_checked({"/DD", "1000", "100F", "-bin", "ABCDEFGHIJKLMNO.BIN"});
    EXPECT_EQ(ok.files.count("ABCDEFGHIJKLMNO.BIN"), 1u);
    SimResult empty = run_checked({"/DD", "1000", "100F", "-bin", ""});
    EXPECT_EQ(empty.files.count("DD.bin"), 1u);
}

TEST(Front, ProtectedModeEndsBeforeAnyCommand)
{
    SimResult r = run_checked({"-nl", "/WB", "1000", "5A"}, {"protected=yes"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");  // "/WB" never ran
    EXPECT_TRUE(r.memlog.empty());
    // once from the SMBIOS object's constructor, once from the command pass
    std::string screen;
    for (const std::string &row : r.screen) screen += row + "\n";
    size_t first = screen.find("In Protect Mode, Don't load EMM386.EXE ...");
    ASSERT_NE(first, std::string::npos);
    size_t second = screen.find("In Protect Mode, Don't load EMM386.EXE ...", first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(screen.find("In Protect Mode", second + 1), std::string::npos);
}

TEST(Front, ProtectedModeStillShowsHelp)
{
    SimResult r = run_checked({"/?"}, {"protected=yes"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(trimmed(r.text(1, 80, 4)), kUsageRows[0]);
}

TEST(Front, MissingKeyboardControllerDoesNotHang)
{
    SimResult r = run_checked({"/WB", "1000", "5A"}, {"kbc=none"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "Write Add=1000 -> Data=5A");
    EXPECT_GT(r.stats["kbc_status_reads"], 100000u);  // the bounded waits ran out
}

}  // namespace
