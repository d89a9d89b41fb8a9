// The search and the aging test end to end on the simulated PC: the search's screen rows
// (header, progress text, the found lines), its counts, keys and the 4 GB end; the aging
// test's log, screen texts, stop on a key or on a mismatch, the double word put back,
// and how it combines with a later command on the same line.
#include <gtest/gtest.h>

#include <stdio.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "simrun.h"

namespace {

typedef std::vector<std::pair<uint32_t, uint32_t>> Ranges;

// ---------------------------------------------------------------------------------
// Search. Row 4 holds the header and, from column 45, the progress text; the found
// lines follow from row 5.

struct SearchCase {
    const char *what;
    std::vector<std::string> args;
    std::vector<std::string> machine;
    const char *header;              // row 4 up to column 44, trimmed
    const char *current;             // row 4 from column 45, trimmed
    std::vector<std::string> found;  // rows 5, 6, ...; the row after them is empty
    int status;
};

void PrintTo(const SearchCase &c, std::ostream *os) { *os << c.what; }

class Search : public ::testing::TestWithParam<SearchCase> {};

TEST_P(Search, ScreenRowsAndErrorlevel)
{
    const SearchCase &c = GetParam();
    SimResult r = run_checked(c.args, c.machine);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(trimmed(r.text(1, 44, 4)), c.header);
    EXPECT_EQ(trimmed(r.text(45, 80, 4)), c.current);
    for (size_t i = 0; i < c.found.size(); i++)
        EXPECT_EQ(trimmed(r.text(1, 80, 5 + static_cast<int>(i))), c.found[i]) << "row " << 5 + i;
    EXPECT_EQ(trimmed(r.text(1, 80, 5 + static_cast<int>(c.found.size()))), "");
    EXPECT_EQ(r.out, "");  // all of it is console output
    EXPECT_EQ(r.memlog, Ranges{});
}

std::vector<std::string> found_from(uint32_t first, int n)
{
    std::vector<std::string> v;
    for (int i = 0; i < n; i++) {
        char s[40];
        snprintf(s, sizeof s, "Found Address = %X", first + i);
        v.push_back(s);
    }
    return v;
}

std::string repeated(const char *s, int n)
{
    std::string r;
    for (int i = 0; i < n; i++) r += s;
    return r;
}

const std::string kTwelveA = "preset=1000=" + repeated("41", 12);
// Memory at the top of the address space, and a trap at 0 that a search wrapping past
// FFFFFFFFh would find.
const std::vector<std::string> kTop = {"ram=0-9FFFF", "ram=FFFFF000-FFFFFFFF", "preset=FFFFFFFE=4142",
                                       "preset=0=414243"};

INSTANTIATE_TEST_SUITE_P(
    Cases, Search,
    ::testing::Values(SearchCase{"hex pattern lies least significant byte first",
                                 {"/T", "1000", "1FFF", "A1B2C3", "-h"},
                                 {"preset=1000=C3B2A1", "preset=1800=A1B2C3"},
                                 "Search Hex Data = A1B2C3",
                                 "Current: 00001FFF",
                                 {"Found Address = 1000"},
                                 0},
                      SearchCase{"odd hex length gets a leading 0",
                                 {"-h", "/T", "1000", "1FFF", "ABC"},
                                 {"preset=1800=BC0A", "preset=1900=0ABC"},
                                 "Search Hex Data = 0ABC",
                                 "Current: 00001FFF",
                                 {"Found Address = 1800"},
                                 0},
                      SearchCase{"lower-case hex shown in upper case",
                                 {"/t", "1000", "1FFF", "a1b2c3", "-H"},
                                 {"preset=1000=C3B2A1"},
                                 "Search Hex Data = A1B2C3",
                                 "Current: 00001FFF",
                                 {"Found Address = 1000"},
                                 0},
                      SearchCase{"a string",
                                 {"/T", "1000", "1FFF", "RZ-k"},
                                 {"preset=1100=525A2D6B", "preset=1200=525A2D4B"},
                                 "Search String = RZ-k",
                                 "Current: 00001FFF",
                                 {"Found Address = 1100"},
                                 0},
                      SearchCase{"overlapping matches",
                                 {"/T", "1000", "1FFF", "AAA"},
                                 {"preset=1000=4141414141"},
                                 "Search String = AAA",
                                 "Current: 00001FFF",
                                 found_from(0x1000, 3),
                                 0},
                      SearchCase{"ten matches at most by default",
                                 {"/T", "1000", "1FFF", "A"},
                                 {kTwelveA},
                                 "Search String = A",
                                 "Current: 00001009",
                                 found_from(0x1000, 10),
                                 0},
                      SearchCase{"a count of 0 keeps the default",
                                 {"/T", "1000", "1FFF", "A", "0"},
                                 {kTwelveA},
                                 "Search String = A",
                                 "Current: 00001009",
                                 found_from(0x1000, 10),
                                 0},
                      SearchCase{"the count is decimal",
                                 {"/T", "1000", "1FFF", "A", "11"},
                                 {kTwelveA},
                                 "Search String = A",
                                 "Current: 0000100A",
                                 found_from(0x1000, 11),
                                 0},
                      SearchCase{"a negative count stops after the first match",
                                 {"/T", "1000", "1FFF", "A", "-1"},
                                 {kTwelveA},
                                 "Search String = A",
                                 "Current: 00001000",
                                 found_from(0x1000, 1),
                                 0},
                      SearchCase{"a match may extend past the end address",
                                 {"/T", "1000", "1010", "ABC"},
                                 {"preset=1010=414243"},
                                 "Search String = ABC",
                                 "Current: 00001010",
                                 {"Found Address = 1010"},
                                 0},
                      SearchCase{"no match",
                                 {"/T", "1000", "1FFF", "ABC"},
                                 {"preset=1010=4142"},
                                 "Search String = ABC",
                                 "Current: 00001FFF",
                                 {},
                                 255},
                      SearchCase{"first address above the last",
                                 {"/T", "2000", "1000", "A"},
                                 {"preset=1800=41"},
                                 "Search String = A",
                                 "",
                                 {},
                                 255},
                      SearchCase{"a pattern that would cross 4 GB is not tried",
                                 {"/T", "FFFFFFF0", "FFFFFFFF", "ABC"},
                                 kTop,
                                 "Search String = ABC",
                                 "Current: FFFFFFF0",
                                 {},
                                 255},
                      SearchCase{"the search ends at FFFFFFFF",
                                 {"/T", "FFFFFFF0", "FFFFFFFF", "B"},
                                 kTop,
                                 "Search String = B",
                                 "Current: FFFFFFFF",
                                 {"Found Address = FFFFFFFF"},
                                 0},
                      SearchCase{"a pattern ending at FFFFFFFF is found",
                                 {"/T", "FFFFFFF0", "FFFFFFFF", "AB", "-1"},
                                 kTop,
                                 "Search String = AB",
                                 "Current: FFFFFFFE",
                                 {"Found Address = FFFFFFFE"},
                                 0},
                      // the last progress text before the 4 GB end is the one at a multiple of 5000 (decimal)
                      SearchCase{"progress every 5000 addresses",
                                 {"/T", "FFFFF000", "FFFFFFFF", "ABC"},
                                 kTop,
                                 "Search String = ABC",
                                 "Current: FFFFF708",
                                 {},
                                 255},
                      // keys: one poll of the keyboard per address tried, so the key waits at 1000 + N
                      SearchCase{"Esc stops, the matches so far stand",
                                 {"/T", "1000", "1FFF", "A"},
                                 {"preset=1002=41", "preset=1008=41", "keys_after=5:esc"},
                                 "Search String = A",
                                 "Current: 00001005",
                                 {"Found Address = 1002"},
                                 0},
                      SearchCase{"Esc before a match",
                                 {"/T", "1000", "1FFF", "A"},
                                 {"preset=1008=41", "keys_after=5:esc"},
                                 "Search String = A",
                                 "Current: 00001005",
                                 {},
                                 255},
                      // Ctrl-C (2E03h) and Ctrl-Break (0000h) are Esc to every command that reads keys
                      SearchCase{"Ctrl-C stops as Esc",
                                 {"/T", "1000", "1FFF", "A"},
                                 {"preset=1002=41", "preset=1008=41", "keys_after=5:ctrl-c"},
                                 "Search String = A",
                                 "Current: 00001005",
                                 {"Found Address = 1002"},
                                 0},
                      SearchCase{"Ctrl-Break stops as Esc",
                                 {"/T", "1000", "1FFF", "A"},
                                 {"preset=1008=41", "keys_after=5:ctrl-break"},
                                 "Search String = A",
                                 "Current: 00001005",
                                 {},
                                 255},
                      SearchCase{"another key only shows the progress",
                                 {"/T", "1000", "1FFF", "A"},
                                 {"preset=1002=41", "preset=1008=41", "keys_after=5:x"},
                                 "Search String = A",
                                 "Current: 00001FFF",
                                 {"Found Address = 1002", "Found Address = 1008"},
                                 0}));

// Byte reads a run makes before any command (the SMBIOS search at start-up).
uint64_t start_up_reads() { return run_checked({"/RF"}, {}).stats["reads8"]; }

TEST(Search, RefusedPatternsReadNothing)
{
    const uint64_t reads = start_up_reads();
    struct {
        std::vector<std::string> args;
        const char *row4;
    } cases[] = {
        {{"/T", "1000", "2000", ""}, "Search String Is Empty !!!"},
        {{"/T", "1000", "2000", "", "-h"}, "Search String Is Empty !!!"},
        {{"/T", "1000", "2000", std::string(256, 'A')}, "Search String Is Too Long (255 bytes at most) !!!"},
        {{"/T", "1000", "2000", std::string(511, 'A'), "-h"}, "Search String Is Too Long (255 bytes at most) !!!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[3].size());
        SimResult r = run_checked(c.args, {"preset=1000=41"});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(trimmed(r.text(1, 80, 4)), c.row4);
        EXPECT_EQ(r.stats["reads8"], reads);
        EXPECT_EQ(r.memlog, Ranges{});
    }
}

TEST(Search, LongestPatternsAreAccepted)
{
    SimResult r = run_checked({"/T", "1000", "1000", std::string(255, 'A')}, {"preset=1000=" + repeated("41", 255)});
    EXPECT_EQ(r.status, 0);
    // 509 digits: 254 pairs and the leading digit alone, the most significant byte
    SimResult h = run_checked({"/T", "1000", "1000", "1" + repeated("41", 254), "-h"},
                              {"preset=1000=" + repeated("41", 254) + "01"});
    EXPECT_EQ(h.status, 0);
}

TEST(Search, TooFewValuesShowTheUsageText)
{
    SimResult r = run_checked({"/T", "1000", "2000"}, {});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.text(1, 5, 4), "-nl: ");
    EXPECT_EQ(r.stats["reads8"], start_up_reads());
}

// The search passes over the program's own memory: "-nd" keeps a copy of the screen in a
// far block (20000h-20F9Fh here), so a pattern on the screen is found there only, never in
// the copy; the bytes right before and after the block are searched.
TEST(Search, PassesOverTheProgramsOwnMemory)
{
    struct {
        const char *from, *to, *pattern;
        std::vector<const char *> found;
    } cases[] = {
        {"0", "FFFFF", "075A0752", {"B8C80"}},
        {"20000", "FFFFF", "075A0752", {"B8C80"}},     // from inside the block
        {"0", "20FFF", "075A0752", {}},                // to inside it
        {"20C80", "20C80", "075A0752", {}},            // inside it only
        {"1FFFD", "1FFFF", "52", {"1FFFD", "1FFFF"}},  // the bytes just before the block
        {"1FFFD", "1FFFF", "520752", {"1FFFD"}},       // three that end there
        {"20F9F", "20FA0", "57", {"20FA0"}},           // the byte after it
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + c.to + " " + c.pattern);
        SimResult r = run_checked({"-nl", "-nd", "-log", "R.TXT", "-h", "/T", c.from, c.to, c.pattern},
                                  {"preset=B8C80=52075A07", "preset=1FFFD=520752", "preset=20FA0=57"});
        EXPECT_EQ(r.status, c.found.empty() ? 255 : 0);
        const std::string &rec = r.files["R.TXT"];
        EXPECT_NE(rec.find(" found=" + std::to_string(c.found.size())), std::string::npos) << rec;
        for (size_t i = 0; i < c.found.size(); i++)
            EXPECT_NE(rec.find(" addr" + std::to_string(i + 1) + "=" + c.found[i] + " "), std::string::npos) << rec;
    }
}

TEST(Search, PassedAgingTestBeforeMakesTheRunPass)
{
    // The key stops the aging test after three passes and is read by it: the search then
    // runs to its end (nothing found) and the aging test's pass decides.
    SimResult r = run_checked({"/A", "200000", "/T", "1000", "1FFF", "Z"}, {"keys_after=3:x"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.stats["keys_left"], 0u);
    EXPECT_EQ(r.stats["writes32"], 4u);
    // A key waiting at the start: no pass, so no pass to lend the search.
    r = run_checked({"/A", "200000", "/T", "1000", "1FFF", "Z"}, {"keys=x"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.stats["keys_left"], 0u);
}

// ---------------------------------------------------------------------------------
// Aging test. The clock stands still unless clock_step is set; one keyboard poll per pass.

const char *const kClock = "clock=2026-12-06 10:00:00";
const char *const kTime = "Sun Dec 06 10:00:00 2026";

std::string log_of(const std::string &failure, const char *passes, const char *end = kTime)
{
    return std::string("Start Time: ") + kTime + "\n\nAging Address: 00200000\n" + failure + "Pass: " + passes +
           "\nEnd Time: " + end + "\n";
}

void expect_screen(const SimResult &r, const char *end = kTime)
{
    EXPECT_EQ(trimmed(r.text(1, 80, 5)), std::string("    Start Time: ") + kTime);
    EXPECT_EQ(r.text(1, 29, 6), "    Aging Address: 00200000  ");
    EXPECT_EQ(trimmed(r.text(1, 80, 7)), std::string("    End Time: ") + end);
}

TEST(Aging, StopsOnAKeyAndPutsTheValueBack)
{
    SimResult r = run_checked({"/A", "200000"},
                              {kClock, "keys_after=255:x", "preset=200000=78563412", "dump=200000:4:after.bin"});
    EXPECT_EQ(r.status, 0);  // the test passed, nothing followed
    EXPECT_EQ(r.files["RZ-K.log"], log_of("", "0000000FE"));
    EXPECT_EQ(r.stats["writes32"], 256u);  // 255 passes and the value put back
    EXPECT_EQ(r.stats["keys_left"], 0u);   // the key is read once the test has ended
    EXPECT_EQ(hex_of(r.files["after.bin"]), "78 56 34 12");
    EXPECT_EQ(r.memlog, Ranges{});
    expect_screen(r);
    // the last pass: the value written and the same value read back
    std::string pass = r.text(30, 69, 6);
    EXPECT_EQ(pass.substr(0, 12), "Write Data: ");
    EXPECT_EQ(pass.substr(20, 12), " Read Data: ");
    EXPECT_EQ(pass.substr(12, 8), pass.substr(32, 8));
    EXPECT_EQ(r.out, "");
}

// The pair on the screen is redrawn once a timer tick (the simulated clock does not tick
// here), so the end must draw the last pass's pair: two runs stopped after different passes
// end with different pairs, each a value and the same value read back.
TEST(Aging, ScreenEndsWithTheLastPassPair)
{
    std::string shown[2];
    const char *const stops[2] = {"keys_after=2:x", "keys_after=200:x"};
    for (int i = 0; i < 2; i++) {
        SimResult r = run_checked({"/A", "200000"}, {kClock, stops[i]});
        EXPECT_EQ(r.status, 0);
        shown[i] = r.text(30, 69, 6);
        EXPECT_EQ(shown[i].substr(12, 8), shown[i].substr(32, 8)) << shown[i];
    }
    EXPECT_NE(shown[0].substr(12, 8), shown[1].substr(12, 8));
}

TEST(Aging, KeyWaitingAtTheStartMakesNoPass)
{
    SimResult r = run_checked({"/a", "200000"}, {kClock, "keys=x", "preset=200000=78563412"});
    EXPECT_EQ(r.status, 255);  // nothing was checked: no pass
    EXPECT_EQ(r.stats["keys_left"], 0u);
    EXPECT_EQ(r.files["RZ-K.log"], log_of("", "0FFFFFFFF"));
    EXPECT_EQ(r.stats["writes32"], 1u);  // only the value put back
    EXPECT_EQ(trimmed(r.text(28, 80, 6)), "");
    EXPECT_EQ(r.memlog, Ranges{});
    expect_screen(r);
}

// A mismatch on the first pass: the failure line, "Pass: 000000000", FALSE. The values
// written are pseudo-random, so the failure line is checked against the fault.
void expect_first_pass_fails(const SimResult &r, uint32_t dwAddr, uint32_t dwXor, bool blRom, uint32_t dwRom)
{
    const std::string &log = r.files.at("RZ-K.log");
    unsigned w = 0, rd = 0;
    size_t at = log.find("Write Data: ");
    ASSERT_NE(at, std::string::npos) << log;
    ASSERT_EQ(sscanf(log.c_str() + at, "Write Data: %8X, Read Data: %8X\n", &w, &rd), 2) << log;
    if (blRom)
        EXPECT_EQ(rd, dwRom);
    else
        EXPECT_EQ(w ^ rd, dwXor);
    char failure[64], head[40];
    snprintf(failure, sizeof failure, "Write Data: %08X, Read Data: %08X\n", w, rd);
    snprintf(head, sizeof head, "Aging Address: %08X\n", dwAddr);
    std::string want = log_of(failure, "000000000", "Sun Dec 06 10:00:01 2026");
    want.replace(want.find("Aging Address: 00200000\n"), 24, head);
    EXPECT_EQ(log, want);
    char shown[48];
    snprintf(shown, sizeof shown, "Write Data: %08X Read Data: %08X", w, rd);
    EXPECT_EQ(r.text(30, 69, 6), shown);
    EXPECT_EQ(r.stats.at("writes32"), 2u);  // one pass and the value put back
}

TEST(Aging, FaultyCellEndsOnTheFirstMismatch)
{
    // Bit 3 of the byte at 200001 reads inverted (bit 11 of the double word). The value
    // saved at the start was read through the fault too, so what goes back is 5E, not 56.
    SimResult r =
        run_checked({"/A", "200000"}, {kClock, "clock_step=yes", "fault=200001:3:flip", "preset=200000=78563412",
                                       "dump=200000:4:after.bin", "idle_polls=100"});
    EXPECT_EQ(r.status, 255);
    expect_first_pass_fails(r, 0x200000, 0x800, false, 0);
    EXPECT_EQ(hex_of(r.files["after.bin"]), "78 5E 34 12");
    expect_screen(r, "Sun Dec 06 10:00:01 2026");
}

TEST(Aging, StuckBitEndsOnTheFirstPassThatMisses)
{
    // Bit 11 stuck at 1 (set in the saved value, so that reads back right): the test ends
    // on the first pseudo-random value with that bit clear; the passes before it count.
    SimResult r = run_checked({"/A", "200000"}, {kClock, "fault=200001:3:stuck1", "preset=200000=785E3412",
                                                 "dump=200000:4:after.bin", "keys_after=2000:x"});
    EXPECT_EQ(r.status, 255);
    const std::string &log = r.files["RZ-K.log"];
    unsigned w = 0, rd = 0, passes = 0;
    size_t at = log.find("Write Data: ");
    ASSERT_NE(at, std::string::npos) << log;
    ASSERT_EQ(sscanf(log.c_str() + at, "Write Data: %8X, Read Data: %8X\nPass: 0%8X\n", &w, &rd, &passes), 3) << log;
    EXPECT_EQ(rd, w | 0x800);
    EXPECT_EQ(w & 0x800, 0u);
    EXPECT_EQ(passes + 2, r.stats["writes32"]);  // the good passes, the failing one, the put back
    EXPECT_EQ(hex_of(r.files["after.bin"]), "78 5E 34 12");
    EXPECT_EQ(r.memlog, Ranges{});
    EXPECT_EQ(r.stats["keys_left"], 1u);
}

TEST(Aging, RomEndsOnTheFirstMismatch)
{
    SimResult r = run_checked({"/A", "F0000"}, {kClock, "clock_step=yes", "preset=F0000=78563412", "idle_polls=100"});
    EXPECT_EQ(r.status, 255);
    expect_first_pass_fails(r, 0xF0000, 0, true, 0x12345678);
    EXPECT_EQ(r.memlog, Ranges{});
}

TEST(Aging, SecondTestReplacesTheLog)
{
    SimResult first = run_checked({"/A", "200000"}, {"clock=2026-12-05 09:00:00", "keys_after=7:x"});
    ASSERT_EQ(first.files.count("RZ-K.log"), 1u);
    SimResult r = run_checked({"/A", "200000"}, {kClock, "keys_after=2:x"}, first.files);
    EXPECT_EQ(r.files["RZ-K.log"], log_of("", "000000001"));
}

TEST(Aging, MissingAddress)
{
    SimResult r = run_checked({"/A"}, {"keys=x"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "Parameter .. ERROR");
    EXPECT_EQ(r.files.count("RZ-K.log"), 0u);
    EXPECT_EQ(r.memlog, Ranges{});
}

// "/A" does not end the run: the next command runs and the errorlevel follows it.
TEST(Aging, ALaterCommandStillRuns)
{
    struct {
        std::vector<std::string> args;
        std::vector<std::string> machine;
        const char *out;
        int status;
        Ranges changed;
    } cases[] = {
        {{"/A", "200000", "/RB", "300000"}, {"keys_after=2:x"}, "Read Add=300000 -> Data=00 ", 0, {}},
        {{"/A", "F0000", "/RB", "300000"}, {"idle_polls=100"}, "Read Add=300000 -> Data=00 ", 255, {}},
        // a key waiting at the start: no pass was made, so there is no pass to lend
        {{"/A", "200000", "/RB", "300000"}, {"keys=x"}, "Read Add=300000 -> Data=00 ", 255, {}},
        // a failed check is never turned into a pass by the aging test
        {{"/A", "200000", "/RB", "300000", "-cd", "1"},
         {"keys_after=2:x"},
         "Read Add=300000 -> Data=00 -> CheckData=01 ",
         255,
         {}},
        {{"/A", "200000", "/RBit", "300000", "1"},
         {"keys_after=2:x"},
         "Read Add=300000, Data=00 -> Bit0(CheckData=1) ",
         255,
         {}},
        {{"/A", "200000", "/C", "1000", "2000", "1"},
         {"keys_after=2:x", "preset=1000=01"},
         "Data Add=(1000,2000) -> Data=(01 <> 00)",
         255,
         {}},
        // a failed aging test is never turned into a pass by a check after it
        {{"/A", "F0000", "/RB", "300000", "-cd", "0"},
         {"idle_polls=100"},
         "Read Add=300000 -> Data=00 -> CheckData=00 ",
         255,
         {}},
        {{"/A", "200000", "/RB", "300000", "-cd", "0"},
         {"keys=x"},
         "Read Add=300000 -> Data=00 -> CheckData=00 ",
         255,
         {}},
        {{"/A", "200000", "/RB", "300000", "-cd", "0"},
         {"keys_after=2:x"},
         "Read Add=300000 -> Data=00 -> CheckData=00 ",
         0,
         {}},
        // the write commands always end with 255
        {{"/A", "200000", "/WB", "300000", "5"},
         {"keys_after=2:x"},
         "Write Add=300000 -> Data=05",
         255,
         {{0x300000, 0x300000}}},
        // each test reads the key that stopped it; the last one's verdict stands
        {{"/A", "200000", "/A", "200004"}, {"keys_after=2:x", "keys_after=6:y"}, "", 0, {}},
        {{"/A", "200000", "/A", "200004"}, {"keys_after=2:F1", "keys_after=6:y"}, "", 0, {}},  // both halves read
        {{"/A", "200000", "/A", "200004"}, {"keys_after=2:x,y"}, "", 255, {}},
        {{"/A", "200000", "/A", "F0000"}, {"keys_after=2:x", "idle_polls=100"}, "", 255, {}},
        {{"/A", "F0000", "/A", "200000"}, {"keys_after=2:x"}, "", 255, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[2] + " " + c.args[3]);
        SimResult r = run_checked(c.args, c.machine);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.memlog, c.changed);
    }
}

// One key press is one stop: the keys a Ctrl-Break or Ctrl-C leaves (the keyboard's own
// and the DOS runtime's 7F1Bh, in either order) are all read by the test they stopped, so
// the second test makes its passes up to its own key; a key of another press stays. A
// waiting F11 or F12 is read with the enhanced service on a BIOS whose basic read drops
// it, so no second key is waited for.
TEST(Aging, EachStopReadsItsWholeKeyPress)
{
    struct {
        std::vector<std::string> machine;
        int status;
    } cases[] = {
        {{"keys_after=2:esc", "keys_after=20:y"}, 0},
        {{"keys_after=2:ctrl-c", "keys_after=20:y"}, 0},
        {{"keys_after=2:ctrl-c,0x7F1B", "keys_after=20:y"}, 0},
        {{"keys_after=2:0x7F1B", "keys_after=20:y"}, 0},  // DOS took the Ctrl-C itself
        {{"keys_after=2:ctrl-break,0x7F1B", "keys_after=20:y"}, 0},
        {{"keys_after=2:0x7F1B,ctrl-break", "keys_after=20:y"}, 0},
        {{"keys_after=2:ctrl-break,0x7F1B,x"}, 255},  // x is a press of its own: it stops the second
        {{"kbd_drop_ext=1", "keys_after=2:f11", "keys_after=20:y"}, 0},
        {{"kbd_drop_ext=1", "keys_after=2:f12", "keys_after=20:y"}, 0},
    };
    for (const auto &c : cases) {
        std::vector<std::string> machine = c.machine;
        SCOPED_TRACE(machine[0] + " " + machine.back());
        machine.push_back(kClock);
        machine.push_back("idle_polls=100");
        SimResult r = run_checked({"/A", "200000", "/A", "200000"}, machine);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.stats["keys_left"], 0u);
        // the log is the second test's: passes made, or none
        EXPECT_EQ(r.files["RZ-K.log"].find("Pass: 0FFFFFFFF") == std::string::npos, c.status == 0)
            << r.files["RZ-K.log"];
    }
    // Alone, an F12 on such a BIOS ends the test with nothing more to read.
    SimResult r = run_checked({"/A", "200000"}, {kClock, "kbd_drop_ext=1", "keys_after=2:f12"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.stats["keys_left"], 0u);
}

}  // namespace
