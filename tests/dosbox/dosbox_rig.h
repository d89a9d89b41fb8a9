// DOSBox rig: runs batch lines in one headless DOSBox session and reads back
// each line's errorlevel, its redirected standard output and the files left
// on drive C:. Failures of the rig itself (no DOSBox, a hang, a line that
// never returned to the batch) come back in szError, never as a silent pass.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "outcome.h"

namespace dosbox_rig {

// One line of RUN.BAT, written as a test engineer would write it in a batch
// file ("RZ-K.COM /CM 1 2048"). Unless the line redirects standard output
// itself (it contains '>'), the rig appends a redirection to a file of its own
// and returns what the program wrote in DosLineResult::szStdout.
//
// szKeys are keys waiting in the BIOS keyboard buffer when the line starts
// (at most 15, the buffer's size), one byte per key: "\x1B" Esc, "\r" Enter,
// letters, digits, space, tab and backspace carry their US scan codes, other
// bytes scan code 0. After a line with keys, every later line starts with an
// empty buffer (keys its program left unread are read away), except a line
// made by KeepingKeys: it finds what the previous program left, as a line of a
// station's batch file does.
struct DosLine {
    std::string szCommand;
    bool blCaptureStdout = true;
    std::string szKeys;
    bool blKeepKeys = false;

    DosLine(const char *szLine) : szCommand(szLine) {}
    DosLine(std::string szLine) : szCommand(std::move(szLine)) {}
    DosLine(std::string szLine, bool blCapture) : szCommand(std::move(szLine)), blCaptureStdout(blCapture) {}
    static DosLine WithKeys(std::string szLine, std::string szKeys)
    {
        DosLine line(std::move(szLine));
        line.szKeys = std::move(szKeys);
        return line;
    }
    static DosLine KeepingKeys(std::string szLine)
    {
        DosLine line(std::move(szLine));
        line.blKeepKeys = true;
        return line;
    }
};

struct DosBatch {
    std::vector<DosLine> lines;
    // Files placed on C: before the boot: DOS name (8.3, stored upper case) to
    // its bytes, and DOS name to a host file copied in (the program under test).
    std::map<std::string, std::string> inputFiles;
    std::map<std::string, std::string> hostFiles;

    unsigned nTimeoutSeconds = 60;      // the whole session, boot included
    unsigned nMemSizeMB = 16;           // [dosbox] memsize
    std::string szMachine = "svga_s3";  // [dosbox] machine
    // [cpu] cycles. A fixed count above what the host's normal core reaches runs
    // at full speed from the first instruction; "max" adjusts itself upward
    // after a start and made every short run slower.
    std::string szCycles = "fixed 400000";
    // Extra configuration lines, appended after the rig's own sections (e.g.
    // "[dos]" and "xms=true"): DOSBox takes the last value of a setting.
    std::vector<std::string> extraConfig;
};

struct DosLineResult {
    int nErrorLevel = -1;  // 0..255 as IF ERRORLEVEL saw it after the line; -1: not reached
    std::string szStdout;  // captured standard output, bytes as written (CR LF kept)
};

struct DosBatchResult {
    bool blOK = false;                 // DOSBox ran, every line returned to the batch, DOSBox exited
    bool blTimedOut = false;           // the session was killed after nTimeoutSeconds
    std::string szError;               // why blOK is false, with DOSBox's own log
    std::vector<DosLineResult> lines;  // one per DosBatch::lines, in order
    // Every file on C: after the run except the rig's own (RUN.BAT and its
    // records): upper-case DOS name to bytes; input files are included.
    std::map<std::string, std::string> files;
    double dSeconds = 0;  // wall time of the DOSBox process
};

// The DOSBox binary: $RZK_DOSBOX when set, else "dosbox" searched on PATH;
// "" when there is none.
std::string szFindDosBox();

// Runs the batch in one DOSBox boot. Every line's first word must name a file
// placed on C: (NAME, NAME.COM, NAME.EXE or NAME.BAT) or a DOSBox command:
// a missing program would otherwise leave the previous line's errorlevel in
// place and look like a result. Set RZK_DOSBOX_KEEP=1 to keep the session's
// directory (its path is then named in szError or printed on stderr).
DosBatchResult RunBatch(const DosBatch &batch);

// A line in the rigs' common words; the rig does not see the screen.
inline Outcome OutcomeOf(const DosLineResult &line) { return {line.nErrorLevel, unix_lines(line.szStdout), {}}; }

}  // namespace dosbox_rig
