// The example batch files of doc/examples, each run to the label its comment promises:
// under DOSBox (a real DOS shell: IF ERRORLEVEL, GOTO, CALL with a parameter), and, where
// DOSBox lacks what a batch needs (SMBIOS, E820h, a key pressed while a run goes on),
// whole on the simulated PC (rz-k-sim --batch) and their same command lines on the QEMU
// stand-in through the small interpreter of batch_interp.h, on machines of known truth.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <unistd.h>

#include "batch_interp.h"
#include "doc_pcs.h"
#include "dosbox_rig.h"
#include "files.h"
#include "qemu_rig.h"
#include "simrun.h"

namespace {

namespace fs = std::filesystem;

std::string example(const std::string &name) { return slurp(fs::path(RZK_DOC_DIR) / "examples" / name); }

std::vector<std::string> words(const std::string &s)
{
    std::istringstream in(s);
    std::vector<std::string> v;
    for (std::string w; in >> w;) v.push_back(w);
    return v;
}

// The batch on a simulated PC, rehearsed whole by rz-k-sim --batch (one machine from the
// first line to the last). Lines put in after each label, ECHO and TYPE record the labels
// reached and what was shown, one entry each, in files of the batch's folder.
batch_interp::Trace on_sim(const std::string &bat, SimMachine m, const std::vector<std::string> &params = {"X"})
{
    const std::string end = "@@END@@";
    std::string traced;
    std::istringstream in(bat);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        traced += line + "\r\n";
        std::string s = batch_interp::strip(line), u = batch_interp::upper(s);
        if (!s.empty() && s[0] == ':') traced += "ECHO " + batch_interp::upper(s.substr(1)) + ">>LABELS.TXT\r\n";
        if (u.rfind("ECHO ", 0) == 0 || u.rfind("TYPE ", 0) == 0)
            traced += s + ">>SHOWN.TXT\r\nECHO " + end + ">>SHOWN.TXT\r\n";
    }
    m.sim_options = false;
    m.files["T.BAT"] = traced;
    std::vector<std::string> args;
    for (const std::string &set : m.settings) args.insert(args.end(), {"--set", set});
    args.insert(args.end(), {"--batch", "T.BAT"});
    args.insert(args.end(), params.begin(), params.end());
    SimResult r = run_checked(m, args);
    batch_interp::Trace t;
    t.error = r.err;
    std::istringstream labels(r.files["LABELS.TXT"]);
    for (std::string l; std::getline(labels, l);) t.labels.push_back(batch_interp::strip(l));
    std::string shown = r.files["SHOWN.TXT"];
    for (size_t at = 0, e; (e = shown.find(end + "\r\n", at)) != std::string::npos; at = e + end.size() + 2) {
        std::string entry = shown.substr(at, e - at);
        if (entry.size() >= 2 && entry.compare(entry.size() - 2, 2, "\r\n") == 0) entry.resize(entry.size() - 2);
        t.echoes.push_back(entry);
    }
    return t;
}

// The batch on the QEMU stand-in: every RZ-K line of the file in one boot, in file order,
// then the batch's flow over their errorlevels. Only for batches whose lines do not depend
// on one another (checks that read), so a line's result does not depend on which lines
// before it the batch ran.
batch_interp::Trace on_qemu(const std::string &bat, qemu_rig::QemuJob job)
{
    std::vector<std::string> lines = batch_interp::program_lines(bat, {"X"});
    job.szProgramPath = RZK_COM_PATH;
    for (const std::string &l : lines) {
        std::string args, redirect;
        batch_interp::program_line("RZ-K " + l, &args, &redirect);
        qemu_rig::QemuRun run(args);
        if (!job.runs.empty() && !job.runs[0].keysLater.empty()) run.keysLater = job.runs[0].keysLater;
        job.runs.push_back(run);
    }
    if (job.runs.size() > lines.size()) job.runs.erase(job.runs.begin());  // the template run
    qemu_rig::QemuResult result = qemu_rig::RunJob(job);
    EXPECT_TRUE(result.blOK) << result.szError;
    size_t next = 0;
    auto runner = [&](const std::string &args, const std::string &) {
        EXPECT_LT(next, result.runs.size()) << args;
        if (next >= result.runs.size()) return 255;
        EXPECT_EQ(job.runs[next].szArgs, args);
        EXPECT_EQ(result.runs[next].szFault, "");
        return result.runs[next++].nErrorLevel;
    };
    auto reader = [&](const std::string &name) {
        auto it = result.files.find(name);
        return it == result.files.end() ? std::string("File not found - " + name) : it->second;
    };
    return batch_interp::run(bat, {"X"}, runner, reader);
}

void expect_label(const batch_interp::Trace &t, const std::string &label, const std::string &what)
{
    EXPECT_EQ(t.error, "") << what;
    ASSERT_FALSE(t.labels.empty()) << what;
    EXPECT_EQ(t.labels.front(), label) << what;
}

class ExampleBatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::is_regular_file(RZK_COM_PATH)) << "RZ-K.COM is missing at " << RZK_COM_PATH;
        ASSERT_TRUE(fs::is_directory(fs::path(RZK_DOC_DIR) / "examples"));
    }
};

// Under DOSBox every batch runs from a real DOS shell; a line after each label records the
// label reached (the batch is otherwise run as shipped). Two machines: 32 MB, where the
// memory batches can pass, and 16 MB, where nothing lies at 16 MB.
struct DosCase {
    const char *call;   // the batch line, "CALL NAME.BAT [parameter]"
    const char *label;  // the label it must reach
};

dosbox_rig::DosBatchResult run_dosbox(unsigned mb, const std::vector<DosCase> &cases,
                                      const std::vector<std::string> &extraConfig = {})
{
    dosbox_rig::DosBatch batch;
    batch.nMemSizeMB = mb;
    batch.extraConfig = extraConfig;
    batch.hostFiles["RZ-K.COM"] = RZK_COM_PATH;
    for (const auto &e : fs::directory_iterator(fs::path(RZK_DOC_DIR) / "examples")) {
        std::string name = e.path().filename().string();
        std::istringstream in(slurp(e.path()));
        std::string traced;
        for (std::string line; std::getline(in, line);) {
            traced += line + "\n";
            std::string s = batch_interp::strip(line);
            if (!s.empty() && s[0] == ':') traced += "ECHO " + name + s + ">>TRACE.TXT\r\n";
        }
        batch.inputFiles[name] = traced;
    }
    for (const DosCase &c : cases) batch.lines.emplace_back(std::string(c.call), false);
    batch.nTimeoutSeconds = 120;
    return dosbox_rig::RunBatch(batch);
}

void expect_dosbox_labels(const dosbox_rig::DosBatchResult &r, const std::vector<DosCase> &cases)
{
    ASSERT_TRUE(r.blOK) << r.szError;
    auto it = r.files.find("TRACE.TXT");
    ASSERT_NE(it, r.files.end());
    // one label and END per case, in the order of the cases
    std::istringstream in(it->second);
    std::vector<std::string> reached;
    for (std::string l; std::getline(in, l);) {
        l = batch_interp::strip(l);
        if (l.find(":END") == std::string::npos) reached.push_back(l);
    }
    ASSERT_EQ(reached.size(), cases.size()) << it->second;
    for (size_t i = 0; i < cases.size(); i++) {
        std::string name = words(cases[i].call).at(1);
        EXPECT_EQ(reached[i], name + ":" + cases[i].label) << cases[i].call;
    }
}

TEST_F(ExampleBatch, DosBoxWith32MBPassesTheMemoryBatchesAndFindsItsBiosName)
{
    ASSERT_FALSE(dosbox_rig::szFindDosBox().empty()) << "DOSBox not found";
    std::vector<DosCase> cases = {{"CALL WRITEV.BAT", "PASS"},
                                  {"CALL SAVEREST.BAT", "PASS"},
                                  {"CALL ROMFIND.BAT DOSBox", "PASS"},
                                  {"CALL ROMFIND.BAT SeaBIOS", "FAIL"},
                                  {"CALL ROMFIND.BAT", "FAIL"}};
    dosbox_rig::DosBatchResult r = run_dosbox(32, cases);
    expect_dosbox_labels(r, cases);
    // the round trip left its dump: text and binary of the 256 bytes
    EXPECT_EQ(r.files["SAVE.BIN"], std::string(256, '\xA5'));
    EXPECT_NE(r.files["SAVE.TXT"].find(" 1000000:  A5 A5"), std::string::npos) << r.files["SAVE.TXT"];
}

TEST_F(ExampleBatch, DosBoxWith16MBFailsEveryBatchThatNeedsWhatItLacks)
{
    ASSERT_FALSE(dosbox_rig::szFindDosBox().empty()) << "DOSBox not found";
    std::vector<DosCase> cases = {{"CALL DIMM.BAT", "FAIL"},     // no SMBIOS
                                  {"CALL MEMSIZE.BAT", "FAIL"},  // no E820h
                                  {"CALL WRITEV.BAT", "FAIL"},   // nothing at 16 MB
                                  {"CALL SAVEREST.BAT", "FAIL"}, {"CALL AGING.BAT", "FAIL"},
                                  {"CALL MEMTEST.BAT", "FAIL"}};  // no E820h, E801h or XMS
    dosbox_rig::DosBatchResult r = run_dosbox(16, cases);
    expect_dosbox_labels(r, cases);
    EXPECT_NE(r.files["RZ-K.LOG"].find("Aging Address: 01000000"), std::string::npos) << r.files["RZ-K.LOG"];
    // nothing tested, nothing written: the record says why
    std::string log = r.files["MEMTEST.LOG"];
    EXPECT_NE(log.find("RESULT=ERROR CODE=255"), std::string::npos) << log;
}

// With DOSBox's own XMS driver MEMTEST.BAT passes: the test takes the driver's blocks
// (DOSBox gives no E820h or E801h map), and the record says what it tested.
TEST_F(ExampleBatch, DosBoxWithItsXmsDriverPassesTheMemoryTest)
{
    ASSERT_FALSE(dosbox_rig::szFindDosBox().empty()) << "DOSBox not found";
    std::vector<DosCase> cases = {{"CALL MEMTEST.BAT", "PASS"}};
    dosbox_rig::DosBatchResult r = run_dosbox(32, cases, {"[dos]", "xms=true"});
    expect_dosbox_labels(r, cases);
    std::string log = r.files["MEMTEST.LOG"];
    for (const char *want : {"RESULT=PASS CODE=0 ", " passes=1 seed=1 ", " errors=0"})
        EXPECT_NE(log.find(want), std::string::npos) << want << "\n" << log;
}

// DIMM.BAT on tables of known truth: the board it describes passes; one step off in any
// checked figure fails.
TEST_F(ExampleBatch, DimmAcceptanceOnTheSimulatedPcAndTheQemuStandIn)
{
    const std::string bat = example("DIMM.BAT");
    struct Board {
        const char *what;
        std::vector<doc_pcs::Slot> slots;
        const char *label;
    };
    std::vector<doc_pcs::Slot> good = doc_pcs::board_slots();
    std::vector<doc_pcs::Slot> small = good, empty = good, slow = good, moved = good;
    small[2].size_mb = 4096;
    empty[2] = {"DIMM_B1", 0, 0, 0};
    slow[0].configured_mhz = 2400;
    moved[1] = good[2];  // the second module in the 2nd slot instead of the 3rd
    moved[2] = good[1];
    const std::vector<Board> boards = {{"the described board", good, "PASS"},
                                       {"a 4096 MB module in slot 3", small, "FAIL"},
                                       {"slot 3 empty", empty, "FAIL"},
                                       {"slot 1 configured to 2400 MHz", slow, "FAIL"},
                                       {"the module in slot 2, not 3", moved, "FAIL"}};
    for (const Board &b : boards) {
        SimMachine m;
        m.files["board.bin"] = doc_pcs::board_dumpbin(b.slots);
        m.settings = {"smbios=board.bin"};
        batch_interp::Trace t = on_sim(bat, m);
        expect_label(t, b.label, std::string("sim: ") + b.what);
        EXPECT_EQ(t.echoes.back(), std::string("DIMM acceptance: ") + b.label) << b.what;
    }
    // QEMU: SeaBIOS's own tables with the board's type 16 and 17 records put in their
    // place (-smbios file=, a file per type).
    for (size_t i : {0u, 1u, 3u}) {
        qemu_rig::QemuJob job;
        job.extraArgs = qemu_rig::SmbiosFileArgs(doc_pcs::memory_records(boards[i].slots), "rzk-doc-board");
        batch_interp::Trace t = on_qemu(bat, job);
        expect_label(t, boards[i].label, std::string("QEMU: ") + boards[i].what);
    }
}

TEST_F(ExampleBatch, MemorySizeOnTheSimulatedPcAndTheQemuStandIn)
{
    const std::string bat = example("MEMSIZE.BAT");
    for (auto [mb, label] : {std::pair<int, const char *>{2048, "PASS"}, {1024, "FAIL"}, {4000, "FAIL"}}) {
        SimMachine m;
        m.settings = {"memory=" + std::to_string(mb)};
        expect_label(on_sim(bat, m), label, "sim " + std::to_string(mb) + " MB");
        qemu_rig::QemuJob job;
        job.nMemoryMB = unsigned(mb);
        expect_label(on_qemu(bat, job), label, "QEMU " + std::to_string(mb) + " MB");
    }
}

// AGING.BAT passes when the operator stops it with a key after some passes, and fails on
// a bit that does not hold or where no memory is; the log is shown either way.
TEST_F(ExampleBatch, AgingOnTheSimulatedPcAndTheQemuStandIn)
{
    const std::string bat = example("AGING.BAT");
    SimMachine pc_k;
    ASSERT_TRUE(doc_pcs::machine("PC-K", &pc_k));
    batch_interp::Trace t = on_sim(bat, pc_k);
    expect_label(t, "PASS", "sim, a key after 2000 polls");
    ASSERT_EQ(t.echoes.size(), 2u);
    EXPECT_NE(t.echoes[1].find("Aging Address: 01000000"), std::string::npos) << t.echoes[1];
    EXPECT_NE(t.echoes[1].find("Pass: "), std::string::npos) << t.echoes[1];

    SimMachine faulty = pc_k;
    faulty.settings.push_back("fault=1000002:5:flip");
    t = on_sim(bat, faulty);
    expect_label(t, "FAIL", "sim, a bit that reads inverted");
    ASSERT_EQ(t.echoes.size(), 2u);
    EXPECT_NE(t.echoes[1].find("Pass: 000000000"), std::string::npos) << t.echoes[1];

    qemu_rig::QemuJob job;
    qemu_rig::QemuRun templ;
    templ.keysLater = {{5, {qemu_rig::KEY_SPACE}}};
    job.runs.push_back(templ);
    t = on_qemu(bat, job);
    expect_label(t, "PASS", "QEMU, a key after 5 ticks");
    job.nMemoryMB = 16;  // nothing at 16 MB
    t = on_qemu(bat, job);
    expect_label(t, "FAIL", "QEMU with 16 MB");
}

// MEMTEST.BAT tests the map above 1 MB: a sound PC passes, a faulty bit fails, and the
// record line names the failing address.
TEST_F(ExampleBatch, MemTestOnTheSimulatedPc)
{
    const std::string bat = example("MEMTEST.BAT");
    SimMachine m;
    m.settings = {"memory=8"};
    batch_interp::Trace t = on_sim(bat, m);
    expect_label(t, "PASS", "sim, 8 MB");
    ASSERT_EQ(t.echoes.size(), 2u);
    EXPECT_NE(t.echoes[1].find("RESULT=PASS"), std::string::npos) << t.echoes[1];
    EXPECT_NE(t.echoes[1].find("ranges=100000-7FFFFF"), std::string::npos) << t.echoes[1];

    m.settings.push_back("fault=200000:3:flip");
    t = on_sim(bat, m);
    expect_label(t, "FAIL", "sim, a bit that reads inverted");
    ASSERT_EQ(t.echoes.size(), 2u);
    EXPECT_NE(t.echoes[1].find("RESULT=FAIL"), std::string::npos) << t.echoes[1];
    EXPECT_NE(t.echoes[1].find("addr=200000 "), std::string::npos) << t.echoes[1];
}

}  // namespace
