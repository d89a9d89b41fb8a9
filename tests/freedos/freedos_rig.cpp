// FreeDOS rig: see freedos_rig.h.
#include "freedos_rig.h"

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "files.h"
#include "qemu_rig.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace freedos_rig {

namespace {

// QEMU's isa-debug-exit device ends the emulator with status value * 2 + 1, so 2Ah gives 85. The
// status is odd whatever the guest writes, so a plain exit with 0 is not taken for a finished
// batch.
constexpr int STATUS_DONE = 0x2A * 2 + 1;  // RIG.COM X writes 2Ah to port F4h

bool blWriteFile(const fs::path &path, const std::string &data)
{
    std::ofstream out(path, std::ios::binary);
    out.write(data.data(), std::streamsize(data.size()));
    return bool(out);
}

// Runs a host command (mtools) to its end; true on status 0.
bool blRun(const std::vector<std::string> &args, std::string *pszError)
{
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // The tools get /dev/null for input as well as output, so a question from one of them
        // meets end of file and cannot hold up the test run.
        int nul = open("/dev/null", O_RDWR);
        if (nul >= 0) {
            dup2(nul, 0);
            dup2(nul, 1);
            dup2(nul, 2);
        }
        // The pointers borrow the strings in args. They stay valid because the child has its own
        // copy of the memory and execvp only comes back when it fails.
        std::vector<char *> argv;
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // _exit skips the exit handlers and stdio buffers inherited from the parent, which would
        // otherwise run or be flushed twice. 127 is the shell's status for a command that cannot
        // be run, and the parent counts it as a failure.
        _exit(127);
    }
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    if (WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) return true;
    std::string szLine;
    for (const std::string &a : args) szLine += a + " ";
    *pszError = "host command failed: " + szLine;
    return false;
}

// Every line gets CR LF, the last one too, as DOS expects in CONFIG.SYS and batch files.
std::string szDosLines(const std::vector<std::string> &lines)
{
    std::string s;
    for (const std::string &l : lines) s += l + "\r\n";
    return s;
}

std::string szId(size_t i)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "L%02u", unsigned(i));
    return buf;
}

// QEMU's machine protocol on a unix socket: one command, one answer line at a time
// (events are skipped).
class Qmp {
public:
    ~Qmp()
    {
        if (m_fd >= 0) close(m_fd);
    }
    bool blConnect(const std::string &szPath, Clock::time_point deadline)
    {
        // QEMU was started a moment ago and may not have made its socket yet, so a refused
        // connection is tried again every 20 ms until the deadline.
        while (Clock::now() < deadline) {
            m_fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", szPath.c_str());
            if (connect(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) {
                std::string szGreeting;
                // The protocol fixes this order: the server speaks first with a greeting line, and
                // takes no other command until qmp_capabilities has been answered.
                if (!blLine(&szGreeting, deadline)) return false;
                std::string szAnswer;
                return blCommand("{\"execute\":\"qmp_capabilities\"}", &szAnswer, deadline);
            }
            // Each try starts with a new socket. The -1 keeps the destructor from closing the same
            // descriptor again.
            close(m_fd);
            m_fd = -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // A monitor command line; its text output in *pszOut.
    bool blHuman(const std::string &szCommand, std::string *pszOut, Clock::time_point deadline)
    {
        // szCommand is pasted into the JSON as it is, so a caller must already have escaped quotes
        // and backslashes in it. What comes back is the whole JSON answer line, not the decoded
        // text: line ends in it are still written as backslash sequences.
        std::string szAnswer;
        if (!blCommand("{\"execute\":\"human-monitor-command\",\"arguments\":{\"command-line\":\"" + szCommand + "\"}}",
                       &szAnswer, deadline))
            return false;
        *pszOut = szAnswer;
        // blCommand is also true for an "error" answer. Only "return" counts as success here, and
        // *pszOut keeps the answer either way for the caller's message.
        return szAnswer.find("\"return\"") != std::string::npos;
    }

private:
    bool blCommand(const std::string &szJson, std::string *pszAnswer, Clock::time_point deadline)
    {
        std::string s = szJson + "\n";
        if (write(m_fd, s.data(), s.size()) != ssize_t(s.size())) return false;
        // Events may arrive between the command and its answer. A line with neither word is
        // dropped and the next one read, all under the same deadline.
        for (;;) {
            if (!blLine(pszAnswer, deadline)) return false;
            if (pszAnswer->find("\"return\"") != std::string::npos || pszAnswer->find("\"error\"") != std::string::npos)
                return true;
        }
    }
    bool blLine(std::string *pszLine, Clock::time_point deadline)
    {
        for (;;) {
            // One read may bring several lines or part of one. Whatever follows the first newline
            // stays in m_buffer for the next call, so buffered lines are handed out before the
            // socket is read again.
            size_t nEnd = m_buffer.find('\n');
            if (nEnd != std::string::npos) {
                *pszLine = m_buffer.substr(0, nEnd);
                m_buffer.erase(0, nEnd + 1);
                return true;
            }
            // The time left is worked out again on each round, so data that trickles in piece by
            // piece cannot stretch the wait past the deadline.
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return false;
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, int(left.count())) <= 0) return false;
            char buf[4096];
            ssize_t n = read(m_fd, buf, sizeof buf);
            // 0 means QEMU closed the connection, as it does when it exits.
            if (n <= 0) return false;
            m_buffer.append(buf, size_t(n));
        }
    }
    int m_fd = -1;
    std::string m_buffer;
};

// The double word at a physical address, through the monitor ("xp /1wx ADDR").
bool blPeek(Qmp &qmp, uint32_t dwAddress, uint32_t *pdwValue, Clock::time_point deadline)
{
    char cmd[48];
    std::snprintf(cmd, sizeof cmd, "xp /1wx 0x%x", unsigned(dwAddress));
    std::string szOut;
    if (!qmp.blHuman(cmd, &szOut, deadline)) return false;
    // The monitor answers in the form "000000000000006c: 0x12345678". Skipping the four characters
    // of ": 0x" leaves the hex digits, and strtoul stops at the first character that is not one.
    size_t at = szOut.find(": 0x");
    if (at == std::string::npos) return false;
    *pdwValue = uint32_t(std::strtoul(szOut.c_str() + at + 4, nullptr, 16));
    return true;
}

// Waits until the double word at dwAddress differs from dwFrom; false at the deadline.
bool blWaitChange(Qmp &qmp, uint32_t dwAddress, uint32_t dwFrom, Clock::time_point deadline)
{
    while (Clock::now() < deadline) {
        uint32_t dw;
        // A failed read ends the wait at once; only an unchanged value is worth another look.
        if (!blPeek(qmp, dwAddress, &dw, deadline)) return false;
        if (dw != dwFrom) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Waits until one program holds INT 1Bh and INT 24h (RZ-K sets 1Bh, 23h, 24h in that
// order at start-up, then BREAK OFF): COMMAND.COM has vectors of its own for 23h and
// 24h, and one of its while it starts a program, but never takes 1Bh.
// dwDos1B: DOS's own INT 1Bh vector, read before the batch ran any RZ-K line (read at
// the key line itself, RZ-K may have taken the vector already on a busy host, and the
// wait would never end).
bool blWaitTaken(Qmp &qmp, uint32_t dwDos1B, Clock::time_point deadline)
{
    while (Clock::now() < deadline) {
        uint32_t dw1B, dw24;
        // In real mode the vector of interrupt n is the double word at n * 4: 1Bh is at 6Ch, 24h
        // at 90h.
        if (!blPeek(qmp, 0x1B * 4, &dw1B, deadline) || !blPeek(qmp, 0x24 * 4, &dw24, deadline)) return false;
        // The high word of a vector is its segment: 1234:0100 is stored as 12340100h and gives
        // 1234h. Equal segments mean one program owns both handlers; the first test rules out the
        // state before RZ-K, when 1Bh is still DOS's own.
        if (dw1B != dwDos1B && dw1B >> 16 == dw24 >> 16) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// MS-DOS 4.00 keeps its own FILES=8 and BUFFERS (what a station booted from its floppy
// has); FreeDOS gets 20 of each.
std::string szConfigSys(const FdJob &job)
{
    std::vector<std::string> l;
    if (job.eKernel == Kernel::Freedos) l = {"FILES=20", "BUFFERS=20"};
    // FreeDOS loads HIMEMX for both set-ups, and before JEMM386, which needs an XMS driver. MS-DOS
    // 4.00 loads HIMEMX for Xms alone, and for V86 only its EMM386.SYS.
    if (job.eSetup == Setup::Xms || job.eSetup == Setup::V86) {
        if (job.eKernel == Kernel::Freedos) l.push_back("DOS=HIGH");
        if (job.eKernel == Kernel::Freedos || job.eSetup == Setup::Xms) l.push_back("DEVICE=A:\\HIMEMX.EXE");
    }
    if (job.eSetup == Setup::V86)
        l.push_back(job.eKernel == Kernel::Freedos ? "DEVICE=A:\\JEMM386.EXE" : "DEVICE=A:\\EMM386.SYS");
    if (job.eSetup == Setup::BreakOn) l.push_back("BREAK=ON");
    // /P keeps this COMMAND.COM resident and makes it run AUTOEXEC.BAT, which holds the whole
    // batch; /E:1024 sets the size of the environment, where the batch keeps EL.
    l.push_back("SHELL=A:\\COMMAND.COM /E:1024 /P");
    return szDosLines(l);
}

std::string szAutoexec(const FdJob &job)
{
    // RIG.COM A after each line records its screen, errorlevel, keys left and vectors in
    // one file; the vectors before a line are those after the one before it (V0.TXT for
    // the first), and the keys read out after a line leave the next one an empty buffer.
    std::vector<std::string> l = {"@ECHO OFF", "A:\\RIG.COM M batch", "A:\\RIG.COM V > A:\\V0.TXT"};
    for (size_t i = 0; i < job.lines.size(); ++i) {
        const FdLine &line = job.lines[i];
        std::string id = szId(i);
        // The marker goes out before the program starts. RunBatch watches the debug console for it
        // and then waits for the program to be ready before it sends the keys.
        if (!line.szKey.empty()) l.push_back("A:\\RIG.COM M K" + std::to_string(i));
        if (line.blWriteProtected) l.push_back("B:");
        std::string run = "A:\\RZ-K.COM " + line.szArgs;
        if (line.blRedirect) run += " > A:\\" + id + ".OUT";
        l.push_back(run);
        // IF ERRORLEVEL n is true for n and above, so the tests must go upwards and the last match
        // wins. Errorlevel 3 passes the tests for 1 and 3 and ends as "3"; 255 passes them all and
        // ends as "255".
        l.push_back("SET EL=0");
        l.push_back("IF ERRORLEVEL 1 SET EL=1-2");
        l.push_back("IF ERRORLEVEL 3 SET EL=3");
        l.push_back("IF ERRORLEVEL 4 SET EL=4-254");
        l.push_back("IF ERRORLEVEL 255 SET EL=255");
        l.push_back("A:\\RIG.COM A %EL% > A:\\" + id + ".AFT");
        // The copy comes after RIG.COM A so that it cannot disturb the recorded screen, and before
        // the change back to A:, since RZ-K.LOG is looked for in the current directory.
        if (line.blKeepLog) l.push_back("IF EXIST RZ-K.LOG COPY RZ-K.LOG A:\\" + id + ".LOG > NUL");
        if (line.blWriteProtected) l.push_back("A:");
        // A clean screen for the next line, so that its record does not show this line's output.
        l.push_back("CLS");
    }
    // This marker tells a batch that ran to its end from one cut short. It must come before X,
    // which ends QEMU.
    l.push_back("A:\\RIG.COM M done");
    l.push_back("A:\\RIG.COM X");
    return szDosLines(l);
}

std::string szTrimLine(std::string s)
{
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// The text screen (B800:0000) as 25 rows of UTF-8, through the monitor; "" when it cannot
// be read.
std::string szScreenNow(Qmp &qmp, const fs::path &dir)
{
    std::string szOut, scr, szScreen;
    fs::path scrPath = dir / "now.scr";
    // The backslashes leave \" in the JSON, so the monitor sees the path in quotes. QEMU writes
    // the file on the host: 80 * 25 cells of two bytes are 4000 bytes, and any other size is
    // refused.
    if (!qmp.blHuman("pmemsave 0xb8000 4000 \\\"" + scrPath.string() + "\\\"", &szOut,
                     Clock::now() + std::chrono::seconds(5)) ||
        !blReadFile(scrPath, &scr) || scr.size() != 4000)
        return "";
    for (int y = 0; y < 25; ++y) {
        std::string row;
        // A cell is a character byte followed by its colour byte, so row 1 starts at byte 160. A
        // zero byte shows as a blank on the screen and is stored as one.
        for (int x = 0; x < 80; ++x) row += scr[size_t(2 * (y * 80 + x))] ? scr[size_t(2 * (y * 80 + x))] : ' ';
        // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row
        // is erased.
        row.erase(row.find_last_not_of(' ') + 1);
        szScreen += qemu_rig::szCp437ToUtf8(row) + "\n";
    }
    return szScreen;
}

// The FreeDOS folder, there or not.
fs::path FreedosPath()
{
    // The variable wins only when it is set and not empty; otherwise the folder is looked for
    // beside the repository.
    if (const char *p = std::getenv("RZK_FREEDOS_DIR"); p && *p) return p;
    return fs::path(RZK_SOURCE_DIR).parent_path() / "shared" / "freedos";
}

}  // namespace

const char *szKernelName(Kernel eKernel) { return eKernel == Kernel::Msdos4 ? "MS-DOS 4.00" : "FreeDOS"; }

const char *szSetupName(Setup eSetup)
{
    switch (eSetup) {
    case Setup::Plain: return "plain";
    case Setup::Xms: return "XMS driver";
    case Setup::V86: return "V86 memory manager";
    case Setup::BreakOn: return "BREAK=ON";
    }
    return "?";
}

// FreeDOS counts as BREAK on in every set-up, though szConfigSys writes the BREAK=ON line for
// Setup::BreakOn alone.
bool blBootsWithBreakOn(Kernel eKernel, Setup eSetup) { return eKernel == Kernel::Freedos || eSetup == Setup::BreakOn; }

// Returns "" at the first missing file and puts the reason in *pszWhy, which is left alone on
// success. The files are checked here, before any work folder is made.
std::string szFreedosDir(std::string *pszWhy)
{
    fs::path dir = FreedosPath();
    for (const char *szFile : {"fdboot144.img", "HIMEMX.EXE", "JEMM386.EXE"}) {
        if (!fs::is_regular_file(dir / szFile)) {
            *pszWhy = "the FreeDOS rig needs ../shared/freedos/ next to the repository (or "
                      "$RZK_FREEDOS_DIR): the boot floppy, HIMEMX.EXE, JEMM386.EXE; " +
                      (dir / szFile).string() + " is missing";
            return "";
        }
    }
    return dir.string();
}

std::string szMsdos4Dir(std::string *pszWhy)
{
    fs::path dir = fs::path(RZK_SOURCE_DIR).parent_path() / "shared" / "msdos4";
    if (const char *p = std::getenv("RZK_MSDOS4_DIR"); p && *p) dir = p;
    for (const char *szFile : {"MSDOS4.IMG", "EMM386.SYS"}) {
        if (!fs::is_regular_file(dir / szFile)) {
            *pszWhy = "the MS-DOS 4.00 rig needs ../shared/msdos4/ next to the repository (or "
                      "$RZK_MSDOS4_DIR): the boot floppy MSDOS4.IMG, EMM386.SYS; " +
                      (dir / szFile).string() + " is missing";
            return "";
        }
    }
    // HIMEMX.EXE comes from the FreeDOS folder for this kernel too. RunBatch puts it on the floppy
    // in every set-up, so it must be there even for a plain boot.
    if (!fs::is_regular_file(FreedosPath() / "HIMEMX.EXE")) {
        *pszWhy = "the MS-DOS 4.00 rig takes HIMEMX.EXE from ../shared/freedos/ (or $RZK_FREEDOS_DIR); " +
                  (FreedosPath() / "HIMEMX.EXE").string() + " is missing";
        return "";
    }
    return dir.string();
}

std::string szKernelDir(Kernel eKernel, std::string *pszWhy)
{
    return eKernel == Kernel::Msdos4 ? szMsdos4Dir(pszWhy) : szFreedosDir(pszWhy);
}

// Builds a boot floppy whose AUTOEXEC.BAT runs all the lines, boots it in QEMU, feeds keys while
// it runs, then reads the recorded files back from the image. Trouble with the run as a whole goes
// to szError, and blOK is true only when that is empty. Trouble with one line shows in that line:
// blRan stays false, or szKeyError is set.
FdResult RunBatch(const FdJob &job, const std::string &szRzkCom, const std::string &szRigCom)
{
    FdResult result;
    std::string szWhy;
    fs::path fdDir = szKernelDir(job.eKernel, &szWhy);
    if (fdDir.empty()) {
        result.szError = szWhy;
        return result;
    }
    std::string szQemu = qemu_rig::szFindQemu();
    if (szQemu.empty()) {
        result.szError = "qemu-system-i386 not found on PATH (or $RZK_QEMU)";
        return result;
    }
    std::string szTemplate = (fs::temp_directory_path() / "rzk-freedos-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place, hence data() on a string that can be
    // changed. Each run has its own folder, so runs side by side do not share images or sockets.
    if (!mkdtemp(szTemplate.data())) {
        result.szError = std::string("cannot make a work folder: ") + std::strerror(errno);
        return result;
    }
    fs::path dir = szTemplate;
    fs::path a = dir / "a.img", b = dir / "b.img";
    std::error_code ec;
    // The kernel's floppy, and the drivers the set-ups load: HIMEMX and the kernel's V86
    // memory manager (JEMM386 for FreeDOS, EMM386.SYS of its own for MS-DOS 4.00).
    bool blMsdos4 = job.eKernel == Kernel::Msdos4;
    fs::path himemx = FreedosPath() / "HIMEMX.EXE";
    fs::path v86 = fdDir / (blMsdos4 ? "EMM386.SYS" : "JEMM386.EXE");
    fs::copy_file(fdDir / (blMsdos4 ? "MSDOS4.IMG" : "fdboot144.img"), a, ec);
    // The copy takes over the mode of the original, which may be read-only; mcopy and the guest
    // both have to write to it.
    fs::permissions(a, fs::perms::owner_read | fs::perms::owner_write, ec);
    blWriteFile(dir / "CONFIG.SYS", szConfigSys(job));
    blWriteFile(dir / "AUTOEXEC.BAT", szAutoexec(job));
    std::string szA = a.string(), szB = b.string();
    // The && chain stops at the first tool that fails, so szError names that one. -o overwrites
    // files already on the boot floppy, such as its own CONFIG.SYS, without asking.
    bool blBuilt = blRun({"mcopy", "-o", "-i", szA, (dir / "CONFIG.SYS").string(), (dir / "AUTOEXEC.BAT").string(),
                          himemx.string(), v86.string(), "::/"},
                         &result.szError) &&
                   blRun({"mcopy", "-o", "-i", szA, szRzkCom, "::/RZ-K.COM"}, &result.szError) &&
                   blRun({"mcopy", "-o", "-i", szA, szRigCom, "::/RIG.COM"}, &result.szError) &&
                   blRun({"mformat", "-C", "-f", "1440", "-v", "PROTECTED", "-i", szB, "::"}, &result.szError);
    if (!blBuilt) {
        fs::remove_all(dir, ec);
        return result;
    }

    fs::path qmpPath = dir / "qmp.sock", debugPath = dir / "debug.txt", logPath = dir / "qemu.log";
    // With wait=off the guest boots without waiting for the monitor connection. -no-reboot turns a
    // guest reset into an exit of QEMU, which the status check then reports, rather than a second
    // run of the batch.
    std::vector<std::string> args = {szQemu,
                                     "-m",
                                     std::to_string(job.nMemoryMB),
                                     "-display",
                                     "none",
                                     "-no-reboot",
                                     "-drive",
                                     "file=" + szA + ",if=floppy,index=0,format=raw",
                                     "-drive",
                                     "file=" + szB + ",if=floppy,index=1,format=raw,readonly=on",
                                     "-boot",
                                     "a",
                                     "-device",
                                     "isa-debug-exit,iobase=0xf4,iosize=0x04",
                                     "-debugcon",
                                     "file:" + debugPath.string(),
                                     "-qmp",
                                     "unix:" + qmpPath.string() + ",server=on,wait=off"};
    auto start = Clock::now();
    auto deadline = start + std::chrono::seconds(job.nTimeoutSeconds);
    pid_t pid = qemu_rig::nStartLogged(args, logPath.string(), false, &result.szError);
    if (pid < 0) return result;

    result.lines.resize(job.lines.size());
    Qmp qmp;
    // A failed connection does not end the run: lines without keys need no monitor, and lines with
    // keys report it in szKeyError.
    bool blQmp = qmp.blConnect(qmpPath.string(), std::min(deadline, start + std::chrono::seconds(20)));
    size_t nNextKeyLine = 0;
    bool blHaveDos1B = false;
    uint32_t dwDos1B = 0;
    int nStatus = 0;
    bool blExited = false;
    std::string szPromptScreen;  // the screen with a DOS prompt that nobody answers
    auto nextLook = Clock::now();
    while (Clock::now() < deadline) {
        if (waitpid(pid, &nStatus, WNOHANG) == pid) {
            // waitpid has now reaped the process. The flag keeps the clean-up below from
            // signalling a process number that is no longer ours.
            blExited = true;
            break;
        }
        // A prompt of DOS's own waits for ever in an unattended batch: stop at once, with
        // the screen that shows it.
        if (blQmp && Clock::now() >= nextLook) {
            // One look a second, since each one makes QEMU write the screen to a file.
            nextLook = Clock::now() + std::chrono::seconds(1);
            std::string szNow = szScreenNow(qmp, dir);
            if (szNow.find("Abort, Retry") != std::string::npos || szNow.find("Terminate batch") != std::string::npos) {
                szPromptScreen = szNow;
                break;
            }
        }
        // Markers "K<n>" on the debug console: line n runs next and wants its key.
        std::string szDebug;
        blReadFile(debugPath, &szDebug);
        if (!blHaveDos1B && blQmp && szDebug.find(" batch\n") != std::string::npos)
            blHaveDos1B = blPeek(qmp, 0x1B * 4, &dwDos1B, std::min(deadline, Clock::now() + std::chrono::seconds(10)));
        while (nNextKeyLine < job.lines.size()) {
            if (job.lines[nNextKeyLine].szKey.empty()) {
                ++nNextKeyLine;
                continue;
            }
            // The blank before and the newline after pin the whole marker: " K1\n" is not found in
            // " K12\n". If it is not there yet, the outer loop goes round again to check for an
            // exit or a DOS prompt.
            if (szDebug.find(" K" + std::to_string(nNextKeyLine) + "\n") == std::string::npos) break;
            const FdLine &line = job.lines[nNextKeyLine];
            FdLineResult &lr = result.lines[nNextKeyLine];
            // Moved on before the waits, so each line is served once, whatever their outcome. lr
            // and line were taken with the old index.
            ++nNextKeyLine;
            auto keyDeadline = std::min(deadline, Clock::now() + std::chrono::seconds(30));
            if (!blQmp) {
                lr.szKeyError = "no monitor connection";
            } else if (!blHaveDos1B) {
                lr.szKeyError = "DOS's INT 1Bh was not read before the batch";
            } else if (!blWaitTaken(qmp, dwDos1B, keyDeadline)) {
                lr.szKeyError = "RZ-K never took INT 1Bh, 23h and 24h";
            } else if (line.dwWatch != 0 && !blWaitChange(qmp, line.dwWatch, line.dwWatchFrom, keyDeadline)) {
                lr.szKeyError = "the watched double word never changed";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(line.nDelayMs));
            // The key goes in even after a failed wait, so the line cannot hang the batch.
            // Keys apart by blanks go in one after another; "+N" waits N ms between two.
            std::istringstream keys(line.szKey);
            // "a +200 b" sends a, waits 200 ms, then sends b. A combination such as "ctrl-c" has
            // no blank in it and goes in as one key press.
            for (std::string szOne; keys >> szOne;) {
                if (szOne[0] == '+') {
                    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(szOne.c_str() + 1)));
                    continue;
                }
                std::string szOut;
                // Only the first error of a line is kept, so a failed wait is not covered up by a
                // later sendkey failure.
                if (blQmp && !qmp.blHuman("sendkey " + szOne, &szOut, keyDeadline) && lr.szKeyError.empty())
                    lr.szKeyError = "sendkey failed: " + szOut;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::string szHungScreen;
    if (!blExited) {
        // What the guest shows when it runs out of time: a prompt, a hang, a message.
        if (szPromptScreen.empty() && blQmp) szHungScreen = szScreenNow(qmp, dir);
        // The screen had to be read before this, while QEMU still answered. The waitpid after it
        // reaps the process, so the floppy image no longer changes when it is read below.
        kill(pid, SIGKILL);
        waitpid(pid, &nStatus, 0);
    }
    result.dSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    // -1 stands for an end by a signal and can never equal STATUS_DONE.
    int nQemuStatus = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;

    // Results back from the floppy.
    fs::path outDir = dir / "out";
    fs::create_directory(outDir, ec);
    // An error here goes to szWhy and not to the result: a file that did not come back shows as an
    // empty string or as blRan left false.
    blRun({"mcopy", "-n", "-i", szA, "::/*.*", outDir.string() + "/"}, &szWhy);
    std::map<std::string, std::string> files;
    for (const auto &entry : fs::directory_iterator(outDir, ec)) {
        std::string name = entry.path().filename().string();
        // Upper case, so that the look-ups by "L00.OUT" or "V0.TXT" work however mcopy spells the
        // names on the host.
        for (char &c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
        blReadFile(entry.path(), &files[name]);
    }
    std::string szVectors = szTrimLine(files["V0.TXT"]);
    for (size_t i = 0; i < result.lines.size(); ++i) {
        FdLineResult &lr = result.lines[i];
        std::string id = szId(i);
        lr.szOut = files[id + ".OUT"];
        lr.szLog = files[id + ".LOG"];
        lr.szVectorsBefore = szVectors;
        const std::string &aft = files[id + ".AFT"];
        // The record is 4000 bytes of screen, the cursor shape at 4000 and 4001, and text from
        // 4004 on. A shorter file means the line left no full record, so blRan stays false and the
        // next line keeps the last vectors known.
        if (aft.size() < 4004) continue;
        for (int y = 0; y < 25; ++y) {
            std::string row;
            for (int x = 0; x < 80; ++x) {
                char c = aft[size_t(2 * (y * 80 + x))];
                row += c == '\0' ? ' ' : c;
            }
            row.erase(row.find_last_not_of(' ') + 1);
            lr.screen.push_back(qemu_rig::szCp437ToUtf8(row));
        }
        // Low byte first: the bytes 07h 06h give 0607h. The casts to uint8_t keep a byte of 80h or
        // more from being extended with its sign.
        lr.wCursorShape = uint8_t(aft[4000]) | unsigned(uint8_t(aft[4001])) << 8;
        std::istringstream text(aft.substr(4004));
        std::string szEl, szKeys;
        // Three text lines in the order RIG.COM A wrote them: errorlevel, keys left, vectors. All
        // three must be there for the line to count as run.
        if (std::getline(text, szEl) && std::getline(text, szKeys) && std::getline(text, szVectors)) {
            lr.blRan = true;
            lr.szErrorLevel = szTrimLine(szEl);
            while (!lr.szErrorLevel.empty() && lr.szErrorLevel[0] == ' ') lr.szErrorLevel.erase(0, 1);
            lr.szKeysLeft = szTrimLine(szKeys);
            szVectors = szTrimLine(szVectors);
            lr.szVectorsAfter = szVectors;
        }
    }

    // The first cause that fits is reported, from the most telling to the least: a DOS prompt, a
    // timeout, a wrong exit status, a missing "done" marker. A stop at a prompt also leaves
    // blExited false, so it has to be tested before the timeout.
    std::string szDebug, szLog;
    blReadFile(debugPath, &szDebug);
    blReadFile(logPath, &szLog);
    if (!szPromptScreen.empty())
        result.szError = "DOS asked the console (RZ-K answers critical errors and takes Ctrl-C itself); its "
                         "screen:\n" +
                         szPromptScreen;
    else if (!blExited)
        result.szError =
            "QEMU killed after " + std::to_string(job.nTimeoutSeconds) + " s; its screen:\n" + szHungScreen;
    else if (nQemuStatus != STATUS_DONE)
        result.szError = "QEMU ended with status " + std::to_string(nQemuStatus);
    else if (szDebug.find(" done\n") == std::string::npos)
        result.szError = "the batch did not reach its end";
    if (!result.szError.empty()) result.szError += "\ndebug console: " + szDebug + "\nQEMU: " + szLog;
    result.blOK = result.szError.empty();

    // Only a value that starts with 1 keeps the folder, with its floppy images, logs and the files
    // copied back.
    if (const char *p = std::getenv("RZK_FREEDOS_KEEP"); p && *p == '1')
        std::fprintf(stderr, "rzk-freedos: work folder kept: %s\n", dir.c_str());
    else
        fs::remove_all(dir, ec);
    return result;
}

}  // namespace freedos_rig
