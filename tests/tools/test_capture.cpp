// tools/rzk-capture: the machine files it writes from sysfs trees give rz-k-sim the same
// answers as the tables and maps the trees were made of; a tree without DMI tables or
// without a memory map still gives a machine; this machine can be captured; and the
// DOS-side capture (/DD F0000 FFFFF -bin F.BIN, then rom=F0000:F.BIN) holds the tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simrun.h"
#include "tools_run.h"

namespace fs = std::filesystem;

namespace {

const std::string kCapture = std::string(RZK_ROOT_DIR) + "/tools/rzk-capture";

std::string corpus(const std::string &name) { return std::string(RZK_SIM_DATA_DIR) + "/corpus/" + name; }

struct Captured {
    CommandResult run;
    std::string machine, dumpbin;  // the files written ("" when not written)
};

Captured capture(const std::string &root, const std::string &path_first = "")
{
    TempDir dir;
    Captured c;
    fs::path out = dir.path / "station.machine";
    std::string path = path_first.empty() ? "" : "PATH=" + quoted(path_first) + ":\"$PATH\" ";
    c.run =
        run_command(path + "python3 " + quoted(kCapture) + " --root " + quoted(root) + " -o " + quoted(out.string()));
    if (fs::exists(out)) c.machine = read_whole(out);
    if (fs::exists(dir.path / "station.dumpbin")) c.dumpbin = read_whole(dir.path / "station.dumpbin");
    return c;
}

// Status, standard output and screen of one command line on a machine.
void expect_same_answers(const SimMachine &reference, const SimMachine &captured, const std::string &what)
{
    const std::vector<std::vector<std::string>> commands = {
        {"/S", "-t", "1"}, {"/S"}, {"/S", "-t", "2"}, {"/CM", "1", "4096"}, {"/CM", "2", "8192"}, {"/CPS"}};
    for (const std::vector<std::string> &args : commands) {
        SimResult want = run_sim(reference, args), got = run_sim(captured, args);
        std::string line = what + ": " + args[0] + (args.size() > 1 ? " " + args[1] : "");
        ASSERT_EQ(want.setup_error, "");
        EXPECT_NE(want.status, 2) << line << want.err;
        EXPECT_EQ(got.status, want.status) << line << got.err;
        EXPECT_EQ(got.out, want.out) << line;
        EXPECT_EQ(got.screen, want.screen) << line;
    }
}

}  // namespace

TEST(Capture, FixtureTreesGiveTheAnswersOfTheirTablesAndMaps)
{
    struct Case {
        std::string tree;
        std::vector<std::string> reference;  // the table and map the tree was made of
        std::string dumpbin;                 // the same tables in dump-bin layout, "" none
        bool map;
    } cases[] = {
        {"t440s",
         {"smbios=" + corpus("fwupd-tables-T440s.dumpbin"), "e820raw=" + corpus("m4g.e820raw")},
         "fwupd-tables-T440s.dumpbin",
         true},
        {"xps9365-no-memmap",
         {"smbios=" + corpus("fwupd-tables64-XPS9365.dumpbin")},
         "fwupd-tables64-XPS9365.dumpbin",
         false},
        {"m3584-no-dmi", {"e820raw=" + corpus("m3584.e820raw")}, "", true},
    };
    for (const Case &c : cases) {
        Captured cap = capture(std::string(RZK_TOOLS_DATA_DIR) + "/" + c.tree);
        ASSERT_EQ(cap.run.status, 0) << c.tree << ": " << cap.run.out;
        ASSERT_NE(cap.machine, "") << c.tree;
        EXPECT_EQ(cap.machine.rfind("# rz-k-sim machine captured by rzk-capture on ", 0), 0u) << cap.machine;
        // The part it could not find is named, and only that one.
        EXPECT_EQ(cap.run.out.find("dmi/tables is missing") != std::string::npos, c.dumpbin.empty()) << cap.run.out;
        EXPECT_EQ(cap.run.out.find("memmap is missing") != std::string::npos, !c.map) << cap.run.out;
        if (!c.dumpbin.empty()) {
            // Byte for byte what dmidecode --dump-bin makes of the same tables.
            EXPECT_EQ(cap.dumpbin, read_whole(corpus(c.dumpbin))) << c.tree;
            EXPECT_NE(cap.machine.find("\nsmbios=station.dumpbin\n"), std::string::npos) << cap.machine;
        } else {
            EXPECT_EQ(cap.dumpbin, "");
            EXPECT_EQ(cap.machine.find("smbios="), std::string::npos) << cap.machine;
        }
        // The reference's E801h comes from the SeaBIOS capture; the captured machine's from
        // its memory map, as SeaBIOS makes it.
        SimMachine reference, captured;
        reference.settings = c.reference;
        captured.machine_file = cap.machine;
        captured.files["station.dumpbin"] = cap.dumpbin;
        expect_same_answers(reference, captured, c.tree);
    }
}

TEST(Capture, TheMapAndTheRamThatFollowsFromIt)
{
    Captured cap = capture(std::string(RZK_TOOLS_DATA_DIR) + "/m3584-no-dmi");
    ASSERT_EQ(cap.run.status, 0) << cap.run.out;
    std::string lines;
    std::istringstream in(cap.machine);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("e820=", 0) == 0 || line.rfind("ram=", 0) == 0) lines += line + "\n";
    EXPECT_EQ(lines, "e820=0:9FC00:1\ne820=9FC00:400:2\ne820=F0000:10000:2\ne820=100000:BFEE0000:1\n"
                     "e820=BFFE0000:20000:2\ne820=FFFC0000:40000:2\ne820=100000000:20000000:1\n"
                     "e820=FD00000000:300000000:2\n"
                     "ram=0-9FBFF\nram=9FC00-9FFFF\nram=100000-BFFDFFFF\nram=BFFE0000-BFFFFFFF\n");
}

TEST(Capture, NothingToCaptureWritesNothing)
{
    TempDir empty;
    Captured cap = capture(empty.path.string());
    EXPECT_EQ(cap.run.status, 1);
    EXPECT_NE(cap.run.out.find("rzk-capture: nothing captured"), std::string::npos) << cap.run.out;
    EXPECT_EQ(cap.machine, "");
}

TEST(Capture, ThisMachine)
{
    if (!fs::is_directory("/sys/firmware/memmap")) GTEST_SKIP() << "no /sys/firmware/memmap on this machine";
    size_t entries = 0;
    for (const auto &e : fs::directory_iterator("/sys/firmware/memmap"))
        if (e.is_directory()) ++entries;
    Captured cap = capture("/");
    ASSERT_EQ(cap.run.status, 0) << cap.run.out;
    size_t e820 = 0;
    std::istringstream in(cap.machine);
    for (std::string line; std::getline(in, line);) e820 += line.rfind("e820=", 0) == 0;
    EXPECT_EQ(e820, entries) << cap.machine;

    SimMachine m;
    m.machine_file = cap.machine;
    m.files["station.dumpbin"] = cap.dumpbin;
    SimResult r = run_sim(m, {"/S", "-t", "1"});
    EXPECT_TRUE(r.status == 0 || r.status == 255) << r.status << r.err;
    EXPECT_EQ(r.err, "");
    // Each entry is a row of the E820 table on the screen.
    size_t rows = 0;
    for (const std::string &row : r.screen) rows += row.find(" - 0000") != std::string::npos;
    EXPECT_EQ(rows, entries);
}

TEST(Capture, DmidecodeWhereTheKernelShowsNoTables)
{
    if (fs::exists("/sys/firmware/dmi/tables/DMI")) GTEST_SKIP() << "this machine's kernel shows its tables";
    TempDir fake;
    const std::string table = corpus("u-root-smbios_table.bin");
    write_whole(fake.path / "dmidecode", "#!/bin/sh\n[ \"$1\" = --dump-bin ] && cp " + quoted(table) + " \"$2\"\n");
    fs::permissions(fake.path / "dmidecode", fs::perms::owner_all);
    Captured cap = capture("/", fake.path.string());
    ASSERT_EQ(cap.run.status, 0) << cap.run.out;
    EXPECT_EQ(cap.dumpbin, read_whole(table));
    EXPECT_NE(cap.machine.find(": LENOVO 20N2CTO1WW ("), std::string::npos) << cap.machine;
    // Only on the machine itself: another root's missing tables are not this machine's.
    cap = capture(std::string(RZK_TOOLS_DATA_DIR) + "/m3584-no-dmi", fake.path.string());
    EXPECT_EQ(cap.dumpbin, "");
}

// On the station under DOS: /DD F0000 FFFFF -bin F.BIN keeps the F segment, and a machine
// with rom=F0000:F.BIN has the same tables, as long as the BIOS keeps them there.
TEST(Capture, FSegmentDumpFromDosHoldsTablesBelowOneMegabyte)
{
    const std::vector<std::string> station = {"smbios=" + corpus("u-root-smbios_table.bin"), "memory=3072"};
    SimMachine dos;
    dos.settings = station;
    SimResult dump = run_sim(dos, {"/DD", "F0000", "FFFFF", "-bin", "F.BIN"});
    ASSERT_EQ(dump.files["F.BIN"].size(), 0x10000u) << dump.err;

    SimMachine rehearsal;
    rehearsal.settings = {"memory=3072", "rom=F0000:F.BIN"};
    rehearsal.files["F.BIN"] = dump.files["F.BIN"];
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"/CM", "2", "32768"}, {"/CM", "1", "8192"}, {"/CPS"}, {"/S", "-t", "5"}}) {
        SimResult want = run_sim(dos, args), got = run_sim(rehearsal, args);
        EXPECT_EQ(got.status, want.status) << args[0] << got.err;
        EXPECT_EQ(got.screen, want.screen) << args[0];
    }
    // A table the BIOS keeps above 1 MB is not in the dump: only its entry point is.
    SimMachine high;
    high.settings = {"smbios=" + corpus("u-root-smbios_table.bin"), "memory=3072", "smbios_table=BFFF0000"};
    dump = run_sim(high, {"/DD", "F0000", "FFFFF", "-bin", "F.BIN"});
    rehearsal.files["F.BIN"] = dump.files["F.BIN"];
    EXPECT_EQ(run_sim(high, {"/CM", "2", "32768"}).status, 0);
    EXPECT_EQ(run_sim(rehearsal, {"/CM", "2", "32768"}).status, 255);
}
