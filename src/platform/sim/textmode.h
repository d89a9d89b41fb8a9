// textmode.h - forced into the program's sources on the simulated PC: files opened for
// reading as text ("r") are read the way the DOS runtime reads them (textmode.cpp). The
// C library's headers come first, since the C++ wrapper undoes a macro of this name when
// it is first included. A rehearsed batch's file names are the batch's (batch.cpp).
#ifndef RZK_PLATFORM_SIM_TEXTMODE_H
#define RZK_PLATFORM_SIM_TEXTMODE_H

#include <stdio.h>
#ifdef __cplusplus
#include <cstdio>
#endif

// fopen, except that a stream opened with "r" (text, reading only) reads CR LF as LF and
// ends at the first Ctrl-Z, as the DOS runtime's text streams do; every other mode is the
// host's. NULL, with errno, when the file cannot be opened.
FILE *rzk_sim_fopen(const char *szName, const char *szMode);

#define fopen rzk_sim_fopen

// remove, of the same name fopen would open.
int rzk_sim_remove(const char *szName);
#ifndef remove
#define remove rzk_sim_remove
#endif

#endif
