// tools/rzk-qemu's run command for people: --key-after stops "/A" after a while and the
// log it wrote is shown; --interactive is refused without a terminal; bad values are
// refused with the rig's status (125) before QEMU starts.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/wait.h>

#include <string>

namespace {

struct CommandRun {
    // Stays -1 when the command could not be started or was ended by a signal. No exit status has
    // that value, so it cannot pass for a real one.
    int nStatus = -1;
    std::string szOut;
};

// The line goes through the shell, so callers must escape for it. Input from /dev/null means there
// is no terminal even when a person starts the tests, which the --interactive case needs, and 2>&1
// puts error messages into szOut.
CommandRun RunCommand(const std::string &szArgs)
{
    CommandRun r;
    std::string szCommand = std::string(RZK_QEMU_RUN) + " " + szArgs + " </dev/null 2>&1";
    FILE *pipe = popen(szCommand.c_str(), "r");
    if (!pipe) return r;
    char buf[4096];
    // Reads to the end before pclose, so that a long output cannot block the command on a full
    // pipe.
    for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) r.szOut.append(buf, n);
    int w = pclose(pipe);
    r.nStatus = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
    return r;
}

}  // namespace

TEST(RzkQemuRun, RefusesBadValuesBeforeBooting)
{
    struct {
        const char *szArgs;
        const char *szMessage;
    } rows[] = {
        {"--key-after 5 -- /A 100000", "--key-after wants SECONDS:KEYS or TICKSt:KEYS (e.g. 5:Esc, 91t:Esc), not 5"},
        {"--key-after x:Esc -- /A 100000", "not x:Esc"},
        {"--key-after 5: -- /A 100000", "not 5:"},
        {"--key-after -1:Esc -- /A 100000", "not -1:Esc"},
        {"--key-after 12tt:Esc -- /A 100000", "not 12tt:Esc"},
        {"--key-after", "rzk-qemu: --key-after needs a value"},
        {"--interactive -- /D 0", "rzk-qemu: --interactive needs a terminal (standard input and output)"},
    };
    for (const auto &row : rows) {
        CommandRun r = RunCommand(row.szArgs);
        EXPECT_EQ(r.nStatus, 125) << row.szArgs;
        EXPECT_NE(r.szOut.find(row.szMessage), std::string::npos) << row.szArgs << "\n" << r.szOut;
        // A finished run prints its errorlevel, so its absence shows that nothing was run.
        EXPECT_EQ(r.szOut.find("errorlevel"), std::string::npos) << row.szArgs;
    }
    CommandRun help = RunCommand("--help");
    EXPECT_EQ(help.nStatus, 0);
    EXPECT_NE(help.szOut.find("--key-after S:KEYS"), std::string::npos) << help.szOut;
    EXPECT_NE(help.szOut.find("--interactive"), std::string::npos);
}

TEST(RzkQemuRun, KeyAfterStopsTheAgingTestAndTheLogIsShown)
{
    // The same moment in both units: 27 ticks at about 18.2 a second are some 1.5 seconds. The
    // four backslashes reach the shell as two and the tool as one.
    for (const char *szWhen : {"1.5:Esc", "27t:\\\\e"}) {
        CommandRun r = RunCommand(std::string("--key-after ") + szWhen + " -- /A 100000");
        EXPECT_EQ(r.nStatus, 0) << szWhen << "\n" << r.szOut;
        size_t log = r.szOut.find("--- RZ-K.LOG ---\nStart Time: ");
        // The searches below start at this position, which also proves their order, so it must be
        // valid.
        ASSERT_NE(log, std::string::npos) << r.szOut;
        EXPECT_NE(r.szOut.find("Aging Address: 00100000\nPass: ", log), std::string::npos) << r.szOut;
        EXPECT_NE(r.szOut.find("\nerrorlevel 0\n", log), std::string::npos) << r.szOut;
    }
}
