// RZ-K.COM under a real DOS kernel (FreeDOS, BREAK ON; MS-DOS 4.00, BREAK OFF or ON), one
// boot per set-up: what DOS itself does to a program (Ctrl-C, Ctrl-Break, critical
// errors, a V86 memory manager) and the commands the stand-in also runs. Both kernels
// run the same case table. See freedos_rig.h.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "freedos_rig.h"
#include "qemu_rig.h"
#include "record_parse.h"

using freedos_rig::FdJob;
using freedos_rig::FdLine;
using freedos_rig::FdLineResult;
using freedos_rig::FdResult;
using freedos_rig::Kernel;
using freedos_rig::Setup;

namespace {

constexpr uint32_t AGING_ADD = 0x300000;
constexpr uint32_t SAVED = 0x11223344;

FdLine Line(const std::string &szArgs)
{
    FdLine l;
    l.szArgs = szArgs;
    return l;
}
FdLine Redirected(const std::string &szArgs)
{
    FdLine l = Line(szArgs);
    l.blRedirect = true;
    return l;
}
// A line that gets szKey once it runs; with dwWatch, once the aging test has begun there.
FdLine Keyed(const std::string &szArgs, const std::string &szKey, uint32_t dwWatch = 0, unsigned nDelayMs = 300)
{
    FdLine l = Line(szArgs);
    l.szKey = szKey;
    l.dwWatch = dwWatch;
    l.dwWatchFrom = SAVED;
    l.nDelayMs = nDelayMs;
    return l;
}

std::string szScreen(const FdLineResult &r)
{
    std::string s;
    for (const std::string &row : r.screen) s += row + "\n";
    return s;
}

bool blOnScreen(const FdLineResult &r, const std::string &szText)
{
    return szScreen(r).find(szText) != std::string::npos;
}

class RzkFreedos : public ::testing::Test {
public:
    void SetUp() override { vSetUpFor(Kernel::Freedos); }
    void vSetUpFor(Kernel eKernel)
    {
        std::string szWhy;
        if (freedos_rig::szKernelDir(eKernel, &szWhy).empty()) GTEST_SKIP() << szWhy;
        ASSERT_TRUE(std::filesystem::is_regular_file(RZK_COM_PATH))
            << "RZ-K.COM is missing at " << RZK_COM_PATH << ": build the target rzk_com";
    }

    // Boots the batch once; the rig must reach the batch's end (a prompt or a hang would
    // keep it from there) and every line must have recorded its errorlevel.
    static FdResult Boot(const FdJob &job)
    {
        FdResult result = freedos_rig::RunBatch(job, RZK_COM_PATH, RZK_FREEDOS_RIG_COM);
        std::printf("[ %s ] %s: %zu lines in %.1f s\n", freedos_rig::szKernelName(job.eKernel),
                    freedos_rig::szSetupName(job.eSetup), job.lines.size(), result.dSeconds);
        EXPECT_TRUE(result.blOK) << result.szError;
        for (size_t i = 0; i < result.lines.size(); ++i) {
            const FdLineResult &r = result.lines[i];
            EXPECT_TRUE(r.blRan) << "line " << i << " (" << job.lines[i].szArgs << ") recorded no errorlevel";
            EXPECT_EQ(r.szKeyError, "") << "line " << i << " (" << job.lines[i].szArgs << ")";
            if (std::getenv("RZK_FREEDOS_SHOW"))
                std::printf("---- %zu: %s -> %s keys=%s\nVB %s\nVA %s\n%s\nOUT:\n%s\nLOG:\n%s\n", i,
                            job.lines[i].szArgs.c_str(), r.szErrorLevel.c_str(), r.szKeysLeft.c_str(),
                            r.szVectorsBefore.c_str(), r.szVectorsAfter.c_str(), szScreen(r).c_str(), r.szOut.c_str(),
                            r.szLog.c_str());
        }
        return result;
    }
};

// One line of a batch and what it must give.
struct Case {
    FdLine line;
    const char *szErrorLevel;     // as the IF ERRORLEVEL chain records it
    const char *szOnScreen = "";  // text the screen must show after the line
};

std::string szReturnCodeLine(const char *szErrorLevel)
{
    return std::string("Return_Code=") + (std::string(szErrorLevel) == "0" ? "0" : "-1");
}

// Every line: its errorlevel (never DOS's 3), its screen, End's Return_Code line and
// cursor, DOS's vectors and BREAK as they were before it (blBreakOn: as the kernel and
// set-up boot), and no Ctrl-C or Ctrl-Break key left for COMMAND.COM; the aging test reads
// the key that stopped it, so none at all.
void vCheckLines(const std::vector<Case> &cases, const FdResult &result, bool blBreakOn = true)
{
    ASSERT_EQ(result.lines.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        const FdLineResult &r = result.lines[i];
        SCOPED_TRACE("line " + std::to_string(i) + ": " + c.line.szArgs + "\n" + szScreen(r));
        if (!r.blRan) continue;  // already reported
        const Outcome o = freedos_rig::OutcomeOf(r);
        EXPECT_EQ(o.errorlevel, std::stoi(c.szErrorLevel)) << "the chain recorded " << r.szErrorLevel;
        if (*c.szOnScreen) EXPECT_TRUE(blOnScreen(r, c.szOnScreen)) << "missing: " << c.szOnScreen;
        // With "-4UI" End's line goes to standard output like the rest.
        bool blPlainOutput = c.line.szArgs.find("-4UI") != std::string::npos && c.line.blRedirect;
        if (blPlainOutput)
            EXPECT_NE(o.output.find(szReturnCodeLine(c.szErrorLevel)), std::string::npos) << o.output;
        else
            EXPECT_TRUE(blOnScreen(r, szReturnCodeLine(c.szErrorLevel)));
        EXPECT_EQ(r.wCursorShape, 0x0E0Fu) << "the cursor is not back on";
        EXPECT_EQ(r.szVectorsAfter, result.lines[0].szVectorsBefore);
        EXPECT_NE(r.szVectorsAfter.find(blBreakOn ? " B=1" : " B=0"), std::string::npos)
            << "BREAK is not back " << (blBreakOn ? "ON" : "OFF");
        EXPECT_EQ(r.szKeysLeft, "-");
    }
}

// The aging test's log, complete: start, address, passes, end (and the empty line that
// the time text's own line end makes).
void vCheckAgingLog(const std::string &szLog, const char *szAddress)
{
    std::vector<std::string> lines;
    std::string szLine;
    for (char ch : szLog) {
        if (ch == '\n') {
            lines.push_back(szLine);
            szLine.clear();
        } else if (ch != '\r') {
            szLine += ch;
        }
    }
    ASSERT_EQ(lines.size(), 5u) << szLog;
    EXPECT_EQ(lines[0].rfind("Start Time: ", 0), 0u) << szLog;
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], std::string("Aging Address: ") + szAddress);
    EXPECT_EQ(lines[3].rfind("Pass: ", 0), 0u) << szLog;
    EXPECT_EQ(lines[4].rfind("End Time: ", 0), 0u) << szLog;
}

// The batch of the plain and the XMS set-ups.
std::vector<Case> RealModeBatch(Setup eSetup)
{
    std::vector<Case> c;
    // Front end, writes and reads above 1 MB, a dump redirected and restored from its file.
    c.push_back({Line("/?"), "255", "/D <add>: Dump data. /A <add>: RW test"});
    c.push_back({Line("/WD 200000 11223344"), "255", "Write Add=200000 -> Data=11223344"});
    c.push_back({Line("/RD 200000 -cd 11223344"), "0"});
    c.push_back({Line("/RD 200000 -cd 11223345"), "255"});
    c.push_back({Redirected("/DD 200000 20003F"), "255"});
    c.push_back({Line("/WD 200000 0"), "255"});
    c.push_back({Line("/RF L04.OUT"), "0", "Write File Data To Memory OK."});
    c.push_back({Line("/RD 200000 -cd 11223344"), "0"});
    // The size methods and the DMI report.
    c.push_back({Redirected("-4UI -t 1 /S 2048 0"), "0"});
    c.push_back({Redirected("-4UI -t 2 /S 2048 0"), "255"});
    c.push_back({Redirected("-4UI -t 3 /S 2048 0"), "0"});
    c.push_back({Redirected("-4UI -t 4 /S 2048 0"), "255"});
    c.push_back({Redirected("-4UI -t 5 /S 2048 0"), "0"});
    c.push_back({Redirected("-4UI -t 6 /S 2048 0"), "0"});
    c.push_back({Line("/CM 1 2048"), "0", "Check Size OK !!"});
    // Search.
    c.push_back({Line("/WD 200010 4D4B5A52"), "255"});
    c.push_back({Line("/T 200000 200100 RZKM"), "0", "Found Address = 200010"});
    // The aging test stopped by a key, by Ctrl-C and by Ctrl-Break: a pass, the saved
    // value back (the check after it), the log complete. One press stops one aging test:
    // every key Esc, Ctrl-C or Ctrl-Break leaves is read by the first of two, the second
    // makes passes until its own key.
    const std::pair<const char *, const char *> aging[] = {
        {"/A 300000", "x"},
        {"/A 300000", "ctrl-c"},
        {"/A 300000", "ctrl-pause"},
        {"/A 300000 /A 300000", "esc +1500 x"},
        {"/A 300000 /A 300000", "ctrl-c +1500 x"},
        {"/A 300000 /A 300000", "ctrl-pause +1500 x"},
    };
    for (const auto &[szArgs, szKey] : aging) {
        c.push_back({Line("/WD 300000 11223344"), "255"});
        FdLine a = Keyed(szArgs, szKey, AGING_ADD);
        a.blKeepLog = true;
        c.push_back({a, "0", "End Time: "});
        c.push_back({Line("/RD 300000 -cd 11223344"), "0"});
    }
    // "-pass": the aging test ends by itself, without a key, and the value is back.
    c.push_back({Line("/WD 300000 11223344"), "255"});
    c.push_back({Line("/A 300000 -pass 1000"), "0", "Passes: 1000 of 1000"});
    c.push_back({Line("/RD 300000 -cd 11223344"), "0"});
    // Search and page dump hit by Ctrl-C and Ctrl-Break: stopped as by Esc, ended by
    // their own rule (the search found its match: 0; the page dump: 255), on the screen
    // and with the dump redirected.
    for (const char *szKey : {"ctrl-c", "ctrl-pause"}) {
        c.push_back({Keyed("/T 200000 FFFFFFF0 4D4B5A52 -h", szKey, 0, 1000), "0", "Found Address = 200010"});
        // On the screen the key comes at once, mostly while the page is still being
        // written, where DOS checks the console for a break itself.
        c.push_back({Keyed("/D 200000", szKey, 0, 0), "255", "200070:  00 00 00 00"});
        FdLine d = Keyed("/D 200000", szKey);
        d.blRedirect = true;
        c.push_back({d, "255"});
    }
    // The probe with a Ctrl-C waiting: the aging test before it stops on the first Ctrl-C
    // and reads it; the second waits in the keyboard buffer while the probe has its
    // counters out (nothing of the probe polls the keyboard) and is dropped at the exit. Every
    // window holds its own value again afterwards, the first one and the last.
    c.push_back({Line("/WD 40FFFFC 11223344"), "255"});
    c.push_back({Line("/WW 40FFFFA 5566"), "255"});
    c.push_back({Line("/WD 7FFFFFC 99AABBCC"), "255"});
    c.push_back({Line("/WD 300000 11223344"), "255"});
    c.push_back({Keyed("/A 300000 -4UI -t 3 /S 2048 0", "ctrl-c ctrl-c", AGING_ADD), "0"});
    c.push_back({Line("/RD 40FFFFC -cd 11223344"), "0"});
    c.push_back({Line("/RW 40FFFFA -cd 5566"), "0"});
    c.push_back({Line("/RD 7FFFFFC -cd 99AABBCC"), "0"});
    c.push_back({Line("/RD 300000 -cd 11223344"), "0"});
    // The write-protected drive B: as the current drive: DOS's critical error answered
    // Fail, no prompt. The dump file cannot be made (its message, 255); the aging test
    // runs without its log and ends by its own rule: a failing address gives 255, a
    // Ctrl-C a pass with the saved value back.
    FdLine wp = Line("/DD 200000 20000F -bin X.BIN");
    wp.blWriteProtected = true;
    c.push_back({wp, "255", "ERROR!! Cannot Create File X.BIN"});
    wp = Line("/A 90000000");
    wp.blWriteProtected = wp.blKeepLog = true;
    c.push_back({wp, "255", "Aging Address: 90000000"});
    c.push_back({Line("/WD 300000 11223344"), "255"});
    wp = Keyed("/A 300000", "ctrl-c", AGING_ADD);
    wp.blWriteProtected = wp.blKeepLog = true;
    c.push_back({wp, "0", "End Time: "});
    c.push_back({Line("/RD 300000 -cd 11223344"), "0"});
    // The same read with its record on the write-protected disk: the line is lost, so
    // the run fails, with the message; nothing is created there.
    wp = Line("-log R.TXT /RD 300000 -cd 11223344");
    wp.blWriteProtected = true;
    c.push_back({wp, "255", "ERROR!! Cannot Open Log File R.TXT"});
    // The memory test, run from the far code segment; under an XMS driver it takes no range.
    if (eSetup == Setup::Xms)
        c.push_back({Line("/MT 200000 2FFFFF"), "255", "an XMS driver manages the memory"});
    else
        c.push_back({Line("/MT 200000 2FFFFF"), "0", "Memory Test OK !!"});
    return c;
}

size_t nIndexOf(const std::vector<Case> &cases, const std::string &szArgs, const std::string &szKey,
                bool blRedirect = false, bool blWriteProtected = false)
{
    for (size_t i = 0; i < cases.size(); ++i)
        if (cases[i].line.szArgs == szArgs && cases[i].line.szKey == szKey && cases[i].line.blRedirect == blRedirect &&
            cases[i].line.blWriteProtected == blWriteProtected)
            return i;
    ADD_FAILURE() << "no line " << szArgs;
    return 0;
}

void vRealModeSetup(Setup eSetup, Kernel eKernel = Kernel::Freedos)
{
    FdJob job;
    job.eKernel = eKernel;
    job.eSetup = eSetup;
    std::vector<Case> cases = RealModeBatch(eSetup);
    for (const Case &c : cases) job.lines.push_back(c.line);
    FdResult result = RzkFreedos::Boot(job);
    vCheckLines(cases, result, freedos_rig::blBootsWithBreakOn(eKernel, eSetup));
    if (result.lines.size() != cases.size()) return;
    // The set-up is the one asked for: an XMS driver answers with HIMEMX only.
    EXPECT_NE(result.lines[0].szVectorsBefore.find(eSetup == Setup::Xms ? " X=1" : " X=0"), std::string::npos)
        << result.lines[0].szVectorsBefore;

    for (const char *szKey : {"x", "ctrl-c", "ctrl-pause"}) {
        SCOPED_TRACE(std::string("aging test stopped by ") + szKey);
        vCheckAgingLog(result.lines[nIndexOf(cases, "/A 300000", szKey)].szLog, "00300000");
    }
    // The second test's log: passes made.
    for (const char *szKey : {"esc +1500 x", "ctrl-c +1500 x", "ctrl-pause +1500 x"}) {
        SCOPED_TRACE(std::string("two aging tests stopped by ") + szKey);
        const std::string &szLog = result.lines[nIndexOf(cases, "/A 300000 /A 300000", szKey)].szLog;
        vCheckAgingLog(szLog, "00300000");
        EXPECT_EQ(szLog.find("Pass: 0FFFFFFFF"), std::string::npos) << szLog;
    }
    // Nothing of DOS's "^C" echo in a redirected dump: whole pages of dump lines only.
    for (const char *szKey : {"ctrl-c", "ctrl-pause"}) {
        const std::string &szOut = result.lines[nIndexOf(cases, "/D 200000", szKey, true)].szOut;
        SCOPED_TRACE(std::string("page dump redirected, stopped by ") + szKey + ":\n" + szOut);
        EXPECT_EQ(szOut.find("^C"), std::string::npos);
        size_t nLines = 0;
        for (size_t at = 0; (at = szOut.find("\r\n", at)) != std::string::npos; at += 2) ++nLines;
        EXPECT_GT(nLines, 0u);
        EXPECT_EQ(nLines % 8, 0u);
        EXPECT_EQ(szOut.rfind("  200000:  44 33 22 11 00 00 00 00 -00", 0), 0u);
        EXPECT_NE(szOut.find("\r\n  200010:  52 5A 4B 4D 00"), std::string::npos);
    }
    // The dump that the restore read back: four lines from 200000 on, 11223344 first.
    EXPECT_EQ(result.lines[4].szOut.rfind("  200000:  44 33 22 11 00 00", 0), 0u) << result.lines[4].szOut;
    // The size methods and the DMI report print what they print under the QEMU stand-in
    // on the same machine, byte for byte.
    qemu_rig::QemuJob standIn;
    standIn.szProgramPath = RZK_COM_PATH;
    std::vector<size_t> sizeLines;
    for (size_t i = 0; i < cases.size(); ++i) {
        if (cases[i].line.szArgs.rfind("-4UI -t ", 0) != 0) continue;
        sizeLines.push_back(i);
        qemu_rig::QemuRun run(cases[i].line.szArgs);
        run.szRedirect = "L" + std::to_string(i) + ".OUT";
        standIn.runs.push_back(run);
    }
    qemu_rig::QemuResult standInResult = qemu_rig::RunJob(standIn);
    ASSERT_TRUE(standInResult.blOK) << standInResult.szError;
    for (size_t i : sizeLines)
        EXPECT_EQ(result.lines[i].szOut, standInResult.files["L" + std::to_string(i) + ".OUT"])
            << "line " << i << ": " << cases[i].line.szArgs;
    // No log on the write-protected drive, the test ran all the same.
    EXPECT_EQ(result.lines[nIndexOf(cases, "/A 300000", "ctrl-c", false, true)].szLog, "");
}

TEST_F(RzkFreedos, PlainDos) { vRealModeSetup(Setup::Plain); }

TEST_F(RzkFreedos, XmsDriverAndDosHigh) { vRealModeSetup(Setup::Xms); }

// The memory test of all memory, on a 256 MB PC: without a driver it tests the BIOS
// memory map above 1 MB, with HIMEMX only the blocks the driver hands out (a range of
// its own is refused then); the record parses; DOS and the driver survive it (the lines
// after it run, and HIMEMX still answers: X=1 in the vectors of every line).
void vMemTestSetup(Setup eSetup, Kernel eKernel = Kernel::Freedos)
{
    const bool blXms = eSetup == Setup::Xms;
    std::vector<Case> cases;
    FdLine whole = Redirected("-4UI /MT -seed 7 -log RZ-K.LOG");
    whole.blKeepLog = true;
    cases.push_back({whole, "0"});
    cases.push_back({Redirected("-4UI /MT 200000 2FFFFF -pass 2"), blXms ? "255" : "0"});
    cases.push_back({Line("/WD 200000 11223344"), "255"});
    cases.push_back({Line("/RD 200000 -cd 11223344"), "0"});
    FdJob job;
    job.eKernel = eKernel;
    job.eSetup = eSetup;
    job.nMemoryMB = 256;
    for (const Case &c : cases) job.lines.push_back(c.line);
    FdResult result = RzkFreedos::Boot(job);
    vCheckLines(cases, result, freedos_rig::blBootsWithBreakOn(eKernel, eSetup));
    if (result.lines.size() != cases.size()) return;
    for (const FdLineResult &r : result.lines)
        EXPECT_NE(r.szVectorsAfter.find(blXms ? " X=1" : " X=0"), std::string::npos) << r.szVectorsAfter;

    const std::string &szOut = result.lines[0].szOut;
    EXPECT_NE(szOut.find("Memory Test OK !!"), std::string::npos) << szOut;
    EXPECT_NE(szOut.find("errors: 0"), std::string::npos) << szOut;
    EXPECT_EQ(szOut.find("XMS driver: testing the ") != std::string::npos, blXms) << szOut;
    std::vector<std::string> records = record_lines(result.lines[0].szLog);
    ASSERT_EQ(records.size(), 1u) << result.lines[0].szLog;
    RecordLine rec;
    std::string szWhy;
    ASSERT_TRUE(parse_record(records[0], &rec, &szWhy)) << szWhy << ": " << records[0];
    for (const auto &[szKey, szValue] :
         std::vector<std::pair<std::string, std::string>>{{"RESULT", "PASS"},
                                                          {"CODE", "0"},
                                                          {"passes", "1"},
                                                          {"seed", "7"},
                                                          {"errors", "0"},
                                                          {"patterns", "address,march,random"}})
        EXPECT_EQ(rec.get(szKey), szValue) << szKey;
    // The ranges lie above 1 MB and below the top of the 256 MB, and their sizes add up
    // to the bytes tested: most of the memory, and without a driver all the map gives.
    uint64_t qwBytes = 0;
    std::string szRanges = rec.get("ranges") + ",";
    for (size_t at = 0, comma; (comma = szRanges.find(',', at)) != std::string::npos; at = comma + 1) {
        std::string r = szRanges.substr(at, comma - at);
        size_t dash = r.find('-');
        ASSERT_NE(dash, std::string::npos) << rec.get("ranges");
        uint64_t qwStart = std::stoull(r.substr(0, dash), nullptr, 16),
                 qwEnd = std::stoull(r.substr(dash + 1), nullptr, 16);
        EXPECT_GE(qwStart, 0x100000u) << r;
        EXPECT_LT(qwEnd, 256ull << 20) << r;
        qwBytes += qwEnd - qwStart + 1;
    }
    EXPECT_EQ(std::to_string(qwBytes), rec.get("bytes"));
    EXPECT_GT(qwBytes, 200ull << 20);

    const std::string &szRange = result.lines[1].szOut;
    if (blXms)
        EXPECT_NE(szRange.find("an XMS driver manages the memory"), std::string::npos) << szRange;
    else
        EXPECT_NE(szRange.find("Bytes tested: 2097152, passes: 2, errors: 0"), std::string::npos) << szRange;
}

TEST_F(RzkFreedos, MemTestOfTheMapWithoutADriver) { vMemTestSetup(Setup::Plain); }

TEST_F(RzkFreedos, MemTestOfTheXmsBlocksOnly) { vMemTestSetup(Setup::Xms); }

// Under a V86 memory manager flat real mode cannot be had: every command ends with the
// protected-mode message and 255, and touches nothing.
void vV86Setup(Kernel eKernel)
{
    const char *aszLines[] = {"/A 300000",
                              "/S 2048 0",
                              "/CPS",
                              "/CWS 0",
                              "/CM 1 2048",
                              "/CS 1 0",
                              "/rbit 200000 01",
                              "/wbit 200000 01",
                              "/RB 200000",
                              "/WB 200000 11",
                              "/rw 200000",
                              "/ww 200000 1122",
                              "/RD 200000",
                              "/WD 200000 11223344",
                              "/FB 200000 11 10",
                              "/FW 200000 1122 10",
                              "/FD 200000 11223344 10",
                              "/B 200000 300000 10",
                              "/C 200000 300000 10",
                              "/CPB 200000 11 10",
                              "/CPW 200000 1122 10",
                              "/CPD 200000 11223344 10",
                              "/D 200000",
                              "/DD 200000 20000F",
                              "/RF NONE.TXT",
                              "/T 200000 300000 RZKM"};
    std::vector<Case> cases;
    for (const char *sz : aszLines) cases.push_back({Line(sz), "255", "In Protect Mode, Don't load EMM386.EXE ..."});
    FdJob job;
    job.eKernel = eKernel;
    job.eSetup = Setup::V86;
    for (const Case &c : cases) job.lines.push_back(c.line);
    FdResult result = RzkFreedos::Boot(job);
    vCheckLines(cases, result, freedos_rig::blBootsWithBreakOn(eKernel, Setup::V86));
}

TEST_F(RzkFreedos, V86ManagerRefusesEveryCommand) { vV86Setup(Kernel::Freedos); }

// The same table under MS-DOS 4.00: BREAK OFF at boot (and ON in a set-up of its own), no
// DOS=HIGH, its own EMM386.SYS for virtual-8086 mode.
class RzkMsdos4 : public RzkFreedos {
public:
    void SetUp() override { vSetUpFor(Kernel::Msdos4); }
};

TEST_F(RzkMsdos4, PlainDos) { vRealModeSetup(Setup::Plain, Kernel::Msdos4); }

TEST_F(RzkMsdos4, XmsDriver) { vRealModeSetup(Setup::Xms, Kernel::Msdos4); }

TEST_F(RzkMsdos4, MemTestOfTheMapWithoutADriver) { vMemTestSetup(Setup::Plain, Kernel::Msdos4); }

TEST_F(RzkMsdos4, MemTestOfTheXmsBlocksOnly) { vMemTestSetup(Setup::Xms, Kernel::Msdos4); }

TEST_F(RzkMsdos4, BreakOn) { vRealModeSetup(Setup::BreakOn, Kernel::Msdos4); }

TEST_F(RzkMsdos4, V86ManagerRefusesEveryCommand) { vV86Setup(Kernel::Msdos4); }

// A prompt of DOS's own ends the boot at once and is the failure, with the screen that
// shows it: here COMMAND.COM's critical error on the write-protected drive (its own
// redirection, which RZ-K never sees), left unanswered.
TEST_F(RzkMsdos4, RigStopsAtADosPrompt)
{
    FdJob job;
    job.eKernel = Kernel::Msdos4;
    job.lines.push_back(Line("/? > B:\\X.TXT"));
    job.lines.push_back(Line("/?"));
    FdResult result = freedos_rig::RunBatch(job, RZK_COM_PATH, RZK_FREEDOS_RIG_COM);
    EXPECT_FALSE(result.blOK);
    EXPECT_NE(result.szError.find("DOS asked the console"), std::string::npos) << result.szError;
    EXPECT_NE(result.szError.find("Abort, Retry, Fail?"), std::string::npos) << result.szError;
    EXPECT_FALSE(result.lines.at(1).blRan);
}

}  // namespace
