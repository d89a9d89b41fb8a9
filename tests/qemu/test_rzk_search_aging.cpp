// RZ-K.COM's search and aging test on QEMU: the search's screen rows over bytes the
// job wrote, and the aging test stopped by a key (scheduled, or waiting at start) or
// by the BIOS ROM, with its log, its screen and the double word put back.
#include <cstdio>
#include <string>
#include <vector>

#include "rzk_qemu.h"
#include "text.h"

namespace {

using qemu_rig::QemuResult;
using qemu_rig::QemuRunResult;

std::string szHex8(uint32_t dw)
{
    char sz[16];
    std::snprintf(sz, sizeof sz, "%08X", dw);
    return sz;
}

// The log lines of a test at the job's fixed clock (DOS text: CR LF).
const char kTimeText[] = "Sun Dec 20 10:00:00 2026";

std::string szLog(const std::string &szMiddle)
{
    return std::string("Start Time: ") + kTimeText + "\r\n\r\nAging Address: 00200000\r\n" + szMiddle +
           "End Time: " + kTimeText + "\r\n";
}

// Seconds from 1970-01-01 to the job's clock, 2026-12-20 10:00:00 (DOS keeps local time).
uint32_t dwJobClock()
{
    int y = 2026, m = 12, d = 20;
    y -= m <= 2;
    const int era = y / 400, yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long days = long(era) * 146097 + doe - 719468;
    return uint32_t(days * 86400 + 10 * 3600);
}

// The value written by pass n (1-based) of an aging test seeded with dwSeed, from the
// DOS runtime's generator (the linear congruence of its rand()).
uint32_t dwAgingValue(uint32_t dwSeed, uint32_t nPass)
{
    uint32_t dwState = dwSeed, dwValue = 0;
    for (uint32_t n = 0; n < nPass; ++n) {
        dwValue = 0;
        for (int i = 0; i < 8; ++i) {
            dwState = dwState * 22695477u + 1;
            dwValue += ((dwState >> 16) & 0x7FFF) % 255 << (8 * (i % 4));
        }
    }
    return dwValue;
}

}  // namespace

TEST_F(RzkQemuTest, SearchListsTheMatchesOnTheScreenRows)
{
    struct Case {
        const char *szArgs;
        const char *szHeader;
        const char *szCurrent;  // the last progress text, "" for none
        std::vector<const char *> found;
        int nErrorLevel;
    };
    const std::vector<Case> cases = {
        {"/T A000 A0FF A1B2C3 -h", "Search Hex Data = A1B2C3", "0000A0FF", {"A010"}, 0},
        {"/T A000 A0FF ABC -h", "Search Hex Data = 0ABC", "0000A0FF", {"A020"}, 0},
        {"/T A000 A0FF a1b2c3 -h", "Search Hex Data = A1B2C3", "0000A0FF", {"A010"}, 0},
        {"/T A100 A1FF www", "Search String = www", "0000A1FF", {"A100", "A101", "A102"}, 0},
        {"/T A200 A2FF X",
         "Search String = X",
         "0000A209",
         {"A200", "A201", "A202", "A203", "A204", "A205", "A206", "A207", "A208", "A209"},
         0},
        {"/T A200 A2FF X -1", "Search String = X", "0000A200", {"A200"}, 0},
        {"/T A000 A010 A1B2C3 -h", "Search Hex Data = A1B2C3", "0000A010", {"A010"}, 0},
        {"/T A0FF A000 A1B2C3 -h", "Search Hex Data = A1B2C3", "", {}, 255},
        {"/T A000 A0FF C3B2A1 -h", "Search Hex Data = C3B2A1", "0000A0FF", {}, 255},
    };
    qemu_rig::QemuJob job = RzkJob({
        "/FB A000 0 300",
        "/WD A010 00A1B2C3",  // C3 B2 A1
        "/WD A020 00000ABC",  // BC 0A
        "/FB A100 77 5",      // "wwwww"
        "/FB A200 58 B",      // eleven "X"
    });
    const size_t nSetup = job.runs.size();
    for (const Case &c : cases) job.runs.emplace_back(c.szArgs);
    QemuResult result = Boot(job);
    ASSERT_EQ(result.runs.size(), job.runs.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        const QemuRunResult &run = result.runs[nSetup + i];
        SCOPED_TRACE(c.szArgs);
        EXPECT_EQ(run.nErrorLevel, c.nErrorLevel);
        EXPECT_EQ(run.szStdout, "");
        EXPECT_EQ(trimmed(run.Text(1, 44, 4)), c.szHeader);
        EXPECT_EQ(trimmed(run.Text(45, 80, 4)), *c.szCurrent ? std::string("Current: ") + c.szCurrent : "");
        int y = 5;
        for (const char *szFound : c.found) EXPECT_EQ(trimmed(run.Row(y++)), std::string("Found Address = ") + szFound);
        EXPECT_EQ(trimmed(run.Row(y)), "") << "row " << y << " after the last match";
    }
}

// The walk goes 8 start addresses an iteration after the range's first (count mod 8) and
// compares a pattern's bytes after the first through an unrolled chain of 32: matches at
// every place of an iteration, at the range's last address, and patterns of 2, 33 (the
// chain's longest) and 34 bytes (the byte loop) are found where they are.
TEST_F(RzkQemuTest, SearchFindsMatchesAtEveryPlaceOfItsWalk)
{
    const std::string szY33(33, 'Y'), szY34(34, 'Y');
    struct Case {
        std::string szArgs;
        std::vector<const char *> found;
    };
    const std::vector<Case> cases = {
        {"/T C000 C0FF Z", {"C005", "C00E", "C017", "C020", "C029", "C032", "C03B", "C044", "C0FF"}},
        {"/T C003 C0FE Z", {"C005", "C00E", "C017", "C020", "C029", "C032", "C03B", "C044"}},
        {"/T C006 C044 Z", {"C00E", "C017", "C020", "C029", "C032", "C03B", "C044"}},
        {"/T C005 C005 Z", {"C005"}},
        {"/T C000 C0FF ZZ", {}},
        {"/T C0F0 C1FF " + szY33, {"C100", "C101"}},
        {"/T C0F0 C1FF " + szY34, {"C100"}},
        {"/T C0F0 C1FF " + szY34 + "Y", {}},
        {"/T C0F0 C1FF YY",
         {"C100", "C101", "C102", "C103", "C104", "C105", "C106", "C107", "C108", "C109", "C10A", "C10B", "C10C"}},
        {"/T C0F0 C1FF YYZ", {"C120"}},
        {"/T C0F0 C1FF " + szY33 + "Z", {"C101"}},
    };
    qemu_rig::QemuJob job =
        RzkJob({"/FB C000 0 200", "/FB C005 5A 1", "/FB C00E 5A 1", "/FB C017 5A 1", "/FB C020 5A 1", "/FB C029 5A 1",
                "/FB C032 5A 1", "/FB C03B 5A 1", "/FB C044 5A 1", "/FB C0FF 5A 1", "/FB C100 59 22", "/FB C122 5A 1"});
    const size_t nSetup = job.runs.size();
    for (const Case &c : cases) job.runs.emplace_back(c.szArgs + " 13");  // 13 matches at most
    QemuResult result = Boot(job);
    ASSERT_EQ(result.runs.size(), job.runs.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        const QemuRunResult &run = result.runs[nSetup + i];
        SCOPED_TRACE(c.szArgs);
        EXPECT_EQ(run.nErrorLevel, c.found.empty() ? 255 : 0);
        int y = 5;
        for (const char *szFound : c.found) EXPECT_EQ(trimmed(run.Row(y++)), std::string("Found Address = ") + szFound);
        EXPECT_EQ(trimmed(run.Row(y)), "") << "row " << y << " after the last match";
    }
}

// The search never finds the program's own copies of what it looks for (the command
// tail in the PSP, the arguments, the pattern's bytes): nothing in the program's memory
// (the arena from 10000h up to the highest paragraph its blocks reached) is listed, while
// a copy the job wrote above it is.
TEST_F(RzkQemuTest, SearchPassesOverTheProgramsOwnMemory)
{
    qemu_rig::QemuJob job = RzkJob({"/WD 300000 584B5A52", "/T 0 3FFFFF RZKX 100", "-h /T 0 3FFFFF 584B5A52 100"});
    QemuResult result = Boot(job);
    ASSERT_EQ(result.runs.size(), 3u);
    for (int i = 1; i <= 2; ++i) {
        const QemuRunResult &run = result.runs[i];
        SCOPED_TRACE(job.runs[i].szArgs);
        ASSERT_GT(run.nArenaTopParas, 0u);
        const uint32_t dwOwnEnd = 0x10000 + 16 * run.nArenaTopParas;
        bool blFoundWritten = false;
        for (int y = 1; y <= 25; ++y) {
            const std::string row = run.Row(y);
            const size_t at = row.find("Found Address = ");
            if (at == std::string::npos) continue;
            const uint32_t dwFound = uint32_t(std::stoul(row.substr(at + 16), nullptr, 16));
            EXPECT_FALSE(dwFound >= 0x10000 && dwFound < dwOwnEnd) << row;
            blFoundWritten = blFoundWritten || dwFound == 0x300000;
        }
        EXPECT_TRUE(blFoundWritten) << "the copy at 300000h";
    }
}

// The key test at every start address: a key waiting at the start stops the search at its
// first address (Esc) or lets it go on to its match (another key); a key still waiting
// when the walk takes over, the one after the first address, stops it there; one that
// comes while a long walk runs stops it where it came, before the range's end. The
// progress text shows the address where it stopped.
TEST_F(RzkQemuTest, SearchStopsAtTheAddressWhereAKeyWaits)
{
    qemu_rig::QemuJob job = RzkJob(
        {"/WB 300081 5A", "/T 300003 3000FF Z", "/T 300003 3000FF Z", "/T 300003 3000FF Z", "/T 1000000 7FFFFFF QQQ"});
    job.runs[1].keysNow = {qemu_rig::KEY_ESC};
    job.runs[2].keysNow = {qemu_rig::KEY_SPACE};
    job.runs[3].keysNow = {qemu_rig::KEY_SPACE, qemu_rig::KEY_ESC};
    job.runs[4].keysLater.push_back({2, {qemu_rig::KEY_ESC}});
    QemuResult result = Boot(job);
    ASSERT_EQ(result.runs.size(), 5u);
    const char *const aszStoppedAt[] = {"", "Current: 00300003", "", "Current: 00300004"};
    for (int i : {1, 3}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(result.runs[i].nErrorLevel, 255);
        EXPECT_EQ(trimmed(result.runs[i].Text(45, 80, 4)), aszStoppedAt[i]);
        EXPECT_EQ(trimmed(result.runs[i].Row(5)), "");
    }
    EXPECT_EQ(result.runs[2].nErrorLevel, 0);
    EXPECT_EQ(trimmed(result.runs[2].Row(5)), "Found Address = 300081");
    EXPECT_EQ(trimmed(result.runs[2].Text(45, 80, 4)), "Current: 003000FF");
    const QemuRunResult &walk = result.runs[4];
    EXPECT_EQ(walk.nErrorLevel, 255);
    const std::string szAt = trimmed(walk.Text(45, 80, 4));
    ASSERT_EQ(szAt.substr(0, 9), "Current: ") << szAt;
    const uint32_t dwAt = uint32_t(std::stoul(szAt.substr(9), nullptr, 16));
    EXPECT_GT(dwAt, 0x1000000u) << "the walk ran before the key came";
    EXPECT_LT(dwAt, 0x7FFFFFFu) << "the key stopped it before the range's end";
}

TEST_F(RzkQemuTest, AgingStoppedByAKeyLogsItsPassesAndPutsTheValueBack)
{
    qemu_rig::QemuJob job = RzkJob({"/WD 200000 CAFEBABE", "/A 200000", "/RD 200000 -cd CAFEBABE"});
    job.runs[1].keysLater.push_back({4, {qemu_rig::KEY_SPACE}});
    QemuResult result = Boot(job);
    ASSERT_EQ(result.runs.size(), 3u);
    const QemuRunResult &aging = result.runs[1];
    EXPECT_EQ(aging.nErrorLevel, 0) << "a passed test with no command after it ends with 0";
    EXPECT_EQ(trimmed(aging.Row(5)), std::string("    Start Time: ") + kTimeText);
    EXPECT_EQ(trimmed(aging.Row(7)), std::string("    End Time: ") + kTimeText);
    const std::string szRow6 = aging.Row(6);
    ASSERT_EQ(trimmed(szRow6.substr(0, 29)), "    Aging Address: 00200000");
    ASSERT_EQ(szRow6.substr(29, 12), "Write Data: ");
    ASSERT_EQ(szRow6.substr(49, 12), " Read Data: ");
    const std::string szWritten = szRow6.substr(41, 8);
    EXPECT_EQ(szRow6.substr(61, 8), szWritten);

    const std::string &szFile = result.files["RZ-K.LOG"];
    const size_t at = szFile.find("Pass: ");
    ASSERT_NE(at, std::string::npos) << szFile;
    const std::string szPass = szFile.substr(at + 6, 9);
    EXPECT_EQ(szFile, szLog("Pass: " + szPass + "\r\n"));
    const uint32_t dwPasses = uint32_t(std::stoul(szPass, nullptr, 16)) + 1;  // the line holds writes - 1
    ASSERT_GT(dwPasses, 1u) << "the key came after some timer ticks";
    EXPECT_EQ(szHex8(dwAgingValue(dwJobClock(), dwPasses)), szWritten)
        << "the last value on row 6 is the value of the pass the log counts";

    EXPECT_EQ(result.runs[2].nErrorLevel, 0) << result.runs[2].szStdout;
}

// "-pass N" ends the test by itself, without a key: 0, the passes on row 8 and in the log,
// and the double word put back.
TEST_F(RzkQemuTest, AgingWithPassesEndsByItself)
{
    qemu_rig::QemuJob job = RzkJob({"/WD 200000 CAFEBABE", "/A 200000 -pass 1000", "/RD 200000 -cd CAFEBABE"});
    QemuResult result = Boot(job);
    ASSERT_EQ(result.runs.size(), 3u);
    const QemuRunResult &aging = result.runs[1];
    EXPECT_EQ(aging.nErrorLevel, 0);
    EXPECT_EQ(aging.Row(8).find("Passes: 1000 of 1000, Time: "), 4u) << aging.Row(8);  // column 5
    EXPECT_NE(result.files["RZ-K.LOG"].find("Pass: 0000003E7\r\n"), std::string::npos) << result.files["RZ-K.LOG"];
    EXPECT_EQ(result.runs[2].nErrorLevel, 0) << result.runs[2].szStdout;
}

TEST_F(RzkQemuTest, AgingWithAKeyWaitingMakesNoPassAndTheNextCommandStillRuns)
{
    qemu_rig::QemuJob job = RzkJob({
        "/WD 200000 CAFEBABE",
        "/WB 300000 77",
        "/A 200000 /RB 300000",
        "/A 200000 /RB 300000 -cd 78",
        "/RD 200000 -cd CAFEBABE",
    });
    job.runs[2].keysNow = {qemu_rig::KEY_SPACE};
    job.runs[3].keysNow = {qemu_rig::KEY_SPACE};
    QemuResult result = Boot(job);
    ASSERT_EQ(result.runs.size(), 5u);
    EXPECT_EQ(result.runs[2].szStdout, "Read Add=300000 -> Data=77 ");
    EXPECT_EQ(result.runs[2].nErrorLevel, 255) << "an aging test that made no pass lends none to the read";
    EXPECT_EQ(trimmed(result.runs[2].Row(6)), "    Aging Address: 00200000") << "no pass was made";
    EXPECT_EQ(result.runs[3].szStdout, "Read Add=300000 -> Data=77 -> CheckData=78 ");
    EXPECT_EQ(result.runs[3].nErrorLevel, 255) << "the read's own check decides";
    EXPECT_EQ(result.files["RZ-K.LOG"], szLog("Pass: 0FFFFFFFF\r\n"));
    EXPECT_EQ(result.runs[4].nErrorLevel, 0) << result.runs[4].szStdout;
}

// The key that stops an aging test is read by it: the search in the next run of the
// batch runs to its match instead of stopping at its first address.
TEST_F(RzkQemuTest, AgingReadsTheKeyThatStoppedIt)
{
    qemu_rig::QemuJob job = RzkJob({"/WB 300080 5A", "/A 200000", "/T 300000 3000FF Z"});
    job.runs[1].keysLater.push_back({4, {qemu_rig::KEY_ESC}});
    QemuResult result = Boot(job);
    ASSERT_EQ(result.runs.size(), 3u);
    EXPECT_EQ(result.runs[1].nErrorLevel, 0) << "passes were made before the key";
    EXPECT_EQ(result.runs[2].nErrorLevel, 0) << "the search found its byte";
    EXPECT_NE(result.runs[2].Row(5).find("Found Address = 300080"), std::string::npos) << result.runs[2].Row(5);
}

// One key press stops one aging test: of the keys Esc, Ctrl-C and Ctrl-Break leave in the
// BIOS buffer (Ctrl-Break: the runtime's 7F1Bh from its INT 1Bh, then the BIOS's 0000h;
// a Ctrl-C that DOS took: 7F1Bh alone) the first test reads every one, so the second makes
// passes until its own key and the search after them runs to its match. F11 has a scan
// code above 84h: read with the service that returns it.
TEST_F(RzkQemuTest, AgingStopKeysOfOnePressAreReadTogether)
{
    const std::vector<std::vector<uint16_t>> presses = {
        {qemu_rig::KEY_ESC}, {0x2E03}, {0x7F1B}, {0x7F1B, 0x0000}, {0x0000, 0x7F1B}, {0x8500},
    };
    qemu_rig::QemuJob job = RzkJob({});
    job.runs.push_back("/WB 300080 5A");
    for (const std::vector<uint16_t> &keys : presses) {
        qemu_rig::QemuRun aging("/A 200000 /A 200000");
        aging.keysLater.push_back({4, keys});
        aging.keysLater.push_back({12, {qemu_rig::KEY_SPACE}});
        job.runs.push_back(aging);
        job.runs.push_back("/T 300000 3000FF Z");
    }
    QemuResult result = Boot(job);
    ASSERT_EQ(result.runs.size(), 1 + 2 * presses.size());
    for (size_t i = 0; i < presses.size(); ++i) {
        SCOPED_TRACE("press " + szHex8(presses[i][0]));
        const QemuRunResult &aging = result.runs[1 + 2 * i], &search = result.runs[2 + 2 * i];
        EXPECT_EQ(aging.nErrorLevel, 0) << "the second test made passes";
        EXPECT_NE(aging.Row(6).find("Write Data: "), std::string::npos) << aging.Row(6);
        EXPECT_EQ(search.nErrorLevel, 0) << "no key was left to stop the search";
        EXPECT_NE(search.Row(5).find("Found Address = 300080"), std::string::npos) << search.Row(5);
    }
}

TEST_F(RzkQemuTest, AgingTheBiosRomEndsOnTheFirstMismatch)
{
    qemu_rig::QemuJob job = RzkJob({"/DD F0000 F0003 -bin ROM1.BIN", "/A F0000", "/DD F0000 F0003 -bin ROM2.BIN"});
    job.runs[0].szRedirect = "ROM1.TXT";
    job.runs[2].szRedirect = "ROM2.TXT";
    QemuResult result = Boot(job);
    ASSERT_EQ(result.runs.size(), 3u);
    const std::string rom = result.files["ROM1.BIN"];
    ASSERT_EQ(rom.size(), 4u);
    uint32_t dwRom = 0;
    for (int i = 3; i >= 0; --i) dwRom = dwRom << 8 | uint8_t(rom[i]);

    const QemuRunResult &aging = result.runs[1];
    EXPECT_EQ(aging.nErrorLevel, 255);
    const std::string szRow6 = aging.Row(6);
    const std::string szWritten = szRow6.substr(41, 8);
    EXPECT_EQ(szRow6.substr(29, 12), "Write Data: ");
    EXPECT_EQ(szRow6.substr(49, 20), " Read Data: " + szHex8(dwRom));
    EXPECT_NE(szWritten, szHex8(dwRom));
    std::string szExpected =
        szLog("Write Data: " + szWritten + ", Read Data: " + szHex8(dwRom) + "\r\nPass: 000000000\r\n");
    szExpected.replace(szExpected.find("00200000"), 8, "000F0000");
    EXPECT_EQ(result.files["RZ-K.LOG"], szExpected);
    EXPECT_EQ(result.files["ROM2.BIN"], rom);
}
