// The station kit on real DOS. The station floppy that tools/release --boot makes from a
// DOS boot floppy boots unattended under QEMU (FreeDOS's and MS-DOS 4.00's floppies from
// ../shared/, each skipped with a message where it is absent), runs STATION.BAT and leaves
// a RESULTS.TXT whose every line parses, with the CODE the batch saw; a key in its first
// seconds gives the prompt instead. Every example batch and STATION.BAT rehearsed with
// rz-k-sim --batch gives, line by line, the errorlevels the same RZ-K lines give under
// FreeDOS (the FreeDOS rig, one boot). What does not fit on a boot floppy, or an image
// that is no boot floppy, is refused without a station image.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "files.h"
#include "freedos_rig.h"
#include "record_parse.h"
#include "simrun.h"

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = RZK_ROOT_DIR;
const fs::path kShared = kRoot.parent_path() / "shared";

int shell(const std::string &cmd, std::string *out = nullptr)
{
    std::string full = "(" + cmd + ") 2>&1";
    FILE *p = popen(full.c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    std::string s;
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) s.append(buf, n);
    int st = pclose(p);
    if (out) *out = s;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

std::string quoted(const fs::path &p) { return "'" + p.string() + "'"; }

void spill(const fs::path &p, const std::string &text)
{
    std::ofstream f(p, std::ios::binary);
    f << text;
}

std::string upper(std::string s)
{
    for (char &c : s) c = char(toupper((unsigned char)c));
    return s;
}

std::vector<std::string> dos_lines(const std::string &text)
{
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        v.push_back(l);
    }
    return v;
}

// The RZ-K arguments of a batch line "RZ-K ..." (without "RZ-K"), or "" for other lines.
std::string program_args(const std::string &line)
{
    std::string u = upper(line);
    for (const char *name : {"RZ-K.COM ", "RZ-K "})
        if (u.rfind(name, 0) == 0) return line.substr(strlen(name));
    return "";
}

// The batch with, after each RZ-K line, its line number and errorlevel appended to
// A:\TRACE.TXT (no digit right before the ">>", which some shells would read as a
// handle).
std::string traced(const std::string &bat, const std::string &name)
{
    std::string out;
    std::vector<std::string> lines = dos_lines(bat);
    for (size_t i = 0; i < lines.size(); i++) {
        out += lines[i] + "\r\n";
        if (program_args(lines[i]).empty()) continue;
        std::string at = "ECHO " + name + " line=" + std::to_string(i + 1) + " level=";
        out += "IF ERRORLEVEL 255 " + at + "255 >>A:\\TRACE.TXT\r\n";
        out += "IF NOT ERRORLEVEL 1 " + at + "0 >>A:\\TRACE.TXT\r\n";
    }
    return out;
}

struct Ran {
    size_t line;       // 1-based, in the batch as shipped
    std::string args;  // the RZ-K arguments, parameters put in
    std::string level;
};

// The trace read back: each line "NAME line=N level=L" with N's arguments.
std::vector<Ran> ran_lines(const std::string &trace, const std::string &bat, const std::vector<std::string> &params)
{
    std::vector<Ran> v;
    std::vector<std::string> lines = dos_lines(bat);
    for (const std::string &l : dos_lines(trace)) {
        size_t a = l.find(" line="), b = l.find(" level=");
        if (a == std::string::npos || b == std::string::npos) continue;
        Ran r;
        r.line = std::stoul(l.substr(a + 6, b - a - 6));
        r.level = l.substr(b + 7);
        r.level.erase(r.level.find_last_not_of(' ') + 1);
        std::string args = r.line && r.line <= lines.size() ? program_args(lines[r.line - 1]) : "";
        for (size_t i = 0; i < params.size(); i++)
            for (size_t at; (at = args.find("%" + std::to_string(i + 1))) != std::string::npos;)
                args.replace(at, 2, params[i]);
        r.args = args;
        v.push_back(r);
    }
    return v;
}

bool have_qemu() { return shell("command -v qemu-system-i386 >/dev/null") == 0; }

// ---------------------------------------------------------------------------------------
// The station floppy.

struct Dos {
    const char *name;
    fs::path floppy;
};

const Dos kDoses[] = {{"FreeDOS", kShared / "freedos" / "fdboot144.img"},
                      {"MS-DOS 4.00", kShared / "msdos4" / "MSDOS4.IMG"}};

// tools/release --no-build [--boot IMG] into dist/ under work; its output.
int release(const fs::path &work, const std::string &extra, std::string *out)
{
    fs::path build = fs::path(RZK_COM_PATH).parent_path();
    return shell("RZK_BUILD_DIR=" + quoted(build) + " RZK_DIST_DIR=" + quoted(work / "dist") + " " +
                     quoted(kRoot / "tools" / "release") + " --no-build " + extra,
                 out);
}

std::string revision()
{
    std::string h = slurp(kRoot / "src" / "rz-k.h");
    size_t at = h.find("#define RZK_REVISION \"");
    return at == std::string::npos ? "" : h.substr(at + 22, h.find('"', at + 22) - at - 22);
}

// The names in an image's root (upper case, "NAME.EXT").
std::vector<std::string> root_names(const fs::path &img)
{
    std::string out;
    shell("mdir -b -i " + quoted(img) + " ::/", &out);
    std::vector<std::string> v;
    for (std::string l : dos_lines(out)) {
        if (l.rfind("::/", 0) == 0) l = l.substr(3);
        while (!l.empty() && l.back() == '/') l.pop_back();
        if (!l.empty()) v.push_back(upper(l));
    }
    return v;
}

// Boots the floppy under QEMU until the batch powers it off (the exit status QEMU gives);
// with blKey a space is typed 2.5 s after the start, through QEMU's monitor. 256 MB: the
// batch's memory test of all memory takes a few seconds.
int boot(const fs::path &img, bool blKey, std::string *out)
{
    std::string qemu = "timeout 180 qemu-system-i386 -m 256 -drive file=" + quoted(img) +
                       ",format=raw,if=floppy -boot a -display none -no-reboot"
                       " -device isa-debug-exit,iobase=0xf4,iosize=0x04";
    if (!blKey) return shell(qemu, out);
    // The status of a pipeline is its last command's: QEMU's.
    return shell("(sleep 2.5; echo 'sendkey spc'; sleep 8) | " + qemu + " -monitor stdio > /dev/null", out);
}

class StationFloppy : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *tool : {"mcopy", "mtype", "mdir", "mren", "minfo", "nasm"})
            ASSERT_EQ(shell(std::string("command -v ") + tool + " >/dev/null"), 0) << tool << " is missing";
        ASSERT_TRUE(fs::is_regular_file(RZK_COM_PATH));
        work = fs::temp_directory_path() / ("rzk-station-" + std::to_string(getpid()));
        fs::remove_all(work);
        fs::create_directories(work);
    }
    void TearDown() override { fs::remove_all(work); }
    // The station floppy tools/release --boot makes from the DOS's boot floppy, in dist/
    // under work; "" when that floppy is absent (said so) or the release failed.
    fs::path station_of(const Dos &dos)
    {
        if (!fs::is_regular_file(dos.floppy)) {
            std::printf("[ SKIPPED  ] %s: %s is absent\n", dos.name, dos.floppy.string().c_str());
            return "";
        }
        fs::remove_all(work / "dist");
        std::string out;
        fs::path station = work / "dist" / ("RZK-" + revision() + "-STATION.IMG");
        if (release(work, "--boot " + quoted(dos.floppy), &out) != 0 || !fs::is_regular_file(station)) {
            ADD_FAILURE() << "tools/release --boot failed: " << out;
            return "";
        }
        return station;
    }
    fs::path work;
};

TEST_F(StationFloppy, BootsUnattendedUnderEachDosAndLeavesParsableResults)
{
    if (!have_qemu()) GTEST_SKIP() << "qemu-system-i386 not found";
    int booted = 0;
    for (const Dos &dos : kDoses) {
        SCOPED_TRACE(dos.name);
        fs::path station = station_of(dos);
        if (station.empty()) continue;
        std::string out;
        EXPECT_EQ(fs::file_size(station), fs::file_size(dos.floppy));

        // The boot floppy's own files stay (its AUTOEXEC.BAT renamed), the kit is added.
        std::vector<std::string> before = root_names(dos.floppy), after = root_names(station);
        for (std::string n : before) {
            if (n == "AUTOEXEC.BAT") n = "AUTOEXEC.ORG";
            EXPECT_NE(std::find(after.begin(), after.end(), n), after.end()) << n << " of the boot floppy is lost";
        }
        for (const char *n : {"RZ-K.COM", "STATION.BAT", "AUTOEXEC.BAT", "WAITKEY.COM", "QUICKREF.TXT", "LICENSE.TXT",
                              "RZ-K.TXT", "EXAMPLES"})
            EXPECT_NE(std::find(after.begin(), after.end(), n), after.end()) << n << " is not on the station floppy";

        // A copy to boot: STATION.BAT traced, and QEMU powered off after AUTOEXEC.BAT
        // has run it (the rig's RIG.COM X writes to the debug-exit port).
        fs::path img = work / "boot.img";
        fs::copy_file(station, img, fs::copy_options::overwrite_existing);
        std::string bat = slurp(kRoot / "doc" / "station" / "STATION.BAT");
        spill(work / "STATION.BAT", traced(bat, "STATION"));
        std::string autoexec = slurp(kRoot / "doc" / "station" / "AUTOEXEC.BAT");
        spill(work / "AUTOEXEC.BAT", autoexec + "IF ERRORLEVEL 255 ECHO END line=0 level=255 >>A:\\TRACE.TXT\r\n"
                                                "IF NOT ERRORLEVEL 1 ECHO END line=0 level=0 >>A:\\TRACE.TXT\r\n"
                                                "A:\\RIG.COM X\r\n");
        ASSERT_EQ(shell("mcopy -o -i " + quoted(img) + " " + quoted(work / "STATION.BAT") + " " +
                            quoted(work / "AUTOEXEC.BAT") + " " + quoted(RZK_FREEDOS_RIG_COM) + " ::/",
                        &out),
                  0)
            << out;
        fs::path keyed = work / "keyed.img";
        fs::copy_file(img, keyed, fs::copy_options::overwrite_existing);
        ASSERT_EQ(boot(img, false, &out), 0x2A * 2 + 1) << "QEMU did not power off through the batch's end: " << out;
        booted++;
        // A key in the first seconds gives the prompt: STATION.BAT does not run.
        ASSERT_EQ(boot(keyed, true, &out), 0x2A * 2 + 1) << out;
        EXPECT_NE(shell("mdir -i " + quoted(keyed) + " ::/RESULTS.TXT", &out), 0) << "STATION.BAT ran after a key";

        std::string results, trace;
        ASSERT_EQ(shell("mtype -i " + quoted(img) + " ::/RESULTS.TXT", &results), 0) << results;
        ASSERT_EQ(shell("mtype -i " + quoted(img) + " ::/TRACE.TXT", &trace), 0) << trace;
        std::vector<Ran> ran = ran_lines(trace, bat, {});
        ASSERT_FALSE(ran.empty()) << trace;
        Ran end = ran.back();
        ASSERT_EQ(end.line, 0u) << "the batch's own errorlevel was not recorded: " << trace;
        ran.pop_back();
        // Every RZ-K line with "-log" left one record, in order, with its errorlevel.
        std::vector<Ran> logged;
        for (const Ran &r : ran)
            if (r.args.find("-log A:\\RESULTS.TXT") != std::string::npos) logged.push_back(r);
        std::vector<std::string> records = record_lines(results);
        ASSERT_EQ(records.size(), logged.size()) << results << trace;
        bool blFailed = false;
        for (size_t i = 0; i < records.size(); i++) {
            RecordLine rec;
            std::string why;
            ASSERT_TRUE(parse_record(records[i], &rec, &why)) << why << ": " << records[i];
            EXPECT_EQ(rec.get("CODE"), logged[i].level) << records[i];
            EXPECT_EQ(rec.get("CMD"), logged[i].args.substr(0, logged[i].args.find(" >"))) << records[i];
            std::string result = rec.get("RESULT");
            if (result == "FAIL" || result == "ERROR") blFailed = true;
        }
        // The verdict: FAIL (and 255) exactly when a check failed.
        EXPECT_EQ(end.level, blFailed ? "255" : "0") << results;
    }
    if (!booted) GTEST_SKIP() << "no DOS boot floppy in " << kShared;
}

// The example batches as shipped, run by each DOS's own shell from the station floppy's
// EXAMPLES folder (a remark with angle brackets would stop FreeDOS's), each to the label
// its remarks promise on a 2048 MB QEMU PC. A line after each label records the labels
// reached; the aging test, last, is stopped by a key typed once it runs. The memory test
// of all memory runs in a boot of its own, on a PC of 64 MB and without keys.
TEST_F(StationFloppy, ExampleBatchesReachTheirLabelsUnderEachDos)
{
    if (!have_qemu()) GTEST_SKIP() << "qemu-system-i386 not found";
    struct Case {
        const char *call, *label;
    };
    const std::vector<Case> aging = {
        {"WRITEV.BAT", "PASS"},
        {"SAVEREST.BAT", "PASS"},
        {"MEMSIZE.BAT", "PASS"},
        {"DIMM.BAT", "FAIL"},
        {"ROMFIND.BAT NO-SUCH-TEXT", "FAIL"},
        {"ROMFIND.BAT", "FAIL"},
        {"AGING.BAT", "PASS"},
    };
    const std::vector<Case> memtest = {{"MEMTEST.BAT", "PASS"}};
    struct Set {
        const std::vector<Case> &cases;
        unsigned nMemoryMB;
        bool blKeys;
    } sets[] = {{aging, 2048, true}, {memtest, 64, false}};
    int booted = 0;
    for (const Dos &dos : kDoses)
        for (const Set &set : sets) {
            const std::vector<Case> &cases = set.cases;
            SCOPED_TRACE(cases.back().call);
            SCOPED_TRACE(dos.name);
            fs::path station = station_of(dos);
            if (station.empty()) continue;
            std::string out;
            fs::path img = work / "examples.img";
            fs::copy_file(station, img, fs::copy_options::overwrite_existing);
            std::string autoexec = "@ECHO OFF\r\nA:\r\nCD \\EXAMPLES\r\nPATH A:\\\r\n";
            for (const Case &c : cases) {
                // the aging test's key waits for these marks: at its address, then at one nothing
                // overwrites (keys_on_change.py)
                if (std::string(c.call) == "AGING.BAT")
                    autoexec +=
                        "A:\\RZ-K -nl /WD 1000000 11223344 > NUL\r\nA:\\RZ-K -nl /WD 1100000 11223344 > NUL\r\n";
                autoexec += std::string("CALL ") + c.call + "\r\n";
            }
            autoexec += "A:\\RIG.COM X\r\n";
            spill(work / "AUTOEXEC.BAT", autoexec);
            ASSERT_EQ(shell("mcopy -o -i " + quoted(img) + " " + quoted(work / "AUTOEXEC.BAT") + " " +
                                quoted(RZK_FREEDOS_RIG_COM) + " ::/",
                            &out),
                      0)
                << out;
            for (const auto &e : fs::directory_iterator(kRoot / "doc" / "examples")) {
                std::string name = e.path().filename().string(), traced;
                for (const std::string &l : dos_lines(slurp(e.path()))) {
                    traced += l + "\r\n";
                    if (!l.empty() && l[0] == ':') traced += "ECHO " + name + l + " >>A:\\TRACE.TXT\r\n";
                }
                spill(work / name, traced);
                ASSERT_EQ(shell("mcopy -o -i " + quoted(img) + " " + quoted(work / name) + " ::/EXAMPLES/", &out), 0)
                    << out;
            }
            std::string qemu = "timeout 180 qemu-system-i386 -m " + std::to_string(set.nMemoryMB) +
                               " -drive file=" + quoted(img) +
                               ",format=raw,if=floppy -boot a -display none -no-reboot"
                               " -device isa-debug-exit,iobase=0xf4,iosize=0x04";
            if (set.blKeys) {
                // The aging test's keys once it has begun writing over the mark before it,
                // however long the batches before it take.
                const fs::path qmp = work / "qmp.sock";
                fs::remove(qmp);
                qemu += " -qmp unix:" + quoted(qmp) + ",server,nowait & q=$!; python3 " +
                        quoted(kRoot / "tests" / "station" / "keys_on_change.py") + " " + quoted(qmp) +
                        " 1000000 1100000 11223344 spc 170 & wait $q; st=$?; wait; exit $st";
            }
            ASSERT_EQ(shell(qemu, &out), 0x2A * 2 + 1) << out;
            booted++;
            std::string trace;
            ASSERT_EQ(shell("mtype -i " + quoted(img) + " ::/TRACE.TXT", &trace), 0) << trace;
            std::vector<std::string> reached;
            for (std::string l : dos_lines(trace)) {
                l.erase(l.find_last_not_of(' ') + 1);
                if (l.find(":END") == std::string::npos) reached.push_back(l);
            }
            ASSERT_EQ(reached.size(), cases.size()) << trace;
            for (size_t i = 0; i < reached.size(); i++) {
                std::string call = cases[i].call;
                EXPECT_EQ(reached[i], call.substr(0, call.find(' ')) + ":" + cases[i].label) << call;
            }
        }
    if (!booted) GTEST_SKIP() << "no DOS boot floppy in " << kShared;
}

TEST_F(StationFloppy, WhatDoesNotFitOrDoesNotBootIsRefused)
{
    std::string out;
    // A FAT floppy with a boot sector and hardly any room left.
    fs::path full = work / "full.img";
    ASSERT_EQ(shell("mformat -i " + quoted(full) + " -C -f 1440 :: && head -c 1400000 /dev/zero > " +
                        quoted(work / "BIG.BIN") + " && mcopy -i " + quoted(full) + " " + quoted(work / "BIG.BIN") +
                        " ::/",
                    &out),
              0)
        << out;
    struct Case {
        const char *what;
        fs::path img;
        const char *message;
    } cases[] = {
        {"a floppy too full", full, "do not fit"},
        {"no such file", work / "none.img", "no boot floppy image"},
        {"not a boot floppy", work / "BIG.BIN", "no boot sector"},
    };
    for (const Case &c : cases) {
        fs::remove_all(work / "dist");
        EXPECT_EQ(release(work, "--boot " + quoted(c.img), &out), 1) << c.what << "\n" << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.what << "\n" << out;
        for (const auto &e : fs::directory_iterator(work / "dist"))
            EXPECT_EQ(e.path().filename().string().find("STATION"), std::string::npos)
                << c.what << ": " << e.path().filename();
    }
}

// ---------------------------------------------------------------------------------------
// The rehearsal against FreeDOS.

struct Rehearsed {
    std::string batch;                // file name
    std::vector<std::string> params;  // %1...
    unsigned nMemoryMB;               // of both PCs
    std::vector<std::string> settings;
};

TEST(RehearsalOnRealDos, EveryExampleAndStationGiveTheSameErrorlevelPerLine)
{
    if (!have_qemu()) GTEST_SKIP() << "qemu-system-i386 not found";

    // The simulated PC stands for the QEMU PC the rig boots: 2048 MB, no SMBIOS modules
    // to pass the DIMM checks (SeaBIOS reports one of 2048 MB at speed 0), and a key for
    // the aging test once it has made some passes. The batches with a memory test of all
    // memory run on PCs of 64 MB, so that the simulated PC tests it in a few seconds.
    std::vector<Rehearsed> runs = {
        {"STATION.BAT", {}, 64, {}},
        {"MEMTEST.BAT", {}, 64, {}},
        {"DIMM.BAT", {}, 2048, {}},
        {"MEMSIZE.BAT", {}, 2048, {}},
        {"WRITEV.BAT", {}, 2048, {}},
        {"SAVEREST.BAT", {}, 2048, {}},
        {"ROMFIND.BAT", {"NO-SUCH-TEXT"}, 2048, {}},
        {"AGING.BAT", {}, 2048, {"keys_after=20000:Space"}},
    };
    struct Expect {
        std::string what, level;
        size_t index;  // in the job's lines
    };
    struct Boot {
        freedos_rig::FdJob job;
        std::vector<Expect> expected;
        size_t nBatches = 0;
    };
    std::map<unsigned, Boot> boots;  // one boot per memory size
    for (const Rehearsed &r : runs) {
        fs::path file =
            r.batch == "STATION.BAT" ? kRoot / "doc" / "station" / r.batch : kRoot / "doc" / "examples" / r.batch;
        std::string bat = slurp(file);
        SimMachine m;
        m.sim_options = false;
        m.timeout_s = 120;  // STATION.BAT and MEMTEST.BAT test 63 MB: seconds on a busy machine
        m.files[r.batch] = traced(bat, r.batch);
        std::vector<std::string> args = {"--set", "memory=" + std::to_string(r.nMemoryMB)};
        for (const std::string &s : r.settings) args.insert(args.end(), {"--set", s});
        args.insert(args.end(), {"--batch", r.batch});
        args.insert(args.end(), r.params.begin(), r.params.end());
        SimResult s = run_sim(m, args);
        ASSERT_FALSE(s.hung) << r.batch << ": the rehearsal did not end in " << m.timeout_s << " s";
        ASSERT_EQ(s.err, "") << r.batch;
        std::vector<Ran> ran = ran_lines(s.files["TRACE.TXT"], bat, r.params);
        ASSERT_FALSE(ran.empty()) << r.batch << ": no RZ-K line ran\n" << s.out;
        EXPECT_EQ(std::to_string(s.status), ran.back().level) << r.batch << ": the exit status is the last errorlevel";
        Boot &boot = boots[r.nMemoryMB];
        boot.job.nMemoryMB = r.nMemoryMB;
        boot.nBatches++;
        for (const Ran &x : ran) {
            freedos_rig::FdLine line;
            line.szArgs = x.args;
            if (x.args.find("/A ") != std::string::npos) {
                // The aging test gets its key once it has begun: the double word there
                // no longer holds what a write put there first.
                freedos_rig::FdLine mark;
                mark.szArgs = "-nl /WD 1000000 11223344 > NUL";
                boot.job.lines.push_back(mark);
                line.szKey = "spc";
                line.dwWatch = 0x1000000;
                line.dwWatchFrom = 0x11223344;
            }
            boot.expected.push_back(
                {r.batch + " line " + std::to_string(x.line) + ": RZ-K " + x.args, x.level, boot.job.lines.size()});
            boot.job.lines.push_back(line);
        }
    }
    // The same lines under each real DOS kernel the rig has, one boot each per memory size.
    int nBooted = 0;
    std::string szSkipped;
    for (freedos_rig::Kernel eKernel : {freedos_rig::Kernel::Freedos, freedos_rig::Kernel::Msdos4}) {
        const char *szKernel = freedos_rig::szKernelName(eKernel);
        std::string why;
        if (freedos_rig::szKernelDir(eKernel, &why).empty()) {
            szSkipped += std::string(szKernel) + ": " + why + "\n";
            continue;
        }
        for (auto &[nMemoryMB, boot] : boots) {
            SCOPED_TRACE(std::to_string(nMemoryMB) + " MB");
            boot.job.eKernel = eKernel;
            freedos_rig::FdResult result = freedos_rig::RunBatch(boot.job, RZK_COM_PATH, RZK_FREEDOS_RIG_COM);
            ASSERT_TRUE(result.blOK) << szKernel << ": " << result.szError;
            ASSERT_EQ(result.lines.size(), boot.job.lines.size()) << szKernel;
            ++nBooted;
            std::printf("[ %-8s ] %zu rehearsed lines of %zu batches in one boot of %u MB, %.1f s\n", szKernel,
                        boot.expected.size(), boot.nBatches, nMemoryMB, result.dSeconds);
            for (const Expect &e : boot.expected) {
                const freedos_rig::FdLineResult &l = result.lines[e.index];
                EXPECT_TRUE(l.blRan) << szKernel << ": " << e.what;
                EXPECT_EQ(l.szKeyError, "") << szKernel << ": " << e.what;
                EXPECT_EQ(l.szErrorLevel, e.level) << szKernel << ": " << e.what << " (rz-k-sim --batch: " << e.level
                                                   << ", " << szKernel << ": " << l.szErrorLevel << ")";
            }
        }
    }
    if (!szSkipped.empty()) std::printf("%s", szSkipped.c_str());
    if (nBooted == 0) GTEST_SKIP() << szSkipped;
}

}  // namespace
