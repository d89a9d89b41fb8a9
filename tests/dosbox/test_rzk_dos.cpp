// RZ-K.COM on real DOS: the errorlevel a batch file sees, a dump redirected to a file
// and restored from it byte for byte, the binary dump file and the aging log in the
// current directory, each round in one boot.
#include <string>
#include <vector>

#include "rzk_dosbox.h"

namespace {

TEST_F(RzkDosBoxTest, UsageEndsWithErrorlevel255)
{
    dosbox_rig::DosBatchResult result = Run(RzkBatch({"", "-nl ?", "/RBX 1000"}));
    ASSERT_EQ(result.lines.size(), 3u);
    for (const auto &line : result.lines) EXPECT_EQ(line.nErrorLevel, 255);
}

// The dump's text layout is the restore command's input: a range dumped, changed and
// restored comes back exactly, and the bytes around it are untouched.
TEST_F(RzkDosBoxTest, DumpChangeRestoreRoundTrip)
{
    dosbox_rig::DosBatch batch = RzkBatch({
        "/FB 300000 11 20",  // 300000-30001F: 11
        "/FB 300003 A5 F",   // 300003-300011: A5, the range to keep
    });
    batch.lines.emplace_back("RZ-K.COM -nl /DD 300003 300011 -bin DUMP.BIN > DUMP.TXT");
    for (const char *args : {"/FB 300000 EE 20",   // change everything
                             "/RF DUMP.TXT",       // put the range back
                             "/CPB 300003 A5 F",   // the range holds A5 again
                             "/CPB 300000 EE 3",   // the bytes before it were not written
                             "/CPB 300012 EE E"})  // nor the bytes after it
        batch.lines.emplace_back(std::string("RZ-K.COM ") + args);
    dosbox_rig::DosBatchResult result = Run(batch);
    ASSERT_EQ(result.lines.size(), 8u);
    EXPECT_NE(result.lines[4].szStdout.find("Write File Data To Memory OK."), std::string::npos)
        << result.lines[4].szStdout;
    EXPECT_EQ(result.lines[4].nErrorLevel, 0);
    EXPECT_EQ(result.lines[5].nErrorLevel, 0) << result.lines[5].szStdout;
    EXPECT_EQ(result.lines[6].nErrorLevel, 0) << result.lines[6].szStdout;
    EXPECT_EQ(result.lines[7].nErrorLevel, 0) << result.lines[7].szStdout;

    ASSERT_EQ(result.files.count("DUMP.TXT"), 1u);
    const std::string &text = result.files["DUMP.TXT"];
    // two lines of 77 characters, CR LF ended, the "-" after the eighth byte's space
    std::string first = "  300000:  " + std::string(9, ' ');
    for (int i = 0; i < 5; i++) first += "A5 ";
    first += "-";
    for (int i = 0; i < 8; i++) first += "A5 ";
    first += std::string(1 + 16, ' ') + "\r\n";  // the gap, and A5 is no text character
    std::string second =
        "  300010:  A5 A5 " + std::string(6 * 3, ' ') + "-" + std::string(8 * 3 + 1 + 16, ' ') + "\r\n";
    EXPECT_EQ(first.size(), 77u + 2);
    EXPECT_EQ(text, first + second);
    ASSERT_EQ(result.files.count("DUMP.BIN"), 1u);
    EXPECT_EQ(result.files["DUMP.BIN"], std::string(15, '\xA5'));
}

// The BIOS ROM keeps its bytes: every byte that reads back differently is reported (each
// address gets 5A and then A5, so at least one of the two differs from what it holds),
// the restore goes on after a difference, and the run fails.
TEST_F(RzkDosBoxTest, RestoreIntoRomReportsEveryByte)
{
    dosbox_rig::DosBatch batch = RzkBatch({"/RW F0000"});
    batch.inputFiles["ROM.TXT"] = "   F0000:  5A 5A                   -                                         \r\n"
                                  "   F0000:  A5 A5                   -                                         \r\n";
    batch.lines.emplace_back("RZ-K.COM /RF ROM.TXT");
    batch.lines.emplace_back("RZ-K.COM /RW F0000");
    dosbox_rig::DosBatchResult result = Run(batch);
    ASSERT_EQ(result.lines.size(), 3u);
    EXPECT_EQ(result.lines[1].nErrorLevel, 255);
    const std::string &out = result.lines[1].szStdout;
    EXPECT_NE(out.find("Memory Address=F0000 ,data="), std::string::npos) << out;
    EXPECT_NE(out.find("Memory Address=F0001 ,data="), std::string::npos) << out;
    EXPECT_NE(out.find(" != File ROM.TXT ,data="), std::string::npos) << out;
    EXPECT_EQ(out.find("Write File Data To Memory OK."), std::string::npos) << out;
    EXPECT_EQ(result.lines[2].szStdout, result.lines[0].szStdout);
}

// A restore that wrote nothing checked nothing: a file without dump lines (a line not
// in the dump's columns, a byte order mark before the first line, the end mark first)
// ends with 255, a dump line in the same batch with 0.
TEST_F(RzkDosBoxTest, RestoreOfAFileWithoutDumpLinesFails)
{
    const std::string szLine = "  300000:  11 22 33 44 55 66 77 88 -99 AA BB CC DD EE FF 10  ................\r\n";
    dosbox_rig::DosBatch batch = RzkBatch({"/RF NODUMP.TXT", "/RF BOM.TXT", "/RF RCODE.TXT", "/RF DUMP.TXT"});
    batch.inputFiles["NODUMP.TXT"] = "100000: 41 42 43 44\r\n";
    batch.inputFiles["BOM.TXT"] = "\xEF\xBB\xBF" + szLine;
    batch.inputFiles["RCODE.TXT"] = "RCode=0\r\n" + szLine;
    batch.inputFiles["DUMP.TXT"] = szLine;
    dosbox_rig::DosBatchResult result = Run(batch);
    ASSERT_EQ(result.lines.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(result.lines[i].nErrorLevel, 255) << batch.lines[i].szCommand;
        EXPECT_EQ(result.lines[i].szStdout, "ERROR!! No Dump Data In File\r\n") << batch.lines[i].szCommand;
    }
    EXPECT_EQ(result.lines[3].nErrorLevel, 0);
    EXPECT_EQ(result.lines[3].szStdout, "Write File Data To Memory OK.\r\n");
}

TEST_F(RzkDosBoxTest, AgingLogHoldsOnlyTheLastTest)
{
    dosbox_rig::DosBatch batch = RzkBatch({});
    batch.lines.push_back(dosbox_rig::DosLine::WithKeys("RZ-K.COM /A 200100", " "));
    batch.lines.push_back(dosbox_rig::DosLine::WithKeys("RZ-K.COM /A 200200 /RB 200200", " "));
    dosbox_rig::DosBatchResult result = Run(batch);
    ASSERT_EQ(result.lines.size(), 2u);
    // a key waiting at the start: no pass was made, so neither test passes, and the plain
    // read after the second has no pass to lend
    EXPECT_EQ(result.lines[0].nErrorLevel, 255);
    EXPECT_EQ(result.lines[1].nErrorLevel, 255);
    ASSERT_EQ(result.files.count("RZ-K.LOG"), 1u);
    const std::string &log = result.files["RZ-K.LOG"];
    EXPECT_EQ(log.find("00200100"), std::string::npos) << log;
    EXPECT_NE(log.find("Aging Address: 00200200\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Start Time: "), 0u) << log;
    EXPECT_NE(log.find("Pass: 0FFFFFFFF\r\nEnd Time: "), std::string::npos) << log;
}

// Batch-level verdicts as IF ERRORLEVEL sees them. Lines made by KeepingKeys find the
// keys the program before them left, as on a station: the key that stops an aging test
// is read by that test, so the commands after it give the verdicts they give alone.
TEST_F(RzkDosBoxTest, BatchVerdictsOfAgingAndSize)
{
    dosbox_rig::DosBatch batch = RzkBatch({"/WB 200800 5A", "/T 200000 200FFF Z"});
    using dosbox_rig::DosLine;
    batch.lines.push_back(DosLine::WithKeys("RZ-K.COM /A 200000", "\x1B"));      // 2
    batch.lines.push_back(DosLine::KeepingKeys("RZ-K.COM /T 200000 200FFF Z"));  // 3
    batch.lines.push_back(DosLine::WithKeys("RZ-K.COM /A 200000", "\x1B\x1B"));  // 4
    batch.lines.push_back(DosLine::KeepingKeys("RZ-K.COM /A 200000"));           // 5
    batch.lines.push_back(DosLine::KeepingKeys("RZ-K.COM /T 200000 200FFF Z"));  // 6
    // "/S" where no method finds a size (DOSBox has no SMBIOS): expected 0 or nothing
    // (a batch's empty variables vanish from the line), never a pass
    for (const char *szSize :
         {"RZ-K.COM /S", "RZ-K.COM /S 0 0", "RZ-K.COM /S %NOSIZE% %NOSIZE%", "RZ-K.COM /S -s 0 4096"})
        batch.lines.emplace_back(szSize);
    dosbox_rig::DosBatchResult result = Run(batch);
    ASSERT_EQ(result.lines.size(), 11u);
    const int anLevel[] = {255, 0, 255, 0, 255, 255, 0, 255, 255, 255, 255};
    const char *const aszWhat[] = {"write",
                                   "search alone",
                                   "aging, key waiting: no pass",
                                   "search after it",
                                   "aging, two keys waiting",
                                   "aging, the second key waiting",
                                   "search after both",
                                   "/S",
                                   "/S 0 0",
                                   "/S with empty variables",
                                   "/S -s 0 4096"};
    for (size_t i = 0; i < result.lines.size(); ++i)
        EXPECT_EQ(dosbox_rig::OutcomeOf(result.lines[i]).errorlevel, anLevel[i]) << aszWhat[i] << "\n"
                                                                                 << result.lines[i].szStdout;
}

}  // namespace
