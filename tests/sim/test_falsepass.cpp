// No false pass: every checking command over machines whose truth the row knows from
// the description (preset bytes, faulty cells, holes, ROM, E820 and E801 answers, SMBIOS
// tables with known sizes and speeds). Errorlevel 0 must come exactly when the check
// holds; each passing row stands next to failing ones one step across the boundary (a
// byte, a bit, a KB, a MHz, the neighbouring slot, a percentage just above the limit).
#include <gtest/gtest.h>

#include <stdint.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "dmi_builder.h"
#include "simrun.h"

namespace {

// A type 5 controller and its type 6 modules: installed size code, current speed in ns.
std::string modules6(const std::vector<std::pair<uint8_t, uint8_t>> &mods)
{
    // Collects the handles first, because the controller structure carries the list of its modules
    // and comes before them in the table. Two modules get 0x0600 and 0x0601, which the list holds
    // as the bytes 00 06 01 06.
    std::string handles;
    // The base 0x0600 and the step of one must match the loop that writes the type 6 structures.
    // Otherwise the controller would point at handles that no structure has.
    for (size_t i = 0; i < mods.size(); i++) handles += le(0x0600 + i, 2);
    // The count of modules is one byte and the handles follow it directly, so a reader takes
    // exactly that many two-byte handles from the end of the structure. The explicit length 5
    // makes the string take those five bytes by count and not up to a terminating zero.
    std::string s = structure(5, 0x0500,
                              std::string("\x03\x04\x02\x02\x0B", 5) + le(4, 2) + le(0x100, 2) + char(1) +
                                  char(mods.size()) + handles);
    // Each pair is (size code, speed), but the speed goes into the structure first and the size
    // code after it, twice: once as installed size and once as enabled size. The low seven bits of
    // a size code are a power of two in MB, so 0x0A is 2^10 = 1024 MB. In 0x8B bit 7 is the
    // double-bank flag and the rest, 0x0B, gives 2^11 = 2048 MB. The leading byte 1 refers to the
    // one string of the structure, BANK0, BANK1 and so on.
    for (size_t i = 0; i < mods.size(); i++)
        s += structure(6, uint16_t(0x0600 + i),
                       std::string(1, 1) + char(0xFF) + char(mods[i].second) + le(0x100, 2) + char(mods[i].first) +
                           char(mods[i].first) + char(0),
                       {"BANK" + std::to_string(i)});
    // The modules stand in the order of `mods`, and the rows with -t 4 count slots by that order:
    // /CM 2 expects the 2048 MB module because its pair was given second.
    return s;
}

// Has to stay above kTable. Objects at namespace scope are initialised from top to bottom within
// one source file, so kTable would otherwise be built with an end marker that is still an empty
// string.
const std::string kEnd = end_of_table();

// Slot 1: 2048 MB at 1600, slot 2 empty, slot 3 1024 MB at 1333, slot 4 1024 KB (1 MB);
// type 6: 1024 MB at 5 ns and 2048 MB at 5 ns; type 19: 0 to 3 GB.
const std::string kTable = dumpbin(
    array16(0x1000, 4) + device17(0x1100, 0x1000, 2048, 0x18, 1600, "A") + device17(0x1101, 0x1000, 0, 0x18, 0, "B") +
    device17(0x1102, 0x1000, 1024, 0x18, 1333, "C") + device17(0x1103, 0x1000, 0x8000 | 1024, 0x18, 1333, "D") +
    modules6({{0x0A, 5}, {0x8B, 5}}) + range19(0x1300, 0, 3 * 1024 * 1024 - 1) + kEnd);

// Type 17 `mb17` MB against type 19 `end_kb` + 1 KB; no type 19 for 0.
std::string cps_table(uint32_t end_kb, uint16_t mb17 = 4096)
{
    // A single slot, so the type 17 total is just `mb17`. The size field has 16 bits and its bit
    // 15 switches the unit to KB, as slot 4 of kTable uses it; 4096 and 10240 stay well below that
    // bit and count as MB.
    std::string t = array16(0x1000, 1) + device17(0x1100, 0x1000, mb17, 0x18, 1600, "A");
    // The end is the last KB inside the range, not the first one after it. 3584 * 1024 - 1
    // therefore gives exactly 3584 MB, and - 2 gives one KB less. As 0 stands for leaving the
    // structure out, a range of a single KB cannot be asked for here.
    if (end_kb) t += range19(0x1300, 0, end_kb);
    // The marker goes on last, after the optional type 19 structure, because a walk over the table
    // ends there and would miss what follows.
    return dumpbin(t + kEnd);
}

// One row of the tables below. Rows are filled in by position, so the order of the fields is part
// of every row. `machine` and `files` have defaults and may be left out, which gives the default
// machine with no files.
struct Verdict {
    // Names the row in test output. It says which side of the boundary the row stands on, since
    // the neighbouring rows often differ in one digit only.
    const char *what;
    // The command under test with its own options. The options common to all rows are added in the
    // test body.
    std::vector<std::string> args;
    bool holds;  // the check is true on this machine
    // Settings in the form name=value. A setting may refer to an entry of `files` by its name, as
    // smbios=t.bin does.
    std::vector<std::string> machine = {};
    // File name to content, handed to the simulated machine before the run. Contents may hold zero
    // bytes, as the SMBIOS tables do, so they are built as strings with a length.
    std::map<std::string, std::string> files = {};
};

// GoogleTest finds this by the type of the argument, so it must stay in the namespace of Verdict.
// Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const Verdict &v, std::ostream *os) { *os << v.what; }

// Needs no state of its own: the test body builds a new machine for each row. The suites below
// share this one body and differ in their prefix and rows.
class FalsePass : public ::testing::TestWithParam<Verdict> {};

// Runs one row and compares the errorlevel with `holds`. Nothing about the printed text is checked
// here, so a row fails only for a wrong verdict, a hang or a machine that could not be set up.
TEST_P(FalsePass, ErrorlevelZeroExactlyWhenTheCheckHolds)
{
    const Verdict &v = GetParam();
    SimMachine m;
    m.settings = v.machine;
    m.files = v.files;
    // The common options stand in front, so a row that begins with an option of its own, such as
    // -t 4, still has it ahead of its command.
    std::vector<std::string> args = {"-nl", "-4UI"};
    args.insert(args.end(), v.args.begin(), v.args.end());
    SimResult r = run_sim(m, args);
    // Stops the row here, because a status from a machine that was not set up says nothing about
    // the check. A row that expects failure could otherwise look right for the wrong reason.
    ASSERT_EQ(r.setup_error, "");
    EXPECT_FALSE(r.hung);
    // Demands exactly 255 and not just any nonzero value, so a run that ends with some other
    // status does not count as a check that failed properly. The output is added to the message to
    // show what the command saw.
    EXPECT_EQ(r.status, v.holds ? 0 : 255) << r.out << r.err;
}

// 1000h: 5A 3C 7E 81.
const char *const kBytes = "preset=1000=5A3C7E81";

// Words and double words are little-endian: 5A 3C 7E 81 reads as 3C5A at 1000h, 7E3C at 1001h and
// 817E3C5A as a double word. The mask applies to the value read: 5A with F0 leaves 50, with F8 it
// leaves 58, so 50 no longer matches. The check value is treated differently by width: /RB
// compares 15A as it stands and fails, /RW drops the bits above 16 and takes 13C5A as 3C5A. A read
// without -cd checks nothing and so ends with 255. A hole reads as FF.
INSTANTIATE_TEST_SUITE_P(
    Reads, FalsePass,
    ::testing::Values(
        Verdict{"RB equal", {"/RB", "1000", "-cd", "5A"}, true, {kBytes}},
        Verdict{"RB one bit off", {"/RB", "1000", "-cd", "5B"}, false, {kBytes}},
        Verdict{"RB check value above a byte", {"/RB", "1000", "-cd", "15A"}, false, {kBytes}},
        Verdict{"RB the next byte", {"/RB", "1001", "-cd", "5A"}, false, {kBytes}},
        Verdict{"RB masked equal", {"/RB", "1000", "-Mask", "F0", "-cd", "50"}, true, {kBytes}},
        Verdict{"RB mask one bit wider", {"/RB", "1000", "-Mask", "F8", "-cd", "50"}, false, {kBytes}},
        Verdict{"RB without a check", {"/RB", "1000"}, false, {kBytes}},
        Verdict{"RW equal", {"/RW", "1000", "-cd", "3C5A"}, true, {kBytes}},
        Verdict{"RW high byte one bit off", {"/RW", "1000", "-cd", "3D5A"}, false, {kBytes}},
        Verdict{"RW compares its low 16 bits", {"/RW", "1000", "-cd", "13C5A"}, true, {kBytes}},
        Verdict{"RW unaligned", {"/RW", "1001", "-cd", "7E3C"}, true, {kBytes}},
        Verdict{"RW one byte off", {"/RW", "1001", "-cd", "3C5A"}, false, {kBytes}},
        Verdict{"RD equal", {"/RD", "1000", "-cd", "817E3C5A"}, true, {kBytes}},
        Verdict{"RD top bit off", {"/RD", "1000", "-cd", "017E3C5A"}, false, {kBytes}},
        Verdict{"RD masked", {"/RD", "1000", "-Mask", "FFFF0000", "-cd", "817E0000"}, true, {kBytes}},
        Verdict{
            "RD masked, lowest kept bit off", {"/RD", "1000", "-Mask", "FFFF0000", "-cd", "817F0000"}, false, {kBytes}},
        // Truth is what the cell reads: 5A with bit 0 stuck at 1 reads 5B.
        Verdict{
            "RB over a stuck bit, stored value", {"/RB", "1000", "-cd", "5A"}, false, {kBytes, "fault=1000:0:stuck1"}},
        Verdict{"RB over a stuck bit, value read", {"/RB", "1000", "-cd", "5B"}, true, {kBytes, "fault=1000:0:stuck1"}},
        Verdict{"RB of a hole", {"/RB", "200000", "-cd", "FF"}, true, {"hole=200000-2FFFFF"}},
        Verdict{"RB of a hole, not 0", {"/RB", "200000", "-cd", "0"}, false, {"hole=200000-2FFFFF"}},
        Verdict{"RB just below the hole", {"/RB", "1FFFFF", "-cd", "FF"}, false, {"hole=200000-2FFFFF"}},
        // 5A = 0101 1010: bits 6 to 4 of <Data> pick the bit, bit 0 the value, bit 7 is ignored.
        Verdict{"RBit 6 is 1", {"/RBit", "1000", "61"}, true, {kBytes}},
        Verdict{"RBit 6 is not 0", {"/RBit", "1000", "60"}, false, {kBytes}},
        Verdict{"RBit 5 is not 1", {"/RBit", "1000", "51"}, false, {kBytes}},
        Verdict{"RBit 7 is 0", {"/RBit", "1000", "F0"}, true, {kBytes}},
        Verdict{"RBit 7 is not 1", {"/RBit", "1000", "F1"}, false, {kBytes}},
        Verdict{"RBit 0 is 0", {"/RBit", "1000", "00"}, true, {kBytes}},
        Verdict{"RBit 0 of the next byte is 0", {"/RBit", "1001", "00"}, true, {kBytes}},
        Verdict{"RBit 1 of the next byte is not 1", {"/RBit", "1001", "11"}, false, {kBytes}},
        Verdict{"RBit over a stuck bit", {"/RBit", "1000", "00"}, false, {kBytes, "fault=1000:0:stuck1"}}));

// Sixteen different bytes, each 11h above the one before. A compare that is off by one address on
// either side would therefore meet a difference at once.
const char *const kSrc = "preset=3000=00112233445566778899AABBCCDDEEFF";

// Sizes are hexadecimal byte counts. The byte pattern has sixteen 55s and then a 54 at 3010h, so
// size 10 passes and 11 fails. Words and double words use whole units only: 11h bytes are eight
// words, 13h bytes are four double words, and the differing unit is reached at 12h and 14h. /CPB
// takes the low byte of its pattern, 155 as 55, unlike the check value of /RB. In the last row the
// byte at 300Eh is 34, which has bit 5 set, so with that bit stuck at 0 it reads 14.
INSTANTIATE_TEST_SUITE_P(
    Compares, FalsePass,
    ::testing::Values(
        Verdict{"C equal ranges",
                {"/C", "3000", "4000", "10"},
                true,
                {kSrc, "preset=4000=00112233445566778899AABBCCDDEEFF"}},
        Verdict{"C last byte one bit off",
                {"/C", "3000", "4000", "10"},
                false,
                {kSrc, "preset=4000=00112233445566778899AABBCCDDEEFE"}},
        Verdict{"C stops before the differing byte",
                {"/C", "3000", "4000", "F"},
                true,
                {kSrc, "preset=4000=00112233445566778899AABBCCDDEEFE"}},
        Verdict{"C first byte off", {"/C", "3000", "4000", "1"}, false, {kSrc, "preset=4000=01"}},
        Verdict{"C target over a flipping bit",
                {"/C", "3000", "4000", "10"},
                false,
                {kSrc, "preset=4000=00112233445566778899AABBCCDDEEFF", "fault=4007:7:flip"}},
        Verdict{"CPB equal", {"/CPB", "3000", "55", "10"}, true, {"preset=3000=5555555555555555555555555555555554"}},
        Verdict{"CPB one byte further",
                {"/CPB", "3000", "55", "11"},
                false,
                {"preset=3000=5555555555555555555555555555555554"}},
        Verdict{"CPB pattern one bit off",
                {"/CPB", "3000", "54", "10"},
                false,
                {"preset=3000=5555555555555555555555555555555554"}},
        Verdict{"CPB pattern above a byte",
                {"/CPB", "3000", "155", "10"},
                true,
                {"preset=3000=5555555555555555555555555555555554"}},
        Verdict{"CPW equal",
                {"/CPW", "3000", "1234", "10"},
                true,
                {"preset=3000=34123412341234123412341234123412"
                 "3512"}},
        Verdict{"CPW odd size drops the byte",
                {"/CPW", "3000", "1234", "11"},
                true,
                {"preset=3000=34123412341234123412341234123412"
                 "3512"}},
        Verdict{"CPW one word further",
                {"/CPW", "3000", "1234", "12"},
                false,
                {"preset=3000=34123412341234123412341234123412"
                 "3512"}},
        Verdict{"CPW high byte one bit off",
                {"/CPW", "3000", "1334", "10"},
                false,
                {"preset=3000=34123412341234123412341234123412"}},
        Verdict{"CPD equal",
                {"/CPD", "3000", "12345678", "10"},
                true,
                {"preset=3000=78563412785634127856341278563412"
                 "79563412"}},
        Verdict{"CPD size 13h is four double words",
                {"/CPD", "3000", "12345678", "13"},
                true,
                {"preset=3000=78563412785634127856341278563412"
                 "79563412"}},
        Verdict{"CPD one double word further",
                {"/CPD", "3000", "12345678", "14"},
                false,
                {"preset=3000=78563412785634127856341278563412"
                 "79563412"}},
        Verdict{"CPD top bit off",
                {"/CPD", "3000", "92345678", "10"},
                false,
                {"preset=3000=78563412785634127856341278563412"}},
        Verdict{"CPD over a stuck bit",
                {"/CPD", "3000", "12345678", "10"},
                false,
                {"preset=3000=78563412785634127856341278563412", "fault=300E:5:stuck0"}}));

// "RZK!" at 7000h; the rest of RAM is zero.
const char *const kText = "preset=7000=525A4B21";

// The end address limits where a match may start, not where it ends: with 7000 as the end the text
// is found although it runs on to 7003h. With -h the pattern is a number, stored low byte first,
// so 214B5A52 stands for the bytes 52 5A 4B 21. In the last row the hole covers only the "!" at
// 7003h, which is enough to lose the match.
INSTANTIATE_TEST_SUITE_P(
    Search, FalsePass,
    ::testing::Values(Verdict{"T found starting at the last address", {"/T", "6000", "7000", "RZK!"}, true, {kText}},
                      Verdict{"T range ends one byte before it", {"/T", "6000", "6FFF", "RZK!"}, false, {kText}},
                      Verdict{"T range starts one byte after it", {"/T", "7001", "8000", "RZK!"}, false, {kText}},
                      Verdict{"T last character off", {"/T", "6000", "8000", "RZK\""}, false, {kText}},
                      Verdict{"T case counts", {"/T", "6000", "8000", "rzk!"}, false, {kText}},
                      Verdict{"T hex", {"/T", "6000", "8000", "214B5A52", "-h"}, true, {kText}},
                      Verdict{"T hex one bit off", {"/T", "6000", "8000", "214B5A53", "-h"}, false, {kText}},
                      Verdict{
                          "T hex bytes in the order written", {"/T", "6000", "8000", "525A4B21", "-h"}, false, {kText}},
                      Verdict{"T over a hole", {"/T", "6000", "8000", "RZK!"}, false, {kText, "hole=7003-7003"}}));

// The test covers the four bytes from its address: a fault at 1004h does not matter to /A 1000,
// one in the top bit of 1003h does. In the same way 1FFFFC still ends below the hole at 200000h
// and 1FFFFD reaches into it. The key in keys_after is what ends the run on good memory. The last
// two rows show that a read without a check leaves an earlier verdict alone, whichever it was,
// while the same read by itself ends with 255.
INSTANTIATE_TEST_SUITE_P(
    Aging, FalsePass,
    ::testing::Values(
        Verdict{"A on good RAM until a key", {"/A", "1000"}, true, {"keys_after=300:x"}},
        Verdict{"A beside a stuck bit", {"/A", "1000"}, true, {"keys_after=300:x", "fault=1004:0:stuck0"}},
        Verdict{"A over the top bit stuck", {"/A", "1000"}, false, {"keys_after=300:x", "fault=1003:7:stuck0"}},
        Verdict{"A over the lowest bit flipped", {"/A", "1000"}, false, {"keys_after=300:x", "fault=1000:0:flip"}},
        Verdict{"A just below a hole", {"/A", "1FFFFC"}, true, {"keys_after=300:x", "hole=200000-2FFFFF"}},
        Verdict{"A one byte into a hole", {"/A", "1FFFFD"}, false, {"keys_after=300:x", "hole=200000-2FFFFF"}},
        Verdict{"A on the ROM", {"/A", "F0000"}, false, {"keys_after=300:x"}},
        Verdict{"A passed, then a read with no check", {"/A", "1000", "/RB", "1000"}, true, {"keys_after=300:x"}},
        Verdict{"A failed, then a read with no check", {"/A", "F0000", "/RB", "1000"}, false, {"keys_after=300:x"}}));

// Makes one line of a dump for /RF: the address, sixteen columns of three characters, then the
// text column. `bytes` of them hold A5 and the rest are blank, so a line with 1 restores a single
// byte at `at`.
std::string restore_line(uint32_t at, int bytes)
{
    // Large enough for any address: eight digits, the colon, two spaces and the closing zero take
    // 12 characters.
    char s[16];
    snprintf(s, sizeof s, "%8X:  ", at);
    std::string line = s;
    // The dash before the ninth column is written whether or not that column holds data, and a
    // missing byte takes as many characters as a present one. Short lines thus keep the column
    // positions of full ones.
    for (int i = 0; i < 16; i++) line += std::string(i == 8 ? "-" : "") + (i < bytes ? "A5 " : "   ");
    // The text column is left blank; only the hexadecimal columns say which bytes are meant.
    return line + " " + std::string(16, ' ') + "\n";
}

// A restore passes only if memory reads back what the file holds. The first line fills 5000h to
// 500Fh and ends right below the hole; the second row adds one byte at 5010h. A5 is 1010 0101: bit
// 1 is 0 anyway, so stuck at 0 it does no harm, but bit 0 is 1 and would read back as A4.
INSTANTIATE_TEST_SUITE_P(
    Restore, FalsePass,
    ::testing::Values(
        Verdict{"RF into RAM", {"/RF", "d.txt"}, true, {"hole=5010-501F"}, {{"d.txt", restore_line(0x5000, 16)}}},
        Verdict{"RF one byte into a hole",
                {"/RF", "d.txt"},
                false,
                {"hole=5010-501F"},
                {{"d.txt", restore_line(0x5000, 16) + restore_line(0x5010, 1)}}},
        Verdict{"RF over a stuck bit the data agrees with",
                {"/RF", "d.txt"},
                true,
                {"fault=5003:1:stuck0"},
                {{"d.txt", restore_line(0x5000, 16)}}},  // A5 has bit 1 clear
        Verdict{"RF over a stuck bit the data needs",
                {"/RF", "d.txt"},
                false,
                {"fault=5003:0:stuck0"},
                {{"d.txt", restore_line(0x5000, 16)}}},
        Verdict{"RF into the ROM", {"/RF", "d.txt"}, false, {}, {{"d.txt", restore_line(0xF0000, 1)}}},
        // nothing restored is nothing checked
        Verdict{"RF of a file without data",
                {"/RF", "d.txt"},
                false,
                {},
                {{"d.txt", "RCode=0\n" + restore_line(0xF0000, 1)}}}));

// The default machine: 2048 MB, E820 from its map. E801 CX=3C00h, DX=3F00h: 1048576 KB.
const char *const kE801 = "e801=0:0:3C00:3F00";

// /S takes MB and then optional KB, so 2047 1023 is one KB below 2048 MB; -s takes both limits as
// part of the range. For E801, 3C00h KB is 15360 and 3F00h blocks of 64 KB are 1032192, which with
// the first 1024 KB make 1048576 KB, or 1024 MB. A hole at the top of megabyte 303, counted from
// 0, leaves 303 MB below it. Without -t the size comes from type 17. A missing table never passes,
// even with 0 expected.
INSTANTIATE_TEST_SUITE_P(
    Size, FalsePass,
    ::testing::Values(
        Verdict{"S E820 exact", {"/S", "2048", "0", "-t", "1"}, true},
        Verdict{"S E820 one KB below", {"/S", "2047", "1023", "-t", "1"}, false},
        Verdict{"S E820 one KB above", {"/S", "2048", "1", "-t", "1"}, false},
        Verdict{"S E820 range with the size as its top", {"/S", "-s", "1024", "2048", "-t", "1"}, true},
        Verdict{"S E820 range one MB short", {"/S", "-s", "1024", "2047", "-t", "1"}, false},
        Verdict{"S E820 range with the size as its bottom", {"/S", "-s", "2048", "4096", "-t", "1"}, true},
        Verdict{"S E820 range one MB above", {"/S", "-s", "2049", "4096", "-t", "1"}, false},
        Verdict{"S E820 range upside down", {"/S", "-s", "2048", "1024", "-t", "1"}, false},
        // 1 MB counted as 1024 KB, the map's 1 MB-2 GB range and a 1 KB range above 4 GB.
        Verdict{"S E820 with 1 KB above 4 GB",
                {"/S", "2048", "1", "-t", "1"},
                true,
                {"e820=0:9FC00:1", "e820=100000:7FF00000:1", "e820=100000000:400:1"}},
        Verdict{"S E801 exact", {"/S", "1024", "-t", "2"}, true, {kE801}},
        Verdict{"S E801 one KB off", {"/S", "1023", "1023", "-t", "2"}, false, {kE801}},
        Verdict{"S E801 one 64 KB block more", {"/S", "1024", "-t", "2"}, false, {"e801=0:0:3C00:3F01"}},
        Verdict{"S probing 512 MB", {"/S", "512", "-t", "3"}, true, {"memory=512"}},
        Verdict{"S probing one MB more", {"/S", "513", "-t", "3"}, false, {"memory=512"}},
        Verdict{"S probing one MB less", {"/S", "511", "-t", "3"}, false, {"memory=512"}},
        // The probe stops at the first megabyte whose top words are missing.
        Verdict{"S probing stops at a hole in the window of megabyte 303",
                {"/S", "303", "-t", "3"},
                true,
                {"hole=12FFFFFE-12FFFFFF"}},
        Verdict{
            "S probing: the hole is below the full size", {"/S", "2048", "-t", "3"}, false, {"hole=12FFFFFE-12FFFFFF"}},
        Verdict{"S probing: a hole just below a window", {"/S", "2048", "-t", "3"}, true, {"hole=12FFFFF0-12FFFFF9"}},
        // The first window tried is that of megabyte 64: a smaller machine reads as 64 MB, the
        // probe's floor (by design; E820 or the DMI methods see the 32 MB).
        Verdict{"S probing below 65 MB reports 64", {"/S", "64", "-t", "3"}, true, {"memory=32"}},
        Verdict{"S probing below 65 MB, the real size", {"/S", "32", "-t", "3"}, false, {"memory=32"}},
        Verdict{"S type 6", {"/S", "3072", "-t", "4"}, true, {"smbios=t.bin"}, {{"t.bin", kTable}}},
        Verdict{"S type 6 one KB off", {"/S", "3071", "1023", "-t", "4"}, false, {"smbios=t.bin"}, {{"t.bin", kTable}}},
        // 2048 + 1024 + 0 (1024 KB counts as 1 MB) and nothing for the empty slot.
        Verdict{"S type 17", {"/S", "3073"}, true, {"smbios=t.bin"}, {{"t.bin", kTable}}},
        Verdict{"S type 17 one MB off", {"/S", "3072"}, false, {"smbios=t.bin"}, {{"t.bin", kTable}}},
        Verdict{"S type 19", {"/S", "3072", "-t", "6"}, true, {"smbios=t.bin"}, {{"t.bin", kTable}}},
        Verdict{"S type 19 one KB off", {"/S", "3072", "1", "-t", "6"}, false, {"smbios=t.bin"}, {{"t.bin", kTable}}},
        Verdict{"S type 17 with no table", {"/S", "3073"}, false},
        Verdict{"S type 17 with no table, 0 expected", {"/S", "0"}, false}));

// Slots count from 1, and an empty slot matches neither 0 MB nor 0 MHz. It does not take part in
// /CWS either, or the lowest speed would be 0 and not 1333. /CPS divides the difference by the
// type 17 total: 512 of 4096 MB is 12.5 percent, a fraction of 1/8 that single precision holds
// exactly, so equality passes there. One KB more makes 524289 of 4194304 KB, just above the limit.
// One tenth has no exact binary form, which is why the 10 percent rows behave differently.
INSTANTIATE_TEST_SUITE_P(
    Dimm, FalsePass,
    ::testing::Values(
        Verdict{"CM slot 1", {"/CM", "1", "2048"}, true, {"smbios=t.bin"}, {{"t.bin", kTable}}},
        Verdict{"CM slot 1 one MB less", {"/CM", "1", "2047"}, false, {"smbios=t.bin"}, {{"t.bin", kTable}}},
        Verdict{"CM slot 1 one MB more", {"/CM", "1", "2049"}, false, {"smbios=t.bin"}, {{"t.bin", kTable}}},
        Verdict{"CM the empty neighbour", {"/CM", "2", "2048"}, false, {"smbios=t.bin"}, {{"t.bin", kTable}}},
        Verdict{
            "CM the empty slot is not a 0 MB module", {"/CM", "2", "0"}, false, {"smbios=t.bin"}, {{"t.bin", kTable}}},
        Verdict{"CM slot 3", {"/CM", "3", "1024"}, true, {"smbios=t.bin"}, {{"t.bin", kTable}}},
        Verdict{"CM slot 4 in KB: 1 MB", {"/CM", "4", "1"}, true, {"smbios=t.bin"}, {{"t.bin", kTable}}},
        Verdict{"CM slot 4 is not 1024 MB", {"/CM", "4", "1024"}, false, {"smbios=t.bin"}, {{"t.bin", kTable}}},
        Verdict{"CM past the last slot", {"/CM", "5", "1024"}, false, {"smbios=t.bin"}, {{"t.bin", kTable}}},
        Verdict{"CM slot 0", {"/CM", "0", "2048"}, false, {"smbios=t.bin"}, {{"t.bin", kTable}}},
        Verdict{"CM type 6 slot 2", {"-t", "4", "/CM", "2", "2048"}, true, {"smbios=t.bin"}, {{"t.bin", kTable}}},
        Verdict{"CM type 6 slot 1 is not 2048",
                {"-t", "4", "/CM", "1", "2048"},
                false,
                {"smbios=t.bin"},
                {{"t.bin", kTable}}},
        Verdict{"CM without a table", {"/CM", "1", "2048"}, false},
        Verdict{"CS slot 1", {"/CS", "1", "1600"}, true, {"smbios=t.bin"}, {{"t.bin", kTable}}},
        Verdict{"CS slot 1 one MHz less", {"/CS", "1", "1599"}, false, {"smbios=t.bin"}, {{"t.bin", kTable}}},
        Verdict{"CS slot 1 one MHz more", {"/CS", "1", "1601"}, false, {"smbios=t.bin"}, {{"t.bin", kTable}}},
        Verdict{"CS the empty neighbour", {"/CS", "2", "1600"}, false, {"smbios=t.bin"}, {{"t.bin", kTable}}},
        Verdict{"CS the empty slot is not at 0 MHz", {"/CS", "2", "0"}, false, {"smbios=t.bin"}, {{"t.bin", kTable}}},
        Verdict{"CS slot 3", {"/CS", "3", "1333"}, true, {"smbios=t.bin"}, {{"t.bin", kTable}}},
        // Type 6: 4000 / 5 ns = 800 MHz with the default exponent 2, 1600 with 3.
        Verdict{"CS type 6 at 800", {"-t", "4", "/CS", "1", "800"}, true, {"smbios=t.bin"}, {{"t.bin", kTable}}},
        Verdict{"CS type 6 one MHz off", {"-t", "4", "/CS", "1", "801"}, false, {"smbios=t.bin"}, {{"t.bin", kTable}}},
        Verdict{"CS type 6 with exponent 3",
                {"-t", "4", "/CS", "1", "1600", "3"},
                true,
                {"smbios=t.bin"},
                {{"t.bin", kTable}}},
        Verdict{"CS type 6 with exponent 3 is not 800",
                {"-t", "4", "/CS", "1", "800", "3"},
                false,
                {"smbios=t.bin"},
                {{"t.bin", kTable}}},
        Verdict{"CWS the lowest speed", {"/CWS", "1333"}, true, {"smbios=t.bin"}, {{"t.bin", kTable}}},
        Verdict{"CWS one MHz above", {"/CWS", "1334"}, false, {"smbios=t.bin"}, {{"t.bin", kTable}}},
        Verdict{"CWS the faster module", {"/CWS", "1600"}, false, {"smbios=t.bin"}, {{"t.bin", kTable}}},
        Verdict{"CWS type 6", {"-t", "4", "/CWS", "800"}, true, {"smbios=t.bin"}, {{"t.bin", kTable}}},
        Verdict{"CWS type 6 one MHz below", {"-t", "4", "/CWS", "799"}, false, {"smbios=t.bin"}, {{"t.bin", kTable}}},
        Verdict{"CWS without a table", {"/CWS", "0"}, false},
        // 4096 MB by type 17 against 3584 MB by type 19: 12.5 percent apart.
        Verdict{"CPS at its limit", {"/CPS", "12.5"}, true, {"smbios=t.bin"}, {{"t.bin", cps_table(3584 * 1024 - 1)}}},
        Verdict{"CPS just above the limit",
                {"/CPS", "12.49"},
                false,
                {"smbios=t.bin"},
                {{"t.bin", cps_table(3584 * 1024 - 1)}}},
        Verdict{"CPS one KB further apart",
                {"/CPS", "12.5"},
                false,
                {"smbios=t.bin"},
                {{"t.bin", cps_table(3584 * 1024 - 2)}}},
        Verdict{"CPS default limit of 10", {"/CPS"}, false, {"smbios=t.bin"}, {{"t.bin", cps_table(3584 * 1024 - 1)}}},
        Verdict{"CPS equal totals with limit 0",
                {"/CPS", "0"},
                true,
                {"smbios=t.bin"},
                {{"t.bin", cps_table(4096 * 1024 - 1)}}},
        Verdict{"CPS one KB apart with limit 0",
                {"/CPS", "0"},
                false,
                {"smbios=t.bin"},
                {{"t.bin", cps_table(4096 * 1024 - 2)}}},
        Verdict{"CPS no type 19, limit 100", {"/CPS", "100"}, false, {"smbios=t.bin"}, {{"t.bin", cps_table(0)}}},
        Verdict{"CPS no table at all", {"/CPS", "100"}, false},
        // The ratio is kept in single precision: 1/10 becomes 0.100000001, so totals exactly
        // 10 percent apart stand just above a limit of 10 ("10.000000% > 10.000000%").
        Verdict{"CPS exactly 10 percent apart, limit 10",
                {"/CPS", "10"},
                false,
                {"smbios=t.bin"},
                {{"t.bin", cps_table(9216 * 1024 - 1, 10240)}}},
        Verdict{"CPS exactly 10 percent apart, limit 10.000001",
                {"/CPS", "10.000001"},
                true,
                {"smbios=t.bin"},
                {{"t.bin", cps_table(9216 * 1024 - 1, 10240)}}}));

}  // namespace
