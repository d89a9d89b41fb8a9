// The DOSBox rig against PROBE.COM (probe.asm): errorlevels, captured output
// and files read back exactly, and a broken session reported, never passed.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <map>
#include <string>

#include "dosbox_rig.h"

using dosbox_rig::DosBatch;
using dosbox_rig::DosBatchResult;
using dosbox_rig::RunBatch;

namespace {

DosBatch ProbeBatch()
{
    DosBatch batch;
    batch.hostFiles["PROBE.COM"] = RZK_DOSBOX_PROBE_COM;
    return batch;
}

std::string szProbeBytes()
{
    std::string bytes;
    FILE *f = std::fopen(RZK_DOSBOX_PROBE_COM, "rb");
    if (!f) return "";
    for (int c; (c = std::fgetc(f)) != EOF;) bytes += static_cast<char>(c);
    std::fclose(f);
    return bytes;
}

// Several programs in one boot; each line's errorlevel and output must be its
// own. The order puts a low level after a high one, so a record that kept the
// previous line's value, or a chain that stopped early, shows.
TEST(DosBoxRig, ErrorlevelsAndOutputPerLine)
{
    struct Case {
        const char *szLine;
        int nLevel;
        const char *szStdout;
    } cases[] = {
        {"PROBE 255", 255, "TAIL=[ 255]\r\n"},
        {"PROBE 0", 0, "TAIL=[ 0]\r\n"},
        {"PROBE 254", 254, "TAIL=[ 254]\r\n"},
        {"C:\\PROBE.COM 1", 1, "TAIL=[ 1]\r\n"},
    };
    DosBatch batch = ProbeBatch();
    for (const Case &c : cases) batch.lines.emplace_back(c.szLine);
    DosBatchResult result = RunBatch(batch);
    ASSERT_TRUE(result.blOK) << result.szError;
    ASSERT_EQ(result.lines.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].szLine);
        EXPECT_EQ(result.lines[i].nErrorLevel, cases[i].nLevel);
        EXPECT_EQ(result.lines[i].szStdout, cases[i].szStdout);
    }
}

// Files on C: after the run: inputs kept, a file the program created (named in
// lower case, stored upper case by DOS), a line's own redirection, a shell
// command's output; none of the rig's own files.
TEST(DosBoxRig, FilesLeftOnDrive)
{
    DosBatch batch = ProbeBatch();
    batch.inputFiles["in.dat"] = std::string("\x00\x1A\xFF\r\n", 5);
    batch.lines = {
        {"PROBE 3 made.txt"},
        {"PROBE 0 >MINE.TXT"},
        {"PROBE 5", false},
        // A shell command leaves the errorlevel of the program before it.
        {"ECHO hello>ECHO.TXT"},
    };
    DosBatchResult result = RunBatch(batch);
    ASSERT_TRUE(result.blOK) << result.szError;
    // The program comes back byte for byte (compared apart: its dump says nothing).
    EXPECT_TRUE(result.files["PROBE.COM"] == szProbeBytes());
    result.files.erase("PROBE.COM");
    const std::map<std::string, std::string> expected = {
        {"IN.DAT", std::string("\x00\x1A\xFF\r\n", 5)},
        {"MADE.TXT", " 3 made.txt"},
        {"MINE.TXT", "TAIL=[ 0]\r\n"},
        {"ECHO.TXT", "hello\r\n"},
    };
    EXPECT_EQ(result.files, expected);
    EXPECT_EQ(result.lines[0].nErrorLevel, 3);
    EXPECT_EQ(result.lines[0].szStdout, "TAIL=[ 3 made.txt]\r\n");
    EXPECT_EQ(result.lines[1].szStdout, "");
    EXPECT_EQ(result.lines[2].nErrorLevel, 5);
    EXPECT_EQ(result.lines[2].szStdout, "");
    EXPECT_EQ(result.lines[3].nErrorLevel, 5);
}

// Keys given to a line wait in the BIOS buffer with their scan codes; keys a
// program left unread do not reach the next line.
TEST(DosBoxRig, KeysWaitingForTheLine)
{
    struct Case {
        const char *szLine;
        const char *szKeys;
        int nLevel;
        const char *szStdout;
    } cases[] = {
        {"PROBE K", "a\x1B\r", 3, "TAIL=[ K]\r\nKEYS=[1E61 011B 1C0D]\r\n"},
        {"PROBE 0", "xy", 0, "TAIL=[ 0]\r\n"},
        {"PROBE K", "", 0, "TAIL=[ K]\r\nKEYS=[]\r\n"},
        {"PROBE K", "Z 9", 3, "TAIL=[ K]\r\nKEYS=[2C5A 3920 0A39]\r\n"},
    };
    DosBatch batch = ProbeBatch();
    for (const Case &c : cases) batch.lines.push_back(dosbox_rig::DosLine::WithKeys(c.szLine, c.szKeys));
    DosBatchResult result = RunBatch(batch);
    ASSERT_TRUE(result.blOK) << result.szError;
    EXPECT_EQ(result.files.count("RIGKEYS.COM"), 0u);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(result.lines[i].nErrorLevel, cases[i].nLevel);
        EXPECT_EQ(result.lines[i].szStdout, cases[i].szStdout);
    }
}

// A program that is not on C: would leave the previous errorlevel standing:
// the rig refuses the batch before booting.
TEST(DosBoxRig, MissingProgramRefused)
{
    DosBatch batch = ProbeBatch();
    batch.lines = {{"PROBE 0"}, {"RZ-K.COM /?"}};
    DosBatchResult result = RunBatch(batch);
    EXPECT_FALSE(result.blOK);
    EXPECT_NE(result.szError.find("RZ-K.COM"), std::string::npos) << result.szError;
    EXPECT_EQ(result.lines[0].nErrorLevel, -1);
}

// A program that never returns: DOSBox is killed at the limit and the hang is
// named, with the lines after it unreached.
TEST(DosBoxRig, HangKilledAndReported)
{
    DosBatch batch = ProbeBatch();
    batch.nTimeoutSeconds = 5;  // room for the boot and PROBE 7 on a loaded machine
    batch.lines = {{"PROBE 7"}, {"PROBE H"}, {"PROBE 0"}};
    DosBatchResult result = RunBatch(batch);
    EXPECT_FALSE(result.blOK);
    EXPECT_TRUE(result.blTimedOut);
    EXPECT_EQ(result.lines[0].nErrorLevel, 7);
    EXPECT_EQ(result.lines[1].nErrorLevel, -1);
    EXPECT_EQ(result.lines[2].nErrorLevel, -1);
    EXPECT_NE(result.szError.find("PROBE H"), std::string::npos) << result.szError;
}

}  // namespace
