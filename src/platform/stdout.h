// stdout.h - standard output for text the program has built itself: the bytes go out as
// one fwrite(pText, 1, nLength, stdout) would write them (text mode: "\n" as the platform
// writes it), and the call ends as every output call does (a device keeps nothing
// buffered). DOS: straight into the stdout stream's buffer. Simulated PC: the host's stdio.
// Errors are the stream's, as for printf: nothing is reported here.
#ifndef RZK_PLATFORM_STDOUT_H
#define RZK_PLATFORM_STDOUT_H

void vStdoutWrite(const char *pText, unsigned nLength);

#endif
