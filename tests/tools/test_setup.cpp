// tools/setup with a fake dpkg-query, apt-get, sudo and id on a PATH of their own: what it
// installs, how (apt-get update once, then one install of only the missing packages,
// through sudo when not root), and where it stops (no sudo, no apt-get, a failing apt-get).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools_run.h"

namespace fs = std::filesystem;

namespace {

const std::string kSetup = std::string(RZK_ROOT_DIR) + "/tools/setup";

// Set the fields first, then call run(), which turns them into scripts in bin and starts
// tools/setup; the fakes append their calls to one log, which calls() returns in the order they
// were made. Use a new object for each scenario: run() neither empties the log nor removes a fake
// written earlier.
struct FakeSystem {
    TempDir dir;
    // Both paths stay empty until run() sets them, so tool() and calls() depend on it.
    fs::path bin, log;
    std::vector<std::string> installed;  // what the fake dpkg-query reports installed
    std::string uid = "0";
    bool sudo = true, apt = true, apt_fails = false;

    std::string tool(const std::string &name, const std::string &body)
    {
        fs::path p = bin / name;
        write_whole(p, "#!/bin/sh\n" + body);
        chmod(p.c_str(), 0755);
        return p.string();
    }

    // Runs tools/setup ARGS with only the fakes and a few real commands on PATH.
    CommandResult run(const std::string &args)
    {
        bin = dir.path / "bin";
        log = dir.path / "calls.log";
        fs::create_directories(bin);
        // Links the host's own copies. The first directory that has the command wins; where /bin
        // and /usr/bin both have it, a second create_symlink on the same name would throw.
        for (const char *real : {"mktemp", "tail", "rm", "sed", "cat"})
            for (const char *at : {"/usr/bin/", "/bin/"})
                if (fs::exists(std::string(at) + real) && !fs::exists(bin / real)) {
                    fs::create_symlink(std::string(at) + real, bin / real);
                    break;
                }
        std::string known;
        // Every name gets a space in front and the script adds one after the list, so the case
        // pattern matches whole names only. Without the spaces, "bochs" would count as installed
        // when only "bochsbios" is.
        for (const std::string &p : installed) known += " " + p;
        // dpkg-query -W -f=FORMAT PKG...: "PKG ii" for the installed ones, a message for the rest.
        tool("dpkg-query",
             "echo \"dpkg-query $*\" >> " + quoted(log.string()) + "\nshift 2\nfor p in \"$@\"; do\n  case \" " +
                 known +
                 " \" in *\" $p \"*) echo \"$p ii \" ;; *) echo \"dpkg-query: no packages found matching $p\" >&2 ;; "
                 "esac\ndone\n");
        if (apt)
            tool("apt-get", "echo \"apt-get $*\" >> " + quoted(log.string()) + "\n" +
                                (apt_fails ? "echo 'E: Unable to locate package'; exit 100\n" : "exit 0\n"));
        // Logs only the command name and then runs the whole command, so one apt-get call through
        // sudo leaves two lines: "sudo apt-get", then the line of the fake apt-get.
        if (sudo) tool("sudo", "echo \"sudo $1\" >> " + quoted(log.string()) + "\nexec \"$@\"\n");
        tool("id", "echo " + uid + "\n");
        // PATH holds nothing but bin, so a fake that was not written is a command not found, even
        // if the host has it. bash is not in bin and needs its full path.
        return run_command("PATH=" + quoted(bin.string()) + " /bin/bash " + quoted(kSetup) + " " + args);
    }
    std::string calls() const { return read_whole(log); }
};

// Asks the script itself, on the host's normal PATH, for a job's packages, one per line. Tests
// that use it follow the script's list when that changes.
std::vector<std::string> package_list(const std::string &job)
{
    CommandResult r = run_command("/bin/bash " + quoted(kSetup) + " --list " + job);
    std::vector<std::string> names;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) names.push_back(line);
    return names;
}

}  // namespace

TEST(Setup, PackageSetsOfTheTwoJobs)
{
    std::vector<std::string> run = package_list("run"), test = package_list("test");
    for (const char *p : {"build-essential", "cmake", "ninja-build", "nasm", "qemu-system-x86"})
        EXPECT_NE(std::find(run.begin(), run.end(), p), run.end()) << p;
    for (const char *p : {"googletest", "libgtest-dev", "clang-14", "dosbox", "bochs"})
        EXPECT_EQ(std::find(run.begin(), run.end(), p), run.end()) << p;
    for (const char *p : {"build-essential", "cmake", "ninja-build", "nasm", "qemu-system-x86", "googletest",
                          "libgtest-dev", "dosbox", "clang-14", "libclang-rt-14-dev", "python3", "mtools", "dosfstools",
                          "zip", "unzip", "bochs", "bochsbios", "vgabios", "bochs-term"})
        EXPECT_NE(std::find(test.begin(), test.end(), p), test.end()) << p;
}

TEST(Setup, NothingMissingMeansOneQueryAndNoOutput)
{
    FakeSystem sys;
    sys.installed = package_list("test");
    CommandResult r = sys.run("test");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    std::string calls = sys.calls();
    EXPECT_EQ(calls.rfind("dpkg-query -W ", 0), 0u) << calls;
    // The search starts at 1 to step over the query that the line above found at 0; any hit is a
    // second one.
    EXPECT_EQ(calls.find("dpkg-query", 1), std::string::npos) << "one query for all:\n" << calls;
    EXPECT_EQ(calls.find("apt-get"), std::string::npos) << calls;
}

TEST(Setup, InstallsOnlyTheMissingOnesWithOneLineEach)
{
    FakeSystem sys;
    sys.installed = package_list("run");
    // erase() needs a real element, so nasm has to be in the run list; the first test checks that
    // it is.
    sys.installed.erase(std::find(sys.installed.begin(), sys.installed.end(), "nasm"));
    CommandResult r = sys.run("run");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "setup: installing nasm (the assembler for the QEMU DOS stand-in)\n"
                     "setup: 1 package(s) installed\n");
    std::string calls = sys.calls();
    // The newlines on both sides matter: update comes directly before install, and nothing follows
    // nasm on the line.
    EXPECT_NE(calls.find("\napt-get update\napt-get install -y --no-install-recommends nasm\n"), std::string::npos)
        << calls;

    // Not root: through sudo, the same two apt-get calls.
    FakeSystem user;
    user.uid = "1000";
    user.installed = {"cmake"};
    r = user.run("test");
    EXPECT_EQ(r.status, 0) << r.out;
    calls = user.calls();
    EXPECT_NE(calls.find("sudo apt-get\napt-get update\nsudo apt-get\napt-get install -y --no-install-recommends "
                         "build-essential binutils ninja-build nasm"),
              std::string::npos)
        << calls;
    // The dpkg-query line may name cmake as well, so the search for it starts at the install call.
    size_t install = calls.find("apt-get install");
    ASSERT_NE(install, std::string::npos);
    EXPECT_EQ(calls.find(" cmake", install), std::string::npos) << "cmake is installed already";
    // One line for each package installed, which is the list without cmake, plus the closing
    // summary: (N - 1) + 1 = N.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), static_cast<long>(package_list("test").size()));
}

TEST(Setup, StopsWithTheNamesWhereItCannotInstall)
{
    FakeSystem nosudo;
    nosudo.uid = "1000";
    nosudo.sudo = false;
    // With cmake installed, the suggested command must leave it out; the case without apt-get has
    // nothing installed and expects it in the list.
    nosudo.installed = {"cmake"};
    CommandResult r = nosudo.run("run");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("apt-get install -y --no-install-recommends build-essential binutils ninja-build nasm "
                         "qemu-system-x86 seabios"),
              std::string::npos)
        << r.out;

    FakeSystem noapt;
    noapt.apt = false;
    r = noapt.run("run");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("no apt-get here"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("build-essential binutils cmake ninja-build nasm qemu-system-x86 seabios"), std::string::npos)
        << r.out;

    FakeSystem failing;
    // The fake fails on every call, so the first apt-get call already stops the script. Its exit
    // code 100 becomes 1, and its own message is passed on.
    failing.apt_fails = true;
    r = failing.run("run");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("setup: apt-get failed:\nE: Unable to locate package"), std::string::npos) << r.out;

    FakeSystem bad;
    r = bad.run("everything");
    // A wrong job name has its own status, 2, apart from the 1 of an install that could not be
    // done.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("unknown job 'everything'"), std::string::npos);
}
