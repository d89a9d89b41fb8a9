// Real DOS rig: a real DOS kernel (FreeDOS with FreeCOM, BREAK ON, from the boot floppy in
// ../shared/freedos/; or MS-DOS 4.00, BREAK OFF, from the one in ../shared/msdos4/) booted
// by QEMU from a copy of its floppy, with CONFIG.SYS for one set-up (plain, XMS driver,
// V86 memory manager, BREAK=ON) and an AUTOEXEC.BAT that runs a list of command lines
// as a batch file: standard output redirected to files, each errorlevel recorded through
// an IF ERRORLEVEL chain, the text screen and the keys left after each line, the
// Ctrl-Break, Ctrl-C and critical error vectors around it. Keys reach the guest through
// QEMU's monitor (sendkey) once the line is known to be running. Everything comes back
// from the floppy with mtools after the batch powers the machine off.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "outcome.h"

namespace freedos_rig {

// The kernel a job boots. Where they differ for the set-ups: FreeDOS boots with BREAK ON
// and loads itself high with DOS=HIGH; MS-DOS 4.00 boots with BREAK OFF and has no
// DOS=HIGH (nor UMBs); its COMMAND.COM asks "Terminate batch job (Y/N)?" on a Ctrl-C that
// reaches it.
enum class Kernel { Freedos, Msdos4 };
const char *szKernelName(Kernel eKernel);

// Xms: HIMEMX (with DOS=HIGH under FreeDOS). V86: HIMEMX and JEMM386 under FreeDOS,
// MS-DOS 4.00's own EMM386.SYS under MS-DOS 4.00. BreakOn: plain, with BREAK=ON in
// CONFIG.SYS.
enum class Setup { Plain, Xms, V86, BreakOn };
const char *szSetupName(Setup eSetup);

// BREAK as DOS has it when the batch starts.
bool blBootsWithBreakOn(Kernel eKernel, Setup eSetup);

// The folder holding fdboot144.img, HIMEMX.EXE and JEMM386.EXE (../shared/freedos next
// to the repository, or $RZK_FREEDOS_DIR), or "" with the reason in *pszWhy when it is
// not there.
std::string szFreedosDir(std::string *pszWhy);

// The folder holding MSDOS4.IMG and EMM386.SYS (../shared/msdos4 next to the repository,
// or $RZK_MSDOS4_DIR), or "" with the reason in *pszWhy when it, or HIMEMX.EXE of the
// FreeDOS folder (the XMS driver of both kernels), is not there.
std::string szMsdos4Dir(std::string *pszWhy);

// szFreedosDir or szMsdos4Dir.
std::string szKernelDir(Kernel eKernel, std::string *pszWhy);

// One line of the batch file: "A:\RZ-K.COM <szArgs> [> A:\<id>.OUT]".
struct FdLine {
    std::string szArgs;
    bool blRedirect = false;        // standard output to A:\<id>.OUT
    bool blWriteProtected = false;  // run with the write-protected drive B: as current drive
    bool blKeepLog = false;         // copy RZ-K.log of the current drive to A:\<id>.LOG
    // A key sent while the line runs (QEMU sendkey name: "x", "ctrl-c", "ctrl-pause"; several
    // apart by blanks go in one after another, "+N" between two waits N ms),
    // once RZ-K has taken INT 23h (the vector changes), and, when dwWatch is not 0, once
    // the double word there no longer holds dwWatchFrom (the aging test has begun), then
    // after nDelayMs.
    std::string szKey;
    uint32_t dwWatch = 0, dwWatchFrom = 0;
    unsigned nDelayMs = 300;
};

struct FdLineResult {
    bool blRan = false;                           // the errorlevel line was recorded
    std::string szErrorLevel;                     // "0", "1-2", "3", "4-254" or "255" (the chain's steps)
    std::string szOut;                            // the redirected standard output ("" when not redirected)
    std::string szLog;                            // the log copy, when asked for and present
    std::vector<std::string> screen;              // 25 rows of UTF-8, trailing blanks removed
    unsigned wCursorShape = 0;                    // 0040:0060h after the line: start scan line << 8 | end
    std::string szKeysLeft;                       // keys in the BIOS buffer after the line ("-" for none)
    std::string szVectorsBefore, szVectorsAfter;  // "1B=SSSS:OOOO 23=... 24=... B=n X=n" (X: XMS driver)
    std::string szKeyError;                       // why a key could not be sent as asked
};

struct FdJob {
    Kernel eKernel = Kernel::Freedos;
    Setup eSetup = Setup::Plain;
    std::vector<FdLine> lines;
    unsigned nMemoryMB = 2048;
    unsigned nTimeoutSeconds = 240;
};

struct FdResult {
    bool blOK = false;    // the batch ran to its end and QEMU powered off through it
    std::string szError;  // with the screen when a DOS prompt ("Abort, Retry, Fail?", ...) stopped the batch
    std::vector<FdLineResult> lines;
    double dSeconds = 0;  // wall time of the QEMU process
};

FdResult RunBatch(const FdJob &job, const std::string &szRzkCom, const std::string &szRigCom);

// A line in the rigs' common words: the errorlevel when the chain's step names one value
// ("1-2" and "4-254" leave it -1), the redirected output, the screen.
inline Outcome OutcomeOf(const FdLineResult &line)
{
    const std::string &e = line.szErrorLevel;
    const bool blOne = line.blRan && !e.empty() && e.find('-') == std::string::npos;
    return {blOne ? std::stoi(e) : -1, unix_lines(line.szOut), line.screen};
}

}  // namespace freedos_rig
