// record.cpp - the result record of "-log <file>". The run's figures are collected in one
// bounded line buffer while the command works; End puts the header in front and appends
// the whole line to the log with one fopen/fputs/fclose. A figure that does not fit is
// dropped with every later one, and the line then ends in "truncated=yes". A log that
// cannot be written is said on the console and changes nothing else.
#include "record.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "platform/conio.h"

namespace {

enum {
    RECORD_LINE_SIZE = 512,  // the whole line: header, CMD, figures, CR LF
    RECORD_HEAD = 64,        // room before CMD for "RZK <rev> <date> <time> RESULT=.. CODE=.. "
    RECORD_TAIL = 17,        // kept free for " truncated=yes", CR LF and the NUL
    RECORD_LIMIT = RECORD_LINE_SIZE - RECORD_TAIL,
};

char acLine[RECORD_LINE_SIZE];
unsigned gnLen;   // end of the line so far
unsigned gnMark;  // where the figure being written began
Boolean gblTruncated, gblFailed;
Boolean gblDone;  // the command is an operation without a check
const char *gszError;
const char *gszLogFile;
uint32_t gdwSlotSize_MB;
uint16_t gwSlotSpeed_MB;

// Text at the end of the line; what does not fit takes the figure being written back
// out and ends the figures.
void vPutV(const char *szFormat, va_list args)
{
    if (gblTruncated)
        return;
    unsigned nRoom = RECORD_LIMIT - gnLen;
    int n = vsnprintf(acLine + gnLen, nRoom, szFormat, args);
    if (n < 0 || (unsigned)n >= nRoom) {
        gnLen = gnMark;
        gblTruncated = TRUE;
    } else {
        gnLen += (unsigned)n;
    }
}

void vPut(const char *szFormat, ...)
{
    va_list args;
    va_start(args, szFormat);
    vPutV(szFormat, args);
    va_end(args);
}

// The bytes of s with '"' and '\' escaped by '\' and every other byte below 20h or from
// 7Fh up written \xHH.
void vPutEscaped(const char *s)
{
    for (; *s != 0; s++) {
        uint8_t c = (uint8_t)*s;
        if (c == '"' || c == '\\')
            vPut("\\%c", c);
        else if (c < ' ' || c >= 0x7F)
            vPut("\\x%02X", c);
        else
            vPut("%c", c);
    }
}

// A value: as it is when it is not empty and holds only printable ASCII other than
// blank, '"', '\', ':' and '='; else in double quotes, escaped.
void vPutValue(const char *s)
{
    Boolean blPlain = blOf(*s != 0);
    for (const char *p = s; *p != 0; p++)
        if ((uint8_t)*p <= ' ' || (uint8_t)*p >= 0x7F || strchr("\"\\:=", *p) != 0)
            blPlain = FALSE;
    if (blPlain) {
        vPut("%s", s);
        return;
    }
    vPut("\"");
    vPutEscaped(s);
    vPut("\"");
}

}  // namespace

void vRecordCommand(int argc, char *argv[])
{
    gnLen = gnMark = RECORD_HEAD;
    gblTruncated = gblFailed = FALSE;
    gdwSlotSize_MB = 0;
    gwSlotSpeed_MB = 0;
    gblDone = FALSE;
    gszError = 0;
    gszLogFile = 0;
    // The arguments one blank apart; one that is empty or holds a blank in (escaped)
    // double quotes, so the text gives the same arguments back.
    vPut("CMD=\"");
    for (int k = 1; k < argc; k++) {
        const char *szQuote =
            (argv[k][0] == 0 || strchr(argv[k], ' ') != 0 || strchr(argv[k], '\t') != 0) ? "\\\"" : "";
        vPut(k > 1 ? " %s" : "%s", szQuote);
        vPutEscaped(argv[k]);
        vPut("%s", szQuote);
    }
    vPut("\"");
    if (gblTruncated) {
        // Only a host's command line can be longer than the line: CMD stays empty.
        gnLen = RECORD_HEAD;
        gblTruncated = FALSE;
        vPut("CMD=\"\"");
        gblTruncated = TRUE;
    }
}

void vRecordLog(const char *szFile)
{
    gszLogFile = szFile;
}

void vRecordDone()
{
    gblDone = TRUE;
}

void vRecordError(const char *szCause)
{
    if (gszError != 0)
        return;
    gszError = szCause;
    vRecordFigures("error=%s", szCause);
}

void vRecordFigures(const char *szFormat, ...)
{
    va_list args;

    gnMark = gnLen;
    vPut(" ");
    va_start(args, szFormat);
    vPutV(szFormat, args);
    va_end(args);
}

void vRecordDIMM(uint16_t wPosition, const char *szLocator, uint32_t dwSize_MB, const char *szType, uint16_t wSpeed_MB)
{
    vRecordFigures("dimm%u=", (unsigned)wPosition);
    vPutValue(szLocator);
    vPut(dwSize_MB == RECORD_UNKNOWN ? ":unknown:" : ":%lu:", (unsigned long)dwSize_MB);
    if (szType != 0)
        vPutValue(szType);
    vPut(":%u", (unsigned)wSpeed_MB);
}

void vRecordSlot(uint32_t dwSize_MB, uint16_t wSpeed_MB)
{
    gdwSlotSize_MB = dwSize_MB;
    gwSlotSpeed_MB = wSpeed_MB;
}

void vRecordSlotCheck(Boolean blSpeed, uint16_t wSlot, uint32_t dwWant)
{
    vRecordFigures(blSpeed ? "slot=%u speed_mhz=%lu want_mhz=%lu" : "slot=%u size_mb=%lu want_mb=%lu", (unsigned)wSlot,
                   (unsigned long)(blSpeed ? gwSlotSpeed_MB : gdwSlotSize_MB), (unsigned long)dwWant);
}

void vRecordSizeCheck(uint32_t dwSize_KB, Boolean blRange)
{
    vRecordFigures("method=%u size_kb=%lu", (unsigned)geGetSizeAlgorithm, (unsigned long)dwSize_KB);
    if (blRange)
        vRecordFigures("range_mb=%lu-%lu", (unsigned long)gdwUserCheckSizeL_MB, (unsigned long)gdwUserCheckSizeH_MB);
    else
        vRecordFigures("want_kb=%lu", (unsigned long)gdwUserCheckSize_KB);
}

void vRecordRead(int nWidth, uint32_t dwAdd, uint32_t dwData, Boolean blMask, uint32_t dwMask, Boolean blCheck,
                 uint32_t dwCheck)
{
    // The mask as the read applies it; the check value as it is compared (a byte read
    // compares all 32 bits, a word read the low 16).
    uint32_t dwWidth = nWidth == 4 ? 0xFFFFFFFFu : (1ul << (8 * nWidth)) - 1;
    dwMask &= dwWidth;
    if (nWidth == 2)
        dwCheck &= dwWidth;
    vRecordFigures("addr=%lX data=%0*lX", (unsigned long)dwAdd, 2 * nWidth, (unsigned long)dwData);
    if (blMask)
        vRecordFigures("mask=%0*lX", 2 * nWidth, (unsigned long)dwMask);
    if (blCheck)
        vRecordFigures("check=%0*lX", 2 * nWidth, (unsigned long)dwCheck);
    else
        gblDone = TRUE;
}

void vRecordAging(uint64_t qwPasses, Boolean blMismatch, uint32_t dwAdd, uint32_t dwWrote, uint32_t dwRead)
{
    vRecordFigures("passes=%llu", (unsigned long long)qwPasses);
    if (!blMismatch)
        return;
    gblFailed = TRUE;
    vRecordFigures("addr=%lX wrote=%08lX read=%08lX", (unsigned long)dwAdd, (unsigned long)dwWrote,
                   (unsigned long)dwRead);
}

void vRecordWrite(int nReturnCode)
{
    static const char szMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    if (gszLogFile == 0)
        return;
    int nErrorlevel = nReturnCode & 0xFF;
    const char *szResult = "ERROR";
    if (gszError == 0) {
        if (nErrorlevel == 0)
            szResult = "PASS";
        else if (gblDone && !gblFailed)
            szResult = "DONE";
        else
            szResult = "FAIL";
    }
    strcpy(acLine + gnLen, gblTruncated ? " truncated=yes\r\n" : "\r\n");

    // ctime's "Www Mmm dd hh:mm:ss yyyy\n" as "yyyy-mm-dd hh:mm:ss".
    time_t t = time(0);
    const char *s = ctime(&t);
    int nMonth = 1;
    while (nMonth < 12 && strncmp(s + 4, szMonths + 3 * (nMonth - 1), 3) != 0)
        nMonth++;
    char acHead[RECORD_HEAD + 1];
    int nHead = snprintf(acHead, sizeof(acHead), "RZK %s %.4s-%02d-%.2s %.8s RESULT=%s CODE=%d ", RZK_REVISION, s + 20,
                         nMonth, s + 8, s + 11, szResult, nErrorlevel);
    if (nHead <= 0 || nHead > RECORD_HEAD)
        return;
    char *pLine = acLine + RECORD_HEAD - nHead;
    memcpy(pLine, acHead, (unsigned)nHead);

    FILE *f = fopen(gszLogFile, "ab");
    if (f == 0) {
        cprintf("ERROR!! Cannot Open Log File %s\n\r", gszLogFile);
        return;
    }
    int nPut = fputs(pLine, f);
    if (fclose(f) != 0 || nPut < 0)
        cprintf("ERROR!! Cannot Write Log File %s\n\r", gszLogFile);
}
