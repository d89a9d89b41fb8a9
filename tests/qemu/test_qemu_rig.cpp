// Self-tests of the QEMU rig with PROBE.COM (probe.asm): each run's command tail is
// a list of DOS calls whose results PROBE prints, so a row here is "calls in, what
// DOS answered out". Everything a product test relies on is covered: the command
// tail, standard output and redirection, files kept across runs, keys, memory
// allocation, errorlevels, faults, the timeout.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "qemu_rig.h"

using qemu_rig::QemuJob;
using qemu_rig::QemuResult;
using qemu_rig::QemuRun;

namespace {

// Jobs keep the defaults of QemuJob for all but the program and the runs. Tests that need input
// files, another arena size, KVM or extra QEMU arguments set them on the returned job before they
// pass it to Boot.
QemuJob ProbeJob(std::vector<QemuRun> runs)
{
    QemuJob job;
    job.szProgramPath = RZK_QEMU_PROBE_COM;
    job.runs = std::move(runs);
    return job;
}

// A failed boot is only recorded here with EXPECT, and the result still comes back. Callers must
// therefore ASSERT the number of runs before they index result.runs, or a short result would be
// read past its end.
QemuResult Boot(const QemuJob &job)
{
    QemuResult result = qemu_rig::RunJob(job);
    EXPECT_TRUE(result.blOK) << result.szError;
    EXPECT_EQ(result.runs.size(), job.runs.size());
    return result;
}

// A fatal failure in SetUp keeps the test body from running, so a missing QEMU or PROBE.COM gives
// one clear message per test. The tests at the end that never boot use plain TEST and need
// neither.
class QemuRig : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qemu_rig::szFindQemu().empty()) << "qemu-system-i386 not found on PATH (or $RZK_QEMU)";
        ASSERT_TRUE(std::filesystem::is_regular_file(RZK_QEMU_PROBE_COM)) << RZK_QEMU_PROBE_COM;
    }
};

// What PROBE's T prints for a tail: its length, the bytes, the CR after them.
std::string szEcho(const std::string &szTail)
{
    // Room for the two hex digits, the bar and the terminating zero. The length counts the leading
    // blank: " T" gives "02| T|0D ".
    char sz[8];
    std::snprintf(sz, sizeof sz, "%02zX|", szTail.size());
    return sz + szTail + "|0D ";
}

TEST_F(QemuRig, CommandTailReachesPspLikeCommandCom)
{
    // Each row pairs a run with the tail PROBE must find. Normal runs get a blank put before the
    // text, so the longest row is 1 + 3 + 122 = 126 bytes.
    struct {
        QemuRun run;
        std::string szTail;
    } rows[] = {
        {QemuRun("T"), " T"},
        {QemuRun("T #  two  blanks\t\"q\""), " T #  two  blanks\t\"q\""},
        {QemuRun("T #" + std::string(122, 'x')), " T #" + std::string(122, 'x')},  // 126 bytes
        {QemuRun("T#"), "T#"},
    };
    // A raw tail goes in without the leading blank, which is why this row expects "T#" where the
    // others start with " T".
    rows[3].run.blRawTail = true;
    std::vector<QemuRun> runs;
    for (const auto &row : rows) runs.push_back(row.run);
    QemuResult result = Boot(ProbeJob(runs));
    ASSERT_EQ(result.runs.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(result.runs[i].szStdout, szEcho(rows[i].szTail)) << "run " << i;
}

TEST_F(QemuRig, ProgramStartsAsDosStartsACom)
{
    // SP FFFEh over a 0 word, CS = DS = ES = SS, memory top at the arena end, no
    // environment, INT 20h at PSP:0.
    QemuJob job = ProbeJob({QemuRun("P")});
    QemuResult result = Boot(job);
    ASSERT_EQ(result.runs.size(), 1u);
    EXPECT_EQ(result.runs[0].szStdout, "SP=FFFE W=0000 S=1 T=3000 V=0000 I=CD20 ");
    job.nArenaKB = 164;
    result = Boot(job);
    ASSERT_EQ(result.runs.size(), 1u);
    EXPECT_EQ(result.runs[0].szStdout, "SP=FFFE W=0000 S=1 T=2900 V=0000 I=CD20 ");
}

TEST_F(QemuRig, MzProgramStartsWhereItsHeaderSays)
{
    // MZPROBE.EXE (mzprobe.asm): a three-paragraph header, relocations in both of its
    // segments, SS:SP and CS:IP of its own, 100h paragraphs needed and 200h allowed
    // beyond its 11h-paragraph module. Variants of its header, patched here, ask for
    // more than the arena has or allow all of it; a .COM name does not change a thing.
    std::string szImage;
    {
        std::FILE *f = std::fopen(RZK_QEMU_MZPROBE_EXE, "rb");
        ASSERT_NE(f, nullptr) << RZK_QEMU_MZPROBE_EXE;
        char ac[512];
        size_t n = std::fread(ac, 1, sizeof ac, f);
        std::fclose(f);
        szImage.assign(ac, n);
    }
    ASSERT_EQ(szImage.substr(0, 2), "MZ");
    auto patched = [&szImage](size_t at, uint16_t wValue) {
        std::string s = szImage;
        s[at] = char(wValue & 0xFF);
        s[at + 1] = char(wValue >> 8);
        return s;
    };
    const std::string szRun = "C=0010 S=0020 P=0200 R=0020 0015 ";
    struct {
        const char *szName;
        std::string image;
        std::string szStdout, szLoadError;
    } rows[] = {
        {"MZPROBE.EXE", szImage, szRun + "T=0221 D=44 A=0222 ", ""},
        {"MZPROBE.COM", szImage, szRun + "T=0221 D=44 A=0222 ", ""},
        {"ALL.EXE", patched(0x0C, 0xFFFF), szRun + "T=1FFF D=44 F=0000 ", ""},  // the arena ends at 3000h
        {"HUGE.EXE", patched(0x0A, 0x3000), "", "program larger than the memory it may have"},
        {"SHORT.EXE", patched(0x04, 0x0010), szRun + "T=0221 D=44 A=0222 ", ""},  // loads what the file has
    };
    QemuJob job = ProbeJob({});
    for (const auto &row : rows) {
        job.inputFiles[row.szName] = row.image;
        job.runs.emplace_back("");
        job.runs.back().szProgram = row.szName;
    }
    QemuResult result = Boot(job);
    ASSERT_EQ(result.runs.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const auto &run = result.runs[i];
        EXPECT_EQ(run.szStdout, rows[i].szStdout) << rows[i].szName;
        EXPECT_EQ(run.szLoadError, rows[i].szLoadError) << rows[i].szName;
        EXPECT_EQ(run.nErrorLevel, rows[i].szLoadError.empty() ? 0 : -1) << rows[i].szName;
        EXPECT_TRUE(run.changedVectors.empty()) << rows[i].szName;
    }
}

TEST_F(QemuRig, ConsoleOutputReachesStdoutScreenAndCursor)
{
    // Runs of one boot share the screen, so only this run, which asks for a CLS, starts at the top
    // left again.
    QemuRun cls("W:third");
    cls.blClsBefore = true;
    QemuResult result = Boot(ProbeJob({QemuRun("W:ab N 9:cd 2:ef e:err"), QemuRun("W:next"), cls}));
    ASSERT_EQ(result.runs.size(), 3u);
    const auto &first = result.runs[0];
    // PROBE writes a blank to standard output after each call, the one that wrote to handle 2
    // included. That leaves two blanks at the end here, while the screen shows "err" between them.
    EXPECT_EQ(first.szStdout, "ab \r\n cd ef  ");  // handle 2's text is not standard output
    EXPECT_EQ(first.szStderr, "err");
    EXPECT_EQ(first.Text(1, 3, 1), "ab ");
    EXPECT_EQ(first.Text(1, 11, 2), " cd ef err ");
    EXPECT_EQ(first.Attr(2, 2), 0x07);
    // Columns count from 1: the 11 characters on row 2 leave the cursor in column 12.
    EXPECT_EQ(first.nCursorX, 12);
    EXPECT_EQ(first.nCursorY, 2);
    // The next run writes on where the last one left the screen; a CLS clears it.
    EXPECT_EQ(result.runs[1].Text(1, 16, 2), " cd ef err next ");
    EXPECT_EQ(result.runs[2].Row(1), "third " + std::string(74, ' '));
    EXPECT_EQ(result.runs[2].Text(1, 6, 2), "      ");
    EXPECT_EQ(result.runs[2].nCursorX, 7);
    EXPECT_EQ(result.runs[2].nCursorY, 1);
}

TEST_F(QemuRig, RedirectionSendsHandle1ToAFileAndIoctlTellsFileFromDevice)
{
    // Only handle 1 is redirected, so in the first run I:1 reports a file and I:0 still the
    // device. The two spellings of the file name must meet in one file, or the append would start
    // a second one.
    QemuRun toFile("I:1 I:0 W:x"), append("W:more"), console("I:1 I:2");
    toFile.szRedirect = "out.txt";
    append.szRedirect = "OUT.TXT";
    append.blAppend = true;
    QemuResult result = Boot(ProbeJob({toFile, append, console}));
    ASSERT_EQ(result.runs.size(), 3u);
    EXPECT_EQ(result.runs[0].szStdout, "");
    EXPECT_EQ(result.runs[0].Row(1), std::string(80, ' '));
    EXPECT_EQ(result.files["OUT.TXT"], "F0002 D80D3 x more ");
    EXPECT_EQ(result.runs[2].szStdout, "D80D3 D80D3 ");
}

TEST_F(QemuRig, FilesKeepTheirBytesAcrossRunsOfOneBoot)
{
    // The rows run in order within one boot and build on each other: NEW.TXT is created, then
    // extended, then reopened for reading, where a write fails with error 5. Moving a row changes
    // what later rows find.
    struct {
        const char *szCalls, *szOut;
    } rows[] = {
        {"r:in.txt R:100 R:100", "h=05 hello  "},  // at the end, a read gives 0 bytes
        {"C:new.txt F:abc S:1 F:Z E K", "h=05 w=0003 p=00000001 w=0001 p=00000003 k "},
        {"O:C:\\DIR\\NEW.TXT S:5 F:q K", "h=05 p=00000005 w=0001 k "},  // a gap reads as zeros
        {"r:NEW.TXT F:x K C:GONE.TMP K D:gone.tmp r:GONE.TMP", "h=05 E=0005 k h=05 k d E=0002 "},
        {"C:CUT.DAT F:abcdef S:2 F:_ S:3 F: K", "h=05 w=0006 p=00000002 w=0001 p=00000003 w=0000 k "},
        {"O:CUT.DAT S:5 F: K D:in.txt K", "h=05 p=00000005 w=0000 k d E=0006 "},  // 0 bytes: cut, extend
        {"O:BAD*.TXT r:MISSING.TXT C: S:0", "E=0002 E=0002 E=0003 E=0006 "},
    };
    std::vector<QemuRun> runs;
    for (const auto &row : rows) runs.emplace_back(row.szCalls);
    QemuJob job = ProbeJob(runs);
    job.inputFiles["In.Txt"] = "hello";
    // NEW.TXT: "abc" becomes "aZc" by the write at 1, and the q at 5 leaves zeros at 3 and 4.
    // CUT.DAT: "ab def" is cut at 3 by a write of 0 bytes, then extended to 5 by another. IN.TXT
    // and GONE.TMP were deleted, so neither may appear.
    std::map<std::string, std::string> expected = {{"NEW.TXT", std::string("aZc\0\0q", 6)},
                                                   {"CUT.DAT", std::string("ab \0\0", 5)}};
    // Both ways of bringing files back to the host must give the same map. Each pass is a new boot
    // that starts again from inputFiles, so the first pass leaves nothing for the second.
    for (bool blSerial : {false, true}) {
        job.blFilesOverSerial = blSerial;
        QemuResult result = Boot(job);
        ASSERT_EQ(result.runs.size(), std::size(rows));
        for (size_t i = 0; i < std::size(rows); ++i)
            EXPECT_EQ(result.runs[i].szStdout, rows[i].szOut) << rows[i].szCalls;
        EXPECT_EQ(result.files, expected) << (blSerial ? "over the serial port" : "through the disk");
    }
}

TEST_F(QemuRig, BigFilesFitAndAFullFileSystemWritesFewerBytes)
{
    // 64 KB of binary dump and 288 KB of dump text in the default layout.
    QemuResult result = Boot(ProbeJob({QemuRun("C:DD.BIN B:10000 K C:DUMP.TXT B:48000 K")}));
    ASSERT_EQ(result.runs.size(), 1u);
    EXPECT_EQ(result.runs[0].szStdout, "h=05 w=00010000 k h=05 w=00048000 k ");
    EXPECT_EQ(result.files["DD.BIN"], std::string(0x10000, '\0'));
    EXPECT_EQ(result.files["DUMP.TXT"].size(), 0x48000u);

    // The smallest file system (the arena grown to its limit) holds 8 blocks, three
    // of them PROBE.COM's.
    QemuJob small = ProbeJob({QemuRun("C:A.BIN B:2000 B:10 K"), QemuRun("C:B.BIN F:x D:A.BIN C:C.BIN F:yz")});
    small.nArenaKB = 596;
    result = Boot(small);
    ASSERT_EQ(result.runs.size(), 2u);
    // PROBE.COM's size is rounded up to whole 512-byte blocks, as files occupy them. With 8 blocks
    // and three taken, 5 * 512 = 2560 bytes remain, so the request for 2000h bytes writes A00h and
    // the next one 0.
    size_t nRoom = result.nFileSystemKB * 1024 - (std::filesystem::file_size(RZK_QEMU_PROBE_COM) + 511) / 512 * 512;
    char szWritten[16];
    std::snprintf(szWritten, sizeof szWritten, "%08zX", nRoom);
    EXPECT_EQ(result.runs[0].szStdout, std::string("h=05 w=") + szWritten + " w=00000000 k ");
    // A write to a full file system succeeds with 0 bytes instead of failing. B.BIN is still open
    // at handle 5, so C.BIN gets 6.
    EXPECT_EQ(result.runs[1].szStdout, "h=05 w=0000 d h=06 w=0002 ");  // room again after the delete
    EXPECT_EQ(result.files["C.BIN"], "yz");
}

TEST_F(QemuRig, MemoryArenaAllocatesResizesAndFrees)
{
    // The program owns all memory until it shrinks; then first fit from the freed
    // rest, a failed call reports the largest block.
    QemuResult result = Boot(ProbeJob({
        QemuRun("A:1 M:1000 A:100 A:100 L A:100 A:F000 M:F000 M:800 A:700"),
        QemuRun("M:1000 A:100"),  // a new run gets a fresh arena
    }));
    ASSERT_EQ(result.runs.size(), 2u);
    EXPECT_EQ(result.runs[0].szStdout, "E=0008 B=0000 m a=2002 a=2103 f a=2103 E=0008 B=0DFC E=0008 B=1000 m a=1802 ");
    EXPECT_EQ(result.runs[1].szStdout, "m a=2002 ");
    // The arena record: the most held at once (the program's 1000h paragraphs and two of
    // 100h, each with its control block), the highest end, the calls that succeeded.
    EXPECT_EQ(result.runs[0].nArenaPeakParas, 0x1203u);
    EXPECT_EQ(result.runs[0].nArenaTopParas, 0x1203u);
    EXPECT_EQ(result.runs[0].nArenaCalls, 7u);
    EXPECT_EQ(result.runs[0].nArenaLargestParas, 0x700u);
    EXPECT_EQ(result.runs[1].nArenaPeakParas, 0x1102u);
    EXPECT_EQ(result.runs[1].nArenaCalls, 2u);
}

TEST_F(QemuRig, ErrorlevelOfEachRun)
{
    // Levels are given to PROBE in hex, so X:2A is 42. In the row with X:1 the calls after it must
    // not run, or the level would be 0 or 5.
    struct {
        const char *szCalls;
        int nLevel;
    } rows[] = {{"X:0", 0},
                {"X:FF", 255},
                {"X:2A", 42},
                {"X:1 Q:0 X:5", 1},
                {"Q:0 X:5", 0} /* INT 21h 00h */,
                {"q X:5", 0} /* RET to INT 20h */,
                {"W:x", 0}};
    std::vector<QemuRun> runs;
    for (const auto &row : rows) runs.emplace_back(row.szCalls);
    QemuResult result = Boot(ProbeJob(runs));
    ASSERT_EQ(result.runs.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_TRUE(result.runs[i].blStarted);
        EXPECT_EQ(result.runs[i].nErrorLevel, rows[i].nLevel) << rows[i].szCalls;
    }
}

TEST_F(QemuRig, KeysPreloadedAndScheduled)
{
    // H prints 0 when no key waits, so the last H of each run shows that Y took the keys and none
    // were left or doubled. In the second run the first H shows that F1 had not come yet.
    QemuRun now("Y Y H"), later("H Y H");
    now.keysNow = qemu_rig::Keys("a\x1B");
    later.keysLater = {{5, {qemu_rig::KEY_F1}}};
    // More keys than the BIOS buffer holds (15): the rest follow as it empties.
    std::string szCalls;
    // One Y for each of the 20 keys below; a Y too many would wait for a key that never comes.
    for (int i = 0; i < 20; ++i) szCalls += "Y ";
    QemuRun many(szCalls);
    many.keysNow = qemu_rig::Keys("abcdefghijklmnopqrst");
    QemuResult result = Boot(ProbeJob({now, later, many}));
    ASSERT_EQ(result.runs.size(), 3u);
    // Each key is the BIOS word, scan code in the high byte and character in the low: 1E61 is "a",
    // 011B is Esc. F1 has no character, hence 3B00.
    EXPECT_EQ(result.runs[0].szStdout, "k=1E61 k=011B 0 ");
    EXPECT_EQ(result.runs[1].szStdout, "0 k=3B00 0 ");  // not there at the start
    EXPECT_GE(result.runs[1].dwTicks, 5u);
    std::string szExpected;
    for (uint16_t k : many.keysNow) {
        char sz[16];
        std::snprintf(sz, sizeof sz, "k=%04X ", k);
        szExpected += sz;
    }
    EXPECT_EQ(result.runs[2].szStdout, szExpected);
}

TEST_F(QemuRig, DosServicesAnswerAndUnknownOnesAreReported)
{
    QemuRun keyWaiting("Q:0B");
    keyWaiting.keysNow = {qemu_rig::KEY_ENTER};
    QemuJob job = ProbeJob({QemuRun("V t Q:57 Q:0E Q:19 Q:0B"), QemuRun("t"), keyWaiting});
    QemuResult result = Boot(job);
    ASSERT_EQ(result.runs.size(), 3u);
    // Services that are not provided set carry and return 1 in AX. Function 19h gives drive 2,
    // which is C, and 0Bh gives 00 with no key waiting, against FF in the third run.
    EXPECT_EQ(result.runs[0].szStdout, "v=0005 07EA-0C-14/00/0A:00:00.00 c=1,0001 c=1,0001 c=0,1902 c=0,0B00 ");
    EXPECT_EQ(result.runs[2].szStdout, "c=0,0BFF ");
    // Calls are recorded as AX, with the function number in the high byte, in the order made.
    // Answered functions must stay out of the list.
    EXPECT_EQ(result.runs[0].unknownCalls, (std::vector<uint16_t>{0x5700, 0x0E00}));
    EXPECT_TRUE(result.runs[1].unknownCalls.empty());

    // PROBE prints the clock in hex: 23:59:58 comes out as 17:3B:3A. A leap day also tests the
    // weekday, which counts from 0 for Sunday.
    job.nYear = 2024, job.nMonth = 2, job.nDay = 29, job.nHour = 23, job.nMinute = 59, job.nSecond = 58;
    result = Boot(job);
    ASSERT_EQ(result.runs.size(), 3u);
    EXPECT_EQ(result.runs[1].szStdout, "07E8-02-1D/04/17:3B:3A.00 ");  // a Thursday
}

TEST_F(QemuRig, ClockRunsWithTheTimerTicksWhenAsked)
{
    // 91 ticks are 5 s; instruction counting without sleep lets them pass at once.
    QemuRun wait("Y t");
    // Y blocks until this key arrives at tick 91, and only then does t read the clock, so the time
    // printed is the time the ticks have moved it.
    wait.keysLater = {{91, {qemu_rig::KEY_ENTER}}};
    QemuJob job = ProbeJob({wait});
    job.blClockTicks = true;
    job.extraArgs = {"-icount", "shift=0,sleep=off"};
    QemuResult result = Boot(job);
    ASSERT_EQ(result.runs.size(), 1u);
    const std::string &out = result.runs[0].szStdout;
    // These 27 characters reach up to the seconds. Checking them first also stops the test before
    // the substr below could throw on short output.
    ASSERT_EQ(out.substr(0, 27), "k=1C0D 07EA-0C-14/00/0A:00:");
    int nSeconds = std::stoi(out.substr(27, 2), nullptr, 16);
    EXPECT_TRUE(nSeconds == 4 || nSeconds == 5) << out;  // 4.99 s, or a tick more from the boot
}

TEST_F(QemuRig, FaultsAndLeftoverVectorsAreReportedAndTheNextRunStillWorks)
{
    // Faults, a missing program and changed vectors are results of a run, not of the boot, so Boot
    // still expects blOK. The last run proves that the rig recovered from all of them.
    QemuRun missing("W:x");
    missing.szProgram = "NOPE.COM";
    QemuResult result = Boot(ProbeJob({QemuRun("W:a Z"), QemuRun("U"), QemuRun("v:60 v:61"), missing, QemuRun("W:b")}));
    ASSERT_EQ(result.runs.size(), 5u);
    struct {
        int nVector;
        const char *szName;
    } faults[] = {{0x00, "divide error"}, {0x06, "invalid opcode"}};
    for (size_t i = 0; i < 2; ++i) {
        const auto &r = result.runs[i];
        // A run ended by a fault has no errorlevel of its own; -1 cannot be mistaken for a real
        // one, which lies between 0 and 255.
        EXPECT_EQ(r.nErrorLevel, -1);
        EXPECT_EQ(r.nFaultVector, faults[i].nVector);
        EXPECT_EQ(r.wFaultCS, 0x1001);
        EXPECT_NE(r.szFault.find(faults[i].szName), std::string::npos) << r.szFault;
    }
    EXPECT_EQ(result.runs[0].szStdout, "a ");
    EXPECT_EQ(result.runs[2].changedVectors, (std::vector<int>{0x60, 0x61}));
    EXPECT_FALSE(result.runs[3].blStarted);
    EXPECT_EQ(result.runs[3].szLoadError, "program file not found");
    EXPECT_EQ(result.runs[4].szStdout, "b ");
    // An empty list here means the vectors changed by the third run were put back, and are not
    // charged to a later one.
    EXPECT_TRUE(result.runs[4].changedVectors.empty());
}

TEST_F(QemuRig, AHangIsKilledAtTheTimeLimitWithWhatCameBefore)
{
    // RunJob is called directly because Boot would report the expected timeout as a failure. J
    // never returns, so only the text written before it can be checked.
    QemuJob job = ProbeJob({QemuRun("W:before J")});
    job.nTimeoutSeconds = 2;
    QemuResult result = qemu_rig::RunJob(job);
    EXPECT_FALSE(result.blOK);
    EXPECT_TRUE(result.blTimedOut);
    ASSERT_EQ(result.runs.size(), 1u);
    EXPECT_FALSE(result.runs[0].blEnded);
    EXPECT_EQ(result.runs[0].szStdout, "before ");
}

TEST_F(QemuRig, Q35MachineBootsFromItsAhciDisk)
{
    QemuJob job = ProbeJob({QemuRun("W:ok r:IN.TXT R:10")});
    job.szMachine = "q35";
    job.nMemoryMB = 512;
    job.inputFiles["IN.TXT"] = "q35";
    QemuResult result = Boot(job);
    ASSERT_EQ(result.runs.size(), 1u);
    EXPECT_EQ(result.runs[0].szStdout, "ok h=05 q35 ");
}

TEST_F(QemuRig, InstructionCountingMakesTheTimeStampCounterRepeatable)
{
    QemuJob job = ProbeJob({QemuRun("W:abc"), QemuRun("W:abc")});
    job.extraArgs = {"-icount", "shift=0,sleep=off"};
    QemuResult result = Boot(job);
    ASSERT_EQ(result.runs.size(), 2u);
    // The difference has a meaning only when the counter was read on both sides, so its validity
    // is asserted first.
    ASSERT_TRUE(result.runs[0].blTscValid);
    EXPECT_GT(result.runs[0].qwTscDelta, 0u);
    EXPECT_EQ(result.runs[0].qwTscDelta, result.runs[1].qwTscDelta);
}

TEST_F(QemuRig, KvmCatchesGeneralProtectionWhereTheProcessorChecksLimits)
{
    // Software emulation does not check real-mode segment limits; the processor does.
    if (!qemu_rig::blKvmUsable()) GTEST_SKIP() << "/dev/kvm not usable";
    // The second run shows that the rig can go on after the processor's own exception 0Dh, not
    // just after emulated ones.
    QemuJob job = ProbeJob({QemuRun("G"), QemuRun("W:after")});
    job.blKvm = true;
    job.nTimeoutSeconds = 120;
    QemuResult result = Boot(job);
    ASSERT_EQ(result.runs.size(), 2u);
    EXPECT_EQ(result.runs[0].nFaultVector, 0x0D);
    EXPECT_EQ(result.runs[1].szStdout, "after ");
}

TEST_F(QemuRig, RunCommandShowsOutputScreenCursorAndExitsWithTheErrorlevel)
{
    struct {
        const char *szArgs;
        std::string szStdout;
        int nLevel;
    } rows[] = {
        {"W:x X:3", "x ", 3}, {"T '#' 'a b' ''", szEcho(" T # \"a b\" \"\""), 0},  // quoted where the shell split
    };
    // The command passes through a shell, which strips the single quotes. The run tool has to
    // quote the argument with a blank and the empty one again, so that PROBE sees them as \"a b\"
    // and \"\" in its tail.
    for (const auto &row : rows) {
        std::string szCommand =
            std::string(RZK_QEMU_RUN) + " --program " + RZK_QEMU_PROBE_COM + " -- " + row.szArgs + " 2>&1";
        FILE *pipe = popen(szCommand.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buf[4096];
        // The pipe is read to its end before pclose, so that the command can finish writing and
        // its whole output is compared.
        for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
        int nStatus = pclose(pipe);
        const std::string szRule = "+" + std::string(80, '-') + "+\n";
        // Trailing blanks are not shown on a screen row, so the last blank of the output is cut
        // here and the empty rows are a lone bar. This works for output that fits on row 1, as
        // does the cursor column, one past the text.
        std::string szScreen = szRule + "|" + row.szStdout.substr(0, row.szStdout.size() - 1) + "\n";
        for (int y = 2; y <= 25; ++y) szScreen += "|\n";
        szScreen += szRule;
        EXPECT_EQ(out, row.szStdout + "\n" + szScreen + "cursor x=" + std::to_string(row.szStdout.size() + 1) +
                           " y=1\nerrorlevel " + std::to_string(row.nLevel) + "\n");
        EXPECT_TRUE(WIFEXITED(nStatus));
        EXPECT_EQ(WEXITSTATUS(nStatus), row.nLevel) << row.szArgs;
    }
}

TEST(QemuImage, JobsThatCannotBeLaidOutAreRefusedWithAReason)
{
    // BuildImage refuses each job before any boot, with an empty image and a reason. The 126
    // characters of the first row become 127 with the leading blank, one over the limit.
    struct {
        const char *szWhat;
        QemuJob job;
        const char *szReason;
    } rows[] = {
        {"tail", ProbeJob({QemuRun(std::string(126, 'x'))}), "126 bytes"},
        {"name", ProbeJob({QemuRun("x")}), "8.3"},
        {"redirect", ProbeJob({QemuRun("x")}), "8.3"},
        {"fit", ProbeJob({QemuRun("x")}), "holds"},
        {"program", QemuJob{}, "no program"},
    };
    rows[1].job.inputFiles["TOOLONGNAME.TXT"] = "";
    rows[2].job.runs[0].szRedirect = "A.B.C";
    rows[3].job.nArenaKB = 596;
    // With the arena at this size the file system has 8 blocks of 512 bytes, 4096 in all, so 5000
    // bytes cannot fit even without the program.
    rows[3].job.inputFiles["BIG.BIN"] = std::string(5000, 'b');
    // The job gets a run so that the missing program is what it is refused for.
    rows[4].job.runs = {QemuRun("x")};
    for (const auto &row : rows) {
        std::string szError;
        EXPECT_TRUE(qemu_rig::BuildImage(row.job, &szError).empty()) << row.szWhat;
        EXPECT_NE(szError.find(row.szReason), std::string::npos) << row.szWhat << ": " << szError;
    }
}

TEST(QemuScreen, Cp437BecomesUtf8)
{
    // The row with a zero byte needs its explicit length, since a plain literal would end there.
    // Byte 0 shows as a blank and 1 as a smiling face, as on the text screen, not as control
    // characters.
    struct {
        std::string cp437, utf8;
    } rows[] = {
        {"A z~", "A z~"},
        {std::string("\0\x01", 2), " \u263A"},
        {"\x7F\x80\xB3\xC1\xDB\xE1\xFF", "\u2302\u00C7\u2502\u2534\u2588\u00DF\u00A0"},
    };
    for (const auto &row : rows) EXPECT_EQ(qemu_rig::szCp437ToUtf8(row.cp437), row.utf8);
}

}  // namespace
