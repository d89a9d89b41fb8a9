// Bochs rig: writes a bochsrc for the job's disk image, starts Bochs on a
// pseudo-terminal, waits for the stand-in's end record on COM1 (bounded by the
// job's time limit) and stops Bochs by its process id.
#include "bochs_rig.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "files.h"

namespace fs = std::filesystem;

namespace bochs_rig {

namespace {

const char *const ROM_BIOS = "/usr/share/bochs/BIOS-bochs-latest";
const char *const ROM_VGA = "/usr/share/bochs/VGABIOS-lgpl-latest";
const char *const TERM_PLUGIN = "/usr/lib/x86_64-linux-gnu/bochs/plugins/libbx_term_gui.so";

// True once the report holds its end: "RZKQ", then whole records up to a 'Z'
// (the job is done) or an 'X' (the stand-in gave up).
bool blReportEnded(const std::string &rep)
{
    if (rep.size() < 4 || rep.compare(0, 4, "RZKQ") != 0) return false;
    size_t at = 4;
    while (at + 5 <= rep.size()) {
        char cType = rep[at];
        uint32_t dwLen = uint32_t(uint8_t(rep[at + 1])) | uint32_t(uint8_t(rep[at + 2])) << 8 |
                         uint32_t(uint8_t(rep[at + 3])) << 16 | uint32_t(uint8_t(rep[at + 4])) << 24;
        if (at + 5 + uint64_t(dwLen) > rep.size()) return false;
        if (cType == 'Z' || cType == 'X') return true;
        at += 5 + dwLen;
    }
    return false;
}

// Bochs's own complaints from its log: the PANIC and ERROR lines, at most a few.
std::string szLogComplaints(const std::string &log)
{
    std::string out;
    std::istringstream in(log);
    std::string line;
    int n = 0;
    while (std::getline(in, line) && n < 12) {
        if (line.find(">>PANIC<<") != std::string::npos || line.find("e[") != std::string::npos ||
            line.find("exiting with") != std::string::npos) {
            out += "\n  " + line;
            ++n;
        }
    }
    return out;
}

}  // namespace

std::string szFindBochs() { return qemu_rig::szFindProgram("RZK_BOCHS", "bochs-bin"); }

bool blBochsReady(std::string *pszWhy)
{
    std::string szMissing;
    std::string szBochs = szFindBochs();
    if (szBochs.empty() || access(szBochs.c_str(), X_OK) != 0) szMissing += " bochs-bin (package bochs)";
    if (access(ROM_BIOS, R_OK) != 0) szMissing += std::string(" ") + ROM_BIOS + " (package bochsbios)";
    if (access(ROM_VGA, R_OK) != 0) szMissing += std::string(" ") + ROM_VGA + " (package vgabios)";
    if (access(TERM_PLUGIN, R_OK) != 0) szMissing += " the term display (package bochs-term)";
    if (szMissing.empty()) return true;
    *pszWhy = "Bochs is not installed:" + szMissing;
    return false;
}

qemu_rig::QemuResult RunJob(const qemu_rig::QemuJob &job, const std::vector<std::string> &extraConfig)
{
    qemu_rig::QemuResult result;
    std::string szWhy;
    if (!blBochsReady(&szWhy)) {
        result.szError = szWhy;
        return result;
    }
    if (job.nMemoryMB < 1 || job.nMemoryMB > MAX_MEMORY_MB) {
        result.szError = "Bochs takes 1 to 3072 MB of memory, not " + std::to_string(job.nMemoryMB);
        return result;
    }
    if (job.szMachine != "pc" || job.blKvm || !job.extraArgs.empty()) {
        result.szError = "the job asks for QEMU's machine, KVM or QEMU arguments, which Bochs does not have";
        return result;
    }
    std::string image = qemu_rig::BuildImage(job, &result.szError);
    if (image.empty()) return result;

    std::string szTemplate = (fs::temp_directory_path() / "rzk-bochs-XXXXXX").string();
    if (!mkdtemp(szTemplate.data())) {
        result.szError = std::string("cannot make a work folder: ") + std::strerror(errno);
        return result;
    }
    fs::path dir = szTemplate;
    fs::path imagePath = dir / "disk.img", reportPath = dir / "report.bin", logPath = dir / "bochs.log",
             rcPath = dir / "bochsrc", cmdPath = dir / "debugger.rc";
    {
        std::ofstream out(imagePath, std::ios::binary);
        out.write(image.data(), std::streamsize(image.size()));
    }
    // The image is whole cylinders of 16 heads x 63 sectors (BuildImage).
    size_t nCylinders = image.size() / (16 * 63 * 512);
    {
        std::ofstream rc(rcPath);
        // The guest memory is paged into 256 MB of host memory; the rest lives in a
        // swap file of Bochs's own and costs nothing until touched.
        rc << "memory: guest=" << job.nMemoryMB << ", host=" << (job.nMemoryMB < 256 ? job.nMemoryMB : 256) << "\n"
           << "romimage: file=" << ROM_BIOS << ", options=fastboot\n"
           << "vgaromimage: file=" << ROM_VGA << "\n"
           << "display_library: term\n"
           << "boot: disk\n"
           << "ata0: enabled=1, ioaddr1=0x1f0, ioaddr2=0x3f0, irq=14\n"
           << "ata0-master: type=disk, path=" << imagePath.string() << ", mode=flat, cylinders=" << nCylinders
           << ", heads=16, spt=63\n"
           << "com1: enabled=1, mode=file, dev=" << reportPath.string()
           << "\n"
           // Emulated time follows the instruction count: the timer ticks, and the keys
           // the job schedules after them, fall at the same instruction every boot.
           << "clock: sync=none, time0=local\n"
           << "cpu: count=1, ips=50000000, reset_on_triple_fault=0\n"
           << "speaker: enabled=0\n"
           << "mouse: enabled=0\n"
           << "log: " << logPath.string() << "\n"
           << "panic: action=fatal\n"
           << "error: action=report\n"
           << "info: action=report\n"
           << "debug: action=ignore\n";
        for (const std::string &szLine : extraConfig) rc << szLine << "\n";
    }
    {
        // This Bochs is built with its debugger, which stops before the first
        // instruction: the command file lets it run at once.
        std::ofstream cmd(cmdPath);
        cmd << "continue\n";
    }

    std::vector<std::string> args = {szFindBochs(), "-q", "-f", rcPath.string(), "-rc", cmdPath.string()};
    auto start = std::chrono::steady_clock::now();
    int nMaster = -1;
    pid_t pid = forkpty(&nMaster, nullptr, nullptr, nullptr);
    if (pid < 0) {
        result.szError = std::string("forkpty: ") + std::strerror(errno);
        fs::remove_all(dir);
        return result;
    }
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        setenv("TERM", "vt100", 1);
        std::vector<char *> argv;
        for (std::string &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    fcntl(nMaster, F_SETFL, fcntl(nMaster, F_GETFL) | O_NONBLOCK);

    int nStatus = 0;
    bool blEnded = false, blExited = false;
    auto deadline = start + std::chrono::seconds(job.nTimeoutSeconds);
    std::string report;
    for (unsigned nPoll = 1;; ++nPoll) {
        // The terminal's output is drained so Bochs never blocks on it.
        char buf[4096];
        while (read(nMaster, buf, sizeof buf) > 0) {}
        if (waitpid(pid, &nStatus, WNOHANG) == pid) {
            blExited = true;
            break;
        }
        if (nPoll % 5 == 0 && blReadFile(reportPath.string(), &report) && blReportEnded(report)) {
            blEnded = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            result.blTimedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!blExited) {
        kill(pid, SIGKILL);
        waitpid(pid, &nStatus, 0);
    }
    close(nMaster);
    result.dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::string log, disk;
    blReadFile(reportPath.string(), &report);
    blReadFile(logPath.string(), &log);
    blReadFile(imagePath.string(), &disk);
    bool blComplete = qemu_rig::blParseReport(report, disk, &result, &szWhy);
    if (result.blTimedOut)
        result.szError = "Bochs killed after " + std::to_string(job.nTimeoutSeconds) + " s (" + szWhy + ")";
    else if (blExited && !blEnded)
        result.szError =
            "Bochs ended before the report did (" + (szWhy.empty() ? "status " + std::to_string(nStatus) : szWhy) + ")";
    else if (!blComplete)
        result.szError = szWhy;
    else if (result.runs.size() != job.runs.size())
        result.szError =
            "the report holds " + std::to_string(result.runs.size()) + " runs of " + std::to_string(job.runs.size());
    result.blOK = result.szError.empty();
    if (!result.blOK) result.szError += szLogComplaints(log);

    if (const char *p = std::getenv("RZK_BOCHS_KEEP"); p && *p == '1')
        std::fprintf(stderr, "rzk-bochs: work folder kept: %s\n", dir.c_str());
    else
        fs::remove_all(dir);
    return result;
}

}  // namespace bochs_rig
