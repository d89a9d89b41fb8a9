// "/MT" without a range on QEMU: it tests exactly the ranges SeaBIOS's E820 map calls
// usable from 1 MB up, on 512 MB and on 3 GB, ends with 0, and its "-log" record parses
// with the agreed figures. A range over addresses where nothing holds what is written
// (the PCI hole: reads 0, writes dropped) fails, and the record names the first error.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "record_parse.h"
#include "rzk_qemu.h"

namespace {

// The E820 listing's usable ranges ("01") from 1 MB up, below 4 GB, as "/MT" writes
// them: "START-END" in upper-case hexadecimal, "," between.
std::string UsableRanges(const std::string &szListing)
{
    std::istringstream in(szListing);
    std::string szRanges;
    for (std::string l; std::getline(in, l);) {
        unsigned n = 0, type = 0;
        unsigned long long qwStart = 0, qwEnd = 0;
        if (std::sscanf(l.c_str(), " %u %x %llx - %llx", &n, &type, &qwStart, &qwEnd) != 4 || type != 1) continue;
        if (qwEnd < 0x100000 || qwStart > 0xFFFFFFFFull) continue;
        if (qwStart < 0x100000) qwStart = 0x100000;
        if (qwEnd > 0xFFFFFFFFull) qwEnd = 0xFFFFFFFFull;
        char sz[40];
        std::snprintf(sz, sizeof sz, "%s%llX-%llX", szRanges.empty() ? "" : ",", qwStart, qwEnd);
        szRanges += sz;
    }
    return szRanges;
}

RecordLine OnlyRecord(const std::string &szLog)
{
    RecordLine rec;
    std::vector<std::string> lines = record_lines(szLog);
    EXPECT_EQ(lines.size(), 1u) << szLog;
    std::string szWhy;
    if (!lines.empty()) EXPECT_TRUE(parse_record(lines[0], &rec, &szWhy)) << szWhy << ": " << lines[0];
    return rec;
}

void ExpectFields(const RecordLine &rec, const std::vector<std::pair<std::string, std::string>> &fields)
{
    for (const auto &[szKey, szValue] : fields) EXPECT_EQ(rec.get(szKey), szValue) << szKey;
}

class MemTestOnTheMap : public RzkQemuTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(MemTestOnTheMap, TestsTheUsableRangesAboveOneMegabyteAndEndsWithZero)
{
    qemu_rig::QemuJob job = RzkJob({"-nl -4UI -t 1 /S", "-nl /MT -seed 11 -log MT.LOG"});
    job.nMemoryMB = GetParam();
    job.nTimeoutSeconds = 110;
    job.runs[0].szRedirect = "E820.TXT";
    job.runs[1].szRedirect = "MT.TXT";
    qemu_rig::QemuResult result = Boot(job);
    ASSERT_EQ(result.runs.size(), 2u);
    const std::string &szOut = result.files["MT.TXT"];
    EXPECT_EQ(result.runs[1].nErrorLevel, 0) << szOut;
    EXPECT_NE(szOut.find("Memory Test OK !!"), std::string::npos) << szOut;

    std::string szRanges = UsableRanges(result.files["E820.TXT"]);
    ASSERT_NE(szRanges, "") << result.files["E820.TXT"];
    RecordLine rec = OnlyRecord(result.files["MT.LOG"]);
    ExpectFields(rec, {{"RESULT", "PASS"},
                       {"CODE", "0"},
                       {"CMD", "-nl /MT -seed 11 -log MT.LOG"},
                       {"ranges", szRanges},
                       {"patterns", "address,march,random"},
                       {"passes", "1"},
                       {"seed", "11"},
                       {"errors", "0"}});
    EXPECT_EQ(rec.find("addr"), nullptr);
    // all of the map but SeaBIOS's last 128 KB below the top, and the first megabyte
    unsigned long long qwBytes = std::stoull(rec.get("bytes"));
    EXPECT_EQ(qwBytes, (unsigned long long)GetParam() * 0x100000 - 0x100000 - 0x20000) << szRanges;
    EXPECT_NE(szOut.find("Bytes tested: " + rec.get("bytes") + ", passes: 1, errors: 0"), std::string::npos) << szOut;
}

INSTANTIATE_TEST_SUITE_P(SeaBios, MemTestOnTheMap, ::testing::Values(512u, 3072u),
                         [](const ::testing::TestParamInfo<unsigned> &info) {
                             return std::to_string(info.param) + "MB";
                         });

TEST_F(RzkQemuTest, MemTestOverThePciHoleFailsAndRecordsTheFirstError)
{
    qemu_rig::QemuJob job = RzkJob({"-nl /MT 90000000 9000FFFF -seed 1 -pass 2 -log MT.LOG"});
    job.nMemoryMB = 512;
    job.runs[0].szRedirect = "MT.TXT";
    qemu_rig::QemuResult result = Boot(job);
    ASSERT_EQ(result.runs.size(), 1u);
    const std::string &szOut = result.files["MT.TXT"];
    EXPECT_EQ(result.runs[0].nErrorLevel, 255);
    EXPECT_NE(szOut.find("Error at 90000000: expected 90000000, read 00000000, bits 90000000, address\r\n"),
              std::string::npos)
        << szOut;
    EXPECT_NE(szOut.find("Memory Test Fail !!"), std::string::npos) << szOut;
    RecordLine rec = OnlyRecord(result.files["MT.LOG"]);
    ExpectFields(rec, {{"RESULT", "FAIL"},
                       {"CODE", "255"},
                       {"ranges", "90000000-9000FFFF"},
                       {"passes", "2"},
                       {"addr", "90000000"},
                       {"expected", "90000000"},
                       {"read", "00000000"}});
    EXPECT_NE(rec.get("errors"), "0");
    EXPECT_EQ(rec.find("slot"), nullptr) << "SeaBIOS's table maps no module over the hole";
}

}  // namespace
