// RZ-K.COM's front end on QEMU: the banner and usage screen against the simulated
// PC cell for cell, the display options "-nl", "-nd" and "-4UI", names in any case,
// and "-t17" told from "-t".
#include <string>
#include <vector>

#include "rzk_qemu.h"
#ifdef RZK_SIM_PATH
#include "simrun.h"
#endif

namespace {

using qemu_rig::QemuResult;
using qemu_rig::QemuRun;
using qemu_rig::QemuRunResult;

// Joins the rows y1 to y2, both included, into one string without separators, so a block of the
// screen is compared at once: rows 4 to 23 give 20 * 80 = 1600 characters. It is empty when y1 is
// above y2.
std::string szRows(const QemuRunResult &run, int y1, int y2)
{
    std::string s;
    for (int y = y1; y <= y2; ++y) s += run.Row(y);
    return s;
}

// Fills the screen with text no RZ-K run draws and leaves the cursor inside a row.
std::vector<QemuRun> FillScreenRuns()
{
    std::vector<QemuRun> runs;
    const char *const szWords[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot"};
    // Thirty runs are more than the 25 rows of the screen, so nothing from before the fill stays
    // in view.
    for (int i = 0; i < 30; ++i) {
        // Word, number, letter and length all change with i, so neighbouring rows differ and a row
        // put back in the wrong place shows up. The longest argument is the one for i = 20, with
        // 63 letters and 76 characters in all, still short of an 80-column row.
        QemuRun run("W:" + std::string(szWords[i % 6]) + "_" + std::to_string(i) + "_" +
                    std::string(57 + i % 7, char('a' + i % 26)));
        run.szProgram = "PROBE.COM";
        runs.push_back(run);
    }
    return runs;
}

}  // namespace

TEST_F(RzkQemuTest, UsageScreenIsTheSimulatorsCellForCellAndEndsWith255)
{
    qemu_rig::QemuJob job = RzkJob({"", "-nl ?"});
    // The usage run before it leaves its banner on the screen and "-nl" does not clear. Without
    // this the checks for blank rows 1, 2 and 25 would meet the old text.
    job.runs[1].blClsBefore = true;
    QemuResult result = Boot(job);
    ASSERT_EQ(result.runs.size(), 2u);
    const QemuRunResult &usage = result.runs[0];
    // DOS keeps one byte of the exit code, so the -1 printed in row 25 arrives here as 255.
    EXPECT_EQ(usage.nErrorLevel, 255);
    EXPECT_EQ(usage.Text(33, 46, 1), "Memory Utility");
    EXPECT_EQ(usage.Text(70, 80, 2), "Diagnostics");
    for (int x = 70; x <= 80; ++x) EXPECT_EQ(usage.Attr(x, 2), 0x08) << "column " << x;
    EXPECT_EQ(usage.Row(3), std::string(80, '='));
    // The text is 52 characters long and 28 blanks fill the row to 80. Its first bar falls in
    // column 40, where the loop below looks for it in each row from 4 to 22.
    EXPECT_EQ(usage.Row(4), "-nl: No display the logo and no clear  |  word|dword" + std::string(28, ' '));
    EXPECT_EQ(usage.Row(22),
              "/WB|/WW|/WD <add> <data>: Write byte|  | -seed N: Set the random data seed" + std::string(6, ' '));
    for (int y = 4; y <= 22; ++y) {
        EXPECT_EQ(usage.Text(40, 40, y), "|") << "row " << y;
        EXPECT_EQ(usage.Attr(40, y), 0x08) << "row " << y;
    }
    // C1h is the line-drawing character of code page 437 that joins a horizontal line to one from
    // above. It stands in column 40, right under the bars.
    EXPECT_EQ(usage.Row(23), std::string(39, '-') + "\xC1" + std::string(40, '-'));
    EXPECT_EQ(usage.Attr(1, 23), 0x08);
    EXPECT_EQ(usage.Text(33, 46, 25), "Return_Code=-1");
    for (int x = 33; x <= 46; ++x) EXPECT_EQ(usage.Attr(x, 25), 0x08) << "column " << x;
    // Together with columns 33 to 46 above, these two pieces cover the whole of row 25, so a stray
    // character beside the return code fails too.
    EXPECT_EQ(usage.Text(1, 32, 25), std::string(32, ' '));
    EXPECT_EQ(usage.Text(47, 80, 25), std::string(34, ' '));

    // "-nl ?": the usage text alone, over a cleared screen
    const QemuRunResult &bare = result.runs[1];
    EXPECT_EQ(bare.nErrorLevel, 255);
    EXPECT_EQ(bare.Row(1), std::string(80, ' '));
    EXPECT_EQ(bare.Row(2), std::string(80, ' '));
    EXPECT_EQ(bare.Row(3), std::string(80, '='));
    // The usage text must sit in the same rows with and without the logo; "-nl" does not move it
    // up.
    EXPECT_EQ(szRows(bare, 4, 23), szRows(usage, 4, 23));
    EXPECT_EQ(bare.Row(25), std::string(80, ' '));

#ifdef RZK_SIM_PATH
    // The simulator gets the same two command lines as the boot. An error in its setup stops the
    // test first, as its screen would then mean nothing.
    SimMachine machine;
    SimResult sim = run_sim(machine, {});
    ASSERT_EQ(sim.setup_error, "");
    EXPECT_EQ(mismatch(qemu_rig::OutcomeOf(usage), outcome_of(sim)), "");
    EXPECT_EQ(sim.chars, usage.screenChars);
    EXPECT_EQ(sim.attrs, usage.screenAttrs);
    EXPECT_EQ(sim.cursor_x, usage.nCursorX);
    EXPECT_EQ(sim.cursor_y, usage.nCursorY);
    EXPECT_EQ(sim.cursor_start, usage.nCursorStart);
    EXPECT_EQ(sim.cursor_end, usage.nCursorEnd);

    SimResult simBare = run_sim(machine, {"-nl", "?"});
    EXPECT_EQ(simBare.chars, bare.screenChars);
    EXPECT_EQ(simBare.attrs, bare.screenAttrs);
#else
    ADD_FAILURE() << "this build has no rz-k-sim to compare the screen with";
#endif
}

TEST_F(RzkQemuTest, NoDisplayPutsBackTheScreenAndCursorItFound)
{
    qemu_rig::QemuJob job = RzkJob({});
    job.hostFiles["PROBE.COM"] = RZK_QEMU_PROBE_COM;
    job.runs = FillScreenRuns();
    // Index of the last fill run, 29. It has to be taken before the next runs are appended; they
    // become 30, 31 and 32.
    const size_t nFilled = job.runs.size() - 1;
    job.runs.emplace_back("-nd /WB 1000 5A");
    job.runs.emplace_back("-nd");
    job.runs.emplace_back("/RB 1000 -cd 5A");
    QemuResult result = Boot(job);
    ASSERT_EQ(result.runs.size(), job.runs.size());
    const QemuRunResult &filled = result.runs[nFilled];
    // With the cursor in column 1, a run that merely moved it to the start of a row could pass for
    // one that put it back.
    ASSERT_NE(filled.nCursorX, 1) << "the fill should leave the cursor inside a row";
    ASSERT_EQ(filled.Row(1).find("Memory Utility"), std::string::npos);

    // Both "-nd" runs are held against the same fill. The second can match only if the first has
    // restored everything.
    for (size_t i = nFilled + 1; i <= nFilled + 2; ++i) {
        const QemuRunResult &run = result.runs[i];
        SCOPED_TRACE(job.runs[i].szArgs);
        EXPECT_EQ(run.nErrorLevel, 255);
        EXPECT_EQ(run.screenChars, filled.screenChars);
        EXPECT_EQ(run.screenAttrs, filled.screenAttrs);
        EXPECT_EQ(run.nCursorX, filled.nCursorX);
        EXPECT_EQ(run.nCursorY, filled.nCursorY);
        EXPECT_EQ(run.nCursorStart, 14);  // the cursor is on again
        EXPECT_EQ(run.nCursorEnd, 15);
    }
    // "-nd" keeps the result off the final screen, yet the line still reaches standard output.
    EXPECT_EQ(result.runs[nFilled + 1].szStdout, "Write Add=1000 -> Data=5A");
    EXPECT_EQ(result.runs.back().nErrorLevel, 0) << "the write under -nd did happen";
}

TEST_F(RzkQemuTest, PlainVariantSendsTheConsoleRowsToStandardOutput)
{
    qemu_rig::QemuJob job = RzkJob({"-4UI", "-4ui -nl /RB 1000"});
    // A file for each run, so that the second does not overwrite the output of the first.
    job.runs[0].szRedirect = "UI.TXT";
    job.runs[1].szRedirect = "UI2.TXT";
    QemuResult result = Boot(job);
    ASSERT_EQ(result.runs.size(), 2u);
    EXPECT_EQ(result.runs[0].nErrorLevel, 255);
    const std::string &szOut = result.files["UI.TXT"];
    const std::string szBanner = "Memory Utility";
    // On the screen the banner starts in column 33; in the file it comes first, with no blanks
    // before it.
    EXPECT_EQ(szOut.substr(0, szBanner.size()), szBanner);
    // The rows follow each other without a line break: the 80 signs of one run straight into the
    // text of the next.
    EXPECT_NE(szOut.find(std::string(80, '=') + "Diagnostics"), std::string::npos);
    EXPECT_NE(szOut.find("Return_Code=-1"), std::string::npos);
    // the usage text itself is console output: it stays on the screen
    EXPECT_EQ(szOut.find("-nl: No display"), std::string::npos);
    EXPECT_EQ(result.runs[0].Row(4).substr(0, 15), "-nl: No display");
    // The comparison stops before the value, because nothing in this boot has written to address
    // 1000.
    EXPECT_EQ(result.files["UI2.TXT"].substr(0, 21), "Read Add=1000 -> Data");
    EXPECT_EQ(result.files["UI2.TXT"].find("Return_Code"), std::string::npos);
#ifdef RZK_SIM_PATH
    SimMachine machine;
    machine.settings = {"redirected=yes"};
    SimResult sim = run_sim(machine, {"-4UI"});
    ASSERT_EQ(sim.setup_error, "");
    EXPECT_EQ(sim.out, szOut);
#endif
}

TEST_F(RzkQemuTest, NamesMatchInAnyCaseAndT17IsNotT)
{
    QemuResult result = Boot(RzkJob({
        "/wB 1000 a5",
        "/Rb 1000 -mASK fF -Cd A5",
        "/HeLp /RB 1000",
        "-t17 /S",
        "-T17 /S",
        "-t 17 /S",
        "-t17 -t 2 /S",
    }));
    ASSERT_EQ(result.runs.size(), 7u);
    // The value was typed as a5 and is printed in upper case.
    EXPECT_EQ(result.runs[0].szStdout, "Write Add=1000 -> Data=A5");
    EXPECT_EQ(result.runs[1].szStdout, "Read Add=1000 -> Data=A5 -> MaskHEX=FF -> DataAfterMask=A5 -> CheckData=A5 ");
    EXPECT_EQ(result.runs[1].nErrorLevel, 0);
    // A help option anywhere in the line wins: the /RB after it is not carried out and prints
    // nothing.
    EXPECT_EQ(result.runs[2].nErrorLevel, 255);
    EXPECT_EQ(result.runs[2].Row(4).substr(0, 15), "-nl: No display");
    EXPECT_EQ(result.runs[2].szStdout, "");

    struct {
        size_t nRun;
        const char *szRow4;
    } const methods[] = {
        {3, "Memory Module Information:"},  // DMI type 17
        {4, "Memory Module Information:"},
        {5, "INT 15h, AH = E820h"},  // a "-t" value outside 2..6
        {6, "INT 15h, AH = E801h"},  // the last method option wins
    };
    for (const auto &m : methods) {
        const std::string szRow = result.runs[m.nRun].Row(4);
        // Cuts the blanks that pad the row. For a row of blanks only, npos + 1 wraps to 0 and the
        // result is an empty string, which fails the comparison cleanly.
        EXPECT_EQ(szRow.substr(0, szRow.find_last_not_of(' ') + 1), m.szRow4) << "run " << m.nRun;
    }
}
