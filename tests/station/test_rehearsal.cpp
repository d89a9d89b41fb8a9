// rz-k-sim --batch: a batch file rehearsed whole on one simulated PC. What one line leaves
// (memory, files, keys) the next finds; the batch language runs as COMMAND.COM runs it;
// whatever the interpreter does not know, and every file name that leaves the batch's
// folder, stops the rehearsal with the line number; a key wanted with none left ends the
// run at once, in a rehearsal and in a single run.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "simrun.h"

namespace {

// The batch as T.BAT (lines joined with CR LF) in the run directory with the other files,
// rehearsed on the default machine with these machine keys and batch arguments.
SimResult rehearse(const std::vector<std::string> &lines, std::vector<std::string> settings = {},
                   std::vector<std::string> params = {}, std::map<std::string, std::string> files = {})
{
    std::string bat;
    for (const std::string &l : lines) bat += l + "\r\n";
    files["T.BAT"] = bat;
    SimMachine m;
    m.sim_options = false;  // the arguments below are the whole command line
    m.files = files;
    std::vector<std::string> args;
    for (const std::string &s : settings) args.insert(args.end(), {"--set", s});
    args.insert(args.end(), {"--batch", "T.BAT"});
    args.insert(args.end(), params.begin(), params.end());
    return run_sim(m, args);
}

std::string joined(const std::vector<std::string> &lines)
{
    std::string s;
    for (const std::string &l : lines) s += l + "\n";
    return s;
}

// What the lines before leave is what the next one finds: a fill then a compare, a dump
// file then its restore, the key script across PAUSE and the aging test. On fresh
// machines per line each of these would fail.
TEST(Rehearsal, OneMachineCarriesFromLineToLine)
{
    struct Case {
        const char *what;
        std::vector<std::string> lines, settings;
        int status;
    } cases[] = {
        {"a fill, then a compare of it",
         {"@ECHO OFF", "RZ-K -nl /FB 1000000 A5 100", "RZ-K -nl /CPB 1000000 A5 100"},
         {"memory=32"},
         0},
        {"a dump to a file, memory cleared, the dump restored and compared",
         {"@ECHO OFF", "RZ-K -nl /FB 1000000 5A 40", "RZ-K -nl /DD 1000000 100003F > save.txt",
          "RZ-K -nl /FB 1000000 00 40", "RZ-K -nl /RF SAVE.TXT", "RZ-K -nl /CPB 1000000 5A 40"},
         {"memory=32"},
         0},
        {"PAUSE takes the first key, the aging test stops on the second",
         {"@ECHO OFF", "PAUSE", "RZ-K -nl /A 1000000"},
         {"memory=32", "keys=Space", "keys_after=5000:Esc"},
         0},
        {"the last errorlevel is the exit status", {"@ECHO OFF", "RZ-K -nl /CPB 1000000 A5 100"}, {"memory=32"}, 255},
    };
    for (const Case &c : cases) {
        SimResult r = rehearse(c.lines, c.settings);
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err << r.out;
        EXPECT_EQ(r.err, "") << c.what;
    }
}

TEST(Rehearsal, BatchLanguageAsCommandComRunsIt)
{
    std::map<std::string, std::string> files;
    files["SUB.BAT"] = "@ECHO OFF\r\nECHO sub %0 %1 %2\r\nSHIFT\r\nECHO shifted %1\r\nRZ-K -nl /CPB 0 00 10\r\n";
    SimResult r = rehearse(
        {
            "@ECHO OFF",
            "REM <text> in a remark is no redirection",
            "SET WHO=station 7",
            "ECHO hello %WHO%, %1 and %% and %UNSET%.",
            "IF \"%1\"==\"one\" ECHO first is one",
            "IF NOT \"%2\"==\"two\" ECHO never",
            "CALL SUB.BAT a b",
            "IF ERRORLEVEL 1 GOTO BAD",
            "ECHO after the call",
            "ECHO line 1> OUT.TXT",
            "ECHO line 2 >> out.txt",
            "IF EXIST OUT.TXT TYPE OUT.TXT",
            "IF NOT EXIST NONE.TXT ECHO no NONE.TXT",
            "ECHO.",
            "ECHO discarded > NUL",
            "RZ-K -nl /CPB 0 FF 10",
            "IF NOT ERRORLEVEL 255 GOTO BAD",
            "GOTO end",
            ":BAD",
            "ECHO reached BAD",
            ":END",
            "ECHO done",
        },
        {"memory=32"}, {"one", "two"}, files);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 255) << "the errorlevel of the last program line";
    EXPECT_EQ(r.files["OUT.TXT"], "line 1\r\nline 2 \r\n");
    for (const std::string &want :
         {joined({"hello station 7, one and % and .", "first is one", "sub SUB.BAT a b", "shifted b"}),
          joined({"after the call", "line 1", "line 2 ", "no NONE.TXT", ""})})
        EXPECT_NE(r.out.find(want), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("The data is not the same"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("never"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("reached BAD"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("done\n"), std::string::npos) << r.out;
}

// ECHO on: each line after the prompt, as DOS shows it; the console output is drawn on the
// simulated screen as well.
TEST(Rehearsal, EchoOnShowsEachLineAndTheScreenHasTheOutput)
{
    SimMachine m;
    m.files["T.BAT"] = "ECHO hi\r\n@ECHO off\r\nECHO quiet\r\n";
    m.sim_options = false;
    SimResult r = run_sim(m, {"--screen", "SCREEN.TXT", "--batch", "T.BAT"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "\nA:\\>ECHO hi\nhi\nquiet\n");
    EXPECT_EQ(r.files["SCREEN.TXT"].substr(0, 81 * 4), std::string(80, ' ') + "\n" + "A:\\>ECHO hi" +
                                                           std::string(69, ' ') + "\n" + "hi" + std::string(78, ' ') +
                                                           "\nquiet" + std::string(75, ' ') + "\n");
}

// Each line that cannot be rehearsed as written stops the rehearsal before it does
// anything, with its line number; nothing is written outside the batch's folder.
TEST(Rehearsal, StopsWithTheLineNumber)
{
    struct Case {
        const char *line;
        int status;
        const char *why;
    } cases[] = {
        {"DIR", 2, "a command this rehearsal does not run: DIR"},
        {"COPY T.BAT X.BAT", 2, "does not run"},
        {"RZ-K /S < KEYS.TXT", 2, "input redirection"},
        {"TYPE T.BAT | RZ-K /S", 2, "a pipe"},
        {"GOTO NOWHERE", 2, "label not found: NOWHERE"},
        {"IF ERRORLEVEL X GOTO A", 2, "IF ERRORLEVEL needs a number"},
        {"ECHO x > ..\\OUT.TXT", 2, "leaves the batch's folder"},
        {"ECHO x > SUB\\..\\..\\OUT.TXT", 2, "leaves the batch's folder"},
        {"ECHO x > C:\\OUT.TXT", 2, "only drive A:"},
        {"ECHO x > /tmp/OUT.TXT", 2, "a host path"},
        {"TYPE ..\\T.BAT", 2, "leaves the batch's folder"},
        {"IF EXIST ..\\T.BAT ECHO x", 2, "leaves the batch's folder"},
        {"CALL ..\\T.BAT", 2, "leaves the batch's folder"},
        {"RZ-K -nl -log ..\\R.TXT /CPB 0 00 10", 2, "leaves the batch's folder"},
        {"RZ-K -nl -log B:\\R.TXT /CPB 0 00 10", 2, "only drive A:"},
        {"RZ-K -nl /DD 0 F -bin /tmp/D.BIN", 2, "a host path"},
        {"RZ-K -nl /RF ..\\SAVE.TXT", 2, "leaves the batch's folder"},
        {"PAUSE", 3, "PAUSE waits for a key and no key is left"},
        {"RZ-K -nl /D 100000", 3, "no key is left"},
        {"RZ-K -nl /A 100000", 3, "no key is left"},
    };
    for (const Case &c : cases) {
        SimResult r = rehearse({"@ECHO OFF", "ECHO before", c.line, "ECHO after"});
        EXPECT_EQ(r.status, c.status) << c.line << "\n" << r.err;
        EXPECT_NE(r.err.find("T.BAT line 3: "), std::string::npos) << c.line << "\n" << r.err;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << c.line << "\n" << r.err;
        EXPECT_EQ(r.out.find("after"), std::string::npos) << c.line;
        for (const auto &f : r.files)  // the aging test's own log, in the folder, may stay
            EXPECT_TRUE(f.first == "T.BAT" || f.first == "RZ-K.LOG") << c.line << ": " << f.first << " written";
    }
    SimResult r = rehearse({":A", "GOTO A"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("does not end"), std::string::npos) << r.err;
    r = rehearse({"ECHO in SUB", "CALL SUB.BAT"}, {}, {}, {{"SUB.BAT", "\r\nBOGUS\r\n"}});
    EXPECT_NE(r.err.find("SUB.BAT line 2, called from T.BAT line 2: "), std::string::npos) << r.err;
}

// A loop that waits for nothing but a key ends at once once the script is used up, with
// status 3 and its message; a search, which polls at every address and ends by itself,
// and an aging test whose stop key is still to come run as they should.
TEST(NoRunWithoutAnEnd, AKeyWantedWithNoneLeftEndsTheRun)
{
    struct Case {
        std::vector<std::string> args, settings;
        int status;
        bool blNoKeyMessage;
    } cases[] = {
        {{"/A", "100000"}, {}, 3, true},
        {{"/D", "100000"}, {}, 3, true},
        {{"-u", "/A", "100000"}, {}, 3, true},
        {{"/A", "100000"}, {"keys_after=3000000:Esc"}, 0, false},
        {{"-nl", "/T", "F0000", "FFFFF", "NOT-IN-ROM"}, {}, 255, false},
    };
    for (const Case &c : cases) {
        SimResult r = run_checked(c.args, c.settings);
        EXPECT_EQ(r.status, c.status) << args_text(c.args) << "\n" << r.err;
        EXPECT_EQ(r.err.find("no key is left") != std::string::npos, c.blNoKeyMessage) << args_text(c.args) << "\n"
                                                                                       << r.err;
    }
}

}  // namespace
