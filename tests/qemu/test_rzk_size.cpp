// RZ-K.COM's size detection on QEMU for 512 MB to 20 GB (7 GB: memory above 4 GB that
// ends at 1FFFFFFFFh): the E820 rows against the map SeaBIOS logs on its debug port,
// the size summed here from those rows by the counting rules, E801's registers, and
// the probe, which must leave every window it tries as it found it.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rzk_qemu.h"
#include "text.h"

namespace {

using qemu_rig::QemuResult;
using qemu_rig::QemuRunResult;

struct MapRange {
    uint64_t qwBase = 0, qwEnd = 0;  // end inclusive
    unsigned nType = 0;
    bool operator==(const MapRange &o) const { return qwBase == o.qwBase && qwEnd == o.qwEnd && nType == o.nType; }
};

std::ostream &operator<<(std::ostream &os, const MapRange &r)
{
    char sz[64];
    std::snprintf(sz, sizeof sz, "%016llX-%016llX type %u", (unsigned long long)r.qwBase, (unsigned long long)r.qwEnd,
                  r.nType);
    return os << sz;
}

// "Memory Size = %ld KB = %ld MB[, %ld KB]"
std::string szSizeLine(uint32_t dwKB)
{
    char sz[96];
    int n = std::snprintf(sz, sizeof sz, "Memory Size = %u KB = %u MB", dwKB, dwKB / 1024);
    if (dwKB % 1024) std::snprintf(sz + n, sizeof sz - n, ", %u KB", dwKB % 1024);
    return sz;
}

// The map as SeaBIOS logs it: "e820 map has N items:", then "  i: BASE - END = TYPE ...".
std::vector<MapRange> SeaBiosMap(const std::string &szLog)
{
    std::vector<MapRange> map;
    size_t at = szLog.rfind("e820 map has ");
    if (at == std::string::npos) return map;
    std::istringstream in(szLog.substr(at));
    std::string szLine;
    unsigned nItems = 0;
    std::getline(in, szLine);
    std::sscanf(szLine.c_str(), "e820 map has %u items", &nItems);
    for (unsigned i = 0; i < nItems && std::getline(in, szLine); ++i) {
        unsigned long long qwBase, qwEnd;
        MapRange r;
        if (std::sscanf(szLine.c_str(), " %*u: %llx - %llx = %u", &qwBase, &qwEnd, &r.nType) != 3) break;
        r.qwBase = qwBase;
        r.qwEnd = qwEnd - 1;
        map.push_back(r);
    }
    return map;
}

struct SizeCase {
    unsigned nMemoryMB;
    unsigned nProbeMB;  // the first megabyte without RAM: QEMU's pc keeps 3 GB below 4 GB above 3.5 GB
};

void PrintTo(const SizeCase &c, std::ostream *os) { *os << c.nMemoryMB << " MB"; }

class RzkQemuSize : public RzkQemuTest, public ::testing::WithParamInterface<SizeCase> {};

std::string szHex(uint64_t qw)
{
    char sz[24];
    std::snprintf(sz, sizeof sz, "%llX", (unsigned long long)qw);
    return sz;
}

}  // namespace

TEST_P(RzkQemuSize, MapRowsE801AndProbeGiveTheSizeByTheirRules)
{
    const SizeCase c = GetParam();
    const std::filesystem::path seabiosLog =
        std::filesystem::path(testing::TempDir()) /
        ("rzk-seabios-" + std::to_string(::getpid()) + "-" + std::to_string(c.nMemoryMB) + ".log");
    std::filesystem::remove(seabiosLog);

    // probe windows: the last six bytes of a megabyte; each is dumped with the first
    // bytes of the next megabyte before and after the probe
    const unsigned windows[] = {64, 100, c.nProbeMB - 1, c.nProbeMB};
    std::vector<std::string> lines = {"-t 1 /S", "-t 2 /S"};
    for (unsigned nMB : windows) {
        const uint32_t dwTop = uint32_t(nMB) << 20 | 0xFFFFA;
        lines.push_back("/WW " + szHex(dwTop) + " " + szHex(0xA5C3 ^ nMB));
        lines.push_back("/WD " + szHex(dwTop + 2) + " " + szHex(0x5EED0000u + nMB));
    }
    const size_t nFirstDump = lines.size();
    for (const char *szWhen : {"B", "A"}) {
        for (unsigned nMB : windows) {
            const uint32_t dwFrom = uint32_t(nMB) << 20 | 0xFFFF0;
            lines.push_back("/DD " + szHex(dwFrom) + " " + szHex(dwFrom + 0x1F) + " -bin " + szWhen +
                            std::to_string(nMB) + ".BIN");
        }
        if (*szWhen == 'B') lines.push_back("-t 3 /S");
    }
    qemu_rig::QemuJob job = RzkJob(lines);
    job.nMemoryMB = c.nMemoryMB;
    job.nTimeoutSeconds = 40;
    job.extraArgs = {"-debugcon", "file:" + seabiosLog.string(), "-global", "isa-debugcon.iobase=0x402"};
    for (size_t i = nFirstDump; i < job.runs.size(); ++i)
        if (job.runs[i].szArgs.rfind("/DD", 0) == 0) job.runs[i].szRedirect = "DUMP.TXT";
    QemuResult result = Boot(job);
    ASSERT_EQ(result.runs.size(), lines.size());
    std::ifstream logFile(seabiosLog, std::ios::binary);
    const std::string szSeaBiosLog((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    std::filesystem::remove(seabiosLog);

    // E820: the rows are SeaBIOS's map; the size follows from them by the rules
    const QemuRunResult &e820 = result.runs[0];
    EXPECT_EQ(trimmed(e820.Row(4)), "INT 15h, AH = E820h");
    EXPECT_EQ(trimmed(e820.Row(7)), "--  ----  -----------------------------------  ----------  ------------");
    std::vector<MapRange> rows;
    uint64_t qwLowBytes = 0, qwHighBytes = 0;
    int y = 8;
    for (; y <= 24 && e820.Row(y).substr(0, 2) != "--"; ++y) {
        const std::string szRow = e820.Row(y);
        unsigned nNo = 0;
        unsigned long long qwBase, qwEnd, qwKB;
        MapRange r;
        ASSERT_EQ(std::sscanf(szRow.c_str(), "%x %x %16llx - %16llx %llu", &nNo, &r.nType, &qwBase, &qwEnd, &qwKB), 5)
            << szRow;
        r.qwBase = qwBase;
        r.qwEnd = qwEnd;
        EXPECT_EQ(nNo, rows.size() + 1) << szRow;
        EXPECT_EQ(qwKB, (qwEnd - qwBase + 1) / 1024) << szRow;
        const char *const texts[] = {"", "   Available", "    Reserved", "     Reclaim", "         NVS"};
        const bool blRom = qwEnd == 0xFFFFFFFFull;  // the flash below 4 GB; memory may end at 1FFFFFFFFh
        EXPECT_EQ(trimmed(szRow.substr(59)), blRom ? "ROM Reserved" : r.nType <= 4 ? texts[r.nType] : "") << szRow;
        rows.push_back(r);
        // below 4 GB: every range from 1 MB on but the one ending at FFFFFFFFh;
        // at and above 4 GB: memory only (types 1, 3 and 4)
        const uint64_t qwLength = qwEnd - qwBase + 1;
        if (qwBase >> 32)
            qwHighBytes += (r.nType == 1 || r.nType == 3 || r.nType == 4) ? qwLength : 0;
        else if (qwBase >= 0x100000 && !blRom)
            qwLowBytes += qwLength;
    }
    EXPECT_EQ(rows, SeaBiosMap(szSeaBiosLog)) << "SeaBIOS's log has no e820 map, or another one";
    const uint32_t dwE820KB = uint32_t(qwLowBytes / 1024 + qwHighBytes / 1024 + 1024);
    EXPECT_EQ(trimmed(e820.Row(y)), "--  ----  -----------------------------------  ----------  ------------");
    EXPECT_EQ(trimmed(e820.Row(y + 2)), szSizeLine(dwE820KB));
    if (c.nMemoryMB > 4096) EXPECT_GT(qwHighBytes, 0u) << "memory above 4 GB is counted";

    // E801: the size from CX and DX
    const QemuRunResult &e801 = result.runs[1];
    EXPECT_EQ(trimmed(e801.Row(4)), "INT 15h, AH = E801h");
    unsigned nAX, nBX, nCX, nDX;
    ASSERT_EQ(std::sscanf(e801.Row(6).c_str(), "AX= %4x, BX= %4x, CX= %4x, DX= %4x", &nAX, &nBX, &nCX, &nDX), 4)
        << e801.Row(6);
    EXPECT_EQ(trimmed(e801.Row(8)), szSizeLine(nDX * 64 + nCX + 1024));

    // the probe stops at the first megabyte without RAM and leaves every window as it was
    const QemuRunResult *probe = nullptr;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == "-t 3 /S") probe = &result.runs[i];
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(trimmed(probe->Row(4)), "Sizing");
    EXPECT_EQ(trimmed(probe->Row(6)), szSizeLine(c.nProbeMB * 1024));
    for (unsigned nMB : windows) {
        SCOPED_TRACE("window of megabyte " + std::to_string(nMB));
        const std::string before = result.files["B" + std::to_string(nMB) + ".BIN"];
        ASSERT_EQ(before.size(), 32u);
        EXPECT_EQ(result.files["A" + std::to_string(nMB) + ".BIN"], before);
        if (nMB < c.nProbeMB) {
            EXPECT_EQ(uint8_t(before[10]), (0xC3 ^ nMB) & 0xFF) << "the dump shows the word written there";
            EXPECT_EQ(uint8_t(before[15]), 0x5E);
        } else {
            EXPECT_NE(uint8_t(before[10]), (0xC3 ^ nMB) & 0xFF) << "no RAM keeps what was written there";
            EXPECT_NE(uint8_t(before[15]), 0x5E);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Memory, RzkQemuSize,
                         ::testing::Values(SizeCase{512, 512}, SizeCase{2048, 2048}, SizeCase{7168, 3072},
                                           SizeCase{8192, 3072}, SizeCase{20480, 3072}),
                         [](const ::testing::TestParamInfo<SizeCase> &info) {
                             return "M" + std::to_string(info.param.nMemoryMB);
                         });
