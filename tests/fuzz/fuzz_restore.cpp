// fuzz_restore.cpp - the restore file reader: "/RF" over any file contents, on the default
// machine (RAM, holes and ROM, so some writes read back differently).
//
// Input: the file, byte for byte.
#include "harness.h"

namespace fuzz {

int target_restore(const uint8_t *p, size_t n)
{
    new_input();
    put_file("DUMP.TXT", p, n);
    sim::Config c;
    std::string err;
    c.set("redirected=yes", &err);
    return run_program(c, {"-nl", "/RF", "DUMP.TXT"}) == MACHINE_REFUSED ? -1 : 0;
}

}  // namespace fuzz
