// dos_stdio_rename.h - forced into the DOS runtime's stdio.cpp (first, before dos_host.h)
// when it is compiled on the host for the stdio fuzz target: its C names get the
// assembler names dos_*, so that they live beside the C library's in one process. The
// direct writers of standard output that the target calls and their room's count
// (platform/stdout.h) are declared with C linkage here, so they are renamed the same way, whatever their
// parameters. The object then keeps only the dos_* names global (CMakeLists.txt): a name
// left out of this list, a new function's too, is made local and so never takes the C
// library's place; the target's link fails if it needs one.
#ifndef RZK_TESTS_FUZZ_DOS_STDIO_RENAME_H
#define RZK_TESTS_FUZZ_DOS_STDIO_RENAME_H

#pragma redefine_extname fopen dos_fopen
#pragma redefine_extname fclose dos_fclose
#pragma redefine_extname fflush dos_fflush
#pragma redefine_extname fgetc dos_fgetc
#pragma redefine_extname getc dos_getc
#pragma redefine_extname getchar dos_getchar
#pragma redefine_extname ungetc dos_ungetc
#pragma redefine_extname fgets dos_fgets
#pragma redefine_extname fputc dos_fputc
#pragma redefine_extname putc dos_putc
#pragma redefine_extname putchar dos_putchar
#pragma redefine_extname fputs dos_fputs
#pragma redefine_extname puts dos_puts
#pragma redefine_extname fread dos_fread
#pragma redefine_extname fwrite dos_fwrite
#pragma redefine_extname fseek dos_fseek
#pragma redefine_extname ftell dos_ftell
#pragma redefine_extname rewind dos_rewind
#pragma redefine_extname feof dos_feof
#pragma redefine_extname ferror dos_ferror
#pragma redefine_extname clearerr dos_clearerr
#pragma redefine_extname remove dos_remove
#pragma redefine_extname printf dos_printf
#pragma redefine_extname fprintf dos_fprintf
#pragma redefine_extname vprintf dos_vprintf
#pragma redefine_extname vfprintf dos_vfprintf
#pragma redefine_extname sprintf dos_sprintf
#pragma redefine_extname snprintf dos_snprintf
#pragma redefine_extname vsprintf dos_vsprintf
#pragma redefine_extname vsnprintf dos_vsnprintf
#pragma redefine_extname sscanf dos_sscanf
#pragma redefine_extname vsscanf dos_vsscanf
#pragma redefine_extname stdin dos_stdin
#pragma redefine_extname stdout dos_stdout
#pragma redefine_extname stderr dos_stderr
#pragma redefine_extname vStdoutWrite dos_vStdoutWrite
#pragma redefine_extname vStdoutHex dos_vStdoutHex
#pragma redefine_extname nStdoutBeforeWrite dos_nStdoutBeforeWrite

extern "C" {
#include "platform/stdout.h"
}

#endif
