// RZ-K.COM on QEMU under hostile command tails: full-length tails, unbalanced quotes,
// empty arguments, every command cut after each of its values, values far out of
// range. Every run must end through DOS with errorlevel 0 or 255: no processor fault,
// no hang (the rig times the boot out), no DOS call the stand-in lacks. Only tails that
// end quickly are here: a fill or copy of 4 GB would run for minutes by design.
#include <string>
#include <vector>

#include "rzk_qemu.h"

class RzkQemuHostile : public RzkQemuTest {
public:
    using RzkQemuTest::Boot;
};

namespace {

using qemu_rig::QemuResult;
using qemu_rig::QemuRun;

// Each command with a full, harmless list of values; the cases cut it after each one.
const char *const kFullCommands[] = {
    "/A 200000",
    "/S 2048 0",
    "/CPS 5",
    "/CWS 2400 2",
    "/CM 1 2048",
    "/CS 1 2400 2",
    "/RBit 200000 61",
    "/WBit 200000 61",
    "/RB 200000",
    "/WB 200000 5A",
    "/RW 200000",
    "/WW 200001 ABCD",
    "/RD 200000",
    "/WD 200003 12345678",
    "/FB 200000 55 10",
    "/FW 200000 1234 10",
    "/FD 200000 12345678 10",
    "/B 200000 300000 10",
    "/C 200000 300000 10",
    "/CPB 200000 55 10",
    "/CPW 200000 5555 10",
    "/CPD 200000 55555555 10",
    "/D 200000",
    "/DD 200000 20001F",
    "/RF HOSTILE.TXT",
    "/T 200000 2000FF abc 3",
};

std::vector<std::string> Prefixes()
{
    std::vector<std::string> tails;
    for (const char *szFull : kFullCommands) {
        const std::string s = szFull;
        for (size_t at = s.find(' '); at != std::string::npos; at = s.find(' ', at + 1))
            tails.push_back(s.substr(0, at));
        tails.push_back(s);
    }
    return tails;
}

// Tails given byte for byte (the PSP's tail without the leading blank COMMAND.COM adds).
const std::vector<std::string> kRawTails = {
    "",
    " ",
    "\t\t \t",
    "\"",
    "\"\"\"",
    "\"/RB 200000",
    "/RB \"200000",
    "/WB \"200000 5A",
    "/RB\"\"200000",
    "/WB 200000 \"\"",
    "/RB \"\" \"\"",
    "/DD \"\" \"\"",
    "/RF \"\"",
    "/RF \"",
    "/T 200000 2000FF \"\"",
    "/T \"\" \"\" \"\"",
    "/S \"\" \"\"",
    "-t \"\" /S",
    "-s \"\" \"\" /S",
    "-bin \"\" /DD 200000 200001",
    "/CPS \"\"",
    "\t/RB\t200000\t",
    "/RB \x01\xFF\x7F",
    "/RB " + std::string(122, 'F'),
    "/T 200000 2000FF " + std::string(109, 'x'),
    "-bin " + std::string(100, 'N') + " /DD 200000 200001",
    "/RF " + std::string(122, 'R'),
    std::string(63, '"') + std::string(63, ' '),
    [] {
        std::string s;
        while (s.size() + 4 <= 126) s += "-nl ";
        return s;
    }(),
    [] {
        std::string s;
        while (s.size() + 3 <= 126) s += "\"\" ";
        return s;
    }(),
};

const std::vector<std::string> kOutOfRange = {
    "/RB FFFFFFFF",
    "/RW FFFFFFFF",
    "/RD FFFFFFFD",
    "/RB 123456789ABCDEF",
    "/RB -1",
    "/RB GG",
    "/WB 200000 FFFFFFFFFF",
    "/WW 200000 FFFFFFFF",
    "/RB 200000 -Mask FFFFFFFFFF -cd FFFFFFFFFFFF",
    "/RBit 200000 FFFFFFFF",
    "/WBit 200000 FFFFFFFF",
    "/S 4294967295 4294967295",
    "/S 99999999999999999999 1",
    "-s 4294967295 0 /S",
    "-s -1 -1 /S",
    "-t 4294967295 /S",
    "-t -1 /S",
    "/CM 65536 65536",
    "/CM 4294967295 4294967295",
    "/CS 0 0 4294967295",
    "/CWS 2400 99999",
    "-t 4 /CS 1 1 99",
    "-t 4 /CWS 0 -5",
    "/CPS 1e40",
    "/CPS -5",
    "/CPS nan",
    "/CPS inf",
    "/C 400000 500000 FFFFFFFF",  // the first bytes differ: ends at once
    "/CPB 400000 77 FFFFFFFF",
    "/CPW 400000 7777 FFFFFFFF",
    "/CPD 400000 77777777 FFFFFFFF",
    "/B 200000 200001 0",
    "/FB 200000 55 0",
    "/DD FFFFFFF0 FFFFFFFF",
    "/DD FFFFFFFF FFFFFFFF",
    "/DD FFFFFFFF 0",
    "/D FFFFFFFF",
    "/T FFFFFFF0 FFFFFFFF abc",
    "/T FFFFFFFF FFFFFFFF a",
    "/T 200000 2000FF abc 99999999",
    "/T 200000 2000FF abc -99999",
    "/T 200000 2000FF ZZ -h",
    "/T 200000 2000FF 0 -h",
    "/A FFFFFFFC",
    "/A 200000 /A 200000 /A 200000",
    "-nd -nd -nd /RB 200000",
    "/RB 200000 -Mask",
    "/RB 200000 -cd",
    "/S -t",
    "/S -s",
    "/S -s 1",
    "/DD 200000 200001 -bin",
    "-erv 3",
    "/RB 200000 ?",
    "? /RB 200000",
};

// Each run gets a blank and an Esc, so an aging test stops at once, a search stops
// and a page dump shows one more page and ends.
QemuRun HostileRun(const std::string &szTail, bool blRaw)
{
    QemuRun run(szTail);
    run.blRawTail = blRaw;
    run.keysNow = {qemu_rig::KEY_SPACE, qemu_rig::KEY_ESC};
    return run;
}

void vBootAndExpectNormalEnds(std::vector<QemuRun> runs)
{
    qemu_rig::QemuJob job;
    job.szProgramPath = RZK_COM_PATH;
    // a restore file and ranges whose first bytes differ, for the compares above
    job.inputFiles["HOSTILE.TXT"] = "  200000:  01 02 03 -04\r\nRCode=0\r\n";
    job.runs = {QemuRun("/WB 400000 01"), QemuRun("/WB 500000 02")};
    job.runs.insert(job.runs.end(), runs.begin(), runs.end());
    job.nTimeoutSeconds = 60;
    QemuResult result = RzkQemuHostile::Boot(job);
    for (size_t i = 0; i < result.runs.size(); ++i) {
        const qemu_rig::QemuRunResult &run = result.runs[i];
        const std::string szTail = job.runs[i].szArgs;
        EXPECT_TRUE(run.blStarted && run.blEnded) << "[" << szTail << "] " << run.szLoadError;
        EXPECT_TRUE(run.nErrorLevel == 0 || run.nErrorLevel == 255)
            << "[" << szTail << "] errorlevel " << run.nErrorLevel << " " << run.szFault;
        EXPECT_TRUE(run.changedVectors.empty()) << "[" << szTail << "] left interrupt vectors changed";
    }
    if (!result.blOK && result.runs.size() < job.runs.size())
        ADD_FAILURE() << "no end after [" << job.runs[result.runs.size()].szArgs << "]";
}

}  // namespace

// The prefixes in two boots, so that they can run side by side.
class RzkQemuHostilePrefixes : public RzkQemuHostile, public ::testing::WithParamInterface<int> {};

TEST_P(RzkQemuHostilePrefixes, EveryCommandCutAfterEachOfItsValuesEndsNormally)
{
    const std::vector<std::string> tails = Prefixes();
    const size_t nHalf = tails.size() / 2;
    std::vector<QemuRun> runs;
    for (size_t i = GetParam() ? nHalf : 0; i < (GetParam() ? tails.size() : nHalf); ++i)
        runs.push_back(HostileRun(tails[i], false));
    vBootAndExpectNormalEnds(runs);
}

INSTANTIATE_TEST_SUITE_P(Half, RzkQemuHostilePrefixes, ::testing::Values(0, 1));

TEST_F(RzkQemuHostile, QuotesEmptyArgumentsAndFullLengthTailsEndNormally)
{
    std::vector<QemuRun> runs;
    for (const std::string &szTail : kRawTails) {
        ASSERT_LE(szTail.size(), 126u);
        runs.push_back(HostileRun(szTail, true));
    }
    vBootAndExpectNormalEnds(runs);
}

TEST_F(RzkQemuHostile, ValuesFarOutOfRangeEndNormally)
{
    std::vector<QemuRun> runs;
    for (const std::string &szTail : kOutOfRange) runs.push_back(HostileRun(szTail, false));
    vBootAndExpectNormalEnds(runs);
}
