// stdout.h - standard output for text the program builds without the printf engine, as
// fast as the platform allows. DOS: straight into the stdout stream's buffer. Simulated
// PC: the host's stdio. vStdoutWrite, vStdoutHex and each pcStdoutRoom-vStdoutTaken pair
// are one output call each, as a printf is: it ends as every output call does (a device
// keeps nothing buffered), and its errors are the stream's, as for printf.
#ifndef RZK_PLATFORM_STDOUT_H
#define RZK_PLATFORM_STDOUT_H

#include <stdint.h>

// The bytes as one fwrite(pText, 1, nLength, stdout) writes them (text mode: "\n" as the
// platform writes it).
void vStdoutWrite(const char *pText, unsigned nLength);

// For each of the nCount values what printf("%0*lX%c", nDigits, dwValue, cAfter) writes:
// for values that fit in nDigits (2, 4 or 8: a byte, a word, a double word) and a cAfter
// that is not "\n".
void vStdoutHex(const uint32_t *pdwValues, unsigned nCount, unsigned nDigits, char cAfter);

// Where to build a text of at most nLength - 1 bytes (one "\n" at most, as its last byte)
// in place: where one fwrite would put it, when the whole text can go there without a
// write of the stream; else 0, and the caller writes the text with vStdoutWrite. Always 0
// on the simulated PC.
char *pcStdoutRoom(unsigned nLength);

// After pcStdoutRoom gave room: the bytes built there up to pEnd taken as that fwrite
// would take them; this ends the call.
void vStdoutTaken(char *pEnd);

// How many more bytes standard output's buffer takes before it is written out (the write
// follows the byte that fills it; a "\n" takes two): bytes written before the last of them
// stay in the buffer, whatever the calls they come in. 0 where each call may be written
// out (a device, a stream not yet writing or in error; always on the simulated PC).
unsigned nStdoutBeforeWrite();

// The columns of a dump line from its 32 bytes (the digits' 16, then the text column's 16):
// each of the first 16 as its two digits and a blank, the first eight from pHex on, the
// other eight from pHex + 25 on (the separator's place between them is left as it is),
// and acGlyphs[b] of each of the other 16 from pText on. One loop in asm on DOS.
void vDumpColumns(char *pHex, char *pText, const uint8_t *pbBytes, const char *acGlyphs);

// The two hex digits of each byte value, "000102...FEFF": a byte's digits are
// gHexPairs.ac[2 * b] and the byte after it.
struct HexPairs {
    char ac[512];
    constexpr HexPairs() : ac()
    {
        for (int i = 0; i < 256; i++) {
            ac[2 * i] = "0123456789ABCDEF"[i >> 4];
            ac[2 * i + 1] = "0123456789ABCDEF"[i & 15];
        }
    }
};
inline constexpr HexPairs gHexPairs;

#endif
