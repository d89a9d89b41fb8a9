// bench.cpp - RZ-K's benchmarks: every memory command of RZ-K.COM held against the
// reference loop of REF.COM (ref.asm) in the same QEMU rig, counted in guest
// instructions under -icount shift=0,sleep=off (the time stamp counter then advances by
// one per instruction, so the figures repeat exactly from boot to boot); under KVM the
// same loops in MB/s beside the host's own memcpy/memcmp; then size and memory.
//
// Not a test: it fails (status 1) only when a benchmark is broken (a run faults, ends
// with the wrong errorlevel or result, or a figure does not repeat), never on a time.
//
//   rzk-bench --rzk RZ-K.COM --ref REF.COM [--quick] [--repeat N] [--kvm|--no-kvm]
//             [--smbios-table FILE] [--sim-seconds S] [--kvm-bytes HEX]
//             [--rzk-map RZ-K.map] [--memtest-only]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>
#include <x86intrin.h>

#include "qemu_rig.h"

using qemu_rig::QemuJob;
using qemu_rig::QemuResult;
using qemu_rig::QemuRun;
using qemu_rig::QemuRunResult;

namespace {

struct Options {
    std::string szRzk, szRef, szSmbiosTable, szRzkMap;
    bool blMemTestOnly = false;
    bool blQuick = false;
    int nRepeat = 2;
    int nKvm = -1;  // -1: when /dev/kvm can be used
    double dSimSeconds = -1;
    uint64_t qwKvmBytes = 0;  // 0: 256 MB when the processor runs flat real mode, else 256 KB
};

Options gOpt;
bool gblBroken = false;
std::string gszTempDir;  // the SMBIOS files, removed at the end

void vBroken(const std::string &szWhat)
{
    std::fprintf(stderr, "rzk-bench: BROKEN: %s\n", szWhat.c_str());
    gblBroken = true;
}

std::string szHex(uint64_t v)
{
    char sz[24];
    std::snprintf(sz, sizeof sz, "%llX", (unsigned long long)v);
    return sz;
}

// ---- one step of a job: a run and what it must end with ----

struct Step {
    QemuRun run;
    int nLevel = -2;       // errorlevel it must end with; -2 = any
    std::string szStdout;  // text its standard output must hold ("" = no check)
};

Step RefStep(const std::string &szTail, const std::string &szResult)
{
    Step s;
    s.run.szArgs = szTail;
    s.run.szProgram = "REF.COM";
    s.nLevel = 0;
    s.szStdout = szResult;
    return s;
}

// RZ-K without its banner, standard output to a file (as the start-and-end run), so
// what is left after subtracting that run is the command's own work.
Step RzkStep(const std::string &szArgs, int nLevel)
{
    Step s;
    s.run.szArgs = "-nl " + szArgs;
    s.run.szRedirect = "OUT.TXT";
    s.nLevel = nLevel;
    return s;
}

struct JobRun {
    QemuResult result;
    std::vector<uint64_t> tsc;  // per step
};

// Boots the job nRepeat times; every step must end as expected and count the same
// number of instructions each time (under icount).
JobRun RunSteps(const std::string &szName, QemuJob job, const std::vector<Step> &steps, int nRepeat, bool blExact)
{
    job.szProgramPath = gOpt.szRzk;
    job.hostFiles["REF.COM"] = gOpt.szRef;
    job.runs.clear();
    for (const Step &s : steps)
        job.runs.push_back(s.run);
    JobRun out;
    for (int k = 0; k < nRepeat; k++) {
        QemuResult r = qemu_rig::RunJob(job);
        if (!r.blOK || r.runs.size() != steps.size()) {
            vBroken(szName + ": the rig failed: " + r.szError);
            out.result = r;
            out.tsc.clear();  // no figures from a failed boot
            return out;
        }
        std::vector<uint64_t> tsc;
        for (size_t i = 0; i < steps.size(); i++) {
            const QemuRunResult &run = r.runs[i];
            std::string szStep = szName + " step " + std::to_string(i) + " (" +
                                 (steps[i].run.szProgram.empty() ? "RZ-K " : "REF ") + steps[i].run.szArgs + ")";
            if (!run.szFault.empty())
                vBroken(szStep + ": " + run.szFault);
            if (!run.unknownCalls.empty())
                vBroken(szStep + ": unknown DOS call");
            if (!run.blTscValid)
                vBroken(szStep + ": no time stamp counter");
            if (steps[i].nLevel != -2 && run.nErrorLevel != steps[i].nLevel)
                vBroken(szStep + ": errorlevel " + std::to_string(run.nErrorLevel) + ", expected " +
                        std::to_string(steps[i].nLevel));
            if (!steps[i].szStdout.empty() && run.szStdout.find(steps[i].szStdout) == std::string::npos)
                vBroken(szStep + ": output \"" + run.szStdout + "\", expected \"" + steps[i].szStdout + "\"");
            tsc.push_back(run.qwTscDelta);
        }
        if (k == 0) {
            out.result = r;
            out.tsc = tsc;
        } else if (blExact && tsc != out.tsc) {
            for (size_t i = 0; i < tsc.size(); i++)
                if (tsc[i] != out.tsc[i])
                    vBroken(szName + " step " + std::to_string(i) + ": " + std::to_string(out.tsc[i]) + " then " +
                            std::to_string(tsc[i]) + " instructions: the count does not repeat");
        }
    }
    return out;
}

QemuJob IcountJob()
{
    QemuJob job;
    job.extraArgs = { "-icount", "shift=0,sleep=off" };
    job.nTimeoutSeconds = gOpt.blQuick ? 60 : 600;
    return job;
}

// ---- the table ----

struct Row {
    std::string szCommand;          // as typed after "-nl"
    std::string szRef;              // the reference loop, as REF.COM's tail ("" = none)
    bool blBest = false;            // REF.COM's best loop ("+" before the tail) runs too
    std::string szStrictTail;       // the strict loop's tail ("*..." or a lean output path), "" = none
    uint64_t qwElements = 0;        // 0 = no elements
    uint64_t qwBestElements = 0;    // the best loop's own count, 0 = qwElements
    uint64_t qwStrictElements = 0;  // the strict loop's own count, 0 = qwElements
    std::string szUnit;
    uint64_t qwTotal = 0, qwRefTotal = 0, qwBestTotal = 0, qwStrictTotal = 0;
    double dGoal = 0;  // 0 = no goal (against the strict loop where there is one, else the best)
    std::string szNote;
};

uint64_t gqwRzkBase = 0, gqwRefBase = 0;

double dPer(uint64_t qwTotal, uint64_t qwBase, uint64_t qwN)
{
    return qwN ? double(qwTotal > qwBase ? qwTotal - qwBase : 0) / double(qwN) : 0;
}

void vPrintTable(const std::vector<Row> &rows)
{
    std::printf(
        "\nGuest instructions (QEMU -icount shift=0,sleep=off; per element = (total - start-and-end run) / elements,\n"
        "for RZ-K.COM less its \"-nl /RB 0\" run (%llu), for REF.COM less its \"N\" run (%llu));\n"
        "ref = REF.COM's plain loop (one element an iteration), best = its loop unrolled by 8 (\"+\"),\n"
        "strict = the strict loop: unrolled by 32 for the blocks, the 2-instruction key test for the search\n"
        "(\"*\"), the lean output paths for the fills, the dumps and the aging pass (\"HB\", \"HW\", \"HD\",\n"
        "\"HL\", \"HA\"); the goal is against the strict loop\n\n",
        (unsigned long long)gqwRzkBase, (unsigned long long)gqwRefBase);
    std::printf("%-34s %10s %-6s %13s %9s %9s %9s %9s %7s %7s %7s %5s %s\n", "RZ-K.COM command", "elements", "unit",
                "instructions", "per elem", "ref/elem", "best/elem", "strict", "/ref", "/best", "/strict", "goal", "");
    auto szFmt = [](const char *szF, double d) {
        char sz[32];
        std::snprintf(sz, sizeof sz, szF, d);
        return std::string(sz);
    };
    for (const Row &r : rows) {
        std::string szPer = "-", szRefPer = "-", szBestPer = "-", szStrictPer = "-", szRatio = "-", szBestRatio = "-",
                    szStrictRatio = "-", szGoal = "", szVerdict = "";
        if (r.qwElements) {
            double dRzk = dPer(r.qwTotal, gqwRzkBase, r.qwElements);
            szPer = szFmt("%.3f", dRzk);
            double dRef = r.szRef.empty() ? 0 : dPer(r.qwRefTotal, gqwRefBase, r.qwElements);
            if (!r.szRef.empty())
                szRefPer = szFmt("%.3f", dRef);
            if (dRef > 0)
                szRatio = szFmt("%.3f", dRzk / dRef);
            double dAgainst = dRef;
            if (r.blBest) {
                double dBest = dPer(r.qwBestTotal, gqwRefBase, r.qwBestElements ? r.qwBestElements : r.qwElements);
                szBestPer = szFmt("%.3f", dBest);
                if (dBest > 0)
                    szBestRatio = szFmt("%.3f", dRzk / dBest);
                dAgainst = dBest;
            }
            if (!r.szStrictTail.empty()) {
                double dStrict =
                    dPer(r.qwStrictTotal, gqwRefBase, r.qwStrictElements ? r.qwStrictElements : r.qwElements);
                szStrictPer = szFmt("%.3f", dStrict);
                if (dStrict > 0)
                    szStrictRatio = szFmt("%.3f", dRzk / dStrict);
                dAgainst = dStrict;
            }
            if (r.dGoal > 0 && dAgainst > 0) {
                szGoal = szFmt("%.2f", r.dGoal);
                szVerdict = dRzk / dAgainst <= r.dGoal ? "met" : "MISSED";
            }
        }
        std::printf("%-34s %10s %-6s %13llu %9s %9s %9s %9s %7s %7s %7s %5s %s%s%s\n", r.szCommand.c_str(),
                    r.qwElements ? std::to_string(r.qwElements).c_str() : "-", r.szUnit.c_str(),
                    (unsigned long long)r.qwTotal, szPer.c_str(), szRefPer.c_str(), szBestPer.c_str(),
                    szStrictPer.c_str(), szRatio.c_str(), szBestRatio.c_str(), szStrictRatio.c_str(), szGoal.c_str(),
                    szVerdict.c_str(), r.szNote.empty() ? "" : "  ", r.szNote.c_str());
    }
    std::printf("\nReference loops (REF.COM tails):\n");
    for (const Row &r : rows)
        if (!r.szRef.empty() || !r.szStrictTail.empty())
            std::printf("  %-34s REF %s%s%s%s\n", r.szCommand.c_str(), r.szRef.empty() ? "-" : r.szRef.c_str(),
                        r.blBest ? "   best: +" : "", r.szStrictTail.empty() ? "" : "   strict: REF ",
                        r.szStrictTail.c_str());
}

// ---- SMBIOS: a corpus table injected through -smbios file= ----

// The structures of a raw table (type, bytes), up to its end-of-table record.
std::vector<std::pair<int, std::string>> SmbiosStructures(const std::string &table)
{
    std::vector<std::pair<int, std::string>> out;
    size_t at = 0;
    while (at + 4 <= table.size()) {
        int nType = uint8_t(table[at]);
        size_t nLen = uint8_t(table[at + 1]);
        if (nLen < 4 || at + nLen > table.size())
            break;
        size_t end = at + nLen;
        while (end + 1 < table.size() && !(table[end] == 0 && table[end + 1] == 0))
            end++;
        end += 2;
        if (end > table.size())
            break;
        if (nType == 127)
            break;
        out.emplace_back(nType, table.substr(at, end - at));
        at = end;
    }
    return out;
}

// The table of a dumpbin file (entry point at 0, table at 20h) or a raw table.
std::string SmbiosTable(const std::string &file)
{
    if (file.size() > 0x20 &&
        (file.compare(0, 4, "_SM_") == 0 || file.compare(0, 5, "_SM3_") == 0 || file.compare(0, 5, "_DMI_") == 0))
        return file.substr(0x20);
    return file;
}

// The QEMU arguments that inject the table of gOpt.szSmbiosTable, each structure type
// as one -smbios file= (QEMU then leaves out its own structures of that type; type 4
// stays QEMU's, which checks their count against the processors); without a table,
// QEMU's own with -smp 32. *pszNote says which; *pnType17 counts the memory devices.
std::vector<std::string> SmbiosArgs(std::string *pszNote, size_t *pnType17)
{
    std::ifstream in(gOpt.szSmbiosTable, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string szFile = ss.str();
    *pnType17 = 0;
    if (gOpt.szSmbiosTable.empty() || szFile.empty()) {
        *pszNote = "QEMU's own table with -smp 32";
        return { "-smp", "32" };
    }
    std::map<int, std::string> byType;
    size_t nStructs = 0, nBytes = 0;
    for (auto &[nType, bytes] : SmbiosStructures(SmbiosTable(szFile))) {
        if (nType == 4)
            continue;
        byType[nType] += bytes;
        nStructs++;
        nBytes += bytes.size();
        if (nType == 17)
            ++*pnType17;
    }
    std::string &szDir = gszTempDir;
    if (szDir.empty()) {
        std::string szTemplate = (std::filesystem::temp_directory_path() / "rzk-bench-XXXXXX").string();
        if (!mkdtemp(szTemplate.data())) {
            vBroken("no temporary folder");
            return {};
        }
        szDir = szTemplate;
    }
    std::vector<std::string> args;
    for (auto &[nType, bytes] : byType) {
        std::string szPath = szDir + "/t" + std::to_string(nType) + ".bin";
        std::ofstream(szPath, std::ios::binary) << bytes;
        args.push_back("-smbios");
        args.push_back("file=" + szPath);
    }
    std::string szName = gOpt.szSmbiosTable.substr(gOpt.szSmbiosTable.find_last_of('/') + 1);
    *pszNote = szName + ": " + std::to_string(nStructs) + " structures, " + std::to_string(nBytes) +
               " bytes injected, " + std::to_string(*pnType17) + " of type 17";
    return args;
}

// ---- host copy and compare: the machine's limit ----

struct HostSpeed {
    double dCopyMBs = 0, dCompareMBs = 0, dTscHz = 0;
};

HostSpeed MeasureHost(size_t nBytes)
{
    HostSpeed h;
    std::vector<unsigned char> a(nBytes, 0x41), b(nBytes, 0);
    auto seconds = [](auto t0) { return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(); };
    double dBestCopy = 1e9, dBestCmp = 1e9;
    for (int k = 0; k < 3; k++) {
        auto t0 = std::chrono::steady_clock::now();
        std::memcpy(b.data(), a.data(), nBytes);
        dBestCopy = std::min(dBestCopy, seconds(t0));
        t0 = std::chrono::steady_clock::now();
        volatile int n = std::memcmp(a.data(), b.data(), nBytes);
        (void)n;
        dBestCmp = std::min(dBestCmp, seconds(t0));
    }
    h.dCopyMBs = double(nBytes) / 1048576.0 / dBestCopy;
    h.dCompareMBs = double(nBytes) / 1048576.0 / dBestCmp;
    // The guest's time stamp counter under KVM runs at the host's rate.
    auto t0 = std::chrono::steady_clock::now();
    uint64_t q0 = __rdtsc();
    while (seconds(t0) < 0.2) {}
    uint64_t q1 = __rdtsc();
    h.dTscHz = double(q1 - q0) / seconds(t0);
    return h;
}

// ---- the benchmarks ----

struct Sizes {
    uint32_t dwBlock;  // /B /C /CPx /T
    uint32_t dwSmall;  // /FB /FD /DD
};

void vIcountBench()
{
    const Sizes z = gOpt.blQuick ? Sizes{ 0x10000, 0x1000 } : Sizes{ 0x1000000, 0x10000 };
    const uint32_t A = 0x1000000, B = 0x2000000, F = 0x3000000;
    const std::string szN = szHex(z.dwBlock), szA = szHex(A), szB = szHex(B), szF = szHex(F);
    const std::string sz1 = "B", sz4 = "AAAB", sz16 = "AAAAAAAAAAAAAAAB";

    std::vector<Step> steps;
    std::vector<Row> rows;
    std::map<size_t, std::pair<size_t, int>> rowOf;  // step -> (row, 0 REF, 1 RZ-K, 2 best, 3 strict)
    // A row; one with a goal runs REF.COM's best ("+") and strict ("*") loops beside it.
    auto add = [&](const std::string &szCmd, int nLevel, const std::string &szRef, const std::string &szRefOut,
                   uint64_t qwN, const std::string &szUnit, double dGoal, const std::string &szNote) {
        Row r;
        r.szCommand = szCmd;
        r.szRef = szRef;
        r.qwElements = qwN;
        r.szUnit = szUnit;
        r.dGoal = dGoal;
        r.szNote = szNote;
        rows.push_back(r);
        if (!szRef.empty()) {
            rowOf[steps.size()] = { rows.size() - 1, 0 };
            steps.push_back(RefStep(szRef, szRefOut));
        }
        if (dGoal > 0) {
            rows.back().blBest = true;
            rowOf[steps.size()] = { rows.size() - 1, 2 };
            steps.push_back(RefStep("+" + szRef, szRefOut));
            rows.back().szStrictTail = "*" + szRef;
            rowOf[steps.size()] = { rows.size() - 1, 3 };
            steps.push_back(RefStep("*" + szRef, szRefOut));
        }
        rowOf[steps.size()] = { rows.size() - 1, 1 };
        steps.push_back(RzkStep(szCmd, nLevel));
    };

    // start and end
    steps.push_back(RefStep("N", "done"));
    steps.push_back(RzkStep("/RB 0", 255));
    // memory for the pattern and search loops: 'A' from A on, a little past the block
    steps.push_back(RefStep("FB " + szA + " 41 " + szHex(z.dwBlock + 0x40), "done"));

    const double dBlockGoal = 1.03, dSearchGoal = 1.15, dOutputGoal = 1.5;
    add("/B " + szA + " " + szB + " " + szN, 255, "B " + szA + " " + szB + " " + szN, "done", z.dwBlock, "byte",
        dBlockGoal, "");
    // the same copy with the caches off: QEMU keeps no cache model, so only the switch
    // (WBINVD, INVD, two CR0 writes) is added
    add("-u /B " + szA + " " + szB + " " + szN, 255, "", "", z.dwBlock, "byte", 0, "caches off (\"-u\")");
    add("/C " + szA + " " + szB + " " + szN, 0, "C " + szA + " " + szB + " " + szN, "equal", z.dwBlock, "byte",
        dBlockGoal, "");
    add("/CPB " + szA + " 41 " + szN, 0, "PB " + szA + " 41 " + szN, "equal", z.dwBlock, "byte", dBlockGoal, "");
    add("/CPW " + szA + " 4141 " + szN, 0, "PW " + szA + " 4141 " + szN, "equal", z.dwBlock / 2, "word", dBlockGoal,
        "");
    add("/CPD " + szA + " 41414141 " + szN, 0, "PD " + szA + " 41414141 " + szN, "equal", z.dwBlock / 4, "dword",
        dBlockGoal, "");
    const std::string szLast = szHex(A + z.dwBlock - 1);
    add("/T " + szA + " " + szLast + " " + sz1, 255, "T " + szA + " " + szN + " " + sz1, "not found", z.dwBlock, "addr",
        dSearchGoal, "1-byte pattern, 1 byte compared per address");
    add("/T " + szA + " " + szLast + " " + sz4, 255, "T " + szA + " " + szN + " " + sz4, "not found", z.dwBlock, "addr",
        dSearchGoal, "4-byte pattern, 4 bytes compared per address");
    add("/T " + szA + " " + szLast + " " + sz16, 255, "T " + szA + " " + szN + " " + sz16, "not found", z.dwBlock,
        "addr", dSearchGoal, "16-byte pattern, 16 bytes compared per address");
    const std::string szS = szHex(z.dwSmall);
    // The lean output paths beside the commands that print per element: REF.COM's "HB",
    // "HW", "HD" write, read back and print each element as "%02X ", "%04X ", "%08lX ",
    // "HL" prints the dump's lines, each through a buffer that one INT 21h 40h writes out,
    // standard output where RZ-K's goes; the goal is against them.
    auto lean = [&](const std::string &szTail, bool blConsole) {
        Row &r = rows.back();
        r.dGoal = dOutputGoal;
        r.szStrictTail = szTail + (blConsole ? " (console)" : "");
        rowOf[steps.size()] = { rows.size() - 1, 3 };
        Step st = RefStep(szTail, "");
        if (!blConsole)
            st.run.szRedirect = "OUT.TXT";  // the file RZ-K.COM's runs write: the same files stay
        steps.push_back(st);
    };
    const std::string szS2 = szHex(z.dwSmall / 2), szS4 = szHex(z.dwSmall / 4);
    add("/FB " + szF + " 55 " + szS, 255, "FB " + szF + " 55 " + szS, "done", z.dwSmall, "byte", 0,
        "each byte written, read back, printed \"%02X \"");
    lean("HB " + szF + " 55 " + szS, false);
    add("/FW " + szF + " 1234 " + szS2, 255, "FW " + szF + " 1234 " + szS2, "done", z.dwSmall / 2, "word", 0,
        "each word written, read back, printed \"%04X \"");
    lean("HW " + szF + " 1234 " + szS2, false);
    add("/FD " + szF + " 12345678 " + szS4, 255, "FD " + szF + " 12345678 " + szS4, "done", z.dwSmall / 4, "dword", 0,
        "each dword written, read back, printed \"%08lX \"");
    lean("HD " + szF + " 12345678 " + szS4, false);
    add("/DD " + szF + " " + szHex(F + z.dwSmall - 1), 255, "R " + szF + " " + szS, "done", z.dwSmall, "byte", 0,
        "a dump line per 16 bytes; REF R reads each byte once, HL twice as RZ-K");
    lean("HL " + szF + " " + szS, false);
    // "/D" redirected: 15 pages of 8 lines, a key waiting for each in the BIOS buffer
    // (which holds 15: more would come in as it empties, a timer tick apart), the last Esc
    {
        const uint32_t dwPages = 15, dwBytes = dwPages * 128;
        const std::string szD = szHex(dwBytes);
        add("/D " + szF, 255, "R " + szF + " " + szD, "done", dwBytes, "byte", 0,
            "15 pages of 8 lines, a key waiting for each, the last Esc");
        steps.back().run.keysNow.assign(dwPages - 1, qemu_rig::KEY_SPACE);
        steps.back().run.keysNow.push_back(qemu_rig::KEY_ESC);
        lean("HL " + szF + " " + szD, false);
    }
    const std::string szC = szHex(z.dwSmall / 16);  // on the console: a smaller range, the screen scrolls
    add("/DD " + szF + " " + szHex(F + z.dwSmall / 16 - 1), 255, "R " + szF + " " + szC, "done", z.dwSmall / 16, "byte",
        0, "on the console");
    steps.back().run.szRedirect.clear();
    lean("HL " + szF + " " + szC, true);
    // The lean aging loop (its passes are counted here; RZ-K's come from its log below).
    const uint64_t qwLeanPasses = gOpt.blQuick ? 0x1000 : 0x10000;
    const size_t nLeanAging = steps.size();
    steps.push_back(RefStep("HA " + szF + " " + szHex(uint32_t(qwLeanPasses)), "done"));

    // The reports at a difference, plain, best and strict loops alike: one byte 42h at
    // A + 1235h (its address printed whole, the low byte included).
    {
        const std::string szD = szHex(A + 0x1235), szW = szHex(A + 0x1234), szT = szHex(B + 0x1235);
        steps.push_back(RefStep("FB " + szD + " 42 1", "done"));
        for (const char *szBest : { "", "+", "*" }) {
            std::string p = szBest;
            steps.push_back(RefStep(p + "C " + szA + " " + szB + " " + szN, "differs at 0" + szT));
            steps.push_back(RefStep(p + "PB " + szA + " 41 " + szN, "differs at 0" + szD));
            steps.push_back(RefStep(p + "PW " + szA + " 4141 " + szN, "differs at 0" + szW));
            steps.push_back(RefStep(p + "PD " + szA + " 41414141 " + szN, "differs at 0" + szW));
            steps.push_back(RefStep(p + "T " + szA + " " + szN + " AB", "found at 0" + szW));
            steps.push_back(RefStep(p + "T " + szA + " " + szN + " B", "found at 0" + szD));
            steps.push_back(RefStep(p + "T " + szA + " 7 AAB", "not found"));
            steps.push_back(RefStep(p + "T " + szA + " 1233 AAB", "not found"));
            steps.push_back(RefStep(p + "T " + szA + " 1234 AAB", "found at 0" + szHex(A + 0x1233)));
            steps.push_back(RefStep(p + "T " + szA + " 1236 B", "found at 0" + szD));
            steps.push_back(RefStep(p + "T " + szA + " 1235 B", "not found"));
        }
        // a key waiting stops the searches at their first address
        for (const char *szBest : { "", "+", "*" }) {
            Step st = RefStep(std::string(szBest) + "T " + szA + " " + szN + " AB", "key at 0" + szA);
            st.run.keysNow.push_back(qemu_rig::KEY_SPACE);
            steps.push_back(st);
        }
    }

    QemuJob job = IcountJob();
    JobRun jr = RunSteps("memory commands", job, steps, gOpt.nRepeat, true);
    if (jr.tsc.size() != steps.size())
        return;
    gqwRefBase = jr.tsc[0];
    gqwRzkBase = jr.tsc[1];
    for (const auto &[nStep, where] : rowOf) {
        if (where.second == 1)
            rows[where.first].qwTotal = jr.tsc[nStep];
        else if (where.second == 2)
            rows[where.first].qwBestTotal = jr.tsc[nStep];
        else if (where.second == 3)
            rows[where.first].qwStrictTotal = jr.tsc[nStep];
        else
            rows[where.first].qwRefTotal = jr.tsc[nStep];
    }

    // "/A": a key after a number of timer ticks ends the test; the passes come from its log.
    // Once as it is, once with the caches off ("-u").
    for (const std::string szU : { "", "-u " }) {
        unsigned nTicks = gOpt.blQuick ? 1 : 4;
        Step s = RzkStep(szU + "/A " + szF, 0);
        s.run.keysLater.push_back({ nTicks, { qemu_rig::KEY_SPACE } });
        JobRun ja =
            RunSteps("aging" + std::string(szU.empty() ? "" : " uncached"), IcountJob(), { s }, gOpt.nRepeat, true);
        Row r;
        r.szCommand = szU + "/A " + szF + " (key after " + std::to_string(nTicks) + " ticks)";
        r.szUnit = "pass";
        if (!ja.tsc.empty()) {
            r.qwTotal = ja.tsc[0];
            auto it = ja.result.files.find("RZ-K.LOG");
            std::string szLog = it == ja.result.files.end() ? "" : it->second;
            size_t at = szLog.find("Pass: ");
            if (at == std::string::npos) {
                vBroken("aging: no \"Pass: \" line in RZ-K.log");
            } else {
                uint64_t qwPasses = std::strtoull(szLog.substr(at + 6, 17).c_str(), nullptr, 16) + 1;
                r.qwElements = qwPasses;
                r.szNote = "the values' digits shown once a timer tick and at the end";
            }
        }
        r.dGoal = 1.5;
        r.szStrictTail = "HA " + szF + " " + szHex(uint32_t(qwLeanPasses));
        r.qwStrictTotal = jr.tsc[nLeanAging];
        r.qwStrictElements = qwLeanPasses;
        rows.push_back(r);
    }

    // "/S" with each method.
    {
        std::vector<Step> ss;
        const char *aszMethods[][2] = { { "/S", "DMI type 17 (default)" },
                                        { "/S -t 1", "E820" },
                                        { "/S -t 2", "E801" },
                                        { "/S -t 3", "probing" },
                                        { "/S -t 6", "DMI type 19" } };
        for (auto &m : aszMethods)
            ss.push_back(RzkStep(m[0], -2));
        JobRun js = RunSteps("size", IcountJob(), ss, gOpt.nRepeat, true);
        for (size_t i = 0; i < ss.size(); i++) {
            Row r;
            r.szCommand = aszMethods[i][0];
            r.szNote = std::string(aszMethods[i][1]) + ", 2048 MB guest";
            r.qwTotal = i < js.tsc.size() ? js.tsc[i] : 0;
            rows.push_back(r);
        }
    }

    // "/CM" on the largest table of the corpus.
    {
        Row r;
        size_t nType17 = 0;
        QemuJob job = IcountJob();
        for (const std::string &a : SmbiosArgs(&r.szNote, &nType17))
            job.extraArgs.push_back(a);
        JobRun jc = RunSteps("DIMM check", job, { RzkStep("/CM 1 0", -2) }, gOpt.nRepeat, true);
        r.szCommand = "/CM 1 0";
        r.qwTotal = jc.tsc.empty() ? 0 : jc.tsc[0];
        if (nType17) {
            r.qwElements = nType17;
            r.szUnit = "dimm";
        }
        rows.push_back(r);
    }

    Row base;
    base.szCommand = "/RB 0 (start and end)";
    base.qwTotal = gqwRzkBase;
    base.szNote = "REF.COM's \"N\": " + std::to_string(gqwRefBase);
    rows.insert(rows.begin(), base);
    vPrintTable(rows);
    if (gOpt.nRepeat > 1)
        std::printf("\nEach job booted %d times: %s.\n", gOpt.nRepeat,
                    gblBroken ? "see the BROKEN lines above" : "every count repeated exactly");
}

// ---- the lean output paths print what RZ-K.COM prints ----

// Each lean path's file (less REF.COM's closing "done") must stand in RZ-K.COM's file of
// the same command whole: the fills' items right after "Add Data = ", the dump's lines as
// they are. Odd counts, so that the buffers' last runs are partly full; the dump of the
// BIOS (digits, text and blanks of every kind, the address with leading blanks).
void vCheckLeanFiles()
{
    struct Check {
        std::string szRzk, szRef, szAfter;
    };
    const std::vector<Check> checks = {
        { "/FB 3000000 5A 1FF", "HB 3000000 5A 1FF", "Add Data = " },
        { "/FW 3000000 A55A 101", "HW 3000000 A55A 101", "Add Data = " },
        { "/FD 3000000 89ABCDEF 81", "HD 3000000 89ABCDEF 81", "Add Data = " },
        { "/DD F0000 F03FF", "HL F0000 400", "" },
        { "/DD FFFFFF00 FFFFFFFF", "HL FFFFFF00 100", "" },
    };
    std::vector<Step> steps;
    for (size_t i = 0; i < checks.size(); i++) {
        Step r = RzkStep(checks[i].szRzk, 255);
        r.run.szRedirect = "RZK" + std::to_string(i) + ".TXT";
        Step l = RefStep(checks[i].szRef, "");
        l.run.szRedirect = "REF" + std::to_string(i) + ".TXT";
        steps.push_back(r);
        steps.push_back(l);
    }
    JobRun jr = RunSteps("lean files", IcountJob(), steps, 1, false);
    if (jr.tsc.size() != steps.size())
        return;
    for (size_t i = 0; i < checks.size(); i++) {
        auto itR = jr.result.files.find("RZK" + std::to_string(i) + ".TXT");
        auto itL = jr.result.files.find("REF" + std::to_string(i) + ".TXT");
        if (itR == jr.result.files.end() || itL == jr.result.files.end()) {
            vBroken("lean files: no file of " + checks[i].szRzk);
            continue;
        }
        std::string szLean = itL->second;
        const std::string szDone = "done\r\n";
        if (szLean.size() < szDone.size() || szLean.compare(szLean.size() - szDone.size(), szDone.size(), szDone)) {
            vBroken("lean files: REF " + checks[i].szRef + " did not end with \"done\"");
            continue;
        }
        szLean.resize(szLean.size() - szDone.size());
        size_t at = itR->second.find(checks[i].szAfter + szLean);
        if (szLean.empty() || at == std::string::npos)
            vBroken("lean files: REF " + checks[i].szRef + " does not print what RZ-K.COM " + checks[i].szRzk +
                    " prints (" + std::to_string(szLean.size()) + " bytes)");
    }
    std::printf("\nThe lean output paths print what RZ-K.COM prints: %zu commands checked%s.\n", checks.size(),
                gblBroken ? " (see the BROKEN lines above)" : ", byte for byte");
}

// ---- the memory test ("/MT"): its elements' best loops, and RZ-K.COM's pass ----

// The pass of "/MT": the elements in the order the test runs them, each with REF.COM's
// best loop of it (its tail without the address and count) and how many sweeps of a pass
// it makes. The address pattern twice (the address, then its complement), March C- over
// two backgrounds (fill, up, up, down, down, final read), the random data.
struct MtElement {
    const char *szName;
    const char *szRef;  // REF.COM's command and its second argument
    unsigned nSweeps;   // in a pass
};
const MtElement kMtElements[] = {
    { "address fill", "+AF 0", 2 },
    { "address compare", "+AC 0", 2 },
    { "fill (a background)", "+MF 0", 2 },
    { "march up (read, compare, write)", "+MU 0", 4 },
    { "march down (read, compare, write)", "+MD FFFFFFFF", 4 },
    { "final read", "+PD 0", 2 },
    { "random fill", "+RF 1", 1 },
    { "random compare", "+RC 1", 1 },
};

std::map<std::string, double> gMtBest;  // REF.COM's best loop of an element ("+AF 0"), per double word

void vMemTestBench()
{
    const uint32_t M = 0x4000000;  // 64 MB up: 1 GB of the 2048 MB guest's usable map
    const uint32_t dwRefBytes = gOpt.blQuick ? 0x100000 : 0x1000000;
    const std::vector<uint32_t> sizes = gOpt.blQuick ? std::vector<uint32_t>{ 0x10000, 0x100000 }
                                                     : std::vector<uint32_t>{ 0x100000, 0x1000000, 0x40000000 };
    std::vector<Step> steps;
    steps.push_back(RefStep("N", "done"));
    steps.push_back(RzkStep("/RB 0", 255));
    // REF.COM's loops in the order that leaves each compare what it must find: the
    // addresses, a background of 0 marched to FFFFFFFFh and back, the random data.
    const std::string szM = szHex(M), szN = szHex(dwRefBytes / 4);
    const char *aszOrder[][2] = {
        { "+AF 0", "done" },         { "+AC 0", "equal" }, { "+AF FFFFFFFF", "done" },  { "+AC FFFFFFFF", "equal" },
        { "+MF 0", "done" },         { "+MU 0", "equal" }, { "+MU FFFFFFFF", "equal" }, { "+MD 0", "equal" },
        { "+MD FFFFFFFF", "equal" }, { "+RF 1", "done" },  { "+RC 1", "equal" },
    };
    std::map<std::string, size_t> refStep;  // REF.COM's tail (command and argument) -> step
    for (auto &o : aszOrder) {
        std::string szCmd = o[0], szArg = szCmd.substr(0, szCmd.find(' ')), szVal = szCmd.substr(szCmd.find(' ') + 1);
        refStep[szCmd] = steps.size();
        steps.push_back(RefStep(szArg + " " + szM + " " + szVal + " " + szN, o[1]));
    }
    // the final read, over the background 0 (the fill and two marches leave it)
    steps.push_back(RefStep("+MF " + szM + " 0 " + szN, "done"));
    refStep["+PD 0"] = steps.size();
    steps.push_back(RefStep("+PD " + szM + " 0 " + szHex(dwRefBytes), "equal"));
    // each loop reports a difference where it is: one double word changed at M + 1234h
    steps.push_back(RefStep("FD " + szHex(M + 0x1234) + " 5A 1", "done"));
    steps.push_back(RefStep("+MU " + szM + " 0 " + szN, "differs at 0" + szHex(M + 0x1234)));
    steps.push_back(RefStep("+MF " + szM + " 0 " + szN, "done"));
    steps.push_back(RefStep("FD " + szHex(M + 0x1234) + " 5A 1", "done"));
    steps.push_back(RefStep("+MD " + szM + " 0 " + szN, "differs at 0" + szHex(M + 0x1234)));
    steps.push_back(RefStep("+AF " + szM + " 0 " + szN, "done"));
    steps.push_back(RefStep("FD " + szHex(M + 0x1234) + " 5A 1", "done"));
    steps.push_back(RefStep("+AC " + szM + " 0 " + szN, "differs at 0" + szHex(M + 0x1234)));
    steps.push_back(RefStep("+RF " + szM + " 1 " + szN, "done"));
    steps.push_back(RefStep("FD " + szHex(M + 0x1234) + " 5A 1", "done"));
    steps.push_back(RefStep("+RC " + szM + " 1 " + szN, "differs at 0" + szHex(M + 0x1234)));
    // RZ-K.COM's whole pass at each size
    std::vector<size_t> rzkStep;
    for (uint32_t dwBytes : sizes) {
        rzkStep.push_back(steps.size());
        steps.push_back(RzkStep("/MT " + szM + " " + szHex(M + dwBytes - 1) + " -seed 1", 0));
    }
    QemuJob job = IcountJob();
    job.nTimeoutSeconds = gOpt.blQuick ? 60 : 900;
    JobRun jr = RunSteps("memory test", job, steps, gOpt.nRepeat, true);
    if (jr.tsc.size() != steps.size())
        return;
    const uint64_t qwRefBase = jr.tsc[0], qwRzkBase = jr.tsc[1];

    std::printf("\nThe memory test (\"/MT\"): REF.COM's best loop of each element (unrolled by 8), %s a run,\n"
                "instructions a double word and a byte after its \"N\" run (%llu)\n\n",
                (std::to_string(dwRefBytes >> 20) + " MB").c_str(), (unsigned long long)qwRefBase);
    std::printf("%-36s %-16s %8s %10s %10s\n", "element", "REF.COM", "sweeps", "per dword", "per byte");
    double dPass = 0;
    for (const MtElement &e : kMtElements) {
        double d = dPer(jr.tsc[refStep[e.szRef]], qwRefBase, dwRefBytes / 4);
        dPass += d * e.nSweeps;
        gMtBest[e.szRef] = d;
        std::printf("%-36s %-16s %8u %10.3f %10.4f\n", e.szName, e.szRef, e.nSweeps, d, d / 4);
    }
    std::printf("%-36s %-16s %8s %10.3f %10.4f\n", "a pass of the best loops", "", "18", dPass, dPass / 4);
    std::printf("\nRZ-K.COM's \"/MT\" (one pass, -seed 1), after its \"-nl /RB 0\" run (%llu):\n\n",
                (unsigned long long)qwRzkBase);
    std::printf("%-36s %14s %10s %10s %8s\n", "RZ-K.COM command", "instructions", "per dword", "per byte", "/best");
    for (size_t i = 0; i < sizes.size(); i++) {
        double d = dPer(jr.tsc[rzkStep[i]], qwRzkBase, sizes[i] / 4);
        std::printf("%-36s %14llu %10.3f %10.4f %8.4f\n", ("/MT " + szM + " " + szHex(M + sizes[i] - 1)).c_str(),
                    (unsigned long long)jr.tsc[rzkStep[i]], d, d / 4, dPass > 0 ? d / dPass : 0.0);
    }
}

// RZ-K.COM's own instructions in each element: QEMU one instruction a block (-singlestep)
// logs every instruction RZ-K.COM's code runs (-d exec,nochain, -dfilter its load area);
// the map (--rzk-map) names the function of each, and a call of an element's primitive
// in obj_FRM (objfrm_mem.cpp) lasts from its entry until the code leaves that file. One
// chunk of 16384 double words, so each sweep is one call: the calls come in the pass's
// order (address fill and compare twice, then per background fill, up, up, down, down,
// final read, then the random fill and compare).
void vMemTestSplit()
{
    if (gOpt.szRzkMap.empty()) {
        std::printf("\n(no --rzk-map: the split of \"/MT\" by element is left out)\n");
        return;
    }
    struct Fn {
        uint32_t dwStart, dwSize;
        std::string szName;
        bool blFrm;  // a memory primitive's code (objfrm_mem.cpp, objfrm_memtest.cpp, what they share)
        bool blFar;  // in the far code segment
    };
    std::vector<Fn> fns;
    // Where the far code segment lies from the main one: their load addresses in the file
    // differ by as much as their bases in memory.
    unsigned long long qwTextLoad = 0, qwFarLoad = 0;
    {
        std::ifstream in(gOpt.szRzkMap);
        std::string l, szSection, szOutput;
        while (std::getline(in, l)) {
            if (!l.empty() && l[0] == '.') {
                std::istringstream w(l);
                unsigned long long qwV = 0, qwS = 0, qwLoad = 0;
                std::string szLoad, szAddress;
                w >> szOutput >> std::hex >> qwV >> qwS >> szLoad >> szAddress >> qwLoad;
                if (szOutput == ".text" && szLoad == "load")
                    qwTextLoad = qwLoad;
                if (szOutput == ".fartext" && szLoad == "load")
                    qwFarLoad = qwLoad;
                continue;
            }
            if (l.rfind(" .text.", 0) == 0 || l.rfind(" .fartext.", 0) == 0 ||
                (szOutput == ".fartext" && l.rfind(" .text", 0) == 0)) {
                std::istringstream w(l);
                w >> szSection;
                unsigned long long qwA = 0, qwS = 0;
                std::string szFile;
                if (!(w >> std::hex >> qwA >> qwS >> szFile)) {  // the address on the next line
                    if (!std::getline(in, l))
                        break;
                    std::istringstream w2(l);
                    w2 >> std::hex >> qwA >> qwS >> szFile;
                }
                bool blFar = szOutput == ".fartext";
                std::string szName = szSection.substr(szSection.find('.', 1) + 1);
                // a far function's file is the far module's one object: its name tells
                bool blFrm =
                    blFar ? (szName.find("obj_FRM") != std::string::npos ||
                             szName.find("Straddle") != std::string::npos || szName.find("Split") != std::string::npos)
                          : szFile.find("objfrm_mem") != std::string::npos;
                // a thunk between the segments is no call of the primitive itself
                if (qwS && szSection.find(".rzk_thunk.") == std::string::npos)
                    fns.push_back({ uint32_t(qwA), uint32_t(qwS), szName, blFrm, blFar });
            }
        }
    }
    const std::vector<std::pair<std::string, std::string>> prim = {
        { "FillAddressDW", "address fill" },       { "blCompareAddressDW", "address compare" },
        { "FillDW", "fill (a background)" },       { "blMarchDW", "march" },
        { "blComparePatternDW", "final read" },    { "FillRandomDW", "random fill" },
        { "blCompareRandomDW", "random compare" },
    };
    auto primOf = [&](const Fn &f) -> int {
        for (size_t i = 0; i < prim.size(); i++)
            if (f.szName.find("obj_FRM" + std::to_string(prim[i].first.size()) + prim[i].first + "E") !=
                std::string::npos)
                return int(i);
        return -1;
    };
    std::string szLog = std::filesystem::temp_directory_path() / ("rzk-bench-mt-" + std::to_string(getpid()) + ".log");
    const uint32_t M = 0x4000000, dwWords = 0x4000;
    QemuJob job;
    job.szProgramPath = gOpt.szRzk;
    job.nTimeoutSeconds = 300;
    // the stand-in's program arena (10000h to 30000h): the program's code and nothing else
    job.extraArgs = { "-singlestep", "-d", "exec,nochain", "-D", szLog, "-dfilter", "0x10000..0x2ffff" };
    job.runs.push_back(RzkStep("/MT " + szHex(M) + " " + szHex(M + dwWords * 4 - 1) + " -seed 1", 0).run);
    QemuResult r = qemu_rig::RunJob(job);
    if (!r.blOK || r.runs.empty() || r.runs[0].nErrorLevel != 0) {
        vBroken("memory test split: the run failed: " + r.szError);
        std::filesystem::remove(szLog);
        return;
    }
    struct Call {
        int nPrim;
        uint64_t qw = 0;
    };
    std::vector<Call> calls;
    uint64_t qwCodeBase = ~0ull;
    bool blOpen = false;
    {
        std::ifstream in(szLog);
        std::string l;
        while (std::getline(in, l)) {
            size_t b = l.find('[');
            if (b == std::string::npos)
                continue;
            unsigned long long qwBase = 0, qwPc = 0;
            if (std::sscanf(l.c_str() + b, "[%llx/%llx", &qwBase, &qwPc) != 2)
                continue;
            uint32_t dwEip = uint32_t(qwPc - qwBase);
            // the program's first instruction is in its main code segment
            if (qwCodeBase == ~0ull)
                qwCodeBase = qwBase;
            const bool blFar = qwFarLoad != 0 && qwBase == qwCodeBase + (qwFarLoad - qwTextLoad);
            if (qwBase != qwCodeBase && !blFar) {
                blOpen = false;
                continue;
            }
            const Fn *pf = nullptr;
            for (const Fn &f : fns)
                if (f.blFar == blFar && dwEip >= f.dwStart && dwEip < f.dwStart + f.dwSize) {
                    pf = &f;
                    break;
                }
            int nPrim = pf ? primOf(*pf) : -1;
            if (nPrim >= 0 && dwEip == pf->dwStart) {
                calls.push_back({ nPrim });
                blOpen = true;
            }
            if (!blOpen)
                continue;
            if (!pf || !pf->blFrm) {
                blOpen = false;
                continue;
            }
            calls.back().qw++;
        }
    }
    std::filesystem::remove(szLog);
    const int aOrder[] = { 0, 1, 0, 1, 2, 3, 3, 3, 3, 4, 2, 3, 3, 3, 3, 4, 5, 6 };
    if (calls.size() != std::size(aOrder)) {
        vBroken("memory test split: " + std::to_string(calls.size()) + " calls of the elements, not 18");
        return;
    }
    std::printf("\nRZ-K.COM's \"/MT %s %s\" instruction by instruction (one chunk of %u double words a sweep):\n"
                "each element's call of its obj_FRM primitive, per double word, against REF.COM's best loop\n\n",
                szHex(M).c_str(), szHex(M + dwWords * 4 - 1).c_str(), dwWords);
    std::printf("%-30s %12s %10s %-14s %10s %7s %5s\n", "element (sweep of the pass)", "instructions", "per dword",
                "REF.COM", "best/dword", "/best", "goal");
    for (size_t i = 0; i < calls.size(); i++) {
        if (calls[i].nPrim != aOrder[i]) {
            vBroken("memory test split: call " + std::to_string(i) + " is not of the element expected");
            return;
        }
        static const char *const aszSweep[] = { "address fill, the address",
                                                "address compare",
                                                "address fill, complement",
                                                "address compare, complement",
                                                "fill 00000000",
                                                "march up 0 -> 1",
                                                "march up 1 -> 0",
                                                "march down 0 -> 1",
                                                "march down 1 -> 0",
                                                "final read 00000000",
                                                "fill 55555555",
                                                "march up 5 -> A",
                                                "march up A -> 5",
                                                "march down 5 -> A",
                                                "march down A -> 5",
                                                "final read 55555555",
                                                "random fill",
                                                "random compare" };
        static const char *const aszRef[] = { "+AF 0", "+AC 0",        "+AF 0",        "+AC 0", "+MF 0", "+MU 0",
                                              "+MU 0", "+MD FFFFFFFF", "+MD FFFFFFFF", "+PD 0", "+MF 0", "+MU 0",
                                              "+MU 0", "+MD FFFFFFFF", "+MD FFFFFFFF", "+PD 0", "+RF 1", "+RC 1" };
        std::string szRef = aszRef[i];
        double d = double(calls[i].qw) / dwWords, dBest = gMtBest.count(szRef) ? gMtBest[szRef] : 0;
        std::printf("%-30s %12llu %10.3f %-14s %10.3f %7.3f %5s\n", aszSweep[i], (unsigned long long)calls[i].qw, d,
                    szRef.c_str(), dBest, dBest > 0 ? d / dBest : 0.0,
                    dBest > 0 ? (d / dBest <= 1.1 ? "met" : "MISSED") : "");
    }
}

// ---- KVM: the same loops on the processor, in MB/s ----

void vKvmBench()
{
    const bool blUsable = qemu_rig::blKvmUsable();
    std::printf("\n== Real processor (QEMU -enable-kvm)\n");
    if (gOpt.nKvm == 0 || (gOpt.nKvm < 0 && !blUsable)) {
        std::printf("skipped: %s\n", blUsable ? "--no-kvm" : "/dev/kvm cannot be used on this host");
        return;
    }
    // First how fast the processor runs flat real mode at all: a host without
    // "unrestricted guest" (nested virtualisation) has KVM emulate every instruction of a
    // real-mode guest whose segments exceed 64 KB, a million or so a second.
    uint64_t N = gOpt.qwKvmBytes;
    HostSpeed host = MeasureHost(0x10000000);
    if (N == 0) {
        QemuJob probe;
        probe.blKvm = true;
        probe.nTimeoutSeconds = 300;
        JobRun jp = RunSteps("KVM probe", probe, { RefStep("N", "done"), RefStep("B 1000000 2000000 10000", "done") },
                             1, false);
        if (jp.tsc.size() != 2)
            return;
        double dSeconds = double(jp.tsc[1] - std::min(jp.tsc[1], jp.tsc[0])) / host.dTscHz;
        double dInstrPerSecond = 4.0 * 0x10000 / std::max(dSeconds, 1e-9);
        N = dInstrPerSecond > 2e8 ? 0x10000000 : 0x40000;
        std::printf("REF.COM's byte copy of 64 KB: %.3f s, about %.0f million instructions a second: %s\n", dSeconds,
                    dInstrPerSecond / 1e6,
                    N == 0x10000000 ? "the processor runs flat real mode itself; 256 MB per loop"
                                    : "KVM emulates flat real mode instruction by instruction on this host; 256 KB per "
                                      "loop (/T: 64 KB), so these are KVM's emulator, not the processor");
    }
    const uint64_t NT = N == 0x10000000 ? N : 0x10000;  // /T start addresses
    const uint32_t A = 0x1000000, B = uint32_t(A + N);
    const std::string szN = szHex(N), szA = szHex(A), szB = szHex(B), szNT = szHex(NT), szLast = szHex(A + NT - 1);

    struct K {
        std::string szCmd, szRef, szRefOut, szHost;
        int nLevel;
    };
    const std::vector<K> ks = {
        { "/B " + szA + " " + szB + " " + szN, "B " + szA + " " + szB + " " + szN, "done", "copy", 255 },
        { "/C " + szA + " " + szB + " " + szN, "C " + szA + " " + szB + " " + szN, "equal", "compare", 0 },
        { "/CPB " + szA + " 41 " + szN, "PB " + szA + " 41 " + szN, "equal", "compare", 0 },
        { "/CPW " + szA + " 4141 " + szN, "PW " + szA + " 4141 " + szN, "equal", "compare", 0 },
        { "/CPD " + szA + " 41414141 " + szN, "PD " + szA + " 41414141 " + szN, "equal", "compare", 0 },
        { "/T " + szA + " " + szLast + " B", "T " + szA + " " + szNT + " B", "not found", "compare", 255 },
        { "/T " + szA + " " + szLast + " AAAB", "T " + szA + " " + szNT + " AAAB", "not found", "compare", 255 },
    };
    std::vector<Step> steps = { RefStep("N", "done"), RzkStep("/RB 0", 255),
                                RefStep("FB " + szA + " 41 " + szHex(N + 0x40), "done") };
    for (const K &k : ks) {
        steps.push_back(RefStep(k.szRef, k.szRefOut));
        steps.push_back(RzkStep(k.szCmd, k.nLevel));
    }
    QemuJob job;
    job.blKvm = true;
    job.nTimeoutSeconds = 900;
    JobRun jr = RunSteps("KVM", job, steps, 1, false);
    if (jr.tsc.size() != steps.size())
        return;
    auto dMBs = [&](uint64_t qwTsc, uint64_t qwBase, uint64_t qwBytes) {
        double dSeconds = double(qwTsc > qwBase ? qwTsc - qwBase : 1) / host.dTscHz;
        return double(qwBytes) / 1048576.0 / dSeconds;
    };
    std::printf(
        "%llu KB per loop, /T over %llu KB (MB/s; /T: 2^20 start addresses a second); the host's memcpy %.0f MB/s,\n"
        "memcmp %.0f MB/s over 256 MB in this run (g++ -O2); guest time stamp counter at the host's %.3f GHz\n\n",
        (unsigned long long)(N >> 10), (unsigned long long)(NT >> 10), host.dCopyMBs, host.dCompareMBs,
        host.dTscHz / 1e9);
    std::printf("%-34s %10s %10s %8s %10s %9s\n", "RZ-K.COM command", "RZ-K MB/s", "REF MB/s", "RZ/REF", "host MB/s",
                "RZ/host");
    for (size_t i = 0; i < ks.size(); i++) {
        uint64_t qwBytes = ks[i].szCmd.compare(0, 2, "/T") == 0 ? NT : N;
        double dRzk = dMBs(jr.tsc[4 + 2 * i], jr.tsc[1], qwBytes), dRef = dMBs(jr.tsc[3 + 2 * i], jr.tsc[0], qwBytes);
        double dHost = ks[i].szHost == "copy" ? host.dCopyMBs : host.dCompareMBs;
        std::printf("%-34s %10.4g %10.4g %8.3f %10.0f %9.3g  (host %s)\n", ks[i].szCmd.c_str(), dRzk, dRef, dRzk / dRef,
                    dHost, dRzk / dHost, ks[i].szHost == "copy" ? "memcpy" : "memcmp");
    }
}

// ---- size and memory ----

void vSizeAndMemory()
{
    std::printf("\n== Size and memory\n");
    std::error_code ec;
    std::printf("RZ-K.COM: %llu bytes\n", (unsigned long long)std::filesystem::file_size(gOpt.szRzk, ec));
    size_t nType17 = 0;
    std::string szNote;
    QemuJob job = IcountJob();
    for (const std::string &a : SmbiosArgs(&szNote, &nType17))
        job.extraArgs.push_back(a);
    const char *aszLines[] = { "/RB 0", "-nd /RB 0", "/CM 1 0", "-nd /CM 1 0" };
    std::vector<Step> steps;
    for (const char *sz : aszLines)
        steps.push_back(RzkStep(sz, -2));
    JobRun jr = RunSteps("memory", job, steps, 1, false);
    std::printf("Conventional memory the program keeps (its blocks at their most, control blocks included;\n"
                "the SMBIOS table is %s):\n",
                szNote.c_str());
    for (size_t i = 0; i < jr.result.runs.size() && i < steps.size(); i++) {
        const QemuRunResult &r = jr.result.runs[i];
        std::printf("  -nl %-14s %7u bytes (%u paragraphs, top at +%u), largest heap block %u bytes, %u memory calls\n",
                    aszLines[i], r.nArenaPeakParas * 16, r.nArenaPeakParas, r.nArenaTopParas, r.nArenaLargestParas * 16,
                    r.nArenaCalls);
        if (r.nArenaCalls == 0)
            vBroken(std::string("memory: no INT 21h memory call seen for ") + aszLines[i]);
    }
    if (gOpt.dSimSeconds >= 0)
        std::printf("Simulated-PC suite (rzk-sim-tests, every case, one process): %.1f s wall time\n",
                    gOpt.dSimSeconds);
}

}  // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "rzk-bench: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--rzk")
            gOpt.szRzk = next();
        else if (a == "--ref")
            gOpt.szRef = next();
        else if (a == "--smbios-table")
            gOpt.szSmbiosTable = next();
        else if (a == "--rzk-map")
            gOpt.szRzkMap = next();
        else if (a == "--memtest-only")
            gOpt.blMemTestOnly = true;
        else if (a == "--quick")
            gOpt.blQuick = true;
        else if (a == "--repeat")
            gOpt.nRepeat = std::max(1, std::atoi(next().c_str()));
        else if (a == "--kvm")
            gOpt.nKvm = 1;
        else if (a == "--no-kvm")
            gOpt.nKvm = 0;
        else if (a == "--sim-seconds")
            gOpt.dSimSeconds = std::atof(next().c_str());
        else if (a == "--kvm-bytes")
            gOpt.qwKvmBytes = std::strtoull(next().c_str(), nullptr, 16);
        else {
            std::fprintf(stderr,
                         "usage: rzk-bench --rzk RZ-K.COM --ref REF.COM [--quick] [--repeat N] [--kvm|--no-kvm]\n"
                         "                 [--smbios-table FILE] [--sim-seconds S] [--kvm-bytes HEX]\n"
                         "                 [--rzk-map RZ-K.map] [--memtest-only]\n");
            return 2;
        }
    }
    if (gOpt.szRzk.empty() || gOpt.szRef.empty()) {
        std::fprintf(stderr, "rzk-bench: --rzk and --ref are needed\n");
        return 2;
    }
    if (!gOpt.blMemTestOnly) {
        vIcountBench();
        vCheckLeanFiles();
    }
    vMemTestBench();
    vMemTestSplit();
    if (!gOpt.blMemTestOnly) {
        vKvmBench();
        vSizeAndMemory();
    }
    if (!gszTempDir.empty())
        std::filesystem::remove_all(gszTempDir);
    if (gblBroken)
        std::printf("\nBROKEN benchmarks: see the messages on standard error.\n");
    return gblBroken ? 1 : 0;
}
