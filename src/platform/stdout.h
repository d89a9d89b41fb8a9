// stdout.h - standard output for text the program builds without the printf engine, as
// fast as the platform allows. vStdoutWrite: the bytes as one fwrite(pText, 1, nLength,
// stdout) would write them (text mode: "\n" as the platform writes it). vStdoutHex: for
// each of the nCount values what printf("%0*lX%c", nDigits, dwValue, cAfter) writes, for
// values that fit in nDigits (1 to 8) and a cAfter that is not "\n". Each is one output
// call: it ends as every output call does (a device keeps nothing buffered), and errors
// are the stream's, as for printf. pcStdoutRoom / vStdoutTaken: a text of at most
// nLength - 1 bytes (one "\n" at most, as its last byte) built in place: pcStdoutRoom
// gives where to build it when the whole text can go straight where one fwrite would put
// it without a write of the stream, else 0 (the caller then writes it with vStdoutWrite);
// vStdoutTaken(pEnd) takes the bytes built up to pEnd as that fwrite would, and ends the
// call. DOS: straight into the stdout stream's buffer. Simulated PC: the host's stdio
// (pcStdoutRoom gives 0).
#ifndef RZK_PLATFORM_STDOUT_H
#define RZK_PLATFORM_STDOUT_H

#include <stdint.h>

void vStdoutWrite(const char *pText, unsigned nLength);
void vStdoutHex(const uint32_t *pdwValues, unsigned nCount, unsigned nDigits, char cAfter);
char *pcStdoutRoom(unsigned nLength);
void vStdoutTaken(char *pEnd);

#endif
