// QEMU rig: boots our DOS stand-in (tools/testdos) under qemu-system-i386 with
// SeaBIOS, runs a list of .COM runs in one boot like the lines of a batch file,
// and reads back over the serial port each run's errorlevel, standard output,
// text screen, cursor, faults and unknown DOS calls, then every file of the RAM
// file system. Failures of the rig itself (no QEMU, a hang, a kernel panic, a
// short report) come back in szError with blOK false, never as a silent pass.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "outcome.h"

namespace qemu_rig {

// Keys as the BIOS keeps them in its buffer: scan code << 8 | character.
enum : uint16_t {
    KEY_ESC = 0x011B,
    KEY_ENTER = 0x1C0D,
    KEY_BACKSPACE = 0x0E08,
    KEY_TAB = 0x0F09,
    KEY_SPACE = 0x3920,
    KEY_UP = 0x4800,
    KEY_DOWN = 0x5000,
    KEY_LEFT = 0x4B00,
    KEY_RIGHT = 0x4D00,
    KEY_F1 = 0x3B00,
};
// The key that types c on a US keyboard (letters, digits, punctuation, Enter for
// '\r' or '\n', Esc for 27); 0 for a character no key types.
uint16_t wKeyFor(char c);
// One key per character of szText (wKeyFor).
std::vector<uint16_t> Keys(const std::string &szText);

// Keys that enter the BIOS buffer once nTicks timer ticks (18.2 a second) have
// passed since the run started. A full buffer keeps the rest for later ticks.
struct KeysAfter {
    unsigned nTicks = 0;
    std::vector<uint16_t> keys;
};

// One run, like a line of a batch file: "<program> <szArgs> [> szRedirect]".
struct QemuRun {
    // What follows the program name on the command line. The command tail at
    // PSP:80h is " " + szArgs, as COMMAND.COM passes it (nothing when szArgs is
    // empty); with blRawTail the tail is szArgs byte for byte. 126 bytes at most.
    std::string szArgs;
    bool blRawTail = false;
    std::string szProgram;     // DOS name of the .COM to run; "" = the job's program
    std::string szRedirect;    // standard output to this file ("> NAME"); "" = console
    bool blAppend = false;     // ">>" instead of ">"
    bool blClsBefore = false;  // clear the screen first, as a CLS line before it
    // Every write to a file meets a critical error (drive not ready) whose allowed
    // answers are Retry and Abort: unless the program's INT 24h handler retries, DOS
    // ends the program (QemuRunResult::blAborted).
    bool blCriticalWrites = false;
    std::vector<uint16_t> keysNow;     // in the BIOS buffer when the program starts
    std::vector<KeysAfter> keysLater;  // scheduled by timer ticks

    QemuRun() = default;
    QemuRun(const char *szLine) : szArgs(szLine) {}
    QemuRun(std::string szLine) : szArgs(std::move(szLine)) {}
};

struct QemuJob {
    // The .COM every run starts unless it names another: a host file, placed into
    // the RAM file system under its own name (upper case) and left out of
    // QemuResult::files.
    std::string szProgramPath;
    std::vector<QemuRun> runs;
    // Files in the RAM file system before the first run: DOS 8.3 name (any case)
    // to bytes, and DOS name to a host file copied in.
    std::map<std::string, std::string> inputFiles;
    std::map<std::string, std::string> hostFiles;

    unsigned nMemoryMB = 2048;           // -m
    std::string szMachine = "pc";        // -machine: "pc" or "q35"
    bool blKvm = false;                  // -enable-kvm; fails when /dev/kvm cannot be used
    std::vector<std::string> extraArgs;  // e.g. {"-smbios", "type=17,speed=2400"}

    // The DOS clock (INT 21h 2Ah/2Ch). Fixed unless blClockTicks, which lets the
    // time run with the BIOS tick count from boot on.
    unsigned nYear = 2026, nMonth = 12, nDay = 20, nHour = 10, nMinute = 0, nSecond = 0;
    bool blClockTicks = false;

    // Where the program arena (PSP, program, INT 21h 48h heap) ends, in KB of
    // conventional memory; the RAM file system takes the rest below the kernel at
    // 600 KB. The arena starts at 64 KB; 0 = 192 (a 128 KB arena and 408 KB of files).
    unsigned nArenaKB = 0;
    unsigned nTimeoutSeconds = 20;  // the whole QEMU run, boot included
    // QEMU's curses display on this process's terminal, its keyboard the guest's: a
    // person runs the program by hand. QEMU's own messages still go to its log.
    bool blInteractive = false;
    // The final files come back through an output area on the disk image, which
    // is fast; this sends their bytes over the serial port instead (~350 KB/s).
    bool blFilesOverSerial = false;
};

struct QemuRunResult {
    bool blEnded = false;    // the run's end record arrived
    bool blStarted = false;  // the program was loaded and entered
    bool blAborted = false;  // DOS ended it: a critical error answered Abort
    // 0..255 after INT 21h 4Ch (AL) or INT 20h (0); -1 after a fault, an Abort or
    // when the program never started.
    int nErrorLevel = -1;
    std::string szStdout;     // bytes written to handle 1 on the console (also
                              // INT 21h 02h/09h); a redirected run writes its file
    std::string szStderr;     // bytes written to handle 2
    std::string szSerial;     // bytes written to the device COM1 opened by name ("COM1")
    std::string szLoadError;  // why the program did not start
    std::string szFault;      // "" or e.g. "INT 00h (divide error) at 1001:0105"
    int nFaultVector = -1;
    uint16_t wFaultCS = 0, wFaultIP = 0;
    std::vector<uint16_t> unknownCalls;  // AX of each INT 21h call we do not serve
    std::vector<int> changedVectors;     // vectors the program left changed (restored)
    // The text screen at the end of the run: 80 x 25 characters (code page 437)
    // and attribute bytes, row by row.
    std::string screenChars;
    std::string screenAttrs;
    int nCursorX = 0, nCursorY = 0;        // BIOS cursor, 1-based (column 1..80, row 1..25)
    int nCursorStart = 0, nCursorEnd = 0;  // cursor shape scan lines (0040:0060h)
    bool blTscValid = false;
    uint64_t qwTscDelta = 0;  // time stamp counter from the jump into the program to its exit
    uint32_t dwTicks = 0;     // timer ticks during the run
    // The program's memory blocks (INT 21h 48h/49h/4Ah), counted after each of its calls
    // to them: the most paragraphs they held at once, memory control blocks included, and
    // the highest paragraph they reached from the arena's start (0 when it made no call),
    // the number of calls and the largest block 48h gave, in paragraphs.
    unsigned nArenaPeakParas = 0, nArenaTopParas = 0, nArenaCalls = 0, nArenaLargestParas = 0;

    // Row y (1-based) as 80 bytes of code page 437.
    std::string Row(int y) const;
    // Characters x1..x2 (1-based, inclusive) of row y.
    std::string Text(int x1, int x2, int y) const;
    uint8_t Attr(int x, int y) const;
};

struct QemuResult {
    bool blOK = false;                // QEMU booted, every run reported its end, the final
                                      // file list arrived and QEMU ended through the kernel
    bool blTimedOut = false;          // QEMU was killed after nTimeoutSeconds
    int nQemuStatus = -1;             // QEMU's exit status (85 after a complete job)
    std::string szError;              // why blOK is false, with QEMU's own messages
    std::vector<QemuRunResult> runs;  // one per QemuJob::runs that got that far
    // Every file after the last run: upper-case DOS name to bytes; input files are
    // included, the job's program is not.
    std::map<std::string, std::string> files;
    unsigned nBaseMemoryKB = 0;  // conventional memory the BIOS reported
    unsigned nFileSystemKB = 0;  // room of the RAM file system
    double dSeconds = 0;         // wall time of the QEMU process
};

// qemu-system-i386: $RZK_QEMU when set, else searched on PATH; "" when none.
std::string szFindQemu();
// The program $szEnv names, else the first executable szName on PATH; empty if none.
std::string szFindProgram(const char *szEnv, const char *szName);
// The assembled stand-in (boot sector and kernel): $RZK_TESTDOS when set, else
// the one this build made.
std::string szTestDosImage();
// True when /dev/kvm can be opened for reading and writing.
bool blKvmUsable();
// Starts args[0] (a path) with args, standard output and error into the file
// szLogPath, standard input from /dev/null; blInteractive leaves standard input and
// output on the terminal. The process id, or -1 with the reason in *pszError.
int nStartLogged(std::vector<std::string> args, const std::string &szLogPath, bool blInteractive,
                 std::string *pszError);

// The disk image of a job: the stand-in, the job block and the files. Empty,
// with the reason in *pszError, when the job cannot be laid out (bad names, a
// tail too long, files that do not fit).
std::string BuildImage(const QemuJob &job, std::string *pszError);

// Decodes the stand-in's serial report into *pResult; false, with the reason in
// *pszWhy, when it is incomplete or the stand-in gave up. szDisk: the disk image
// after the run, where 'D' records point. The Bochs rig reads the same report.
bool blParseReport(const std::string &rep, const std::string &szDisk, QemuResult *pResult, std::string *pszWhy);

// Boots the job once. Set RZK_QEMU_KEEP=1 to keep the work folder (disk image,
// raw report, QEMU's messages); its path is then printed on stderr.
QemuResult RunJob(const QemuJob &job);

// QEMU arguments that put SMBIOS structures in place of QEMU's own: one
// "-smbios file=" per run of structures of one type, written to files named from
// szStem in the test's temporary folder. QEMU leaves out a type of its own only when
// a file's first structure has that type, so type 16 and 17 records in one file would
// keep QEMU's own type 17 "DIMM 0" beside them.
std::vector<std::string> SmbiosFileArgs(const std::string &structures, const std::string &szStem);

// The bytes of a "/DD" listing (standard output redirected to a file), by address:
// each line's address and its 16 byte columns, blank columns left out.
std::map<uint32_t, uint8_t> DumpBytes(const std::string &szDump);

// Code page 437 text as UTF-8; NUL shows as a blank (a cleared screen cell).
std::string szCp437ToUtf8(const std::string &bytes);
// The screen as 25 lines of UTF-8, trailing blanks of each row removed.
std::vector<std::string> ScreenLines(const QemuRunResult &run);

// The run in the rigs' common words (the stand-in's and Bochs's runs alike).
inline Outcome OutcomeOf(const QemuRunResult &run)
{
    return {run.nErrorLevel, unix_lines(run.szStdout), ScreenLines(run)};
}

}  // namespace qemu_rig
