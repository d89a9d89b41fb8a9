// simrun.h - runs rz-k-sim (or the platform's test driver) in a fresh directory on a
// described machine and collects everything a run leaves: exit status, standard output
// and error, the final screen and cursor, files, changed memory, device counters.
#ifndef RZK_TESTS_COMMON_SIMRUN_H
#define RZK_TESTS_COMMON_SIMRUN_H

#include <stdint.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "outcome.h"
#include "text.h"

struct SimMachine {
    std::vector<std::string> settings;         // machine keys, "key=value" (src/platform/sim/README.md)
    std::string machine_file;                  // text of a machine file, passed with --machine
    std::map<std::string, std::string> files;  // placed in the run directory first ("D/F": D a directory)
    int timeout_s = 10;                        // then the run is killed and reported as hung
    std::string binary;                        // empty: rz-k-sim
    bool sim_options = true;                   // false: the arguments alone, no "--" (default
                                               // machine, no screen, memory log or counters)
};

struct SimResult {
    int status = -1;    // exit status (the errorlevel); -1 killed or not run
    bool hung = false;  // killed after the timeout
    int signal = 0;     // signal that ended it, 0 none
    std::string out, err;
    std::vector<std::string> screen;                    // 25 rows of 80 characters, UTF-8
    std::string chars, attrs;                           // the 2000 cells: CP437 codes, attributes
    int cursor_x = 0, cursor_y = 0;                     // 1-based
    int cursor_start = 0, cursor_end = 0;               // cursor shape, scan lines
    std::map<std::string, std::string> files;           // the run directory afterwards
    std::vector<std::pair<uint32_t, uint32_t>> memlog;  // changed ranges, inclusive
    std::map<std::string, uint64_t> stats;              // counters of the machine (kbd_polls, ...)
    std::string setup_error;                            // the harness could not start the run

    const std::string &row(int y) const { return screen.at(y - 1); }  // 1-based
    uint8_t ch(int x, int y) const { return static_cast<uint8_t>(chars.at((y - 1) * 80 + x - 1)); }
    uint8_t attr(int x, int y) const { return static_cast<uint8_t>(attrs.at((y - 1) * 80 + x - 1)); }
    // Cells x1..x2 of row y as text, one CP437 code a cell (1-based).
    std::string text(int x1, int x2, int y) const
    {
        std::string s;
        for (int x = x1; x <= x2; x++) s += static_cast<char>(ch(x, y));
        return s;
    }
};

SimResult run_sim(const SimMachine &m, const std::vector<std::string> &args);

// run_sim for a test case, which fails unless the run started and ended by itself.
SimResult run_checked(const SimMachine &m, const std::vector<std::string> &args);
// The same on the default machine with these machine keys and these files in the run
// directory.
SimResult run_checked(const std::vector<std::string> &args, std::vector<std::string> settings = {},
                      std::map<std::string, std::string> files = {});
// run_checked, and the program ended with an errorlevel of its own, 0 or 255, not by a
// signal.
SimResult run_clean(const SimMachine &m, const std::vector<std::string> &args);

// The run in the rigs' common words: the exit status as the errorlevel (-1 when it was
// killed), standard output, the screen's rows without their trailing blanks.
Outcome outcome_of(const SimResult &r);

// The arguments one blank apart, for a failure message.
std::string args_text(const std::vector<std::string> &args);

#endif
