// What each command leaves in memory. RAM starts as a seeded pattern, so a write of any
// value shows; the machine compares its whole memory before and after the run. A row
// names the ranges its command owns and what some of them must hold afterwards: every
// changed range must lie inside an owned one, and the owned bytes must hold the new
// values (a byte that already held its new value cannot show, so the two checks together
// are the exact set). Reads, dumps, searches, compares, the size methods and refused
// parameters own nothing.
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "simrun.h"

namespace {

typedef std::vector<std::pair<uint32_t, uint32_t>> Ranges;

struct Bytes {
    uint32_t addr;
    const char *hex;  // "5A 00 ..."
};

struct Diff {
    const char *what;
    std::vector<std::string> args;
    Ranges owns = {};
    std::vector<Bytes> holds = {};
    std::vector<std::string> machine = {};
    std::map<std::string, std::string> files = {};
};

void PrintTo(const Diff &d, std::ostream *os) { *os << d.what; }

// A dump line as "/DD" writes it to a file; -1 is a blank column.
std::string dump_line(uint32_t at, const std::vector<int> &b)
{
    char s[16];
    snprintf(s, sizeof s, "%8X:  ", at);
    std::string line = s;
    for (int i = 0; i < 16; i++) {
        if (i == 8) line += "-";
        if (b.at(i) < 0) {
            line += "   ";
        } else {
            snprintf(s, sizeof s, "%02X ", b[i]);
            line += s;
        }
    }
    return line + " " + std::string(16, ' ') + "\n";
}

const std::string kRestore =
    dump_line(0x5000, {-1, -1, -1, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF}) +
    dump_line(0x5010, {0xB0, 0xB1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}) + "RCode=255\n" +
    dump_line(0x6000, std::vector<int>(16, 0x11));
const std::string kRomRestore = dump_line(0xF0000, std::vector<int>(16, 0x22));

const std::string kSmbios = "smbios=" + std::string(RZK_SIM_DATA_DIR) + "/corpus/u-root-satellite_pro_l70.bin";
const char *const kSource = "preset=3000=00112233445566778899AABBCCDDEEFF";

class MemDiff : public ::testing::TestWithParam<Diff> {};

TEST_P(MemDiff, ChangesOnlyWhatTheCommandOwns)
{
    const Diff &d = GetParam();
    SimMachine m;
    m.settings = {"ram_init=random:4242"};
    m.settings.insert(m.settings.end(), d.machine.begin(), d.machine.end());
    for (size_t i = 0; i < d.holds.size(); i++) {
        char s[64];
        snprintf(s, sizeof s, "dump=%X:%X:mem%zu.bin", d.holds[i].addr,
                 static_cast<unsigned>((strlen(d.holds[i].hex) + 1) / 3), i);
        m.settings.push_back(s);
    }
    m.files = d.files;
    m.timeout_s = 30;
    SimResult r = run_sim(m, d.args);
    ASSERT_EQ(r.setup_error, "");
    EXPECT_FALSE(r.hung);
    EXPECT_EQ(r.signal, 0);
    EXPECT_TRUE(r.status == 0 || r.status == 255) << r.status << "\n" << r.err;
    for (const auto &changed : r.memlog) {
        bool owned = false;
        for (const auto &o : d.owns) owned = owned || (o.first <= changed.first && changed.second <= o.second);
        EXPECT_TRUE(owned) << std::hex << "changed " << changed.first << "-" << changed.second;
    }
    for (size_t i = 0; i < d.holds.size(); i++)
        EXPECT_EQ(hex_of(r.files["mem" + std::to_string(i) + ".bin"]), d.holds[i].hex)
            << std::hex << "at " << d.holds[i].addr;
}

INSTANTIATE_TEST_SUITE_P(Reads, MemDiff,
                         ::testing::Values(Diff{"RB with mask and check", {"/RB", "1000", "-Mask", "F0", "-cd", "50"}},
                                           Diff{"RW unaligned", {"/RW", "1001", "-cd", "1234"}},
                                           Diff{"RD above 1 GB", {"/RD", "40000002"}},
                                           Diff{"RBit", {"/RBit", "1000", "61"}},
                                           Diff{"RD of the ROM", {"/RD", "FFFF0"}},
                                           Diff{"plain output and no screen restore", {"-4UI", "-nd", "/RB", "1000"}}));

INSTANTIATE_TEST_SUITE_P(
    Writes, MemDiff,
    ::testing::Values(
        Diff{"WB", {"/WB", "1000", "A5"}, {{0x1000, 0x1000}}, {{0x1000, "A5"}}},
        Diff{"WW unaligned", {"/WW", "1001", "ABCD"}, {{0x1001, 0x1002}}, {{0x1001, "CD AB"}}},
        Diff{"WD unaligned", {"/WD", "1003", "12345678"}, {{0x1003, 0x1006}}, {{0x1003, "78 56 34 12"}}},
        Diff{"WD across the top of memory",
             {"/WD", "7FFFFFFE", "12345678"},
             {{0x7FFFFFFE, 0x7FFFFFFF}},
             {{0x7FFFFFFE, "78 56"}}},
        Diff{"WBit sets a bit", {"/WBit", "1000", "31"}, {{0x1000, 0x1000}}, {{0x1000, "08"}}, {"preset=1000=00"}},
        Diff{"WBit clears a bit", {"/WBit", "1000", "30"}, {{0x1000, 0x1000}}, {{0x1000, "F7"}}, {"preset=1000=FF"}},
        Diff{"WB into the ROM", {"/WB", "F0000", "00"}},
        Diff{"FB",
             {"/FB", "2000", "55", "10"},
             {{0x2000, 0x200F}},
             {{0x2000, "55 55 55 55 55 55 55 55 55 55 55 55 55 55 55 55"}}},
        Diff{"FW unaligned", {"/FW", "2001", "1234", "3"}, {{0x2001, 0x2006}}, {{0x2001, "34 12 34 12 34 12"}}},
        Diff{"FD", {"/FD", "2003", "89ABCDEF", "2"}, {{0x2003, 0x200A}}, {{0x2003, "EF CD AB 89 EF CD AB 89"}}},
        Diff{"FB of size 0", {"/FB", "2000", "55", "0"}},
        Diff{"B",
             {"/B", "3000", "4000", "10"},
             {{0x4000, 0x400F}},
             {{0x4000, "00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF"}},
             {kSource}},
        Diff{"B one byte up repeats the first byte",
             {"/B", "3000", "3001", "4"},
             {{0x3001, 0x3004}},
             {{0x3000, "00 00 00 00 00 55"}},
             {kSource}},
        Diff{"B of size 0", {"/B", "3000", "4000", "0"}, {}, {}, {kSource}},
        Diff{"RF writes the fields of its lines up to RCode=",
             {"/RF", "d.txt"},
             {{0x5003, 0x5011}},
             {{0x5003, "A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF B0 B1"}},
             {},
             {{"d.txt", kRestore}}},
        Diff{"RF into the ROM", {"/RF", "d.txt"}, {}, {}, {}, {{"d.txt", kRomRestore}}}));

INSTANTIATE_TEST_SUITE_P(
    Checks, MemDiff,
    ::testing::Values(
        Diff{
            "C equal", {"/C", "3000", "4000", "10"}, {}, {}, {kSource, "preset=4000=00112233445566778899AABBCCDDEEFF"}},
        Diff{"C different", {"/C", "3000", "4000", "100"}}, Diff{"CPB", {"/CPB", "3000", "0", "100"}},
        Diff{"CPW", {"/CPW", "3001", "1234", "101"}}, Diff{"CPD", {"/CPD", "3002", "12345678", "103"}},
        Diff{"D pages until Esc", {"/D", "1000"}, {}, {}, {"keys=Space,Esc"}}, Diff{"DD", {"/DD", "1003", "1101"}},
        Diff{"DD to a file", {"/DD", "1003", "1101", "-bin", "x.bin"}}, Diff{"T string", {"/T", "0", "FFFF", "xyz"}},
        Diff{"T hex", {"/T", "0", "FFFF", "A1B2C3", "-h"}},
        Diff{"T stopped by Esc", {"/T", "0", "FFFFF", "xyz"}, {}, {}, {"keys_after=20:Esc"}}));

INSTANTIATE_TEST_SUITE_P(
    Sizes, MemDiff,
    ::testing::Values(
        Diff{"S by E820", {"/S", "2048", "-t", "1"}}, Diff{"S by E801", {"/S", "2048", "-t", "2"}},
        Diff{"S by probing: every window put back", {"/S", "2048", "-t", "3"}},
        Diff{"S by probing, memory ends at 512 MB", {"/S", "512", "-t", "3"}, {}, {}, {"memory=512"}},
        Diff{"S by type 6", {"/S", "16384", "-t", "4"}, {}, {}, {kSmbios}},
        Diff{"S by type 17, table copied from above 1 MB", {"/S", "16384"}, {}, {}, {kSmbios, "smbios_table=7FFF0000"}},
        Diff{"S by type 19", {"/S", "16384", "-t", "6"}, {}, {}, {kSmbios}},
        Diff{"CM", {"/CM", "1", "8192"}, {}, {}, {kSmbios}}, Diff{"CS", {"/CS", "1", "1600"}, {}, {}, {kSmbios}},
        Diff{"CWS", {"/CWS", "1600"}, {}, {}, {kSmbios}}, Diff{"CPS", {"/CPS"}, {}, {}, {kSmbios}},
        // The probe saves the window of megabyte 64 through the bad bit, so the word it puts
        // back carries the bit as read: the stored byte 12h becomes 13h (which reads as 12h).
        Diff{"S by probing over a flipping bit in the first window",
             {"/S", "64", "-t", "3"},
             {{0x40FFFFE, 0x40FFFFE}},
             {{0x40FFFFA, "00 00 00 00 13 34"}},
             {"preset=40FFFFA=000000001234", "fault=40FFFFE:0:flip"}}));

// The aging test writes its double word over and over and puts back what it read at the
// start. Through a faulty bit that is the value as read, not as stored: the stored byte
// takes the bit the fault shows (B7h read as B3h through a bit 2 stuck at 0 becomes B3h;
// read as BFh through bit 3 stuck at 1 or flipped it becomes BFh, which a flipped bit
// then reads as B7h). A bit stuck at the value it holds changes nothing.
INSTANTIATE_TEST_SUITE_P(Aging, MemDiff,
                         ::testing::Values(Diff{"A stopped by a key",
                                                {"/A", "1000"},
                                                {},
                                                {{0x1000, "B7 5A 3C 1E"}},
                                                {"preset=1000=B75A3C1E", "keys_after=40:x"}},
                                           Diff{"A on a ROM address", {"/A", "F0000"}},
                                           Diff{"A, bit 2 stuck at 0 over a 1",
                                                {"/A", "1000"},
                                                {{0x1000, 0x1000}},
                                                {{0x1000, "B3 5A 3C 1E"}},
                                                {"preset=1000=B75A3C1E", "fault=1000:2:stuck0"}},
                                           Diff{"A, bit 3 stuck at 1 over a 0",
                                                {"/A", "1000"},
                                                {{0x1000, 0x1000}},
                                                {{0x1000, "BF 5A 3C 1E"}},
                                                {"preset=1000=B75A3C1E", "fault=1000:3:stuck1"}},
                                           Diff{"A, bit 3 flipped",
                                                {"/A", "1000"},
                                                {{0x1000, 0x1000}},
                                                {{0x1000, "BF 5A 3C 1E"}},
                                                {"preset=1000=B75A3C1E", "fault=1000:3:flip"}},
                                           Diff{"A, bit 3 stuck at the 0 it holds",
                                                {"/A", "1000"},
                                                {},
                                                {{0x1000, "B7 5A 3C 1E"}},
                                                {"preset=1000=B75A3C1E", "fault=1000:3:stuck0"}},
                                           Diff{"A then WB",
                                                {"/A", "1000", "/WB", "1002", "00"},
                                                {{0x1002, 0x1002}},
                                                {{0x1000, "B7 5A 00 1E"}},
                                                {"preset=1000=B75A3C1E", "keys_after=40:x"}}));

// Refused before anything is touched.
INSTANTIATE_TEST_SUITE_P(
    Refused, MemDiff,
    ::testing::Values(Diff{"RB without address", {"/RB"}}, Diff{"WB without data", {"/WB", "1000"}},
                      Diff{"WW without data", {"/WW", "1000"}}, Diff{"WD without data", {"/WD", "1000"}},
                      Diff{"WBit without data", {"/WBit", "1000"}}, Diff{"FB without size", {"/FB", "1000", "55"}},
                      Diff{"FW without size", {"/FW", "1000", "55"}}, Diff{"FD without size", {"/FD", "1000", "55"}},
                      Diff{"B without size", {"/B", "3000", "4000"}}, Diff{"C without size", {"/C", "3000", "4000"}},
                      Diff{"CPB without size", {"/CPB", "3000", "0"}}, Diff{"CPW without size", {"/CPW", "3000", "0"}},
                      Diff{"CPD without size", {"/CPD", "3000", "0"}}, Diff{"D without address", {"/D"}},
                      Diff{"DD without end", {"/DD", "1000"}},
                      Diff{"DD backwards", {"/DD", "2000", "1000", "-bin", "x.bin"}},
                      Diff{"T without pattern", {"/T", "0", "FFFF"}}, Diff{"RF without file", {"/RF"}},
                      Diff{"RF of a missing file", {"/RF", "absent.txt"}}, Diff{"A without address", {"/A"}},
                      Diff{"memory manager", {"/WD", "1000", "0"}, {}, {}, {"protected=yes"}},
                      Diff{"no command", {"1000", "-Mask", "FF"}}));

}  // namespace
