// RZ-K.COM's SMBIOS report and DIMM checks on QEMU, whose SeaBIOS builds real type
// 16, 17 and 19 records: the verdicts, their colours and big digits, a table placed
// above 1 MB (8 processors), and real type 16/17 records injected from a T490, read
// as dmidecode reads them.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "big_digits.h"
#include "rzk_qemu.h"
#include "text.h"

namespace {

using qemu_rig::DumpBytes;
using qemu_rig::QemuResult;
using qemu_rig::QemuRunResult;

// __FILE__ is the path the compiler was given, so the fixtures are found only while the source
// tree stays where it was at build time.
const std::filesystem::path kDataDir = std::filesystem::path(__FILE__).parent_path() / "data";

// The number in big digits on rows 12 to 16, ten columns apart and centred on column 38,
// in blue, with its unit after it on row 16.
void vExpectBigNumber(const QemuRunResult &run, const std::string &szNumber, const std::string &szUnit)
{
    // The digit count fixes every column: four digits, ten apart around column 38, start at 20,
    // 30, 40 and 50, and the last one ends at 56.
    const int nLength = int(szNumber.size());
    for (int i = 0; i < nLength; ++i) {
        const int x = big_digit_column(nLength, i);
        for (int r = 0; r < 5; ++r) {
            // Text takes its first and last column inclusive, so x to x + 6 are the seven cells of
            // one digit. The character less '0' picks the glyph, so szNumber may hold decimal
            // digits only.
            EXPECT_EQ(run.Text(x, x + 6, 12 + r), big_digit_cells(szNumber[i] - '0', r))
                << "digit " << i << " of " << szNumber << ", row " << 12 + r;
            // The blank cells inside a digit must carry the blue attribute too, not just the drawn
            // ones.
            for (int dx = 0; dx < 7; ++dx) EXPECT_EQ(run.Attr(x + dx, 12 + r), 0x01);
        }
    }
    const int xUnit = big_digit_unit_column(nLength);
    // The end column is inclusive, hence the - 1: "MB" is read from xUnit to xUnit + 1.
    EXPECT_EQ(run.Text(xUnit, xUnit + int(szUnit.size()) - 1, 16), szUnit);
    EXPECT_EQ(run.Attr(xUnit, 16), 0x01);
}

// A verdict centred on row 11 in its colour, nothing else on the row.
void vExpectVerdict(const QemuRunResult &run, const std::string &szText, uint8_t bAttr)
{
    // Columns count from 1. "Check Size OK !!" has 16 characters, so x = 32: 31 blanks before it
    // and 81 - 32 - 16 = 33 after it fill the 80 cells. An odd length leaves the extra blank on
    // the right.
    const int x = (80 - int(szText.size())) / 2;
    EXPECT_EQ(run.Row(11), std::string(x - 1, ' ') + szText + std::string(81 - x - szText.size(), ' '));
    for (int i = 0; i < int(szText.size()); ++i) EXPECT_EQ(run.Attr(x + i, 11), bAttr) << szText << " column " << x + i;
}

// What one line of RZ-K's listing needs. A size or speed of 0 means that the reading gave no
// number for it.
struct Device {
    std::string szLocator, szType, szDetail;
    unsigned nSizeMB = 0, nSpeed = 0;
};

// The memory devices dmidecode lists under the memory arrays of its reading, in table
// order, then those whose array handle names no array: size, type, type detail and the
// configured speed (else the speed; 0 when unknown).
std::vector<Device> DmidecodeDevices(const std::string &szText)
{
    // Arrays and devices are gathered apart and matched only after the whole text is read, so a
    // device may come before its array.
    std::vector<std::string> arrays;
    std::vector<std::pair<std::string, Device>> devices;  // array handle, device
    std::istringstream in(szText);
    std::string szLine;
    // No record is open yet: whatever precedes the first "Handle " line is skipped by the type
    // check below.
    int nType = -1;
    std::string szHandle;
    while (std::getline(in, szLine)) {
        if (szLine.rfind("Handle ", 0) == 0) {
            char sz[16] = "";
            // "Handle 0x1100, DMI type 17, ..." gives "0x1100" and 17. The width 15 leaves room
            // for the terminating zero in sz.
            std::sscanf(szLine.c_str(), "Handle %15[^,], DMI type %d", sz, &nType);
            szHandle = sz;
            if (nType == 16) arrays.push_back(szHandle);
            // The new entry must exist before the record's fields are read, because they are
            // stored through devices.back().
            if (nType == 17) devices.emplace_back();
            continue;
        }
        if (nType != 17 || szLine.size() < 2 || szLine[0] != '\t') continue;
        // The first ": " splits the line, so a value may hold further colons. "\tSize: 16 GB"
        // gives "Size" and "16 GB"; the key starts at 1 to drop the tab.
        const size_t colon = szLine.find(": ");
        if (colon == std::string::npos) continue;
        const std::string szKey = szLine.substr(1, colon - 1), szValue = szLine.substr(colon + 2);
        Device &d = devices.back().second;
        unsigned n = 0;
        char szUnit[8] = "";
        // Keys are compared whole: "Bank Locator" must not overwrite "Locator", nor "Type Detail"
        // the "Type".
        if (szKey == "Array Handle") devices.back().first = szValue;
        if (szKey == "Locator") d.szLocator = szValue;
        if (szKey == "Type") d.szType = szValue;
        if (szKey == "Type Detail") d.szDetail = szValue;
        // Both number and unit must parse, so a text such as "No Module Installed" leaves the size
        // 0. "16 GB" becomes 16384; a unit other than GB is taken as MB.
        if (szKey == "Size" && std::sscanf(szValue.c_str(), "%u %7s", &n, szUnit) == 2)
            d.nSizeMB = std::string(szUnit) == "GB" ? n * 1024 : n;
        // The configured speed replaces the rated one in whichever order they come, since "Speed"
        // is taken only while nSpeed is 0. A value without a number, such as "Unknown", changes
        // nothing.
        if ((szKey == "Speed" && !d.nSpeed) || szKey == "Configured Memory Speed")
            if (std::sscanf(szValue.c_str(), "%u", &n) == 1) d.nSpeed = n;
    }
    std::vector<Device> listed;
    for (const auto &[szArray, d] : devices)
        for (const std::string &a : arrays)
            if (a == szArray) listed.push_back(d);
    // The second pass puts the devices without a known array last, still in table order among
    // themselves.
    for (const auto &[szArray, d] : devices)
        if (std::find(arrays.begin(), arrays.end(), szArray) == arrays.end()) listed.push_back(d);
    return listed;
}

}  // namespace

TEST_F(RzkQemuTest, DimmChecksOnSeaBiosRecordsWithTheSpeedSet)
{
    // The checks below pick runs by their place here: 0 is the listing, 1 to 5 check one slot, 6
    // and 7 the working speed, 8 compares the sizes.
    qemu_rig::QemuJob job = RzkJob({"/S 2048 0", "/CM 1 2048", "/CM 1 1024", "/CM 2 2048", "/CS 1 2400", "/CS 1 2133",
                                    "/CWS 2400", "/CWS 2133", "/CPS"});
    job.extraArgs = {"-smbios", "type=17,speed=2400"};
    QemuResult result = Boot(job);
    ASSERT_EQ(result.runs.size(), job.runs.size());
    // The nine leading blanks are part of the expected text, as trimmed() keeps them.
    const char szListing[] = "         DIMM 0 = 2048 MB, Type:RAM, Other, Speed=2400 MHz";
    const char szTotal[] = "         Total Memory Size = 2048 MB, Memory working speed = 2400 MHz";

    const QemuRunResult &size = result.runs[0];
    EXPECT_EQ(size.nErrorLevel, 0);
    EXPECT_EQ(trimmed(size.Row(4)), "Memory Module Information:");
    EXPECT_EQ(trimmed(size.Row(5)), szListing);
    EXPECT_EQ(trimmed(size.Row(7)), szTotal);
    vExpectBigNumber(size, "2048", "MB");

    // Run 2 asks for the wrong size and run 3 for a slot beyond the only module: both must fail
    // with the same verdict. The attribute is 09 for a pass and 0C for a failure.
    struct {
        size_t nRun;
        const char *szVerdict;
        uint8_t bAttr;
        int nErrorLevel;
    } const verdicts[] = {
        {1, "Check Size OK !!", 0x09, 0},  {2, "Check Size Fail !!", 0x0C, 255},  {3, "Check Size Fail !!", 0x0C, 255},
        {4, "Check Speed OK !!", 0x09, 0}, {5, "Check Speed Fail !!", 0x0C, 255},
    };
    for (const auto &v : verdicts) {
        const QemuRunResult &run = result.runs[v.nRun];
        SCOPED_TRACE(job.runs[v.nRun].szArgs);
        EXPECT_EQ(run.nErrorLevel, v.nErrorLevel);
        EXPECT_EQ(trimmed(run.Row(5)), szListing);
        vExpectVerdict(run, v.szVerdict, v.bAttr);
        // Columns 20 to 26 are where the first digit of a four-digit number would stand.
        EXPECT_EQ(run.Text(20, 26, 12), std::string(7, ' ')) << "no big digits with a slot check";
    }

    EXPECT_EQ(result.runs[6].nErrorLevel, 0);
    EXPECT_EQ(trimmed(result.runs[6].Row(7)), szTotal);
    vExpectBigNumber(result.runs[6], "2400", "MHz");
    EXPECT_EQ(result.runs[7].nErrorLevel, 255);

    EXPECT_EQ(result.runs[8].nErrorLevel, 0);
    // The type 19 addresses count KB and the end is inclusive: 0 to 1FFFFF is 200000h = 2097152
    // KB, which is the 2048 MB of type 17.
    EXPECT_EQ(result.runs[8].szStdout,
              "Type17:\r\n  Total: 2048 MB 0 KB\r\n\r\nType19:\r\n  Start: 00000000\r\n    End: 001FFFFF\r\n"
              "  Total: 2048 MB 0 KB\r\n\r\n\r\n  0/2097152 = 0.000000% <= 10.000000%\r\n");
}

TEST_F(RzkQemuTest, CompareSizesAddsBothType19RangesAroundThePciHole)
{
    qemu_rig::QemuJob job = RzkJob({"/CPS"});
    // 8 GB is too much to fit below the PCI hole, so the memory map has a second range from 4 GB
    // up.
    job.nMemoryMB = 8192;
    QemuResult result = Boot(job);
    ASSERT_EQ(result.runs.size(), 1u);
    EXPECT_EQ(result.runs[0].nErrorLevel, 0);
    // 300000h KB (3072 MB) below the hole and 500000h KB (5120 MB) from 4 GB up make 8192 MB; the
    // hole itself must not be counted.
    EXPECT_EQ(result.runs[0].szStdout,
              "Type17:\r\n  Total: 8192 MB 0 KB\r\n\r\nType19:\r\n  Start: 00000000\r\n    End: 002FFFFF\r\n"
              "  Start: 00400000\r\n    End: 008FFFFF\r\n  Total: 8192 MB 0 KB\r\n\r\n\r\n"
              "  0/8388608 = 0.000000% <= 10.000000%\r\n");
}

TEST_F(RzkQemuTest, TableAbove1MbIsCopiedAndRead)
{
    qemu_rig::QemuJob job = RzkJob({"/DD F0000 FFFFF", "/S 2048 0", "/CM 1 2048", "/CS 1 1600", "/CWS 1600", "/CPS"});
    job.runs[0].szRedirect = "FSEG.TXT";
    // Each socket adds its own processor record, which makes the table longer.
    job.extraArgs = {"-smp", "8,sockets=8", "-smbios", "type=17,speed=1600"};
    QemuResult result = Boot(job);
    ASSERT_EQ(result.runs.size(), job.runs.size());

    // the entry point in the F segment names a table above 1 MB of more than 600 bytes
    const std::map<uint32_t, uint8_t> fseg = DumpBytes(result.files["FSEG.TXT"]);
    // The lookups below use at(), which throws on a missing address, so the dump has to cover the
    // whole segment first.
    ASSERT_EQ(fseg.size(), 0x10000u);
    auto dw = [&](uint32_t at) {
        // Little-endian. The top byte is widened before its shift, since as an int it could run
        // into the sign bit.
        return fseg.at(at) | fseg.at(at + 1) << 8 | fseg.at(at + 2) << 16 | uint32_t(fseg.at(at + 3)) << 24;
    };
    // 0 stands for not found, and the first match ends the search. The entry point lies on a
    // 16-byte boundary, hence the step.
    uint32_t dwEntry = 0;
    for (uint32_t at = 0xF0000; at < 0x100000 && !dwEntry; at += 16)
        if (dw(at) == 0x5F4D535F) dwEntry = at;  // "_SM_"
    ASSERT_NE(dwEntry, 0u) << "no _SM_ entry point in the F segment";
    // In the entry point, the dword at +18h is the table's address and the word at +16h its
    // length.
    EXPECT_GE(dw(dwEntry + 0x18), 0x100000u) << "the table lies below 1 MB";
    EXPECT_GT(fseg.at(dwEntry + 0x16) | fseg.at(dwEntry + 0x17) << 8, 600);

    EXPECT_EQ(trimmed(result.runs[1].Row(5)), "         DIMM 0 = 2048 MB, Type:RAM, Other, Speed=1600 MHz");
    // Starts at 1: run 0 is only the memory dump, whose errorlevel is not checked.
    for (size_t i = 1; i < job.runs.size(); ++i) EXPECT_EQ(result.runs[i].nErrorLevel, 0) << job.runs[i].szArgs;
}

TEST_F(RzkQemuTest, InjectedT490ModulesReadAsDmidecodeReadsThem)
{
    std::ifstream in(kDataDir / "inj-dmidecode-3.4.txt");
    // The extra parentheses keep this from being parsed as a function declaration. If the file
    // can't be opened the text is empty, and the count check below stops the test.
    const std::string szReading((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<Device> devices = DmidecodeDevices(szReading);
    // QEMU's own device names the array QEMU would have made, which the injected array
    // replaces: it is listed after the array's devices.
    ASSERT_EQ(devices.size(), 3u) << "the fixture lists two modules under its array and QEMU's own device";
    EXPECT_EQ(devices[2].szLocator, "DIMM 0");

    // The working speed is the lowest one known, so the minimum starts above any speed expected
    // here.
    unsigned nTotalMB = 0, nWorking = 0xFFFF;
    for (const Device &d : devices) {
        nTotalMB += d.nSizeMB;
        if (d.nSpeed != 0) nWorking = std::min(nWorking, d.nSpeed);  // no speed: not the working one
    }
    const std::string szSecond = std::to_string(devices[1].nSizeMB);
    // The arguments are built from dmidecode's reading, so both programs are held to the same
    // numbers; only the last speed is fixed, as a value that must fail.
    qemu_rig::QemuJob job = RzkJob({"/S", "/CM 2 " + szSecond, "/CS 1 " + std::to_string(devices[0].nSpeed),
                                    "/CWS " + std::to_string(nWorking), "/CWS 2667"});
    job.extraArgs = {"-smbios", "file=" + (kDataDir / "inj-input-t490-type16-17.bin").string()};
    QemuResult result = Boot(job);
    ASSERT_EQ(result.runs.size(), job.runs.size());

    const QemuRunResult &listing = result.runs[0];
    for (size_t i = 0; i < devices.size(); ++i) {
        const Device &d = devices[i];
        EXPECT_EQ(trimmed(listing.Row(5 + int(i))), "         " + d.szLocator + " = " + std::to_string(d.nSizeMB) +
                                                        " MB, Type:" + d.szType + ", " + d.szDetail +
                                                        ", Speed=" + std::to_string(d.nSpeed) + " MHz");
    }
    // One blank row separates the listing from the total: three devices take rows 5 to 7, and the
    // total is on row 9.
    EXPECT_EQ(trimmed(listing.Row(6 + int(devices.size()))),
              "         Total Memory Size = " + std::to_string(nTotalMB) +
                  " MB, Memory working speed = " + std::to_string(nWorking) + " MHz");
    vExpectBigNumber(listing, std::to_string(nTotalMB), "MB");
    EXPECT_EQ(listing.nErrorLevel, 255) << "/S with no values expects 0 KB";
    EXPECT_EQ(result.runs[1].nErrorLevel, 0) << "a 32 GB module";
    EXPECT_EQ(result.runs[2].nErrorLevel, 0);
    EXPECT_EQ(result.runs[3].nErrorLevel, 0);
    EXPECT_EQ(result.runs[4].nErrorLevel, 255) << "the rated speed is not the working speed";
}
