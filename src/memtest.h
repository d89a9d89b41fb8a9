// memtest.h - "/MT [start end]": the unattended test of memory above 1 MB with the address,
// March C- and random-data patterns, the failing module named by the firmware's map, and
// its figures in the result record.
#ifndef RZK_MEMTEST_H
#define RZK_MEMTEST_H

#include "types.h"

// Runs "/MT" whose name is argv[k] and ends the program: 0 when at least one whole pass
// was made and every double word read back as written, else the errorlevel of a failed
// check. The options "-pass", "-min" and "-seed" come from the driver (rz-k.h).
[[noreturn]] void vMemTest(int argc, char *argv[], int k);

#endif
