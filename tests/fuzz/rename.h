// rename.h - forced into every source of the fuzz build's copy of the program (and, with
// RZK_FUZZ_EXIT_ONLY, of the simulated PC): the process exit and the file calls (the log
// append among them) go to the
// harness (harness.cpp). The C library's headers come first, since the C++ wrappers undo
// macros of these names when they are first included.
#ifndef RZK_TESTS_FUZZ_RENAME_H
#define RZK_TESTS_FUZZ_RENAME_H

#include <stdio.h>
#include <stdlib.h>

extern "C" {
[[noreturn]] void rzk_fuzz_exit(int code) noexcept;
FILE *rzk_fuzz_fopen(const char *name, const char *mode);
int rzk_fuzz_fclose(FILE *f);
int rzk_fuzz_remove(const char *name) noexcept;
}
int rzk_fuzz_log_append(const char *szFile, const char *pText, unsigned nLength);

#define exit rzk_fuzz_exit
#ifndef RZK_FUZZ_EXIT_ONLY
#define fopen rzk_fuzz_fopen
#define fclose rzk_fuzz_fclose
#define remove rzk_fuzz_remove
// the result record's whole-line append (platform/logfile.h)
#define nLogAppend rzk_fuzz_log_append
#endif

#endif
