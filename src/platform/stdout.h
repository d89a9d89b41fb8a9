// stdout.h - standard output for text the program builds without the printf engine, as
// fast as the platform allows. vStdoutWrite: the bytes as one fwrite(pText, 1, nLength,
// stdout) would write them (text mode: "\n" as the platform writes it). vStdoutHex: for
// each of the nCount values what printf("%0*lX%c", nDigits, dwValue, cAfter) writes, for
// values that fit in nDigits (1 to 8) and a cAfter that is not "\n". Each is one output
// call: it ends as every output call does (a device keeps nothing buffered), and errors
// are the stream's, as for printf. DOS: straight into the stdout stream's buffer.
// Simulated PC: the host's stdio.
#ifndef RZK_PLATFORM_STDOUT_H
#define RZK_PLATFORM_STDOUT_H

#include <stdint.h>

void vStdoutWrite(const char *pText, unsigned nLength);
void vStdoutHex(const uint32_t *pdwValues, unsigned nCount, unsigned nDigits, char cAfter);

#endif
