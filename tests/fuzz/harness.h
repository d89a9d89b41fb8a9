// harness.h - runs the whole program in-process on a simulated machine, once per fuzz
// input: the machine is rebuilt, the driver's globals and the three global objects are
// put back to their state at start, and the program's single exit (End, or the machine
// ending a run that waits for a key it will never get) comes back here instead of ending
// the process. The program's files live in a scratch directory of the process; a name
// the program is given never reaches outside it.
#ifndef RZK_TESTS_FUZZ_HARNESS_H
#define RZK_TESTS_FUZZ_HARNESS_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "platform/sim/sim.h"

namespace fuzz {

enum : int {
    MACHINE_REFUSED = -1,  // the description could not be built: not a run
    STATUS_NO_KEY = sim::EXIT_NO_INPUT,
};

// Where the program's file `name` lives (the same mapping its own fopen gets).
std::string scratch_path(const std::string &name);
// Puts a file into the scratch directory before a run.
void put_file(const std::string &name, const uint8_t *p, size_t n);
void put_file(const std::string &name, const std::string &text);

// Runs the program with argv[1..] = args on the machine c; returns its exit status
// (0..255) or MACHINE_REFUSED. Aborts the process on what no run may do: return from
// main, end with a status other than 0, 255 or the machine's "no key left", free a far
// block it never got.
int run_program(const sim::Config &c, const std::vector<std::string> &args);
// One machine key of a target's machine; a key refused is the target's own fault: abort.
void set_key(sim::Config &c, const std::string &kv);
// What the last run_program gave, and the program's standard output in it (the replay
// runs each input twice: a run must not depend on the one before).
int last_status();
const std::string &last_output();

// Starts a fuzz input: the scratch directory is emptied (when a run before may have
// written or removed a file in it; else only the files this input does not put are
// removed, at run_program), so nothing one input left reaches the next. Every target
// calls it first, then put_file, then run_program.
void new_input();

// Little readers of the fuzz input: they never read past the end (0 when it is used up).
struct Reader {
    const uint8_t *p;
    size_t n;
    uint8_t u8() { return n ? (n--, *p++) : 0; }
    uint16_t u16()
    {
        uint16_t v = u8();
        return uint16_t(v | u8() << 8);
    }
    uint32_t u32()
    {
        uint32_t v = u16();
        return v | uint32_t(u16()) << 16;
    }
    uint64_t u64()
    {
        uint64_t v = u32();
        return v | uint64_t(u32()) << 32;
    }
};

// Each target: one fuzz input in, 0 (or -1: not worth keeping) out.
int target_cmdline(const uint8_t *p, size_t n);
int target_restore(const uint8_t *p, size_t n);
int target_smbios(const uint8_t *p, size_t n);
int target_e820(const uint8_t *p, size_t n);
int target_format(const uint8_t *p, size_t n);
int target_tail(const uint8_t *p, size_t n);
int target_stdio(const uint8_t *p, size_t n);

}  // namespace fuzz

#endif
