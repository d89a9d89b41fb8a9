// rz-k-sim's own command line: --help, refused options and a missing "--" (status 2,
// never a run on the default machine), --screen -, a screen file that is already the
// run's standard output, the final screen drawn when standard output is a terminal, and
// the README's key tables beside the machine's own table of keys.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sim/sim.h"
#include "simrun.h"

namespace fs = std::filesystem;

namespace {

// The arguments exactly as given: no machine, screen or counters added by the harness.
SimResult raw(const std::vector<std::string> &args)
{
    SimMachine m;
    m.sim_options = false;
    return run_checked(m, args);
}

// rz-k-sim on a pseudo-terminal: everything it wrote to it, and its exit status.
std::string on_terminal(const std::vector<std::string> &args, int *pStatus)
{
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        std::vector<std::string> argv = {RZK_SIM_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char *> cargv;
        for (std::string &a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        execv(cargv[0], cargv.data());
        _exit(127);
    }
    std::string out;
    if (pid < 0) return out;
    for (;;) {
        pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) break;  // 10 s without a byte: give up, still reaped
        char buf[4096];
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;  // EIO once the child has closed its side
        out.append(buf, static_cast<size_t>(n));
    }
    close(master);
    int w = 0;
    kill(pid, SIGKILL);  // only if it is still there
    waitpid(pid, &w, 0);
    *pStatus = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
    // The terminal turns "\n" into "\r\n".
    std::string plain;
    for (char c : out)
        if (c != '\r') plain += c;
    return plain;
}

}  // namespace

TEST(SimCli, HelpAnywhereBeforeTheDashesListsTheOptions)
{
    for (const std::vector<std::string> &args : {std::vector<std::string>{"--help"},
                                                 {"--memory", "64", "--help", "--", "/S"},
                                                 {"--bogus", "-h", "--"},
                                                 {"/S", "--help"}}) {
        SimResult r = raw(args);
        EXPECT_EQ(r.status, 0) << args[0];
        EXPECT_EQ(r.out.rfind("usage: rz-k-sim [sim options] -- [program arguments]\n", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("--machine FILE"), std::string::npos);
        EXPECT_NE(r.out.find(" e820raw "), std::string::npos);  // the keys are listed
        EXPECT_EQ(r.err, "");
    }
}

// The README's tables under "## Keys": every key of the machine's table has a row, and every
// row's key (each `name=...` of its first column) is one the machine takes.
TEST(SimCli, TheReadmeDescribesExactlyTheKeysTheMachineTakes)
{
    std::ifstream f(RZK_SIM_README);
    ASSERT_TRUE(f) << RZK_SIM_README;
    std::string line, keys;
    std::vector<std::string> rowKeys;
    bool inKeys = false;
    while (std::getline(f, line)) {
        if (line.rfind("## ", 0) == 0) inKeys = line == "## Keys";
        if (!inKeys || line.rfind("| `", 0) != 0) continue;
        keys += line + "\n";
        std::string first = line.substr(2, line.find(" | ", 2) - 2);
        for (size_t at = first.find('`'); at != std::string::npos; at = first.find('`', first.find('`', at + 1) + 1)) {
            size_t end = first.find_first_of("=`", at + 1);
            if (end != std::string::npos && first[end] == '=') rowKeys.push_back(first.substr(at + 1, end - at - 1));
        }
    }
    const std::vector<std::string> names = sim::Config::key_names();
    for (const std::string &k : names) EXPECT_NE(keys.find("`" + k + "="), std::string::npos) << "no row for " << k;
    ASSERT_FALSE(rowKeys.empty());
    for (const std::string &k : rowKeys)
        EXPECT_NE(std::find(names.begin(), names.end(), k), names.end()) << "the README's " << k << " is no key";
}

TEST(SimCli, RefusedCommandLinesEndWithStatus2AndRunNothing)
{
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--bogus", "--", "/S"}, "rz-k-sim: unknown sim option: --bogus (rz-k-sim --help)\n"},
        {{"-x", "--", "/S"}, "rz-k-sim: unknown sim option: -x (rz-k-sim --help)\n"},
        {{"--screen", "--", "/S"}, "rz-k-sim: sim option --screen needs a value\n"},
        {{"--memory", "64", "/S", "--", "/S"},
         "rz-k-sim: not a sim option: /S (the program's arguments go after \"--\")\n"},
        // Without "--" a sim option would be the program's argument on the default machine.
        {{"--machine", "station.machine", "/CM", "1", "8192"},
         "rz-k-sim: --machine: sim options end with \"--\": rz-k-sim [sim options] -- [program arguments] "
         "(rz-k-sim --help)\n"},
        {{"/S", "--memory=64"},
         "rz-k-sim: --memory=64: sim options end with \"--\": rz-k-sim [sim options] -- "
         "[program arguments] (rz-k-sim --help)\n"},
        {{"--memory", "1", "--"}, "rz-k-sim: bad value for memory: 1\n"},
    };
    for (const Case &c : cases) {
        SimResult r = raw(c.args);
        EXPECT_EQ(r.status, 2) << c.args[0];
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "");
    }
    // Both spellings of a key and --set still work, and "--" still ends the options.
    SimResult r = raw({"--memory=64", "--fault", "1000:0:stuck1", "--set", "preset=2000=5A", "--", "/RB", "1000"});
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("01"), std::string::npos) << r.out;
}

TEST(SimCli, ScreenToStandardOutputAndIntoTheRunsOwnLog)
{
    SimResult r = raw({"--memory", "64", "--screen", "-", "--", "/RB", "0", "-cd", "0"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The program's output, then the 25 rows of 80 characters.
    std::istringstream lines(r.out);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    ASSERT_GE(rows.size(), 25u);
    EXPECT_EQ(trimmed(rows.back()), std::string(32, ' ') + "Return_Code=0");
    EXPECT_EQ(rows.back().size(), 80u);

    // A screen file that is the run's own standard output (a log, /dev/stdout) is added
    // to, not cut short: the program's output stays in front of the screen.
    fs::path dir = fs::temp_directory_path() / ("rzk-sim-cli-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string log = (dir / "run.log").string();
    std::string cmd =
        std::string("'") + RZK_SIM_PATH + "' --memory 64 --screen /dev/stdout -- /RB 0 -cd 0 > '" + log + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    std::ifstream f(log);
    std::stringstream text;
    text << f.rdbuf();
    fs::remove_all(dir);
    std::string s = text.str();
    EXPECT_EQ(s.rfind("Read Add=0 -> Data=00 -> CheckData=00", 0), 0u) << s;
    EXPECT_NE(s.find("Return_Code=0"), std::string::npos) << "the screen follows the output:\n" << s;
    EXPECT_GE(s.size(), 25u * 81u);
}

TEST(SimCli, OnATerminalTheFinalScreenAndErrorlevelFollowTheRun)
{
    int status = -1;
    std::string out = on_terminal({"--", "/?"}, &status);
    EXPECT_EQ(status, 255);
    const std::string rule = "+" + std::string(80, '-') + "+\n";
    size_t top = out.find(rule);
    ASSERT_NE(top, std::string::npos) << out;
    size_t bottom = out.find(rule, top + rule.size());
    ASSERT_NE(bottom, std::string::npos) << out;
    std::string framed = out.substr(top + rule.size(), bottom - top - rule.size());
    EXPECT_EQ(std::count(framed.begin(), framed.end(), '\n'), 25);
    EXPECT_NE(framed.find("|/S <M> <K>"), std::string::npos) << framed;  // the usage screen
    EXPECT_NE(framed.find("Return_Code=-1"), std::string::npos) << framed;
    EXPECT_EQ(out.substr(bottom + rule.size()), "errorlevel 255\n");

    // The program's last line has no line end: the frame still starts on a line of its own.
    out = on_terminal({"--quiet", "--memory", "64", "--", "/RB", "0", "-cd", "0"}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out.rfind("Read Add=0 -> Data=00 -> CheckData=00 \n" + rule, 0), 0u) << out;
    EXPECT_EQ(out.find("errorlevel"), std::string::npos) << out;

    // A screen file named: nothing drawn after the run.
    fs::path screen = fs::temp_directory_path() / ("rzk-sim-cli-screen-" + std::to_string(getpid()));
    out = on_terminal({"--screen", screen.string(), "--", "/RB", "0", "-cd", "0"}, &status);
    fs::remove(screen);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out.find(rule), std::string::npos) << out;
}
