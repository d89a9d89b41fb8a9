// "-u": every command with and without it on the simulated PC. With it the caches are
// off (CR0.CD and NW set, WBINVD and INVD executed) from before the command pass, so the
// command and everything it reads or writes runs uncached, and they are on again at
// exit on every path; the verdict, the output and the memory are those of the run
// without it. Where the caches cannot be turned off (a 386, a protected-mode host) the
// command does not run: the message and 255.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "simrun.h"

namespace {

constexpr uint64_t CR0_START = 0x10;           // ET; caches on
constexpr uint64_t CR0_UNCACHED = 0x60000010;  // CD and NW set

const char *const kDump = "  100000:  41 42 43 44 45 46 47 48 -49 4A 4B 4C 4D 4E 4F 50  ABCDEFGHIJKLMNOP\n";

std::vector<std::string> machine_keys(std::vector<std::string> extra)
{
    std::vector<std::string> keys = {"smbios=" RZK_SIM_DATA_DIR "/m3584.dumpbin",
                                     "e820raw=" RZK_SIM_DATA_DIR "/m3584.e820raw", "clock=2026-12-06 10:00:00",
                                     "preset=200010=41424344"};
    keys.insert(keys.end(), extra.begin(), extra.end());
    return keys;
}

SimResult run(const std::vector<std::string> &args, const std::vector<std::string> &extra)
{
    SimMachine m;
    m.settings = machine_keys(extra);
    m.files["R.TXT"] = kDump;
    m.timeout_s = 60;
    return run_checked(m, args);
}

std::vector<std::string> with_u(std::vector<std::string> args)
{
    args.insert(args.begin(), "-u");
    return args;
}

struct Row {
    std::vector<std::string> args;
    std::vector<std::string> keys;  // machine keys beyond the common ones
    int level;
};

// Every command once, a help switch, no command, a parameter error, the A20 refusal,
// and commands ended by a key.
const std::vector<Row> kRows = {
    {{"/RB", "100000", "-cd", "0"}, {}, 0},
    {{"/rw", "200010", "-cd", "4241"}, {}, 0},
    {{"/RD", "200010", "-cd", "1"}, {}, 255},
    {{"/WB", "100000", "5A"}, {}, 255},
    {{"/ww", "100000", "5A5A"}, {}, 255},
    {{"/WD", "100000", "5A5A5A5A"}, {}, 255},
    {{"/rbit", "200010", "01"}, {}, 0},
    {{"/wbit", "100000", "71"}, {}, 255},
    {{"/FB", "300000", "A5", "20"}, {}, 255},
    {{"/FW", "300000", "A5A5", "10"}, {}, 255},
    {{"/FD", "300000", "A5A5A5A5", "8"}, {}, 255},
    {{"/B", "200000", "300000", "40"}, {}, 255},
    {{"/C", "200000", "400000", "40"}, {}, 255},
    {{"/C", "400000", "500000", "40"}, {}, 0},
    {{"/CPB", "400000", "0", "40"}, {}, 0},
    {{"/CPW", "200010", "4241", "2"}, {}, 0},
    {{"/CPD", "200000", "0", "40"}, {}, 255},
    {{"/D", "200000"}, {"keys=Esc"}, 255},
    {{"/DD", "200000", "20001F", "-bin", "D.BIN"}, {}, 255},
    {{"/T", "200000", "200100", "ABCD"}, {}, 0},
    {{"/RF", "R.TXT"}, {}, 0},
    {{"/A", "200000"}, {"keys_after=50:x"}, 0},
    {{"-t", "1", "/S", "3584", "0"}, {}, 0},
    {{"-t", "2", "/S", "3584", "0"}, {}, 255},
    {{"-t", "3", "-s", "3000", "3100", "/S"}, {}, 0},
    {{"/S", "3584", "0"}, {}, 0},
    {{"-t", "6", "/S", "3584", "0"}, {}, 0},
    {{"/CPS"}, {}, 0},
    {{"/CWS", "0"}, {}, 255},
    {{"/CM", "1", "3584"}, {}, 0},
    {{"/CS", "1", "400"}, {}, 255},
    {{"/?"}, {}, 255},
    {{"-nl"}, {}, 255},
    {{"/WD", "100000"}, {}, 255},                                         // Parameter .. ERROR
    {{"/RB", "100000"}, {"a20=closed", "kbc=none", "port92=none"}, 255},  // "A20 Gate Cannot Be Opened ..."
};

std::string str(const std::vector<std::string> &args)
{
    std::string s;
    for (const std::string &a : args) s += (s.empty() ? "" : " ") + a;
    return s;
}

}  // namespace

TEST(Uncached, EveryCommandRunsWithTheCachesOffAndEndsWithThemOn)
{
    for (const Row &row : kRows) {
        SCOPED_TRACE(str(row.args));
        SimResult cached = run(row.args, row.keys);
        SimResult uncached = run(with_u(row.args), row.keys);

        EXPECT_EQ(cached.status, row.level) << cached.out;
        EXPECT_EQ(cached.stats["cache_disables"], 0u);
        EXPECT_EQ(cached.stats["cache_enables"], 0u);
        EXPECT_EQ(cached.stats["wbinvd"] + cached.stats["invd"], 0u);
        EXPECT_EQ(cached.stats["cr0_blset"], CR0_START);
        EXPECT_EQ(cached.stats["uncached_accesses"], 0u);
        EXPECT_EQ(cached.stats["cr0"], CR0_START);

        EXPECT_EQ(uncached.status, row.level) << uncached.out;
        EXPECT_EQ(uncached.out, cached.out);
        EXPECT_EQ(uncached.memlog, cached.memlog);
        EXPECT_EQ(uncached.stats["cache_disables"], 1u);
        EXPECT_EQ(uncached.stats["wbinvd"], 2u);  // before and after the bits are set
        EXPECT_EQ(uncached.stats["invd"], 2u);
        // off when the command pass set up flat real mode for the command ...
        EXPECT_EQ(uncached.stats["cr0_blset"], CR0_UNCACHED);
        EXPECT_GT(uncached.stats["uncached_accesses"], 0u);
        // ... and on again at exit
        EXPECT_EQ(uncached.stats["cache_enables"], 1u);
        EXPECT_EQ(uncached.stats["cr0"], CR0_START);
        if (row.args[0] != "/A") {
            EXPECT_EQ(uncached.screen, cached.screen);
            EXPECT_EQ(uncached.files, cached.files);
        }
    }
}

TEST(Uncached, MemoryCommandsMakeEveryAccessUncached)
{
    // The fill's 32 writes and 32 reads, all after the caches went off. "-u" stands
    // behind the command here, so the command pass sets up flat real mode (and tests
    // the A20 gate) as often as without it.
    SimResult fill = run({"-nl", "/FD", "300000", "1", "20", "-u"}, {});
    EXPECT_EQ(fill.stats["writes32"], 32u);
    EXPECT_GE(fill.stats["uncached_accesses"], 64u);
    SimResult plain = run({"-nl", "/FD", "300000", "1", "20"}, {});
    EXPECT_EQ(plain.stats["writes32"], 32u);
    EXPECT_EQ(plain.stats["uncached_accesses"], 0u);
    // the same accesses with and without "-u", and those after the switch uncached
    uint64_t all = fill.stats["reads8"] + fill.stats["reads16"] + fill.stats["reads32"] + fill.stats["writes8"] +
                   fill.stats["writes16"] + fill.stats["writes32"];
    EXPECT_LE(fill.stats["uncached_accesses"], all);
    EXPECT_EQ(all, plain.stats["reads8"] + plain.stats["reads16"] + plain.stats["reads32"] + plain.stats["writes8"] +
                       plain.stats["writes16"] + plain.stats["writes32"]);
}

TEST(Uncached, RefusedWhereTheCachesCannotBeTurnedOff)
{
    struct {
        std::vector<std::string> keys;
    } hosts[] = {{{"cpu=386"}}, {{"protected=yes"}}};
    for (const auto &host : hosts) {
        for (const Row &row : kRows) {
            SCOPED_TRACE(str(row.args) + " on " + host.keys[0]);
            SimResult r = run(with_u(row.args), host.keys);
            EXPECT_EQ(r.status, 255);
            EXPECT_EQ(r.out, "") << "the command must not run";
            EXPECT_TRUE(r.memlog.empty());
            EXPECT_EQ(r.files.count("RZ-K.log"), 0u);
            EXPECT_EQ(r.stats["wbinvd"] + r.stats["invd"], 0u);
            EXPECT_EQ(r.stats["cr0"] & 0x60000000u, 0u);
            if (row.args[0] != "-nl") {
                // under a protected-mode host the run ends as it does without "-u"
                EXPECT_EQ(trimmed(r.row(4)), host.keys[0] == "protected=yes"
                                                 ? "In Protect Mode, Don't load EMM386.EXE ..."
                                                 : "Cache Cannot Be Disabled ...");
                EXPECT_EQ(trimmed(r.row(25)), std::string(32, ' ') + "Return_Code=-1");
            }
        }
    }
    // without "-u" a 386 runs the commands as before
    SimResult r = run({"/RB", "100000", "-cd", "0"}, {"cpu=386"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.stats["cache_disables"], 0u);
}

TEST(Uncached, CachesTheBiosLeftOffStayOff)
{
    // Bochs's BIOS leaves CD and NW set: "-u" flushes and runs the command uncached, and
    // End leaves them as it found them, on every path.
    const std::vector<std::vector<std::string>> lines = {
        {"-u", "/C", "400000", "500000", "40"},
        {"-u", "/A", "200000"},
        {"-u", "/WD", "100000"},
        {"/C", "400000", "500000", "40"},
    };
    for (const std::vector<std::string> &args : lines) {
        SCOPED_TRACE(str(args));
        SimResult r = run(args, {"caches=off", "keys=x"});
        EXPECT_EQ(r.stats["cr0"], CR0_UNCACHED);
        EXPECT_EQ(r.stats["cr0_blset"], CR0_UNCACHED);
        EXPECT_EQ(r.stats["cache_enables"], 0u);
        EXPECT_EQ(r.stats["wbinvd"], args[0] == "-u" ? 2u : 0u);
    }
    SimResult aging = run({"-u", "/A", "200000"}, {"caches=off", "keys=x"});
    EXPECT_NE(aging.files["RZ-K.log"].find("\nCache: Disabled\n"), std::string::npos);
}

TEST(Uncached, OptionErrorsBeforeTheCommandPassLeaveTheCachesAlone)
{
    // "-Mask" without its value ends in the option pass, before the caches are touched.
    SimResult r = run({"-u", "/RB", "100000", "-Mask"}, {});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.stats["cache_disables"], 0u);
    EXPECT_EQ(r.stats["cache_enables"], 0u);
    EXPECT_EQ(r.stats["cr0"], CR0_START);
}

TEST(Uncached, AgingLogAndScreenSayHowItRan)
{
    const std::string start = "Start Time: Sun Dec 06 10:00:00 2026\n\n";
    // a key after three passes: the test ran, so it passes
    const std::string rest = "Aging Address: 00200000\nPass: 000000002\nEnd Time: Sun Dec 06 10:00:00 2026\n";
    SimResult u = run({"-u", "/A", "200000"}, {"keys_after=3:x"});
    EXPECT_EQ(u.status, 0);
    EXPECT_EQ(u.files["RZ-K.log"], start + "Cache: Disabled\n" + rest);
    EXPECT_EQ(u.text(45, 59, 5), "Cache: Disabled");
    EXPECT_EQ(trimmed(u.text(1, 44, 5)), "    Start Time: Sun Dec 06 10:00:00 2026");
    SimResult plain = run({"/A", "200000"}, {"keys_after=3:x"});
    EXPECT_EQ(plain.files["RZ-K.log"], start + rest);
    EXPECT_EQ(trimmed(plain.text(41, 80, 5)), "");
    // a mismatch ends the test the same way: the caches on again, the line in the log
    SimResult bad = run({"-u", "/A", "200000"}, {"fault=200001:3:stuck1", "preset=200000=00000000"});
    EXPECT_EQ(bad.status, 255);
    EXPECT_NE(bad.files["RZ-K.log"].find(start + "Cache: Disabled\nAging Address: 00200000\nWrite Data: "),
              std::string::npos)
        << bad.files["RZ-K.log"];
    EXPECT_EQ(bad.stats["cr0"], CR0_START);
}
