// stdio.cpp - FILE streams over DOS handles (INT 21h 3Ch-42h). Text streams write "\n"
// as "\r\n" and read "\r\n" as "\n" (and stop at a ^Z). Standard output goes to handle 1,
// flushed at the end of every call while handle 1 is a device (so it keeps its place among
// the direct screen writes of the console), buffered when DOS redirected it to a file.
// A failed write (disk full: DOS writes fewer bytes) marks the stream and drops its data;
// nothing retries, so nothing can hang.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "dos.h"
#include "format.h"
#include "platform/logfile.h"
#include "platform/stdout.h"

namespace {

enum {
    F_READ = 0x0001,
    F_WRITE = 0x0002,
    F_APPEND = 0x0004,  // every flush goes to the end of the file
    F_BINARY = 0x0008,
    F_EOF = 0x0010,
    F_ERROR = 0x0020,
    F_FLUSH_EACH_CALL = 0x0040,  // a device: no data stays behind after a call
    F_PROBE = 0x0080,            // not yet known whether the handle is a device
    F_READING = 0x0100,          // the buffer holds data read ahead
    F_WRITING = 0x0200,          // the buffer holds data not yet written
    HANDLE_FREE = -1,
    FIRST_USER_STREAM = 3,
    CTRL_Z = 0x1A,          // end of a DOS text file
    IOCTL_DEVICE = 0x0080,  // INT 21h 4400h: DX bit 7, the handle is a device
};

// stdin and stderr move little data: small buffers leave room in our 64 KB data segment.
enum { SMALL_BUFFER = 64 };
char acStdinBuffer[SMALL_BUFFER], acStderrBuffer[SMALL_BUFFER];
char aacBuffer[FOPEN_MAX - 2][BUFSIZ];

}  // namespace

struct RZK_FILE {
    int16_t nHandle;
    uint16_t wFlags;
    uint16_t wPos, wLen;  // reading: next byte, end of the data; writing: wLen pending
    int16_t nUnget;       // one character given back, -1 for none
    uint16_t wBufferSize;
    char *pBuffer;
};

namespace {

RZK_FILE astFile[FOPEN_MAX] = {
    { 0, F_READ, 0, 0, -1, SMALL_BUFFER, acStdinBuffer },
    { 1, F_WRITE | F_PROBE, 0, 0, -1, BUFSIZ, aacBuffer[0] },
    { 2, F_WRITE | F_FLUSH_EACH_CALL, 0, 0, -1, SMALL_BUFFER, acStderrBuffer },
    { HANDLE_FREE, 0, 0, 0, -1, BUFSIZ, aacBuffer[1] },
    { HANDLE_FREE, 0, 0, 0, -1, BUFSIZ, aacBuffer[2] },
};
static_assert(FOPEN_MAX == 5, "one initialiser per stream");

bool blDos(DOSREGS *pR)
{
    vInt21(pR);
    return !(pR->eflags & EFLAGS_CF);
}

void vProbe(FILE *f)
{
    if (!(f->wFlags & F_PROBE))
        return;
    f->wFlags &= ~F_PROBE;
    DOSREGS stR;
    vInitRegs(&stR);
    stR.eax = 0x4400;
    stR.ebx = (uint16_t)f->nHandle;
    if (blDos(&stR) && (stR.edx & IOCTL_DEVICE))
        f->wFlags |= F_FLUSH_EACH_CALL;
}

bool blSeek(FILE *f, long lOffset, int nWhence, uint32_t *pdwNew)
{
    DOSREGS stR;
    vInitRegs(&stR);
    stR.eax = 0x4200 | (unsigned)(nWhence & 3);
    stR.ebx = (uint16_t)f->nHandle;
    stR.ecx = ((uint32_t)lOffset >> 16) & 0xFFFF;
    stR.edx = (uint32_t)lOffset & 0xFFFF;
    if (!blDos(&stR))
        return false;
    if (pdwNew)
        *pdwNew = ((stR.edx & 0xFFFF) << 16) | (stR.eax & 0xFFFF);
    return true;
}

int nFlushWrite(FILE *f)
{
    if (f->wFlags & F_WRITING) {
        f->wFlags &= ~F_WRITING;
        if (f->wLen) {
            if (f->wFlags & F_APPEND)
                blSeek(f, 0, SEEK_END, nullptr);
            DOSREGS stR;
            vInitRegs(&stR);
            stR.eax = 0x4000;
            stR.ebx = (uint16_t)f->nHandle;
            stR.ecx = f->wLen;
            stR.edx = wOffsetOf(f->pBuffer);
            if (!blDos(&stR) || (stR.eax & 0xFFFF) != f->wLen)
                f->wFlags |= F_ERROR;
            f->wLen = 0;
        }
    }
    return (f->wFlags & F_ERROR) ? EOF : 0;
}

// Drops what was read ahead; the DOS file position goes back to the reader's position.
void vDropReadAhead(FILE *f)
{
    if (f->wFlags & F_READING) {
        long lAhead = (long)(f->wLen - f->wPos) + (f->nUnget >= 0 ? 1 : 0);
        if (lAhead)
            blSeek(f, -lAhead, SEEK_CUR, nullptr);
    }
    f->wFlags &= ~F_READING;
    f->wPos = f->wLen = 0;
    f->nUnget = -1;
}

int nRawGet(FILE *f)
{
    if (f->nUnget >= 0) {
        int c = f->nUnget;
        f->nUnget = -1;
        return c;
    }
    if (!(f->wFlags & F_READ) || (f->wFlags & F_EOF))
        return EOF;
    if ((f->wFlags & F_WRITING) && nFlushWrite(f) == EOF)
        return EOF;
    if (!(f->wFlags & F_READING) || f->wPos >= f->wLen) {
        DOSREGS stR;
        vInitRegs(&stR);
        stR.eax = 0x3F00;
        stR.ebx = (uint16_t)f->nHandle;
        stR.ecx = f->wBufferSize;
        stR.edx = wOffsetOf(f->pBuffer);
        f->wPos = f->wLen = 0;
        f->wFlags |= F_READING;
        if (!blDos(&stR)) {
            f->wFlags |= F_ERROR;
            return EOF;
        }
        f->wLen = (uint16_t)stR.eax;
        if (f->wLen == 0) {
            f->wFlags |= F_EOF;
            return EOF;
        }
    }
    return (uint8_t)f->pBuffer[f->wPos++];
}

int nRawPut(FILE *f, char c)
{
    if (!(f->wFlags & F_WRITE) || (f->wFlags & F_ERROR)) {
        f->wFlags |= F_ERROR;
        return EOF;
    }
    vProbe(f);
    if (f->wFlags & F_READING)
        vDropReadAhead(f);
    f->wFlags |= F_WRITING;
    f->pBuffer[f->wLen++] = c;
    if (f->wLen == f->wBufferSize)
        return nFlushWrite(f);
    return 0;
}

int nTextGet(FILE *f)
{
    int c = nRawGet(f);
    if (f->wFlags & F_BINARY)
        return c;
    if (c == CTRL_Z) {
        f->wFlags |= F_EOF;
        return EOF;
    }
    if (c == '\r') {
        int cNext = nRawGet(f);
        if (cNext == '\n')
            return '\n';
        if (cNext != EOF)
            f->nUnget = (int16_t)cNext;
    }
    return c;
}

int nTextPut(FILE *f, char c)
{
    if (c == '\n' && !(f->wFlags & F_BINARY) && nRawPut(f, '\r') == EOF)
        return EOF;
    return nRawPut(f, c);
}

// Every public output call ends here: a device keeps nothing buffered.
void vEndCall(FILE *f)
{
    if (f->wFlags & F_FLUSH_EACH_CALL)
        nFlushWrite(f);
}

// Whether the stream is writing already and nothing stands in the way of its buffer.
bool blTakesStraight(const FILE *f)
{
    return (f->wFlags & (F_WRITE | F_WRITING | F_READING | F_ERROR | F_PROBE)) == (F_WRITE | F_WRITING);
}

// A stream that is already writing takes the characters straight into its buffer while
// three bytes stay free there (a "\n" may become "\r\n"); the last bytes before the buffer
// is full, and every change of state (the first write, an error), go through nTextPut,
// so the bytes and the points where the buffer is written out are the same either way.
void vFileSink(void *pCtx, const char *pText, unsigned nLength)
{
    FILE *f = (FILE *)pCtx;
    while (nLength) {
        if (blTakesStraight(f)) {
            const bool blText = !(f->wFlags & F_BINARY);
            // after up to two bytes the buffer still has one free: full is nTextPut's
            char *pTo = f->pBuffer + f->wLen, *const pStop = f->pBuffer + f->wBufferSize - 2u;
            const char *const pEnd = pText + nLength;
            while (pText != pEnd && pTo < pStop) {
                char c = *pText++;
                if (c == '\n' && blText)
                    *pTo++ = '\r';
                *pTo++ = c;
            }
            f->wLen = (uint16_t)(pTo - f->pBuffer);
            nLength = (unsigned)(pEnd - pText);
            if (!nLength)
                return;
        }
        nTextPut(f, *pText++);
        nLength--;
    }
}

// nRun "%0*lX%c" items of vStdoutHex from pAt on (nDigits 2, 4 or 8), their digits two at
// a time from the table (out of line, so that its loops have the registers to themselves).
__attribute__((noinline)) void vHexRun(char *pAt, const uint32_t *pdwValues, unsigned nRun, unsigned nDigits,
                                       char cAfter)
{
    const char *const acPairs = gHexPairs.ac;
    const uint32_t *const pdwEnd = pdwValues + nRun;
    if (nDigits == 2) {  // the bytes of the fills: 7 instructions an item
        if (nRun == 0)
            return;
        intptr_t nIndex = -(intptr_t)nRun;
        uintptr_t uByte;
        __asm__ volatile("1:\n\t"
                         "movzbl (%[end],%[i],4), %k[b]\n\t"
                         "movw (%[pairs],%[b],2), %w[b]\n\t"
                         "movw %w[b], (%[at])\n\t"
                         "movb %[after], 2(%[at])\n\t"
                         "add $3, %[at]\n\t"
                         "inc %[i]\n\t"
                         "jnz 1b"
                         : [i] "+r"(nIndex), [at] "+r"(pAt), [b] "=&q"(uByte)
                         : [end] "r"(pdwEnd), [pairs] "r"(acPairs), [after] "q"(cAfter)
                         : "memory", "cc");
        return;
    }
    if (nRun) {  // the words and double words of the fills
        intptr_t nIndex = -(intptr_t)nRun;
        uintptr_t uPair;
        uint32_t dwValue;
#define RZK_HEX_PAIR(AT) "movzbl %b[v], %k[b]\n\tmovw (%[pairs],%[b],2), %w[b]\n\tmovw %w[b], " AT "(%[at])\n\t"
#define RZK_HEX_ITEMS(PAIRS, AFTER, STEP)                                                                              \
    __asm__ volatile("1:\n\t"                                                                                          \
                     "movl (%[end],%[i],4), %[v]\n\t" PAIRS "movb %[after], %b[v]\n\t"                                 \
                     "movb %b[v], " AFTER "(%[at])\n\t"                                                                \
                     "add $" STEP ", %[at]\n\t"                                                                        \
                     "inc %[i]\n\t"                                                                                    \
                     "jnz 1b"                                                                                          \
                     : [i] "+r"(nIndex), [at] "+r"(pAt), [b] "=&r"(uPair), [v] "=&q"(dwValue)                          \
                     : [end] "r"(pdwEnd), [pairs] "r"(acPairs), [after] "m"(cAfter)                                    \
                     : "memory", "cc")
#define RZK_SHR8 "shrl $8, %[v]\n\t"
        if (nDigits == 4)
            RZK_HEX_ITEMS(RZK_HEX_PAIR("2") RZK_SHR8 RZK_HEX_PAIR("0"), "4", "5");
        else
            RZK_HEX_ITEMS(RZK_HEX_PAIR("6") RZK_SHR8 RZK_HEX_PAIR("4") RZK_SHR8 RZK_HEX_PAIR("2")
                              RZK_SHR8 RZK_HEX_PAIR("0"),
                          "8", "9");
#undef RZK_SHR8
#undef RZK_HEX_ITEMS
#undef RZK_HEX_PAIR
    }
}

}  // namespace

FILE *const stdin = &astFile[0];
FILE *const stdout = &astFile[1];
FILE *const stderr = &astFile[2];

FILE *fopen(const char *szName, const char *szMode)
{
    FILE *f = nullptr;
    for (int i = FIRST_USER_STREAM; i < FOPEN_MAX && !f; i++)
        if (astFile[i].nHandle == HANDLE_FREE)
            f = &astFile[i];
    if (!f)
        return nullptr;
    bool blPlus = strchr(szMode, '+') != nullptr;
    uint16_t wFlags = strchr(szMode, 'b') ? F_BINARY : 0;
    DOSREGS stR;
    vInitRegs(&stR);
    stR.edx = wOffsetOf(szName);
    bool blOpen;
    switch (szMode[0]) {
    case 'r':
        wFlags |= F_READ | (blPlus ? F_WRITE : 0);
        stR.eax = blPlus ? 0x3D02 : 0x3D00;
        blOpen = blDos(&stR);
        break;
    case 'w':
        wFlags |= F_WRITE | (blPlus ? F_READ : 0);
        stR.eax = 0x3C00;  // creates or truncates, opened for reading and writing
        stR.ecx = 0;
        blOpen = blDos(&stR);
        break;
    case 'a':
        wFlags |= F_WRITE | F_APPEND | (blPlus ? F_READ : 0);
        stR.eax = blPlus ? 0x3D02 : 0x3D01;
        blOpen = blDos(&stR);
        if (!blOpen) {
            vInitRegs(&stR);
            stR.eax = 0x3C00;
            stR.ecx = 0;
            stR.edx = wOffsetOf(szName);
            blOpen = blDos(&stR);
        }
        break;
    default: return nullptr;
    }
    if (!blOpen)
        return nullptr;
    f->nHandle = (int16_t)stR.eax;
    f->wFlags = wFlags;
    f->wPos = f->wLen = 0;
    f->nUnget = -1;
    // "a+" reads from the start, as in C; every write goes to the end (nFlushWrite)
    return f;
}

int fflush(FILE *f)
{
    if (!f) {
        int nResult = 0;
        for (int i = 0; i < FOPEN_MAX; i++)
            if (astFile[i].nHandle != HANDLE_FREE && nFlushWrite(&astFile[i]) == EOF)
                nResult = EOF;
        return nResult;
    }
    return nFlushWrite(f);
}

int fclose(FILE *f)
{
    if (!f || f->nHandle == HANDLE_FREE)
        return EOF;
    int nResult = nFlushWrite(f);
    if (f - astFile >= FIRST_USER_STREAM) {
        DOSREGS stR;
        vInitRegs(&stR);
        stR.eax = 0x3E00;
        stR.ebx = (uint16_t)f->nHandle;
        if (!blDos(&stR))
            nResult = EOF;
        f->nHandle = HANDLE_FREE;
        f->wFlags = 0;
    }
    return nResult;
}

void vStdioShutdown()
{
    for (int i = 0; i < FOPEN_MAX; i++)
        if (astFile[i].nHandle != HANDLE_FREE)
            fclose(&astFile[i]);
}

int fgetc(FILE *f)
{
    return nTextGet(f);
}

int getc(FILE *f)
{
    return nTextGet(f);
}

int getchar()
{
    return nTextGet(stdin);
}

int ungetc(int c, FILE *f)
{
    if (c == EOF || f->nUnget >= 0)
        return EOF;
    f->nUnget = (int16_t)(uint8_t)c;
    f->wFlags &= ~F_EOF;
    return (uint8_t)c;
}

char *fgets(char *pBuffer, int nSize, FILE *f)
{
    if (nSize <= 0)
        return nullptr;
    int n = 0;
    while (n < nSize - 1) {
        int c = nTextGet(f);
        if (c == EOF)
            break;
        pBuffer[n++] = (char)c;
        if (c == '\n')
            break;
    }
    if (n == 0 && nSize > 1)  // a size of 1 reads nothing and gives "", as in C
        return nullptr;
    pBuffer[n] = '\0';
    return pBuffer;
}

int fputc(int c, FILE *f)
{
    int nResult = nTextPut(f, (char)c);
    vEndCall(f);
    return (nResult == EOF || (f->wFlags & F_ERROR)) ? EOF : (uint8_t)c;
}

int putc(int c, FILE *f)
{
    return fputc(c, f);
}

int putchar(int c)
{
    return fputc(c, stdout);
}

int fputs(const char *s, FILE *f)
{
    while (*s)
        nTextPut(f, *s++);
    vEndCall(f);
    return (f->wFlags & F_ERROR) ? EOF : 0;
}

int puts(const char *s)
{
    while (*s)
        nTextPut(stdout, *s++);
    nTextPut(stdout, '\n');
    vEndCall(stdout);
    return (stdout->wFlags & F_ERROR) ? EOF : 0;
}

size_t fread(void *pBuffer, size_t nSize, size_t nCount, FILE *f)
{
    if (nSize == 0)
        return 0;
    char *p = (char *)pBuffer;
    size_t nTotal = nSize * nCount, n = 0;
    for (; n < nTotal; n++) {
        int c = nTextGet(f);
        if (c == EOF)
            break;
        p[n] = (char)c;
    }
    return n / nSize;
}

size_t fwrite(const void *pBuffer, size_t nSize, size_t nCount, FILE *f)
{
    if (nSize == 0)
        return 0;
    const char *p = (const char *)pBuffer;
    size_t nTotal = nSize * nCount, n = 0;
    for (; n < nTotal && !(f->wFlags & F_ERROR); n++)
        nTextPut(f, p[n]);
    vEndCall(f);
    if (f->wFlags & F_ERROR)
        return 0;
    return n / nSize;
}

int fseek(FILE *f, long lOffset, int nWhence)
{
    if (nFlushWrite(f) == EOF)
        return -1;
    // the reader's position: less what was read ahead, less a character given back (also
    // one given back right after a seek, with nothing read ahead)
    if (nWhence == SEEK_CUR)
        lOffset -= ((f->wFlags & F_READING) ? (long)(f->wLen - f->wPos) : 0) + (f->nUnget >= 0 ? 1 : 0);
    f->wFlags &= ~(F_READING | F_EOF);
    f->wPos = f->wLen = 0;
    f->nUnget = -1;
    return blSeek(f, lOffset, nWhence, nullptr) ? 0 : -1;
}

long ftell(FILE *f)
{
    uint32_t dwPos;
    // appending, the bytes not yet written go to the end of the file, wherever it was read
    const bool blToEnd = (f->wFlags & (F_APPEND | F_WRITING)) == (F_APPEND | F_WRITING);
    if (!blSeek(f, 0, blToEnd ? SEEK_END : SEEK_CUR, &dwPos))
        return -1;
    long lPos = (long)dwPos;
    if (f->wFlags & F_READING)
        lPos -= (long)(f->wLen - f->wPos);
    if (f->nUnget >= 0)
        lPos--;
    if (f->wFlags & F_WRITING)
        lPos += f->wLen;
    return lPos;
}

void rewind(FILE *f)
{
    fseek(f, 0, SEEK_SET);
    f->wFlags &= ~F_ERROR;
}

int feof(FILE *f)
{
    return (f->wFlags & F_EOF) != 0;
}

int ferror(FILE *f)
{
    return (f->wFlags & F_ERROR) != 0;
}

void clearerr(FILE *f)
{
    f->wFlags &= ~(F_EOF | F_ERROR);
}

int remove(const char *szName)
{
    DOSREGS stR;
    vInitRegs(&stR);
    stR.eax = 0x4100;
    stR.edx = wOffsetOf(szName);
    return blDos(&stR) ? 0 : -1;
}

void vStdoutWrite(const char *pText, unsigned nLength)
{
    vFileSink(stdout, pText, nLength);
    vEndCall(stdout);
}

// Room only while vFileSink would copy every byte straight (a "\n" takes two) and the
// buffer keeps bytes free after them, as vStdoutHex's run; a text stream ends its "\n"
// with the "\r" in front, as vFileSink writes it. A device never gives room (each call
// leaves it with nothing buffered, so it is not writing), so the call has nothing to end.
char *pcStdoutRoom(unsigned nLength)
{
    FILE *f = stdout;
    if (!blTakesStraight(f) || (f->wFlags & F_BINARY) || f->wLen + nLength > f->wBufferSize - 2u)
        return nullptr;
    return f->pBuffer + f->wLen;
}

unsigned nStdoutBeforeWrite()
{
    FILE *f = stdout;
    return blTakesStraight(f) ? f->wBufferSize - f->wLen : 0u;
}

void vStdoutTaken(char *pEnd)
{
    FILE *f = stdout;
    if (pEnd[-1] == '\n') {
        pEnd[-1] = '\r';
        *pEnd++ = '\n';
    }
    f->wLen = (uint16_t)(pEnd - f->pBuffer);
}

// Unrolled by the assembler (.irp): 4 instructions a byte column, 3 a text column, no
// loop steps; in two parts, each with the registers it needs beside gcc's frame pointer.
void vDumpColumns(char *pHex, char *pText, const uint8_t *pbBytes, const char *acGlyphs)
{
    const char *const acPairs = gHexPairs.ac;
    uintptr_t uByte;
    __asm__ volatile(".irp n,0,1,2,3,4,5,6,7\n\t"
                     "movzbl \\n(%[by]), %k[b]\n\t"
                     "movw (%[pairs],%[b],2), %w[b]\n\t"
                     "movw %w[b], 3*\\n(%[at])\n\t"
                     "movb $32, 3*\\n+2(%[at])\n\t"
                     "movzbl 8+\\n(%[by]), %k[b]\n\t"
                     "movw (%[pairs],%[b],2), %w[b]\n\t"
                     "movw %w[b], 25+3*\\n(%[at])\n\t"
                     "movb $32, 27+3*\\n(%[at])\n\t"
                     ".endr"
                     : [b] "=&q"(uByte)
                     : [at] "r"(pHex), [by] "r"(pbBytes), [pairs] "r"(acPairs)
                     : "memory");
    __asm__ volatile(".irp n,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15\n\t"
                     "movzbl 16+\\n(%[by]), %k[b]\n\t"
                     "movb (%[glyphs],%[b]), %b[b]\n\t"
                     "movb %b[b], \\n(%[text])\n\t"
                     ".endr"
                     : [b] "=&q"(uByte)
                     : [by] "r"(pbBytes), [text] "r"(pText), [glyphs] "r"(acGlyphs)
                     : "memory");
}

// As many items as fit go straight into the buffer where vFileSink would copy them
// straight, the next one through vFileSink (so the buffer is written out at the same byte
// either way), and so on.
void vStdoutHex(const uint32_t *pdwValues, unsigned nCount, unsigned nDigits, char cAfter)
{
    FILE *f = stdout;
    const unsigned nItem = nDigits + 1;
    while (nCount) {
        unsigned nRun = 0;
        if (blTakesStraight(f) && f->wLen + nItem <= f->wBufferSize - 2u)
            nRun = (f->wBufferSize - 2u - f->wLen) / nItem;
        if (nRun > nCount)
            nRun = nCount;
        if (nRun) {
            vHexRun(f->pBuffer + f->wLen, pdwValues, nRun, nDigits, cAfter);
            f->wLen = (uint16_t)(f->wLen + nRun * nItem);
        } else {
            char acItem[9];
            vHexRun(acItem, pdwValues, nRun = 1, nDigits, cAfter);
            vFileSink(f, acItem, nItem);
        }
        pdwValues += nRun;
        nCount -= nRun;
    }
    vEndCall(f);
}

int vfprintf(FILE *f, const char *szFormat, va_list ap)
{
    uint16_t wErrorBefore = f->wFlags & F_ERROR;
    int n = nFormat(vFileSink, f, szFormat, ap);
    vEndCall(f);
    return (!wErrorBefore && (f->wFlags & F_ERROR)) ? -1 : n;
}

int fprintf(FILE *f, const char *szFormat, ...)
{
    va_list ap;
    va_start(ap, szFormat);
    int n = vfprintf(f, szFormat, ap);
    va_end(ap);
    return n;
}

int vprintf(const char *szFormat, va_list ap)
{
    return vfprintf(stdout, szFormat, ap);
}

int printf(const char *szFormat, ...)
{
    va_list ap;
    va_start(ap, szFormat);
    int n = vfprintf(stdout, szFormat, ap);
    va_end(ap);
    return n;
}

int vsnprintf(char *pBuffer, size_t nSize, const char *szFormat, va_list ap)
{
    return nFormatString(pBuffer, nSize, szFormat, ap);
}

int vsprintf(char *pBuffer, const char *szFormat, va_list ap)
{
    return nFormatString(pBuffer, 0xFFFF, szFormat, ap);
}

int snprintf(char *pBuffer, size_t nSize, const char *szFormat, ...)
{
    va_list ap;
    va_start(ap, szFormat);
    int n = nFormatString(pBuffer, nSize, szFormat, ap);
    va_end(ap);
    return n;
}

int sprintf(char *pBuffer, const char *szFormat, ...)
{
    va_list ap;
    va_start(ap, szFormat);
    int n = nFormatString(pBuffer, 0xFFFF, szFormat, ap);
    va_end(ap);
    return n;
}

int vsscanf(const char *szText, const char *szFormat, va_list ap)
{
    return nScanString(szText, szFormat, ap);
}

int sscanf(const char *szText, const char *szFormat, ...)
{
    va_list ap;
    va_start(ap, szFormat);
    int n = nScanString(szText, szFormat, ap);
    va_end(ap);
    return n;
}

// The log's line: the old length is known, and a write that stops short is taken back (a
// write of 0 bytes at the old end cuts the file there).
int nLogAppend(const char *szFile, const char *pText, unsigned nLength)
{
    FILE *f = fopen(szFile, "rb");
    const bool blNew = f == nullptr;
    if (f)
        fclose(f);
    f = fopen(szFile, "ab");
    if (!f)
        return LOG_NO_OPEN;
    uint32_t dwOld = 0;
    bool blWhole = blSeek(f, 0, SEEK_END, &dwOld) && fwrite(pText, 1, nLength, f) == nLength && nFlushWrite(f) == 0;
    if (!blWhole && blSeek(f, (long)dwOld, SEEK_SET, nullptr)) {
        DOSREGS stR;
        vInitRegs(&stR);
        stR.eax = 0x4000;
        stR.ebx = (uint16_t)f->nHandle;
        blDos(&stR);
    }
    if (fclose(f) != 0)
        blWhole = false;
    if (!blWhole && blNew)
        remove(szFile);
    return blWhole ? LOG_APPENDED : LOG_NO_WRITE;
}
