// The memory commands end to end on the simulated PC: read and write (bytes, words,
// double words, bits, mask and check), fill, copy, compare, pattern compare, the page
// and range dumps with their screen and file layouts, and the restore from a dump file.
// Each case checks the exact standard output, the errorlevel, what memory holds after
// the run and that nothing else in memory changed (the memory log).
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "simrun.h"

namespace {

// Pairs of first and last address, both inclusive: three words filled at 1000 give {0x1000,
// 0x1005}. The tests compare the memory log with these lists for equality, so order and merging of
// neighbours count too. A byte that is written with the value it already had does not count as
// changed: writing 00000001 over zeroed memory logs {0x1000, 0x1000}, not four bytes.
typedef std::vector<std::pair<uint32_t, uint32_t>> Ranges;

// The text is both the expected value and the source of the length to read back, so it has to keep
// the two-digits-and-one-blank form that hex_of gives. An extra or missing blank shifts the byte
// count as well as failing the comparison.
struct Bytes {
    uint32_t addr;
    const char *hex;  // what memory holds from addr on, "5A 00 ..."
};

// Runs the program and reads back the memory the case names (through the machine's own
// view: no faults, no aliasing).
SimResult run(const std::vector<std::string> &args, std::vector<std::string> settings,
              const std::vector<Bytes> &mem = {}, std::map<std::string, std::string> files = {},
              std::vector<std::string> *pMem = nullptr)
{
    // The machine is local to the call, so neither memory nor files carry over from one run to the
    // next. A test that dumps in one run and restores in another has to hand over the text and
    // repeat the settings it relies on.
    SimMachine m;
    m.settings = std::move(settings);
    m.files = std::move(files);
    // The index ties a request to its result: entry i is saved as mem<i>.bin here and fetched
    // under the same name after the run. Both loops have to build the name the same way.
    for (size_t i = 0; i < mem.size(); i++) {
        // 64 characters are enough for the longest setting: 5 for "dump=", two numbers of up to 8
        // hex digits, two colons, "mem", an index of up to 20 digits and ".bin" make 50 and the
        // final NUL.
        char s[64];
        // A byte takes three characters except the last, which has no blank after it, so (length +
        // 1) / 3 is the byte count. "00 5A 00" has 8 characters: (8 + 1) / 3 = 3, which at FFF
        // gives "dump=FFF:3:mem0.bin". Address and length are both written in hex, so 20 bytes are
        // requested as 14.
        snprintf(s, sizeof s, "dump=%X:%X:mem%zu.bin", mem[i].addr, static_cast<unsigned>((strlen(mem[i].hex) + 1) / 3),
                 i);
        // The dump requests go behind the settings of the case in the vector this function took by
        // value; the caller's list stays as it was and can be used for another run.
        m.settings.push_back(s);
    }
    SimResult r = run_checked(m, args);
    // Without pMem the loop ends at once and the result is returned alone. With it, the texts are
    // appended in the order of mem, so the caller should pass an empty vector if it wants to index
    // both lists alike.
    for (size_t i = 0; pMem && i < mem.size(); i++)
        pMem->push_back(hex_of(r.files["mem" + std::to_string(i) + ".bin"]));
    return r;
}

// The tables fill this struct by position, so moving or inserting a field changes the meaning of
// the rows below. The fields changed and mem complement each other: the first proves where memory
// differs and that nothing else does, the second what the bytes are. A row with an empty mem still
// has its changes checked.
struct Case {
    const char *what;
    std::vector<std::string> args;
    std::vector<std::string> machine;
    std::string out;         // standard output, exactly
    // 0 stands for a verdict that passed, such as a matching check value or equal ranges. The rows
    // for plain reads, writes, fills and copies expect 255 even though the command did its work.
    int status;              // errorlevel
    Ranges changed;          // the memory log: every range that differs afterwards
    std::vector<Bytes> mem;  // memory afterwards
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// It makes a failing row show its title instead of a raw dump of the struct's bytes.
void PrintTo(const Case &c, std::ostream *os) { *os << c.what; }

// The fixture adds nothing of its own. It exists so that the three tables of Case rows below, each
// instantiated under its own prefix, share one test body.
class Command : public ::testing::TestWithParam<Case> {};

// The four expectations do not stop at the first failure, so one run shows wrong output,
// errorlevel and memory together. An output that is right while the log is wrong points to the
// write itself, not to the reporting.
TEST_P(Command, OutputErrorlevelAndMemory)
{
    const Case &c = GetParam();
    std::vector<std::string> got;
    // No input files are passed, hence the empty braces. The call fills got with one text per
    // entry of c.mem, which is what lets the loop below pair them by index.
    SimResult r = run(c.args, c.machine, c.mem, {}, &got);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.memlog, c.changed);
    // got holds std::string, so the comparison with the const char * field is by contents and not
    // by pointer. at() throws if an entry is missing instead of reading past the end.
    for (size_t i = 0; i < c.mem.size(); i++) EXPECT_EQ(got.at(i), c.mem[i].hex) << "at " << std::hex << c.mem[i].addr;
}

// Both ends belong to the hole, so 1FFFFF is the last ordinary byte before it. The fill and
// restore rows start there on purpose: one byte sticks, the next reads back FF.
const char *const kHole = "hole=200000-2FFFFF";  // reads FFh, drops writes

// The mask is applied before the check: 5A & F0 = 50, so check value 50 passes and 5A fails. A
// byte check of 1FF is shown as FF yet does not match FF, whereas the word check 1ABCD is cut to
// ABCD and passes. For the bit commands, bits 6-4 of the data select the bit and bit 0 gives its
// value: 61 means bit 6 is to be 1, which 5A (0101 1010) satisfies; 30 clears bit 3, so FF becomes
// F7; 31 sets it, so 40 becomes 48.
INSTANTIATE_TEST_SUITE_P(
    ReadWrite, Command,
    ::testing::Values(
        Case{"RB mask and check pass",
             {"/RB", "1000", "-Mask", "F0", "-cd", "50"},
             {"preset=1000=5A"},
             "Read Add=1000 -> Data=5A -> MaskHEX=F0 -> DataAfterMask=50 -> CheckData=50 ",
             0,
             {},
             {}},
        Case{"RB check above FF never passes",
             {"/RB", "1000", "-cd", "1FF"},
             {"preset=1000=FF"},
             "Read Add=1000 -> Data=FF -> CheckData=FF ",
             255,
             {},
             {}},
        Case{"RB check compares the masked value",
             {"/RB", "1000", "-Mask", "F0", "-cd", "5A"},
             {"preset=1000=5A"},
             "Read Add=1000 -> Data=5A -> MaskHEX=F0 -> DataAfterMask=50 -> CheckData=5A ",
             255,
             {},
             {}},
        Case{"RB mask without check has no verdict",
             {"/RB", "1000", "-Mask", "0F"},
             {"preset=1000=5A"},
             "Read Add=1000 -> Data=5A -> MaskHEX=0F -> DataAfterMask=0A ",
             255,
             {},
             {}},
        Case{"RB mask 0 and check 0 always pass",
             {"/RB", "1000", "-Mask", "0", "-cd", "0"},
             {"preset=1000=A5"},
             "Read Add=1000 -> Data=A5 -> MaskHEX=00 -> DataAfterMask=00 -> CheckData=00 ",
             0,
             {},
             {}},
        Case{"RB plain read fails the run",
             {"/RB", "1000"},
             {"preset=1000=5A"},
             "Read Add=1000 -> Data=5A ",
             255,
             {},
             {}},
        Case{"RB mask option takes the low byte",
             {"/rb", "1000", "-MASK", "1F0", "-cd", "50"},
             {"preset=1000=5A"},
             "Read Add=1000 -> Data=5A -> MaskHEX=F0 -> DataAfterMask=50 -> CheckData=50 ",
             0,
             {},
             {}},
        Case{"RW check uses the low word only",
             {"/RW", "1000", "-cd", "1ABCD"},
             {"preset=1000=CDAB"},
             "Read Add=1000 -> Data=ABCD -> CheckData=ABCD ",
             0,
             {},
             {}},
        Case{"RW unaligned is little-endian",
             {"/rw", "1001", "-cd", "3412"},
             {"preset=1000=00123400"},
             "Read Add=1001 -> Data=3412 -> CheckData=3412 ",
             0,
             {},
             {}},
        Case{"RW mask",
             {"/RW", "1000", "-Mask", "FF00F", "-cd", "B"},
             {"preset=1000=CDAB"},
             "Read Add=1000 -> Data=ABCD -> MaskHEX=F00F -> DataAfterMask=A00D -> CheckData=000B ",
             255,
             {},
             {}},
        Case{"RD mask and check of all 32 bits",
             {"/RD", "1000", "-Mask", "FFFF0000", "-cd", "12340000"},
             {"preset=1000=78563412"},
             "Read Add=1000 -> Data=12345678 -> MaskHEX=FFFF0000 -> DataAfterMask=12340000 -> CheckData=12340000 ",
             0,
             {},
             {}},
        Case{"RD check mismatch",
             {"/RD", "1000", "-cd", "12345679"},
             {"preset=1000=78563412"},
             "Read Add=1000 -> Data=12345678 -> CheckData=12345679 ",
             255,
             {},
             {}},
        Case{"RD above 1 GB",
             {"/RD", "40000001"},
             {"preset=40000000=0011223344"},
             "Read Add=40000001 -> Data=44332211 ",
             255,
             {},
             {}},
        Case{"RB of a hole reads FF",
             {"/RB", "200000", "-cd", "FF"},
             {kHole},
             "Read Add=200000 -> Data=FF -> CheckData=FF ",
             0,
             {},
             {}},
        Case{"RB non-hex address reads 0",
             {"/RB", "xyz", "-cd", "7"},
             {"preset=0=07"},
             "Read Add=0 -> Data=07 -> CheckData=07 ",
             0,
             {},
             {}},

        Case{"WB",
             {"/WB", "1000", "5A"},
             {},
             "Write Add=1000 -> Data=5A",
             255,
             {{0x1000, 0x1000}},
             {{0xFFF, "00 5A 00"}}},
        Case{"WB cuts the data to a byte",
             {"/wb", "1000", "1A5"},
             {},
             "Write Add=1000 -> Data=A5",
             255,
             {{0x1000, 0x1000}},
             {{0x1000, "A5 00"}}},
        Case{"WB at 2 MB and 3 MB reach different bytes",
             {"/WB", "300000", "77"},
             {"preset=200000=11"},
             "Write Add=300000 -> Data=77",
             255,
             {{0x300000, 0x300000}},
             {{0x200000, "11"}, {0x300000, "77"}}},
        Case{"WB into ROM is lost",
             {"/WB", "F0000", "12"},
             {"preset=F0000=34"},
             "Write Add=F0000 -> Data=12",
             255,
             {},
             {{0xF0000, "34"}}},
        Case{"WW at an odd address",
             {"/WW", "1001", "ABCD"},
             {},
             "Write Add=1001 -> Data=ABCD",
             255,
             {{0x1001, 0x1002}},
             {{0x1000, "00 CD AB 00"}}},
        Case{"WD",
             {"/WD", "40000000", "12345678"},
             {},
             "Write Add=40000000 -> Data=12345678",
             255,
             {{0x40000000, 0x40000003}},
             {{0x40000000, "78 56 34 12 00"}}},
        Case{"WD ignores mask and check",
             {"/WD", "1000", "1", "-cd", "1"},
             {},
             "Write Add=1000 -> Data=00000001",
             255,
             {{0x1000, 0x1000}},
             {{0x1000, "01 00 00 00"}}},

        Case{"RBit bit 6 expected 1",
             {"/RBit", "1000", "61"},
             {"preset=1000=5A"},
             "Read Add=1000, Data=5A -> Bit6(CheckData=1) ",
             0,
             {},
             {}},
        Case{"RBit bit 7 of the data is ignored",
             {"/RBIT", "1000", "F1"},
             {"preset=1000=5A"},
             "Read Add=1000, Data=5A -> Bit7(CheckData=1) ",
             255,
             {},
             {}},
        Case{"RBit bits 3-1 of the data are ignored",
             {"/rbit", "1000", "7E"},
             {"preset=1000=5A"},
             "Read Add=1000, Data=5A -> Bit7(CheckData=0) ",
             0,
             {},
             {}},
        Case{"RBit bit 0 expected 1 fails",
             {"/RBit", "1000", "1"},
             {"preset=1000=5A"},
             "Read Add=1000, Data=5A -> Bit0(CheckData=1) ",
             255,
             {},
             {}},
        Case{"RBit ignores mask and check",
             {"/RBit", "1000", "10", "-cd", "0"},
             {"preset=1000=5A"},
             "Read Add=1000, Data=5A -> Bit1(CheckData=0) ",
             255,
             {},
             {}},
        Case{"WBit clears bit 3",
             {"/WBit", "1000", "30"},
             {"preset=1000=FF"},
             "Write Add=1000, Bit3=0 -> Data=F7",
             255,
             {{0x1000, 0x1000}},
             {{0x1000, "F7"}}},
        Case{"WBit sets bit 3",
             {"/wbit", "1000", "31"},
             {"preset=1000=40"},
             "Write Add=1000, Bit3=1 -> Data=48",
             255,
             {{0x1000, 0x1000}},
             {{0x1000, "48"}}},
        Case{"WBit ignores bit 7 and bits 3-1",
             {"/WBit", "1000", "FE"},
             {"preset=1000=FF"},
             "Write Add=1000, Bit7=0 -> Data=7F",
             255,
             {{0x1000, 0x1000}},
             {{0x1000, "7F"}}}));

// Sizes are hex, but their unit differs. Fills count items: size 3 of /FW covers 6 bytes,
// 1000-1005. Copies and compares count bytes, and a pattern compare uses whole items: /CPW with 3
// bytes looks at one word and /CPD with 3 at none, which passes. The copy goes upwards byte by
// byte, so from 1000 to 1001 it reads back what it just wrote and spreads the first byte, 11. Fill
// rows list what memory reads back, not what was sent: in the hole A5 shows as FF. Blanks and line
// ends in the messages are part of the expectation.
INSTANTIATE_TEST_SUITE_P(
    FillCopyCompare, Command,
    ::testing::Values(Case{"FW three words",
                           {"/FW", "1000", "1234", "3"},
                           {},
                           "Fill Add=1000 with Data=1234 by Size=3\nAdd Data = 1234 1234 1234 ",
                           255,
                           {{0x1000, 0x1005}},
                           {{0x1000, "34 12 34 12 34 12 00"}}},
                      Case{"FB size 0 writes nothing",
                           {"/FB", "1000", "55", "0"},
                           {},
                           "Fill Add=1000 with Data=55 by Size=0\nAdd Data = ",
                           255,
                           {},
                           {{0x1000, "00"}}},
                      Case{"FB cuts the data, shows what reads back",
                           {"/FB", "1FFFFF", "1A5", "3"},
                           {kHole},
                           "Fill Add=1FFFFF with Data=A5 by Size=3\nAdd Data = A5 FF FF ",
                           255,
                           {{0x1FFFFF, 0x1FFFFF}},
                           {{0x1FFFFF, "A5 FF"}}},
                      Case{"FD",
                           {"/FD", "2001", "A1B2C3D4", "2"},
                           {},
                           "Fill Add=2001 with Data=A1B2C3D4 by Size=2\nAdd Data = A1B2C3D4 A1B2C3D4 ",
                           255,
                           {{0x2001, 0x2008}},
                           {{0x2000, "00 D4 C3 B2 A1 D4 C3 B2 A1 00"}}},
                      Case{"FW into ROM shows the ROM",
                           {"/FW", "F0000", "1234", "1"},
                           {"preset=F0000=CDAB"},
                           "Fill Add=F0000 with Data=1234 by Size=1\nAdd Data = ABCD ",
                           255,
                           {},
                           {}},

                      Case{"B copies",
                           {"/B", "1000", "2000", "3"},
                           {"preset=1000=112233"},
                           "Copy data from Add=1000 to Add=2000 by Size=3",
                           255,
                           {{0x2000, 0x2002}},
                           {{0x2000, "11 22 33 00"}}},
                      Case{"B one byte up repeats the first byte",
                           {"/B", "1000", "1001", "4"},
                           {"preset=1000=1122334455"},
                           "Copy data from Add=1000 to Add=1001 by Size=4",
                           255,
                           {{0x1001, 0x1004}},
                           {{0x1000, "11 11 11 11 11 00"}}},
                      Case{"B one byte down copies correctly",
                           {"/B", "1001", "1000", "4"},
                           {"preset=1000=1122334455"},
                           "Copy data from Add=1001 to Add=1000 by Size=4",
                           255,
                           {{0x1000, 0x1003}},
                           {{0x1000, "22 33 44 55 55"}}},
                      Case{"B size 0 copies nothing",
                           {"/B", "1000", "2000", "0"},
                           {"preset=1000=11"},
                           "Copy data from Add=1000 to Add=2000 by Size=0",
                           255,
                           {},
                           {{0x2000, "00"}}},

                      Case{"C equal ranges",
                           {"/C", "1000", "2000", "4"},
                           {"preset=1000=11223344", "preset=2000=11223344"},
                           "Compare data from Add=1000 to Add=2000 by Size=4",
                           0,
                           {},
                           {}},
                      Case{"C third byte differs",
                           {"/C", "1000", "2000", "4"},
                           {"preset=1000=11223344", "preset=2000=11229944"},
                           "Data Add=(1002,2002) -> Data=(33 <> 99)",
                           255,
                           {},
                           {}},
                      Case{"C reports the first difference only",
                           {"/c", "2000", "1000", "4"},
                           {"preset=1000=11223344", "preset=2000=10229945"},
                           "Data Add=(2000,1000) -> Data=(10 <> 11)",
                           255,
                           {},
                           {}},
                      Case{"C size 0 is an empty range",
                           {"/C", "1000", "2000", "0"},
                           {"preset=1000=11"},
                           "Compare data from Add=1000 to Add=2000 by Size=0",
                           0,
                           {},
                           {}},

                      Case{"CPB pass runs the texts together",
                           {"/CPB", "1000", "155", "10"},
                           {"preset=1000=" + std::string(32, '5')},
                           "Compare Pattern=55with data at Add=1000 by Size=10",
                           0,
                           {},
                           {}},
                      Case{"CPB difference",
                           {"/CPB", "1000", "55", "10"},
                           {"preset=1000=55555554"},
                           "The data is not the same\n at Add=1003, Data(54 <> 55)",
                           255,
                           {},
                           {}},
                      Case{"CPW pass",
                           {"/CPW", "1000", "1234", "6"},
                           {"preset=1000=341234123412"},
                           "Compare Pattern=1234\nwith data at Add=1000 by Size=6",
                           0,
                           {},
                           {}},
                      Case{"CPW difference in the second word",
                           {"/cpw", "1000", "1234", "6"},
                           {"preset=1000=3412CDAB3412"},
                           "The data is not the same\n at Add=1002, Data(ABCD <> 1234)",
                           255,
                           {},
                           {}},
                      Case{"CPW size drops the odd byte",
                           {"/CPW", "1000", "1234", "3"},
                           {"preset=1000=3412FF"},
                           "Compare Pattern=1234\nwith data at Add=1000 by Size=3",
                           0,
                           {},
                           {}},
                      Case{"CPD one double word of 6 bytes",
                           {"/CPD", "1000", "0", "6"},
                           {"preset=1000=00000000FFFF"},
                           "Compare Pattern = 00000000\nwith data at Add = 1000 by Size=6",
                           0,
                           {},
                           {}},
                      Case{"CPD difference in the second double word",
                           {"/CPD", "1000", "0", "8"},
                           {"preset=1000=00000000FFFF"},
                           "The data is not the same\n at Add=1004, Data(0000FFFF <> 00000000)",
                           255,
                           {},
                           {}},
                      Case{"CPD size below 4 compares nothing",
                           {"/CPD", "1000", "12345678", "3"},
                           {"preset=1000=FF"},
                           "Compare Pattern = 12345678\nwith data at Add = 1000 by Size=3",
                           0,
                           {},
                           {}}));

TEST(Fill, CountsItemsBeyond16Bits)
{
    // 10000h bytes: a 16-bit item counter would stop at once.
    SimResult r = run({"/FB", "1000", "AA", "10000"}, {});
    // The expected list is built with the same count as the command, 0x10000 = 65536 items of
    // three characters, the last one keeping its trailing blank.
    std::string items;
    for (int i = 0; i < 0x10000; i++) items += "AA ";
    EXPECT_EQ(r.out, "Fill Add=1000 with Data=AA by Size=10000\nAdd Data = " + items);
    // The last address is 1000 + 10000 - 1 = 10FFF in hex, and the whole fill has to appear as one
    // unbroken range. The parentheses around the list are needed because the preprocessor does not
    // treat braces as grouping and would split the macro argument at the comma.
    EXPECT_EQ(r.memlog, (Ranges{{0x1000, 0x10FFF}}));
}

// Too few values: the message without a line end, errorlevel 255, memory untouched.
INSTANTIATE_TEST_SUITE_P(
    MissingValues, Command,
    ::testing::Values(Case{"RB", {"/RB"}, {}, "Parameter .. ERROR", 255, {}, {}},
                      Case{"RW", {"/RW"}, {}, "Parameter .. ERROR", 255, {}, {}},
                      Case{"RD", {"/RD"}, {}, "Parameter .. ERROR", 255, {}, {}},
                      Case{"WB", {"/WB", "1000"}, {}, "Parameter .. ERROR", 255, {}, {}},
                      Case{"WW", {"/WW", "1000"}, {}, "Parameter .. ERROR", 255, {}, {}},
                      Case{"WD", {"/WD", "1000"}, {}, "Parameter .. ERROR", 255, {}, {}},
                      Case{"RBit", {"/RBit", "1000"}, {}, "Parameter .. ERROR", 255, {}, {}},
                      Case{"WBit", {"/WBit", "1000"}, {}, "Parameter .. ERROR", 255, {}, {}},
                      Case{"FB", {"/FB", "1000", "55"}, {}, "Parameter .. ERROR", 255, {}, {}},
                      Case{"FW", {"/FW", "1000", "55"}, {}, "Parameter .. ERROR", 255, {}, {}},
                      Case{"FD", {"/FD", "1000", "55"}, {}, "Parameter .. ERROR", 255, {}, {}},
                      Case{"B", {"/B", "1000", "2000"}, {"preset=1000=11"}, "Parameter .. ERROR", 255, {}, {}},
                      Case{"C", {"/C", "1000", "2000"}, {}, "Parameter .. ERROR", 255, {}, {}},
                      Case{"CPB", {"/CPB", "1000", "0"}, {}, "Parameter .. ERROR", 255, {}, {}},
                      Case{"CPW", {"/CPW", "1000", "0"}, {}, "Parameter .. ERROR", 255, {}, {}},
                      Case{"CPD", {"/CPD", "1000", "0"}, {}, "Parameter .. ERROR", 255, {}, {}},
                      Case{"D", {"/D"}, {}, "Parameter .. ERROR", 255, {}, {}},
                      Case{"DD", {"/DD", "1000"}, {}, "Parameter .. ERROR", 255, {}, {}},
                      Case{"RF", {"/RF"}, {}, "Please Input File Name !!!\n", 255, {}, {}},
                      Case{"RF empty name", {"/RF", ""}, {}, "Please Input File Name !!!\n", 255, {}, {}},
                      Case{"RF file missing", {"/RF", "none.txt"}, {}, "ERROR!! Cannot Open File\n", 255, {}, {}}));

// ---------------------------------------------------------------------------------
// Dumps. The 15 bytes 1003-1011 cover printable text, 7F (shown as itself) and bytes
// that show as blanks (80, 1F, 00, FF).
const char *const kDumpBytes = "preset=1003=4142437F801F2061626300FF303132";

// A row has 77 columns: address and colon 9, two blanks, eight fields of three (24), the dash,
// eight more fields (24), one blank and 16 text characters. Bytes outside the range leave both
// their field and their text position blank, so 41, at 1003, stands in the fourth field and its A
// in the fourth text column. A hex escape such as \x7F takes in any hex digits after it; here a
// blank ends it, so keep that in mind when changing the text.
const char *const kDumpFile = "    1000:           41 42 43 7F 80 -1F 20 61 62 63 00 FF 30     ABC\x7F   abc  0\n"
                              "    1010:  31 32                   -                         12              \n";

// The same run has two layouts. On the screen the dash takes the place of the blank behind the
// eighth field ("80-1F"), which makes a row 76 columns wide, while standard output keeps both
// characters ("80 -1F"). The expected screen rows are padded to 80 columns, so stray characters to
// the right of the dump would fail as well.
TEST(Dump, RangeOnTheScreenPutsTheSeparatorOverTheSpace)
{
    SimResult r = run({"/DD", "1003", "1011"}, {kDumpBytes});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, kDumpFile);  // standard output itself holds the file layout
    EXPECT_EQ(r.text(1, 80, 4), "    1000:           41 42 43 7F 80-1F 20 61 62 63 00 FF 30     ABC\x7F   abc  0    ");
    EXPECT_EQ(r.text(1, 80, 5), "    1010:  31 32                  -                         12                  ");
    // The range needs two rows, 4 and 5. A blank row 6 shows that the dump stopped at 1011 and did
    // not go on to the next paragraph.
    EXPECT_EQ(trimmed(r.text(1, 80, 6)), "");
    EXPECT_EQ(r.memlog, Ranges{});
    EXPECT_EQ(r.files.count("DD.bin"), 0u);  // no "-bin": no file
}

// The redirected text has to be the same as in the test above. A restore reads the data fields by
// column, so a change of width here would also affect the files that the restore tests feed back.
TEST(Dump, RangeRedirectedIs77Columns)
{
    SimResult r = run({"/DD", "1003", "1011"}, {kDumpBytes, "redirected=yes"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, kDumpFile);
    // Columns count from 0, so a line end found at index 77 means 77 characters before it, one
    // more than a row on the screen.
    EXPECT_EQ(r.out.find('\n'), 77u);
    EXPECT_EQ(trimmed(r.text(1, 80, 4)), "");  // nothing of the dump on the screen
}

// One range dump with a "-bin" option. The expected text output is not a field, because it is
// kDumpFile in all rows: the option must not change the dump itself, even when the binary file
// cannot be made.
struct BinCase {
    std::vector<std::string> args;
    const char *file;     // name of the binary file, nullptr: none is made
    const char *hex;      // its contents
    // With the output redirected, the dump does not reach the screen, so this row is blank unless
    // there is an error message. That keeps the message out of the redirected text, where it would
    // mix with dump rows.
    const char *console;  // row 4 of the screen (redirected output), trimmed
};

// These rows have no title, so the command line serves as one in the report of a failure.
void PrintTo(const BinCase &c, std::ostream *os)
{
    for (const std::string &a : c.args) *os << a << ' ';
}

class DumpBin : public ::testing::TestWithParam<BinCase> {};

TEST_P(DumpBin, HoldsExactlyTheBytes)
{
    // The arguments vary from row to row, but the range and the memory contents stay the same,
    // which is why a single expected dump text can serve them all.
    const BinCase &c = GetParam();
    SimResult r = run(c.args, {kDumpBytes, "redirected=yes"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, kDumpFile);
    EXPECT_EQ(trimmed(r.text(1, 80, 4)), c.console);
    // The null case has to be split off first: count() and the index operator would build a
    // std::string from the pointer, and that is undefined for null. An empty file list then proves
    // that no file was left behind under another name either.
    if (c.file == nullptr) {
        EXPECT_EQ(r.files.size(), 0u);
    } else {
        // An assertion, not an expectation, because the next line reads the file and has no
        // meaning without it.
        ASSERT_EQ(r.files.count(c.file), 1u);
        EXPECT_EQ(hex_of(r.files[c.file]), c.hex);
    }
    EXPECT_EQ(r.memlog, Ranges{});
}

// The binary file holds the 15 bytes of the range and no padding for the blank fields of the first
// and last row, so it starts with the 41 of address 1003. Options may stand before or after the
// command; the first row puts "-bin" in front of "/dd".
INSTANTIATE_TEST_SUITE_P(
    Files, DumpBin,
    ::testing::Values(
        BinCase{{"-bin", "part.bin", "/dd", "1003", "1011"},
                "part.bin",
                "41 42 43 7F 80 1F 20 61 62 63 00 FF 30 31 32",
                ""},
        BinCase{{"/DD", "1003", "1011", "-bin", ""}, "DD.bin", "41 42 43 7F 80 1F 20 61 62 63 00 FF 30 31 32", ""},
        // a file that cannot be created: the dump is still shown, nothing is written
        BinCase{{"/DD", "1003", "1011", "-bin", "no/dir.bin"}, nullptr, "", "ERROR!! Cannot Create File no/dir.bin"}));

TEST(Dump, RangeCases)
{
    // An unnamed local struct walked by one loop, so the four cases run as one test. The trace
    // below reads args[1] and args[2], so a new entry needs at least a command and two addresses.
    struct {
        std::vector<std::string> args;
        std::vector<std::string> machine;
        const char *out;
    } cases[] = {
        {{"/DD", "1000", "1000"},
         {"preset=1000=41"},
         "    1000:  41                      -                         A               \n"},
        {{"/DD", "2000", "1000", "-bin", "x.bin"}, {}, "    2000 >     1000 is wrong.\n\n"},
        // the end address is reached before the address wraps to 0
        {{"/DD", "FFFFFFF0", "FFFFFFFF"},
         {"preset=0=41"},
         "FFFFFFF0:  FF FF FF FF FF FF FF FF -FF FF FF FF FF FF FF FF                  \n"},
        {{"/DD", "FFF", "1010"},
         {"preset=FFF=4142", "preset=1010=43"},
         "     FF0:                          -                     41                 A\n"
         "    1000:  42 00 00 00 00 00 00 00 -00 00 00 00 00 00 00 00  B               \n"
         "    1010:  43                      -                         C               \n"},
    };
    // The entries cover the edges of the range logic: first and last address equal (one byte is
    // shown), start above end (a message instead of a dump, and no x.bin in spite of "-bin"), an
    // end at the very top of the address space, and a range crossing two paragraph borders. In the
    // last one, FFF falls in the sixteenth field of row FF0 and the second preset byte, 42,
    // already belongs to row 1000.
    for (const auto &c : cases) {
        // Names the range in a failure message, since the expectations below have the same line
        // numbers for the four entries.
        SCOPED_TRACE(c.args[1] + " " + c.args[2]);
        std::vector<std::string> machine = c.machine;
        machine.push_back("redirected=yes");
        SimResult r = run(c.args, machine);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.files.size(), 0u);
        EXPECT_EQ(r.memlog, Ranges{});
    }
}

// Splits at line ends and drops the line end itself. An empty line gives an empty string, but text
// after the last line end is left out: "a\n\nb" yields "a" and "". The counts below are therefore
// counts of finished lines.
std::vector<std::string> lines_of(const std::string &s)
{
    std::vector<std::string> v;
    size_t at = 0;
    // nl is set in the condition before it is used anywhere, and the step moves at just past the
    // line end that was found, so the search goes forward and ends when no further line end is
    // left.
    for (size_t nl; (nl = s.find('\n', at)) != std::string::npos; at = nl + 1) v.push_back(s.substr(at, nl - at));
    return v;
}

// The start is rounded down to a multiple of 16, so 1234 begins at 1230. A page is 8 rows of 16
// bytes, 80h in all, and the next page continues where the last one stopped: 1230, 12B0, 1330. The
// two keys space and x bring one more page each and esc ends the dump, giving 3 * 8 = 24 lines,
// the last at 1230 + 17 * 10 = 13A0 in hex.
TEST(Dump, PageStartsOnTheParagraphAndPagesOnAnyKeyUntilEsc)
{
    SimResult r = run({"/D", "1234"}, {"preset=1230=41", "preset=12B0=42", "keys=space,x,esc", "redirected=yes"});
    EXPECT_EQ(r.status, 255);
    std::vector<std::string> lines = lines_of(r.out);
    // Fatal on a mismatch, because the lines are indexed up to 23 below and a shorter vector would
    // be read out of bounds.
    ASSERT_EQ(lines.size(), 24u);  // three pages of eight lines
    EXPECT_EQ(lines[0], "    1230:  41 00 00 00 00 00 00 00 -00 00 00 00 00 00 00 00  A               ");
    EXPECT_EQ(lines[7].substr(0, 9), "    12A0:");
    EXPECT_EQ(lines[8], "    12B0:  42 00 00 00 00 00 00 00 -00 00 00 00 00 00 00 00  B               ");
    EXPECT_EQ(lines[23].substr(0, 9), "    13A0:");
    // No key left over means that the program waited after each of the three pages, the last one
    // included.
    EXPECT_EQ(r.stats["keys_left"], 0u);
    EXPECT_EQ(r.memlog, Ranges{});
}

// The x behind the stop key is the probe. If the stop key were taken for an ordinary one, a third
// page would follow and x would be consumed; instead there are 2 * 8 = 16 lines and one key is
// left. The last two entries give the key as a raw number rather than by name.
TEST(Dump, CtrlCAndCtrlBreakStopThePagesAsEsc)
{
    for (const char *key : {"ctrl-c", "ctrl-break", "0x2E03", "0x0000"}) {
        SimResult r = run({"/D", "1000"}, {std::string("keys=space,") + key + ",x", "redirected=yes"});
        EXPECT_EQ(r.status, 255) << key;
        EXPECT_EQ(lines_of(r.out).size(), 16u) << key;  // two pages, then the stop
        EXPECT_EQ(r.stats["keys_left"], 1u) << key;
    }
}

// Unlike the range dump, which ends at the top address, a page is completed past it. FFFFFFF5 is
// rounded down to FFFFFFF0, the second row is address 0 with the preset 43, and the eighth row is
// 6 rows further on, at 60.
TEST(Dump, PageWrapsPastTheTop)
{
    SimResult r = run({"/D", "FFFFFFF5"}, {"keys=esc", "redirected=yes", "preset=0=43"});
    EXPECT_EQ(r.status, 255);
    std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "FFFFFFF0:  FF FF FF FF FF FF FF FF -FF FF FF FF FF FF FF FF                  ");
    EXPECT_EQ(lines[1], "       0:  43 00 00 00 00 00 00 00 -00 00 00 00 00 00 00 00  C               ");
    EXPECT_EQ(lines[7].substr(0, 9), "      60:");
}

// The page dump has to use the same screen layout as the range dump, with the dash in place of a
// blank: 76 columns and 4 blanks up to column 80. The page begins in row 4, so its eighth row,
// 1070, is row 11.
TEST(Dump, PageOnTheScreenIs76Columns)
{
    SimResult r = run({"/d", "1000"}, {"preset=1000=41", "keys=esc"});
    EXPECT_EQ(r.text(1, 80, 4), "    1000:  41 00 00 00 00 00 00 00-00 00 00 00 00 00 00 00  A                   ");
    EXPECT_EQ(r.text(1, 9, 11), "    1070:");
}

// ---------------------------------------------------------------------------------
// Restore. A file made by redirecting a dump is written back byte for byte.

SimResult dump_to_text(const std::vector<std::string> &args, const std::vector<std::string> &machine)
{
    // A copy, since the caller's settings are const and are often wanted again for the second run.
    // The out member of the result then is what a file made by redirecting the command would hold.
    std::vector<std::string> m = machine;
    m.push_back("redirected=yes");
    return run(args, m);
}

TEST(Restore, RoundTripOfARangeDump)
{
    // The range starts and ends inside a paragraph on purpose: its rows have blank fields at both
    // ends, and the restore must leave the addresses behind those fields alone.
    SimResult saved = dump_to_text({"/DD", "1003", "1011"}, {kDumpBytes});
    // If the dump itself is wrong, the restore would only fail in a confusing way, so the test
    // stops here.
    ASSERT_EQ(saved.out, kDumpFile);
    // The range is changed (and its neighbours set) before the restore.
    std::vector<std::string> got;
    // 64 digits E preset 32 bytes of EE from 1000 on. The read-back covers 1000-1013: three
    // neighbours before the range, the 15 restored bytes and two neighbours after it, so a write
    // through a blank field would replace an EE.
    SimResult r =
        run({"/RF", "dd.txt"}, {"preset=1000=" + std::string(64, 'E')},
            {{0x1000, "EE EE EE 41 42 43 7F 80 1F 20 61 62 63 00 FF 30 31 32 EE EE"}}, {{"dd.txt", saved.out}}, &got);
    EXPECT_EQ(r.out, "Write File Data To Memory OK.\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(got[0], "EE EE EE 41 42 43 7F 80 1F 20 61 62 63 00 FF 30 31 32 EE EE");
}

TEST(Restore, RoundTripOfSeededMemory)
{
    // Memory starts as a seeded pattern; the range is zeroed, the restore must bring back
    // the original and write nothing outside the range.
    SimResult saved = dump_to_text({"/DD", "1003", "1011"}, {"ram_init=random:7", "dump=FF0:40:before.bin"});
    // The same seed gives this new machine the same memory as the first one, apart from the range:
    // 30 zero digits clear its 15 bytes. Both files cover FF0-102F, 40h bytes, so they match only
    // if the restore puts back the range and leaves its surroundings as they were.
    SimResult r =
        run({"/RF", "dd.txt"}, {"ram_init=random:7", "preset=1003=" + std::string(30, '0'), "dump=FF0:40:after.bin"},
            {}, {{"dd.txt", saved.out}});
    EXPECT_EQ(r.out, "Write File Data To Memory OK.\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(hex_of(r.files["after.bin"]), hex_of(saved.files["before.bin"]));
    // The log is tested for lying inside the range, not for being one exact range. A seeded byte
    // that happens to be 00 equals the cleared one, so restoring it leaves no change and would
    // split the range.
    for (const auto &c : r.memlog)
        EXPECT_TRUE(c.first >= 0x1003 && c.second <= 0x1011) << std::hex << c.first << "-" << c.second;
}

// 128 bytes that are all different from 0, so every byte restored shows in the memory log.
std::string page_bytes()
{
    // Two hex digits per byte without blanks, the form a preset setting takes. The result is the
    // same on every call, so the tests can call it again to get the expected values.
    std::string s;
    char c[3];
    for (int i = 0; i < 128; i++) {
        // The remainder lies in 0-254, so adding 1 gives 1-255 and two digits always fit the
        // buffer with its NUL. The first values are 12 (0C) and 49 (31). As 37 and 255 have no
        // common factor, the 128 values also differ from each other, so bytes restored in the
        // wrong place would be noticed.
        snprintf(c, sizeof c, "%02X", (i * 37 + 11) % 255 + 1);
        s += c;
    }
    return s;
}

TEST(Restore, PageDumpInPlainOutputWithoutBanner)
{
    // The esc key ends the page dump after its first page, so the saved text covers exactly the
    // 128 bytes that were preset.
    SimResult saved = dump_to_text({"-4UI", "-nl", "/D", "1000"}, {"preset=1000=" + page_bytes(), "keys=esc"});
    SimResult r = run({"/RF", "d.txt"}, {"dump=1000:80:after.bin"}, {}, {{"d.txt", saved.out}});
    EXPECT_EQ(r.out, "Write File Data To Memory OK.\n");
    EXPECT_EQ(r.status, 0);
    // The second machine starts with zeroed memory and no restored byte is 0, so a complete
    // restore has to show as one range without gaps.
    EXPECT_EQ(r.memlog, (Ranges{{0x1000, 0x107F}}));
    std::string want;
    // Turns the digits into raw bytes, two per step, because the dump file is binary. Both sides
    // then pass through hex_of, and a mismatch is reported in readable form.
    for (size_t i = 0; i < 256; i += 2) want += static_cast<char>(std::stoi(page_bytes().substr(i, 2), nullptr, 16));
    EXPECT_EQ(hex_of(r.files["after.bin"]), hex_of(want));
}

TEST(Restore, PlainOutputWithBannerWritesOnlyInsideTheDump)
{
    // The plain variant puts the banner (no line end) and the return code line into the
    // redirected output; those are not dump lines and lead to no write anywhere.
    SimResult saved = dump_to_text({"-4UI", "/D", "1000"}, {"preset=1000=" + page_bytes(), "keys=esc"});
    // Makes sure that the saved text really contains the return code line. Without it the test
    // would pass without having tried the case it is for.
    ASSERT_NE(saved.out.find("Return_Code=-1"), std::string::npos);
    SimResult r = run({"/RF", "d.txt"}, {}, {}, {{"d.txt", saved.out}});
    EXPECT_EQ(r.out, "Write File Data To Memory OK.\n");
    EXPECT_EQ(r.status, 0);
    // The loop below accepts an empty log, so this line is what demands that something was
    // restored. The exact range is not demanded: the banner has no line end, so text that follows
    // it shares its line, and such a row may stay unrestored without failing the test.
    ASSERT_FALSE(r.memlog.empty());
    for (const auto &c : r.memlog)
        EXPECT_TRUE(c.first >= 0x1000 && c.second <= 0x107F) << std::hex << c.first << "-" << c.second;
}

// The counterpart of Case for the restore: the input is a file written by hand instead of a
// command line. As there, the rows are filled by position and the log is compared exactly.
struct RestoreCase {
    const char *what;
    // A std::string and not a const char *, because one row has a NUL in the middle of the text,
    // which a plain C string would cut off.
    std::string file;
    std::vector<std::string> machine;
    std::string out;
    int status;
    Ranges changed;
};

void PrintTo(const RestoreCase &c, std::ostream *os) { *os << c.what; }

// The instantiation runs under the name Lines/Restore, so it stays apart from the plain
// TEST(Restore, ...) cases, which do not use this fixture.
class Restore : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(Restore, WritesOnlyDumpLines)
{
    const RestoreCase &c = GetParam();
    // The file name is fixed here, and the messages about bytes that did not stick contain it, so
    // the expected texts in the table name r.txt.
    SimResult r = run({"/RF", "r.txt"}, c.machine, {}, {{"r.txt", c.file}});
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.memlog, c.changed);
}

// A full dump line of the bytes 11 22 ... FF 10 at the address of its first 8 columns.
std::string line_at(const char *addr8)
{
    // The address must come as exactly 8 characters, right-aligned with blanks, since the fields
    // are found by column: with it the line has 77 characters and a line end. The text column
    // shows dots where the dumps show blanks; the rows using this line restore the bytes from the
    // hex fields regardless.
    return std::string(addr8) + ":  11 22 33 44 55 66 77 88 -99 AA BB CC DD EE FF 10  .\"3DUfw.........\n";
}

// Goes with errorlevel 0: at least one byte was written and what was written read back equal. A
// byte that did not stick gives a message of its own instead, with 255.
const char *const kOK = "Write File Data To Memory OK.\n";
// A file that gave no byte to write restored nothing: no pass.
const char *const kNoData = "ERROR!! No Dump Data In File\n";

INSTANTIATE_TEST_SUITE_P(
    Lines, Restore,
    ::testing::Values(
        RestoreCase{"one full line", line_at("    2000"), {}, kOK, 0, {{0x2000, 0x200F}}},
        RestoreCase{"CR LF line ends",
                    "    2000:  11 22                   -                          ..              \r\n",
                    {},
                    kOK,
                    0,
                    {{0x2000, 0x2001}}},
        RestoreCase{"RCode= first writes nothing", "RCode=0\n" + line_at("    2000"), {}, kNoData, 255, {}},
        RestoreCase{"lines after RCode= are not read",
                    line_at("    2000") + "RCode=-1\n" + line_at("    3000"),
                    {},
                    kOK,
                    0,
                    {{0x2000, 0x200F}}},
        RestoreCase{"a long RCode= line ends the data too",
                    "RCode=" + std::string(120, '0') + "\n" + line_at("    2000"),
                    {},
                    kNoData,
                    255,
                    {}},
        RestoreCase{"rcode= does not end the data", "rcode=0\n" + line_at("    3000"), {}, kOK, 0, {{0x3000, 0x300F}}},
        RestoreCase{"an empty file", "", {}, kNoData, 255, {}},
        RestoreCase{"non-dump lines write nothing",
                    "                                Memory Utility\n"
                    "================================================================================\n"
                    "Return_Code=-1\n"
                    "\n"
                    "        :  11 22 33 44 55 66 77 88 -99 AA BB CC DD EE FF 00  \n"
                    "  20 00:  11 22 33 44 55 66 77 88 -99 AA BB CC DD EE FF 00  \n"
                    "Read Add=1000 -> Data=00 \n",
                    {},
                    kNoData,
                    255,
                    {}},
        // a line that ends before its last data field, after a longer line whose fields are
        // still in the buffer: the fields it holds whole are written, nothing beyond its end
        RestoreCase{"short lines write only the fields they hold",
                    line_at("    2000") + "    3000:  AB\n" +
                        "    4000:  11 22 33 44 55 66 77 88 -99 AA BB CC DD EE F\n" + "    5000:\n",
                    {},
                    kOK,
                    0,
                    {{0x2000, 0x200F}, {0x3000, 0x3000}, {0x4000, 0x400D}}},
        // a NUL ends what the line holds; the line after it is still read
        RestoreCase{"a NUL inside a line",
                    std::string("    2000:  11 22") + '\0' + " 33 44\n" + line_at("    3000"),
                    {},
                    kOK,
                    0,
                    {{0x2000, 0x2001}, {0x3000, 0x300F}}},
        // longer than a line can be: neither it nor its continuation is a dump line
        RestoreCase{"overlong line and its continuation",
                    line_at("    2000").substr(0, 77) + std::string(22, ' ') + line_at("    3000"),
                    {},
                    kNoData,
                    255,
                    {}},
        RestoreCase{"blank fields are skipped",
                    "    2000:     22    44             -   AA                         \"               \n",
                    {},
                    kOK,
                    0,
                    {{0x2001, 0x2001}, {0x2003, 0x2003}, {0x2009, 0x2009}}},
        RestoreCase{"a field that is not hex writes its leading digit",
                    "    2000:  1G X1                   -                                            \n",
                    {},
                    kOK,
                    0,
                    {{0x2000, 0x2000}}},
        // ROM and holes: one line per byte, the rest still written
        RestoreCase{"into ROM and a hole",
                    "   FFFFE:  AB CD                   -                                            \n"
                    "  1FFFFF:  01 02                   -                                            \n",
                    {"preset=FFFFE=ABEF", kHole},
                    "Memory Address=FFFFF ,data=EF  != File r.txt ,data=CD\n"
                    "Memory Address=200000 ,data=FF  != File r.txt ,data=2\n",
                    255,
                    {{0x1FFFFF, 0x1FFFFF}}}));

// The file is stored as R.txt but asked for as ./R.txt, and the message has to repeat the argument
// unchanged in both path and case. A target in ROM is used because a byte that does not stick is
// what brings the file name into the output: CD is sent to F0000 and AB is read back.
TEST(Restore, NamesTheFileAsGiven)
{
    SimResult r =
        run({"/RF", "./R.txt"}, {"preset=F0000=AB"}, {},
            {{"R.txt", "   F0000:  CD                      -                                            \n"}});
    EXPECT_EQ(r.out, "Memory Address=F0000 ,data=AB  != File ./R.txt ,data=CD\n");
    EXPECT_EQ(r.status, 255);
}

}  // namespace
