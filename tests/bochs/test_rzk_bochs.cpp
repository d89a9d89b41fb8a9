// RZ-K.COM under Bochs: every command on a second PC whose BIOS is not SeaBIOS (its
// own E820 map with an ACPI Reclaim range, E801, a 21-byte type 17 record without a
// Speed field, no type 6) and whose processor checks real-mode segment limits. Each
// case is one boot with a table of command lines and the verdict of each.
#include <string>
#include <vector>

#include "rzk_bochs.h"
#include "text.h"

using qemu_rig::QemuJob;
using qemu_rig::QemuResult;
using qemu_rig::QemuRunResult;

namespace {

// A command line, its errorlevel, and a text its standard output must hold ("" for
// none: output on the screen only, checked apart where it matters).
struct Row {
    const char *szLine;
    int nLevel;
    std::string szStdout;
};

QemuJob JobOf(const std::vector<Row> &rows)
{
    std::vector<std::string> lines;
    for (const Row &row : rows) lines.push_back(row.szLine);
    return RzkBochsJob(lines);
}

void vExpectRows(const QemuResult &result, const std::vector<Row> &rows)
{
    ASSERT_EQ(result.runs.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const QemuRunResult &run = result.runs[i];
        EXPECT_EQ(run.szFault, "") << rows[i].szLine;
        EXPECT_TRUE(run.unknownCalls.empty()) << rows[i].szLine;
        const Outcome o = qemu_rig::OutcomeOf(run);
        EXPECT_EQ(o.errorlevel, rows[i].nLevel) << rows[i].szLine << "\n" << o.output;
        EXPECT_NE(run.szStdout.find(rows[i].szStdout), std::string::npos)
            << rows[i].szLine << ": standard output lacks \"" << rows[i].szStdout << "\":\n"
            << run.szStdout;
    }
}

std::string szTrim(std::string s)
{
    for (char &c : s)
        if (c == '\0') c = ' ';
    return trimmed(s);
}

}  // namespace

TEST_F(RzkBochsTest, FrontEndReadsWritesAboveOneMegabyteFillCopyCompareAndPattern)
{
    std::vector<Row> rows = {
        {"", 255, ""},    // usage, nothing recognised
        {"/?", 255, ""},  // usage asked for
        {"-nl /RB 0 -cd 0 -Mask 0", 0, "Read Add=0 -> Data="},
        {"/WD 200000 11223344", 255, "Write Add=200000 -> Data=11223344"},
        {"/RD 200000 -cd 11223344", 0, "Data=11223344 -> CheckData=11223344 "},
        {"/RD 200000 -cd 11223345", 255, "CheckData=11223345 "},
        {"/WB 100000 5A", 255, "Write Add=100000 -> Data=5A"},
        {"/RB 0 -cd 5A", 255, ""},  // A20 open: 0 is not 100000h
        {"/RB 100000 -cd 5A", 0, "Data=5A -> CheckData=5A "},
        {"/WW BFFEFFFE BEEF", 255, ""},  // the last word of RAM below 3 GB
        {"/rw BFFEFFFE -cd BEEF", 0, "Data=BEEF -> CheckData=BEEF "},
        {"/WBit 300000 71", 255, "Bit7=1"},
        {"/RBit 300000 71", 0, "Bit7(CheckData=1) "},
        {"/FD 400000 A5A5A5A5 10", 255, "Fill Add=400000 with Data=A5A5A5A5 by Size=10"},
        {"/CPD 400000 A5A5A5A5 40", 0, "Compare Pattern = A5A5A5A5"},
        {"/CPW 400000 A5A5 40", 0, "Compare Pattern=A5A5"},
        {"/CPB 400000 A5 40", 0, "Compare Pattern=A5"},
        {"/B 400000 500000 40", 255, "Copy data from Add=400000 to Add=500000 by Size=40"},
        {"/C 400000 500000 40", 0, "Compare data from Add=400000 to Add=500000 by Size=40"},
        {"/WB 500011 00", 255, ""},
        {"/C 400000 500000 40", 255, "Data Add=(400011,500011) -> Data=(A5 <> 00)"},
        {"/CPB 500000 A5 40", 255, " at Add=500011, Data(00 <> A5)"},
        {"/FW 600000 1234 3", 255, "Add Data = 1234 1234 1234 "},
        {"/FB 600006 77 1", 255, "Add Data = 77 "},
        {"/RD 600004 -cd 77771234", 255, ""},  // 600007h was not written
        {"/RD 600004 -cd 00771234", 0, ""},
        {"/WD 200000", 255, "Parameter .. ERROR"},
        {"/MT 200000 2FFFFF", 0, ""},  // the memory test, run from the far code segment
    };
    QemuJob job = JobOf(rows);
    job.runs[2].blClsBefore = true;  // "-nl" leaves the screen as it finds it
    QemuResult result = Boot(job);
    vExpectRows(result, rows);
    ASSERT_EQ(result.runs.size(), rows.size());
    EXPECT_EQ(szTrim(result.runs[0].Text(1, 39, 4)), "-nl: No display the logo and no clear");
    EXPECT_EQ(szTrim(result.runs[0].Row(25)), std::string(32, ' ') + "Return_Code=-1");
    EXPECT_EQ(szTrim(result.runs[2].Row(25)), "") << "-nl: no return code line";
    RecordProperty("seconds", std::to_string(result.dSeconds));
}

TEST_F(RzkBochsTest, DumpsSearchRestoreAndAgingStoppedByAKey)
{
    std::vector<Row> rows = {
        {"/FB 700000 41 20", 255, ""},
        {"/WD 700010 30313233", 255, ""},
        {"/DD 700008 700017", 255, ""},              // 2: into DD.TXT
        {"/DD 700008 700017 -bin DD.BIN", 255, ""},  // 3: on the screen and into DD.BIN
        {"/D 700000", 255, "  700000:  41 41 41 41 41 41 41 41 -41 41 41 41 41 41 41 41"},  // 4: Esc
        {"/T 700000 700100 A3 5", 0, ""},         // 5: the text "A3", across 700010h
        {"-h /T 700000 700100 30313233", 0, ""},  // 6: bytes 33 32 31 30
        {"/T 700000 700100 xyz", 255, ""},
        {"/FB 700000 0 20", 255, ""},
        {"/RF DD.TXT", 0, "Write File Data To Memory OK."},
        {"/CPB 700008 41 8", 0, ""},
        {"/RD 700010 -cd 30313233", 0, ""},
        {"/CPB 700000 0 8", 0, ""},  // outside the dump: untouched
        {"/WD 710000 CAFEBABE", 255, ""},
        {"/A 710000", 0, ""},                // 14: a key after 4 ticks
        {"/RD 710000 -cd CAFEBABE", 0, ""},  // the value is back
        {"/A 710000 -pass 1000", 0, ""},     // ends by itself, no key
        {"/RD 710000 -cd CAFEBABE", 0, ""},
    };
    QemuJob job = JobOf(rows);
    job.runs[2].szRedirect = "DD.TXT";
    job.runs[4].keysNow = {qemu_rig::KEY_ESC};
    job.runs[14].keysLater.push_back({4, {qemu_rig::KEY_SPACE}});
    QemuResult result = Boot(job);
    vExpectRows(result, rows);
    ASSERT_EQ(result.runs.size(), rows.size());

    const std::string szDump = "  700000:                          -41 41 41 41 41 41 41 41          AAAAAAAA\r\n"
                               "  700010:  33 32 31 30 41 41 41 41 -                         3210AAAA        \r\n";
    EXPECT_EQ(result.files["DD.TXT"], szDump);
    EXPECT_EQ(result.runs[3].szStdout, szDump);
    EXPECT_EQ(result.files["DD.BIN"], "AAAAAAAA3210AAAA");
    EXPECT_EQ(szTrim(result.runs[5].Row(5)), "Found Address = 70000F");
    EXPECT_EQ(szTrim(result.runs[6].Row(5)), "Found Address = 700010");
    EXPECT_EQ(szTrim(result.runs[6].Row(6)), "");

    const std::string &szLog = result.files["RZ-K.LOG"];
    EXPECT_NE(szLog.find("Aging Address: 00710000\r\n"), std::string::npos) << szLog;
    EXPECT_EQ(szLog.find("Write Data:"), std::string::npos) << "no mismatch on a working PC:\n" << szLog;
    const size_t at = szLog.find("Pass: ");
    ASSERT_NE(at, std::string::npos) << szLog;
    EXPECT_EQ(szLog.substr(at, 15), "Pass: 0000003E7") << "the last test made its 1000 passes";
    EXPECT_NE(result.runs[16].Row(8).find("Passes: 1000 of 1000"), std::string::npos) << result.runs[16].Row(8);
    RecordProperty("seconds", std::to_string(result.dSeconds));
}

TEST_F(RzkBochsTest, SizeMethodsAndDmiReportsOfBochssBios)
{
    std::vector<Row> rows = {
        {"-t 1 /S 3072 0", 0, "3072 MB"},  // E820 with its ACPI Reclaim range
        {"-t 1 /S 2048 0", 255, "3072 MB"},
        {"-t 2 /S 3072 0", 0, "3072 MB"},  // E801
        {"-t 3 /S 3072 0", 0, "3072 MB"},  // probing
        {"-t 4 /S 3072 0", 255, "0 MB"},   // Bochs's BIOS has no type 6 records
        {"-t 5 /S 3072 0", 0, "3072 MB"},  // type 17
        {"-t 6 /S 3072 0", 0, "3072 MB"},  // type 19
        {"/S 3072 0", 0, "3072 MB"},       // type 17 by default
        {"-s 3000 3100 /S", 0, ""},
        {"/CM 1 3072", 0, "3072 MB"},
        {"/CM 1 2048", 255, ""},
        {"/CM 2 3072", 255, ""},  // one module only
        {"/CWS 0", 255, ""},      // no Speed field: no working speed at all
        {"/CS 1 800", 255, ""},   // nor a module speed to match
        {"/CPS", 0, "  Total: 3072 MB 0 KB\r\n\r\nType19:"},
    };
    QemuJob job = JobOf(rows);
    QemuResult result = Boot(job);
    vExpectRows(result, rows);
    ASSERT_EQ(result.runs.size(), rows.size());
    // E820 with the Reclaim range, as Bochs's BIOS answers it
    const QemuRunResult &e820 = result.runs[0];
    EXPECT_EQ(szTrim(e820.Row(11)), " 4   01   0000000000100000 - 00000000BFFEFFFF     3144640     Available");
    EXPECT_EQ(szTrim(e820.Row(12)), " 5   03   00000000BFFF0000 - 00000000BFFFFFFF          64       Reclaim");
    EXPECT_EQ(szTrim(result.runs[2].Row(6)), "AX= 3C00, BX= BF00, CX= 3C00, DX= BF00");
    // the 21-byte record ends before the Speed word: the speed reads 0
    EXPECT_EQ(szTrim(result.runs[9].Row(5)), "         DIMM 0 = 3072 MB, Type:RAM, Reserved, Speed=0 MHz");
    EXPECT_NE(result.runs.back().szStdout.find("  0/3145728 = 0.000000% <= 10.000000%"), std::string::npos);
    RecordProperty("seconds", std::to_string(result.dSeconds));
}

// "/MT" on Bochs's map: small ranges pass (the top of the usable RAM right below the
// ACPI Reclaim range too, with the caches off as well), a range into the Reclaim range is
// refused before anything is written; on a 32 MB PC the whole map passes, and the
// record names what was tested.
TEST_F(RzkBochsTest, MemoryTestOnBochssMap)
{
    std::vector<Row> rows = {
        {"-nl -4UI /MT 200000 2FFFFF -seed 3", 0, "Bytes tested: 1048576, passes: 1, errors: 0"},
        {"-nl -4UI /MT BFFE0000 BFFEFFFF -seed 2 -pass 2", 0, "Bytes tested: 131072, passes: 2, errors: 0"},
        {"-nl -4UI -u /MT 300000 30FFFF -seed 1", 0, "Memory Test OK !!"},
        {"-nl /MT BFFE0000 BFFFFFFF", 255,
         "Parameter .. ERROR (the memory map reserves part of the range: BFFE0000-BFFFFFFF)"},
    };
    QemuJob job = JobOf(rows);
    QemuResult result = Boot(job);
    vExpectRows(result, rows);

    rows = {{"-nl -4UI /MT -seed 9 -log MT.LOG", 0, "Memory Test: 100000-1FEFFFF"}};
    job = JobOf(rows);
    job.nMemoryMB = 32;
    result = Boot(job);
    vExpectRows(result, rows);
    const std::string &szLog = result.files["MT.LOG"];
    for (const char *szWant : {"RESULT=PASS CODE=0 ", " ranges=100000-1FEFFFF ", " passes=1 seed=9 ", " errors=0"})
        EXPECT_NE(szLog.find(szWant), std::string::npos) << szWant << "\n" << szLog;
    RecordProperty("seconds", std::to_string(result.dSeconds));
}

// The rig catches what it is meant to catch: a word read at offset FFFFh crosses the
// real-mode 64 KB limit, and Bochs faults (#GP, INT 0Dh) where QEMU's software
// emulation reads on. After RZ-K.COM's flat real mode the data segments keep their
// 4 GB limits, and the same read passes.
TEST_F(RzkBochsTest, ProbeShowsTheSixtyFourKilobyteLimitFaults)
{
    QemuJob job = JobOf({});
    job.hostFiles["PROBE.COM"] = RZK_QEMU_PROBE_COM;
    job.runs.emplace_back("G");
    job.runs.back().szProgram = "PROBE.COM";
    job.runs.emplace_back("W:after");
    job.runs.back().szProgram = "PROBE.COM";
    job.runs.emplace_back("/RB 100000");
    job.runs.emplace_back("G W:flat");
    job.runs.back().szProgram = "PROBE.COM";
    QemuResult result = bochs_rig::RunJob(job);
    ASSERT_TRUE(result.blOK) << result.szError;
    ASSERT_EQ(result.runs.size(), 4u);
    EXPECT_EQ(result.runs[0].nFaultVector, 0x0D) << result.runs[0].szFault;
    EXPECT_EQ(result.runs[0].nErrorLevel, -1);
    EXPECT_EQ(result.runs[1].szStdout, "after ");
    EXPECT_EQ(result.runs[2].nErrorLevel, 255);
    EXPECT_EQ(result.runs[3].szFault, "");
    EXPECT_EQ(result.runs[3].szStdout, " flat ");  // G prints nothing but its blank
}

// The rig's own bounds: a program that never ends is killed at the time limit and
// reported, never read as a pass.
TEST_F(RzkBochsTest, RigKillsAHangAtTheTimeLimit)
{
    QemuJob job = JobOf({});
    job.szProgramPath = RZK_QEMU_PROBE_COM;
    job.runs.emplace_back("J");
    job.nTimeoutSeconds = 3;
    QemuResult result = bochs_rig::RunJob(job);
    EXPECT_FALSE(result.blOK);
    EXPECT_TRUE(result.blTimedOut);
    EXPECT_LT(result.dSeconds, 6.0);
    QemuJob big = JobOf({{"/RB 0", 255, ""}});
    big.nMemoryMB = 3073;
    QemuResult refused = bochs_rig::RunJob(big);
    EXPECT_FALSE(refused.blOK);
    EXPECT_NE(refused.szError.find("3072"), std::string::npos) << refused.szError;
}

// "-u" on Bochs, which accepts CR0's cache bits but models no cache: "/A", "/C" and
// "/CPD" reach the verdicts they reach without it, and CR0 afterwards is what it was
// before (PROBE.COM's "c" reads it between the runs), here with the caches off from the
// BIOS on.
TEST_F(RzkBochsTest, UncachedCommandsKeepTheirVerdictsAndLeaveCr0AsItWas)
{
    std::vector<Row> rows = {
        {"/FD 300000 0 10", 255, ""},
        {"/B 300000 400000 40", 255, ""},
        {"/A 200000", 0, ""},
        {"-u /A 200000", 0, ""},
        {"/C 300000 400000 40", 0, "Compare data from Add=300000"},
        {"-u /C 300000 400000 40", 0, "Compare data from Add=300000"},
        {"-u /C 300000 F0000 40", 255, "Data Add=("},
        {"/CPD 300000 0 40", 0, "Compare Pattern = 00000000"},
        {"-u /CPD 300000 0 40", 0, "Compare Pattern = 00000000"},
        {"-u /CPD F0000 0 40", 255, "The data is not the same"},
    };
    QemuJob job = JobOf({});
    job.hostFiles["PROBE.COM"] = RZK_QEMU_PROBE_COM;
    auto probe = [&job] {
        job.runs.emplace_back("c");
        job.runs.back().szProgram = "PROBE.COM";
    };
    probe();
    for (const Row &row : rows) {
        job.runs.emplace_back(row.szLine);
        if (std::string(row.szLine).find("/A") != std::string::npos)
            job.runs.back().keysLater.push_back({3, {qemu_rig::KEY_SPACE}});
        probe();
    }
    QemuResult result = Boot(job);
    ASSERT_EQ(result.runs.size(), 1 + 2 * rows.size());
    const std::string szCr0 = result.runs[0].szStdout;
    ASSERT_EQ(szCr0.substr(0, 2), "c=");
    // Unlike SeaBIOS, Bochs's BIOS leaves CR0 as the processor's reset left it, CD and NW
    // set: "-u" must leave the caches off there, not turn them on at exit.
    EXPECT_EQ(szCr0, "c=60000010 ");
    for (size_t i = 0; i < rows.size(); ++i) {
        const QemuRunResult &run = result.runs[1 + 2 * i];
        EXPECT_EQ(run.szFault, "") << rows[i].szLine;
        EXPECT_EQ(run.nErrorLevel, rows[i].nLevel) << rows[i].szLine;
        EXPECT_NE(run.szStdout.find(rows[i].szStdout), std::string::npos) << rows[i].szLine << "\n" << run.szStdout;
        EXPECT_EQ(result.runs[2 + 2 * i].szStdout, szCr0) << "CR0 after " << rows[i].szLine;
    }
    EXPECT_NE(result.files["RZ-K.LOG"].find("\r\n\r\nCache: Disabled\r\nAging Address: 00200000\r\n"),
              std::string::npos)
        << result.files["RZ-K.LOG"];
    RecordProperty("seconds", std::to_string(result.dSeconds));
}
