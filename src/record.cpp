// record.cpp - the result record of "-log <file>". The run's figures are collected in one
// bounded line buffer while the command works. The unit's identity and the DIMM inventory
// are the line's tail: kept together, moved behind any figure written after them, so the
// command's figures always come first; when a figure or an entry does not fit, whole
// inventory entries are dropped from the end and the line ends in "truncated=yes". End
// puts the head in front and appends the whole line to the log, or nothing at all.
#include "record.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "platform/conio.h"
#include "platform/logfile.h"

namespace {

enum {
    RECORD_HEAD = 64,  // room before CMD for "RZK <rev> <date> <time> RESULT=.. CODE=.. "
    RECORD_TAIL = 17,  // kept free for " truncated=yes", CR LF and the NUL
    RECORD_LIMIT = RECORD_LINE_SIZE - RECORD_TAIL,
    RECORD_CMD_MAX = RECORD_LINE_SIZE / 4,    // CMD="..." at most, a longer one cut
    RECORD_DIMM_MAX = RECORD_LINE_SIZE / 32,  // inventory entries kept (one takes 16 bytes at least)
};

char acLine[RECORD_LINE_SIZE];
unsigned gnLen;                    // end of the line so far
unsigned gnPiece;                  // where the figure or entry being written began
unsigned gnMark;                   // where the text being written began
unsigned gnLimit;                  // the end the text being written must stay before
unsigned gnTail, gnTailLen;        // the identity and the inventory: where, how long
unsigned gnDimms;                  // inventory entries in the tail
uint16_t awDimm[RECORD_DIMM_MAX];  // where each entry begins, from the tail's start
unsigned gnAging;                  // aging tests recorded
Boolean gblOver;                   // the text being written did not fit
Boolean gblTruncated, gblFiguresCut, gblDimmsCut;
Boolean gblFailed;
Boolean gblDone;  // the command is an operation without a check
const char *gszError;
const char *gszLogFile;
uint32_t gdwSlotSize_MB;
uint16_t gwSlotSpeed_MB;

// Text at the end of the line; what does not fit is taken back out and ends the piece.
void vPutV(const char *szFormat, va_list args)
{
    if (gblOver)
        return;
    unsigned nRoom = gnLimit - gnLen;
    int n = vsnprintf(acLine + gnLen, nRoom, szFormat, args);
    if (n < 0 || (unsigned)n >= nRoom) {
        gnLen = gnMark;
        gblOver = TRUE;
    } else {
        gnLen += (unsigned)n;
    }
}

void vPut(const char *szFormat, ...)
{
    va_list args;
    va_start(args, szFormat);
    gnMark = gnLen;
    vPutV(szFormat, args);
    va_end(args);
}

// The bytes of s with '"' and '\' escaped by '\' and every other byte below 20h or from
// 7Fh up written \xHH; each byte's text fits whole or not at all.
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
// blank, '"', '\\', ':' and '='; else in double quotes, escaped.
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

// No string, or one of blanks only: the firmware's way of giving none.
Boolean blBlank(const char *s)
{
    if (s != 0)
        for (; *s != 0; s++)
            if (*s != ' ')
                return FALSE;
    return TRUE;
}

// A DIMM entry's part after the size: nothing for none, else the value.
void vPutPart(const char *s)
{
    if (!blBlank(s))
        vPutValue(s);
}

void vReverse(unsigned nFrom, unsigned nTo)
{
    while (nFrom + 1 < nTo) {
        char c = acLine[nFrom];
        acLine[nFrom++] = acLine[--nTo];
        acLine[nTo] = c;
    }
}

// [nFrom, nMiddle) and [nMiddle, nTo) change places.
void vRotate(unsigned nFrom, unsigned nMiddle, unsigned nTo)
{
    vReverse(nFrom, nMiddle);
    vReverse(nMiddle, nTo);
    vReverse(nFrom, nTo);
}

// The tail behind every figure: at the end of the line.
void vTailToEnd()
{
    if (gnTailLen == 0)
        gnTail = gnLen;
    else if (gnTail + gnTailLen != gnLen)
        vRotate(gnTail, gnTail + gnTailLen, gnLen);
    gnTail = gnLen - gnTailLen;
}

// The last inventory entry out of the line, to make room; FALSE when there is none.
Boolean blDropDimm()
{
    if (gnDimms == 0)
        return FALSE;
    vTailToEnd();
    gnLen = gnTail + awDimm[--gnDimms];
    gnTailLen = gnLen - gnTail;
    gblDimmsCut = gblTruncated = TRUE;
    return TRUE;
}

void vBegin()
{
    gnPiece = gnMark = gnLen;
    gblOver = FALSE;
}

// The end of a figure or entry: TRUE when it fit; else it is taken out whole.
Boolean blFits()
{
    if (!gblOver)
        return TRUE;
    gnLen = gnPiece;
    gblOver = FALSE;
    gblTruncated = TRUE;
    return FALSE;
}

// A piece of the tail starts at the line's end, the tail moved there first.
void vTailBegin()
{
    vTailToEnd();
    vBegin();
}

}  // namespace

void vRecordCommand(int argc, char *argv[])
{
    gnLen = RECORD_HEAD;
    gnTailLen = gnDimms = gnAging = 0;
    gblTruncated = gblFiguresCut = gblDimmsCut = gblFailed = FALSE;
    gdwSlotSize_MB = 0;
    gwSlotSpeed_MB = 0;
    gblDone = FALSE;
    gszError = 0;
    gszLogFile = 0;
    // The arguments one blank apart; one that is empty or holds a blank in (escaped)
    // double quotes, so the text gives the same arguments back. A command line longer
    // than CMD's share of the line (only a host's can be) keeps what fits and ends in
    // "...": the figures after it stay.
    vBegin();
    gnLimit = RECORD_HEAD + RECORD_CMD_MAX - 4;  // room for the closing ..."
    vPut("CMD=\"");
    for (int k = 1; k < argc && !gblOver; k++) {
        const char *szQuote =
            (argv[k][0] == 0 || strchr(argv[k], ' ') != 0 || strchr(argv[k], '\t') != 0) ? "\\\"" : "";
        vPut(k > 1 ? " %s" : "%s", szQuote);
        vPutEscaped(argv[k]);
        vPut("%s", szQuote);
    }
    Boolean blCut = gblOver;
    gblOver = FALSE;
    gnLimit = RECORD_LIMIT;
    vPut(blCut ? "...\"" : "\"");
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

// A figure goes before the tail; inventory entries make room for it, from the last. One
// that still does not fit is dropped with every later one.
void vRecordFigures(const char *szFormat, ...)
{
    va_list args;

    while (!gblFiguresCut) {
        vBegin();
        vPut(" ");
        va_start(args, szFormat);
        vPutV(szFormat, args);
        va_end(args);
        if (!gblOver)
            return;
        gnLen = gnPiece;
        gblOver = FALSE;
        if (!blDropDimm())
            gblFiguresCut = gblTruncated = TRUE;
    }
}

void vRecordUnit(const char *szKey, const char *szValue)
{
    vTailBegin();
    vPut(" %s=", szKey);
    vPutValue(blBlank(szValue) ? "" : szValue);
    if (blFits())
        gnTailLen = gnLen - gnTail;
}

void vRecordDIMM(uint16_t wPosition, const char *szLocator, uint32_t dwSize_MB, const char *szType, uint16_t wSpeed_MB,
                 const char *szManufacturer, const char *szPart, const char *szSerial)
{
    if (gblDimmsCut || gnDimms == RECORD_DIMM_MAX) {
        gblDimmsCut = gblTruncated = TRUE;
        return;
    }
    vTailBegin();
    vPut(" dimm%u=", (unsigned)wPosition);
    vPutValue(szLocator);
    vPut(dwSize_MB == RECORD_UNKNOWN ? ":unknown:" : ":%lu:", (unsigned long)dwSize_MB);
    vPutPart(szType);
    vPut(":%u:", (unsigned)wSpeed_MB);
    vPutPart(szManufacturer);
    vPut(":");
    vPutPart(szPart);
    vPut(":");
    vPutPart(szSerial);
    if (!blFits()) {
        gblDimmsCut = TRUE;
        return;
    }
    awDimm[gnDimms++] = (uint16_t)(gnPiece - gnTail);
    gnTailLen = gnLen - gnTail;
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
    // One key once in a line: the first test's keys as they are, the later ones' a<N>_.
    char szPrefix[16] = "";
    if (++gnAging > 1)
        snprintf(szPrefix, sizeof(szPrefix), "a%u_", gnAging);
    vRecordFigures("%spasses=%llu", szPrefix, (unsigned long long)qwPasses);
    if (!blMismatch)
        return;
    gblFailed = TRUE;
    vRecordFigures("%saddr=%lX %swrote=%08lX %sread=%08lX", szPrefix, (unsigned long)dwAdd, szPrefix,
                   (unsigned long)dwWrote, szPrefix, (unsigned long)dwRead);
}

Boolean blRecordWrite(int nReturnCode)
{
    static const char szMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    if (gszLogFile == 0)
        return TRUE;
    int nErrorlevel = nReturnCode & 0xFF;
    // A mismatch found is a failed check, also where another cause left nothing else to
    // check; ERROR is a run that checked nothing.
    const char *szResult = gblFailed          ? "FAIL"
                           : gszError != 0    ? "ERROR"
                           : nErrorlevel == 0 ? "PASS"
                           : gblDone          ? "DONE"
                                              : "FAIL";
    vTailToEnd();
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
        return FALSE;
    char *pLine = acLine + RECORD_HEAD - nHead;
    memcpy(pLine, acHead, (unsigned)nHead);

    int nResult = nLogAppend(gszLogFile, pLine, (unsigned)strlen(pLine));
    if (nResult == LOG_APPENDED)
        return TRUE;
    cprintf(nResult == LOG_NO_OPEN ? "ERROR!! Cannot Open Log File %s\n\r" : "ERROR!! Cannot Write Log File %s\n\r",
            gszLogFile);
    return FALSE;
}
