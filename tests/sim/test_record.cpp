// The result record of "-log <file>" on the simulated PC: every command passing and
// failing, each cause of ERROR, the DIMM inventory with awkward locators, the line read
// back by a parser, appending to a file that exists, a log that cannot be written, and
// every other output byte the same with and without "-log".
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "dmi_builder.h"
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
// The expected inventory for kTable, one field per slot in the order locator:size:type:speed, with
// a leading blank because it is appended straight after CMD="...". A bare word stays unquoted (B),
// while a locator with a blank, a colon or a quote, or an empty one, is quoted. The type is left
// empty when the size is 0 or unknown, although slots 2 and 4 carry type bytes 02h and 1Ah in the
// table.
const std::string kDimms =
    " dimm1=\"DIMM A\":2048:DDR4:2400 dimm2=B:0::0 dimm3=\"P0:\\\"C\\\"\":1024:\"DDR2 FB-DIMM\":667"
    " dimm4=\"\":unknown::0";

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

// Commands that compare something: PASS with 0 or FAIL with 255. Sizes are in KB: 2048 MB is
// 2097152, and the second value of /S adds single KB, giving 2097153. Type 17 adds up to 2048 +
// 1024 MB = 3145728 KB, the empty and unknown slots adding nothing. /CWS takes the lowest speed
// above 0, here 667. /CPS relates the difference to the type 17 sum: (4194304 - 3670016) / 4194304
// is 12.5 percent. A mask changes the comparison but not the data shown: 3C5A with FF00 gives
// 3C00, which differs from 3C5A.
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
               std::string(kDimms) + " method=5 size_kb=3145728 want_kb=3145728",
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
               std::string(kDimms) + " slot=1 size_mb=2048 want_mb=2048",
               "PASS",
               0,
               {"smbios=t.bin"},
               {{"t.bin", kTable}}},
        Logged{"CM the empty slot",
               {"/CM", "2", "2048"},
               std::string(kDimms) + " slot=2 size_mb=0 want_mb=2048",
               "FAIL",
               255,
               {"smbios=t.bin"},
               {{"t.bin", kTable}}},
        Logged{"CS holds",
               {"/CS", "3", "667"},
               std::string(kDimms) + " slot=3 speed_mhz=667 want_mhz=667",
               "PASS",
               0,
               {"smbios=t.bin"},
               {{"t.bin", kTable}}},
        Logged{"CS another speed",
               {"/CS", "1", "2666"},
               std::string(kDimms) + " slot=1 speed_mhz=2400 want_mhz=2666",
               "FAIL",
               255,
               {"smbios=t.bin"},
               {{"t.bin", kTable}}},
        Logged{"CWS holds",
               {"/CWS", "667"},
               std::string(kDimms) + " speed_mhz=667 want_mhz=667",
               "PASS",
               0,
               {"smbios=t.bin"},
               {{"t.bin", kTable}}},
        Logged{"CWS another speed",
               {"/CWS", "2400"},
               std::string(kDimms) + " speed_mhz=667 want_mhz=2400",
               "FAIL",
               255,
               {"smbios=t.bin"},
               {{"t.bin", kTable}}},
        Logged{"CPS holds",
               {"/CPS", "0"},
               std::string(kDimms) + " t17_kb=3145728 t19_kb=3145728 percent=0.000000 limit=0.000000",
               "PASS",
               0,
               {"smbios=t.bin"},
               {{"t.bin", kTable}}},
        Logged{"CPS off by more than the limit",
               {"/CPS"},
               " dimm1=A:4096:DDR4:2400 t17_kb=4194304 t19_kb=3670016 percent=12.500000 limit=10.000000",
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

// The cause comes first among the figures. Runs refused before the command starts record the cause
// alone, while a missing SMBIOS table still leaves the command's figures behind it, with a size of
// 0 and no inventory. The causes are not interchangeable: /RB without values is a parameter error,
// /T without its pattern is a usage error. The row without a coprocessor belongs here as the
// counterexample that must stay a PASS.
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
               std::string(kDimms) + " t17_kb=3145728 t19_kb=3145728 percent=0.000000 limit=10.000000",
               "PASS",
               0,
               {"fpu=none", "smbios=t.bin"},
               {{"t.bin", kTable}}},
        Logged{"RF of a missing file", {"/RF", "none.txt"}, " error=file", "ERROR", 255},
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
    // If the run left no log, at() throws and googletest reports that as a failure of this test.
    ASSERT_TRUE(parse_record(r.files.at("R.TXT"), &rec, &why)) << why;
    // Each entry has four parts even where the type is missing, so an empty part must not be
    // dropped. The colon inside the quoted locator of slot 3 must not split it, and quotes and
    // backslashes are already removed.
    const std::vector<std::vector<std::string>> want = {{"DIMM A", "2048", "DDR4", "2400"},
                                                        {"B", "0", "", "0"},
                                                        {"P0:\"C\"", "1024", "DDR2 FB-DIMM", "667"},
                                                        {"", "unknown", "", "0"}};
    for (size_t i = 0; i < want.size(); i++) {
        // The fields count from 1 and the list from 0, so want[0] belongs to dimm1.
        const RecordField *f = rec.find("dimm" + std::to_string(i + 1));
        // Has to end the test, as the pointer is used on the next line.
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
TEST(RecordLine, DateAndTimeComeFromTheClock)
{
    // Every part of the date after the year and every part of the time has one significant digit,
    // so a missing leading zero would show.
    SimResult r = run_checked({"-nl", "-log", "R.TXT", "/WB", "1000", "1"}, {"clock=2027-02-03 04:05:06"});
    // 29 characters are the 9 of "RZK 1.04 ", the 11 of the date with its blank and the 9 of the
    // time with its blank.
    EXPECT_EQ(r.files.at("R.TXT").substr(0, 29), "RZK 1.04 2027-02-03 04:05:06 ");
}

// A figure list longer than the line keeps the figures that fit, ends in truncated=yes
// and stays one parsable line.
TEST(RecordLine, TooManyFiguresAreCutAndMarked)
{
    // One field such as dimm1="CPU0 CHANNEL A DIMM":1024:DDR4:2400 takes 43 characters with its
    // blank, so forty of them need over 1700, far beyond the 512 the line may have.
    std::string table = array16(0x1000, 40);
    for (int i = 0; i < 40; i++)
        table += device17(uint16_t(0x1100 + i), 0x1000, 1024, 0x1A, 2400, "CPU0 CHANNEL A DIMM");
    SimResult r = run_checked({"-nl", "-4UI", "-log", "R.TXT", "/CM", "1", "1024"}, {"smbios=t.bin"},
                              {{"t.bin", dumpbin(table + end_of_table())}});
    // Cutting the record has no influence on the check itself: slot 1 holds the 1024 MB asked for.
    EXPECT_EQ(r.status, 0);
    const std::string &line = r.files.at("R.TXT");
    // The limit counts the closing CR LF as well.
    EXPECT_LE(line.size(), 512u);
    // The mark is 16 characters long including CR LF. It has to be the very end of the file, so no
    // partly written field may follow it.
    EXPECT_EQ(line.substr(line.size() - 16), " truncated=yes\r\n");
    RecordLine rec;
    std::string why;
    ASSERT_TRUE(parse_record(line, &rec, &why)) << why;
    // The result stands before the figures and so survives any cut in them.
    EXPECT_EQ(rec.get("RESULT"), "PASS");
    // The first device is still complete, with its quotes removed by the parser.
    EXPECT_EQ(rec.get("dimm1"), "CPU0 CHANNEL A DIMM:1024:DDR4:2400");
    EXPECT_EQ(rec.find("slot"), nullptr);  // after the cut
}

// Without -log there is no file; with a log that cannot be opened one console message,
// the errorlevel and standard output as they were.
TEST(RecordLine, NoLogNoFileAndAnUnwritableLogChangesNothingElse)
{
    // With standard output redirected, the text of the command goes to `out` and leaves the screen
    // to console messages, which is why the first row can be checked for the log message alone
    // below.
    SimResult plain = run_checked({"-nl", "-4UI", "/RB", "1000", "-cd", "5A"}, {kBytes, "redirected=yes"});
    // Names each file found, which tells more than a failed test for an empty map.
    for (const auto &f : plain.files) ADD_FAILURE() << "unexpected file " << f.first;
    SimResult bad =
        run_checked({"-nl", "-4UI", "/RB", "1000", "-cd", "5A", "-log", "no/R.TXT"}, {kBytes, "redirected=yes"});
    // The byte read equals the check value 5A, and the failed log must not turn that pass into an
    // error.
    EXPECT_EQ(bad.status, 0);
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
    // Each case gets the table, so the commands that use the inventory have devices to show and to
    // log in both runs.
    settings.push_back("smbios=t.bin");
    std::map<std::string, std::string> files = {{"t.bin", kTable}};
    SimResult without = run_checked(s.args, settings, files);
    std::vector<std::string> args = s.args;
    // Appended at the end, whereas the Record suites put it first, so both positions are covered.
    // For the usage case it is the only argument, and the usage text must still appear.
    args.insert(args.end(), {"-log", "R.TXT"});
    SimResult with = run_checked(args, settings, files);
    EXPECT_EQ(with.status, without.status);
    EXPECT_EQ(with.out, without.out);
    // Characters and attributes are compared separately, so a cell that only changes its colour
    // fails too.
    EXPECT_EQ(with.chars, without.chars);
    EXPECT_EQ(with.attrs, without.attrs);
    EXPECT_EQ(with.cursor_x, without.cursor_x);
    EXPECT_EQ(with.cursor_y, without.cursor_y);
    EXPECT_EQ(with.cursor_start, without.cursor_start);
    // Without this line a program that ignored "-log" altogether would pass every comparison
    // above.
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

}  // namespace
