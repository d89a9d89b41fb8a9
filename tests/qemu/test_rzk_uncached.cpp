// "-u" on QEMU, which accepts CR0's cache bits but models no cache: "/A", "/C" and "/CPD"
// reach the verdicts they reach without it, and CR0 afterwards is what it was before
// (PROBE.COM's "c" reads it between the runs).
#include <string>
#include <vector>

#include "rzk_qemu.h"

TEST_F(RzkQemuTest, UncachedCommandsKeepTheirVerdictsAndLeaveCr0AsItWas)
{
    struct {
        const char *szLine;
        int nLevel;
    } rows[] = {
        {"/FD 300000 0 10", 255},
        {"/B 300000 400000 40", 255},
        {"/A 200000", 0},  // stopped by a key
        {"-u /A 200000", 0},
        {"/C 300000 400000 40", 0},
        {"-u /C 300000 400000 40", 0},
        {"-u /C 300000 F0000 40", 255},  // the BIOS ROM is not zeros
        {"/CPD 300000 0 40", 0},
        {"-u /CPD 300000 0 40", 0},
        {"-u /CPD F0000 0 40", 255},
    };
    qemu_rig::QemuJob job = RzkJob({});
    job.hostFiles["PROBE.COM"] = RZK_QEMU_PROBE_COM;
    auto probe = [&job] {
        job.runs.emplace_back("c");
        job.runs.back().szProgram = "PROBE.COM";
    };
    probe();
    for (const auto &row : rows) {
        job.runs.emplace_back(row.szLine);
        if (std::string(row.szLine).find("/A") != std::string::npos)
            job.runs.back().keysLater.push_back({3, {qemu_rig::KEY_SPACE}});
        probe();
    }
    qemu_rig::QemuResult result = Boot(job);
    ASSERT_EQ(result.runs.size(), 1 + 2 * std::size(rows));
    const std::string szCr0 = result.runs[0].szStdout;
    ASSERT_EQ(szCr0.substr(0, 2), "c=");
    EXPECT_EQ(std::stoul(szCr0.substr(2, 8), nullptr, 16) & 0x60000000u, 0u) << "SeaBIOS runs with the caches on";
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(result.runs[1 + 2 * i].nErrorLevel, rows[i].nLevel) << rows[i].szLine;
        EXPECT_EQ(result.runs[2 + 2 * i].szStdout, szCr0) << "CR0 after " << rows[i].szLine;
    }
    // the aging log of the last "/A" says how it ran
    EXPECT_NE(result.files["RZ-K.LOG"].find("\r\n\r\nCache: Disabled\r\nAging Address: 00200000\r\n"),
              std::string::npos)
        << result.files["RZ-K.LOG"];
}

// DOS may end the program itself: a critical error whose answers exclude Fail (the
// stand-in's drive that is not ready on every file write) takes the handler's Fail as
// Abort. The run then ends behind End's back, and still nothing it changed stays so:
// no vector hooked (Boot checks), BREAK as it was (ON here, the run sets it OFF), the
// caches on again after "-u".
TEST_F(RzkQemuTest, RunEndedByDosPutsBackVectorsBreakAndCaches)
{
    const char *const lines[] = {
        "-u /A 200000",             // the aging log's first write, caches off
        "/A 200000",                // the same, caches on
        "-log RZK.LOG /RB 200000",  // the record, written by End
    };
    qemu_rig::QemuJob job = RzkJob({});
    job.hostFiles["PROBE.COM"] = RZK_QEMU_PROBE_COM;
    auto probe = [&job](const char *szTail) {
        job.runs.emplace_back(szTail);
        job.runs.back().szProgram = "PROBE.COM";
    };
    probe("o:1 g c");  // BREAK ON, as a CONFIG.SYS may leave it
    for (const char *szLine : lines) {
        job.runs.emplace_back(szLine);
        job.runs.back().blCriticalWrites = true;
        job.runs.back().keysLater.push_back({3, {qemu_rig::KEY_SPACE}});
        probe("g c");
    }
    qemu_rig::QemuResult result = Boot(job);
    ASSERT_EQ(result.runs.size(), 1 + 2 * std::size(lines));
    const std::string szBefore = result.runs[0].szStdout.substr(1);  // "o:1" prints a blank
    ASSERT_EQ(szBefore.substr(0, 5), "g=01 ") << szBefore;
    for (size_t i = 0; i < std::size(lines); ++i) {
        EXPECT_TRUE(result.runs[1 + 2 * i].blAborted) << lines[i] << ": DOS did not end the run";
        EXPECT_EQ(result.runs[2 + 2 * i].szStdout, szBefore) << "BREAK and CR0 after " << lines[i];
    }
}
