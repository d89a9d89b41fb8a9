// The result record of "-log <file>" on the simulated PC: every command passing and
// failing, each cause of ERROR, the DIMM inventory with awkward locators, the line read
// back by a parser, appending to a file that exists, a log that cannot be written, and
// every other output byte the same with and without "-log".
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dmi_builder.h"
#include "files.h"
#include "record_parse.h"
#include "simrun.h"

namespace {

// Slot 1 "DIMM A" 2048 MB DDR4 at 2400; slot 2 empty; slot 3 a locator with a quote and a
// colon, 1024 MB DDR2 FB-DIMM (a type name with a blank) at 667; slot 4 an empty locator,
// size unknown. Type 19: 0 to 3 GB.
const std::string kTable =
    dumpbin(array16(0x1000, 4) + device17(0x1100, 0x1000, 2048, 0x1A, 2400, "DIMM A") +
            device17(0x1101, 0x1000, 0, 0x02, 0, "B") + device17(0x1102, 0x1000, 1024, 0x14, 667, "P0:\"C\"") +
            device17(0x1103, 0x1000, 0xFFFF, 0x1A, 0, "") + range19(0x1300, 0, 3 * 1024 * 1024 - 1) + end_of_table());
const std::string kDimms =
    " dimm1=\"DIMM A\":2048:DDR4:2400::: dimm2=B:0::0::: dimm3=\"P0:\\\"C\\\"\":1024:\"DDR2 FB-DIMM\":667:::"
    " dimm4=\"\":unknown::0:::";

// 1000h: 5A 3C 7E 81; "RZK!" at 7000h twice over.
const char *const kBytes = "preset=1000=5A3C7E81";
// The two copies touch, so a search for "RZK!" matches at 7000h and again four bytes later at
// 7004h.
const char *const kText = "preset=7000=525A4B21525A4B21";

// Builds one dump line in the form /RF reads: the address, then sixteen byte columns of which the
// first `bytes` hold A5, then a blank text column. With bytes = 1 the other fifteen columns are
// blank, which the ROM case expects to count as bytes=1.
std::string restore_line(uint32_t at, int bytes)
{
    // Eight digits, the colon, two blanks and the terminating zero take 12 of the 16 characters.
    char s[16];
    snprintf(s, sizeof s, "%8X:  ", at);
    std::string line = s;
    // An unused column is three blanks, as wide as "A5 ", so the text column starts at the same
    // place however few bytes are given. The dash stands directly before the ninth column.
    for (int i = 0; i < 16; i++) line += std::string(i == 8 ? "-" : "") + (i < bytes ? "A5 " : "   ");
    return line + " " + std::string(16, ' ') + "\n";
}

// One run and the record it must leave. The result and the status are separate fields because
// neither follows from the other: DONE goes with 255 just as FAIL does, and one ERROR row ends
// with 0.
struct Logged {
    const char *what;
    std::vector<std::string> args;  // after "-nl -log R.TXT"
    // Starts with a blank when there are figures and is empty when the command records none, so it
    // can be appended to the closing quote of CMD as it is.
    std::string line;               // what follows CMD="..." (its figures)
    const char *result;
    // Serves twice: it is the errorlevel expected of the run and the number expected after CODE=.
    int status;
    // Both this and the files default to empty, so a row that needs no special machine ends after
    // its status.
    std::vector<std::string> machine = {};
    std::map<std::string, std::string> files = {};
};

// Googletest finds this overload through the argument's namespace and prints the case name in a
// failure instead of the raw bytes of the struct.
void PrintTo(const Logged &r, std::ostream *os) { *os << r.what; }

// The arguments one blank apart, an empty one or one with a blank in double quotes.
std::string joined(const std::vector<std::string> &args)
{
    std::string s;
    for (size_t i = 0; i < args.size(); i++) {
        // A quote inside an argument does not by itself call for quotes, and nothing is escaped at
        // this stage: P0:"C" would stay as it is, while RZ "K would become "RZ "K".
        bool q = args[i].empty() || args[i].find_first_of(" \t") != std::string::npos;
        s += (i ? " " : "") + std::string(q ? "\"" : "") + args[i] + (q ? "\"" : "");
    }
    return s;
}

// joined() as CMD= writes it: quotes and backslashes escaped.
std::string escaped(const std::string &s)
{
    // Must run on the joined text, so that the quotes joined() adds are escaped too: an empty
    // argument ends up as \"\" in the file. Bytes outside ASCII pass through unchanged here, so
    // the rows of the Record suites have to stay within ASCII.
    std::string e;
    for (char c : s) e += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
    return e;
}

// Holds no state; it only ties the parameter type to the test body, which the Checks, Operations
// and Errors suites share.
class Record : public ::testing::TestWithParam<Logged> {};

// The run appends exactly its line: the header with the fixed clock, RESULT and CODE as
// the batch sees them, CMD, the figures; and the parser reads it back into those fields.
TEST_P(Record, AppendsExactlyTheExpectedLine)
{
    const Logged &c = GetParam();
    // The log is named before the arguments of the case, so a row whose own arguments are
    // incomplete, such as one ending in a second "-log" without a file, still has R.TXT to leave
    // its record in.
    std::vector<std::string> args = {"-nl", "-log", "R.TXT"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SimResult r = run_checked(args, c.machine, c.files);
    EXPECT_EQ(r.status, c.status) << r.out;
    // The whole file is compared, so a second line, a missing CR LF or a stray blank fails the
    // test. For the WB row the text is RZK 1.04 2026-12-20 10:00:00 RESULT=DONE CODE=255 CMD="-nl
    // -log R.TXT /WB 1000 55" and nothing between the last quote and CR LF.
    std::string want = std::string("RZK 1.04 2026-12-20 10:00:00 RESULT=") + c.result +
                       " CODE=" + std::to_string(c.status) + " CMD=\"" + escaped(joined(args)) + "\"" + c.line + "\r\n";
    // Stops here when there is no log, because at() would throw below and hide the program's
    // output.
    ASSERT_TRUE(r.files.count("R.TXT")) << r.out;
    EXPECT_EQ(r.files.at("R.TXT"), want);

    RecordLine rec;
    std::string why;
    // The fields below mean something only after a successful parse, so a failure ends the test
    // with the parser's reason.
    ASSERT_TRUE(parse_record(r.files.at("R.TXT"), &rec, &why)) << why;
    EXPECT_EQ(rec.version, "1.04");
    EXPECT_EQ(rec.get("RESULT"), c.result);
    // Compared with the status the run really returned and not with the expected one, which ties
    // the record to the errorlevel even when the row itself is wrong.
    EXPECT_EQ(rec.get("CODE"), std::to_string(r.status));
    // The parser has to undo the escaping but keep the quotes that joined() added, so the field
    // equals the joined text and not a list of arguments.
    EXPECT_EQ(rec.get("CMD"), joined(args));
}

INSTANTIATE_TEST_SUITE_P(
    Checks, Record,
    ::testing::Values(
        Logged{"S E820 holds", {"/S", "2048", "0", "-t", "1"}, " method=1 size_kb=2097152 want_kb=2097152", "PASS", 0},
        Logged{"S E820 one KB off",
               {"/S", "2048", "1", "-t", "1"},
               " method=1 size_kb=2097152 want_kb=2097153",
               "FAIL",
               255},
        Logged{"S range",
               {"/S", "-s", "1024", "2048", "-t", "1"},
               " method=1 size_kb=2097152 range_mb=1024-2048",
               "PASS",
               0},
        Logged{"S probing",
               {"/S", "512", "-t", "3"},
               " method=3 size_kb=524288 want_kb=524288",
               "PASS",
               0,
               {"memory=512"}},
        Logged{"S type 17 with the inventory",
               {"/S", "3072"},
               " method=5 size_kb=3145728 want_kb=3145728" + kDimms,
               "PASS",
               0,
               {"smbios=t.bin"},
               {{"t.bin", kTable}}},
        Logged{"S type 19",
               {"/S", "3071", "-t", "6"},
               " method=6 size_kb=3145728 want_kb=3144704",
               "FAIL",
               255,
               {"smbios=t.bin"},
               {{"t.bin", kTable}}},
        Logged{"CM holds",
               {"/CM", "1", "2048"},
               " slot=1 size_mb=2048 want_mb=2048" + kDimms,
               "PASS",
               0,
               {"smbios=t.bin"},
               {{"t.bin", kTable}}},
        Logged{"CM the empty slot",
               {"/CM", "2", "2048"},
               " slot=2 size_mb=0 want_mb=2048" + kDimms,
               "FAIL",
               255,
               {"smbios=t.bin"},
               {{"t.bin", kTable}}},
        Logged{"CS holds",
               {"/CS", "3", "667"},
               " slot=3 speed_mhz=667 want_mhz=667" + kDimms,
               "PASS",
               0,
               {"smbios=t.bin"},
               {{"t.bin", kTable}}},
        Logged{"CS another speed",
               {"/CS", "1", "2666"},
               " slot=1 speed_mhz=2400 want_mhz=2666" + kDimms,
               "FAIL",
               255,
               {"smbios=t.bin"},
               {{"t.bin", kTable}}},
        Logged{"CWS holds",
               {"/CWS", "667"},
               " speed_mhz=667 want_mhz=667" + kDimms,
               "PASS",
               0,
               {"smbios=t.bin"},
               {{"t.bin", kTable}}},
        Logged{"CWS another speed",
               {"/CWS", "2400"},
               " speed_mhz=667 want_mhz=2400" + kDimms,
               "FAIL",
               255,
               {"smbios=t.bin"},
               {{"t.bin", kTable}}},
        Logged{"CPS holds",
               {"/CPS", "0"},
               " t17_kb=3145728 t19_kb=3145728 percent=0.000000 limit=0.000000" + kDimms,
               "PASS",
               0,
               {"smbios=t.bin"},
               {{"t.bin", kTable}}},
        Logged{"CPS off by more than the limit",
               {"/CPS"},
               " t17_kb=4194304 t19_kb=3670016 percent=12.500000 limit=10.000000 dimm1=A:4096:DDR4:2400:::",
               "FAIL",
               255,
               {"smbios=t.bin"},
               {{"t.bin", dumpbin(array16(0x1000, 1) + device17(0x1100, 0x1000, 4096, 0x1A, 2400, "A") +
                                  range19(0x1300, 0, 3670015) + end_of_table())}}},
        Logged{"RBit holds", {"/RBit", "1000", "61"}, " addr=1000 data=5A bit=6 check=1", "PASS", 0, {kBytes}},
        Logged{"RBit does not", {"/RBit", "1000", "60"}, " addr=1000 data=5A bit=6 check=0", "FAIL", 255, {kBytes}},
        Logged{"RB with a check", {"/RB", "1000", "-cd", "5A"}, " addr=1000 data=5A check=5A", "PASS", 0, {kBytes}},
        Logged{"RB check value above a byte",
               {"/RB", "1000", "-cd", "15A"},
               " addr=1000 data=5A check=15A",
               "FAIL",
               255,
               {kBytes}},
        Logged{"RW masked, fails",
               {"/rw", "1000", "-Mask", "FF00", "-cd", "3C5A"},
               " addr=1000 data=3C5A mask=FF00 check=3C5A",
               "FAIL",
               255,
               {kBytes}},
        Logged{"RD compares 32 bits",
               {"/RD", "1000", "-cd", "817E3C5A"},
               " addr=1000 data=817E3C5A check=817E3C5A",
               "PASS",
               0,
               {kBytes}},
        Logged{"C equal", {"/C", "1000", "1000", "4"}, "", "PASS", 0, {kBytes}},
        Logged{"C differs",
               {"/C", "1000", "1001", "2"},
               " addr1=1000 data1=5A addr2=1001 data2=3C",
               "FAIL",
               255,
               {kBytes}},
        Logged{"CPB holds", {"/CPB", "1000", "5A", "1"}, "", "PASS", 0, {kBytes}},
        Logged{
            "CPW differs", {"/CPW", "1000", "3C5A", "4"}, " addr=1002 data=817E pattern=3C5A", "FAIL", 255, {kBytes}},
        Logged{"CPD differs",
               {"/CPD", "1000", "817E3C5B", "4"},
               " addr=1000 data=817E3C5A pattern=817E3C5B",
               "FAIL",
               255,
               {kBytes}},
        Logged{"T finds both", {"/T", "6000", "8000", "RZK!"}, " addr1=7000 addr2=7004 found=2", "PASS", 0, {kText}},
        Logged{"T finds none", {"/T", "6000", "6FFF", "RZK!"}, " found=0", "FAIL", 255, {kText}},
        Logged{"A until a key", {"/A", "1000"}, " passes=300", "PASS", 0, {"keys_after=300:x"}},
        Logged{"A over a stuck bit",
               {"/A", "1000"},
               " passes=1 addr=1000 wrote=FB95613F read=FB95613B",
               "FAIL",
               255,
               {"keys_after=300:x", "fault=1000:2:stuck0"}},
        // One key once in a line: the second aging test's figures are a2_.
        Logged{"A twice, both pass",
               {"/A", "1000", "/A", "2000"},
               " passes=300 a2_passes=298",
               "PASS",
               0,
               {"keys_after=300:x", "keys_after=600:x"}},
        // A mismatch is a failed check, whatever the second test could not check.
        Logged{"A fails, then A without a pass",
               {"/A", "1000", "/A", "2000"},
               " passes=1 addr=1000 wrote=FB95613F read=FB95613B a2_passes=0 error=no_pass",
               "FAIL",
               255,
               {"fault=1000:2:stuck0", "keys_after=2:x"}},
        Logged{"A failed, then a write",
               {"/A", "1000", "/WB", "2000", "1"},
               " passes=1 addr=1000 wrote=FB95613F read=FB95613B",
               "FAIL",
               255,
               {"keys_after=300:x", "fault=1000:2:stuck0"}},
        Logged{"RF restores",
               {"/RF", "d.txt"},
               " bytes=16 mismatches=0",
               "PASS",
               0,
               {},
               {{"d.txt", restore_line(0x5000, 16)}}},
        Logged{"RF into the ROM",
               {"/RF", "d.txt"},
               " bytes=1 mismatches=1",
               "FAIL",
               255,
               {},
               {{"d.txt", restore_line(0xF0000, 1)}}}));

// Commands that only read, write or show end in DONE with 255, since there is no verdict to
// report. The last row is the exception: the read after /A checks nothing, so the pass of the
// aging test stands and the figures of both commands follow each other in one line. The mask is
// written as wide as the access, 000000FF for a double word against FF00 for the word in the
// Checks suite.
INSTANTIATE_TEST_SUITE_P(
    Operations, Record,
    ::testing::Values(Logged{"RB without a check", {"/RB", "1000"}, " addr=1000 data=5A", "DONE", 255, {kBytes}},
                      Logged{"RD masked without a check",
                             {"/RD", "1000", "-Mask", "FF"},
                             " addr=1000 data=817E3C5A mask=000000FF",
                             "DONE",
                             255,
                             {kBytes}},
                      Logged{"WBit", {"/WBit", "1000", "01"}, "", "DONE", 255},
                      Logged{"WB", {"/WB", "1000", "55"}, "", "DONE", 255},
                      Logged{"WW", {"/ww", "1000", "55AA"}, "", "DONE", 255},
                      Logged{"WD", {"/WD", "1000", "11223344"}, "", "DONE", 255},
                      Logged{"FB", {"/FB", "1000", "55", "4"}, "", "DONE", 255},
                      Logged{"FW", {"/FW", "1000", "55", "4"}, "", "DONE", 255},
                      Logged{"FD", {"/FD", "1000", "55", "4"}, "", "DONE", 255},
                      Logged{"B", {"/B", "1000", "2000", "10"}, "", "DONE", 255},
                      Logged{"D until Esc", {"/D", "1000"}, "", "DONE", 255, {"keys=Esc"}},
                      Logged{"DD", {"/DD", "1000", "100F"}, "", "DONE", 255},
                      Logged{"A passed, then a read without a check",
                             {"/A", "1000", "/RB", "1000"},
                             " passes=300 addr=1000 data=00",
                             "PASS",
                             0,
                             {"keys_after=300:x"}}));

INSTANTIATE_TEST_SUITE_P(
    Errors, Record,
    ::testing::Values(
        Logged{"no command", {}, " error=usage", "ERROR", 255}, Logged{"help", {"/?"}, " error=usage", "ERROR", 255},
        Logged{"a command without its values", {"/RB"}, " error=parameter", "ERROR", 255},
        Logged{"an option without its value", {"/RB", "1000", "-Mask"}, " error=parameter", "ERROR", 255},
        Logged{"a second -log without its file", {"/RB", "1000", "-log"}, " error=parameter", "ERROR", 255},
        Logged{"a bin file name too long",
               {"-bin", "ABCDEFGHIJKLMNOPQRSTU", "/DD", "0", "1"},
               " error=parameter",
               "ERROR",
               255},
        Logged{"DD upside down", {"/DD", "2000", "1000"}, " error=parameter", "ERROR", 255},
        Logged{"T with an empty pattern", {"/T", "0", "10", ""}, " error=parameter", "ERROR", 255},
        Logged{"T without its pattern", {"/T", "0", "10"}, " error=usage", "ERROR", 255},
        Logged{"RF without a name", {"/RF", ""}, " error=parameter", "ERROR", 255},
        Logged{"protected mode", {"/RB", "1000"}, " error=protected_mode", "ERROR", 255, {"protected=yes"}},
        Logged{"A20 closed", {"/RB", "1000"}, " error=a20", "ERROR", 255, {"a20=closed", "kbc=none", "port92=none"}},
        Logged{"no SMBIOS table for CM",
               {"/CM", "1", "2048"},
               " error=no_smbios slot=1 size_mb=0 want_mb=2048",
               "ERROR",
               255},
        Logged{
            "no SMBIOS table for S", {"/S", "512"}, " error=no_smbios method=5 size_kb=0 want_kb=524288", "ERROR", 255},
        // The errorlevel says the unknown speed was asked for; the record says nothing was checked.
        Logged{"no SMBIOS table, CWS 32767",
               {"/CWS", "32767"},
               " error=no_smbios speed_mhz=32767 want_mhz=32767",
               "ERROR",
               0},
        // Without a coprocessor the percentage is computed all the same: a check, not an error.
        Logged{"no FPU for CPS",
               {"/CPS"},
               " t17_kb=3145728 t19_kb=3145728 percent=0.000000 limit=10.000000" + kDimms,
               "PASS",
               0,
               {"fpu=none", "smbios=t.bin"},
               {{"t.bin", kTable}}},
        Logged{"RF of a missing file", {"/RF", "none.txt"}, " error=file", "ERROR", 255},
        Logged{"RF of a file without dump lines",
               {"/RF", "d.txt"},
               " error=no_data bytes=0 mismatches=0",
               "ERROR",
               255,
               {},
               {{"d.txt", "hello\r\n"}}},
        Logged{"A stopped before its first pass", {"/A", "1000"}, " passes=0 error=no_pass", "ERROR", 255, {"keys=x"}},
        // never DONE: the aging test checked nothing
        Logged{"A without a pass, then a write",
               {"/A", "1000", "/WB", "2000", "1"},
               " passes=0 error=no_pass",
               "ERROR",
               255,
               {"keys=x"}},
        Logged{"u refused by a 386", {"-u", "/RB", "1000", "-cd", "5A"}, " error=cache", "ERROR", 255, {"cpu=386"}},
        Logged{"u under a protected-mode host",
               {"-u", "/RB", "1000", "-cd", "5A"},
               " error=protected_mode",
               "ERROR",
               255,
               {"protected=yes"}},
        Logged{"DD to a bin file that cannot be made",
               {"/DD", "1000", "1001", "-bin", "no/D.BIN"},
               " error=file",
               "ERROR",
               255}));

// CMD gives back the arguments: one with a blank in escaped quotes, a quote and a
// backslash escaped, a byte outside ASCII as \xHH.
TEST(RecordLine, CommandLineIsQuotedAndEscaped)
{
    // The pattern holds a blank, a quote and a backslash at once, so all three rules meet in one
    // argument. It is not in memory, where a K and not a blank follows RZ, hence found=0.
    SimResult r = run_checked({"-nl", "-log", "R.TXT", "/T", "7000", "7010", "RZ \"K\\", "x\xE9"}, {kText});
    ASSERT_TRUE(r.files.count("R.TXT"));
    const std::string &line = r.files.at("R.TXT");
    // In the file the pattern reads \"RZ \"K\\\" : the opening, inner and closing quotes get one
    // backslash each and the argument's own backslash is doubled. The byte E9h becomes the four
    // characters \xE9, which keeps the line plain ASCII.
    EXPECT_NE(line.find(" CMD=\"-nl -log R.TXT /T 7000 7010 \\\"RZ \\\"K\\\\\\\" x\\xE9\" found=0\r\n"),
              std::string::npos)
        << line;
    RecordLine rec;
    std::string why;
    ASSERT_TRUE(parse_record(line, &rec, &why)) << why;
    // One level of escaping is gone: the quotes around the pattern remain, and \xE9 is a single
    // byte again.
    EXPECT_EQ(rec.get("CMD"), "-nl -log R.TXT /T 7000 7010 \"RZ \"K\\\" x\xE9");
    EXPECT_EQ(rec.get("found"), "0");
}

// The parser reads the inventory back: locator, size, type, speed of each device.
TEST(RecordLine, InventoryReadsBack)
{
    SimResult r = run_checked({"-nl", "-log", "R.TXT", "/CM", "1", "2048"}, {"smbios=t.bin"}, {{"t.bin", kTable}});
    RecordLine rec;
    std::string why;
    ASSERT_TRUE(parse_record(r.files.at("R.TXT"), &rec, &why)) << why;
    const std::vector<std::vector<std::string>> want = {{"DIMM A", "2048", "DDR4", "2400", "", "", ""},
                                                        {"B", "0", "", "0", "", "", ""},
                                                        {"P0:\"C\"", "1024", "DDR2 FB-DIMM", "667", "", "", ""},
                                                        {"", "unknown", "", "0", "", "", ""}};
    for (size_t i = 0; i < want.size(); i++) {
        const RecordField *f = rec.find("dimm" + std::to_string(i + 1));
        ASSERT_NE(f, nullptr) << i;
        EXPECT_EQ(f->parts, want[i]) << f->raw;
    }
}

// A log that exists is appended to, never cut; run after run, one line each.
TEST(RecordLine, AppendsToTheFileThatExists)
{
    SimMachine m;
    // The old text ends in CR LF, so the new record begins on a line of its own without the
    // program having to add a line break.
    m.files = {{"R.TXT", "earlier line\r\n"}};
    m.settings = {kBytes};
    SimResult r = run_sim(m, {"-nl", "-log", "R.TXT", "/RB", "1000", "-cd", "5A"});
    ASSERT_TRUE(r.files.count("R.TXT"));
    // Comparing the complete content shows both that the old bytes are still in front and that
    // exactly one line was added.
    EXPECT_EQ(r.files.at("R.TXT"), "earlier line\r\nRZK 1.04 2026-12-20 10:00:00 RESULT=PASS CODE=0 "
                                   "CMD=\"-nl -log R.TXT /RB 1000 -cd 5A\" addr=1000 data=5A check=5A\r\n");
}

// The clock is read when the line is written.
// The head's date and time are the machine's clock as it reads, two digits each: the host's
// time zone (TZ of the process that runs the machine) moves neither the hour nor the date.
TEST(RecordLine, DateAndTimeComeFromTheClock)
{
    struct Case {
        const char *clock, *tz, *head;
    };
    const Case cases[] = {
        {"2027-02-03 04:05:06", nullptr, "RZK 1.04 2027-02-03 04:05:06 "},
        {"2026-12-31 23:59:59", "XYZ-5", "RZK 1.04 2026-12-31 23:59:59 "},
        {"2028-02-29 00:00:00", "XYZ+3", "RZK 1.04 2028-02-29 00:00:00 "},
    };
    const char *saved = getenv("TZ");
    const std::string before = saved ? saved : "";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.clock);
        if (c.tz) setenv("TZ", c.tz, 1);
        SimResult r = run_checked({"-nl", "-log", "R.TXT", "/WB", "1000", "1"}, {std::string("clock=") + c.clock});
        if (saved)
            setenv("TZ", before.c_str(), 1);
        else
            unsetenv("TZ");
        EXPECT_EQ(r.files.at("R.TXT").substr(0, 29), c.head);
    }
}

// An inventory longer than the line drops whole entries from its end, never the command's
// figures: the line stays within 4096 bytes, ends in truncated=yes, and holds dimm1 to
// dimmN without a gap, each entry complete.
TEST(RecordLine, TooLongAnInventoryDropsWholeEntriesFromTheEnd)
{
    std::string table = array16(0x1000, 100);
    const std::string locator(40, 'L');
    for (int i = 0; i < 100; i++)
        table += module17(uint16_t(0x1100 + i), 0x1000, 1024, 0x1A, 2400, locator, "Maker", "S" + std::to_string(i),
                          "PART-1234");
    SimResult r = run_checked({"-nl", "-4UI", "-log", "R.TXT", "/CM", "1", "1024"}, {"smbios=t.bin"},
                              {{"t.bin", dumpbin(table + end_of_table())}});
    EXPECT_EQ(r.status, 0);
    const std::string &line = r.files.at("R.TXT");
    EXPECT_LE(line.size(), 4096u);
    EXPECT_GT(line.size(), 4000u) << "the line is filled before entries are dropped";
    EXPECT_EQ(line.substr(line.size() - 16), " truncated=yes\r\n");
    RecordLine rec;
    std::string why;
    ASSERT_TRUE(parse_record(line, &rec, &why)) << why;
    EXPECT_EQ(rec.get("RESULT"), "PASS");
    EXPECT_EQ(rec.get("slot"), "1");
    EXPECT_EQ(rec.get("size_mb"), "1024");
    EXPECT_EQ(rec.get("want_mb"), "1024");
    size_t n = 0;
    while (rec.find("dimm" + std::to_string(n + 1))) n++;
    EXPECT_GT(n, 30u);
    EXPECT_LT(n, 100u);
    for (size_t i = 0; i < n; i++)
        EXPECT_EQ(
            rec.find("dimm" + std::to_string(i + 1))->parts,
            (std::vector<std::string>{locator, "1024", "DDR4", "2400", "Maker", "PART-1234", "S" + std::to_string(i)}));
    EXPECT_EQ(rec.fields.size(), 3 + 3 + n + 1) << "RESULT CODE CMD, the three figures, the entries, truncated";
}

// A command line longer than CMD's share of the line (a host's) is cut, ending in "...";
// the figures after it stay, and the line reads back.
TEST(RecordLine, TooLongACommandLineIsCutNotEmptied)
{
    const std::string pattern(3000, 'Q');
    SimResult r = run_checked({"-nl", "-log", "R.TXT", "/T", "7000", "7010", pattern}, {kText});
    EXPECT_EQ(r.status, 255);
    const std::string &line = r.files.at("R.TXT");
    RecordLine rec;
    std::string why;
    ASSERT_TRUE(parse_record(line, &rec, &why)) << why;
    const std::string cmd = rec.get("CMD");
    EXPECT_EQ(cmd.substr(0, 30), "-nl -log R.TXT /T 7000 7010 QQ");
    EXPECT_EQ(cmd.substr(cmd.size() - 4), "Q...");
    EXPECT_LE(cmd.size(), 1024u);
    EXPECT_EQ(rec.get("error"), "parameter");  // a pattern that long is refused
    EXPECT_EQ(rec.find("truncated"), nullptr);
}

// Without -log there is no file; with a log that cannot be opened one console message and
// errorlevel 255 (the record is lost), standard output as it was.
TEST(RecordLine, NoLogNoFileAndAnUnwritableLogFailsTheRun)
{
    SimResult plain = run_checked({"-nl", "-4UI", "/RB", "1000", "-cd", "5A"}, {kBytes, "redirected=yes"});
    for (const auto &f : plain.files) ADD_FAILURE() << "unexpected file " << f.first;
    SimResult bad =
        run_checked({"-nl", "-4UI", "/RB", "1000", "-cd", "5A", "-log", "no/R.TXT"}, {kBytes, "redirected=yes"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(bad.status, 255);
    EXPECT_EQ(bad.out, plain.out);
    EXPECT_EQ(trimmed(bad.row(1)), "ERROR!! Cannot Open Log File no/R.TXT");
}

// "-log" without its file is a parameter error like any option's, and writes nothing.
TEST(RecordLine, MissingFileIsAParameterError)
{
    // Here no "-log" names a file, so there is nowhere to leave a record. The Errors suite has the
    // opposite case, where an earlier "-log R.TXT" receives the parameter error of a later one.
    SimResult r = run_checked({"-nl", "/RB", "1000", "-log"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "Parameter .. ERROR");
    // Also catches a file created under an empty or wrong name, which a look for R.TXT would miss.
    EXPECT_TRUE(r.files.empty());
}

// One command line to be run twice. The arguments leave out "-log" and the settings leave out the
// SMBIOS table, because the test adds both.
struct Same {
    const char *what;
    std::vector<std::string> args;
    std::vector<std::string> machine;
};

void PrintTo(const Same &s, std::ostream *os) { *os << s.what; }

// A fixture of its own because its cases carry no expected values: the run without the log is the
// reference.
class RecordIsExtra : public ::testing::TestWithParam<Same> {};

// Every byte of standard output, every screen cell, the cursor and the errorlevel are
// those of the same run without "-log".
TEST_P(RecordIsExtra, OutputIsTheSameWithAndWithoutLog)
{
    const Same &s = GetParam();
    std::vector<std::string> settings = s.machine;
    settings.push_back("smbios=t.bin");
    std::map<std::string, std::string> files = {{"t.bin", kTable}};
    SimResult without = run_checked(s.args, settings, files);
    std::vector<std::string> args = s.args;
    args.insert(args.end(), {"-log", "R.TXT"});
    SimResult with = run_checked(args, settings, files);
    EXPECT_EQ(mismatch(outcome_of(without), outcome_of(with)), "");
    EXPECT_EQ(with.chars, without.chars);
    EXPECT_EQ(with.attrs, without.attrs);
    EXPECT_EQ(with.cursor_x, without.cursor_x);
    EXPECT_EQ(with.cursor_y, without.cursor_y);
    EXPECT_EQ(with.cursor_start, without.cursor_start);
    EXPECT_TRUE(with.files.count("R.TXT"));
}

// Several commands run both on the screen and redirected, and with different display options,
// because a stray byte from the log could show up in either place: in `out` when redirected, in
// the cells or the cursor position otherwise.
INSTANTIATE_TEST_SUITE_P(Screens, RecordIsExtra,
                         ::testing::Values(Same{"CM on the screen", {"/CM", "1", "2048"}, {}},
                                           Same{"CM redirected", {"/CM", "1", "2048"}, {"redirected=yes"}},
                                           Same{"CM -4UI", {"-4UI", "/CM", "1", "2048"}, {}},
                                           Same{"CM -4UI redirected", {"-4UI", "/CM", "1", "2048"}, {"redirected=yes"}},
                                           Same{"S E820 redirected", {"/S", "2048", "-t", "1"}, {"redirected=yes"}},
                                           Same{"S -4UI -nd", {"-4UI", "-nd", "/S", "3072"}, {}},
                                           Same{"CPS", {"/CPS"}, {}},
                                           Same{"RB -nl redirected", {"-nl", "/RB", "1000"}, {"redirected=yes"}},
                                           Same{"usage", {}, {}}, Same{"T", {"/T", "0", "100", "AB"}, {}}));

// ---------------------------------------------------------------------------------
// A record that cannot be written whole is not written at all: the file as it was (or
// still missing), the console message, errorlevel 255 where the run would have passed,
// and the screen's Return_Code agrees.

struct Lost {
    const char *what;
    std::vector<std::string> machine;
    const char *log;
    std::map<std::string, std::string> files;  // before the run
    const char *message;
};

void PrintTo(const Lost &l, std::ostream *os) { *os << l.what; }

class LostRecord : public ::testing::TestWithParam<Lost> {};

TEST_P(LostRecord, LeavesTheFileAsItWasAndFailsTheRun)
{
    const Lost &c = GetParam();
    std::vector<std::string> settings = c.machine;
    settings.push_back(kBytes);
    for (bool logo : {false, true}) {
        SCOPED_TRACE(logo ? "with the logo" : "-nl");
        std::vector<std::string> args = {"-log", c.log, "/RB", "1000", "-cd", "5A"};
        if (!logo) args.insert(args.begin(), "-nl");
        SimResult r = run_checked(SimMachine{settings, "", c.files}, args);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.files, c.files) << "the file system as it was";
        bool said = false;
        for (const std::string &row : r.screen) said = said || row.find(c.message) != std::string::npos;
        EXPECT_TRUE(said) << c.message;
        if (logo) EXPECT_NE(r.row(25).find("Return_Code=-1"), std::string::npos) << r.row(25);
    }
}

const std::map<std::string, std::string> kEarlier = {{"R.TXT", "earlier line\r\n"}};

INSTANTIATE_TEST_SUITE_P(
    Disks, LostRecord,
    ::testing::Values(
        Lost{"full disk, the log there", {"disk_free=40"}, "R.TXT", kEarlier, "ERROR!! Cannot Write Log File R.TXT"},
        Lost{"full disk, no log yet", {"disk_free=0"}, "R.TXT", {}, "ERROR!! Cannot Write Log File R.TXT"},
        Lost{"missing folder", {}, "no/R.TXT", {}, "ERROR!! Cannot Open Log File no/R.TXT"},
        Lost{"write-protected disk, the log there",
             {"write_protect=yes"},
             "R.TXT",
             kEarlier,
             "ERROR!! Cannot Write Log File R.TXT"},
        Lost{"write-protected disk, no log yet",
             {"write_protect=yes"},
             "R.TXT",
             {},
             "ERROR!! Cannot Open Log File R.TXT"}));

// The room on the disk is what decides: a line that just fits is appended; one byte less
// and the file keeps the lines it had, nothing glued to them.
TEST(RecordLine, FullDiskByOneByteKeepsTheWholeLines)
{
    SimMachine m;
    m.settings = {kBytes};
    SimResult first = run_checked(m, {"-nl", "-log", "R.TXT", "/RB", "1000", "-cd", "5A"});
    ASSERT_EQ(first.status, 0);
    const std::string line = first.files.at("R.TXT");
    m.files = first.files;
    m.settings = {kBytes, "disk_free=" + std::to_string(line.size())};
    SimResult second = run_checked(m, {"-nl", "-log", "R.TXT", "/RB", "1000", "-cd", "5A"});
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.files.at("R.TXT"), line + line);
    m.files = second.files;
    m.settings = {kBytes, "disk_free=" + std::to_string(line.size() - 1)};
    SimResult third = run_checked(m, {"-nl", "-log", "R.TXT", "/RB", "1000", "-cd", "5A"});
    EXPECT_EQ(third.status, 255);
    EXPECT_EQ(third.files.at("R.TXT"), line + line);
}

// ---------------------------------------------------------------------------------
// "-u" puts CR0's CD and NW back as it found each of them, the record says the run passed.

struct CacheStart {
    const char *caches;
    uint64_t cr0;
};

class UncachedRecord : public ::testing::TestWithParam<CacheStart> {};

TEST_P(UncachedRecord, EndsWithCdAndNwAsFound)
{
    const CacheStart &c = GetParam();
    SimResult r = run_checked({"-nl", "-u", "-log", "R.TXT", "/RB", "1000", "-cd", "5A"},
                              {kBytes, std::string("caches=") + c.caches});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.stats["cr0_blset"], 0x60000010u) << "the command runs with the caches off";
    EXPECT_EQ(r.stats["cr0"], c.cr0);
    RecordLine rec;
    std::string why;
    ASSERT_TRUE(parse_record(r.files.at("R.TXT"), &rec, &why)) << why;
    EXPECT_EQ(rec.get("RESULT"), "PASS");
}

INSTANTIATE_TEST_SUITE_P(EveryCombination, UncachedRecord,
                         ::testing::Values(CacheStart{"on", 0x10}, CacheStart{"off", 0x60000010},
                                           CacheStart{"cd", 0x40000010}, CacheStart{"nw", 0x20000010}),
                         [](const ::testing::TestParamInfo<CacheStart> &i) { return std::string(i.param.caches); });

// ---------------------------------------------------------------------------------
// Servers: the line holds head, CMD, the command's figures, the identity, the inventory,
// in that order, every figure and every module there.

// The keys of a record after CMD, in order.
std::vector<std::string> keys_of(const RecordLine &rec)
{
    std::vector<std::string> keys;
    for (size_t i = 3; i < rec.fields.size(); i++) keys.push_back(rec.fields[i].key);
    return keys;
}

// The figures, then the identity keys there are, then dimm1..dimmN.
void expect_order(const RecordLine &rec, const std::vector<std::string> &figures, size_t dimms, bool identity)
{
    std::vector<std::string> want = figures;
    if (identity)
        for (const char *k :
             {"sys_manufacturer", "sys_product", "sys_serial", "sys_uuid", "board_product", "board_serial"})
            want.push_back(k);
    for (size_t i = 1; i <= dimms; i++) want.push_back("dimm" + std::to_string(i));
    EXPECT_EQ(keys_of(rec), want);
}

std::vector<std::string> example_machine(const std::string &name)
{
    std::ifstream in(std::string(RZK_EXAMPLE_MACHINES_DIR) + "/" + name);
    std::vector<std::string> settings;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line.compare(0, 7, "smbios=") == 0)
            line = "smbios=" + std::string(RZK_EXAMPLE_MACHINES_DIR) + "/" + line.substr(7);
        settings.push_back(line);
    }
    return settings;
}

struct ServerRun {
    const char *what;
    std::vector<std::string> args;
    std::vector<std::string> figures;
    int status;
    std::vector<std::string> machine = {};
};

void PrintTo(const ServerRun &r, std::ostream *os) { *os << r.what; }

class SixteenSlots : public ::testing::TestWithParam<ServerRun> {};

TEST_P(SixteenSlots, EveryFigureAndEveryModule)
{
    const ServerRun &c = GetParam();
    std::vector<std::string> args = {"-nl", "-log", "R.TXT"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<std::string> settings = example_machine("sys-1027r.machine");
    settings.insert(settings.end(), c.machine.begin(), c.machine.end());
    SimResult r = run_checked(args, settings);
    EXPECT_EQ(r.status, c.status);
    RecordLine rec;
    std::string why;
    ASSERT_TRUE(parse_record(r.files.at("R.TXT"), &rec, &why)) << why;
    expect_order(rec, c.figures, 16, true);
    EXPECT_EQ(rec.get("sys_serial"), "E09626824801435");
    EXPECT_EQ(rec.get("board_product"), "X9DRW");
    EXPECT_EQ(rec.find("dimm13")->parts,
              (std::vector<std::string>{"P2-DIMMG1", "4096", "DDR3", "1333", "Micron                        ",
                                        "18KSF51272PZ-1G4K ", "346C4A0E    "}));
}

INSTANTIATE_TEST_SUITE_P(Server, SixteenSlots,
                         ::testing::Values(ServerRun{"CM", {"/CM", "3", "8192"}, {"slot", "size_mb", "want_mb"}, 255},
                                           ServerRun{"CS", {"/CS", "16", "1333"}, {"slot", "speed_mhz", "want_mhz"}, 0},
                                           ServerRun{"S", {"/S", "65536"}, {"method", "size_kb", "want_kb"}, 0},
                                           ServerRun{"CWS", {"/CWS", "1333"}, {"speed_mhz", "want_mhz"}, 0},
                                           ServerRun{"CPS", {"/CPS"}, {"t17_kb", "t19_kb", "percent", "limit"}, 0},
                                           ServerRun{"A then CM",
                                                     {"/A", "1000", "/CM", "16", "4096"},
                                                     {"passes", "slot", "size_mb", "want_mb"},
                                                     0,
                                                     {"keys_after=300:x"}}));

// A 32-slot server with every string as long as servers give them (padded makers, parts,
// serials) fits the line whole.
TEST(RecordLine, ThirtyTwoSlotsWithEveryStringFitWhole)
{
    std::string table = system1("Supermicro", "SYS-4029GP-TRT2-OTTO-21", "S123456789012345",
                                std::string("\x10\x32\x54\x76\x98\xBA\xDC\xFE\x01\x23\x45\x67\x89\xAB\xCD\xEF", 16)) +
                        board2("X11DPG-OT-CPU", "ZM189S012345") + array16(0x1000, 32);
    for (int i = 0; i < 32; i++) {
        char loc[32];
        snprintf(loc, sizeof loc, "P%d-DIMM%c%d", 1 + i / 16, 'A' + (i % 16) / 2, 1 + i % 2);
        table += module17(uint16_t(0x1100 + i), 0x1000, 16384, 0x1A, 2933, loc, "Samsung" + std::string(23, ' '),
                          "0x" + std::to_string(10000000 + i) + "    ", "M393A4K40CB2-CVF    ");
    }
    table += range19(0x1300, 0, 0xFFFFFFFF) + end_of_table();
    SimResult r = run_checked({"-nl", "-log", "R.TXT", "/A", "1000", "/CM", "32", "16384"},
                              {"smbios=t.bin", "keys_after=300:x"}, {{"t.bin", dumpbin(table)}});
    EXPECT_EQ(r.status, 0);
    const std::string &line = r.files.at("R.TXT");
    EXPECT_LE(line.size(), 4096u);
    EXPECT_GT(line.size(), 3000u);
    RecordLine rec;
    std::string why;
    ASSERT_TRUE(parse_record(line, &rec, &why)) << why;
    expect_order(rec, {"passes", "slot", "size_mb", "want_mb"}, 32, true);
    EXPECT_EQ(rec.get("sys_uuid"), "76543210-BA98-FEDC-0123-456789ABCDEF");
    EXPECT_EQ(rec.get("sys_product"), "SYS-4029GP-TRT2-OTTO-21");
    EXPECT_EQ(rec.get("board_serial"), "ZM189S012345");
    EXPECT_EQ(rec.find("dimm32")->parts,
              (std::vector<std::string>{"P2-DIMMH2", "16384", "DDR4", "2933", "Samsung" + std::string(23, ' '),
                                        "M393A4K40CB2-CVF    ", "0x10000031    "}));
}

// Identity values as the record writes them: quoted where needed, an absent or blank
// string empty, a UUID of all FFh (not settable) empty; no type 2, no board keys; the
// entry point's version decides the UUID's byte order.
TEST(RecordLine, IdentityValues)
{
    const std::string uuid("\x10\x32\x54\x76\x98\xBA\xDC\xFE\x01\x23\x45\x67\x89\xAB\xCD\xEF", 16);
    std::string table = system1("ACME \"Labs\"", "   ", "", std::string(16, '\xFF')) + array16(0x1000, 1) +
                        module17(0x1100, 0x1000, 4096, 0x1A, 2400, "A1", "  ", "SN:1", "") + end_of_table();
    SimResult r =
        run_checked({"-nl", "-log", "R.TXT", "/CM", "1", "4096"}, {"smbios=t.bin"}, {{"t.bin", dumpbin(table)}});
    const std::string &line = r.files.at("R.TXT");
    EXPECT_NE(line.find(" want_mb=4096 sys_manufacturer=\"ACME \\\"Labs\\\"\" sys_product=\"\" sys_serial=\"\" "
                        "sys_uuid=\"\" dimm1=A1:4096:DDR4:2400:::\"SN:1\"\r\n"),
              std::string::npos)
        << line;
    // 2.5: the bytes in the table's order
    std::string old = dumpbin(system1("M", "P", "S", uuid) + end_of_table());
    old[7] = 5;
    old[4] = 0;
    uint8_t sum = 0;
    for (int i = 0; i < 0x1F; i++) sum = uint8_t(sum + uint8_t(old[i]));
    old[4] = char(-sum);
    SimResult r25 = run_checked({"-nl", "-log", "R.TXT", "/RB", "1000"}, {"smbios=t.bin"}, {{"t.bin", old}});
    EXPECT_NE(r25.files.at("R.TXT").find(" sys_uuid=10325476-98BA-DCFE-0123-456789ABCDEF\r\n"), std::string::npos)
        << r25.files.at("R.TXT");
    // without SMBIOS no identity key at all
    SimResult none = run_checked({"-nl", "-log", "R.TXT", "/RB", "1000"}, {kBytes});
    EXPECT_EQ(none.files.at("R.TXT").find("sys_"), std::string::npos);
    EXPECT_EQ(none.files.at("R.TXT").find("board_"), std::string::npos);
}

// ---------------------------------------------------------------------------------
// Real firmware tables: the record's identity and module strings are the strings
// dmidecode shows for each (a string the structure does not give, which dmidecode shows
// as "Not Specified", is empty; dmidecode shows bytes outside printable ASCII as '.').
// Some readings show only some types: a structure they leave out is not compared.

// dmidecode's text: the first "System Information" and "Base Board Information"
// sections, and each "Memory Device", as name -> value.
struct DmiText {
    std::map<std::string, std::string> system, board;
    std::vector<std::map<std::string, std::string>> devices;
};

DmiText read_dmidecode(const std::string &text)
{
    DmiText d;
    std::istringstream in(text);
    std::string line;
    std::map<std::string, std::string> *section = nullptr;
    bool system = false, board = false;
    while (std::getline(in, line)) {
        if (line == "System Information" && !system) {
            section = &d.system;
            system = true;
        } else if (line == "Base Board Information" && !board) {
            section = &d.board;
            board = true;
        } else if (line == "Memory Device") {
            d.devices.emplace_back();
            section = &d.devices.back();
        } else if (line.empty() || line[0] != '\t') {
            section = nullptr;
        } else if (section && line.size() > 1 && line[1] != '\t') {
            size_t colon = line.find(": ");
            if (colon != std::string::npos)
                (*section)[line.substr(1, colon - 1)] = line.substr(colon + 2);
            else if (line.back() == ':')
                (*section)[line.substr(1, line.size() - 2)] = "";
        }
    }
    return d;
}

// The record's value as dmidecode would show it.
bool shown_as(const std::string &ours, const std::string &theirs)
{
    if (ours.empty())
        return theirs.empty() || theirs == "Not Specified" || theirs == "<BAD INDEX>" ||
               theirs.find_first_not_of(' ') == std::string::npos;
    std::string shown = ours;
    for (char &c : shown)
        if (uint8_t(c) < 0x20 || uint8_t(c) >= 0x7F) c = '.';
    return shown == theirs;
}

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(tolower(c)); });
    return s;
}

TEST(RecordCorpus, IdentityAndModuleStringsAreWhatDmidecodeShows)
{
    namespace fs = std::filesystem;
    const fs::path corpus = RZK_SMBIOS_CORPUS_DIR;
    const fs::path expected = corpus / "expected-dmidecode-3.4";
    if (!fs::is_directory(expected))
        GTEST_SKIP() << "no SMBIOS corpus at " << corpus << ": the real-table cases are not run";
    int tables = 0;
    for (const auto &entry : fs::directory_iterator(expected)) {
        std::string name = entry.path().filename().string();  // <folder>_<file>.txt
        size_t cut = name.find('_');
        if (cut == std::string::npos || name.size() < 4) continue;
        fs::path table = corpus / name.substr(0, cut) / name.substr(cut + 1, name.size() - cut - 5);
        std::string bytes = fs::exists(table) ? slurp(table) : "";
        if (bytes.compare(0, 4, "_SM_") != 0 && bytes.compare(0, 5, "_SM3_") != 0) continue;  // no dump-bin layout
        SCOPED_TRACE(name);
        tables++;
        DmiText want = read_dmidecode(slurp(entry.path()));
        SimResult r = run_checked({"-nl", "-log", "R.TXT", "/CM", "1", "0"}, {"smbios=t.bin"}, {{"t.bin", bytes}});
        RecordLine rec;
        std::string why;
        ASSERT_TRUE(r.files.count("R.TXT")) << r.out;
        ASSERT_TRUE(parse_record(r.files.at("R.TXT"), &rec, &why)) << why;
        const std::pair<const char *, const char *> system[] = {
            {"sys_manufacturer", "Manufacturer"}, {"sys_product", "Product Name"}, {"sys_serial", "Serial Number"}};
        for (const auto &k : system) {
            if (want.system.empty()) break;  // a reading that leaves type 1 out
            ASSERT_NE(rec.find(k.first), nullptr) << k.first;
            EXPECT_TRUE(shown_as(rec.get(k.first), want.system[k.second]))
                << k.first << "=" << rec.get(k.first) << " dmidecode: " << want.system[k.second];
        }
        if (!want.system.empty()) {
            ASSERT_NE(rec.find("sys_uuid"), nullptr);
            const std::string &u = want.system["UUID"];
            if (rec.get("sys_uuid").empty())
                EXPECT_TRUE(u.empty() || u == "Not Present" || u == "Not Settable") << u;
            else
                EXPECT_EQ(lower(rec.get("sys_uuid")), lower(u));
        }
        const std::pair<const char *, const char *> board[] = {{"board_product", "Product Name"},
                                                               {"board_serial", "Serial Number"}};
        for (const auto &k : board) {
            if (want.board.empty()) break;
            ASSERT_NE(rec.find(k.first), nullptr) << k.first;
            EXPECT_TRUE(shown_as(rec.get(k.first), want.board[k.second]))
                << k.first << "=" << rec.get(k.first) << " dmidecode: " << want.board[k.second];
        }
        // each listed module is one of dmidecode's memory devices, with its strings
        std::vector<std::map<std::string, std::string>> devices = want.devices;
        for (size_t n = 1; rec.find("dimm" + std::to_string(n)); n++) {
            const std::vector<std::string> &p = rec.find("dimm" + std::to_string(n))->parts;
            ASSERT_EQ(p.size(), 7u);
            // dmidecode leaves a field out for an empty slot: nothing to compare then
            auto match = std::find_if(devices.begin(), devices.end(), [&](std::map<std::string, std::string> &d) {
                auto same = [&](const std::string &ours, const char *field) {
                    return !d.count(field) || shown_as(ours, d[field]);
                };
                return shown_as(p[0], d["Locator"]) && same(p[4], "Manufacturer") && same(p[5], "Part Number") &&
                       same(p[6], "Serial Number");
            });
            EXPECT_NE(match, devices.end())
                << "dimm" << n << ": " << p[0] << " / " << p[4] << " / " << p[5] << " / " << p[6];
            if (match != devices.end()) devices.erase(match);
        }
    }
    EXPECT_GT(tables, 10);
}

}  // namespace
