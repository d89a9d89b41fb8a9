// The same command lines through both builds: RZ-K.COM on QEMU (SeaBIOS, our DOS
// stand-in) and rz-k-sim on a simulated PC given the same SMBIOS table, compared on
// standard output, the final screen (characters, attributes, cursor) and the
// errorlevel. The table is the one QEMU builds (from its own records or from records
// injected with -smbios file=): RZ-K.COM dumps it in QEMU and the simulated PC gets the
// bytes, so both read one table. Covers "/CPS" limits in every form, totals of 2 TB and
// more, "/CPS" on a PC without a coprocessor, and ordinary memory commands.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "rzk_qemu.h"
#ifdef RZK_SIM_PATH
#include "dmi_builder.h"
#include "simrun.h"
#endif

namespace {

#ifdef RZK_SIM_PATH

using qemu_rig::QemuJob;
using qemu_rig::DumpBytes;
using qemu_rig::QemuResult;
using qemu_rig::QemuRunResult;

// Arguments as the DOS runtime splits a command tail: blanks separate, double quotes
// group ("" is an empty argument, " -5" keeps its blank).
std::vector<std::string> Split(const std::string &szTail)
{
    std::vector<std::string> args;
    size_t i = 0;
    while (i < szTail.size()) {
        while (i < szTail.size() && szTail[i] == ' ') ++i;
        if (i == szTail.size()) break;
        std::string arg;
        bool blQuoted = false;
        for (; i < szTail.size() && (blQuoted || szTail[i] != ' '); ++i)
            if (szTail[i] == '"')
                blQuoted = !blQuoted;
            else
                arg += szTail[i];
        args.push_back(arg);
    }
    return args;
}

// The SMBIOS table QEMU builds for these arguments, as a dmidecode --dump-bin image
// (entry point at 0 naming its table at 20h): one boot finds the entry point in the F
// segment, a second dumps the table it names.
std::string SeaBiosDumpbin(const std::vector<std::string> &extraArgs)
{
    QemuJob job;
    job.szProgramPath = RZK_COM_PATH;
    job.runs.emplace_back("/DD F0000 FFFFF");
    job.runs[0].szRedirect = "FSEG.TXT";
    job.extraArgs = extraArgs;
    QemuResult first = qemu_rig::RunJob(job);
    EXPECT_TRUE(first.blOK) << first.szError;
    const std::map<uint32_t, uint8_t> fseg = DumpBytes(first.files["FSEG.TXT"]);
    if (fseg.size() != 0x10000u) {
        ADD_FAILURE() << "the F segment dump holds " << fseg.size() << " bytes";
        return "";
    }
    auto by = [&](uint32_t at) { return uint32_t(fseg.at(at)); };
    auto dw = [&](uint32_t at) { return by(at) | by(at + 1) << 8 | by(at + 2) << 16 | by(at + 3) << 24; };
    uint32_t dwEntry = 0, dwTable = 0, dwLength = 0, dwAddressAt = 0;
    size_t nEntryLength = 0;
    for (uint32_t at = 0xF0000; at < 0xFFFE0 && !dwEntry; at += 16) {
        if (dw(at) == 0x5F4D535F) {  // "_SM_"
            dwEntry = at;
            nEntryLength = 0x1F;
            dwTable = dw(at + 0x18);
            dwLength = by(at + 0x16) | by(at + 0x17) << 8;
            dwAddressAt = 0x18;
        } else if (dw(at) == 0x334D535F && by(at + 4) == '_') {  // "_SM3_"
            dwEntry = at;
            nEntryLength = 0x18;
            dwTable = dw(at + 0x10);
            dwLength = dw(at + 0x0C);
            dwAddressAt = 0x10;
        }
    }
    if (!dwEntry || !dwLength) {
        ADD_FAILURE() << "no SMBIOS entry point in QEMU's F segment";
        return "";
    }
    char szDump[40];
    std::snprintf(szDump, sizeof szDump, "/DD %X %X", dwTable, dwTable + dwLength - 1);
    job.runs[0] = qemu_rig::QemuRun(szDump);
    job.runs[0].szRedirect = "TABLE.TXT";
    QemuResult second = qemu_rig::RunJob(job);
    EXPECT_TRUE(second.blOK) << second.szError;
    const std::map<uint32_t, uint8_t> table = DumpBytes(second.files["TABLE.TXT"]);
    std::string image;
    for (size_t i = 0; i < nEntryLength; ++i) image += char(by(dwEntry + uint32_t(i)));
    image.resize(0x20, '\0');
    for (uint32_t i = 0; i < dwLength; ++i) {
        auto it = table.find(dwTable + i);
        if (it == table.end()) {
            ADD_FAILURE() << "the table dump misses byte " << i;
            return "";
        }
        image += char(it->second);
    }
    // the table follows the entry point, as in a dump-bin file (the simulated PC puts it
    // where it likes and writes the address back)
    for (int i = 0; i < 4; ++i) image[dwAddressAt + i] = char(i == 0 ? 0x20 : 0);
    if (nEntryLength == 0x18)
        for (int i = 4; i < 8; ++i) image[dwAddressAt + i] = 0;
    return image;
}

// Records for QEMU's -smbios file=: one array and its modules, sizes in MB through the
// extended size field (SMBIOS 2.7), so totals of terabytes can be told; and, when
// qwRangeBytes is not 0, one type 19 range of that many bytes from 0 in the extended
// address fields (QEMU then leaves out its own).
std::string InjectedModules(const std::vector<uint32_t> &sizesMB, uint64_t qwRangeBytes = 0)
{
    std::string s = structure(SMB_TYPE_MEMORY_ARRAY, 0x3000,
                              std::string("\x03\x03\x03", 3) + le(0x80000000u, 4) + le(0xFFFE, 2) +
                                  le(sizesMB.size(), 2) + le(uint64_t(1) << 45, 8));
    for (size_t i = 0; i < sizesMB.size(); ++i) {
        std::string f = le(0x3000, 2) + le(0xFFFE, 2) + le(64, 2) + le(64, 2) + le(SMB17_SIZE_EXTENDED, 2);
        f += std::string("\x09\x00\x01\x00\x1A", 5) + le(0x0080, 2) + le(2400, 2) + std::string(5, '\0');
        f += le(sizesMB[i], 4) + le(2400, 2);
        s += structure(SMB_TYPE_MEMORY_DEVICE, uint16_t(0x3100 + i), f, {"SLOT" + std::to_string(i)});
    }
    if (qwRangeBytes)
        s += structure(SMB_TYPE_ARRAY_MAPPED, 0x3200,
                       le(SMB19_ADDRESS_EXTENDED, 4) + le(SMB19_ADDRESS_EXTENDED, 4) + le(0x3000, 2) + char(3) +
                           le(0, 8) + le(qwRangeBytes - 1, 8));
    return s;
}

struct DiffCase {
    std::string szArgs;  // as typed after RZ-K.COM
    bool blEsc = false;  // an Esc waiting when the program starts
};

// Runs every case in one QEMU boot and each on the simulated PC; compares all three.
void ExpectBothAlike(const std::vector<DiffCase> &cases, const std::vector<std::string> &extraArgs,
                     const std::vector<std::string> &simSettings, const std::string &szDumpbin = "",
                     const std::map<std::string, std::string> &simFiles = {})
{
    QemuJob job;
    job.szProgramPath = RZK_COM_PATH;
    job.extraArgs = extraArgs;
    for (const DiffCase &c : cases) {
        job.runs.emplace_back(c.szArgs);
        job.runs.back().blClsBefore = true;  // each starts on a blank screen, as the simulated PC
        if (c.blEsc) job.runs.back().keysNow = {qemu_rig::KEY_ESC};
    }
    QemuResult qemu = qemu_rig::RunJob(job);
    ASSERT_TRUE(qemu.blOK) << qemu.szError;
    ASSERT_EQ(qemu.runs.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("RZ-K.COM " + cases[i].szArgs + " on " + (simSettings.empty() ? "" : simSettings.back()));
        const QemuRunResult &q = qemu.runs[i];
        EXPECT_EQ(q.szFault, "");
        SimMachine m;
        m.settings = simSettings;
        m.files = simFiles;
        if (cases[i].blEsc) m.settings.push_back("keys=Esc");
        if (!szDumpbin.empty()) {
            m.files["table.bin"] = szDumpbin;
            m.settings.push_back("smbios=table.bin");
        }
        SimResult s = run_sim(m, Split(cases[i].szArgs));
        ASSERT_EQ(s.setup_error, "");
        EXPECT_EQ(mismatch(qemu_rig::OutcomeOf(q), outcome_of(s)), "");
        EXPECT_EQ(s.chars, q.screenChars);  // cell for cell: 00h and blanks apart
        EXPECT_EQ(s.attrs, q.screenAttrs);
        EXPECT_EQ(s.cursor_x, q.nCursorX);
        EXPECT_EQ(s.cursor_y, q.nCursorY);
    }
}

// Limits in every form a user types: decimal, exponent, hexadecimal, inf and nan,
// negative (a leading blank: "-5" itself is taken for an option and leaves 10), empty,
// beyond the single-precision range, and no number at all.
// clang-format off
const char *const kLimits[] = {
    "", "10", "12.5", "99.9", "99.95", "100",                       // decimal
    "1e2", "1E-1", "1e40", "1e-50", "3.4028235e38",                 // exponent, beyond single precision
    "0x10", "0x1p4", "0X1.8P3", "0x1.9p6", "0x1.6p3",               // hexadecimal
    "inf", "INFINITY", "\" -inf\"", "nan", "\" -nan\"",             // inf and nan
    "-5", "\" -5\"", "+7", "  8",                                   // signs and blanks
    "\"\"", "abc", "1,5",                                            // empty, no number
    "0.0000001", "99.9999999999999999999", "11.1111", "11.112",     // near a digit's edge
};
// clang-format on

std::vector<DiffCase> CompareCases()
{
    std::vector<DiffCase> cases;
    for (const char *szLimit : kLimits) cases.push_back({std::string("-nl /CPS ") + szLimit});
    cases.push_back({"/CPS"});
    cases.push_back({"/CPS 50 -nl"});
    return cases;
}

TEST_F(RzkQemuTest, DifferentialCompareLimitsOnSeaBiosRecords)
{
    // QEMU's own records: 2048 MB by type 17 and by type 19, a ratio of 0
    const std::string szTable = SeaBiosDumpbin({});
    ASSERT_FALSE(szTable.empty());
    ExpectBothAlike(CompareCases(), {}, {}, szTable);
}

TEST_F(RzkQemuTest, DifferentialCompareLimitsOnInjectedModules)
{
    // 2304 MB of modules against QEMU's 2048 MB range: 256/2304, about 11.11 percent
    const std::vector<std::string> args = qemu_rig::SmbiosFileArgs(InjectedModules({2048, 256}), "rzk-diff-2304");
    const std::string szTable = SeaBiosDumpbin(args);
    ASSERT_FALSE(szTable.empty());
    ExpectBothAlike(CompareCases(), args, {}, szTable);
}

// Three terabytes of modules: totals above 2^31 KB, printed unsigned by both builds.
// With a range of 3 TB less 1 GB the percentage is about 0.03; with no range of ours
// QEMU's own 2 GB range is the type 19 total.
TEST_F(RzkQemuTest, DifferentialTerabyteTotalsPrintUnsigned)
{
    const std::vector<uint32_t> modules = {1048576, 1048576, 1048576};
    for (uint64_t qwRange : {0x2FF40000000ull, 0ull}) {
        SCOPED_TRACE(qwRange ? "with a type 19 range" : "without a type 19 range of ours");
        const std::vector<std::string> args =
            qemu_rig::SmbiosFileArgs(InjectedModules(modules, qwRange), "rzk-diff-3tb");
        const std::string szTable = SeaBiosDumpbin(args);
        ASSERT_FALSE(szTable.empty());
        ExpectBothAlike({{"-nl /CPS 99.9"},
                         {"-nl /CPS 0.0325"},
                         {"-nl /CPS 0.033"},
                         {"-nl /CPS inf"},
                         {"-nl /CPS 0x1.9p6"},
                         {"-nl -t 5 /S"},
                         {"-nl -t 5 /S 3145728"}},
                        args, {}, szTable);
        // and the line itself: no minus sign, the larger total (and without a range the
        // difference too) above 2^31
        SimMachine m;
        m.files["table.bin"] = szTable;
        m.settings = {"smbios=table.bin"};
        SimResult s = run_sim(m, {"-nl", "/CPS", "100"});
        EXPECT_NE(s.out.find("  Total: 3145728 MB 0 KB\n"), std::string::npos) << s.out;
        EXPECT_EQ(s.out.find("-"), std::string::npos) << s.out;
        const size_t at = s.out.find("\n\n\n  ");
        ASSERT_NE(at, std::string::npos) << s.out;
        unsigned long long qwDiff = 0, qwMax = 0;
        ASSERT_EQ(std::sscanf(s.out.c_str() + at + 5, "%llu/%llu", &qwDiff, &qwMax), 2) << s.out;
        EXPECT_EQ(qwMax, 3221225472ull);
        if (!qwRange) EXPECT_EQ(qwDiff, qwMax - 2097152ull);
    }
}

// A simulated PC without a coprocessor against QEMU with one: the same lines, the same
// verdicts.
TEST_F(RzkQemuTest, DifferentialCompareWithoutCoprocessor)
{
    const std::vector<std::string> args = qemu_rig::SmbiosFileArgs(InjectedModules({2048, 256}), "rzk-diff-2304n");
    const std::string szTable = SeaBiosDumpbin(args);
    ASSERT_FALSE(szTable.empty());
    ExpectBothAlike(CompareCases(), args, {"fpu=none"}, szTable);
}

// Under KVM, where the instruction emulator cannot run x87 instructions in real mode,
// "/CPS" gives the line and verdict of the simulated PC all the same.
TEST_F(RzkQemuTest, DifferentialCompareUnderKvm)
{
    if (!qemu_rig::blKvmUsable()) GTEST_SKIP() << "/dev/kvm not usable";
    const std::vector<std::string> args = qemu_rig::SmbiosFileArgs(InjectedModules({2048, 256}), "rzk-diff-kvm");
    const std::string szTable = SeaBiosDumpbin(args);
    ASSERT_FALSE(szTable.empty());
    QemuJob job;
    job.szProgramPath = RZK_COM_PATH;
    job.extraArgs = args;
    job.blKvm = true;
    job.nTimeoutSeconds = 120;
    for (const char *szArgs : {"-nl /CPS 12.5", "-nl /CPS 0x1.6p3"}) job.runs.emplace_back(szArgs);
    QemuResult qemu = qemu_rig::RunJob(job);
    ASSERT_TRUE(qemu.blOK) << qemu.szError;
    ASSERT_EQ(qemu.runs.size(), 2u);
    SimMachine m;
    m.files["table.bin"] = szTable;
    m.settings = {"smbios=table.bin"};
    for (size_t i = 0; i < job.runs.size(); ++i) {
        SimResult s = run_sim(m, Split(job.runs[i].szArgs));
        EXPECT_EQ(qemu.runs[i].szFault, "");
        // one boot, no screen cleared between the runs: the errorlevel and the output
        const Outcome q = qemu_rig::OutcomeOf(qemu.runs[i]), o = outcome_of(s);
        EXPECT_EQ(o.errorlevel, q.errorlevel) << job.runs[i].szArgs;
        EXPECT_EQ(o.output, q.output) << job.runs[i].szArgs;
    }
    EXPECT_EQ(qemu.runs[0].nErrorLevel, 0);
    EXPECT_EQ(qemu.runs[1].nErrorLevel, 255);
}

// Ordinary commands over memory both machines hold as zeros (3 MB on), written and
// filled only where nothing later reads; both clocks stand at the same time, so the
// aging test's screen agrees too. Left out: "/RF" (restore files have their own
// comparison of the two builds) and "/A" without a key waiting (it runs until a key
// comes, and the two rigs time keys differently: timer ticks against keyboard polls).
TEST_F(RzkQemuTest, DifferentialOrdinaryCommands)
{
    const std::vector<DiffCase> cases = {
        {"/RB 300000"},
        {"/RW 300010 -cd 0"},
        {"/RD 300020 -Mask FF -cd 1"},
        {"/RBit 300000 3 0"},
        {"/RB 300000 -nl"},
        {"-4UI /RD 300000"},
        {"/WB 400000 5A"},
        {"/WW 400010 1234"},
        {"/WD 400020 CAFEBABE"},
        {"/WBit 400030 3 1"},
        {"/FB 500000 AA 100"},
        {"/FW 500200 1234 100"},
        {"/FD 500400 CAFEBABE 100"},
        {"/B 300000 600000 100"},
        {"/C 300000 310000 100"},
        {"/CPB 300000 0 100"},
        {"/CPW 300000 1 100"},
        {"/CPD 300000 0 100"},
        {"/DD 300000 30003F"},
        {"/DD 300000 30003F -bin D.BIN"},
        {"/D 300000", true},
        {"/T 300000 3000FF Z"},
        {"/T 300000 3000FF 0000 -h"},
        {"/A 300100", true},
        {"/A 300100 /RB 300000", true},
        {"/RB"},
        {"/XYZ"},
        {"-nl -t 5 /S 2048"},
        {"-nl /CM 1 2048"},
        {"-nl /CWS 0"},
    };
    ExpectBothAlike(cases, {}, {"ram_init=zero"}, SeaBiosDumpbin({}));
}

// The memory test on small ranges: passes, seeds, the plain variant, an Esc waiting (no
// whole pass), every refusal, and a range where nothing holds what is written: QEMU's
// unassigned addresses in the PCI hole read 0 and drop writes, which the simulated PC
// gets as a ROM of zeros there. The progress line, the error lines, the verdict and the
// totals agree row for row.
TEST_F(RzkQemuTest, DifferentialMemoryTest)
{
    const std::vector<DiffCase> cases = {
        {"/MT 200000 20FFFF -seed 1"},
        {"-nl /MT 300000 33FFFF -seed 77 -pass 2"},
        {"-4UI /MT 400000 4003FF -seed 3"},
        {"-nl /MT 200000 20FFFF", true},
        {"/MT 90000000 9000FFFF -seed 1"},
        {"-4UI -nl /MT 90000000 9000003F -seed 5"},
        {"-nl /MT 80000 FFFFF"},
        {"-nl /MT 300000 200000"},
        {"-nl /MT 200000"},
        {"-nl /MT 200001 200002"},
        {"-nl /MT FFFC0000 FFFFFFFF"},
    };
    ExpectBothAlike(cases, {},
                    {"ram_init=zero", "rom_area=C0000-FFFFF", "rom_area=90000000-9000FFFF", "load=90000000:ZERO.BIN"},
                    SeaBiosDumpbin({}), {{"ZERO.BIN", std::string(0x10000, '\0')}});
}

// Standard output redirected to a file: the fills' items and the dump lines go through
// the stdout stream's 512-byte buffer, whose end falls inside items of every width (the
// counts put it at other offsets of an item each time), and dumps start and end inside a
// line. Compared byte for byte with the simulated PC's standard output, and on the screen,
// whose cursor the dump's separator still moves.
TEST_F(RzkQemuTest, DifferentialRedirectedFillsAndDumps)
{
    const char *const aszCases[] = {
        "/FB 500000 AA 1FF", "/FW 500400 1234 101", "/FD 500800 CAFEBABE 171", "/FD 500800 7 3",
        "/DD 300007 30012C", "/DD 30000F 300010",   "/DD 300005 300005",       "/DD 300000 300FFF",
    };
    QemuJob job;
    job.szProgramPath = RZK_COM_PATH;
    for (size_t i = 0; i < std::size(aszCases); ++i) {
        job.runs.emplace_back(aszCases[i]);
        job.runs.back().szRedirect = "OUT" + std::to_string(i) + ".TXT";
        job.runs.back().blClsBefore = true;
    }
    QemuResult qemu = qemu_rig::RunJob(job);
    ASSERT_TRUE(qemu.blOK) << qemu.szError;
    ASSERT_EQ(qemu.runs.size(), std::size(aszCases));
    for (size_t i = 0; i < std::size(aszCases); ++i) {
        SCOPED_TRACE(std::string("RZ-K.COM ") + aszCases[i] + " > " + job.runs[i].szRedirect);
        const QemuRunResult &q = qemu.runs[i];
        EXPECT_EQ(q.szFault, "");
        SimMachine m;
        m.settings = {"ram_init=zero", "redirected=1"};
        SimResult s = run_sim(m, Split(aszCases[i]));
        ASSERT_EQ(s.setup_error, "");
        Outcome want = qemu_rig::OutcomeOf(q);
        want.output = unix_lines(qemu.files[job.runs[i].szRedirect]);
        EXPECT_EQ(mismatch(want, outcome_of(s)), "");
        EXPECT_EQ(s.chars, q.screenChars);
        EXPECT_EQ(s.cursor_x, q.nCursorX);
        EXPECT_EQ(s.cursor_y, q.nCursorY);
    }
}

#else

TEST_F(RzkQemuTest, DifferentialNeedsTheSimulatedPc)
{
    ADD_FAILURE() << "this build has no rz-k-sim to compare RZ-K.COM with";
}

#endif

}  // namespace
