// Size detection on the simulated PC: the BIOS memory map (E820h) with its rows and size
// line, E801h, probing, the SeaBIOS captures replayed, and the size check "/S".
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "simrun.h"

namespace {

SimResult run(const std::vector<std::string> &settings, const std::vector<std::string> &args)
{
    SimMachine m;
    m.settings = settings;
    return run_clean(m, args);
}

std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream s(text);
    for (std::string line; std::getline(s, line);) out.push_back(line);
    return out;
}

std::string data(const char *name) { return std::string(RZK_SIM_DATA_DIR) + "/" + name; }

const std::string kHeader = "INT 15h, AH = E820h";
const std::string kColumns = "No  Type          AddressL - AddressH           Size(KB)   Description";
const std::string kRule = "--  ----  -----------------------------------  ----------  ------------";

// A map with the low memory, the BIOS area at 896 KB and the flash below 4 GB around the
// ranges of a case; the fixed part adds 0 KB to the size beyond the first megabyte.
std::vector<std::string> with_low(std::vector<std::string> middle)
{
    std::vector<std::string> m = {"e820=0:9FC00:1", "e820=9FC00:400:2", "e820=E0000:20000:2"};
    m.insert(m.end(), middle.begin(), middle.end());
    m.push_back("e820=FFFC0000:40000:2");
    return m;
}

}  // namespace

// The five-descriptor map of a 1 GB PC, in the plain variant and on the console.
TEST(SizeE820, FiveDescriptorMapRowsAndSizeLine)
{
    const std::vector<std::string> machine = with_low({"e820=100000:3FF00000:1"});
    const std::vector<std::string> table = {
        kHeader,
        "",
        kColumns,
        kRule,
        " 1   01   0000000000000000 - 000000000009FBFF         639     Available",
        " 2   02   000000000009FC00 - 000000000009FFFF           1      Reserved",
        " 3   02   00000000000E0000 - 00000000000FFFFF         128      Reserved",
        " 4   01   0000000000100000 - 000000003FFFFFFF     1047552     Available",
        " 5   02   00000000FFFC0000 - 00000000FFFFFFFF         256  ROM Reserved",
        kRule,
        "",
        "Memory Size = 1048576 KB = 1024 MB",
    };

    SimResult plain = run(machine, {"-nl", "-4UI", "-t", "1", "/S", "1024", "0"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(lines(plain.out), table);

    SimResult console = run(machine, {"-t", "1", "/S", "1024"});
    EXPECT_EQ(console.status, 0);
    for (size_t i = 0; i < table.size(); i++)  // from row 4, under the banner
        EXPECT_EQ(trimmed(console.row(4 + static_cast<int>(i))), table[i]) << "row " << 4 + i;
    EXPECT_EQ(console.out, "1024 MB");  // only the figures go through standard output
    EXPECT_EQ(trimmed(console.row(25)).substr(32), "Return_Code=0");
}

// One range per case between the fixed low part and the flash; the size is what the rows
// give: whole lengths, everything from 1 MB to 4 GB, only memory at and above 4 GB.
TEST(SizeE820, SummationByAddressAndType)
{
    struct Case {
        const char *what;
        std::vector<std::string> ranges;
        uint32_t kb;
        const char *row;
    };
    const Case cases[] = {
        {"reserved at 3 GB counts",
         {"e820=100000:FF00000:1", "e820=C0000000:100000:2"},
         262144 + 1024,
         " 5   02   00000000C0000000 - 00000000C00FFFFF        1024      Reserved"},
        {"memory above 4 GB counts whole",
         {"e820=100000:FF00000:1", "e820=100000000:500000000:1"},
         262144 + 20971520,
         " 5   01   0000000100000000 - 00000005FFFFFFFF    20971520     Available"},
        {"reclaim above 4 GB counts",
         {"e820=100000:FF00000:1", "e820=100000000:100000:3"},
         262144 + 1024,
         " 5   03   0000000100000000 - 00000001000FFFFF        1024       Reclaim"},
        {"NVS above 4 GB counts",
         {"e820=100000:FF00000:1", "e820=100000000:100000:4"},
         262144 + 1024,
         " 5   04   0000000100000000 - 00000001000FFFFF        1024           NVS"},
        {"reserved above 4 GB is address space",
         {"e820=100000:FF00000:1", "e820=FD00000000:300000000:2"},
         262144,
         " 5   02   000000FD00000000 - 000000FFFFFFFFFF    12582912      Reserved"},
        {"type 0 above 4 GB is not memory",
         {"e820=100000:FF00000:1", "e820=100000000:100000:0"},
         262144,
         " 5   00   0000000100000000 - 00000001000FFFFF        1024  "},
        {"type 0 below 4 GB counts, no text",
         {"e820=100000:FF00000:0"},
         261120 + 1024,
         " 4   00   0000000000100000 - 000000000FFFFFFF      261120  "},
        {"type 5 counts, no text",
         {"e820=100000:FF00000:5"},
         261120 + 1024,
         " 4   05   0000000000100000 - 000000000FFFFFFF      261120  "},
        {"only the type's low byte",
         {"e820=100000:FF00000:101"},
         261120 + 1024,
         " 4   01   0000000000100000 - 000000000FFFFFFF      261120     Available"},
        // Only an end at FFFFFFFFh itself is the flash: memory may end at 1FFFFFFFFh.
        {"memory ending at 8 GB",
         {"e820=100000:FF00000:1", "e820=100000000:100000000:1"},
         262144 + 4194304,
         " 5   01   0000000100000000 - 00000001FFFFFFFF     4194304     Available"},
        {"a range across 4 GB counts whole",
         {"e820=F0000000:20000000:1"},
         524288 + 1024,
         " 4   01   00000000F0000000 - 000000010FFFFFFF      524288     Available"},
        {"2049 KB",
         {"e820=100000:100400:1"},
         2049,
         " 4   01   0000000000100000 - 00000000002003FF        1025     Available"},
        // A length of 0 ends FFFFFFFFh above the base, as a length of 4 GB does; it adds
        // nothing, and an end at FFFFFFFFh that comes from it is not the flash.
        {"zero length above 4 GB",
         {"e820=100000:FF00000:1", "e820=100000000:0:1"},
         262144,
         " 5   01   0000000100000000 - 00000001FFFFFFFF           0     Available"},
        {"zero length at 3 GB",
         {"e820=100000:FF00000:1", "e820=C0000000:0:2"},
         262144,
         " 5   02   00000000C0000000 - 00000001BFFFFFFF           0      Reserved"},
        {"zero length at 0 is not ROM Reserved",
         {"e820=100000:FF00000:1", "e820=0:0:2"},
         262144,
         " 5   02   0000000000000000 - 00000000FFFFFFFF           0      Reserved"},
        {"zero length of no type",
         {"e820=100000:FF00000:1", "e820=0:0:0"},
         262144,
         " 5   00   0000000000000000 - 00000000FFFFFFFF           0  "},
    };
    for (const Case &c : cases) {
        SimResult r = run(with_low(c.ranges), {"-nl", "-4UI", "-t", "1", "/S", "0", std::to_string(c.kb)});
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.out;
        std::vector<std::string> got = lines(r.out);
        EXPECT_NE(std::find(got.begin(), got.end(), c.row), got.end()) << c.what << "\n" << r.out;
    }
    SimResult r = run(with_low({"e820=100000:100400:1"}), {"-nl", "-4UI", "-t", "1", "/S"});
    EXPECT_EQ(lines(r.out).back(), "Memory Size = 2049 KB = 2 MB, 1 KB");
}

// Carry, a short descriptor, the signature and a map without end.
TEST(SizeE820, EndOfTheMap)
{
    const std::vector<std::string> four = {"e820=0:9FC00:1", "e820=100000:1FF00000:1", "e820=40000000:100000:2",
                                           "e820=FFFC0000:40000:2"};
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> m = four;
        m.insert(m.end(), extra.begin(), extra.end());
        return m;
    };
    struct Case {
        const char *what;
        std::vector<std::string> machine;
        int rows;
        const char *size_line;
    };
    const Case cases[] = {
        {"carry on the first call: no map", with({"e820_fail=1"}), 0, nullptr},
        {"carry later keeps what was read", with({"e820_fail=3"}), 2, "Memory Size = 524288 KB = 512 MB"},
        {"ECX below 20 ends after that entry",
         {"e820=0:9FC00:1", "e820=100000:1FF00000:1:16", "e820=40000000:100000:2"},
         2,
         "Memory Size = 524288 KB = 512 MB"},
        {"the signature is not compared", with({"e820_signature=0"}), 4, "Memory Size = 525312 KB = 513 MB"},
        {"unsupported", {"e820=none"}, 0, nullptr},
    };
    for (const Case &c : cases) {
        SimResult r = run(c.machine, {"-nl", "-4UI", "-t", "1", "/S"});
        std::vector<std::string> got = lines(r.out);
        std::vector<std::string> head = {kHeader, "", kColumns, kRule};
        ASSERT_GE(got.size(), head.size() + c.rows + 2) << c.what;
        EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 4), head) << c.what;
        EXPECT_EQ(got[4 + c.rows], kRule) << c.what << "\n" << r.out;
        EXPECT_EQ(got[5 + c.rows], "") << c.what;
        if (c.size_line) {
            ASSERT_EQ(got.size(), 7u + c.rows) << c.what << "\n" << r.out;
            EXPECT_EQ(got[6 + c.rows], c.size_line) << c.what;
        } else {
            EXPECT_EQ(got.size(), 6u + c.rows) << c.what << "\n" << r.out;
            EXPECT_EQ(r.status, 255) << c.what;  // a size of 0 never passes, not even "/S" alone
        }
    }
}

TEST(SizeE820, EndlessMapStopsAfterAThousandDescriptors)
{
    SimResult r = run({"e820=100000:100000:1", "e820_endless=yes"}, {"-nl", "-4UI", "-t", "1", "/S", "1001"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.stats["e820_calls"], 1000u);
    std::vector<std::string> got = lines(r.out);
    ASSERT_EQ(got.size(), 4u + 1000 + 3);
    EXPECT_EQ(got[4 + 999], "3E8   01   0000000000100000 - 00000000001FFFFF        1024     Available");
    EXPECT_EQ(got.back(), "Memory Size = 1025024 KB = 1001 MB");
}

// SeaBIOS's own answers for 512 MB to 20 GB machines: the reserved range it puts at
// FD00000000h is not memory, the reserved ranges below 4 GB are counted as batch files
// expect. m20g: its 20 GB (the first megabyte is the size line's fixed 1024 KB) plus the
// 262160 KB reserved at B0000000h and FED1C000h. E801h: 1024 + CX + 64 x DX.
TEST(SizeE820, SeaBiosCapturesReplayed)
{
    struct Case {
        const char *file;
        uint32_t e820_kb, e801_kb;
    };
    const Case cases[] = {
        {"corpus/m512.e820raw", 524288, 524160},
        {"corpus/m3584.e820raw", 3670016, 3145600},
        {"corpus/m4g.e820raw", 4194304, 3145600},
        {"corpus/m20g.e820raw", 21233680, 2096960},
    };
    for (const Case &c : cases) {
        const std::vector<std::string> machine = {"e820raw=" + data(c.file)};
        SimResult r = run(machine, {"-nl", "-4UI", "-t", "1", "/S", "0", std::to_string(c.e820_kb)});
        EXPECT_EQ(r.status, 0) << c.file << "\n" << r.out;
        EXPECT_NE(r.out.find(" 000000FD00000000 - 000000FFFFFFFFFF    12582912      Reserved\n"), std::string::npos)
            << c.file;
        r = run(machine, {"-nl", "-4UI", "-t", "2", "/S", "0", std::to_string(c.e801_kb)});
        EXPECT_EQ(r.status, 0) << c.file << "\n" << r.out;
    }
}

TEST(SizeE801, RegistersAndSize)
{
    struct Case {
        const char *e801;
        const char *regs;
        const char *size_line;
    };
    const Case cases[] = {
        {"e801=3C00:3F00:3C00:3F00", "AX= 3C00, BX= 3F00, CX= 3C00, DX= 3F00", "Memory Size = 1048576 KB = 1024 MB"},
        // Some BIOSes answer in AX and BX only.
        {"e801=3C00:3F00:0:0", "AX= 3C00, BX= 3F00, CX= 0000, DX= 0000", "Memory Size = 1048576 KB = 1024 MB"},
        {"e801=0:0:0:0", "AX= 0000, BX= 0000, CX= 0000, DX= 0000", "Memory Size = 1024 KB = 1 MB"},
        {"e801=3C00:0:3C00:0", "AX= 3C00, BX= 0000, CX= 3C00, DX= 0000", "Memory Size = 16384 KB = 16 MB"},
        {"e801=1:0:1:0", "AX= 0001, BX= 0000, CX= 0001, DX= 0000", "Memory Size = 1025 KB = 1 MB, 1 KB"},
        {"e801=3C00:3F00:3C00:3F00:1", nullptr, "Memory Size = 0 KB = 0 MB"},
        {"e801=none", nullptr, "Memory Size = 0 KB = 0 MB"},
    };
    for (const Case &c : cases) {
        SimResult r = run({c.e801}, {"-nl", "-4UI", "-t", "2", "/S"});
        std::string expected = "INT 15h, AH = E801h\n\n";
        if (c.regs) expected += std::string(c.regs) + "\n\n";
        expected += c.size_line;  // no line end
        EXPECT_EQ(r.out, expected) << c.e801;
    }
    SimResult r = run({"e801=3C00:3F00:3C00:3F00"}, {"-t", "2", "/S", "1024"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(trimmed(r.row(4)), "INT 15h, AH = E801h");
    EXPECT_EQ(trimmed(r.row(6)), "AX= 3C00, BX= 3F00, CX= 3C00, DX= 3F00");
    EXPECT_EQ(trimmed(r.row(8)), "Memory Size = 1048576 KB = 1024 MB");
}

// Probing from megabyte 64: the first window that does not hold its value ends it, and
// every window, the failing one included, holds its old words afterwards.
TEST(SizeSizing, StopsAtTheFirstMissingMegabyteAndRestoresWindows)
{
    struct Case {
        const char *what;
        std::vector<std::string> machine;
        uint32_t kb;
    };
    const Case cases[] = {
        {"512 MB", {"memory=512", "preset=64FFFFA=112233445566", "preset=1FFFFFFA=A1A2A3A4A5A6"}, 524288},
        {"less than 65 MB", {"memory=32"}, 65536},
        {"exactly 64 MB", {"memory=64"}, 65536},
        // Bit 3 of megabyte 200's top word cannot hold a 1: 200 is C8h.
        {"a bad cell at megabyte 200", {"memory=512", "fault=C8FFFFE:3:stuck0", "preset=C8FFFFA=0102030405F0"}, 204800},
        {"every window below 4 GB", {"memory=4096"}, 4194304},
        // The F segment is RAM here: a probe past megabyte 4095 would wrap onto it.
        {"no wrap into low memory",
         {"ram=0-9FFFF", "ram=100000-FFFFFFFF", "ram=E0000-FFFFF", "rom_area=C0000-DFFFF"},
         4194304},
    };
    for (const Case &c : cases) {
        SimResult r = run(c.machine, {"-t", "3", "/S", "0", std::to_string(c.kb)});
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(trimmed(r.row(4)), "Sizing") << c.what;
        std::ostringstream line;
        line << "Memory Size = " << c.kb << " KB = " << c.kb / 1024 << " MB";
        EXPECT_EQ(trimmed(r.row(6)), line.str()) << c.what;
        EXPECT_TRUE(r.memlog.empty()) << c.what << ": " << std::hex << r.memlog.front().first;
    }
}

// "/S": exact to the KB, or a range with "-s"; products wrap at 32 bits; the method is
// the E820 map for "-t" 0 and 1. The machine has 524288 KB by every BIOS method.
TEST(SizeCheck, ExactAndRangeChecks)
{
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{"-t", "1", "/S", "512", "0"}, 0},
        {{"-t", "1", "/S", "512"}, 0},
        {{"-t", "1", "/S", "511", "1023"}, 255},
        {{"-t", "1", "/S", "0", "524288"}, 0},
        {{"-t", "1", "/S", "513"}, 255},
        {{"-t", "1", "/S"}, 255},
        {{"-t", "1", "/S", "4194816"}, 0},  // 4194816 x 1024 wraps to 524288
        {{"-t", "1", "/S", "-s", "500", "520"}, 0},
        {{"-t", "1", "/S", "300", "-s", "512", "512"}, 0},
        {{"-s", "500", "511", "-t", "1", "/S", "512", "0"}, 255},
        {{"-t", "1", "/S", "-s", "520", "500"}, 255},
        {{"-t", "1", "-s", "4194304", "4194816", "/S"}, 0},  // 0 to 524288 after wrapping
        {{"-t", "1", "-s", "4194304", "4194815", "/S"}, 255},
        {{"-t", "0", "/S", "512"}, 0},
        {{"-t", "7", "/S", "512"}, 0},
        {{"-t", "2", "/S", "512"}, 0},
        {{"-t", "3", "/S", "512"}, 0},
        {{"/S", "512", "-t", "3"}, 0},  // an option behind the command still counts
        {{"/S", "512"}, 255},           // DMI type 17: this machine has no SMBIOS
        {{"/S"}, 255},                  // 0 found never passes, not even against 0
        {{"/S", "0", "0"}, 255},
        {{"/S", "-s", "0", "10"}, 255},
    };
    for (const Case &c : cases) {
        SimResult r = run({"memory=512"}, c.args);
        std::string line;
        for (const std::string &a : c.args) line += a + " ";
        EXPECT_EQ(r.status, c.status) << line << "\n" << r.out;
        EXPECT_EQ(r.out.find("ERROR"), std::string::npos) << line;
    }
    // 524287 KB exactly.
    SimResult r = run({"e820=0:9FC00:1", "e820=100000:1FEFFC00:1"}, {"-t", "1", "/S", "511", "1023"});
    EXPECT_EQ(r.status, 0) << r.out;
}
